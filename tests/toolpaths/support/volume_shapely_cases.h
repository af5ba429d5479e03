// The pocket clearing cases that shapely checks (volume_shapely_check.py): a pocket and its round
// islands drawn in a mill view, cleared by BuildVolumeToolpath, and written with the tool's cutting
// moves for the checker, which reads that the tool never cuts nearer the walls or the islands than
// it may and that it clears what it can reach. The random stars are spread over several test files
// so that CTest runs them side by side.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "toolpaths/toolpath_lines.h"
#include "toolpaths/volume_toolpath.h"
#include "regions/support/python_checker.h"
#include "millops/support/mill_view.h"

namespace {

constexpr TColorRef kWork = kToolpathWorkColor;
constexpr TColorRef kSlew = kToolpathSlewColor;
constexpr double kToolDiameter = 6;

// A move as points along it: arcs and circles in chords of sagitta 1e-5, straights with points
// between their ends.
std::vector<T2DPoint> Points(CGraphic* line) {
  double cx = 0, cy = 0, r = 0, start = 0, sweep = 0;
  if (auto* arc = dynamic_cast<CArc*>(line)) {
    cx = arc->PositionX, cy = arc->PositionY, r = arc->Radius, start = arc->StartAngle, sweep = arc->DeltaAngle;
  } else if (auto* circle = dynamic_cast<CCircle*>(line)) {
    cx = circle->PositionX, cy = circle->PositionY, r = circle->Radius, sweep = kTwoPi;
  } else {
    const T2DPoint a = CGraphic::GetEndPoint(line, 0), b = CGraphic::GetEndPoint(line, 1);
    std::vector<T2DPoint> points;
    for (int k = 0; k <= 10; ++k) points.push_back({a.x + (b.x - a.x) * k / 10, a.y + (b.y - a.y) * k / 10});
    return points;
  }
  const double step = 2 * std::acos(1 - 1e-5 / r);
  const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / step)));
  std::vector<T2DPoint> points;
  for (int k = 0; k <= n; ++k)
    points.push_back({cx + r * std::cos(start + sweep * k / n), cy + r * std::sin(start + sweep * k / n)});
  return points;
}

struct TShape {
  const char* Name;
  // The outline's corners, counter-clockwise; a circle when empty.
  std::vector<T2DPoint> Corners;
  double CircleRadius;
  // Where islands stand, the first alone when there is one.
  std::vector<T2DPoint> Spots;
};

std::vector<T2DPoint> GearCorners(int teeth, double root, double tip, const T2DPoint& centre) {
  std::vector<T2DPoint> corners;
  for (int i = 0; i < teeth; ++i) {
    const double a = kTwoPi * i / teeth, pitch = kTwoPi / teeth;
    const double radius[4] = {root, tip, tip, root};
    const double angle[4] = {a, a + 0.2 * pitch, a + 0.5 * pitch, a + 0.7 * pitch};
    for (int k = 0; k < 4; ++k)
      corners.push_back({centre.x + radius[k] * std::cos(angle[k]), centre.y + radius[k] * std::sin(angle[k])});
  }
  return corners;
}

// A circle drawn as n straights about the centre.
std::vector<T2DPoint> CircleCorners(int n, double r, const T2DPoint& centre) {
  std::vector<T2DPoint> corners;
  for (int i = 0; i < n; ++i)
    corners.push_back({centre.x + r * std::cos(kTwoPi * i / n), centre.y + r * std::sin(kTwoPi * i / n)});
  return corners;
}

// The outline through the corners cut into n straights of one length.
std::vector<T2DPoint> Resampled(const std::vector<T2DPoint>& corners, int n) {
  std::vector<double> along{0.0};
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const T2DPoint a = corners[i], b = corners[(i + 1) % corners.size()];
    along.push_back(along.back() + std::hypot(b.x - a.x, b.y - a.y));
  }
  std::vector<T2DPoint> points;
  std::size_t side = 0;
  for (int k = 0; k < n; ++k) {
    const double at = along.back() * k / n;
    while (along[side + 1] < at) ++side;
    const T2DPoint a = corners[side], b = corners[(side + 1) % corners.size()];
    const double t = (at - along[side]) / (along[side + 1] - along[side]);
    points.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
  }
  return points;
}

// Island centres spread evenly over a disc of the radius about the centre.
std::vector<T2DPoint> Sunflower(int count, double within, const T2DPoint& centre) {
  std::vector<T2DPoint> spots;
  for (int i = 0; i < count; ++i) {
    const double r = within * std::sqrt((i + 0.5) / count), a = i * 2.399963229728653;
    spots.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
  }
  return spots;
}

class VolumeShapely : public MillViewTest {
protected:
  // islandRadius 0: 4 for one island, else 2.5.
  void Case(const TShape& shape, int islands, double s, const T2DPoint& at, double d = kToolDiameter,
            double islandRadius = 0) {
    const std::string id = std::string(shape.Name) + "_" + std::to_string(islands) + "_islands_s" +
                           (s > 0 ? "03" : "0");
    CDrawingPrim* pocket = nullptr;
    input << "C " << id << ' ' << d << ' ' << s << '\n';
    if (shape.Corners.empty()) {
      const double r = shape.CircleRadius;
      pocket = Circle(at.x + r, at.y + r, r, 2);
      input << "A " << id << ' ' << at.x + r << ' ' << at.y + r << ' ' << r << " 0 " << kTwoPi << '\n';
    } else {
      std::vector<CGraphic*> lines;
      const std::size_t n = shape.Corners.size();
      for (std::size_t i = 0; i < n; ++i) {
        const T2DPoint a{at.x + shape.Corners[i].x, at.y + shape.Corners[i].y};
        const T2DPoint b{at.x + shape.Corners[(i + 1) % n].x, at.y + shape.Corners[(i + 1) % n].y};
        lines.push_back(view.AddStraight(true, a, b));
        input << "G " << id << ' ' << a.x << ' ' << a.y << ' ' << b.x << ' ' << b.y << '\n';
      }
      pocket = Region(lines, 2);
    }
    if (islandRadius == 0) islandRadius = islands == 1 ? 4 : 2.5;
    for (int i = 0; i < islands; ++i) {
      const T2DPoint c{at.x + shape.Spots[static_cast<std::size_t>(i)].x,
                       at.y + shape.Spots[static_cast<std::size_t>(i)].y};
      Circle(c.x, c.y, islandRadius, 6);
      input << "R " << id << ' ' << c.x << ' ' << c.y << ' ' << islandRadius << '\n';
    }
    CDrawingPrim* path =
        BuildVolumeToolpath(&view, pocket, outer, s, d, 2, kWork, kSlew, false, nullptr, false);
    ASSERT_NE(path, nullptr) << id;
    int work = 0;
    for (int i = 0; i < path->GetItemsCount(); ++i) {
      auto* move = static_cast<CGraphic*>(path->GetItem(i));
      if (move->DrawAttributes.Colour != kWork) continue;
      const std::vector<T2DPoint> points = Points(move);
      input << "W " << id << ' ' << points.size();
      for (const T2DPoint& p : points) input << ' ' << p.x << ' ' << p.y;
      input << '\n';
      ++work;
    }
    EXPECT_GT(work, 0) << id;
    input << "E " << id << '\n';
    ++cases;
  }

  CGroup* outer = nullptr;
  std::ostringstream input;
  int cases = 0;
};

// The shapely verdicts on the cases made so far.
#define EXPECT_CASES_PASS()                                                                                   \
  do {                                                                                                        \
    const std::vector<std::string> verdicts = RunPythonChecker("volume_shapely_check.py", input.str(), "toolpaths"); \
    ASSERT_EQ(static_cast<int>(verdicts.size()), cases) << "the checker did not run";                          \
    for (const std::string& v : verdicts) EXPECT_EQ(v.rfind("OK", 0), 0u) << v;                              \
  } while (false)

// Stars of random spikes about the origin (the k-th of a sequence, those with k divisible by 3
// cut into 2,000 straights), with round islands about the middle: k mod 4 of them in the first.
class VolumeShapelyStars : public VolumeShapely, public ::testing::WithParamInterface<int> {
protected:
  struct TStars {
    unsigned Seed;
    double Shortest, Longest;  // the spikes' lengths
    int IslandsModulus;        // k mod this many islands
    double Within;             // spread over a disc of this radius
    double IslandRadius;
  };
  // The k-th star of the sequence, in the case's table; false when an island reaches its wall.
  bool Star(const TStars& stars, int wanted) {
    std::mt19937 random(stars.Seed);
    for (int k = 0; k <= wanted; ++k) {
      std::uniform_int_distribution<int> count(5, 40);
      std::uniform_real_distribution<double> radius(stars.Shortest, stars.Longest);
      const int n = count(random);
      std::vector<T2DPoint> star;
      for (int i = 0; i < n; ++i) {
        const double r = radius(random), a = kTwoPi * i / n;
        star.push_back({r * std::cos(a), r * std::sin(a)});
      }
      if (k < wanted) continue;
      const int islands = k % stars.IslandsModulus;
      const std::vector<T2DPoint> spots = Sunflower(islands, stars.Within, T2DPoint{0, 0});
      for (const T2DPoint& c : spots)
        for (std::size_t i = 0; i < star.size(); ++i) {
          const T2DPoint a = star[i], b = star[(i + 1) % star.size()];
          const double dx = b.x - a.x, dy = b.y - a.y;
          const double t = std::clamp(((c.x - a.x) * dx + (c.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
          if (std::hypot(c.x - a.x - dx * t, c.y - a.y - dy * t) < stars.IslandRadius + 1) return false;
        }
      const std::string name = "star" + std::to_string(k);
      Case({name.c_str(), k % 3 == 0 ? Resampled(star, 2000) : star, 0, spots}, islands, k % 5 == 0 ? 0.0 : 0.3,
           T2DPoint{0, 0}, k % 2 == 0 ? 6.0 : 4.0, stars.IslandRadius);
    }
    return true;
  }
};

}  // namespace
