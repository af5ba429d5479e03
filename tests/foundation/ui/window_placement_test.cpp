/*
 * Checks how window state survives from one run to the next: form geometry, grid columns, active
 * tab pages, option controls and the recent files menus. The usual path is to save from one widget
 * and restore into a second one with the same object name, because that name is part of the
 * settings key. Several tests change the stored values through TRegistry in between, to show how
 * out-of-range or incomplete data is treated. All tests share a fixture that holds the settings
 * folder and can write a form's placement by hand.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>

#include "foundation/assertion.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/option_controls.h"
#include "foundation/ui/recent_files_menu.h"
#include "foundation/ui/spin_edit.h"
#include "foundation/ui/window_placement.h"
#include "support/private_settings.h"

namespace {

class PlacementTest : public ::testing::Test {
protected:
  PrivateSettingsFolder settings_{"placement"};
  // Stores a placement as the ten values that SaveFormPlacement writes, so a test can choose
  // numbers no real form would produce. Right and bottom are edges, not sizes: left 10 and right
  // 210 give a width of 200. A failed ASSERT_TRUE leaves this helper only; the calling test goes
  // on.
  void WriteForm(const char* form, int showCmd, int left, int top, int right, int bottom) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(AnsiString(kDlgPositionsKey) + "\\" + form + "\\", true));
    reg.WriteInteger("Form flags", 0);
    reg.WriteInteger("Form showcmd", showCmd);
    for (const char* v : {"Form min x pos", "Form max x pos", "Form min y pos", "Form max y pos"})
      reg.WriteInteger(v, -1);
    reg.WriteInteger("Form normal left pos", left);
    reg.WriteInteger("Form normal top pos", top);
    reg.WriteInteger("Form normal right pos", right);
    reg.WriteInteger("Form normal bottom pos", bottom);
  }
  QSize Screen() const { return QGuiApplication::primaryScreen()->geometry().size(); }
};

TEST_F(PlacementTest, SavedPlacementComesBackInTheNextRun) {
  QWidget form;
  form.setObjectName("PriceForm");
  form.setGeometry(100, 120, 300, 200);
  SaveFormPlacement(kDlgPositionsKey, &form);

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(AnsiString(kDlgPositionsKey) + "\\PriceForm\\", false));
  std::vector<AnsiString> names;
  reg.GetValueNames(names);
  EXPECT_EQ(names.size(), 10u);
  EXPECT_EQ(reg.ReadInteger("Form showcmd"), 1);
  EXPECT_EQ(reg.ReadInteger("Form normal left pos"), 100);
  // The stored right edge is left plus width, 100 + 300 = 400. QRect::right() would give 399, so
  // it must not be used for this value.
  EXPECT_EQ(reg.ReadInteger("Form normal right pos"), 400);
  EXPECT_EQ(reg.ReadInteger("Form normal bottom pos"), 320);

  QWidget again;
  again.setObjectName("PriceForm");
  again.resize(50, 50);
  // The last argument asks for centring, but a usable stored placement wins over it. The form
  // starts at 50 by 50 to show that the size comes back as well as the position.
  EXPECT_TRUE(RestoreFormPlacement(kDlgPositionsKey, &again, true));
  EXPECT_EQ(again.geometry(), QRect(100, 120, 300, 200));
}

TEST_F(PlacementTest, AFormWithoutStoredPlacementIsCentredOnRequest) {
  QWidget form;
  form.setObjectName("NewForm");
  form.setGeometry(10, 10, 200, 100);
  // False reports that nothing was stored. Without the request to centre, the form must stay where
  // it was.
  EXPECT_FALSE(RestoreFormPlacement(kDlgPositionsKey, &form, false));
  EXPECT_EQ(form.pos(), QPoint(10, 10));
  EXPECT_FALSE(RestoreFormPlacement(kDlgPositionsKey, &form, true));
  EXPECT_EQ(form.pos(), QPoint((Screen().width() - 200) / 2, (Screen().height() - 100) / 2));
}

TEST_F(PlacementTest, StoredPlacementsAreCheckedBeforeUse) {
  const int w = Screen().width(), h = Screen().height();
  {  // off to the right of every screen: ignored
    // The left edge is still on the screen, but by no more than a twentieth of its width: at 1920
    // pixels it lies at 1824. Such a narrow strip does not count as a usable position.
    WriteForm("Lost", 1, w - w / 20, 10, w + 200, 300);
    QWidget form;
    form.setObjectName("Lost");
    form.setGeometry(20, 30, 200, 100);
    // The result is true because a placement was found, even though its position is rejected. The
    // form then keeps its own geometry and is not centred either, despite the request.
    EXPECT_TRUE(RestoreFormPlacement(kDlgPositionsKey, &form, true));
    EXPECT_EQ(form.geometry(), QRect(20, 30, 200, 100));
  }
  {  // closed minimized: opens normal
    WriteForm("Main", 2, 10, 20, 210, 220);
    QWidget form;
    form.setObjectName("Main");
    RestoreFormPlacement(kDlgPositionsKey, &form, false);
    // The show command 2 is not carried over as a minimized state, yet the normal rectangle stored
    // beside it is still applied.
    EXPECT_FALSE(form.windowState() & Qt::WindowMinimized);
    EXPECT_EQ(form.geometry(), QRect(10, 20, 200, 200));
  }
  {  // closed maximized: opens maximized
    WriteForm("Big", 3, 10, 20, 210, 220);
    QWidget form;
    form.setObjectName("Big");
    RestoreFormPlacement(kDlgPositionsKey, &form, false);
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
  }
  {  // a fixed-size dialog stored at a negative position opens at 0
    WriteForm("Dialog", 1, -50, -20, 150, 80);
    QWidget form;
    form.setObjectName("Dialog");
    form.setFixedSize(200, 100);
    RestoreFormPlacement(kDlgPositionsKey, &form, false);
    // The stored rectangle is 200 by 100, the same as the fixed size, so the form is moved as a
    // whole from (-50, -20) and not cut.
    EXPECT_EQ(form.pos(), QPoint(0, 0));
  }
  {  // a missing value ends the reading quietly; the form is still fitted and sized
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(AnsiString(kDlgPositionsKey) + "\\Partial\\", true));
    reg.WriteInteger("Form showcmd", 1);
    QWidget form;
    form.setObjectName("Partial");
    form.setMinimumSize(120, 80);
    form.setGeometry(5, 5, 120, 80);
    EXPECT_TRUE(RestoreFormPlacement(kDlgPositionsKey, &form, false));
    EXPECT_GE(form.width(), 120);
  }
  (void)h;
}

// Builds a grid with three rows whose object name becomes the prefix of its stored values, as in
// Grid_WidthCol1. The grid owns the model, and the model pointer is overwritten on each call, so
// afterwards it refers to the newest grid.
QTableView* MakeGrid(QWidget* parent, int columns, QStandardItemModel*& model) {
  auto* grid = new QTableView(parent);
  grid->setObjectName("Grid");
  model = new QStandardItemModel(3, columns, grid);
  grid->setModel(model);
  return grid;
}

TEST_F(PlacementTest, GridColumnWidthsAndCurrentColumn) {
  QWidget owner;
  owner.setObjectName("OwnerForm");
  QStandardItemModel* model = nullptr;
  QTableView* grid = MakeGrid(&owner, 3, model);
  grid->setColumnWidth(0, 40);
  grid->setColumnWidth(1, 120);
  grid->setColumnWidth(2, 60);
  grid->setCurrentIndex(model->index(0, 2));
  SaveGridColumns(kGridSettingsKey, &owner, grid);
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(AnsiString(kGridSettingsKey) + "\\OwnerForm\\", false));
    EXPECT_EQ(reg.ReadInteger("Grid_WidthCol1"), 120);
    EXPECT_EQ(reg.ReadInteger("Grid_CurColumn"), 2);
    reg.WriteInteger("Grid_WidthCol0", 900);  // too wide: 500
  }
  QWidget owner2;
  owner2.setObjectName("OwnerForm");
  QTableView* grid2 = MakeGrid(&owner2, 5, model);  // two more columns than stored
  // Row 1 is made current before the restore, to show later that the stored column is applied
  // within the present row.
  grid2->setCurrentIndex(model->index(1, 0));
  // The spies are created after setCurrentIndex, so they count just what the restore itself emits.
  QSignalSpy clicks(grid2, &QTableView::clicked);
  QSignalSpy current(grid2->selectionModel(), &QItemSelectionModel::currentChanged);
  RestoreGridColumns(kGridSettingsKey, &owner2, grid2);
  EXPECT_EQ(grid2->columnWidth(0), 500);
  EXPECT_EQ(grid2->columnWidth(1), 120);
  EXPECT_EQ(grid2->columnWidth(2), 60);
  // Columns 3 and 4 have no stored width and get 80.
  EXPECT_EQ(grid2->columnWidth(3), 80);
  EXPECT_EQ(grid2->columnWidth(4), 80);
  EXPECT_EQ(grid2->currentIndex().column(), 2);
  EXPECT_EQ(grid2->currentIndex().row(), 1);
  // Restoring the current column must stay silent; otherwise handlers for clicks or selection
  // changes would run as if the user had acted.
  EXPECT_EQ(clicks.count() + current.count(), 0);

  {  // a current column beyond the columns is ignored
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(AnsiString(kGridSettingsKey) + "\\OwnerForm\\", false));
    // With five columns the valid indexes are 0 to 4, so 5 is the first one out of range.
    reg.WriteInteger("Grid_CurColumn", 5);
  }
  grid2->setCurrentIndex(model->index(0, 1));
  RestoreGridColumns(kGridSettingsKey, &owner2, grid2);
  EXPECT_EQ(grid2->currentIndex().column(), 1);

  QTreeWidget list(&owner);
  list.setObjectName("List");
  list.setColumnCount(2);
  list.setColumnWidth(0, 70);
  list.setColumnWidth(1, 90);
  // This overload takes the section name as text in place of an owner form, so both calls must
  // pass the same string.
  SaveGridColumns(kGridSettingsKey, "Pricing", &list);
  QTreeWidget list2;
  list2.setObjectName("List");
  list2.setColumnCount(2);
  RestoreGridColumns(kGridSettingsKey, "Pricing", &list2);
  EXPECT_EQ(list2.columnWidth(0), 70);
  EXPECT_EQ(list2.columnWidth(1), 90);

  // While the guard lives, a failed assertion arrives as EAssertionFailed, which lets the test
  // check that a widget without columns and a null widget are both rejected.
  ScopedThrowingAssertions guard;
  QLineEdit notAGrid;
  EXPECT_THROW(SaveGridColumns(kGridSettingsKey, "X", &notAGrid), EAssertionFailed);
  EXPECT_THROW(SaveGridColumns(kGridSettingsKey, "X", static_cast<QWidget*>(nullptr)), EAssertionFailed);
}

TEST_F(PlacementTest, ActivePageByName) {
  // Adds three pages whose object name equals their caption. addTab hands each page to the tab
  // widget, which deletes it.
  auto makeTabs = [](QTabWidget& tabs) {
    tabs.setObjectName("Pages");
    for (const char* n : {"General", "Units", "Internet"}) {
      auto* page = new QWidget;
      page->setObjectName(n);
      tabs.addTab(page, n);
    }
  };
  QTabWidget tabs;
  makeTabs(tabs);
  tabs.setCurrentIndex(2);
  RestoreActivePage(kDlgActiveTabsKey, &tabs);  // nothing stored: the first page
  EXPECT_EQ(tabs.currentIndex(), 0);
  tabs.setCurrentIndex(1);
  SaveActivePage(kDlgActiveTabsKey, &tabs);

  QTabWidget again;
  makeTabs(again);
  RestoreActivePage(kDlgActiveTabsKey, &again);
  EXPECT_EQ(again.currentIndex(), 1);
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(AnsiString(kDlgActiveTabsKey) + "\\Pages\\", false));
    EXPECT_EQ(reg.ReadString("Page Control Active Page"), "Units");
    reg.WriteString("Page Control Active Page", "units");  // letter case counts
  }
  again.setCurrentIndex(2);
  RestoreActivePage(kDlgActiveTabsKey, &again);
  // A stored name that matches no page leaves the current page alone, unlike a missing value,
  // which selects the first page.
  EXPECT_EQ(again.currentIndex(), 2);

  // The properties dialogs keep their page under the same key.
  again.setCurrentIndex(1);
  SavePropertiesActiveTab(&again);
  QTabWidget third;
  makeTabs(third);
  RestorePropertiesActiveTab(&third);
  EXPECT_EQ(third.currentIndex(), 1);
}

TEST_F(PlacementTest, OptionsFindTheirControlsOnTheDialog) {
  QWidget dialog;
  auto* autosave = new QCheckBox(&dialog);
  autosave->setObjectName("AutosaveCheckBox");
  auto* interval = new QLineEdit(&dialog);
  interval->setObjectName("AutosaveIntervalEdit");
  auto* digits = new TCSpinEdit1(&dialog);
  digits->setObjectName("SignificantDigitsSpinEdit");
  digits->MinValue = 0;
  digits->MaxValue = 8;
  QtOptionControls controls(&dialog);
  // The options look up their controls by object name through this object, so it is registered
  // before they are loaded and written.
  SetPreferencesDialogControls(&controls);

  CreateRegistryManager();
  CPreferences prefs;
  prefs.Load();
  for (auto& o : prefs.FOptions) o->WriteToControl();
  // Nothing has been stored yet, so the controls show the defaults: autosave on, 10 and 3 digits.
  EXPECT_TRUE(autosave->isChecked());
  EXPECT_EQ(interval->text(), "10");
  EXPECT_EQ(digits->text(), "3");

  autosave->setChecked(false);
  interval->setText("3O");  // a letter O
  digits->setText("12");
  for (auto& o : prefs.FOptions) o->ReadFromControl();
  EXPECT_FALSE(prefs.FAutosave);
  // Text that is not a number leaves the option at its former value, 10.
  EXPECT_EQ(prefs.FAutosaveInterval, 10);
  // 12 lies above the MaxValue of 8, and the option receives 8.
  EXPECT_EQ(prefs.GetIntOption("Significant digits"), 8);
  EXPECT_EQ(controls.FindControl("NoSuchControl"), nullptr);
  EXPECT_EQ(controls.FindControl("SignificantDigitsSpinEdit")->Kind(), IOptionControl::ckSpinEdit);
  EXPECT_EQ(controls.FindControl("AutosaveIntervalEdit")->Kind(), IOptionControl::ckEdit);
  // The controls object is a local, so it is unregistered before it goes out of scope.
  SetPreferencesDialogControls(nullptr);
  FreeRegistryManager();
}

TEST_F(PlacementTest, RecentFilesInQtMenus) {
  QMenu popup;
  QMenu file;
  QAction* reopen = file.addAction("&Reopen");
  QtRecentFilesMenu popupMenu(&popup), reopenMenu(reopen);
  std::vector<AnsiString> opened;
  COpenedFilesManager files(kApplicationRootKey, false);
  files.RegisterMenuControl(&reopenMenu, [&](const AnsiString& f) {
    opened.push_back(f);
    // Adding the file rebuilds the menu whose action is being triggered at that moment, so the
    // menu code must survive losing that action during its own call.
    files.AddFile(f);  // the handler opens the design, which rebuilds the menus
  });
  files.RegisterMenuControl(&popupMenu, [&](const AnsiString& f) { opened.push_back(f); });
  EXPECT_FALSE(reopen->isEnabled());
  files.AddFile("/d/a b.tsd");
  files.AddFile("/d/c.tsd");
  // Two files were added but one is listed: the latest, c.tsd, is left out as the one now open.
  // Reopening "a b.tsd" swaps the roles, so the other menu then lists c.tsd.
  ASSERT_EQ(reopen->menu()->actions().size(), 1);
  EXPECT_EQ(reopen->menu()->actions()[0]->text(), "&1 /d/a b.tsd");
  EXPECT_TRUE(reopen->isEnabled());
  reopen->menu()->actions()[0]->trigger();
  QApplication::processEvents();
  EXPECT_EQ(opened, std::vector<AnsiString>{"/d/a b.tsd"});
  ASSERT_EQ(popup.actions().size(), 1);
  EXPECT_EQ(popup.actions()[0]->text(), "&1 /d/c.tsd");
}

}  // namespace
