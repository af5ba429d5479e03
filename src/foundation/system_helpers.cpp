/*
 * Provides stateless text and file helpers, and on top of them the program's temporary files,
 * exception log, restart and text-wrapping measurement. Temporary names carry the process id,
 * which the clean-up later reads back to decide whose files may go. The log folder and the
 * terminate handler are the shared settings; each sits behind its own mutex and is copied out
 * under the lock before it is used. Text positions in the search functions are 1-based, with -1
 * for not found, while the code inside converts to 0-based indexes.
 */
#include "foundation/system_helpers.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "foundation/dates.h"
#include "foundation/exceptions.h"

extern char** environ;

namespace fs = std::filesystem;

// ---------------------------------------------------------------- strings

namespace {

// Bytes outside A to Z pass through unchanged, so the bytes of multi-byte UTF-8 characters survive
// the case mapping.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

AnsiString AsciiLowerText(AnsiString s) {
  for (char& c : s) c = AsciiLower(c);
  return s;
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there and count as
// blanks, and trimming would eat UTF-8 letters.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

AnsiString ReplaceLineBreaksWithBlanks(const AnsiString& text) {
  AnsiString s = text;
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

AnsiString StringReplace(const AnsiString& source, const AnsiString& search,
                         const AnsiString& replacement, std::int32_t start,
                         std::int32_t maxCount, bool ignoreCase) {
  // A start beyond the last character leaves nothing to search. An empty search text must return
  // here too, since it would match everywhere without moving the index forward.
  if (source.empty() || search.empty() || static_cast<std::int64_t>(source.size()) < start)
    return source;
  const std::size_t from = start < 2 ? 0 : static_cast<std::size_t>(start - 1);
  // Lower-casing keeps the length, so one index serves both texts: matches are looked for in hay,
  // while unmatched characters are copied from source with their own case.
  const AnsiString hay = ignoreCase ? AsciiLowerText(source) : source;
  const AnsiString needle = ignoreCase ? AsciiLowerText(search) : search;
  AnsiString result = source.substr(0, from);
  std::int32_t count = 0;
  std::size_t i = from;
  while (i < source.size()) {
    // After a match the index jumps over the whole needle, so replacing "aa" by "b" in "aaa" gives
    // "ba". Near the end compare sees a shorter piece, which cannot equal the needle.
    if ((maxCount < 0 || count < maxCount) && hay.compare(i, needle.size(), needle) == 0) {
      result += replacement;
      ++count;
      i += needle.size();
    } else {
      result += source[i++];
    }
  }
  return result;
}

void AppendTrailingBackslash(AnsiString& text) {
  if (!text.empty() && text.back() != '\\') text += '\\';
}

void AppendTrailingPathDelimiter(AnsiString& folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
}

std::int32_t FindFirstOfChars(const AnsiString& text, const AnsiString& chars, std::int32_t start) {
  if (start < 1) start = 1;
  // This also covers an empty text, whose size 0 is below the smallest start.
  if (static_cast<std::int64_t>(start) > static_cast<std::int64_t>(text.size())) return -1;
  const std::size_t p = text.find_first_of(chars, static_cast<std::size_t>(start - 1));
  return p == AnsiString::npos ? -1 : static_cast<std::int32_t>(p + 1);
}

bool ContainsAnyChar(const AnsiString& text, const AnsiString& chars) {
  return !chars.empty() && text.find_first_of(chars) != AnsiString::npos;
}

double StrToFloatDefault(const AnsiString& text, double defaultValue) {
  AnsiString s = TrimBlanks(text);
  if (s.empty()) return defaultValue;
  // One decimal comma reads as a point; the locale of the process is never consulted.
  if (s.find(',') != AnsiString::npos) {
    // A comma next to a point, or a second comma, could be a thousands separator, so "1,234.5"
    // yields the default while "1,5" reads as 1.5.
    if (s.find('.') != AnsiString::npos || std::count(s.begin(), s.end(), ',') > 1)
      return defaultValue;
    std::replace(s.begin(), s.end(), ',', '.');
  }
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (*first == '+') ++first;  // from_chars takes no plus sign
  double value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  // The end check refuses trailing characters, as in "12abc"; the finite check refuses "inf" and
  // "nan", which from_chars accepts.
  if (ec != std::errc() || end != last || !std::isfinite(value)) return defaultValue;
  return value;
}

AnsiString BoolToYesNo(bool value) { return value ? "Yes" : "No"; }

AnsiString CapitalizeFirstLetter(const AnsiString& text) {
  AnsiString s = text;
  if (!s.empty()) s[0] = AsciiUpper(s[0]);
  return s;
}

char UpperCaseAscii(char c) { return AsciiUpper(c); }

char LowerCaseAscii(char c) { return AsciiLower(c); }

AnsiString UpperCaseAscii(AnsiString text) {
  for (char& c : text) c = AsciiUpper(c);
  return text;
}

bool SameTextAscii(const AnsiString& a, const AnsiString& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

AnsiString TrimBlanks(const AnsiString& text) {
  // b and e close in on the kept range from both sides; in a text of blanks alone they meet and
  // the result is empty.
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlankOrControl(text[b])) ++b;
  while (e > b && IsBlankOrControl(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// ---------------------------------------------------------------- files and folders

AnsiString JoinPathSafely(const AnsiString& folder, const AnsiString& name) {
  // The explicit length 3 makes the NUL part of the searched set; without it the literal would end
  // before it.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(AnsiString("/\\\0", 3)) != AnsiString::npos)
    throw EFOpenError("Invalid file name \"" + name + "\"");
  AnsiString path = folder;
  AppendTrailingPathDelimiter(path);
  return path + name;
}

std::int32_t GetFileSizeByName(const AnsiString& path) {
  // O_NONBLOCK here and below: a named pipe given as the path must not hang the program.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  // A file that exists but may not be written gives -1 as well. The open has no O_CREAT, so asking
  // for the size creates nothing.
  if (fd < 0) return -1;
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0;
  ::close(fd);
  // A larger size would not survive the cast to 32 bits below.
  if (!ok || st.st_size > INT32_MAX) return -1;
  return static_cast<std::int32_t>(st.st_size);
}

bool IsValidFileName(const AnsiString& name) {
  return !name.empty() && name.find_first_of("<>\"[]|") == AnsiString::npos;
}

AnsiString GetFontsFolder() { return "/usr/share/fonts/"; }

bool MatchesFileMask(const AnsiString& name, const AnsiString& mask) {
  // Taken literally, "*.*" would demand a dot; this shortcut lets names without an extension match
  // too.
  if (mask == "*.*" || mask == "*") return true;
  // Iterative wildcard match with one back-tracking point for the last '*'.
  std::size_t n = 0, m = 0, starM = AnsiString::npos, starN = 0;
  // On a mismatch the last '*' swallows one more character and matching resumes behind it. For
  // name "abab" and mask "*ab", the first "ab" uses up the mask with text left over, so the star
  // grows to cover "ab" and the second "ab" matches.
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || AsciiLower(mask[m]) == AsciiLower(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != AnsiString::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // Characters left in the mask after trailing stars are skipped mean the name was too short.
  return m == mask.size();
}

std::vector<AnsiString> FindFiles(const AnsiString& folder, const AnsiString& mask,
                                  bool recursive) {
  AnsiString base = folder;
  AppendTrailingPathDelimiter(base);
  std::vector<AnsiString> files, subfolders;
  std::error_code ec;
  // An empty folder searches the working folder, yet the results carry no "./" prefix because base
  // stays empty. An error ends the loop quietly and what was found so far is returned.
  for (fs::directory_iterator it(base.empty() ? "." : base, ec), end; !ec && it != end;
       it.increment(ec)) {
    const AnsiString name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code sec;
    // The status of the link itself is asked for, so a link to a folder does not count as a
    // subfolder. The second test below follows the link and keeps it out of the files as well.
    const auto linkStatus = it->symlink_status(sec);
    if (sec) continue;
    if (fs::is_directory(linkStatus)) {
      subfolders.push_back(name);
    } else if (!fs::is_directory(it->status(sec)) && MatchesFileMask(name, mask)) {
      files.push_back(name);
    }
  }
  // Directory order is arbitrary; sorting both lists makes the result repeatable.
  std::sort(files.begin(), files.end());
  std::sort(subfolders.begin(), subfolders.end());
  std::vector<AnsiString> result;
  for (const auto& f : files) result.push_back(base + f);
  if (recursive)
    for (const auto& d : subfolders) {
      auto inner = FindFiles(base + d + "/", mask, true);
      result.insert(result.end(), inner.begin(), inner.end());
    }
  return result;
}

TDateTime GetFileDate(const AnsiString& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0;
  ::close(fd);
  if (!ok) return 0;
  std::tm local {};
  const time_t t = st.st_mtim.tv_sec;
  if (!localtime_r(&t, &local)) return 0;
  const std::int64_t days =
      DayNumberOfCivilDate(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                           static_cast<unsigned>(local.tm_mday));
  // The time of day becomes a fraction of a day: 18:00 is 64800 seconds, or 0.75.
  const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                         static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
  return static_cast<double>(days) + seconds / 86400.0;
}

bool SetFileDate(const AnsiString& path, TDateTime date) {
  if (!std::isfinite(date)) return false;
  // Rounding down keeps the time part from being negative for dates below 0: -1.25 splits into day
  // -2 and 0.75 of a day.
  const double dayPart = std::floor(date);
  std::int64_t ms = std::llround((date - dayPart) * 86400000.0);
  std::int64_t day = static_cast<std::int64_t>(dayPart);
  // Rounding to milliseconds can reach a full 24 hours just before midnight; the carry turns that
  // into 0:00 of the next day.
  if (ms >= 86400000) { ms -= 86400000; ++day; }
  std::int64_t y;
  unsigned m, d;
  CivilDateOfDayNumber(day, y, m, d);
  std::tm local {};
  local.tm_year = static_cast<int>(y - 1900);
  local.tm_mon = static_cast<int>(m) - 1;
  local.tm_mday = static_cast<int>(d);
  local.tm_hour = static_cast<int>(ms / 3600000);
  local.tm_min = static_cast<int>(ms / 60000 % 60);
  local.tm_sec = static_cast<int>(ms / 1000 % 60);
  // Lets mktime find out whether daylight saving time applies on that date.
  local.tm_isdst = -1;
  const time_t t = std::mktime(&local);
  if (t == static_cast<time_t>(-1)) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is; only the modification time is set.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = t;
  // mktime works in whole seconds, so the milliseconds are added here: 1234 ms gives second 1 and
  // 234000000 ns.
  times[1].tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  const bool ok = ::futimens(fd, times) == 0;
  ::close(fd);
  return ok;
}

void DeleteFileIfExists(const AnsiString& path) {
  std::error_code ec;
  fs::remove(path, ec);  // a missing file is no error; a failure is not reported
}

// ---------------------------------------------------------------- temporary files

AnsiString GetSystemTempFolder() {
  std::error_code ec;
  AnsiString folder = fs::temp_directory_path(ec).string();
  if (ec || folder.empty()) folder = "/tmp";
  AppendTrailingPathDelimiter(folder);
  return folder;
}

void MakePrivateFolder(const AnsiString& folder) {
  // An existing folder is no error yet; the checks below decide whether it may be used.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw Exception("Cannot create the folder \"" + folder + "\". " + std::strerror(errno));
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link fails the folder test even when it points
  // to a folder of this user.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    throw Exception("The folder \"" + folder + "\" does not belong to this user");
  // mkdir does not change the mode of a folder that was already there, so rights of group and
  // others are removed here.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
    throw Exception("The folder \"" + folder + "\" cannot be made private");
}

AnsiString GetTempFolder() {
  // The user id in the name gives each user a separate folder where the system's temporary folder
  // is shared.
  const AnsiString folder = GetSystemTempFolder() + "tessaline-" + std::to_string(::getuid());
  MakePrivateFolder(folder);
  return folder + "/";
}

AnsiString GetRunTempFolder() {
  // mkdir makes one level at a time; GetTempFolder has created and checked the parent by the time
  // this name is built.
  const AnsiString folder = GetTempFolder() + kTempFilePrefix + std::to_string(::getpid()) + kRunFolderSuffix;
  MakePrivateFolder(folder);
  return folder + "/";
}

AnsiString CreateTempFileName(const AnsiString& folder) {
  AnsiString pattern = folder;
  AppendTrailingPathDelimiter(pattern);
  pattern += kTempFilePrefix;
  // The process id in the name tells which running copy a file belongs to.
  pattern += std::to_string(::getpid()) + "-XXXXXX.tmp";
  // mkstemps creates the file and writes the chosen characters over the X's in pattern itself,
  // which is why pattern is returned. The 4 is the length of ".tmp", the part after the X's. The
  // caller has to delete the file.
  const int fd = ::mkstemps(pattern.data(), 4);
  if (fd < 0) throw Exception(std::strerror(errno));
  ::close(fd);
  return pattern;
}

namespace {

// Whose file a temporary name is: the process id after the prefix; false for a name without one.
bool TempFileOwner(const AnsiString& name, pid_t& owner) {
  const std::size_t from = std::char_traits<char>::length(kTempFilePrefix);
  std::size_t end = from;
  while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
  // At least one digit and then a hyphen are required: "~ca1234-abc.tmp" gives 1234, "~ca12.tmp"
  // is refused. The limit of 9 digits keeps the number within a 32-bit pid_t and stol from
  // throwing.
  if (end == from || end - from > 9 || end >= name.size() || name[end] != '-') return false;
  owner = static_cast<pid_t>(std::stol(name.substr(from, end - from)));
  return owner > 0;
}

}  // namespace

void DeleteTempFiles() {
  const AnsiString folder = GetTempFolder();
  const pid_t self = ::getpid();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const AnsiString name = it->path().filename().string();
    if (name.rfind(kTempFilePrefix, 0) != 0) continue;
    // Another copy of the program may be running with its files in the same folder: only ours
    // go, and those of copies that are no longer running.
    pid_t owner = 0;
    if (!TempFileOwner(name, owner)) continue;
    // Signal 0 sends nothing and just tests whether the process exists. Only ESRCH proves that it
    // is gone; another error, such as EPERM for a process of another user, leaves the file in
    // place.
    if (owner != self && !(::kill(owner, 0) != 0 && errno == ESRCH)) continue;
    AnsiString path;
    try {
      path = JoinPathSafely(folder, name);
    } catch (const EFOpenError&) {
      continue;  // not a plain name: leave it alone
    }
    struct stat st {};
    // lstat and unlink both act on a link itself, so what it points to is left alone.
    if (::lstat(path.c_str(), &st) != 0 || st.st_uid != ::getuid()) continue;
    if (S_ISDIR(st.st_mode)) {
      // A run folder, never another folder that happens to carry the prefix.
      const std::size_t suffix = std::char_traits<char>::length(kRunFolderSuffix);
      // The first hyphen must be the one that begins the suffix, so "~ca12-run" qualifies and
      // "~ca12-x-run" does not.
      if (name.size() > suffix && name.compare(name.size() - suffix, suffix, kRunFolderSuffix) == 0 &&
          name.find('-') == name.size() - suffix)
        fs::remove_all(path, ec);  // best effort, as for the files
      // ec also steers the loop; an error left over from remove_all would end the clean-up early.
      ec.clear();
      continue;
    }
    ::unlink(path.c_str());  // best effort: a file still in use elsewhere may stay
  }
}

// ---------------------------------------------------------------- exception log

namespace {

// A static inside a function is built on first use, so the log also works when called during the
// start-up of other static objects.
std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}
AnsiString& LogFolder() {
  static AnsiString folder;
  return folder;
}

}  // namespace

AnsiString GetExecutableFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // /proc/self/exe is a link to the running executable; if it cannot be read, the working folder
  // stands in.
  AnsiString folder = ec ? fs::current_path(ec).string() : exe.parent_path().string();
  AppendTrailingPathDelimiter(folder);
  return folder;
}

#ifndef TESS_INSTALLED_DATA_FROM_BIN
#define TESS_INSTALLED_DATA_FROM_BIN "../share/tessaline"
#endif

AnsiString FindProgramDataFolder(const AnsiString& programFolder) {
  std::error_code ec;
  // The "price" subfolder is the mark of a data folder. ec only keeps is_directory from throwing;
  // an error counts as no.
  const auto holdsData = [&ec](const fs::path& folder) { return fs::is_directory(folder / "price", ec); };
  fs::path program = fs::path(programFolder).lexically_normal();
  // A trailing slash leaves an empty last component, and parent_path would then strip just the
  // slash in the climb below, wasting a step. The root has no relative part and stays as it is.
  if (!program.has_filename() && program.has_relative_path()) program = program.parent_path();  // "a/b/"
  // Resolved on the text of the path alone: with the default setting, "/opt/x/bin" gives
  // "/opt/x/share/tessaline". An installed folder wins over one in a build tree.
  const fs::path installed = (program / TESS_INSTALLED_DATA_FROM_BIN).lexically_normal();
  if (holdsData(installed)) return installed.string();
  // A build folder holds the program at its top and the tests a level below; "data" there is the
  // checkout's own (a link the build makes), or the checkout itself lies a few folders up.
  fs::path folder = program;
  // Four rounds test the program's own folder and three above it; the root ends the climb earlier,
  // as its parent is itself.
  for (int up = 0; up < 4 && !folder.empty(); ++up) {
    if (holdsData(folder / "data")) return (folder / "data").string();
    if (!folder.has_relative_path()) break;
    folder = folder.parent_path();
  }
  return AnsiString();
}

AnsiString ProgramDataFolder() {
  // The search runs once, on the first call, and its result is kept for the rest of the run.
  static const AnsiString folder = [] {
    AnsiString found = FindProgramDataFolder(GetExecutableFolder());
    return found.empty() ? AnsiString("data") : found;
  }();
  return folder;
}

void SetExceptionLogFolder(const AnsiString& folder) {
  std::lock_guard<std::mutex> lock(LogMutex());
  LogFolder() = folder;
}

AnsiString ExceptionLogPath() {
  AnsiString folder;
  {
    // The lock covers just the copy and is released before the path is built.
    std::lock_guard<std::mutex> lock(LogMutex());
    folder = LogFolder();
  }
  if (folder.empty()) folder = GetExecutableFolder();
  AppendTrailingPathDelimiter(folder);
  return folder + "Except.txt";
}

void AppendToExceptionLog(const AnsiString& text) {
  // The path must be fetched before the lock is taken: ExceptionLogPath locks the same mutex,
  // which is not recursive, so the other order would deadlock.
  const AnsiString path = ExceptionLogPath();
  // Held until the file is closed, so that entries from several threads do not mix.
  std::lock_guard<std::mutex> lock(LogMutex());
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) throw EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(errno));
  const AnsiString entry = text + "\t\n";
  const bool ok = std::fwrite(entry.data(), 1, entry.size(), f) == entry.size();
  // Buffered text may reach the disk only at fclose, so a full disk can show up here after a
  // successful fwrite. The file is closed even when the write failed.
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) throw EWriteError("Stream write error");
}

// ---------------------------------------------------------------- system

int GetWindowsPlatformId() { return kPlatformIdLinux; }

AnsiString GetWindowsVersionText() {
  struct utsname u {};
  if (::uname(&u) != 0) return "";
  const AnsiString release = u.release;
  // The release begins "<major>.<minor>.<patch>"; the patch number stands for the build.
  long parts[3] = {0, 0, 0};
  // Reads up to three numbers separated by points and stops at anything else; parts not reached
  // stay 0. "6.1.0-18-amd64" gives 6, 1 and 0, and "5.15-x" gives 5, 15 and 0.
  const char* p = release.c_str();
  const char* end = p + release.size();
  for (int i = 0; i < 3 && p < end; ++i) {
    auto r = std::from_chars(p, end, parts[i]);
    if (r.ec != std::errc()) break;
    p = r.ptr;
    if (p < end && *p == '.') ++p;
    else break;
  }
  return AnsiString(u.sysname) + " " + release + ". Major version: " + std::to_string(parts[0]) +
         ". Minor version: " + std::to_string(parts[1]) + ". Build: " + std::to_string(parts[2]);
}

AnsiString SystemErrorMessage(int code) {
  const AnsiString text = std::system_category().message(code);
  // The library answers an unknown number with a text of this form instead of an error, so it is
  // recognised by its beginning.
  if (text.rfind("Unknown error", 0) == 0) return "";
  return text;
}

namespace {

std::mutex& TerminateMutex() {
  static std::mutex m;
  return m;
}
TTerminateHandler& TerminateHandler() {
  static TTerminateHandler h;
  return h;
}

}  // namespace

void RestartProgram() {
  std::error_code ec;
  const AnsiString exe = fs::read_symlink("/proc/self/exe", ec).string();
  if (ec || exe.empty()) return;  // nothing to start; the caller ends anyway
  // The argument list holds just the program's path and the closing null that posix_spawn needs;
  // the environment is handed on unchanged.
  char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) return;
  // The new instance outlives us; while we still run, reap it should it end first.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

TTerminateHandler SetTerminateApplicationHandler(TTerminateHandler handler) {
  std::lock_guard<std::mutex> lock(TerminateMutex());
  // The previous handler goes back to the caller, who can install it again later.
  TTerminateHandler old = std::move(TerminateHandler());
  TerminateHandler() = std::move(handler);
  return old;
}

void TerminateAndRestart() {
  // Set before the handler runs, so that whatever the handler sets off already sees the request.
  RestartRequested = 1;
  TTerminateHandler handler;
  {
    std::lock_guard<std::mutex> lock(TerminateMutex());
    // The handler is called from a copy after the lock is released; it may therefore install
    // another handler itself without deadlocking.
    handler = TerminateHandler();
  }
  if (handler) handler();
}

// ---------------------------------------------------------------- wrapped text

int WrappedTextHeight(const AnsiString& text, const TTextMeasure& canvas, int width,
                      bool linesOnly) {
  // The pairs must go first: replacing a lone carriage return earlier would turn each "\r\n" into
  // two line feeds and count an extra line.
  AnsiString s = StringReplace(text, "\r\n", "\n");
  s = StringReplace(s, "\n\r", "\n");
  s = StringReplace(s, "\r", "\n");
  static const AnsiString kBreaks = " ,.:;\n";
  const auto len = static_cast<std::int32_t>(s.size());
  // 1-based positions, as the scan is described in.
  auto copy = [&](std::int32_t from, std::int32_t to) -> AnsiString {
    if (from < 1) from = 1;
    if (to > len) to = len;
    if (to < from) return AnsiString();
    return s.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
  };
  int lines = 0;
  // lineStart is where the current line begins, scan where the next break is looked for, and
  // prevBreak the last break that still fitted. A prevBreak below lineStart means the current line
  // has no break to cut at.
  std::int32_t lineStart = 1, scan = 1, prevBreak = 0;
  for (;;) {
    // With 10 pixels per character and width 50, "ab cd ef" fits up to the break at 6 ("ab cd" is
    // 50). The whole text is 80, so the line is cut after 6, "ef" is measured anew and the result
    // is 2 lines.
    std::int32_t pos = FindFirstOfChars(s, kBreaks, scan);
    const bool last = pos < 0;
    // Without a further break the candidate runs to the end of the text; copy limits the position
    // to the length.
    if (last) pos = len + 1;
    const AnsiString candidate = copy(lineStart, pos);
    if (!candidate.empty() && candidate.back() == '\n') {
      ++lines;
      lineStart = pos + 1;  // the next line begins after the line feed
    } else if (canvas.TextWidth(TrimBlanks(candidate)) > width) {
      if (prevBreak >= lineStart) {
        // Cut at the previous break and measure again from there.
        if (!TrimBlanks(copy(lineStart, prevBreak)).empty()) ++lines;
        // Now prevBreak is below lineStart, so the same cut cannot be made twice and the loop
        // moves on.
        lineStart = scan = prevBreak + 1;
        continue;
      }
      // One word wider than the width: it takes a line of its own.
      if (!TrimBlanks(candidate).empty()) ++lines;
      // The next line starts behind the wide word, and its break becomes prevBreak below, which
      // again lies before lineStart.
      lineStart = pos + 1;
      if (last) break;
    } else if (last) {
      // This counts an empty rest too: an empty text takes one line, and "a\n" takes two.
      ++lines;  // the rest is the final line
      break;
    }
    prevBreak = pos;
    scan = pos + 1;
    if (last) break;
  }
  // The 3 pixels are added for each line: a text height of 13 and 2 lines give 32.
  return linesOnly ? lines : (canvas.TextHeight("WOW") + 3) * lines;
}
