// The shipping expert in the expert framework: its two design-level checks, the pruning of the
// plan builder's candidates, and the error that ends a price run without plans.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "experts/expert_error.h"
#include "experts/expert_services.h"
#include "foundation/app_info.h"
#include "foundation/registry_manager.h"
#include "shipping/shipping_expert.h"
#include "support/plain_candidates.h"

using namespace shipping_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// The job the experts examine: only its validator matters here.
class ValidatorJob : public IExpertJob, public IExpertValidator {
 public:
  IExpertPart* GetPart() override { return nullptr; }
  IExpertValidator* GetValidator() override { return this; }
  // Empties the caller's list, so records from an earlier call cannot remain in it.
  void GetSFRsForProcess(TManufacturingProcess*, std::vector<IExpertFabRecord*>& records) override {
    records.clear();
  }
  std::uint8_t GetOrderType() override { return 0; }
  // Keeps the pointers as they come and deletes none; the tests look only at how many arrived.
  void AddReportingCheck(CZOVExpertCheck* check) override { Reporting.push_back(check); }
  bool IsMachineLevelDone() override { return false; }
  void SetMachineLevelDone(bool) override {}
  std::vector<CZOVExpertCheck*> Reporting;
};

// Installs its own job as the current expert job for the length of one test. SetExpertJob returns
// the job it replaces, which the destructor puts back so that no pointer to the destroyed fixture
// stays installed.
struct ShippingExpertTest : ::testing::Test {
  ShippingExpertTest() : previous(SetExpertJob(&job)) {
    // A support address stored on the machine would change the error texts, so it is removed to
    // bring back the default one.
    CRegistryManager(kAppSettingsKey, true).DeleteValue(kSupportAddressSetting);
  }
  ~ShippingExpertTest() override { SetExpertJob(previous); }
  // Declared before previous, whose initializer installs it, so the job is already constructed at
  // that point.
  ValidatorJob job;
  IExpertJob* previous;
};

TEST_F(ShippingExpertTest, RegistersTwoDesignChecksForNormalAndPriceRuns) {
  PlainCandidates candidates;
  CShippingExpert expert(&job, candidates);
  EXPECT_EQ(expert.GetOwnerJob(), &job);
  EXPECT_EQ(expert.GetShopJob(), &job);
  expert.RegisterAllChecks();
  ASSERT_EQ(expert.GetChecksCount(), 2);
  // The order is part of the expectation: index 0 is the plain error check and index 1 the country
  // check, which a later test fetches by its index.
  const TExpertCheckMethod methods[] = {CheckMethod(&expert, &CShippingExpert::CheckNoError),
                                        CheckMethod(&expert, &CShippingExpert::CheckSequenceCountries)};
  for (int i = 0; i < 2; ++i) {
    const CExpertCheck* check = expert.GetCheck(i);
    EXPECT_TRUE(check->FMethod == methods[i]) << i;
    EXPECT_EQ(check->FLevel, elDesign);
    EXPECT_EQ(check->FErrorClass, ecError);
    EXPECT_TRUE(check->HasMode(memNormal) && check->HasMode(memPrice));
    EXPECT_FALSE(check->HasMode(mem3DCanBeShown) || check->HasMode(memAnalyze));
  }
}

TEST_F(ShippingExpertTest, ACompleteCountryKeepsItsCandidatesAndTheOthersGo) {
  // India can cut and finish but not bend, so it cannot make the whole sequence. The U.S.A.
  // appears in all three steps and stays.
  PlainCandidates candidates({{"cut", {{"India", 8}, {"U.S.A.", 8}}},
                              {"bend", {{"U.S.A.", 10}}},
                              {"finish", {{"U.S.A.", 6, "Anodize"}, {"India", 6, "Anodize"}}}});
  CShippingExpert expert(&job, candidates);
  EXPECT_TRUE(expert.Validate());
  EXPECT_FALSE(expert.HasError());
  // India is reported once although it was a candidate in two steps.
  EXPECT_THAT(candidates.Removed, ElementsAre("India"));
  // One inner list per step, in step order.
  EXPECT_THAT(candidates.Countries(),
              ElementsAre(ElementsAre("U.S.A."), ElementsAre("U.S.A."), ElementsAre("U.S.A.")));
  EXPECT_EQ(job.Reporting.size(), 2u) << "both checks ran and told the validator";
}

TEST_F(ShippingExpertTest, WithoutStepsItChecksNothing) {
  PlainCandidates candidates;
  CShippingExpert expert(&job, candidates);
  EXPECT_TRUE(expert.Validate());
  // Validate registers the checks itself, as the test before shows with two reports and no
  // explicit registration. With no steps it returns before doing so.
  EXPECT_FALSE(expert.ChecksRegistered());
  EXPECT_THAT(job.Reporting, IsEmpty());
}

TEST_F(ShippingExpertTest, WhenNoCountryCanTheErrorNamesTheMachine) {
  // China lacks the mill and the U.S.A. lacks the finish, so no country covers all three steps.
  // The message takes its name from the finish, Powder coat, and not from the step called finish.
  PlainCandidates candidates({{"cut", {{"China", 8}, {"U.S.A.", 8}}},
                              {"mill", {{"U.S.A.", 1}}},
                              {"finish", {{"China", 6, "Powder coat"}}}});
  CShippingExpert expert(&job, candidates);
  EXPECT_FALSE(expert.Validate());
  const TExpertError* error = expert.GetExpertError();
  ASSERT_TRUE(error->Error);
  EXPECT_EQ(error->FMessage,
            "Including Powder coat in the requested machine sequence is not currently supported. "
            "Please contact support@tessaline.com.");
  EXPECT_EQ(error->FErrorClass, ecError);
  // Pruning happens only when some country remains; on failure the candidates stay as they were.
  EXPECT_THAT(candidates.Removed, IsEmpty());
  // The running check kept its copy for the validator.
  ASSERT_EQ(expert.GetCheck(1)->GetErrorsCount(), 1);
  EXPECT_EQ(expert.GetCheck(1)->GetError(0)->FMessage, error->FMessage);
}

TEST_F(ShippingExpertTest, AFailureEndsTheRunWithTheErrorListed) {
  // Canada can only cut and the U.S.A. can only tap. The last step has no candidate to supply a
  // finish name, so the message uses the step's own name, Anodize.
  PlainCandidates candidates({{"cut", {{"Canada", 8}}}, {"tap", {{"U.S.A.", 19}}}, {"Anodize", {}}});
  CExpertErrorsManager errors;
  std::vector<AnsiString> log;
  EXPECT_FALSE(RunShippingExpert(&job, candidates, errors, &log));
  ASSERT_EQ(errors.GetCount(), 1);
  EXPECT_TRUE(errors.GetItem(0)->Error);
  EXPECT_EQ(errors.GetItem(0)->FMessage,
            "Including Anodize in the requested machine sequence is not currently supported. "
            "Please contact support@tessaline.com.");
  EXPECT_THAT(log, ::testing::Contains(HasSubstr("] Shipping Expert: ")));
  EXPECT_THAT(log, ::testing::Contains(errors.GetItem(0)->FMessage));

  // Canada has no tap, so it is pruned and the U.S.A. carries the plan.
  PlainCandidates fine({{"cut", {{"Canada", 8}, {"U.S.A.", 8}}}, {"tap", {{"U.S.A.", 19}}}});
  // The log is optional: a null pointer is accepted.
  EXPECT_TRUE(RunShippingExpert(&job, fine, errors, nullptr));
  // The same error list is used again: the successful run adds nothing and leaves the first run's
  // error in place.
  EXPECT_EQ(errors.GetCount(), 1);
  EXPECT_THAT(fine.Removed, ElementsAre("Canada"));
}

}  // namespace
