// The files a design reverts to: found with their extensions in either case, described by date
// and size, and the backup made the design in one step that leaves no backup and, when it
// fails, leaves the design file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/revert_files.h"

namespace fs = std::filesystem;

namespace {

class RevertFiles : public ::testing::Test {
protected:
  void SetUp() override {
    const char* tmp = std::getenv("TEST_TMPDIR");
    dir = fs::path(tmp != nullptr ? tmp : "/tmp/") / ("revert_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
  }
  void Write(const std::string& name, const std::string& content) { std::ofstream(dir / name) << content; }
  static std::string Read(const fs::path& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string Base() const { return (dir / "part").string(); }
  fs::path dir;
};

TEST_F(RevertFiles, ExtensionsAreFoundInEitherCase) {
  struct Case {
    const char* design;
    const char* backup;
  } cases[] = {{"part.zov", "part.bak"}, {"part.ZOV", "part.BAK"}, {"part.Zov", "part.bAk"}, {nullptr, "part.BAK"},
               {"part.zov", nullptr}};
  for (const Case& c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (c.design != nullptr) Write(c.design, "design");
    if (c.backup != nullptr) Write(c.backup, "backup");
    const TRevertFiles files = FindRevertFiles(Base());
    EXPECT_EQ(files.DesignExists, c.design != nullptr);
    EXPECT_EQ(files.BackupExists, c.backup != nullptr);
    if (c.design != nullptr) {
      EXPECT_EQ(files.Design, (dir / c.design).string());
    }
    if (c.backup != nullptr) {
      EXPECT_EQ(files.Backup, (dir / c.backup).string());
    }
  }
  // "part2.zov" is not a file of "part"; an empty path has no files.
  fs::remove_all(dir);
  fs::create_directories(dir);
  Write("part2.zov", "x");
  Write("par.zov", "x");
  EXPECT_FALSE(FindRevertFiles(Base()).DesignExists);
  const TRevertFiles none = FindRevertFiles("");
  EXPECT_FALSE(none.DesignExists);
  EXPECT_FALSE(none.BackupExists);
}

TEST_F(RevertFiles, TheBackupBecomesTheDesignAndNoBackupRemains) {
  Write("part.ZOV", "new state");
  Write("part.BAK", "old state");
  const TRevertFiles files = FindRevertFiles(Base());
  AnsiString error;
  ASSERT_TRUE(RevertToBackup(files, error)) << error;
  EXPECT_EQ(Read(dir / "part.ZOV"), "old state");
  EXPECT_FALSE(fs::exists(dir / "part.BAK"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  // A backup without a design file becomes the design file.
  Write("other.bak", "only backup");
  const TRevertFiles alone = FindRevertFiles((dir / "other").string());
  ASSERT_TRUE(RevertToBackup(alone, error)) << error;
  EXPECT_EQ(Read(dir / "other.zov"), "only backup");
  EXPECT_FALSE(fs::exists(dir / "other.bak"));
}

TEST_F(RevertFiles, AFailedRevertIsReportedAndLeavesTheDesignUntouched) {
  Write("part.zov", "new state");
  Write("part.bak", "old state");
  const TRevertFiles files = FindRevertFiles(Base());
  AnsiString error;
  if (::geteuid() != 0) {
    // A folder the user may not change: the rename fails.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(RevertToBackup(files, error));
    EXPECT_FALSE(error.empty());
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(Read(dir / "part.zov"), "new state");
    EXPECT_TRUE(fs::exists(dir / "part.bak"));
  }
  // The backup gone since the dialog looked: reported, the design stays.
  fs::remove(dir / "part.bak");
  error.clear();
  EXPECT_FALSE(RevertToBackup(files, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Read(dir / "part.zov"), "new state");
  // No backup at all.
  TRevertFiles missing = files;
  missing.BackupExists = false;
  EXPECT_FALSE(RevertToBackup(missing, error));
}

TEST_F(RevertFiles, DatesReadDateTwoBlanksTimeAndSizesCountBytes) {
  Write("part.zov", std::string(1234, 'x'));
  const std::string path = (dir / "part.zov").string();
  AnsiString size;
  ASSERT_TRUE(FileSizeText(path, size));
  EXPECT_EQ(size, "1234 bytes");
  const AnsiString date = FileDateText(path);
  // The C locale's %x %X: 12/13/26  01:02:03.
  EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d\d/\d\d/\d\d  \d\d:\d\d:\d\d)"))) << date;
  EXPECT_FALSE(FileSizeText((dir / "none.zov").string(), size));
  EXPECT_EQ(size, "1234 bytes") << "untouched";
  EXPECT_EQ(FileDateText((dir / "none.zov").string()), "");
}

}  // namespace
