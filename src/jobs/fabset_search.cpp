// The fabricator-set search: a dynamic program over the process steps. Every candidate keeps
// the partial plans (combinations) that reach it and are not beaten in both days and total;
// those that reach the customer are the plans offered.
#include <algorithm>
#include <cmath>

#include "foundation/assertion.h"
#include "foundation/progress.h"
#include "foundation/system_helpers.h"
#include "jobs/fabset_chooser.h"
#include "jobs/job.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_tool.h"

namespace {

// Whether a record of the plan belongs to the fabricator.
bool ContainsFab(const CManufacturingPlan& plan, std::int32_t fabID) {
  for (std::int32_t i = 0; i < plan.GetSFRsCount(); ++i)
    if (plan.GetSFR(i)->GetFabID() == fabID) return true;
  return false;
}

CFabricator* CandidateOf(const CManufacturingPlan& plan, std::int32_t index) {
  auto* record = dynamic_cast<CFSSingleFabRecord*>(plan.GetSFR(index));
  ZASSERT_TEXT(record != nullptr && record->Fabricator != nullptr, "Fabricator != NULL");
  return record->Fabricator;
}

// A candidate of the plan, or P after them, that is no tool maker and whose work must pass
// the maker's hub.
bool NeedsHub(const CManufacturingPlan& plan, const CFabricator& p) {
  for (std::int32_t i = 0; i < plan.GetSFRsCount(); ++i) {
    const CFabricator* candidate = CandidateOf(plan, i);
    if (!candidate->IsToolMaker() && candidate->GetShipTo() == 1) return true;
  }
  return !p.IsToolMaker() && p.GetShipTo() == 1;
}

// Two consecutive records of real candidates in different countries.
bool HasForeignHop(const CManufacturingPlan& plan) {
  for (std::int32_t i = 1; i < plan.GetSFRsCount(); ++i) {
    const CFabricator* before = CandidateOf(plan, i - 1);
    const CFabricator* after = CandidateOf(plan, i);
    if (before->IsReal() && after->IsReal() && before->GetCountry() != after->GetCountry()) return true;
  }
  return false;
}

}  // namespace

// ---- plans compared

TDaysAndPrice GetDaysAndPrice(const CManufacturingPlan& plan) {
  return {static_cast<double>(plan.OrderCost.DeliveryTime), plan.OrderCost.GrandTotal};
}

bool HasAdvantage(const TDaysAndPrice& x, const TDaysAndPrice& y) {
  return y.Days - x.Days > kSameDays || y.Total - x.Total > kSameTotal;
}

bool IsSameOffer(const TDaysAndPrice& x, const TDaysAndPrice& y) {
  return std::fabs(x.Days - y.Days) <= kSameDays && std::fabs(x.Total - y.Total) <= kSameTotal;
}

std::vector<std::unique_ptr<CManufacturingPlan>> ThinPlans(
    std::vector<std::unique_ptr<CManufacturingPlan>> sorted, std::int32_t maxPlans) {
  const auto n = static_cast<std::int32_t>(sorted.size());
  if (n <= maxPlans) return sorted;
  std::vector<std::int32_t> chosen;
  if (maxPlans >= 1) chosen.push_back(0);
  if (maxPlans > 1) {
    // Evenly spaced over the range of totals, the dearest plan included...
    const auto step = static_cast<std::int32_t>(std::ceil(double(n - 1) / double(maxPlans - 1)));
    bool stopped = false;
    for (std::int32_t k = 1; k < maxPlans - 1 && !stopped; ++k) {
      std::int32_t i = k * step;
      if (i >= n) {
        i = n - 1;
        stopped = true;
      }
      if (std::find(chosen.begin(), chosen.end(), i) == chosen.end()) chosen.push_back(i);
    }
    // ...then the cheapest of the rest.
    for (std::int32_t i = 0; i < n && static_cast<std::int32_t>(chosen.size()) < maxPlans; ++i)
      if (std::find(chosen.begin(), chosen.end(), i) == chosen.end()) chosen.push_back(i);
  }
  std::sort(chosen.begin(), chosen.end());
  std::vector<std::unique_ptr<CManufacturingPlan>> result;
  for (std::int32_t i : chosen) result.push_back(std::move(sorted[static_cast<std::size_t>(i)]));
  return result;
}

// ---- the candidate's side

const AnsiString& CFabricator::GetCountry() const {
  if (!FCountryKnown) {
    FCountry = TrimBlanks(GetLocation().Country);
    FCountryKnown = true;
  }
  return FCountry;
}

void CFabricator::BuildCombinations(std::int32_t requiredFabID) {
  FCombinations->clear();
  const bool isCustomer = GetFabID() == kPointCustomer;
  // The customer is also reached directly from the last real step, by the methods that lead
  // towards the hub.
  if (isCustomer)
    if (CFabricator* hub = FChooser->FindHubFabricator())
      FLinks.insert(FLinks.end(), hub->GetLinks().begin(), hub->GetLinks().end());
  for (const CPrevFabInfo& link : FLinks) {
    CFabricator* p = link.PrevFabricator;
    TCombinationsList& before = p->GetCombinations();
    if (!before.empty()) {
      for (const auto& combination : before) {
        auto copy = NewCombination(&FChooser->GetRecords());
        copy->Assign(*combination);
        ExtendCombination(std::move(copy), link);
      }
    } else if (p->GetProcessNumber() <= 0.0f) {
      ExtendCombination(NewCombination(&FChooser->GetRecords()), link);
    }
  }
  FilterCombinations(requiredFabID, isCustomer);
}

void CFabricator::ExtendCombination(std::unique_ptr<CCombination> combination, const CPrevFabInfo& link) {
  CFabricator* p = link.PrevFabricator;
  // The part returns only to the fabricator that did its main fabrication.
  if (FReturn && GetFabID() != combination->GetPrimaryFabID()) return;
  const bool needsHub = NeedsHub(*combination, *p) || p->GetShipTo() == 1;
  const bool passedHub = ContainsFab(*combination, kPointHub) || p->GetFabID() == kPointHub;
  const std::int32_t id = GetFabID();
  const bool admitted = (id == kPointHub && needsHub) || IsReal() || (id == kPointCustomer && needsHub == passedHub);
  if (!admitted) return;

  bool consolidate = false;
  FChooser->AppendPrevFab(*combination, *this, &consolidate, nullptr, link);
  CCombination* extended = combination.get();
  FCombinations->push_back(std::move(combination));
  if (!consolidate) return;

  // The same route with the run of wood boxes shipped as one consolidated box.
  auto variant = NewCombination(&FChooser->GetRecords());
  variant->Assign(*extended);
  const std::int32_t start = CFabricatorsSetChooser::FindConsolidationStart(*variant);
  const std::int32_t last = variant->GetShippingsCount() - 1;
  if (start < 0 || start == last) return;
  const auto merged = FChooser->MergeConsolidationBoxes(*variant, start, last);
  FChooser->RepriceConsolidatedShippings(*variant, start, last, merged.Box);
  variant->CalculateOrderCost();
  variant->DeliveryDays = variant->OrderCost.DeliveryTime;
  FCombinations->push_back(std::move(variant));
}

void CFabricator::FilterCombinations(std::int32_t requiredFabID, bool isCustomer) {
  TCombinationsList& list = *FCombinations;
  std::erase_if(list, [&](const std::unique_ptr<CCombination>& combination) {
    return HasForeignHop(*combination) ||
           (isCustomer && requiredFabID != -1 && !ContainsFab(*combination, requiredFabID));
  });
  // With a required fabricator the steps before the customer keep everything, so that the
  // plans holding it are not beaten on the way.
  if (!isCustomer && requiredFabID != -1) return;
  std::vector<TDaysAndPrice> figures;
  figures.reserve(list.size());
  for (const auto& combination : list) figures.push_back(GetDaysAndPrice(*combination));
  std::vector<bool> removed(list.size(), false);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (removed[i]) continue;
    for (std::size_t j = i + 1; j < list.size(); ++j) {
      if (removed[j]) continue;
      if (!HasAdvantage(figures[j], figures[i])) {
        removed[j] = true;  // of two equal offers the earlier stays
        continue;
      }
      if (!HasAdvantage(figures[i], figures[j]) && !IsSameOffer(figures[i], figures[j])) {
        removed[i] = true;
        break;
      }
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!removed[i]) list[kept++] = std::move(list[i]);
  list.resize(kept);
}

// ---- the chooser's side

CFabricator* CFabricatorsSetChooser::AddFabricator(float processNumber, CSingleFabRecord* record) {
  ZASSERT_TEXT(record != nullptr, "_SFR != NULL");
  auto candidate = CreateFabricator(processNumber, record);
  CFabricator* result = candidate.get();
  InsertFabricator(std::move(candidate));
  return result;
}

void CFabricatorsSetChooser::InsertFabricator(std::unique_ptr<CFabricator> candidate) {
  for (TFabricatorGroup& group : FGroups)
    if (!group.empty() && group.front()->GetProcessNumber() == candidate->GetProcessNumber()) {
      group.push_back(std::move(candidate));
      return;
    }
  FGroups.emplace_back();
  FGroups.back().push_back(std::move(candidate));
}

void CFabricatorsSetChooser::RemoveFabricatorsInCountry(const AnsiString& country) {
  for (TFabricatorGroup& group : FGroups)
    std::erase_if(group, [&](const std::unique_ptr<CFabricator>& f) { return f->GetLocation().Country == country; });
}

float CFabricatorsSetChooser::LargestProcessNumber() const {
  float largest = 0.0f;
  for (const TFabricatorGroup& group : FGroups)
    if (!group.empty()) largest = std::max(largest, group.front()->GetProcessNumber());
  return largest;
}

std::uint8_t CFabricatorsSetChooser::GetMainMachineTypeID() const {
  CPart* part = FRecords.GetJob().GetPart();
  CFabricationMachine* main = part != nullptr ? part->GetMainFabricationMachine() : nullptr;
  return main != nullptr ? static_cast<std::uint8_t>(main->GetMTI()) : 0;
}

void CFabricatorsSetChooser::AddReturnFabricators() {
  bool finisher = false;
  for (const TFabricatorGroup& group : FGroups)
    for (const auto& f : group) finisher = finisher || f->GetMachineTypeID() == kFinisherMTI;
  if (!finisher) return;
  const std::uint8_t mainType = GetMainMachineTypeID();
  if (mainType == 0) return;
  const float number = LargestProcessNumber() + 1.0f;
  for (const TFabricatorGroup& group : FGroups) {
    const bool ofMain = std::any_of(group.begin(), group.end(),
                                    [&](const auto& f) { return f->GetMachineTypeID() == mainType; });
    if (!ofMain) continue;
    std::vector<CSingleFabRecord*> records;
    for (const auto& f : group) records.push_back(f->GetRecord());
    for (CSingleFabRecord* record : records) {
      auto candidate = CreateFabricator(number, record);
      candidate->SetReturn(true);
      InsertFabricator(std::move(candidate));
    }
    return;
  }
}

void CFabricatorsSetChooser::AddHubFabricator() {
  for (auto group = FGroups.rbegin(); group != FGroups.rend(); ++group) {
    if (group->empty() || !group->front()->IsReal()) continue;
    const CFabricator& last = *group->front();
    InsertFabricator(CreateHubFabricator(last.GetProcessNumber() + 0.5f, last.GetShippedObjects()));
    return;
  }
}

void CFabricatorsSetChooser::AddCustomerFabricator() {
  if (!FGroups.empty() && FGroups.back().size() == 1 && FGroups.back().front()->GetFabID() == kPointCustomer)
    FGroups.pop_back();
  InsertFabricator(CreateCustomerFabricator(LargestProcessNumber() + 1.0f));
}

CFabricator* CFabricatorsSetChooser::FindHubFabricator() const {
  for (auto group = FGroups.rbegin(); group != FGroups.rend(); ++group)
    if (!group->empty() && group->front()->GetFabID() == kPointHub) return group->front().get();
  return nullptr;
}

void CFabricatorsSetChooser::StepProgress(std::int32_t amount) {
  if (FProgress != nullptr && amount > 0) FProgress->StepBy(amount);
}

std::vector<std::unique_ptr<CManufacturingPlan>> CFabricatorsSetChooser::ChooseBestPlans(
    std::int32_t maxPlans, const std::int32_t* requiredFabID) {
  std::vector<std::unique_ptr<CManufacturingPlan>> found;
  if (FGroups.empty()) return found;
  FRequiredFabID = requiredFabID != nullptr ? *requiredFabID : -1;

  AddReturnFabricators();
  AddHubFabricator();
  AddCustomerFabricator();
  std::stable_sort(FGroups.begin(), FGroups.end(), [](const TFabricatorGroup& a, const TFabricatorGroup& b) {
    if (a.empty() || b.empty()) return !a.empty() && b.empty();
    return a.front()->GetProcessNumber() < b.front()->GetProcessNumber();
  });

  std::int32_t remaining = 0;
  if (FProgress != nullptr) remaining = std::max(0, FProgress->GetTotal() - FProgress->GetPosition());
  FProgressSteps = remaining;
  std::size_t candidates = 0;
  for (std::size_t g = 1; g < FGroups.size(); ++g) candidates += FGroups[g].size();
  const std::int32_t perCandidate =
      candidates > 0 ? std::max(0, (remaining - 1) / static_cast<std::int32_t>(candidates)) : 0;

  for (std::size_t g = 1; g < FGroups.size(); ++g) BuildGroupLinks(FGroups[g], FGroups[g - 1]);
  StepProgress(1);
  for (TFabricatorGroup& group : FGroups)
    for (auto& candidate : group) {
      candidate->BuildCombinations(FRequiredFabID);
      StepProgress(perCandidate);
    }

  if (!FGroups.back().empty())
    for (const auto& combination : FGroups.back().front()->GetCombinations()) {
      auto plan = std::make_unique<CManufacturingPlan>(&FRecords);
      plan->Assign(*combination);
      found.push_back(std::move(plan));
    }
  // The plans' records no longer refer to candidates: the candidates can go.
  FGroups.clear();

  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return GetDaysAndPrice(*a).Total < GetDaysAndPrice(*b).Total;
  });
  found = ThinPlans(std::move(found), maxPlans);
  if (FProgress != nullptr) FProgress->SetPosition(FProgress->GetTotal());
  return found;
}

// ---- the shipping expert's view

std::int32_t CFabricatorsSetChooser::GetStepsCount() const { return static_cast<std::int32_t>(FGroups.size()); }

std::int32_t CFabricatorsSetChooser::GetCandidatesCount(std::int32_t step) const {
  return static_cast<std::int32_t>(FGroups.at(static_cast<std::size_t>(step)).size());
}

CGeoLocation CFabricatorsSetChooser::GetCandidateLocation(std::int32_t step, std::int32_t index) const {
  return FGroups.at(static_cast<std::size_t>(step)).at(static_cast<std::size_t>(index))->GetLocation();
}

std::int32_t CFabricatorsSetChooser::GetCandidateMachineTypeID(std::int32_t step, std::int32_t index) const {
  return FGroups.at(static_cast<std::size_t>(step)).at(static_cast<std::size_t>(index))->GetMachineTypeID();
}

AnsiString CFabricatorsSetChooser::GetCandidateProcessName(std::int32_t step, std::int32_t index) const {
  CSingleFabRecord* record = FGroups.at(static_cast<std::size_t>(step)).at(static_cast<std::size_t>(index))->GetRecord();
  if (record->GetMachineTool() == nullptr) return AnsiString();
  TManufacturingProcess* process = record->FindManufacturingProcess();
  return process != nullptr ? process->Name : AnsiString();
}

AnsiString CFabricatorsSetChooser::GetStepProcessName(std::int32_t step) const {
  return GetCandidatesCount(step) > 0 ? GetCandidateProcessName(step, 0) : AnsiString();
}
