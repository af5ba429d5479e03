/*
 * Decides which shipping methods can link candidates of consecutive steps and prices the legs as
 * partial plans grow. BuildGroupLinks runs first and gives each candidate its links from the step
 * before, with the goods and any raw-material delivery in them. AppendPrevFab then uses one link
 * to lengthen a plan by the previous candidate's record and the leg out of it. The last three
 * methods find a run of wood-box legs, merge their boxes and price the run again. Order costs are
 * recalculated between pricings because a leg's price draws on the plan.
 */
#include "jobs/fabset_links.h"

#include "foundation/system_helpers.h"
#include "foundation/units.h"
#include "pricing/named_constants.h"
#include "shipping/shipping_manager.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr const char* kUSA = "U.S.A.";

// International is tested first, so WorksInUSA has no effect on an international method. A method
// with neither flag serves routes inside one country other than the U.S.A.: Canada to Canada
// passes, Canada to U.S.A. does not. Countries are compared as exact text, so the caller trims
// them.
bool IsRouteOfMethod(const TShippingMethodProperties& method, const AnsiString& sourceCountry,
                     const AnsiString& destinationCountry) {
  if (method.International) return sourceCountry != destinationCountry;
  if (method.WorksInUSA) return sourceCountry == kUSA && destinationCountry == kUSA;
  return sourceCountry == destinationCountry && sourceCountry != kUSA;
}

}  // namespace

bool IsShippingMethodApplicable(const CShippingManager& manager, std::int32_t methodId,
                                const CGeoLocation& source, const CGeoLocation& destination,
                                double weight) {
  const TShippingMethodProperties* method = manager.FindShippingMethodProperties(methodId);
  if (method == nullptr) return false;
  // The margin keeps a weight on the limit from failing through rounding: with a MaxWeight of 150,
  // 150.00005 passes and 150.001 does not.
  if (weight > method->MaxWeight + 0.0001 || weight < method->MinWeight - 0.0001) return false;
  if (!IsRouteOfMethod(*method, TrimBlanks(source.Country), TrimBlanks(destination.Country))) return false;
  // The ocean minimum is in kilograms, the weight in pounds; it applies on top of the method's own
  // MinWeight.
  if (methodId == kOceanShippingMethod &&
      GeneralRealConst("MinOceanShippingWeight") - 0.0001 > LbToKg(weight))
    return false;
  // Only the existence of a pricing model matters here; the model itself is dropped. The lookup
  // takes the destination before the source.
  TShippingPricingModelProperties model;
  return manager.FindPricingModelProperties(methodId, destination, source, model);
}

// ---- the chooser's links and legs

#include "foundation/assertion.h"
#include "jobs/fabset_chooser.h"
#include "jobs/multiple_fabs_manager.h"
#include "shipping/shipping_price_calculator.h"

namespace {

constexpr double kNothing = 1e-10;

// The first list's objects, then the second's.
TShippedObjects Joined(const TShippedObjects& first, const TShippedObjects& second) {
  TShippedObjects all = first;
  all.insert(all.end(), second.begin(), second.end());
  return all;
}

// Something is packed on the leg (its packing work).
bool IsPacked(const TShippingCosts& costs) {
  // A Packing object with zero total time counts as not packed, so box merging and repricing pass
  // over such a leg.
  return costs.Packing != nullptr && costs.Packing->GetTotalTime() > kNothing;
}

bool IsWoodBoxPacking(const TShippingCosts& costs) {
  return IsPacked(costs) && costs.Packing->Box.Kind == sbkWood;
}

}  // namespace

// Links hold plain pointers to the candidates in previous, so that group must outlive them. Steps
// have to be linked front to back, since a candidate deleted here must be gone before the next
// step links to it. An empty previous group empties this one too.
void CFabricatorsSetChooser::BuildGroupLinks(std::vector<std::unique_ptr<CFabricator>>& group,
                                             const std::vector<std::unique_ptr<CFabricator>>& previous) {
  for (auto& f : group) {
    f->GetLinks().clear();
    for (const auto& p : previous) BuildPrevFabInfos(*f, *p);
  }
  std::erase_if(group, [](const std::unique_ptr<CFabricator>& f) { return f->GetLinks().empty(); });
}

void CFabricatorsSetChooser::BuildPrevFabInfos(CFabricator& f, CFabricator& p) {
  CPrevFabInfo link;
  BuildMaterialShipping(link, p);
  const double toolWeight = GetShippedObjectsWeight(p.GetShippedObjects().ToolingObjects);
  // With the same fabricator on both sides, or a tool maker whose tools weigh nothing, one link
  // without a shipment replaces the method list. This comes before the route test, so it holds
  // even where no method applies.
  if (p.GetFabID() == f.GetFabID() || (p.IsToolMaker() && std::fabs(toolWeight) <= kNothing)) {
    link.Method.ID = kNoShipmentMethod;
    f.GetLinks().push_back(link);
    return;
  }
  // Covers only what p itself sends. Tools carried on from earlier steps depend on the partial
  // plan, so AppendPrevFab adds them later and they do not enter this test.
  const double weight = GetShippedObjectsWeight(Joined(link.ToolObjects, link.PartObjects));
  const CGeoLocation source = p.GetLocation();
  const CGeoLocation destination = f.GetLocation();
  for (const CShippingMethod& method : FShippingMethods) {
    if (!IsShippingMethodApplicable(method.ID, source, destination, weight)) continue;
    CPrevFabInfo methodLink(link);
    methodLink.Method.ID = method.ID;
    f.GetLinks().push_back(std::move(methodLink));
  }
}

bool CFabricatorsSetChooser::IsShippingMethodApplicable(std::int32_t methodId,
                                                        const CGeoLocation& source,
                                                        const CGeoLocation& destination,
                                                        double weight) const {
  return ::IsShippingMethodApplicable(FShipping, methodId, source, destination, weight);
}

// The delivery into p is kept on the link out of p, so it joins a plan when the plan is extended
// past p.
void CFabricatorsSetChooser::BuildMaterialShipping(CPrevFabInfo& link, CFabricator& p) const {
  link.PrevFabricator = &p;
  link.ToolObjects = p.GetShippedObjects().ToolingObjects;
  link.PartObjects = p.GetShippedObjects().PartObjects;
  if (std::fabs(p.GetRawMaterialWeight()) <= kNothing) return;
  CShipping leg;
  leg.SourceID = kPointMaterialSupplier;
  leg.DestinationID = p.GetFabID();
  leg.MethodID = kMaterialDeliveryMethod;
  leg.MaterialCode = p.GetMaterialCode();
  leg.MaterialWeight = p.GetRawMaterialWeight();
  TShippedObjectInfo material;
  material.Count = 1;
  material.Weight = p.GetRawMaterialWeight();
  material.MaterialCode = p.GetMaterialCode();
  leg.ShCosts = FCalculator.CalcLegCost(kMaterialDeliveryMethod, {material}, nullptr, nullptr,
                                        nullptr, leg.DestinationID, leg.SourceID);
  link.SetMaterialShipping(leg.ShCosts.GetTotal(true, true) > kNothing ? &leg : nullptr);
}

std::unique_ptr<CFSSingleFabRecord> CFabricatorsSetChooser::NewFSSingleFabRecord(
    const CPrevFabInfo& link) const {
  CFabricator* p = link.PrevFabricator;
  ZASSERT_TEXT(p != nullptr, "PrevFabInfo->PrevFabricator != NULL");
  CSingleFabRecordRT* base = nullptr;
  if (p->GetFabID() == kMakerFabID) {
    CSingleFabRecord* maker = FRecords.FindSFR(kMakerMTI, kMakerFabID);
    base = maker != nullptr ? FRecords.FindSFRRT(maker, false) : nullptr;
  } else {
    base = FRecords.FindSFRRT(p->GetRecord(), true);
  }
  ZASSERT_TEXT(base != nullptr, "SFRRT != NULL");
  auto record = std::make_unique<CFSSingleFabRecord>(base);
  record->Assign(base);
  // The pointer does not own p. AppendPrevFab follows it from the records already in a plan to
  // find tool makers and users, and asserts that it is set.
  record->Fabricator = p;
  return record;
}

std::unique_ptr<CShipping> CFabricatorsSetChooser::MakeShipping(const CPrevFabInfo& link,
                                                                const CFabricator& f,
                                                                const CShipping* previousLeg,
                                                                const CManufacturingPlan* plan) const {
  if (link.Method.ID == kNoShipmentMethod) return nullptr;
  auto leg = std::make_unique<CShipping>();
  leg->SourceID = link.PrevFabricator->GetFabID();
  leg->DestinationID = f.GetFabID();
  leg->ReturnFromFinisher = f.IsReturn();
  leg->MethodID = link.Method.ID;
  leg->PartObjects = link.PartObjects;
  leg->ToolingObjects = link.ToolObjects;
  // Into a finisher only the parts are charged: the tools stay in the box list for the papers.
  const TShippedObjects priced = f.GetMachineTypeID() == kFinisherMTI
                                     ? link.PartObjects
                                     : Joined(link.ToolObjects, link.PartObjects);
  const TShippingBox* previousBox =
      previousLeg != nullptr && previousLeg->ShCosts.Packing != nullptr ? &previousLeg->ShCosts.Packing->Box
                                                                        : nullptr;
  leg->ShCosts = FCalculator.CalcLegCost(leg->MethodID, priced, nullptr, plan, previousBox,
                                         leg->DestinationID, leg->SourceID);
  return leg;
}

// The link is taken by value because the steps below change it, while the candidate's stored link
// must serve other plans unchanged. The combination is changed in place.
void CFabricatorsSetChooser::AppendPrevFab(CCombination& combination, CFabricator& f,
                                           bool* consolidation, CShipping** newLeg,
                                           CPrevFabInfo link) const {
  if (consolidation != nullptr) *consolidation = false;
  if (newLeg != nullptr) *newLeg = nullptr;
  CFabricator* p = link.PrevFabricator;
  ZASSERT_TEXT(p != nullptr, "PrevFabInfo->PrevFabricator != NULL");

  // A fabricator visited twice receives one raw-material delivery of the summed weight.
  if (!p->IsReturn() && link.HasMaterialShipping()) {
    // If the plan already has a 40 lb delivery to p and the link brings 25 lb, the leg becomes 65
    // lb, priced as one delivery under the link's material code. Only the first matching leg
    // changes; without one the delivery becomes a leg of its own further down.
    for (std::int32_t i = 0; i < combination.GetShippingsCount(); ++i) {
      CShipping* leg = combination.GetShipping(i);
      if (leg->DestinationID != p->GetFabID() || !leg->IsMaterialDelivery()) continue;
      std::int32_t code = -1;
      double weight = 0.0;
      link.TakeMaterialShipping(code, weight);
      leg->MaterialWeight += weight;
      leg->MaterialCode = code;
      TShippedObjectInfo material;
      material.Count = 1;
      material.Weight = leg->MaterialWeight;
      material.MaterialCode = code;
      leg->ShCosts = FCalculator.CalcLegCost(leg->MethodID, {material}, nullptr, nullptr, nullptr,
                                             leg->DestinationID, leg->SourceID);
      break;
    }
  }

  // Tools travel with the parts until they reach the candidate that uses and keeps them; tools
  // for the customer go to the end. Nothing is carried on past a finisher.
  if (p->GetMachineTypeID() != kFinisherMTI) {
    // Must run before p's record is appended: p's own tools are already in the link, and the scan
    // would otherwise add them again.
    for (std::int32_t i = 0; i < combination.GetSFRsCount(); ++i) {
      auto* record = dynamic_cast<CFSSingleFabRecord*>(combination.GetSFR(i));
      ZASSERT_TEXT(record != nullptr && record->Fabricator != nullptr, "FSSingleFabRecord->Fabricator != NULL");
      CFabricator* maker = record->Fabricator;
      if (!maker->IsToolMaker()) continue;
      const std::uint8_t run = maker->GetRunMachineTypeID();
      const std::uint8_t tool = record->GetMachineTypeID();
      // p is asked separately because its record is normally not in the plan yet. With the maker
      // at record 0 and the user at record 2, the leg out of record 1 carries the tools, and the
      // leg out of record 2 does not.
      bool used = p->IsToolUser(run, tool);
      for (std::int32_t j = i; !used && j < combination.GetSFRsCount(); ++j) {
        auto* later = dynamic_cast<CFSSingleFabRecord*>(combination.GetSFR(j));
        ZASSERT_TEXT(later != nullptr && later->Fabricator != nullptr, "FSSingleFabRecord->Fabricator != NULL");
        used = later->Fabricator->IsToolUser(run, tool);
      }
      if (!used) {
        const TShippedObjects& tools = maker->GetShippedObjects().ToolingObjects;
        link.ToolObjects.insert(link.ToolObjects.end(), tools.begin(), tools.end());
      }
    }
  }

  // Looked up before this step adds its legs, so neither the new delivery nor the new leg can be
  // taken for the previous one.
  const CShipping* previousLeg = combination.GetShippingsCount() > 0
                                     ? combination.FindLastShippingLeg(combination.GetShippingsCount() - 1)
                                     : nullptr;
  if (link.HasMaterialShipping() && !p->IsReturn()) *combination.AddShipping() = *link.GetMaterialShipping();
  // A return candidate's process is the main machine's, already in the plan.
  if (!p->IsReturn()) combination.AppendSFR(NewFSSingleFabRecord(link).release());

  if (std::unique_ptr<CShipping> leg = MakeShipping(link, f, previousLeg, &combination)) {
    CShipping* appended = combination.AddShipping();
    *appended = *leg;
    // Needs p's record and the new leg in the plan already. The second pricing changes the leg
    // again, hence the further calculation at the end, from which DeliveryDays is copied.
    combination.CalculateOrderCost();
    // Priced again now that the plan's goods value holds this step.
    *appended = *MakeShipping(link, f, previousLeg, &combination);
    // Two wood boxes in a row are needed, so a plan's first carrier leg never qualifies.
    if (consolidation != nullptr)
      *consolidation = IsWoodBoxPacking(appended->ShCosts) && previousLeg != nullptr &&
                       previousLeg->ShCosts.Packing != nullptr &&
                       previousLeg->ShCosts.Packing->Box.Kind == sbkWood;
    if (newLeg != nullptr) *newLeg = appended;
  }
  combination.CalculateOrderCost();
  combination.DeliveryDays = combination.OrderCost.DeliveryTime;
}

// The index counts raw-material deliveries too, and is what the two methods below take as first.
std::int32_t CFabricatorsSetChooser::FindConsolidationStart(const CManufacturingPlan& plan) {
  for (std::int32_t i = 0; i < plan.GetShippingsCount(); ++i)
    if (IsWoodBoxPacking(plan.GetShipping(i)->ShCosts)) return i;
  return -1;
}

CFabricatorsSetChooser::TConsolidatedBox CFabricatorsSetChooser::MergeConsolidationBoxes(
    const CManufacturingPlan& plan, std::int32_t first, std::int32_t last) const {
  const CShipping* start = plan.GetShipping(first);
  ZASSERT_TEXT(start->ShCosts.Packing != nullptr, "Packing != NULL");
  TConsolidatedBox merged;
  TShippingBox& box = merged.Box;
  box = start->ShCosts.Packing->Box;
  for (std::int32_t r = first + 1; r <= last; ++r) {
    const TShippingCosts& costs = plan.GetShipping(r)->ShCosts;
    if (!IsPacked(costs) || costs.Packing->Box.Kind != box.Kind) continue;
    const TShippingBox& other = costs.Packing->Box;
    box.Length = std::max(box.Length, other.Length);
    box.Width = std::max(box.Width, other.Width);
    box.Height = std::max(box.Height, other.Height);
    // The largest weight is taken, not the sum, as one box serves the legs in turn.
    box.Weight = std::max(box.Weight, other.Weight);
  }
  // Sides were compared in their stored order before this sort: 12 x 20 x 6 and 16 x 14 x 10 merge
  // to 16 x 20 x 10, then become 20 x 16 x 10.
  float sides[3] = {box.Length, box.Width, box.Height};
  std::sort(sides, sides + 3, std::greater<float>());
  box.Length = sides[0];
  box.Width = sides[1];
  box.Height = sides[2];

  // Bought where the run starts: at its first packer, by the first leg's method.
  const TShippingMethodProperties* method = FShipping.FindShippingMethodProperties(start->MethodID);
  const bool ocean = method != nullptr && method->Type == 1;
  TFabricatorPlace place;
  const std::int32_t countryId =
      FShipping.GetJob().FindFabricatorPlace(start->SourceID, place) ? place.CountryID : 1;
  merged.Price = FCalculator.GetShippingBox().GetBoxCost({}, ocean, &box, countryId);
  return merged;
}

void CFabricatorsSetChooser::RepriceConsolidatedShippings(CManufacturingPlan& plan,
                                                          std::int32_t first, std::int32_t last,
                                                          const TShippingBox& box) const {
  for (std::int32_t r = first; r <= last; ++r) {
    CShipping* leg = plan.GetShipping(r);
    // Set before the packing test, so unpacked legs get it too and an earlier run's end mark is
    // cleared.
    leg->EndsSharedBoxRun = r == last;
    if (!IsPacked(leg->ShCosts)) continue;
    // Done for each leg so that its price rests on the new prices of the legs before it. The last
    // leg's new price is not yet in the order cost on return.
    plan.CalculateOrderCost();
    // The first leg gets no previous box even if the plan has an earlier leg, because the shared
    // box starts here.
    const CShipping* before = r != first ? plan.FindLastShippingLeg(r - 1) : nullptr;
    const TShippingBox* previousBox =
        before != nullptr && before->ShCosts.Packing != nullptr ? &before->ShCosts.Packing->Box : nullptr;
    leg->ShCosts = FCalculator.CalcLegCost(leg->MethodID, Joined(leg->PartObjects, leg->ToolingObjects),
                                           &box, &plan, previousBox, leg->DestinationID, leg->SourceID);
  }
}
