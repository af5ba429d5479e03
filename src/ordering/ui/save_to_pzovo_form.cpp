/*
 * Builds and runs a modal question whose three check boxes depend on each other. The constructor
 * sets a consistent first state, and from then on each click on a box passes through
 * UpdateControls, which brings the boxes, their texts and OK back in line.
 * AskTransferToPzovoDialog creates a new form for each question and reads the boxes after it
 * closes, so no choice is carried over to the next one.
 */
#include "ordering/ui/save_to_pzovo_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/cad_message_form.h"
#include "foundation/parent_program.h"

namespace {
constexpr int kTextWidth = 420;

// The fixed width gives the wrapped text a definite height, which the dialog's fixed-size layout
// needs to fit it. The owner deletes the label.
QLabel* MakeText(const char* name, const char* text, QWidget* owner) {
  auto* label = new QLabel(QString::fromUtf8(text), owner);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setFixedWidth(kTextWidth);
  return label;
}

QCheckBox* MakeBox(const char* name, const char* text, QWidget* owner) {
  auto* box = new QCheckBox(QString::fromUtf8(text), owner);
  box->setObjectName(name);
  return box;
}
}  // namespace

TSaveToPZOVOForm::TSaveToPZOVOForm(bool priceChanged, QWidget* owner)
    : QDialog(owner), FPriceChanged(priceChanged) {
  setObjectName("SaveToPZOVOForm");
  setWindowTitle("Question");
  labelSaveDesign = MakeText("labelSaveDesign",
                             "The design has been modified. Check the check box below to transfer "
                             "changes to PZOVO.",
                             this);
  chkboxTransferNewDesign =
      MakeBox("chkboxTransferNewDesign", "Transfer new design to PZOVO", this);
  labelSavePrice = MakeText("labelSavePrice",
                            "The pricing options have been recalculated so the price has "
                            "changed. Check the check box below if you wish to transfer the new "
                            "price and new fab info to PZOVO.",
                            this);
  TransferPricingFileCB =
      MakeBox("TransferPricingFileCB", "Transfer new price and fab info  to PZOVO", this);
  chkboxJustReturnToPZOVO =
      MakeBox("chkboxJustReturnToPZOVO", "Do not transfer anything. Just return to PZOVO", this);
  YesBtn = new QPushButton("OK", this);
  YesBtn->setObjectName("YesBtn");
  YesBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(labelSaveDesign);
  layout->addWidget(chkboxTransferNewDesign);
  layout->addSpacing(8);
  layout->addWidget(labelSavePrice);
  layout->addWidget(TransferPricingFileCB);
  layout->addSpacing(8);
  layout->addWidget(chkboxJustReturnToPZOVO);
  layout->addSpacing(8);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(YesBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The first state.
  chkboxJustReturnToPZOVO->setChecked(false);
  labelSaveDesign->setEnabled(true);
  chkboxTransferNewDesign->setChecked(true);
  TransferPricingFileCB->setChecked(priceChanged);
  TransferPricingFileCB->setEnabled(priceChanged);
  labelSavePrice->setEnabled(priceChanged);

  // Qt emits clicked for a user's click but not for setChecked, so UpdateControls can change the
  // boxes without calling itself again. Code that ticks a box with setChecked must call
  // UpdateControls afterwards.
  for (QCheckBox* box : {chkboxJustReturnToPZOVO, chkboxTransferNewDesign, TransferPricingFileCB})
    connect(box, &QCheckBox::clicked, this, [this] { UpdateControls(); });
  connect(YesBtn, &QPushButton::clicked, this, [this] { done(mrYes); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TSaveToPZOVOForm::UpdateControls() {
  const bool justReturn = chkboxJustReturnToPZOVO->isChecked();
  chkboxTransferNewDesign->setEnabled(!justReturn);
  TransferPricingFileCB->setEnabled(!justReturn && FPriceChanged);
  labelSaveDesign->setEnabled(chkboxTransferNewDesign->isEnabled());
  // The price can't go without the design: unticking the design also clears and locks the price.
  // Ticking the design again unlocks the price if it has changed, but leaves it unticked.
  if (!chkboxTransferNewDesign->isChecked()) {
    TransferPricingFileCB->setChecked(false);
    TransferPricingFileCB->setEnabled(false);
  }
  labelSavePrice->setEnabled(TransferPricingFileCB->isEnabled());
  // Returning without a transfer clears both other boxes. Unticking it later doesn't restore them,
  // so OK stays disabled until the design is ticked again.
  if (justReturn) {
    chkboxTransferNewDesign->setChecked(false);
    TransferPricingFileCB->setChecked(false);
  }
  YesBtn->setEnabled(chkboxTransferNewDesign->isChecked() || TransferPricingFileCB->isChecked() ||
                     chkboxJustReturnToPZOVO->isChecked());
}

int AskTransferToPzovoDialog(bool& price, bool& design) {
  TSaveToPZOVOForm form(price, QApplication::activeWindow());
  // Closing with Escape gives a code other than mrYes and so counts as Cancel.
  const int result = form.exec() == mrYes ? mrYes : mrCancel;
  // The boxes are copied out after Cancel too, so the caller must test the result first. OK with
  // only the return box ticked gives mrYes with both values false.
  price = form.TransferPricingFileCB->isChecked();
  design = form.chkboxTransferNewDesign->isChecked();
  return result;
}

void InstallPzovoTransferQuestion() { SetPzovoTransferQuestion(AskTransferToPzovoDialog); }
void RemovePzovoTransferQuestion() { SetPzovoTransferQuestion(nullptr); }
