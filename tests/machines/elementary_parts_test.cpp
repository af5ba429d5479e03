/*
 * Checks the container of elementary parts: records added through either form of Add come back
 * from Get in the order they went in, and the total weight follows them until Clear sets it back
 * to zero. An index outside the filled range must end in a fatal check whose text carries the
 * condition and the source path. The last test pins the fine and coarse comparisons at their
 * bounds.
 */
#include "machines/elementary_parts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fatal_check.h"

namespace {

// Addresses stand for drawing items: the container keeps them, it never reaches into them.
CDrawingPrim* Outline(int i) {
  // Static, so the same index gives the same address on every call and a stored pointer can be
  // compared with a later Outline(i). The index must stay within 0..3.
  static int outlines[4];
  return reinterpret_cast<CDrawingPrim*>(&outlines[i]);
}

TEST(ElementaryParts, RecordsKeepTheirOrderAndFields) {
  TElementaryPartsContainer parts;
  EXPECT_EQ(parts.Count(), 0);
  EXPECT_EQ(parts.GetTotalWeight(), 0.0);

  parts.Add(&parts, Outline(0), 120.0, 80.0, 3.0, 28800.0, 0.17, 1);
  TElementaryPart washer;
  washer.Container = &parts;
  washer.OuterRegion = Outline(1);
  washer.SizeX = washer.SizeY = 30.0;
  washer.SizeZ = 1.5;
  washer.Volume = 950.0;
  washer.Weight = 0.0056;
  parts.Add(washer);
  washer.Weight = 99.0;  // the container holds its own copy

  ASSERT_EQ(parts.Count(), 2);
  const TElementaryPart plate = parts.Get(0);
  EXPECT_EQ(plate.Container, &parts);
  EXPECT_EQ(plate.OuterRegion, Outline(0));
  EXPECT_EQ(plate.SizeX, 120.0);
  EXPECT_EQ(plate.SizeY, 80.0);
  EXPECT_EQ(plate.SizeZ, 3.0);
  EXPECT_EQ(plate.Volume, 28800.0);
  EXPECT_EQ(plate.Weight, 0.17);
  EXPECT_EQ(plate.RawMaterialCode, 1);
  EXPECT_EQ(parts.Get(1).OuterRegion, Outline(1));
  // RawMaterialCode was not set on washer, so -1 is the record's own default coming through.
  EXPECT_EQ(parts.Get(1).RawMaterialCode, -1);
  EXPECT_DOUBLE_EQ(parts.GetTotalWeight(), 0.17 + 0.0056);

  parts.Clear();
  EXPECT_EQ(parts.Count(), 0);
  EXPECT_EQ(parts.GetTotalWeight(), 0.0);
}

TEST(ElementaryParts, IndexOutsideTheContainerIsFatal) {
  TElementaryPartsContainer parts;
  parts.Add(&parts, Outline(2), 1, 1, 1, 1, 1, 3);
  // With one record stored, 1 is the first index past the end; index 0 must still pass.
  for (std::int32_t index : {-1, 1, 5})
    EXPECT_THAT(FatalText([&] { parts.Get(index); }),
                ::testing::StartsWith(FatalPrefix("_Index >= 0 && _Index < Count",
                                                  "src/machines/elementary_parts.cpp")))
        << index;
  EXPECT_EQ(FatalText([&] { parts.Get(0); }), "");
}

TEST(ElementaryParts, ToleranceTestsIncludeTheirBounds) {
  struct Case {
    double a, b;
    bool fine, coarse;
  } cases[] = {
      {1.0, 1.005, true, true},
      {1.005, 1.0, true, true},
      {1.0, 1.0051, false, true},
      {10.0, 10.5, false, true},
      {10.5, 10.0, false, true},
      {10.0, 10.51, false, false},
      {-0.25, 0.25, false, true},
      {7.0, 7.0, true, true},
  };
  // Differences of 0.005 and 0.5 still pass, 0.0051 and 0.51 do not. The swapped pairs show that
  // the order of the arguments does not matter.
  for (const Case& c : cases) {
    EXPECT_EQ(IsNearlyEqualFine(c.a, c.b), c.fine) << c.a << " " << c.b;
    EXPECT_EQ(IsNearlyEqualCoarse(c.a, c.b), c.coarse) << c.a << " " << c.b;
  }
}

}  // namespace
