// "Request Material": the customer describes a material the price file does not list and
// decides whether the job uses it; the closest listed material is named in the dialog.
#pragma once

#include "app/ui/tool_dialog.h"

class CJob;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TRequestMaterialForm : public TToolDialog {
  Q_OBJECT
public:
  explicit TRequestMaterialForm(QWidget* owner);

  // Shows the job's request beside the name of the similar listed material; OK stores the
  // description and the flag in the job (true), anything else leaves the job's request as it
  // was (false).
  bool RequestMaterial(CJob& job, const AnsiString& similarMaterial);

  QLabel* SimilarMaterialLabel = nullptr;
  QPlainTextEdit* MaterialDescriptionMemo = nullptr;
  QCheckBox* UseRequestedMaterialCB = nullptr;
  QPlainTextEdit* Memo = nullptr;
  QPushButton* ButtonOk = nullptr;
  QPushButton* CancelButton = nullptr;
  QPushButton* HelpBtn = nullptr;
};
