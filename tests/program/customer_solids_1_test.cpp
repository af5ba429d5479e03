// The part's solids over the seeded designs customers draw: plates, milled blocks and bent
// sheets in turn (tests/program/support/customer_design_run.h says what is checked and how,
// tests/part3d/support/customer_designs.h what is drawn). The suite's 512 seeds are split over
// customer_solids_1_test.cpp ... customer_solids_8_test.cpp, 64 each, so that CTest runs them
// side by side and none takes more than a minute or two.
//
// A larger run by hand, in any of the files: TESS_CUSTOMER_DESIGNS=n2000 (2000 designs from the
// file's first seed), =5000-5999 (those seeds) or =4711 (that seed alone), e.g.
//   TESS_CUSTOMER_DESIGNS=1000-2999 ctest -R test_program_de_DE_customer_solids_1 --output-on-failure
// The summary (designs, failures by kind with their seeds, a reproducer per kind) is printed; the
// test's log folder keeps it with every failing design in full.
#include <gtest/gtest.h>

#include "program/support/customer_design_run.h"

TEST(CustomerDesignSolids, Seeds1To64) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  program_test::RunProgram([] { customer_check::CheckDesigns("Seeds1To64", 1, 64); });
}
