// What a new user meets in the main window, in the running program on the X screen of the test:
// a message raised while the progress window is up, converting a circle of a design read from
// its file, the file dialogs and the recent files, the line commands and the commands of parts
// of the program not there yet, links without a browser, lengths typed in the numeric panel,
// the keyboard after a menu closed with Esc, and message boxes as large as their text. Keys and
// clicks go through xdotool; what shows is read from ImageMagick's screenshots.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMenu>
#include <QMessageBox>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/features_manager.h"
#include "foundation/message_dialog.h"
#include "jobs/job_validator.h"
#include "app/job_commands.h"
#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "editor/numeric_editing.h"
#include "editor/ui/editor_panel.h"
#include "editor/ui/numeric_coordinates_form.h"
#include "foundation/message_dialog.h"
#include "foundation/recent_files.h"
#include "foundation/registry_manager.h"
#include "foundation/system_helpers.h"
#include "foundation/unit_text.h"
#include "foundation/user_data.h"
#include "geometry/polygon.h"
#include "geometry/polygon_relations.h"
#include "jobs/ui/feature_handlers.h"
#include "jobs/machine_assignment.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "mill/milling_expert.h"
#include "forming/bender_expert.h"
#include "forming/ui/bender_controls_form.h"
#include "ordering/ui/main_window_jobs.h"
#include "program/support/menu_paths.h"
#include "forming/ui/vac_mold_controls_form.h"
#include "program/support/ordered_part.h"
#include "program/support/run_program.h"
#include "program_start.h"

using program_test::OneStartIsEnough;
using program_test::RunProgram;
using program_test::ToBuildFolder;

namespace {



void PlainStart() {
  ToBuildFolder();
  program_test::PlainStart();
  // No recent files of another test: the dialogs start as on a first run.
  CRegistryManager(AnsiString(kApplicationRootKey) + "\\OpenedFiles\\", true).WriteInteger("Count", 0);
}

std::string Folder(const char* name) {
  const std::string folder =
      std::filesystem::temp_directory_path().string() + "/tess-main-" + std::to_string(::getpid()) + "-" + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The screen as it is now.
QImage Screen(const std::string& folder) {
  const std::string file = folder + "/screen.png";
  std::filesystem::remove(file);
  if (std::system(("import -window root '" + file + "' 2>/dev/null").c_str()) != 0) return QImage();
  return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
}

// The share of the pixels of a window's client area on the screen that differ from what the
// window draws itself: near 0 when nothing covers it.
double CoveredShare(const QImage& screen, QWidget* window) {
  const QImage own = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QPoint origin = window->mapToGlobal(QPoint(0, 0));
  int differing = 0, all = 0;
  for (int y = 0; y < own.height(); y += 2)
    for (int x = 0; x < own.width(); x += 2) {
      const QPoint p = origin + QPoint(x, y);
      if (!screen.valid(p)) continue;
      const QRgb a = own.pixel(x, y), b = screen.pixel(p);
      ++all;
      if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 60) ++differing;
    }
  return all == 0 ? 1.0 : static_cast<double>(differing) / all;
}

// Whether the area of the picture (in its own pixels) holds dark text on a light ground.
bool ShowsText(const QImage& shot, const QRect& area) {
  int dark = 0, light = 0;
  const QRect r = area.intersected(shot.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const int grey = qGray(shot.pixel(x, y));
      if (grey < 96) ++dark;
      if (grey > 180) ++light;
    }
  return dark > 5 && light > 5;
}

// Waits for the condition up to the deadline, serving the events meanwhile.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 10000) {
  return QTest::qWaitFor(condition, milliseconds);
}

// Every window that shows modally, once it is on the screen: its class, its texts, then the
// step (which answers it).
class ModalWatch : public QObject {
public:
  struct TShown {
    std::string ClassName;
    std::string Texts;
  };
  explicit ModalWatch(std::function<void(QWidget*)> step) : step_(std::move(step)) { qApp->installEventFilter(this); }
  ~ModalWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && window != nullptr && window->isWindow() &&
        window->windowModality() != Qt::NonModal) {
      QPointer<QWidget> shown = window;
      QTimer::singleShot(300, this, [this, shown] {
        if (shown == nullptr || !shown->isVisible()) return;
        TShown s;
        s.ClassName = shown->metaObject()->className();
        for (QLabel* label : shown->findChildren<QLabel*>())
          if (label->isVisible()) s.Texts += label->text().toStdString() + "\n";
        for (QTextEdit* edit : shown->findChildren<QTextEdit*>()) s.Texts += edit->toPlainText().toStdString() + "\n";
        Shown.push_back(s);
        step_(shown);
      });
    }
    return false;
  }
  std::string AllTexts() const {
    std::string all;
    for (const TShown& s : Shown) all += s.ClassName + ": " + s.Texts;
    return all;
  }
  std::vector<TShown> Shown;

private:
  std::function<void(QWidget*)> step_;
};

void CloseModal(QWidget* modal) {
  QTimer::singleShot(0, modal, [modal] { modal->close(); });
}

QString Id(QWidget* window) { return QString::number(window->winId()); }

// A key pressed on the main window as a user presses it.
void PressOnMainWindow(const std::string& keys) {
  std::system(("xdotool windowfocus --sync " + Id(MainForm).toStdString() + " 2>/dev/null; xdotool key " + keys).c_str());
}

// The plate the user drew: 100 x 60 mm with a hole of 20 mm in its middle.
CCircle* DrawPlate(CDrawingContainer* top) {
  top->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{100, 60});
  return top->AddCircle(true, T2DPoint{50, 30}, 10);
}

int CountOf(CDrawingContainer* view, const std::type_info& type) {
  int n = 0;
  for (int i = 0; i < view->GetGraphObjCount(); ++i) n += typeid(*view->GetGraphObj(i)) == type ? 1 : 0;
  return n;
}

}  // namespace

// ---------------------------------------------------------------- messages over the progress window

namespace {

// What the desktops' window managers do and the test's X screen lacks: a window the program
// shows gets the keyboard (xdotool's focus) as it appears.
class FocusOnShow : public QObject {
public:
  FocusOnShow() { qApp->installEventFilter(this); }
  ~FocusOnShow() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && window != nullptr && window->isWindow() &&
        (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog)) {
      QPointer<QWidget> shown = window;
      QTimer::singleShot(100, this, [shown] {
        if (shown != nullptr && shown->isVisible())
          std::system(("xdotool windowfocus " + Id(shown).toStdString() + " 2>/dev/null").c_str());
      });
    }
    return false;
  }
};

}  // namespace

// F9 on the plate: the validation's progress window is up when its first message is shown. The
// message is in front of it and has the keyboard (Return, typed without a click, answers it),
// also where the window system gives every new window the keyboard, the progress window first.
TEST(MainWindowOnScreen, AMessageRaisedDuringTheValidationIsInFrontAndHasTheKeyboard) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("progress");
  RunProgram([&] {
    const FocusOnShow windowManager;
    struct TSeen {
      bool ProgressUp = false;
      double Covered = 1.0;
      QString Focused, Own;
      bool AnsweredByKey = false;
      std::string Texts;
    };
    std::vector<TSeen> seen;
    ModalWatch watch([&](QWidget* modal) {
      if (modal->objectName() != "ErrorForm") return CloseModal(modal);
      TSeen s;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "ProgressForm" && top->isVisible() &&
            top->frameGeometry().intersects(modal->frameGeometry()))
          s.ProgressUp = true;
      // The screen once the window system has settled the order of the windows.
      QTest::qWait(300);
      s.Covered = CoveredShare(Screen(folder), modal);
      s.Focused = QString::fromStdString(Output("xdotool getwindowfocus"));
      s.Own = Id(modal);
      s.Texts = watch.Shown.back().Texts;
      // Return, to whatever window has the keyboard.
      std::system("xdotool key Return");
      QPointer<QWidget> guard = modal;
      s.AnsweredByKey = WaitFor([guard] { return guard == nullptr || !guard->isVisible(); }, 3000);
      if (!s.AnsweredByKey) CloseModal(modal);
      seen.push_back(s);
    });
    // A plate of the turret (the machine of new lines) in 1.5 mm aluminium validates without a
    // word now that the sample price file prices it, so the validation raises its message where
    // it counts its fabricators' steps, under the progress window.
    DrawPlate(MainForm->Editor().GetCurrDrawingContainer());
    program_test::GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 1.5, 1);
    TValidationServices services = GetValidationServices();
    std::atomic<bool> raised{false};
    services.AddFabricatorProgressSteps = [steps = services.AddFabricatorProgressSteps, &raised](CJob& job) {
      if (steps) steps(job);
      if (!raised.exchange(true)) ShowError("A message raised during the validation.");
    };
    TValidationServices previous = SetValidationServices(std::move(services));
    PressOnMainWindow("F9");
    ASSERT_TRUE(WaitFor([&] { return !seen.empty(); })) << watch.AllTexts();
    SetValidationServices(std::move(previous));
    const TSeen& s = seen.front();
    EXPECT_FALSE(s.Texts.empty());
    EXPECT_TRUE(s.ProgressUp) << "the case of the issue: the progress window lies where the message shows: "
                              << s.Texts;
    EXPECT_LT(s.Covered, 0.01) << "the message is in front of the progress window";
    EXPECT_EQ(s.Focused, s.Own) << "the message has the keyboard";
    EXPECT_TRUE(s.AnsweredByKey);
    // The price run goes on to its window, which the watch closes.
    WaitFor([&] { return watch.Shown.size() >= 2; });
    MainForm->Works()->SetModified(false);
  });
}

// ---------------------------------------------------------------- converting a circle read from a file

// The plate drawn, one side of it made a comment line (what Line | Machine offers in this
// version, which makes the comment machine the one of new lines), saved and opened again: its
// hole becomes splines in one undo step, with no message; they draw the hole where it was.
TEST(MainWindowOnScreen, TheCircleOfADesignReadFromItsFileTurnsIntoSplines) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("splines");
  const std::string path = folder + "/plate.zov";
  RunProgram([&] {
    C2DEditor& editor = MainForm->Editor();
    DrawPlate(editor.GetCurrDrawingContainer());
    editor.SelectObjects(editor.GetCurrDrawingContainer()->GetGraphObj(0), zeNone, false);
    ASSERT_TRUE(AssignMachineToSelection(*Vellworks, editor.GetSelectionGroup(), mtComment));
    MainForm->SetDesignFileName(path);
    ASSERT_TRUE(MainForm->SaveDesign());
    ASSERT_TRUE(MainForm->OpenDesignFile(path));
    CDrawingContainer* top = editor.GetCurrDrawingContainer();
    ASSERT_EQ(top->GetGraphObjCount(), 5);
    CCircle* hole = nullptr;
    for (int i = 0; i < top->GetGraphObjCount(); ++i)
      if (auto* c = dynamic_cast<CCircle*>(top->GetGraphObj(i))) hole = c;
    ASSERT_NE(hole, nullptr);
    editor.ZoomToFitScreen();
    editor.SelectObjects(hole, zeNone, false);
    ModalWatch watch(CloseModal);
    // As the line popup's item runs it: from the event loop, where a failure reaches the user.
    QTimer::singleShot(0, MainForm, [] { MainForm->FindAction("ConvertToSplinesPI")->trigger(); });
    QTest::qWait(1000);
    EXPECT_TRUE(watch.Shown.empty()) << watch.AllTexts();
    EXPECT_EQ(top->GetGraphObjCount(), 8) << "the four sides and four splines";
    EXPECT_EQ(CountOf(top, typeid(CCircle)), 0);
    EXPECT_EQ(CountOf(top, typeid(CSpline)), 4);
    editor.ClearSelection();
    QTest::qWait(300);
    const QImage splines = MainForm->EditorPanel()->grabFramebuffer();
    editor.MakeUndo();
    EXPECT_EQ(top->GetGraphObjCount(), 5);
    EXPECT_EQ(CountOf(top, typeid(CCircle)), 1) << "one undo step brings the circle back";
    editor.ClearSelection();
    QTest::qWait(300);
    const QImage circle = MainForm->EditorPanel()->grabFramebuffer();
    ASSERT_EQ(splines.size(), circle.size());
    int dark = 0, differing = 0;
    for (int y = 0; y < circle.height(); ++y)
      for (int x = 0; x < circle.width(); ++x) {
        const bool a = qGray(splines.pixel(x, y)) < 160, b = qGray(circle.pixel(x, y)) < 160;
        dark += b ? 1 : 0;
        differing += a != b ? 1 : 0;
      }
    EXPECT_GT(dark, 100) << "the plate is drawn";
    EXPECT_LT(differing, dark / 10) << "splines and circle draw the same hole";
    MainForm->Works()->SetModified(false);
  });
}

// ---------------------------------------------------------------- regions in a box that do not hold them

namespace {

// A rectangle of the view made into the outline through the points (a straight each, in order).
CGroup* Outline(CDrawingContainer* view, const std::vector<T2DPoint>& points) {
  CGroup* group = view->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{1, 1});
  for (int i = 0; i < 4; ++i) {
    auto* side = dynamic_cast<CStraight*>(group->GetItem(i));
    const T2DPoint& from = points[static_cast<std::size_t>(i)];
    const T2DPoint& to = points[static_cast<std::size_t>((i + 1) % 4)];
    side->PositionX = from.x;
    side->PositionY = from.y;
    side->DeltaX = to.x - from.x;
    side->DeltaY = to.y - from.y;
    side->UpdateCentre();
  }
  group->MarkChanged();
  return group;
}

}  // namespace

// A thin triangle along the diagonal of its box and a larger square in the box's empty corner,
// saved and opened again: the square lies in the triangle's box, not in the triangle, and the
// view finds the two unnested either way round.
TEST(MainWindowOnScreen, ASquareInATrianglesBoxIsNotInsideIt) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("unnested");
  const std::string path = folder + "/triangle.zov";
  RunProgram([&] {
    C2DEditor& editor = MainForm->Editor();
    CDrawingContainer* view = editor.GetCurrDrawingContainer();
    // The triangle (0, 0), (100, 100), (80, 100) with its long side in two straights.
    Outline(view, {{0, 0}, {50, 50}, {100, 100}, {80, 100}});
    view->AddRectangle(true, false, T2DPoint{60, 5}, T2DPoint{95, 40});
    MainForm->SetDesignFileName(path);
    ASSERT_TRUE(MainForm->SaveDesign());
    ASSERT_TRUE(MainForm->OpenDesignFile(path));
    auto* opened = dynamic_cast<CMachineDrawingContainer*>(editor.GetCurrDrawingContainer());
    ASSERT_NE(opened, nullptr);
    CGroup* triangle = nullptr;
    CGroup* square = nullptr;
    for (int i = 0; i < opened->GetGraphObjCount(); ++i) {
      auto* group = dynamic_cast<CGroup*>(opened->GetGraphObj(i)->GetGroup());
      auto* first = group != nullptr ? dynamic_cast<CStraight*>(group->GetItem(0)) : nullptr;
      if (first == nullptr) continue;
      (first->PositionX == 60 ? square : triangle) = group;
    }
    ASSERT_NE(triangle, nullptr);
    ASSERT_NE(square, nullptr);
    ASSERT_NE(triangle, square);
    const CPolygon& t = *triangle->GetPolygon();
    const CPolygon& q = *square->GetPolygon();
    CPolygon tc(t), qc(q);
    tc.UpdateProperties();
    qc.UpdateProperties();
    ASSERT_LT(tc.Area, qc.Area) << "the square is the larger of the two";
    EXPECT_EQ(q.GetRelation(t, nullptr, false, false), prApart);
    EXPECT_EQ(t.GetRelation(q, nullptr, false, false), prApart);
    EXPECT_FALSE(opened->RegionsNested(triangle, square));
    EXPECT_FALSE(opened->RegionsNested(square, triangle));
    EXPECT_EQ(opened->GetOuterRegionOf(square), nullptr);
    EXPECT_EQ(opened->GetOuterRegionOf(triangle), nullptr);
    MainForm->Works()->SetModified(false);
  });
}

// ---------------------------------------------------------------- file dialogs, recent files, caption

namespace {

// The user's home folder of a first run, with a documents folder, for the life of the object.
class FreshHome {
public:
  explicit FreshHome(const std::string& folder) : home_(folder + "/home") {
    std::filesystem::create_directories(home_ + "/Documents");
    const char* old = std::getenv("HOME");
    old_ = old != nullptr ? old : "";
    ::setenv("HOME", home_.c_str(), 1);
  }
  ~FreshHome() { ::setenv("HOME", old_.c_str(), 1); }
  std::string Documents() const { return home_ + "/Documents"; }

private:
  std::string home_, old_;
};

// The file dialog's folder; then the name typed into its name box as a user types it, and
// Return (or Escape for an empty name).
struct TDialogAnswer {
  std::string Folder;
};
std::function<void(QWidget*)> TypeName(const std::string& name, std::vector<TDialogAnswer>& answers) {
  return [name, &answers](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) return CloseModal(modal);
    answers.push_back({dialog->directory().absolutePath().toStdString()});
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (name.empty() || edit == nullptr) {
      dialog->reject();
      return;
    }
    edit->setFocus();
    edit->clear();
    std::system(("xdotool windowfocus --sync " + Id(dialog).toStdString() + " 2>/dev/null; xdotool type --delay 20 '" +
                 name + "'; xdotool key Return")
                    .c_str());
    QPointer<QFileDialog> guard = dialog;
    if (!WaitFor([guard] { return guard == nullptr || !guard->isVisible(); }, 5000)) dialog->reject();
  };
}

std::vector<std::string> ReopenEntries() {
  std::vector<std::string> entries;
  if (QAction* reopen = MainForm->FindAction("ReopenMI"); reopen != nullptr && reopen->menu() != nullptr)
    for (QAction* entry : reopen->menu()->actions()) entries.push_back(entry->text().toStdString());
  return entries;
}

bool Lists(const std::vector<std::string>& entries, const std::string& path) {
  for (const std::string& e : entries)
    if (e.size() >= path.size() && e.compare(e.size() - path.size(), path.size(), path) == 0) return true;
  return false;
}

}  // namespace

// On a first run the dialogs open in the documents folder, later in the folder used last; Save
// As adds ".zov"; what was saved is in File | Reopen at once; the caption marks a changed design.
TEST(MainWindowOnScreen, TheFileDialogsTheRecentFilesAndTheCaptionFollowTheUser) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("files");
  const FreshHome home(folder);
  RunProgram([&] {
    std::vector<TDialogAnswer> answers;
    {
      ModalWatch cancel(TypeName("", answers));
      MainForm->FindAction("OpenMI")->trigger();
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].Folder, home.Documents()) << "never the program's own folder";

    // A line drawn (one undo step, as the Line tool makes it): the caption shows the mark, on
    // the screen too.
    C2DEditor& editor = MainForm->Editor();
    editor.GetCurrDrawingContainer()->UndoRecordObjAdded(editor.AddLine(0, 0, 100, 0), true);
    ASSERT_TRUE(WaitFor([] { return MainForm->isWindowModified(); }));
    EXPECT_EQ(MainForm->ShownCaption(), "Tessaline - Untitled*");
    EXPECT_TRUE(WaitFor([] { return Output("xdotool getwindowname " + Id(MainForm).toStdString()) == "Tessaline - Untitled*"; }));

    // Save As with a bare name: the documents folder, ".zov" added.
    {
      ModalWatch type(TypeName("plate", answers));
      EXPECT_TRUE(MainForm->SaveDesignAs());
    }
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].Folder, home.Documents());
    const std::string plate = home.Documents() + "/plate.zov";
    EXPECT_TRUE(std::filesystem::is_regular_file(plate));
    EXPECT_EQ(MainForm->DesignFileName(), plate);
    EXPECT_EQ(MainForm->ShownCaption().toStdString(), "Tessaline - " + plate) << "saved: no mark";
    // The open design is not listed: with no other design saved or opened yet, there is nothing
    // to reopen (the saved one is the design on the screen; File | Revert goes back to it).
    EXPECT_TRUE(ReopenEntries().empty());
    EXPECT_FALSE(MainForm->FindAction("ReopenMI")->isEnabled());
    EXPECT_TRUE(WaitFor([&] { return Output("xdotool getwindowname " + Id(MainForm).toStdString()) == "Tessaline - " + plate; }));

    // A name with another extension gets ".zov" too; the design saved before is in File |
    // Reopen now, not after a restart (the open design is not listed).
    {
      ModalWatch type(TypeName("plate.v2", answers));
      EXPECT_TRUE(MainForm->SaveDesignAs());
    }
    const std::string second = home.Documents() + "/plate.v2.zov";
    EXPECT_TRUE(std::filesystem::is_regular_file(second));
    EXPECT_EQ(MainForm->DesignFileName(), second);
    EXPECT_TRUE(Lists(ReopenEntries(), plate));
    EXPECT_FALSE(Lists(ReopenEntries(), second));
    EXPECT_TRUE(MainForm->FindAction("ReopenMI")->isEnabled());

    // The open dialog starts where the user saved last; what it opens joins the list too.
    const std::string other = folder + "/other";
    std::filesystem::create_directories(other);
    std::filesystem::copy_file(plate, other + "/third.zov");
    ASSERT_TRUE(MainForm->OpenDesignFile(other + "/third.zov"));
    EXPECT_TRUE(Lists(ReopenEntries(), second));
    {
      ModalWatch cancel(TypeName("", answers));
      MainForm->FindAction("OpenMI")->trigger();
    }
    EXPECT_EQ(answers.back().Folder, other);

    // A file that is no design is refused; the open design stays the named one, so File | Reopen
    // lists the others and not it.
    const std::string bad = other + "/bad.zov";
    std::ofstream(bad) << "QWDRW99 no design";
    {
      ModalWatch close(CloseModal);
      EXPECT_FALSE(MainForm->OpenDesignFile(bad));
      EXPECT_FALSE(close.Shown.empty()) << "the refusal is shown";
    }
    EXPECT_EQ(MainForm->DesignFileName(), other + "/third.zov");
    EXPECT_FALSE(Lists(ReopenEntries(), other + "/third.zov"));
    EXPECT_TRUE(Lists(ReopenEntries(), second));
    MainForm->Works()->SetModified(false);
  });
}

// The commands the notices name are where the window's menus have them: the corner is rounded
// with Tools | Corner..., not with a "Line | Corner | Round" the window never had; the settings
// are Job | Settings, and the bends are modelled with Job | Model Bends.
TEST(MainWindowOnScreen, TheCommandsNoticesNameAreInTheMenus) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    EXPECT_EQ(program_test::MissingMenuPaths("Please Ungroup the line and use Line | Corner | Round to round the corner."),
              std::vector<std::string>{"Line | Corner"})
        << "the check finds a command the menus lack";
    EXPECT_EQ(program_test::MissingMenuPaths(kSharpCorner), std::vector<std::string>{}) << kSharpCorner;
    EXPECT_EQ(program_test::MissingMenuPaths("use Tools | Ungroup, Tools | Statistics... or Job | Material."),
              std::vector<std::string>{});
    // Notices that once named "Job | Setting" and "Tools | Model Bends", and ordering's way on.
    for (const char* notice : {kAllSurfacesCost, kMatingPartsExplanation, kModelBendsNotice, kOrderNeedsPriceFileUpdateText})
      EXPECT_EQ(program_test::MissingMenuPaths(notice), std::vector<std::string>{}) << notice;
    // The explanation of a mold's heights sends the user to View | 3D Preview, as the menu reads.
    EXPECT_EQ(program_test::MissingMenuPaths(kVacMoldHeightExplanation), std::vector<std::string>{});
    EXPECT_EQ(program_test::MissingMenuPaths("verify your shape by choosing View | 3D on the main menu."),
              std::vector<std::string>{"View | 3D"})
        << "a menu item is matched whole";
    // Inside a window the steps are the names it lists: Line | Machine lists a composite machine
    // by its own name, not its run's.
    const std::vector<std::string> listed{"Mill 3-Axis CNC", "Vacuum Mold", "Vacuum Mold Die Cut"};
    EXPECT_EQ(program_test::MissingWindowSteps("Please revise using Line | Machine | Vacuum Mold Run", "Line | Machine | ",
                                               listed),
              std::vector<std::string>{"Line | Machine | Vacuum Mold Run"});
    EXPECT_EQ(program_test::MissingWindowSteps("Please revise using Line | Machine | Vacuum Mold.", "Line | Machine | ",
                                               listed),
              std::vector<std::string>{});
  });
}

// ---------------------------------------------------------------- line commands, later parts, links

// Line | Properties... and the line popup's Properties... show the selected line; Help | Self
// Test..., once a command of a later part, opens the OpenGL self-test.
TEST(MainWindowOnScreen, LinePropertiesOpenAndCommandsOfMissingPartsSaySo) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    C2DEditor& editor = MainForm->Editor();
    CStraight* line = editor.AddLine(10, 20, 110, 20);
    ASSERT_NE(line, nullptr);
    editor.ZoomToFitScreen();
    editor.SelectObjects(line, zeNone, false);
    ModalWatch watch(CloseModal);
    MainForm->FindAction("PropertiesMI")->trigger();
    ASSERT_TRUE(WaitFor([&] { return !watch.Shown.empty(); }, 3000)) << "Line | Properties... showed nothing";
    EXPECT_EQ(watch.Shown.back().ClassName, "TObjectPropertiesForm");

    // A right click on the selected line opens the line popup; its Properties... the same.
    QTest::qWait(300);
    const QPoint at = MainForm->EditorPanel()->mapToGlobal(QPoint(0, 0));
    int px = 0, py = 0;
    editor.retcurrentWinXY(60, 20, px, py);
    const qreal ratio = MainForm->EditorPanel()->devicePixelRatioF();
    const QPoint onLine(at.x() + static_cast<int>(px / ratio),
                        at.y() + MainForm->EditorPanel()->height() - static_cast<int>(py / ratio));
    std::system(("xdotool mousemove " + std::to_string(onLine.x()) + " " + std::to_string(onLine.y()) +
                 " sleep 0.2 click 3")
                    .c_str());
    ASSERT_TRUE(WaitFor([] { return MainForm->LinePopup()->isVisible(); }, 3000)) << "no line popup";
    const std::size_t before = watch.Shown.size();
    QAction* properties = MainForm->FindAction("Properties2");
    ASSERT_NE(properties, nullptr);
    const QRect item = MainForm->LinePopup()->actionGeometry(properties);
    const QPoint centre = MainForm->LinePopup()->mapToGlobal(item.center());
    std::system(("xdotool mousemove " + std::to_string(centre.x()) + " " + std::to_string(centre.y()) +
                 " sleep 0.2 click 1")
                    .c_str());
    ASSERT_TRUE(WaitFor([&] { return watch.Shown.size() > before; }, 3000));
    EXPECT_EQ(watch.Shown.back().ClassName, "TObjectPropertiesForm");

    // Help | Self Test..., whose window came last: the OpenGL self-test wizard, never nothing.
    const std::size_t shownBefore = watch.Shown.size();
    MainForm->FindAction("Selftest1")->trigger();
    ASSERT_TRUE(WaitFor([&] { return watch.Shown.size() > shownBefore; }, 3000)) << "Self Test said nothing";
    EXPECT_EQ(watch.Shown.back().ClassName, "TTestOGL");
    EXPECT_NE(watch.Shown.back().Texts.find("Step 1 of 3"), std::string::npos) << watch.Shown.back().Texts;
    MainForm->Works()->SetModified(false);
  });
}

namespace {

// A PATH whose "xdg-open" is the script (none with an empty script), for the life of the object.
class Opener {
public:
  Opener(const std::string& folder, const std::string& script) {
    if (!script.empty()) {
      std::ofstream(folder + "/xdg-open") << "#!/bin/sh\n" << script << "\n";
      std::filesystem::permissions(folder + "/xdg-open", std::filesystem::perms::owner_all);
    }
    const char* old = std::getenv("PATH");
    old_ = old != nullptr ? old : "";
    ::setenv("PATH", folder.c_str(), 1);
  }
  ~Opener() { ::setenv("PATH", old_.c_str(), 1); }

private:
  std::string old_;
};

}  // namespace

// With no browser the links and the help say so and name the page; with one they say nothing.
TEST(MainWindowOnScreen, LinksAndHelpWithoutABrowserSaySoAndNameThePage) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("browser");
  RunProgram([&] {
    const std::string help = std::filesystem::canonical(ProgramDataFolder() + "/help").string();
    const struct {
      const char* Case;
      const char* Script;  // the opener; none at all when empty
      const char* Item;
      std::optional<std::string> Said;
    } cases[] = {
        {"no opener", "", "WebSiteMI", "No web browser could be started to show https://www.tessaline.com/."},
        {"an opener without a browser", "exit 3", "CheckforUpdates1",
         "No web browser could be started to show https://www.tessaline.com/download/updates.htm."},
        {"a browser that gives up", "/bin/sleep 1; exit 4", "N10",
         "No web browser could be started to show " + help + "/index.htm."},
        {"a browser", "exit 0", "WebSiteMI", std::nullopt},
    };
    for (const auto& c : cases) {
      const std::string bin = folder + "/" + std::to_string(&c - cases);
      std::filesystem::create_directories(bin);
      const Opener opener(bin, c.Script);
      ModalWatch watch(CloseModal);
      MainForm->FindAction(c.Item)->trigger();
      if (c.Said) {
        ASSERT_TRUE(WaitFor([&] { return !watch.Shown.empty(); }, 12000)) << c.Case;
        EXPECT_NE(watch.Shown[0].Texts.find(*c.Said), std::string::npos) << c.Case << ": " << watch.Shown[0].Texts;
      } else {
        QTest::qWait(1500);
        EXPECT_TRUE(watch.Shown.empty()) << c.Case << ": " << watch.AllTexts();
      }
    }

    // The machine chooser's "Machine Description..." opens the chosen machine's page.
    const std::string bin = folder + "/chooser";
    std::filesystem::create_directories(bin);
    const std::string log = bin + "/opened.txt";
    const Opener opener(bin, "echo \"$1\" >> '" + log + "'");
    C2DEditor& editor = MainForm->Editor();
    editor.SelectObjects(editor.AddLine(0, 0, 100, 0), zeNone, false);
    bool clicked = false;
    ModalWatch chooser([&](QWidget* modal) {
      auto* list = modal->findChild<QListWidget*>("AllMachinesLB");
      auto* button = modal->findChild<QPushButton*>("MoreInfoBtn");
      if (list == nullptr || button == nullptr) return CloseModal(modal);
      const QList<QListWidgetItem*> comment = list->findItems("Comment", Qt::MatchExactly);
      if (comment.isEmpty()) return CloseModal(modal);
      list->setCurrentItem(comment.front());
      QTest::qWait(200);
      const QPoint at = button->mapToGlobal(button->rect().center());
      std::system(("/usr/bin/xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1")
                      .c_str());
      clicked = WaitFor([&log] { return std::filesystem::exists(log); }, 5000);
      CloseModal(modal);
    });
    MainForm->FindAction("LineMachineMI")->trigger();
    EXPECT_TRUE(clicked) << chooser.AllTexts();
    std::ifstream in(log);
    std::string page;
    std::getline(in, page);
    EXPECT_EQ(page, QUrl::fromLocalFile(QString::fromStdString(help + "/09 Miscellaneous/03 Comment lines.htm"))
                        .toEncoded()
                        .toStdString());
    MainForm->Works()->SetModified(false);
  });
}

// ---------------------------------------------------------------- lengths typed in the numeric panel

namespace {

// Types the text into the panel's box as a user does: a click into it, all of it selected, the
// text, Return. The status bar's message panel afterwards.
AnsiString TypeInto(const char* box, const std::string& text) {
  QLineEdit* edit = MainForm->findChild<TNumericCoordinatesForm*>()->Edit(box);
  if (edit == nullptr || !edit->isVisible()) return "no box " + AnsiString(box);
  MainForm->Status()->SetPanelText(kStatusMessagePanel, "");
  const QPoint centre = edit->mapToGlobal(edit->rect().center());
  std::system(("xdotool mousemove " + std::to_string(centre.x()) + " " + std::to_string(centre.y()) +
               " click 1 sleep 0.2 key ctrl+a type --delay 20 -- '" + text + "'")
                  .c_str());
  std::system("xdotool key Return");
  WaitFor([edit] { return !edit->hasFocus(); }, 3000);
  QTest::qWait(200);
  return MainForm->Status()->PanelText(kStatusMessagePanel);
}

double Length(CStraight* line) { return std::hypot(line->DeltaX, line->DeltaY); }

// Runs the program with its lengths in millimetres, as the tests type them; the tests after it
// start with the unit of a fresh install again.
void RunInMillimetres(const std::function<void()>& checks) {
  CRegistryManager(kAppSettingsKey, true).WriteInteger("Metric Length System", 0);
  RunProgram(checks);
  CRegistryManager(kAppSettingsKey, true).WriteInteger("Metric Length System", 1);
}

}  // namespace

// In the German locale a "." in a length that groups nothing is its decimal point: 20.5 is
// 20.5 mm. Text the panel does not take says why in the status bar; a length beyond the largest
// design is refused.
TEST(MainWindowOnScreen, LengthsTypedInTheNumericPanelAreTakenOrRefusedWithTheReason) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("typed");
  RunInMillimetres([&] {
    C2DEditor& editor = MainForm->Editor();
    CStraight* line = editor.AddLine(0, 0, 100, 0);
    editor.ZoomToFitScreen();
    editor.SelectObjects(line, zeNone, false);
    QTest::qWait(300);
    const struct {
      const char* Typed;
      double Length;  // the line's length afterwards
      AnsiString Said;  // the start of the status text; empty for none
    } cases[] = {
        {"20.5", 20.5, ""},
        {"30,25", 30.25, ""},
        {"1.234,5", 1234.5, ""},
        {"abc", 1234.5, "\"abc\" is not a number."},
        {"1e400", 1234.5, "\"1e400\" is too large a number."},
        {"20500", 1234.5,
         FormatLengthInDisplayUnitsDefault(20500) + " is beyond the largest design Tessaline makes (" +
             FormatLengthInDisplayUnitsDefault(kLargestDesignExtent) + ")."},
        {"0", 1234.5, "A line cannot have no length."},
        {"12.5", 12.5, ""},
    };
    for (const auto& c : cases) {
      const AnsiString said = TypeInto("LenStraightEdit", c.Typed);
      EXPECT_NEAR(Length(line), c.Length, 1e-9) << c.Typed;
      if (c.Said.empty()) {
        EXPECT_EQ(said, "") << c.Typed;
      } else {
        EXPECT_EQ(said.rfind(c.Said, 0), 0u) << c.Typed << ": " << said;
        EXPECT_NE(said.find(kValueKeptNote), AnsiString::npos) << said;
      }
    }
    // The reason is on the screen, in the message panel.
    TypeInto("LenStraightEdit", "abc");
    TMainStatusBar* status = MainForm->Status();
    int left = 0;
    for (int i = 0; i < kStatusMessagePanel; ++i) left += status->PanelWidth(i);
    const QPoint origin = status->mapToGlobal(QPoint(left, 0));
    // A loaded machine may show the panel a moment later: the screen is read until it shows.
    EXPECT_TRUE(WaitFor([&] {
      return ShowsText(Screen(folder), QRect(origin, QSize(status->PanelWidth(kStatusMessagePanel), status->height())));
    }));

    // A circle's diameter: a negative one is refused with the smallest there is.
    CCircle* circle = editor.AddCircle(50, 50, 10);
    editor.SelectObjects(circle, zeNone, false);
    QTest::qWait(300);
    const AnsiString said = TypeInto("RadiusCircleEdit", "-50");
    EXPECT_DOUBLE_EQ(circle->Radius, 10);
    EXPECT_EQ(said.rfind("The diameter must be at least " + FormatLengthInDisplayUnitsDefault(0.02) + ".", 0), 0u)
        << said;
    MainForm->Works()->SetModified(false);
  });
}

// ---------------------------------------------------------------- sizes typed for a selection

namespace {

// The extent of every line of the view.
void DrawingExtent(CDrawingContainer& view, double& width, double& height) {
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (int i = 0; i < view.GetGraphObjCount(); ++i) {
    auto* item = dynamic_cast<CDrawingPrim*>(view.GetGraphObj(i));
    if (item == nullptr) continue;
    double x0, y0, x1, y1;
    item->GetBounds(x0, y0, x1, y1);
    minX = std::min(minX, x0), minY = std::min(minY, y0), maxX = std::max(maxX, x1), maxY = std::max(maxY, y1);
  }
  width = maxX - minX;
  height = maxY - minY;
}

}  // namespace

// A selection with a circle: a width of 30 mm asks the spline question once, as a window manager
// gives the question the keyboard, and Yes makes the selection 30 mm wide (asked twice, it was
// scaled twice), one undo step; a width or length of zero or below is refused with the reason in
// the status bar, nothing changed and nothing asked.
TEST(MainWindowOnScreen, ASizeTypedForASelectionAsksOnceAndOneBelowTheSmallestIsRefused) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("sizes");
  RunInMillimetres([&] {
    C2DEditor& editor = MainForm->Editor();
    CDrawingContainer& top = *editor.GetCurrDrawingContainer();
    top.UndoRecordObjAdded(editor.AddLine(0, 0, 40, 0), true);
    top.UndoRecordObjAdded(editor.AddCircle(20, 10, 10), true);
    editor.ZoomToFitScreen();
    editor.SelectAll();
    // The main window active, as the user's is: the question then takes the keyboard from it.
    MainForm->activateWindow();
    ASSERT_TRUE(WaitFor([] { return MainForm->isActiveWindow(); }, 5000));
    QTest::qWait(300);
    const auto circles = [&top] {
      int found = 0;
      for (int i = 0; i < top.GetGraphObjCount(); ++i) found += dynamic_cast<CCircle*>(top.GetGraphObj(i)) != nullptr;
      return found;
    };
    ModalWatch questions([](QWidget* shown) {
      auto* box = qobject_cast<QMessageBox*>(shown);
      if (box == nullptr || box->button(QMessageBox::Yes) == nullptr) return CloseModal(shown);
      // The question takes the keyboard, as a window manager gives it to a new window.
      QPointer<QMessageBox> question = box;
      box->activateWindow();
      WaitFor([question] { return question == nullptr || question->isActiveWindow(); }, 3000);
      if (question != nullptr) question->button(QMessageBox::Yes)->click();
    });

    // 30 mm wide: one question, Yes, 30 mm.
    double width = 0, height = 0;
    TypeInto("GroupWidthEdit", "30");
    EXPECT_TRUE(WaitFor([&] { return !questions.Shown.empty() && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(questions.Shown.size(), 1u) << questions.AllTexts();
    ASSERT_FALSE(questions.Shown.empty());
    EXPECT_EQ(questions.Shown[0].ClassName, "QMessageBox");
    EXPECT_NE(questions.Shown[0].Texts.find("Proceed anyway?"), std::string::npos) << questions.Shown[0].Texts;
    EXPECT_EQ(circles(), 0) << "the circle became splines";
    // (The splines' bounds are their curves' to a few hundred-thousandths.)
    DrawingExtent(top, width, height);
    EXPECT_NEAR(width, 40, 1e-3);
    EXPECT_NEAR(height, 30, 1e-3) << "scaled once, to the width typed";
    // One undo: the circle and the old width back.
    editor.MakeUndo();
    EXPECT_EQ(circles(), 1);
    DrawingExtent(top, width, height);
    EXPECT_NEAR(height, 20, 1e-9);

    // Below the smallest size: refused with the reason, unasked.
    editor.SelectAll();
    QTest::qWait(300);
    questions.Shown.clear();
    const AnsiString smallest = FormatLengthInDisplayUnitsDefault(kSmallestGroupExtent);
    const struct {
      const char* Box;
      const char* Typed;
      AnsiString Said;
    } refused[] = {
        {"GroupWidthEdit", "-5", "The width must be at least " + smallest + "."},
        {"GroupWidthEdit", "0", "The width must be at least " + smallest + "."},
        {"GroupLengthEdit", "-3", "The length must be at least " + smallest + "."},
    };
    for (const auto& c : refused) {
      const AnsiString said = TypeInto(c.Box, c.Typed);
      EXPECT_EQ(said, c.Said + kValueKeptNote) << c.Box << " " << c.Typed;
      DrawingExtent(top, width, height);
      EXPECT_NEAR(width, 40, 1e-9) << c.Typed;
      EXPECT_NEAR(height, 20, 1e-9) << c.Typed;
    }
    EXPECT_TRUE(questions.Shown.empty()) << "nothing is asked for a size not taken: " << questions.AllTexts();
    EXPECT_EQ(circles(), 1);
    // The reason is on the screen, in the message panel.
    TMainStatusBar* status = MainForm->Status();
    int left = 0;
    for (int i = 0; i < kStatusMessagePanel; ++i) left += status->PanelWidth(i);
    const QPoint origin = status->mapToGlobal(QPoint(left, 0));
    EXPECT_TRUE(WaitFor([&] {
      return ShowsText(Screen(folder), QRect(origin, QSize(status->PanelWidth(kStatusMessagePanel), status->height())));
    }));
    MainForm->Works()->SetModified(false);
  });
}

// ---------------------------------------------------------------- the keyboard after a menu

// A menu of the menu bar opened with a click and closed with Esc: the editor's keys work at once,
// without a click into the editor (Ctrl+Z undoes, F2 opens the preferences).
TEST(MainWindowOnScreen, AfterAMenuClosedWithEscTheEditorHasTheKeyboard) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    C2DEditor& editor = MainForm->Editor();
    CDrawingContainer* top = editor.GetCurrDrawingContainer();
    // Two lines drawn, each its own undo step.
    top->UndoRecordObjAdded(editor.AddLine(0, 0, 100, 0), true);
    top->UndoRecordObjAdded(editor.AddLine(0, 10, 100, 10), true);
    ASSERT_EQ(top->GetGraphObjCount(), 2);
    const auto escapeFrom = [](const char* menuName) {
      QMenu* menu = MainForm->FindMenu(menuName);
      const QRect title = MainForm->menuBar()->actionGeometry(menu->menuAction());
      const QPoint at = MainForm->menuBar()->mapToGlobal(title.center());
      std::system(("xdotool windowfocus --sync " + Id(MainForm).toStdString() + " 2>/dev/null; xdotool mousemove " +
                   std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1")
                      .c_str());
      const bool opened = WaitFor([menu] { return menu->isVisible(); }, 3000);
      std::system("xdotool key Escape");
      WaitFor([menu] { return !menu->isVisible(); }, 3000);
      QTest::qWait(300);
      return opened;
    };
    ASSERT_TRUE(escapeFrom("EditMenu"));
    std::system("xdotool key ctrl+z");
    EXPECT_TRUE(WaitFor([top] { return top->GetGraphObjCount() == 1; }, 3000)) << "Ctrl+Z after Esc undid nothing";

    ASSERT_TRUE(escapeFrom("FileMenu"));
    ModalWatch watch(CloseModal);
    std::system("xdotool key F2");
    EXPECT_TRUE(WaitFor([&] { return !watch.Shown.empty(); }, 3000)) << "F2 after Esc opened nothing";
    if (!watch.Shown.empty()) {
      EXPECT_EQ(watch.Shown[0].ClassName, "TPropertiesForm");
    }
    MainForm->Works()->SetModified(false);
  });
}

// ---------------------------------------------------------------- message boxes

// An error box holds its whole text: every line shows, none wrapped away or cut at the bottom.
TEST(MainWindowOnScreen, AnErrorBoxIsAsLargeAsItsText) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("errorbox");
  RunProgram([&] {
    const AnsiString texts[] = {
        "Error loading design.\n\nDamaged group record",
        "Error: Design does not exist.",
        "A first line of some length that goes on for a while.\nA second one.\nA third.\n\nAnd after an empty "
        "line a long one that the box has to wrap because it is wider than half the screen of this test, "
        "so that it takes two or three lines in the box.",
    };
    for (const AnsiString& text : texts) {
      bool checked = false;
      ModalWatch watch([&](QWidget* modal) {
        auto* memo = modal->findChild<QTextEdit*>("SummaryMemo");
        EXPECT_NE(memo, nullptr);
        if (memo != nullptr) {
          EXPECT_FALSE(memo->verticalScrollBar()->isVisible()) << text;
          EXPECT_LE(memo->document()->size().height(), memo->viewport()->height() + 1) << text;
          // Each line of the text starts its own row and the last row is inside the box.
          const QRect last = memo->cursorRect(QTextCursor(memo->document()->lastBlock()));
          EXPECT_LE(last.bottom(), memo->viewport()->height()) << text;
          const QPoint origin = memo->viewport()->mapToGlobal(QPoint(0, 0));
          const QRect lastRow(origin + QPoint(0, last.top()), QSize(memo->viewport()->width(), last.height()));
          EXPECT_TRUE(WaitFor([&] { return ShowsText(Screen(folder), lastRow); }))
              << "the last line is on the screen: " << text;
        }
        checked = true;
        CloseModal(modal);
      });
      ShowError(text);
      EXPECT_TRUE(checked) << text;
    }
  });
}
