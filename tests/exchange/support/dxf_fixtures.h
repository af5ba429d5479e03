// DXF drawings for the exchange tests: files written line by line from the format's definition
// (group code, value), and files made by python3-ezdxf, the independent DXF library.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace dxf_test {

// The lines joined by line breaks, each pair a group code and its value.
inline std::string Lines(std::initializer_list<std::string> lines, const char* end = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// An ENTITIES section around the entities' lines, with the EOF marker.
inline std::string Entities(const std::string& body) {
  return Lines({"0", "SECTION", "2", "ENTITIES"}) + body + Lines({"0", "ENDSEC", "0", "EOF"});
}

// A HEADER section naming the units ($INSUNITS) and the version.
inline std::string Header(int insUnits, const char* version = "AC1015") {
  return Lines({"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", version, "9", "$INSUNITS", "70",
                std::to_string(insUnits), "0", "ENDSEC"});
}

// A folder of the test's own for files.
inline std::string ScratchFolder() {
  const char* tmp = std::getenv("TEST_TMPDIR");
  std::string folder = tmp != nullptr ? tmp : "/tmp/";
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

inline std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = ScratchFolder() + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return path;
}

// Runs the Python text (ezdxf imported as ezdxf) with the system's python3; its output, and
// the exit status in status.
inline std::string RunPython(const std::string& script, int& status, const std::string& name = "script.py") {
  const std::string path = WriteFile(name, script);
  std::string out;
  FILE* pipe = ::popen(("/usr/bin/python3 '" + path + "' 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return out;
  }
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  status = ::pclose(pipe);
  return out;
}

// Numbers printed one or more a line.
inline std::vector<double> Numbers(const std::string& text) {
  std::vector<double> values;
  const char* p = text.c_str();
  char* end = nullptr;
  for (;;) {
    while (*p != '\0' && !((*p >= '0' && *p <= '9') || *p == '-' || *p == '.')) ++p;
    if (*p == '\0') break;
    const double v = std::strtod(p, &end);
    if (end == p) {
      ++p;
      continue;
    }
    values.push_back(v);
    p = end;
  }
  return values;
}

}  // namespace dxf_test
