// Runs one of the geometry checkers beside this file through the system's python3: the checker
// reads the input file and writes its report to the input's name with ".out" appended.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

inline std::string RunChecker(const std::string& script, const std::string& in) {
  const std::string out = in + ".out";
  const std::string cmd =
      "/usr/bin/python3 '" + std::string(TESS_SOURCE_DIR) + "/tests/geometry/" + script + "' '" + in + "' '" + out + "'";
  if (std::system(cmd.c_str()) != 0) return "the checker failed to run";
  std::ifstream result(out);
  std::stringstream text;
  text << result.rdbuf();
  return text.str();
}
