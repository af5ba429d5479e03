// The text markup panel on screen: links drawn in the link colour and the hover colour with
// their target as tooltip, lines below the text field left out, clicks that open only web and
// e-mail links, and a parent resized to the text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <vector>

#include "app/ui/text_markup_panel.h"
#include "foundation/common.h"
#include "foundation/ui/support/qt_application.h"

namespace {

// Records what would be opened with the desktop, for the life of the object.
class OpenedTargets {
public:
  OpenedTargets() {
    // The call returns the handler it replaces, which the destructor puts back. The lambda keeps
    // this, so the object must stay in place while it is installed.
    previous_ = SetShellOpenHandler([this](const AnsiString& target) { targets.push_back(target); });
  }
  ~OpenedTargets() { SetShellOpenHandler(std::move(previous_)); }
  std::vector<AnsiString> targets;

private:
  TShellOpenHandler previous_;
};

QFont TestFont() {
  // The size is given in pixels, so line heights do not follow the screen's resolution. Tests that
  // expect a height compute it from this same font.
  QFont font("DejaVu Sans");
  font.setPixelSize(12);
  return font;
}

// Counts the pixels of the rectangle that are close to the colour.
int CountColour(const QImage& image, const QRect& rect, const QColor& colour) {
  int n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Each channel may be off by up to 39, which lets smoothed glyph edges count. Link blue (0,
      // 0, 255) and hover blue (0, 153, 255) are 153 apart in green, so no pixel counts as both.
      if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
          std::abs(c.blue() - colour.blue()) < 40)
        ++n;
    }
  return n;
}

// A QRect made from two points includes both corners, while Bottom is taken as one past the last
// row. Top 6 and Bottom 20 give rows 6 to 19, a height of 14.
QRect AreaRect(const THyperLinkArea& a) { return QRect(QPoint(a.Left, a.Top), QPoint(a.Right, a.Bottom - 1)); }

class TextMarkupPanelTest : public ::testing::Test {
protected:
  void SetUp() override {
    window.resize(320, 120);
    // The window owns the panel and deletes it as its child, so the fixture keeps only a plain
    // pointer.
    panel = new TTextMarkupPanel(&window);
    panel->setFont(TestFont());
    // With no bevel and a border width of 6, text starts at (6, 6). The rectangles and click
    // points in the tests rely on that.
    panel->SetBevelOuter(TTextMarkupPanel::bvNone);
    panel->SetBorderWidth(6);
    panel->setGeometry(0, 0, 320, 120);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(p);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  QWidget window;
  TTextMarkupPanel* panel = nullptr;
};

TEST_F(TextMarkupPanelTest, LinksAreDrawnInLinkColourAndInHoverColourUnderTheMouse) {
  panel->Write("Prices are on ");
  panel->WriteURL("our web site", "https://www.tessaline.com/prices");
  const THyperLinkArea area = panel->GetLayout().GetLinkAreas().at(0);
  const QRect link = AreaRect(area);
  // This covers the text before the link, from the border up to the column left of it: an area
  // starting at x 90 gives x 6 to 89.
  const QRect plain(6, 6, area.Left - 6, area.Bottom - area.Top);

  QImage shot = panel->grab().toImage();
  EXPECT_GT(CountColour(shot, link, QColor(0, 0, 255)), 20);
  EXPECT_EQ(CountColour(shot, link, QColor(0, 153, 255)), 0);
  EXPECT_EQ(CountColour(shot, plain, QColor(0, 0, 255)), 0);
  EXPECT_GT(CountColour(shot, plain, Qt::black), 20);
  EXPECT_EQ(panel->cursor().shape(), Qt::ArrowCursor);

  QTest::mouseMove(panel, link.center());
  // The hover index changes when the move event is handled, so the test waits for it. Index 0 is
  // the first link and -1 means none.
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->GetHoverIndex() == 0; }, 2000));
  shot = panel->grab().toImage();
  EXPECT_GT(CountColour(shot, link, QColor(0, 153, 255)), 20);
  EXPECT_EQ(panel->toolTip(), "https://www.tessaline.com/prices");
  EXPECT_EQ(panel->cursor().shape(), Qt::PointingHandCursor);

  // Off the link: back to the link colour, no tooltip.
  QTest::mouseMove(panel, plain.center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->GetHoverIndex() == -1; }, 2000));
  shot = panel->grab().toImage();
  EXPECT_EQ(CountColour(shot, link, QColor(0, 153, 255)), 0);
  EXPECT_TRUE(panel->toolTip().isEmpty());
  EXPECT_EQ(panel->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(TextMarkupPanelTest, ClicksOpenOnlyWebAndMailLinks) {
  // A link is \x01H, the target, \x02, the shown text and \x03. The literal is split before "file"
  // because a hex escape takes every hex digit that follows, and \x02f would be read as one
  // character.
  panel->SetContent("\x01Hhttps://www.tessaline.com\x02site\x03 \x01Hmailto:orders@tessaline.com\x02mail\x03 "
                    "\x01H/usr/bin/xterm\x02program\x03 \x01Hfile:///etc/passwd\x02" "file\x03 plain");
  const auto areas = panel->GetLayout().GetLinkAreas();
  ASSERT_EQ(areas.size(), 4u);
  OpenedTargets opened;
  for (const THyperLinkArea& a : areas) QTest::mouseClick(panel, Qt::LeftButton, {}, AreaRect(a).center());
  // The right button and plain text open nothing.
  QTest::mouseClick(panel, Qt::RightButton, {}, AreaRect(areas[0]).center());
  const auto& last = panel->GetLayout().GetItems().back();
  // Item positions are counted from the text field, so the border of 6 is added here; link areas
  // already include it. The extra 3 pixels land inside the word.
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(6 + last.X + 3, 6 + last.Y + 3));
  EXPECT_EQ(opened.targets, (std::vector<AnsiString>{"https://www.tessaline.com", "mailto:orders@tessaline.com"}));
}

TEST_F(TextMarkupPanelTest, LinesBelowTheTextFieldAreNotDrawn) {
  const int lineHeight = QFontMetrics(TestFont()).height();
  // Room for one line and most of a second.
  panel->resize(320, 12 + lineHeight + lineHeight - 3);
  panel->SetContent("first line\nsecond line");
  // The layout still holds both lines; only the drawing drops the second.
  ASSERT_EQ(panel->GetLayout().GetItems().size(), 2u);
  const QImage shot = panel->grab().toImage();
  EXPECT_GT(CountColour(shot, QRect(6, 6, 200, lineHeight), Qt::black), 20);
  EXPECT_EQ(CountColour(shot, QRect(6, 6 + lineHeight, 300, lineHeight - 3), Qt::black), 0);
}

TEST_F(TextMarkupPanelTest, SingleBorderMovesTheTextAndItsLinkAreas) {
  panel->SetBorderStyle(TTextMarkupPanel::bsSingle);
  panel->SetContent("\x01Hhttps://x.example\x02link\x03");
  const THyperLinkArea area = panel->GetLayout().GetLinkAreas().at(0);
  EXPECT_EQ(area.Left, 6);
  // Panel coordinates start inside the 2-pixel border: the link is drawn and hit 2 pixels on.
  const QRect onScreen = AreaRect(area).translated(2, 2);
  EXPECT_GT(CountColour(panel->grab().toImage(), onScreen, QColor(0, 0, 255)), 20);
  OpenedTargets opened;
  // The corner is the tightest point to hit: x 8 on the panel less the 2-pixel border is 6, the
  // first column of the area.
  QTest::mouseClick(panel, Qt::LeftButton, {}, onScreen.topLeft());
  EXPECT_EQ(opened.targets, std::vector<AnsiString>{"https://x.example"});
  // Added to the one line of text are 12 for the border width on two sides and 4 for the 2-pixel
  // frame on two sides.
  EXPECT_EQ(panel->RecommendedPanelHeight(), QFontMetrics(TestFont()).height() + 12 + 4);
}

TEST_F(TextMarkupPanelTest, AutoResizeGrowsTheParentByWhatTheTextNeeds) {
  QWidget holder;
  holder.resize(300, 100);
  auto* inner = new TTextMarkupPanel(&holder);
  inner->setFont(TestFont());
  inner->SetBevelOuter(TTextMarkupPanel::bvNone);
  inner->setGeometry(0, 0, 300, 30);
  holder.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
  // Resizing is switched on before the content is set, so the new text is what makes the panel and
  // its parent grow.
  inner->SetAutoResizeOfParentControl(true);
  inner->SetContent("one\ntwo\nthree\nfour");
  const int needed = 4 * QFontMetrics(TestFont()).height();
  EXPECT_EQ(inner->height(), needed);
  EXPECT_EQ(holder.height(), 100 + needed - 30);
}

}  // namespace
