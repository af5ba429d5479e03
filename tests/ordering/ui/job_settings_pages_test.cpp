// The Job settings pages besides Finishing, General and Special, in the dialog: the borrowed
// machine specifications, the sequence, packing, order options and payment, and Help by node.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/help_topics.h"
#include "foundation/ui/spin_edit.h"
#include "foundation/ui/string_grid.h"
#include "machines/tool_machine.h"
#include "machines/ui/controls_form.h"
#include "machines/ui/radio_group.h"
#include "ordering/payment.h"
#include "ordering/ui/support/job_settings_fixture.h"

namespace js_test {
namespace {

// The laser's property panel: one specification edit, and counts of the protocol's calls.
class SpecsForm : public TControlsForm {
public:
  // The panel starts as a child of the form, the parent that the tests later expect it to return
  // to. A QVBoxLayout made with the panel as its argument installs itself there, so layout() in
  // the last line is not null.
  void InitPanels() override {
    SpecificationsPanel = new QWidget(this);
    new QVBoxLayout(SpecificationsPanel);
    Edit = new QLineEdit(SpecificationsPanel);
    SpecificationsPanel->layout()->addWidget(Edit);
  }
  // These three only count, so a test can tell how often the dialog asked for a load, a store or a
  // reset; no specification changes.
  void LoadSpecs() override { ++Loads; }
  void StoreSpecs() override { ++Stores; }
  void ResetSpecsToDefaults() override { ++Resets; }
  // Null until InitPanels() has run; afterwards the panel owns it as its Qt parent, so it goes
  // when the panel goes.
  QLineEdit* Edit = nullptr;
  int Loads = 0, Stores = 0, Resets = 0;
};

// Fixture whose laser cutter shows a SpecsForm that the fixture itself owns. Three owners meet
// here: the dialog borrows the panel, the works hold the machine, and the fixture holds the form,
// so the teardown has to go in that order.
class PagesTest : public JobSettingsTest {
protected:
  PagesTest() {
    // The factory keeps `this`, and so does the callback set on the machine, so neither may be
    // called once the fixture is gone.
    RegisterMachineKind(mtLaserCutter, [this](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      auto laser = NewMachine<TestRun>(owner, mti, mtLaserCutter);
      laser->Sheet = true;
      laser->SetControlsForm([this]() -> IMachineControlsForm* {
        // Each call makes a new form and destroys the one before, so a pointer to an earlier form
        // or its panel dangles after a second call. The caller gets a plain pointer and must not
        // delete it.
        Form.reset(NewControlsForm<SpecsForm>());
        return Form.get();
      });
      return laser;
    });
  }
  ~PagesTest() override {
    // The dialog gives the borrowed panel back before the panel goes.
    delete Dialog.data();
    // The machines go while the form they were handed still exists. Without this line the member
    // Form would be destroyed before the base fixture's own teardown, leaving the machine with a
    // dead pointer.
    DestroyWorks();
    Form.reset();
  }
  // Null until the machine's callback is first called, so tests use it only after the
  // specifications page has been shown.
  std::unique_ptr<SpecsForm> Form;
};

// Follows the panel through a whole round: shown, edited, left, shown again, reset and cancelled.
// The counters carry on through the test, so each expected number includes the earlier steps.
TEST_F(PagesTest, SpecificationsAreBorrowedWhileShownAndAppliedWhenLeft) {
  WithMaterial();
  TJobSettingsDlg& dialog = Open(jsnGeneral);
  // A machine's node number is the base plus its type, so it is worked out here rather than
  // written as a constant.
  const int node = jsnSpecsBase + static_cast<int>(mtLaserCutter);
  // The laser's node comes third, between 1 and 3, which is why the next check reads top-level
  // item 2.
  ASSERT_EQ(dialog.NodeIds(), (std::vector<int>{0, 1, node, 3, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(dialog.TreeView->topLevelItem(2)->text(0).toStdString(),
            "Specifications: " + Works().MachineToolByMTT(mtLaserCutter)->GetName());
  EXPECT_FALSE(dialog.ResetSpecsToDefaultBtn->isVisibleTo(&dialog));

  ASSERT_TRUE(dialog.SelectNode(node));
  TJS_Specs_Panel& specs = *dialog.SpecsPage();
  // Comparing the parent shows that the form's own widget was moved into the page, not a copy of
  // it.
  EXPECT_EQ(Form->SpecificationsPanel->parentWidget(), specs.SpecsArea);
  EXPECT_EQ(dialog.Context().SpecsMachine, Works().MachineToolByMTT(mtLaserCutter));
  EXPECT_TRUE(dialog.ResetSpecsToDefaultBtn->isVisibleTo(&dialog));
  EXPECT_TRUE(dialog.ResetSpecsToDefaultBtn->isEnabled());
  EXPECT_EQ(Form->Loads, 1);

  // An edited specification is applied on leaving, as a change of price.
  Works().SetModified(false);
  // Cleared just before the edit, so an outdated price found below can only come from applying the
  // page.
  Part().SetAllOutdated(false);
  Form->Edit->setText("0.1");
  // QLineEdit::setText() clears the modified flag, so the flag is set after the text to stand for
  // a user's typing. In the other order the edit would look untouched.
  Form->Edit->setModified(true);
  ASSERT_TRUE(dialog.SelectNode(jsnGeneral));
  EXPECT_EQ(Form->Stores, 1);
  EXPECT_TRUE(Part().IsPriceOutdated());
  EXPECT_EQ(Form->SpecificationsPanel->parentWidget(), Form.get());
  EXPECT_EQ(dialog.Context().SpecsMachine, nullptr);
  EXPECT_FALSE(dialog.ResetSpecsToDefaultBtn->isVisibleTo(&dialog));

  // Loaded again at the next showing; the reset marks the page.
  ASSERT_TRUE(dialog.SelectNode(node));
  EXPECT_EQ(Form->Loads, 2);
  // Clears the edit's own flag first, so the page can count as modified below only because of the
  // reset.
  Form->Edit->setModified(false);
  QTest::mouseClick(dialog.ResetSpecsToDefaultBtn, Qt::LeftButton);
  EXPECT_EQ(Form->Resets, 1);
  EXPECT_TRUE(specs.IsModified());
  QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
  EXPECT_TRUE(Closed());
  // Still 1, from leaving the page earlier: Cancel stores nothing even though the reset had marked
  // the page, yet the panel goes back to its form all the same.
  EXPECT_EQ(Form->Stores, 1);
  EXPECT_EQ(Form->SpecificationsPanel->parentWidget(), Form.get());
}

// The specifications node is never selected here, so nothing has given the page a machine type
// before ShowJS() is called directly.
TEST_F(PagesTest, TheSpecificationsPageNeedsItsMachineType) {
  WithMaterial();
  TJobSettingsDlg& dialog = Open(jsnGeneral);
  QWidget host;
  try {
    dialog.SpecsPage()->ShowJS(&host);
    // FAIL() records the failure and returns from the test; it is not an exception that the
    // handler below could mistake for the expected one.
    FAIL() << "shown without a machine type";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TJS_Specs_Panel:: SetMachineToolType() must be called before  ShowJS()");
  }
}

TEST_F(PagesTest, TheToolingPageLoadsAtEveryShowing) {
  WithMaterial();
  AddLine(Design(), 0, mtPunch);
  UseMachines({mtLaserCutter, mtPunch});
  // A stored tooling node opens again.
  StoreSetting(kLastJobSettingsTreeNodeSetting, jsnToolingBase + static_cast<int>(mtPunch));
  // With -1 no node is asked for, so the dialog opens at the stored one, as the next assertion
  // confirms.
  TJobSettingsDlg& dialog = Open(-1);
  ASSERT_EQ(dialog.SelectedNodeId(), jsnToolingBase + static_cast<int>(mtPunch));
  TJS_Tooling_Panel& tooling = *dialog.ToolingPage();
  EXPECT_EQ(tooling.ToolingCaption->text().toStdString(), "Punch Fixed Tool");
  // The page does not count as loaded even while it is the one showing.
  EXPECT_FALSE(tooling.IsLoaded());
  ASSERT_TRUE(dialog.SelectNode(jsnGeneral));
  EXPECT_FALSE(tooling.GetContentPanel()->isVisibleTo(&dialog));
  ASSERT_TRUE(dialog.SelectNode(jsnToolingBase + static_cast<int>(mtPunch)));
  EXPECT_TRUE(tooling.GetContentPanel()->isVisibleTo(&dialog));
}

// The vacuum mold's tool takes the materials the sample marks fit for a mold: aluminium 6061
// (code 1) and tool steel D2 (91).
TestTool& MoldTool(TestComposite& mold) {
  // Set on every call, so a test that gets the tool through this function also has its material
  // filter in place. The reference is to the mold's own tool, so what the dialog stores can be
  // read back through it.
  mold.Tool().FAppropriateColumn = "VacMoldToolAppropriate";
  return mold.Tool();
}

// findChildren() also returns the boxes of pages that are hidden, hence the visibility check.
// isVisibleTo() asks whether a box would show if the dialog did, so the dialog need not be on
// screen. Titles must match exactly, including the spaces at both ends.
bool ShowsGroupBox(QWidget& dialog, const char* title) {
  for (QGroupBox* box : dialog.findChildren<QGroupBox*>())
    if (box->isVisibleTo(&dialog) && box->title() == title) return true;
  return false;
}

// Keeps the order of the list, so a comparison also checks which index belongs to which text.
std::vector<std::string> ComboTexts(const QComboBox& combo) {
  std::vector<std::string> texts;
  for (int i = 0; i < combo.count(); ++i) texts.push_back(combo.itemText(i).toStdString());
  return texts;
}

TEST_F(PagesTest, AToolThatJoinsThePartToBeMadeTakesTheFirstMaterialFitForIt) {
  WithMaterial();
  TestComposite& mold = Machine<TestComposite>(mtVacMold);
  TestTool& tool = MoldTool(mold);
  struct Case {
    const char* what;
    std::uint8_t origin;
    // The tool's material code before and after the machine joins the part; -1 means none chosen.
    std::int32_t stored, expected;
  } cases[] = {
      {"a new tool to be made", toManufacture, -1, 1},
      {"a tool with its material chosen", toManufacture, 91, 91},
      {"a prior job's tool", toReuse, -1, -1},
  };
  // Each round goes back to the laser alone, so that the mold really joins again, and sets the
  // tool up before AddMachine(), the step that picks the material. A tool to be made with -1 ends
  // with 1, one holding 91 keeps it, and a reused tool stays at -1.
  for (const Case& c : cases) {
    UseMachines({mtLaserCutter});
    tool.SetToolOrigin(c.origin);
    tool.FToolMaterialCode = c.stored;
    Part().AddMachine(&mold, -1, true);
    EXPECT_EQ(tool.FToolMaterialCode, c.expected) << c.what;
  }
}

TEST_F(PagesTest, TheToolingPageShowsAndStoresTheToolsOriginMaterialQuantityAndStorage) {
  WithMaterial();
  AddLine(Design(), 0, mtVacMold);
  UseMachines({mtLaserCutter, mtVacMold});
  TestTool& tool = MoldTool(Machine<TestComposite>(mtVacMold));
  const int node = jsnToolingBase + static_cast<int>(mtVacMold);
  TJobSettingsDlg& dialog = Open(static_cast<std::int8_t>(jsnGeneral));
  ASSERT_TRUE(dialog.SelectNode(node));
  TJS_Tooling_Panel& page = *dialog.ToolingPage();
  // More than the caption: the tool's settings, the made tool's enabled.
  for (const char* title : {" Tool origin ", " Tool to be made ", " Tool from a prior job ", " After the job "})
    EXPECT_TRUE(ShowsGroupBox(dialog, title)) << title;
  // Only the two fit materials are offered, so index 1 is the tool steel. Choosing it below must
  // store its code 91, not the index.
  EXPECT_EQ(ComboTexts(*page.ToolMaterialCombo), (std::vector<std::string>{"Aluminium 6061-T6", "Tool steel D2"}));
  EXPECT_EQ(page.ToolMaterialCombo->currentIndex(), -1) << "no material chosen yet";
  EXPECT_EQ(page.OriginRG->ItemIndex(), toManufacture);
  EXPECT_TRUE(page.ToolMaterialCombo->isEnabled());
  EXPECT_FALSE(page.ToolIDEdit->isEnabled());

  page.ToolMaterialCombo->setCurrentIndex(1);
  page.ToolQuantitySE->SetValue(3);
  page.StorageRG->Button(1)->click();
  // Leaving the page is what writes the choices into the tool; OK has not been pressed yet.
  ASSERT_TRUE(dialog.SelectNode(jsnGeneral));
  EXPECT_EQ(tool.FToolMaterialCode, 91);
  EXPECT_EQ(tool.FToolQuantity, 3);
  EXPECT_EQ(tool.FToolStorage, 1);
  EXPECT_EQ(tool.GetToolOrigin(), toManufacture);

  // Shown again it reads the tool anew; a prior job's tool takes its ID and adjustment instead.
  ASSERT_TRUE(dialog.SelectNode(node));
  EXPECT_EQ(page.ToolMaterialCombo->currentText().toStdString(), "Tool steel D2");
  EXPECT_EQ(page.ToolQuantitySE->GetValue(), 3);
  // Changing the origin swaps which fields can be edited at once, before anything is applied.
  page.OriginRG->Button(toReuse)->click();
  EXPECT_FALSE(page.ToolMaterialCombo->isEnabled());
  EXPECT_FALSE(page.ToolQuantitySE->isEnabled());
  EXPECT_TRUE(page.ToolIDEdit->isEnabled());
  page.ToolIDEdit->setText("MOLD-17");
  page.AdjustToolingCB->setChecked(true);
  // OK applies the page still on show, so no other node has to be selected first.
  QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(tool.GetToolOrigin(), toReuse);
  EXPECT_EQ(tool.FToolID, "MOLD-17");
  EXPECT_TRUE(tool.FAdjustTooling);
  EXPECT_EQ(tool.FToolMaterialCode, 91) << "kept for when the tool is made again";
}

TEST_F(PagesTest, SequencePackingAndOrderOptionsReachTheJob) {
  WithMaterial();
  AddLine(Design(), 0, mtMill);
  UseMachines({mtLaserCutter, mtMill});
  TJobSettingsDlg& dialog = Open(jsnSequence);

  // The cast is unchecked and holds only while the sequence node is the selected one; the same
  // goes for the packing and order pages below.
  auto& sequence = static_cast<TJS_Sequence_Panel&>(*dialog.GetCurrentPage());
  ASSERT_EQ(sequence.SequenceLB->count(), 2);
  sequence.SequenceLB->setCurrentRow(0);
  // Moves the laser from row 0 to row 1. The part's own order is checked only after the next node
  // is selected, because that applies the page.
  QTest::mouseClick(sequence.DownBtn, Qt::LeftButton);
  ASSERT_TRUE(dialog.SelectNode(jsnPacking));
  EXPECT_EQ(Part().GetMachine(0)->GetMTT(), mtMill);
  EXPECT_EQ(Part().GetMachine(1)->GetMTT(), mtLaserCutter);

  auto& packing = static_cast<TJS_Packing_Panel&>(*dialog.GetCurrentPage());
  EXPECT_EQ(packing.PackingRG->ItemIndex(), kWrapEachPart);
  packing.PackingRG->Button(kPackInBulk)->click();
  ASSERT_TRUE(dialog.SelectNode(jsnOrder));
  EXPECT_EQ(Job().GetPackingType(), kPackInBulk);

  // A prototype names machines but refers to no earlier order.
  auto& order = static_cast<TJS_Order_Panel&>(*dialog.GetCurrentPage());
  order.OrderTypeRG->Button(otPrototype)->click();
  // Typed in on purpose: 55 must not reach the job, whose OrderID is expected to be 0 for a
  // prototype.
  order.OriginalOrderEdit->setText("55");
  order.MachineIDsEdit->setText("M-12,M-40");
  QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
  ASSERT_TRUE(Closed());
  const TJobSettingsInfo& info = Job().GetJobSettingsInfo();
  EXPECT_EQ(info.OrderType, otPrototype);
  EXPECT_EQ(info.MachineIDs, "M-12,M-40");
  EXPECT_EQ(info.OrderID, 0);
}

TEST_F(PagesTest, TheSummaryShowsWhatTheOtherPagesAppliedSinceItsLastShowing) {
  WithMaterial();
  TJobSettingsDlg& dialog = Open(jsnSummary);
  // Fetches the current page anew at each call, so it may be called only while the summary is
  // selected. It finds the row by its label, starting at row 1, so the test does not depend on
  // where the row stands.
  auto orderTypeRow = [&dialog] {
    const CCADStringGrid& grid = *static_cast<TJS_Summary_Panel&>(*dialog.GetCurrentPage()).SummaryGrid;
    for (int row = 1; row < grid.GetRowCount(); ++row)
      if (grid.GetCell(0, row) == "Order type") return grid.GetCell(1, row);
    // Returned when the label is missing, so the failed comparison says so instead of showing an
    // empty text.
    return AnsiString("(no row)");
  };
  EXPECT_EQ(orderTypeRow(), "Standard order");
  ASSERT_TRUE(dialog.SelectNode(jsnOrder));
  // No OK follows: selecting the summary leaves the order page, which applies the new type before
  // the summary is read.
  static_cast<TJS_Order_Panel&>(*dialog.GetCurrentPage()).OrderTypeRG->Button(otPrototype)->click();
  ASSERT_TRUE(dialog.SelectNode(jsnSummary));
  EXPECT_EQ(orderTypeRow(), "Prototype order");
}

TEST_F(PagesTest, PaymentIsTheJobsAndRememberedWhenAsked) {
  // Installed before the job gets its material and the dialog opens, so the job's payment manager
  // is there for the payment page to use.
  InstallJobPaymentSlot();
  WithMaterial();
  TJobSettingsDlg& dialog = Open(jsnPayment);
  auto& payment = static_cast<TJS_Payment_Panel&>(*dialog.GetCurrentPage());
  payment.MethodRG->Button(ptPurchaseOrder)->click();
  payment.PONumberEdit->setText("PO-7781");
  QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
  ASSERT_TRUE(Closed());
  // A cast to a reference throws std::bad_cast when the manager is of another type, so the test
  // fails here rather than reading a wrong object.
  auto& manager = dynamic_cast<CPaymentManager&>(*Job().GetPaymentManager());
  EXPECT_EQ(manager.GetJobPayment().Type, ptPurchaseOrder);
  EXPECT_EQ(manager.GetJobPayment().PONumber, "PO-7781");
  EXPECT_EQ(Job().GetJobSettingsInfo().PONumber, "PO-7781");
  // The works, and the job's payment manager with them, go before the slot is removed. Left to the
  // fixture's destructor, they would go only after it. That destructor calls DestroyWorks() again,
  // so a second call has to be harmless.
  DestroyWorks();
  RemoveJobPaymentSlot();
}

// No expiry is preset: a card not yet entered shows an empty month and year and keeps "not
// given" when the page is applied, so Place Order asks for the payment instead of refusing a
// card that expired in January; the years offered start with this year by the clock the expiry
// check reads, and a stored expiry shows as stored.
TEST_F(PagesTest, NoExpiryIsPresetAndNoPastYearIsOffered) {
  InstallJobPaymentSlot();
  WithMaterial();
  // Taken from the program's own date function, so the expected years move with the clock and the
  // test does not age.
  const int thisYear = static_cast<int>(TodaysDate().year());
  {
    TJobSettingsDlg& dialog = Open(jsnPayment);
    auto& payment = static_cast<TJS_Payment_Panel&>(*dialog.GetCurrentPage());
    EXPECT_EQ(payment.ExpMonthCombo->currentText(), "");
    EXPECT_EQ(payment.ExpYearCombo->currentText(), "");
    ASSERT_GT(payment.ExpYearCombo->count(), 0);
    EXPECT_EQ(payment.ExpYearCombo->itemText(0).toInt(), thisYear);
    payment.MethodRG->Button(ptCreditCard)->click();
    payment.HolderEdit->setText("Ada Byron");
    payment.NumberEdit->setText("4111 1111 1111 1111");
    // Applies the page with holder and number filled in but the expiry untouched, the case in
    // which a preset month would slip into the job.
    QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    ASSERT_TRUE(Closed());
  }
  auto& manager = dynamic_cast<CPaymentManager&>(*Job().GetPaymentManager());
  EXPECT_EQ(manager.GetJobPayment().ExpMonth, 0);
  EXPECT_EQ(manager.GetJobPayment().ExpYear, 0);
  // Starts with a text of its own, so the empty string expected below proves that the check
  // cleared it.
  AnsiString error = "unchanged";
  EXPECT_FALSE(CheckPaymentInfo(manager.GetJobPayment(), error, TodaysDate()));
  EXPECT_EQ(error, "") << "Place Order asks for the payment information";

  // Chosen: stored as chosen, and shown so the next time.
  {
    TJobSettingsDlg& dialog = Open(jsnPayment);
    auto& payment = static_cast<TJS_Payment_Panel&>(*dialog.GetCurrentPage());
    // The months start at index 0 with January, so index 6 is July: stored as 7 and shown as "07"
    // the next time.
    payment.ExpMonthCombo->setCurrentIndex(6);
    // Looked up by text, as the position depends on the range offered. findText() gives -1 when
    // the year is missing, which would select nothing and fail the check on the stored year.
    payment.ExpYearCombo->setCurrentIndex(payment.ExpYearCombo->findText(QString::number(thisYear + 2)));
    QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    ASSERT_TRUE(Closed());
  }
  EXPECT_EQ(manager.GetJobPayment().ExpMonth, 7);
  EXPECT_EQ(manager.GetJobPayment().ExpYear, thisYear + 2);
  {
    // A new dialog reads the expiry back from the job, so this shows the stored value and not what
    // the earlier widgets still held.
    TJobSettingsDlg& dialog = Open(jsnPayment);
    auto& payment = static_cast<TJS_Payment_Panel&>(*dialog.GetCurrentPage());
    EXPECT_EQ(payment.ExpMonthCombo->currentText(), "07");
    EXPECT_EQ(payment.ExpYearCombo->currentText().toInt(), thisYear + 2);
    QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
    ASSERT_TRUE(Closed());
  }
  DestroyWorks();
  RemoveJobPaymentSlot();
}

// Opens nothing but notes the paths asked for.
class RecordingHelp : public IHelpTopics {
public:
  // Paths and the word "contents" go into the same list, so one comparison covers both kinds of
  // call and their order.
  void ShowTopic(const AnsiString& path) override { Shown.push_back(path); }
  void CloseAll() override {}
  void ShowContents() override { Shown.push_back("contents"); }
  std::vector<AnsiString> Shown;
};

TEST_F(PagesTest, HelpOpensTheTopicOfTheNode) {
  WithMaterial();
  RecordingHelp help;
  // `help` is a local object, so the previous receiver is kept and put back at the end; otherwise
  // the program would hold a pointer to a dead object.
  IHelpTopics* previous = SetHelpTopics(&help);
  TJobSettingsDlg& dialog = Open(-1);
  // The -1 row selects nothing and tests the dialog as it opened, so it has to stay first: every
  // later row leaves its own node selected.
  const std::pair<int, const char*> table[] = {
      {-1, "contents"},
      {jsnGeneral, "contents"},
      {jsnSequence, "12 Appendix/5 Miscellaneous.htm"},
      {jsnFinishing, "03 Creating parts/06 Finishing.htm"},
      {jsnAddress, "07 Ordering parts/02 Shipping.htm"},
      {jsnPayment, "07 Ordering parts/02 Shipping.htm"},
      {jsnSpecial, "contents"},
      {jsnPacking, "contents"},
      {jsnOrder, "07 Ordering parts/03 Order Options.htm"},
      {jsnSummary, "contents"},
  };
  for (auto [node, topic] : table) {
    SCOPED_TRACE(node);
    if (node != -1) {
      ASSERT_TRUE(dialog.SelectNode(node));
    }
    // Emptied for each row, so the list holds just the two requests that follow.
    help.Shown.clear();
    // The button and F1 must lead to the same topic, so each row expects its topic twice.
    QTest::mouseClick(dialog.HelpBtn, Qt::LeftButton);
    QTest::keyClick(&dialog, Qt::Key_F1);
    EXPECT_EQ(help.Shown, (std::vector<AnsiString>{topic, topic}));
  }
  SetHelpTopics(previous);
}

}  // namespace
}  // namespace js_test
