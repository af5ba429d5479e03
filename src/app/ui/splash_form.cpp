/*
 * Shows a framed picture with a status text laid over it, and keeps both painted during a long
 * start-up. The constructor builds the widgets and sets up the timer, but ticks begin only in
 * showEvent and stop in closeEvent or the destructor. SetStatus and the tick handler both run
 * pending events themselves, so other handlers can run inside either call.
 */
#include "app/ui/splash_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "foundation/threaded_timer.h"

// The picture lives in the app library's resources; a static library needs them registered.
static void InitAppUiResources() { Q_INIT_RESOURCE(app_ui); }

namespace {

// Pixels within the picture: the label reaches from x = 339 - 240 = 99 to 339, and right alignment
// keeps the text's end in place whatever its length.
constexpr int kStatusRight = 339;
constexpr int kStatusTop = 219;
constexpr int kStatusWidth = 240;

}  // namespace

TSplashForm::TSplashForm(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint), RepaintTimer(std::make_unique<TThreadedTimer>()) {
  // Has to come before the pixmap is loaded, or the resource path would not be found and the
  // picture would be empty.
  InitAppUiResources();
  setObjectName("SplashForm");
  setWindowTitle("Tessaline - loading...");

  ImagePanel = new QFrame(this);
  ImagePanel->setObjectName("ImagePanel");
  ImagePanel->setFrameStyle(QFrame::Box | QFrame::Plain);
  ImagePanel->setLineWidth(1);
  auto* panelLayout = new QVBoxLayout(ImagePanel);
  panelLayout->setContentsMargins(0, 0, 0, 0);

  SplashImage = new QLabel(ImagePanel);
  SplashImage->setObjectName("SplashImage");
  const QPixmap picture(":/app/splash.png");
  SplashImage->setPixmap(picture);
  SplashImage->setFixedSize(picture.size());
  panelLayout->addWidget(SplashImage);

  // A child of the picture, so its position counts from the picture's corner and not from the
  // frame.
  StatusLabel = new QLabel(SplashImage);
  StatusLabel->setObjectName("StatusLabel");
  StatusLabel->setAttribute(Qt::WA_TranslucentBackground);
  StatusLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
  QPalette palette = StatusLabel->palette();
  palette.setColor(QPalette::WindowText, QColor(225, 235, 245));
  StatusLabel->setPalette(palette);
  StatusLabel->setGeometry(kStatusRight - kStatusWidth, kStatusTop, kStatusWidth,
                           StatusLabel->fontMetrics().height());

  auto* formLayout = new QVBoxLayout(this);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->addWidget(ImagePanel);
  formLayout->setSizeConstraint(QLayout::SetFixedSize);

  adjustSize();

  RepaintTimer->SetInterval(50);
  RepaintTimer->SetThreadPriority(TThreadPriority::tpHigher);
  RepaintTimer->OnTimer = [this](TThreadedTimer*) { RepaintTimerTimer(); };
}

TSplashForm::~TSplashForm() {
  // The timer's ticks reach this form: stop them before its widgets go.
  RepaintTimer.reset();
}

void TSplashForm::SetStatus(const AnsiString& text) {
  StatusLabel->setText(QString::fromStdString(text));
  QApplication::processEvents();
}

void TSplashForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Centred on the screen at its own size.
  const QRect screenArea = screen()->geometry();
  // On a 1920 x 1080 screen at the origin the centre is (959, 539), so a 400 x 300 form goes to
  // (759, 389).
  move(screenArea.center() - QPoint(width() / 2, height() / 2));
  RepaintTimer->SetEnabled(true);
}

void TSplashForm::closeEvent(QCloseEvent* event) {
  RepaintTimer->SetEnabled(false);
  QWidget::closeEvent(event);
}

void TSplashForm::RepaintTimerTimer() {
  QApplication::processEvents();
  // repaint() draws at once, where update() would only queue a paint event.
  SplashImage->repaint();
}
