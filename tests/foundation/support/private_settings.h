// A private settings folder for one test: made under /tmp, put in TESSALINE_CONFIG_DIR for the
// object's life, then the old value is put back and the folder removed.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

class PrivateSettingsFolder {
public:
  // The folder's name starts with /tmp/tess-<tag>-.
  explicit PrivateSettingsFolder(const std::string& tag) {
    std::string templ = "/tmp/tess-" + tag + "-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("cannot make " + templ);
    folder = templ;
    const char* old = std::getenv("TESSALINE_CONFIG_DIR");
    saved = old ? old : "";
    ::setenv("TESSALINE_CONFIG_DIR", folder.c_str(), 1);
  }
  ~PrivateSettingsFolder() {
    ::setenv("TESSALINE_CONFIG_DIR", saved.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  PrivateSettingsFolder(const PrivateSettingsFolder&) = delete;
  PrivateSettingsFolder& operator=(const PrivateSettingsFolder&) = delete;

  std::string folder, saved;
};
