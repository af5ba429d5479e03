// Ordering as a new user meets it in the running program: Place Order while the price file cannot
// be updated (its server refuses the connection) says why nothing was ordered and how to go on,
// and the way it names (the Indirect settings of Edit | Preferences) makes the order file; an
// address typed into Job | Settings after F8 asked for it, kept by leaving its page and then
// cancelled, is seen by the next F8; and the order wizard's summary writes the price as the plan
// chooser does, thousands grouped.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/main_form.h"
#include "app/ui/properties_form.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/preferences.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/error_form.h"
#include "foundation/ui/string_grid.h"
#include "foundation/user_data.h"
#include "jobs/job.h"
#include "jobs/ui/choose_mfg_plan_form.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "ordering/internet_features.h"
#include "ordering/order_file.h"
#include "ordering/payment.h"
#include "ordering/price_file_download.h"
#include "ordering/support/mail_server.h"
#include "ordering/ui/job_settings_dlg.h"
#include "ordering/ui/main_window_jobs.h"
#include "ordering/ui/ordering_form.h"
#include "ordering/ui/update_price_file_form.h"
#include "program/support/form_fields.h"
#include "program/support/menu_paths.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"
#include "program/support/sample_milled_job.h"

using namespace program_test;

namespace {

constexpr int kWaitMs = 60000;

// How the price file is updated and orders are sent, as Edit | Preferences keeps them.
void SaveOrderingPreferences(bool directPriceFile, bool directSmtp) {
  CreateRegistryManager();
  CPreferences prefs;
  prefs.Load();
  prefs.FDirectPriceFileUpdating = directPriceFile;
  prefs.FDirectSMTP = directSmtp;
  prefs.Save();
  FreeRegistryManager();
}

// The job of a saved one-line design, ordered as a cancel order (which has no price, so no plan is
// needed), paid by purchase order, with the customer's e-mail.
void MakeCancelOrder(CJob& job) {
  TOrderPayment payment;
  payment.Type = ptPurchaseOrder;
  payment.PONumber = "PO-1180";
  GetJobPaymentManager(job)->GetJobPayment() = payment;
  job.SetCustomerInfo(ciEmail, "ada@example.com");
  job.GetJobSettingsInfo().OrderType = otCancelInProgress;
  job.GetJobSettingsInfo().OrderID = 1180;
  MainForm->Works()->SetModified(true);
}

bool Contains(const std::vector<std::string>& texts, const std::string& part) {
  for (const std::string& text : texts)
    if (text.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

// The price file's server refuses the connection: the update window's error is closed, then the
// window; Place Order says that nothing was ordered and why, naming commands the menus have. As
// it advises, Edit | Preferences gets Indirect for the price file and for ordering, and Place
// Order again asks for the price file's number and makes the order file for mailing.
TEST(OrderingInTheProgram, AnUnfinishedPriceFileUpdateSaysWhyNothingWasOrderedAndTheIndirectWayOrders) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  const std::string folder = ScratchFolder("order", "offline");
  {
    CRegistryManager settings(kAppSettingsKey, true);
    settings.WriteString(kOrderPublicKeyFileSetting,
                         std::filesystem::absolute(TESS_DATA_DIR "/order/sample-order-key.pub.asc").string());
    settings.WriteString(kPriceFileUrlSetting,
                         "http://127.0.0.1:" + std::to_string(mail_test::RefusingPort()) + "/ftp/tessaline/zov.dat");
    settings.WriteString(kMakerSmtpServerSetting, "");
  }
  SaveOrderingPreferences(true, true);
  const std::string offline = UserDataSubfolder(kOfflineOrdersFolderName);
  std::filesystem::remove(std::filesystem::path(offline) / "Order.enc");
  const std::string design = folder + "/part.zov";
  {
    RegisterDrawingClasses();
    CMachineCollectionDrawingContainer plain;
    for (int i = 0; i < 6; ++i) plain.AddContainer();
    plain.GetContainer(0)->AddStraight(0, 0, 50, 0);
    ASSERT_TRUE(plain.SaveToFile(design));
  }
  RunProgram(
      [&] {
        MakeCancelOrder(*Vellworks->GetJob());
        // The update starts by itself and fails; its error closed, the user closes the window.
        std::vector<std::string> shown;
        bool updateShown = false, errorClosed = false;
        {
          ModalSteps steps([&](QWidget* window) {
            if (auto* update = qobject_cast<TUpdatePriceFileForm*>(window)) {
              updateShown = true;
              auto* close = new QTimer(update);
              QObject::connect(close, &QTimer::timeout, update, [&errorClosed, update, close] {
                if (!errorClosed || update->IsDownloading() || QApplication::activeModalWidget() != update ||
                    !update->CancelBtn->isEnabled())
                  return;
                close->stop();
                update->CancelBtn->click();
              });
              close->start(50);
              return;
            }
            shown.push_back(WindowTexts(window));
            errorClosed = errorClosed || shown.back().find("Unable to connect to server to update price file") !=
                                             std::string::npos;
            CloseModal(window);
          });
          MainForm->FindAction("OrderMI")->trigger();
          (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, kWaitMs);
        }
        EXPECT_TRUE(updateShown) << "the price file is updated before the order";
        ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(shown);
        EXPECT_NE(shown[0].find("Unable to connect to server to update price file"), std::string::npos) << shown[0];
        EXPECT_NE(shown[1].find("Your order was not placed"), std::string::npos) << shown[1];
        EXPECT_NE(shown[1].find("Edit | Preferences | Pricing"), std::string::npos) << shown[1];
        EXPECT_EQ(MissingMenuPaths(kOrderNeedsPriceFileUpdateText), std::vector<std::string>{});
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(offline) / "Order.enc")) << "nothing was ordered";

        // Edit | Preferences: Pricing, Indirect; Ordering, Indirect; OK.
        bool preferencesSet = false;
        {
          ModalSteps steps([&](QWidget* window) {
            auto* form = qobject_cast<TPropertiesForm*>(window);
            if (form == nullptr) return CloseModal(window);
            for (const char* tab : {"Pricing", "Ordering"})
              for (int i = 0; i < form->PreferencesPC->count(); ++i)
                if (form->PreferencesPC->tabText(i) == tab) {
                  form->PreferencesPC->setCurrentIndex(i);
                  (tab == std::string("Pricing") ? form->InDirectPriceFileUpdatingRB : form->IndirectRadioButton)
                      ->click();
                }
            preferencesSet = form->InDirectPriceFileUpdatingRB->isChecked() && form->IndirectRadioButton->isChecked();
            form->OkButton->click();
          });
          MainForm->FindAction("PreferencesMI")->trigger();
          (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, kWaitMs);
        }
        ASSERT_TRUE(preferencesSet);

        // Place Order again: the price file's number is confirmed by hand, the order file is made.
        bool numberAsked = false;
        std::string button;
        std::vector<std::string> after;
        {
          ModalSteps steps([&](QWidget* window) {
            if (auto* wizard = qobject_cast<TOrderingForm*>(window)) {
              if (wizard->CurrentPage() == 7) {
                numberAsked = true;
                wizard->CBSamePriceFileVersions->setChecked(true);
                wizard->NextButton->click();
              }
              wizard->ChecklistCB->setChecked(true);
              if (!wizard->IgnoreWarningsCB->isHidden()) wizard->IgnoreWarningsCB->setChecked(true);
              button = wizard->NextButton->text().toStdString();
              wizard->NextButton->click();
              return;
            }
            after.push_back(WindowTexts(window));
            CloseModal(window);
          });
          MainForm->FindAction("OrderMI")->trigger();
          (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, kWaitMs);
        }
        EXPECT_TRUE(numberAsked);
        EXPECT_EQ(button, "&Make Order File");
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(offline) / "Order.enc"))
            << ::testing::PrintToString(after);
        EXPECT_TRUE(Contains(after, "Order.enc")) << "the user is told which file to mail: "
                                                  << ::testing::PrintToString(after);
      },
      {design});
  SaveOrderingPreferences(false, false);
  CRegistryManager(kAppSettingsKey, true).WriteString(kPriceFileUrlSetting, "");
  std::filesystem::remove_all(folder);
}

// F8 on a plate whose job has no address: "Please enter your State", Correct Manually. On the
// Address page the address is typed and saved as the default; the Special page is chosen, which
// keeps the address in the job, and the dialog is cancelled, which says so. The next F8 sees the
// address: the State is no longer asked for.
TEST(OrderingInTheProgram, AnAddressKeptByLeavingItsPageIsSeenByTheNextAnalysisThoughTheDialogWasCancelled) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    MachineRectangle(*top, {0, 0}, {120, 80}, mtLaserCutter);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 2.0);
    TShippingAddress none;
    none.Clear();
    job.SetShippingAddress(none);
    none.SaveToRegistry();
    MainForm->Works()->SetModified(true);

    const std::vector<std::pair<const char*, const char*>> typed = {
        {"FirstName", "Ada"},     {"LastName", "Byron"},  {"Email", "ada@example.org"}, {"Phone", "555 0100"},
        {"Adress1", "1 Main St"}, {"City", "Springfield"}, {"State", "IL"},             {"ZipOrPostalCode", "62701"}};
    std::vector<std::string> notices, others;
    int openedOn = -1;
    std::string keptOnLeaving;
    {
      ModalSteps steps([&](QWidget* window) {
        if (auto* notice = qobject_cast<TErrorForm*>(window)) {
          notices.push_back(notice->SummaryMemo->toPlainText().toStdString());
          if (notices.size() == 1 && notice->ManualCorrectBtn->isVisible()) {
            notice->ManualCorrectBtn->click();
            return;
          }
          return CloseModal(window);
        }
        if (auto* dialog = qobject_cast<TJobSettingsDlg*>(window)) {
          openedOn = dialog->SelectedNodeId();
          for (const auto& [field, text] : typed)
            if (auto* edit = dialog->findChild<QLineEdit*>(QString("AddressEdit_") + field)) Type(edit, text);
          dialog->findChild<QPushButton*>("AddressSaveDefault")->click();
          dialog->SelectNode(jsnSpecial);
          QApplication::processEvents();
          keptOnLeaving = Vellworks->GetJob()->GetShippingAddress().State;
          dialog->CancelBtn->click();
          return;
        }
        others.push_back(WindowTexts(window));
        CloseModal(window);
      });
      MainForm->FindAction("Analyze1")->trigger();
      (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, kWaitMs);
    }
    ASSERT_FALSE(notices.empty());
    ASSERT_NE(notices[0].find("Please enter your State"), std::string::npos) << notices[0];
    EXPECT_EQ(openedOn, jsnAddress);
    EXPECT_EQ(keptOnLeaving, "IL") << "leaving the Address page keeps it in the job";
    EXPECT_TRUE(Contains(notices, "Changes made to other sections have already been saved."))
        << ::testing::PrintToString(notices) << ::testing::PrintToString(others);
    TShippingAddress saved;
    saved.LoadFromRegistry();
    EXPECT_EQ(saved.State, "IL") << "Save as default";

    // What the note says is saved is what the next F8 checks.
    const std::vector<std::string> again = AnalyzeNotices();
    EXPECT_FALSE(Contains(again, "Please enter your State")) << ::testing::PrintToString(again);
    EXPECT_EQ(job.GetShippingAddress().State, "IL");
    TShippingAddress cleared;
    cleared.Clear();
    cleared.SaveToRegistry();
  });
}

// Three of the sample milled plate, priced, ordered: the plan chooser's first plan is taken, and the
// wizard's summary writes its price as the chooser does, thousands grouped in the user's locale.
TEST(OrderingInTheProgram, TheOrderSummaryWritesThePriceAsThePlanChooserDoes) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  SaveOrderingPreferences(false, false);
  RunProgram([&] {
    ASSERT_EQ(OpenSampleMilledJob(), "");
    CJob& job = *Vellworks->GetJob();
    // Three plates: a price in the thousands.
    job.SetQuantity(3);
    ASSERT_FALSE(PriceThePart(MainForm->FindAction("AnalyzeMI"), 240000).Rows.empty());
    job.GetJobSettingsInfo().CustomerSOSID = sosFriend;
    job.FFunctionOfPart = "mounting plate";
    job.FPartUsedIn = "test fixture of a workshop";
    TOrderPayment payment;
    payment.Type = ptPurchaseOrder;
    payment.PONumber = "PO-1181";
    GetJobPaymentManager(job)->GetJobPayment() = payment;
    std::string chosen, summarised;
    std::vector<std::string> others;
    bool wizardShown = false;
    {
      ModalSteps steps([&](QWidget* window) {
        if (auto* chooser = qobject_cast<TChooseMfgPlanForm*>(window)) {
          if (chooser->PriceOptionsLV->topLevelItemCount() > 0) {
            chooser->PriceOptionsLV->setCurrentItem(chooser->PriceOptionsLV->topLevelItem(0));
            chosen = chooser->PriceOptionsLV->topLevelItem(0)->text(0).toStdString();
          }
          chooser->OkBtn->click();
          return;
        }
        if (auto* wizard = qobject_cast<TOrderingForm*>(window)) {
          wizardShown = true;
          for (int row = 0; row < wizard->PropertyGrid->GetRowCount(); ++row)
            if (wizard->PropertyGrid->GetCell(0, row) == "Price") summarised = wizard->PropertyGrid->GetCell(1, row);
          wizard->CancelButton->click();
          return;
        }
        others.push_back(WindowTexts(window));
        CloseModal(window);
      });
      MainForm->FindAction("OrderMI")->trigger();
      (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, kWaitMs);
    }
    ASSERT_TRUE(wizardShown) << ::testing::PrintToString(others);
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(summarised, chosen);
    // A dot groups the thousands before the decimal comma.
    EXPECT_EQ(summarised.find('.'), summarised.size() - 7) << summarised;
  });
}
