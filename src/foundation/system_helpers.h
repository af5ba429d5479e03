// Small string operations, file and folder helpers, the program's temporary files, the
// exception log, the system's version text, restarting the program and measuring wrapped text.
// The two string encodings of the binary streams live in streams.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/types.h"

// ---------------------------------------------------------------- strings

// Every carriage return and line feed becomes a blank; the length is kept.
AnsiString ReplaceLineBreaksWithBlanks(const AnsiString& text);

// Replaces occurrences of search from the 1-based start position on, at most maxCount of them
// (-1: no limit), optionally ignoring the letter case (ASCII). Matches do not overlap; the
// text before the start is copied unchanged.
AnsiString StringReplace(const AnsiString& source, const AnsiString& search,
                         const AnsiString& replacement, std::int32_t start = 1,
                         std::int32_t maxCount = -1, bool ignoreCase = false);

// Appends a backslash unless the text already ends in one; an empty text stays empty.
// For keys and texts that use the backslash; folders use AppendTrailingPathDelimiter.
void AppendTrailingBackslash(AnsiString& text);
// Appends '/' to a folder path unless it already ends in one; an empty path stays empty.
void AppendTrailingPathDelimiter(AnsiString& folder);

// The smallest 1-based position at or after start that holds any character of chars, or -1.
std::int32_t FindFirstOfChars(const AnsiString& text, const AnsiString& chars,
                              std::int32_t start = 1);
bool ContainsAnyChar(const AnsiString& text, const AnsiString& chars);

// The number in the text, or the default when the text is empty or not a number. Either '.' or
// ',' is taken as the decimal separator, whatever the process locale. Never throws.
double StrToFloatDefault(const AnsiString& text, double defaultValue);

// "Yes" or "No".
AnsiString BoolToYesNo(bool value);
// The text with its first character upper-cased.
AnsiString CapitalizeFirstLetter(const AnsiString& text);
// The text without leading and trailing blanks and control characters.
AnsiString TrimBlanks(const AnsiString& text);
// Letter case mapped for ASCII letters only, so that the result does not depend on the user's
// locale.
char UpperCaseAscii(char c);
char LowerCaseAscii(char c);
AnsiString UpperCaseAscii(AnsiString text);
// Equal texts when ASCII letter case is ignored.
bool SameTextAscii(const AnsiString& a, const AnsiString& b);

// ---------------------------------------------------------------- files and folders

// Joins a folder and a file name that came from outside the program. The name must be a plain
// name: not empty, not "." or "..", no '/', '\\' or NUL. Anything else throws EFOpenError, so
// that an outside name never reaches outside its folder.
AnsiString JoinPathSafely(const AnsiString& folder, const AnsiString& name);

// The size of the file in bytes; -1 when it does not exist, cannot be opened for writing,
// or its size does not fit in 32 bits.
std::int32_t GetFileSizeByName(const AnsiString& path);

// True when the name is not empty and has none of the characters < > " [ ] |.
bool IsValidFileName(const AnsiString& name);

// The system's font folder, with a trailing '/'.
AnsiString GetFontsFolder();
inline AnsiString GetWindowsFontsFolder() { return GetFontsFolder(); }

// Every file in the folder whose name matches the mask ('*' and '?', letter case ignored;
// "*.*" matches every name), as folder + name, in name order; names that begin with '.' are
// skipped. When recursive, the files of each subfolder follow those of the folder. Symbolic
// links to folders are not followed, so a link loop cannot make the search endless.
std::vector<AnsiString> FindFiles(const AnsiString& folder, const AnsiString& mask,
                                  bool recursive);

// Whether a name matches a file mask ('*' any run, '?' one character, case ignored).
bool MatchesFileMask(const AnsiString& name, const AnsiString& mask);

// The file's modification time as local date-time, 0 when it cannot be read.
TDateTime GetFileDate(const AnsiString& path);
// Sets the file's modification time (local date-time). False when the file cannot be opened
// for writing or the time cannot be set.
bool SetFileDate(const AnsiString& path, TDateTime date);
void DeleteFileIfExists(const AnsiString& path);

// ---------------------------------------------------------------- temporary files

inline constexpr const char* kTempFilePrefix = "~ca";
// The end of a run folder's name, after the prefix and the process id.
inline constexpr const char* kRunFolderSuffix = "-run";

// The system's temporary folder (TMPDIR or /tmp), with a trailing '/'.
AnsiString GetSystemTempFolder();
// The program's own temporary folder: a folder of the system's temporary folder that belongs
// to this user and only this user may enter, created on first use; with a trailing '/'. The
// program's temporary files live here, out of reach of other users. Throws Exception when the
// folder cannot be made safe (for example when another user owns it).
AnsiString GetTempFolder();

// This run's own folder in GetTempFolder() ("~ca<process id>-run", owner-only, made on first
// use; with a trailing '/'): for temporary files of fixed names (an order's parts), which another
// copy of the program running at the same time must neither overwrite nor delete. DeleteTempFiles
// removes it with what it holds.
AnsiString GetRunTempFolder();

// Makes an owner-only folder of the user (mkdir 0700 when missing) and checks it is one: a real
// folder of this user that nobody else can enter. A planted folder or a link is refused (an
// Exception naming the folder) rather than used.
void MakePrivateFolder(const AnsiString& folder);
// Creates a new, empty, uniquely named file "~ca<process id>-......tmp" in the folder and
// returns its path.
// Throws Exception with the system's error text when that fails.
AnsiString CreateTempFileName(const AnsiString& folder);
// Deletes the program's temporary files: the files of GetTempFolder() that this process made,
// or a copy of the program that no longer runs (their names begin with "~ca" and its process
// id), and that belong to this user, and the run folders (GetRunTempFolder) of those processes
// with their contents. Nothing outside that folder is touched, and nothing of another running
// copy.
void DeleteTempFiles();

// ---------------------------------------------------------------- exception log

// Appends the text, a tab and a line feed to "Except.txt" in the log folder (the executable's
// folder unless set otherwise). File errors are thrown as EFOpenError / EWriteError.
void AppendToExceptionLog(const AnsiString& text);
// Sets the folder of the exception log; empty means the executable's folder.
void SetExceptionLogFolder(const AnsiString& folder);
AnsiString ExceptionLogPath();
// The folder of the running executable, with a trailing '/'.
AnsiString GetExecutableFolder();

// ---------------------------------------------------------------- the program's data

// The folder of the program's own data (the sample price file and its keys, in "price") for a
// program in programFolder: installed, the data folder the build placed relative to the program's
// folder ("../share/tessaline" unless configured otherwise); in a build tree, "data" beside the
// program or up to three folders above it. Empty when there is none.
AnsiString FindProgramDataFolder(const AnsiString& programFolder);
// The running program's data folder; "data" (below the working folder) when none is found.
AnsiString ProgramDataFolder();

// ---------------------------------------------------------------- system

// Not Windows: the platform id is 3 (0 Win32s, 1 Windows 95/98 and 2 Windows NT are never
// reported here).
inline constexpr int kPlatformIdLinux = 3;
int GetWindowsPlatformId();
// "<system> <release>. Major version: <m>. Minor version: <n>. Build: <b>" from the kernel's
// version, for example "Linux 6.1.0-18-amd64. Major version: 6. Minor version: 1. Build: 0".
AnsiString GetWindowsVersionText();
// The system's message text for an error number, or the empty string for an unknown one.
AnsiString SystemErrorMessage(int code);

// Set by TerminateAndRestart; the program entry starts a new instance after the main loop
// when it is set.
inline std::atomic<std::uint8_t> RestartRequested{0};
// Starts a new instance of this program (its own executable, no arguments).
void RestartProgram();
// Sets RestartRequested and asks the application to end through the installed handler.
void TerminateAndRestart();
using TTerminateHandler = std::function<void()>;
TTerminateHandler SetTerminateApplicationHandler(TTerminateHandler handler);
// Does nothing: a place where long loops may yield.
inline void EmptyHook() {}

// Writes prefix + "Count" = the number of lines, then prefix + i = line i. Any ini store with
// WriteInteger(section, ident, int) and WriteString(section, ident, text) will do.
template <class TIni>
void WriteStringListToIni(TIni& ini, const AnsiString& section, const AnsiString& prefix,
                          const std::vector<AnsiString>& lines) {
  ini.WriteInteger(section, prefix + "Count", static_cast<int>(lines.size()));
  for (std::size_t i = 0; i < lines.size(); ++i)
    ini.WriteString(section, prefix + std::to_string(i), lines[i]);
}

// Creates a component from a stored class reference (a factory taking the owner); null when
// the class reference is empty.
template <class TClassRef, class TOwner>
auto CreateComponentInstance(const TClassRef& classRef, TOwner* owner)
    -> decltype(classRef(owner)) {
  if (!classRef) return nullptr;
  return classRef(owner);
}

// ---------------------------------------------------------------- wrapped text

// What WrappedTextHeight needs of a canvas: the width and height of a text in pixels with the
// canvas's font.
class TTextMeasure {
public:
  virtual ~TTextMeasure() = default;
  virtual int TextWidth(const AnsiString& text) const = 0;
  virtual int TextHeight(const AnsiString& text) const = 0;
};

// The number of lines the text takes when wrapped at word boundaries to the width (linesOnly),
// or that many times the height of "WOW" plus 3 pixels. A single word wider than the width
// takes a line of its own.
int WrappedTextHeight(const AnsiString& text, const TTextMeasure& canvas, int width,
                      bool linesOnly);
