// The pricing information window: the stored width of the tree side and its limits, one
// breakdown for as long as neither the design nor the chosen plan changes (also across windows),
// the tree of entries and what an entry shows, the keys, copying and printing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScrollArea>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <optional>

#include "foundation/registry_manager.h"
#include "jobs/ui/pricing_info_form.h"
#include "pricing/ui/info_grid_view.h"
#include "support/info_windows_fixture.h"

using namespace works_test;

namespace {

void StoreWidth(const std::optional<std::string>& kind, const std::string& value) {
  CRegistryManager settings(kAppSettingsKey, true);
  settings.DeleteValue(kInfoContentWidthValue);
  if (!kind) return;
  if (*kind == "int") settings.WriteInteger(kInfoContentWidthValue, std::stoi(value));
  if (*kind == "real") settings.WriteFloat(kInfoContentWidthValue, std::stod(value));
  if (*kind == "text") settings.WriteString(kInfoContentWidthValue, value);
}

// Nothing ordered: the job's rows need no material.
class PricingInfoTest : public InfoWindowsTest {
protected:
  PricingInfoTest() {
    Job().FQuantity = 0;
    // Each window starts where a new user's would.
    TRegistry settings;
    settings.DeleteKey(AnsiString(kDlgPositionsKey) + "\\PricingInfoForm");
  }
};

QTreeWidgetItem* ItemByText(QTreeWidget* tree, const QString& start) {
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
    if ((*it)->text(0).startsWith(start)) return *it;
  return nullptr;
}

}  // namespace

TEST(PricingInfoWidth, TheStoredWidthIsKeptInsideTheWindowAndAtLeastFifty) {
  struct Case {
    std::optional<std::string> kind;
    std::string value;
    int window;
    int width;
  } cases[] = {
      {"int", "5000", 1000, 500},   // wider than the window: half of it
      {"int", "20", 1000, 50},      // too narrow
      {std::nullopt, "", 90, 50},   // none: half of a narrow window, raised to 50
      {std::nullopt, "", 1000, 500},
      {"int", "300", 1000, 300},
      {"int", "1000", 1000, 1000},  // as wide as the window is not wider
      {"int", "-40", 1000, 50},
      {"real", "412.9", 1000, 412},  // a real number is cut toward zero
      {"text", "wide", 1000, 500},   // a damaged value counts as none
  };
  for (const Case& c : cases) {
    StoreWidth(c.kind, c.value);
    EXPECT_EQ(TPricingInfoForm::InitialContentWidth(c.window), c.width) << c.value << " on " << c.window;
  }
  StoreWidth(std::nullopt, "");
}

TEST_F(PricingInfoTest, PreparingTwiceCalculatesOnceUntilTheDesignOrThePlanChanges) {
  TPricingInfoForm form(Job());
  ASSERT_TRUE(form.PrepareInfo());
  EXPECT_EQ(Chooses, 1);
  EXPECT_TRUE(ShownChooser);
  EXPECT_EQ(Builds, 1);
  CInfoCollection* first = form.Collection();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Mode(), kInfoModeLimitedDepth);
  EXPECT_EQ(first->LevelLimit(), 2);
  EXPECT_FALSE(Job().InfoMode);
  EXPECT_EQ(first, Job().GetInfoCollection());

  ASSERT_TRUE(form.PrepareInfo());
  EXPECT_EQ(Chooses, 2);
  EXPECT_EQ(Builds, 1);
  EXPECT_EQ(form.Collection(), first);

  // Another window on the same job shows the same breakdown, still whole after the first closed.
  form.show();
  form.close();
  {
    TPricingInfoForm again(Job());
    ASSERT_TRUE(again.PrepareInfo());
    EXPECT_EQ(Builds, 1);
    EXPECT_EQ(again.Collection(), first);
    EXPECT_EQ(again.TreeView->topLevelItemCount(), 1);
    EXPECT_EQ(again.TreeView->topLevelItem(0)->childCount(), 5);
    again.SelectNode(first->GetNode(2));
    ASSERT_EQ(again.GridViews().size(), 1);
    EXPECT_EQ(again.GridViews()[0]->GetCell(1, kPiercesRow), "Pierces");
  }
  // The breakdown no longer calls into a window that went.
  ASSERT_NE(Job().GetInfoCollection(), nullptr);

  // Another plan chosen: a new breakdown.
  ChosenPlan = 1;
  ASSERT_TRUE(form.PrepareInfo());
  EXPECT_EQ(Builds, 2);
  // A changed design: a new one again.
  Part().SetPriceOutdated(true);
  ASSERT_TRUE(form.PrepareInfo());
  EXPECT_EQ(Builds, 3);
  EXPECT_EQ(form.Collection(), Job().GetInfoCollection());
}

TEST_F(PricingInfoTest, NoPlanChosenPreparesNothing) {
  ChooserAnswer = false;
  TPricingInfoForm form(Job());
  EXPECT_FALSE(form.PrepareInfo());
  EXPECT_EQ(Builds, 0);
  EXPECT_EQ(form.Collection(), nullptr);
  EXPECT_EQ(form.TreeView->topLevelItemCount(), 0);
  // Nothing to act on: the buttons do nothing.
  form.OneLevelUpBtnClick();
  form.CopyToClipboardBtnClick();
  form.CopyAllToClipboardBtnClick();
  form.PrintBtnClick();
}

TEST_F(PricingInfoTest, APartWithoutMachinesGetsAnEmptyBreakdown) {
  Part().ClearMachines();
  TPricingInfoForm form(Job());
  ASSERT_TRUE(form.PrepareInfo());
  EXPECT_EQ(Builds, 0);
  ASSERT_NE(form.Collection(), nullptr);
  EXPECT_EQ(form.Collection(), Job().GetInfoCollection());
  EXPECT_EQ(form.Collection()->NodeCount(), 0);
}

TEST_F(PricingInfoTest, TheTreeFollowsTheNodesAndAnEntryShowsItsGridsAndOtherElements) {
  TPricingInfoForm form(Job());
  ASSERT_TRUE(form.PrepareInfo());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTreeWidget* tree = form.TreeView;
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* job = tree->topLevelItem(0);
  EXPECT_EQ(job->text(0), "Job");
  // The pricing's entries, then the job's own.
  QStringList entries;
  for (int i = 0; i < job->childCount(); ++i) entries << job->child(i)->text(0);
  EXPECT_EQ(entries, QStringList({"Laser, $20.00", "Remarks", "Specs", "Customer Info", "Simulators"}));
  ASSERT_EQ(job->child(0)->childCount(), 1);
  EXPECT_EQ(job->child(0)->child(0)->text(0), "Cutting, $20.00");
  // The sub-step below the deepest level has no entry.
  EXPECT_EQ(ItemByText(tree, "Setup"), nullptr);

  // The top entry is shown at first, and one level up goes nowhere from it.
  EXPECT_EQ(tree->currentItem(), job);
  EXPECT_EQ(form.CaptionPanel->text(), "Job");
  EXPECT_FALSE(form.OneLevelUpBtn->isEnabled());
  QTest::keyClick(tree, Qt::Key_Backspace);
  EXPECT_EQ(tree->currentItem(), job);

  // The cutting step: its one grid, no other elements; a row's hint shows below.
  QTreeWidgetItem* cutting = job->child(0)->child(0);
  tree->setCurrentItem(cutting);
  ASSERT_EQ(form.GridViews().size(), 1);
  CInfoGridView* grid = form.GridViews()[0];
  EXPECT_EQ(grid->GetRowCount(), 6);
  EXPECT_TRUE(form.OtherControlsSB->isHidden());
  grid->setFocus();
  grid->SetRow(kSetupTimeRow);
  EXPECT_EQ(form.TooltipMemo->toPlainText(), "Loading the sheet and zeroing the head");
  grid->SetRow(kHandlingRow);
  EXPECT_EQ(form.TooltipMemo->toPlainText(), "\n");

  // Backspace goes one level up, as the button does.
  QTest::keyClick(grid, Qt::Key_Backspace);
  EXPECT_EQ(tree->currentItem(), job->child(0));
  form.OneLevelUpBtnClick();
  EXPECT_EQ(tree->currentItem(), job);

  // Enter on a row that an entry explains opens that entry.
  ASSERT_EQ(form.GridViews().size(), 1);
  CInfoGridView* jobGrid = form.GridViews()[0];
  int customerRow = -1;
  for (int r = 1; r < jobGrid->GetRowCount(); ++r)
    if (jobGrid->GetCell(1, r).rfind("Remarks", 0) == 0) customerRow = r;
  ASSERT_GT(customerRow, 0);
  jobGrid->setFocus();
  jobGrid->SetRow(customerRow);
  QTest::keyClick(jobGrid, Qt::Key_Return);
  EXPECT_EQ(tree->currentItem(), job->child(1));
  // The remarks: their grid, and their static text and memo below.
  EXPECT_EQ(form.GridViews().size(), 1);
  EXPECT_FALSE(form.OtherControlsSB->isHidden());
  const QList<QLabel*> labels = form.OtherControlsSB->widget()->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0]->text(), "Notes kept with the design.");
  const QList<QPlainTextEdit*> memos = form.OtherControlsSB->widget()->findChildren<QPlainTextEdit*>();
  ASSERT_EQ(memos.size(), 1);
  EXPECT_EQ(memos[0]->toPlainText(), "Deliver to the back door");

  // Escape closes the window; the breakdown stays with the job.
  QTest::keyClick(tree, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(Job().GetInfoCollection(), form.Collection());
  EXPECT_EQ(Job().GetInfoCollection()->GetNode(2)->Caption, "Cutting, $20.00");
}

TEST_F(PricingInfoTest, CopyingOneEntryUsesLineFeedsAndCopyingAllCarriageReturns) {
  TPricingInfoForm form(Job());
  ASSERT_TRUE(form.PrepareInfo());
  form.SelectNode(form.Collection()->GetNode(2));
  form.CopyToClipboardBtnClick();
  const QString one = QApplication::clipboard()->text();
  EXPECT_TRUE(one.startsWith("Cutting, $20.00\n\n"));
  EXPECT_FALSE(one.contains('\r'));
  EXPECT_TRUE(one.contains("Pierces"));
  EXPECT_FALSE(one.contains("Ann Lee"));

  form.CopyAllToClipboardBtnClick();
  const QString all = QApplication::clipboard()->text();
  EXPECT_TRUE(all.startsWith("Job\r\n\r\n"));
  EXPECT_TRUE(all.endsWith("\r\n"));
  EXPECT_EQ(all.count("\n"), all.count("\r\n"));
  // Every entry in node order.
  const qsizetype job = all.indexOf("Job\r\n"), laser = all.indexOf("Laser, $20.00"),
                  cutting = all.indexOf("Cutting, $20.00"), customer = all.indexOf("Customer Info\r\n\r\n");
  EXPECT_LT(job, laser);
  EXPECT_LT(laser, cutting);
  EXPECT_LT(cutting, customer);
  EXPECT_TRUE(all.contains("Ann Lee"));
}

TEST_F(PricingInfoTest, PrintingTheSelectedEntryPrintsItsText) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  TPricingInfoForm form(Job());
  ASSERT_TRUE(form.PrepareInfo());
  const QString file = folder.filePath("entry.pdf");
  form.Printer().setOutputFormat(QPrinter::PdfFormat);
  form.Printer().setOutputFileName(file);
  form.SelectNode(form.Collection()->GetNode(2));
  form.PrintBtnClick();
  const std::string text = CommandOutput("pdftotext -layout '" + file.toStdString() + "' -");
  EXPECT_NE(text.find("Cutting, $20.00"), std::string::npos) << text;
  EXPECT_NE(text.find("Pierces"), std::string::npos) << text;
  EXPECT_EQ(text.find("Ann Lee"), std::string::npos) << text;
}

TEST_F(PricingInfoTest, TheSplitterLeavesFiftyPixelsEachSideAndTheWidthIsKept) {
  StoreWidth("int", "5000");
  TPricingInfoForm form(Job());
  ASSERT_TRUE(form.PrepareInfo());
  form.resize(700, 500);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_EQ(form.width(), 700);
  EXPECT_EQ(form.LeftPanel->width(), 350);

  EXPECT_EQ(form.Splitter1CanResize(10), 50);
  EXPECT_EQ(form.Splitter1CanResize(690), 650);
  EXPECT_EQ(form.Splitter1CanResize(400), 400);
  // Dragging the handle to either edge of the window and beyond.
  QSplitterHandle* handle = form.Splitter1->handle(1);
  for (int x : {-200, 900}) {
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
    const QPoint to = handle->mapFrom(&form, QPoint(x, grip.y()));
    QMouseEvent move(QEvent::MouseMove, QPointF(to), handle->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_GE(form.LeftPanel->width(), 50) << x;
    EXPECT_GE(form.RightPanel->width(), 50) << x;
    EXPECT_LE(form.LeftPanel->width(), 650) << x;
  }
  form.Splitter1->setSizes({321, 700 - 321 - form.Splitter1->handleWidth()});
  form.close();
  CRegistryManager settings(kAppSettingsKey, false);
  EXPECT_EQ(settings.ReadInteger(kInfoContentWidthValue), 321);
  StoreWidth(std::nullopt, "");
}

TEST_F(PricingInfoTest, ACancelOrderWithoutAPlanIsToldWhyThereIsNoBreakdown) {
  // The chooser answers at once for a cancel order and leaves no plan chosen.
  Job().GetJobSettingsInfo().OrderType = otCancelInProgress;
  Plans().SetBestPlans({});
  TPricingInfoForm form(Job());
  EXPECT_FALSE(form.PrepareInfo());
  EXPECT_EQ(Builds, 0);
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].first, mkExpertNotice);
  EXPECT_EQ(Dialogs.Messages[0].second, "Price is not calculated due to Job | Settings | Order Options.");
}
