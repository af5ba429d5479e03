// The price file's raw materials and the part's chosen stock piece, as the machines read
// them. The materials list fills and prices these records; the machines only test them.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class CMaterialsList;
class TShapeInfo;

// One raw material (one enabled row of the raw-materials table). Reals are 0 and texts empty
// until the materials list fills them; "flag" fields hold 1 when set.
class TRawMaterial {
public:
  explicit TRawMaterial(CMaterialsList* owner = nullptr) : Owner(owner) {}

  // The group's name for GroupCode; empty when the group table lacks it.
  AnsiString GetGroupName() const;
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
  double Col90 = 0;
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
