#include "foundation/user_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/exceptions.h"
#include "foundation/system_helpers.h"

namespace {

// The folder the data folder lives in: $XDG_DATA_HOME when it is an absolute path (the base
// directory rules ignore relative ones), else ~/.local/share.
AnsiString DataHome() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') throw Exception("The user's home folder is not known");
  return AnsiString(home) + "/.local/share";
}

// Makes every missing folder of the path (the last one owner-only, the others as the user's
// umask says), as mkdir -p does.
void MakeFolders(const AnsiString& path) {
  for (std::size_t slash = path.find('/', 1); slash != AnsiString::npos; slash = path.find('/', slash + 1)) {
    const AnsiString part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
      throw Exception("Cannot create the folder \"" + part + "\". " + std::strerror(errno));
  }
  MakePrivateFolder(path);
}

}  // namespace

AnsiString UserDataFolder() {
  const AnsiString folder = DataHome() + "/tessaline";
  MakeFolders(folder);
  return folder + "/";
}

AnsiString UserDataFile(const AnsiString& name) { return UserDataFolder() + name; }

AnsiString UserDataSubfolder(const AnsiString& name) {
  const AnsiString folder = UserDataFolder() + name;
  MakePrivateFolder(folder);
  return folder + "/";
}
