/*
 * Chooses which of a blank's three sizes stands along a view's depth, then spreads the other two
 * round the outline's box. The resulting placement feeds BlankTopAboveDesign, which weighs its
 * Excess against the plain-surface zones FindOutlineFaceTop gathers, first from this view and then
 * from the opposite one. Sizes are compared in inches, while every stored result is in
 * millimetres. No state is kept between calls, and IsKnown tells whether the depth fields mean
 * anything.
 */
#include "millops/part_blank.h"

#include <algorithm>
#include <cfloat>

#include "drawing/drawing_prim.h"
#include "drawing/machine_drawing_container.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/part_outline.h"
#include "millops/treatment_zone.h"

namespace {

constexpr double kInch = 25.4;
// A blank size that covers an outline side (mm).
constexpr double kCovers = 1e-6;
// Sizes (inches) this near are one size.
constexpr double kSameSize = 1e-9;

}  // namespace

TBlankInView PlaceBlankInView(const double sizesInches[3], double designHeight, double minX, double minY, double maxX,
                              double maxY) {
  TBlankInView placed;
  placed.DesignHeight = designHeight;
  placed.MinX = minX;
  placed.MinY = minY;
  placed.MaxX = maxX;
  placed.MaxY = maxY;
  const double design = designHeight / kInch;
  // For sizes 0.75, 1 and 2 with a 20 mm design (about 0.787 in), 0.75 falls short and 1 beats 2,
  // so Depth is 25.4 and Excess 5.4.
  int chosen = -1;
  // A size converted between millimetres and inches may miss the design's height by a rounding.
  for (int i = 0; i < 3; ++i)
    if (sizesInches[i] >= design - kSameSize &&
        (chosen < 0 || sizesInches[i] - design < sizesInches[chosen] - design))
      chosen = i;
  // DepthSize is still -1 here, though DesignHeight and the bare outline box are already filled
  // in.
  if (chosen < 0 || sizesInches[chosen] == 0.0) return placed;
  placed.DepthSize = chosen;
  placed.Depth = sizesInches[chosen] * kInch;
  // The clamp absorbs a size accepted slightly below the design.
  placed.Excess = std::max(0.0, (sizesInches[chosen] - design) * kInch);

  // In the views' own axes the later size runs along x: the Top view's x is the blank's X.
  double across[2];
  for (int i = 2, k = 0; i >= 0; --i)
    if (i != chosen) across[k++] = sizesInches[i] * kInch;
  const double width = maxX - minX, height = maxY - minY;
  const auto covers = [&](double along, double side) { return along >= side - kCovers; };
  // With 50.8 by 101.6 across an 80 by 40 outline, 50.8 misses 80 but the swapped pair covers
  // both, so the box grows by 10.8 and 5.4 per side. If neither way covers, the order stays.
  if (!(covers(across[0], width) && covers(across[1], height)) && covers(across[1], width) &&
      covers(across[0], height))
    std::swap(across[0], across[1]);
  const double growX = std::max(0.0, across[0] - width) / 2, growY = std::max(0.0, across[1] - height) / 2;
  placed.MinX -= growX;
  placed.MaxX += growX;
  placed.MinY -= growY;
  placed.MaxY += growY;
  return placed;
}

TBlankInView PlaceBlankAroundOutline(const TMillBlank& blank, CMachineDrawingContainer* view, CDrawingPrim* outline) {
  if (!blank.IsKnown() || view == nullptr || outline == nullptr) return {};
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  outline->GetBounds(minX, minY, maxX, maxY);
  const double sizes[3] = {blank.Z / kInch, blank.Y / kInch, blank.X / kInch};
  return PlaceBlankInView(sizes, view->GetMaxLineHeight(outline->GetLineMachineTool(), true), minX, minY, maxX, maxY);
}

bool FindOutlineFaceTop(CMachineDrawingContainer* view, const std::vector<std::uint8_t>& lineTypes, double& top,
                        double& bottom) {
  CDrawingPrim* outline = view != nullptr ? FindPartOuterRegion(view, lineTypes) : nullptr;
  CMillOperationParams* ops = CMillOperationAssigner::OperationsOf(outline);
  bool found = false;
  // Without a matching zone these extremes remain in the outputs, so use them only after a true
  // return.
  top = -DBL_MAX;
  bottom = DBL_MAX;
  for (int i = 0; ops != nullptr && i < ops->GetZoneCount(); ++i) {
    CBaseTreatmentZone* zone = ops->GetZoneAt(i);
    if (zone == nullptr || zone->GetOperationKind() != mzPlainSurface) continue;
    found = true;
    top = std::max(top, zone->TopZ);
    bottom = std::min(bottom, zone->TopZ - zone->ZoneHeight);
  }
  return found;
}

double BlankTopAboveDesign(const TBlankInView& placed, CMachineDrawingContainer* view,
                           CMachineDrawingContainer* opposite, const std::vector<std::uint8_t>& lineTypes) {
  if (!placed.IsKnown()) return 0.0;
  double top = 0, bottom = 0;
  if (FindOutlineFaceTop(view, lineTypes, top, bottom)) return std::max(0.0, top - placed.DesignHeight);
  // The opposite view contributes only a thickness, top minus bottom: an excess of 5.4 with 2
  // faced there leaves 3.4.
  if (FindOutlineFaceTop(opposite, lineTypes, top, bottom)) return std::max(0.0, placed.Excess - (top - bottom));
  return placed.Excess;
}
