// The fabricator-set search: a dynamic program over the process steps. Every candidate keeps
// the partial plans (combinations) that reach it and that no other owing the same to the route
// rules ahead beats in days and total; those that reach the customer, where all compare with
// all, are the plans offered.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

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

// Two consecutive records of real candidates in different countries.
bool HasForeignHop(const CManufacturingPlan& plan) {
  for (std::int32_t i = 1; i < plan.GetSFRsCount(); ++i) {
    const CFabricator* before = CandidateOf(plan, i - 1);
    const CFabricator* after = CandidateOf(plan, i);
    if (before->IsReal() && after->IsReal() && before->GetCountry() != after->GetCountry()) return true;
  }
  return false;
}

// A combination as the filter sees it: what it still owes, its figures, and its place.
struct TCompared {
  TObligations Key;
  TDaysAndPrice Figures;
  TRouteOrder Order;
  std::size_t Position;  // in the list it came from: the last tie-break
};

bool IsEarlier(const TCompared& a, const TCompared& b) {
  return a.Order != b.Order ? a.Order < b.Order : a.Position < b.Position;
}

std::vector<std::size_t> AllOf(std::size_t count) {
  std::vector<std::size_t> all(count);
  for (std::size_t i = 0; i < count; ++i) all[i] = i;
  return all;
}

// The items among `among` that no other item of the same obligations beats: no item is no
// later (by more than half a day) and no dearer (by more than half a cent) while better in one
// of the two or equal and earlier. Delivery days are whole days, so after sorting by days and
// total one pass decides: an item is beaten exactly when the cheapest kept so far, which is no
// later, has no disadvantage in total either. Any order; O(n log n).
std::vector<std::size_t> Unbeaten(const std::vector<TCompared>& items, std::vector<std::size_t> among) {
  std::sort(among.begin(), among.end(), [&](std::size_t a, std::size_t b) {
    const TCompared& x = items[a];
    const TCompared& y = items[b];
    if (x.Key != y.Key) return x.Key < y.Key;
    if (x.Figures.Days != y.Figures.Days) return x.Figures.Days < y.Figures.Days;
    if (x.Figures.Total != y.Figures.Total) return x.Figures.Total < y.Figures.Total;
    return IsEarlier(x, y);
  });
  std::vector<std::size_t> kept;
  std::size_t groupStart = 0;  // where the current obligations begin in `kept`
  for (std::size_t n = 0; n < among.size(); ++n) {
    const TCompared& item = items[among[n]];
    if (n > 0 && items[among[n - 1]].Key != item.Key) groupStart = kept.size();
    if (kept.size() > groupStart) {
      const TCompared& cheapest = items[kept.back()];
      if (!HasAdvantage(item.Figures, cheapest.Figures)) {
        // Of two equal offers the one met first stays.
        if (IsSameOffer(cheapest.Figures, item.Figures) && IsEarlier(item, cheapest)) kept.back() = among[n];
        continue;
      }
    }
    kept.push_back(among[n]);
  }
  return kept;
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

bool CFabricator::NeedsHub(const CManufacturingPlan* combination, const CFabricator& previous) const {
  if (combination != nullptr)
    for (std::int32_t i = 0; i < combination->GetSFRsCount(); ++i) {
      const CFabricator* candidate = CandidateOf(*combination, i);
      if (!candidate->IsToolMaker() && candidate->GetShipTo() == 1) return true;
    }
  return previous.GetShipTo() == 1;
}

bool CFabricator::Admits(const CManufacturingPlan* combination, const CFabricator& previous, bool checkReturn) const {
  // The part returns only to the fabricator that did its main fabrication.
  if (checkReturn && FReturn && (combination != nullptr ? combination->GetPrimaryFabID() : 0) != GetFabID())
    return false;
  const std::int32_t id = GetFabID();
  if (id == kPointHub || id == kPointCustomer) {
    const bool needsHub = NeedsHub(combination, previous);
    const bool passedHub = (combination != nullptr && ContainsFab(*combination, kPointHub)) || previous.GetFabID() == kPointHub;
    return id == kPointHub ? needsHub : needsHub == passedHub;
  }
  // This candidate's record follows the route's last one; two real fabricators of different
  // countries one after the other never make a plan.
  if (FReturn) return true;
  const CFabricator* last = &previous;
  if (previous.IsReturn())
    last = combination != nullptr && combination->GetSFRsCount() > 0
               ? CandidateOf(*combination, combination->GetSFRsCount() - 1)
               : nullptr;
  return last == nullptr || !last->IsReal() || last->GetCountry() == GetCountry();
}

std::vector<CFabricator::TExtension> CFabricator::Extend(std::unique_ptr<CCombination> combination,
                                                         const CPrevFabInfo& link, bool checkReturn) {
  std::vector<TExtension> made;
  if (!Admits(combination.get(), *link.PrevFabricator, checkReturn)) return made;
  bool consolidate = false;
  CShipping* leg = nullptr;
  FChooser->AppendPrevFab(*combination, *this, &consolidate, &leg, link);
  const std::int32_t legInto = leg != nullptr ? combination->GetShippingsCount() - 1 : -1;
  CCombination& extended = *combination;
  made.push_back({std::move(combination), legInto});
  if (!consolidate) return made;

  // The same route with the run of wood boxes shipped as one consolidated box.
  auto variant = CopyCombination(extended);
  variant->Order.Variant = 1;
  const std::int32_t start = CFabricatorsSetChooser::FindConsolidationStart(*variant);
  const std::int32_t last = variant->GetShippingsCount() - 1;
  if (start < 0 || start == last) return made;
  const auto merged = FChooser->MergeConsolidationBoxes(*variant, start, last);
  FChooser->RepriceConsolidatedShippings(*variant, start, last, merged.Box);
  variant->CalculateOrderCost();
  variant->DeliveryDays = variant->OrderCost.DeliveryTime;
  made.push_back({std::move(variant), legInto});
  return made;
}

void CFabricator::ExtendCombination(std::unique_ptr<CCombination> combination, const CPrevFabInfo& link) {
  for (TExtension& extension : Extend(std::move(combination), link, true))
    FCombinations->push_back(std::move(extension.Combination));
}

void CFabricator::FilterCombinations(std::int32_t requiredFabID, bool isCustomer) {
  TCombinationsList& list = *FCombinations;
  std::erase_if(list, [&](const std::unique_ptr<CCombination>& combination) {
    return HasForeignHop(*combination) ||
           (isCustomer && requiredFabID != -1 && !ContainsFab(*combination, requiredFabID));
  });
  std::vector<TCompared> items;
  items.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i)
    items.push_back({isCustomer ? TObligations{} : FChooser->ObligationsAt(*this, *list[i], requiredFabID),
                     GetDaysAndPrice(*list[i]), list[i]->Order, i});
  std::vector<std::size_t> kept = Unbeaten(items, AllOf(items.size()));
  std::sort(kept.begin(), kept.end());
  TCombinationsList survivors;
  survivors.reserve(kept.size());
  for (std::size_t i : kept) survivors.push_back(std::move(list[i]));
  list = std::move(survivors);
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
    FHasReturnStep = true;
    FReturnStep = number;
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
  FHasReturnStep = false;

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

  StepProgress(1);
  for (std::size_t g = 0; g < FGroups.size(); ++g) BuildStepCombinations(g, perCandidate);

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

// ---- one step of the search

TObligations CFabricatorsSetChooser::ObligationsAt(const CFabricator& f, const CManufacturingPlan& combination,
                                                   std::int32_t requiredFabID) const {
  TObligations owed;
  if (f.GetFabID() == kPointCustomer) return owed;
  for (std::int32_t i = 0; i < combination.GetSFRsCount(); ++i) {
    CSingleFabRecord* record = combination.GetSFR(i);
    const CFabricator* candidate = CandidateOf(combination, i);
    owed.NeedsHub = owed.NeedsHub || (!candidate->IsToolMaker() && candidate->GetShipTo() == 1);
    owed.PassedHub = owed.PassedHub || record->GetFabID() == kPointHub;
    owed.HasRequired = owed.HasRequired || (requiredFabID != -1 && record->GetFabID() == requiredFabID);
    owed.ReturnSettled = owed.ReturnSettled || record->IsPlainFabricationMachine();
  }
  if (FHasReturnStep && f.GetProcessNumber() < FReturnStep) {
    owed.ReturnTo = combination.GetPrimaryFabID();
  } else {
    owed.ReturnSettled = false;
  }
  return owed;
}

namespace {

// The candidates of a step that share a place and what the route rules and leg prices see of a
// destination. Extending a combination into any of them gives the same records, legs and
// figures but for the leg's destination ID, so each extension is made once per class, into the
// class's first candidate, and copied to the others.
struct TDestinationClass {
  std::vector<CFabricator*> Members;
  std::vector<CPrevFabInfo> Links;
  std::vector<std::uint64_t> LinkOrder;
  // The previous candidate's fabricator, which the link does not enter (a fabricator enters its
  // own without shipping); 0 when the link enters any.
  std::vector<std::int32_t> LinkOwnFab;
};

// One extension made for a class: the combination, its leg into the class's first candidate,
// and the fabricator it does not enter (see TDestinationClass::LinkOwnFab).
struct TClassExtension {
  std::unique_ptr<CCombination> Combination;
  std::int32_t LegInto = -1;
  std::int32_t OwnFab = 0;
};

std::string PlaceKey(const CGeoLocation& place) {
  return TrimBlanks(place.Country) + "\n" + TrimBlanks(place.State) + "\n" + TrimBlanks(place.City);
}

}  // namespace

// Every combination of a step's candidates, as the candidates' own links would make them, but
// with the work of the links shared: the candidates of the step fall into classes (see
// TDestinationClass), each class extends every combination of the previous step over its links
// once, and keeps, for each set of obligations, the ones no other beats (also with one
// fabricator's own links left out, for the candidate of that fabricator, which that fabricator
// enters without shipping). Each candidate then takes its class's survivors, the combinations of
// its own fabricator's previous candidates, and filters them. So the work grows with the
// candidates and the combinations that survive, not with the pairs of candidates.
void CFabricatorsSetChooser::BuildStepCombinations(std::size_t step, std::int32_t perCandidate) {
  TFabricatorGroup& group = FGroups[step];
  for (auto& f : group) f->GetCombinations().clear();
  if (step == 0) {
    for (std::size_t i = 0; i < group.size(); ++i) StepProgress(perCandidate);
    return;
  }
  TFabricatorGroup& previous = FGroups[step - 1];
  const bool special = group.size() == 1 && !group.front()->IsReal();
  auto methodPlace = [&](std::int32_t id) -> std::uint32_t {
    for (std::size_t j = 0; j < FShippingMethods.size(); ++j)
      if (FShippingMethods[j].ID == id) return static_cast<std::uint32_t>(j);
    return 0;
  };
  // Places of candidates in their step, and the previous step's candidates by fabricator.
  auto placesIn = [](const TFabricatorGroup& candidates) {
    std::map<const CFabricator*, std::uint32_t> places;
    for (std::size_t i = 0; i < candidates.size(); ++i) places[candidates[i].get()] = static_cast<std::uint32_t>(i);
    return places;
  };
  std::map<std::int32_t, std::vector<std::size_t>> previousOfFab;
  for (std::size_t i = 0; i < previous.size(); ++i) previousOfFab[previous[i]->GetFabID()].push_back(i);

  // The previous candidates' objects and raw-material deliveries, once each; a tool maker whose
  // tools weigh nothing sends nothing, into any fabricator.
  std::vector<CPrevFabInfo> base(special ? 0 : previous.size());
  std::vector<bool> neutral(base.size());
  for (std::size_t i = 0; i < base.size(); ++i) {
    CFabricator& p = *previous[i];
    BuildMaterialShipping(base[i], p);
    base[i].Method.ID = kNoShipmentMethod;
    const double toolWeight = GetShippedObjectsWeight(p.GetShippedObjects().ToolingObjects);
    neutral[i] = p.IsToolMaker() && std::fabs(toolWeight) <= 1e-10;
  }

  std::vector<TDestinationClass> classes;
  if (special) {
    // The hub and the customer: their own links, as the links of one candidate are made.
    CFabricator& f = *group.front();
    BuildGroupLinks(group, previous);
    if (group.empty()) return;
    TDestinationClass only;
    only.Members.push_back(&f);
    const auto places = placesIn(previous);
    for (const CPrevFabInfo& link : f.GetLinks()) {
      only.Links.push_back(link);
      only.LinkOrder.push_back(RouteLinkOrder(0, places.at(link.PrevFabricator), methodPlace(link.Method.ID)));
      only.LinkOwnFab.push_back(0);
    }
    // The customer is also reached straight from the last real step, by the methods that lead
    // towards the hub.
    if (f.GetFabID() == kPointCustomer)
      if (CFabricator* hub = FindHubFabricator()) {
        std::map<const CFabricator*, std::uint32_t> beforeHub;
        for (std::size_t g = 1; g < FGroups.size(); ++g)
          if (!FGroups[g].empty() && FGroups[g].front().get() == hub) beforeHub = placesIn(FGroups[g - 1]);
        for (const CPrevFabInfo& link : hub->GetLinks()) {
          f.GetLinks().push_back(link);
          only.Links.push_back(link);
          const auto place = beforeHub.find(link.PrevFabricator);
          only.LinkOrder.push_back(
              RouteLinkOrder(1, place != beforeHub.end() ? place->second : 0, methodPlace(link.Method.ID)));
          only.LinkOwnFab.push_back(0);
        }
      }
    classes.push_back(std::move(only));
  } else {
    // Classes by place and by what a destination changes in a leg and in the route rules.
    std::map<std::string, std::size_t> classOf;
    for (auto& f : group) {
      const std::string key = PlaceKey(f->GetLocation()) + (f->IsReturn() ? "\nR" : "\n-") +
                              (f->GetMachineTypeID() == kFinisherMTI ? "F" : "-");
      auto [it, added] = classOf.emplace(key, classes.size());
      if (added) classes.emplace_back();
      classes[it->second].Members.push_back(f.get());
    }
    // Each class's links from every previous candidate, as if it were another fabricator;
    // methods asked once per place and weight of the previous candidates.
    for (TDestinationClass& c : classes) {
      const CGeoLocation destination = c.Members.front()->GetLocation();
      std::map<std::pair<std::string, double>, std::vector<std::int32_t>> applicable;
      for (std::size_t i = 0; i < previous.size(); ++i) {
        if (neutral[i]) {
          c.Links.push_back(base[i]);
          c.LinkOrder.push_back(RouteLinkOrder(0, static_cast<std::uint32_t>(i), 0));
          c.LinkOwnFab.push_back(0);
          continue;
        }
        const CGeoLocation source = previous[i]->GetLocation();
        TShippedObjects objects = base[i].ToolObjects;
        objects.insert(objects.end(), base[i].PartObjects.begin(), base[i].PartObjects.end());
        const double weight = GetShippedObjectsWeight(objects);
        auto [it, added] = applicable.try_emplace({PlaceKey(source), weight});
        if (added)
          for (std::size_t j = 0; j < FShippingMethods.size(); ++j)
            if (IsShippingMethodApplicable(FShippingMethods[j].ID, source, destination, weight))
              it->second.push_back(static_cast<std::int32_t>(j));
        for (std::int32_t j : it->second) {
          c.Links.push_back(base[i]);
          c.Links.back().Method.ID = FShippingMethods[static_cast<std::size_t>(j)].ID;
          c.LinkOrder.push_back(RouteLinkOrder(0, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j)));
          c.LinkOwnFab.push_back(previous[i]->GetFabID());
        }
      }
    }
    // A candidate that nothing links to is deleted: no link of its class from another fabricator
    // and no previous candidate of its own fabricator.
    std::set<CFabricator*> linked;
    for (TDestinationClass& c : classes) {
      std::set<std::int32_t> from;
      bool fromAny = false;
      for (std::int32_t own : c.LinkOwnFab) {
        fromAny = fromAny || own == 0;
        if (own != 0 && from.size() < 2) from.insert(own);
      }
      std::erase_if(c.Members, [&](CFabricator* f) {
        const bool own = previousOfFab.count(f->GetFabID()) > 0;
        const bool other = fromAny || from.size() > 1 || (from.size() == 1 && *from.begin() != f->GetFabID());
        if (own || other) linked.insert(f);
        return !(own || other);
      });
    }
    std::erase_if(group, [&](const std::unique_ptr<CFabricator>& f) { return !linked.count(f.get()); });
    std::erase_if(classes, [](const TDestinationClass& c) { return c.Members.empty(); });
  }

  const bool isCustomer = special && group.front()->GetFabID() == kPointCustomer;
  for (TDestinationClass& c : classes) {
    CFabricator& first = *c.Members.front();
    const bool returning = first.IsReturn();
    // Every combination of the previous step over every link of the class, into its first
    // candidate.
    std::vector<TClassExtension> made;
    std::vector<TCompared> compared;
    for (std::size_t l = 0; l < c.Links.size(); ++l) {
      const CPrevFabInfo& link = c.Links[l];
      CFabricator* p = link.PrevFabricator;
      TCombinationsList& before = p->GetCombinations();
      const std::size_t count = !before.empty() ? before.size() : p->GetProcessNumber() <= 0.0f ? 1 : 0;
      for (std::size_t r = 0; r < count; ++r) {
        CCombination* from = !before.empty() ? before[r].get() : nullptr;
        // Return visits are told apart by the fabricator each combination must come back to.
        if (!first.Admits(from, *p, false)) continue;
        const std::int32_t backTo = returning && from != nullptr ? from->GetPrimaryFabID() : 0;
        auto copy = from != nullptr ? CopyCombination(*from) : NewCombination(&FRecords);
        copy->Order = {c.LinkOrder[l], static_cast<std::uint32_t>(r), 0};
        for (CFabricator::TExtension& extension : first.Extend(std::move(copy), link, false)) {
          if (HasForeignHop(*extension.Combination) ||
              (isCustomer && FRequiredFabID != -1 && !ContainsFab(*extension.Combination, FRequiredFabID)))
            continue;
          TCompared item{isCustomer ? TObligations{} : ObligationsAt(first, *extension.Combination, FRequiredFabID),
                         GetDaysAndPrice(*extension.Combination), extension.Combination->Order, made.size()};
          if (returning) item.Key.ReturnTo = backTo;
          compared.push_back(item);
          made.push_back({std::move(extension.Combination), extension.LegInto, c.LinkOwnFab[l]});
        }
      }
    }
    // For each set of obligations the survivors and, for each member fabricator whose own
    // previous candidates are among them, the survivors without those.
    struct TOwed {
      std::vector<std::size_t> Made, Front;
      std::map<std::int32_t, std::vector<std::size_t>> FrontWithout;
    };
    std::map<TObligations, TOwed> owed;
    for (std::size_t i = 0; i < made.size(); ++i) owed[compared[i].Key].Made.push_back(i);
    std::set<std::int32_t> memberFabs;
    for (CFabricator* f : c.Members) memberFabs.insert(f->GetFabID());
    std::multimap<std::int32_t, const TOwed*> owedByReturn;
    for (auto& [key, o] : owed) {
      o.Front = Unbeaten(compared, o.Made);
      for (std::size_t i : o.Front) {
        const std::int32_t own = made[i].OwnFab;
        if (own == 0 || o.FrontWithout.count(own) || !memberFabs.count(own)) continue;
        std::vector<std::size_t> among;
        for (std::size_t k : o.Made)
          if (made[k].OwnFab != own) among.push_back(k);
        o.FrontWithout[own] = Unbeaten(compared, std::move(among));
      }
      owedByReturn.emplace(key.ReturnTo, &o);
    }

    for (CFabricator* f : c.Members) {
      const std::int32_t fab = f->GetFabID();
      TCombinationsList& list = f->GetCombinations();
      auto take = [&](const TOwed& o) {
        auto without = o.FrontWithout.find(fab);
        for (std::size_t i : without != o.FrontWithout.end() ? without->second : o.Front) {
          if (made[i].OwnFab == fab) continue;
          std::unique_ptr<CCombination> combination =
              c.Members.size() == 1 ? std::move(made[i].Combination) : CopyCombination(*made[i].Combination);
          if (f != &first && made[i].LegInto >= 0) {
            // Priced as the same leg; only the plan's cost is asked again of its legs' ends.
            combination->GetShipping(made[i].LegInto)->DestinationID = fab;
            combination->CalculateOrderCost();
            combination->DeliveryDays = combination->OrderCost.DeliveryTime;
          }
          list.push_back(std::move(combination));
        }
      };
      if (returning) {
        auto [from, to] = owedByReturn.equal_range(fab);
        for (auto it = from; it != to; ++it) take(*it->second);
      } else {
        for (const auto& [key, o] : owed) take(o);
      }
      // The previous candidates of its own fabricator enter without shipping.
      if (auto own = previousOfFab.find(fab); !special && own != previousOfFab.end())
        for (std::size_t i : own->second) {
          CFabricator* p = previous[i].get();
          if (neutral[i]) continue;
          TCombinationsList& before = p->GetCombinations();
          const std::size_t count = !before.empty() ? before.size() : p->GetProcessNumber() <= 0.0f ? 1 : 0;
          for (std::size_t r = 0; r < count; ++r) {
            CCombination* from = !before.empty() ? before[r].get() : nullptr;
            if (!f->Admits(from, *p, true)) continue;
            auto copy = from != nullptr ? CopyCombination(*from) : NewCombination(&FRecords);
            copy->Order = {RouteLinkOrder(0, static_cast<std::uint32_t>(i), 0), static_cast<std::uint32_t>(r), 0};
            for (CFabricator::TExtension& extension : f->Extend(std::move(copy), base[i], true))
              list.push_back(std::move(extension.Combination));
          }
        }
      std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->Order < b->Order; });
      f->FilterCombinations(FRequiredFabID, isCustomer);
      StepProgress(perCandidate);
    }
  }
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
