// The part's solids over the seeded designs customers draw: plates, milled blocks and bent
// sheets in turn (tests/program/support/customer_design_run.h says what is checked and how,
// tests/part3d/support/customer_designs.h what is drawn). The suite's 520 seeds are split over
// customer_solids_1_test.cpp ... customer_solids_10_test.cpp, 52 each, so that CTest runs them
// side by side and none takes more than a minute or two.
//
// A larger run by hand, in any of the files: TESS_CUSTOMER_DESIGNS=n400 (400 designs from the
// file's first seed), =5001-5400 (those seeds) or =4711 (that seed alone). A run of a few hundred
// designs takes some minutes: raise the hang watchdog's limit under CTest's 600 s, and run a few
// thousand as such ranges in several files side by side (TESS_CUSTOMER_KIND=plate, milled or
// bent keeps one kind of the range's designs), e.g.
//   TESS_TEST_HANG_SECONDS=590 TESS_CUSTOMER_DESIGNS=1001-1400 ctest -R customer_solids_1_ &
//   TESS_TEST_HANG_SECONDS=590 TESS_CUSTOMER_DESIGNS=1401-1800 ctest -R customer_solids_2_ &
// The summary (designs, failures by kind with their seeds, a reproducer per kind, the largest
// deviation among the figures that passed) is printed; the test's log folder keeps it with
// every failing design in full.
#include <gtest/gtest.h>

#include "program/support/customer_design_run.h"

TEST(CustomerDesignSolids, Seeds1To52) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  program_test::RunProgram([] { customer_check::CheckDesigns("Seeds1To52", 1, 52); });
}
