#include "foundation/crypt_ini.h"
#include "foundation/secret_scrambler.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>

#include "foundation/assertion.h"
#include "foundation/registry_manager.h"
#include "price_file_fixture.h"

using namespace price_test;

namespace {

std::string KeyFile(const std::string& name) { return SampleFolder() + "/" + name; }

// A price file made by gpg, not by the program, from the sample ini text.
std::string GpgPriceFile(const TempFolder& dir, const std::string& name,
                         const std::string& publicKey = "sample-price-key.pub.asc") {
  std::string path = dir.File(name);
  EXPECT_TRUE(Gpg("encrypt", KeyFile(publicKey), SampleFolder() + "/zov.ini", path));
  return path;
}

// gpg's own check of a signed price file, with nothing but the public signing key: its exit code.
int RunGpgVerify(const std::string& path) {
  TempFolder home;
  const std::string gpg = "gpg --homedir " + home.Path() + " --batch --quiet --no-tty ";
  const int imported = std::system((gpg + "--import " + KeyFile("sample-price-signing-key.pub.asc") + " 2>/dev/null").c_str());
  const int verified = std::system((gpg + "--verify " + path + " 2>/dev/null").c_str());
  std::system(("gpgconf --homedir " + home.Path() + " --kill all 2>/dev/null").c_str());
  return imported != 0 ? -1 : verified;
}

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(CryptIniFile, OpensAPriceFileEncryptedByGpg) {
  TempFolder dir;
  std::string path = GpgPriceFile(dir, "zov.dat");
  TCryptIniFile store(path, false, SampleKeys());
  EXPECT_EQ(store.ReadStr("General", "PriceFileVersion", ""), "112");
  EXPECT_EQ(store.ReadInt("general", "CURZOVDATVERSION", 0), 58);
  EXPECT_DOUBLE_EQ(store.ReadReal("General", "DizuRupeeExchangeRate", 0), 45.5);
  EXPECT_EQ(store.GetText(), SampleModelText());
  EXPECT_FALSE(store.IsModified());
}

TEST(CryptIniFile, CommittedSamplePriceFileMatchesItsIniText) {
  TCryptIniFile store(SampleFolder() + "/zov.dat", false, SampleKeys());
  EXPECT_EQ(store.GetText(), SampleModelText());
}

TEST(CryptIniFile, WriteBackDecryptsWithGpgToTheSameText) {
  TempFolder dir;
  std::string path = GpgPriceFile(dir, "zov.dat");
  std::string expected;
  {
    TCryptIniFile store(path, false, SampleKeys());
    store.WriteStr("General", "PriceFileVersion", "113");
    store.WriteInt("NewSection", "Answer", 42);
    expected = store.GetText();
    store.Flush();
    EXPECT_FALSE(store.IsModified());
  }
  std::string plain = dir.File("plain.ini");
  ASSERT_TRUE(Gpg("decrypt", KeyFile("sample-price-key.sec.asc"), path, plain));
  EXPECT_EQ(ReadFile(plain), expected);
  EXPECT_NE(expected.find("[NewSection]\r\nAnswer=42\r\n\r\n"), std::string::npos);

  // Only the price file and gpg's output are left: the temporary file took the old name.
  std::filesystem::remove(plain);
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);

  TCryptIniFile again(path, false, SampleKeys());
  EXPECT_EQ(again.GetText(), expected);
}

TEST(CryptIniFile, DestructorWritesBackAModifiedStore) {
  TempFolder dir;
  std::string path = GpgPriceFile(dir, "ZOV.DAT");  // any letter case picks the same keys
  {
    TCryptIniFile store(path, false, SampleKeys());
    store.WriteStr("General", "UploadingDate", "12/31/2024");
  }
  TCryptIniFile again(path, false, SampleKeys());
  EXPECT_EQ(again.ReadStr("General", "UploadingDate", ""), "12/31/2024");
}

TEST(CryptIniFile, FailedWriteBackLeavesTheOldFile) {
  TempFolder dir;
  std::string path = GpgPriceFile(dir, "zov.dat");
  std::string before = ReadFile(path);
  TPriceKeyFiles keys = SampleKeys();
  keys.PublicKeyFile = dir.File("no-such-key.asc");
  TCryptIniFile store(path, false, keys);
  store.WriteStr("General", "PriceFileVersion", "1");
  EXPECT_EQ(ErrorOf([&] { store.Flush(); }), kErrorEncryptingDatFile);
  EXPECT_TRUE(store.IsModified());
  store.DiscardChanges();
  EXPECT_EQ(ReadFile(path), before);
}

TEST(CryptIniFile, FileForTheSecondKeyOpensThroughTheSecondAttempt) {
  TempFolder dir;
  // zov.dat tries the first key first, so a file for the second key needs the second attempt.
  std::string path = GpgPriceFile(dir, "zov.dat", "sample-price-key-2.pub.asc");
  TCryptIniFile store(path, false, SampleKeys());
  EXPECT_EQ(store.ReadStr("General", "PriceFileVersion", ""), "112");

  // Without the second key the same file cannot be read.
  TPriceKeyFiles onlyFirst = SampleKeys();
  onlyFirst.SecondSecretKeyFile = dir.File("missing.sec.asc");
  EXPECT_EQ(ErrorOf([&] { TCryptIniFile s(path, false, onlyFirst); }), kErrorDecryptingDatFile);

  // Any other name tries the second key first and falls back to the first one.
  std::string other = GpgPriceFile(dir, "other.dat");
  TCryptIniFile otherStore(other, false, SampleKeys());
  EXPECT_EQ(otherStore.ReadInt("General", "PriceFileVersion", 0), 112);
  TPriceKeyFiles onlySecond = SampleKeys();
  onlySecond.FirstSecretKeyFile = dir.File("missing.sec.asc");
  EXPECT_EQ(ErrorOf([&] { TCryptIniFile s(other, false, onlySecond); }), kErrorDecryptingDatFile);
  // Nothing to encrypt a store other than the price file to.
  EXPECT_EQ(ErrorOf([&] { otherStore.Flush(); }), kErrorEncryptingDatFile);
}

TEST(CryptIniFile, WrongOrCorruptFilesAreNotDecrypted) {
  TempFolder dir;
  std::string good = ReadFile(GpgPriceFile(dir, "good.dat"));
  std::string truncated = good.substr(0, good.size() / 2) + "\n-----END PGP MESSAGE-----\n";
  std::string flipped = good;
  flipped[good.size() / 2] = flipped[good.size() / 2] == 'A' ? 'B' : 'A';
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"truncated", truncated},
      {"flipped", flipped},
      {"garbage", std::string("\x85\x01\x02\x03garbage", 11)},
      {"plain ini", "[General]\r\nPriceFileVersion=1\r\n"},
      {"empty armour", "-----BEGIN PGP MESSAGE-----\n\n-----END PGP MESSAGE-----\n"},
  };
  // The decryption itself, with no signature asked; with one, none of them is even opened.
  TPriceKeyFiles noSignature = SampleKeys();
  noSignature.SigningKeyFile.clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.File("zov.dat");
    WriteFile(path, c.bytes);
    EXPECT_EQ(ErrorOf([&] { TCryptIniFile s(path, false, noSignature); }), kErrorDecryptingDatFile);
    EXPECT_EQ(ErrorOf([&] { TCryptIniFile s(path, false, SampleKeys()); }), kPriceFileNotSignedText);
  }
}

// Only the maker's signature opens a price file. The price keys' own secret halves ship with the
// program, so a file they sign counts as unsigned; so does a signed file changed afterwards.
TEST(CryptIniFile, APriceFileIsReadOnlyWithAValidSignatureOfThePriceSigningKey) {
  TempFolder dir;
  const std::string ini = SampleFolder() + "/zov.ini";
  const std::string pub = KeyFile("sample-price-key.pub.asc");
  std::string signedFile = dir.File("signed.dat");
  ASSERT_TRUE(Gpg("encrypt", pub, ini, signedFile));
  std::string altered = ReadFile(signedFile);
  const std::size_t middle = altered.find('\n', altered.size() / 2) + 1;
  altered[middle] = altered[middle] == 'A' ? 'B' : 'A';
  std::string version999 = dir.File("version999.ini");
  WriteFile(version999, "[General]\r\nCurZovDatVersion=999\r\n");
  struct Case {
    const char* name;
    std::string input;   // the plain text, or empty for the bytes below
    std::string signer;  // "none": unsigned
    std::string bytes;
    bool opens;
  } cases[] = {
      {"signed by the sample price-signing key", ini, "", "", true},
      {"encrypted, unsigned", ini, "none", "", false},
      {"a bare version line, unsigned", version999, "none", "", false},
      {"signed by a foreign key", ini, ForeignSigningSecretKey(), "", false},
      {"signed by the shipped price key", ini, KeyFile("sample-price-key.sec.asc"), "", false},
      {"signed, then altered", "", "", altered, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("zov.dat");
    if (c.input.empty()) {
      WriteFile(path, c.bytes);
    } else {
      ASSERT_TRUE(Gpg("encrypt", pub, c.input, path, c.signer));
    }
    const std::string error = ErrorOf([&] {
      TCryptIniFile s(path, false, SampleKeys());
      EXPECT_EQ(s.GetText(), SampleModelText());
    });
    EXPECT_EQ(error, c.opens ? "" : kPriceFileNotSignedText);
  }
  // The committed sample passes gpg's own check with nothing but the public signing key.
  EXPECT_EQ(RunGpgVerify(SampleFolder() + "/zov.dat"), 0);
}

// A write-back is signed as the maker signs, so it reads again and gpg verifies it; without the
// signing secret nothing is written, since an unsigned file would not be read again.
TEST(CryptIniFile, AWriteBackIsSignedOrNotMadeAtAll) {
  TempFolder dir;
  std::string path = GpgPriceFile(dir, "zov.dat");
  {
    TCryptIniFile store(path, false, SampleKeys());
    store.WriteStr("General", "PriceFileVersion", "113");
    store.Flush();
  }
  EXPECT_EQ(RunGpgVerify(path), 0);
  EXPECT_EQ(TCryptIniFile(path, false, SampleKeys()).ReadInt("General", "PriceFileVersion", 0), 113);

  const std::string before = ReadFile(path);
  TPriceKeyFiles noSecret = SampleKeys();
  noSecret.SigningSecretKeyFile.clear();
  TCryptIniFile store(path, false, noSecret);
  store.WriteStr("General", "PriceFileVersion", "114");
  EXPECT_EQ(ErrorOf([&] { store.Flush(); }), kErrorEncryptingDatFile);
  store.DiscardChanges();
  EXPECT_EQ(ReadFile(path), before);
}

TEST(CryptIniFile, PlainTextOnlyWhereAllowed) {
  TempFolder dir;
  std::string path = dir.File("settings.ini");
  WriteFile(path, "[General]\nPriceFileVersion=7\n");
  TPriceKeyFiles noSignature = SampleKeys();
  noSignature.SigningKeyFile.clear();
  TCryptIniFile store(path, true, noSignature);
  EXPECT_EQ(store.ReadInt("General", "PriceFileVersion", 0), 7);

  // A message that decrypts to nothing is no price file.
  std::string emptyPlain = dir.File("empty.txt");
  WriteFile(emptyPlain, "");
  std::string emptyDat = dir.File("zov.dat");
  ASSERT_TRUE(Gpg("encrypt", KeyFile("sample-price-key.pub.asc"), emptyPlain, emptyDat));
  EXPECT_EQ(ErrorOf([&] { TCryptIniFile s(emptyDat, false, SampleKeys()); }), kDatFileIsIncorrect);
}

TEST(CryptIniFile, OpenCryptIniFileResults) {
  TempFolder dir;
  TPriceKeyFiles saved = GetPriceKeyFiles();
  SetPriceKeyFiles(SampleKeys());
  std::unique_ptr<TCryptIniFile> store;

  EXPECT_EQ(OpenCryptIniFile(store, dir.File("zov.dat")), 1);
  EXPECT_EQ(store, nullptr);

  std::string path = GpgPriceFile(dir, "zov.dat");
  EXPECT_EQ(OpenCryptIniFile(store, path), 0);
  ASSERT_NE(store, nullptr);
  TCryptIniFile* first = store.get();

  // The same path again reloads the same store: unsaved changes are dropped.
  store->WriteStr("General", "PriceFileVersion", "999");
  EXPECT_EQ(OpenCryptIniFile(store, path), 0);
  EXPECT_EQ(store.get(), first);
  EXPECT_EQ(store->ReadStr("General", "PriceFileVersion", ""), "112");

  // A file that has become unreadable drops the store without writing it back.
  std::string good = ReadFile(path);
  std::string broken = "-----BEGIN PGP MESSAGE-----\nbroken\n-----END PGP MESSAGE-----\n";
  store->WriteStr("General", "PriceFileVersion", "999");
  WriteFile(path, broken);
  EXPECT_EQ(OpenCryptIniFile(store, path), 2);
  EXPECT_EQ(store, nullptr);
  EXPECT_EQ(ReadFile(path), broken);

  // Another path replaces the store; the old one is written back when it has changes.
  WriteFile(path, good);
  ASSERT_EQ(OpenCryptIniFile(store, path), 0);
  store->WriteStr("General", "PriceFileVersion", "998");
  std::filesystem::create_directory(dir.File("other"));
  std::string other = GpgPriceFile(dir, "other/zov.dat");
  EXPECT_EQ(OpenCryptIniFile(store, other), 0);
  EXPECT_EQ(store->FileName(), other);
  EXPECT_EQ(TCryptIniFile(path, false, SampleKeys()).ReadInt("General", "PriceFileVersion", 0), 998);

  // A missing file drops the store too.
  EXPECT_EQ(OpenCryptIniFile(store, dir.File("none/zov.dat")), 1);
  EXPECT_EQ(store, nullptr);
  SetPriceKeyFiles(saved);
}

TEST(CryptIniFile, TextToModelAndBack) {
  TempFolder dir;
  TCryptIniFile store(dir.File("zov.dat"), false, SampleKeys());
  store.SetText(
      "dropped=before any header\r\n"
      "[One]\r\n"
      "a=1\n"
      "; a comment\r"
      "\r\n"
      "b=x=y\r\n"
      "no equals sign\n"
      "[Two]\n"
      "[one]\n"
      "a=hidden\n");
  EXPECT_EQ(store.GetText(),
            "[One]\r\na=1\r\nb=x=y\r\nno equals sign\r\n\r\n"
            "[Two]\r\n\r\n"
            "[one]\r\na=hidden\r\n\r\n");
  EXPECT_EQ(store.ReadStr("ONE", "A", "-"), "1");  // the first section of the name wins
  EXPECT_EQ(store.ReadStr("One", "b", "-"), "x=y");
  EXPECT_EQ(store.ReadStr("One", "c", "-"), "-");
  EXPECT_EQ(store.ReadStr("Three", "a", "-"), "-");
  std::vector<AnsiString> idents;
  store.ReadSectionIdents("one", idents);
  EXPECT_EQ(idents, (std::vector<AnsiString>{"a", "b", "no equals sign"}));
  EXPECT_TRUE(store.HasValue("One", "B"));
  EXPECT_FALSE(store.HasValue("One", "no equals sign"));
}

TEST(CryptIniFile, ReadIntAndReadReal) {
  TempFolder dir;
  TCryptIniFile store(dir.File("zov.dat"), false, SampleKeys());
  store.SetText(
      "[S]\nhex=0x1F\nneg=-12\nplus=+7\ntrail=12ab\nempty=\nbig=99999999999\n"
      "r=2.5\nre=1e3\nrbad=abc\nrcomma=2,5\nrneg=-0.25\n");
  struct IntCase {
    const char* ident;
    std::int32_t expected;
  } ints[] = {{"hex", 31}, {"neg", -12}, {"plus", 7}, {"trail", -5},
              {"empty", -5}, {"big", -5}, {"missing", -5}};
  for (const IntCase& c : ints) {
    EXPECT_EQ(store.ReadInt("S", c.ident, -5), c.expected) << c.ident;
  }

  // Reals use "." whatever the process locale says, and the locale is left alone.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  struct RealCase {
    const char* ident;
    double expected;
  } reals[] = {{"r", 2.5},    {"re", 1000}, {"rbad", 0.0},   {"rcomma", 0.0},
               {"empty", 0.0}, {"rneg", -0.25}, {"missing", 7.75}};
  for (const RealCase& c : reals) {
    EXPECT_DOUBLE_EQ(store.ReadReal("S", c.ident, 7.75), c.expected) << c.ident;
  }
  EXPECT_EQ(PriceFileFloatToStr(0.1 + 0.2), "0.3");
  EXPECT_EQ(PriceFileFloatToStr(-2.5), "-2.5");
  if (comma) {
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(CryptIniFile, ReadRealTakesNoWordForANumber) {
  TempFolder dir;
  TCryptIniFile store(dir.File("zov.dat"), false, SampleKeys());
  const char* words[] = {"nan", "NAN", "inf", "-INFINITY", "+inf", "Infinity", "nan(0x1)", "1e999", "-1e999"};
  std::string text = "[S]\n";
  for (const char* word : words) text += std::string("k") + word + "=" + word + "\n";
  store.SetText(text);
  for (const char* word : words) {
    const double value = store.ReadReal("S", std::string("k") + word, 7.75);
    EXPECT_EQ(value, 0.0) << word;
  }
  // The same words are refused by the shared reader itself.
  double value = 3.0;
  EXPECT_FALSE(PriceFileTextToFloat("inf", value));
  EXPECT_FALSE(PriceFileTextToFloat(" nan ", value));
  EXPECT_EQ(value, 3.0);
  EXPECT_TRUE(PriceFileTextToFloat(" 1.5e3 ", value));
  EXPECT_EQ(value, 1500.0);
}

TEST(CryptIniFile, WriteSectionJoinsContinuationLines) {
  TempFolder dir;
  TCryptIniFile store(dir.File("zov.dat"), false, SampleKeys());
  store.WriteStr("T", "old", "gone");
  store.WriteSection("T", {"1=a;b", "continued", "2=c", "tail1", "tail2"});
  std::vector<AnsiString> lines;
  store.ReadSectionLines("T", lines);
  EXPECT_EQ(lines, (std::vector<AnsiString>{"1=a;bcontinued", "2=ctail1tail2"}));
  store.WriteSection("U", {"no ident here", "3=d"});
  store.ReadSectionLines("U", lines);
  EXPECT_EQ(lines, (std::vector<AnsiString>{"3=d"}));
  EXPECT_TRUE(store.IsModified());
}

TEST(CryptIniFile, WritesRefusedWhenTheyWouldBreakTheFile) {
  TempFolder dir;
  TCryptIniFile store(dir.File("zov.dat"), false, SampleKeys());
  EXPECT_THROW(store.WriteStr("S", "a", "two\r\nlines"), Exception);
  EXPECT_THROW(store.WriteStr("S", "a=b", "x"), Exception);
  EXPECT_FALSE(store.SectionExists("S"));
}

TEST(CryptIniFile, ReadOnlyStoreRefusesWritesButReads) {
  TempFolder dir;
  TCryptIniFile store(dir.File("zov.dat"), false, SampleKeys());
  store.WriteStr("S", "a", "1");
  store.FReadOnly = true;
  ScopedThrowingAssertions throwing;
  EXPECT_THROW(store.WriteStr("S", "a", "2"), EAssertionFailed);
  EXPECT_THROW(store.WriteSection("S", {"a=2"}), EAssertionFailed);
  EXPECT_THROW(store.DeleteSection("S"), EAssertionFailed);
  EXPECT_NE(LastAssertionText().find("!FReadOnly"), std::string::npos);
  EXPECT_EQ(store.ReadStr("S", "a", ""), "1");
  store.DiscardChanges();
}

TEST(CryptIniFile, KeyFilesAreSettingsWithDefaultsBesideTheData) {
  TPriceKeyFiles keys = DefaultPriceKeyFiles("/opt/tess/data/price");
  EXPECT_EQ(keys.PublicKeyFile, "/opt/tess/data/price/sample-price-key.pub.asc");
  EXPECT_EQ(keys.FirstSecretKeyFile, "/opt/tess/data/price/sample-price-key.sec.asc");
  EXPECT_EQ(keys.SecondSecretKeyFile, "/opt/tess/data/price/sample-price-key-2.sec.asc");
  EXPECT_EQ(keys.Passphrase, "");
  EXPECT_EQ(keys.SigningKeyFile, "/opt/tess/data/price/sample-price-signing-key.pub.asc");
  // The program signs nothing: the signing secret is no key file of its own.
  EXPECT_EQ(keys.SigningSecretKeyFile, "");
  // The program finds its own data folder from where it runs.
  EXPECT_TRUE(std::filesystem::exists(DefaultPriceDataFolder() + "/sample-price-key.pub.asc"))
      << DefaultPriceDataFolder();
  EXPECT_TRUE(std::filesystem::exists(DefaultPriceKeyFiles().SigningKeyFile));
}

TEST(CryptIniFile, KeyFilesComeFromTheAppSettings) {
  TPriceKeyFiles defaults = DefaultPriceKeyFiles();
  {
    CRegistryManager settings(kAppSettingsKey, true);
    settings.DeleteValue(kPricePublicKeyFileSetting);
    settings.DeleteValue(kPriceSecondSecretKeyFileSetting);
    settings.WriteString(kPriceFirstSecretKeyFileSetting, "/keys/first.asc");
    settings.WriteString(kPriceKeyPassphraseSetting,
                         ScrambleSecret("from settings", PreferencesSecretKey()));
  }
  TPriceKeyFiles keys = PriceKeyFilesFromSettings();
  EXPECT_EQ(keys.PublicKeyFile, defaults.PublicKeyFile);
  EXPECT_EQ(keys.FirstSecretKeyFile, "/keys/first.asc");
  EXPECT_EQ(keys.SecondSecretKeyFile, defaults.SecondSecretKeyFile);
  EXPECT_EQ(keys.Passphrase, "from settings");
  EXPECT_EQ(keys.SigningKeyFile, defaults.SigningKeyFile);
  CRegistryManager settings(kAppSettingsKey, true);
  // The signing key is a setting too; an empty one cannot switch the signature off.
  settings.WriteString(kPriceSigningKeyFileSetting, "/keys/signing.asc");
  EXPECT_EQ(PriceKeyFilesFromSettings().SigningKeyFile, "/keys/signing.asc");
  settings.WriteString(kPriceSigningKeyFileSetting, "");
  EXPECT_EQ(PriceKeyFilesFromSettings().SigningKeyFile, defaults.SigningKeyFile);
  settings.DeleteValue(kPriceSigningKeyFileSetting);
  // A passphrase scrambled under another user's key cannot be read: it is empty, not noise.
  SecretScramblerKey other = PreferencesSecretKey();
  other.K1 ^= 0x5555;
  settings.WriteString(kPriceKeyPassphraseSetting, ScrambleSecret("from elsewhere", other));
  EXPECT_EQ(PriceKeyFilesFromSettings().Passphrase, "");
  settings.DeleteValue(kPriceFirstSecretKeyFileSetting);
  settings.DeleteValue(kPriceKeyPassphraseSetting);
}

TEST(Scrambler, RoundTrips) {
  const std::uint16_t k1 = 0x1234, k2 = 0x5BD1, k3 = 0x7A3F;
  for (std::string text : {std::string(""), std::string("a"), std::string("smtp-pass word 123"),
                           std::string(200, 'z')}) {
    AnsiString scrambled = ScrambleString(text, k1, k2, k3);
    ASSERT_EQ(scrambled.size(), text.size());
    EXPECT_EQ(UnscrambleBuffer(scrambled.data(), scrambled.size(), k1, k2, k3), text);
    if (std::memchr(scrambled.data(), 0, scrambled.size()) == nullptr) {
      EXPECT_EQ(UnscrambleString(scrambled, k1, k2, k3), text);
    }
  }
  // Hand-worked: state 0x1234 -> first byte 'A' (0x41) ^ 0x12 = 0x53; the state then takes the
  // scrambled byte: (0x1234 + 0x53) * 0x5BD1 + 0x7A3F = 0x9776 (mod 65536), so the second
  // byte is 'B' (0x42) ^ 0x97 = 0xD5.
  EXPECT_EQ(ScrambleString("A", k1, k2, k3), "\x53");
  EXPECT_EQ(ScrambleString("AB", k1, k2, k3), "\x53\xD5");
  EXPECT_EQ(UnscrambleString("\x53\xD5", k1, k2, k3), "AB");
  // Scrambling stops at a zero byte of the input.
  EXPECT_EQ(ScrambleString(std::string("ab\0cd", 5), k1, k2, k3).size(), 2u);
}

TEST(CryptIniFile, PriceFileNameInAnyLetterCaseIsThePriceFile) {
  TempFolder dir;
  for (const char* name : {"ZOV.DAT", "Zov.Dat"}) {
    std::string path = GpgPriceFile(dir, name);
    TCryptIniFile store(path, false, SampleKeys());
    EXPECT_EQ(store.ReadInt("General", "PriceFileVersion", 0), 112) << name;
    // Only the price file has a recipient to write back to.
    store.WriteStr("General", "UploadingDate", "01/02/2025");
    EXPECT_NO_THROW(store.Flush()) << name;
    std::string plain = dir.File(std::string(name) + ".txt");
    ASSERT_TRUE(Gpg("decrypt", KeyFile("sample-price-key.sec.asc"), path, plain)) << name;
    EXPECT_NE(ReadFile(plain).find("UploadingDate=01/02/2025\r\n"), std::string::npos) << name;
  }
}

TEST(CryptIniFile, PlainTextOverTenTimesTheFileIsRefused) {
  TempFolder dir;
  // A compressed message whose text is far larger than the file: the decryption output is
  // capped at ten times the input, so it cannot fill memory.
  std::string plain = dir.File("big.ini");
  WriteFile(plain, "[General]\r\nPriceFileVersion=1\r\n;" + std::string(400000, 'a') + "\r\n");
  std::string path = dir.File("zov.dat");
  ASSERT_TRUE(Gpg("encrypt", KeyFile("sample-price-key.pub.asc"), plain, path));
  if (ReadFile(path).size() * 10 >= ReadFile(plain).size()) GTEST_SKIP() << "gpg did not compress";
  EXPECT_EQ(ErrorOf([&] { TCryptIniFile s(path, false, SampleKeys()); }), kErrorDecryptingDatFile);
}
