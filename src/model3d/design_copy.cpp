/*
 * Builds a reduced copy of a design by cloning it first and then editing only the clone. The
 * converter class merely turns its flag and argument into options for the worker, which strips
 * each view and then traces the texts. The stripping routines edit whatever they are given, so a
 * caller who needs the original intact must pass a copy. Installing makes the same conversion
 * reachable through the shared manufacturing hooks.
 */
#include "model3d/design_copy.h"

#include <memory>
#include <utility>
#include <vector>

#include "drawing/collection.h"
#include "drawing/collection_operations.h"
#include "drawing/drawing_container.h"
#include "drawing/graphic.h"
#include "drawing/group.h"
#include "drawing/machine_services.h"

const TContainersConvertOptions ConvertOptionsNone{false, false};
const TContainersConvertOptions ConvertOptionsTexts{true, false};
const TContainersConvertOptions ConvertOptionsCommentLines{false, true};
const TContainersConvertOptions ConvertOptionsAll{true, true};

namespace {

bool IsCommentOrExport(CDrawingPrim* item) {
  const std::uint8_t type = item->GetLineMachineTool();
  return type == mttComment || type == mttExport;
}

// Members of the view's selection group count as belonging to no group.
bool InNoGroup(CDrawingContainer& view, CDrawingPrim* item) {
  CDrawingPrim* parent = item->GetGroup();
  return parent == nullptr || parent == view.ftmpGroup.get();
}

}  // namespace

CCollectionDrawingContainer* CContainersConverter::Convert(CCollectionDrawingContainer* design, bool convertTexts) {
  return MakeConvertedCopy(design, TContainersConvertOptions{convertTexts, RemoveCommentLines});
}

CCollectionDrawingContainer* MakeConvertedCopy(CCollectionDrawingContainer* design, TContainersConvertOptions options) {
  if (design == nullptr) return nullptr;
  // The smart pointer frees the copy if a later step throws; release hands it to the caller only
  // once every step is done.
  std::unique_ptr<CCollectionDrawingContainer> copy(design->CreateCopy(false));
  if (copy == nullptr) return nullptr;
  if (options.RemoveCommentLines) RemoveCommentAndExportLines(copy.get());
  if (options.ConvertTexts) copy->ConvertTextsToLines();
  return copy.release();
}

void RemoveCommentAndExportLines(CCollectionDrawingContainer* design) {
  if (design == nullptr) return;
  for (int i = 0; i < design->GetCount(); ++i) RemoveCommentAndExportLinesFromView(design->GetContainer(i));
}

void RemoveCommentAndExportLinesFromView(CDrawingContainer* view) {
  if (view == nullptr) return;
  std::vector<CGraphic*> lines;
  for (int i = view->GetGraphObjCount() - 1; i >= 0; --i) {
    CGraphic* p = view->GetGraphObj(i);
    // A selected line has the selection group as its parent, so testing for a null parent alone
    // would leave it in the copy.
    if (InNoGroup(*view, p) && IsCommentOrExport(p)) lines.push_back(p);
  }
  view->DeleteGraphics(lines);

  // Matches are gathered before any is deleted, since deleting inside the index loop could shift
  // the groups still to be visited.
  std::vector<CGroup*> groups;
  const int count = view->GetGroupObjCount();
  for (int i = 0; i < count; ++i) {
    CGroup* g = view->GetGroupObj(i);
    if (InNoGroup(*view, g) && IsCommentOrExport(g)) groups.push_back(g);
  }
  for (CGroup* g : groups) {
    g->DeleteContents(false);
    view->DeleteItem(g);
  }
}

void InstallDesignCopyConverter() {
  TManufacturingHooks hooks = GetManufacturingHooks();
  // Both further arguments are ignored: texts are converted on every call, and comment lines go
  // because a new converter's flag starts true.
  hooks.Convert = [](CCollectionDrawingContainer& design, int, bool) {
    CContainersConverter converter;
    return converter.Convert(&design, true);
  };
  SetManufacturingHooks(std::move(hooks));
}

void RemoveDesignCopyConverter() {
  TManufacturingHooks hooks = GetManufacturingHooks();
  hooks.Convert = nullptr;
  SetManufacturingHooks(std::move(hooks));
}
