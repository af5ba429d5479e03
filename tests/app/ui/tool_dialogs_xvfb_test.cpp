// The editor's tool dialogs on a screen: Divide, Corner, Rotate line, Contour with Mill 2D,
// Line properties and Revert, each driven while it is open as the user would, with a
// screenshot of it checked for what it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/recording_help.h"
#include "common/dialog_screens.h"
#include "app/ui/contour_form.h"
#include "app/ui/divide_form.h"
#include "app/ui/fillet_form.h"
#include "app/ui/line_rotate_form.h"
#include "app/ui/object_properties_form.h"
#include "app/ui/revert_form.h"
#include "common/recording_dialogs.h"
#include "drawing/machine_services.h"
#include "foundation/help_topics.h"
#include "foundation/preferences.h"
#include "foundation/registry_manager.h"
#include "foundation/units.h"
#include "regions/support/machine_view.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A screenshot of the dialog: the size it shows at, and whether the control's area holds text
// (dark pixels on its light ground).
bool ShowsText(QWidget* dialog, QWidget* control) {
  const QImage shot = dialog->grab().toImage();
  // A picture smaller than the dialog means it was not drawn in full. A larger one is accepted,
  // since a scaled screen gives several pixels for each dialog pixel.
  if (shot.isNull() || shot.width() < dialog->width() || shot.height() < dialog->height()) return false;
  const QRect area(control->mapTo(dialog, QPoint(0, 0)), control->size());
  int dark = 0, light = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      // Dialog coordinates are scaled to the picture's. For a dialog 200 wide with a picture 400
      // wide, x 50 reads pixel 100.
      const int grey = qGray(shot.pixel(x * shot.width() / dialog->width(), y * shot.height() / dialog->height()));
      if (grey < 96) ++dark;
      if (grey > 200) ++light;
    }
  // Both kinds are needed: an empty light field has no dark pixels, and an area painted all dark
  // has no light ones. The limit of 5 ignores a few stray pixels.
  return dark > 5 && light > 5;
}

// Base of the dialog tests. It puts recorders in place of the message and help services, so errors
// are collected as texts instead of waiting for a user, and it resets the units and remembered
// choices that would otherwise carry over from one test to the next.
class ToolDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageDialogService(&dialogs);
    SetHelpTopics(&help);
    // Unit 0 is millimetres for lengths and degrees for angles; the numbers typed in the tests are
    // read in these units unless a test changes them.
    SetCurrentLengthUnit(0);
    SetCurrentAngleUnit(0);
    CRegistryManager settings(kAppSettingsKey, true);
    // The dialogs store their last values in the settings. Removing them makes the first dialog of
    // a test open as if it had never been used.
    settings.DeleteValue(kDivideQtyValue);
    settings.DeleteValue(kCornerOperationTypeValue);
  }
  void TearDown() override {
    // The corner test switches to inches, so the length unit is put back here for whatever runs
    // next.
    SetCurrentLengthUnit(0);
    // The services point at members of this fixture, so they are detached before those members are
    // destroyed.
    SetHelpTopics(nullptr);
    SetMessageDialogService(nullptr);
  }
  std::vector<AnsiString> Errors() const {
    std::vector<AnsiString> texts;
    // The kind of message is dropped; only the texts are compared, in the order they were shown.
    for (const auto& [kind, text] : dialogs.Messages) texts.push_back(text);
    return texts;
  }
  RecordingDialogs dialogs;
  THelp help;
};

TEST_F(ToolDialogs, DivideTakesWholeNumbersRemembersThemAndRefusesOthers) {
  {
    TDivideForm form;
    EXPECT_EQ(form.windowTitle(), "Divide selected line into equal segments");
    bool shownTwo = false, keptOpen = false, showsText = false;
    // Execute blocks until the dialog closes, so the user's actions are handed to WhileOpen
    // beforehand and run once the dialog is up. What they see is kept in flags and checked after
    // Execute returns. The actions must end by closing the dialog, or Execute would not come back.
    WhileOpen([&] {
      shownTwo = form.QtyOfPiecesEdit->text() == "2";
      // Each of these is refused with a message and leaves the dialog open, so the same form can
      // take the next text. Three refusals give the three errors compared below.
      for (const char* wrong : {"3.5", "x", ""}) {
        form.QtyOfPiecesEdit->setText(wrong);
        form.OKBtn->click();
      }
      keptOpen = form.isVisible();
      form.QtyOfPiecesEdit->setText("3");
      showsText = ShowsText(&form, form.QtyOfPiecesEdit);
      form.OKBtn->click();
    });
    std::int32_t count = 0;
    ASSERT_TRUE(form.Execute(count));
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(shownTwo) << "the first time";
    EXPECT_TRUE(keptOpen);
    EXPECT_TRUE(showsText);
    EXPECT_EQ(Errors(), (std::vector<AnsiString>{
                            "Error: You specified an incorrect value (3.5).\nPlease enter a positive integer greater than 1.",
                            "Error: You specified an incorrect value (x).\nPlease enter a positive integer greater than 1.",
                            "Error: You specified an incorrect value ().\nPlease enter a positive integer greater than 1."}));
  }
  CRegistryManager settings(kAppSettingsKey, false);
  // The accepted count is stored as a floating-point number, yet the next dialog must show it as
  // "3", with no decimals.
  EXPECT_DOUBLE_EQ(settings.ReadFloat(kDivideQtyValue), 3.0);
  // Remembered; 0 is the command's to refuse; Cancel gives no count.
  TDivideForm again;
  AnsiString shown;
  WhileOpen([&] {
    shown = again.QtyOfPiecesEdit->text().toStdString();
    again.QtyOfPiecesEdit->setText("0");
    again.OKBtn->click();
  });
  // Starting from -1 shows that the 0 below was really written by the dialog.
  std::int32_t count = -1;
  ASSERT_TRUE(again.Execute(count));
  EXPECT_EQ(shown, "3");
  EXPECT_EQ(count, 0);
  TDivideForm cancelled;
  WhileOpen([&] { cancelled.CancelBtn->click(); });
  // The 7 must survive, as a cancelled dialog may not touch the caller's variable.
  count = 7;
  EXPECT_FALSE(cancelled.Execute(count));
  EXPECT_EQ(count, 7);
}

TEST_F(ToolDialogs, CornerReturnsTheValueOfTheChosenKindInMillimetresAndRemembersTheKind) {
  SetCurrentLengthUnit(1);  // inches
  {
    TFilletForm form;
    EXPECT_EQ(form.windowTitle(), "Corner");
    AnsiString radiusShown, chamferShown;
    bool chamferPanel = false, keptTexts = false, showsText = false;
    WhileOpen([&] {
      radiusShown = form.FilletRadEdit->text().toStdString();
      chamferShown = form.ChamferDistanceEdit->text().toStdString();
      form.ChamferRB->click();
      chamferPanel = form.ChamferPanel->isVisible() && !form.RadiusPanel->isVisible();
      form.ChamferDistanceEdit->setText("0.5");
      // Switching to the other kind and back must hide and show the panels only; the typed 0.5 and
      // the untouched radius have to stay as they were.
      form.RoundRB->click();
      form.ChamferRB->click();
      keptTexts = form.ChamferDistanceEdit->text() == "0.5" && form.FilletRadEdit->text().toStdString() == radiusShown;
      showsText = ShowsText(&form, form.ChamferDistanceEdit);
      form.OKBtn->click();
    });
    bool isRound = true;
    // Lengths go in and come out in millimetres while the fields work in the current unit. The
    // defaults 25.4 and 50.8 are shown as 1 and 2 inches, and the typed 0.5 inch comes back as 0.5
    // * 25.4 = 12.7.
    EXPECT_NEAR(form.Execute(isRound, 25.4, 50.8), 12.7, 1e-9);
    EXPECT_FALSE(isRound);
    // Only the digit is looked for, so the test does not depend on how many decimals or which unit
    // text the field shows.
    EXPECT_NE(radiusShown.find("1"), AnsiString::npos) << radiusShown;
    EXPECT_NE(chamferShown.find("2"), AnsiString::npos) << chamferShown;
    EXPECT_TRUE(chamferPanel);
    EXPECT_TRUE(keptTexts);
    EXPECT_TRUE(showsText);
  }
  CRegistryManager settings(kAppSettingsKey, false);
  // The kind is stored as a number, 1 for the chamfer. The dialogs opened below start on the
  // chamfer because of it.
  EXPECT_EQ(settings.ReadInteger(kCornerOperationTypeValue), 1);
  // Opens on the chamfer; in millimetres 0.5 is 0.5; an unparsable text gives -1.
  SetCurrentLengthUnit(0);
  TFilletForm again;
  bool opensOnChamfer = false;
  WhileOpen([&] {
    opensOnChamfer = again.ChamferPanel->isVisible();
    again.ChamferDistanceEdit->setText("0.5");
    again.OKBtn->click();
  });
  bool isRound = true;
  EXPECT_NEAR(again.Execute(isRound, 1, 1), 0.5, 1e-12);
  EXPECT_TRUE(opensOnChamfer);
  TFilletForm wrong;
  WhileOpen([&] {
    // The text goes into the chamfer field because the remembered kind makes that the active one.
    // Unlike the Divide dialog, this one closes on OK and reports the bad text through its result.
    wrong.ChamferDistanceEdit->setText("half");
    wrong.OKBtn->click();
  });
  EXPECT_EQ(wrong.Execute(isRound, 1, 1), -1.0);
  TFilletForm cancelled;
  WhileOpen([&] { cancelled.CancelBtn->click(); });
  // Cancel and an unparsable text give the same -1, so a caller cannot tell them apart by the
  // result.
  EXPECT_EQ(cancelled.Execute(isRound, 1, 1), -1.0);
  EXPECT_TRUE(Errors().empty()) << "the dialog itself says nothing";
}

TEST_F(ToolDialogs, RotateTakesTheTypedAngleAndKeepsItsDialogOpenForAnUnparsableOne) {
  TLineRotateForm form;
  EXPECT_EQ(form.windowTitle(), "Rotate line");
  AnsiString shown;
  bool keptOpen = false, showsText = false;
  WhileOpen([&] {
    shown = form.AngleEdit->text().toStdString();
    showsText = ShowsText(&form, form.AngleEdit);
    form.AngleEdit->setText("abc");
    form.OKBtn->click();
    keptOpen = form.isVisible();
    form.AngleEdit->setText("45");
    form.OKBtn->click();
  });
  // The angle is both input and output, in radians. The dialog shows pi / 2 as 90 degrees and
  // turns the typed 45 into pi / 4.
  double angle = kPi / 2;
  ASSERT_TRUE(form.Execute(angle));
  // rfind with position 0 matches only at the start, so this asks whether the text begins with 90
  // and allows decimals or a unit after it.
  EXPECT_EQ(shown.rfind("90", 0), 0u) << shown;
  EXPECT_TRUE(keptOpen) << "not turning by the old angle";
  EXPECT_TRUE(showsText);
  EXPECT_NEAR(angle, kPi / 4, 1e-12);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("abc"), AnsiString::npos);
  // Cancel leaves the angle.
  TLineRotateForm cancelled;
  WhileOpen([&] {
    cancelled.AngleEdit->setText("10");
    cancelled.CancelBtn->click();
  });
  // The typed 10 is dropped on Cancel, so the angle still holds the result of the first dialog.
  EXPECT_FALSE(cancelled.Execute(angle));
  EXPECT_NEAR(angle, kPi / 4, 1e-12);
}

TEST_F(ToolDialogs, ContourRefusesDistancesThatAreNotPositiveAndRemembersTheLastOne) {
  const char* const kError =
      "Error: You have specified zero or negative contour distance.\nPlease enter a positive value.";
  {
    TContourForm form;
    EXPECT_EQ(form.windowTitle(), "Contour");
    bool keptOpen = false, selected = false, showsText = false;
    AnsiString canonical;
    WhileOpen([&] {
      for (const char* wrong : {"0", "-1", "abc"}) {
        form.ContourDistanceEdit->setText(wrong);
        form.OKBtn->click();
      }
      keptOpen = form.isVisible();
      // After a refusal the wrong text is left selected, so that typing replaces it. "abc" is the
      // last of the three.
      selected = form.ContourDistanceEdit->selectedText() == "abc";
      form.ContourDistanceEdit->setText("2*3");
      // The handler for leaving the field is called directly, without moving the focus. It works
      // out the expression and writes the result back, so "2*3" becomes a text starting with 6.
      form.ContourDistanceEditExit();
      canonical = form.ContourDistanceEdit->text().toStdString();
      form.InsideRB->click();
      showsText = ShowsText(&form, form.ContourDistanceEdit);
      form.OKBtn->click();
    });
    // The starting values differ from the expected 6 and true, so a dialog that wrote nothing
    // would fail the checks.
    double distance = 0;
    bool inside = false;
    ASSERT_TRUE(form.Execute(distance, inside));
    EXPECT_NEAR(distance, 6, 1e-12);
    EXPECT_TRUE(inside);
    EXPECT_TRUE(keptOpen);
    EXPECT_TRUE(selected);
    EXPECT_TRUE(showsText);
    EXPECT_EQ(canonical.rfind("6", 0), 0u) << canonical;
    EXPECT_EQ(canonical.find('*'), AnsiString::npos) << canonical;
    EXPECT_EQ(Errors(), (std::vector<AnsiString>{kError, kError, kError}));
  }
  // The last distance and side come back.
  TContourForm again;
  AnsiString shown;
  int side = -1;
  WhileOpen([&] {
    shown = again.ContourDistanceEdit->text().toStdString();
    side = again.PlacementIndex();
    again.CancelBtn->click();
  });
  double distance = 0;
  bool inside = false;
  EXPECT_FALSE(again.Execute(distance, inside));
  EXPECT_EQ(shown.rfind("6", 0), 0u) << shown;
  // Index 0 is the inside, chosen in the first dialog and remembered along with the distance.
  EXPECT_EQ(side, 0);
}

TEST_F(ToolDialogs, Mill2DAsksTheCutterDiameterAndPreparesTheView) {
  MachineView m;
  m.Rectangle(0, 0, 100, 60, mttMill);
  m.Circle(30, 30, 10, mttMill);
  // An export line left over from earlier work. It starts at x -50, so if the preparation kept it,
  // the leftmost export bound checked below would be -50 instead of -2.
  m.view.AddStraightForMachine(mttExport, true, -50, -50, -40, -50);
  TContourForm form;
  bool noSide = false, showsText = false;
  AnsiString caption, title;
  WhileOpen([&] {
    caption = form.windowTitle().toStdString();
    title = form.DistanceGB->title().toStdString();
    // The Contour form is reused here with another caption. The cutter's side follows from the
    // shapes, so the choice of side and the distance label must be hidden.
    noSide = !form.PlacementRG->isVisible() && !form.DistanceLabel->isVisible();
    form.ContourDistanceEdit->setText("4");
    showsText = ShowsText(&form, form.ContourDistanceEdit);
    form.OKBtn->click();
  });
  ASSERT_TRUE(form.PrepareMill2D(m.view));
  EXPECT_EQ(caption, "Prepare design for Mill 2D");
  EXPECT_EQ(title, " Cutter diameter: ");
  EXPECT_TRUE(noSide);
  EXPECT_TRUE(showsText);
  // The diameter is kept as a preference, as typed and not halved to a radius.
  EXPECT_DOUBLE_EQ(GlobalPreferences->GetRealOption("Mill prepare cutter diameter"), 4.0);
  // The old export line gave way to the paths: inside the hole at 2 from its edge, around the
  // outline at 2 outside it.
  double minX = 1e9, maxX = -1e9;
  int lines = 0;
  for (int i = 0; i < m.view.GetGraphObjCount(); ++i) {
    CGraphic* item = m.view.GetGraphObj(i);
    // The mill shapes themselves stay in the view; only the export items are measured.
    if (item->GetLineMachineTool() != mttExport) continue;
    ++lines;
    double x0, y0, x1, y1;
    item->GetBounds(x0, y0, x1, y1);
    minX = std::min(minX, x0);
    maxX = std::max(maxX, x1);
  }
  EXPECT_GT(lines, 1);
  // A cutter of 4 runs with its centre 2 from the edge, so the outline from 0 to 100 gives a path
  // from -2 to 102. The path in the hole, from 22 to 38, lies within that and does not affect the
  // bounds.
  EXPECT_NEAR(minX, -2, 1e-6);
  EXPECT_NEAR(maxX, 102, 1e-6);
  // Cancel changes nothing.
  const int count = m.view.GetGraphObjCount();
  TContourForm cancelled;
  WhileOpen([&] { cancelled.CancelBtn->click(); });
  EXPECT_FALSE(cancelled.PrepareMill2D(m.view));
  EXPECT_EQ(m.view.GetGraphObjCount(), count);
}

TEST_F(ToolDialogs, PropertiesShowOneRowPerListedIdUnderTheItemsTypeName) {
  MachineView m;
  CStraight* line = m.view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{3, 4});
  TObjectPropertiesForm form;
  // Rows follow the order of these ids below a header row: 1 is Start, 2 End, 4 Length, 17 Angle
  // and 101 Machine.
  const TPropertyIds straightIds{1, 2, 4, 17, 101};
  bool showsText = false;
  WhileOpen([&] {
    showsText = ShowsText(&form, form.PropertyGrid);
    form.OKBtn->click();
  });
  // This call blocks until the queued OK click closes the dialog. The grid keeps its cells
  // afterwards, so they can be read with the dialog closed.
  form.ShowProperties(line, straightIds);
  EXPECT_EQ(form.windowTitle(), "Straight Properties");
  EXPECT_TRUE(showsText);
  TPropertyGrid& grid = *form.PropertyGrid;
  // Cells are addressed by column first, then row; column 0 holds the names and column 1 the
  // values.
  EXPECT_EQ(grid.GetCell(0, 0), "Property");
  EXPECT_EQ(grid.GetCell(1, 0), "Value");
  const char* names[] = {"Start", "End", "Length", "Angle"};
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(grid.GetCell(0, r), names[r - 1]) << r;
  EXPECT_EQ(grid.GetCell(1, 1), line->GetPropertyText(1, ", "));
  EXPECT_NE(grid.GetCell(1, 1).find(", "), AnsiString::npos) << "a point's coordinates joined by \", \"";
  EXPECT_EQ(grid.GetCell(1, 3), line->GetPropertyText(4, ", "));
  // The machine row last ("Undefined" for a line of no machine); nothing after the listed ids.
  EXPECT_EQ(grid.GetCell(0, 5), "Machine");
  EXPECT_EQ(grid.GetCell(1, 5), "Undefined");
  EXPECT_EQ(grid.GetCell(0, 6), "");
  // Only a name cell with a text takes the highlight.
  EXPECT_TRUE(grid.CanSelectCell(0, 1));
  EXPECT_FALSE(grid.CanSelectCell(1, 1));
  // Row 7 lies below the last listed property, so its name cell is empty and cannot be selected.
  EXPECT_FALSE(grid.CanSelectCell(0, 7));

  // Groups: "Perimeter" when the outline closes, "Length" when it does not.
  CGroup* closed = m.Rectangle(10, 10, 20, 20);
  EXPECT_EQ(GetPropertyCaption(16, closed), "Perimeter");
  // Two lines meeting at (60, 0) form an open corner: they join into one chain, but its ends do
  // not meet.
  CGraphic* open[] = {m.view.AddStraight(true, T2DPoint{50, 0}, T2DPoint{60, 0}),
                      m.view.AddStraight(true, T2DPoint{60, 0}, T2DPoint{60, 10})};
  CGroup* chain = m.view.NewGroupFromItems(open, 2);
  EXPECT_EQ(GetPropertyCaption(16, chain), "Length");
  // An id that has no caption for a group gives an empty text.
  EXPECT_EQ(GetPropertyCaption(7, chain), "");
}

// Adds a folder of its own to the dialog fixture, since reverting replaces and removes real files.
class RevertDialog : public ToolDialogs {
protected:
  void SetUp() override {
    ToolDialogs::SetUp();
    const char* tmp = std::getenv("TEST_TMPDIR");
    // The process id keeps test processes running at the same time out of each other's folder.
    // Leftovers under the same name are cleared before use.
    dir = fs::path(tmp != nullptr ? tmp : "/tmp/") / ("revert_dialog_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    ToolDialogs::TearDown();
  }
  // The stream is a temporary, closed at the end of the statement, so the content is on disk
  // before a dialog looks at the file.
  void Write(const fs::path& path, const std::string& content) { std::ofstream(path) << content; }
  // A file that cannot be opened reads as an empty text, so comparing with the expected content
  // fails instead of throwing.
  static std::string Read(const fs::path& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  fs::path dir;
};

TEST_F(RevertDialog, OfferingOneFileAsksRevertToWithoutOr) {
  Write(dir / "part.zov", "saved");
  TRevertForm form;
  // The design is named without an extension, and the form finds the files that belong to it.
  // Prepare only fills the form in; nothing is shown yet.
  form.Prepare((dir / "part").string());
  EXPECT_EQ(form.CaptionPanel->text(), "Revert to ...");
  // The form is not open, so isVisible would be false for every control. isVisibleTo tells whether
  // the control would show once the form does.
  EXPECT_FALSE(form.OrPanel->isVisibleTo(&form));
  EXPECT_TRUE(form.File1Btn->isVisibleTo(&form));
  EXPECT_FALSE(form.File2Btn->isVisibleTo(&form));
  // The size is that of the content written above: "saved" has 5 characters.
  EXPECT_EQ(form.File1SizeLabel->text(), "5 bytes");
  EXPECT_EQ(form.File1NameLabel->text().toStdString(), (dir / "part.zov").string());
  EXPECT_TRUE(form.NowLabel->text().startsWith("Now: "));
  // Nothing to revert to: Cancel and Help only.
  form.Prepare((dir / "none").string());
  EXPECT_FALSE(form.File1Btn->isVisibleTo(&form));
  EXPECT_FALSE(form.File2Btn->isVisibleTo(&form));
  EXPECT_TRUE(form.CancelBtn->isVisibleTo(&form));
}

TEST_F(RevertDialog, ChoosingTheBackupMakesItTheDesignAndLeavesNoBackup) {
  // A long path widens the dialog.
  const fs::path folder = dir / std::string(150, 'n');
  fs::create_directories(folder);
  // The extensions are in capitals here and in small letters in the other tests; the form must
  // find both.
  Write(folder / "PART.BAK", "backup");
  Write(folder / "PART.ZOV", "design, newer");
  TRevertForm form;
  bool both = false, showsText = false, wide = false;
  WhileOpen([&] {
    both = form.CaptionPanel->text() == "To which file would you like to revert ..." && form.OrPanel->isVisible() &&
           form.File2Btn->isVisible();
    // The folder name alone has 150 characters, so the dialog must grow for the whole path to be
    // readable.
    wide = form.width() >= form.File1NameLabel->sizeHint().width();
    showsText = ShowsText(&form, form.File2NameLabel);
    form.File2Btn->click();
  });
  ASSERT_TRUE(form.Execute((folder / "PART").string()));
  EXPECT_TRUE(both);
  EXPECT_TRUE(wide) << "the path label fits";
  EXPECT_TRUE(showsText);
  // The backup takes the design's place under the design's own name, and the newer content is
  // gone.
  EXPECT_EQ(Read(folder / "PART.ZOV"), "backup");
  EXPECT_FALSE(fs::exists(folder / "PART.BAK"));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(RevertDialog, AFailedRevertIsShownAndTheDesignStays) {
  Write(dir / "part.zov", "design");
  Write(dir / "part.bak", "backup");
  TRevertForm form;
  bool keptOpen = false;
  WhileOpen([&] {
    // The backup disappears while the dialog is open.
    fs::remove(dir / "part.bak");
    form.File2Btn->click();
    keptOpen = form.isVisible();
    // The failure leaves the dialog open, so it takes this click to end Execute, which then
    // returns false.
    form.CancelBtn->click();
  });
  EXPECT_FALSE(form.Execute((dir / "part").string()));
  EXPECT_TRUE(keptOpen);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].rfind("Cannot revert to the backup copy ", 0), 0u) << Errors()[0];
  EXPECT_EQ(Read(dir / "part.zov"), "design");
}

TEST_F(ToolDialogs, F1OpensTheDialogsHelpTopicAndClosingClosesIt) {
  TDivideForm form;
  WhileOpen([&] {
    QTest::keyClick(&form, Qt::Key_F1);
    form.CancelBtn->click();
  });
  std::int32_t count = 0;
  form.Execute(count);
  EXPECT_EQ(help.Topics, std::vector<AnsiString>{"04 Drawing/8 Manipulating lines/13 Dividing.htm"});
  // At least one close is asked for, so closing the help more than once is allowed.
  EXPECT_GE(help.Closed, 1);
}

TEST_F(ToolDialogs, ADialogReopensWhereItWasClosed) {
  {
    CRegistryManager places(kDlgPositionsKey, true);
    // A position kept from an earlier run would decide where the first dialog opens, so it is
    // removed.
    places.DeleteKey("ContourForm");
  }
  QPoint closedAt;
  {
    TContourForm form;
    WhileOpen([&] {
      form.move(123, 145);
      // The window system handles the move on its own time. The position is read after a short
      // wait and kept as it is, since it may differ from the one asked for.
      QTest::qWait(50);
      closedAt = form.pos();
      form.CancelBtn->click();
    });
    double distance = 0;
    bool inside = false;
    form.Execute(distance, inside);
  }
  QPoint openedAt;
  TContourForm again;
  WhileOpen([&] {
    QTest::qWait(50);
    openedAt = again.pos();
    again.CancelBtn->click();
  });
  double distance = 0;
  bool inside = false;
  again.Execute(distance, inside);
  // The new form is compared with where the first one really stood, not with (123, 145).
  EXPECT_EQ(openedAt, closedAt);
}

}  // namespace
