/*
 * Loads the shipping tables of the price file into memory once and then answers lookups by id,
 * country and distance. The constructor reads the hub's place from the settings, opens the tables
 * and turns their rows into records; an unreadable number ends in an error that names its table
 * and row. After that the records are only read. Callers turn location ids into places with
 * GetPointLocation, and such places feed the rate-table and transit-day queries, which both
 * measure distance through the one calculator.
 */
#include "shipping/shipping_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/assertion.h"
#include "foundation/crypt_ini.h"
#include "foundation/damaged_row.h"
#include "foundation/data_table.h"
#include "foundation/registry_manager.h"
#include "foundation/system_helpers.h"
#include "pricing/named_constants.h"

namespace {

// Hands the table back already opened, so the loaders can begin with First.
std::unique_ptr<TDataTable> OpenTable(TCryptIniFile& priceFile, const char* name) {
  auto table = std::make_unique<TDataTable>(&priceFile, name);
  table->Open();
  return table;
}

// The hub's state and city from the settings; a damaged setting gives the default.
CGeoLocation ReadHubLocation() {
  // The defaults are set first because they also serve as the fallback passed to each read.
  AnsiString state = kDefaultHubState;
  AnsiString city = kDefaultHubCity;
  try {
    CRegistryManager settings(kAppSettingsKey, false);
    state = settings.ReadStringDef(kHubStateSetting, state);
    city = settings.ReadStringDef(kHubCitySetting, city);
  } catch (const ERegistryException&) {
    // A value of another type: the hub stays where it always was.
    state = kDefaultHubState;
    // Both names are put back, because the state may already have been read when the city fails. A
    // state from the settings paired with the default city could name a place that does not exist.
    city = kDefaultHubCity;
  }
  return CGeoLocation(kDefaultCountry, TrimBlanks(state), TrimBlanks(city));
}

// Whole days, rounded up; only damaged constants of the price file give no such number.
std::int32_t CeilDays(double days, std::int32_t methodId) {
  const double d = std::ceil(days);
  // The test is a negated condition so that NaN, which fails every comparison, is refused along
  // with negative and infinite values; a speed constant of 0 leads to such values. Stopping at
  // half the integer range keeps the cast defined and leaves room for the DeliveryDays that
  // callers add. For example, 2.1 days becomes 3.
  if (!(d >= 0.0 && d < double(std::numeric_limits<std::int32_t>::max() / 2)))
    throw Exception("The transit time of shipping method " + std::to_string(methodId) +
                    " is out of range: the price file's shipping constants are damaged.");
  return std::int32_t(d);
}

// Reads one row of a shipping table; a value that is no number becomes the damaged-price-file
// error naming the table and the row.
template <typename Step>
void ReadingRow(TDataTable& table, Step step) {
  // Only EConvertError is translated; an exception of an unrelated type leaves the step as it was
  // thrown. The row is named by FCurrentCode, so the table must still stand on the row being read.
  try {
    step();
  } catch (const EConvertError& e) {
    RaiseDamagedTableRow(table.TableName, std::to_string(table.FCurrentCode), e.Message());
  }
}

// A weight, size or density of a row: never below 0.
double Amount(TDataTable& table, const char* field) {
  // A negative number converts without error, so ReadingRow alone would let it pass. Zero is
  // accepted here; a field that may not be 0 needs its own check.
  const double value = table.GetFloatField(field);
  if (value < 0)
    RaiseDamagedTableRow(table.TableName, std::to_string(table.FCurrentCode),
                         AnsiString(field) + " is negative (" + PriceFileFloatToStr(value) + ")");
  return value;
}

// A pricing model's end matches a country by its id, either zone code, or -1 for any.
bool MatchesCountry(std::int32_t code, const TCountryInfo& country) {
  // One code is compared with three columns, so a single pricing row can cover one country, a
  // whole carrier zone or every country.
  return code == country.ID || code == -1 || code == country.USPSZone || code == country.FedExZone;
}

}  // namespace

IShippingJob::~IShippingJob() = default;

// The distance is measured first, even for methods with fixed days, so a record without a manager
// or calculator fails the assertion whatever its type. Truck and ocean times add DeliveryDays to
// the travel time, while the ground curve stands alone.
std::int32_t TShippingMethodProperties::GetShippingDays(const CGeoLocation& point1,
                                                        const CGeoLocation& point2) const {
  ZASSERT(Manager != nullptr && Manager->GetGeoCalculator() != nullptr);
  const double d = Manager->GetGeoCalculator()->GetDistance(point1, point2);
  // Distance over speed gives hours, and the factor 1/24 turns them into days. At a speed of 80,
  // 1000 km takes 12.5 hours or about 0.52 days, rounded up to 1 before DeliveryDays is added.
  if (ID == kTruckShippingMethod)
    return CeilDays(d / GeneralRealConst("AverageTruckSpeed") * (1.0 / 24.0), ID) + DeliveryDays;
  if (ID == kGroundByDistanceShippingMethod || Type == kOceanShippingType) {
    std::int32_t days = 0;
    // The curve grows more slowly than the distance: 1000 km gives about 1.84, so 2 days, and 2000
    // km about 3.17, so 4 days.
    if (ID == kGroundByDistanceShippingMethod)
      days = CeilDays(0.0081397661 * std::pow(d, 0.78459013), ID);
    // This assigns rather than adds, so for a method that is both number 4 and ocean freight the
    // sea time replaces the curve's days. The land factor is applied before rounding up.
    if (Type == kOceanShippingType)
      days = CeilDays(d / GeneralRealConst("AverageShipSpeed") * (1.0 / 24.0) *
                          GeneralRealConst("OceanShippingTimeLandFactor"),
                      ID) +
             DeliveryDays;
    return days;
  }
  return DeliveryDays;
}

CShippingManager::CShippingManager(IShippingJob& job, TCryptIniFile* validPriceFile)
    : FJob(job), FHubLocation(ReadHubLocation()) {
  // The hub's place has been read by now, so GetHubLocation works on an empty manager too.
  if (!validPriceFile) return;
  FShippersTable = OpenTable(*validPriceFile, kShippersTableName);
  FMethodsTable = OpenTable(*validPriceFile, kShippingMethodsTableName);
  FPricingTable = OpenTable(*validPriceFile, kShippingPricingTableName);
  FExtendedAreaTable = OpenTable(*validPriceFile, kExtendedAreaSurchargeTableName);
  FZonesTable = OpenTable(*validPriceFile, kShippingZonesTableName);
  // The progress display is asked of the job when the calculator calls back, not now. The lambda
  // holds the manager's address, which stays valid because the manager owns the calculator and
  // cannot be copied.
  FGeoCalculator = std::make_unique<CGeoDistanceCalculator>(
      *validPriceFile, [this] { return FJob.GetPartProgress(); });
  // Each loader walks a table opened above, so the opening has to come first.
  LoadShippers();
  LoadShippingMethods();
  LoadExtendedAreaSurcharges();
  LoadPricingModels();
}

CShippingManager::~CShippingManager() = default;

void CShippingManager::LoadShippers() {
  TDataTable& t = *FShippersTable;
  t.First();
  for (std::int32_t i = 0; i < t.GetRecordCount(); ++i) {
    auto shipper = std::make_unique<TShipperProperties>();
    ReadingRow(t, [&] {
      shipper->ID = t.FCurrentCode;
      shipper->Name = t.GetNameField();
      shipper->CostOfPaperworkAtZov = t.GetFloatField("CostOfPaperworkAtZov");
      shipper->ShippersWeightUnitsSystem = std::uint8_t(t.GetIntField("ShippersWeightUnitsSystem"));
    });
    // Shippers and methods sit behind unique_ptr, so the raw pointers the getters hand out stay
    // valid while the vector grows.
    FShippers.push_back(std::move(shipper));
    t.Next();
  }
}

void CShippingManager::LoadShippingMethods() {
  TDataTable& t = *FMethodsTable;
  t.First();
  // Next stands in the loop header so that the continue for a disabled method still advances the
  // table; placed at the end of the body it would be skipped and the same row read again.
  for (std::int32_t i = 0; i < t.GetRecordCount(); ++i, t.Next()) {
    bool enabled = false;
    // Enabled is read on its own first, so damage in the other fields of a disabled method does
    // not stop the load.
    ReadingRow(t, [&] { enabled = t.GetBoolField("Enabled"); });
    if (!enabled) continue;
    auto m = std::make_unique<TShippingMethodProperties>();
    ReadingRow(t, [&] { ReadShippingMethod(t, *m); });
    FMethods.push_back(std::move(m));
  }
}

void CShippingManager::ReadShippingMethod(TDataTable& t, TShippingMethodProperties& method) {
  TShippingMethodProperties* m = &method;
  // GetShippingDays works through this back pointer, so a method record must not be used once its
  // manager is gone.
  m->Manager = this;
  m->ID = t.FCurrentCode;
  m->Name = t.GetNameField();
  m->DeliveryDays = t.GetIntField("DeliveryDays");
  m->ShippingCompany = t.GetIntField("ShippingCompany");
  m->International = t.GetBoolField("International");
  m->WorksInUSA = t.GetBoolField("WorksInUSA");
  m->FuelSurcharge = t.GetFloatField("FuelSurcharge");
  m->MaxWeight = Amount(t, "MaxWeight");
  m->MinWeight = Amount(t, "MinWeight");
  m->AdditionalFee = t.GetFloatField("AdditionalFee");
  m->ExtendedAreaSurcharge = t.GetFloatField("ExtendedAreaSurcharge");
  m->ExtendedAreaSurchargePerPound = t.GetFloatField("ExtendedAreaSurchargePerPound");
  m->PickUpPerShippment = t.GetFloatField("PickUpPerShippment");
  m->PickUpPerPound = t.GetFloatField("PickUpPerPound");
  m->MaxWeightOfSmallPackage = Amount(t, "MaxWeightOfSmallPackage");
  m->Type = std::uint8_t(t.GetIntField("Type"));
  m->MinCost = t.GetFloatField("MinCost");
  m->DimensionalDensity = Amount(t, "DimensionalDensity");
  m->SourceOfRateData = t.GetField("SourceOfRateData");
  m->TerminalHandlingChargesPerKg = t.GetFloatField("TerminalHandlingChargesPerKg");
  m->TerminalHandlingChargesPerShipment = t.GetFloatField("TerminalHandlingChargesPerShipment");
  m->MinCustomsBond = t.GetFloatField("MinCustomsBond");
  m->CustomsBondAsPercentOfShipCost = t.GetFloatField("CustomsBondAsPercentOfShipCost");
  m->DeliveryToDoorPer100Kg = t.GetFloatField("DeliveryToDoorPer100Kg");
  m->DeliveryToDoorPerShipment = t.GetFloatField("DeliveryToDoorPerShipment");
  m->RoundWeightTo = Amount(t, "RoundWeightTo");
  // The rate rules divide by the step.
  if (m->RoundWeightTo == 0)
    RaiseDamagedTableRow(t.TableName, std::to_string(t.FCurrentCode), "RoundWeightTo is 0");
  m->RoundVolumeTo = Amount(t, "RoundVolumeTo");
  m->AdditionalFeesAsPercentOfGoodsCost = t.GetFloatField("AdditionalFeesAsPercentOfGoodsCost");
  m->PaidBy = std::uint8_t(t.GetIntField("PaidBy"));
  m->MinHarborMaintenanceFee = t.GetFloatField("MinHarborMaintenanceFee");
  m->HarborMaintenanceFeeAsPercentOfShipCost =
      t.GetFloatField("HarborMaintenanceFeeAsPercentOfShipCost");
  m->MinMerchandisingFee = t.GetFloatField("MinMerchandisingFee");
  m->MerchandisingFeeAsPercentOfShipCost = t.GetFloatField("MerchandisingFeeAsPercentOfShipCost");
  m->MinWarehouseFee = t.GetFloatField("MinWarehouseFee");
  m->WarehouseFeePerPound = t.GetFloatField("WarehouseFeePerPound");
  m->CustomsBondAsPercentOfGoodsCost = t.GetFloatField("CustomsBondAsPercentOfGoodsCost");
}

// A duplicate row changes nothing, because IsExtendedArea only asks whether a match exists.
void CShippingManager::LoadExtendedAreaSurcharges() {
  TDataTable& t = *FExtendedAreaTable;
  t.First();
  for (std::int32_t i = 0; i < t.GetRecordCount(); ++i) {
    TExtendedAreaSurchargeSetElement e;
    ReadingRow(t, [&] {
      e.Country = t.GetIntField("Country");
      e.ShippingMethodID = t.GetIntField("ShippingMethodID");
    });
    FExtendedAreas.push_back(e);
    t.Next();
  }
}

void CShippingManager::LoadPricingModels() {
  TDataTable& t = *FPricingTable;
  t.First();
  for (std::int32_t i = 0; i < t.GetRecordCount(); ++i) {
    TShippingPricingModelProperties p;
    ReadingRow(t, [&] { ReadPricingModel(t, p); });
    // Table order is kept here because it later settles ties between rate tables with the same
    // MinDistance.
    FPricingModels.push_back(p);
    t.Next();
  }
}

void CShippingManager::ReadPricingModel(TDataTable& t, TShippingPricingModelProperties& p) {
  p.Code = t.FCurrentCode;
  p.ShippingMethodID = t.GetIntField("ShippingMethodID");
  p.MinDistance = t.GetFloatField("MinDistance");
  p.SourceCountry = t.GetIntField("SourceCountry");
  p.DestCountry = t.GetIntField("DestCountry");
  p.Discount = t.GetFloatField("Discount");
  p.DiscountIsConsideredInPrice = t.GetBoolField("DiscountIsConsideredInPrice");
  p.DutySurcharge = t.GetFloatField("DutySurcharge");
  for (int k = 0; k < TShippingPricingModelProperties::kRatePointCount; ++k) {
    // Column names count from 1 and the array from 0: k = 0 reads Cost1 and Weight1, k = 5 reads
    // Cost6 and Weight6. A single character is enough only while there are at most 9 points.
    const AnsiString digit(1, char('1' + k));
    p.RatePoints[std::size_t(k)].Cost = t.GetFloatField("Cost" + digit);
    p.RatePoints[std::size_t(k)].Weight = Amount(t, ("Weight" + digit).c_str());
  }
  p.CostPerCubFeet = t.GetFloatField("CostPerCubFeet");
}

TShippingMethodProperties* CShippingManager::GetMethod(std::int32_t index) const {
  ZASSERT_TEXT(index >= 0 && index < GetMethodsCount(),
               "_Index >= 0 && _Index < FMethodsList->Count");
  return FMethods[std::size_t(index)].get();
}

TShippingMethodProperties* CShippingManager::FindShippingMethodProperties(
    std::int32_t methodId) const {
  // Disabled methods were not loaded, so their ids give null just as unknown ones do.
  for (const auto& m : FMethods)
    if (m->ID == methodId) return m.get();
  return nullptr;
}

TShipperProperties* CShippingManager::GetShipper(std::int32_t index) const {
  ZASSERT_TEXT(index >= 0 && index < GetShippersCount(),
               "_Index >= 0 && _Index < FShippersList->Count");
  return FShippers[std::size_t(index)].get();
}

TShipperProperties* CShippingManager::FindShipperProperties(std::int32_t shipperId) const {
  for (const auto& s : FShippers)
    if (s->ID == shipperId) return s.get();
  return nullptr;
}

CGeoDistanceCalculator& CShippingManager::Geo() const {
  // Lookups inside the class come through here and stop at the assertion on an empty manager,
  // whereas GetGeoCalculator hands its caller the null.
  ZASSERT(FGeoCalculator != nullptr);
  return *FGeoCalculator;
}

CGeoLocation CShippingManager::GetPointLocation(std::int32_t locationId) const {
  if (locationId == kLocationCustomer) return FJob.GetShippingAddress().GetLocation();
  if (locationId == kLocationHub) return FHubLocation;
  // Every id other than the customer's and the hub's is looked up as a fabricator. Its country id
  // is then turned into the table's name, since the route queries find countries by name.
  TFabricatorPlace place;
  const bool found = FJob.FindFabricatorPlace(locationId, place);
  ZASSERT_TEXT(found, "Properties != NULL");
  const TCountryInfo* country = Geo().FindCountryByID(place.CountryID);
  if (!country) throw EUnknownCountry(place.CountryID);
  return CGeoLocation(TrimBlanks(country->Name), TrimBlanks(place.State), TrimBlanks(place.City));
}

bool CShippingManager::IsExtendedArea(const AnsiString& countryName, std::int32_t methodId) const {
  const TCountryInfo* country = Geo().FindCountryByName(countryName);
  // An unknown country raises an error; answering false would silently drop the surcharge.
  if (!country) throw EUnknownCountry(TrimBlanks(countryName));
  return std::any_of(FExtendedAreas.begin(), FExtendedAreas.end(), [&](const auto& e) {
    return e.Country == country->ID && e.ShippingMethodID == methodId;
  });
}

bool CShippingManager::FindPricingModelProperties(
    std::int32_t methodId, const CGeoLocation& point1, const CGeoLocation& point2,
    TShippingPricingModelProperties& properties) const {
  // Both countries are resolved before the method, so an unknown country raises an error even when
  // the method has no rate tables.
  const TCountryInfo* source = Geo().FindCountryByName(point1.Country);
  if (!source) throw EUnknownCountry(TrimBlanks(point1.Country));
  const TCountryInfo* dest = Geo().FindCountryByName(point2.Country);
  if (!dest) throw EUnknownCountry(TrimBlanks(point2.Country));
  const double d = Geo().GetDistance(point1, point2);
  // Callers ask for loaded methods only; an unknown method has no model.
  const TShippingMethodProperties* method = FindShippingMethodProperties(methodId);
  if (!method) return false;

  std::vector<const TShippingPricingModelProperties*> candidates;
  for (const TShippingPricingModelProperties& m : FPricingModels) {
    if (m.ShippingMethodID != methodId) continue;
    // For a method that is not International the row's countries are ignored; method and distance
    // alone decide.
    if (method->International &&
        !(MatchesCountry(m.SourceCountry, *source) && MatchesCountry(m.DestCountry, *dest)))
      continue;
    candidates.push_back(&m);
  }
  if (candidates.empty()) return false;
  // The sort must be stable: among equal MinDistance values the row later in the table stays last,
  // and the loop below picks that one.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto* a, const auto* b) { return a->MinDistance < b->MinDistance; });
  // The small tolerance lets a distance that falls short of a MinDistance only by floating-point
  // error still reach that table.
  const double limit = d + 1e-9;
  // With tables starting at 0, 500 and 1000 and a distance of 700, the first is passed over
  // because 500 is also in reach, and the second ends the loop because 1000 is not. If nothing is
  // in reach, the loop runs out with the last candidate copied.
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    properties = *candidates[i];
    if (candidates[i]->MinDistance <= limit &&
        (i + 1 == candidates.size() || candidates[i + 1]->MinDistance > limit))
      break;
  }
  return true;
}
