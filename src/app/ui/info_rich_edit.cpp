/*
 * Gives a QTextEdit a line-based interface: lines are document blocks, read, inserted and deleted
 * by number. The formatting setters work on the selection when there is one and the view has a
 * parent; otherwise they change FNextChars and FNextParagraph, the formats given to lines inserted
 * later. So a caller adding lines sets the format first and then inserts. FEmpty records that
 * there are no lines at all, which the document itself cannot express because it keeps at least
 * one block.
 */
#include "app/ui/info_rich_edit.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

namespace {

// The indents as written, in points, kept with each paragraph so that they read back exactly.
constexpr int kFirstIndentProperty = QTextFormat::UserProperty + 1;
constexpr int kLeftIndentProperty = QTextFormat::UserProperty + 2;

QString ToQ(const AnsiString& text) { return QString::fromStdString(text); }

// Reads the indents from the custom properties, not the margins; intProperty gives 0 for a
// paragraph that never got them.
TInfoParagraphAttributes ParagraphOf(const QTextBlock& block) {
  TInfoParagraphAttributes attributes;
  const QTextBlockFormat format = block.blockFormat();
  attributes.Numbering = block.textList() != nullptr;
  attributes.FirstIndent = format.intProperty(kFirstIndentProperty);
  attributes.LeftIndent = format.intProperty(kLeftIndentProperty);
  return attributes;
}

}  // namespace

CInfoREView::CInfoREView(QWidget* parent) : QTextEdit(parent) {
  // A font of its own, not the parent's: Arial 10, which fontconfig serves as Liberation Sans.
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(10);
  setFont(font);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Reports line their columns up with blanks: long lines scroll instead of wrapping.
  setLineWrapMode(QTextEdit::NoWrap);
  FNextChars.setFontFamilies({QStringLiteral("Arial")});
  FNextChars.setFontPointSize(10);
  FNextChars.setFontWeight(QFont::Normal);
}

// An empty document still has one block. With FEmpty set it counts as 0 lines, without it as one
// empty line; once the document holds text, its lines count whatever FEmpty says.
bool CInfoREView::HasNoLines() const { return FEmpty && document()->isEmpty(); }

std::int32_t CInfoREView::GetLineCount() const { return HasNoLines() ? 0 : document()->blockCount(); }

AnsiString CInfoREView::GetLine(std::int32_t index) const {
  if (index < 0 || index >= GetLineCount()) return AnsiString();
  return document()->findBlockByNumber(index).text().toStdString();
}

void CInfoREView::Clear() {
  clear();
  FEmpty = true;
}

bool CInfoREView::FormatsSelection() const { return parentWidget() != nullptr && textCursor().hasSelection(); }

void CInfoREView::MergeChars(const QTextCharFormat& format) {
  if (FormatsSelection()) {
    // The cursor is a copy, but merging through it edits the shared document; properties the
    // format does not set are kept, so bold leaves the font name alone.
    QTextCursor cursor = textCursor();
    cursor.mergeCharFormat(format);
  } else {
    FNextChars.merge(format);
  }
}

void CInfoREView::SetBold(bool on) {
  QTextCharFormat format;
  format.setFontWeight(on ? QFont::Bold : QFont::Normal);
  MergeChars(format);
}

void CInfoREView::SetFontName(const AnsiString& name) {
  QTextCharFormat format;
  format.setFontFamilies({ToQ(name)});
  MergeChars(format);
}

void CInfoREView::SetFontSize(std::int32_t points) {
  QTextCharFormat format;
  format.setFontPointSize(points);
  MergeChars(format);
}

// A point is 1/72 inch: at 96 dpi 12 points make 16 pixels.
double CInfoREView::PointsToPixels(std::int32_t points) const { return points * logicalDpiX() / 72.0; }

namespace {

// Gives the paragraph at the cursor the attributes: bullets join the list of the paragraph
// before when that has one.
void ApplyParagraphAt(QTextCursor& cursor, const TInfoParagraphAttributes& attributes, double pixelsPerPoint) {
  QTextBlockFormat format = cursor.blockFormat();
  // The first line starts at FirstIndent and the paragraph's body LeftIndent further in. With 10
  // and 20 at 96 dpi the margin is 40 pixels and the text indent about -26.7, so the first line
  // starts at about 13.3.
  format.setLeftMargin((attributes.FirstIndent + attributes.LeftIndent) * pixelsPerPoint);
  format.setTextIndent(-attributes.LeftIndent * pixelsPerPoint);
  format.setProperty(kFirstIndentProperty, attributes.FirstIndent);
  format.setProperty(kLeftIndentProperty, attributes.LeftIndent);
  cursor.setBlockFormat(format);
  QTextBlock block = cursor.block();
  QTextList* list = block.textList();
  if (attributes.Numbering && list == nullptr) {
    QTextBlock previous = block.previous();
    if (previous.isValid() && previous.textList() != nullptr)
      previous.textList()->add(block);
    else
      cursor.createList(QTextListFormat::ListDisc);
  } else if (!attributes.Numbering && list != nullptr) {
    // remove adds the list's indent to the paragraph to hold its place, so the indent is cleared
    // afterwards.
    list->remove(block);
    QTextBlockFormat plain = cursor.blockFormat();
    plain.setIndent(0);
    cursor.setBlockFormat(plain);
  }
}

}  // namespace

void CInfoREView::ApplyParagraph() {
  if (!FormatsSelection()) return;
  const QTextCursor selection = textCursor();
  // The paragraph holding the end position is included, even when the selection ends at its very
  // start.
  const QTextBlock last = document()->findBlock(selection.selectionEnd());
  for (QTextBlock block = document()->findBlock(selection.selectionStart()); block.isValid();
       block = block.next()) {
    QTextCursor cursor(block);
    ApplyParagraphAt(cursor, FNextParagraph, PointsToPixels(1));
    if (block == last) break;
  }
}

void CInfoREView::SetNumbering(bool on) {
  if (!FormatsSelection()) {
    FNextParagraph.Numbering = on;
    return;
  }
  // Each selected paragraph keeps its indents.
  const TInfoParagraphAttributes saved = FNextParagraph;
  FNextParagraph = ParagraphOf(textCursor().block());
  FNextParagraph.Numbering = on;
  ApplyParagraph();
  // FNextParagraph only carried the values to ApplyParagraph; restoring it keeps the format of
  // later lines unchanged by work on a selection.
  FNextParagraph = saved;
}

void CInfoREView::SetFirstIndent(std::int32_t value) {
  if (!FormatsSelection()) {
    FNextParagraph.FirstIndent = value;
    return;
  }
  const TInfoParagraphAttributes saved = FNextParagraph;
  FNextParagraph = ParagraphOf(textCursor().block());
  FNextParagraph.FirstIndent = value;
  ApplyParagraph();
  FNextParagraph = saved;
}

void CInfoREView::SetLeftIndent(std::int32_t value) {
  if (!FormatsSelection()) {
    FNextParagraph.LeftIndent = value;
    return;
  }
  const TInfoParagraphAttributes saved = FNextParagraph;
  FNextParagraph = ParagraphOf(textCursor().block());
  FNextParagraph.LeftIndent = value;
  ApplyParagraph();
  FNextParagraph = saved;
}

std::int32_t CInfoREView::GetFirstIndent() const {
  return FormatsSelection() ? ParagraphOf(textCursor().block()).FirstIndent : FNextParagraph.FirstIndent;
}

std::int32_t CInfoREView::GetLeftIndent() const {
  return FormatsSelection() ? ParagraphOf(textCursor().block()).LeftIndent : FNextParagraph.LeftIndent;
}

// index runs from 0 to GetLineCount(), the latter appending; with no lines it is ignored and the
// block that is already there takes the text.
void CInfoREView::InsertSingleLine(std::int32_t index, const AnsiString& text) {
  QTextDocument* doc = document();
  QTextCursor cursor(doc);
  if (HasNoLines()) {
    cursor.setBlockCharFormat(FNextChars);
    FEmpty = false;
  } else if (index == 0) {
    // The first line moves down with its own formats; the new line takes the empty first block.
    const QTextBlock first = doc->firstBlock();
    cursor.insertBlock(first.blockFormat(), first.charFormat());
    cursor.setPosition(0);
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setBlockCharFormat(FNextChars);
  } else {
    cursor.setPosition(doc->findBlockByNumber(index - 1).position());
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertBlock(QTextBlockFormat(), FNextChars);
  }
  cursor.insertText(ToQ(text), FNextChars);
  ApplyParagraphAt(cursor, FNextParagraph, PointsToPixels(1));
}

// index must name an existing line. Deleting the last remaining one goes through Clear, so that
// the count drops to 0 and not to one empty line.
void CInfoREView::DeleteSingleLine(std::int32_t index) {
  QTextDocument* doc = document();
  if (doc->blockCount() == 1) {
    Clear();
    return;
  }
  QTextCursor cursor(doc);
  const QTextBlock block = doc->findBlockByNumber(index);
  if (index == 0) {
    // The second line becomes the first and keeps its formats.
    const QTextBlock next = block.next();
    // Copied before the removal, because afterwards the second line is no longer a block of its
    // own.
    const QTextBlockFormat format = next.blockFormat();
    const QTextCharFormat chars = next.charFormat();
    cursor.setPosition(block.position());
    cursor.setPosition(next.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.setBlockFormat(format);
    cursor.setBlockCharFormat(chars);
  } else {
    // From the end of the line before, so that the line before keeps its formats.
    const QTextBlock previous = block.previous();
    // A block's length counts its separator. For lines "ab", "cde", "f" the range is 2 to 6, the
    // separator after "ab" plus "cde", which leaves "ab" and "f".
    cursor.setPosition(previous.position() + previous.length() - 1);
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
}
