/*
 * Shows the 3D model of a drawing in its own window and keeps it current while the drawing is
 * edited. A timer polls for changes; on a change the main thread makes a request, a worker thread
 * builds the model from it, and a queued call brings the result through TRebuildInbox to
 * RebuildFinished(). That marks the display list dirty, and the next paint compiles and draws it
 * with the current rotation, zoom and colours. The rotation lives in FRotation, which the mouse,
 * the sliders and the design's saved view set. Window, job list handling and OpenGL work belong to
 * the main thread.
 */
#include "part3d/ui/render_viewer_form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QColorDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "app/price_file_manager.h"
#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "editor/editor_control.h"
#include "editor/ui/opengl_panel.h"
#include "foundation/adv_thread.h"
#include "foundation/app_info.h"
#include "foundation/help_topics.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/window_placement.h"
#include "geometry/polygon.h"
#include "geometry/solid.h"
#include "jobs/job.h"
#include "jobs/job_validator.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "model3d/euler_angles.h"

namespace {

constexpr const char* kDoNotCheckShowingPossibility = "DoNotCheckShowingPossibility";
// The first check follows 100 ms after the window is shown; StartRebuild() sets the timer to one
// second for the checks after that.
constexpr int kFirstPollMs = 100;
constexpr int kPollMs = 1000;
constexpr int kProgressMs = 200;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegreesToRadians = 0.017453292519943295;

// The window opened by ShowPreview3D(). The QPointer turns null by itself when that window is
// deleted, so nothing here has to clear it.
QPointer<TRenderViewerForm>& OpenWindow() {
  static QPointer<TRenderViewerForm> window;
  return window;
}

// A TColorRef is 0x00BBGGRR, so shift 0 gives red, 8 green and 16 blue. For 0x00FF8000 the results
// are 0.0, about 0.5 (128 / 255) and 1.0.
float Channel(TColorRef colour, int shift) { return static_cast<float>((colour >> shift) & 0xFF) / 255.0f; }

QColor ToQColor(TColorRef c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
TColorRef FromQColor(const QColor& c) {
  return static_cast<TColorRef>(c.red()) | (static_cast<TColorRef>(c.green()) << 8) |
         (static_cast<TColorRef>(c.blue()) << 16);
}

// Status panel 1: a progress bar while a machined model builds, a plain text after.
class TStatusPanel : public QWidget {
public:
  TStatusPanel(QWidget* parent, std::function<void(QWidget*)> paint) : QWidget(parent), FPaint(std::move(paint)) {}

protected:
  void paintEvent(QPaintEvent*) override { FPaint(this); }

private:
  // The callback captures the form, so the panel must not outlive it; as the form's child it does
  // not.
  std::function<void(QWidget*)> FPaint;
};

}  // namespace

// One rebuild: the request made on the main thread, the worker and its result. The worker
// touches nothing else; the window (when it is still open) takes the result on the main thread.
struct TRebuildJob {
  // Filled in before the worker starts. While the worker runs, the main thread reads nothing of it
  // but the atomic progress source.
  std::unique_ptr<TPreviewModelRequest> Request;
  TPreviewModelResult Result;
  // The job owns its worker and the worker's FJob holds the job, so the two keep each other alive
  // until Drain() takes the thread out.
  std::unique_ptr<TAdvThread> Thread;
  // Main thread only: the window the result is for, null once it closed or abandoned the job.
  QPointer<TRenderViewerForm> Window;
};

namespace {

class TRebuildModelThread : public TAdvThread {
public:
  explicit TRebuildModelThread(std::shared_ptr<TRebuildJob> job) : TAdvThread(true), FJob(std::move(job)) {}
  // The wait has to happen in this destructor: once it has ended, FJob is gone and the base class
  // can no longer reach this Execute().
  ~TRebuildModelThread() override {
    Terminate();
    WaitFor();
  }

protected:
  void Execute() override {
    std::shared_ptr<TRebuildJob> job = FJob;
    try {
      job->Result = BuildPreviewModel(*job->Request);
    } catch (...) {
      // The body catches what the builders throw; anything else leaves the window's model as it
      // is, and the status bar says so.
      job->Result = TPreviewModelResult();
      job->Result.Warning = "The 3D model could not be built.";
    }
    // One queued call hands everything over; the worker is deleted there, after it ended. (A
    // program that is ending has no event loop left to run it: the result goes unseen.)
    if (qApp == nullptr) return;
    TRebuildInbox::Instance().File(std::move(job));
  }

private:
  std::shared_ptr<TRebuildJob> FJob;
};

}  // namespace

// The inbox is on the heap and is not deleted, so a worker that ends while the program shuts down
// still finds it. Queued calls run on the thread that made it, so the first call must come from
// the main thread.
TRebuildInbox& TRebuildInbox::Instance() {
  static TRebuildInbox* const inbox = new TRebuildInbox;
  return *inbox;
}

// Called on the worker's thread. The wake-up is sent after the job is in the list, so the Drain()
// it causes finds the job unless an earlier Drain() has already taken it.
void TRebuildInbox::File(std::shared_ptr<TRebuildJob> job) {
  {
    const std::lock_guard<std::mutex> lock(FLock);
    FJobs.push_back(std::move(job));
  }
  QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
}

// Swaps the whole list out and works on it unlocked, so another worker can file its job while
// RebuildFinished() runs. If two jobs were filed before the first call, that call takes both and
// the second finds an empty list.
void TRebuildInbox::Drain() {
  std::vector<std::shared_ptr<TRebuildJob>> jobs;
  {
    const std::lock_guard<std::mutex> lock(FLock);
    jobs.swap(FJobs);
  }
  for (const std::shared_ptr<TRebuildJob>& job : jobs) {
    if (TRenderViewerForm* window = job->Window.data()) window->RebuildFinished(job->Result);
    // The worker is deleted here, after it ended.
    if (job->Thread != nullptr) job->Thread->WaitFor();
    // Taking the thread out of the job breaks the ring between them; without this neither would be
    // freed. The job itself lives on in the local list until the function ends.
    std::unique_ptr<TAdvThread> thread = std::move(job->Thread);
    thread.reset();
  }
}

TRenderViewerForm::TRenderViewerForm(QWidget* owner, double step, float* savedZoom, float* savedRotation,
                                     CVellworks* shop, C2DEditor* editor, CCollectionDrawingContainer* design)
    : QMainWindow(owner, Qt::Window | Qt::WindowStaysOnTopHint),
      FStep(step <= 0.0001 ? DBL_MAX : step),
      FDesign(design),
      FEditor(editor),
      FShop(shop),
      FSavedRotation(savedRotation),
      FSavedZoom(savedZoom) {
  // savedZoom and savedRotation may be null. Otherwise the memory they point to must outlive the
  // window, because closeEvent() writes the last view back through them.
  setObjectName("RenderViewerForm");
  // The window deletes itself after closing, so it must be created with new.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString(kMakerWebDomain) + kPreviewCaptionSuffix);
  if (FSavedRotation != nullptr) {
    FRotation.x = FSavedRotation[0];
    FRotation.y = FSavedRotation[1];
    FRotation.z = FSavedRotation[2];
    FRotation.w = FSavedRotation[3];
  }
  BuildControls();
  // A remembered placement smaller than this (or one left by an earlier version) comes back at
  // this size; the self-test's preview fits its wizard instead.
  if (FShop != nullptr) setMinimumSize(kPreviewMinimumWidth, kPreviewMinimumHeight);
  // FormCreate.
  FDragging = false;
  FProgressShown = true;
  FModel = std::make_unique<C3DPrimitiveList>();
  FFlatLayout = true;
  FListDirty = FModelReady = FOrthographic = false;
  // Differs from the 0 that NeedsRebuild() uses when there is no editor, so that even then the
  // first check starts a build.
  FDrawingStamp = -1;
}

TRenderViewerForm::~TRenderViewerForm() {
  // closeEvent() has done this on a normal close, but a window deleted directly does not pass
  // through it.
  AbandonRebuild();
  // FormDestroy: the display list goes with the panel's context.
  if (FListName != 0 && FPanel->context() != nullptr) {
    // A display list belongs to an OpenGL context, and glDeleteLists acts on the current one.
    FPanel->makeCurrent();
    glDeleteLists(FListName, 1);
    FPanel->doneCurrent();
  }
  FModel.reset();
  // The self-test's preview is laid over its wizard and never restores a placement of its own:
  // kept, its wizard-sized window would be the next preview's.
  if (FShop != nullptr) SaveFormPlacement(kDlgPositionsKey, this);
}

QToolButton* TRenderViewerForm::Button(const char* name) const { return findChild<QToolButton*>(name); }

void TRenderViewerForm::BuildControls() {
  auto* toolBar = addToolBar("ToolBar1");
  toolBar->setObjectName("ToolBar1");
  toolBar->setMovable(false);
  // The handlers hang on clicked(), which setChecked() does not raise, so code can set a button
  // without running its action. The toolbar action gets the button's name plus "Action", because a
  // widget in a toolbar is hidden through its action and is looked up by that name.
  auto addButton = [&](const char* name, const char* caption, const char* hint, bool checkable,
                       std::function<void()> click) {
    auto* button = new QToolButton(toolBar);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    button->setMinimumWidth(26);
    connect(button, &QToolButton::clicked, this, std::move(click));
    toolBar->addWidget(button)->setObjectName(QString(name) + "Action");
    return button;
  };
  // SetViewMode() makes the three mode buttons a group: it presses the chosen one and releases the
  // others. A click that releases Fill or Wire therefore presses it again.
  FFilled = addButton("btnFilledMode", "Fill", "Toggle filled mode", true, [this] { SetViewMode(1); });
  FWireframe = addButton("btnWireframeMode", "Wire", "Toggle wireframe mode", true, [this] { SetViewMode(2); });
  FTransparent =
      addButton("ShowIntersectionsBtn", "Glass", "Toggle transparency", true, [this] {
        // The button may be released: transparency off shows the model filled again.
        SetViewMode(FTransparent->isChecked() ? 3 : 1);
      });
  toolBar->addSeparator();
  addButton("btnResetToTopView", "Top", "Show part from top view", false, [this] { ResetRotation(); });
  FAxesButton = addButton("AxesTrackbarButton", "XYZ", "Show/hide rotation sliders", true,
                          [this] { FPanel1->setVisible(FAxesButton->isChecked()); });
  addButton("SetBackColorButton", "Back", "Set background color", false, [this] { ChooseBackgroundColour(); });
  FContrastButton = addButton("SetContrastColorButton", "Contrast", "Toggle colors - Realistic / High contrast", true,
                              [this] { SetContrastColours(FContrastButton->isChecked()); });
  addButton("HelpBtn", "?", "Show how to rotate 3D view and use other 3D view features", false, [this] { ShowHelp(); });
  addButton("SetPartCorButton", "Part", "Set part color", false, [this] { ChoosePartColour(); });
  addButton("OrthoPerspButton", "O/P", "", false, [this] {
    FOrthographic = !FOrthographic;
    // The projection can be set only while the context is current, so the flag leaves that to the
    // next RenderScene().
    FProjectionDirty = true;
    FPanel->update();
  });

  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  FPanel = new COpenGLPanel(central);
  FPanel->setObjectName("OpenGLPanel1");
  FPanel->NeedOpenGLHardwareAcceleration = true;
  FPanel->setCursor(Qt::SizeAllCursor);
  row->addWidget(FPanel, 1);

  FPanel1 = new QWidget(central);
  FPanel1->setObjectName("Panel1");
  FPanel1->setFixedWidth(50);
  auto* sliders = new QGridLayout(FPanel1);
  sliders->setContentsMargins(2, 2, 2, 2);
  const char* axes[3] = {"X", "Y", "Z"};
  QSlider** sliderSlots[3] = {&FXSlider, &FYSlider, &FZSlider};
  const char* names[3] = {"XAngleTrackBar", "YAngleTrackBar", "ZAngleTrackBar"};
  for (int i = 0; i < 3; ++i) {
    auto* label = new QLabel(axes[i], FPanel1);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    sliders->addWidget(label, 0, i, Qt::AlignHCenter);
    auto* slider = new QSlider(Qt::Vertical, FPanel1);
    slider->setObjectName(names[i]);
    // Tenths of a degree: 1234 stands for 123.4, and 3599 ends just short of a full turn.
    slider->setRange(0, 3599);
    slider->setPageStep(100);
    slider->setTickPosition(QSlider::NoTicks);
    connect(slider, &QSlider::valueChanged, this, [this] { AngleTrackBarChange(); });
    sliders->addWidget(slider, 1, i);
    *sliderSlots[i] = slider;
  }
  FPanel1->hide();
  row->addWidget(FPanel1);

  auto* zoomBox = new QWidget(central);
  auto* zoomColumn = new QVBoxLayout(zoomBox);
  zoomColumn->setContentsMargins(2, 2, 2, 2);
  auto* zoomLabel = new QLabel("Zoom", zoomBox);
  zoomLabel->setObjectName("Label4");
  zoomColumn->addWidget(zoomLabel);
  FScaleTrackBar = new QSlider(Qt::Vertical, zoomBox);
  FScaleTrackBar->setObjectName("ScaleTrackBar");
  // Starting values for the time before the first build; RebuildFinished() may replace both range
  // and position.
  FScaleTrackBar->setRange(100, 320);
  FScaleTrackBar->setValue(300);
  FScaleTrackBar->setPageStep(50);
  FScaleTrackBar->setTickPosition(QSlider::NoTicks);
  // A larger position moves the eye away: the smallest stands at the top, so that the handle
  // moved up zooms in, and the keys and the wheel move it the way it is drawn.
  FScaleTrackBar->setInvertedAppearance(true);
  FScaleTrackBar->setInvertedControls(true);
  // The zoom moves the eye and not the model, so a repaint is enough and the display list stays
  // valid.
  connect(FScaleTrackBar, &QSlider::valueChanged, this, [this] { FPanel->update(); });
  zoomColumn->addWidget(FScaleTrackBar, 1);
  row->addWidget(zoomBox);
  setCentralWidget(central);

  FStatus0 = new QLabel(this);
  FStatus0->setObjectName("StatusPanel0");
  FStatus0->setMinimumWidth(100);
  FStatus1 = new TStatusPanel(this, [this](QWidget* panel) { StatusPanelPaint(panel); });
  FStatus1->setObjectName("StatusPanel1");
  FStatus1->setMinimumWidth(50);
  FStatus1->setMinimumHeight(16);
  statusBar()->setObjectName("StatusBar1");
  statusBar()->addWidget(FStatus0);
  statusBar()->addWidget(FStatus1, 1);

  FTimer1 = new QTimer(this);
  FTimer1->setObjectName("Timer1");
  FTimer1->setInterval(kFirstPollMs);
  // Single shot, so that no checks arrive during a build: Timer1Timer() or RebuildFinished()
  // starts it again.
  FTimer1->setSingleShot(true);
  connect(FTimer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  FTimer2 = new QTimer(this);
  FTimer2->setObjectName("Timer2");
  FTimer2->setInterval(kProgressMs);
  connect(FTimer2, &QTimer::timeout, this, [this] {
    if (FProgressShown && FRebuildRunning) FStatus1->update();
  });

  FPopup = new QMenu(this);
  FPopup->setObjectName("PopupMenu1");
  FPopup->addAction("Clear rotating matrix", this, [this] { ResetRotation(); })->setObjectName("Clearrotatingmatrix1");
  FShowGrid = FPopup->addAction("ShowGrid");
  FShowGrid->setObjectName("ShowGrid1");
  FShowGrid->setCheckable(true);
  connect(FShowGrid, &QAction::triggered, this, [this] {
    // The grid points are compiled into the display list, so showing or hiding them needs a new
    // one.
    FListDirty = true;
    FPanel->update();
  });

  // Outside debug mode the projection switch, the part colour and the popup menu stay hidden.
  if (!DebugMode.load()) {
    for (const char* name : {"OrthoPerspButton", "SetPartCorButton"})
      if (QAction* action = toolBar->findChild<QAction*>(QString(name) + "Action")) action->setVisible(false);
  }

  FPanel->OnOpenGLSetupContext = [this](COpenGLPanel*) { SetupContext(); };
  FPanel->OnOpenGLEvSize = [this](COpenGLPanel*) { ResizeScene(); };
  FPanel->OnOpenGLRenderScene = [this](COpenGLPanel*) { RenderScene(); };
  // The window sees the keys before its controls, and the panel's mouse.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  FFilled->setChecked(true);
}

void TRenderViewerForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A spontaneous show comes from the window system, for instance when a minimised window is
  // restored. Reading the settings again then would undo what the user has changed since opening.
  if (event->spontaneous()) return;
  static_cast<void>(FShop != nullptr && RestoreFormPlacement(kDlgPositionsKey, this, true));
  CRegistryManager settings(kAppSettingsKey, false);
  std::uint8_t mode = 1;
  if (settings.FOpened && settings.ValueExists(kViewModeValue)) mode = static_cast<std::uint8_t>(settings.ReadInteger(kViewModeValue));
  SetViewMode(mode);
  if (settings.FOpened && settings.ValueExists(kShowAxesValue)) FAxesButton->setChecked(settings.ReadBool(kShowAxesValue));
  if (settings.FOpened && settings.ValueExists(kBackgroundColourValue)) {
    FBackgroundColour = static_cast<TColorRef>(settings.ReadInteger(kBackgroundColourValue));
    FPanel->update();
  }
  // setChecked() above raised no click, so the slider panel has to be brought in line here.
  FPanel1->setVisible(FAxesButton->isChecked());
  FTimer1->start();
  if (FShop == nullptr) {
    for (const char* name : {"SetBackColorButton", "SetPartCorButton", "HelpBtn"})
      if (QAction* action = findChild<QAction*>(QString(name) + "Action")) action->setVisible(false);
  }
}

void TRenderViewerForm::closeEvent(QCloseEvent* event) {
  // close() then leaves the window visible, which is what the self-test's FreePreview() looks at
  // to decide whether to delete it.
  if (!MayClose) {
    event->ignore();
    return;
  }
  CloseAllHelp();
  // Stored with the design, so the next preview opened on it starts from the same view.
  if (FSavedRotation != nullptr) {
    FSavedRotation[0] = FRotation.x;
    FSavedRotation[1] = FRotation.y;
    FSavedRotation[2] = FRotation.z;
    FSavedRotation[3] = FRotation.w;
  }
  if (FSavedZoom != nullptr) *FSavedZoom = static_cast<float>(FScaleTrackBar->value());
  if (FEditor != nullptr) FEditor->Invalidate();
  AbandonRebuild();
  CRegistryManager settings(kAppSettingsKey, true);
  if (settings.FOpened) {
    settings.WriteInteger(kViewModeValue, FViewMode);
    settings.WriteBool(kShowAxesValue, FAxesButton->isChecked());
    settings.WriteInteger(kBackgroundColourValue, static_cast<std::int32_t>(FBackgroundColour));
  }
  event->accept();
}

void TRenderViewerForm::AbandonRebuild() {
  // The worker runs to its end; its result finds no window and is dropped on the main thread.
  if (FJob != nullptr) FJob->Window = nullptr;
  // This does not free a job whose worker is still running, since worker and job hold each other
  // until Drain().
  FJob.reset();
  FRebuildRunning = false;
  FTimer1->stop();
  FTimer2->stop();
}

// Installed on the child widgets, so the arrow keys reach FormKeyDown() before a focused slider
// can use them. A handled key stops here, while the panel's mouse events are acted on and then
// passed on.
bool TRenderViewerForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (FormKeyDown(key->key(), key->modifiers())) return true;
  }
  if (watched == FPanel) {
    if (event->type() == QEvent::MouseButtonPress) PanelMouseDown(static_cast<QMouseEvent*>(event));
    if (event->type() == QEvent::MouseMove) PanelMouseMove(static_cast<QMouseEvent*>(event));
    if (event->type() == QEvent::MouseButtonRelease) PanelMouseUp(static_cast<QMouseEvent*>(event));
  }
  return QMainWindow::eventFilter(watched, event);
}

// For keys sent to the window itself, which the filter does not watch.
void TRenderViewerForm::keyPressEvent(QKeyEvent* event) {
  if (!FormKeyDown(event->key(), event->modifiers())) QMainWindow::keyPressEvent(event);
}

bool TRenderViewerForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  const bool shift = (modifiers & Qt::ShiftModifier) != 0;
  const bool keypad = (modifiers & Qt::KeypadModifier) != 0;
  // A twentieth of the range per key press: with 100 to 320 that is 220 / 20 = 11 positions.
  const int zoomStep = (FScaleTrackBar->maximum() - FScaleTrackBar->minimum()) / 20;
  switch (key) {
    case Qt::Key_Escape: close(); return true;
    case Qt::Key_Up: StepTrackBar(FXSlider, 100, false); return true;
    case Qt::Key_Down: StepTrackBar(FXSlider, 100, true); return true;
    case Qt::Key_Left:
      if (shift) StepTrackBar(FZSlider, 100, true);
      else StepTrackBar(FYSlider, 100, false);
      return true;
    case Qt::Key_Right:
      if (shift) StepTrackBar(FZSlider, 100, false);
      else StepTrackBar(FYSlider, 100, true);
      return true;
    case Qt::Key_Plus:
      // Plus and minus on the main keyboard are left unhandled. The smaller slider value brings
      // the eye nearer, so keypad plus subtracts.
      if (!keypad) return false;
      FScaleTrackBar->setValue(FScaleTrackBar->value() - zoomStep);
      return true;
    case Qt::Key_Minus:
      if (!keypad) return false;
      FScaleTrackBar->setValue(FScaleTrackBar->value() + zoomStep);
      return true;
    case Qt::Key_F1: ShowHelp(); return true;
    default: return false;
  }
}

// Moves a slider by a fraction of its range and wraps at the ends. With 0 to 3599 and divisor 100
// the step is 35, or 3.5 degrees: 20 going down gives -15 and wraps to 3584, and 3590 going up
// gives 3625 and wraps to 26. setValue() then triggers AngleTrackBarChange().
void TRenderViewerForm::StepTrackBar(QSlider* slider, int divisor, bool increase) {
  const int range = slider->maximum() - slider->minimum();
  const int step = range / divisor;
  int p = slider->value() - slider->minimum();
  if (increase) {
    p += step;
    if (p > range) p -= range;
  } else {
    p -= step;
    if (p < 0) p += range;
  }
  slider->setValue(p + slider->minimum());
}

void TRenderViewerForm::SetViewMode(std::uint8_t mode) {
  FViewMode = mode;
  FFilled->setChecked(mode == 1);
  FWireframe->setChecked(mode == 2);
  FTransparent->setChecked(mode == 3);
  // The list contains geometry and OpenGL state that differ by mode, so a repaint alone would show
  // the old mode.
  FListDirty = true;
  FPanel->update();
}

void TRenderViewerForm::SetRotation(const TQuaternion& q) {
  FRotation = q;
  FPanel->update();
}

void TRenderViewerForm::ResetRotation() {
  // A drag that starts and ends at the centre is no turn at all, which leaves the model seen from
  // the top.
  TrackballQuaternion(FRotation, 0.0f, 0.0f, 0.0f, 0.0f);
  FPanel->update();
}

void TRenderViewerForm::AngleTrackBarChange() {
  // RenderScene() moves the sliders to follow FRotation; without this test those moves would come
  // back here and overwrite the rotation they were derived from.
  if (FSlidersUpdating) return;
  // Tells the next paint to turn the model by the sliders' own values and not to set the sliders
  // from the quaternion, which could move them under the user's hand.
  FSlidersMoved = true;
  TEulerAngles angles;
  // The sliders run against the angle: position 2700 is 360 - 270 = 90 degrees. RenderScene() uses
  // the same relation backwards.
  angles.x = static_cast<float>((360.0 - FXSlider->value() / 10.0) * kDegreesToRadians);
  angles.y = static_cast<float>((360.0 - FYSlider->value() / 10.0) * kDegreesToRadians);
  angles.z = static_cast<float>((360.0 - FZSlider->value() / 10.0) * kDegreesToRadians);
  FRotation = EulerToQuaternion(angles);
  FPanel->update();
}

void TRenderViewerForm::SetContrastColours(bool on) {
  if (on) {
    // Switching off restores these two values, so the call with false relies on an earlier call
    // with true.
    FSavedPartColour = FDialogPartColour;
    FSavedBackgroundColour = FBackgroundColour;
    FDialogPartColour = FPartColour = kContrastPartColour;
    FBackgroundColour = kContrastBackgroundColour;
  } else {
    FDialogPartColour = FSavedPartColour;
    FBackgroundColour = FSavedBackgroundColour;
    FPartColour = FDialogPartColour;
  }
  // RenderScene() passes FMaterial to OpenGL at each paint, outside the display list, so a colour
  // change needs no recompiling.
  FMaterial[0] = Channel(FPartColour, 0);
  FMaterial[1] = Channel(FPartColour, 8);
  FMaterial[2] = Channel(FPartColour, 16);
  FMaterial[3] = 1.0f;
  FPanel->update();
}

void TRenderViewerForm::ChooseBackgroundColour() {
  const QColor chosen = QColorDialog::getColor(ToQColor(FBackgroundColour), this, "Background color");
  // A cancelled dialog returns an invalid colour, and the old one stays.
  if (chosen.isValid()) FBackgroundColour = FromQColor(chosen);
  FPanel->update();
}

void TRenderViewerForm::ChoosePartColour() {
  const QColor chosen = QColorDialog::getColor(ToQColor(FDialogPartColour), this, "Part color");
  if (chosen.isValid()) FDialogPartColour = FromQColor(chosen);
  FPartColour = FDialogPartColour;
  FMaterial[0] = Channel(FPartColour, 0);
  FMaterial[1] = Channel(FPartColour, 8);
  FMaterial[2] = Channel(FPartColour, 16);
  FMaterial[3] = 1.0f;
  // A high-contrast toggle turned off restores the part colour, not this one, as background:
  // choosing a part colour leaves the saved background alone.
  FPanel->update();
}

void TRenderViewerForm::ShowHelp() { ShowHelpTopic("03 Creating parts/", "12 3D"); }

void TRenderViewerForm::PanelMouseDown(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    FLastMouse = event->position().toPoint();
    FDragging = true;
    FPanel->setCursor(Qt::PointingHandCursor);
  } else if (event->button() == Qt::RightButton && DebugMode.load()) {
    FPopup->popup(FPanel->mapToGlobal(event->position().toPoint()));
  }
}

void TRenderViewerForm::PanelMouseMove(QMouseEvent* event) {
  if (!FDragging) return;
  // At least 1, because both are divisors below.
  const float w = static_cast<float>(std::max(1, width()));
  const float h = static_cast<float>(std::max(1, height()));
  const QPoint p = event->position().toPoint();
  // Turns pixels into trackball coordinates with the origin in the middle and y pointing up: for w
  // = 400, x = 300 gives (600 - 400) / 400 = 0.5, and for h = 300, y = 75 gives (300 - 150) / 300
  // = 0.5.
  TrackballQuaternion(FLastIncrement, (2.0f * FLastMouse.x() - w) / w, (h - 2.0f * FLastMouse.y()) / h,
                      (2.0f * p.x() - w) / w, (h - 2.0f * p.y()) / h);
  // Moved along with the mouse, so that the next event adds just the turn made since this one.
  FLastMouse = p;
  ComposeRotations(FLastIncrement, FRotation, FRotation);
  FPanel->update();
}

void TRenderViewerForm::PanelMouseUp(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  FDragging = false;
  FPanel->setCursor(Qt::SizeAllCursor);
}

// The second panel is painted by hand and has no text of its own, so its text is kept in
// FStatus1Text.
QString TRenderViewerForm::StatusText(int panel) const { return panel == 0 ? FStatus0->text() : FStatus1Text; }

void TRenderViewerForm::StatusPanelPaint(QWidget* panel) {
  QPainter painter(panel);
  if (FStatus1Plain) {
    painter.drawText(panel->rect().adjusted(3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, FStatus1Text);
    return;
  }
  if (!FProgressShown || !FRebuildRunning || FJob == nullptr) return;
  // The worker sets this while the build runs, so it is read atomically and may still be null
  // early on.
  CMachine3DPrimitive* source = FJob->Request->ProgressSource.load();
  if (source == nullptr) return;
  const int total = source->ProgressTotal.load();
  // Nothing to measure against yet; a zero would also be the divisor below.
  if (total <= 0) return;
  const int w = panel->width() - 6;
  // With a panel 300 wide, w is 294, and 50 of 200 steps give 50 * 294 / 200 = 73 pixels. The
  // bar's right edge starts from 6, so a sliver shows even at zero.
  const int filled = source->ProgressDone.load() * w / total;
  painter.fillRect(QRect(QPoint(3, 2), QPoint(6 + filled, panel->height() - 2)), QColor(0, 0, 128));
}

// ---------------------------------------------------------------- OpenGL

void TRenderViewerForm::SetupContext() {
  // Back faces are dropped by their winding, so BuildDisplayList() has to send the corners of each
  // triangle in the right order.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_LIGHTING);
  // The fourth component 0 makes these directions and not positions. They are set here and not in
  // RenderScene(), so the lights stay put while the model turns.
  const GLfloat light0[4] = {700.0f, 700.0f, 700.0f, 0.0f};
  const GLfloat light1[4] = {-700.0f, -700.0f, 700.0f, 0.0f};
  const GLfloat diffuse[4] = {0.7f, 0.7f, 0.7f, 1.0f};
  const GLfloat specular[4] = {0.5f, 0.5f, 0.5f, 0.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, light0);
  glLightfv(GL_LIGHT1, GL_POSITION, light1);
  for (GLenum light : {GL_LIGHT0, GL_LIGHT1}) {
    glLightfv(light, GL_DIFFUSE, diffuse);
    glLightfv(light, GL_SPECULAR, specular);
    glEnable(light);
  }
}

void TRenderViewerForm::ResizeScene() {
  try {
    // The viewport is square, so the aspect ratio is 1. In orthographic mode the identity is
    // enough here, since RenderScene() sets that projection itself at each paint.
    FAspect = 1.0;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (!FOrthographic) gluPerspective(38.0, 1.0, 1.0, 100000.0);
    glMatrixMode(GL_MODELVIEW);
    SquareViewport();
  } catch (...) {
    // The previous projection stays.
  }
}

void TRenderViewerForm::SquareViewport() {
  // glViewport counts device pixels while the widget's size is in logical ones. A panel of 800 x
  // 600 device pixels gets the viewport (0, -100, 800, 800), whose top and bottom 100 rows fall
  // outside it.
  const qreal ratio = FPanel->devicePixelRatioF();
  const int w = static_cast<int>(FPanel->width() * ratio);
  const int h = static_cast<int>(FPanel->height() * ratio);
  // A square viewport on the larger side, centred: the model keeps its proportions.
  if (w > h) glViewport(0, (h - w) / 2, w, w);
  else glViewport((w - h) / 2, 0, h, h);
}

void TRenderViewerForm::BuildDisplayList() {
  glEnable(GL_DEPTH_TEST);
  // FBounds holds two x, y corners in 0 to 3 and the z limits in 4 and 5: {0, 0, 100, 60, -20, 0}
  // gives the centre (50, 30, -10).
  FModelCentre[0] = (FBounds[0] + FBounds[2]) / 2.0;
  FModelCentre[1] = (FBounds[1] + FBounds[3]) / 2.0;
  FModelCentre[2] = (FBounds[4] + FBounds[5]) / 2.0;
  FModelCentre[3] = 1.0;
  // The name is made once and reused; glNewList replaces what the list held before. The context
  // must be current from here on.
  if (FListName == 0) FListName = glGenLists(1);
  if (FModel == nullptr || FModel->GetCount() == 0) {
    // An empty list replaces the old one, so the previous model disappears from the view.
    glNewList(FListName, GL_COMPILE);
    glEndList();
    FListDirty = false;
    return;
  }
  TTransformMatrix inverse;
  TTransformMatrix::Invert(FBase, inverse);
  FDialogPartColour = FPartColour;
  FMaterial[0] = Channel(FPartColour, 0);
  FMaterial[1] = Channel(FPartColour, 8);
  FMaterial[2] = Channel(FPartColour, 16);
  FMaterial[3] = 1.0f;
  // These two calls act at once, before the list is opened. The list for mode 3 switches culling
  // off and the lists for the other modes do not switch it on again, so it has to be restored
  // here.
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  // From here to glEndList() the OpenGL calls, state changes included, are recorded and not
  // carried out; they take effect when RenderScene() calls the list.
  glNewList(FListName, GL_COMPILE);
  glShadeModel(GL_SMOOTH);
  switch (FViewMode) {
    case 1:
      glEnable(GL_LIGHTING);
      glDisable(GL_BLEND);
      glDisable(GL_LINE_SMOOTH);
      break;
    case 2:
      glColor3f(1.0f, 1.0f, 1.0f);
      glDisable(GL_LIGHTING);
      glLineWidth(1.0f);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glEnable(GL_BLEND);
      glEnable(GL_LINE_SMOOTH);
      break;
    case 3:
      FMaterial[3] = 0.5f;
      // With culling off, the far sides of a solid show through its half-transparent near ones.
      glDisable(GL_CULL_FACE);
      glEnable(GL_LIGHTING);
      glDisable(GL_LINE_SMOOTH);
      glColor3f(1.0f, 1.0f, 1.0f);
      glLineWidth(1.0f);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glEnable(GL_BLEND);
      break;
    default: break;
  }
  for (C3DPrimitive* solid : *FModel) {
    if (solid == nullptr) continue;
    if (!FFlatLayout) {
      // OpenGL applies the last matrix first: a point goes through the solid's pending transform
      // and then through the inverse of the base.
      glPushMatrix();
      glMultMatrixd(inverse.M);
      glMultMatrixd(solid->PendingTransform.M);
    }
    for (CPolygon* face : solid->Faces) {
      if (face == nullptr || !face->Valid) continue;
      if (FViewMode == 1 || FViewMode == 3) {
        // Brings face->Normal up to date before it is used below for points without a normal of
        // their own.
        face->UpdateNormal();
        // Two separate flags: Reversed turns the normals and so the lighting, while DrawReversed
        // turns the winding and so which side is culled.
        const float sign = face->Reversed ? -1.0f : 1.0f;
        const bool perPoint = !face->VertexHasNormal.empty();
        for (std::int32_t t = 0; t < face->TriangleCount; ++t) {
          const TPolygonTriangle& tri = face->Triangles[static_cast<std::size_t>(t)];
          // With DrawReversed the triangle 4, 5, 6 is sent as 4, 6, 5.
          const std::int32_t order[3] = {tri.a, face->DrawReversed ? tri.c : tri.b, face->DrawReversed ? tri.b : tri.c};
          glBegin(GL_TRIANGLE_FAN);
          for (std::int32_t index : order) {
            const std::size_t i = static_cast<std::size_t>(index);
            // Point i has its normal at 3i to 3i + 2, so i = 2 needs at least 9 values. A point
            // that fails one of these tests gets the face normal.
            if (perPoint && i < face->VertexHasNormal.size() && face->VertexHasNormal[i] != 0 &&
                3 * i + 2 < face->VertexNormals.size())
              glNormal3f(sign * face->VertexNormals[3 * i], sign * face->VertexNormals[3 * i + 1],
                         sign * face->VertexNormals[3 * i + 2]);
            else
              glNormal3f(sign * face->Normal[0], sign * face->Normal[1], sign * face->Normal[2]);
            const T3DCoordDef p = face->GetPoint3D(index);
            glVertex3f(p.x, p.y, p.z);
          }
          glEnd();
        }
      } else {
        // Outlines are drawn from the face's flat points, and its Placement matrix carries them
        // into space.
        glDisable(GL_LIGHTING);
        glPushMatrix();
        glMultMatrixd(face->Placement.M);
        glNormal3f(0.0f, 0.0f, face->Reversed ? -1.0f : 1.0f);
        if (face->OutlineBreaks.empty()) face->BuildOutlineBreaks();
        const std::int32_t n = face->PointCount;
        if (!face->OutlineBreaks.empty()) {
          // A break is the index of a strip's last point, and the breaks must ascend because next
          // moves on only when one is met. With 8 points and breaks 3 and 7 the strips are 0 to 3
          // and 4 to 7; the final i = 8 repeats point 0 alone in a third strip, which draws
          // nothing.
          std::size_t next = 0;
          glBegin(GL_LINE_STRIP);
          for (std::int32_t i = 0; i <= n; ++i) {
            const T2DCoordDef& p = face->Points[static_cast<std::size_t>(i == n ? 0 : i)];
            glVertex2f(p.x, p.y);
            if (next < face->OutlineBreaks.size() && i == face->OutlineBreaks[next]) {
              glEnd();
              glBegin(GL_LINE_STRIP);
              ++next;
            }
          }
          glEnd();
        } else {
          glBegin(GL_LINE_LOOP);
          for (std::int32_t i = 0; i < n; ++i) {
            const T2DCoordDef& p = face->Points[static_cast<std::size_t>(i)];
            glVertex2f(p.x, p.y);
          }
          glEnd();
        }
        glPopMatrix();
      }
    }
    if (!FFlatLayout) glPopMatrix();
    if (FTransparent->isChecked() && solid->Loops != nullptr) {
      // The loops come after glPopMatrix(), so the solid's matrices do not apply to them. With the
      // depth test off, the white lines and red points show through the solids already drawn.
      glDisable(GL_LIGHTING);
      glDisable(GL_BLEND);
      glDisable(GL_LINE_SMOOTH);
      glDisable(GL_DEPTH_TEST);
      glLineWidth(1.0f);
      glPointSize(2.0f);
      for (TListT<T3DCoordDef>* loop : *solid->Loops) {
        if (loop == nullptr) continue;
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_LINE_LOOP);
        for (T3DCoordDef* p : *loop) glVertex3f(p->x, p->y, p->z);
        glEnd();
        glColor3f(1.0f, 0.0f, 0.0f);
        glBegin(GL_POINTS);
        for (T3DCoordDef* p : *loop) glVertex3f(p->x, p->y, p->z);
        glEnd();
      }
      // The loops are drawn over everything; the solids after them are hidden as usual again.
      glEnable(GL_DEPTH_TEST);
      glEnable(GL_LIGHTING);
      glEnable(GL_BLEND);
    }
  }
  // A step of zero would keep the loops below from ending. The limits are read when the list is
  // compiled, so a later change in the editor shows up with the next compile.
  if (FShowGrid->isChecked() && FEditor != nullptr && FEditor->GetGridStep() > 0.0) {
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glPointSize(1.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_POINTS);
    const float stepGrid = static_cast<float>(FEditor->GetGridStep());
    for (float x = static_cast<float>(FEditor->GetXmin()); x < FEditor->GetXmax(); x += stepGrid)
      for (float y = static_cast<float>(FEditor->GetYmin()); y < FEditor->GetYmax(); y += stepGrid) glVertex3f(x, y, 0.0f);
    glEnd();
  }
  glEndList();
  FListDirty = false;
  ++FCompiledLists;
  double centre[4];
  // The centre goes through the same inverse as the solids, so that the model turns about its own
  // middle. It is set afresh from FBounds at the top, so compiling twice does not apply the
  // inverse twice.
  TTransformMatrix::MultiplyVector(inverse, FModelCentre, centre);
  for (int i = 0; i < 4; ++i) FModelCentre[i] = centre[i];
}

// Compiles outside a paint, so it has to make the context current itself; it returns false when
// there is none yet or that fails.
bool TRenderViewerForm::CompileDisplayListNow() {
  if (FPanel->context() == nullptr || !FPanel->SetCurrentContext()) return false;
  BuildDisplayList();
  glFinish();
  FPanel->doneCurrent();
  return true;
}

void TRenderViewerForm::RenderScene() {
  if (FProjectionDirty) {
    FProjectionDirty = false;
    ResizeScene();
  }
  // The toolkit sets the viewport to the whole panel before every paint.
  SquareViewport();
  glClearColor(Channel(FBackgroundColour, 0), Channel(FBackgroundColour, 8), Channel(FBackgroundColour, 16), 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // Before the first finished build there is nothing to draw but the background.
  if (!FModelReady) return;
  if (FListDirty) BuildDisplayList();
  const int zoom = FScaleTrackBar->value();
  if (FOrthographic) {
    // Half the visible size: for a camera distance of 400 and the slider 50 above its minimum it
    // is 200 + 50 = 250, so a higher position shows more and the model looks smaller.
    const double h = FCameraDistance / 2.0;
    const double s = zoom - FScaleTrackBar->minimum();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-(h + s), h + s, -(h + s) / FAspect, (h + s) / FAspect, -100000.0, 100000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  } else {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The eye looks down the z axis at the origin. For a camera distance of 400 and the slider at
    // 300 it stands at 400 * 0.8 * 1.2 + 300 = 684.
    gluLookAt(0.0, 0.0, FCameraDistance * 0.8 * 1.2 + zoom, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
  }
  glPushMatrix();
  if (FSlidersMoved) {
    // Holds for one paint; later ones use the quaternion that AngleTrackBarChange() made from the
    // same positions.
    FSlidersMoved = false;
    glRotatef(FXSlider->value() / 10.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(FYSlider->value() / 10.0f, 0.0f, 1.0f, 0.0f);
    glRotatef(FZSlider->value() / 10.0f, 0.0f, 0.0f, 1.0f);
  } else {
    TTrackballMatrix m;
    QuaternionToMatrix(m, FRotation);
    glMultMatrixf(&m[0][0]);
    if (FPanel1->isVisible()) {
      const TEulerAngles e = QuaternionToEuler(FRotation, kEulerOrderXYZStatic);
      double angles[3] = {e.x, e.y, e.z};
      // Brings each angle into one positive turn: 7.0 has k = 1 and becomes about 0.717, and -1.0
      // has k = 0 and becomes about 5.283.
      for (double& a : angles) {
        const double k = std::trunc(a / kTwoPi);
        if (a >= kTwoPi) a -= k * kTwoPi;
        else if (a < 0.0) a -= (k - 1.0) * kTwoPi;
      }
      // setValue() raises valueChanged at once, and the flag makes AngleTrackBarChange() ignore
      // it. The small struct clears the flag when the block is left, even by an exception.
      FSlidersUpdating = true;
      struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
      } clear{FSlidersUpdating};
      // 90 degrees gives position 2700. An angle of 0 gives 3600, which the slider limits to its
      // maximum of 3599.
      FXSlider->setValue(static_cast<int>((360.0 - angles[0] / kDegreesToRadians) * 10.0));
      FYSlider->setValue(static_cast<int>((360.0 - angles[1] / kDegreesToRadians) * 10.0));
      FZSlider->setValue(static_cast<int>((360.0 - angles[2] / kDegreesToRadians) * 10.0));
    }
  }
  // Last in the code but first applied to the points: it puts the model's centre at the origin, so
  // the rotation above turns it in place.
  glTranslated(-FModelCentre[0], -FModelCentre[1], -FModelCentre[2]);
  const GLfloat diffuse[4] = {FMaterial[0], FMaterial[1], FMaterial[2], FViewMode == 3 ? 0.5f : 1.0f};
  const GLfloat emission[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const GLfloat ambient[4] = {0.3f, 0.3f, 0.3f, 0.0f};
  const GLfloat specular[4] = {0.5f, 0.5f, 0.5f, 0.0f};
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT, GL_EMISSION, emission);
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT, GL_SHININESS, 5.0f);
  if (FListName != 0) glCallList(FListName);
  glPopMatrix();
}

// ---------------------------------------------------------------- the rebuild

bool TRenderViewerForm::NeedsRebuild() {
  // Besides its answer this sets FResetCamera, which goes into the request: true when the drawing
  // stamp has changed, false when just a view or the part has. A locked design answers false and
  // is looked at again at the next check.
  FResetCamera = false;
  if (FDesign == nullptr || FDesign->Locked) return false;
  const std::int32_t stamp = FEditor != nullptr ? FEditor->GetDrawingStamp() : 0;
  if (stamp != FDrawingStamp) {
    FProgressShown = true;
    FResetCamera = true;
    return true;
  }
  // Compares the undo states of up to six views with those RememberDesignState() noted when the
  // last build started.
  for (int i = 0; i < 6 && i < FDesign->GetCount(); ++i)
    if (FDesign->GetContainer(i)->GetUndoStateId() != FViewStates[i]) return true;
  if (FShop != nullptr && FShop->GetJob() != nullptr && FShop->GetJob()->GetPart() != nullptr &&
      FShop->GetJob()->GetPart()->Is3DOutdated())
    return true;
  return false;
}

// Called before the request is made, so an edit during the build differs from what is noted here
// and leads to another build.
void TRenderViewerForm::RememberDesignState() {
  FDrawingStamp = FEditor != nullptr ? FEditor->GetDrawingStamp() : 0;
  for (int i = 0; i < 6; ++i)
    FViewStates[i] = FDesign != nullptr && i < FDesign->GetCount() ? FDesign->GetContainer(i)->GetUndoStateId() : 0;
}

void TRenderViewerForm::Timer1Timer() {
  FTimer1->stop();
  bool restart = true;
  // Starts the timer again on the early returns below. It holds back while a build runs, since
  // RebuildFinished() starts the timer then, and when the window is about to close.
  struct TRestart {
    TRenderViewerForm* Form;
    bool& Restart;
    ~TRestart() {
      if (Restart && !Form->FRebuildRunning) Form->FTimer1->start();
    }
  } restartTimer{this, restart};
  if (FRebuildRunning || !NeedsRebuild()) return;
  bool mayShow = true;
  CJob* job = FShop != nullptr ? FShop->GetJob() : nullptr;
  if (job != nullptr) {
    CRegistryManager settings(kAppSettingsKey, false);
    const bool skip = settings.FOpened && settings.ValueExists(kDoNotCheckShowingPossibility) &&
                      settings.ReadBoolDef(kDoNotCheckShowingPossibility, false);
    if (!skip && AppPriceFileManager != nullptr && AppPriceFileManager->IsPriceFileValid()) {
      // FSkipFirstCheck lets one build through unchecked and is then used up; later builds go
      // through the check again.
      if (FSkipFirstCheck) FSkipFirstCheck = false;
      else mayShow = CheckJob3DCanBeShown(*job);
    }
  }
  if (!mayShow) {
    // The window is going away, so the guard must not start its timer again.
    restart = false;
    close();
    return;
  }
  // The model kind is the part's, read here on the main thread.
  if (job != nullptr && job->GetPart() != nullptr) {
    BuilderKind = PreviewModelKindOf(*job->GetPart());
    BendFlag = BuilderKind == kPreviewSheetModel;
  } else {
    BuilderKind = kPreviewMachinedModel;
  }
  StartRebuild();
}

void TRenderViewerForm::StartRebuild() {
  FStatus0->setText(kRenderingText);
  FTimer1->stop();
  FTimer1->setInterval(kPollMs);
  if (FProgressShown) FTimer2->start();
  FPanel->setCursor(Qt::WaitCursor);
  RememberDesignState();
  CPart* part = FShop != nullptr && FShop->GetJob() != nullptr ? FShop->GetJob()->GetPart() : nullptr;
  auto job = std::make_shared<TRebuildJob>();
  job->Window = this;
  // Made on the main thread, because the design and the part must not be read by the worker while
  // the user edits them.
  job->Request = FDesign != nullptr ? MakePreviewModelRequest(*FDesign, part, BuilderKind) : nullptr;
  if (job->Request == nullptr) {
    // Nothing to build from: the same end as an empty build.
    TPreviewModelResult none;
    none.Model = std::make_unique<C3DPrimitiveList>();
    FRebuildRunning = true;
    RebuildFinished(none);
    return;
  }
  // The window's values are copied into the request, so the worker has no need to look at the
  // window.
  job->Request->Step = FStep;
  job->Request->ResetCamera = FResetCamera;
  job->Request->FirstZoom = FFirstZoom;
  job->Request->CameraDistance = FCameraDistance;
  // FLT_MAX stands for no saved zoom.
  job->Request->SavedZoom = FSavedZoom != nullptr ? *FSavedZoom : FLT_MAX;
  TRebuildInbox::Instance();  // made here, on the main thread, before any worker wakes it
  auto thread = std::make_unique<TRebuildModelThread>(job);
  thread->SetPriority(TThreadPriority::tpLower);
  // The job takes over the thread on the next line, so a plain pointer is kept for the start.
  TAdvThread* started = thread.get();
  job->Thread = std::move(thread);
  FJob = job;
  FRebuildRunning = true;
  // Started last, with the job complete: from here on the result belongs to the worker until
  // Drain() delivers it.
  started->Start();
}

void TRenderViewerForm::RebuildFinished(TPreviewModelResult& result) {
  // The result may be part of this very job. It stays valid, because Drain() holds its own
  // reference during the call.
  FJob.reset();
  // No model means the build failed, and the window keeps showing the previous one with its
  // bounds, zoom and colour.
  if (result.Model != nullptr) {
    FModel = std::move(result.Model);
    for (int i = 0; i < 6; ++i) FBounds[i] = result.Bounds[i];
    FBase = result.Base;
    FFlatLayout = result.FlatLayout;
    FCameraDistance = result.CameraDistance;
    FPartColour = result.PartColour;
    FDialogPartColour = FPartColour;
    // The range goes first, because the slider would cut the new position down to the old range.
    if (result.SetZoomRange) FScaleTrackBar->setRange(result.ZoomMinimum, result.ZoomMaximum);
    if (result.SetZoomPosition) FScaleTrackBar->setValue(result.ZoomPosition);
    if (result.ClearFirstZoom) FFirstZoom = false;
    FListDirty = FModelReady = true;
  }
  if (result.NoteSet) {
    FStatus1Plain = true;
    FStatus1Text = QString::fromStdString(result.Note);
  }
  // Cleared also after a failed build: the next build waits for a change instead of repeating
  // the same failure every second.
  if (FShop != nullptr && FShop->GetJob() != nullptr && FShop->GetJob()->GetPart() != nullptr)
    FShop->GetJob()->GetPart()->Set3DOutdated(false);
  FPanel->setCursor(Qt::SizeAllCursor);
  FRebuildRunning = false;
  // Polling resumes here, because Timer1Timer() leaves the timer alone while a build runs.
  FTimer1->start();
  FTimer2->stop();
  // The progress bar is for a newly loaded drawing: NeedsRebuild() turns it on again when the
  // stamp changes, so a rebuild after an edit in a view runs without it.
  FProgressShown = false;
  // An empty warning clears the rendering text that StartRebuild() put there.
  FStatus0->setText(QString::fromStdString(result.Warning));
  FStatus1->update();
  FPanel->update();
}

// ---------------------------------------------------------------- opening

TRenderViewerForm* OpenPreview3D() { return OpenWindow().data(); }

TRenderViewerForm* ShowPreview3D(QWidget* owner, CVellworks* shop, C2DEditor* editor,
                                 CCollectionDrawingContainer* design, bool sheetModel) {
  // There is one preview at a time. If it is already open it comes to the front and the arguments
  // of this call are not used.
  if (TRenderViewerForm* open = OpenWindow().data()) {
    open->raise();
    open->activateWindow();
    return open;
  }
  // The zoom and rotation pointers lead into the design, so the design must live at least until
  // the window has closed.
  auto* form = new TRenderViewerForm(owner, DBL_MAX, design != nullptr ? &design->PreviewScale : nullptr,
                                     design != nullptr ? design->PreviewRotation : nullptr, shop, editor, design);
  form->BuilderKind = sheetModel ? kPreviewSheetModel : kPreviewMachinedModel;
  form->BendFlag = sheetModel;
  OpenWindow() = form;
  // Without a window manager to maximise it, the window still opens large.
  if (QScreen* screen = QGuiApplication::primaryScreen()) form->resize(screen->availableSize() * 4 / 5);
  form->showMaximized();
  // The preview stays on top; the main window keeps the focus for editing.
  if (shop != nullptr && owner != nullptr) owner->activateWindow();
  return form;
}
