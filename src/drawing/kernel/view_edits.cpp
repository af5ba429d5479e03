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

ScopedGroupModification::ScopedGroupModification(CDrawingContainer& view, CGroup* group)
    : view_(view), open_(view.RecordingOn()) {
  // Without undo there is no step to open (an open one would hold back the view's notices).
  if (open_) view_.UndoBeginModify(group, nullptr);
}

ScopedGroupModification::~ScopedGroupModification() {
  if (!open_) return;
  try {
    view_.UndoEndModify(false, true);
  } catch (const std::exception&) {
    // Closing must not throw out of a destructor while the change's own failure is on its way.
  }
}

void DeleteIntoOpenStep(CDrawingContainer& view, CDrawingPrim* item) {
  const bool saved = view.NeedMakeNewTran;
  view.NeedMakeNewTran = false;
  try {
    view.DeleteItem(item);
  } catch (...) {
    view.NeedMakeNewTran = saved;
    throw;
  }
  view.NeedMakeNewTran = saved;
}
