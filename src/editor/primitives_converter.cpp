#include "editor/primitives_converter.h"

#include <atomic>
#include <typeinfo>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/view_edits.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/text_objects.h"
#include "editor/editor_control.h"

namespace {

bool ConvertsToSplines(CDrawingPrim* item) {
  if (item == nullptr || item->Linked) return false;
  const std::type_info& type = typeid(*item);
  return type == typeid(CArc) || type == typeid(CCircle) || type == typeid(COutLineTTFText);
}

// The group an item stands in; null for none.
CGroup* GroupOf(CDrawingPrim* item) { return dynamic_cast<CGroup*>(item->GetGroup()); }

// Puts a result into the converted item's former persistent group, as part of the open step.
void JoinFormerGroup(CDrawingContainer& view, CGroup* former, CDrawingPrim* item) {
  if (former == nullptr || former->IsSelectionGroup() || item->GetGroup() != nullptr) return;
  former->Insert(item, -1);
  view.UndoRecordGroupMembership(item, false);
}

class TEditorSplineConversion : public ISplineConversion {
public:
  int ConvertToSplines(CGroup* group) override { return ::ConvertToSplines(group); }
};

std::atomic<ISplineConversion*> installedConversion{nullptr};

}  // namespace

int ConvertToSplines(CGroup* group) {
  CDrawingContainer* view = group != nullptr ? group->GetView() : nullptr;
  if (view == nullptr) return kSplinesNoView;
  auto* editor = dynamic_cast<C2DEditor*>(view->GetEditor());
  if (editor == nullptr) return kSplinesNoEditor;

  std::vector<CDrawingPrim*> items;
  std::vector<std::int32_t> idents;
  for (int i = 0, n = group->GetItemsCount(); i < n; ++i) {
    items.push_back(group->GetItem(i));
    idents.push_back(items.back()->GetIdent());
  }
  bool anything = false;
  for (CDrawingPrim* item : items) anything = anything || ConvertsToSplines(item);
  // Nothing to convert makes no empty undo step.
  if (!anything) return kSplinesConverted;

  CGroup* selection = view->ftmpGroup.get();
  std::vector<CDrawingPrim*> results;
  {
    // One undo step for the whole conversion; new steps come back on also after a failure.
    editor->SetNeedMakeNewTran(false);
    struct TResume {
      C2DEditor& Editor;
      ~TResume() { Editor.SetNeedMakeNewTran(true); }
    } resume{*editor};
    const int undoBefore = view->UndoList->GetCount();
    view->StartUndoTransaction();
    try {
      for (CDrawingPrim* item : items) {
        if (!ConvertsToSplines(item)) {
          results.push_back(item);
          continue;
        }
        CGroup* former = GroupOf(item);
        // Outline texts inside a region take the height of the region around them.
        auto* machineView = dynamic_cast<CMachineDrawingContainer*>(view);
        CDrawingPrim* outer = machineView != nullptr && typeid(*item) == typeid(COutLineTTFText)
                                  ? machineView->GetOuterRegionOfAny(item)
                                  : nullptr;
        item->SaveMachineSettings(false, outer != nullptr ? outer->GetLineHeight() : UndefinedHeight);
        const bool standsAlone = former == nullptr || former->IsSelectionGroup();
        CDrawingPrim* converted = view->ConvertToSplines(true, item, standsAlone);
        if (converted == nullptr) {
          // An outline text whose glyphs cannot all be traced stays as it was.
          results.push_back(item);
          continue;
        }
        if (converted != selection) {
          selection->Clear();
          results.push_back(converted);
          JoinFormerGroup(*view, former, converted);
          continue;
        }
        std::vector<CDrawingPrim*> made;
        for (CGraphic* p : selection->GroupObj) made.push_back(p);
        for (CGroup* g : selection->GroupGr) made.push_back(g);
        selection->Clear();
        for (CDrawingPrim* p : made) {
          results.push_back(p);
          JoinFormerGroup(*view, former, p);
        }
      }
    } catch (...) {
      // A conversion that fails leaves the drawing and the selection as they were; the failure
      // goes on to the user.
      view->RollBackUndoTo(undoBefore);
      selection->Clear();
      // Items converted before the failure came back as new objects of their old idents.
      for (std::int32_t ident : idents)
        if (CDrawingPrim* item = view->FindItemByIdent(ident)) selection->Insert(item, -1);
      selection->UpdateCentre();
      editor->Invalidate();
      throw;
    }
  }

  selection->Clear();
  for (CDrawingPrim* item : results)
    if (view->Contains(item)) selection->Insert(item, -1);
  selection->UpdateCentre();
  editor->Invalidate();
  return kSplinesConverted;
}

bool CPrimitivesConverter::ConvertToSimplePrimitives(CDrawingPrim* primitive, std::uint8_t options) {
  auto* view = primitive != nullptr ? dynamic_cast<CDrawingContainer*>(primitive->GetParent()) : nullptr;
  if (view == nullptr) return true;
  // A kind that does not convert is kept: deleting it would lose the line.
  if (!view->ConvertToSimplePrimitives(true, primitive, options)) return true;
  DeleteIntoOpenStep(*view, primitive);
  if (CViewEditor* editor = view->GetEditor()) editor->Invalidate();
  return false;
}

ISplineConversion& EditorSplineConversion() {
  static TEditorSplineConversion conversion;
  return conversion;
}

ISplineConversion* GetSplineConversion() { return installedConversion.load(); }

ISplineConversion* SetSplineConversion(ISplineConversion* conversion) { return installedConversion.exchange(conversion); }
