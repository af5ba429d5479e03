// The fabricator machine records of a machine kind: largest, smallest and all values of a
// property over the enabled (or all) records, read without disturbing a price calculation.
#include <gtest/gtest.h>

#include "machines/machine_properties.h"
#include "support/plain_shop.h"

namespace {

class MachinePropertiesTest : public MachinesTest {
protected:
  CMachinePropertiesManager& Records(std::int32_t mti) {
    machine = NewMachine<PlainRunMachine>(owner, mti, mtLaserCutter);
    return machine->GetPropertiesManager();
  }
  std::unique_ptr<PlainRunMachine> machine;
};

}  // namespace

TEST_F(MachinePropertiesTest, AKindNoFabricatorOffersHasNoValues) {
  owner.Fabricators.Add(25, 1, {{11, 0.5}});  // another kind's
  CMachinePropertiesManager& records = Records(8);
  EXPECT_EQ(records.GetRecordsCount(), 0);
  EXPECT_DOUBLE_EQ(records.GetMaxValue(11, true), 0.0);
  EXPECT_DOUBLE_EQ(records.GetMinValue(11, true), 0.0);
  std::vector<double> values{1.0};
  records.GetValues(11, values, true, true);
  EXPECT_TRUE(values.empty());
}

TEST_F(MachinePropertiesTest, OnlyEnabledRecordsTakePartUnlessAskedOtherwise) {
  owner.Fabricators.Add(8, 1, {{9, 300}, {11, 0.1}});
  owner.Fabricators.Add(8, 2, {{9, 900}}, false);  // fabricator status neither 3 nor 4
  owner.Fabricators.Add(8, 3, {{9, 100}, {11, 0.1}});
  owner.Fabricators.Add(8, 4, {{9, 50}}, false);
  CMachinePropertiesManager& records = Records(8);
  EXPECT_EQ(records.GetRecordsCount(), 4);
  EXPECT_DOUBLE_EQ(records.GetMaxValue(9, false), 300);
  EXPECT_DOUBLE_EQ(records.GetMinValue(9, false), 100);
  EXPECT_DOUBLE_EQ(records.GetMaxValue(9, true), 900);
  EXPECT_DOUBLE_EQ(records.GetMinValue(9, true), 50);

  std::vector<double> values;
  records.GetValues(9, values, false, false);
  EXPECT_EQ(values, (std::vector<double>{300, 100}));
  records.GetValues(9, values, true, false);
  EXPECT_EQ(values, (std::vector<double>{300, 900, 100, 50}));
  records.GetValues(9, values, true, true);
  EXPECT_EQ(values, (std::vector<double>{50, 100, 300, 900}));

  owner.Fabricators.ByMTI[8][1]->Enabled = true;
  owner.Fabricators.ByMTI[8][3]->Enabled = true;
  EXPECT_DOUBLE_EQ(records.GetMaxValue(9, false), 900);  // the records are read anew
}

TEST_F(MachinePropertiesTest, EqualValuesAreTheExtremesAndStayTogetherWhenSorted) {
  for (double v : {2.0, 1.0, 2.0, 1.0, 2.0}) owner.Fabricators.Add(8, static_cast<int>(v * 10), {{11, v}});
  CMachinePropertiesManager& records = Records(8);
  EXPECT_DOUBLE_EQ(records.GetMaxValue(11, false), 2.0);
  EXPECT_DOUBLE_EQ(records.GetMinValue(11, false), 1.0);
  std::vector<double> values;
  records.GetValues(11, values, false, true);
  EXPECT_EQ(values, (std::vector<double>{1.0, 1.0, 2.0, 2.0, 2.0}));
}

TEST_F(MachinePropertiesTest, ScansClearTheStateMarksAndPutThemBack) {
  PlainRecord& priced = owner.Fabricators.Add(8, 1, {{11, 0.1}});
  PlainRecord& quiet = owner.Fabricators.Add(8, 2, {{11, 0.2}});
  priced.AccessFlag = true;  // a price calculation is running on it
  quiet.NotifyFlag = false;
  CMachinePropertiesManager& records = Records(8);
  const int before = priced.Reads + quiet.Reads;  // Prepare read them at construction
  records.GetMaxValue(11, false);
  std::vector<double> values;
  records.GetValues(11, values, true, true);
  EXPECT_EQ(priced.Reads + quiet.Reads, before + 4);
  EXPECT_EQ(priced.MarkedReads + quiet.MarkedReads, 0);
  EXPECT_TRUE(priced.AccessFlag);
  EXPECT_TRUE(priced.NotifyFlag);
  EXPECT_FALSE(quiet.AccessFlag);
  EXPECT_FALSE(quiet.NotifyFlag);
}

// A property the price file lacks is the price-file error of the fabricators' records; the
// scan lets it through and leaves the marks as they were.
TEST_F(MachinePropertiesTest, AMissingPropertyIsThePriceFilesErrorAndTheMarksSurviveIt) {
  owner.PriceFileValid = false;  // no Prepare reads at construction
  PlainRecord& complete = owner.Fabricators.Add(8, 1, {{12, 0.1}});
  PlainRecord& lacking = owner.Fabricators.Add(8, 2, {});
  lacking.AccessFlag = true;
  CMachinePropertiesManager& records = Records(8);
  EXPECT_THROW(records.GetMaxValue(12, false), EDataInvalid);
  EXPECT_TRUE(lacking.AccessFlag);
  EXPECT_TRUE(lacking.NotifyFlag);
  EXPECT_TRUE(complete.NotifyFlag);
}
