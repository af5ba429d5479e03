/*
 * Shows a page as it will print by running the option object's own print routine against a canvas
 * that paints into a widget, and lets the user zoom and drag the four margins there. The form
 * works on the print dialog's CPrintOption by reference, so a dragged margin or a new zoom is in
 * that object at once. Margins live there in paper units; MarginX and MarginY hold their pixel
 * positions and are recomputed from it before each paint. Mouse events go from the paint box to
 * the form, which picks a line in DragLine, converts pixels back to paper units and tells the
 * owner on release.
 */
#include "app/ui/print_preview_form.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>

#include "app/shell_services.h"
#include "app/ui/print_canvas.h"
#include "foundation/help_topics.h"

namespace {

QString Q(const AnsiString& text) { return QString::fromStdString(text); }

// Index of "Fit to page" in the list the constructor gives cbZoom; both must change together.
constexpr int kFitToPageItem = 8;
// A margin line keeps this far from its opposite line while it is dragged (pixels).
constexpr int kMarginGap = 30;

// Tolerance for grabbing a line: with the line at 14, positions 12 to 16 count, the same width as
// the grips that DrawRibbonLine draws.
bool Near(int a, int b) { return std::abs(a - b) <= 2; }

}  // namespace

// The paint box of the page panel.
class TPreviewBox : public QWidget {
public:
  TPreviewBox(TPrintPreviewForm* form, QWidget* parent) : QWidget(parent), FForm(form) {
    setObjectName("pbPreview");
    // Without tracking, Qt sends move events only while a button is held, and the cursor could not
    // change when merely hovering over a margin line.
    setMouseTracking(true);
    // Qt no longer clears the background before painting, so PaintPreview has to fill the whole
    // box itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    FForm->PaintPreview(painter);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) FForm->PreviewMouseDown(e->position().toPoint().x(), e->position().toPoint().y());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    FForm->PreviewMouseMove(e->position().toPoint().x(), e->position().toPoint().y(),
                            (e->buttons() & Qt::LeftButton) != 0);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    FForm->PreviewMouseUp(e->position().toPoint().x(), e->position().toPoint().y());
  }

private:
  // Not owned; the box sits inside a panel of this form and goes away with it.
  TPrintPreviewForm* FForm;
};

// Keeps a reference to options, so that object has to outlive the form. Both callbacks may be
// empty and are tested before each call.
TPrintPreviewForm::TPrintPreviewForm(QWidget* owner, CPrintOption& options, std::function<AnsiString()> unitName,
                                     std::function<void()> marginsChanged)
    : QDialog(owner, Qt::Window), FOptions(options), FUnitName(std::move(unitName)),
      FMarginsChanged(std::move(marginsChanged)) {
  setObjectName("PrintPreviewForm");
  setWindowTitle("Print Preview");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FToolBar = new QToolBar(this);
  FToolBar->setObjectName("ToolBar");
  QAction* closeItem = FToolBar->addAction("&Close", this, [this] { close(); });
  closeItem->setObjectName("sbClose");
  QAction* print = FToolBar->addAction("&Print", this, [this] { sbPrintClick(); });
  print->setObjectName("sbPrint");
  QAction* margins = FToolBar->addAction("&Margins", this, [this] { sbShowMarginsClick(); });
  margins->setObjectName("sbShowMarginsAction");
  margins->setCheckable(true);
  margins->setChecked(true);
  sbShowMargins = qobject_cast<QToolButton*>(FToolBar->widgetForAction(margins));
  if (sbShowMargins != nullptr) sbShowMargins->setObjectName("sbShowMargins");
  cbZoom = new QComboBox(this);
  cbZoom->setObjectName("cbZoom");
  cbZoom->setEditable(true);
  cbZoom->addItems({"500%", "200%", "150%", "100%", "75%", "50%", "25%", "10%", "Fit to page"});
  cbZoom->setCurrentIndex(3);
  FToolBar->addWidget(cbZoom);
  layout->addWidget(FToolBar);
  FClient = new QWidget(this);
  FClient->setObjectName("PreviewClient");
  FClient->setAutoFillBackground(true);
  layout->addWidget(FClient, 1);
  ShapeShadow = new QFrame(FClient);
  ShapeShadow->setObjectName("ShapeShadow");
  ShapeShadow->setStyleSheet("background: #808080;");
  PanelPreview = new QFrame(FClient);
  PanelPreview->setObjectName("PanelPreview");
  PanelPreview->setStyleSheet("QFrame#PanelPreview { background: white; }");
  pbPreview = new TPreviewBox(this, PanelPreview);
  FStatusBar = new QStatusBar(this);
  FStatusBar->setObjectName("StatusBar");
  FStatusBar->setSizeGripEnabled(false);
  // Minimum widths of the view text, the four margins and the fit state; only the last panel
  // stretches.
  static constexpr int kWidths[6] = {150, 70, 70, 70, 70, 70};
  for (int i = 0; i < 6; ++i) {
    FPanels[i] = new QLabel(FStatusBar);
    FPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
    FPanels[i]->setMinimumWidth(kWidths[i]);
    FStatusBar->addWidget(FPanels[i], i == 5 ? 1 : 0);
  }
  layout->addWidget(FStatusBar);
  // FormCreate: the page's aspect at design time, until the dialog sets the paper's.
  resize(640, 560);
  PanelPreview->resize(300, 420);
  if (FOptions.AspectRatio == 0) FOptions.AspectRatio = 300.0f / 420.0f;
  FOptions.ShowMargins = true;
  // Connected after the list is filled and the 100% item chosen, so that setup does not run
  // cbZoomChange. FSettingZoom mutes the handler when the code itself changes the box.
  connect(cbZoom, &QComboBox::currentTextChanged, this, [this] {
    if (!FSettingZoom) cbZoomChange();
  });
  LayoutPreviewPanel();
}

TPrintPreviewForm::~TPrintPreviewForm() = default;

QWidget* TPrintPreviewForm::PreviewBox() const { return pbPreview; }

// The box used for margin positions is 4 pixels smaller than the panel, and UpdateMargins,
// CalculateMargins and DrawRibbonLine must all use this same size, or a dragged line would not
// stay where it was dropped.
int TPrintPreviewForm::BoxW() const { return PanelPreview->width() - 4; }
int TPrintPreviewForm::BoxH() const { return PanelPreview->height() - 4; }
// Paper sizes are stored for portrait, and landscape swaps them: 210 by 297 gives a PaperW of 297.
float TPrintPreviewForm::PaperW() const { return FOptions.Portrait ? FOptions.PaperWidth : FOptions.PaperHeight; }
float TPrintPreviewForm::PaperH() const { return FOptions.Portrait ? FOptions.PaperHeight : FOptions.PaperWidth; }

// Sizes the page from the window, led by width for a wide page and by height otherwise. With a
// window 640 wide and an aspect of 1.25, w is 640 - 128 = 512 and h is 409. Pixel positions change
// with the size, so a drag in progress is dropped.
void TPrintPreviewForm::LayoutPreviewPanel() {
  const float aspect = FOptions.AspectRatio;
  if (aspect == 0) return;
  int w = 0, h = 0;
  if (aspect > 1) {
    w = width() - 2 * (width() / 10);
    h = static_cast<int>(w / aspect);
  } else {
    h = height() - FToolBar->sizeHint().height() - FStatusBar->sizeHint().height() - 70;
    w = static_cast<int>(h * aspect);
  }
  w = std::max(w, 40);
  h = std::max(h, 40);
  // Until the layout has run, FClient still has a small default size, so the form's own width
  // stands in for it.
  const int clientW = std::max(FClient->width(), width()), clientH = std::max(FClient->height(), 1);
  PanelPreview->setGeometry((clientW - w) / 2, std::max(0, (clientH - h) / 2), w, h);
  ShapeShadow->setGeometry(PanelPreview->x() + 6, PanelPreview->y() + 6, w, h);
  pbPreview->setGeometry(0, 0, w, h);
  DragLine = -1;
  if (FOptions.PrintFit) {
    // Choosing the item would otherwise call cbZoomChange, which resets the zoom and repaints.
    FSettingZoom = true;
    cbZoom->setCurrentIndex(kFitToPageItem);
    FSettingZoom = false;
  }
  Repaint();
}

void TPrintPreviewForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayoutPreviewPanel();
}

void TPrintPreviewForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // FormActivate
  FOptions.ShowMargins = sbShowMargins == nullptr || sbShowMargins->isChecked();
  LayoutPreviewPanel();
}

void TPrintPreviewForm::keyPressEvent(QKeyEvent* event) {
  // Escape goes through close() so that closeEvent runs and CloseAllHelp is called.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  if (event->key() == Qt::Key_F1) {
    ShowHelpTopic(kWindowsInterfaceHelpFolder, "5 Printing");
    return;
  }
  QDialog::keyPressEvent(event);
}

void TPrintPreviewForm::closeEvent(QCloseEvent* event) {
  CloseAllHelp();
  QDialog::closeEvent(event);
  hide();
}

// Converts margins to pixels, dropping fractions. With a box 296 wide, paper 210 wide and margins
// of 10, the left line is at 296 * 10 / 210 = 14 and the right one at 296 * (1 - 10 / 210) = 281.
// Without a paper size the old positions stay, which avoids dividing by zero.
void TPrintPreviewForm::UpdateMargins() {
  const int w = BoxW(), h = BoxH();
  const float pw = PaperW(), ph = PaperH();
  if (pw <= 0 || ph <= 0) return;
  MarginX[0] = static_cast<int>(w * FOptions.LeftMargin / pw);
  MarginX[1] = static_cast<int>(w * (1 - FOptions.RightMargin / pw));
  MarginY[0] = static_cast<int>(h * FOptions.UpperMargin / ph);
  MarginY[1] = static_cast<int>(h * (1 - FOptions.LowerMargin / ph));
}

void TPrintPreviewForm::PaintPreview(QPainter& painter) {
  painter.fillRect(pbPreview->rect(), Qt::white);
  UpdateMargins();
  FOptions.SetPreviewBoxWidth(pbPreview->width());
  FOptions.SetPreviewBoxHeight(pbPreview->height());
  // Needs the positions that UpdateMargins has just computed, and must be set before Print.
  FOptions.SetHeaderFooterBand({MarginX[0], MarginX[1]}, {MarginY[0], MarginY[1]});
  // The preview box stands for a screen page: 96 dpi makes the layout use the box's size.
  TQtPrintCanvas canvas(painter, 96, 96, pbPreview->width(), pbPreview->height());
  // The canvas is a local object, so the previous one is put back before this method returns;
  // otherwise the options would keep a dangling pointer.
  IPrintCanvas* previous = FOptions.Canvas;
  FOptions.SetCanvas(&canvas);
  FOptions.Print(false);
  FOptions.SetCanvas(previous);
  if (FOptions.ShowMargins) {
    DrawRibbonLine(painter, 2, MarginX[0]);
    DrawRibbonLine(painter, 3, MarginX[1]);
    DrawRibbonLine(painter, 0, MarginY[0]);
    DrawRibbonLine(painter, 1, MarginY[1]);
  }
  UpdateStatusBar();
}

// Kinds 0 and 1 are the upper and lower lines, indexing MarginY; 2 and 3 are left and right,
// indexing MarginX after subtracting 2. DragLine and CalculateMargins use the same numbers.
void TPrintPreviewForm::DrawRibbonLine(QPainter& painter, int kind, int position) {
  const int w = BoxW(), h = BoxH();
  const QColor olive(128, 128, 0);
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(olive, 1, Qt::DotLine));
  const bool vertical = kind >= 2;
  if (vertical) {
    painter.drawLine(position, 0, position, h);
    MarginX[kind - 2] = position;
  } else {
    painter.drawLine(0, position, w, position);
    MarginY[kind] = position;
  }
  painter.setPen(QPen(olive, 1, Qt::SolidLine));
  if (vertical) {
    painter.drawRect(QRect(QPoint(position - 2, 0), QPoint(position + 2, 10)));
    painter.drawRect(QRect(QPoint(position - 2, h - 10), QPoint(position + 2, h)));
  } else {
    painter.drawRect(QRect(QPoint(0, position - 2), QPoint(10, position + 2)));
    painter.drawRect(QRect(QPoint(w - 10, position - 2), QPoint(w, position + 2)));
  }
  painter.restore();
}

// The inverse of UpdateMargins: x = 14 in a box 296 wide on paper 210 wide gives a left margin of
// about 9.93. One pixel is about 0.71 there, which is the finest step a drag can make.
void TPrintPreviewForm::CalculateMargins(int line, int x, int y) {
  const double w = BoxW(), h = BoxH();
  const double pw = PaperW(), ph = PaperH();
  if (w <= 0 || h <= 0) return;
  double value = 0;
  switch (line) {
    case 0: value = y * ph / h; break;
    case 1: value = (1 - y / h) * ph; break;
    case 2: value = x * pw / w; break;
    case 3: value = (1 - x / w) * pw; break;
    default: return;
  }
  // The margin is held at the minimum while the stored pixel position follows the mouse; the next
  // UpdateMargins moves the line back to match the margin.
  const float margin = std::max(static_cast<float>(value), kMinPrintMargin);
  switch (line) {
    case 0: FOptions.UpperMargin = margin, MarginY[0] = y; break;
    case 1: FOptions.LowerMargin = margin, MarginY[1] = y; break;
    case 2: FOptions.LeftMargin = margin, MarginX[0] = x; break;
    default: FOptions.RightMargin = margin, MarginX[1] = x; break;
  }
}

void TPrintPreviewForm::PreviewMouseDown(int x, int y) {
  if (!FOptions.ShowMargins) return;
  // Vertical lines are tested first, so where two lines cross the left or right one is taken.
  if (Near(x, MarginX[0])) DragLine = 2;
  else if (Near(x, MarginX[1])) DragLine = 3;
  else if (Near(y, MarginY[0])) DragLine = 0;
  else if (Near(y, MarginY[1])) DragLine = 1;
  else DragLine = -1;
}

void TPrintPreviewForm::PreviewMouseMove(int x, int y, bool leftHeld) {
  // A move event that repeats the last position is ignored, which saves a needless repaint.
  if (!FOptions.ShowMargins || (x == FLastX && y == FLastY)) return;
  if (Near(x, MarginX[0])) {
    pbPreview->setCursor(Qt::SizeHorCursor);
    DragLine = 2;
  } else if (Near(x, MarginX[1])) {
    pbPreview->setCursor(Qt::SizeHorCursor);
    DragLine = 3;
  } else if (Near(y, MarginY[0]) || Near(y, MarginY[1])) {
    pbPreview->setCursor(Qt::SizeVerCursor);
  } else {
    pbPreview->setCursor(Qt::ArrowCursor);
  }
  if (leftHeld) {
    bool follows = false;
    switch (DragLine) {
      // With the lower line at 400, the upper one follows up to y = 369 and then stays, so the
      // lines cannot meet during the drag.
      case 0: follows = y < MarginY[1] - kMarginGap; break;
      case 1: follows = y > MarginY[0] + kMarginGap; break;
      case 2: follows = x < MarginX[1] - kMarginGap; break;
      case 3: follows = x > MarginX[0] + kMarginGap; break;
      default: break;
    }
    if (follows) {
      CalculateMargins(DragLine, x, y);
      pbPreview->update();
    }
    UpdateStatusBar();
  }
  FLastX = x;
  FLastY = y;
}

void TPrintPreviewForm::PreviewMouseUp(int x, int y) {
  if (DragLine != -1) {
    CalculateMargins(DragLine, x, y);
    // The owner is told once, on release, rather than at each step of the drag.
    if (FMarginsChanged) FMarginsChanged();
    Repaint();
  }
  DragLine = -1;
}

// Runs on each change of the text, so typing 150 applies 1%, 15% and then 150%. An emptied box
// counts as 1%. Only leading digits are read: "75%" gives 0.75, and text without them gives 0.
void TPrintPreviewForm::cbZoomChange() {
  QString text = cbZoom->currentText().trimmed();
  if (text.isEmpty()) text = "1";
  // The box is editable and its index can stay on an item while the user types over it, so the
  // text is compared as well.
  if (cbZoom->currentIndex() == kFitToPageItem && text == cbZoom->itemText(kFitToPageItem)) {
    FOptions.PrintFit = true;
    FOptions.SetZoom(1.0f);
  } else {
    int digits = 0;
    while (digits < text.size() && text[digits].isDigit()) ++digits;
    const int percent = text.left(digits).toInt();
    // A zoom of 0 would divide the page by nothing: it is refused and the box shows the zoom in force.
    if (!FOptions.SetZoom(percent * 0.01f)) {
      FSettingZoom = true;
      // Adding 0.5 rounds to the nearest percent, since a zoom held as a float may fall just below
      // the whole number.
      cbZoom->setEditText(QString("%1%").arg(static_cast<int>(FOptions.Zoom * 100 + 0.5f)));
      FSettingZoom = false;
      return;
    }
    FOptions.PrintFit = false;
  }
  Repaint();
}

void TPrintPreviewForm::sbPrintClick() {
  FOptions.Print(true);
  // Set before close() so that the flag is already in place when the closing is handled.
  FOptions.CloseAfterPreview = true;
  close();
}

void TPrintPreviewForm::sbShowMarginsClick() {
  FOptions.ShowMargins = sbShowMargins == nullptr || sbShowMargins->isChecked();
  DragLine = -1;
  Repaint();
}

// Positions and status texts are refreshed at once, while update() only queues the painting, so
// several calls in a row can end in one paint.
void TPrintPreviewForm::Repaint() {
  UpdateMargins();
  UpdateStatusBar();
  pbPreview->update();
}

// Margins are divided by UnitFactor for display: a stored 10 with a factor of 10 shows as 1. The
// unit name is asked for each time, so a change of unit appears at the next refresh. A view
// outside 0 to 5 leaves its name blank.
void TPrintPreviewForm::UpdateStatusBar() {
  static const char* kViews[6] = {"TOP", "BOTTOM", "LEFT", "RIGHT", "FRONT", "BACK"};
  const char* view = FOptions.View >= 0 && FOptions.View < 6 ? kViews[FOptions.View] : "";
  const AnsiString unit = FUnitName ? FUnitName() : AnsiString("mm");
  FPanels[0]->setText(Q(AnsiString("View: ") + view + " (Margins in " + unit + ")"));
  const float unitFactor = FOptions.UnitFactor;
  FPanels[1]->setText(Q("Left:" + FOptions.FormatLength(FOptions.LeftMargin / unitFactor)));
  FPanels[2]->setText(Q("Right:" + FOptions.FormatLength(FOptions.RightMargin / unitFactor)));
  FPanels[3]->setText(Q("Upper:" + FOptions.FormatLength(FOptions.UpperMargin / unitFactor)));
  FPanels[4]->setText(Q("Lower:" + FOptions.FormatLength(FOptions.LowerMargin / unitFactor)));
  const char* fit = FOptions.PrintFit && FOptions.CenterOnPage ? "Fitted, Centered"
                    : FOptions.PrintFit                         ? "Fitted"
                    : FOptions.CenterOnPage                     ? "Centered"
                                                                : "";
  FPanels[5]->setText(fit);
}
