/*
 * Runs the program's preferences through their whole life: defaults, loading, saving, reloading,
 * dialog editing and lookup by name. Each test works in a private settings folder reached through
 * the global registry manager, so CPreferences objects that are loaded and saved within one test
 * share one store. What was saved is judged from outside, either by reading the file with a
 * separate store object or by replacing the manager and loading new preferences. Further tests
 * cover the scrambling of secrets, the dialog controls stood in for by in-memory fakes, and the
 * values handed on to machine colours and display settings.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "foundation/assertion.h"
#include "foundation/preferences.h"
#include "foundation/registry_manager.h"
#include "foundation/secret_scrambler.h"
#include "foundation/units.h"
#include "support/private_settings.h"

namespace {

// The table's angles are in radians: kPi / 2 is 90 degrees and kPi / 12 is 15 degrees.
const double kPi = 3.14159265358979323846;

// Each test gets its own settings folder and a fresh global registry manager on it.
class PreferencesTest : public ::testing::Test {
protected:
  // The folder member is built before SetUp and destroyed after TearDown, so the manager is
  // created when its folder is already there and is freed before the folder object goes.
  void SetUp() override { CreateRegistryManager(); }
  void TearDown() override { FreeRegistryManager(); }
  // What a later run sees: a new store object reading the file.
  RegistryValues StoredAppSettings() {
    // Going past the global manager matters here: a value that was set but never saved must not
    // show up in the result.
    CSettingsStore fresh(settings_.folder);
    RegistryTree tree = fresh.Snapshot();
    // The snapshot is looked up by normalized key, so the constant has to pass through the same
    // normalization. A key that was never written gives an empty set, which lets callers test for
    // a missing value with count().
    auto it = tree.find(NormalizeRegistryKey(kAppSettingsKey));
    return it == tree.end() ? RegistryValues() : it->second;
  }
  // Restarts the program's side: a new manager and new preferences loaded from the file.
  std::unique_ptr<CPreferences> Restart() {
    // The old manager goes before the new one is created, so nothing it held in memory can answer
    // the load. Preferences objects made earlier stay alive and save through the new manager from
    // then on.
    FreeRegistryManager();
    CreateRegistryManager();
    auto prefs = std::make_unique<CPreferences>();
    prefs->Load();
    return prefs;
  }
  // The folder also holds secret.key, so every test starts without a scrambling key of its own.
  PrivateSettingsFolder settings_{"prefs"};
};

// One double column serves the integer, real, boolean, byte and colour rows. The largest number in
// the table, 0xFFFFFF, is far below 2^53, so no integer loses precision. In string rows the number
// is a filler that is not compared; their default is the empty text.
struct Expected {
  const char* name;
  TRegDataType type;
  double number;  // integers, reals, booleans, bytes (as stored), colours
};

// Every option in registration order: its name, stored type and default as stored.
const Expected kDefaults[] = {
    {"Metric Length System", TRegDataType::rdInteger, 1},
    {"Metric Angles System", TRegDataType::rdInteger, 0},
    {"Paper Color", TRegDataType::rdBinary, 0xFFFFFF},
    {"Selection Color", TRegDataType::rdBinary, 0x0000FF},
    {"Autosave", TRegDataType::rdInteger, 1},
    {"UseSoftwareOGL", TRegDataType::rdInteger, 0},
    {"Autosave interval", TRegDataType::rdInteger, 10},
    {"ReadLastEditedStarting", TRegDataType::rdInteger, 1},
    {"Show Units", TRegDataType::rdInteger, 1},
    {"Thread type", TRegDataType::rdInteger, 0},
    {"Show Grid", TRegDataType::rdInteger, 1},
    {"Bounded Grid", TRegDataType::rdInteger, 0},
    {"Grid Step", TRegDataType::rdReal, 5.08},
    {"Grid Height", TRegDataType::rdReal, 381},
    {"Grid Width", TRegDataType::rdReal, 254},
    {"Chamfer Distance", TRegDataType::rdReal, 1.27},
    {"Fillet Radius", TRegDataType::rdReal, 12.7},
    {"ChamferDistance2D", TRegDataType::rdReal, 12.7},
    {"Line rotate angle", TRegDataType::rdReal, kPi / 2},
    {"ConvertArcToSplines", TRegDataType::rdInteger, 1},
    {"Default machine", TRegDataType::rdInteger, 16},
    {"Smooth lines", TRegDataType::rdInteger, 1},
    {"Horizontal Nudge", TRegDataType::rdReal, 2.54},
    {"Vertical Nudge", TRegDataType::rdReal, 2.54},
    {"Rotate snap angle", TRegDataType::rdReal, kPi / 12},
    {"New contour offset", TRegDataType::rdReal, 1.5875},
    {"New contour direction", TRegDataType::rdInteger, 1},
    {"Circle parameter", TRegDataType::rdInteger, 1},
    {"Mill prepare cutter diameter", TRegDataType::rdReal, 0.5},
    {"Grid setting type", TRegDataType::rdInteger, 0},
    {"Show File Menu Buttons", TRegDataType::rdInteger, 0},
    {"Show Edit Menu Buttons", TRegDataType::rdInteger, 0},
    {"Show large tooltips", TRegDataType::rdInteger, 1},
    {"SMTP address", TRegDataType::rdString, 0},
    {"SMTP port", TRegDataType::rdInteger, 25},
    {"Need SMTP authentication", TRegDataType::rdInteger, 0},
    {"SMTP login", TRegDataType::rdString, 0},
    {"SMTP password", TRegDataType::rdString, 0},
    {"Direct SMTP connections", TRegDataType::rdInteger, 1},
    {"Direct price file updating", TRegDataType::rdInteger, 1},
    {"HTTP proxy server address", TRegDataType::rdString, 0},
    {"HTTP proxy server port", TRegDataType::rdInteger, 0},
    {"Significant digits", TRegDataType::rdInteger, 3},
    {"Text height", TRegDataType::rdReal, 5.08},
    {"Bend Angle", TRegDataType::rdReal, kPi / 2},
    {"Show shapes fitting design", TRegDataType::rdInteger, 1},
    {"Show advanced specs", TRegDataType::rdInteger, 1},
    {"Last executed reserved command", TRegDataType::rdString, 0},
    {"Snap to grid", TRegDataType::rdInteger, 0},
    {"Snap to objects", TRegDataType::rdInteger, 1},
    {"FirstRun", TRegDataType::rdInteger, 1},
    {"LockDrawing", TRegDataType::rdInteger, 0},
    {"Vlgpas", TRegDataType::rdString, 0},
    {"CV_PathToSamples", TRegDataType::rdString, 0},
};

// Pins the registration order, the defaults and the stored form of the options. Renaming an
// option, changing its type or adding one means changing kDefaults and the count of 54 together.
TEST_F(PreferencesTest, FirstStartTakesDefaultsAndTheFirstSaveWritesAllOptions) {
  CPreferences prefs;
  // This has to be an ASSERT: the loop below dereferences each option and indexes the table by the
  // same number, so it must not run with a different count.
  ASSERT_EQ(prefs.GetOptionCount(), 54);
  for (int i = 0; i < 54; ++i) EXPECT_EQ(prefs.GetOption(i)->FValueName, kDefaults[i].name) << i;
  // Valid indexes are 0 to 53. The first one past the end and a negative one both give a null
  // pointer rather than an error.
  EXPECT_EQ(prefs.GetOption(54), nullptr);
  EXPECT_EQ(prefs.GetOption(-1), nullptr);
  // The line width already has its value before Load, unlike the fields that are checked after it.
  EXPECT_EQ(prefs.FDefaultLineWidth, 1);

  prefs.Load();
  EXPECT_DOUBLE_EQ(prefs.FGridStep, 5.08);
  EXPECT_EQ(prefs.FLengthUnit, 1);
  EXPECT_EQ(prefs.FDefaultMachine, 16);
  EXPECT_EQ(prefs.FSMTPPort, 25);
  EXPECT_EQ(prefs.FPaperColor, 0xFFFFFFu);
  EXPECT_TRUE(prefs.FDirectSMTP);
  prefs.Save();

  const RegistryValues stored = StoredAppSettings();
  // The exact size also catches stray values: the loop below would find each expected name but
  // would not notice an extra one.
  EXPECT_EQ(stored.size(), 54u);
  for (const Expected& e : kDefaults) {
    SCOPED_TRACE(e.name);
    auto it = stored.find(e.name);
    ASSERT_NE(it, stored.end());
    EXPECT_EQ(it->first, e.name);  // the exact letter case
    // The type must match before the switch reads the member belonging to that type, so a mismatch
    // ends the test here.
    ASSERT_EQ(it->second.Type, e.type);
    switch (e.type) {
      // Booleans and bytes are stored as integers too: Autosave as 1, Default machine as 16.
      case TRegDataType::rdInteger: EXPECT_EQ(it->second.Integer, e.number); break;
      case TRegDataType::rdReal: EXPECT_NEAR(it->second.Real, e.number, 1e-12); break;
      // This covers the SMTP password as well: an empty secret is stored as empty text, without
      // the check mark that longer ones carry.
      case TRegDataType::rdString: EXPECT_EQ(it->second.Text, ""); break;
      // A colour is stored as the four raw bytes of a 32-bit value in the machine's own byte
      // order. Copying them into an integer avoids a misaligned read and gives 0x00FFFFFF for the
      // paper colour.
      case TRegDataType::rdBinary: {
        ASSERT_EQ(it->second.Data.size(), 4u);
        std::uint32_t c;
        std::memcpy(&c, it->second.Data.data(), 4);
        EXPECT_EQ(c, static_cast<std::uint32_t>(e.number));
        break;
      }
    }
  }
}

// Gives the options values that differ from their defaults, so an option that is not saved or not
// loaded shows up as its default after the restart.
TEST_F(PreferencesTest, EveryOptionRoundTripsThroughTheFile) {
  CPreferences prefs;
  prefs.Load();
  // a value other than the default for each option
  for (auto& option : prefs.FOptions) {
    // For the SMTP port this gives 25 + 1000 = 1025, the number checked by name at the end.
    if (auto* o = dynamic_cast<CIntOption*>(option.get())) o->FValue = o->FDefault + 1000;
    if (auto* o = dynamic_cast<CBoolOption*>(option.get())) o->FValue = !o->FDefault;
    // The sum must be taken back to a byte. Default machine becomes 16 + 200 = 216, which lies
    // above 127 and so also tests the signed storage of bytes.
    if (auto* o = dynamic_cast<CCharOption*>(option.get())) o->FValue = static_cast<std::uint8_t>(o->FDefault + 200);
    // Dividing by three gives values without a short decimal form, such as 5.08 / 3 + 0.1 =
    // 1.79333..., so a store that rounds while writing would be caught. The result equals the
    // default only for a default of 0.15, which no option has.
    if (auto* o = dynamic_cast<CFloatOption*>(option.get())) o->FValue = o->FDefault / 3 + 0.1;
    // The quote, percent sign, backslash and line break are characters a text file format may have
    // to escape. The option's name makes each text different, so swapped values would be noticed.
    if (auto* o = dynamic_cast<CStringOption*>(option.get())) o->FValue = "v " + o->FValueName + " \"%\\\n";
    // An option without a bound field keeps its value in FValue alone. For the others the field
    // must be set as well, because the field is what the program edits and what a read by name
    // answers.
    if (option->FBound == nullptr) continue;
    // FBound is an untyped pointer, so the type in each cast must be exactly that of the field the
    // option class is bound to: 32-bit integer, bool, byte, double or string.
    if (auto* o = dynamic_cast<CIntOption*>(option.get())) *static_cast<std::int32_t*>(o->FBound) = o->FValue;
    if (auto* o = dynamic_cast<CBoolOption*>(option.get())) *static_cast<bool*>(o->FBound) = o->FValue;
    if (auto* o = dynamic_cast<CCharOption*>(option.get())) *static_cast<std::uint8_t*>(o->FBound) = o->FValue;
    if (auto* o = dynamic_cast<CFloatOption*>(option.get())) *static_cast<double*>(o->FBound) = o->FValue;
    if (auto* o = dynamic_cast<CStringOption*>(option.get())) *static_cast<AnsiString*>(o->FBound) = o->FValue;
  }
  // The two colours get their values through their fields, each with different bytes in every
  // position so that a changed byte order would show.
  prefs.FPaperColor = 0x00123456;
  prefs.FSelectionColor = 0x00ABCDEF;
  prefs.Save();

  auto again = Restart();
  // Both objects register their options in the same order, so one index names the same option in
  // each.
  for (int i = 0; i < prefs.GetOptionCount(); ++i) {
    COption* a = prefs.GetOption(i);
    COption* b = again->GetOption(i);
    SCOPED_TRACE(a->FValueName);
    if (auto* o = dynamic_cast<CIntOption*>(a)) {
      EXPECT_EQ(dynamic_cast<CIntOption*>(b)->FValue, o->FValue);
    }
    if (auto* o = dynamic_cast<CBoolOption*>(a)) {
      EXPECT_EQ(dynamic_cast<CBoolOption*>(b)->FValue, o->FValue);
    }
    if (auto* o = dynamic_cast<CCharOption*>(a)) {
      EXPECT_EQ(dynamic_cast<CCharOption*>(b)->FValue, o->FValue);
    }
    if (auto* o = dynamic_cast<CFloatOption*>(a)) {
      // The comparison is exact on purpose: a real must come back from the file with every bit
      // unchanged.
      EXPECT_EQ(dynamic_cast<CFloatOption*>(b)->FValue, o->FValue);
    }
    if (auto* o = dynamic_cast<CStringOption*>(a)) {
      EXPECT_EQ(dynamic_cast<CStringOption*>(b)->FValue, o->FValue);
    }
  }
  EXPECT_EQ(again->FPaperColor, 0x00123456u);
  EXPECT_EQ(again->FSelectionColor, 0x00ABCDEFu);
  EXPECT_EQ(again->FSMTPPort, 1025);
  EXPECT_EQ(again->FDefaultMachine, 216);
  EXPECT_EQ(again->FSMTPPassword, prefs.FSMTPPassword);
}

// A byte is stored as if it were signed: 255 becomes 255 - 256 = -1, while values up to 127 stay
// as they are. Loading takes the low byte again, so -1 reads as 255. Changing either side alone
// would break stored settings.
TEST_F(PreferencesTest, ByteOptionsAreStoredSignExtended) {
  CPreferences prefs;
  prefs.Load();
  prefs.FDefaultMachine = 255;
  prefs.Save();
  EXPECT_EQ(StoredAppSettings().at("Default machine").Integer, -1);
  EXPECT_EQ(Restart()->FDefaultMachine, 255);
}

// A value of the wrong type used to stop loading at that option, leaving every later option at
// zero; now it costs only its own value.
TEST_F(PreferencesTest, AWronglyTypedValueFallsBackToItsDefaultAndLoadingGoesOn) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kAppSettingsKey, true));
    reg.WriteBinaryData("Grid Step", "abcd", 4);  // 4 bytes, not a real
    reg.WriteString("Autosave", "yes");            // not an integer
    reg.WriteInteger("Paper Color", 5);             // not binary
    // The correctly typed values are mixed with the wrong ones so that the checks show loading
    // carrying on past a bad value. The SMTP port and direct SMTP were not written at all and must
    // show their defaults.
    reg.WriteFloat("Grid Height", 100.5);
    reg.WriteInteger("Autosave interval", 7);
    reg.WriteString("Vlgpas", "carried");
  }
  auto prefs = Restart();
  EXPECT_DOUBLE_EQ(prefs->FGridStep, 5.08);
  EXPECT_TRUE(prefs->FAutosave);
  EXPECT_EQ(prefs->FPaperColor, 0xFFFFFFu);
  EXPECT_DOUBLE_EQ(prefs->FGridHeight, 100.5);
  EXPECT_EQ(prefs->FAutosaveInterval, 7);
  EXPECT_EQ(prefs->GetStringOption("Vlgpas"), "carried");
  EXPECT_EQ(prefs->FSMTPPort, 25);
  EXPECT_TRUE(prefs->FDirectSMTP);
  // an 8-byte binary real, as older stores keep them, still reads
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kAppSettingsKey, true));
    const double d = 3.25;
    reg.WriteBinaryData("Grid Width", &d, 8);
  }
  EXPECT_DOUBLE_EQ(Restart()->FGridWidth, 3.25);
}

// Checks that only the password is scrambled, then undoes the scrambling by hand, so the stored
// format is fixed independently of UnscrambleSecret.
TEST_F(PreferencesTest, SecretsAreScrambledWithAPerUserKey) {
  CPreferences prefs;
  prefs.Load();
  prefs.FSMTPLogin = "login-name";
  prefs.FSMTPPassword = "pa55word";
  prefs.SetStringOption("Vlgpas", "plain-text");
  prefs.Save();

  const RegistryValues stored = StoredAppSettings();
  EXPECT_EQ(stored.at("SMTP login").Text, "login-name");
  EXPECT_EQ(stored.at("Vlgpas").Text, "plain-text");
  const AnsiString scrambled = stored.at("SMTP password").Text;
  // The mark TSK1 takes four characters and the password eight, which makes 12.
  EXPECT_EQ(scrambled.size(), 12u);  // the check mark and the text
  EXPECT_EQ(scrambled.find("pa55word"), AnsiString::npos);

  // the key file is owner-only and its key unscrambles the stored text by the scrambler's rule
  struct stat st {};
  ASSERT_EQ(::stat((settings_.folder + "/secret.key").c_str(), &st), 0);
  // Masking with 0777 drops the file type bits and leaves the permissions: read and write for the
  // owner, nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const SecretScramblerKey key = PreferencesSecretKey();
  // An odd multiplier has an inverse modulo 65536, so multiplying by it never maps two states onto
  // one.
  EXPECT_EQ(key.K2 & 1, 1);
  std::uint16_t state = key.K1;
  AnsiString plain;
  for (unsigned char c : scrambled) {
    // Each byte is combined with the high byte of the 16-bit state. With a state of 0x1234, for
    // example, the letter T (0x54) is stored as 0x54 ^ 0x12 = 0x46, and the same operation turns
    // it back.
    plain += static_cast<char>(c ^ (state >> 8));
    // The next state is fed by the scrambled byte, not the plain one, so the reader can follow the
    // same states. The cast keeps the result modulo 65536, and the state has to change after the
    // byte is used.
    state = static_cast<std::uint16_t>((state + c) * key.K2 + key.K3);
  }
  EXPECT_EQ(plain, "TSK1pa55word");
  // the same user keeps the same key; the payment key shares multiplier and increment
  EXPECT_EQ(PreferencesSecretKey(), key);
  EXPECT_EQ(PaymentSecretKey().K2, key.K2);
  EXPECT_EQ(PaymentSecretKey().K3, key.K3);

  EXPECT_EQ(Restart()->FSMTPPassword, "pa55word");
}

// Secrets used to go through a 256-byte buffer and to be cut at a scrambled zero byte.
TEST_F(PreferencesTest, SecretsOfAnyLengthAndContentRoundTrip) {
  CPreferences prefs;
  prefs.Load();
  // The lengths lie on both sides of 256 and well beyond it. After the first pass prefs saves
  // through the manager that Restart created.
  for (std::size_t length : {1u, 255u, 256u, 300u, 4000u}) {
    AnsiString secret;
    // The formula gives bytes from 1 to 255 and never zero: 1, 38, 75 and so on. As 37 and 255
    // share no factor, all 255 values appear before the pattern repeats.
    for (std::size_t i = 0; i < length; ++i) secret += static_cast<char>(1 + (i * 37) % 255);
    prefs.FSMTPPassword = secret;
    prefs.Save();
    EXPECT_EQ(Restart()->FSMTPPassword, secret) << length;
  }
  // scrambled zero bytes survive (probable over so many texts; required when they occur)
  const SecretScramblerKey key = PreferencesSecretKey();
  int zeros = 0;
  for (int n = 0; n < 2000; ++n) {
    AnsiString text = "p" + std::to_string(n * 7919);
    AnsiString s = ScrambleSecret(text, key);
    // Adds one for each text whose scrambled form holds a zero byte, however many it holds. Such a
    // byte appears where a plain byte equals the high byte of the state.
    zeros += s.find('\0') != AnsiString::npos;
    ASSERT_EQ(UnscrambleSecret(s, key), text);
  }
  EXPECT_GT(zeros, 0);
}

// Settings copied from another machine come without the key file their secrets were scrambled
// with: the secret is lost, so it reads as empty (the program asks for it where it needs it)
// and is never unscrambled into noise and saved back as such.
TEST_F(PreferencesTest, SecretWhoseKeyFileIsGoneLoadsEmptyAndIsNotSavedAsGarbage) {
  {
    CPreferences prefs;
    prefs.Load();
    prefs.FSMTPLogin = "login-name";
    prefs.FSMTPPassword = "pa55word";
    prefs.Save();
  }
  const AnsiString storedBefore = StoredAppSettings().at("SMTP password").Text;
  const SecretScramblerKey oldKey = PreferencesSecretKey();
  // Only the key file is removed. The settings file keeps the password scrambled with the old key,
  // as after copying the settings alone.
  ASSERT_EQ(::unlink((settings_.folder + "/secret.key").c_str()), 0);

  std::unique_ptr<CPreferences> prefs = Restart();
  EXPECT_EQ(prefs->FSMTPPassword, "");
  EXPECT_EQ(prefs->FSMTPLogin, "login-name");  // plain settings are untouched
  const SecretScramblerKey newKey = PreferencesSecretKey();
  // Asking for a key when its file is missing creates a new one, so the old text can no longer be
  // read.
  EXPECT_FALSE(newKey == oldKey);
  AnsiString text = "left alone";
  // With the wrong key the check mark does not come out, so the call reports failure and clears
  // its output instead of leaving the caller's text in place.
  EXPECT_FALSE(UnscrambleSecret(storedBefore, newKey, text));
  EXPECT_EQ(text, "");

  // Saved back, the value is the empty secret, not the noise.
  prefs->Save();
  EXPECT_EQ(StoredAppSettings().at("SMTP password").Text, "");
  EXPECT_EQ(Restart()->FSMTPPassword, "");

  // A secret typed again under the new key is kept as usual.
  prefs->FSMTPPassword = "n3w";
  prefs->Save();
  EXPECT_EQ(Restart()->FSMTPPassword, "n3w");
}

// Covers two repairs made when the key is fetched: loose permissions are tightened while the key
// stays the same, and unreadable content is replaced by a new key.
TEST_F(PreferencesTest, ADamagedKeyFileIsReplacedAndALooseOneTightened) {
  const SecretScramblerKey first = PreferencesSecretKey();
  ::chmod((settings_.folder + "/secret.key").c_str(), 0644);
  EXPECT_EQ(PreferencesSecretKey(), first);
  struct stat st {};
  ASSERT_EQ(::stat((settings_.folder + "/secret.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Opening an existing file for writing empties it but keeps its permissions, so the check below
  // shows that the replacement key file is owner-only too.
  FILE* f = std::fopen((settings_.folder + "/secret.key").c_str(), "w");
  std::fputs("garbage", f);
  std::fclose(f);
  const SecretScramblerKey second = PreferencesSecretKey();
  ASSERT_EQ(::stat((settings_.folder + "/secret.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A second fetch must give the same key, which shows that the replacement was written to the
  // file and not just returned.
  EXPECT_EQ(PreferencesSecretKey(), second);
}

// A dialog control held in memory. SetValue does not apply the limits, so when a number comes out
// within min and max, the option's own code has limited it.
class FakeControl : public IOptionControl {
public:
  explicit FakeControl(TKind kind) : kind_(kind) {}
  TKind Kind() const override { return kind_; }
  AnsiString GetText() const override { return text; }
  void SetText(const AnsiString& t) override { text = t; }
  bool GetChecked() const override { return checked; }
  void SetChecked(bool c) override { checked = c; }
  std::int32_t GetValue() const override { return value; }
  void SetValue(std::int32_t v) override { value = v; }
  std::int32_t GetMinValue() const override { return min; }
  std::int32_t GetMaxValue() const override { return max; }
  AnsiString text;
  bool checked = false;
  std::int32_t value = 0, min = 0, max = 0;

private:
  TKind kind_;
};

// Finds controls by exact name and gives null for a name that was not added. The tests add four
// controls but walk through all options, so options must cope with a control that is missing.
class FakeDialog : public IOptionControls {
public:
  IOptionControl* FindControl(const AnsiString& name) override {
    auto it = controls.find(name);
    return it == controls.end() ? nullptr : it->second.get();
  }
  std::map<AnsiString, std::unique_ptr<FakeControl>> controls;
};

TEST_F(PreferencesTest, OptionsTravelToAndFromTheDialogControls) {
  FakeDialog dialog;
  // The map owns the control and the returned pointer is only borrowed. It stays valid while more
  // controls are added, because each control is a separate heap object.
  auto add = [&](const char* name, IOptionControl::TKind kind) {
    dialog.controls[name] = std::make_unique<FakeControl>(kind);
    return dialog.controls[name].get();
  };
  FakeControl* interval = add("AutosaveIntervalEdit", IOptionControl::ckEdit);
  FakeControl* digits = add("SignificantDigitsSpinEdit", IOptionControl::ckSpinEdit);
  FakeControl* autosave = add("AutosaveCheckBox", IOptionControl::ckCheckBox);
  FakeControl* proxy = add("HTTPProxyEdit", IOptionControl::ckEdit);
  digits->min = 1;
  digits->max = 6;
  // The options find their controls through this shared pointer, so it is set before the first
  // transfer and cleared at the end, while the dialog still exists.
  SetPreferencesDialogControls(&dialog);

  CPreferences prefs;
  prefs.Load();
  prefs.FAutosaveInterval = 25;
  prefs.FHTTPProxyAddress = "proxy.local";
  for (auto& o : prefs.FOptions) o->WriteToControl();
  EXPECT_EQ(interval->text, "25");
  EXPECT_EQ(digits->value, 3);
  EXPECT_TRUE(autosave->checked);
  EXPECT_EQ(proxy->text, "proxy.local");

  struct Case {
    const char* typed;
    // Text that is not wholly a number gives the default 10, not the previous 25 and not a leading
    // part: 12x does not become 12. A negative number is accepted, and 99999999999 does not fit 32
    // bits, so it gives the default too.
    int expected;
  } cases[] = {{"15", 15}, {"abc", 10}, {"", 10}, {"12x", 10}, {"-3", -3}, {"99999999999", 10}};
  for (const Case& c : cases) {
    interval->text = c.typed;
    digits->value = 9;  // beyond the spin edit's maximum
    autosave->checked = false;
    for (auto& o : prefs.FOptions) o->ReadFromControl();
    EXPECT_EQ(prefs.FAutosaveInterval, c.expected) << c.typed;
    // The spin edit's limits are 1 and 6, so 9 is brought down to 6, and the -4 below is brought
    // up to 1.
    EXPECT_EQ(prefs.GetIntOption("Significant digits"), 6);
    EXPECT_FALSE(prefs.FAutosave);
  }
  digits->value = -4;
  prefs.FindOption("Significant digits")->ReadFromControl();
  EXPECT_EQ(prefs.GetIntOption("Significant digits"), 1);

  SetPreferencesDialogControls(nullptr);
  prefs.FindOption("Autosave")->ReadFromControl();  // no dialog: nothing changes
  EXPECT_FALSE(prefs.FAutosave);
}

// Follows the cancel path: copy the preferences, edit the originals, copy back. The edits touch
// fields, options set by name, a colour and a machine colour, and Assign has to bring back each of
// them.
TEST_F(PreferencesTest, CancellingTheDialogRestoresEverything) {
  CPreferences global;
  global.MachineColors().AddColor("Laser", 0x0000FF, 0x0000FF);
  global.Load();
  CPreferences snapshot;
  snapshot.Assign(global);

  global.FGridStep = 1;
  global.FSMTPLogin = "changed";
  global.SetBoolOption("Snap to grid", true);
  global.SetRealOption("Line rotate angle", 1.0, false);
  global.FPaperColor = 0;
  // Changing this colour must not reach the snapshot, so Assign has to copy the machine colours
  // rather than share them.
  global.MachineColors().SetItemColor(0, 0x00FF00);

  global.Assign(snapshot);
  EXPECT_DOUBLE_EQ(global.FGridStep, 5.08);
  EXPECT_EQ(global.FSMTPLogin, "");
  EXPECT_FALSE(global.GetBoolOption("Snap to grid"));
  EXPECT_DOUBLE_EQ(global.GetRealOption("Line rotate angle"), kPi / 2);
  EXPECT_EQ(global.FPaperColor, 0xFFFFFFu);
  EXPECT_EQ(global.MachineColors().GetItem(0).Color, 0x0000FFu);
}

TEST_F(PreferencesTest, NamedAccessAndTheSMTPEntry) {
  CPreferences prefs;
  prefs.Load();
  // The last argument decides whether the value is saved at once. With false the bound field
  // changes but the store does not.
  prefs.SetIntOption("SMTP port", 587, false);
  EXPECT_EQ(prefs.FSMTPPort, 587);
  EXPECT_FALSE(StoredAppSettings().count("SMTP port"));
  prefs.SetIntOption("SMTP port", 465, true);  // saved at once
  EXPECT_EQ(StoredAppSettings().at("SMTP port").Integer, 465);

  TSMTPParams params;
  // An address made only of blanks counts as none, so no parameters are given; blanks around a
  // real address do no harm.
  prefs.FSMTPAddress = "   ";
  EXPECT_FALSE(prefs.FillSMTPParams(params));
  prefs.FSMTPAddress = " mail.example ";
  prefs.FNeedSMTPAuthentication = true;
  prefs.FSMTPLogin = "me";
  prefs.FSMTPPassword = "pw";
  EXPECT_TRUE(prefs.FillSMTPParams(params));
  EXPECT_EQ(params.Port, 465);
  EXPECT_TRUE(params.Enabled);
  EXPECT_TRUE(params.NeedAuthentication);
  EXPECT_EQ(params.Login, "me");
  EXPECT_EQ(params.Password, "pw");

  EXPECT_EQ(prefs.GetOrderingMethodsText(),
            "Ordering method: Direct, Price File update method: Direct");
  prefs.FDirectSMTP = false;
  EXPECT_EQ(prefs.GetOrderingMethodsText(),
            "Ordering method: Indirect, Price File update method: Direct");

  // Without the guard an unknown name raises an exception with the plain message Error. While the
  // guard below is alive the failed assertion is thrown under its own type.
  try {
    prefs.GetIntOption("No such option");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Error");
  }
  ScopedThrowingAssertions guard;
  EXPECT_THROW(prefs.GetBoolOption("No such option"), EAssertionFailed);
  EXPECT_THROW(prefs.GetIntOption("Grid Step"), Exception);  // not an integer option
}

TEST_F(PreferencesTest, NamedReadsSeeTheBoundFieldsAsTheDialogLeftThem) {
  // The preferences dialog and the ordering settings write the bound fields directly; a read by
  // name must not answer the value the option held before.
  CPreferences prefs;
  prefs.Load();
  prefs.FDirectPriceFileUpdating = false;
  prefs.FShowGrid = false;
  prefs.FGridStep = 3.5;
  prefs.FAutosaveInterval = 25;
  prefs.FSMTPLogin = "ada";
  EXPECT_FALSE(prefs.GetBoolOption("Direct price file updating"));
  EXPECT_FALSE(prefs.GetBoolOption("Show Grid"));
  EXPECT_DOUBLE_EQ(prefs.GetRealOption("Grid Step"), 3.5);
  EXPECT_EQ(prefs.GetIntOption("Autosave interval"), 25);
  EXPECT_EQ(prefs.GetStringOption("SMTP login"), "ada");
  // An option without a field keeps its own value.
  prefs.SetStringOption("Last executed reserved command", "FAB INFO");
  EXPECT_EQ(prefs.GetStringOption("Last executed reserved command"), "FAB INFO");
}

TEST_F(PreferencesTest, ReloadBoolOptionReadsTheStoreAgain) {
  CPreferences prefs;
  prefs.Load();
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kAppSettingsKey, true));
    reg.WriteInteger("Snap to grid", 5);  // any non-zero is true
  }
  // The store was changed after Load, so the ordinary read still answers from memory.
  // ReloadBoolOption is the one that goes back to the store.
  EXPECT_FALSE(prefs.GetBoolOption("Snap to grid"));
  EXPECT_TRUE(prefs.ReloadBoolOption("Snap to grid"));
}

TEST_F(PreferencesTest, MachineColoursAndDefaultMachineReachTheirOwners) {
  CMachineColorsManager core;
  core.AddColor("Laser", 0x0000FF, 0x0000FF);
  core.AddColor("Mill", 0x00FF00, 0x00FF00);
  // The source is set before the preferences are built, because they already hold both colours
  // right after construction.
  SetCoreMachineColorsSource([&] { return &core; });
  std::vector<int> told;
  SetDefaultMachineListener([&](std::uint8_t type) { told.push_back(type); });

  CPreferences prefs;
  ASSERT_EQ(prefs.MachineColors().GetCount(), 2);
  prefs.Load();
  // Load reports the default machine exactly once, here the default 16.
  EXPECT_EQ(told, std::vector<int>{16});
  prefs.MachineColors().SetItemColor(1, 0x00123456);
  prefs.Save();
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kMachinesColorsKey, false));
    EXPECT_EQ(reg.ReadInteger("Mill"), 0x00123456);
    reg.WriteString("Laser", "red");  // damaged: the default colour
  }
  auto again = Restart();
  EXPECT_EQ(again->MachineColors().GetItem(0).Color, 0x0000FFu);
  EXPECT_EQ(again->MachineColors().GetItem(1).Color, 0x00123456u);
  // Both callbacks refer to local variables of this test, so they are taken out before those
  // variables go.
  SetCoreMachineColorsSource(nullptr);
  SetDefaultMachineListener(nullptr);
}

TEST_F(PreferencesTest, DisplaySettingsFollowThePreferences) {
  CPreferences prefs;
  prefs.Load();
  prefs.FLengthUnit = 0;
  prefs.FAngleUnit = 1;
  prefs.FShowUnits = false;
  // The value is set without saving, so the 5 found below was taken from the preferences in memory
  // and not from the store.
  prefs.SetIntOption("Significant digits", 5, false);
  prefs.ApplyDisplaySettings();
  EXPECT_EQ(CurrentLengthUnit.load(), 0);
  EXPECT_EQ(CurrentAngleUnit.load(), 1);
  EXPECT_FALSE(ShowUnitsSetting.load());
  EXPECT_EQ(AppSignificantDigits.load(), 5);
}

// The global object is already there but has not been loaded. Its grid step is therefore 0, not
// the 5.08 that Load would give, and the check holds only while nothing in this test program has
// loaded it.
TEST_F(PreferencesTest, GlobalPreferencesExistBeforeTheProgramStarts) {
  ASSERT_NE(GlobalPreferences, nullptr);
  EXPECT_EQ(GlobalPreferences->GetOptionCount(), 54);
  EXPECT_EQ(GlobalPreferences->FDefaultLineWidth, 1);
  EXPECT_DOUBLE_EQ(GlobalPreferences->FGridStep, 0);  // zero until the first load
}

}  // namespace
