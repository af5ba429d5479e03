// The job a shipping price calculation asks: whether it ships anything and how its parts are
// packed (by default it ships wrapped stacks).
#pragma once

#include <cstdint>

#include "shipping/packing_cost.h"
#include "shipping/shipping_price_calculator.h"

class PlainPriceJob : public IShippingPriceJob {
public:
  bool HasItemsToShip() const override { return ItemsToShip; }
  std::uint8_t GetPackingType() const override { return PackingType; }
  bool ItemsToShip = true;
  std::uint8_t PackingType = jptWrappedStacks;
};
