// One closed outline of the region geometry: a doubly linked chain of primitives in travel
// order. After CloseChain a valid region runs counter-clockwise (holes too) and starts at the
// lowest-left point of its outline, so a positive offset distance moves every outline
// outwards.
//
// The region owns the primitives of its chain and the regions chained after it through Next.
// The chain is not circular: First has no Prev and the last primitive no Next; cyclic steps
// wrap explicitly. A primitive detached with Detach or DetachAll belongs to the caller; it
// keeps its Region link (clear it before the region goes when the primitive outlives it).
#pragma once

#include <memory>
#include <vector>

#include "foundation/exceptions.h"
#include "regions/ce_primitives.h"

// What CERegion::Offset throws when the offset outline's crossings cannot be resolved into
// loops (more cutting than the outline allows): the caller judges the region another way.
inline constexpr const char* kRegionOffsetErrorText = "The region offset could not be resolved";
class ERegionOffsetError : public Exception {
public:
  ERegionOffsetError() : Exception(kRegionOffsetErrorText) {}
};

class CERegion {
public:
  CERegion() = default;
  // Deletes the chain's primitives, then the regions chained through Next.
  virtual ~CERegion();
  CERegion(const CERegion&) = delete;
  CERegion& operator=(const CERegion&) = delete;

  // --- The chain ---
  // p goes right after Current (first when there is no cursor) and becomes Current. Nothing
  // for a null p.
  void InsertAfterCurrent(CEPrimitive* p);
  void InsertAfterCurrent(std::unique_ptr<CEPrimitive> p) { InsertAfterCurrent(p.release()); }
  // p becomes the last primitive.
  void Append(CEPrimitive* p);
  void Append(std::unique_ptr<CEPrimitive> p) { Append(p.release()); }
  // The last primitive, which also becomes Current; null for an empty region.
  CEPrimitive* GetLast();
  // Unlinks p without deleting it; Current and p's Region stay as they were.
  void Detach(CEPrimitive* p);
  // Unlinks every primitive; Current keeps pointing to the former first one.
  void DetachAll();
  void DeleteAll();
  // Unlinks and deletes p.
  void Remove(CEPrimitive* p);
  void MoveToFront(CEPrimitive* p);
  // Moves p right after q.
  void MoveAfter(CEPrimitive* q, CEPrimitive* p);
  // The n-th successor (n > 0) or |n|-th predecessor (n < 0) of p, wrapping round the chain;
  // a wrap forwards sets Current to First, a wrap backwards to the last primitive.
  CEPrimitive* Step(CEPrimitive* p, int n);
  // The first primitive from `from` on (inclusive) whose travel start / end is the point.
  CEPrimitive* FindByStart(CEPrimitive* from, const CEPoint& point) const;
  CEPrimitive* FindByEnd(CEPrimitive* from, const CEPoint& point) const;
  // The first primitive after `from` that starts or ends at the point.
  CEPrimitive* FindConnected(CEPrimitive* from, const CEPoint& point) const;
  // The union of the primitives' boxes; (DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX) when empty.
  void GetBounds(double& minX, double& minY, double& maxX, double& maxY) const;
  // The primitive whose box has the lowest-left corner, and that corner moved onto the
  // nearer of the primitive's ends when neither end is at it. Null for an empty region.
  CEPrimitive* FindLowestLeft(CEPoint& corner) const;
  // Reverses the chain order and every primitive.
  void Reverse();
  // Joins consecutive collinear straights: mode 0 only where the first one is horizontal,
  // mode 1 all; other modes nothing. A chain of one primitive is left alone.
  void MergeCollinearStraights(int mode);
  // Drops degenerate primitives, starts the chain at the lowest-left corner, chains the
  // primitives end to start (reversing those that come the wrong way), and turns the region
  // counter-clockwise. True when the chain closes; a lone circle is closed, a circle among
  // other primitives is not.
  bool CloseChain();

  // --- Tests ---
  bool IsNotEmpty() const { return First != nullptr; }
  // No primitive collapsed or shorter than the point tolerance, and none with a coordinate,
  // radius or angle that is not a finite number.
  bool HasNoDegeneratePrimitives() const;
  bool IsClosed() const;
  // No two primitives that share no end point cross (a lone circle: true; empty: false).
  bool HasNoSelfIntersections() const;
  bool IsCounterClockwise();
  // Not degenerate, closed, free of self-crossings, counter-clockwise and not empty.
  bool IsValid();
  // Whether p lies inside or on the outline. Uses the thread's crossing set.
  bool ContainsPoint(const CEPoint& p);
  // Whether the other (non-empty) region lies inside this one: no crossing, and its start is
  // inside. Uses the thread's crossing set.
  bool ContainsRegion(CERegion* other);
  // Whether some primitive starts and some ends at the point, and the point is at or beyond
  // the left or right edge of the box of the one that starts there.
  bool IsOneSidedVertex(const CEPoint& point) const;

  // --- Offset (region_offset.cpp) ---
  // This outline offset by the distance (positive: outwards, since regions run
  // counter-clockwise), with round corners where the offset pieces part and trimmed corners
  // where they cross, its self-crossings resolved into clean loops. The new region has this
  // one's IsOuter; it is empty when the outline vanished and heads a chain of regions through
  // Next when it split. Throws ERegionOffsetError when the crossings cannot be resolved.
  std::unique_ptr<CERegion> Offset(double distance) const;
  // The number of corners at which the outline, offset by 0.01 away from the material
  // (outwards for an outer region, inwards for a hole), had to be joined.
  int CountSharpCorners() const;
  // Offsets the source into the empty target (whose IsOuter the caller sets). Returns the
  // corners counted by mode: 0 trimmed ones, 1 joined ones, 2 both, any other mode 0. With a
  // list, it receives the source corner point of every counted corner, in walk order.
  // resolved (when given) tells whether the self-crossings were resolved; when not, the target
  // holds the raw, self-crossing chain.
  static int BuildOffset(const CERegion* source, CERegion* target, double distance, int mode,
                         std::vector<CEPoint>* cornerPoints, bool* resolved = nullptr);

  // --- Crossings (defined with the crossing tests, ce_crossings.cpp) ---
  // Whether some primitive of the region crosses p; the distinct crossings go to the
  // thread's crossing set.
  static bool IntersectPrimitive(CERegion* region, const CEPrimitive* p);
  // Whether the two outlines cross; all their distinct crossings go to the thread's set.
  static bool IntersectRegion(CERegion* a, CERegion* b);

  CEPrimitive* First = nullptr;
  // The cursor: where InsertAfterCurrent inserts.
  CEPrimitive* Current = nullptr;
  // The outer outline of its drawing (holes have it clear).
  bool IsOuter = false;
  // The next region of a result chain (several outlines from one computation).
  std::unique_ptr<CERegion> Next;

private:
  // How the outline passes a vertical probe at x through the vertex v (see ContainsPoint).
  struct TProbeVertex;
  bool ReadProbeVertex(const CEPoint& v, double x, TProbeVertex& out) const;
};
