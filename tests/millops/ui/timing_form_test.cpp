// The operation timing window: the explanation texts split into the memo's lines, its caption,
// button and memo font.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include "millops/ui/mill_operations_timing_form.h"

namespace {

TEST(TimingLinesTest, LineFeedsSplitTheTextAndALastOneAddsNothing) {
  const struct {
    std::string Text;
    QStringList Lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\nb\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTimingLines(c.Text), c.Lines) << c.Text;
}

TEST(TimingFormTest, ShowsItsCaptionAndCloseButton) {
  TMillOperationsTimingForm form;
  EXPECT_EQ(form.windowTitle(), "Mill operation detailed timing");
  EXPECT_EQ(form.CloseBtn->text(), "Close");
  EXPECT_EQ(form.Memo->font().pixelSize(), 15);
  form.ShowZoneTiming(nullptr);
  EXPECT_TRUE(form.Memo->toPlainText().isEmpty());
}

}  // namespace
