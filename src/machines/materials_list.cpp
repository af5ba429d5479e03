/*
 * Reads the price file's raw materials, stock sizes and standard thicknesses on first use and
 * answers lookups by index, code, name or thickness. Each getter first calls the Ensure method of
 * its list, which tests an atomic flag, takes the table's mutex, tests again, fills a local vector
 * and then publishes it. Raw rows go through RowValues and ReadRawMaterial, and a bad row raises
 * before anything is published. Loading the stock sizes also loads the raw materials they point
 * to. The list owns the records, so the pointers it hands out must not outlive it.
 */
#include "machines/materials_list.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/crypt_ini.h"
#include "foundation/damaged_row.h"
#include "foundation/data_table.h"
#include "foundation/exceptions.h"
#include "foundation/material_tables.h"

namespace {

// The price-file tables are shared by every part: one reader at a time walks each of them.
std::mutex rawMaterialsTableMutex;
// Held while rawMaterialsTableMutex is taken, because loading the stock sizes looks up raw
// materials. Taking the two in the opposite order anywhere could deadlock.
std::mutex shapedMaterialsTableMutex;
std::mutex shapeThicknessesTableMutex;

// Indexed by class minus 1, so the order is fixed by the class numbers.
const char* const kClassNames[] = {"Metal", "Plastic", "Wood", "Paper", "Resin", "Non-metal"};

AnsiString ClassNameOf(std::int32_t materialClass) {
  // Class 2 gives "Plastic"; 0 or 7 gives an empty name instead of reading outside the array.
  return materialClass >= 1 && materialClass <= 6 ? AnsiString(kClassNames[materialClass - 1]) : AnsiString();
}

// The values of one raw-materials row by position, converted with "." whatever the locale.
class RowValues {
public:
  // Keeps a reference, not a copy: the vector must outlive this object and is refilled for the
  // next row, so one RowValues serves one row.
  explicit RowValues(const std::vector<AnsiString>& values) : Values(values) {}

  // Positions are not checked here. The length tests in EnsureRawMaterials have to come before any
  // access.
  const AnsiString& Text(std::size_t position) const { return Values[position]; }
  // Just the exact text "1" is set; an empty text or "true" is not.
  bool Flag(std::size_t position) const { return Values[position] == "1"; }

  double Real(std::size_t position) const {
    const AnsiString& text = Values[position];
    // A blank becomes 0, which the price and thickness code reads as not given. Text that is
    // present but unreadable raises instead of passing as 0.
    if (text.empty()) return 0.0;
    double value = 0.0;
    if (!PriceFileTextToFloat(text, value))
      throw EConvertError("'" + text + "' is not a valid floating point value");
    return value;
  }

  // An empty text is 0 unless the value is required.
  std::int32_t Int(std::size_t position, bool required) const {
    const AnsiString& text = Values[position];
    if (text.empty() && !required) return 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars does not accept a leading plus sign, so it is skipped: "+7" reads as 7.
    if (first != last && *first == '+') ++first;
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(first, last, value, 10);
    // The whole text has to be a number that fits: "12a", "3.5" and an overflowing value all
    // raise, and so does an empty text when the value is required.
    if (first == last || error != std::errc() || end != last)
      throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
  }

private:
  const std::vector<AnsiString>& Values;
};

[[noreturn]] void RaiseShortRow(std::int32_t code, std::size_t count, std::size_t needed) {
  RaiseDataInvalid("Your pricing file is out of date: raw material " + std::to_string(code) + " has " +
                   std::to_string(count) + " values where " + std::to_string(needed) +
                   " are needed. Please choose Order | Update Price File.");
}

[[noreturn]] void RaiseMissingGroup(std::int32_t code, std::int32_t group) {
  RaiseDataInvalid("Your pricing file is out of date: raw material " + std::to_string(code) +
                   " belongs to the material group " + std::to_string(group) +
                   ", which the pricing file lacks. Please choose Order | Update Price File.");
}

// Builds one record from a row already checked for length. Columns are addressed by bare position,
// so a column moved in the price file needs its number changed here. The two cost-adjust
// references carry a value from row to row for the whole load.
std::unique_ptr<TRawMaterial> ReadRawMaterial(TDataTable* table, CMaterialsList* owner, std::int32_t code,
                                              const RowValues& row, double& costAdjust, bool& costAdjustRead) {
  // Held by a unique_ptr from the start, so a raise further down frees the half-filled record.
  auto m = std::make_unique<TRawMaterial>(owner);
  m->Code = code;
  // Required, unlike Col3: the class and many settings come from the group, so a blank must raise
  // rather than pass as group 0.
  m->GroupCode = row.Int(2, true);
  m->Name = row.Text(4);
  m->Col3 = row.Int(3, false);
  m->Density = row.Real(5);
  // Weights, shipping boxes and packing all grow from the density.
  if (m->Density < 0)
    RaiseDamagedTableRow(table->TableName, std::to_string(code),
                         "the density is negative (" + PriceFileFloatToStr(m->Density) + ")");
  // The constant is fetched once per load, at the first enabled row, and then reused.
  if (!costAdjustRead) {
    costAdjust = RealConstant("MaterialsCostAdjust");
    costAdjustRead = true;
  }
  // The adjustment is a percentage: with 5, a price of 10 becomes 10.5.
  m->BasePricePerKg = row.Real(74) * (1 + costAdjust / 100);
  m->RecyclePricePerKg = 0.2 * m->BasePricePerKg;
  m->Text7 = row.Text(7);
  m->Text8 = row.Text(8);
  m->Text9 = row.Text(9);
  m->Text10 = row.Text(10);
  m->Hardness = row.Real(12);
  m->Col11 = row.Real(11);
  // Both fields carry column 11.
  m->TensileStrength = m->Col11;
  m->ShearStrength = row.Real(13);
  m->CorrosionRating = row.Text(23);
  m->Col24 = row.Real(24);
  m->Col25 = row.Real(25);
  m->ThermalDiffusivity = row.Real(85);
  m->Col26 = row.Real(26);
  m->Col27 = row.Real(27);
  m->Col28 = row.Real(28);

  TDataTable* groups = MaterialGroupsTable;
  // Besides testing that the group exists, this moves the groups table to its row. Every groups
  // read below depends on that position, so nothing in between may move it.
  if (groups == nullptr || !groups->SetCurrentCode(m->GroupCode)) RaiseMissingGroup(code, m->GroupCode);
  const std::int32_t materialClass = groups->GetIntField("Class");
  m->Class = static_cast<std::uint8_t>(materialClass);
  m->ClassName = ClassNameOf(materialClass);

  m->ColdFormRating = row.Text(57);
  m->Rating58 = row.Text(58);
  m->Rating59 = row.Text(59);
  m->Rating60 = row.Text(60);
  m->MachiningRating = row.Text(61);
  m->Rating62 = row.Text(62);
  m->Flag14 = row.Flag(14);
  // The process flags have two origins: those read through groups hold for the whole material
  // group, those read from the row for this material alone.
  m->ThermoFormAppropriate = groups->GetBoolField("ThermoFormAppropriate");
  m->InjectionMoldingAppropriate = groups->GetBoolField("InjectionMoldingAppropriate");
  m->ExtrudeAppropriate = row.Flag(16);
  m->LaserCutAppropriate = row.Flag(17);
  m->WaterJetAppropriate = groups->GetBoolField("WaterJetAppropriate");
  m->PunchAppropriate = row.Flag(18);
  m->MaskingFilm = row.Flag(88);
  m->PunchToolMaterial = row.Text(40);
  m->ExtrudeToolMaterial = row.Text(41);
  m->VacMoldToolMaterial = row.Text(42);
  m->VacMoldDieCutToolMaterial = row.Text(43);
  m->InjectionMoldingToolMaterial = row.Text(93);
  m->Col19 = row.Real(19);
  m->MinCornerRadius = row.Real(87);
  m->Ex_SetupPrice = groups->GetFloatField("Ex_SetupPrice");
  m->Ex_ThinFactor = groups->GetFloatField("Ex_ThinFactor");
  m->Ex_FatFactor = groups->GetFloatField("Ex_FatFactor");
  m->Ex_MinFilletRadius = groups->GetFloatField("Ex_MinFilletRadius");
  m->ThinFactorRatio = row.Real(90);
  m->VacMoldSecondsPerInch = row.Real(35);
  m->Flag91 = row.Flag(91);
  m->PreCutSurfacesMachined = row.Flag(95);
  m->NeedsQuenching = row.Flag(96);

  struct FinishingFlag {
    const char* Field;
    std::uint8_t TRawMaterial::*Member;
  };
  // Pairs each group column with the member it fills, so a new finish needs a member and one line
  // here, not another assignment.
  static constexpr FinishingFlag kFinishingFlags[] = {
      {"ChromiumPlate", &TRawMaterial::ChromiumPlate},   {"NickelPlate", &TRawMaterial::NickelPlate},
      {"TinPlate", &TRawMaterial::TinPlate},             {"CopperPlate", &TRawMaterial::CopperPlate},
      {"BrassPlate", &TRawMaterial::BrassPlate},         {"GoldPlate", &TRawMaterial::GoldPlate},
      {"SilverPlate", &TRawMaterial::SilverPlate},       {"ZincPlate", &TRawMaterial::ZincPlate},
      {"CadmiumPlate", &TRawMaterial::CadmiumPlate},     {"BronzePlate", &TRawMaterial::BronzePlate},
      {"AluminumPlate", &TRawMaterial::AluminumPlate},   {"SteelPlate", &TRawMaterial::SteelPlate},
      {"PalladiumPlate", &TRawMaterial::PalladiumPlate}, {"Electropolishable", &TRawMaterial::Electropolishable},
      {"Ecoatable", &TRawMaterial::Ecoatable},           {"Brushable", &TRawMaterial::Brushable},
  };
  for (const FinishingFlag& flag : kFinishingFlags) (*m).*flag.Member = groups->GetBoolField(flag.Field);

  m->Text67 = row.Text(67);
  m->Text68 = row.Text(68);
  m->Text69 = row.Text(69);
  m->Text70 = row.Text(70);
  m->PriceRegion0 = row.Real(73);
  m->PriceRegion2 = row.Real(75);
  m->PriceRegion3 = row.Real(76);
  m->AreaPrice = row.Real(77);
  // The columns do not follow the region numbers: 78 is region 5 and 79 is region 4.
  m->PriceRegion5 = row.Real(78);
  m->PriceRegion4 = row.Real(79);
  m->PowderPricePerKg = row.Real(82);
  m->PriceSpecialCountries = row.Real(89);
  m->Country83StockPrice = row.Real(92);
  // The limits stay in inches; GetAvailableThicknesses converts them before comparing.
  m->MinThicknessInch = row.Real(80);
  m->MaxThicknessInch = row.Real(81);
  m->HasGrain = row.Flag(86);
  m->Country83ExtraDays = row.Real(94);
  return m;
}

}  // namespace

// No table is read here. Each list is filled when it is first asked for.
CMaterialsList::CMaterialsList(CPart* part, ICountryRegions* countries, IMaterialFabricators* fabricators)
    : Part(part), FCountries(countries), FFabricators(fabricators) {}

CMaterialsList::~CMaterialsList() = default;

void CMaterialsList::EnsureRawMaterials() {
  // The fast path: once the list is loaded, readers take no lock. The acquire pairs with the
  // release store at the end.
  if (FRawMaterialsLoaded.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(rawMaterialsTableMutex);
  // Another thread may have finished the load while this one waited for the mutex. Without this
  // second test the list would be rebuilt under readers already using it.
  if (FRawMaterialsLoaded.load(std::memory_order_relaxed)) return;

  // Filled apart from the member, so an exception leaves the list unloaded and the next call
  // starts again from the first row.
  std::vector<std::unique_ptr<TRawMaterial>> materials;
  // Without a table the list is empty yet still marked as loaded, so a table installed later is
  // not picked up.
  if (TDataTable* table = RawMaterialsTable) {
    double costAdjust = 0;
    bool costAdjustRead = false;
    std::vector<AnsiString> values;
    table->First();
    const std::int32_t count = table->GetRecordCount();
    // Next stands in the loop header so that the continue for disabled rows still moves the table
    // on.
    for (std::int32_t i = 0; i < count; ++i, table->Next()) {
      table->GetAllFieldsValues(values);
      const std::int32_t code = table->FCurrentCode;
      // Comes before the read of value 65 and applies to disabled rows as well. The second length
      // test is for enabled rows alone, since just those are read in full.
      if (values.size() < kRawMaterialRowMinValues) RaiseShortRow(code, values.size(), kRawMaterialRowMinValues);
      if (values[65] != "1") continue;
      if (values.size() < kEnabledRawMaterialRowMinValues)
        RaiseShortRow(code, values.size(), kEnabledRawMaterialRowMinValues);
      const RowValues row(values);
      std::unique_ptr<TRawMaterial> material = ReadRawMaterial(table, this, code, row, costAdjust, costAdjustRead);
      // The one optional column: a row of exactly 97 values leaves SpringTemper empty.
      if (values.size() > 97) material->SpringTemper = row.Text(97);
      material->Offered = 1;
      material->BasePricePerKg = ScaleByRupeeExchangeRate(material->BasePricePerKg);
      material->AreaPrice = ScaleByRupeeExchangeRate(material->AreaPrice);
      material->PowderPricePerKg = ScaleByRupeeExchangeRate(material->PowderPricePerKg);
      material->Country83StockPrice = ScaleByRupeeExchangeRate(material->Country83StockPrice);
      materials.push_back(std::move(material));
    }
    // Byte order: upper-case names before lower-case ones.
    std::stable_sort(materials.begin(), materials.end(),
                     [](const auto& a, const auto& b) { return a->Name < b->Name; });
  }
  // The list must be in place before the flag is stored. In the opposite order a reader on the
  // fast path could walk a vector still being moved.
  FRawMaterials = std::move(materials);
  FRawMaterialsLoaded.store(true, std::memory_order_release);
}

void CMaterialsList::EnsureShapesInfo() {
  if (FShapesInfoLoaded.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(shapedMaterialsTableMutex);
  if (FShapesInfoLoaded.load(std::memory_order_relaxed)) return;

  std::vector<std::unique_ptr<TShapeInfo>> shapes;
  if (TDataTable* table = ShapedMaterialsTable) {
    TRawMaterial* material = nullptr;
    std::int32_t previousCode = 0;
    table->First();
    const std::int32_t count = table->GetRecordCount();
    for (std::int32_t i = 0; i < count; ++i, table->Next()) {
      auto shape = std::make_unique<TShapeInfo>();
      shape->Owner = this;
      shape->Code = table->GetIntField("SHAPED_MATERIALS_TABLECount");
      shape->RawMaterialCode = table->GetIntField("RawMaterialCode");
      shape->Height = table->GetFloatField("Height");
      shape->Price = ScaleByRupeeExchangeRate(table->GetFloatField("Price"));
      // The lookup walks the whole list, so rows in a run of one code share it: codes 5, 5, 7 cost
      // two lookups. The test for the first row is needed because previousCode starts at 0, which
      // a first code of 0 would match. A code without an enabled raw material gives null.
      if (i == 0 || shape->RawMaterialCode != previousCode) material = FindRawMaterial(shape->RawMaterialCode);
      previousCode = shape->RawMaterialCode;
      shape->RawMaterial = material;
      shapes.push_back(std::move(shape));
    }
    // Sorted only after the loop, which profits from equal codes standing together in the table.
    // GetShapesInfo relies on this order, and equal heights keep their table order.
    std::stable_sort(shapes.begin(), shapes.end(), [](const auto& a, const auto& b) { return a->Height < b->Height; });
  }
  FShapesInfo = std::move(shapes);
  FShapesInfoLoaded.store(true, std::memory_order_release);
}

// Loads like the other two lists but keeps the table's order, so a caller that needs ascending
// thicknesses has to sort them.
void CMaterialsList::EnsureStandardThicknesses() {
  if (FStandardThicknessesLoaded.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(shapeThicknessesTableMutex);
  if (FStandardThicknessesLoaded.load(std::memory_order_relaxed)) return;

  std::vector<std::unique_ptr<TStandardThicknessInfo>> thicknesses;
  if (TDataTable* table = ShapeThicknessesTable) {
    table->First();
    const std::int32_t count = table->GetRecordCount();
    for (std::int32_t i = 0; i < count; ++i, table->Next()) {
      auto thickness = std::make_unique<TStandardThicknessInfo>();
      thickness->Owner = this;
      thickness->Code = table->GetIntField("SHAPE_THICKNESSESCount");
      thickness->Thickness = table->GetFloatField("Thickness");
      thicknesses.push_back(std::move(thickness));
    }
  }
  FStandardThicknesses = std::move(thicknesses);
  FStandardThicknessesLoaded.store(true, std::memory_order_release);
}

std::int32_t CMaterialsList::GetRawMaterialsCount() {
  EnsureRawMaterials();
  return static_cast<std::int32_t>(FRawMaterials.size());
}

// The index is a place in the list sorted by name, not a material code.
TRawMaterial* CMaterialsList::GetRawMaterial(std::int32_t index) {
  EnsureRawMaterials();
  ZASSERT_TEXT(index >= 0 && index < static_cast<std::int32_t>(FRawMaterials.size()),
               "_Index >= 0 && _Index < RawMaterialsList->Count");
  return FRawMaterials[static_cast<std::size_t>(index)].get();
}

// Disabled rows were never loaded, so their codes give null just as unknown ones do.
TRawMaterial* CMaterialsList::FindRawMaterial(std::int32_t code) {
  EnsureRawMaterials();
  for (const auto& material : FRawMaterials)
    if (material->Code == code) return material.get();
  return nullptr;
}

// The match is exact, case included. Among equal names the one earlier in the table is found, as
// the sort is stable.
TRawMaterial* CMaterialsList::FindRawMaterialByName(const AnsiString& name) {
  EnsureRawMaterials();
  for (const auto& material : FRawMaterials)
    if (material->Name == name) return material.get();
  return nullptr;
}

std::int32_t CMaterialsList::GetShapesInfoCount() {
  EnsureShapesInfo();
  return static_cast<std::int32_t>(FShapesInfo.size());
}

// The index runs by ascending height across all raw materials, so one material's sizes need not be
// neighbours.
TShapeInfo* CMaterialsList::GetShapeInfo(std::int32_t index) {
  EnsureShapesInfo();
  ZASSERT_TEXT(index >= 0 && index < static_cast<std::int32_t>(FShapesInfo.size()),
               "_Index >= 0 && _Index < ShapesInfoList->Count");
  return FShapesInfo[static_cast<std::size_t>(index)].get();
}

// The tolerance of 1e-9 mm absorbs rounding alone: 3.175 does not find a size of 3.18. If two rows
// match, the lower height wins, or the earlier row when the heights are equal.
TShapeInfo* CMaterialsList::FindShapeInfo(std::int32_t rawMaterialCode, double thickness) {
  EnsureShapesInfo();
  for (const auto& shape : FShapesInfo)
    if (shape->RawMaterialCode == rawMaterialCode && std::fabs(shape->Height - thickness) <= 1e-9) return shape.get();
  return nullptr;
}

std::int32_t CMaterialsList::GetStandardThicknessesCount() {
  EnsureStandardThicknesses();
  return static_cast<std::int32_t>(FStandardThicknesses.size());
}

// The index follows the table's order, so neighbouring entries need not be neighbouring
// thicknesses.
TStandardThicknessInfo* CMaterialsList::GetStandardThickness(std::int32_t index) {
  EnsureStandardThicknesses();
  ZASSERT_TEXT(index >= 0 && index < static_cast<std::int32_t>(FStandardThicknesses.size()),
               "_Index >= 0 && _Index < StandardThicknessesList->Count");
  return FStandardThicknesses[static_cast<std::size_t>(index)].get();
}
