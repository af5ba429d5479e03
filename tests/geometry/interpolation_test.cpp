/*
 * Checks the one-dimensional interpolators and the two-curve one against values worked out by
 * hand. Tables are filled through AddNode and then queried with a set of option flags, where 0
 * means none. The cases cover values between, on and beyond the nodes, the effect of each flag,
 * and the failures raised when a table has too few nodes or an index is out of range.
 */
#include "geometry/interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "foundation/assertion.h"

namespace {

// Nodes are added in the order listed, and each list here has ascending x.
template <typename T>
std::unique_ptr<T> Table(std::initializer_list<std::pair<double, double>> nodes) {
  auto table = std::make_unique<T>();
  for (const auto& [x, y] : nodes) table->AddNode(x, y);
  return table;
}

TEST(LinearInterpolator, ValuesInsideAndOutsideTheNodes) {
  auto t = Table<CLinearInterpolator>({{1, 10}, {3, 6}});
  // The slope is (6 - 10) / (3 - 1) = -2, carried on past both ends: x = 0 gives 12 and x = 10
  // gives 6 - 2 * 7 = -8.
  const struct {
    double x, expected;
  } cases[] = {{0, 12}, {1, 10}, {2, 8}, {4, 4}, {10, -8}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(t->Interpolate(0, c.x), c.expected) << c.x;
  EXPECT_EQ(t->Interpolate(ioNonNegative, 10), 0);
  // Extrapolates whatever the options say.
  EXPECT_DOUBLE_EQ(t->Interpolate(ioNoExtrapolation, 0), 12);
}

TEST(QuadraticInterpolator, HonoursNoExtrapolation) {
  auto t = Table<CQuadraticInterpolator>({{1, 10}, {3, 6}});
  EXPECT_DOUBLE_EQ(t->Interpolate(ioNoExtrapolation, 0), 10);
  EXPECT_DOUBLE_EQ(t->Interpolate(ioNoExtrapolation, 4), 6);
  EXPECT_DOUBLE_EQ(t->Interpolate(ioNoExtrapolation, 2), 8);
  // With only two nodes and no flags, the quadratic table must match the straight line, outside
  // the nodes as well.
  auto linear = Table<CLinearInterpolator>({{1, 10}, {3, 6}});
  for (double x : {-5.0, 0.0, 1.0, 2.5, 3.0, 4.0, 10.0})
    EXPECT_DOUBLE_EQ(t->Interpolate(0, x), linear->Interpolate(0, x)) << x;
  // An end value that is negative is cut by ioNonNegative too.
  auto negative = Table<CQuadraticInterpolator>({{0, -1}, {1, 1}});
  EXPECT_EQ(negative->Interpolate(ioNoExtrapolation | ioNonNegative, -3), 0);
}

TEST(Interpolators, InteriorNodeGivesItsValue) {
  auto linear = Table<CLinearInterpolator>({{1, 1}, {3, 100}, {10, 7}, {20, 8}});
  auto quadratic = Table<CQuadraticInterpolator>({{1, 1}, {3, 100}, {10, 7}, {20, 8}});
  for (auto* t : {static_cast<CAbstractInterpolator*>(linear.get()),
                  static_cast<CAbstractInterpolator*>(quadratic.get())}) {
    EXPECT_DOUBLE_EQ(t->Interpolate(0, 3), 100);
    EXPECT_DOUBLE_EQ(t->Interpolate(0, 10), 7);
    EXPECT_DOUBLE_EQ(t->Interpolate(0, 15), 7.5);
    // The last slope is (8 - 7) / (20 - 10) = 0.1, so 8 + 0.1 * 10 = 9.
    EXPECT_DOUBLE_EQ(t->Interpolate(0, 30), 9);  // along the last segment
  }
}

TEST(Interpolators, NonNegativeTurnsNaNIntoZero) {
  auto t = Table<CLinearInterpolator>({{1, 10}, {3, 6}});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN compares unequal even to itself, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(t->Interpolate(0, nan)));
  EXPECT_EQ(t->Interpolate(ioNonNegative, nan), 0);
}

TEST(C3DLinearInterpolator, MeanOfTheTwoCurves) {
  C3DLinearInterpolator t;
  t.AddNodeX(0, 0);
  t.AddNodeX(10, 10);
  t.AddNodeY(0, 0);
  t.AddNodeY(10, 20);
  // The curves give 5 and 10, whose mean is 7.5. Below, -20 and -10 average to -15, which
  // ioNonNegative cuts to 0.
  EXPECT_DOUBLE_EQ(t.Interpolate(0, 5, 5), 7.5);
  EXPECT_DOUBLE_EQ(t.Interpolate(0, 20, 0), 10);
  EXPECT_EQ(t.Interpolate(ioNonNegative, -20, -5), 0);
  EXPECT_EQ(t.GetNodeX(1).Z, 10);
  EXPECT_EQ(t.GetNodeY(1).Y, 10);
}

TEST(Interpolators, PreconditionsFailThroughTheAssertionPath) {
  ScopedThrowingAssertions guard;
  CLinearInterpolator linear;
  linear.AddNode(1, 1);
  try {
    linear.Interpolate(0, 1);
    // FAIL returns from the test, so the later checks are skipped if nothing is thrown.
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("InterpolationNodes->Count >= 2"), std::string::npos);
  }
  CQuadraticInterpolator quadratic;
  EXPECT_THROW(quadratic.Interpolate(0, 1), EAssertionFailed);
  EXPECT_THROW(linear.GetNode(1), EAssertionFailed);
  EXPECT_THROW(linear.GetNode(-1), EAssertionFailed);
  EXPECT_EQ(linear.GetNode(0).Y, 1);

  C3DLinearInterpolator both;
  // Only the Y curve gets its two nodes, so the message has to name the X list.
  both.AddNodeY(0, 0);
  both.AddNodeY(1, 0);
  try {
    both.Interpolate(0, 0, 0);
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("InterpolationNodesX->Count >= 2"), std::string::npos);
  }
  EXPECT_THROW(both.GetNodeX(0), EAssertionFailed);
}

TEST(Interpolators, ClearEmptiesTheTableUntilRefilled) {
  ScopedThrowingAssertions guard;
  auto t = Table<CLinearInterpolator>({{1, 10}, {3, 6}});
  t->Clear();
  EXPECT_EQ(t->GetNodesCount(), 0);
  EXPECT_THROW(t->Interpolate(0, 2), EAssertionFailed);
  // Indices restart at 0 after Clear.
  EXPECT_EQ(t->AddNode(0, 0), 0);
  EXPECT_EQ(t->AddNode(1, 2), 1);
  EXPECT_DOUBLE_EQ(t->Interpolate(0, 0.5), 1);
}

TEST(Interpolators, DestroyedThroughTheBase) {
  // The unique_ptr deletes through the base type, which needs a virtual destructor there.
  std::unique_ptr<CAbstractInterpolator> t = Table<CQuadraticInterpolator>({{0, 0}, {1, 1}});
  EXPECT_DOUBLE_EQ(t->Interpolate(0, 0.25), 0.25);
}

}  // namespace
