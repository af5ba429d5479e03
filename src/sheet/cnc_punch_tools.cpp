/*
 * Holds the punch catalogue and answers which tool suits a given size. Both constructors feed
 * Append, which puts the long side in X; sizes stay in inches as loaded, while the searches take
 * mm and compare through PunchToolLength and PunchToolWidth. Each search scans the list in
 * catalogue order, so that order settles ties, and returns a pointer the library owns, or null
 * when nothing fits; RequireSmallestRoundTool raises an error instead.
 */
#include "sheet/cnc_punch_tools.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "foundation/assertion.h"
#include "foundation/crypt_ini.h"
#include "foundation/data_table.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"

namespace {

// The tolerance of the ceiling search: the single-precision 1e-4, widened.
const double kCeilTolerance = static_cast<double>(1e-4f);

bool IsRound(const TCNCPunchTool& tool) { return tool.Type == kRoundPunchTool; }
bool IsRectangular(const TCNCPunchTool& tool) { return tool.Type == kRectangularPunchTool; }

}  // namespace

// Rounding to four decimals of a mm strips conversion noise before sizes are compared: 0.1875 inch
// becomes 4.7625 mm.
double PunchToolLength(const TCNCPunchTool& tool) { return RoundTo(InchToMm(tool.X), 4); }
double PunchToolWidth(const TCNCPunchTool& tool) { return RoundTo(InchToMm(tool.Y), 4); }

double PunchToolPerimeter(const TCNCPunchTool& tool) {
  if (IsRectangular(tool)) return InchToMm(2.0 * tool.X + 2.0 * tool.Y);
  // X is the diameter: the circumference is pi times it.
  return InchToMm(M_PI * tool.X);
}

// ---------------------------------------------------------------- loading

CCNCPunchToolsLibrary::CCNCPunchToolsLibrary(TCryptIniFile& store) {
  // A price file without the table offers no tools.
  if (store.ReadStr(kCNCPunchToolsTable, "Structure", "").empty()) return;
  TDataTable table(&store, kCNCPunchToolsTable);
  table.ReadOnly = true;
  table.Open();
  table.First();
  for (std::int32_t i = 0; i < table.GetRecordCount(); ++i) {
    // First already stands on row 0, so the cursor moves only from the second pass on; moving it
    // every time would skip the first row.
    if (i > 0) table.Next();
    TCNCPunchTool tool;
    tool.Type = table.GetIntField("Type");
    tool.X = table.GetFloatField("X");
    tool.Y = table.GetFloatField("Y");
    Append(tool);
  }
  table.Close();
}

CCNCPunchToolsLibrary::CCNCPunchToolsLibrary(const std::vector<TCNCPunchTool>& tools) {
  for (const TCNCPunchTool& tool : tools) Append(tool);
}

void CCNCPunchToolsLibrary::Append(TCNCPunchTool tool) {
  // The table may give the two sizes either way round; the long side is X.
  if (tool.X < tool.Y) std::swap(tool.X, tool.Y);
  // After the swap this can fail only for a size that is not a number, since such a value makes
  // both comparisons false.
  ZASSERT_TEXT(tool.X >= tool.Y, "X >= Y");
  // Each tool gets its own allocation, so pointers handed out earlier stay valid when the list
  // grows.
  FList.push_back(std::make_unique<TCNCPunchTool>(tool));
}

TCNCPunchTool* CCNCPunchToolsLibrary::GetTool(int index) const {
  ZASSERT_TEXT(index >= 0 && index < GetCount(), "_Index >= 0 && _Index < FList->Count");
  return FList[static_cast<std::size_t>(index)].get();
}

// ---------------------------------------------------------------- round tools

TCNCPunchTool* CCNCPunchToolsLibrary::GetSmallestRoundTool() const {
  TCNCPunchTool* smallest = nullptr;
  for (const auto& tool : FList)
    if (IsRound(*tool) && (smallest == nullptr || tool->X < smallest->X)) smallest = tool.get();
  return smallest;
}

TCNCPunchTool* CCNCPunchToolsLibrary::RequireSmallestRoundTool() const {
  TCNCPunchTool* smallest = GetSmallestRoundTool();
  if (smallest == nullptr)
    RaiseDataInvalid(AnsiString("The price file's table \"") + kCNCPunchToolsTable +
                     "\" holds no round tool: the CNC punch cannot punch holes or nibble curves. Please choose Order | "
                     "Update Price File.");
  return smallest;
}

// The nearest diameter on either side wins and a tie keeps the earlier tool: for 10 mm, tools of 9
// and 11 mm are equally far, so the one listed first is returned.
TCNCPunchTool* CCNCPunchToolsLibrary::FindClosestRoundTool(double diameter) const {
  TCNCPunchTool* closest = nullptr;
  double best = 0.0;
  for (const auto& tool : FList) {
    if (!IsRound(*tool)) continue;
    const double distance = std::fabs(PunchToolLength(*tool) - diameter);
    if (closest == nullptr || distance < best) {
      closest = tool.get();
      best = distance;
    }
  }
  return closest;
}

// Mode 1 looks for the smallest tool not below the diameter, any other mode for the largest
// strictly below it. For 10 mm among 8, 10 and 12 mm, mode 1 gives 10 and the others give 8.
TCNCPunchTool* CCNCPunchToolsLibrary::FindRoundTool(int mode, double diameter) const {
  TCNCPunchTool* found = nullptr;
  double best = mode == 1 ? static_cast<double>(FLT_MAX) : 0.0;
  for (const auto& tool : FList) {
    if (!IsRound(*tool)) continue;
    const double d = PunchToolLength(*tool);
    // The tolerance lets a tool up to 0.0001 mm too small still count as reaching the diameter,
    // and a later tool must beat the kept one by more than that.
    const bool better = mode == 1 ? d >= diameter - kCeilTolerance && d < best - kCeilTolerance
                                  : d < diameter && d > best;
    if (!better) continue;
    found = tool.get();
    best = d;
  }
  return found;
}

// ---------------------------------------------------------------- rectangular tools

TCNCPunchTool* CCNCPunchToolsLibrary::FindRectToolInside(double a, double b) const {
  if (a > b) std::swap(a, b);  // a the short side of the opening, b the long one
  TCNCPunchTool* found = nullptr;
  double best = 0.0;
  for (const auto& tool : FList) {
    if (!IsRectangular(*tool)) continue;
    const double d = PunchToolLength(*tool), w = PunchToolWidth(*tool);
    // The 1e-9 lets a tool of exactly the opening's size pass despite floating-point noise.
    if (!(d <= b + 1e-9 && w <= a + 1e-9)) continue;
    // Adds the gaps left along both sides. In a 50 x 10 opening a 40 x 8 tool leaves 10 + 2 = 12
    // and a 48 x 5 tool leaves 2 + 5 = 7, so the second is chosen.
    const double shortfall = std::fabs((d - b) + w - a);
    if (found == nullptr || shortfall < best) {
      found = tool.get();
      best = shortfall;
    }
  }
  return found;
}

// The narrowest tool at least this wide wins, and among equal widths the longest: for 5 mm, 30 x 6
// beats both 20 x 6 and 40 x 10.
TCNCPunchTool* CCNCPunchToolsLibrary::FindSmallestRectTool(double width) const {
  TCNCPunchTool* found = nullptr;
  for (const auto& tool : FList) {
    if (!IsRectangular(*tool) || !(PunchToolWidth(*tool) >= width)) continue;
    if (found == nullptr) {
      found = tool.get();
      continue;
    }
    const double w = PunchToolWidth(*tool), current = PunchToolWidth(*found);
    if (w < current || (w == current && PunchToolLength(*tool) > PunchToolLength(*found))) found = tool.get();
  }
  return found;
}

// The outcome depends on catalogue order. For 10 mm, 50 x 5 is kept first, 20 x 8 replaces it
// because it is wider, and a following 15 x 4 is passed over as smaller both ways.
TCNCPunchTool* CCNCPunchToolsLibrary::FindRectToolNotWiderThan(double length) const {
  TCNCPunchTool* found = nullptr;
  for (const auto& tool : FList) {
    if (!IsRectangular(*tool)) continue;
    const double d = PunchToolLength(*tool), w = PunchToolWidth(*tool);
    if (!(w <= length || d <= length)) continue;
    // A later tool replaces the kept one unless it is strictly smaller both ways.
    if (found == nullptr || !(w < PunchToolWidth(*found) && d < PunchToolLength(*found))) found = tool.get();
  }
  return found;
}

TCNCPunchTool* CCNCPunchToolsLibrary::FindRectToolNearLength(double length) const {
  TCNCPunchTool* found = nullptr;
  for (const auto& tool : FList) {
    if (!IsRectangular(*tool)) continue;
    if (found == nullptr) {
      found = tool.get();
      continue;
    }
    const double c = PunchToolLength(*found), t = PunchToolLength(*tool);
    // Below the length the choice grows towards it, a longer tool displaces a shorter one, and
    // from then on only a tool closer from above replaces it. For 30 mm, lengths 20, 25, 50, 40
    // are kept in turn and 40 is returned.
    const bool longerButShort = c < t && t < length;
    const bool shorterButLong = t > length && c > t;
    const bool firstLong = t > length && c < length;
    if (longerButShort || shorterButLong || firstLong) found = tool.get();
  }
  return found;
}

// A tool that is neither rectangular nor round gets an empty name.
AnsiString GetPunchToolName(const TCNCPunchTool& tool) {
  if (IsRectangular(tool))
    return "Rect " + FormatLengthInDisplayUnitsDefault(PunchToolLength(tool)) + " x " +
           FormatLengthInDisplayUnitsDefault(PunchToolWidth(tool));
  if (IsRound(tool)) return "Round D=" + FormatLengthInDisplayUnitsDefault(PunchToolLength(tool));
  return AnsiString();
}
