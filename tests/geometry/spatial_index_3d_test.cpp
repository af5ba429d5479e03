// The coarse bit map of boxes in space that lets a face of one solid skip the other's pair index:
// it may let through boxes that meet nothing, never turn away one that meets a box.
#include "geometry/spatial_index_3d.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

namespace {

bool Meet(const TIndexBox3D& a, const TIndexBox3D& b) {
  for (int k = 0; k < 3; ++k)
    if (!(a.Min[k] <= b.Max[k] && b.Min[k] <= a.Max[k])) return false;
  return true;
}

TIndexBox3D Cube(double x, double y, double z, double side) { return {{x, y, z}, {x + side, y + side, z + side}}; }

}  // namespace

TEST(BoxOccupancy3D, NeverTurnsAwayABoxThatMeetsOne) {
  // Small boxes over a sphere's surface (faces of a solid), a few long ones, points, the empty
  // faces' sentinels; asked by boxes of every size, touching ones, far ones and ones beyond
  // the extent.
  std::mt19937 random(2027);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<TIndexBox3D> boxes;
  for (int i = 0; i < 4000; ++i) {
    const double a = 2 * M_PI * unit(random), b = std::acos(2 * unit(random) - 1);
    boxes.push_back(Cube(50 * std::sin(b) * std::cos(a), 50 * std::sin(b) * std::sin(a), 50 * std::cos(b), 1.5 * unit(random)));
  }
  for (int i = 0; i < 5; ++i) boxes.push_back({{-60.0 + 10 * i, 0, 0}, {60.0, 0.5, 0.5}});
  for (int i = 0; i < 20; ++i) boxes.push_back(Cube(100 * unit(random) - 50, 100 * unit(random) - 50, 100 * unit(random) - 50, 0));
  boxes.push_back({{-FLT_MAX, -FLT_MAX, -FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}});
  const CBoxOccupancy3D map(boxes);
  int turnedAway = 0;
  for (int q = 0; q < 20000; ++q) {
    const double size = q % 10 == 0 ? 40 * unit(random) : q % 3 == 0 ? 0.0 : 2 * unit(random);
    TIndexBox3D query = Cube(160 * unit(random) - 80, 160 * unit(random) - 80, 160 * unit(random) - 80, size);
    // Touching a box exactly at its corner.
    if (q % 7 == 0) query = Cube(boxes[q % 4000].Max[0], boxes[q % 4000].Max[1], boxes[q % 4000].Max[2], unit(random));
    bool meets = false;
    for (const TIndexBox3D& b : boxes) meets = meets || Meet(query, b);
    if (meets) {
      ASSERT_TRUE(map.MayMeet(query)) << "query " << q;
    }
    turnedAway += !map.MayMeet(query);
  }
  // Most of the space holds no box: the map is worth asking.
  EXPECT_GT(turnedAway, 5000);

  // No boxes: nothing is met. A box that is not finite is met by every query (as the index has
  // it), and so is a box too large to mark cell by cell.
  EXPECT_FALSE(CBoxOccupancy3D(std::vector<TIndexBox3D>{}).MayMeet(Cube(0, 0, 0, 1)));
  EXPECT_TRUE(CBoxOccupancy3D({Cube(0, 0, 0, 1), {{NAN, 0, 0}, {1, 1, 1}}}).MayMeet(Cube(50, 50, 50, 1)));
  std::vector<TIndexBox3D> withLarge(boxes.begin(), boxes.begin() + 100);
  withLarge.push_back(Cube(-50, -50, -50, 100));
  const CBoxOccupancy3D large(withLarge);
  for (int q = 0; q < 100; ++q) EXPECT_TRUE(large.MayMeet(Cube(100 * unit(random) - 50, 100 * unit(random) - 50, 0, 0.1)));
}
