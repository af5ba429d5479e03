// The information window: a read-only rich text in a monospace font with a Print button,
// showing a list of lines under a caption (the job validator's "Validation log"). Esc closes
// it, F1 opens the help's contents; it keeps its place under "Dlg Positions".
#pragma once

#include <QDialog>

#include <vector>

#include "foundation/types.h"

class CInfoREView;
class QCheckBox;
class QLabel;
class QPrinter;
class QPushButton;

inline constexpr const char* kInfoPrintTitle = "ZOV information document";

class TInfoForm : public QDialog {
  Q_OBJECT
public:
  explicit TInfoForm(QWidget* owner = nullptr);
  ~TInfoForm() override;

  // The lines in a new view; an empty caption keeps the current one. Shown modally unless the
  // window shows already (modal: false only fills it, for callers that show it themselves).
  void ShowLines(const std::vector<AnsiString>& lines, const AnsiString& caption, bool modal = true);
  // The text on the printer, titled kInfoPrintTitle.
  void PrintText(QPrinter& printer);
  void PrintBtnClick();

  CInfoREView* View() const { return FView; }

  QWidget* InfoPanel = nullptr;
  QWidget* TopPanel = nullptr;
  QPushButton* PrintBtn = nullptr;
  QLabel* AdditionalLabel = nullptr;
  QCheckBox* PrintDrawingCB = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void CreateView();
  void FormatText();

  CInfoREView* FView = nullptr;  // a child of InfoPanel
  bool FPlaced = false;
};

// The validation log's window for the job validator.
void ShowLinesInInfoForm(const AnsiString& caption, const std::vector<AnsiString>& lines);
