/*
 * Turns a raw material's price columns into a price per kg for one country, and that into the
 * price of a stock piece at one fabricator. GetStockPrice chooses between the area, weight and
 * powder price, and the per-unit getters divide what it returns. Weight prices come from
 * GetWeightPrice, which asks the fabricator first and GetPriceForCountry last, noting the source
 * in PriceSource on the way. The records reach regions, fabricators and stock sizes through their
 * Owner. Sizes are in mm and prices per kg, but density is per cubic inch, so weights are worked
 * out in pounds and converted.
 */
#include "machines/material_records.h"

#include <algorithm>
#include <cmath>

#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/data_table.h"
#include "foundation/material_tables.h"
#include "foundation/number_text.h"
#include "foundation/system_helpers.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/material_sources.h"
#include "machines/materials_list.h"

namespace {

// Prices and sizes below this count as not given.
constexpr double kNotGiven = 1e-10;

// The magnitude is compared, so a negative value counts as given while 0 and rounding dust do not.
bool IsGiven(double value) { return std::fabs(value) > kNotGiven; }

// The whole text has to match: "Poor" is poor, "Poor to fair" is not. A rating that was never
// filled in counts as poor.
bool IsPoorRating(const AnsiString& rating) {
  const AnsiString upper = UpperCaseAscii(rating);
  return upper.empty() || upper == "N/A" || upper == "POOR";
}

// The two countries whose material is priced in a column of its own.
bool HasOwnPriceColumn(std::int32_t countryCode) { return countryCode == 40 || countryCode == 171; }

// The stock kinds of bulk material, priced by weight alone.
bool IsBulkKind(std::uint8_t kind) { return kind == 3 || kind == 4; }

// A quotient that is 0 when there is nothing to divide by.
double PricePer(double price, double amount) { return amount > 0 ? price / amount : 0.0; }

}  // namespace

// ---------------------------------------------------------------- TRawMaterial

AnsiString TRawMaterial::GetGroupName() const { return MaterialGroupNameByCode(GroupCode); }

bool TRawMaterial::IsColdFormable() const { return !IsPoorRating(ColdFormRating); }
bool TRawMaterial::IsMachinable() const { return !IsPoorRating(MachiningRating); }

// An empty rating also gives true, since just the one exact word gives false.
bool TRawMaterial::IsCorrosionBelowExcellent() const {
  return UpperCaseAscii(CorrosionRating) != "EXCELLENT";
}

// A search anywhere in the name, so "Clear Polycarbonate" passes this test and IsPolycarbonate.
// Renaming a material in the price file can change both answers.
bool TRawMaterial::IsClear() const {
  return UpperCaseAscii(Name).find("CLEAR") != AnsiString::npos;
}

bool TRawMaterial::IsPolycarbonate() const {
  return UpperCaseAscii(Name).find("POLYCARBONATE") != AnsiString::npos;
}

// The region is looked up even for the countries with their own column, because it also decides
// the fallback when that column is blank.
double TRawMaterial::GetPriceForCountry(std::int32_t countryCode, std::uint8_t& priceSource) const {
  ICountryRegions* countries = Owner != nullptr ? Owner->GetCountryRegions() : nullptr;
  ZASSERT_TEXT(countries != nullptr, "CountryRegions != NULL");
  std::int32_t region = -1;
  // The fabricators' countries come from the price file, so a country it lacks is its fault.
  if (!countries->FindCountryRegion(countryCode, region))
    RaiseDataInvalid("Your pricing file is out of date: it has no country " + std::to_string(countryCode) +
                     ". Please choose Order | Update Price File.");

  double price = 0.0;
  if (HasOwnPriceColumn(countryCode)) {
    price = PriceSpecialCountries;
    priceSource = mpsSpecialCountry;
  } else {
    // Region 1 has no column of its own: the base price is its price. A region outside 0 to 5
    // leaves the price at 0 and so ends in the fallback below.
    switch (region) {
      case 0:
        price = PriceRegion0;
        priceSource = mpsRegion0;
        break;
      case 1:
        price = BasePricePerKg;
        priceSource = mpsBase;
        break;
      case 2:
        price = PriceRegion2;
        priceSource = mpsRegion2;
        break;
      case 3:
        price = PriceRegion3;
        priceSource = mpsRegion3;
        break;
      case 4:
        price = PriceRegion4;
        priceSource = mpsRegion4;
        break;
      case 5:
        price = PriceRegion5;
        priceSource = mpsRegion5;
        break;
      default:
        break;
    }
  }
  if (IsGiven(price)) return price;
  // The source is overwritten together with the price, so it names the column really used. In
  // region 3 with a blank PriceRegion3 and a base price of 4, the result is 4 with mpsBase.
  if (region != 0) {
    priceSource = mpsBase;
    return BasePricePerKg;
  }
  // With a base price of 4 and a surcharge constant of 1.25 the result is 5. Countries 40 and 171
  // get here too if their region is 0 and their column is blank.
  priceSource = mpsRegion0;
  return BasePricePerKg * RealConstant("USAMaterialSurcharge");
}

bool TRawMaterial::GetShapesInfo(std::vector<TShapeInfo>& shapes) const {
  shapes.clear();
  if (Owner == nullptr) return false;
  const std::int32_t count = Owner->GetShapesInfoCount();
  // The owner keeps its stock sizes sorted by height, so filtering them in order gives ascending
  // heights without another sort.
  for (std::int32_t i = 0; i < count; ++i) {
    const TShapeInfo* shape = Owner->GetShapeInfo(i);
    if (shape->RawMaterialCode == Code) shapes.push_back(*shape);
  }
  return !shapes.empty();
}

void TRawMaterial::GetAvailableThicknesses(std::vector<double>& thicknesses) const {
  thicknesses.clear();
  std::vector<TShapeInfo> shapes;
  // A material's own stock sizes replace the standard ones entirely, and its thickness range is
  // not applied to them.
  if (GetShapesInfo(shapes)) {
    for (const TShapeInfo& shape : shapes) thicknesses.push_back(shape.Height);
  } else if (Owner != nullptr) {
    // The limits are in inches and the thicknesses in mm. A minimum of 0.125 inch becomes 3.175
    // mm, which drops 3 mm and keeps 4 mm.
    const double least = InchToMm(MinThicknessInch);
    const double most = InchToMm(MaxThicknessInch);
    const std::int32_t count = Owner->GetStandardThicknessesCount();
    for (std::int32_t i = 0; i < count; ++i) {
      const double t = Owner->GetStandardThickness(i)->Thickness;
      // A limit of 0 means no limit. Without the IsGiven test a blank maximum would drop every
      // positive thickness.
      if (IsGiven(MinThicknessInch) && t < least) continue;
      if (IsGiven(MaxThicknessInch) && t > most) continue;
      thicknesses.push_back(t);
    }
  }
  // Standard thicknesses arrive in table order, so this sort is what makes them ascending. Equal
  // values are kept.
  std::stable_sort(thicknesses.begin(), thicknesses.end());
}

double TRawMaterial::GetPricePerKgForThickness(double thickness) const {
  std::vector<TShapeInfo> shapes;
  if (!GetShapesInfo(shapes)) return IsGiven(BasePricePerKg) ? BasePricePerKg : PriceSpecialCountries;
  if (IsGiven(thickness)) {
    // Owner cannot be null here, as GetShapesInfo returns true just for a material that has one.
    if (const TShapeInfo* shape = Owner->FindShapeInfo(Code, thickness)) return shape->Price;
  }
  // A thickness that is not stocked gets the plain mean, not the nearest size: prices of 3 and 5
  // give 4. The list has at least one entry here, so the division is sound.
  double sum = 0.0;
  for (const TShapeInfo& shape : shapes) sum += shape.Price;
  return sum / static_cast<double>(shapes.size());
}

// ---------------------------------------------------------------- TShapedMaterial

bool TShapedMaterial::UsesAreaPrice() const {
  return ShapeKind == 1 || (ShapeKind == 2 && GetThicknessInch() < 0.125);
}

double TShapedMaterial::GetWeightPrice(IMaterialFabricator* fabricator) {
  ZASSERT_TEXT(fabricator != nullptr, "_Fabricator != NULL");
  ZASSERT_TEXT(FRawMaterial != nullptr, "FRawMaterial != NULL");
  double pricePerKg = 0.0;
  // The first match wins, so a house price beats even a custom price. Each later branch sets
  // pricePerKg anew, so what a failed lookup leaves in it does not matter.
  if (fabricator->FindHouseMaterialPrice(RawMaterialCode, pricePerKg)) {
    PriceSource = mpsHousePrice;
  } else if (ShapeKind == 5 && IsSpecialCountryCode(fabricator->GetCountryID()) && IsGiven(FRawMaterial->Country83StockPrice)) {
    pricePerKg = FRawMaterial->Country83StockPrice;
    PriceSource = mpsPriceList;
  } else if (HasCustomPrice != 0) {
    pricePerKg = CustomPricePerKg;
  } else {
    // The regional detail is dropped: the piece records just that the price came from the price
    // list.
    std::uint8_t regionalSource = 0;
    pricePerKg = FRawMaterial->GetPriceForCountry(fabricator->GetCountryID(), regionalSource);
    PriceSource = mpsPriceList;
  }
  // Bulk kinds have no meaningful block weight, so one pound is priced: at 8 per kg that is about
  // 3.63.
  const double pounds = IsBulkKind(ShapeKind) ? 1.0 : GetWeightLb();
  return LbToKg(pounds) * pricePerKg;
}

double TShapedMaterial::GetStockPrice(std::int32_t fabricatorID) {
  IMaterialFabricators* fabricators = Owner != nullptr ? Owner->GetFabricators() : nullptr;
  IMaterialFabricator* fabricator = fabricators != nullptr ? fabricators->FabricatorByID(fabricatorID) : nullptr;
  ZASSERT_TEXT(fabricator != nullptr, "Fabricator != NULL");
  ZASSERT_TEXT(FRawMaterial != nullptr, "FRawMaterial != NULL");
  if (UsesAreaPrice() && IsGiven(FRawMaterial->AreaPrice)) {
    // A piece of 1000 x 500 mm is 0.5 square metres. At an area price of 20 that gives 10, and a
    // weight price of 12 would win. GetWeightPrice runs either way, so PriceSource is settled even
    // when the area price is larger.
    const double squareMetres = Width * 0.001 * Length * 0.001;
    return std::max(squareMetres * FRawMaterial->AreaPrice, GetWeightPrice(fabricator));
  }
  if (!IsBulkKind(ShapeKind)) return GetWeightPrice(fabricator);
  // The price of one pound, with the pound as the price list has always counted it.
  if (IsGiven(FRawMaterial->PowderPricePerKg)) return FRawMaterial->PowderPricePerKg * 0.45359702;
  // Reached just when the powder price is blank, so house and custom prices count for bulk
  // material in that case alone.
  return GetWeightPrice(fabricator) * RealConstant("SheetToPowderCostCoef");
}

double TShapedMaterial::GetPricePerLb(std::int32_t fabricatorID) {
  ZASSERT_TEXT(FRawMaterial != nullptr, "FRawMaterial != NULL");
  const double price = GetStockPrice(fabricatorID);
  // The bulk stock price is already for one pound, so dividing it by the block's weight would
  // count the weight twice.
  return IsBulkKind(ShapeKind) ? price : PricePer(price, GetWeightLb());
}

// Per pound times pounds per kilogram.
double TShapedMaterial::GetPricePerKg(std::int32_t fabricatorID) { return KgToLb(GetPricePerLb(fabricatorID)); }

double TShapedMaterial::GetPricePerSqInch(std::int32_t fabricatorID) {
  return PricePer(GetStockPrice(fabricatorID), GetWidthInch() * GetLengthInch());
}

double TShapedMaterial::GetPricePerSqM(std::int32_t fabricatorID) {
  return PricePer(GetStockPrice(fabricatorID), Width * 0.001 * Length * 0.001);
}

double TShapedMaterial::GetPricePerCubicInch(std::int32_t fabricatorID) {
  return PricePer(GetStockPrice(fabricatorID), GetVolumeInch3());
}

double TShapedMaterial::GetWidthInch() const { return MmToInch(Width); }
double TShapedMaterial::GetLengthInch() const { return MmToInch(Length); }
double TShapedMaterial::GetThicknessInch() const { return MmToInch(Thickness); }
double TShapedMaterial::GetVolume() const { return Width * Length * Thickness; }
double TShapedMaterial::GetVolumeInch3() const { return GetWidthInch() * GetLengthInch() * GetThicknessInch(); }

double TShapedMaterial::GetWeightLb() const {
  ZASSERT_TEXT(FRawMaterial != nullptr, "FRawMaterial != NULL");
  // Density is in pounds per cubic inch, hence the volume in inches: 10 x 10 x 0.1 inch at 0.1
  // weighs 1 pound.
  return GetVolumeInch3() * FRawMaterial->Density;
}

AnsiString TShapedMaterial::GetSizeText(std::uint8_t unitMode) const {
  // The larger plan size comes first, so exchanging width and length does not change the text.
  AnsiString text = FormatLengthAutoDecimals(std::max(Width, Length), 1) + " x " +
                    FormatLengthAutoDecimals(std::min(Width, Length), 1) + " x " +
                    FormatLengthAutoDecimals(Thickness, 1);
  if (unitMode == 0 || (unitMode == 2 && ShowUnitsSetting.load())) {
    text += ' ';
    text += LengthUnitNames[LengthUnitIndex(CurrentLengthUnit.load())];
  }
  return text;
}

AnsiString TShapedMaterial::GetPriceText(std::int32_t fabricatorID) {
  GetStockPrice(fabricatorID);  // settles PriceSource
  if (PriceSource == mpsStockSize) {
    AnsiString text = FormatNumber(Thickness, 0, -1) + " mm thick: ";
    if (CurrentLengthUnit.load() == 1)
      return text + FormatFixed(GetPricePerSqInch(fabricatorID), 2) + " $/sq in";
    return text + FormatFixed(GetPricePerSqM(fabricatorID), 2) + " $/sq m";
  }
  return FormatFixed(GetPricePerKg(fabricatorID), 2) + " $/kg";
}
