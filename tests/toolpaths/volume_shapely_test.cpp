// Pocket clearing toolpaths checked by shapely (volume_shapely_check.py) on rectangles, L-shapes,
// circles and gears with no, one and five round islands, with and without an allowance: the
// tool never cuts nearer the walls or the islands than it may, and it clears what it can reach.
#include <gtest/gtest.h>

#include "toolpaths/support/volume_shapely_cases.h"

namespace {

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

// Stars of another sequence with up to six islands of radius 2 spread wider, nearer the walls.
class VolumeShapelyStarNearIslands : public VolumeShapelyStars {};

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
