/*
 * Gives a sheet machine that cuts with a beam its cutting speeds, cut widths, geometric limits and
 * material tests, all resting on one table of the price file. AfterConstruction loads that table
 * into FSpeedColumns and FRows, and the lookups read these lists instead of the file. Trouble
 * while loading is kept as text in FTableProblem, and CheckTableUsable raises it once a speed or a
 * greatest thickness is asked for. The speed, thickness and width lookups go through
 * ConsideredMachineIDs and keep the greatest value found. The stock chooser at the end puts the
 * same lookups to each piece of stock.
 */
#include "sheet/beam_cutter.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "app/info_rich_text.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/component_stream.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/assertion.h"
#include "foundation/crypt_ini.h"
#include "foundation/data_table.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "machines/machine_properties.h"
#include "machines/material_records.h"
#include "machines/material_shape.h"
#include "pricing/price_calculator.h"

namespace {

// A speed column is this prefix, a whole number and "MM": CUTSPEEDAT_10MM holds the speeds at 10
// mm. Letter case does not matter, as both sides are raised to capitals before they are compared.
constexpr const char* kSpeedPrefix = "CUTSPEEDAT_";
// The cut width without a material (0.06 inch).
constexpr double kCutWidthWithoutMaterial = 1.524;
// The cut width of a machine without a row for the material: at zero thickness, and per mm.
constexpr double kStartMinCutWidth = 0.3;
// With the starting values a 10 mm part gets 10 * 0.07 + 0.3 = 1.0 mm.
constexpr double kStartCutWidthFactor = 0.07;

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char gives for letters outside ASCII.
AnsiString UpperAscii(AnsiString text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The format must take exactly one double. A result longer than 63 characters is cut off, not
// written past the buffer.
AnsiString Printf(const char* format, double a) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, a);
  return buffer;
}

// The clamped piecewise-linear value through the nodes (ascending thicknesses).
double ClampedInterpolation(const std::vector<std::pair<double, double>>& nodes, double t) {
  // No nodes give 0, which the callers take as "cannot be cut".
  if (nodes.empty()) return 0.0;
  if (t <= nodes.front().first) return nodes.front().second;
  if (t >= nodes.back().first) return nodes.back().second;
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    const auto& [x0, y0] = nodes[i - 1];
    const auto& [x1, y1] = nodes[i];
    // The first segment whose right end reaches t is the one that holds it, which is true only
    // while the nodes ascend.
    if (t > x1) continue;
    // Two nodes at one thickness would divide by zero below, so the later node's value is taken.
    if (!(std::fabs(x1 - x0) > 1e-12)) return y1;
    // Between (5 mm, 4.0) and (10 mm, 2.0), t = 7 gives 4.0 + 2 * (-2.0) / 5 = 3.2.
    return y0 + (t - x0) * (y1 - y0) / (x1 - x0);
  }
  return nodes.back().second;
}

// Null when there is no design, when it is empty or when its first container is of another class;
// the caller then counts no lines.
CMachineDrawingContainer* TopViewOfDesign(CCollectionDrawingContainer* design) {
  if (design == nullptr || design->GetCount() == 0) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(0));
}

}  // namespace

// Finds the word only where no letter touches it on either side, with letter case as given. "Tin"
// is found in "Tin 99" but not in "Tinted"; digits, blanks and the ends of the name count as
// borders.
bool NameHasWord(const AnsiString& name, const AnsiString& word) {
  if (word.empty()) return false;
  auto isLetter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  // A rejected hit does not end the search: in "Leaded Lead" the first hit is followed by a
  // letter, and the second one counts.
  for (std::size_t at = name.find(word); at != AnsiString::npos; at = name.find(word, at + 1)) {
    const bool before = at > 0 && isLetter(name[at - 1]);
    const std::size_t end = at + word.size();
    const bool after = end < name.size() && isLetter(name[end]);
    if (!before && !after) return true;
  }
  return false;
}

void RegisterLCMParamsClass() {
  RegisterComponentClass("CLCMParams", "CSheetParams", [](TComponent* owner) { return new CLCMParams(owner); });
}

// ---------------------------------------------------------------- construction and the table

CBeamCutter::CBeamCutter(IMachineOwner& owner, std::int32_t mti) : CSheetMachine(owner, mti) {
  FShapeChooserClass = [](CFabricationMachine& machine) { return std::make_unique<CBeamCutterShapeChooser>(machine); };
  FNoFaceChanges = true;
  FFusedChipsNote = true;
  FHasSpecifications = true;
  FSpecsResettable = true;
  FControlsFormClass = ControlsFormClass("TBeamCutterControlsForm");
  FPriceStockSawing = false;
  MachineOptions.Calculator.ReuseCachedPrice = false;
  // A beam follows the lines as drawn: nobody reviews the design point by point to program it.
  MachineOptions.Calculator.PriceDesignComplexity = false;
  // No single outer line required, the material asked per fabricator, distances are errors.
  MachineOptions.Expert[0] = true;
  MachineOptions.Expert[2] = true;
  MachineOptions.Expert[4] = true;
}

CBeamCutter::~CBeamCutter() {
  // A read-only table writes nothing back when it closes.
  if (FSpeedsTable && FSpeedsTable->IsActive()) FSpeedsTable->Close();
}

void CBeamCutter::AfterConstruction() {
  // The kind's table name is answerable now, unlike in the base constructor.
  if (FOwner->GetPriceStore() != nullptr) LoadSpeedsTableColumns();
  // The base runs after the load, so whatever it asks of the speeds table already finds the rows.
  CSheetMachine::AfterConstruction();
}

// Fills FSpeedColumns and FRows, or leaves FRows empty with the reason in FTableProblem. A price
// file without the table sets no problem, so that the lookups simply find no row.
void CBeamCutter::LoadSpeedsTableColumns() {
  const AnsiString name = GetSpeedsTableName();
  ZASSERT_TEXT(!name.empty(), "asSpeedsTableSectionName != \"\"");
  TCryptIniFile* store = FOwner->GetPriceStore();
  if (store == nullptr) return;
  FRows.clear();
  FTableProblem.clear();
  // A price file without the kind's table gives it nothing to cut.
  if (store->ReadStr(name, "Structure", "").empty()) return;
  FSpeedsTable = std::make_unique<TDataTable>(store, name);
  FSpeedsTable->ReadOnly = true;
  try {
    FSpeedsTable->Open();
    CollectThicknessColumns(kSpeedPrefix, FSpeedColumns);
    // CollectThicknessColumns has no return value; a bad column name shows only in FTableProblem.
    if (!FTableProblem.empty()) return;
    // Interpolation needs at least two thicknesses.
    if (FSpeedColumns.size() < 2 || FSpeedColumns.size() > static_cast<std::size_t>(kMaxSpeedColumns)) {
      FTableProblem = "The table \"" + name + "\" of the price file has " + std::to_string(FSpeedColumns.size()) +
                      " cutting-speed columns; it needs 2 to " + std::to_string(kMaxSpeedColumns) + ".";
      return;
    }
    FSpeedsTable->First();
    for (std::int32_t i = 0; i < FSpeedsTable->GetRecordCount(); ++i) {
      // Next comes before each record but the first, so the cursor is never moved beyond the last
      // record.
      if (i > 0) FSpeedsTable->Next();
      TBeamCutterSpeedsRow row;
      row.MachineID = FSpeedsTable->GetIntField("MachineID");
      row.MaterialGroup = FSpeedsTable->GetIntField("MaterialGroup");
      row.RawMaterialID = FSpeedsTable->GetIntField("RawMaterialID");
      row.MaxZ = FSpeedsTable->GetFloatField("MaxZ");
      row.MinCutWidth = FSpeedsTable->GetFloatField("MinCutWidth");
      row.CutWidthFactor = FSpeedsTable->GetFloatField("CutWidthFactor");
      // Speeds gets one value per column in the order of FSpeedColumns. The lookups pair the two
      // lists by index, so neither may be sorted or filtered alone.
      for (const TBeamCutterFieldPerThicknessDef& column : FSpeedColumns)
        row.Speeds.push_back(FSpeedsTable->GetFloatField(column.Name));
      FRows.push_back(std::move(row));
    }
  } catch (const Exception& e) {
    // A damaged table is told when its speeds are asked for; the shop is still made.
    FRows.clear();
    FTableProblem = "The table \"" + name + "\" of the price file cannot be read: " + AnsiString(e.what());
  }
}

// Collects the columns that start with the prefix and reads each thickness from the name; other
// columns are passed over. The first malformed name empties the set and leaves a problem text. The
// order of the "Structure" line is kept, and since ClampedInterpolation needs ascending
// thicknesses, the price file has to name the thinnest column first.
void CBeamCutter::CollectThicknessColumns(const AnsiString& prefix, std::vector<TBeamCutterFieldPerThicknessDef>& set) {
  const AnsiString upperPrefix = UpperAscii(prefix);
  set.clear();
  // The columns as the table's "Structure" line names them, in order.
  std::vector<AnsiString> fields;
  if (TCryptIniFile* store = FOwner->GetPriceStore()) {
    const AnsiString structure = store->ReadStr(GetSpeedsTableName(), "Structure", "");
    std::size_t from = 0;
    // The field after the last semicolon has no end mark, so a failed search is cut back to the
    // length of the text. For "A;B" the passes take 0 to 1 and 2 to 3, then from is 4 and the loop
    // ends.
    while (from <= structure.size()) {
      const std::size_t to = std::min(structure.find(';', from), structure.size());
      fields.push_back(structure.substr(from, to - from));
      from = to + 1;
    }
  }
  for (const AnsiString& field : fields) {
    const AnsiString upper = UpperAscii(field);
    if (upper.rfind(upperPrefix, 0) != 0) continue;
    const AnsiString rest = upper.substr(upperPrefix.size());
    const std::size_t mm = rest.find("MM");
    std::size_t digits = 0;
    while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) ++digits;
    // The characters before the first "MM" must all be digits, one to six of them, so that stoi
    // can neither fail nor overflow. "10MM" gives mm = 2 and digits = 2 and passes; "1.5MM" gives
    // 3 and 1 and is refused.
    if (mm == AnsiString::npos || mm == 0 || digits != mm || mm > 6) {
      FTableProblem = "The column \"" + field + "\" of the price-file table \"" + GetSpeedsTableName() +
                      "\" names no thickness in millimetres (" + prefix + "<n>MM).";
      set.clear();
      return;
    }
    TBeamCutterFieldPerThicknessDef column;
    column.Thickness = std::stoi(rest.substr(0, mm));
    // The name keeps the spelling of the file, since the rows are read by it.
    column.Name = field;
    column.Index = static_cast<std::int32_t>(set.size());
    set.push_back(column);
  }
}

// A table that is merely absent passes here, and the lookups that follow then give 0.
void CBeamCutter::CheckTableUsable() {
  if (!FTableProblem.empty()) RaiseDataInvalid(FTableProblem);
}

std::vector<TBeamCutterSpeedsRow> CBeamCutter::GetSpeedsRows() { return FRows; }

// ---------------------------------------------------------------- lookups

std::vector<std::int32_t> CBeamCutter::ConsideredMachineIDs() {
  std::vector<std::int32_t> ids;
  // A bound machine is the only candidate. Otherwise every machine the records list for this kind
  // counts; with no records the list stays empty, and the lookups built on it give 0 or false.
  if (IMachineProperties* bound = AnyMachineProperties()) {
    ids.push_back(bound->GetMachID());
    return ids;
  }
  if (IFabricatorRecords* records = FOwner->GetFabricatorRecords()) {
    std::vector<IMachineProperties*> machines;
    records->GetMachinesOfTypeID(FMTI, machines);
    for (IMachineProperties* machine : machines) ids.push_back(machine->GetMachID());
  }
  return ids;
}

// The property is held in inches and converted to metres, to be compared with the table's speeds.
// A bound machine answers for itself, while GetCuttingSpeed caps at the manager's greatest value
// even when one is bound.
double CBeamCutter::GetMaxSpeed() {
  if (IMachineProperties* bound = AnyMachineProperties()) return InchToMeter(bound->GetFloatProperty(38, true));
  return InchToMeter(GetPropertiesManager().GetMaxValue(38, false));
}

// The code comes before the group here, but after it in GetCuttingSpeed and Matches. All are plain
// integers, so a swapped pair compiles without a word.
bool CBeamCutter::FindSpeedsRow(std::int32_t machineID, std::int32_t code, std::int32_t group, TBeamCutterSpeedsRow* row) {
  return FindMachineMaterialRow(FRows, machineID, code, group, row);
}

// Needs both a bound machine and a material; lacking either is an internal error, unlike a missing
// row, which just gives false.
bool CBeamCutter::PositionTables(TBeamCutterSpeedsRow* row) {
  IMachineProperties* bound = AnyMachineProperties();
  ZASSERT_TEXT(bound != nullptr, "AnyMachineProperties != NULL");
  TRawMaterial* material = GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "RawMaterial != NULL");
  return FindSpeedsRow(bound->GetMachID(), material->Code, material->GroupCode, row);
}

double CBeamCutter::InterpolateAtThickness(const TBeamCutterSpeedsRow& row, std::vector<TBeamCutterFieldPerThicknessDef>& set,
                                           double thickness) {
  std::vector<std::pair<double, double>> nodes;
  // The loop writes the row's speeds into the caller's column set, which other threads may share,
  // so the lock is held until the method returns.
  std::lock_guard<std::mutex> lock(FColumnsMutex);
  for (std::size_t i = 0; i < set.size() && i < row.Speeds.size(); ++i) {
    set[i].Value = row.Speeds[i];
    nodes.emplace_back(set[i].Thickness, row.Speeds[i]);
  }
  return ClampedInterpolation(nodes, thickness);
}

// Gives the greatest speed in m/min that the considered machines reach at this thickness, or 0
// when no machine or no row fits. With perMachine false the first row of the material serves for
// every machine, whichever machine it was written for.
double CBeamCutter::GetCuttingSpeed(std::int32_t group, std::int32_t code, bool perMachine, AnsiString* report,
                                    const AnsiString& materialName, double thickness) {
  CheckTableUsable();
  const double maxSpeed = InchToMeter(GetPropertiesManager().GetMaxValue(38, false));
  AnsiString text;
  double best = 0.0;
  for (std::int32_t id : ConsideredMachineIDs()) {
    const TBeamCutterSpeedsRow* row = nullptr;
    for (const TBeamCutterSpeedsRow& candidate : FRows)
      if (candidate.Matches(group, code) && (!perMachine || candidate.MachineID == id)) {
        row = &candidate;
        break;
      }
    // A machine without a row adds neither a speed nor a text to the report.
    if (row == nullptr) continue;
    std::vector<std::pair<double, double>> nodes;
    for (std::size_t i = 0; i < FSpeedColumns.size() && i < row->Speeds.size(); ++i)
      nodes.emplace_back(FSpeedColumns[i].Thickness, row->Speeds[i]);
    double v = ClampedInterpolation(nodes, thickness);
    // The result is held between 0 and the greatest machine speed: a table value of 6 with a limit
    // of 5 gives 5. The speeds listed in the report stay as the table has them.
    if (v < 0.0) v = 0.0;
    if (v > maxSpeed) v = maxSpeed;
    if (report != nullptr) {
      text += "Cutting speeds for this material (" + materialName + "):\r\n";
      // The report lists exactly four thicknesses. Missing ones appear as zeros, and columns after
      // the fourth are not listed although they take part in the interpolation.
      for (std::size_t i = 0; i < 4; ++i) {
        const double t = i < nodes.size() ? nodes[i].first : 0.0;
        const double speed = i < nodes.size() ? nodes[i].second : 0.0;
        text += FormatLengthInCurrentUnits(t, true) + " thickness = " + Printf("%.2f m/min", speed);
        text += i < 3 ? ", " : ".\r\n";
      }
      text += "Cutting speed for actual material thickness:   " + FormatLengthInCurrentUnits(thickness, true) +
              " thickness = " + Printf("%.2f m/min.", v);
    }
    best = std::max(best, v);
  }
  if (report != nullptr) *report = text;
  return best;
}

// Takes the MaxZ of the first matching row for each machine and keeps the greatest; 0 means that
// no row fits. It needs no interpolation, because MaxZ is a limit of the row itself.
double CBeamCutter::GetMaxThickness(TRawMaterial* material, bool perMachine) {
  ZASSERT_TEXT(material != nullptr, "_RawMaterial != NULL");
  CheckTableUsable();
  double best = 0.0;
  for (std::int32_t id : ConsideredMachineIDs())
    for (const TBeamCutterSpeedsRow& row : FRows)
      if (row.Matches(material->GroupCode, material->Code) && (!perMachine || row.MachineID == id)) {
        best = std::max(best, row.MaxZ);
        break;
      }
  return best;
}

double CBeamCutter::GetPartCuttingSpeed(AnsiString* report) {
  TRawMaterial* material = GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "RawMaterial != NULL");
  return GetCuttingSpeed(material->GroupCode, material->Code, true, report, material->Name, GetPartThickness());
}

// Gives the widest cut in mm among the considered machines, so that limits built on it hold for
// whichever of them does the job. Rows are matched by machine and material group alone, not by the
// single material. The table's problem is not raised here: with the rows cleared, each machine
// gets the starting values.
double CBeamCutter::ComputeCutWidth(AnsiString* report) {
  TRawMaterial* material = GetRawMaterial();
  if (material == nullptr) return kCutWidthWithoutMaterial;
  const double beam = InchToMm(GetRealConstant("BeamDiameter"));
  const double thickness = GetPartThickness();
  AnsiString text;
  double best = 0.0;
  for (std::int32_t id : ConsideredMachineIDs()) {
    // A machine without a row takes the starting values, not the machine's before it.
    double minWidth = kStartMinCutWidth, factor = kStartCutWidthFactor;
    for (const TBeamCutterSpeedsRow& row : FRows)
      if (row.MachineID == id && row.MaterialGroup == material->GroupCode) {
        minWidth = row.MinCutWidth;
        factor = row.CutWidthFactor;
        break;
      }
    double width = thickness * factor + minWidth;
    // A cut is never taken as narrower than the beam.
    if (width < beam) width = beam;
    if (report != nullptr)
      text += "Cutting width for actual material of actual thickness:\r\n '" + material->Name + "' @ " +
              FormatLengthInCurrentUnits(thickness, true) + "  = " + FormatLengthInDisplayUnitsDefault(width) + ",\r\n";
    best = std::max(best, width);
  }
  if (report != nullptr) *report = text;
  return best;
}

// True means "no objection", not "can be cut": it is also the answer without a bound machine,
// without a raw material or without a row. The limit is set only when the thickness exceeds it.
bool CBeamCutter::CheckMaxThickness(TShapedMaterial* material, bool& exceeded, double& limit) {
  exceeded = false;
  limit = 0.0;
  IMachineProperties* bound = AnyMachineProperties();
  TRawMaterial* raw = material != nullptr ? material->FRawMaterial : nullptr;
  if (bound == nullptr || raw == nullptr) return true;
  CheckTableUsable();
  TBeamCutterSpeedsRow row;
  if (!FindSpeedsRow(bound->GetMachID(), raw->Code, raw->GroupCode, &row)) return true;
  // The small allowance keeps stock exactly as thick as MaxZ from being refused over rounding.
  if (material->Thickness - 1e-9 > row.MaxZ) {
    exceeded = true;
    limit = row.MaxZ;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- the sheet limits

void CBeamCutter::SetCutWidth(double) { FCutWidth = GetCutWidth(); }

// The larger of half the thickness and 0.65 cut widths. For 10 mm and a cut width of 1.0 that is
// max(5, 0.65) = 5; for 1 mm it is max(0.5, 0.65) = 0.65.
double CBeamCutter::GetMinRadius() { return std::max(GetPartThickness() * 0.5, GetCutWidth() * 0.5 * 1.3); }

double CBeamCutter::GetBoundingRegionThinLimit() { return 2.0 * GetMinRadius(); }

namespace {

// A bound machine's own tolerance, else the greatest the manager gives. It is added to cut widths
// without conversion, unlike the speed property.
double Tolerance(CBeamCutter& machine) {
  if (IMachineProperties* bound = machine.AnyMachineProperties()) return bound->GetFloatProperty(11, true);
  return machine.GetPropertiesManager().GetMaxValue(11, false);
}

}  // namespace

// With a tolerance of 0.1 and a cut width of 1.0, a 10 mm part gives max(1.6, 10.1) = 10.1 and a 1
// mm part max(1.6, 1.4) = 1.6: the radius decides for thick stock, the cut width for thin.
double CBeamCutter::GetInnerRegionThinLimit() {
  const double tolerance = Tolerance(*this);
  return std::max(GetCutWidth() * 1.5 + tolerance, 2.0 * GetMinRadius() + tolerance);
}

double CBeamCutter::GetMinInnerRegionDistance() { return GetCutWidth() + Tolerance(*this); }
double CBeamCutter::GetMinBoundaryDistance() { return GetCutWidth() + Tolerance(*this); }

// ---------------------------------------------------------------- the machine base

void CBeamCutter::MaterialChanged() {
  CSheetMachine::MaterialChanged();
  // Without a material the kept width is 0, not the 1.524 mm that ComputeCutWidth would give.
  FCutWidth = GetRawMaterial() != nullptr ? GetCutWidth() : 0.0;
}

double CBeamCutter::BestEdgeFinish() {
  return SnapRoughnessMicrons(GetPropertiesManager().GetMaxValue(34, false));
}

void CBeamCutter::Prepare() {
  CSheetMachine::Prepare();
  // Without a price file there are no machine values to ask for, so accuracy and finish stay as
  // the base left them.
  if (!FPriceFileLoaded) return;
  FAccuracy = GetPropertiesManager().GetMaxValue(11, false);
  FEdgeFinish = BestEdgeFinish();
}

bool CBeamCutter::LoadFromStream(TStream& stream) {
  const bool stop = CSheetMachine::LoadFromStream(stream);
  // A finish that is no roughness at all (not a number, not above 0) was never specified.
  if (FEdgeFinish != kEdgeFinishNotSpecified && !(std::isfinite(FEdgeFinish) && FEdgeFinish > 0.0))
    FEdgeFinish = kEdgeFinishNotSpecified;
  // Values that are no roughness were turned into "not specified" just before, so they too get the
  // best finish here. Without a price file they remain unspecified.
  if (FEdgeFinish != kEdgeFinishNotSpecified)
    FEdgeFinish = SnapRoughnessMicrons(SnapRoughnessMicroinches(FEdgeFinish));
  else if (FPriceFileLoaded)
    FEdgeFinish = BestEdgeFinish();
  // Worked out anew once the base has read the material, so the width follows the present table
  // rather than the one in use when the file was saved.
  if (GetRawMaterial() != nullptr) FCutWidth = GetCutWidth();
  return stop;
}

void CBeamCutter::AddConstants() {
  CSheetMachine::AddConstants();
  // The default is 0.001 mm expressed in inches, so small that the lower bound in ComputeCutWidth
  // has no effect until a real diameter is given.
  AddConstant("BeamDiameter", "Specs", "Cutter beam diameter", "in", "The spot diameter of beam on actual machine.",
              0.001 / 25.4);
  // The process description reads it for every cut line's lead-in.
  AddConstant("RegionEntryLength", "Specs", "Cut entry length", "in",
              "The lead-in cut from the pierce point to the contour of each cut line.", 0.0);
}

std::unique_ptr<CMachineParams> CBeamCutter::CreateLineParams() { return std::make_unique<CLCMParams>(); }

void CBeamCutter::GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) {
  CSheetMachine::GetSpecifications(lines, purpose);
  TMachineSpecification tolerance;
  tolerance.Name = "Cutting tolerance";
  // DBL_MAX marks an accuracy that was never set and must not reach the length formatter.
  tolerance.Value = FAccuracy == DBL_MAX ? AnsiString("Not specified") : FormatLengthSignificant(FAccuracy, 0);
  tolerance.Flag = 1;
  lines.push_back(tolerance);
  TMachineSpecification finish;
  finish.Name = "Cutting edge surface finish quality";
  finish.Value = FEdgeFinish == kEdgeFinishNotSpecified ? AnsiString("Not specified") : FormatRoughness(FEdgeFinish, true);
  finish.Flag = 1;
  lines.push_back(finish);
}

void CBeamCutter::GetTechFields(std::vector<TTechFieldDef>& fields) {
  CSheetMachine::GetTechFields(fields);
  fields.push_back({"Piercing time, sec", "Time to lift, position head & pierce the workpiece"});
  fields.push_back({"Cutting turn time, sec", "Time added to total cutting time for each sharp corner in the contour"});
}

void CBeamCutter::WriteFabInstructions(CInfoRE& richText) {
  CSheetMachine::WriteFabInstructions(richText);
  IMachinePriceCalculator* calculator = GetPriceCalculator();
  ZASSERT_TEXT(calculator != nullptr, "PriceCalculator != NULL");
  // The run time is written only by a CPriceCalculator; with another calculator the instructions
  // go without it.
  if (auto* priced = dynamic_cast<CPriceCalculator*>(calculator)) priced->WritePartRunTimeToFabInfo();
}

// Adds up the full-depth and the engraved outlines of the top view separately and writes a line
// for each kind. It needs a material, and through GetPartCuttingSpeed it raises the problem of an
// unreadable table.
void CBeamCutter::WriteSpecLines(CInfoRE& richText) {
  CSheetMachine::WriteSpecLines(richText);
  if (GetRawMaterial() == nullptr) return;
  const double speed = GetPartCuttingSpeed(nullptr);
  const double maxSpeed = GetMaxSpeed();
  const double entry = InchToMm(GetRealConstant("RegionEntryLength"));
  const double minRadius = GetMinRadius();
  // A speed of 0 (no row for the material) times nothing.
  auto minutes = [](double metres, double metresPerMinute) {
    return metresPerMinute > 1e-10 ? metres / metresPerMinute : 0.0;
  };
  // The entry is timed as a path of ten smallest radii: 5 mm gives 0.05 m, which at 2 m/min takes
  // 0.025 minutes.
  const double entryMinutes = minutes(minRadius / 1000.0 * 10.0, speed);
  int cutLines = 0, engravedLines = 0;
  double cutLength = 0.0, cutHours = 0.0, engravedLength = 0.0, engravedHours = 0.0, engravingSpeed = 0.0;
  if (CMachineDrawingContainer* top = TopViewOfDesign(FOwner->GetDesign())) {
    const CMachineDrawingContainer::TQueryBatch batch(*top);
    const std::uint8_t code = GetMTT();
    for (int i = 0; i < top->GetRegionCount(code); ++i) {
      CDrawingPrim* region = top->GetRegion(code, i);
      if (region == nullptr) continue;
      const double length = region->GetLength();
      CSheetParams* params = SheetParamsOfItem(region);
      if (params != nullptr && params->GetCutKind() == kPartialDepthCut) {
        // A shallower cut goes faster in proportion: 2 m/min at a depth fraction of 0.25 gives 8,
        // then capped at the machine's speed. A fraction near zero takes that top speed directly
        // instead of dividing.
        double lineSpeed = params->GetDepthFraction() > 1e-10 ? speed / params->GetDepthFraction() : maxSpeed;
        if (maxSpeed + 1e-9 < lineSpeed) lineSpeed = maxSpeed;
        ++engravedLines;
        engravedLength += length;
        engravedHours += minutes(length / 1000.0, lineSpeed) / 60.0;
        engravingSpeed = lineSpeed;
        // Engraved lines must not reach the code below, which would add a lead-in and count them
        // as cut through.
        continue;
      }
      double lead = entry;
      // A region of one item is judged by that item, so that a lone circle is recognised inside a
      // region as well.
      CDrawingPrim* only = region->GetItemsCount() == 1 ? region->GetItem(0) : region;
      // Small holes get no lead-in: with a smallest radius of 5 mm, a circle of radius 8 is below
      // 10 and is counted by its outline alone.
      if (auto* circle = dynamic_cast<CCircle*>(only); circle != nullptr && circle->Radius < 2.0 * minRadius) lead = 0.0;
      ++cutLines;
      cutLength += length + lead;
      cutHours += minutes((length + lead) / 1000.0, speed) / 60.0;
    }
  }
  richText.AddLine("Cut entry: " + std::to_string(cutLines) + " X " + FormatDurationHours(entryMinutes / 60.0) + " = " +
                   FormatDurationHours(cutLines * entryMinutes / 60.0) + ";");
  char buffer[256];
  if (cutLines > 0) {
    std::snprintf(buffer, sizeof buffer, "Cutting: %d line(s) -> %.3f m @ %.2f m/min = %s;", cutLines, cutLength / 1000.0,
                  speed, FormatDurationHours(cutHours).c_str());
    richText.AddLine(buffer);
  }
  if (engravedLines > 0) {
    std::snprintf(buffer, sizeof buffer, "Engraving: %d line(s) -> %.3f m @ %.2f m/min = %s;", engravedLines,
                  engravedLength / 1000.0, engravingSpeed, FormatDurationHours(engravedHours).c_str());
    richText.AddLine(buffer);
  }
}

bool CBeamCutter::IsRawMaterialAppropriate(TRawMaterial* material) {
  ZASSERT_TEXT(material != nullptr, "_RawMaterial != NULL");
  // Lead and tin are refused by name, even when the table has a row for them.
  if (NameHasWord(material->Name, "Lead") || NameHasWord(material->Name, "Tin")) return false;
  for (const TBeamCutterSpeedsRow& row : FRows)
    if (row.Matches(material->GroupCode, material->Code)) return true;
  return false;
}

// Stricter than IsRawMaterialAppropriate, which accepts a row of any machine: here the row is
// looked up under the ID of each considered machine.
bool CBeamCutter::IsRawMaterialAvailable(TRawMaterial* material) {
  ZASSERT_TEXT(material != nullptr, "_RawMaterial != NULL");
  // Without a bound machine, the question is whether any machine of the kind takes it.
  for (std::int32_t id : ConsideredMachineIDs())
    if (FindSpeedsRow(id, material->Code, material->GroupCode)) return true;
  return false;
}

bool CBeamCutter::IsShapedMaterialAcceptable(TShapedMaterial* material, bool useBoundFabricator) {
  ZASSERT_TEXT(material != nullptr, "_ShapedMaterial != NULL");
  if (!CSheetMachine::IsShapedMaterialAcceptable(material, useBoundFabricator)) return false;
  TRawMaterial* raw = material->FRawMaterial;
  if (raw == nullptr) return false;
  const double maxSpeed = InchToMeter(GetPropertiesManager().GetMaxValue(38, false));
  const double speed = GetCuttingSpeed(raw->GroupCode, raw->Code, false, nullptr, raw->Name, material->Thickness);
  // Written as a negation so that a speed that is not a number is refused along with 0.
  if (!(speed > 0.0001) || speed > maxSpeed + 1e-9) return false;
  double width = 0.0, length = 0.0;
  GetPlanSize(width, length);
  const CMaterialShape stock(0, material->Width, material->Length, material->Thickness, 1);
  // The part takes the stock's own thickness, so that only its plan size decides whether a piece
  // fits.
  const CMaterialShape part(0, width, length, material->Thickness, 1);
  if (CMaterialShape::CountPiecesFitting(stock, part) == 0) return false;
  return material->ShapeKind == 1 || material->ShapeKind == 2;
}

// ---------------------------------------------------------------- the stock chooser

std::uint8_t CBeamCutterShapeChooser::CheckShapedMaterial(TShapedMaterial& material) {
  // CanCutThickness reads the raw material without a test of its own, so this check has to come
  // first.
  ZASSERT_TEXT(material.FRawMaterial != nullptr, "MaterialShape->RawMaterial != NULL");
  if (!CanCutThickness(material)) return kStockNotAcceptable;
  double width = 0.0, length = 0.0;
  FFabMachine->GetPlanSize(width, length);
  const CMaterialShape stock(0, material.Width, material.Length, material.Thickness, 1);
  const CMaterialShape part(0, width, length, material.Thickness, 1);
  if (CMaterialShape::CountPiecesFitting(stock, part) == 0) return kStockNotAcceptable;
  if (material.ShapeKind != 1 && material.ShapeKind != 2) return kStockNotAcceptable;
  auto* beam = dynamic_cast<CBeamCutter*>(FFabMachine);
  // The speed test alone cannot refuse thick stock, because beyond the last column the
  // interpolation keeps that column's speed: with columns up to 20 mm, 30 mm still gets the speed
  // of 20. MaxZ sets the real limit, here from each machine's own rows.
  if (beam != nullptr && beam->GetMaxThickness(material.FRawMaterial, true) + 1e-9 < material.Thickness)
    return kStockNotAcceptable;
  return kStockAcceptable;
}

// Compares the table's speed with the limit of the bound machine. If the table gives 6, the bound
// machine reaches 5 and the fastest one 8, GetCuttingSpeed returns 6 and the stock is refused. A
// machine that is no beam cutter passes.
bool CBeamCutterShapeChooser::CanCutThickness(TShapedMaterial& material) {
  auto* beam = dynamic_cast<CBeamCutter*>(FFabMachine);
  if (beam == nullptr) return true;
  const double maxSpeed = beam->GetMaxSpeed();
  TRawMaterial* raw = material.FRawMaterial;
  const double speed = beam->GetCuttingSpeed(raw->GroupCode, raw->Code, false, nullptr, raw->Name, material.Thickness);
  return speed > 1e-9 && speed <= maxSpeed + 1e-9;
}
