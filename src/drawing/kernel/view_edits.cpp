#include "drawing/kernel/view_edits.h"

#include <exception>

#include "drawing/drawing_container.h"
#include "drawing/graphic.h"

CDrawingContainer* ViewOf(CGraphic* line) {
  return line == nullptr ? nullptr : dynamic_cast<CDrawingContainer*>(line->GetParent());
}

ScopedLineModification::ScopedLineModification(CGraphic* line) : view_(ViewOf(line)) {
  if (view_ != nullptr) view_->UndoBeginModify(nullptr, line);
}

ScopedLineModification::~ScopedLineModification() {
  if (view_ != nullptr) view_->UndoEndModify(false, true);
}

ScopedModification::ScopedModification(CDrawingContainer* view, CGroup* group, CDrawingPrim* item)
    : view_(view != nullptr && view->RecordingOn() ? view : nullptr) {
  // Without undo there is no step to open (an open one would hold back the view's notices).
  if (view_ != nullptr) view_->UndoBeginModify(group, item);
}

ScopedModification::~ScopedModification() {
  if (view_ == nullptr) return;
  try {
    view_->UndoEndModify(false, true);
  } catch (const std::exception&) {
    // Closing must not throw out of a destructor while the change's own failure is on its way.
  }
}

JoinOpenTransaction::JoinOpenTransaction(CDrawingContainer* view) : view_(view) {
  if (view_ == nullptr) return;
  saved_ = view_->NeedMakeNewTran;
  view_->NeedMakeNewTran = false;
}

JoinOpenTransaction::~JoinOpenTransaction() {
  if (view_ != nullptr) view_->NeedMakeNewTran = saved_;
}

void DeleteIntoOpenStep(CDrawingContainer& view, CDrawingPrim* item) {
  const JoinOpenTransaction join(&view);
  view.DeleteItem(item);
}
