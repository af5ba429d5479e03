// Runs the independent contour checker (tests/data/shapely_contours.py, with python3-shapely)
// over the records a test writes, and reads back its verdicts: "OK <id>" or "BAD <id> <why>".
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class ShapelyContourCheck {
public:
  // The folder's name starts with /tmp/tess_<tag>_.
  explicit ShapelyContourCheck(const std::string& tag) {
    std::string templ = "/tmp/tess_" + tag + "_XXXXXX";
    if (::mkdtemp(templ.data()) != nullptr) dir_ = templ;
  }
  ~ShapelyContourCheck() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  ShapelyContourCheck(const ShapelyContourCheck&) = delete;
  ShapelyContourCheck& operator=(const ShapelyContourCheck&) = delete;

  // False when no working folder could be made.
  bool Ready() const { return !dir_.empty(); }
  // The file the test writes its records to.
  std::string Input() const { return dir_ + "/in.txt"; }
  // The system's /usr/bin/python3: the one first on PATH may lack shapely.
  std::string Command() const {
    return std::string("/usr/bin/python3 '") + TESS_TEST_DATA_DIR + "/shapely_contours.py' '" + Input() +
           "' '" + Output() + "'";
  }
  // The checker's exit status: 0 when it read every record.
  int Run() const { return std::system(Command().c_str()); }
  // The verdict lines, blank ones left out.
  std::vector<std::string> Verdicts() const {
    std::vector<std::string> verdicts;
    std::ifstream f(Output());
    std::string line;
    while (std::getline(f, line))
      if (!line.empty()) verdicts.push_back(line);
    return verdicts;
  }

private:
  std::string Output() const { return dir_ + "/out.txt"; }
  std::string dir_;
};
