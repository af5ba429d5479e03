// The Job settings dialog on a screen: pictures of the tree with the Finishing page (a greyed
// incompatible method), the General, Special and Address pages, kept in the test's folder and
// checked where it matters.
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QMouseEvent>
#include <QListWidget>
#include <QTreeWidget>
#include <cstdlib>

#include "foundation/ui/string_grid.h"
#include "jobs/decorativeness_manager.h"
#include "jobs/ui/decorative_group_box.h"
#include "ordering/ui/support/job_settings_fixture.h"

namespace js_test {
namespace {

class JobSettingsScreen : public JobSettingsTest {
protected:
  // The dialog's picture, kept as <name>.png for a look by eye.
  QImage Shot(TJobSettingsDlg& dialog, const char* name) {
    QCoreApplication::processEvents();
    QImage image = dialog.grab().toImage();
    const char* folder = std::getenv("TEST_TMPDIR");
    image.save(QString(folder != nullptr ? folder : "/tmp/") + name + ".png");
    return image;
  }
  // The darkest grey value inside a rectangle of the picture.
  static int Darkest(const QImage& image, const QRect& rect) {
    int darkest = 255;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left(); x <= rect.right(); ++x)
        if (image.rect().contains(x, y)) darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
  }
  static QRect InDialog(QWidget* widget, const QRect& rect, TJobSettingsDlg& dialog) {
    return QRect(widget->mapTo(&dialog, rect.topLeft()), rect.size());
  }
  // The selected node's row is drawn in the highlight colour, so the tree shows where we are.
  void ExpectSelectedNodeShown(TJobSettingsDlg& dialog, const QImage& image, int node) {
    ASSERT_EQ(dialog.SelectedNodeId(), node);
    QTreeWidgetItem* item = dialog.TreeView->currentItem();
    const QRect row = InDialog(dialog.TreeView->viewport(), dialog.TreeView->visualItemRect(item), dialog);
    const QColor highlight = dialog.TreeView->palette().color(QPalette::Active, QPalette::Highlight);
    int hits = 0;
    for (int x = row.left(); x <= row.right(); ++x)
      if (image.pixelColor(x, row.center().y()) == highlight) ++hits;
    EXPECT_GT(hits, row.width() / 4) << "node " << node;
  }
};

TEST_F(JobSettingsScreen, FinishingGeneralSpecialAndAddressPages) {
  WithMaterial();
  Finisher().Incompatible = {30};
  Job().SetCustomerInfo(ciFirstName, "Grace");
  Job().SetCustomerInfo(ciCity, "Chicago");
  // Answered before: the magazine the customer read.
  Job().GetJobSettingsInfo().CustomerSOSID = 3;
  Job().GetJobSettingsInfo().SourceOfSaleDetail = "Make";
  TJobSettingsDlg& dialog = Open(jsnFinishing);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

  // Finishing: the incompatible method's text is grey, the others are dark.
  TJS_Finishing_Panel& finishing = *dialog.FinishingPage();
  CCADStringGrid& grid = *finishing.FinishingPropSG;
  int grey = -1, plain = -1;
  for (int r = 1; r < grid.GetRowCount(); ++r) {
    if (grid.GetCell(1, r) == "Mirror polish") grey = r;
    if (grid.GetCell(1, r) == "Satin brush #4") plain = r;
  }
  ASSERT_NE(grey, -1);
  ASSERT_NE(plain, -1);
  grid.SetRow(plain);
  QImage image = Shot(dialog, "job_settings_finishing");
  ExpectSelectedNodeShown(dialog, image, jsnFinishing);
  auto cellRect = [&](int row) {
    const QRect cell = grid.visualRect(grid.Model()->index(grid.Model()->ViewRowOf(row), 1));
    return InDialog(grid.viewport(), cell.adjusted(2, 2, -2, -2), dialog);
  };
  EXPECT_LT(Darkest(image, cellRect(plain).adjusted(0, 0, 0, 0)), 90);
  const int greyDarkest = Darkest(image, cellRect(grey));
  EXPECT_GT(greyDarkest, 100);
  EXPECT_LT(greyDarkest, 250);  // there is text, only grey

  // The hint of the column under the mouse shows below the grid.
  const QRect uses = grid.visualRect(grid.Model()->index(0, 4));
  QMouseEvent move(QEvent::MouseMove, QPointF(uses.center()), QPointF(grid.viewport()->mapToGlobal(uses.center())),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(grid.viewport(), &move);
  EXPECT_EQ(finishing.FinishingSGTooltipsMemo->toPlainText(), "Common uses");

  // General: the description and the decorative boxes show.
  ASSERT_TRUE(dialog.SelectNode(jsnGeneral));
  image = Shot(dialog, "job_settings_general");
  ExpectSelectedNodeShown(dialog, image, jsnGeneral);
  TJS_GeneralInfo_Panel& general = *dialog.GeneralPage();
  ASSERT_NE(Boxes->Box(4), nullptr);
  EXPECT_TRUE(Boxes->Box(4)->isVisible());
  EXPECT_TRUE(general.FOPDescLabel->isVisible());
  EXPECT_LT(Darkest(image, InDialog(general.FOPDescLabel, general.FOPDescLabel->rect(), dialog)), 90);
  // The Decorative group's text and Help button lie inside its frame: below the frame's top line
  // (found in the picture at the group's right end, where nothing else is drawn) and above the
  // first option.
  TDecorativeGroupBox* decorative = general.DecorativeGroup;
  auto* explain = decorative->findChild<QLabel*>("ExplainLabel");
  ASSERT_NE(explain, nullptr);
  const QPoint groupTop = decorative->mapTo(&dialog, QPoint(decorative->width() - 4, 0));
  const int background = qGray(image.pixel(groupTop));
  int frameLine = -1;
  for (int y = 0; y < decorative->height() && frameLine < 0; ++y)
    if (std::abs(qGray(image.pixel(groupTop + QPoint(0, y))) - background) > 8) frameLine = y;
  ASSERT_GT(frameLine, 0);
  const int firstOption = kDecorativeFirstTop;
  for (QWidget* part : {static_cast<QWidget*>(explain), static_cast<QWidget*>(general.ExplainBtn)}) {
    EXPECT_TRUE(part->isVisible());
    EXPECT_GT(part->y(), frameLine) << part->objectName().toStdString();
    EXPECT_LE(part->geometry().bottom(), firstOption - 1) << part->objectName().toStdString();
    EXPECT_LE(part->geometry().right(), decorative->width() - 2) << part->objectName().toStdString();
  }
  EXPECT_LT(Darkest(image, InDialog(explain, explain->rect(), dialog)), 90);
  EXPECT_LT(Darkest(image, InDialog(general.ExplainBtn, general.ExplainBtn->rect().adjusted(4, 4, -4, -4), dialog)), 90);

  // Special: the source of sale's row is highlighted in its list.
  ASSERT_TRUE(dialog.SelectNode(jsnSpecial));
  image = Shot(dialog, "job_settings_special");
  ExpectSelectedNodeShown(dialog, image, jsnSpecial);
  TJS_Special_Panel& special = *dialog.SpecialPage();
  QListWidgetItem* source = special.SOSLB->currentItem();
  ASSERT_NE(source, nullptr);
  const QRect sourceRow = InDialog(special.SOSLB->viewport(), special.SOSLB->visualItemRect(source), dialog);
  const QColor highlight = special.SOSLB->palette().color(QPalette::Active, QPalette::Highlight);
  EXPECT_EQ(image.pixelColor(sourceRow.right() - 3, sourceRow.center().y()), highlight);

  EXPECT_EQ(special.SOSLB->row(source), 3);

  // Address: the job's address in its boxes.
  ASSERT_TRUE(dialog.SelectNode(jsnAddress));
  image = Shot(dialog, "job_settings_address");
  ExpectSelectedNodeShown(dialog, image, jsnAddress);
  TJS_Address_Panel& address = *dialog.AddressPage();
  EXPECT_EQ(address.Edits[3]->text(), "Grace");
  EXPECT_TRUE(address.Edits[3]->isVisible());
  EXPECT_LT(Darkest(image, InDialog(address.Edits[3], address.Edits[3]->rect().adjusted(3, 3, -3, -3), dialog)), 90);
}


// A job not yet answered: the Special page's list shows no source in the highlight colour, and
// none is asked about in detail.
TEST_F(JobSettingsScreen, ANewJobsSpecialPageShowsNoSourceChosen) {
  WithMaterial();
  Job().GetJobSettingsInfo().Reset();
  ASSERT_EQ(Job().GetJobSettingsInfo().CustomerSOSID, sosNotGiven);
  TJobSettingsDlg& dialog = Open(jsnSpecial);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  TJS_Special_Panel& special = *dialog.SpecialPage();
  special.SOSLB->setFocus();
  const QImage image = Shot(dialog, "job_settings_special_new_job");
  const QColor highlight = special.SOSLB->palette().color(QPalette::Active, QPalette::Highlight);
  for (int row = 0; row < special.SOSLB->count(); ++row) {
    const QRect rect = InDialog(special.SOSLB->viewport(), special.SOSLB->visualItemRect(special.SOSLB->item(row)), dialog);
    EXPECT_NE(image.pixelColor(rect.right() - 3, rect.center().y()), highlight) << "row " << row;
  }
  EXPECT_FALSE(special.SOSFirstEdit->isVisible());
  EXPECT_EQ(special.SOSFirstLabel->text(), "");
}

}  // namespace
}  // namespace js_test
