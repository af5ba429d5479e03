// The part's catalogue of materials: every raw material the price file offers, the stock sizes
// in which raw materials are sold and the standard sheet thicknesses, read from the price file's
// tables on first use and looked up by index, code, name and thickness.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/types.h"
#include "machines/material_records.h"

class CPart;
class ICountryRegions;
class IMaterialFabricators;

// Values a raw-materials row must hold: every row at least 66 (the enabled flag is at 65),
// every enabled row 97 (positions 0 to 96); position 97 is optional.
inline constexpr std::size_t kRawMaterialRowMinValues = 66;
inline constexpr std::size_t kEnabledRawMaterialRowMinValues = 97;

class CMaterialsList {
public:
  // The part owns the list; countries and fabricators price the materials (either may be null
  // where nothing is priced).
  CMaterialsList(CPart* part, ICountryRegions* countries, IMaterialFabricators* fabricators);
  ~CMaterialsList();
  CMaterialsList(const CMaterialsList&) = delete;
  CMaterialsList& operator=(const CMaterialsList&) = delete;

  // Each list is read from the price file on its first use, once: under a lock, so that
  // threads asking at the same time find it whole. A table that cannot be read whole (a
  // short row, a value that is no number, a missing group) raises its error and keeps no part
  // of the list; the next use reads it again.
  std::int32_t GetRawMaterialsCount();
  // Sorted by name in byte order. An index outside the list is an internal error.
  TRawMaterial* GetRawMaterial(std::int32_t index);
  TRawMaterial* FindRawMaterial(std::int32_t code);
  // The first material whose name equals the text exactly, case included.
  TRawMaterial* FindRawMaterialByName(const AnsiString& name);
  // The plywood of wooden shipping boxes and vacuum-mold die bases (64); the material of the
  // fixed-tool punch's holders and stripper (91).
  TRawMaterial* GetPlywoodRawMaterial() { return FindRawMaterial(64); }
  TRawMaterial* GetHolderRawMaterial() { return FindRawMaterial(91); }

  // Sorted by height, ascending.
  std::int32_t GetShapesInfoCount();
  TShapeInfo* GetShapeInfo(std::int32_t index);
  // The first stock size of the raw material whose height is within 1e-9 mm of the thickness.
  TShapeInfo* FindShapeInfo(std::int32_t rawMaterialCode, double thickness);

  // In the table's order.
  std::int32_t GetStandardThicknessesCount();
  TStandardThicknessInfo* GetStandardThickness(std::int32_t index);

  ICountryRegions* GetCountryRegions() const { return FCountries; }
  IMaterialFabricators* GetFabricators() const { return FFabricators; }

  CPart* const Part;
  // Ratings that make a material unfit for cold forming or machining, and the top rating.
  const std::vector<AnsiString> PoorRatings{"", "N/A", "POOR"};
  const std::vector<AnsiString> ExcellentRatings{"EXCELLENT"};

private:
  void EnsureRawMaterials();
  void EnsureShapesInfo();
  void EnsureStandardThicknesses();

  ICountryRegions* FCountries;
  IMaterialFabricators* FFabricators;
  std::vector<std::unique_ptr<TRawMaterial>> FRawMaterials;
  std::vector<std::unique_ptr<TShapeInfo>> FShapesInfo;
  std::vector<std::unique_ptr<TStandardThicknessInfo>> FStandardThicknesses;
  std::atomic<bool> FRawMaterialsLoaded{false};
  std::atomic<bool> FShapesInfoLoaded{false};
  std::atomic<bool> FStandardThicknessesLoaded{false};
};
