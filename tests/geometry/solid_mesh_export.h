// A solid's faces as a closed triangle mesh for the outside checkers (admesh reads binary STL,
// the CGAL checker OFF): corners welded within 1e-4, a corner of one face that lies on an edge
// of another splits that edge's triangle (no T-junctions) unless the triangle beyond that edge
// has it as a corner or on another of its edges, triangles facing out of the solid.
// Also the solid's exact volume from its faces (the divergence theorem).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "geometry/solid.h"

namespace solid_mesh_export {

struct P3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

inline P3 Minus(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline P3 CrossOf(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double DotOf(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The unit normal that points out of the solid: the placed plane's normal (its x and y axes
// crossed, which a scaled placement keeps upright), turned for a reversed face.
inline P3 OutwardNormal(const CPolygon& face) {
  const TTransformMatrix& m = face.Placement;
  P3 n = CrossOf(P3{m.M[0], m.M[1], m.M[2]}, P3{m.M[4], m.M[5], m.M[6]});
  const double l = std::sqrt(DotOf(n, n));
  n = {n.x / l, n.y / l, n.z / l};
  if (face.Reversed) n = {-n.x, -n.y, -n.z};
  return n;
}

// The volume the faces enclose: a third of the sum over faces of (outward normal . a point of
// the face) x the face's area in space; a cavity's inside-out faces subtract.
inline double ExactVolume(C3DPrimitive& solid) {
  double volume = 0.0;
  for (CPolygon* face : solid.Faces) {
    if (face == nullptr || face->PointCount < 3) continue;
    P3 area;  // Newell's vector area of the placed outline
    const T3DCoordDef p0 = face->GetPoint3D(0);
    T3DCoordDef previous = p0;
    for (std::int32_t i = 1; i <= face->PointCount; ++i) {
      const T3DCoordDef p = i < face->PointCount ? face->GetPoint3D(i) : p0;
      const P3 c = CrossOf(P3{previous.x - p0.x, previous.y - p0.y, previous.z - p0.z},
                           P3{p.x - p0.x, p.y - p0.y, p.z - p0.z});
      area = {area.x + c.x / 2, area.y + c.y / 2, area.z + c.z / 2};
      previous = p;
    }
    volume += DotOf(OutwardNormal(*face), P3{p0.x, p0.y, p0.z}) * std::sqrt(DotOf(area, area)) / 3.0;
  }
  return volume;
}

struct TMesh {
  std::vector<P3> Points;
  std::vector<std::array<std::int32_t, 3>> Triangles;
};

inline TMesh ToMesh(C3DPrimitive& solid) {
  TMesh mesh;
  // Welded corners: a key of the rounded coordinates, looked up in its neighbourhood.
  constexpr double cell = 1e-3;
  std::map<std::array<std::int64_t, 3>, std::vector<std::int32_t>> cells;
  auto keyOf = [&](const P3& p) {
    return std::array<std::int64_t, 3>{static_cast<std::int64_t>(std::floor(p.x / cell)),
                                       static_cast<std::int64_t>(std::floor(p.y / cell)),
                                       static_cast<std::int64_t>(std::floor(p.z / cell))};
  };
  auto weld = [&](const P3& p) -> std::int32_t {
    const auto k = keyOf(p);
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy)
        for (std::int64_t dz = -1; dz <= 1; ++dz) {
          const auto it = cells.find({k[0] + dx, k[1] + dy, k[2] + dz});
          if (it == cells.end()) continue;
          for (std::int32_t i : it->second) {
            const P3 d = Minus(mesh.Points[i], p);
            if (DotOf(d, d) <= 1e-8) return i;
          }
        }
    mesh.Points.push_back(p);
    const auto index = static_cast<std::int32_t>(mesh.Points.size() - 1);
    cells[k].push_back(index);
    return index;
  };
  struct TFace {
    std::vector<std::int32_t> Corners;
    std::vector<TPolygonTriangle> Triangles;
    P3 Normal;
  };
  std::vector<TFace> faces;
  for (CPolygon* face : solid.Faces) {
    if (face == nullptr || face->PointCount < 3) continue;
    CPolygon copy(*face);
    copy.UpdateProperties();
    if (copy.Triangulate() != 0) continue;
    TFace f;
    for (std::int32_t i = 0; i < copy.PointCount; ++i) {
      const T3DCoordDef p = copy.GetPoint3D(i);
      f.Corners.push_back(weld(P3{p.x, p.y, p.z}));
    }
    f.Triangles.assign(copy.Triangles.begin(), copy.Triangles.begin() + copy.TriangleCount);
    f.Normal = OutwardNormal(*face);
    faces.push_back(std::move(f));
  }
  // The faces' triangles as welded, facing out, and the corner opposite each directed edge: a
  // corner within the weld of an edge is no T-junction where it is the corner of the triangle on
  // the edge's other side (a thin triangle of the same triangulation).
  std::vector<std::array<std::int32_t, 3>> triangles;
  for (const TFace& f : faces) {
    for (const TPolygonTriangle& t : f.Triangles) {
      std::int32_t a = f.Corners[t.a], b = f.Corners[t.b], c = f.Corners[t.c];
      if (a == b || b == c || a == c) continue;
      const P3 n = CrossOf(Minus(mesh.Points[b], mesh.Points[a]), Minus(mesh.Points[c], mesh.Points[a]));
      if (DotOf(n, f.Normal) < 0) std::swap(b, c);
      triangles.push_back({a, b, c});
    }
  }
  std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::int32_t>> across;
  for (const auto& t : triangles)
    for (int e = 0; e < 3; ++e) across[{t[e], t[(e + 1) % 3]}].push_back(t[(e + 2) % 3]);
  // Whether the welded corner i lies inside the edge p-q (not at its ends).
  auto insideEdge = [&](std::int32_t i, std::int32_t p, std::int32_t q) {
    const P3 d = Minus(mesh.Points[q], mesh.Points[p]);
    const double length2 = DotOf(d, d);
    if (length2 <= 1e-12 || i == p || i == q) return false;
    const P3 r = Minus(mesh.Points[i], mesh.Points[p]);
    const double t = DotOf(r, d) / length2;
    if (t <= 1e-6 || t >= 1 - 1e-6) return false;
    const P3 off = Minus(r, P3{d.x * t, d.y * t, d.z * t});
    return DotOf(off, off) <= 1e-8;
  };
  // Whether the triangle beyond the edge from-to has the corner, or takes it on one of its other
  // edges (a corner a hair beside the edge's end, on the next edge of the face, lies within the
  // weld of a long edge meeting it at a grazing angle: splitting there would fold a triangle back).
  auto oppositeHas = [&](std::int32_t from, std::int32_t to, std::int32_t corner) {
    const auto it = across.find({to, from});
    if (it == across.end()) return false;
    for (std::int32_t o : it->second)
      if (o == corner || insideEdge(corner, from, o) || insideEdge(corner, o, to)) return true;
    return false;
  };
  // Emits a triangle, split at every welded corner that lies inside one of its edges.
  std::function<void(std::int32_t, std::int32_t, std::int32_t, int)> emit = [&](std::int32_t a, std::int32_t b,
                                                                               std::int32_t c, int depth) {
    const std::int32_t corner[3] = {a, b, c};
    if (depth < 64) {
      for (int e = 0; e < 3; ++e) {
        const P3 p = mesh.Points[corner[e]], q = mesh.Points[corner[(e + 1) % 3]];
        const P3 d = Minus(q, p);
        const double length2 = DotOf(d, d);
        if (length2 <= 1e-12) continue;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(mesh.Points.size()); ++i) {
          if (i == corner[0] || i == corner[1] || i == corner[2]) continue;
          const P3 r = Minus(mesh.Points[i], p);
          const double t = DotOf(r, d) / length2;
          if (t <= 1e-6 || t >= 1 - 1e-6) continue;
          const P3 off = Minus(r, P3{d.x * t, d.y * t, d.z * t});
          if (DotOf(off, off) > 1e-8) continue;
          if (oppositeHas(corner[e], corner[(e + 1) % 3], i)) continue;
          const std::int32_t o = corner[(e + 2) % 3];
          emit(corner[e], i, o, depth + 1);
          emit(i, corner[(e + 1) % 3], o, depth + 1);
          return;
        }
      }
    }
    const P3 n = CrossOf(Minus(mesh.Points[b], mesh.Points[a]), Minus(mesh.Points[c], mesh.Points[a]));
    if (DotOf(n, n) <= 1e-16) return;  // no area
    mesh.Triangles.push_back({a, b, c});
  };
  for (const auto& t : triangles) emit(t[0], t[1], t[2], 0);
  return mesh;
}

// Binary STL: 80 header bytes, the uint32 count, then per triangle the normal, three corners
// (float32, little-endian on this machine) and a zero attribute word.
inline void WriteBinaryStl(const TMesh& mesh, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  const char header[80] = {};
  out.write(header, 80);
  const auto count = static_cast<std::uint32_t>(mesh.Triangles.size());
  out.write(reinterpret_cast<const char*>(&count), 4);
  for (const auto& t : mesh.Triangles) {
    const P3 a = mesh.Points[t[0]], b = mesh.Points[t[1]], c = mesh.Points[t[2]];
    P3 n = CrossOf(Minus(b, a), Minus(c, a));
    const double l = std::sqrt(DotOf(n, n));
    n = {n.x / l, n.y / l, n.z / l};
    float values[12];
    const P3 all[4] = {n, a, b, c};
    for (int k = 0; k < 4; ++k) {
      values[3 * k] = static_cast<float>(all[k].x);
      values[3 * k + 1] = static_cast<float>(all[k].y);
      values[3 * k + 2] = static_cast<float>(all[k].z);
    }
    out.write(reinterpret_cast<const char*>(values), sizeof values);
    const std::uint16_t attribute = 0;
    out.write(reinterpret_cast<const char*>(&attribute), 2);
  }
}

// OFF: the points and the triangles, full precision.
inline void WriteOff(const TMesh& mesh, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return;
  std::fprintf(f, "OFF\n%zu %zu 0\n", mesh.Points.size(), mesh.Triangles.size());
  for (const P3& p : mesh.Points) std::fprintf(f, "%.17g %.17g %.17g\n", p.x, p.y, p.z);
  for (const auto& t : mesh.Triangles) std::fprintf(f, "3 %d %d %d\n", t[0], t[1], t[2]);
  std::fclose(f);
}

// What admesh reports of a binary STL file (its own words, errors included).
inline std::string AdmeshReport(const std::string& path) {
  std::string report;
  if (FILE* p = popen(("admesh '" + path + "' 2>&1").c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) report += buffer;
    pclose(p);
  }
  return report;
}

// One figure of the report by its label ("Number of parts", "Volume", ...); -1 when missing.
inline double AdmeshFigure(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label);
  return at == std::string::npos ? -1.0 : std::atof(report.c_str() + report.find(':', at) + 1);
}

}  // namespace solid_mesh_export
