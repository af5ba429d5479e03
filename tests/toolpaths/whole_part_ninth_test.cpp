// Seeded random whole milled parts 400 to 449, checked as whole_part_first_test.cpp tells
// (support/whole_part_check.h): a file of its own, so that it runs beside the others.
#include <gtest/gtest.h>

#include "toolpaths/support/whole_part_check.h"

namespace whole_part {

TEST_F(WholePartCheck, SeedsFourHundredToFourHundredFortyNine) { CheckSeeds(400, 50); }

}  // namespace whole_part
