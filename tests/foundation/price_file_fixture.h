// Helpers shared by the price-file tests: a private temporary folder, whole-file reads and
// writes, and the independent gpg checker.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/crypt_ini.h"

namespace price_test {

inline std::string SampleFolder() { return TESS_DATA_DIR "/price"; }

// The secret half of the sample price-signing key: it lives with the tests alone.
inline std::string SampleSigningSecretKey() { return TESS_SOURCE_DIR "/tests/data/sample-price-signing-key.sec.asc"; }
// Another key that signs well but is not the maker's.
inline std::string ForeignSigningSecretKey() { return TESS_SOURCE_DIR "/tests/data/foreign-signing-key.sec.asc"; }

// The program's keys over the sample folder; a write-back is signed as the maker signs.
inline TPriceKeyFiles SampleKeys() {
  TPriceKeyFiles keys = DefaultPriceKeyFiles(SampleFolder());
  keys.SigningSecretKeyFile = SampleSigningSecretKey();
  return keys;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Runs the gpg checker: "encrypt" with a public key, signed by the signing secret key ("none":
// unsigned; empty: the sample price-signing key), or "decrypt" with a secret key.
inline bool Gpg(const std::string& action, const std::string& key, const std::string& input,
                const std::string& output, const std::string& signingKey = std::string()) {
  std::string cmd = "/usr/bin/python3 " TESS_SOURCE_DIR "/tests/foundation/price_gpg.py " + action +
                    " '" + key + "' '" + input + "' '" + output + "'";
  if (!signingKey.empty()) cmd += " '" + signingKey + "'";
  return std::system(cmd.c_str()) == 0;
}

class TempFolder {
public:
  TempFolder() {
    char name[] = "/tmp/tess-price-XXXXXX";
    if (::mkdtemp(name)) path_ = name;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// A store over a file that does not exist: it starts empty and is never written.
struct EmptyStoreTest : ::testing::Test {
  TempFolder dir;
  TCryptIniFile store{dir.File("zov.dat"), false, SampleKeys()};
  void TearDown() override { store.DiscardChanges(); }
};

// The ini text of the sample price file as the store's model writes it.
inline std::string SampleModelText() {
  std::string plain = ReadFile(SampleFolder() + "/zov.ini");
  TempFolder none;
  TCryptIniFile model(none.File("absent.dat"), false, SampleKeys());
  model.SetText(plain);
  model.DiscardChanges();
  return model.GetText();
}

}  // namespace price_test
