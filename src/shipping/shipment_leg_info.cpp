// A shipment leg for people: its node in the cost breakdown, and the packing instructions the
// purchase order prints for the fabricator.
#include <cmath>
#include <string>

#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "foundation/units.h"
#include "pricing/info_collection.h"
#include "shipping/shipment_leg.h"
#include "shipping/shipping_box.h"

namespace {

AnsiString Number(double x) { return FormatNumber(x, 0, -1); }
AnsiString Money(double x) { return FormatMoney(x, 2); }

// Keeps rows for zero amounts out of the breakdown, including tiny remainders of floating-point
// sums. Negative amounts count as set.
bool IsSet(double value) { return std::fabs(value) > 1e-10; }

// A row whose figure sits in the Value column.
void AddValueRow(CInfoCollection& info, const AnsiString& caption, const AnsiString& value) {
  info.AddRow("", caption, value, "", "");
}

// The texts carry no full stop, because GetWrappingInstruction continues the sentence with the
// bubble wrap.
AnsiString StackedInstruction(std::uint8_t packingType, bool allParts) {
  switch (packingType) {
    case jptWrappedStacks:
      return "Put stacks of parts in poly bags";
    case jptWrappedIndividually:
      return allParts ? "Wrap all parts individually in new clear polyethylene bags and close "
                        "with ~10mm clear tape"
                      : "Wrap individually in new clear polyethylene bags and close with ~10mm "
                        "clear tape";
    case jptBulk:
      return allParts ? "Pack all parts in bulk (do not wrap individually)"
                      : "Pack parts in bulk (do not wrap individually)";
    default:
      return "";
  }
}

}  // namespace

// ---------------------------------------------------------------- breakdown

void CShipping::WriteCostRows(const TShippingLegContext& context, const IShippingPlan* plan,
                              CInfoCollection& info) const {
  const TShippingCosts& c = ShCosts;
  const std::uint8_t units = c.WeightUnits;
  // The leg's weights are in pounds and are converted for display, while the quantities in ShCosts
  // are already in the shipper's units. Hence two conversions in opposite directions: shown for
  // the former, inPounds to compare the latter with a weight. With units 1, 10 lb is shown as
  // about 4.54 kgs.
  auto shown = [units](double pounds) { return units == 1 ? LbToKg(pounds) : pounds; };
  auto inPounds = [units](double shipperUnits) {
    return units == 1 ? KgToLb(shipperUnits) : shipperUnits;
  };
  const AnsiString abbreviation = units == 0 ? "lbs" : units == 1 ? "kgs" : "";
  const AnsiString unitWord = units == 0 ? "pound" : units == 1 ? "kilogram" : "";
  const AnsiString consolidation =
      " (consolidation = " + std::to_string(c.ConsolidationQty) + ")";

  // Net and gross weight are worked out anew from what travels; the rounded weight is the one kept
  // in ShCosts.
  AddValueRow(info, "Net weight", Number(shown(GetNetWeight())) + " " + abbreviation);
  AddValueRow(info, "Gross weight", Number(shown(GetGrossWeight(context))) + " " + abbreviation);
  AddValueRow(info, "Rounded weight", Number(shown(c.RoundedWeight)) + " " + abbreviation);
  // A material delivery has no box and its weight is not taken from the object lists, so the two
  // volume rows would say nothing.
  if (MethodID != kMaterialDeliveryMethod) {
    TShippedObjects objects;
    GetShippedObjects(objects);
    // The volume of the material itself, without box or gaps. 28,316,847 mm³ is about 1,728 cubic
    // inches, which is 1 cubic foot.
    const double meltDown = CubicInchToCubicFoot(CubicMmToCubicInch(GetShippedObjectsVolume(objects)));
    AddValueRow(info, "Melt down volume", Number(meltDown) + " cubic ft");
    AddValueRow(info, "Volume of package", Number(c.PackageVolume) + " cubic ft");
  }

  const AnsiString unitPrice = "(calc) " + Money(c.AdditionalUnitCost);
  // What is charged beyond the first block. With 12 chargeable units, a first block of 10 and 3
  // dollars for each additional unit, the row below shows 2 units and 6 dollars.
  const double further = c.ChargeableQty - c.FirstUnitQty;
  const bool severalFirstUnits = std::fabs(c.FirstUnitQty - 1) > 0.0001;
  // This flag also tells what ChargeableQty and FirstUnitQty measure: weight in the shipper's
  // units here, cubic feet in the other branch.
  if (c.IsWeightBased) {
    // Compared in pounds, since RoundedWeight is in pounds: 10 chargeable kilograms count as about
    // 22.046 lb. The tolerance absorbs the rounding of the conversion, so equal weights give no
    // extra row.
    if (std::fabs(c.RoundedWeight - inPounds(c.ChargeableQty)) > 0.0001) {
      AddValueRow(info, "Chargeable weight of package", Number(c.ChargeableQty) + " " + abbreviation);
      info.SetRowHint(
          "Weight used in shipping cost calculation. It differs from real weight, because of "
          "rounding to value provided by shipper or dimensional rule applying.");
    }
    const AnsiString caption =
        severalFirstUnits
            ? "Cost of shipping first " + Number(c.FirstUnitQty) + " " + abbreviation + consolidation
            : "Cost of shipping first  " + unitWord + consolidation;
    info.AddParameterRow(caption, "(calc) " + Money(c.FirstUnitCost), "");
    WriteSurchargeRows(context, plan, info);
    if (IsSet(c.AdditionalUnitCost))
      info.AddRow(Number(further), "Ship one " + unitWord, unitPrice,
                  Money(further * c.AdditionalUnitCost), abbreviation);
  } else {
    // Both sides are cubic feet, so no conversion is needed.
    if (std::fabs(c.PackageVolume - c.ChargeableQty) > 0.0001) {
      AddValueRow(info, "Chargeable volume of package", Number(c.ChargeableQty) + " cubic ft");
      info.SetRowHint(
          "Volume used in shipping cost calculation. It differs from real volume, because of "
          "rounding to value provided by shipper or dimensional rule applying.");
    }
    const AnsiString caption =
        severalFirstUnits
            ? "Cost of shipping first " + Number(c.FirstUnitQty) + " cub. feet" + consolidation
            : "Cost of shipping first  cub. foot" + consolidation;
    info.AddParameterRow(caption, "(calc) " + Money(c.FirstUnitCost), "");
    WriteSurchargeRows(context, plan, info);
    if (IsSet(c.AdditionalUnitCost))
      info.AddRow(Number(further), "Ship one cubic foot", unitPrice,
                  Money(further * c.AdditionalUnitCost), "cub. feet");
  }

  if (c.IsConsolidated() && IsSet(c.ConsolidationDelayDays))
    AddValueRow(info, "Consolidation Delay", FormatDays(c.ConsolidationDelayDays, true));
  if (c.CustomsDelayDays > 0)
    AddValueRow(info, "Customs Delay", FormatDays(c.CustomsDelayDays, true));
  if (IsSet(c.DoorDeliveryCharge))
    info.AddParameterRow("Cost of shipping from destination port to zov",
                         "(const) " + Money(c.DoorDeliveryCharge), "");
  // The percentage is taken from the total asked for with the first flag off, whereas the Total
  // row in WriteInfo has it on. A discount of 5 on a base of 200 dollars shows -5 percent and -10
  // dollars.
  if (IsSet(c.DiscountPercent)) {
    const double base = c.GetTotal(false, true);
    info.AddRow(Number(-c.DiscountPercent) + " (const)", "Discount", Money(base),
                Money(-c.DiscountPercent * 0.01 * base), "%");
  }
  if (IsSet(c.ExtraCharge))
    info.AddParameterRow("Cost of additional paperwork at zov", "(const) " + Money(c.ExtraCharge),
                         "");
}

void CShipping::WriteSurchargeRows(const TShippingLegContext& context, const IShippingPlan* plan,
                                   CInfoCollection& info) const {
  // Called from both branches of WriteCostRows, between the first-unit and the additional-unit
  // rows, so the surcharges appear at the same place for weight and volume prices.
  if (IsSet(ShCosts.Surcharge))
    info.AddParameterRow("Surcharge", "(calc) " + Money(ShCosts.Surcharge), "");
  if (IsSet(ShCosts.DutySurcharge)) {
    // The pricing model is looked up only when a duty was charged, so a leg without one can be
    // shown even if the tables have no model for its route.
    const CGeoLocation source = context.Manager.GetPointLocation(SourceID);
    const CGeoLocation destination = context.Manager.GetPointLocation(DestinationID);
    TShippingPricingModelProperties model;
    const bool found =
        context.Manager.FindPricingModelProperties(MethodID, source, destination, model);
    ZASSERT_TEXT(found,
                 "Vellworks->Job->ShippingManager->FindPricingModelProperties(Method,GeoPoint1,"
                 "GeoPoint2,Properties)");
    // Only the percentage and the goods value are fetched now; the amount comes from ShCosts and
    // is not recalculated from them. Without a plan the goods value reads 0 while the amount still
    // stands.
    const double goodsValue = plan != nullptr ? plan->GetGoodsValue() : 0.0;
    info.AddRow(Number(model.DutySurcharge), "Duty surcharge", Money(goodsValue),
                Money(ShCosts.DutySurcharge), "%");
  }
}

void CShipping::WriteInfo(const TShippingLegContext& context, const IShippingPlan* plan,
                          CInfoCollection* info, bool withHeader) const {
  ZASSERT_TEXT(info != nullptr, "_Info != NULL");
  // Without a header only the cost rows are written, into whatever node and grid the caller has
  // open. With one, this method opens a node, whose amount is filled in at the end, and closes it
  // again.
  if (withHeader) {
    info->AddReservedNode(GetRouteText());
    info->BeginGrid(4, true, true);
  }
  WriteCostRows(context, plan, *info);
  if (!withHeader) return;

  // Formatted once for the total row, the reserved amount and the node caption, so the three agree
  // to the cent.
  const AnsiString total = Money(ShCosts.GetTotal(true, true));
  info->AddTotalRow("Total", total);
  if (ReturnFromFinisher)
    info->SetRowHint(
        "Note: The finished parts are shipped back from finisher to primary fab before shipping "
        "to zov since finishers do not have export licenses");
  info->AddStaticText("Ship from:", GetPointName(SourceID) + ", " + GetPointAddress(context, SourceID),
                      false);
  info->AddStaticText("Ship to:",
                      GetPointName(DestinationID) + ", " + GetPointAddress(context, DestinationID),
                      false);
  // Ids of 0 and below are left out because GetMethodName asserts that a method record exists;
  // material deliveries and unpriced legs have negative ids.
  if (MethodID > 0)
    info->AddStaticText("Shipping method:",
                        std::to_string(MethodID) + " - " + GetMethodName(context), false);
  AnsiString time = std::to_string(ShCosts.GetTotalDays()) + " calendar days";
  AnsiString inclusion = ShCosts.IsConsolidated() ? "consolodation delay" : "";
  if (ShCosts.CustomsDelayDays > 0) {
    // The delays are joined only when both apply, so a leg with just a customs delay reads
    // "(including customs delay)".
    if (!inclusion.empty()) inclusion += " and ";
    inclusion += "customs delay";
  }
  if (!inclusion.empty()) time += " (including " + inclusion + ")";
  info->AddStaticText("Shipping time:", time, false);
  // The node is still open here; amount and caption have to be set before CloseNode.
  info->FillReservedAmount(total);
  info->AppendToNodeCaption(total);
  info->CloseNode();
}

// ---------------------------------------------------------------- packing instructions

AnsiString CShipping::GetWrappingInstruction(const TShippedObjects& group, bool allParts,
                                             std::uint8_t packingType) {
  // The first entry is read below, so an empty group is not allowed.
  ZASSERT(!group.empty());
  const std::int32_t pieces = GetShippedObjectsCount(group);
  // The first entry speaks for the whole group. This holds because GetPackingInstructions splits
  // the objects by this very flag, so its groups are never mixed.
  const bool wrap = group.front().WrapIndividually;
  AnsiString text;
  // Pieces are the sum of the counts, so one entry with a count of 5 gets the wording for several.
  // A single piece gets the same text whatever the packing type.
  if (pieces == 1)
    text = wrap ? "Wrap in bubble wrap."
                : "Wrap in new clear polyethylene bag and close with ~10mm clear tape";
  else if (wrap)
    text = allParts ? "Wrap all parts individually in bubble wrap."
                    : "Wrap individually in bubble wrap.";
  else
    text = StackedInstruction(packingType, allParts);
  // The texts for individual wrapping already name the bubble wrap. For the others its thickness
  // follows from the weight of the whole group, not of one piece.
  if (!wrap)
    text += ", then wrap in " + Number(GetBubbleWrapThickness(GetShippedObjectsWeight(group))) +
            " mm bubble wrap.";
  return text;
}

AnsiString CShipping::GetListedPartsInstruction(const TShippedObjects& group,
                                                std::uint8_t packingType) {
  // Counts entries, not pieces.
  const bool single = group.size() == 1;
  AnsiString text = single ? "Part " : "Parts ";
  for (std::size_t i = 0; i < group.size(); ++i) {
    // Two names a line; the later lines are indented under the first name.
    if (i > 0 && i % 2 == 0) {
      // With names A, B and C the first line is "Parts #0A, #1B, " and the second is six blanks
      // and "#2C"; the blanks match the width of "Parts ". Numbering starts at 0.
      text += "     ";
      if (!single) text += " ";
    }
    if (!single) text += "#" + std::to_string(i);
    text += group[i].Name;
    if (i + 1 != group.size()) {
      if (!single) text += ", ";
      if (i % 2 == 1) text += "\n";
    }
  }
  return text + " - " + GetWrappingInstruction(group, false, packingType);
}

AnsiString CShipping::GetRemainingPartsInstruction(const TShippedObjects& group,
                                                   std::uint8_t packingType) {
  const AnsiString head =
      group.size() == 1 ? "Remaining part" : "Remaining " + std::to_string(group.size()) + " parts";
  return head + " - " + GetWrappingInstruction(group, false, packingType);
}

AnsiString CShipping::GetPackingInstructions(const TShippingLegContext& context) const {
  TShippedObjects all;
  GetShippedObjects(all);
  TShippedObjects wrapped, stacked;
  // Each group ends up with one value of the flag, which GetWrappingInstruction relies on.
  for (const TShippedObjectInfo& o : all) (o.WrapIndividually ? wrapped : stacked).push_back(o);
  const std::int32_t wrappedPieces = GetShippedObjectsCount(wrapped);
  const std::int32_t stackedPieces = GetShippedObjectsCount(stacked);
  const std::uint8_t packing = context.PackingType;
  // Pieces are compared, not list sizes, because a list may hold only entries with a count of 0.
  if (wrappedPieces == 0 && stackedPieces == 0) return "";
  if (wrappedPieces == 0) return "\n" + GetWrappingInstruction(stacked, true, packing);
  if (stackedPieces == 0) return "\n" + GetWrappingInstruction(wrapped, true, packing);
  // The group with fewer pieces is named part by part.
  const bool listStacked = stackedPieces < wrappedPieces;
  // With 3 stacked and 5 wrapped pieces the stacked ones are listed and the wrapped ones are the
  // remaining parts. With equal numbers the wrapped ones are listed.
  const TShippedObjects& listed = listStacked ? stacked : wrapped;
  const TShippedObjects& remaining = listStacked ? wrapped : stacked;
  return "\n" + GetListedPartsInstruction(listed, packing) + "\n" +
         GetRemainingPartsInstruction(remaining, packing);
}
