// One side view's outline cutting the flat solid from the side (the flat builder's last stage):
// walls along the outline's edges traced from where their planes meet the solid's faces, the
// faces the outline covers split or removed, and, for a cut that leaves material behind it, the
// outline itself (or its pieces) as the cut's floor.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/intersect3d.h"
#include "part3d/machine_primitive.h"

// The working arrays of the side cuts, kept for all the outlines of one build; every one grows
// as an outline needs.
struct TSideCutWork {
  std::vector<CPolygon*> Candidates;               // faces the outline may touch (not owned)
  std::vector<TIntersectPoint3D> Pool;             // the edge probes' points
  std::vector<TIntersectPoint3D> OutlineRecords;   // where the solid's faces meet the outline
  std::vector<TIntersectPoint3D> FaceRecords;      // where the outline meets the solid's faces
  std::vector<TIntersectPoint3D> Scratch, ScratchB;
  std::vector<TIntersectPoint3D> Gathered;         // every record of the face pass
  std::int32_t SegmentCounter = 0;
  std::int32_t PassCounter = 0;
};

enum class ESideCut : std::uint8_t {
  Applied,     // walls, split faces and floor added
  NotApplied,  // nothing of the outline meets the solid's material: the solid is as it was
  Failed,      // the traced walls and faces did not close: the solid is as it was
};

// Cuts the solid with the outline (its Placement set: the side placement moved by the height
// along its z, which points into the part; material on the outline's +z side within it goes).
// height: the outline's height (0 cuts through). The solid is left unchanged unless Applied.
ESideCut CutWithSideOutline(CMachine3DPrimitive& s, CPolygon& outline, double height, TSideCutWork& work);
