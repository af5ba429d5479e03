// Solids for the tests and benchmarks: faces given by their world corners (counter-clockwise
// seen from outside), placed with local z pointing out of the solid.
#pragma once

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "geometry/point.h"
#include "geometry/polygon.h"
#include "geometry/solid.h"

namespace solid_shapes {

struct V3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

inline V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Unit(V3 a) {
  const double l = std::sqrt(Dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}

// A face through the corners, its plane's local x along the first edge and local z along the
// outline's normal (Newell's), so that a counter-clockwise outline seen from outside faces out.
inline std::unique_ptr<CPolygon> FaceThrough(const std::vector<V3>& corners) {
  V3 normal;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const V3& a = corners[i];
    const V3& b = corners[(i + 1) % corners.size()];
    normal.x += (a.y - b.y) * (a.z + b.z);
    normal.y += (a.z - b.z) * (a.x + b.x);
    normal.z += (a.x - b.x) * (a.y + b.y);
  }
  const V3 z = Unit(normal);
  const V3 x = Unit(Sub(corners[1], corners[0]));
  const V3 y = Cross(z, x);
  auto face = std::make_unique<CPolygon>();
  TTransformMatrix& m = face->Placement;
  const V3 rows[4] = {x, y, z, corners[0]};
  for (int r = 0; r < 4; ++r) {
    m.M[r * 4 + 0] = rows[r].x;
    m.M[r * 4 + 1] = rows[r].y;
    m.M[r * 4 + 2] = rows[r].z;
    m.M[r * 4 + 3] = r == 3 ? 1.0 : 0.0;
  }
  face->SetPointCount(static_cast<std::int32_t>(corners.size()));
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const V3 d = Sub(corners[i], corners[0]);
    face->Points[i] = T2DCoordDef{static_cast<float>(Dot(d, x)), static_cast<float>(Dot(d, y))};
  }
  face->UpdateProperties();
  return face;
}

// A prism over a counter-clockwise base outline (seen from above) from z0 up to z1.
inline void AddPrism(C3DPrimitive& solid, const std::vector<T2DPoint>& base, double z0, double z1) {
  std::vector<V3> bottom, top;
  for (auto it = base.rbegin(); it != base.rend(); ++it) bottom.push_back({it->x, it->y, z0});
  for (const T2DPoint& p : base) top.push_back({p.x, p.y, z1});
  solid.Faces.Add(FaceThrough(bottom).release());
  solid.Faces.Add(FaceThrough(top).release());
  for (std::size_t i = 0; i < base.size(); ++i) {
    const T2DPoint& a = base[i];
    const T2DPoint& b = base[(i + 1) % base.size()];
    solid.Faces.Add(FaceThrough({{a.x, a.y, z0}, {b.x, b.y, z0}, {b.x, b.y, z1}, {a.x, a.y, z1}}).release());
  }
}

inline std::vector<T2DPoint> Rectangle(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

inline std::vector<T2DPoint> RegularPolygon(double cx, double cy, double r, int n, double turn = 0.0) {
  std::vector<T2DPoint> points;
  for (int i = 0; i < n; ++i) {
    const double a = turn + 2 * std::numbers::pi * i / n;
    points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return points;
}

inline std::unique_ptr<C3DPrimitive> Box(double x0, double y0, double z0, double x1, double y1, double z1) {
  auto solid = std::make_unique<C3DPrimitive>();
  AddPrism(*solid, Rectangle(x0, y0, x1, y1), z0, z1);
  solid->CacheFaceBounds();
  solid->UpdateBounds();
  return solid;
}

// A vertical prism whose top and bottom are cut into triangles (a fan from the base's centre),
// with about `faces` faces in all: a cylinder of many sides.
inline std::unique_ptr<C3DPrimitive> FacetedCylinder(double cx, double cy, double r, double z0, double z1, int faces,
                                                     double turn = 0.0) {
  const int sides = std::max(3, faces / 3);
  const std::vector<T2DPoint> ring = RegularPolygon(cx, cy, r, sides, turn);
  auto solid = std::make_unique<C3DPrimitive>();
  for (int i = 0; i < sides; ++i) {
    const T2DPoint& a = ring[i];
    const T2DPoint& b = ring[(i + 1) % sides];
    solid->Faces.Add(FaceThrough({{cx, cy, z1}, {a.x, a.y, z1}, {b.x, b.y, z1}}).release());
    solid->Faces.Add(FaceThrough({{cx, cy, z0}, {b.x, b.y, z0}, {a.x, a.y, z0}}).release());
    solid->Faces.Add(FaceThrough({{a.x, a.y, z0}, {b.x, b.y, z0}, {b.x, b.y, z1}, {a.x, a.y, z1}}).release());
  }
  solid->CacheFaceBounds();
  solid->UpdateBounds();
  return solid;
}

// A box whose every side is cut into k x k square faces (6 k^2 faces).
inline std::unique_ptr<C3DPrimitive> TiledBox(double x0, double y0, double z0, double x1, double y1, double z1, int k) {
  auto solid = std::make_unique<C3DPrimitive>();
  const V3 lo{x0, y0, z0}, hi{x1, y1, z1};
  auto at = [&](int axis, double t) {
    const double a[3] = {lo.x, lo.y, lo.z}, b[3] = {hi.x, hi.y, hi.z};
    return a[axis] + (b[axis] - a[axis]) * t;
  };
  // For each axis and side: the two axes spanning the side, in an order that faces out.
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
          auto corner = [&](int di, int dj) {
            double c[3];
            c[axis] = side == 0 ? at(axis, 0.0) : at(axis, 1.0);
            c[u] = at(u, double(i + di) / k);
            c[v] = at(v, double(j + dj) / k);
            return V3{c[0], c[1], c[2]};
          };
          std::vector<V3> q = {corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1)};
          // (u, v, axis) is right-handed: counter-clockwise in (u, v) faces +axis.
          if (side == 0) q = {q[0], q[3], q[2], q[1]};
          solid->Faces.Add(FaceThrough(q).release());
        }
      }
    }
  }
  solid->CacheFaceBounds();
  solid->UpdateBounds();
  return solid;
}

}  // namespace solid_shapes
