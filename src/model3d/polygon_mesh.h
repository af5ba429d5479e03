// The side faces of an extruded outline: the straight walls between the outline and a copy of it
// at another height, or the walls an edge profile (a chamfer, a rounding) sweeps along the
// outline; optionally a cone of one triangle per edge that closes a drilled hole's floor. The
// builders of part solids make one mesh per outline and move its faces into a solid.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/lists.h"
#include "geometry/polygon.h"

class C3DPrimitive;
class CDrawingPrim;

// The program-wide face-group counter: the triangles of one cone (and the faces the builders
// group) share a FaceId drawn from it. Builds on several threads advance it safely.
std::int32_t NextFaceGroup();
std::int32_t CurrentFaceGroup();

class CPolygonMesh3D {
public:
  CPolygonMesh3D() = default;
  CPolygonMesh3D(const CPolygonMesh3D&) = delete;
  CPolygonMesh3D& operator=(const CPolygonMesh3D&) = delete;

  // One wall per edge of the outline (placed at its height z, the z of its placement) between z
  // and z + h; in cone mode also a cone triangle per edge with its apex over the cone centre.
  // False, and nothing added, for an outline without points.
  bool ExtrudeWalls(const CPolygon& outline, float h, bool orientation);
  // The walls the profile's curve (points curveStart..curveEnd; x across, y up) sweeps along the
  // outline up to the height e (down for e <= 0), each step inset from the outline by the
  // profile's largest x (less the edge width w with shorten) minus the point's x. False, and
  // nothing added, for an outline or profile without points.
  bool SweepProfile(const CPolygon& outline, const CPolygon& profile, float w, std::uint16_t curveStart,
                    std::uint16_t curveEnd, float e, bool orientation, bool shorten);

  // The faces built (owned; duplicates allowed).
  TListT<CPolygon> Faces{true, true};
  // The orientation passed to the last build; the builders give every wall DrawReversed = !it.
  bool Orientation = false;
  bool ConeMode = false;
  CDrawingPrim* ConeCentre = nullptr;  // not owned

private:
  // The cone's triangle over the edge (a, b) at height z, the wall placement further turned.
  void AddConeTriangle(const T2DCoordDef& a, const T2DCoordDef& b, double z, double placedAt, bool first,
                       double& apexZ, const T2DCoordDef& centre);
};

// Moves the mesh's faces to the end of the solid's face list (the longer list receives the
// shorter one) and empties the mesh.
void MovePolygonsToPrimitive(CPolygonMesh3D& mesh, C3DPrimitive& solid);
