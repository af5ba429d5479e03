/*
 * Adds up weight, volume and pieces of a shipment's objects and refuses figures that cannot be
 * priced. The sums take each entry as it stands, so a negative or undefined figure would pass into
 * them unless CheckShippedObjects has run before.
 */
#include "shipping/shipped_objects.h"

#include <cmath>

#include "foundation/crypt_ini.h"
#include "foundation/damaged_row.h"
#include "foundation/exceptions.h"
#include "pricing/named_constants.h"

double GetShippedObjectsWeight(const TShippedObjects& objects) {
  double sum = 0.0;
  for (const TShippedObjectInfo& o : objects) sum += o.GetTotalWeight();
  return sum;
}

double GetShippedObjectsVolume(const TShippedObjects& objects) {
  double sum = 0.0;
  for (const TShippedObjectInfo& o : objects) sum += o.GetTotalVolume();
  return sum;
}

std::int32_t GetShippedObjectsCount(const TShippedObjects& objects) {
  std::int32_t sum = 0;
  for (const TShippedObjectInfo& o : objects) sum += o.Count;
  return sum;
}

bool IsWrappedIndividually(const TShippedObjectInfo& object) {
  // The small slack keeps a piece exactly at the limit on the wrapped side despite rounding.
  return object.Weight >= GeneralRealConst("MinWeightOfIndividuallyWrappedFlatPiece") - 0.0001;
}

void CheckShippedObjects(const TShippedObjects& objects) {
  for (const TShippedObjectInfo& o : objects) {
    const double amounts[] = {o.SizeX, o.SizeY, o.SizeZ, o.Volume, o.Weight, o.PackedVolume};
    bool valid = o.Count >= 0;
    // The finite test also catches infinity, which the comparison alone would let through.
    for (double amount : amounts) valid = valid && std::isfinite(amount) && amount >= 0;
    if (!valid)
      throw Exception("The shipment cannot be priced: a shipped piece" +
                      (o.Name.empty() ? AnsiString() : " " + o.Name) + " has a negative or undefined size or weight (" +
                      PriceFileFloatToStr(o.Weight) + " lb).");
  }
}

double NonNegativeGeneralConst(const char* name) {
  const double value = GeneralRealConst(name);
  // Written as a negation so that an undefined value (NaN), for which every comparison is false,
  // is refused as well.
  if (!(value >= 0))
    RaiseDamagedTableRow("General", name, "the constant is negative (" + PriceFileFloatToStr(value) + ")");
  return value;
}
