// The spur-gear wizard: the gear's size as a module (millimetres) or a diametral pitch (teeth per
// inch), its number of teeth, pressure angle and bore (in the display units, 0 for none). The
// values of the last gear drawn come back next time. OK draws the gear into the editor's view,
// beside the drawing and selected, as one undo step; a refused value draws nothing.
#pragma once

#include "app/ui/tool_dialog.h"
#include "wizards/gear_wizard.h"

class C2DEditor;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class TGearsSettingsForm : public TToolDialog {
  Q_OBJECT
public:
  explicit TGearsSettingsForm(QWidget* owner = nullptr);

  // Shows the remembered values; on OK draws the gear into the editor's current view and
  // remembers the values. False on Cancel or without a view.
  bool Execute(C2DEditor& editor);

  // The OK button: values that make a gear close the dialog; a number of teeth out of range or
  // a bore too large shows why, a module, pitch or bore that is no number (or not above 0)
  // shows its last value again; the dialog then stays open.
  void OKBtnClick();
  // The values the fields hold (valid after OK).
  const TGearSettings& Settings() const { return FSettings; }

  QRadioButton* ModuleRB = nullptr;
  QRadioButton* PitchRB = nullptr;
  QLineEdit* ModuleEdit = nullptr;
  QLineEdit* PitchEdit = nullptr;
  QLineEdit* TeethEdit = nullptr;
  QComboBox* PressureAngleCB = nullptr;
  QLineEdit* BoreEdit = nullptr;
  QLabel* BoreUnitLabel = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

private:
  // Fills the fields from the settings.
  void ShowSettings(const TGearSettings& settings);
  void SizeKindChanged();
  // A typed value read from its field; false, with the field's last value shown again, when it
  // is not one. Left with focus elsewhere, the field is checked at once, as typed values are.
  bool ReadSize(QLineEdit* edit, double& value);
  bool ReadBore(double& mm);
  void FieldLeft(QLineEdit* edit);
  void ShowLastValue(QLineEdit* edit);

  TGearSettings FSettings;
};
