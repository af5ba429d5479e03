#include "part3d/drawn_figures.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/polygon_from_items.h"
#include "geometry/arrangement.h"
#include "part3d/loose_outlines.h"
#include "part3d/machine_primitive.h"

namespace {

constexpr double kZeroHeight = 1e-10;
// Curves in about this many straights round a whole turn: a circle's area within a few
// ten-thousandths of its own, far less of a part's.
constexpr double kTurnSegments = 256.0;

bool IsUnset(double h) { return std::fabs(h - UndefinedHeight) <= 1e-9; }

CDrawingPrim* FirstMember(CDrawingPrim* item) {
  CDrawingPrim* first = item != nullptr ? item->GetItem(0) : nullptr;
  return first != nullptr ? first : item;
}

// One outline of the arrangement: its level (the height of its top, or of its floor from below)
// and whether it is of the Bottom view.
struct TOutline {
  double Level = 0.0;
  bool Below = false;
  bool Through = false;
};

// The material over a point: from Low to High; none when High <= Low.
struct TSpan {
  double Low = 0.0, High = 0.0;
  double Thickness() const { return std::max(0.0, High - Low); }
};

// How much of a wall's height has material on one side only.
double Between(const TSpan& a, const TSpan& b) {
  const double ta = a.Thickness(), tb = b.Thickness();
  if (ta <= 0.0) return tb;
  if (tb <= 0.0) return ta;
  const double common = std::max(0.0, std::min(a.High, b.High) - std::max(a.Low, b.Low));
  return ta + tb - 2 * common;
}

}  // namespace

bool MeasureDrawnPart(CCollectionDrawingContainer& design, TDrawnFigures& out) {
  const int views = std::min(design.GetCount(), 6);
  if (views < 1) return false;
  // Only the Top and Bottom views may hold outlines with a height.
  for (int v = 2; v < views; ++v) {
    CDrawingContainer* view = design.GetContainer(v);
    if (view == nullptr) continue;
    bool any = false;
    ForEachTopLevelItem(*view, [&](CDrawingPrim* item, bool) {
      any = any || (item->IsClosedWP() && !IsUnset(FirstMember(item)->GetLineHeight()));
    });
    if (any) return false;
  }
  CDrawingContainer* top = design.GetContainer(0);
  CDrawingContainer* bottom = views > 1 ? design.GetContainer(1) : nullptr;
  if (top == nullptr) return false;
  for (CDrawingContainer* view : {top, bottom})
    if (view != nullptr) GroupLooseClosedOutlines(*view);
  // The main outline, as the machined builder chooses it: the largest closed outline with a
  // height of the Top view.
  if (top->ftmpGroup != nullptr) top->ftmpGroup->Clear();
  CDrawingPrim* main = nullptr;
  double largest = 0.0;
  auto consider = [&](CDrawingPrim* item) {
    if (!item->IsClosedWP() || IsUnset(FirstMember(item)->GetLineHeight())) return;
    const double area = item->GetArea();
    if (main == nullptr || area > largest) main = item, largest = area;
  };
  for (int i = 0; i < top->GetGraphObjCount(); ++i)
    if (CGraphic* item = top->GetGraphObj(i); item != nullptr && item->GetGroup() == nullptr) consider(item);
  for (int i = 0; i < top->GetGroupObjCount(); ++i)
    if (CGroup* group = top->GetGroupObj(i)) consider(group);
  if (main == nullptr) return false;

  CMachine3DPrimitive scratch;
  scratch.CurrentOuterItem = main;
  TPrimitiveDefList definitions(true, true);
  scratch.CollectOutlines(*top, definitions, true, false, false);
  if (bottom != nullptr) scratch.CollectOutlines(*bottom, definitions, true, false, true);

  CLoopArrangement arrangement;
  std::vector<TOutline> outlines;
  std::int32_t mainLoop = -1;
  double thickness = 0.0;
  for (TPrimitiveDefStruct* d : definitions) {
    CDrawingPrim* item = d->Source;
    if (item == nullptr) continue;
    if (item->GetRegionRole() == 3 || d->DrillPoint || d->EdgeEffect->Profile != nullptr) return false;
    // The outline finely: curves in many straights.
    double x0, y0, x1, y1;
    item->GetBounds(x0, y0, x1, y1);
    const double extent = std::max(x1 - x0, y1 - y0);
    CPolygon polygon(std::max(extent * 3.14159 / kTurnSegments, 1e-3));
    polygon.LimitSegments = false;
    if (BuildFromGroup(polygon, item, true) != 0 || polygon.PointCount < 3) continue;
    const double h = FirstMember(item)->GetLineHeight();
    const double start = StartHeightOf(item);
    const bool started = start != kUnsetStartHeight && std::fabs(start) <= 1e16;
    TOutline o;
    o.Below = d->Opposite;
    o.Through = std::fabs(h) <= kZeroHeight || (!started && h < 0.0);
    o.Level = started ? start + h : h;
    const std::int32_t loop =
        arrangement.AddLoop(std::vector<T2DCoordDef>(polygon.Points.begin(), polygon.Points.begin() + polygon.PointCount));
    if (loop < 0) continue;
    outlines.resize(static_cast<std::size_t>(loop) + 1);
    outlines[static_cast<std::size_t>(loop)] = o;
    if (item == main && !o.Below) mainLoop = loop, thickness = o.Level;
  }
  if (mainLoop < 0 || thickness <= kZeroHeight) return false;
  arrangement.Build();

  // The material over each face.
  const auto& faces = arrangement.Faces();
  std::vector<TSpan> spans(faces.size());
  std::vector<std::int32_t> above, below;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const auto& loops = faces[f].Loops;
    if (!std::binary_search(loops.begin(), loops.end(), mainLoop)) continue;
    above.clear(), below.clear();
    for (std::int32_t l : loops) (outlines[static_cast<std::size_t>(l)].Below ? below : above).push_back(l);
    // The innermost of each kind: no other of its kind lies within it.
    auto innermost = [&](const std::vector<std::int32_t>& of, std::int32_t l) {
      for (std::int32_t k : of) {
        if (k == l) continue;
        const auto& around = arrangement.Around(k);
        if (std::binary_search(around.begin(), around.end(), l)) return false;
      }
      return true;
    };
    TSpan span{0.0, DBL_MAX};
    for (std::int32_t l : above) {
      if (!innermost(above, l)) continue;
      const TOutline& o = outlines[static_cast<std::size_t>(l)];
      span.High = std::min(span.High, o.Through ? 0.0 : o.Level);
    }
    for (std::int32_t l : below) {
      if (!innermost(below, l)) continue;
      const TOutline& o = outlines[static_cast<std::size_t>(l)];
      span.Low = std::max(span.Low, o.Through ? DBL_MAX : thickness - o.Level);
    }
    if (span.High == DBL_MAX || span.High <= span.Low) span = TSpan{};
    spans[f] = span;
  }
  double volume = 0.0, surface = 0.0, mx = 0.0, my = 0.0, mz = 0.0;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const double t = spans[f].Thickness();
    if (t <= 0.0) continue;
    volume += faces[f].Area * t;
    surface += 2 * faces[f].Area;
    mx += faces[f].Mx * t;
    my += faces[f].My * t;
    mz += faces[f].Area * t * (spans[f].Low + spans[f].High) / 2;
  }
  for (const CLoopArrangement::TEdge& e : arrangement.Edges())
    surface += e.Length * Between(spans[static_cast<std::size_t>(e.Left)], spans[static_cast<std::size_t>(e.Right)]);
  if (volume <= 0.0) return false;
  out.Volume = volume;
  out.SurfaceArea = surface;
  out.Centre[0] = mx / volume;
  out.Centre[1] = my / volume;
  out.Centre[2] = mz / volume;
  return true;
}
