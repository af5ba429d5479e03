// The machines that cut sheet with a beam travelling along the lines (laser, water jet, and the
// wire EDM after them): the per-material cutting data of the kind's speeds table in the price
// file, read by fabricator machine, material group or raw material and thickness. From it follow
// the cutting speed, the width of the cut, the smallest radius and the thin and distance limits,
// the largest thickness a fabricator's machine cuts, whether a material or a stock sheet can be
// cut, and the beam machines' specification lines and process description.
//
// The table is read once, when the kind is made, into rows kept in memory: lookups never move a
// shared cursor, so the validation and price threads may ask at the same time. A table whose
// speed columns cannot be used (fewer than two, more than 14, a column without "MM") is the price
// file's error, raised when the speeds are asked for, never a fatal stop.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "sheet/sheet_machine.h"
#include "sheet/sheet_params.h"
#include "sheet/sheet_shape_chooser.h"

class TDataTable;
class TRawMaterial;
class TShapedMaterial;

// One per-thickness column of a speeds table ("CUTSPEEDAT_<n>MM").
struct TBeamCutterFieldPerThicknessDef {
  std::int32_t Thickness = 0;  // mm, the number in the column name
  AnsiString Name;             // as the table spells it
  std::int32_t Index = 0;      // position in its set
  double Value = 0.0;          // in the row last interpolated
};

// One row of a speeds table: a fabricator machine and a material, with the values of the
// kind's per-thickness columns in column order.
struct TBeamCutterSpeedsRow {
  std::int32_t MachineID = 0;
  std::int32_t MaterialGroup = 0;
  std::int32_t RawMaterialID = 0;
  double MaxZ = 0.0;            // mm
  double MinCutWidth = 0.0;     // mm
  double CutWidthFactor = 0.0;  // per mm of thickness
  std::vector<double> Speeds;   // metres per minute, one per speed column

  bool Matches(std::int32_t group, std::int32_t code) const { return MaterialGroup == group || RawMaterialID == code; }
};

// The first row of the machine for the material: its own code or its group's.
template <class TRow>
bool FindMachineMaterialRow(const std::vector<TRow>& rows, std::int32_t machineID, std::int32_t code,
                            std::int32_t group, TRow* row) {
  for (const TRow& candidate : rows) {
    if (candidate.MachineID != machineID || !candidate.Matches(group, code)) continue;
    if (row != nullptr) *row = candidate;
    return true;
  }
  return false;
}

// The most speed columns a table may have.
inline constexpr int kMaxSpeedColumns = 14;

// The line parameters of the beam cutters: the sheet parameters under their own stored class.
class CLCMParams : public CSheetParams {
public:
  explicit CLCMParams(TComponent* owner = nullptr) : CSheetParams(owner) {}
  const char* ClassName() const override { return "CLCMParams"; }
};

// Registers CLCMParams with the streamed classes, so that designs with beam-cutter lines load.
void RegisterLCMParamsClass();

class CBeamCutter : public CSheetMachine {
public:
  CBeamCutter(IMachineOwner& owner, std::int32_t mti);
  ~CBeamCutter() override;

  // Opens the speeds table (when the shop has a price file) before the base steps.
  void AfterConstruction() override;

  // ---- the kind's cutting data
  virtual AnsiString GetSpeedsTableName() = 0;
  virtual void LoadSpeedsTableColumns();
  // Metres per minute at the thickness (mm): the largest over the machines considered (the
  // bound one, or every one of the kind), each clamped to [0, the fastest slew speed]; 0 when
  // no machine has a row for the material. With perMachine a machine reads only its own rows.
  // The report, when given, receives the explanation.
  virtual double GetCuttingSpeed(std::int32_t group, std::int32_t code, bool perMachine, AnsiString* report,
                                 const AnsiString& materialName, double thickness);
  // The largest "MaxZ" (mm) of the rows matching the material; 0 when none does.
  virtual double GetMaxThickness(TRawMaterial* material, bool perMachine);

  // The speed for the part's material and thickness, per machine.
  double GetPartCuttingSpeed(AnsiString* report);
  // The width of the cut (mm): 1.524 without a material.
  double ComputeCutWidth(AnsiString* report);
  // The row of the bound machine matching the stock's material; false with the limit when the
  // stock is thicker than its "MaxZ".
  bool CheckMaxThickness(TShapedMaterial* material, bool& exceeded, double& limit);
  // A row of the machine matching the material (a copy, safe from other threads).
  bool FindSpeedsRow(std::int32_t machineID, std::int32_t code, std::int32_t group, TBeamCutterSpeedsRow* row = nullptr);
  // The row of the bound machine for the part's material.
  bool PositionTables(TBeamCutterSpeedsRow* row = nullptr);
  // The clamped piecewise-linear value of the row's columns at the thickness; the set's values
  // take the row's.
  double InterpolateAtThickness(const TBeamCutterSpeedsRow& row, std::vector<TBeamCutterFieldPerThicknessDef>& set,
                                double thickness);
  // The fastest slew (property 38) in metres per minute: the bound machine's, else the largest
  // over the enabled machines of the kind.
  double GetMaxSpeed();

  const std::vector<TBeamCutterFieldPerThicknessDef>& GetSpeedColumns() const { return FSpeedColumns; }
  std::vector<TBeamCutterSpeedsRow> GetSpeedsRows();

  // ---- the sheet machine
  double GetCutWidth() override { return ComputeCutWidth(nullptr); }
  void SetCutWidth(double) override;
  double GetMinRadius() override;
  double GetBoundingRegionThinLimit() override;
  double GetInnerRegionThinLimit() override;
  double GetMinInnerRegionDistance() override;
  double GetMinBoundaryDistance() override;

  // ---- the machine base
  void MaterialChanged() override;
  void Prepare() override;
  bool LoadFromStream(TStream& stream) override;
  void AddConstants() override;
  std::unique_ptr<CMachineParams> CreateLineParams() override;
  void GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) override;
  void GetTechFields(std::vector<TTechFieldDef>& fields) override;
  // The base text, then the price calculator's run-time lines.
  void WriteFabInstructions(CInfoRE& richText) override;
  // The base lines, then the cut entries, cutting and engraving of the Top view.
  void WriteSpecLines(CInfoRE& richText) override;
  // Some row of the table matches the material; a material named with the word "Lead" or "Tin"
  // never does.
  bool IsRawMaterialAppropriate(TRawMaterial* material) override;
  // The bound machine has a row for the material (without one bound: some machine of the kind).
  bool IsRawMaterialAvailable(TRawMaterial* material) override;
  // The capacity test, a cutting speed at the stock's thickness, and one part fitting the stock.
  bool IsShapedMaterialAcceptable(TShapedMaterial* material, bool useBoundFabricator) override;

protected:
  // The fabricator machines a lookup considers: the bound one, or every one of the kind.
  std::vector<std::int32_t> ConsideredMachineIDs();
  // Property 34 (microinches) of the enabled machines, largest, snapped to a grade in microns.
  double BestEdgeFinish();
  // The columns of the table starting with the prefix; a problem goes to FTableProblem.
  void CollectThicknessColumns(const AnsiString& prefix, std::vector<TBeamCutterFieldPerThicknessDef>& set);
  // Raises the price file's error of a damaged speeds table.
  void CheckTableUsable();

  std::unique_ptr<TDataTable> FSpeedsTable;
  std::vector<TBeamCutterFieldPerThicknessDef> FSpeedColumns;
  std::vector<TBeamCutterSpeedsRow> FRows;
  AnsiString FTableProblem;
  std::mutex FColumnsMutex;  // the set's last values
};

// The stock chooser of the beam cutters: the stock must be cut at a speed the machines reach,
// hold at least one part and be no thicker than the machines cut the material.
class CBeamCutterShapeChooser : public CSheetShapeChooser {
public:
  using CSheetShapeChooser::CSheetShapeChooser;
  std::uint8_t CheckShapedMaterial(TShapedMaterial& material) override;
  virtual bool CanCutThickness(TShapedMaterial& material);
};

// Whether the name holds the word (letters on neither side).
bool NameHasWord(const AnsiString& name, const AnsiString& word);
