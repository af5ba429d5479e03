// What a drawing item asks of the view that holds it, of the machine layer of that view and
// of the group it belongs to. The view container, the machine view and the groups implement
// these; an item without a view (a temporary test line) asks nothing.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class CDrawingPrim;
class CGraphic;
class CMachineDrawingPrim;
class CStraight;
class CCircle;
class CArc;
class CSpline;
struct TMachineSettingsRecord;

// The design-file version of the current build; views outside a read report it.
inline constexpr int kCurrentFileVersion = 29;

class CMachineViewCallbacks;

class CDrawingViewCallbacks {
public:
  virtual ~CDrawingViewCallbacks() = default;

  // Change notifications. ItemCreated runs from the primitive's constructor, before the
  // concrete class is complete: it may only remember the pointer.
  virtual void ItemCreated(CDrawingPrim* item) = 0;
  virtual void ItemRemoved(CDrawingPrim* item) = 0;
  virtual void MachineTypeChanged(CMachineDrawingPrim* item) = 0;
  // Takes the primitive out of the view's primitive list (its destructor runs).
  virtual void DetachGraphObj(CGraphic* item) = 0;
  // Records the deletion of an undo-tracked primitive whose destructor runs.
  virtual void UndoRecordItemDestroyed(CGraphic* item) = 0;

  virtual TColorRef GetDefaultItemColour() = 0;
  // The view's serial counter: returns the current value and advances it.
  virtual std::int32_t TakeSerialNumber() = 0;
  // The design-file version being read, or kCurrentFileVersion outside a read.
  virtual int GetFileVersion() = 0;

  // The view's factory: new items with new idents appended to the view.
  virtual CStraight* AddStraight(double x0, double y0, double x1, double y1) = 0;
  virtual CCircle* AddCircle(double cx, double cy, double radius) = 0;
  virtual CArc* AddArc(double cx, double cy, double radius, double start, double sweep) = 0;
  virtual CSpline* AddSpline(const double xs[4], const double ys[4]) = 0;

  // Records that a primitive made by the factory joined the view (undo); nothing in a view
  // without an undo history.
  virtual void UndoRecordObjAdded(CGraphic* /*item*/, bool /*newTransaction*/) {}

  // The machine layer of this view; null for a plain view.
  virtual CMachineViewCallbacks* AsMachineView() { return nullptr; }

  // ---- drawing
  // Items set their own colours and show their selection marks; off while the view is
  // compiled into a display list, so that the caller's colour applies.
  virtual bool UsesItemColours() { return true; }
  // The items shown highlighted: while there are any, selected items show no marks.
  virtual bool IsHighlighted(const CGraphic* /*item*/) { return false; }
  virtual bool HasHighlights() { return false; }
  // The view is being compiled into one display list: items keep no lists of their own.
  virtual bool IsCompilingDisplayList() { return false; }
  // Frees a display list of an item that goes away, in the drawing context it was made in.
  virtual void ReleaseDisplayList(std::uint32_t /*list*/) {}
};

// The machine layer's region queries and settings that the machine data of a line reads.
class CMachineViewCallbacks {
public:
  virtual ~CMachineViewCallbacks() = default;
  virtual std::uint8_t GetViewKind() = 0;
  virtual bool UsesStoredHeights() = 0;
  // The first enclosing region of the item's machine that is not a zero-height copy.
  virtual CMachineDrawingPrim* GetSolidOuterRegionOf(std::uint8_t machineType,
                                                     CMachineDrawingPrim* item) = 0;
  virtual CMachineDrawingPrim* GetOuterRegionOf(CMachineDrawingPrim* item) = 0;
  virtual CMachineDrawingPrim* GetOuterRegionOfMachine(CMachineDrawingPrim* item) = 0;
  virtual CMachineDrawingPrim* GetOutermostRegion(std::uint8_t machineType) = 0;
  virtual CMachineDrawingPrim* FindFirstRegion(std::uint8_t machineType) = 0;
  // Whether the region map of the view puts the item inside the region, at any depth.
  virtual bool IsInsideRegion(CDrawingPrim* /*item*/, CDrawingPrim* /*region*/) { return false; }
  // The remembered line settings (record 0 or 1).
  virtual TMachineSettingsRecord* GetLineSettingsRecord(bool second) = 0;
  // An item of one of the design's views by ident (idents above 999999 are groups).
  virtual CMachineDrawingPrim* FindItemInView(std::uint8_t view, std::int32_t ident) = 0;
  // The "Cut fully thru" height of a closed item and the opposite-view through test; both
  // work with copies in the opposite view and leave it as they found it.
  virtual bool GetThroughHeight(CMachineDrawingPrim* item, double& height) = 0;
  virtual bool IsOppositeThrough(CMachineDrawingPrim* item) = 0;
  // An item of the opposite view by ident.
  virtual CMachineDrawingPrim* FindItemInOppositeView(std::int32_t ident) = 0;
};

// What a member asks of its group. The group class implements it beside being an item.
class CGroupCallbacks {
public:
  virtual ~CGroupCallbacks() = default;
  virtual void RemoveObj(CDrawingPrim* item) = 0;
  // True when the item is the group's only member (one primitive, no sub-group).
  virtual bool HasOnlyMember(CDrawingPrim* item) = 0;
  // Recomputes the group's bounds (forced), then its centre.
  virtual void RecalculateBoundsAndCentre() = 0;
};
