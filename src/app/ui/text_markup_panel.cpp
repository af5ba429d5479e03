/*
 * Shows marked-up text whose line breaks, positions and link areas are worked out by a layout
 * object; the widget supplies font measurements, size and frame, then paints the resulting items.
 * Setters store their value or pass it to the layout and ask for a repaint, and those that change
 * the frame lay out again first. Mouse events are turned into layout coordinates to find the link
 * under the pointer, and its index is shared by painting, tooltip and clicks. Because that index
 * points into the layout's link areas, changes of text or size reset it.
 */
#include "app/ui/text_markup_panel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "foundation/common.h"

namespace {

QString ToQ(const AnsiString& text) { return QString::fromStdString(text); }

}  // namespace

// Reads the widget's font at each call, so a layout made after a font change measures with the new
// font. It keeps only a reference; the panel owns it and outlives it.
class TTextMarkupPanel::Measurer : public ITextMeasurer {
public:
  explicit Measurer(const QWidget& widget) : Widget(widget) {}
  std::int32_t TextWidth(const AnsiString& text) override {
    return QFontMetrics(Widget.font()).horizontalAdvance(ToQ(text));
  }
  std::int32_t LineHeight() override { return QFontMetrics(Widget.font()).height(); }

private:
  const QWidget& Widget;
};

// The layout holds on to the measurer, so TextMeasurer must stay declared before Layout: members
// are built in that order and destroyed in reverse. Mouse tracking is needed for hovering, since
// move events otherwise arrive only while a button is down.
TTextMarkupPanel::TTextMarkupPanel(QWidget* parent)
    : QWidget(parent), TextMeasurer(std::make_unique<Measurer>(*this)),
      Layout(std::make_unique<CTextMarkupLayout>(*TextMeasurer)) {
  setMouseTracking(true);
  setAutoFillBackground(true);
  Relayout();
}

// Defined here because deleting the unique_ptr's Measurer needs the complete class, which the
// header only declares.
TTextMarkupPanel::~TTextMarkupPanel() = default;

TMarkupFrame TTextMarkupPanel::Frame() const {
  TMarkupFrame frame;
  frame.InnerBevel = BevelInner != bvNone;
  frame.OuterBevel = BevelOuter != bvNone;
  frame.BevelWidth = BevelWidth;
  frame.BorderWidth = BorderWidth;
  frame.SingleBorder = BorderStyle == bsSingle;
  return frame;
}

QPoint TTextMarkupPanel::ClientOrigin() const {
  return BorderStyle == bsSingle ? QPoint(2, 2) : QPoint(0, 0);
}

// The link areas may be renumbered by a new layout, so an old hover index could name another link
// or none.
void TTextMarkupPanel::Relayout() {
  HoverIndex = -1;
  Layout->SetPanelSize(width(), height(), Frame());
}

void TTextMarkupPanel::Write(const AnsiString& text) {
  HoverIndex = -1;
  Layout->Write(text);
  update();
}

void TTextMarkupPanel::WriteURL(const AnsiString& caption, const AnsiString& target) {
  HoverIndex = -1;
  Layout->WriteURL(caption, target);
  update();
}

// Fits the height to the new text when automatic resizing is on; Write, WriteURL and ClearText
// leave the height alone.
void TTextMarkupPanel::SetContent(const AnsiString& text) {
  HoverIndex = -1;
  Layout->SetContent(text);
  ResizeParentControlIfNeed();
  update();
}

void TTextMarkupPanel::ClearText() {
  HoverIndex = -1;
  Layout->ClearText();
  update();
}

void TTextMarkupPanel::SetText(const std::vector<AnsiString>& lines) {
  HoverIndex = -1;
  Layout->SetLines(lines);
  ResizeParentControlIfNeed();
  update();
}

void TTextMarkupPanel::SetTextAlignment(TAlignment alignment) {
  Layout->SetAlignment(alignment);
  update();
}

void TTextMarkupPanel::SetLinkColor(const QColor& colour) {
  LinkColor = colour;
  update();
}

void TTextMarkupPanel::SetHoverColor(const QColor& colour) {
  HoverColor = colour;
  update();
}

void TTextMarkupPanel::SetAutoResizeOfParentControl(bool on) {
  AutoResizeOfParentControl = on;
  Relayout();
  ResizeParentControlIfNeed();
  update();
}

void TTextMarkupPanel::SetBevelInner(TBevelCut cut) {
  BevelInner = cut;
  Relayout();
  update();
}

void TTextMarkupPanel::SetBevelOuter(TBevelCut cut) {
  BevelOuter = cut;
  Relayout();
  update();
}

void TTextMarkupPanel::SetBevelWidth(int width) {
  BevelWidth = width;
  Relayout();
  update();
}

void TTextMarkupPanel::SetBorderWidth(int width) {
  BorderWidth = width;
  Relayout();
  update();
}

void TTextMarkupPanel::SetBorderStyle(TBorderStyle style) {
  BorderStyle = style;
  Relayout();
  update();
}

int TTextMarkupPanel::RecommendedPanelHeight() {
  Layout->SetPanelSize(width(), height(), Frame());
  return Layout->RecommendedPanelHeight();
}

// Gives the panel its recommended height and passes the difference on. If the panel is 40 high and
// needs 65, an ancestor of 200 becomes 225. The ancestor must be resized before setFixedHeight,
// after which the difference would be zero. Resizing stops the recursion, as both calls can
// trigger resizeEvent, which comes back here.
void TTextMarkupPanel::ResizeParentControlIfNeed() {
  if (!AutoResizeOfParentControl || Resizing) return;
  Resizing = true;
  const int h = RecommendedPanelHeight();
  // The first ancestor whose height is its own (not set by its parent's layout) takes the
  // difference.
  QWidget* ancestor = parentWidget();
  while (ancestor != nullptr && !ancestor->isWindow() && ancestor->parentWidget() != nullptr &&
         ancestor->parentWidget()->layout() != nullptr &&
         ancestor->parentWidget()->layout()->indexOf(ancestor) >= 0)
    ancestor = ancestor->parentWidget();
  if (ancestor != nullptr && h != height())
    ancestor->resize(ancestor->width(), ancestor->height() + h - height());
  setFixedHeight(h);
  Resizing = false;
}

void TTextMarkupPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
  ResizeParentControlIfNeed();
}

void TTextMarkupPanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    Relayout();
    update();
  }
}

// Draws one-pixel rings from the outside in and shrinks the caller's rect with each, so that on
// return it is the area inside the bevel. A lowered bevel swaps the light and dark sides.
void TTextMarkupPanel::DrawBevel(QPainter& painter, QRect& rect, TBevelCut cut) {
  if (cut == bvNone) return;
  const QColor light = palette().color(QPalette::Light);
  const QColor dark = palette().color(QPalette::Dark);
  const QColor& topLeft = cut == bvRaised ? light : dark;
  const QColor& bottomRight = cut == bvRaised ? dark : light;
  for (int i = 0; i < BevelWidth && rect.width() > 1 && rect.height() > 1; ++i) {
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    rect.adjust(1, 1, -1, -1);
  }
}

void TTextMarkupPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect rect = this->rect();
  if (BorderStyle == bsSingle) {
    painter.setPen(palette().color(QPalette::Dark));
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the extra
    // -1: a widget 100 wide gets its edge on columns 0 to 99.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(rect.adjusted(1, 1, -2, -2));
    rect.adjust(2, 2, -2, -2);
  }
  DrawBevel(painter, rect, BevelOuter);
  rect.adjust(BorderWidth, BorderWidth, -BorderWidth, -BorderWidth);
  DrawBevel(painter, rect, BevelInner);

  const QPoint origin = ClientOrigin() + QPoint(Layout->GetTextOffset(), Layout->GetTextOffset());
  const int ascent = QFontMetrics(font()).ascent();
  const std::vector<TTextMarkupItem>& items = Layout->GetItems();
  const std::vector<THyperLinkArea>& areas = Layout->GetLinkAreas();
  const int hoverItem = HoverIndex >= 0 && HoverIndex < static_cast<int>(areas.size())
                            ? areas[static_cast<std::size_t>(HoverIndex)].ItemIndex
                            : -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TTextMarkupItem& item = items[i];
    // Lines below the text field are cut off whole.
    if (item.Y + Layout->GetLineHeight() > Layout->GetTextFieldHeight()) break;
    QFont itemFont = font();
    QColor colour = palette().color(QPalette::WindowText);
    if (item.Kind == kMarkupLinkItem) {
      itemFont.setUnderline(true);
      colour = static_cast<int>(i) == hoverItem ? HoverColor : LinkColor;
    }
    painter.setFont(itemFont);
    painter.setPen(colour);
    // drawText takes the baseline, so the ascent is added to the item's top. Trailing blanks are
    // dropped, or a link's underline would run on beneath them.
    painter.drawText(origin + QPoint(item.X, item.Y + ascent), ToQ(TrimRightBlanks(item.Text)));
  }
}

// Returning early on an unchanged index avoids a repaint at each mouse move. Otherwise index must
// be -1 or a valid link area.
void TTextMarkupPanel::SetHover(int index) {
  if (index == HoverIndex) return;
  HoverIndex = index;
  if (index >= 0) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(ToQ(Layout->GetLinkAreas()[static_cast<std::size_t>(index)].Target));
  } else {
    unsetCursor();
    setToolTip(QString());
    QToolTip::hideText();
  }
  update();
}

void TTextMarkupPanel::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint() - ClientOrigin();
  SetHover(Layout->LinkAreaAt(p.x(), p.y()));
  QWidget::mouseMoveEvent(event);
}

void TTextMarkupPanel::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint() - ClientOrigin();
  // Looked up again because a change of text may have reset the hover index while the mouse stood
  // still.
  SetHover(Layout->LinkAreaAt(p.x(), p.y()));
  // A left click on a link ends here even if its target isn't opened; other clicks go to the base
  // class.
  if (event->button() == Qt::LeftButton && HoverIndex >= 0) {
    const AnsiString target = Layout->GetLinkAreas()[static_cast<std::size_t>(HoverIndex)].Target;
    // Texts may come from outside (price file, server messages): only web and e-mail links
    // reach the desktop, never a program or a local file.
    if (IsOpenableLinkTarget(target)) ShellOpen(target);
    return;
  }
  QWidget::mousePressEvent(event);
}

void TTextMarkupPanel::leaveEvent(QEvent* event) {
  SetHover(-1);
  QWidget::leaveEvent(event);
}
