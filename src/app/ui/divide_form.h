// The Divide dialog: into how many equal segments the selected line is cut. It takes any whole
// number (the Divide command refuses what it cannot use) and remembers it as "DivideQty".
#pragma once

#include <cstdint>

#include "app/ui/tool_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr const char* kDivideCountError =
    "Error: You specified an incorrect value (%s).\nPlease enter a positive integer greater than 1.";
inline constexpr const char* kDivideQtyValue = "DivideQty";

class TDivideForm : public TToolDialog {
  Q_OBJECT
public:
  explicit TDivideForm(QWidget* owner = nullptr);

  // Shows the remembered count ("2" the first time); on OK gives the typed count back and
  // remembers it. False on Cancel, or when the count cannot be remembered.
  bool Execute(std::int32_t& count);
  // The OK button: a whole number closes the dialog, anything else shows the error and keeps
  // it open.
  void OKBtnClick();

  QLineEdit* QtyOfPiecesEdit = nullptr;
  QLabel* NumberofPiecesLabel = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
};
