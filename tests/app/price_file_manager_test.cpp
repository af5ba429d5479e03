// The price-file manager in its least form: whether the price file is usable, its number, and
// the check before a command that needs it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "app/price_file_manager.h"
#include "common/recording_dialogs.h"
#include "foundation/app_info.h"
#include "foundation/crypt_ini.h"
#include "foundation/data_table.h"

TEST(PriceFileManager, TheSamplePriceFileIsValidAndNumbered) {
  CPriceFileManager manager;
  ASSERT_EQ(manager.GetState(), pfsValid) << manager.GetFileName();
  EXPECT_TRUE(manager.IsPriceFileValid());
  EXPECT_EQ(manager.GetCurrentVersion(), RequiredZovDatVersion);
  EXPECT_EQ(manager.GetRequiredVersion(), 0);
  EXPECT_GT(manager.GetPriceFileVersion(), 0);
  EXPECT_NE(manager.GetValidStore(), nullptr);
  EXPECT_GT(manager.GetPriceFileDate(), 0);
  EXPECT_TRUE(manager.CheckPriceFileForFeature(kPriceFileForFeature));
}

TEST(PriceFileManager, AMissingPriceFileIsToldBeforeACommandThatNeedsIt) {
  const char* base = std::getenv("TEST_TMPDIR");
  const std::string folder = std::string(base != nullptr ? base : "/tmp/") + "no-price-file";
  ::mkdir(folder.c_str(), 0700);
  CPriceFileManager manager(folder);
  EXPECT_EQ(manager.GetState(), pfsMissing);
  EXPECT_EQ(manager.GetValidStore(), nullptr);
  EXPECT_EQ(manager.GetPriceFileVersion(), 0);
  EXPECT_EQ(manager.GetRequiredVersion(), RequiredZovDatVersion);
  EXPECT_EQ(manager.GetPriceFileDate(), 0);
  RecordingDialogs dialogs;
  SetMessageDialogService(&dialogs);
  EXPECT_FALSE(manager.CheckPriceFileForFeature(kPriceFileForOrdering));
  SetMessageDialogService(nullptr);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].second, kPriceFileOutOfDateText);
}

TEST(PriceFileManager, TheProgramsManagerIsMadeAndFreedOnce) {
  EXPECT_FALSE(IsAppPriceFileValid());
  CreateAppPriceFileManager();
  ASSERT_NE(AppPriceFileManager, nullptr);
  EXPECT_TRUE(IsAppPriceFileValid());
  FreeAppPriceFileManager();
  EXPECT_EQ(AppPriceFileManager, nullptr);
  EXPECT_FALSE(IsAppPriceFileValid());
}
