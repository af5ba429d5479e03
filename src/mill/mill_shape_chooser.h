// The mill's stock chooser: whether a piece of raw stock is large enough for the blank the part
// needs on the mill (turned about in any of the six orders), whether the raw material offers a
// thinner stock that the mill can hold, and which of the material's thicknesses to take.
#pragma once

#include <cstdint>
#include <vector>

#include "machines/shape_chooser.h"
#include "mill/milling_expert.h"

class TRawMaterial;

// Whether stock sizes s1, s2, s3 (inches; s3 the thickness, 0.001 inch already added) cover the
// required sizes x, y, z in some order, each within 0.0001 inch.
bool StockCoversBlank(double s1, double s2, double s3, double x, double y, double z);

class CMillShapeChooser : public CShapeChooser, public IMillStockChooser {
public:
  using CShapeChooser::CShapeChooser;

  // 1 when the stock is too small for the part's blank, else 0.
  std::uint8_t CheckShapedMaterial(TShapedMaterial& material) override;
  // The stock's three sizes (mm) against the blank the part needs on the mill.
  bool IsStockTooSmall(TShapedMaterial& stock);
  // Whether one of the raw material's thicknesses, below the limit (mm), holds the part and
  // is one the mill can clamp (its capacity test with the mode). The stock's thickness is left
  // at the last one tried.
  bool HasFittingThickness(TShapedMaterial& stock, std::uint8_t mode, double limit);
  // The first of the part's raw material's thicknesses whose stock, sized for the part, is
  // large enough; false without a raw material or without such a thickness.
  bool ChooseThickness(double& thickness) override;

  // ---- IMillStockChooser: a thinner stock than the probe that still suits the part.
  bool HasSmallerShape(TShapedMaterial& probe, bool exact, double thickness) override {
    return HasFittingThickness(probe, exact ? 1 : 0, thickness);
  }

protected:
  // The raw material's thicknesses in the materials model's order.
  virtual void AvailableThicknesses(TRawMaterial& material, std::vector<double>& thicknesses);

private:
  // The blank the part needs on the mill, inches, into StockY, StockX, StockZ.
  void RefreshRequiredSizes();
};
