/*
 * Answers questions about the selected items and the design without opening a window: which
 * commands are allowed, why a grouping is refused, which popup fits a click and whether an
 * open-line marker shows. Most answers start from SelectedItems, which lists a selection's direct
 * members, while AnyPart and the group loops look further into groups. Two functions change data:
 * ApplyFirstLineSettings copies the first item's machine settings to the others, and
 * RepairLineParams replaces parameters of the wrong class.
 */
#include "app/editor_answers.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/machine_params.h"
#include "drawing/mill_line_params.h"
#include "drawing/sheet_line_params.h"
#include "drawing/text_objects.h"
#include "editor/editor_types.h"
#include "foundation/common.h"

namespace {

// The selection's own items: its primitives, then its nested groups.
std::vector<CDrawingPrim*> SelectedItems(CGroup* selection) {
  // Primitives come before groups, and this order matters: ApplyFirstLineSettings takes its
  // settings from the front item, so a group is the source only when no loose primitive is
  // selected.
  std::vector<CDrawingPrim*> items;
  if (selection == nullptr) return items;
  for (int i = 0; i < selection->GetObjCount(); ++i) items.push_back(selection->GetObj(i));
  for (int i = 0; i < selection->GetGroupCount(); ++i) items.push_back(selection->GetSubGroup(i));
  return items;
}

// The item and, for a group, every primitive below it.
template <typename Test>
bool AnyPart(CDrawingPrim* item, Test test) {
  // The item itself is tested first, so a mark on the group alone is enough, whatever its members
  // say.
  if (test(item)) return true;
  if (auto* group = dynamic_cast<CGroup*>(item))
    for (int i = 0; i < group->GetItemsCount(); ++i)
      if (CDrawingPrim* member = group->GetItem(i); member != nullptr && test(member)) return true;
  return false;
}

bool EdgesEqual(const TMillEdgeParams& a, const TMillEdgeParams& b) {
  return a.Equals(b.NearEdgeShape, b.NearEdgeSize, b.ChamferAngle, b.FarEdgeShape, b.FarEdgeRadius, b.SideWallAngle,
                  b.Grooves, b.WallFlag);
}

bool MillSettingsDiffer(CDrawingPrim* a, CDrawingPrim* b) {
  std::uint8_t modeA = 0, modeB = 0;
  double heightA = 0, heightB = 0;
  a->GetHeight(modeA, heightA);
  b->GetHeight(modeB, heightB);
  // Heights that differ by no more than 0.0001 count as equal, so rounding does not block a
  // grouping; a different mode always counts as a difference.
  if (modeA != modeB || std::fabs(heightA - heightB) > 0.0001) return true;
  IMillLineParams* millA = MillParamsOf(a->GetMachineParams());
  IMillLineParams* millB = MillParamsOf(b->GetMachineParams());
  // Comparing the pointers gives the right answer when one is missing: both null means no
  // difference, just one null means they differ.
  if (millA == nullptr || millB == nullptr) return millA != millB;
  return !EdgesEqual(millA->NearEdge(), millB->NearEdge());
}

bool CutKindsDiffer(CDrawingPrim* a, CDrawingPrim* b) {
  ISheetLineParams* sheetA = SheetParamsOf(a->GetMachineParams());
  ISheetLineParams* sheetB = SheetParamsOf(b->GetMachineParams());
  // Same rule as for mill parameters: two items without sheet parameters match, one with and one
  // without do not.
  if (sheetA == nullptr || sheetB == nullptr) return sheetA != sheetB;
  return sheetA->GetCutKind() != sheetB->GetCutKind();
}

bool IsLinkedToOtherView(CDrawingPrim* item) {
  return item->CopySourceIdent != -1 || (item->Linked && item->Auxiliary);
}

}  // namespace

// An empty or null selection also returns kMixedMachines, so that value does not prove that
// different machines are present.
std::uint8_t SelectionMachineType(CGroup* selection) {
  if (selection == nullptr || selection->GetItemsCount() == 0) return kMixedMachines;
  const std::uint8_t first = selection->GetItem(0)->GetLineMachineTool();
  for (int i = 1; i < selection->GetItemsCount(); ++i)
    if (selection->GetItem(i)->GetLineMachineTool() != first) return kMixedMachines;
  return first;
}

AnsiString SelectedLinesText(int count) {
  return std::to_string(count) + " " + MakePluralNoun(count, "line") + " selected";
}

AnsiString ViewLinesText(int count) { return std::to_string(count) + " " + MakePluralNoun(count, "line"); }

bool IsAuxiliaryItem(CDrawingPrim* item) { return item != nullptr && item->Auxiliary; }

bool IsOtherViewItem(CDrawingPrim* item) {
  return item != nullptr && AnyPart(item, [](CDrawingPrim* p) { return IsLinkedToOtherView(p); });
}

TGroupingVeto CheckGrouping(CGroup* selection) {
  const std::vector<CDrawingPrim*> items = SelectedItems(selection);
  if (items.size() == 1) return TGroupingVeto::SingleItem;
  // Pairs are checked in order and the first veto found wins. With two mill items of different
  // settings followed by a laser item, pair (0, 1) returns SettingsDiffer before the laser item is
  // reached. An empty selection has no pairs and gets None.
  for (std::size_t i = 0; i < items.size(); ++i)
    for (std::size_t j = 0; j < items.size(); ++j) {
      if (i == j) continue;
      CDrawingPrim* a = items[i];
      CDrawingPrim* b = items[j];
      const std::uint8_t typeA = a->GetLineMachineTool(), typeB = b->GetLineMachineTool();
      // The machine test comes first, so the setting comparisons below run only on two items of
      // the same type.
      if (typeA != typeB) return TGroupingVeto::MultipleMachines;
      if (typeA == mttMill && MillSettingsDiffer(a, b)) return TGroupingVeto::SettingsDiffer;
      if (typeA == mttLaserCutter && CutKindsDiffer(a, b)) return TGroupingVeto::SettingsDiffer;
      if (IsOtherViewItem(a) || IsOtherViewItem(b)) return TGroupingVeto::OtherView;
      if (a->IsBoundary() || b->IsBoundary()) return TGroupingVeto::Boundary;
    }
  return TGroupingVeto::None;
}

void ApplyFirstLineSettings(CGroup* selection) {
  const std::vector<CDrawingPrim*> items = SelectedItems(selection);
  if (items.size() < 2) return;
  CDrawingPrim* first = items.front();
  std::uint8_t mode = 0;
  double height = 0;
  first->GetHeight(mode, height);
  const std::uint8_t type = first->GetLineMachineTool();
  // The first item's parameters are saved once into memory and replayed into each target, which
  // avoids copying through the concrete parameter class.
  TMemoryStream params;
  CMachineParams* firstParams = first->GetMachineParams();
  if (firstParams != nullptr) firstParams->SaveToStream(&params);
  // Every primitive of the later items: a group takes the settings member by member.
  for (std::size_t k = 1; k < items.size(); ++k) {
    std::vector<CDrawingPrim*> targets{items[k]};
    if (auto* group = dynamic_cast<CGroup*>(items[k])) {
      targets.clear();
      for (int i = 0; i < group->GetItemsCount(); ++i) targets.push_back(group->GetItem(i));
    }
    for (CDrawingPrim* target : targets) {
      // The type is set before the parameters are examined, so the class check below sees what the
      // target holds after the change.
      target->SetLineMachineTool(type);
      target->SetHeight(mode, height);
      // The stream is loaded only into exactly the same class; another class could read the bytes
      // with a different layout. Such a target still gets the type and height.
      if (firstParams != nullptr && target->GetMachineParams() != nullptr &&
          typeid(*target->GetMachineParams()) == typeid(*firstParams)) {
        // Every load moves the stream position, so it must be rewound for each target.
        params.SetPosition(0);
        target->GetMachineParams()->LoadFromStream(&params);
      }
    }
  }
}

TEditorPopup PopupForRightClick(std::int32_t pickedIdent, bool pan, const std::function<bool(std::int32_t)>& inSelection) {
  // Nothing picked, or panning, gives the general menu. This must precede the handle test, so that
  // panning over a handle still gets the editor popup.
  if (pickedIdent <= 0 || pan) return TEditorPopup::Editor;
  if (pickedIdent >= kFirstHandleName) return TEditorPopup::None;
  // An empty callback counts as not selected, so no menu appears.
  return inSelection && inSelection(pickedIdent) ? TEditorPopup::Line : TEditorPopup::None;
}

TEditCommandStates EditCommandStates(CGroup* selection) {
  TEditCommandStates states;
  const std::vector<CDrawingPrim*> items = SelectedItems(selection);
  bool auxiliary = false, outlineText = false;
  for (CDrawingPrim* item : items) {
    auxiliary = auxiliary || IsAuxiliaryItem(item);
    outlineText = outlineText || dynamic_cast<COutLineTTFText*>(item) != nullptr;
  }
  const bool any = !items.empty();
  states.Group = items.size() > 1 && !auxiliary;
  // An outline text can be ungrouped even when the selection contains no nested group. One
  // auxiliary item disables this command, as it does Group and CopyCutDelete, but not
  // ZoomToSelection.
  states.Ungroup = (selection != nullptr && (selection->GetGroupCount() > 0 || outlineText)) && !auxiliary;
  states.CopyCutDelete = any && !auxiliary;
  states.ZoomToSelection = any;
  return states;
}

bool OpenLineMarkerShown(const T2DPoint& boxMin, const T2DPoint& boxMax, const T2DPoint& end1, const T2DPoint& end2) {
  // The box is too small only if both sides are at most 10: a 0 by 50 line passes, a 10 by 10 one
  // does not.
  if (std::fabs(boxMax.x - boxMin.x) <= 10 && std::fabs(boxMax.y - boxMin.y) <= 10) return false;
  // The gap is the straight distance between the ends: offsets of 3 and 4 give 5 and show the
  // marker, while 6 and 3 give about 6.7 and do not.
  return std::hypot(end1.x - end2.x, end1.y - end2.y) <= 6;
}

int RepairLineParams(CCollectionDrawingContainer& design, std::uint8_t machineType,
                     const std::function<CMachineParams*()>& makeDefault) {
  if (!makeDefault) return 0;
  int repaired = 0;
  for (int v = 0; v < design.GetCount(); ++v) {
    CDrawingContainer* view = design.GetContainer(v);
    if (view == nullptr) continue;
    for (int i = 0; i < view->GetGraphObjCount(); ++i) {
      CGraphic* line = view->GetGraphObj(i);
      if (line == nullptr || line->MachineType != machineType) continue;
      // Each matching line gets its own new object, since a replacement gives it away; if the line
      // needs no repair, the unique_ptr frees it.
      std::unique_ptr<CMachineParams> fresh(makeDefault());
      // A factory that returns null ends the whole pass, and the count covers the lines repaired
      // until then.
      if (!fresh) return repaired;
      CMachineParams* current = line->GetMachineParams();
      // Only the exact class is compared, so existing values of the right class are kept; missing
      // parameters are replaced too.
      if (current != nullptr && typeid(*current) == typeid(*fresh)) continue;
      // release() gives up ownership here, so the object must not be used or freed by this
      // function afterwards.
      line->ReplaceMachineParams(fresh.release(), true);
      ++repaired;
    }
  }
  return repaired;
}
