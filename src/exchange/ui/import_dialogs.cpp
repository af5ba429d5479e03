// The import file dialog and the units question.
#include "exchange/ui/import_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "editor/numeric_values.h"
#include "foundation/number_text.h"
#include "foundation/registry_manager.h"
#include "foundation/unit_text.h"
#include "foundation/ui/window_placement.h"

namespace {

QString ToQ(const AnsiString& text) { return QString::fromStdString(text); }

// "centimetres: lengths are scaled by 10" under the unit the file names.
QString FileUnitsText(const TDxfFileUnits& units) {
  if (!units.Known) return "The drawing does not name its units.";
  QString text = QString("The drawing names its units: %1.").arg(units.Name);
  if (units.Factor != 1.0)
    text += QString("\nIts lengths are scaled by %1 into %2.")
                .arg(ToQ(FormatGeneral(units.Factor)), units.Inches ? "inches" : "millimetres");
  return text;
}

}  // namespace

CImportDialog::CImportDialog(QWidget* owner) : CAdvOpenDialog(owner) {
  setObjectName("ImportFromDXFDialog");
  Filter = kImportDialogFilter;
  DefaultExt = "*.dxf";
  Title = "Import";
}

TDxfUnitsForm::TDxfUnitsForm(QWidget* owner, const TDxfFileUnits& units, const TDxfImportChoice& choice)
    : QDialog(owner), FStart(choice) {
  setObjectName("DxfUnitsForm");
  setWindowTitle("DXF Import");
  auto* column = new QVBoxLayout(this);

  auto* unitsBox = new QGroupBox("Units of the drawing", this);
  unitsBox->setObjectName("UnitsGroupBox");
  auto* unitsColumn = new QVBoxLayout(unitsBox);
  MillimetresButton = new QRadioButton("Millimetres", unitsBox);
  MillimetresButton->setObjectName("MillimetresButton");
  InchesButton = new QRadioButton("Inches", unitsBox);
  InchesButton->setObjectName("InchesButton");
  auto* group = new QButtonGroup(unitsBox);
  group->addButton(MillimetresButton);
  group->addButton(InchesButton);
  (choice.Inches ? InchesButton : MillimetresButton)->setChecked(true);
  FileUnitsLabel = new QLabel(FileUnitsText(units), unitsBox);
  FileUnitsLabel->setObjectName("FileUnitsLabel");
  unitsColumn->addWidget(MillimetresButton);
  unitsColumn->addWidget(InchesButton);
  unitsColumn->addWidget(FileUnitsLabel);
  column->addWidget(unitsBox);

  auto* form = new QFormLayout;
  // Small gaps in inches need more decimals than the display's usual ones.
  FShownGap = FormatLengthSignificant(choice.GapTolerance, 0);
  // FShownGap keeps the very text put into the box, so that Choice can tell an untouched gap from
  // a typed one.
  GapEdit = new QLineEdit(ToQ(FShownGap), this);
  GapEdit->setObjectName("GapEdit");
  form->addRow("Close gaps up to", GapEdit);
  column->addLayout(form);
  ImportTextsBox = new QCheckBox("Import texts", this);
  ImportTextsBox->setObjectName("ImportTextsBox");
  ImportTextsBox->setChecked(choice.ImportTexts);
  column->addWidget(ImportTextsBox);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("OKBtn");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
  // OK closes the dialog without testing the gap text; Choice deals with text that cannot be used.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
  RestoreFormPlacement(kDlgPositionsKey, this, true);
}

// The position is saved however the dialog was closed, under the key the constructor restored it
// from.
TDxfUnitsForm::~TDxfUnitsForm() { SaveFormPlacement(kDlgPositionsKey, this); }

TDxfImportChoice TDxfUnitsForm::Choice() const {
  // Starting from the given choice carries over whatever has no widget here, and the old gap when
  // the text is no use.
  TDxfImportChoice choice = FStart;
  choice.Inches = InchesButton->isChecked();
  choice.ImportTexts = ImportTextsBox->isChecked();
  // The text as shown stands for the gap exactly, whatever it was rounded to.
  const AnsiString text = GapEdit->text().toStdString();
  double gap = 0.0;
  // The shown text may be rounded: if 0.01234 appears as 0.0123 and is left alone, the result is
  // still 0.01234. Typed text must read as a length in the current units and its value lie from 0
  // to 1000, both ends included; a parsed -1 or 1000.5 keeps the starting gap. The parse stands
  // before the range tests because it fills gap.
  if (text != FShownGap && ParseLengthInCurrentUnits(text, gap) && gap >= 0.0 && gap <= 1000.0)
    choice.GapTolerance = gap;
  return choice;
}

bool TQtDxfUnitsQuestion::Ask(const TDxfFileUnits& units, TDxfImportChoice& choice) {
  TDxfUnitsForm form(QApplication::activeWindow(), units, choice);
  // The caller's choice is written only after OK, so a cancelled question leaves it as it was.
  if (form.exec() != QDialog::Accepted) return false;
  choice = form.Choice();
  return true;
}

bool ChooseDxfImportFile(QWidget* owner, AnsiString& fileName) {
  CImportDialog dialog(owner);
  if (!dialog.Execute()) return false;
  fileName = dialog.FileName;
  return true;
}

// SetDxfUnitsQuestion hands back the question installed before, which is kept for the destructor.
// The address of a member is given away, so the object must stay in place, hence no copying.
DxfImportUi::DxfImportUi() : FPrevious(SetDxfUnitsQuestion(&FQuestion)) {}

// Runs before FQuestion is destroyed, so the import is not left with a dangling pointer. Objects
// that overlap must end in reverse order of their making, or the last one would restore a question
// that is already gone.
DxfImportUi::~DxfImportUi() { SetDxfUnitsQuestion(FPrevious); }
