// The recent-files list in Qt menus: what the entries show, and that a chosen entry hands the
// stored file name back byte for byte, whatever its encoding.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <vector>

#include "foundation/recent_files.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/recent_files_menu.h"
#include "support/private_settings.h"

namespace {

// Latin-1 bytes of an old file system, and a name with an ampersand.
const AnsiString kLatin1Name = "/designs/Gr\xf6\xdf" "e \xe9t\xe9.tsd";
const AnsiString kAmpersandName = "/designs/nuts & bolts.tsd";

}  // namespace

TEST(RecentFilesMenu, ChosenEntriesHandBackTheStoredBytesWhole) {
  PrivateSettingsFolder settings("recent-menu");
  {
    COpenedFilesManager files(kApplicationRootKey, false);
    files.AddFile(kAmpersandName);
    files.AddFile(kLatin1Name);
    files.Save();
  }
  COpenedFilesManager files(kApplicationRootKey, false);
  files.Load();  // the bytes went through the settings file too
  QMenu popup;
  QAction reopen("&Reopen", nullptr);
  QtRecentFilesMenu popupMenu(&popup), reopenMenu(&reopen);
  std::vector<AnsiString> opened;
  files.RegisterMenuControl(&popupMenu, [&](const AnsiString& f) { opened.push_back(f); });
  files.RegisterMenuControl(&reopenMenu, [&](const AnsiString& f) { opened.push_back(f); });

  for (QMenu* menu : {&popup, reopen.menu()}) {
    const QList<QAction*> entries = menu->actions();
    ASSERT_EQ(entries.size(), 2);
    // The eyes get readable text: the undecodable bytes become replacement marks, the number
    // keeps its mnemonic and the file name's ampersand shows as one.
    EXPECT_TRUE(entries[0]->text().startsWith("&1 /designs/Gr"));
    EXPECT_EQ(entries[1]->text(), "&2 /designs/nuts && bolts.tsd");
    entries[0]->trigger();
    entries[1]->trigger();
  }
  EXPECT_EQ(opened, (std::vector<AnsiString>{kLatin1Name, kAmpersandName, kLatin1Name, kAmpersandName}));
  EXPECT_TRUE(reopen.isEnabled());
}
