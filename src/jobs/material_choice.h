// The rules of the material chooser without its window: which raw materials the part's
// processes can use, the thicknesses each is stocked in and which of them suit the part and its
// machines, the tolerance choices, the part-size line, the checks before the dialog closes and
// the properties the materials grid shows.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"

class CPart;
class TRawMaterial;

// The grid's columns: field name, header and hint.
struct TMaterialColumn {
  const char* Field;
  const char* Header;
  const char* Hint;
};
inline constexpr int kMaterialColumnCount = 25;
// The text of a number the price file does not give for a material, in the columns that say so.
inline constexpr const char* kUnknownPropertyText = "n/a";
extern const TMaterialColumn kMaterialColumns[kMaterialColumnCount];

// Undefined thickness of the part-size line.
inline constexpr double kUndefinedThickness = -999999.999999;

struct TMaterialChoiceRow {
  TRawMaterial* Material = nullptr;
  bool Compatible = false;
};

struct TThicknessChoice {
  double Thickness = 0;  // mm
  bool Suitable = true;
};

class CPartMaterialChoice {
public:
  explicit CPartMaterialChoice(CPart& part);

  // Every raw material of the part's list with the verdict of the part's processes; the index
  // of the material of the code, or -1.
  int FillMaterials(std::int32_t code);
  // The thicknesses of the material (none for no material or an incompatible one), each
  // marked whether every fabrication machine of the part takes it.
  void FillThicknesses(std::int32_t code);
  const TMaterialChoiceRow* FindRow(std::int32_t code) const;
  // Every machine of the part takes the material in stock thicknesses.
  bool ShapedStockApplies() const;
  // The part's size line and advice for a thickness (mm, or kUndefinedThickness).
  AnsiString PartSizeText(double thickness) const;
  // The warning that keeps the dialog open, empty when it may close. material: the selected
  // row's (null for none); thicknessRow: index into Thicknesses, -1 for the empty row.
  AnsiString CloseCheck(const TRawMaterial* material, int thicknessRow) const;
  bool IsToleranceApplicable(double thickness) const;

  // The text a property column shows for a material.
  static AnsiString PropertyText(const TRawMaterial& material, int column);
  // The tolerances of "MATERIAL_TOLERANCES" in record order (percent).
  static std::vector<double> Tolerances();
  // The tolerance item to select: the last record equal to the tolerance, else the second
  // item; -1 when the list is too short for that.
  static int PreselectTolerance(const std::vector<double>& tolerances, double tolerance);

  std::vector<TMaterialChoiceRow> Rows;
  std::vector<TThicknessChoice> Thicknesses;

private:
  bool IsCompatible(TRawMaterial* material) const;
  CPart& FPart;
};
