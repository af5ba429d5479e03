/*
 * Builds the property panel of comment lines and keeps the user's choices, the addressee and the
 * line type, in a CCommentParams record of its own. LoadLineParams copies a line's parameters into
 * that record and from there into the widgets, the click handlers write changes into the record,
 * and SaveLineParams copies it out to a line. InitPanels makes the record, so it has to run before
 * a line is loaded or a button is clicked.
 */
#include "machines/ui/comment_controls_form.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/ui/work_area_fit.h"
#include "machines/comment_machine.h"
#include "machines/ui/named_widgets.h"
#include "machines/ui/radio_group.h"

const char* const kCommentDescriptionText =
    "Use this selection to create comment lines and text. Use comments to label sections of your design, "
    "create alignment guides, show inactive portions of a design, etc. Comments are for your use only and are "
    "ignored in design verification, price calculation, and during fabrication.";

const char* const kMachinistCommentsText =
    "If your job has a simple requirement outside the scope of the software, describe it using Comments to "
    "machinist. The minimum additional charge is $10. If over $25 your approval will be requested. Comments "
    "must be well defined and unambiguous.\n"
    "\n"
    "Clear examples:\n"
    "* Don't bend 10 parts\n"
    "* With arrow pointing to a hole, \"Diam 1.002 +/- .001\"\n"
    "\n"
    "Unclear examples:\n"
    "* Make sure part is flat\n"
    "* Hole must fit a 1.000 inch shaft";

namespace {

QLabel* WrappedLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  // The labels take whole paragraphs, which InitPanels sets later; without wrapping, a paragraph
  // would ask for the width of its longest line.
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The text lines up with the radio button's caption above it.
  label->setContentsMargins(20, 0, 0, 0);
  return label;
}

}  // namespace

TCommentMachineControlsForm::TCommentMachineControlsForm(QWidget* parent) : TControlsForm(parent) {
  setObjectName("CommentMachineControlsForm");
  setWindowTitle("Null Machine Controls");
  resize(621, 465);

  QVBoxLayout* sheetLayout = AddLineMachinePage(PageControl, TabSheet2);

  NullControlsPanel = NamedPanel("NullControlsPanel", TabSheet2);
  sheetLayout->addWidget(NullControlsPanel);
  auto* nullLayout = new QVBoxLayout(NullControlsPanel);
  nullLayout->setContentsMargins(10, 10, 10, 10);

  GroupBoxesPanel = NamedPanel("GroupBoxesPanel", NullControlsPanel);
  nullLayout->addWidget(GroupBoxesPanel);
  auto* boxesLayout = new QHBoxLayout(GroupBoxesPanel);
  boxesLayout->setContentsMargins(0, 0, 0, 0);

  // Left: whom the comment is shown to.
  ShowCommentsPanel = NamedPanel("ShowCommentsPanel", GroupBoxesPanel);
  // The stretch factor of 1 gives this side the spare width, while the line type panel, added
  // without one, keeps to the width it asks for.
  boxesLayout->addWidget(ShowCommentsPanel, 1);
  auto* showLayout = new QVBoxLayout(ShowCommentsPanel);
  showLayout->setContentsMargins(0, 0, 0, 0);
  ShowCommentsToGB = new QGroupBox(" Show comment to ", ShowCommentsPanel);
  ShowCommentsToGB->setObjectName("ShowCommentsToGB");
  showLayout->addWidget(ShowCommentsToGB);
  auto* addresseeLayout = new QVBoxLayout(ShowCommentsToGB);

  TopPanel = NamedPanel("TopPanel", ShowCommentsToGB);
  addresseeLayout->addWidget(TopPanel);
  auto* topLayout = new QVBoxLayout(TopPanel);
  topLayout->setContentsMargins(0, 0, 0, 6);
  topLayout->setSpacing(2);
  CommentsToMyselfRB = new QRadioButton("Myself", TopPanel);
  CommentsToMyselfRB->setObjectName("CommentsToMyselfRB");
  DescriptionLabel = WrappedLabel("DescriptionLabel", TopPanel);
  topLayout->addWidget(CommentsToMyselfRB);
  topLayout->addWidget(DescriptionLabel);

  Panel1 = NamedPanel("Panel1", ShowCommentsToGB);
  // Panel1 takes the spare height of the group box, so TopPanel stays only as tall as its button
  // and text need.
  addresseeLayout->addWidget(Panel1, 1);
  auto* machinistLayout = new QVBoxLayout(Panel1);
  machinistLayout->setContentsMargins(0, 0, 0, 0);
  machinistLayout->setSpacing(2);
  CommentsToMachinistRB = new QRadioButton("Machinist", Panel1);
  CommentsToMachinistRB->setObjectName("CommentsToMachinistRB");
  MachinistCommentsLabel = WrappedLabel("MachinistCommentsLabel", Panel1);
  machinistLayout->addWidget(CommentsToMachinistRB);
  machinistLayout->addWidget(MachinistCommentsLabel);
  // The stretch at the end absorbs the height left over in Panel1 and keeps the button and its
  // text together at the top.
  machinistLayout->addStretch(1);

  // Qt makes radio buttons exclusive on their own only when they share a parent. These two sit in
  // TopPanel and Panel1, so the group is what lets only one be checked.
  Addressees = new QButtonGroup(this);
  Addressees->addButton(CommentsToMyselfRB);
  Addressees->addButton(CommentsToMachinistRB);
  // As the panel's own parameters stand until a line is loaded: to the customer.
  CommentsToMyselfRB->setChecked(true);

  // Right: the line type.
  LineIsPanel = NamedPanel("LineIsPanel", GroupBoxesPanel);
  boxesLayout->addWidget(LineIsPanel);
  auto* lineLayout = new QVBoxLayout(LineIsPanel);
  lineLayout->setContentsMargins(0, 0, 0, 0);
  LineTypeRG = new TRadioGroup(" Line type ", {"Solid", "Dashed"}, LineIsPanel);
  LineTypeRG->setObjectName("LineTypeRG");
  // Index 0 is Solid and 1 is Dashed, in the order of the captions above; LoadLineParams and
  // PassCommentRGClick rely on that order.
  LineTypeRG->SetItemIndex(0);
  lineLayout->addWidget(LineTypeRG);
  lineLayout->addStretch(1);

  connect(LineTypeRG, &TRadioGroup::Clicked, this, [this] { PassCommentRGClick(); });
  // Qt emits clicked for a user's click but not for setChecked, so LoadLineParams can set these
  // buttons without running the handlers.
  connect(CommentsToMyselfRB, &QRadioButton::clicked, this, [this] { CommentsToMyselfRBClick(); });
  connect(CommentsToMachinistRB, &QRadioButton::clicked, this, [this] { CommentsToMachinistRBClick(); });
  FormCreate();
}

TCommentMachineControlsForm::~TCommentMachineControlsForm() { FParams.reset(); }

void TCommentMachineControlsForm::InitPanels() {
  TControlsForm::InitPanels();
  // A fresh record replaces the one before it, so choices held from an earlier call are dropped.
  FParams = std::make_unique<CCommentParams>();
  RunMachineControlsPanel = NullControlsPanel;
  DescriptionLabel->setText(kCommentDescriptionText);
  MachinistCommentsLabel->setText(kMachinistCommentsText);
}

void TCommentMachineControlsForm::LoadLineParams(CMachineDrawingPrim*, CMachineParams* params) {
  // The record is filled first because the widgets are set from it. A dashed comment to the
  // machinist selects index 1 and checks CommentsToMachinistRB; a line type other than kDashed
  // shows as Solid.
  FParams->Assign(params);
  LineTypeRG->SetItemIndex(FParams->LineType == CCommentParams::kDashed ? 1 : 0);
  // Checking one button is enough, as the group clears the other.
  if (FParams->ToMachinist)
    CommentsToMachinistRB->setChecked(true);
  else
    CommentsToMyselfRB->setChecked(true);
}

void TCommentMachineControlsForm::SaveLineParams(CMachineDrawingPrim*, CMachineParams* params) {
  // With null there is no line to write to and the choices stay in the record. The form keeps its
  // record after the copy, so the same choices can be saved to further lines.
  if (params != nullptr) params->Assign(FParams.get());
}

void TCommentMachineControlsForm::FormCreate() { FitControlToWorkArea(this); }

void TCommentMachineControlsForm::PassCommentRGClick() {
  // An index other than 0 or 1 leaves the line type as it was.
  if (LineTypeRG->ItemIndex() == 0) FParams->LineType = CCommentParams::kSolid;
  if (LineTypeRG->ItemIndex() == 1) FParams->LineType = CCommentParams::kDashed;
}

void TCommentMachineControlsForm::CommentsToMyselfRBClick() {
  // In an exclusive group a clicked button stays checked, even if it was checked already. So a
  // click on Myself leaves Machinist cleared, and ToMachinist, read from that button, becomes
  // false.
  CommentsToMachinistRB->setChecked(!CommentsToMyselfRB->isChecked());
  FParams->ToMachinist = CommentsToMachinistRB->isChecked();
}

void TCommentMachineControlsForm::CommentsToMachinistRBClick() {
  // The mirror case: Machinist stays checked after the click, Myself is cleared and ToMachinist
  // becomes true.
  CommentsToMyselfRB->setChecked(!CommentsToMachinistRB->isChecked());
  FParams->ToMachinist = CommentsToMachinistRB->isChecked();
}
