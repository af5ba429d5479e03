// The press brake: its settings block and the bend-line parameters against bytes packed by
// python3's struct, the radius given to the lines when the regions are processed, the
// specification lines of each purpose (millimetres under an inch display), the line text, the
// die opening, the stock the strongest press refuses, the bend counts and the mating-parts
// instruction of several bent parts.
#include <gtest/gtest.h>

#include <numbers>

#include "drawing/circular.h"
#include "drawing/component_stream.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/material_records.h"
#include "support/bender_fixture.h"

using forming_test::Fixture;

namespace {

constexpr double kPi = std::numbers::pi;

// Keeps both display units as they were on construction and puts them back on destruction, the
// angle unit too despite the name. The units outlive a single test, so a test that changes them
// holds a guard; a failed ASSERT leaves the test body early and the destructor still restores
// them.
class LengthUnitGuard {
public:
  LengthUnitGuard() : length_(CurrentLengthUnit), angle_(CurrentAngleUnit) {}
  ~LengthUnitGuard() {
    SetCurrentLengthUnit(length_);
    SetCurrentAngleUnit(angle_);
  }

private:
  int length_;
  int angle_;
};

TEST_F(BenderTest, TheSettingsBlockIsWrittenAsVersion2003AndOlderBlocksReadWithDefaults) {
  // Both settings are given values other than those Prepare or a missing block would leave for the
  // radius, so the byte comparison covers real data and not just defaults.
  bender->FBendRadius = 5.0;
  bender->FMatingPartsTest = true;
  TMemoryStream out;
  bender->SaveToStream(out);
  EXPECT_EQ(out.Bytes(), Fixture("bender-v2003"));

  struct Case {
    const char* Name;
    double Radius;
    bool Mating;  // the reader holds true before
    std::uint8_t Reserved;
    // Stream position after the load: the 20 bytes consumed even when no bender block follows,
    // plus the length of the block for that version. A reader that takes too much or too little
    // would misplace whatever is stored next.
    std::int64_t Consumed;
  };
  // Mating is true in each row, so this table cannot tell a flag that was read from one that was
  // kept; the two blocks written further down settle that.
  const Case cases[] = {
      {"bender-v2003", 5.0, true, 0, 20 + 14},
      {"bender-v2002", 7.0, true, 1, 20 + 13},
      {"bender-v2001", 1.5, true, 1, 20 + 5},
      // No bender block: the radius 1.5, the mating-parts request kept, the marker left unread.
      {"bender-none", 1.5, true, 9, 20},
  };
  for (const Case& c : cases) {
    // Starting values are set again for each row because the bender is shared by the loop. No row
    // expects a radius of 9, so each expected radius must come from the load, while the 9 expected
    // for the reserved field of "bender-none" shows that it was left untouched.
    bender->FBendRadius = 9.0;
    bender->FMatingPartsTest = true;
    bender->FReserved = 9;
    const forming_test::Bytes bytes = Fixture(c.Name);
    TMemoryStream in(bytes);
    // False is the answer for the complete 2003 block as well as for the older ones, so here it
    // does not signal a failed read.
    EXPECT_FALSE(bender->LoadFromStream(in)) << c.Name;
    EXPECT_DOUBLE_EQ(bender->FBendRadius, c.Radius) << c.Name;
    EXPECT_EQ(bender->FMatingPartsTest, c.Mating) << c.Name;
    EXPECT_EQ(bender->FReserved, c.Reserved) << c.Name;
    EXPECT_EQ(in.GetPosition(), c.Consumed) << c.Name;
  }
  // The mating flag of a 2003 block clears a set request.
  bender->FMatingPartsTest = true;
  // Two blocks go into one stream, first radius 1 with the request set, then radius 3 with it
  // cleared. The second load starts where the first stopped, so it gives 3 and false only if the
  // first consumed exactly its own block.
  bender->FBendRadius = 1.0;
  TMemoryStream cleared;
  bender->SaveToStream(cleared);
  bender->FMatingPartsTest = false;
  bender->FBendRadius = 3.0;
  bender->SaveToStream(cleared);
  // Writing leaves the position at the end; without the rewind the loads would not see the blocks.
  cleared.SetPosition(0);
  bender->LoadFromStream(cleared);
  // The request was false just before this load, so true can only have come from the stream.
  EXPECT_TRUE(bender->FMatingPartsTest);
  bender->LoadFromStream(cleared);
  EXPECT_FALSE(bender->FMatingPartsTest);
  EXPECT_DOUBLE_EQ(bender->FBendRadius, 3.0);
}

TEST_F(BenderTest, PreparingResetsTheRadiusButKeepsTheMatingRequest) {
  bender->FBendRadius = 7.0;
  bender->FMatingPartsTest = true;
  bender->FReserved = 1;
  bender->Prepare();
  EXPECT_DOUBLE_EQ(bender->FBendRadius, 1.5);
  EXPECT_TRUE(bender->FMatingPartsTest);
  EXPECT_EQ(bender->FReserved, 0);
}

TEST(BenderParams, TheParameterBlockReadsItsAngleAndAlwaysLeavesTheRadius15) {
  CBenderParams written;
  written.BendAngle = 0.7;
  written.InsideRadius = 3.0;
  TMemoryStream out;
  written.SaveToStream(&out);
  EXPECT_EQ(out.Bytes(), Fixture("params-v1001"));

  struct Case {
    const char* Name;
    double Angle;
    std::int64_t Consumed;
  };
  const Case cases[] = {{"params-v1001", 0.7, 20}, {"params-old", -1.2, 8}};
  for (const Case& c : cases) {
    CBenderParams params;
    // 4.0 is neither the 1.5 expected after loading nor the 3.0 held by the object whose bytes
    // equal "params-v1001", so the check shows that loading overwrites the radius and does not
    // bring back the saved one.
    params.InsideRadius = 4.0;
    const forming_test::Bytes bytes = Fixture(c.Name);
    TMemoryStream in(bytes);
    params.LoadFromStream(&in);
    EXPECT_DOUBLE_EQ(params.BendAngle, c.Angle) << c.Name;
    EXPECT_DOUBLE_EQ(params.InsideRadius, 1.5) << c.Name;
    EXPECT_EQ(in.GetPosition(), c.Consumed) << c.Name;
  }
  // Assign carries the radius over, unlike a trip through the stream, which ends at 1.5.
  CBenderParams copy;
  copy.Assign(&written);
  EXPECT_DOUBLE_EQ(copy.BendAngle, 0.7);
  EXPECT_DOUBLE_EQ(copy.InsideRadius, 3.0);
}

TEST_F(BenderTest, ProcessingTheRegionsGivesEveryBendLineTheBendersRadius) {
  Rectangle(0, 0, 100, 50);
  CGraphic* a = Bend(0, 20, 100, 20);
  CGraphic* b = Bend(30, 0, 30, 50);
  EXPECT_DOUBLE_EQ(BenderParamsOf(a)->InsideRadius, 1.5);
  bender->FBendRadius = 3.0;
  bender->ProcessDesignCopy(design.get());
  EXPECT_DOUBLE_EQ(BenderParamsOf(a)->InsideRadius, 3.0);
  EXPECT_DOUBLE_EQ(BenderParamsOf(b)->InsideRadius, 3.0);
  // The null entry placed beforehand must be gone afterwards: GetBendLines replaces the contents
  // of the vector instead of appending, and returns the lines in the order they were drawn.
  std::vector<CDrawingPrim*> lines{nullptr};
  EXPECT_EQ(bender->GetBendLines(lines), 2);
  EXPECT_EQ(lines, (std::vector<CDrawingPrim*>{a, b}));
  EXPECT_DOUBLE_EQ(bender->GetLongestBendLineLength(), 100.0);
}

TEST_F(BenderTest, SpecificationLinesByPurposeShowTheRadiusInMillimetres) {
  LengthUnitGuard guard;
  SetCurrentLengthUnit(1);  // inches on screen
  // Field 12 differs between the records so that the positional tolerance below can be traced: 0.4
  // is the larger of the two enabled values, and the disabled 0.9 must not show.
  owner.Fabricators.Add(10, 1, {{11, 0.1}, {12, 0.2}});
  owner.Fabricators.Add(10, 2, {{11, 0.1}, {12, 0.4}});
  owner.Fabricators.Add(10, 3, {{11, 0.1}, {12, 0.9}}, false);  // disabled: not counted
  // The bender is made anew once the fabricator records are in place, as in the stock test below.
  RemakeBender();
  Rectangle(0, 0, 100, 50);
  Rectangle(200, 0, 300, 50);
  Bend(0, 20, 100, 20);        // edge to edge: external
  Bend(230, 10, 260, 10);      // inside the outline: internal
  bender->FBendRadius = 3.0;

  std::vector<TMachineSpecification> lines;
  bender->GetSpecifications(lines, spPlanExport);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Name, "Bend inside radius");
  // With inches on screen a converted value would read about 0.118, so the text shows that this
  // line ignores the display unit.
  EXPECT_EQ(lines[0].Value, "3.0 mm");
  EXPECT_EQ(lines[0].Flag, 1);
  EXPECT_EQ(CurrentLengthUnit, 1) << "the display unit is left alone";

  lines.clear();
  bender->GetSpecifications(lines, spFabricatorInfo);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].Name, "Quantity");
  EXPECT_EQ(lines[0].Value, "1 external, 1 internal");
  const char* names[] = {"Quantity", "Bend inside radius", "Bend radius tolerance", "Positional tolerance",
                         "Bend angle tolerance"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].Name, names[i]);
    // Only the radius line carries flag 1; the quantity and the tolerances carry 0.
    EXPECT_EQ(lines[i].Flag, i == 1 ? 1 : 0) << names[i];
  }
  EXPECT_EQ(lines[2].Value, FormatPercent(25));
  EXPECT_NE(lines[3].Value.find(FormatLengthSignificant(0.4, 0)), std::string::npos);

  lines.clear();
  bender->GetSpecifications(lines, spSpecsPanel);
  // The panel's list is one line shorter than the fabricator's and starts with the radius, not the
  // quantity.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].Name, "Bend inside radius");
}

TEST_F(BenderTest, TheLineTextNamesTheDirectionAndTheRadius) {
  LengthUnitGuard guard;
  SetCurrentAngleUnit(0);
  SetCurrentLengthUnit(0);
  struct Case {
    double Angle;
    const char* Direction;
  };
  // Only a positive angle reads as up; zero falls on the down side.
  const Case cases[] = {{kPi / 4, " (up)"}, {0.0, " (down)"}, {-kPi / 2, " (down)"}};
  for (const Case& c : cases) {
    CGraphic* line = Bend(0, 0, 10, 0, c.Angle);
    auto* machineLine = dynamic_cast<CMachineDrawingPrim*>(static_cast<CDrawingPrim*>(line));
    const AnsiString text = bender->GetLineKindText(machineLine);
    // The expected text uses the program's own formatters, so it follows the units chosen above.
    // The radius is 1.5 because the line was just drawn and no regions were processed.
    EXPECT_EQ(text, "Angle: " + FormatSignedAngle(c.Angle, 0, true) + c.Direction +
                        "; Inside radius: " + FormatLengthDefault(1.5));
  }
}

// A fold is one straight line: the machine chooser offers the press brake for a straight or a
// group of one, never for what cannot be folded along.
TEST_F(BenderTest, OnlyAStraightIsAcceptedAsAFold) {
  CMachineDrawingContainer& top = *Top();
  CStraight* straight = top.AddStraight(0, 0, 40, 0);
  CGraphic* single = top.AddStraight(0, 10, 40, 10);
  CGroup* ofOne = top.NewGroupFromItems(&single, 1);
  CCircle* circle = top.AddCircle(true, T2DPoint{60, 60}, 10);
  CArc* arc = top.AddArc(true, T2DPoint{100, 60}, 10, 0.0, kPi / 2);
  // A rectangle also arrives as a group, so being a group is not enough to be accepted; what the
  // group holds decides.
  CGroup* rectangle = top.AddRectangle(true, false, T2DPoint{0, 100}, T2DPoint{40, 130});
  struct Case {
    const char* Name;
    CDrawingPrim* Item;
    bool Accepted;
  };
  const Case cases[] = {{"a straight", straight, true},   {"a group of one straight", ofOne, true},
                        {"a circle", circle, false},      {"an arc", arc, false},
                        {"a rectangle's group", rectangle, false}};
  for (const Case& c : cases) EXPECT_EQ(bender->AcceptsLine(c.Item), c.Accepted) << c.Name;
}

TEST_F(BenderTest, TheDieOpeningGrowsWithTheThickness) {
  struct Case {
    double Thickness, Opening;
  };
  // The opening is the thickness times a factor that steps up with it: 1 x 6 = 6, 3.0002 x 8 =
  // 24.0016, 8.5 x 10 = 85, 12.5 x 12 = 150. The steps have a small tolerance, so 3.0001 still
  // takes factor 6, 8.0001 factor 8 and 12.0001 factor 10. A thickness of zero or nearly zero
  // gives 1.3 instead of a product.
  const Case cases[] = {{0, 1.3},          {1e-11, 1.3},        {1, 6},        {3.0001, 18.0006},
                        {3.0002, 24.0016}, {8.0001, 64.0008},   {8.5, 85},     {12.0001, 120.001},
                        {12.5, 150}};
  for (const Case& c : cases) {
    owner.Thickness = c.Thickness;
    EXPECT_NEAR(bender->GetDieOpening(), c.Opening, 1e-9) << c.Thickness;
  }
}

TEST_F(BenderTest, AStockIsRefusedWhenThePressCannotBendTheLongestLine) {
  // t = 0.1 in, V = 6 x 2.54 mm = 0.6 in, L = 254 mm = 10 in, S = 40 ksi:
  // force = 40000 x 0.01 x 10 / 0.6 = 6666.67 lb, 3.024 t.
  owner.Thickness = 2.54;
  Rectangle(0, 0, 300, 100);
  Bend(0, 50, 254, 50);
  TRawMaterial& raw = owner.Materials[1];
  raw.TensileStrength = 40;
  TShapedMaterial stock;
  stock.FRawMaterial = &raw;
  stock.Thickness = 2.54;
  struct Case {
    double Tonnes;
    bool Unsuitable;
  };
  // 3.0 and 3.1 lie on either side of the 3.024 t needed. Zero stands for no fabricator record at
  // all, which also refuses the stock.
  const Case cases[] = {{3.0, true}, {3.1, false}, {0, true}};
  for (const Case& c : cases) {
    // Drops the record of the previous row; otherwise a stronger press left over from it could
    // decide the result.
    owner.Fabricators.ByMTI.clear();
    if (c.Tonnes > 0) owner.Fabricators.Add(10, 1, {{11, 0.1}, {31, c.Tonnes}});
    RemakeBender();
    CBenderShapeChooser chooser(*bender);
    EXPECT_EQ(chooser.IsShapeUnsuitable(stock), c.Unsuitable) << c.Tonnes;
    EXPECT_EQ(chooser.CheckShapedMaterial(stock), c.Unsuitable ? 1 : 0);
  }
}

TEST_F(BenderTest, SeveralBentPartsNeedBendsInTwoOutlinesAndTheRequestForTheInstruction) {
  // One outline with many bends.
  Rectangle(0, 0, 100, 50);
  Bend(0, 10, 100, 10);
  Bend(0, 20, 100, 20);
  Bend(0, 30, 100, 30);
  EXPECT_FALSE(bender->HasSeveralBentParts());
  // A second outline without bends.
  Rectangle(200, 0, 300, 50);
  EXPECT_FALSE(bender->HasSeveralBentParts());
  bender->FMatingPartsTest = true;
  // The request alone is not enough while only one outline has bends; the bend added next supplies
  // the other condition.
  EXPECT_FALSE(bender->MayHaveMatingParts());
  // A bend in the second outline too.
  Bend(200, 25, 300, 25);
  EXPECT_TRUE(bender->HasSeveralBentParts());
  EXPECT_TRUE(bender->MayHaveMatingParts());
  EXPECT_TRUE(bender->TestFitsMatingParts());
}

TEST_F(BenderTest, TheKindRegistersItsConstantsColourAndCapabilityFields) {
  // Stops the test before back() is called on an empty list, which would be undefined.
  ASSERT_FALSE(Constants.empty());
  const PlainConstants* constants = Constants.back();
  EXPECT_EQ(constants->Section, "BendRun");
  for (const char* key : {"MinBendAngle", "MaxBendAngle", "BendAngleAccuracy", "BendRadiusTolerance",
                          "MinDistanceToEdgeCoef", "MinDistanceBtwLinesCoef",
                          "MinDistanceBetweenPerpendicularBendLinesPerThickness", "ToolWidth",
                          "JobSetupTimePerBend", "JobSetupTimePerInternalBend", "BEND_ForceToTimeFactor",
                          "MatchBoxBendAdjustment"})
    EXPECT_EQ(constants->Defaults.count(key), 1u) << key;
  EXPECT_DOUBLE_EQ(bender->FMaxBendAngle, 180);
  EXPECT_DOUBLE_EQ(bender->FMinBendAngle, 10);
  EXPECT_EQ(bender->GetColor(), 0x008000u);
  EXPECT_EQ(bender->FAppropriateColumn, "ColdFormAppropriate");
  std::vector<TTechFieldDef> fields;
  bender->GetTechFields(fields);
  // The size is unsigned, so with fewer than three fields the index size() - 3 would wrap round.
  // Counting from the end lets other fields come before these.
  ASSERT_GE(fields.size(), 3u);
  EXPECT_EQ(fields[fields.size() - 3].Caption, "Min radius");
  EXPECT_EQ(fields.back().Caption, "Dist across die gap");
  std::vector<double> radii;
  CBender::GetStandardBendRadii(radii);
  EXPECT_EQ(radii, (std::vector<double>{0.5, 1, 1.5, 2, 3, 5, 7, 10}));
}

}  // namespace
