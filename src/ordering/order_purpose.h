// Why a message goes to the maker, and the words that name it in messages.
#pragma once

#include <cstdint>

#include "foundation/types.h"

enum TOrderPurpose : std::uint8_t {
  opPlaceOrder = 1,
  opSendTroubleshooting = 2,
  opGiveSuggestion = 4,
  opGiveFeedback = 6,  // also the internal-error report
};

// "place order", "send troubleshooting", "give suggestion", "give feedback"; an empty text for
// any other code.
AnsiString OrderPurposeToText(int purpose);
