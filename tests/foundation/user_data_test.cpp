// The user's own data folder: made owner-only where the base directory rules say, and refused
// when it is not a real folder of this user.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/exceptions.h"
#include "foundation/user_data.h"

namespace {

// Gives each test an empty root folder and puts XDG_DATA_HOME back afterwards, since the
// environment is shared by all tests of the process.
class UserData : public ::testing::Test {
protected:
  void SetUp() override {
    const char* base = std::getenv("TEST_TMPDIR");
    root = std::string(base != nullptr ? base : "/tmp/") + "user-data";
    std::filesystem::remove_all(root);
    const char* old = std::getenv("XDG_DATA_HOME");
    saved = old != nullptr ? old : "";
    // Kept apart from the saved text so that an unset variable is unset again, not left behind as
    // an empty one.
    hadValue = old != nullptr;
  }
  void TearDown() override {
    if (hadValue)
      ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(root);
  }
  // Uses lstat, so a link reports its own mode and not its target's. The mask drops the file type
  // bits, and a path that does not exist yields 0 because the struct starts zeroed.
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 0777;
  }
  std::string root, saved;
  bool hadValue = false;
};

}  // namespace

TEST_F(UserData, TheFolderIsMadeWithItsParentsAndOnlyItsOwnerMayEnter) {
  ::setenv("XDG_DATA_HOME", (root + "/share").c_str(), 1);
  const AnsiString folder = UserDataFolder();
  EXPECT_EQ(folder, root + "/share/tessaline/");
  EXPECT_EQ(Mode(root + "/share/tessaline"), 0700u);
  EXPECT_EQ(UserDataFile("Except.txt"), root + "/share/tessaline/Except.txt");
  EXPECT_EQ(UserDataSubfolder("Orders"), root + "/share/tessaline/Orders/");
  EXPECT_EQ(Mode(root + "/share/tessaline/Orders"), 0700u);
  // A folder someone opened up is closed again.
  ::chmod((root + "/share/tessaline").c_str(), 0755);
  // Called for its side effect: an existing folder has its mode reset from 0755 to 0700.
  UserDataFolder();
  EXPECT_EQ(Mode(root + "/share/tessaline"), 0700u);
}

TEST_F(UserData, ALinkInPlaceOfTheFolderIsRefused) {
  std::filesystem::create_directories(root + "/elsewhere");
  std::filesystem::create_directories(root + "/share");
  std::filesystem::create_directory_symlink(root + "/elsewhere", root + "/share/tessaline");
  ::setenv("XDG_DATA_HOME", (root + "/share").c_str(), 1);
  // The link leads to a real folder, so the refusal is due to the link itself.
  EXPECT_THROW(UserDataFolder(), Exception);
}

TEST_F(UserData, ARelativeDataHomeIsIgnored) {
  const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  ::setenv("HOME", (root + "/home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", "relative/share", 1);
  // With a relative data home the folder falls back to .local/share below HOME. TearDown does not
  // cover HOME, so this test restores it itself.
  const AnsiString folder = UserDataFolder();
  ::setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(folder, root + "/home/.local/share/tessaline/");
}
