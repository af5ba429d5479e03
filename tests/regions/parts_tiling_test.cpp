// Copies of a rectangular part on rectangular stock: the two layouts and their strips, the
// limits, the blocks counted one at a time, and a brute-force tiler in python3 that no layout of
// ours may beat, with our blocks placed from their offsets inside the stock without overlap.
#include "regions/parts_tiling.h"

#include <gtest/gtest.h>

#include <cmath>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machines/material_shape.h"
#include "support/python_checker.h"

namespace {

struct Block {
  int orientation, columns, rows, count;
  double offsetX, offsetY;
};

void ExpectBlocks(const T2DTiling& tiling, const std::vector<Block>& expected) {
  ASSERT_EQ(tiling.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tiling[i].Orientation, expected[i].orientation);
    EXPECT_EQ(tiling[i].Columns, expected[i].columns);
    EXPECT_EQ(tiling[i].Rows, expected[i].rows);
    EXPECT_EQ(tiling[i].Count, expected[i].count);
    EXPECT_DOUBLE_EQ(tiling[i].OffsetX, expected[i].offsetX);
    EXPECT_DOUBLE_EQ(tiling[i].OffsetY, expected[i].offsetY);
  }
}

TEST(PartsTiling, LayoutsWithoutLimit) {
  struct Case {
    const char* name;
    double stock1, stock2, part1, part2;
    int total;
    std::vector<Block> blocks;
  };
  const Case cases[] = {
      // 3 x 3 along the long side, 5 x 2 turned: the turned block wins.
      {"turned block", 100, 60, 30, 20, 10, {{1, 2, 5, 10, 0, 0}}},
      // 2 x 2 first (the 20 left along 100 is below 25); turned, 4 x 1 and a strip 30 wide at 40.
      {"strip beside turned", 100, 70, 40, 25, 6, {{1, 1, 4, 4, 0, 0}, {0, 1, 2, 2, 0, 40}}},
      // The stock's sides in the other order, the part's too: the same layout.
      {"sides swapped", 70, 100, 25, 40, 6, {{1, 1, 4, 4, 0, 0}, {0, 1, 2, 2, 0, 40}}},
      // 2 x 3 of 40 x 20, and beyond them at 80 a strip 25 long with one turned part (40
      // across 60); turned, only 5 x 1 fit.
      {"strip beyond first", 105, 60, 40, 20, 7, {{0, 3, 2, 6, 0, 0}, {1, 1, 1, 1, 80, 0}}},
      {"equal within 0.001", 50, 30, 50.0008, 29.9995, 1, {{0, 1, 1, 1, 0, 0}}},
      {"larger than the stock", 50, 30, 60, 20, 0, {{1, 0, 2, 0, 0, 0}}},
      // 2 x 2 either way: the turned layout is returned.
      {"tie", 100, 100, 50, 50, 4, {{1, 2, 2, 4, 0, 0}}},
      // 0.5 counts as 1.0: 100 rows of 1.0 by 2 columns of 30, not 200 rows.
      {"size below one", 100, 60, 30, 0.5, 200, {{1, 2, 100, 200, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double s1 = c.stock1, s2 = c.stock2;
    T2DTiling tiling;
    CalcPartsTiling(s1, s2, tiling, kNoTilingLimit, c.part1, c.part2);
    EXPECT_EQ(SumTiledParts(tiling), c.total);
    ExpectBlocks(tiling, c.blocks);
    // Without a limit the stock sizes come back as they were.
    EXPECT_EQ(s1, c.stock1);
    EXPECT_EQ(s2, c.stock2);
  }
}

TEST(PartsTiling, LimitSizesTheMainBlockAndTheStockUsed) {
  struct Case {
    const char* name;
    double stock1, stock2, part1, part2;
    int limit;
    int total;
    double used1, used2;
    std::vector<Block> blocks;
  };
  const Case cases[] = {
      // ceil(sqrt(6)) = 3 rows, 6 div 3 = 2 columns: a 30 x 20 corner of the stock.
      {"square block", 100, 60, 10, 10, 6, 6, 30, 20, {{1, 2, 3, 6, 0, 0}}},
      // No block of at most 7 holds exactly 7: the full block, counted down to the limit.
      {"no exact block", 100, 60, 10, 10, 7, 7, 100, 60, {{1, 6, 10, 7, 0, 0}}},
      {"limit above what fits", 100, 60, 30, 20, 50, 10, 100, 60, {{1, 2, 5, 10, 0, 0}}},
      // The part does not fit across: no block to share the limit over, 0 parts.
      {"part does not fit", 100, 60, 70, 70, 5, 0, 70, 0, {{1, 0, 1, 0, 0, 0}}},
      {"limit 0", 100, 60, 10, 10, 0, 0, 0, 0, {{1, 0, 0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double s1 = c.stock1, s2 = c.stock2;
    T2DTiling tiling;
    CalcPartsTiling(s1, s2, tiling, c.limit, c.part1, c.part2);
    EXPECT_EQ(SumTiledParts(tiling), c.total);
    ExpectBlocks(tiling, c.blocks);
    EXPECT_DOUBLE_EQ(s1, c.used1);
    EXPECT_DOUBLE_EQ(s2, c.used2);
  }
}

// Each mode shares the limit out over one count; a count of 0 gives an empty block instead of a
// division by zero.
TEST(PartsTiling, FillTilingBlockModes) {
  struct Case {
    const char* name;
    double a, b;  // lengths along the shape's first and second size
    int mode, limit;
    int rows, columns, count;
    double usedA, usedB;
  };
  const CMaterialShape shape(10, 4, 1, 0);
  const Case cases[] = {
      {"all", 35, 17, 0, 5, 3, 4, 5, 35, 17},
      {"columns to the limit", 35, 17, 1, 7, 3, 2, 6, 35, 8},
      {"rows to the limit", 35, 17, 2, 7, 1, 4, 4, 10, 17},
      {"columns without rows", 5, 17, 1, 7, 0, 0, 0, 5, 0},
      {"rows without columns", 35, 3, 2, 7, 0, 0, 0, 0, 3},
      {"main block without rows", 5, 17, 3, 7, 0, 4, 0, 0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double a = c.a, b = c.b;
    T2DPackingMap block;
    FillTilingBlock(shape, a, c.mode, block, c.limit, b);
    EXPECT_EQ(block.Rows, c.rows);
    EXPECT_EQ(block.Columns, c.columns);
    EXPECT_EQ(block.Count, c.count);
    EXPECT_DOUBLE_EQ(a, c.usedA);
    EXPECT_DOUBLE_EQ(b, c.usedB);
  }
}

// A size that is no finite number (a damaged record) is refused: no parts, not parts of 1 mm,
// and the stock sizes stay as they were.
TEST(PartsTiling, SizesThatAreNoNumbersAreRefused) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  const struct {
    double stock1, stock2, part1, part2;
  } cases[] = {
      {100, 60, nan, 20}, {100, 60, 30, nan}, {100, 60, nan, nan}, {100, 60, inf, 20},
      {100, 60, 30, -inf}, {nan, 60, 30, 20}, {100, inf, 30, 20},
  };
  for (const auto& c : cases) {
    double s1 = c.stock1, s2 = c.stock2;
    T2DTiling tiling(2);  // what a caller held before
    EXPECT_FALSE(CalcPartsTiling(s1, s2, tiling, kNoTilingLimit, c.part1, c.part2))
        << c.stock1 << ' ' << c.stock2 << ' ' << c.part1 << ' ' << c.part2;
    EXPECT_TRUE(tiling.empty());
    EXPECT_EQ(SumTiledParts(tiling), 0);
    EXPECT_TRUE(std::isnan(c.stock1) ? std::isnan(s1) : s1 == c.stock1);
    EXPECT_TRUE(std::isnan(c.stock2) ? std::isnan(s2) : s2 == c.stock2);
  }
  double s1 = 100, s2 = 60;
  T2DTiling tiling;
  EXPECT_TRUE(CalcPartsTiling(s1, s2, tiling, kNoTilingLimit, 30, 20));
  EXPECT_EQ(SumTiledParts(tiling), 10);
}

TEST(PartsTiling, CountsHoldOnHugeStock) {
  double s1 = 1e12, s2 = 1e12;
  T2DTiling tiling;
  CalcPartsTiling(s1, s2, tiling, kNoTilingLimit, 1, 1);
  EXPECT_EQ(SumTiledParts(tiling), INT_MAX);
}


TEST(PartsTiling, NeverBeatsTheBruteForceTilerAndFitsTheStock) {
  std::ostringstream input;
  int records = 0;
  for (int s1 = 1; s1 <= 12; ++s1)
    for (int s2 = 1; s2 <= 12; ++s2)
      for (int p1 = 1; p1 <= 6; ++p1)
        for (int p2 = 1; p2 <= 6; ++p2) {
          double a = s1, b = s2;
          T2DTiling tiling;
          CalcPartsTiling(a, b, tiling, kNoTilingLimit, p1, p2);
          input << s1 << ' ' << s2 << ' ' << p1 << ' ' << p2 << ' ' << SumTiledParts(tiling) << ' ' << tiling.size();
          for (const T2DPackingMap& m : tiling)
            input << ' ' << m.Orientation << ' ' << m.Columns << ' ' << m.Rows << ' ' << m.Count << ' ' << m.OffsetX
                  << ' ' << m.OffsetY;
          input << '\n';
          ++records;
        }
  const std::vector<std::string> verdicts = RunPythonChecker("parts_tiling_check.py", input.str());
  ASSERT_EQ(static_cast<int>(verdicts.size()), records + 1) << "the tiler did not run";
  int best = 0;
  for (const std::string& v : verdicts) {
    if (v.rfind("BEST", 0) == 0) {
      best = std::stoi(v.substr(5));
      continue;
    }
    EXPECT_EQ(v.rfind("OK", 0), 0u) << v;
  }
  // Straight rows with one strip reach the brute force's best in most cases.
  EXPECT_GE(best, records * 9 / 10);
}

}  // namespace
