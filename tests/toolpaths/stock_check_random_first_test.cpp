// The first hundred of 200 seeded random pockets with islands (ten plates of ten), planned,
// sequenced, run by rs274 and replayed on the stock as support/stock_check_fixture.h tells. The
// two hundreds are two files, each a test of its own, so that they run beside each other.
#include <gtest/gtest.h>

#include "toolpaths/support/stock_check_fixture.h"

namespace stock_check_test {

TEST_F(StockCheck, TheFirstHundredSeededRandomPocketsWithIslands) { CheckSeededRandomPlates(0, 10); }

}  // namespace stock_check_test
