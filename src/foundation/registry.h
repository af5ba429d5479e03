// The settings store: a small hierarchical key/value store that stands in for the user's
// registry hive, and TRegistry, the accessor every subsystem reads and writes it through.
//
// Keys are paths of names separated by "\" (a leading "\" means the root; names compare without
// regard to ASCII letter case, as registry names do). Each key holds typed values: strings,
// 32-bit integers, reals and binary data.
//
// On disk the store is one text file per user, "settings.txt" in SettingsFolder():
//
//   ; comment lines start with ";"; empty lines are ignored
//   [\Software\Quenby Works\Tessaline\App Settings]      a key; every key line creates it
//   "Autosave interval"=int:10                            signed 32-bit decimal
//   "Grid Step"=real:5.08                                 shortest decimal that reads back exactly
//                                                          ("." always; also inf, -inf, nan)
//   "SMTP login"=str:"someone"                            a byte string
//   "Paper Color"=bin:ffffff00                            bytes as lower-case hex pairs
//
// Key paths, value names and strings escape the bytes 0x00-0x1f, 0x7f, '%', '"', '[' and ']' as
// "%HH" (two hex digits); every other byte stands for itself, so "\" needs no escape. A line that
// does not parse is skipped: a damaged line costs that one value, never the rest of the file.
//
// The file is replaced atomically (a temporary file in the same folder, then rename) and every
// change is a read-modify-write under an exclusive lock on "settings.lock", re-reading the file
// under the lock, so concurrent programs never lose each other's values. Files are owner-only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct stat;

#include "foundation/exceptions.h"
#include "foundation/types.h"

// A failed registry read or write (a wrong value type, no open key, an unwritable store).
class ERegistryException : public Exception {
public:
  using Exception::Exception;
};

enum class TRegDataType : std::uint8_t { rdString, rdInteger, rdReal, rdBinary };

struct TRegValue {
  TRegDataType Type = TRegDataType::rdString;
  AnsiString Text;                 // rdString
  std::int32_t Integer = 0;        // rdInteger
  double Real = 0.0;               // rdReal
  std::vector<std::uint8_t> Data;  // rdBinary

  static TRegValue FromString(const AnsiString& text);
  static TRegValue FromInteger(std::int32_t value);
  static TRegValue FromReal(double value);
  static TRegValue FromBinary(const void* data, std::size_t size);
  bool operator==(const TRegValue& other) const;
};

// ASCII case-insensitive ordering of key and value names.
struct RegistryNameLess {
  bool operator()(const AnsiString& a, const AnsiString& b) const;
};
bool SameRegistryName(const AnsiString& a, const AnsiString& b);

using RegistryValues = std::map<AnsiString, TRegValue, RegistryNameLess>;
// Normalised key path (no leading or trailing "\") -> its values. Every parent of a key is
// present too; the root "" always is.
using RegistryTree = std::map<AnsiString, RegistryValues, RegistryNameLess>;

// Text form of a tree (the file format above) and back.
AnsiString FormatRegistryText(const RegistryTree& tree);
RegistryTree ParseRegistryText(const AnsiString& text);

// "\A\\B\" -> "A\B".
AnsiString NormalizeRegistryKey(const AnsiString& key);

// The folder of the user's settings: $TESSALINE_CONFIG_DIR, else $XDG_CONFIG_HOME/tessaline,
// else ~/.config/tessaline.
AnsiString SettingsFolder();

// One settings file. Reads use a copy of the file held in memory, refreshed whenever the file
// changed on disk; every write is one locked transaction on the file.
class CSettingsStore {
public:
  explicit CSettingsStore(const AnsiString& folder);
  ~CSettingsStore();
  CSettingsStore(const CSettingsStore&) = delete;
  CSettingsStore& operator=(const CSettingsStore&) = delete;

  const AnsiString& Folder() const { return folder_; }
  AnsiString FileName() const;

  bool KeyExists(const AnsiString& key);
  bool GetValue(const AnsiString& key, const AnsiString& name, TRegValue& value);
  std::vector<AnsiString> ValueNames(const AnsiString& key);
  std::vector<AnsiString> SubKeyNames(const AnsiString& key);
  RegistryTree Snapshot();

  // Each of these re-reads the file under the lock, applies the change and writes the file
  // back; they throw ERegistryException when the store cannot be written.
  void CreateKey(const AnsiString& key);
  void SetValue(const AnsiString& key, const AnsiString& name, const TRegValue& value);
  bool DeleteValue(const AnsiString& key, const AnsiString& name);
  bool DeleteKey(const AnsiString& key);
  // Applies any change; returns what the change returned (false: nothing to write).
  bool Update(const std::function<bool(RegistryTree&)>& change);

  // Groups several changes into one transaction: the lock is held and the file written once,
  // when the outermost batch ends (EndBatch throws ERegistryException when that write fails).
  // Used by saves that write many values at once.
  void BeginBatch();
  void EndBatch();

private:
  void RefreshLocked();
  RegistryTree ReadFileLocked();
  void WriteFileLocked(const RegistryTree& tree);
  void LockFile();
  void UnlockFile();
  struct FileStamp;
  static FileStamp StampOf(const struct stat& st);
  static FileStamp StampOf(const AnsiString& path);

  AnsiString folder_;
  std::recursive_mutex mutex_;
  RegistryTree tree_;
  struct FileStamp {
    std::uint64_t inode = 0, size = 0;
    std::int64_t mtimeNs = 0, ctimeNs = 0;
    bool exists = false;
    bool operator==(const FileStamp&) const = default;
  };
  FileStamp stamp_;
  bool loaded_ = false;
  int lockFd_ = -1;
  int batchDepth_ = 0;
  bool batchDirty_ = false;
};

// Scope guard for CSettingsStore::BeginBatch/EndBatch.
// Commit() ends the batch and reports a failed write; a batch left without Commit() (an
// exception on the way) still writes what it collected, but cannot report a failure.
class SettingsBatch {
public:
  explicit SettingsBatch(CSettingsStore& store) : store_(store) { store_.BeginBatch(); }
  ~SettingsBatch();
  void Commit();
  SettingsBatch(const SettingsBatch&) = delete;
  SettingsBatch& operator=(const SettingsBatch&) = delete;

private:
  CSettingsStore& store_;
  bool ended_ = false;
};

// The process's store on SettingsFolder(). When the folder setting changes (tests point it at
// private folders), the next call opens a store on the new folder.
std::shared_ptr<CSettingsStore> SettingsStore();

// The class library's registry accessor over the settings store. The root is always the current
// user's hive; absolute key paths begin with "\", others are relative to the open key.
class TRegistry {
public:
  TRegistry();
  explicit TRegistry(std::shared_ptr<CSettingsStore> store);
  virtual ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // Opens the key (closing any open one), creating it and its parents when canCreate is set.
  bool OpenKey(const AnsiString& key, bool canCreate);
  bool OpenKeyReadOnly(const AnsiString& key);
  void CloseKey();
  bool HasOpenKey() const { return open_; }
  // The open key's path with a leading "\" (empty when none is open).
  AnsiString CurrentPath() const;

  bool KeyExists(const AnsiString& key);
  bool CreateKey(const AnsiString& key);
  bool DeleteKey(const AnsiString& key);
  void GetKeyNames(std::vector<AnsiString>& names);
  void GetValueNames(std::vector<AnsiString>& names);

  bool ValueExists(const AnsiString& name);
  bool DeleteValue(const AnsiString& name);
  // The value's type; throws ERegistryException when it does not exist.
  TRegDataType GetDataType(const AnsiString& name);

  // A missing string reads as empty text; every other missing value, and any value of another
  // type, throws ERegistryException. ReadFloat takes a real or an 8-byte binary value.
  AnsiString ReadString(const AnsiString& name);
  std::int32_t ReadInteger(const AnsiString& name);
  bool ReadBool(const AnsiString& name);
  double ReadFloat(const AnsiString& name);
  // Copies the binary value into the buffer and returns its size; a value larger than the
  // buffer throws.
  int ReadBinaryData(const AnsiString& name, void* buffer, int bufferSize);
  std::vector<std::uint8_t> ReadBinary(const AnsiString& name);

  void WriteString(const AnsiString& name, const AnsiString& value);
  void WriteInteger(const AnsiString& name, std::int32_t value);
  void WriteBool(const AnsiString& name, bool value);
  void WriteFloat(const AnsiString& name, double value);
  void WriteBinaryData(const AnsiString& name, const void* buffer, int size);

  CSettingsStore& Store() { return *store_; }

protected:
  AnsiString ResolveKey(const AnsiString& key) const;
  TRegValue GetExisting(const AnsiString& name, const char* action);
  void Put(const AnsiString& name, const TRegValue& value);

  std::shared_ptr<CSettingsStore> store_;
  bool open_ = false;
  bool readOnly_ = false;
  AnsiString currentKey_;  // normalised
};
