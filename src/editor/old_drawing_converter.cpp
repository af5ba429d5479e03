/*
 * Brings a loaded design up to date in place, with all the work done from the constructor. A null
 * design is left alone, a newer one gets only the engrave step, and an old one goes through
 * comment texts, engrave lines and threaded mill edges in that order. The text step binds the
 * editor, when there is one, to the view of each text it converts and returns it to view 0. The
 * thread step depends on the tapper's services, which are fetched before the steps begin.
 */
#include "editor/old_drawing_converter.h"

#include <typeinfo>
#include <vector>

#include "drawing/bend_tap_services.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/mill_line_params.h"
#include "drawing/opposite_views.h"
#include "drawing/sheet_line_params.h"
#include "drawing/text_objects.h"
#include "editor/editor_control.h"
#include "editor/text_converter.h"
#include "foundation/message_dialog.h"

COldDrawingConverter::COldDrawingConverter(CCollectionDrawingContainer* design, C2DEditor* editor)
    : FDesign(design), FEditor(editor) {
  if (FDesign == nullptr) return;
  // The laser no longer engraves, whatever version wrote the design: its engrave lines become
  // comments in every design opened, in their old place among the steps for an old one, so
  // that they are converted and reported once.
  if (FDesign->LoadedVersion > kLastOldDrawingVersion) {
    ConvertEngraveLines();
    return;
  }
  FServices = GetBendTapServices();
  ConvertCommentTTFTexts();
  ConvertEngraveLines();
  ConvertTappedHoles();
}

// Does nothing without an editor; an index that yields no view keeps the present binding.
void COldDrawingConverter::BindEditor(int viewIndex) {
  if (FEditor == nullptr) return;
  if (CDrawingContainer* view = FDesign->GetContainer(viewIndex)) FEditor->SetNewDrawingContainer(view);
}

void COldDrawingConverter::ConvertCommentTTFTexts() {
  BindEditor(0);
  // The texts are gathered from all views before the first conversion, so that no conversion can
  // disturb a list still being walked. The exact type is compared, so kinds derived from the
  // outline text are passed over.
  std::vector<COutLineTTFText*> texts;
  for (int v = 0; v < FDesign->GetCount(); ++v) {
    CDrawingContainer* view = FDesign->GetContainer(v);
    for (CGraphic* item : *view->GraphObjList)
      if (typeid(*item) == typeid(COutLineTTFText) && item->GetLineMachineTool() == mttComment)
        texts.push_back(static_cast<COutLineTTFText*>(item));
  }
  for (COutLineTTFText* text : texts) {
    auto* view = dynamic_cast<CDrawingContainer*>(text->GetParent());
    BindEditor(FDesign->IndexOfContainer(view));
    // The group is read before the conversion, because the old text is not touched after it. A
    // selection group counts as no group.
    auto* group = dynamic_cast<CGroup*>(text->GetGroup());
    if (group != nullptr && group->IsSelectionGroup()) group = nullptr;
    CText* stroke = ConvertTextToStrokeText(text);
    if (stroke != nullptr) {
      stroke->SetLineMachineTool(mttComment);
      // The comment keeps its place among the lines it was grouped with.
      if (group != nullptr && group->InsertObj(stroke, -1)) view->UndoRecordGroupMembership(stroke, false);
    }
    BindEditor(0);
  }
  BindEditor(0);
}

void COldDrawingConverter::ConvertEngraveLines() {
  CDrawingContainer* top = FDesign->GetContainer(0);
  if (top == nullptr) return;
  bool changed = false;
  for (CGraphic* line : *top->GraphObjList) {
    if (line->GetLineMachineTool() != mttLaserCutter) continue;
    // A laser line counts as engraved when its sheet parameters give a partial-depth cut; a line
    // without such parameters is passed over.
    ISheetLineParams* sheet = SheetParamsOf(line->GetMachineParams());
    if (sheet == nullptr || sheet->GetCutKind() != kPartialDepthCut) continue;
    line->SetLineMachineTool(mttComment);
    changed = true;
  }
  if (changed) ShowWarning(kEngraveLinesConvertedText);
}

void COldDrawingConverter::ConvertTappedHoles() {
  // Whether a hole can be tapped is the tapper's to say.
  if (FServices == nullptr) return;
  for (int v = 0; v < FDesign->GetCount(); ++v) {
    auto* view = dynamic_cast<CMachineDrawingContainer*>(FDesign->GetContainer(v));
    if (view == nullptr) continue;
    // The opposite view holds copies of this view's outline and through holes, where the far
    // edges' tapping lines go.
    if (auto* opposite = dynamic_cast<CMachineDrawingContainer*>(FDesign->GetOppositeContainer(view)))
      opposite->ImportOutlineFromView(static_cast<std::uint8_t>(v));
    // The regions are copied out first, because AddTapCircle adds circles to this view while the
    // holes are being handled.
    std::vector<CDrawingPrim*> holes;
    for (int i = 0, n = view->GetRegionCount(mttMill); i < n; ++i) holes.push_back(view->GetRegion(mttMill, i));
    for (CDrawingPrim* hole : holes) {
      // A copy's edges are its source's, converted with the source in its own view.
      if (IsImportedCopy(hole)) continue;
      IMillLineParams* mill = MillParamsOf(hole->GetMachineParams());
      if (mill == nullptr) continue;
      if (mill->NearEdge().Threaded) AddTapCircle(*view, hole, mill->NearEdge(), true);
      if (mill->FarEdge().Threaded) AddTapCircle(*view, hole, mill->FarEdge(), false);
    }
  }
}

// Makes the tapping circle of one threaded edge and then resizes the hole. With a nominal diameter
// of 10 and a drill diameter of 8.5, the tapping circle gets radius 5 and the hole radius 4.25.
// The hole keeps its size when the tapper refuses it, when it is not a plain circle or when no
// tapping circle could be made.
void COldDrawingConverter::AddTapCircle(CMachineDrawingContainer& view, CDrawingPrim* hole, TMillEdgeParams& edge,
                                        bool sameSide) {
  if (FServices->CanTapHole(hole, true) && typeid(*hole) == typeid(CCircle)) {
    auto* circle = static_cast<CCircle*>(hole);
    const double radius = edge.Thread.NominalDiameter * 0.5;
    CCircle* tap = sameSide ? view.AddCircleForMachine(mttTapper, true, circle->PositionX, circle->PositionY, radius)
                            : AddOppositeTapCircle(view, hole, radius);
    if (tap != nullptr) {
      FillTapParams(tap, edge);
      circle->Radius = GetTapDrillDiameter(edge.Thread) / 2.0;
      circle->MarkChanged();
    }
  }
  // Cleared on every path, and only after FillTapParams has read the edge; the reference reaches
  // the hole's own record.
  edge.Threaded = false;
}

// Null without an opposite machine view, without a copy of the hole there, or when the copy is not
// a plain circle. The centre comes from the copy, which ConvertTappedHoles has imported
// beforehand, and not from the hole itself.
CCircle* COldDrawingConverter::AddOppositeTapCircle(CMachineDrawingContainer& view, CDrawingPrim* hole, double radius) {
  auto* opposite = dynamic_cast<CMachineDrawingContainer*>(FDesign->GetOppositeContainer(&view));
  if (opposite == nullptr) return nullptr;
  CDrawingPrim* copy = opposite->FindCopyOf(hole);
  if (copy == nullptr || typeid(*copy) != typeid(CCircle)) return nullptr;
  auto* at = static_cast<CCircle*>(copy);
  return opposite->AddCircleForMachine(mttTapper, true, at->PositionX, at->PositionY, radius);
}

void COldDrawingConverter::FillTapParams(CCircle* tapCircle, const TMillEdgeParams& edge) {
  FServices->FillTapParams(tapCircle, edge);
}
