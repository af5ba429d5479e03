// The customer's payment: the card remembered in the settings (holder and number scrambled
// under the user's own payment key), the payment that ordering uses, and the checks Place
// Order runs before it lets an order go (the card number against its type, the expiry).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "foundation/secret_scrambler.h"
#include "foundation/types.h"
#include "jobs/job.h"
#include "jobs/job_slots.h"
#include "ordering/order_payment.h"

// The settings key of the remembered card and its values.
inline constexpr const char* kPaymentKey = "\\Software\\Quenby Works\\Tessaline\\Payment";
inline constexpr const char* kCCTypeValue = "CC Type";
inline constexpr const char* kCCHolderValue = "CCHolder";
inline constexpr const char* kCCNumberValue = "CCNumber";
inline constexpr const char* kCCExpMonthValue = "CCExpMonth";
inline constexpr const char* kCCExpYearValue = "CCExpYear";
inline constexpr const char* kRememberCCInfoValue = "RememberCCInfo";
// The most bytes a stored holder or number may take; a longer value is a settings error.
inline constexpr std::size_t kMaxStoredCardBytes = 100;

// The texts the checks show.
inline constexpr const char* kCardNumberInvalid =
    "Error: Your credit card number is invalid for the card type specified.\n"
    "Please enter proper number or change card type using Job | Settings | Payment.";
inline constexpr const char* kPaymentMissing =
    "Please specify your payment information using Job | Settings | Payment.";
inline constexpr const char* kCardExpired = "Your credit card has expired.";
inline constexpr const char* kCardTooCloseToExpiry = "Your credit card is too close to expiration.";

// The key a remembered card's holder and number are scrambled under: the user's payment key
// (foundation/secret_scrambler.h) with the expiry year and month stirred into its initial state,
// so that the stored bytes belong to the expiry stored beside them.
SecretScramblerKey PaymentCardKey(std::int32_t year, std::int32_t month);

// The job's payment manager (its payment slot): the payment as last entered in this run, and
// the remembered card. It reads and writes the payment method and the purchase-order and check
// numbers of the job's settings, which the job stores in the design file.
class CPaymentManager : public IJobPayment {
public:
  explicit CPaymentManager(TJobSettingsInfo& settings) : settings_(settings) {}

  // The payment as last entered in this run; refilled from LoadSavedPayment at start and after
  // each opened design (ReloadJobPayment).
  TOrderPayment& GetJobPayment() { return payment_; }
  const TOrderPayment& GetJobPayment() const { return payment_; }

  // The job settings' method and numbers, with the remembered card when all five card values
  // are stored. A settings error (a value of another type, a stored holder or number above 100
  // bytes, one scrambled under another key) clears the card fields only.
  TOrderPayment LoadSavedPayment() const;
  // Remembers the card (RememberCCInfo set) or forgets holder and number (card type and expiry
  // stay), then copies the method and numbers into the job settings. A settings store that
  // cannot be written leaves the card as it was stored; the job settings take the payment
  // all the same.
  void SavePayment(const TOrderPayment& payment);
  // The remembered payment when it is a remembered card; else the job's record.
  TOrderPayment GetCurrentPayment() const;

private:
  TJobSettingsInfo& settings_;
  TOrderPayment payment_;
};

// The job's payment slot: a manager over the job's settings (TJobSlots::Payment).
std::unique_ptr<IJobPayment> MakeJobPaymentManager(CJob& job);
// Makes every job made afterwards own a payment manager; the start-up installs it before the
// works object is made.
void InstallJobPaymentSlot();
void RemoveJobPaymentSlot();
// The job's manager; null when the job was made without the slot.
CPaymentManager* GetJobPaymentManager(CJob& job);
// The main window's step at start and after each opened design: the job's record becomes the
// saved payment. Nothing without a manager.
void ReloadJobPayment(CJob& job);

// ---------------------------------------------------------------- checks

// Days are counted in the proleptic Gregorian calendar; "today" is the local date.
using TCalendarDate = std::chrono::year_month_day;
TCalendarDate TodaysDate();

// The digits 0 to 9 of a typed card number, in their order.
AnsiString CardNumberDigits(const AnsiString& number);
// The Luhn checksum of a digit string: from the rightmost digit leftwards with the weights 1,
// 2, 1, 2 ..., a weighted digit above 9 counting as its value less 9; valid when the sum is a
// multiple of 10. An empty string is not valid.
bool IsLuhnValid(const AnsiString& digits);
// 13, 15 or 16 digits that fit the card type's length and leading digits.
bool CardNumberFitsType(const AnsiString& digits, std::uint8_t cardType);

// Whether the payment is complete and its card number plausible. Only a card number that fails
// sets an error text; an incomplete payment leaves it empty. A card that has run out (or
// whose month is no month) passes: CheckCardExpiry refuses it.
bool CheckPaymentInfo(const TOrderPayment& payment, AnsiString& error, const TCalendarDate& today);
// Whether the card may be charged: not when the first day of its expiry month is today or
// past ("Your credit card has expired.") or fewer than 5 days away ("Your credit card is too
// close to expiration."); the warning is shown. A month outside 1 to 12, or a year outside
// 1 to 9999, counts as expired. Any other method may be charged.
bool CheckCardExpiry(const TOrderPayment& payment, const TCalendarDate& today);

// Place Order's payment step on the manager's current payment: an invalid payment shows the
// card-number text, or kPaymentMissing when it has none, and stops; then the expiry check.
bool CheckPaymentForOrdering(const CPaymentManager& manager, const TCalendarDate& today = TodaysDate());
