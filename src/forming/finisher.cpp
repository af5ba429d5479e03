/*
 * Keeps the finishing methods chosen for a part and matches them with the price file's catalogue
 * of methods and the fabricators' offers. The catalogue and offers load on first use into memory,
 * and lookups by method ID go to those lists. Fields not cached there are read from the finishing
 * table's current record, a cursor shared by SelectMethod, the GetCurrent functions and the
 * loaders, so a row must be selected before it is read. The chosen methods become the part's
 * processes through AddToPart, travel in the design file, and supply the texts for specifications
 * and fabricator information.
 */
#include "forming/finisher.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "drawing/machine_services.h"
#include "forming/finisher_expert.h"
#include "forming/finisher_price_calc.h"
#include "foundation/assertion.h"
#include "foundation/common.h"
#include "foundation/data_table.h"
#include "foundation/message_dialog.h"
#include "foundation/units.h"
#include "jobs/fabricator_properties.h"
#include "jobs/fabricators_manager.h"
#include "jobs/job.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/costing_texts.h"
#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "machines/settings_stream.h"

namespace {

// The method's type number is the index here, so the order is fixed by the numbers in the price
// file; a new name goes at the end. Index 0 doubles as the text for an unknown type.
constexpr const char* kTypeNames[] = {
    "- Undefined -", "Plating Rack", "Brush",  "Polish",   "Organic", "Powder coat", "Mechanical",
    "Plating Barrel", "Spray",       "Heat treatment", "Lubricant", "Chromium", "Nickel", "Tin",
    "Copper",        "Brass",        "Gold",   "Silver",   "Zinc",    "Cadmium",     "Bronze",
    "Aluminum",      "Steel (for Oxide coatings)", "Palladium", "Electropolish", "E-coat", "Any metal", "Edge"};
// Counted from the array, so FinishingTypeName's bound follows when a name is added. The uint8_t
// holds at most 255 names.
constexpr std::uint8_t kTypeNamesCount = sizeof kTypeNames / sizeof kTypeNames[0];

// The offer's value fields, in the order they are read.
struct TValueField {
  // Column name, looked up in the pricing table and in the finishing table alike, so both must use
  // the same spelling.
  const char* Name;
  // The member of the record that receives the column's value; ReadPricingValues writes through
  // it.
  double TFinPricingRecord::*Value;
};
// A column listed here becomes mandatory: ReadPricingValues raises an error when neither table
// gives it a value.
constexpr TValueField kValueFields[] = {
    {"CostPerJob", &TFinPricingRecord::CostPerJob},
    {"CostPerPart", &TFinPricingRecord::CostPerPart},
    {"PricePerVolume", &TFinPricingRecord::PricePerVolume},
    {"PriceForArea", &TFinPricingRecord::PriceForArea},
    {"CostPerPerimeter", &TFinPricingRecord::CostPerPerimeter},
    {"PricePerWeightKg", &TFinPricingRecord::PricePerWeightKg},
    {"Min_days", &TFinPricingRecord::Min_days},
    {"HoursPerDay", &TFinPricingRecord::HoursPerDay},
    {"HrsPerJob", &TFinPricingRecord::HrsPerJob},
    {"SecPerPart", &TFinPricingRecord::SecPerPart},
    {"MinPerVolume", &TFinPricingRecord::MinPerVolume},
    {"MinPerArea", &TFinPricingRecord::MinPerArea},
    {"MaxX", &TFinPricingRecord::MaxX},
    {"MaxY", &TFinPricingRecord::MaxY},
    {"GenericMin1", &TFinPricingRecord::GenericMin1},
    {"GenericMax1", &TFinPricingRecord::GenericMax1},
};

constexpr const char* kFinishingTableName = "FINISHING_TABLE";
constexpr const char* kFinishingPricingTableName = "FINISHING_PRICING";
constexpr const char* kPowderCoatColorsTableName = "StockPowderCoatColorsTable";
constexpr const char* kFabInfoTableName = "FinishingFabInfoTable";

// Answers null for a missing store or section instead of failing, so users of the tables have to
// test for null.
std::unique_ptr<TDataTable> OpenTable(TCryptIniFile* store, const char* name) {
  if (store == nullptr || !store->SectionExists(name)) return nullptr;
  auto table = std::make_unique<TDataTable>(store, name);
  table->Open();
  return table;
}

// The arguments go to snprintf unchecked, so they must be plain C values matching the format: a
// const char*, not an AnsiString. Text beyond 511 characters is cut off.
template <class... Args>
AnsiString Format(const char* format, Args... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

}  // namespace

// A type outside the table falls back to index 0: with 28 names, type 27 gives "Edge" and type 28
// gives "- Undefined -".
AnsiString FinishingTypeName(std::uint8_t type) { return kTypeNames[type < kTypeNamesCount ? type : 0]; }

// Null both when there are no machine works and when the machine found is not a CFinisher, since
// the cast of a null pointer is null too.
CFinisher* CurrentFinisher() {
  CMachineWorks* works = GetMachineWorks();
  return works != nullptr ? dynamic_cast<CFinisher*>(works->MachineToolByMTT(mtFinisher)) : nullptr;
}

// ---------------------------------------------------------------- construction

CFinisher::CFinisher(IMachineOwner& owner, std::int32_t mti) : CMachineTool(owner, mti) {
  FName = "Finish";
  FMTT = mtFinisher;
  // A finish is never the part's main fabrication, and its offer stays bound after pricing.
  FNotMainMachine = true;
  FUnbindAfterUse = false;
  // Without a loaded price file the tables and the compatibility manager stay null. The methods
  // below then answer with empty lists or defaults, and the compatibility checks accept any
  // method.
  if (FPriceFileLoaded) {
    TCryptIniFile* store = owner.GetPriceStore();
    FFinishingTable = OpenTable(store, kFinishingTableName);
    FFinishingPricingTable = OpenTable(store, kFinishingPricingTableName);
    FPowderCoatColorsTable = OpenTable(store, kPowderCoatColorsTableName);
    FCompatibilityManager = std::make_unique<CFinishingCompatibilityManager>(*this, store);
  }
  MachineOptions.Calculator.PriceDesignComplexity = false;
  MachineOptions.Calculator.PriceInspection = false;
  FExpertClass = [](CMachineTool& machine) -> std::unique_ptr<IMachineExpert> {
    return std::make_unique<CFinisherExpert>(machine);
  };
  FPriceCalculatorClass = [](CMachineTool& machine) -> std::unique_ptr<IMachinePriceCalculator> {
    return std::make_unique<CFinisherPriceCalculator>(machine);
  };
}

CFinisher::~CFinisher() = default;

// Null when the owner is not a CVellworks or has no job yet; callers have to allow for a finisher
// without a part.
CPart* CFinisher::Part() {
  auto* works = dynamic_cast<CVellworks*>(&GetOwner());
  return works != nullptr && works->GetJob() != nullptr ? works->GetJob()->GetPart() : nullptr;
}

CFabricatorsManager* CFinisher::Fabricators() {
  auto* works = dynamic_cast<CVellworks*>(&GetOwner());
  return works != nullptr ? works->GetFabricatorsManager() : nullptr;
}

// Lets the part bring its used machines in line with a changed method list. Without a part there
// is nothing to refresh.
void CFinisher::UpdatePart() {
  if (CPart* part = Part()) part->UpdateUsedMachines();
}

// ---------------------------------------------------------------- the used methods

std::int32_t CFinisher::GetUsedMethodID(int index) { return GetUsedMethod(index).MethodID; }

// Returns a copy, so changing the result does not touch the list; SetUsedMethodSides is the way to
// change an entry's sides.
TFinishingProcessCustomSpecifications CFinisher::GetUsedMethod(int index) {
  ZASSERT_TEXT(index >= 0 && index < GetUsedMethodsCount(), "_Index < UsedMethodsCount");
  return FUsedMethods[static_cast<std::size_t>(index)];
}

// Changes the entry in place and does not call UpdatePart, unlike the functions that add or remove
// methods with update set.
void CFinisher::SetUsedMethodSides(int index, std::uint32_t sides) {
  ZASSERT_TEXT(index >= 0 && index < GetUsedMethodsCount(), "_UsedMethodIndex < UsedMethodsCount");
  FUsedMethods[static_cast<std::size_t>(index)].Sides = sides;
}

// The pointer leads into the vector's own storage, so adding, removing or clearing methods makes
// it invalid. Use it at once and do not keep it.
const TFinishingProcessCustomSpecifications* CFinisher::FindUsedMethod(std::int32_t methodID) const {
  const int index = IndexOfUsedMethod(methodID);
  return index >= 0 ? &FUsedMethods[static_cast<std::size_t>(index)] : nullptr;
}

// A linear search answering the first match or -1. One match is enough because AddUsedMethodSpecs
// refuses a second entry with the same ID.
int CFinisher::IndexOfUsedMethod(std::int32_t methodID) const {
  for (std::size_t i = 0; i < FUsedMethods.size(); ++i)
    if (FUsedMethods[i].MethodID == methodID) return static_cast<int>(i);
  return -1;
}

int CFinisher::AddUsedMethod(std::int32_t methodID, bool update) {
  TFinishingProcessCustomSpecifications entry;
  entry.MethodID = methodID;
  return AddUsedMethodSpecs(entry, update);
}

// A method already in the list keeps its entry and its sides; the new specifications are dropped
// and the part is not updated. With methods 12 and 30 listed, adding 30 answers index 1 and adding
// 45 answers index 2.
int CFinisher::AddUsedMethodSpecs(const TFinishingProcessCustomSpecifications& entry, bool update) {
  const int index = IndexOfUsedMethod(entry.MethodID);
  if (index != -1) return index;
  FUsedMethods.push_back(entry);
  if (update) UpdatePart();
  return GetUsedMethodsCount() - 1;
}

// Entries behind the removed one move down by one, so indexes obtained earlier no longer hold. An
// ID that is not listed changes nothing and causes no update.
void CFinisher::RemoveUsedMethod(std::int32_t methodID, bool update) {
  const int index = IndexOfUsedMethod(methodID);
  if (index == -1) return;
  FUsedMethods.erase(FUsedMethods.begin() + index);
  if (update) UpdatePart();
}

void CFinisher::ClearUsedMethods(bool update) {
  FUsedMethods.clear();
  if (update) UpdatePart();
}

// Answers the first chosen method of the type in list order, or -1. GetMethodType asserts that the
// catalogue knows each entry it is asked about.
std::int32_t CFinisher::FindUsedMethodOfType(std::uint8_t type) {
  for (const TFinishingProcessCustomSpecifications& entry : FUsedMethods)
    if (GetMethodType(entry.MethodID) == type) return entry.MethodID;
  return -1;
}

bool CFinisher::UsesMethodType(std::uint8_t type) { return FindUsedMethodOfType(type) != -1; }

// The check may move the finishing table's cursor, because HasSelectableSides selects brush and
// mechanical methods to read their subtype.
bool CFinisher::UsesMethodWithSides() {
  for (const TFinishingProcessCustomSpecifications& entry : FUsedMethods)
    if (HasSelectableSides(entry.MethodID)) return true;
  return false;
}

// Makes the chosen method's row current, which the GetCurrent functions then read.
bool CFinisher::SelectUsedMethod(int index) {
  ZASSERT_TEXT(index >= 0 && index < GetUsedMethodsCount(), "_Index >= 0 && _Index < UsedMethodsCount");
  return SelectMethod(FUsedMethods[static_cast<std::size_t>(index)].MethodID);
}

// ---------------------------------------------------------------- the catalogue and the offers

void CFinisher::LoadAvailableProcesses() {
  // The flag also ends a recursion: loading the offers calls FindMethod and HasPricingRecord,
  // which both call this function again and must return at once to work on the lists as filled so
  // far.
  if (FProcessesLoaded) return;
  // Set first: a failed or empty load is not repeated.
  FProcessesLoaded = true;
  // Both tables are needed; with either one missing the catalogue and the offers stay empty.
  if (FFinishingTable == nullptr || FFinishingPricingTable == nullptr) return;
  TDataTable& table = *FFinishingTable;
  const std::int32_t count = table.GetRecordCount();
  FAvailableProcesses.reserve(static_cast<std::size_t>(count));
  // Each pass makes row i current, and the GetCurrent functions below read that row. After the
  // load the cursor is left wherever the loops ended, not where it stood before.
  for (std::int32_t i = 0; i < count && table.SetCurrentRecord(i); ++i) {
    TFinishingMethod method;
    method.ID = GetCurrentMethodID();
    method.Name = GetCurrentMethodNames();
    method.FullName = GetCurrentMethodFullName();
    method.Type = GetCurrentMethodType();
    method.BaseMetalCode = table.GetIntField("BaseMetalCode");
    method.DefaultForMostFabs = table.GetIntField("DefaultForMostFabs") != 0;
    FAvailableProcesses.push_back(method);
  }
  // The offers come last because each one stores a pointer to its method inside
  // FAvailableProcesses. The list must be complete by then, as later growth could move its
  // elements and leave those pointers dangling.
  LoadPricingRecords();
}

// Fills the record from the current row of the primary table, where -1 means "not given", and
// takes such values from the method's row in the secondary table. If an offer has CostPerJob -1
// and SecPerPart 20 while the method's row has 35 and 15, the record gets 35 and 20. MethodID must
// be set beforehand, since the lookup and the error texts use it.
void CFinisher::ReadPricingValues(TFinPricingRecord& record, TDataTable& primary, TDataTable* secondary) {
  record.FinProcessID = FindMethod(record.MethodID);
  bool secondaryCurrent = false;
  for (const TValueField& field : kValueFields) {
    double value = primary.GetFloatField(field.Name);
    // An exact comparison works because -1 is a marker stored as such, not a computed figure. Zero
    // is a real value and is kept.
    if (value == -1.0) {
      // Only the method's own record can stand in; without one the price file is at fault.
      if (secondary == nullptr)
        RaiseDataInvalid(Format("The price file's %s gives no value of \"%s\" for finishing method %d.",
                                kFinishingTableName, field.Name, record.MethodID));
      // The method's row is selected only when a first value is missing, and once per record;
      // later missing fields read from the same row.
      if (!secondaryCurrent) {
        if (!secondary->CodeExists(record.MethodID) || !secondary->SetCurrentCode(record.MethodID))
          RaiseDataInvalid(Format("The price file's %s offers finishing method %d, which %s lacks.",
                                  kFinishingPricingTableName, record.MethodID, kFinishingTableName));
        secondaryCurrent = true;
      }
      value = secondary->GetFloatField(field.Name);
      if (value == -1.0)
        RaiseDataInvalid(Format("The price file's %s gives no value of \"%s\" for finishing method %d.",
                                kFinishingTableName, field.Name, record.MethodID));
    }
    record.*field.Value = value;
  }
  // Converted after the fallback, so a figure from either table is converted exactly once: 2
  // inches become 50.8 mm. The other fields keep the table's units.
  record.GenericMin1 = InchToMm(record.GenericMin1);
  record.GenericMax1 = InchToMm(record.GenericMax1);
}

// Builds the offers in two passes. The first takes the rows of the pricing table; the second gives
// the sheet and mill fabricators the methods marked as default, unless the first pass already
// found an offer of their own.
void CFinisher::LoadPricingRecords() {
  CFabricatorsManager* fabricators = Fabricators();
  TDataTable& pricing = *FFinishingPricingTable;
  const std::int32_t count = pricing.GetRecordCount();
  for (std::int32_t i = 0; i < count && pricing.SetCurrentRecord(i); ++i) {
    const std::int32_t fabID = pricing.GetIntField("FabID");
    // An offer of a fabricator the price file does not list has nobody to price it, as a
    // machine row of an unknown fabricator has none.
    if (fabricators == nullptr || fabricators->FabricatorByID(fabID) == nullptr) continue;
    auto record = std::make_unique<TFinPricingRecord>();
    record->FabID = fabID;
    record->MethodID = pricing.GetIntField("MethodID");
    // The fallback moves the cursor of the finishing table only, so the walk through the pricing
    // table is not disturbed.
    ReadPricingValues(*record, pricing, FFinishingTable.get());
    FPricingRecordsList.push_back(std::move(record));
  }
  // Without a fabricators manager the first pass has skipped its rows as well, so the list of
  // offers is empty.
  if (fabricators == nullptr) return;
  CFabricatorPropertiesList primary;
  fabricators->GetSheetOrMillFabricators(primary);
  for (const TFinishingMethod& method : FAvailableProcesses) {
    if (!method.DefaultForMostFabs) continue;
    for (TFabricatorProperties* fabricator : primary) {
      // A fabricator's own row wins over the default. If fabricator 7 has a row for method 12 and
      // fabricator 8 has none, only 8 gets a record here, priced from the method's own row.
      if (HasPricingRecord(fabricator->ID, method.ID)) continue;
      auto record = std::make_unique<TFinPricingRecord>();
      record->FabID = fabricator->ID;
      record->MethodID = method.ID;
      // ReadPricingValues reads the primary table's current row, so the method has to be selected
      // first. There is no secondary table here, which makes -1 in a default method's row an
      // error.
      SelectMethod(method.ID);
      ReadPricingValues(*record, *FFinishingTable, nullptr);
      FPricingRecordsList.push_back(std::move(record));
    }
  }
}

int CFinisher::GetAvailableProcessesCount() {
  LoadAvailableProcesses();
  return static_cast<int>(FAvailableProcesses.size());
}

// The reference stays usable because the catalogue is filled once and not changed afterwards by
// the code here.
const TFinishingMethod& CFinisher::GetAvailableProcess(int index) {
  ZASSERT_TEXT(index >= 0 && index < GetAvailableProcessesCount(),
               "_Index >= 0 && _Index < GetAvailableProcessesCount()");
  return FAvailableProcesses[static_cast<std::size_t>(index)];
}

// Null for an unknown ID. Searching the list in memory leaves the table's cursor alone, apart from
// a first call that still has to load.
const TFinishingMethod* CFinisher::FindMethod(std::int32_t methodID) {
  LoadAvailableProcesses();
  for (const TFinishingMethod& method : FAvailableProcesses)
    if (method.ID == methodID) return &method;
  return nullptr;
}

// For callers to whom an unknown method is a programming error. The assertion's text is passed in
// so that the message shows the condition they rely on; use FindMethod where the ID may be
// unknown.
const TFinishingMethod& CFinisher::MethodOf(std::int32_t methodID, const char* assertion) {
  const TFinishingMethod* method = FindMethod(methodID);
  ZASSERT_TEXT(method != nullptr, assertion);
  return *method;
}

std::uint8_t CFinisher::GetMethodType(std::int32_t methodID) { return MethodOf(methodID, "FinProcessID != NULL").Type; }

AnsiString CFinisher::GetMethodFullName(std::int32_t methodID) {
  return MethodOf(methodID, "FinProcessID != NULL").FullName;
}

// The code is checked first, so an unknown ID answers false and leaves the previously selected row
// current. A caller that ignores the result may go on to read that other row.
bool CFinisher::SelectMethod(std::int32_t methodID) {
  if (FFinishingTable == nullptr || !FFinishingTable->CodeExists(methodID)) return false;
  return FFinishingTable->SetCurrentCode(methodID);
}

bool CFinisher::IsBrushOrMechanicalMethod(std::int32_t methodID) {
  const std::uint8_t type = GetMethodType(methodID);
  return type == kBrushFinishType || type == kMechanicalFinishType;
}

// FinishSubType is not kept in the catalogue, so it is read from the table and the method's row
// has to be current. The subtype counts for brush and mechanical methods only; for other types the
// answer is false.
bool CFinisher::IsEdgeMethod(std::int32_t methodID) {
  if (!SelectMethod(methodID) || !IsBrushOrMechanicalMethod(methodID)) return false;
  return FFinishingTable->GetIntField("FinishSubType") == 1;
}

// Sides can be chosen for brush and mechanical methods that are not edge methods. The lookup comes
// first because GetMethodType would assert on an ID the catalogue does not know.
bool CFinisher::HasSelectableSides(std::int32_t methodID) {
  // A stored method the catalogue lacks has no sides to keep (it leaves the list after a load).
  if (FindMethod(methodID) == nullptr) return false;
  return IsBrushOrMechanicalMethod(methodID) && !IsEdgeMethod(methodID);
}

// Reads the table directly, moving its cursor to the method. The answer is 0.0 when the row cannot
// be selected.
double CFinisher::GetMethodMaxZ(std::int32_t methodID) {
  ZASSERT_TEXT(HasMethod(methodID), "HasMethod( iMethodID )");
  if (!SelectMethod(methodID)) return 0.0;
  return FFinishingTable->GetFloatField("MaxZ");
}

// ---------------------------------------------------------------- the current record

std::int32_t CFinisher::GetCurrentMethodID() {
  // Without a table the answer is -1, the same value the searches use for "no method".
  return FFinishingTable != nullptr ? FFinishingTable->GetCode(FFinishingTable->GetCurrentRecord()) : -1;
}

std::uint8_t CFinisher::GetCurrentMethodType() {
  return FFinishingTable != nullptr ? static_cast<std::uint8_t>(FFinishingTable->GetIntField("Type")) : 0;
}

AnsiString CFinisher::GetCurrentMethodNames() {
  return FFinishingTable != nullptr ? FFinishingTable->GetField("Names") : AnsiString();
}

AnsiString CFinisher::GetCurrentMethodFullName() {
  // Type name and method name joined: type 2 with the name "Satin" gives "Brush - Satin".
  return FinishingTypeName(GetCurrentMethodType()) + " - " + GetCurrentMethodNames();
}

// Describes the finishing table's current row, so select the method first. A method with
// selectable sides must also be in the used list, because its sides are kept in that entry.
AnsiString CFinisher::GetCurrentMethodDescription() {
  AnsiString text;
  try {
    text = GetCurrentMethodFullName();
    const std::int32_t id = GetCurrentMethodID();
    if (HasSelectableSides(id)) {
      const TFinishingProcessCustomSpecifications* entry = FindUsedMethod(id);
      ZASSERT_TEXT(entry != nullptr, "&FPCustomSpecs != NULL");
      text += " (" + entry->GetSidesText() + ")";
    } else if (GetCurrentMethodType() == kPowderCoatFinishType) {
      // Colour and sides of a powder coat belong to the finisher as a whole, not to the method's
      // entry in the used list.
      text += ", Color: RAL " + FPowderCoatColor;
      text += " (" + GetPowderCoatSidesText() + ")";
    }
  } catch (const EAssertionFailed&) {
    // Assertion failures are passed on; the broader handler below would otherwise hide a
    // programming error behind a shortened text.
    throw;
  } catch (const std::exception&) {
    // The description is a text for the user: what could be composed is shown.
  }
  return text;
}

// Valid only while a defined finishing process is bound; the assertions name the condition that
// fails. The result points into the catalogue and is not the caller's to delete.
const TFinishingMethod* CFinisher::GetCurrentFinProcessID() {
  ZASSERT_TEXT(FMfgProcess != nullptr, "FMfgProcess != NULL");
  ZASSERT_TEXT(FMfgProcess->IsDefined(), "FMfgProcess->IsDefined()");
  ZASSERT_TEXT(FMfgProcess->FinProcessID != nullptr, "FinProcessID != NULL");
  return FMfgProcess->FinProcessID;
}

// Null when the bound process's method is not among the chosen ones.
const TFinishingProcessCustomSpecifications* CFinisher::GetCurrentUsedMethod() {
  return FindUsedMethod(GetCurrentFinMethodID());
}

// ---------------------------------------------------------------- powder coat

std::vector<TViewEnum> CFinisher::GetPowderCoatSides() const {
  // A temporary entry carries the powder coat's side bits, so they are decoded by the same
  // GetSides as the sides of a method.
  TFinishingProcessCustomSpecifications sides;
  sides.Sides = FPowderCoatSides;
  return sides.GetSides();
}

// The colour must equal the table's text exactly, so a different spelling or a space makes it a
// non-stock colour. Without a colours table no colour is in stock.
bool CFinisher::IsStockPowderCoatColor(const AnsiString& color) {
  if (FPowderCoatColorsTable == nullptr) return false;
  TDataTable& table = *FPowderCoatColorsTable;
  for (std::int32_t i = 0; i < table.GetRecordCount() && table.SetCurrentRecord(i); ++i)
    if (table.GetField("RALCOLOR") == color) return true;
  return false;
}

void CFinisher::GetStockColors(std::vector<AnsiString>& colors) {
  // Emptied before the table is tested, so the caller gets an empty list rather than old colours
  // when there is no table.
  colors.clear();
  if (FPowderCoatColorsTable == nullptr) return;
  TDataTable& table = *FPowderCoatColorsTable;
  for (std::int32_t i = 0; i < table.GetRecordCount() && table.SetCurrentRecord(i); ++i)
    colors.push_back(table.GetField("RALCOLOR"));
}

// ---------------------------------------------------------------- the offers

int CFinisher::GetPricingRecordsCount() {
  LoadAvailableProcesses();
  return static_cast<int>(FPricingRecordsList.size());
}

// The record stays owned by the finisher. Each one is allocated separately, so its address does
// not change when the list grows.
TFinPricingRecord* CFinisher::GetPricingRecord(int index) {
  LoadAvailableProcesses();
  ZASSERT_TEXT(index >= 0 && index < static_cast<int>(FPricingRecordsList.size()),
               "_Index >= 0 && _Index < FPricingRecordsList->Count");
  return FPricingRecordsList[static_cast<std::size_t>(index)].get();
}

// Also called while the offers are still loading; it then sees the records added so far, which is
// how a default is kept from doubling an existing offer.
bool CFinisher::HasPricingRecord(std::int32_t fabID, std::int32_t methodID) {
  LoadAvailableProcesses();
  return std::any_of(FPricingRecordsList.begin(), FPricingRecordsList.end(), [&](const auto& record) {
    return record->FabID == fabID && record->MethodID == methodID;
  });
}

// True when at least one active fabricator offers the method. An offer by an inactive fabricator
// does not count, but the search goes on.
bool CFinisher::IsMethodOffered(std::int32_t methodID) {
  CFabricatorsManager* fabricators = Fabricators();
  if (fabricators == nullptr) return false;
  for (int i = 0; i < GetPricingRecordsCount(); ++i) {
    TFinPricingRecord* record = GetPricingRecord(i);
    if (record->MethodID != methodID) continue;
    TFabricatorProperties* fabricator = fabricators->FabricatorByID(record->FabID);
    // Holds because LoadPricingRecords keeps only offers whose fabricator the manager knows.
    ZASSERT_TEXT(fabricator != nullptr, "FabProp != NULL");
    if (fabricator->IsActive()) return true;
  }
  return false;
}

// Without a compatibility manager, that is without a price file, no method is ruled out.
bool CFinisher::IsMethodCompatible(std::int32_t methodID) {
  return FCompatibilityManager == nullptr || FCompatibilityManager->IsMethodCompatibleWithMaterial(methodID);
}

bool CFinisher::AreMethodsCompatible(std::int32_t firstMethodID, std::int32_t secondMethodID) {
  return FCompatibilityManager == nullptr || FCompatibilityManager->AreMethodsCompatible(firstMethodID, secondMethodID);
}

// With methods 12 and 30 chosen, a fabricator offering only 12 is refused. With no method chosen,
// any fabricator is accepted.
bool CFinisher::IsFabricatorAcceptable(TFabricatorProperties* fabricator) {
  ZASSERT_TEXT(fabricator != nullptr, "_Fabricator != NULL");
  // The finisher goes to one fabricator for the whole part: it must offer every chosen method.
  for (const TFinishingProcessCustomSpecifications& entry : FUsedMethods)
    if (!HasPricingRecord(fabricator->ID, entry.MethodID)) return false;
  return true;
}

// Identifies an offer by fabricator and method: fabricator 7 with method 12 gives "F7-12". The
// assertions make sure that the record and its offer name the same fabricator.
AnsiString CFinisher::GetMachineText(ISingleFabRecord* record) {
  ZASSERT_TEXT(record != nullptr, "_SFR != NULL");
  ZASSERT_TEXT(record->GetFabID() > 0, "_SFR->FabID > 0");
  TFinPricingRecord* offer = record->GetFinishingOffer();
  ZASSERT_TEXT(offer != nullptr, "_SFR->Data != NULL");
  ZASSERT_TEXT(record->GetFabID() == offer->FabID, "_SFR->FabID == FPR->FabID");
  return Format("F%d-%d", record->GetFabID(), offer->MethodID);
}

// Answers false for a component that is not the finisher's. For its own, it runs the cost
// calculation again just for the lines written on the way and drops the resulting cost.
bool CFinisher::WriteFabInfoComponent(std::int32_t componentId) {
  IFabInfoComposer* composer = GetFabInfoComposer();
  ZASSERT_TEXT(composer != nullptr, "glFABINFOMODE");
  if (componentId != kFinishingComponentId) return false;
  auto* calculator = dynamic_cast<CFinisherPriceCalculator*>(GetPriceCalculator());
  ZASSERT_TEXT(calculator != nullptr, "PriceCalculator != NULL");
  // Only the lines count: the cost was filed when the record was priced.
  composer->SetMachineDetailsMode(true);
  try {
    calculator->CalcFinishingCost();
  } catch (...) {
    // The mode is a setting of the composer, which outlives this call, so it has to be switched
    // off on the failing path too before the exception goes on.
    composer->SetMachineDetailsMode(false);
    throw;
  }
  composer->SetMachineDetailsMode(false);
  return true;
}

// All finishing processes share this one machine, so the base class's match is not enough: the
// offer must also be for the process's method.
bool CFinisher::IsMachineOfSFR(ISingleFabRecord* record, TManufacturingProcess* process, bool check) {
  if (!CMachineTool::IsMachineOfSFR(record, process, check)) return false;
  ZASSERT_TEXT(process->FinProcessID != nullptr, "FinProcessID != NULL");
  TFinPricingRecord* offer = record->GetFinishingOffer();
  ZASSERT_TEXT(offer != nullptr, "FPR != NULL");
  return offer->MethodID == process->FinProcessID->ID;
}

// Two processes of this machine are equal only when they name the same method. The IDs are
// compared, not the pointers.
bool CFinisher::AreProcessesEqual(TManufacturingProcess* first, TManufacturingProcess* second) {
  if (!CMachineTool::AreProcessesEqual(first, second)) return false;
  ZASSERT_TEXT(first->FinProcessID != nullptr && second->FinProcessID != nullptr, "FinProcessID != NULL");
  return first->FinProcessID->ID == second->FinProcessID->ID;
}

// ---------------------------------------------------------------- the part's processes

bool CFinisher::AddToPart() {
  if (!FPriceFileLoaded) return false;
  CPart* part = Part();
  if (part == nullptr) return false;
  // The part's finishing processes are rebuilt from the used list. Removing the old ones first
  // keeps repeated calls from piling up duplicates and drops methods no longer chosen.
  part->RemoveFinishers();
  bool added = false;
  // True as soon as one method was accepted, even if others were not.
  for (const TFinishingProcessCustomSpecifications& entry : FUsedMethods)
    if (part->GetProcesses().AddFinishingProcess(entry.MethodID)) added = true;
  return added;
}

// Adds one process per catalogue method, whether or not it is chosen or offered.
void CFinisher::AddManufacturingProcess(std::vector<std::unique_ptr<TManufacturingProcess>>& processes) {
  if (!FPriceFileLoaded) return;
  for (int i = 0; i < GetAvailableProcessesCount(); ++i) {
    const TFinishingMethod& method = GetAvailableProcess(i);
    auto process = std::make_unique<TManufacturingProcess>();
    process->MT = this;
    process->Name = GetName() + ": " + method.FullName;
    // Points into the finisher's catalogue, so the process must not outlive the finisher.
    process->FinProcessID = &method;
    processes.push_back(std::move(process));
  }
}

AnsiString CFinisher::GetProcessName() {
  if (FSFR != nullptr && FMfgProcess != nullptr && FMfgProcess->IsDefined()) return FMfgProcess->Name;
  return "Finishing";
}

// Only the chosen methods are cleared, without updating the part. Powder coat colour, its sides
// and the corner radius keep their values.
void CFinisher::Prepare() {
  CMachineTool::Prepare();
  ClearUsedMethods(false);
}

// ---------------------------------------------------------------- the design-file block

void CFinisher::SaveToStream(TStream& stream) {
  // The order of the writes is the file format, and LoadFromStream reads in the same order. A
  // field added or moved needs a new version number and a matching branch there, or older design
  // files will be misread.
  CMachineTool::SaveToStream(stream);
  stream.WriteValue<std::int32_t>(kFinisherBlockVersion);
  stream.WriteValue<std::int32_t>(GetUsedMethodsCount());
  for (const TFinishingProcessCustomSpecifications& entry : FUsedMethods) {
    stream.WriteValue<std::int32_t>(entry.MethodID);
    stream.WriteValue<std::int32_t>(static_cast<std::int32_t>(entry.Sides));
  }
  WriteStringToStream(FPowderCoatColor, stream);
  stream.WriteValue<std::int32_t>(static_cast<std::int32_t>(FPowderCoatSides));
  stream.WriteValue<double>(FCornerRoundingRadius);
}

// Answers true when reading the part's machines has to stop, either because the base block said so
// or because this block was cut short, and false when the block was read to its end. After a short
// block, what was read up to that point stays in the finisher.
bool CFinisher::LoadFromStream(TStream& stream) {
  Prepare();
  if (CMachineTool::LoadFromStream(stream)) return true;
  try {
    auto version = stream.ReadValue<std::int32_t>();
    if (version < kFinisherBlockFirst) {
      // The unversioned layout: the four bytes are its one method.
      stream.Seek(-4, soFromCurrent);
      version = -1;
    } else if (version > kFinisherBlockVersion) {
      throw ENewerMachineBlock("The finisher's settings block is of a newer version.");
    }
    // A count must fit in the bytes left, each entry at least its own bytes.
    auto readCount = [&stream](std::int64_t entryBytes) {
      const auto count = stream.ReadValue<std::int32_t>();
      // Dividing the bytes left avoids a product that could overflow. With 59 bytes left and 12
      // per entry, 59 / 12 gives 4, so a count of 5 is refused before the loop starts.
      if (count < 0 || count > stream.Remaining() / entryBytes) throw EReadError("Invalid finishing methods count");
      return count;
    };
    std::int32_t single = -1;
    if (version == -1 || version == 1001) {
      single = stream.ReadValue<std::int32_t>();
      stream.Seek(8, soFromCurrent);
      // The eight bytes are skipped without being read, so a stream that ends within them has to
      // be noticed by comparing positions.
      if (stream.GetPosition() > stream.GetSize()) throw EReadError("Stream read error");
    }
    if (version == 1002) {
      const auto sides = stream.ReadValue<std::int32_t>();
      // In version 1002 an entry is a four-byte ID and eight bytes that are skipped, hence 12. One
      // sides value, stored ahead of the list, serves all its methods.
      const std::int32_t count = readCount(12);
      for (std::int32_t i = 0; i < count; ++i) {
        const auto id = stream.ReadValue<std::int32_t>();
        stream.Seek(8, soFromCurrent);
        const int index = AddUsedMethod(id, false);
        // The shared value goes only to methods that have sides to choose; the others keep the
        // default of a new entry.
        if (HasSelectableSides(id)) SetUsedMethodSides(index, static_cast<std::uint32_t>(sides));
      }
    }
    if (version >= kFinisherBlockFirst) {
      std::int32_t sides = 0;
      // Up to version 1006 one sides value stands before the list and the entries are bare
      // four-byte IDs. From 1007 on each entry brings its own sides, which makes it eight bytes.
      if (version <= 1006) sides = stream.ReadValue<std::int32_t>();
      const std::int32_t count = readCount(version >= 1007 ? 8 : 4);
      for (std::int32_t i = 0; i < count; ++i) {
        const auto id = stream.ReadValue<std::int32_t>();
        if (version >= 1007) sides = stream.ReadValue<std::int32_t>();
        // A method the catalogue lacks is not added. Its ID is remembered once, however often it
        // occurs, for ShowUnsupportedFinishingMethods to report.
        if (FindMethod(id) != nullptr) {
          const int index = AddUsedMethod(id, false);
          if (GetOwner().IsPriceFileValid() && HasSelectableSides(id))
            SetUsedMethodSides(index, static_cast<std::uint32_t>(sides));
        } else if (std::find(FUnsupportedMethodIDs.begin(), FUnsupportedMethodIDs.end(), id) ==
                   FUnsupportedMethodIDs.end()) {
          FUnsupportedMethodIDs.push_back(id);
        }
      }
    }
    // Added without a look at the catalogue; the trimming below makes up for that when a price
    // file is loaded.
    if (version == -1 && single != -1) AddUsedMethod(single, false);
    // Each of these fields is read only from the version that introduced it, as reading it from an
    // older block would consume bytes that follow the block. For older blocks the member keeps its
    // present value.
    if (version >= 1004) FPowderCoatColor = ReadStringFromStream(stream);
    if (version >= 1005) FPowderCoatSides = static_cast<std::uint32_t>(stream.ReadValue<std::int32_t>());
    if (FPriceFileLoaded) {
      // Methods added unchecked that the catalogue lacks end the list there.
      const auto missing = std::find_if(FUsedMethods.begin(), FUsedMethods.end(),
                                        [this](const auto& entry) { return FindMethod(entry.MethodID) == nullptr; });
      // Cuts from the first unknown method to the end, so known methods behind it go too: 12, 99,
      // 30 with 99 unknown leaves only 12.
      FUsedMethods.erase(missing, FUsedMethods.end());
    }
    if (version >= 1006) FCornerRoundingRadius = stream.ReadValue<double>();
  } catch (const EReadError&) {
    // A block cut short ends the part's list of machines.
    return true;
  }
  return false;
}

void CFinisher::ShowUnsupportedFinishingMethods() {
  if (FUnsupportedMethodIDs.empty()) return;
  const auto count = static_cast<std::int32_t>(FUnsupportedMethodIDs.size());
  AnsiString codes;
  // The separator is put before each code but the first, giving "12, 30" for two codes.
  for (std::int32_t id : FUnsupportedMethodIDs) codes += (codes.empty() ? "" : ", ") + std::to_string(id);
  const AnsiString what = MakePluralNoun(count, "method") + " with " + MakePluralNoun(count, "code") + ": " + codes;
  // Cleared once the text is composed, so a second call does not report the same codes again.
  FUnsupportedMethodIDs.clear();
  ShowWarning(FormatMessageText(kUnsupportedMethodsText, what));
}

// ---------------------------------------------------------------- texts

TDataTable* CFinisher::GetFinishingTable() {
  // Loading moves this table's cursor. Doing it before the table is handed out keeps a later
  // lookup from shifting the row the caller has selected.
  LoadAvailableProcesses();
  return FFinishingTable.get();
}

// The result is a single member that the next call overwrites, so copy it if two methods are to be
// compared. Null when the method is not chosen.
const TFinishingMethodSpecification* CFinisher::GetMethodSpecification(std::int32_t methodID) {
  const TFinishingProcessCustomSpecifications* entry = FindUsedMethod(methodID);
  if (entry == nullptr) return nullptr;
  FSpecification.Sides = static_cast<std::uint8_t>(entry->Sides);
  return &FSpecification;
}

AnsiString CFinisher::GetSelectedMethodText(int index) {
  // GetCurrentMethodDescription describes the current row, so the method has to be selected before
  // it.
  SelectUsedMethod(index);
  return GetCurrentMethodDescription();
}

// Appends to the lines already present and needs a bound fabricator record, except for the
// specifications panel, which gets no lines.
void CFinisher::GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) {
  if (purpose == spSpecsPanel) return;
  ZASSERT_TEXT(FSFR != nullptr, "FSFR != NULL");
  const std::int32_t id = GetCurrentFinMethodID();
  SelectMethod(id);
  auto add = [&lines](const AnsiString& name, const AnsiString& value, std::uint8_t kind = 0) {
    TMachineSpecification line;
    line.Assign(name, value, kind, AnsiString());
    lines.push_back(line);
  };
  // On a job that also uses a mill the line about sides is left out. Such a method then fails the
  // powder coat test as well, so it goes straight on to its features.
  if (HasSelectableSides(id) && !GetOwner().UsesMachineType(mtMill)) {
    const TFinishingProcessCustomSpecifications* entry = FindUsedMethod(id);
    ZASSERT_TEXT(entry != nullptr, "&FPCustomSpecs != NULL");
    add("Sides to process", entry->GetSidesText());
  } else if (GetMethodType(id) == kPowderCoatFinishType) {
    add("Color", "RAL " + FPowderCoatColor);
    add("Sides to process", GetPowderCoatSidesText());
  }
  // Selected again because the checks above work on the same shared cursor; the two fields below
  // must come from this method's row.
  SelectMethod(id);
  add("Features", FFinishingTable != nullptr ? FFinishingTable->GetField("Features") : AnsiString());
  // The plan export leaves out the appearance; elsewhere it is shown only when the table has a
  // text for it.
  if (purpose != spPlanExport) {
    const AnsiString appearance = FFinishingTable != nullptr ? FFinishingTable->GetField("Appearance") : AnsiString();
    if (!appearance.empty()) add("Appearance", appearance);
  }
  if (purpose == spFabricatorInfo && id == kPictureHelpMethodID) add(kFinishPictureHelpText, AnsiString(), 1);
}

// ---------------------------------------------------------------- the fabricator information

TDataTable* CFinisher::GetFabInfoTable() {
  // Opened on first use rather than in the constructor. While the table is missing or the price
  // file is not valid, the result stays null and the next call tries again.
  if (FFabInfoTable == nullptr && GetOwner().IsPriceFileValid())
    FFabInfoTable = OpenTable(GetOwner().GetPriceStore(), kFabInfoTableName);
  return FFabInfoTable.get();
}

void CFinisher::LoadFabInfoRecords() {
  if (FFabInfoLoaded) return;
  // Set before the table is looked for, so a missing table means no records for the finisher's
  // lifetime and not a new search per instruction text.
  FFabInfoLoaded = true;
  TDataTable* table = GetFabInfoTable();
  if (table == nullptr) return;
  FFabInfoRecords.clear();
  for (std::int32_t i = 0; i < table->GetRecordCount() && table->SetCurrentRecord(i); ++i) {
    TFinishingFabInfoRecord record;
    record.PrimaryMachineID = table->GetIntField("PrimaryMachineID");
    record.FinishingObject = table->GetField("FinishingObject");
    // Parsed once while loading, so that WriteFabInstructions can match each record without
    // parsing its text again.
    record.ObjectRef = CFinishingCompatibilityManager::ParseObject(record.FinishingObject);
    record.MachiningSectionText = table->GetField("MachiningSectionText");
    record.FinishingSectionText = table->GetField("FinishingSectionText");
    FFabInfoRecords.push_back(record);
  }
}

void CFinisher::WriteFabInstructions(CInfoRE& richText) {
  CMachineTool::WriteFabInstructions(richText);
  // Asserts that a finishing process is bound, so the dereference of method below needs no test
  // for null.
  const TFinishingMethod* method = GetCurrentFinProcessID();
  LoadFabInfoRecords();
  // Several records may match one method; each match with a finishing text adds its own line, in
  // the table's order.
  for (const TFinishingFabInfoRecord& record : FFabInfoRecords)
    if (!record.FinishingSectionText.empty() && CFinishingCompatibilityManager::MethodMatchesObject(*method, record.ObjectRef))
      AddFabInfoLine(record.FinishingSectionText);
}
