// A panel of word-wrapped text with hyperlinks. Links are drawn underlined in the link colour
// and in the hover colour, with their target as tooltip, while the mouse is over them; a left
// click opens a web or e-mail link with the desktop. The panel can resize its parent to fit
// its text.
#pragma once

#include <QColor>
#include <QWidget>

#include <memory>
#include <vector>

#include "app/markup_layout.h"

class TTextMarkupPanel : public QWidget {
  Q_OBJECT
public:
  enum TBevelCut { bvNone, bvLowered, bvRaised };
  enum TBorderStyle { bsNone, bsSingle };

  explicit TTextMarkupPanel(QWidget* parent = nullptr);
  ~TTextMarkupPanel() override;

  // Appends text, separated from what is there by a blank (see CTextMarkupLayout::Write).
  void Write(const AnsiString& text);
  void WriteURL(const AnsiString& caption, const AnsiString& target);
  // Replaces the markup, resizes the parent when asked to and repaints.
  void SetContent(const AnsiString& text);
  void ClearText();
  const AnsiString& GetMarkup() const { return Layout->GetMarkup(); }
  // The markup as lines, and back.
  std::vector<AnsiString> GetText() const { return Layout->GetLines(); }
  void SetText(const std::vector<AnsiString>& lines);

  void SetTextAlignment(TAlignment alignment);
  TAlignment GetTextAlignment() const { return Layout->GetAlignment(); }
  void SetLinkColor(const QColor& colour);
  QColor GetLinkColor() const { return LinkColor; }
  void SetHoverColor(const QColor& colour);
  QColor GetHoverColor() const { return HoverColor; }
  void SetAutoResizeOfParentControl(bool on);
  bool GetAutoResizeOfParentControl() const { return AutoResizeOfParentControl; }

  void SetBevelInner(TBevelCut cut);
  void SetBevelOuter(TBevelCut cut);
  void SetBevelWidth(int width);
  void SetBorderWidth(int width);
  void SetBorderStyle(TBorderStyle style);

  // The height that shows all lines at the present width.
  int RecommendedPanelHeight();
  // The link area under the mouse, -1 for none.
  int GetHoverIndex() const { return HoverIndex; }
  const CTextMarkupLayout& GetLayout() const { return *Layout; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  class Measurer;

  TMarkupFrame Frame() const;
  // Lays the text out for the present size and font.
  void Relayout();
  void ResizeParentControlIfNeed();
  // Where the layout's panel coordinates start inside the widget.
  QPoint ClientOrigin() const;
  void SetHover(int index);
  void DrawBevel(QPainter& painter, QRect& rect, TBevelCut cut);

  std::unique_ptr<Measurer> TextMeasurer;
  std::unique_ptr<CTextMarkupLayout> Layout;
  QColor HoverColor{0, 153, 255};
  QColor LinkColor{0, 0, 255};
  bool AutoResizeOfParentControl = false;
  TBevelCut BevelInner = bvNone;
  TBevelCut BevelOuter = bvRaised;
  int BevelWidth = 1;
  int BorderWidth = 0;
  TBorderStyle BorderStyle = bsNone;
  int HoverIndex = -1;
  bool Resizing = false;
};
