// The program's message dialog in its four kinds ("Error", "Expert Notice", "Warning",
// "Information"), with the correction buttons or a row of choices. It sizes itself to its
// text: long lines wrap and the dialog grows until every line is visible (it scrolls only when
// the text is taller than the screen).
#pragma once

#include <QDialog>
#include <QPointer>
#include <vector>

#include "foundation/message_dialog.h"

class QLabel;
class QPushButton;
class QTextEdit;
class QWidget;

class TErrorForm : public QDialog {
  Q_OBJECT
public:
  explicit TErrorForm(QWidget* parent = nullptr);

  // Each returns when the dialog closes.
  int ExecuteCorrection(TMessageKind kind, const AnsiString& text, const TCorrectButtonInfo* autoInfo,
                        const TCorrectButtonInfo* manualInfo);
  void ExecuteMessage(TMessageKind kind, const AnsiString& text);
  int ExecuteChoices(const AnsiString& text, const std::vector<AnsiString>& captions);

  // Lays the dialog out for the text and kind (the sizing rules); public for tests.
  void Prepare(const AnsiString& text, TMessageKind kind);

  QWidget* ButtonsPanel;
  QPushButton* OkBtn;
  QPushButton* AutoCorrectBtn;
  QPushButton* ManualCorrectBtn;
  QWidget* TopPanel;
  QWidget* LeftPanel;
  QLabel* ErrorImage;
  QLabel* WarningImage;
  QLabel* InformationImage;
  QWidget* MemoPanel;
  QTextEdit* SummaryMemo;
  QWidget* LinkPanel;
  QLabel* LinkLabel;

  std::uint8_t CorrectionResult = 0;
  int ChosenIndex = -1;
  AnsiString LinkTarget;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // In front of every other window of the program, with the keyboard.
  void showEvent(QShowEvent* event) override;

private:
  void Finish(std::uint8_t result);
  // Grows the shown box until its text fits, should the shown fonts need more room than was
  // measured.
  void GrowToText();
  void ChooseIndex(int index);
  bool HandleKey(QKeyEvent* event);
  int FormWidth() const { return width(); }
};

// The dialog service of the GUI. The one dialog is made on first use and kept.
class QtMessageDialogService : public MessageDialogService {
public:
  ~QtMessageDialogService() override;
  int ShowMessage(TMessageKind kind, const AnsiString& text, const TCorrectButtonInfo* autoInfo,
                  const TCorrectButtonInfo* manualInfo) override;
  int ShowChoices(const AnsiString& text, const std::vector<AnsiString>& captions) override;
  bool Confirm(const AnsiString& text) override;

  TErrorForm* Form();

private:
  QPointer<TErrorForm> ErrorForm;
};
