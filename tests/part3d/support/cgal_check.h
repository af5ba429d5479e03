// What the CGAL checker (tests/checkers/cgal_solid_check) says of a solid's mesh written as an
// OFF file: closed, facing out, crossing itself, its volume and surface area. -1 where it said
// nothing of a property.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>

#include "common/command_output.h"

namespace part3d_check {

// A file of that name in the test's scratch folder.
inline std::string Scratch(const std::string& name) {
  const char* dir = std::getenv("TEST_TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp/") + name;
}

struct TCgalAnswer {
  int Closed = -1, Outward = -1, Crossing = -1;
  double Volume = 0.0, Area = 0.0;
};

inline TCgalAnswer AskCgal(const std::string& off) {
  const std::string checker = std::string(TESS_BINARY_DIR) + "/cgal_solid_check";
  std::istringstream answer(CommandOutput(checker + " '" + off + "' 2>&1"));
  TCgalAnswer a;
  std::string word;
  while (answer >> word) {
    if (word == "closed") answer >> a.Closed;
    else if (word == "outward") answer >> a.Outward;
    else if (word == "selfintersecting") answer >> a.Crossing;
    else if (word == "volume") answer >> a.Volume;
    else if (word == "area") answer >> a.Area;
  }
  return a;
}

}  // namespace part3d_check
