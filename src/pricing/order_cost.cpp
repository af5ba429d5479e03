/*
 * Resets a summary by assigning a default object, so fields added later reset too.
 */
#include "pricing/order_cost.h"

void TOrderCost::Clear() {
  const std::int32_t quantity = PartsQty;
  *this = TOrderCost();
  PartsQty = quantity;
}
