// The help folder: where it is looked for, the message naming the folder sought when it is
// missing, the pages of the contents, the index and the topics, and topic paths kept inside the
// folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/docs_manager.h"
#include "common/recording_dialogs.h"

namespace fs = std::filesystem;

namespace {

class DocsManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* tmp = std::getenv("TEST_TMPDIR");
    root = fs::path(tmp != nullptr ? tmp : "/tmp") / ("docs-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "program/help/04 Drawing");
    std::ofstream(root / "program/help/04 Drawing/1 Introduction.htm") << "<p>x</p>";
    fs::create_directories(root / "outside");
    std::ofstream(root / "outside/secret.htm") << "s";
    fs::create_directory_symlink(root / "outside", root / "program/help/away");
    SetMessageDialogService(&dialogs);
  }
  void TearDown() override {
    SetMessageDialogService(nullptr);
    fs::remove_all(root);
  }
  CDocsManager Manager() {
    return CDocsManager([this](const AnsiString& page) {
      opened.push_back(page);
      return true;
    });
  }

  fs::path root;
  RecordingDialogs dialogs;
  std::vector<AnsiString> opened;
};

}  // namespace

TEST_F(DocsManagerTest, TopicsContentsAndIndexOpenTheirPagesInTheHelpFolder) {
  CDocsManager help = Manager();
  help.SetHelpFolder((root / "program").string());
  const AnsiString folder = fs::canonical(root / "program/help").string() + "/";
  EXPECT_EQ(help.HelpFolder, folder);
  help.ShowTopic("04 Drawing/1 Introduction.htm");
  help.ShowContents();
  help.ShowIndex();
  // A page the folder lacks still goes to the viewer, which says so itself.
  help.ShowTopic("05 Machines/2 Fabrication/09 Mill 3-Axis CNC/01 Mill 3-Axis CNC.htm");
  const std::vector<AnsiString> expected = {
      folder + "04 Drawing/1 Introduction.htm", folder + "index.htm", folder + "keywords.htm",
      folder + "05 Machines/2 Fabrication/09 Mill 3-Axis CNC/01 Mill 3-Axis CNC.htm"};
  EXPECT_EQ(opened, expected);
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(DocsManagerTest, APathThatLeavesTheHelpFolderOpensNothing) {
  CDocsManager help = Manager();
  help.SetHelpFolder((root / "program").string());
  for (const char* path : {"../outside/secret.htm", "04 Drawing/../../../outside/secret.htm",
                           "/etc/passwd", "away/secret.htm", ""})
    help.ShowTopic(path);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(DocsManagerTest, AMissingHelpFolderIsNamedInTheMessageUntilTheProgramStartsAgain) {
  CDocsManager help = Manager();
  help.SetHelpFolder((root / "elsewhere").string());
  EXPECT_TRUE(help.HelpFolder.empty());
  help.ShowTopic("04 Drawing/1 Introduction.htm");
  help.ShowContents();
  help.ShowIndex();
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(dialogs.Messages.size(), 3u);
  const AnsiString sought = (root / "elsewhere/help").string();
  EXPECT_EQ(dialogs.Messages[0], std::make_pair(mkInformation, "Cannot find the " + sought +
      " help file. Check to see the file exists on your disk. If it doesn't, please reistall the application."));
  // The folder is looked for once: placing it later does not help this run.
  fs::create_directories(root / "elsewhere/help");
  help.ShowContents();
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(dialogs.Messages.size(), 4u);
}
