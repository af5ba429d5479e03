// The rich-text read-out without a window: lines split at line breaks, inserted and deleted by
// index, the whole text read back and replaced, and the attributes each line is written with.
#include <gtest/gtest.h>

#include "app/info_rich_text.h"
#include "foundation/assertion.h"

namespace {

std::vector<AnsiString> Lines(const CInfoRE& view) {
  std::vector<AnsiString> lines;
  for (std::int32_t i = 0; i < view.GetLineCount(); ++i) lines.push_back(view.GetLine(i));
  return lines;
}

}  // namespace

TEST(InfoLineBuffer, LinesSplitAtEveryKindOfLineBreak) {
  struct Case {
    const char* Text;
    std::vector<AnsiString> Lines;
  } cases[] = {
      {"", {""}},
      {"one", {"one"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\rc", {"a", "b", "c"}},
      {"a\n", {"a", ""}},
      {"\n\n", {"", "", ""}},
  };
  for (const Case& c : cases) {
    CInfoLineBuffer view;
    view.AddLine(c.Text);
    EXPECT_EQ(Lines(view), c.Lines) << c.Text;
  }
}

TEST(InfoLineBuffer, InsertAndDeleteByIndex) {
  CInfoLineBuffer view;
  view.DeleteLine(0);  // nothing to delete
  EXPECT_EQ(view.GetLineCount(), 0);
  view.AddLine("first");
  view.AddLine("last");
  view.InsertLine(1, "middle\nmore");
  view.InsertLine(0, "top");
  view.InsertLine(6, "far away");  // beyond the end: nothing
  view.InsertLine(-1, "before");
  EXPECT_EQ(Lines(view), (std::vector<AnsiString>{"top", "first", "middle", "more", "last"}));
  view.InsertLine(5, "end");
  view.DeleteLine(2);
  view.DeleteLine(7);
  view.DeleteLine(-1);
  EXPECT_EQ(Lines(view), (std::vector<AnsiString>{"top", "first", "more", "last", "end"}));

  // The text comes back line by line and goes in again without an extra empty line.
  EXPECT_EQ(view.GetText(), "top\nfirst\nmore\nlast\nend\n");
  view.SetText(view.GetText());
  EXPECT_EQ(view.GetLineCount(), 5);
  view.SetText("x\r\ny");
  EXPECT_EQ(Lines(view), (std::vector<AnsiString>{"x", "y"}));
  view.SetText("");
  EXPECT_EQ(view.GetLineCount(), 0);

  ScopedThrowingAssertions assertions;
  EXPECT_THROW(view.GetLine(0), EAssertionFailed);
}

TEST(InfoLineBuffer, LinesKeepTheAttributesTheyWereWrittenWith) {
  CInfoLineBuffer view;
  EXPECT_EQ(view.CurrentChars(), (TInfoCharAttributes{"Arial", 10, false}));
  view.AddLine("plain");
  view.AddBoldLine("title");
  view.SetFontName("Courier New");
  view.SetFontSize(8);
  view.SetNumbering(true);
  view.SetFirstIndent(60);
  view.SetLeftIndent(20);
  view.AddLine("bullet");
  EXPECT_EQ(view.GetFirstIndent(), 60);
  EXPECT_EQ(view.GetLeftIndent(), 20);

  EXPECT_EQ(view.GetLineRecord(0).Chars, (TInfoCharAttributes{"Arial", 10, false}));
  EXPECT_EQ(view.GetLineRecord(1).Chars, (TInfoCharAttributes{"Arial", 10, true}));
  EXPECT_EQ(view.GetLineRecord(2).Chars, (TInfoCharAttributes{"Courier New", 8, false}));
  EXPECT_EQ(view.GetLineRecord(1).Paragraph, TInfoParagraphAttributes{});
  EXPECT_EQ(view.GetLineRecord(2).Paragraph, (TInfoParagraphAttributes{true, 60, 20}));
  EXPECT_FALSE(view.CurrentChars().Bold);  // a bold line leaves bold off
}
