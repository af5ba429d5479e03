// The price-file manager as far as the shell needs it: it opens the price file "zov.dat" once,
// tells whether it is usable (present and of the data version this program needs), which
// number the price file carries, and whether a command that needs the price file may run. The
// update offers, the download and the version checks of the ordering subsystem extend it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/types.h"

class IPriceFileInfo;
class TCryptIniFile;

// What the price file is for this program.
enum TPriceFileState : std::uint8_t {
  pfsValid = 0,
  pfsMissing = 1,  // no file, or one that cannot be read
  pfsOlder = 2,    // data of an older version than this program needs
  pfsNewer = 3,    // data of a newer version
  pfsExpired = 4,  // the program itself is out of date
};

// Settings of "App Settings": when a new price file was last downloaded, and when the price file
// is next checked (both date-times).
inline constexpr const char* kLastPriceFileUpdateSetting = "LastPriceFileUpdateDateTime";
inline constexpr const char* kNextPriceFileCheckSetting = "Next Check Datfile Date";

// What CheckPriceFileForFeature asks for.
inline constexpr std::uint8_t kPriceFileForFeature = 1;
inline constexpr std::uint8_t kPriceFileForOrdering = 2;

class CPriceFileManager {
public:
  // Opens "zov.dat" of the folder (the program's price data folder by default) and checks it; a
  // usable store is read-only from then on.
  explicit CPriceFileManager(const AnsiString& folder);
  CPriceFileManager();
  ~CPriceFileManager();
  CPriceFileManager(const CPriceFileManager&) = delete;
  CPriceFileManager& operator=(const CPriceFileManager&) = delete;

  TPriceFileState GetState() const { return FState; }
  bool IsPriceFileValid() const { return FState == pfsValid; }
  // The price file's own number, its integer constant "PriceFileVersion"; 0 without one.
  std::int32_t GetPriceFileVersion() const;
  // The data version the price file states ("CurZovDatVersion"); 0 when it is missing.
  std::int32_t GetCurrentVersion() const;
  // The data version this program needs while the price file is missing, older or newer; 0
  // when it is valid or the program expired.
  std::int32_t GetRequiredVersion() const;
  // The file's last-write time; 0 without a file.
  TDateTime GetPriceFileDate() const;
  // The date the price file was put on the server (its constant "UploadingDate", "mm/dd/yyyy");
  // 0 without a file or a readable date.
  TDateTime GetUploadingDate() const;
  // When a new price file was last downloaded (settings value "LastPriceFileUpdateDateTime"); 0
  // when never.
  TDateTime GetLastUpdateDate() const;
  const AnsiString& GetFileName() const { return FFileName; }
  // Whether the customer should be reminded to update: the file on disk is older than the price
  // file's "DatFileUpdatingFrequency" (7 days without one) and the next check stored by the
  // update window ("Next Check Datfile Date") is due by the day. False without a valid file.
  bool IsUpdateCheckDue(TDateTime today) const;
  bool IsUpdateCheckDue() const;

  // The store when the price file is valid, else null: what the tables and constants read.
  TCryptIniFile* GetValidStore() const { return IsPriceFileValid() ? FStore.get() : nullptr; }

  // Whether a command that needs the price file (kind 1) or ordering (kind 2) may run: true with
  // a valid price file; otherwise the user is told that the price file is out of date and false
  // comes back.
  bool CheckPriceFileForFeature(std::uint8_t kind);

  // Opens the window "Updating pricing file" with the reason (empty: the general one), starting
  // at once when the preference "Direct price file updating" is set: 0 the file was current, 2 it
  // was replaced, 1 otherwise (also when no window is installed). On 2 the download's date-time
  // is kept; on 0 and 2 the next check is set to today plus "DatFileUpdatingFrequency" days.
  int RunUpdateDialog(const AnsiString& reason);

private:
  AnsiString FFileName;
  std::unique_ptr<TCryptIniFile> FStore;
  TPriceFileState FState = pfsMissing;
};

// The update window, installed at start-up by the ordering subsystem: reason, auto start, the
// folder of "zov.dat", the required and current versions and the file's date; returns as
// RunUpdateDialog. Returns the window it replaces.
struct TPriceFileUpdateRequest {
  AnsiString Reason;
  bool AutoStart = false;
  AnsiString Folder;
  std::int32_t RequiredVersion = 0;
  std::int32_t CurrentVersion = 0;
  TDateTime PriceFileDate = 0;
};
using TPriceFileUpdateDialog = std::function<int(const TPriceFileUpdateRequest&)>;
TPriceFileUpdateDialog SetPriceFileUpdateDialog(TPriceFileUpdateDialog dialog);

// The program's one price-file manager: made by the main window first of all its managers and
// freed last but one. Null before and after.
extern CPriceFileManager* AppPriceFileManager;
void CreateAppPriceFileManager();
// What the system information reads of the program's price-file manager (nothing without one).
IPriceFileInfo& AppPriceFileInfo();
void FreeAppPriceFileManager();
// Whether the program's price file is usable; false without a manager.
bool IsAppPriceFileValid();
