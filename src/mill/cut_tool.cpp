/*
 * Turns the current row of the tools table into a record in millimetres and works from that
 * record: how far the tool reaches sideways at a depth, and the tap record with its printed name.
 * ReadCurrentRow has to run first, since the geometry and FillTapInfo read only the fields it
 * stored and never ask the table again. TapInfoDiffers then compares two tap records on the fields
 * a bit mask selects. Separately, two small functions set the order of used tools.
 */
#include "mill/cut_tool.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/data_table.h"
#include "foundation/number_text.h"
#include "foundation/system_helpers.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"

namespace {

// The first letter of a text field, or the fallback when the field is empty.
char FirstLetter(TDataTable& table, const char* field, char fallback) {
  // Trimming first makes a field of blanks count as empty, and front() of an empty text would be
  // undefined.
  const AnsiString text = TrimBlanks(table.GetField(field));
  return text.empty() ? fallback : text.front();
}

// The rounding comes after the conversion, so the 3 decimals are of a millimetre: 0.201 inch is
// 5.1054 mm and is kept as 5.105.
double RoundedMm(TDataTable& table, const char* field) {
  return RoundTo(InchToMm(table.GetFloatField(field)), 3);
}

}  // namespace

// ---------------------------------------------------------------- the tool record

void ctCutToolParams::ReadCurrentRow(TDataTable& tools) {
  // The caller puts the table on the row; nothing here moves it. Every field of the record is
  // overwritten, so a record can be used again for another row.
  Designation = tools.GetField("ShortName");
  SystemAbbreviation = tools.GetField("SystemAbbreviation");
  Code = tools.FCurrentCode;
  Name = tools.GetNameField();
  CutsZ = tools.GetBoolField("CutsZ");
  CutsXY = tools.GetBoolField("CutsXY");
  Length = InchToMm(tools.GetFloatField("Length"));
  OverallLength = InchToMm(tools.GetFloatField("OverallLength"));
  Diameter = RoundedMm(tools, "Diameter");
  // A tool without a diameter would divide the spindle speed by zero.
  if (std::fabs(Diameter) < 1e-9) Diameter = 0.1;
  UpperToolDiameter = InchToMm(tools.GetFloatField("UpperToolDiameter"));
  ShankDiameter = InchToMm(tools.GetFloatField("ShankDiameter"));
  Angle = tools.GetFloatField("Angle");
  MountType = FirstLetter(tools, "MountType", 'S');
  OrderSurcharge = tools.GetFloatField("OrderSurcharge");
  FluteMaterialCode = tools.GetIntField("FluteMaterialCode");
  ToolType = static_cast<std::uint8_t>(tools.GetIntField("ToolType"));
  QuantityOfEdges = tools.GetIntField("QuantityOfEdges");
  ToolSubType = FirstLetter(tools, "ToolSubType", ' ');
  // An inch tap's AddDimension counts threads per inch: no length to convert.
  const double addDimension = tools.GetFloatField("AddDimension");
  // ToolType and ToolSubType must be stored before this line, which chooses by them: a 'U' tap's
  // 20 stays 20 threads per inch, while an 'M' tap's 0.05 inch becomes a pitch of 1.27 mm.
  AddDimension = ToolType == cttTap && ToolSubType != 'M' ? addDimension : InchToMm(addDimension);
  LifeDuration = RoundTo(tools.GetFloatField("LifeDuration") * 60.0, 2);
  Price = RoundTo(tools.GetFloatField("Price"), 2);
  AddDimension2 = RoundedMm(tools, "AddDimension2");
  TechField1 = RoundedMm(tools, "TechField1");
}

double ctCutToolParams::GetCutHalfWidthAtDepth(double* cutDiameter, double depth) const {
  const double d = std::max(depth, 0.0);
  const double D = Diameter, U = UpperToolDiameter, S = ShankDiameter, L = Length;
  double cut = D;
  double reach = 0.0;
  if (ToolType == cttRoundingMill) {
    // Testing the full depth first keeps d below L in the arcs that follow. A tool without a
    // cutting length ends up here at every depth.
    if (d >= L) {
      cut = std::max({D, U, S});
      reach = std::fabs(std::max(U, S) - D) / 2.0;
    } else if (ToolSubType == 'C') {
      // The concave arc widens slowly near the tip: with L 5 and d 3 the reach is 5 - 4 = 1, so a
      // 6 mm tip cuts 8 mm wide.
      reach = L - std::sqrt(std::fabs(L * L - d * d));
      cut = 2.0 * reach + D;
    } else if (ToolSubType == 'V') {
      // The convex arc widens fastest near the tip: with L 5 and d 2 the root of 25 - 9 is 4, so a
      // 6 mm tip cuts 14 mm wide.
      reach = std::sqrt(std::fabs(L * L - (L - d) * (L - d)));
      cut = 2.0 * reach + D;
    } else {
      cut = std::max({D, U, S});
    }
  } else if (Angle == 90.0 || Angle <= 0.0) {
    // Within the cutting length a straight side keeps the starting values, its own diameter and no
    // reach. Deeper, a wider shank counts: D 10, S 12 and U 0 give a cut of 12 and a reach of 1.
    if (d >= L) {
      cut = std::max(D, S);
      reach = std::fabs(std::max(U, S) - D) / 2.0;
    }
  } else if (Angle > 90.0) {  // undercut
    if (d >= L) {
      cut = std::max(D, S);
      reach = std::fabs(std::max(D, S) - D) / 2.0;
    } else {
      cut = std::max({D, U, S});
    }
  } else {  // tapered
    if (d >= L) {
      cut = U;
      reach = std::fabs(std::max(U, S) - D) / 2.0;
    } else {
      // The angle lies between 0 and 90 here, so the tangent is above 0. At 45 degrees and depth 2
      // the reach is 2, and a 6 mm tip cuts 10 mm wide.
      reach = std::fabs(d / std::tan(Angle * std::numbers::pi / 180.0));
      cut = 2.0 * reach + D;
    }
  }
  if (cutDiameter != nullptr) *cutDiameter = cut;
  return reach;
}

// The tool type is not looked at, so the caller must pass taps only. Thread.LastFlag is not set
// and keeps the caller's value.
bool ctCutToolParams::FillTapInfo(CTapInfo& tap) const {
  if (ToolSubType == ' ') return false;
  switch (ToolSubType) {
    case 'M': tap.Thread.ThreadType = kThreadMetric; break;
    case 'T': tap.Thread.ThreadType = kThreadTaperPipe; break;
    case 'U': tap.Thread.ThreadType = kThreadUnified; break;
    default: break;  // an unknown letter keeps the record's type
  }
  tap.Designation = Designation;
  tap.SystemAbbreviation = SystemAbbreviation;
  tap.Code = Code;
  tap.Thread.NominalDiameter = Diameter;
  tap.Thread.Pitch = AddDimension;
  tap.Length = Length;
  tap.DrillDiameter = AddDimension2;
  tap.TechField1 = TechField1;
  tap.SpecialOrder = std::fabs(OrderSurcharge) > 1e-10;
  return true;
}

// ---------------------------------------------------------------- taps

AnsiString CTapInfo::GetDesignation() const {
  // A pitch converted from inches is seldom a round number: 0.0492 inch is 1.24968 mm, which
  // rounds to 1.25, so "M10" becomes "M10x1.25".
  AnsiString text = Designation;
  if (Thread.ThreadType == kThreadMetric)
    text += "x" + FormatGeneral(RoundTo(Thread.Pitch, 3));
  else
    text += "-" + FormatGeneral(Thread.Pitch);
  if (!SystemAbbreviation.empty()) text += " " + SystemAbbreviation;
  return text;
}

// Bits of the mask combine: 6 compares thread type and pitch alone, and 0 finds no difference at
// all. The tolerances are written as a negated "is close", so a value that is not a number counts
// as different.
bool TapInfoDiffers(const CTapInfo& listed, const CTapInfo& requested, std::int32_t mask) {
  const TThreadSpec& a = listed.Thread;
  const TThreadSpec& b = requested.Thread;
  if ((mask & kTapFieldDiameter) && !(std::fabs(a.NominalDiameter - b.NominalDiameter) < 0.01)) return true;
  if ((mask & kTapFieldThreadType) && a.ThreadType != b.ThreadType) return true;
  if ((mask & kTapFieldPitch) && !(std::fabs(a.Pitch - b.Pitch) <= 0.0001)) return true;
  if ((mask & kTapFieldDrillDiameter) && !(std::fabs(listed.DrillDiameter - requested.DrillDiameter) < 0.01))
    return true;
  if ((mask & kTapFieldLength) && !(std::fabs(listed.Length - requested.Length) <= 0.0001)) return true;
  if ((mask & kTapFieldLastFlag) && a.LastFlag != b.LastFlag) return true;
  if ((mask & kTapFieldSpecialOrder) && listed.SpecialOrder != requested.SpecialOrder) return true;
  return false;
}

AnsiString FormatLengthInGivenUnit(double mm, int unit) {
  return FormatLengthInUnit(mm, unit, ShowUnitsSetting, CurrentSignificantDigits());
}

// Path lengths count only between tools of the same mounting: a premounted tool with 10 mm goes
// before another with 500 mm.
int CompareRecentTools(const TRecentTool& a, const TRecentTool& b) {
  if (a.Premounted != b.Premounted) return a.Premounted ? -1 : 1;
  if (a.PathLength > b.PathLength) return -1;
  if (a.PathLength < b.PathLength) return 1;
  return 0;
}

void SortRecentTools(std::vector<TRecentTool>& tools) {
  // The sort needs a strict order, in which equal records give false; the test for below 0
  // provides it.
  std::stable_sort(tools.begin(), tools.end(),
                   [](const TRecentTool& a, const TRecentTool& b) { return CompareRecentTools(a, b) < 0; });
}
