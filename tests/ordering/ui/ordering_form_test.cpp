// The ordering wizard driven as a user drives it: the place-order screens and what gates their
// Next button, the file made for mailing by hand, a refused direct send that falls back once to
// the offline copy (with the instructions page for a troubleshooting message), a wrong feedback
// address that keeps the screen, and an indirect report prepared once per press.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "app/ui/text_markup_panel.h"
#include "foundation/internal_error.h"
#include "foundation/system_helpers.h"
#include "foundation/ui/string_grid.h"
#include "foundation/ui/support/qt_application.h"
#include "ordering/ui/support/wizard_fixture.h"

using namespace wizard_test;

namespace {

const bool kFoundationUi = UseFoundationUi();

class OrderingWizard : public WizardTest {};

TEST_F(OrderingWizard, PlaceOrderIsGatedByThePriceFileAndTheChecklistThenMakesTheFile) {
  Preferences(false, false);
  checks.Counts = {3, 2};
  TOrderingForm form(Job());
  bool ran = false;
  form.OnShown = [&](TOrderingForm& f) {
    ran = true;
    EXPECT_EQ(f.windowTitle(), "Ordering Part(s) Via Internet");
    // The price-file versions first.
    EXPECT_EQ(f.CurrentPage(), 7);
    EXPECT_EQ(f.LabelLocalPriceFileVersion->text(), "is 100.");
    EXPECT_FALSE(f.NextButton->isEnabled());
    EXPECT_EQ(f.NextButton->text(), "&Next >");
    f.CBSamePriceFileVersions->setChecked(true);
    EXPECT_TRUE(f.NextButton->isEnabled());
    f.NextButton->click();
    // The summary and the confirmations.
    EXPECT_EQ(f.CurrentPage(), 0);
    EXPECT_EQ(f.NextButton->text(), "&Make Order File");
    EXPECT_TRUE(f.LabelYouArePreparing->text().contains("until you press the \"Make Order File\" button."));
    EXPECT_FALSE(f.IgnoreWarningsCB->isHidden());
    EXPECT_EQ(f.IgnoreWarningsCB->text(),
              "Ignore 3 warnings and 2 errors (see warnings by choosing menu Job | Analyze)");
    ASSERT_EQ(f.PropertyGrid->GetRowCount(), 12);
    EXPECT_EQ(f.PropertyGrid->GetCell(0, 0), "File name");
    EXPECT_EQ(f.PropertyGrid->GetCell(1, 0), "/d/bracket.tes");
    EXPECT_EQ(f.PropertyGrid->GetCell(1, 4), "10 +/- 1");
    struct Step {
      bool checklist, ignore, enabled;
    } steps[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const Step& s : steps) {
      f.ChecklistCB->setChecked(s.checklist);
      f.IgnoreWarningsCB->setChecked(s.ignore);
      EXPECT_EQ(f.NextButton->isEnabled(), s.enabled) << s.checklist << s.ignore;
    }
    f.NextButton->click();
  };
  const TPlaceOrderResult result = form.PlaceOrder("/d/bracket.tes");
  ASSERT_TRUE(ran);
  EXPECT_EQ(result.Code, pocSavedForUser);
  EXPECT_EQ(result.Text, OfflineFile("Order.enc"));
  EXPECT_EQ(ReadWhole(OfflineFile("Order.enc")).substr(0, 6), std::string("\x01\x02\x03\x02\x01\x00", 6));
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].first, mkInformation);
  EXPECT_EQ(Dialogs.Messages[0].second.rfind("Manual ordering", 0), 0u) << Dialogs.Messages[0].second;
  EXPECT_NE(Dialogs.Messages[0].second.find(OfflineFile("Order.enc")), AnsiString::npos);
  // The wizard took its joined file with it.
  EXPECT_FALSE(std::filesystem::exists(GetRunTempFolder() + "Order.enc"));
}

TEST_F(OrderingWizard, ARefusedDirectOrderFallsBackOnceToTheOfflineCopy) {
  Preferences(true, true, RefusingPort());
  TOrderingForm form(Job());
  form.OnShown = [](TOrderingForm& f) {
    // Nothing to ignore: the checklist alone gates the one screen.
    EXPECT_EQ(f.CurrentPage(), 0);
    EXPECT_TRUE(f.IgnoreWarningsCB->isHidden());
    EXPECT_EQ(f.NextButton->text(), "&Send Order");
    EXPECT_FALSE(f.NextButton->isEnabled());
    f.ChecklistCB->setChecked(true);
    EXPECT_TRUE(f.NextButton->isEnabled());
    f.NextButton->click();
  };
  const TPlaceOrderResult result = form.PlaceOrder("/d/bracket.tes");
  EXPECT_EQ(result.Code, pocSavedForUser);
  EXPECT_TRUE(std::filesystem::exists(OfflineFile("Order.enc")));
  const std::vector<AnsiString> texts = MessageTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind("Error: Unable to connect to server to place order.\n\n", 0), 0u) << texts[0];
  EXPECT_EQ(texts[1].rfind("Placing your order using \"direct mode\" failed.", 0), 0u) << texts[1];
  EXPECT_EQ(design.Copies, 2);  // prepared again for the copy
}

TEST_F(OrderingWizard, ARefusedTroubleshootingMessageShowsHowToMailTheFile) {
  Preferences(true, true, RefusingPort());
  TOrderingForm form(Job());
  AnsiString markup;
  form.OnShown = [&](TOrderingForm& f) {
    EXPECT_EQ(f.CurrentPage(), 5);
    EXPECT_EQ(f.NextButton->text(), "&Send");
    EXPECT_FALSE(f.PanelIncludeDesign->isHidden());
    EXPECT_EQ(f.TSS_EMailAddressEdit->text(), "ada@example.com");
    EXPECT_EQ(f.TSS_RecipientEMailEdit->text(), "support@example.com");
    f.ProblemDescriptionMemo->setPlainText("The arc tool stops.\nSecond line.");
    f.NextButton->click();
    // The send failed and the file was made: the instructions page.
    EXPECT_EQ(f.CurrentPage(), 8);
    EXPECT_EQ(f.NextButton->text(), "Close");
    EXPECT_TRUE(f.NextButton->isEnabled());
    markup = f.InfoTMP->GetMarkup();
    f.NextButton->click();
  };
  EXPECT_TRUE(form.SendTroubleshooting());
  EXPECT_NE(markup.find("Sending your troubleshooting message using \"direct mode\" failed."), AnsiString::npos) << markup;
  EXPECT_NE(markup.find("Please email the file " + OfflineFile("Troubleshooting.enc")), AnsiString::npos) << markup;
  EXPECT_NE(markup.find("mailto:support@example.com?subject=zov Troubleshooting"), AnsiString::npos) << markup;
  EXPECT_TRUE(std::filesystem::exists(OfflineFile("Troubleshooting.enc")));
  EXPECT_EQ(form.Result().Code, pocSavedForUser);
  // The text is remembered for next time.
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software\\Quenby Works\\Tessaline\\Wizard Data", false));
  EXPECT_EQ(registry.ReadString("Problem description"), "The arc tool stops.\nSecond line.");
}

TEST_F(OrderingWizard, AWrongFeedbackAddressKeepsTheScreen) {
  Preferences(true, true);
  TOrderingForm form(Job());
  form.OnShown = [&](TOrderingForm& f) {
    for (const char* wrong : {"", "your@email.com"}) {
      f.TSS_EMailAddressEdit->setText(wrong);
      f.NextButton->click();
      EXPECT_EQ(f.CurrentPage(), 5) << wrong;
      EXPECT_TRUE(f.isVisible());
    }
    EXPECT_EQ(MessageTexts(), (std::vector<AnsiString>{"Wrong email address for feedback.",
                                                        "Wrong email address for feedback."}));
    EXPECT_EQ(f.TSS_EMailAddressEdit->selectedText(), "your@email.com");
    f.close();
  };
  EXPECT_TRUE(form.SetupInternalErrorReport("Assertion error", "Assertion failed: x, file a.cpp, line 3"));
  EXPECT_EQ(form.Result().Code, pocNothing);
  EXPECT_EQ(design.Copies, 0);
}

// Indirect: the report is prepared on the press that leaves the first screen, once; refreshing
// the buttons prepares nothing and "Close" only closes. A suggestion in indirect mode sends
// nothing, and its Close still needs a feedback address.
TEST_F(OrderingWizard, IndirectRequestsArePreparedOncePerPress) {
  Preferences(false, true);
  {
    TOrderingForm form(Job());
    form.OnShown = [&](TOrderingForm& f) {
      EXPECT_EQ(f.NextButton->text(), "&Next >");
      for (int i = 0; i < 3; ++i) f.UpdateButtons();
      EXPECT_EQ(design.Copies, 0);
      f.IncludeDesignCB->setChecked(false);
      f.NextButton->click();
      EXPECT_EQ(design.Copies, 1);
      EXPECT_EQ(f.CurrentPage(), 8);
      EXPECT_EQ(f.NextButton->text(), "&Close");
      EXPECT_NE(f.InfoTMP->GetMarkup().find("Note: The above steps are needed because you selected Edit | "
                                            "Preferences | Ordering | Indirect."),
                AnsiString::npos);
      f.UpdateButtons();
      f.NextButton->click();
    };
    EXPECT_TRUE(form.SetupInternalErrorReport("Assertion error", "Assertion failed: x, file a.cpp, line 3"));
    EXPECT_EQ(design.Copies, 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Result().Code, pocSavedForUser);
    // Without the design: the second and third sizes are 0.
    const std::string file = ReadWhole(OfflineFile("ZOVError.enc"));
    ASSERT_GT(file.size(), 57u);
    EXPECT_EQ(file.substr(49, 8), std::string(8, '\0'));
  }
  {
    Job().SetCustomerInfo(ciEmail, "");
    TOrderingForm form(Job());
    form.OnShown = [&](TOrderingForm& f) {
      EXPECT_TRUE(f.PanelTechControls->isHidden());
      EXPECT_FALSE(f.SuggestionWebLabel->isHidden());
      EXPECT_EQ(f.NextButton->text(), "&Close");
      f.NextButton->click();
      EXPECT_TRUE(f.isVisible());  // the address check refused
      f.CancelButton->click();
    };
    EXPECT_TRUE(form.GiveSuggestion());
    EXPECT_EQ(design.Copies, 1);
    EXPECT_EQ(form.Result().Code, pocNothing);
  }
}

}  // namespace

namespace {

// The running program's internal-error report: the wizard's error-report page for the works
// object's job; without a works object, the report installed before.
TEST_F(OrderingWizard, TheInternalErrorReportIsTheWizardsErrorPage) {
  std::vector<AnsiString> earlier;
  InternalErrorReportHook previous =
      SetInternalErrorReportHook([&](const AnsiString& title, const AnsiString&) { earlier.push_back(title); });
  InstallOrderingErrorReport();
  InternalErrorReportHook report = SetInternalErrorReportHook(nullptr);
  SetInternalErrorReportHook(report);
  ASSERT_TRUE(report);

  report("Assertion error", "Assertion failed: x, file a.cpp, line 3");
  EXPECT_EQ(earlier, std::vector<AnsiString>{"Assertion error"});

  Preferences(false, true);
  CreateVellworks(&Editor, nullptr, nullptr);
  Vellworks->GetJob()->SetCustomerInfo(ciEmail, "ada@example.com");
  bool seen = false;
  QTimer::singleShot(50, [&] {
    TOrderingForm* form = OrderingForm;
    ASSERT_NE(form, nullptr);
    seen = true;
    EXPECT_EQ(form->windowTitle(), "Internal error");
    EXPECT_EQ(form->CurrentPage(), 5);
    EXPECT_TRUE(form->FeedbackCommentsLabel->text().startsWith("Internal error: application has detected"));
    form->ProblemDescriptionMemo->setPlainText("It happened while dragging.");
    form->NextButton->click();  // indirect: the report file is made, the instructions show
    EXPECT_EQ(form->CurrentPage(), 8);
    form->NextButton->click();
  });
  report("Assertion error", "Assertion failed: x, file a.cpp, line 3");
  FreeVellworks();
  EXPECT_TRUE(seen);
  EXPECT_EQ(earlier.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(OfflineFile("ZOVError.enc")));
  RemoveOrderingErrorReport();
  SetInternalErrorReportHook(std::move(previous));
}

}  // namespace
