// The folding-box wizard: the box's outside length, width and height and the sheet thickness in
// the display units, and the bends' inside radius among the press brake's standard radii. The
// sizes of the last box come back; the thickness is the part's material thickness, else the one
// the last box of this job was made of; the radius is the one the press brake has now. OK draws
// the flat pattern into the editor's Top view (beside the drawing, selected, one undo step) with
// the laser's outline and the press brake's bend lines; a refused value draws nothing.
#pragma once

#include "app/ui/tool_dialog.h"
#include "wizards/box_wizard.h"

class C2DEditor;
class QComboBox;
class QLabel;
class QLineEdit;

class TFoldingBoxForm : public TToolDialog {
  Q_OBJECT
public:
  explicit TFoldingBoxForm(QWidget* owner = nullptr);

  // Shows the values; on OK draws the box into the editor's current view and remembers the
  // sizes. False on Cancel, without a view or without the works object.
  bool Execute(C2DEditor& editor);

  // The OK button: values that make a box close the dialog; a field that holds no length shows
  // its last value again, a box the sheet cannot make says why; the dialog then stays open.
  void OKBtnClick();
  const TBoxSettings& Settings() const { return FSettings; }

  QLineEdit* LengthEdit = nullptr;
  QLineEdit* WidthEdit = nullptr;
  QLineEdit* HeightEdit = nullptr;
  QLineEdit* ThicknessEdit = nullptr;
  QComboBox* RadiusCB = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

private:
  void ShowSettings(const TBoxSettings& settings);
  bool ReadLength(QLineEdit* edit, double& mm);
  void ShowLastValue(QLineEdit* edit);
  void FieldLeft(QLineEdit* edit);

  TBoxSettings FSettings;
  std::vector<QLabel*> FUnitLabels;
};

// Runs the wizard on the editor and frees it (the second argument is kept for the callers that
// pass -1). True when a box was drawn.
bool ShowFoldingBoxWizard(C2DEditor& editor, int = -1);
