// The Qt side of the printout: a QPainter as the print canvas, a QPrinter as the print device,
// and the one call that prints a design's view on a printer (the price windows use it).
#pragma once

#include <QPainter>

#include "app/print_option.h"

class QPrinter;

class TQtPrintCanvas : public IPrintCanvas {
public:
  // The painter must be active; dpi and size in device pixels.
  TQtPrintCanvas(QPainter& painter, int dpiX, int dpiY, int width, int height);
  int DpiX() const override { return FDpiX; }
  int DpiY() const override { return FDpiY; }
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetPen(TPenStyle style, int width) override;
  void SetBrush(bool solid) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void Arc(int x1, int y1, int x2, int y2, TDevicePoint start, TDevicePoint end) override;
  void Polyline(const std::vector<TDevicePoint>& points) override;
  void PolyBezier(const TDevicePoint points[4]) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;
  int TextWidth(const AnsiString& text) override;
  int TextHeight(const AnsiString& text) override;
  void TextOut(int x, int y, const AnsiString& text) override;

private:
  QPainter& FPainter;
  int FDpiX, FDpiY, FWidth, FHeight;
  QPoint FPen;
};

// A QPrinter as the printer of a print run. Without system printers it still prints where the
// QPrinter points (a PDF file chosen in the print dialog, for one).
class TQtPrinterDevice : public IPrinterDevice {
public:
  explicit TQtPrinterDevice(QPrinter& printer);
  ~TQtPrinterDevice() override;
  bool HasPrinters() override;
  bool HasSelectedPrinter() override;
  bool IsPrinting() const override;
  void SetCopies(int copies) override;
  int CopiesToDraw() const override;
  void SetPortrait(bool portrait) override;
  void SetPaperSize(float width, float height) override;
  void SetTitle(const AnsiString& title) override;
  IPrintCanvas* BeginDoc() override;
  void NewPage() override;
  void EndDoc() override;
  void Abort() override;
  QPrinter& Printer() { return FPrinter; }

private:
  QPrinter& FPrinter;
  QPainter FPainter;
  std::unique_ptr<TQtPrintCanvas> FCanvas;
  int FCopies = 1;
};

// Prints the view (the drawing of a design, to scale with the stored print settings, fitted to
// the page when fit is set) on the printer; false when nothing could be printed.
bool PrintDesignDrawing(QPrinter& printer, CDrawingContainer* view, double gridStep, const AnsiString& fileName,
                        bool fit);
