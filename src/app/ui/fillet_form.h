// The Corner dialog: whether sharp corners are rounded to a radius or bevelled to a distance,
// and that radius or distance; the kind chosen last is remembered ("CornerOperationType").
#pragma once

#include "app/ui/tool_dialog.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

inline constexpr const char* kCornerOperationTypeValue = "CornerOperationType";

class TFilletForm : public TToolDialog {
  Q_OBJECT
public:
  explicit TFilletForm(QWidget* owner = nullptr);

  // Shows both values (millimetres) in the display unit on the kind chosen last. On OK: the
  // kind is remembered, isRound tells it, and the typed value of that kind comes back in
  // millimetres, -1 when it does not parse. Any other close gives -1 (isRound untouched).
  double Execute(bool& isRound, double filletRadius, double chamferDistance);
  // Shows the panel of the chosen kind (0 round, 1 chamfer).
  void CornerTypeRGClick();
  int ItemIndex() const;
  void SetItemIndex(int index);

  QGroupBox* CornerTypeRG = nullptr;
  QRadioButton* RoundRB = nullptr;
  QRadioButton* ChamferRB = nullptr;
  QWidget* RadiusPanel = nullptr;
  QWidget* ChamferPanel = nullptr;
  QLineEdit* FilletRadEdit = nullptr;
  QLineEdit* ChamferDistanceEdit = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

private:
  QButtonGroup* FKinds = nullptr;
};
