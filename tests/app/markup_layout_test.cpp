// The markup layout measured with DejaVu Sans at 12 pixels per em: the markup that Write and
// WriteURL build, line breaking, wrapping of words and links, centring and the recommended
// height.
#include <gtest/gtest.h>

#include "app/markup_layout.h"
#include "support/font_measurer.h"

namespace {

// The measurer is built with this height, so every vertical expectation below is a multiple of it:
// the third line starts at 2 * 14 = 28.
constexpr int kLineHeight = 14;

// GoogleTest builds a new fixture for each test, so every test starts with a layout that has no
// markup and no panel size set. Within one test the layout keeps its state from call to call.
class MarkupLayoutTest : public ::testing::Test {
protected:
  // Must stay declared before Layout: members are initialised in declaration order, and Layout's
  // initialiser uses the measurer.
  FontFileMeasurer Measurer{"DejaVu Sans", 12, kLineHeight};
  CTextMarkupLayout Layout{Measurer};

  int W(const AnsiString& text) { return Measurer.TextWidth(text); }
  // A panel whose text field is fieldWidth wide, inside a border of the given width.
  void SetField(int fieldWidth, int border = 0, int height = 400) {
    TMarkupFrame frame;
    frame.BorderWidth = border;
    // The border is added on both sides so that it cancels out and the text field is exactly
    // fieldWidth: SetField(400, 10) passes a panel 420 wide. The height is passed on unchanged, so
    // it is the panel's own height, border included.
    Layout.SetPanelSize(fieldWidth + 2 * border, height, frame);
  }
};

TEST_F(MarkupLayoutTest, WriteUrlOnEmptyPanelGivesOneLinkElementAndOneLinkItem) {
  SetField(400, 10);
  Layout.WriteURL("price list", "https://www.tessaline.com/prices");
  // Byte 1 opens an element, H marks it as a link, byte 2 parts the target from the caption and
  // byte 3 closes it.
  EXPECT_EQ(Layout.GetMarkup(), "\x01Hhttps://www.tessaline.com/prices\x02price list\x03");
  ASSERT_EQ(Layout.GetItems().size(), 1u);
  const TTextMarkupItem& item = Layout.GetItems()[0];
  EXPECT_EQ(item.Kind, kMarkupLinkItem);
  EXPECT_EQ(item.Text, "price list");
  // Items are placed in the coordinates of the text field, so the border of 10 does not show here,
  // while the link area below includes it.
  EXPECT_EQ(item.X, 0);
  EXPECT_EQ(item.Y, 0);
  EXPECT_EQ(item.Width, W("price list"));
  ASSERT_EQ(Layout.GetLinkAreas().size(), 1u);
  const THyperLinkArea& area = Layout.GetLinkAreas()[0];
  EXPECT_EQ(area.Target, "https://www.tessaline.com/prices");
  EXPECT_EQ(area.ItemIndex, 0);
  // Panel coordinates: the field starts inside the border.
  EXPECT_EQ(area.Left, 10);
  EXPECT_EQ(area.Top, 10);
  EXPECT_EQ(area.Right, 10 + W("price list"));
  EXPECT_EQ(area.Bottom, 10 + kLineHeight);
}

TEST_F(MarkupLayoutTest, WriteSeparatesWithABlankUnlessTheMarkupEndsInABreak) {
  // A blank goes in only after ordinary text. A blank, either line break character or the end of a
  // link element already counts as a separation, so "word " does not end up with two blanks.
  struct Case {
    const char* before;
    const char* expected;
  } cases[] = {
      {"", "next"},
      {"word", "word next"},
      {"word ", "word next"},
      {"word\n", "word\nnext"},
      {"word\r", "word\rnext"},
      {"word.", "word. next"},
      {"\x01Hmailto:a@b.c\x02mail\x03", "\x01Hmailto:a@b.c\x02mail\x03next"},
  };
  for (const Case& c : cases) {
    // SetContent replaces the whole markup, which keeps the cases independent of each other.
    Layout.SetContent(c.before);
    Layout.Write("next");
    EXPECT_EQ(Layout.GetMarkup(), c.expected) << "after \"" << c.before << "\"";
  }
}

TEST_F(MarkupLayoutTest, PlainTextAfterALinkFollowsOnTheSameLine) {
  SetField(400);
  Layout.WriteURL("Terms", "https://t.example");
  Layout.Write("apply.");
  const auto& items = Layout.GetItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].Kind, kMarkupPlainItem);
  EXPECT_EQ(items[1].Text, "apply.");
  // Write adds no blank after a link's closing byte, so the plain text starts exactly where the
  // caption ends.
  EXPECT_EQ(items[1].X, W("Terms"));
  EXPECT_EQ(items[1].Y, 0);
}

TEST_F(MarkupLayoutTest, LineBreaksAndTheirPairs) {
  SetField(400);
  struct Case {
    const char* text;
    int lastY;  // in lines
  } cases[] = {
      {"one\ntwo", 1}, {"one\rtwo", 1}, {"one\r\ntwo", 1}, {"one\n\rtwo", 1},
      {"one\n\ntwo", 2}, {"one\r\rtwo", 2}, {"one\r\n\r\ntwo", 2}, {"one\n\r\n\rtwo", 2},
  };
  for (const Case& c : cases) {
    Layout.SetContent(c.text);
    const auto& items = Layout.GetItems();
    // Stops the test before front() and back(), which are undefined on an empty vector.
    ASSERT_FALSE(items.empty()) << c.text;
    EXPECT_EQ(items.front().Text, "one");
    EXPECT_EQ(items.back().Text, "two");
    EXPECT_EQ(items.back().X, 0);
    // c refers to the array element itself, so the difference of addresses is the row number. With
    // a copy of the element it would mean nothing.
    EXPECT_EQ(items.back().Y, c.lastY * kLineHeight) << "case " << (&c - cases);
  }
}

TEST_F(MarkupLayoutTest, WordsWrapAtBoundariesThatStayWithTheWordBefore) {
  // Room for "Quantity: 20," but not for the next word.
  SetField(W("Quantity: 20,") + 2);
  // No blank follows the comma, yet the text may break there, and the comma stays on the first
  // line.
  Layout.SetContent("Quantity: 20,pieces/box");
  const auto& items = Layout.GetItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].Text, "Quantity: 20,");
  EXPECT_EQ(items[0].Y, 0);
  EXPECT_EQ(items[1].Text, "pieces/box");
  EXPECT_EQ(items[1].X, 0);
  EXPECT_EQ(items[1].Y, kLineHeight);
}

TEST_F(MarkupLayoutTest, FirstWordWiderThanThePanelStartsOnTheSecondLine) {
  // Five pixels too narrow for the word. It is neither split nor left on the first line: the wrap
  // comes before it although that line is still empty, so the word stands at y = 14 and "check" at
  // y = 28.
  SetField(W("Manufacturability") - 5);
  Layout.SetContent("Manufacturability check");
  const auto& items = Layout.GetItems();
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items[0].Text, "Manufacturability ");
  EXPECT_EQ(items[0].X, 0);
  EXPECT_EQ(items[0].Y, kLineHeight);
  EXPECT_EQ(items[1].Text, "check");
  EXPECT_EQ(items[1].Y, 2 * kLineHeight);
}

TEST_F(MarkupLayoutTest, WrappedLinkGivesTwoAreasWithOneTarget) {
  SetField(W("Read our delivery") + 2);
  Layout.Write("Read ");
  Layout.WriteURL("our delivery terms", "https://www.tessaline.com/terms");
  const auto& items = Layout.GetItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].Kind, kMarkupPlainItem);
  EXPECT_EQ(items[1].Kind, kMarkupLinkItem);
  EXPECT_EQ(items[1].Text, "our delivery ");
  EXPECT_EQ(items[1].Y, 0);
  EXPECT_EQ(items[2].Kind, kMarkupLinkItem);
  EXPECT_EQ(items[2].Text, "terms");
  EXPECT_EQ(items[2].X, 0);
  EXPECT_EQ(items[2].Y, kLineHeight);
  const auto& areas = Layout.GetLinkAreas();
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0].Target, areas[1].Target);
  // ItemIndex counts all items, plain ones too. "Read " is item 0, so the two pieces of the link
  // are items 1 and 2.
  EXPECT_EQ(areas[0].ItemIndex, 1);
  EXPECT_EQ(areas[1].ItemIndex, 2);
  // Each area covers its own piece: a point on the second line finds the second area.
  EXPECT_EQ(Layout.LinkAreaAt(areas[1].Left + 1, areas[1].Top + 1), 1);
  EXPECT_EQ(Layout.LinkAreaAt(areas[0].Left, areas[0].Top), 0);  // bounds inclusive
  EXPECT_EQ(Layout.LinkAreaAt(areas[0].Right, areas[0].Bottom), 0);
  // LinkAreaAt returns an index into GetLinkAreas, and -1 where no area is hit. Right itself still
  // belongs to the area, so the first miss is one pixel further.
  EXPECT_EQ(Layout.LinkAreaAt(areas[0].Right + 1, areas[0].Top), -1);
}

TEST_F(MarkupLayoutTest, MalformedElementsShowNothingAndTargetsAreTrimmed) {
  SetField(400);
  // The first element has an unknown letter and the second has no separator, so both vanish whole,
  // "skip" included. The literal is split because a hex escape takes in every hex digit that
  // follows: "\x03b" would be one character.
  Layout.SetContent("a\x01X\x02skip\x03" "b\x01H\x03" "c");
  std::vector<AnsiString> texts;
  for (const auto& item : Layout.GetItems()) texts.push_back(item.Text);
  EXPECT_EQ(texts, (std::vector<AnsiString>{"a", "b", "c"}));
  EXPECT_TRUE(Layout.GetLinkAreas().empty());

  // Blanks and tabs around the target are dropped before it is stored.
  Layout.SetContent("\x01H \t https://x.example/a \x02go\x03");
  ASSERT_EQ(Layout.GetLinkAreas().size(), 1u);
  EXPECT_EQ(Layout.GetLinkAreas()[0].Target, "https://x.example/a");

  // A link without a target is plain text.
  Layout.SetContent("\x01H  \x02plain\x03");
  ASSERT_EQ(Layout.GetItems().size(), 1u);
  EXPECT_EQ(Layout.GetItems()[0].Kind, kMarkupPlainItem);
  EXPECT_TRUE(Layout.GetLinkAreas().empty());
}

TEST_F(MarkupLayoutTest, ExtractTagInfo) {
  // Caption and target are filled together or not at all: a wrong letter or a missing separator
  // leaves both empty, while a missing closing byte does no harm.
  struct Case {
    const char* element;
    const char* caption;
    const char* target;
  } cases[] = {
      {"\x01Hhttp://a\x02" "cap\x03", "cap", "http://a"},
      {"\x01Hhttp://a\x02" "cap", "cap", "http://a"},  // cut off at the end of the text
      {"\x01Hhttp://a\x02\x03", "", "http://a"},
      {"\x01H\x02\x03", "", ""},
      {"\x01H", "", ""},
      {"\x01Zhttp://a\x02" "cap\x03", "", ""},
      {"\x01Hhttp://a no separator\x03", "", ""},
  };
  for (const Case& c : cases) {
    const TTagInfo info = CTextMarkupLayout::ExtractTagInfo(c.element);
    EXPECT_EQ(info.Caption, c.caption) << "case " << (&c - cases);
    EXPECT_EQ(info.Target, c.target) << "case " << (&c - cases);
  }
}

TEST_F(MarkupLayoutTest, CentringShiftsEachLineAndItsLinkAreas) {
  // The field is barely wider than the first line, so that line stays whole and the shorter second
  // one gets a clearly different shift.
  const int field = W("Order now by mail") + 2;
  SetField(field, 4);
  Layout.SetAlignment(taCenter);
  Layout.Write("Order now by ");
  Layout.WriteURL("mail", "mailto:orders@tessaline.com");
  Layout.Write("\nor on the web");
  const auto& items = Layout.GetItems();
  // First line: "Order now by ", the link and the invisible line break; second line: the rest,
  // centred alone.
  ASSERT_EQ(items.size(), 4u);
  // This break comes directly after a link, with no text before it in its run, so it becomes an
  // item of its own. Its zero width keeps it out of the sum for centring.
  EXPECT_EQ(items[2].Text, "\n");
  EXPECT_EQ(items[2].Width, 0);
  const int firstLine = items[0].Width + items[1].Width;
  EXPECT_EQ(items[0].X, (field - firstLine) / 2);
  EXPECT_EQ(items[1].X, items[0].X + items[0].Width);
  EXPECT_EQ(items[3].Y, kLineHeight);
  EXPECT_EQ(items[3].X, (field - items[3].Width) / 2);
  ASSERT_EQ(Layout.GetLinkAreas().size(), 1u);
  const THyperLinkArea& area = Layout.GetLinkAreas()[0];
  EXPECT_EQ(area.Left, items[1].X + 4);
  EXPECT_EQ(area.Right, items[1].X + 4 + items[1].Width);
  EXPECT_EQ(Layout.LinkAreaAt(area.Left + 1, area.Top + 1), 0);

  // Any other alignment leaves the lines at the left.
  Layout.SetAlignment(taRightJustify);
  EXPECT_EQ(Layout.GetItems()[0].X, 0);
  EXPECT_EQ(Layout.GetLinkAreas()[0].Left, Layout.GetItems()[1].X + 4);
}

TEST_F(MarkupLayoutTest, RecommendedHeightIsTheLastLinePlusTheFrame) {
  TMarkupFrame frame;
  frame.BorderWidth = 10;
  Layout.SetPanelSize(300, 50, frame);
  Layout.SetContent("first\nsecond\nthird");
  // The last line's top, 28, plus its height, 14, plus the border twice gives 62. The panel's
  // present height of 50 plays no part.
  EXPECT_EQ(Layout.RecommendedPanelHeight(), 2 * kLineHeight + kLineHeight + 2 * 10);

  frame.OuterBevel = true;
  frame.InnerBevel = true;
  frame.BevelWidth = 2;
  frame.SingleBorder = true;
  Layout.SetPanelSize(300, 50, frame);
  // Border 10 and two bevels of 2 make 14 on each side. The single border is not part of this
  // offset; it takes 4 from the whole width, leaving 300 - 28 - 4 = 268.
  EXPECT_EQ(Layout.GetTextOffset(), 14);
  EXPECT_EQ(Layout.GetTextFieldWidth(), 300 - 28 - 4);
  EXPECT_EQ(Layout.RecommendedPanelHeight(), 3 * kLineHeight + 2 * 14 + 4);

  // An empty text needs only the frame.
  Layout.ClearText();
  EXPECT_EQ(Layout.RecommendedPanelHeight(), 2 * 14 + 4);
}

TEST_F(MarkupLayoutTest, ItemsBelowTheFieldStillExist) {
  SetField(300, 0, kLineHeight + 3);
  Layout.SetContent("one\ntwo\n\x01Hhttps://x.example\x02three\x03");
  // The breaks here follow plain text and make no items of their own, so three lines give three
  // items. The field has room for one line only, yet the link on the third still gets its area.
  EXPECT_EQ(Layout.GetItems().size(), 3u);
  ASSERT_EQ(Layout.GetLinkAreas().size(), 1u);
  EXPECT_EQ(Layout.GetLinkAreas()[0].Top, 2 * kLineHeight);
}

TEST_F(MarkupLayoutTest, LinesRoundTrip) {
  Layout.SetLines({"first", "", "third"});
  // Lines are joined with CR LF, which the layout counts as one break, so the empty string in the
  // middle becomes one empty line.
  EXPECT_EQ(Layout.GetMarkup(), "first\r\n\r\nthird");
  EXPECT_EQ(Layout.GetLines(), (std::vector<AnsiString>{"first", "", "third"}));
  // Trailing empty lines go with the trailing line break.
  Layout.SetLines({"only", "", ""});
  EXPECT_EQ(Layout.GetMarkup(), "only");
}

TEST(MarkupLinkTargets, OnlyWebAndMailLinksOpen) {
  struct Case {
    const char* target;
    bool opens;
  } cases[] = {
      {"http://www.tessaline.com", true},
      {"HTTPS://www.tessaline.com/download", true},
      {"mailto:orders@tessaline.com", true},
      {"https://", false},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"javascript:alert(1)", false},
      {"www.tessaline.com", false},
      {"-e evil", false},
      {"https://x.example/\nrm", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOpenableLinkTarget(c.target), c.opens) << c.target;
}

}  // namespace
