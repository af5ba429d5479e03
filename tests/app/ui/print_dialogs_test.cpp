// The printout through Qt's printing to PDF files read back with poppler (page size, texts,
// pages, the picture mirrored in the Bottom view), the print dialog's printer, copies and
// title, and the preview's margin drags, status line and zoom box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/support/print_fixture.h"
#include "app/ui/print_canvas.h"
#include "app/ui/print_drawing_form.h"
#include "app/ui/print_preview_form.h"
#include "foundation/registry_manager.h"

namespace {

std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TEST_TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp/") + name;
}

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    pclose(pipe);
  }
  return out;
}

struct PdfPage {
  double Width = 0, Height = 0;  // points
  int Pages = 0;
  std::string Title;
};

PdfPage ReadPdfInfo(const std::string& file) {
  const std::string info = Shell("pdfinfo '" + file + "' 2>/dev/null");
  PdfPage page;
  std::smatch m;
  if (std::regex_search(info, m, std::regex(R"(Page size:\s+([0-9.]+) x ([0-9.]+))"))) {
    page.Width = std::stod(m[1]);
    page.Height = std::stod(m[2]);
  }
  if (std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))"))) page.Pages = std::stoi(m[1]);
  if (std::regex_search(info, m, std::regex(R"(Title:\s+(.*))"))) page.Title = m[1];
  return page;
}

// A PDF printer of the test's own.
std::unique_ptr<QPrinter> PdfPrinter(const std::string& file) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(QString::fromStdString(file));
  return printer;
}

// Prints the run's view to a PDF file at actual size times the zoom.
void PrintToPdf(PrintRun& run, const std::string& file, float zoom, bool portrait = true, int copies = 1) {
  auto printer = PdfPrinter(file);
  TQtPrinterDevice device(*printer);
  run.Options.Printer = &device;
  run.Options.PrintFit = false;
  run.Options.SetZoom(zoom);
  run.Options.Portrait = portrait;
  run.Options.Landscape = !portrait;
  run.Options.NumCopies = copies;
  run.Options.LeftMargin = run.Options.UpperMargin = 10;
  run.Options.HeaderPresent = true;
  run.Options.HeaderActSize = true;
  run.Options.HeaderFileName = true;
  run.Options.Print(true);
  run.Options.Printer = nullptr;
}

// The dark pixels of a page rasterised by pdftoppm: their box and the mean x.
struct Ink {
  int MinX = 1 << 30, MaxX = -1, MinY = 1 << 30, MaxY = -1;
  double MeanX = 0;
  long Count = 0;
};

Ink ReadInk(const std::string& pdf) {
  const std::string stem = pdf + "-ras";
  Shell("pdftoppm -r 40 -gray -singlefile '" + pdf + "' '" + stem + "'");
  std::ifstream in(stem + ".pgm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxValue = 0;
  in >> magic >> w >> h >> maxValue;
  in.get();
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h);
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  Ink ink;
  double sum = 0;
  // The header line is left out: only the drawing below the top fifth of the page.
  for (int y = h / 5; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (pixels[static_cast<std::size_t>(y) * w + x] < 128) {
        ink.MinX = std::min(ink.MinX, x), ink.MaxX = std::max(ink.MaxX, x);
        ink.MinY = std::min(ink.MinY, y), ink.MaxY = std::max(ink.MaxY, y);
        sum += x;
        ++ink.Count;
      }
  if (ink.Count > 0) ink.MeanX = sum / ink.Count;
  return ink;
}

TEST(PrintToPdf, PaperSizeAndTheScaleLine) {
  const struct {
    float Zoom;
    bool Portrait;
    const char* Scale;
  } cases[] = {
      {0.5f, true, "Actual size is 1:2"},
      {2.0f, false, "Actual size is 1:0.50"},
      {0.3f, true, "Actual size is 1:3.33"},
  };
  for (const auto& c : cases) {
    PrintRun run;
    run.Lines.view.ViewKind = vTop;
    run.Lines.Rectangle(0, 0, 100, 50);
    const std::string file = TempPath("scale.pdf");
    std::remove(file.c_str());
    PrintToPdf(run, file, c.Zoom, c.Portrait);
    const PdfPage page = ReadPdfInfo(file);
    // 210 x 297 mm; landscape swaps them.
    EXPECT_NEAR(page.Width, c.Portrait ? 595.3 : 841.9, 0.5) << c.Zoom;
    EXPECT_NEAR(page.Height, c.Portrait ? 841.9 : 595.3, 0.5) << c.Zoom;
    const std::string text = Shell("pdftotext '" + file + "' -");
    // The number is written as the user's locale writes it.
    std::string scale = c.Scale;
    if (const std::size_t dot = scale.find('.'); dot != std::string::npos)
      scale.replace(dot, 1, std::localeconv()->decimal_point);
    EXPECT_NE(text.find(scale), std::string::npos) << text;
    EXPECT_NE(text.find("part.zov"), std::string::npos) << text;
    EXPECT_TRUE(run.Dialogs.Messages.empty());
  }
}

TEST(PrintToPdf, TheBottomViewPrintsMirrored) {
  Ink ink[2];
  for (int view = 0; view < 2; ++view) {
    PrintRun run;
    run.Lines.view.ViewKind = view == 0 ? vTop : vBottom;
    run.Lines.Rectangle(0, 0, 100, 50);
    // Weight on the left: a circle and a filled-in corner of short straights.
    run.Lines.Circle(20, 25, 12);
    for (int i = 1; i < 10; ++i) run.Lines.view.AddStraightForMachine(kLaser, true, 2, 2 + i * 2, 30, 2 + i * 2);
    const std::string file = TempPath(view == 0 ? "top.pdf" : "bottom.pdf");
    PrintToPdf(run, file, 1.0f);
    ink[view] = ReadInk(file);
    ASSERT_GT(ink[view].Count, 0);
  }
  // The same box; the weight moves from the left half to the right half.
  EXPECT_NEAR(ink[0].MinX, ink[1].MinX, 2);
  EXPECT_NEAR(ink[0].MaxX, ink[1].MaxX, 2);
  EXPECT_NEAR(ink[0].MinY, ink[1].MinY, 2);
  const double middle = (ink[0].MinX + ink[0].MaxX) / 2.0;
  EXPECT_LT(ink[0].MeanX, middle - 3);
  EXPECT_GT(ink[1].MeanX, middle + 3);
  EXPECT_NEAR(ink[0].MeanX - middle, middle - ink[1].MeanX, 2.0);
}

TEST(PrintToPdf, CopiesArePrintedOnceEach) {
  PrintRun run;
  run.Lines.Rectangle(0, 0, 100, 50);
  const std::string file = TempPath("copies.pdf");
  PrintToPdf(run, file, 1.0f, true, 3);
  const PdfPage page = ReadPdfInfo(file);
  auto printer = PdfPrinter(file);
  // A driver that makes copies itself gets one page and the count.
  EXPECT_EQ(page.Pages, printer->supportsMultipleCopies() ? 1 : 3);
}

// ---------------------------------------------------------------- the print dialog

struct PrintDialogTest : ::testing::Test {
  PrintDialogTest() {
    // Each test starts from the first settings, not from what an earlier one (three copies)
    // stored at its close.
    CRegistryManager(kApplicationRootKey, true).DeleteKey("PrintDrawingForm");
    SetMessageDialogService(&dialogs);
    lines.view.ViewKind = vTop;
    lines.Rectangle(0, 0, 100, 50);
  }
  ~PrintDialogTest() override { SetMessageDialogService(nullptr); }
  std::unique_ptr<TPrintDrawingForm> MakeForm(QPrinter* printer) {
    auto form = std::make_unique<TPrintDrawingForm>(nullptr, "first.zov", nullptr, printer);
    form->Options().SetPrintedView(&lines.view, 10.0);
    return form;
  }
  RecordingDialogs dialogs;
  MachineView lines;
};

// Without system printers the dialog prints into a PDF file named after the design, beside it,
// with no Device Setup first; the file follows the design each Print command names.
TEST_F(PrintDialogTest, WithoutPrintersPrintWritesAPdfBesideTheDesign) {
  if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this system lists printers";
  const std::string part = TempPath("part.pdf"), other = TempPath("other part.pdf");
  std::remove(part.c_str());
  std::remove(other.c_str());
  QPrinter printer(QPrinter::HighResolution);
  auto form = std::make_unique<TPrintDrawingForm>(nullptr, TempPath("part.zov"), nullptr, &printer);
  form->Options().SetPrintedView(&lines.view, 10.0);
  EXPECT_TRUE(form->PrinterAvailable());
  EXPECT_EQ(form->LabelPrinterName->text().toStdString(), part);
  EXPECT_EQ(form->LabelPrinterName->toolTip().toStdString(), part);
  form->show();
  form->PrintButtonClick();
  EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Messages[0].second;
  EXPECT_EQ(ReadPdfInfo(part).Pages, 1);
  EXPECT_EQ(ReadPdfInfo(part).Title, "part.zov");

  form->SetFileName(TempPath("other part.zov"));
  EXPECT_EQ(form->LabelPrinterName->text().toStdString(), other);
  form->show();
  form->PrintButtonClick();
  EXPECT_EQ(ReadPdfInfo(other).Pages, 1);
  EXPECT_TRUE(dialogs.Messages.empty());
}

// A design never saved prints into "Untitled.pdf" in the documents folder (the home folder when
// there is none); a design in a folder that is gone likewise.
TEST(PrintDialogFile, TheDefaultPdfFileOfADesign) {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString home = !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
  struct TCase {
    AnsiString Design;
    QString Pdf;
  } cases[] = {
      {"/tmp/plate.v2.zov", "/tmp/plate.v2.pdf"},
      {"Untitled", QDir(home).filePath("Untitled.pdf")},
      {"", QDir(home).filePath("Untitled.pdf")},
      {"/no/such/folder/gone.zov", QDir(home).filePath("gone.pdf")},
  };
  for (const TCase& c : cases) EXPECT_EQ(DefaultPdfFileName(c.Design), c.Pdf) << c.Design;
}

TEST_F(PrintDialogTest, WithoutPrintersDeviceSetupStillPrintsToAFile) {
  if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this system lists printers";
  QPrinter printer(QPrinter::HighResolution);
  auto form = MakeForm(&printer);
  EXPECT_TRUE(form->PrinterAvailable()) << "the PDF file named after the design";
  // Qt's own print dialog: its file destination, with a file name typed.
  const std::string file = TempPath("setup.pdf");
  std::remove(file.c_str());
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    seen = true;
    if (auto* name = dialog->findChild<QLineEdit*>("filename")) name->setText(QString::fromStdString(file));
    dialog->accept();
  });
  form->PrinterSetupButtonClick();
  ASSERT_TRUE(seen);
  EXPECT_TRUE(form->PrinterAvailable());
  EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
  form->SetFileName("second.zov");
  form->show();
  form->PrintButtonClick();
  const PdfPage page = ReadPdfInfo(file);
  EXPECT_EQ(page.Pages, 1);
  // Every Print takes the name of the design now open.
  EXPECT_EQ(page.Title, "second.zov");
}

// A Print tried on a printer without a destination (its file taken away after the dialog chose
// it) fails with the message and leaves the printer usable: Device Setup then prints to the file
// typed there. The job's name is the design's name without its folder, which Qt's dialog (on X)
// appends to the home folder for the file it offers.
TEST_F(PrintDialogTest, APrintWithoutPrinterLeavesDeviceSetupWorking) {
  if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this system lists printers";
  QPrinter printer(QPrinter::HighResolution);
  auto form = std::make_unique<TPrintDrawingForm>(nullptr, "/some/folder/part.zov", nullptr, &printer);
  form->Options().SetPrintedView(&lines.view, 10.0);
  printer.setOutputFileName(QString());
  printer.setOutputFormat(QPrinter::NativeFormat);
  form->show();
  form->PrintButtonClick();
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].second, "There is no printer selected");
  EXPECT_EQ(printer.docName(), "part.zov");
  const std::string file = TempPath("after-failure.pdf");
  std::remove(file.c_str());
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    if (auto* name = dialog->findChild<QLineEdit*>("filename")) name->setText(QString::fromStdString(file));
    dialog->accept();
  });
  form->show();
  form->PrinterSetupButtonClick();
  EXPECT_EQ(form->LabelPrinterName->text().toStdString(), file);
  form->PrintButtonClick();
  EXPECT_EQ(dialogs.Messages.size(), 1u) << "no second failure";
  EXPECT_EQ(ReadPdfInfo(file).Pages, 1);
}

TEST_F(PrintDialogTest, NoCopiesBecomeOneAtClose) {
  const std::string file = TempPath("dialog.pdf");
  auto printer = PdfPrinter(file);
  {
    auto form = MakeForm(printer.get());
    form->show();
    form->edNumberCopies->setText("0");
    form->close();
    EXPECT_EQ(form->edNumberCopies->text(), "1");
    EXPECT_EQ(form->UpDownNumCopies->value(), 1);
  }
  CPrintOption stored;
  stored.LoadSettings();
  EXPECT_EQ(stored.NumCopies, 1);
}

TEST_F(PrintDialogTest, ThreeCopiesPrintThreeCopies) {
  const std::string file = TempPath("three.pdf");
  std::remove(file.c_str());
  auto printer = PdfPrinter(file);
  auto form = MakeForm(printer.get());
  form->show();
  form->edNumberCopies->setText("3");
  form->PrintButtonClick();
  // The count goes to the driver once and the drawing runs once: never three times three.
  EXPECT_EQ(ReadPdfInfo(file).Pages, printer->supportsMultipleCopies() ? 1 : 3);
  EXPECT_EQ(printer->copyCount(), 3);
}

TEST_F(PrintDialogTest, FourSmallMarginsAreRaisedWithOneMessage) {
  auto printer = PdfPrinter(TempPath("margins.pdf"));
  auto form = MakeForm(printer.get());
  form->show();
  dialogs.Messages.clear();
  for (QLineEdit* edit : {form->edLeftMargin, form->edRightMargin, form->edUpperMargin, form->edLowerMargin})
    edit->setText("5");
  form->UpdateMarginPreview();
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].second, "Margin settings are too small. Please reduce the values.");
  EXPECT_FLOAT_EQ(form->Options().LeftMargin, 7.62f);
  EXPECT_FLOAT_EQ(form->Options().LowerMargin, 7.62f);
  form->RefreshPaperAndMarginTexts();
  EXPECT_EQ(form->edLowerMargin->text(), "8");
}

// ---------------------------------------------------------------- the preview

struct PreviewTest : PrintDialogTest {
  PreviewTest() {
    printer = PdfPrinter(TempPath("preview.pdf"));
    form = MakeForm(printer.get());
    CPrintOption& o = form->Options();
    o.Portrait = true;
    o.PrintFit = true;
    o.CenterOnPage = false;
    o.LeftMargin = o.RightMargin = o.UpperMargin = o.LowerMargin = 10;
    o.UpdateAspectRatio(true);
    preview = std::make_unique<TPrintPreviewForm>(nullptr, o, [] { return AnsiString("mm"); }, [] {});
    preview->resize(700, 800);
    preview->show();
    QApplication::processEvents();
    preview->PreviewBox()->grab();
  }
  std::unique_ptr<QPrinter> printer;
  std::unique_ptr<TPrintDrawingForm> form;
  std::unique_ptr<TPrintPreviewForm> preview;
};

TEST_F(PreviewTest, TheStatusLineNamesTheViewAndTheMargins) {
  EXPECT_EQ(preview->StatusPanel(0)->text(), "View: TOP (Margins in mm)");
  EXPECT_EQ(preview->StatusPanel(1)->text(), "Left:10");
  EXPECT_EQ(preview->StatusPanel(4)->text(), "Lower:10");
  EXPECT_EQ(preview->StatusPanel(5)->text(), "Fitted");
  // The page shows the drawing: dark pixels inside the margins.
  const QImage picture = preview->PreviewBox()->grab().toImage();
  int dark = 0;
  for (int y = preview->MarginY[0] + 1; y < preview->MarginY[1]; ++y)
    for (int x = preview->MarginX[0] + 1; x < preview->MarginX[1]; ++x) dark += qGray(picture.pixel(x, y)) < 100;
  EXPECT_GT(dark, 100);
}

TEST_F(PreviewTest, AMarginDragKeepsThirtyPixelsFromItsOppositeLine) {
  const int left = preview->MarginX[0], right = preview->MarginX[1];
  ASSERT_GT(right - left, 100);
  // Over the left line without a button: it is the line a drag would take.
  preview->PreviewMouseMove(left + 1, 300, false);
  EXPECT_EQ(preview->DragLine, 2);
  preview->PreviewMouseDown(left, 300);
  preview->PreviewMouseMove(right - 31, 300, true);
  EXPECT_EQ(preview->MarginX[0], right - 31);
  preview->PreviewMouseMove(right - 20, 301, true);
  EXPECT_EQ(preview->MarginX[0], right - 31);
  // Released at the page's edge: the smallest margin, the line where the mouse let go.
  preview->PreviewMouseUp(0, 300);
  EXPECT_FLOAT_EQ(form->Options().LeftMargin, 7.62f);
  EXPECT_EQ(preview->DragLine, -1);
}

TEST_F(PreviewTest, TheZoomBoxSetsTheZoomAndRefusesNone) {
  QComboBox* zoom = preview->ZoomBox();
  zoom->setCurrentIndex(2);
  EXPECT_EQ(zoom->currentText(), "150%");
  EXPECT_FLOAT_EQ(form->Options().Zoom, 1.5f);
  EXPECT_FALSE(form->Options().PrintFit);
  zoom->setEditText("0%");
  EXPECT_FLOAT_EQ(form->Options().Zoom, 1.5f);
  EXPECT_EQ(zoom->currentText(), "150%");
  preview->PreviewBox()->grab();  // paints without a division by nothing
  zoom->setCurrentIndex(5);
  EXPECT_FLOAT_EQ(form->Options().Zoom, 0.5f);
  zoom->setCurrentIndex(8);
  EXPECT_TRUE(form->Options().PrintFit);
  EXPECT_FLOAT_EQ(form->Options().Zoom, 1.0f);
}

}  // namespace
