// The plan's two stored forms: its block in the design file and its keys in the order
// information file; and the machines' quality text the order file carries.
#include <algorithm>
#include <string>

#include "experts/expert_error.h"
#include "foundation/assertion.h"
#include "foundation/crypt_ini.h"
#include "foundation/streams.h"
#include "foundation/units.h"
#include "jobs/job.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/record_binding.h"
#include "jobs/single_fab_record.h"
#include "machines/machine_specification.h"
#include "machines/machine_tool.h"
#include "machines/tool_machine.h"
#include "shipping/delivery_time.h"
#include "shipping/order_schedule.h"
#include "shipping/packing_cost.h"
#include "shipping/shipping_box.h"

namespace {

// What a block needs at least for each entry: a record of version 1002 (fabricator ID and the
// dropped word), and a leg's version word.
constexpr std::int64_t kMinRecordEntryBytes = 8;
constexpr std::int64_t kMinLegBytes = 4;
// Size of one entry in a version 1001 block, which ReadBlock steps over without reading its
// fields.
constexpr std::int64_t kOldEntryBytes = 24;

// Reads an entry count and checks it against the bytes left before a caller loops or seeks by it.
// With 100 bytes left and 8 per entry, 12 passes and 13 throws, as does a negative count. The
// EReadError ends up as kPlanReadError in ReadFromStream. The minimum must be above zero because
// it is a divisor.
std::int32_t ReadCount(TStream& stream, std::int64_t minEntryBytes) {
  const auto count = stream.ReadValue<std::int32_t>();
  if (count < 0 || count > stream.Remaining() / minEntryBytes) throw EReadError("Stream read error");
  return count;
}

// Values the user or a machine gives stay on their line: a line break would start a new key or
// section in the order file.
AnsiString SingleLine(AnsiString text) {
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

AnsiString Num(double value) { return PriceFileFloatToStr(value); }
AnsiString Int(std::int32_t value) { return std::to_string(value); }

// Restores the length formatter's unit setting however the quality text ends.
class ShowUnitsScope {
public:
  // The old setting is saved in the initializer, before the body switches units on; the other way
  // round the destructor would restore the wrong value.
  ShowUnitsScope() : FPrevious(ShowUnitsSetting.load()) { SetShowUnitsSetting(true); }
  ~ShowUnitsScope() { SetShowUnitsSetting(FPrevious); }
  ShowUnitsScope(const ShowUnitsScope&) = delete;
  ShowUnitsScope& operator=(const ShowUnitsScope&) = delete;

private:
  bool FPrevious;
};

}  // namespace

// ---------------------------------------------------------------- design file

void CManufacturingPlan::WriteToStream(TStream& stream) {
  // The order and width of the fields from here on must match what ReadBlock expects for
  // kPlanBlockVersion. A changed layout needs a higher version number and a branch in ReadBlock,
  // or blocks already stored would be misread.
  stream.WriteValue<std::int32_t>(kPlanBlockVersion);
  stream.WriteValue<std::int32_t>(OrderCost.DeliveryTime);
  stream.WriteValue<double>(OrderCost.GrandTotal);
  stream.WriteValue<std::int32_t>(GetSFRsCount());
  for (const auto& record : FSFRsList) {
    stream.WriteValue<std::int32_t>(record->GetFabID());
    stream.WriteValue<std::uint8_t>(record->GetMachineTypeID());
    // This text is what ReadBlock uses to find the record again; the machine type written before
    // it is read back but plays no part in the lookup from version 1005 on.
    WriteStringToStream(record->GetMachineText(), stream);
    stream.WriteValue<std::uint8_t>(record->IsRush() ? 1 : 0);
  }
  stream.WriteValue<std::int32_t>(GetShippingsCount());
  // Legs follow one another with no length in front, so a reader can reach the next leg only by
  // loading the one before it.
  for (const auto& leg : FShippingsList) leg->SaveToStream(stream);
}

std::uint8_t CManufacturingPlan::ReadFromStream(TStream& stream) {
  std::int32_t version = 0;
  try {
    version = stream.ReadValue<std::int32_t>();
  } catch (const EReadError&) {
    return kPlanReadError;
  }
  // Both version checks come before anything in the plan changes, so these two results leave its
  // records, legs and totals as they were.
  if (version > kPlanBlockVersion) return kPlanReadNewer;
  if (version < kPlanBlockFirstVersion) return kPlanReadTooOld;
  // ReadBlock overwrites these two totals before it reaches the records, so they are kept here for
  // a read that fails later.
  const std::int32_t delivery = OrderCost.DeliveryTime;
  const double cost = OrderCost.GrandTotal;
  std::uint8_t result = kPlanReadError;
  try {
    result = ReadBlock(stream, version);
  } catch (const EReadError&) {
    result = kPlanReadError;
  }
  if (result != kPlanReadOk) {
    // A half plan must not pass for the stored one.
    Clear();
    // Clear drops records and legs but not OrderCost, so the totals from before the read are put
    // back by hand.
    OrderCost.DeliveryTime = delivery;
    OrderCost.GrandTotal = cost;
  }
  return result;
}

std::uint8_t CManufacturingPlan::ReadBlock(TStream& stream, std::int32_t version) {
  // Version 1001 entries are not converted: the block is skipped and the read succeeds with
  // nothing added. A count of 3 moves the stream on by 72 bytes, to the end of the block, so
  // whatever follows it can still be read. The count is widened to 64 bits before the
  // multiplication so that the product cannot overflow.
  if (version == 1001) {
    stream.ReadValue<double>();
    stream.ReadValue<double>();
    const std::int32_t count = ReadCount(stream, kOldEntryBytes);
    stream.Seek(static_cast<std::int64_t>(count) * kOldEntryBytes, soFromCurrent);
    return kPlanReadOk;
  }
  const auto delivery = stream.ReadValue<std::int32_t>();
  const auto cost = stream.ReadValue<double>();
  OrderCost.DeliveryTime = delivery;
  OrderCost.GrandTotal = cost;
  // Version 1002 has two four-byte words per record, 8 bytes; version 1003 adds the machine type
  // byte, making 9.
  const std::int32_t records = ReadCount(stream, version == 1002 ? kMinRecordEntryBytes : kMinRecordEntryBytes + 1);
  for (std::int32_t i = 0; i < records; ++i) {
    const auto fabID = stream.ReadValue<std::int32_t>();
    // Blocks up to version 1005 hold an extra word here. Its value is dropped, but it has to be
    // read to keep the following fields aligned.
    if (version <= 1005) stream.ReadValue<std::int32_t>();
    // Version 1002 stored no machine type, so its records are looked up as type 1.
    const std::uint8_t mti = version >= 1003 ? stream.ReadValue<std::uint8_t>() : 1;
    CSingleFabRecord* found = nullptr;
    // Older blocks identify a record by machine type and fabricator ID, later ones by machine
    // text. From version 1005 on, the fabricator ID is read only to move past it.
    if (version <= 1004) {
      found = FMultipleFabsManager != nullptr ? FMultipleFabsManager->FindSFR(mti, fabID) : nullptr;
    } else {
      const AnsiString text = ReadStringFromStream(stream);
      found = FMultipleFabsManager != nullptr ? FMultipleFabsManager->FindSFRByMachineText(text) : nullptr;
    }
    // The version test comes first so that older blocks, which lack this byte, lose nothing from
    // the stream. The read must also stay above the check for a missing record, or skipping a
    // record would leave its rush byte to be taken as the start of the next one.
    const bool rush = version >= 1007 && stream.ReadValue<std::uint8_t>() != 0;
    // A record the manager does not find is left out without failing the read, so a plan read with
    // kPlanReadOk can hold fewer records than the block lists.
    if (found == nullptr) continue;
    // This clears the error on the manager's own record, which is shared beyond this plan, not on
    // the copy made next.
    found->ExpertError->Clear();
    // The cast relies on AddSFR returning a run-time record; an override in a derived plan has to
    // keep to that. Rush belongs to the copy, so the manager's record is not marked.
    static_cast<CSingleFabRecordRT*>(AddSFR(found))->Rush = rush;
  }
  // Blocks before version 1004 end after the records and give a plan without legs.
  if (version >= 1004) {
    const std::int32_t legs = ReadCount(stream, kMinLegBytes);
    for (std::int32_t i = 0; i < legs; ++i) {
      // The leg joins the plan before it is loaded, so a failed load leaves a partly filled leg
      // behind; ReadFromStream removes it with Clear.
      const int result = AddShipping()->LoadFromStream(stream);
      if (result != kLegReadOk) return static_cast<std::uint8_t>(result);
    }
  }
  return kPlanReadOk;
}

// ---------------------------------------------------------------- order information file

AnsiString CManufacturingPlan::GetQualityInfo() {
  ShowUnitsScope units;
  AnsiString result;
  for (const auto& record : FSFRsList) {
    CMachineTool* machine = record->GetMachineTool();
    if (machine == nullptr) continue;
    // The binding lasts until the end of this pass, so it covers both the specification lines and
    // the process lookup below.
    TRecordBinding binding(record.get());
    std::vector<TMachineSpecification> lines;
    machine->GetSpecifications(lines, 3);
    AnsiString text;
    for (const TMachineSpecification& line : lines) {
      // Kind 0 gives name and value, kind 1 the name alone, and other kinds are left out. Each
      // piece ends in a tab, which SingleLine keeps, so tabs still separate the pieces in the
      // finished text.
      if (line.Kind == 0) text += "  " + line.Name + ": " + line.Value + "\t";
      else if (line.Kind == 1) text += "  " + line.Name + "\t";
    }
    // A machine without printable lines adds nothing, not even its process name, and so needs no
    // defined process.
    if (!text.empty()) {
      TManufacturingProcess* MfgProcess = record->FindManufacturingProcess();
      ZASSERT(MfgProcess != NULL);
      ZASSERT(MfgProcess->IsDefined());
      result += MfgProcess->Name + ":\t" + text;
    }
  }
  return SingleLine(result);
}

void CManufacturingPlan::WriteOrderInfo(TCryptIniFile& ini) {
  // Must come first: the points, prices and OrderCost values written below depend on it.
  CalculateOrderCost();
  CShipping* fabShipping = GetFabShipping();
  // A plan straight from the fabricator to the customer has no hub leg: no work at the hub.
  CShipping* zovShipping = GetZovShipping();
  // Numbers go through the price file's formatter, which writes "." whatever the locale, so no
  // process-wide separator is swapped while writing.
  const AnsiString pricing = "Pricing";
  ini.WriteStr(pricing, "Exists", "1");
  ini.WriteInt(pricing, "Version", 7);
  ini.WriteStr(pricing, "OrderCost", Num(OrderCost.GrandTotal));
  ini.WriteStr(pricing, "CoorMarkup", Num(OrderCost.CoorMarkup));
  ini.WriteStr(pricing, "PriceAdjust", Num(OrderCost.PriceAdjust));
  ini.WriteStr(pricing, "DeliveryTime", Num(OrderCost.DeliveryTime));
  ini.WriteStr(pricing, "ExpectedFreightCharge", Num(OrderCost.ExpectedFreightCharge));
  ini.WriteStr(pricing, "ExpectedUnconsolidatedFreightCharge", Num(OrderCost.ExpectedUnconsolidatedFreightCharge));
  ini.WriteInt(pricing, "PrimaryFabID", GetPrimaryFabID());
  // A plan straight from the fabricator to the customer has no leg to the hub and so no box.
  if (fabShipping != nullptr && fabShipping->ShCosts.Packing != nullptr) {
    const TPackingCost& packing = *fabShipping->ShCosts.Packing;
    ini.WriteStr(pricing, "ExpectedSizeOfBox", FormatBoxSizeInInches(packing.Box));
    ini.WriteInt(pricing, "BoxType", static_cast<std::int8_t>(packing.Box.Kind));
  }
  if (zovShipping != nullptr) {
    // A leg from hub to customer must carry packing of the hub's type, since the post-process time
    // is taken from it.
    ZASSERT_TEXT(zovShipping->ShCosts.Packing != nullptr && zovShipping->ShCosts.Packing->GetType() == tpPackingAtZOV,
                 "ZovShipping->ShCosts.Packing->Type == tpPackingAtZOV");
    ini.WriteStr(pricing, "POST_PROCESS_TIME", Num(zovShipping->ShCosts.Packing->GetTotalTime() * 60.0));
  } else {
    ini.WriteStr(pricing, "POST_PROCESS_TIME", Num(0.0));
  }
  ini.WriteStr(pricing, "QualityInfo", GetQualityInfo());

  const AnsiString job = "Job";
  // Readers get the number of numbered sections from this count; 3 means Fabricator0 to
  // Fabricator2. The schedules and shipments below follow the same pattern.
  ini.WriteInt(job, "FabricatorsCount", GetFabPointsCount());
  double primaryCost = 0.0;
  for (std::int32_t i = 0; i < GetFabPointsCount(); ++i) {
    CFabricatorPoint* point = GetFabPoint(i);
    const AnsiString section = "Fabricator" + Int(i);
    ini.WriteInt(section, "FabID", point->GetFabID());
    // Runs the calculation again, so it has to precede GetTotals, whose second entry is the
    // coordinator margin of that run.
    const double price = point->CalculatePrice();
    // Sums every real fabricator's point, not just the primary one's. Points priced 100 for
    // fabricator 12, 30 for the maker and 50 for fabricator 15 give 150.
    if (point->IsRealFab()) primaryCost += price;
    ini.WriteStr(section, "Cost", Num(price));
    ini.WriteStr(section, "CoorMargin", Num(point->GetTotals()[1]));
    ini.WriteInt(section, "MachinesCount", point->GetSFRsCount());
    for (std::int32_t m = 0; m < point->GetSFRsCount(); ++m) {
      CSingleFabRecord* SFR = point->GetSFR(m);
      const std::uint8_t mti = SFR->GetMachineTypeID();
      // The type is written as a signed byte, so 255 appears as -1.
      ini.WriteInt(section, "MTI" + Int(m), static_cast<std::int8_t>(mti));
      ini.WriteStr(section, "Cost" + Int(m), Num(SFR->GetPrice()));
      // Maker records get only type and price; leaving here also keeps them away from the machine
      // assertion below.
      if (mti == kMakerMTI) continue;
      CMachineTool* machine = SFR->GetMachineTool();
      ZASSERT_TEXT(machine != nullptr, "SFR->MachineTool != NULL");
      ini.WriteStr(section, "ASMachineID" + Int(m), SingleLine(SFR->GetMachineText()));
      ini.WriteInt(section, "Quantity" + Int(m), machine->GetQuantity());
      if (auto* tool = dynamic_cast<CToolFabricationMachine*>(machine)) {
        ini.WriteStr(section, "ToolID" + Int(m), SingleLine(tool->FToolID));
        ini.WriteInt(section, "ToolOrigin" + Int(m), static_cast<std::int8_t>(tool->GetToolOrigin()));
        ini.WriteInt(section, "ToolStorage" + Int(m), static_cast<std::int8_t>(tool->FToolStorage));
        ini.WriteInt(section, "ToolMaterial" + Int(m), tool->FToolMaterialCode);
      }
    }
  }
  // Belongs to the Pricing section but can be written only now, when the loop has completed the
  // sum.
  ini.WriteStr(pricing, "PrimaryFabCost", Num(primaryCost));

  const TPlanPricing& planPricing = GetPlanPricing();
  // Needs a job and an installed JobDeliveryTimeCalculator; without either the pointer is null and
  // the assertion below fails, after the keys above have been written.
  CDeliveryTimeCalculator* calculator =
      planPricing.JobDeliveryTimeCalculator && FJob != nullptr ? planPricing.JobDeliveryTimeCalculator(*FJob) : nullptr;
  ZASSERT_TEXT(calculator != nullptr, "FMultipleFabsManager->Job->Calculator->DeliveryTimeCalculator != NULL");
  std::vector<TSimpleScheduleDurationItem> schedule;
  BuildSimpleSchedule(*calculator, schedule);
  ini.WriteInt(job, "ScheduleCount", static_cast<std::int32_t>(schedule.size()));
  for (std::size_t j = 0; j < schedule.size(); ++j) {
    const AnsiString section = "Schedule" + Int(static_cast<std::int32_t>(j));
    ini.WriteInt(section, "PerformerID", schedule[j].PerformerID);
    ini.WriteInt(section, "RefferedID", schedule[j].ReferredID);
    ini.WriteStr(section, "Time", Num(schedule[j].Time));
  }
  std::vector<TZovStatusDuration> statuses;
  BuildStatusDurations(*calculator, statuses);
  ini.WriteInt(job, "NewScheduleCount", static_cast<std::int32_t>(statuses.size()));
  for (std::size_t k = 0; k < statuses.size(); ++k) {
    const AnsiString section = "NewSchedule" + Int(static_cast<std::int32_t>(k));
    ini.WriteStr(section, "ZovStatus", SingleLine(statuses[k].Status));
    ini.WriteStr(section, "Duration", Num(statuses[k].Duration));
  }

  ini.WriteInt(job, "ShippingsCount", GetShippingsCount());
  for (std::int32_t l = 0; l < GetShippingsCount(); ++l) {
    CShipping* leg = GetShipping(l);
    const AnsiString section = "Shipping" + Int(l);
    // Leg ends may be the negative IDs: a leg from fabricator 12 to the hub is written as 12 and
    // -1.
    ini.WriteInt(section, "ShipFromFabID", leg->SourceID);
    ini.WriteInt(section, "ShipToFabID", leg->DestinationID);
    ini.WriteInt(section, "MethodID", leg->MethodID);
    ini.WriteStr(section, "Weight", Num(leg->GetRoundedWeight()));
    ini.WriteStr(section, "NetWeight", Num(leg->GetNetWeight()));
    ini.WriteStr(section, "ShippingCost", Num(leg->ShCosts.GetTotalWithMarkup(true)));
    ini.WriteStr(section, "ZovMarkup", Num(leg->ShCosts.GetMarkup()));
  }
}
