// The small modal notice with a "Don't show this message again." box: the welcome shown at
// start-up (with the links to the help a new user should read) and the notice shown when the
// user clicks a line that belongs to a group. The callers keep the answer in the settings.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class TInfoMessagesForm : public QDialog {
  Q_OBJECT
public:
  explicit TInfoMessagesForm(QWidget* owner = nullptr);

  // The welcome; true when it is to show again next time (the box left unticked).
  bool ShowStartUpMessage();
  // The part-of-group notice; true when the box was ticked.
  bool ShowPartOfGroupNotice();

  QLabel* StartUpLabel = nullptr;
  QLabel* StartUpLabel1 = nullptr;
  QLabel* StartUpLabel2 = nullptr;
  QLabel* StartUpLabel3 = nullptr;
  QLabel* StartUpLabel4 = nullptr;
  QLabel* QuickStartLabel = nullptr;
  QLabel* HelpSectionsLabel = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Image2 = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* YesBtn = nullptr;
  QCheckBox* DoNotShowCB = nullptr;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
};
