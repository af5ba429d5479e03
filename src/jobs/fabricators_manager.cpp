/*
 * Loads the price file's fabricators, house materials and machines into records at construction
 * and answers queries from those records afterwards. Fabricators load first, because
 * house-material rows and machine rows attach to a fabricator found by ID. Text that does not
 * convert becomes one error naming the table and row. The directory table stays open instead:
 * names, addresses and contacts are looked up in it on each request, and a mutex guards its
 * cursor. The shop is asked for machine tools and country names at call time, so it can be
 * attached after loading.
 */
#include "jobs/fabricators_manager.h"

#include <array>
#include <charconv>
#include <string>

#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/delimited_strings.h"
#include "foundation/system_helpers.h"
#include "foundation/units.h"
#include "machines/machine_tool.h"
#include "shipping/geo_distance.h"

namespace {

// Guards the installed run test, which is replaced in SetFabricatorInfoFilesRunTest and copied in
// IsDirectoryAllowed.
std::mutex runTestMutex;
TFabricatorInfoFilesRunTest& fabricatorInfoFilesRunTest() {
  static TFabricatorInfoFilesRunTest test;
  return test;
}

// Which values of a machine row are properties. Values 1 and 2 are the row's code and name;
// 20, 23, 28, 29, 33, 47, 57 and 68 to 70 are read by column name or by nobody.
constexpr std::array<int, 58> kNumericValues = {
    3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 24,
    25, 26, 27, 30, 31, 32, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 48,
    49, 50, 51, 52, 53, 54, 55, 56, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67};
// These numbers also stand in kNumericValues, so such a value is stored twice: first as a float
// property, then as an integer one.
constexpr std::array<int, 13> kIntegerValues = {48, 49, 50, 55, 56, 58, 59, 60, 61, 62, 63, 64, 67};
// Values given in inches and kept in millimetres.
constexpr int kFirstInchValue = 5;
// Both ends are included, so values 5 to 12 are converted.
constexpr int kLastInchValue = 12;
// A row with machine type 24 is kept as type 1 with its Lathe flag set; see LoadMachineRow.
constexpr std::int32_t kLatheMTI = 24;
constexpr std::int32_t kMillMTI = 1;

// The row's text up to its first semicolon, used to name the row in errors: "12;Mill;3" gives
// "12". Without a semicolon find returns npos and the whole text is returned.
AnsiString CurrentRowText(const TDataTable& table) {
  const AnsiString& values = table.GetCurrentCSVString();
  return values.substr(0, values.find(';'));
}

// A table whose text does not read as the program expects: the price file is damaged.
[[noreturn]] void RaiseDamagedRow(const AnsiString& tableName, const AnsiString& row, const AnsiString& what) {
  AnsiString text = "Your pricing file is damaged: table \"" + tableName + "\"";
  if (!row.empty()) text += ", row " + row;
  RaiseDataInvalid(text + ": " + what + ". Please choose Order | Update Price File.");
}

// Runs one step over a table; a value that does not convert becomes the damaged-price-file
// error naming the table and its current row.
template <typename Step>
void ReadingTable(TDataTable& table, Step step) {
  // Only conversion errors are translated here; anything else the step throws passes through
  // unchanged, including the error LoadMachineRow raises itself.
  try {
    step();
  } catch (const EConvertError& e) {
    // The step may be the opening of the table, which can fail before there is a current row; the
    // row is then left out of the message.
    RaiseDamagedRow(table.TableName, table.IsActive() ? CurrentRowText(table) : AnsiString(), e.Message());
  }
}

// Counts the names in the table's "Structure" constant. Empty pieces are skipped, so a trailing
// delimiter does not add a column and make every row look too short.
std::size_t StructureColumnCount(TDataTable& table) {
  std::size_t count = 0;
  for (const AnsiString& name : SplitDelimited(table.GetConst("Structure")))
    if (!name.empty()) ++count;
  return count;
}

void EmptyList(TVoidList& list) { list.SetCount(0); }

// The only owner of the program's manager; AppFabricatorsManager is a plain pointer to the same
// object and must change together with it.
std::unique_ptr<CFabricatorsManager>& ManagerHolder() {
  static std::unique_ptr<CFabricatorsManager> holder;
  return holder;
}

}  // namespace

CFabricatorsManager* AppFabricatorsManager = nullptr;

// The swap leaves the previous test in the parameter, so the caller gets it back and can restore
// it later.
TFabricatorInfoFilesRunTest SetFabricatorInfoFilesRunTest(TFabricatorInfoFilesRunTest test) {
  std::lock_guard<std::mutex> lock(runTestMutex);
  std::swap(fabricatorInfoFilesRunTest(), test);
  return test;
}

// ---------------------------------------------------------------- construction

CFabricatorsManager::CFabricatorsManager(IFabricatorsShop* shop, TCryptIniFile* priceFile,
                                         TCryptIniFile* directoryStore)
    : FShop(shop) {
  // Without a price file no table is created, not even the directory, so the directory queries
  // return empty text and the guest ID is 0.
  if (priceFile == nullptr) return;
  FFabricatorsTable = std::make_unique<TDataTable>(priceFile, kFabricatorsTableName);
  ReadingTable(*FFabricatorsTable, [&] { FFabricatorsTable->Open(); });
  FMachineTable = std::make_unique<TDataTable>(priceFile, kFabricationTableName);
  // The function that turns a Machine_ID into a type name must be registered before the table is
  // opened.
  FMachineTable->AddDefField("Name", "Machine_ID",
                             TDTIntFunc([](std::int32_t mti) { return MachineTypeName(static_cast<std::uint32_t>(mti)); }));
  ReadingTable(*FMachineTable, [&] { FMachineTable->Open(); });
  if (directoryStore != nullptr) {
    FDirectoryTable = std::make_unique<TDataTable>(directoryStore, kFabricatorsTableName);
    ReadingTable(*FDirectoryTable, [&] { FDirectoryTable->Open(); });
  }
  // This order matters: the two later loads call FabricatorByID and silently drop rows whose
  // fabricator is not found, so running them first would lose everything.
  LoadFabricators();
  LoadHouseMaterials(priceFile);
  LoadMachines();
}

CFabricatorsManager::~CFabricatorsManager() = default;

void CFabricatorsManager::LoadFabricators() {
  TDataTable& table = *FFabricatorsTable;
  ReadingTable(table, [&] {
    table.First();
    for (std::int32_t i = 0; i < table.GetRecordCount(); ++i) {
      // The cursor already stands on the first row, so it moves only from the second pass on.
      // Three rows take two Next calls and the cursor never runs past the end.
      if (i > 0) table.Next();
      auto fabricator = std::make_unique<TFabricatorProperties>(this);
      fabricator->ID = table.GetIntField("ID");
      fabricator->State = TrimBlanks(table.GetField("State"));
      fabricator->City = TrimBlanks(table.GetField("City"));
      fabricator->ShipTo = static_cast<std::uint8_t>(table.GetIntField("ShipTo"));
      fabricator->Status = static_cast<std::uint8_t>(table.GetIntField("Status"));
      fabricator->CoorMargin = table.GetFloatField("CoorMargin");
      fabricator->CoorFixedMargin = table.GetFloatField("CoorFixedMargin");
      fabricator->FabMaterialMargin = table.GetFloatField("FabMaterialMargin");
      fabricator->OrderOverheadCost = table.GetFloatField("OrderOverheadCost");
      fabricator->ShipmentOverheadCost = table.GetFloatField("ShipmentOverheadCost");
      // The fabricators' passwords are not read: no reader needs them, and every customer
      // receives the price file.
      fabricator->AirShipmentMethod = table.GetIntField("AirShipmentMethod");
      fabricator->AirShipmentConsolodationQty = table.GetIntField("AirShipmentConsolodationQty");
      fabricator->AirShipmentConsolodationDelay = table.GetFloatField("AirShipmentConsolodationDelay");
      fabricator->OceanShipmentMethod = table.GetIntField("OceanShipmentMethod");
      fabricator->OceanShipmentConsolodationQty = table.GetIntField("OceanShipmentConsolodationQty");
      fabricator->OceanShipmentConsolodationDelay = table.GetFloatField("OceanShipmentConsolodationDelay");
      fabricator->MaterialTruckingConsolodationQty = table.GetIntField("MaterialTruckingConsolodationQty");
      fabricator->MatDays = table.GetFloatField("MatDays");
      fabricator->Minimum = table.GetFloatField("Minimum");
      fabricator->Maximum = table.GetFloatField("Maximum");
      fabricator->UsesZOV = table.GetBoolField("UsesZOV");
      fabricator->RecyclesMetal = table.GetBoolField("RecyclesMetal");
      fabricator->RecyclesPlastic = table.GetBoolField("RecyclesPlastic");
      fabricator->AvgCostOfTruckingMaterialToFab_1stkg = table.GetFloatField("AvgCostOfTruckingMaterialToFab_1stkg");
      fabricator->AvgCostOfTruckingMaterialToFabPerKg = table.GetFloatField("AvgCostOfTruckingMaterialToFabPerKg");
      fabricator->SetCountryID(table.GetIntField("Country"));
      // Until this point the unique_ptr frees the record if a field fails to convert; from here
      // the list holds it.
      FFabricators.Add(fabricator.release());
    }
  });
}

// Uses a table of its own that lives only for this call, since the materials are copied into their
// fabricators' records.
void CFabricatorsManager::LoadHouseMaterials(TCryptIniFile* priceFile) {
  TDataTable table(priceFile, kHouseMaterialsTableName);
  ReadingTable(table, [&] {
    table.Open();
    for (std::int32_t i = 0; i < table.GetRecordCount(); ++i) {
      if (i > 0) table.Next();
      THouseMaterial material;
      material.FabID = table.GetIntField("FabID");
      material.RawID = table.GetIntField("RawID");
      // The exchange rate is applied once, at loading, so readers of the record must not apply it
      // again.
      material.PricePerKg = ScaleByRupeeExchangeRate(table.GetFloatField("PricePerKg"));
      // Rows without a positive fabricator ID are skipped, and so are rows naming an unknown
      // fabricator. Neither is reported as damage.
      if (material.FabID <= 0) continue;
      if (TFabricatorProperties* fabricator = FabricatorByID(material.FabID))
        fabricator->HouseMaterials.push_back(material);
    }
    table.Close();
  });
}

void CFabricatorsManager::LoadMachines() {
  TDataTable& table = *FMachineTable;
  // The column count is the same for every row, so it is taken once before the loop.
  const std::size_t structureCount = StructureColumnCount(table);
  std::vector<AnsiString> values;
  ReadingTable(table, [&] {
    table.First();
    for (std::int32_t i = 0; i < table.GetRecordCount(); ++i) {
      if (i > 0) table.Next();
      table.GetAllFieldsValues(values);
      LoadMachineRow(values, structureCount);
    }
  });
}

// Turns the table's current row into a machine record. The values are read by position and the key
// fields by column name, so the table's cursor must stand on the row that the values came from.
// The length check comes first, so a short row is an error even when its fabricator is inactive.
void CFabricatorsManager::LoadMachineRow(const std::vector<AnsiString>& values, std::size_t structureCount) {
  TDataTable& table = *FMachineTable;
  const AnsiString row = CurrentRowText(table);
  // A row shorter than the table's columns would read its neighbours' values by position.
  if (values.size() < structureCount)
    RaiseDamagedRow(table.TableName, row,
                    "it holds " + std::to_string(values.size()) + " values where the table has " +
                        std::to_string(structureCount) + " columns");

  const std::int32_t fabricatorID = table.GetIntField("FabricatorID");
  TFabricatorProperties* fabricator = FabricatorByID(fabricatorID);
  // Machines of unknown or inactive fabricators are never added, so no query of this manager
  // returns them.
  if (fabricator == nullptr || !fabricator->IsActive()) return;

  auto machine = std::make_unique<TMachineProperties>(this);
  machine->SetMachID(table.FCurrentCode);  // the row's code, checked when the table opened
  machine->Name = table.GetNameField();
  machine->RawMTI = table.GetIntField("Machine_ID");
  // RawMTI keeps the number from the file while SetMTI receives the working type. Raw 24 gives
  // Lathe true and type 1; raw 1 gives Lathe false and type 1. Code that must tell a lathe from a
  // mill has to look at Lathe or RawMTI.
  machine->Lathe = machine->RawMTI == kLatheMTI;
  machine->SetMTI(machine->Lathe ? kMillMTI : machine->RawMTI);
  machine->QualityLevel = table.GetField("QualityLevel");
  machine->FabricatorID = fabricatorID;
  machine->Fabricator = fabricator;

  // A value past the end of a table with fewer columns than properties stays missing: an older
  // price file simply lacks those properties.
  for (int k : kNumericValues) {
    // Value numbers start at 1 and vector positions at 0: value 3 is at position 2.
    const std::size_t position = static_cast<std::size_t>(k - 1);
    if (position >= values.size()) continue;
    const AnsiString text = TrimBlanks(values[position]);
    // A blank value is stored as 0, unlike a value past the row's end, which is not set at all.
    double value = 0.0;
    if (!text.empty() && !PriceFileTextToFloat(text, value))
      RaiseDamagedRow(table.TableName, row,
                      "value " + std::to_string(k) + " '" + values[position] + "' is not a number");
    // -1 marks a missing property in the inch columns too; it is never a length.
    if (k >= kFirstInchValue && k <= kLastInchValue && value != -1.0) value = InchToMm(value);
    // With value 5 as "2", the property becomes 50.8 mm; with "-1" it stays -1, since converting
    // it to -25.4 would hide the missing mark.
    machine->SetFloatProperty(k, value);
  }
  // The loop above has already rejected text that is not a number, so the 0 that LeadingInteger
  // gives for such text does not hide damage here.
  for (int k : kIntegerValues) {
    const std::size_t position = static_cast<std::size_t>(k - 1);
    if (position >= values.size()) continue;
    const AnsiString text = TrimBlanks(values[position]);
    machine->SetIntProperty(k, text.empty() ? 0 : LeadingInteger(text));
  }
  FMachines.Add(machine.release());
}

// Reads by hand what from_chars does not accept: leading blanks and a plus sign. A minus sign is
// left to from_chars. Thus " +7" gives 7 and "-3.9" gives -3.
std::int32_t CFabricatorsManager::LeadingInteger(const AnsiString& text) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') {
    ++first;
    // After a plus a digit must follow; otherwise from_chars would take the minus in "+-3" and
    // return -3.
    if (first == last || *first < '0' || *first > '9') return 0;  // "+-3" has no number
  }
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(first, last, value, 10);
  // Text after the digits is ignored. For "3000000000", which does not fit 32 bits, from_chars
  // reports an error and the result is 0.
  return ec == std::errc() ? value : 0;
}

// ---------------------------------------------------------------- lookups

TFabricatorProperties* CFabricatorsManager::GetFabricator(std::int32_t index) const {
  ZASSERT_TEXT(index >= 0 && index < GetFabricatorsCount(), "_Index >= 0 && _Index < GetFabricatorsCount()");
  return FFabricators[index];
}

TMachineProperties* CFabricatorsManager::GetMachine(std::int32_t index) const {
  ZASSERT_TEXT(index >= 0 && index < GetMachinesCount(), "_Index >= 0 && _Index < GetMachinesCount()");
  return FMachines[index];
}

// A linear search in table order. If two rows share an ID, the later one can be reached only by
// index, and machines and house materials attach to the first.
TFabricatorProperties* CFabricatorsManager::FindFabricator(std::int32_t id) const {
  for (TFabricatorProperties* fabricator : FFabricators)
    if (fabricator->ID == id) return fabricator;
  return nullptr;
}

// Compares the working type, not RawMTI: asking for 1 returns mills and lathes together, and
// asking for 24 finds no lathe.
void CFabricatorsManager::GetMachinesOfTypeID(std::int32_t mti, CMachinePropertiesList& list) const {
  EmptyList(list);
  for (TMachineProperties* machine : FMachines)
    if (machine->GetMTI() == mti) list.Add(machine);
}

// The pointers refer to records held by this manager and must not be used after it is freed.
void CFabricatorsManager::GetMachinesOfTypeID(std::int32_t mti, std::vector<IMachineProperties*>& records) {
  records.clear();
  for (TMachineProperties* machine : FMachines)
    if (machine->GetMTI() == mti) records.push_back(machine);
}

// Walks the machines rather than the fabricators, so the result follows machine-row order, and a
// fabricator is offered to the list once for each matching machine.
void CFabricatorsManager::GetFabricatorsWithMachineType(std::int32_t mti, CFabricatorPropertiesList& list) const {
  EmptyList(list);
  for (TMachineProperties* machine : FMachines) {
    if (machine->GetMTI() != mti) continue;
    if (TFabricatorProperties* fabricator = FindFabricator(machine->FabricatorID)) list.Add(fabricator);
  }
}

std::vector<std::int32_t> CFabricatorsManager::GetMachineIDsOfFabricator(std::int32_t fabricatorID) const {
  std::vector<std::int32_t> ids;
  for (TMachineProperties* machine : FMachines)
    if (machine->FabricatorID == fabricatorID) ids.push_back(machine->GetMachID());
  return ids;
}

void CFabricatorsManager::GetMachineToolsOfFabricator(std::int32_t fabricatorID, TListT<CMachineTool>& list) {
  EmptyList(list);
  TFabricatorProperties* fabricator = FabricatorByID(fabricatorID);
  ZASSERT_TEXT(fabricator != nullptr, "TmpFab != NULL");
  // Before the works object exists there are no machine tools.
  if (FShop == nullptr) return;
  // The shop supplies the candidates. The job's records are counted only for machines that accept
  // the fabricator, and at least one record of the machine's type there is required.
  std::vector<CMachineTool*> machines;
  FShop->GetMTIMachines(machines);
  for (CMachineTool* machine : machines)
    if (FShop->AcceptsFabricator(machine, fabricator) &&
        FShop->CountSingleFabRecords(machine->GetMTI(), fabricatorID) > 0)
      list.Add(machine);
}

// Reads the fabricators' own records and needs no shop, so it also works before one is attached.
void CFabricatorsManager::GetSheetOrMillFabricators(CFabricatorPropertiesList& list) {
  EmptyList(list);
  for (TFabricatorProperties* fabricator : FFabricators)
    if (fabricator->IsActive() && fabricator->HasSheetMachineOrMill()) list.Add(fabricator);
}

// ---------------------------------------------------------------- the fabricator directory

bool CFabricatorsManager::IsDirectoryAllowed() const {
  TFabricatorInfoFilesRunTest test;
  {
    std::lock_guard<std::mutex> lock(runTestMutex);
    // The test is copied under the lock and called after its release, because a test that itself
    // installs another one would otherwise lock the same mutex twice.
    test = fabricatorInfoFilesRunTest();
  }
  // The directory is hidden only when a test is installed and returns true.
  return !(test && test());
}

// Moves the shared cursor. The caller must hold FDirectoryLock until it has read its fields, or
// another thread could move the cursor to a different fabricator in between.
bool CFabricatorsManager::FindDirectoryRecord(std::int32_t id) {
  bool found = false;
  ReadingTable(*FDirectoryTable, [&] { found = FDirectoryTable->FindKey("ID", id); });
  return found;
}

AnsiString CFabricatorsManager::GetFabricatorName(std::int32_t id) {
  if (!IsDirectoryAllowed() || FDirectoryTable == nullptr) return AnsiString();
  std::lock_guard<std::mutex> lock(FDirectoryLock);
  return FindDirectoryRecord(id) ? FDirectoryTable->GetNameField() : AnsiString();
}

// Joins two sources: street and zip come from the directory, city, state and country from the
// price file's record. An ID missing from either gives an empty text.
AnsiString CFabricatorsManager::GetFabricatorAddress(std::int32_t id) {
  if (!IsDirectoryAllowed() || FDirectoryTable == nullptr) return AnsiString();
  TFabricatorProperties* fabricator = FabricatorByID(id);
  if (fabricator == nullptr) return AnsiString();
  std::lock_guard<std::mutex> lock(FDirectoryLock);
  if (!FindDirectoryRecord(id)) return AnsiString();
  AnsiString country;
  // The result is not checked: when the country is unknown the name stays empty and the loop below
  // leaves it out.
  FindCountryName(fabricator->GetCountryID(), country);
  AnsiString address = FDirectoryTable->GetField("Address");
  // Empty parts add no separator: address "A", city "B", no state, no country and zip "Z" give "A,
  // B, Z".
  for (const AnsiString& part : {fabricator->City, fabricator->State, country, FDirectoryTable->GetField("Zip")})
    if (!part.empty()) address += ", " + part;
  return address;
}

AnsiString CFabricatorsManager::GetFabricatorContact(std::int32_t id) {
  if (!IsDirectoryAllowed() || FDirectoryTable == nullptr) return AnsiString();
  std::lock_guard<std::mutex> lock(FDirectoryLock);
  return FindDirectoryRecord(id) ? FDirectoryTable->GetField("ContactPerson") : AnsiString();
}

// Finds the row named GUEST and returns its ID, or 0 without a directory or such a row. It does
// not ask IsDirectoryAllowed, so it also answers in a run that hides the directory.
std::int32_t CFabricatorsManager::GetGuestFabricatorID() {
  if (FDirectoryTable == nullptr) return 0;
  std::lock_guard<std::mutex> lock(FDirectoryLock);
  std::int32_t id = 0;
  ReadingTable(*FDirectoryTable, [&] {
    if (FDirectoryTable->FindKey(FDirectoryTable->FNameFieldName, AnsiString("GUEST")))
      id = FDirectoryTable->GetIntField("ID");
  });
  return id;
}

// ---------------------------------------------------------------- notification and countries

TPropertyAccessHandler CFabricatorsManager::SetOnPropertyAccess(TPropertyAccessHandler handler) {
  // Returns the previous handler, so a caller can install its own for a while and then put the old
  // one back.
  std::swap(FOnPropertyAccess, handler);
  return handler;
}

// The name is written only on success; otherwise the caller's text is left as it was.
bool CGeoCountryNames::FindCountryName(std::int32_t countryCode, AnsiString& name) {
  const TCountryInfo* country = FGeography.FindCountryByID(countryCode);
  if (country == nullptr) return false;
  name = country->Name;
  return true;
}

// Asked of the shop on every call, so a change through SetShop takes effect at once.
ICountryNames* CFabricatorsManager::GetCountryNames() const {
  return FShop != nullptr ? FShop->GetCountryNames() : nullptr;
}

bool CFabricatorsManager::FindCountryName(std::int32_t countryCode, AnsiString& name) {
  ICountryNames* countries = GetCountryNames();
  return countries != nullptr && countries->FindCountryName(countryCode, name);
}

// ---------------------------------------------------------------- the program's manager

void CreateFabricatorsManager(TCryptIniFile* validPriceFile) {
  ZASSERT_TEXT(AppFabricatorsManager == nullptr, "AppFabricatorsManager == NULL");
  // The manager starts without a shop. If loading throws, neither the holder nor the pointer has
  // changed, so a later attempt still passes the assertion above.
  ManagerHolder() = std::make_unique<CFabricatorsManager>(nullptr, validPriceFile);
  AppFabricatorsManager = ManagerHolder().get();
}

void FreeFabricatorsManager() {
  // The pointer is cleared before the object is destroyed, so nothing can reach a half-destroyed
  // manager through it. Afterwards a new manager may be created.
  AppFabricatorsManager = nullptr;
  ManagerHolder().reset();
}
