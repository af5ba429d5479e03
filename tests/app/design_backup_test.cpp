#include "app/design_backup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/streams.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// What an ordinary save does: the backup kept aside, the file written whole, the backup moved in.
void SaveWithBackup(const AnsiString& path, const std::string& text) {
  TDesignBackup backup(path);
  TMemoryStream content;
  content.WriteBuffer(text.data(), static_cast<std::int32_t>(text.size()));
  content.SaveToFile(path);
  backup.Commit();
}

class DesignBackup : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("tess_backup_" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "my.designs");
  }
  void TearDown() override { fs::remove_all(Dir); }
  fs::path Dir;
};

}  // namespace

TEST(DesignNames, ExtensionIsCutFromTheFileNameOnly) {
  struct Case {
    const char* Path;
    const char* Backup;
  } cases[] = {
      {"/home/a/part.zov", "/home/a/part.bak"},
      {"/home/a.b/part", "/home/a.b/part.bak"},  // a dot in a folder stays put
      {"/home/a.b/part.v2.ZOV", "/home/a.b/part.v2.bak"},
      {"part.zov", "part.bak"},
      {"/home/a/.hidden", "/home/a/.hidden.bak"},
  };
  for (const Case& c : cases) EXPECT_EQ(DesignBackupName(c.Path), c.Backup) << c.Path;
}

TEST_F(DesignBackup, SecondSaveMakesTheFirstTheOnlyBackup) {
  const AnsiString path = (Dir / "my.designs" / "part.zov").string();
  const fs::path bak = Dir / "my.designs" / "part.bak";
  SaveWithBackup(path, "one");
  EXPECT_FALSE(fs::exists(bak)) << "the first save of a name has nothing to back up";
  SaveWithBackup(path, "two");
  EXPECT_EQ(ReadAll(bak), "one");
  SaveWithBackup(path, "three");
  EXPECT_EQ(ReadAll(path), "three");
  EXPECT_EQ(ReadAll(bak), "two");
  // No pending or temporary file is left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "my.designs"), fs::directory_iterator()), 2);
}

TEST_F(DesignBackup, FailedSaveKeepsFileAndBackup) {
  const AnsiString path = (Dir / "my.designs" / "part.zov").string();
  const fs::path bak = Dir / "my.designs" / "part.bak";
  WriteAll(path, "current");
  WriteAll(bak, "older");
  {
    TDesignBackup backup(path);
    // The save fails before anything replaces the file: nothing is committed.
  }
  EXPECT_EQ(ReadAll(path), "current");
  EXPECT_EQ(ReadAll(bak), "older");
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "my.designs"), fs::directory_iterator()), 2);
}

// A save killed at any moment leaves the design and its backup each whole: one of the versions
// written, never a mix or a part, and never the design's name missing.
TEST_F(DesignBackup, KilledSaveLeavesWholeFiles) {
  const AnsiString path = (Dir / "my.designs" / "big.zov").string();
  const fs::path bak = Dir / "my.designs" / "big.bak";
  constexpr std::size_t kSize = 4 << 20;
  auto version = [&](int n) { return std::string(kSize, static_cast<char>('a' + n % 26)); };
  auto whole = [&](const std::string& text) {
    if (text.size() != kSize) return false;
    return text.find_first_not_of(text[0]) == std::string::npos;
  };
  SaveWithBackup(path, version(0));
  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int n = 1;; ++n) SaveWithBackup(path, version(n));
    }
    ::usleep(2000 + round * 3700);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(fs::exists(path)) << "round " << round;
    EXPECT_TRUE(whole(ReadAll(path))) << "round " << round;
    if (fs::exists(bak)) {
      EXPECT_TRUE(whole(ReadAll(bak))) << "round " << round;
    }
    // The next save tidies a left-over pending copy and goes on as usual.
    SaveWithBackup(path, version(round));
    EXPECT_TRUE(whole(ReadAll(bak)));
  }
}
