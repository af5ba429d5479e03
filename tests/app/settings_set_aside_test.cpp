// New user mode on a settings store of the test's own: the whole settings tree moves under
// "Tessalinesave" and back, each move one write of the store's file, read here by python3 (an
// independent reader of the file); a missing set-aside tree restores nothing; a key whose name
// only begins like the settings key is not part of the tree.
#include "app/settings_set_aside.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/registry.h"
#include "foundation/registry_manager.h"

namespace {

// The tree below the key as python3 reads it from the store's file.
std::string TreeInFile(const std::string& key) {
  const std::string command = "/usr/bin/python3 " TESS_SOURCE_DIR "/tests/app/settings_tree.py '" +
                              SettingsStore()->FileName() + "' '" + key + "'";
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return "(no python3)";
  std::array<char, 512> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) out += buffer.data();
  return out;
}

class SettingsSetAside : public ::testing::Test {
protected:
  void SetUp() override {
    const char* saved = std::getenv("TESSALINE_CONFIG_DIR");
    saved_ = saved != nullptr ? saved : "";
    folder_ = std::filesystem::temp_directory_path() / ("tess-setaside-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    ::setenv("TESSALINE_CONFIG_DIR", folder_.c_str(), 1);
    CRegistryManager settings(kAppSettingsKey, true);
    settings.WriteBool("DimensioningVisible", true);
    settings.WriteString("Last edited file", "/home/coor/part.zov");
    CRegistryManager positions("\\Software\\Quenby Works\\Tessaline\\Dlg Positions\\TJobSettingsDlg", true);
    positions.WriteInteger("Left", 40);
    // Another program of the maker, whose name begins as ours does.
    CRegistryManager(std::string("\\Software\\Quenby Works\\TessalineViewer"), true).WriteInteger("Zoom", 3);
  }
  void TearDown() override {
    if (saved_.empty())
      ::unsetenv("TESSALINE_CONFIG_DIR");
    else
      ::setenv("TESSALINE_CONFIG_DIR", saved_.c_str(), 1);
    std::filesystem::remove_all(folder_);
    RequestSettingsMove(TSettingsMove::None);
  }

  std::filesystem::path folder_;
  std::string saved_;
};

constexpr const char* kSettingsTree = "\\Software\\Quenby Works\\Tessaline";
constexpr const char* kViewerTree = "\\Software\\Quenby Works\\TessalineViewer";

TEST_F(SettingsSetAside, MovesTheWholeTreeAsideAndBack) {
  const std::string settings = TreeInFile(kSettingsTree);
  ASSERT_NE(settings.find("\"DimensioningVisible\"=int:1"), std::string::npos) << settings;
  ASSERT_NE(settings.find("[Dlg Positions\\TJobSettingsDlg]"), std::string::npos) << settings;
  const std::string viewer = TreeInFile(kViewerTree);
  EXPECT_FALSE(SetAsideSettingsExist());

  ASSERT_TRUE(SetAsideSettings());
  EXPECT_EQ(TreeInFile(kSettingsTree), "");
  EXPECT_EQ(TreeInFile(kSetAsideSettingsKey), settings);
  EXPECT_EQ(TreeInFile(kViewerTree), viewer) << "only the settings tree moves";
  EXPECT_TRUE(SetAsideSettingsExist());
  EXPECT_FALSE(CRegistryManager(kAppSettingsKey, true).ReadBoolDef("DimensioningVisible", false));

  // The fresh run writes settings of its own; the restore drops them for the set-aside ones.
  CRegistryManager(kAppSettingsKey, true).WriteString("Last edited file", "/tmp/new.zov");
  ASSERT_TRUE(RestoreSetAsideSettings());
  EXPECT_EQ(TreeInFile(kSettingsTree), settings);
  EXPECT_EQ(TreeInFile(kSetAsideSettingsKey), "");
  EXPECT_FALSE(SetAsideSettingsExist());
  EXPECT_EQ(TreeInFile(kViewerTree), viewer);
}

TEST_F(SettingsSetAside, SettingAsideReplacesAnEarlierSetAsideTree) {
  CRegistryManager(std::string(kSetAsideSettingsKey) + "\\Old Key", true).WriteInteger("Stale", 1);
  const std::string settings = TreeInFile(kSettingsTree);
  ASSERT_TRUE(SetAsideSettings());
  EXPECT_EQ(TreeInFile(kSetAsideSettingsKey), settings);
}

TEST_F(SettingsSetAside, WithoutASetAsideTreeTheRestoreChangesNothing) {
  const std::string before = TreeInFile("\\Software");
  EXPECT_FALSE(RestoreSetAsideSettings());
  EXPECT_EQ(TreeInFile("\\Software"), before);
}

TEST_F(SettingsSetAside, TheRequestedMoveIsMadeOnce) {
  EXPECT_FALSE(RunRequestedSettingsMove()) << "nothing requested";
  RequestSettingsMove(TSettingsMove::SetAside);
  EXPECT_EQ(RequestedSettingsMove(), TSettingsMove::SetAside);
  EXPECT_TRUE(RunRequestedSettingsMove());
  EXPECT_EQ(RequestedSettingsMove(), TSettingsMove::None);
  EXPECT_TRUE(SetAsideSettingsExist());
  RequestSettingsMove(TSettingsMove::Restore);
  EXPECT_TRUE(RunRequestedSettingsMove());
  EXPECT_FALSE(SetAsideSettingsExist());
  EXPECT_NE(TreeInFile(kSettingsTree), "");
}

}  // namespace
