// "Mill operation detailed timing": the explanations of one operation's slew and working time,
// line by line, and their total. The operations panel and the simulator panel open it modally.
#pragma once

#include <QDialog>
#include <QStringList>

#include <string>

class CBaseTreatmentZone;
class QPlainTextEdit;
class QPushButton;

inline constexpr const char* kTotalOperationTimeText = "Total operation time (Idle Time + Work Time) = %s";

class TMillOperationsTimingForm : public QDialog {
  Q_OBJECT
public:
  explicit TMillOperationsTimingForm(QWidget* owner = nullptr);
  ~TMillOperationsTimingForm() override;

  // Fills the memo with the zone's slew explanation, its working explanation and the total; the
  // caller then shows the form.
  void ShowZoneTiming(CBaseTreatmentZone* zone);

  QPlainTextEdit* Memo;
  QPushButton* CloseBtn;
};

// The single timing window; made on first use by its opener (its owner), null once it is gone.
extern TMillOperationsTimingForm* MillOperationsTimingForm;

// The memo's lines of the two explanations followed one after the other: one line per line feed;
// empty lines between two line feeds stay, a last line feed adds nothing.
QStringList SplitTimingLines(const std::string& text);
