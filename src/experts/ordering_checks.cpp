/*
 * Stores one unowned pointer for the ordering wizard; setting it returns the former one.
 */
#include "experts/ordering_checks.h"

namespace {
IOrderingChecks* orderingChecks = nullptr;
}

IOrderingChecks* SetOrderingChecks(IOrderingChecks* checks) {
  IOrderingChecks* previous = orderingChecks;
  orderingChecks = checks;
  return previous;
}

IOrderingChecks* GetOrderingChecks() { return orderingChecks; }
