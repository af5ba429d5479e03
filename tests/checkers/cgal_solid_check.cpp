// An independent check of a solid the program built, given as a triangle mesh (OFF): whether CGAL
// finds it closed, facing outwards and free of self-intersections, and the volume and surface
// area it measures. Prints one line: "closed <0|1> outward <0|1> selfintersecting <0|1> volume
// <v> area <a>" (outward and the volume only for a closed mesh). Usage: cgal_solid_check mesh.off
#include <cstdio>

#include "cgal_corefine.h"

using cgal_corefine::TMesh;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s mesh.off\n", argv[0]);
    return 2;
  }
  TMesh mesh;
  if (!TMesh::ReadOff(argv[1], mesh)) {
    std::fprintf(stderr, "%s: no triangle mesh\n", argv[1]);
    return 2;
  }
  const bool closed = mesh.IsClosed();
  const bool outward = closed && mesh.IsOutward();
  const bool crossing = mesh.SelfIntersects();
  std::printf("closed %d outward %d selfintersecting %d volume %.12g area %.12g\n", closed ? 1 : 0, outward ? 1 : 0,
              crossing ? 1 : 0, closed ? mesh.Volume() : 0.0, mesh.Area());
  return 0;
}
