// The bend-tool check: the press-brake punch stood on every bend of the folded part, whether it
// meets a flange, and the search for an order in which every bend can be made.
#include <gtest/gtest.h>

#include <string>

#include "drawing/circular.h"
#include "part3d/bend_collision.h"
#include "part3d/bent_sheet.h"
#include "support/bent_design.h"

using namespace bent_design;

namespace {

// The sample price file's punch: 0.75 inch.
constexpr double kToolWidth = 19.05;

// A U channel: base of width b between two flanges of height h, 80 long, both bent up.
void AddChannel(BentDesign& d, double x, double b, double h) {
  d.Rect(x, 0, x + h + b + h, 80);
  d.Bend(x + h, 0, x + h, 80, 90);
  d.Bend(x + h + b, 0, x + h + b, 80, 90);
}

void AddBracket(BentDesign& d, double x) {
  d.Rect(x, 0, x + 100, 60);
  d.Bend(x + 60, 0, x + 60, 60, 90);
}

}  // namespace

TEST(BendToolCollision, BlockedOnlyWhereThePunchMeetsAFlangeInEveryOrder) {
  struct Case {
    const char* name;
    void (*draw)(BentDesign&);
    bool blocked;
  } cases[] = {
      {"L bracket: one bend", [](BentDesign& d) { AddBracket(d, 0); }, false},
      {"U channel, tall flanges on a narrow base", [](BentDesign& d) { AddChannel(d, 0, 20, 100); }, true},
      {"U channel, low flanges on a wide base", [](BentDesign& d) { AddChannel(d, 0, 200, 15); }, false},
      // A 40 mm base: while the second flange is bent, the first one's edge swings in towards the
      // punch, to (base - flange) x 0.7 beside its middle, some 50 mm up. 26 mm flanges stay
      // outside the punch's 9.5 mm half width; 30 mm flanges come within it, as a straight punch
      // of that width meets them (a press brake bends them with a gooseneck punch).
      {"U channel 26/40/26", [](BentDesign& d) { AddChannel(d, 0, 40, 26); }, false},
      {"U channel 30/40/30", [](BentDesign& d) { AddChannel(d, 0, 40, 30); }, true},
      {"only arcs for the bender",
       [](BentDesign& d) {
         d.Rect(0, 0, 100, 60);
         d.bends.Add(d.Top().AddArcForMachine(mtBending, true, 50, 30, 10, 0, 1));
         d.bends.Add(d.Top().AddArcForMachine(mtBending, true, 50, 30, 20, 0, 1));
       },
       false},
      {"a bracket and a tall channel: the channel decides",
       [](BentDesign& d) {
         AddBracket(d, 0);
         AddChannel(d, 200, 20, 100);
       },
       true},
      {"two brackets", [](BentDesign& d) {
         AddBracket(d, 0);
         AddBracket(d, 200);
       },
       false},
      {"an open box of four low flanges", [](BentDesign& d) { AddBox(d, 100, 20, 0, 0); }, false},
      // The tab's bend lies between the channel's in the list: the search tries the orders
      // past a pair with one collision before the channel's own pair blocks it.
      {"a tall channel with a tab on its base, the tab's bend listed second",
       [](BentDesign& d) {
         d.Outline({{0, 0}, {105, 0}, {105, -30}, {115, -30}, {115, 0}, {220, 0}, {220, 80}, {0, 80}});
         d.Bend(100, 0, 100, 80, 90);
         d.Bend(105, 0, 115, 0, 90);
         d.Bend(120, 0, 120, 80, 90);
       },
       true},
      {"a low channel with a tab on its base",
       [](BentDesign& d) {
         d.Outline({{0, 0}, {40, 0}, {40, -30}, {50, -30}, {50, 0}, {230, 0}, {230, 80}, {0, 80}});
         d.Bend(15, 0, 15, 80, 90);
         d.Bend(40, 0, 50, 0, 90);
         d.Bend(215, 0, 215, 80, 90);
       },
       false},
  };
  for (const Case& c : cases) {
    BentDesign d;
    c.draw(d);
    CDrawingPrim* blocking = nullptr;
    EXPECT_EQ(CheckBendToolCollision(blocking, &d.collection, kToolWidth), c.blocked) << c.name;
    if (c.blocked) {
      ASSERT_NE(blocking, nullptr) << c.name;
      EXPECT_EQ(blocking->MachineType, mtBending) << c.name << ": a bend line of the design itself";
      EXPECT_EQ(d.Top().FindObjByIdent(blocking->GetIdent()), blocking) << c.name;
    }
  }
}

TEST(BendToolCollision, TheFramesCountedAreTheOnesAsked) {
  // The tall channel folded whole: both bends collide.
  BentDesign d;
  AddChannel(d, 0, 20, 100);
  C3DPrimitiveList solids;
  bool failed = false;
  CBuildBend3DPrimitive builder(solids, d.bends, &d.collection, failed, kBendCheckStep, false);
  ASSERT_FALSE(failed);
  ASSERT_EQ(builder.NormBends.GetCount(), 2);
  struct Case {
    std::int32_t first, last;
    bool stop;
    std::int32_t count;
  } cases[] = {{0, -1, false, 2}, {0, -1, true, 1}, {1, 1, false, 1}, {0, 0, false, 1}, {0, 2, false, 0}};
  for (const Case& c : cases) {
    std::int32_t ident = 0;
    EXPECT_EQ(solids.CountBendToolCollisions(builder.NormBends, kToolWidth / 2, ident, c.first, c.last, c.stop),
              c.count)
        << c.first << ".." << c.last << (c.stop ? " stop" : "");
    if (c.count > 0) {
      EXPECT_NE(ident, 0);
    }
  }
  // A punch of no width.
  std::int32_t ident = 0;
  EXPECT_EQ(solids.CountBendToolCollisions(builder.NormBends, 0.0, ident, 0, -1, false), 2)
      << "the middle face alone still meets the other flange";
}
