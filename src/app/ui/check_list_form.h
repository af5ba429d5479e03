// "Checklist": what the customer should review before placing an order, with a link to the
// license agreement's terms of fabrication. Enter and Esc both close it with OK.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TCheckListForm : public QDialog {
  Q_OBJECT
public:
  explicit TCheckListForm(QWidget* owner);
  ~TCheckListForm() override;

  // Opens the agreement's help topic.
  void Label21Click();

  QLabel* Label21 = nullptr;
  QPushButton* OKBtn = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool FPlaced = false;
};
