/*
 * Collects piece records by value in a vector, totals their weights, and supplies the two
 * tolerance comparisons.
 */
#include "machines/elementary_parts.h"

#include <cmath>

#include "foundation/assertion.h"

void TElementaryPartsContainer::Add(TElementaryPartsContainer* container,
                                    CDrawingPrim* outerRegion, double sizeX, double sizeY,
                                    double sizeZ, double volume, double weight,
                                    std::int32_t rawMaterialCode) {
  TElementaryPart part;
  part.Container = container;
  part.OuterRegion = outerRegion;
  part.SizeX = sizeX;
  part.SizeY = sizeY;
  part.SizeZ = sizeZ;
  part.Volume = volume;
  part.Weight = weight;
  part.RawMaterialCode = rawMaterialCode;
  // Goes through the single-record overload, so both ways of adding end in the same push_back.
  Add(part);
}

TElementaryPart TElementaryPartsContainer::Get(std::int32_t index) const {
  ZASSERT_TEXT(index >= 0 && index < Count(), "_Index >= 0 && _Index < Count");
  return FParts[static_cast<std::size_t>(index)];
}

double TElementaryPartsContainer::GetTotalWeight() const {
  double total = 0.0;
  for (const TElementaryPart& part : FParts) total += part.Weight;
  return total;
}

// Written as "not farther apart than", so that the bound itself counts as equal.
bool IsNearlyEqualFine(double a, double b) { return !(std::fabs(a - b) > 0.005); }
// With this form 10.0 and 10.5 count as equal and 10.0 and 10.6 do not. A NaN on either side also
// counts as equal, because NaN > 0.5 is false.
bool IsNearlyEqualCoarse(double a, double b) { return !(std::fabs(a - b) > 0.5); }
