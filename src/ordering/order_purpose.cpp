/*
 * Turns a purpose code into words; unlisted codes such as 3 and 5 give an empty text.
 */
#include "ordering/order_purpose.h"

AnsiString OrderPurposeToText(int purpose) {
  switch (purpose) {
    case opPlaceOrder: return "place order";
    case opSendTroubleshooting: return "send troubleshooting";
    case opGiveSuggestion: return "give suggestion";
    case opGiveFeedback: return "give feedback";
    default: return AnsiString();
  }
}
