/*
 * Checks turning delimited text into items and back, through TCSVString and through the free
 * functions. TCSVString is fed from either side, a text or a list, and edited in between, so its
 * text and its items have to agree after each change. The comma-list helpers are checked apart,
 * because they drop empty items where TCSVString keeps them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/delimited_strings.h"
#include "foundation/exceptions.h"

namespace {

using V = std::vector<std::string>;

TEST(TCSVString, SplitAndJoinKeepEmptyItems) {
  struct Case { const char* text; V items; } cases[] = {
      {"a;;b", {"a", "", "b"}}, {"", {""}}, {"a;", {"a", ""}}, {";", {"", ""}}, {"x", {"x"}},
  };
  for (const auto& c : cases) {
    TCSVString csv(c.text);
    // There is one item more than there are delimiters, so "" is one empty item and "a;" is two.
    // That makes joining the exact reverse of splitting.
    EXPECT_EQ(csv.GetStrings(), c.items) << c.text;
    TCSVString joined;
    joined.ListToCSVString(c.items);
    EXPECT_EQ(joined.GetCSVString(), c.text);
    EXPECT_EQ(SplitDelimited(c.text), c.items) << c.text;
    EXPECT_EQ(JoinDelimited(c.items), c.text);
  }
  EXPECT_EQ(SplitDelimited("a,b;c", ","), (V{"a", "b;c"}));
  EXPECT_EQ(JoinDelimited({"a", "b"}, ","), "a,b");
}

TEST(TCSVString, DeletingTheOnlyEmptyItemLeavesOneEmptyItem) {
  TCSVString csv("");
  // A list without items would join to "", which splits into one empty item again.
  csv.Delete(0);
  EXPECT_EQ(csv.GetCSVString(), "");
  EXPECT_EQ(csv.GetStrings(), V{""});
}

TEST(TCSVString, FindAddDelete) {
  TCSVString csv("x;abc;y");
  // Starting at -5 shows that a miss really writes -1.
  std::int32_t index = -5;
  EXPECT_TRUE(csv.Contains("ABC"));
  EXPECT_TRUE(csv.Find("ABC", index));
  EXPECT_EQ(index, 1);
  // Case is ignored, but the whole item must match: "ab" does not find "abc".
  EXPECT_FALSE(csv.Find("ab", index));
  EXPECT_EQ(index, -1);

  TCSVString list("x;y");
  list.Add("z");
  EXPECT_EQ(list.GetCSVString(), "x;y;z");
  list.Delete(0);
  EXPECT_EQ(list.GetCSVString(), "y;z");
  list.SetCSVString("p;q");  // a new text is split again
  EXPECT_EQ(list.GetStrings(), (V{"p", "q"}));
  try {
    list.Delete(2);
    FAIL() << "no throw";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (2)");
  }
  EXPECT_EQ(list.GetCSVString(), "p;q");
}

TEST(TCSVString, OtherDelimiter) {
  TCSVString csv("1,2,,3");
  // The text was given before the delimiter changed, yet its items follow the new one.
  csv.SetDelimiter(",");
  EXPECT_EQ(csv.GetStrings(), (V{"1", "2", "", "3"}));
  csv.Add("4");
  EXPECT_EQ(csv.GetCSVString(), "1,2,,3,4");
}

TEST(CommaLists, SplitToUpperItemsAndIntLists) {
  std::vector<AnsiString> items{"stale"};
  // Items are trimmed first and dropped if nothing remains. The old content of the vector is
  // replaced, not extended.
  SplitToUpperItems(" mill, ,laser ,,", items, ",");
  EXPECT_EQ(items, (V{"MILL", "LASER"}));
  SplitToUpperItems("\tlathe\r\n", items, ",");
  EXPECT_EQ(items, (V{"LATHE"}));
  SplitToUpperItems("", items, ",");
  EXPECT_TRUE(items.empty());

  EXPECT_EQ(IntsToCommaList({3, 10, -1}), "3,10,-1");
  EXPECT_EQ(IntsToCommaList({}), "");
  AnsiString text;
  AppendToCommaList(text, "a");
  AppendToCommaList(text, "b");
  EXPECT_EQ(text, "a,b");
}

}  // namespace
