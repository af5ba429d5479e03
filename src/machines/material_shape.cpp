#include "machines/material_shape.h"

CMaterialShape::CMaterialShape(std::uint8_t units, double x, double y, double z, std::int32_t quantity)
    : Quantity(quantity), X(x), Y(y), Z(z) {
  if (units == 0) {
    constexpr double kPerMm = 1.0 / 25.4;
    X = x * kPerMm;
    Y = y * kPerMm;
    Z = z * kPerMm;
  }
}
