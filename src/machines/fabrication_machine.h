// The machines that make the part from drawn lines: their line parameters and panel traffic,
// line styles, extents and stock shapes, material and stock-size tests, accuracy values and
// their place among the part's machines. A run machine works without tooling of its own; a
// run-and-tool machine is a composite of a run machine and a tool machine and forwards to them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/abstract_drawing_prim.h"
#include "machines/machine_tool.h"
#include "machines/material_shape.h"
#include "machines/shape_chooser.h"

class CDrawingContainer;
class CGroup;
class CMachineDrawingContainer;

// The property rows the line-properties dialog shows for one class of primitive: codes in
// display order, then zeros.
using TPrimitiveCodes = std::array<std::int32_t, 20>;

class CFabricationMachine : public CMachineTool {
public:
  CFabricationMachine(IMachineOwner& owner, std::int32_t mti);

  // The base steps, then Prepare.
  void AfterConstruction() override;

  // The colour of the machine's lines (GetColor), the accuracy values the fabricators offer,
  // and the extents cache the part holds over a long computation.
  // Property 11 or 12 over the enabled records, sorted, adjusted, each value once (1e-9).
  void GetDistinctPropertyValues(int propertyIndex, std::vector<double>& values);
  // How curved the delivered sheet may be, as a specification line: the mean radius of a roll
  // for polycarbonate thin enough to come from one, else "CurvatureCoef" x the thickness.
  // Purpose 1 (fabricator information) has its own caption and the short unit "m".
  void AddSheetCurvatureSpec(std::uint8_t purpose, TMachineSpecification& line);
  void BeginExtentsCache();
  void EndExtentsCache();

  // ---- overrides of the base
  TMachineToolTypes GetMTT() override;
  AnsiString GetDisplayName() override;
  void Prepare() override;
  void SaveToStream(TStream& stream) override;
  bool LoadFromStream(TStream& stream) override;
  bool HasLines() override;
  bool IsRawMaterialAppropriate(TRawMaterial* material) override;
  // The base, then the fused-chips note when the kind sets it.
  void WriteFabNotes(IFabInfoComposer& composer) override;

  // ---- operations of fabrication machines
  virtual std::int32_t GetMaterialCode();
  virtual void SetMaterialCode(std::int32_t code);
  virtual CShapeChooser* GetShapeChooser();
  virtual std::unique_ptr<CShapeChooser> CreateShapeChooser();
  // Points codes at the list of the primitive's class; other classes leave it as it was.
  virtual void GetPrimitiveCodes(CDrawingPrim* primitive, const TPrimitiveCodes*& codes);
  // The lists every machine starts from, by the primitive's class (null for another class):
  // what a line shows when its machine kind is not in the shop.
  static const TPrimitiveCodes* CommonPrimitiveCodes(CDrawingPrim* primitive);
  virtual std::unique_ptr<CMachineParams> CreateLineParams();
  // The panel's line-settings container after it has shown the line's parameters; null
  // without a panel.
  virtual TControlRef GetLineControlsPanel(CMachineDrawingPrim* line, CMachineParams* params);
  virtual void ApplyLineParams(CMachineDrawingPrim* line);
  virtual bool AcceptsLine(CMachineDrawingPrim* line);
  // The panel's specifications container, holding the controls of the machine's lines.
  virtual TControlRef GetSpecificationsPanel();
  // Gives the machine's regions in the Top view of a working copy their height: the part
  // height for the first region, 0 for the others.
  virtual void ProcessDesignCopy(CCollectionDrawingContainer* collection);
  // The machine's processing of a working copy's regions: mode 0 for the part's facts, model and
  // bends, 1 for the 3D preview. The base gives the copy's regions their heights in any mode.
  virtual void ProcessRegions(CCollectionDrawingContainer* collection, std::uint8_t mode);
  // Called by the line-machine command for each line the machine accepts: true lets the command
  // retype the line and apply the panel's settings; a kind that does the assignment itself
  // answers false.
  virtual bool AssignToLine(CMachineDrawingPrim*) { return true; }
  virtual double GetPartHeight();
  virtual void GetExtents(double& width, double& length, double& height);
  virtual void GetPlanSize(double& width, double& length);
  virtual bool IsShapedMaterialAcceptable(TShapedMaterial* material, bool useBoundFabricator);
  virtual void AdjustAccuracyValue(double& value);
  virtual void AdjustRemountAccuracyValue(double& value);
  // The style of a machine line (or the machine's plain style without one).
  virtual TDrawAttributes GetLineStyle(CMachineDrawingPrim* line);
  virtual void ApplyLineStyles(CMachineDrawingContainer* view);
  virtual CMachineTool* GetPreviousMachine();
  virtual CMachineTool* GetNextMachine();
  virtual void CalcStockShape(CMaterialShape& shape);
  virtual void GetStockShape(CMaterialShape& shape);
  virtual void AdjustStockShape(CMaterialShape& result, const CMaterialShape& shape);
  virtual void GetPartBlockShape(CMaterialShape& shape);
  virtual void GetPartFlatShape(CMaterialShape& shape);
  virtual void ShowStatus(IStatusPanels& statusBar, CGroup* selection);
  virtual AnsiString GetLineKindText(CMachineDrawingPrim* line);
  virtual bool MakesTappableHoles();
  // The thickness of the blank the machine cuts a part from (mm; 0 unless the kind says), and
  // the blank it needs for an uncut blank (inches; the same unless the kind says).
  virtual double GetBlankThickness() { return 0.0; }
  virtual CMaterialShape AdjustBlank(const CMaterialShape& blank) { return blank; }
  // The machines a fabricator may use in place of this one when the specifications are held, as
  // the purchase order names them; none in the base.
  virtual AnsiString GetSubstituteMachinesText() { return AnsiString(); }

  // ---- what the drawing model asks of a machine
  CMachineParams* CreateDefaultLineParams() override;
  bool IsFabricationMachine() override { return true; }
  AnsiString GetLineDescription(CMachineDrawingPrim* line) override { return GetLineKindText(line); }
  bool WorksInDepth() override { return !FFlatPart; }

  double FAccuracy = 0;
  double FFaceChangeAccuracy = 0;
  bool FNoFaceChanges = true;
  bool FAllowedInAllViews = false;
  bool FFusedChipsNote = false;
  bool FSpecsResettable = false;
  bool FMultiViewWork = false;
  AnsiString FAlternativeMachines;
  // The part is made from flat sheet; the kinds that shape it in depth clear it (mill,
  // injection molding, the vacuum-mold tool).
  bool FFlatPart = true;

protected:
  TShapeChooserFactory FShapeChooserClass;

private:
  std::int32_t FExtentsLockCount = 0;
  bool FExtentsCached = false;
  double FCachedWidth = 0;
  double FCachedLength = 0;
  double FCachedHeight = 0;
  std::unique_ptr<CShapeChooser> FShapeChooser;
};

class CRunFabricationMachine : public CFabricationMachine {
public:
  using CFabricationMachine::CFabricationMachine;
};

class CRunAndToolFabricationMachine : public CFabricationMachine {
public:
  using CFabricationMachine::CFabricationMachine;

  // The base steps without Prepare, then the halves, which learn their composite.
  void AfterConstruction() override;

  CFabricationMachine* RunMachine() const { return FRunMachine.get(); }
  CFabricationMachine* ToolMachine() const { return FToolMachine.get(); }

  // ---- forwarded to the halves
  void Set2DMode(bool value) override;
  void MaterialChanged() override;
  std::unique_ptr<IMachineExpert> CreateExpert() override;
  IMachineExpert* GetExpert() override;
  std::unique_ptr<IMachinePriceCalculator> CreatePriceCalculator() override;
  IMachinePriceCalculator* GetPriceCalculator() override;
  bool IsRawMaterialAppropriate(TRawMaterial* material) override;
  bool IsRawMaterialAvailable(TRawMaterial* material) override;
  void GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) override;
  // The tool's instructions, then the run's.
  void WriteFabInstructions(CInfoRE& richText) override;
  void WriteSpecLines(CInfoRE& richText) override;
  CShapeChooser* GetShapeChooser() override;
  void GetPrimitiveCodes(CDrawingPrim* primitive, const TPrimitiveCodes*& codes) override;
  std::unique_ptr<CMachineParams> CreateLineParams() override;
  void ProcessDesignCopy(CCollectionDrawingContainer* collection) override;
  // The run's processing, which a kind may do otherwise than by heights alone (the vacuum mold
  // and the injection mold hand their lines to the mill, the die cutter takes its trim line out).
  void ProcessRegions(CCollectionDrawingContainer* collection, std::uint8_t mode) override;
  double GetPartHeight() override;
  bool IsShapedMaterialAcceptable(TShapedMaterial* material, bool useBoundFabricator) override;
  AnsiString GetLineKindText(CMachineDrawingPrim* line) override;
  bool MakesTappableHoles() override;
  void Prepare() override;
  void SaveToStream(TStream& stream) override;
  bool LoadFromStream(TStream& stream) override;
  void CalcStockShape(CMaterialShape& shape) override;
  void GetPartBlockShape(CMaterialShape& shape) override;
  void GetPartFlatShape(CMaterialShape& shape) override;
  CLineMachine* GetToolMachine() override { return FToolMachine.get(); }

protected:
  // Each composite kind makes its halves (NewMachine, the same owner, the IDs of the table's
  // row) into FRunMachine and FToolMachine.
  virtual void CreateSubMachines() = 0;
  // The IDs of the halves in the table's row of the kind's code.
  std::int32_t TableRunMTI() const;
  std::int32_t TableToolMTI() const;

  std::unique_ptr<CFabricationMachine> FRunMachine;
  std::unique_ptr<CFabricationMachine> FToolMachine;
};
