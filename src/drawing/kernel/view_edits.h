// The undo bracket the kernel's routines put around a change of a line of a view.
#pragma once

class CDrawingContainer;
class CDrawingPrim;
class CGraphic;
class CGroup;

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

// Opens one undo step for a change of a group's lines when the view records undo, and closes it
// on destruction, also when the change throws: the change's own failure is the one that goes on.
class ScopedGroupModification {
public:
  ScopedGroupModification(CDrawingContainer& view, CGroup* group);
  ~ScopedGroupModification();
  ScopedGroupModification(const ScopedGroupModification&) = delete;
  ScopedGroupModification& operator=(const ScopedGroupModification&) = delete;

private:
  CDrawingContainer& view_;
  bool open_ = false;
};

// Deletes an item of the view so that its deletion joins the undo step already open.
void DeleteIntoOpenStep(CDrawingContainer& view, CDrawingPrim* item);
