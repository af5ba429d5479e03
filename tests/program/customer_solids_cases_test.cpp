// Milled blocks customers drew whose solids once came out wrong, checked in the running program
// as the seeded designs are (tests/program/support/customer_design_run.h): the facts' solid and the
// preview's closed, facing out and not crossing themselves, their volume, area and levels as the
// drawing's.
#include <gtest/gtest.h>

#include "program/support/customer_design_run.h"

namespace {

using customer_designs::Circle;
using customer_designs::FromTheBottom;
using customer_designs::Polygon;
using customer_designs::Rect;
using customer_designs::Slot;
using customer_designs::TDesign;
using customer_designs::TKind;

TDesign Block(std::uint64_t id, const char* family, double t, customer_designs::TOutline outline) {
  TDesign d;
  d.Seed = id;
  d.Kind = TKind::Milled;
  d.Family = family;
  d.Thickness = t;
  outline.Role = "block";
  d.Outlines.push_back(outline);
  return d;
}

std::vector<TDesign> DrawnBlocks() {
  std::vector<TDesign> blocks;
  {
    // A stepped pocket of two rectangles sharing the edge x = 212: the second one once was never
    // cut.
    TDesign d = Block(1, "milled: chamfered block, stepped pocket sharing an edge, bosses", 8,
                      Polygon({{0, 0}, {236, 0}, {250, 14}, {250, 100}, {14, 100}, {0, 86}}, 8, ""));
    d.Outlines.push_back(Rect(207, 7.5, 212, 30.5, 4, "stepped pocket"));
    d.Outlines.push_back(Rect(212, 7.5, 237.5, 30.5, 2.5, "stepped pocket"));
    d.Outlines.push_back(Circle(72, 11, 3.5, 5, "round pocket"));
    d.Outlines.push_back(Circle(62.5, 44, 10, 0, "through hole"));
    d.Outlines.push_back(Circle(89.5, 50.5, 5.75, 20.5, "boss"));
    d.Outlines.push_back(Circle(89.5, 79.5, 3.5, 13, "boss"));
    blocks.push_back(d);
  }
  {
    // Crossing pockets of one depth beside through cuts, a boss and a blind hole from below: the
    // pockets' floor once showed 190 of its 357 mm^2.
    TDesign d = Block(2, "milled: crossing pockets of equal depth beside through cuts", 12,
                      Polygon({{0, 0}, {32.5, 0}, {40, 7.5}, {40, 50}, {7.5, 50}, {0, 42.5}}, 12, ""));
    d.Outlines.push_back(Rect(16.75, 15.25, 33.25, 26.75, 5, "crossing pocket"));
    d.Outlines.push_back(Rect(24.25, 6.75, 35.75, 30.25, 5, "crossing pocket"));
    d.Outlines.push_back(Circle(6, 12.5, 3, 0, "through circle"));
    d.Outlines.push_back(Slot({7.591, 32.064}, {11.409, 35.936}, 1.5, 0, "through slot"));
    d.Outlines.push_back(Rect(4.25, 24, 7.75, 29, 0, "through rectangle"));
    d.Outlines.push_back(Rect(25, 35, 29.5, 39, 17.5, "boss"));
    d.Outlines.push_back(FromTheBottom(Circle(26, 44, 2.25, 0, "blind hole from below"), 12, 6));
    blocks.push_back(d);
  }
  {
    // A shoulder drawn over the edge, a counterbore, two bosses and a blind hole from below: the
    // taller boss was once lost.
    TDesign d = Block(3, "milled: shoulder over the edge, counterbore, bosses, blind hole from below", 10,
                      Polygon({{0, 0}, {46, 0}, {60, 14}, {60, 50}, {14, 50}, {0, 36}}, 10, ""));
    d.Outlines.push_back(Rect(13.5, -3, 26, 7.5, 5, "shoulder over the edge"));
    d.Outlines.push_back(Circle(38, 41, 5.5, 7, "counterbore"));
    d.Outlines.push_back(Circle(38, 41, 3.75, 0, "counterbore's hole"));
    d.Outlines.push_back(Circle(39.5, 21.5, 6.5, 15, "boss"));
    d.Outlines.push_back(Circle(43.5, 10, 3.5, 22, "boss"));
    d.Outlines.push_back(FromTheBottom(Circle(7.5, 7, 4, 0, "blind hole from below"), 10, 8.5));
    blocks.push_back(d);
  }
  {
    // Grooves of different depth crossing beside two counterbores, a shoulder drawn over the
    // outline's corner.
    TDesign d = Block(4, "milled: crossing of different depth, counterbores, shoulder over the edge", 15,
                      Rect(0, 0, 90, 60, 15, ""));
    d.Outlines.push_back(Rect(8, 20, 62, 30, 9, "long groove"));
    d.Outlines.push_back(Rect(30, 5, 40, 52, 5, "cross groove"));
    d.Outlines.push_back(Circle(75, 15, 5, 10, "counterbore"));
    d.Outlines.push_back(Circle(75, 15, 2.5, 0, "counterbore's hole"));
    d.Outlines.push_back(Circle(75, 40, 5, 10, "counterbore"));
    d.Outlines.push_back(Circle(75, 40, 2.5, 0, "counterbore's hole"));
    d.Outlines.push_back(Rect(62, 50, 95, 65, 11, "shoulder over the edge"));
    blocks.push_back(d);
  }
  {
    // A notch through drawn to the edge, a stepped pocket and a boss.
    TDesign d = Block(5, "milled: notch to the edge, stepped pocket, boss", 12, Rect(0, 0, 50, 45, 12, ""));
    d.Outlines.push_back(Rect(20, 0, 30, 8, 0, "notch to the edge"));
    d.Outlines.push_back(Rect(5, 15, 20, 35, 8, "stepped pocket"));
    d.Outlines.push_back(Rect(20, 15, 35, 35, 5, "stepped pocket"));
    d.Outlines.push_back(Circle(42, 30, 4, 18, "boss"));
    blocks.push_back(d);
  }
  return blocks;
}

TEST(CustomerDesignSolids, DrawnBlocks) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  program_test::RunProgram([] {
    // TESS_CUSTOMER_DESIGNS picks some of them by their numbers, as it picks seeds.
    std::vector<TDesign> blocks = DrawnBlocks();
    const customer_check::TSeeds asked = customer_check::SeedsToRun(1, blocks.size());
    std::erase_if(blocks, [&](const TDesign& d) { return d.Seed < asked.First || d.Seed > asked.Last; });
    customer_check::CheckDesignList("DrawnBlocks", "drawn blocks", blocks);
  });
}

}  // namespace
