// A block of material as machines, price calculators and experts describe it: a piece count
// and three sizes in inches (for stock, X and Y are the plan sizes and Z the thickness).
#pragma once

#include <cstdint>

class CMaterialShape {
public:
  CMaterialShape() = default;
  // Sizes in inches, stored as given.
  CMaterialShape(double x, double y, double z, std::int32_t quantity)
      : Quantity(quantity), X(x), Y(y), Z(z) {}
  // Units 0: the sizes are millimetres and are converted to inches; 1: they are inches.
  CMaterialShape(std::uint8_t units, double x, double y, double z, std::int32_t quantity);

  std::int32_t Quantity = 0;
  double X = 0;
  double Y = 0;
  double Z = 0;
};
