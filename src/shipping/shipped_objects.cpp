#include "shipping/shipped_objects.h"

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
  return object.Weight >= GeneralRealConst("MinWeightOfIndividuallyWrappedFlatPiece") - 0.0001;
}
