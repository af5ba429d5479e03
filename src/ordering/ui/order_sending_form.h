// The "Sending Order ..." window: its status line, progress bar and Cancel button, over the
// sending behaviour of ordering/order_sending.h. Shown only in direct mode.
#pragma once

#include <QDialog>

#include "ordering/order_sending.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

class TOrderSendingStatusForm : public QDialog, public IOrderSendingWindow {
  Q_OBJECT
public:
  TOrderSendingStatusForm(CJob& job, QWidget* owner = nullptr);
  // Saves the placement; a worker still running is joined first.
  ~TOrderSendingStatusForm() override;

  COrderSendingStatus& Sending() { return FSending; }

  // IOrderSendingWindow
  void ShowModal() override;
  void CloseWindow() override;
  void Post(int delayMs, std::function<void()> call) override;
  void SetCaption(const AnsiString& caption) override;
  void SetStatus(const AnsiString& text) override;
  void SetProgress(int position) override;
  void SetProgressMax(int maximum) override;
  void SetCancelCaption(const AnsiString& caption) override;
  void SetCancelEnabled(bool enabled) override;
  bool AskCancel() override;

  QPushButton* CancelButton;
  QGroupBox* GroupBox1;
  QLabel* StatusLabel;
  QProgressBar* ProgressBar;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

private:
  COrderSendingStatus FSending;
  bool FShownOnce = false;
};

// The global pointer to the window while the wizard uses it.
extern TOrderSendingStatusForm* OrderSendingStatusForm;
