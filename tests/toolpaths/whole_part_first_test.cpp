// Seeded random whole milled parts 0 to 49 (support/whole_part_designs.h), each planned, sequenced,
// saved as the NC code view saves it, run by rs274 and replayed on the stock with every tool's
// real shape in a child process of its own (support/whole_part_check.h, which tells the faults it
// finds and the tolerances). The suite's 500 parts are split over whole_part_*_test.cpp, 50 to a
// file, each file a test of its own that runs beside the others; each prints how many of its parts
// the planner refused and with which messages, and the seeds of the parts that failed, by kind.
//
// To look into one part: WHOLE_PART_SEED=<seed> (the file whose range holds it checks it, printing
// its design and findings; a seed beyond the suite's, the test below), WHOLE_PART_DUMP=<folder> to
// keep its saved program, WHOLE_PART_PROBE="x0,y0,x1,y1" to print the stock along a line.
// The larger run, started by hand: WHOLE_PART_COUNT=<n> (and WHOLE_PART_FIRST=<seed>, default
// 100000, beyond the suite's seeds) checks that many more parts in the test below, at most
// WHOLE_PART_JOBS (1 to 3) at once, e.g.
//   WHOLE_PART_COUNT=2000 WHOLE_PART_JOBS=3 build/tests/test_toolpaths --gtest_filter='*SeedRange*'
#include <gtest/gtest.h>

#include "toolpaths/support/whole_part_check.h"

namespace whole_part {

TEST_F(WholePartCheck, SeedsZeroToFortyNine) { CheckSeeds(0, 50); }

TEST_F(WholePartCheck, ASeedRangeStartedByHand) {
  const int count = EnvironmentNumber("WHOLE_PART_COUNT", 0);
  // One part of such a run, by its seed.
  if (const int seed = EnvironmentNumber("WHOLE_PART_SEED", -1); count <= 0 && seed >= 500) {
    CheckSeeds(static_cast<std::uint32_t>(seed), 1);
    return;
  }
  if (count <= 0) GTEST_SKIP() << "WHOLE_PART_COUNT=<n> (and WHOLE_PART_FIRST=<seed>) starts it";
  CheckSeeds(static_cast<std::uint32_t>(EnvironmentNumber("WHOLE_PART_FIRST", 100000)),
             static_cast<std::uint32_t>(count));
}

}  // namespace whole_part
