// Golden bytes written by python3's struct from the blocks' field tables (a script under tests/,
// by default tests/sheet/sheet_blocks_fixtures.py), never by the code under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/streams.h"

namespace sheet_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Fixture(const std::string& name, const std::string& script = "sheet/sheet_blocks_fixtures.py") {
  const std::string command = "/usr/bin/python3 " TESS_SOURCE_DIR "/tests/" + script + " " + name + " 2>&1";
  std::string hex;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) hex += buffer;
    EXPECT_EQ(pclose(pipe), 0) << hex;
  }
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  EXPECT_FALSE(bytes.empty()) << "no fixture " << name << ": " << hex;
  return bytes;
}

}  // namespace sheet_test
