// An independent check of the solid operations: reads two closed triangle meshes (OFF), combines
// them with CGAL's corefinement (exact predicates, inexact constructions) and prints the volume
// of the result. Usage: cgal_solid_boolean union|difference|intersection a.off b.off
#include <cstdio>
#include <string>

#include "cgal_corefine.h"

using cgal_corefine::TMesh;
using cgal_corefine::TOperation;

static bool Read(const char* path, TMesh& mesh) {
  if (!TMesh::ReadClosedOff(path, mesh)) {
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
  TMesh a, b, out;
  if (!Read(argv[2], a) || !Read(argv[3], b)) return 2;
  const std::string op = argv[1];
  TOperation operation;
  if (op == "union")
    operation = TOperation::Union;
  else if (op == "difference")
    operation = TOperation::Difference;
  else if (op == "intersection")
    operation = TOperation::Intersection;
  else
    return 2;
  if (!cgal_corefine::Corefine(operation, a, b, out)) {
    std::fprintf(stderr, "corefinement failed\n");
    return 1;
  }
  std::printf("%.12g\n", out.IsEmpty() ? 0.0 : out.Volume());
  return 0;
}
