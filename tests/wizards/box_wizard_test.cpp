// The folding-box wizard without its window: the flat pattern of a table of boxes folded by the
// bent-part model to the box's outside sizes, its outline and bend lines checked by shapely, the
// corner reliefs against the press brake's and the laser's limits, the refusals with their
// messages, the remembered sizes, one undo step, and the bend correction's quiet flag set while
// the box is drawn and cleared on every way out, the box beside what is drawn already.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/python_output.h"
#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "forming/bender.h"
#include "forming/bender_expert.h"
#include "foundation/registry_manager.h"
#include "foundation/units.h"
#include "geometry/segment_distance.h"
#include "part3d/bent_sheet.h"
#include "part3d/support/bent_design.h"
#include "wizards/box_wizard.h"

using namespace bent_design;

namespace {

// A laser whose smallest radius is half the sheet, as the beam cutters' is for thin cuts.
TBoxLaserLimits Laser(double t) {
  TBoxLaserLimits laser;
  laser.MinRadius = t / 2;
  laser.InnerRegionThinLimit = t + 0.1;
  laser.MinInnerRegionDistance = 0.2;
  laser.MinBoundaryDistance = 0.2;
  return laser;
}

TBoxSettings Box(double l, double w, double h, double t, double r = 1.5) {
  TBoxSettings s;
  s.Length = l;
  s.Width = w;
  s.Height = h;
  s.Thickness = t;
  s.BendRadius = r;
  return s;
}

class UnitScope {
public:
  explicit UnitScope(int unit) : before_(CurrentLengthUnit) { CurrentLengthUnit = unit; }
  ~UnitScope() { CurrentLengthUnit = before_; }

private:
  int before_;
};

struct BoxCase {
  const char* Name;
  double L, W, H, t;
  bool Inches;
};

class FoldingBoxTable : public ::testing::TestWithParam<BoxCase> {};

}  // namespace

TEST_P(FoldingBoxTable, ThePatternFoldsToTheOutsideSizesAndShapelyFindsItSound) {
  const BoxCase c = GetParam();
  UnitScope unit(c.Inches ? 1 : 0);
  const TBoxSettings settings = Box(c.L, c.W, c.H, c.t);
  const TBoxLaserLimits laser = Laser(c.t);
  const TBoxBenderLimits bender;
  ASSERT_EQ(CheckBoxSettings(settings, laser, bender), "");
  const TBoxPattern pattern = BoxPattern(settings, laser, bender);

  BentDesign d;
  CMachineDrawingContainer& top = d.Top();
  top.UndoEnabled = true;
  const TAddedBox box = AddBoxToView(top, pattern);
  EXPECT_FALSE(BendCorrectionWithoutAsking.load()) << "cleared once the box is drawn";
  ASSERT_NE(box.Outline, nullptr);
  EXPECT_EQ(top.GetGroupObjCount(), 1);
  EXPECT_EQ(top.GetGraphObjCount(), 16 + 4) << "twelve edges and four roundings, four bend lines";
  EXPECT_EQ(top.ftmpGroup->GetItemsCount(), 16 + 4) << "the outline's lines and the bend lines selected";
  {
    // One Undo takes the whole box away.
    BentDesign again;
    again.Top().UndoEnabled = true;
    AddBoxToView(again.Top(), pattern);
    again.Top().Undo();
    EXPECT_EQ(again.Top().GetGraphObjCount() + again.Top().GetGroupObjCount(), 0) << "one undo step";
  }

  // The reliefs: perpendicular bend ends kept apart, no narrower than the laser cuts, rounded
  // to its smallest radius.
  EXPECT_GE(pattern.Relief, laser.InnerRegionThinLimit);
  int arcs = 0;
  for (int i = 0; i < box.Outline->GetItemsCount(); ++i)
    if (auto* arc = dynamic_cast<CArc*>(box.Outline->GetItem(i))) {
      ++arcs;
      EXPECT_DOUBLE_EQ(arc->Radius, laser.MinRadius);
    }
  EXPECT_EQ(arcs, 4);
  for (int i = 0; i < 4; ++i) {
    CStraight* a = box.BendLines[i];
    CStraight* b = box.BendLines[(i + 1) % 4];
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    T2DPoint p, q;
    EXPECT_GE(SegmentsDistance(a->GetStartPoint(), a->GetEndPoint(), b->GetStartPoint(), b->GetEndPoint(), p, q),
              bender.PerpendicularBendsCoef * c.t - 1e-9);
    const CBenderParams* params = BenderParamsOf(a);
    ASSERT_NE(params, nullptr);
    EXPECT_DOUBLE_EQ(params->BendAngle, std::numbers::pi / 2);
  }

  // Folded by the bent-part model (the sheet at its thickness): the box's outside sizes.
  box.Outline->SetHeight(1, c.t);
  TListT<CDrawingPrim> bends(false, true);
  for (CStraight* line : box.BendLines) bends.Add(line);
  // The model changes the design it folds: it gets its own copy of the shapes afterwards.
  std::string shapes;
  {
    char buffer[128];
    for (int i = 0; i < box.Outline->GetItemsCount(); ++i) {
      CDrawingPrim* item = box.Outline->GetItem(i);
      if (auto* s = dynamic_cast<CStraight*>(item)) {
        std::snprintf(buffer, sizeof buffer, "L %.12g %.12g %.12g %.12g\n", s->GetStartPoint().x, s->GetStartPoint().y,
                      s->GetEndPoint().x, s->GetEndPoint().y);
      } else if (auto* a = dynamic_cast<CArc*>(item)) {
        std::snprintf(buffer, sizeof buffer, "A %.12g %.12g %.12g %.12g %.12g\n", a->PositionX.Get(), a->PositionY.Get(), a->Radius.Get(),
                      a->GetStartAngle(), a->GetDeltaAngle());
      }
      shapes += buffer;
    }
    for (CStraight* s : box.BendLines) {
      std::snprintf(buffer, sizeof buffer, "B %.12g %.12g %.12g %.12g\n", s->GetStartPoint().x, s->GetStartPoint().y,
                    s->GetEndPoint().x, s->GetEndPoint().y);
      shapes += buffer;
    }
  }
  C3DPrimitiveList solids;
  bool failed = true;
  CBuildBend3DPrimitive fold(solids, bends, &d.collection, failed, 1.0, true);
  EXPECT_FALSE(failed);
  solids.ApplyTransforms();
  T3DCoordDef lo{}, hi{};
  solids.GetBounds(lo, hi);
  EXPECT_NEAR(hi.x - lo.x, c.L, 0.05);
  EXPECT_NEAR(hi.y - lo.y, c.W, 0.05);
  EXPECT_NEAR(hi.z - lo.z, c.H, 0.05);

  // shapely: one closed valid outline, its area the flat rectangle's less the corner cut-outs
  // (whose roundings give material back), every bend end on the outline.
  const std::string folder = ::testing::TempDir() + "box-" + std::to_string(::getpid()) + "-" + c.Name;
  const std::string input = folder + ".txt", script = folder + ".py";
  std::ofstream(input) << shapes;
  std::ofstream(script) << R"(import sys, math
from shapely.geometry import LineString, Point, Polygon
from shapely.ops import polygonize, unary_union
pieces, bends = [], []
for line in open(sys.argv[1]):
    f = line.split()
    v = [float(x) for x in f[1:]]
    if f[0] == 'L':
        pieces.append([(v[0], v[1]), (v[2], v[3])])
    elif f[0] == 'A':
        cx, cy, r, a0, da = v
        n = 4000
        pieces.append([(cx + r * math.cos(a0 + da * i / n), cy + r * math.sin(a0 + da * i / n)) for i in range(n + 1)])
    else:
        bends.append(((v[0], v[1]), (v[2], v[3])))
ends = []
def snapped(p):
    for q in ends:
        if abs(p[0] - q[0]) <= 1e-7 and abs(p[1] - q[1]) <= 1e-7:
            return q
    ends.append(p)
    return p
lines = [LineString([snapped(p[0])] + p[1:-1] + [snapped(p[-1])]) for p in pieces]
outlines = list(polygonize(unary_union(lines)))
print('outlines', len(outlines))
o = outlines[0]
print('valid', o.is_valid, 'holes', len(o.interiors))
print('area %.6f' % o.area)
far = max(o.exterior.distance(Point(p)) for b in bends for p in b)
print('bend ends off the outline %.7f' % far)
inside = all(o.buffer(1e-6).contains(LineString(b)) for b in bends)
print('bends in material', inside)
)";
  std::string said;
  ASSERT_EQ(RunPythonForOutput(script, input, said), 0) << said;
  EXPECT_NE(said.find("outlines 1\n"), std::string::npos) << said;
  EXPECT_NE(said.find("valid True holes 0\n"), std::string::npos) << said;
  EXPECT_NE(said.find("bends in material True"), std::string::npos) << said;
  const double f = pattern.Flange, rel = pattern.Relief, rho = pattern.Rounding;
  const double area = (pattern.BaseLength + 2 * f) * (pattern.BaseWidth + 2 * f) - 4 * (f + rel) * (f + rel) +
                      4 * (1 - std::numbers::pi / 4) * rho * rho;
  const std::size_t at = said.find("area ");
  ASSERT_NE(at, std::string::npos) << said;
  EXPECT_NEAR(std::stod(said.substr(at + 5)), area, 0.01) << said;
  const std::size_t off = said.find("outline ");
  ASSERT_NE(off, std::string::npos) << said;
  EXPECT_LE(std::stod(said.substr(off + 8)), 0.0001) << said;
  std::remove(input.c_str());
  std::remove(script.c_str());
}

INSTANTIATE_TEST_SUITE_P(Boxes, FoldingBoxTable,
                         ::testing::Values(BoxCase{"small", 100, 60, 30, 1.5, false},
                                           BoxCase{"flat", 300, 300, 20, 3, false},
                                           BoxCase{"inch", 2 * 25.4, 2 * 25.4, 2 * 25.4, 0.04 * 25.4, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FoldingBoxChecks, AFlangeTooShortOrABaseTooSmallIsRefusedWithItsMessage) {
  const TBoxBenderLimits bender;  // 3 t to an edge, 2 t between perpendicular and 5 t between parallel bends
  const TBoxLaserLimits laser = Laser(1.5);
  {
    UnitScope mm(0);
    // The shortest flange is 3 x 1.5 = 4.5, so the box stands at least 6 high.
    EXPECT_EQ(LeastBoxHeight(Box(100, 60, 30, 1.5), laser, bender), 6.0);
    EXPECT_EQ(CheckBoxSettings(Box(100, 60, 6, 1.5), laser, bender), "");
    EXPECT_EQ(CheckBoxSettings(Box(100, 60, 5.9, 1.5), laser, bender), "The height must be at least 6 mm for this sheet.");
    // The laser's thin limit above the press brake's edge distance sets the flange then.
    TBoxLaserLimits wide = laser;
    wide.InnerRegionThinLimit = 7;
    EXPECT_EQ(CheckBoxSettings(Box(100, 60, 8, 1.5), wide, bender), "The height must be at least 8.50 mm for this sheet.");
  }
  {
    UnitScope inch(1);
    EXPECT_EQ(CheckBoxSettings(Box(50.8, 50.8, 3.8, 1.016), Laser(1.016), bender),
              "The height must be at least 0.16\" for this sheet.");
  }
  // The base between the bend lines: 100 - 2 x 1.5 = 97 holds anything; 12 - 3 = 9 is above the
  // parallel bends' 7.5 but not twice a 5 mm radius; 10 - 3 = 7 is below 7.5.
  EXPECT_EQ(CheckBoxSettings(Box(12, 60, 30, 1.5, 3), laser, bender), "");
  EXPECT_EQ(CheckBoxSettings(Box(12, 60, 30, 1.5, 5), laser, bender), kBoxTooSmallError);
  EXPECT_EQ(CheckBoxSettings(Box(60, 10, 30, 1.5, 1), laser, bender), kBoxTooSmallError);
  EXPECT_EQ(CheckBoxSettings(Box(0, 60, 30, 1.5), laser, bender), kBoxSizeError);
  EXPECT_EQ(CheckBoxSettings(Box(100, 60, 30, std::nan("")), laser, bender), kBoxSizeError);
}

TEST(FoldingBoxSettings, TheLastSizesComeBackAndDamagedOnesGiveTheFirstRunsValues) {
  CRegistryManager(kBoxWizardKey, true).DeleteKey(kBoxWizardKey);
  const TBoxSettings first = LoadBoxSettings();
  EXPECT_EQ(first.Length, 100.0);
  EXPECT_EQ(first.Width, 60.0);
  EXPECT_EQ(first.Height, 30.0);
  ASSERT_TRUE(SaveBoxSettings(Box(120, 80, 40, 2)));
  const TBoxSettings back = LoadBoxSettings();
  EXPECT_EQ(back.Length, 120.0);
  EXPECT_EQ(back.Width, 80.0);
  EXPECT_EQ(back.Height, 40.0);
  {
    CRegistryManager key(kBoxWizardKey, true);
    key.WriteFloat("Length", -3.0);
    key.WriteString("Width", "wide");
  }
  const TBoxSettings damaged = LoadBoxSettings();
  EXPECT_EQ(damaged.Length, 100.0);
  EXPECT_EQ(damaged.Width, 60.0);
  EXPECT_EQ(damaged.Height, 40.0) << "a sound value stays";
  CRegistryManager(kBoxWizardKey, true).DeleteKey(kBoxWizardKey);
}

namespace {

// A Top view that notes the quiet flag whenever a line is recorded, and fails the k-th record.
class WatchedView : public CMachineDrawingContainer {
public:
  WatchedView() : CMachineDrawingContainer(nullptr) { UndoEnabled = true; }
  void UndoRecordObjAdded(CGraphic* item, bool newTransaction) override {
    Flags.push_back(BendCorrectionWithoutAsking.load());
    if (++Records == FailAt) throw std::runtime_error("no room");
    CMachineDrawingContainer::UndoRecordObjAdded(item, newTransaction);
  }
  std::vector<bool> Flags;
  int Records = 0;
  int FailAt = 0;
};

}  // namespace

TEST(FoldingBoxBuild, TheBoxGoesBesideThePlateWithTheQuietCorrectionOnOnlyWhileDrawnAndAFailureLeavesNothing) {
  RegisterDrawingClasses();
  RegisterBenderParamsClass();
  const TBoxPattern pattern = BoxPattern(Box(100, 60, 30, 1.5), Laser(1.5), TBoxBenderLimits{});
  {
    WatchedView view;
    AddBoxToView(view, pattern);
    ASSERT_EQ(view.Flags.size(), 20u);
    for (bool on : view.Flags) EXPECT_TRUE(on);
    EXPECT_FALSE(BendCorrectionWithoutAsking.load());
  }
  {
    // Beside a plate already drawn over the origin: moved to its right, clear of it.
    BentDesign d;
    d.Rect(-10, -10, 40, 30);
    const TAddedBox box = AddBoxToView(d.Top(), pattern);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    box.Outline->GetBounds(minX, minY, maxX, maxY);
    EXPECT_NEAR(minX, 45.0, 1e-6) << "5 beyond the plate";
    EXPECT_NEAR(box.BendLines[3]->GetStartPoint().x, 45.0 + pattern.Flange, 1e-6) << "the bend lines moved with it";
  }
  // A failure half way, at the second bend line: the flag is cleared and the view empty again.
  WatchedView view;
  view.FailAt = 18;
  EXPECT_THROW(AddBoxToView(view, pattern), std::runtime_error);
  EXPECT_FALSE(BendCorrectionWithoutAsking.load());
  EXPECT_EQ(view.GetGraphObjCount(), 0);
  EXPECT_EQ(view.GetGroupObjCount(), 0);
}
