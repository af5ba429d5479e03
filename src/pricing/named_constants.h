// Named constants of the price file: a manager registers every constant the program may read,
// with its default, and answers lookups by name from its section of the price file, falling
// back to the default when the section has no entry of that name.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "foundation/crypt_ini.h"
#include "foundation/lists.h"
#include "foundation/types.h"

inline constexpr const char* kConstNotRegisteredFormat =
    "Debug error: Internal error attempting to get %s const for %s but the const is not registered.";
inline constexpr const char* kPriceFileOutOfDate3Text =
    "Internal error 3. Your pricing file is out of date. Please choose Order | Update Price File.";

// What the price file writes for a value it does not have.
inline constexpr double kMissingRealConst = -1111.1111;
inline constexpr std::int32_t kMissingIntConst = -1111;
inline constexpr const char* kMissingTextConst = "-1111.1111";

// One registered constant. Lookups use the name and the default only; the other texts describe
// the constant to whoever edits the price file.
struct CDizuConstant {
  AnsiString Name;      // key in the manager's section, letter case ignored
  AnsiString Category;  // levels separated by "|"
  AnsiString Caption;   // title and explanation joined by " - "
  AnsiString Unit;
  AnsiString Description;
  AnsiString DefaultValue;
  std::uint8_t Type = 0;  // 0 integer, 1 real, 2 text
  // Set for the two constants that describe the uploaded price file itself.
  bool DescribesUpload = false;
  // Set for every constant this program registers.
  bool BuiltIn = false;
};

// Whether the section of the store holds the key (letter case ignored); false without a store.
bool PriceFileValueExists(const TCryptIniFile* store, const AnsiString& section,
                          const AnsiString& key);

// The constants of one section of the price file. A manager without a store answers every
// lookup with the defaults. After registration nothing changes a manager, so lookups from
// several threads need no lock.
class CDizuConstantsManager {
public:
  CDizuConstantsManager(TCryptIniFile* store, const AnsiString& section);
  virtual ~CDizuConstantsManager() = default;
  CDizuConstantsManager(const CDizuConstantsManager&) = delete;
  CDizuConstantsManager& operator=(const CDizuConstantsManager&) = delete;

  // Registers a constant whose default is a number; the default is kept as text in general
  // format with up to 15 significant digits and "." whatever the user's locale (0.5 -> "0.5",
  // 3.0 -> "3"). A name may be registered twice; lookups find the first registration.
  CDizuConstant* AddConst(const AnsiString& name, const AnsiString& category,
                          const AnsiString& caption, const AnsiString& unit, double defaultValue,
                          std::uint8_t type, const AnsiString& description,
                          bool describesUpload, bool builtIn);
  CDizuConstant* AddTextConst(const AnsiString& name, const AnsiString& category,
                              const AnsiString& caption, const AnsiString& unit,
                              const AnsiString& defaultValue, std::uint8_t type,
                              const AnsiString& description, bool describesUpload, bool builtIn);
  bool IsRegistered(const AnsiString& name) const;

  // The entry of the price file read as the getter's kind, else the registered default. An
  // unregistered name throws Exception (kConstNotRegisteredFormat). An entry the price file
  // marks as missing gives 0 or the empty text, or throws the out-of-date Exception in debug
  // mode. A default the getter cannot convert throws EConvertError.
  double GetRealConst(const AnsiString& name) const;
  std::int32_t GetIntConst(const AnsiString& name) const;
  AnsiString GetTextConst(const AnsiString& name) const;

  std::int32_t GetCount() const { return FConstants.GetCount(); }
  CDizuConstant* GetConst(std::int32_t index) const;

  const AnsiString& GetSection() const { return FSection; }
  // Setting the same name again changes nothing, so that readers on other threads never see
  // the text being rewritten.
  void SetSection(const AnsiString& section);
  TCryptIniFile* GetStore() const { return FStore; }

private:
  CDizuConstant* Register(std::unique_ptr<CDizuConstant> constant);
  const CDizuConstant& Find(const AnsiString& name) const;
  // The entry of the name when the store has one.
  bool ReadEntry(const CDizuConstant& constant, AnsiString& text) const;

  TListT<CDizuConstant> FConstants{true};
  // Upper-cased name -> index of its first registration.
  std::unordered_map<AnsiString, std::int32_t> FIndex;
  TCryptIniFile* FStore;
  AnsiString FSection;
};

// The program-wide constants of section "General".
class CGeneralDizuConstantsManager : public CDizuConstantsManager {
public:
  CGeneralDizuConstantsManager(TCryptIniFile* store, const AnsiString& section);
};

inline constexpr const char* kGeneralConstantsSection = "General";
inline constexpr std::int32_t kGeneralConstantsCount = 119;

// The one general manager, made at start-up; null before and after.
extern CGeneralDizuConstantsManager* AppGeneralConstants;
// Makes AppGeneralConstants on section "General", once: with the price file's store when the
// price file is valid, else with none so that every constant takes its default.
void CreateGeneralConstants(TCryptIniFile* validStore);
void FreeGeneralConstants();
// AppGeneralConstants->GetRealConst: what start-up installs as the foundation's source of real
// constants (SetRealConstantSource) while the general manager exists.
double GeneralRealConst(const AnsiString& name);
