// The stored plan priced again: its fabricators and their order stay, its legs are rebuilt for
// the current part, quantity and prices with the search's append step, each by the stored
// method where it still applies.
#include <cstdio>

#include "experts/expert_error.h"
#include "foundation/assertion.h"
#include "jobs/fabset_chooser.h"
#include "jobs/multiple_fabs_manager.h"
#include "shipping/shipping_manager.h"

namespace {

constexpr const char* kUSA = "U.S.A.";
// The method between two fabricators of one country outside the U.S.A. when the plan kept none.
constexpr std::int32_t kDomesticAbroadMethod = 9;
// A stored method that is replaced, when it no longer applies, by one of shipping company 2.
constexpr std::int32_t kCompanyTwoMethod = 5;
constexpr std::int32_t kCompanyTwo = 2;

inline constexpr const char* kNoMethodText = "No shipping method can carry the parts from %s to %s";

AnsiString StopName(CFabricator& candidate) {
  switch (candidate.GetFabID()) {
    case kPointHub:
      return "Tessaline";
    case kPointCustomer:
      return "the customer";
    default:
      break;
  }
  AnsiString name = candidate.GetRecord()->GetFabricatorName();
  if (name.empty()) name = "Fab " + std::to_string(candidate.GetFabID());
  return name;
}

}  // namespace

CShipping* CFabricatorsSetChooser::FindPlanShipping(const CManufacturingPlan& plan, std::int32_t sourceID,
                                                    std::int32_t destinationID) {
  for (std::int32_t i = 0; i < plan.GetShippingsCount(); ++i) {
    CShipping* leg = plan.GetShipping(i);
    if (leg->SourceID == sourceID && leg->DestinationID == destinationID) return leg;
  }
  return nullptr;
}

void CFabricatorsSetChooser::CheckShippingMethod(CShipping& stored, CFabricator& next, CFabricator& previous) {
  std::vector<CPrevFabInfo> kept;
  kept.swap(next.GetLinks());
  BuildPrevFabInfos(next, previous);
  std::vector<CPrevFabInfo> links;
  links.swap(next.GetLinks());
  next.GetLinks().swap(kept);
  if (links.empty()) return;
  for (const CPrevFabInfo& link : links)
    if (link.Method.ID == stored.MethodID) return;
  if (stored.MethodID == kCompanyTwoMethod)
    for (const CPrevFabInfo& link : links) {
      const TShippingMethodProperties* method = FShipping.FindShippingMethodProperties(link.Method.ID);
      if (method != nullptr && method->ShippingCompany == kCompanyTwo) {
        stored.MethodID = link.Method.ID;
        return;
      }
    }
  stored.MethodID = links.front().Method.ID;
}

void CFabricatorsSetChooser::RecalculatePlan(CManufacturingPlan& plan) {
  auto working = NewCombination(&FRecords);
  std::vector<std::unique_ptr<CFabricator>> chain;
  TShippedWeight lastObjects;
  const std::uint8_t mainType = GetMainMachineTypeID();
  CFabricator* primary = nullptr;
  CFabricator* finisher = nullptr;
  float shift = 0.0f;

  for (std::int32_t i = 0; i < plan.GetSFRsCount(); ++i) {
    CSingleFabRecord* record = plan.GetSFR(i);
    std::unique_ptr<CFabricator> candidate;
    if (record->GetFabID() == kPointHub) {
      // After finishing the part goes back to its main fabricator before the hub.
      if (finisher != nullptr) {
        ZASSERT_TEXT(primary != nullptr, "PrimaryFabricator != NULL");
        auto back = CreateFabricator(float(i), primary->GetRecord());
        back->SetReturn(true);
        chain.push_back(std::move(back));
        shift = 1.0f;
      }
      candidate = CreateFabricatorWithObjects(float(i) + shift, lastObjects, record);
    } else {
      candidate = CreateFabricator(float(i) + shift, record);
      lastObjects = candidate->GetShippedObjects();
    }
    if (mainType != 0 && candidate->GetMachineTypeID() == mainType) primary = candidate.get();
    if (record->GetMachineTypeID() == kFinisherMTI) finisher = candidate.get();
    chain.push_back(std::move(candidate));
  }
  chain.push_back(CreateCustomerFabricator(float(plan.GetSFRsCount()) + shift));

  for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
    CFabricator& a = *chain[k];
    CFabricator& b = *chain[k + 1];
    CPrevFabInfo link;
    BuildMaterialShipping(link, a);
    std::int32_t method = kNoShipmentMethod;
    bool known = false;
    bool mark = false;
    if (CShipping* stored = FindPlanShipping(plan, a.GetFabID(), b.GetFabID())) {
      CheckShippingMethod(*stored, b, a);
      method = stored->MethodID;
      mark = stored->EndsSharedBoxRun;
      known = true;
    } else if (a.GetCountry() == b.GetCountry() && a.GetCountry() != kUSA && a.GetFabID() != b.GetFabID()) {
      method = kDomesticAbroadMethod;
      known = true;
    } else if (a.IsReturn() && finisher != nullptr) {
      if (CShipping* stored = FindPlanShipping(plan, finisher->GetFabID(), b.GetFabID())) {
        method = stored->MethodID;
        mark = stored->EndsSharedBoxRun;
        known = true;
      }
    }
    if (!known) {
      // No stored leg: the first method that links the two stops now (none between stops at
      // one fabricator), never a free hop between two places.
      std::vector<CPrevFabInfo> kept;
      kept.swap(b.GetLinks());
      BuildPrevFabInfos(b, a);
      std::vector<CPrevFabInfo> links;
      links.swap(b.GetLinks());
      b.GetLinks().swap(kept);
      if (links.empty()) {
        char text[512];
        std::snprintf(text, sizeof text, kNoMethodText, StopName(a).c_str(), StopName(b).c_str());
        CExpertErrorsManager errors;
        plan.SetExpertError(errors.AddError(text));
        return;
      }
      method = links.front().Method.ID;
    }
    link.Method.ID = method;
    CShipping* leg = nullptr;
    AppendPrevFab(*working, b, nullptr, &leg, link);
    if (leg != nullptr) leg->EndsSharedBoxRun = mark;
  }

  // Runs of wood boxes the stored plan consolidated are consolidated again, each from the
  // plan's first wood-box leg.
  for (std::int32_t i = 0; i < working->GetShippingsCount(); ++i) {
    if (!working->GetShipping(i)->EndsSharedBoxRun) continue;
    const std::int32_t start = FindConsolidationStart(*working);
    if (start < 0 || start == i) continue;
    const auto merged = MergeConsolidationBoxes(*working, start, i);
    RepriceConsolidatedShippings(*working, start, i, merged.Box);
  }
  plan.CopyShippings(*working);
}
