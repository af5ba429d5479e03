// An independent check of the solid operations: reads two closed triangle meshes (OFF), combines
// them with CGAL's corefinement (exact predicates, inexact constructions) and prints the volume
// of the result. Usage: cgal_solid_boolean union|difference|intersection a.off b.off
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Surface_mesh.h>

#include <cstdio>
#include <fstream>
#include <string>

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

static bool Read(const char* path, Mesh& mesh) {
  std::ifstream in(path);
  if (!in || !(in >> mesh) || mesh.is_empty() || !CGAL::is_closed(mesh)) {
    std::fprintf(stderr, "%s: not a closed triangle mesh\n", path);
    return false;
  }
  return true;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s union|difference|intersection a.off b.off\n", argv[0]);
    return 2;
  }
  Mesh a, b, out;
  if (!Read(argv[2], a) || !Read(argv[3], b)) return 2;
  const std::string op = argv[1];
  bool ok = false;
  if (op == "union")
    ok = PMP::corefine_and_compute_union(a, b, out);
  else if (op == "difference")
    ok = PMP::corefine_and_compute_difference(a, b, out);
  else if (op == "intersection")
    ok = PMP::corefine_and_compute_intersection(a, b, out);
  else
    return 2;
  if (!ok) {
    std::fprintf(stderr, "corefinement failed\n");
    return 1;
  }
  std::printf("%.12g\n", out.is_empty() ? 0.0 : PMP::volume(out));
  return 0;
}
