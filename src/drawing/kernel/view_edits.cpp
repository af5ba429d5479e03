#include "drawing/kernel/view_edits.h"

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
