#include "foundation/ui/progress_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <algorithm>
#include <climits>

std::function<void(QWidget*)> TProgressForm::ShowHelpContents;
std::function<void(QWidget*)> TProgressForm::CloseAllHelp;

namespace {
QLabel* MakeCommentLabel(QWidget* parent, const char* name, int top) {
  auto* label = new QLabel("Please wait...", parent);
  label->setObjectName(name);
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  label->setStyleSheet("color: navy;");
  label->setGeometry(13, top, 396, 16);
  return label;
}
QProgressBar* MakeBar(QWidget* parent, const char* name, int top) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(name);
  bar->setGeometry(10, top, 400, 12);
  bar->setRange(0, 100);
  bar->setTextVisible(false);
  return bar;
}
void ProcessPendingMessages() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
}  // namespace

TProgressForm::TProgressForm(QWidget* owner, int mode)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint), Mode(static_cast<std::uint8_t>(mode)) {
  setObjectName("ProgressForm");
  setWindowTitle("Progress");
  setFixedSize(419, 183);

  ProgressPanel = new QWidget(this);
  ProgressPanel->setObjectName("ProgressPanel");
  ProgressPanel->setGeometry(0, 0, 419, 183);
  Image4 = new QLabel(ProgressPanel);
  Image4->setObjectName("Image4");
  Image4->setGeometry(6, 8, 32, 32);
  Image4->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  ProgressLogMemo = new QPlainTextEdit(ProgressPanel);
  ProgressLogMemo->setObjectName("ProgressLogMemo");
  ProgressLogMemo->setGeometry(50, 8, 359, 86);
  ProgressLogMemo->setReadOnly(true);
  ProgressLogMemo->setFrameStyle(QFrame::NoFrame);
  ProgressLogMemo->setFocusPolicy(Qt::NoFocus);
  ProgressCommentLabel1 = MakeCommentLabel(ProgressPanel, "ProgressCommentLabel1", 103);
  ProgressBar1 = MakeBar(ProgressPanel, "ProgressBar1", 121);
  ProgressCommentLabel2 = MakeCommentLabel(ProgressPanel, "ProgressCommentLabel2", 145);
  ProgressBar2 = MakeBar(ProgressPanel, "ProgressBar2", 162);

  if (Mode == 0) {
    ProgressBar2->hide();
    ProgressCommentLabel2->hide();
    const int h = ProgressCommentLabel2->y() - 5;
    setFixedSize(419, h);
    ProgressPanel->resize(419, h);
  }
}

void TProgressForm::SetRange(std::int32_t minimum, std::int32_t maximum, double) {
  ProgressBar1->setRange(INT_MIN, INT_MAX);
  ProgressBar1->setValue(minimum);
  ProgressBar1->setRange(minimum, std::max(minimum, maximum));
}

void TProgressForm::SetComment(const AnsiString& text, std::uint8_t label) {
  const QString t = QString::fromStdString(text);
  if (label == 0) ProgressCommentLabel1->setText(t);
  ProgressLogMemo->appendPlainText(t);
}

void TProgressForm::SetBarPosition(QProgressBar* bar, std::int32_t position) {
  bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
}

void TProgressForm::Progress(std::int32_t position) {
  SetBarPosition(ProgressBar1, position);
  ShowIfHidden();
  ProcessPendingMessages();
}

void TProgressForm::ShowIfHidden() {
  if (isVisible()) return;
  if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }
  ModalBelow = QApplication::activeModalWidget();
  // In front of the window whose work it shows: a window manager keeps a modal window (the Price
  // window re-pricing a new quantity) over windows that are not its own, and this one, centred
  // on the screen as that window is, would go on unseen under it.
  QWidget* waiting = ModalBelow != nullptr ? ModalBelow.data() : QApplication::activeWindow();
  if (waiting == this) waiting = nullptr;
  winId();
  if (QWindow* handle = windowHandle())
    handle->setTransientParent(waiting != nullptr ? waiting->window()->windowHandle() : nullptr);
  show();
  ProcessPendingMessages();
}

void TProgressForm::Hide() {
  hide();
  // The window it stood in front of may go before this one shows again.
  if (QWindow* handle = windowHandle()) handle->setTransientParent(nullptr);
  ProcessPendingMessages();
}

void TProgressForm::ClearLog() { ProgressLogMemo->clear(); }

void TProgressForm::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_F4:
      close();  // refused by closeEvent
      return;
    case Qt::Key_F1:
      if (ShowHelpContents) ShowHelpContents(this);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void TProgressForm::closeEvent(QCloseEvent* event) {
  // Only the manager hides the window; the user cannot close it.
  event->ignore();
  if (CloseAllHelp) CloseAllHelp(this);
}

void TProgressForm::changeEvent(QEvent* event) {
  // Brought to the front again when the user clicks another window of the program (the window
  // that runs the work included), but never over a question or message raised since it showed:
  // that one waits for the user, who must see it and answer it.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == ModalBelow) raise();
  }
  QWidget::changeEvent(event);
}

std::unique_ptr<ProgressWindow> MakeProgressForm(int mode) { return std::make_unique<TProgressForm>(nullptr, mode); }
