// One chosen shipping box: a plain record copied into packing records and compared between
// consecutive legs.
#pragma once

#include <cstdint>

enum TShippingBoxKind : std::uint8_t {
  sbkSingleWallCorrugated = 0,
  sbkDoubleWallCorrugated = 1,
  sbkWood = 2,
};

// Lengths in millimetres, the weight in pounds.
struct TShippingBox {
  TShippingBoxKind Kind = sbkSingleWallCorrugated;
  float Length = 0.0f;  // outer, the longest side
  float Width = 0.0f;
  float Height = 0.0f;  // outer, the shortest side
  double SideWallThickness = 0.0;
  double TopAndBottomWallThickness = 0.0;
  double Weight = 0.0;

  bool operator==(const TShippingBox&) const = default;
};
