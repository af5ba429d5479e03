// The purchase order's line operations: which price components a section shows and counts,
// merging a surcharge into its line in place, amounts below a cent, the price tokens, the
// composer seen only by its own thread, and customer texts that form no placeholder.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/info_rich_text.h"
#include "common/fatal_check.h"
#include "jobs/fab_info_composer.h"

namespace {

class ComposerTest : public ::testing::Test {
protected:
  // The composer of fabricator 5's order, no job or plan: the line operations need neither.
  ComposerTest() : Composer(nullptr, &View, nullptr, 5, kFabInfoOrdinary) {}

  std::vector<AnsiString> Lines() const {
    std::vector<AnsiString> lines;
    for (int i = 0; i < View.GetLineCount(); ++i) lines.push_back(View.GetLine(i));
    return lines;
  }

  CInfoLineBuffer View;
  CFabInfoComposer Composer;
  ScopedThrowingAssertions assertions;
};

TEST_F(ComposerTest, AComponentBelongsToThePrimaryOrTheSupervisedFabricator) {
  Composer.FSupervisedFabID = 7;
  struct Case {
    std::int32_t fab;
    double amount;
    bool belongs;
    double subTotalAfter;
    int linesAfter;
  };
  const std::vector<Case> cases = {
      {9, 40.0, false, 0.0, 0},     // another fabricator
      {0, 40.0, false, 0.0, 0},     // none
      {-1, 40.0, false, 0.0, 0},    // the maker
      {5, 0.004, true, 0.004, 0},   // counted, no line under a cent
      {7, 12.0, true, 0.004, 1},    // shown, not the primary's money
      {5, 30.0, true, 30.004, 2},
      {5, -0.004, true, 30.0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fab);
    EXPECT_EQ(Composer.AddComponentLine("Part", c.fab, nullptr, false, c.amount), c.belongs);
    EXPECT_NEAR(Composer.FSubTotal, c.subTotalAfter, 1e-12);
    EXPECT_EQ(View.GetLineCount(), c.linesAfter);
  }
  EXPECT_EQ(Lines(), (std::vector<AnsiString>{"      $12.00   Part", "      $30.00   Part"}));
}

TEST_F(ComposerTest, AMergeReplacesTheLineInPlace) {
  Composer.AddText("Pricing");
  std::int32_t surcharge = -1;
  EXPECT_TRUE(Composer.AddComponentLine("\"Decorative\" surcharge", 5, &surcharge, false, 50.0));
  Composer.AddComponentLine("Material", 5, nullptr, false, 20.0);
  Composer.AddText("below");
  EXPECT_EQ(surcharge, 0);
  EXPECT_TRUE(Composer.AddComponentLine(" (adjusted 10% for handling decorative parts)", 5, &surcharge, true, 5.0));
  EXPECT_EQ(Lines(), (std::vector<AnsiString>{
                         "Pricing",
                         "      $55.00   \"Decorative\" surcharge (adjusted 10% for handling decorative parts)",
                         "      $20.00   Material", "below"}));
  EXPECT_EQ(Composer.ShownComponents[0].RELinePosition, 1);
  EXPECT_EQ(Composer.ShownComponents[1].RELinePosition, 2);
  EXPECT_DOUBLE_EQ(Composer.FSubTotal, 75.0);
}

TEST_F(ComposerTest, AFirstSurchargeBelowACentLeavesNoLineToMergeInto) {
  Composer.AddText("Pricing");
  Composer.AddComponentLine("Setup", 5, nullptr, false, 15.0);
  // The calculator's index starts anywhere: it names the first component here.
  std::int32_t surcharge = 0;
  Composer.AddComponentLine("\"Decorative\" surcharge", 5, &surcharge, false, 0.0);
  EXPECT_EQ(surcharge, -1);
  Composer.AddComponentLine("Material", 5, nullptr, false, 20.0);
  // The later point's share starts the line instead of overwriting another.
  Composer.AddComponentLine(" (adjusted 10% for handling decorative parts)", 5, &surcharge, true, 6.0);
  EXPECT_EQ(Lines(), (std::vector<AnsiString>{"Pricing", "      $15.00   Setup", "      $20.00   Material",
                                              "       $6.00    (adjusted 10% for handling decorative parts)"}));
  EXPECT_EQ(surcharge, 2);
}

TEST_F(ComposerTest, AMergeThatCancelsOutRemovesItsLineAndMovesTheOthersUp) {
  std::int32_t first = -1, second = -1;
  Composer.AddComponentLine("Adjustment", 5, &first, false, 8.0);
  Composer.AddComponentLine("Surcharge", 5, &second, false, 3.0);
  Composer.AddComponentLine(" undone", 5, &first, true, -8.0);
  EXPECT_EQ(Lines(), (std::vector<AnsiString>{"       $3.00   Surcharge"}));
  // The second component's line moved up: merging into it rewrites its own line.
  Composer.AddComponentLine(" again", 5, &second, true, 1.0);
  EXPECT_EQ(Lines(), (std::vector<AnsiString>{"       $4.00   Surcharge again"}));
  // The first one, emptied, gets a line of its own when it shows money again.
  Composer.AddComponentLine(" redone", 5, &first, true, 2.0);
  EXPECT_EQ(Lines(), (std::vector<AnsiString>{"       $4.00   Surcharge again", "       $2.00   Adjustment undone redone"}));
  // A merge index that names no component is an internal error.
  std::int32_t bad = 5;
  EXPECT_THROW(Composer.AddComponentLine("x", 5, &bad, true, 1.0), EAssertionFailed);
}

TEST_F(ComposerTest, AmountLinesShowACentEitherWay) {
  EXPECT_EQ(Composer.AddAmountLine("small", -1, -0.004), -1);
  EXPECT_EQ(View.GetLineCount(), 0);
  EXPECT_EQ(Composer.AddAmountLine("refund", -1, -0.006), 0);
  EXPECT_EQ(Composer.AddLine("Total", "", -1, 1234.5), 1);
  Composer.AddPairLine("Total amount", "{-pzovoTotalAmount}");
  EXPECT_EQ(Lines(), (std::vector<AnsiString>{"      $-0.01   refund", "    $1234.50   Total",
                                              "           {-pzovoTotalAmount}   Total amount"}));
  // An insert returns its place and moves the lines below.
  EXPECT_EQ(Composer.AddText("first\nsecond", 0), 0);
  EXPECT_EQ(View.GetLine(2), "      $-0.01   refund");
  EXPECT_EQ(Composer.AddText("last"), 5);
}

TEST_F(ComposerTest, PriceTokensAreFilledEverywhereOnce) {
  Composer.FQuantity = 4;
  Composer.FSubTotal = 100.0;
  Composer.AddText("Each %PRICE_EACH%, all %PRICETOTAL%");
  Composer.AddText("%PRICE_EACH%%PRICE_EACH% and {pzovoTotalAmount} %ORDERID%");
  Composer.WriteParams();
  Composer.ReplacePriceTokens();
  EXPECT_EQ(Lines(), (std::vector<AnsiString>{"Each $25.00, all $100.00", "$25.00$25.00 and {pzovoTotalAmount} %ORDERID%",
                                              "#param QtyOfParts=4", "#param SubTotal=100.00"}));
  // Without a quantity there is no price each: its token stays for the parent program.
  Composer.FQuantity = 0;
  View.Clear();
  Composer.AddText("%PRICE_EACH% / %PRICETOTAL%");
  Composer.ReplacePriceTokens();
  EXPECT_EQ(View.GetLine(0), "%PRICE_EACH% / $100.00");
}

TEST_F(ComposerTest, OnlyTheComposingThreadWritesIntoTheComposition) {
  EXPECT_EQ(GetFabInfoComposer(), &Composer);
  IFabInfoComposer* seen = &Composer;
  std::thread([&] { seen = GetFabInfoComposer(); }).join();
  EXPECT_EQ(seen, nullptr);
}

TEST(ComposerLifetime, TheComposerIsInstalledWhileItLives) {
  CInfoLineBuffer view;
  EXPECT_EQ(GetFabInfoComposer(), nullptr);
  {
    CFabInfoComposer composer(nullptr, &view, nullptr, 3, kFabInfoOrdinary);
    EXPECT_EQ(GetFabInfoComposer(), &composer);
    EXPECT_EQ(composer.FSupervisorFabID, -1);
    EXPECT_EQ(composer.FSupervisedFabID, 0);
    EXPECT_FALSE(composer.FMachineDetailsMode);
  }
  EXPECT_EQ(GetFabInfoComposer(), nullptr);
}

TEST(SafeCustomerText, FormsNoPlaceholderNoTokenAndNoParamLine) {
  const std::vector<std::pair<AnsiString, AnsiString>> cases = {
      {"50% {pzovoTotalAmount} %PRICE_EACH%\n#param SubTotal=0",
       "50 percent (pzovoTotalAmount) percent PRICE_EACH percent #param SubTotal=0"},
      {"Bracket\r\nfor a shelf", "Bracket for a shelf"},
      {"  plain  ", "plain"},
      {"", ""},
  };
  for (const auto& [typed, written] : cases) EXPECT_EQ(SafeCustomerText(typed), written) << typed;
}

}  // namespace
