// Application-wide values and small lookups shared by ordering, pricing, fabricators,
// materials and reports: program version, system information written into orders, price-file
// machine-type and material-owner names, country tests, quantity ranges and the rupee rescaling.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "foundation/types.h"

inline constexpr const char* ProgramVersion = "1.10";
// The maker's web domain, named in texts that send the user to the download page.
inline constexpr const char* kMakerWebDomain = "www.tessaline.com";
// The maker's support e-mail address that messages ask the user to write to: the value
// "Support Address" of "App Settings", this default when the value is missing, empty or not a
// text.
inline constexpr const char* kSupportAddressSetting = "Support Address";
inline constexpr const char* kDefaultSupportAddress = "support@tessaline.com";
AnsiString MakerSupportAddress();
// ProgramVersion followed by the build suffix (none in this build).
extern const AnsiString ProgramVersionText;
// The price-file data version this program needs ("CurZovDatVersion" of the price file).
inline constexpr std::int32_t RequiredZovDatVersion = 58;
// 1 at load; the main window sets 2.
extern std::uint8_t ApplicationMode;
// 1 at load; the main window and the batch routines clear it.
extern std::uint8_t StartupFlag;
// The coordinator's debug mode: false at start, toggled by the shell's "Debug mode" item. While
// it is set, a constant the price file marks as missing is an error instead of 0. Read by the
// price calculation thread, hence atomic.
extern std::atomic<bool> DebugMode;

// The build date in the form "May 11 2004".
AnsiString ProgramBuildDate();

// What the system information says about the price file; the price-file manager provides it.
class IPriceFileInfo {
public:
  virtual ~IPriceFileInfo() = default;
  virtual std::int32_t GetPriceFileVersion() = 0;
  virtual TDateTime GetUploadingDate() = 0;
  virtual TDateTime GetPriceFileDate() = 0;
  virtual TDateTime GetLastUpdateDate() = 0;
};
// Installed by the price-file manager; null (the default) leaves the price-file text empty.
void SetPriceFileInfo(IPriceFileInfo* info);

struct TZovSystemInfo {
  AnsiString OperatingSystem;  // written into orders as "OS_version"
  AnsiString Program;          // "Zov_version"
  AnsiString PriceFile;        // "zov.dat_version"
};
TZovSystemInfo GetZovSystemInfo();

// The price file's machine-type numbers (not the drawing model's machine-tool types).
AnsiString MachineTypeName(std::uint32_t number);
// -3 "material supplier", -2 "customer", -1 "Tessaline", 0 "unknown", else "Fab <n>".
AnsiString MaterialOwnerName(std::int32_t code);
bool IsUSA(const AnsiString& country);
bool IsHomeCountryCode(std::int32_t code);
bool IsSpecialCountryCode(std::int32_t code);
// The quantities priced together with q: q itself below 10, else +-10 % (below 50) or +-5 %,
// rounded outward.
void QuantityRange(std::int32_t q, std::int32_t& low, std::int32_t& high);

// Real pricing constants by name; the pricing engine installs its constants manager here.
using TRealConstantSource = std::function<double(const AnsiString& name)>;
TRealConstantSource SetRealConstantSource(TRealConstantSource source);
// The value of a real pricing constant from the installed source; reading one while no source
// is installed is an internal error ("RealConstantSource != NULL").
double RealConstant(const AnsiString& name);
// amount x "DizuRupeeExchangeRate" / "CurrentRupeeExchangeRate". Without a constants source,
// or with a current rate of 0, the amount is returned unchanged.
double ScaleByRupeeExchangeRate(double amount);

// The path with its extension replaced by ".dxf".
AnsiString DxfFileNameFor(const AnsiString& path);

inline constexpr const char* kPriceFileOutOfDate4Text =
    "Internal error 4. Your pricing file is out of date. Please choose Order | Update Price File.";
// Tells the user that the price file lacks an item (the name is not shown).
void ShowPriceFileOutOfDate(const AnsiString& itemName);
