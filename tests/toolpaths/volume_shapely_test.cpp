// Pocket clearing toolpaths checked by shapely (volume_shapely_check.py) on rectangles, L-shapes,
// circles and gears with no, one and five round islands, with and without an allowance: the
// tool never cuts nearer the walls or the islands than it may, and it clears what it can reach.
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

TEST_F(VolumeShapely, TheToolStaysOffTheWallsAndIslandsAndClearsWhatItCanReach) {
  input.precision(17);
  const std::vector<T2DPoint> ring{{0, 0}, {-12, 0}, {12, 0}, {0, -12}, {0, 12}};
  const auto around = [&](double cx, double cy) {
    std::vector<T2DPoint> spots;
    for (const T2DPoint& p : ring) spots.push_back({cx + p.x, cy + p.y});
    return spots;
  };
  const std::vector<TShape> shapes{
      {"rectangle", {{0, 0}, {60, 0}, {60, 40}, {0, 40}}, 0, {{30, 20}, {12, 10}, {48, 10}, {12, 30}, {48, 30}}},
      {"ell",
       {{0, 0}, {60, 0}, {60, 20}, {25, 20}, {25, 50}, {0, 50}},
       0,
       {{12, 12}, {45, 10}, {12, 38}, {30, 8}, {12, 25}}},
      {"circle", {}, 25, around(25, 25)},
      {"gear", GearCorners(20, 27, 31, T2DPoint{31, 31}), 0, around(31, 31)},
  };
  // Each pocket in its own place of one plate.
  outer = Rect(-20, -20, 4 * 80 + 20, 8 * 80 + 20, 10);
  int row = 0;
  for (const TShape& shape : shapes) {
    int column = 0;
    for (int islands : {0, 1, 5})
      for (double s : {0.0, 0.3}) {
        Case(shape, islands, s, T2DPoint{column * 80.0, row * 80.0});
        if (++column == 4) {
          column = 0;
          ++row;
        }
      }
    ++row;
  }
  const std::vector<std::string> verdicts = RunPythonChecker("volume_shapely_check.py", input.str(), "toolpaths");
  ASSERT_EQ(static_cast<int>(verdicts.size()), cases) << "the checker did not run";
  for (const std::string& v : verdicts) EXPECT_EQ(v.rfind("OK", 0), 0u) << v;
}

// The shapely verdicts on the cases made so far.
#define EXPECT_CASES_PASS()                                                                                   \
  do {                                                                                                        \
    const std::vector<std::string> verdicts = RunPythonChecker("volume_shapely_check.py", input.str(), "toolpaths"); \
    ASSERT_EQ(static_cast<int>(verdicts.size()), cases) << "the checker did not run";                          \
    for (const std::string& v : verdicts) EXPECT_EQ(v.rfind("OK", 0), 0u) << v;                              \
  } while (false)

TEST_F(VolumeShapely, AFinelyDrawnCircleIsClearedToItsCentre) {
  // A circle of radius 12 drawn as 1,508 chords of 0.05: the rings inside it come out of chords
  // under the clean-up's 0.04, which took each ring away whole, and the rings stopped after the
  // second with the middle left uncut.
  input.precision(17);
  outer = Rect(-100, -100, 100, 100, 10);
  Case({"fine_circle", CircleCorners(1508, 12, T2DPoint{0, 0}), 0, {}}, 0, 0.3, T2DPoint{0, 0});
  EXPECT_CASES_PASS();
}

TEST_F(VolumeShapely, SpotsNeitherARingNorTheCentreLineReachesAreCleared) {
  // A bar lying aslant: its last ring holds no ring inside, and the centre line along the ring's
  // box crossed it only in the middle, leaving a band along it uncut. A lobe split off a ring:
  // the first ring inside the lobe, cleared on its own, was never searched for leftovers. A
  // small last ring and a leftover wider than the tool: nothing reached the first's middle, and
  // one straight across the second left its far side uncut.
  input.precision(17);
  outer = Rect(-100, -100, 300, 100, 10);
  Case({"aslant_bar", {{0, 0}, {13.435, 0}, {43.435, 30}, {30, 30}}, 0, {}}, 0, 0.0, T2DPoint{220, -40}, 4.0);
  Case({"split_lobe",
        {{57.990, 0.000}, {58.099, 25.867}, {30.292, 33.643}, {13.655, 42.025}, {-2.340, 22.265}, {-28.770, 49.831},
         {-49.809, 36.188}, {-61.918, 13.161}, {-59.999, -12.753}, {-36.389, -26.438}, {-10.219, -17.700},
         {-3.874, -36.857}, {17.616, -54.216}, {43.854, -48.705}, {31.698, -14.113}},
        0,
        {}},
       0, 0.0, T2DPoint{0, 0}, 6.0);
  Case({"wide_leftover",
        {{58.411, 0.000}, {48.854, 25.641}, {36.532, 52.925}, {7.914, 65.178}, {-11.087, 29.234}, {-30.744, 27.237},
         {-27.471, 6.771}, {-29.654, -7.309}, {-46.404, -41.110}, {-23.323, -61.498}, {6.519, -53.685},
         {22.986, -33.300}, {27.543, -14.456}},
        0,
        {{10.607, 0}}},
       1, 0.0, T2DPoint{150, 0}, 4.0, 1.5);
  EXPECT_CASES_PASS();
}

// Stars of random spikes about the origin (the k-th of a sequence, those with k divisible by 3
// cut into 2,000 straights), with round islands about the middle: k mod 4 of them in the first.
class VolumeShapelyStar : public VolumeShapely, public ::testing::WithParamInterface<int> {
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

TEST_P(VolumeShapelyStar, IsClearedWhole) {
  // The rings inside pass through slivers thinner than the snapping distance and spikes where an
  // arc's end cannot reach the straight it meets: the clean-up left them open, and the clearing
  // left a spot uncut (star 37), cut into the wall (star 18) or made nothing at all (star 3).
  // Others left a spot uncut inside a lobe split off a ring (stars 2 and 40), inside a last ring
  // lying aslant (star 11) or beside a leftover wider than the tool (star 5).
  input.precision(17);
  outer = Rect(-100, -100, 100, 100, 10);
  ASSERT_TRUE(Star({12345, 20, 70, 4, 15, 1.5}, GetParam()));
  EXPECT_CASES_PASS();
}

INSTANTIATE_TEST_SUITE_P(RandomStars, VolumeShapelyStar, ::testing::Range(0, 41));

// Stars of another sequence with up to six islands of radius 2 spread wider, nearer the walls.
class VolumeShapelyStarNearIslands : public VolumeShapelyStar {};

TEST_P(VolumeShapelyStarNearIslands, IsClearedWhole) {
  // A pass round an island that reaches into a corner of the wall cut on beyond the corner's arc
  // of the first ring, deepest where it crossed the arc once inside a chord of the ring's
  // polygon (stars 34 and 89), or only that far (star 10). A ring the trajectory builder could
  // not offset (star 269), or gave broken (star 235), left its middle uncut. The leftover search
  // took a broken loop's box for its polygon: the next ring's reach, grown from a broken loop,
  // took away the middle of a spike between a ring's sides where the next ring does not enter
  // (stars 18 and 229), and a pass across the box of a ring's broken inward offset missed spots
  // between its turns (star 81). The tool-centre boundary, begun at the end of a straight near a
  // spike's tip past where the tool came free, ended short of its start where it came round:
  // it could not be closed, and nothing at all was cut (stars 27 and 225).
  input.precision(17);
  outer = Rect(-100, -100, 100, 100, 10);
  ASSERT_TRUE(Star({2026, 20, 70, 7, 18, 2}, GetParam()));
  EXPECT_CASES_PASS();
}

INSTANTIATE_TEST_SUITE_P(RandomStars, VolumeShapelyStarNearIslands,
                         ::testing::Values(10, 18, 27, 34, 81, 89, 225, 229, 235, 269));

}  // namespace
