/*
 * Compares raw stock with the blank the machine asks for, in inches, while stock records and
 * thickness lists are in mm. Each check first reloads StockX, StockY and StockZ from the machine,
 * so sizes from an earlier call are not reused. Both thickness searches walk the material's list
 * in its given order and stop at the first match, which need not be the thinnest.
 */
#include "mill/mill_shape_chooser.h"

#include <algorithm>
#include <vector>

#include "foundation/assertion.h"
#include "foundation/units.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_owner.h"
#include "machines/material_records.h"

namespace {
constexpr double kSizeTolerance = 0.0001;       // inch
constexpr double kThicknessAllowance = 0.001;   // inch, added to the stock's thickness
constexpr double kThicknessTolerance = 0.0001;  // mm
constexpr std::uint8_t kRectangleStockKind = 2;
}  // namespace

bool StockCoversBlank(double s1, double s2, double s3, double x, double y, double z) {
  double stock[3] = {s1, s2, s3};
  // The sort is needed because next_permutation ends at the descending order, so an unsorted start
  // would skip some orders. Stock 0.5, 10, 20 covers a blank of 20 x 0.5 x 10 at the fifth order
  // tried.
  std::sort(stock, stock + 3);
  // Every order is tried: the sorted stock sizes are permuted in turn.
  do {
    if (stock[0] >= x - kSizeTolerance && stock[1] >= y - kSizeTolerance && stock[2] >= z - kSizeTolerance)
      return true;
  } while (std::next_permutation(stock, stock + 3));
  return false;
}

void CMillShapeChooser::AvailableThicknesses(TRawMaterial& material, std::vector<double>& thicknesses) {
  material.GetAvailableThicknesses(thicknesses);
}

void CMillShapeChooser::RefreshRequiredSizes() {
  CMaterialShape required;
  if (FFabMachine != nullptr) FFabMachine->GetStockShape(required);
  StockY = required.Y;
  StockX = required.X;
  StockZ = required.Z;
}

std::uint8_t CMillShapeChooser::CheckShapedMaterial(TShapedMaterial& material) {
  return IsStockTooSmall(material) ? 1 : 0;
}

bool CMillShapeChooser::IsStockTooSmall(TShapedMaterial& stock) {
  RefreshRequiredSizes();
  const double s1 = MmToInch(stock.Width);
  const double s2 = MmToInch(stock.Length);
  const double s3 = MmToInch(stock.Thickness) + kThicknessAllowance;
  return !StockCoversBlank(s1, s2, s3, StockX, StockY, StockZ);
}

bool CMillShapeChooser::HasFittingThickness(TShapedMaterial& stock, std::uint8_t mode, double limit) {
  ZASSERT_TEXT(FFabMachine != nullptr, "FFabMachine != NULL");
  TRawMaterial* material = FFabMachine->GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "FFabMachine->RawMaterial != NULL");
  RefreshRequiredSizes();
  std::vector<double> thicknesses;
  AvailableThicknesses(*material, thicknesses);
  for (double t : thicknesses) {
    stock.Thickness = t;
    // The upper bound is strict: with a limit of 10 mm, a 10 mm thickness fails against 9.9999.
    if (FFabMachine->IsShapedMaterialAcceptable(&stock, mode != 0) && InchToMm(StockZ) <= t + kThicknessTolerance &&
        t < limit - kThicknessTolerance)
      return true;
  }
  return false;
}

bool CMillShapeChooser::ChooseThickness(double& thickness) {
  // The machine's raw material is the part's.
  TRawMaterial* material = FFabMachine != nullptr ? FFabMachine->GetRawMaterial() : nullptr;
  if (material == nullptr) return false;
  RefreshRequiredSizes();
  TShapedMaterial record;
  record.FRawMaterial = material;
  record.RawMaterialCode = material->Code;
  record.ShapeKind = kRectangleStockKind;
  // Width and length equal the blank's own, so the thickness decides the outcome. With the
  // allowance, a 0.4995 inch sheet counts as 0.5005 and passes for a 0.5 inch blank.
  record.Width = InchToMm(StockX);
  record.Length = InchToMm(StockY);
  std::vector<double> thicknesses;
  AvailableThicknesses(*material, thicknesses);
  for (double t : thicknesses) {
    record.Thickness = t;
    if (!IsStockTooSmall(record)) {
      thickness = t;
      return true;
    }
  }
  return false;
}
