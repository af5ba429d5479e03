#include "model3d/polygon_mesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <vector>

#include "drawing/drawing_prim.h"
#include "drawing/graphic.h"
#include "foundation/angles.h"
#include "geometry/intersect3d.h"
#include "geometry/solid.h"

namespace {

constexpr double kE = 0.0001;
constexpr double kTwoPi = 2 * std::numbers::pi;

std::atomic<std::int32_t> faceGroupCounter{0};

double DirectionOf(double dx, double dy) {
  double angle = 0.0, length = 0.0;
  CartesianToPolar(dx, dy, angle, length);
  angle = std::fmod(angle, kTwoPi);
  return angle < 0.0 ? angle + kTwoPi : angle;
}

// The quarter turn about x that stands a wall up, made once: the turn Rotate would make each
// time (the same cosine and sine, the same product).
const TTransformMatrix& StandUp() {
  static const TTransformMatrix turn = [] {
    TTransformMatrix t;
    TTransformMatrix::Rotate(t, std::numbers::pi / 2, 2);
    return t;
  }();
  return turn;
}

// The placement of a face: moved to (x, y, z), turned by a about z, then by t about x (the
// operation added last acts first).
TTransformMatrix FacePlacement(double x, double y, double z, double a, double t) {
  TTransformMatrix m;
  TTransformMatrix::Translate(m, x, y, z);
  TTransformMatrix::Rotate(m, a, 0);
  if (t == std::numbers::pi / 2)
    TTransformMatrix::PreMultiply(m, StandUp());
  else
    TTransformMatrix::Rotate(m, t, 2);
  return m;
}

struct TCorner {
  double x, y, z;
};

// A face through the world corners in the plane of the placement: each corner mapped into the
// plane, its local height dropped.
std::unique_ptr<CPolygon> FaceIn(const TTransformMatrix& placement, std::initializer_list<TCorner> corners) {
  TTransformMatrix inverse;
  TTransformMatrix::Invert(placement, inverse);
  auto face = std::make_unique<CPolygon>();
  face->Placement = placement;
  face->SetPointCount(static_cast<std::int32_t>(corners.size()));
  std::size_t i = 0;
  for (const TCorner& c : corners) {
    float x, y, z;
    TransformPoint3D(inverse, c.x, c.y, c.z, x, y, z);
    face->Points[i++] = T2DCoordDef{x, y};
  }
  face->UpdateProperties();
  face->Clockwise = false;
  face->Concave = false;
  return face;
}

// The outline's edge i as (index of A, index of B), A and B exchanged for a clockwise outline so
// that every face turns the same way.
void EdgeEnds(const CPolygon& outline, std::int32_t i, std::int32_t& a, std::int32_t& b) {
  a = i;
  b = (i + 1) % outline.PointCount;
  if (outline.Clockwise) std::swap(a, b);
}

T2DCoordDef CentreOf(const CDrawingPrim* item) {
  if (item == nullptr) return T2DCoordDef{0.0f, 0.0f};
  if (const auto* graphic = dynamic_cast<const CGraphic*>(item))
    return T2DCoordDef{static_cast<float>(graphic->PositionX), static_cast<float>(graphic->PositionY)};
  double x0, y0, x1, y1;
  const_cast<CDrawingPrim*>(item)->GetBounds(x0, y0, x1, y1);
  return T2DCoordDef{static_cast<float>((x0 + x1) / 2), static_cast<float>((y0 + y1) / 2)};
}

bool Usable(const CPolygon& p) { return p.PointCount > 0 && static_cast<std::int32_t>(p.Points.size()) >= p.PointCount; }

}  // namespace

std::int32_t NextFaceGroup() { return ++faceGroupCounter; }

std::int32_t CurrentFaceGroup() { return faceGroupCounter.load(); }

void CPolygonMesh3D::AddConeTriangle(const T2DCoordDef& a, const T2DCoordDef& b, double z, double placedAt, bool first,
                                     double& apexZ, const T2DCoordDef& centre) {
  TTransformMatrix placement = FacePlacement(a.x, a.y, placedAt, DirectionOf(b.x - a.x, b.y - a.y), std::numbers::pi / 2);
  TTransformMatrix::Rotate(placement, std::numbers::pi / 3, 2);
  if (first) {
    apexZ = PlaneHeightAt(placement, centre.x, centre.y);
    if (apexZ == DBL_MAX) apexZ = z;  // a plane standing upright has no height over the centre
  }
  std::unique_ptr<CPolygon> triangle = FaceIn(placement, {{b.x, b.y, z}, {a.x, a.y, z}, {centre.x, centre.y, apexZ}});
  triangle->Clockwise = true;
  triangle->FaceId = CurrentFaceGroup();
  Faces.Add(triangle.release());
}

bool CPolygonMesh3D::ExtrudeWalls(const CPolygon& outline, float h, bool orientation) {
  if (!Usable(outline)) return false;
  Orientation = orientation;
  const double z = outline.Placement.M[14];
  const double zlo = std::min(z, z + h), zhi = std::max(z, z + h);
  T2DCoordDef centre{};
  if (ConeMode) {
    NextFaceGroup();
    centre = CentreOf(ConeCentre);
  }
  double apexZ = z;
  for (std::int32_t i = 0; i < outline.PointCount; ++i) {
    std::int32_t ia, ib;
    EdgeEnds(outline, i, ia, ib);
    const T2DCoordDef a = outline.Points[ia], b = outline.Points[ib];
    const TTransformMatrix placement =
        FacePlacement(a.x, a.y, zlo, DirectionOf(b.x - a.x, b.y - a.y), std::numbers::pi / 2);
    Faces.Add(FaceIn(placement, {{a.x, a.y, zhi}, {a.x, a.y, zlo}, {b.x, b.y, zlo}, {b.x, b.y, zhi}}).release());
    if (ConeMode) AddConeTriangle(a, b, z, zlo, i == 0, apexZ, centre);
  }
  return true;
}

bool CPolygonMesh3D::SweepProfile(const CPolygon& outline, const CPolygon& profile, float w, std::uint16_t curveStart,
                                  std::uint16_t curveEnd, float e, bool orientation, bool shorten) {
  if (!Usable(outline) || !Usable(profile)) return false;
  Orientation = orientation;
  const std::int32_t np = profile.PointCount;
  double m = -DBL_MAX;
  for (std::int32_t i = 0; i < np; ++i) m = std::max(m, static_cast<double>(profile.Points[i].x));
  if (shorten) m -= w;

  // The walk along the profile's curve: (height, inset) steps. The list grows as the walk needs.
  std::int32_t from = std::min<std::int32_t>(curveStart, np - 1), to = std::min<std::int32_t>(curveEnd, np - 1);
  const bool upward = e > 0;
  const bool startAtEnd = upward ? profile.Points[to].y < profile.Points[from].y
                                 : profile.Points[to].y > profile.Points[from].y;
  std::int32_t direction = 1;
  if (startAtEnd) {
    std::swap(from, to);
    direction = -1;
  }
  const double y0 = profile.Points[from].y;
  struct TStep {
    double D, S;
  };
  std::vector<TStep> steps{{0.0, m - profile.Points[from].x}};
  auto closeWith = [&](double d, double s) {
    if (std::fabs(s) > kE) steps.push_back({d, 0.0});
    steps.push_back({e, 0.0});
  };
  std::int32_t k = from;
  for (std::int32_t walked = 0; walked < np; ++walked) {
    k = ((k + direction) % np + np) % np;
    const double dy = profile.Points[k].y - y0;
    if ((upward && dy > e + kE) || (!upward && dy < e - kE)) {
      closeWith(steps.back().D, steps.back().S);
      break;
    }
    steps.push_back({dy, m - profile.Points[k].x});
    if (k == to) {
      if (std::fabs(dy - e) > kE) closeWith(dy, steps.back().S);
      break;
    }
  }

  const double z = outline.Placement.M[14];
  T2DCoordDef centre{};
  if (ConeMode) {
    NextFaceGroup();
    centre = CentreOf(ConeCentre);
  }
  double apexZ = z;
  for (std::int32_t i = 0; i < outline.PointCount; ++i) {
    std::int32_t ia, ib;
    EdgeEnds(outline, i, ia, ib);
    for (std::size_t s = 0; s + 1 < steps.size(); ++s) {
      const TStep& p = steps[s];
      const TStep& q = steps[s + 1];
      // A step that goes nowhere bounds no face.
      if (std::fabs(q.D - p.D) <= kE && std::fabs(q.S - p.S) <= kE) continue;
      const double zA = z + p.D, zB = z + q.D;
      const T2DCoordDef a1 = outline.GetOffsetVertex(ia, static_cast<float>(p.S));
      const T2DCoordDef b1 = outline.GetOffsetVertex(ib, static_cast<float>(p.S));
      const T2DCoordDef b2 = outline.GetOffsetVertex(ib, static_cast<float>(q.S));
      const T2DCoordDef a2 = outline.GetOffsetVertex(ia, static_cast<float>(q.S));
      // The plane passes through the face's first corner. (Placed at the lower of the two heights
      // instead, a step that goes down and inwards at once, a chamfer walked from the top, would
      // put the face beside its corners.)
      const TTransformMatrix placement =
          FacePlacement(a1.x, a1.y, zA, DirectionOf(b1.x - a1.x, b1.y - a1.y), DirectionOf(q.S - p.S, q.D - p.D));
      Faces.Add(FaceIn(placement, {{a1.x, a1.y, zA}, {b1.x, b1.y, zA}, {b2.x, b2.y, zB}, {a2.x, a2.y, zB}}).release());
    }
    if (ConeMode) {
      const T2DCoordDef a = outline.Points[ia], b = outline.Points[ib];
      AddConeTriangle(a, b, z, std::min(z, z + static_cast<double>(e)), i == 0, apexZ, centre);
    }
  }
  return true;
}

void MovePolygonsToPrimitive(CPolygonMesh3D& mesh, C3DPrimitive& solid) {
  std::vector<CPolygon*> order;
  const std::int32_t own = solid.Faces.GetCount(), added = mesh.Faces.GetCount();
  // The longer list receives the shorter one.
  const bool meshFirst = own > 0 && own < added;
  if (meshFirst) order.assign(mesh.Faces.begin(), mesh.Faces.end());
  order.insert(order.end(), solid.Faces.begin(), solid.Faces.end());
  if (!meshFirst) order.insert(order.end(), mesh.Faces.begin(), mesh.Faces.end());
  mesh.Faces.SetCount(0);
  solid.Faces.SetCount(0);
  for (CPolygon* face : order) solid.Faces.Add(face);
  solid.BoundsValid = false;
}
