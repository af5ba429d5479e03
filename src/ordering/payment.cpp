/*
 * Keeps a customer's payment in the registry, in the job settings and in a record for the current
 * run, and decides whether an order may go. Loading starts from the job settings and adds the card
 * only when the whole of it can be read; saving writes the registry in one batch and then the job
 * settings. The key for holder and number depends on the expiry, so year and month are read before
 * them. The ordering check picks the current payment, tests whether it is complete and plausible,
 * and then tests the expiry, because the first test lets an expired card pass.
 */
#include "ordering/payment.h"

#include <ctime>

#include "foundation/exceptions.h"
#include "foundation/message_dialog.h"
#include "foundation/registry.h"

SecretScramblerKey PaymentCardKey(std::int32_t year, std::int32_t month) {
  SecretScramblerKey key = PaymentSecretKey();
  // The sum is unsigned and cut to its low 16 bits, so it wraps without undefined behaviour. For
  // 3/2027 the addend is 2029 * 2027 + 733 * 3 = 4114982, which moves K1 by 51750 modulo 65536.
  key.K1 = static_cast<std::uint16_t>(key.K1 + 2029u * static_cast<std::uint32_t>(year) +
                                      733u * static_cast<std::uint32_t>(month));
  return key;
}

namespace {

// A stored holder or number: raw bytes, or (written by hand or by another program) a text that
// ends at its first zero byte. Anything that cannot be read back is a settings error.
AnsiString ReadCardText(TRegistry& registry, const char* name, const SecretScramblerKey& key) {
  AnsiString scrambled;
  switch (registry.GetDataType(name)) {
    case TRegDataType::rdBinary: {
      const std::vector<std::uint8_t> bytes = registry.ReadBinary(name);
      scrambled.assign(bytes.begin(), bytes.end());
      break;
    }
    case TRegDataType::rdString:
      scrambled = registry.ReadString(name);
      scrambled.resize(std::char_traits<char>::length(scrambled.c_str()));
      break;
    default:
      throw ERegistryException(AnsiString("Invalid data type for '") + name + "'");
  }
  // The limit counts scrambled bytes, not the readable text: 100 pass, 101 throw. LoadSavedPayment
  // catches the exception and returns the payment without a card.
  if (scrambled.size() > kMaxStoredCardBytes)
    throw ERegistryException(AnsiString("Failed to get data for '") + name + "'");
  AnsiString text;
  if (!UnscrambleSecret(scrambled, key, text))
    throw ERegistryException(AnsiString("Cannot read '") + name + "'");
  return text;
}

// The card fields keep the defaults of TOrderPayment, so this result is also the full answer
// whenever no card can be loaded.
TOrderPayment FromJobSettings(const TJobSettingsInfo& settings) {
  TOrderPayment payment;
  payment.Type = settings.PaymentMethod;
  payment.PONumber = settings.PONumber;
  payment.CheckNo = settings.CheckNumber;
  return payment;
}

}  // namespace

TOrderPayment CPaymentManager::LoadSavedPayment() const {
  // Made before the try block so that the handler can return it. The card is filled into a copy,
  // so a failure halfway never hands out half a card.
  const TOrderPayment base = FromJobSettings(settings_);
  try {
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(kPaymentKey)) return base;
    for (const char* name :
         {kCCTypeValue, kCCExpMonthValue, kCCExpYearValue, kCCHolderValue, kCCNumberValue})
      if (!registry.ValueExists(name)) return base;
    TOrderPayment card = base;
    card.CCType = static_cast<std::uint8_t>(registry.ReadInteger(kCCTypeValue));
    card.ExpMonth = registry.ReadInteger(kCCExpMonthValue);
    card.ExpYear = registry.ReadInteger(kCCExpYearValue);
    // A year or month changed in the store gives another key, under which the stored bytes no
    // longer match.
    const SecretScramblerKey key = PaymentCardKey(card.ExpYear, card.ExpMonth);
    card.CCHolder = ReadCardText(registry, kCCHolderValue, key);
    card.CCNumber = ReadCardText(registry, kCCNumberValue, key);
    // A missing flag counts as false. The card is returned even then, but GetCurrentPayment does
    // not prefer it.
    card.RememberCCInfo =
        registry.ValueExists(kRememberCCInfoValue) && registry.ReadBool(kRememberCCInfoValue);
    return card;
  } catch (const Exception&) {
    // A damaged card (or a payment key that cannot be read) costs the card, never the method
    // and numbers of the job settings.
    return base;
  }
}

void CPaymentManager::SavePayment(const TOrderPayment& payment) {
  try {
    TRegistry registry;
    if (registry.OpenKey(kPaymentKey, true)) {
      // Commit is the last step of the batch; an exception from one of the writes skips it.
      SettingsBatch batch(registry.Store());
      AnsiString holder, number;
      // Starts as the customer's wish and may be lowered by the size test. Both texts are
      // scrambled before the first write, so neither is stored when the other is too long.
      bool remember = payment.RememberCCInfo;
      if (remember) {
        const SecretScramblerKey key = PaymentCardKey(payment.ExpYear, payment.ExpMonth);
        holder = ScrambleSecret(payment.CCHolder, key);
        number = ScrambleSecret(payment.CCNumber, key);
        // What loading would refuse is not stored: the card is forgotten instead.
        remember = holder.size() <= kMaxStoredCardBytes && number.size() <= kMaxStoredCardBytes;
      }
      if (remember) {
        registry.WriteInteger(kCCTypeValue, payment.CCType);
        // Scrambled bytes may contain zeros. ReadCardText takes a binary value whole but cuts a
        // text value at its first zero byte, so these must be written as binary.
        registry.WriteBinaryData(kCCHolderValue, holder.data(), static_cast<int>(holder.size()));
        registry.WriteBinaryData(kCCNumberValue, number.data(), static_cast<int>(number.size()));
        registry.WriteInteger(kCCExpMonthValue, payment.ExpMonth);
        registry.WriteInteger(kCCExpYearValue, payment.ExpYear);
      } else {
        // Removing these two is enough to forget the card: loading demands all five card values
        // and otherwise returns the job settings alone.
        registry.DeleteValue(kCCNumberValue);
        registry.DeleteValue(kCCHolderValue);
      }
      registry.WriteBool(kRememberCCInfoValue, payment.RememberCCInfo);
      batch.Commit();
    }
  } catch (const Exception&) {
    // Settings that cannot be written only cost the remembering; the order goes on with the
    // job's record, which the Payment page has already filled.
  }
  // Placed after the try block so that the job settings are updated whether or not the registry
  // could be written. The run's own record, payment_, is not touched here.
  settings_.PaymentMethod = payment.Type;
  settings_.PONumber = payment.PONumber;
  settings_.CheckNumber = payment.CheckNo;
}

TOrderPayment CPaymentManager::GetCurrentPayment() const {
  // The store is read anew on each call. The type comes from the job settings, so a remembered
  // card is passed over while the job's method is a check, and payment_ is used.
  TOrderPayment saved = LoadSavedPayment();
  if (!saved.RememberCCInfo || saved.Type != ptCreditCard) return payment_;
  return saved;
}

std::unique_ptr<IJobPayment> MakeJobPaymentManager(CJob& job) {
  // The manager keeps a reference to these settings, so they must outlive it.
  return std::make_unique<CPaymentManager>(job.GetJobSettingsInfo());
}

void InstallJobPaymentSlot() {
  // The whole set is fetched, changed in one member and put back, so the other slots keep their
  // values.
  TJobSlots slots = GetJobSlots();
  slots.Payment = MakeJobPaymentManager;
  SetJobSlots(std::move(slots));
}

void RemoveJobPaymentSlot() {
  TJobSlots slots = GetJobSlots();
  slots.Payment = nullptr;
  SetJobSlots(std::move(slots));
}

CPaymentManager* GetJobPaymentManager(CJob& job) {
  // The cast also gives null for a payment object of another class, so callers must test the
  // result.
  return dynamic_cast<CPaymentManager*>(job.GetPaymentManager());
}

void ReloadJobPayment(CJob& job) {
  if (CPaymentManager* manager = GetJobPaymentManager(job))
    manager->GetJobPayment() = manager->LoadSavedPayment();
}

// ---------------------------------------------------------------- checks

TCalendarDate TodaysDate() {
  const std::time_t now = std::time(nullptr);
  // std::tm counts years from 1900 and months from 0: 127 and 2 mean March 2027.
  std::tm local{};
  ::localtime_r(&now, &local);
  return TCalendarDate{std::chrono::year(local.tm_year + 1900),
                       std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                       std::chrono::day(static_cast<unsigned>(local.tm_mday))};
}

AnsiString CardNumberDigits(const AnsiString& number) {
  AnsiString digits;
  for (char c : number)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

bool IsLuhnValid(const AnsiString& digits) {
  // Without this test an empty string would sum to 0, a multiple of 10, and pass.
  if (digits.empty()) return false;
  int sum = 0;
  bool doubled = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it < '0' || *it > '9') return false;
    int value = (*it - '0') * (doubled ? 2 : 1);
    // A doubled digit above 9 lies between 10 and 18, so this adds its two digits: 7 becomes 14
    // and counts 5. For "18" the sum is 8 + 2 = 10, which is valid.
    if (value > 9) value = value % 10 + 1;
    sum += value;
    doubled = !doubled;
  }
  return sum % 10 == 0;
}

bool CardNumberFitsType(const AnsiString& digits, std::uint8_t cardType) {
  const std::size_t n = digits.size();
  // Passing this test also guarantees that the indexes 0 and 1 read below exist.
  if (n != 13 && n != 15 && n != 16) return false;
  switch (cardType) {
    case ctVisa: return (n == 13 || n == 16) && digits[0] == '4';
    case ctMasterCard: return n == 16 && digits[0] == '5' && digits[1] >= '1' && digits[1] <= '5';
    case ctAmex: return n == 15 && digits[0] == '3' && (digits[1] == '4' || digits[1] == '7');
    case ctDiscover: return n == 16 && digits.compare(0, 4, "6011") == 0;
    default: return false;
  }
}

bool CheckPaymentInfo(const TOrderPayment& payment, AnsiString& error, const TCalendarDate& today) {
  error.clear();
  switch (payment.Type) {
    case ptPurchaseOrder: return !payment.PONumber.empty();
    case ptCheck: return !payment.CheckNo.empty();
    case ptCreditCardByPhone: return true;
    case ptCreditCard: break;
    default: return false;
  }
  // A zero month or year counts as not entered and gives the missing-payment text. Other
  // impossible values, such as month 13, go on to the expiry check.
  if (payment.CCHolder.empty() || payment.CCNumber.empty() || payment.ExpMonth == 0 ||
      payment.ExpYear == 0)
    return false;
  // With today in March 2027, a card for 2/2027 passes here without its number being tested, while
  // one for 3/2027 still has its number checked first.
  const int year = static_cast<int>(today.year());
  const int month = static_cast<int>(static_cast<unsigned>(today.month()));
  // A card that has run out is the expiry check's to refuse, with its own text.
  if (payment.ExpYear < year || (payment.ExpYear == year && payment.ExpMonth < month) ||
      payment.ExpMonth < 1 || payment.ExpMonth > 12)
    return true;
  const AnsiString digits = CardNumberDigits(payment.CCNumber);
  if (IsLuhnValid(digits) && CardNumberFitsType(digits, payment.CCType)) return true;
  error = kCardNumberInvalid;
  return false;
}

bool CheckCardExpiry(const TOrderPayment& payment, const TCalendarDate& today) {
  if (payment.Type != ptCreditCard) return true;
  // The starting 0 is what refuses an impossible month or year: no date is formed and the test for
  // days <= 0 catches it.
  long days = 0;  // from today to the first day of the expiry month
  // A month that is no month (an edited settings file) forms no date: the card is refused.
  if (payment.ExpMonth >= 1 && payment.ExpMonth <= 12 && payment.ExpYear >= 1 &&
      payment.ExpYear <= 9999) {
    const TCalendarDate first{std::chrono::year(payment.ExpYear),
                              std::chrono::month(static_cast<unsigned>(payment.ExpMonth)),
                              std::chrono::day(1)};
    // Both dates become day counts, so month lengths and leap years are handled. For a card of
    // 3/2027, 24 February leaves 5 days and passes; 27 February leaves 2 and is refused as too
    // close.
    days = (std::chrono::sys_days(first) - std::chrono::sys_days(today)).count();
  }
  if (days <= 0) {
    ShowWarning(kCardExpired);
    return false;
  }
  if (days < 5) {
    ShowWarning(kCardTooCloseToExpiry);
    return false;
  }
  return true;
}

bool CheckPaymentForOrdering(const CPaymentManager& manager, const TCalendarDate& today) {
  // Both checks work on this one copy, so they judge the same card even if the store changes
  // meanwhile.
  const TOrderPayment payment = manager.GetCurrentPayment();
  AnsiString error;
  if (!CheckPaymentInfo(payment, error, today)) {
    ShowError(error.empty() ? AnsiString(kPaymentMissing) : error);
    return false;
  }
  return CheckCardExpiry(payment, today);
}
