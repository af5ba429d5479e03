// The program's message box for texts with hyperlinks and buttons of the caller's own: the
// caller sets the caption, width and marked-up text, adds buttons with free captions, chooses
// an icon and runs it modally.
#pragma once

#include <QDialog>

#include <vector>

#include "foundation/types.h"

class QLabel;
class QPushButton;
class TTextMarkupPanel;

// Modal results of the program's forms.
enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
};

// Icon kinds of Execute and ExecuteForIndex; any other value shows no icon.
enum TMessageIconKind : int {
  mikWarning = 1,
  mikError = 2,
  mikInformation = 3,
  mikQuestion = 4,
  mikMainIcon = 5,
};

// Button kinds: the default button (Enter), the cancel button (Esc), or neither.
enum TMessageButtonKind : int {
  mbkPlain = 0,
  mbkDefault = 1,
  mbkCancel = 2,
};

class TCADMessageForm : public QDialog {
  Q_OBJECT
public:
  explicit TCADMessageForm(QWidget* owner = nullptr);
  ~TCADMessageForm() override;

  // A button whose click closes the form with the modal result.
  QPushButton* AddButton(const AnsiString& caption, int modalResult, int kind);
  // A button whose click stores its position in ClickedIndex and closes the form.
  QPushButton* AddIndexButton(const AnsiString& caption, int kind);
  // 0 without buttons (nothing is shown); otherwise the modal result of the closing button,
  // mrCancel when the form was closed otherwise.
  int Execute(int iconKind);
  // The position of the clicked index button; -1 without buttons or when the form was closed
  // without one.
  int ExecuteForIndex(int iconKind);

  // Places the buttons in one row, centred with gaps of 4 pixels, 3 pixels from the top.
  void ArrangeButtons();
  // Shows the icon of the kind, or hides the icon panel (the text then takes its width).
  void SetIcon(int iconKind);
  // Makes the text panel exactly as high as its text needs, at least 50 pixels.
  void FitToText();
  // The click handler of the index buttons: stores the sender's position (-1 for a sender that
  // is not one of them) and closes the form.
  void CustomButtonClick(QObject* sender);

  QWidget* ButtonsPanel = nullptr;
  QWidget* IconPanel = nullptr;
  QLabel* NotificationImage = nullptr;
  TTextMarkupPanel* TextPanel = nullptr;
  std::vector<QPushButton*> CustomButtons;
  int ClickedIndex = -1;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The close box (and Esc without a cancel button) closes with mrCancel.
  void reject() override;

private:
  QPushButton* NewButton(const AnsiString& caption, int kind);
};
