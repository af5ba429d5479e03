// The finisher's expert on the works object: its eight checks with their modes and classes, run
// afresh every time; the powder-coat colour for every finishing process; the smallest thickness
// of brushing and mechanical finishes; the corner radius against the offer's limits; a method
// offered only by an inactive fabricator; the material rules; the part size per piece against
// the offer's limits with the method's name only among several methods; the analysis notices of
// the electrical contact and the powder coat's sheen. Errors belong to the offer they were
// found with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/circular.h"
#include "forming/finisher_expert.h"
#include "foundation/unit_text.h"
#include "sheet/support/runnable_expert.h"
#include "support/finisher_fixture.h"

namespace {

using namespace finisher_test;

using Expert = CRunnableExpert<CFinisherExpert>;

// One reported error: its message, class and the offer it belongs to ("" for none).
struct Reported {
  std::string Message;
  std::uint8_t Class = 0;
  std::string Machine;
};

// Drives one check at a time through Run: the method's process is bound to the finisher and to a
// new expert, the method's offers become the expert's records, and the errors come back as plain
// values. Tests first Choose the methods and set the part's state, because Run reports a failure
// when the method has no process.
class FinisherChecksTest : public FinisherWorksTest {
protected:
  // The offers go in before the plate, and each test then starts with one 100 x 60 mm piece. Tests
  // that need other pieces clear the drawing first.
  FinisherChecksTest() {
    UseOffers(Offers());
    Plate(0, 0, 100, 60);
  }
  // Offers are keyed by method ID: 93 carries the radius limits and 20 the size limits the tests
  // below count on. Changing a figure here means changing the expected limits in those tests.
  virtual std::map<int, Offer> Offers() {
    Offer round;
    round.GenericMin1 = 0.5;  // inches: 12.7 mm
    round.GenericMax1 = 1.0;  // 25.4 mm
    Offer small;
    // These limits are in metres, unlike the radius limits above: 0.1 and 0.3 appear in the size
    // messages as 100 mm and 300 mm.
    small.MaxX = 0.1;
    small.MaxY = 0.3;
    return {{93, round}, {20, small}};
  }

  // Runs the check for the process of the method as a validation in the mode runs it, with the
  // offers of the method as the records.
  std::vector<Reported> Run(bool (CFinisherExpert::*check)(), int methodID, std::uint8_t mode = memNormal,
                            bool* passed = nullptr, bool withRecords = true) {
    TManufacturingProcess* process = Process(methodID);
    // EXPECT is used because a gtest ASSERT can only return from a void function; the null test
    // below does the early return instead.
    EXPECT_NE(process, nullptr) << "method " << methodID << " is not chosen";
    if (process == nullptr) return {};
    Finisher().SetMfgProcess(process);
    // A new expert for each run keeps the errors of one run out of the next, so tests can call Run
    // repeatedly and count what comes back.
    Expert expert(Finisher());
    expert.SetProcess(process);
    const std::vector<CSingleFabRecord*> records = withRecords ? Records(methodID) : std::vector<CSingleFabRecord*>{};
    // A vector of record pointers does not convert to a vector of interface pointers, so the range
    // constructor converts them one by one.
    expert.SetSingleFabRecords(std::vector<IExpertFabRecord*>(records.begin(), records.end()));
    std::vector<Reported> reported;
    // Text, class and machine are copied out here because the expert ends with this function. An
    // error bound to no offer gets an empty Machine.
    for (TExpertError* error : expert.Run(check, mode, passed))
      reported.push_back({error->FMessage, error->FErrorClass,
                          error->SFR != nullptr ? std::string(error->SFR->GetMachineText()) : std::string()});
    // The finisher outlives the run, so its record is reset and the next run does not start with
    // one left over from this run.
    Finisher().SetSFR(nullptr);
    return reported;
  }
  // Keeps the order in which the errors were reported, which the size test relies on when it
  // compares whole lists. The run always has the method's records.
  std::vector<std::string> Messages(bool (CFinisherExpert::*check)(), int methodID, std::uint8_t mode = memNormal) {
    std::vector<std::string> texts;
    for (const Reported& r : Run(check, methodID, mode)) texts.push_back(r.Message);
    return texts;
  }
};

// Expected messages take their lengths from the library's formatter, so the tests do not spell out
// a unit or a number of decimals.
std::string Length(double mm) { return FormatLengthInDisplayUnitsDefault(mm); }

TEST_F(FinisherChecksTest, EightDesignChecksSixErrorsAndTwoAnalysisWarningsEachRunAfresh) {
  Choose({20});
  Expert expert(Finisher());
  const auto registered = expert.DesignRegistrations();
  using E = CFinisherExpert;
  // The position matters: registration i is compared with entry i, so a check added or moved in
  // the expert has to be added or moved here too.
  const std::vector<bool (E::*)()> order = {&E::CheckPowderCoatColor,    &E::CheckMinThickness,
                                            &E::CheckCornerRadius,       &E::CheckAvailability,
                                            &E::CheckMaterialCompatibility, &E::CheckPartSize,
                                            &E::CheckElectricalContact,  &E::CheckPowderCoatGloss};
  // This has to stop the test on a mismatch, since the loop indexes both lists with the same i.
  ASSERT_EQ(registered.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Both sides are bound to the same expert object, so equality means the same member function
    // on the same object.
    EXPECT_EQ(registered[i].Method, CheckMethod(static_cast<CFinisherExpert*>(&expert), order[i])) << i;
    // The two notices come last, at indexes 6 and 7; the six before them are errors that run in
    // normal and price modes.
    const bool notice = i >= 6;
    EXPECT_EQ(registered[i].Modes, notice ? AnalyzeModes : NormalAndPriceModes) << i;
    EXPECT_EQ(registered[i].Class, notice ? ecWarning : ecError) << i;
  }
  // This walks the expert's complete list of checks and not just the design registrations, so
  // checks of other levels are passed over.
  for (int i = 0; i < expert.GetChecksCount(); ++i) {
    if (expert.GetCheck(i)->FLevel == elDesign) {
      EXPECT_TRUE(expert.GetCheck(i)->FAlwaysRun) << i;
    }
  }
}

// The check looks at all the methods chosen for the part and not only at the process it runs for:
// brush 20 fails when powder coat 50 is chosen beside it without a colour, and passes when it is
// chosen alone.
TEST_F(FinisherChecksTest, APowderCoatWithoutColourStopsEveryFinishingProcessAtEachOffer) {
  struct Case {
    const char* Name;
    std::vector<int> Methods;
    const char* Colour;
    // The method whose process and offers the check runs with; it has to be one of Methods, or Run
    // finds no process.
    int Checked;
    bool Fails;
  } cases[] = {
      {"the powder coat itself", {50, 20}, "", 50, true},
      {"a brush beside it", {50, 20}, "", 20, true},
      {"a colour chosen", {50, 20}, "9005", 20, false},
      {"a colour not in stock is a colour", {50}, "1234", 50, false},
      {"no powder coat", {20}, "", 20, false},
  };
  for (const Case& c : cases) {
    Choose(c.Methods);
    Finisher().FPowderCoatColor = c.Colour;
    const std::vector<Reported> reported = Run(&CFinisherExpert::CheckPowderCoatColor, c.Checked);
    if (!c.Fails) {
      EXPECT_TRUE(reported.empty()) << c.Name;
      continue;
    }
    ASSERT_EQ(reported.size(), 1u) << c.Name;
    EXPECT_EQ(reported[0].Message,
              "Error: The color of the Powder Coat is not specified.\nPlease choose a color in Job | Settings | "
              "Finishing.");
    EXPECT_EQ(reported[0].Class, ecError);
    // The machine text joins the fabricator and the method, so checking method 20 gives F101-20
    // even though powder coat 50 caused the error.
    EXPECT_EQ(reported[0].Machine, "F101-" + std::to_string(c.Checked)) << "the error belongs to the offer";
  }
}

// The minimum depends on the method, and a method without one passes at any thickness tried here.
// For 65 the limit is 0.004 x 25.4 = 0.1016 mm: 0.1015 is short by just the allowance and passes,
// while 0.1 is short by 0.0016 and fails.
TEST_F(FinisherChecksTest, BrushingAndMechanicalFinishesNeedTheirThickness) {
  struct Case {
    int Method;
    double Thickness;
    bool Fails;
  } cases[] = {
      {65, 0.1, true},     // 0.004 in = 0.1016 mm
      {65, 0.1016, false},  // exactly the minimum
      {65, 0.1015, false},  // within the 0.0001 mm allowance
      {66, 0.6, true},     // 0.025 in = 0.635 mm
      {70, 0.01, false},   // a brush the table does not name
      {50, 0.01, false},   // no brush at all
  };
  for (const Case& c : cases) {
    Choose({c.Method});
    Part().SetThickness(c.Thickness);
    const std::vector<std::string> messages = Messages(&CFinisherExpert::CheckMinThickness, c.Method);
    // Only the number of errors is compared in the loop; the wording is checked once below.
    EXPECT_EQ(messages.size(), c.Fails ? 1u : 0u) << c.Method << " at " << c.Thickness;
  }
  Choose({65});
  Part().SetThickness(0.05);
  // The message quotes the full minimum of 0.1016 mm, not the minimum less the allowance.
  EXPECT_EQ(Messages(&CFinisherExpert::CheckMinThickness, 65),
            std::vector<std::string>{"Error: \"Brush - Surface brush\" cannot be used because part thickness is too "
                                     "small (" + Length(0.05) + "). Consider removing this finishing method using Job | "
                                     "Settings | Finishing or increasing part thickness above " + Length(0.1016) +
                                     " using Job | Material."});
}

// The limits come from the offer of method 93 in inches and are compared with a radius in
// millimetres: 0.5 x 25.4 = 12.7 and 1.0 x 25.4 = 25.4. Radii of exactly 12.7 and 25.4 pass, while
// 0.01 mm beyond either one fails.
TEST_F(FinisherChecksTest, TheCornerRadiusStaysWithinTheOffersLimitsBothIncluded) {
  Choose({93});
  struct Case {
    double Radius;
    // Selects the expected outcome: empty for no error, otherwise which of the two messages must
    // appear.
    const char* Expected;
  } cases[] = {{12.7, ""}, {25.4, ""}, {18.0, ""}, {12.69, "small"}, {25.41, "large"}};
  for (const Case& c : cases) {
    Finisher().FCornerRoundingRadius = c.Radius;
    const std::vector<std::string> messages = Messages(&CFinisherExpert::CheckCornerRadius, 93);
    if (std::string(c.Expected).empty()) {
      EXPECT_TRUE(messages.empty()) << c.Radius;
    } else if (std::string(c.Expected) == "small") {
      EXPECT_EQ(messages, std::vector<std::string>{"Error: Specified corner rounding radius (" + Length(c.Radius) +
                                                   ") is too small.\nPlease enlarge to at least " + Length(12.7) +
                                                   " using Job | Settings | Finishing."});
    } else {
      EXPECT_EQ(messages, std::vector<std::string>{"Error: Specified corner rounding radius (" + Length(c.Radius) +
                                                   ") is too large.\nPlease limit it to " + Length(25.4) +
                                                   " using Job | Settings | Finishing."});
    }
  }
  // Another method's offer has no radius to check.
  Choose({60});
  // 100 mm is far above the largest radius of method 93, so silence here shows that the limit is
  // not applied to method 60.
  Finisher().FCornerRoundingRadius = 100.0;
  EXPECT_TRUE(Messages(&CFinisherExpert::CheckCornerRadius, 60).empty());
}

TEST_F(FinisherChecksTest, AMethodOfferedOnlyByAnInactiveFabricatorIsNotAvailable) {
  Choose({30, 20});
  // The availability question is first put to an expert that was given no records, then the check
  // itself is run for the error it reports.
  Expert expert(Finisher());
  EXPECT_FALSE(expert.IsMethodAvailable(30));
  EXPECT_TRUE(expert.IsMethodAvailable(20));
  const std::vector<Reported> reported = Run(&CFinisherExpert::CheckAvailability, 30);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].Message, "Error: Polish - Mirror polish is not available.");
  EXPECT_EQ(reported[0].Machine, "F103-30") << "the error belongs to the inactive fabricator's offer";
  // Without records of the run the error is the method's, whatever offer the finisher was
  // priced at last.
  Finisher().SetSFR(Records(20).front());
  // The mode and the null result pointer are spelled out only to reach the last argument, which
  // leaves the expert without records.
  const std::vector<Reported> unbound = Run(&CFinisherExpert::CheckAvailability, 30, memNormal, nullptr, false);
  ASSERT_EQ(unbound.size(), 1u);
  EXPECT_EQ(unbound[0].Machine, "");
  EXPECT_TRUE(Messages(&CFinisherExpert::CheckAvailability, 20).empty());
}

TEST_F(FinisherChecksTest, TheMaterialRulesNameTheMethodsFullName) {
  Choose({60});
  Part().FRawMaterialCode = 1;  // aluminium
  Expert expert(Finisher());
  // The predicate and the check are tested on the same state, so the rule and the error it leads
  // to have to agree.
  EXPECT_FALSE(expert.IsMethodCompatibleWithMaterial(60));
  EXPECT_EQ(Messages(&CFinisherExpert::CheckMaterialCompatibility, 60),
            std::vector<std::string>{"Error: Selected finishing method Mechanical - Bead blast is not compatible with "
                                     "the material you selected.\nPlease change finishing method (Job | Settings | "
                                     "Finishing) or material selection (Job | Material)."});
  // Only the material changes and the method stays chosen, so the error has to go away because of
  // the material alone.
  Part().FRawMaterialCode = 2;  // stainless steel
  EXPECT_TRUE(Messages(&CFinisherExpert::CheckMaterialCompatibility, 60).empty());
}

class FinisherSizeTest : public FinisherChecksTest {
protected:
  // The base constructor has already placed a 100 x 60 mm plate; it is removed so that the tests
  // report only on their own pieces.
  FinisherSizeTest() { Top().ClearAll(); }
};

// A piece fits if either orientation stays within 100 x 300 mm. 300 x 100 fits when turned, but
// 300.1 x 100 fails both ways, since 300.1 exceeds either limit.
TEST_F(FinisherSizeTest, APieceMayBeTurnedToFitAndEachPieceTooLargeIsReported) {
  const std::string limit = Length(100) + " x " + Length(300);
  struct Case {
    const char* Name;
    // Each plate is left, bottom, right, top in millimetres, so {600, 0, 920, 100} is a piece of
    // 320 x 100.
    std::vector<std::vector<double>> Plates;
    std::vector<std::string> Sizes;  // of the pieces reported
  } cases[] = {
      {"turned to fit", {{0, 0, 300, 100}}, {}},
      {"a tenth of a millimetre too long", {{0, 0, 300.1, 100}}, {Length(300.1) + " x " + Length(100)}},
      {"two pieces too large, one fits",
       {{0, 0, 301, 100}, {400, 0, 450, 50}, {600, 0, 920, 100}},
       {Length(301) + " x " + Length(100), Length(320) + " x " + Length(100)}},
  };
  for (const Case& c : cases) {
    // Pieces of the previous case would be reported again if they stayed in the drawing.
    Top().ClearAll();
    for (const auto& p : c.Plates) Plate(p[0], p[1], p[2], p[3]);
    Choose({20});
    bool passed = true;
    const std::vector<Reported> reported = Run(&CFinisherExpert::CheckPartSize, 20, memNormal, &passed);
    std::vector<std::string> messages;
    for (const Reported& r : reported) messages.push_back(r.Message);
    std::vector<std::string> expected;
    // The size is printed as drawn, width first, even when turning the piece was considered. The
    // two spaces before "Finish" surround the method's name, which is empty while only one method
    // is chosen.
    for (const std::string& size : c.Sizes)
      expected.push_back("Error: Part size (" + size + ") is too large for the  Finish machine. Maximum dimension is " +
                         limit + ".\nPlease revise your design.");
    // Whole lists are compared, so the errors must also follow the order of the pieces, with the
    // fitting 50 x 50 piece adding none.
    EXPECT_EQ(messages, expected) << c.Name;
    for (const Reported& r : reported) EXPECT_EQ(r.Machine, "F101-20") << c.Name;
  }
}

TEST_F(FinisherSizeTest, AmongSeveralMethodsTheMessageNamesTheOffersMethod) {
  // At 400 mm the piece exceeds the 300 mm limit in either orientation, so exactly one error is
  // certain.
  Plate(0, 0, 400, 100);
  Choose({60, 20});
  const std::vector<std::string> messages = Messages(&CFinisherExpert::CheckPartSize, 20);
  ASSERT_EQ(messages.size(), 1u);
  // Only the method's own name is expected here, without the "Brush - " in front that the full
  // name carries elsewhere.
  EXPECT_NE(messages[0].find("too large for the Satin brush Finish machine."), std::string::npos) << messages[0];
}

// The contact notice depends on the method and on a thru hole: method 11 gets it without a hole
// and loses it with one, while brush 20 never needs a contact. The sheen notice depends on the
// method alone, with the hole in those cases keeping the contact notice away.
TEST_F(FinisherChecksTest, TheContactAndSheenNoticesComeOnlyInAnAnalysis) {
  struct Case {
    int Method;
    bool Hole;
    // Expected messages of the two checks. The single word "contact" stands for one notice whose
    // wording is not compared, so only the first case checks the full text.
    std::vector<std::string> Contact, Sheen;
  } cases[] = {
      {50, false,
       {"You specified a finishing method \"Powder coat - Powder coat\" which requires an electrical contact during "
        "processing. Ideally contact occurs inside a hole but no thru holes exist in your design. The contact point "
        "will have a visible mark. Consider adding a hole or use comments to machinist to specify location of "
        "electrical contact."},
       {}},
      {11, false, {"contact"}, {}},
      {11, true, {}, {}},
      {20, false, {}, {}},
      {82, true, {}, {"You specified a Glossy powder coating. Consider using Textured which is less susceptible to "
                      "imperfections."}},
      {77, true, {}, {"You specified a Matte powder coating. Consider using Textured which is less susceptible to "
                      "imperfections."}},
  };
  for (const Case& c : cases) {
    // The drawing is rebuilt for each case, or a hole from an earlier case would silence the
    // contact notice in a later one.
    Top().ClearAll();
    Plate(0, 0, 100, 60);
    if (c.Hole) {
      // The circle sits in the middle of the 100 x 60 plate and is given to the laser cutter.
      // Because it is added straight to the drawing, the used machines are updated, the part is
      // marked outdated and its manufacturing drawings are dropped before the checks look for a
      // hole.
      Top().AddCircle(50, 30, 5)->SetLineMachineTool(mtLaserCutter);
      Part().UpdateUsedMachines();
      Part().SetAllOutdated(true);
      Part().FreeManufacturingDrawings();
    }
    Choose({c.Method});
    Finisher().FPowderCoatColor = "9005";
    const std::vector<Reported> contact = Run(&CFinisherExpert::CheckElectricalContact, c.Method, memAnalyze);
    // This has to stop the test on a mismatch, because the next step reads the first entry of both
    // lists.
    ASSERT_EQ(contact.size(), c.Contact.size()) << c.Method;
    if (!contact.empty() && c.Contact[0] != "contact") {
      EXPECT_EQ(contact[0].Message, c.Contact[0]);
    }
    for (const Reported& r : contact) EXPECT_EQ(r.Class, ecWarning);
    std::vector<std::string> sheen;
    for (const Reported& r : Run(&CFinisherExpert::CheckPowderCoatGloss, c.Method, memAnalyze)) sheen.push_back(r.Message);
    EXPECT_EQ(sheen, c.Sheen) << c.Method;
    // Neither is checked while the design is validated or priced.
    for (std::uint8_t mode : {memNormal, memPrice}) {
      EXPECT_TRUE(Run(&CFinisherExpert::CheckElectricalContact, c.Method, mode).empty()) << c.Method;
      EXPECT_TRUE(Run(&CFinisherExpert::CheckPowderCoatGloss, c.Method, mode).empty()) << c.Method;
    }
  }
}

}  // namespace
