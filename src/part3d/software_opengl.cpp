/*
 * Keeps a stored switch for software rendering and turns it into the environment variable that
 * Mesa reads. At start the setting is read and, when on, put into the environment; before a
 * restart the same variable is adjusted for the process that inherits it. Both steps share a flag
 * telling whether this process set the variable, so that switching off leaves one from the user's
 * session alone. The folder functions only search for the driver file.
 */
#include "part3d/software_opengl.h"

#include <cstdlib>
#include <filesystem>

#include "foundation/registry_manager.h"

namespace {

// Set when the start-up put the variable into the environment (rather than the user's session).
bool SetByStartup = false;

}  // namespace

bool IsSoftwareOpenGLSet() {
  try {
    CRegistryManager settings(kAppSettingsKey, false);
    return settings.FOpened && settings.ReadBoolDef(kSoftwareOpenGLSetting, false);
  } catch (const std::exception&) {
    return false;  // a damaged or foreign value: the system's OpenGL
  }
}

bool WriteSoftwareOpenGLSetting(bool on) {
  try {
    CRegistryManager settings(kAppSettingsKey, true);
    if (!settings.FOpened) return false;
    settings.WriteBool(kSoftwareOpenGLSetting, on);
    // Read back with the opposite value as default: after writing true, a missing entry reads as
    // false and the write counts as failed.
    return settings.ReadBoolDef(kSoftwareOpenGLSetting, !on) == on;
  } catch (const std::exception&) {
    return false;
  }
}

void ApplySoftwareOpenGLSetting() {
  if (!IsSoftwareOpenGLSet()) return;
  const char* value = std::getenv(kSoftwareRenderingVariable);
  // A variable that is set but empty counts as unset and is overwritten.
  if (value != nullptr && *value != '\0') return;
  ::setenv(kSoftwareRenderingVariable, "1", 1);
  SetByStartup = true;
}

void PrepareSoftwareRenderingForRestart(bool on) {
  if (on) {
    ::setenv(kSoftwareRenderingVariable, "1", 1);
  } else if (SetByStartup) {
    ::unsetenv(kSoftwareRenderingVariable);
    SetByStartup = false;
  }
}

std::vector<AnsiString> SoftwareDriverFolders() {
  std::vector<AnsiString> folders;
  const char* named = std::getenv(kDriverFoldersVariable);
  if (named != nullptr && *named != '\0') {
    AnsiString rest = named;
    for (;;) {
      const std::size_t colon = rest.find(':');
      // Without a colon the whole rest is taken. Empty entries are dropped: "/a::/b" gives /a and
      // /b.
      const AnsiString folder = rest.substr(0, colon);
      if (!folder.empty()) folders.push_back(folder);
      if (colon == AnsiString::npos) break;
      rest = rest.substr(colon + 1);
    }
    return folders;
  }
#if defined(__x86_64__)
  folders.push_back("/usr/lib/x86_64-linux-gnu/dri");
#elif defined(__aarch64__)
  folders.push_back("/usr/lib/aarch64-linux-gnu/dri");
#endif
  folders.push_back("/usr/lib64/dri");
  folders.push_back("/usr/lib/dri");
  folders.push_back("/usr/local/lib/dri");
  return folders;
}

AnsiString FindSoftwareDriver() {
  for (const AnsiString& folder : SoftwareDriverFolders()) {
    std::error_code ec;
    const std::filesystem::path driver = std::filesystem::path(folder) / kSoftwareDriverFile;
    // With the error code, a folder that cannot be read counts as not holding the driver instead
    // of throwing.
    if (std::filesystem::is_regular_file(driver, ec)) return driver.string();
  }
  return AnsiString();
}

AnsiString SoftwareDriverFolderText() {
  AnsiString text;
  for (const AnsiString& folder : SoftwareDriverFolders()) {
    if (!text.empty()) text += ":";
    text += folder;
  }
  return text;
}
