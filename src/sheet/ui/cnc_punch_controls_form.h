// The CNC punch's property panel. It lends five pages: the specifications (sheet thickness, the
// accuracy of one punch, the tolerance of punch placement the customer chooses, the nibbling
// roughness) to Job | Settings | Specifications; the punch catalogue's tool sizes to the machine
// chooser in place of line parameters; an empty page as the line parameters; the punching of
// one region to the line-parameters dock; and the punching of every region of the view, with
// totals, to the simulation host. While the part has no material the punching pages say so.
#pragma once

#include <memory>
#include <vector>

#include "foundation/lists.h"
#include "machines/ui/controls_form.h"
#include "sheet/cnc_punch.h"
#include "sheet/cnc_punching_info.h"

class CCADStringGrid;
class CDrawingPrim;
class CMachineDrawingContainer;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class TRadioGroup;

inline constexpr const char* kCNCPunchControlsFormClass = "TCNCPunchControlsForm";
// The settings-store value of the tool tables' format: 0 decimal, 1 fraction.
inline constexpr const char* kShowNumbersAsFractionsValue = "ShowNumbersAsFractions";
inline constexpr const char* kUndefinedPunchTool = "-= undefined =-";
// What the punching tables show while the part has no material.
inline constexpr const char* kPunchingNeedsMaterialText = "Error: Material is not specified.\nPlease choose Job | Material.";
// The nibbling roughness the punch is held to, in microns.
inline constexpr double kPunchNibblingRoughnessMicrons = 6.4;

class TCNCPunchControlsForm : public TControlsForm, public ICNCPunchPanels {
  Q_OBJECT
public:
  explicit TCNCPunchControlsForm(QWidget* parent = nullptr);
  ~TCNCPunchControlsForm() override;

  // ---- the panel protocol
  void InitPanels() override;
  // The tables are filled once the panel knows its punch (it is made before it is given one).
  void AttachToMachine() override;
  void LoadSpecs() override { ShowSpecs(); }
  void StoreSpecs() override;
  void ResetSpecsToDefaults() override;
  void FocusSpecControls() override;
  // The tool sizes follow the length unit.
  void RefillValueLists() override;

  void ShowSpecs();
  // Both tool grids from the catalogue: fraction texts or lengths in the display unit. Nothing
  // changes while the punch has no catalogue (no price file).
  void FillToolTables(bool fractions);
  void FillOperationRow(int row, const TCNCPunchPrimitiveInfo& info);

  // ---- the hand-outs (ICNCPunchPanels)
  TControlRef ShowParams(CCNCPunchParams& params) override;
  TControlRef ShowRegionOperations(CCNCPunchOperationParams& params) override;
  TControlRef ShowAllOperations() override;
  void ReturnSimulatorPanel() override;

  // The region page for a line; a line outside any view leaves an empty page.
  void ShowRegionOperationsOf(CDrawingPrim* line);
  // Every CNC punch region of the view, with the totals.
  void ShowAllOperationsOf(CMachineDrawingContainer* view);

  // ---- handlers
  void DecimalOrFractionRBClick();
  void OperationsGridSelectCell(int col, int row);
  void PartAccuracyComboChange() { SpecsChanged = true; }

  CCNCPunch* Punch() const;
  const std::vector<double>& ToleranceValues() const { return FToleranceValues; }
  int ListedCount() const { return FListedPrimitives.GetCount(); }

  QTabWidget* PageControl1;
  QWidget* SpecsTS;
  QWidget* PunchSpecsPanel;
  QGroupBox* SheetThicknessGB;
  QLabel* SheetThicknessValue;
  QPlainTextEdit* MaterialSheetThicknessMemo;
  QGroupBox* ToleranceOfPunchShapeGB;
  QLabel* ToleranceOfPunchShapeValueLabel;
  QGroupBox* ToleranceOfPunchPlacementGB;
  QComboBox* PartAccuracyCombo;
  QGroupBox* RoughnessGB;
  QLabel* RoughnessLabel;
  QWidget* ParamsTS;
  QWidget* CNCPunchParamsPanel;
  QWidget* OperationsTS;
  QWidget* RunMachineTS;
  QWidget* RunMachinePanel;
  CCADStringGrid* RectToolsSG;
  CCADStringGrid* RoundToolsSG;
  TRadioGroup* DecimalOrFractionRB;
  QWidget* SimulatorTS;
  QWidget* SimulatorPanel;
  QLabel* StrokesLabel;
  QLabel* TimeLabel;
  QLabel* RegionPositionLabel;
  QLabel* RegionTypeLabel;
  QWidget* OperationsPanel;
  QLabel* NoMaterialLabel;
  CCADStringGrid* OperationsGrid;

private:
  void WriteOperationsHeader();
  // Whether the punching can be worked out (a punch and a material); the material's message
  // shows while it cannot.
  bool CanComputePunching();
  // The punching of one primitive with the panel's options.
  void ComputeInfo(CDrawingPrim* primitive, TCNCPunchPrimitiveInfo& info);
  void ShowRegionLabels(const TCNCPunchPrimitiveInfo& info);

  bool FShowing = false;  // the specifications are being shown, not chosen
  CDrawingPrim* FCurrentRegion = nullptr;
  TListT<CDrawingPrim> FListedPrimitives;  // items not owned
  std::vector<std::unique_ptr<TCNCPunchPrimitiveInfo>> FPunchingRecords;
  std::vector<double> FToleranceValues;
};
