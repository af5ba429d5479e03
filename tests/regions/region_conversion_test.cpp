// Region items of a machine view into the region geometry: the conversion tolerance, the chords
// of polygon mode, exact copies, splines as chords or as their arc approximation, arcs cut in
// mode 1, the outer flag, and a drawing left exactly as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "drawing/kernel/spline_arcs.h"
#include "drawing/text_objects.h"
#include "foundation/lists.h"
#include "regions/region_analyzer.h"
#include "support/machine_view.h"
#include "support/region_shapes.h"

namespace {

constexpr double kPi = 3.141592653589793;

std::unique_ptr<CERegion> Converted(CDrawingPrim* item, MachineView& m, int mode, bool approximate,
                                    std::uint8_t machine = kLaser, bool* closed = nullptr) {
  auto region = std::make_unique<CERegion>();
  const bool result = C2DAnalyzer::ConvertRegion(item, region.get(), &m.view, machine, mode, approximate);
  if (closed) *closed = result;
  return region;
}

std::vector<const CEPrimitive*> Members(const CERegion& region) {
  std::vector<const CEPrimitive*> members;
  for (const CEPrimitive* p = region.First; p; p = p->Next) members.push_back(p);
  return members;
}

double Length(const CEPrimitive* p) { return PointDistance(p->GetStartPoint(), p->GetEndPoint()); }

}  // namespace

// 400 mm of perimeter: chords of 400/300 mm, 75 to a side, the last of each side ending on the
// corner itself, and the chain closed.
TEST(RegionConversion, PolygonModeCutsASquareIntoChordsOfTheTolerance) {
  MachineView m;
  CGroup* square = m.Rectangle(0, 0, 100, 100);
  EXPECT_EQ(C2DAnalyzer::ConversionTolerance(square), 1.3333333333333335);
  bool closed = false;
  const auto region = Converted(square, m, C2DAnalyzer::kPolygonMode, false, kLaser, &closed);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(region->IsValid());
  std::map<int, int> perSide;
  for (const CEPrimitive* p : Members(*region)) {
    ASSERT_EQ(p->GetKind(), 'S');
    EXPECT_FALSE(p->IsChord);
    ++perSide[p->SourceIndex];
    EXPECT_NEAR(Length(p), 1.3333333333333335, 1e-9);
  }
  EXPECT_EQ(perSide, (std::map<int, int>{{0, 75}, {1, 75}, {2, 75}, {3, 75}}));
  for (const CEPrimitive* p : Members(*region)) {
    const CEPoint e = p->GetEndPoint();
    if (std::fabs(e.x - 100) < 1e-6 && std::fabs(e.y - 100) < 1e-6) {
      EXPECT_TRUE(Near(e, {100, 100}, 0.0));
    }
  }
}

TEST(RegionConversion, StraightChordsHaveTheToleranceAndTheLastEndsOnTheEnd) {
  struct Case {
    CEPoint from, to;
    double tolerance;
    std::vector<double> lengths;
  } cases[] = {
      {{0, 0}, {10, 0}, 3, {3, 3, 3, 1}},
      {{1, 2}, {9, 8}, 3, {3, 3, 3, 1}},  // slanted, length 10
      {{5, 5}, {5, -4}, 3, {3, 3, 3}},    // an exact multiple
      {{2, 2}, {2, 2}, 3, {}},            // no length, no chord
  };
  for (const Case& c : cases) {
    CERegion region;
    C2DAnalyzer::SplitStraightIntoChords(CEStraight(c.from, c.to), &region, c.tolerance, 7);
    const auto chords = Members(region);
    ASSERT_EQ(chords.size(), c.lengths.size()) << c.to;
    for (std::size_t i = 0; i < chords.size(); ++i) {
      EXPECT_NEAR(Length(chords[i]), c.lengths[i], 1e-9);
      EXPECT_EQ(chords[i]->SourceIndex, 7);
      if (i > 0) {
        EXPECT_TRUE(Near(chords[i]->GetStartPoint(), chords[i - 1]->GetEndPoint(), 0.0));
      }
    }
    if (!chords.empty()) {
      EXPECT_TRUE(Near(chords.front()->GetStartPoint(), c.from, 0.0));
      EXPECT_TRUE(Near(chords.back()->GetEndPoint(), c.to, 0.0));
    }
  }
}

// A quarter circle of radius 10 (15.7 mm) in chords of 1 mm: 16 chords of equal angle with their
// vertices on the arc, run in the arc's travel direction.
TEST(RegionConversion, ArcChordsHaveEqualAnglesAndVerticesOnTheArc) {
  for (bool counterClockwise : {true, false}) {
    const CEArc arc({3, 4}, 10, kPi / 4, 3 * kPi / 4, counterClockwise);
    CERegion region;
    C2DAnalyzer::SplitArcIntoChords(arc, &region, 1.0, 2);
    const auto chords = Members(region);
    ASSERT_EQ(chords.size(), 16u);
    const double chord = 2 * 10 * std::sin(kPi / 2 / 16 / 2);
    for (const CEPrimitive* p : chords) {
      EXPECT_NEAR(Length(p), chord, 1e-9);
      EXPECT_NEAR(PointDistance(p->GetEndPoint(), arc.Centre), 10, 1e-9);
      EXPECT_EQ(p->SourceIndex, 2);
    }
    EXPECT_TRUE(Near(chords.front()->GetStartPoint(), arc.GetStartPoint(), 0.0));
    EXPECT_TRUE(Near(chords.back()->GetEndPoint(), arc.GetEndPoint(), 0.0));
  }
}

// A circle stays one circle in every mode and is closed; straights and arcs are copied one to
// one in the exact modes.
TEST(RegionConversion, ExactModesCopyPrimitivesOneToOne) {
  MachineView m;
  CCircle* circle = m.Circle(5, 6, 2);
  for (int mode : {0, 1, 2}) {
    bool closed = false;
    const auto region = Converted(circle, m, mode, mode == 1, kLaser, &closed);
    EXPECT_TRUE(closed) << mode;
    const auto members = Members(*region);
    ASSERT_EQ(members.size(), 1u);
    ASSERT_EQ(members[0]->GetKind(), 'C');
    EXPECT_TRUE(Near(static_cast<const CECircle*>(members[0])->Centre, {5, 6}));
    EXPECT_EQ(static_cast<const CECircle*>(members[0])->Radius, 2);
  }

  // A slot: two straights and two half circles, the arcs stored with their drawing sweep.
  CGroup* slot = m.Draw(0, -3).Line(20, -3).Arc(20, 0, kPi).Line(0, 3).Arc(0, 0, kPi).Group();
  bool closed = false;
  const auto region = Converted(slot, m, C2DAnalyzer::kExactMode, true, kLaser, &closed);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(region->IsValid());
  std::map<int, char> kinds;
  for (const CEPrimitive* p : Members(*region)) {
    kinds[p->SourceIndex] = p->GetKind();
    if (p->GetKind() == 'A') {
      const auto* arc = static_cast<const CEArc*>(p);
      EXPECT_EQ(arc->Sweep, kPi);
      EXPECT_EQ(arc->Radius, 3);
    }
  }
  EXPECT_EQ(kinds, (std::map<int, char>{{0, 'S'}, {1, 'A'}, {2, 'S'}, {3, 'A'}}));
}

// Mode 1 cuts the arc that bites into the region (its centre outside) into two chords through its
// middle; the arc that bulges out, centre inside, stays.
TEST(RegionConversion, OutsideArcsBecomeTwoChordsInModeOne) {
  MachineView m;
  // A 20 x 10 plate whose top edge is bitten by an arc about (10, 14) and whose right edge
  // bulges about (18, 5).
  const double r = std::hypot(10.0, 4.0);
  const double bite = 2 * std::atan2(10.0, 4.0);
  CGroup* plate = m.Draw(0, 0).Line(20, 0).Arc(18, 5, 2 * std::atan2(5.0, 2.0)).Arc(10, 14, -bite).Line(0, 0).Group();
  const auto exact = Converted(plate, m, C2DAnalyzer::kExactMode, false);
  const auto cut = Converted(plate, m, C2DAnalyzer::kOutsideArcsCutMode, false);
  EXPECT_TRUE(cut->IsValid());
  int arcs = 0;
  std::vector<const CEPrimitive*> fromBite;
  for (const CEPrimitive* p : Members(*cut)) {
    if (p->GetKind() == 'A') {
      ++arcs;
      EXPECT_EQ(p->SourceIndex, 1);
    }
    if (p->SourceIndex == 2) fromBite.push_back(p);
  }
  EXPECT_EQ(arcs, 1);
  EXPECT_EQ(Members(*exact).size() + 1, Members(*cut).size());
  ASSERT_EQ(fromBite.size(), 2u);
  const CEPoint middle{10, 14 - r};
  EXPECT_TRUE(Near(fromBite[0]->GetEndPoint(), middle, 1e-9));
  EXPECT_TRUE(Near(fromBite[1]->GetStartPoint(), middle, 1e-9));
  EXPECT_EQ(fromBite[0]->GetKind(), 'S');
  EXPECT_EQ(fromBite[1]->GetKind(), 'S');
}

// Without approximation a spline is 10 chords (exact modes) or chords of the tolerance (polygon
// mode), marked as chords, through the spline's own points; with it, the arcs and straights of
// the view's approximation, numbered in that list, and no chord.
TEST(RegionConversion, SplinesBecomeChordsOrTheirArcApproximation) {
  MachineView m;
  CGroup* shape = m.Draw(0, 0).Line(10, 0).Spline(16, 3, 16, 7, 10, 10).Line(0, 10).Line(0, 0).Group();
  auto* spline = dynamic_cast<CSpline*>(shape->GetItem(1));
  ASSERT_NE(spline, nullptr);

  const auto exact = Converted(shape, m, C2DAnalyzer::kExactMode, false);
  std::vector<const CEPrimitive*> chords;
  for (const CEPrimitive* p : Members(*exact)) {
    if (p->IsChord) chords.push_back(p);
    EXPECT_EQ(p->IsChord, p->SourceIndex == 1);
  }
  ASSERT_EQ(chords.size(), 10u);
  std::vector<CEPoint> expected;
  for (int i = 0; i <= 10; ++i)
    expected.push_back({spline->GetX(i / 10.0) + spline->PositionX, spline->GetY(i / 10.0) + spline->PositionY});
  // The closed chain runs counter-clockwise, up the spline from (10, 0) to (10, 10).
  for (std::size_t i = 0; i < chords.size(); ++i) {
    EXPECT_TRUE(Near(chords[i]->GetStartPoint(), expected[i], 1e-12));
    EXPECT_TRUE(Near(chords[i]->GetEndPoint(), expected[i + 1], 1e-12));
  }

  const double tolerance = C2DAnalyzer::ConversionTolerance(shape);
  const auto polygon = Converted(shape, m, C2DAnalyzer::kPolygonMode, false);
  int splineChords = 0;
  for (const CEPrimitive* p : Members(*polygon))
    if (p->IsChord) ++splineChords;
  EXPECT_EQ(splineChords, static_cast<int>(std::ceil(spline->GetLength() / tolerance)));

  // The same pieces as the approximation the view itself would make (in a second, equal view).
  MachineView twin;
  CGroup* twinShape = twin.Draw(0, 0).Line(10, 0).Spline(16, 3, 16, 7, 10, 10).Line(0, 10).Line(0, 0).Group();
  TListT<CGraphic>* pieces = nullptr;
  ApproximateSplinesToList(twinShape, pieces, false, kPi / 6, kPi / 6);
  const std::unique_ptr<TListT<CGraphic>> own(pieces);
  ASSERT_GT(pieces->GetCount(), 0);
  auto approximate = std::make_unique<CERegion>();
  for (int i = 0; i < pieces->GetCount(); ++i)
    C2DAnalyzer::ConvertPrimitive((*pieces)[i], i, 1.0, true, C2DAnalyzer::kExactMode, approximate.get());
  const auto approximated = Converted(shape, m, C2DAnalyzer::kExactMode, true);
  EXPECT_TRUE(approximated->IsValid());
  std::vector<const CEPrimitive*> fromSpline;
  for (const CEPrimitive* p : Members(*approximated)) {
    EXPECT_FALSE(p->IsChord);
    if (p->GetKind() == 'A') fromSpline.push_back(p);
  }
  std::vector<const CEPrimitive*> reference;
  for (const CEPrimitive* p : Members(*approximate))
    if (p->GetKind() == 'A') reference.push_back(p);
  ASSERT_EQ(fromSpline.size(), reference.size());
  ASSERT_FALSE(reference.empty());
  for (std::size_t i = 0; i < reference.size(); ++i) {
    const auto* a = static_cast<const CEArc*>(fromSpline[i]);
    const auto* b = static_cast<const CEArc*>(reference[i]);
    EXPECT_EQ(a->SourceIndex, b->SourceIndex);
    EXPECT_TRUE(Near(a->Centre, b->Centre, 1e-12));
    EXPECT_EQ(a->Radius, b->Radius);
    EXPECT_EQ(a->Sweep, b->Sweep);
  }
}

// Spline approximation happens outside the view: no new item, no ident taken, no undo entry, the
// remembered line settings and the modified state as they were.
TEST(RegionConversion, ConversionLeavesTheDrawingAsItWas) {
  MachineView m;
  CGroup* shape = m.Draw(0, 0).Line(10, 0).Spline(16, 3, 16, 7, 10, 10).Line(0, 10).Line(0, 0).Group();
  CStraight* before = m.view.AddStraightForMachine(kLaser, true, 50, 50, 60, 50);
  const int items = m.view.GetGraphObjCount(), groups = m.view.GetGroupObjCount();
  const std::uint64_t undoState = m.view.GetUndoStateId();
  const bool modified = m.view.IsModified();
  const std::uint8_t rememberedMachine = m.view.MachineSettings[0].MachineType;
  const auto rememberedParams = m.view.MachineSettings[0].Params.GetSize();

  for (int mode : {0, 1, 2})
    for (bool approximate : {false, true}) Converted(shape, m, mode, approximate);

  EXPECT_EQ(m.view.GetGraphObjCount(), items);
  EXPECT_EQ(m.view.GetGroupObjCount(), groups);
  EXPECT_EQ(m.view.GetUndoStateId(), undoState);
  EXPECT_EQ(m.view.IsModified(), modified);
  EXPECT_EQ(m.view.MachineSettings[0].MachineType, rememberedMachine);
  EXPECT_EQ(m.view.MachineSettings[0].Params.GetSize(), rememberedParams);
  CStraight* after = m.view.AddStraightForMachine(kLaser, true, 50, 60, 60, 60);
  EXPECT_EQ(after->GetIdent(), before->GetIdent() + 1);
}

// Texts of either kind among a region's lines add nothing.
TEST(RegionConversion, TextsAddNothing) {
  MachineView m;
  CGroup* square = m.Rectangle(0, 0, 10, 10);
  square->InsertObj(m.view.AddText(false, false, {2, 2}, 3, "AB", nullptr, true));
  square->InsertObj(m.view.AddTTFText(false, false, {2, 6}, 3, 0, "AB", "Arial", true));
  for (int mode : {0, 2}) {
    bool closed = false;
    const auto region = Converted(square, m, mode, true, kLaser, &closed);
    EXPECT_TRUE(closed);
    for (const CEPrimitive* p : Members(*region)) EXPECT_LT(p->SourceIndex, 4);
  }
}

// Only the machine's first region (its largest) is outer; a region read for another machine
// is not.
TEST(RegionConversion, OnlyTheFirstRegionOfTheMachineIsOuter) {
  MachineView m;
  CCircle* hole = m.Circle(20, 20, 3);
  CGroup* plate = m.Rectangle(0, 0, 60, 40);
  CGroup* milled = m.Rectangle(30, 5, 50, 15, mttMill);
  ASSERT_EQ(m.view.FindFirstRegion(kLaser), plate);
  EXPECT_TRUE(Converted(plate, m, 2, true)->IsOuter);
  EXPECT_FALSE(Converted(hole, m, 2, true)->IsOuter);
  EXPECT_FALSE(Converted(milled, m, 2, true)->IsOuter);
  EXPECT_TRUE(Converted(milled, m, 2, true, mttMill)->IsOuter);
  EXPECT_FALSE(Converted(plate, m, 2, true, mttMill)->IsOuter);
  CERegion region;
  C2DAnalyzer::ConvertRegion(plate, &region, nullptr, kLaser, 2, true);
  EXPECT_FALSE(region.IsOuter);
}
