// The program's file dialogs: OK captions, a second run reopening where the first was closed,
// the current file selected once the folder is read, the selection step giving up, and the
// design save dialog that hides the file types and restores nothing.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/ui/adv_file_dialogs.h"
#include "foundation/ui/support/qt_application.h"

namespace {

namespace fs = std::filesystem;

// Drives the open, save and design save dialogs as a user would and checks captions, placement,
// file selection and results. Execute blocks until the dialog closes, so each test first hands its
// actions to WhenShown, which runs them inside the dialog's own event loop; those actions must end
// by closing the dialog. What they read is kept in locals and mostly checked after Execute
// returns. The retry test instead shows the dialog without blocking and calls the selection step
// by hand.
fs::path FolderWith(const std::string& name, std::initializer_list<const char*> files) {
  const fs::path folder = fs::path(testing::TempDir()) / ("dialogs_" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const char* f : files) std::ofstream(folder / f) << "x";
  return folder;
}

// Runs act once the dialog is up.
void WhenShown(QFileDialog& dialog, std::function<void()> act) {
  // The timer has no parent because it must outlive this function; it deletes itself after its one
  // useful tick.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, &dialog, act] {
    if (!dialog.isVisible()) return;
    // Stopped before act runs, since act may wait in a nested event loop where a further tick
    // would call it again.
    timer->stop();
    timer->deleteLater();
    act();
  });
  timer->start();
}

QString AcceptCaption(QFileDialog& dialog) {
  // Qt's own file dialog names its button box this way; a native dialog would have no such child
  // to find.
  auto* box = dialog.findChild<QDialogButtonBox*>("buttonBox");
  for (QAbstractButton* b : box->buttons())
    if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) return b->text();
  return {};
}

// Reads the view's current item; with no current item the index is invalid and the result is an
// empty string, so callers can poll it until a name appears.
QString SelectedName(CAdvOpenDialog& dialog) {
  QAbstractItemView* view = dialog.FileListView();
  return view->selectionModel()->currentIndex().data().toString();
}

// Exposes the selection step to the tests.
class OpenDialog : public CAdvOpenDialog {
public:
  using CAdvOpenDialog::OnSetTimer;
  using CAdvOpenDialog::RestoreTimer;
};

TEST(AdvFileDialogs, OkCaptions) {
  CAdvOpenDialog open;
  CAdvSaveDialog save;
  CSaveZOVDialog design;
  EXPECT_EQ(open.OKText, "&Open");
  EXPECT_EQ(save.OKText, "&Save");
  EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
  EXPECT_TRUE(open.testOption(QFileDialog::DontUseNativeDialog));
  QString openCaption, saveCaption;
  WhenShown(open, [&] {
    openCaption = AcceptCaption(open);
    open.reject();
  });
  open.Execute();
  WhenShown(save, [&] {
    saveCaption = AcceptCaption(save);
    save.reject();
  });
  save.Execute();
  EXPECT_EQ(openCaption, "&Open");
  EXPECT_EQ(saveCaption, "&Save");
}

TEST(AdvFileDialogs, SecondRunReopensWhereTheFirstClosed) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<CAdvOpenDialog>()> make;
    bool restores;
  } cases[] = {
      {"open", [] { return std::make_unique<CAdvOpenDialog>(); }, true},
      {"save", [] { return std::make_unique<CAdvSaveDialog>(); }, true},
      {"open, not asked to", [] {
         auto d = std::make_unique<CAdvOpenDialog>();
         d->NeedRestoreDialogPosition = false;
         return d;
       }, false},
      {"design save", [] { return std::make_unique<CSaveZOVDialog>(); }, false},
  };
  const QRect moved(123, 77, 700, 520);
  for (const Case& c : cases) {
    std::unique_ptr<CAdvOpenDialog> dialog = c.make();
    QRect first, second;
    WhenShown(*dialog, [&] {
      first = dialog->geometry();
      dialog->setGeometry(moved);
      dialog->reject();
    });
    dialog->Execute();
    // The last place is recorded even by the dialogs that do not restore it; only its use on the
    // next run differs.
    EXPECT_EQ(dialog->GetPlacement(), moved) << c.name;
    WhenShown(*dialog, [&] {
      second = dialog->geometry();
      dialog->reject();
    });
    dialog->Execute();
    if (c.restores) {
      EXPECT_EQ(second, moved) << c.name;
    } else {
      // Placed afresh: centred again, at the size it last had.
      EXPECT_LE((second.center() - first.center()).manhattanLength(), 2) << c.name;
      EXPECT_NE(second.topLeft(), moved.topLeft()) << c.name;
    }
  }
}

TEST(AdvFileDialogs, CurrentFileIsSelectedByItsWholeName) {
  // Three names begin with "bracket", so matching by prefix or by the part before the first dot
  // could pick the wrong file.
  const fs::path folder = FolderWith("select", {"bracket-old.zov", "bracket.zov", "bracket.v2.zov", "washer.ZOV"});
  struct Case {
    const char* current;
    const char* selected;
  } cases[] = {
      {"bracket.zov", "bracket.zov"},
      {"bracket.v2.zov", "bracket.v2.zov"},
      {"WASHER.zov", "washer.ZOV"},  // no file of its own spelling: any case
  };
  for (const Case& c : cases) {
    CAdvOpenDialog dialog;
    dialog.FileName = (folder / c.current).string();
    QString selected;
    WhenShown(dialog, [&] {
      // The selection is made some time after the dialog appears, so this keeps handling events
      // for up to 3000 ms until the name shows up.
      EXPECT_TRUE(QTest::qWaitFor([&] { return SelectedName(dialog) == c.selected; }, 3000));
      selected = SelectedName(dialog);
      dialog.reject();
    });
    dialog.Execute();
    EXPECT_EQ(selected, c.selected) << c.current;
  }
}

TEST(AdvFileDialogs, ChosenFileComesBackInFileName) {
  const fs::path folder = FolderWith("choose", {"plate.zov", "other.zov"});
  CAdvOpenDialog dialog;
  dialog.Filter = "ZOV drawings|*.zov|All files|*.*";
  dialog.FileName = (folder / "plate.zov").string();
  WhenShown(dialog, [&] {
    EXPECT_TRUE(QTest::qWaitFor([&] { return SelectedName(dialog) == "plate.zov"; }, 3000));
    // QFileDialog makes accept() protected while QDialog has it public; the call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog&>(dialog).accept();
  });
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(fs::path(dialog.FileName), folder / "plate.zov");
  // The filter string alternates names and patterns between bars; each pair becomes one Qt filter
  // with the pattern in brackets.
  EXPECT_EQ(dialog.nameFilters(), (QStringList{"ZOV drawings (*.zov)", "All files (*.*)"}));
}

TEST(AdvFileDialogs, SelectionStepRetriesAndGivesUpAfterFiveSeconds) {
  const fs::path folder = FolderWith("empty", {});
  OpenDialog dialog;
  dialog.setDirectory(QString::fromStdString(folder.string()));
  dialog.FileName = (folder / "missing.zov").string();
  dialog.show();
  ASSERT_NE(dialog.RestoreTimer, nullptr);
  // 25 ticks of 200 ms find nothing and try again; the 26th gives up.
  for (int tick = 0; tick < 25; ++tick) {
    // Calling the step directly covers 25 intervals of 200 ms, which is 5000 ms, without the test
    // having to wait for them.
    dialog.OnSetTimer();
    ASSERT_NE(dialog.RestoreTimer, nullptr) << "tick " << tick;
    EXPECT_TRUE(dialog.RestoreTimer->isActive());
    EXPECT_EQ(dialog.RestoreTimer->interval(), 200);
  }
  dialog.OnSetTimer();
  EXPECT_EQ(dialog.RestoreTimer, nullptr);
  // The giving-up call is counted as well: 25 retries and the last one make 26.
  EXPECT_EQ(dialog.GetTickCount(), 26);
  dialog.reject();
}

TEST(AdvFileDialogs, DesignSaveDialogHidesFileTypesAndRunsNoSelectionStep) {
  const fs::path folder = FolderWith("design_save", {"plate.zov", "other.zov"});
  CSaveZOVDialog dialog;
  dialog.Filter = "ZOV drawings|*.zov";
  dialog.DefaultExt = "*.zov";
  dialog.FileName = (folder / "plate.zov").string();
  // Both start as true so that the checks below fail if the callback never gets to read the
  // widgets.
  bool typeLabel = true, typeList = true;
  WhenShown(dialog, [&] {
    typeLabel = dialog.findChild<QLabel*>("fileTypeLabel")->isVisible();
    typeList = dialog.findChild<QComboBox*>("fileTypeCombo")->isVisible();
    // Longer than one 200 ms selection interval, so a step that had been started would show in the
    // tick count checked below.
    QTest::qWait(250);
    dialog.reject();
  });
  dialog.Execute();
  EXPECT_FALSE(typeLabel);
  EXPECT_FALSE(typeList);
  // The default extension is given as a pattern; the star and the dot must be gone before Qt uses
  // it as a suffix.
  EXPECT_EQ(dialog.defaultSuffix(), "zov");
  EXPECT_EQ(dialog.GetTickCount(), 0);
}

}  // namespace
