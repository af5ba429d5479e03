// The encrypted ini store: the price file "zov.dat" is an ASCII-armoured OpenPGP message whose
// plain text is an ini file. The text lives decrypted in memory only; it is decrypted as a whole
// on load and encrypted as a whole on write-back.
//
// Also the small keyed scrambler that secret strings are kept in the settings store with.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/types.h"

// Texts of the store's failures, as the user sees them.
inline constexpr const char* kErrorDecryptingDatFile = "Error decrypting DAT file.";
inline constexpr const char* kDatFileIsIncorrect = "DAT file is incorrect.";
inline constexpr const char* kErrorEncryptingDatFile = "Error encrypting DAT file";
inline constexpr const char* kPriceFileNotSignedText =
    "The price file does not carry a valid signature of the maker's price-signing key.";

// Key files of the price file. None of them is compiled into the program: they are settings
// ("App Settings" values of the same names) whose defaults lie beside the program's data.
//
// A price file is an OpenPGP signed message whose content is the OpenPGP message encrypted to
// the price key. With a signing key file, a file is read only when it carries a signature, and
// every signature it carries is a valid one by a key of that file; the price keys' own secret
// halves ship with the program, so they sign nothing that counts.
struct TPriceKeyFiles {
  AnsiString PublicKeyFile;        // recipient of every write-back of "zov.dat"
  AnsiString FirstSecretKeyFile;   // tried first for "zov.dat", second for any other file
  AnsiString SecondSecretKeyFile;  // tried first for any file not named "zov.dat"
  AnsiString Passphrase;           // of the secret keys; empty when they are not protected
                                   // (stored scrambled, see secret_scrambler.h)
  AnsiString SigningKeyFile;       // the maker's price-signing public key; empty: no signature asked
  // The price-signing secret key a write-back signs with (the maker's own tools and the tests;
  // never a setting of the program, which does not write its price file).
  AnsiString SigningSecretKeyFile;
};

// Settings names of the four values above.
inline constexpr const char* kPricePublicKeyFileSetting = "Price Public Key File";
inline constexpr const char* kPriceFirstSecretKeyFileSetting = "Price First Secret Key File";
inline constexpr const char* kPriceSecondSecretKeyFileSetting = "Price Second Secret Key File";
inline constexpr const char* kPriceKeyPassphraseSetting = "Price Key Passphrase";
inline constexpr const char* kPriceSigningKeyFileSetting = "Price Signing Key File";

// The folder that holds the price file's data: "price" in the program's data folder
// (ProgramDataFolder, system_helpers.h).
AnsiString DefaultPriceDataFolder();
// The key files of the given folder: sample-price-key.pub.asc, sample-price-key.sec.asc and
// sample-price-key-2.sec.asc, no passphrase, and the signing key sample-price-signing-key.pub.asc.
TPriceKeyFiles DefaultPriceKeyFiles(const AnsiString& folder = DefaultPriceDataFolder());
// The key files from the settings store ("App Settings"), each absent value taking its default;
// an empty signing key file also takes its default, so no setting turns the signature off.
TPriceKeyFiles PriceKeyFilesFromSettings();
// The key files that stores made without explicit ones use: PriceKeyFilesFromSettings() read on
// first use, unless set before.
TPriceKeyFiles GetPriceKeyFiles();
void SetPriceKeyFiles(const TPriceKeyFiles& keys);

// Reals in the price file always use "." whatever the user's locale: general format with at
// most 15 significant digits, read back without regard to the process locale.
AnsiString PriceFileFloatToStr(double value);
// False when the text (blanks around it allowed) is not a whole, finite number.
bool PriceFileTextToFloat(const AnsiString& text, double& value);

// The in-memory ini file. Section names and idents are compared without regard to letter case;
// the first section and the first line of a name win.
class TCryptIniFile {
public:
  // Records the path and loads it. Any failure to load propagates and no store is made.
  TCryptIniFile(const AnsiString& path, bool allowPlainText,
                const TPriceKeyFiles& keys = GetPriceKeyFiles());
  // Writes back first when modified.
  virtual ~TCryptIniFile();
  TCryptIniFile(const TCryptIniFile&) = delete;
  TCryptIniFile& operator=(const TCryptIniFile&) = delete;

  const AnsiString& FileName() const { return FPath; }
  bool IsModified() const { return FModified; }

  // LoadFile, then forgets unsaved changes.
  void Reload();
  // Decrypts the file when it exists; otherwise the store becomes empty.
  void LoadFile();
  // Writes the store back to its file, encrypted, whether or not it has changed. The old file
  // is replaced only once the new one is complete on disk.
  virtual void Flush();
  // Forgets unsaved changes so that destroying the store writes nothing.
  void DiscardChanges() { FModified = false; }

  AnsiString ReadStr(const AnsiString& section, const AnsiString& ident,
                     const AnsiString& defaultValue) const;
  std::int32_t ReadInt(const AnsiString& section, const AnsiString& ident,
                       std::int32_t defaultValue) const;
  double ReadReal(const AnsiString& section, const AnsiString& ident, double defaultValue) const;
  void WriteStr(const AnsiString& section, const AnsiString& ident, const AnsiString& value);
  void WriteInt(const AnsiString& section, const AnsiString& ident, std::int32_t value);
  // Replaces the lines of the section (the first of the name; a new one at the end when there is
  // none). A line without "=" continues the line before it. A line that could not be stored,
  // or an ident given twice, refuses the whole write before anything changes.
  void WriteSection(const AnsiString& section, const std::vector<AnsiString>& lines);
  void ReadSectionLines(const AnsiString& section, std::vector<AnsiString>& lines) const;
  void ReadSectionIdents(const AnsiString& section, std::vector<AnsiString>& idents) const;
  bool HasValue(const AnsiString& section, const AnsiString& ident) const;
  void DeleteSection(const AnsiString& section);
  bool SectionExists(const AnsiString& section) const;
  // The names of the sections in order, a repeated name as often as it appears.
  std::vector<AnsiString> ReadSections() const;
  // Data tables report their field changes here when their change log is on; nothing is kept.
  void LogChange(const AnsiString& logName, const AnsiString& fieldText, const AnsiString& newValue,
                 const AnsiString& oldValue, const AnsiString& recordText);
  // A write to a read-only store is an internal error.
  void CheckWritable() const;
  // Throws unless the line "ident=value" of the section, written out and read again, gives back
  // the same section, ident and value.
  static void CheckStorable(const AnsiString& section, const AnsiString& ident, const AnsiString& value);

  // The ini text of the model: "[name]", its lines, an empty line; every line ends in CR LF.
  AnsiString GetText() const;
  // Replaces every section by those of the text.
  void SetText(const AnsiString& text);

  // Set by the price-file manager once its start-up checks have passed.
  bool FReadOnly = false;

private:
  struct Section {
    AnsiString Name;
    std::vector<AnsiString> Lines;
  };
  const Section* FindSection(const AnsiString& name) const;
  Section* FindSection(const AnsiString& name);
  void ReadEncryptedFile();
  void WriteEncryptedFile();
  const TPriceKeyFiles& KeysFor() const { return FKeys; }

  AnsiString FPath;
  std::vector<Section> FSections;
  bool FModified = false;
  bool FAllowPlainText = false;
  AnsiString FUpperName;
  TPriceKeyFiles FKeys;
};

// Opens the price file into the given store pointer: 0 opened, 1 no file at the path (the store
// is dropped), 2 the file could not be read (the store is dropped). A store already open on
// the same path is reloaded. Dropped stores are not written back; no message is shown.
int OpenCryptIniFile(std::unique_ptr<TCryptIniFile>& store, const AnsiString& path);
// The data tables' apply-updates.
void FlushCryptIniFile(TCryptIniFile& store);

// Decryption and encryption of whole buffers, used by the store. Decrypt tries the secret keys
// in the order given; it returns false when neither decrypts. An OpenPGP message that
// decrypts to nothing yields true with an empty output and produced false.
bool DecryptPriceBuffer(const AnsiString& input, const std::vector<AnsiString>& secretKeyFiles,
                        const AnsiString& passphrase, AnsiString& output, bool& produced);
// Armoured unless told otherwise.
bool EncryptPriceBuffer(const AnsiString& text, const AnsiString& publicKeyFile, AnsiString& output,
                        bool armoured = true);
// True only when the message (armoured or binary) is a signed message that holds at least one
// signature and every one of them is valid and made by a key of the public key file; the signed
// content then goes to `content`. An encrypted message is not opened.
bool VerifySignedMessage(const AnsiString& message, const AnsiString& publicKeyFile, AnsiString& content);
// The armoured signed message holding the data, signed by the secret key of the file.
bool SignMessage(const AnsiString& data, const AnsiString& secretKeyFile, const AnsiString& passphrase,
                 AnsiString& output);
// True only when the detached OpenPGP signature (armoured or binary) holds at least one
// signature and every one of them verifies the data with a key of the public key file.
bool VerifyDetachedSignature(const AnsiString& data, const AnsiString& signature,
                             const AnsiString& publicKeyFile);

// The keyed output-feedback scrambler of secret strings: k1 is the initial state, k2 the
// multiplier and k3 the increment (all modulo 65536). ScrambleString and UnscrambleString stop
// at the first zero byte of their input; UnscrambleBuffer takes exactly the given bytes.
AnsiString ScrambleString(const AnsiString& text, std::uint16_t k1, std::uint16_t k2,
                          std::uint16_t k3);
AnsiString UnscrambleString(const AnsiString& scrambled, std::uint16_t k1, std::uint16_t k2,
                            std::uint16_t k3);
AnsiString UnscrambleBuffer(const char* bytes, std::size_t length, std::uint16_t k1,
                            std::uint16_t k2, std::uint16_t k3);
