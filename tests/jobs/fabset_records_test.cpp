/*
 * Checks how the records of the fabricator-set search own and copy their data. A delivery enters a
 * link through SetMaterialShipping and leaves through TakeMaterialShipping, and a copied or
 * assigned link must hold a delivery of its own. Combinations are then assigned to another
 * combination and to a plain plan, and the candidate pointer survives in the combination alone.
 * The candidates are addresses of local ints cast to CFabricator pointers, so they may be compared
 * but must not be dereferenced.
 */
#include "jobs/fabset_records.h"

#include <gtest/gtest.h>

#include "jobs/support/plan_fixture.h"
#include "shipping/support/shipping_fixture.h"

namespace {

using works_test::PlanTest;

// The records only carry candidates; any distinct addresses stand for them here.
CFabricator* Candidate(int& slot) { return reinterpret_cast<CFabricator*>(&slot); }

CShipping MaterialDelivery(std::int32_t code, double weight) {
  CShipping leg;
  leg.SourceID = -3;
  leg.DestinationID = 5;
  leg.MethodID = kMaterialDeliveryMethod;
  leg.MaterialCode = code;
  leg.MaterialWeight = weight;
  return leg;
}

// Legs read the general constants when made.
class PrevFabInfo : public ::testing::Test {
protected:
  // As a fixture member it exists before the test body makes its first leg and outlives the body's
  // local links and legs.
  shipping_test::GeneralConstantsScope constants;
};

TEST_F(PrevFabInfo, TakingTheMaterialDeliveryEmptiesTheLink) {
  CPrevFabInfo link;
  // Values other than the expected -1 and 0.0 show that taking from an empty link writes both
  // outputs instead of leaving them alone.
  std::int32_t code = 7;
  double weight = 3.0;
  link.TakeMaterialShipping(code, weight);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(weight, 0.0);

  const CShipping delivery = MaterialDelivery(4, 12.5);
  link.SetMaterialShipping(&delivery);
  ASSERT_TRUE(link.HasMaterialShipping());
  link.TakeMaterialShipping(code, weight);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(weight, 12.5);
  EXPECT_FALSE(link.HasMaterialShipping());
}

TEST_F(PrevFabInfo, CopiesAreDeepAndALinkWithoutDeliveryClearsOne) {
  int p = 0;
  CPrevFabInfo withDelivery;
  withDelivery.PrevFabricator = Candidate(p);
  withDelivery.Method.ID = 3;
  withDelivery.ToolObjects.push_back({});
  withDelivery.PartObjects.resize(2);
  const CShipping delivery = MaterialDelivery(2, 8.0);
  withDelivery.SetMaterialShipping(&delivery);

  CPrevFabInfo copy(withDelivery);
  ASSERT_TRUE(copy.HasMaterialShipping());
  // Different addresses prove a deep copy; with a shared pointer, the take from the copy below
  // would also empty the source.
  EXPECT_NE(copy.GetMaterialShipping(), withDelivery.GetMaterialShipping());
  EXPECT_EQ(copy.PrevFabricator, Candidate(p));
  EXPECT_EQ(copy.Method.ID, 3);
  EXPECT_EQ(copy.ToolObjects.size(), 1u);
  EXPECT_EQ(copy.PartObjects.size(), 2u);
  std::int32_t code = 0;
  double weight = 0.0;
  copy.TakeMaterialShipping(code, weight);
  EXPECT_TRUE(withDelivery.HasMaterialShipping()) << "the original keeps its own delivery";

  CPrevFabInfo without;
  without.Method.ID = kNoShipmentMethod;
  // The take above emptied the copy, so this assignment gives it a delivery again; otherwise the
  // next one would have nothing to clear.
  copy = withDelivery;
  ASSERT_TRUE(copy.HasMaterialShipping());
  copy = without;
  EXPECT_FALSE(copy.HasMaterialShipping());
  EXPECT_EQ(copy.Method.ID, kNoShipmentMethod);
  EXPECT_TRUE(copy.ToolObjects.empty());
}

TEST_F(PrevFabInfo, ALinkAssignedToItselfStaysIntact) {
  CPrevFabInfo link;
  link.PartObjects.resize(3);
  const CShipping delivery = MaterialDelivery(9, 1.5);
  link.SetMaterialShipping(&delivery);
  CPrevFabInfo& same = link;
  // Source and target are one object here, so an assignment that released the delivery before
  // copying it would lose the 1.5 weight checked below.
  link = same;
  ASSERT_TRUE(link.HasMaterialShipping());
  EXPECT_EQ(link.GetMaterialShipping()->MaterialWeight, 1.5);
  EXPECT_EQ(link.PartObjects.size(), 3u);
}

using Combination = PlanTest;

TEST_F(Combination, CopiesKeepEachRecordsCandidateAndPlainPlansDropThem) {
  int first = 0, second = 0;
  auto combination = NewCombination(&Records());
  auto* a = static_cast<CFSSingleFabRecord*>(combination->AddSFR(Record("51")));
  auto* b = static_cast<CFSSingleFabRecord*>(combination->AddSFR(Record("72")));
  a->Fabricator = Candidate(first);
  b->Fabricator = Candidate(second);

  auto copy = NewCombination(&Records());
  copy->Assign(*combination);
  ASSERT_EQ(copy->GetSFRsCount(), 2);
  auto* copiedA = dynamic_cast<CFSSingleFabRecord*>(copy->GetSFR(0));
  auto* copiedB = dynamic_cast<CFSSingleFabRecord*>(copy->GetSFR(1));
  ASSERT_NE(copiedA, nullptr);
  ASSERT_NE(copiedB, nullptr);
  EXPECT_EQ(copiedA->Fabricator, Candidate(first));
  EXPECT_EQ(copiedB->Fabricator, Candidate(second));
  EXPECT_EQ(copiedB->GetMachineText(), "72");

  CManufacturingPlan plain(&Records());
  plain.Assign(*combination);
  ASSERT_EQ(plain.GetSFRsCount(), 2);
  // A null cast shows that the plain plan made records of another type, which have no place for a
  // candidate.
  EXPECT_EQ(dynamic_cast<CFSSingleFabRecord*>(plain.GetSFR(0)), nullptr);

  copy->Assign(*copy);
  EXPECT_EQ(copy->GetSFRsCount(), 2) << "a combination assigned to itself stays intact";
  EXPECT_EQ(static_cast<CFSSingleFabRecord*>(copy->GetSFR(0))->Fabricator, Candidate(first));
}

TEST_F(Combination, TheCustomersRecordHasNoMachineNorCandidate) {
  CFSSingleFabRecord customer(&Records(), -2, nullptr);
  EXPECT_EQ(customer.GetFabID(), -2);
  EXPECT_EQ(customer.Fabricator, nullptr);
  EXPECT_EQ(customer.GetMachineTool(), nullptr);
}

}  // namespace
