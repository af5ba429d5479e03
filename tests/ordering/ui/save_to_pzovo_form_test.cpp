// The "Question" on saving for the parent program: its texts, first state, the rules between
// its boxes as a user clicks them, and what the question answers.
#include "ordering/ui/save_to_pzovo_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/ui/cad_message_form.h"
#include "foundation/parent_program.h"

namespace {

// Checked and enabled of the design box, the price box, just-return; enabled of the two texts
// and of OK, as one line: "D+ P- J- | design text, price text, OK" with "x" for checked.
std::string State(const TSaveToPZOVOForm& f) {
  auto box = [](const QCheckBox* b) {
    return std::string(b->isChecked() ? "x" : "o") + (b->isEnabled() ? "+" : "-");
  };
  auto on = [](const QWidget* w) { return std::string(w->isEnabled() ? "+" : "-"); };
  return "D" + box(f.chkboxTransferNewDesign) + " P" + box(f.TransferPricingFileCB) + " J" +
         box(f.chkboxJustReturnToPZOVO) + " | " + on(f.labelSaveDesign) + on(f.labelSavePrice) +
         " OK" + on(f.YesBtn);
}

void Click(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

TEST(SaveToPzovoForm, TextsAndNames) {
  TSaveToPZOVOForm form(true);
  EXPECT_EQ(form.windowTitle(), "Question");
  EXPECT_EQ(form.labelSaveDesign->text(),
            "The design has been modified. Check the check box below to transfer changes to PZOVO.");
  EXPECT_EQ(form.chkboxTransferNewDesign->text(), "Transfer new design to PZOVO");
  EXPECT_EQ(form.labelSavePrice->text(),
            "The pricing options have been recalculated so the price has changed. Check the check "
            "box below if you wish to transfer the new price and new fab info to PZOVO.");
  EXPECT_EQ(form.TransferPricingFileCB->text(), "Transfer new price and fab info  to PZOVO");
  EXPECT_EQ(form.chkboxJustReturnToPZOVO->text(), "Do not transfer anything. Just return to PZOVO");
  EXPECT_EQ(form.YesBtn->text(), "OK");
  EXPECT_EQ(form.CancelBtn->text(), "Cancel");
  for (const char* name : {"labelSaveDesign", "chkboxTransferNewDesign", "labelSavePrice",
                           "TransferPricingFileCB", "chkboxJustReturnToPZOVO", "YesBtn", "CancelBtn"})
    EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
}

// Each step clicks one box and gives the state it leaves.
struct Step {
  const char* click;  // "D", "P" or "J"
  const char* state;
};

void Play(bool priceChanged, const char* first, std::initializer_list<Step> steps) {
  TSaveToPZOVOForm form(priceChanged);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(State(form), first) << "first state, price changed " << priceChanged;
  int n = 0;
  for (const Step& s : steps) {
    ++n;
    QCheckBox* box = *s.click == 'D'   ? form.chkboxTransferNewDesign
                     : *s.click == 'P' ? form.TransferPricingFileCB
                                       : form.chkboxJustReturnToPZOVO;
    Click(box);
    EXPECT_EQ(State(form), s.state) << "step " << n << " (" << s.click << "), price changed "
                                    << priceChanged;
  }
}

TEST(SaveToPzovoForm, JustReturnClearsBothTransfersAndUnTickingItKeepsThemCleared) {
  Play(true, "Dx+ Px+ Jo+ | ++ OK+",
       {
           {"J", "Do- Po- Jx+ | -- OK+"},  // both unticked and disabled, OK still enabled
           {"J", "Do+ Po- Jo+ | +- OK-"},  // the design box only; nothing ticked, no OK
           {"D", "Dx+ Po+ Jo+ | ++ OK+"},  // the price box may be ticked again
           {"P", "Dx+ Px+ Jo+ | ++ OK+"},
           {"D", "Do+ Po- Jo+ | +- OK-"},  // no design, no price
           {"P", "Do+ Po- Jo+ | +- OK-"},  // a disabled box takes no click
           {"D", "Dx+ Po+ Jo+ | ++ OK+"},
           {"J", "Do- Po- Jx+ | -- OK+"},
       });
}

TEST(SaveToPzovoForm, WithoutAPriceChangeThePriceBoxStaysDisabled) {
  Play(false, "Dx+ Po- Jo+ | +- OK+",
       {
           {"P", "Dx+ Po- Jo+ | +- OK+"},
           {"D", "Do+ Po- Jo+ | +- OK-"},
           {"D", "Dx+ Po- Jo+ | +- OK+"},
           {"J", "Do- Po- Jx+ | -- OK+"},
           {"J", "Do+ Po- Jo+ | +- OK-"},
           {"D", "Dx+ Po- Jo+ | +- OK+"},
       });
}

// Runs the question, letting the action close the dialog once it shows.
int Ask(bool& price, bool& design, const std::function<void(TSaveToPZOVOForm&)>& action) {
  QTimer::singleShot(0, [action] {
    auto* form = qobject_cast<TSaveToPZOVOForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    action(*form);
  });
  return AskTransferToPzovo(price, design);
}

TEST(SaveToPzovoForm, TheAnswerCarriesTheBoxesWhateverButtonClosedIt) {
  InstallPzovoTransferQuestion();
  bool price = true, design = false;
  EXPECT_EQ(Ask(price, design, [](TSaveToPZOVOForm& f) { f.YesBtn->click(); }), mrYes);
  EXPECT_TRUE(price);
  EXPECT_TRUE(design);

  price = true;
  EXPECT_EQ(Ask(price, design, [](TSaveToPZOVOForm& f) {
              Click(f.TransferPricingFileCB);
              f.CancelBtn->click();
            }),
            mrCancel);
  EXPECT_FALSE(price);
  EXPECT_TRUE(design);

  price = false;
  EXPECT_EQ(Ask(price, design, [](TSaveToPZOVOForm& f) {
              Click(f.chkboxJustReturnToPZOVO);
              f.YesBtn->click();
            }),
            mrYes);
  EXPECT_FALSE(price);
  EXPECT_FALSE(design);

  price = true;
  EXPECT_EQ(Ask(price, design, [](TSaveToPZOVOForm& f) { f.close(); }), mrCancel);
  EXPECT_TRUE(price);
  EXPECT_TRUE(design);

  price = true;
  EXPECT_EQ(Ask(price, design, [](TSaveToPZOVOForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }), mrCancel);
  RemovePzovoTransferQuestion();
}

}  // namespace
