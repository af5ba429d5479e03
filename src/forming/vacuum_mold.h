// Vacuum molding: the customer draws the mold (heights, near edges and side angles per line, as
// for a milled part) and the part is a plastic sheet heated and drawn over or into it. The shop
// knows it as one composite machine (type code 7) made of the forming run (machine-type ID 11,
// "VacuumMoldingRun"), which forms the sheets, and the mold (ID 12, "VacuumMoldingTool"), which
// the mill machines like a milled part and which may hold several copies of the design, so that
// one sheet gives a set of parts.
//
// The geometry a sheet of copies needs (the copy's footprint, the sheet, the copies on it, the
// base plate of a multi-copy mold) is shared by the experts, the price calculators, the die
// cutter and the panel. Lengths are millimetres unless a name says otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "machines/fabrication_machine.h"
#include "machines/part_facts.h"
#include "machines/tool_machine.h"
#include "mill/mill_params.h"

class CMill;
class CMachineSimulator;

inline constexpr const char* kVacMoldControlsFormClass = "TVacMoldControlsForm";
inline constexpr const char* kVacMoldRunSection = "VacuumMoldingRun";
inline constexpr const char* kVacMoldToolSection = "VacuumMoldingTool";
inline constexpr std::int32_t kVacMoldRunMTI = 11;
inline constexpr std::int32_t kVacMoldToolMTI = 12;
// The block of the design file after the halves' blocks: the tag with its zero byte, the word
// 10, the repeat count and the process type.
inline constexpr char kVacMoldTag[] = "VM1.9";
inline constexpr std::int32_t kVacMoldTagBytes = 6;
inline constexpr std::int32_t kVacMoldBlockWord = 10;
// The fabricator properties of the forming machine: the two sides of the largest sheet it forms
// (mm), and the clamping margin needed around the formed area on each side (inches).
inline constexpr int kFormingSheetSide1Property = 8;
inline constexpr int kFormingSheetSide2Property = 9;
inline constexpr int kClampMarginProperty = 35;
// The process types of the forming run.
inline constexpr std::int32_t kPositiveMolding = 0;
inline constexpr std::int32_t kNegativeMolding = 1;
// The repeat counts the panel offers.
inline constexpr std::int32_t kMinRepeatCount = 1;
inline constexpr std::int32_t kMaxRepeatCount = 100;

// "Positive (male)" or "Negative (female)"; a type outside 0..1 is negative.
AnsiString VacMoldProcessTypeText(std::int32_t processType);
// A stored or typed process type held to 0..1 (anything else is negative molding).
std::int32_t ValidVacMoldProcessType(std::int32_t processType);
// "set of <n> parts".
AnsiString SetOfPartsText(std::int32_t repeatCount);
// The formed sheets for the parts to make: ceil(parts / copies per sheet); a repeat count
// below 1 counts as 1.
std::int32_t VacMoldSheetCount(std::int32_t partsToMake, std::int32_t repeatCount);
// t x min(1, sheet area / formed area); t when the formed area is not positive.
double FormedWallThickness(double thickness, double sheetArea, double formedArea);
// The allowance of the mold around the trim line: max(2 x margin, k x mold height), k 2 for a
// sheet thicker than 1.0001 mm, else 1.
double VacMoldToolAllowance(double toolMargin, double moldHeight, double sheetThickness);

// The footprint of one copy of length x width whose formed surface is formedArea: grown evenly
// when the formed wall would be thinner than minWall (by the positive root s of
// s² + (L + W)s + (LW - A') = 0, A' = A x minWall / t), never smaller than the mold's footprint.
struct TCopyFootprint {
  double Length = 0.0;
  double Width = 0.0;
};
TCopyFootprint VacMoldCopyFootprint(double length, double width, double formedArea, double thickness,
                                    double minWall, bool hasTopLines, double toolLength, double toolWidth);

// The plate a multi-copy mold stands on, for copies of copyLength x copyWidth on a sheet of
// sheetSide1 x sheetSide2 and a margin: copies in rows along the sheet's longer side, then cut
// to the sheet. A copy longer than the sheet cannot be made on it: EPriceCalculation, which
// fails the price of the record and lets the program go on.
struct TBasePlate {
  double Length = 0.0;
  double Width = 0.0;
};
TBasePlate VacMoldBasePlate(double sheetSide1, double sheetSide2, double copyLength, double copyWidth,
                            std::int32_t repeatCount, double margin);

class CVacMoldRun;
class CVacMoldTool;

// The part's facts the sheet geometry reads (its formed surface area), computed with the progress
// window's text when asked. The start-up installs the works object's part; without one the
// pricing job's facts are read (no progress text).
using TVacMoldPartFacts = std::function<TPartProperties(bool showProgress)>;
TVacMoldPartFacts SetVacMoldPartFacts(TVacMoldPartFacts facts);
TPartProperties VacMoldPartFacts(bool showProgress);

// The parameters of a vacuum-mold line: those of a mill line and one byte no operation reads.
class CVacMoldParams : public CMillParams {
public:
  explicit CVacMoldParams(TComponent* owner = nullptr) : CMillParams(owner) {}
  const char* ClassName() const override { return "CVacMoldParams"; }
  void Assign(TComponent* source) override;
  void WriteData() override;
  void ReadData() override;

  std::uint8_t FReserved = 0;
};
void RegisterVacMoldParamsClass();

class CVacMold : public CRunAndToolFabricationMachine {
public:
  CVacMold(IMachineOwner& owner, std::int32_t mti);

  AnsiString GetProcessName() override { return "Vacuum molding"; }
  AnsiString GetProcessParticiple() override { return "vacuum molded"; }
  // The halves' blocks, then the tag, the word 10, the repeat count and the process type.
  void SaveToStream(TStream& stream) override;
  // A stream without the tag is left where the halves' blocks ended; a block of a version this
  // program does not know is reported and skipped, never past the stream's end.
  bool LoadFromStream(TStream& stream) override;
  std::unique_ptr<CMachineParams> CreateLineParams() override { return std::make_unique<CVacMoldParams>(); }

  CVacMoldRun* GetRun() const;
  CVacMoldTool* GetTool() const;

  std::array<char, kVacMoldTagBytes> FTag{};

protected:
  void CreateSubMachines() override;
};

class CVacMoldRun : public CRunFabricationMachine {
public:
  CVacMoldRun(IMachineOwner& owner, std::int32_t mti);

  // ---- the machine base
  AnsiString GetProcessName() override { return "Vacuum molding run"; }
  void InitAppropriateColumn() override;
  void AddConstants() override;
  // "Process type" and "Repeat count", which the fabricator information, the specification
  // lines and the pricing information show.
  void GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) override;
  // With one copy per sheet the base texts; otherwise in sets of parts.
  AnsiString GetMachiningCaption() override;
  AnsiString GetPartUnitText() override;
  AnsiString GetPartUnitNote() override;
  void GetTechFields(std::vector<TTechFieldDef>& fields) override;
  // The mill gives the mold's regions their heights.
  void ProcessRegions(CCollectionDrawingContainer* collection, std::uint8_t mode) override;
  // The largest height of the Top view's vacuum-mold regions (the undefined height without one).
  double GetPartHeight() override;
  bool IsShapedMaterialAcceptable(TShapedMaterial* material, bool useBoundFabricator) override;
  // The stock bought is the raw sheet the mold's copies are formed from, as thick as the blank.
  void CalcStockShape(CMaterialShape& shape) override;
  // One part's blank is cut from the formed sheet: sheet-thick, with the clamped rim on each side.
  void GetPartBlockShape(CMaterialShape& shape) override;

  // ---- the run's own operations
  std::int32_t GetRepeatCount();
  AnsiString GetSetOfPartsText() { return SetOfPartsText(GetRepeatCount()); }
  // The formed sheets for the quantity with rejects.
  std::int32_t GetSheetCount();
  double GetSheetThickness();
  // Inches: property 35 of the bound machine, else the largest over the fabricators.
  double GetClampMargin();
  // The forming sheet: the bound record's properties 8 and 9, else the last enabled forming
  // machine of the fabricators (the first when none is enabled). False without any.
  bool GetSheetSize(double& side1, double& side2);
  // Copies of the footprint tiled on the sheet.
  static std::int32_t CountCopiesOnSheet(double side1, double side2, double copyLength, double copyWidth);
  // The sheet area one copy needs for a formed surface (mm²): the part grown for the least wall,
  // never smaller than the mold.
  void GetCopyFootprint(double formedArea, double& length, double& width);
  // The copies of one part on the forming sheet, and whether the mold's copies fit; the wall is
  // the sheet's thickness stretched over the mold's copies' formed surface.
  bool FitCopiesOnSheet(double& sheetLength, double& sheetWidth, std::int32_t* copies, bool showProgress,
                        double& wallThickness);
  // The same with the sheet grown by the clamping margins on every side: the raw sheet bought.
  bool FitCopiesOnRawSheet(double& sheetLength, double& sheetWidth, std::int32_t* copies, bool showProgress,
                           double& wallThickness);

  std::int32_t FProcessType = kNegativeMolding;
  double FMaxDrawRatio = 2.0;
  CVacMoldTool* FTool = nullptr;  // the composite's mold
};

// A mold tool that lends itself to the mill for a simulation: the simulation's end hands it back.
class IMillSimulatedMold {
public:
  virtual ~IMillSimulatedMold() = default;
  virtual void EndSimulation() = 0;
};

class CVacMoldTool : public CToolFabricationMachine, public IMillSimulatedMold {
public:
  CVacMoldTool(IMachineOwner& owner, std::int32_t mti);
  ~CVacMoldTool() override;

  AnsiString GetProcessName() override { return "Vacuum molding tool"; }
  void InitAppropriateColumn() override;
  void AddConstants() override;
  // The mill plans the mold for type 7 while the mold is lent to it.
  bool AssignOperations(std::int32_t argument) override;
  // The largest height of the mold's Top-view regions, from 0.
  double GetPartHeight() override;
  // The mill's simulator, the mold lent to the mill until EndSimulation; null without a mill.
  CMachineSimulator* CreateSimulator() override;
  // The simulator of the mold stopped: the mold comes back from the mill.
  void EndSimulation() override;
  // The die cutter's part (the trim line) grown by the allowance on each side.
  void GetToolFootprint(double& length, double& width);
  // The plate that holds copies of the part (the mold's repeat count, or the copies asked) on
  // the forming sheet, with a margin (mm) around them; EPriceCalculation when a copy is longer
  // than the sheet.
  TBasePlate GetBasePlateSize(double margin, std::int32_t copies = -1);

  // Lending outlasts a call only for a simulation; a planning run lends for its own scope.
  void LendToMill();
  void ReturnFromMill();
  bool IsLentToMill() const { return FLoan != nullptr; }

  std::int32_t FRepeatCount = 1;
  double FToolBaseThickness = 1.0;
  CVacMoldRun* FRun = nullptr;  // the composite's run

private:
  std::unique_ptr<class CMillLoan> FLoan;
};

// The simulation-end callback of the mill simulator (installed at start-up): a simulation of a
// mold (owner type 7, the vacuum mold, or 20, the injection mold) ended, so the mold tool that
// lent itself takes its settings back.
void EndMoldSimulation(std::uint8_t ownerType);
// The mill's simulator for a mold lent to the mill: the mill plans the mold for its type
// afresh, the simulator names the mold's type as its owner, and its end (EndMoldSimulation)
// hands the mold back; when the mill has no mill simulator the mold comes back at once.
// Simulations run on the main thread, one at a time.
CMachineSimulator* SimulateMoldOnMill(CMill& mill, std::uint8_t ownerType, IMillSimulatedMold& mold);
// The mold's machine goes: no simulation end reaches it any more.
void ForgetSimulatedMold(IMillSimulatedMold& mold);

// The mold lent to the mill: the mill takes the mold's material, process, record and price-file
// IDs for the life of the loan and gets its own back on every exit, an exception included. A
// design that had no unsaved changes before the loan has none after it, unless something else
// changed it meanwhile.
class CMillLoan {
public:
  CMillLoan(CMachineTool& mold, CMill& mill, std::int32_t mti);
  ~CMillLoan();
  CMillLoan(const CMillLoan&) = delete;
  CMillLoan& operator=(const CMillLoan&) = delete;

private:
  struct TState;
  CMill& FMill;
  IMachineOwner& FOwner;
  bool FWasModified;
  std::unique_ptr<TState> FSaved;
};

// The mill of the mold's shop; null when the shop has none.
CMill* ShopMill(IMachineOwner& owner);
// The largest line height of a machine type's regions in the design's Top view, from start.
double LargestTopRegionHeight(CCollectionDrawingContainer* design, std::uint8_t type, double start);
// A property of the machine's bound fabricator machine (demanded or not), else its largest value
// over the fabricator machines of the price-file ID (0 without any).
double BoundOrLargestProperty(CMachineTool& machine, std::int32_t mti, int property, bool demand);
