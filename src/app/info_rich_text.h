// The rich-text read-out into which reports and explanations are written line by line: the
// fabricator information and its machine sections, price and plan reports. `CInfoRE` is what the
// writers see; `CInfoLineBuffer` keeps the lines with their attributes for batch runs without a
// window, and the Qt view (app/ui/info_rich_edit.h) shows them.
//
// Character attributes (font name, size, bold) apply to the current attributes: the selection
// when a shown view has one, otherwise the attributes of the text written next. Paragraph
// attributes (bullets, first and left indent) apply likewise to the selected paragraphs or to
// the paragraph written next.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"

struct TInfoCharAttributes {
  AnsiString FontName = "Arial";
  std::int32_t FontSize = 10;  // points
  bool Bold = false;
  bool operator==(const TInfoCharAttributes&) const = default;
};

// Indents in points: the first line starts FirstIndent from the left margin, the other lines
// LeftIndent further.
struct TInfoParagraphAttributes {
  bool Numbering = false;  // a bullet before the paragraph
  std::int32_t FirstIndent = 0;
  std::int32_t LeftIndent = 0;
  bool operator==(const TInfoParagraphAttributes&) const = default;
};

class CInfoRE {
public:
  virtual ~CInfoRE() = default;

  // Appends the text; a text with line breaks (LF, CR LF or CR) becomes several lines.
  void AddLine(const AnsiString& text);
  // The text as a bold line; the bold style is off again afterwards.
  void AddBoldLine(const AnsiString& text);
  // Inserts the text before line number index (0-based; the line count appends). An index
  // outside 0..count changes nothing.
  void InsertLine(std::int32_t index, const AnsiString& text);
  // Deletes line number index when the view holds lines; an index outside them changes nothing.
  void DeleteLine(std::int32_t index);

  virtual std::int32_t GetLineCount() const = 0;
  virtual AnsiString GetLine(std::int32_t index) const = 0;
  // Every line followed by a line feed.
  AnsiString GetText() const;
  // Replaces every line by the lines of the text (a final line break adds no empty line).
  void SetText(const AnsiString& text);
  virtual void Clear() = 0;

  virtual void SetBold(bool on) = 0;
  virtual void SetFontName(const AnsiString& name) = 0;
  virtual void SetFontSize(std::int32_t points) = 0;
  virtual void SetNumbering(bool on) = 0;
  virtual void SetFirstIndent(std::int32_t value) = 0;
  virtual void SetLeftIndent(std::int32_t value) = 0;
  virtual std::int32_t GetFirstIndent() const = 0;
  virtual std::int32_t GetLeftIndent() const = 0;

protected:
  // One line without line breaks at index (0..count), with the current attributes.
  virtual void InsertSingleLine(std::int32_t index, const AnsiString& text) = 0;
  virtual void DeleteSingleLine(std::int32_t index) = 0;
};

// The lines of a text split at LF, CR LF and CR; an empty text is one empty line.
std::vector<AnsiString> SplitInfoLines(const AnsiString& text);

// The view for runs without a window: every line keeps the attributes it was written with.
class CInfoLineBuffer : public CInfoRE {
public:
  struct TLine {
    AnsiString Text;
    TInfoCharAttributes Chars;
    TInfoParagraphAttributes Paragraph;
  };

  std::int32_t GetLineCount() const override { return static_cast<std::int32_t>(FLines.size()); }
  AnsiString GetLine(std::int32_t index) const override;
  // The line with its attributes; an index outside the lines is an internal error.
  const TLine& GetLineRecord(std::int32_t index) const;
  void Clear() override { FLines.clear(); }

  void SetBold(bool on) override { FChars.Bold = on; }
  void SetFontName(const AnsiString& name) override { FChars.FontName = name; }
  void SetFontSize(std::int32_t points) override { FChars.FontSize = points; }
  void SetNumbering(bool on) override { FParagraph.Numbering = on; }
  void SetFirstIndent(std::int32_t value) override { FParagraph.FirstIndent = value; }
  void SetLeftIndent(std::int32_t value) override { FParagraph.LeftIndent = value; }
  std::int32_t GetFirstIndent() const override { return FParagraph.FirstIndent; }
  std::int32_t GetLeftIndent() const override { return FParagraph.LeftIndent; }

  const TInfoCharAttributes& CurrentChars() const { return FChars; }
  const TInfoParagraphAttributes& CurrentParagraph() const { return FParagraph; }

protected:
  void InsertSingleLine(std::int32_t index, const AnsiString& text) override;
  void DeleteSingleLine(std::int32_t index) override;

private:
  std::vector<TLine> FLines;
  TInfoCharAttributes FChars;
  TInfoParagraphAttributes FParagraph;
};
