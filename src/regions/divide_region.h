// Cutting a flat part along a straight: every closed region of a machine view that the straight
// crosses is cut into closed region groups on either side of it. The crossed lines are cut at
// the crossings, two copies of the straight are laid between each pair of crossings (one for
// each side), and the pieces of each side are regrouped per closed outline at a given height.
// Right and left are seen from the straight's start looking towards its end.
//
// The division works in a frame in which the straight points up: the view is turned about the
// straight's start and turned back afterwards. Every line of the view that the division does
// not replace ends exactly where it started (its state from before the turn is put back), so
// turning back leaves no drift. It uses the view's selection group as scratch and changes the
// view in place, so it must run on a view that nothing else uses meanwhile (the bent-part model
// hands it its own copy of the part's view, never the view on screen); it takes no lock.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/lists.h"
#include "geometry/intersect.h"

class CDrawingPrim;
class CGroup;
class CMachineDrawingContainer;
class CStraight;

// The texts of the division's failures (thrown as Exception).
inline constexpr const char* kDivideRegionErrorText = "Eror Dividing Region";
inline constexpr const char* kDividingFaultText = "Dividing fault";

class CDivideRegion {
public:
  // Divides every closed region of the view that the line (a straight of that view) crosses;
  // the new groups' lines get height mode 1 and the height. A view without closed regions is
  // left alone; one whose regions the line does not cross is left as it was too. When something
  // is cut, the view's undo history is cleared, since the division cannot be undone step by
  // step. A failure throws Exception with kDivideRegionErrorText (two pieces that meet at a
  // crossing lie on one side and cannot be ordered) or kDividingFaultText (an outline that does
  // not run through the crossings) and leaves the view as it was, its undo history included.
  CDivideRegion(CMachineDrawingContainer* view, CStraight* line, double height);
  virtual ~CDivideRegion();
  CDivideRegion(const CDivideRegion&) = delete;
  CDivideRegion& operator=(const CDivideRegion&) = delete;

  // Quicksort of crossings[low..high] ascending by Position1 (pivot: the middle entry), each
  // crossing's region moving with it; equal values come in no defined order.
  static void SortCrossings(TIntersectPoint2DStruct* crossings, CDrawingPrim** regions, int low, int high);

  // For each crossing, the outermost region of the item on which it was found. A region whose
  // group the division took apart is freed: compare with it, never dereference it.
  std::vector<CDrawingPrim*> CrossingRegions;
  // The new region groups right and left of the line, in the order made. The lists do not own
  // them: the groups belong to the view.
  TListT<CGroup> RightRegions{false, true};
  TListT<CGroup> LeftRegions{false, true};
  // The crossings of the line with the regions, in the turned frame, as they stood when the
  // new lines were laid (coinciding ones merged).
  TIntersectionList Crossings;
  int CrossingCount = 0;
  // Idents of the straights laid along the line (two per pair of crossings, right one first)
  // and of the lines that were cut (and freed).
  std::vector<std::int32_t> NewLineIdents;
  std::vector<std::int32_t> SplitIdents;
  // The angle the view was turned by while dividing, in [0, 2pi); 0 when it was not turned.
  double TurnAngle = 0.0;
};
