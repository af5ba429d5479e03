// The undo bracket the kernel's routines put around a change of a line of a view.
#pragma once

class CGraphic;
class CDrawingContainer;

// The view that holds the item, or nullptr for an item outside any view.
CDrawingContainer* ViewOf(CGraphic* line);

// Snapshots the line in its view's undo history on construction and records its modification
// as one transaction on destruction. Does nothing for a null line or one outside any view.
class ScopedLineModification {
public:
  explicit ScopedLineModification(CGraphic* line);
  ~ScopedLineModification();
  ScopedLineModification(const ScopedLineModification&) = delete;
  ScopedLineModification& operator=(const ScopedLineModification&) = delete;

private:
  CDrawingContainer* view_ = nullptr;
};
