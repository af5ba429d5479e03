// The Decorative group on a screen: one check box per option of the sample price file, the
// group's height fitted to them (and to the manual-machining hint), clicks that keep uniform
// finish and avoid dents together and tell the page, OK and Cancel, and a screenshot whose
// boxes show their captions and their ticks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "jobs/decorativeness_manager.h"
#include "jobs/support/works_fixture.h"
#include "jobs/ui/decorative_group_box.h"
#include "shipping/support/shipping_fixture.h"

using namespace works_test;

namespace {

// The sample price file's text (its path built in place: g++ 12 misreads the joined temporary).
std::string SampleText() {
  std::string path = price_test::SampleFolder();
  path.append("/zov.ini");
  return price_test::ReadFile(path);
}

class DecorativeGroup : public WorksTest {
protected:
  DecorativeGroup() : sample_(SampleText()) {
    InstallDecorativeToolkit();
    InstallDecorativeItemsSlot(&sample_.store);
    Page.resize(520, 320);
    auto* layout = new QVBoxLayout(&Page);
    Group = new TDecorativeGroupBox(&Page);
    layout->addWidget(Group);
    layout->addStretch();
    AddLine(Design(), 0, mtLaserCutter);
    UseMachines({mtLaserCutter});
  }
  ~DecorativeGroup() override {
    delete Group;
    Group = nullptr;
    DestroyWorks();
    RemoveDecorativeToolkit();
  }

  // The group's boxes by caption, in order from the top.
  QList<QCheckBox*> Boxes() {
    QList<QCheckBox*> boxes = Group->findChildren<QCheckBox*>();
    std::sort(boxes.begin(), boxes.end(), [](QCheckBox* a, QCheckBox* b) { return a->y() < b->y(); });
    return boxes;
  }
  QCheckBox* Box(int id) {
    TDecorativeItem* item = Works().GetDecorativeItems()->FindItem(id);
    return item != nullptr ? static_cast<QCheckBox*>(item->CheckBox) : nullptr;
  }
  void Click(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }
  void Show() {
    Group->ShowJob(Job());
    Page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Page));
  }

  QWidget Page;
  TDecorativeGroupBox* Group = nullptr;

private:
  shipping_test::StoreWith sample_;
};

// Whether the rectangle of the picture holds dark pixels on light ones (text or a tick).
int DarkPixels(const QImage& shot, const QRect& area) {
  int dark = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (shot.valid(x, y) && qGray(shot.pixel(x, y)) < 96) ++dark;
  return dark;
}

TEST_F(DecorativeGroup, OneBoxPerOptionAndTheGroupFitsThem) {
  Show();
  const QList<QCheckBox*> boxes = Boxes();
  // The sample's options less the bent-part one: this part has no bender.
  QStringList captions;
  for (QCheckBox* box : boxes) captions << box->text();
  EXPECT_EQ(captions, (QStringList{"Protective film on show faces", "Deburr and break all edges",
                                   "Uniform finish (grain direction, no blotches)",
                                   "Avoid or remove all scratches and dents", "Pack parts separated by foam"}));
  int y = 38;
  for (QCheckBox* box : boxes) {
    EXPECT_EQ(box->y(), y);
    EXPECT_EQ(box->x(), 10);
    y += box->height();
  }
  EXPECT_EQ(Group->height(), y + 5);
  Group->Apply(false);

  // A mill that may machine by hand: the hint comes first.
  AddLine(Design(), 0, mtMill, 30.0);
  UseMachines({mtLaserCutter, mtMill});
  Machine<TestMill>(mtMill).Manual = true;
  Show();
  QList<QLabel*> labels = Group->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0]->text().toStdString(), "To improve finish uncheck Specifications: Mill 3-Axis CNC | \"Allow "
                                             "machining using manual (non-CNC) machine\"");
  EXPECT_EQ(labels[0]->y(), 38);
  y = 38 + labels[0]->height() + 3;
  for (QCheckBox* box : Boxes()) {
    EXPECT_EQ(box->y(), y);
    y += box->height();
  }
  EXPECT_EQ(Group->height(), y + 5);
  Group->Apply(false);
  EXPECT_TRUE(Group->findChildren<QLabel*>().isEmpty());
  EXPECT_TRUE(Group->findChildren<QCheckBox*>().isEmpty());
}

// The page's line of text and its Help button: inside the frame, below its top line (found in
// the picture at the group's right end, where nothing else is drawn), above the first option at
// its fixed place, and placed anew when a larger font makes the title taller.
TEST_F(DecorativeGroup, TextAndHelpButtonLieInsideTheFrameAboveTheOptions) {
  Group->setTitle(" Decorative ");
  auto* text = new QLabel("Use these options when appearance is important.", Group);
  auto* button = new QPushButton("&Help...", Group);
  Group->SetExplanation(text, button);
  for (int pointSize : {0, 11}) {
    if (pointSize > 0) {
      QFont larger = Group->font();
      larger.setPointSize(pointSize);
      Group->setFont(larger);
    }
    Show();
    const QList<QCheckBox*> boxes = Boxes();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.front()->y(), 38);
    const QImage shot = Page.grab().toImage();
    const QPoint corner = Group->mapTo(&Page, QPoint(Group->width() - 4, 0));
    const int background = qGray(shot.pixel(corner));
    int frameLine = -1;
    for (int y = 0; y < Group->height() && frameLine < 0; ++y)
      if (std::abs(qGray(shot.pixel(corner + QPoint(0, y))) - background) > 8) frameLine = y;
    ASSERT_GT(frameLine, 0) << pointSize;
    for (QWidget* part : {static_cast<QWidget*>(text), static_cast<QWidget*>(button)}) {
      const QRect place = part->geometry();
      EXPECT_GT(place.top(), frameLine) << pointSize;
      EXPECT_GE(place.top(), Group->contentsRect().top()) << pointSize;
      EXPECT_LT(place.bottom(), 38) << pointSize;
      EXPECT_LT(place.right(), Group->width() - 1) << pointSize;
      EXPECT_GT(place.height(), 8) << pointSize;
    }
    // The two stand side by side, and the text shows.
    EXPECT_LT(text->geometry().right(), button->x());
    EXPECT_GT(DarkPixels(shot, QRect(text->mapTo(&Page, QPoint(0, 0)), text->size())), 20) << pointSize;
    if (pointSize == 0) shot.save("decorative_group_explained.png");
    Group->Apply(false);
  }
}

TEST_F(DecorativeGroup, ClicksKeepTheCoupledOptionsTogetherAndOkKeepsThem) {
  Show();
  QSignalSpy changed(Group, &TDecorativeGroupBox::Changed);
  Click(Box(4));
  EXPECT_TRUE(Box(4)->isChecked());
  EXPECT_TRUE(Box(6)->isChecked());
  Click(Box(6));
  EXPECT_FALSE(Box(6)->isChecked());
  EXPECT_FALSE(Box(4)->isChecked());
  Click(Box(6));
  Click(Box(2));
  EXPECT_FALSE(Box(4)->isChecked());
  EXPECT_EQ(changed.count(), 4);

  // The picture: the captions show, and the ticked boxes' indicators differ from the others.
  const QImage shot = Page.grab().toImage();
  for (QCheckBox* box : Boxes()) {
    const QRect caption(box->mapTo(&Page, QPoint(22, 0)), QSize(box->width() - 22, box->height()));
    EXPECT_GT(DarkPixels(shot, caption), 20) << box->text().toStdString();
  }
  const auto indicator = [&](QCheckBox* box) {
    return DarkPixels(shot, QRect(box->mapTo(&Page, QPoint(0, 0)), QSize(20, box->height())));
  };
  EXPECT_GT(indicator(Box(6)), indicator(Box(4)));
  EXPECT_GT(indicator(Box(2)), indicator(Box(1)));
  shot.save("decorative_group.png");

  Group->Apply(true);
  EXPECT_EQ(Job().FDecorativeItemIDs, (std::vector<std::int32_t>{2, 6}));
  EXPECT_TRUE(Job().IsDecorativeJob());
}

TEST_F(DecorativeGroup, CancelChangesNothing) {
  Job().AddDecorativeItem(4);
  Job().AddDecorativeItem(6);
  Show();
  EXPECT_TRUE(Box(4)->isChecked());
  Click(Box(6));
  Click(Box(7));
  Group->Apply(false);
  EXPECT_EQ(Job().FDecorativeItemIDs, (std::vector<std::int32_t>{4, 6}));
  EXPECT_TRUE(Works().GetDecorativeItems()->FindItem(4)->Checked);
  EXPECT_FALSE(Works().GetDecorativeItems()->FindItem(7)->Checked);
  // Shown again, the boxes start from the job's choice.
  Show();
  EXPECT_TRUE(Box(4)->isChecked());
  EXPECT_TRUE(Box(6)->isChecked());
  EXPECT_FALSE(Box(7)->isChecked());
}

TEST_F(DecorativeGroup, APageThatGoesWithItsBoxesLeavesNothingDangling) {
  Job().AddDecorativeItem(2);
  // A plain group of another page: its boxes go with it while the job still has them shown.
  auto* other = new QGroupBox("Decorative", &Page);
  other->resize(400, 100);
  Job().FillDecorativeItemsControl(other);
  ASSERT_NE(Box(2), nullptr);
  delete other;
  Job().ApplyDecorativeItemsControl(true);
  // Boxes gone unread leave the choice as it was; nothing is freed twice.
  EXPECT_EQ(Job().FDecorativeItemIDs, (std::vector<std::int32_t>{2}));
  Show();
  EXPECT_EQ(Boxes().size(), 5);
  // The group itself going with its boxes shown leaves the job as it was, too.
  Click(Box(6));
  delete Group;
  Group = nullptr;
  Job().ApplyDecorativeItemsControl(true);
  EXPECT_EQ(Job().FDecorativeItemIDs, (std::vector<std::int32_t>{2}));
}

}  // namespace
