// How the customer pays for an order: a plain record that the job's payment manager holds (the
// payment as last entered in this run), the Payment page edits, the payment checks judge and the
// order file carries as its section "Payment". Loading, saving and checking it: payment.h.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class TCryptIniFile;

enum TPaymentType : std::uint8_t {
  ptCreditCard = 0,
  ptPurchaseOrder = 1,
  ptCheck = 2,
  ptCreditCardByPhone = 3,
};

enum TCreditCardType : std::uint8_t {
  ctVisa = 0,
  ctMasterCard = 1,
  ctDiscover = 2,
  ctAmex = 3,
};

inline constexpr const char* kPaymentSection = "Payment";

// Copied by value. Bytes and numbers read from outside may hold values the enumerations lack;
// the checks refuse those.
struct TOrderPayment {
  std::uint8_t Type = ptCreditCard;
  std::uint8_t CCType = ctVisa;
  AnsiString CCHolder;    // as shown on the card
  AnsiString CCNumber;    // as typed, separators included
  std::int32_t ExpMonth = 0;  // 1 to 12; 0 not given
  std::int32_t ExpYear = 0;   // four digits; 0 not given
  AnsiString PONumber;    // purchase-order number
  AnsiString CheckNo;
  bool RememberCCInfo = false;  // keep the card in the settings

  void Clear() { *this = TOrderPayment(); }
  bool operator==(const TOrderPayment&) const = default;

  // Writes the section "Payment": "CCHolder", "CCNumber", "CCType", "ExpMonth", "ExpYear",
  // "PONumber", "CheckNo", "Type", in this order. The order file is encrypted as a whole, so
  // the store must be one that never reaches the disk in the clear. A line break in a text
  // becomes a blank, so that no typed text can end its line and add a key of its own.
  void WriteToOrderFile(TCryptIniFile& orderFile) const;
};
