// What the mill says in words: its specification lines for each purpose (the tolerance rows, the
// milling, machine and quenching rows, the summary's name-only lines), its 13 capability fields,
// the fabricator instructions with tool counts and numbered fixtures, the quality notes, the test
// pieces and the machining note, and the Manual / CNC description of a fabricator's mill.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/info_rich_text.h"
#include "drawing/drawing_states.h"
#include "foundation/streams.h"
#include "foundation/unit_text.h"
#include "jobs/support/records_fixture.h"
#include "machines/costing_texts.h"
#include "machines/material_records.h"
#include "machines/support/plain_shop.h"
#include "mill/mill.h"
#include "mill/mill_price_calc.h"

using namespace works_test;

namespace {

// A mill whose raw material the test gives.
class TextsMill : public CMill {
public:
  using CMill::CMill;
  // Null until a test points Material at a record. Only the quenching test does, so the other
  // tests run on a mill without a raw material.
  TRawMaterial* GetRawMaterial() override { return Material; }
  TRawMaterial* Material = nullptr;
};

// Passes of two tools on the top and one on the bottom, with the fixtures it recommends.
class FacesSequence : public IMillOperationSequence {
public:
  void Build() override {}
  TMillSequenceTiming CalculateTiming() override { return {}; }
  std::int32_t CountNCWords() override { return 0; }
  // Three passes on face 0, one on face 1 and none elsewhere, so just two faces count as machined.
  int GetPassCount(std::uint8_t face) override { return face == 0 ? 3 : face == 1 ? 1 : 0; }
  TMillPass GetPass(std::uint8_t face, int index) override {
    TMillPass pass;
    // On face 0 the indexes 0, 1, 2 give tools 3, 4, 3, and face 1 uses tool 3 again: four passes
    // with two different tools. The tool counts expected in the instructions test rest on this
    // pattern.
    pass.ToolCode = face == 0 ? 3 + index % 2 : 3;
    pass.CutLength = 100;
    pass.Timing = {10, 1, 1, 12};
    return pass;
  }
  // Clears the caller's list for whichever face is asked. The fixtures a test gives come out
  // through GetRecommendedFixtures alone.
  void GetFixtures(std::uint8_t, std::vector<TFixtureType>& fixtures) override { fixtures.clear(); }
  std::vector<AnsiString> GetRecommendedFixtures() override { return Fixtures; }
  std::vector<AnsiString> Fixtures;
};

// Stands in as the program-wide composer for as long as it lives. The constructor registers it and
// the destructor leaves no composer registered, so when two overlap the later one is current, and
// destroying either clears the registration.
class Composer : public IFabInfoComposer {
public:
  Composer() { SetFabInfoComposer(this); }
  ~Composer() override { SetFabInfoComposer(nullptr); }
  CInfoRE& GetInfoRE() override { return View; }
  // Stores nothing and reports no line index. Lines() reads View alone, so text handed to AddLine
  // would be absent from what the tests compare.
  std::int32_t AddLine(const AnsiString&, const AnsiString&, std::int32_t, double) override { return -1; }
  bool AddComponentLine(const AnsiString&, std::int32_t, std::int32_t*, bool, double) override { return false; }
  std::vector<AnsiString> Lines() const {
    std::vector<AnsiString> lines;
    for (std::int32_t i = 0; i < View.GetLineCount(); ++i) lines.push_back(View.GetLine(i));
    return lines;
  }
  CInfoLineBuffer View;
};

// Gives each test a mill with known tolerances and finish, and helpers that put it into a given
// state: Classify for turned or milled, Bind for the fabricator's machine, MachineTopAndBottom for
// a sequence with its tools counted. The helpers are independent, and a test that skips one sees
// the mill without that information.
class MillTextsTest : public RecordsTest {
protected:
  MillTextsTest() {
    // The kind is registered before the first Mill() call below, because Mill() expects the works'
    // mill to be a TextsMill.
    RegisterMachineKind(mtMill, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      return NewMachine<TextsMill>(owner, mti);
    });
    Mill().FAccuracy = 0.02;
    Mill().FFaceChangeAccuracy = 0.05;
    Mill().SetSurfaceFinish(1.6);
  }
  ~MillTextsTest() override {
    // Runs in the destructor's body, while Record, Bound and Material still exist. Members are
    // destroyed only after the body, so the works go before the records the mill was pointed at.
    DestroyWorks();
    // The factory is set through a free function and would otherwise carry over into the next
    // test.
    SetMillSequenceFactory(nullptr);
  }

  TextsMill& Mill() { return Machine<TextsMill>(mtMill); }
  // The cast is to a reference, so a calculator of another type throws std::bad_cast instead of
  // giving a null pointer.
  CMillPriceCalculator& Calculator() { return dynamic_cast<CMillPriceCalculator&>(*Mill().GetPriceCalculator()); }

  // The turned and milled flags as the settings block stores them, kept until the drawing changes.
  void Classify(bool turned, bool milled) {
    std::vector<std::uint8_t> block;
    // Appends the raw bytes of a value in the machine's own byte order. The argument's type alone
    // decides how many bytes are written, which is why the calls below spell out the integer
    // types: an int16 adds two bytes, a uint8 one.
    auto put = [&block](const auto value) {
      std::uint8_t raw[sizeof value];
      std::memcpy(raw, &value, sizeof value);
      block.insert(block.end(), raw, raw + sizeof value);
    };
    // From here on the order and width of the fields must match what LoadFromStream reads, since
    // one field of the wrong size shifts all that follow. Everything but the two flags is either a
    // fixed number or read back from the mill, so loading keeps the tolerances, finish and choices
    // already set.
    put(std::int32_t{1001});
    put(Mill().FAccuracy);
    put(Mill().FFaceChangeAccuracy);
    put(std::int32_t{kMillSettingsVersion});
    put(Mill().GetSurfaceFinish());
    put(std::int16_t{Mill().GetSettings().MachineAllSurfaces});
    put(std::uint8_t{Mill().GetSettings().MachinePreCutSurfaces});
    put(static_cast<std::uint8_t>(turned));
    put(std::uint8_t{Mill().GetSettings().AllowManualMachine});
    put(static_cast<std::uint8_t>(milled));
    TMemoryStream stream(block);
    // A fatal assertion in a helper leaves only the helper. If this one fails, the line below is
    // skipped but the calling test goes on.
    ASSERT_FALSE(Mill().LoadFromStream(stream));
    // Comes after the load: with the slot marked unchanged, the turned flag just loaded stands and
    // is not worked out again from the drawing.
    Part().GetDrawingStates()->SetChanged(kTurnedStateSlot, false);
  }
  // The fabricator's mill bound to the mill, its control type given (-1: the property missing).
  void Bind(int controlType) {
    // Key 58 is in the map even for -1, which is then stored as the value -1.0.
    Record = std::make_unique<PlainRecord>(41, std::map<int, double>{{58, static_cast<double>(controlType)}});
    Bound = std::make_unique<PlainSingleFabRecord>(Record.get(), &Mill());
    // The fixture owns both records and the mill is given a plain pointer. Binding again destroys
    // the earlier pair, so the mill must be handed the new pointer each time.
    Mill().SetSFR(Bound.get());
  }
  // The part machined on its top (two tools) and its bottom (one), priced far enough to know it.
  void MachineTopAndBottom(std::vector<AnsiString> fixtures) {
    // The fixtures are captured by value because the factory stays registered after this call has
    // returned and its argument is gone.
    SetMillSequenceFactory([fixtures](CCollectionDrawingContainer&, CMill&) {
      auto sequence = std::make_unique<FacesSequence>();
      sequence->Fixtures = fixtures;
      return sequence;
    });
    ASSERT_NE(Mill().BuildOperationSequence(Design()), nullptr);
    // Needs the sequence built just above. It counts the tools per face, and without it the mill
    // would be in the state that the test of the setup views before any tool census examines.
    Calculator().CollectUsedTools();
  }

  std::vector<TMachineSpecification> Lines(std::uint8_t purpose) {
    std::vector<TMachineSpecification> lines;
    Mill().GetSpecifications(lines, purpose);
    return lines;
  }
  static std::vector<std::string> Names(const std::vector<TMachineSpecification>& lines) {
    std::vector<std::string> names;
    for (const TMachineSpecification& line : lines) names.push_back(line.Name);
    return names;
  }
  // Gives the first line with the name, or null when there is none. The pointer leads into the
  // list passed in, so a result taken from a temporary Lines(...) is good only within the same
  // full expression.
  static const TMachineSpecification* Find(const std::vector<TMachineSpecification>& lines, const std::string& name) {
    for (const TMachineSpecification& line : lines)
      if (line.Name == name) return &line;
    return nullptr;
  }

  std::unique_ptr<PlainRecord> Record;
  std::unique_ptr<PlainSingleFabRecord> Bound;
  TRawMaterial Material;
};

// ---------------------------------------------------------------- specification lines

TEST_F(MillTextsTest, EachPurposeListsItsRowsInOrder) {
  // All surfaces are milled, so no sheet curvature line leads the lists, and no raw material is
  // set, so no quenching row ends them. The pre-cut edges are left out on purpose: the summary
  // then drops their row, while the other purposes keep it with "No".
  Classify(false, true);
  Mill().SetMachineAllSurfaces(true);
  Mill().SetMachinePreCutSurfaces(false);
  Mill().SetAllowManualMachine(true);
  Bind(2);
  // Taken from the program's own formatter, so this test checks that the finish is passed on, not
  // how a roughness is written.
  const std::string finish = FormatRoughness(1.6, true);
  struct Case {
    std::uint8_t Purpose;
    std::vector<std::string> Names;
  } const cases[] = {
      {spPricingInfo,
       {"Tolerance within one face", "Tolerance of repositioning to a new face", "Surface finish",
        "Mill raw sheet surfaces", "Machine sawed and sheared edges", "Mill with ATC"}},
      // One setup view: nothing to reposition.
      {spFabricatorInfo,
       {"Views used", "Tolerance within one face", "Surface finish", "Mill raw sheet surfaces",
        "Machine sawed and sheared edges", "Mill with ATC"}},
      {spSpecsPanel,
       {"Tolerance within one face", "Tolerance of repositioning to a new face", "Surface finish",
        "Raw sheet surfaces are to be milled", "Allow machining using manual (non-CNC) machine"}},
      {spPlanExport,
       {"Tolerance within one face", "Tolerance of repositioning to a new face", "Surface finish",
        "Mill raw sheet surfaces", "Machine sawed and sheared edges", "Mill with ATC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Purpose));
    const std::vector<TMachineSpecification> lines = Lines(c.Purpose);
    EXPECT_EQ(Names(lines), c.Names);
    EXPECT_EQ(Find(lines, "Tolerance within one face")->Value, "0.02 mm");
    EXPECT_EQ(Find(lines, "Surface finish")->Value, finish);
    // The fabricator's list has no such row here, so its value is checked only where the row
    // exists.
    if (const TMachineSpecification* repositioning = Find(lines, "Tolerance of repositioning to a new face")) {
      EXPECT_EQ(repositioning->Value, "0.05 mm");
    }
    for (const TMachineSpecification& line : lines) {
      // Name-only lines are the summary's alone, and they carry the integer 1.
      EXPECT_EQ(line.Kind, c.Purpose == spSpecsPanel && line.Value.empty() ? 1 : 0) << line.Name;
      EXPECT_TRUE(line.Note.empty());
      if (c.Purpose == spSpecsPanel) {
        EXPECT_NE(line.Value, "Yes") << line.Name;
        EXPECT_NE(line.Value, "No") << line.Name;
      }
    }
  }
  // With all surfaces asked for and pre-cut edges not, the two rows show both answers.
  EXPECT_EQ(Find(Lines(spPricingInfo), "Mill raw sheet surfaces")->Value, "Yes");
  EXPECT_EQ(Find(Lines(spPricingInfo), "Machine sawed and sheared edges")->Value, "No");
  // The row is present even without a sequence; only its value is empty.
  EXPECT_EQ(Find(Lines(spFabricatorInfo), "Views used")->Value, "") << "not priced yet";
}

TEST_F(MillTextsTest, TheMachineRowSaysWhetherTheBoundMillHasAToolChanger) {
  // Controls 0 and 1 mean no tool changer, 2 and 3 mean there is one. The flags choose the row's
  // name independently of that: turned alone gives the lathe, both give lathe and mill.
  struct Case {
    bool Turned, Milled;
    int Control;  // property 58; -2 no record bound
    const char* Name;
    const char* Value;
  } const cases[] = {
      {false, true, 0, "Mill with ATC", "No"},         {false, true, 1, "Mill with ATC", "No"},
      {false, true, 2, "Mill with ATC", "Yes"},        {false, true, 3, "Mill with ATC", "Yes"},
      {true, false, 2, "Lathe with ATC", "Yes"},       {true, true, 1, "Lathe and Mill with ATC", "No"},
      {false, true, -2, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Turned) + std::to_string(c.Milled) + " " + std::to_string(c.Control));
    Classify(c.Turned, c.Milled);
    if (c.Control == -2) {
      // It used to stop the program: no fabricator machine is bound while the specifications page
      // or a plan not priced yet asks.
      Mill().SetSFR(nullptr);
    } else {
      Bind(c.Control);
    }
    const std::vector<TMachineSpecification> lines = Lines(spPricingInfo);
    int machineRows = 0;
    for (const TMachineSpecification& line : lines)
      if (line.Name.find("with ATC") != std::string::npos) {
        // The rows are counted, so a second machine row fails the test as surely as a missing one.
        // With nothing bound the count must be 0.
        ++machineRows;
        EXPECT_EQ(line.Name, c.Name);
        EXPECT_EQ(line.Value, c.Value);
      }
    EXPECT_EQ(machineRows, c.Name != nullptr ? 1 : 0);
    // A part that is only turned has no milling rows.
    EXPECT_EQ(Find(lines, "Mill raw sheet surfaces") != nullptr, c.Milled);
    EXPECT_EQ(Find(lines, "Machine sawed and sheared edges") != nullptr, c.Milled);
  }
  Mill().SetSFR(nullptr);
}

TEST_F(MillTextsTest, TheSummaryNamesWhatIsAskedAndTheOtherPurposesSayYesOrNo) {
  Classify(false, true);
  // The quenching row depends on the raw material, so the mill needs both the flag and the pointer
  // to this record.
  Material.NeedsQuenching = 1;
  Mill().Material = &Material;
  Mill().SetMachineAllSurfaces(true);
  Mill().SetMachinePreCutSurfaces(true);
  Mill().SetAllowManualMachine(true);
  Bind(2);
  std::vector<std::string> nameOnly;
  for (const TMachineSpecification& line : Lines(spSpecsPanel))
    if (line.Kind == 1) nameOnly.push_back(line.Name);
  EXPECT_EQ(nameOnly, (std::vector<std::string>{"Raw sheet surfaces are to be milled",
                                                "All sawed and sheared edges are to be milled",
                                                "Allow machining using manual (non-CNC) machine",
                                                "Quenching-Immerse in kerosene needed"}));
  const std::vector<TMachineSpecification> breakdown = Lines(spPricingInfo);
  ASSERT_NE(Find(breakdown, "Quenching-Immerse"), nullptr);
  EXPECT_EQ(Find(breakdown, "Quenching-Immerse")->Value, "Yes");
  EXPECT_EQ(Find(breakdown, "Machine sawed and sheared edges")->Value, "Yes");
  // The permission for a manual machine is a row of the summary only. The price breakdown omits it
  // even though it is granted here.
  EXPECT_EQ(Find(breakdown, "Allow machining using manual (non-CNC) machine"), nullptr);

  // Nothing asked: the summary holds no name-only line.
  Material.NeedsQuenching = 0;
  Mill().SetMachineAllSurfaces(false);
  Mill().SetMachinePreCutSurfaces(false);
  Mill().SetAllowManualMachine(false);
  // The tolerance and finish rows remain, with values and kind 0; every row that only names a
  // request has gone.
  for (const TMachineSpecification& line : Lines(spSpecsPanel)) EXPECT_EQ(line.Kind, 0) << line.Name;
  Mill().SetSFR(nullptr);
}

TEST_F(MillTextsTest, TheSheetCurvatureLineStandsWhereTheRawSheetIsKept) {
  struct Case {
    bool Turned, AllSurfaces;
    std::uint8_t Purpose;
    bool Curvature;
  } const cases[] = {{false, false, spPricingInfo, true},   {false, false, spSpecsPanel, true},
                     {false, false, spFabricatorInfo, true}, {false, false, spPlanExport, false},
                     {false, true, spPricingInfo, false},    {true, false, spPricingInfo, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Turned) + std::to_string(c.AllSurfaces) + " " + std::to_string(c.Purpose));
    Classify(c.Turned, !c.Turned);
    Mill().SetMachineAllSurfaces(c.AllSurfaces);
    const std::vector<TMachineSpecification> lines = Lines(c.Purpose);
    // front() on an empty list is undefined, so the test must stop here if there are no lines.
    ASSERT_FALSE(lines.empty());
    // The line has two possible captions and either is accepted, but it must be the first of the
    // list.
    const bool first = lines.front().Name == "Sheet curvature" ||
                       lines.front().Name == "Max sheet curvature radius after fabrication";
    EXPECT_EQ(first, c.Curvature) << lines.front().Name;
  }
}

TEST_F(MillTextsTest, APricedPartNamesItsViewsAndTheRepositioningTolerance) {
  Classify(false, true);
  // Faces 0 and 1 become "Top, Bottom". With two setup views the part is repositioned, which
  // brings back the tolerance row that the fabricator's list lacks for an unpriced part.
  MachineTopAndBottom({});
  const std::vector<TMachineSpecification> lines = Lines(spFabricatorInfo);
  ASSERT_NE(Find(lines, "Views used"), nullptr);
  EXPECT_EQ(Find(lines, "Views used")->Value, "Top, Bottom");
  EXPECT_NE(Find(lines, "Tolerance of repositioning to a new face"), nullptr);
}

// A price run's first price asks for the machined faces before anything has counted the tools:
// it counts the sequence's faces as every later price does (it once found none and left the face
// setups out of the first plan's price).
TEST_F(MillTextsTest, TheSetupViewsAreTheSequencesFacesBeforeAnyToolCensus) {
  // The factory is set here directly because MachineTopAndBottom would also count the tools, and
  // this test needs the state before that.
  SetMillSequenceFactory([](CCollectionDrawingContainer&, CMill&) { return std::make_unique<FacesSequence>(); });
  ASSERT_NE(Mill().BuildOperationSequence(Design()), nullptr);
  Calculator().BeginParamsCache();
  // Confirms the precondition: the two answers below cannot come from a census.
  EXPECT_EQ(Calculator().GetToolCensus(), nullptr);
  EXPECT_EQ(Calculator().GetViewsWithLinesCount(), 2);
  EXPECT_EQ(Calculator().GetMachinedFaces(), (std::vector<std::uint8_t>{0, 1}));
}

TEST_F(MillTextsTest, TheThirteenCapabilityFieldsKeepTheirPlaces) {
  // The stale entry shows that the list is replaced. If the fields were appended, there would be
  // 14 and each would sit one place too late.
  std::vector<TTechFieldDef> fields{{"stale", "stale"}};
  Mill().GetTechFields(fields);
  ASSERT_EQ(fields.size(), 13u);
  EXPECT_EQ(fields[0].Caption, "Max.rot.speed (RPM)");
  EXPECT_EQ(fields[0].Description, "Spindle maximal rotation speed (RPM)");
  // These places stay in the list with empty texts, so the fields after them keep their indexes.
  for (int i : {1, 2, 3}) {
    EXPECT_EQ(fields[i].Caption, "") << i;
    EXPECT_EQ(fields[i].Description, "") << i;
  }
  EXPECT_EQ(fields[4].Caption, "Machine type");
  EXPECT_EQ(fields[5].Description,
            "Machine control type. 0 - Manual milling machine; 1 - Manual CNC milling machine; 2 - Full CNC milling "
            "machine");
  EXPECT_EQ(fields[6].Caption, fields[6].Description);
  EXPECT_EQ(fields[8].Description, "Automatic tool changer (ATC) available");
  EXPECT_EQ(fields[12].Caption, "Use part blank finish operation");
}

// ---------------------------------------------------------------- the fabricator information

TEST_F(MillTextsTest, TheInstructionsCountTheToolsAndNumberTheFixturesAtTheirIndents) {
  Classify(false, true);
  Mill().SetMachineAllSurfaces(true);
  Bind(2);
  MachineTopAndBottom({"Mill vise on the top face", "Through-hole fixture on the bottom face"});
  Composer composer;
  // The indents 5 and 7 differ from the 60 and 20 used for fixtures, so the check at the end can
  // tell restored indents from those left behind.
  composer.View.SetFirstIndent(5);
  composer.View.SetLeftIndent(7);
  Mill().WriteFabInstructions(composer.View);
  const std::vector<AnsiString> lines = composer.Lines();
  // At least a heading, the tool count and two fixtures. This also keeps size() - 3 from wrapping
  // around below zero.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Milling");
  // The sequence's four passes give 4 changes for 2 different tools, and the 2 changes beyond the
  // first mounting of each tool are the reinstallations.
  EXPECT_EQ(lines[lines.size() - 3],
            "Cutting tools used: 2, Tool changes per workpiece: 4, Reinstallations of Tools into the tool holder: 2");
  for (std::size_t i = lines.size() - 2; i < lines.size(); ++i) {
    const TInfoParagraphAttributes& paragraph = composer.View.GetLineRecord(static_cast<std::int32_t>(i)).Paragraph;
    EXPECT_TRUE(paragraph.Numbering) << lines[i];
    EXPECT_EQ(paragraph.FirstIndent, 60);
    EXPECT_EQ(paragraph.LeftIndent, 20);
  }
  EXPECT_EQ(lines.back(), "Through-hole fixture on the bottom face");
  // Numbering begins with the fixtures; the tool count just before them is an ordinary paragraph.
  EXPECT_FALSE(composer.View.GetLineRecord(static_cast<std::int32_t>(lines.size()) - 3).Paragraph.Numbering);
  EXPECT_EQ(composer.View.CurrentParagraph(), (TInfoParagraphAttributes{false, 5, 7})) << "indents restored";

  // No fixtures: no numbered paragraph, the indents as they were.
  MachineTopAndBottom({});
  Composer plain;
  // Numbering is on beforehand and expected off at the end, so unlike the indents it is not put
  // back to what the caller had.
  plain.View.SetNumbering(true);
  plain.View.SetFirstIndent(3);
  Mill().WriteFabInstructions(plain.View);
  // Starts at 1 to leave out the heading.
  for (std::int32_t i = 1; i < plain.View.GetLineCount(); ++i)
    EXPECT_EQ(plain.View.GetLineRecord(i).Paragraph.FirstIndent, 3) << plain.View.GetLine(i);
  EXPECT_EQ(plain.View.CurrentParagraph(), (TInfoParagraphAttributes{false, 3, 0}));
  Mill().SetSFR(nullptr);
}

TEST_F(MillTextsTest, TheNotesAskForNoDentsWhenEverySurfaceIsMilled) {
  for (const bool all : {true, false}) {
    Classify(false, true);
    Mill().SetMachineAllSurfaces(all);
    // A new composer for each round, so its view starts without the lines of the round before.
    Composer composer;
    Mill().WriteFabNotes(composer);
    std::vector<AnsiString> expected{"Fused metal chips are unacceptable."};
    // The note about dents belongs between the other two, and the whole list is compared, so its
    // place counts as well as its presence.
    if (all) expected.push_back("Dents from clamping or otherwise are not acceptable.");
    expected.push_back("Do not use: hand tools for chamfers, grinding/sanding for rounding edges or corners, etc.");
    EXPECT_EQ(composer.Lines(), expected) << all;
  }
}

TEST_F(MillTextsTest, TestPiecesGrowWithTheQuantityAndTheMachiningNoteAnnouncesThem) {
  // No pieces for nothing ordered, one for 1 to 3 and two from 4 on; 100 shows that the number
  // stops growing.
  const struct {
    std::int32_t Quantity, Pieces;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {100, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Quantity);
    EXPECT_EQ(Mill().GetRejectsCount(c.Quantity), c.Pieces);
    // GetRejectsCount is given the quantity, but the total and the note below work from the one
    // set here. For 4 ordered the total is 4 + 2 = 6.
    Mill().SetQuantity(c.Quantity);
    EXPECT_EQ(Mill().GetTotalQuantity(), c.Quantity + c.Pieces) << "the pieces to make";
    const std::string tail = "Machining hourly cost includes tools wearing cost.";
    EXPECT_EQ(Mill().GetMachiningNote(),
              c.Pieces == 0 ? tail
                            : std::to_string(c.Pieces) + " pieces will be additionally machined for testing purposes. " +
                                  tail);
  }
}

TEST_F(MillTextsTest, AFabricatorsMillIsManualUpToAKeypadAndCNCBeyond) {
  // The lowest control that counts as CNC is 2, the same border at which the machine row starts to
  // say "Yes" to a tool changer.
  for (const auto& [control, text] : std::vector<std::pair<int, const char*>>{{0, "Manual"}, {1, "Manual"}, {2, "CNC"}}) {
    Bind(control);
    EXPECT_EQ(Mill().GetFabMachineName(Bound.get()), text) << control;
  }
  // Property 58 is required; a record without a fabricator machine is a programming error.
  Bind(-1);
  EXPECT_THROW(Mill().GetFabMachineName(Bound.get()), Exception);
  // Passed as an argument only and never bound to the mill, so it may end with the test.
  PlainSingleFabRecord empty(nullptr, &Mill());
  EXPECT_THROW(Mill().GetFabMachineName(&empty), EAssertionFailed);
  Mill().SetSFR(nullptr);
}

}  // namespace
