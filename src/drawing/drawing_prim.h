// Geometry services shared by primitives and groups: members, bounds, the lazily built
// polygon approximation, the enclosing circle, the point-in-outline test and the smallest
// enclosing rectangle.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "drawing/machine_drawing_prim.h"
#include "foundation/lists.h"
#include "geometry/point.h"

class CPolygon;
class CGraphic;
class CDrawingPrim;
class CItemPainter;

// Guards the items' lazily built outlines (GetPolygon, GetCoarsePolygon and the stale marks):
// worker threads read the views that the main thread reads too, and both may be first to ask
// for an outline. A caller that goes on reading an item's own polygon while another thread may
// mark it changed holds the lock meanwhile. Take a view's map lock before it, never after.
std::recursive_mutex& ItemOutlineLock();
// A new outline serial (CDrawingPrim::PolygonSerial), never 0.
std::uint64_t NewPolygonSerial();

// Positions of a point relative to a closed item.
inline constexpr std::uint8_t ppInside = 0;
inline constexpr std::uint8_t ppOnOutline = 1;
inline constexpr std::uint8_t ppOutside = 2;
inline constexpr std::uint8_t ppNotClosed = 3;

// The bars of the numeric-coordinates panel: an item names the bar that shows it, the panel
// owns the bars.
enum class TNumericBar : std::uint8_t { Abstract, Straight, Circle, Arc, Text, Spline, Group };

// What an item tells the panel besides its bar: the primitive the bar shows and whether the bar
// takes typing. An answer left unanswered changes neither on the panel.
struct TNumericBarAnswer {
  CDrawingPrim* Primitive = nullptr;
  bool Enabled = true;
  bool Answered = false;
};

class CDrawingPrim : public CMachineDrawingPrim {
public:
  explicit CDrawingPrim(CDrawingViewCallbacks* parent);
  ~CDrawingPrim() override;

  void SaveToStream(TStream* stream) override;
  int LoadFromStream(TStream* stream) override;
  AnsiString GetPropertyText(int index, const AnsiString& arg) override;
  bool IsClosed(double& x, double& y) override;
  double GetArea() override { return 0.0; }

  virtual CDrawingPrim* GetItem(int index);
  virtual int GetItemsCount() { return 1; }
  virtual double GetLength() { return 0.0; }
  virtual std::int32_t GetSerial() { return Serial; }
  virtual void SetSerial(std::int32_t serial) { Serial = serial; }
  virtual bool GetCircle(double& radius, T2DPoint& centre);
  // Frees what the item keeps in the drawing system (the painter's context is current).
  virtual void ReleaseGLResources(CItemPainter* /*painter*/) {}
  virtual AnsiString GetTypeName() = 0;
  virtual AnsiString GetDescription() { return AnsiString(); }
  virtual void GetBounds(double& minX, double& minY, double& maxX, double& maxY) = 0;
  virtual bool FindSelfIntersection(double& x, double& y);
  virtual bool IsEndOnItself(double& x, double& y);
  virtual bool IsPointOn(double x, double y);
  virtual void WriteItems(TStream* stream, bool withAuxiliary) = 0;
  virtual void StoreGeometry() { Changed = false; }
  virtual bool IsGeometryChanged() { return Changed; }
  // Whether every value IsGeometryChanged compares moves the shape stamp when written (see
  // drawing/shape_stamp.h), so that a group may skip asking the item while the stamp stays.
  virtual bool ChangeTestFollowsShapeStamp() const { return false; }
  virtual void MarkChanged();
  virtual void CollectPrimitives(TListT<CDrawingPrim>* list);
  virtual double GetBoundsWidth();
  virtual double GetBoundsHeight();
  virtual CDrawingPrim* Duplicate() { return nullptr; }
  // The bar of the numeric-coordinates panel that shows the item; the base has none to show.
  virtual TNumericBar GetNumericBar(TNumericBarAnswer& /*answer*/) { return TNumericBar::Abstract; }

  void ResetCaches();
  void TakeSerial();
  // The polygon approximation, rebuilt when stale; owned by the item.
  CPolygon* GetPolygon();
  // The coarse outline of a single line (null for other items); owned by the item.
  CPolygon* GetCoarsePolygon();
  void GetSize(double& width, double& height);
  double GetMaxExtent();
  std::uint8_t GetPointPosition(const T2DPoint& p);
  // Length >= Width of the smallest-area rectangle enclosing a closed item.
  void GetMinimalRectangle(double& length, double& width);

  // Member queries through GetItem / GetItemsCount, for groups and single primitives alike.
  // Ends are compared within 0.0001 per coordinate; members without end points never match.
  int IndexOfItem(CDrawingPrim* item);
  // The first member other than the one at skipIndex with an end point at p.
  CGraphic* FindMemberAtPoint(int skipIndex, const T2DPoint& p);
  // Whether some member runs from a to b or from b to a.
  bool HasMemberBetween(const T2DPoint& a, const T2DPoint& b);
  // Walks the chain from member start at p to its far end: true with that end, false when the
  // chain closes (back to start, or onto a loop it has already walked).
  bool FollowChainToEnd(CGraphic* start, T2DPoint p, T2DPoint& end);

  // The group above the item (not owned), and the outermost one that is not the view's
  // selection group.
  CDrawingPrim* GetGroup() const { return InGroup ? Group : nullptr; }
  CDrawingPrim* GetOutermostGroup();
  // Whether the item's parent is the group (directOnly) or any group above the item is.
  static bool IsInGroup(CDrawingPrim* group, CDrawingPrim* item, bool directOnly);

  // Pointers first, then the flags, so that a line leaves few holes.
  std::unique_ptr<CPolygon> Polygon;
  std::unique_ptr<CPolygon> CoarsePolygon;
  CDrawingPrim* Group = nullptr;
  double ApproximationStep = -1.0;
  // A number no other outline made in the program's run has, given to Polygon whenever it is
  // made or replaced (NewPolygonSerial): a region map copying the outline tells by it that the
  // outline is the one it copied.
  std::uint64_t PolygonSerial = 0;
  std::int32_t Serial = 0;
  bool Changed = true;
  bool FictPolygon = false;
  bool PolygonStale = true;
  bool CoarsePolygonStale = true;
  bool InGroup = false;
  bool PreciseHitTest = true;
};

// The ident of a view's selection group.
inline constexpr std::int32_t kSelectionGroupIdent = 1000000;
