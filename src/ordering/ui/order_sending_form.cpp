/*
 * Puts a Qt dialog around COrderSendingStatus, which holds the sending logic and drives the window
 * through the IOrderSendingWindow methods. Showing the dialog starts the work through FormShow,
 * and Cancel, Esc and closing are passed back to the same object. FormCloseQuery decides whether
 * the window may go.
 */
#include "ordering/ui/order_sending_form.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/message_dialog.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/window_placement.h"

TOrderSendingStatusForm* OrderSendingStatusForm = nullptr;

// FSending receives this window before the widgets below are created, so its constructor must not
// call back into the window. The title bar has no close button.
TOrderSendingStatusForm::TOrderSendingStatusForm(CJob& job, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FSending(job, *this) {
  setObjectName("OrderSendingStatusForm");
  setWindowTitle("Sending Order ...");
  GroupBox1 = new QGroupBox(" Status ", this);
  GroupBox1->setObjectName("GroupBox1");
  StatusLabel = new QLabel(GroupBox1);
  StatusLabel->setObjectName("StatusLabel");
  StatusLabel->setMinimumWidth(320);
  ProgressBar = new QProgressBar(GroupBox1);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setRange(0, 100);
  ProgressBar->setTextVisible(false);
  auto* inner = new QVBoxLayout(GroupBox1);
  inner->addWidget(StatusLabel);
  inner->addWidget(ProgressBar);
  CancelButton = new QPushButton("Cancel", this);
  CancelButton->setObjectName("CancelButton");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CancelButton);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addLayout(buttons);
  connect(CancelButton, &QPushButton::clicked, this, [this] { FSending.CancelButtonClick(); });
  RestoreFormPlacement(kDlgPositionsKey, this, true);
}

TOrderSendingStatusForm::~TOrderSendingStatusForm() { SaveFormPlacement(kDlgPositionsKey, this); }

void TOrderSendingStatusForm::ShowModal() {
  // The same form can be run twice, as when the wizard falls back from direct sending. Clearing
  // the flag lets FormShow start the second run too.
  FShownOnce = false;
  exec();
}

void TOrderSendingStatusForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!FShownOnce) {
    FShownOnce = true;
    FSending.FormShow();
  }
}

// While the worker runs the window stays; its end handler closes it.
void TOrderSendingStatusForm::CloseWindow() {
  if (isVisible() && FSending.FormCloseQuery()) QDialog::done(QDialog::Rejected);
}

void TOrderSendingStatusForm::closeEvent(QCloseEvent* event) {
  if (!FSending.FormCloseQuery()) {
    event->ignore();
    return;
  }
  event->accept();
  // Calls the base done directly, because reject is overridden to press Cancel and would not close
  // the window.
  QDialog::done(QDialog::Rejected);
}

// Esc presses Cancel.
void TOrderSendingStatusForm::reject() {
  // A disabled Cancel button also disables Esc.
  if (CancelButton->isEnabled()) FSending.CancelButtonClick();
}

void TOrderSendingStatusForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TOrderSendingStatusForm::Post(int delayMs, std::function<void()> call) {
  // With this form as the context object, a call still waiting when the form is destroyed is
  // dropped.
  QTimer::singleShot(delayMs, this, std::move(call));
}

void TOrderSendingStatusForm::SetCaption(const AnsiString& caption) { setWindowTitle(QString::fromStdString(caption)); }
void TOrderSendingStatusForm::SetStatus(const AnsiString& text) { StatusLabel->setText(QString::fromStdString(text)); }
void TOrderSendingStatusForm::SetProgress(int position) { ProgressBar->setValue(position); }
void TOrderSendingStatusForm::SetProgressMax(int maximum) { ProgressBar->setMaximum(maximum); }
void TOrderSendingStatusForm::SetCancelCaption(const AnsiString& caption) {
  CancelButton->setText(QString::fromStdString(caption));
}
void TOrderSendingStatusForm::SetCancelEnabled(bool enabled) { CancelButton->setEnabled(enabled); }
bool TOrderSendingStatusForm::AskCancel() { return ShowConfirmation(kCancelOperationQuestion); }
