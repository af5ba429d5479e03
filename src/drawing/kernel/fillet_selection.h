// Rounding every corner of a set of lines with tangent arcs of one radius: corner by corner on
// any item (a group or the selection), or for a whole closed contour by offsetting it there
// and back with the tool-trajectory builder.
#pragma once

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "foundation/lists.h"

class CArc;
class CDrawingPrim;
class CGraphic;
class CGroup;

// One line of the item and its current key point (at first the line's end point 0).
struct TChainStruct {
  CGraphic* Line = nullptr;  // not owned
  double X = 0.0;
  double Y = 0.0;
};

// The fillet arcs made so far, each with the first and the second line of its corner at the
// same index. The lists do not own their items.
class TUsedArcClass {
public:
  void Add(CArc* arc, CGraphic* first, CGraphic* second) {
    const int at = Arcs.GetCount();
    Arcs.Add(arc);
    FirstLines.Add(first);
    SecondLines.Add(second);
    ByLine[first].push_back(at);
    if (second != first) ByLine[second].push_back(at);
  }
  int GetCount() const { return Arcs.GetCount(); }
  // The entries whose first or second line is a or b, ascending.
  void EntriesOf(CGraphic* a, CGraphic* b, std::vector<int>& out) const {
    out.clear();
    for (CGraphic* line : {a, b}) {
      auto it = ByLine.find(line);
      if (it != ByLine.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

  TListT<CArc> Arcs{false, true};
  TListT<CGraphic> FirstLines{false, true};
  TListT<CGraphic> SecondLines{false, true};

private:
  std::unordered_map<const CGraphic*, std::vector<int>> ByLine;
};

// Fillets every corner of the item's straights, arcs and splines with arcs of the radius. A
// corner that cannot be rounded (the circle runs off the line, meets the other line at its
// end, would cross an earlier fillet or take a stretch of a side that an earlier one takes, or
// another line would cross its arc) stays sharp, so that the result never crosses itself; the
// longest lines get their fillets first. The selection afterwards holds the
// result; with makeGroup (and a fillet made) it is grouped. With recordUndo the whole change
// is one undo step. False, with the view and the selection as they were, when no fillet was
// made, the radius is not positive, a closed outline's area is below pi r^2 or the item is a
// single line.
bool FilletCorners(CDrawingPrim* item, double radius, bool recordUndo, bool makeGroup);

// Fillets a closed contour: offset by the radius to one side and back, then to the other side
// and back (inward first unless outsideFirst). A square of side 2r becomes one circle. Small
// contours are worked at a larger scale and scaled back. Returns the new item that replaces
// the group (the group's lines are gone), or null with the view and the selection as they
// were. The change is one undo step.
CDrawingPrim* FilletClosedContour(CGroup* group, double radius, bool outsideFirst);
