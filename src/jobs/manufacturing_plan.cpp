/*
 * Holds one way of making a job: records that say which fabricator runs which machine, and
 * shipping legs between the stops. BuildFabricatorPoints merges both lists into an ordered chain
 * of stops, and pricing, delivery time and start dates are worked out by walking that chain. The
 * plan owns records, legs and points, while a point only refers to records and legs; points are
 * therefore dropped before either list is emptied and must be rebuilt after a change. Prices come
 * from calculators supplied through SetPlanPricing. CheckAgainstDesign tells whether the records
 * still match the design's processes.
 */
#include "jobs/manufacturing_plan.h"

#include <cmath>
#include <string>

#include "experts/expert_error.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/common.h"
#include "foundation/dates.h"
#include "foundation/streams.h"
#include "jobs/fabricator_properties.h"
#include "jobs/fabricators_manager.h"
#include "jobs/job.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"
#include "jobs/record_binding.h"
#include "jobs/single_fab_record.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_tool.h"
#include "machines/tool_machine.h"
#include "shipping/delivery_time.h"

namespace {

// A function-local static is built on first use, so pricing can be installed even while other
// static objects are being initialised.
TPlanPricing& PlanPricing() {
  static TPlanPricing pricing;
  return pricing;
}

// The fabricator machine's usual lateness (days).
constexpr int kLatenessProperty = 66;

bool IsFinisherRecord(CSingleFabRecord* record) {
  return record->GetMachineTool() != nullptr && record->GetMachineTypeID() == kFinisherMTI;
}

}  // namespace

// Returns the pricing it replaced, so that a caller can put it back. Points that already exist
// keep the calculators they were made with.
TPlanPricing SetPlanPricing(TPlanPricing pricing) {
  TPlanPricing previous = std::move(PlanPricing());
  PlanPricing() = std::move(pricing);
  return previous;
}

const TPlanPricing& GetPlanPricing() { return PlanPricing(); }

// ================================================================ CFabricatorPoint

CFabricatorPoint::CFabricatorPoint(CManufacturingPlan* plan, std::int32_t fabID) : FPlan(plan), FFabID(fabID) {
  // The customer, the supplier and "none" cannot be priced: their legs cost shipping only.
  const TPlanPricing& pricing = GetPlanPricing();
  // The calculator is made once, from the pricing installed at this moment; a point built before
  // that has none and prices at zero until the points are rebuilt.
  if ((IsRealFab() || IsTessaline()) && pricing.MakeFabCalculator && plan != nullptr && plan->GetJob() != nullptr)
    FCalculator = pricing.MakeFabCalculator(*plan->GetJob(), *this);
}

CFabricatorPoint::~CFabricatorPoint() = default;

// Keeps the bare pointer: the plan owns the record, and the point must be gone before the record
// is.
void CFabricatorPoint::AddSFR(CSingleFabRecord* record) {
  ZASSERT_TEXT(record != nullptr, "_SFR != NULL");
  FSFRs.push_back(record);
}

void CFabricatorPoint::AddShipping(CShipping* leg) {
  ZASSERT_TEXT(leg != nullptr, "_Shipping != NULL");
  FShippings.push_back(leg);
}

CSingleFabRecord* CFabricatorPoint::GetSFR(std::int32_t index) const {
  if (index < 0 || index >= GetSFRsCount()) throw Exception("TVoidList - index overflow");
  return FSFRs[static_cast<std::size_t>(index)];
}

CShipping* CFabricatorPoint::GetShipping(std::int32_t index) const {
  if (index < 0 || index >= GetShippingsCount()) throw Exception("TVoidList - index overflow");
  return FShippings[static_cast<std::size_t>(index)];
}

// Refreshes the price and the totals together, so GetTotals belongs to the last price calculated.
// A stop without a calculator still counts as priced, at zero.
double CFabricatorPoint::CalculatePrice() {
  if (FCalculator != nullptr) {
    FPrice = FCalculator->CalculatePrice();
    FTotals = FCalculator->GetTotals();
  } else {
    FPrice = 0.0;
    FTotals = {0.0, 0.0, 0.0};
  }
  FPriced = true;
  return FPrice;
}

// Only positive IDs are looked up; the special stops have no properties, and GetName falls back to
// MaterialOwnerName for them.
TFabricatorProperties* CFabricatorPoint::GetFabricator() const {
  if (FPlan == nullptr || FPlan->GetManager() == nullptr || FFabID <= 0) return nullptr;
  CFabricatorsManager* fabricators = FPlan->GetManager()->GetFabricatorsManager();
  return fabricators != nullptr ? fabricators->FabricatorByID(FFabID) : nullptr;
}

AnsiString CFabricatorPoint::GetName(bool withID) const {
  TFabricatorProperties* fabricator = GetFabricator();
  if (fabricator == nullptr) return MaterialOwnerName(FFabID);
  AnsiString name = fabricator->GetName();
  if (name.empty()) return MaterialOwnerName(FFabID);
  if (withID) name += " (" + std::to_string(FFabID) + ")";
  return name;
}

std::int32_t CFabricatorPoint::IndexInPlan() const {
  return FPlan != nullptr ? FPlan->IndexOfFabPoint(this) : -1;
}

// Compares positions in the plan's chain, so the point must belong to the plan; other kinds of
// stops before it do not count. In a chain of hub, 5, 7 the point of 5 is the first real one.
bool CFabricatorPoint::IsFirstRealFab() const {
  ZASSERT_TEXT(IsRealFab(), "IsRealFab()");
  const std::int32_t index = IndexInPlan();
  ZASSERT_TEXT(index != -1, "Index != -1");
  for (std::int32_t i = 0; i < index; ++i)
    if (FPlan->GetFabPoint(i)->IsRealFab()) return false;
  return true;
}

bool CFabricatorPoint::IsLastRealFab() const {
  ZASSERT_TEXT(IsRealFab(), "IsRealFab()");
  const std::int32_t index = IndexInPlan();
  ZASSERT_TEXT(index != -1, "Index != -1");
  for (std::int32_t i = index + 1; i < FPlan->GetFabPointsCount(); ++i)
    if (FPlan->GetFabPoint(i)->IsRealFab()) return false;
  return true;
}

// A fabricator can stand in the chain more than once, when the work leaves it and comes back. With
// stops 5, 7, 5 the first point answers true here and the third answers true in IsLastOccurrence.
// A point outside the plan counts as both.
bool CFabricatorPoint::IsFirstOccurrence() const {
  const std::int32_t index = IndexInPlan();
  for (std::int32_t i = 0; i < index; ++i)
    if (FPlan->GetFabPoint(i)->GetFabID() == FFabID) return false;
  return true;
}

bool CFabricatorPoint::IsLastOccurrence() const {
  const std::int32_t index = IndexInPlan();
  if (index == -1) return true;
  for (std::int32_t i = index + 1; i < FPlan->GetFabPointsCount(); ++i)
    if (FPlan->GetFabPoint(i)->GetFabID() == FFabID) return false;
  return true;
}

// The quantity shared by the machines of this stop, or -1 when they differ or no record has a
// machine. Quantities 10 and 10 give 10; 10 and 20 give -1, and GetTotalCaption then uses the
// total caption instead of the one for each piece.
std::int32_t CFabricatorPoint::GetCommonQuantity() const {
  std::int32_t quantity = -1;
  bool any = false;
  for (CSingleFabRecord* record : FSFRs) {
    CMachineTool* machine = record->GetMachineTool();
    if (machine == nullptr) continue;
    const std::int32_t q = machine->GetQuantity();
    if (any && q != quantity) return -1;
    quantity = q;
    any = true;
  }
  return any ? quantity : -1;
}

AnsiString CFabricatorPoint::GetTotalCaption() const {
  return GetCommonQuantity() > 0 ? kEachCaptionText : kTotalCaptionText;
}

bool CFabricatorPoint::IsRush() const {
  for (CSingleFabRecord* record : FSFRs)
    if (record->IsRush()) return true;
  return false;
}

bool CFabricatorPoint::HasMachineType(std::uint8_t mti) const {
  for (CSingleFabRecord* record : FSFRs)
    if (record->GetMachineTypeID() == mti) return true;
  return false;
}

// Searches the legs of the whole plan, not just those attached to this point, because
// BuildFabricatorPoints may have put a leg from this fabricator on another stop.
// GetOutgoingShipping looks only at the point's own legs.
CShipping* CFabricatorPoint::FindBorderCrossingShipping(const TShippingLegContext& context) const {
  if (FPlan == nullptr) return nullptr;
  for (std::int32_t i = 0; i < FPlan->GetShippingsCount(); ++i) {
    CShipping* leg = FPlan->GetShipping(i);
    if (leg->SourceID == FFabID && leg->IsInternational(context)) return leg;
  }
  return nullptr;
}

CShipping* CFabricatorPoint::GetOutgoingShipping() const {
  for (CShipping* leg : FShippings)
    if (leg->SourceID == FFabID) return leg;
  return nullptr;
}

// ================================================================ CManufacturingPlan

CManufacturingPlan::CManufacturingPlan(CMultipleFabsManager* manager)
    : FMultipleFabsManager(manager),
      FJob(manager != nullptr ? &manager->GetJob() : nullptr),
      FMessages(std::make_unique<CExpertErrorsManager>()) {
  OrderCost.Clear();
}

CManufacturingPlan::~CManufacturingPlan() {
  // Points refer to the legs and records: they go first.
  FFabPointsList.clear();
  FShippingsList.clear();
  FSFRsList.clear();
}

void CManufacturingPlan::Clear() {
  // Points left standing would refer to the deleted records and legs.
  FFabPointsList.clear();
  FSFRsList.clear();
  FShippingsList.clear();
}

// The source's records and legs are copied, so the two plans share no objects, and the points are
// built anew to refer to the copies. The expert error and the messages are not copied here.
// Assigning a plan to itself must return early, since Clear would empty the source.
void CManufacturingPlan::Assign(CManufacturingPlan& source) {
  if (&source == this) return;
  OrderCost = source.OrderCost;
  Clear();
  DeliveryDays = source.DeliveryDays;
  for (const auto& record : source.FSFRsList) {
    ZASSERT_TEXT(record != nullptr, "_SFR != NULL");
    AddSFR(record.get());
  }
  CopyShippings(source);
  BuildFabricatorPoints();
}

// Leaves the plan without points, because the old ones refer to the deleted legs; the caller has
// to run BuildFabricatorPoints afterwards, as Assign does.
void CManufacturingPlan::CopyShippings(CManufacturingPlan& source) {
  if (&source == this) return;
  FFabPointsList.clear();
  FShippingsList.clear();
  for (const auto& leg : source.FShippingsList) {
    ZASSERT_TEXT(leg != nullptr, "ShippingSource != NULL");
    *AddShipping() = *leg;
  }
}

// Stores a copy and returns it; the caller keeps its own record. The returned pointer stays valid
// while the list grows, since the list holds pointers and not the records themselves.
CSingleFabRecord* CManufacturingPlan::AddSFR(CSingleFabRecord* record) {
  ZASSERT_TEXT(record != nullptr, "_SFR != NULL");
  FSFRsList.push_back(std::make_unique<CSingleFabRecordRT>(record));
  return FSFRsList.back().get();
}

// Unlike AddSFR this takes ownership of the record itself: the caller must not delete it or append
// it to a second plan.
void CManufacturingPlan::AppendSFR(CSingleFabRecordRT* record) {
  ZASSERT_TEXT(record != nullptr, "_SFR != NULL");
  FSFRsList.emplace_back(record);
}

CShipping* CManufacturingPlan::AddShipping() {
  FShippingsList.push_back(std::make_unique<CShipping>());
  return FShippingsList.back().get();
}

CSingleFabRecord* CManufacturingPlan::GetSFR(std::int32_t index) const {
  if (index < 0 || index >= GetSFRsCount()) throw Exception("TVoidList - index overflow");
  return FSFRsList[static_cast<std::size_t>(index)].get();
}

CShipping* CManufacturingPlan::GetShipping(std::int32_t index) const {
  ZASSERT_TEXT(index >= 0 && index < GetShippingsCount(), "_Index >= 0 && _Index < FShippingsList->Count");
  return FShippingsList[static_cast<std::size_t>(index)].get();
}

CShipping* CManufacturingPlan::GetFabShipping() const {
  for (const auto& leg : FShippingsList)
    if (leg->DestinationID == kPointHub) return leg.get();
  return nullptr;
}

CShipping* CManufacturingPlan::GetZovShipping() const {
  for (const auto& leg : FShippingsList)
    if (leg->SourceID == kPointHub && leg->DestinationID == kPointCustomer) return leg.get();
  return nullptr;
}

// Walks backwards from startIndex over material deliveries to the nearest other leg. A negative
// start, as with an empty list and a start of count - 1, finds nothing and gives null.
CShipping* CManufacturingPlan::FindLastShippingLeg(std::int32_t startIndex) const {
  ZASSERT_TEXT(startIndex < GetShippingsCount(), "StartIndex < ShippingsCount");
  for (std::int32_t i = startIndex; i >= 0; --i) {
    CShipping* leg = FShippingsList[static_cast<std::size_t>(i)].get();
    if (leg->MethodID != kMaterialDeliveryMethod) return leg;
  }
  return nullptr;
}

// Compares leg by leg in order, by both ends and the method only; the same legs in another order
// count as different.
bool CManufacturingPlan::HasSameShippings(const CManufacturingPlan& other) const {
  if (GetShippingsCount() != other.GetShippingsCount()) return false;
  for (std::size_t i = 0; i < FShippingsList.size(); ++i) {
    const CShipping& a = *FShippingsList[i];
    const CShipping& b = *other.FShippingsList[i];
    if (a.SourceID != b.SourceID || a.DestinationID != b.DestinationID || a.MethodID != b.MethodID) return false;
  }
  return true;
}

CSingleFabRecord* CManufacturingPlan::FindSFRByMTI(std::uint8_t mti) const {
  for (const auto& record : FSFRsList)
    if (record->GetMachineTypeID() == mti) return record.get();
  return nullptr;
}

// Does not stop at the first success: each record has to be bound or released, and the result only
// says whether one of them reported true.
bool CManufacturingPlan::BindSFRs(bool bind) {
  bool any = false;
  for (const auto& record : FSFRsList)
    if (record->BindToMachineTool(bind)) any = true;
  return any;
}

void CManufacturingPlan::SetSFRsPriced(bool priced) {
  for (const auto& record : FSFRsList) record->Priced = priced;
}

AnsiString CManufacturingPlan::GetMachineIDsText() const {
  AnsiString text;
  for (const auto& record : FSFRsList) {
    if (record->GetFabID() <= 0) continue;
    const AnsiString machine = record->GetMachineText();
    if (machine.empty()) continue;
    if (!text.empty()) text += ", ";
    text += machine;
  }
  return text;
}

// ---------------------------------------------------------------- fabricators

std::int32_t CManufacturingPlan::GetPrimaryFabID() const {
  // The first plain fabrication machine decides; until one is found, the first nonzero ID is
  // remembered as the fallback. A record of 12 that is not plain, followed by a plain one of 7,
  // gives 7; without the second record the answer is 12.
  std::int32_t result = 0;
  for (const auto& record : FSFRsList) {
    if (record->IsPlainFabricationMachine()) return record->GetFabID();
    if (result == 0) result = record->GetFabID();
  }
  return result;
}

// Lists each real fabricator once, in the order of first appearance: records of 7, 0, 5, 7 give 7,
// 5. The list passed in is emptied first.
void CManufacturingPlan::GetRealFabIDs(std::vector<std::int32_t>& ids) const {
  ids.clear();
  for (const auto& record : FSFRsList) {
    const std::int32_t id = record->GetFabID();
    if (id > 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
}

bool CManufacturingPlan::HasSeveralRealFabs() const {
  std::vector<std::int32_t> ids;
  GetRealFabIDs(ids);
  return ids.size() >= 2;
}

// A fabricator without a record in the plan gets false, not true: answer is set only once a
// finisher record of it was seen.
bool CManufacturingPlan::FabDoesOnlyFinishing(std::int32_t fabID) const {
  bool answer = false;
  for (const auto& record : FSFRsList) {
    if (record->GetFabID() != fabID) continue;
    if (!IsFinisherRecord(record.get())) return false;
    answer = true;
  }
  return answer;
}

bool CManufacturingPlan::FabHasFinisher(std::int32_t fabID) const {
  for (const auto& record : FSFRsList)
    if (record->GetFabID() == fabID && IsFinisherRecord(record.get())) return true;
  return false;
}

bool CManufacturingPlan::AnyFabHasFinisher(std::vector<std::int32_t> fabIDs) const {
  for (std::int32_t id : fabIDs)
    if (FabHasFinisher(id)) return true;
  return false;
}

// ---------------------------------------------------------------- points

void CManufacturingPlan::BuildFabricatorPoints() {
  // Records and legs are each walked once, in order, with cursor marking the first leg not yet
  // placed. Records of 5, 5, 7 with one leg belonging to 5, one to 7 and one to neither give the
  // hub, 5 with two records and a leg, 7 with one record and a leg, and an extra stop for the last
  // leg.
  FFabPointsList.clear();
  const std::size_t legs = FShippingsList.size();
  std::size_t cursor = 0;
  std::int32_t lastFab = 0;

  auto append = [this](std::int32_t fabID) {
    FFabPointsList.push_back(std::make_unique<CFabricatorPoint>(this, fabID));
    return FFabPointsList.back().get();
  };
  CFabricatorPoint* current = append(kPointHub);

  for (std::size_t r = 0; r < FSFRsList.size(); ++r) {
    CSingleFabRecord* record = FSFRsList[r].get();
    const std::int32_t fab = record->GetFabID();
    // Consecutive records of one fabricator share a stop. An ID of 0 opens a new stop for every
    // record, because 0 in lastFab also stands for no fabricator yet.
    if (lastFab == 0 || lastFab != fab) {
      current = append(fab);
      // The next stop: the first record from this one on of another fabricator.
      bool hasNext = false;
      std::int32_t nextFab = 0;
      for (std::size_t n = r; n < FSFRsList.size(); ++n) {
        const std::int32_t id = FSFRsList[n]->GetFabID();
        if (id != fab) {
          hasNext = true;
          nextFab = id;
          break;
        }
      }
      // A leg that belongs to both this fabricator and the next stays here, because this one is
      // asked first.
      while (cursor < legs) {
        CShipping* leg = FShippingsList[cursor].get();
        if (leg->BelongsToFabricator(fab)) {
          current->AddShipping(leg);
          ++cursor;
          continue;
        }
        // The next stop's legs must be left for it; without this test they would be put on an
        // extra stop.
        if (hasNext && leg->BelongsToFabricator(nextFab)) break;
        // A leg that fits neither gets a stop of its own, named after its source or, when that ID
        // is negative, its destination. At most one is made per fabricator stop; the legs after it
        // wait for the next stop or the closing loop. current is left alone, so the records still
        // go to the fabricator's point.
        CFabricatorPoint* extra = append(leg->SourceID < 0 ? leg->DestinationID : leg->SourceID);
        extra->AddShipping(leg);
        ++cursor;
        break;
      }
      lastFab = fab;
    }
    ZASSERT_TEXT(current != nullptr, "FabPoint != NULL");
    current->AddSFR(record);
  }
  // Legs left after the last record, or all of them in a plan without records, each get a stop
  // named after their source.
  for (; cursor < legs; ++cursor) {
    CShipping* leg = FShippingsList[cursor].get();
    append(leg->SourceID)->AddShipping(leg);
  }
}

CFabricatorPoint* CManufacturingPlan::GetFabPoint(std::int32_t index) const {
  if (index < 0 || index >= GetFabPointsCount()) throw Exception("TVoidList - index overflow");
  return FFabPointsList[static_cast<std::size_t>(index)].get();
}

CFabricatorPoint* CManufacturingPlan::FindFabPoint(std::int32_t fabID) const {
  for (const auto& point : FFabPointsList)
    if (point->GetFabID() == fabID) return point.get();
  return nullptr;
}

std::int32_t CManufacturingPlan::IndexOfFabPoint(const CFabricatorPoint* point) const {
  for (std::size_t i = 0; i < FFabPointsList.size(); ++i)
    if (FFabPointsList[i].get() == point) return static_cast<std::int32_t>(i);
  return -1;
}

CFabricatorPoint* CManufacturingPlan::GetNextFabPoint(const CFabricatorPoint* point) const {
  const std::int32_t index = IndexOfFabPoint(point);
  if (index == -1 || index + 1 >= GetFabPointsCount()) return nullptr;
  return FFabPointsList[static_cast<std::size_t>(index + 1)].get();
}

// Adds up the first total of the real fabricators only. The totals are filled by CalculatePrice,
// so the points have to be priced before this sum means anything.
double CManufacturingPlan::GetRealFabsAmount() const {
  double sum = 0.0;
  for (const auto& point : FFabPointsList)
    if (point->IsRealFab()) sum += point->GetTotals()[0];
  return sum;
}

// ---------------------------------------------------------------- errors and validity

void CManufacturingPlan::SetExpertError(const TExpertError* error) {
  FExpertError.reset();
  // A copy is kept, so the caller's error may go away afterwards; null just removes the plan's
  // error.
  if (error != nullptr) FExpertError = std::make_unique<TExpertError>(*error);
}

bool CManufacturingPlan::HasErrors() const {
  // The plan's own error entry has the last word: when one is set, its Error flag is the answer
  // and the records are not asked. The two message methods look in the same order, so the text
  // belongs to the error found here.
  if (FExpertError != nullptr) return FExpertError->Error;
  for (const auto& record : FSFRsList)
    if (record->ExpertError != nullptr && record->ExpertError->Error) return true;
  return false;
}

AnsiString CManufacturingPlan::GetErrorMessage() const {
  ZASSERT_TEXT(HasErrors(), "Error");
  if (FExpertError != nullptr) return FExpertError->FMessage;
  for (const auto& record : FSFRsList)
    if (record->ExpertError != nullptr && record->ExpertError->Error) return record->ExpertError->FMessage;
  return AnsiString();
}

AnsiString CManufacturingPlan::GetErrorSingleLineMessage() const {
  ZASSERT_TEXT(HasErrors(), "Error");
  if (FExpertError != nullptr) return FExpertError->GetSingleLineMessage();
  for (const auto& record : FSFRsList)
    if (record->ExpertError != nullptr && record->ExpertError->Error)
      return record->ExpertError->GetSingleLineMessage();
  return AnsiString();
}

// Checks both directions. First every process the design wants priced needs a record at a real
// fabricator, and the first one missing ends the check. Then each such record must belong to a
// process still up for pricing; that loop runs to its end, so the message names the last offender.
// The message is left untouched when the plan is valid.
bool CManufacturingPlan::CheckAgainstDesign(AnsiString& message) const {
  ZASSERT_TEXT(FJob != nullptr, "FMultipleFabsManager != NULL");
  CManufacturingProcessesManager& processes = FJob->GetPart()->GetProcesses();
  std::vector<TManufacturingProcess*> priced;
  processes.GetProcessesForPricing(priced);
  for (TManufacturingProcess* process : priced) {
    bool represented = false;
    for (const auto& record : FSFRsList) {
      if (record->GetFabID() <= 0) continue;
      if (SameManufacturingProcess(record->FindManufacturingProcess(), process)) {
        represented = true;
        break;
      }
    }
    if (!represented) {
      message = FormatMessageText(kFabNotFoundText, process->Name);
      return false;
    }
  }
  bool valid = true;
  for (const auto& record : FSFRsList) {
    if (record->GetFabID() <= 0) continue;
    TManufacturingProcess* process = record->FindManufacturingProcess();
    if (!processes.IsProcessForPricing(process)) {
      valid = false;
      message = FormatMessageText(kProcessNotInDesignText, process->Name);
    }
  }
  return valid;
}

bool CManufacturingPlan::IsValid() const {
  AnsiString message;
  return CheckAgainstDesign(message);
}

void CManufacturingPlan::AssertValid() const {
  const bool bValid = IsValid();
  ZASSERT(bValid);
}

// ---------------------------------------------------------------- cost and time

void CManufacturingPlan::CalculateOrderCost() {
  // A plan with errors gets no price; clearing the cost keeps an earlier amount from standing.
  if (HasErrors()) {
    OrderCost.Clear();
    return;
  }
  // An installed PriceOrder takes over the whole calculation; the steps below serve only when
  // there is none.
  if (const TPlanPricing& pricing = GetPlanPricing(); pricing.PriceOrder) {
    pricing.PriceOrder(*this);
    return;
  }
  TPlanRecordsBinding binding(this);
  // Rebuilt before pricing so that the points match the present records and legs and get
  // calculators from the pricing now installed.
  BuildFabricatorPoints();
  for (const auto& point : FFabPointsList) point->CalculatePrice();
}

void CManufacturingPlan::AddDeliveryTimeComponents(CDeliveryTimeCalculator* calculator) {
  ZASSERT_TEXT(calculator != nullptr, "_DeliveryTimeCalculator != NULL");
  // Starting from an empty calculator lets this run repeatedly without counting the same days
  // twice.
  calculator->ClearTimeComponents();
  for (const auto& point : FFabPointsList)
    if (IFabPointPriceCalculator* fabCalculator = point->GetPriceCalculator())
      fabCalculator->AddTimeComponents(*calculator);
  CTimeComponentsManager lateness;
  for (const auto& record : FSFRsList) {
    // Records without machine properties have no lateness to add; one that has them must also have
    // its machine, whose name goes into the caption.
    if (record->MachineProperties == nullptr) continue;
    CMachineTool* machine = record->GetMachineTool();
    ZASSERT_TEXT(machine != nullptr, "SFR->MachineTool != NULL");
    const double days = record->MachineProperties->GetFloatProperty(kLatenessProperty, true);
    // A lateness of practically zero is left out, so that no empty entry shows up among the
    // components.
    if (std::fabs(days) <= 1e-10) continue;
    TTimeComponent component;
    component.Id = -1;
    component.Caption = "Usual " + machine->GetName() + " lateness";
    component.Days = days;
    component.FabID = -1;
    component.Kind = 2;
    component.Flag = 1;
    lateness.AddComponent(component);
  }
  calculator->AddTimeComponents(lateness, 2);
}

void CManufacturingPlan::FillJobDeliveryTimeCalculator() {
  const TPlanPricing& pricing = GetPlanPricing();
  CDeliveryTimeCalculator* calculator =
      pricing.JobDeliveryTimeCalculator && FJob != nullptr ? pricing.JobDeliveryTimeCalculator(*FJob) : nullptr;
  // Without an installed calculator this passes null, which the assertion in
  // AddDeliveryTimeComponents reports.
  AddDeliveryTimeComponents(calculator);
}

TDateTime CManufacturingPlan::GetPointStartDate(const CFabricatorPoint* point) const {
  return GetPointStartDate(point, Today());
}

TDateTime CManufacturingPlan::GetPointStartDate(const CFabricatorPoint* point, TDateTime today) const {
  CDeliveryTimeCalculator calculator;
  calculator.ClearTimeComponents();
  for (const auto& each : FFabPointsList) {
    // Only the stops before this one delay its start, so its own time is left out. A point that is
    // not in the chain is never met, and the time of the whole chain is counted.
    if (each.get() == point) break;
    if (IFabPointPriceCalculator* fabCalculator = each->GetPriceCalculator())
      fabCalculator->AddTimeComponents(calculator);
  }
  const std::int32_t days = calculator.RoundUpDeliveryDays();
  // A stop never starts on a weekend, even with no days before it.
  const std::int32_t weekday = DayOfWeek(today);
  // Day 7 is Saturday and day 1 Sunday, so both move to the following Monday before the business
  // days are added.
  if (weekday == 7) today += 2.0;
  else if (weekday == 1) today += 1.0;
  // A negative count is raised to 0 before the cast, since -1 as an unsigned number would be over
  // four billion days.
  return AddBusinessDays(today, static_cast<std::uint32_t>(std::max(days, 0)));
}
