// The part and job blocks of the design file: a design comes back byte for byte, golden blocks of
// every older version load by their rules, values out of range are repaired, damaged blocks are
// a failed read and never a crash, a design of the drawing section alone opens, and python3's
// struct module reads our blocks the same way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

#include "foundation/crypt_ini.h"
#include "foundation/price_file_fixture.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"
#include "jobs/design_blocks.h"
#include "support/block_bytes.h"
#include "support/works_fixture.h"

using namespace works_test;
using block_test::Bytes;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The stored plan as its real record would be written when empty: version, days, cost, no
// records, no legs.
class PlansWithRecord : public PlainPlans, public IStoredPlanRecord {
public:
  // Writes 24 bytes: three fields of 4, 8 and 4 more bytes, and a last 4. JobBlock lays out the
  // same record from version 1003 on, so a change here must be made there too.
  void WriteStoredPlan(TStream& stream) override {
    stream.WriteValue<std::int32_t>(1007);
    stream.WriteValue<std::int32_t>(Days);
    stream.WriteValue<double>(Cost);
    stream.WriteValue<std::int32_t>(0);
    stream.WriteValue<std::int32_t>(0);
  }
  // Plays the reader of a record whose good versions run from 1001 to 1007. An older version
  // answers 2 and a newer one 3, and then Days and Cost keep their old values. The two counts at
  // the end are read and dropped, because the quantity of the job block follows them directly in
  // the stream.
  std::uint8_t ReadStoredPlan(TStream& stream) override {
    ++Reads;
    const auto version = stream.ReadValue<std::int32_t>();
    if (version <= 1000) return 2;
    if (version >= 1008) return 3;
    Days = stream.ReadValue<std::int32_t>();
    Cost = stream.ReadValue<double>();
    stream.ReadValue<std::int32_t>();
    stream.ReadValue<std::int32_t>();
    return 0;
  }
  std::int32_t Days = 0;
  double Cost = 0.0;
  // Counts the calls, also those that end in a refused version, so a test can tell that a block
  // led to no plan record at all. It is not reset by a read; a test that compares it more than
  // once sets it back to 0 itself.
  int Reads = 0;
};

// An empty part block of the current layout; drawing sections of versions 10 to 16 have no
// machine count.
Bytes EmptyPartBlock(int drawingVersion = 29) {
  // The fields in order are version, machine count, raw material code (-1 for none), thickness,
  // tolerance and grain. That makes 29 bytes, or 25 where the count is left out. Tests append a
  // job block to it, so its length decides where the job block starts.
  Bytes block;
  block.I32(1003);
  if (drawingVersion < 10 || drawingVersion > 16) block.I32(0);
  return block.I32(-1).F64(0.0).F64(10.0).U8(0);
}

// Thirteen lines, each ended by CR LF: the marker that GetCustomerInfo(0) returns, then the twelve
// strings of indexes 1 to 12.
const char* const kCustomerText =
    "CUSTOMERINFOIDENTIFIER\r\nAnn\r\nLee\r\nLee Tools\r\nann@example.com\r\n555-0100\r\n1 Main St\r\n"
    "Suite 2\r\nSpringfield\r\nIL\r\nU.S.A.\r\n62701\r\nspare\r\n";

// The values a golden job block carries.
struct JobValues {
  // Most values differ from what a reset job holds, such as 250 against a quantity of 1, so a
  // field the reader skipped shows up as a wrong value.
  std::int32_t PlanDays = 12;
  double PlanCost = 1234.5;
  // Blocks before 1003 hold this single word where later ones hold a whole plan record. In a block
  // of version 1000 it is also the very first word, so it must stay at 1000 or below to not look
  // like a version.
  std::int32_t OldPlan = 77;
  std::int32_t Quantity = 250;
  // Stands right after the quantity and is missing when the drawing section is of version 10 to
  // 13.
  std::int32_t Second = 3;
  double Extra = 12.5;
  std::uint8_t OrderCopy = 1;
  std::uint8_t OrderType = otConsistent;
  std::int32_t OrderID = 1234;
  std::string Remark = "rush please";
  std::string MaterialDescription = "Brass C360";
  std::uint8_t UseMaterial = 1;
  std::string MachineIDs = "12,14";
  // Present from 1011 to 1023, before the list of ids took over. A value of 1 is expected to load
  // as the ids 4, 5 and 6.
  std::uint8_t OldDecorative = 0;
  std::uint8_t Staff = 1;
  // A single byte in the file, where 0xFF stands for no source given and loads as -1.
  std::uint8_t SOSID = 2;
  std::string Detail = "cnc.example";
  std::string Summary = "thicker";
  std::string Function = "bracket";
  // Zero on purpose, like Permit below: a job that read neither field has both permissions on, so
  // only a real read turns them off.
  std::uint8_t Allow = 0;
  std::uint8_t Packing = kPackInBulk;
  std::string UsedIn = "a robot arm";
  std::string PO = "PO-7";
  std::string Check = "1001";
  std::uint8_t Payment = 3;
  std::string Tax = "resale";
  std::int32_t SeenDays = 9;
  double SeenTotal = 345.25;
  std::string PlanCode = "B";
  std::vector<std::int32_t> Decorative{6, 4};
  // When false, neither the -1 word nor the permit byte is written and the customer text follows
  // at once, which a reader has to recognise from the word it finds.
  bool Marker = true;
  std::uint8_t Permit = 0;
  std::string Customer = kCustomerText;
};

// The job block of version v, field by field from the block's table (without the part block).
Bytes JobBlock(int v, const JobValues& j, int drawingVersion = 29) {
  Bytes b;
  // Version 1000 stands for blocks written before there was a version word. Such a block starts
  // with OldPlan, and the reader can tell by the value alone: 77 is no version, 1001 is.
  if (v > 1000) b.I32(v);
  if (v >= 1003)
    b.I32(1007).I32(j.PlanDays).F64(j.PlanCost).I32(0).I32(0);
  else
    b.I32(j.OldPlan);
  b.I32(j.Quantity);
  // This depends on the version of the drawing section, not on v, and its range of 10 to 13 is
  // narrower than the 10 to 16 for the machine count of the part block.
  if (drawingVersion < 10 || drawingVersion > 13) b.I32(j.Second);
  if (v >= 1001) b.F64(j.Extra);
  if (v >= 1002) b.U8(j.OrderCopy);
  if (v >= 1004) b.U8(j.OrderType).I32(j.OrderID).Str("ignored").Str(j.Remark);
  if (v >= 1005) b.Str("a").Str("b").Str("c").Str(j.MaterialDescription).F64(99.0);
  if (v >= 1006) b.U8(j.UseMaterial);
  if (v >= 1007) b.Str(j.MachineIDs);
  if (v >= 1008) b.Str("ignored");
  // Fields with an upper bound were dropped again in later versions. Writing one a version too
  // long would shift every field after it.
  if (v >= 1009 && v <= 1016) b.U8(1);
  if (v >= 1010) b.Str("Web site - old text");
  if (v >= 1011 && v <= 1023) b.U8(j.OldDecorative);
  if (v >= 1012) b.U8(j.Staff);
  if (v >= 1013) b.U8(j.SOSID).Str(j.Detail);
  if (v >= 1013 && v <= 1022) b.Str("ignored");
  if (v >= 1014) b.Str(j.Summary);
  if (v >= 1015) b.Str(j.Function).U8(j.Allow);
  if (v >= 1016) b.U8(j.Packing);
  if (v >= 1018) b.Str(j.UsedIn);
  if (v >= 1019) b.Str(j.PO).Str(j.Check).U8(j.Payment);
  if (v >= 1020) b.Str(j.Tax);
  if (v >= 1022) b.I32(j.SeenDays).F64(j.SeenTotal).Str(j.PlanCode);
  // The count comes first and then one word per id, so the ids 6 and 4 take 12 bytes.
  if (v >= 1024) {
    b.I32(static_cast<std::int32_t>(j.Decorative.size()));
    for (std::int32_t id : j.Decorative) b.I32(id);
  }
  // The marker came in with 1021 but stays behind the fields of 1022 and 1024, directly before the
  // customer text. The order of the block is therefore not simply the order of the versions.
  if (v >= 1021 && j.Marker) b.I32(-1).U8(j.Permit);
  // Unlike the strings above, which begin with a 32-bit length, this text has no length and runs
  // to the end of the stream. Nothing can follow it as a field of its own.
  b.Text(j.Customer);
  return b;
}

// Starts at 1 because index 0 holds the marker line, so the result has twelve entries.
std::vector<AnsiString> CustomerStrings(CJob& job) {
  std::vector<AnsiString> strings;
  for (int i = 1; i < kCustomerInfoCount; ++i) strings.push_back(job.GetCustomerInfo(i));
  return strings;
}

// Removes the two source-of-sale settings again.
class ScopedSourceOfSale {
public:
  // A null argument leaves that setting unwritten. The destructor deletes both settings in either
  // case, so a value stored before the object was made does not come back.
  ScopedSourceOfSale(const std::int32_t* id, const char* name) {
    TRegistry registry;
    registry.OpenKey(kAppSettingsKey, true);
    if (id != nullptr) registry.WriteInteger(kSourceOfSaleIDSetting, *id);
    if (name != nullptr) registry.WriteString(kSourceOfSaleNameSetting, name);
  }
  ~ScopedSourceOfSale() {
    TRegistry registry;
    if (registry.OpenKey(kAppSettingsKey, false)) {
      registry.DeleteValue(kSourceOfSaleIDSetting);
      registry.DeleteValue(kSourceOfSaleNameSetting);
    }
  }
};

class DesignBlocks : public WorksTest {
protected:
  // Takes the current slots, replaces the plans factory alone and puts them back, so the other
  // slots stay as they were.
  DesignBlocks() {
    TJobSlots slots = GetJobSlots();
    slots.Plans = [this](CJob& job) {
      auto plans = std::make_unique<PlansWithRecord>();
      // The works object a load reads into first has plans of its own.
      if (job.GetShop().GetEditor() == &Editor) {
        // The job owns the plans through the returned unique_ptr; the fixture keeps a plain
        // pointer to reach Days, Cost and Reads. It is replaced whenever the factory makes new
        // plans for the open works.
        Plans = plans.get();
        Made.Plans = plans.get();
      }
      return plans;
    };
    SetJobSlots(std::move(slots));
    InstallDesignFileBlocks();
  }
  // The works go while the members of this class still exist. The factory captured this and writes
  // to Plans, which would be gone by the time the destructor of the base class runs.
  ~DesignBlocks() override { DestroyWorks(); }

  // A fresh job reads the bytes; the design keeps the drawing version given.
  std::uint8_t ReadBlocks(const Bytes& bytes, int drawingVersion = 29) {
    // Starting from a reset job means that whatever a test finds afterwards is either a default or
    // came from the bytes. The tests expect 0 for a good read, 1 for damaged blocks and 3 for a
    // newer one.
    Job().Reset();
    // A new design keeps the figures the customer has seen, the remark and the summary of
    // changes; older blocks do not set them.
    Job().FSeenDeliveryDays = 0;
    Job().FSeenTotal = 0.0;
    Job().GetJobSettingsInfo().OrderRemark.clear();
    Job().GetJobSettingsInfo().ChangesSummary.clear();
    // The blocks do not hold the drawing version themselves, yet the machine count and the second
    // quantity word depend on it, so it has to be set before the read.
    Design().LoadedVersion = drawingVersion;
    TMemoryStream stream(bytes.data);
    const std::uint8_t result = Job().GetBlocks()->Read(stream);
    // Put back so that a later read or write in the same test does not follow the rules of an old
    // drawing section.
    Design().LoadedVersion = 29;
    return result;
  }
  // Gives the part and job blocks without the drawing section in front; WholeDesign gives the
  // sections together.
  std::vector<std::uint8_t> WriteBlocks() {
    TMemoryStream stream;
    Job().GetBlocks()->Write(stream);
    return stream.TakeBytes();
  }
  // A design with every kind of content a file carries.
  void FillSample() {
    AddLine(Design(), 0, mtComment);
    AddLine(Design(), 3, mtComment, 20.0);
    AddLine(Design(), 0, mtMill, 40.0);
    // The machine list follows from the lines, so this comes after the lines are added. Comment
    // and mill lines give the two machines the round trip expects.
    Part().UpdateUsedMachines();
    Part().FRawMaterialCode = 12;
    Part().SetThickness(3.175);
    Part().FTolerance = 5.0;
    Part().FGrainVertical = true;
    CJob& job = Job();
    job.FQuantity = 250;
    job.FExtraCost = 12.5;
    job.FPackingType = kPackInBulk;
    job.FFunctionOfPart = "bracket";
    job.FPartUsedIn = "a robot arm";
    job.FAllowMachineSubstitution = false;
    job.FPermitCopyToClipboard = false;
    job.FSeenDeliveryDays = 9;
    job.FSeenTotal = 345.25;
    job.FPlanCode = "B";
    // The order matters: the ids are kept and written as added, 6 before 4, and the tests compare
    // them in that order.
    job.AddDecorativeItem(6);
    job.AddDecorativeItem(4);
    TJobSettingsInfo& settings = job.GetJobSettingsInfo();
    settings.OrderType = otConsistent;
    settings.OrderID = 1234;
    settings.MachineIDs = "12,14";
    settings.ChangeRecommendedByStaff = true;
    settings.ChangesSummary = "thicker";
    settings.OrderRemark = "rush please";
    settings.RequestedMaterialDescription = "Brass C360";
    settings.UseRequestedMaterial = true;
    settings.CustomerSOSID = 2;
    settings.SourceOfSaleDetail = "cnc.example";
    settings.PONumber = "PO-7";
    settings.CheckNumber = "1001";
    settings.PaymentMethod = 3;
    settings.TaxExemptionReason = "resale";
    const char* strings[] = {"Ann", "Lee", "Lee Tools", "ann@example.com", "555-0100", "1 Main St",
                             "Suite 2", "Springfield", "IL", "U.S.A.", "62701", "spare"};
    // Index 0 is left alone because it is the marker line, which is why string i - 1 goes to index
    // i.
    for (int i = 1; i < kCustomerInfoCount; ++i) job.SetCustomerInfo(i, strings[i - 1]);
    Plans->Days = 12;
    Plans->Cost = 1234.5;
  }

  // Not owned, and null until the factory has made plans for the open works.
  PlansWithRecord* Plans = nullptr;
};

std::vector<std::uint8_t> WholeDesign(CVellworks& works) {
  TMemoryStream stream;
  works.WriteDesign(stream);
  return stream.TakeBytes();
}

}  // namespace

TEST_F(DesignBlocks, ADesignWrittenReadAndWrittenAgainGivesTheSameBytes) {
  FillSample();
  const std::vector<std::uint8_t> first = WholeDesign(Works());

  // Without the reset the checks below would pass on the values FillSample left behind. The
  // quantity of 1 proves that the sample is gone.
  Job().Reset();
  EXPECT_EQ(Job().FQuantity, 1);
  Plans->Days = 0;
  TMemoryStream stream(first);
  ASSERT_EQ(Works().ReadDesign(stream), 0);

  CJob& job = Job();
  EXPECT_EQ(job.FQuantity, 250);
  EXPECT_EQ(job.GetJobSettingsInfo().MachineIDs, "12,14");
  EXPECT_EQ(job.GetJobSettingsInfo().CustomerSOSID, 2);
  EXPECT_THAT(job.FDecorativeItemIDs, ElementsAre(6, 4));
  EXPECT_FALSE(job.FPermitCopyToClipboard);
  EXPECT_EQ(job.GetCustomerInfo(4), "ann@example.com");
  EXPECT_EQ(job.GetCustomerInfo(12), "spare");
  EXPECT_EQ(Plans->Days, 12);
  EXPECT_EQ(Part().FRawMaterialCode, 12);
  EXPECT_DOUBLE_EQ(Part().GetThickness(), 3.175);
  EXPECT_TRUE(Part().FGrainVertical);
  EXPECT_EQ(Part().GetMachinesCount(), 2);

  // Comparing a second writing covers every stored field, also those without a check of their own
  // above.
  EXPECT_EQ(WholeDesign(Works()), first);
}

TEST_F(DesignBlocks, APartWithoutMachinesWrites29Bytes) {
  Part().FRawMaterialCode = 7;
  Part().SetThickness(2.5);
  Part().FGrainVertical = true;
  TMemoryStream stream;
  Part().WritePartBlock(stream);
  // The sum is 4 + 4 + 4 + 8 + 8 + 1 = 29. The tolerance was not set here, so its 10.0 is the
  // default of a part.
  EXPECT_EQ(stream.Bytes(), Bytes().I32(1003).I32(0).I32(7).F64(2.5).F64(10.0).U8(1).data);
  EXPECT_EQ(stream.GetSize(), 29);
}

TEST_F(DesignBlocks, PartBlocksOfEveryVersion) {
  // Each block lists the comment machine and the mill (a fabrication machine's settings block:
  // version 1001 and two accuracies); the design has comment lines only.
  const Bytes machines =
      Bytes().I32(2).U8(mtComment).I32(1001).F64(0.1).F64(0.2).U8(mtMill).I32(1001).F64(0.25).F64(0.5);
  // Each older version ends one field earlier: 1002 has no grain, 1001 no tolerance either, and
  // the unversioned block stops after the machines. The expected columns show the defaults that
  // stand in: false, 10.0, and -1 for a material code.
  const struct {
    int Version;
    Bytes Block;
    std::int32_t MaterialCode, Raw;
    double Thickness, Tolerance;
    bool Grain;
  } cases[] = {
      {1003, Bytes().I32(1003).Append(machines).I32(12).F64(3.0).F64(5.0).U8(1), -1, 12, 3.0, 5.0, true},
      {1002, Bytes().I32(1002).Append(machines).I32(12).F64(3.0).F64(5.0), -1, 12, 3.0, 5.0, false},
      {1001, Bytes().I32(1001).Append(machines).I32(12).F64(3.0), -1, 12, 3.0, 10.0, false},
      // No version: the first word is the machine material code.
      {1000, Bytes().I32(5).Append(machines), 5, -1, 0.0, 10.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Version);
    Job().Reset();
    AddLine(Design(), 0, mtComment);
    // Four more bytes follow the block, so a reader that goes on too far would succeed in reading
    // them and be caught by the position check instead of by the end of the stream. The block is
    // copied first because Append changes the object it is called on.
    TMemoryStream stream(Bytes(c.Block).Append(Bytes().I32(0x7E7E7E7E)).data);
    ASSERT_EQ(Part().ReadPartBlock(stream), 0);
    // The machines take 4 + 2 * 21 = 46 bytes, so the position is 71 for version 1003 and 50 for
    // the unversioned block.
    EXPECT_EQ(stream.GetPosition(), static_cast<std::int64_t>(c.Block.Size()));
    EXPECT_EQ(Part().GetMachineMaterialCode(), c.MaterialCode);
    EXPECT_EQ(Part().FRawMaterialCode, c.Raw);
    EXPECT_DOUBLE_EQ(Part().GetThickness(), c.Thickness);
    EXPECT_DOUBLE_EQ(Part().FTolerance, c.Tolerance);
    EXPECT_EQ(Part().FGrainVertical, c.Grain);
    // The machines are those with lines: the mill is gone, its settings were read all the same.
    ASSERT_EQ(Part().GetMachinesCount(), 1);
    EXPECT_EQ(Part().GetMachine(0)->GetMTT(), mtComment);
    EXPECT_DOUBLE_EQ(Machine<CFabricationMachine>(mtMill).FFaceChangeAccuracy, 0.5);
  }
}

TEST_F(DesignBlocks, OldDrawingSectionsCarryNoMachineRecords) {
  // Both ends of the range without a machine count. Version 10 also lacks the second quantity
  // word, while 16 has it.
  for (int drawing : {10, 16}) {
    SCOPED_TRACE(drawing);
    // The 33 stands directly after the version, where a newer drawing section has its machine
    // count, and must be taken as the raw material code.
    const Bytes block = Bytes().I32(1001).I32(33).F64(1.5);
    ASSERT_EQ(ReadBlocks(Bytes(block).Append(JobBlock(1024, JobValues{}, drawing)), drawing), 0);
    EXPECT_EQ(Part().FRawMaterialCode, 33);
    EXPECT_DOUBLE_EQ(Part().GetThickness(), 1.5);
    EXPECT_EQ(Job().FQuantity, 250);
    EXPECT_EQ(Job().GetCustomerInfo(1), "Ann");
  }
  // From 17 on the machine count is there again: 33 machines cannot be read.
  EXPECT_EQ(ReadBlocks(Bytes().I32(1001).I32(33).F64(1.5).Append(JobBlock(1024, JobValues{})), 17), 1);
}

TEST_F(DesignBlocks, AMachineCodeWithoutAKindFailsAndReadsNothingAfterIt) {
  // The length of a settings block depends on the kind of machine, so after an unknown code the
  // reader cannot know where the next field begins.
  const Bytes block = Bytes().I32(1003).I32(1).U8(200).I32(1001).I32(12).F64(3.0).F64(5.0).U8(1);
  EXPECT_EQ(ReadBlocks(Bytes(block).Append(JobBlock(1024, JobValues{}))), 1);
  // Both -1 and the quantity of 1 below are the values of a reset job, which shows that the fields
  // behind the bad code were left unread.
  EXPECT_EQ(Part().FRawMaterialCode, -1);
  EXPECT_EQ(Job().FQuantity, 1);
}

TEST_F(DesignBlocks, JobBlocksOfEveryVersion) {
  const JobValues j;
  // Version 12 lies in both ranges, so its blocks have neither the machine count nor the second
  // quantity word, while 29 has both. With 25 block versions this makes 50 reads.
  for (int drawing : {29, 12}) {
    for (int v = 1000; v <= 1024; ++v) {
      SCOPED_TRACE(std::to_string(v) + " in a drawing section of version " + std::to_string(drawing));
      ASSERT_EQ(ReadBlocks(EmptyPartBlock(drawing).Append(JobBlock(v, j, drawing)), drawing), 0);
      const CJob& job = Job();
      const TJobSettingsInfo& s = Job().GetJobSettingsInfo();
      // Blocks before 1003 hold one plain word here, and passing it to the plan reader would take
      // the following fields for a record.
      EXPECT_EQ(Plans->Reads, v >= 1003 ? 1 : 0);
      if (v >= 1003) {
        EXPECT_EQ(Plans->Days, 12);
      }
      // Back to 0 for the next version, since the check above expects exactly one read per block.
      Plans->Reads = 0;
      EXPECT_EQ(job.FQuantity, 250);
      EXPECT_EQ(job.FExtraCost, v >= 1001 ? 12.5 : 0.0);
      EXPECT_EQ(job.FIsOrderCopy, v >= 1002);
      EXPECT_EQ(s.OrderType, v >= 1004 ? otConsistent : otStandard);
      EXPECT_EQ(s.OrderID, v >= 1004 ? 1234 : 0);
      EXPECT_EQ(s.OrderRemark, v >= 1004 ? "rush please" : "");
      EXPECT_EQ(s.RequestedMaterialDescription, v >= 1005 ? "Brass C360" : "");
      EXPECT_EQ(s.UseRequestedMaterial, v >= 1006);
      EXPECT_EQ(s.MachineIDs, v >= 1007 ? "12,14" : "");
      EXPECT_EQ(s.ChangeRecommendedByStaff, v >= 1012);
      EXPECT_EQ(s.CustomerSOSID, v >= 1013 ? 2 : sosNotGiven);
      EXPECT_EQ(s.SourceOfSaleDetail, v >= 1013 ? "cnc.example" : "");
      EXPECT_EQ(s.ChangesSummary, v >= 1014 ? "thicker" : "");
      EXPECT_EQ(job.FFunctionOfPart, v >= 1015 ? "bracket" : "");
      // The block stores 0, so the permission is off from 1015 on; before that the default, on,
      // remains. The clipboard permission below works the same way from 1021.
      EXPECT_EQ(job.FAllowMachineSubstitution, v < 1015);
      EXPECT_EQ(job.FPackingType, v >= 1016 ? kPackInBulk : kWrapEachPart);
      EXPECT_EQ(job.FPartUsedIn, v >= 1018 ? "a robot arm" : "");
      EXPECT_EQ(s.PONumber, v >= 1019 ? "PO-7" : "");
      EXPECT_EQ(s.CheckNumber, v >= 1019 ? "1001" : "");
      EXPECT_EQ(s.PaymentMethod, v >= 1019 ? 3 : 0);
      EXPECT_EQ(s.TaxExemptionReason, v >= 1020 ? "resale" : "");
      EXPECT_EQ(job.FSeenDeliveryDays, v >= 1022 ? 9 : 0);
      EXPECT_EQ(job.FSeenTotal, v >= 1022 ? 345.25 : 0.0);
      EXPECT_EQ(job.FPlanCode, v >= 1022 ? "B" : "C");
      if (v >= 1024) {
        EXPECT_THAT(job.FDecorativeItemIDs, ElementsAre(6, 4));
      } else {
        // The old flag of 1011 to 1023 is 0 in these blocks, so it adds no ids.
        EXPECT_THAT(job.FDecorativeItemIDs, IsEmpty());
      }
      EXPECT_EQ(job.FPermitCopyToClipboard, v < 1021);
      EXPECT_THAT(CustomerStrings(Job()),
                  ElementsAre("Ann", "Lee", "Lee Tools", "ann@example.com", "555-0100", "1 Main St", "Suite 2",
                              "Springfield", "IL", "U.S.A.", "62701", "spare"));
      EXPECT_EQ(job.GetCustomerInfo(0), kCustomerInfoMarker);
    }
  }
}

// The value 5 is at most 1000, so it cannot be a version. The quantity still comes out right only
// if that word was used up as the old plan value and not skipped or read twice.
TEST_F(DesignBlocks, AFirstWordOf5IsTheOldPlanValueOfAnUnversionedBlock) {
  JobValues j;
  j.OldPlan = 5;
  ASSERT_EQ(ReadBlocks(EmptyPartBlock().Append(JobBlock(1000, j))), 0);
  EXPECT_EQ(Plans->Reads, 0);
  EXPECT_EQ(Job().FQuantity, 250);
}

TEST_F(DesignBlocks, ValuesOutOfRangeAreRepaired) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each case changes one value of a good block and expects the read to succeed with the value
  // repaired. The limits are tested from both sides: an extra cost of 1e30 is kept while 1e31
  // becomes 0, and a quantity of 2000000 is cut to 1000000 while -5 becomes 0.
  const struct {
    const char* What;
    // Chosen so that the changed field exists in the block; the old decorative flag, for example,
    // is written up to 1023 only.
    int Version;
    std::function<void(JobValues&)> Change;
    std::function<void(CJob&)> Check;
  } cases[] = {
      {"packing 7", 1016, [](JobValues& j) { j.Packing = 7; },
       [](CJob& job) { EXPECT_EQ(job.FPackingType, kWrapStacks); }},
      {"extra cost 1e31", 1024, [](JobValues& j) { j.Extra = 1e31; }, [](CJob& job) { EXPECT_EQ(job.FExtraCost, 0.0); }},
      {"extra cost -1e31", 1024, [](JobValues& j) { j.Extra = -1e31; },
       [](CJob& job) { EXPECT_EQ(job.FExtraCost, 0.0); }},
      {"extra cost NaN", 1024, [nan](JobValues& j) { j.Extra = nan; }, [](CJob& job) { EXPECT_EQ(job.FExtraCost, 0.0); }},
      {"extra cost 1e30", 1024, [](JobValues& j) { j.Extra = 1e30; },
       [](CJob& job) { EXPECT_EQ(job.FExtraCost, 1e30); }},
      {"quantity above a million", 1024, [](JobValues& j) { j.Quantity = 2000000; },
       [](CJob& job) { EXPECT_EQ(job.FQuantity, 1000000); }},
      {"negative quantity", 1024, [](JobValues& j) { j.Quantity = -5; }, [](CJob& job) { EXPECT_EQ(job.FQuantity, 0); }},
      {"source of sale not given", 1013, [](JobValues& j) { j.SOSID = 0xFF; },
       [](CJob& job) { EXPECT_EQ(job.GetJobSettingsInfo().CustomerSOSID, -1); }},
      {"unknown and repeated decorative ids", 1024, [](JobValues& j) { j.Decorative = {6, 99, 6, 4}; },
       [](CJob& job) { EXPECT_THAT(job.FDecorativeItemIDs, ElementsAre(6, 4)); }},
      {"old decorative flag", 1020, [](JobValues& j) { j.OldDecorative = 1; },
       [](CJob& job) { EXPECT_THAT(job.FDecorativeItemIDs, ElementsAre(4, 5, 6)); }},
      {"old decorative flag of 1023", 1023, [](JobValues& j) { j.OldDecorative = 1; },
       [](CJob& job) { EXPECT_THAT(job.FDecorativeItemIDs, ElementsAre(4, 5, 6)); }},
      {"no clipboard marker", 1021, [](JobValues& j) { j.Marker = false; },
       [](CJob& job) {
         // The word after the decorative field is not -1 here but the first four letters of the
         // customer text. The permission keeps its default and the text is still split into its
         // lines correctly.
         EXPECT_TRUE(job.FPermitCopyToClipboard);
         EXPECT_EQ(job.GetCustomerInfo(1), "Ann");
       }},
      {"five customer lines", 1024, [](JobValues& j) { j.Customer = "X\r\nA\r\nB\r\nC\r\nD\r\n"; },
       [](CJob& job) {
         // The first line is dropped as the marker line whatever it says, here X. The four lines
         // after it fill indexes 1 to 4 and the rest are empty.
         EXPECT_THAT(CustomerStrings(job), ElementsAre("A", "B", "C", "D", "", "", "", "", "", "", "", ""));
       }},
      {"no customer text", 1024, [](JobValues& j) { j.Customer.clear(); },
       [](CJob& job) { EXPECT_THAT(CustomerStrings(job), ElementsAre("", "", "", "", "", "", "", "", "", "", "", "")); }},
      {"lines ended by CR, LF, nothing, then a NUL", 1024,
       [](JobValues& j) { j.Customer = std::string("X\rA\nB\r\nC\0D\r\n", 13); },
       [](CJob& job) {
         // CR, LF and CR LF each end one line, and the NUL ends the text, so C counts without a
         // line end and D is not read. The string is built with an explicit length because it
         // would otherwise stop at the NUL.
         EXPECT_THAT(CustomerStrings(job), ElementsAre("A", "B", "C", "", "", "", "", "", "", "", "", ""));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    JobValues j;
    c.Change(j);
    ASSERT_EQ(ReadBlocks(EmptyPartBlock().Append(JobBlock(c.Version, j))), 0);
    c.Check(Job());
  }
}

TEST_F(DesignBlocks, TheRememberedSourceOfSaleFillsWhatTheBlockLacks) {
  // The block gives neither an id nor a detail, so both come from the settings: 3 and its name.
  // The settings stay in place for the second read, where the 2 of the block must win over them.
  const std::int32_t stored = 3;
  ScopedSourceOfSale settings(&stored, "Fine Woodworking");
  JobValues j;
  j.SOSID = 0xFF;
  j.Detail.clear();
  ASSERT_EQ(ReadBlocks(EmptyPartBlock().Append(JobBlock(1013, j))), 0);
  EXPECT_EQ(Job().GetJobSettingsInfo().CustomerSOSID, 3);
  EXPECT_EQ(Job().GetJobSettingsInfo().SourceOfSaleDetail, "Fine Woodworking");
  // A source given in the block stays.
  ASSERT_EQ(ReadBlocks(EmptyPartBlock().Append(JobBlock(1013, JobValues{}))), 0);
  EXPECT_EQ(Job().GetJobSettingsInfo().CustomerSOSID, 2);
  EXPECT_EQ(Job().GetJobSettingsInfo().SourceOfSaleDetail, "cnc.example");
}

TEST_F(DesignBlocks, NewerBlocksAreNotRead) {
  // 1025 is one above the newest job block. The 42 behind it must not reach the job, and the zero
  // plan reads below show that the reader stopped at the version word.
  const Bytes block = EmptyPartBlock().I32(1025).I32(42);
  EXPECT_EQ(ReadBlocks(block), 3);
  EXPECT_EQ(Plans->Reads, 0);
  EXPECT_EQ(Job().FQuantity, 1);
  // The stored plan's own answer for a newer record passes on.
  const Bytes newerPlan = EmptyPartBlock().I32(1024).I32(1008);
  EXPECT_EQ(ReadBlocks(newerPlan), 3);
}

TEST_F(DesignBlocks, DamagedBlocksFailWithoutCrashOrHugeAllocation) {
  FillSample();
  // Written before the first ReadBlocks, which resets the job. The length of the customer text is
  // taken from the job for the same reason.
  const std::vector<std::uint8_t> whole = WriteBlocks();
  // Every cut before the customer text (which runs to the end and may be any length) fails.
  std::size_t customer = 0;
  // Two bytes more per string for its CR LF, with the marker line at index 0 counted as well.
  for (int i = 0; i < kCustomerInfoCount; ++i) customer += Job().GetCustomerInfo(i).size() + 2;
  const std::size_t end = whole.size() - customer;
  // Starts at 1 because nothing at all after the drawing section is a valid design. A cut exactly
  // between the part block and the job block is among those that must fail.
  for (std::size_t cut = 1; cut < end; ++cut) {
    Bytes part;
    part.data.assign(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    ASSERT_EQ(ReadBlocks(part), 1) << "cut at " << cut;
  }

  // The largest signed 32-bit value, 2147483647. Used as a count or a length it has to be refused
  // before memory is set aside for it.
  const std::int32_t huge = 0x7FFFFFFF;
  const struct {
    const char* What;
    Bytes Block;
  } damaged[] = {
      {"machine count", Bytes().I32(1003).I32(huge).U8(mtComment).I32(1001)},
      {"negative machine count", Bytes().I32(1003).I32(-1).I32(12)},
      {"string length", EmptyPartBlock().I32(1024).I32(1007).I32(0).F64(0).I32(0).I32(0).I32(1).I32(0).F64(0).U8(0)
                            .U8(0).I32(0).I32(huge).Text("x")},
      {"negative string length",
       EmptyPartBlock().I32(1024).I32(1007).I32(0).F64(0).I32(0).I32(0).I32(1).I32(0).F64(0).U8(0).U8(0).I32(0).I32(-4)},
  };
  for (const auto& c : damaged) EXPECT_EQ(ReadBlocks(c.Block), 1) << c.What;

  // A decorative count the stream cannot hold.
  JobValues j;
  j.Decorative.clear();
  Bytes block = EmptyPartBlock().Append(JobBlock(1024, j));
  // Counted back from the end: the customer text, then 5 bytes for the marker word and the permit
  // byte, then the 4 bytes of the count itself. This holds because the list is empty and no ids
  // stand between.
  const std::size_t countAt = block.Size() - j.Customer.size() - 5 - 4;
  std::memcpy(&block.data[countAt], &huge, 4);
  EXPECT_EQ(ReadBlocks(block), 1);
}

TEST_F(DesignBlocks, AJobWithoutPlansStoresTheEmptyPlan) {
  TJobSlots slots = GetJobSlots();
  // An empty factory leaves the job without plans, yet the writer must still put a plan record in
  // the block, or every field after it would be read from the wrong place.
  slots.Plans = nullptr;
  SetJobSlots(std::move(slots));
  ASSERT_EQ(Job().GetPlans(), nullptr);
  const std::vector<std::uint8_t> bytes = WriteBlocks();
  const Bytes expected = EmptyPartBlock().I32(1024).I32(1007).I32(0).F64(0.0).I32(0).I32(0);
  ASSERT_GE(bytes.size(), expected.Size());
  EXPECT_TRUE(std::equal(expected.data.begin(), expected.data.end(), bytes.begin()));
  Bytes again;
  again.data = bytes;
  EXPECT_EQ(ReadBlocks(again), 0);
  // A record of plan entries cannot be matched to a job without records.
  EXPECT_EQ(ReadBlocks(EmptyPartBlock().Append(JobBlock(1024, JobValues{})).I32(0)), 0);
  // The count of 1 announces one plan entry, and that alone makes the difference to the record
  // accepted above.
  Bytes entries = EmptyPartBlock().I32(1024).I32(1007).I32(3).F64(9.0).I32(1).I32(5).U8(2).Str("42").U8(0).I32(0);
  EXPECT_EQ(ReadBlocks(entries), 1);
}

TEST_F(DesignBlocks, ADesignOfTheDrawingSectionAloneOpensWithDefaults) {
  price_test::TempFolder dir;
  AddLine(Design(), 0, mtComment);
  const std::string path = dir.File("drawing-only.zov");
  // Saves through the design and not through the works, which writes the drawing section without
  // the part and job blocks.
  ASSERT_TRUE(Design().SaveToFile(path));
  // Set after saving, so the quantity of 1 below shows that the load put the default in place and
  // did not keep the open value.
  Job().FQuantity = 40;
  ASSERT_TRUE(Works().LoadDesign(path));
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_EQ(Job().FQuantity, 1);
  EXPECT_EQ(Design().GetContainer(0)->GetGraphObjCount(), 1);
}

// A file that cannot be read whole, wherever it fails (the drawing section, the part block, the
// stored plan, the job block, a newer block, a line of a machine type no line has), leaves the
// open design, its quantity, remark, e-mail, decorative items and modified mark exactly as they
// were; a later save writes the open design, and the good file still opens.
TEST_F(DesignBlocks, AFileThatCannotBeReadWholeLeavesTheOpenDesignAsItWas) {
  price_test::TempFolder dir;
  FillSample();
  const std::string goodPath = dir.File("good.zov");
  ASSERT_TRUE(Works().SaveDesign(goodPath));
  const std::string good = price_test::ReadFile(goodPath);
  TMemoryStream drawing;
  // Saved a second time only for its length. The good file starts with the same drawing section,
  // so the lengths of the two sections give the places to cut. This has to happen while the job
  // still holds the sample.
  Design().SaveToStream(&drawing, true);
  TMemoryStream partBlock;
  Part().WritePartBlock(partBlock);
  const std::size_t drawingEnd = static_cast<std::size_t>(drawing.GetSize());
  // The last 4 skip the version word of the job block, so planAt is the start of the plan record
  // and planAt - 4 that version word.
  const std::size_t planAt = drawingEnd + static_cast<std::size_t>(partBlock.GetSize()) + 4;
  std::size_t customer = 0;
  for (int i = 0; i < kCustomerInfoCount; ++i) customer += Job().GetCustomerInfo(i).size() + 2;
  std::string newer = good;
  const std::int32_t newerVersion = kJobBlockVersion + 1;
  std::memcpy(&newer[planAt - 4], &newerVersion, 4);

  // A line whose machine type byte reads 23: the one byte in which a laser line and a
  // waterjet line differ.
  Job().Reset();
  CStraight* line = AddLine(Design(), 0, mtLaserCutter);
  const std::int32_t lineIdent = line->GetIdent();
  TMemoryStream laser, waterjet;
  Design().SaveToStream(&laser, true);
  line->SetLineMachineTool(mtWaterJet);
  Design().SaveToStream(&waterjet, true);
  std::vector<std::size_t> differ;
  // Finds the offset of the machine type without knowing the layout of a line record: the same
  // line is saved twice and only its type differs. The check for exactly one difference guards
  // against patching some other byte.
  for (std::size_t i = 0; i < laser.Bytes().size(); ++i)
    if (laser.Bytes()[i] != waterjet.Bytes()[i]) differ.push_back(i);
  ASSERT_EQ(differ.size(), 1u);
  std::string type23(laser.Bytes().begin(), laser.Bytes().end());
  type23[differ[0]] = 23;

  // The open design.
  Job().Reset();
  AddLine(Design(), 0, mtComment, 77.0);
  // These values differ both from the good file and from a reset job, so a load that half
  // succeeded and a load that merely cleared the design would each be noticed.
  Job().FQuantity = 40;
  Job().GetJobSettingsInfo().OrderRemark = "the open one";
  Job().SetCustomerInfo(ciEmail, "open@example.com");
  Job().AddDecorativeItem(5);
  Works().MarkModified();
  const std::vector<std::uint8_t> open = WholeDesign(Works());

  // The cuts fall inside a field on purpose. For the job block, 12 bytes before the customer text
  // are the permit byte, the marker word and 7 of the 8 bytes of the two decorative ids, so one
  // byte of the first id is left.
  const struct {
    const char* What;
    std::string Bytes;
    const char* Message;  // the start of the message
  } cases[] = {
      {"cut in the drawing section", good.substr(0, drawingEnd / 2), "Error loading design.\n\nThe design file is damaged"},
      {"cut in the part block", good.substr(0, drawingEnd + 10), "Error loading design."},
      {"cut in the stored plan", good.substr(0, planAt + 6), "Error loading design."},
      {"cut in the job block", good.substr(0, good.size() - customer - 12), "Error loading design."},
      {"a newer job block", newer, "This design was created with a newer version of the software."},
      {"a line of machine type 23", type23,
       "Error loading design.\n\nThe design file is damaged or incomplete: Damaged line record: machine type 23 (line "},
  };
  // The case with type 23 has to stay last, because the check after the loop looks at the message
  // the last load left in Dialogs.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string path = dir.File("bad.zov");
    price_test::WriteFile(path, c.Bytes);
    Dialogs.Messages.clear();
    // Compared again after the failed load: the editor must not be bound, loaded or cleared, since
    // the design it shows has not changed.
    const int binds = Editor.Binds, loads = Editor.Loads, clears = Editor.Clears;
    EXPECT_FALSE(Works().LoadDesign(path));
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_THAT(Dialogs.Messages[0].second, ::testing::StartsWith(c.Message));
    // Covers all that a save would write; the single checks below name the field when something is
    // lost.
    EXPECT_EQ(WholeDesign(Works()), open);
    EXPECT_EQ(Job().FQuantity, 40);
    EXPECT_EQ(Job().GetJobSettingsInfo().OrderRemark, "the open one");
    EXPECT_EQ(Job().GetCustomerInfo(ciEmail), "open@example.com");
    EXPECT_THAT(Job().FDecorativeItemIDs, ElementsAre(5));
    EXPECT_TRUE(Works().IsModified());
    EXPECT_EQ(Editor.Binds, binds);
    EXPECT_EQ(Editor.Loads, loads);
    EXPECT_EQ(Editor.Clears, clears);
  }
  // The line and its view are named.
  EXPECT_THAT(Dialogs.Messages[0].second,
              ::testing::EndsWith("(line " + std::to_string(lineIdent) + " of the Top view)"));

  // A later save writes the open design.
  const std::string saved = dir.File("saved.zov");
  ASSERT_TRUE(Works().SaveDesign(saved));
  const std::string savedBytes = price_test::ReadFile(saved);
  EXPECT_EQ(std::vector<std::uint8_t>(savedBytes.begin(), savedBytes.end()), open);

  // The good file opens in full.
  ASSERT_TRUE(Works().LoadDesign(goodPath));
  EXPECT_EQ(Job().FQuantity, 250);
  EXPECT_EQ(Job().GetCustomerInfo(ciEmail), "ann@example.com");
  EXPECT_THAT(Job().FDecorativeItemIDs, ElementsAre(6, 4));
  EXPECT_EQ(Plans->Days, 12);
  EXPECT_FALSE(Works().IsModified());
}

TEST_F(DesignBlocks, Python3ReadsTheBlocksFieldByField) {
  FillSample();
  price_test::TempFolder dir;
  const std::string path = dir.File("sample.zov");
  ASSERT_TRUE(Works().SaveDesign(path));
  // Needed for its size, which the script gets as its second argument because the blocks begin
  // right after the drawing section.
  TMemoryStream drawing;
  Design().SaveToStream(&drawing, true);

  // The error output is joined to the normal output, so a failure of the script appears in the
  // message of the check on pclose.
  const std::string command = "/usr/bin/python3 " TESS_SOURCE_DIR "/tests/jobs/design_blocks_check.py " + path + " " +
                              std::to_string(drawing.GetSize()) + " 14:20,0:20 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string answer;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) answer += buffer;
  // Called after the output is read to its end. The result is 0 only when the command ended
  // normally with exit code 0.
  ASSERT_EQ(pclose(pipe), 0) << answer;

  // What the job holds, in the decoder's words.
  CJob& job = Job();
  const TJobSettingsInfo& s = job.GetJobSettingsInfo();
  AnsiString machines;
  for (int i = 0; i < Part().GetMachinesCount(); ++i)
    machines += (i ? "," : "") + std::to_string(Part().GetMachine(i)->GetMTT());
  AnsiString customer;
  for (int i = 0; i < kCustomerInfoCount; ++i) customer += (i ? "|" : "") + job.GetCustomerInfo(i);
  // Spelled out by hand where possible, so a mistake shared by our reader and writer still shows.
  // The items known only by a number are the ones JobBlock fills with text such as "ignored" or
  // with 99.0; our writer leaves them empty or 0.
  const std::vector<std::string> expected = {
      "part.version=1003", "part.machines=" + machines, "part.raw=12",
      "part.thickness=" + PriceFileFloatToStr(3.175), "part.tolerance=5", "part.grain=1", "job.version=1024",
      "plan.version=1007", "plan.days=12", "plan.cost=1234.5", "plan.records=0", "plan.legs=0", "quantity=250",
      "second=0", "extra=12.5", "ordercopy=0", "ordertype=2", "orderid=1234", "item10=", "remark=" + s.OrderRemark,
      "item12=||", "material=Brass C360", "item14=0", "usematerial=1", "machineids=12,14", "item17=",
      "sostext=" + s.GetSourceOfSaleText(), "staff=1", "sosid=2", "detail=cnc.example", "summary=thicker",
      "function=bracket", "allow=0", "packing=2", "usedin=a robot arm", "po=PO-7", "check=1001", "payment=3",
      "tax=resale", "seendays=9", "seentotal=345.25", "plancode=B", "decorative=6,4", "marker=-1", "permit=0",
      "customer=" + customer};
  std::string joined;
  for (const std::string& line : expected) joined += line + "\n";
  // One comparison of the whole text, so a missing, additional or misplaced field fails just as a
  // wrong value does.
  EXPECT_EQ(answer, joined);
}
