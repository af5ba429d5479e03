// The Rotate line dialog: the angle by which the selection turns, in the display angle unit.
#pragma once

#include "app/ui/tool_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr const char* kRotateAngleError = "Error: You specified an incorrect angle (%s).";

class TLineRotateForm : public TToolDialog {
  Q_OBJECT
public:
  explicit TLineRotateForm(QWidget* owner = nullptr);

  // Shows the angle (radians) and, on OK, gives back the typed one. A text that is not an
  // angle keeps the dialog open with an error rather than turning by the angle shown before.
  bool Execute(double& angle);
  // The OK button's test: the typed angle is taken, or the error shows and the dialog stays.
  void OKBtnClick();

  QLineEdit* AngleEdit = nullptr;
  QLabel* FilletLabel = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

private:
  double FAngle = 0.0;
};
