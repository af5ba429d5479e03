// The ordering wizard on plain parts: the works fixture's job with a customer, plain checks
// (warnings and errors as the test sets them, the feedback check on the job's e-mail), the job
// facts with a summary, a design source of files, the order key, the preferences for direct or
// indirect sending, and a user data folder and temporary folder of the test's own.
#pragma once

#include <QApplication>
#include <QTest>

#include "experts/ordering_checks.h"
#include "foundation/preferences.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"
// The job fixture names a variable "slots", which Qt's keyword macro would take.
#undef slots
#include "jobs/support/works_fixture.h"
#include "ordering/internet_features.h"
#include "ordering/order_sending.h"
#include "ordering/payment.h"
#include "ordering/support/order_parts.h"
#include "ordering/ui/ordering_form.h"

namespace wizard_test {

using namespace works_test;
using namespace mail_test;

class PlainChecks : public IOrderingChecks {
public:
  explicit PlainChecks(CJob& job) : job_(job) {}
  TJobMessageCounts GetMessageCounts() override { return Counts; }
  bool CheckFeedbackEmail(AnsiString& error) override {
    ++EmailChecks;
    const AnsiString email = job_.GetCustomerInfo(ciEmail);
    if (!email.empty() && email != "your@email.com") return true;
    error = kWrongFeedbackEmailText;
    return false;
  }
  void ShowCurrentError() override { ShowError(kWrongFeedbackEmailText); }
  TJobMessageCounts Counts;
  int EmailChecks = 0;

private:
  CJob& job_;
};

class SummaryFacts : public IOrderJobFacts {
public:
  double GetMaxDimension(CJob&) override { return 100.0; }
  std::int32_t GetPiecesCount(CJob&) override { return 1; }
  TOrderJobOverview GetJobOverview(CJob&) override { return {"None", "Laser Cut", false}; }
  void WritePlanToOrderFile(CManufacturingPlan&, TOrderInfoIni&) override {}
  bool GetOrderSummary(CJob&, TOrderSummary& summary) override {
    summary.CustomerEmail = "ada@example.com";
    summary.OrderType = "Standard order";
    summary.ShipTo = "Ada Okafor, Lyon, France";
    summary.Quantity = 10;
    summary.QuantityTolerance = 1;
    summary.Material = "Aluminium 5052, 2 mm";
    summary.UsedViews = 1;
    summary.UsedMachines = "Laser Cut";
    summary.Finishing = "None";
    summary.Price = 412.5;
    summary.DeliveryDays = 9;
    return true;
  }
};

// Counts the preparations of the order file through the design copies it asks for.
class CountingDesignSource : public FileDesignSource {
public:
  using FileDesignSource::FileDesignSource;
  AnsiString SaveDesignCopyForOrder() override {
    ++Copies;
    return FileDesignSource::SaveDesignCopyForOrder();
  }
  int Copies = 0;
};

// The order key and no maker's mail server in the program's settings, the settings manager and
// the job payment slot, a user data folder and a temporary folder in the test's folder; returns
// the temporary folder it replaced.
inline std::string SetUpOrderingSettings(const TempFolder& tmp) {
  std::string previousTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  ::setenv("TMPDIR", tmp.Path().c_str(), 1);
  ::setenv("XDG_DATA_HOME", tmp.File("data").c_str(), 1);
  TRegistry registry;
  registry.OpenKey(kAppSettingsKey, true);
  registry.WriteString(kOrderPublicKeyFileSetting, TESS_DATA_DIR "/order/sample-order-key.pub.asc");
  registry.WriteString(kMakerSmtpServerSetting, "");
  CreateRegistryManager();
  InstallJobPaymentSlot();
  return previousTmp;
}

// Undoes SetUpOrderingSettings: the slot, the manager, the settings and the wizard's data, the
// folders.
inline void TearDownOrderingSettings(const std::string& previousTmp) {
  RemoveJobPaymentSlot();
  FreeRegistryManager();
  TRegistry().DeleteKey(kAppSettingsKey);
  TRegistry().DeleteKey("\\Software\\Quenby Works\\Tessaline\\Wizard Data");
  ::unsetenv("XDG_DATA_HOME");
  if (previousTmp.empty())
    ::unsetenv("TMPDIR");
  else
    ::setenv("TMPDIR", previousTmp.c_str(), 1);
}

// Direct or indirect sending and price-file updating; the user's own mail server.
inline void SavePreferences(bool directSmtp, bool directPriceFile, int smtpPort = 0) {
  CPreferences prefs;
  prefs.Load();
  prefs.FDirectSMTP = directSmtp;
  prefs.FDirectPriceFileUpdating = directPriceFile;
  prefs.FSMTPAddress = smtpPort > 0 ? "127.0.0.1" : "";
  prefs.FSMTPPort = smtpPort;
  prefs.Save();
}

class WizardTest : public WorksTest {
protected:
  WizardTest() : checks(Job()), design(tmp) {
    previousTmp_ = SetUpOrderingSettings(tmp);
    SetOrderingChecks(&checks);
    SetOrderJobFacts(&facts);
    SetOrderDesignSource(&design);
    Job().SetCustomerInfo(ciEmail, "ada@example.com");
    Job().SetCustomerInfo(ciBusinessName, "Okafor Marine");
  }
  ~WizardTest() override {
    SetOrderDesignSource(nullptr);
    SetOrderJobFacts(nullptr);
    SetOrderingChecks(nullptr);
    TearDownOrderingSettings(previousTmp_);
  }
  static void Preferences(bool directSmtp, bool directPriceFile, int smtpPort = 0) {
    SavePreferences(directSmtp, directPriceFile, smtpPort);
  }
  std::string OfflineFile(const std::string& name) const {
    return tmp.File("data") + "/tessaline/Offline_Orders/" + name;
  }
  std::vector<AnsiString> MessageTexts() const {
    std::vector<AnsiString> texts;
    for (const auto& m : Dialogs.Messages) texts.push_back(m.second);
    return texts;
  }

  TempFolder tmp;
  PlainChecks checks;
  SummaryFacts facts;
  CountingDesignSource design;

private:
  std::string previousTmp_;
};

}  // namespace wizard_test
