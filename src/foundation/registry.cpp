/*
 * Keeps a per-user tree of keys and typed values in a text file, and gives callers an accessor
 * with an open key. TRegistry resolves each path against that key and passes the work to
 * CSettingsStore, which answers reads from tree_ and parses the file again only when its stamp has
 * changed. Changes run through Update, which takes the lock file, reads the file, applies a
 * callback to the tree and renames a newly written file into place. Between BeginBatch and
 * EndBatch the callbacks work on tree_ itself and the file is written at most once. Methods ending
 * in Locked expect mutex_ to be held.
 */
#include "foundation/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "foundation/system_helpers.h"

namespace {

constexpr const char* kSettingsFileName = "settings.txt";
constexpr const char* kLockFileName = "settings.lock";
// A settings file is a few kilobytes; anything this large is not ours.
constexpr std::int64_t kMaxSettingsFileSize = 64 * 1024 * 1024;

// The escaped bytes are those that would break the line format: control characters end or damage a
// line, quotes and brackets delimit names and keys, and '%' starts an escape. Unescape has to
// accept whatever this lets through.
bool NeedsEscape(unsigned char c) {
  return c < 0x20 || c == 0x7f || c == '%' || c == '"' || c == '[' || c == ']';
}

const char kHex[] = "0123456789abcdef";

// Appends to out without clearing it. The loop variable is unsigned so that c >> 4 stays within 0
// to 15 for bytes from 0x80 up. '[' is 0x5b and becomes "%5b".
void AppendEscaped(AnsiString& out, const AnsiString& text) {
  for (unsigned char c : text) {
    if (NeedsEscape(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes AppendEscaped. On false, out may hold a partly decoded text, so callers must drop it.
bool Unescape(std::string_view text, AnsiString& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text: "%41" has size 3 and passes with i = 0, while "%4"
      // has size 2 and is refused.
      if (i + 2 >= text.size()) return false;
      int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c == '"' || c == '[' || c == ']') {
      return false;  // must have been escaped
    } else {
      out += c;
    }
  }
  return true;
}

// Reads a quoted, escaped text starting at pos; pos moves past the closing quote.
bool ParseQuoted(std::string_view line, std::size_t& pos, AnsiString& out) {
  if (pos >= line.size() || line[pos] != '"') return false;
  // The next quote is certain to be the closing one, because a quote inside the text is written as
  // "%22".
  std::size_t end = line.find('"', pos + 1);
  if (end == std::string_view::npos) return false;
  if (!Unescape(line.substr(pos + 1, end - pos - 1), out)) return false;
  pos = end + 1;
  return true;
}

// to_chars without a precision gives the shortest text that reads back to the same double and
// ignores the locale, so a decimal comma can't get into the file. That form needs far fewer than
// 64 characters.
AnsiString FormatReal(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return AnsiString(buf, r.ptr);
}

// Parses the part after "=" and succeeds only if the whole payload is used up. On false the caller
// skips the line.
bool ParseValue(std::string_view payload, TRegValue& value) {
  // Removes the tag from payload only when it matches, so after a miss the next tag is tried on
  // the untouched text.
  auto takes = [&](std::string_view tag) {
    if (payload.substr(0, tag.size()) != tag) return false;
    payload.remove_prefix(tag.size());
    return true;
  };
  if (takes("int:")) {
    std::int32_t v = 0;
    auto r = std::from_chars(payload.data(), payload.data() + payload.size(), v);
    // The end pointer check refuses trailing text such as "int:12x", and the error code refuses
    // numbers outside 32 bits.
    if (r.ec != std::errc() || r.ptr != payload.data() + payload.size() || payload.empty()) return false;
    value = TRegValue::FromInteger(v);
    return true;
  }
  if (takes("real:")) {
    double v = 0;
    auto r = std::from_chars(payload.data(), payload.data() + payload.size(), v);
    if (r.ec != std::errc() || r.ptr != payload.data() + payload.size() || payload.empty()) return false;
    value = TRegValue::FromReal(v);
    return true;
  }
  if (takes("str:")) {
    std::size_t pos = 0;
    AnsiString text;
    if (!ParseQuoted(payload, pos, text) || pos != payload.size()) return false;
    value = TRegValue::FromString(text);
    return true;
  }
  if (takes("bin:")) {
    // Two digits make one byte, so an odd count means damage. An empty payload is valid and gives
    // a binary value of no bytes.
    if (payload.size() % 2 != 0) return false;
    std::vector<std::uint8_t> data;
    data.reserve(payload.size() / 2);
    for (std::size_t i = 0; i < payload.size(); i += 2) {
      int hi = HexDigit(payload[i]), lo = HexDigit(payload[i + 1]);
      if (hi < 0 || lo < 0) return false;
      data.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    value.Type = TRegDataType::rdBinary;
    value.Data = std::move(data);
    return true;
  }
  return false;
}

// Keeps the rule that each parent of a key is in the tree, which SubKeyNames relies on. For "A\B"
// it adds "", "A" and "A\B"; try_emplace leaves the values of keys already there alone. The key
// must be normalised.
void AddKeyWithParents(RegistryTree& tree, const AnsiString& key) {
  tree.try_emplace("");
  if (key.empty()) return;
  std::size_t pos = 0;
  while (true) {
    std::size_t next = key.find('\\', pos);
    tree.try_emplace(key.substr(0, next));
    if (next == AnsiString::npos) break;
    pos = next + 1;
  }
}

// Tests whether path is key itself or lies in its subtree; both must be normalised. The character
// after the prefix must be a separator, so "Foo\Bar" is below "Foo" but "FooBar" is not. The root
// contains every path.
bool IsSameOrBelow(const AnsiString& path, const AnsiString& key) {
  if (key.empty()) return true;
  if (path.size() < key.size()) return false;
  if (!SameRegistryName(path.substr(0, key.size()), key)) return false;
  return path.size() == key.size() || path[key.size()] == '\\';
}

// Takes the reason from errno, so errno must still hold the code of the failed call when this
// runs.
ERegistryException StoreFailure(const AnsiString& what, const AnsiString& path) {
  return ERegistryException(what + " '" + path + "': " + std::strerror(errno));
}

}  // namespace

// ----- values and names -----

TRegValue TRegValue::FromString(const AnsiString& text) {
  TRegValue v;
  v.Type = TRegDataType::rdString;
  v.Text = text;
  return v;
}
TRegValue TRegValue::FromInteger(std::int32_t value) {
  TRegValue v;
  v.Type = TRegDataType::rdInteger;
  v.Integer = value;
  return v;
}
TRegValue TRegValue::FromReal(double value) {
  TRegValue v;
  v.Type = TRegDataType::rdReal;
  v.Real = value;
  return v;
}
// Copies the bytes, so the caller's buffer may be freed or reused afterwards.
TRegValue TRegValue::FromBinary(const void* data, std::size_t size) {
  TRegValue v;
  v.Type = TRegDataType::rdBinary;
  const auto* p = static_cast<const std::uint8_t*>(data);
  v.Data.assign(p, p + size);
  return v;
}

// Compares only the field that Type selects. SetValue uses this to decide whether the file must be
// written.
bool TRegValue::operator==(const TRegValue& other) const {
  if (Type != other.Type) return false;
  switch (Type) {
    case TRegDataType::rdString: return Text == other.Text;
    case TRegDataType::rdInteger: return Integer == other.Integer;
    case TRegDataType::rdReal:
      // The byte comparison makes a NaN equal to the same NaN, which == never does, so storing it
      // again causes no write. The second test makes 0.0 and -0.0 equal.
      return std::memcmp(&Real, &other.Real, sizeof Real) == 0 || Real == other.Real;
    case TRegDataType::rdBinary: return Data == other.Data;
  }
  return false;
}

// Bytes compare as unsigned, so those from 0x80 up sort after ASCII, and a name sorts before its
// own extensions. A subtree need not be contiguous in this order: "Foo", "Foo1", "Foo\Bar", since
// '1' is 0x31 and the separator is 0x5c.
bool RegistryNameLess::operator()(const AnsiString& a, const AnsiString& b) const {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(LowerCaseAscii(a[i]));
    auto cb = static_cast<unsigned char>(LowerCaseAscii(b[i]));
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

// Has to agree with RegistryNameLess on which names are equal, as paths found in the map are
// compared with this one.
bool SameRegistryName(const AnsiString& a, const AnsiString& b) {
  return SameTextAscii(a, b);
}

// Skips a separator at the start or after another one, so at most one can be left at the end to
// remove. A key made only of separators becomes "", the root.
AnsiString NormalizeRegistryKey(const AnsiString& key) {
  AnsiString out;
  for (char c : key) {
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

// ----- the file format -----

AnsiString FormatRegistryText(const RegistryTree& tree) {
  AnsiString out = "; Tessaline settings, format 1\n";
  for (const auto& [key, values] : tree) {
    // The parser creates the root by itself, so an empty root needs no line. Other empty keys are
    // written, because their key line is all that records them.
    if (key.empty() && values.empty()) continue;
    // The leading separator is added here because tree paths have none. A root with values is
    // written as "[\]", which normalises back to "".
    out += "\n[\\";
    AppendEscaped(out, key);
    out += "]\n";
    for (const auto& [name, value] : values) {
      out += '"';
      AppendEscaped(out, name);
      out += "\"=";
      switch (value.Type) {
        case TRegDataType::rdString:
          out += "str:\"";
          AppendEscaped(out, value.Text);
          out += '"';
          break;
        case TRegDataType::rdInteger: out += "int:" + std::to_string(value.Integer); break;
        case TRegDataType::rdReal: out += "real:" + FormatReal(value.Real); break;
        case TRegDataType::rdBinary:
          out += "bin:";
          for (std::uint8_t b : value.Data) {
            out += kHex[b >> 4];
            out += kHex[b & 0xf];
          }
          break;
      }
      out += '\n';
    }
  }
  return out;
}

RegistryTree ParseRegistryText(const AnsiString& text) {
  RegistryTree tree;
  tree.try_emplace("");
  // Points at the key stored in the tree, or is null while value lines have nowhere to go.
  const AnsiString* currentKey = nullptr;
  AnsiString keyName;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == AnsiString::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Cleared before the line is checked, so that values below a damaged key line are skipped
      // and don't land in the previous key.
      currentKey = nullptr;
      if (line.back() != ']' || line.size() < 2) continue;
      AnsiString raw;
      if (!Unescape(line.substr(1, line.size() - 2), raw)) continue;
      keyName = NormalizeRegistryKey(raw);
      AddKeyWithParents(tree, keyName);
      // Map nodes don't move when others are inserted, so this pointer stays valid as the tree
      // grows.
      currentKey = &tree.find(keyName)->first;
      continue;
    }
    if (!currentKey) continue;  // a value outside any key, or under a damaged key line
    std::size_t pos = 0;
    AnsiString name;
    if (!ParseQuoted(line, pos, name) || pos >= line.size() || line[pos] != '=') continue;
    TRegValue value;
    if (!ParseValue(line.substr(pos + 1), value)) continue;
    // When a name is repeated under a key, the value of the last line wins, while the name keeps
    // the letter case of the first.
    tree[*currentKey].insert_or_assign(name, std::move(value));
  }
  return tree;
}

// Reads the environment on each call. Empty variables count as unset, a relative XDG_CONFIG_HOME
// is passed over, and without HOME the path starts at the current directory.
AnsiString SettingsFolder() {
  if (const char* dir = std::getenv("TESSALINE_CONFIG_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/')
    return AnsiString(xdg) + "/tessaline";
  const char* home = std::getenv("HOME");
  return AnsiString(home && *home ? home : ".") + "/.config/tessaline";
}

// ----- the store -----

CSettingsStore::CSettingsStore(const AnsiString& folder) : folder_(folder) {}

// Closing the descriptor also drops the file lock, should one still be held.
CSettingsStore::~CSettingsStore() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

AnsiString CSettingsStore::FileName() const { return folder_ + "/" + kSettingsFileName; }

// Reads and parses the whole file and records its stamp in stamp_; storing the tree is left to the
// caller. It works without the file lock too, since writers replace the file by rename and an open
// descriptor keeps showing one complete version.
RegistryTree CSettingsStore::ReadFileLocked() {
  const AnsiString path = FileName();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is a normal start and gives a tree with just the root. The default stamp
    // matches what StampOf returns for a missing path, so later reads don't try again until a file
    // appears.
    if (errno != ENOENT) throw StoreFailure("Cannot read the settings file", path);
    stamp_ = FileStamp();
    RegistryTree empty;
    empty.try_emplace("");
    return empty;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    throw StoreFailure("Cannot read the settings file", path);
  }
  // Checked before the buffer below is allocated from the file's size.
  if (st.st_size > kMaxSettingsFileSize) {
    ::close(fd);
    throw ERegistryException("The settings file '" + path + "' is too large");
  }
  AnsiString text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  ::close(fd);
  // Built from the descriptor that was read, not from the path, so a file renamed into place
  // meanwhile gets a different stamp and is read next time.
  stamp_ = StampOf(st);
  return ParseRegistryText(text);
}

CSettingsStore::FileStamp CSettingsStore::StampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.inode = st.st_ino;
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  // Seconds and nanoseconds are joined into one count: 2 s and 5 ns give 2000000005. This tells
  // apart writes within the same second, as far as the file system records them.
  stamp.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.ctimeNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return stamp;
}

CSettingsStore::FileStamp CSettingsStore::StampOf(const AnsiString& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return FileStamp();
  return StampOf(st);
}

// Brings tree_ up to date before a read at the cost of one stat call when nothing changed. It
// doesn't take the file lock, so readers don't wait for other programs.
void CSettingsStore::RefreshLocked() {
  if (batchDepth_ > 0) return;  // the batch holds the file lock and the newest state
  if (loaded_ && StampOf(FileName()) == stamp_) return;
  tree_ = ReadFileLocked();
  loaded_ = true;
}

// Creates each level in turn: "/a/b" tries "/a", then "/a/b", and the empty part before the first
// slash is skipped. EEXIST is expected for levels already there, which keep their permissions.
static void MakeFolders(const AnsiString& folder) {
  AnsiString path;
  std::size_t pos = 0;
  while (pos <= folder.size()) {
    std::size_t next = folder.find('/', pos);
    if (next == AnsiString::npos) next = folder.size();
    path = folder.substr(0, next);
    if (!path.empty() && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
      throw StoreFailure("Cannot create the settings folder", path);
    pos = next + 1;
  }
}

// Waits until no one else holds the lock. A separate file is locked because the settings file is
// replaced on every write, and a lock on the old file would not cover the new one. flock belongs
// to the opened descriptor, so a second call while the first lock is held would wait on itself;
// batchDepth_ keeps nested changes from getting here.
void CSettingsStore::LockFile() {
  MakeFolders(folder_);
  const AnsiString path = folder_ + "/" + kLockFileName;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw StoreFailure("Cannot open the settings lock", path);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::close(fd);
    throw StoreFailure("Cannot lock the settings", path);
  }
  // Set only once the lock is held, so after a failure UnlockFile finds -1 and does nothing.
  lockFd_ = fd;
}

void CSettingsStore::UnlockFile() {
  if (lockFd_ < 0) return;
  ::flock(lockFd_, LOCK_UN);
  ::close(lockFd_);
  lockFd_ = -1;
}

// Readers see either the old file or the complete new one. The file lock must be held, or a change
// made by another program since the last read would be overwritten.
void CSettingsStore::WriteFileLocked(const RegistryTree& tree) {
  const AnsiString text = FormatRegistryText(tree);
  // The temporary file sits in the same folder because rename is atomic only within one file
  // system. mkstemp replaces the X characters in this string with the name it used.
  AnsiString temp = folder_ + "/.settings.XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) throw StoreFailure("Cannot write the settings", folder_);
  bool ok = ::fchmod(fd, 0600) == 0;
  std::size_t done = 0;
  while (ok && done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // The data is flushed before the rename, so that after a crash the settings name doesn't point
  // to a file whose contents never reached the disk.
  ok = ok && ::fsync(fd) == 0;
  // close and unlink may overwrite errno, so the code of the real failure is kept for the message
  // below.
  int saved = errno;
  ::close(fd);
  if (!ok || ::rename(temp.c_str(), FileName().c_str()) != 0) {
    if (ok) saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    throw StoreFailure("Cannot write the settings file", FileName());
  }
}

// The callback must return true whenever it altered the tree; otherwise memory would hold a change
// that the file lacks. Outside a batch it must not start another Update on this store, as LockFile
// would wait for the lock already held here.
bool CSettingsStore::Update(const std::function<bool(RegistryTree&)>& change) {
  std::lock_guard guard(mutex_);
  if (batchDepth_ > 0) {
    // The batch already holds the file lock and a fresh tree, so the change is applied in memory
    // and only marked for EndBatch to write.
    bool changed = change(tree_);
    batchDirty_ = batchDirty_ || changed;
    return changed;
  }
  LockFile();
  bool changed = false;
  try {
    RegistryTree tree = ReadFileLocked();  // another program may have written since we read
    changed = change(tree);
    if (changed) {
      WriteFileLocked(tree);
      stamp_ = StampOf(FileName());  // the file we wrote needs no parsing on the next read
    }
    tree_ = std::move(tree);
    loaded_ = true;
  } catch (...) {
    UnlockFile();
    // Makes the next read load the file again, as it is unclear here how far the change got.
    loaded_ = false;
    throw;
  }
  UnlockFile();
  return changed;
}

// Holds mutex_ until the matching EndBatch, so other threads wait for the whole batch, while the
// same thread can go on using the store because the mutex is recursive. Both calls must come from
// the same thread. If this throws, no batch was opened and EndBatch must not be called.
void CSettingsStore::BeginBatch() {
  mutex_.lock();
  if (batchDepth_ == 0) {
    try {
      LockFile();
      tree_ = ReadFileLocked();
      loaded_ = true;
    } catch (...) {
      UnlockFile();
      mutex_.unlock();
      throw;
    }
    batchDirty_ = false;
  }
  ++batchDepth_;
}

// Must match one BeginBatch. Inner calls only lower the depth; the outermost writes the file if
// some change reported true. The batch is over and both locks are released even when the write
// throws.
void CSettingsStore::EndBatch() {
  std::unique_lock guard(mutex_, std::adopt_lock);  // releases BeginBatch's hold on leaving
  if (--batchDepth_ > 0) return;
  const bool dirty = batchDirty_;
  batchDirty_ = false;
  try {
    if (dirty) {
      WriteFileLocked(tree_);
      stamp_ = StampOf(FileName());
    }
  } catch (...) {
    UnlockFile();
    loaded_ = false;  // the next read sees what the file really holds
    throw;
  }
  UnlockFile();
}

bool CSettingsStore::KeyExists(const AnsiString& key) {
  std::lock_guard guard(mutex_);
  RefreshLocked();
  return tree_.count(NormalizeRegistryKey(key)) != 0;
}

// Leaves value untouched when the key or the name is missing.
bool CSettingsStore::GetValue(const AnsiString& key, const AnsiString& name, TRegValue& value) {
  std::lock_guard guard(mutex_);
  RefreshLocked();
  auto k = tree_.find(NormalizeRegistryKey(key));
  if (k == tree_.end()) return false;
  auto v = k->second.find(name);
  if (v == k->second.end()) return false;
  value = v->second;
  return true;
}

std::vector<AnsiString> CSettingsStore::ValueNames(const AnsiString& key) {
  std::lock_guard guard(mutex_);
  RefreshLocked();
  std::vector<AnsiString> names;
  auto k = tree_.find(NormalizeRegistryKey(key));
  if (k != tree_.end())
    for (const auto& [name, value] : k->second) names.push_back(name);
  return names;
}

// Lists direct children only. With base "A", the path "A\B" gives "B", while "A\B\C" leaves "B\C"
// and is dropped for its separator. No child is missed, since each parent has its own entry.
std::vector<AnsiString> CSettingsStore::SubKeyNames(const AnsiString& key) {
  std::lock_guard guard(mutex_);
  RefreshLocked();
  const AnsiString base = NormalizeRegistryKey(key);
  std::vector<AnsiString> names;
  for (const auto& [path, values] : tree_) {
    if (path.empty() || !IsSameOrBelow(path, base) || path.size() == base.size()) continue;
    AnsiString rest = base.empty() ? path : path.substr(base.size() + 1);
    if (rest.find('\\') == AnsiString::npos) names.push_back(rest);
  }
  return names;
}

RegistryTree CSettingsStore::Snapshot() {
  std::lock_guard guard(mutex_);
  RefreshLocked();
  return tree_;
}

void CSettingsStore::CreateKey(const AnsiString& key) {
  const AnsiString k = NormalizeRegistryKey(key);
  Update([&](RegistryTree& tree) {
    // Returning false for an existing key avoids rewriting the file.
    if (tree.count(k)) return false;
    AddKeyWithParents(tree, k);
    return true;
  });
}

void CSettingsStore::SetValue(const AnsiString& key, const AnsiString& name, const TRegValue& value) {
  const AnsiString k = NormalizeRegistryKey(key);
  Update([&](RegistryTree& tree) {
    AddKeyWithParents(tree, k);
    auto& values = tree[k];
    auto it = values.find(name);
    // The lookup ignores letter case but this comparison does not, so writing "grid" over "Grid"
    // counts as a change even with an equal value. An identical write leaves the file alone.
    if (it != values.end() && it->first == name && it->second == value) return false;
    if (it != values.end()) values.erase(it);  // the name takes the letter case last written
    values.emplace(name, value);
    return true;
  });
}

// The key stays even when its last value goes. A missing key or value gives false and no write.
bool CSettingsStore::DeleteValue(const AnsiString& key, const AnsiString& name) {
  const AnsiString k = NormalizeRegistryKey(key);
  bool found = false;
  Update([&](RegistryTree& tree) {
    auto it = tree.find(k);
    found = it != tree.end() && it->second.erase(name) > 0;
    return found;
  });
  return found;
}

bool CSettingsStore::DeleteKey(const AnsiString& key) {
  const AnsiString k = NormalizeRegistryKey(key);
  if (k.empty()) return false;  // the root stays
  bool found = false;
  Update([&](RegistryTree& tree) {
    // Scans the whole tree, because keys outside the subtree can sort between its members.
    for (auto it = tree.begin(); it != tree.end();) {
      if (IsSameOrBelow(it->first, k)) {
        it = tree.erase(it);
        found = true;
      } else {
        ++it;
      }
    }
    return found;
  });
  return found;
}

// Returns the same store until the folder text changes. Callers that hold the earlier store keep
// it alive and go on using the old folder.
std::shared_ptr<CSettingsStore> SettingsStore() {
  static std::mutex mutex;
  static std::shared_ptr<CSettingsStore> store;
  std::lock_guard guard(mutex);
  const AnsiString folder = SettingsFolder();
  if (!store || store->Folder() != folder) store = std::make_shared<CSettingsStore>(folder);
  return store;
}

// ----- TRegistry -----

TRegistry::TRegistry() : store_(SettingsStore()) {}
TRegistry::TRegistry(std::shared_ptr<CSettingsStore> store) : store_(std::move(store)) {}
TRegistry::~TRegistry() = default;

// With "A" open, "B" becomes "A\B" and an empty key means "A" itself. With no key open, a relative
// path starts at the root.
AnsiString TRegistry::ResolveKey(const AnsiString& key) const {
  if (!key.empty() && key[0] == '\\') return NormalizeRegistryKey(key);
  if (open_ && !currentKey_.empty()) return NormalizeRegistryKey(currentKey_ + "\\" + key);
  return NormalizeRegistryKey(key);
}

bool TRegistry::OpenKey(const AnsiString& key, bool canCreate) {
  // Must come before CloseKey, which clears the currentKey_ that a relative path is resolved
  // against. The old key stays closed even if opening the new one fails.
  const AnsiString path = ResolveKey(key);
  CloseKey();
  try {
    if (!store_->KeyExists(path)) {
      if (!canCreate) return false;
      store_->CreateKey(path);
    }
  } catch (const ERegistryException&) {
    return false;  // like the system call, opening reports failure instead of throwing
  }
  open_ = true;
  readOnly_ = false;
  currentKey_ = path;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const AnsiString& key) {
  bool ok = OpenKey(key, false);
  // Set after OpenKey, which resets the flag. Put and DeleteValue check it.
  readOnly_ = ok;
  return ok;
}

void TRegistry::CloseKey() {
  open_ = false;
  readOnly_ = false;
  currentKey_.clear();
}

AnsiString TRegistry::CurrentPath() const { return open_ ? "\\" + currentKey_ : AnsiString(); }

bool TRegistry::KeyExists(const AnsiString& key) {
  try {
    return store_->KeyExists(ResolveKey(key));
  } catch (const ERegistryException&) {
    return false;
  }
}

bool TRegistry::CreateKey(const AnsiString& key) {
  try {
    store_->CreateKey(ResolveKey(key));
    return true;
  } catch (const ERegistryException&) {
    return false;
  }
}

// Unlike CreateKey, this lets a store failure reach the caller as an exception; false means the
// key was missing or was the root.
bool TRegistry::DeleteKey(const AnsiString& key) { return store_->DeleteKey(ResolveKey(key)); }

void TRegistry::GetKeyNames(std::vector<AnsiString>& names) {
  names.clear();
  if (open_) names = store_->SubKeyNames(currentKey_);
}

void TRegistry::GetValueNames(std::vector<AnsiString>& names) {
  names.clear();
  if (open_) names = store_->ValueNames(currentKey_);
}

bool TRegistry::ValueExists(const AnsiString& name) {
  TRegValue v;
  return open_ && store_->GetValue(currentKey_, name, v);
}

bool TRegistry::DeleteValue(const AnsiString& name) {
  if (!open_ || readOnly_) return false;
  return store_->DeleteValue(currentKey_, name);
}

// Gives the same error for no open key and for a missing value. The action word goes into the
// message, as in "Failed to get data for 'X'".
TRegValue TRegistry::GetExisting(const AnsiString& name, const char* action) {
  TRegValue v;
  if (!open_ || !store_->GetValue(currentKey_, name, v))
    throw ERegistryException(AnsiString("Failed to ") + action + " data for '" + name + "'");
  return v;
}

TRegDataType TRegistry::GetDataType(const AnsiString& name) { return GetExisting(name, "get").Type; }

static ERegistryException InvalidType(const AnsiString& name) {
  return ERegistryException("Invalid data type for '" + name + "'");
}

AnsiString TRegistry::ReadString(const AnsiString& name) {
  TRegValue v;
  // Doesn't use GetExisting, which would throw where a missing string has to read as empty.
  if (!open_ || !store_->GetValue(currentKey_, name, v)) return AnsiString();
  if (v.Type != TRegDataType::rdString) throw InvalidType(name);
  return v.Text;
}

std::int32_t TRegistry::ReadInteger(const AnsiString& name) {
  TRegValue v = GetExisting(name, "get");
  if (v.Type != TRegDataType::rdInteger) throw InvalidType(name);
  return v.Integer;
}

bool TRegistry::ReadBool(const AnsiString& name) { return ReadInteger(name) != 0; }

// An integer value is not converted and throws. Eight binary bytes are taken as a double in the
// machine's own byte order; memcpy is used because the byte array can't be read as a double
// directly.
double TRegistry::ReadFloat(const AnsiString& name) {
  TRegValue v = GetExisting(name, "get");
  if (v.Type == TRegDataType::rdReal) return v.Real;
  if (v.Type == TRegDataType::rdBinary && v.Data.size() == sizeof(double)) {
    double d;
    std::memcpy(&d, v.Data.data(), sizeof d);
    return d;
  }
  throw InvalidType(name);
}

int TRegistry::ReadBinaryData(const AnsiString& name, void* buffer, int bufferSize) {
  TRegValue v = GetExisting(name, "get");
  if (v.Type != TRegDataType::rdBinary) throw InvalidType(name);
  // The sign is tested before the cast, since -1 as a size_t would be huge and let any value
  // through. Nothing is copied when this throws.
  if (bufferSize < 0 || v.Data.size() > static_cast<std::size_t>(bufferSize))
    throw ERegistryException("Failed to get data for '" + name + "'");
  if (!v.Data.empty()) std::memcpy(buffer, v.Data.data(), v.Data.size());
  return static_cast<int>(v.Data.size());
}

std::vector<std::uint8_t> TRegistry::ReadBinary(const AnsiString& name) {
  TRegValue v = GetExisting(name, "get");
  if (v.Type != TRegDataType::rdBinary) throw InvalidType(name);
  return v.Data;
}

// The Write methods all end here, so this one check keeps them from writing without an open key or
// to one opened read-only. Store errors are thrown again with the value's name added.
void TRegistry::Put(const AnsiString& name, const TRegValue& value) {
  if (!open_ || readOnly_) throw ERegistryException("Failed to set data for '" + name + "'");
  try {
    store_->SetValue(currentKey_, name, value);
  } catch (const ERegistryException& e) {
    throw ERegistryException("Failed to set data for '" + name + "': " + e.Message());
  }
}

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value) {
  Put(name, TRegValue::FromString(value));
}
void TRegistry::WriteInteger(const AnsiString& name, std::int32_t value) {
  Put(name, TRegValue::FromInteger(value));
}
void TRegistry::WriteBool(const AnsiString& name, bool value) { WriteInteger(name, value ? 1 : 0); }
void TRegistry::WriteFloat(const AnsiString& name, double value) { Put(name, TRegValue::FromReal(value)); }
void TRegistry::WriteBinaryData(const AnsiString& name, const void* buffer, int size) {
  // A negative size would turn into a huge count in the cast below.
  if (size < 0) throw ERegistryException("Failed to set data for '" + name + "'");
  Put(name, TRegValue::FromBinary(buffer, static_cast<std::size_t>(size)));
}

// ----- batches -----

SettingsBatch::~SettingsBatch() {
  if (ended_) return;
  try {
    // A destructor must not let an exception out. EndBatch releases its locks even when the write
    // fails, so the store stays usable.
    store_.EndBatch();
  } catch (const ERegistryException&) {
    // only reached while another exception unwinds or the caller chose not to commit
  }
}

void SettingsBatch::Commit() {
  if (ended_) return;
  // Set before EndBatch, so that if it throws, the destructor doesn't end the same batch a second
  // time and upset the depth count.
  ended_ = true;
  store_.EndBatch();
}
