// The mill's panels without a shop: the groove dialog's checks and numbering, and the lathe's panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <vector>

#include "common/recording_dialogs.h"
#include "foundation/message_dialog.h"
#include "foundation/units.h"
#include "mill/ui/groove_params_form.h"
#include "mill/ui/mill_controls_form.h"

namespace {

// Puts a recording message service in place of the current one for each test. The constructor body
// runs after the members are built, so the form is created while the previous service is still
// installed. The destructor body puts that service back before the recorder is destroyed, so the
// installed pointer does not outlive what it points to.
class GrooveDialogTest : public ::testing::Test {
protected:
  GrooveDialogTest() { previous = &GetMessageDialogService(); SetMessageDialogService(&dialogs); SetCurrentLengthUnit(0); }
  ~GrooveDialogTest() override { SetMessageDialogService(previous); }

  // Goes through the edits and the button's handler, so the texts meet the form's own parsing and
  // checks; a refused groove leaves the list as it was.
  void Add(const char* top, const char* width, const char* depth) {
    form.TopDepthEdit->setText(top);
    form.WidthEdit->setText(width);
    form.HorizDepthEdit->setText(depth);
    form.AddGrooveBtnClick();
  }
  // Takes the text before the first space of each row as the groove's number, so a row must begin
  // with the number and a space.
  std::vector<QString> Numbers() const {
    std::vector<QString> numbers;
    for (int i = 0; i < form.GroovesLB->count(); ++i) numbers.push_back(form.GroovesLB->item(i)->text().section(' ', 0, 0));
    return numbers;
  }

  RecordingDialogs dialogs;
  MessageDialogService* previous = nullptr;
  TGrooveParamsForm form;
};

TEST_F(GrooveDialogTest, AWidthOrDepthNotAboveZeroIsRefusedWithItsMessage) {
  EXPECT_FALSE(form.RemoveGrooveBtn->isEnabled());
  EXPECT_FALSE(form.ReplaceBtn->isEnabled());
  EXPECT_FALSE(form.OkBtn->isEnabled());
  const struct {
    const char* Width;
    const char* Depth;
    const char* Message;
  } cases[] = {
      {"0", "1", "Error: Groove width must be greater than 0.0.\nPlease specify a non-zero value."},
      {"2", "0", "Error: Groove horizontal depth must be greater than 0.0.\nPlease specify a non-zero value."},
      {"abc", "1", "Error: Groove width must be greater than 0.0.\nPlease specify a non-zero value."},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so a count of one means this click alone gave one message. Text that
    // is no number, such as abc, gets the same message as a width of 0.
    dialogs.Messages.clear();
    Add("1", c.Width, c.Depth);
    ASSERT_EQ(dialogs.Messages.size(), 1u) << c.Width << " " << c.Depth;
    EXPECT_EQ(dialogs.Messages[0].second, c.Message);
    EXPECT_EQ(form.GroovesLB->count(), 0);
  }
}

TEST_F(GrooveDialogTest, NumbersStayUniqueAfterARemovalAndAReplaceKeepsItsNumber) {
  Add("1", "2", "1");
  Add("4", "2", "1");
  Add("7", "2", "1");
  EXPECT_EQ(Numbers(), (std::vector<QString>{"1", "2", "3"}));
  form.GroovesLB->setCurrentRow(0);
  form.GroovesLBClick();
  form.WidthEdit->setText("3");
  form.ReplaceBtnClick();
  EXPECT_EQ(Numbers(), (std::vector<QString>{"1", "2", "3"}));
  EXPECT_DOUBLE_EQ(form.Grooves()[0].Values[1], 3.0);
  dialogs.Answer = false;
  form.GroovesLB->setCurrentRow(0);
  form.RemoveGrooveBtnClick();
  EXPECT_EQ(form.GroovesLB->count(), 3) << "Cancel keeps the groove";
  dialogs.Answer = true;
  // Row 0 is still current after the refused question, so the same click now removes groove 1.
  form.RemoveGrooveBtnClick();
  ASSERT_EQ(dialogs.Questions.back(), "Remove groove?");
  // Grooves 2 and 3 remain, so numbering by count would give 3 twice; the new one must get 4.
  Add("9", "2", "1");
  EXPECT_EQ(Numbers(), (std::vector<QString>{"2", "3", "4"})) << "a new groove never takes a number in use";
}

TEST(LathePanelTest, ExplainsTheMillAndRefusesEveryLine) {
  TLatheControlsForm* form = NewControlsForm<TLatheControlsForm>();
  EXPECT_EQ(form->windowTitle(), "Null Machine Controls");
  EXPECT_TRUE(form->LineParamsInvalid());
  EXPECT_EQ(form->RunMachineControlsPanel, form->LatheControlsPanel);
  // Only the opening is compared, and the two spaces before "part" belong to it.
  EXPECT_TRUE(form->memoLatheMachine->toPlainText().startsWith(
      "Preliminary support for turning (lathe) parts is now available. To design and order a turned  part use "));
  delete form;
}

}  // namespace
