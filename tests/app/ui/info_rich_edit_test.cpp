// The rich-text read-out as a window: Arial 10 from the start (Liberation Sans through
// fontconfig), formatting of a selection in a shown view or of the text written next, lines
// inserted and deleted with their formats, bullets and indents, and the bold line on screen.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QWidget>

#include "app/ui/info_rich_edit.h"

namespace {

QTextCharFormat CharsOfLine(const CInfoREView& view, int line) {
  const QTextBlock block = view.document()->findBlockByNumber(line);
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::NextCharacter);
  return cursor.charFormat();
}

bool IsBold(const CInfoREView& view, int line) { return CharsOfLine(view, line).fontWeight() >= QFont::Bold; }

// Selects characters [from, to) of one line in the view's own cursor.
void Select(CInfoREView& view, int line, int from, int to) {
  const int start = view.document()->findBlockByNumber(line).position();
  QTextCursor cursor(view.document());
  cursor.setPosition(start + from);
  cursor.setPosition(start + to, QTextCursor::KeepAnchor);
  view.setTextCursor(cursor);
}

}  // namespace

TEST(InfoREView, TextWrittenRightAfterConstructionIsArial10) {
  CInfoREView view;  // no parent window yet
  view.AddLine("Fabricator information");
  const QTextCharFormat chars = CharsOfLine(view, 0);
  EXPECT_EQ(chars.fontFamilies().toStringList(), QStringList{"Arial"});
  EXPECT_EQ(chars.fontPointSize(), 10);
  EXPECT_FALSE(IsBold(view, 0));
  EXPECT_EQ(view.font().family(), "Arial");
  EXPECT_EQ(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // The system serves Arial by the metric-compatible Liberation Sans.
  EXPECT_EQ(QFontInfo(view.font()).family(), "Liberation Sans");
}

TEST(InfoREView, BoldGoesToTheSelectionOfAShownViewElseToTheTextWrittenNext) {
  QWidget window;
  auto* view = new CInfoREView(&window);
  window.resize(400, 200);
  view->resize(400, 200);
  window.show();
  view->AddLine("alpha beta");
  view->AddLine("gamma");

  Select(*view, 0, 6, 10);
  view->SetBold(true);
  EXPECT_FALSE(IsBold(*view, 0));  // "a" of alpha
  QTextCursor beta(view->document()->findBlockByNumber(0));
  beta.setPosition(beta.position() + 8);
  EXPECT_GE(beta.charFormat().fontWeight(), QFont::Bold);
  EXPECT_FALSE(IsBold(*view, 1));
  EXPECT_LT(view->NextCharFormat().fontWeight(), QFont::Bold);  // the next text stays plain

  view->SetFontSize(14);
  EXPECT_EQ(beta.charFormat().fontPointSize(), 14);
  EXPECT_EQ(view->NextCharFormat().fontPointSize(), 10);

  // Without a selection the text written next changes.
  view->setTextCursor(QTextCursor(view->document()));
  view->SetBold(true);
  view->AddLine("delta");
  EXPECT_TRUE(IsBold(*view, 2));
  EXPECT_FALSE(IsBold(*view, 1));

  // A view without a parent window formats the text written next even with a selection.
  CInfoREView loose;
  loose.AddLine("one");
  Select(loose, 0, 0, 3);
  loose.SetBold(true);
  EXPECT_FALSE(IsBold(loose, 0));
  loose.AddLine("two");
  EXPECT_TRUE(IsBold(loose, 1));
}

TEST(InfoREView, LinesComeAndGoWithTheirFormats) {
  CInfoREView view;
  view.DeleteLine(0);  // an empty view: nothing happens
  EXPECT_EQ(view.GetLineCount(), 0);
  view.AddLine("");
  EXPECT_EQ(view.GetLineCount(), 1);  // an empty line is a line
  view.DeleteLine(0);
  EXPECT_EQ(view.GetLineCount(), 0);

  view.AddBoldLine("Title");
  view.AddLine("body\nmore");
  view.InsertLine(0, "first");
  EXPECT_EQ(view.GetText(), "first\nTitle\nbody\nmore\n");
  EXPECT_TRUE(IsBold(view, 1));
  EXPECT_FALSE(IsBold(view, 0));

  view.DeleteLine(0);  // the title moves up and stays bold
  EXPECT_EQ(view.GetLine(0), "Title");
  EXPECT_TRUE(IsBold(view, 0));
  view.DeleteLine(1);
  EXPECT_EQ(view.GetText(), "Title\nmore\n");
  EXPECT_FALSE(IsBold(view, 1));
  view.DeleteLine(5);  // outside the lines
  EXPECT_EQ(view.GetLineCount(), 2);

  view.SetText("a\nb\n");
  EXPECT_EQ(view.GetLineCount(), 2);
  view.Clear();
  EXPECT_EQ(view.GetLineCount(), 0);
  EXPECT_EQ(view.GetText(), "");
}

TEST(InfoREView, BulletsAndIndentsOfTheParagraphsWrittenNext) {
  CInfoREView view;
  view.AddLine("Needed taps:");
  const int first = view.GetFirstIndent();
  const int left = view.GetLeftIndent();
  view.SetFirstIndent(60);
  view.SetLeftIndent(20);
  view.SetNumbering(true);
  view.AddLine("M3 x 0.5");
  view.AddLine("M4 x 0.7");
  view.SetNumbering(false);
  view.SetFirstIndent(first);
  view.SetLeftIndent(left);
  view.AddLine("end");

  const QTextBlock heading = view.document()->findBlockByNumber(0);
  const QTextBlock tap = view.document()->findBlockByNumber(1);
  const QTextBlock nextTap = view.document()->findBlockByNumber(2);
  const QTextBlock end = view.document()->findBlockByNumber(3);
  EXPECT_EQ(heading.textList(), nullptr);
  ASSERT_NE(tap.textList(), nullptr);
  EXPECT_EQ(tap.textList(), nextTap.textList());  // one list of two bullets
  EXPECT_EQ(tap.textList()->format().style(), QTextListFormat::ListDisc);
  EXPECT_EQ(end.textList(), nullptr);
  const double pixelsPerPoint = view.logicalDpiX() / 72.0;
  EXPECT_DOUBLE_EQ(tap.blockFormat().leftMargin(), 80 * pixelsPerPoint);
  EXPECT_DOUBLE_EQ(tap.blockFormat().textIndent(), -20 * pixelsPerPoint);
  EXPECT_DOUBLE_EQ(end.blockFormat().leftMargin(), 0);
  EXPECT_EQ(view.GetFirstIndent(), 0);
}

TEST(InfoREView, ABoldLineIsDrawnHeavierThanThePlainOne) {
  QWidget window;
  auto* view = new CInfoREView(&window);
  window.resize(420, 160);
  view->resize(420, 160);
  view->setFrameStyle(0);
  view->AddLine("Quantity of tools to be made: 1");
  view->AddBoldLine("Quantity of tools to be made: 1");
  window.show();
  QApplication::processEvents();

  const QImage shot = view->viewport()->grab().toImage();
  const QTextDocument* doc = view->document();
  auto darkPixels = [&](int line) {
    const QRectF box = doc->documentLayout()->blockBoundingRect(doc->findBlockByNumber(line));
    int count = 0;
    for (int y = static_cast<int>(box.top()); y < static_cast<int>(box.bottom()) && y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (qGray(shot.pixel(x, y)) < 128) ++count;
    return count;
  };
  const int plain = darkPixels(0);
  const int bold = darkPixels(1);
  EXPECT_GT(plain, 50);             // the text is there
  EXPECT_GT(bold, plain * 11 / 10);  // and the bold line visibly heavier
}
