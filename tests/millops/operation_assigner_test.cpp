// The mill's operation assigner over a catalogue made from price-file text: its tool lists and
// default tools, the tool choice (flute-material orders, diameter and angle tests, the widening
// search of roughing walls, the corner radius kept nearest), the error reports composed on a
// line, the tool search texts, and the planning run with plain planning steps (entries,
// captions, missing material, tool holder, consolidation, re-choice per machine and the errors of
// steps not built yet).
#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/recording_dialogs.h"
#include "drawing/collection.h"
#include "drawing/collection_operations.h"
#include "drawing/straight.h"
#include "experts/expert_error.h"
#include "foundation/angles.h"
#include "foundation/adv_thread.h"
#include "foundation/app_info.h"
#include "foundation/cursor_stack.h"
#include "foundation/crypt_ini.h"
#include "foundation/message_dialog.h"
#include "foundation/price_file_fixture.h"
#include "foundation/progress.h"
#include "foundation/unit_text.h"
#include "foundation/worker_wait.h"
#include "jobs/fabricator_properties.h"
#include "mill/cut_tool_library.h"
#include "mill/mill_params.h"
#include "mill/support/catalogue_fixture.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/support/mill_view.h"
#include "millops/tool_search_texts.h"
#include "regions/region_thickness.h"

#include "millops/support/assigner_fixture.h"

namespace {

using namespace assigner_test;

// ---------------------------------------------------------------- tool lists and default tools

TEST_F(AssignerTest, TheListsDropThinEndMillsAndSortLargestFirstShorterFirst) {
  // Seven rows cover each way into or out of a list: codes 1 and 2 lie on either side of the 1.5
  // mm bound for end mills, codes 4 and 5 share a diameter so that length has to decide, and code
  // 7 carries a type that none of the lists holds.
  std::vector<ToolRow> tools = {Tool(1, 1.4), Tool(2, 1.5), Tool(3, 6), Tool(4, 5, "1", "5"), Tool(5, 5, "1", "5"),
                                Tool(6, 8, "1", "5"), Tool(7, 3, "1", "9")};
  // Code 5 is loaded after code 4 but gets the shorter length. Finding it ahead of code 4
  // therefore shows that the order comes from the length and not from the order of the rows.
  tools[3].Length = "1.5";
  tools[4].Length = "0.5";
  TestAssigner& a = Load(tools);
  ASSERT_EQ(a.FToolLists[cttEndMill].size(), 2u) << "the 1.4 mm end mill is never offered";
  EXPECT_EQ(a.FToolLists[cttEndMill][0].Code, 3);
  EXPECT_EQ(a.FToolLists[cttEndMill][1].Code, 2);
  ASSERT_EQ(a.FToolLists[cttDrill].size(), 3u);
  EXPECT_EQ(a.FToolLists[cttDrill][0].Code, 6);
  EXPECT_EQ(a.FToolLists[cttDrill][1].Code, 5) << "equal diameters: the shorter first";
  EXPECT_EQ(a.FToolLists[cttDrill][2].Code, 4);
  EXPECT_NEAR(a.FMaxDrillDiameter, 8, 1e-3);
  // Walks through all the lists, not just the two checked above, because a row of an unlisted type
  // could otherwise slip into some other list unnoticed.
  for (int type = 0; type < kToolListCount; ++type)
    for (const ctCutToolParams& tool : a.FToolLists[type]) EXPECT_NE(tool.Code, 7) << "type 9 is no tool list's";
}

TEST_F(AssignerTest, DefaultToolsComeFromTheOperationsTableAndMissingOrNegativeRowsLeaveNone) {
  // The first column is the operation's number, counted from one, while FDefaultTools is counted
  // from zero. Row 6 thus fills element 5 and row 7 fills element 6. Rows 2 to 5 are left out on
  // purpose, which lets element 1 stand for an operation without a row.
  const std::string table = Section(kMillOperationsTimeTable, {"defaulttoolcode"},
                                    {{"1", "Face", "3"}, {"6", "Drill", "4"}, {"7", "Helper", "-1"}});
  TestAssigner& a = Load({Tool(3, 6), Tool(4, 5, "1", "5")}, table);
  EXPECT_EQ(a.FDefaultTools[0].Code, 3);
  EXPECT_EQ(a.FDefaultTools[5].Code, 4) << "element 5, the default drill";
  EXPECT_EQ(a.FDefaultTools[6].Code, -1) << "a negative code";
  EXPECT_EQ(a.FDefaultTools[1].Code, -1) << "no row";
  // This is the flute-material order as loading leaves it, before a zone is asked for and without
  // a machine. The same sequence comes back below for soft material without a machine.
  EXPECT_EQ(Order(a.FFluteMaterialOrder.data()), (std::vector<int>{1, 3, 2, 0}));
}

TEST_F(AssignerTest, MachinedRegionsLeaveOutHiddenAuxiliaryUndefinedAndPlainLinkedCopies) {
  TestAssigner& a = Load({Tool(1, 6)});
  // The outline counts, and each of the blocks that follow differs from a plain pocket in one
  // property. The expected count of two is reached only if the hidden, the auxiliary, the
  // undefined-height and the plain copied block all drop out.
  Block(0, 0, 100, 100, 10);
  Block(10, 10, 20, 20, 5)->SetHidden(true);
  Block(30, 10, 40, 20, 5)->Auxiliary = true;
  Block(50, 10, 60, 20, UndefinedHeight);
  CGroup* plainCopy = Block(10, 30, 20, 40, 5);
  // The copy mark is put on the first line inside the group as well as on the group itself.
  plainCopy->GetObj(0)->CopySourceIdent = 7;
  plainCopy->CopySourceIdent = 7;
  CGroup* chamfered = Block(30, 30, 40, 40, 5);
  chamfered->CopySourceIdent = 8;
  // An edge shape on the near side is what separates this copy from the plain one above. The copy
  // mark alone takes a region out of the count, but a chamfer on it is work of its own and brings
  // it back.
  dynamic_cast<CMillParams*>(chamfered->GetMachineParams())->FNearSide.NearEdgeShape = kNearEdgeChamfer;
  EXPECT_EQ(a.CountMachinedRegions(Top()), 2) << "the block and the chamfered copy from the opposite view";
}

// ---------------------------------------------------------------- the tool choice

TEST_F(AssignerTest, FluteMaterialOrdersByHardnessFabricatorAndFinishing) {
  // Three end mills of one size, one per flute material, larger first in no material's favour.
  const std::vector<ToolRow> tools = {Tool(1, 6, "1"), Tool(2, 6, "2"), Tool(3, 6, "3")};
  // Flute1 and Flute2 are read only when Machine is set, and Hardness matters only with Material.
  // Order is the expected search order of flute materials, and Chosen is the tool code that order
  // leads to. Since each tool's code equals its flute material, Chosen also names the material
  // found first.
  struct Case {
    const char* What;
    bool Material;
    double Hardness;
    bool Machine;
    int Flute1, Flute2;
    bool Finishing;
    std::vector<int> Order;
    int Chosen;
  };
  // Worked through: hardness 100 gives 1, 3, 2, 0 and so tool 1, while 120 puts material 2 in
  // front and gives tool 2. A fabricator with preferences 3 and 1 replaces the hardness order by
  // 3, 1, 0. A 0 in an order stands for any material, so 0, 0, 0 simply takes the first tool of
  // the list.
  const Case cases[] = {
      {"soft, no machine", true, 100, false, 0, 0, false, {1, 3, 2, 0}, 1},
      {"hardness 120", true, 120, false, 0, 0, false, {2, 3, 1, 0}, 2},
      {"no raw material counts as 200", false, 0, false, 0, 0, false, {2, 3, 1, 0}, 2},
      {"the fabricator's preferences", true, 100, true, 3, 1, false, {3, 1, 0}, 3},
      {"properties 5 and 0 are any material", true, 100, true, 5, 0, false, {0, 0, 0}, 1},
      {"finishing searches carbide first", true, 100, false, 0, 0, true, {1, 3, 2, 0}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TestAssigner& a = Load(tools);
    a.HasMaterial = c.Material;
    a.Hardness = c.Hardness;
    // The machine's preferences reach the choice through this pointer. Cases without a machine
    // leave it alone, and there the hardness alone decides the order.
    if (c.Machine) a.FMachineProperties = &a.AddMachine(11, 1, 20, c.Flute1, c.Flute2);
    auto* zone = dynamic_cast<CVolumeRemovalZone*>(FreeZone(mzVolumeRemoval));
    zone->Finishing = c.Finishing;
    ASSERT_TRUE(Choose(zone, cttEndMill, 10));
    // The finishing row shows why both checks are needed. The shared order still reads 1, 3, 2, 0
    // there although tool 3 is chosen, so finishing searches by an order of its own and leaves the
    // shared one as it was.
    EXPECT_EQ(Order(a.FFluteMaterialOrderRef), c.Order);
    EXPECT_EQ(zone->Tool.Code, c.Chosen);
  }
  // Without carbide a finishing zone falls back to HSS, not ceramics: 3, 1, 2, 0.
  Load({Tool(1, 6, "2"), Tool(2, 6, "1")});
  auto* zone = dynamic_cast<CVolumeRemovalZone*>(FreeZone(mzVolumeRemoval));
  zone->Finishing = true;
  ASSERT_TRUE(Choose(zone, cttEndMill, 10));
  EXPECT_EQ(zone->Tool.Code, 2);
}

TEST_F(AssignerTest, DiameterLimitsWithinATenThousandthAndExactWithinAHundredth) {
  // Exact 0 treats the 10 mm passed below as an upper limit, and Exact 1 as the size itself, with
  // the tolerance on both sides.
  struct Case {
    double Tool;
    std::uint8_t Exact;
    bool Found;
  };
  // As a limit, 10.00005 exceeds 10 by half a ten-thousandth and passes, while 10.0002 is two
  // ten-thousandths over and fails. As an exact size, 10.009 and 9.991 are each 0.009 away and
  // pass, and 10.02 is out. The 8 mm tool would fit under a limit but is refused as an exact
  // match.
  const Case cases[] = {{10.00005, 0, true}, {10.0002, 0, false}, {10.009, 1, true},
                        {9.991, 1, true},    {10.02, 1, false},   {8.0, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Tool);
    Load({Tool(1, 6)});
    // The catalogue keeps three decimals of a diameter; the list's copy takes the finer one.
    Assigner->FToolLists[cttEndMill].at(0).Diameter = c.Tool;
    EXPECT_EQ(Choose(FreeZone(mzVolumeRemoval), cttEndMill, 10, kPi / 2, 0, c.Exact), c.Found);
  }
}

TEST_F(AssignerTest, ASlopedWallAsksTheAngularMillsGT) {
  // The angular mill and the chamfer mill have the same diameter and angle and differ in subtype,
  // so a choice between them can rest on nothing but the subtype. The chamfer mill is loaded
  // first, so that taking the first match would give the other answer.
  ToolRow angular = Tool(2, 6, "3", "4");
  angular.Angle = "60";
  angular.SubType = "G";
  ToolRow chamfer = Tool(3, 6, "3", "4");
  chamfer.Angle = "60";
  chamfer.SubType = "C";
  // Tools for a wall at -90 degrees: the chamfer mill, larger, would come first but for the
  // subtypes.
  ToolRow downChamfer = Tool(4, 8, "3", "4"), down = Tool(5, 6, "3", "4");
  downChamfer.Angle = down.Angle = "-90";
  downChamfer.SubType = "C";
  down.SubType = "T";
  Load({Tool(1, 6), chamfer, angular, downChamfer, down});
  struct Case {
    double Angle;
    int Chosen;
  };
  // A rounded right angle such as 1.5708 and three quarters of a turn both count as a vertical
  // wall and take the plain end mill. At 60 degrees the G tool is expected, not the C tool of the
  // same size. At -90 degrees it is the T tool of 6 mm, although the C tool has 8 mm.
  const Case cases[] = {{1.5708, 1}, {3 * kPi / 2, 1}, {kPi / 3, 2}, {-kPi / 2, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Angle);
    CBaseTreatmentZone* zone = FreeZone(mzVolumeRemoval);
    EXPECT_EQ(Choose(zone, cttEndMill, 10, c.Angle), c.Chosen != 0);
    EXPECT_EQ(zone->Tool.Code, c.Chosen != 0 ? c.Chosen : -1);
  }
  // Without those tools the request reported is one for angular mills.
  Load({Tool(1, 6), chamfer, angular});
  // The text of the tool request becomes part of the message in debug mode, and the checks below
  // look for pieces of that text.
  Assigner->Debug = true;
  // The zone is put into parameters of its own, and the failed search leaves its error there.
  // Reading ops.ExpertError below therefore sees this one search and nothing left by the cases
  // above.
  CMillOperationParams ops;
  CBaseTreatmentZone* zone = ops.CreateZone(mzVolumeRemoval);
  ops.InsertZone(zone, -1);
  ASSERT_FALSE(Choose(zone, cttEndMill, 10, -kPi / 2));
  auto* error = dynamic_cast<TExpertError*>(ops.ExpertError.get());
  ASSERT_NE(error, nullptr);
  EXPECT_NE(error->FMessage.find("looking for tool with following parameters: 'Angular Mills'"), std::string::npos)
      << error->FMessage;
  EXPECT_NE(error->FMessage.find("side angle -90.00 deg"), std::string::npos);
}

TEST_F(AssignerTest, ARoughingWallWidensItsLimitByAFifthOfAnInchFromHalfAnInch) {
  struct Case {
    const char* What;
    std::vector<double> Tools;
    double MaxDiameter;
    bool Turned;
    double Chosen;  // 0: none
  };
  // The limit starts at 12.7 mm and grows by 5.08 mm a time: 17.78, 22.86, 27.94, then the
  // caller's 30. With tools of 17.7 and 12 mm the first step already finds the 12 mm one, so the
  // larger tool is not taken although it is under 30. Each pair with a hundredth between its tools
  // shows that a step stops exactly at its value. A turned part skips the steps and gets 29 at
  // once.
  const Case cases[] = {
      {"a smaller tool at the first step", {17.7, 12}, 30, false, 12},
      {"17.78", {17.79, 17.78}, 30, false, 17.78},
      {"22.86", {22.87, 22.86}, 30, false, 22.86},
      {"27.94", {27.95, 27.94}, 30, false, 27.94},
      {"up to the caller's 30", {30.01, 30}, 30, false, 30},
      {"never past it", {30.01}, 30, false, 0},
      {"unlimited: up to the largest end mill and a tenth", {20, 17.79}, DBL_MAX, false, 20},
      {"a turned part searches once", {29, 13}, 30, true, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<ToolRow> rows;
    for (double d : c.Tools) {
      rows.push_back(Tool(static_cast<int>(rows.size()) + 1, d));
      // The size is written again through Inches because the cases differ by as little as a
      // hundredth of a millimetre, and the text in the row has to keep them apart.
      rows.back().Diameter = Inches(d);
      rows.back().Shank = rows.back().Upper = "0.5";
    }
    TestAssigner& a = Load(rows);
    a.Turned = c.Turned;
    auto* wall = dynamic_cast<CVerticalZone*>(FreeZone(mzInnerContour));
    // FullWidth makes the contour zone a roughing wall. Without it the zone would be a finishing
    // one and the limit would not be widened step by step.
    wall->FullWidth = 1;
    EXPECT_EQ(Choose(wall, cttEndMill, c.MaxDiameter), c.Chosen != 0);
    if (c.Chosen != 0) {
      EXPECT_NEAR(wall->Tool.Diameter, c.Chosen, 1e-4);
    }
  }
  // Roughing plunges: a tool that does not cut along Z never roughs a wall.
  ToolRow flat = Tool(1, 10);
  // The same tool is tried on two zones that differ in FullWidth alone. The roughing wall refuses
  // it and the finishing wall takes it, so the refusal comes from the plunge and not from the
  // size.
  flat.CutsZ = "0";
  Load({flat});
  auto* wall = dynamic_cast<CVerticalZone*>(FreeZone(mzOuterContour));
  wall->FullWidth = 1;
  EXPECT_FALSE(Choose(wall, cttEndMill, 30));
  auto* finish = dynamic_cast<CVerticalZone*>(FreeZone(mzOuterContour));
  EXPECT_TRUE(Choose(finish, cttEndMill, 30));
}

TEST_F(AssignerTest, TheCornerRadiusIsMatchedWithinAThousandthAndTheNearestIsReported) {
  ToolRow a1 = Tool(1, 6), a2 = Tool(2, 6), plain = Tool(3, 6);
  // For a wanted radius of 2.0 the two rounded tools are 1.0 and 0.4 away, and the plain one has
  // no radius set. The nearest is 2.4, the later of the two rounded rows, so a search that kept
  // its first candidate would report 1.0 instead.
  a1.AddDimension = Inches(1.0);
  a2.AddDimension = Inches(2.4);
  Load({a1, a2, plain});
  CBaseTreatmentZone* zone = FreeZone(mzVolumeRemoval);
  EXPECT_FALSE(Choose(zone, cttEndMill, 10, kPi / 2, 2.0));
  EXPECT_EQ(Assigner->FOperationError.Kind, 7);
  EXPECT_NEAR(Assigner->FOperationError.RequiredValue, 2.4, 1e-4) << "the radius nearest to the wanted one";
  auto* error = dynamic_cast<TExpertError*>(FreeOps.ExpertError.get());
  ASSERT_NE(error, nullptr);
  // The whole message is compared, including the marker between underscores, which stays in the
  // stored text as it is. The wanted radius is named first and the one to use instead second.
  EXPECT_EQ(error->FMessage, "Rounded far edge radius (" + FormatLengthInDisplayUnits(2.0, 4) +
                                 ") can not be machined.\nPlease set radius to " + FormatLengthInDisplayUnits(2.4, 4) +
                                 " _UsingLineInfoParticularMachineDlg_. ");
  // A radius within a thousandth takes the tool; no radius wanted takes only a plain end mill.
  CBaseTreatmentZone* near = FreeZone(mzVolumeRemoval);
  // 2.4005 is half a thousandth away from tool 2's radius and so counts as equal. The zone further
  // down passes no radius, which means zero: both rounded mills are then passed over although
  // their diameter would fit.
  EXPECT_TRUE(Choose(near, cttEndMill, 10, kPi / 2, 2.4005));
  EXPECT_EQ(near->Tool.Code, 2);
  CBaseTreatmentZone* plainZone = FreeZone(mzVolumeRemoval);
  EXPECT_TRUE(Choose(plainZone, cttEndMill, 10));
  EXPECT_EQ(plainZone->Tool.Code, 3);
}

TEST_F(AssignerTest, ATooShortToolRecordsTheLongestReachAndAnEquippedZoneIsLeftAlone) {
  ToolRow shortTool = Tool(1, 6), longer = Tool(2, 5);
  // The smaller tool gets the longer body, so the tool with the greatest reach is not the first in
  // the list. The search must go on past the first failure and keep the larger value: 50 - 31.75 =
  // 18.25 gives way to 60 - 31.75 = 28.25.
  shortTool.OverallLength = Inches(50);
  longer.OverallLength = Inches(60);
  Load({shortTool, longer});
  // Chuck 31.75 mm: the reaches are 18.25 and 28.25 mm.
  CBaseTreatmentZone* zone = FreeZone(mzVolumeRemoval);
  EXPECT_FALSE(Choose(zone, cttEndMill, 10, kPi / 2, 0, 0, nullptr, 40));
  EXPECT_EQ(Assigner->FOperationError.Kind, 16);
  // The actual value is the depth that was asked for, and the required value is the best that the
  // tools offer. The report needs both to say how far the line is out of reach.
  EXPECT_NEAR(Assigner->FOperationError.ActualValue, 40, 1e-9);
  EXPECT_NEAR(Assigner->FOperationError.RequiredValue, 28.25, 1e-3);
  EXPECT_EQ(FreeOps.FToolView, 0);

  // 255 is a marker that the search would overwrite, as the failed one above has just left 0
  // there. Finding it unchanged afterwards shows that the call returned before it wrote anything.
  FreeOps.FToolView = 255;
  const TOperationErrorInfo before = Assigner->FOperationError;
  CBaseTreatmentZone* equipped = FreeZone(mzVolumeRemoval);
  equipped->Tool.Code = 77;
  // The limit of 1 mm is below every tool loaded and code 77 is in no row, so a real search would
  // fail here. Success can come only from the early return for a zone that already has a tool.
  EXPECT_TRUE(Choose(equipped, cttEndMill, 1));
  EXPECT_EQ(equipped->Tool.Code, 77);
  EXPECT_EQ(FreeOps.FToolView, 255) << "nothing is written for an equipped zone";
  EXPECT_EQ(Assigner->FOperationError.RequiredValue, before.RequiredValue);
}

TEST_F(AssignerTest, AnEmptyListFailsWithoutToolsAndANonListTypeIsTheListError) {
  // With a single end mill loaded the drill list exists but is empty. That is an ordinary failure
  // with a report, unlike the type at the end of the test, which has no list at all and throws.
  Load({Tool(1, 6)});
  Assigner->Debug = true;
  CBaseTreatmentZone* zone = FreeZone(mzDrill);
  EXPECT_FALSE(Choose(zone, cttDrill, 10));
  auto* error = dynamic_cast<TExpertError*>(FreeOps.ExpertError.get());
  ASSERT_NE(error, nullptr);
  EXPECT_NE(error->FMessage.find("Needed drill not found. "), std::string::npos);
  EXPECT_EQ(error->FMessage.find("TOOL1-"), std::string::npos) << "neither a last nor a next tool";
  EXPECT_THROW(Choose(FreeZone(mzDrill), 9, 10), Exception);
}

// ---------------------------------------------------------------- error reports

TEST_F(AssignerTest, ReportsNudgeCloseValuesAndSkipARadiusWithoutValue) {
  Load({Tool(1, 6)});
  CBaseTreatmentZone* zone = FreeZone(mzGroove);
  // The last three values are the actual value, the required value and the kind of error. The kind
  // picks the sentence, and the two numbers fill it. Later tests set the same record by hand to
  // reach one report without running a search.
  Assigner->FOperationError = {nullptr, nullptr, 0, 2.00, 2.005, 5};
  Assigner->ReportZoneError(zone, cttGroovingMill, nullptr, nullptr, -1, 5, 0, 90, 0, 0, 0, 0, 2, 10);
  auto* error = dynamic_cast<TExpertError*>(FreeOps.ExpertError.get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->FMessage, "Selected line groove is too narrow (" + FormatLengthInCurrentUnits(2.0, true) +
                                 ").\nPlease set groove width to at least " + FormatLengthInDisplayUnits(1.995, 4) +
                                 ". ");

  // A second set of parameters is needed because the first already holds an error. The flag is
  // cleared for the same reason: it must show what this report alone does.
  CMillOperationParams other;
  CBaseTreatmentZone* radius = other.CreateZone(mzInnerContour);
  other.InsertZone(radius, -1);
  Assigner->FErrorReported = false;
  // DBL_MAX in the place of the actual value means that none was measured. A sentence with that
  // number in it would be useless, so neither an error nor the flag may come out of it.
  Assigner->FOperationError = {nullptr, nullptr, 0, DBL_MAX, 4.0, 1};
  Assigner->ReportZoneError(radius, cttEndMill, nullptr, nullptr, -1, 5, 0, 90, 0, 0, 0, 0, 2, 10);
  auto* none = dynamic_cast<TExpertError*>(other.ExpertError.get());
  EXPECT_TRUE(none == nullptr || !none->Error) << "kind 1 without an actual value reports nothing";
  EXPECT_FALSE(Assigner->FErrorReported);
}

// A groove deeper than any grooving mill reaches names the deepest it can cut as a limit.
TEST_F(AssignerTest, AGrooveTooDeepAsksForAtMostTheReach) {
  Load({Tool(1, 6)});
  CBaseTreatmentZone* zone = FreeZone(mzGroove);
  // Here the required value is an upper bound: the groove is 6 mm deep and 4 mm can be reached, so
  // the text has to say "at most". The narrow groove of kind 5 uses the same two fields with "at
  // least".
  Assigner->FOperationError = {nullptr, nullptr, 0, 6.0, 4.0, 19};
  Assigner->ReportZoneError(zone, cttGroovingMill, nullptr, nullptr, -1, 5, 0, 90, 0, 0, 0, 0, 2, 10);
  auto* error = dynamic_cast<TExpertError*>(FreeOps.ExpertError.get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->FMessage, "Selected line groove is too deep (" + FormatLengthInCurrentUnits(6.0, true) +
                                 ").\nPlease set groove depth to at most " + FormatLengthInDisplayUnits(4.0, 4) + ". ");
}

TEST_F(AssignerTest, ALineTooHighIsAdvisedByTheShapeOfItsWholeRegion) {
  Load({Tool(1, 6)});
  const AnsiString fillets = "To resolve this you can make fillets on this line using larger fillet radius. ";
  const AnsiString biggerHole = "make bigger hole diameter. ";
  // Line is a function so that a shape is drawn when its case runs and not while the table is
  // built. Advice is compared with both texts below, and an empty one means that neither may
  // appear.
  struct Case {
    const char* Name;
    std::function<CDrawingPrim*()> Line;
    AnsiString Advice;  // empty: none of the two
  };
  const Case cases[] = {
      // The zone keeps the block's first straight; the advice is for the block of four.
      {"grouped block", [this] { return Block(0, 0, 50, 40, 10); }, fillets},
      {"pocket circle",
       [this] {
         CCircle* hole = Top()->AddCircleForMachine(kMill, true, 100, 100, 6);
         hole->SetHeight(1, 10);
         hole->ReplaceMachineParams(new CMillParams(), true);
         return hole;
       },
       biggerHole},
      {"lone straight",
       [this] {
         CStraight* line = Top()->AddStraightForMachine(kMill, true, 0, 100, 50, 100);
         line->ReplaceMachineParams(new CMillParams(), true);
         return line;
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CDrawingPrim* line = c.Line();
    CMillOperationParams* ops = Ops(line);
    ASSERT_NE(ops, nullptr);
    CBaseTreatmentZone* zone = ops->CreateZone(mzInnerContour);
    ops->InsertZone(zone, -1);
    // All three cases report the same values, the same kind and the same type of zone. The advice
    // can therefore differ only through the shape of the line that the zone belongs to.
    Assigner->FOperationError = {nullptr, nullptr, 0, 30.0, 20.0, 16};
    Assigner->ReportZoneError(zone, cttEndMill, nullptr, nullptr, -1, 5, 0, 90, 0, 0, 0, 0, 2, 10);
    const AnsiString message = ErrorOf(line);
    EXPECT_EQ(message.rfind("The selected line is to high (", 0), 0u) << message;
    // Comparing two truth values checks presence and absence in one go. The block must carry the
    // fillet advice and must not carry the one on hole diameter, the circle the reverse, and the
    // lone straight neither.
    EXPECT_EQ(message.find(fillets) != AnsiString::npos, c.Advice == fillets) << message;
    EXPECT_EQ(message.find(biggerHole) != AnsiString::npos, c.Advice == biggerHole) << message;
  }
}

TEST_F(AssignerTest, TheMissingToolsTextCarriesTheDebugRequestOnlyInDebugMode) {
  const AnsiString missing =
      "Needed milling tools are not found in the tools library.\nPlease download the new price file Order | Update "
      "Price File. (The tool library is stored in the price file) ";
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    Load({Tool(1, 6)});
    Assigner->Debug = debug;
    CMillOperationParams ops;
    CBaseTreatmentZone* drill = ops.CreateZone(mzDrill);
    ops.InsertZone(drill, -1);
    // Clearing the record removes any near miss. With no kind set the report has no particular
    // limit to name and falls back to the general text on missing tools.
    Assigner->FOperationError.Reset();
    Assigner->ReportZoneError(drill, cttDrill, nullptr, nullptr, -1, 5, 0, 90, 0, 0, 0, 0, 2, 6);
    auto* error = dynamic_cast<TExpertError*>(ops.ExpertError.get());
    ASSERT_NE(error, nullptr);
    if (!debug) {
      // Without debug the message is compared whole, so an extra word of the request would show
      // up. With debug only its beginning is compared, because the description of the wanted tool
      // follows it.
      EXPECT_EQ(error->FMessage, missing + "Needed drill not found. ");
    } else {
      EXPECT_EQ(error->FMessage.rfind(missing + "DEBUG REQUIRED.\nPLEASE SEND SAMPLE TO AUTHOR!!!! Needed drill not found. "
                                                "\nDEBUG MESSAGE: Target mill operation is 'Drill'. ",
                                      0),
                0u)
          << error->FMessage;
    }
  }
}

TEST_F(AssignerTest, ALinesFirstErrorStaysAndADiscardedSearchTakesBackOnlyItsOwn) {
  Load({Tool(1, 6)});
  CGroup* block = Block(0, 0, 50, 40, 10);
  CMillOperationParams* ops = Ops(block);
  Assigner->SetZoneError(ops, "first", nullptr, block);
  // The flag is cleared by hand between the two reports. Otherwise the first one would have left
  // it set, and the check below could not tell whether the second report sets it too.
  Assigner->FErrorReported = false;
  Assigner->SetZoneError(ops, "second", nullptr, block);
  EXPECT_EQ(ErrorOf(block), "first");
  EXPECT_TRUE(Assigner->FErrorReported) << "a second report still marks the run";
  EXPECT_EQ(ops->GetPlannerError(), "first") << "the milling expert finds it as the planner's";

  // A failed search after an earlier error: discarding it keeps the earlier error and flag.
  const auto mark = Assigner->MarkZoneError(ops);
  Assigner->SetZoneError(ops, "search", nullptr, block);
  Assigner->ClearZoneError(ops, mark);
  EXPECT_EQ(ErrorOf(block), "first");
  EXPECT_TRUE(Assigner->FErrorReported);

  // On a clean line the discarded search leaves it clean.
  CGroup* other = Block(60, 0, 80, 40, 10);
  Assigner->FErrorReported = false;
  // This mark sees a line without an error and the flag cleared, so clearing has to remove the
  // text and put the flag back. The recorded operation error is emptied as well, or the next
  // report could pick up values of the discarded search.
  const auto clean = Assigner->MarkZoneError(Ops(other));
  Assigner->SetZoneError(Ops(other), "search", nullptr, other);
  Assigner->ClearZoneError(Ops(other), clean);
  EXPECT_EQ(ErrorOf(other), "");
  EXPECT_FALSE(Assigner->FErrorReported);
  EXPECT_TRUE(Assigner->FOperationError.IsReset());
}

TEST_F(AssignerTest, ASlenderHoleSuggestsTheNeighbouringDrillsAsCorrections) {
  // In list order, largest first, the drills are 12.7, 6.8, 5.105 and 5.0 mm with indexes 0 to 3.
  // The Drill column of the cases below is such an index and not a tool code.
  Load({Tool(1, 12.7, "1", "5"), Tool(2, 6.8, "1", "5"), Tool(3, 5.105, "1", "5"), Tool(4, 5.0, "1", "5")});
  // Levels are the sizes the automatic correction takes in turn, the first one first; it must be
  // a size the text named.
  struct Case {
    double Hole;
    int Drill;  // the zone's drill in the list, largest first
    std::vector<double> Levels;
    std::vector<double> Named;
  };
  // A hole of 6.8 mm made with the 6.8 mm drill gets the neighbours 12.7 and 5.105, as its own
  // size would change nothing. A 6.0 mm hole with that same drill is offered 6.8 as well. With
  // drill 2, which is 5.105 mm, the sizes on both sides of the hole come first and 12.7 and 5.0
  // follow.
  const Case cases[] = {
      {6.8, 1, {12.7, 5.105}, {12.7}},
      {6.0, 1, {12.7, 6.8, 5.105}, {12.7, 6.8}},
      // Drilled undersize with the third drill: the next larger drill and its own are offered,
      // the drills beyond them come after.
      {6.0, 2, {6.8, 5.105, 12.7, 5.0}, {6.8, 5.105}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Hole << " with drill " << c.Drill);
    CCircle* hole = Top()->AddCircleForMachine(kMill, true, 100, 100, c.Hole / 2);
    hole->SetHeight(1, 5);
    hole->ReplaceMachineParams(new CMillParams(), true);
    CMillOperationParams* ops = Ops(hole);
    auto* drill = dynamic_cast<CDrillZone*>(ops->CreateZone(mzDrill));
    ops->InsertZone(drill, -1);
    drill->SetTool(Assigner->FToolLists[cttDrill][static_cast<std::size_t>(c.Drill)]);
    // This kind needs no numbers of its own, so both values are left unset. The sizes in the text
    // come from the drill list and the zone's drill.
    Assigner->FOperationError = {nullptr, nullptr, 0, DBL_MAX, DBL_MAX, 11};
    Assigner->ReportZoneError(drill, cttDrill, nullptr, nullptr, -1, 40, 0, 90, 0, 0, 0, 0, 2, 6.8);
    ASSERT_NE(drill->Levels, nullptr);
    std::vector<double> levels;
    // Levels holds pointers to numbers, so the values are copied out before they are compared.
    // Comparing the entries themselves would compare addresses.
    for (double* level : *drill->Levels) levels.push_back(*level);
    ASSERT_EQ(levels.size(), c.Levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(levels[i], c.Levels[i], 1e-3);
    EXPECT_EQ(drill->NoCorrection, 0);
    // The correction is tied to the message it belongs to: the zone keeps the same text that the
    // line shows. NoCorrection at 0 means that the automatic correction may be applied.
    EXPECT_EQ(drill->CorrectionText, ErrorOf(hole));
    EXPECT_NE(ErrorOf(hole).find("The combination of hole diameter and depth is impractical for milling."),
              std::string::npos);
    for (double size : c.Named)
      EXPECT_NE(ErrorOf(hole).find(FormatLengthInDisplayUnits(size, 4)), std::string::npos)
          << size << " named in " << ErrorOf(hole);
  }
}

// A round hole no drill makes and no end mill can finish (reported on its wall) names the nearest
// size a drill of the list makes at the hole's depth, and offers it, then the nearest size on the
// other side, as the automatic correction. A drill reaches as deep as its length beyond the
// 31.75 mm chuck: the 2.5 mm drill 25.25 mm, 3 mm 29.25, 3.3 mm 33.25, 4 mm 43.25.
TEST_F(AssignerTest, AHoleNoDrillMakesNamesTheNearestDrilledSizeItsDepthAllows) {
  // Builds a drill row from sizes in millimetres, while the row's fields are texts in inches. The
  // working length is set to half the overall length, and CutsXY is switched off so that the tool
  // cannot cut sideways.
  const auto drill = [](int code, double mm, double overallMm) {
    ToolRow row = Tool(code, mm, "1", "5");
    row.CutsXY = "0";
    row.Length = Inches(overallMm / 2);
    row.OverallLength = Inches(overallMm);
    return row;
  };
  Load({Tool(1, 3.175), drill(2, 2.5, 57), drill(3, 3.0, 61), drill(4, 3.3, 65), drill(5, 4.0, 75)});
  CGroup* block = Block(0, 0, 200, 200, 40);
  ASSERT_NE(block, nullptr);
  struct Case {
    double Hole;
    double Floor;  // the hole's height in the 40 mm block; 0 goes through
    std::vector<double> Levels;  // empty: no size is offered
  };
  // At 20 mm deep every drill reaches, so the distance decides: 2.9 is 0.1 from 3.0 and 0.4 from
  // 2.5, while 2.7 is 0.3 and 0.2 away. At 2.75 both are 0.25 away and the larger wins. Through 40
  // mm the reach decides first, as 33.25 is too short and 43.25 is enough, which leaves the 4 mm
  // drill alone.
  const Case cases[] = {
      {2.0, 20, {2.5}},          // smaller than every drill: the smallest
      {2.9, 20, {3.0, 2.5}},     // nearer the larger drill
      {2.7, 20, {2.5, 3.0}},     // nearer the smaller drill
      {2.75, 20, {3.0, 2.5}},    // halfway: the larger hole
      {3.0, 12, {3.3}},          // 28 mm blind: its own size and 2.5 mm do not reach
      {2.0, 0, {4.0}},           // through 40 mm: only the 4 mm drill reaches
      {4.5, 20, {}},             // larger than the largest drill: no drill size is offered
  };
  double x = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Hole << " mm at height " << c.Floor);
    CCircle* hole = Top()->AddCircleForMachine(kMill, true, x, 100, c.Hole / 2);
    // Holes of earlier cases stay in the block, so each new one moves 25 mm along. The seven
    // centres run from 20 to 170 and stay inside the 200 mm block without touching.
    x += 25;
    hole->SetHeight(1, c.Floor);
    hole->ReplaceMachineParams(new CMillParams(), true);
    CMillOperationParams* ops = Ops(hole);
    CBaseTreatmentZone* wall = ops->CreateZone(mzInnerContour);
    ops->InsertZone(wall, -1);
    wall->TopZ = 40;
    // The depth is measured from the top of the block at 40, so a floor at 20 gives 20 mm and a
    // floor at 0 gives the full 40. The same depth is passed to the report below and is what the
    // drills' reaches are held against.
    wall->ZoneHeight = 40 - c.Floor;
    // The hole's own size, less a small allowance, is the actual value, and 3.175 is the diameter
    // of the one end mill loaded. This stands for a wall search that failed because the tool is
    // too large for the hole.
    Assigner->FOperationError = {hole, nullptr, 0, c.Hole - 0.0015, 3.175, 2};
    Assigner->ReportZoneError(wall, cttEndMill, nullptr, nullptr, -1, 40 - c.Floor, 0, 90, 0, 0, 0, 0, 40 - c.Floor,
                              c.Hole);
    const std::string error = ErrorOf(hole);
    EXPECT_FALSE(error.empty());
    std::vector<double> levels;
    // A wall without an offer may have no list at all, so the pointer is tested first and a
    // missing list counts as an empty one.
    if (wall->Levels != nullptr)
      for (double* level : *wall->Levels) levels.push_back(*level);
    ASSERT_EQ(levels.size(), c.Levels.size()) << error;
    for (std::size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(levels[i], c.Levels[i], 1e-3);
    const std::string named = "No drill of the tools library makes this hole. The nearest hole size a drill makes is ";
    if (c.Levels.empty()) {
      EXPECT_EQ(error.find(named), std::string::npos) << error;
      // Without a size to offer, the automatic correction must be switched off. The case ends here
      // because the checks below read the first level, which does not exist for it.
      EXPECT_NE(wall->NoCorrection, 0);
      continue;
    }
    EXPECT_NE(error.find(named + FormatLengthInDisplayUnits(c.Levels[0], 4) + ". "), std::string::npos) << error;
    EXPECT_EQ(wall->NoCorrection, 0);
    EXPECT_EQ(wall->CorrectionText, error);
  }
}

// ---------------------------------------------------------------- tool search texts

TEST(ToolSearchTexts, RequirementDescriptions) {
  struct Case {
    std::uint8_t Kind;
    double Diameter, Working, Overall, Add, Angle;
    char Sub;
    std::string Expected;
  };
  // Lengths are formatted by the program's own function, so the expected texts follow the display
  // unit instead of fixing one.
  const auto L = [](double mm) { return FormatLengthInDisplayUnitsDefault(mm); };
  // The add value changes its meaning with the tool: a corner radius for an end mill, a pitch for
  // a metric tap and threads per inch for a unified one. Taps leave out the working length, and a
  // tap of subtype T gets no thread part. An angle of 90.0005 counts as square and is not
  // mentioned, while 90.002 is, although it prints as 90.00.
  const Case cases[] = {
      {0, DBL_MAX, 20, 50, 0, 90, ' ',
       "'End Mills with UNLIMITED diameter, working length " + L(20) + ", overall length " + L(50)},
      {7, 6, 20, 50, 1, 90.0005, 'M',
       "'Taps' with diameter " + L(6) + " mm, overall length " + L(50) + ", thread pitch " + L(1) +
           ", thread type is 'ISO Metric'"},
      {0, 6, 20, 50, 2, 90.002, 'D',
       "'End Mills' with diameter " + L(6) + " mm, working length " + L(20) + ", overall length " + L(50) +
           ", side angle 90.00 deg, Edge bottom rounding radius " + L(2) + ", rounded mill"},
      {7, 6.35, 20, 50, 13, 90, 'U',
       "'Taps' with diameter " + L(6.35) + " mm, overall length " + L(50) +
           ", threads per inch 13.000, thread type is 'Unified National'"},
      {7, 6.35, 20, 50, 13, 90, 'T', "'Taps' with diameter " + L(6.35) + " mm, overall length " + L(50)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatToolRequirement(c.Kind, c.Diameter, c.Working, c.Overall, c.Add, c.Angle, c.Sub), c.Expected);

  CMillOperationParams ops;
  CBaseTreatmentZone* drill = ops.CreateZone(mzDrill);
  ops.InsertZone(drill, -1);
  // Both neighbour tools are null, so the report ends with the plain statement that nothing was
  // found and has no section on a last or next tool.
  EXPECT_EQ(FormatToolSearchReport(*drill, 5, 6, 20, 50, 0, 90, ' ', nullptr, nullptr),
            "Target mill operation is 'Drill'. Mill operations code looking for tool with following parameters: "
            "'Drills' with diameter " +
                L(6) + " mm, working length " + L(20) + ", overall length " + L(50) +
                ". Tool with required or near parameters was not found in the tool library. ");
}

// ---------------------------------------------------------------- the run

class PlanningRunTest : public AssignerTest {
protected:
  // Plain steps: the contour step gives every region one end-mill zone with the tool the test
  // names, and every step records that it ran.
  void PlainSteps(TestAssigner& a) {
    // Makes a step that does nothing but note its name and report success. The returned function
    // keeps the pointer to the name, which is sound because the names passed are string literals
    // and outlive this helper.
    const auto record = [this](const char* name) {
      return [this, name](CMillOperationAssigner&) {
        Ran.push_back(name);
        return true;
      };
    };
    a.PlanSteps.PlanStockFacing = record("facing");
    a.PlanSteps.BuildDrillZones = record("drills");
    a.PlanSteps.BuildContourZones = [this](CMillOperationAssigner& assigner) {
      Ran.push_back("contours");
      // The lists are read when the step runs, not when it is installed, so a test may fill
      // ZoneTools after calling PlainSteps. They must be filled before Assign.
      for (auto& [region, code] : ZoneTools) {
        CMillOperationParams* ops = Ops(region);
        CBaseTreatmentZone* zone = ops->CreateZone(mzOuterContour);
        ops->InsertZone(zone, -1);
        zone->ZoneHeight = 5;
        dynamic_cast<CVerticalZone*>(zone)->FullWidth = 1;
        // Asking count first keeps the lookup from adding a zero entry to the map. Regions without
        // a length of their own get 100.
        zone->SetToolpathLength(ZoneLengths.count(region) ? ZoneLengths[region] : 100.0);
        if (code > 0) {
          // The tool is taken from the assigner's own end-mill list, so the zone gets it as
          // loading made it. Code 0, or a code that is not in that list, leaves the zone without a
          // tool.
          for (const ctCutToolParams& tool : assigner.FToolLists[cttEndMill])
            if (tool.Code == code) {
              zone->SetTool(tool);
              // The later choice per machine searches within this limit. Setting it to the tool's
              // own diameter allows another tool of the same size but no larger one.
              zone->MaxToolDiameter = tool.Diameter;
            }
        }
      }
      return true;
    };
    a.PlanSteps.BuildVolumeRemovalZones = record("pockets");
    a.PlanSteps.BuildGrooveZones = record("grooves");
    a.PlanSteps.BuildEdgeEffectZones = record("edges");
    a.PlanSteps.BuildHelperDrills = record("helper drills");
    a.PlanSteps.BuildCenteringDrills = record("centering drills");
    a.PlanSteps.ConsolidateTools = record("consolidate");
    a.PlanSteps.LayerZones = record("layers");
  }
  int Count(const std::string& step) const { return static_cast<int>(std::count(Ran.begin(), Ran.end(), step)); }

  // Collects the steps in the order in which they ran. It belongs to the fixture, so a test that
  // plans several times in a loop has to clear it between cases.
  std::vector<std::string> Ran;
  // Pairs a region with the code of the end mill its zone shall get, 0 for none.
  std::vector<std::pair<CDrawingPrim*, int>> ZoneTools;
  std::map<CDrawingPrim*, double> ZoneLengths;
};

TEST_F(PlanningRunTest, WithoutMachineEntriesNothingHappens) {
  TestAssigner& a = Load({Tool(1, 6)});
  PlainSteps(a);
  CGroup* block = Block(0, 0, 50, 40, 10);
  // The zone is put there by hand before the run. A run that got as far as its reset pass would
  // remove it, so the count of one below shows that Assign returned earlier.
  CBaseTreatmentZone* kept = Ops(block)->CreateZone(mzDrill);
  Ops(block)->InsertZone(kept, -1);
  a.Assign(0);
  EXPECT_TRUE(Ran.empty());
  EXPECT_EQ(Ops(block)->GetZoneCount(), 1) << "not even the reset pass";
  EXPECT_EQ(a.SequenceBuilds, 0);
  // Two outcomes are accepted: the window was not created, or it exists and is hidden. The null
  // test has to come first because the second question needs a window.
  EXPECT_TRUE(a.ProgressWindow.Window() == nullptr || !a.ProgressWindow.IsVisible());
}

TEST_F(PlanningRunTest, APlainRunPlansTheStepsInOrderCaptionsTopAndBuildsTheSequence) {
  TestAssigner& a = Load({Tool(1, 6)});
  PlainSteps(a);
  a.AddMachine(11, 1, 20);
  CGroup* block = Block(0, 0, 50, 40, 10);
  ZoneTools = {{block, 1}};
  a.Assign(0);
  // Consolidation is missing from the list on purpose: the changer has 20 places and a single tool
  // is in use. Layering comes last, after all the steps that create zones.
  EXPECT_EQ(Ran, (std::vector<std::string>{"facing", "drills", "contours", "pockets", "grooves", "edges",
                                           "helper drills", "centering drills", "layers"}));
  auto* window = dynamic_cast<HeadlessProgressWindow*>(a.ProgressWindow.Window());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Comment, "Assigning operations and tools for Top view...");
  EXPECT_FALSE(a.ProgressWindow.IsVisible()) << "hidden again as it was found";
  EXPECT_EQ(a.SequenceBuilds, 1);
  EXPECT_EQ(ErrorOf(block), "");
  ASSERT_EQ(Ops(block)->GetZoneCount(), 1);
  EXPECT_EQ(Ops(block)->GetZoneAt(0)->ToolInHolder, 1);
}

TEST_F(PlanningRunTest, WithoutRawMaterialOnlyTheMaterialMessageOnTheOutline) {
  TestAssigner& a = Load({Tool(1, 6)});
  PlainSteps(a);
  a.AddMachine(11, 1, 20);
  a.HasMaterial = false;
  CGroup* block = Block(0, 0, 50, 40, 10);
  CGroup* pocket = Block(10, 10, 20, 20, 5);
  a.Assign(0);
  // The message goes to the outline alone, and the pocket stays without one. This way one missing
  // setting gives one error and not one for every line of the part.
  EXPECT_EQ(ErrorOf(block), "Error: Material is not specified.\nPlease choose Job | Material.");
  EXPECT_EQ(ErrorOf(pocket), "");
  // The text after the check is evaluated only if the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(Ran.empty()) << Ran.front();
  EXPECT_EQ(a.SequenceBuilds, 0);
}

TEST_F(PlanningRunTest, StepsNotBuiltYetLeaveTheirErrorOnTheLinesThatNeedThem) {
  // PlainSteps is left out here, so the assigner runs with the steps it has by itself. Each line
  // then shows the name of the first step that it needed and did not get.
  TestAssigner& a = Load({Tool(1, 6)});
  a.AddMachine(11, 1, 20);
  CGroup* block = Block(0, 0, 50, 40, 10);
  CGroup* pocket = Block(10, 10, 20, 20, 5);
  CCircle* hole = Top()->AddCircleForMachine(kMill, true, 35, 20, 3);
  hole->SetHeight(1, 4);
  hole->ReplaceMachineParams(new CMillParams(), true);
  a.Assign(0);
  EXPECT_EQ(ErrorOf(block), UnbuiltStepError("stock facing"));
  EXPECT_EQ(ErrorOf(hole), UnbuiltStepError("drilling"));
  EXPECT_EQ(ErrorOf(pocket), UnbuiltStepError("wall contouring"));
  EXPECT_EQ(a.SequenceBuilds, 0) << "a part with unplanned lines never passes";
}

// A run takes the thicknesses the last run measured, but only for outlines whose lines are the
// same: the pocket drawn twice as large between two runs is measured afresh, and the first run's
// thickness is gone once a run has not asked it.
TEST_F(PlanningRunTest, AThicknessComesFromTheLastRunOnlyForTheSameLines) {
  TestAssigner& a = Load({Tool(1, 6)});
  PlainSteps(a);
  a.AddMachine(11, 1, 20);
  Block(0, 0, 100, 60, 10);
  CGroup* pocket = Block(10, 10, 30, 20, 5);
  std::vector<double> measured;
  // The pocket step is used as a probe, since it runs once in each of these runs and receives the
  // assigner whose thickness is to be read. It captures locals by reference, so Assign must not be
  // called after this test's scope ends.
  a.PlanSteps.BuildVolumeRemovalZones = [&](CMillOperationAssigner& assigner) {
    measured.push_back(assigner.RegionThickness(pocket));
    return true;
  };
  // Scales about the origin, so positions and extents grow together: the pocket from 10,10 to
  // 30,20 becomes one from 20,20 to 60,40 and still lies inside the 100 by 60 block. The centre of
  // each line and the bounds of the group are derived values and have to be updated after the
  // change.
  const auto scale = [&](double by) {
    for (int i = 0; i < pocket->GetObjCount(); ++i) {
      auto* line = dynamic_cast<CStraight*>(pocket->GetObj(i));
      ASSERT_NE(line, nullptr);
      line->PositionX = line->PositionX * by;
      line->PositionY = line->PositionY * by;
      line->DeltaX = line->DeltaX * by;
      line->DeltaY = line->DeltaY * by;
      line->UpdateCentre();
    }
    pocket->UpdateBounds(true);
  };
  // The first run measures and the second reuses the value. The third sees the doubled pocket, and
  // the fourth sees the first shape again, whose value was dropped because the third run did not
  // ask for it.
  a.Assign(0);
  a.Assign(0);
  scale(2.0);
  a.Assign(0);
  scale(0.5);
  a.Assign(0);
  ASSERT_EQ(measured.size(), 4u);
  EXPECT_NEAR(measured[0], 10.0, 1e-3);
  // Exact equality is intended here. Doubling and halving do not round binary floating-point
  // numbers, so the fourth shape has the very coordinates of the first and has to give the same
  // result to the last bit.
  EXPECT_EQ(measured[1], measured[0]);
  EXPECT_NEAR(measured[2], 20.0, 2e-3);
  EXPECT_EQ(measured[3], measured[0]);
  EXPECT_EQ(measured[3], CalcRegionThickness(pocket));
}

TEST_F(PlanningRunTest, TheToolHolderKeepsTheMostUsedToolsUpToItsCapacity) {
  std::vector<ToolRow> tools;
  for (int i = 1; i <= 20; ++i) tools.push_back(Tool(i, 2 + i * 0.5));
  tools[19].MountType = "P";  // premounted: held whatever its use
  TestAssigner& a = Load(tools);
  PlainSteps(a);
  // The changer has 40 places for 20 tools, so consolidation does not reduce the tools before the
  // holder is filled.
  a.AddMachine(11, 1, 40);
  for (int i = 1; i <= 20; ++i) {
    CGroup* region = Block(i * 10.0, 0, i * 10.0 + 5, 5, 10);
    ZoneTools.push_back({region, i});
    ZoneLengths[region] = 100.0 + i;  // tool 19 is used most, tool 1 least
  }
  a.Assign(0);
  for (auto& [region, code] : ZoneTools) {
    SCOPED_TRACE(code);
    ASSERT_EQ(Ops(region)->GetZoneCount(), 1);
    // Codes 5 to 20 are in the holder, which is sixteen tools. Codes 1 to 4 have the shortest
    // toolpaths, 101 to 104, and are the ones left out.
    EXPECT_EQ(Ops(region)->GetZoneAt(0)->ToolInHolder, code >= 5 ? 1 : 0);
  }
}

TEST_F(PlanningRunTest, ToolsAreConsolidatedByTheChangerProperties) {
  struct Case {
    const char* What;
    int Atc, Capacity;
    double DepthLimit;
    int Consolidations;
  };
  // Each case uses two tools. No changer means consolidation even with a capacity of 99. One place
  // is too few for two tools, and two places are enough. The last case has room as well, but its
  // limit of 31 is above 30 and calls for consolidation all the same.
  const Case cases[] = {{"no tool changer", 0, 99, 2.5, 1},
                        {"a changer too small for the two tools", 1, 1, 2.5, 1},
                        {"a changer with room", 1, 2, 2.5, 0},
                        {"property 46 above 30", 1, 2, 31, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // The record is shared by all the cases, so without this the count of an earlier consolidation
    // would be added to the next case.
    Ran.clear();
    // Earlier cases' blocks stay; the run's reset leaves them without zones.
    const double x = 100.0 * static_cast<double>(&c - cases);
    TestAssigner& a = Load({Tool(1, 6), Tool(2, 8)});
    PlainSteps(a);
    a.AddMachine(11, c.Atc, c.Capacity, 1, 3, c.DepthLimit);
    // The two blocks take 90 mm of the 100 mm that each case moves along, so they overlap neither
    // each other nor the blocks of earlier cases.
    ZoneTools = {{Block(x, 0, x + 50, 40, 10), 1}, {Block(x + 60, 0, x + 90, 40, 10), 2}};
    a.Assign(0);
    EXPECT_EQ(Count("consolidate"), c.Consolidations);
  }
}

TEST_F(PlanningRunTest, EachMachineRechoosesItsToolsAndAnEntryWithoutItsRecordIsSkipped) {
  // An HSS and a carbide end mill of one size; the planner's step gives the HSS one.
  TestAssigner& a = Load({Tool(1, 6, "1"), Tool(2, 6, "3")});
  PlainSteps(a);
  // Preferences 3 and 1 put carbide before HSS. The zone arrives with tool 1, and its limit of 6
  // mm still lets the carbide tool of the same size in.
  a.AddMachine(11, 1, 20, 3, 1);
  a.Entries.push_back(99);  // no fabricator record for this entry
  CGroup* block = Block(0, 0, 50, 40, 10);
  ZoneTools = {{block, 1}};
  a.Assign(0);
  ASSERT_EQ(Ops(block)->GetZoneCount(), 1);
  EXPECT_EQ(Ops(block)->GetZoneAt(0)->Tool.Code, 2) << "the machine prefers carbide: the zone is asked afresh";
  // Layering belongs to the part of the run that is done per machine, so its count shows how many
  // entries were really planned: one of the two.
  EXPECT_EQ(Count("layers"), 1) << "the entry without its record plans nothing";
  EXPECT_EQ(a.Selected.back(), 11) << "entry 0 is current again";
  EXPECT_EQ(a.SequenceBuilds, 1);
}

TEST_F(PlanningRunTest, AReChoiceThatFindsNothingKeepsTheToolAndLeavesNoError) {
  TestAssigner& a = Load({Tool(1, 6, "1")});
  PlainSteps(a);
  a.AddMachine(11, 1, 20, 3, 1);
  CGroup* block = Block(0, 0, 50, 40, 10);
  ZoneTools = {{block, 1}};
  // The zone's own limit is below every tool now: the search fails.
  a.PlanSteps.LayerZones = [this](CMillOperationAssigner&) {
    Ran.push_back("layers");
    return true;
  };
  // The step is copied before it is replaced and is captured by value. With a reference to
  // PlanSteps the wrapper would call itself without end.
  const auto contours = a.PlanSteps.BuildContourZones;
  a.PlanSteps.BuildContourZones = [&, contours](CMillOperationAssigner& assigner) {
    contours(assigner);
    // The limit of 3 mm is below the 6 mm tool that the zone already has. The tool stays valid for
    // the zone, but a new search finds nothing, and its error has to be taken back or the sequence
    // would not be built.
    Ops(block)->GetZoneAt(0)->MaxToolDiameter = 3;
    return true;
  };
  a.Assign(0);
  EXPECT_EQ(Ops(block)->GetZoneAt(0)->Tool.Code, 1);
  EXPECT_EQ(ErrorOf(block), "");
  EXPECT_EQ(a.SequenceBuilds, 1);
}

// The plan-calculation worker: the hourglass is set and put back on the main thread, which
// serves the worker's calls while it waits.
class RecordingCursor : public ScreenCursorService {
public:
  TCursor GetCursor() const override { return Cursor; }
  // Notes for each call whether it came on the main thread, as the order of the cursors alone
  // would not show a call made straight from the worker.
  void SetCursor(TCursor cursor) override {
    Calls.push_back({cursor, IsMainThread()});
    Cursor = cursor;
  }
  TCursor Cursor = crDefault;
  std::vector<std::pair<TCursor, bool>> Calls;
};

class AssignOnWorker : public TAdvThread {
public:
  explicit AssignOnWorker(CMillOperationAssigner& assigner) : Assigner(assigner) {}
  // The thread has to end before this object's own part is destroyed, since Execute is defined
  // here and uses Assigner. Waiting in a base destructor would come too late for that.
  ~AssignOnWorker() override {
    Terminate();
    WaitFor();
  }
  // A reference that is not owned: the assigner has to outlive the worker.
  CMillOperationAssigner& Assigner;

protected:
  void Execute() override { Assigner.Assign(0); }
};

TEST_F(PlanningRunTest, ARunOnTheWorkerShowsTheHourglassOnTheMainThread) {
  TestAssigner& a = Load({Tool(1, 6)});
  PlainSteps(a);
  a.AddMachine(11, 1, 20);
  CGroup* block = Block(0, 0, 50, 40, 10);
  ZoneTools = {{block, 1}};
  RecordingCursor cursor;
  SetScreenCursorService(&cursor);
  {
    // The inner scope ends the worker before the cursor service is taken away, so no call from the
    // run can reach a service that is already gone. The service in turn is reset before the local
    // cursor object ends.
    AssignOnWorker worker(a);
    RunThreadAndWait(worker);
  }
  SetScreenCursorService(nullptr);
  // Two calls are expected and no more: the hourglass at the start and then the cursor that was
  // set before, here crDefault. Both are marked as made on the main thread although Assign ran on
  // the worker.
  EXPECT_EQ(cursor.Calls, (std::vector<std::pair<TCursor, bool>>{{crHourGlass, true}, {crDefault, true}}));
  EXPECT_EQ(a.SequenceBuilds, 1);
  EXPECT_EQ(Ops(block)->GetZoneAt(0)->Tool.Code, 1);
}

}  // namespace
