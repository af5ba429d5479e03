/*
 * Lays a drawing out on a printer page or a preview canvas and draws it there, with header, footer
 * and grid. Init resets the run's state, so stored settings and the canvas have to be given after
 * it. Print starts the passes; each one prepares the page box and, for a printer, the job, then
 * works on a private copy of the view. Layout fills the origin, offsets and scale in the object's
 * fields, and all later drawing reads them through the device mapping, so it must come first.
 * Lengths are kept in millimetres, and display units appear only at the text interfaces.
 */
#include "app/print_option.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_services.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "editor/editor_control.h"
#include "foundation/cursor_stack.h"
#include "foundation/dates.h"
#include "foundation/exceptions.h"
#include "foundation/message_dialog.h"
#include "foundation/registry_manager.h"
#include "foundation/system_helpers.h"

namespace {

// Not owned here; null until one is installed. Init and a printer run fall back to it only while
// Printer is null.
IPrinterDevice* gApplicationPrinter = nullptr;

constexpr double kPi = 3.14159265358979323846;

// Restores the cursor on every way out of a pass.
struct THourglass {
  // The push and the pop must stay paired; the destructor also runs when drawing throws or returns
  // early.
  THourglass() { PushHourglass(); }
  ~THourglass() { PopCursor(); }
};

// The mask must hold exactly one conversion for a double. Text beyond 63 characters is cut off.
AnsiString Format(const char* mask, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, mask, value);
  return buf;
}

// Local time in the form of the current C locale.
AnsiString LongTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[64];
  const std::size_t n = std::strftime(buf, sizeof buf, "%X", &tm);
  return AnsiString(buf, n);
}

}  // namespace

void SetApplicationPrinter(IPrinterDevice* printer) { gApplicationPrinter = printer; }
IPrinterDevice* ApplicationPrinter() { return gApplicationPrinter; }

CPrintOption::CPrintOption() = default;

CPrintOption::~CPrintOption() { Clear(); }

// A printer set earlier is kept, while paper, margins and canvas are overwritten. Calling this
// after LoadSettings would therefore lose the loaded paper size and margins. The print flags are
// not touched.
bool CPrintOption::Init(bool inches, C2DEditor* editor, const AnsiString& fileName) {
  Editor = editor;
  FileName = fileName;
  View = 0;
  PaperHeight = 297.0f;
  PaperWidth = 210.0f;
  LeftMargin = RightMargin = UpperMargin = LowerMargin = 0;
  ToPrinter = false;
  Passes = 1;
  SetUnits(inches);
  if (Printer == nullptr) Printer = ApplicationPrinter();
  Canvas = nullptr;
  return IsPrinterReady();
}

// UnitFactor is the number of millimetres in one display unit. Stored lengths do not change when
// the unit does; only their reading and showing does.
void CPrintOption::SetUnits(bool inches) {
  Inches = inches;
  UnitFactor = inches ? 25.4f : 1.0f;
}

// Does not convert: the value must already be in the display unit. 8.27 shows as "8.3" in inches,
// 209.6 as "210" in millimetres.
AnsiString CPrintOption::FormatLength(float value) const { return Format(Inches ? "%.1f" : "%.0f", value); }

// Lengths are stored as whole millimetres with the fraction cut off, so a margin of 7.62 is stored
// as 7.
void CPrintOption::SaveSettings() {
  try {
    CRegistryManager registry(AnsiString(kApplicationRootKey) + "\\PrintDrawingForm\\", true);
    // Points at a local object, so it has to be cleared again before the function ends, also after
    // an exception.
    Registry = &registry;
    if (registry.FOpened) {
      registry.WriteBool("PrintFit", PrintFit);
      registry.WriteBool("PrintGrid", PrintGrid);
      registry.WriteBool("PrintComment", PrintComment);
      registry.WriteBool("CenterOnPage", CenterOnPage);
      registry.WriteBool("Portrait", Portrait);
      registry.WriteBool("PrintToFile", PrintToFile);
      registry.WriteBool("PrintTiled", PrintTiled);
      registry.WriteInteger("TileOverlap", TileOverlap);
      registry.WriteInteger("PercentOverlap", PercentOverlap);
      registry.WriteInteger("PaperSize", PaperSize);
      registry.WriteInteger("Height", static_cast<std::int32_t>(PaperHeight));
      registry.WriteInteger("Width", static_cast<std::int32_t>(PaperWidth));
      registry.WriteInteger("LeftMargin", static_cast<std::int32_t>(LeftMargin));
      registry.WriteInteger("RightMargin", static_cast<std::int32_t>(RightMargin));
      registry.WriteInteger("UpperMargin", static_cast<std::int32_t>(UpperMargin));
      // LoadSettings reads the name in this same spelling; changing it in one place only would
      // lose the stored margin.
      registry.WriteInteger("LowertMargin", static_cast<std::int32_t>(LowerMargin));
      registry.WriteInteger("NumCopies", NumCopies);
      registry.WriteBool("HeaderPresent", HeaderPresent);
      registry.WriteBool("HeaderFileName", HeaderFileName);
      registry.WriteBool("HeaderDate", HeaderDate);
      registry.WriteBool("HeaderTime", HeaderTime);
      registry.WriteBool("HeaderActSize", HeaderActSize);
      registry.WriteBool("FooterPresent", FooterPresent);
      registry.WriteBool("FooterFileName", FooterFileName);
      registry.WriteBool("FooterDate", FooterDate);
      registry.WriteBool("FooterTime", FooterTime);
      registry.WriteBool("FooterActSize", FooterActSize);
    }
  } catch (const std::exception&) {
    // settings that cannot be stored keep their old stored values
  }
  Registry = nullptr;
}

// A value that is not stored leaves its field as it was, so the fields' present contents serve as
// the defaults.
void CPrintOption::LoadSettings() {
  try {
    CRegistryManager registry(AnsiString(kApplicationRootKey) + "\\PrintDrawingForm\\", false);
    Registry = &registry;
    if (registry.FOpened) {
      const auto readBool = [&](const char* name, bool& field) {
        if (registry.ValueExists(name)) field = registry.ReadBool(name);
      };
      const auto readInt = [&](const char* name, std::int32_t& field) {
        if (registry.ValueExists(name)) field = registry.ReadInteger(name);
      };
      const auto readLength = [&](const char* name, float& field) {
        if (registry.ValueExists(name)) field = static_cast<float>(registry.ReadInteger(name));
      };
      readBool("PrintFit", PrintFit);
      readBool("PrintGrid", PrintGrid);
      readBool("PrintComment", PrintComment);
      readBool("CenterOnPage", CenterOnPage);
      readBool("Portrait", Portrait);
      readBool("PrintToFIle", PrintToFile);  // names match without regard to case
      readBool("PrintTiled", PrintTiled);
      readInt("TileOverlap", TileOverlap);
      readInt("PercentOverlap", PercentOverlap);
      readInt("PaperSize", PaperSize);
      readLength("LeftMargin", LeftMargin);
      readLength("RightMargin", RightMargin);
      readLength("UpperMargin", UpperMargin);
      readLength("LowertMargin", LowerMargin);
      readLength("Height", PaperHeight);
      readLength("Width", PaperWidth);
      readInt("NumCopies", NumCopies);
      // The header's details count only when the main switch was stored too; otherwise the whole
      // group keeps its present values. The footer follows the same rule.
      if (registry.ValueExists("HeaderPresent")) {
        readBool("HeaderPresent", HeaderPresent);
        readBool("HeaderFileName", HeaderFileName);
        readBool("HeaderDate", HeaderDate);
        readBool("HeaderTime", HeaderTime);
        readBool("HeaderActSize", HeaderActSize);
      }
      if (registry.ValueExists("FooterPresent")) {
        readBool("FooterPresent", FooterPresent);
        readBool("FooterFileName", FooterFileName);
        readBool("FooterDate", FooterDate);
        readBool("FooterTime", FooterTime);
        readBool("FooterActSize", FooterActSize);
      }
    }
  } catch (const std::exception&) {
    // a value of another type ends the reading; what was read stays
  }
  Registry = nullptr;
  // Runs even when nothing could be read. Each side is judged alone: a width of 220 stays, 221
  // becomes 210, and the height is not affected by that.
  if (PaperWidth < 1 || PaperWidth > 220) PaperWidth = 210;
  if (PaperHeight < 1 || PaperHeight > 300) PaperHeight = 297;
}

// False comes back in two cases: printers are listed but none is chosen, or the query throws. Only
// the second clears PrinterOK, so the two can be told apart.
bool CPrintOption::IsPrinterReady() {
  PrinterOK = true;
  if (Printer == nullptr) return true;
  try {
    if (Printer->HasPrinters()) return Printer->HasSelectedPrinter();
  } catch (const std::exception&) {
    PrinterOK = false;
    return false;
  }
  return true;
}

// The points serve as plain pairs: the first holds the left and right ends, the second the
// header's and footer's y. Layout then keeps this band for previews. A printer run overwrites the
// four values, so a preview after it needs this call again to have its own band.
void CPrintOption::SetHeaderFooterBand(TDevicePoint leftRight, TDevicePoint headerFooter) {
  BandLeft = leftRight.X;
  BandRight = leftRight.Y;
  HeaderY = headerFooter.X;
  FooterY = headerFooter.Y;
  FBandSet = true;
}

void CPrintOption::Abort() {
  if (Printer != nullptr && Printer->IsPrinting()) Printer->Abort();
}

// Neither object is owned, so the pointers are only dropped. A later printer run takes the
// application printer again.
void CPrintOption::Clear() {
  Printer = nullptr;
  Canvas = nullptr;
}

// Width over height of the page as it is turned: A4 gives about 0.707 upright and 1.414 on its
// side. Without a proper paper size the old ratio stays, which avoids a division by zero.
void CPrintOption::UpdateAspectRatio(bool portrait) {
  if (PaperHeight <= 0 || PaperWidth <= 0) return;
  AspectRatio = portrait ? PaperWidth / PaperHeight : PaperHeight / PaperWidth;
}

// Unreadable text counts as 0, which RenderDrawing later refuses as a paper size. With inches,
// "8.5" is stored as 215.9 mm.
void CPrintOption::SetPaperSizeFromText(const AnsiString& width, const AnsiString& height) {
  PaperWidth = static_cast<float>(StrToFloatDefault(width, 0)) * UnitFactor;
  PaperHeight = static_cast<float>(StrToFloatDefault(height, 0)) * UnitFactor;
}

void CPrintOption::SetPaperSize(float width, float height) {
  PaperWidth = width;
  PaperHeight = height;
}

void CPrintOption::ApplyMargins(const AnsiString& left, const AnsiString& right, const AnsiString& upper,
                                const AnsiString& lower, bool tell) {
  // Margins belong to the page as it is turned, so on a landscape page left and right are measured
  // along the paper's height.
  const float h0 = Portrait ? PaperWidth : PaperHeight;
  const float v0 = Portrait ? PaperHeight : PaperWidth;
  bool tooSmall = false, tooLarge = false;
  const auto check = [&](const AnsiString& text, float& margin, float opposite, float length) {
    margin = static_cast<float>(StrToFloatDefault(text, 0)) * UnitFactor;
    // Written as a negated comparison so that a NaN is also replaced by the minimum.
    if (!(margin >= kMinPrintMargin)) {
      tooSmall = true;
      margin = kMinPrintMargin;
    } else if (margin > 0.8f * length) {
      tooLarge = true;
      margin = 0.8f * length;
    } else if (margin > length - opposite) {
      // Both margins together would exceed the page. On a 210 mm side with 80 opposite, 150 passes
      // the limit of 168 but not the remaining 130, and becomes 104.
      tooLarge = true;
      margin = (length - opposite) * 0.8f;
    }
  };
  // The order matters: left is checked against the right margin still stored from before, then
  // right against the left just accepted. Lower and upper work the same way.
  check(left, LeftMargin, RightMargin, h0);
  check(right, RightMargin, LeftMargin, h0);
  check(lower, LowerMargin, UpperMargin, v0);
  check(upper, UpperMargin, LowerMargin, v0);
  if (!tell) return;
  if (tooSmall)
    ShowError("Margin settings are too small. Please reduce the values.");
  else if (tooLarge)
    ShowError("Margin settings are too large. Please reduce the values.");
}

// The result is in the display unit: 210 mm paper with margins of 7.62 mm gives 194.76, or about
// 7.67 in inches.
double CPrintOption::GetWorkingWidth() const { return (PaperWidth - LeftMargin - RightMargin) / UnitFactor; }
double CPrintOption::GetWorkingHeight() const { return (PaperHeight - UpperMargin - LowerMargin) / UnitFactor; }

// The smallest margin the check accepts, so that a reset never reports itself as too small.
void CPrintOption::ResetMargins() { LeftMargin = RightMargin = UpperMargin = LowerMargin = kMinPrintMargin; }

// The view is only borrowed and must live until printing is over. A negative step means the
// editor's own; the step given counts only together with a view.
void CPrintOption::SetPrintedView(CDrawingContainer* view, double gridStep) {
  FPrintedView = view;
  FPrintedGridStep = gridStep;
}

// The negated test refuses NaN as well, and the second one refuses infinity. Layout applies the
// zoom only when PrintFit is off, for a printer run as well as for a preview.
bool CPrintOption::SetZoom(float zoom) {
  if (!(zoom > 0) || !std::isfinite(zoom)) return false;
  Zoom = zoom;
  return true;
}

double CPrintOption::GridStep() const {
  if (FPrintedView != nullptr && FPrintedGridStep >= 0) return FPrintedGridStep;
  return Editor != nullptr ? Editor->GetGridStep() : 0.0;
}

// ---------------------------------------------------------------- device mapping

int CPrintOption::ToDevice(double mm, int dpi) const {
  // Adding a half and rounding down treats negative lengths like positive ones, so neighbouring
  // points keep even distances. At 600 dpi and scale 1, 10 mm is 236.2 and becomes 236 pixels.
  return static_cast<int>(std::floor(mm / 25.4 * dpi * Scale + 0.5));
}

int CPrintOption::DeviceX(double x) const {
  // View 1 is drawn mirrored: x is measured back from the right end of the extent, so MaxX lands
  // on OffsetX and MinX on the far side.
  if (View == 1) return ToDevice(MaxX - x, DpiX) + OffsetX;
  return ToDevice(x - OriginX, DpiX) + OffsetX;
}

// Drawing y grows upwards and device y downwards, so heights are subtracted from the bottom of the
// area. OffsetY is therefore a distance up from that bottom.
int CPrintOption::DeviceY(double y) const { return AreaHeight - OffsetY - ToDevice(y - OriginY, DpiY); }

// ---------------------------------------------------------------- printing

void CPrintOption::Print(bool toPrinter) {
  // A preview is always one pass, and its canvas must have been set before. RenderOnce returning
  // true ends the passes early.
  const int passes = toPrinter ? Passes : 1;
  if (toPrinter) {
    if (Printer == nullptr) Printer = ApplicationPrinter();
    if (Printer == nullptr) {
      ShowError("There is no printer selected");
      return;
    }
  }
  bool last = false;
  for (PassIndex = 0; PassIndex < passes && !last; ++PassIndex) last = RenderOnce(toPrinter);
}

bool CPrintOption::RenderOnce(bool toPrinter) {
  ToPrinter = toPrinter;
  THourglass hourglass;
  if (!toPrinter) {
    PageBoxWidth = PreviewBoxWidth;
    PageBoxHeight = PreviewBoxHeight;
    return RenderDrawing();
  }
  // A job already under way is left alone, and no further pass is tried.
  if (Printer->IsPrinting()) return true;
  Printer->SetCopies(NumCopies);
  Printer->SetPaperSize(PaperWidth, PaperHeight);
  Printer->SetPortrait(Portrait);
  Printer->SetTitle(FileName);
  Canvas = Printer->BeginDoc();
  if (Canvas == nullptr) {
    ShowError("There is no printer selected");
    return true;
  }
  PageBoxWidth = static_cast<std::int32_t>(PaperWidth);
  PageBoxHeight = static_cast<std::int32_t>(PaperHeight);
  // The driver makes the copies where it can; otherwise each copy is one more page.
  const int pages = std::max(1, Printer->CopiesToDraw());
  bool result = false;
  for (int page = 0; page < pages; ++page) {
    if (page > 0) {
      if (!Printer->IsPrinting()) break;
      Printer->NewPage();
    }
    result = RenderDrawing();
  }
  // RenderDrawing aborts the job when drawing fails; the job must not be ended a second time then.
  // The canvas lives no longer than the job, so the pointer is dropped.
  if (Printer->IsPrinting()) Printer->EndDoc();
  Canvas = nullptr;
  return result;
}

// True means that another pass is pointless: bad paper, no view or canvas, or nothing to draw.
// False comes back after drawing and also after an error caught here.
bool CPrintOption::RenderDrawing() {
  if (!(PaperWidth > 0) || !(PaperHeight > 0)) {
    ShowError("Paper size is not proper");
    return true;
  }
  CDrawingContainer* source = FPrintedView != nullptr ? FPrintedView
                              : Editor != nullptr     ? Editor->GetCurrDrawingContainer()
                                                      : nullptr;
  // DrawItems takes texts apart and deletes them, so it gets a copy and the view itself stays
  // unchanged. A missing canvas ends in the same message as a missing view.
  std::unique_ptr<CDrawingContainer> copy(source != nullptr && Canvas != nullptr ? source->CreateCopy() : nullptr);
  if (copy == nullptr) {
    ShowError("CurrDrawingContainer == NULL");
    return true;
  }
  try {
    auto* machineView = dynamic_cast<CMachineDrawingContainer*>(source);
    View = machineView != nullptr ? machineView->GetViewKind() : 0;
    Layout(source);
    if (Empty) return true;
    DrawItems(copy.get(), source);
    DrawHeaderFooter();
    if (PrintGrid) DrawGrid();
  } catch (const std::exception& e) {
    const AnsiString text = e.what();
    if (!IsSilentException(e)) ShowError(text);
    if (ToPrinter && Printer != nullptr && Printer->IsPrinting()) Printer->Abort();
  }
  return false;
}

// Turns the canvas size, paper, margins and extent into the fields that ToDevice, DeviceX and
// DeviceY use. Empty stays true on both early returns, and RenderDrawing then draws nothing.
void CPrintOption::Layout(CDrawingContainer* extentView) {
  DpiX = Canvas->DpiX();
  DpiY = Canvas->DpiY();
  AreaWidth = Canvas->Width();
  AreaHeight = Canvas->Height();
  extentView->GetDrawingExtent(MinX, MinY, MaxX, MaxY);
  const double extentWidth = MaxX - MinX, extentHeight = MaxY - MinY;
  Empty = true;
  if (extentWidth == 0 || extentHeight == 0) return;
  if (Landscape && AreaHeight > AreaWidth) {
    std::swap(DpiX, DpiY);
    std::swap(AreaWidth, AreaHeight);
  }
  // At 96 dpi the page box replaces the canvas size as the area. A preview also goes on with 67
  // dpi (67.2 cut off), which sets its pen width and dash length.
  if (DpiX == 96 && DpiY == 96) {
    AreaHeight = PageBoxHeight;
    AreaWidth = PageBoxWidth;
    if (!ToPrinter) DpiX = DpiY = static_cast<int>(96 * 0.7);
  }
  // The full size is kept because the area is cut down by the margins below, while the margin
  // offsets are shares of the whole page.
  const float fH = static_cast<float>(AreaHeight), fW = static_cast<float>(AreaWidth);
  OriginX = MinX;
  OriginY = MinY;
  OffsetX = OffsetY = 0;
  const float pw = Portrait ? PaperWidth : PaperHeight;
  const float ph = Portrait ? PaperHeight : PaperWidth;
  AreaWidth = static_cast<std::int32_t>(AreaWidth * (1 - (LeftMargin + RightMargin) / pw));
  AreaHeight = static_cast<std::int32_t>(AreaHeight * (1 - (UpperMargin + LowerMargin) / ph));
  // No usable area is nothing to print (the scale of an earlier run must not be used).
  if (AreaWidth <= 0 || AreaHeight <= 0 || DpiX <= 0 || DpiY <= 0) return;
  Empty = false;
  // Fitting takes the tighter direction. An extent of 100 by 200 mm in 1000 by 1000 pixels
  // compares 0.1 with 0.2, so the height decides: 5 pixels per mm, and the width fills 500.
  if (PrintFit) {
    if (extentWidth / AreaWidth < extentHeight / AreaHeight)
      Scale = AreaHeight / (extentHeight / 25.4 * DpiY);
    else
      Scale = AreaWidth / (extentWidth / 25.4 * DpiX);
  } else {
    // In a preview the dpi cancels out in ToDevice, leaving box height over paper height: a 594
    // pixel box for 297 mm gives 2 pixels per mm before the zoom. The printer starts from true
    // size.
    Scale = ToPrinter ? 1.0 : PageBoxHeight / (PaperHeight / 25.4 * DpiY);
    Scale *= Zoom;
  }
  OffsetX = static_cast<std::int32_t>(LeftMargin / pw * fW);
  // Half of the free space goes on each side; a drawing larger than the area gives a negative
  // share and sticks out evenly. Without centring it sits at the upper left.
  if (CenterOnPage) {
    OffsetX += (AreaWidth - ToDevice(extentWidth, DpiX)) / 2;
    OffsetY = (AreaHeight - ToDevice(extentHeight, DpiY)) / 2;
  } else {
    OffsetY = AreaHeight - ToDevice(extentHeight, DpiY);
  }
  // Lowering OffsetY moves the drawing down past the upper margin. With an area of 800, a drawing
  // of 300 and a margin of 50, not centred, OffsetY is 450 and the drawing's top lands at 800 -
  // 450 - 300 = 50.
  OffsetY = static_cast<std::int32_t>(OffsetY - UpperMargin / ph * fH);
  if (!FBandSet || ToPrinter) {
    // Without a preview the band follows the printer page's margins.
    BandLeft = static_cast<std::int32_t>(LeftMargin / pw * fW);
    BandRight = BandLeft + AreaWidth;
    HeaderY = static_cast<std::int32_t>(UpperMargin / ph * fH);
    FooterY = HeaderY + AreaHeight;
  }
}

void CPrintOption::DrawItems(CDrawingContainer* copy, CDrawingContainer* source) {
  // Texts print as the lines they are made of.
  for (int i = copy->GetGraphObjCount() - 1; i >= 0; --i) {
    CGraphic* item = copy->GetGraphObj(i);
    if (dynamic_cast<CAbstractText*>(item) == nullptr) continue;
    // The lines are made from the text, so the text may be deleted only afterwards.
    copy->ConvertToSimplePrimitives(false, item, 0);
    copy->DeleteItem(item);
  }
  // Counted only now, since the loop above changes the copy's contents.
  const int count = copy->GetGraphObjCount();
  for (int i = 0; i < count; ++i) {
    CGraphic* item = copy->GetGraphObj(i);
    if (item->GetLineMachineTool() == mttComment && !PrintComment) continue;
    // The line styles the machines gave are the view's own; a copy does not keep them.
    CGraphic* original = source->FindObjByIdent(item->GetIdent());
    // Items without a counterpart in the source use their own attributes.
    CGraphic* styled = original != nullptr ? original : item;
    if (styled->Hidden || styled->GetDrawAttributes()->LineStyle == 0) continue;
    LineStyle = styled->GetDrawAttributes()->LineStyle;
    const bool dashed = LineStyle == 2;
    // A hundredth of an inch, at least one pixel: 6 at 600 dpi. Dashed lines are thinner, 3 in
    // that case.
    int width = std::max(1, static_cast<int>(DpiX * 0.01));
    if (dashed) width = static_cast<int>(width * 0.66);
    Canvas->SetPen(IPrintCanvas::psSolid, width);
    Canvas->SetBrush(!dashed);
    const std::string cls = item->ClassName();
    // The exact class name decides, so a class with another name reaches the exception at the end
    // even if it derives from one of these.
    if (cls == "CCircle") {
      auto* c = static_cast<CCircle*>(item);
      const double cx = c->PositionX, cy = c->PositionY, r = c->Radius;
      // In the mirrored view the circle's right side becomes its left, so the ends are exchanged
      // to keep x1 left of x2. With MaxX 100, centre 30 and radius 10 the box runs from 60 to 80.
      const int x1 = DeviceX(View == 1 ? cx + r : cx - r), y1 = DeviceY(cy + r);
      const int x2 = DeviceX(View == 1 ? cx - r : cx + r), y2 = DeviceY(cy - r);
      Canvas->SetBrush(false);
      if (dashed)
        DashedCircle(x1, y1, x2, y2);
      else
        Canvas->Ellipse(x1, y1, x2, y2);
    } else if (cls == "CSpline") {
      auto* s = static_cast<CSpline*>(item);
      TDevicePoint p[4];
      const int x0 = DeviceX(s->PositionX);
      for (int k = 0; k < 4; ++k) {
        const int dx = ToDevice(s->PX[k], DpiX);
        p[k] = {View == 1 ? x0 - dx : x0 + dx, DeviceY(s->PositionY + s->PY[k])};
      }
      // Only splines leave the dashes to the canvas pen; the other shapes are cut into dashes by
      // the methods below.
      Canvas->SetPen(dashed ? IPrintCanvas::psDash : IPrintCanvas::psSolid, width);
      Canvas->PolyBezier(p);
    } else if (cls == "CArc") {
      auto* a = static_cast<CArc*>(item);
      const double cx = a->PositionX, cy = a->PositionY, r = a->Radius;
      const double start = a->GetStartAngle(), sweep = a->GetDeltaAngle();
      const int x1 = DeviceX(View == 1 ? cx + r : cx - r), y1 = DeviceY(cy + r);
      const int x2 = DeviceX(View == 1 ? cx - r : cx + r), y2 = DeviceY(cy - r);
      TDevicePoint from{DeviceX(cx + r * std::cos(start)), DeviceY(cy + r * std::sin(start))};
      TDevicePoint to{DeviceX(cx + r * std::cos(start + sweep)), DeviceY(cy + r * std::sin(start + sweep))};
      // Mirroring reverses the turning direction, while the canvas still draws counter-clockwise,
      // so start and end change places.
      if (View == 1) std::swap(from, to);
      // The canvas takes equal points as a whole ellipse; an arc so small that its ends meet in
      // one pixel would become a full circle.
      if (from == to) continue;
      // For example, a quarter arc from 0 to pi/2 is mirrored to the one from pi/2 to pi, so its
      // new start is pi - (0 + pi/2).
      if (dashed) {
        // The mirrored arc runs from the mirrored end angle.
        const double mirroredStart = View == 1 ? kPi - (start + sweep) : start;
        DashedArc(x1, y1, x2, y2, mirroredStart, sweep);
      } else {
        Canvas->Arc(x1, y1, x2, y2, from, to);
      }
    } else if (cls == "CStraight") {
      auto* s = static_cast<CStraight*>(item);
      const TDevicePoint start{DeviceX(s->PositionX), DeviceY(s->PositionY)};
      const TDevicePoint end{DeviceX(s->PositionX + s->DeltaX), DeviceY(s->PositionY + s->DeltaY)};
      const TDevicePoint a = View == 1 ? start : end, b = View == 1 ? end : start;
      if (dashed)
        DashedLine(a, b);
      else
        Canvas->Polyline({a, b});
    } else {
      // RenderDrawing catches this, shows the text and aborts a running print job.
      throw Exception("Unknown primitive " + cls);
    }
  }
}

// The line is split into 2n equal steps, drawn and left out in turn. At 600 dpi a dash is 60
// pixels: a length of 300 gives n = 2, steps of 75, and dashes at 0-75 and 150-225. Below two dash
// lengths n is 0 and nothing is drawn.
void CPrintOption::DashedLine(TDevicePoint a, TDevicePoint b) {
  const double length = std::hypot(double(b.X - a.X), double(b.Y - a.Y));
  const int dash = DashLength();
  if (length == 0 || dash <= 0) return;
  const int n = static_cast<int>(length / dash / 2);
  if (n <= 0) return;
  const double stepX = (b.X - a.X) / (2.0 * n), stepY = (b.Y - a.Y) / (2.0 * n);
  for (int k = 0; k < 2 * n; k += 2) {
    Canvas->MoveTo(static_cast<int>(a.X + k * stepX), static_cast<int>(a.Y + k * stepY));
    Canvas->LineTo(static_cast<int>(a.X + (k + 1) * stepX), static_cast<int>(a.Y + (k + 1) * stepY));
  }
}

void CPrintOption::DashedCircle(int x1, int y1, int x2, int y2) {
  const int circumference = static_cast<int>(std::abs(x2 - x1) * kPi);
  const int dash = DashLength();
  if (circumference == 0 || dash <= 0) return;
  const int n = circumference / dash;
  if (n <= 0) return;
  const int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  const double r = (x2 - x1) / 2.0;
  const auto q = [&](int j) {
    return TDevicePoint{static_cast<int>(std::cos(2 * kPi * j / n) * r + cx),
                        static_cast<int>(std::sin(2 * kPi * j / n) * r + cy)};
  };
  // Angles in q grow clockwise on the device because y points down, so the later point is passed
  // as the start of the counter-clockwise arc. At 600 dpi a diameter of 600 gives n = 31 and 16
  // dashes.
  for (int k = 0; k < n; k += 2) Canvas->Arc(x1, y1, x2, y2, q(k + 1), q(k));
}

void CPrintOption::DashedArc(int x1, int y1, int x2, int y2, double start, double sweep) {
  // Radius times sweep is the arc's length; the sign is dropped. Radius 300 and sweep 1.5 give 450
  // pixels, with dashes of 60 n = 7, so four dashes and three gaps, and both ends are drawn.
  const int length = std::abs(static_cast<int>((x2 - x1) * sweep * 0.5));
  const int dash = DashLength();
  if (length == 0 || dash <= 0) return;
  const int n = length / dash;
  if (n <= 0) return;
  const double step = sweep / n;
  const int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  const double r = std::abs(x2 - x1) / 2.0;
  const auto q = [&](double phi) {
    phi = std::fmod(phi, 2 * kPi);
    return TDevicePoint{static_cast<int>(std::cos(phi) * r + cx), static_cast<int>(std::sin(phi) * r + cy)};
  };
  // Device y grows downwards: the angles are negated.
  for (int k = 0; k < n; k += 2)
    Canvas->Arc(std::min(x1, x2), y1, std::max(x1, x2), y2, q(-(start + k * step)), q(-(start + (k + 1) * step)));
}

// Uses the scale of the last Layout. In a printer run a scale of 0.5 reads "1:2" and 0.8 reads
// "1:1.25": the decimals are left out when the value, cut to hundredths, is whole. A preview first
// raises the scale by a fixed factor.
AnsiString CPrintOption::ScaleText() const {
  float r = static_cast<float>(Scale);
  if (!ToPrinter) r *= 1.03125f;
  const double v = 1.0 / r;
  const int c = static_cast<int>(v * 100);
  if ((c / 100) * 100 == c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Actual size is 1:%d", c / 100);
    return buf;
  }
  return Format("Actual size is 1:%.2f", v);
}

AnsiString CPrintOption::HeaderText(bool fileName, bool date, bool time, bool actSize) const {
  AnsiString text = kPrintHeaderHost;
  if (fileName) text += ",   " + FileName;
  if (date) text += ",   " + FormatShortDate(Today());
  if (time) text += ",   " + LongTimeText();
  if (actSize) text += ",   " + ScaleText();
  return text;
}

void CPrintOption::DrawHeaderFooter() {
  // Centres the text in the band: from 100 to 1100, a text 400 wide starts at 400. A text as wide
  // as the band or wider starts at the canvas edge, not at BandLeft.
  const auto place = [&](const AnsiString& text) {
    const int w = Canvas->TextWidth(text);
    return w < BandRight - BandLeft ? BandLeft + (BandRight - BandLeft - w) / 2 : 0;
  };
  if (HeaderPresent) {
    const AnsiString text = HeaderText(HeaderFileName, HeaderDate, HeaderTime, HeaderActSize);
    Canvas->TextOut(place(text), HeaderY, text);
  }
  if (FooterPresent) {
    const AnsiString text = HeaderText(FooterFileName, FooterDate, FooterTime, FooterActSize);
    // TextOut takes the text's top, so its height is subtracted to make the footer end at FooterY.
    Canvas->TextOut(place(text), static_cast<int>(FooterY - Canvas->TextHeight(text) + 0.50001), text);
  }
}

void CPrintOption::DrawGrid() {
  const double g = GridStep();
  const int sx = ToDevice(g, DpiX), sy = ToDevice(g, DpiY);
  // A step under one device pixel would never advance: no grid then.
  if (sx <= 0 || sy <= 0) return;
  Canvas->SetBrush(true);
  // Smaller and larger are sorted out because the mirrored view puts MinX on the right. The grid
  // reaches one step beyond the drawing on each side.
  const int left = std::min(DeviceX(MinX), DeviceX(MaxX)) - sx, right = std::max(DeviceX(MinX), DeviceX(MaxX)) + sx;
  const int top = DeviceY(MaxY) - sy, bottom = DeviceY(MinY) + sy;
  for (int x = left; x <= right; x += sx)
    for (int y = top; y <= bottom; y += sy) Canvas->Rectangle(x, y, x + 3, y + 3);
}
