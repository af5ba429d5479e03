// The tapping machine on the plain shop with a laser: the tap chosen for a tapping circle (the
// diameter's and the pitch's tolerances), the hole of a tapping circle and the tapping circle of a
// hole, the needed-taps text and list, the status and note texts, the parameters' blocks against
// bytes packed by python3's struct, the regions of a working copy for the model and the preview,
// the expert's checks with their corrections, and the price calculator's times, face changes
// (their breakdown rows) and predrilling, with no preparation step.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/info_rich_text.h"
#include "foundation/app_info.h"
#include "foundation/number_text.h"
#include "drawing/component_stream.h"
#include "forming/tap.h"
#include "forming/tap_expert.h"
#include "forming/tap_price_calc.h"
#include "mill/cut_tool_library.h"
#include "mill/support/catalogue_fixture.h"
#include "pricing/support/pricing_job.h"
#include "sheet/support/beam_fixture.h"
#include "sheet/support/fixture_bytes.h"

namespace {

using RunnableTapExpert = CRunnableExpert<CTapExpert>;

class TestTap : public CTap {
public:
  TestTap(IMachineOwner& owner, std::int32_t mti) : CTap(owner, mti) {
    FExpertClass = [](CMachineTool& machine) { return std::make_unique<RunnableTapExpert>(machine); };
  }
};

// A mill stand-in: only its type matters to the tapper.
class PlainMill : public CRunFabricationMachine {
public:
  PlainMill(IMachineOwner& owner, std::int32_t mti) : CRunFabricationMachine(owner, mti) { FMTT = mtMill; }
};

class TapPricingJob : public PlainPricingJob {
public:
  CCollectionDrawingContainer* GetManufacturingDrawing() override { return Design; }
  CCollectionDrawingContainer* Design = nullptr;
};

sheet_test::Bytes Fixture(const std::string& name) { return sheet_test::Fixture(name, "forming/tap_blocks_fixtures.py"); }

// M6 x 1 (6 mm, drill 5 mm, working length 0.75 in), M8 x 1.25 and 1/4-20 UNC.
std::string TapTables() {
  using mill_test::TapRow;
  mill_test::ToolRow m6 = TapRow(21, "M6", "M", "0.23622", "0.03937008", "0.19685");
  m6.Length = "0.75";
  mill_test::ToolRow m8 = TapRow(22, "M8", "M", "0.31496", "0.0492126", "0.267717");
  m8.Length = "0.875";
  mill_test::ToolRow unc = TapRow(23, "1/4", "U", "0.25", "20", "0.201");
  unc.Abbreviation = "UNC";
  return mill_test::ToolsSection({m6, m8, unc});
}

class TapTest : public BeamTest {
protected:
  TapTest() {
    RegisterTapParamsClass();
    previousJob_ = SetPricingJob(&pricingJob);
    previousConstants_ = SetRealConstantSource([](const AnsiString& name) { return name == "DrilledHolesCharge" ? 0.12 : 0.0; });
    pricingJob.Design = design.get();
    tapMachine = &owner.Fabricators.Add(19, 55, {{11, 0.1}, {12, 0.1}, {19, 60.0}, {17, 30.0}});
    UseTables(TapTables());
    tap = NewMachine<TestTap>(owner, 19);
    owner.Shop[mtTap] = tap.get();
    works.Machines[mtTap] = tap.get();
    owner.SetPartMachines({laser.get(), tap.get()});
    SetThickness(3.0);
  }
  ~TapTest() override {
    SetRealConstantSource(std::move(previousConstants_));
    SetPricingJob(previousJob_);
  }

  // A laser hole and a tapping circle around it with the thread's settings.
  CCircle* Hole(double cx, double cy, double diameter, std::uint8_t code = mtLaserCutter) {
    return Circle(cx, cy, diameter / 2.0, kThroughCut, code);
  }
  CCircle* TapCircle(double cx, double cy, double diameter, std::uint8_t type = kThreadMetric, double pitch = 1.0,
                     std::uint8_t hand = 1) {
    CCircle* circle = Top()->AddCircleForMachine(mttTapper, true, cx, cy, diameter / 2.0);
    SetUndoTracked(circle, true);
    CTapParams* params = TapParamsOf(circle);
    EXPECT_NE(params, nullptr);
    if (params != nullptr) {
      params->Thread.ThreadType = type;
      params->Thread.Pitch = pitch;
      params->Thread.LastFlag = hand;
    }
    return circle;
  }
  // The plate the holes lie in.
  CGroup* Plate() { return Rectangle(0, 0, 100, 60, kThroughCut, mtLaserCutter); }
  RunnableTapExpert& Expert() {
    auto* expert = dynamic_cast<RunnableTapExpert*>(tap->GetExpert());
    expert->UseDesign();
    return *expert;
  }

  TapPricingJob pricingJob;
  PlainRecord* tapMachine = nullptr;
  std::unique_ptr<TestTap> tap;

private:
  IPricingJob* previousJob_ = nullptr;
  TRealConstantSource previousConstants_;
};

TEST_F(TapTest, TheTapIsChosenByDiameterTypeAndPitchWithinTheirTolerances) {
  struct Case {
    const char* Name;
    double Diameter;
    std::uint8_t Type;
    double Pitch;
    std::int32_t Code;  // -1: none
  };
  const Case cases[] = {
      {"nominal", 6.0, kThreadMetric, 1.0, 21},
      {"0.009 over", 6.009, kThreadMetric, 1.0, 21},
      {"0.012 over", 6.012, kThreadMetric, 1.0, -1},
      {"pitch 0.00009 off", 6.0, kThreadMetric, 1.00009, 21},
      {"pitch 0.0002 off", 6.0, kThreadMetric, 1.0002, -1},
      {"other type", 6.0, kThreadUnified, 1.0, -1},
      {"inch by threads per inch", 6.35, kThreadUnified, 20.0, 23},
  };
  for (const Case& c : cases) {
    CTapParams params;
    params.Thread.ThreadType = c.Type;
    params.Thread.Pitch = c.Pitch;
    ctCutToolParams tool;
    EXPECT_EQ(tap->ChooseTap(&params, c.Diameter, tool), c.Code != -1) << c.Name;
    EXPECT_EQ(tool.Code, c.Code) << c.Name;
  }
  // Without settings only the diameter counts; the drill of the chosen tap is the hole's.
  ctCutToolParams tool;
  EXPECT_TRUE(tap->ChooseTap(nullptr, 8.0, tool));
  EXPECT_EQ(tool.Code, 22);
  CTapParams m6;
  m6.Thread.ThreadType = kThreadMetric;
  m6.Thread.Pitch = 1.0;
  EXPECT_NEAR(tap->GetRequiredHoleDiameter(&m6, 6.0), 5.0, 1e-3);
  EXPECT_DOUBLE_EQ(tap->GetRequiredHoleDiameter(&m6, 7.0), 0.0);
}

TEST_F(TapTest, TheHoleOfATappingCircleIsTheCentredLaserCircleOfTheTapsDrill) {
  Plate();
  CCircle* tapCircle = TapCircle(30, 30, 6.0);
  CCircle* hole = Hole(30, 30, 5.0);
  EXPECT_EQ(tap->FindHoleForTap(tapCircle), hole);
  EXPECT_EQ(tap->FindHoleInsideTap(tapCircle), hole);
  EXPECT_EQ(tap->GetTapCircle(hole), tapCircle);
  EXPECT_EQ(tap->GetTapCircle(tapCircle), tapCircle);
  EXPECT_TRUE(IsTappedHoleCircle(hole));
  EXPECT_FALSE(IsTappedHoleCircle(tapCircle));

  // 0.0002 off the centre is not the hole, nor is one of the router or one with a height.
  CCircle* offCentre = TapCircle(70, 30, 6.0);
  Hole(70.0002, 30, 5.0);
  EXPECT_EQ(tap->FindHoleForTap(offCentre), nullptr);
  CCircle* raised = Hole(50, 20, 5.0);
  raised->SetHeight(1, 1.0);
  EXPECT_FALSE(CTap::IsHoleForTapping(raised, false));
  EXPECT_FALSE(CTap::IsHoleForTapping(Hole(50, 45, 5.0, kRouterLine), false));
  EXPECT_TRUE(CTap::IsHoleForTapping(hole, false));
}

TEST_F(TapTest, AnOuterContourIsNoHoleForTapping) {
  CCircle* disc = Hole(0, 0, 40.0);
  Hole(5, 5, 5.0);
  EXPECT_FALSE(CTap::IsHoleForTapping(disc, false));
}

TEST_F(TapTest, TheNeededTapsListOneEntryPerTapAndCountEveryThreadedHole) {
  Plate();
  TapCircle(20, 30, 6.0);
  Hole(20, 30, 5.0);
  TapCircle(40, 30, 6.0);
  Hole(40, 30, 5.0);
  CInfoLineBuffer text;
  tap->WriteNeededTaps(text);
  ASSERT_EQ(text.GetLineCount(), 4);
  EXPECT_EQ(text.GetLine(0), "Qty of threaded holes: 2");
  EXPECT_EQ(text.GetLine(1), "1 tap needed: ");
  EXPECT_EQ(text.GetLine(2).rfind("Tap M6; Diameter: ", 0), 0u) << text.GetLine(2);
  EXPECT_NE(text.GetLine(2).find("Thread pitch: "), AnsiString::npos) << text.GetLine(2);
  EXPECT_TRUE(text.GetLineRecord(2).Paragraph.Numbering);
  EXPECT_FALSE(text.CurrentParagraph().Numbering);
  EXPECT_EQ(text.GetLine(3), "Tapped holes must be cleaned of chips.");
  EXPECT_EQ(tap->GetNeededTapsText(), "M6x1");

  // An inch tap is ordered ahead.
  TapCircle(60, 30, 6.35, kThreadUnified, 20.0);
  Hole(60, 30, 5.105);
  CInfoLineBuffer more;
  tap->WriteNeededTaps(more);
  EXPECT_EQ(more.GetLine(1),
            "2 taps needed: (including 1 non-metric tap - order now to avoid delay if not on hand)");
  EXPECT_NE(more.GetLine(3).find("Threads per inch: 20.00. "), AnsiString::npos) << more.GetLine(3);
  EXPECT_EQ(tap->GetNeededTapsText(), "M6x1, 1/4-20 UNC");

  // No tap for any circle: the count, no list, the cleaning line.
  FreshDesign();
  TapCircle(20, 30, 7.0);
  CInfoLineBuffer none;
  tap->WriteNeededTaps(none);
  ASSERT_EQ(none.GetLineCount(), 2);
  EXPECT_EQ(none.GetLine(0), "Qty of threaded holes: 1");
  EXPECT_EQ(none.GetLine(1), "Tapped holes must be cleaned of chips.");
}

TEST_F(TapTest, TheStatusAndNoteTextsNameTheTapAndTheHand) {
  CCircle* right = TapCircle(20, 30, 6.0);
  CCircle* left = TapCircle(40, 30, 6.0, kThreadMetric, 1.0, 0);
  CCircle* unknown = TapCircle(60, 30, 7.0);
  EXPECT_EQ(tap->GetLineKindText(right), "M6x1 thru");
  EXPECT_EQ(tap->GetLineKindText(left), "M6x1 thru Left Hand");
  EXPECT_EQ(tap->GetLineKindText(unknown), "");
  EXPECT_EQ(tap->GetTapNote(right), "M6 thru  RH");
  EXPECT_EQ(tap->GetTapNote(left), "M6 thru  LH");
  EXPECT_EQ(TapDescription(right), "M6 thru  RH");
}

TEST_F(TapTest, TheParametersAreWrittenAsVersion1003AndOlderBlocksReadWithTheirDefaults) {
  CTapParams params;
  params.Specified = 1;
  params.Thread.ThreadType = kThreadMetric;
  params.Thread.LastFlag = 0;
  params.Thread.NominalDiameter = 6.0;
  params.Thread.Pitch = 1.0;
  params.FullThread = 0;
  params.ThreadLength = 8.0;
  TMemoryStream out;
  params.SaveToStream(&out);
  EXPECT_EQ(out.Bytes(), Fixture("params-v1003"));

  struct Case {
    const char* Name;
    std::uint8_t Specified, Type, Hand;
    double Nominal, Pitch;
    std::uint8_t Full;
    double Length;
  };
  const Case cases[] = {
      {"params-v1003", 1, 1, 0, 6.0, 1.0, 0, 8.0},
      // Versions 1002 and 1001 keep the full-thread flag and the length of a new object.
      {"params-v1002", 1, 0, 1, 6.35, 20.0, 1, 0.0},
      {"params-v1001", 0, 2, 1, 13.7, 18.0, 1, 0.0},
      {"params-old", 1, 1, 1, 8.0, 1.25, 1, 0.0},
  };
  for (const Case& c : cases) {
    const sheet_test::Bytes bytes = Fixture(c.Name);
    TMemoryStream in(bytes);
    CTapParams read;
    read.LoadFromStream(&in);
    EXPECT_EQ(read.Specified, c.Specified) << c.Name;
    EXPECT_EQ(read.Thread.ThreadType, c.Type) << c.Name;
    EXPECT_EQ(read.Thread.LastFlag, c.Hand) << c.Name;
    EXPECT_DOUBLE_EQ(read.Thread.NominalDiameter, c.Nominal) << c.Name;
    EXPECT_DOUBLE_EQ(read.Thread.Pitch, c.Pitch) << c.Name;
    EXPECT_EQ(read.FullThread, c.Full) << c.Name;
    EXPECT_DOUBLE_EQ(read.ThreadLength, c.Length) << c.Name;
    EXPECT_EQ(in.GetPosition(), static_cast<std::int64_t>(bytes.size())) << c.Name;
  }
  // A thread running the whole hole of a part without mill lines is the sheet's thickness.
  CTapParams full;
  EXPECT_DOUBLE_EQ(full.GetThreadLength(), 3.0);
}

TEST_F(TapTest, ThePreviewTurnsTappingCirclesIntoRingsOfTheMainMachineAndTheModelLeavesThem) {
  Plate();
  TapCircle(30, 30, 6.0);
  Hole(30, 30, 5.0);
  std::unique_ptr<CCollectionDrawingContainer> copy(design->CreateManufacturingCopy(0, true));
  ASSERT_NE(copy, nullptr);
  auto* view = dynamic_cast<CMachineDrawingContainer*>(copy->GetContainer(0));

  // Mode 0 with a laser part: nothing changes; the design is never touched.
  tap->ProcessRegions(copy.get(), 0);
  EXPECT_EQ(view->GetRegionCount(mtTap), 1);
  tap->ProcessRegions(design.get(), 1);
  EXPECT_EQ(Top()->GetRegionCount(mtTap), 1);

  // Mode 1: the tapping circle becomes the laser's, height -1, build kind 2; its hole an eighth
  // of its radius, heights h/8 and 7h/8 of the thickness, build kind 1.
  CDrawingPrim* tapRegion = view->GetRegion(mtTap, 0);
  CDrawingPrim* hole = tap->FindHoleInsideTap(tapRegion);
  ASSERT_NE(hole, nullptr);
  tap->ProcessRegions(copy.get(), 1);
  EXPECT_EQ(view->GetRegionCount(mtTap), 0);
  EXPECT_EQ(tapRegion->GetLineMachineTool(), mtLaserCutter);
  EXPECT_EQ(tapRegion->HeightMode, 1);
  EXPECT_DOUBLE_EQ(tapRegion->HeightValue, -1.0);
  EXPECT_EQ(tapRegion->BuildKind, 2);
  EXPECT_DOUBLE_EQ(static_cast<CCircle*>(hole)->Radius, 0.125 * 3.0);
  EXPECT_EQ(hole->BuildKind, 1);
  EXPECT_DOUBLE_EQ(hole->HeightValue, 3.0 * 0.125);
  EXPECT_DOUBLE_EQ(hole->HeightLimit, 3.0 - 3.0 * 0.125);

  // With a mill as main machine the tapping regions leave the copy in both modes.
  PlainMill mill(owner, 1);
  owner.SetPartMachines({&mill, tap.get()});
  for (std::uint8_t mode : {0, 1}) {
    std::unique_ptr<CCollectionDrawingContainer> milled(design->CreateManufacturingCopy(0, true));
    tap->ProcessRegions(milled.get(), mode);
    EXPECT_EQ(dynamic_cast<CMachineDrawingContainer*>(milled->GetContainer(0))->GetRegionCount(mtTap), 0) << int(mode);
  }
  EXPECT_EQ(Top()->GetRegionCount(mtTap), 1);
}

TEST_F(TapTest, TheExpertReportsATappingLineThatIsNotRound) {
  Plate();
  Rectangle(20, 20, 26, 26, kThroughCut, mttTapper);
  bool passed = true;
  std::vector<TExpertError*> errors = Expert().Run(&CTapExpert::CheckHolePresent, memNormal, &passed);
  EXPECT_FALSE(passed);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front()->FMessage,
            "Error: The selected tapping line is not round.\nPlease create a round tapping line.");
  // The tap check says nothing about it.
  Expert().Run(&CTapExpert::CheckTapAvailable, memNormal, &passed);
  EXPECT_TRUE(passed);
}

TEST_F(TapTest, AMisplacedHoleIsMovedOntoTheTappingCircleInOneUndoStepAndThenPasses) {
  Top()->UndoEnabled = true;
  Plate();
  CCircle* tapCircle = TapCircle(30, 30, 6.0);
  CCircle* hole = Hole(30.5, 30, 4.0);
  dialogs.Yes = true;
  bool passed = true;
  Expert().Run(&CTapExpert::CheckHolePresent, memNormal, &passed);
  EXPECT_FALSE(passed);
  EXPECT_DOUBLE_EQ(hole->PositionX, tapCircle->PositionX);
  EXPECT_DOUBLE_EQ(hole->PositionY, tapCircle->PositionY);
  EXPECT_NEAR(hole->Radius, 2.5, 1e-3);
  Expert().Run(&CTapExpert::CheckHolePresent, memNormal, &passed);
  EXPECT_TRUE(passed);
  Top()->Undo();
  EXPECT_DOUBLE_EQ(hole->PositionX, 30.5);
  EXPECT_DOUBLE_EQ(hole->Radius, 2.0);
}

TEST_F(TapTest, AMissingHoleIsAddedWithTheTapsDrill) {
  Plate();
  TapCircle(30, 30, 6.0);
  const int before = Top()->GetRegionCount(mtLaserCutter);
  dialogs.Yes = true;
  Expert().Run(&CTapExpert::CheckHolePresent, memNormal);
  ASSERT_EQ(Top()->GetRegionCount(mtLaserCutter), before + 1);
  bool passed = false;
  Expert().Run(&CTapExpert::CheckHolePresent, memNormal, &passed);
  EXPECT_TRUE(passed);
  // Declined: the error stands and nothing is added.
  TapCircle(60, 30, 6.0);
  dialogs.Yes = false;
  Expert().Run(&CTapExpert::CheckHolePresent, memNormal, &passed);
  EXPECT_FALSE(passed);
  EXPECT_EQ(Top()->GetRegionCount(mtLaserCutter), before + 1);
}

TEST_F(TapTest, TheThreadLengthMustBeOneTurnAndWithinTheTap) {
  Plate();
  CCircle* tapCircle = TapCircle(30, 30, 6.0);
  Hole(30, 30, 5.0);
  CTapParams* params = TapParamsOf(tapCircle);
  params->FullThread = 0;
  struct Case {
    double Length;
    const char* Message;  // empty: passes
  };
  const Case cases[] = {
      {0.9, "Error: Hole is not deep ("},
      {10.0, ""},
      {19.06, "Error: Hole is too deep ("},
  };
  for (const Case& c : cases) {
    params->ThreadLength = c.Length;
    bool passed = false;
    std::vector<TExpertError*> errors = Expert().Run(&CTapExpert::CheckThreadLength, memNormal, &passed);
    EXPECT_EQ(passed, *c.Message == 0) << c.Length;
    if (*c.Message != 0 && !errors.empty()) {
      EXPECT_EQ(errors.front()->FMessage.rfind(c.Message, 0), 0u) << errors.front()->FMessage;
    }
  }
  // With a mill the too long thread is "too large".
  PlainMill mill(owner, 1);
  works.Machines[mtMill] = &mill;
  owner.Shop[mtMill] = &mill;
  owner.SetPartMachines({laser.get(), &mill, tap.get()});
  params->ThreadLength = 19.06;
  std::vector<TExpertError*> errors = Expert().Run(&CTapExpert::CheckThreadLength, memNormal);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front()->FMessage.rfind("Error: Selected internal thread depth value (", 0), 0u);
}

TEST_F(TapTest, AThreadOnABossIsExternalAndIsRemovedOnlyWhenTheUserAgrees) {
  Top()->UndoEnabled = true;
  Plate()->SetHeight(1, 5.0);
  PlainMill mill(owner, 1);
  works.Machines[mtMill] = &mill;
  owner.Shop[mtMill] = &mill;
  owner.SetPartMachines({laser.get(), &mill, tap.get()});
  TapCircle(30, 30, 6.0);
  // The tap's drill circle stands 3 mm above the plate: a boss, not a hole.
  Hole(30, 30, 5.0)->SetHeight(2, 3.0);
  const int tapping = Top()->GetRegionCount(mttTapper);
  ASSERT_EQ(tapping, 1);

  dialogs.Yes = false;
  bool passed = true;
  std::vector<TExpertError*> errors = Expert().Run(&CTapExpert::CheckMillThreadDepth, memNormal, &passed);
  EXPECT_FALSE(passed);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front()->FMessage.rfind("Error: External threading is not permitted.", 0), 0u)
      << errors.front()->FMessage;
  EXPECT_EQ(Top()->GetRegionCount(mttTapper), 1);

  dialogs.Yes = true;
  Expert().Run(&CTapExpert::CheckMillThreadDepth, memNormal);
  EXPECT_EQ(Top()->GetRegionCount(mttTapper), 0);
  Expert().Run(&CTapExpert::CheckMillThreadDepth, memNormal, &passed);
  EXPECT_TRUE(passed);
  // The removal is one undo step.
  Top()->Undo();
  EXPECT_EQ(Top()->GetRegionCount(mttTapper), 1);
}

TEST_F(TapTest, ThreadingTapChangesFaceChangesAndPredrillingArePriced) {
  CGroup* plate = Plate();
  CCircle* first = TapCircle(30, 30, 6.0);
  CCircle* firstHole = Hole(30, 30, 5.0);
  TapParamsOf(first)->FullThread = 0;
  TapParamsOf(first)->ThreadLength = 10.0;
  PricingRecord record(tapMachine, tap.get());
  tap->SetSFR(&record);
  CTapPriceCalculator calculator(*tap);
  calculator.BeginCalculation();
  TRunTimeExtra extra{};
  // M6 x 1, 10 mm: ten turns at 1 s and the 3 s of a hole.
  EXPECT_NEAR(calculator.CalcPartRunTime(extra) * 3600.0, 13.0, 1e-6);
  EXPECT_EQ(calculator.GetFaceCount(), 1);
  calculator.EndCalculation();

  // A second tap adds its threading and one tap change of 120 s.
  CCircle* second = TapCircle(60, 30, 8.0, kThreadMetric, 1.25);
  CCircle* secondHole = Hole(60, 30, 6.8);
  TapParamsOf(second)->FullThread = 0;
  TapParamsOf(second)->ThreadLength = 10.0;
  calculator.BeginCalculation();
  EXPECT_EQ(calculator.GetTapTable().size(), 2u);
  EXPECT_NEAR(calculator.CalcPartRunTime(extra) * 3600.0, 13.0 + (8.0 + 3.0) + 120.0, 1e-6);

  // The laser leaves its holes to be drilled: 2 holes of the sheet's depth, also where the
  // sheet's heights mark them through (below the sheet) and the plate at its thickness.
  const double squareInches = (3.0 * 5.0 + 3.0 * 6.8) / (25.4 * 25.4);
  for (const bool marked : {false, true}) {
    SCOPED_TRACE(marked ? "heights marked" : "no heights");
    if (marked) {
      plate->SetHeight(1, 3.0);
      firstHole->SetHeight(1, -1.0);
      secondHole->SetHeight(1, -1.0);
    }
    TMfgCost drilling;
    calculator.CalcPredrilling(drilling);
    EXPECT_NEAR(drilling.GetPartCost(), squareInches * 0.12, 1e-9);
  }
  calculator.EndCalculation();
  tap->SetSFR(nullptr);
}

TEST_F(TapTest, EveryFurtherFaceWithTappedHolesIsAFaceChangeOfTheFirstAndTheLaterParts) {
  Plate();
  TapCircle(30, 30, 6.0);
  Hole(30, 30, 5.0);
  PricingRecord record(tapMachine, tap.get());
  tap->SetSFR(&record);
  CTapPriceCalculator calculator(*tap);
  const auto minutes = [](double m) { return FormatDuration(m / 60.0); };
  // A row shows the time of one change (of one later part's changes) as its value and what it
  // charges as its amount; with one face nothing is charged and no row is shown.
  struct Row {
    AnsiString Parameter, Qty, Value, Amount;
  };
  struct Case {
    int Faces;
    std::int32_t Quantity;
    double Minutes;
    std::vector<Row> Rows;
  };
  const AnsiString first = "Face change for first part", later = "Faces change for subsequent parts";
  const Case cases[] = {
      {1, 10, 0.0, {}},
      {2, 0, 0.0, {}},
      // 2 minutes for the first part's second face, 1 for each later part's.
      {2, 1, 2.0, {{first, "1", minutes(2), minutes(2)}}},
      {2, 10, 2.0 + 9 * 1.0, {{first, "1", minutes(2), minutes(2)}, {later, "9", minutes(1), minutes(9)}}},
      {3, 10, 2 * 2.0 + 9 * 2.0, {{first, "2", minutes(2), minutes(4)}, {later, "9", minutes(2), minutes(18)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Faces << " faces, " << c.Quantity << " parts");
    for (int v = 1; v < c.Faces; ++v) {
      auto* view = dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(v));
      ASSERT_NE(view, nullptr);
      if (view->GetRegionCount(mttTapper) == 0) view->AddCircleForMachine(mttTapper, true, 50, 30, 3.0);
    }
    pricingJob.OpenInfo();
    calculator.BeginCalculation();
    EXPECT_EQ(calculator.GetFaceCount(), c.Faces);
    EXPECT_NEAR(calculator.CalcFaceChangeHours(c.Quantity) * 60.0, c.Minutes, 1e-9);
    calculator.EndCalculation();
    const auto rows = pricingJob.ColumnsOf("Face");
    ASSERT_EQ(rows.size(), c.Rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].at("Parameter"), c.Rows[i].Parameter);
      EXPECT_EQ(rows[i].at("Qty"), c.Rows[i].Qty);
      EXPECT_EQ(rows[i].at("Value"), c.Rows[i].Value);
      EXPECT_EQ(rows[i].at("Amount"), c.Rows[i].Amount);
    }
  }
  tap->SetSFR(nullptr);
}

// Threading has no drawing, programming and planning step of its own: even at a tapping machine
// with a preparation rate and time the step files an empty cost and writes nothing.
TEST_F(TapTest, TappingPricesNoPreparation) {
  Plate();
  TapCircle(30, 30, 6.0);
  Hole(30, 30, 5.0);
  tapMachine->Properties[13] = 14.0;
  tapMachine->Properties[14] = 20.0;
  tapMachine->Properties[15] = 0.5;
  PricingRecord record(tapMachine, tap.get());
  tap->SetSFR(&record);
  CTapPriceCalculator calculator(*tap);
  pricingJob.OpenInfo();
  calculator.BeginCalculation();
  TMfgCost cost(10);
  calculator.CalcPreparation(cost);
  calculator.EndCalculation();
  EXPECT_EQ(cost.GetTotal(), 0.0);
  EXPECT_EQ(cost.GetTotalTime(), 0.0);
  EXPECT_TRUE(pricingJob.ColumnsOf("Drawing, Programming, Planning").empty());
  EXPECT_TRUE(pricingJob.ColumnsOf("Review primitives").empty());
  tap->SetSFR(nullptr);
}

TEST_F(TapTest, AHoleThatCannotBeFoundIsAPriceErrorNotAFreeHole) {
  Plate();
  TapCircle(30, 30, 6.0);
  PricingRecord record(tapMachine, tap.get());
  tap->SetSFR(&record);
  CTapPriceCalculator calculator(*tap);
  calculator.BeginCalculation();
  TMfgCost drilling;
  EXPECT_THROW(calculator.CalcPredrilling(drilling), EPriceCalculation);
  calculator.EndCalculation();
  tap->SetSFR(nullptr);
}

}  // namespace
