// The print settings and the drawing printout: page layout inside the margins, the scale, the
// mapping of millimetres to device pixels, every line of the printed view drawn onto a canvas
// (the printer's page or the preview's box), the header and footer lines and the snap grid;
// the settings live under "PrintDrawingForm". The canvas and the printer are seams; the Qt
// ones sit in app/ui/print_canvas.h.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/types.h"

class C2DEditor;
class CDrawingContainer;
class CRegistryManager;

// A device point in pixels (y grows downwards).
struct TDevicePoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TDevicePoint&) const = default;
};

// Where a printout is drawn. Arcs run counter-clockwise as seen on the device from the start
// point's angle to the end point's angle on the ellipse of the box (the same point twice: a
// whole ellipse).
class IPrintCanvas {
public:
  enum TPenStyle { psSolid, psDash };
  virtual ~IPrintCanvas() = default;
  virtual int DpiX() const = 0;
  virtual int DpiY() const = 0;
  virtual int Width() const = 0;   // device pixels
  virtual int Height() const = 0;
  virtual void SetPen(TPenStyle style, int width) = 0;  // black
  virtual void SetBrush(bool solid) = 0;                // black or clear
  virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
  virtual void Arc(int x1, int y1, int x2, int y2, TDevicePoint start, TDevicePoint end) = 0;
  virtual void Polyline(const std::vector<TDevicePoint>& points) = 0;
  virtual void PolyBezier(const TDevicePoint points[4]) = 0;
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
  virtual int TextWidth(const AnsiString& text) = 0;
  virtual int TextHeight(const AnsiString& text) = 0;
  virtual void TextOut(int x, int y, const AnsiString& text) = 0;  // y: the text's top
};

// The printer of a print run.
class IPrinterDevice {
public:
  virtual ~IPrinterDevice() = default;
  // Whether the system lists printers, and whether one of them is chosen; a failing query
  // throws.
  virtual bool HasPrinters() = 0;
  virtual bool HasSelectedPrinter() = 0;
  virtual bool IsPrinting() const = 0;
  virtual void SetCopies(int copies) = 0;
  // How many times the program must draw the page itself for the copies asked (1 when the
  // driver makes the copies).
  virtual int CopiesToDraw() const = 0;
  virtual void SetPortrait(bool portrait) = 0;
  // The paper in mm, as the portrait page's width and height.
  virtual void SetPaperSize(float width, float height) = 0;
  virtual void SetTitle(const AnsiString& title) = 0;
  // Starts the job; the canvas lives until EndDoc or Abort.
  virtual IPrintCanvas* BeginDoc() = 0;
  virtual void NewPage() = 0;
  virtual void EndDoc() = 0;
  virtual void Abort() = 0;
};

// The printer the program prints on when no other is given (the Qt one, installed at start-up).
void SetApplicationPrinter(IPrinterDevice* printer);
IPrinterDevice* ApplicationPrinter();

inline constexpr const char* kPrintSettingsKey = "\\Software\\Quenby Works\\Tessaline\\PrintDrawingForm\\";
// The smallest margin a printer page takes, mm.
inline constexpr float kMinPrintMargin = 7.62f;
// The host printed at the head of the header and footer lines.
inline constexpr const char* kPrintHeaderHost = "www.tessaline.com";

class CPrintOption {
public:
  CPrintOption();
  ~CPrintOption();
  CPrintOption(const CPrintOption&) = delete;
  CPrintOption& operator=(const CPrintOption&) = delete;

  bool Init(bool inches, C2DEditor* editor, const AnsiString& fileName);
  void SetUnits(bool inches);
  AnsiString FormatLength(float value) const;
  void LoadSettings();
  void SaveSettings();
  bool IsPrinterReady();
  void SetCanvas(IPrintCanvas* canvas) { Canvas = canvas; }
  void SetPreviewBoxWidth(int width) { PreviewBoxWidth = width; }
  void SetPreviewBoxHeight(int height) { PreviewBoxHeight = height; }
  void SetHeaderFooterBand(TDevicePoint leftRight, TDevicePoint headerFooter);
  void Print(bool toPrinter);
  void Abort();
  void Clear();
  void UpdateAspectRatio(bool portrait);
  void SetPaperSizeFromText(const AnsiString& width, const AnsiString& height);
  void SetPaperSize(float width, float height);
  // Parses, checks and stores the margins (texts in the display unit); tell shows the message
  // of a corrected value.
  void ApplyMargins(const AnsiString& left, const AnsiString& right, const AnsiString& upper,
                    const AnsiString& lower, bool tell);
  bool HasPaperSize() const { return PaperHeight > 0 && PaperWidth > 0; }
  double GetWorkingWidth() const;
  double GetWorkingHeight() const;
  void ResetMargins();
  // The view printed instead of the editor's current one (the price windows print a design of
  // their own); null goes back to the editor. The grid step is the editor's unless given.
  void SetPrintedView(CDrawingContainer* view, double gridStep);
  // The preview's zoom; 0 and below are refused (false, nothing changes).
  bool SetZoom(float zoom);
  // The scale line of the header and footer.
  AnsiString ScaleText() const;
  // Device mapping of the last layout.
  int ToDevice(double mm, int dpi) const;
  int DeviceX(double x) const;
  int DeviceY(double y) const;

  // ---- fields, in the order the settings describe them
  std::int32_t DpiX = 0, DpiY = 0;
  std::int32_t AreaWidth = 0, AreaHeight = 0;
  std::int32_t OffsetX = 0, OffsetY = 0;
  std::int32_t PageBoxHeight = 0, PageBoxWidth = 0;
  std::int32_t PreviewBoxHeight = 0, PreviewBoxWidth = 0;
  std::int32_t LineStyle = 1;
  std::int32_t BandLeft = 0, BandRight = 0, HeaderY = 0, FooterY = 0;
  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  double Scale = 1.0;
  double OriginY = 0, OriginX = 0;
  C2DEditor* Editor = nullptr;
  CRegistryManager* Registry = nullptr;
  bool Empty = false;
  IPrinterDevice* Printer = nullptr;
  std::int32_t View = 0;
  std::int32_t PassIndex = 0;
  float UnitFactor = 1.0f;
  float PaperHeight = 297.0f, PaperWidth = 210.0f;
  float LeftMargin = 0, RightMargin = 0, UpperMargin = 0, LowerMargin = 0;
  float AspectRatio = 0;
  float Zoom = 1.0f;
  std::int32_t TileOverlap = 0, PercentOverlap = 0, PaperSize = 0, NumCopies = 1;
  std::int32_t Passes = 1;
  bool PrintFit = false, PrintGrid = false, PrintComment = false, CenterOnPage = false, Portrait = false,
       PrintToFile = false, PrintTiled = false;
  bool Inches = false;
  bool Landscape = false;
  bool PrinterOK = false;
  bool ShowMargins = true;
  bool ToPrinter = false;
  bool HeaderFileName = false, HeaderDate = false, HeaderTime = false, HeaderActSize = false,
       HeaderPresent = false;
  bool FooterFileName = false, FooterDate = false, FooterTime = false, FooterActSize = false,
       FooterPresent = false;
  // Set by the preview's Print: the print dialog closes after the preview.
  bool CloseAfterPreview = false;
  AnsiString FileName;
  IPrintCanvas* Canvas = nullptr;

private:
  bool RenderOnce(bool toPrinter);
  bool RenderDrawing();
  void Layout(CDrawingContainer* extentView);
  void DrawItems(CDrawingContainer* copy, CDrawingContainer* source);
  void DrawHeaderFooter();
  void DrawGrid();
  AnsiString HeaderText(bool fileName, bool date, bool time, bool actSize) const;
  void DashedLine(TDevicePoint a, TDevicePoint b);
  void DashedCircle(int x1, int y1, int x2, int y2);
  void DashedArc(int x1, int y1, int x2, int y2, double start, double sweep);
  int DashLength() const { return DpiX / 10; }
  double GridStep() const;

  CDrawingContainer* FPrintedView = nullptr;
  double FPrintedGridStep = -1;
  bool FBandSet = false;
};
