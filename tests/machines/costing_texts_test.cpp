// What a machine costs and tells the fabricator: the price of the bound record with its node of
// the pricing-information tree, the record's entry in the fabricator information (setup and run
// lines, price components, "======"), the specification lines as text, and the sheet-curvature
// specification line.
#include <gtest/gtest.h>

#include "app/info_rich_text.h"
#include "foundation/app_info.h"
#include "foundation/number_text.h"
#include "foundation/units.h"
#include "machines/costing_texts.h"
#include "support/plain_shop.h"

namespace {

// Format(format, [first, second]) for formats of plain text, "%s" and "%<width>s".
AnsiString FormatPair(const AnsiString& format, const AnsiString& first, const AnsiString& second) {
  // Walks the format once. At a percent sign the index moves over the digits and stops on the "s",
  // which the loop's own increment then skips. The first placeholder takes the first value and
  // later ones the second. A width pads on the left and never cuts: "%8s" with "$20.00" gives two
  // spaces and the text, while a longer value is written whole.
  AnsiString out;
  int argument = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    std::size_t width = 0;
    while (std::isdigit(static_cast<unsigned char>(format[++i]))) width = width * 10 + (format[i] - '0');
    const AnsiString& value = argument++ == 0 ? first : second;
    if (value.size() < width) out += AnsiString(width - value.size(), ' ');
    out += value;
  }
  return out;
}

// Writes the money lines as the composer does and notes the component lines it is offered.
class RecordingComposer : public IFabInfoComposer {
public:
  // Installs itself as the one global composer, and the destructor sets that to null instead of
  // restoring an earlier one. Keep at most one alive at a time; the tests use blocks and helper
  // functions for this.
  RecordingComposer() { SetFabInfoComposer(this); }
  ~RecordingComposer() override { SetFabInfoComposer(nullptr); }
  CInfoRE& GetInfoRE() override { return View; }
  // A negative index appends and returns the index of the new last line; any other index inserts
  // there and is returned unchanged. The amount fills the format's first placeholder and the name
  // its second.
  std::int32_t AddLine(const AnsiString& name, const AnsiString& format, std::int32_t lineIndex, double amount) override {
    Amounts.push_back(amount);
    View.InsertLine(lineIndex < 0 ? View.GetLineCount() : lineIndex, FormatPair(format, FormatMoney(amount, 2), name));
    return lineIndex < 0 ? View.GetLineCount() - 1 : lineIndex;
  }
  // The result tells the caller whether the component belongs to the entry being composed; a test
  // clears Belongs to have it refused. The two expectations fix that the machine asks for no
  // existing line and no merging.
  bool AddComponentLine(const AnsiString& name, std::int32_t fabricatorID, std::int32_t* existingIndex, bool merge,
                        double amount) override {
    ComponentLines.push_back(name + " / " + std::to_string(fabricatorID) + " / " + FormatMoney(amount, 2));
    EXPECT_EQ(existingIndex, nullptr);
    EXPECT_FALSE(merge);
    return Belongs;
  }
  std::vector<AnsiString> Lines() const {
    std::vector<AnsiString> lines;
    for (std::int32_t i = 0; i < View.GetLineCount(); ++i) lines.push_back(View.GetLine(i));
    return lines;
  }

  CInfoLineBuffer View;
  std::vector<double> Amounts;
  std::vector<AnsiString> ComponentLines;
  bool Belongs = true;
};

// Turns every call into one string in a single list, so a test can compare contents and order of
// the pricing tree in one go. Flags appear as words only when set.
class RecordingInfo : public IPricingInfo {
public:
  void BeginCostNode(const AnsiString& row, const AnsiString& node) override { Calls.push_back("node " + row + " | " + node); }
  void AddStaticText(const AnsiString& caption, const AnsiString& text) override {
    Calls.push_back("text " + caption + text);
  }
  void BeginGrid(std::int32_t set, bool graph, bool unit) override {
    Calls.push_back("grid " + std::to_string(set) + (graph ? " graph" : "") + (unit ? " unit" : ""));
  }
  void MarkCurrentNode(bool mark) override { Calls.push_back(mark ? "mark" : "unmark"); }
  void AddTotalRow(const AnsiString& caption, const AnsiString& value) override {
    Calls.push_back("total " + caption + " = " + value);
  }
  void AppendToNodeCaption(const AnsiString& text) override { Calls.push_back("caption + " + text); }
  void FillReservedAmount(const AnsiString& text) override { Calls.push_back("reserved " + text); }
  void CloseNode() override { Calls.push_back("close"); }
  void AddParameterRow(const AnsiString& caption, const AnsiString& value, const AnsiString& unit) override {
    Calls.push_back("row " + caption + " | " + value + " | " + unit);
  }
  std::vector<AnsiString> Calls;
};

// A laser with a process name, specification lines of each kind, rejects of its own and a
// stock shape a test sets.
class LaserKind : public PlainRunMachine {
public:
  LaserKind(IMachineOwner& o, std::int32_t mti, TMachineToolTypes code) : PlainRunMachine(o, mti, code) {}
  AnsiString GetProcessName() override { return "Laser cutting"; }
  // One reject for a quantity of 2 and none for others: 2 requested parts mean 3 made, and 3
  // requested also mean 3 made, but without a reject.
  std::int32_t GetRejectsCount(std::int32_t quantity) override { return quantity == 2 ? 1 : 0; }
  // One line for each of the kinds 0, 1 and 2. As text, kind 0 becomes "Material: Steel", kind 1
  // shows its name without the value, and kind 2 is left out; the pricing rows show all three with
  // their values. The purpose is noted so that tests can check which one the caller passed.
  void GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) override {
    Purposes.push_back(purpose);
    TMachineSpecification line;
    line.Assign("Material", "Steel", 0, "");
    lines.push_back(line);
    line.Assign("Deburr all edges", "ignored", 1, "");
    lines.push_back(line);
    line.Assign("Hidden", "x", 2, "");
    lines.push_back(line);
  }
  void GetStockShape(CMaterialShape& shape) override { shape = Stock; }
  void SetFusedChipsNote(bool on) { FFusedChipsNote = on; }
  std::vector<std::uint8_t> Purposes;
  CMaterialShape Stock;
};

class CostingTextsTest : public MachinesTest {
protected:
  // The record starts without a machine because the laser doesn't exist yet; the two are then
  // linked in both directions. The process is bound as well, since its name heads the node in the
  // pricing tree.
  CostingTextsTest() : record(&fabricatorMachine, nullptr) {
    laser = NewMachine<LaserKind>(owner, 8, mtLaserCutter);
    record.Machine = laser.get();
    process.MT = laser.get();
    process.Name = "Laser Cut";
    laser->SetSFR(&record);
    laser->SetMfgProcess(&process);
    fabricatorMachine.FabricatorID = 7;
    // Setup 0.5 h for $20, 2.5 h in all for $120.
    record.SetupTime = 0.5;
    record.TotalTime = 2.5;
    record.SetupCost = 20;
    // Totals include the setup, so the run line shows the differences: 2.5 - 0.5 = 2 hours and 120
    // - 20 = 100 dollars.
    record.TotalCost = 120;
  }

  // The lines the composer got for the machining component.
  std::vector<AnsiString> MachiningLines() {
    // The composer must exist before the call, because the machine writes to the registered one. A
    // new one each time means index 0 is the setup line and index 1 the run line.
    RecordingComposer composer;
    EXPECT_TRUE(laser->WriteFabInfoComponent(5));
    return composer.Lines();
  }

  // Builds the expected line with the same format constant as the code, so a changed column layout
  // would go unnoticed here; the literal lines in the first test pin it.
  static AnsiString Money(const char* amount, const char* text) {
    return FormatPair(kFabInfoAmountFormat, amount, text);
  }

  PlainRecord fabricatorMachine{42, {}};
  PlainSingleFabRecord record;
  TManufacturingProcess process;
  std::unique_ptr<LaserKind> laser;
};

}  // namespace

TEST_F(CostingTextsTest, SetupAndRunLinesOfTheMachiningComponent) {
  EXPECT_EQ(MachiningLines(), (std::vector<AnsiString>{
                                  "           $20.00   Setup - 30 min",
                                  "          $100.00   Run - 2 hrs total for 1 part - 2 hrs each",
                              }));

  // Three parts, one of them for the rejects of two.
  owner.Quantity = 2;
  EXPECT_EQ(laser->GetRejectsText(), "2 requested + 1 reject");
  record.TotalTime = 3.5;
  EXPECT_EQ(MachiningLines()[1],
            Money("$100.00", "Run - 3 hrs total for 3 parts (2 requested + 1 reject) - 1 hr each"));
  owner.Quantity = 3;
  EXPECT_EQ(laser->GetRejectsText(), "");

  struct Case {
    double ToolChange, FaceChange;
    const char* Detail;
  } cases[] = {
      {0, 0, ""},
      {1e-11, -1e-11, ""},  // within 1e-10 of none
      {0, 0.25, " (45 min cut, 15 min face change)"},
      {0.5, 0, " (30 min cut, 30 min tool change)"},
      {0.25, 0.25, " (30 min cut, 15 min face change, 15 min tool change)"},
  };
  for (const Case& c : cases) {
    record.ToolChangeTime = c.ToolChange;
    record.FaceChangeTime = c.FaceChange;
    EXPECT_EQ(MachiningLines()[1], Money("$100.00", (AnsiString("Run - 3 hrs total for 3 parts - 1 hr each") + c.Detail).c_str()))
        << c.Detail;
  }

  // Nothing made: no time per part, and no division by zero.
  owner.Quantity = 0;
  // The change times of the last case are still set in the record, yet the detail disappears
  // together with the time per part.
  EXPECT_EQ(MachiningLines()[1], Money("$100.00", "Run - 3 hrs total for 0 parts"));

  // Every other component is left to the generic line.
  RecordingComposer composer;
  EXPECT_FALSE(laser->WriteFabInfoComponent(4));
  EXPECT_FALSE(laser->WriteFabInfoComponent(6));
  EXPECT_TRUE(composer.Lines().empty());
}

TEST_F(CostingTextsTest, TheRecordsEntryListsItsComponentsAndEndsWithARule) {
  // Component 5 is written as the setup and run lines instead of under its own name, and the zero
  // amount of component 8 gets no line. The amount offered to the composer is the sum of the
  // components: 120 + 35.5 + 0 + 4.25 = 159.75.
  record.Components = {{5, "Machining", 120}, {7, "Material", 35.5}, {8, "Nothing", 0}, {9, "Deburring", 4.25}};
  {
    RecordingComposer composer;
    laser->ComposeFabInfo(composer);
    // The line is offered for the record's fabricator, the machine named in its caption.
    EXPECT_EQ(composer.ComponentLines, (std::vector<AnsiString>{"Laser cutting (machine #42) / 7 / $159.75"}));
    EXPECT_EQ(composer.Lines(), (std::vector<AnsiString>{
                                    Money("$20.00", "Setup - 30 min"),
                                    Money("$100.00", "Run - 2 hrs total for 1 part - 2 hrs each"),
                                    Money("$35.50", "Material"),
                                    Money("$4.25", "Deburring"),
                                    "      ======   ",
                                }));
  }
  {
    // A component of another fabricator: nothing of it is written.
    RecordingComposer composer;
    composer.Belongs = false;
    laser->ComposeFabInfo(composer);
    // The component is still offered once; the refusal is what stops the rest, including the
    // closing rule.
    EXPECT_EQ(composer.ComponentLines.size(), 1u);
    EXPECT_TRUE(composer.Lines().empty());
  }
  // Without a fabricator machine the record is named by its negative ID.
  PlainSingleFabRecord maker(nullptr, laser.get());
  // This record has no components, so the amount offered is $0.00, but the accepted entry still
  // ends with its rule.
  maker.MachineID = -1;
  maker.FabID = -1;
  laser->SetSFR(&maker);
  RecordingComposer composer;
  laser->ComposeFabInfo(composer);
  EXPECT_EQ(composer.ComponentLines, (std::vector<AnsiString>{"Laser cutting (machine #-1) / -1 / $0.00"}));
  EXPECT_EQ(composer.Lines(), (std::vector<AnsiString>{"      ======   "}));
}

TEST_F(CostingTextsTest, CalculatePriceWritesTheTreeInInformationModeAndTheEntryWhileComposing) {
  CompanionLog log;
  log.Total = 157.5;
  RecordingInfo info;
  owner.PricingInfo = &info;

  // No calculator: the price is 0 and nothing is written.
  owner.InfoMode = true;
  EXPECT_EQ(laser->CalculatePrice(2), 0);
  EXPECT_TRUE(info.Calls.empty());

  // The argument of CalculatePrice reaches the calculator as its mode, which the log notes.
  // Outside information mode the price comes back and the tree stays untouched.
  laser->WithCompanions(log);
  owner.InfoMode = false;
  EXPECT_DOUBLE_EQ(laser->CalculatePrice(2), 157.5);
  EXPECT_EQ(log.CalculationModes, (std::vector<std::uint8_t>{2}));
  EXPECT_TRUE(info.Calls.empty());

  owner.InfoMode = true;
  EXPECT_DOUBLE_EQ(laser->CalculatePrice(1), 157.5);
  // The calls must come in this order. The node is opened before anything is added to it, and the
  // price then goes to three places, the total row, the node's caption and the reserved amount,
  // before the node is closed.
  EXPECT_EQ(info.Calls, (std::vector<AnsiString>{
                            "node Laser Cut (42) | 42. Laser Cut",
                            "grid 4 graph unit",
                            "mark",
                            "total Total = $157.50",
                            "caption + $157.50",
                            "reserved $157.50",
                            "close",
                        }));

  // An invalid machine (nothing to make) prices without the tree.
  info.Calls.clear();
  owner.Quantity = 0;
  laser->CalculatePrice(2);
  EXPECT_TRUE(info.Calls.empty());
  owner.Quantity = 1;

  // While the fabricator information is composed, the record's entry is written too.
  record.Components = {{7, "Material", 10}};
  // From here on a composer is registered, and that alone makes CalculatePrice write the entry;
  // information mode is off. Component 5 is missing from the record, so there are no setup and run
  // lines.
  RecordingComposer composer;
  owner.InfoMode = false;
  laser->CalculatePrice(2);
  EXPECT_EQ(composer.Lines(), (std::vector<AnsiString>{Money("$10.00", "Material"), "      ======   "}));

  laser->SetSFR(nullptr);
  // Caught by hand instead of with EXPECT_THROW so that the message can be checked for the
  // condition that failed. FAIL leaves the test if nothing was thrown.
  try {
    laser->CalculatePrice(2);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("FSFR != NULL"), AnsiString::npos);
  }
}

TEST_F(CostingTextsTest, AToolMachinesNodeTellsTheToolsQuantity) {
  CompanionLog log;
  RecordingInfo info;
  owner.PricingInfo = &info;
  owner.InfoMode = true;
  auto tool = NewMachine<PlainToolMachine>(owner, 2, mtPunch);
  tool->WithCompanions(log);
  tool->FToolQuantity = 4;
  // With no fabricator machine behind the record, the node is numbered with the record's own
  // negative MachineID, -2.
  PlainSingleFabRecord toolRecord(nullptr, tool.get());
  toolRecord.MachineID = -2;
  TManufacturingProcess toolProcess{tool.get(), "Punch Tool"};
  tool->SetSFR(&toolRecord);
  tool->SetMfgProcess(&toolProcess);
  tool->CalculatePrice(2);
  // Stops the test if fewer than two calls were made, as the next lines index the list directly.
  // The quantity must directly follow the opening of the node.
  ASSERT_GE(info.Calls.size(), 2u);
  EXPECT_EQ(info.Calls[0], "node Punch Tool (-2) | -2. Punch Tool");
  EXPECT_EQ(info.Calls[1], "text Tools quantity: 4");
}

TEST_F(CostingTextsTest, SpecificationLinesAsText) {
  RecordingComposer composer;
  // The title goes into the given view, the lines into the composer's: here the same view.
  laser->WriteFabInstructions(composer.View);
  EXPECT_EQ(composer.Lines(), (std::vector<AnsiString>{"Laser cutting", "Material: Steel", "Deburr all edges"}));
  EXPECT_TRUE(composer.View.GetLineRecord(0).Chars.Bold);
  // Bold is switched on for the title and off again before the lines, and it must not stay on for
  // whatever is written to the view next.
  EXPECT_FALSE(composer.View.GetLineRecord(1).Chars.Bold);
  EXPECT_FALSE(composer.View.CurrentChars().Bold);

  CInfoLineBuffer view;
  laser->WriteSpecLines(view);
  // WriteSpecLines writes the same lines without the title, each ended by a line break, into the
  // view it is given.
  EXPECT_EQ(view.GetText(), "Material: Steel\nDeburr all edges\n");
  EXPECT_EQ(laser->Purposes, (std::vector<std::uint8_t>{spFabricatorInfo, spFabricatorInfo}));

  // Without the flag no line is added and the count stays 3, so the note written afterwards lands
  // at index 3.
  laser->WriteFabNotes(composer);
  EXPECT_EQ(composer.View.GetLineCount(), 3);
  laser->SetFusedChipsNote(true);
  laser->WriteFabNotes(composer);
  EXPECT_EQ(composer.View.GetLine(3), "Fused metal chips are unacceptable.");
}

TEST_F(CostingTextsTest, SpecificationLinesOutsideTheFabricatorInformationAreAnInternalError) {
  // No composer is alive in this test, which is the state the assertion guards against: the lines
  // would have no view to go to. Don't add a RecordingComposer here.
  CInfoLineBuffer view;
  try {
    laser->WriteFabInstructions(view);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("glFABINFOMODE"), AnsiString::npos);
  }
  EXPECT_THROW(laser->WriteFabInfoComponent(5), EAssertionFailed);
}

TEST_F(CostingTextsTest, TheProcessRowAndItsSpecificationRows) {
  RecordingInfo info;
  owner.PricingInfo = &info;
  laser->AddInfoHeader();
  // The process name goes out as a total row with an empty value, followed by a row for each
  // specification line whatever its kind. A line of kind 1 keeps its value here, unlike in the
  // text.
  EXPECT_EQ(info.Calls, (std::vector<AnsiString>{"total Laser Cut: = ", "row Material | Steel | ",
                                                 "row Deburr all edges | ignored | ", "row Hidden | x | "}));
  EXPECT_EQ(laser->Purposes, (std::vector<std::uint8_t>{spPricingInfo}));
  info.Calls.clear();
  // A quantity of 0 makes the machine invalid, and then even the process row is left out.
  owner.Quantity = 0;
  laser->AddInfoHeader();
  EXPECT_TRUE(info.Calls.empty());
}

TEST_F(CostingTextsTest, CompositesAndToolsWriteTheirOwnLines) {
  auto composite = NewMachine<PlainComposite>(owner, 3, mtPunch);
  RecordingComposer composer;
  // The placeholder %ORDERID% is expected literally in the mark line, so it must not be replaced
  // while these lines are written.
  composite->WriteFabInstructions(composer.View);
  // The tool half first, with its lines for the fabricator; then the run half, which has none.
  EXPECT_EQ(composer.Lines(), (std::vector<AnsiString>{"Punch Fixed Tool", "Quantity of tools to be made: 1",
                                                       "After job keep tooling in storage",
                                                       "Mark tool \"Bracket for Pump Job %ORDERID%\"",
                                                       "Punch Fixed Run"}));
  EXPECT_TRUE(composer.View.GetLineRecord(0).Chars.Bold);
  EXPECT_TRUE(composer.View.GetLineRecord(4).Chars.Bold);

  CInfoLineBuffer view;
  composite->WriteSpecLines(view);
  EXPECT_EQ(view.GetLineCount(), 0);  // the run half's lines: none
  composite->Tool().WriteSpecLines(view);
  // The storage and marking lines belong to the fabricator's instructions; the specification lines
  // of the tool consist of the quantity alone.
  EXPECT_EQ(view.GetText(), "Quantity of tools to be made: 1\n");
  // A tool that is reused has no quantity to be made, so the second call adds nothing and the view
  // keeps its single line.
  composite->Tool().SetToolOrigin(toReuse);
  composite->Tool().WriteSpecLines(view);
  EXPECT_EQ(view.GetLineCount(), 1);
}

namespace {

class SheetCurvatureTest : public CostingTextsTest {
protected:
  SheetCurvatureTest() {
    // Constants come from the map below, so a test can change one between two calls. A name that
    // isn't listed makes at() throw instead of passing as 0.
    previousSource_ = SetRealConstantSource([this](const AnsiString& name) { return Constants.at(name); });
    // The two materials differ in nothing but their names, so the name decides whether a sheet
    // counts as coming from a roll.
    polycarbonate.Name = "Clear Polycarbonate";
    acrylic.Name = "Cast acrylic";
    owner.RawMaterial = &polycarbonate;
    laser->Stock = CMaterialShape(0, 1000, 2000, 1, 1);  // 1 mm thick
    SetCommonSpecControls(&controls);
  }
  ~SheetCurvatureTest() override {
    // Both globals point into this object, the controls by address and the constants through the
    // captured this, so they are reset before its members are destroyed.
    SetCommonSpecControls(nullptr);
    SetRealConstantSource(std::move(previousSource_));
  }

  TMachineSpecification Line(std::uint8_t purpose) {
    TMachineSpecification line;
    // Starts with a value other than 0, so that a Flag of 0 afterwards proves the call filled the
    // field and didn't merely leave it alone.
    line.Flag = 7;
    laser->AddSheetCurvatureSpec(purpose, line);
    return line;
  }

  // Keeps the last text sent to the panel. The int merely supplies an address that the returned
  // line's Control can be compared with.
  struct Controls : ICommonSpecControls {
    void SetSheetCurvatureValue(const AnsiString& text) override { Value = text; }
    TControlRef GetSheetCurvaturePanel() override { return &Panel; }
    AnsiString Value;
    int Panel = 0;
  } controls;
  // The roll limit equals the 1 mm of the stock, which tests that the limit itself still counts as
  // rolled; 0.999 later puts the same sheet just above it.
  std::map<AnsiString, double> Constants{
      {"MaxMaterialThicknessInRolls", 1}, {"MaterialStraightenPercAfterUnrolling", 0}, {"CurvatureCoef", 1500}};
  TRawMaterial polycarbonate, acrylic;

private:
  TRealConstantSource previousSource_;
};

}  // namespace

TEST_F(SheetCurvatureTest, ThinPolycarbonateComesFromARoll) {
  ScopedLengthUnit millimetres(0);
  // The expected radius comes from the same function the shape offers, so this test covers the
  // choice of the roll and the conversion from millimetres to meters, not the roll formula.
  const double roll = CMaterialShape::MeanRollRadius(1, 100000, 500);
  TMachineSpecification line = Line(spSpecsPanel);
  EXPECT_EQ(line.Name, "Sheet curvature");
  EXPECT_EQ(line.Value, FormatNumber(roll * 0.001, 0, -1) + " radius meters");
  EXPECT_EQ(controls.Value, line.Value);
  EXPECT_EQ(line.Control, &controls.Panel);
  EXPECT_EQ(line.Kind, 0);
  EXPECT_EQ(line.Note, "");
  EXPECT_EQ(line.Flag, 0);

  // Straightened after unrolling: the radius grows by the percentage.
  Constants["MaterialStraightenPercAfterUnrolling"] = 50;
  EXPECT_EQ(Line(spSpecsPanel).Value, FormatNumber(roll * 1.5 * 0.001, 0, -1) + " radius meters");

  // Thicker than the rolls: CurvatureCoef x thickness, 1500 mm.
  Constants["MaxMaterialThicknessInRolls"] = 0.999;
  // The 50 percent is still set but has no effect on a sheet that isn't from a roll: 1500 x 1 mm
  // is 1.5 meters, not 2.25.
  EXPECT_EQ(Line(spSpecsPanel).Value, "1.5 radius meters");
}

TEST_F(SheetCurvatureTest, RadiusTextsByPurposeAndUnit) {
  owner.RawMaterial = &acrylic;  // not from a roll: 1500 x 1 mm
  {
    ScopedLengthUnit millimetres(0);
    EXPECT_EQ(Line(spSpecsPanel).Value, "1.5 radius meters");
    EXPECT_EQ(controls.Value, "1.5 radius meters");
    // The fabricator gets a longer name and a shorter unit for the same radius; the pricing rows
    // use the panel's wording.
    const TMachineSpecification fabInfo = Line(spFabricatorInfo);
    EXPECT_EQ(fabInfo.Name, "Max sheet curvature radius after fabrication");
    EXPECT_EQ(fabInfo.Value, "1.5 m");
    EXPECT_EQ(Line(spPricingInfo).Value, "1.5 radius meters");
  }
  {
    ScopedLengthUnit inches(1);
    // In inches the radius is converted directly from millimetres, about 59 for 1500 mm, with no
    // step up to a larger unit as meters are in the metric text.
    EXPECT_EQ(Line(spSpecsPanel).Value, FormatNumber(MmToInch(1500), 0, -1) + " radius inches");
    EXPECT_EQ(Line(spFabricatorInfo).Value, FormatNumber(MmToInch(1500), 0, -1) + " inches");
  }
  // Without a raw material the radius is 0; without the shared controls the line has no control.
  ScopedLengthUnit millimetres(0);
  // Both pointers are optional: neither a missing material nor missing controls may be
  // dereferenced, and the line is still filled in.
  owner.RawMaterial = nullptr;
  SetCommonSpecControls(nullptr);
  const TMachineSpecification none = Line(spSpecsPanel);
  EXPECT_EQ(none.Value, "0 radius meters");
  EXPECT_EQ(none.Control, nullptr);
}
