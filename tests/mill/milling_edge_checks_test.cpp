// The milling expert's checks of each mill line's wall: the side angle against the narrowest width
// and the depth, the near edge's size against the wall and the catalogue's chamfer mills and its
// touching neighbours, the far edge's rounding with its removal (one undo step of the user's
// line, also from the manufacturing copy), the grooves against the wall and the groove on its
// other side, lines as high as the line around them, and the recess walls of Top and Bottom
// against the raised regions beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/python_output.h"
#include "drawing/collection.h"
#include "foundation/price_file_fixture.h"
#include "foundation/units.h"
#include "mill/support/milling_lines_fixture.h"

using namespace milling_lines;

namespace {

constexpr const char* kTooSmall = "Error: Side edge angle is too small (%s).\nPlease enlarge to %s.";
constexpr const char* kTooLarge = "Error: Side edge angle is too large (%s).\nPlease reduce to %s.";
constexpr const char* kFarNotPermitted =
    "Error: Rounded far edge is not permitted for selected line.\nRemove automatically?";
constexpr const char* kGrooveTooDeep =
    "Error: Horizontal depth of groove for selected line is too large.\nPlease limit to %s "
    "_UsingLineInfoParticularMachineDlg_.";

using MillingEdgeChecksTest = MillingLinesTest;

// ---------------------------------------------------------------- side angles

TEST_F(MillingEdgeChecksTest, APocketTenWideAndFiveDeepNeedsASideAngleAbove45Degrees) {
  Plate();
  CGroup* pocket = Rect({20, 20}, {30, 50}, 15.0);
  struct Case {
    double Degrees;
    std::string Message;
  } const cases[] = {
      {90.0, ""},
      // Within the rounding of the two decimals of the setting: an upright wall.
      {90.0 - 0.2, ""},
      {45.0, Text(kTooSmall, {Degrees(45.0), Degrees(45.45)})},
      {46.0, ""},
      // Leaning over: the walls would meet below the floor from 135 degrees on.
      {135.0, Text(kTooLarge, {Degrees(135.0), Degrees(135.0 * 0.99)})},
      {134.0, ""},
  };
  for (const Case& c : cases) {
    Shape(pocket, [&](TMillEdgeParams& edge) { edge.SideWallAngle = Radians(c.Degrees); });
    const std::vector<TExpertError*> errors = Errors(&CMillingExpert::CheckSideEdgeAngles);
    if (c.Message.empty()) {
      EXPECT_TRUE(errors.empty()) << c.Degrees << ": " << (errors.empty() ? "" : errors[0]->FMessage);
      continue;
    }
    ASSERT_EQ(errors.size(), 1u) << c.Degrees;
    EXPECT_EQ(errors[0]->FMessage, c.Message);
    ASSERT_EQ(errors[0]->GetErrorPrimsCount(), 1);
    EXPECT_EQ(errors[0]->GetErrorPrim(0), pocket);
    EXPECT_TRUE(errors[0]->FCorrection.HasManualCorrection);
    EXPECT_EQ(errors[0]->FCorrection.ManualCommand, '$') << "Line | Machine";
    EXPECT_EQ(errors[0]->FCorrection.ManualParameter, "");
  }
  EXPECT_NE(Text(kTooSmall, {Degrees(45.0), Degrees(45.45)}).find("enlarge to 45.45"), std::string::npos);
}

TEST_F(MillingEdgeChecksTest, AfterAReportTheOtherLinesOfTheTypeAreNotLookedAt) {
  Plate();
  Rect({20, 20}, {30, 50}, 15.0);
  Rect({60, 20}, {70, 50}, 15.0);
  for (int i = 0; i < Top().GetRegionCount(mtMill); ++i)
    if (Top().GetRegion(mtMill, i)->GetLineHeight() < 16.0)
      Shape(Top().GetRegion(mtMill, i), [](TMillEdgeParams& edge) { edge.SideWallAngle = Radians(40.0); });
  EXPECT_EQ(Messages(&CMillingExpert::CheckSideEdgeAngles).size(), 1u);
}

TEST_F(MillingEdgeChecksTest, ALeaningWallOfARaisedRegionStaysClearOfTheRecessInsideIt) {
  Plate();
  CGroup* boss = Rect({20, 20}, {60, 60}, 25.0);
  struct Case {
    double Gap;          // from the boss's side to the recess inside it
    double Degrees;      // the boss's wall
    double Suggestion;   // degrees, between 90 and 180
  } const cases[] = {
      // atan(5 / 1.5) less 1 %: 72.57; the wall may lean to 180 less that.
      {2.0, 120.0, 180.0 - std::atan(5.0 / 1.5) * 180.0 / M_PI * 0.99},
      // Nearer than the half millimetre kept clear: only an upright wall is left.
      {0.3, 100.0, 90.0},
  };
  for (const Case& c : cases) {
    CGroup* recess = Rect({20 + c.Gap, 30}, {40, 50}, 22.0);
    Shape(boss, [&](TMillEdgeParams& edge) { edge.SideWallAngle = Radians(c.Degrees); });
    const std::vector<std::string> messages = Messages(&CMillingExpert::CheckSideEdgeAngles);
    ASSERT_EQ(messages.size(), 1u) << c.Gap;
    EXPECT_EQ(messages[0], Text(kTooLarge, {Degrees(c.Degrees), Degrees(c.Suggestion)})) << c.Gap;
    Top().DeleteRegionGroup(recess);
  }
  // A wall whose run ends before the recess passes.
  CGroup* far = Rect({30, 30}, {50, 50}, 22.0);
  Shape(boss, [](TMillEdgeParams& edge) { edge.SideWallAngle = Radians(100.0); });
  EXPECT_TRUE(Messages(&CMillingExpert::CheckSideEdgeAngles).empty());
  Top().DeleteRegionGroup(far);
}

// ---------------------------------------------------------------- near edges

TEST_F(MillingEdgeChecksTest, AChamferAsLongAsTheLongestChamferMillPassesAndATenThousandthMoreFails) {
  Plate();
  CGroup* pocket = Rect({20, 20}, {60, 60}, 10.0);  // a wall of 10 mm
  const std::string tooLong = "Error: Chamfer distance (%s) is too large for selected angle.\nPlease reduce to %s.";
  const std::string noTool =
      "Error: Edge chamfer size is too large (%s) for selected line given line height (%s).\nPlease decrease chamfer "
      "size or increase line height _UsingLineInfoParticularMachineDlg_.";
  struct Case {
    double Size, Angle;
    std::string Message;
  } const cases[] = {
      {6.35, 45.0, ""},
      {6.3501, 45.0, Text(tooLong.c_str(), {Mm(6.3501), Mm(6.25)})},
      // 60 degrees: the tool's 3.17 mm (the catalogue keeps two decimals) and the wall's
      // 10 / tan 60 = 5.774 mm; the shorter counts.
      {3.17, 60.0, ""},
      {3.2, 60.0, Text(tooLong.c_str(), {Mm(3.2), Mm(3.07)})},
      // No chamfer mill of 30 degrees.
      {1.0, 30.0, Text(noTool.c_str(), {Mm(1.0), Mm(10.0)})},
  };
  for (const Case& c : cases) {
    Shape(pocket, [&](TMillEdgeParams& edge) {
      edge.NearEdgeShape = kNearEdgeChamfer;
      edge.NearEdgeSize = c.Size;
      edge.ChamferAngle = Radians(c.Angle);
    });
    const std::vector<TExpertError*> errors = Errors(&CMillingExpert::CheckNearEdges);
    if (c.Message.empty()) {
      EXPECT_TRUE(errors.empty()) << c.Size << ": " << (errors.empty() ? "" : errors[0]->FMessage);
      continue;
    }
    ASSERT_EQ(errors.size(), 1u) << c.Size;
    EXPECT_EQ(errors[0]->FMessage, c.Message);
    ASSERT_EQ(errors[0]->GetErrorPrimsCount(), 1);
    EXPECT_EQ(errors[0]->GetErrorPrim(0), pocket);
    EXPECT_EQ(errors[0]->FCorrection.ManualCommand, '$');
  }

  // A negative chamfer is the job's error, named against no line.
  Shape(pocket, [](TMillEdgeParams& edge) { edge.NearEdgeSize = -1.0; });
  const std::vector<TExpertError*> negative = Errors(&CMillingExpert::CheckNearEdges);
  ASSERT_EQ(negative.size(), 1u);
  EXPECT_EQ(negative[0]->FMessage, "Error: Chamfer distance can not be negative.\nPlease set to a positive value.");
  EXPECT_EQ(negative[0]->GetErrorPrimsCount(), 0);
}

TEST_F(MillingEdgeChecksTest, TheLinePanelsEdgeSizeQuestionOffersNoCommandAndWithoutALineTheWallIs100000High) {
  Plate();
  CGroup* pocket = Rect({20, 20}, {60, 60}, 17.0);  // a wall of 3 mm
  LinesExpert& expert = Expert();
  expert.FDoNotRecordErrors = true;
  CMillParams edited;
  edited.FNearSide.NearEdgeShape = kNearEdgeRound;
  edited.FNearSide.NearEdgeSize = 4.0;
  struct Case {
    CDrawingPrim* Line;
    std::string Message;
  } const cases[] = {
      {pocket, Text("Error: Radius of near edge rounding of selected line is too large (%s).\nPlease reduce to %s "
                    "_UsingLineInfoParticularMachineDlg_.",
                    {Mm(4.0), Mm(3.0)})},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    expert.ResetError();
    EXPECT_EQ(expert.CheckEdgeSize(edited, c.Line, false), c.Message.empty());
    EXPECT_EQ(expert.GetExpertError()->FMessage, c.Message);
    EXPECT_FALSE(expert.GetExpertError()->FCorrection.HasManualCorrection) << "the panel offers no command";
  }
  // A chamfer longer than any tool still fails without a line: the catalogue limits it.
  edited.FNearSide.NearEdgeShape = kNearEdgeChamfer;
  edited.FNearSide.NearEdgeSize = 7.0;
  edited.FNearSide.ChamferAngle = Radians(45.0);
  expert.ResetError();
  EXPECT_FALSE(expert.CheckEdgeSize(edited, nullptr, false));
  EXPECT_EQ(expert.GetExpertError()->FMessage,
            Text("Error: Chamfer distance (%s) is too large for selected angle.\nPlease reduce to %s.",
                 {Mm(7.0), Mm(6.25)}));
  EXPECT_EQ(expert.GetExpertError()->GetErrorPrimsCount(), 0);
  expert.ResetError();
  expert.FDoNotRecordErrors = false;
}

TEST_F(MillingEdgeChecksTest, NearEdgesTangentToAHigherOuterLineOrToAnInnerLineAreReported) {
  Plate();
  const std::string outerRound =
      "Error: Rounded near edge of the selected line cannot be machined properly because the line is tangent to an "
      "outer higher line.\nPlease allow larger distance between the lines. Or change the near edge type of the line "
      "in Line | Machine | Mill 3-Axis CNC | Near Edge.";
  const std::string innerChamfer =
      "Error: Chamfered near edge of the selected line cannot be machined properly because the line is tangent to "
      "an inner line.\nPlease allow larger distance between the lines. Or change the near edge type of the line in "
      "Line | Machine | Mill 3-Axis CNC | Near Edge..";
  // A shallow pocket with a deeper one on its left side.
  CGroup* shallow = Rect({10, 10}, {60, 60}, 15.0);
  CGroup* deep = Rect({10, 20}, {30, 40}, 10.0);
  Shape(deep, [](TMillEdgeParams& edge) {
    edge.NearEdgeShape = kNearEdgeRound;
    edge.NearEdgeSize = 1.0;
  });
  std::vector<TExpertError*> errors = Errors(&CMillingExpert::CheckNearEdges);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage, outerRound);
  EXPECT_EQ(errors[0]->GetErrorPrim(0), deep);
  EXPECT_EQ(errors[0]->FCorrection.ManualCommand, '$');

  // The shallow pocket chamfered: the deeper pocket inside touches it.
  Shape(deep, [](TMillEdgeParams& edge) { edge.NearEdgeShape = kNearEdgeStraight; });
  Shape(shallow, [](TMillEdgeParams& edge) {
    edge.NearEdgeShape = kNearEdgeChamfer;
    edge.NearEdgeSize = 1.0;
    edge.ChamferAngle = Radians(45.0);
  });
  errors = Errors(&CMillingExpert::CheckNearEdges);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage, innerChamfer);
  EXPECT_EQ(errors[0]->GetErrorPrim(0), shallow);
  EXPECT_EQ(innerChamfer.substr(innerChamfer.size() - 2), "..") << "the text ends with two full stops";

  // Moved off the side, the deeper pocket leaves both edges free.
  Top().DeleteRegionGroup(deep);
  Rect({20, 20}, {30, 40}, 10.0);
  EXPECT_TRUE(Messages(&CMillingExpert::CheckNearEdges).empty());
}

TEST_F(MillingEdgeChecksTest, NearEdgeSizesAgainstTheWallTheRegionAndTheNearestLine) {
  Plate();
  struct Case {
    const char* Name;
    T2DPoint A, B;
    double Height;
    std::uint8_t Kind;
    double Size;
    std::string Message;
  } const cases[] = {
      // A pocket 3 mm deep cannot be rounded by 4 mm.
      {"deep rounding", {20, 20}, {60, 60}, 17.0, kNearEdgeRound, 4.0,
       Text("Error: Radius of near edge rounding of selected line is too large (%s).\nPlease reduce to %s "
            "_UsingLineInfoParticularMachineDlg_.",
            {Mm(4.0), Mm(3.0)})},
      // A boss 6 mm wide: a rounding of 3.5 mm takes more than its top.
      {"narrow boss", {20, 20}, {26, 60}, 30.0, kNearEdgeRound, 3.5,
       Text("Error: Rounded near edge radius is too large (%s).\nPlease reduce to %s.", {Mm(3.5), Mm(2.97)})},
      // A pocket 2 mm from the plate's side: its rounding reaches the side.
      {"near the side", {2, 20}, {40, 60}, 10.0, kNearEdgeRound, 2.5,
       Text("Error: Rounding radius of near edge is too large (%s) as a result of another nearby line.\nPlease "
            "reduce to %s.",
            {Mm(2.5), Mm(2.0)})},
      {"within the side", {2, 20}, {40, 60}, 10.0, kNearEdgeRound, 2.0, ""},
  };
  for (const Case& c : cases) {
    CGroup* line = Rect(c.A, c.B, c.Height);
    Shape(line, [&](TMillEdgeParams& edge) {
      edge.NearEdgeShape = c.Kind;
      edge.NearEdgeSize = c.Size;
    });
    const std::vector<std::string> messages = Messages(&CMillingExpert::CheckNearEdges);
    if (c.Message.empty())
      EXPECT_TRUE(messages.empty()) << c.Name << ": " << (messages.empty() ? "" : messages[0]);
    else
      EXPECT_EQ(messages, std::vector<std::string>{c.Message}) << c.Name;
    Top().DeleteRegionGroup(line);
  }
}

// ---------------------------------------------------------------- far edges

TEST_F(MillingEdgeChecksTest, ARoundedFarEdgeOnAThroughHoleIsRemovedOnYesAsOneUndoStepAndKeptOnNo) {
  Design().SetUndoEnabled(true);
  Plate();
  CCircle* first = Circle(Top(), 30, 40, 5, 0.0);
  CCircle* second = Circle(Top(), 80, 40, 5, 0.0);
  for (CCircle* hole : {first, second}) {
    SetUndoTracked(hole, true);
    Shape(hole, [](TMillEdgeParams& edge) {
      edge.FarEdgeShape = kFarEdgeRound;
      edge.FarEdgeRadius = 1.0;
    });
  }
  // No: both holes report in the one run and keep their rounding.
  Dialogs.Answer = false;
  std::vector<TExpertError*> errors = Errors(&CMillingExpert::CheckFarEdges);
  ASSERT_EQ(errors.size(), 2u);
  for (TExpertError* error : errors) {
    EXPECT_EQ(error->FMessage, kFarNotPermitted);
    EXPECT_FALSE(error->FCorrected);
  }
  EXPECT_EQ(errors[0]->GetErrorPrim(0), first);
  EXPECT_EQ(errors[1]->GetErrorPrim(0), second);
  EXPECT_EQ(Dialogs.Questions, (std::vector<AnsiString>{kFarNotPermitted, kFarNotPermitted}));
  EXPECT_EQ(EdgeOf(first).FarEdgeShape, kFarEdgeRound);

  // Yes: the edges go, each error is marked corrected so that the framework validates again.
  Dialogs.Answer = true;
  errors = Errors(&CMillingExpert::CheckFarEdges);
  int corrected = 0;
  for (TExpertError* error : errors) corrected += error->FCorrected ? 1 : 0;
  EXPECT_EQ(corrected, 2);
  EXPECT_EQ(EdgeOf(first).FarEdgeShape, kFarEdgeStraight);
  EXPECT_EQ(EdgeOf(second).FarEdgeShape, kFarEdgeStraight);
  Dialogs.Questions.clear();
  EXPECT_TRUE(Messages(&CMillingExpert::CheckFarEdges).empty());
  EXPECT_TRUE(Dialogs.Questions.empty()) << "not asked again";
  // One step of Undo per line, the last line's first.
  Top().Undo();
  EXPECT_EQ(EdgeOf(second).FarEdgeShape, kFarEdgeRound);
  EXPECT_EQ(EdgeOf(first).FarEdgeShape, kFarEdgeStraight);
  Top().Undo();
  EXPECT_EQ(EdgeOf(first).FarEdgeShape, kFarEdgeRound);
}

TEST_F(MillingEdgeChecksTest, TheFarEdgeRemovalChangesTheUsersLineBehindTheManufacturingCopy) {
  Plate();
  CCircle* hole = Circle(Top(), 30, 40, 5, 0.0);
  Shape(hole, [](TMillEdgeParams& edge) {
    edge.FarEdgeShape = kFarEdgeRound;
    edge.FarEdgeRadius = 1.0;
  });
  std::unique_ptr<CCollectionDrawingContainer> copy(Design().CreateCopy(false));
  job.Part.Manufacturing = copy.get();
  LinesExpert& expert = Expert();
  expert.UseManufacturingCopy();
  Dialogs.Answer = true;
  CExpertCheck* check = expert.FindCheck(&CMillingExpert::CheckFarEdges);
  ASSERT_NE(check, nullptr);
  const std::vector<TExpertError*> errors = expert.Run(&CMillingExpert::CheckFarEdges, memNormal);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0]->GetErrorPrim(0), hole) << "the error names the user's line";
  EXPECT_EQ(EdgeOf(hole).FarEdgeShape, kFarEdgeStraight) << "the user's line is changed, not the copy";
  job.Part.Manufacturing = &Design();
}

TEST_F(MillingEdgeChecksTest, FarEdgeRoundingsThatTheWallOrTheFloorCannotHold) {
  Plate();
  struct Case {
    const char* Name;
    T2DPoint A, B;
    double Height, Radius, Degrees;
    std::string Message;
  } const cases[] = {
      {"upright pocket", {20, 20}, {60, 60}, 15.0, 2.0, 90.0, ""},
      {"leaning wall", {20, 20}, {60, 60}, 15.0, 2.0, 80.0, kFarNotPermitted},
      {"deeper than the wall", {20, 20}, {60, 60}, 17.0, 4.0, 90.0,
       Text("Error: Radius of far edge rounding of selected line is too large (%s).\nPlease reduce to %s "
            "_UsingLineInfoParticularMachineDlg_.",
            {Mm(4.0), Mm(3.0)})},
  };
  Dialogs.Answer = false;
  for (const Case& c : cases) {
    CGroup* line = Rect(c.A, c.B, c.Height);
    Shape(line, [&](TMillEdgeParams& edge) {
      edge.FarEdgeShape = kFarEdgeRound;
      edge.FarEdgeRadius = c.Radius;
      edge.SideWallAngle = Radians(c.Degrees);
    });
    const std::vector<std::string> messages = Messages(&CMillingExpert::CheckFarEdges);
    if (c.Message.empty())
      EXPECT_TRUE(messages.empty()) << c.Name << ": " << (messages.empty() ? "" : messages[0]);
    else
      EXPECT_EQ(messages, std::vector<std::string>{c.Message}) << c.Name;
    Top().DeleteRegionGroup(line);
  }
  // A boss 1.5 mm from the plate's side: its foot rounding of 2 mm runs into the side.
  CGroup* boss = Rect({1.5, 20}, {40, 60}, 25.0);
  Shape(boss, [](TMillEdgeParams& edge) {
    edge.FarEdgeShape = kFarEdgeRound;
    edge.FarEdgeRadius = 2.0;
  });
  EXPECT_EQ(Messages(&CMillingExpert::CheckFarEdges),
            std::vector<std::string>{Text("Error: Rounding radius of far edge is too large (%s) as a result of "
                                          "another nearby line.\nPlease reduce to %s.",
                                          {Mm(2.0), Mm(1.5)})});
}

// ---------------------------------------------------------------- grooves

TEST_F(MillingEdgeChecksTest, GroovesOnBothSidesOfAFourMillimetreWallAtOverlappingHeights) {
  Plate();
  // A boss 5 mm high with a recess 4 mm deep inside, leaving a wall 4 mm thick all round.
  CGroup* boss = Rect({20, 20}, {60, 60}, 25.0);
  CGroup* recess = Rect({24, 24}, {56, 56}, 21.0);
  Shape(boss, [](TMillEdgeParams& edge) { edge.Grooves = {{{1.0, 1.0, 2.0}}}; });
  struct Case {
    const char* Name;
    TGrooveParameters Other;
    std::string Message;
  } const cases[] = {
      {"overlapping", {{1.5, 1.0, 2.0}}, Text(kGrooveTooDeep, {Mm(2.0)})},
      {"touching", {{2.0, 1.0, 2.0}}, Text(kGrooveTooDeep, {Mm(2.0)})},
      {"apart", {{3.0, 0.5, 2.0}}, ""},
      {"shallow", {{1.0, 1.0, 1.5}}, ""},
  };
  for (const Case& c : cases) {
    Shape(recess, [&](TMillEdgeParams& edge) { edge.Grooves = {c.Other}; });
    const std::vector<TExpertError*> errors = Errors(&CMillingExpert::CheckGrooves);
    if (c.Message.empty()) {
      EXPECT_TRUE(errors.empty()) << c.Name << ": " << (errors.empty() ? "" : errors[0]->FMessage);
      continue;
    }
    ASSERT_EQ(errors.size(), 1u) << c.Name;
    EXPECT_EQ(errors[0]->FMessage, c.Message) << c.Name;
    EXPECT_EQ(errors[0]->GetErrorPrim(0), boss);
    EXPECT_EQ(errors[0]->FCorrection.ManualCommand, '$');
  }
}

TEST_F(MillingEdgeChecksTest, AGrooveMustStayWithinTheWallsHeightAndReach) {
  Plate();
  CGroup* pocket = Rect({20, 20}, {60, 60}, 15.0);  // 5 mm deep, 20 mm from the plate's side
  struct Case {
    const char* Name;
    TGrooveParameters Groove;
    double Degrees;
    std::string Message;
  } const cases[] = {
      {"within", {{1.0, 2.0, 3.0}}, 90.0, ""},
      {"top at the line height", {{5.0, 0.5, 1.0}}, 90.0,
       Text("Error: Selected line has groove top depth larger than or equal to line height.\nPlease limit groove top "
            "depth to line height or increase line height _UsingLineInfoParticularMachineDlg_.")},
      {"down to the floor", {{1.0, 4.0, 1.0}}, 90.0,
       Text("Error: Selected line groove width (%s) is too large.\nPlease reduce to %s "
            "_UsingLineInfoParticularMachineDlg_.",
            {Mm(4.0), Mm(3.96)})},
      {"through to the side", {{1.0, 1.0, 20.0}}, 90.0, Text(kGrooveTooDeep, {Mm(20.0)})},
      {"inside the slope", {{1.0, 1.0, 0.5}}, 70.0,
       Text("Error: Side edge angle is too large (%s) for the groove specified.\nPlease reduce to %s.",
            {Degrees(70.0), FormatAngleInCurrentUnits((std::atan(0.5 / 4.0) + M_PI / 2) * 0.99)})},
  };
  for (const Case& c : cases) {
    Shape(pocket, [&](TMillEdgeParams& edge) {
      edge.Grooves = {c.Groove};
      edge.SideWallAngle = Radians(c.Degrees);
    });
    const std::vector<std::string> messages = Messages(&CMillingExpert::CheckGrooves);
    if (c.Message.empty())
      EXPECT_TRUE(messages.empty()) << c.Name << ": " << (messages.empty() ? "" : messages[0]);
    else
      EXPECT_EQ(messages, std::vector<std::string>{c.Message}) << c.Name;
  }
}

// ---------------------------------------------------------------- heights

TEST_F(MillingEdgeChecksTest, EveryLineAsHighAsItsOuterLineIsReported) {
  Plate();
  CGroup* first = Rect({10, 10}, {30, 30}, 20.0);
  Rect({40, 10}, {60, 30}, 12.0);
  CGroup* third = Rect({70, 10}, {90, 30}, 20.0);
  // A boundary line is the user's limit of the part, not a wall.
  CGroup* boundary = Rect({10, 40}, {30, 60}, 20.0);
  boundary->SetBoundary(true);
  const std::vector<TExpertError*> errors = Errors(&CMillingExpert::CheckHeightsDifferFromOuter);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0]->GetErrorPrim(0), first);
  EXPECT_EQ(errors[1]->GetErrorPrim(0), third);
  EXPECT_EQ(errors[0]->FMessage, "Error: Selected line cannot be machined because it has the same height as the next "
                                 "outer line.\nPlease set proper height.");
  EXPECT_EQ(errors[1]->FCorrection.ManualCommand, '$');
}

// ---------------------------------------------------------------- recess walls

TEST_F(MillingEdgeChecksTest, ARecessWallLeaningIntoTheFootOfTheRaisedRegionAroundIt) {
  // In Top: a boss 5 mm high on the plate, a recess 5 mm deep inside it 2 mm from its side. The
  // recess's wall may lean no further than to the boss's foot: 90 - atan(2 / 5) = 68.2 degrees.
  const double limit = 90.0 - std::atan(2.0 / 5.0) * 180.0 / M_PI;
  struct Case {
    int View;
    double Degrees;
    std::string Message;
  } const cases[] = {
      {0, 60.0, Text(kTooSmall, {Degrees(60.0), Degrees(limit + 1.0)})},
      {0, 70.0, ""},
      {0, 90.0, ""},
      // The four side views are not looked at.
      {2, 60.0, ""},
      {4, 60.0, ""},
  };
  for (const Case& c : cases) {
    CMachineDrawingContainer& view = View(c.View);
    CGroup* plate = Plate(view);
    CGroup* boss = Rect(view, {20, 20}, {60, 60}, 25.0);
    CGroup* recess = Rect(view, {22, 30}, {40, 50}, 20.0);
    struct TCleanUp {
      CMachineDrawingContainer& View;
      std::vector<CGroup*> Groups;
      ~TCleanUp() {
        for (CGroup* group : Groups) View.DeleteRegionGroup(group);
      }
    } cleanUp{view, {recess, boss, plate}};
    Shape(recess, [&](TMillEdgeParams& edge) { edge.SideWallAngle = Radians(c.Degrees); });
    const std::vector<TExpertError*> errors = Errors(&CMillingExpert::CheckRecessWallAngles);
    if (c.Message.empty()) {
      EXPECT_TRUE(errors.empty()) << c.View << " " << c.Degrees << ": " << (errors.empty() ? "" : errors[0]->FMessage);
      continue;
    }
    ASSERT_EQ(errors.size(), 1u) << c.View << " " << c.Degrees;
    EXPECT_EQ(errors[0]->FMessage, c.Message);
    ASSERT_EQ(errors[0]->GetErrorPrimsCount(), 1);
    EXPECT_EQ(errors[0]->GetErrorPrim(0), recess) << "the user's line, not the working drawing's";
  }
}

// ---------------------------------------------------------------- an independent measure

// The number after the last "to " of a message.
double SuggestedValue(const std::string& message) {
  static const std::regex number(R"(to (-?[0-9]+(?:[.,][0-9]+)?))");
  double value = -1.0;
  for (auto it = std::sregex_iterator(message.begin(), message.end(), number); it != std::sregex_iterator(); ++it) {
    std::string text = (*it)[1].str();
    for (char& c : text)
      if (c == ',') c = '.';
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> value;
  }
  return value;
}

std::vector<T2DPoint> Turned(const std::vector<T2DPoint>& points, T2DPoint centre, double degrees) {
  const double a = Radians(degrees);
  std::vector<T2DPoint> turned;
  for (const T2DPoint& p : points) {
    const double x = p.x - centre.x, y = p.y - centre.y;
    turned.push_back({centre.x + x * std::cos(a) - y * std::sin(a), centre.y + x * std::sin(a) + y * std::cos(a)});
  }
  return turned;
}

TEST_F(MillingEdgeChecksTest, TheWidthsAndDistancesTheGroovesAreLimitedToAgreeWithShapely) {
  // Four decimals, so that the texts carry the values to a ten-thousandth.
  struct TDigits {
    int Kept = CurrentSignificantDigits();
    TDigits() { SetAppSignificantDigits(4); }
    ~TDigits() { SetAppSignificantDigits(Kept); }
  } digits;
  const std::vector<T2DPoint> plate{{0, 0}, {120, 0}, {120, 80}, {0, 80}};
  Outline(Top(), plate, 20.0);
  struct Case {
    const char* Name;
    bool Raised;  // a boss measured across, else a pocket measured to the plate's side
    std::vector<T2DPoint> Points;
  } const cases[] = {
      {"turned_square", false, Turned({{22, 22}, {38, 22}, {38, 38}, {22, 38}}, {30, 30}, 30.0)},
      {"triangle", false, {{10, 12}, {40, 14}, {22, 35}}},
      {"l_shape", false, {{60, 50}, {100, 50}, {100, 58}, {70, 58}, {70, 71}, {60, 71}}},
      {"skew_pocket", false, {{80, 6}, {111, 9}, {104, 30}, {85, 24}}},
      {"turned_bar", true, Turned({{48, 28}, {72, 28}, {72, 38}, {48, 38}}, {60, 33}, 25.0)},
      {"boss_triangle", true, {{30, 40}, {62, 44}, {41, 70}}},
      {"hexagon", true,
       {{69, 40}, {64.5, 47.794}, {55.5, 47.794}, {51, 40}, {55.5, 32.206}, {64.5, 32.206}}},
  };
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.precision(12);
  auto write = [&text](const std::vector<T2DPoint>& points) {
    text << ' ' << points.size();
    for (const T2DPoint& p : points) text << ' ' << p.x << ' ' << p.y;
  };
  std::map<std::string, double> reported, tolerance;
  for (const Case& c : cases) {
    CGroup* line = Outline(Top(), c.Points, c.Raised ? 25.0 : 15.0);
    // A groove deeper than anything: the text names the limit the check measured.
    Shape(line, [](TMillEdgeParams& edge) { edge.Grooves = {{{0.5, 0.5, 500.0}}}; });
    const std::vector<std::string> messages = Messages(&CMillingExpert::CheckGrooves);
    Top().DeleteRegionGroup(line);
    ASSERT_EQ(messages.size(), 1u) << c.Name;
    // A pocket: the distance to the plate's side; a boss: half its narrowest width.
    reported[c.Name] = SuggestedValue(messages[0]) * (c.Raised ? 2.0 : 1.0);
    // Distances are exact; the width is measured on about a hundred points of the outline.
    tolerance[c.Name] = c.Raised ? 0.01 : 0.001;
    text << c.Name << (c.Raised ? " width" : " distance");
    write(c.Points);
    if (!c.Raised) write(plate);
    text << '\n';
  }
  price_test::TempFolder dir;
  const std::string file = dir.File("fixtures.txt");
  price_test::WriteFile(file, text.str());
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(TESS_SOURCE_DIR "/tests/mill/edge_checks_shapely.py", file, answer), 0) << answer;
  std::istringstream lines(answer);
  lines.imbue(std::locale::classic());
  std::string name;
  double measured = 0.0;
  int compared = 0;
  while (lines >> name >> measured) {
    ASSERT_EQ(reported.count(name), 1u) << answer;
    EXPECT_NEAR(reported[name], measured, tolerance[name]) << name;
    ++compared;
  }
  EXPECT_EQ(compared, static_cast<int>(std::size(cases))) << answer;
}

}  // namespace
