// The program-update downloader against a real HTTP server (python3 on 127.0.0.1) with keys and
// signatures made by gpg: only an installer whose detached signature verifies with the key the
// settings name is written and started; a tampered installer, a missing signature and a
// signature by another key start nothing and leave no installer behind.
#include "ordering/program_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/registry_manager.h"
#include "ordering/support/mail_server.h"
#include "ordering/support/update_keys.h"

using namespace mail_test;
namespace fs = std::filesystem;

namespace {

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 300; ++i) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class ProgramUpdate : public ::testing::Test {
protected:
  void SetUp() override {
    // The test's server is local: a proxy of the machine must not stand between.
    ::setenv("no_proxy", "127.0.0.1", 1);
    ASSERT_TRUE(fs::exists(keys_.PublicKey()) && fs::file_size(keys_.PublicKey()) > 0);
    fs::create_directory(served_.File("ftp"));
    Installer = served_.File("ftp/setup");
    Marker = target_.File("ran.txt");
    WriteFile(Installer, "#!/bin/sh\necho started > '" + Marker + "'\n");
    server_.Start(TESS_SOURCE_DIR "/tests/ordering/folder_test_server.py", {served_.Path()});
    ASSERT_GT(server_.Port(), 0);
    Url = "http://127.0.0.1:" + std::to_string(server_.Port()) + "/ftp/setup";
  }

  UpdateKeys keys_;
  TempFolder served_;
  TempFolder target_;
  ScriptServer server_;
  std::string Installer, Marker, Url;
};

TEST_F(ProgramUpdate, RunsTheInstallerSignedByTheKeyTheSettingsName) {
  keys_.Sign(Installer, "trusted@update.test");
  {
    CRegistryManager registry(kAppSettingsKey, true);
    registry.WriteString(kProgramUpdateUrlSetting, Url);
    registry.WriteString(kProgramUpdateKeySetting, keys_.PublicKey());
  }
  ASSERT_EQ(GetProgramUpdateUrl(), Url);
  ASSERT_EQ(GetProgramUpdateKeyFile(), keys_.PublicKey());
  CSignedProgramUpdateDownloader downloader(target_.Path(), GetProgramUpdateUrl(), GetProgramUpdateKeyFile());
  ASSERT_TRUE(downloader.DownloadAndRun()) << downloader.ErrorText;
  EXPECT_TRUE(WaitForFile(Marker));
  EXPECT_EQ(ReadWhole(target_.File(kProgramUpdateFileName)), ReadWhole(Installer));
}

TEST_F(ProgramUpdate, RunsNothingUnlessTheSignatureVerifies) {
  struct Case {
    const char* name;
    const char* signer;  // null: no signature on the server
    bool tamper;         // the installer changes after it was signed
    bool noKeyFile;
  };
  const Case cases[] = {
      {"bad signature", "trusted@update.test", true, false},
      {"unsigned", nullptr, false, false},
      {"wrong key", "stranger@update.test", false, false},
      {"no key file", "trusted@update.test", false, true},
  };
  const std::string original = ReadWhole(Installer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Installer, original);
    fs::remove(Installer + kSignatureSuffix);
    if (c.signer != nullptr) keys_.Sign(Installer, c.signer);
    if (c.tamper) WriteFile(Installer, original + "echo more\n");
    int launched = 0;
    CSignedProgramUpdateDownloader downloader(target_.Path(), Url,
                                              c.noKeyFile ? target_.File("missing.asc") : keys_.PublicKey());
    downloader.Launch = [&launched](const AnsiString&) { return ++launched > 0; };
    EXPECT_FALSE(downloader.DownloadAndRun());
    EXPECT_FALSE(downloader.ErrorText.empty());
    EXPECT_EQ(launched, 0);
    EXPECT_FALSE(fs::exists(target_.File(kProgramUpdateFileName)));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fs::exists(Marker));
}

TEST_F(ProgramUpdate, AnUnreachableServerIsAnError) {
  CSignedProgramUpdateDownloader downloader(target_.Path(), "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/setup",
                                            keys_.PublicKey());
  EXPECT_FALSE(downloader.DownloadAndRun());
  EXPECT_FALSE(downloader.ErrorText.empty());
  EXPECT_FALSE(fs::exists(Marker));
}

}  // namespace
