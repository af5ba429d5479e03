// The catalogue's tables and its tools: construction, the tool records and the mill panels'
// choice lists. The cutting data are in feeds_and_speeds.cpp, the taps in tap_lists.cpp.
#include "mill/cut_tool_library.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/app_info.h"
#include "foundation/data_table.h"
#include "foundation/message_dialog.h"
#include "foundation/number_text.h"
#include "foundation/system_helpers.h"
#include "foundation/unit_text.h"

namespace {

// Opened by the catalogue and closed with it; no rule reads their rows.
constexpr const char* kCorrectionTableNames[] = {
    "MILL_SPEEDS_FEEDS_TABLE",
    "MILL_GENERAL_SPEED_CORRECTION_RADIAL_DOC_TO_DIAM_RATIO_TABLE",
    "MILL_SPEED_CORRECTION_DOC_TABLE",
    "FACE_MILL_SPEED_CORRECTION_RADIAL_DOC_TO_DIAM_RATIO_TABLE",
    "MILL_TYPE_OF_DRIVE_FACTOR_TABLE",
    "MILL_POWER_MATERIAL_TABLE",
    "END_MILL_FEEDS_TABLE",
    "FACE_MILL_SPEED_CORRECTION_CHOSENFEED_TO_OPTFEED_RATIO_TABLE",
};

// The destructor counts on the read-only mark, which is set before the table opens.
std::unique_ptr<TDataTable> OpenTable(TCryptIniFile& priceFile, const char* name) {
  auto table = std::make_unique<TDataTable>(&priceFile, name);
  table->ReadOnly = true;
  table->Open();
  return table;
}

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Compares the finished texts, not the values behind them, so two values that print alike become
// one entry, and entries the caller already had in the list count too. The flag is set on each
// call, which lets a caller keep its values in step with the texts.
void AppendUnlessListed(std::vector<AnsiString>& list, const AnsiString& text, bool& appended) {
  appended = std::find(list.begin(), list.end(), text) == list.end();
  if (appended) list.push_back(text);
}

// Subtype 'T' passes both this test and the next one, so such a mill adds to the wall angles and
// to the chamfer angles.
bool CutsSideWalls(const ctCutToolParams& tool) {
  return tool.ToolType == cttAngularMill && (tool.ToolSubType == 'G' || tool.ToolSubType == 'T');
}

bool IsChamferMill(const ctCutToolParams& tool) {
  return tool.ToolType == cttAngularMill && (tool.ToolSubType == 'C' || tool.ToolSubType == 'T');
}

}  // namespace

// LoadMaterialTables expects the lock to be held. If opening a table throws, the destructor does
// not run, and the smart pointers release the tables made so far.
CCutToolLibrary::CCutToolLibrary(TCryptIniFile& priceFile) {
  std::lock_guard<std::mutex> lock(FMutex);
  FToolsTable = OpenTable(priceFile, "CUTTING_TOOLS_TABLE");
  for (const char* name : kCorrectionTableNames) FCorrectionTables.push_back(OpenTable(priceFile, name));
  FSpeedsTable = OpenTable(priceFile, "MILL_FPM_SPEEDS");
  LoadMaterialTables(priceFile);
}

// Takes no lock, so the owner must have ended all use by other threads before.
CCutToolLibrary::~CCutToolLibrary() {
  // Read-only tables write nothing back when they close.
  FToolsTable->Close();
  for (auto& table : FCorrectionTables) table->Close();
  FSpeedsTable->Close();
}

// ---------------------------------------------------------------- the catalogue

std::int32_t CCutToolLibrary::GetToolCount() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FToolsTable->GetRecordCount();
}

std::int32_t CCutToolLibrary::GetToolCode(std::int32_t position) const {
  std::lock_guard<std::mutex> lock(FMutex);
  if (position < 0 || position >= FToolsTable->GetRecordCount()) return -1;
  return FToolsTable->GetCode(position);
}

// Moves the table's current row, which the lookups share; that is why even const methods need
// FMutex, held here by the caller. When the code is not found the record is left as it was.
bool CCutToolLibrary::ReadTool(std::int32_t code, ctCutToolParams& tool) const {
  if (!FToolsTable->SetCurrentCode(code)) return false;
  tool.ReadCurrentRow(*FToolsTable);
  return true;
}

ctCutToolParams CCutToolLibrary::GetToolParams(std::int32_t code) const {
  ctCutToolParams tool;
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    found = ReadTool(code, tool);
  }
  // Told without the lock: on a worker the message waits for the main thread, which may be
  // asking this catalogue meanwhile. The caller goes on with the empty record.
  if (!found) ShowInformation(kPriceFileOutOfDate4Text);
  return tool;
}

// Shows no message for an unknown code, unlike GetToolParams. The fallback is also the kind of a
// real end mill, so the result alone does not tell the two apart.
std::uint8_t CCutToolLibrary::GetToolType(std::int32_t code) const {
  std::lock_guard<std::mutex> lock(FMutex);
  if (!FToolsTable->SetCurrentCode(code)) return cttEndMill;
  return static_cast<std::uint8_t>(FToolsTable->GetIntField("ToolType"));
}

// The visit must not call a catalogue method that locks, since one thread may not lock a
// std::mutex twice, and must not move the table, whose current row drives the walk. Each row gets
// a fresh record that lasts only for its visit.
template <typename Visit>
void CCutToolLibrary::ForEachTypedRow(Visit visit) const {
  TDataTable& table = *FToolsTable;
  table.First();
  for (std::int32_t i = 0; i < table.GetRecordCount(); ++i) {
    // Moving on at the start of the round keeps the walk in step when a blank row is skipped; a
    // step at the end of the body would be jumped over by the continue.
    if (i > 0) table.Next();
    if (TrimBlanks(table.GetField("ToolType")).empty()) continue;
    ctCutToolParams tool;
    tool.ReadCurrentRow(table);
    visit(tool);
  }
}

double CCutToolLibrary::GetMaxDrillDiameter() const {
  std::lock_guard<std::mutex> lock(FMutex);
  double largest = 0.0;
  ForEachTypedRow([&](const ctCutToolParams& tool) {
    if (tool.ToolType == cttDrill) largest = std::max(largest, tool.Diameter);
  });
  return largest;
}

// ---------------------------------------------------------------- the panels' lists

void CCutToolLibrary::FillSideAngleList(std::vector<AnsiString>& list) const {
  bool appended = false;
  // No lock is taken here, because GetSideAngles takes it and has released it by the time it
  // returns its own copy.
  for (double angle : GetSideAngles()) AppendUnlessListed(list, FormatAngleInCurrentUnits(angle), appended);
}

std::vector<double> CCutToolLibrary::GetSideAngles() const {
  std::lock_guard<std::mutex> lock(FMutex);
  std::vector<double> angles;
  ForEachTypedRow([&](const ctCutToolParams& tool) {
    if (CutsSideWalls(tool)) angles.push_back(Radians(tool.Angle));
  });
  // The vertical wall needs no angled tool.
  const double right = std::numbers::pi / 2;
  // The tolerance keeps a 90 degree tool, whose angle went through the conversion to radians, from
  // being joined by a second right angle.
  if (std::none_of(angles.begin(), angles.end(), [&](double a) { return std::fabs(a - right) < 1e-9; }))
    angles.push_back(right);
  // Sorting upwards comes before the subtraction, which turns the order around: tools of 45 and 60
  // degrees plus the right angle give walls of 135, 120 and 90 degrees.
  std::sort(angles.begin(), angles.end());
  for (double& angle : angles) angle = std::numbers::pi - angle;
  return angles;
}

// Locks FMutex itself, so the two public radius lists call it without holding the lock.
std::vector<double> CCutToolLibrary::FillRadiusList(std::vector<AnsiString>& list, std::uint8_t type,
                                                    char subType) const {
  std::lock_guard<std::mutex> lock(FMutex);
  std::vector<double> radii;
  ForEachTypedRow([&](const ctCutToolParams& tool) {
    if (tool.ToolType == type && tool.ToolSubType == subType) radii.push_back(tool.AddDimension);
  });
  std::sort(radii.begin(), radii.end());
  std::vector<double> values;
  bool appended = false;
  for (double radius : radii) {
    // Since the radii are sorted, the smallest of those sharing a text is the one returned: 3.1751
    // and 3.1754 both round to 3.175, and values gets 3.1751, unrounded. A text that was in the
    // list before the call adds no value.
    AppendUnlessListed(list, FormatLengthInDisplayUnitsDefault(RoundTo(radius, 3)), appended);
    if (appended) values.push_back(radius);
  }
  return values;
}

std::vector<double> CCutToolLibrary::FillTopEdgeRadiusList(std::vector<AnsiString>& list) const {
  return FillRadiusList(list, cttRoundingMill, 'C');
}

std::vector<double> CCutToolLibrary::FillBottomEdgeRadiusList(std::vector<AnsiString>& list) const {
  return FillRadiusList(list, cttEndMill, 'D');
}

void CCutToolLibrary::FillChamferAngleList(std::vector<AnsiString>& list) const {
  std::lock_guard<std::mutex> lock(FMutex);
  std::vector<double> angles;
  ForEachTypedRow([&](const ctCutToolParams& tool) {
    // Rounding lets a reamer of 89.999 degrees pass as 90, so a slightly inexact cell does not
    // make it a chamfering tool.
    if (IsChamferMill(tool) || (tool.ToolType == cttReamer && RoundTo(tool.Angle, 2) != 90.0))
      angles.push_back(Radians(tool.Angle));
  });
  std::sort(angles.begin(), angles.end());
  bool appended = false;
  // Unlike the wall angles these are the tools' own: a 45 degree tool is listed as 45, not 135.
  for (double angle : angles) AppendUnlessListed(list, FormatAngleInCurrentUnits(angle), appended);
}

double CCutToolLibrary::GetMaxChamferLength(double angle, double limit) const {
  std::lock_guard<std::mutex> lock(FMutex);
  // Here the right angle is compared in radians, as 1.57; both sides go through the same rounding,
  // so an exact comparison works.
  const double right = RoundTo(std::numbers::pi / 2, 2);
  double longest = 0.0;
  ForEachTypedRow([&](const ctCutToolParams& tool) {
    const double toolAngle = Radians(tool.Angle);
    const bool chamfers = IsChamferMill(tool) || (tool.ToolType == cttReamer && RoundTo(toolAngle, 2) != right);
    // The tolerance is about 0.006 degrees: 45 degrees is 0.785398, and a tool of 45.01 degrees,
    // 0.785573, does not match it. The caller therefore has to pass an angle that was not coarsely
    // rounded.
    if (chamfers && std::fabs(toolAngle - angle) <= 0.0001) longest = std::max(longest, RoundTo(tool.Length, 2));
  });
  // The limit can only lower the result: a longest tool of 12.7 becomes 10 under a limit of 10 and
  // stays 12.7 with a limit of 0.
  if (limit > 1e-10) longest = std::min(longest, limit);
  return longest;
}
