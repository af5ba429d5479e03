/*
 * Builds a modal dialog and carries the job's material request through it and back. The
 * constructor lays out the widgets once; RequestMaterial then copies the request into them, runs
 * the dialog and writes the edited values to the job after OK. The result code passed to done by
 * the two buttons is what tells storing from leaving.
 */
#include "jobs/ui/request_material_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/common.h"
#include "jobs/job.h"

namespace {

// Each entry becomes one line of the explanation memo; the constructor joins them with line feeds,
// so adding an entry needs no other change.
const char* const kExplanationLines[] = {
    "If you can't find the material you need we will attempt to get it for you. Below please specify the material ",
    "name. If you know the manufacturer or a web site indicate that too. On the main material dialog also select ",
    "the closest material type - this is needed to give approximate pricing and to provide the automated design ",
    "analyzer with approximate physical properties. By selecting a special material and submitting your order you ",
    "are comitting to place your order if the job cost is within 10% of the automated price. If the special material ",
    "raises the job cost more than 10% your approval will first be requested.",
    "If possible specify which material property is important - this helps Tessaline make alternative material ",
    "recommendations if the need arises.",
    "Note that requesting a special material may delay your job.",
    "Description:",
};

}  // namespace

TRequestMaterialForm::TRequestMaterialForm(QWidget* owner)
    : TToolDialog(owner, "RequestMaterialForm", "03 Creating parts/", "05 Material") {
  setWindowTitle("Request Material");
  resize(535, 340);

  auto* suggest = new QWidget(this);
  suggest->setObjectName("SuggestMaterialsPanel");
  auto* suggestLayout = new QVBoxLayout(suggest);
  suggestLayout->setContentsMargins(10, 10, 10, 10);
  Memo = new QPlainTextEdit(suggest);
  Memo->setObjectName("Memo");
  Memo->setReadOnly(true);
  Memo->setFrameShape(QFrame::NoFrame);
  // The explanation cannot be edited, so the keyboard focus passes it by and goes to the controls
  // that can be changed.
  Memo->setFocusPolicy(Qt::NoFocus);
  Memo->setStyleSheet("QPlainTextEdit { background: palette(window); }");
  QStringList lines;
  for (const char* line : kExplanationLines) lines << line;
  Memo->setPlainText(lines.join('\n'));
  SimilarMaterialLabel = new QLabel(suggest);
  SimilarMaterialLabel->setObjectName("SimilarMaterialLabel");
  auto* label1 = new QLabel("Description:", suggest);
  label1->setObjectName("Label1");
  MaterialDescriptionMemo = new QPlainTextEdit(suggest);
  MaterialDescriptionMemo->setObjectName("MaterialDescriptionMemo");
  // Without this, Tab would insert a tab character instead of moving on to the check box.
  MaterialDescriptionMemo->setTabChangesFocus(true);
  UseRequestedMaterialCB = new QCheckBox("Use above special material", suggest);
  UseRequestedMaterialCB->setObjectName("UseRequestedMaterialCB");
  // Height left over by the fixed rows is split 3 to 2 with the description: of 250 pixels the
  // explanation gets about 150, unless a minimum size asks for more.
  suggestLayout->addWidget(Memo, 3);
  suggestLayout->addWidget(SimilarMaterialLabel);
  suggestLayout->addWidget(label1);
  suggestLayout->addWidget(MaterialDescriptionMemo, 2);
  suggestLayout->addWidget(UseRequestedMaterialCB);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ButtonOk = new QPushButton("OK", this);
  ButtonOk->setObjectName("ButtonOk");
  ButtonOk->setDefault(true);
  CancelButton = new QPushButton("Cancel", this);
  CancelButton->setObjectName("CancelButton");
  // A focused auto-default button takes over the Enter key; with this off, Enter stays with OK.
  CancelButton->setAutoDefault(false);
  HelpBtn = MakeHelpButton("Help on materials");
  buttons->addWidget(ButtonOk);
  buttons->addWidget(CancelButton);
  buttons->addWidget(HelpBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(suggest, 1);
  layout->addLayout(buttons);

  connect(ButtonOk, &QPushButton::clicked, this, [this] { done(Accepted); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { done(Rejected); });
}

bool TRequestMaterialForm::RequestMaterial(CJob& job, const AnsiString& similarMaterial) {
  // Editing a copy leaves the job untouched until OK and carries over any field the dialog does
  // not show.
  TRequestMaterialInfo info = job.GetRequestMaterialInfo();
  // The controls are refilled on each call, so text typed before a Cancel does not come back when
  // the same dialog is used again.
  MaterialDescriptionMemo->setPlainText(QString::fromStdString(info.Description));
  UseRequestedMaterialCB->setChecked(info.UseInDesign);
  SimilarMaterialLabel->setText(
      QString::fromStdString(FormatMessageText("You are specifying that the requested material is similar to %s", similarMaterial)));
  if (exec() != Accepted) return false;
  info.Description = MaterialDescriptionMemo->toPlainText().toStdString();
  info.UseInDesign = UseRequestedMaterialCB->isChecked();
  job.SetRequestMaterialInfo(info);
  return true;
}
