// The fixed-tool punch's property panel. It lends its specifications panel (sheet thickness and
// the part tolerance of the press run) to Job | Settings | Specifications, and its tool page to
// the tool's simulator: the punch-and-die tool sets of the part as a table of sizes, drawn from
// the left or the front.
#pragma once

#include <cstdint>
#include <vector>

#include "machines/ui/controls_form.h"
#include "sheet/punch_fixed.h"

class CCADStringGrid;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class TRadioGroup;

inline constexpr const char* kPunchRunToolControlsFormClass = "TPunchRunToolControlsForm";

class TPunchRunToolControlsForm : public TControlsForm, public IPunchToolPage {
  Q_OBJECT
public:
  explicit TPunchRunToolControlsForm(QWidget* parent = nullptr);

  void InitPanels() override;
  void LoadSpecs() override { ShowSpecs(); }
  void StoreSpecs() override;
  void ResetSpecsToDefaults() override;
  void FocusSpecControls() override;
  void RefillValueLists() override { ShowSpecs(); }

  void ShowSpecs();
  // ---- the tool page (IPunchToolPage)
  TControlRef ShowToolSet(CPunchFixedTool& tool) override;
  void ReturnToolSimulatorPanel() override;

  // ---- handlers
  void PartAccuracyComboExit() { SpecsChanged = true; }
  void ToolSimulatorViewRGClick();

  CPunch* Composite() const { return dynamic_cast<CPunch*>(FOwnerMachine); }
  CPunchFixedRun* Run() const;
  const std::vector<double>& ToleranceValues() const { return FToleranceValues; }
  // The view the sets were drawn from last: 2 the left, 4 the front; 0 before any drawing.
  std::uint8_t DrawnView() const { return FDrawnView; }

  QTabWidget* PageControl1;
  QWidget* SpecsTS;
  QWidget* PunchSpecsPanel;
  QLabel* SheetThicknessValue;
  QPlainTextEdit* MaterialSheetThicknessMemo;
  QComboBox* PartAccuracyCombo;
  QWidget* ToolSimulatorTS;
  QWidget* ToolSimulatorPanel;
  TRadioGroup* ToolSimulatorViewRG;
  CCADStringGrid* ToolSimulatorGrid;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void DrawToolSets(CPunchFixedTool& tool);

  std::vector<double> FToleranceValues;
  CPunchFixedTool* FShownTool = nullptr;
  std::uint8_t FDrawnView = 0;
};
