#include "jobs/ui/info_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <memory>

#include "app/ui/info_rich_edit.h"
#include "foundation/help_topics.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/window_placement.h"
#include "pricing/ui/info_widgets.h"

TInfoForm::TInfoForm(QWidget* owner) : QDialog(owner) {
  setObjectName("InfoForm");
  setWindowTitle("Information");
  setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  resize(640, 480);

  TopPanel = new QWidget(this);
  TopPanel->setObjectName("TopPanel");
  auto* top = new QHBoxLayout(TopPanel);
  auto* buttonsPanel = new QWidget(TopPanel);
  buttonsPanel->setObjectName("ButtonsPanel");
  auto* buttons = new QHBoxLayout(buttonsPanel);
  buttons->setContentsMargins(0, 0, 0, 0);
  PrintBtn = new QPushButton("&Print", buttonsPanel);
  PrintBtn->setObjectName("PrintBtn");
  PrintBtn->setAutoDefault(false);
  buttons->addWidget(PrintBtn);
  AdditionalLabel = new QLabel(TopPanel);
  AdditionalLabel->setObjectName("AdditionalLabel");
  AdditionalLabel->hide();
  PrintDrawingCB = new QCheckBox("Print drawing", TopPanel);
  PrintDrawingCB->setObjectName("PrintDrawingCB");
  PrintDrawingCB->setChecked(true);
  PrintDrawingCB->hide();
  top->addWidget(buttonsPanel);
  top->addWidget(AdditionalLabel);
  top->addWidget(PrintDrawingCB);
  top->addStretch(1);

  InfoPanel = new QWidget(this);
  InfoPanel->setObjectName("InfoPanel");
  auto* info = new QVBoxLayout(InfoPanel);
  info->setContentsMargins(0, 0, 0, 0);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(TopPanel);
  layout->addWidget(InfoPanel, 1);

  connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
}

TInfoForm::~TInfoForm() {
  if (FPlaced) SaveFormPlacement(kDlgPositionsKey, this);
}

void TInfoForm::showEvent(QShowEvent* event) {
  if (!FPlaced) {
    RestoreFormPlacement(kDlgPositionsKey, this, true);
    FPlaced = true;
  }
  QDialog::showEvent(event);
}

void TInfoForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    ShowHelpContents();
    event->accept();
    return;
  }
  // Esc closes as the dialog's own key does.
  QDialog::keyPressEvent(event);
}

void TInfoForm::closeEvent(QCloseEvent* event) {
  CloseAllHelp();
  QDialog::closeEvent(event);
}

void TInfoForm::CreateView() {
  // Each show writes into a view of its own.
  delete FView;
  FView = new CInfoREView(InfoPanel);
  FView->setObjectName("InfoRE");
  FView->setFrameShape(QFrame::NoFrame);
  FView->SetFontSize(10);
  FView->SetFontName(InfoPrintFontFamily().toStdString());
  InfoPanel->layout()->addWidget(FView);
}

void TInfoForm::FormatText() {
  QTextCursor cursor(FView->document());
  cursor.select(QTextCursor::Document);
  QTextCharFormat format;
  format.setFontFamilies({InfoPrintFontFamily()});
  format.setFontPointSize(10);
  cursor.mergeCharFormat(format);
  FView->moveCursor(QTextCursor::Start);
  FView->setReadOnly(true);
}

void TInfoForm::ShowLines(const std::vector<AnsiString>& lines, const AnsiString& caption, bool modal) {
  if (!caption.empty()) setWindowTitle(QString::fromStdString(caption));
  CreateView();
  for (const AnsiString& line : lines) FView->AddLine(line);
  FormatText();
  if (modal && !isVisible()) exec();
}

void TInfoForm::PrintText(QPrinter& printer) {
  if (FView == nullptr) return;
  printer.setDocName(kInfoPrintTitle);
  printer.setCreator("Tessaline");
  FView->document()->setMetaInformation(QTextDocument::DocumentTitle, kInfoPrintTitle);
  FView->print(&printer);
}

void TInfoForm::PrintBtnClick() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
  if (dialog.exec() == QDialog::Accepted) PrintText(printer);
}

void ShowLinesInInfoForm(const AnsiString& caption, const std::vector<AnsiString>& lines) {
  TInfoForm form;
  form.ShowLines(lines, caption);
}
