// "Set grooves parameters": the grooves cut into a mill line's side wall, each with its top
// depth (from the near face), width and horizontal depth into the wall. The dialog edits copies;
// the line's list changes only when it is closed with OK.
#pragma once

#include <vector>

#include "app/ui/tool_dialog.h"
#include "foundation/thread_spec.h"

class QLineEdit;
class QListWidget;
class QPushButton;

inline constexpr const char* kGrooveWidthNotPositiveText =
    "Error: Groove width must be greater than 0.0.\nPlease specify a non-zero value.";
inline constexpr const char* kGrooveDepthNotPositiveText =
    "Error: Groove horizontal depth must be greater than 0.0.\nPlease specify a non-zero value.";
inline constexpr const char* kRemoveGrooveText = "Remove groove?";

class TGrooveParamsForm : public TToolDialog {
  Q_OBJECT
public:
  explicit TGrooveParamsForm(QWidget* owner = nullptr);

  // Shows the grooves and runs the dialog; on OK the list takes the edited grooves in the list's
  // order and the answer is true; otherwise the list is untouched.
  bool Execute(std::vector<TGrooveParameters>& grooves);

  void AddGrooveBtnClick();
  void RemoveGrooveBtnClick();
  void ReplaceBtnClick();
  void GroovesLBClick();
  void EditExit(QLineEdit* edit);

  // The working copies, in list order.
  const std::vector<TGrooveParameters>& Grooves() const { return FGrooves; }

  QLineEdit* TopDepthEdit;
  QLineEdit* WidthEdit;
  QLineEdit* HorizDepthEdit;
  QListWidget* GroovesLB;
  QPushButton* AddGrooveBtn;
  QPushButton* RemoveGrooveBtn;
  QPushButton* ReplaceBtn;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void AddLine(const TGrooveParameters& groove);
  QString LineText(int number, const TGrooveParameters& groove) const;
  void UpdateButtons();
  // The three edits as a groove (texts that do not read count as 0).
  TGrooveParameters ReadEdits() const;

  std::vector<TGrooveParameters> FGrooves;
  std::vector<int> FNumbers;  // the number each line shows
  // The number the next groove gets: one above every number given in this dialog, so that no two
  // lines ever show the same number, also after a removal.
  int FCount = 0;
};
