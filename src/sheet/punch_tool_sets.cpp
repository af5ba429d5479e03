/*
 * Sizes the five stacked elements of a punch tool from the part's thickness and plan size, and
 * draws them as rectangles along x. DrawPunchToolsSet drives the whole path: it builds both sets
 * from the tool, clears the editor, switches the type of new lines and hands the sets to
 * DrawPunchToolSets. That places the two stacks side by side in y and leaves the stacking itself
 * to DrawSet. Building only computes, so the sets can be had without an editor.
 */
#include "sheet/punch_tool_sets.h"

#include <cfloat>
#include <cmath>

#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/inner_regions_extent.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "foundation/assertion.h"
#include "jobs/vellworks.h"
#include "machines/machine_owner.h"
#include "sheet/punch_fixed.h"

namespace {

// Nothing below this is an inner extent (mm).
constexpr double kNoExtent = 1e-10;

TPunchToolPart Element(double length, double width, double height) {
  TPunchToolPart part;
  part.Length = length;
  part.Width = width;
  part.Height = height;
  return part;
}

// Draws one set stacked from the die holder up, its elements centred on the line y = centre.
void DrawSet(const TPunchToolSet& set, CDrawingContainer& into, std::uint8_t view, double centre) {
  static constexpr TPunchToolElement kBottomUp[] = {ptDieHolder, ptDie, ptStripper, ptPunch, ptPunchHolder};
  double x = 0.0;
  double previousHeight = 0.0;
  bool first = true;
  for (TPunchToolElement element : kBottomUp) {
    const TPunchToolPart& part = set[element];
    const double size = view == 2 ? part.Width : part.Length;
    // x is the middle of the current element, so each step adds half of the previous height and
    // half of its own. With the standard heights the die holder is centred at 12.5 (0 to 25), the
    // die at 55 (25 to 85) and the stripper at 88.175 (85 to 91.35).
    x = first ? part.Height / 2.0 : x + previousHeight / 2.0 + part.Height / 2.0;
    first = false;
    previousHeight = part.Height;
    const T2DPoint a{x - part.Height / 2.0, centre - size / 2.0};
    const T2DPoint b{x + part.Height / 2.0, centre + size / 2.0};
    if (CGroup* rectangle = into.AddRectangle(true, false, a, b)) rectangle->SetLineMachineTool(mtComment);
  }
}

double DrawnSize(const TPunchToolPart& part, std::uint8_t view) { return view == 2 ? part.Width : part.Length; }

}  // namespace

TPunchToolSet BuildPunchToolSet(double thickness, double width, double length) {
  // The margin is added once to the full size, so half of it falls on either side. For thickness
  // 3, k is about 66.667: a part 100 long gets a die 166.667 long and a die holder about 208.33
  // long.
  const double k = 6.6667 * thickness + 46.667;
  TPunchToolSet set;
  set.Parts[ptPunchHolder] = Element(length + k, width + k, kPunchHolderHeight);
  set.Parts[ptPunch] = Element(length, width, kPunchHolderHeight + kPunchHeightAboveHolder);
  set.Parts[ptStripper] = Element(length + k, width + k, kStripperHeight);
  set.Parts[ptDie] = Element(length + k, width + k, kDieHeight);
  set.Parts[ptDieHolder] = Element(1.25 * (length + k), width + k, kPunchHolderHeight);
  return set;
}

TPunchToolsSet BuildPunchToolsSet(CPunchFixedTool& tool) {
  CPunchFixedRun* run = tool.GetPunchRun();
  ZASSERT_TEXT(run != nullptr, "PunchFixedRun != NULL");
  double width = 0.0, length = 0.0, thickness = 0.0;
  run->GetExtents(width, length, thickness);

  double innerLength = 0.0, innerWidth = 0.0;
  CCollectionDrawingContainer* design = tool.GetOwner().GetDesign();
  if (design != nullptr && design->GetCount() > 0)
    if (auto* top = dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(0)))
      GetInnerRegionsExtent(*top, run->GetMTT(), innerLength, innerWidth, DBL_MAX);

  TPunchToolsSet sets;
  sets.Outer = BuildPunchToolSet(thickness, width, length);
  sets.Outer.IsOuter = 1;
  sets.Outer.IsPresent = 1;
  // Without inner regions the sizes are 0 but the margin k still gives the elements a size, so
  // readers must go by IsPresent and not by the dimensions.
  sets.Inner = BuildPunchToolSet(thickness, innerWidth, innerLength);
  sets.Inner.IsOuter = 0;
  sets.Inner.IsPresent = std::fabs(innerLength) > kNoExtent || std::fabs(innerWidth) > kNoExtent ? 1 : 0;
  return sets;
}

void DrawPunchToolSets(const TPunchToolsSet& sets, CDrawingContainer& into, std::uint8_t view) {
  const double centre = DrawnSize(sets.Outer[ptDieHolder], view) / 2.0;
  DrawSet(sets.Outer, into, view, centre);
  if (!sets.Inner.IsPresent) return;
  // Outer holder 200 and inner holder 120 give 100 + 100 + 10 + 60 = 270: the outer spans 0 to
  // 200, the inner 210 to 330.
  const double innerCentre =
      centre + DrawnSize(sets.Outer[ptDieHolder], view) / 2.0 + kToolSetsGap + DrawnSize(sets.Inner[ptDieHolder], view) / 2.0;
  DrawSet(sets.Inner, into, view, innerCentre);
}

void DrawPunchToolsSet(CPunchFixedTool& tool, C2DEditor& editor, std::uint8_t view,
                       const std::function<void(std::uint8_t)>& setNewLineType) {
  // Built before the drawing is cleared, so an exception in building leaves the old drawing in
  // place.
  const TPunchToolsSet sets = BuildPunchToolsSet(tool);
  editor.ClearDrawing();
  CMachineWorks* works = GetMachineWorks();
  // Must be read before setType(mtComment) replaces it.
  const std::uint8_t before = works != nullptr ? works->GetCurrentMachineType() : std::uint8_t{mtUndefined};
  auto setType = [&](std::uint8_t code) {
    if (setNewLineType) {
      setNewLineType(code);
    } else if (auto* vellworks = dynamic_cast<CVellworks*>(works)) {
      vellworks->SetCurrentMachineType(code);
    }
  };
  setType(mtComment);
  // The type of new lines comes back also when drawing fails.
  try {
    if (CDrawingContainer* into = editor.GetCurrDrawingContainer()) DrawPunchToolSets(sets, *into, view);
    editor.ZoomToFitScreen();
  } catch (...) {
    if (before != mtUndefined) setType(before);
    throw;
  }
  if (before != mtUndefined) setType(before);
}
