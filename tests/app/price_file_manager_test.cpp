// The price-file manager in its least form: whether the price file is usable, its number, and
// the check before a command that needs it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/price_file_manager.h"
#include "common/recording_dialogs.h"
#include "foundation/app_info.h"
#include "foundation/crypt_ini.h"
#include "foundation/data_table.h"
#include "foundation/dates.h"
#include "foundation/price_file_fixture.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"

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

// At start-up the local file counts only with the maker's signature: one encrypted to the
// shipped key but unsigned, or signed by another key, is no usable price file.
TEST(PriceFileManager, TheLocalFileIsUsableOnlyWithTheMakersSignature) {
  price_test::TempFolder dir;
  const std::string ini = price_test::SampleFolder() + "/zov.ini";
  const std::string pub = price_test::SampleFolder() + "/sample-price-key.pub.asc";
  struct Case {
    const char* name;
    std::string signer;
    TPriceFileState state;
  } cases[] = {
      {"signed by the sample price-signing key", "", pfsValid},
      {"unsigned", "none", pfsMissing},
      {"signed by another key", price_test::ForeignSigningSecretKey(), pfsMissing},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(price_test::Gpg("encrypt", pub, ini, dir.File("zov.dat"), c.signer)) << c.name;
    CPriceFileManager manager(dir.Path());
    EXPECT_EQ(manager.GetState(), c.state) << c.name;
    EXPECT_EQ(manager.GetValidStore() != nullptr, c.state == pfsValid) << c.name;
  }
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

// The system information's price-file line: the file's number, its upload date from the file,
// its date on disk and the last download from the settings.
TEST(PriceFileManager, ThePriceFileInfoReadsTheUploadAndTheLastDownload) {
  TRegistry().DeleteKey(kAppSettingsKey);
  CreateAppPriceFileManager();
  ASSERT_NE(AppPriceFileManager, nullptr);
  EXPECT_EQ(AppPriceFileManager->GetUploadingDate(), EncodeDate(2024, 3, 14));
  EXPECT_EQ(AppPriceFileManager->GetLastUpdateDate(), 0);
  CRegistryManager(kAppSettingsKey, true).WriteFloat("LastPriceFileUpdateDateTime", EncodeDate(2024, 5, 2) + 0.5);
  EXPECT_EQ(AppPriceFileManager->GetLastUpdateDate(), EncodeDate(2024, 5, 2) + 0.5);
  SetPriceFileInfo(&AppPriceFileInfo());
  const AnsiString line = GetZovSystemInfo().PriceFile;
  SetPriceFileInfo(nullptr);
  EXPECT_EQ(line.rfind(std::to_string(AppPriceFileManager->GetPriceFileVersion()) + ", uploaded " +
                           FormatShortDate(EncodeDate(2024, 3, 14)) + ". File date on disk: ", 0), 0u) << line;
  EXPECT_NE(line.find(", downloaded " + FormatShortDate(EncodeDate(2024, 5, 2)) + "."), std::string::npos) << line;
  FreeAppPriceFileManager();
  EXPECT_EQ(AppPriceFileInfo().GetPriceFileVersion(), 0);
}

// The update window as installed: what it is asked, and 1 without one.
TEST(PriceFileManager, RunUpdateDialogPassesTheFileStateToTheInstalledWindow) {
  TRegistry().DeleteKey(kAppSettingsKey);
  CPriceFileManager manager;
  EXPECT_EQ(manager.RunUpdateDialog("why"), 1);
  TPriceFileUpdateRequest seen;
  int answer = 1;
  SetPriceFileUpdateDialog([&](const TPriceFileUpdateRequest& r) {
    seen = r;
    return answer;
  });
  // 1 keeps both dates; 0 sets the next check only; 2 also the download's time.
  auto stored = [](const char* name) { return CRegistryManager(kAppSettingsKey, true).ReadFloatDef(name, -1); };
  const double frequency = manager.GetValidStore()->ReadInt("General", "DatFileUpdatingFrequency", 0);
  EXPECT_EQ(manager.RunUpdateDialog("why"), 1);
  EXPECT_EQ(stored(kNextPriceFileCheckSetting), -1);
  answer = 0;
  EXPECT_EQ(manager.RunUpdateDialog("why"), 0);
  EXPECT_EQ(stored(kNextPriceFileCheckSetting), Today() + frequency);
  EXPECT_EQ(stored(kLastPriceFileUpdateSetting), -1);
  answer = 2;
  EXPECT_EQ(manager.RunUpdateDialog("why"), 2);
  EXPECT_GE(stored(kLastPriceFileUpdateSetting), Today());
  EXPECT_LT(stored(kLastPriceFileUpdateSetting), Today() + 1);
  SetPriceFileUpdateDialog(nullptr);
  EXPECT_EQ(seen.Reason, "why");
  EXPECT_EQ(seen.Folder + "/zov.dat", manager.GetFileName());
  EXPECT_EQ(seen.CurrentVersion, RequiredZovDatVersion);
  EXPECT_EQ(seen.RequiredVersion, 0);
  EXPECT_EQ(seen.PriceFileDate, manager.GetPriceFileDate());
}

// The reminder to update: the file older than the update frequency and the next check due.
TEST(PriceFileManager, TheUpdateCheckIsDueForAnOldFileOnceTheNextCheckHasCome) {
  TRegistry().DeleteKey(kAppSettingsKey);
  CPriceFileManager manager;
  const double frequency = manager.GetValidStore()->ReadInt("General", "DatFileUpdatingFrequency", 7);
  const double onDisk = std::floor(manager.GetPriceFileDate());
  EXPECT_FALSE(manager.IsUpdateCheckDue(onDisk + frequency));  // not older yet
  EXPECT_TRUE(manager.IsUpdateCheckDue(onDisk + frequency + 1));
  // The next check set by the update window holds the reminder back until its day.
  CRegistryManager(kAppSettingsKey, true).WriteFloat(kNextPriceFileCheckSetting, onDisk + 30);
  EXPECT_FALSE(manager.IsUpdateCheckDue(onDisk + 29));
  EXPECT_TRUE(manager.IsUpdateCheckDue(onDisk + 30));
  // Without a price file there is nothing to remind of.
  const char* base = std::getenv("TEST_TMPDIR");
  CPriceFileManager missing(std::string(base != nullptr ? base : "/tmp/") + "no-price-file");
  EXPECT_FALSE(missing.IsUpdateCheckDue(onDisk + 100));
  TRegistry().DeleteKey(kAppSettingsKey);
}
