// The numeric-coordinates panel as the editor sees it: the editor tells it what is being drawn
// or typed and what a finished drag left selected. The panel (editor/ui) is given to the editor
// by the main window; an editor without one tells nobody.
#pragma once

class CDrawingPrim;
class CGroup;
class CStraight;

class CNumericPanel {
public:
  virtual ~CNumericPanel() = default;
  // A straight, circle, arc, spline or text being drawn or typed (or a single selected one).
  virtual void ShowPrimitive(CDrawingPrim* item) = 0;
  // The four sides of a rectangle being drawn, in the editor's order.
  virtual void ShowRectangle(CStraight* const sides[4]) = 0;
  // A group, normally the editor's selection.
  virtual void ShowGroup(CGroup* group) = 0;
};
