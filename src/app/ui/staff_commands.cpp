/*
 * Adds the staff entries to one menu of the main window and watches the keys of the whole
 * application for the commands that have none or whose caption only names the key. The event
 * filter is the centre: while a review runs, key events on widgets go to FWalk, whose answers open
 * the next step or end the review; otherwise it picks out the screenshot, review and
 * reserved-command keys. FReviewWindows holds what the current step opened, and FClosingByReview
 * separates the review's own closing from the user's. New user mode closes the main window and
 * leaves a request for the settings to be moved afterwards.
 */
#include "app/ui/staff_commands.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "app/appearance_manager.h"
#include "app/price_file_manager.h"
#include "app/settings_set_aside.h"
#include "app/shell_services.h"
#include "app/ui/main_form.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/message_dialog.h"
#include "foundation/preferences.h"
#include "foundation/registry_manager.h"
#include "foundation/user_data.h"

namespace {

// A steady clock does not jump when the system time is changed, so differences between readings
// stay valid.
std::int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Keys not listed count as Forward, so Right, Space and letters all advance. Modifiers get a value
// of their own because pressing Ctrl or Shift arrives as a key press too.
TReviewKey ReviewKeyOf(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: return TReviewKey::Back;
    case Qt::Key_Escape: return TReviewKey::Escape;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock: return TReviewKey::Modifier;
    default: return TReviewKey::Forward;
  }
}

// ShortcutOverride is the event Qt sends ahead of a press to ask whether a widget wants the key
// before shortcuts do; the filter must see it to claim its keys.
bool IsKeyEvent(const QEvent* event) {
  return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
         event->type() == QEvent::ShortcutOverride;
}

// The keypad flag is masked out as it says where the key sits, not what is held. Ctrl+L matches
// Ctrl; Ctrl+Shift+L does not.
bool HasOnly(const QKeyEvent& key, Qt::KeyboardModifier modifier) {
  const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
  return held == modifier;
}

}  // namespace

std::function<std::int64_t()> TStaffCommands::Clock = SteadyMilliseconds;

AnsiString ScreenshotPath() { return UserDataFile(kScreenshotFileName); }

// The window is the QObject parent and so owns this object. The walk calls Clock through a lambda,
// so a clock put in later is used from the next reading on.
TStaffCommands::TStaffCommands(TMainForm& window)
    : QObject(&window), FWindow(window), FWalk([] { return Clock(); }) {
  AddMenuItems();
  qApp->installEventFilter(this);
}

TStaffCommands::~TStaffCommands() {
  qApp->removeEventFilter(this);
  // Stays set during the closing, so the callback given to the job settings does not ask the walk
  // to end.
  FClosingByReview = true;
  for (const QPointer<QWidget>& shown : FReviewWindows)
    if (shown != nullptr) shown->close();
}

// Entries put before the same action keep the order of the calls, and the separator added last
// falls between them and the modes. If the action is not found, Qt appends to the end of the menu
// instead. Without the menu itself nothing is added.
void TStaffCommands::AddMenuItems() {
  QMenu* coor = FWindow.FindMenu("CoordMenuItem");
  if (coor == nullptr) return;
  const auto add = [this, coor](QAction* before, const char* name, const QString& caption,
                                std::function<void()> run) {
    auto* item = new QAction(caption, coor);
    item->setObjectName(name);
    coor->insertAction(before, item);
    connect(item, &QAction::triggered, this, [run] { run(); });
    return item;
  };
  // Review... stands after Fab Info..., the rest after the validation logs, before the modes.
  QAction* rfq = FWindow.FindMenu("RFQMI") != nullptr ? FWindow.FindMenu("RFQMI")->menuAction() : nullptr;
  // The key is the event filter's; the caption only names it.
  add(rfq, "Review1", "Review...\tCtrl+K", [this] { StartReview(); });
  QAction* modes = FWindow.FindAction("AutomaticPricingModeMI");
  QAction* password = add(modes, "Password1", "&Password...", [] {});
  password->setVisible(false);
  add(modes, "UpdateApplicationMI", "Update application...", [] {
    if (ShellSlots().DownloadNewVersion) ShellSlots().DownloadNewVersion();
  });
  QAction* debug = add(modes, "DebugModeItem", "Debug mode", [] {});
  debug->setCheckable(true);
  // Marked before the connection is made, so setting the first state does not run the handler.
  debug->setChecked(DebugMode);
  // Qt has turned the check over already: the flag follows the mark.
  connect(debug, &QAction::toggled, this, [](bool on) { DebugMode = on; });
  QAction* skip = add(modes, "SkipExpertErrorsMI", "Skip expert errors", [] {});
  skip->setStatusTip(kSkipExpertErrorsHint);
  skip->setCheckable(true);
  skip->setChecked(ZOVAppearenceManager != nullptr && ZOVAppearenceManager->SkipExpertErrors);
  connect(skip, &QAction::toggled, this, [](bool on) {
    if (ZOVAppearenceManager != nullptr) ZOVAppearenceManager->SkipExpertErrors = on;
  });
  FNewUserItem = add(modes, "Newusermode", "New user mode", [this] { NewUserMode(); });
  // This entry works through triggered, which setChecked does not emit; the mark can be corrected
  // from code without starting the mode change.
  FNewUserItem->setCheckable(true);
  FNewUserItem->setChecked(SetAsideSettingsExist());
  coor->insertSeparator(modes);
}

// ---------------------------------------------------------------- the keys

bool TStaffCommands::eventFilter(QObject* watched, QEvent* event) {
  // A window of the review was closed by the user: the review ends at the next event.
  if (FWalk.TakeEndRequest()) {
    // Its window has gone already: the main window is the user's again.
    FReviewWindows.clear();
    FWindow.setEnabled(true);
  }
  // Qt offers a key to the native window object before the widget, and an application filter sees
  // both; taking only widgets keeps one press from acting twice.
  if (!IsKeyEvent(event) || !watched->isWidgetType()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (FWalk.Active()) return ReviewKey(key);
  if (event->type() == QEvent::KeyRelease) return false;
  // The screenshot key works whichever window of the program is active; the review and the
  // reserved command need the main window in front.
  const bool mainActive = QApplication::activeWindow() == &FWindow;
  const bool screenshot = key->key() == Qt::Key_L && HasOnly(*key, Qt::ControlModifier);
  const bool review = key->key() == Qt::Key_K && HasOnly(*key, Qt::ControlModifier) && mainActive;
  const bool reserved = key->key() == Qt::Key_F8 && HasOnly(*key, Qt::ShiftModifier) && mainActive;
  if (!screenshot && !review && !reserved) return false;
  // The key is ours: no shortcut of a window may take it, the press comes here.
  key->accept();
  // Only claimed at this point: the real press follows and runs the command, which would otherwise
  // run twice.
  if (event->type() == QEvent::ShortcutOverride) return true;
  if (screenshot) {
    // TakeScreenshot processes events, so a repeated Ctrl+L can arrive while one is still being
    // taken; it is swallowed.
    if (!ScreenshotRunning()) TakeScreenshot();
  } else if (review) {
    StartReview();
  } else {
    ReservedCommand();
  }
  return true;
}

// Swallows the key events it is given during a review, but only presses move the walk. An answer
// with neither an end nor a step changes nothing.
bool TStaffCommands::ReviewKey(QKeyEvent* key) {
  key->accept();
  if (key->type() != QEvent::KeyPress) return true;
  const TReviewAnswer answer = FWalk.KeyDown(ReviewKeyOf(*key));
  if (answer.Ended)
    EndReview();
  else if (answer.Step)
    PerformReviewStep(*answer.Step);
  return true;
}

// ---------------------------------------------------------------- reserved commands

void TStaffCommands::ReservedCommand() {
  AnsiString start;
  if (DebugMode && GlobalPreferences != nullptr) start = GlobalPreferences->GetStringOption(kLastReservedCommandOption);
  bool ok = false;
  const QString text = QInputDialog::getText(&FWindow, kReservedCommandCaption, kReservedCommandPrompt,
                                             QLineEdit::Normal, QString::fromStdString(start), &ok);
  // Only cancelling stops here; an empty text confirmed with OK goes on and is stored.
  if (!ok) return;
  RunReservedCommand(text.toStdString());
}

// The text is stored as typed before it is matched, so unknown commands are remembered too.
// Matching ignores case: "fab info" runs FAB INFO. True means the command is known, even if the
// menu action it needs was not found.
bool TStaffCommands::RunReservedCommand(const AnsiString& text) {
  if (GlobalPreferences != nullptr) GlobalPreferences->SetStringOption(kLastReservedCommandOption, text);
  const AnsiString command = UpperCaseAscii(text);
  // "COOR INFO" and "RFQ" are commands without anything to do.
  if (command == "COOR INFO" || command == "RFQ") return true;
  if (command == "FAB INFO") {
    FWindow.ShowFabInfo();
    return true;
  }
  if (command == "SEQUENCE") {
    if (QAction* sequence = FWindow.FindAction("Sequence1")) sequence->trigger();
    return true;
  }
  if (command == "FABEN") {
    EnableDimensioning();
    return true;
  }
  return false;
}

// Shows the entry for this run and writes the setting as well; the setting is written even when
// the menu has no such entry.
void TStaffCommands::EnableDimensioning() {
  if (QAction* dimension = FWindow.FindAction("AddDimesionMenuItem")) dimension->setVisible(true);
  CRegistryManager(kAppSettingsKey, true).WriteBool(kDimensioningVisibleSetting, true);
}

// ---------------------------------------------------------------- the screenshot

bool TStaffCommands::TakeScreenshot() {
  if (ScreenshotRunning()) return false;
  ++FScreenshotBusy;
  // Lowers the count on every way out, including the early returns below.
  struct TBusy {
    int& Count;
    ~TBusy() { --Count; }
  } busy{FScreenshotBusy};
  // What is pending (a menu closing, a repaint) is on the screen before the copy.
  QApplication::processEvents();
  QScreen* screen = FWindow.screen();
  if (screen == nullptr) return false;
  const QRect area = FWindow.frameGeometry();
  // The grab counts from the screen's own corner while the frame is in desktop coordinates: a
  // window at x = 2000 on a screen starting at 1920 is taken from x = 80. It copies the screen, so
  // windows lying over this one appear in the picture.
  const QPixmap shot = screen->grabWindow(0, area.x() - screen->geometry().x(), area.y() - screen->geometry().y(),
                                          area.width(), area.height());
  if (shot.isNull()) return false;
  const std::vector<std::uint8_t> jpeg = EncodeJpeg(shot.toImage(), kScreenshotJpegQuality);
  if (jpeg.empty()) return false;
  std::ofstream file(ScreenshotPath(), std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  if (!file) return false;
  ++FScreenshotsTaken;
  return true;
}

// ---------------------------------------------------------------- the review

void TStaffCommands::StartReview() {
  if (FWalk.Active()) return;
  FWalk.Start();
  // Keeps the mouse off the design during the review; EndReview or the event filter enables the
  // window again.
  FWindow.setEnabled(false);
  FWindow.Editor().ClearSelection();
  // The key that started it shows the first step.
  const TReviewAnswer first = FWalk.KeyDown(TReviewKey::Forward);
  if (first.Step) PerformReviewStep(*first.Step);
}

// A QPointer turns null when its window is deleted, so windows that have gone are skipped, as are
// hidden ones.
std::vector<QWidget*> TStaffCommands::ReviewWindows() const {
  std::vector<QWidget*> open;
  for (const QPointer<QWidget>& shown : FReviewWindows)
    if (shown != nullptr && shown->isVisible()) open.push_back(shown);
  return open;
}

void TStaffCommands::CloseReviewWindows() {
  // Without this flag, moving on from the job settings would look like the user closing them and
  // would end the review.
  FClosingByReview = true;
  for (const QPointer<QWidget>& shown : FReviewWindows)
    if (shown != nullptr) shown->close();
  FReviewWindows.clear();
  QWidget* active = QApplication::activeWindow();
  // Also closes an active window that the step did not record, such as one opened later from a
  // recorded one.
  if (active != nullptr && active != &FWindow) active->close();
  FClosingByReview = false;
  FWindow.show();
}

void TStaffCommands::PerformReviewStep(int step) {
  CloseReviewWindows();
  const TShellSlots& shell = ShellSlots();
  // Taken after the old windows are closed and before the step opens its own; comparing the two
  // lists shows what the step brought up. A window that existed already, even hidden, does not
  // count as new.
  const QWidgetList before = QApplication::topLevelWidgets();
  switch (step) {
    case 1:
      if (shell.ReviewJobSettings)
        shell.ReviewJobSettings(kReviewJobSettingsPage, [this] {
          if (!FClosingByReview) FWalk.RequestEnd();
        });
      break;
    case 2: FWindow.Editor().ZoomToFitScreen(); break;
    case 3:
      FWindow.Editor().SetZoom(1.0);
      FWindow.raise();
      FWindow.activateWindow();
      break;
    case 4:
      if (shell.ReviewPreview3D) shell.ReviewPreview3D();
      break;
    // A step outside 1 to 4 only closes the windows of the one before.
    default: break;
  }
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget != &FWindow && widget->isVisible() && !before.contains(widget)) FReviewWindows.emplace_back(widget);
}

void TStaffCommands::EndReview() {
  // The walk ends first, so it is no longer active while the closing windows send their events.
  FWalk.End();
  FWindow.setEnabled(true);
  CloseReviewWindows();
}

// ---------------------------------------------------------------- new user mode

void TStaffCommands::NewUserMode() {
  // Qt has turned the mark over; the mark stays as the settings are until they move.
  const bool setAside = SetAsideSettingsExist();
  FNewUserItem->setChecked(setAside);
  if (!ShowConfirmation(setAside ? kRestoreSettingsQuestion : kSetAsideQuestion)) return;
  // The question leaves time for the set-aside settings to disappear, so they are looked for again
  // before a restore is requested.
  if (setAside && !SetAsideSettingsExist()) return;
  // The window closes as the user closes it: a modified design is offered for saving first
  // (Cancel keeps everything as it was), the placement is kept. The entry moves the settings
  // once the window has written its last values into them.
  RequestSettingsMove(setAside ? TSettingsMove::Restore : TSettingsMove::SetAside);
  // A refused close withdraws the request, or the settings would still be moved at a later exit.
  if (!FWindow.close()) {
    RequestSettingsMove(TSettingsMove::None);
    return;
  }
  QApplication::exit(0);
}
