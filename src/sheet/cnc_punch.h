// The CNC turret punch (type code 16, machine-type ID 23, "Punch CNC"): a sheet machine that
// makes every line by strokes of round or rectangular tools from the fabricators' catalogue. It
// owns that catalogue (read once, when the kind is made, from the price file), knows the
// accuracy of one punch and of punch placement, the smallest radius it punches, its named
// constants, specification lines and capability fields. Its line parameters carry nothing and
// store nothing; its operation assigner assigns nothing; its simulator is a view of the punching
// table that the property panel shows. The stock chooser adds the press force to the sheet test.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "machines/machine_simulator.h"
#include "sheet/cnc_punch_tools.h"
#include "sheet/sheet_machine.h"
#include "sheet/sheet_params.h"
#include "sheet/sheet_shape_chooser.h"

class CCNCPunch;
class CCNCPunchOperationParams;
class CCNCPunchParams;

// The stock margin of the turret on each plan size (inches): the skeleton around the part.
inline constexpr double kCNCPunchStockMarginInch = 0.25;
// The fabricator machine properties the CNC punch reads.
inline constexpr int kPunchPlacementToleranceProperty = 11;
inline constexpr int kPressTonnageProperty = 31;
inline constexpr int kSecondsPerHitProperty = 36;
inline constexpr int kPlasticsAllowedProperty = 48;
inline constexpr int kSmallestPunchRadiusProperty = 49;
inline constexpr int kShortestPunchStraightProperty = 50;

// The pages of the CNC punch's property panel that its line parameters, operation parameters
// and simulator hand out. The property panels of the sheet machines fill it; until they do the
// machine has no panel and every hand-out is null.
class ICNCPunchPanels {
public:
  virtual ~ICNCPunchPanels() = default;
  // The (empty) page of a line's parameters.
  virtual TControlRef ShowParams(CCNCPunchParams& params) = 0;
  // The punching of the region that owns the operation parameters.
  virtual TControlRef ShowRegionOperations(CCNCPunchOperationParams& params) = 0;
  // The punching of every CNC punch region of the simulated view, with the totals.
  virtual TControlRef ShowAllOperations() = 0;
  // Puts the simulator's page back on its tab.
  virtual void ReturnSimulatorPanel() = 0;
};

// The operation parameters of a CNC punch line: no operations of their own, never stored.
class CCNCPunchOperationParams : public CMachineOperationParams {
public:
  explicit CCNCPunchOperationParams(TComponent* owner = nullptr) : CMachineOperationParams(owner) {}
  const char* ClassName() const override { return "CCNCPunchOperationParams"; }
  void SetDefaults() override {}
  // The punching page of the property panel, filled for the owning line; null without a panel.
  void* GetPropertiesPanel() override;
};

// The line parameters of the CNC punch: a through cut that writes, reads and copies nothing, so
// a line read from a design always comes back with fresh parameters.
class CCNCPunchParams : public CSheetParams {
public:
  explicit CCNCPunchParams(TComponent* owner = nullptr) : CSheetParams(owner) {}
  const char* ClassName() const override { return "CCNCPunchParams"; }

  void WriteData() override {}
  void ReadData() override {}
  void SetDefaults() override {}
  void Assign(TComponent*) override {}
  // A punched line is always a through cut whose settings were never given.
  bool IsUnset() override { return true; }
  void SetThroughCut(bool) override {}
  void SetZeroDepth(double) override {}
  void SetDepth(double, double) override {}
  void SetSecondFraction(double, double) override {}
  // Made on the first request and owned by these parameters; the same object afterwards.
  CMachineOperationParams* GetOperationParams() override;
  // The operation parameters of a CNC punch line are never stored.
  void SaveOperationParams(TStream*) override {}
  void LoadOperationParams(TStream*) override {}
  // The CNC punch panel's (empty) parameters page; null without a panel.
  void* GetPropertiesPanel() override;
};

// Registers CCNCPunchParams and CCNCPunchOperationParams with the streamed classes (once).
void RegisterCNCPunchParamsClasses();
// Registers the CNC punch as the kind of code 16, with its parameter classes.
void RegisterCNCPunchKind();

// The operation assigner of the CNC punch: it takes the design's Top view and assigns nothing.
class CCNCPunchOperationAssigner : public IOperationAssigner {
public:
  explicit CCNCPunchOperationAssigner(CMachineTool& machine) : FMachine(machine) {}
  void AssignOperations(std::int32_t argument) override;
  CMachineDrawingContainer* GetCurrentContainer() const { return FCurrentContainer; }

private:
  CMachineTool& FMachine;
  CMachineDrawingContainer* FCurrentContainer = nullptr;
};

// The simulator of the CNC punch animates nothing: it hands out the panel's punching table.
class CCNCPunchSimulator : public CMachineSimulator {
public:
  explicit CCNCPunchSimulator(CMachineTool& owner) : CMachineSimulator(owner) {}
  TControlRef TakeControlPanel() override;
  void ReturnControlPanel() override;
  void Prepare() override {}
};

// The stock chooser of the CNC punch: the sheet test, then the press must shear the sheet's
// material at its thickness.
class CCNCPunchShapeChooser : public CSheetShapeChooser {
public:
  using CSheetShapeChooser::CSheetShapeChooser;
  // The sheet answer when it is not 0; else 1 for a material without a shear strength or one
  // the press (property 31 of the bound fabricator machine, or the largest of the enabled
  // ones) cannot shear: force + 0.0001 < shear strength (psi) x thickness (inches) x 19.
  std::uint8_t CheckShapedMaterial(TShapedMaterial& material) override;
};

class CCNCPunch : public CSheetMachine {
public:
  CCNCPunch(IMachineOwner& owner, std::int32_t mti);
  ~CCNCPunch() override;

  // The base steps, then what the price file gives: the accuracy of one punch, the catalogue,
  // the smallest radius and the placement tolerance.
  void AfterConstruction() override;

  AnsiString GetProcessName() override { return "CNC Punching"; }
  AnsiString GetProcessParticiple() override { return "CNC punched"; }
  AnsiString GetSubstituteMachinesText() override { return FAlternativeMachines; }
  void InitAppropriateColumn() override;
  void AddConstants() override;
  std::unique_ptr<CMachineParams> CreateLineParams() override;
  CMachineSimulator* CreateSimulator() override;
  // The base capacity test, then only plate and sheet (stock kinds 1 and 2).
  bool IsShapedMaterialAcceptable(TShapedMaterial* material, bool useBoundFabricator) override;
  // 0.25 inch on each plan size, the thickness unchanged.
  void AdjustStockShape(CMaterialShape& result, const CMaterialShape& shape) override;
  // A punched line has no cut kind to tell.
  AnsiString GetLineKindText(CMachineDrawingPrim*) override { return AnsiString(); }
  double GetMinInnerRegionDistance() override { return GetPartThickness(); }
  double GetMinBoundaryDistance() override { return GetPartThickness() * 0.5; }
  // The sheet lines; the two tolerances except for the plan export; for the cost breakdown and
  // the fabricator information the hits per piece (or per set).
  void GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) override;
  void GetTechFields(std::vector<TTechFieldDef>& fields) override;

  // The catalogue; null without a price file.
  CCNCPunchToolsLibrary* GetToolsLibrary() const { return FToolsLibrary.get(); }
  // The catalogue, or the price file's error when there is none to punch with.
  CCNCPunchToolsLibrary& RequireToolsLibrary();
  double GetToleranceOfSinglePunch() const { return FToleranceOfSinglePunch; }
  double GetToleranceOfPunchPlacement() const { return FToleranceOfPunchPlacement; }
  void SetToleranceOfPunchPlacement(double mm) { FToleranceOfPunchPlacement = mm; }
  // The accuracy of nibbling a curve (mm), the price file's error when it is not above 0.
  double GetRoundShapesAccuracy();
  // The press tonnage the punching is computed for: the bound fabricator machine's property 31,
  // or without one the largest of the enabled machines.
  double GetPressTonnage();
  // Whether the part's first view holds more than one separate piece.
  bool HasSeveralPieces();

private:
  std::unique_ptr<CCNCPunchToolsLibrary> FToolsLibrary;
  std::unique_ptr<CCNCPunchSimulator> FSimulator;
  double FToleranceOfSinglePunch = 0.0;     // mm
  double FToleranceOfPunchPlacement = 0.0;  // mm
};
