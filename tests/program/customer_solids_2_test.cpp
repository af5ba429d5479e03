// The part's solids over the seeded designs customers draw, seeds 53 to 104 (see
// customer_solids_1_test.cpp: what is checked, and a larger run by hand).
#include <gtest/gtest.h>

#include "program/support/customer_design_run.h"

TEST(CustomerDesignSolids, Seeds53To104) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  program_test::RunProgram([] { customer_check::CheckDesigns("Seeds53To104", 53, 52); });
}
