/*
 * Registers constants and answers lookups for them from one section of the price file. AddConst
 * turns its number into text and goes through AddTextConst to Register, which fills both the list
 * and the index by upper-cased name. Each getter finds the registration first, then looks for an
 * entry in the store, and converts the default only when there is no entry. Registration must
 * therefore come before any lookup of that name, even when the price file holds the entry.
 */
#include "pricing/named_constants.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/exceptions.h"
#include "foundation/system_helpers.h"

namespace {

[[noreturn]] void RaiseNotRegistered(const AnsiString& name, const AnsiString& section) {
  // This first call only measures. The length leaves out the terminating zero, hence the + 1 in
  // the second call, which writes it over the string's own terminator.
  const int n = std::snprintf(nullptr, 0, kConstNotRegisteredFormat, name.c_str(), section.c_str());
  AnsiString text(static_cast<std::size_t>(n), '\0');
  std::snprintf(text.data(), text.size() + 1, kConstNotRegisteredFormat, name.c_str(),
                section.c_str());
  throw Exception(text);
}

// The price file marks the value as missing: an error only for the coordinator in debug mode.
void OnMissingValue() {
  // Outside debug mode this returns, and the getter goes on to give 0 or the empty text.
  if (DebugMode.load()) throw Exception(kPriceFileOutOfDate3Text);
}

// Reals of the price file: "." whatever the locale; anything that is no finite number reads 0.
double EntryToReal(const AnsiString& text) {
  double value = 0.0;
  if (!PriceFileTextToFloat(text, value) || !std::isfinite(value)) return 0.0;
  return value;
}

// Stricter than EntryToReal: a bad default comes from the registration, not from the price file,
// so it throws instead of reading 0.
double DefaultToReal(const AnsiString& text) {
  double value = 0.0;
  if (!PriceFileTextToFloat(text, value) || !std::isfinite(value))
    throw EConvertError("'" + text + "' is not a valid floating point value");
  return value;
}

std::int32_t DefaultToInt(const AnsiString& text) {
  std::int32_t value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  // std::from_chars takes a minus but no plus, so a leading plus is skipped by hand. That would
  // let "+-5" through, which the last test below rejects.
  if (first != last && *first == '+') ++first;
  auto [end, ec] = std::from_chars(first, last, value, 10);
  // The whole text must be one number in range: "", "+", "3.5" and "99999999999" all throw. A
  // constant registered with the real default 0.5 therefore cannot be read by GetIntConst without
  // an entry.
  if (first == last || ec != std::errc() || end != last || (first != text.data() && *first == '-'))
    throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

}  // namespace

bool PriceFileValueExists(const TCryptIniFile* store, const AnsiString& section,
                          const AnsiString& key) {
  return store != nullptr && store->HasValue(section, key);
}

CDizuConstantsManager::CDizuConstantsManager(TCryptIniFile* store, const AnsiString& section)
    : FStore(store), FSection(section) {}

CDizuConstant* CDizuConstantsManager::AddConst(const AnsiString& name, const AnsiString& category,
                                               const AnsiString& caption, const AnsiString& unit,
                                               double defaultValue, std::uint8_t type,
                                               const AnsiString& description,
                                               bool describesUpload, bool builtIn) {
  // Numeric defaults are stored as text, so one field serves all three getters.
  return AddTextConst(name, category, caption, unit, PriceFileFloatToStr(defaultValue), type,
                      description, describesUpload, builtIn);
}

CDizuConstant* CDizuConstantsManager::AddTextConst(const AnsiString& name,
                                                   const AnsiString& category,
                                                   const AnsiString& caption,
                                                   const AnsiString& unit,
                                                   const AnsiString& defaultValue,
                                                   std::uint8_t type,
                                                   const AnsiString& description,
                                                   bool describesUpload, bool builtIn) {
  auto constant = std::make_unique<CDizuConstant>();
  constant->Name = name;
  constant->Category = category;
  constant->Caption = caption;
  constant->Unit = unit;
  constant->Description = description;
  constant->DefaultValue = defaultValue;
  constant->Type = type;
  constant->DescribesUpload = describesUpload;
  constant->BuiltIn = builtIn;
  return Register(std::move(constant));
}

CDizuConstant* CDizuConstantsManager::Register(std::unique_ptr<CDizuConstant> constant) {
  // The first registration of a name keeps answering for it.
  FIndex.emplace(UpperCaseAscii(constant->Name), FConstants.GetCount());
  // The index above took the count before this Add, which makes it the new constant's position.
  // After "Rate" and then "RATE" the list holds both, while the index still maps RATE to 0.
  FConstants.Add(constant.get());
  // Released only after Add has returned, so that a throwing Add does not leak the constant.
  return constant.release();
}

bool CDizuConstantsManager::IsRegistered(const AnsiString& name) const {
  return FIndex.count(UpperCaseAscii(name)) != 0;
}

// Letter case is ignored. The error names the caller's spelling and the section in use at that
// moment.
const CDizuConstant& CDizuConstantsManager::Find(const AnsiString& name) const {
  auto it = FIndex.find(UpperCaseAscii(name));
  if (it == FIndex.end()) RaiseNotRegistered(name, FSection);
  return *FConstants[it->second];
}

bool CDizuConstantsManager::ReadEntry(const CDizuConstant& constant, AnsiString& text) const {
  // Presence is tested apart from reading, so that an empty entry is not taken for an absent one.
  // On false the text is left untouched.
  if (!PriceFileValueExists(FStore, FSection, constant.Name)) return false;
  text = FStore->ReadStr(FSection, constant.Name, "");
  return true;
}

double CDizuConstantsManager::GetRealConst(const AnsiString& name) const {
  const CDizuConstant& constant = Find(name);
  AnsiString text;
  if (!ReadEntry(constant, text)) return DefaultToReal(constant.DefaultValue);
  // An entry that is no number gives 0 here, not the registered default.
  const double value = EntryToReal(text);
  // Compared with a small tolerance, since the entry has passed through a conversion from text.
  if (std::fabs(value - kMissingRealConst) < 1e-9) {
    OnMissingValue();
    return 0.0;
  }
  return value;
}

std::int32_t CDizuConstantsManager::GetIntConst(const AnsiString& name) const {
  const CDizuConstant& constant = Find(name);
  if (!PriceFileValueExists(FStore, FSection, constant.Name))
    return DefaultToInt(constant.DefaultValue);
  // Decimal or "0x" hexadecimal; anything else (an empty entry too) is the missing marker.
  const std::int32_t value = FStore->ReadInt(FSection, constant.Name, kMissingIntConst);
  // A literal -1111 and an unreadable entry such as "abc" end up here alike, and both give 0
  // outside debug mode.
  if (value == kMissingIntConst) {
    OnMissingValue();
    return 0;
  }
  return value;
}

AnsiString CDizuConstantsManager::GetTextConst(const AnsiString& name) const {
  const CDizuConstant& constant = Find(name);
  AnsiString text;
  if (!ReadEntry(constant, text)) return constant.DefaultValue;
  // The marker must match exactly as text; the real getter would also accept "-1111.11110". An
  // empty entry is returned as it is, without falling back to the default.
  if (text == kMissingTextConst) {
    OnMissingValue();
    return AnsiString();
  }
  return text;
}

// Counts registrations in the order they were made, including repeated names that the lookups by
// name pass over.
CDizuConstant* CDizuConstantsManager::GetConst(std::int32_t index) const {
  ZASSERT_TEXT(index >= 0 && index < FConstants.GetCount(), "Index >= 0 && Index < Count");
  return FConstants[index];
}

void CDizuConstantsManager::SetSection(const AnsiString& section) {
  // Registrations and defaults stay as they are; only the section in which later lookups search
  // for entries changes.
  if (section != FSection) FSection = section;
}
