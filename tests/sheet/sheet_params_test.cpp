// The sheet line parameters: the cut kinds the fields give and the setters that make them, the
// data block against bytes packed by python3's struct from its field table (the fresh object,
// the versions 1000 and 1001, the block without a version word and one cut short), the
// parameters travelling with a line through the design's component stream, the copy, and the
// lighter colour of partial cuts.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "drawing/component_stream.h"
#include "sheet/sheet_params.h"
#include "support/fixture_bytes.h"
#include "support/sheet_fixture.h"

using sheet_test::Fixture;

namespace {

// Parameters whose fields a test sets as a file would leave them.
class OpenParams : public CSheetParams {
public:
  void Set(double depth, double second, double value, double repeat, bool unset) {
    FDepthFraction = depth;
    FSecondFraction = second;
    FDepthValue = value;
    FRepeatCount = repeat;
    FIsUnset = unset;
  }
};

TEST(SheetParams, EachSetterGivesItsCutKindAndMarksTheParametersSet) {
  struct Case {
    const char* What;
    void (*Set)(CSheetParams&);
    int Kind;
    double Depth, Second, Repeat, Value;
  };
  const Case cases[] = {
      {"depth 0.5", [](CSheetParams& p) { p.SetDepth(2.0, 0.5); }, kPartialDepthCut, 0.5, 1.0, 0.0, 2.0},
      {"negative depth", [](CSheetParams& p) { p.SetDepth(1.0, -0.2); }, kPartialDepthCut, -0.2, 1.0, 0.0, 1.0},
      {"zero depth", [](CSheetParams& p) { p.SetZeroDepth(3.0); }, kZeroDepthCut, 0.0, 1.0, 0.0, 3.0},
      {"second fraction, count 0", [](CSheetParams& p) { p.SetSecondFraction(0, 0.3); }, kSecondFractionCut, 1.0,
       0.3, 1.0, 0.0},
      {"second fraction 1", [](CSheetParams& p) { p.SetSecondFraction(4, 1.0); }, kThroughCut, 1.0, 1.0, 4.0, 0.0},
      {"second fraction 0", [](CSheetParams& p) { p.SetSecondFraction(4, 0.0); }, kThroughCut, 1.0, 0.0, 4.0, 0.0},
      {"depth 1 (through)", [](CSheetParams& p) { p.SetDepth(0.0, 1.0); }, kThroughCut, 1.0, 1.0, 0.0, 0.0},
      {"through cut", [](CSheetParams& p) { p.SetThroughCut(true); }, kThroughCut, 1.0, 1.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    CSheetParams params;
    c.Set(params);
    EXPECT_EQ(params.GetCutKind(), c.Kind) << c.What;
    EXPECT_FALSE(params.IsUnset()) << c.What;
    EXPECT_DOUBLE_EQ(params.GetDepthFraction(), c.Depth) << c.What;
    EXPECT_DOUBLE_EQ(params.GetSecondFraction(), c.Second) << c.What;
    EXPECT_DOUBLE_EQ(params.GetRepeatCount(), c.Repeat) << c.What;
    EXPECT_DOUBLE_EQ(params.GetDepthValue(), c.Value) << c.What;
    // The drawing model reads the kind through its own interface.
    ASSERT_EQ(SheetParamsOf(&params), &params) << c.What;
    EXPECT_EQ(SheetParamsOf(&params)->GetCutKind(), c.Kind) << c.What;
  }
  CSheetParams unset;
  unset.SetThroughCut(false);
  EXPECT_TRUE(unset.IsUnset());
  EXPECT_EQ(unset.GetLineCode(), -1);
}

TEST(SheetParams, AFreshObjectIsAnUnsetThroughCutAndWritesItsDefaults) {
  CSheetParams params;
  EXPECT_EQ(params.GetCutKind(), kThroughCut);
  EXPECT_TRUE(params.IsUnset());
  TMemoryStream out;
  params.SaveToStream(&out);
  EXPECT_EQ(out.Bytes(), Fixture("params-fresh"));

  // SetDefaults brings the same back.
  params.SetDepth(0.3, 0.5);
  params.SetDefaults();
  TMemoryStream again;
  params.SaveToStream(&again);
  EXPECT_EQ(again.Bytes(), Fixture("params-fresh"));
}

TEST(SheetParams, BlocksReadAsTheirVersionsSay) {
  {
    CSheetParams params;
    params.SetDepth(0.3, 0.5);
    TMemoryStream out;
    params.SaveToStream(&out);
    EXPECT_EQ(out.Bytes(), Fixture("params-depth"));
  }
  struct Case {
    const char* Name;
    double Depth, Second, Value, Repeat;
    bool Unset;
    std::int64_t Consumed;  // bytes the block takes
  };
  // The reader holds depth 0.9, second fraction 1, value 0.6, repeat count 9, set.
  const Case cases[] = {
      {"params-fresh", 1.0, 1.0, 0.0, 5.0, true, 37},
      {"params-depth", 0.5, 1.0, 0.3, 0.0, false, 37},
      {"params-v1001", 0.25, 1.0, 0.2, 7.0, false, 37},
      // No version word: three doubles; the flag and the count stay, the marker is left unread.
      {"params-old", 0.5, 0.7, 1.5, 9.0, false, 24},
      // Cut short after the depth fraction: the rest keeps what it was, nothing is thrown.
      {"params-short", 0.4, 1.0, 0.6, 9.0, false, 12},
  };
  for (const Case& c : cases) {
    OpenParams params;
    params.Set(0.9, 1.0, 0.6, 9.0, false);
    const sheet_test::Bytes bytes = Fixture(c.Name);
    TMemoryStream in(bytes);
    params.LoadFromStream(&in);
    EXPECT_DOUBLE_EQ(params.GetDepthFraction(), c.Depth) << c.Name;
    EXPECT_DOUBLE_EQ(params.GetSecondFraction(), c.Second) << c.Name;
    EXPECT_DOUBLE_EQ(params.GetDepthValue(), c.Value) << c.Name;
    EXPECT_DOUBLE_EQ(params.GetRepeatCount(), c.Repeat) << c.Name;
    EXPECT_EQ(params.IsUnset(), c.Unset) << c.Name;
    EXPECT_EQ(in.GetPosition(), c.Consumed) << c.Name;
  }
  // An empty block: nothing to read, nothing changes, nothing consumed.
  OpenParams params;
  params.Set(0.9, 1.0, 0.6, 9.0, false);
  TMemoryStream empty;
  params.LoadFromStream(&empty);
  EXPECT_DOUBLE_EQ(params.GetDepthFraction(), 0.9);
  EXPECT_EQ(empty.GetPosition(), 0);
}

TEST(SheetParams, CopiesGoOnlyBetweenSheetParameters) {
  OpenParams source;
  source.Set(0.25, 0.75, 1.5, 3.0, false);
  CSheetParams copy;
  copy.Assign(&source);
  EXPECT_DOUBLE_EQ(copy.GetDepthFraction(), 0.25);
  EXPECT_DOUBLE_EQ(copy.GetSecondFraction(), 0.75);
  EXPECT_DOUBLE_EQ(copy.GetDepthValue(), 1.5);
  EXPECT_DOUBLE_EQ(copy.GetRepeatCount(), 3.0);
  EXPECT_FALSE(copy.IsUnset());
  CMachineParams other;
  copy.Assign(&other);
  copy.Assign(nullptr);
  EXPECT_DOUBLE_EQ(copy.GetDepthFraction(), 0.25);
}

TEST(SheetParams, PartialCutsAreDrawnLighterTheShallowerTheyAre) {
  auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | g << 8 | b << 16; };
  struct Case {
    double Fraction;
    std::uint32_t In, Out;
  };
  const Case cases[] = {
      {0.5, rgb(0, 0, 0), rgb(250, 250, 250)},
      // Odd channels lose the half.
      {0.5, rgb(1, 100, 201), rgb(249, 250, 249)},
      // Near 1 half way toward 250.
      {0.999, rgb(0, 50, 250), rgb(125, 150, 250)},
      // The fourth byte is not a channel.
      {0.5, 0x7F000000u | rgb(0, 0, 0), 0x7F000000u | rgb(250, 250, 250)},
      // Above 250 the step wraps round the byte.
      {0.5, rgb(255, 0, 0), rgb(((255 + 508) % 256), 250, 250)},
  };
  for (const Case& c : cases) {
    CSheetParams params;
    params.SetDepth(0.1, c.Fraction);
    EXPECT_EQ(params.AdjustLineColor(c.In), c.Out) << c.Fraction << " " << c.In;
  }
  // Every other kind keeps the colour.
  CSheetParams through;
  EXPECT_EQ(through.AdjustLineColor(rgb(0, 0, 0)), rgb(0, 0, 0));
  CSheetParams zero;
  zero.SetZeroDepth(0.0);
  EXPECT_EQ(zero.AdjustLineColor(rgb(10, 20, 30)), rgb(10, 20, 30));
  // A depth fraction from a damaged file that makes the step endless leaves the channel alone.
  OpenParams damaged;
  damaged.Set(std::numeric_limits<double>::denorm_min(), 1.0, 0.0, 0.0, false);
  EXPECT_EQ(damaged.AdjustLineColor(rgb(0, 0, 0)), rgb(0, 0, 0));
}

class SheetParamsInDesign : public SheetTest {};

TEST_F(SheetParamsInDesign, LinesKeepTheirCutThroughTheDesignsStream) {
  CGroup* outline = Rectangle(0, 0, 100, 50);
  CCircle* engraved = Circle(20, 20, 5, kPartialDepthCut);
  Params(engraved).SetDepth(0.8, 0.4);
  ASSERT_EQ(Params(outline).GetCutKind(), kThroughCut);
  // A line's parameters go into the design as a component of class CSheetParams.
  TMemoryStream out;
  WriteComponent(out, Params(engraved));
  out.Seek(0, soFromBeginning);
  std::unique_ptr<CMachineParams> back = ReadComponentAs<CMachineParams>(out);
  auto* read = dynamic_cast<CSheetParams*>(back.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetCutKind(), kPartialDepthCut);
  EXPECT_DOUBLE_EQ(read->GetDepthFraction(), 0.4);
  EXPECT_DOUBLE_EQ(read->GetDepthValue(), 0.8);
  EXPECT_EQ(out.GetPosition(), out.GetSize());
  // The line's own text: the machine and its cut.
  EXPECT_EQ(Params(outline->GetItem(0)).GetPropertyText(101), "Router CNC Thru cut");
  EXPECT_EQ(Params(outline->GetItem(0)).GetPropertyText(100), "");
}

}  // namespace
