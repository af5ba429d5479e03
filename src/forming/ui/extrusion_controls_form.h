// The extrusion's property panel: a note for the run, a note for the die (the machine's tool
// panel, shown under Tooling in Job Settings) and the job specifications (part length, length
// tolerance, cross-section tolerance) that Job Settings, Specifications borrows. The panel keeps
// nothing of the part: it reads from and writes to the extrusion run.
#pragma once

#include <vector>

#include "machines/ui/controls_form.h"

class CExtrusionRun;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

inline constexpr const char* kDimensionalAccuracyText =
    "Amount by which measurements can vary in the cross-section. This is the tolerance of the material regions of "
    "the shape. To the extent that a shape is structurally weak, the tolerance of measurements across air spaces "
    "will be looser.";
inline constexpr const char* kExtrusionDieNote =
    "Note: Plate dies are used for extrusion tooling. You are drawing the shape of the extruded part, not the shape "
    "of the tooling.";

class TExtrusionControlsForm : public TControlsForm {
  Q_OBJECT
public:
  explicit TExtrusionControlsForm(QWidget* parent = nullptr);

  // ---- the panel protocol
  void InitPanels() override;
  void FocusSpecControls() override { FocusFirstControl(); }
  void LoadSpecs() override { LoadSpecifications(); }
  void StoreSpecs() override { StoreSpecifications(); }
  void ResetSpecsToDefaults() override { ResetSpecifications(); }

  void FocusFirstControl();
  void LoadSpecifications();
  // Each field on its own: a text that does not read leaves its value as it was.
  void StoreSpecifications();
  void ResetSpecifications();

  // ---- handlers
  void FormCreate();
  void LengthEditExit();
  void AccuracyEditExit();
  void ToleranceEditExit();
  void PartAccuracyComboExit() { SpecsChanged = true; }

  // The run of the owning extrusion; null when the owner is none.
  CExtrusionRun* Run() const;
  const std::vector<double>& ToleranceValues() const { return FToleranceValues; }

  QTabWidget* PageControl1;
  QWidget* RunControlsTS;
  QGroupBox* gbRunControlsNotes;
  QPlainTextEdit* memoRunControlsNotes;
  QLabel* Label2;
  QWidget* ToolControlsTS;
  QWidget* ToolControlsPanel;
  QLabel* Label4;
  QWidget* Specifications;
  QWidget* ExSpecsPanel;
  QLabel* Label7;
  QComboBox* ColourComboBox;
  QLineEdit* LengthEdit;
  QLineEdit* AccuracyEdit;
  QLabel* DimensionalAccuracyLabel;
  QLineEdit* ToleranceEdit;
  QComboBox* PartAccuracyCombo;
  QLabel* Label8;
  QComboBox* FillerComboBox;

private:
  // Reads the edit as a length in the current unit and writes it back with 3 decimals; false
  // (the text left as typed) when it does not read.
  static bool RewriteLength(QLineEdit* edit);

  std::vector<double> FToleranceValues;
};

// Registers the extrusion's panel class for its life; the panels made through it are freed
// with it. Make it after the QApplication, free it before.
class ExtrusionUi {
public:
  ExtrusionUi();

private:
  TControlsFormClasses FClasses;
};
