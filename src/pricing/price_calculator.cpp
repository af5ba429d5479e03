/*
 * Prices the work of one machine as a fixed sequence of steps, with neutral defaults for what
 * differs between machine kinds. GetMfgCost binds the component managers of the machine's run-time
 * record, runs the steps and returns the sum of the price components. The priced steps store their
 * cost under a component id, which lets a later call re-quantify a stored cost instead of
 * computing it anew. Rush surcharge and profit are percentages of the running total and therefore
 * come last. In the job's info mode the steps also write their account into its info collection.
 */
#include "pricing/price_calculator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/data_table.h"
#include "foundation/material_tables.h"
#include "foundation/number_text.h"
#include "foundation/progress.h"
#include "foundation/units.h"
#include "geometry/interpolation.h"
#include "machines/costing_texts.h"
#include "machines/machine_owner.h"
#include "machines/machine_tool.h"
#include "machines/material_records.h"
#include "machines/material_shape.h"
#include "pricing/info_collection.h"
#include "pricing/pickup_time.h"

namespace {

// A calculator takes the job from here in its constructor, so the job has to be set before the
// calculators that need it are made.
std::atomic<IPricingJob*> pricingJob{nullptr};

// An absolute tolerance, used here for rates, percentages and money alike: amounts up to 1e-10 on
// either side count as zero.
bool IsZero(double x) { return std::fabs(x) <= 1e-10; }

// Null for a null view as well as for a view of another kind, so callers test the result and pass
// over such views.
CMachineDrawingContainer* AsMachineView(CDrawingContainer* view) {
  return dynamic_cast<CMachineDrawingContainer*>(view);
}

// The price-file column of the rejection share for a quantity.
const char* RejectionColumn(std::int32_t quantity) {
  // The first limit that holds the quantity wins: 4 to 10 parts read Percent10, 11 parts
  // Percent30, 301 and more Percent1000. GetRejectionFraction asks only for quantities above 0.
  if (quantity <= 1) return "Percent1";
  if (quantity == 2) return "Percent2";
  if (quantity == 3) return "Percent3";
  if (quantity <= 10) return "Percent10";
  if (quantity <= 30) return "Percent30";
  if (quantity <= 100) return "Percent100";
  if (quantity <= 300) return "Percent300";
  return "Percent1000";
}

}  // namespace

// Returns the job set before, so that a caller can put it back afterwards.
IPricingJob* SetPricingJob(IPricingJob* job) { return pricingJob.exchange(job); }
IPricingJob* GetPricingJob() { return pricingJob.load(); }

// ---------------------------------------------------------------- life

CPriceCalculator::CPriceCalculator(CMachineTool& machine)
    : FMachineTool(machine), FJob(GetPricingJob()), FParams(std::make_unique<CBasicPriceCalcParams>(this)) {}

CPriceCalculator::~CPriceCalculator() = default;

double CPriceCalculator::Calculate(std::uint8_t mode) {
  TMfgCost cost;
  GetMfgCost(mode, cost);
  return cost.GetTotal();
}

// ---------------------------------------------------------------- services

CCollectionDrawingContainer* CPriceCalculator::GetDrawing() {
  // Without a job there is no drawing; BeginCalculation then counts 0 views and the loops over
  // views do nothing.
  return FJob != nullptr ? FJob->GetManufacturingDrawing() : nullptr;
}

CDrawingContainer* CPriceCalculator::GetView(std::int32_t index) {
  // The count was taken in BeginCalculation, and a count above 0 means there was a drawing. That
  // is why the next line goes through GetDrawing() without testing it.
  ZASSERT_TEXT(index >= 0 && index < FContainersCount, "Index >= 0 && Index < FContainersCount");
  return GetDrawing()->GetContainer(index);
}

std::uint8_t CPriceCalculator::GetMachineType() { return FMachineTool.GetMTT(); }

// A record that is not a run-time record is treated like none, so the assertions on a null result
// refuse both cases.
ISingleFabRecord* CPriceCalculator::GetSFR() {
  ISingleFabRecord* record = FMachineTool.GetSFR();
  return record != nullptr && record->IsRunTimeRecord() ? record : nullptr;
}

// Null unless the job is in info mode. Callers write rows only when they get a collection, and the
// amounts must come out the same with and without one.
CInfoCollection* CPriceCalculator::Info() {
  if (FJob == nullptr || !FJob->GetInfoMode()) return nullptr;
  return FJob->GetInfoCollection();
}

std::int32_t CPriceCalculator::GetQuantity() { return FMachineTool.GetTotalQuantity(); }

// For steps that cannot go on without machine properties. Code that can do without them asks the
// record itself and tests for null.
IMachineProperties& CPriceCalculator::BoundProperties() {
  ISingleFabRecord* record = GetSFR();
  ZASSERT_TEXT(record != nullptr, "FSFR != NULL");
  IMachineProperties* properties = record->GetMachineProperties();
  ZASSERT_TEXT(properties != nullptr, "FSFR->MachineProperties != NULL");
  return *properties;
}

double CPriceCalculator::Property(int index, bool demand) { return BoundProperties().GetFloatProperty(index, demand); }

// The manager is bound between BeginCalculation and EndCalculation, so a step called outside
// GetMfgCost stops at this assertion.
CPriceComponentsManager& CPriceCalculator::PriceComponents() {
  ZASSERT_TEXT(FPriceComponentsManager != nullptr, "FPriceComponentsManager != NULL");
  return *FPriceComponentsManager;
}

void CPriceCalculator::AddTimeComponent(std::int32_t id, const AnsiString& caption, double days,
                                        const AnsiString& status, const AnsiString& letter) {
  TManufacturingProcess* process = FMachineTool.GetMfgProcess();
  ZASSERT_TEXT(process != nullptr, "FMachineTool->MfgProcess != NULL");
  ZASSERT_TEXT(process->IsDefined(), "FMachineTool->MfgProcess->IsDefined()");
  ISingleFabRecord* record = GetSFR();
  ZASSERT_TEXT(record != nullptr && FMachineTool.GetSFR() == record, "FMachineTool->SFR == FSFR");
  ZASSERT_TEXT(FTimeComponentsManager != nullptr, "FTimeComponentsManager != NULL");
  TTimeComponent component;
  component.Id = id;
  // The process name goes in front and a blank stays at the end: a process named Milling with the
  // caption Machining gives "Milling Machining ".
  component.Caption = process->Name + " " + caption + " ";
  component.Days = days;
  component.Status = status;
  component.Letter = letter;
  component.MachineText = record->GetMachineText();
  component.FabID = record->GetFabID();
  component.Tag = 0;
  component.Kind = 2;
  component.Flag = 1;
  FTimeComponentsManager->AddComponent(component);
}

TMfgCost CPriceCalculator::GetRecycleCreditOf(CPriceCalculator& calculator) {
  TMfgCost cost;
  calculator.CalcRecycleCredit(cost);
  return cost;
}

// Plain volume times density without a conversion: the result is in the weight unit that Density
// is given in.
double CPriceCalculator::GetRawMaterialWeight(const CMaterialShape& shape) {
  TRawMaterial* material = FMachineTool.GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "FMachineTool->RawMaterial != NULL");
  return shape.GetVolume() * material->Density;
}

// ---------------------------------------------------------------- the template

void CPriceCalculator::GetMfgCost(std::uint8_t mode, TMfgCost& cost) {
  BeginCalculation();
  try {
    if (mode == cmFull) {
      // A full calculation starts from nothing; the other modes build on the components that an
      // earlier one left in the record.
      PriceComponents().Clear();
      FTimeComponentsManager->Clear();
    } else {
      // This extra pass removes the old profit and, for a rush record, the old surcharge, because
      // both would otherwise enter the base of the new ones. With 100 of work and a stored profit
      // of 10, a new 10 % is taken from 100 again and not from 110. Preparation, machining and
      // inspection leave their components alone in this mode.
      Mode = cmPreliminary;
      Calculate();
    }
    Mode = mode;
    // For quantity 0 no step runs. After cmFull the sum is then that of the cleared manager, in
    // the other modes that of the components still stored.
    if (GetQuantity() > 0) Calculate();
    // The sum is taken before the hook, so changes that AfterCalculation makes to the components
    // do not reach the returned cost.
    cost = PriceComponents().GetSum();
    AfterCalculation();
  } catch (...) {
    // The managers are unbound on failure too, so the calculator does not keep pointers into the
    // record; the error then goes on to the caller.
    EndCalculation();
    throw;
  }
  EndCalculation();
}

void CPriceCalculator::BeginCalculation() {
  ISingleFabRecord* record = GetSFR();
  ZASSERT_TEXT(record != nullptr, "FSFR != NULL");
  FPriceComponentsManager = &record->GetPriceComponentsManager();
  FTimeComponentsManager = &record->GetTimeComponentsManager();
  ZASSERT_TEXT(FPriceComponentsManager != nullptr, "FPriceComponentsManager != NULL");
  ZASSERT_TEXT(FTimeComponentsManager != nullptr, "FTimeComponentsManager != NULL");
  CCollectionDrawingContainer* drawing = GetDrawing();
  // GetView checks its index against this count, so it has to be set before the top view is
  // fetched below.
  FContainersCount = drawing != nullptr ? drawing->GetCount() : 0;
  FOuterRegionsList.SetCount(0);
  if (FContainersCount > 0)
    if (CMachineDrawingContainer* top = AsMachineView(GetView(0))) top->GetOuterRegions(&FOuterRegionsList, false);
  if (IMachineProperties* properties = record->GetMachineProperties()) properties->SetAccessFlag(false);
}

// Tests the record instead of asserting it, since this also runs on the way out of a failed
// calculation.
void CPriceCalculator::EndCalculation() {
  ISingleFabRecord* record = GetSFR();
  if (record != nullptr)
    if (IMachineProperties* properties = record->GetMachineProperties()) properties->SetAccessFlag(false);
  FPriceComponentsManager = nullptr;
  FTimeComponentsManager = nullptr;
}

// AfterRun stands between the steps and the surcharges: a component it adds is still part of the
// total from which surcharge and profit are taken.
void CPriceCalculator::Calculate() {
  Run();
  AfterRun();
  Surcharges();
}

void CPriceCalculator::Run() {
  // Only a full calculation adds the availability days, since only that one has cleared the time
  // components. In another mode they would be added a second time.
  if (Mode == cmFull) RunAvailability();
  if (OnBeforeRun) OnBeforeRun(*this);
  // The fabricator information lists the preparation before what the part's preparation adds.
  if (GetFabInfoComposer() != nullptr) {
    RunPreparation();
    PreparePart();
  } else {
    PreparePart();
    RunPreparation();
  }
  ZASSERT_TEXT(GetSFR() != nullptr, "FSFR != NULL");
  RunMachining();
}

void CPriceCalculator::Surcharges() {
  if (OnBeforeSurcharges) OnBeforeSurcharges(*this);
  // Inspection needs both the option and property 27, which CalcInspection uses as its hourly
  // rate. It runs before the surcharges because its cost belongs to their base.
  if (FMachineTool.MachineOptions.Calculator.PriceInspection && !BoundProperties().IsPropertyMissing(27))
    RunInspection();
  // The order matters, since the profit is also taken on the surcharge: 100 of work with a 20 %
  // surcharge makes 120, and a 10 % profit is then 12, not 10.
  RunRushSurcharge();
  RunFabProfit();
}

void CPriceCalculator::AfterRun() {}
void CPriceCalculator::PreparePart() {}
void CPriceCalculator::AfterCalculation() {}
// Called by CalcPreparation after its own job time is complete and before days and totals are
// derived, so time added here is counted in both.
void CPriceCalculator::AfterPreparation(TMfgCost&) {}

// Opens the span in which the run time found for one fabricator may serve the next. EndParamsCache
// must close it before another process is priced, or that one would get the run time of this one.
void CPriceCalculator::BeginParamsCache() {
  ParamsCacheOn = true;
  FParams->Activate();
}

void CPriceCalculator::EndParamsCache() {
  ParamsCacheOn = false;
  FParams->Reset();
}

// The default has no parts, which makes part count, weight and handling time 0. The container is a
// member that is emptied on every call, so do not call this again while walking the parts it
// returned.
TElementaryPartsContainer& CPriceCalculator::GetElementaryParts() {
  FElementaryParts.Clear();
  return FElementaryParts;
}

// ---------------------------------------------------------------- the machine kinds' operations

std::int32_t CPriceCalculator::GetViewsWithLinesCount() {
  // A view counts once however many lines of this machine it holds. CalcPartTime charges one tool
  // change for each view counted.
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < FContainersCount; ++i)
    if (CMachineDrawingContainer* view = AsMachineView(GetView(i)))
      if (view->CountLinesOfMachine(GetMachineType(), false) > 0) ++count;
  return count;
}

// Neutral default: a kind that gives no run time of its own is priced with setup and handling
// alone.
double CPriceCalculator::CalcPartRunTime(TRunTimeExtra&) { return 0.0; }
std::int32_t CPriceCalculator::GetRunPrecisePickups() { return GetPrecisePickups(); }
std::int32_t CPriceCalculator::GetRunImprecisePickups() { return GetImprecisePickups(); }
std::int32_t CPriceCalculator::GetPrecisePickups() { return 1; }
std::int32_t CPriceCalculator::GetImprecisePickups() { return 1; }
std::int32_t CPriceCalculator::GetInspectionImprecisePickups() { return 2; }
std::int32_t CPriceCalculator::GetStackups() { return 0; }

// The three functions by part have one signature so that CalcHandlingTime can take whichever it
// needs as a member pointer. These defaults ignore the part and hand on the plain counts.
TPickupCounts CPriceCalculator::GetPickups(const TElementaryPart&) {
  return {GetPrecisePickups(), GetImprecisePickups(), GetStackups()};
}

TPickupCounts CPriceCalculator::GetRunPickups(const TElementaryPart&) {
  return {GetRunPrecisePickups(), GetRunImprecisePickups(), GetStackups()};
}

// Two imprecise pickups at half the handling time each add up to one full handling of the part.
TPickupCounts CPriceCalculator::GetInspectionPickups(const TElementaryPart&) {
  return {0, GetInspectionImprecisePickups(), 0};
}

bool CPriceCalculator::IsPartPriced(const TElementaryPart&) { return true; }

// No credit, but the cost already carries the quantity, as the other neutral costs here do.
void CPriceCalculator::CalcRecycleCredit(TMfgCost& cost) { cost = TMfgCost(GetQuantity()); }

void CPriceCalculator::CalcRejection(TMfgCost& cost) { AddRejectionTime(cost); }

std::int32_t CPriceCalculator::GetPartsCount() { return CountPricedParts(); }

// Counts just the parts that IsPartPriced accepts, the same test that weight and handling time
// use, so the three stay consistent.
std::int32_t CPriceCalculator::CountPricedParts() {
  TElementaryPartsContainer& parts = GetElementaryParts();
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < parts.Count(); ++i)
    if (IsPartPriced(parts.Get(i))) ++count;
  return count;
}

double CPriceCalculator::GetPricedPartsWeight() {
  TElementaryPartsContainer& parts = GetElementaryParts();
  double pounds = 0.0;
  for (std::int32_t i = 0; i < parts.Count(); ++i) {
    const TElementaryPart part = parts.Get(i);
    if (IsPartPriced(part)) pounds += part.Weight;
  }
  // Part weights are in pounds; the sum is converted once and returned in kilograms.
  return LbToKg(pounds);
}

double CPriceCalculator::GetAvailabilityDays() { return 0.0; }
std::int32_t CPriceCalculator::GetPrimitiveTotal() { return CountMachinePrimitives(); }
std::int32_t CPriceCalculator::CountMachinePrimitives() { return 0; }

bool CPriceCalculator::IsRegionCounted(CDrawingPrim* region) {
  // Outlines brought in from another view stand for a region counted there.
  return region != nullptr && region->CopySourceIdent == -1 && !(region->Linked && region->Auxiliary);
}

// Two regions with 3 and 5 items give 2 when only regions are asked for and 8 otherwise. Views
// that are not machine views are passed over.
std::int32_t CPriceCalculator::GetPrimitivesCount(bool regionsOnly) {
  std::int32_t count = 0;
  const std::uint8_t code = GetMachineType();
  for (std::int32_t i = 0; i < FContainersCount; ++i) {
    CMachineDrawingContainer* view = AsMachineView(GetView(i));
    if (view == nullptr) continue;
    const int regions = view->GetRegionCount(code);
    for (int k = 0; k < regions; ++k) {
      CDrawingPrim* region = view->GetRegion(code, k);
      if (!IsRegionCounted(region)) continue;
      count += regionsOnly ? 1 : region->GetItemsCount();
    }
  }
  return count;
}

void CPriceCalculator::GetPrimJobSetupTimes(std::vector<TPrimJobSetupTimeInfo>& times) {
  times.clear();
  // The first primitive is covered by the job setup, so 6 primitives give 5 additional ones. A
  // drawing without primitives gives -1, which SumPrimJobSetupTimes skips.
  if (ExtraJobTimePerAddPrim > 0)
    times.push_back({GetPrimitivesCount(false) - 1, ExtraJobTimePerAddPrim,
                     "SETUP: Extra job time per each additional primitive"});
}

void CPriceCalculator::CalcMaterial(TMfgCost& cost) {
  // The grid is opened first so that the rows written by CalcMaterialCost have a place to go.
  if (CInfoCollection* info = Info()) info->BeginGrid(4, true, true);
  CalcMaterialCost(cost);
}

void CPriceCalculator::CalcMaterialCost(TMfgCost& cost) { cost = TMfgCost(GetQuantity()); }
double CPriceCalculator::GetToolWeight() { return 0.0; }

// Runs the calculation for the account it writes. It goes straight to CalcPartRunTime, because a
// run time taken from the cache would write no rows. The collection and its flag are taken back on
// success and on failure, so a later run does not write into it.
double CPriceCalculator::CalcRunTimeInto(CInfoCollection* collection) {
  RunTimeInfo = collection;
  RunTimeInfoOn = true;
  TRunTimeExtra extra{};
  double hours = 0.0;
  try {
    hours = CalcPartRunTime(extra);
  } catch (...) {
    RunTimeInfoOn = false;
    RunTimeInfo = nullptr;
    throw;
  }
  RunTimeInfoOn = false;
  RunTimeInfo = nullptr;
  return hours;
}

// The flag tells CalcPartRunTime that an estimate is wanted. The result bypasses the cache, so it
// cannot be taken for the real run time later.
double CPriceCalculator::CalcRunTimeEstimate() {
  RunTimeEstimateOn = true;
  TRunTimeExtra extra{};
  double hours = 0.0;
  try {
    hours = CalcPartRunTime(extra);
  } catch (...) {
    RunTimeEstimateOn = false;
    throw;
  }
  RunTimeEstimateOn = false;
  return hours;
}

// The hours are dropped: the run is made for what CalcPartRunTime does while the flag is set.
void CPriceCalculator::WritePartRunTimeToFabInfo() {
  FabInfoRunTimeOn = true;
  TRunTimeExtra extra{};
  try {
    CalcPartRunTime(extra);
  } catch (...) {
    FabInfoRunTimeOn = false;
    throw;
  }
  FabInfoRunTimeOn = false;
}

// ---------------------------------------------------------------- the run time's cache

double CPriceCalculator::GetPartRunTime(TRunTimeExtra& extra, bool noCache) {
  // Has to be a reference: the handler below changes the machine's own option, and a copy would
  // leave the reuse switched on.
  TCalculatorOptions& options = FMachineTool.MachineOptions.Calculator;
  // A stored run time is used only inside a cache span, and its extra values come with it because
  // CalcPartTime reads the tool-change time from them.
  if (options.ReuseCachedPrice && ParamsCacheOn && !noCache && FParams->RunTimeValid) {
    extra = FParams->RunTimeExtra;
    return FParams->RunTime;
  }
  double hours = 0.0;
  if (options.ReuseCachedPrice) {
    // A run time that reads fabricator data depends on the fabricator: the handler switches
    // the reuse off for good for this machine.
    IMachineProperties* properties = GetSFR() != nullptr ? GetSFR()->GetMachineProperties() : nullptr;
    IFabricatorRecords* records = FMachineTool.GetOwner().GetFabricatorRecords();
    const bool notify = properties != nullptr && properties->GetNotifyFlag();
    if (properties != nullptr) properties->SetNotifyFlag(true);
    TPropertyAccessHandler previous;
    if (records != nullptr) previous = records->SetOnPropertyAccess([&options] { options.ReuseCachedPrice = false; });
    // Puts back the notify flag and the former handler. It runs on both ways out, since a handler
    // left behind would go on switching this machine's option for unrelated property reads.
    auto restore = [&] {
      if (properties != nullptr) properties->SetNotifyFlag(notify);
      if (records != nullptr) records->SetOnPropertyAccess(previous);
    };
    try {
      hours = CalcPartRunTime(extra);
    } catch (...) {
      restore();
      throw;
    }
    restore();
  } else {
    hours = CalcPartRunTime(extra);
  }
  // With noCache the stored run time is neither used nor replaced.
  if (!noCache) {
    FParams->RunTime = hours;
    FParams->RunTimeExtra = extra;
    FParams->RunTimeValid = true;
  }
  return hours;
}

// ---------------------------------------------------------------- preparation (component 3)

void CPriceCalculator::RunPreparation() {
  if (Mode == cmNoMachineSteps || Mode == cmPreliminary) return;
  const TDateTime start = ProgressNow();
  TMfgCost cost;
  // The stored cost keeps its rate and times and just gets the new quantity; nothing is looked up
  // again.
  if (Mode == cmRequantify) {
    cost = PriceComponents().GetComponentCost(kPreparationComponentId);
    cost.SetQuantity(GetQuantity());
  } else if (Mode == cmFull) {
    CalcPreparation(cost);
  } else {
    return;
  }
  TPriceComponent* component = PriceComponents().SetComponent(kPreparationComponentId, cost);
  component->Caption = FMachineTool.GetPlanningCaption() + " - " + FormatDuration(cost.GetTotalTime());
  component->CalcTime = ProgressNow() - start;
  ZASSERT_TEXT(GetSFR() != nullptr, "FSFR != NULL");
  GetSFR()->SetPreparationTime(cost.GetTotalTime());
}

void CPriceCalculator::CalcPreparation(TMfgCost& cost) {
  cost = TMfgCost(GetQuantity());
  // Without the option the cost stays 0, and no node and no time component is made.
  if (!FMachineTool.MachineOptions.Calculator.PriceSetupJob) return;
  const AnsiString group = FMachineTool.GetPlanningCaption();
  cost.SetRate(Property(13));
  // Property 14 is in minutes while costs keep hours: 45 gives 0.75 h.
  cost.SetJobTime(Property(14) / 60.0);
  CInfoCollection* info = Info();
  if (info != nullptr) {
    // The summary element is reserved before the node is opened and filled at the end, when the
    // totals are known. A path that reserves it must also fill it.
    info->ReserveGridElem(group, "hrs");
    info->AddNode(group, true, -1);
    info->BeginGrid(4, true, false);
    info->AddParameterRow("Setup job", "(const) " + FormatDuration(cost.GetJobTime()), "");
  }
  const std::int32_t pieces = FJob != nullptr ? FJob->GetPiecesCount() : 0;
  // The first piece is covered by the setup itself: 4 pieces at 3 minutes add 3 * 0.05 = 0.15 h to
  // the job.
  if (pieces > 1) {
    const double each = RealConstant("ExtraTimeNeededToArrangeEachAddPartOnSheet") / 60.0;
    cost.SetJobTime(cost.GetJobTime() + (pieces - 1) * each);
    if (info != nullptr)
      info->AddRow(FormatNumber(pieces - 1, 0, -1),
                   "Extra time needed to arrange each additional part on a sheet within multiple piecs design",
                   FormatDuration(each), FormatDuration((pieces - 1) * each), "");
  }
  if (FMachineTool.MachineOptions.Calculator.PriceDesignComplexity) {
    // Without a job there are no points, and the review adds no time.
    const double points = FJob != nullptr ? FJob->GetProgrammingPoints(GetDrawing(), GetMachineType()) : 0.0;
    const double perPoint = Property(15) / 60.0;
    cost.SetJobTime(cost.GetJobTime() + points * perPoint);
    if (info != nullptr) {
      info->AddRow(FormatNumber(points, 0, -1), "Review primitives & regions", "(const) " + FormatDuration(perPoint),
                   FormatDuration(points * perPoint), "points");
      info->SetRowHint("We assume that the design with a single circle has a complexity of one point");
    }
  }
  AfterPreparation(cost);
  // One tenth of a day per hour, so 5 h of preparation count as half a day.
  AddTimeComponent(kPreparationComponentId, group, cost.GetTotalTime() * 0.1, "", "A");
  if (info != nullptr) {
    info->AddColumnsRow("", "Total", FormatMoney(cost.GetRate(), 2) + "/hr", FormatDuration(cost.GetTotalTime()),
                        FormatMoney(cost.GetTotal(), 2));
    info->AppendToNodeCaption(FormatDuration(cost.GetTotalTime()));
    info->AppendToNodeCaption(FormatMoney(cost.GetTotal(), 2));
    info->CloseNode();
    info->FillReservedElem(FormatNumber(cost.GetTotalTime(), 0, -1), "(const) " + FormatMoney(cost.GetRate(), 2),
                           FormatMoney(cost.GetTotal(), 2));
  }
}

// ---------------------------------------------------------------- machining (component 5)

void CPriceCalculator::RunMachining() {
  ISingleFabRecord* record = GetSFR();
  // Property 19 is the hourly rate of machining. Without it the step is left out entirely: no
  // component, no days and no times in the record.
  if (record != nullptr && record->GetMachineProperties() != nullptr &&
      record->GetMachineProperties()->IsPropertyMissing(19))
    return;
  if (Mode == cmNoMachineSteps || Mode == cmPreliminary) return;
  const TDateTime start = ProgressNow();
  const std::int32_t quantity = GetQuantity();
  CInfoCollection* info = Info();
  if (info != nullptr) {
    AnsiString caption = "Iron";
    if (IsZero(Property(16))) caption += "/Machinist";
    info->ReserveGridElem(caption, "hrs");
    info->AddNode(caption, true, -1);
    if (quantity == 0) info->ClearNodeListed();
    info->BeginGrid(4, true, false);
  }
  TMfgCost cost;
  if (Mode == cmRequantify) {
    cost = PriceComponents().GetComponentCost(kMachiningComponentId);
    cost.SetQuantity(quantity);
  } else {
    CalcMachining(cost);
  }
  // Fetched again after the calculation, because the first fetch was allowed to give null and this
  // one is not.
  record = GetSFR();
  ZASSERT_TEXT(record != nullptr, "FSFR != NULL");
  record->SetTotalTime(cost.GetTotalTime());
  record->SetTotalCost(cost.GetTotal());
  // A re-quantified record keeps its other components: the machining days of the old quantity
  // give way to the new ones instead of counting twice.
  if (Mode == cmRequantify) FTimeComponentsManager->DeleteComponents(kMachiningComponentId);
  if (quantity > 0) {
    // 0 stands for a day of 8 hours: 12 h of machining are then 1.5 days. The replacement also
    // keeps the division below from dividing by 0.
    double hoursPerDay = Property(21);
    if (hoursPerDay == 0.0) hoursPerDay = 8.0;
    AddTimeComponent(kMachiningComponentId, "Machining", cost.GetTotalTime() / hoursPerDay, "", "");
  }
  if (info != nullptr) {
    info->AddColumnsRow("", "Total", FormatMoney(cost.GetRate(), 2) + "/hr", FormatDuration(cost.GetTotalTime()),
                        FormatMoney(cost.GetTotal(), 2));
    info->AppendToNodeCaption(FormatDuration(cost.GetTotalTime()));
    info->AppendToNodeCaption(FormatMoney(cost.GetTotal(), 2));
    info->FillReservedElem(FormatNumber(cost.GetTotalTime(), 0, -1), "(const) " + FormatMoney(cost.GetRate(), 2),
                           FormatMoney(cost.GetTotal(), 2));
    info->CloseNode();
  }
  TPriceComponent* component = PriceComponents().SetComponent(kMachiningComponentId, cost);
  component->Caption = "Machine time (including job setup and each part setup) - " + FormatDuration(cost.GetTotalTime());
  component->CalcTime = ProgressNow() - start;
}

// The order of the calls is part of the result. Each later step takes its percentage from the time
// per part that the steps before it left. If that is the part time alone, 1 h with a factor of
// 1.1, a learning curve of 10 % and a rejection of 5 % becomes 1.1, then 1.21, then 1.2705 h.
void CPriceCalculator::CalcMachining(TMfgCost& cost) {
  cost = TMfgCost(GetQuantity());
  // Set before the job setup, because the setup cost written to the record below multiplies by it.
  cost.SetRate(Property(19));
  CalcJobSetup(cost);
  ISingleFabRecord* record = GetSFR();
  ZASSERT_TEXT(record != nullptr, "FSFR != NULL");
  // Setup time and cost are recorded here, while the job time holds just the setup.
  record->SetSetupTime(cost.GetJobTime());
  record->SetSetupCost(cost.GetJobTime() * cost.GetRate());
  CalcPartTime(cost);
  AddFabAdjustmentTime(cost);
  AddLearningCurveTime(cost);
  CalcRejection(cost);
  if (CInfoCollection* info = Info())
    info->AddRow(FormatNumber(GetQuantity(), 0, -1), "Run time total", FormatDuration(cost.GetTimePerPart()),
                 FormatDuration(cost.GetTimeWithoutJob()), "");
}

double CPriceCalculator::SumPrimJobSetupTimes() {
  std::vector<TPrimJobSetupTimeInfo> times;
  GetPrimJobSetupTimes(times);
  CInfoCollection* info = Info();
  double sum = 0.0;
  for (const TPrimJobSetupTimeInfo& entry : times) {
    // Passes over kinds without time and counts that are not positive, among them the -1 from a
    // drawing without primitives, which would otherwise lower the sum.
    if (entry.Time == 0.0 || entry.Count <= 0) continue;
    sum += entry.Count * entry.Time;
    if (info != nullptr) info->AddConstantRow(entry.Caption, entry.Count, entry.Time);
  }
  return sum;
}

void CPriceCalculator::CalcJobSetup(TMfgCost& cost) {
  const double setup = Property(17) / 60.0;
  if (CInfoCollection* info = Info()) {
    if (JobSetupsCount == 1)
      info->AddParameterRow("SETUP: Job", "(const) " + FormatDuration(setup), "");
    else
      info->AddRow(FormatNumber(JobSetupsCount, 0, -1), "SETUP: Job", "(const) " + FormatDuration(setup),
                   FormatDuration(JobSetupsCount * setup), "");
    if (ExtraJobTime != 0.0)
      info->AddParameterRow(ExtraJobTimeCaption, "(const) " + FormatDuration(ExtraJobTime), "");
  }
  const double primitives = SumPrimJobSetupTimes();
  // Only the basic setup is multiplied: 2 setups of 0.5 h, 0.25 h extra and 0.1 h for primitives
  // make 1.35 h. Job time already in the cost is kept and added.
  cost.SetJobTime(JobSetupsCount * setup + ExtraJobTime + primitives + cost.GetJobTime());
}

void CPriceCalculator::CalcPartTime(TMfgCost& cost) {
  const double viewSetup = FMachineTool.GetToolChangeMinutes() / 60.0;
  const std::int32_t views = GetViewsWithLinesCount();
  // Hours of tool change for one elementary part: 3 views at 2 minutes make 0.1 h. It is
  // multiplied by the number of parts further down.
  const double perPart = views * viewSetup;
  const std::int32_t parts = GetPartsCount();
  CInfoCollection* info = Info();
  if (info != nullptr) {
    if (perPart != 0.0)
      info->AddRow(FormatNumber(parts, 0, -1), "Setup " + FMachineTool.GetPartUnitText(), FormatDuration(parts * perPart),
                   "", "");
    if (ExtraSetupPartTime != 0.0)
      info->AddRow(FormatNumber(parts, 0, -1), ExtraSetupPartTimeCaption, FormatDuration(parts * ExtraSetupPartTime),
                   "", "");
  }
  TRunTimeExtra extra{};
  // Goes through the cache, so this may be the run time found for another fabricator of the same
  // process. The extra values are filled either way.
  const double runTime = GetPartRunTime(extra, false);
  ISingleFabRecord* record = GetSFR();
  ZASSERT_TEXT(record != nullptr, "FSFR != NULL");
  record->SetToolChangeTimePerPart(extra[1]);
  if (info != nullptr) {
    AnsiString caption = FMachineTool.GetMachiningCaption();
    if (std::fabs(extra[1]) > 1e-10) caption += " (" + FormatDuration(extra[1]) + " tool change time per part)";
    info->AddRow("", caption, FormatDuration(runTime), "", "");
    const AnsiString hint = FMachineTool.GetMachiningNote();
    if (!hint.empty()) info->SetRowHint(hint);
    // How the kind came to its run time, in a node beside the machining rows (not linked to the
    // row, whose caption stays as it is). Where the breakdown is too deep for nodes its rows join
    // the step's grid, where its total must not pass for the step's.
    if (HasRunTimeBreakdown()) {
      const AnsiString account = FMachineTool.GetMachiningCaption();
      info->ReserveCaption(account);
      info->AddNode(account, false, -1);
      // The node and the reserved caption have to be released on failure too, or later rows would
      // land inside an open node.
      try {
        CalcRunTimeInto(info);
      } catch (...) {
        info->CloseNode();
        info->FillReservedAmount("");
        throw;
      }
      info->CloseNode();
      // The reserved caption has no row: filling it only lets it go.
      info->FillReservedAmount("");
    }
  }
  // With perJob false the quantity does not change the result: the hours are for one piece, as the
  // part time needs them.
  const double handling = CalcHandlingTime(GetQuantity(), "", false, &CPriceCalculator::GetRunPickups);
  // Setup counts per elementary part, run time and handling once per piece. With 2 parts, 0.1 h of
  // tool change, 0.05 h extra, 0.5 h run and 0.02 h handling this is 0.3 + 0.5 + 0.02 = 0.82 h.
  cost.SetPartTime((perPart + ExtraSetupPartTime) * parts + runTime + handling);
}

// Returns the hours for one piece in both forms; quantity and perJob shape only the rows. A caller
// that wants the job's hours multiplies the result itself, as CalcInspection does.
double CPriceCalculator::CalcHandlingTime(std::int32_t quantity, const AnsiString& caption, bool perJob,
                                          TPickupCounts (CPriceCalculator::*counts)(const TElementaryPart&)) {
  const AnsiString what = caption.empty() ? AnsiString("1 piece") : caption;
  CInfoCollection* info = Info();
  TElementaryPartsContainer& parts = GetElementaryParts();
  double hours = 0.0;
  for (std::int32_t i = 0; i < parts.Count(); ++i) {
    const TElementaryPart part = parts.Get(i);
    if (!IsPartPriced(part)) continue;
    const TPickupCounts pickups = (this->*counts)(part);
    const double weight = part.Weight;
    // The sides are in millimetres and the handling tables take square inches: 254 x 254 mm is 100
    // sq in.
    const double area = SqMmToSqInch(part.SizeX * part.SizeY);
    const AnsiString hint =
        "Weight: " + FormatNumber(weight, 0, -1) + " lbs, Area: " + FormatNumber(area, 0, -1) + " sq in";
    // Writes one row and its hint. With perJob the amount shown covers the whole quantity,
    // otherwise one piece.
    auto row = [&](std::int32_t count, const AnsiString& quantityText, const AnsiString& parameter, double each) {
      if (info == nullptr) return;
      if (perJob)
        info->AddRow(quantityText, parameter + what, FormatDuration(each),
                     FormatDuration(count * each * quantity), "");
      else
        info->AddRow(std::to_string(count), parameter + what, FormatDuration(count * each), "", "");
      info->SetRowHint(hint);
    };
    if (pickups.Precise > 0) {
      // A precise pickup costs the full handling time, an imprecise one half and a stackup a
      // tenth. For a part that takes 0.01 h, one of each makes 0.01 + 0.005 + 0.001 = 0.016 h.
      const double each = GetPartHandlingHours(weight, area);
      row(pickups.Precise, std::to_string(pickups.Precise * quantity), "Precise pickup and move ", each);
      hours += pickups.Precise * each;
    }
    if (pickups.Imprecise > 0) {
      const double each = HalfHandlingHours(weight, area);
      row(pickups.Imprecise, std::to_string(quantity) + " x " + FormatNumber(pickups.Imprecise, 0, -1),
          "Imprecise pickup and move ", each);
      hours += pickups.Imprecise * each;
    }
    if (pickups.Stackups > 0) {
      const double each = TenthHandlingHours(weight, area);
      row(pickups.Stackups, std::to_string(pickups.Stackups * quantity), "Stackup and move ", each);
      hours += pickups.Stackups * each;
    }
  }
  return hours;
}

void CPriceCalculator::AddFabAdjustmentTime(TMfgCost& cost) {
  // A factor around 1: with 2 h per part, 1.2 adds 0.4 h, 1 adds nothing and 0.9 takes 0.2 h off.
  const double factor = Property(44);
  const double added = (factor - 1.0) * cost.GetTimePerPart();
  cost.SetPartTime(cost.GetPartTime() + added);
  if (CInfoCollection* info = Info())
    info->AddRow(FormatNumber((factor - 1.0) * 100.0, 0, -1) + " (const)", "Time added per fab adjustment factor",
                 FormatDuration(added), "", "%");
}

// Gives the percentage of time added per part, averaged over the quantity, from a curve through
// the percentages at 1, 3, 10 and 100 parts.
double CPriceCalculator::GetLearningCurvePercent(std::int32_t quantity) {
  const double nodes[4][2] = {{1, Property(51)}, {3, Property(52)}, {10, Property(53)}, {100, Property(54)}};
  bool any = false;
  CQuadraticInterpolator curve;
  for (const auto& node : nodes) {
    curve.AddNode(node[0], node[1]);
    if (!IsZero(node[1])) any = true;
  }
  // Four zero nodes mean that no learning curve is wanted. A quantity of 0 has to leave here too,
  // because the sum is divided by it at the end.
  if (!any || quantity <= 0) return 0.0;
  // Past the last node the curve keeps its value there: time added must not grow without bound.
  auto at = [&curve](double x) { return curve.Interpolate(ioNonNegative | ioNoExtrapolation, x); };
  const double q = quantity;
  double sum = 0.0;
  // A full stretch between two nodes counts as its width times the curve at its middle. For 5
  // parts the stretch from 1 to 3 is read at 2; the one from 3 to 5 is read at 4 and ends the
  // loop.
  for (int i = 1; i <= 3; ++i) {
    const double x0 = nodes[i - 1][0], x1 = nodes[i][0];
    bool last = i == 3;
    // Past 100 parts the rest begins at the last node; otherwise it begins at the lower node of
    // the stretch that holds the quantity.
    double tailStart = x1;
    if (q > x1) {
      sum += (x1 - x0) * at((x0 + x1) / 2.0);
    } else {
      last = true;
      tailStart = x0;
    }
    if (last) {
      sum += (q - tailStart) * at(tailStart + (q - tailStart) / 2.0) * 0.5;
      // For one part the stretch has no width and the sum is 0, so the percentage at the first
      // node is taken as it stands.
      if (sum == 0.0 && quantity == 1) sum = nodes[0][1];
      break;
    }
  }
  return sum / q;
}

void CPriceCalculator::AddLearningCurveTime(TMfgCost& cost) {
  const double nodes[4] = {Property(51), Property(52), Property(53), Property(54)};
  // Leaves before the row is written, so a machine without a curve shows no line with 0 %.
  if (IsZero(nodes[0]) && IsZero(nodes[1]) && IsZero(nodes[2]) && IsZero(nodes[3])) return;
  const double percent = GetLearningCurvePercent(GetQuantity());
  const double added = percent * 0.01 * cost.GetTimePerPart();
  cost.SetPartTime(cost.GetPartTime() + added);
  if (CInfoCollection* info = Info())
    info->AddRow(FormatNumber(percent, 0, -1) + " (const)", "Time added per learning curve", FormatDuration(added), "",
                 "%");
}

double CPriceCalculator::GetRejectionFraction() {
  const std::int32_t quantity = GetQuantity();
  double fraction = 0.0;
  TDataTable* table = RejectionPercentsTable;
  // No quantity, no table or a closed table all mean no rejection rather than an error.
  if (quantity > 0 && table != nullptr && table->IsActive()) {
    const char* column = RejectionColumn(quantity);
    const std::int32_t records = table->GetRecordCount();
    table->First();
    for (std::int32_t i = 0; i < records; ++i, table->Next()) {
      // The first record of the machine type decides. If none matches, the fraction stays 0.
      if (table->GetIntField("MachineType") != FMachineTool.GetMTI()) continue;
      fraction = table->GetFloatField(column) * 0.01;
      break;
    }
  }
  // The multiplier scales the share: 4 % from the table with a multiplier of 1.5 gives 0.06.
  return fraction * FMachineTool.GetRejectionMultiplier();
}

void CPriceCalculator::AddRejectionTime(TMfgCost& cost) {
  const double fraction = GetRejectionFraction();
  // The share is added once to the time: 2 h per part at 0.05 become 2.1 h, with no further share
  // on the added time.
  const double added = cost.GetTimePerPart() * fraction;
  cost.SetPartTime(cost.GetPartTime() + added);
  if (CInfoCollection* info = Info())
    info->AddRow(FormatNumber(fraction * 100.0, 0, -1) + " (const)", "Rejection percent lookup", FormatDuration(added),
                 "", "%");
}

// The counterpart in money to AddRejectionTime. It returns the amount and changes no cost, so the
// caller has to add it. showBase affects only the row.
double CPriceCalculator::CalcRejectionCost(bool showBase, double base) {
  const double fraction = FMachineTool.MachineOptions.Calculator.PriceRejection ? GetRejectionFraction() : 0.0;
  const double result = base * fraction;
  if (CInfoCollection* info = Info()) {
    const AnsiString quantity = FormatNumber(fraction * 100.0, 0, -1) + " (const)";
    if (showBase)
      info->AddRow(quantity, "Rejection", FormatMoney(base, 2), FormatMoney(result, 2), "%");
    else
      info->AddRow(quantity, "Rejection", FormatMoney(result, 2), "", "%");
  }
  return result;
}

void CPriceCalculator::AddFabAdjustmentCost(TMfgCost& cost) {
  const double factor = Property(44);
  const double base = cost.GetPartCost();
  // Works on the cost of one part: 50 with a factor of 1.1 becomes 55. The row below shows the
  // amount for the quantity, which for 10 parts is 50.
  cost.SetPartCost(base + base * (factor - 1.0));
  if (CInfoCollection* info = Info()) {
    const std::int32_t quantity = GetQuantity();
    char text[64];
    std::snprintf(text, sizeof text, "%d x %s (const)", static_cast<int>(quantity),
                  FormatPercent((factor - 1.0) * 100.0).c_str());
    info->AddRow(text, "Added cost per fab adjustment factor", FormatMoney(base, 2),
                 FormatMoney(quantity * base * (factor - 1.0), 2), "");
  }
}

// ---------------------------------------------------------------- availability, inspection, surcharges

void CPriceCalculator::RunAvailability() {
  if (Mode == cmNoMachineSteps) return;
  ISingleFabRecord* record = GetSFR();
  ZASSERT_TEXT(record != nullptr, "FSFR != NULL");
  const double days = GetAvailabilityDays();
  // Availability adds days but no price component, so it does not touch the total. An entry with 0
  // days is added as well.
  AddTimeComponent(kAvailabilityComponentId, record->IsRush() ? "Rush availability" : "Availability", days, "", "A");
}

void CPriceCalculator::RunInspection() {
  if (Mode == cmNoMachineSteps || Mode == cmPreliminary) return;
  const TDateTime start = ProgressNow();
  TMfgCost cost;
  if (Mode == cmRequantify) {
    cost = PriceComponents().GetComponentCost(kInspectionComponentId);
    cost.SetQuantity(GetQuantity());
  } else if (Mode == cmFull) {
    // CalcInspection also adds the inspection days. The re-quantified branch above adds none and
    // leaves the stored ones as they are.
    CalcInspection(cost);
  } else {
    return;
  }
  TPriceComponent* component = PriceComponents().SetComponent(kInspectionComponentId, cost);
  component->Caption = "Inspect - " + FormatDuration(cost.GetTotalTime());
  component->CalcTime = ProgressNow() - start;
  ISingleFabRecord* record = GetSFR();
  ZASSERT_TEXT(record != nullptr, "FSFR != NULL");
  record->SetInspectionTime(cost.GetTotalTime());
}

void CPriceCalculator::CalcInspection(TMfgCost& cost) {
  const std::int32_t quantity = GetQuantity();
  cost = TMfgCost(quantity);
  cost.SetRate(Property(27));
  cost.SetJobTime(Property(26) / 60.0);
  // Leaves with rate and job time set, before a node is opened or a time component added.
  if (quantity == 0) return;
  CInfoCollection* info = Info();
  if (info != nullptr) {
    info->ReserveGridElem("Inspection", "hrs");
    info->AddNode("Inspection", true, -1);
    info->BeginGrid(4, true, false);
    info->AddParameterRow("Setup job", "(const) " + FormatDuration(cost.GetJobTime()), "");
  }
  // A sheet machine needs no pickups for inspection unless the part goes to the bender. Without a
  // job the part counts as not bent.
  const bool noHandling = FMachineTool.IsSheetMachine() && !(FJob != nullptr && FJob->PartUsesBender());
  if (!noHandling) {
    const std::int32_t mandatory = static_cast<std::int32_t>(RealConstant("MandatoryMachineInspectionPartsQty"));
    const double percent = RealConstant("RemainingMachineInspectionPartsPickupPercent");
    // Unless the mandatory number is below the quantity, all parts are handled as first parts and
    // none remain for sampling.
    std::int32_t first = quantity;
    std::int32_t rest = 0;
    if (mandatory < quantity) {
      first = std::max(mandatory, 0);
      // Above 100 % every remaining part is inspected, once.
      const std::int32_t remaining = quantity - first;
      // With 25 parts, 5 mandatory and 10 %, 20 remain and 2 of them are inspected. Part shares
      // round up; the 1e-9 keeps a product a hair above 2 from becoming 3.
      if (percent > 0.0)
        rest = std::min(remaining, static_cast<std::int32_t>(std::ceil(remaining * percent * 0.01 - 1e-9)));
    }
    char caption[64];
    if (first > 0) {
      std::snprintf(caption, sizeof caption, "each of first %d parts", static_cast<int>(first));
      const double each = CalcHandlingTime(first, caption, true, &CPriceCalculator::GetInspectionPickups);
      // Goes into the job time, because the number of handled parts is already multiplied in and
      // the quantity must not multiply it again.
      cost.SetJobTime(cost.GetJobTime() + first * each);
    }
    if (rest > 0) {
      // The interval for the caption, cut to a whole number: 30 % gives 3. A percentage above 100
      // would give 0, so at least 1 is used. The division is sound because rest above 0 implies a
      // percentage above 0.
      const int every = std::max(1, static_cast<int>(100.0 / percent));
      std::snprintf(caption, sizeof caption, "each %dth part", every);
      const double each = CalcHandlingTime(rest, caption, true, &CPriceCalculator::GetInspectionPickups);
      cost.SetJobTime(cost.GetJobTime() + rest * each);
    }
  }
  if (FMachineTool.MachineOptions.Calculator.AddInspectLine) {
    std::vector<TInspectedObject> objects;
    GetInspectedObjects(objects);
    double first = 0.0;
    for (const TInspectedObject& object : objects) {
      first += object.Count * object.HoursEach;
      if (info != nullptr)
        info->AddRow(FormatNumber(object.Count, 0, -1), "Inspect " + object.Caption,
                     "(const) " + FormatDuration(object.HoursEach), FormatDuration(object.Count * object.HoursEach),
                     object.Unit);
    }
    cost.SetFirstPartTime(first);
    const double percent = Property(25);
    // The later parts take a share of the first one's time: with 0.5 h and 20 % they take 0.1 h
    // each, so 11 parts need 0.5 + 10 * 0.1 = 1.5 h.
    cost.SetSubsequentPartTime(percent * 0.01 * first);
    if (info != nullptr) {
      char text[64];
      std::snprintf(text, sizeof text, "%d x %s (const)", static_cast<int>(quantity - 1),
                    FormatNumber(percent, 0, -1).c_str());
      info->AddRow(text, "Inspect remaining parts", FormatDuration(first),
                   FormatDuration((quantity - 1) * percent * 0.01 * first), "%");
    }
  }
  if (info != nullptr) {
    info->AddColumnsRow("", "Total", FormatMoney(cost.GetRate(), 2) + "/hr", FormatDuration(cost.GetTotalTime()),
                        FormatMoney(cost.GetTotal(), 2));
    if (noHandling) info->SetRowHint("Pickup and move consideration is not used for sheet machines when no bending");
    info->AppendToNodeCaption(FormatDuration(cost.GetTotalTime()));
    info->AppendToNodeCaption(FormatMoney(cost.GetTotal(), 2));
    info->CloseNode();
    info->FillReservedElem(FormatNumber(cost.GetTotalTime(), 0, -1), "(const) " + FormatMoney(cost.GetRate(), 2),
                           FormatMoney(cost.GetTotal(), 2));
  }
  // As for preparation, an hour counts as a tenth of a day.
  AddTimeComponent(kInspectionComponentId, "Inspection", cost.GetTotalTime() * 0.1, "", "");
}

void CPriceCalculator::GetInspectedObjects(std::vector<TInspectedObject>& objects) {
  objects.clear();
  TInspectedObject object;
  object.Caption = "primitives & regions of first part";
  object.Unit = "points";
  object.Count = FJob != nullptr ? FJob->GetProgrammingPoints(GetDrawing(), GetMachineType()) : 0.0;
  // Property 24 is in seconds per point: 36 s are 0.01 h.
  object.HoursEach = Property(24) / 3600.0;
  objects.push_back(object);
}

void CPriceCalculator::RunRushSurcharge() {
  ISingleFabRecord* record = GetSFR();
  ZASSERT_TEXT(record != nullptr, "FSFR != NULL");
  // Without a rush record nothing is done in any mode, and that includes the removal below.
  if (!record->IsRush() || Mode == cmNoMachineSteps) return;
  if (Mode == cmPreliminary) {
    PriceComponents().DeleteComponent(kRushSurchargeComponentId);
    return;
  }
  const TDateTime start = ProgressNow();
  const double percent = RealConstant("FabRushJobSurchargePerc");
  // Read before the surcharge is stored, so the base does not contain it. It is worked out from
  // the new total in cmRequantify too, instead of scaling the stored amount.
  const double base = PriceComponents().GetTotal();
  TMfgCost cost;
  CalcRushSurcharge(cost, base);
  TPriceComponent* component = PriceComponents().SetComponent(kRushSurchargeComponentId, cost);
  char caption[160];
  std::snprintf(caption, sizeof caption, "Surcharge for rush job - %s%% of %s", FormatNumber(percent, 0, -1).c_str(),
                FormatMoney(base, 2).c_str());
  component->Caption = caption;
  component->CalcTime = ProgressNow() - start;
}

void CPriceCalculator::CalcRushSurcharge(TMfgCost& cost, double base) {
  cost = TMfgCost(GetQuantity());
  if (base <= 0.0) return;
  const double percent = RealConstant("FabRushJobSurchargePerc");
  const double surcharge = base * percent * 0.01;
  // The base is already a total, so the surcharge is entered as a cost of the job and not of each
  // part. A base of 0 or less has left above with no surcharge.
  cost.SetJobCost(surcharge);
  if (CInfoCollection* info = Info())
    info->AddRow(FormatNumber(percent, 0, -1) + " (const)", "Surcharge for Rush job", FormatMoney(base, 2),
                 FormatMoney(surcharge, 2), "%");
}

void CPriceCalculator::RunFabProfit() {
  if (Mode == cmNoMachineSteps) return;
  if (Mode == cmPreliminary) {
    PriceComponents().DeleteComponent(kFabProfitComponentId);
    return;
  }
  const TDateTime start = ProgressNow();
  const double base = PriceComponents().GetTotal();
  TMfgCost cost;
  // Has to come before the caption: it writes the percentage into the record, and the caption
  // reads it from there.
  CalcFabProfit(cost, base);
  TPriceComponent* component = PriceComponents().SetComponent(kFabProfitComponentId, cost);
  ISingleFabRecord* record = GetSFR();
  ZASSERT_TEXT(record != nullptr, "FSFR != NULL");
  char caption[160];
  std::snprintf(caption, sizeof caption, "Fabricator profit - %s%% of %s",
                FormatNumber(record->GetFabricatorProfitPerc(), 0, -1).c_str(), FormatMoney(base, 2).c_str());
  component->Caption = caption;
  component->CalcTime = ProgressNow() - start;
}

void CPriceCalculator::CalcFabProfit(TMfgCost& cost, double base) {
  const double percent = FMachineTool.MachineOptions.Calculator.AddFabricatorProfit ? Property(4, false) : 0.0;
  cost = TMfgCost(GetQuantity());
  if (base > 0.0) {
    // Rounded to cents: 7 % of 123.45 is 8.6415 and becomes 8.64. The rush surcharge is not
    // rounded in this way.
    const double profit = RoundTo(base * percent * 0.01, 2);
    cost.SetJobCost(profit);
    if (CInfoCollection* info = Info())
      if (!IsZero(profit))
        info->AddRow(FormatNumber(percent, 0, -1) + " (const)", "Fabricator profit", FormatMoney(base, 2),
                     FormatMoney(profit, 2), "%");
  }
  ISingleFabRecord* record = GetSFR();
  ZASSERT_TEXT(record != nullptr, "FSFR != NULL");
  // Written even when there is no profit, so that the record does not keep the percentage of an
  // earlier calculation.
  record->SetFabricatorProfitPerc(percent);
}
