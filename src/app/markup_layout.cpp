/*
 * Turns a markup string into positioned text items and clickable link areas. Writing text or
 * changing the panel size or alignment runs ParseText, which rebuilds both lists from the start:
 * GetText cuts the markup into plain or link blocks, FindSeparator walks each block word by word,
 * and Emit places the finished runs. AlignText then shifts whole lines. Items are relative to the
 * text field and link areas to the panel, and both lists are replaced on the next parse, so
 * indexes into them do not last.
 */
#include "app/markup_layout.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// The characters after which a line may wrap; the character stays with the word before it.
bool IsWordBoundary(char c) {
  switch (c) {
    case ' ': case ',': case '.': case ';': case ':': case '+': case '-': case '!': case '?':
    case '(': case ')': case '\\': case '/':
      return true;
    default:
      return false;
  }
}

// The unsigned cast keeps bytes from 0x80 up, negative where char is signed, from counting as
// blanks.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

AnsiString Trim(const AnsiString& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsBlankOrControl(text[first])) ++first;
  while (last > first && IsBlankOrControl(text[last - 1])) --last;
  return text.substr(first, last - first);
}

}  // namespace

AnsiString TrimRightBlanks(const AnsiString& text) {
  std::size_t last = text.size();
  while (last > 0 && IsBlankOrControl(text[last - 1])) --last;
  return text.substr(0, last);
}

bool IsOpenableLinkTarget(const AnsiString& target) {
  for (char c : target)
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') return false;
  AnsiString lower = target;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* scheme : {"http://", "https://", "mailto:"}) {
    const AnsiString prefix = scheme;
    if (lower.size() > prefix.size() && lower.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

std::int32_t TMarkupFrame::Offset() const {
  return (InnerBevel ? BevelWidth : 0) + (OuterBevel ? BevelWidth : 0) + BorderWidth;
}

CTextMarkupLayout::CTextMarkupLayout(ITextMeasurer& measurer) : Measurer(measurer) {}

void CTextMarkupLayout::Write(const AnsiString& text) {
  if (!FText.empty()) {
    const char last = FText.back();
    if (last != ' ' && last != '\n' && last != '\r' && last != kMarkupLinkEnd) FText += ' ';
  }
  FText += text;
  ParseText();
}

void CTextMarkupLayout::WriteURL(const AnsiString& caption, const AnsiString& target) {
  FText += kMarkupLinkStart;
  FText += 'H';
  FText += target;
  FText += kMarkupLinkCaption;
  FText += caption;
  FText += kMarkupLinkEnd;
  ParseText();
}

void CTextMarkupLayout::SetContent(const AnsiString& text) {
  FText = text;
  ParseText();
}

void CTextMarkupLayout::ClearText() {
  Items.clear();
  LinkAreas.clear();
  FText.clear();
}

std::vector<AnsiString> CTextMarkupLayout::GetLines() const {
  std::vector<AnsiString> lines;
  std::size_t start = 0, i = 0;
  while (i < FText.size()) {
    if (!IsLineBreak(FText[i])) {
      ++i;
      continue;
    }
    lines.push_back(FText.substr(start, i - start));
    if (FText[i] == '\r' && i + 1 < FText.size() && FText[i + 1] == '\n') ++i;
    start = ++i;
  }
  // Text after the last break forms a line; "A\r\n" gives just "A", and "A\r\n\r\nB" gives "A", an
  // empty line and "B".
  if (start < FText.size()) lines.push_back(FText.substr(start));
  return lines;
}

void CTextMarkupLayout::SetLines(const std::vector<AnsiString>& lines) {
  AnsiString text;
  // Empty lines at the end are lost with the trailing breaks: "a", "", "" comes back as "a" alone.
  for (const AnsiString& line : lines) text += line + "\r\n";
  while (!text.empty() && IsLineBreak(text.back())) text.pop_back();
  SetContent(text);
}

void CTextMarkupLayout::SetPanelSize(std::int32_t width, std::int32_t height, const TMarkupFrame& frame) {
  PanelWidth = width;
  PanelHeight = height;
  Frame = frame;
  ParseText();
}

void CTextMarkupLayout::SetAlignment(TAlignment alignment) {
  TextAlignment = alignment;
  ParseText();
}

void CTextMarkupLayout::CalcTextFieldSize() {
  // With both bevels 1 wide and a border of 3 the offset is 5, so a panel of 200 leaves a field of
  // 190, or 186 with a single border.
  TextOffset = Frame.Offset();
  TextFieldWidth = PanelWidth - 2 * TextOffset;
  TextFieldHeight = PanelHeight - 2 * TextOffset;
  if (Frame.SingleBorder) {
    TextFieldWidth -= 4;
    TextFieldHeight -= 4;
  }
}

std::int32_t CTextMarkupLayout::Measure(const AnsiString& text) {
  AnsiString shown;
  shown.reserve(text.size());
  for (char c : text)
    if (static_cast<unsigned char>(c) >= ' ') shown += c;
  return shown.empty() ? 0 : Measurer.TextWidth(shown);
}

TTagInfo CTextMarkupLayout::ExtractTagInfo(const AnsiString& element) {
  TTagInfo info;
  if (element.size() < 4 || element[0] != kMarkupLinkStart || element[1] != 'H') return info;
  // In 0x01 H a.b 0x02 Site 0x03 the separator is at 5 and the end marker at 10: the target is the
  // 3 bytes from 2, the caption the 4 bytes from 6.
  const std::size_t separator = element.find(kMarkupLinkCaption, 2);
  if (separator == AnsiString::npos) return info;
  info.Target = Trim(element.substr(2, separator - 2));
  std::size_t end = element.size();
  if (element.back() == kMarkupLinkEnd) --end;
  if (end > separator + 1) info.Caption = element.substr(separator + 1, end - separator - 1);
  return info;
}

bool CTextMarkupLayout::GetText(AnsiString& block) {
  block.clear();
  CurrentURL.clear();
  if (ParsePos >= FText.size()) return false;
  const std::size_t start = ParsePos;
  if (FText[ParsePos] == kMarkupLinkStart) ++ParsePos;
  while (ParsePos < FText.size()) {
    const char c = FText[ParsePos];
    // The next start marker is left unread for the following call, so a link without an end marker
    // stops there or at the end of the text.
    if (c == kMarkupLinkStart) break;
    ++ParsePos;
    if (c == kMarkupLinkEnd) break;
  }
  block = FText.substr(start, ParsePos - start);
  // The block holds at least one byte here, because the start marker or the loop's first pass has
  // moved ParsePos on.
  if (block[0] == kMarkupLinkStart) {
    TTagInfo info = ExtractTagInfo(block);
    block = std::move(info.Caption);
    CurrentURL = std::move(info.Target);
  }
  return true;
}

CTextMarkupLayout::TSeparator CTextMarkupLayout::FindSeparator(const AnsiString& block, std::size_t& pos) {
  while (pos < block.size()) {
    const char c = block[pos++];
    if (IsLineBreak(c)) {
      // CR LF and LF CR are one line break.
      if (pos < block.size() && IsLineBreak(block[pos]) && block[pos] != c) ++pos;
      return sepLineBreak;
    }
    if (IsWordBoundary(c)) return sepBoundary;
  }
  return sepEnd;
}

void CTextMarkupLayout::Emit(AnsiString run, bool newLine, std::int32_t& x, std::int32_t& y, std::int32_t& room) {
  if (run.size() > 1)
    while (!run.empty() && IsLineBreak(run.back())) run.pop_back();
  const std::int32_t width = Measure(run);
  if (!run.empty()) {
    TTextMarkupItem item;
    item.Kind = CurrentURL.empty() ? kMarkupPlainItem : kMarkupLinkItem;
    item.Text = run;
    item.X = x;
    item.Y = y;
    item.Width = width;
    item.Height = LineHeight;
    Items.push_back(item);
    if (item.Kind == kMarkupLinkItem) {
      THyperLinkArea area;
      area.Left = x + TextOffset;
      area.Top = y + TextOffset;
      area.Right = area.Left + width;
      area.Bottom = area.Top + LineHeight;
      area.Target = CurrentURL;
      // AlignText uses this index to move the area along with its item.
      area.ItemIndex = static_cast<std::int32_t>(Items.size() - 1);
      LinkAreas.push_back(area);
    }
  }
  if (newLine) {
    x = 0;
    y += LineHeight;
    room = TextFieldWidth;
  } else {
    x += width;
    room -= width;
  }
}

void CTextMarkupLayout::ParseText() {
  CalcTextFieldSize();
  LineHeight = Measurer.LineHeight();
  Items.clear();
  LinkAreas.clear();
  ParsePos = 0;
  std::int32_t x = 0, y = 0, room = TextFieldWidth;
  TSeparator last = sepEnd;
  AnsiString block;
  std::size_t runStart = 0, pos = 0;
  while (true) {
    if (last == sepEnd) {
      if (!GetText(block)) break;
      runStart = pos = 0;
    }
    const std::size_t wordStart = pos;
    const TSeparator previous = last;
    last = FindSeparator(block, pos);
    const AnsiString run = block.substr(runStart, pos - runStart);
    bool emitted = true;
    // Blanks at the end of a run may hang over the right edge: only the text before them has to
    // fit.
    if (Measure(TrimRightBlanks(run)) > room) {
      // With 10 pixels a character and room for 50, "ab cd ef" first grows to "ab cd ", whose
      // trimmed width is exactly 50; adding "ef" makes 80, so "ab cd " is emitted and "ef" is
      // scanned again.
      if (wordStart > runStart) {
        // The word does not fit behind the earlier ones: they end the line, the word is read
        // again on the next.
        pos = wordStart;
        // Restoring the earlier separator matters when the word ended the block: sepEnd would
        // fetch the next block and lose the word.
        last = previous;
        Emit(block.substr(runStart, wordStart - runStart), true, x, y, room);
      } else {
        // A single word too wide for the room left goes to a line of its own.
        x = 0;
        y += LineHeight;
        room = TextFieldWidth;
        Emit(run, last == sepLineBreak, x, y, room);
      }
    } else if (last == sepLineBreak) {
      Emit(run, true, x, y, room);
    } else if (last == sepEnd) {
      Emit(run, false, x, y, room);
    } else {
      emitted = false;  // a boundary only extends the run
    }
    if (emitted) runStart = pos;
  }
  AlignText();
}

void CTextMarkupLayout::AlignText() {
  if (TextAlignment != taCenter || Items.empty()) return;
  std::size_t i = 0;
  while (i < Items.size()) {
    // y never decreases while items are added, so the items of one line stand next to each other.
    std::size_t j = i;
    std::int32_t sum = 0;
    while (j < Items.size() && Items[j].Y == Items[i].Y) sum += Items[j++].Width;
    // A field of 100 with items of 30 and 20 shifts the line by 25.
    const std::int32_t shift = (TextFieldWidth - sum) / 2;
    for (std::size_t k = i; k < j; ++k) Items[k].X += shift;
    for (THyperLinkArea& area : LinkAreas) {
      const auto index = static_cast<std::size_t>(area.ItemIndex);
      if (index >= i && index < j) {
        area.Left += shift;
        area.Right += shift;
      }
    }
    i = j;
  }
}

std::int32_t CTextMarkupLayout::RecommendedPanelHeight() {
  ParseText();
  const std::int32_t border = Frame.SingleBorder ? 4 : 0;
  if (Items.empty()) return 2 * TextOffset + border;
  // The last item lies on the lowest line: at Y 30 with a line height of 15, an offset of 5 and a
  // single border the height is 30 + 15 + 10 + 4 = 59.
  return Items.back().Y + LineHeight + 2 * TextOffset + border;
}

int CTextMarkupLayout::LinkAreaAt(std::int32_t x, std::int32_t y) const {
  for (std::size_t i = 0; i < LinkAreas.size(); ++i) {
    const THyperLinkArea& a = LinkAreas[i];
    // Neighbouring areas can share an edge because the bounds are inclusive; the earlier area wins
    // there.
    if (x >= a.Left && x <= a.Right && y >= a.Top && y <= a.Bottom) return static_cast<int>(i);
  }
  return -1;
}
