/*
 * Lets the user pick the design file or its backup, and reports only whether a choice was carried
 * through. The constructor builds both file panels once; Prepare then looks up the files, hides
 * the parts for a missing one and fills in the labels, so it has to run before each show, as
 * Execute does. The design button merely confirms, while the backup button first changes files on
 * disk through the record that Prepare left in FFiles. FResult carries the outcome to Execute,
 * which ignores what exec() returns.
 */
#include "app/ui/revert_form.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <ctime>

#include "foundation/help_topics.h"
#include "foundation/message_dialog.h"

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text = "") {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

// Returns the panel and hands its three labels back through the reference parameters. The size
// label comes before the date label here, while ShowFileInfo takes the date first; all are QLabel
// pointers, so a swapped pair still compiles.
QWidget* MakeFilePanel(QWidget* parent, const char* name, QLabel*& nameLabel, const char* nameName,
                       QLabel*& sizeLabel, const char* sizeName, QLabel*& dateLabel, const char* dateName) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(10, 2, 10, 2);
  nameLabel = MakeLabel(panel, nameName);
  // A widget's font is read as a constant, so a copy is made bold and set back; family and size
  // stay as they were.
  QFont bold = nameLabel->font();
  bold.setBold(true);
  nameLabel->setFont(bold);
  auto* details = new QHBoxLayout;
  sizeLabel = MakeLabel(panel, sizeName);
  dateLabel = MakeLabel(panel, dateName);
  details->addWidget(dateLabel);
  details->addSpacing(20);
  details->addWidget(sizeLabel);
  details->addStretch(1);
  layout->addWidget(nameLabel);
  layout->addLayout(details);
  return panel;
}

}  // namespace

TRevertForm::TRevertForm(QWidget* owner)
    : TToolDialog(owner, "RevertForm", kWindowsInterfaceHelpFolder, "3 File menu") {
  setWindowTitle("Revert");
  auto* outer = new QVBoxLayout(this);
  // The dialog always takes its layout's size: it shrinks when Prepare hides a panel, grows with a
  // long path, and the user cannot resize it.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  CaptionPanel = MakeLabel(this, "CaptionPanel", "To which file would you like to revert...");
  CaptionPanel->setAlignment(Qt::AlignCenter);
  outer->addWidget(CaptionPanel);
  File1Panel = MakeFilePanel(this, "File1Panel", File1NameLabel, "File1NameLabel", File1SizeLabel, "File1SizeLabel",
                             File1DateLabel, "File1DateLabel");
  outer->addWidget(File1Panel);
  OrPanel = MakeLabel(this, "OrPanel", "or");
  OrPanel->setAlignment(Qt::AlignCenter);
  outer->addWidget(OrPanel);
  File2Panel = MakeFilePanel(this, "File2Panel", File2NameLabel, "File2NameLabel", File2SizeLabel, "File2SizeLabel",
                             File2DateLabel, "File2DateLabel");
  outer->addWidget(File2Panel);
  WarningPanel = MakeLabel(this, "WarningPanel", "WARNING: This operation cannot be undone!");
  WarningPanel->setAlignment(Qt::AlignCenter);
  QFont bold = WarningPanel->font();
  bold.setBold(true);
  WarningPanel->setFont(bold);
  outer->addWidget(WarningPanel);

  auto* buttons = new QWidget(this);
  buttons->setObjectName("ButtonsPanel");
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  File1Btn = new QPushButton(".&ZOV", buttons);
  File1Btn->setObjectName("File1Btn");
  // Enter means the design file, the choice that changes nothing on disk. File2Btn and CancelBtn
  // give up autoDefault so that neither becomes the default button on gaining focus.
  File1Btn->setDefault(true);
  connect(File1Btn, &QPushButton::clicked, this, [this] { File1BtnClick(); });
  File2Btn = new QPushButton(".&BAK", buttons);
  File2Btn->setObjectName("File2Btn");
  File2Btn->setAutoDefault(false);
  connect(File2Btn, &QPushButton::clicked, this, [this] { File2BtnClick(); });
  CancelBtn = new QPushButton("Cancel", buttons);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setAutoDefault(false);
  // Cancel needs no handler of its own: FResult is still false from Prepare.
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  HelpBtn = MakeHelpButton("Display help page with information about reverting");
  // The buttons stay centred however wide the file names make the dialog.
  row->addStretch(1);
  row->addWidget(File1Btn);
  row->addWidget(File2Btn);
  row->addWidget(CancelBtn);
  row->addWidget(HelpBtn);
  row->addStretch(1);
  outer->addWidget(buttons);
  auto* datePanel = new QWidget(this);
  datePanel->setObjectName("CurDatePanel");
  auto* dateRow = new QHBoxLayout(datePanel);
  dateRow->setContentsMargins(0, 0, 0, 0);
  NowLabel = MakeLabel(datePanel, "NowLabel");
  dateRow->addWidget(NowLabel);
  dateRow->addStretch(1);
  outer->addWidget(datePanel);
}

void TRevertForm::ShowFileInfo(const AnsiString& path, QLabel* name, QLabel* date, QLabel* size) {
  name->setText(QString::fromStdString(path));
  date->setText(QString::fromStdString(FileDateText(path)));
  AnsiString sizeText;
  if (FileSizeText(path, sizeText)) size->setText(QString::fromStdString(sizeText));
}

// Everything that depends on the files is set here, so one form can serve several calls. With only
// the backup present, the first panel, its button and "or" are hidden and the caption reads
// "Revert to ...".
void TRevertForm::Prepare(const AnsiString& pathWithoutExtension) {
  // Cleared first, or a cancelled dialog would report the success of an earlier run.
  FResult = false;
  FFiles = FindRevertFiles(pathWithoutExtension);
  const bool design = FFiles.DesignExists, backup = FFiles.BackupExists;
  File1Panel->setVisible(design);
  File1Btn->setVisible(design);
  File2Panel->setVisible(backup);
  File2Btn->setVisible(backup);
  OrPanel->setVisible(design && backup);
  CaptionPanel->setText(design && backup ? "To which file would you like to revert ..." : "Revert to ...");
  if (design) ShowFileInfo(FFiles.Design, File1NameLabel, File1DateLabel, File1SizeLabel);
  if (backup) ShowFileInfo(FFiles.Backup, File2NameLabel, File2DateLabel, File2SizeLabel);
  NowLabel->setText(QString::fromStdString("Now: " + DateTimeText(std::time(nullptr))));
  // The size is worked out again only after the visibility and the texts are final.
  adjustSize();
}

bool TRevertForm::Execute(const AnsiString& pathWithoutExtension) {
  Prepare(pathWithoutExtension);
  exec();
  return FResult;
}

// No file is touched here: the design file is already the one wanted, and reloading it is left to
// the caller.
void TRevertForm::File1BtnClick() {
  FResult = true;
  accept();
}

void TRevertForm::File2BtnClick() {
  AnsiString error;
  // The files are changed before the dialog closes, so a true result means the backup is already
  // in place. After a failure FResult stays false, and a later Cancel still reports that nothing
  // was reverted.
  if (!RevertToBackup(FFiles, error)) {
    ShowError("Cannot revert to the backup copy " + FFiles.Backup + ":\n" + error);
    return;
  }
  FResult = true;
  accept();
}
