/*
 * Lets a user pick a machine and a face, fetch that face's NC program and write it to a text file.
 * The form reads the mill through the IMillNCSource it is given. The constructor runs FormShow to
 * fill both lists, and later steps work from them: the machine's text is parsed back to an ID and
 * the face's position is passed on as the face number. Generating puts the program into the memo
 * and saving writes out what the memo holds, so a save needs a generation that found a program.
 */
#include "mill/ui/mill_nc_code_view.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

#include "foundation/message_dialog.h"
#include "mill/mill.h"
#include "mill/mill_services.h"

namespace {

// The position in this array is the face number handed to GetNCProgram, so reordering the names
// would fetch another face's program under the chosen caption.
const char* const kFaceNames[6] = {"Top", "Bottom", "Left", "Right", "Front", "Back"};

// Opens in the proposal's folder with its file name filled in. The default suffix completes a name
// typed without one, so "part" becomes "part.nc". Cancelling gives an empty string, which
// SaveToFileBtnClick takes as "do not save".
QString DefaultAskSaveFileName(QWidget* parent, const QString& proposed) {
  QFileDialog dialog(parent, "Save NC code to file", QFileInfo(proposed).absolutePath(), "NC-code files (*.nc)");
  dialog.setObjectName("FileSaveDialog");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("nc");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.selectFile(QFileInfo(proposed).fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

}  // namespace

// ---------------------------------------------------------------- the mill as the view reads it

int CMillNCSource::GetMachineIdCount() { return FMill.GetMachineIdCount(); }
std::int32_t CMillNCSource::GetMachineIdAt(int index) { return FMill.GetMachineIdAt(index); }
std::int32_t CMillNCSource::GetMachineId() { return FMill.GetMachineId(); }
void CMillNCSource::SelectMachineId(std::int32_t machineID) { FMill.SelectMachineId(machineID); }

// A mill without a sequence gives null, the same answer as a face without a program, so callers
// have one case to handle.
std::unique_ptr<std::vector<AnsiString>> CMillNCSource::GetNCProgram(std::uint8_t face) {
  IMillOperationSequence* sequence = FMill.GetSequence();
  return sequence != nullptr ? sequence->GetNCProgram(face) : nullptr;
}

QString ProposedNCFileName(const QString& designPath, const QString& machineText, const QString& faceName) {
  // The text before the last "." of the name, not of a folder ("a.b/design" keeps its folder).
  const int slash = designPath.lastIndexOf('/');
  // lastIndexOf gives -1 when nothing is found. For "a.b/design" the slash is at 3 and the dot at
  // 1, so the path is kept whole; for "bracket.zov" the dot at 7 beats -1 and leaves "bracket".
  const int dot = designPath.lastIndexOf('.');
  const QString stem = dot > slash ? designPath.left(dot) : designPath;
  // The three texts go in with one arg call, which replaces them in a single pass; chained calls
  // would also replace a "%2" that happens to stand in the design path.
  return QString("%1_FAB%2_%3.nc").arg(stem, machineText, faceName);
}

// ---------------------------------------------------------------- the window

TMillNCCodeViewForm::TMillNCCodeViewForm(IMillNCSource& source, QWidget* parent)
    : QDialog(parent), AskSaveFileName(DefaultAskSaveFileName), FSource(source) {
  setObjectName("MillNCCodeViewForm");
  setWindowTitle("Mill Machine NC-code view");
  resize(524, 526);

  auto* selection = new QGroupBox("Machine and View selection", this);
  auto* selectionRow = new QHBoxLayout(selection);
  selectionRow->addWidget(new QLabel("Machine ID", selection));
  MachineIDCombo = new QComboBox(selection);
  MachineIDCombo->setObjectName("MachineIDCombo");
  selectionRow->addWidget(MachineIDCombo);
  selectionRow->addWidget(new QLabel("View", selection));
  ViewCombo = new QComboBox(selection);
  ViewCombo->setObjectName("ViewCombo");
  selectionRow->addWidget(ViewCombo);
  GenerateBtn = new QPushButton("Generate NC-code", selection);
  GenerateBtn->setObjectName("GenerateBtn");
  selectionRow->addWidget(GenerateBtn);

  auto* code = new QGroupBox("NC-code", this);
  auto* codeLayout = new QVBoxLayout(code);
  NCCodeMemo = new QPlainTextEdit(code);
  NCCodeMemo->setObjectName("NCCodeMemo");
  NCCodeMemo->setReadOnly(true);
  // Without wrapping, each program line stays on one display line.
  NCCodeMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  NCCodeMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  codeLayout->addWidget(NCCodeMemo);

  SaveToFileBtn = new QPushButton("Save to file", this);
  SaveToFileBtn->setObjectName("SaveToFileBtn");
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(SaveToFileBtn);
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(selection);
  // The stretch factor gives the program text the height gained when the window grows.
  layout->addWidget(code, 1);
  layout->addLayout(buttons);

  connect(GenerateBtn, &QPushButton::clicked, this, [this] { GenerateBtnClick(); });
  connect(SaveToFileBtn, &QPushButton::clicked, this, [this] { SaveToFileBtnClick(); });
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  // Must stay last: it fills the combo boxes and sets the buttons created above, and it already
  // queries the source.
  FormShow();
}

void TMillNCCodeViewForm::FormShow() {
  // Clearing first lets FormShow run again without doubling the entries.
  MachineIDCombo->clear();
  const int count = FSource.GetMachineIdCount();
  const std::int32_t current = FSource.GetMachineId();
  // The first machine stays selected when the current one is not in the list. With IDs 3, 7, 12
  // and current 7, the loop leaves index 1.
  int selected = 0;
  for (int i = 0; i < count; ++i) {
    const std::int32_t id = FSource.GetMachineIdAt(i);
    // GenerateBtnClick turns this text back into the ID with toInt, so it must remain a bare
    // decimal number.
    MachineIDCombo->addItem(QString::asprintf("%d", id));
    if (id == current) selected = i;
  }
  if (count > 0) MachineIDCombo->setCurrentIndex(selected);
  ViewCombo->clear();
  for (const char* face : kFaceNames) ViewCombo->addItem(face);
  ViewCombo->setCurrentIndex(0);
  // Without a machine there is neither a program nor a name to save it under.
  GenerateBtn->setEnabled(count > 0);
  SaveToFileBtn->setEnabled(count > 0);
}

// Switches the mill to the chosen machine just for the fetch, because GetNCProgram answers for the
// current machine, and puts the previous one back on both the normal and the throwing path.
void TMillNCCodeViewForm::GenerateBtnClick() {
  if (MachineIDCombo->currentIndex() < 0) return;
  const std::int32_t previous = FSource.GetMachineId();
  FSource.SelectMachineId(MachineIDCombo->currentText().toInt());
  std::unique_ptr<std::vector<AnsiString>> program;
  try {
    program = FSource.GetNCProgram(static_cast<std::uint8_t>(ViewCombo->currentIndex()));
  } catch (...) {
    // Restores the machine before passing the exception on. The memo and the remembered names are
    // still untouched here, so they go on describing the earlier program.
    FSource.SelectMachineId(previous);
    throw;
  }
  FSource.SelectMachineId(previous);
  NCCodeMemo->clear();
  // Remembered even when the program turns out null, so that SaveToFileBtnClick can say which
  // machine and view had none instead of asking the user to generate first.
  FGeneratedMachine = MachineIDCombo->currentText();
  FGeneratedView = ViewCombo->currentText();
  if (program == nullptr) return;
  QStringList lines;
  for (const AnsiString& line : *program) lines << QString::fromStdString(line);
  NCCodeMemo->setPlainText(lines.join('\n'));
}

void TMillNCCodeViewForm::SaveToFileBtnClick() {
  if (MachineIDCombo->currentIndex() < 0) return;
  // An empty file would pass for a program; the user learns there is none instead.
  if (NCCodeMemo->toPlainText().isEmpty()) {
    if (FGeneratedView.isEmpty())
      ShowInformation(kNothingGeneratedText);
    else
      ShowInformation(QString::asprintf(kNoProgramToSaveFormat, FGeneratedMachine.toUtf8().constData(),
                                        FGeneratedView.toUtf8().constData())
                          .toStdString());
    return;
  }
  // A design without a path yields a bare name such as "_FAB12_Top.nc", which the default dialog
  // resolves against the current directory.
  const QString proposed = ProposedNCFileName(QString::fromStdString(FSource.GetDesignFileName()),
                                              MachineIDCombo->currentText(), ViewCombo->currentText());
  const QString chosen = AskSaveFileName(this, proposed);
  if (chosen.isEmpty()) return;
  // Mode "w" empties an existing file of that name before writing.
  std::FILE* file = std::fopen(chosen.toLocal8Bit().constData(), "w");
  if (file == nullptr) {
    // The user asked for a file and must learn that none was written.
    ShowError("The NC code could not be saved to \"" + chosen.toStdString() + "\".");
    return;
  }
  // The memo joins its lines without a final newline; splitting again ends every line with one,
  // the last included. The text goes through "%s", so a percent sign in the program is printed as
  // it is.
  for (const QString& line : NCCodeMemo->toPlainText().split('\n'))
    std::fprintf(file, "%s\n", line.toStdString().c_str());
  std::fclose(file);
}

void ShowMillNCCodeView(QWidget* parent, CMill& mill, const AnsiString& designFileName) {
  static QPointer<TMillNCCodeViewForm> earlier;
  delete earlier.data();
  // The form keeps a reference to this source, so it is declared first and therefore destroyed
  // after the form.
  CMillNCSource source(mill, designFileName);
  auto form = std::make_unique<TMillNCCodeViewForm>(source, parent);
  earlier = form.get();
  form->exec();
}
