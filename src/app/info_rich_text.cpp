/*
 * Turns text into separate lines and keeps them with their attributes. The CInfoRE methods split
 * text and check positions, then hand single lines to the virtual InsertSingleLine and
 * DeleteSingleLine, which CInfoLineBuffer carries out on a vector without checking the index
 * again.
 */
#include "app/info_rich_text.h"

#include "foundation/assertion.h"

std::vector<AnsiString> SplitInfoLines(const AnsiString& text) {
  // Starting with one empty line means "a\r\n\r\nb" gives "a", "" and "b".
  std::vector<AnsiString> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

void CInfoRE::AddLine(const AnsiString& text) { InsertLine(GetLineCount(), text); }

void CInfoRE::AddBoldLine(const AnsiString& text) {
  SetBold(true);
  AddLine(text);
  SetBold(false);
}

void CInfoRE::InsertLine(std::int32_t index, const AnsiString& text) {
  if (index < 0 || index > GetLineCount()) return;
  // The index moves on with each piece, so "a\nb" inserted at 2 lands at 2 and 3 in order.
  for (const AnsiString& line : SplitInfoLines(text)) InsertSingleLine(index++, line);
}

void CInfoRE::DeleteLine(std::int32_t index) {
  if (index < 0 || index >= GetLineCount()) return;
  DeleteSingleLine(index);
}

AnsiString CInfoRE::GetText() const {
  AnsiString text;
  const std::int32_t count = GetLineCount();
  for (std::int32_t i = 0; i < count; ++i) {
    text += GetLine(i);
    text += '\n';
  }
  return text;
}

void CInfoRE::SetText(const AnsiString& text) {
  Clear();
  // Splitting an empty text would give one empty line; returning here leaves none.
  if (text.empty()) return;
  std::vector<AnsiString> lines = SplitInfoLines(text);
  // "a\n" is one line, as the lines of GetText come back.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  std::int32_t index = 0;
  for (const AnsiString& line : lines) InsertSingleLine(index++, line);
}

AnsiString CInfoLineBuffer::GetLine(std::int32_t index) const { return GetLineRecord(index).Text; }

const CInfoLineBuffer::TLine& CInfoLineBuffer::GetLineRecord(std::int32_t index) const {
  ZASSERT_TEXT(index >= 0 && index < GetLineCount(), "Index >= 0 && Index < Lines->Count");
  return FLines[static_cast<std::size_t>(index)];
}

void CInfoLineBuffer::InsertSingleLine(std::int32_t index, const AnsiString& text) {
  // Stores copies of the current attributes, so later setter calls do not change lines already
  // written.
  FLines.insert(FLines.begin() + index, TLine{text, FChars, FParagraph});
}

void CInfoLineBuffer::DeleteSingleLine(std::int32_t index) { FLines.erase(FLines.begin() + index); }
