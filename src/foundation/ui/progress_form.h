// The progress window: a small borderless window with a comment line, a log of the comments
// and a bar. The user cannot close it; its manager hides it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "foundation/progress.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;

class TProgressForm : public QWidget, public ProgressWindow {
  Q_OBJECT
public:
  // Mode 0: the single-bar window (the second bar and label hidden, the form 140 high).
  TProgressForm(QWidget* owner, int mode);

  void SetRange(std::int32_t minimum, std::int32_t maximum, double weight) override;
  void SetComment(const AnsiString& text, std::uint8_t label) override;
  void SetBarPosition(QProgressBar* bar, std::int32_t position);
  void Progress(std::int32_t position) override;
  void ShowIfHidden() override;
  void Hide() override;
  void ClearLog() override;
  bool IsVisible() const override { return isVisible(); }

  QWidget* ProgressPanel;
  QLabel* Image4;
  QPlainTextEdit* ProgressLogMemo;
  QLabel* ProgressCommentLabel1;
  QProgressBar* ProgressBar1;
  QLabel* ProgressCommentLabel2;
  QProgressBar* ProgressBar2;

  // F1 opens the help contents for the window; closing asks the help to close its windows.
  // The help manager installs both.
  static std::function<void(QWidget*)> ShowHelpContents;
  static std::function<void(QWidget*)> CloseAllHelp;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  std::uint8_t Mode;
  // The modal window that was up when the progress showed (the window that runs the work, or
  // none): a message shown later stays in front of the progress.
  QPointer<QWidget> ModalBelow;
};

// The factory the GUI installs for CProgressManager.
std::unique_ptr<ProgressWindow> MakeProgressForm(int mode);
