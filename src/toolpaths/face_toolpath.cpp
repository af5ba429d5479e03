/*
 * Builds two kinds of toolpath as moves in a view: a back-and-forth sweep of straight lines that
 * faces a rectangle, and one filled disc of the tool's diameter at a point. Both open a build
 * scope before adding moves, group them, optionally pass the group on for approach and retract
 * moves, and hand the result to the scope to keep.
 */
#include "toolpaths/face_toolpath.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"
#include "toolpaths/toolpath_build_scope.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/toolpath_moves.h"

namespace {

// Neighbouring passes lie at most this share of the tool's diameter apart.
constexpr double kFaceStepover = 0.875;

}  // namespace

CDrawingPrim* BuildFaceToolpath(CMachineDrawingContainer* view, CDrawingPrim* boundingRegion, double toolDiameter,
                                TColorRef workColour, TColorRef slewColour, bool addApproach,
                                const T2DPoint* fromPoint, bool addRetract, const TBlankInView* blank) {
  ZASSERT_TEXT(boundingRegion != nullptr, "BoundingRegion != NULL");
  if (view == nullptr) return nullptr;
  CToolpathBuildScope scope(view);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  if (blank != nullptr && blank->IsKnown()) {
    // The whole blank is faced: it stands beyond the part's outline.
    minX = blank->MinX, minY = blank->MinY, maxX = blank->MaxX, maxY = blank->MaxY;
  } else {
    boundingRegion->GetBounds(minX, minY, maxX, maxY);
  }
  const double d = toolDiameter;
  const double r = d * 0.5;
  // With the tool's radius kept inside both edges, the centreline travels the height less one
  // diameter. An area no higher than the tool keeps its height and gets a single pass.
  double height = std::fabs(maxY - minY);
  if (height > d) height -= d;
  // This counts the gaps between rows, so the loop draws one row more: height 50 and d 10 leave
  // 40, 40 / 8.75 rounds up to 5, the step is 8, and six rows run from minY + 5 to minY + 45.
  const int passes = std::max(1, static_cast<int>(std::ceil(height / (d * kFaceStepover))));
  const double step = height / passes;

  std::vector<CGraphic*> moves;
  bool leftToRight = true;
  T2DPoint previousEnd{0.0, 0.0};
  double y = minY + r;
  do {
    // Happens when the area is half a diameter high, which puts the first row exactly on the top
    // edge.
    if (std::fabs(y - maxY) <= 1e-9) y -= 0.01;
    T2DPoint from{leftToRight ? minX : maxX, y};
    // Only the first pass starts outside the area, far enough left that the whole tool is clear of
    // the edge before it cuts.
    if (moves.empty()) from.x = minX - r - kFaceLeadClearance;
    const T2DPoint to{leftToRight ? maxX : minX, y};
    // The links at the passes' ends cut too.
    if (!moves.empty()) moves.push_back(SetToolpathLineStyle(view->AddStraight(true, previousEnd, from), d, workColour));
    moves.push_back(SetToolpathLineStyle(view->AddStraight(true, from, to), d, workColour));
    previousEnd = to;
    y += step;
    // The test comes after the pass so that even a low area gets one; the 1e-9 keeps rounding in
    // the summed steps from dropping the last row.
    leftToRight = !leftToRight;
  } while (y <= maxY - r + 1e-9);

  CDrawingPrim* result = GroupMoves(view, moves);
  if (result != nullptr) {
    result->NotSelectable = true;
    if (addApproach)
      result = AddToolpathApproachAndRetract(boundingRegion->GetLineMachineTool(), view, result, d, slewColour,
                                             fromPoint, addRetract, false);
    // Set again because the approach step may return a different object, or null.
    if (result != nullptr) result->NotSelectable = true;
  }
  return scope.Keep(result);
}

CDrawingPrim* BuildDrillPointToolpath(CMachineDrawingContainer* view, CDrawingPrim* region, double toolDiameter,
                                      TColorRef workColour, TColorRef slewColour, bool addApproach, double centreX,
                                      double centreY, const T2DPoint* fromPoint, bool addRetract) {
  if (view == nullptr) return nullptr;
  // Both coordinates must hold the marker for the centre to come from the region, whose first item
  // must then be exactly a CCircle; otherwise there is no toolpath.
  if (centreX == kCentreFromRegion && centreY == kCentreFromRegion) {
    CDrawingPrim* first = region != nullptr && region->GetItemsCount() > 0 ? region->GetItem(0) : nullptr;
    if (first == nullptr || typeid(*first) != typeid(CCircle)) return nullptr;
    centreX = static_cast<CCircle*>(first)->PositionX;
    centreY = static_cast<CCircle*>(first)->PositionY;
  }
  CToolpathBuildScope scope(view);
  CCircle* disc = view->AddCircle(true, T2DPoint{centreX, centreY}, toolDiameter * 0.5);
  // The disc's radius already shows the tool's size, so its outline has no width.
  SetToolpathLineStyle(disc, 0.0, workColour);
  TFillAttributes fill;
  fill.FillMode = 1;
  fill.FillColour = workColour;
  fill.FillAlpha = kToolpathAlpha;
  disc->SetFillAttributes(fill);
  CDrawingPrim* result = GroupMoves(view, {disc});
  if (result != nullptr && addApproach) {
    // A centre given by the caller needs no region, so the mill type stands in when there is none.
    const std::uint8_t lineType = region != nullptr ? region->GetLineMachineTool() : mttMill;
    result = AddToolpathApproachAndRetract(lineType, view, result, toolDiameter, slewColour, fromPoint, addRetract,
                                           true);
  }
  if (result != nullptr) result->NotSelectable = true;
  return scope.Keep(result);
}
