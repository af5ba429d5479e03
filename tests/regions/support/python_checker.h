// Runs one of the independent Python checkers of a tests folder (regions unless told) through the
// system's python3, which has shapely and scipy, on a text of records, and returns its verdict
// lines; none when the checker did not run.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> RunPythonChecker(const std::string& script, const std::string& input,
                                                 const std::string& testsFolder = "regions") {
  // The test's own scratch folder when CTest gives one, so parallel tests never meet.
  const char* scratch = std::getenv("TEST_TMPDIR");
  std::string pattern = std::string(scratch != nullptr ? scratch : "/tmp") + "/tess_regions_check_XXXXXX";
  if (!mkdtemp(pattern.data())) return {};
  const std::filesystem::path folder(pattern);
  const std::filesystem::path in = folder / "in.txt", out = folder / "out.txt";
  std::ofstream(in) << input;
  const std::string path = std::string(TESS_TEST_DATA_DIR) + "/../" + testsFolder + "/" + script;
  // The system's python3: the one first on PATH may lack the checkers' modules.
  const std::string command = "/usr/bin/python3 '" + path + "' '" + in.string() + "' '" + out.string() + "'";
  std::vector<std::string> verdicts;
  if (std::system(command.c_str()) == 0) {
    std::ifstream f(out);
    std::string line;
    while (std::getline(f, line))
      if (!line.empty()) verdicts.push_back(line);
  }
  std::filesystem::remove_all(folder);
  return verdicts;
}
