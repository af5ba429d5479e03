/*
 * Fills a read-only text view with fabricator information or plain lines, shows it modally and
 * prints it, with the drawing after the text where that was offered. ShowFabricatorInfo decides
 * where the information goes: to the parent program's target in two run modes, otherwise into a
 * TInfoForm on the stack. Each filling follows the same order: CreateView, write the text,
 * FormatText, ShowModally. The print dialog and the drawing printout are called through two
 * process-wide function objects that can be replaced.
 */
#include "jobs/ui/info_form.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>

#include "app/print_option.h"
#include "app/ui/info_rich_edit.h"
#include "app/ui/print_canvas.h"
#include "foundation/exceptions.h"
#include "foundation/help_topics.h"
#include "foundation/internal_error.h"
#include "foundation/message_dialog.h"
#include "foundation/parent_program.h"
#include "foundation/registry_manager.h"
#include "foundation/units.h"
#include "foundation/ui/window_placement.h"
#include "jobs/job.h"
#include "jobs/job_info.h"
#include "pricing/ui/info_widgets.h"

namespace {

// The two options let the user limit the printout to a page range or to the selected text.
bool RunQtPrintDialog(QPrinter& printer, QWidget* owner) {
  QPrintDialog dialog(&printer, owner);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
  return dialog.exec() == QDialog::Accepted;
}

// The static is created on first use and handed out by reference, so that SetPrintDialogRunner can
// swap its contents. It is shared by all windows of the process.
TInfoForm::TPrintDialogRunner& PrintDialogRunner() {
  static TInfoForm::TPrintDialogRunner runner = RunQtPrintDialog;
  return runner;
}


TInfoForm::TDrawingPrinter& DrawingPrinter() {
  static TInfoForm::TDrawingPrinter printer = PrintEditorDrawing;
  return printer;
}

}  // namespace

// Prints in a fixed order: Init sets the options up for the editor and unit, LoadSettings brings
// in the stored choices, and the assignments after it override those choices for this printout.
// The result is false for a null editor or when the options report that nothing was there to
// print.
bool PrintEditorDrawing(QPrinter& printer, C2DEditor* editor, const AnsiString& title) {
  if (editor == nullptr) return false;
  TQtPrinterDevice device(printer);
  CPrintOption options;
  options.Printer = &device;
  options.Init(CurrentLengthUnit.load() == 1, editor, title);
  options.LoadSettings();
  // Assigned again so that the printout goes to this device whatever Init and LoadSettings did
  // with the field.
  options.Printer = &device;
  options.PrintFit = true;
  options.Passes = 1;
  options.Print(true);
  return !options.Empty;
}

// The ending is matched in any case: "order.PDF" gives "order-drawing.pdf". Another ending is kept
// as part of the name, so "order.ps" gives "order.ps-drawing.pdf".
QString DrawingFileBeside(const QString& documentFile) {
  QString base = documentFile;
  if (base.endsWith(".pdf", Qt::CaseInsensitive)) base.chop(4);
  return base + "-drawing.pdf";
}

// After the swap the parameter holds the previous function, which is returned so that the caller
// can put it back later. An empty function installs PrintEditorDrawing, so that the stored one can
// be called without a check.
TInfoForm::TDrawingPrinter TInfoForm::SetDrawingPrinter(TDrawingPrinter printer) {
  std::swap(DrawingPrinter(), printer);
  if (!DrawingPrinter()) DrawingPrinter() = PrintEditorDrawing;
  return printer;
}

// Works like SetDrawingPrinter: the previous runner comes back, and an empty one restores the Qt
// dialog.
TInfoForm::TPrintDialogRunner TInfoForm::SetPrintDialogRunner(TPrintDialogRunner runner) {
  std::swap(PrintDialogRunner(), runner);
  if (!PrintDialogRunner()) PrintDialogRunner() = RunQtPrintDialog;
  return runner;
}

// The printer belongs to the form, so what the user chose in the print dialog is still set when
// Print is pressed again in the same window.
TInfoForm::TInfoForm(QWidget* owner) : QDialog(owner), FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  setObjectName("InfoForm");
  setWindowTitle(kInfoFormCaption);
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  resize(640, 480);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  TopPanel = new QWidget(this);
  TopPanel->setObjectName("TopPanel");
  auto* top = new QHBoxLayout(TopPanel);
  top->setContentsMargins(4, 4, 4, 4);
  ButtonsPanel = new QWidget(TopPanel);
  ButtonsPanel->setObjectName("ButtonsPanel");
  auto* buttons = new QHBoxLayout(ButtonsPanel);
  buttons->setContentsMargins(0, 0, 0, 0);
  PrintBtn = new QPushButton(QIcon::fromTheme("document-print", style()->standardIcon(QStyle::SP_FileIcon)), "&Print",
                             ButtonsPanel);
  PrintBtn->setObjectName("PrintBtn");
  // Keeps Enter in the dialog from pressing Print.
  PrintBtn->setAutoDefault(false);
  buttons->addWidget(PrintBtn);
  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
  top->addWidget(ButtonsPanel);
  AdditionalLabel = new QLabel(TopPanel);
  AdditionalLabel->setObjectName("AdditionalLabel");
  AdditionalLabel->hide();
  top->addWidget(AdditionalLabel);
  PrintDrawingCB = new QCheckBox("Print drawing", TopPanel);
  PrintDrawingCB->setObjectName("PrintDrawingCB");
  // Ticked but hidden: the box counts for printing only while it is visible, and ShowFabInfo is
  // what shows it.
  PrintDrawingCB->setChecked(true);
  PrintDrawingCB->hide();
  top->addWidget(PrintDrawingCB);
  top->addStretch(1);
  layout->addWidget(TopPanel);

  InfoPanel = new QFrame(this);
  InfoPanel->setObjectName("InfoPanel");
  InfoPanel->setFrameShape(QFrame::Box);
  InfoPanel->setFrameShadow(QFrame::Plain);
  InfoPanel->setBackgroundRole(QPalette::Base);
  InfoPanel->setAutoFillBackground(true);
  auto* info = new QVBoxLayout(InfoPanel);
  info->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(InfoPanel, 1);
}

TInfoForm::~TInfoForm() {
  // A window that was never shown has no place worth keeping and leaves the stored one alone.
  if (FPlaced) SaveFormPlacement(kDlgPositionsKey, this);
}

void TInfoForm::CreateView() {
  // Deleting the old view also takes it out of the panel's layout, and deleting the null pointer
  // of a first call does nothing. Pointers got from View() before this call are no longer valid.
  delete FView;
  FView = new CInfoREView(InfoPanel);
  FView->setObjectName("InfoRE");
  FView->setFrameShape(QFrame::NoFrame);
  QFont font(InfoPrintFontFamily());
  font.setPointSize(10);
  FView->setFont(font);
  FView->SetFontName(InfoPrintFontFamily().toStdString());
  FView->SetFontSize(10);
  InfoPanel->layout()->addWidget(FView);
}

// To be called after the text is written. The whole text is selected for the font calls, moving
// the caret to the start drops that selection again, and the view becomes read-only last.
void TInfoForm::FormatText() {
  FView->moveCursor(QTextCursor::Start);
  FView->selectAll();
  FView->SetFontSize(10);
  FView->SetFontName(InfoPrintFontFamily().toStdString());
  FView->moveCursor(QTextCursor::Start);
  FView->setReadOnly(true);
}

// Calling exec on a window that is already running would nest a second modal loop; a visible
// window just goes on with its new view.
void TInfoForm::ShowModally() {
  if (!isVisible()) exec();
}

bool TInfoForm::ShowFabInfo(C2DEditor* component, const AnsiString& title, std::int32_t ownerCode, CJob& job) {
  // Kept for PrintBtnClick, which needs the editor and title for the drawing. The editor is not
  // owned and has to outlive the window.
  FComponent = component;
  FTitle = title;
  FOwnerCode = ownerCode;
  setWindowTitle(QString::fromStdString(FabInfoCaption(ownerCode)));
  CreateView();
  const bool ok = WriteFabricatorInfo(*FView, job, 0);
  FormatText();
  // Without a written text neither the shop-floor controls nor the window appear, and the caller
  // learns of it from the result.
  if (ok) {
    AdditionalLabel->setText(kPrintForShopFloorText);
    AdditionalLabel->show();
    PrintDrawingCB->show();
    ShowModally();
  }
  return ok;
}

void TInfoForm::ShowLines(const std::vector<AnsiString>& lines, const AnsiString& caption, bool modal) {
  if (!caption.empty()) setWindowTitle(QString::fromStdString(caption));
  CreateView();
  for (const AnsiString& line : lines) FView->AddLine(line);
  FormatText();
  if (modal) ShowModally();
}

void TInfoForm::PrintText(QPrinter& printer) {
  // There is no view until ShowFabInfo or ShowLines has run.
  if (FView == nullptr) return;
  printer.setDocName(kInfoDocumentTitle);
  printer.setCreator("Tessaline");
  FView->document()->setMetaInformation(QTextDocument::DocumentTitle, kInfoDocumentTitle);
  FView->print(&printer);
}

void TInfoForm::PrintBtnClick() {
  if (FView == nullptr) return;
  // A cancelled print dialog prints nothing, the drawing neither.
  if (!PrintDialogRunner()(*FPrinter, this)) return;
  PrintText(*FPrinter);
  if (!PrintDrawingCB->isVisible() || !PrintDrawingCB->isChecked()) return;
  // A document printed to a file keeps it: the drawing goes into a file of its own beside it.
  const QString document = FPrinter->outputFileName();
  // With the text in "offer.pdf" the drawing goes to "offer-drawing.pdf". Under the same name it
  // would replace the text just printed. The name is put back afterwards, so the next printout
  // starts from "offer.pdf" again.
  if (!document.isEmpty()) FPrinter->setOutputFileName(DrawingFileBeside(document));
  DrawingPrinter()(*FPrinter, FComponent, FTitle);
  if (!document.isEmpty()) FPrinter->setOutputFileName(document);
}

void TInfoForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The place is restored at the first show only, so a later show does not undo the user's moving
  // or sizing.
  if (FPlaced) return;
  RestoreFormPlacement(kDlgPositionsKey, this, true);
  FPlaced = true;
}

void TInfoForm::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F1) {
    ShowHelpContents();
    event->accept();
    return;
  }
  // Escape closes (QDialog rejects on it).
  QDialog::keyPressEvent(event);
}

// Accepting, rejecting, Escape and the close button all end in done, which makes it the one place
// to close the help windows.
void TInfoForm::done(int result) {
  CloseAllHelp();
  QDialog::done(result);
}

// ---------------------------------------------------------------- the entry

namespace {

// Turns exceptions of the window into a false result, so that ShowFabricatorInfo can still report
// the failure to the parent program. A silent exception gives no message but fails just the same.
bool ShowFabInfoInWindow(C2DEditor* component, CJob& job, const AnsiString& title, std::int32_t ownerCode) {
  try {
    TInfoForm form;
    return form.ShowFabInfo(component, title, ownerCode, job);
  } catch (const Exception& e) {
    if (!IsSilentException(e)) ShowError(e.Message());
    return false;
  }
}

// The text for the parent program; false when nothing could be written.
bool WriteForParent(CJob& job, std::uint8_t runMode, CInfoRE* target) {
  if (target == nullptr) return false;
  if (!WriteFabricatorInfo(*target, job, runMode)) return false;
  // Reached only when the text was written completely, so the parent program is not sent the
  // beginnings of a failed one.
  SendTextToPzovo(PzovoWindowHandle, target->GetText());
  return true;
}

}  // namespace

bool ShowFabricatorInfo(C2DEditor* component, CJob& job, const AnsiString& title, std::int32_t ownerCode,
                        std::uint8_t runMode, CInfoRE* target) {
  // An empty order and a failed validation end the call before any text is written or window made.
  if (!job.HasSomethingToMake()) {
    ShowError(kNothingOrderedText);
    return false;
  }
  if (!job.ValidateForPricing(false)) return false;
  bool result = false;
  // Both parent modes send the text; mode 1 also saves the order's pricing details, after the text
  // went out and only if that service is installed.
  if (IsRunFromPzovoInMode1()) {
    result = WriteForParent(job, runMode, target);
    if (result) {
      if (const auto& save = GetJobInfoServices().SaveOrderPricingDetails) save(job);
    }
  } else if (IsRunFromPzovoInMode6()) {
    result = WriteForParent(job, runMode, target);
  } else {
    result = ShowFabInfoInWindow(component, job, title, ownerCode);
  }
  if (!result && IsRunFromPzovo()) SendFabInfoErrorToPzovo(PzovoWindowHandle);
  return result;
}

// ---------------------------------------------------------------- the validation log

void ShowLinesInInfoForm(const AnsiString& caption, const std::vector<AnsiString>& lines) {
  TInfoForm form;
  form.ShowLines(lines, caption);
}

