// The fixed-tool punch: a press that makes the whole part in one stroke with a punch and die
// made for that part. The shop knows it as one composite machine, "Punch Fixed" (type code 1),
// made of the press run (a sheet machine, machine-type ID 3) and the punch-and-die tool (a tool
// machine, machine-type ID 2). The run is checked by the fixed-punch expert and priced by strips
// and strokes; the tool is sized as tool sets, priced as one component and shipped with the job.
#pragma once

#include <cstdint>
#include <memory>

#include "machines/machine_simulator.h"
#include "machines/tool_machine.h"
#include "sheet/sheet_machine.h"

class CPunchFixedTool;

// The price component of the tool.
inline constexpr std::int32_t kPunchToolComponentId = 21;
inline constexpr const char* kPunchToolComponentCaption = "Cost of Punch Tool";
// The marker after the tool block; designs written before it have one byte there instead.
inline constexpr std::int32_t kPunchToolBlockMarker = 1001;
// The stock margin of the press on each plan size (inches).
inline constexpr double kPunchFixedStockMarginInch = 0.125;

// The tool page of the composite's property panel: it computes and draws the tool sets and
// hands out the panel the tool simulator shows. The property panels of the sheet machines fill
// it; until they do, the simulator hands out no panel.
class IPunchToolPage {
public:
  virtual ~IPunchToolPage() = default;
  // Fills the page for the tool and answers the simulator's panel (null when it has none).
  virtual TControlRef ShowToolSet(CPunchFixedTool& tool) = 0;
  // Puts the simulator's panel back on the page's tab.
  virtual void ReturnToolSimulatorPanel() = 0;
};

class CPunch : public CRunAndToolFabricationMachine {
public:
  CPunch(IMachineOwner& owner, std::int32_t mti);

  AnsiString GetProcessName() override { return "Punching"; }
  AnsiString GetProcessParticiple() override { return "punched"; }
  AnsiString GetSubstituteMachinesText() override { return "Laser Cut"; }
  CPunchFixedTool* GetPunchTool() const;

protected:
  void CreateSubMachines() override;
};

class CPunchFixedRun : public CSheetMachine {
public:
  CPunchFixedRun(IMachineOwner& owner, std::int32_t mti);

  AnsiString GetProcessName() override { return "Punching"; }
  void InitAppropriateColumn() override;
  void AddConstants() override;
  AnsiString GetSubstituteMachinesText() override { return "Punch CNC, Wire EDM"; }
  // Half the smallest punchable hole.
  double GetMinRadius() override;
  // The base capacity test, and only sheet stock (kinds 1 and 2).
  bool IsShapedMaterialAcceptable(TShapedMaterial* material, bool useBoundFabricator) override;
  // 0.125 inch on each plan size.
  void AdjustStockShape(CMaterialShape& result, const CMaterialShape& shape) override;
  // Holes keep the sheet's thickness apart, and half of it from the outline.
  double GetMinInnerRegionDistance() override { return GetPartThickness(); }
  double GetMinBoundaryDistance() override { return GetPartThickness() * 0.5; }
  // The sheet lines, then (except for the plan export) the tolerance.
  void GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) override;
};

class CPunchFixedToolSimulator : public CMachineSimulator {
public:
  explicit CPunchFixedToolSimulator(CMachineTool& owner);

  // The composite's tool page, filled for the tool; null while no panel fills the page.
  TControlRef TakeControlPanel() override;
  void ReturnControlPanel() override;
  void Prepare() override {}

private:
  IPunchToolPage* ToolPage();
};

class CPunchFixedTool : public CToolFabricationMachine {
public:
  CPunchFixedTool(IMachineOwner& owner, std::int32_t mti);
  ~CPunchFixedTool() override;

  void InitAppropriateColumn() override;
  void AddConstants() override;
  CMachineSimulator* CreateSimulator() override;
  // Component 21: the tool sets and their costs, written by the tool's calculator.
  bool WriteFabInfoComponent(std::int32_t componentId) override;
  // The tool block, then the marker 1001.
  void SaveToStream(TStream& stream) override;
  bool LoadFromStream(TStream& stream) override;

  // The press run of the same composite; null for a tool outside one.
  CPunchFixedRun* GetPunchRun() const;

  // Millimetres of the part's outer contour and of its inner contours, written by the tool's
  // calculator each time it prices the tool.
  double FOuterRegionLength = 0.0;
  double FInnerRegionsLength = 0.0;

private:
  std::unique_ptr<CPunchFixedToolSimulator> FSimulator;
};
