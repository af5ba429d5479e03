// What a view asks of the editor that shows it. The editor control implements it; a view
// holds at most one editor at a time (CDrawingContainer::SetEditor).
#pragma once

#include <cstdint>

class CDrawingContainer;
class CItemPainter;

class CViewEditor {
public:
  virtual ~CViewEditor() = default;
  // Schedules a repaint.
  virtual void Invalidate() = 0;
  // Copies the editor's window, zoom, rotation, pan and background colour into its view, and
  // its lock into the view's design.
  virtual void UpdateContainerTmpVar() = 0;
  // The editor's update bracket: while it is open the editor neither repaints nor recomputes
  // its view; closing the outermost level does both once.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // The editor's painter with its drawing context current, for work on the drawing system's
  // objects outside a paint (display lists); null when the context cannot be made current.
  // Every successful call is paired with EndGLWork.
  virtual CItemPainter* BeginGLWork() = 0;
  virtual void EndGLWork() = 0;
  // The view is going away: the editor forgets it.
  virtual void ViewDestroyed(CDrawingContainer* view) = 0;
  // How the editor mirrors the texts it makes (texts pasted as plain text read as typed ones).
  virtual void GetTextMirroring(bool& horizontal, bool& vertical) {
    horizontal = false;
    vertical = false;
  }
};
