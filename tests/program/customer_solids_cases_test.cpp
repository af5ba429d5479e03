// Milled blocks customers drew whose solids once came out wrong, checked in the running program
// as the seeded designs are (tests/program/support/customer_design_run.h): the facts' solid and the
// preview's closed, facing out and not crossing themselves, their volume, area and levels as the
// drawing's.
#include <gtest/gtest.h>

#include <QAction>

#include <cmath>
#include <numbers>

#include "drawing/circular.h"
#include "jobs/ui/statistics_form.h"
#include "program/support/customer_design_run.h"

namespace {

using customer_designs::Circle;
using customer_designs::FromTheBottom;
using customer_designs::Polygon;
using customer_designs::Rect;
using customer_designs::Slot;
using customer_designs::TDesign;
using customer_designs::TKind;
using customer_designs::TOutline;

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
  {
    // Three grooves crossing, the shallowest standing out of the deepest by a strip narrower
    // than the builder's probes across it: it was once left as a boss in the deeper groove.
    TDesign d = Block(6, "milled: crossing pockets, one standing out of a deeper one", 9, Rect(0, 0, 105, 75, 9, ""));
    d.Outlines.push_back(Rect(42.38613162, 9.24314408, 89.95260095, 28.24314408, 4.5, "long groove"));
    d.Outlines.push_back(Rect(47.20617949, 6.601569089, 65.20617949, 59.94306001, 2, "cross groove"));
    d.Outlines.push_back(Rect(57.1689075, 4.384384073, 60.6689075, 47.38470772, 3, "third groove"));
    blocks.push_back(d);
  }
  {
    // A round pocket crossing a through hole beside a stepped pocket at a chamfer and two bosses:
    // the preview's mesh was once left open.
    TDesign d = Block(7, "milled: round pocket crossing a through hole, stepped pocket, bosses", 17.5,
                      Polygon({{0, 0}, {90.5, 0}, {95, 4.5}, {95, 45}, {0, 45}}, 17.5, ""));
    d.Outlines.push_back(Rect(75, 13, 83, 35, 4.5, "stepped pocket"));
    d.Outlines.push_back(Rect(83, 13, 94, 35, 5, "stepped pocket beside the chamfer"));
    d.Outlines.push_back(Circle(17.75, 12.08994044, 4.5, 2, "round pocket"));
    d.Outlines.push_back(Circle(17.75, 22.5, 7, 0, "through hole"));
    d.Outlines.push_back(Circle(42.6, 20.25, 5.25, 21, "boss"));
    d.Outlines.push_back(Circle(42.6, 36, 4.25, 20.5, "boss"));
    blocks.push_back(d);
  }
  {
    // Three pockets of one depth crossing, the third's ends 1 mm inside the first's edge and the
    // second's far end, beside through cuts, a boss and a blind hole from below: a corner of the
    // top a hair beside the first pocket's corner once left the exported mesh open and crossing.
    TDesign d = Block(8, "milled: three crossing pockets of one depth, through cuts, boss", 16,
                      Polygon({{0, 0}, {80.5, 0}, {87.5, 7}, {87.5, 80}, {0, 80}}, 16, ""));
    d.Outlines.push_back(Rect(37.57496083, 20.10498318, 79.58131663, 38.68332347, 14.5, "crossing pocket"));
    d.Outlines.push_back(Rect(54.91400284, 9.217152951, 67.32877095, 55.29026585, 14.5, "crossing pocket"));
    d.Outlines.push_back(
        Rect(46.24448183, 21.10498318, 50.24448183, 54.29026585, 14.5, "third crossing pocket"));
    d.Outlines.push_back(Circle(13.125, 20, 4, 0, "through circle"));
    d.Outlines.push_back(Slot({10.71120638, 50.96740284}, {15.53879362, 53.03259716}, 1.75, 0, "through slot"));
    d.Outlines.push_back(Rect(11.125, 33.6, 14.625, 40, 0, "through rectangle"));
    d.Outlines.push_back(Rect(35.525, 62.74969001, 39.525, 66.24969001, 19.5, "boss"));
    TOutline hole = Circle(67.375, 68, 1.5, 7.2, "blind hole from below");
    hole.FromBelow = true;
    d.Outlines.push_back(hole);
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

// An outline of straights with its corners rounded by r, each corner a quarter or three-quarter
// turn of an axis-aligned outline given counter-clockwise: one group of the mill's lines at the
// height.
CGroup* RoundedOutline(CMachineDrawingContainer& top, const std::vector<T2DPoint>& corners, double r, double height) {
  const std::size_t n = corners.size();
  std::vector<CGraphic*> lines;
  std::vector<T2DPoint> enter(n), leave(n);
  for (std::size_t i = 0; i < n; ++i) {
    const T2DPoint p = corners[(i + n - 1) % n], c = corners[i], q = corners[(i + 1) % n];
    const double li = std::hypot(c.x - p.x, c.y - p.y), lo = std::hypot(q.x - c.x, q.y - c.y);
    const T2DPoint in{(c.x - p.x) / li, (c.y - p.y) / li}, out{(q.x - c.x) / lo, (q.y - c.y) / lo};
    enter[i] = {c.x - in.x * r, c.y - in.y * r};
    leave[i] = {c.x + out.x * r, c.y + out.y * r};
    // Left of the way in for a left turn (a convex corner), right of it for a right turn.
    const bool left = in.x * out.y - in.y * out.x > 0;
    const T2DPoint centre{enter[i].x + (left ? -in.y : in.y) * r, enter[i].y + (left ? in.x : -in.x) * r};
    const T2DPoint from = left ? enter[i] : leave[i];
    const double start = std::atan2(from.y - centre.y, from.x - centre.x);
    lines.push_back(top.AddArcForMachine(mtMill, true, centre.x, centre.y, r, start, std::numbers::pi / 2));
  }
  for (std::size_t i = 0; i < n; ++i)
    lines.push_back(top.AddStraightForMachine(mtMill, true, leave[i].x, leave[i].y, enter[(i + 1) % n].x, enter[(i + 1) % n].y));
  CGroup* group = top.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  group->SetLineMachineTool(mtMill);
  for (int i = 0; i < group->GetItemsCount(); ++i) group->GetItem(i)->SetHeight(1, height);
  return group;
}

// Two L pockets with rounded corners crossing in an aluminium block, cut apart where they cross by
// Tools | Intersect: Tools | Statistics gives the volume the drawing gives, the crossing taken
// once at the deeper pocket's floor.
TEST(CustomerDesignSolids, CrossingPocketsIntersectedMeasureAsDrawn) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  program_test::RunProgram([] {
    CMachineDrawingContainer* top = program_test::TopView();
    ASSERT_NE(top, nullptr);
    CGroup* block = top->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{80, 60});
    block->SetLineMachineTool(mtMill);
    for (int i = 0; i < block->GetItemsCount(); ++i) block->GetItem(i)->SetHeight(1, 20);
    // 808.27 mm^2, 4 deep; 844.27 mm^2, 8 deep; the second's arm ends 5 mm into the first's:
    // 12 x 5 less its two rounded corners, 56.14 mm^2, lies in both.
    CGroup* shallow = RoundedOutline(*top, {{5, 5}, {45, 5}, {45, 17}, {17, 17}, {17, 45}, {5, 45}}, 3, 16);
    ASSERT_NE(shallow, nullptr);
    CGroup* deep = RoundedOutline(*top, {{30, 12}, {42, 12}, {42, 45}, {68, 45}, {68, 57}, {30, 57}}, 3, 12);
    CJob& job = *Vellworks->GetJob();
    program_test::GiveJobCustomerAndMaterial(job, 25.4, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    CPart& part = *job.GetPart();
    const double drawn = 80 * 60 * 20 - 4 * (816 - 4 * (1 - std::numbers::pi / 4) * 9) -
                         8 * (852 - 4 * (1 - std::numbers::pi / 4) * 9) + 4 * (60 - 2 * (1 - std::numbers::pi / 4) * 9);
    EXPECT_NEAR(drawn, 86237.3, 0.1);
    auto statistics = [&] {
      std::string volume;
      program_test::ModalSteps answers([&](QWidget* shown) {
        if (auto* form = qobject_cast<TStatisticsForm*>(shown)) volume = form->VolumeValueLabel->text().toStdString();
        program_test::CloseModal(shown);
      });
      MainForm->FindAction("Statistics1")->trigger();
      return volume;
    };
    // As drawn, before and after the pockets' lines are cut where they cross (Tools | Intersect
    // takes them out of their groups): the Statistics show the drawing's volume.
    const std::string shown = "~" + std::string(Vellworks->VolumeToText(drawn));
    part.SetAllOutdated(true);
    TPartProperties before;
    part.ComputeProperties(nullptr, before, false, false);
    EXPECT_NEAR(before.Volume, drawn, 1e-4 * drawn);
    EXPECT_EQ(statistics(), shown);
    MainForm->Editor().ClearSelection();
    TListT<CDrawingPrim> both(false, false);
    both.Add(shallow);
    both.Add(deep);
    MainForm->Editor().SelectObjects(&both, zeNone, false);
    MainForm->FindAction("IntersectMI")->trigger();
    MainForm->Editor().ClearSelection();
    EXPECT_EQ(top->GetGroupObjCount(), 1) << "the pockets' lines are loose";
    EXPECT_GT(top->GetGraphObjCount(), 24) << "and cut where they cross";
    TPartProperties after;
    part.ComputeProperties(nullptr, after, false, false);
    EXPECT_NEAR(after.Volume, drawn, 1e-4 * drawn);
    EXPECT_EQ(statistics(), shown);
  });
}

}  // namespace
