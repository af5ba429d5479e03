// Nesting of bent parts: single folds, pairs of folds that meet or run side by side, bends
// that block a pair, separate parts of one design, and results clamped to 0..1. A plain part
// gives the bend lines, a 2 mm sheet and a 200 x 100 mm extent.
#include "shipping/bend_packing_efficiency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "machines/machine_types.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// With t = 2, a 90 degree bend steps 2 mm, so the expected efficiency is 1 - 2/100 = 0.98 across Y
// or 1 - 2/200 = 0.99 along X. The two extents differ so that dividing by the wrong one shows up.
constexpr double kT = 2.0;
constexpr double kExtentX = 200.0;
constexpr double kExtentY = 100.0;

struct Line {
  // End points in millimetres and a bend angle in radians. The sign of the angle gives the
  // direction of the fold.
  double x1, y1, x2, y2, angle;
};

class PlainBendPart : public IBendPackingPart {
public:
  // Appends one entry per element of Parts, even for a part without lines. The TBendLine objects
  // are made anew on every call, so Parts itself stays unchanged.
  void CollectBendLines(std::vector<TBendLinesOf1Part>& parts) const override {
    for (const std::vector<Line>& lines : Parts) {
      TBendLinesOf1Part part;
      for (const Line& l : lines) part.Lines.push_back(MakeLine(l));
      parts.push_back(std::move(part));
    }
  }
  double GetSheetThickness() const override { return Thickness; }
  double GetExtentX() const override { return kExtentX; }
  double GetExtentY() const override { return kExtentY; }

  static std::unique_ptr<TBendLine> MakeLine(const Line& l) {
    auto line = std::make_unique<TBendLine>();
    line->Line = CEStraight(CEPoint{l.x1, l.y1}, CEPoint{l.x2, l.y2});
    // Runs after the end points are assigned, so that the equation belongs to this line and not to
    // the default one.
    line->Line.UpdateLineEquation();
    line->Angle = l.angle;
    return line;
  }

  std::vector<std::vector<Line>> Parts;
  // A plain member rather than the constant, so that a case can set a sheet thicker than the
  // extent.
  double Thickness = kT;
};

// Each expected value is 1 - step / extent. A 45 degree bend leaves an opening angle of 135
// degrees, and half of that is 3 * pi / 8, so the step is 2 / 2.414 = 0.828 and the efficiency
// 0.9917. A thickness of 150 would give 1 - 150/100 = -0.5, which is clamped to 0.
TEST(BendPackingEfficiency, DesignsOfTable) {
  // Lines across the blank, 40 mm apart.
  const Line low90{0, 30, 200, 30, kPi / 2};
  const Line high90{0, 70, 200, 70, kPi / 2};
  // Same place as high90 but folded the other way, so only the sign of the angle separates the
  // channel case from the one that nests.
  const Line highMinus90{0, 70, 200, 70, -kPi / 2};
  struct Case {
    const char* what;
    // The outer braces list parts, the inner ones the lines of a part: {{}} is one part without
    // lines, {} is no part at all. Both give 1.0.
    std::vector<std::vector<Line>> parts;
    double thickness;
    double efficiency;
  } cases[] = {
      {"no bend lines", {{}}, kT, 1.0},
      {"no parts", {}, kT, 1.0},
      {"one 90 degree bend steps t", {{low90}}, kT, 1.0 - kT / kExtentY},
      {"one -90 degree bend alike", {{{0, 30, 200, 30, -kPi / 2}}}, kT, 1.0 - kT / kExtentY},
      {"one 120 degree bend steps t", {{{0, 30, 200, 30, 2 * kPi / 3}}}, kT, 1.0 - kT / kExtentY},
      {"one 45 degree bend", {{{0, 30, 200, 30, kPi / 4}}}, kT,
       1.0 - kT / std::tan(3 * kPi / 8) / kExtentY},
      {"a bend of 0 degrees steps nothing", {{{0, 30, 200, 30, 0.0}}}, kT, 1.0},
      {"a channel of two same-way bends does not nest", {{low90, high90}}, kT, 0.0},
      {"opposite bends count one by one", {{low90, highMinus90}}, kT, 1.0 - kT / kExtentY},
      {"two bends meeting in a corner step along X", {{{0, 50, 100, 50, kPi / 2},
                                                      {100, 50, 100, 100, kPi / 2}}},
       kT, 1.0 - kT / kExtentX},
      {"several parts: the smallest", {{low90}, {{0, 30, 200, 30, kPi / 4}}}, kT,
       1.0 - kT / kExtentY},
      {"several parts, one a channel", {{low90}, {low90, high90}}, kT, 0.0},
      {"a step beyond the extent gives 0", {{low90}}, 150.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlainBendPart part;
    part.Parts = c.parts;
    part.Thickness = c.thickness;
    CBendPackingEfficiencyCalculator calculator(part);
    EXPECT_NEAR(calculator.Calculate(), c.efficiency, 1e-9);
    // Parts without bend lines are counted too: one entry for {{}}, none for {}.
    EXPECT_EQ(calculator.GetParts().size(), c.parts.size());
  }
}

TEST(BendPackingEfficiency, PairStepsOfTwoFolds) {
  PlainBendPart part;
  // The part has no lines; only its thickness of 2 mm enters the steps.
  CBendPackingEfficiencyCalculator calculator(part);
  struct Case {
    const char* what;
    // x and y are opening angles in radians, not bend angles. A sum up to pi does not nest, with a
    // tolerance that lies between 0.00005 and 0.0002. With y a right angle and x = 2.0 the step is
    // |4 * tan(2.0)| = 8.74.
    double x, y, step;
  } cases[] = {
      {"opening angles adding up to pi", kPi / 2, kPi / 2, kNoNesting},
      {"adding up to pi + 0.00005", 2.0, kPi - 2.0 + 0.00005, kNoNesting},
      {"adding up to pi + 0.0002", 2.0, kPi - 2.0 + 0.0002, 2 * kT},
      {"y a right angle", 2.0, kPi / 2, std::fabs(2 * kT * std::tan(2.0))},
      {"x a right angle", kPi / 2, 2.5, std::fabs(2 * kT * std::tan(2.5))},
      {"both tangents non-zero", 2.0, 2.5, 2 * kT},
      {"a zero tangent: no step rather than not a number", kPi, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double step = calculator.GetPairStep(c.x, c.y);
    ASSERT_FALSE(std::isnan(step));
    // kNoNesting is a marker, not a length, so it is compared exactly.
    if (c.step == kNoNesting)
      EXPECT_EQ(step, kNoNesting);
    else
      EXPECT_NEAR(step, std::fabs(c.step), 1e-6);
  }
  // An opening of 60 degrees, from a 120 degree bend, gives exactly t, although t / tan(30
  // degrees) would be 3.46. At a right angle the tangent of 45 degrees brings in rounding, hence
  // the tolerance.
  EXPECT_DOUBLE_EQ(calculator.GetFoldStep(kPi / 3), kT);
  EXPECT_NEAR(calculator.GetFoldStep(kPi / 2), kT, 1e-12);
}

TEST(BendPackingEfficiency, ABendWithAnEndInsideThePairBlocksIt) {
  // The pair runs 40 mm apart along X; the third bend varies.
  struct Case {
    const char* what;
    // The pair spans x 0 to 100 and y 30 to 70, and the third bend blocks it only with an end
    // strictly inside. The line from (50, 0) to (50, 45) blocks through its second end; the one
    // from (50, 0) to (50, 100) passes right through and does not.
    Line third;
    bool blocked;
  } cases[] = {
      {"an end between the pair", {50, 50, 150, 50, kPi / 2}, true},
      {"the other end between the pair", {50, 0, 50, 45, kPi / 2}, true},
      {"beside the pair", {150, 40, 180, 60, kPi / 2}, false},
      {"crossing the pair with both ends outside", {50, 0, 50, 100, kPi / 2}, false},
      {"an end on one of the pair's lines", {50, 30, 50, 0, kPi / 2}, false},
      {"an end within 0.0001 of the closing side", {100.00001, 50, 120, 50, kPi / 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBendLinesOf1Part part;
    part.Lines.push_back(PlainBendPart::MakeLine({0, 30, 100, 30, kPi / 2}));
    part.Lines.push_back(PlainBendPart::MakeLine({0, 70, 100, 70, kPi / 2}));
    part.Lines.push_back(PlainBendPart::MakeLine(c.third));
    PlainBendPart plain;
    CBendPackingEfficiencyCalculator calculator(plain);
    // IsPairBlocked gets only the pair as arguments, so the third bend reaches it through the
    // current part, which must be set first.
    calculator.SetCurrentPart(&part);
    EXPECT_EQ(calculator.IsPairBlocked(*part.Lines[0], *part.Lines[1]), c.blocked);
    // The order of the pair does not matter.
    EXPECT_EQ(calculator.IsPairBlocked(*part.Lines[1], *part.Lines[0]), c.blocked);
  }
}

}  // namespace

// ---------------------------------------------------------------- from a view


namespace {

// The view's parts with their bend lines, each bend 90 degrees one way.
class ViewBendPart : public IBendPackingPart {
public:
  explicit ViewBendPart(CMachineDrawingContainer& view) : View(view) {}
  void CollectBendLines(std::vector<TBendLinesOf1Part>& parts) const override {
    // Every bend gets the same sign, so two parallel bends in one part form a channel.
    CollectViewBendLines(View, Bends, [](CDrawingPrim*) { return kPi / 2; }, parts);
  }
  double GetSheetThickness() const override { return kT; }
  // Fixed values, not measured from the view, whose two rectangles together reach x = 400.
  double GetExtentX() const override { return kExtentX; }
  double GetExtentY() const override { return kExtentY; }
  CMachineDrawingContainer& View;
  std::vector<CDrawingPrim*> Bends;
};

TEST(BendPackingEfficiency, ThePartsOfAViewWithTheBendsInsideEach) {
  CMachineDrawingContainer view{nullptr};
  view.AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{200, 100})->SetLineMachineTool(mtLaserCutter);
  view.AddRectangle(true, false, T2DPoint{300, 0}, T2DPoint{400, 100})->SetLineMachineTool(mtLaserCutter);
  ViewBendPart part(view);
  auto bend = [&](double x0, double y0, double x1, double y1) {
    CStraight* s = view.AddStraight(x0, y0, x1, y1);
    s->SetLineMachineTool(mtBending);
    part.Bends.push_back(s);
  };
  bend(10, 30, 190, 30);    // inside the first part
  bend(310, 30, 390, 30);   // inside the second
  bend(310, 70, 390, 70);   // with it a channel
  bend(150, 50, 350, 50);   // across both: in neither
  CBendPackingEfficiencyCalculator calculator(part);
  EXPECT_EQ(calculator.Calculate(), 0.0);  // the channel of the second part
  const auto& parts = calculator.GetParts();
  ASSERT_EQ(parts.size(), 2u);
  // Sorted below, so the test does not depend on the order in which the view yields its parts.
  // Counts of 1 and 2 also show that the bend across both was left out.
  std::vector<std::size_t> counts = {parts[0].Lines.size(), parts[1].Lines.size()};
  std::sort(counts.begin(), counts.end());
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2}));
  for (const TBendLinesOf1Part& p : parts) {
    ASSERT_NE(p.Region, nullptr);
    EXPECT_NE(p.Region->First, nullptr);
  }
  // Without the channel the single bend steps t.
  part.Bends.resize(2);
  // Calculate has to collect the bends afresh: if the parts of the first call stayed in the list,
  // the channel would hold the result at 0. Now each part has one 90 degree bend, giving 1 - 2/100
  // = 0.98.
  EXPECT_NEAR(calculator.Calculate(), 1.0 - kT / kExtentY, 1e-9);
}

}  // namespace
