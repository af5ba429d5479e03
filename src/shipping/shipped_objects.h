// What travels on a shipment leg: one kind of object (a part, a tool or raw material) with the
// sizes, weight and count of its pieces and how they are packed, and the sums over a list.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"

// Weights are pounds; lengths millimetres; areas and volumes square and cubic millimetres.
struct TShippedObjectInfo {
  // Carried along with the record; the shipping code does not read them.
  std::int32_t Reserved1 = 0;
  std::int32_t Reserved2 = 0;
  double SizeX = 0.0;  // outer dimensions of one piece
  double SizeY = 0.0;
  double SizeZ = 0.0;
  double Volume = 0.0;  // material of one piece
  double Weight = 0.0;  // one piece
  // The raw material's code for a material delivery; -1 for parts and tooling.
  std::int32_t MaterialCode = -1;
  std::int32_t Count = 0;
  double Area = 0.0;          // one piece
  double PackedVolume = 0.0;  // all pieces as packed
  bool WrapIndividually = false;
  bool Bent = false;
  AnsiString Name;  // names the object in packing instructions

  double GetTotalWeight() const { return Count * Weight; }
  double GetTotalVolume() const { return Count * Volume; }
};

using TShippedObjects = std::vector<TShippedObjectInfo>;

// Sums over the records: Count x Weight, Count x Volume and Count. An empty list gives 0.
double GetShippedObjectsWeight(const TShippedObjects& objects);
double GetShippedObjectsVolume(const TShippedObjects& objects);
std::int32_t GetShippedObjectsCount(const TShippedObjects& objects);

// Whether a flat piece is heavy enough to be wrapped on its own: its weight is at least the
// general constant "MinWeightOfIndividuallyWrappedFlatPiece" (0.0001 lb of slack).
bool IsWrappedIndividually(const TShippedObjectInfo& object);

// Objects with a negative or undefined weight, size, volume or count come from a fault upstream
// (a damaged density, a program error): a shipment of them is refused, never priced.
void CheckShippedObjects(const TShippedObjects& objects);

// A general constant of the price file that is an amount of something (a weight, a size, a
// density, a thickness): one below 0 is the damaged-price-file error naming it.
double NonNegativeGeneralConst(const char* name);
