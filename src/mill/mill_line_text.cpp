// The status-bar text of a selected mill line: its height, then what its edge design says.
#include <cmath>
#include <numbers>

#include "drawing/drawing_prim.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/mill_line_params.h"
#include "drawing/view_callbacks.h"
#include "foundation/common.h"
#include "foundation/unit_text.h"
#include "mill/mill.h"

AnsiString CMill::GetLineKindText(CMachineDrawingPrim* line) { return DescribeLine(line); }

// Joins the height part and the edge part with a semicolon. The cast gives null for a null line as
// well as for another kind of line, so both end as an empty text.
AnsiString CMill::DescribeLine(CMachineDrawingPrim* line) {
  auto* item = dynamic_cast<CDrawingPrim*>(line);
  if (item == nullptr || item->GetItemsCount() <= 0) return AnsiString();
  AnsiString height = "Undefined";
  const double own = item->GetLineHeight();
  // The relative height is asked for only when the line has a defined height and does not cut
  // through.
  if (own != UndefinedHeight) {
    height = item->IsCutThrough() ? AnsiString("thru")
                                  : FormatLengthDefault(own) + " absolute; " +
                                        FormatLengthDefault(item->GetRelativeHeight()) + " relative";
  }
  const AnsiString edges = DescribeLineEdges(line);
  AnsiString text = height == "Undefined" && item->IsBoundary() ? edges : height;
  if (!edges.empty()) text += "; " + edges;
  return text;
}

// The tests run from special to general, and the first that applies ends the text: boundary,
// linked projection, no mill parameters, copied line, ordinary line.
AnsiString CMill::DescribeLineEdges(CMachineDrawingPrim* line) {
  auto* item = dynamic_cast<CDrawingPrim*>(line);
  if (item == nullptr || item->GetItemsCount() <= 0) return AnsiString();
  if (item->IsBoundary()) return "Boundary";
  // Tested before the parameters are fetched, so such a line gets its text even when it carries no
  // mill parameters.
  if (item->CopySourceIdent == -1 && item->Linked && item->Auxiliary)
    return "Projection of the " + ViewName(item->LinkView) + " view line.";
  // The first item's parameters win; the line's own serve only when that item is missing or has
  // none.
  CDrawingPrim* first = item->GetItem(0);
  CMachineParams* params = first != nullptr ? first->GetMachineParams() : nullptr;
  IMillLineParams* mill = MillParamsOf(params != nullptr ? params : item->GetMachineParams());
  if (mill == nullptr) return AnsiString();
  const TMillEdgeParams& edge = mill->NearEdge();
  AnsiString text;
  if (edge.NearEdgeShape == kNearEdgeRound) text += FormatLengthDefault(edge.NearEdgeSize) + " Rnd near; ";
  else if (edge.NearEdgeShape == kNearEdgeChamfer)
    text += FormatLengthDefault(edge.NearEdgeSize) + "x" + FormatAngleInCurrentUnits(edge.ChamferAngle) + " Chmfr near; ";
  // A copied line stops after its near edge and the view name: wall angle, grooves and far edge
  // are left out.
  if (item->CopySourceIdent != -1) {
    CMachineViewCallbacks* view = item->GetMachineView();
    const std::uint8_t kind = view != nullptr ? view->GetViewKind() : 0;
    return text + " Projection of the " + ViewName(ViewOpposite(kind)) + " view line.";
  }
  // Angles are in radians, so a wall within 1e-9 of pi/2 counts as vertical and is not mentioned.
  if (std::fabs(edge.SideWallAngle - std::numbers::pi / 2) > 1e-9)
    text += "Angle: " + FormatAngleInCurrentUnits(edge.SideWallAngle) + "; ";
  if (edge.Grooves.size() == 1) text += "1 groove; ";
  else if (edge.Grooves.size() > 1) text += std::to_string(edge.Grooves.size()) + " grooves; ";
  if (edge.FarEdgeShape == kFarEdgeRound) text += FormatLengthDefault(edge.FarEdgeRadius) + " Rnd far";
  return text;
}
