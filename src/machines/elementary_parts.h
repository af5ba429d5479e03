// The elementary parts of a design: the separate physical pieces it yields, which the price
// calculators fill and the shipping price sizes and weighs; and the two tolerance tests with
// which plan values and stock dimensions are compared.
#pragma once

#include <cstdint>
#include <vector>

class CDrawingPrim;
class TElementaryPartsContainer;

// One piece, copied by value in and out of its container.
struct TElementaryPart {
  TElementaryPartsContainer* Container = nullptr;  // the container it was added to
  CDrawingPrim* OuterRegion = nullptr;              // the piece's outer outline
  double SizeX = 0.0;                               // millimetres
  double SizeY = 0.0;
  double SizeZ = 0.0;
  double Volume = 0.0;
  double Weight = 0.0;                   // pounds
  std::int32_t RawMaterialCode = -1;     // -1: none
};

class TElementaryPartsContainer {
public:
  void Clear() { FParts.clear(); }
  void Add(const TElementaryPart& part) { FParts.push_back(part); }
  void Add(TElementaryPartsContainer* container, CDrawingPrim* outerRegion, double sizeX,
           double sizeY, double sizeZ, double volume, double weight, std::int32_t rawMaterialCode);
  std::int32_t Count() const { return static_cast<std::int32_t>(FParts.size()); }
  // A copy of the record; an index outside the container is an internal error.
  TElementaryPart Get(std::int32_t index) const;
  // 0 for an empty container.
  double GetTotalWeight() const;

private:
  std::vector<TElementaryPart> FParts;
};

// Equal within 0.005 and within 0.5, the bounds included.
bool IsNearlyEqualFine(double a, double b);
bool IsNearlyEqualCoarse(double a, double b);
