// The plan's cost-saving hints: advice on design, material and packing that would lower the
// price, kept in the plan's messages apart from its errors.
#include <cstdio>

#include "experts/expert_error.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "jobs/job.h"
#include "jobs/job_validator.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/part.h"
#include "jobs/plan_hints.h"
#include "machines/material_records.h"
#include "pricing/named_constants.h"
#include "shipping/shipping_box.h"
#include "shipping/shipping_manager.h"

namespace {

// The one set of sources in the program, built on the first call and shared by the setter, the
// getter and BuildHints.
TPlanHintSources& Sources() {
  static TPlanHintSources sources;
  return sources;
}

// The 0.0001 allows for rounding, so that a side of 299.99995 mm, meant as 300, still counts as
// large.
constexpr double kLargeForWrapping = 300.0 - 0.0001;  // mm
constexpr std::int32_t kWrappingQuantity = 25;
constexpr double kMatingPartsCost = 500.0;  // dollars
constexpr std::uint8_t kOceanType = 1;
constexpr std::uint8_t kCheapCarrierType = 2;

TShippedObjects Joined(const CShipping& leg) {
  TShippedObjects all = leg.PartObjects;
  all.insert(all.end(), leg.ToolingObjects.begin(), leg.ToolingObjects.end());
  return all;
}

// Works on its own copy of the text. The cast to unsigned char is needed because toupper is
// undefined for negative values, which a plain char above 127 can be.
AnsiString Upper(AnsiString text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// The old sources are moved out before the new ones go in, so the caller can hand them back later
// to restore them.
TPlanHintSources SetPlanHintSources(TPlanHintSources sources) {
  TPlanHintSources previous = std::move(Sources());
  Sources() = std::move(sources);
  return previous;
}

const TPlanHintSources& GetPlanHintSources() { return Sources(); }

void CManufacturingPlan::AddHint(const AnsiString& text) { FMessages->AddError(text); }

// Reads the shipping legs and OrderCost, so it has to run after the plan is priced. A plan with
// errors gets no hints. Earlier hints are not cleared first.
void CManufacturingPlan::BuildHints() {
  if (FJob == nullptr || HasErrors()) return;
  CJob& job = *FJob;
  CPart* part = job.GetPart();
  if (part == nullptr) return;
  const std::int32_t quantity = job.GetQuantity();

  // Packing: legs charged by their size rather than their weight.
  if (quantity != 0 && part->UsesSheetMachine()) {
    // These flags last across the legs, so the bends hint and the flat-parts hint are each given
    // at most once, however many legs are charged by size.
    bool bendsGiven = false;
    bool flatGiven = false;
    for (const auto& leg : FShippingsList) {
      if (bendsGiven && flatGiven) break;
      if (!leg->ShCosts.DimensionalWeightApplied) continue;
      AddHint(kPackingHintText);
      if (!bendsGiven && part->UsesBender()) {
        // A cubic foot is 12 x 12 x 12 = 1728 cubic inches; the box must end up in cubic
        // millimetres to be compared with the material.
        const double boxVolume = CubicInchToCubicMm(leg->ShCosts.PackageVolume * 1728.0);
        const double materialVolume = GetShippedObjectsVolume(Joined(*leg));
        // A box of 5,000,000 mm3 around 1,000,000 mm3 of material leaves 4,000,000 of air, a ratio
        // of 4, which is then held against the constant.
        const double air = boxVolume - materialVolume;
        // A box no larger than what it holds says nothing about nesting.
        if (air > 0.0 && materialVolume > 0.0 &&
            air / materialVolume >= GeneralRealConst("PackingAirToMaterialRatio") - 0.0001) {
          AddHint(kBendsHintText);
          bendsGiven = true;
        }
      }
      if (!flatGiven && !part->UsesBender()) {
        AddHint(kFlatPartsHintText);
        flatGiven = true;
      }
    }
  }

  // Steel shipped to the customer by the dearer carriers.
  CShippingManager* shipping = job.GetShippingManager();
  // The name is compared in capitals, so "Stainless Steel" matches too. A missing material,
  // shipping manager, leg or method just leaves the hint out.
  if (TRawMaterial* material = part->GetRawMaterial();
      material != nullptr && shipping != nullptr && Upper(material->Name).find("STEEL") != AnsiString::npos)
    if (const CShipping* leg = GetZovShipping())
      if (const TShippingMethodProperties* method = shipping->FindShippingMethodProperties(leg->MethodID);
          method != nullptr && method->Type == kCheapCarrierType)
        AddHint(kSteelHintText);

  // Wrapping many small parts one by one.
  if (quantity >= kWrappingQuantity && job.GetPackingType() == jptWrappedIndividually &&
      GetPlanHintSources().PartShippedObjects) {
    const TShippedObjects objects = GetPlanHintSources().PartShippedObjects(job);
    // An empty list does not count as small, which also keeps objects.back() below valid.
    bool small = !objects.empty();
    // One long side of one piece is enough: 100 x 50 x 300 rules the hint out, 100 x 50 x 299 does
    // not.
    for (const TShippedObjectInfo& object : objects)
      if (object.SizeX >= kLargeForWrapping || object.SizeY >= kLargeForWrapping || object.SizeZ >= kLargeForWrapping) {
        small = false;
        break;
      }
    if (small) {
      const TShippedObjectInfo& last = objects.back();
      const AnsiString size = FormatLengthInDisplayUnitsDefault(last.SizeX) + " x " +
                              FormatLengthInDisplayUnitsDefault(last.SizeY) + " x " +
                              FormatLengthInDisplayUnitsDefault(last.SizeZ);
      // snprintf cuts an overlong text to 511 characters and a terminator instead of writing past
      // the buffer.
      char text[512];
      std::snprintf(text, sizeof text, kWrappingHintText, size.c_str());
      AddHint(text);
    }
  }

  // A custom wood box into the hub.
  if (const CShipping* leg = GetFabShipping(); leg != nullptr && shipping != nullptr)
    if (const TShippingMethodProperties* method = shipping->FindShippingMethodProperties(leg->MethodID)) {
      const CShippingBox box(nullptr);
      // Tooling on the leg is measured along with the parts.
      if (box.NeedsWoodBoxForSize(Joined(*leg), method->Type == kOceanType)) AddHint(kWoodBoxHintText);
    }

  // Bent enclosures whose mating parts nobody test-fits.
  if (quantity != 0 && part->UsesBender() && OrderCost.GrandTotal > kMatingPartsCost && GetPlanHintSources().Bender)
    if (IMatingPartsBender* bender = GetPlanHintSources().Bender(job);
        bender != nullptr && bender->MayHaveMatingParts() && !bender->TestFitsMatingParts())
      AddHint(kMatingPartsHintText);
}

// Adds the job's plan warnings first, then this plan's own messages. Without a job, or with a
// validator of another type, only the plan's own are added.
void CManufacturingPlan::CollectMessages(CExpertErrorsManager* messages) const {
  if (messages == nullptr) return;
  if (FJob != nullptr)
    if (auto* validator = dynamic_cast<CJobValidator*>(FJob->GetValidator()))
      messages->AddCopiesOf(validator->GetPlanWarnings());
  messages->AddCopiesOf(*FMessages);
}
