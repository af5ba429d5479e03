// The vacuum mold's experts, check by check, on the plain shop of the sheet tests: the draw
// ratio of positive and negative molding, the outer and inner walls' angles, the rules of
// negative molding, the copies a sheet holds against the mold's repeat count, the trim line
// offered and drawn (one undo step) or declined (nothing changes), and the trim line's own
// checks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "foundation/unit_text.h"
#include "forming/vacuum_mold.h"
#include "forming/vacuum_mold_die_cut.h"
#include "forming/vacuum_mold_expert.h"
#include "mill/mill.h"
#include "sheet/support/runnable_expert.h"
#include "forming/support/mold_fixture.h"

namespace {

// Runs single checks of the vacuum mold's experts and compares the messages they report, mostly
// word for word or by their first words. The fixture builds a mold, a die cutter and their price
// records, and a test draws lines in the Top view, wraps a machine half in a runnable expert,
// calls UseDesign and then runs one check. Machines read their limits through the record set with
// SetSFR, so a test that lends a local record takes it back at the end. Table tests call
// FreshDesign where a case needs its own drawing.
constexpr double kPi = std::numbers::pi;
// The wall angles in the line parameters are in radians, while the tables here are in degrees.
double Degrees(double d) { return d * kPi / 180.0; }
// Expected messages go through the same formatter as lengths shown to users, so they hold whatever
// display unit is set.
AnsiString Len(double mm) { return FormatLengthInDisplayUnitsDefault(mm); }

using RunExpert = CRunnableExpert<CVacMoldExpert>;
using DieCutExpert = CRunnableExpert<CVacMoldDieCutExpert>;

// Holds the machines, their records and the part facts for the tests below. Members are destroyed
// in reverse order, so the record made for the mold's run goes before the mold itself.
class VacMoldExpertTest : public MoldShopTest {
protected:
  VacMoldExpertTest() {
    RegisterVacMoldParamsClass();
    // The numbers 11 and 18 come back as the keys of the fabricator records added below, which is
    // how a machine and its price data belong together.
    mold = NewMachine<CVacMold>(owner, 11);
    dieCut = NewMachine<CVacMoldDieCut>(owner, 18);
    PutInShop(mtVacMold, mold.get());
    PutInShop(mtVacMoldDieCut, dieCut.get());
    // Only the mold belongs to the part at first. The die cutter stands in the shop unused, which
    // is what lets the trim line check offer one.
    owner.SetPartMachines({mold.get()});
    owner.Thickness = 1.0;
    // A forming machine for sheets of 1000 x 800 mm, 0.5 to 6 mm thick, parts up to 300 mm high;
    // a die cutter that keeps its trim lines 10 mm off the mold.
    former = &owner.Fabricators.Add(11, 1, {{5, 10}, {6, 10}, {7, 1}, {8, 1000}, {9, 800}, {10, 300}, {35, 1.0},
                                            {48, 0.5}, {49, 6}});
    cutter = &owner.Fabricators.Add(18, 1, {{5, 10}});
    formerRecord = std::make_unique<PlainSingleFabRecord>(former, &Run());
    Run().SetSFR(formerRecord.get());
    // The facts function is shared by the whole program, so the former one is kept for the
    // destructor. The lambda reads surfaceArea when it is called, so a test may change the area
    // after the fixture is built.
    previousFacts = SetVacMoldPartFacts([this](bool) {
      TPartProperties facts;
      facts.SurfaceArea = surfaceArea;
      return facts;
    });
  }
  // The lambda holds this fixture's address and the run holds the address of formerRecord. Both
  // are withdrawn here, before the members they point to are destroyed.
  ~VacMoldExpertTest() override {
    SetVacMoldPartFacts(previousFacts);
    Run().SetSFR(nullptr);
  }

  CVacMoldRun& Run() { return *mold->GetRun(); }
  CVacMoldTool& Tool() { return *mold->GetTool(); }

  // A rectangle of the mold at a height, its walls at a side angle (degrees).
  CGroup* MoldRect(double x0, double y0, double x1, double y1, double height, double angle = 95) {
    // The rectangle comes back as a group of separate lines. The height is set once on the group,
    // but the side angle belongs to each line's own parameters, so the loop visits every item and
    // passes over those without vacuum mold parameters.
    CGroup* group = Rectangle(x0, y0, x1, y1, kThroughCut, mtVacMold);
    group->SetHeight(1, height);
    for (int i = 0; i < group->GetItemsCount(); ++i)
      if (auto* params = dynamic_cast<CVacMoldParams*>(group->GetItem(i)->GetMachineParams()))
        params->FNearSide.SideWallAngle = Degrees(angle);
    return group;
  }
  // E is deduced apart from Expert because a pointer to a member function carries the class that
  // declares it, here a base of the runnable expert. With one parameter for both, the two
  // deductions would clash.
  template <class Expert, class E>
  std::vector<AnsiString> Texts(Expert& expert, bool (E::*check)(), bool* passed = nullptr) {
    // The messages are copied out of the error objects, so RunCheck can return them after its
    // local expert is gone.
    std::vector<AnsiString> texts;
    for (TExpertError* error : expert.Run(check, memNormal, passed)) texts.push_back(error->FMessage);
    return texts;
  }
  // Builds a new expert for each call, so nothing reported by an earlier check can show up in a
  // later one.
  std::vector<AnsiString> RunCheck(bool (CVacMoldExpert::*check)(), bool* passed = nullptr) {
    RunExpert expert(Run());
    expert.UseDesign();
    return Texts(expert, check, passed);
  }
  // Counts single lines and not groups: a plain rectangle counts as 4. Only the Top view is
  // searched.
  int LinesOf(std::uint8_t type) { return Top()->CountLinesOfMachine(type, true); }

  std::unique_ptr<CVacMold> mold;
  std::unique_ptr<CVacMoldDieCut> dieCut;
  PlainRecord* former = nullptr;
  PlainRecord* cutter = nullptr;
  std::unique_ptr<PlainSingleFabRecord> formerRecord;
  TVacMoldPartFacts previousFacts;
  double surfaceArea = 1.0;
};

// A text shorter than the start compares as different and gives false; position 0 is valid even
// for an empty text.
bool StartsWith(const AnsiString& text, const AnsiString& start) { return text.compare(0, start.size(), start) == 0; }

}  // namespace

TEST_F(VacMoldExpertTest, TheDrawRatioMeasuresThePartHeightOrTheDepthOfTheMoldsLowestRegion) {
  struct Case {
    const char* Name;
    std::int32_t Process;
    double Rim, Inner;  // heights; no inner region when Inner < 0
    double Depth;       // 0: passes
  };
  // The outline is 50 wide, so the limit is 2 x 50 = 100. Positive molding takes the rim itself:
  // 120 fails and exactly 100 passes. Negative molding takes the step from rim to inner region:
  // 120 - 10 = 110 fails, 120 - 30 = 90 passes.
  const Case cases[] = {
      {"positive 100 x 50, 120 high", kPositiveMolding, 120, -1, 120},
      {"positive at exactly twice the width", kPositiveMolding, 100, -1, 0},
      {"negative: rim 120 minus the inner 10", kNegativeMolding, 120, 10, 110},
      {"negative: rim 120 minus the inner 30", kNegativeMolding, 120, 30, 0},
      {"positive ignores the inner region", kPositiveMolding, 90, 10, 0},
  };
  for (const Case& c : cases) {
    FreshDesign();
    Run().FProcessType = c.Process;
    MoldRect(0, 0, 100, 50, c.Rim);
    // The inner region is only 30 wide, yet the message expected below still names 50: the width
    // is that of the outline, also when the depth comes from the inner region.
    if (c.Inner >= 0) MoldRect(20, 10, 80, 40, c.Inner);
    const std::vector<AnsiString> texts = RunCheck(&CVacMoldExpert::CheckDrawRatio);
    if (c.Depth == 0) {
      EXPECT_TRUE(texts.empty()) << c.Name;
      // A passing case has no message to compare, so the rest of the loop body is skipped.
      continue;
    }
    // ASSERT and not EXPECT, because texts[0] is read next and an empty list must end the test
    // first.
    ASSERT_EQ(texts.size(), 1u) << c.Name;
    EXPECT_EQ(texts[0], "Error: Part is too high (" + Len(c.Depth) + ") given the current part width (" + Len(50) +
                            ") and current material selection.\nPlease limit ratio height/width to 2.")
        << c.Name;
  }
}

TEST_F(VacMoldExpertTest, NegativeMoldingNeedsAnInnerRegionAndTheOutlineHighest) {
  Run().FProcessType = kNegativeMolding;
  MoldRect(0, 0, 100, 80, 20);
  // Without hints the message keeps its words and loses the place named.
  EXPECT_EQ(RunCheck(&CVacMoldExpert::CheckInnerRegionForNegative),
            std::vector<AnsiString>{"Error: At least one inner region should be present within the outermost Vacuum "
                                    "Mold boundary line for negative molding.\nPlease revise the design, or choose "
                                    "Positive molding as the Process type."});
  // With no inner region there is nothing higher than the rim, so this rule passes while the other
  // one reports.
  EXPECT_TRUE(RunCheck(&CVacMoldExpert::CheckOutermostHighest).empty());

  // The inner region at 30 stands above the rim at 20. That satisfies the need for an inner region
  // and breaks the rule on heights, so the two checks swap results.
  CGroup* inner = MoldRect(20, 20, 80, 60, 30);
  EXPECT_TRUE(RunCheck(&CVacMoldExpert::CheckInnerRegionForNegative).empty());
  EXPECT_EQ(RunCheck(&CVacMoldExpert::CheckOutermostHighest), std::vector<AnsiString>{kVacMoldOuterNotHighest});
  inner->SetHeight(1, 20);
  EXPECT_TRUE(RunCheck(&CVacMoldExpert::CheckOutermostHighest).empty()) << "as high as the rim is allowed";

  // Positive molding has neither rule.
  FreshDesign();
  Run().FProcessType = kPositiveMolding;
  // The same two rectangles that were reported under negative molding, so only the process type
  // can account for the different result.
  MoldRect(0, 0, 100, 80, 20);
  MoldRect(20, 20, 80, 60, 30);
  EXPECT_TRUE(RunCheck(&CVacMoldExpert::CheckInnerRegionForNegative).empty());
  EXPECT_TRUE(RunCheck(&CVacMoldExpert::CheckOutermostHighest).empty());
}

TEST_F(VacMoldExpertTest, WallsLeanOutwardsMoreTheDeeperTheyReach) {
  struct Case {
    const char* Name;
    double Outer, Inner;
    const char* Expected;  // the start of the error; null: passes
  };
  // Each case puts one wall at or just under its limit and keeps the other well clear of its own,
  // so a single message can come only from the wall under test.
  const Case cases[] = {
      {"outer wall at 91 of 92", 91, 99, "Error: Edge side angle should be at least "},
      {"outer wall at 92", 92, 99, nullptr},
      // The part is 40 high, the inner wall 20: half the depth needs 90 + 2 + 2 degrees.
      {"inner wall half as deep at 93.9", 95, 93.9, "Error: For a wall of height "},
      {"inner wall half as deep at 94", 95, 94.0, nullptr},
  };
  for (const Case& c : cases) {
    FreshDesign();
    MoldRect(0, 0, 100, 80, 40, c.Outer);
    MoldRect(20, 20, 80, 60, 20, c.Inner);
    const std::vector<AnsiString> texts = RunCheck(&CVacMoldExpert::CheckEdgeAngles);
    if (c.Expected == nullptr) {
      EXPECT_TRUE(texts.empty()) << c.Name;
      continue;
    }
    ASSERT_EQ(texts.size(), 1u) << c.Name;
    EXPECT_TRUE(StartsWith(texts[0], c.Expected)) << c.Name << ": " << texts[0];
  }
  // The inner wall's message names the wall's own height (the step down from the rim, not the
  // region's height above the table) and the angles between which it may lean: the least its
  // depth needs, the most the mold's milling leaves its narrowest place (0.99 of the angle at
  // which opposite walls would meet at its foot). A region too narrow for even the least says so.
  struct Wall {
    const char* Name;
    double X1, Y1, Floor;  // the inner region from (20, 20), its height
    double Least, Most;    // degrees
    const char* Text;
  };
  // The steepest lean is reached where opposite walls meet at the foot. For 15 deep and 40 wide,
  // atan(30 / 40) is 36.87 degrees, which leaves 143.13, and 0.99 of that is about 141.7.
  const double deep = 180 - std::atan(2.0 * 15 / 40) * 180 / kPi;   // 15 deep, 40 wide
  // For 20 deep and 3 wide, atan(40 / 3) is about 85.71 degrees, which leaves 94.29, and 0.99 of
  // that is about 93.35. This lies below the 94 degrees the depth asks for, so no angle fits and
  // the second message applies.
  const double narrow = 180 - std::atan(2.0 * 20 / 3) * 180 / kPi;  // 20 deep, 3 wide
  // The least angles fit 92 plus 4 times the wall's depth over the part's height: 15 / 40 gives
  // 93.5 and 20 / 40 gives 94.
  const Wall walls[] = {
      {"15 below a rim of 40", 80, 60, 25, 93.5, 0.99 * deep,
       "Error: For a wall of height %s the edge side angle should be between %s and %s.\nPlease revise "},
      {"a slot 3 wide, 20 deep", 80, 23, 20, 94, 0.99 * narrow,
       "Error: For a wall of height %s the edge side angle should be at least %s, and the region's narrowest place "
       "or smallest corner lets the mold be milled to at most %s.\nPlease make the wall lower, or the region wider "
       "with larger corner radii."},
  };
  for (const Wall& w : walls) {
    FreshDesign();
    MoldRect(0, 0, 100, 80, 40, 95);
    // The inner wall leans 93 degrees, less than either least angle, so both regions are reported.
    // The outline keeps 95 and stays silent.
    MoldRect(20, 20, w.X1, w.Y1, w.Floor, 93);
    const std::vector<AnsiString> texts = RunCheck(&CVacMoldExpert::CheckEdgeAngles);
    ASSERT_EQ(texts.size(), 1u) << w.Name;
    // The texts hold three places, filled in order: the wall's height as the rim's 40 less the
    // region's floor, then the least and the most angle.
    const AnsiString expected = FormatExpertText(w.Text, {Len(40 - w.Floor), FormatAngleInCurrentUnits(Degrees(w.Least)),
                                                          FormatAngleInCurrentUnits(Degrees(w.Most))});
    EXPECT_EQ(texts[0], expected) << w.Name;
  }
}

TEST_F(VacMoldExpertTest, TooManyCopiesForTheSheetOrNoneAtAll) {
  MoldRect(0, 0, 100, 80, 20);
  // The area equals the outline's 100 x 80.
  surfaceArea = 8000;
  struct Case {
    const char* Name;
    double Side1, Side2;
    std::int32_t Repeat;
    const char* Expected;
  };
  // On a sheet of 320 x 90 the 100 x 80 part lies three times along the long side. Turned round it
  // does not fit, since 100 is more than 90. On 90 x 90 it fits neither way, and the message then
  // speaks of the formed wall instead of a number of copies.
  const Case cases[] = {
      {"4 where 3 fit", 320, 90, 4, "Number of copies of tooling is too high (4).\nConsider reducing to 3"},
      {"3 where 3 fit", 320, 90, 3, nullptr},
      {"not even one", 90, 90, 1, "Thickness of formed wall ("},
  };
  for (const Case& c : cases) {
    // Properties 8 and 9 are the sheet's two sides, overwritten in the record that the mold's run
    // already refers to.
    former->Properties[8] = c.Side1;
    former->Properties[9] = c.Side2;
    Tool().FRepeatCount = c.Repeat;
    const std::vector<AnsiString> texts = RunCheck(&CVacMoldExpert::CheckCopiesAndFormedWall);
    if (c.Expected == nullptr) {
      EXPECT_TRUE(texts.empty()) << c.Name;
      continue;
    }
    ASSERT_EQ(texts.size(), 1u) << c.Name;
    EXPECT_TRUE(StartsWith(texts[0], c.Expected)) << c.Name << ": " << texts[0];
  }
}

TEST_F(VacMoldExpertTest, DecliningTheTrimLineChangesNothing) {
  MoldRect(0, 0, 100, 80, 20);
  // The scripted answer must be set before the check runs, because the question is put from inside
  // the check.
  dialogs.Yes = false;
  bool passed = true;
  const std::vector<AnsiString> texts = RunCheck(&CVacMoldExpert::CheckTrimLinePresent, &passed);
  // The same text serves as the question and as the error left standing once the answer is no.
  EXPECT_EQ(texts, std::vector<AnsiString>{kVacMoldNoTrimLine});
  EXPECT_EQ(dialogs.Questions, std::vector<AnsiString>{kVacMoldNoTrimLine});
  EXPECT_FALSE(passed);
  EXPECT_EQ(LinesOf(mtVacMoldDieCut), 0);
  // The mold's four lines are counted too, so a check that disturbed the outline would be noticed
  // as well as one that drew something.
  EXPECT_EQ(LinesOf(mtVacMold), 4);
  EXPECT_FALSE(owner.UsesMachineType(mtVacMoldDieCut));
}

TEST_F(VacMoldExpertTest, WithoutDieCuttersTheTrimLineIsAnUnsupportedProcessNotAFatalError) {
  MoldRect(0, 0, 100, 80, 20);
  // Takes away the die cutter's price data while the machine itself stays in the shop, so the
  // check meets a machine that no record supports.
  owner.Fabricators.ByMTI.erase(18);
  const std::vector<AnsiString> texts = RunCheck(&CVacMoldExpert::CheckTrimLinePresent);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("is not supported in the current price file"), std::string::npos) << texts[0];
  EXPECT_TRUE(dialogs.Questions.empty()) << "nothing to draw, nothing asked";
  EXPECT_EQ(LinesOf(mtVacMoldDieCut), 0);
}

TEST_F(VacMoldExpertTest, AcceptingTheTrimLineDrawsOneGroupInOneUndoStepAndValidatesAgain) {
  struct Case {
    const char* Name;
    bool Circle;
    int Straights, Arcs, Circles;
  };
  // A rectangle's offset is drawn as a box of 4 straights and 4 corner arcs, while a circle stays
  // one circle.
  const Case cases[] = {{"a rectangle gets a rounded box", false, 4, 4, 0}, {"a circle gets a circle", true, 0, 0, 1}};
  for (const Case& c : cases) {
    FreshDesign();
    // The first case brings the die cutter into the part. Without setting the list back to the
    // mold alone, the second case would find a trim process in use and ask nothing.
    owner.SetPartMachines({mold.get()});
    if (c.Circle) {
      CCircle* circle = Circle(50, 40, 30, kThroughCut, mtVacMold);
      circle->SetHeight(1, 20);
    } else {
      MoldRect(0, 0, 100, 80, 20);
    }
    // Undo is switched on only after the mold is drawn, so the single Undo further down meets the
    // trim line and not the outline.
    Top()->UndoEnabled = true;
    const int undoBefore = Top()->UndoList->GetCount();
    dialogs.Yes = true;
    RunExpert expert(Run());
    expert.UseDesign();
    const std::vector<TExpertError*> errors = expert.Run(&CVacMoldExpert::CheckTrimLinePresent, memNormal);
    ASSERT_FALSE(errors.empty()) << c.Name;
    // The corrected mark is looked for on the last error reported, since that is the one left
    // after the trim line was drawn.
    EXPECT_TRUE(errors.back()->FCorrected) << c.Name << ": the validation runs again";
    EXPECT_TRUE(owner.UsesMachineType(mtVacMoldDieCut)) << c.Name;

    // One group of the die cutter.
    std::vector<CDrawingPrim*> trims;
    // Whole top-level objects are gathered here, not their lines, so a trim line drawn as loose
    // pieces would give more than one.
    for (int i = 0; i < Top()->GetGroupObjCount(); ++i)
      if (Top()->GetGroupObj(i)->GetLineMachineTool() == mtVacMoldDieCut) trims.push_back(Top()->GetGroupObj(i));
    ASSERT_EQ(trims.size(), 1u) << c.Name;
    int straights = 0, arcs = 0, circles = 0;
    for (int i = 0; i < trims[0]->GetItemsCount(); ++i) {
      CDrawingPrim* item = trims[0]->GetItem(i);
      straights += dynamic_cast<CStraight*>(item) != nullptr;
      // typeid compares the exact class. Arcs and circles both pass the cast to CCircular below,
      // so that cast could not tell them apart.
      arcs += typeid(*item) == typeid(CArc);
      circles += typeid(*item) == typeid(CCircle);
      if (auto* curve = dynamic_cast<CCircular*>(item)) {
        // With an allowance of 10 the box gets corners of 10 / 2 = 5, and the circle of radius 30
        // becomes one of 30 + 10 = 40.
        EXPECT_NEAR(curve->Radius, c.Circle ? 30 + 10 : 5, 1e-9) << c.Name << ": x / 2 corners, circle x further out";
      }
    }
    EXPECT_EQ(straights, c.Straights) << c.Name;
    EXPECT_EQ(arcs, c.Arcs) << c.Name;
    EXPECT_EQ(circles, c.Circles) << c.Name;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    trims[0]->GetBounds(minX, minY, maxX, maxY);
    // The offset's box grown by half the allowance again: 15 mm off the rectangle.
    EXPECT_NEAR(minX, c.Circle ? 50 - 40 : -15, 1e-9) << c.Name;
    // The box's upper edge is 80 + 10 + 10 / 2 = 95. The circle gets no extra half: its centre at
    // 40 plus the radius of 40 gives 80.
    EXPECT_NEAR(maxY, c.Circle ? 40 + 40 : 95, 1e-9) << c.Name;

    // The die cutter's own checks pass the line drawn for it.
    PlainSingleFabRecord cutterRecord(cutter, dieCut->RunMachine());
    // The record is local to this pass of the loop, so it is taken back below before the pass
    // ends.
    dieCut->RunMachine()->SetSFR(&cutterRecord);
    DieCutExpert trimExpert(*dieCut->RunMachine());
    trimExpert.UseDesign();
    EXPECT_TRUE(Texts(trimExpert, &CVacMoldDieCutExpert::CheckDistanceToMold).empty()) << c.Name;
    EXPECT_TRUE(Texts(trimExpert, &CVacMoldDieCutExpert::CheckEnclosesAllAndSingle).empty()) << c.Name;
    EXPECT_TRUE(Texts(trimExpert, &CVacMoldDieCutExpert::CheckCoveringMoldLine).empty()) << c.Name;
    dieCut->RunMachine()->SetSFR(nullptr);

    // Asked again: the part uses the die cutter now, nothing to ask.
    dialogs.Messages.clear();
    bool passed = false;
    EXPECT_TRUE(RunCheck(&CVacMoldExpert::CheckTrimLinePresent, &passed).empty()) << c.Name;
    EXPECT_TRUE(passed) << c.Name;

    // One undo step takes the whole trim line away.
    EXPECT_GT(Top()->UndoList->GetCount(), undoBefore) << c.Name;
    // Exactly one Undo is called. If the trim line had been recorded in several steps, some of its
    // lines would be left and the count would not be 0.
    Top()->Undo();
    EXPECT_EQ(LinesOf(mtVacMoldDieCut), 0) << c.Name;
    EXPECT_GT(LinesOf(mtVacMold), 0) << c.Name;
  }
}

TEST_F(VacMoldExpertTest, TheTrimLineIsSingleEnclosesAllAndKeepsItsDistance) {
  MoldRect(0, 0, 100, 80, 20);
  // Each side lies 20 mm outside the mold, between the 10 needed at first and the 25 asked for
  // later.
  Rectangle(-20, -20, 120, 100, kThroughCut, mtVacMoldDieCut);
  PlainRecord& cutterRecord = *cutter;
  PlainSingleFabRecord record(&cutterRecord, dieCut->RunMachine());
  dieCut->RunMachine()->SetSFR(&record);
  DieCutExpert expert(*dieCut->RunMachine());
  expert.UseDesign();
  EXPECT_TRUE(Texts(expert, &CVacMoldDieCutExpert::CheckEnclosesAllAndSingle).empty());
  EXPECT_TRUE(Texts(expert, &CVacMoldDieCutExpert::CheckCoveringMoldLine).empty());
  EXPECT_TRUE(Texts(expert, &CVacMoldDieCutExpert::CheckDistanceToMold).empty()) << "20 mm off, 10 needed";

  // The drawing stays as it is and the same expert is used again. Only the needed distance grows
  // past the 20 mm present, so the check must read the limit each time it runs.
  cutterRecord.Properties[5] = 25;
  std::vector<AnsiString> texts = Texts(expert, &CVacMoldDieCutExpert::CheckDistanceToMold);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Error: Selected lines are too close to each other for material specified.\nPlease set distance "
                      "to at least " + Len(25) + ".");

  // A second trim line beside the first.
  Rectangle(200, 0, 300, 80, kThroughCut, mtVacMoldDieCut);
  texts = Texts(expert, &CVacMoldDieCutExpert::CheckEnclosesAllAndSingle);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Only one line for this machine is allowed.\nPlease revise the design.");
  // The record is taken back before the last part, which looks only at whether the line encloses
  // the mold and needs no distance.
  dieCut->RunMachine()->SetSFR(nullptr);

  // A trim line inside the mold's outline does not enclose it.
  FreshDesign();
  MoldRect(0, 0, 100, 80, 20);
  // This is a single trim line, so the rule of one line is kept and only the enclosing rule can be
  // broken.
  Rectangle(20, 20, 80, 60, kThroughCut, mtVacMoldDieCut);
  DieCutExpert inside(*dieCut->RunMachine());
  inside.UseDesign();
  EXPECT_EQ(Texts(inside, &CVacMoldDieCutExpert::CheckEnclosesAllAndSingle),
            std::vector<AnsiString>{"Selected line must enclose all other lines.\nPlease revise the design."});
}

TEST_F(VacMoldExpertTest, TheTrimLineOfACopiedOutlineFollowsTheLineItWasCopiedFrom) {
  // The mold's outline drawn in the Bottom view and brought into the Top view; the line there has
  // grown since, the copy has not.
  auto* bottom = dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(vBottom));
  ASSERT_NE(bottom, nullptr);
  CCircle* source = bottom->AddCircleForMachine(mtVacMold, true, 50, 40, 30);
  CDrawingPrim* copy = Top()->InsertCopyOfPrim(source);
  ASSERT_NE(copy, nullptr);
  // The link is what leads from the copy back to its source. It is made while both circles still
  // have a radius of 30.
  copy->LinkToCopySource(source);
  // Only the source grows, so the two possible answers differ: 35 + 10 = 45 from the source, 30 +
  // 10 = 40 from the copy.
  source->Radius = 35;
  CDrawingPrim* added = AddAutomaticTrimLine(owner, copy, 10);
  ASSERT_NE(added, nullptr);
  // The result may be a group holding one circle or the circle itself; both are accepted, and
  // anything else ends the test at the next line.
  CCircle* trim = dynamic_cast<CCircle*>(added->GetItemsCount() == 1 ? added->GetItem(0) : added);
  ASSERT_NE(trim, nullptr);
  EXPECT_NEAR(trim->Radius, 45, 1e-9) << "the allowance off the line in the Bottom view, not off its stale copy";
  EXPECT_NEAR(trim->PositionX, 50, 1e-9);
  // The size comes from the source, but the line belongs to the copy's view, so the Bottom view
  // must stay without one.
  EXPECT_EQ(LinesOf(mtVacMoldDieCut), 1) << "drawn in the view of the copy";
  EXPECT_EQ(bottom->CountLinesOfMachine(mtVacMoldDieCut, true), 0);
}

TEST_F(VacMoldExpertTest, TheTrimLinesDistanceIsMeasuredOnlyBetweenLinesDrawnInTheView) {
  // A trim line 5 mm off the mold where the die cutter needs 10: an error only when both lines are
  // the view's own; a copy from another view or a linked outline is measured where it is drawn.
  enum Copy { kNone, kTrimCopied, kTrimLinkedOutline, kMoldCopied };
  struct Case {
    const char* Name;
    Copy Which;
    bool Reported;
  };
  // The geometry is the same in all four cases, so the marks set on the two lines alone decide
  // whether the distance is reported.
  const Case cases[] = {{"both drawn here", kNone, true},
                        {"the trim line copied from the Bottom view", kTrimCopied, false},
                        {"the trim line a linked outline", kTrimLinkedOutline, false},
                        {"the mold's outline copied from the Bottom view", kMoldCopied, false}};
  PlainSingleFabRecord record(cutter, dieCut->RunMachine());
  dieCut->RunMachine()->SetSFR(&record);
  for (const Case& c : cases) {
    FreshDesign();
    // This local name hides the fixture's machine of the same name: inside the loop it means the
    // outline.
    CGroup* mold = MoldRect(0, 0, 100, 80, 20);
    CGroup* trim = Rectangle(-5, -5, 105, 85, kThroughCut, mtVacMoldDieCut);
    // Only the mark of a copy is set. Nothing is drawn in the Bottom view, so the check has to go
    // by the mark.
    if (c.Which == kTrimCopied) trim->CopySourceIdent = 990001;
    if (c.Which == kTrimLinkedOutline) trim->Linked = trim->Auxiliary = true;
    if (c.Which == kMoldCopied) mold->CopySourceIdent = 990002;
    DieCutExpert expert(*dieCut->RunMachine());
    expert.UseDesign();
    const std::vector<AnsiString> texts = Texts(expert, &CVacMoldDieCutExpert::CheckDistanceToMold);
    EXPECT_EQ(texts.size(), c.Reported ? 1u : 0u) << c.Name;
  }
  dieCut->RunMachine()->SetSFR(nullptr);
}

TEST_F(VacMoldExpertTest, TheMoldsMillingChecksRunOnTheMillWithTheMoldLentToIt) {
  Mill();
  Tool().SetMaterialCode(91);
  // Read before any check runs, so that the mill's state afterwards can be compared with what it
  // had at first.
  const std::int32_t ownMTI = mill->GetLentState().MTI;
  // One note for each call of a check family: which machine the expert held at that moment and
  // what the mill had been lent.
  struct Seen {
    CMachineTool* Machine = nullptr;
    CMill* Mill = nullptr;
    std::int32_t MTI = 0, Material = 0;
  };
  std::vector<Seen> seen;
  TMillingCheckFamilies families;
  // Stands in for the real milling checks. It writes down the state while the check is running,
  // because the loan is over by the time Run returns, and it returns true so that nothing is
  // reported.
  auto look = [this, &seen](CMillingExpert& expert) {
    seen.push_back({expert.GetMachineTool(), expert.GetMillMachine(), mill->GetLentState().MTI,
                    mill->GetLentState().MaterialCode});
    return true;
  };
  // All four families get the same recorder, so whichever check runs, its call ends up in one
  // list.
  families.HeightsDifferFromOuter = families.SideEdgeAngles = families.NearEdges = families.HolesTangentToEdge = look;
  const TMillingCheckFamilies previous = SetMillingCheckFamilies(families);
  MoldRect(0, 0, 100, 80, 20);
  CRunnableExpert<CVacMoldToolExpert> expert(Tool());
  expert.UseDesign();
  using TCheck = bool (CMillingExpert::*)();
  for (TCheck check : {&CMillingExpert::CheckHeightsDifferFromOuter, &CMillingExpert::CheckSideEdgeAngles,
                       &CMillingExpert::CheckNearEdges, &CMillingExpert::CheckHolesTangentToEdge}) {
    // Cleared for each check, so the notes of an earlier one cannot satisfy the assertion for the
    // next.
    seen.clear();
    expert.Run(check, memNormal);
    ASSERT_FALSE(seen.empty()) << "once per view";
    for (const Seen& s : seen) {
      EXPECT_EQ(s.Machine, mill.get()) << "the mill is the expert's machine while the check runs";
      EXPECT_EQ(s.Mill, mill.get());
      EXPECT_EQ(s.MTI, 12) << "the mold is lent to the mill";
      EXPECT_EQ(s.Material, 91);
    }
    // The loan must end with each check. An expert left on the mill, or a mill left with the
    // mold's number, would carry over into the next check.
    EXPECT_EQ(expert.GetMachineTool(), &Tool()) << "and the mold again afterwards";
    EXPECT_EQ(mill->GetLentState().MTI, ownMTI) << "the mill has its own back";
  }
  // The recorder refers to a list local to this test, so the former families are put back before
  // that list is gone.
  SetMillingCheckFamilies(previous);
}

TEST_F(VacMoldExpertTest, TheMoldsHeightLiesWithinTheMoldMillsLimits) {
  // The two properties bound the height from 5 to 50 mm.
  PlainRecord& moldMill = owner.Fabricators.Add(12, 40, {{7, 5}, {10, 50}});
  PlainSingleFabRecord record(&moldMill, &Tool());
  Tool().SetSFR(&record);
  struct Case {
    double Height;
    const char* Expected;
  };
  // 60 lies above the upper bound of 50, 3 lies below the lower bound of 5, and 20 lies between
  // them and passes.
  const Case cases[] = {{60, "Error: Part is too high ("}, {3, "Error: Part height is too small ("}, {20, nullptr}};
  for (const Case& c : cases) {
    FreshDesign();
    MoldRect(0, 0, 100, 80, c.Height);
    CRunnableExpert<CVacMoldToolExpert> expert(Tool());
    expert.UseDesign();
    std::vector<AnsiString> texts;
    for (TExpertError* error : expert.Run(&CVacMoldToolExpert::CheckBoundaryDimensions, memNormal))
      texts.push_back(error->FMessage);
    if (c.Expected == nullptr) {
      EXPECT_TRUE(texts.empty()) << c.Height;
      continue;
    }
    ASSERT_EQ(texts.size(), 1u) << c.Height;
    EXPECT_TRUE(StartsWith(texts[0], c.Expected)) << texts[0];
  }
  // The record is a local variable while the tool belongs to the fixture and outlives it, so the
  // pointer is withdrawn here.
  Tool().SetSFR(nullptr);
}
