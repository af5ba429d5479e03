// The status bar's rules: panel widths, the icon marker and the icons' order, how long a hint
// stays, and how hints borrow the message panel.
#include <gtest/gtest.h>

#include "app/status_rules.h"

TEST(StatusRules, PanelsTakeTheirShareOfTheWindow) {
  struct Case {
    int Window;
    int Widths[kStatusPanelCount];
  };
  const Case cases[] = {
      {1000, {140, 450, 140, 70, 200}},
      {1279, {179, 575, 179, 89, 255}},  // integer arithmetic: every share rounds down
      {0, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases)
    for (int i = 0; i < kStatusPanelCount; ++i) EXPECT_EQ(StatusPanelWidth(i, c.Window), c.Widths[i]) << c.Window;
  EXPECT_EQ(StatusPanelWidth(5, 1000), 0);
}

TEST(StatusRules, TheMarkerAtTheEndAsksForIcons) {
  struct Case {
    const char* Text;
    const char* Shown;
    bool Icons;
  };
  const Case cases[] = {
      {"Straight: 25 mm??", "Straight: 25 mm", true},
      {"Straight: 25 mm", "Straight: 25 mm", false},
      {"??", "", true},
      {"?", "?", false},
      {"What?? no", "What?? no", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    bool icons = !c.Icons;
    EXPECT_EQ(StatusTextWithoutIconMarker(c.Text, icons), c.Shown) << c.Text;
    EXPECT_EQ(icons, c.Icons) << c.Text;
  }
}

TEST(StatusRules, IconsAreDrawnInSlotOrder142356AndEmptySlotsSkipped) {
  TStatusIcons slots = {10, 20, 30, 40, 50, 60};
  EXPECT_EQ(StatusIconsInOrder(slots), (std::vector<std::uint8_t>{10, 40, 20, 30, 50, 60}));
  slots = {kNoStatusIcon, 20, kNoStatusIcon, 40, kNoStatusIcon, kNoStatusIcon};
  EXPECT_EQ(StatusIconsInOrder(slots), (std::vector<std::uint8_t>{40, 20}));
  slots.fill(kNoStatusIcon);
  EXPECT_TRUE(StatusIconsInOrder(slots).empty());
}

TEST(StatusRules, AHintStaysLongerTheLongerItIs) {
  struct Case {
    std::size_t Length;
    int Tag;
    std::int64_t Ms;
  };
  const Case cases[] = {
      {0, 0, 2000}, {4, 0, 2000}, {9, 0, 2000}, {10, 0, 3000}, {50, 0, 11000}, {4, kLastingHintTag, 10000000000LL},
  };
  for (const Case& c : cases) EXPECT_EQ(HintDisplayMilliseconds(c.Length, c.Tag), c.Ms) << c.Length << " " << c.Tag;
  EXPECT_EQ(HintMaxWidth(1280), 320);
}

TEST(StatusRules, AHintBorrowsTheMessagePanelAndGivesTheStatusBack) {
  CStatusHintRouter router;
  AnsiString shown;
  // The first hint after start: nothing saved yet, so the panel is empty when it ends.
  ASSERT_TRUE(router.OnHint("Draw a line", "", shown));
  EXPECT_EQ(shown, "Draw a line");
  ASSERT_TRUE(router.OnHint("", "Draw a line", shown));
  EXPECT_EQ(shown, "");
  // A selection writes its status; the next hint keeps it and gives it back afterwards.
  router.RequestSave();
  ASSERT_TRUE(router.OnHint("Zoom in", "1 line selected", shown));
  EXPECT_EQ(shown, "Zoom in");
  ASSERT_TRUE(router.OnHint("Zoom out", "Zoom in", shown));
  EXPECT_EQ(shown, "Zoom out");
  ASSERT_TRUE(router.OnHint("", "Zoom out", shown));
  EXPECT_EQ(shown, "1 line selected");
  // A hint of several lines is a large tooltip: the panel stays as it is.
  shown = "unchanged";
  EXPECT_FALSE(router.OnHint("Line\nDraws straight lines", "1 line selected", shown));
  EXPECT_EQ(shown, "unchanged");
}
