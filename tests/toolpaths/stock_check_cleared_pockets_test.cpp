// Pockets whose clearing meets the hard spots of a whole part, each planned, sequenced, run by
// rs274 and replayed on the stock as support/stock_check_fixture.h tells: round pockets round a
// boss whose ring is hardly wider than the roughing mill, L pockets whose inside corner is a
// rounded corner of metal, pockets near the size of the tools, and a plateau raised over the
// part's outline holding a round pocket with a boss. Beside the table, seeded variations of the
// same kinds. Every volume zone the planner keeps must cut: a zone its builder cannot cut is a
// planning error on its line. STOCK_CHECK_DESIGN=<part of a name> checks only the designs named so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "millops/treatment_zone.h"
#include "toolpaths/support/stock_check_fixture.h"

namespace stock_check_test {
namespace {

// A polygon given anticlockwise with every corner rounded by r, the inside (reflex) ones too: an
// L pocket's inside corner is then a rounded corner of the metal.
CGroup* RoundedPolygon(TDraw& d, const std::vector<T2DPoint>& p, double r, double height) {
  const std::size_t n = p.size();
  std::vector<T2DPoint> in(n), out(n);
  std::vector<CGraphic*> arcs(n, nullptr);
  for (std::size_t k = 0; k < n; ++k) {
    const TCornerArc corner = RoundCorner(p[(k + n - 1) % n], p[k], p[(k + 1) % n], r);
    in[k] = corner.In;
    out[k] = corner.Out;
    const T2DPoint c = corner.Centre;
    const double s = corner.Start;
    double e = corner.Sweep;
    while (e <= -kPi) e += 2 * kPi;
    while (e > kPi) e -= 2 * kPi;
    // The short way round, drawn anticlockwise.
    arcs[k] = e > 0 ? d.View.AddArcForMachine(kMillLine, true, c.x, c.y, r, s, e)
                    : d.View.AddArcForMachine(kMillLine, true, c.x, c.y, r, s + e, -e);
  }
  std::vector<CGraphic*> lines;
  for (std::size_t k = 0; k < n; ++k) {
    lines.push_back(arcs[k]);
    lines.push_back(d.View.AddStraight(true, out[k], in[(k + 1) % n]));
  }
  return d.Group(lines, height);
}

// An L pocket of the box (x, y, w, h), its arms a and b wide (along the bottom and up the left),
// every corner rounded by r.
CGroup* LPocket(TDraw& d, double x, double y, double w, double h, double a, double b, double r, double height) {
  return RoundedPolygon(d, {{x, y}, {x + w, y}, {x + w, y + a}, {x + b, y + a}, {x + b, y + h}, {x, y + h}}, r,
                        height);
}

class ClearedPockets : public StockCheck {
protected:
  // The volume zones of the Top view's lines that no error refused whose toolpath holds no
  // cutting move, by their names.
  std::vector<std::string> VolumeZonesWithoutCuts() {
    std::vector<std::string> empty;
    CMachineDrawingContainer& top = *Top();
    for (int i = 0; i < top.GetRegionCount(0); ++i) {
      CMillOperationParams* ops = Ops(top.GetRegion(0, i));
      if (ops == nullptr || !ops->GetPlannerError().empty()) continue;
      for (int z = 0; z < ops->GetZoneCount(); ++z) {
        CBaseTreatmentZone* zone = ops->GetZoneAt(z);
        if (std::getenv("STOCK_CHECK_ZONES") != nullptr)
          std::printf("region %d: %s, tool %.3f, top %.3f, bottom %.3f\n", i, zone->GetName().c_str(),
                      zone->Tool.Diameter, zone->TopZ, zone->GetBottomZ());
        if (zone->GetOperationKind() != mzVolumeRemoval || !zone->HasTool()) continue;
        const CMachineDrawingContainer::TScratchLines scratch(top);
        CGroup* path = zone->BuildToolpath(&top);
        int cuts = 0;
        if (path != nullptr)
          for (int k = 0; k < path->GetItemsCount(); ++k)
            if (path->GetItem(k)->DrawAttributes.Colour == zone->GetWorkColor()) ++cuts;
        zone->DeleteToolpath();
        if (cuts == 0) empty.push_back(std::string(zone->GetName()) + " of region " + std::to_string(i));
      }
    }
    return empty;
  }

  // Plans and checks the design drawn; error, when given, is the planner's error the design must
  // get (what stands at the end is then not checked).
  TFace CheckDrawn(const char* error = nullptr) {
    TFace face = Check();
    if (error != nullptr) {
      EXPECT_TRUE(std::any_of(face.Errors.begin(), face.Errors.end(),
                              [&](const std::string& e) { return e.find(error) != std::string::npos; }))
          << ::testing::PrintToString(face.Errors);
      face.Report.LeftStanding = {};
    } else {
      EXPECT_TRUE(face.Errors.empty()) << ::testing::PrintToString(face.Errors);
    }
    ExpectSound(face);
    EXPECT_EQ(VolumeZonesWithoutCuts(), std::vector<std::string>{});
    return face;
  }

  void Fresh() {
    Design.Clear();
    for (int i = 0; i < 6; ++i) Design.AddContainer();
  }
};

struct TDesign {
  const char* Name;
  std::function<void(TDraw&)> Draw;
  const char* Error = nullptr;
};

const TDesign kDesigns[] = {
    // The ring between the boss and the wall is hardly wider than the roughing mill: with the
    // walls' allowances it finds no room there (its passes along the wall and round the boss
    // would cut into each other's side), and a smaller mill clears the ring.
    {"round pocket round a boss, the ring as wide as the roughing mill",
     [](TDraw& d) {
       d.Rect(0, 0, 60, 60, 11.7);
       d.Circle(30, 30, 38.75 / 2, 4.58);
       d.Circle(30, 30, 13.34 / 2, 6.59);
     }},
    {"round pocket round a boss, a wider ring",
     [](TDraw& d) {
       d.Rect(0, 0, 60, 60, 11.7);
       d.Circle(30, 30, 20, 4.7);
       d.Circle(30, 30, 13.34 / 2, 6.59);
     }},
    // The inside corner of the L is a rounded corner of the metal, which the rings and the links
    // between them must go round, not across.
    {"L pocket 15 x 20 with 2 mm corners, 12 mm deep",
     [](TDraw& d) {
       d.Rect(0, 0, 45, 50, 20);
       LPocket(d, 15, 15, 15, 20, 7, 7, 2, 8);
     }},
    // Its inside corner's arc, run backwards, must be cut as an arc, not as the straight across
    // the corner of metal.
    {"L pocket 14.7 x 21.5 with 2.26 mm corners, 4.35 mm deep",
     [](TDraw& d) {
       d.Rect(0, 0, 35, 42, 20);
       LPocket(d, 10, 10, 14.73, 21.45, 12.23, 8.75, 2.26, 20 - 4.35);
     }},
    {"wide L pocket with 6 mm corners",
     [](TDraw& d) {
       d.Rect(0, 0, 100, 100, 20);
       LPocket(d, 10, 10, 80, 80, 30, 30, 6, 9);
     }},
    // Hardly larger than the tools: its core must be cut, not left at full depth.
    {"pocket 13 x 16 with 2.9 mm corners, 7.3 mm deep",
     [](TDraw& d) {
       d.Rect(0, 0, 40, 40, 15);
       d.Polygon({{13, 12}, {26, 12}, {26, 28}, {13, 28}}, 2.9, 15 - 7.3);
     }},
    // Narrower than the roughing mill with the walls' allowances: a smaller mill cuts its core.
    {"pocket 12.9 x 16 with 2.9 mm corners, 7.3 mm deep",
     [](TDraw& d) {
       d.Rect(0, 0, 40, 40, 15);
       d.Polygon({{13, 12}, {25.9, 12}, {25.9, 28}, {13, 28}}, 2.9, 15 - 7.3);
     }},
    // The floor round a boss is finished by rings that keep clear of the boss.
    {"round pocket round a small boss",
     [](TDraw& d) {
       d.Rect(0, 0, 80, 80, 20);
       d.Circle(40, 40, 28, 10);
       d.Circle(40, 40, 5.5, 20);
     }},
    {"round pocket round a small boss, the ring as wide as the roughing mill",
     [](TDraw& d) {
       d.Rect(0, 0, 60, 60, 20);
       d.Circle(30, 30, 18.215, 14);
       d.Circle(30, 30, 5.5, 20);
     }},
    // The outline lowered round a plateau: the step's roughing stays out of the plateau's pocket,
    // whose boss is no island of the step.
    {"plateau over the outline holding a round pocket with a boss",
     [](TDraw& d) {
       d.Rect(0, 0, 100, 80, 14);
       d.Polygon({{10, 10}, {90, 10}, {90, 70}, {10, 70}}, 8, 20);
       d.Circle(50, 40, 22, 16);
       d.Circle(50, 40, 6, 19);
     }},
    {"plateau over the outline holding a round pocket deeper than the step with a boss",
     [](TDraw& d) {
       d.Rect(0, 0, 100, 80, 14);
       d.Polygon({{10, 10}, {90, 10}, {90, 70}, {10, 70}}, 8, 20);
       d.Circle(50, 40, 12, 10);
       d.Circle(50, 40, 5, 17);
     }},
    {"plateau over the outline holding round pockets with bosses near its edge",
     [](TDraw& d) {
       d.Rect(0, 0, 120, 80, 18.1);
       d.Polygon({{8, 8}, {112, 8}, {112, 72}, {8, 72}}, 12, 20);
       d.Circle(30, 40, 14, 16);
       d.Circle(30, 40, 5, 19);
       d.Circle(85, 40, 16, 12);
       d.Circle(85, 40, 5.1, 18.5);
     }},
};

TEST_F(ClearedPockets, EveryDesignIsClearedWithoutRapidOrCutIntoMetal) {
  if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
  const char* only = std::getenv("STOCK_CHECK_DESIGN");
  for (const TDesign& design : kDesigns) {
    if (only != nullptr && std::string(design.Name).find(only) == std::string::npos) continue;
    SCOPED_TRACE(design.Name);
    Fresh();
    TDraw draw = Draw();
    design.Draw(draw);
    const TFace face = CheckDrawn(design.Error);
    std::printf("%-66s %3d passes %5d moves; rapid in %.3f, cut in %.3f, left %.3f\n", design.Name, face.Passes,
                face.Report.Moves, face.Report.RapidIntoMetal.Depth, face.Report.CutIntoPart.Depth,
                face.Report.LeftStanding.Depth);
  }
}

// Seeded variations of the table's kinds, one pocket to a block so that a pocket the planner
// refuses (its message is printed) leaves the others checked: L pockets of several sizes, arm
// widths and corner radii; round pockets round a boss at several heights, centred or not, the
// ring round it from hardly wider than the roughing mill on; small pockets near the tools' size.
// STOCK_CHECK_VARIATION=<n> checks only that one and prints its figures; STOCK_CHECK_ZONES lists
// the zones of every design checked.
TEST_F(ClearedPockets, SeededVariationsAreClearedWithoutRapidOrCutIntoMetal) {
  if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
  std::mt19937 random(2311);
  const auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  const char* only = std::getenv("STOCK_CHECK_VARIATION");
  constexpr int kVariations = 36;
  int refused = 0;
  for (int v = 0; v < kVariations; ++v) {
    // Every figure is drawn whether or not the variation is checked: each keeps its figures.
    const int kind = v % 3;
    const double top = uniform(12, 24);
    char text[200];
    std::function<void(TDraw&)> draw;
    if (kind == 0) {
      // Arms from 8 mm: an arm narrower than the roughing mill with both walls' allowances but
      // wider than the walls' finishing mill twice over (6.5 mm beside mills of 6.35 and 3.175)
      // keeps a strip in its middle that neither cuts, which this check does not take up.
      const double w = uniform(16, 40), h = uniform(16, 40);
      const double a = uniform(8, 0.6 * h), b = uniform(8, 0.6 * w);
      const double r = uniform(1.6, std::min({4.0, a / 2 - 0.5, b / 2 - 0.5}));
      const double depth = uniform(4, std::min(12.0, top - 2));
      std::snprintf(text, sizeof text, "L pocket %.2f x %.2f, arms %.2f and %.2f, corners %.2f, %.2f deep", w, h, a, b,
                    r, depth);
      draw = [=](TDraw& d) {
        d.Rect(0, 0, w + 20, h + 20, top);
        LPocket(d, 10, 10, w, h, a, b, r, top - depth);
      };
    } else if (kind == 1) {
      const double boss = uniform(3, 8), ring = uniform(12.5, 20);
      const double off = uniform(0, 1) < 0.5 ? 0.0 : uniform(0, ring - 12.5);
      const double radius = boss + ring + off;
      const double depth = uniform(3, std::min(10.0, top - 2));
      const double bossTop = uniform(0, 1) < 0.4 ? top : uniform(top - depth + 1.5, top - 0.5);
      std::snprintf(text, sizeof text, "round pocket R%.2f %.2f deep round a boss R%.2f off by %.2f, %.2f below the top",
                    radius, depth, boss, off, top - bossTop);
      draw = [=](TDraw& d) {
        const double c = radius + 8;
        d.Rect(0, 0, 2 * c, 2 * c, top);
        d.Circle(c, c, radius, top - depth);
        d.Circle(c + off, c, boss, bossTop);
      };
    } else {
      // Half of them hardly wider than the roughing mill of 12.7 mm.
      const bool near = uniform(0, 1) < 0.5;
      const double w = near ? uniform(12.71, 13.4) : uniform(7, 17), h = uniform(near ? 12.71 : 7, 17);
      const double r = uniform(1.6, std::min(3.2, std::min(w, h) / 2 - 0.5));
      const double depth = uniform(2, std::min(9.0, top - 2));
      std::snprintf(text, sizeof text, "small pocket %.2f x %.2f, corners %.2f, %.2f deep", w, h, r, depth);
      draw = [=](TDraw& d) {
        d.Rect(0, 0, w + 20, h + 20, top);
        d.Polygon({{10, 10}, {10 + w, 10}, {10 + w, 10 + h}, {10, 10 + h}}, r, top - depth);
      };
    }
    if (only != nullptr && std::atoi(only) != v) continue;
    SCOPED_TRACE(::testing::Message() << "variation " << v << " (seed 2311): " << text);
    if (only != nullptr) std::printf("variation %d: %s\n", v, text);
    Fresh();
    TDraw d = Draw();
    draw(d);
    const TFace face = Check();
    if (!face.Errors.empty()) {
      ++refused;
      std::printf("variation %d refused: %s\n  %s\n", v, text, face.Errors.front().c_str());
      EXPECT_EQ(VolumeZonesWithoutCuts(), std::vector<std::string>{});
      continue;
    }
    ExpectSound(face);
    EXPECT_EQ(VolumeZonesWithoutCuts(), std::vector<std::string>{});
  }
  std::printf("%d of %d variations refused by the planner\n", refused, kVariations);
}

}  // namespace
}  // namespace stock_check_test
