/*
 * Judges one stock sheet by plan size and then by thickness, both compared in inches; the first
 * test that fails decides the answer.
 */
#include "sheet/sheet_shape_chooser.h"

#include "foundation/units.h"
#include "machines/fabrication_machine.h"
#include "machines/fabricator_records.h"
#include "machines/machine_properties.h"
#include "machines/material_records.h"
#include "machines/material_shape.h"

std::uint8_t CSheetShapeChooser::CheckShapedMaterial(TShapedMaterial& material) {
  CMaterialShape part;
  FFabMachine->GetPartBlockShape(part);
  const double length = part.X, width = part.Y;  // the larger first
  const double a = MmToInch(material.Width), b = MmToInch(material.Length);
  constexpr double kFit = 0.0001;
  // A part of 10 by 4 inches fits a sheet 5 wide and 12 long by the first pair of tests, and one
  // 12 wide and 5 long by the second.
  const bool fits = (a + kFit >= width && b + kFit >= length) || (b + kFit >= width && a + kFit >= length);
  if (!fits) return kStockNotAcceptable;

  double thickest = 0.0, thinnest = 0.0;
  if (IMachineProperties* bound = FFabMachine->AnyMachineProperties()) {
    thickest = bound->GetFloatProperty(10, true);
    thinnest = bound->GetFloatProperty(7, true);
  } else {
    CMachinePropertiesManager& records = FFabMachine->GetPropertiesManager();
    // With upper limits of 6 and 10 mm the 6 counts, so the sheet must suit the machine with the
    // least capacity.
    thickest = records.GetMinValue(10, false);
    thinnest = records.GetMinValue(7, false);
  }
  const double thickness = MmToInch(material.Thickness);
  if (MmToInch(thickest) + 1e-9 < thickness) return kStockNotAcceptable;
  if (MmToInch(thinnest) - 1e-9 > thickness) return kStockTooThin;
  return kStockAcceptable;
}
