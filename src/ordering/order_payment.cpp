/*
 * Copies a payment record into the order file's payment section; RememberCCInfo stays out of it.
 */
#include "ordering/order_payment.h"

#include "foundation/crypt_ini.h"
#include "foundation/system_helpers.h"

void TOrderPayment::WriteToOrderFile(TCryptIniFile& orderFile) const {
  orderFile.WriteStr(kPaymentSection, "CCHolder", ReplaceLineBreaksWithBlanks(CCHolder));
  orderFile.WriteStr(kPaymentSection, "CCNumber", ReplaceLineBreaksWithBlanks(CCNumber));
  // Both kinds of payment code go out as bare numbers, unchecked here: a purchase order is written
  // as Type 1.
  orderFile.WriteInt(kPaymentSection, "CCType", CCType);
  orderFile.WriteInt(kPaymentSection, "ExpMonth", ExpMonth);
  orderFile.WriteInt(kPaymentSection, "ExpYear", ExpYear);
  orderFile.WriteStr(kPaymentSection, "PONumber", ReplaceLineBreaksWithBlanks(PONumber));
  orderFile.WriteStr(kPaymentSection, "CheckNo", ReplaceLineBreaksWithBlanks(CheckNo));
  orderFile.WriteInt(kPaymentSection, "Type", Type);
}
