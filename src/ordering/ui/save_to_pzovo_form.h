// The "Question" asked when a modified design is saved in a run for the parent program: what
// to transfer to PZOVO (the design, the new price with its fabricator information, or nothing).
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class TSaveToPZOVOForm : public QDialog {
  Q_OBJECT
public:
  // priceChanged: the pricing options were recalculated, so the price may be transferred.
  explicit TSaveToPZOVOForm(bool priceChanged, QWidget* owner = nullptr);

  // Applies the rules between the three boxes, the two texts and OK.
  void UpdateControls();

  QLabel* labelSaveDesign = nullptr;
  QCheckBox* chkboxTransferNewDesign = nullptr;
  QLabel* labelSavePrice = nullptr;
  QCheckBox* TransferPricingFileCB = nullptr;
  QCheckBox* chkboxJustReturnToPZOVO = nullptr;
  QPushButton* YesBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

private:
  bool FPriceChanged;
};

// The question as the main window's save prompt asks it: price in, whether the price changed;
// out, the price box. design out, the design box (whatever button closed the dialog). Returns
// mrYes for OK, mrCancel for Cancel or closing.
int AskTransferToPzovoDialog(bool& price, bool& design);

// Makes AskTransferToPzovo (foundation/parent_program.h) ask with the dialog; the start-up
// installs it once the application exists.
void InstallPzovoTransferQuestion();
void RemovePzovoTransferQuestion();
