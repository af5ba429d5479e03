// The beam cutters' property panel (laser, water jet, wire EDM; each its own instance). It lends
// its specifications panel to Job | Settings | Specifications: the sheet thickness, the cutting
// accuracy and the surface finish of the cut edge the customer chooses or types.
#pragma once

#include <vector>

#include "machines/ui/controls_form.h"

class CSheetMachine;
class QComboBox;
class QLabel;
class QTabWidget;

inline constexpr const char* kBeamCutterControlsFormClass = "TBeamCutterControlsForm";
// The defaults Reset picks when the fabricators offer them: 0.004 in and 125 microinches.
inline constexpr double kBeamCutterDefaultToleranceInch = 0.004;
inline constexpr double kBeamCutterDefaultFinishMicroinches = 125.0;

class TBeamCutterControlsForm : public TControlsForm {
  Q_OBJECT
public:
  explicit TBeamCutterControlsForm(QWidget* parent = nullptr);

  void InitPanels() override;
  void LoadSpecs() override { ShowSpecs(); }
  void StoreSpecs() override;
  void ResetSpecsToDefaults() override;
  void FocusSpecControls() override;
  void RefillValueLists() override { ShowSpecs(); }

  void ShowSpecs();
  void AccuracyComboChange() { SpecsChanged = true; }

  CSheetMachine* Cutter() const;
  const std::vector<double>& ToleranceValues() const { return FToleranceValues; }

  QTabWidget* PageControl1;
  QWidget* BeamControlsPage;
  QWidget* BeamCutterControlsPanel;
  QWidget* BeamCutterSpecificationsPage;
  QWidget* BeamCutterSpecificationsPanel;
  QLabel* SheetThicknessValue;
  QComboBox* AccuracyCombo;
  QComboBox* EdgeFinishCombo;

private:
  std::vector<double> FToleranceValues;
};
