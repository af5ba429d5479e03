// Facing the blank above the design: when the customer asks for the stock's pre-cut surfaces to
// be machined, the excess of the blank (the one the price charges for) above the design's height
// in this view is faced off this view's face, or this face's share of it when the opposite face is
// faced too; while the blank is exactly as high as the design, the part's outline carries a note
// that the face keeps the raw material's finish.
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
#include "millops/part_blank.h"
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

double CMillOperationAssigner::FacedShareOfExcess(double excess) {
  const std::uint8_t opposite = GetOppositeView(static_cast<std::uint8_t>(FViewIndex));
  if (opposite > LastFaceIndex() || FOppositeContainer == nullptr) return excess;
  // Planned already: what its face zones left.
  if (opposite < FViewIndex) {
    double top = 0.0, bottom = 0.0;
    if (!FindOutlineFaceTop(FOppositeContainer, FMillLineTypes, top, bottom)) return excess;
    return std::max(0.0, excess - (top - bottom));
  }
  // Planned later: faced when it is planned at all and its outline is its own to face.
  if (CountMachinedRegions(FOppositeContainer) == 0 && !MillsAllSurfaces()) return excess;
  if (IsOutlineContouredElsewhere(FOppositeContainer->GetFirstClosedRegion(), FMTT)) return excess;
  return excess / 2;
}

bool CMillOperationAssigner::PlanStockFacing() {
  CDrawingPrim* outline = FPartOuterRegion;
  auto* params = outline != nullptr && outline->GetLineMachineTool() == FMTT
                     ? dynamic_cast<CMillParams*>(outline->GetMachineParams())
                     : nullptr;
  CMachineOperationParams* own = params != nullptr ? params->GetOperationParams() : nullptr;
  // The note an earlier run wrote stands only as long as what it says holds: it is written again
  // below when it still does.
  const AnsiString note = RawFinishNote(static_cast<std::uint8_t>(FViewIndex));
  if (own != nullptr)
    for (std::size_t at = own->Text.find(note); at != AnsiString::npos; at = own->Text.find(note))
      own->Text.erase(at, note.size());

  if (!MachinesPreCutSurfaces() || IsPartTurned() || FContainer == nullptr) return true;
  if (IsOutlineContouredElsewhere(FContainer->GetFirstClosedRegion(), FMTT)) return true;

  double sizes[3] = {0, 0, 0};
  if (!GetStockSizes(sizes)) return true;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  if (outline != nullptr) outline->GetBounds(minX, minY, maxX, maxY);
  const double H = FMaxLineHeight;
  const TBlankInView blank = PlaceBlankInView(sizes, H, minX, minY, maxX, maxY);
  if (!blank.IsKnown()) return true;

  if (std::fabs(blank.Excess) <= kEps) {
    CMachineOperationParams* far = params != nullptr ? params->GetFarSideOperationParams() : nullptr;
    if (own != nullptr && (far == nullptr || far->Text.empty())) own->Text += note;
    return true;
  }
  const double A = FacedShareOfExcess(blank.Excess);
  if (A <= kEps) return true;

  CMillOperationParams* ops = OperationsOf(outline);
  if (ops == nullptr) return true;
  auto* zone = dynamic_cast<CPlainSurfaceZone*>(ops->CreateZone(mzPlainSurface));
  zone->TopZ = H + A;
  zone->ZoneHeight = A;
  zone->ZonePerimeter = outline->GetLength();
  zone->MaxToolDiameter = std::max(outline->GetBoundsWidth(), outline->GetBoundsHeight());
  double area = 1.0;
  for (int i = 0; i < 3; ++i)
    if (i != blank.DepthSize) area *= sizes[i] * kInch;
  zone->Area = area;
  ops->InsertZone(zone, -1);

  // The face mill reaches down only as far as it faces, and comes down beside the blank, which
  // it enters sideways: it need not plunge.
  const TZoneErrorMark mark = MarkZoneError(ops);
  const auto choose = [&](double maxDiameter) {
    return ChooseTool(zone, cttFaceMill, -1, A, "F", kPi / 2, 0, 0, 0, 1, 0, maxDiameter);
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
