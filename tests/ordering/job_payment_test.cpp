// The job's payment slot: every job made with it owns a payment manager over its settings, which
// the start-up fills from the remembered card.
#include <gtest/gtest.h>

#include "foundation/registry.h"
#include "jobs/support/works_fixture.h"
#include "ordering/payment.h"

using namespace works_test;

namespace {

class JobPayment : public WorksTest {
protected:
  JobPayment() { TRegistry().DeleteKey(kPaymentKey); }
  ~JobPayment() override { TRegistry().DeleteKey(kPaymentKey); }
};

TEST_F(JobPayment, TheJobsManagerWorksOnTheJobsSettings) {
  InstallJobPaymentSlot();
  CPaymentManager* manager = GetJobPaymentManager(Job());
  ASSERT_NE(manager, nullptr);

  TOrderPayment card;
  card.Type = ptCreditCard;
  card.CCType = ctAmex;
  card.CCHolder = "Jun Okafor";
  card.CCNumber = "3782 822463 10005";
  card.ExpMonth = 2;
  card.ExpYear = 2031;
  card.PONumber = "PO-12";
  card.CheckNo = "C-3";
  card.RememberCCInfo = true;
  manager->SavePayment(card);
  const TJobSettingsInfo& settings = Job().GetJobSettingsInfo();
  EXPECT_EQ(settings.PaymentMethod, ptCreditCard);
  EXPECT_EQ(settings.PONumber, "PO-12");
  EXPECT_EQ(settings.CheckNumber, "C-3");

  // A new design empties the job's settings; the card comes back from the settings store.
  Job().GetJobSettingsInfo().Reset();
  ReloadJobPayment(Job());
  TOrderPayment expected = card;
  expected.PONumber = "";
  expected.CheckNo = "";
  EXPECT_EQ(manager->GetJobPayment(), expected);
  EXPECT_EQ(manager->GetCurrentPayment(), expected);
  RemoveJobPaymentSlot();
}

TEST_F(JobPayment, AJobMadeWithoutTheSlotHasNoManager) {
  RemoveJobPaymentSlot();
  EXPECT_EQ(GetJobPaymentManager(Job()), nullptr);
  ReloadJobPayment(Job());  // nothing to fill
}

}  // namespace
