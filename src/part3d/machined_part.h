// The solid of a part that is not folded, from the six views of its design (Top, Bottom, Left,
// Right, Front, Back): every closed top-level item with a height becomes a prism-like item
// solid (with its edge effect) placed in part space and united with, subtracted from or, for the
// through cuts and the side views' boundary outlines, applied at the end to the solid built so
// far. The builder changes the design it is given: callers hand it a copy.
#pragma once

#include <cstdint>
#include <memory>

#include "geometry/transform_matrix.h"
#include "part3d/machine_primitive.h"

class CCollectionDrawingContainer;

// What a build came to. A model is usable when Built; GaveUp and Dropped say what it lacks (a
// solid operation that gave up leaves the solid without that item; a dropped outline never
// became a solid), so that no caller takes such a model for a complete one.
struct TMachinedBuildResult {
  bool Built = false;
  std::int32_t GaveUp = 0;
  std::int32_t Dropped = 0;
  bool Complete() const { return Built && GaveUp == 0 && Dropped == 0; }
};

// step: the curves' approximation step, DBL_MAX to derive it from the Top view. baseOnly keeps
// only the first item solid. threadDetail models the relief of threaded holes. mainMachineType:
// the machine-tool type of the part's main fabrication machine (-1 without one); a milled part
// builds the outlines linked to the opposite view and the threaded holes last in each view pair.
TMachinedBuildResult BuildMachinedPart3D(CMachine3DPrimitive& solid, CCollectionDrawingContainer& design, double step,
                                         bool baseOnly, bool threadDetail, int mainMachineType);

// One outline definition as an item solid placed in part space (M1 direct, M2 mirrored; v the
// view pair's first view), and whether it adds material. M2 takes the Bottom view's shift by the
// base's height when the definition is the base of the Top pair.
std::unique_ptr<CMachine3DPrimitive> BuildDefinitionSolid(CMachine3DPrimitive& solid, TPrimitiveDefStruct& definition,
                                                          const TTransformMatrix& m1, TTransformMatrix& m2, int v,
                                                          bool& adding);

// A point strictly inside the outline (its centroid when that lies inside, else the middle of
// the widest inside stretch of the line through the box's middle); false for an outline without
// area.
bool InteriorPointOf(const CPolygon& outline, T2DCoordDef& point);
