/*
 * Supplies the base answers of a chooser, which leave the caller's stock and thickness untouched,
 * and zeroes the three stored sizes on reset.
 */
#include "machines/shape_chooser.h"

#include "machines/fabrication_machine.h"

CShapeChooser::CShapeChooser(CFabricationMachine& owner) : Part(&owner.GetOwner()), FFabMachine(&owner) {}

bool CShapeChooser::SuggestStock(TShapedMaterial&, std::uint8_t, double) { return false; }
bool CShapeChooser::ChooseThickness(double&) { return false; }

void CShapeChooser::Reset() {
  StockY = 0;
  StockX = 0;
  StockZ = 0;
}
