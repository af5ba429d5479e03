// The fabricators manager: turns the price file's "Fabricators", "FABRICATION_TABLE" and
// "HOUSEMATERIALS" tables into fabricator and fabricator-machine records once, and answers
// every question about them: by index, by ID, by machine-type ID, by fabricator.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/crypt_ini.h"
#include "foundation/data_table.h"
#include "jobs/fabricator_properties.h"
#include "machines/fabricator_records.h"

class CMachineTool;

inline constexpr const char* kFabricatorsTableName = "Fabricators";
inline constexpr const char* kHouseMaterialsTableName = "HOUSEMATERIALS";

class CGeoDistanceCalculator;

// Country names by country code (the fabricators' country names and addresses).
class ICountryNames {
public:
  virtual ~ICountryNames() = default;
  // False when there is no country of that code.
  virtual bool FindCountryName(std::int32_t countryCode, AnsiString& name) = 0;
};

// The country names of shipping's geographic tables (the job's shipping manager's distance
// calculator), for the works object to hand to the manager.
class CGeoCountryNames : public ICountryNames {
public:
  explicit CGeoCountryNames(CGeoDistanceCalculator& geography) : FGeography(geography) {}
  bool FindCountryName(std::int32_t countryCode, AnsiString& name) override;

private:
  CGeoDistanceCalculator& FGeography;
};

// What the manager asks of the works object. "Works object, part and job" implements it;
// tests install a plain one.
class IFabricatorsShop {
public:
  virtual ~IFabricatorsShop() = default;
  // The shop's machines of its machine-type list, in order.
  virtual void GetMTIMachines(std::vector<CMachineTool*>& machines) = 0;
  // Whether the machine may work at the fabricator (the machine's IsFabricatorAcceptable).
  virtual bool AcceptsFabricator(CMachineTool* machine, TFabricatorProperties* fabricator) = 0;
  // The number of the job's single-fab records of that machine-type ID at that fabricator.
  virtual std::int32_t CountSingleFabRecords(std::int32_t mti, std::int32_t fabricatorID) = 0;
  // The country names of the job's shipping tables (CGeoCountryNames); null when there are none.
  virtual ICountryNames* GetCountryNames() = 0;
};

// Whether the program runs for the parent ordering program in its fabricator-information
// files mode, which hides the fabricator directory. Ordering installs it; none means no.
using TFabricatorInfoFilesRunTest = std::function<bool()>;
TFabricatorInfoFilesRunTest SetFabricatorInfoFilesRunTest(TFabricatorInfoFilesRunTest test);

class CFabricatorsManager : public IFabricatorRecords, public IMaterialFabricators {
public:
  // Loads the records from the price-file store; a null store (the price file is not valid)
  // leaves every list empty. A directory store, when given, supplies the fabricators' names,
  // addresses and contacts. The shop may be null until the works object exists (no machine
  // tools then). Damaged or out-of-date tables raise the price-file error (EDataInvalid).
  CFabricatorsManager(IFabricatorsShop* shop, TCryptIniFile* priceFile,
                      TCryptIniFile* directoryStore = nullptr);
  ~CFabricatorsManager() override;
  CFabricatorsManager(const CFabricatorsManager&) = delete;
  CFabricatorsManager& operator=(const CFabricatorsManager&) = delete;

  IFabricatorsShop* GetShop() const { return FShop; }
  void SetShop(IFabricatorsShop* shop) { FShop = shop; }

  // ---- lookups
  std::int32_t GetFabricatorsCount() const { return FFabricators.GetCount(); }
  // An index outside the list is an internal error.
  TFabricatorProperties* GetFabricator(std::int32_t index) const;
  std::int32_t GetMachinesCount() const { return FMachines.GetCount(); }
  TMachineProperties* GetMachine(std::int32_t index) const;
  // The first fabricator in table order with that ID, or null.
  TFabricatorProperties* FabricatorByID(std::int32_t id) override { return FindFabricator(id); }
  // The list-filling queries empty the caller's list first; a list that refuses duplicates
  // gets each item once.
  void GetMachinesOfTypeID(std::int32_t mti, CMachinePropertiesList& list) const;
  void GetMachinesOfTypeID(std::int32_t mti, std::vector<IMachineProperties*>& records) override;
  void GetFabricatorsWithMachineType(std::int32_t mti, CFabricatorPropertiesList& list) const;
  std::vector<std::int32_t> GetMachineIDsOfFabricator(std::int32_t fabricatorID) const;
  // The shop's machine-type machines that accept the fabricator and that the job prices there;
  // an ID without a fabricator is an internal error.
  void GetMachineToolsOfFabricator(std::int32_t fabricatorID, TListT<CMachineTool>& list);
  // The active fabricators with a sheet-cutting machine or a mill, in table order.
  void GetSheetOrMillFabricators(CFabricatorPropertiesList& list);

  // ---- the fabricator directory
  bool IsDirectoryAllowed() const;
  AnsiString GetFabricatorName(std::int32_t id);
  AnsiString GetFabricatorAddress(std::int32_t id);
  AnsiString GetFabricatorContact(std::int32_t id);
  std::int32_t GetGuestFabricatorID();

  // ---- the property-access notification
  TPropertyAccessHandler SetOnPropertyAccess(TPropertyAccessHandler handler) override;
  const TPropertyAccessHandler& GetOnPropertyAccess() const { return FOnPropertyAccess; }
  // The shop's geographic tables; null without a shop or tables.
  ICountryNames* GetCountryNames() const;
  // The name of a country code in them; false when there is none.
  bool FindCountryName(std::int32_t countryCode, AnsiString& name);

  // The whole number at the start of a value (blanks, an optional sign, digits): "2.5" gives
  // 2; a text without digits there, or one out of range, gives 0.
  static std::int32_t LeadingInteger(const AnsiString& text);

private:
  TFabricatorProperties* FindFabricator(std::int32_t id) const;
  void LoadFabricators();
  void LoadHouseMaterials(TCryptIniFile* priceFile);
  void LoadMachines();
  void LoadMachineRow(const std::vector<AnsiString>& values, std::size_t structureCount);
  // The directory record of the ID made current, under the directory lock; false without one.
  bool FindDirectoryRecord(std::int32_t id);

  IFabricatorsShop* FShop;
  std::unique_ptr<TDataTable> FFabricatorsTable;
  std::unique_ptr<TDataTable> FMachineTable;
  std::unique_ptr<TDataTable> FDirectoryTable;
  std::mutex FDirectoryLock;  // the directory table's cursor
  CFabricatorPropertiesList FFabricators{true, true};
  CMachinePropertiesList FMachines{true, true};
  TPropertyAccessHandler FOnPropertyAccess;
};

// The program's fabricators: made at start-up once the price file is open (the store when it
// is valid, else null), freed at shut-down. The works object answers its machines'
// fabricator records with it and attaches itself as its shop.
extern CFabricatorsManager* AppFabricatorsManager;
// Creating a second one is an internal error; when loading fails, none is kept and the
// price-file error propagates.
void CreateFabricatorsManager(TCryptIniFile* validPriceFile);
void FreeFabricatorsManager();
