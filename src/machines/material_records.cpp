#include "machines/material_records.h"

#include "foundation/material_tables.h"
#include "foundation/system_helpers.h"

namespace {

bool IsPoorRating(const AnsiString& rating) {
  const AnsiString upper = UpperCaseAscii(rating);
  return upper.empty() || upper == "N/A" || upper == "POOR";
}

}  // namespace

AnsiString TRawMaterial::GetGroupName() const { return MaterialGroupNameByCode(GroupCode); }

bool TRawMaterial::IsColdFormable() const { return !IsPoorRating(ColdFormRating); }
bool TRawMaterial::IsMachinable() const { return !IsPoorRating(MachiningRating); }

bool TRawMaterial::IsCorrosionBelowExcellent() const {
  return UpperCaseAscii(CorrosionRating) != "EXCELLENT";
}

bool TRawMaterial::IsClear() const {
  return UpperCaseAscii(Name).find("CLEAR") != AnsiString::npos;
}

bool TRawMaterial::IsPolycarbonate() const {
  return UpperCaseAscii(Name).find("POLYCARBONATE") != AnsiString::npos;
}
