// The extrusion as the shop makes it: the composite of run 5 and die 4 with their constants and
// columns; the summary of a cross-section (areas, sizes, perimeters, items and chains) also
// against shapely; the die's size; the length as the outer region's height; the block of the
// design file against bytes written by hand, with the versions it reads and the ones it skips;
// the area limits per press and material; the specification lines and the line text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>

#include "common/python_output.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "support/extrusion_fixture.h"

namespace {

// Covers the extrusion as a composite of a run and a die: what the two halves are set up with,
// what they work out from the drawn cross-section, and how the composite is saved and read. Most
// tests draw regions, ask the run or the die for figures and compare them with values worked out
// by hand or by shapely. The length is not a field of its own in these tests but shows as the
// height of the outermost region. The stream tests build the expected bytes separately from the
// code that writes them, so a change of layout cannot go unnoticed on both sides.
constexpr double kPi = std::numbers::pi;

using Bytes = std::vector<std::uint8_t>;

// The block after the halves' blocks, by hand: the tag "Extrusion1.8" and its zero byte, the
// block length 29 and the two reserved integers, all little-endian.
Bytes ExtrusionBlock(char version, std::int32_t length, std::int32_t second, std::int32_t first) {
  // The tag with its zero byte takes 13 bytes and the three integers 12, so the block has 25. The
  // later tests cut it after byte 17, just behind the length field.
  Bytes bytes = {'E', 'x', 't', 'r', 'u', 's', 'i', 'o', 'n', '1', '.', static_cast<std::uint8_t>(version), 0};
  // The second reserved integer is stored before the first, so the arguments follow the order in
  // the file. The cast to unsigned keeps the shift well defined for negative values: -2 becomes FE
  // FF FF FF.
  for (std::int32_t value : {length, second, first})
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>((static_cast<std::uint32_t>(value) >> (8 * k)) & 0xff));
  return bytes;
}

// Saves the run and then the die, the order in which the composite writes them ahead of its own
// block. Taking these bytes from the halves keeps the tests independent of the halves' own format.
Bytes HalvesOf(CExtrusion& extrusion) {
  TMemoryStream halves;
  extrusion.RunMachine()->SaveToStream(halves);
  extrusion.ToolMachine()->SaveToStream(halves);
  return halves.Bytes();
}

// Fixes the identity of the two halves and their settings. The calculator options checked here
// shape the pricing: the die, for example, has rejection and the fabricator's profit switched off.
TEST_F(ExtrusionTest, TheCompositeIsMadeOfTheRunAndTheDieWithTheirIdsConstantsAndColour) {
  EXPECT_EQ(extrusion->GetMTT(), mtExtrusion);
  EXPECT_EQ(extrusion->GetMTI(), 5);
  EXPECT_EQ(extrusion->RunMachine()->GetMTI(), 5);
  EXPECT_EQ(extrusion->ToolMachine()->GetMTI(), 4);
  EXPECT_EQ(extrusion->GetName(), "Extrude Run");
  EXPECT_EQ(Die().GetName(), "Extrude Tool");
  EXPECT_EQ(Run().GetProcessName(), "Extrusion run");
  EXPECT_EQ(Die().GetProcessName(), "Extrusion tool");
  EXPECT_EQ(Run().GetCompositeMachine(), extrusion.get());
  EXPECT_EQ(Die().GetCompositeMachine(), extrusion.get());
  EXPECT_EQ(Run().FAppropriateColumn, "ExtrudeAppropriate");
  EXPECT_EQ(Die().FAppropriateColumn, "ExtrudeToolAppropriate");
  EXPECT_EQ(extrusion->GetColor(), 0xFF00FFu);  // magenta: red and blue
  EXPECT_TRUE(extrusion->FHasSpecifications && extrusion->FSpecsResettable && extrusion->VisibleInUI);
  EXPECT_FALSE(extrusion->FAllowedInAllViews);
  EXPECT_FALSE(Run().FCheckStandardThickness);
  EXPECT_FALSE(Run().MachineOptions.Calculator.PriceSetupJob);
  EXPECT_FALSE(Die().MachineOptions.Calculator.PriceRejection);
  EXPECT_FALSE(Die().MachineOptions.Calculator.AddFabricatorProfit);
  EXPECT_FALSE(Die().MachineOptions.Calculator.ToolMaterialFlag);
  // The run's four constants in its section; the length tolerance starts from the first.
  EXPECT_EQ(Run().FConstantsSection, "EXTRUSIONSMACHINE");
  EXPECT_DOUBLE_EQ(Run().GetRealConstant("ExMachineAccuracy"), 0.5);
  EXPECT_DOUBLE_EQ(Run().GetRealConstant("ExMachineMatSetupVol"), 10);
  EXPECT_DOUBLE_EQ(Run().GetRealConstant("ExMachineCostPerCut2"), 0.02);
  EXPECT_DOUBLE_EQ(Run().GetRealConstant("ExMachineRejectionLength"), 50);
  // The constant is in inches: 0.5 x 25.4 = 12.7 mm.
  EXPECT_DOUBLE_EQ(Run().FLengthTolerance, 12.7);
}

// Three profiles in turn: none, a bar with one hole, and a circle. The outline's figures and the
// sums over the holes are kept apart, and only the net area joins them.
TEST_F(ExtrusionTest, TheProfileSummaryOfABarWithAHoleACircleAndAnEmptyView) {
  // An empty view: every figure 0.
  const TExtrusionProfileInfo empty = Run().GetProfileInfo();
  EXPECT_EQ(empty.ElementCount, 0);
  EXPECT_EQ(empty.NetArea, 0.0);

  Bar(0, 0, 100, 40);
  Bar(20, 15, 30, 25);
  const TExtrusionProfileInfo bar = Run().GetProfileInfo();
  EXPECT_DOUBLE_EQ(bar.Width, 100);
  EXPECT_DOUBLE_EQ(bar.Height, 40);
  EXPECT_DOUBLE_EQ(bar.InnerWidthSum, 10);
  EXPECT_DOUBLE_EQ(bar.InnerHeightSum, 10);
  EXPECT_NEAR(bar.OuterArea, 4000, 1e-9);
  EXPECT_NEAR(bar.InnerAreaSum, 100, 1e-9);
  // 100 x 40 less the hole's 10 x 10.
  EXPECT_NEAR(bar.NetArea, 3900, 1e-9);
  EXPECT_NEAR(bar.OuterPerimeter, 280, 1e-9);
  EXPECT_NEAR(bar.InnerPerimeterSum, 40, 1e-9);
  EXPECT_EQ(bar.InnerRegionCount, 1);
  // Items are counted over the outline and the hole, 4 + 4, while a chain is one closed contour,
  // so there are 2.
  EXPECT_EQ(bar.ElementCount, 8);
  EXPECT_EQ(bar.ChainCount, 2);
  EXPECT_NEAR(Run().GetNetCrossSectionArea(), 3900, 1e-9);

  FreshDesign();
  Round(0, 0, 12.5);
  const TExtrusionProfileInfo round = Run().GetProfileInfo();
  // The circle's area must agree with the formula to the last few bits, which an approximation by
  // short chords would not reach.
  EXPECT_DOUBLE_EQ(round.OuterArea, kPi * 12.5 * 12.5);
  EXPECT_DOUBLE_EQ(round.NetArea, kPi * 12.5 * 12.5);
  EXPECT_EQ(round.InnerRegionCount, 0);
  EXPECT_EQ(round.ElementCount, 1);
  EXPECT_EQ(round.ChainCount, 1);
}

// By hand the outline has 80 x 20 + 25 x 40 = 2600 mm² and the holes 75 and 100, leaving 2425. The
// coordinates are given twice, once to the drawing and once to the script, and must be changed
// together.
TEST_F(ExtrusionTest, ShapelyAgreesOnTheAreasAndPerimetersOfTheProfiles) {
  // An L-shaped section with a triangular and a square hole.
  Section({{0, 0}, {80, 0}, {80, 20}, {25, 20}, {25, 60}, {0, 60}});
  Section({{5, 5}, {20, 5}, {5, 15}});
  Bar(40, 5, 50, 15);
  const TExtrusionProfileInfo profile = Run().GetProfileInfo();

  const std::string script = std::string(TESS_SOURCE_DIR) + "/tests/forming/extrusion_profile_check.py";
  const std::string input = std::string(std::getenv("TEST_TMPDIR")) + "/extrusion_profile.txt";
  {
    // The stream is closed at the end of the inner block, so the file is complete when the script
    // reads it.
    std::ofstream out(input);
    out << "outline 0 0 80 0 80 20 25 20 25 60 0 60\n"
        << "hole 5 5 20 5 5 15\n"
        << "hole 40 5 50 5 50 15 40 15\n";
  }
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(script, input, answer), 0) << answer;
  std::istringstream words(answer);
  std::map<std::string, double> shapely;
  std::string key;
  double value = 0;
  while (words >> key >> value) shapely[key] = value;
  // A figure the script did not print would read as 0 from the map, so a missing key shows up as a
  // mismatch.
  EXPECT_NEAR(profile.OuterArea, shapely["outer_area"], 1e-9) << answer;
  EXPECT_NEAR(profile.InnerAreaSum, shapely["inner_area"], 1e-9);
  EXPECT_NEAR(profile.NetArea, shapely["net_area"], 1e-9);
  EXPECT_NEAR(profile.OuterPerimeter, shapely["outer_perimeter"], 1e-9);
  EXPECT_NEAR(profile.InnerPerimeterSum, shapely["inner_perimeter"], 1e-9);
  EXPECT_NEAR(profile.Width, shapely["width"], 1e-9);
  EXPECT_NEAR(profile.Height, shapely["height"], 1e-9);
  EXPECT_NEAR(profile.InnerWidthSum, shapely["inner_width"], 1e-9);
  EXPECT_NEAR(profile.InnerHeightSum, shapely["inner_height"], 1e-9);
  EXPECT_EQ(profile.InnerRegionCount, 2);
  EXPECT_EQ(profile.ElementCount, 6 + 3 + 4);
  EXPECT_EQ(profile.ChainCount, 3);
}

// The thickness follows the larger side, whichever direction it has: 80 x 60 gives 400 and 20 x
// 120 gives 600. For 30 x 20 five times the side is only 150, so 250 applies; 50 x 50 meets that
// limit exactly.
TEST_F(ExtrusionTest, TheDieIsFiveTimesTheProfileAndAtLeast250Thick) {
  struct Case {
    double W, H, Thickness;
  };
  for (const Case c : {Case{30, 20, 250}, Case{80, 60, 400}, Case{50, 50, 250}, Case{20, 120, 600}}) {
    FreshDesign();
    Bar(0, 0, c.W, c.H);
    EXPECT_DOUBLE_EQ(Die().GetPartHeight(), c.Thickness) << c.W << " x " << c.H;
    // The odd starting value of -7 shows whether the call writes to the third size; the thickness
    // is to be had from GetPartHeight alone.
    double length = 0, width = 0, height = -7;
    Die().GetPartDimensions(length, width, height);
    EXPECT_DOUBLE_EQ(length, c.W);
    EXPECT_DOUBLE_EQ(width, c.H);
    EXPECT_DOUBLE_EQ(height, -7) << "the third size is left alone";
  }
}

// SetLength writes the length to the single outermost region and 0 to the others, and GetLength
// reads it back from there. The three parts cover an outline with holes, two outlines with no
// outermost one, and an empty view.
TEST_F(ExtrusionTest, TheLengthIsTheOuterRegionsHeightAndTheHolesTakeZero) {
  CGroup* outer = Bar(0, 0, 100, 40);
  CGroup* hole1 = Bar(10, 10, 20, 20);
  CGroup* hole2 = Bar(60, 10, 70, 20);
  EXPECT_EQ(Run().GetLength(), 0.0);
  // The count is taken after drawing and before the call, so an increase can only come from
  // SetLength.
  const int marks = owner.ModifiedMarks;
  Run().SetLength(1000);
  EXPECT_DOUBLE_EQ(outer->GetLineHeight(), 1000);
  EXPECT_DOUBLE_EQ(hole1->GetLineHeight(), 0);
  EXPECT_DOUBLE_EQ(hole2->GetLineHeight(), 0);
  EXPECT_DOUBLE_EQ(Run().GetLength(), 1000);
  EXPECT_DOUBLE_EQ(extrusion->GetPartHeight(), 1000);
  EXPECT_GT(owner.ModifiedMarks, marks);
  EXPECT_EQ(Run().GetLineKindText(outer), "Length: " + FormatLengthDefault(1000));
  // An undefined height has its own text and is not shown as a number.
  outer->SetHeight(1, UndefinedHeight);
  EXPECT_EQ(Run().GetLineKindText(outer), "Length: Undefined");

  // Two outlines side by side have no single outermost region: every region takes 0.
  FreshDesign();
  CGroup* left = Bar(0, 0, 10, 10);
  CGroup* right = Bar(20, 0, 30, 10);
  // Gives one region a height beforehand, so that the 0 expected below proves it was overwritten
  // and not just left at its starting value.
  left->SetHeight(1, 5);
  Run().SetLength(1000);
  EXPECT_DOUBLE_EQ(left->GetLineHeight(), 0);
  EXPECT_DOUBLE_EQ(right->GetLineHeight(), 0);
  EXPECT_DOUBLE_EQ(Run().GetLength(), 0);

  // No region: nothing happens.
  FreshDesign();
  const int before = owner.ModifiedMarks;
  Run().SetLength(1000);
  EXPECT_EQ(owner.ModifiedMarks, before);
}

// Compares the saved stream byte for byte with the halves' bytes and the block built by hand, then
// reads it into a new machine.
TEST_F(ExtrusionTest, SavingWritesTheTaggedBlockOf25BytesAfterTheHalves) {
  // The four bytes of this value all differ, so a wrong byte order shows, and the negative one
  // beside it checks the sign. Two distinct values also reveal a swap of the two fields.
  Run().FReserved1 = 0x01020304;
  Run().FReserved2 = -2;
  TMemoryStream out;
  extrusion->SaveToStream(out);
  Bytes expected = HalvesOf(*extrusion);
  // -2 comes first here because the block stores the second integer ahead of the first.
  const Bytes block = ExtrusionBlock('8', 29, -2, 0x01020304);
  ASSERT_EQ(block.size(), 25u);
  expected.insert(expected.end(), block.begin(), block.end());
  EXPECT_EQ(out.Bytes(), expected);

  // Read back into a fresh machine: the reserved integers in their order.
  RemakeExtrusion();
  TMemoryStream in(out.Bytes());
  // The result false means that reading may go on; true is expected only where the stream ends
  // before the block does.
  EXPECT_FALSE(extrusion->LoadFromStream(in));
  EXPECT_EQ(in.GetPosition(), static_cast<std::int64_t>(expected.size()));
  EXPECT_EQ(Run().FReserved1, 0x01020304);
  EXPECT_EQ(Run().FReserved2, -2);
}

// Each case is the halves' bytes, a block, and bytes that belong to whatever follows. The position
// afterwards is the main point: reading must stop exactly where the next data begin.
TEST_F(ExtrusionTest, OlderNewerAndMissingBlocksReadAsTheirVersionSays) {
  const Bytes halves = HalvesOf(*extrusion);
  const std::int64_t start = static_cast<std::int64_t>(halves.size());
  auto stream = [&halves](const Bytes& block, const Bytes& after) {
    Bytes bytes = halves;
    bytes.insert(bytes.end(), block.begin(), block.end());
    bytes.insert(bytes.end(), after.begin(), after.end());
    return bytes;
  };
  // Bytes standing for the next machine's data. A block reader that takes too much or too little
  // would leave the position wrong for them.
  const Bytes next = {0xAA, 0xBB, 0xCC, 0xDD};

  struct Case {
    const char* Name;
    Bytes Data;
    bool Stop;
    std::int64_t Position;  // after the halves
    bool NewerMessage;
    std::int32_t Reserved1, Reserved2;
  };
  // Version 7 has eight more bytes between the length and the integers: 17 + 8 + 8 = 33. The
  // filler is not zero, so reading it as the integers would be seen. The values 5 and 6 land in
  // the second and the first field.
  Bytes v7 = ExtrusionBlock('7', 37, 0, 0);
  v7.resize(17);
  for (int k = 0; k < 8; ++k) v7.push_back(0x55);
  for (std::uint8_t b : {5, 0, 0, 0, 6, 0, 0, 0}) v7.push_back(b);
  // A length of 19 leaves 19 - 13 = 6 bytes to skip, so the block ends at 17 + 6 = 23. Its content
  // is not read: the integers stay 0 and a message tells the user that the drawing is newer.
  Bytes v9 = ExtrusionBlock('9', 13 + 6, 0, 0);  // (length - 13) bytes follow the length field
  v9.resize(17);
  for (int k = 0; k < 6; ++k) v9.push_back(0x77);
  // The length promises 987 more bytes but the stream ends at 17. Reading must stop at the end and
  // report it by returning true.
  Bytes v9Long = ExtrusionBlock('9', 1000, 0, 0);
  v9Long.resize(17);
  const Case cases[] = {
      {"version 8", stream(ExtrusionBlock('8', 29, 3, 4), next), false, 25, false, 4, 3},
      {"version 7 skips eight bytes", stream(v7, next), false, 33, false, 6, 5},
      {"version 9 skips the rest of its length", stream(v9, next), false, 23, true, 0, 0},
      {"a length beyond the stream ends at its end", stream(v9Long, {}), true, 17, true, 0, 0},
      {"no extrusion block", stream({}, next), false, 0, false, 0, 0},
      {"another tag", stream({'E', 'x', 't', 'r', 'a', 's', 'i', 'o', 'n', '1', '.', '8', 0}, next), false, 0, false, 0,
       0},
  };
  for (const Case& c : cases) {
    // A new machine for each case, since cases that read no integers expect both to be 0 and must
    // not see those of the case before.
    RemakeExtrusion();
    dialogs.Messages.clear();
    TMemoryStream in(c.Data);
    EXPECT_EQ(extrusion->LoadFromStream(in), c.Stop) << c.Name;
    // Position 0 for a missing or foreign tag means that the bytes looked at are given back, so
    // the next reader finds them untouched.
    EXPECT_EQ(in.GetPosition(), start + c.Position) << c.Name;
    EXPECT_LE(in.GetPosition(), in.GetSize()) << c.Name;
    ASSERT_EQ(dialogs.Messages.size(), c.NewerMessage ? 1u : 0u) << c.Name;
    if (c.NewerMessage) {
      EXPECT_EQ(dialogs.Messages[0].Text, kNewerDrawingVersionText);
    }
    EXPECT_EQ(Run().FReserved1, c.Reserved1) << c.Name;
    EXPECT_EQ(Run().FReserved2, c.Reserved2) << c.Name;
  }
}

// The section has 200 mm² and the limits are moved around it. Being 0.00005 mm² outside still
// passes and 0.0002 does not, at either end. The limit that was broken is returned in mm²,
// although the records hold square inches.
TEST_F(ExtrusionTest, TheAreaLimitsOfThePressAndMaterialWithTheirTolerance) {
  Bar(0, 0, 20, 10);  // 200 mm²
  BindPress(16);
  TRawMaterial& aluminium = owner.Materials[1];
  TRawMaterial& steel = owner.Materials[91];
  // The second record puts steel at press 17, not at the bound press 16. That separates the two
  // questions at the end: appropriate looks at all presses, available only at the bound one.
  auto limitsAround = [this](double minMm2, double maxMm2) {
    Run().SetAreaLimits({{16, 1, minMm2 / 645.16, maxMm2 / 645.16}, {17, 91, 0, 1000}});
  };
  struct Case {
    const char* Name;
    double Min, Max;
    bool Passes;
    bool TooSmall;
    double Limit;
  };
  const Case cases[] = {
      {"inside", 100, 300, true, false, 0},
      {"0.00005 under the minimum", 200.00005, 300, true, false, 0},
      {"0.0002 under the minimum", 200.0002, 300, false, true, 200.0002},
      {"0.00005 over the maximum", 100, 199.99995, true, false, 0},
      {"0.0002 over the maximum", 100, 199.9998, false, false, 199.9998},
  };
  for (const Case& c : cases) {
    limitsAround(c.Min, c.Max);
    bool tooSmall = false;
    // Starts at -1, so the 0 expected on a pass must have been written by the call.
    double limit = -1;
    EXPECT_EQ(Run().CheckCrossSectionArea(&aluminium, tooSmall, limit), c.Passes) << c.Name;
    EXPECT_EQ(tooSmall, c.TooSmall) << c.Name;
    EXPECT_NEAR(limit, c.Limit, 1e-9) << c.Name;
  }
  // No record of this press for the material: false, limit 0, tooSmall as the caller left it.
  bool tooSmall = true;
  double limit = -1;
  EXPECT_FALSE(Run().CheckCrossSectionArea(&steel, tooSmall, limit));
  EXPECT_TRUE(tooSmall);
  EXPECT_EQ(limit, 0.0);

  // Appropriate when any press lists the material; available only at the bound one.
  EXPECT_TRUE(Run().IsRawMaterialAppropriate(&aluminium));
  EXPECT_TRUE(Run().IsRawMaterialAppropriate(&steel));
  EXPECT_TRUE(Run().IsRawMaterialAvailable(&aluminium));
  EXPECT_FALSE(Run().IsRawMaterialAvailable(&steel));
  TRawMaterial unlisted;
  // Code 5 is in neither record, so the run refuses it, and the composite has to give the same
  // answer.
  unlisted.Code = 5;
  EXPECT_FALSE(Run().IsRawMaterialAppropriate(&unlisted));
  EXPECT_FALSE(extrusion->IsRawMaterialAppropriate(&unlisted));
}

// The composite's list holds the length drawn on the outline, the run's length tolerance and the
// accuracy of the section, in that order. The tolerance is not set here: 12.7 is what the run
// starts with.
TEST_F(ExtrusionTest, TheSpecificationLinesAndTheLineText) {
  CGroup* outer = Bar(0, 0, 30, 10);
  Run().SetLength(254);
  Run().FAccuracy = 0.127;
  std::vector<TMachineSpecification> lines;
  extrusion->GetSpecifications(lines, 0);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Name, "Length of part");
  EXPECT_EQ(lines[0].Value, FormatLengthInDisplayUnitsDefault(254));
  EXPECT_EQ(lines[1].Name, "Length tolerance");
  EXPECT_EQ(lines[1].Value, FormatLengthInDisplayUnitsDefault(12.7));
  EXPECT_EQ(lines[2].Name, "Cross section dimensional tolerance");
  EXPECT_EQ(lines[2].Value, FormatLengthInDisplayUnitsDefault(0.127));
  for (const TMachineSpecification& line : lines) {
    EXPECT_EQ(line.Flag, 1);
    EXPECT_TRUE(line.Note.empty());
  }
  // The same text as the run gives for its own line, asked of the composite this time.
  EXPECT_EQ(extrusion->GetLineKindText(outer), "Length: " + FormatLengthDefault(254));
}

}  // namespace
