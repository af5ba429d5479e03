/*
 * Tests the list of recently opened designs, the menus built from it and its stored form. Adding a
 * file puts it at the top and makes it the open design, and the registered menus are rebuilt from
 * the list at once. Fake menus record the entries and can click them; the stored list is read and
 * damaged directly through the registry.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "foundation/assertion.h"
#include "foundation/recent_files.h"
#include "foundation/registry_manager.h"
#include "support/private_settings.h"

namespace {

class FakeMenu : public IRecentFilesMenu {
public:
  explicit FakeMenu(std::uint8_t kind) : kind_(kind) {}
  std::uint8_t Kind() const override { return kind_; }
  void ClearEntries() override { entries.clear(); }
  void AddEntry(const AnsiString& caption, std::function<void(const AnsiString&)> onClick) override {
    entries.push_back({caption, std::move(onClick)});
  }
  void SetEnabled(bool e) override { enabled = e; }
  std::vector<AnsiString> Captions() const {
    std::vector<AnsiString> c;
    for (auto& e : entries) c.push_back(e.first);
    return c;
  }
  // Hands the handler the entry's whole caption, such as "&1 /designs/part 9.tsd". The manager
  // therefore has to remove the number before the registered callback sees the file name.
  void Click(int i) { entries[static_cast<std::size_t>(i)].second(entries[static_cast<std::size_t>(i)].first); }
  std::vector<std::pair<AnsiString, std::function<void(const AnsiString&)>>> entries;
  bool enabled = true;

private:
  std::uint8_t kind_;
};

class RecentFilesTest : public ::testing::Test {
protected:
  PrivateSettingsFolder settings_{"recent"};
};

// The place where a manager built on kApplicationRootKey keeps its list: a Count and the values
// Item0, Item1 and so on, newest first.
const char kListKey[] = "\\Software\\Quenby Works\\Tessaline\\OpenedFiles\\";

TEST_F(RecentFilesTest, TenDesignsLeaveNineStoredAndEightShown) {
  FakeMenu reopen(1), popup(0);
  std::vector<AnsiString> opened;
  {
    // With true the manager loads the stored list when built and saves it when destroyed. The
    // tests that pass false call Load themselves where they need it.
    COpenedFilesManager files(kApplicationRootKey, true);
    files.RegisterMenuControl(&reopen, [&](const AnsiString& f) { opened.push_back(f); });
    files.RegisterMenuControl(&popup, [&](const AnsiString& f) { opened.push_back("popup " + f); });
    for (int i = 1; i <= 10; ++i) files.AddFile("/designs/part " + std::to_string(i) + ".tsd");
    // Ten files are added and nine are kept, so part 1 drops out. Part 10 is the open design and
    // is left out of the menus, which leaves parts 9 down to 2: eight entries.
    EXPECT_EQ(files.Count(), 9);
    ASSERT_EQ(reopen.entries.size(), 8u);
    EXPECT_EQ(reopen.Captions().front(), "&1 /designs/part 9.tsd");
    EXPECT_EQ(reopen.Captions().back(), "&8 /designs/part 2.tsd");
    EXPECT_EQ(popup.Captions(), reopen.Captions());
    EXPECT_TRUE(reopen.enabled);
    reopen.Click(0);  // a name with spaces reaches the handler whole
    popup.Click(7);
    EXPECT_EQ(opened, (std::vector<AnsiString>{"/designs/part 9.tsd", "popup /designs/part 2.tsd"}));
  }  // saved on destruction
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kListKey, false));
  EXPECT_EQ(reg.ReadInteger("Count"), 9);
  EXPECT_EQ(reg.ReadString("Item0"), "/designs/part 10.tsd");
  EXPECT_EQ(reg.ReadString("Item8"), "/designs/part 2.tsd");

  COpenedFilesManager again(kApplicationRootKey, true);
  EXPECT_EQ(again.Count(), 9);
  EXPECT_EQ(again.GetLastFile(), "/designs/part 10.tsd");
  FakeMenu menu(0);
  again.RegisterMenuControl(&menu, nullptr);
  EXPECT_EQ(menu.entries.size(), 9u);  // nothing open yet: every name is listed
}

TEST_F(RecentFilesTest, ReopeningMovesToTheTopKeepingTheOthersInOrder) {
  COpenedFilesManager files(kApplicationRootKey, false);
  for (const char* f : {"/a", "/b", "/c", "/d"}) files.AddFile(f);
  // The list before this is /d, /c, /b, /a. Moving /b to the top must only shift /d and /c down by
  // one, without a second entry for /b.
  files.AddFile("/b");  // third in the list
  std::vector<AnsiString> order;
  for (int i = 0; i < files.Count(); ++i) order.push_back(files.GetFile(i));
  EXPECT_EQ(order, (std::vector<AnsiString>{"/b", "/d", "/c", "/a"}));
  files.AddFile("");  // ignored
  EXPECT_EQ(files.Count(), 4);
  files.AddFile("/B");  // another file on this system
  EXPECT_EQ(files.Count(), 5);
}

TEST_F(RecentFilesTest, TheOpenDesignIsLeftOutUntilANewDesign) {
  COpenedFilesManager files(kApplicationRootKey, false);
  FakeMenu reopen(1);
  files.RegisterMenuControl(&reopen, nullptr);
  // Registering a menu fills it straight away, and a menu without entries is disabled.
  EXPECT_FALSE(reopen.enabled);
  files.AddFile("/only.tsd");
  EXPECT_TRUE(reopen.entries.empty());
  EXPECT_FALSE(reopen.enabled);
  // Once no design is open, the same file is offered again and the menu is enabled.
  files.ClearCurrentFile();
  EXPECT_EQ(reopen.Captions(), std::vector<AnsiString>{"&1 /only.tsd"});
  EXPECT_TRUE(reopen.enabled);
}

// Shows how loading treats each kind of damage: a missing item is passed over, a value of the
// wrong type ends the list, and a Count that is absent or negative gives an empty list.
TEST_F(RecentFilesTest, DamagedStoredListsLoadWhatTheyCan) {
  struct Case {
    const char* what;
    std::function<void(TRegistry&)> write;
    std::vector<AnsiString> expected;
  } cases[] = {
      {"Item1 missing", [](TRegistry& r) {
         r.WriteInteger("Count", 3);
         r.WriteString("Item0", "/x");
         r.WriteString("Item2", "/z");
       }, {"/x", "/z"}},
      {"Count missing", [](TRegistry& r) { r.WriteString("Item0", "/x"); }, {}},
      {"wrong type stops", [](TRegistry& r) {
         r.WriteInteger("Count", 3);
         r.WriteString("Item0", "/x");
         r.WriteInteger("Item1", 5);
         r.WriteString("Item2", "/z");
       }, {"/x"}},
      {"huge count", [](TRegistry& r) {
         r.WriteInteger("Count", 2000000000);
         r.WriteString("Item0", "/x");
       }, {"/x"}},
      {"negative count", [](TRegistry& r) {
         r.WriteInteger("Count", -4);
         r.WriteString("Item0", "/x");
       }, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      TRegistry reg;
      // Clears what the previous case wrote. Otherwise an old Item2, for example, could fill a gap
      // that the next case relies on.
      reg.DeleteKey(kListKey);
      ASSERT_TRUE(reg.OpenKey(kListKey, true));
      c.write(reg);
    }
    COpenedFilesManager files(kApplicationRootKey, false);
    files.Load();
    std::vector<AnsiString> got;
    for (int i = 0; i < files.Count(); ++i) got.push_back(files.GetFile(i));
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(RecentFilesTest, FoldersOfTheLastFile) {
  struct Case {
    const char* file;
    // A file in the root keeps the slash as its folder, and a bare name has none. The empty name
    // is not added at all, so the last case asks an empty list.
    const char* folder;
  } cases[] = {{"/home/me/part.tsd", "/home/me"}, {"/part.tsd", "/"}, {"part.tsd", ""}, {"", ""}};
  for (const Case& c : cases) {
    COpenedFilesManager files(kApplicationRootKey, false);
    files.AddFile(c.file);
    EXPECT_EQ(files.GetLastFolder(), c.folder) << c.file;
  }
  const std::string design = settings_.folder + "/design.tsd";
  COpenedFilesManager files(kApplicationRootKey, false);
  files.AddFile(design);
  EXPECT_FALSE(files.LastFileExists());
  // The stream is a temporary that closes at the end of this statement, so the file exists before
  // the next check.
  std::ofstream(design) << "x";
  EXPECT_TRUE(files.LastFileExists());
  char old[4096];
  ASSERT_NE(::getcwd(old, sizeof old), nullptr);
  files.SetCurrentDirToLastFolder();
  char now[4096];
  ASSERT_NE(::getcwd(now, sizeof now), nullptr);
  // Resolving both paths first keeps a symbolic link in the temporary folder's path from making
  // equal folders look different.
  EXPECT_EQ(std::filesystem::canonical(now), std::filesystem::canonical(settings_.folder));
  // The current folder belongs to the whole process, so it is put back before the fixture's folder
  // goes and other tests run.
  ASSERT_EQ(::chdir(old), 0);

  ScopedThrowingAssertions guard;
  // The list holds one file, so index 1 is just past its end. No menu is registered either, so
  // menu 0 is out of range as well.
  EXPECT_THROW(files.GetFile(1), EAssertionFailed);
  EXPECT_THROW(files.RebuildMenu(0), EAssertionFailed);
}

}  // namespace
