// The fixed-tool punch's expert: the checks it registers (specifications, the part thickness,
// narrow places as errors, short distances as advice), the sheet thickness against the press's
// properties 7 and 10 (only once the part fits the press), the part thickness against nothing
// and against the stock (one report, also without stock), and its texts.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/unit_text.h"
#include "sheet/punch_expert.h"
#include "support/punch_fixture.h"
#include "support/runnable_expert.h"

namespace {

using RunnablePunchExpert = CRunnableExpert<CPunchFixedExpert>;

// The fixture sets up one press, one part and one expert that agree with each other. A test then
// changes a single thickness or size and runs one check through Boundary() or Thickness(), so
// whatever is reported comes from that change.
class PunchExpertTest : public PunchTest {
protected:
  // Part and stock both start at 2.0 mm, inside the press's 0.5 to 6.35 mm, so neither thickness
  // check has anything to report until a test changes a value.
  PunchExpertTest() {
    owner.Thickness = job.Part.Thickness = 2.0;
    owner.Shaped.Thickness = 2.0;
    Run().SetSFR(&record);
    expert = std::make_unique<RunnablePunchExpert>(Run());
    expert->UseDesign();
    Plate(100, 50);
  }
  // The run belongs to the base fixture and outlives record, a member of this class, so its
  // pointer is cleared before record is destroyed.
  ~PunchExpertTest() override { Run().SetSFR(nullptr); }

  std::vector<TExpertError*> Boundary() {
    // The cast spells out the signature wanted, bool without arguments, so an overload of the same
    // name cannot make the member pointer ambiguous.
    return expert->Run(static_cast<bool (CExpert::*)()>(&CExpert::CheckBoundaryDimensions), memNormal);
  }
  std::vector<TExpertError*> Thickness() {
    return expert->Run(&CBasicPunchExpert::CheckPartThicknessSpecified, memNormal);
  }

  // The press: sheets from 0.5 to 6.35 mm, plates up to 1200 x 1200 mm.
  PlainRecord press{63, {{5, 6}, {6, 6}, {7, 0.5}, {8, 1200}, {9, 1200}, {10, 6.35}, {11, 0.127}}};
  // Holds the address of press, so press is declared first and is destroyed after it.
  PlainSingleFabRecord record{&press, nullptr};
  std::unique_ptr<RunnablePunchExpert> expert;
};

}  // namespace

TEST_F(PunchExpertTest, ItRegistersTheSpecificationsThePartThicknessAndTheSheetChecks) {
  expert->RegisterAllChecks();
  std::vector<CExpertCheck*> specifications;
  CExpertCheck* thickness = nullptr;
  CExpertCheck* narrow = nullptr;
  CExpertCheck* distances = nullptr;
  // The base pointers give CheckMethod an object of the same class as the member it is paired
  // with.
  auto* self = static_cast<CExpert*>(expert.get());
  auto* sheet = static_cast<CSheetExpert*>(expert.get());
  for (int i = 0; i < expert->GetChecksCount(); ++i) {
    CExpertCheck* check = expert->GetCheck(i);
    // Collected in registration order, which the indexed comparisons below rely on. The other
    // checks are looked up by method, so their position is free.
    if (check->FLevel == elSpecifications) specifications.push_back(check);
    if (check->FMethod == CheckMethod(static_cast<CBasicPunchExpert*>(expert.get()),
                                      &CBasicPunchExpert::CheckPartThicknessSpecified))
      thickness = check;
    if (check->FMethod == CheckMethod(sheet, &CSheetExpert::CheckNarrowRegions)) narrow = check;
    if (check->FMethod == CheckMethod(sheet, &CSheetExpert::CheckDistanceBetweenRegions)) distances = check;
  }
  ASSERT_EQ(specifications.size(), 2u);
  EXPECT_TRUE(specifications[0]->FMethod == CheckMethod(self, &CExpert::CheckSpecificationsSet));
  EXPECT_TRUE(specifications[1]->FMethod == CheckMethod(self, &CExpert::CheckTolerancesAchievable));
  for (CExpertCheck* check : specifications) EXPECT_TRUE(check->FModes == NormalAndPriceModes);
  ASSERT_NE(thickness, nullptr);
  EXPECT_EQ(thickness->FLevel, elDesign);
  EXPECT_TRUE(thickness->FModes == NormalPriceAnd3DModes);
  // A narrow place blocks pricing; a short distance is only told by an analysis, as advice.
  ASSERT_NE(narrow, nullptr);
  EXPECT_TRUE(narrow->FModes == NormalAndPriceModes);
  EXPECT_EQ(narrow->FErrorClass, ecError);
  ASSERT_NE(distances, nullptr);
  EXPECT_TRUE(distances->FModes == AnalyzeModes);

  AnsiString text;
  expert->GetLineDistanceMessage(text);
  // The raw template is compared: both %s places, the measured distance and then the minimum, are
  // still unfilled.
  EXPECT_EQ(text,
            "Distance between selected lines (%s) may be too small.\nConsider revising the design so the minimum "
            "distance is %s for chosen material and material thickness.");
  expert->GetNarrowRegionMessage(text);
  EXPECT_EQ(text.rfind("Error: Selected line(s) are too narrow", 0), 0u) << text;
  expert->GetInnerLinesMessage(text);
  EXPECT_EQ(text,
            "Error: Punch Fixed designs do not permit nested shapes (internal holes or cutouts).\nPlease revise your "
            "design or use another machine.");
}

TEST_F(PunchExpertTest, TheSheetMustLieWithinThePressesThicknessLimits) {
  struct Case {
    double Thickness;
    const char* Start;  // of the message; empty when the sheet passes
    double Limit;
  };
  // Both limits are inclusive, and rounding noise is tolerated: 1e-10 mm over 6.35 passes, while
  // 1e-6 mm over is reported.
  const Case cases[] = {
      {6.35, "", 0},
      {6.35 + 1e-10, "", 0},
      {6.35 + 1e-6, "Error: Material sheet thickness is too large for ", 6.35},
      {0.5, "", 0},
      {0.5 - 1e-6, "Error: Material sheet thickness is too small for ", 0.5},
      {3.0, "", 0},
  };
  for (const Case& c : cases) {
    // Only the owner's thickness changes; the stock and job.Part stay at 2.0, so the check must be
    // reading the owner's value.
    owner.Thickness = c.Thickness;
    const std::vector<TExpertError*> errors = Boundary();
    if (*c.Start == '\0') {
      EXPECT_TRUE(errors.empty()) << c.Thickness;
      continue;
    }
    ASSERT_EQ(errors.size(), 1u) << c.Thickness;
    const AnsiString& message = errors[0]->FMessage;
    EXPECT_EQ(message.rfind(c.Start, 0), 0u) << message;
    // The message has to give both figures: the sheet's own thickness just before a closing
    // bracket, and the limit it breaks after "than".
    EXPECT_NE(message.find(FormatLengthInDisplayUnitsDefault(c.Thickness) + ")"), AnsiString::npos) << message;
    EXPECT_NE(message.find(" than " + FormatLengthInDisplayUnitsDefault(c.Limit)), AnsiString::npos) << message;
    EXPECT_TRUE(errors[0]->FCorrection.HasManualCorrection);
    EXPECT_EQ(errors[0]->FCorrection.ManualCommand, 48);
  }
}

TEST_F(PunchExpertTest, APartTooLargeForThePressIsToldThatAloneInThatRun) {
  owner.Thickness = 10.0;  // too thick as well
  // 1500 mm exceeds the 1200 mm plate limit both ways. The size is tested first and ends the run,
  // so the 10 mm sheet, also over 6.35 mm, goes unmentioned until the size is put right.
  job.Part.AddPiece({1500, 1500, 10}, {1500, 1500, 10});
  const std::vector<TExpertError*> errors = Boundary();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage.find("sheet thickness"), AnsiString::npos) << errors[0]->FMessage;
}

TEST_F(PunchExpertTest, APartWithoutThicknessOrOtherThanItsStockIsToldOnce) {
  struct Case {
    const char* Name;
    double Part, Stock;
    bool Told;
  };
  // The last row fails twice, as 0.0 is no thickness and also differs from 3.0, yet the count must
  // stay at one.
  const Case cases[] = {
      {"the stock's thickness", 2.0, 2.0, false},
      {"no thickness", 0.0, 2.0, true},
      {"another thickness than the stock", 3.0, 2.0, true},
      // Both failed: still one report.
      {"no thickness and a stock of some", 0.0, 3.0, true},
  };
  for (const Case& c : cases) {
    owner.Thickness = c.Part;
    owner.Shaped.Thickness = c.Stock;
    const std::vector<TExpertError*> errors = Thickness();
    ASSERT_EQ(errors.size(), c.Told ? 1u : 0u) << c.Name;
    if (!c.Told) continue;
    // The wording is the same for a thickness that is given but differs from the stock, such as
    // 3.0 against 2.0.
    EXPECT_EQ(errors[0]->FMessage, "Error: Part thickness has not been specified.\nPlease specify using Job | Material.")
        << c.Name;
    EXPECT_EQ(errors[0]->FCorrection.ManualCommand, 48) << c.Name;
  }
}

namespace {

// A part whose material has no stock chosen yet.
class NoStockOwner : public PlainOwner {
public:
  TShapedMaterial* GetShapedMaterial() override { return nullptr; }
};

}  // namespace

TEST_F(PunchExpertTest, APartWithoutStockIsToldOnceInsteadOfStoppingTheProgram) {
  NoStockOwner bare;
  bare.Thickness = 2.0;
  // The design is only borrowed; the fixture goes on owning it.
  bare.Design = design.get();
  // The fixture's own punch is tied to an owner with stock, so this case needs a second machine
  // built on bare.
  std::unique_ptr<CPunch> machine = NewMachine<CPunch>(bare, 3);
  RunnablePunchExpert noStock(*machine->RunMachine());
  noStock.UseDesign();
  // With 2.0 mm given, the part's own thickness passes, so the single report can only come from
  // the null stock.
  const std::vector<TExpertError*> errors =
      noStock.Run(&CBasicPunchExpert::CheckPartThicknessSpecified, memNormal);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage, "Error: Part thickness has not been specified.\nPlease specify using Job | Material.");
}
