// The program as main starts it, with the stand-ins the program tests use for what later
// subsystems bring: the finisher (the shop builds its fabricators' records only once one
// exists) and the part's solid (the plans need the part's extent). The batch verbs' tests run
// it as a separate process, as the order-processing program runs Tessaline.
#include <gtest/gtest.h>

#include "drawing/collection.h"
#include "program/support/plate_job.h"
#include "program_start.h"

int main(int argc, char** argv) {
  program_test::FinisherKind finisher;
  program_test::PlateSolidBuilder solids(120.0, 80.0, 1.5);
  SetPartSolidBuilder(&solids);
  const int code = RunTessaline(argc, argv);
  SetPartSolidBuilder(nullptr);
  return code;
}
