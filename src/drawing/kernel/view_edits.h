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

// Opens one undo step for a change of a group's lines or of one item when the view records undo,
// and closes it on destruction, also when the change throws: the change's own failure is the one
// that goes on. Does nothing for a null view.
class ScopedModification {
public:
  ScopedModification(CDrawingContainer* view, CGroup* group, CDrawingPrim* item = nullptr);
  ScopedModification(CDrawingContainer& view, CGroup* group) : ScopedModification(&view, group) {}
  ~ScopedModification();
  ScopedModification(const ScopedModification&) = delete;
  ScopedModification& operator=(const ScopedModification&) = delete;

private:
  CDrawingContainer* view_ = nullptr;
};

// While it lives, the view's changes (deletions above all) join the undo transaction already open
// instead of opening one each; the view's flag is put back as it was, also on failure. Does
// nothing for a null view.
class JoinOpenTransaction {
public:
  explicit JoinOpenTransaction(CDrawingContainer* view);
  ~JoinOpenTransaction();
  JoinOpenTransaction(const JoinOpenTransaction&) = delete;
  JoinOpenTransaction& operator=(const JoinOpenTransaction&) = delete;

private:
  CDrawingContainer* view_ = nullptr;
  bool saved_ = true;
};

// Deletes an item of the view so that its deletion joins the undo step already open.
void DeleteIntoOpenStep(CDrawingContainer& view, CDrawingPrim* item);
