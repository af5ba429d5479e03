// A machine priced in information mode writes its node into the job's cost breakdown: the
// reserved row of the step above, the node with its grid and total, marked.
#include "pricing/machine_pricing_info.h"

#include <gtest/gtest.h>

#include "machines/support/plain_shop.h"

namespace {

class MachinePricingInfoTest : public MachinesTest {};

}  // namespace

TEST_F(MachinePricingInfoTest, APricedMachineAddsItsNodeBelowTheReservedRow) {
  CInfoCollection collection(kInfoModeFullTree);
  TInfoNode* part = collection.AddNode("Part", false, -1);
  CInfoGrid* steps = collection.BeginGrid(4, false, false);
  CMachinePricingInfo info(collection);
  owner.PricingInfo = &info;
  owner.InfoMode = true;

  CompanionLog log;
  log.Total = 157.5;
  auto laser = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
  laser->WithCompanions(log);
  PlainRecord fabricatorMachine(42, {});
  PlainSingleFabRecord record(&fabricatorMachine, laser.get());
  TManufacturingProcess process{laser.get(), "Laser Cut"};
  laser->SetSFR(&record);
  laser->SetMfgProcess(&process);
  EXPECT_DOUBLE_EQ(laser->CalculatePrice(2), 157.5);

  ASSERT_EQ(collection.NodeCount(), 2);
  const TInfoNode& node = *collection.GetNode(1);
  EXPECT_EQ(node.Caption, "42. Laser Cut, $157.50");
  EXPECT_EQ(node.ParentId, part->Id);
  EXPECT_EQ(node.Mark, 1);
  EXPECT_EQ(steps->GetLinkedNode(1), &node);
  EXPECT_EQ(steps->GetCell(1, 1), "Laser Cut (42)...");
  EXPECT_EQ(steps->GetCell(3, 1), "$157.50");
  EXPECT_NE(collection.NodeText(node).find("Total"), AnsiString::npos);
  EXPECT_EQ(collection.CurrentNode(), part);  // the machine's node is closed again
  EXPECT_EQ(collection.ReservedCount(), 0);

  // The process row and its specification rows go into the open grid.
  laser->AddInfoHeader();
  ASSERT_EQ(steps->GetRowCount(), 4);  // a total row comes after an empty one
  EXPECT_EQ(steps->GetCell(1, 3), "Laser Cut:");
}
