// The vacuum molding's property panel: the mill's line page for the mold's lines (heights, near
// edge and side angle; a mold has no far edge and no grooves) and a specifications page with the
// process type (positive or negative molding) and the repeat count (copies of the design in the
// mold). The process type lives on the forming run, the repeat count on the mold.
#pragma once

#include "mill/ui/mill_controls_form.h"

class CVacMold;
class CVacMoldRun;
class CVacMoldTool;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class TCSpinEdit1;

inline constexpr const char* kProcessTypeExplanation =
    "Negative molds result in finished parts with a thin bottom and thick wall. Comparatively, positive molds yield a "
    "thick bottom and thin wall. Positive molds have more accurate and better appearing inside surfaces. Negative "
    "molds have more accurate and better appearing outside surfaces.";
inline constexpr const char* kEmbeddedInSheetNote =
    "Your part will be delivered embedded in a sheet unless you apply the Vacuum Mold Die Cut machine to a line to "
    "define how you want the part to be cut from the sheet.";
extern const char* const kVacMoldHeightExplanation;
// The note beside the process type while the part has no sheet thickness.
extern const char* const kSetThicknessNote;

// The molds' repeat-count spin edit: copies 1 to 100, starting at 1, taken 100 ms after the
// last change.
TCSpinEdit1* NewRepeatCountSpinEdit(QWidget* parent);

class TVacMoldControlsForm : public TMillControlsForm {
  Q_OBJECT
public:
  explicit TVacMoldControlsForm(QWidget* parent = nullptr);

  // ---- the panel protocol
  void AttachToMachine() override;
  void InitPanels() override;
  void LoadLineParams(CMachineDrawingPrim* line, CMachineParams* params) override;
  void SaveLineParams(CMachineDrawingPrim* line, CMachineParams* params) override { StoreLine(line, params); }
  void FocusSpecControls() override;
  void LoadSpecs() override { LoadSpecifications(); }
  void StoreSpecs() override { StoreSpecifications(); }
  void ResetSpecsToDefaults() override { ResetSpecifications(); }
  void RefillValueLists() override { FillMillChoiceLists(); }

  void LoadSpecifications();
  void StoreSpecifications();
  // Negative molding again; the repeat count stays.
  void ResetSpecifications();

  // ---- handlers
  void MoldingRGClick();
  void UpCountSEChange() { SpecsChanged = true; }
  void MoldExplainBtnClick();

  CVacMold* Mold() const;

  QWidget* VacSpecsTS;
  QWidget* VacSpecsPanel;
  QGroupBox* ProcessTypeGB;
  QRadioButton* PositiveRB;
  QRadioButton* NegativeRB;
  QLabel* ProcessTypeLabel;
  QWidget* PreviewPanel;
  QWidget* MalePanel;
  QWidget* FemalePanel;
  QLabel* Label_Thickness_Note;
  QGroupBox* GroupBox2;
  QLabel* Label_RepeatCount_Note;
  TCSpinEdit1* UpCountSE;
  QGroupBox* GroupBox1;
  QLabel* Label15;
  QPlainTextEdit* memoLineInfoNote;

private:
  // The mold's lines are mill lines: the edge radii and angles come from the mill's tool library.
  void FillMillChoiceLists();
  void HideMillOnlyControls();
};

// A mold's panel (the mill's line panel owned by a mold machine) fills its edge lists from the
// tool library of the shop's mill: for the while of the fill the panel's owner is the mill.
// Nothing without a mill.
void FillMillChoiceListsOfMold(TMillControlsForm& panel);

// Registers the vacuum molding's panel class for its life; the panels made through it are freed
// with it. Make it after the QApplication, free it before.
class VacMoldUi {
public:
  VacMoldUi();

private:
  TControlsFormClasses FClasses;
};
