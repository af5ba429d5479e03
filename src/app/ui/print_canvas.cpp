/*
 * Carries a print run over to Qt: TQtPrintCanvas turns drawing calls into QPainter calls, and
 * TQtPrinterDevice opens, pages and closes the document on a QPrinter. BeginDoc starts the painter
 * and lends out a canvas that draws with it, so that canvas is valid only until EndDoc or Abort.
 * Whether the painter is active also serves as the "printing" state. PrintDesignDrawing joins the
 * device to a CPrintOption and starts the run.
 */
#include "app/ui/print_canvas.h"

#include <QFileInfo>
#include <QPageSize>
#include <QPainterPath>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

#include "drawing/drawing_container.h"

namespace {

QString Q(const AnsiString& text) { return QString::fromStdString(text); }

// The angle of a device point about a centre, in degrees counter-clockwise as seen on the device.
double DeviceAngle(double cx, double cy, TDevicePoint p) {
  // Device Y grows downwards, so the difference is negated: a point straight above the centre
  // gives +90.
  return std::atan2(-(p.Y - cy), p.X - cx) * 180.0 / 3.14159265358979323846;
}

}  // namespace

TQtPrintCanvas::TQtPrintCanvas(QPainter& painter, int dpiX, int dpiY, int width, int height)
    : FPainter(painter), FDpiX(dpiX), FDpiY(dpiY), FWidth(width), FHeight(height) {
  FPainter.setRenderHint(QPainter::Antialiasing, false);
  FPainter.setPen(QPen(Qt::black, 1));
  FPainter.setBrush(Qt::NoBrush);
}

void TQtPrintCanvas::SetPen(TPenStyle style, int width) {
  // Styles other than psDash come out solid. Flat caps end a thick line exactly at its end points.
  QPen pen(Qt::black, width, style == psDash ? Qt::DashLine : Qt::SolidLine);
  pen.setCapStyle(Qt::FlatCap);
  FPainter.setPen(pen);
}

void TQtPrintCanvas::SetBrush(bool solid) { FPainter.setBrush(solid ? QBrush(Qt::black) : QBrush(Qt::NoBrush)); }

void TQtPrintCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  FPainter.drawEllipse(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QSize(std::abs(x2 - x1), std::abs(y2 - y1))));
}

// Draws counter-clockwise from start to end, in the sixteenths of a degree that drawArc takes.
// From 0 to 90 degrees the span is 90, or 1440 units; from 90 to 0 it is -90, which the loop lifts
// to 270, or 4320 units. Equal points give the whole ellipse.
void TQtPrintCanvas::Arc(int x1, int y1, int x2, int y2, TDevicePoint start, TDevicePoint end) {
  const QRect box(QPoint(std::min(x1, x2), std::min(y1, y2)), QSize(std::abs(x2 - x1), std::abs(y2 - y1)));
  const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
  const double a = DeviceAngle(cx, cy, start);
  double span = DeviceAngle(cx, cy, end) - a;
  while (span <= 0) span += 360.0;
  if (start == end) span = 360.0;
  FPainter.drawArc(box, static_cast<int>(std::lround(a * 16)), static_cast<int>(std::lround(span * 16)));
}

void TQtPrintCanvas::Polyline(const std::vector<TDevicePoint>& points) {
  QPolygon polygon;
  for (const TDevicePoint& p : points) polygon << QPoint(p.X, p.Y);
  FPainter.drawPolyline(polygon);
}

void TQtPrintCanvas::PolyBezier(const TDevicePoint points[4]) {
  QPainterPath path(QPointF(points[0].X, points[0].Y));
  path.cubicTo(QPointF(points[1].X, points[1].Y), QPointF(points[2].X, points[2].Y), QPointF(points[3].X, points[3].Y));
  // strokePath draws the outline only, so a solid brush does not fill the curve.
  FPainter.strokePath(path, FPainter.pen());
}

void TQtPrintCanvas::MoveTo(int x, int y) { FPen = QPoint(x, y); }

// The end point becomes the new position, so successive calls draw a connected line.
void TQtPrintCanvas::LineTo(int x, int y) {
  FPainter.drawLine(FPen, QPoint(x, y));
  FPen = QPoint(x, y);
}

void TQtPrintCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  // A QRect built from two points includes both, hence the -1: corners 0,0 and 10,10 give a
  // rectangle 10 wide and 10 high. The corners are not sorted as in Ellipse.
  FPainter.drawRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)));
}

int TQtPrintCanvas::TextWidth(const AnsiString& text) { return FPainter.fontMetrics().horizontalAdvance(Q(text)); }

int TQtPrintCanvas::TextHeight(const AnsiString&) { return FPainter.fontMetrics().height(); }

void TQtPrintCanvas::TextOut(int x, int y, const AnsiString& text) {
  // Qt places text by its baseline; adding the ascent makes y the top of the text.
  FPainter.drawText(QPoint(x, y + FPainter.fontMetrics().ascent()), Q(text));
}

// ---------------------------------------------------------------- the printer

TQtPrinterDevice::TQtPrinterDevice(QPrinter& printer) : FPrinter(printer) {}

// The QPrinter belongs to the caller and must outlive the device.
TQtPrinterDevice::~TQtPrinterDevice() {
  if (FPainter.isActive()) FPainter.end();
}

bool TQtPrinterDevice::HasPrinters() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

bool TQtPrinterDevice::HasSelectedPrinter() {
  if (FPrinter.outputFormat() == QPrinter::PdfFormat) return !FPrinter.outputFileName().isEmpty();
  return !FPrinter.printerName().isEmpty();
}

bool TQtPrinterDevice::IsPrinting() const { return FPainter.isActive(); }

void TQtPrinterDevice::SetCopies(int copies) {
  FCopies = std::max(1, copies);
  FPrinter.setCopyCount(FCopies);
}

// A printer that multiplies pages itself needs one drawing; otherwise the run has to draw FCopies
// times.
int TQtPrinterDevice::CopiesToDraw() const { return FPrinter.supportsMultipleCopies() ? 1 : FCopies; }

void TQtPrinterDevice::SetPortrait(bool portrait) {
  FPrinter.setPageOrientation(portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
}

void TQtPrinterDevice::SetPaperSize(float width, float height) {
  if (width <= 0 || height <= 0) return;
  // FuzzyMatch lets a size slightly off a standard one count as that standard size.
  const QPageSize size(QSizeF(width, height), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
  FPrinter.setPageSize(size);
}

// Qt's print dialog offers the home folder plus this name as the PDF file, so it carries no folder.
void TQtPrinterDevice::SetTitle(const AnsiString& title) { FPrinter.setDocName(QFileInfo(Q(title)).fileName()); }

IPrintCanvas* TQtPrinterDevice::BeginDoc() {
  // A start without a destination fails and leaves Qt's printer "active" for good, so no later
  // printer or file chosen in the print dialog could take effect.
  if (!HasSelectedPrinter()) return nullptr;
  if (!FPainter.begin(&FPrinter)) return nullptr;
  // The drawing area is the printable part of the page, as the printer reports it.
  const QRect area = FPrinter.pageLayout().paintRectPixels(FPrinter.resolution());
  FCanvas = std::make_unique<TQtPrintCanvas>(FPainter, FPrinter.logicalDpiX(), FPrinter.logicalDpiY(), area.width(),
                                             area.height());
  // QPainter::begin resets the painter's settings, so the font has to be set after it.
  QFont font("Arial");
  font.setPointSizeF(10);
  FPainter.setFont(font);
  return FCanvas.get();
}

void TQtPrinterDevice::NewPage() { FPrinter.newPage(); }

void TQtPrinterDevice::EndDoc() {
  if (FPainter.isActive()) FPainter.end();
  FCanvas.reset();
}

void TQtPrinterDevice::Abort() {
  // The abort comes while the painter is still active; ending the painter first would complete the
  // job.
  FPrinter.abort();
  if (FPainter.isActive()) FPainter.end();
  FCanvas.reset();
}

bool PrintDesignDrawing(QPrinter& printer, CDrawingContainer* view, double gridStep, const AnsiString& fileName,
                        bool fit) {
  if (view == nullptr) return false;
  TQtPrinterDevice device(printer);
  CPrintOption options;
  options.Printer = &device;
  options.Init(false, nullptr, fileName);
  options.LoadSettings();
  // Set again so that the run uses this device whatever Init and LoadSettings leave there.
  options.Printer = &device;
  options.SetPrintedView(view, gridStep);
  // Only forces fitting on; with fit false the stored setting stands. It must follow LoadSettings,
  // which could overwrite it.
  if (fit) options.PrintFit = true;
  options.Passes = 1;
  options.Print(true);
  return !options.Empty;
}
