// The bender on the plain shop of the sheet tests: the router draws the outlines, the bender
// its bend lines, the plain works object gives lines their parameters; golden bytes of the
// bender's blocks come from tests/forming/bender_blocks_fixtures.py.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "drawing/machine_services.h"
#include "forming/bender.h"
#include "sheet/support/sheet_fixture.h"

namespace forming_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Fixture(const std::string& name) {
  const std::string command =
      "/usr/bin/python3 " TESS_SOURCE_DIR "/tests/forming/bender_blocks_fixtures.py " + name + " 2>&1";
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

}  // namespace forming_test

class BenderTest : public SheetTest {
protected:
  BenderTest() {
    RegisterBenderParamsClass();
    RemakeBender();
  }

  // The bender made anew (it reads its fabricator records when made).
  void RemakeBender() {
    bender = NewMachine<CBender>(owner, 10);
    owner.Shop[mtBending] = bender.get();
    works.Machines[mtBending] = bender.get();
  }

  // A bend line of the bender with its angle (radians).
  CGraphic* Bend(double x0, double y0, double x1, double y1, double angle = 1.0) {
    CGraphic* line = Top()->AddStraightForMachine(mttBender, true, x0, y0, x1, y1);
    SetUndoTracked(line, true);
    if (CBenderParams* params = BenderParamsOf(line)) params->BendAngle = angle;
    return line;
  }

  std::unique_ptr<CBender> bender;
};
