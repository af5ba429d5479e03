// Blocks of material: sorting and reorienting their sizes, parts per stock with the 0.001 inch
// allowance, comparison, and the mean radius of sheet wound on a roll.
#include <gtest/gtest.h>

#include <cmath>

#include "machines/material_shape.h"

namespace {

void ExpectSizes(const CMaterialShape& shape, double x, double y, double z, const char* what) {
  EXPECT_DOUBLE_EQ(shape.X, x) << what;
  EXPECT_DOUBLE_EQ(shape.Y, y) << what;
  EXPECT_DOUBLE_EQ(shape.Z, z) << what;
}

}  // namespace

TEST(MaterialShape, ConstructionSizesAndOrientation) {
  ExpectSizes(CMaterialShape(), 0, 0, 0, "default");
  EXPECT_EQ(CMaterialShape().Quantity, 0);
  ExpectSizes(CMaterialShape(0, 25.4, 50.8, 12.7, 2), 1, 2, 0.5, "from millimetres");
  ExpectSizes(CMaterialShape(1, 25.4, 50.8, 12.7, 2), 25.4, 50.8, 12.7, "inches");
  EXPECT_EQ(CMaterialShape(1, 1, 1, 1, 7).Quantity, 7);

  const CMaterialShape shape(1.0, -2.0, 3.0, 1);
  EXPECT_DOUBLE_EQ(shape.GetVolume(), 6.0);
  EXPECT_DOUBLE_EQ(shape.GetSize(0), 3.0);
  EXPECT_DOUBLE_EQ(shape.GetSize(1), -2.0);
  EXPECT_DOUBLE_EQ(shape.GetSize(2), 1.0);
  EXPECT_DOUBLE_EQ(shape.GetSize(3), 0.0);

  const CMaterialShape block(1, 2, 3, 4);
  ExpectSizes(block.Reoriented(1), 2, 1, 3, "orientation 1");
  ExpectSizes(block.Reoriented(2), 2, 3, 1, "orientation 2");
  ExpectSizes(block.Reoriented(3), 1, 3, 2, "orientation 3");
  ExpectSizes(block.Reoriented(0), 1, 2, 3, "orientation 0");
  EXPECT_EQ(block.Reoriented(2).Quantity, 4);

  CMaterialShape grown(1, 2, 3, 1);
  grown.Enlarge(10, 20, 30);  // Y, X, Z
  ExpectSizes(grown, 21, 12, 33, "enlarged");
  EXPECT_DOUBLE_EQ(CMaterialShape(0, 0, 0.5, 1).ScaledThicknessMm(2), 25.4);
}

TEST(MaterialShape, SortingPutsTheLargestFirst) {
  struct Case {
    double X, Y, Z;
  } cases[] = {{3, 1, 2}, {1, 2, 3}, {2, 3, 1}, {3, 3, 1}, {1, 1, 1}, {-1, 0, 5}};
  for (const Case& c : cases) {
    CMaterialShape shape(c.X, c.Y, c.Z, 1);
    const CMaterialShape sorted = shape.GetSorted();
    EXPECT_GE(sorted.X, sorted.Y);
    EXPECT_GE(sorted.Y, sorted.Z);
    EXPECT_DOUBLE_EQ(sorted.X + sorted.Y + sorted.Z, c.X + c.Y + c.Z);
    shape.Sort();
    ExpectSizes(shape, sorted.X, sorted.Y, sorted.Z, "in place");
  }
  ExpectSizes(CMaterialShape(3, 1, 2, 1).GetSorted(), 3, 2, 1, "(3, 1, 2)");
}

TEST(MaterialShape, ExceedingNeedsMoreThanTheAllowanceInSomeRank) {
  const CMaterialShape stock(10, 5, 1, 1);
  for (const CMaterialShape& same : {CMaterialShape(10.0009, 5, 1, 1), CMaterialShape(1, 10.0005, 5.0009, 1),
                                     CMaterialShape(5, 1.0001, 10, 1)}) {
    EXPECT_FALSE(stock.ExceedsShape(same));
    EXPECT_FALSE(same.ExceedsShape(stock));
  }
  EXPECT_TRUE(CMaterialShape(1, 5, 10.0011, 1).ExceedsShape(stock));
  EXPECT_FALSE(stock.ExceedsShape(CMaterialShape(1, 5, 10.0011, 1)));
  EXPECT_TRUE(CMaterialShape(9, 9, 0.5, 1).ExceedsShape(stock));  // the middle size
}

TEST(MaterialShape, PartsPerStock) {
  struct Along {
    double Stock, Part;
    std::int32_t Pieces;
  } along[] = {
      {10, 10, 1},         {3.0, 3.0005, 1},  // as large as the stock: 1, though 3 / 3.0005 < 1
      {3.0, 3.0011, 0},    {10, 3, 3},        {10, 2.5, 4},
      {0, 0, 1},           {10, 0, 0},        {-5, 2, 0},
      {1e12, 1e-3, 2147483647},
  };
  for (const Along& a : along)
    EXPECT_EQ(CMaterialShape::PiecesAlong(a.Stock, a.Part), a.Pieces) << a.Stock << " / " << a.Part;

  const CMaterialShape stock(48, 24, 1, 3);
  EXPECT_EQ(CMaterialShape::PartsPerStock(stock, CMaterialShape(10, 6, 1, 1)), 4 * 4 * 1);
  EXPECT_EQ(CMaterialShape::PartsPerStock(stock, CMaterialShape(10, 6, 0, 1)), 0);  // no size: no parts
  EXPECT_EQ(CMaterialShape::PartsPerStock(stock, CMaterialShape(0, 0, 0, 1)), 0);
  EXPECT_EQ(CMaterialShape::PartsPerStock(stock, CMaterialShape(49, 6, 1, 1)), 0);
  // Both sorted first: a part given as (6, 1, 10) fits as well; then times the stock pieces.
  bool flag = true;
  EXPECT_EQ(CMaterialShape::PartsFromStock(stock, CMaterialShape(6, 1, 10, 1), &flag), 4 * 4 * 3);
  EXPECT_FALSE(flag);
  EXPECT_EQ(CMaterialShape::PartsFromStock(stock, CMaterialShape(6, 1, 10, 1)), 48);
}

TEST(MaterialShape, CountPiecesFittingComparesSortedShapesAndIgnoresTheStockQuantity) {
  // A 5 x 10 sheet given either way round holds a 10 x 5 piece once; three sheets still count one.
  EXPECT_EQ(CMaterialShape::CountPiecesFitting(CMaterialShape(5, 10, 0.1, 3), CMaterialShape(10, 5, 0.1, 1)), 1);
  EXPECT_EQ(CMaterialShape::CountPiecesFitting(CMaterialShape(10, 9.9, 0.1, 1), CMaterialShape(10, 5, 0.1, 1)), 1);
  EXPECT_EQ(CMaterialShape::CountPiecesFitting(CMaterialShape(9.9, 5, 0.1, 1), CMaterialShape(10, 5, 0.1, 1)), 0);
  EXPECT_EQ(CMaterialShape::CountPiecesFitting(CMaterialShape(24, 48, 0.1, 1), CMaterialShape(0.1, 6, 10, 1)), 4 * 4);
  EXPECT_EQ(CMaterialShape::CountPiecesFitting(CMaterialShape(24, 48, 0.1, 1), CMaterialShape(6, 10, 0, 1)), 0);
}

TEST(MaterialShape, MeanRollRadius) {
  EXPECT_DOUBLE_EQ(CMaterialShape::MeanRollRadius(1, 0, 500), 250);
  // n turns wind 2 pi (250 n + n (n - 1) / 2) of sheet 1 thick; the roll ends at 250 + n for
  // the first n that reaches the length.
  for (double thickness : {1.0, 0.5, 2.0}) {
    const double length = 100000;
    double turns = 0;
    while (2 * M_PI * (250 * turns + thickness * turns * (turns - 1) / 2) < length) ++turns;
    const double outer = 250 + thickness * turns;
    EXPECT_NEAR(CMaterialShape::MeanRollRadius(thickness, length, 500), (250 + outer) / 2, 1e-9) << thickness;
  }
  // A sheet without thickness never grows the roll.
  EXPECT_DOUBLE_EQ(CMaterialShape::MeanRollRadius(0, 100000, 500), 250);
}
