// Word-wrapped text with embedded hyperlinks, laid out without any window: the layout behind
// the text markup panel. Texts are measured through a small interface, so the same layout
// serves the panel (its font) and the tests (a font file).
//
// The markup is one byte string. A hyperlink element is 0x01, "H", the target, 0x02, the
// caption and 0x03; everything else is plain text, with CR, LF, CR LF and LF CR as line breaks.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/text_alignment.h"
#include "foundation/types.h"

inline constexpr char kMarkupLinkStart = '\x01';
inline constexpr char kMarkupLinkCaption = '\x02';
inline constexpr char kMarkupLinkEnd = '\x03';

// Measures texts in the panel's font, in pixels. The layout never passes control characters.
class ITextMeasurer {
public:
  virtual ~ITextMeasurer() = default;
  virtual std::int32_t TextWidth(const AnsiString& text) = 0;
  // The height of one line (ascent + descent).
  virtual std::int32_t LineHeight() = 0;
};

// One laid-out piece of text; x and y are relative to the text field.
struct TTextMarkupItem {
  std::int32_t Kind = 0;  // 0 plain, 1 link
  AnsiString Text;
  std::int32_t X = 0, Y = 0;
  // The text's extent, trailing blanks included.
  std::int32_t Width = 0, Height = 0;
};
inline constexpr std::int32_t kMarkupPlainItem = 0;
inline constexpr std::int32_t kMarkupLinkItem = 1;

// Where a link piece is, in panel coordinates.
struct THyperLinkArea {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  AnsiString Target;
  std::int32_t ItemIndex = 0;
};

// What one hyperlink element says.
struct TTagInfo {
  AnsiString Caption;
  AnsiString Target;
};

using TAlignment = TTextAlignment;

// The frame around the text field: bevels and border as the panel draws them.
struct TMarkupFrame {
  bool InnerBevel = false;
  bool OuterBevel = false;
  std::int32_t BevelWidth = 1;
  std::int32_t BorderWidth = 0;
  // A single-line border takes 2 pixels on each side outside the client area.
  bool SingleBorder = false;

  std::int32_t Offset() const;
};

// The markup text and its layout.
class CTextMarkupLayout {
public:
  explicit CTextMarkupLayout(ITextMeasurer& measurer);

  const AnsiString& GetMarkup() const { return FText; }
  // Appends text, separated by a blank unless the markup is empty or ends in a blank, LF, CR or
  // the end of a link; then lays out again.
  void Write(const AnsiString& text);
  // Appends one hyperlink element (no separating blank) and lays out again.
  void WriteURL(const AnsiString& caption, const AnsiString& target);
  // Replaces the markup and lays it out.
  void SetContent(const AnsiString& text);
  // Empties the markup and the layout.
  void ClearText();
  // The markup split into lines, and back: lines joined with CR LF, the trailing line break
  // removed.
  std::vector<AnsiString> GetLines() const;
  void SetLines(const std::vector<AnsiString>& lines);

  // The size of the panel (outside its single-line border, if any) and its frame.
  void SetPanelSize(std::int32_t width, std::int32_t height, const TMarkupFrame& frame);
  void SetAlignment(TAlignment alignment);
  TAlignment GetAlignment() const { return TextAlignment; }

  // Lays the markup out into items and link areas.
  void ParseText();
  // The height that shows every line of the text at the current width.
  std::int32_t RecommendedPanelHeight();
  // The link area holding the point (panel coordinates, bounds inclusive); -1 for none.
  int LinkAreaAt(std::int32_t x, std::int32_t y) const;

  // Reads the hyperlink element (0x01 "H" target 0x02 caption [0x03]); a malformed one gives
  // an empty caption and target.
  static TTagInfo ExtractTagInfo(const AnsiString& element);

  const std::vector<TTextMarkupItem>& GetItems() const { return Items; }
  const std::vector<THyperLinkArea>& GetLinkAreas() const { return LinkAreas; }
  std::int32_t GetLineHeight() const { return LineHeight; }
  std::int32_t GetTextOffset() const { return TextOffset; }
  std::int32_t GetTextFieldWidth() const { return TextFieldWidth; }
  std::int32_t GetTextFieldHeight() const { return TextFieldHeight; }

private:
  enum TSeparator { sepBoundary = 0, sepLineBreak = 1, sepEnd = 4 };

  // The next block from ParsePos; false when the markup is used up.
  bool GetText(AnsiString& block);
  // Scans to the next boundary or line break and steps past it.
  static TSeparator FindSeparator(const AnsiString& block, std::size_t& pos);
  void CalcTextFieldSize();
  void Emit(AnsiString run, bool newLine, std::int32_t& x, std::int32_t& y, std::int32_t& room);
  void AlignText();
  std::int32_t Measure(const AnsiString& text);

  ITextMeasurer& Measurer;
  AnsiString FText;
  std::size_t ParsePos = 0;
  std::int32_t PanelWidth = 0, PanelHeight = 0;
  TMarkupFrame Frame;
  std::int32_t TextFieldWidth = 0, TextFieldHeight = 0;
  std::int32_t TextOffset = 0;
  TAlignment TextAlignment = taLeftJustify;
  AnsiString CurrentURL;
  std::int32_t LineHeight = 0;
  std::vector<TTextMarkupItem> Items;
  std::vector<THyperLinkArea> LinkAreas;
};

// The run without its trailing blanks and control characters (what is drawn and compared).
AnsiString TrimRightBlanks(const AnsiString& text);

// Whether a link target may be opened: only web pages (http, https) and e-mail (mailto).
bool IsOpenableLinkTarget(const AnsiString& target);
