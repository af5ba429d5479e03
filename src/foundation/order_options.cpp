/*
 * Puts an order record back to its standard state, tells from the order type which extra data the
 * order carries, and turns purpose codes into words, with an empty text for an unknown code.
 */
#include "foundation/order_options.h"

void TOrderOptions::Reset() {
  OrderType = otStandard;
  OrderID = 0;
  MachineIDs.clear();
  ChangeRecommendedByZOV = false;
}

bool TOrderOptions::UsesMachineIDs() const {
  return OrderType == otPrototype || OrderType == otConsistent || OrderType == otChangeInProgress;
}

bool TOrderOptions::RefersToOriginalOrder() const { return OrderType > otConsistent; }

AnsiString OrderPurposeToText(int purpose) {
  switch (purpose) {
    case opPlaceOrder: return "place order";
    case opSendTroubleshooting: return "send troubleshooting";
    case opGiveSuggestion: return "give suggestion";
    case opGiveFeedback: return "give feedback";
    default: return AnsiString();
  }
}
