/*
 * Checks a cost breakdown at its outputs: grid pixels, Qt widgets, the clipboard and a printed
 * PDF. Each test builds a CInfoCollection, or takes the ready InfoBreakdown, and hands it to the
 * view, widget, copy or print code, then compares the result with fixed values or with NodeText.
 * The pixel tests share a fixture that grabs the shown grid once, so they read a still picture and
 * not the live widget. The print test needs the poppler command-line tools, and the pixel tests a
 * screen on which windows get exposed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/command_output.h"
#include "pricing/ui/info_grid_view.h"
#include "pricing/ui/info_widgets.h"
#include "support/info_breakdown.h"

namespace {

// The words of a line joined by single blanks.
std::string Collapsed(const std::string& line) {
  std::istringstream words(line);
  std::string word, out;
  while (words >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

// Blank lines are dropped and runs of blanks shrunk, so text read back from a PDF can be compared
// with NodeText although its column spacing differs.
std::vector<std::string> CollapsedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::string c = Collapsed(line);
    if (!c.empty()) lines.push_back(c);
  }
  return lines;
}

QColor Rgb(const TInfoColor& c) { return QColor(c.R, c.G, c.B); }

// The cutting grid of the standard breakdown shown in a widget, on screen.
struct ShownGrid : ::testing::Test {
  // The image must come last: sizes, column widths and the current row set after the grab would
  // not show in Pixel.
  void SetUp() override {
    view = std::make_unique<CInfoGridView>(b.info, *b.cuttingGrid);
    view->resize(900, 260);
    view->SetColWidth(5, 200);  // room to tell a right-aligned cost from a left-aligned one
    view->SetColWidth(6, 101);
    view->show();
    // Waits for the window system to expose the window. The ASSERT leaves SetUp on a timeout, and
    // the test body is then not run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // The current row is framed and never told a total by its texts: keep it on the last row.
    view->SetRow(kCuttingTotalRow);
    image = view->grab().toImage();
  }
  // The cell as the widget's pixels show it (grid lines excluded).
  QRect Cell(int col, int row) const {
    // The row is the grid's own number, which ViewRowOf turns into the model's row. visualRect
    // answers in viewport coordinates while the grab covers the whole widget, so the corner is
    // mapped to the widget before it can index the image.
    const QRect r = view->visualRect(view->Model()->index(view->Model()->ViewRowOf(row), col));
    return QRect(view->viewport()->mapTo(view.get(), r.topLeft()), r.size());
  }
  QColor Pixel(int x, int y) const { return image.pixelColor(x, y); }
  // Declared before the view, which is built on its info and grid: members are destroyed in
  // reverse order, so the view goes first.
  InfoBreakdown b;
  std::unique_ptr<CInfoGridView> view;
  QImage image;
};

}  // namespace

TEST_F(ShownGrid, RowsShowTheirLevelColoursAndTheCurrentRowItsFrame) {
  // The count includes the one fixed heading row, so five rows carry data.
  EXPECT_EQ(view->GetRowCount(), 6);
  EXPECT_EQ(view->GetFixedRows(), 1);
  EXPECT_EQ(view->Model()->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), "Graph");
  struct Case {
    int row;
    TInfoColor background;
  } cases[] = {{kPiercesRow, {255, 255, 0}},
               {kSetupTimeRow, {255, 255, 204}},
               {kSetupTotalRow, {255, 255, 0}},
               {kCuttingTotalRow, {187, 187, 255}}};
  for (const Case& c : cases) {
    const QRect cell = Cell(1, c.row);  // the parameter column: text on the left
    // Three pixels in from the right edge, clear of the left-aligned text, so the pixel shows
    // plain background.
    EXPECT_EQ(Pixel(cell.right() - 3, cell.center().y()), Rgb(c.background)) << c.row;
  }
  const QRect current = Cell(1, kCuttingTotalRow);
  // The frame is sampled in the middle of the left edge and of the top edge. The same left-edge
  // spot of a row that is not current must still show its background.
  EXPECT_EQ(Pixel(current.left(), current.center().y()), QColor(153, 153, 238));
  EXPECT_EQ(Pixel(current.center().x(), current.top()), QColor(153, 153, 238));
  const QRect other = Cell(1, kHandlingRow);
  EXPECT_EQ(Pixel(other.left(), other.center().y()), QColor(255, 255, 0));

  // Numbers stand on the right of their cells: black ink only in the cost cell's right half.
  const QRect cost = Cell(5, kPiercesRow);
  // The row's yellow (255, 255, 0) has an HSL lightness of 127, so the limit of 100 counts dark
  // text pixels and leaves the background out.
  int leftInk = 0, rightInk = 0;
  for (int x = cost.left() + 1; x < cost.right(); ++x)
    for (int y = cost.top() + 1; y < cost.bottom(); ++y)
      if (Pixel(x, y).lightness() < 100) ++(x < cost.center().x() ? leftInk : rightInk);
  EXPECT_EQ(leftInk, 0);
  EXPECT_GT(rightInk, 0);
}

TEST_F(ShownGrid, BarsFillTheRightHalfInProportionToTheColumnsTotal) {
  // The reference is 20 dollars: 10 (pierces), 5 (the setup's total), 5 (handling).
  struct Case {
    int row;
    int quarters;  // of the right half: 10 dollars fill two, 5 dollars one
  } cases[] = {{kPiercesRow, 2}, {kSetupTotalRow, 1}, {kHandlingRow, 1}};
  for (const Case& c : cases) {
    const QRect cell = Cell(6, c.row);
    const int half = cell.width() / 2;
    const int left = cell.left() + half;
    // With a cell 100 pixels wide the half is 50: two quarters end the bar after 50 * 2 / 4 = 25
    // pixels, one quarter after 12, rounded down. The column's whole total would fill the half.
    const int right = left + (cell.width() - half) * c.quarters / 4;
    const int y = cell.center().y();
    // The bar's first and last pixels are dark red and the neighbours just outside are background,
    // which pins both ends to the pixel.
    EXPECT_EQ(Pixel(left, y), QColor(128, 0, 0)) << c.row;
    EXPECT_EQ(Pixel(right - 1, y), QColor(128, 0, 0)) << c.row;
    EXPECT_EQ(Pixel(left - 1, y), QColor(255, 255, 0)) << c.row;
    EXPECT_EQ(Pixel(right, y), QColor(255, 255, 0)) << c.row;
  }
  // Neither a sub-step's detail row nor the step's own total has a bar.
  for (int row : {kSetupTimeRow, kCuttingTotalRow}) {
    const QRect cell = Cell(6, row);
    // One pixel into the right half, where even a short bar would show.
    EXPECT_NE(Pixel(cell.left() + cell.width() / 2 + 1, cell.center().y()), QColor(128, 0, 0)) << row;
  }
}

TEST(InfoGridWidget, RowsLeadToTheirNodesAndHints) {
  InfoBreakdown b;
  CInfoGridView machine(b.info, *b.machineGrid);
  EXPECT_EQ(machine.LinkedNode(1), b.cutting);
  EXPECT_EQ(machine.LinkedNode(2), nullptr);
  EXPECT_EQ(machine.GetCell(1, 1), "Cutting...");

  CInfoCollection info(kInfoModeFullTree);
  info.AddNode("Step", false, -1);
  CInfoGrid* grid = info.BeginGrid(4, true, false);
  info.AddRow("1", "Cut", "", "$1.00", "");
  info.SetRowHint("Cut length times the rate");
  CInfoGridView view(info, *grid);
  EXPECT_EQ(view.RowHint(1), "Cut length times the rate");
  // Row 0 is the heading and row 1 the only data row, so row 2 lies past the end here and gives an
  // empty hint.
  EXPECT_EQ(view.RowHint(2), "");
  // The graph column has no text: it keeps its preferred width.
  EXPECT_EQ(view.GetColWidth(4), 50);
  // The row is added behind the view's back; the count and the cell are read after Reload, which
  // brings the view up to date with the grid.
  info.AddRow("2", "Bend", "", "$2.00", "");
  view.Reload();
  EXPECT_EQ(view.GetRowCount(), 3);
  EXPECT_EQ(view.GetCell(1, 2), "Bend");
}

TEST(InfoWidgets, TextsMemosAndLinksBecomeTheirWidgetsAndStayWithTheBreakdown) {
  CInfoCollection info(kInfoModeLimitedDepth);
  info.SetLevelLimit(2);
  info.AddNode("Mill", false, 7);
  info.BeginGrid(2, false, false);
  info.AddRow("", "Spindle time", "", "2 hrs", "");
  info.AddStaticText("Feed", "3 m/min", false);
  info.AddMemo("First line\nsecond line", false);
  info.AddShortCut("Run simulator", "RunSimulator", 11, 1, true);

  auto host = std::make_unique<QWidget>();
  std::vector<TInfoWidgets> made;
  // One entry per control in the order they were added: 0 the grid, 1 the static text, 2 the memo,
  // 3 the shortcut. The host is parent to the widgets and so deletes them.
  for (int i = 0; i < info.ControlCount(); ++i) made.push_back(MakeInfoWidgets(info, *info.GetControl(i), host.get()));
  ASSERT_EQ(made.size(), 4u);
  EXPECT_NE(qobject_cast<CInfoGridView*>(made[0].Control), nullptr);

  auto* caption = qobject_cast<QLabel*>(made[1].Control);
  auto* companion = qobject_cast<QLabel*>(made[1].Companion);
  ASSERT_NE(caption, nullptr);
  ASSERT_NE(companion, nullptr);
  EXPECT_EQ(caption->text(), "Feed");
  EXPECT_EQ(companion->text(), "3 m/min");
  // The value label is exactly as large as its text needs.
  EXPECT_EQ(companion->size(), companion->sizeHint());

  auto* memo = qobject_cast<QPlainTextEdit*>(made[2].Control);
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(memo->isReadOnly());
  EXPECT_EQ(memo->toPlainText(), "First line\nsecond line");
  EXPECT_EQ(memo->palette().color(QPalette::Base), memo->palette().color(QPalette::Button));
  EXPECT_EQ(made[2].Companion, nullptr);

  auto* link = qobject_cast<CInfoShortCutLabel*>(made[3].Control);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->text(), "Run simulator");
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_TRUE(link->font().underline());
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(link->toolTip(), "RunSimulator");
  EXPECT_EQ(link->property("tag").toInt(), 11);
  // The label was never laid out, and mouseClick aims at the widget's centre by default, so it
  // first gets the size of its text.
  link->resize(link->sizeHint());
  QSignalSpy activated(link, &CInfoShortCutLabel::Activated);
  QTest::mouseClick(link, Qt::LeftButton);
  ASSERT_EQ(activated.count(), 1);
  // The signal carries a pointer to the shortcut's record, read here while the breakdown is alive.
  EXPECT_EQ(activated.at(0).at(0).value<const TInfoShortCutProp*>()->Command, "RunSimulator");

  // The window drops its widgets; the breakdown keeps every record.
  host.reset();
  // The pointers in made dangle from here on; only the breakdown may be read.
  EXPECT_EQ(info.ControlCount(), 4);
  EXPECT_EQ(info.GetControl(0)->Grid()->GetCell(0, 1), "Spindle time~");
}

TEST(InfoOutput, CopyingANodeFillsTheClipboardAndCopyingAllLeavesItAlone) {
  InfoBreakdown b;
  QClipboard* clipboard = QGuiApplication::clipboard();
  // A marker text: it must survive CopyAllToStrings, which fills only the vector, and be replaced
  // by the node copy below.
  clipboard->setText("the user's own text");
  std::vector<AnsiString> lines;
  b.info.CopyAllToStrings(&lines);
  EXPECT_EQ(lines.front(), "Job, $20.00");
  EXPECT_EQ(clipboard->text(), "the user's own text");

  CopyInfoNodeToClipboard(b.info, *b.cutting);
  const QString text = clipboard->text();
  EXPECT_EQ(text.toStdString(), b.info.NodeText(*b.cutting));
  EXPECT_TRUE(text.startsWith("Cutting, $20.00\n\n   Qty   Parameter"));
  EXPECT_FALSE(text.contains('\r'));
  // Two line ends follow the caption, one of them for the blank line, then one for each of the
  // grid's six rows, heading included.
  EXPECT_EQ(text.count('\n'), 2 + 6);
}

// A node longer than a page prints whole over several pages in a monospace font; poppler reads
// every line back.
TEST(InfoOutput, ALongNodePrintsWholeOverSeveralPages) {
  CInfoCollection info(kInfoModeFullTree);
  TInfoNode* node = info.AddNode("Punching, $1275.00", false, -1);
  info.BeginGrid(4, false, true);
  // The running number makes each row's text unique, so a row lost at a page break cannot be
  // mistaken for another.
  for (int i = 1; i <= 150; ++i)
    info.AddRow(std::to_string(i), "Hit " + std::to_string(i) + " of the nibbling contour", "$0.10",
                "$" + std::to_string(i % 17) + ".00", "ea");
  info.AddTotalRow("Total", "$1275.00");

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString pdf = dir.filePath("node.pdf");
  {
    // The inner block destroys the printer before the PDF is read.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    ASSERT_TRUE(PrintInfoNode(info, *node, printer));
  }
  const std::string file = pdf.toStdString();
  const std::string pages = CommandOutput("pdfinfo '" + file + "'");
  ASSERT_NE(pages.find("Pages:"), std::string::npos) << "pdfinfo (poppler-utils) is missing";
  // Skips the six characters of "Pages:"; stoi passes over the blanks before the number.
  EXPECT_GE(std::stoi(pages.substr(pages.find("Pages:") + 6)), 2);

  // The -layout option keeps the cells of a row on one line, and the final dash sends the text to
  // standard output.
  const std::vector<std::string> printed = CollapsedLines(CommandOutput("pdftotext -layout '" + file + "' -"));
  const std::vector<std::string> expected = CollapsedLines(info.NodeText(*node));
  // The caption, the column heading, 150 rows and the total; the blank line under the caption was
  // dropped.
  ASSERT_EQ(expected.size(), 1u + 1 + 150 + 1);
  // The position only moves forward, so the lines must come in order, while extra printed lines
  // between them are passed over.
  std::size_t at = 0;
  for (const std::string& line : expected) {
    while (at < printed.size() && printed[at] != line) ++at;
    ASSERT_LT(at, printed.size()) << "not printed: " << line;
  }

  QString family = InfoPrintFontFamily();
  // Font names inside a PDF are written without blanks, so the family name loses its own before
  // the search.
  family.remove(' ');
  EXPECT_FALSE(family.isEmpty());
  EXPECT_NE(CommandOutput("pdffonts '" + file + "'").find(family.toStdString()), std::string::npos) << family.toStdString();

  // A print job that cannot start says so.
  QPrinter nowhere(QPrinter::HighResolution);
  nowhere.setOutputFormat(QPrinter::PdfFormat);
  // The folders in this path do not exist, so the output file cannot be opened.
  nowhere.setOutputFileName(dir.filePath("missing/folder/node.pdf"));
  EXPECT_FALSE(PrintInfoNode(info, *node, nowhere));
}
