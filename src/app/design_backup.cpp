#include "app/design_backup.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

AnsiString DesignNameWithoutExtension(const AnsiString& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t nameStart = slash == AnsiString::npos ? 0 : slash + 1;
  const std::size_t dot = path.find_last_of('.');
  // A leading dot names a hidden file, not an extension.
  if (dot == AnsiString::npos || dot <= nameStart) return path;
  return path.substr(0, dot);
}

AnsiString DesignBackupName(const AnsiString& path) { return DesignNameWithoutExtension(path) + ".bak"; }

TDesignBackup::TDesignBackup(const AnsiString& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return;
  FBackup = DesignBackupName(path);
  if (FBackup == path) return;  // a design named "*.bak" keeps no backup of itself
  const AnsiString pending = FBackup + ".new~";
  std::filesystem::remove(pending, ec);
  if (::link(path.c_str(), pending.c_str()) != 0) {
    // A file system without hard links: a copy serves as well, it is only slower.
    if (!std::filesystem::copy_file(path, pending, std::filesystem::copy_options::overwrite_existing, ec)) {
      std::filesystem::remove(pending, ec);
      return;  // a backup that cannot be made does not stop the save
    }
  }
  FPending = pending;
}

TDesignBackup::~TDesignBackup() {
  if (FPending.empty()) return;
  std::error_code ec;
  std::filesystem::remove(FPending, ec);
}

void TDesignBackup::Commit() {
  if (FPending.empty()) return;
  std::error_code ec;
  std::filesystem::rename(FPending, FBackup, ec);
  if (ec) std::filesystem::remove(FPending, ec);
  FPending.clear();
}
