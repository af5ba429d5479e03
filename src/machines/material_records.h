// The price file's raw materials with their prices by delivery country and their thicknesses,
// the stock sizes and standard thicknesses, and the part's chosen stock piece with its price
// at a fabricator. The materials list (materials_list.h) fills the records.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"

class CMaterialsList;
class IMaterialFabricator;
class TRawMaterial;

// One stock size in which a raw material is sold (a row of the shaped-materials table).
class TShapeInfo {
public:
  CMaterialsList* Owner = nullptr;
  TRawMaterial* RawMaterial = nullptr;  // the raw material of RawMaterialCode, or null
  std::int32_t Code = 0;
  std::int32_t RawMaterialCode = 0;
  double Height = 0;  // the stock thickness, mm
  double Price = 0;   // per kg, rescaled by the exchange rate
};

// One standard sheet thickness (a row of the shape-thicknesses table).
class TStandardThicknessInfo {
public:
  CMaterialsList* Owner = nullptr;
  std::int32_t Code = 0;
  double Thickness = 0;  // mm
};

// Where a raw material's price came from (the price-source byte of the stock and of
// GetPriceForCountry).
enum TMaterialPriceSource : std::uint8_t {
  mpsPriceList = 0,      // the raw material's regional prices
  mpsHousePrice = 1,     // the fabricator's own price
  mpsStockSize = 2,      // the stock-size row of the thickness
  mpsRegion0 = 5,        // delivery region 0 (or its surcharged base price)
  mpsRegion5 = 6,
  mpsBase = 7,           // region 1, and the fallback of the other regions
  mpsRegion2 = 8,
  mpsRegion3 = 9,
  mpsRegion4 = 11,
  mpsSpecialCountry = 12,  // countries 40 and 171
};

// One raw material (one enabled row of the raw-materials table). Reals are 0 and texts empty
// until the materials list fills them; "flag" fields hold 1 when set.
class TRawMaterial {
public:
  explicit TRawMaterial(CMaterialsList* owner = nullptr) : Owner(owner) {}

  // The group's name for GroupCode; empty when the group table lacks it.
  AnsiString GetGroupName() const;
  // The price per kg for delivery to a country, and where it came from: countries 40 and 171
  // have a column of their own, the others the column of their region; a price of 0 falls
  // back to the base price (times "USAMaterialSurcharge" in region 0). A country the price
  // file lacks is a price-file error (EDataInvalid).
  double GetPriceForCountry(std::int32_t countryCode, std::uint8_t& priceSource) const;
  // The stock heights when the material has stock sizes, else the standard thicknesses within
  // its thickness range (ends included); ascending.
  void GetAvailableThicknesses(std::vector<double>& thicknesses) const;
  // Copies of the material's stock sizes in ascending height; false when it has none.
  bool GetShapesInfo(std::vector<TShapeInfo>& shapes) const;
  // The stock-size price of the thickness, the mean of the stock-size prices when no size has
  // it (or the thickness is 0), and without stock sizes the base price, else the special one.
  double GetPricePerKgForThickness(double thickness) const;
  // ColdFormRating / MachiningRating, upper-cased, is none of "", "N/A" and "POOR".
  bool IsColdFormable() const;
  bool IsMachinable() const;
  // CorrosionRating, upper-cased, is not "EXCELLENT".
  bool IsCorrosionBelowExcellent() const;
  bool InGroup2() const { return GroupCode == 2; }
  bool IsNonOxidizingGroup() const { return GroupCode >= 8 && GroupCode <= 11; }
  // The upper-cased name contains "CLEAR" / "POLYCARBONATE".
  bool IsClear() const;
  bool IsPolycarbonate() const;

  CMaterialsList* Owner = nullptr;
  std::int32_t Code = 0;
  std::int32_t GroupCode = 0;
  AnsiString Name;
  std::int32_t Col3 = 0;
  double Density = 0;  // pounds per cubic inch
  double RecyclePricePerKg = 0;
  double ShearStrength = 0;  // ksi
  double TensileStrength = 0;  // ksi, column "TensileStrength"
  double Hardness = 0;       // Brinell
  double Col11 = 0;
  double Col26 = 0, Col27 = 0, Col28 = 0;
  double Col24 = 0, Col25 = 0;
  double ThermalDiffusivity = 0;
  AnsiString CorrosionRating;
  AnsiString Text7, Text8, Text9, Text10;
  AnsiString ClassName;  // "Metal", "Plastic", "Wood", "Paper", "Resin", "Non-metal"
  std::uint8_t Class = 0;
  AnsiString ColdFormRating;
  AnsiString Rating58, Rating59, Rating60;
  AnsiString MachiningRating;
  AnsiString Rating62;
  std::uint8_t Flag14 = 0;
  std::uint8_t ThermoFormAppropriate = 0;
  std::uint8_t InjectionMoldingAppropriate = 0;
  std::uint8_t ExtrudeAppropriate = 0;
  std::uint8_t LaserCutAppropriate = 0;
  std::uint8_t WaterJetAppropriate = 0;
  std::uint8_t PunchAppropriate = 0;
  std::uint8_t MaskingFilm = 0;
  // Non-empty when the material can be used for that kind of tooling.
  AnsiString PunchToolMaterial;
  AnsiString ExtrudeToolMaterial;
  AnsiString VacMoldToolMaterial;
  AnsiString VacMoldDieCutToolMaterial;
  AnsiString InjectionMoldingToolMaterial;
  double MinCornerRadius = 0;
  double Col19 = 0;
  double Ex_SetupPrice = 0, Ex_ThinFactor = 0, Ex_FatFactor = 0, Ex_MinFilletRadius = 0;
  double VacMoldSecondsPerInch = 0;
  // The ratio of the narrowest material a sheet machine leaves to the thickness; 0: derived
  // from the hardness.
  double ThinFactorRatio = 0;
  std::uint8_t Flag91 = 0;
  std::uint8_t PreCutSurfacesMachined = 0;
  std::uint8_t NeedsQuenching = 0;
  std::uint8_t ChromiumPlate = 0, NickelPlate = 0, TinPlate = 0, CopperPlate = 0, BrassPlate = 0,
               GoldPlate = 0, SilverPlate = 0, ZincPlate = 0, CadmiumPlate = 0, BronzePlate = 0,
               AluminumPlate = 0, SteelPlate = 0, PalladiumPlate = 0, Electropolishable = 0,
               Ecoatable = 0, Brushable = 0;
  AnsiString Text67, Text68, Text69, Text70;
  double PriceRegion0 = 0;
  double PriceSpecialCountries = 0;
  double BasePricePerKg = 0;
  double PriceRegion2 = 0, PriceRegion3 = 0, PriceRegion5 = 0, PriceRegion4 = 0;
  double AreaPrice = 0;
  double PowderPricePerKg = 0;
  double Country83StockPrice = 0;
  double MinThicknessInch = 0;
  double MaxThicknessInch = 0;
  std::uint8_t HasGrain = 0;
  double Country83ExtraDays = 0;
  AnsiString SpringTemper;
  std::uint8_t Offered = 0;
};

// The part's chosen stock: a raw material in one shape and size (millimetres).
class TShapedMaterial {
public:
  explicit TShapedMaterial(CMaterialsList* owner = nullptr) : Owner(owner) {}

  // Kind 1, or kind 2 thinner than 1/8 inch: priced by area when the material has an area price.
  bool UsesAreaPrice() const;
  // The stock's weight (one pound for the bulk kinds 3 and 4) at the fabricator's house price,
  // else the country-83 price of turned stock, else the custom price, else the raw material's
  // price for the fabricator's country. Settles PriceSource.
  double GetWeightPrice(IMaterialFabricator* fabricator);
  // The price of the stock at a fabricator: area-priced sheet costs at least its weight price;
  // bulk material is priced per pound (powder price, else the weight price of a pound times
  // "SheetToPowderCostCoef").
  double GetStockPrice(std::int32_t fabricatorID);
  // The stock price per pound (bulk kinds: the stock price itself), per kg, per square inch,
  // per square metre and per cubic inch; 0 for a stock without weight, area or volume.
  double GetPricePerLb(std::int32_t fabricatorID);
  double GetPricePerKg(std::int32_t fabricatorID);
  double GetPricePerSqInch(std::int32_t fabricatorID);
  double GetPricePerSqM(std::int32_t fabricatorID);
  double GetPricePerCubicInch(std::int32_t fabricatorID);
  double GetWidthInch() const;
  double GetLengthInch() const;
  double GetThicknessInch() const;
  double GetVolume() const;  // cubic mm
  double GetVolumeInch3() const;
  double GetWeightLb() const;
  // "larger x smaller x thickness" in the display unit; unit mode 0 (or 2 with the units
  // setting on) adds a blank and the unit's name.
  AnsiString GetSizeText(std::uint8_t unitMode) const;
  // "<t> mm thick: <p> $/sq m" (or "$/sq in" in inches) for a stock-size price, else "<p> $/kg".
  AnsiString GetPriceText(std::int32_t fabricatorID);

  CMaterialsList* Owner = nullptr;
  std::int32_t RawMaterialCode = -1;
  TShapeInfo* ShapeInfo = nullptr;
  // 2 sheet, 4 settled by the part, 5 turned; 3 and 4 bulk, 1 and thin 2 may be priced by area.
  std::uint8_t ShapeKind = 0;
  double Width = 0;   // plan sizes
  double Length = 0;
  double Thickness = 0;
  double CustomPricePerKg = 0;
  std::uint8_t HasCustomPrice = 0;
  // 0 the raw material's prices, 1 the fabricator's house price, 2 the stock-size row's price.
  std::uint8_t PriceSource = 0;
  TRawMaterial* FRawMaterial = nullptr;
};
