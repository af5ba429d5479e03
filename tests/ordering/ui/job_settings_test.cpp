// The Job settings: the page base's change tracking and protocol, the dialog's tree, leaving,
// OK and Cancel, and the Finishing, General and Special pages on the sample price file.
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "foundation/display_settings_guard.h"
#include "foundation/grid_sort.h"
#include "foundation/unit_text.h"
#include "foundation/ui/spin_edit.h"
#include "foundation/ui/string_grid.h"
#include "jobs/ordering_expert.h"
#include "jobs/support/sample_customer.h"
#include "machines/ui/radio_group.h"
#include "ordering/ui/support/job_settings_fixture.h"
#include "shipping/geo_location.h"

namespace js_test {
namespace {

// ---------------------------------------------------------------- the page base

// A page with one control of each kind the base tracks, and some it must leave alone.
class ProbePage : public TCustomCommonJS {
public:
  // FreeText sits one level deeper, inside Inner, so tracking has to reach nested controls as well
  // as the panel's own children. The tag on FreeText and the property on Own are set before
  // SetContentPanel hands the finished tree to the base.
  ProbePage(TJobSettingsContext* context) : TCustomCommonJS(nullptr, context, nullptr) {
    Panel = new QWidget(this);
    Inner = new QGroupBox(Panel);
    FreeText = new QLineEdit(Inner);
    // Tag 1 makes the edit free text: a change marks the page modified but leaves the price alone,
    // while the untagged Priced edit affects both.
    SetTag(FreeText, 1);
    Priced = new QLineEdit(Panel);
    Box = new QCheckBox(Panel);
    Memo = new QPlainTextEdit(Panel);
    Radio = new TRadioGroup("r", {"a", "b"}, Panel);
    Spin = new TCSpinEdit1(Panel);
    Own = new QLineEdit(Panel);
    // With this property set, a change in Own leaves the page unmarked, though it is the same
    // class as Priced.
    Own->setProperty(kOwnChangeHandlerProperty, true);
    SetContentPanel(Panel);
  }
  // Writes to tracked controls on purpose, so that a load which counted as an edit would show up
  // as a modified page. Later edits must differ from these values, since Qt sends no change signal
  // when a control is given the value it already has.
  void LoadJS() override {
    ++Loads;
    FreeText->setText("loaded");
    Priced->setText("1");
    Box->setChecked(true);
  }
  void RefreshJS() override { ++Refreshes; }
  void SaveJS() override { ++Saves; }
  QWidget* Panel;
  QGroupBox* Inner;
  QLineEdit *FreeText, *Priced, *Own;
  QCheckBox* Box;
  QPlainTextEdit* Memo;
  TRadioGroup* Radio;
  TCSpinEdit1* Spin;
  // Count the base's calls to the three overrides, so a test can tell a first load from a refresh
  // and a real save from a skipped one.
  int Loads = 0, Refreshes = 0, Saves = 0;
};

class PageBaseTest : public JobSettingsTest {
protected:
  // The context gets its job before the page is built on it. The flags are cleared last, after the
  // first showing, so that whatever a test finds set was set by its own edits.
  PageBaseTest() {
    context.Job = &Job();
    page = std::make_unique<ProbePage>(&context);
    page->ShowJS(&host);
    Works().SetModified(false);
    Part().SetAllOutdated(false);
  }
  // Members are destroyed in reverse order, so the page goes before the host that borrows its
  // panel and before the context it was given a pointer to.
  TJobSettingsContext context;
  QWidget host;
  std::unique_ptr<ProbePage> page;
};

// ShowJS moves the content panel into the host and HideJS takes it back under the page, hidden.
// The page object keeps its loaded state between showings, so the second one calls RefreshJS and
// Loads stays at 1.
TEST_F(PageBaseTest, LoadingMarksNothingAndASecondShowingOnlyRefreshes) {
  EXPECT_EQ(page->Loads, 1);
  EXPECT_FALSE(page->IsModified());
  EXPECT_FALSE(page->IsEverModified());
  EXPECT_EQ(page->GetContentPanel()->parentWidget(), &host);
  page->HideJS();
  EXPECT_EQ(page->GetContentPanel()->parentWidget(), page.get());
  // isVisibleTo asks whether the panel would show if the page did, which gives an answer even
  // though no window is on screen.
  EXPECT_FALSE(page->GetContentPanel()->isVisibleTo(page.get()));
  page->ShowJS(&host);
  EXPECT_EQ(page->Loads, 1);
  EXPECT_EQ(page->Refreshes, 1);
}

TEST_F(PageBaseTest, EachControlMarksThePageAsItsKindSays) {
  // AffectsPrice is compared only where Modified is true; for the two untracked controls it has no
  // bearing on the result.
  struct Case {
    const char* Name;
    std::function<void(ProbePage&)> Edit;
    bool Modified;
    bool AffectsPrice;
  };
  const Case cases[] = {
      {"free text (Tag 1) inside a group box", [](ProbePage& p) { p.FreeText->setText("bracket"); }, true, false},
      {"edit box", [](ProbePage& p) { p.Priced->setText("2"); }, true, true},
      {"check box", [](ProbePage& p) { p.Box->setChecked(false); }, true, true},
      {"memo", [](ProbePage& p) { p.Memo->setPlainText("x"); }, true, true},
      {"radio group", [](ProbePage& p) { p.Radio->Button(1)->click(); }, true, true},
      // Exact classes only: a class derived from the edit box is left to its page.
      {"spin edit", [](ProbePage& p) { p.Spin->setText("5"); }, false, false},
      {"edit box with its own handler", [](ProbePage& p) { p.Own->setText("y"); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets a newly loaded page, because the marks add up on a page and would otherwise
    // carry over from the previous row.
    page = std::make_unique<ProbePage>(&context);
    page->ShowJS(&host);
    c.Edit(*page);
    EXPECT_EQ(page->IsModified(), c.Modified);
    if (c.Modified) {
      EXPECT_EQ(page->AffectsPrice(), c.AffectsPrice);
    }
  }
}

TEST_F(PageBaseTest, ApplyingMarksTheDesignByTheKindOfChange) {
  // A free-text edit marks the design only.
  page->FreeText->setText("support bracket");
  // ApplyJS saves once, passes the mark on to the design and clears IsModified. IsEverModified
  // survives the apply, so it still tells that the page was edited at some time since it was
  // loaded.
  page->ApplyJS();
  EXPECT_EQ(page->Saves, 1);
  EXPECT_TRUE(Works().IsModified());
  EXPECT_FALSE(Part().IsValidationOutdated());
  EXPECT_FALSE(page->IsModified());
  EXPECT_TRUE(page->IsEverModified());

  // A price-relevant change stays so after a later free-text edit.
  page->Box->setChecked(false);
  // The price-relevant change comes first and the free-text one second, so the test fails if the
  // last edit alone decided AffectsPrice.
  page->FreeText->setText("front panel");
  EXPECT_TRUE(page->AffectsPrice());
  page->ApplyJS();
  EXPECT_TRUE(Part().IsValidationOutdated());
  EXPECT_TRUE(Part().IsPriceOutdated());

  // An unmodified page saves nothing and touches no flag.
  Works().SetModified(false);
  // Both flags are reset so that the third apply starts clean; Saves staying at 2, one for each
  // earlier apply, shows that SaveJS was not reached.
  Part().SetAllOutdated(false);
  page->ApplyJS();
  EXPECT_EQ(page->Saves, 2);
  EXPECT_FALSE(Works().IsModified());
}

// The vector owns the pages and the child list gets plain pointers. Twelve are accepted, the
// thirteenth raises an Exception, and the count checked afterwards shows that the refused page
// left no trace in the list.
TEST(PageChildren, TwelvePagesAtMost) {
  TJobSettingsContext context;
  TCustomCommonJS::CChildren children;
  std::vector<std::unique_ptr<TCustomCommonJS>> pages;
  for (int i = 0; i < 12; ++i) {
    pages.push_back(std::make_unique<TCustomCommonJS>(nullptr, &context, nullptr));
    children.AddChild(pages.back().get());
  }
  pages.push_back(std::make_unique<TCustomCommonJS>(nullptr, &context, nullptr));
  try {
    children.AddChild(pages.back().get());
    // FAIL() returns from the test instead of throwing, so the handler below sees only what
    // AddChild raised.
    FAIL() << "a 13th page was taken";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TCustomCommonJS::CChildren::AddChild - too many childs");
  }
  EXPECT_EQ(children.Count(), 12);
}

// ---------------------------------------------------------------- the dialog

using DialogTest = JobSettingsTest;

// The fixed root ids skip 2 and 4. A run and tool machine adds a node whose id is 1000 plus the
// machine's type code, placed fourth, which raises the count from nine to ten.
TEST_F(DialogTest, NineRootNodesAndToolingNodesForRunAndToolMachines) {
  WithMaterial();
  EXPECT_EQ(Open(jsnGeneral).NodeIds(), (std::vector<int>{0, 1, 3, 5, 6, 7, 8, 9, 10}));
  // The first dialog must go before the design changes, so that the next Open builds its tree from
  // the new machines.
  delete Dialog.data();

  // Takes the code of the first composite row in the machine table. The -1 start value doubles as
  // "none found" and is ruled out before the cast to an unsigned byte, which would turn it into
  // 255.
  int composite = -1;
  for (const TMachineTypeInfo& row : MachineTypeTable())
    if (row.IsComposite() && composite == -1) composite = row.Code;
  ASSERT_NE(composite, -1);
  AddLine(Design(), 0, static_cast<std::uint8_t>(composite));
  UseMachines({mtLaserCutter, static_cast<std::uint8_t>(composite)});
  TJobSettingsDlg& dialog = Open(jsnGeneral);
  const std::vector<int> ids = dialog.NodeIds();
  ASSERT_EQ(ids.size(), 10u);
  EXPECT_EQ(ids[3], 1000 + composite);
  // Captioned with the tool machine's name.
  EXPECT_EQ(dialog.TreeView->topLevelItem(3)->text(0).toStdString(), Part().GetRunAndToolMachine(0)->GetName());
  EXPECT_EQ(Part().GetRunAndToolMachine(0)->GetName(), "Punch Fixed Tool");
}

// An explicit page wins over the stored node: with 7 stored and 9 asked for, 9 is selected. A Page
// of -1 leaves the choice to the stored node, and when that node is missing from the tree, as 1005
// is here, nothing is selected and there is no current page.
TEST_F(DialogTest, TheStartPageComesFromTheCallerOrTheLastNode) {
  WithMaterial();
  struct Case {
    const char* Name;
    int Stored;  // -2: nothing stored
    std::int8_t Page;
    int Selected;
  };
  const Case cases[] = {
      {"nothing stored", -2, -1, -1},
      {"stored Special", 7, -1, 7},
      {"stored node of a machine gone", 1005, -1, -1},
      {"an explicit page", 7, 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Deleting a dialog stores its selected node, so without this the previous case would decide
    // where the next one starts.
    TRegistry().DeleteKey(kAppSettingsKey);
    if (c.Stored != -2) StoreSetting(kLastJobSettingsTreeNodeSetting, c.Stored);
    TJobSettingsDlg& dialog = Open(c.Page);
    EXPECT_EQ(dialog.SelectedNodeId(), c.Selected);
    EXPECT_EQ(dialog.GetCurrentPage() == nullptr, c.Selected == -1);
    delete Dialog.data();
  }
  // The node selected when the dialog goes is remembered.
  Open(jsnAddress);
  delete Dialog.data();
  // The fallback -5 is not the id of any node, so a setting that was never written cannot pass for
  // the right answer.
  EXPECT_EQ(CRegistryManager(kAppSettingsKey, false).ReadIntegerDef(kLastJobSettingsTreeNodeSetting, -5), jsnAddress);
}

// Leaving the address page by SelectNode writes it to the job at once. Cancel then drops only the
// edit still pending on the Special page; it does not take back the address, and the note tells
// the user so.
TEST_F(DialogTest, LeavingAPageAppliesItAndCancelKeepsWhatWasApplied) {
  WithMaterial();
  TJobSettingsDlg& dialog = Open(jsnAddress);
  dialog.AddressPage()->Edits[3]->setText("Grace");  // first name
  ASSERT_TRUE(dialog.SelectNode(jsnSpecial));
  EXPECT_EQ(Job().GetShippingAddress().FirstName, "Grace");
  EXPECT_TRUE(Works().IsModified());
  dialog.SpecialPage()->SOSFirstEdit->setText("never applied");
  // Read before the click, while the dialog is still open, to compare with the width that closing
  // it stores.
  const int treeWidth = dialog.TreePanel->width();
  QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
  EXPECT_TRUE(Closed());
  // The tree's width is kept for the next time.
  EXPECT_EQ(CRegistryManager(kAppSettingsKey, false).ReadIntegerDef(kJobSettingSplitterPositionSetting, -1), treeWidth);
  EXPECT_EQ(Warnings(), std::vector<AnsiString>{kChangesAlreadySavedNote});
  EXPECT_EQ(Job().GetShippingAddress().FirstName, "Grace");
  EXPECT_NE(Job().GetJobSettingsInfo().SourceOfSaleDetail, "never applied");
}

// No page has been left, so nothing was applied: the job and its modified flag stay as they were,
// and the note about changes already saved has no reason to appear.
TEST_F(DialogTest, CancelAfterEditingOnlyTheFirstPageWritesNothingAndSaysNothing) {
  WithMaterial();
  Works().SetModified(false);
  TJobSettingsDlg& dialog = Open(jsnAddress);
  dialog.AddressPage()->Edits[3]->setText("Grace");
  QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_NE(Job().GetShippingAddress().FirstName, "Grace");
  EXPECT_FALSE(Works().IsModified());
}

TEST_F(DialogTest, TheCountryComesFromThePriceFileAndTheAddressCanBeTheNextJobsDefault) {
  // The job's shipping tables over the sample price file, as the program's are.
  DestroyWorks();
  // The price file is put in place after the old works is gone and before WithMaterial needs a new
  // one, so the job's shipping tables are built over it.
  PriceFile = &SampleStore();
  WithMaterial();
  // A default address left in the registry would fill the page and hide what this test enters; the
  // same key is removed at the end so that later tests start without one.
  TRegistry().DeleteKey(kWizardDataKey);
  TJobSettingsDlg& dialog = Open(jsnAddress);
  TJS_Address_Panel& page = *dialog.AddressPage();
  // The sample price file's countries in byte order, U.S.A. swapped with the first of them.
  ASSERT_NE(page.CountryCombo, nullptr);
  QStringList countries;
  for (int i = 0; i < page.CountryCombo->count(); ++i) countries << page.CountryCombo->itemText(i);
  // In byte order the list would run Canada, China, India, Mexico, Taiwan, U.S.A.; exchanging the
  // last with the first puts U.S.A. on top and Canada at the end.
  EXPECT_EQ(countries, (QStringList{"U.S.A.", "China", "India", "Mexico", "Taiwan", "Canada"}));
  // Edit 0 is the combo box's own line edit, so text set through Edits[0] is the country the combo
  // box shows.
  EXPECT_EQ(page.Edits[0], page.CountryCombo->lineEdit());

  // What is typed completes to a country of the list, whatever its case.
  QCompleter* completer = page.CountryCombo->completer();
  ASSERT_NE(completer, nullptr);
  completer->setCompletionPrefix("me");
  EXPECT_EQ(completer->currentCompletion(), "Mexico");
  completer->setCompletionPrefix("u.s");
  EXPECT_EQ(completer->currentCompletion(), "U.S.A.");
  page.Edits[0]->setText("Mexico");

  // Saved as the default, the address fills the next job's page.
  page.Edits[3]->setText("Grace");
  page.Edits[2]->setText("Monterrey");
  // Saving the default writes the page's texts straight to the registry. The address is read back
  // from there before the page has been left, so it does not depend on the job being updated.
  QTest::mouseClick(page.SaveDefaultButton, Qt::LeftButton);
  TShippingAddress stored;
  stored.LoadFromRegistry();
  EXPECT_EQ(stored.FirstName, "Grace");
  EXPECT_EQ(stored.City, "Monterrey");
  EXPECT_EQ(stored.Country, "Mexico");
  // Both fields are overwritten first, so that seeing Grace and Mexico again can only come from
  // the stored default.
  page.Edits[3]->setText("Ada");
  page.Edits[0]->setText("Canada");
  QTest::mouseClick(page.LoadDefaultButton, Qt::LeftButton);
  EXPECT_EQ(page.Edits[3]->text(), "Grace");
  EXPECT_EQ(page.Edits[0]->text(), "Mexico");
  // Applied like any edit.
  ASSERT_TRUE(dialog.SelectNode(jsnSpecial));
  EXPECT_EQ(Job().GetShippingAddress().Country, "Mexico");
  TRegistry().DeleteKey(kWizardDataKey);
}

TEST_F(DialogTest, EscapeCancelsWithoutApplying) {
  WithMaterial();
  TJobSettingsDlg& dialog = Open(jsnAddress);
  dialog.AddressPage()->Edits[3]->setText("Grace");
  // The key goes to the edit that was just typed in, not to the dialog, so this also covers Escape
  // finding its way from a field to Cancel.
  QTest::keyClick(dialog.AddressPage()->Edits[3], Qt::Key_Escape);
  EXPECT_TRUE(Closed());
  EXPECT_NE(Job().GetShippingAddress().FirstName, "Grace");
}

// A page can refuse to be applied. Both OK and a move to another node then leave the dialog open
// on that page, with the typed text still there to be corrected.
TEST_F(DialogTest, OkAppliesTheCurrentPageButWaitsWhileThePageRefuses) {
  WithMaterial();
  TJobSettingsDlg& dialog = Open(jsnOrder);
  // The cast relies on the dialog having been opened on the order page, which makes that page the
  // current one.
  auto* order = static_cast<TJS_Order_Panel*>(dialog.GetCurrentPage());
  order->OrderTypeRG->SetItemIndex(otChangeInProgress);
  order->OriginalOrderEdit->setText("12x");
  // Marks the page explicitly, because an unmodified page is not saved and the bad number would
  // then never be checked.
  order->SetPageModified(true, true);
  QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
  EXPECT_FALSE(Closed());
  EXPECT_EQ(Warnings(), std::vector<AnsiString>{"\"12x\" is not a valid order number."});
  // Moving to another node is refused the same way.
  EXPECT_TRUE(dialog.SelectNode(jsnGeneral));
  EXPECT_EQ(dialog.SelectedNodeId(), jsnOrder);
  order->OriginalOrderEdit->setText("4711");
  QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
  EXPECT_TRUE(Closed());
  EXPECT_EQ(Job().GetJobSettingsInfo().OrderType, otChangeInProgress);
  EXPECT_EQ(Job().GetJobSettingsInfo().OrderID, 4711);
}

// ---------------------------------------------------------------- Finishing

using FinishingTest = JobSettingsTest;

// Starts at row 1 because row 0 holds the headings. Column 0 is the method's type and column 1 its
// name, joined as "Brush / Edge brush" so that one comparison covers both content and order.
std::vector<std::string> GridRows(CCADStringGrid& grid) {
  std::vector<std::string> rows;
  for (int r = 1; r < grid.GetRowCount(); ++r) rows.push_back(grid.GetCell(0, r) + " / " + grid.GetCell(1, r));
  return rows;
}

// Returns the first row with this name, or -1 if there is none. Sorting moves rows, so callers
// look the row up again each time instead of keeping its number.
int RowOf(CCADStringGrid& grid, const std::string& name) {
  for (int r = 1; r < grid.GetRowCount(); ++r)
    if (grid.GetCell(1, r) == name) return r;
  return -1;
}

TEST_F(FinishingTest, OfferedMethodsByTypeThenName) {
  WithMaterial();
  TJS_Finishing_Panel& page = *Open(jsnFinishing).FinishingPage();
  // Names run alphabetically within a type, but the types do not: Plating Rack comes first and
  // Plating Barrel near the end, so the types follow an order of their own.
  EXPECT_EQ(GridRows(*page.FinishingPropSG),
            (std::vector<std::string>{"Plating Rack / Bright nickel", "Brush / Edge brush", "Brush / Satin brush #4",
                                      "Brush / Straight-line grain", "Brush / Surface brush #80",
                                      "Polish / Mirror polish", "Organic / Clear lacquer", "Powder coat / Glossy",
                                      "Powder coat / Matte", "Powder coat / Powder coat gloss",
                                      "Powder coat / Powder coat texture", "Mechanical / Bead blast",
                                      "Mechanical / Round corners", "Mechanical / Tumble deburr",
                                      "Plating Barrel / Zinc clear", "Heat treatment / Quench and temper"}));
  EXPECT_EQ(page.IncompatibleLabel->text().toStdString(), "Greyed methods are incompatible with Aluminium 6061-T6");
  EXPECT_FALSE(page.NoFinishingMethodsLabel->isVisibleTo(page.FinishingPanel));
  EXPECT_EQ(page.SummaryMemo->toPlainText().toStdString(), "None");
  EXPECT_FALSE(page.IsModified());
}

// The two empty cases have different texts: without a material the user is sent to choose one,
// while with a material the text names it. In the first case the splitter with the methods is
// hidden too.
TEST_F(FinishingTest, WithoutMethodsOnlyTheTextShows) {
  // No material: the finisher's name in the text.
  TJS_Finishing_Panel* page = Open(jsnFinishing).FinishingPage();
  EXPECT_EQ(page->NoFinishingMethodsLabel->text().toStdString(),
            "No " + Finisher().GetName() +
                " methods are available because you haven't selected a material (Job | Material).");
  EXPECT_TRUE(page->NoFinishingMethodsLabel->isVisibleTo(page->FinishingPanel));
  EXPECT_FALSE(page->MethodsSplitter->isVisibleTo(page->FinishingPanel));
  delete Dialog.data();

  // A material no method is offered for.
  WithMaterial();
  // The offers are emptied before the dialog opens, because the page decides while it is being
  // opened whether it has methods to show.
  Finisher().Offered.clear();
  page = Open(jsnFinishing).FinishingPage();
  EXPECT_EQ(page->NoFinishingMethodsLabel->text().toStdString(),
            "No finishing methods are available for the material you selected (Aluminium 6061-T6).");
  EXPECT_FALSE(page->HasMethods());
}

TEST_F(FinishingTest, AWithdrawnMethodIsReportedAndDroppedAtOnce) {
  WithMaterial();
  // Method 96 is not among the offered ones and 50 is. Both are entered with the finisher and in
  // the part's processes, so the design looks as if it had been saved while 96 could still be had.
  Finisher().Used = {{96, 0}, {50, 0}};
  Part().GetProcesses().AddFinishingProcess(96);
  Part().GetProcesses().AddFinishingProcess(50);
  TJobSettingsDlg& dialog = Open(jsnFinishing);
  EXPECT_EQ(Warnings(), std::vector<AnsiString>{"Warning: Plating Rack - Chromate conversion is not currently supported."});
  // The method is already gone from the finisher here, before anything has been applied. That is
  // why the Cancel below cannot bring it back.
  ASSERT_EQ(Finisher().Used.size(), 1u);
  EXPECT_EQ(Finisher().Used[0].MethodID, 50);
  EXPECT_EQ(dialog.FinishingPage()->SummaryMemo->toPlainText().toStdString(), "Powder coat - Powder coat gloss");
  // Even when the dialog is then cancelled.
  QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
  EXPECT_EQ(Finisher().Used.size(), 1u);
}

// The refused double click leaves the list of chosen methods and the row's "Yes" column empty, yet
// the page still counts as modified. A caller cannot take IsModified as proof that a method was
// chosen.
TEST_F(FinishingTest, AnIncompatibleMethodIsRefusedButThePageCountsAsModified) {
  WithMaterial();
  Finisher().Incompatible = {30};
  TJS_Finishing_Panel& page = *Open(jsnFinishing).FinishingPage();
  CCADStringGrid& grid = *page.FinishingPropSG;
  // The double-click handler works on the grid's current row, so the row has to be set before it
  // is called.
  grid.SetRow(RowOf(grid, "Mirror polish"));
  page.FinishingPropSGDblClick();
  EXPECT_EQ(Warnings(), std::vector<AnsiString>{
                            "Warning: Selected finishing method (PolishMirror polish) is not compatible with the material "
                            "you selected."});
  EXPECT_TRUE(page.ChosenMethods().empty());
  EXPECT_TRUE(page.IsModified());
  EXPECT_EQ(grid.GetCell(2, RowOf(grid, "Mirror polish")), "");
}

TEST_F(FinishingTest, RowsKeepTheirMethodsAfterSortingAndKeysIgnoreCase) {
  WithMaterial();
  TJS_Finishing_Panel& page = *Open(jsnFinishing).FinishingPage();
  CCADStringGrid& grid = *page.FinishingPropSG;
  // Sorting moves the rows after the page has filled them, so a method looked up by its original
  // position would now be the wrong one; Zinc clear must still give method 10.
  SortStringGridByColumn(grid, 3);
  grid.SetRow(RowOf(grid, "Zinc clear"));
  page.FinishingPropSGDblClick();
  ASSERT_EQ(page.ChosenMethods().size(), 1u);
  EXPECT_EQ(page.ChosenMethods()[0].MethodID, 10);
  EXPECT_EQ(grid.GetCell(2, RowOf(grid, "Zinc clear")), "Yes");
  // Only the case of the name changes, and the row must still lead to the same method object.
  grid.SetCell(1, RowOf(grid, "Zinc clear"), "ZINC CLEAR");
  ASSERT_NE(page.RowMethodObject(RowOf(grid, "ZINC CLEAR")), nullptr);
  EXPECT_EQ(page.RowMethodObject(RowOf(grid, "ZINC CLEAR"))->MethodID, 10);
}

// Sides is a bit mask with 1 for top and 2 for bottom. Without milling the clicks take it from 1
// to 2 and back to 1, because unticking the last side ticks the other. For a milled part it stays
// 3, whatever the boxes show.
TEST_F(FinishingTest, SidesKeepOneTickedAndAMilledPartGetsBoth) {
  for (bool milled : {false, true}) {
    SCOPED_TRACE(milled ? "milled" : "not milled");
    WithMaterial();
    // The mill line and the machines go into the design before the dialog opens, so the page sees
    // a milled part from the start.
    if (milled) {
      AddLine(Design(), 0, mtMill);
      UseMachines({mtLaserCutter, mtMill});
    }
    TJS_Finishing_Panel& page = *Open(jsnFinishing).FinishingPage();
    CCADStringGrid& grid = *page.FinishingPropSG;
    grid.SetRow(RowOf(grid, "Satin brush #4"));
    page.FinishingPropSGDblClick();
    EXPECT_TRUE(page.BrushControlsPanel->isVisibleTo(page.FinishingPanel));
    // A new choice's empty option word is stored as Top once its row shows.
    EXPECT_EQ(page.ChosenMethods()[0].Sides, milled ? 3u : 1u);
    page.TopCheckBox->click();
    EXPECT_FALSE(page.TopCheckBox->isChecked());
    EXPECT_TRUE(page.BottomCheckBox->isChecked());
    EXPECT_EQ(page.ChosenMethods()[0].Sides, milled ? 3u : 2u);
    page.BottomCheckBox->click();
    EXPECT_TRUE(page.TopCheckBox->isChecked());
    EXPECT_EQ(page.ChosenMethods()[0].Sides, milled ? 3u : 1u);
    // A method without a side choice shows no sides.
    grid.SetRow(RowOf(grid, "Straight-line grain"));
    page.FinishingPropSGDblClick();
    EXPECT_FALSE(page.BrushControlsPanel->isVisibleTo(page.FinishingPanel));
    QTest::mouseClick(Dialog->OKBtn, Qt::LeftButton);
    ASSERT_TRUE(Closed());
    // Used keeps the order in which the methods were chosen, the satin brush (20) before the
    // straight-line grain (21), so the checks below can go by index.
    ASSERT_EQ(Finisher().Used.size(), 2u);
    EXPECT_EQ(Finisher().Used[0].MethodID, 20);
    EXPECT_EQ(Finisher().Used[0].Sides, milled ? 3u : 1u);
    EXPECT_EQ(Finisher().Used[1].MethodID, 21);
    DestroyWorks();
  }
}

TEST_F(FinishingTest, SavingStoresColourAsTypedAndTheRadius) {
  WithMaterial();
  TJobSettingsDlg& dialog = Open(jsnFinishing);
  TJS_Finishing_Panel& page = *dialog.FinishingPage();
  EXPECT_EQ(page.ColorNumberCombo->count(), 5);
  EXPECT_EQ(page.ColorNumberCombo->itemText(0).toStdString(), "9005");
  CCADStringGrid& grid = *page.FinishingPropSG;
  grid.SetRow(RowOf(grid, "Powder coat gloss"));
  page.FinishingPropSGDblClick();
  EXPECT_TRUE(page.PowderCoatControlsPanel->isVisibleTo(page.FinishingPanel));
  // Goes in through the combo box's edit field rather than its list, and has to arrive at the
  // finisher as the same text.
  page.ColorNumberCombo->setEditText("1023");
  grid.SetRow(RowOf(grid, "Round corners"));
  page.FinishingPropSGDblClick();
  // The option panels follow the method just chosen: round corners brings up the radius and hides
  // the powder coat colour, while the colour already typed is kept for saving.
  EXPECT_TRUE(page.RoundCornerControlsPanel->isVisibleTo(page.FinishingPanel));
  EXPECT_FALSE(page.PowderCoatControlsPanel->isVisibleTo(page.FinishingPanel));
  // An unreadable radius keeps the page, and says so.
  page.RoundCornerRadiusEdit->setText("two");
  EXPECT_TRUE(dialog.SelectNode(jsnGeneral));
  EXPECT_EQ(dialog.SelectedNodeId(), jsnFinishing);
  EXPECT_EQ(Warnings(), std::vector<AnsiString>{"\"two\" is not a valid round corner radius."});
  page.RoundCornerRadiusEdit->setText("2.5");
  QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(Finisher().PowderCoatColor, "1023");
  EXPECT_DOUBLE_EQ(Finisher().RoundCornerRadius, 2.5);
  ASSERT_EQ(Finisher().Used.size(), 2u);
  EXPECT_EQ(Finisher().Used[1].MethodID, 93);
  // Saving finishing methods also makes the finisher one of the part's machines.
  EXPECT_TRUE(Part().UsesMachineType(mtFinisher));
}

TEST_F(FinishingTest, TheRadiusIsShownAndReadInTheUsersNumbers) {
  try {
    // The locale lasts until the end of the try block, so the page is filled, edited and saved
    // under German number rules. Where the locale is not installed the test is skipped, not
    // failed.
    ScopedProcessLocale german("de_DE.UTF-8");
    WithMaterial();
    Finisher().RoundCornerRadius = 1.5;
    TJobSettingsDlg& dialog = Open(jsnFinishing);
    TJS_Finishing_Panel& page = *dialog.FinishingPage();
    EXPECT_EQ(page.RoundCornerRadiusEdit->text().toStdString(), FormatLengthInDisplayUnitsDefault(1.5));
    // The line above compares with the program's own formatter, which would agree even if both
    // used a point; this one makes sure the comma is really there.
    EXPECT_NE(page.RoundCornerRadiusEdit->text().indexOf(','), -1);
    CCADStringGrid& grid = *page.FinishingPropSG;
    grid.SetRow(RowOf(grid, "Round corners"));
    page.FinishingPropSGDblClick();
    page.RoundCornerRadiusEdit->setText("2,5");
    QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    ASSERT_TRUE(Closed());
    EXPECT_DOUBLE_EQ(Finisher().RoundCornerRadius, 2.5);
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "no de_DE.UTF-8 locale";
  }
}

// ---------------------------------------------------------------- General and Special

using GeneralTest = JobSettingsTest;

TEST_F(GeneralTest, ADescriptionEditMarksTheDesignOnlyADecorativeTickRepricesIt) {
  WithMaterial();
  TJobSettingsDlg& dialog = Open(jsnGeneral);
  TJS_GeneralInfo_Panel& page = *dialog.GeneralPage();
  EXPECT_EQ(page.FOPDescLabel->text().toStdString(), kFunctionOfPartDescText);
  EXPECT_EQ(page.QuantityLabel->text(), "1");
  ASSERT_NE(Boxes->Box(4), nullptr);
  // Cleared after the dialog has opened, so that only the edits below can set the flags.
  Works().SetModified(false);
  Part().SetAllOutdated(false);
  page.FunctionOfPartEdit->setText("front panel");
  // Moving to another node applies the page. A description is free text, so the design becomes
  // modified while its price stays current.
  dialog.SelectNode(jsnSpecial);
  EXPECT_EQ(Job().FFunctionOfPart, "front panel");
  EXPECT_TRUE(Works().IsModified());
  EXPECT_FALSE(Part().IsPriceOutdated());

  dialog.SelectNode(jsnGeneral);
  // The boxes are built anew each time the page shows, once on opening and once on this return, so
  // Box(4) has to be fetched again and not kept from before.
  EXPECT_EQ(Boxes->Builds, 2);
  // Item 4 brings item 6 with it.
  Boxes->Box(4)->click();
  EXPECT_TRUE(Boxes->Box(6)->isChecked());
  EXPECT_GE(Boxes->ClickCount, 1);
  dialog.SelectNode(jsnSpecial);
  EXPECT_TRUE(Part().IsPriceOutdated());
  EXPECT_TRUE(Job().HasDecorativeItem(4));
  EXPECT_TRUE(Job().HasDecorativeItem(6));
  // Out lists boxes still handed out; leaving the page must have given them all back.
  EXPECT_TRUE(Boxes->Out.empty());
}

// Item 4 cannot stand without item 6, so unticking 6 takes 4 with it. Cancel gives the boxes back
// without reading them, and the job keeps both items it had.
TEST_F(GeneralTest, UncheckingSixUnchecksFourAndCancelReleasesTheBoxesUnread) {
  WithMaterial();
  Job().AddDecorativeItem(4);
  Job().AddDecorativeItem(6);
  TJobSettingsDlg& dialog = Open(jsnGeneral);
  ASSERT_TRUE(Boxes->Box(4)->isChecked());
  Boxes->Box(6)->click();
  EXPECT_FALSE(Boxes->Box(4)->isChecked());
  QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(Boxes->Out.empty());
  EXPECT_TRUE(Job().HasDecorativeItem(4));
  EXPECT_TRUE(Job().HasDecorativeItem(6));
}

TEST_F(GeneralTest, RunAndToolMachinesDisableSubstitutionAndStoreFalse) {
  WithMaterial();
  int composite = -1;
  for (const TMachineTypeInfo& row : MachineTypeTable())
    if (row.IsComposite() && composite == -1) composite = row.Code;
  AddLine(Design(), 0, static_cast<std::uint8_t>(composite));
  UseMachines({mtLaserCutter, static_cast<std::uint8_t>(composite)});
  // Set to true beforehand, so that the false found at the end must have been written by the page.
  Job().FAllowMachineSubstitution = true;
  TJobSettingsDlg& dialog = Open(jsnGeneral);
  TJS_GeneralInfo_Panel& page = *dialog.GeneralPage();
  EXPECT_FALSE(page.SubstitutionGroup->isEnabled());
  EXPECT_FALSE(page.AllowSubsitutionCB->isEnabled());
  EXPECT_FALSE(page.AllowSubsitutionCB->isChecked());
  // An unrelated edit that marks the page modified; without it OK would save nothing and the
  // substitution flag would keep its old value.
  page.PartUsedInEdit->setText("bicycle seat");
  QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
  ASSERT_TRUE(Closed());
  EXPECT_FALSE(Job().FAllowMachineSubstitution);
  EXPECT_EQ(Job().FPartUsedIn, "bicycle seat");
}

TEST_F(GeneralTest, SourceOfSaleIsShownStoredAndRemembered) {
  WithMaterial();
  Job().GetJobSettingsInfo().CustomerSOSID = 12;
  TJobSettingsDlg& dialog = Open(jsnSpecial);
  TJS_Special_Panel& page = *dialog.SpecialPage();
  // The stored id need not equal the row: id 12 shows as row 2. The sources chosen in the table
  // below are stored under their row numbers.
  EXPECT_EQ(page.SOSLB->currentRow(), 2);
  EXPECT_EQ(page.SOSFirstLabel->text(), "Site address:");
  EXPECT_FALSE(page.IsModified());

  struct Case {
    int Row;
    const char* Prompt;
    bool EditShown;
    const char* Message;
  };
  // The stored message is the source's name, followed by " - " and the detail where the edit is
  // shown. Row 6 hides the edit, so its message is the name alone.
  const Case cases[] = {{0, "Search keyword(s):", true, "Google - laser parts"},
                        {5, "Code number near address:", true, "Direct mail - laser parts"},
                        {6, "", false, "Friend or co-worker"},
                        {8, "Description:", true, "Other - laser parts"}};
  // Typed once, before the loop: the text has to survive every change of row, including the one
  // that hides the edit.
  page.SOSFirstEdit->setText("laser parts");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Row);
    page.SOSLB->setCurrentRow(c.Row);
    EXPECT_EQ(page.SOSFirstLabel->text().toStdString(), c.Prompt);
    EXPECT_EQ(page.SOSFirstEdit->isVisibleTo(page.ShipSpecialPanel), c.EditShown);
    EXPECT_TRUE(page.IsModified());
    EXPECT_FALSE(page.AffectsPrice());
    // Applies the page directly and so clears its modified mark, which means the next row's
    // IsModified check depends on the new selection alone.
    page.ApplyJS();
    CRegistryManager settings(kAppSettingsKey, false);
    EXPECT_EQ(settings.ReadIntegerDef(kSourceOfSaleIDSetting, -5), c.Row);
    EXPECT_EQ(settings.ReadStringDef(kSourceOfSaleNameSetting, ""), "laser parts");
    EXPECT_EQ(settings.ReadStringDef(kSourceOfSaleMessageSetting, ""), c.Message);
    // The detail is the job's even where no edit box shows it.
    EXPECT_EQ(Job().GetJobSettingsInfo().SourceOfSaleDetail, "laser parts");
  }
  // The next job starts from what was stored.
  TJobSettingsInfo next;
  // Reset takes its starting values from the registry, so it finds row 8, the last one applied in
  // the loop, together with the detail.
  next.Reset();
  EXPECT_EQ(next.CustomerSOSID, 8);
  EXPECT_EQ(next.SourceOfSaleDetail, "laser parts");
}


// A fresh home has no answer to "How did you find us?": the page shows none chosen (also after
// the list took the focus), the job keeps "not given", and the check Place Order runs asks for
// it; once chosen, the shown answer is the job's and the check is content.
TEST_F(GeneralTest, NoSourceShowsAsChosenUntilTheCustomerChoosesOne) {
  WithMaterial();
  Job().GetJobSettingsInfo().Reset();
  ASSERT_EQ(Job().GetJobSettingsInfo().CustomerSOSID, sosNotGiven);
  // Customer, function and use are all filled in, so the missing source is the one thing left for
  // the check to complain about.
  works_test::GiveJobCustomer(Job());
  Job().FFunctionOfPart = "front panel";
  Job().FPartUsedIn = "audio amplifier";
  // Runs a new expert over the job on each call, so the same check can be made before and after
  // the answer. An empty string means it passed; otherwise the text is the expert's error message.
  const auto placeOrderCheck = [&] {
    COrderingExpert expert(Job());
    return expert.RunInMode(memPrice) ? AnsiString() : expert.GetExpertError()->FMessage;
  };

  TJobSettingsDlg& dialog = Open(jsnSpecial);
  TJS_Special_Panel& page = *dialog.SpecialPage();
  dialog.show();
  page.SOSLB->setFocus();
  // Focus reaches the list only in a shown window and once events have run. A Qt item view that
  // gains focus can make its first item current without selecting it, and that must not count as
  // an answer.
  QApplication::processEvents();
  EXPECT_TRUE(page.SOSLB->selectedItems().isEmpty());
  EXPECT_EQ(page.ChosenSource(), -1);
  EXPECT_EQ(page.SOSFirstLabel->text(), "");
  EXPECT_FALSE(page.SOSFirstEdit->isVisibleTo(page.ShipSpecialPanel));
  QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(Job().GetJobSettingsInfo().CustomerSOSID, sosNotGiven);
  // Getting the fallback -5 back shows that OK wrote no source at all, not even a "not given" one.
  EXPECT_EQ(CRegistryManager(kAppSettingsKey, false).ReadIntegerDef(kSourceOfSaleIDSetting, -5), -5);
  EXPECT_EQ(placeOrderCheck(), "Error: Please specify how you found us using Job | Settings | Special.");

  // Clicked: the friend needs no detail, and counts.
  TJobSettingsDlg& again = Open(jsnSpecial);
  TJS_Special_Panel& answer = *again.SpecialPage();
  again.show();
  QListWidget* list = answer.SOSLB;
  // A real click at the middle of the item, sent to the viewport because that is the widget which
  // receives a list's mouse events. The dialog is shown first so that the item has a place on
  // screen.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(sosFriend)).center());
  EXPECT_EQ(answer.ChosenSource(), sosFriend);
  QTest::mouseClick(again.OKBtn, Qt::LeftButton);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(Job().GetJobSettingsInfo().CustomerSOSID, sosFriend);
  EXPECT_EQ(placeOrderCheck(), "");
}

}  // namespace
}  // namespace js_test
