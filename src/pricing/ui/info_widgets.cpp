/*
 * Turns the records of a cost breakdown into Qt widgets and sends a node's text to the clipboard
 * or a printer. MakeInfoWidgets chooses the widget by the record's dynamic type, and a link label
 * reports clicks through a signal that carries its properties. Printing takes two passes: the
 * collection first writes its lines into a CInfoPrinterOutput, and only then does Print choose a
 * font size for all of them and draw the pages.
 */
#include "pricing/ui/info_widgets.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>

#include <algorithm>
#include <vector>

#include "drawing/outline_font.h"
#include "pricing/info_panels.h"
#include "pricing/ui/info_grid_view.h"

namespace {

QString ToQ(const AnsiString& text) { return QString::fromStdString(text); }

// The printed text's largest size; longer lines make it smaller, down to the smallest.
constexpr double kPrintPointSize = 9.0;
constexpr double kPrintSmallestPointSize = 4.0;

// Lays the node's lines out on the printer's pages.
class CInfoPrinterOutput : public IInfoTextOutput {
public:
  explicit CInfoPrinterOutput(QPrinter& printer) : FPrinter(printer) {}

  // Lines are only gathered here, since the font size depends on the widest of them. The two
  // numbers passed along are not used.
  void OutputText(const AnsiString& text, std::int32_t, std::int32_t) override { FLines.push_back(ToQ(text)); }

  bool Print() {
    QPainter painter;
    if (!painter.begin(&FPrinter)) return false;
    const QRectF page = FPrinter.pageLayout().paintRectPixels(FPrinter.resolution());
    QFont font(InfoPrintFontFamily());
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(kPrintPointSize);
    // Measuring against the printer gives widths in its own pixels, the unit of the page
    // rectangle. Screen metrics would not be comparable with it.
    const QFontMetricsF largest(font, &FPrinter);
    double widest = 0.0;
    for (const QString& line : FLines) widest = std::max(widest, largest.horizontalAdvance(line));
    // The size shrinks in proportion to the overrun: a line of 800 on a page 600 wide gives 9 *
    // 600 / 800 = 6.75 points. At 2700 wide it would be 2 points, and the lower limit of 4 applies
    // instead.
    if (widest > page.width() && widest > 0.0)
      font.setPointSizeF(std::max(kPrintSmallestPointSize, kPrintPointSize * page.width() / widest));
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(font, &FPrinter);
    const double pitch = metrics.lineSpacing();
    // At least one line per page, so that the remainder below never divides by zero on a very low
    // page.
    const int linesPerPage = std::max(1, int(page.height() / pitch));
    for (int i = 0; i < int(FLines.size()); ++i) {
      const int onPage = i % linesPerPage;
      if (i > 0 && onPage == 0) FPrinter.newPage();
      // drawText takes the baseline, so the ascent is added to keep the top line of a page inside
      // the printable area.
      painter.drawText(QPointF(0.0, onPage * pitch + metrics.ascent()), FLines[std::size_t(i)]);
    }
    return painter.end();
  }

private:
  QPrinter& FPrinter;
  std::vector<QString> FLines;
};

}  // namespace

// The label keeps the pointer to the properties without owning it and passes the same pointer on
// in Activated, so the record must live as long as the label can be clicked.
CInfoShortCutLabel::CInfoShortCutLabel(const CInfoLinkLabel& link, const TInfoShortCutProp* prop,
                                       QWidget* parent)
    : QLabel(ToQ(link.Caption), parent), FProp(prop) {
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, QColor(0, 0, 255));
  setPalette(colours);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  setCursor(Qt::PointingHandCursor);
  setToolTip(ToQ(link.Hint));
  setProperty("tag", link.Tag);
}

void CInfoShortCutLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // The widget that took the press also gets the release, even outside its area. The position
  // check lets the user cancel a click by dragging off the link before letting go.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Activated(FProp);
}

// A control of none of the types tested here leaves Control null, so callers must be ready for
// that. With a null parent the new widgets belong to the caller.
TInfoWidgets MakeInfoWidgets(const CInfoCollection& collection, const TInfoControl& control, QWidget* parent) {
  TInfoWidgets widgets;
  if (const CInfoGrid* grid = control.Grid()) {
    widgets.Control = new CInfoGridView(collection, *grid, parent);
  } else if (auto* text = dynamic_cast<const CInfoStaticText*>(control.Control.get())) {
    widgets.Control = new QLabel(ToQ(text->Caption), parent);
  } else if (auto* memo = dynamic_cast<const CInfoMemo*>(control.Control.get())) {
    auto* edit = new QPlainTextEdit(ToQ(memo->Text), parent);
    edit->setReadOnly(true);
    edit->setFrameStyle(QFrame::Box | QFrame::Plain);
    edit->setLineWidth(1);
    QPalette colours = edit->palette();
    // The read-only text gets the button colour as its background, so that it does not look like a
    // field to type in.
    colours.setColor(QPalette::Base, colours.color(QPalette::Button));
    edit->setPalette(colours);
    widgets.Control = edit;
  } else if (auto* link = dynamic_cast<const CInfoLinkLabel*>(control.Control.get())) {
    widgets.Control = new CInfoShortCutLabel(*link, control.ShortCutProp(), parent);
  }
  if (auto* companion = dynamic_cast<const CInfoStaticText*>(control.Companion.get())) {
    auto* label = new QLabel(ToQ(companion->Caption), parent);
    if (companion->AutoSize) label->adjustSize();
    widgets.Companion = label;
  }
  return widgets;
}

void CopyInfoNodeToClipboard(const CInfoCollection& collection, const TInfoNode& node) {
  QGuiApplication::clipboard()->setText(ToQ(collection.NodeText(node)));
}

QString InfoPrintFontFamily() {
  // fontconfig maps "Courier New" to a metric twin where one is installed, else to the
  // system's monospace family.
  static const QString family = [] {
    const AnsiString matched = MatchFontFamily("Courier New,monospace");
    return matched.empty() ? QString("monospace") : ToQ(matched);
  }();
  return family;
}

bool PrintInfoNode(const CInfoCollection& collection, const TInfoNode& node, QPrinter& printer) {
  CInfoPrinterOutput output(printer);
  // The lines must be collected before Print, which lays out only what the output already holds.
  collection.OutputNode(node, output);
  return output.Print();
}
