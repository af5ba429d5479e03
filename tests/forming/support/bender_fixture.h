// The bender on the plain shop of the sheet tests: the router draws the outlines, the bender
// its bend lines, the plain works object gives lines their parameters; golden bytes of the
// bender's blocks come from tests/forming/bender_blocks_fixtures.py.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drawing/machine_services.h"
#include "forming/bender.h"
#include "sheet/support/fixture_bytes.h"
#include "sheet/support/sheet_fixture.h"

namespace forming_test {

using sheet_test::Bytes;

inline Bytes Fixture(const std::string& name) { return sheet_test::Fixture(name, "forming/bender_blocks_fixtures.py"); }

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
