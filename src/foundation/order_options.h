// What kind of order the customer places, and the words that name an ordering purpose.
//
// A plain record: the job's settings record embeds it, the Order page edits it, the design
// file stores it with the job and the order file carries it (keys "OO_OrderType", "OO_OrderID",
// "OO_ChangeRecommendedByZOV", "OO_ChangesSummary" of section "Job"). It sits here, below the
// job, so that every layer that holds or reads the job's settings sees it.
#pragma once

#include <cstdint>

#include "foundation/types.h"

enum TOrderType : std::uint8_t {
  otStandard = 0,
  otPrototype = 1,
  otConsistent = 2,
  otChangeInProgress = 3,
  otCancelInProgress = 4,  // also: no price is calculated for the job
};

struct TOrderOptions {
  std::uint8_t OrderType = otStandard;
  std::int32_t OrderID = 0;             // the original order a change or cancellation refers to
  AnsiString MachineIDs;                // machine identifiers separated by commas
  bool ChangeRecommendedByZOV = false;  // the maker's staff recommended the change
  AnsiString ChangesSummary;            // the customer's summary of a change order

  TOrderOptions() { Reset(); }

  // Back to a standard order. The summary of changes keeps its text.
  void Reset();
  // Prototype, consistent and change orders carry a machine-IDs text.
  bool UsesMachineIDs() const;
  // Every order type but the first three (change and cancel in progress, and any unknown
  // type) carries the original order number.
  bool RefersToOriginalOrder() const;
};

// Why a message goes to the maker.
enum TOrderPurpose : std::uint8_t {
  opPlaceOrder = 1,
  opSendTroubleshooting = 2,
  opGiveSuggestion = 4,
  opGiveFeedback = 6,  // also the internal-error report
};

// "place order", "send troubleshooting", "give suggestion", "give feedback"; an empty text for
// any other code.
AnsiString OrderPurposeToText(int purpose);
