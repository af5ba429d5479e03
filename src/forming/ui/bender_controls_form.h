// The press brake's property panel. The line page edits the bend angle of the selected bend
// lines and previews a section through the bent strip (black, its inside rounded with the part's
// inside radius); the specifications page shows the bender's tolerances and edits the part-wide
// inside radius (one of the standard radii) and the request that the machinist test-fits
// mating parts.
#pragma once

#include <memory>

#include "machines/ui/controls_form.h"

class CBender;
class CBenderParams;
class TSectionPreview;
class CPolygon;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;

class TBenderControlsForm : public TControlsForm {
  Q_OBJECT
public:
  explicit TBenderControlsForm(QWidget* parent = nullptr);
  ~TBenderControlsForm() override;

  // ---- the panel protocol
  void InitPanels() override;
  void AttachToMachine() override { Refresh(); }
  // The bend line's angle into the edit (and the preview); the edit's angle into the line.
  void LoadLineParams(CMachineDrawingPrim* line, CMachineParams* params) override;
  void SaveLineParams(CMachineDrawingPrim* line, CMachineParams* params) override;
  void UpdateLineControls() override { BuildPreview(); }
  void FocusLineControls() override;
  void LoadSpecs() override;
  void StoreSpecs() override;
  void ResetSpecsToDefaults() override;
  // The owner must be a press brake.
  void Refresh();

  // ---- handlers
  void FormCreate();
  void BendAngleEditChange();
  void BendAngleEditExit();
  void RadiusComboChange() { SpecsChanged = true; }
  void MatingPartsCBClick() { SpecsChanged = true; }

  // ---- own operations
  // The edit's text as an angle of the display unit, radians; 0 when it does not parse.
  double GetAngleFromEdit();
  // The working angle into the edit, without its change handler running.
  void ShowAngle();
  // The section through a strip bent by the edit's angle with the part's radius, as a polygon.
  void BuildPreview();

  CBender* FBender = nullptr;
  // The angle the last preview drew, after it was brought into one turn (radians).
  double PreviewAngle = 0.0;
  const CPolygon* PreviewPolygon() const { return FPreviewPolygon.get(); }
  const CBenderParams& Params() const { return *FParams; }

  QTabWidget* PageControl;
  QWidget* TabSheet2;
  QWidget* BenderControlsPanel;
  QGroupBox* LineSetingsGB;
  TSectionPreview* PreviewEditor;
  QGroupBox* NotesGB;
  QLabel* Label1;
  QLabel* Label2;
  QLineEdit* BendAngleEdit;
  QWidget* Specifications;
  QWidget* BenderSpecsPanel;
  QGroupBox* SheetThicknessGB;
  QLabel* AccuracyLabel;
  QLabel* PositionalAccuracyValue;
  QGroupBox* BendAngleAccuracyGB;
  QLabel* BendAngleAccuracyValue;
  QLabel* Label5;
  QGroupBox* BendRadiusAccuracyGB;
  QLabel* BendRadiusAccuracyValue;
  QLabel* Label6;
  QGroupBox* BendRadiusGB;
  QLabel* Label9;
  QComboBox* RadiusCombo;
  QGroupBox* SpecsNotesGB;
  QLabel* Label10;
  QGroupBox* MatingPartsGB;
  QCheckBox* MatingPartsCB;
  QLabel* MatingPartsLabel;

private:
  double BendRadius() const;

  std::unique_ptr<CBenderParams> FParams;
  std::unique_ptr<CPolygon> FPreviewPolygon;
  bool FShowingAngle = false;
};

// The explanation under the mating-parts box.
extern const char* const kMatingPartsExplanation;

// Registers the forming machines' panels by their class names for its life; the panels made
// through it are freed with it. Make it after the QApplication, free it before.
class FormingUi {
public:
  FormingUi();

private:
  TControlsFormClasses FClasses;
};
