// The solids of a part that is modelled as several (a bent sheet: one per flat piece and bend
// zone), with the measures the part's facts ask of one solid totalled over all of them. Solids
// that overlap are not detected: a region two members share counts twice.
#pragma once

#include "foundation/lists.h"
#include "geometry/solid.h"

struct TNormBendStruct;

class C3DPrimitiveList : public TListT<C3DPrimitive> {
public:
  // The list owns its members; one added twice is deleted once.
  C3DPrimitiveList() : TListT<C3DPrimitive>(false, true) {}
  ~C3DPrimitiveList() override;
  C3DPrimitiveList(const C3DPrimitiveList&) = delete;
  C3DPrimitiveList& operator=(const C3DPrimitiveList&) = delete;

  // Applies every member's pending transformation; a member whose box was computed gets its
  // faces' bounds and its box again.
  void ApplyTransforms();
  // The common box; FLT_MAX in all six values for an empty list.
  void GetBounds(T3DCoordDef& min, T3DCoordDef& max) const;
  double GetBoundingBoxVolume() const;
  double GetVolume() const;
  // The volume-weighted mean of the members' centres; (0, 0, 0) when the volumes sum to nothing.
  T3DCoordDef GetCenterOfMass() const;
  double GetSurfaceArea() const;
  // The members' operations that gave up (see C3DPrimitive::GaveUpOperations), for the facts.
  std::int32_t GetGaveUpOperations() const;
  // The bends among frames first..last (last -1: the last frame) at which the bending punch of
  // the half width meets a member (other than the frame's Owner): at most one per frame. ident
  // receives the line ident of the last bend found colliding; stopAtFirst ends the walk there.
  // Nothing is counted when last is not below the frames' count (bend_analysis.cpp).
  std::int32_t CountBendToolCollisions(const TListT<TNormBendStruct>& frames, double halfWidth, std::int32_t& ident,
                                       std::int32_t first, std::int32_t last, bool stopAtFirst);
};
