/*
 * Keeps an ini-style store of named sections and "ident=value" lines in memory and on disk as an
 * OpenPGP message. Loading reads the file, checks the signature when a signing key file is set,
 * decrypts with up to two secret keys and splits the text into sections; reads and edits then work
 * on those sections alone. Writing goes the other way: join, encrypt, sign, then replace the file
 * through a temporary one. Edits reach the disk only through a flush or the destructor, which
 * writes a modified store back. The key file names are shared program-wide behind a mutex.
 */
#include "foundation/crypt_ini.h"

#include <fcntl.h>
#include <rnp/rnp.h>
#include <rnp/rnp_err.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "foundation/assertion.h"
#include "foundation/registry_manager.h"
#include "foundation/secret_scrambler.h"
#include "foundation/system_helpers.h"

namespace {

std::mutex keyFilesMutex;
// The settings are read once, on the first call; later changes to them are not seen, and only
// SetPriceKeyFiles changes the result. The reference is to shared data, so the caller must hold
// keyFilesMutex while using it.
TPriceKeyFiles& programKeyFiles() {
  static TPriceKeyFiles keys = PriceKeyFilesFromSettings();
  return keys;
}

AnsiString fileNamePart(const AnsiString& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == AnsiString::npos ? path : path.substr(slash + 1);
}

// The result always names a folder that can be opened or extended with "/": "a/b.dat" gives "a",
// "/b.dat" gives "/" and a bare "b.dat" gives ".".
AnsiString folderPart(const AnsiString& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == AnsiString::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows symbolic links and accepts regular files only, so a folder of that name counts as
// missing, as does an empty path.
bool fileExists(const AnsiString& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The whole file, or false when it cannot be read.
bool readWholeFile(const AnsiString& path, AnsiString& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  // For an empty file this sets the fail bit of buffer, not of in, so the function still returns
  // true with empty content. Callers that need bytes must test for emptiness themselves.
  buffer << in.rdbuf();
  if (in.bad()) return false;
  content = buffer.str();
  return true;
}

// A line without "=" is returned whole, although lineHasIdent matches no ident against it.
AnsiString lineIdent(const AnsiString& line) {
  std::size_t eq = line.find('=');
  return eq == AnsiString::npos ? line : line.substr(0, eq);
}

// Compares lengths first and then letters without regard to ASCII case. Nothing is trimmed: "Rate
// =5" holds the ident "Rate " with its space and does not match "Rate".
bool lineHasIdent(const AnsiString& line, const AnsiString& ident) {
  std::size_t eq = line.find('=');
  if (eq == AnsiString::npos) return false;
  if (eq != ident.size()) return false;
  for (std::size_t i = 0; i < eq; ++i)
    if (UpperCaseAscii(line[i]) != UpperCaseAscii(ident[i])) return false;
  return true;
}

}  // namespace

// A section name becomes the header "[name]", so only a line break breaks it; an ident may hold
// no "=" and no line break and may not start a comment (";") or, with the value, look like a
// header; a value may hold no line break.
void TCryptIniFile::CheckStorable(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
  // Tested as the joined line because SetText sees only that: ident "[a" with value "b]" is
  // harmless in its parts but gives "[a=b]", which would be read back as a header. The "=" keeps
  // the line from being empty, so front() and back() are valid.
  const AnsiString line = ident + "=" + value;
  if (section.find_first_of("\r\n") == AnsiString::npos && ident.find_first_of("=\r\n") == AnsiString::npos &&
      value.find_first_of("\r\n") == AnsiString::npos && (ident.empty() || ident[0] != ';') &&
      !(line.front() == '[' && line.back() == ']'))
    return;
  throw Exception("Cannot store \"" + ident + "\" in section \"" + section +
                  "\": names may not contain \"=\" or line breaks and values no line breaks.");
}

namespace {

// Succeeds only when the whole range is one number that fits: an empty range, trailing characters
// as in "12a" and an overflow all return false.
bool parseInt32(const char* first, const char* last, int base, std::int32_t& value) {
  if (first == last) return false;
  auto [end, ec] = std::from_chars(first, last, value, base);
  return ec == std::errc() && end == last;
}

// --- librnp plumbing -------------------------------------------------------------------------

struct RnpFfi {
  // Null when creation failed, so users test it before the first library call. Declared first in
  // each function that uses it, the context is destroyed after the inputs and outputs made later.
  rnp_ffi_t ffi = nullptr;
  RnpFfi() {
    if (rnp_ffi_create(&ffi, "GPG", "GPG") != RNP_SUCCESS) ffi = nullptr;
  }
  ~RnpFfi() {
    if (ffi) rnp_ffi_destroy(ffi);
  }
  RnpFfi(const RnpFfi&) = delete;
  RnpFfi& operator=(const RnpFfi&) = delete;
};

// The library is told not to copy the bytes, so the string handed in must stay alive and unchanged
// as long as this object; a temporary would leave it reading freed memory.
struct RnpInput {
  rnp_input_t in = nullptr;
  explicit RnpInput(const AnsiString& bytes) {
    if (rnp_input_from_memory(&in, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                              bytes.size(), false) != RNP_SUCCESS)
      in = nullptr;
  }
  ~RnpInput() {
    if (in) rnp_input_destroy(in);
  }
  RnpInput(const RnpInput&) = delete;
  RnpInput& operator=(const RnpInput&) = delete;
};

// Owns a memory output. A maxBytes of 0 sets no limit; with a limit, an operation that produces
// more fails instead of growing further.
struct RnpOutput {
  rnp_output_t out = nullptr;
  explicit RnpOutput(std::size_t maxBytes) {
    if (rnp_output_to_memory(&out, maxBytes) != RNP_SUCCESS) out = nullptr;
  }
  ~RnpOutput() {
    if (out) rnp_output_destroy(out);
  }
  RnpOutput(const RnpOutput&) = delete;
  RnpOutput& operator=(const RnpOutput&) = delete;
  // The buffer still belongs to the library, so its bytes are copied into the returned string,
  // which may outlive this object. A failed call and an empty output both give an empty string.
  AnsiString Bytes() const {
    std::uint8_t* buf = nullptr;
    std::size_t len = 0;
    if (rnp_output_memory_get_buf(out, &buf, &len, false) != RNP_SUCCESS || !buf) return {};
    return AnsiString(reinterpret_cast<const char*>(buf), len);
  }
};

// The library's callback for unlocking a secret key; context points to the passphrase string. The
// terminating zero is copied too, so a passphrase of 8 characters needs a buffer of 9. Returning
// false, as for an empty passphrase, tells the library that none is available.
bool supplyPassphrase(rnp_ffi_t, void* context, rnp_key_handle_t, const char*, char buf[],
                      std::size_t bufLen) {
  const auto* passphrase = static_cast<const AnsiString*>(context);
  if (!passphrase || passphrase->empty() || passphrase->size() + 1 > bufLen) return false;
  std::memcpy(buf, passphrase->c_str(), passphrase->size() + 1);
  return true;
}

// Loads the keys of one file into the context; flags choose whether public keys, secret keys or
// both are taken. A missing, unreadable or empty file counts as failure, so callers never go on
// with a context that has no keys from it.
bool importKeyFile(rnp_ffi_t ffi, const AnsiString& keyFile, std::uint32_t flags) {
  AnsiString keyText;
  if (keyFile.empty() || !readWholeFile(keyFile, keyText) || keyText.empty()) return false;
  RnpInput in(keyText);
  return in.in && rnp_import_keys(ffi, in.in, flags, nullptr) == RNP_SUCCESS;
}

// Recognises armoured text by its marker anywhere in the input and binary messages by the top bit
// of the first byte, which every OpenPGP packet header has set. An ini text starting with "["
// (0x5B) passes as plain, but one starting with a UTF-8 byte order mark (0xEF) or another
// non-ASCII byte is taken for OpenPGP.
bool looksLikeOpenPgp(const AnsiString& input) {
  if (input.find("-----BEGIN PGP") != AnsiString::npos) return true;
  return !input.empty() && (static_cast<unsigned char>(input[0]) & 0x80) != 0;
}

// One decryption attempt with one secret key, as a fresh library context so that attempts
// share nothing.
bool decryptWithKey(const AnsiString& input, const AnsiString& keyFile, const AnsiString& passphrase,
                    AnsiString& output) {
  RnpFfi ffi;
  if (!ffi.ffi) return false;
  if (!importKeyFile(ffi.ffi, keyFile, RNP_LOAD_SAVE_PUBLIC_KEYS | RNP_LOAD_SAVE_SECRET_KEYS))
    return false;
  // The library keeps only the pointer to this copy and calls back during rnp_decrypt, so the
  // string must live until that call has returned.
  AnsiString pass = passphrase;
  rnp_ffi_set_pass_provider(ffi.ffi, supplyPassphrase, &pass);
  RnpInput in(input);
  // The plain text of a genuine price file is far smaller than ten times its cipher text;
  // the limit keeps a hostile compressed message from filling memory.
  RnpOutput out(std::max<std::size_t>(input.size() * 10, 4096));
  if (!in.in || !out.out) return false;
  if (rnp_decrypt(ffi.ffi, in.in, out.out) != RNP_SUCCESS) return false;
  output = out.Bytes();
  return true;
}

}  // namespace

// --- Key files ---------------------------------------------------------------------------------

AnsiString DefaultPriceDataFolder() { return ProgramDataFolder() + "/price"; }

// Fills in a signing key file as well, so a store using these defaults demands a signed file.
// SigningSecretKeyFile is not set here, and without one WriteEncryptedFile refuses to write such a
// store.
TPriceKeyFiles DefaultPriceKeyFiles(const AnsiString& folder) {
  TPriceKeyFiles keys;
  keys.PublicKeyFile = folder + "/sample-price-key.pub.asc";
  keys.FirstSecretKeyFile = folder + "/sample-price-key.sec.asc";
  keys.SecondSecretKeyFile = folder + "/sample-price-key-2.sec.asc";
  keys.SigningKeyFile = folder + "/sample-price-signing-key.pub.asc";
  return keys;
}

// Starts from the defaults and overrides them one by one, so a missing settings key or a missing
// value still leaves usable file names.
TPriceKeyFiles PriceKeyFilesFromSettings() {
  TPriceKeyFiles keys = DefaultPriceKeyFiles();
  CRegistryManager settings(kAppSettingsKey, false);
  if (!settings.FOpened) return keys;
  keys.PublicKeyFile = settings.ReadStringDef(kPricePublicKeyFileSetting, keys.PublicKeyFile);
  keys.FirstSecretKeyFile =
      settings.ReadStringDef(kPriceFirstSecretKeyFileSetting, keys.FirstSecretKeyFile);
  keys.SecondSecretKeyFile =
      settings.ReadStringDef(kPriceSecondSecretKeyFileSetting, keys.SecondSecretKeyFile);
  const AnsiString signingKey = settings.ReadStringDef(kPriceSigningKeyFileSetting, AnsiString());
  // An empty setting keeps the default signing key. Taking it over would make SigningKeyFile
  // empty, and ReadEncryptedFile skips the signature check in that case.
  if (!signingKey.empty()) keys.SigningKeyFile = signingKey;
  // The passphrase is a secret: kept scrambled under the user's own key, never in the clear.
  if (settings.ValueExists(kPriceKeyPassphraseSetting))
    keys.Passphrase = UnscrambleSecret(settings.ReadString(kPriceKeyPassphraseSetting),
                                       PreferencesSecretKey());
  return keys;
}

// Returns a copy, so the caller can use it after the lock is released while another thread sets
// new keys.
TPriceKeyFiles GetPriceKeyFiles() {
  std::lock_guard<std::mutex> lock(keyFilesMutex);
  return programKeyFiles();
}

void SetPriceKeyFiles(const TPriceKeyFiles& keys) {
  std::lock_guard<std::mutex> lock(keyFilesMutex);
  programKeyFiles() = keys;
}

// --- Numbers -----------------------------------------------------------------------------------

AnsiString PriceFileFloatToStr(double value) {
  // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 is written as "0.3",
  // not "0.30000000000000004". to_chars ignores the locale, so the decimal separator is always a
  // dot.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::general, 15);
  if (ec != std::errc()) return "0";
  return AnsiString(buf, end);
}

// Trims blanks and tabs, then requires the rest to be one number: " +1.5 " gives 1.5, while "1,5"
// is refused because parsing stops at the comma. On failure value keeps what it held.
bool PriceFileTextToFloat(const AnsiString& text, double& value) {
  std::size_t b = text.find_first_not_of(" \t");
  if (b == AnsiString::npos) return false;
  std::size_t e = text.find_last_not_of(" \t");
  const char* first = text.data() + b;
  const char* last = text.data() + e + 1;
  if (*first == '+') ++first;
  if (first == last) return false;
  // Parsed into a local so that value changes only after every check has passed. from_chars takes
  // no leading "+", which is why it was skipped above.
  double v = 0;
  auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
  // "nan", "inf" and their kin are words, not numbers of the price file.
  if (ec != std::errc() || end != last || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// --- Buffers -----------------------------------------------------------------------------------

bool DecryptPriceBuffer(const AnsiString& input, const std::vector<AnsiString>& secretKeyFiles,
                        const AnsiString& passphrase, AnsiString& output, bool& produced) {
  // The result and produced answer different questions: true with produced false means a key
  // fitted but the message held no text, while false means no key could open it. ReadEncryptedFile
  // treats the two cases differently.
  output.clear();
  produced = false;
  // Keys in the given order: a message that is not for the key tried gives nothing, so the
  // next one gets its turn.
  for (const AnsiString& keyFile : secretKeyFiles) {
    AnsiString text;
    if (decryptWithKey(input, keyFile, passphrase, text)) {
      output = std::move(text);
      produced = !output.empty();
      return true;
    }
  }
  return false;
}

// Encrypts to every primary key found in the public key file. It fails when none can be used as a
// recipient, so text is never written out without one.
bool EncryptPriceBuffer(const AnsiString& text, const AnsiString& publicKeyFile,
                        AnsiString& output, bool armoured) {
  RnpFfi ffi;
  if (!ffi.ffi || !importKeyFile(ffi.ffi, publicKeyFile, RNP_LOAD_SAVE_PUBLIC_KEYS)) return false;

  // The fingerprints are copied out before any key is looked up, because the strings the iterator
  // hands over belong to it and must not be used once it is destroyed.
  rnp_identifier_iterator_t it = nullptr;
  if (rnp_identifier_iterator_create(ffi.ffi, &it, "fingerprint") != RNP_SUCCESS) return false;
  std::vector<AnsiString> fingerprints;
  const char* fp = nullptr;
  while (rnp_identifier_iterator_next(it, &fp) == RNP_SUCCESS && fp) fingerprints.push_back(fp);
  rnp_identifier_iterator_destroy(it);

  RnpInput in(text);
  RnpOutput out(0);
  if (!in.in || !out.out) return false;
  rnp_op_encrypt_t op = nullptr;
  if (rnp_op_encrypt_create(&op, ffi.ffi, in.in, out.out) != RNP_SUCCESS) return false;
  int recipients = 0;
  for (const AnsiString& f : fingerprints) {
    rnp_key_handle_t key = nullptr;
    if (rnp_locate_key(ffi.ffi, "fingerprint", f.c_str(), &key) != RNP_SUCCESS || !key) continue;
    bool primary = false;
    // A primary key names the recipient; the library picks its encryption subkey.
    if (rnp_key_is_primary(key, &primary) == RNP_SUCCESS && primary &&
        rnp_op_encrypt_add_recipient(op, key) == RNP_SUCCESS)
      ++recipients;
    rnp_key_handle_destroy(key);
  }
  bool ok = recipients > 0 && rnp_op_encrypt_set_armor(op, armoured) == RNP_SUCCESS &&
            rnp_op_encrypt_set_cipher(op, "AES256") == RNP_SUCCESS &&
            rnp_op_encrypt_execute(op) == RNP_SUCCESS;
  // Destroyed before ok is tested, so the success and failure paths both release the operation.
  rnp_op_encrypt_destroy(op);
  if (!ok) return false;
  output = out.Bytes();
  return !output.empty();
}

// --- The store ---------------------------------------------------------------------------------

TCryptIniFile::TCryptIniFile(const AnsiString& path, bool allowPlainText,
                             const TPriceKeyFiles& keys)
    : FPath(path), FAllowPlainText(allowPlainText), FUpperName(UpperCaseAscii(fileNamePart(path))),
      FKeys(keys) {
  // A missing file gives an empty store, but one that exists and cannot be read, verified or
  // decrypted throws out of the constructor. The destructor then does not run, so nothing is
  // written over that file.
  Reload();
}

TCryptIniFile::~TCryptIniFile() {
  if (!FModified) return;
  try {
    Flush();
  } catch (const std::exception& e) {
    // A destructor cannot pass the failure on; the previous file stays intact on disk.
    std::fprintf(stderr, "%s\n", e.what());
  }
}

// The flag is cleared only after a successful load. When LoadFile throws, the old sections and the
// mark of their unsaved changes are both still there.
void TCryptIniFile::Reload() {
  LoadFile();
  FModified = false;
}

void TCryptIniFile::LoadFile() {
  if (!FPath.empty() && fileExists(FPath))
    ReadEncryptedFile();
  else
    FSections.clear();
}

void TCryptIniFile::ReadEncryptedFile() {
  AnsiString content;
  if (!readWholeFile(FPath, content)) throw EFOpenError("Cannot open file \"" + FPath + "\".");

  std::vector<AnsiString> order;
  // Both keys are tried whatever the file is called; the name decides only which goes first.
  // FUpperName has no folder and is in upper case, so "/data/zov.dat" takes this branch.
  if (FUpperName == "ZOV.DAT")
    order = {FKeys.FirstSecretKeyFile, FKeys.SecondSecretKeyFile};
  else
    order = {FKeys.SecondSecretKeyFile, FKeys.FirstSecretKeyFile};

  // The signature first: nothing of a file the maker did not sign is even decrypted.
  if (!FKeys.SigningKeyFile.empty()) {
    AnsiString signedContent;
    if (!VerifySignedMessage(content, FKeys.SigningKeyFile, signedContent)) throw Exception(kPriceFileNotSignedText);
    content = std::move(signedContent);
  }

  // From here content is the message inside the signature if a signing key is set, otherwise the
  // raw file. Even plain ini text must therefore come inside a signed message when a signature is
  // required.
  AnsiString text;
  bool produced = false;
  if (!DecryptPriceBuffer(content, order, FKeys.Passphrase, text, produced)) {
    // Plain ini text is taken only where the caller allows it; anything that claims to be an
    // OpenPGP message and does not decrypt is an error.
    if (!FAllowPlainText || looksLikeOpenPgp(content)) throw Exception(kErrorDecryptingDatFile);
    text = content;
  } else if (!produced) {
    if (!FAllowPlainText) throw Exception(kDatFileIsIncorrect);
    text = content;
  }
  // Reached only when everything before it succeeded, so a failed load never replaces the sections
  // with part of a file.
  SetText(text);
}

// Writes whether or not anything changed; only the destructor looks at FModified first.
void TCryptIniFile::Flush() { WriteEncryptedFile(); }

// Builds the complete message in memory before touching the folder, so a failure to encrypt or
// sign leaves no temporary file behind.
void TCryptIniFile::WriteEncryptedFile() {
  AnsiString armoured;
  // Only the price file has a recipient; any other store has none to encrypt to. A store that
  // asks for the maker's signature is written signed, or not at all: an unsigned file would not
  // be read again.
  const bool sign = !FKeys.SigningKeyFile.empty();
  if (FUpperName != "ZOV.DAT" || (sign && FKeys.SigningSecretKeyFile.empty()))
    throw Exception(kErrorEncryptingDatFile);
  if (!sign) {
    if (!EncryptPriceBuffer(GetText(), FKeys.PublicKeyFile, armoured)) throw Exception(kErrorEncryptingDatFile);
  } else {
    AnsiString encrypted;
    // The inner message stays binary because SignMessage armours the outer one. The signature
    // covers the encrypted bytes, which lets ReadEncryptedFile check it before decrypting.
    if (!EncryptPriceBuffer(GetText(), FKeys.PublicKeyFile, encrypted, false) ||
        !SignMessage(encrypted, FKeys.SigningSecretKeyFile, FKeys.Passphrase, armoured))
      throw Exception(kErrorEncryptingDatFile);
  }

  // The new content goes to a temporary file in the same folder, reaches the disk, and only
  // then takes the old file's name: a failure at any step leaves the old file as it was.
  AnsiString tmpl = folderPart(FPath) + "/." + fileNamePart(FPath) + ".XXXXXX";
  // mkstemp writes the chosen name over the X characters, so it needs a writable, zero-terminated
  // buffer instead of the string itself.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) throw EFOpenError("Cannot create file \"" + tmpl + "\". " + std::strerror(errno));
  AnsiString tmpPath(name.data());
  // Throws and so never returns to the write steps. errno is saved first because close and unlink
  // may overwrite it and the message would then name the wrong cause.
  auto fail = [&](const char* what) {
    int err = errno;
    ::close(fd);
    ::unlink(tmpPath.c_str());
    throw EWriteError(AnsiString(what) + " \"" + FPath + "\". " + std::strerror(err));
  };
  struct stat st {};
  // mkstemp creates the file for its owner only. The old file's permission bits are carried over
  // so that other users keep their access; a new file gets 0644.
  mode_t mode = 0644;
  if (::stat(FPath.c_str(), &st) == 0) mode = st.st_mode & 07777;
  if (::fchmod(fd, mode) != 0) fail("Cannot write file");
  std::size_t done = 0;
  // write may take only part of the data, so the loop goes on from done until all is out. An
  // interrupted call is repeated, and a result of 0 counts as failure, as it would otherwise loop
  // forever.
  while (done < armoured.size()) {
    ssize_t n = ::write(fd, armoured.data() + done, armoured.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("Cannot write file");
    done += std::size_t(n);
  }
  if (::fsync(fd) != 0) fail("Cannot write file");
  // Does not use fail, which would close the descriptor a second time; after a failed close its
  // number may already belong to another file.
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmpPath.c_str());
    throw EWriteError("Cannot write file \"" + FPath + "\". " + std::strerror(err));
  }
  // Within one folder the rename swaps the files in a single step, so a reader finds either the
  // whole old file or the whole new one.
  if (::rename(tmpPath.c_str(), FPath.c_str()) != 0) {
    int err = errno;
    ::unlink(tmpPath.c_str());
    throw EWriteError("Cannot replace file \"" + FPath + "\". " + std::strerror(err));
  }
  int dir = ::open(folderPart(FPath).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);  // the rename itself reaches the disk; a failure here loses nothing written
    ::close(dir);
  }
  // Cleared only here, after the replacement: if any step above throws, the store still counts as
  // modified and a later flush or the destructor tries again.
  FModified = false;
}

// Names match without regard to ASCII case, and the first match wins if a loaded text repeats a
// section. The pointer leads into FSections, so it must not be kept across a call that adds,
// erases or reloads sections.
const TCryptIniFile::Section* TCryptIniFile::FindSection(const AnsiString& name) const {
  for (const Section& s : FSections)
    if (SameTextAscii(s.Name, name)) return &s;
  return nullptr;
}

TCryptIniFile::Section* TCryptIniFile::FindSection(const AnsiString& name) {
  for (Section& s : FSections)
    if (SameTextAscii(s.Name, name)) return &s;
  return nullptr;
}

// Returns everything after the first "=" unchanged, blanks included: "Rate=a=b" gives "a=b". If an
// ident occurs twice, the first line counts.
AnsiString TCryptIniFile::ReadStr(const AnsiString& section, const AnsiString& ident,
                                  const AnsiString& defaultValue) const {
  if (const Section* s = FindSection(section))
    for (const AnsiString& line : s->Lines)
      if (lineHasIdent(line, ident)) return line.substr(ident.size() + 1);
  return defaultValue;
}

// Reads decimal with an optional sign, or hexadecimal after "0x": "+7" gives 7 and "0x10" gives
// 16. A missing, empty or malformed value or one out of range, such as "3000000000", gives
// defaultValue.
std::int32_t TCryptIniFile::ReadInt(const AnsiString& section, const AnsiString& ident,
                                    std::int32_t defaultValue) const {
  AnsiString text = ReadStr(section, ident, "");
  std::int32_t value = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::uint32_t u = 0;
    const char* first = text.data() + 2;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, u, 16);
    // Hexadecimal is parsed unsigned so that all 32 bits can be written: "0xFFFFFFFF" gives -1,
    // where a signed parse would report an overflow.
    if (ec == std::errc() && end == last) return static_cast<std::int32_t>(u);
    return defaultValue;
  }
  const char* first = text.data();
  if (!text.empty() && text[0] == '+') ++first;
  if (first != text.data() && first < text.data() + text.size() && *first == '-')
    return defaultValue;  // "+-5" is no number
  if (parseInt32(first, text.data() + text.size(), 10, value)) return value;
  return defaultValue;
}

// The default makes the trip through text too, so it comes back rounded to 15 significant digits.
// A value that is present but empty or not a number gives 0.0, not the default, unlike ReadInt.
double TCryptIniFile::ReadReal(const AnsiString& section, const AnsiString& ident,
                               double defaultValue) const {
  AnsiString text = ReadStr(section, ident, PriceFileFloatToStr(defaultValue));
  double value = 0.0;
  if (text.empty() || !PriceFileTextToFloat(text, value)) return 0.0;
  return value;
}

void TCryptIniFile::WriteStr(const AnsiString& section, const AnsiString& ident,
                             const AnsiString& value) {
  CheckWritable();
  // A line that would not read back the same would split, misname or hide the value.
  CheckStorable(section, ident, value);
  Section* s = FindSection(section);
  if (!s) {
    FSections.push_back(Section{section, {}});
    s = &FSections.back();
  }
  AnsiString line = ident + "=" + value;
  bool replaced = false;
  // Replaces only the first matching line, the one ReadStr finds, and keeps its position. The
  // ident takes the spelling of this call; a new ident goes to the end of the section.
  for (AnsiString& l : s->Lines)
    if (lineHasIdent(l, ident)) {
      l = line;
      replaced = true;
      break;
    }
  if (!replaced) s->Lines.push_back(line);
  FModified = true;
}

void TCryptIniFile::WriteInt(const AnsiString& section, const AnsiString& ident,
                             std::int32_t value) {
  WriteStr(section, ident, std::to_string(value));
}

// Replaces all lines of the section, so idents missing from the new list are gone; an empty list
// leaves an empty section, created if need be.
void TCryptIniFile::WriteSection(const AnsiString& section, const std::vector<AnsiString>& lines) {
  CheckWritable();
  // Every line is joined and checked before the section changes: a line that could not be
  // stored, or a second line of one ident (which would silently replace the first), refuses the
  // whole write and leaves the section as it was, never half rewritten.
  std::vector<AnsiString> joinedLines;
  // Kept in upper case because lineHasIdent ignores case: "a" and "A" would be one ident to every
  // read and must count as a repetition.
  std::vector<AnsiString> upperIdents;
  std::size_t i = 0;
  while (i < lines.size()) {
    AnsiString joined = lines[i];
    // A line without "=" continues the one before it and is appended with no separator: "A=1",
    // "2", "B=3" become "A=12" and "B=3". Such lines at the very start have nothing to continue
    // and are dropped below.
    while (i + 1 < lines.size() && lines[i + 1].find('=') == AnsiString::npos) {
      joined += lines[i + 1];
      ++i;
    }
    ++i;
    std::size_t eq = joined.find('=');
    if (eq == AnsiString::npos) continue;
    CheckStorable(section, joined.substr(0, eq), joined.substr(eq + 1));
    upperIdents.push_back(UpperCaseAscii(joined.substr(0, eq)));
    joinedLines.push_back(std::move(joined));
  }
  // Sorting brings equal idents next to each other, which is all adjacent_find can detect.
  // joinedLines keeps the caller's order.
  std::vector<AnsiString> sorted = upperIdents;
  std::sort(sorted.begin(), sorted.end());
  const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
  if (twice != sorted.end())
    throw Exception("Cannot store section \"" + section + "\": the ident \"" + *twice + "\" appears twice.");
  // The section keeps its place; the first section of the name is the one every read finds.
  Section* s = FindSection(section);
  if (!s) {
    FSections.push_back(Section{section, {}});
    s = &FSections.back();
  }
  s->Lines = std::move(joinedLines);
  FModified = true;
  // Reads each line back through the normal lookup. This can hold only because the idents were
  // found to be unique; with a repeated one, ReadStr would return the first value for both.
  for (const AnsiString& line : s->Lines) {
    const std::size_t eq = line.find('=');
    AnsiString Tmp1 = ReadStr(section, line.substr(0, eq), "");
    ZASSERT(Tmp1 == line.substr(eq + 1));
  }
}

void TCryptIniFile::ReadSectionLines(const AnsiString& section,
                                     std::vector<AnsiString>& lines) const {
  lines.clear();
  if (const Section* s = FindSection(section)) lines = s->Lines;
}

// Lists idents in line order, repetitions included. A loaded line without "=" appears whole,
// although HasValue says no to it.
void TCryptIniFile::ReadSectionIdents(const AnsiString& section,
                                      std::vector<AnsiString>& idents) const {
  idents.clear();
  if (const Section* s = FindSection(section))
    for (const AnsiString& line : s->Lines) idents.push_back(lineIdent(line));
}

// Tells an ident stored with an empty value, as in "a=", from a missing one; ReadStr with an empty
// default returns the same for both.
bool TCryptIniFile::HasValue(const AnsiString& section, const AnsiString& ident) const {
  if (const Section* s = FindSection(section))
    for (const AnsiString& line : s->Lines)
      if (lineHasIdent(line, ident)) return true;
  return false;
}

// Removes the first section of the name only; if a loaded text held a second one, that becomes the
// one found by reads. A missing section changes nothing and does not mark the store as modified.
void TCryptIniFile::DeleteSection(const AnsiString& section) {
  CheckWritable();
  for (auto it = FSections.begin(); it != FSections.end(); ++it)
    if (SameTextAscii(it->Name, section)) {
      FSections.erase(it);
      FModified = true;
      return;
    }
}

bool TCryptIniFile::SectionExists(const AnsiString& section) const {
  return FindSection(section) != nullptr;
}

std::vector<AnsiString> TCryptIniFile::ReadSections() const {
  std::vector<AnsiString> names;
  for (const Section& s : FSections) names.push_back(s.Name);
  return names;
}

void TCryptIniFile::LogChange(const AnsiString&, const AnsiString&, const AnsiString&,
                              const AnsiString&, const AnsiString&) {}

// Called at the start of WriteStr, WriteSection and DeleteSection, before any section is touched.
void TCryptIniFile::CheckWritable() const { ZASSERT(!FReadOnly); }

// The counterpart of SetText: section "A" with the line "x=1" becomes "[A]\r\nx=1\r\n\r\n". The
// blank line after each section is skipped again on reading.
AnsiString TCryptIniFile::GetText() const {
  AnsiString text;
  for (const Section& s : FSections) {
    text += "[" + s.Name + "]\r\n";
    for (const AnsiString& line : s.Lines) text += line + "\r\n";
    text += "\r\n";
  }
  return text;
}

// Comments, blank lines and anything before the first header are not kept, so a load followed by a
// write drops them. Lines are not trimmed: " ;x" with a leading blank is stored as an ordinary
// line.
void TCryptIniFile::SetText(const AnsiString& text) {
  FSections.clear();
  Section* current = nullptr;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == AnsiString::npos) end = text.size();
    AnsiString line = text.substr(pos, end - pos);
    // Steps over one line break, which may be "\n", "\r" or "\r\n". In "[A]\r\nx=1" the header
    // ends at 3, pos becomes 4 and the pair check moves it to 5, the "x".
    pos = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++pos;
    if (line.empty() || line[0] == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      FSections.push_back(Section{line.substr(1, line.size() - 2), {}});
      // Taken anew after each push_back, because adding a section may move the earlier ones and
      // leave an old pointer dangling.
      current = &FSections.back();
      continue;
    }
    if (current) current->Lines.push_back(line);
  }
}

// --- Opening the price file --------------------------------------------------------------------

int OpenCryptIniFile(std::unique_ptr<TCryptIniFile>& store, const AnsiString& path) {
  // The destructor writes a modified store back to its path, so the changes are discarded before
  // the reset; otherwise dropping the store could create the missing file again. Returns of
  // OpenCryptIniFile are 0 for an open store, 1 for a missing file and 2 for an unreadable one.
  auto drop = [&store] {
    if (store) store->DiscardChanges();
    store.reset();
  };
  if (!fileExists(path)) {
    drop();
    return 1;
  }
  try {
    if (store && UpperCaseAscii(store->FileName()) != UpperCaseAscii(path)) {
      store.reset();  // writes the old store back when it has changes
      store = std::make_unique<TCryptIniFile>(path, false);
    } else if (store) {
      // Reads the file again even though the store is already open, so changes not yet flushed are
      // replaced by what is on disk.
      store->Reload();
    } else {
      store = std::make_unique<TCryptIniFile>(path, false);
    }
  } catch (...) {
    // The caller reports "unreadable" by the result; the reason is not shown.
    drop();
    return 2;
  }
  return 0;
}

// A failed write reaches the caller as an exception here, whereas the destructor only prints it.
void FlushCryptIniFile(TCryptIniFile& store) { store.Flush(); }

// --- Scrambler ---------------------------------------------------------------------------------

namespace {

// XORs each byte with the high byte of a 16-bit state that then moves on. With k1=0x1234, k2=3,
// k3=5 the byte 0x41 becomes 0x41^0x12=0x53, and the next state is (0x1234+0x53)*3+5=0x379A, so
// the following byte is XORed with 0x37.
AnsiString runScrambler(const char* bytes, std::size_t length, std::uint16_t k1, std::uint16_t k2,
                        std::uint16_t k3, bool scrambling) {
  AnsiString out(length, '\0');
  std::uint16_t state = k1;
  for (std::size_t i = 0; i < length; ++i) {
    auto b = static_cast<std::uint8_t>(bytes[i]);
    auto o = static_cast<std::uint8_t>(b ^ ((state >> 8) & 0xFF));
    out[i] = static_cast<char>(o);
    // The state is always fed the scrambled byte: the output when scrambling, the input when
    // unscrambling. Both directions thus pass through the same states, which is what makes one
    // undo the other.
    std::uint32_t c = scrambling ? o : b;
    // The product is computed in 32 unsigned bits, where even 0xFFFF*0xFFFF+0xFFFF fits; plain
    // 16-bit operands would be promoted to int and could overflow it.
    state = static_cast<std::uint16_t>(((state + c) & 0xFFFFu) * std::uint32_t(k2) + k3);
  }
  return out;
}

}  // namespace

AnsiString ScrambleString(const AnsiString& text, std::uint16_t k1, std::uint16_t k2,
                          std::uint16_t k3) {
  return runScrambler(text.c_str(), std::strlen(text.c_str()), k1, k2, k3, true);
}

AnsiString UnscrambleString(const AnsiString& scrambled, std::uint16_t k1, std::uint16_t k2,
                            std::uint16_t k3) {
  return runScrambler(scrambled.c_str(), std::strlen(scrambled.c_str()), k1, k2, k3, false);
}

// The length comes from the caller, so zero bytes in the data are processed like any other instead
// of ending it.
AnsiString UnscrambleBuffer(const char* bytes, std::size_t length, std::uint16_t k1,
                            std::uint16_t k2, std::uint16_t k3) {
  return runScrambler(bytes, length, k1, k2, k3, false);
}

namespace {

// The fingerprints of every key and subkey of a key file, as the library has imported them.
std::vector<AnsiString> importedFingerprints(rnp_ffi_t ffi) {
  std::vector<AnsiString> fingerprints;
  rnp_identifier_iterator_t it = nullptr;
  // The list is then empty, which makes callers fail: verification finds no accepted signer and
  // signing finds no key.
  if (rnp_identifier_iterator_create(ffi, &it, "fingerprint") != RNP_SUCCESS) return fingerprints;
  const char* fp = nullptr;
  while (rnp_identifier_iterator_next(it, &fp) == RNP_SUCCESS && fp) fingerprints.push_back(fp);
  rnp_identifier_iterator_destroy(it);
  return fingerprints;
}

// Runs the verification (and destroys it): true when it found signatures and every one is good
// and made by one of the signers' keys.
bool verifiedBySigners(rnp_op_verify_t op, const std::vector<AnsiString>& signers) {
  bool ok = rnp_op_verify_execute(op) == RNP_SUCCESS;
  std::size_t count = 0;
  // The count must be above zero; for a message without signatures the loop would not run and ok
  // would stay true.
  ok = ok && rnp_op_verify_get_signature_count(op, &count) == RNP_SUCCESS && count > 0;
  for (std::size_t i = 0; ok && i < count; ++i) {
    rnp_op_verify_signature_t one = nullptr;
    ok = rnp_op_verify_get_signature_at(op, i, &one) == RNP_SUCCESS && one &&
         rnp_op_verify_signature_get_status(one) == RNP_SUCCESS;
    rnp_key_handle_t key = nullptr;
    ok = ok && rnp_op_verify_signature_get_key(one, &key) == RNP_SUCCESS && key;
    // The library allocates this string and the key handle. Failures are therefore carried in ok
    // instead of returning early, so that both are released in each round and op after the loop.
    char* fp = nullptr;
    ok = ok && rnp_key_get_fprint(key, &fp) == RNP_SUCCESS && fp &&
         std::find(signers.begin(), signers.end(), AnsiString(fp)) != signers.end();
    if (fp) rnp_buffer_destroy(fp);
    if (key) rnp_key_handle_destroy(key);
  }
  rnp_op_verify_destroy(op);
  return ok;
}

}  // namespace

bool VerifyDetachedSignature(const AnsiString& data, const AnsiString& signature,
                             const AnsiString& publicKeyFile) {
  if (signature.empty()) return false;
  RnpFfi ffi;
  if (!ffi.ffi || !importKeyFile(ffi.ffi, publicKeyFile, RNP_LOAD_SAVE_PUBLIC_KEYS)) return false;
  RnpInput in(data);
  RnpInput sig(signature);
  if (!in.in || !sig.in) return false;
  rnp_op_verify_t op = nullptr;
  if (rnp_op_verify_detached_create(&op, ffi.ffi, in.in, sig.in) != RNP_SUCCESS) return false;
  return verifiedBySigners(op, importedFingerprints(ffi.ffi));
}

bool VerifySignedMessage(const AnsiString& message, const AnsiString& publicKeyFile, AnsiString& content) {
  content.clear();
  if (message.empty()) return false;
  // Only the signing keys are known here: no secret key, so an encrypted message stays shut, and
  // a signature by any other key (the price keys' secret halves ship with the program) has no
  // key to verify against.
  RnpFfi ffi;
  if (!ffi.ffi || !importKeyFile(ffi.ffi, publicKeyFile, RNP_LOAD_SAVE_PUBLIC_KEYS)) return false;
  const std::vector<AnsiString> signers = importedFingerprints(ffi.ffi);
  RnpInput in(message);
  // The content of a genuine price file is its encrypted text, smaller than the message; the
  // limit keeps a hostile compressed message from filling memory.
  RnpOutput out(message.size() * 2 + 4096);
  if (!in.in || !out.out) return false;
  rnp_op_verify_t op = nullptr;
  if (rnp_op_verify_create(&op, ffi.ffi, in.in, out.out) != RNP_SUCCESS) return false;
  const bool ok = verifiedBySigners(op, signers);
  if (!ok) return false;
  // Copied out only after the signatures have been accepted; until then content stays empty, even
  // though the library may already have written to out.
  content = out.Bytes();
  return true;
}

bool SignMessage(const AnsiString& data, const AnsiString& secretKeyFile, const AnsiString& passphrase,
                 AnsiString& output) {
  output.clear();
  RnpFfi ffi;
  if (!ffi.ffi || !importKeyFile(ffi.ffi, secretKeyFile, RNP_LOAD_SAVE_PUBLIC_KEYS | RNP_LOAD_SAVE_SECRET_KEYS))
    return false;
  // The signing key is unlocked through supplyPassphrase while the operation runs, so this copy
  // must outlive rnp_op_sign_execute.
  AnsiString pass = passphrase;
  rnp_ffi_set_pass_provider(ffi.ffi, supplyPassphrase, &pass);
  RnpInput in(data);
  RnpOutput out(0);
  if (!in.in || !out.out) return false;
  rnp_op_sign_t op = nullptr;
  if (rnp_op_sign_create(&op, ffi.ffi, in.in, out.out) != RNP_SUCCESS) return false;
  int signatures = 0;
  for (const AnsiString& f : importedFingerprints(ffi.ffi)) {
    rnp_key_handle_t key = nullptr;
    if (rnp_locate_key(ffi.ffi, "fingerprint", f.c_str(), &key) != RNP_SUCCESS || !key) continue;
    bool primary = false, secret = false, canSign = false;
    // Takes the first primary key that has its secret half here and may itself sign; others are
    // passed over. The loop stops after one signature, so a file with several keys still gives a
    // message signed once.
    if (rnp_key_is_primary(key, &primary) == RNP_SUCCESS && primary &&
        rnp_key_have_secret(key, &secret) == RNP_SUCCESS && secret &&
        rnp_key_allows_usage(key, "sign", &canSign) == RNP_SUCCESS && canSign &&
        rnp_op_sign_add_signature(op, key, nullptr) == RNP_SUCCESS)
      ++signatures;
    rnp_key_handle_destroy(key);
    if (signatures > 0) break;
  }
  const bool ok = signatures > 0 && rnp_op_sign_set_armor(op, true) == RNP_SUCCESS &&
                  rnp_op_sign_execute(op) == RNP_SUCCESS;
  rnp_op_sign_destroy(op);
  if (!ok) return false;
  output = out.Bytes();
  return !output.empty();
}
