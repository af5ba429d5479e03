// The plan's block in the design file: the empty block's bytes, hand-written blocks of every
// version, versions out of range, a stored plan with legs through a design save and reopen,
// damaged blocks, and python3's struct module reading our blocks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "experts/expert_error.h"
#include "foundation/streams.h"
#include "jobs/design_blocks.h"
#include "jobs/job.h"
#include "jobs/job_plans.h"
#include "jobs/support/block_bytes.h"
#include "jobs/support/plan_fixture.h"

using namespace works_test;
using block_test::Bytes;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A leg block of the current layout with empty objects lists.
Bytes LegBlock(std::int32_t from, std::int32_t to, std::int32_t method, double weight = 0.0) {
  // A leg without objects takes 61 bytes: four 32-bit numbers (16), two doubles (16), a number and
  // a byte (5), then three lists that each hold just their own version 1001 and a count of 0 (24).
  Bytes b;
  b.I32(1004).I32(from).I32(to).I32(method).F64(0.0).F64(weight).I32(-1).U8(0);
  for (int list = 0; list < 3; ++list) b.I32(1001).I32(0);
  return b;
}

// The records as machine texts, a rush copy marked "R".
std::vector<std::string> RecordTexts(const CManufacturingPlan& plan) {
  // The texts keep the plan's order, so comparing them checks the order of the records too: "51"
  // followed by a rush "71" gives {"51", "71R"}.
  std::vector<std::string> texts;
  for (std::int32_t i = 0; i < plan.GetSFRsCount(); ++i)
    texts.push_back(plan.GetSFR(i)->GetMachineText() + (plan.GetSFR(i)->IsRush() ? "R" : ""));
  return texts;
}

// A leg from 5 to -1 by method 1 becomes "5>-1#1". Weights and shipped objects do not show here,
// so a test that cares about them has to look at the legs themselves.
std::vector<std::string> LegTexts(const CManufacturingPlan& plan) {
  std::vector<std::string> texts;
  for (std::int32_t i = 0; i < plan.GetShippingsCount(); ++i) {
    const CShipping& leg = *plan.GetShipping(i);
    texts.push_back(std::to_string(leg.SourceID) + ">" + std::to_string(leg.DestinationID) + "#" +
                    std::to_string(leg.MethodID));
  }
  return texts;
}

// The plan writes itself with no design file around it, so the first byte of the result is the
// start of the block's version number.
std::vector<std::uint8_t> BlockOf(CManufacturingPlan& plan) {
  TMemoryStream stream;
  plan.WriteToStream(stream);
  return stream.TakeBytes();
}

class PlanBlock : public PlanTest {
protected:
  // Reads the bytes into a fresh plan; the position reached is returned too.
  std::uint8_t Read(const Bytes& bytes, CManufacturingPlan& plan, std::int64_t* end = nullptr) {
    // The plan belongs to the caller, so a test can pass an empty or a filled one and see what a
    // failed read leaves of it.
    TMemoryStream stream(bytes.data);
    const std::uint8_t result = plan.ReadFromStream(stream);
    if (end != nullptr) *end = stream.GetPosition();
    return result;
  }
  // A plan with rush, an empty machine text (the maker's is "-1"), and legs with objects.
  std::unique_ptr<CManufacturingPlan> SamplePlan() {
    // Each leg is from, to and method, and starts where the one before ended: -3 to 5, 5 to 7, 7
    // to -1, -1 to -2.
    auto plan = MakePlan({"51", "F7/33", "71", "-1"}, {{-3, 5, -2}, {5, 7, 1}, {7, -1, 2}, {-1, -2, 3}});
    // Index 2 is "71", which RecordTexts then shows as "71R". The cast is unchecked and relies on
    // MakePlan filling the plan with CSingleFabRecordRT objects.
    static_cast<CSingleFabRecordRT*>(plan->GetSFR(2))->Rush = true;
    plan->OrderCost.DeliveryTime = 12;
    plan->OrderCost.GrandTotal = 1234.5;
    TShippedObjectInfo part;
    part.Weight = 1.25;
    part.Count = 40;
    part.Area = 300.0;
    part.Volume = 2000.0;
    // The object goes on leg 1 and the material on leg 0, so a reader that mixed up the two legs,
    // or the two kinds of load, would give different values.
    plan->GetShipping(1)->PartObjects.push_back(part);
    plan->GetShipping(0)->MaterialWeight = 7.5;
    plan->GetShipping(0)->MaterialCode = 12;
    return plan;
  }
};

TEST_F(PlanBlock, AnEmptyPlanIs24Bytes) {
  CManufacturingPlan plan(&Records());
  plan.OrderCost.DeliveryTime = 12;
  plan.OrderCost.GrandTotal = 1234.5;
  // Version, days, cost, record count and leg count add up to 4 + 4 + 8 + 4 + 4 = 24 bytes. Both
  // counts are written even when they are zero.
  EXPECT_EQ(BlockOf(plan), Bytes().I32(1007).I32(12).F64(1234.5).I32(0).I32(0).data);
}

TEST_F(PlanBlock, TheCurrentBlockFieldByField) {
  auto plan = MakePlan({"51", "-1"}, {{5, -1, 1}});
  static_cast<CSingleFabRecordRT*>(plan->GetSFR(0))->Rush = true;
  plan->OrderCost.DeliveryTime = 3;
  plan->OrderCost.GrandTotal = 99.75;
  // A record is its fabricator number, one byte, the text with its length in front, and the rush
  // byte last. The leg count follows directly after the last record.
  const Bytes expected = Bytes()
                             .I32(1007)
                             .I32(3)
                             .F64(99.75)
                             .I32(2)
                             .I32(5).U8(8).Str("51").U8(1)
                             .I32(-1).U8(255).Str("-1").U8(0)
                             .I32(1)
                             .Append(LegBlock(5, -1, 1));
  EXPECT_EQ(BlockOf(*plan), expected.data);
}

// The layouts differ step by step: 1003 adds a byte to each record, 1004 adds the legs, 1005 adds
// the machine text, 1006 drops the second number of each record, and 1007 adds the rush byte.
TEST_F(PlanBlock, BlocksOfEveryVersionLoad) {
  // These legs go into the blocks from 1004 on. The blocks of 1002 and 1003 end after their
  // records, so their expected leg lists are empty.
  const Bytes legs = Bytes().I32(2).Append(LegBlock(5, -1, 1)).Append(LegBlock(-1, -2, 3));
  const struct {
    std::int32_t Version;
    Bytes Block;
    std::vector<std::string> Records;
    std::vector<std::string> Legs;
  } cases[] = {
      // Nothing of it is used.
      {1001, Bytes().I32(1001).F64(1.0).F64(2.0).I32(2).Text(std::string(48, 'x')), {}, {}},
      // Records found by MTI 1 and fabricator; fabricator 7 has no mill.
      {1002, Bytes().I32(1002).I32(12).F64(1234.5).I32(2).I32(5).I32(0).I32(7).I32(0), {"52"}, {}},
      // MTI read; fabricator 9 has no laser; the record of no fabricator matches fabricator 9.
      {1003,
       Bytes().I32(1003).I32(12).F64(1234.5).I32(3).I32(7).I32(0).U8(8).I32(9).I32(0).U8(8).I32(9).I32(0).U8(12),
       {"71", "72"},
       {}},
      {1004, Bytes().I32(1004).I32(12).F64(1234.5).I32(2).I32(5).I32(0).U8(12).I32(-1).I32(0).U8(255).Append(legs),
       {"53", "-1"},
       {"5>-1#1", "-1>-2#3"}},
      // From 1005 by machine text; an unknown text is dropped.
      {1005,
       Bytes().I32(1005).I32(12).F64(1234.5).I32(3).I32(5).I32(0).U8(8).Str("51").I32(7).I32(0).U8(6).Str("F7/33")
           .I32(5).I32(0).U8(8).Str("99").Append(legs),
       {"51", "F7/33"},
       {"5>-1#1", "-1>-2#3"}},
      {1006, Bytes().I32(1006).I32(12).F64(1234.5).I32(1).I32(7).U8(8).Str("71").Append(legs), {"71"},
       {"5>-1#1", "-1>-2#3"}},
      {1007, Bytes().I32(1007).I32(12).F64(1234.5).I32(2).I32(7).U8(8).Str("71").U8(1).I32(5).U8(8).Str("51").U8(0)
           .Append(legs),
       {"71R", "51"},
       {"5>-1#1", "-1>-2#3"}},
  };
  // A record without a fabricator: a machine row that names none.
  Record("72")->MachineProperties->FabricatorID = 0;
  for (const auto& c : cases) {
    CManufacturingPlan plan(&Records());
    // Found records lose their old errors.
    for (int i = 0; i < Records().GetSFRsCount(); ++i) Records().GetSFR(i)->ExpertError->Error = true;
    // The number is added to a copy, because the size of the case's own block is the expected end
    // position below.
    Bytes block = c.Block;
    block.I32(0x7777);  // what follows the block stays unread
    std::int64_t end = 0;
    EXPECT_EQ(Read(block, plan, &end), 0) << c.Version;
    // The reader must stop exactly at the end of its block, even for 1001, where it has to step
    // over the records it does not use. One byte more or less would misplace whatever follows in
    // the file.
    EXPECT_EQ(end, static_cast<std::int64_t>(c.Block.Size())) << c.Version;
    EXPECT_EQ(RecordTexts(plan), c.Records) << c.Version;
    EXPECT_EQ(LegTexts(plan), c.Legs) << c.Version;
    EXPECT_EQ(plan.OrderCost.DeliveryTime, c.Version == 1001 ? 0 : 12) << c.Version;
    EXPECT_DOUBLE_EQ(plan.OrderCost.GrandTotal, c.Version == 1001 ? 0.0 : 1234.5) << c.Version;
    for (std::int32_t i = 0; i < plan.GetSFRsCount(); ++i) {
      // The errors were set on the job's records just before the read, so a flag carried over into
      // the plan would show here.
      EXPECT_FALSE(plan.GetSFR(i)->ExpertError->Error) << c.Version;
      // The plan must hold its own object rather than the job's matching record, so that a change
      // such as Rush stays within the plan.
      EXPECT_NE(Records().FindSame(plan.GetSFR(i)), plan.GetSFR(i)) << "a copy";
    }
  }
}

// 1001 and 1007 are the ends of the accepted range: anything above gives 3, anything below gives
// 2. The version has to be checked before the plan is emptied, unlike a damaged block of a known
// version, which leaves the plan empty.
TEST_F(PlanBlock, VersionsOutOfRangeLeaveThePlanAsItWas) {
  const struct {
    std::int32_t Version;
    std::uint8_t Result;
  } cases[] = {{1008, 3}, {5000, 3}, {1000, 2}, {999, 2}, {-1, 2}};
  for (const auto& c : cases) {
    auto plan = MakePlan({"51"}, {{5, -1, 1}});
    // 4 differs from the 12 in the block, so a read that got as far as the cost before refusing
    // would be noticed.
    plan->OrderCost.DeliveryTime = 4;
    EXPECT_EQ(Read(Bytes().I32(c.Version).I32(12).F64(1.0).I32(0).I32(0), *plan), c.Result) << c.Version;
    EXPECT_THAT(RecordTexts(*plan), ElementsAre("51"));
    EXPECT_EQ(plan->GetShippingsCount(), 1);
    EXPECT_EQ(plan->OrderCost.DeliveryTime, 4);
  }
}

TEST_F(PlanBlock, DamagedBlocksFailWithAnEmptyPlanAndNeverCrash) {
  auto sample = SamplePlan();
  const std::vector<std::uint8_t> whole = BlockOf(*sample);
  // Every truncation fails.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    Bytes cut;
    // The sizes run from 0 to one byte short of the whole block. Many of these cuts fall after
    // complete records or legs, which must be dropped again when the read fails.
    cut.data.assign(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    CManufacturingPlan plan(&Records());
    const std::uint8_t result = Read(cut, plan);
    EXPECT_NE(result, 0) << size;
    EXPECT_EQ(plan.GetSFRsCount(), 0) << size;
    EXPECT_EQ(plan.GetShippingsCount(), 0) << size;
  }
  // Counts and lengths the bytes cannot hold.
  const Bytes damaged[] = {
      Bytes().I32(1007).I32(1).F64(1.0).I32(0x7fffffff),
      Bytes().I32(1007).I32(1).F64(1.0).I32(-3),
      Bytes().I32(1007).I32(1).F64(1.0).I32(1).I32(5).U8(8).I32(0x7ffffff0).Text("51").U8(0).I32(0),
      Bytes().I32(1007).I32(1).F64(1.0).I32(1).I32(5).U8(8).Str("51").U8(0).I32(0x10000000),
      Bytes().I32(1001).F64(1.0).F64(2.0).I32(1000),
      // A leg of a version no program wrote.
      Bytes().I32(1007).I32(1).F64(1.0).I32(0).I32(1).I32(77).I32(0).I32(0).I32(0),
  };
  // Index 3 holds one complete record before its impossible leg count, so that record must go too.
  // Index 4 claims 1000 old records with no bytes behind them, which shows that skipped data is
  // checked against the stream as well.
  for (std::size_t i = 0; i < std::size(damaged); ++i) {
    CManufacturingPlan plan(&Records());
    EXPECT_NE(Read(damaged[i], plan), 0) << i;
    EXPECT_EQ(plan.GetSFRsCount(), 0) << i;
    EXPECT_EQ(plan.GetShippingsCount(), 0) << i;
  }
}

TEST_F(PlanBlock, AStoredPlanSurvivesADesignSaveAndReopenByteForByte) {
  // Starting from the current slots changes just the maker of the plans and leaves the other slots
  // as they are.
  TJobSlots slots = GetJobSlots();
  slots.Plans = [](CJob& job) { return std::make_unique<CJobPlans>(job); };
  SetJobSlots(std::move(slots));
  InstallDesignFileBlocks();

  auto sample = SamplePlan();
  // The sample stays owned here and is compared with the reopened plan after the reset.
  Job().SetStoredPlan(sample.get());
  // The cast to a reference throws if the slot made some other type. The reference is used again
  // after Reset and Read, so the job must keep the same plans object through both.
  auto& plans = dynamic_cast<CJobPlans&>(*Job().GetPlans());
  EXPECT_EQ(plans.GetStoredPlan().GetSFRsCount(), 4);
  TMemoryStream first;
  Job().GetBlocks()->Write(first);
  const std::vector<std::uint8_t> bytes = first.TakeBytes();

  // Emptying the job first, and checking that it is empty, proves that the values below come from
  // the bytes.
  Job().Reset();
  EXPECT_FALSE(plans.StoredPlanHasRecords());
  EXPECT_EQ(plans.GetStoredPlanCost().DeliveryTime, 0);
  TMemoryStream in(bytes);
  ASSERT_EQ(Job().GetBlocks()->Read(in), 0);
  CManufacturingPlan& stored = plans.GetStoredPlan();
  EXPECT_THAT(RecordTexts(stored), ElementsAre("51", "F7/33", "71R", "-1"));
  EXPECT_TRUE(stored.HasSameShippings(*sample));
  EXPECT_DOUBLE_EQ(stored.GetShipping(0)->MaterialWeight, 7.5);
  EXPECT_EQ(stored.GetShipping(1)->PartObjects.size(), 1u);
  EXPECT_EQ(plans.GetStoredPlanCost().DeliveryTime, 12);
  EXPECT_DOUBLE_EQ(plans.GetStoredPlanCost().GrandTotal, 1234.5);
  std::vector<CSingleFabRecord*> records;
  plans.GetStoredPlanRecords(records);
  EXPECT_EQ(records.size(), 4u);

  // Writing the reopened design again must give the same bytes, which covers the fields not
  // compared one by one above.
  TMemoryStream second;
  Job().GetBlocks()->Write(second);
  EXPECT_EQ(second.TakeBytes(), bytes);

  // A best plan equal to the stored one is the selected plan.
  std::vector<std::unique_ptr<CManufacturingPlan>> best;
  best.push_back(MakePlan({"51"}));
  best.push_back(SamplePlan());
  plans.SetBestPlans(std::move(best));
  EXPECT_EQ(Job().GetSelectedMfgPlanIndex(), 1);
  // Changing one rush flag directly, with no call to tell the job, turns the index from 1 to -1.
  // So rush is part of the comparison, and the selected index is worked out when asked for.
  static_cast<CSingleFabRecordRT*>(plans.GetBestPlan(1)->GetSFR(2))->Rush = false;
  EXPECT_EQ(Job().GetSelectedMfgPlanIndex(), -1);
  RemoveDesignFileBlocks();
}

TEST_F(PlanBlock, Python3ReadsOurBlocks) {
  auto plan = SamplePlan();
  price_test::TempFolder dir;
  const std::string path = dir.File("plan.bin");
  {
    const std::vector<std::uint8_t> bytes = BlockOf(*plan);
    // The inner scope closes the file before Python opens it, so that all bytes are on disk.
    // Binary mode keeps bytes that look like line ends unchanged.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Python's error output joins its normal output, so a failing script's message ends up in the
  // answer that the exit status check prints.
  const std::string command = "/usr/bin/python3 " TESS_SOURCE_DIR "/tests/jobs/plan_block_check.py " + path + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string answer;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) answer += buffer;
  ASSERT_EQ(pclose(pipe), 0) << answer;
  // Legs that were given no material show weight 0 and code -1, the defaults that LegBlock writes
  // too.
  EXPECT_EQ(answer,
            "version 1007\ndays 12\ncost 1234.5\nrecords 4\n"
            "record 5 8 '51' 0\nrecord 7 6 'F7/33' 0\nrecord 7 8 '71' 1\nrecord -1 255 '-1' 0\n"
            "legs 4\n"
            "leg -3 5 -2 material 7.5 code 12 parts 0\n"
            "leg 5 7 1 material 0 code -1 parts 1\n"
            "leg 7 -1 2 material 0 code -1 parts 0\n"
            "leg -1 -2 3 material 0 code -1 parts 0\n"
            "end\n");
}

}  // namespace
