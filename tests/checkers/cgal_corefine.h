// CGAL 5.5's corefinement (exact predicates, inexact constructions) on triangle meshes, for the
// independent checker of the solid operations and the benchmarks that time it beside ours. Its
// headers take a processor over a minute to compile, so they are compiled once, in
// cgal_corefine.cpp, and its users see only these plain types.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace cgal_corefine {

struct TPoint {
  double x, y, z;
};

// A CGAL surface mesh.
class TMesh {
 public:
  TMesh();
  ~TMesh();
  TMesh(TMesh&&) noexcept;
  TMesh& operator=(TMesh&&) noexcept;

  // The mesh of these points and triangles (indices into points), faces as given.
  static TMesh FromTriangles(const std::vector<TPoint>& points, const std::vector<std::array<int, 3>>& faces);
  // The box [x0, x1] x [y0, y1] x [z0, z1], triangulated and facing out.
  static TMesh Box(double x0, double y0, double z0, double x1, double y1, double z1);

  // The mesh of an OFF file; false when the file cannot be read or holds no mesh.
  static bool ReadOff(const std::string& path, TMesh& out);
  // The mesh of an OFF file; false when the file cannot be read or holds no closed mesh.
  static bool ReadClosedOff(const std::string& path, TMesh& out);

  // Adds other's vertices and faces as a separate part of this mesh.
  TMesh& operator+=(const TMesh& other);
  std::size_t FaceCount() const;
  bool IsEmpty() const;
  // The volume the mesh bounds.
  double Volume() const;
  // The sum of its triangles' areas.
  double Area() const;
  // Every edge has a face on both sides.
  bool IsClosed() const;
  // A closed mesh's faces turn their fronts outwards.
  bool IsOutward() const;
  // Two faces that are not neighbours meet (or neighbours overlap).
  bool SelfIntersects() const;
  void Clear();

  struct TImpl;
  TImpl& Impl() { return *impl_; }

 private:
  std::unique_ptr<TImpl> impl_;
};

enum class TOperation { Union, Difference, Intersection };

// first op second into out (out may be first or second); false when CGAL cannot (its meshes
// self-intersect or do not bound a volume).
bool Corefine(TOperation op, TMesh& first, TMesh& second, TMesh& out);

}  // namespace cgal_corefine
