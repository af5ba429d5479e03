// The rich-text read-out as a window: a QTextEdit with Arial 10 (Liberation Sans through
// fontconfig), both scroll bars and no wrapping, one text block per line. Reports create it,
// write into it through CInfoRE, and take its text or print its document.
#pragma once

#include <QTextCharFormat>
#include <QTextEdit>

#include "app/info_rich_text.h"

class CInfoREView : public QTextEdit, public CInfoRE {
  Q_OBJECT
public:
  explicit CInfoREView(QWidget* parent = nullptr);

  std::int32_t GetLineCount() const override;
  AnsiString GetLine(std::int32_t index) const override;
  void Clear() override;

  void SetBold(bool on) override;
  void SetFontName(const AnsiString& name) override;
  void SetFontSize(std::int32_t points) override;
  void SetNumbering(bool on) override;
  void SetFirstIndent(std::int32_t value) override;
  void SetLeftIndent(std::int32_t value) override;
  std::int32_t GetFirstIndent() const override;
  std::int32_t GetLeftIndent() const override;

  // The attributes that text written next takes.
  const QTextCharFormat& NextCharFormat() const { return FNextChars; }

protected:
  void InsertSingleLine(std::int32_t index, const AnsiString& text) override;
  void DeleteSingleLine(std::int32_t index) override;

private:
  // Formatting goes to the user's selection only in a view that sits in a window.
  bool FormatsSelection() const;
  void MergeChars(const QTextCharFormat& format);
  void ApplyParagraph();
  // Points to the document's pixels.
  double PointsToPixels(std::int32_t points) const;

  // An empty document is one empty block in Qt: it holds no line until a line is written
  // (or the user types into it).
  bool HasNoLines() const;
  bool FEmpty = true;
  QTextCharFormat FNextChars;
  TInfoParagraphAttributes FNextParagraph;
};
