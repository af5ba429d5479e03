// Facing the stock above the design: when the customer asks for the stock's pre-cut surfaces to
// be machined, the excess of the nearest stock size above the design's height is faced off this
// view's face (half of it when the opposite face is machined too); when there is none, the
// part's outline carries a note that the face keeps the raw material's finish.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "drawing/drawing_prim.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/angles.h"
#include "foundation/common.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/part_outline.h"
#include "millops/treatment_zone.h"

namespace {

constexpr double kEps = 1e-9;
constexpr double kInch = 25.4;
constexpr const char* kRawFinishNote =
    "%s and %s surface will have raw material finish (possible marks, scratches, etc) because the raw material "
    "selected exactly equals the height of your design.\nConsider reducing the height of your design slightly and "
    "enabling Job | Settings | Specifications | Mill | Machine Non-essential raw stock surfaces.";

AnsiString RawFinishNote(std::uint8_t view) {
  AnsiString note = kRawFinishNote;
  for (const AnsiString& name : {ViewName(view), ViewName(GetOppositeView(view))}) note.replace(note.find("%s"), 2, name);
  return note;
}

// An outline brought in from another view whose line is contoured there: that face is machined
// from the other side.
bool IsOutlineContouredElsewhere(CDrawingPrim* first, std::uint8_t type) {
  if (first == nullptr || !((first->Auxiliary && first->CopySourceIdent == -1) || first->Hidden)) return false;
  for (int i = 0; i < first->GetItemsCount(); ++i) {
    auto* member = dynamic_cast<CDrawingPrim*>(first->GetItem(i));
    if (member == nullptr || member->GetLineMachineTool() != type) continue;
    auto* params = dynamic_cast<CMillParams*>(member->GetLinkedMachineParams());
    auto* ops = params != nullptr ? dynamic_cast<CMillOperationParams*>(params->GetOperationParams()) : nullptr;
    if (ops != nullptr && ops->FMainKind == mzOuterContour) return true;
  }
  return false;
}

}  // namespace

bool CMillOperationAssigner::PlanStockFacing() {
  if (!MachinesPreCutSurfaces() || IsPartTurned() || FContainer == nullptr) return true;
  if (IsOutlineContouredElsewhere(FContainer->GetFirstClosedRegion(), FMTT)) return true;

  double sizes[3] = {0, 0, 0};
  if (!GetStockSizes(sizes)) return true;
  const double H = FMaxLineHeight;
  const double design = H / kInch;
  int chosen = -1;
  for (int i = 0; i < 3; ++i)
    if (sizes[i] >= design && (chosen < 0 || sizes[i] - design < sizes[chosen] - design)) chosen = i;
  if (chosen < 0 || sizes[chosen] == 0.0) return true;

  // The excess is shared with the opposite face when that one is machined too.
  const double A = MillsAllSurfaces() ? (sizes[chosen] - design) * kInch / 2 : 0.0;
  CDrawingPrim* outline = FPartOuterRegion;
  if (std::fabs(A) <= kEps) {
    auto* params = outline != nullptr && outline->GetLineMachineTool() == FMTT
                       ? dynamic_cast<CMillParams*>(outline->GetMachineParams())
                       : nullptr;
    if (params != nullptr) {
      CMachineOperationParams* far = params->GetFarSideOperationParams();
      CMachineOperationParams* own = params->GetOperationParams();
      const AnsiString note = RawFinishNote(static_cast<std::uint8_t>(FViewIndex));
      // Every planning run comes here again: the note is written once.
      if (own != nullptr && (far == nullptr || far->Text.empty()) && own->Text.find(note) == AnsiString::npos)
        own->Text += note;
    }
    return true;
  }

  CMillOperationParams* ops = OperationsOf(outline);
  if (ops == nullptr) return true;
  auto* zone = dynamic_cast<CPlainSurfaceZone*>(ops->CreateZone(mzPlainSurface));
  zone->TopZ = H + A;
  zone->ZoneHeight = A;
  zone->ZonePerimeter = outline->GetLength();
  zone->MaxToolDiameter = std::max(outline->GetBoundsWidth(), outline->GetBoundsHeight());
  double area = 1.0;
  for (int i = 0; i < 3; ++i)
    if (i != chosen) area *= sizes[i] * kInch;
  zone->Area = area;
  ops->InsertZone(zone, -1);

  const TZoneErrorMark mark = MarkZoneError(ops);
  const auto choose = [&](double maxDiameter) {
    return ChooseTool(zone, cttFaceMill, -1, H, "F", kPi / 2, 0, 0, 1, 1, 0, maxDiameter);
  };
  if (choose(zone->MaxToolDiameter)) return true;
  // The failed search is no error when a larger face mill will do.
  ClearZoneError(ops, mark);
  zone->SetMaxToolDiameter(DBL_MAX);
  if (choose(DBL_MAX)) return true;
  // No face mill at all: the view goes on without facing.
  ops->RemoveZone(zone);
  ClearZoneError(ops, mark);
  return true;
}
