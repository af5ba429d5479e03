/*
 * Wraps CGAL surface meshes behind TMesh, whose TImpl is defined only here, so code that includes
 * the header never sees a CGAL type. A mesh is built from triangles, as a box or from an OFF file,
 * then measured or passed to Corefine, which works directly on the wrapped meshes. Volume and
 * IsOutward mean something only for a closed mesh, so callers check IsClosed first or load with
 * ReadClosedOff.
 */
#include "cgal_corefine.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/generators.h>

#include <fstream>

namespace cgal_corefine {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

struct TMesh::TImpl {
  Mesh mesh;
};

TMesh::TMesh() : impl_(std::make_unique<TImpl>()) {}
// Defaulted here rather than in the header because unique_ptr needs the complete TImpl to delete
// it.
TMesh::~TMesh() = default;
// A moved-from TMesh holds a null impl_, so it may only be destroyed or assigned to.
TMesh::TMesh(TMesh&&) noexcept = default;
TMesh& TMesh::operator=(TMesh&&) noexcept = default;

TMesh TMesh::FromTriangles(const std::vector<TPoint>& points, const std::vector<std::array<int, 3>>& faces) {
  TMesh out;
  Mesh& m = out.impl_->mesh;
  std::vector<Mesh::Vertex_index> v;
  v.reserve(points.size());
  for (const TPoint& p : points) v.push_back(m.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
  // The indices are used unchecked: each must lie in [0, points.size()).
  for (const auto& f : faces) m.add_face(v[f[0]], v[f[1]], v[f[2]]);
  return out;
}

TMesh TMesh::Box(double x0, double y0, double z0, double x1, double y1, double z1) {
  using P = Kernel::Point_3;
  TMesh out;
  Mesh& m = out.impl_->mesh;
  CGAL::make_hexahedron(P(x0, y0, z0), P(x1, y0, z0), P(x1, y1, z0), P(x0, y1, z0), P(x0, y1, z1), P(x0, y0, z1),
                        P(x1, y0, z1), P(x1, y1, z1), m);
  // Splits the six quads into 12 triangles, which the orientation test needs.
  PMP::triangulate_faces(m);
  // Swapped bounds, such as x0 > x1, mirror the corner order and turn the faces inwards; this
  // turns them back.
  if (!PMP::is_outward_oriented(m)) PMP::reverse_face_orientations(m);
  return out;
}

bool TMesh::ReadOff(const std::string& path, TMesh& out) {
  std::ifstream in(path);
  return in && (in >> out.impl_->mesh) && !out.impl_->mesh.is_empty();
}

bool TMesh::ReadClosedOff(const std::string& path, TMesh& out) {
  std::ifstream in(path);
  Mesh& m = out.impl_->mesh;
  // The file is read straight into out, so after a false result out may still hold an open mesh.
  return in && (in >> m) && !m.is_empty() && CGAL::is_closed(m);
}

TMesh& TMesh::operator+=(const TMesh& other) {
  impl_->mesh += other.impl_->mesh;
  return *this;
}

std::size_t TMesh::FaceCount() const { return impl_->mesh.number_of_faces(); }

bool TMesh::IsEmpty() const { return impl_->mesh.is_empty(); }

double TMesh::Volume() const { return PMP::volume(impl_->mesh); }

double TMesh::Area() const { return PMP::area(impl_->mesh); }

bool TMesh::IsClosed() const { return CGAL::is_closed(impl_->mesh); }

bool TMesh::IsOutward() const { return PMP::is_outward_oriented(impl_->mesh); }

bool TMesh::SelfIntersects() const { return PMP::does_self_intersect(impl_->mesh); }

void TMesh::Clear() { impl_->mesh.clear(); }

bool Corefine(TOperation op, TMesh& first, TMesh& second, TMesh& out) {
  // Not const: corefinement cuts the intersection edges into both operands, so a caller that needs
  // an input unchanged must pass a copy.
  Mesh& a = first.Impl().mesh;
  Mesh& b = second.Impl().mesh;
  Mesh& o = out.Impl().mesh;
  switch (op) {
    case TOperation::Union: return PMP::corefine_and_compute_union(a, b, o);
    case TOperation::Difference: return PMP::corefine_and_compute_difference(a, b, o);
    case TOperation::Intersection: return PMP::corefine_and_compute_intersection(a, b, o);
  }
  // Reached only when op holds a value outside the enumerators, as each case returns.
  return false;
}

}  // namespace cgal_corefine
