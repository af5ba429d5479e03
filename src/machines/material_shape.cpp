/*
 * Holds a block's three sizes in inches and counts how many smaller blocks fit in it. PiecesAlong
 * counts along one axis, PartsPerStock multiplies the three axes as they stand, and PartsFromStock
 * and CountPiecesFitting sort both blocks first so that their orientation does not matter. Sorting
 * and reorienting work on copies except in Sort and Enlarge, which change the block itself.
 */
#include "machines/material_shape.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

#include "foundation/units.h"

namespace {

constexpr double kSizeTolerance = 0.001;

// Counts multiplied without wrapping around.
std::int32_t ClampedProduct(std::initializer_list<std::int32_t> factors) {
  // Clamping after each factor keeps the running product within 32 bits, so the next 64-bit
  // multiplication cannot overflow.
  std::int64_t product = 1;
  for (std::int32_t factor : factors) {
    product *= factor;
    product = std::clamp<std::int64_t>(product, std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max());
  }
  return static_cast<std::int32_t>(product);
}

}  // namespace

CMaterialShape::CMaterialShape(std::uint8_t units, double x, double y, double z, std::int32_t quantity)
    : Quantity(quantity), X(x), Y(y), Z(z) {
  // The initializers have already stored the sizes as given, so any unit value other than 0 leaves
  // them as inches.
  if (units == 0) {
    constexpr double kPerMm = 1.0 / 25.4;
    X = x * kPerMm;
    Y = y * kPerMm;
    Z = z * kPerMm;
  }
}

double CMaterialShape::GetVolume() const { return std::fabs(X * Y * Z); }

double CMaterialShape::GetSize(int axis) const {
  switch (axis) {
    case 0:
      // The axes count from the thickness upwards, the reverse of the X, Y, Z order.
      return Z;
    case 1:
      return Y;
    case 2:
      return X;
    default:
      return 0.0;
  }
}

CMaterialShape CMaterialShape::Reoriented(int orientation) const {
  CMaterialShape result = *this;
  switch (orientation) {
    case 1:
      std::swap(result.X, result.Y);
      break;
    case 2:
      // Reads this block's own sizes, not those of the half-changed result, so no temporary is
      // needed.
      result.X = Y;
      result.Y = Z;
      result.Z = X;
      break;
    case 3:
      std::swap(result.Y, result.Z);
      break;
    default:
      break;
  }
  return result;
}

void CMaterialShape::Enlarge(double a, double b, double c) {
  // The first amount goes to Y and the second to X, so callers must not pass them in X, Y, Z
  // order.
  Y += a;
  X += b;
  Z += c;
}

void CMaterialShape::Sort() {
  // A selection sort over (Y, X, Z): the smallest of the first n values goes to place n.
  double sizes[3] = {Y, X, Z};
  for (int n = 3; n >= 2; --n) {
    int smallest = 0;
    for (int i = 1; i < n; ++i)
      if (sizes[i] < sizes[smallest]) smallest = i;
    std::swap(sizes[smallest], sizes[n - 1]);
  }
  // With X 2, Y 5 and Z 3 the array starts as 5, 2, 3 and ends as 5, 3, 2, giving X 5, Y 3, Z 2.
  // Quantity is untouched.
  X = sizes[0];
  Y = sizes[1];
  Z = sizes[2];
}

CMaterialShape CMaterialShape::GetSorted() const {
  CMaterialShape sorted = *this;
  sorted.Sort();
  return sorted;
}

bool CMaterialShape::ExceedsShape(const CMaterialShape& other) const {
  const CMaterialShape a = GetSorted();
  const CMaterialShape b = other.GetSorted();
  // One larger rank is enough, even if the other two are smaller. A block of 1 x 10 x 2 does not
  // exceed one of 10 x 2 x 1.
  return a.X - b.X > kSizeTolerance || a.Y - b.Y > kSizeTolerance || a.Z - b.Z > kSizeTolerance;
}

double CMaterialShape::ScaledThicknessMm(double factor) const { return InchToMm(Z) * factor; }

std::int32_t CMaterialShape::PiecesAlong(double stockSize, double partSize) {
  // Lets a part of 10.0005 come out of a stock of 10, where the floor below would give 0.
  // Otherwise a stock of 10 holds 3 parts of size 3.
  if (std::fabs(stockSize - partSize) <= kSizeTolerance) return 1;
  // A part of no size fits no whole number of times; a quotient beyond counting must not wrap.
  if (!(partSize > 0)) return 0;
  const double pieces = std::floor(stockSize / partSize);
  if (!(pieces > 0)) return 0;
  if (pieces >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(pieces);
}

std::int32_t CMaterialShape::PartsPerStock(const CMaterialShape& stock, const CMaterialShape& part) {
  // Must precede the counting: PiecesAlong would find a zero part size equal to a zero stock size
  // and count 1.
  if (part.X == 0 || part.Y == 0 || part.Z == 0) return 0;
  return ClampedProduct({PiecesAlong(stock.Y, part.Y), PiecesAlong(stock.X, part.X), PiecesAlong(stock.Z, part.Z)});
}

std::int32_t CMaterialShape::PartsFromStock(const CMaterialShape& stock, const CMaterialShape& part, bool* flag) {
  if (flag != nullptr) *flag = false;
  return ClampedProduct({PartsPerStock(stock.GetSorted(), part.GetSorted()), stock.Quantity});
}

std::int32_t CMaterialShape::CountPiecesFitting(const CMaterialShape& stock, const CMaterialShape& piece) {
  return PartsPerStock(stock.GetSorted(), piece.GetSorted());
}

double CMaterialShape::MeanRollRadius(double step, double length, double coreDiameter) {
  constexpr double kTwoPi = 6.283185307179586;
  const double core = coreDiameter / 2;
  double radius = core;
  double wound = 0;
  // A step that does not grow the roll would never wind the length.
  if (step > 0 || length <= 0) {
    while (wound < length) {
      wound += kTwoPi * radius;
      radius += step;
    }
  }
  // Core diameter 2, step 0.1, length 10: turns at radius 1 and 1.1 wind about 13.2, the radius
  // ends at 1.2 and the mean is 1.1. A length of 0 gives the core radius.
  return (core + radius) / 2;
}
