// The money summary of one manufacturing plan and one coordinator margin. All amounts are US
// dollars.
#pragma once

#include <cstdint>

#include "foundation/types.h"

struct TOrderCost {
  std::int32_t PartsQty = 0;
  std::int32_t DeliveryTime = 0;  // whole days from order to delivery
  double ToolingCost = 0.0;       // once per order
  double PartsCost = 0.0;         // scales with the parts
  double OverheadCost = 0.0;      // the maker's own hub
  double ShipToCustomerCost = 0.0;
  double Tax = 0.0;
  // ToolingCost + PartsCost + OverheadCost + ShipToCustomerCost + Tax
  double GrandTotal = 0.0;
  // Deducted from the parts amount for the per-part rounding and the parts line shown.
  double PriceAdjust = 0.0;
  double CoorMarkup = 0.0;  // all coordinator margins of the plan
  double ExpectedFreightCharge = 0.0;
  double ExpectedUnconsolidatedFreightCharge = 0.0;

  // Opens every calculation: every amount and the delivery time back to 0, the quantity kept.
  void Clear();
};

// One coordinator margin, already computed by its creator.
struct TCoorMargin {
  double Value = 0.0;
  AnsiString Caption;
  AnsiString Hint;          // empty for none
  std::uint8_t Kind = 0;    // 0 a constant amount, 1 a percentage of Base
  std::uint8_t PerPart = 1; // 1 into PartsCost, 0 into ToolingCost
  double Percent = 0.0;
  double Base = 0.0;
};
