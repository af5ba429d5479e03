// An independent check of a solid the program built, given as a triangle mesh (OFF): whether CGAL
// finds it closed, facing outwards and free of self-intersections, and the volume and surface
// area it measures. Prints one line: "closed <0|1> outward <0|1> selfintersecting <0|1> volume
// <v> area <a>" (outward and the volume only for a closed mesh). Usage: cgal_solid_check mesh.off
// With several meshes (one process for a whole batch of solids) each line starts with the mesh's
// path: cgal_solid_check a.off b.off ...
#include <cstdio>

#include "cgal_corefine.h"

using cgal_corefine::TMesh;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s mesh.off [mesh.off ...]\n", argv[0]);
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const char* path = argv[i];
    if (argc > 2) std::printf("%s ", path);
    TMesh mesh;
    if (!TMesh::ReadOff(path, mesh)) {
      std::fprintf(stderr, "%s: no triangle mesh\n", path);
      if (argc > 2) std::printf("unreadable\n");
      status = 2;
      continue;
    }
    const bool closed = mesh.IsClosed();
    const bool outward = closed && mesh.IsOutward();
    const bool crossing = mesh.SelfIntersects();
    std::printf("closed %d outward %d selfintersecting %d volume %.12g area %.12g\n", closed ? 1 : 0, outward ? 1 : 0,
                crossing ? 1 : 0, closed ? mesh.Volume() : 0.0, mesh.Area());
    std::fflush(stdout);
  }
  return status;
}
