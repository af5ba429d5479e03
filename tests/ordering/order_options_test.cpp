// Order options: which order types carry machine IDs and the original order's number, what a
// reset keeps, and the words of the ordering purposes.
#include <gtest/gtest.h>

#include "jobs/job.h"
#include "ordering/order_purpose.h"

namespace {

TEST(OrderOptions, ANewRecordIsAStandardOrder) {
  const TOrderOptions options;
  EXPECT_EQ(options.OrderType, otStandard);
  EXPECT_EQ(options.OrderID, 0);
  EXPECT_EQ(options.MachineIDs, "");
  EXPECT_FALSE(options.ChangeRecommendedByStaff);
  EXPECT_EQ(options.ChangesSummary, "");
}

TEST(OrderOptions, AResetAfterAChangeOrderKeepsOnlyTheSummary) {
  TOrderOptions options;
  // Each field gets a value other than its default first, so a field that Reset forgot would show
  // up below.
  options.OrderType = otChangeInProgress;
  options.OrderID = 40417;
  options.MachineIDs = "12,31,7";
  options.ChangeRecommendedByStaff = true;
  options.ChangesSummary = "Move the two holes 3 mm apart.";
  options.Reset();
  EXPECT_EQ(options.OrderType, otStandard);
  EXPECT_EQ(options.OrderID, 0);
  EXPECT_EQ(options.MachineIDs, "");
  EXPECT_FALSE(options.ChangeRecommendedByStaff);
  EXPECT_EQ(options.ChangesSummary, "Move the two holes 3 mm apart.");
}

TEST(OrderOptions, TypesThatCarryMachineIDsAndTheOriginalOrder) {
  // The codes 5, 6 and 255 match none of the five named types in the table. They carry no machine
  // IDs yet count as referring to an original order, so that test can't be a plain list of the
  // change and cancel types.
  struct Case {
    std::uint8_t type;
    bool machineIDs, originalOrder;
  } cases[] = {
      {otStandard, false, false},        {otPrototype, true, false},
      {otConsistent, true, false},       {otChangeInProgress, true, true},
      {otCancelInProgress, false, true}, {5, false, true},
      {6, false, true},                  {255, false, true},
  };
  for (const Case& c : cases) {
    TOrderOptions options;
    options.OrderType = c.type;
    // The cast makes a failure print the type as a number, since a std::uint8_t would be streamed
    // as a character.
    EXPECT_EQ(options.UsesMachineIDs(), c.machineIDs) << int(c.type);
    EXPECT_EQ(options.RefersToOriginalOrder(), c.originalOrder) << int(c.type);
  }
}

TEST(OrderOptions, PurposeWords) {
  // The index is the purpose number, and numbers without words give an empty text.
  const char* expected[] = {"", "place order", "send troubleshooting", "", "give suggestion", "",
                            "give feedback", "", ""};
  for (int purpose = 0; purpose < 9; ++purpose)
    EXPECT_EQ(OrderPurposeToText(purpose), expected[purpose]) << purpose;
  EXPECT_EQ(OrderPurposeToText(-1), "");
  // Cut to eight bits this number would become opPlaceOrder, so the lookup has to judge the full
  // int.
  EXPECT_EQ(OrderPurposeToText(256 + opPlaceOrder), "");
}

}  // namespace
