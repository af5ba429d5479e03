// Payment: the checks Place Order runs (card number against its type with the Luhn checksum,
// agreeing with python-stdnum; the expiry on an injected date), the card remembered in the
// settings without its holder and number in the clear, and the Payment section of the order file.
#include "ordering/payment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/recording_dialogs.h"
#include "foundation/crypt_ini.h"
#include "foundation/registry.h"

using namespace std::chrono;

namespace {

// Reads in binary so that bytes reach the comparisons unchanged. A file that cannot be opened
// yields an empty string.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Two lower-case digits per byte, high half first: "44" becomes "3434". The loop variable must be
// unsigned, since a byte above 0x7F held in a signed char would shift to a negative index into
// digits.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// A scratch directory that lives as long as the object, so paths from File() must not be used
// after it goes out of scope.
class TempFolder {
public:
  // mkdtemp replaces the X's in place with a unique suffix, which is why name is a writable array
  // and not a pointer to a literal.
  TempFolder() {
    char name[] = "/tmp/tess-payment-XXXXXX";
    if (::mkdtemp(name)) path_ = name;
  }
  // The error_code overload reports a failed removal in ec instead of throwing out of a
  // destructor.
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// Runs a python3 script (the system's, which has stdnum and configparser) on an input file;
// its standard output, or "cannot run" when it failed.
std::string RunPython(const std::string& script, const std::string& input) {
  TempFolder dir;
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before Python opens it. A named stream would still hold unwritten text when the command runs.
  std::ofstream(dir.File("check.py")) << script;
  std::ofstream(dir.File("in.txt"), std::ios::binary) << input;
  const std::string command = "/usr/bin/python3 " + dir.File("check.py") + " " + dir.File("in.txt") +
                              " > " + dir.File("out.txt");
  // A non-zero status covers a missing interpreter or module as well as a script that raised. The
  // returned text matches no expected output, so the calling test fails instead of passing without
  // a check.
  if (std::system(command.c_str()) != 0) return "cannot run";
  return ReadWhole(dir.File("out.txt"));
}

// Builds a complete card payment, with the number kept exactly as typed. The purchase order
// number, check number and remember flag stay at their defaults, and several tests rely on those
// two numbers being empty.
TOrderPayment Card(std::uint8_t type, const char* number, int month, int year) {
  TOrderPayment p;
  p.Type = ptCreditCard;
  p.CCType = type;
  p.CCHolder = "Ines Moreau";
  p.CCNumber = number;
  p.ExpMonth = month;
  p.ExpYear = year;
  return p;
}

// Fixed, so that verdicts do not change with the day the tests run: 12/2027 lies ahead of it and
// 5/2024 behind it.
constexpr year_month_day kToday{year(2024), month(6), day(15)};

// Names a date in failure messages, without zero padding, as in 2024-6-15. The chrono parts
// convert to numbers only explicitly, hence the casts.
std::string Text(const year_month_day& d) {
  return std::to_string(int(d.year())) + "-" + std::to_string(unsigned(d.month())) + "-" +
         std::to_string(unsigned(d.day()));
}

// ---------------------------------------------------------------- the card number

TEST(PaymentInfo, CardNumbersAreJudgedByDigitsChecksumLengthAndLeadingDigits) {
  // Several refused numbers have a correct checksum, so that only the rule named in the row can
  // refuse them. For 5600000000000003 the leading 5 doubles to 10 and counts as 1, and 1 + 6 + 3 =
  // 10 passes Luhn, yet 56 is no accepted MasterCard start. Likewise 30569309025904 sums to 50 but
  // its 14 digits fit none of the four types. 4111 1111 1111 1111 sums to 30, and ending it in 2
  // makes 31, which fails.
  struct Case {
    const char* what;
    std::uint8_t type;
    const char* number;
    bool valid;
  } cases[] = {
      {"Visa typed with spaces", ctVisa, "4111 1111 1111 1111", true},
      {"Visa typed with dashes", ctVisa, "4111-1111-1111-1111", true},
      {"Visa of 13 digits", ctVisa, "4222222222222", true},
      {"Visa with other marks", ctVisa, "(4012) 8888.8888/1881", true},
      {"Visa, wrong checksum", ctVisa, "4111 1111 1111 1112", false},
      {"Visa of 15 digits", ctVisa, "401288888888188 ", false},
      {"MasterCard", ctMasterCard, "5555 5555 5555 4444", true},
      {"MasterCard 51", ctMasterCard, "5105105105105100", true},
      {"MasterCard starting 56", ctMasterCard, "5600000000000003", false},
      {"MasterCard starting 50", ctMasterCard, "5000000000000009", false},
      {"MasterCard of 15 digits", ctMasterCard, "510000000000003", false},
      {"Discover", ctDiscover, "6011 1111 1111 1117", true},
      {"Discover 6011 0...", ctDiscover, "6011000000000004", true},
      {"Discover starting 65", ctDiscover, "6500000000000002", false},
      {"Amex 37", ctAmex, "3782 822463 10005", true},
      {"Amex 34", ctAmex, "340000000000009", true},
      {"Amex starting 35", ctAmex, "350000000000006", false},
      {"Amex of 16 digits", ctAmex, "3400000000000009", false},
      {"a Visa number as MasterCard", ctMasterCard, "4111111111111111", false},
      {"14 digits as Visa", ctVisa, "30569309025904", false},
      {"14 digits as MasterCard", ctMasterCard, "30569309025904", false},
      {"14 digits as Discover", ctDiscover, "30569309025904", false},
      {"14 digits as Amex", ctAmex, "30569309025904", false},
      {"an unknown card type", 4, "4111111111111111", false},
      {"no digits at all", ctVisa, "----", false},
  };
  for (const Case& c : cases) {
    // Starts non-empty to prove that CheckPaymentInfo overwrites the text on success too; a
    // message left from an earlier call would otherwise look like a new refusal.
    AnsiString error = "stale";
    EXPECT_EQ(CheckPaymentInfo(Card(c.type, c.number, 12, 2027), error, kToday), c.valid) << c.what;
    // Each refusal in this table gives the same text, whether the checksum, the length, the
    // leading digits or the card type was at fault.
    EXPECT_EQ(error, c.valid ? "" : kCardNumberInvalid) << c.what;
  }
}

TEST(PaymentInfo, IncompletePaymentsFailWithoutATextAndOtherMethodsNeedTheirNumber) {
  struct Case {
    const char* what;
    TOrderPayment payment;
    bool valid;
  };
  // Applies one change to a payment that would pass as it is, so a refused row can only be due to
  // that change. Card() sets no purchase order number, so switching the type alone gives the row
  // without one.
  auto with = [](auto change) {
    TOrderPayment p = Card(ctVisa, "4111111111111111", 12, 2027);
    change(p);
    return p;
  };
  const Case cases[] = {
      {"no holder", with([](TOrderPayment& p) { p.CCHolder.clear(); }), false},
      {"no number", with([](TOrderPayment& p) { p.CCNumber.clear(); }), false},
      {"no month", with([](TOrderPayment& p) { p.ExpMonth = 0; }), false},
      {"no year", with([](TOrderPayment& p) { p.ExpYear = 0; }), false},
      {"purchase order", with([](TOrderPayment& p) { p.Type = ptPurchaseOrder, p.PONumber = "PO-88"; }), true},
      {"purchase order without number", with([](TOrderPayment& p) { p.Type = ptPurchaseOrder; }), false},
      {"check", with([](TOrderPayment& p) { p.Type = ptCheck, p.CheckNo = "1042"; }), true},
      {"check without number", with([](TOrderPayment& p) { p.Type = ptCheck, p.CheckNo = ""; }), false},
      {"card by phone", with([](TOrderPayment& p) { p.Type = ptCreditCardByPhone, p.CCNumber = ""; }), true},
      {"an unknown method", with([](TOrderPayment& p) { p.Type = 4; }), false},
  };
  for (const Case& c : cases) {
    AnsiString error = "stale";
    EXPECT_EQ(CheckPaymentInfo(c.payment, error, kToday), c.valid) << c.what;
    // The text stays empty even for a refusal. That is how CheckPaymentForOrdering can tell a
    // missing entry, answered with the general request to fill in the payment settings, from a
    // wrong card number, which brings its own text.
    EXPECT_EQ(error, "") << c.what;
  }
}

TEST(PaymentInfo, ACardThatHasRunOutIsLeftToTheExpiryCheck) {
  // The number used for these rows ends in 2 and fails the checksum. A verdict of true therefore
  // means the number was not looked at, and false means it was. The comparison goes by whole
  // months: on 15 June 2024 a card of 6/2024 is still examined, one of 5/2024 is not.
  struct Case {
    int month, year;
    bool valid;
  } cases[] = {
      {5, 2024, true},    // last month: not examined
      {12, 2023, true},   // last year
      {13, 2030, true},   // no month: not examined, refused by the expiry check
      {-1, 2030, true},
      {6, 2024, false},   // this month: examined, then refused as expired
      {7, 2024, false},
  };
  for (const Case& c : cases) {
    AnsiString error;
    EXPECT_EQ(CheckPaymentInfo(Card(ctVisa, "4111 1111 1111 1112", c.month, c.year), error, kToday),
              c.valid)
        << c.month << "/" << c.year;
  }
}

TEST(PaymentInfo, DigitsOnlyLuhnAgreesWithPythonStdnum) {
  // Mixes valid and invalid numbers with spaces and dashes in different places, and very short
  // ones. 18 passes because 1 doubles to 2 and 2 + 8 = 10; 59 passes because 5 doubles to 10,
  // counts as 1, and 1 + 9 = 10. 0 and 00 sum to zero, which is also a multiple of ten.
  const std::vector<std::string> numbers = {
      "4111 1111 1111 1111", "4111-1111-1111-1111", "4111111111111112", "4222222222222",
      "5555 5555 5555 4444", "5600000000000003", "5000000000000009", "6011-1111-1111-1117",
      "6500000000000002",    "3782 822463 10005",  "350000000000006",  "30569309025904",
      "79927398713",         "79927398710",        "0",                "00",
      "18",                  "59",                 "4111 1111 1111 111", "1234-5678-9012-3456",
      "9999999999999999",    "6011000000000004 ",  " 340000000000009", "5105105105105106",
  };
  std::string input;
  // One number per line, since the script prints one verdict per line it reads. The line break is
  // dropped there along with the other characters that are not digits.
  for (const std::string& n : numbers) input += n + "\n";
  const std::string script =
      "import sys\n"
      "from stdnum import luhn\n"
      "for line in open(sys.argv[1]):\n"
      "    digits = ''.join(c for c in line if c in '0123456789')\n"
      "    print(1 if luhn.is_valid(digits) else 0)\n";
  const std::string verdicts = RunPython(script, input);
  std::string ours;
  // Uses the script's output format, a 1 or 0 and a line break, so that both lists can be compared
  // as one string.
  for (const std::string& n : numbers) ours += IsLuhnValid(CardNumberDigits(n)) ? "1\n" : "0\n";
  EXPECT_EQ(ours, verdicts);
  // The list above holds no empty number, so this case is checked on its own.
  EXPECT_FALSE(IsLuhnValid(""));
}

// ---------------------------------------------------------------- expiry

class PaymentWithDialogs : public ::testing::Test {
protected:
  // Sends the message boxes of the code under test to the recorder, where their texts can be read
  // and no one has to answer them.
  void SetUp() override { SetMessageDialogService(&dialogs); }
  // Takes the recorder out again while it still exists; the service would otherwise keep a pointer
  // to a member of a destroyed fixture.
  void TearDown() override { SetMessageDialogService(nullptr); }
  // The texts shown since the last call.
  std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    // Puts the kind in front of the text, as in "Warning: Your credit card has expired.", so one
    // string comparison checks both.
    for (const auto& [kind, text] : dialogs.Messages)
      texts.push_back(std::string(MessageKindCaption(kind)) + ": " + text);
    // Emptied on each call, so that a row of a table sees only its own messages.
    dialogs.Messages.clear();
    return texts;
  }
  RecordingDialogs dialogs;
};

TEST_F(PaymentWithDialogs, ACardRunsOutOnTheFirstOfItsMonthAndIsRefusedFiveDaysBefore) {
  // What counts is the number of days from today to the first of the expiry month: 5 is accepted,
  // 4 to 1 is too close, and 0 or less is expired. From 25 February 2024 to 1 March is 5 days only
  // because that February has 29. Months 0 and 13 and the year 100000 give no usable date and are
  // refused as expired.
  struct Case {
    year_month_day today;
    int month, year;
    const char* warning;  // null: accepted
  } cases[] = {
      {year(2024) / 6 / 26, 7, 2024, nullptr},  // 5 days
      {year(2024) / 6 / 27, 7, 2024, kCardTooCloseToExpiry},  // 4
      {year(2024) / 6 / 30, 7, 2024, kCardTooCloseToExpiry},  // 1
      {year(2024) / 7 / 1, 7, 2024, kCardExpired},            // 0
      {year(2024) / 7 / 31, 7, 2024, kCardExpired},
      {year(2024) / 12 / 27, 1, 2025, nullptr},               // across the year: 5
      {year(2024) / 12 / 28, 1, 2025, kCardTooCloseToExpiry},
      {year(2024) / 2 / 25, 3, 2024, nullptr},                // leap February: 5
      {year(2024) / 2 / 26, 3, 2024, kCardTooCloseToExpiry},
      {year(2024) / 6 / 15, 5, 2024, kCardExpired},
      {year(2024) / 6 / 15, 13, 2030, kCardExpired},          // no month forms no date
      {year(2024) / 6 / 15, 0, 2030, kCardExpired},
      {year(2024) / 6 / 15, 6, 100000, kCardExpired},
  };
  for (const Case& c : cases) {
    const bool accepted = CheckCardExpiry(Card(ctVisa, "4111111111111111", c.month, c.year), c.today);
    EXPECT_EQ(accepted, c.warning == nullptr) << c.month << "/" << c.year << " on " << Text(c.today);
    // Called for accepted rows as well, both to check that nothing was shown and to leave the
    // recorder empty for the next row.
    const auto shown = Shown();
    if (c.warning)
      EXPECT_EQ(shown, std::vector<std::string>{std::string("Warning: ") + c.warning}) << Text(c.today);
    else
      EXPECT_TRUE(shown.empty()) << Text(c.today);
  }
  // The expiry of 1/1990 is long past, so acceptance without a message shows that the date is
  // ignored when the payment is not by card.
  TOrderPayment po = Card(ctVisa, "", 1, 1990);
  po.Type = ptPurchaseOrder;
  EXPECT_TRUE(CheckCardExpiry(po, kToday));
  EXPECT_TRUE(Shown().empty());
}

// ---------------------------------------------------------------- remembered card

class RememberedCard : public PaymentWithDialogs {
protected:
  // The stored card outlives a fixture, so the key is deleted before each test as well as after
  // it; a card left by an interrupted run would change what LoadSavedPayment returns.
  void SetUp() override {
    PaymentWithDialogs::SetUp();
    TRegistry().DeleteKey(kPaymentKey);
  }
  void TearDown() override {
    TRegistry().DeleteKey(kPaymentKey);
    PaymentWithDialogs::TearDown();
  }
  // The number keeps its dashes because a remembered card must come back as typed, not reduced to
  // digits.
  static TOrderPayment Remembered() {
    TOrderPayment p = Card(ctMasterCard, "5555-5555-5555-4444", 11, 2027);
    p.CCHolder = "Ines Moreau-Lefevre";
    p.RememberCCInfo = true;
    return p;
  }
  // The job's settings; the payment record is the manager's.
  TJobSettingsInfo settings;
  // Must stay declared after settings, which it is built on, and before jobPayment, which refers
  // into it: members are initialised in the order of declaration. The tests change settings later
  // and expect the manager to see it.
  CPaymentManager manager{settings};
  // A reference to the manager's own record, so assigning to it changes what GetCurrentPayment can
  // return.
  TOrderPayment& jobPayment = manager.GetJobPayment();
  void SetSettings(std::uint8_t method, const char* po, const char* check) {
    settings.PaymentMethod = method;
    settings.PONumber = po;
    settings.CheckNumber = check;
  }
};

TEST_F(RememberedCard, ARememberedCardComesBackButNeverLiesInTheClearOnDisk) {
  // Deliberately differs from the payment saved below, so that the checks on settings can pass
  // only if SavePayment overwrote all three. The empty check number must replace "C-2" too.
  SetSettings(ptCheck, "PO-1", "C-2");
  TOrderPayment card = Remembered();
  card.PONumber = "PO-77";
  card.CheckNo = "";
  manager.SavePayment(card);
  // The job settings took the method and the numbers.
  EXPECT_EQ(settings.PaymentMethod, ptCreditCard);
  EXPECT_EQ(settings.PONumber, "PO-77");
  EXPECT_EQ(settings.CheckNumber, "");

  EXPECT_EQ(manager.LoadSavedPayment(), card);

  // Looks at the stored values directly, beneath the manager, since a successful load does not
  // show in what form they were kept.
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly(kPaymentKey));
  EXPECT_EQ(registry.GetDataType(kCCHolderValue), TRegDataType::rdBinary);
  EXPECT_EQ(registry.GetDataType(kCCNumberValue), TRegDataType::rdBinary);
  EXPECT_EQ(registry.ReadInteger(kCCTypeValue), ctMasterCard);
  EXPECT_EQ(registry.ReadInteger(kCCExpMonthValue), 11);
  EXPECT_EQ(registry.ReadInteger(kCCExpYearValue), 2027);
  EXPECT_TRUE(registry.ReadBool(kRememberCCInfoValue));
  // Searches the whole settings file, not just the payment values. Each piece is looked for as
  // plain text and as hex digits, because binary data may be written out that way; "4444" alone
  // would already give away the end of the number.
  const std::string file = ReadWhole(SettingsStore()->FileName());
  for (const std::string& secret : {std::string("Ines Moreau"), std::string("5555-5555"),
                                    std::string("5555555555554444"), std::string("4444")}) {
    EXPECT_EQ(file.find(secret), std::string::npos) << secret;
    EXPECT_EQ(file.find(Hex(secret)), std::string::npos) << secret;
  }
}

TEST_F(RememberedCard, ForgettingTheCardLoadsOnlyTheJobSettings) {
  // A card has to be stored first, so that the second save has a holder and number to remove.
  manager.SavePayment(Remembered());
  TOrderPayment forget = Remembered();
  forget.RememberCCInfo = false;
  SetSettings(ptCreditCard, "", "");
  manager.SavePayment(forget);
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(kPaymentKey));
    EXPECT_FALSE(registry.ValueExists(kCCHolderValue));
    EXPECT_FALSE(registry.ValueExists(kCCNumberValue));
    EXPECT_TRUE(registry.ValueExists(kCCTypeValue));  // type and expiry stay
    EXPECT_TRUE(registry.ValueExists(kCCExpYearValue));
    EXPECT_FALSE(registry.ReadBool(kRememberCCInfoValue));
  }
  // Changed after the last save, so the expected values can only come from the job settings and
  // not from anything stored with the card.
  SetSettings(ptCheck, "PO-5", "1042");
  // The card fields stay at their defaults: the type and expiry that remain stored must not come
  // back without a holder and number.
  TOrderPayment expected;
  expected.Type = ptCheck;
  expected.PONumber = "PO-5";
  expected.CheckNo = "1042";
  EXPECT_EQ(manager.LoadSavedPayment(), expected);
  // Nothing was stored yet at all: the same.
  TRegistry().DeleteKey(kPaymentKey);
  EXPECT_EQ(manager.LoadSavedPayment(), expected);
}

TEST_F(RememberedCard, ADamagedStoredCardCostsTheCardButNotTheMethodAndNumbers) {
  // Each row spoils one value of a card that was stored correctly. The edited month matters
  // because the scrambling key is made from the expiry: holder and number stored under 11/2027 do
  // not unscramble with the key for 10/2027.
  struct Case {
    const char* what;
    void (*damage)(TRegistry&);
  } cases[] = {
      {"card type as text", [](TRegistry& r) { r.WriteString(kCCTypeValue, "1"); }},
      {"expiry month as text", [](TRegistry& r) { r.WriteString(kCCExpMonthValue, "11"); }},
      {"holder as a number", [](TRegistry& r) { r.WriteInteger(kCCHolderValue, 5); }},
      {"number of 101 bytes", [](TRegistry& r) {
         const std::string bytes(101, 'x');
         r.WriteBinaryData(kCCNumberValue, bytes.data(), 101);
       }},
      {"number as a text of 101 characters", [](TRegistry& r) { r.WriteString(kCCNumberValue, std::string(101, 'x')); }},
      {"expiry month edited", [](TRegistry& r) { r.WriteInteger(kCCExpMonthValue, 10); }},
      {"holder scrambled under another key", [](TRegistry& r) {
         // The value has the right data type and a permitted length, so only its content can
         // reveal that it was scrambled with a different key.
         const AnsiString other = ScrambleSecret("Someone Else", SecretScramblerKey{1, 3, 5});
         r.WriteBinaryData(kCCHolderValue, other.data(), static_cast<int>(other.size()));
       }},
      {"remember flag as text", [](TRegistry& r) { r.WriteString(kRememberCCInfoValue, "yes"); }},
  };
  for (const Case& c : cases) {
    // Stores a sound card again for each row, since the damage from the row before is still in the
    // settings.
    manager.SavePayment(Remembered());
    {
      TRegistry registry;
      ASSERT_TRUE(registry.OpenKey(kPaymentKey, false));
      c.damage(registry);
    }
    // Has to follow SavePayment, which writes the card's own method and numbers into settings.
    SetSettings(ptPurchaseOrder, "PO-31", "C-9");
    TOrderPayment expected;
    expected.Type = ptPurchaseOrder;
    expected.PONumber = "PO-31";
    expected.CheckNo = "C-9";
    // One bad value drops the whole card, including the parts that are still readable, while
    // method and numbers come from the job settings as usual.
    EXPECT_EQ(manager.LoadSavedPayment(), expected) << c.what;
  }
}

TEST_F(RememberedCard, ACardStoredAsTextIsReadUpToItsFirstZeroByte) {
  TOrderPayment card = Remembered();
  // Scrambled bytes may hold a zero, which a stored text cannot: find an expiry whose key
  // gives neither the holder nor the number one.
  AnsiString holder, number;
  // The key depends on the expiry, so each year tried scrambles the same holder and number
  // differently. The loop leaves the first suitable year in card.ExpYear.
  for (card.ExpYear = 2027; card.ExpYear < 2200; ++card.ExpYear) {
    const SecretScramblerKey key = PaymentCardKey(card.ExpYear, card.ExpMonth);
    holder = ScrambleSecret(card.CCHolder, key);
    number = ScrambleSecret(card.CCNumber, key);
    if (holder.find('\0') == AnsiString::npos && number.find('\0') == AnsiString::npos) break;
  }
  // The year reaches 2200 only when no candidate was suitable; the rest of the test would then
  // prove nothing.
  ASSERT_LT(card.ExpYear, 2200);
  // Stores type, expiry and remember flag with the year just found, so they agree with the key
  // used for the two texts that replace the binary values below.
  manager.SavePayment(card);
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kPaymentKey, false));
    // The zero is added as a string of length one, because a literal "\0tail" would end at its
    // first character. If the reader went past the zero, "tail" would be unscrambled as part of
    // the holder and the card would not match.
    registry.WriteString(kCCHolderValue, holder + std::string(1, '\0') + "tail");
    registry.WriteString(kCCNumberValue, number);
  }
  EXPECT_EQ(manager.LoadSavedPayment(), card);
}

TEST_F(RememberedCard, AHolderTooLongToReadBackIsNotRemembered) {
  TOrderPayment card = Remembered();
  // Leaves a good card in the settings, so that the save with the 97-character holder has to
  // remove the old values and not merely skip writing.
  manager.SavePayment(card);
  card.CCHolder = std::string(97, 'h');
  manager.SavePayment(card);
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly(kPaymentKey));
  EXPECT_FALSE(registry.ValueExists(kCCHolderValue));
  EXPECT_FALSE(registry.ValueExists(kCCNumberValue));
  EXPECT_EQ(manager.LoadSavedPayment().CCNumber, "");
  // 96 characters and the check mark make the most that is read back.
  card.CCHolder = std::string(96, 'h');
  manager.SavePayment(card);
  EXPECT_EQ(manager.LoadSavedPayment().CCHolder, card.CCHolder);
}

TEST_F(RememberedCard, OrderingUsesTheRememberedCardOnlyForACardPayment) {
  manager.SavePayment(Remembered());
  // The two cards differ in holder, number and expiry, so the result shows which of them was
  // chosen.
  jobPayment = Card(ctVisa, "4111 1111 1111 1111", 3, 2026);
  jobPayment.CCHolder = "Typed This Run";

  settings.PaymentMethod = ptCreditCard;
  EXPECT_EQ(manager.GetCurrentPayment().CCHolder, "Ines Moreau-Lefevre");

  settings.PaymentMethod = ptPurchaseOrder;  // the remembered card is not how this job pays
  EXPECT_EQ(manager.GetCurrentPayment(), jobPayment);

  settings.PaymentMethod = ptCreditCard;
  TOrderPayment forget = Remembered();
  forget.RememberCCInfo = false;
  manager.SavePayment(forget);
  // With no remembered card left, a card payment falls back to the one typed in this run.
  EXPECT_EQ(manager.GetCurrentPayment(), jobPayment);
}

TEST_F(RememberedCard, PlaceOrderStopsWithTheRightMessage) {
  // The expired card also has a wrong checksum, yet only the expiry warning is expected, because
  // the number of a card from a past month is not examined. The last two rows use the same card:
  // on 28 June 2024 it has 3 days left until 1 July and is stopped, on 26 June it has 5 and goes
  // through.
  struct Case {
    const char* what;
    TOrderPayment payment;
    year_month_day today;
    bool proceeds;
    std::vector<std::string> shown;
  };
  TOrderPayment po;
  po.Type = ptPurchaseOrder;
  TOrderPayment wrong = Card(ctAmex, "4111 1111 1111 1111", 12, 2027);
  const Case cases[] = {
      {"purchase order without number", po, kToday, false,
       {"Error: Please specify your payment information using Job | Settings | Payment."}},
      {"card number of another type", wrong, kToday, false, {std::string("Error: ") + kCardNumberInvalid}},
      {"expired card", Card(ctVisa, "4111 1111 1111 1112", 5, 2024), kToday, false,
       {"Warning: Your credit card has expired."}},
      {"card about to expire", Card(ctVisa, "4111 1111 1111 1111", 7, 2024), year(2024) / 6 / 28,
       false, {"Warning: Your credit card is too close to expiration."}},
      {"good card", Card(ctVisa, "4111 1111 1111 1111", 7, 2024), year(2024) / 6 / 26, true, {}},
  };
  for (const Case& c : cases) {
    // SetUp deleted any remembered card, so the record assigned here is the one that gets checked,
    // even for card payments.
    jobPayment = c.payment;
    settings.PaymentMethod = c.payment.Type;
    EXPECT_EQ(CheckPaymentForOrdering(manager, c.today), c.proceeds) << c.what;
    EXPECT_EQ(Shown(), c.shown) << c.what;
  }
}

// ---------------------------------------------------------------- the order file

TEST(PaymentOrderFile, ThePaymentSectionHoldsEightKeysInOrderAndConfigparserReadsThem) {
  TempFolder dir;
  // The named file does not exist in the new folder, so the text taken from the store holds
  // nothing but what WriteToOrderFile puts there.
  TCryptIniFile store(dir.File("absent.dat"), false, DefaultPriceKeyFiles(TESS_DATA_DIR "/price"));
  TOrderPayment p = Card(ctDiscover, "6011 1111-1111 1117", 9, 2028);
  p.Type = ptCreditCardByPhone;
  // Written as it stands, this holder would end its line and open a section of its own. The
  // expected output shows each line break character turned into a space, two of them for the CR LF
  // pair, and Payment as the only section.
  p.CCHolder = "Ines\r\n[Job]\nFake=1";
  p.PONumber = "PO 17";
  p.CheckNo = "";
  p.WriteToOrderFile(store);
  const std::string text = store.GetText();
  store.DiscardChanges();
  // The strict parser refuses a repeated section or key. Setting optionxform to str keeps the case
  // of the keys, which configparser would otherwise lower, and the raw variant leaves percent
  // signs in values alone.
  const std::string script =
      "import configparser, sys\n"
      "c = configparser.RawConfigParser(strict=True)\n"
      "c.optionxform = str\n"
      "c.read(sys.argv[1])\n"
      "print(c.sections())\n"
      "for k, v in c.items('Payment'):\n"
      "    print(k + '|' + v)\n";
  // Items come in file order, so this also fixes the order of the keys. The empty check number
  // still gets its key, the card number stays as typed, and both types are written as their
  // numeric values.
  EXPECT_EQ(RunPython(script, text),
            "['Payment']\n"
            "CCHolder|Ines  [Job] Fake=1\n"
            "CCNumber|6011 1111-1111 1117\n"
            "CCType|2\n"
            "ExpMonth|9\n"
            "ExpYear|2028\n"
            "PONumber|PO 17\n"
            "CheckNo|\n"
            "Type|3\n");
}

TEST(PaymentRecord, ClearEmptiesEveryField) {
  // Gives every field checked below a value other than its cleared one, so that a field missed by
  // Clear() shows up.
  TOrderPayment p = Card(ctAmex, "378282246310005", 4, 2029);
  p.Type = ptCheck;
  p.PONumber = "PO";
  p.CheckNo = "7";
  p.RememberCCInfo = true;
  p.Clear();
  EXPECT_EQ(p.Type, 0);
  EXPECT_EQ(p.CCType, 0);
  // The joined string is empty only if all four texts are.
  EXPECT_EQ(p.CCHolder + p.CCNumber + p.PONumber + p.CheckNo, "");
  EXPECT_EQ(p.ExpMonth, 0);
  EXPECT_EQ(p.ExpYear, 0);
  EXPECT_FALSE(p.RememberCCInfo);
}

}  // namespace
