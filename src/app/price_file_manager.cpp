/*
 * Opens the price file, marks it read-only, rates its version and answers from that whether priced
 * features may run and whether an update is due. The constructor sets FState and FStore, which the
 * queries then read; where FStore is null they fall back to 0. CreateAppPriceFileManager and
 * FreeAppPriceFileManager control the one shared manager, which the free functions here reach
 * through a plain pointer with a null test. RunUpdateDialog passes the file's state to an
 * installed dialog and records in the settings when to ask again.
 */
#include "app/price_file_manager.h"

#include <cmath>
#include <ctime>
#include <filesystem>

#include "foundation/app_info.h"
#include "foundation/crypt_ini.h"
#include "foundation/dates.h"
#include "foundation/data_table.h"
#include "foundation/message_dialog.h"
#include "foundation/preferences.h"
#include "foundation/registry_manager.h"
#include "foundation/system_helpers.h"

CPriceFileManager* AppPriceFileManager = nullptr;

namespace {

constexpr const char* kGeneralSection = "General";

std::unique_ptr<CPriceFileManager>& OwnedManager() {
  static std::unique_ptr<CPriceFileManager> manager;
  return manager;
}

}  // namespace

CPriceFileManager::CPriceFileManager() : CPriceFileManager(DefaultPriceDataFolder()) {}

CPriceFileManager::CPriceFileManager(const AnsiString& folder) {
  FFileName = folder;
  AppendTrailingPathDelimiter(FFileName);
  FFileName += "zov.dat";
  if (OpenCryptIniFile(FStore, FFileName) != 0) {
    FState = pfsMissing;
    return;
  }
  const std::int32_t version = FStore->ReadInt(kGeneralSection, "CurZovDatVersion", 0);
  // Only an exact match is valid; a higher version counts as newer and a missing entry is compared
  // as 0.
  FState = version == RequiredZovDatVersion ? pfsValid : version < RequiredZovDatVersion ? pfsOlder : pfsNewer;
  // Nothing the program does writes to the price file.
  FStore->FReadOnly = true;
}

CPriceFileManager::~CPriceFileManager() {
  if (FStore) FStore->DiscardChanges();
}

std::int32_t CPriceFileManager::GetPriceFileVersion() const {
  return FStore ? FStore->ReadInt(kGeneralSection, "PriceFileVersion", 0) : 0;
}

std::int32_t CPriceFileManager::GetCurrentVersion() const {
  return FStore ? FStore->ReadInt(kGeneralSection, "CurZovDatVersion", 0) : 0;
}

std::int32_t CPriceFileManager::GetRequiredVersion() const {
  return FState == pfsMissing || FState == pfsOlder || FState == pfsNewer ? RequiredZovDatVersion : 0;
}

TDateTime CPriceFileManager::GetPriceFileDate() const { return FStore ? GetFileDate(FFileName) : 0; }

TDateTime CPriceFileManager::GetUploadingDate() const {
  if (!FStore) return 0;
  try {
    return ParseMonthDayYear(FStore->ReadStr(kGeneralSection, "UploadingDate", ""));
  } catch (const std::exception&) {
    // An entry that cannot be parsed gives the same 0 as a missing price file.
    return 0;
  }
}

bool CPriceFileManager::IsUpdateCheckDue(TDateTime today) const {
  if (!IsPriceFileValid()) return false;
  const std::int32_t frequency = FStore->ReadInt(kGeneralSection, "DatFileUpdatingFrequency", 7);
  // The time of day is dropped from the file's date: with a frequency of 7, a file of day 100.6 is
  // not due on day 107 and can be due from 108.
  if (today - std::floor(GetPriceFileDate()) <= frequency) return false;
  try {
    CRegistryManager registry(kAppSettingsKey, false);
    const double next = registry.FOpened ? registry.ReadFloatDef(kNextPriceFileCheckSetting, 0) : 0;
    return today >= next;
  } catch (const std::exception&) {
    // A damaged setting is no reason to keep the reminder back.
    return true;
  }
}

bool CPriceFileManager::IsUpdateCheckDue() const { return IsUpdateCheckDue(Today()); }

TDateTime CPriceFileManager::GetLastUpdateDate() const {
  try {
    CRegistryManager registry(kAppSettingsKey, false);
    return registry.FOpened ? registry.ReadFloatDef(kLastPriceFileUpdateSetting, 0) : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

namespace {

// Looks the manager up on each call, so one lasting object serves before it is created, after it
// is freed and across a replacement.
class TAppPriceFileInfo : public IPriceFileInfo {
public:
  std::int32_t GetPriceFileVersion() override { return AppPriceFileManager ? AppPriceFileManager->GetPriceFileVersion() : 0; }
  TDateTime GetUploadingDate() override { return AppPriceFileManager ? AppPriceFileManager->GetUploadingDate() : 0; }
  TDateTime GetPriceFileDate() override { return AppPriceFileManager ? AppPriceFileManager->GetPriceFileDate() : 0; }
  TDateTime GetLastUpdateDate() override { return AppPriceFileManager ? AppPriceFileManager->GetLastUpdateDate() : 0; }
};

}  // namespace

IPriceFileInfo& AppPriceFileInfo() {
  static TAppPriceFileInfo info;
  return info;
}

// The kind is ignored: ordering and the other features ask for the same valid file.
bool CPriceFileManager::CheckPriceFileForFeature(std::uint8_t /*kind*/) {
  if (IsPriceFileValid()) return true;
  ShowError(kPriceFileOutOfDateText);
  return false;
}

void CreateAppPriceFileManager() {
  OwnedManager() = std::make_unique<CPriceFileManager>();
  AppPriceFileManager = OwnedManager().get();
}

void FreeAppPriceFileManager() {
  // Cleared before the manager is destroyed, so nothing run by its destructor finds a pointer to
  // it here.
  AppPriceFileManager = nullptr;
  OwnedManager().reset();
}

bool IsAppPriceFileValid() { return AppPriceFileManager != nullptr && AppPriceFileManager->IsPriceFileValid(); }

namespace {

TPriceFileUpdateDialog& updateDialog() {
  static TPriceFileUpdateDialog dialog;
  return dialog;
}

}  // namespace

TPriceFileUpdateDialog SetPriceFileUpdateDialog(TPriceFileUpdateDialog dialog) {
  TPriceFileUpdateDialog previous = std::move(updateDialog());
  updateDialog() = std::move(dialog);
  return previous;
}

int CPriceFileManager::RunUpdateDialog(const AnsiString& reason) {
  // Without a dialog the answer is 1, the result that leaves the settings untouched.
  if (!updateDialog()) return 1;
  CPreferences prefs;
  prefs.Load();
  TPriceFileUpdateRequest request;
  request.Reason = reason;
  request.AutoStart = prefs.FDirectPriceFileUpdating;
  // parent_path drops the file name and the delimiter before it: "/data/zov.dat" gives "/data".
  request.Folder = std::filesystem::path(FFileName).parent_path().string();
  request.RequiredVersion = GetRequiredVersion();
  request.CurrentVersion = GetCurrentVersion();
  request.PriceFileDate = GetPriceFileDate();
  const int result = updateDialog()(request);
  if (result == 1) return result;
  try {
    CRegistryManager registry(kAppSettingsKey, true);
    // 2 also stores the moment of the update; other results past the test above only move the next
    // check.
    if (result == 2) {
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      // The time is a fraction of a day: 18:00:00 is 64800 / 86400 = 0.75.
      registry.WriteFloat(kLastPriceFileUpdateSetting,
                          Today() + (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0);
    }
    // The next check comes after the price file's update frequency.
    const std::int32_t days = FStore ? FStore->ReadInt(kGeneralSection, "DatFileUpdatingFrequency", 0) : 0;
    registry.WriteFloat(kNextPriceFileCheckSetting, Today() + days);
  } catch (const std::exception&) {
  }
  // Failing to write the settings loses just the dates; the dialog's result still reaches the
  // caller.
  return result;
}
