/*
 * Answers program-wide questions for the rest of the application: what to show about the version,
 * system and price file, which text belongs to a numeric code, and how amounts, quantities and
 * file names are derived. Most functions depend on their arguments alone. The price file's details
 * and the named constants come from two sources that other code installs at run time; both share
 * one mutex, and readers take a copy under it and call the source after releasing it.
 */
#include "foundation/app_info.h"

#include <cmath>
#include <ctime>
#include <mutex>

#include "foundation/assertion.h"
#include "foundation/dates.h"
#include "foundation/message_dialog.h"
#include "foundation/registry_manager.h"
#include "foundation/system_helpers.h"

const AnsiString ProgramVersionText = AnsiString(ProgramVersion) + "";
std::uint8_t ApplicationMode = 1;
std::uint8_t StartupFlag = 1;
std::atomic<bool> DebugMode{false};

namespace {

std::mutex sourcesMutex;
IPriceFileInfo* priceFileInfo = nullptr;
// A function-local static is built on first use, so a source can be installed even while other
// globals are still initialising. Callers must hold sourcesMutex.
TRealConstantSource& realConstants() {
  static TRealConstantSource source;
  return source;
}

}  // namespace

AnsiString MakerSupportAddress() {
  try {
    CRegistryManager settings(kAppSettingsKey, false);
    const AnsiString address = settings.ReadStringDef(kSupportAddressSetting, "");
    // A setting of only blanks and tabs counts as unset and falls through to the default.
    if (address.find_first_not_of(" \t") != AnsiString::npos) return address;
  } catch (const ERegistryException&) {
    // A value of another type: the built-in address still reaches the maker.
  }
  return kDefaultSupportAddress;
}

AnsiString ProgramBuildDate() {
  // __DATE__ pads a one-digit day with a blank ("Mar  5 2024").
  AnsiString date = __DATE__;
  std::size_t twin = date.find("  ");
  if (twin != AnsiString::npos) date.erase(twin, 1);
  return date;
}

void SetPriceFileInfo(IPriceFileInfo* info) {
  std::lock_guard<std::mutex> lock(sourcesMutex);
  priceFileInfo = info;
}

TZovSystemInfo GetZovSystemInfo() {
  TZovSystemInfo info;
  info.OperatingSystem = GetWindowsVersionText();
  info.Program = "Version " + ProgramVersionText + ". Compilation Date: " + ProgramBuildDate();
  IPriceFileInfo* source;
  {
    std::lock_guard<std::mutex> lock(sourcesMutex);
    // Only the pointer is guarded, not the object: an installed source must outlive any call that
    // has already copied it.
    source = priceFileInfo;
  }
  if (source)
    info.PriceFile = std::to_string(source->GetPriceFileVersion()) + ", uploaded " +
                     FormatShortDate(source->GetUploadingDate()) + ". File date on disk: " +
                     FormatShortDate(source->GetPriceFileDate()) + ", downloaded " +
                     FormatShortDate(source->GetLastUpdateDate()) + ".";
  return info;
}

AnsiString MachineTypeName(std::uint32_t number) {
  // The numbers have gaps (7, 9, 13 and 20, for instance), which give "Undefined" like any number
  // past 27.
  switch (number) {
    case 1: return "Mill 3-Axis CNC";
    case 2: return "Punch Fixed Tool";
    case 3: return "Punch Fixed Run";
    case 4: return "Extrude Tool";
    case 5: return "Extrude Run";
    case 6: return "Finish";
    case 8: return "Laser Cut";
    case 10: return "Bend";
    case 11: return "Vacuum Mold Run";
    case 12: return "Vacuum Mold Tool";
    case 14: return "PreCutter";
    case 15: return "Injection Mold Tool";
    case 16: return "Injection Mold Run";
    case 17: return "Vacuum Mold Die Cut Tool";
    case 18: return "Vacuum Mold Die Cut Run";
    case 19: return "Tapping";
    case 21: return "Saw";
    case 22: return "Shear";
    case 23: return "Punch CNC";
    case 24: return "Lathe";
    case 25: return "Water Jet";
    case 26: return "Wire EDM";
    case 27: return "Router CNC";
    default: return "Undefined";
  }
}

AnsiString MaterialOwnerName(std::int32_t code) {
  switch (code) {
    case -3: return "material supplier";
    case -2: return "customer";
    case -1: return "Tessaline";
    case 0: return "unknown";
    default: return "Fab " + std::to_string(code);
  }
}

bool IsUSA(const AnsiString& country) { return country == "U.S.A."; }
bool IsHomeCountryCode(std::int32_t code) { return code == 1; }
bool IsSpecialCountryCode(std::int32_t code) { return code == 83; }

void QuantityRange(std::int32_t q, std::int32_t& low, std::int32_t& high) {
  low = high = q;
  if (q < 10) return;
  // The margin is 10% below 50 and 5% from there, rounded outwards: 49 gives 44 to 54, while 50
  // gives 47 to 53. Below 10 the range is the quantity itself.
  double d = q < 50 ? q * 0.1 : q * 0.05;
  high = static_cast<std::int32_t>(std::ceil(q + d));
  low = static_cast<std::int32_t>(std::floor(q - d));
}

TRealConstantSource SetRealConstantSource(TRealConstantSource source) {
  std::lock_guard<std::mutex> lock(sourcesMutex);
  TRealConstantSource previous = std::move(realConstants());
  realConstants() = std::move(source);
  // Handing back the replaced source lets a caller restore it later.
  return previous;
}

double RealConstant(const AnsiString& name) {
  TRealConstantSource source;
  {
    std::lock_guard<std::mutex> lock(sourcesMutex);
    // The mutex is not recursive, so calling the source under the lock would deadlock if it asked
    // for another constant.
    source = realConstants();
  }
  ZASSERT_TEXT(source != nullptr, "RealConstantSource != NULL");
  return source(name);
}

double ScaleByRupeeExchangeRate(double amount) {
  TRealConstantSource source;
  {
    std::lock_guard<std::mutex> lock(sourcesMutex);
    source = realConstants();
  }
  // Without a source the amount stays unscaled, whereas RealConstant asserts.
  if (!source) return amount;
  double current = source("CurrentRupeeExchangeRate");
  // A missing current rate must not turn every price into infinity.
  if (current == 0.0) return amount;
  // With a stored rate of 80 and a current rate of 40, 100 becomes 200.
  return amount * source("DizuRupeeExchangeRate") / current;
}

AnsiString DxfFileNameFor(const AnsiString& path) {
  std::size_t slash = path.find_last_of("/\\");
  std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "v1.2/part" becomes "v1.2/part.dxf", while
  // "v1.2/part.step" has its extension replaced.
  if (dot == AnsiString::npos || (slash != AnsiString::npos && dot < slash)) return path + ".dxf";
  return path.substr(0, dot) + ".dxf";
}

void ShowPriceFileOutOfDate(const AnsiString&) { ShowInformation(kPriceFileOutOfDate4Text); }
