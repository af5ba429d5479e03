/*
 * Runs the print dialog: its controls edit one CPrintOption, which the margin sketch, the preview
 * and the print run then use. Changes flow both ways. Handlers copy controls into FOptions, while
 * ShowLoadedSettings and RefreshPaperAndMarginTexts write FOptions back into the controls.
 * FEditsLive and FHeaderSync silence the handlers during such writes, so half-filled controls do
 * not overwrite the options. Closing by whatever route goes through FormClose, which repairs bad
 * numbers and saves the settings.
 */
#include "app/ui/print_drawing_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

#include "app/ui/print_canvas.h"
#include "app/ui/print_preview_form.h"
#include "foundation/help_topics.h"
#include "foundation/preferences.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/window_placement.h"

// Set at the end of the constructor. The destructor clears it only if it still points to that
// form, so a newer form's entry survives the end of an older one.
TPrintDrawingForm* PrintDrawingForm = nullptr;

namespace {

QString Q(const AnsiString& text) { return QString::fromStdString(text); }
AnsiString A(const QString& text) { return text.toStdString(); }

// One entry of the paper box, with its size in millimetres. The position in the table is the index
// kept in CPrintOption::PaperSize, so reordering the entries would change what stored settings
// mean.
struct TPaperItem {
  const char* Text;
  float Width, Height;
};
constexpr TPaperItem kPaperItems[] = {
    {"Letter 8,5 x 11 in", 215.9f, 279.4f}, {"A4 210 x 297 mm", 210, 297},   {"A5 148 x 210 mm", 148, 210},
    {"A6 105 x 148 mm", 105, 148},          {"B5 182 x 257 mm", 182, 257},   {"A3 420 x 297 mm", 420, 297},
    {"A2 420 x 594 mm", 420, 594},          {"A1 820 x 594 mm", 820, 594},   {"A0 1188 x 820 mm", 1188, 820},
    {"Other", 0, 0},
};
// Must stay the index of "Other" in the table: nine real sizes, 0 to 8, come before it.
constexpr int kOtherPaperItem = 9;

// The mask must take two doubles and then a string, in that order. Results longer than 127
// characters are cut off.
AnsiString Format2(const char* mask, double a, double b, const AnsiString& unit) {
  char buf[128];
  std::snprintf(buf, sizeof buf, mask, a, b, unit.c_str());
  return buf;
}

// What the header's and the footer's four boxes stand for, in the boxes' order.
constexpr bool CPrintOption::*kHeaderParts[4] = {&CPrintOption::HeaderFileName, &CPrintOption::HeaderDate,
                                                 &CPrintOption::HeaderTime, &CPrintOption::HeaderActSize};
constexpr bool CPrintOption::*kFooterParts[4] = {&CPrintOption::FooterFileName, &CPrintOption::FooterDate,
                                                 &CPrintOption::FooterTime, &CPrintOption::FooterActSize};

// Falls back to millimetres when no preferences have been loaded.
bool InchesPreferred() { return GlobalPreferences != nullptr && GlobalPreferences->FLengthUnit == 1; }

QLineEdit* MakeEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaximumWidth(70);
  return edit;
}

}  // namespace

// Works in three stages: build the controls, connect the handlers, then create and load the
// options. The handlers use FOptions without checking it, so no control may change its state
// between the second stage and the creation of FOptions.
TPrintDrawingForm::TPrintDrawingForm(QWidget* owner, const AnsiString& fileName, C2DEditor* editor, QPrinter* printer)
    : QDialog(owner), FFileName(fileName), FEditor(editor) {
  setObjectName("PrintDrawingForm");
  setWindowTitle("Print Design");
  // FOwnPrinter is filled only when the caller passes no printer. A printer passed in stays the
  // caller's and must outlive the form, as FPrinter and FDevice just refer to it.
  if (printer == nullptr) {
    FOwnPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer = FOwnPrinter.get();
  }
  FPrinter = printer;
  FDevice = std::make_unique<TQtPrinterDevice>(*FPrinter);

  // ---- the controls
  auto* layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  layout->addWidget(PageControl1);

  auto* general = new QWidget;
  general->setObjectName("TabSheet1");
  auto* generalLayout = new QGridLayout(general);
  auto* setup = new QGroupBox(" Current Printer Device ", general);
  setup->setObjectName("grbSetup");
  auto* setupLayout = new QHBoxLayout(setup);
  LabelPrinterName = new QLabel("Default Printer", setup);
  LabelPrinterName->setObjectName("LabelPrinterName");
  PrinterSetupButton = new QPushButton("Device &Setup...", setup);
  PrinterSetupButton->setObjectName("PrinterSetupButton");
  setupLayout->addWidget(LabelPrinterName, 1);
  setupLayout->addWidget(PrinterSetupButton);
  generalLayout->addWidget(setup, 0, 0, 1, 2);

  auto* paper = new QGroupBox(" Paper Size ", general);
  paper->setObjectName("grbPaperSize");
  auto* paperLayout = new QGridLayout(paper);
  cboxPaperSize = new QComboBox(paper);
  cboxPaperSize->setObjectName("cboxPaperSize");
  cboxPaperSize->setToolTip("Only one paper size is availabled in current version");
  for (const TPaperItem& item : kPaperItems) cboxPaperSize->addItem(item.Text);
  cboxPaperSize->setEnabled(false);
  paperLayout->addWidget(cboxPaperSize, 0, 0, 1, 3);
  // A paper length: its caption, its edit and its unit.
  const auto lengthRow = [paper, paperLayout](int row, const char* caption, QLineEdit*& edit, const char* editName,
                                              QLabel*& unit, const char* unitName) {
    paperLayout->addWidget(new QLabel(caption, paper), row, 0);
    edit = MakeEdit(paper, editName);
    edit->setEnabled(false);
    paperLayout->addWidget(edit, row, 1);
    unit = new QLabel("mm", paper);
    unit->setObjectName(unitName);
    paperLayout->addWidget(unit, row, 2);
  };
  lengthRow(1, "Width", edPaperWidth, "edPaperWidth", LabelW, "LabelW");
  lengthRow(2, "Height", edPaperHeight, "edPaperHeight", LabelH, "LabelH");
  paperLayout->addWidget(new QLabel("Printable area:", paper), 3, 0);
  LabelWorkingArea = new QLabel("Working area is", paper);
  LabelWorkingArea->setObjectName("LabelWorkingArea");
  LabelWorkingArea->setStyleSheet("color: navy;");
  paperLayout->addWidget(LabelWorkingArea, 3, 1, 1, 2);
  rbFitToPage = new QRadioButton("Fit to page", paper);
  rbFitToPage->setObjectName("rbFitToPage");
  rbActualSize = new QRadioButton("Actual size", paper);
  rbActualSize->setObjectName("rbActualSize");
  paperLayout->addWidget(rbFitToPage, 4, 0, 1, 2);
  paperLayout->addWidget(rbActualSize, 5, 0, 1, 2);
  generalLayout->addWidget(paper, 1, 0, 2, 1);

  auto* orientation = new QGroupBox(" Orientation ", general);
  orientation->setObjectName("grbOrientation");
  auto* orientationLayout = new QGridLayout(orientation);
  rbPortrait = new QRadioButton("Portrait", orientation);
  rbPortrait->setObjectName("rbPortrait");
  rbLandscape = new QRadioButton("Landscape", orientation);
  rbLandscape->setObjectName("rbLandscape");
  Image2 = new QLabel(orientation);
  Image2->setObjectName("Image2");
  Image2->setFixedSize(24, 32);
  Image2->setStyleSheet("border: 1px solid black; background: white;");
  Image3 = new QLabel(orientation);
  Image3->setObjectName("Image3");
  Image3->setFixedSize(32, 24);
  Image3->setStyleSheet("border: 1px solid black; background: white;");
  orientationLayout->addWidget(rbPortrait, 0, 0);
  orientationLayout->addWidget(rbLandscape, 1, 0);
  orientationLayout->addWidget(Image2, 0, 1, 2, 1);
  // Both page pictures share this cell; OrientationClick shows one and hides the other.
  orientationLayout->addWidget(Image3, 0, 1, 2, 1);
  cbCenterOnPage = new QCheckBox("Center on page", orientation);
  cbCenterOnPage->setObjectName("cbCenterOnPage");
  orientationLayout->addWidget(cbCenterOnPage, 2, 0, 1, 2);
  generalLayout->addWidget(orientation, 1, 1);

  auto* copies = new QGroupBox(" Copies ", general);
  copies->setObjectName("grbCopies");
  auto* copiesLayout = new QHBoxLayout(copies);
  copiesLayout->addWidget(new QLabel("Number of Copies:", copies));
  edNumberCopies = MakeEdit(copies, "edNumberCopies");
  copiesLayout->addWidget(edNumberCopies);
  // Only the arrows of this spin box are meant to show, hence its width of 20; the number itself
  // is in edNumberCopies. The handlers below keep the two in step.
  UpDownNumCopies = new QSpinBox(copies);
  UpDownNumCopies->setObjectName("UpDownNumCopies");
  UpDownNumCopies->setRange(1, 9999);
  UpDownNumCopies->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  UpDownNumCopies->setFixedWidth(20);
  copiesLayout->addWidget(UpDownNumCopies);
  generalLayout->addWidget(copies, 2, 1);
  cbPrintComment = new QCheckBox("Include comments", general);
  cbPrintComment->setObjectName("cbPrintComment");
  generalLayout->addWidget(cbPrintComment, 3, 0, 1, 2);
  // Settings kept for the stored options only; never shown.
  auto* hidden = new QWidget(general);
  hidden->setObjectName("tmp");
  hidden->hide();
  cbPrintGrid = new QCheckBox("Print snap grid", hidden);
  cbPrintGrid->setObjectName("cbPrintGrid");
  cbPrintTiled = new QCheckBox("Print tiled pages", hidden);
  cbPrintTiled->setObjectName("cbPrintTiled");
  cbPrintToFile = new QCheckBox("Plot to File", hidden);
  cbPrintToFile->setObjectName("cbPrintToFile");
  edTileOverlap = MakeEdit(hidden, "edTileOverlap");
  edOverlapPercent = MakeEdit(hidden, "edOverlapPercent");
  PageControl1->addTab(general, "General");

  auto* marginsTab = new QWidget;
  marginsTab->setObjectName("TabSheet2");
  auto* marginsLayout = new QGridLayout(marginsTab);
  LabelPaperSize = new QLabel(marginsTab);
  LabelPaperSize->setObjectName("LabelPaperSize");
  marginsLayout->addWidget(LabelPaperSize, 0, 0, 1, 3);
  PanelMargins = new QWidget(marginsTab);
  PanelMargins->setObjectName("PanelMargins");
  // The three frames inside have no layout. UpdateMarginPreview places them by hand and scales the
  // page to this fixed size.
  PanelMargins->setFixedSize(220, 180);
  ShapeShadow = new QFrame(PanelMargins);
  ShapeShadow->setObjectName("ShapeShadow");
  ShapeShadow->setStyleSheet("background: grey;");
  ShapePage = new QFrame(PanelMargins);
  ShapePage->setObjectName("ShapePage");
  ShapePage->setStyleSheet("QFrame#ShapePage { background: white; border: 1px solid black; }");
  ShapeMargins = new QFrame(PanelMargins);
  ShapeMargins->setObjectName("ShapeMargins");
  ShapeMargins->setStyleSheet("QFrame#ShapeMargins { border: 1px dotted green; }");
  marginsLayout->addWidget(PanelMargins, 1, 1, 4, 1);
  const char* marginNames[4] = {"edLeftMargin", "edRightMargin", "edUpperMargin", "edLowerMargin"};
  const char* marginCaptions[4] = {"Left", "Right", "Upper", "Lower"};
  const char* unitNames[4] = {"LabelLM", "LabelRM", "LabelUM", "LabelDM"};
  // Addresses of the member pointers, so that the loop below can fill the members themselves.
  QLineEdit** marginEdits[4] = {&edLeftMargin, &edRightMargin, &edUpperMargin, &edLowerMargin};
  for (int i = 0; i < 4; ++i) {
    auto* panel = new QWidget(marginsTab);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(marginCaptions[i], panel));
    *marginEdits[i] = MakeEdit(panel, marginNames[i]);
    row->addWidget(*marginEdits[i]);
    UnitLabels[i] = new QLabel("mm", panel);
    UnitLabels[i]->setObjectName(unitNames[i]);
    row->addWidget(UnitLabels[i]);
    // Rows 1 to 4 hold the margins in array order. "Right" goes to column 2, the others to column
    // 0, on either side of the sketch in column 1.
    marginsLayout->addWidget(panel, 1 + i, i == 1 ? 2 : 0);
  }
  marginsLayout->addWidget(new QLabel("Printable area:", marginsTab), 5, 0);
  LabelWorkingArea2 = new QLabel(marginsTab);
  LabelWorkingArea2->setObjectName("LabelWorkingArea2");
  marginsLayout->addWidget(LabelWorkingArea2, 5, 1);
  btnDefaultMargins = new QPushButton("Reset to default", marginsTab);
  btnDefaultMargins->setObjectName("btnDefaultMargins");
  marginsLayout->addWidget(btnDefaultMargins, 5, 2);
  PageControl1->addTab(marginsTab, "Margins");

  auto* headerTab = new QWidget;
  headerTab->setObjectName("TabSheet3");
  auto* headerLayout = new QGridLayout(headerTab);
  const char* partCaptions[4] = {"File name", "Date", "Time", "Actual size"};
  const char* headerNames[4] = {"cbHeaderFileName", "cbHeaderDate", "cbHeaderTime", "cbHeaderActualSize"};
  const char* footerNames[4] = {"cbFooterFileName", "cbFooterDate", "cbFooterTime", "cbFooterActualSize"};
  cbHeader = new QCheckBox("Header", headerTab);
  cbHeader->setObjectName("cbHeader");
  cbFooter = new QCheckBox("Footer", headerTab);
  cbFooter->setObjectName("cbFooter");
  headerLayout->addWidget(cbHeader, 0, 0);
  headerLayout->addWidget(cbFooter, 0, 1);
  for (int i = 0; i < 4; ++i) {
    cbHeaderParts[i] = new QCheckBox(partCaptions[i], headerTab);
    cbHeaderParts[i]->setObjectName(headerNames[i]);
    cbFooterParts[i] = new QCheckBox(partCaptions[i], headerTab);
    cbFooterParts[i]->setObjectName(footerNames[i]);
    headerLayout->addWidget(cbHeaderParts[i], i + 1, 0);
    headerLayout->addWidget(cbFooterParts[i], i + 1, 1);
  }
  PageControl1->addTab(headerTab, "Header/Footer");

  auto* buttons = new QHBoxLayout;
  PrintButton = new QPushButton("&Print", this);
  PrintButton->setObjectName("PrintButton");
  PrintButton->setDefault(true);
  BitBtnCancel = new QPushButton("&Close", this);
  BitBtnCancel->setObjectName("BitBtnCancel");
  BitBtnPreview = new QPushButton("Pre&view...", this);
  BitBtnPreview->setObjectName("BitBtnPreview");
  auto* help = new QPushButton("&Help", this);
  help->setObjectName("HelpBtn");
  buttons->addWidget(PrintButton);
  buttons->addWidget(BitBtnCancel);
  buttons->addWidget(BitBtnPreview);
  buttons->addStretch(1);
  buttons->addWidget(help);
  layout->addLayout(buttons);

  // ---- the handlers
  connect(PrinterSetupButton, &QPushButton::clicked, this, [this] { PrinterSetupButtonClick(); });
  // Switching orientation toggles both radio buttons, one off and one on. Reacting only to the one
  // switched on runs OrientationClick once per change.
  connect(rbPortrait, &QRadioButton::toggled, this, [this](bool on) {
    if (on) OrientationClick(true);
  });
  connect(rbLandscape, &QRadioButton::toggled, this, [this](bool on) {
    if (on) OrientationClick(false);
  });
  // rbActualSize needs no handler: the two buttons exclude each other, so choosing it toggles this
  // one off.
  connect(rbFitToPage, &QRadioButton::toggled, this, [this] { FOptions->PrintFit = rbFitToPage->isChecked(); });
  connect(cbCenterOnPage, &QCheckBox::toggled, this, [this](bool on) { FOptions->CenterOnPage = on; });
  connect(cbPrintComment, &QCheckBox::toggled, this, [this](bool on) { FOptions->PrintComment = on; });
  connect(cbPrintGrid, &QCheckBox::toggled, this, [this](bool on) { FOptions->PrintGrid = on; });
  connect(cbPrintTiled, &QCheckBox::toggled, this, [this](bool on) { FOptions->PrintTiled = on; });
  connect(cbPrintToFile, &QCheckBox::toggled, this, [this](bool on) { FOptions->PrintToFile = on; });
  // Enables the part boxes along with their master box, then copies the header and footer state to
  // the options. During ShowLoadedSettings the copy is suppressed by FHeaderSync.
  const auto headerClick = [this](QCheckBox* box, QCheckBox* const* parts) {
    for (int i = 0; i < 4; ++i) parts[i]->setEnabled(box->isChecked());
    cbHeaderFileNameClick();
  };
  connect(cbHeader, &QCheckBox::toggled, this, [this, headerClick] { headerClick(cbHeader, cbHeaderParts); });
  connect(cbFooter, &QCheckBox::toggled, this, [this, headerClick] { headerClick(cbFooter, cbFooterParts); });
  // Only the first header part has a handler of its own. The other part boxes are picked up when
  // cbHeaderFileNameClick runs before a preview, before printing and on closing.
  connect(cbHeaderParts[0], &QCheckBox::toggled, this, [this] { cbHeaderFileNameClick(); });
  // Text without a leading number counts as 0: the printer is then given 1 copy, FOptions holds 0
  // until printing or closing raises it, and the spin box keeps its last value.
  connect(edNumberCopies, &QLineEdit::textChanged, this, [this](const QString& text) {
    const int n = LeadingInteger(text);
    if (FPrinterAvailable) FPrinter->setCopyCount(std::max(1, n));
    FOptions->NumCopies = n;
    if (n >= 1 && UpDownNumCopies->value() != n) UpDownNumCopies->setValue(n);
  });
  connect(UpDownNumCopies, &QSpinBox::valueChanged, this, [this](int n) {
    // Comparing numbers stops the two handlers from calling each other in circles: typing 5 sets
    // the spin box to 5, whose handler finds 5 in the edit and leaves the text alone.
    if (LeadingInteger(edNumberCopies->text()) != n) edNumberCopies->setText(QString::number(n));
  });
  for (QLineEdit* edit : {edPaperWidth, edPaperHeight})
    connect(edit, &QLineEdit::textChanged, this, [this] {
      // textChanged also fires for setText. Without this check, writing the width from code would
      // read it back together with a height not yet updated.
      if (!FEditsLive) return;
      FOptions->SetPaperSizeFromText(A(edPaperWidth->text()), A(edPaperHeight->text()));
      UpdateMarginPreview();
    });
  // Margins are drawn as they are typed and checked when an edit is left, so that a number
  // half typed never brings up a message.
  for (QLineEdit* edit : {edLeftMargin, edRightMargin, edUpperMargin, edLowerMargin}) {
    connect(edit, &QLineEdit::textEdited, this, [this] {
      if (!FEditsLive) return;
      // UpdateMarginPreview passes FEditsLive on to ApplyMargins as its last argument, so clearing
      // it here is what keeps the check quiet during typing.
      FEditsLive = false;
      UpdateMarginPreview();
      FEditsLive = true;
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
      // editingFinished also comes when an edit is left untouched; isModified filters that out.
      if (!FEditsLive || !edit->isModified()) return;
      // Cleared before the check: if a message takes the focus and editingFinished fires again,
      // the second call finds nothing to do.
      edit->setModified(false);
      UpdateMarginPreview();
      // Writes the margins now held in FOptions back, so the edits show what is in force rather
      // than what was typed.
      RefreshPaperAndMarginTexts();
    });
  }
  connect(btnDefaultMargins, &QPushButton::clicked, this, [this] { btnDefaultMarginsClick(); });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
  connect(BitBtnPreview, &QPushButton::clicked, this, [this] { Preview1Click(); });
  connect(PrintButton, &QPushButton::clicked, this, [this] { PrintButtonClick(); });
  connect(BitBtnCancel, &QPushButton::clicked, this, [this] { close(); });
  connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(kWindowsInterfaceHelpFolder, "5 Printing"); });

  // ---- FormCreate
  FOptions = std::make_unique<CPrintOption>();
  FOptions->Printer = FDevice.get();
  const bool inches = InchesPreferred();
  FOptions->Init(inches, FEditor, FFileName);
  PageControl1->setCurrentIndex(0);
  cboxPaperSize->setCurrentIndex(0);
  cbPrintGrid->setChecked(false);
  rbFitToPage->setChecked(true);
  // Assigned directly as well, since setChecked emits toggled only when the state changes; a
  // button already in the wanted state would leave the option untouched.
  FOptions->PrintFit = true;
  cbPrintComment->setChecked(true);
  FOptions->PrintComment = true;
  cbCenterOnPage->setChecked(false);
  cbPrintToFile->setChecked(false);
  cbPrintTiled->setChecked(false);
  edTileOverlap->setText("0");
  edOverlapPercent->setText("0");
  rbPortrait->setChecked(true);
  FOptions->Portrait = true;
  edNumberCopies->setText("1");
  ChooseDefaultPrinter();
  FOptions->LoadSettings();
  // Nothing stored yet: the page starts with the default margins.
  if (FOptions->LeftMargin == 0 && FOptions->RightMargin == 0 && FOptions->UpperMargin == 0 &&
      FOptions->LowerMargin == 0)
    FOptions->ResetMargins();
  // Margins are stored in whole millimetres: the smallest one comes back below the limit and
  // must not greet the user with a message.
  for (float* margin : {&FOptions->LeftMargin, &FOptions->RightMargin, &FOptions->UpperMargin, &FOptions->LowerMargin})
    *margin = std::max(*margin, kMinPrintMargin);
  // Stored values now replace the defaults shown above, so this must follow LoadSettings and the
  // margin corrections.
  ShowLoadedSettings();
  // Keeps ApplyMargins quiet while the form is set up, as cboxPaperSizeChange below ends in
  // UpdateMarginPreview.
  FEditsLive = false;
  // The margin edits must be filled before cboxPaperSizeChange, because UpdateMarginPreview reads
  // the margins back out of them.
  RefreshPaperAndMarginTexts();
  cboxPaperSizeChange();
  rbLandscape->setChecked(!rbPortrait->isChecked());
  UpDownNumCopies->setValue(std::max(1, LeadingInteger(edNumberCopies->text())));
  FOptions->SetPaperSizeFromText(A(edPaperWidth->text()), A(edPaperHeight->text()));
  FEditsLive = true;
  PrintDrawingForm = this;
}

TPrintDrawingForm::~TPrintDrawingForm() {
  // FormDestroy
  ClosePreview();
  // Runs after ClosePreview, because the preview form holds a reference to FOptions and callbacks
  // into this form and so must go before either does.
  SaveFormPlacement(kDlgPositionsKey, this);
  FOptions->Clear();
  if (PrintDrawingForm == this) PrintDrawingForm = nullptr;
}

// Reads the number at the start of the text and ignores what follows: "12abc" gives 12, " 7 "
// gives 7 and "-3" gives -3. Empty text, a lone sign and a number too large for int all give 0,
// which callers treat as "not a valid count or size".
int TPrintDrawingForm::LeadingInteger(const QString& text) const {
  const QString trimmed = text.trimmed();
  int end = 0;
  if (end < trimmed.size() && (trimmed[end] == '-' || trimmed[end] == '+')) ++end;
  while (end < trimmed.size() && trimmed[end].isDigit()) ++end;
  bool ok = false;
  const int value = trimmed.left(end).toInt(&ok);
  return ok ? value : 0;
}

// Renames the output file only while FDefaultPdfFile is set; a file or printer accepted in Device
// Setup clears that flag and is left alone.
void TPrintDrawingForm::SetFileName(const AnsiString& fileName) {
  FFileName = fileName;
  FOptions->FileName = fileName;
  // The file printed to by default is named after the design now open.
  if (FDefaultPdfFile) {
    FPrinter->setOutputFileName(DefaultPdfFileName(fileName));
    ShowPrinterName();
  }
}

// Uses the design's own folder if the name is absolute and the folder exists, then the documents
// folder, then the home folder. Only the last suffix is replaced: "door.v2.zov" gives
// "door.v2.pdf". An empty name gives "Untitled.pdf".
QString DefaultPdfFileName(const AnsiString& designName) {
  const QFileInfo design(QString::fromStdString(designName));
  QString folder = design.isAbsolute() ? design.absolutePath() : QString();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  }
  const QString base = design.completeBaseName().isEmpty() ? QStringLiteral("Untitled") : design.completeBaseName();
  return QDir(folder).filePath(base + ".pdf");
}

void TPrintDrawingForm::ChooseDefaultPrinter() {
  // A printer without a destination would print nothing until Device Setup named one: it prints
  // on the system's default printer (the first one listed when none is the default) or, on a
  // system without printers, into a PDF file beside the design, as Qt's print dialog offers then.
  FDefaultPdfFile = false;
  // A printer that already has a destination, such as one passed in by the caller, is left as it
  // is.
  if (!FDevice->HasSelectedPrinter()) {
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    if (!printers.isEmpty()) {
      const QString standard = QPrinterInfo::defaultPrinterName();
      FPrinter->setPrinterName(standard.isEmpty() ? printers.first() : standard);
    } else {
      FPrinter->setOutputFormat(QPrinter::PdfFormat);
      FPrinter->setOutputFileName(DefaultPdfFileName(FFileName));
      FDefaultPdfFile = true;
    }
  }
  const bool ready = FOptions->IsPrinterReady();
  // Needs both a ready printer and a destination. The flag guards later writes of copies and
  // orientation to the QPrinter and decides what ShowPrinterName displays.
  FPrinterAvailable = ready && FDevice->HasSelectedPrinter();
  ShowPrinterName();
}

// Prefers the printer's name, then the PDF file's. The message replaces either of them while
// FPrinterAvailable is false.
void TPrintDrawingForm::ShowPrinterName() {
  QString name = FPrinter->printerName();
  if (name.isEmpty() && FPrinter->outputFormat() == QPrinter::PdfFormat) name = FPrinter->outputFileName();
  if (!FPrinterAvailable || name.isEmpty()) name = "There is no printer selected";
  LabelPrinterName->setText(name);
  LabelPrinterName->setToolTip(name);
}

void TPrintDrawingForm::ShowLoadedSettings() {
  CPrintOption& o = *FOptions;
  // Copied first because setChecked can fire the toggled handlers, which write into this same
  // object; the value is put back afterwards. Portrait is treated the same way below.
  const bool fit = o.PrintFit;
  (fit ? rbFitToPage : rbActualSize)->setChecked(true);
  o.PrintFit = fit;
  cbPrintGrid->setChecked(o.PrintGrid);
  cbPrintComment->setChecked(o.PrintComment);
  cbCenterOnPage->setChecked(o.CenterOnPage);
  const bool portrait = o.Portrait;
  (portrait ? rbPortrait : rbLandscape)->setChecked(true);
  o.Portrait = portrait;
  cbPrintToFile->setChecked(o.PrintToFile);
  cbPrintTiled->setChecked(o.PrintTiled);
  edTileOverlap->setText(QString::number(o.TileOverlap));
  edOverlapPercent->setText(QString::number(o.PercentOverlap));
  // A stored index outside the list is ignored and the current entry stays.
  if (o.PaperSize >= 0 && o.PaperSize < cboxPaperSize->count()) cboxPaperSize->setCurrentIndex(o.PaperSize);
  edNumberCopies->setText(QString::number(o.NumCopies));
  // Without this, ticking cbHeader would run cbHeaderFileNameClick, which copies all the boxes,
  // including those not yet set, over the loaded values.
  FHeaderSync = false;
  cbHeader->setChecked(o.HeaderPresent);
  for (int i = 0; i < 4; ++i) cbHeaderParts[i]->setChecked(o.*kHeaderParts[i]);
  cbFooter->setChecked(o.FooterPresent);
  for (int i = 0; i < 4; ++i) cbFooterParts[i]->setChecked(o.*kFooterParts[i]);
  // Set explicitly because the master boxes emit toggled only on a change: a header that was off
  // and stays off would otherwise leave its parts enabled.
  for (int i = 0; i < 4; ++i) {
    cbHeaderParts[i]->setEnabled(o.HeaderPresent);
    cbFooterParts[i]->setEnabled(o.FooterPresent);
  }
  FHeaderSync = true;
}

// Copies both master boxes and their parts in one go, so it can be called at any time to bring
// FOptions up to date. It does nothing while ShowLoadedSettings is filling the boxes.
void TPrintDrawingForm::cbHeaderFileNameClick() {
  if (!FHeaderSync) return;
  CPrintOption& o = *FOptions;
  o.HeaderPresent = cbHeader->isChecked();
  for (int i = 0; i < 4; ++i) o.*kHeaderParts[i] = cbHeaderParts[i]->isChecked();
  o.FooterPresent = cbFooter->isChecked();
  for (int i = 0; i < 4; ++i) o.*kFooterParts[i] = cbFooterParts[i]->isChecked();
}

// Brings the page picture, the printer, the options and the margin sketch in line with the new
// orientation.
void TPrintDrawingForm::OrientationClick(bool portrait) {
  Image2->setVisible(portrait);
  Image3->setVisible(!portrait);
  if (FPrinterAvailable) FPrinter->setPageOrientation(portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
  FOptions->Portrait = portrait;
  UpdateMarginPreview();
  // Applies while Preview1Click is waiting on an open preview: the aspect ratio is updated first,
  // as the preview is then laid out anew from the options.
  if (FPreviewing && FPreview) {
    FOptions->UpdateAspectRatio(portrait);
    FPreview->LayoutPreviewPanel();
  }
}

// Lengths are divided by UnitFactor for display; a factor of 25.4, for example, turns 215.9 into
// 8.5.
void TPrintDrawingForm::WritePaperTexts() {
  // The rollback restores the earlier value instead of setting true, so a call from
  // RefreshPaperAndMarginTexts leaves the edits silenced until that method ends too.
  const QScopedValueRollback<bool> quiet(FEditsLive, false);
  edPaperWidth->setText(Q(FOptions->FormatLength(FOptions->PaperWidth / FOptions->UnitFactor)));
  edPaperHeight->setText(Q(FOptions->FormatLength(FOptions->PaperHeight / FOptions->UnitFactor)));
}

void TPrintDrawingForm::RefreshPaperAndMarginTexts() {
  if (FOptions == nullptr) return;
  const QScopedValueRollback<bool> quiet(FEditsLive, false);
  WritePaperTexts();
  const float unit = FOptions->UnitFactor;
  edLeftMargin->setText(Q(FOptions->FormatLength(FOptions->LeftMargin / unit)));
  edRightMargin->setText(Q(FOptions->FormatLength(FOptions->RightMargin / unit)));
  edUpperMargin->setText(Q(FOptions->FormatLength(FOptions->UpperMargin / unit)));
  edLowerMargin->setText(Q(FOptions->FormatLength(FOptions->LowerMargin / unit)));
}

// Takes the size from the table by index. "Other" and an empty selection leave the paper size in
// FOptions unchanged, and just the texts and the sketch are refreshed. No handler is connected to
// the box in the constructor, so code that needs the size applied calls this directly.
void TPrintDrawingForm::cboxPaperSizeChange() {
  const int index = cboxPaperSize->currentIndex();
  if (index >= 0 && index < kOtherPaperItem) {
    FOptions->SetPaperSize(kPaperItems[index].Width, kPaperItems[index].Height);
    FOptions->PaperSize = index;
  }
  WritePaperTexts();
  UpdateMarginPreview();
}

// Reads the margins from the edits into FOptions, then redraws the sketch and the printable area.
// Since the edits are the source, code that changes margins in FOptions must refresh the edits
// before calling this.
void TPrintDrawingForm::UpdateMarginPreview() {
  CPrintOption& o = *FOptions;
  float W = o.PaperWidth, H = o.PaperHeight;
  // Only the local copies are swapped; the paper size in FOptions keeps its portrait order.
  if (!rbPortrait->isChecked()) std::swap(W, H);
  o.Landscape = rbLandscape->isChecked();
  o.ApplyMargins(A(edLeftMargin->text()), A(edRightMargin->text()), A(edUpperMargin->text()),
                 A(edLowerMargin->text()), FEditsLive);
  // Without a paper size there is no ratio to draw and the divisions below would be by zero, so
  // the old sketch stays.
  if (W > 0 && H > 0) {
    // The page is drawn 140 high and as wide as its ratio asks: 210 x 297 gives 99 x 140, and its
    // landscape form 198 x 140.
    int pageH = 140, pageW = static_cast<int>(std::lround(140.0 * W / H));
    const int panelW = PanelMargins->width(), panelH = PanelMargins->height();
    if (pageW > panelW) {
      // A page wider than the panel gets half the panel's width, and its height shrinks by the
      // same factor. At a ratio of 2, 280 x 140 on a panel 220 wide has r of about 2.55 and
      // becomes 110 x 55.
      const double r = double(pageW) / panelW * 2;
      pageW = panelW / 2;
      pageH = static_cast<int>(std::lround(pageH / r));
    }
    const int left = (panelW - pageW) / 2, top = (panelH - pageH) / 2;
    ShapePage->setGeometry(left, top, pageW, pageH);
    ShapeShadow->setGeometry(left + 8, top + 6, pageW, pageH);
    const float l = o.LeftMargin, r = o.RightMargin, u = o.UpperMargin, d = o.LowerMargin;
    // Margins are scaled as fractions of the paper. With a page of 99 x 140 placed at left 60,
    // left and right margins of 10 on a width of 210 put the frame at 65 with a width of 90.
    ShapeMargins->setGeometry(static_cast<int>(std::lround(l / W * pageW + left)),
                              static_cast<int>(std::lround(u / H * pageH + top)),
                              static_cast<int>(std::lround((1 - (l + r) / W) * pageW)),
                              static_cast<int>(std::lround((1 - (u + d) / H) * pageH)));
    // Fixes the stacking order: shadow at the back, page in the middle, margins in front.
    ShapeShadow->lower();
    ShapeMargins->raise();
  }
  const char* mask = o.Inches ? "%.2f x %.2f %s" : "%.0f x %.0f %s";
  const QString area = Q(Format2(mask, o.GetWorkingWidth(), o.GetWorkingHeight(), FUnitName));
  LabelWorkingArea->setText(area);
  LabelWorkingArea2->setText(area);
}

// Also called by FormActivate and btnDefaultMarginsClick, since the caption and the edits depend
// on the unit and the margins as well as on the page shown.
void TPrintDrawingForm::PageControl1Change() {
  const char* mask = FOptions->Inches ? "Paper Size is %.2f x %.2f %s" : "Paper Size is %.0f x %.0f %s";
  LabelPaperSize->setText(Q(Format2(mask, FOptions->PaperWidth / FOptions->UnitFactor,
                                    FOptions->PaperHeight / FOptions->UnitFactor, FUnitName)));
  const QScopedValueRollback<bool> quiet(FEditsLive, false);
  RefreshPaperAndMarginTexts();
}

void TPrintDrawingForm::btnDefaultMarginsClick() {
  FOptions->ResetMargins();
  // Must come before UpdateMarginPreview, which would otherwise read the old margins from the
  // edits and undo the reset.
  RefreshPaperAndMarginTexts();
  UpdateMarginPreview();
  PageControl1Change();
}

// Applies the preferred length unit to the options and the labels. The unit name and SetUnits come
// before the text updates, because those use FUnitName and UnitFactor.
void TPrintDrawingForm::FormActivate() {
  cboxPaperSize->setEnabled(false);
  const bool inches = InchesPreferred();
  cboxPaperSize->setItemText(0, inches ? "Letter 8,5 x 11 in" : "Letter 216 x 279 mm");
  FUnitName = inches ? "in" : "mm";
  FOptions->SetUnits(inches);
  {
    // Only the box goes back to its first entry here; the paper size in FOptions is not touched.
    const QSignalBlocker block(cboxPaperSize);
    cboxPaperSize->setCurrentIndex(0);
  }
  PageControl1Change();
  for (QLabel* label : {UnitLabels[0], UnitLabels[1], UnitLabels[2], UnitLabels[3], LabelW, LabelH})
    label->setText(Q(FUnitName));
  // Tells Preview1Click that the units have been set, so it need not activate the form itself.
  if (FFirstActivation) FFirstActivation = false;
  WritePaperTexts();
  UpdateMarginPreview();
}

void TPrintDrawingForm::showEvent(QShowEvent* event) {
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored; they must not move the form or reset its texts.
  if (!event->spontaneous()) {
    RestoreFormPlacement(kDlgPositionsKey, this, true);
    // Lets FormClose run again when the same form is shown and closed once more.
    FClosing = false;
    FormActivate();
  }
  QDialog::showEvent(event);
}

void TPrintDrawingForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    ShowHelpTopic(kWindowsInterfaceHelpFolder, "5 Printing");
    return;
  }
  QDialog::keyPressEvent(event);
}

// Reached from both closeEvent and done, and one can lead to the other, as QDialog::closeEvent
// rejects the dialog. FClosing makes the work happen once per showing.
void TPrintDrawingForm::FormClose() {
  if (FClosing) return;
  FClosing = true;
  CloseAllHelp();
  cbHeaderFileNameClick();
  // A copy count that is empty, zero or negative is put back to 1 before it can be stored.
  if (LeadingInteger(edNumberCopies->text()) <= 0) {
    edNumberCopies->setText("1");
    UpDownNumCopies->setValue(1);
  }
  FOptions->NumCopies = std::max(1, FOptions->NumCopies);
  // An unusable width or height is replaced by the size of the entry selected in the paper box.
  if (LeadingInteger(edPaperWidth->text()) <= 0 || LeadingInteger(edPaperHeight->text()) <= 0) cboxPaperSizeChange();
  // Saves only after the repairs above, so the corrected values are the ones stored.
  FOptions->SaveSettings();
  ClosePreview();
}

void TPrintDrawingForm::ClosePreview() {
  if (!FPreview) return;
  // Closed before it is destroyed, so that the event loop in Preview1Click, which waits for the
  // preview's finished signal, is told to quit.
  FPreview->close();
  FPreview.reset();
}

void TPrintDrawingForm::closeEvent(QCloseEvent* event) {
  FormClose();
  QDialog::closeEvent(event);
}

// Catches the ways out that skip closeEvent, such as Esc, which QDialog turns into reject and then
// done.
void TPrintDrawingForm::done(int result) {
  FormClose();
  QDialog::done(result);
}

// Shows the preview and waits in a local event loop until it finishes, then takes over what it
// changed. The options are brought up to date from the controls first, because the preview works
// on the same FOptions object.
void TPrintDrawingForm::Preview1Click() {
  // File | Print Preview may come before the dialog was ever shown: its units first.
  if (FFirstActivation) FormActivate();
  cbHeaderFileNameClick();
  FOptions->Passes = 1;
  FOptions->Portrait = rbPortrait->isChecked();
  // UpdateMarginPreview and SetPaperSizeFromText below read the edits, so these must first show
  // the current options.
  RefreshPaperAndMarginTexts();
  // While this is set, OrientationClick also lays out the open preview.
  FPreviewing = true;
  // Cleared before each preview, so that a request left from an earlier one cannot close the
  // dialog at the end.
  FOptions->CloseAfterPreview = false;
  try {
    if (!FPreview)
      FPreview = std::make_unique<TPrintPreviewForm>(this, *FOptions, [this] { return FUnitName; },
                                                     [this] { RefreshPaperAndMarginTexts(); });
    UpdateMarginPreview();
    FOptions->SetPaperSizeFromText(A(edPaperWidth->text()), A(edPaperHeight->text()));
    if (FOptions->HasPaperSize()) {
      (FOptions->PrintFit ? rbFitToPage : rbActualSize)->setChecked(true);
      FOptions->UpdateAspectRatio(FOptions->Portrait);
      FPreview->LayoutPreviewPanel();
    }
    // The zoom box starts with what is in force: "Fit to page", or the zoom of actual size.
    {
      // Blocked so that filling the zoom box does not count as a choice by the user. A zoom of
      // 0.75 is shown as "75%".
      const QSignalBlocker block(FPreview->ZoomBox());
      if (FOptions->PrintFit)
        FPreview->ZoomBox()->setCurrentIndex(8);
      else
        FPreview->ZoomBox()->setEditText(QString("%1%").arg(static_cast<int>(std::lround(FOptions->Zoom * 100))));
    }
    QEventLoop loop;
    // Connected before show, so a preview that finishes early is not missed.
    connect(FPreview.get(), &QDialog::finished, &loop, &QEventLoop::quit);
    FPreview->show();
    FPreview->raise();
    // If the preview has already closed, its finished signal is past and the loop would never end.
    if (FPreview->isVisible()) loop.exec();
  } catch (...) {
    // Resets the preview state before passing the exception on, so the next preview starts with a
    // new form.
    FPreviewing = false;
    FPreview.reset();
    throw;
  }
  FPreviewing = false;
  FPreview.reset();
  // The preview may have changed the scaling and the margins.
  (FOptions->PrintFit ? rbFitToPage : rbActualSize)->setChecked(true);
  RefreshPaperAndMarginTexts();
  if (FOptions->CloseAfterPreview) close();
}

void TPrintDrawingForm::PrintButtonClick() {
  // Picks up the part boxes that have no handler of their own before the options are used.
  cbHeaderFileNameClick();
  // The copies go to the printer once; the drawing is run once (n copies, never n times n).
  FOptions->NumCopies = std::max(1, UpDownNumCopies->value());
  FOptions->Passes = 1;
  FOptions->Print(true);
  // The dialog closes whatever the outcome of the run, and FormClose then saves the settings just
  // used.
  close();
}

void TPrintDrawingForm::PrinterSetupButtonClick() {
  QPrintDialog dialog(FPrinter, this);
  dialog.setObjectName("PrinterSetupDialog");
  // Cancelling leaves the printer label, orientation and copies in the form as they were.
  if (dialog.exec() != QDialog::Accepted) return;
  // A printer or a file chosen here prints, with or without system printers.
  FPrinterAvailable = true;
  // The user's choice now stands, so SetFileName no longer renames the output file.
  FDefaultPdfFile = false;
  ShowPrinterName();
  // Orientation and copies chosen in Qt's dialog are carried into the form; changing the radio
  // button runs OrientationClick, which passes the orientation to FOptions.
  const bool portrait = FPrinter->pageLayout().orientation() == QPageLayout::Portrait;
  (portrait ? rbPortrait : rbLandscape)->setChecked(true);
  UpDownNumCopies->setValue(std::max(1, FPrinter->copyCount()));
  // Needed when the spin box already holds the right value: it then emits nothing, and an edit
  // with other text would stay wrong.
  edNumberCopies->setText(QString::number(UpDownNumCopies->value()));
}
