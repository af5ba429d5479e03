/*
 * Locates a design file and its backup from a base path, describes files as text, and puts the
 * backup in the design's place. FindRevertFiles comes first: RevertToBackup relies on the paths
 * and flags it returned and does not search again. File system failures come back as false or
 * empty text, not as exceptions.
 */
#include "app/revert_files.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

AnsiString Lower(AnsiString s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The file of the folder named base + extension, the extension in any case: the lower-case
// spelling first, then the upper-case one, then any other.
bool FindWithExtension(const fs::path& base, const AnsiString& extension, AnsiString& found) {
  // The extension is appended, not substituted, so a dot in the name survives: "part.v2" gives
  // "part.v2.zov".
  const AnsiString lower = base.string() + Lower(extension);
  std::error_code ec;
  if (fs::is_regular_file(lower, ec)) {
    found = lower;
    return true;
  }
  AnsiString upper = base.string();
  for (char c : extension) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (fs::is_regular_file(upper, ec)) {
    found = upper;
    return true;
  }
  const fs::path folder = base.has_parent_path() ? base.parent_path() : fs::path(".");
  const AnsiString stem = base.filename().string();
  // Finds mixed spellings such as "part.Zov". Only the extension ignores case; the stem must match
  // exactly. A folder that cannot be opened sets ec, which ends the loop.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const AnsiString name = it->path().filename().string();
    if (name.size() == stem.size() + extension.size() && name.compare(0, stem.size(), stem) == 0 &&
        Lower(name.substr(stem.size())) == Lower(extension) && it->is_regular_file(ec)) {
      found = it->path().string();
      return true;
    }
  }
  found = lower;
  return false;
}

AnsiString FormatMoment(std::time_t moment, const char* format) {
  std::tm parts{};
  if (localtime_r(&moment, &parts) == nullptr) return AnsiString();
  char text[128];
  const std::size_t n = std::strftime(text, sizeof text, format, &parts);
  // When the text does not fit, strftime returns 0 and the result is empty.
  return AnsiString(text, n);
}

}  // namespace

TRevertFiles FindRevertFiles(const AnsiString& pathWithoutExtension) {
  TRevertFiles files;
  if (pathWithoutExtension.empty()) return files;
  const fs::path base(pathWithoutExtension);
  files.DesignExists = FindWithExtension(base, ".zov", files.Design);
  files.BackupExists = FindWithExtension(base, ".bak", files.Backup);
  return files;
}

AnsiString DateTimeText(std::time_t moment) { return FormatMoment(moment, "%x %X"); }

AnsiString FileDateText(const AnsiString& path) {
  std::error_code ec;
  const auto written = fs::last_write_time(path, ec);
  if (ec) return AnsiString();
  // The file clock has its own epoch, so the time is converted to the system clock before it
  // becomes a time_t.
  const auto system = std::chrono::file_clock::to_sys(written);
  const std::time_t moment = std::chrono::system_clock::to_time_t(system);
  return FormatMoment(moment, "%x") + "  " + FormatMoment(moment, "%X");
}

bool FileSizeText(const AnsiString& path, AnsiString& text) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return false;
  text = std::to_string(size) + " bytes";
  return true;
}

bool RevertToBackup(const TRevertFiles& files, AnsiString& error) {
  // The flag dates from the lookup; a backup deleted since then makes the rename fail instead.
  // Without a design file, Design still holds a usable target name and the rename creates it.
  if (!files.BackupExists) {
    error = "The backup file does not exist.";
    return false;
  }
  std::error_code ec;
  // rename replaces the target in one step on the same file system.
  fs::rename(files.Backup, files.Design, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  return true;
}
