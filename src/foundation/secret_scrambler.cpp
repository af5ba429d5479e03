/*
 * Scrambles secret texts under a key kept in the settings folder. The two key getters go through
 * LoadOrMakeKeys, which reads the key file and, when that fails, creates the folder, writes random
 * keys and reads the file back. ScrambleSecret puts a check mark before the text, and
 * UnscrambleSecret accepts a value only if that mark comes back, so both need the same key.
 */
#include "foundation/secret_scrambler.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "foundation/crypt_ini.h"
#include "foundation/exceptions.h"
#include "foundation/registry.h"

namespace {

constexpr const char* kKeyFileName = "secret.key";

struct KeyFile {
  SecretScramblerKey Preferences;
  std::uint16_t PaymentK1 = 0;
};

bool ParseKeyFile(const AnsiString& text, KeyFile& keys) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "tessaline-secret-key 1 %u %u %u %u%c", &a, &b, &c, &d, &tail) < 4)
    return false;
  // Each number has to fit 16 bits and the multiplier has to be odd, as MakeKeys makes it: 301
  // passes, 300 is refused.
  if (a > 0xffff || b > 0xffff || c > 0xffff || d > 0xffff || (b & 1) == 0) return false;
  keys.Preferences = {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b),
                      static_cast<std::uint16_t>(c)};
  keys.PaymentK1 = static_cast<std::uint16_t>(d);
  return true;
}

bool ReadKeyFile(const AnsiString& path, KeyFile& keys) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  char buf[128] = {};
  // The checks run on the open descriptor, so they concern the very file that is read below, even
  // if the path is renamed meanwhile.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  if (ok && (st.st_mode & 0077) != 0) ok = ::fchmod(fd, 0600) == 0;  // tighten a loosened file
  ssize_t n = ok ? ::read(fd, buf, sizeof buf - 1) : -1;
  ::close(fd);
  return n > 0 && ParseKeyFile(AnsiString(buf, static_cast<std::size_t>(n)), keys);
}

KeyFile MakeKeys() {
  std::uint16_t r[4];
  std::size_t got = 0;
  while (got < sizeof r) {
    // getrandom may deliver fewer than the 8 bytes wanted or be interrupted by a signal, so the
    // loop continues from what it has.
    ssize_t n = ::getrandom(reinterpret_cast<char*>(r) + got, sizeof r - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw Exception("Cannot make the key for secret settings");
    got += static_cast<std::size_t>(n);
  }
  KeyFile keys;
  // an odd multiplier keeps the state sequence from collapsing
  keys.Preferences = {r[0], static_cast<std::uint16_t>(r[1] | 1), r[2]};
  keys.PaymentK1 = r[3];
  return keys;
}

// Writes the key file so that it appears whole or not at all, and never replaces a key that
// another program made first (its secrets are already scrambled with it).
void WriteKeyFile(const AnsiString& folder, const AnsiString& path, const KeyFile& keys, bool replace) {
  // The longest line is 47 characters: a 23-character prefix, four numbers of up to five digits,
  // three spaces and the newline. It fits here and in the 128-byte read buffer.
  char text[96];
  int len = std::snprintf(text, sizeof text, "tessaline-secret-key 1 %u %u %u %u\n",
                          keys.Preferences.K1, keys.Preferences.K2, keys.Preferences.K3,
                          keys.PaymentK1);
  // The temporary file sits in the same folder because rename and link cannot cross file systems.
  AnsiString temp = folder + "/.secret.XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) throw Exception("Cannot write the key for secret settings");
  bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, text, static_cast<std::size_t>(len)) == len &&
            ::fsync(fd) == 0;
  ::close(fd);
  // link refuses an existing path, where rename would overwrite it. EEXIST counts as success
  // because the caller then reads back the key that got there first.
  if (ok) ok = replace ? ::rename(temp.c_str(), path.c_str()) == 0
                       : (::link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST);
  ::unlink(temp.c_str());
  if (!ok) throw Exception("Cannot write the key for secret settings");
}

KeyFile LoadOrMakeKeys() {
  static std::mutex mutex;
  std::lock_guard guard(mutex);
  const AnsiString folder = SettingsFolder();
  const AnsiString path = folder + "/" + kKeyFileName;
  KeyFile keys;
  if (ReadKeyFile(path, keys)) return keys;
  // make the folder the way the settings store does (owner-only)
  AnsiString part;
  // Starting at 1 skips the leading slash: /a/b gives /a, then /a/b.
  for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos == folder.size() || folder[pos] == '/') {
      part = folder.substr(0, pos);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
        throw Exception("Cannot write the key for secret settings");
    }
  }
  // A file at the path now is taken for one that ReadKeyFile refused, and is replaced; secrets
  // scrambled under its key are lost with it.
  const bool damaged = ::access(path.c_str(), F_OK) == 0;
  WriteKeyFile(folder, path, MakeKeys(), damaged);
  if (!ReadKeyFile(path, keys)) throw Exception("Cannot read the key for secret settings");
  return keys;
}

}  // namespace

SecretScramblerKey PreferencesSecretKey() { return LoadOrMakeKeys().Preferences; }

SecretScramblerKey PaymentSecretKey() {
  KeyFile keys = LoadOrMakeKeys();
  return {keys.PaymentK1, keys.Preferences.K2, keys.Preferences.K3};
}

AnsiString ScrambleSecret(const AnsiString& text, const SecretScramblerKey& key) {
  // No secret is stored as nothing, as it always was.
  if (text.c_str()[0] == '\0') return AnsiString();
  return ScrambleString(AnsiString(kSecretCheckMark) + text.c_str(), key.K1, key.K2, key.K3);
}

bool UnscrambleSecret(const AnsiString& scrambled, const SecretScramblerKey& key, AnsiString& text) {
  text.clear();
  if (scrambled.empty()) return true;
  AnsiString plain = UnscrambleBuffer(scrambled.data(), scrambled.size(), key.K1, key.K2, key.K3);
  const std::size_t mark = std::strlen(kSecretCheckMark);
  // Under another key the mark comes out as noise: the secret is unreadable, not garbage.
  if (plain.compare(0, mark, kSecretCheckMark) != 0) return false;
  text = plain.substr(mark);
  return true;
}

AnsiString UnscrambleSecret(const AnsiString& scrambled, const SecretScramblerKey& key) {
  // The result flag is dropped: a failed call leaves text empty, so an unreadable secret looks
  // like an empty one.
  AnsiString text;
  UnscrambleSecret(scrambled, key, text);
  return text;
}
