// The stock chooser of the sheet machines: a sheet suits the machine when the part fits on it
// (either way round) and its thickness lies within what the fabricator machines take. The CNC
// punch, the beam cutters and the wire EDM refine it.
#pragma once

#include <cstdint>

#include "machines/shape_chooser.h"

// The answers of CheckShapedMaterial.
inline constexpr std::uint8_t kStockAcceptable = 0;
inline constexpr std::uint8_t kStockNotAcceptable = 1;  // does not fit, too thick, or cannot be cut
inline constexpr std::uint8_t kStockTooThin = 2;

class CSheetShapeChooser : public CShapeChooser {
public:
  using CShapeChooser::CShapeChooser;

  // The part's size against the sheet's two sizes (0.0001 inch to spare), then the sheet's
  // thickness against properties 10 (thickest) and 7 (thinnest) of the bound fabricator
  // machine, or without one the smallest of each over the kind's enabled fabricator machines.
  std::uint8_t CheckShapedMaterial(TShapedMaterial& material) override;
};
