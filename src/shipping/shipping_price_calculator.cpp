/*
 * Prices single shipment legs with their packing, turns parts and tools into the shipped objects
 * those prices are based on, and writes the results into the cost breakdown. For a leg,
 * CalcLegCost settles the billed weight, lets the base class price the carriage, and then has
 * CreatePackingCost choose the box and the packer's time. The objects must be built beforehand by
 * the two Add methods, which share the envelope and wrapping rules. The writers and the
 * fabricator-point sum work on leg costs that are already calculated and recalculate no carriage.
 */
#include "shipping/shipping_price_calculator.h"

#include <cmath>
#include <string>

#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "pricing/info_collection.h"
#include "pricing/named_constants.h"
#include "shipping/shipping_fabricators.h"

IShippingPriceJob::~IShippingPriceJob() = default;
IShippingFabPoint::~IShippingFabPoint() = default;
IShippedPart::~IShippedPart() = default;

namespace {

// Below this a leg's objects weigh nothing.
constexpr double kNoWeight = 1e-10;
// The home country's id in the countries table.
constexpr std::int32_t kHomeCountry = 1;

// Matters for hub shipments, where a corrugated box is bought anew even if the goods arrived in
// one.
bool IsCorrugated(const TShippingBox& box) { return box.Kind == sbkSingleWallCorrugated || box.Kind == sbkDoubleWallCorrugated; }

AnsiString WholeMillimetres(double mm) {
  // Rounding comes before the cast, which would otherwise cut the fraction off: 99.6 gives 100,
  // not 99.
  return std::to_string(static_cast<long long>(RoundTo(mm, 0)));
}

}  // namespace

// The packing constants are read once here and reused for each leg and each breakdown, so
// AppGeneralConstants must be set before a calculator is made.
CShippingPriceCalculator::CShippingPriceCalculator(const CShippingManager& manager,
                                                   IShippingFabricators& fabricators,
                                                   CMaterialsList* materials,
                                                   const IShippingPriceJob& job)
    : CBaseShippingPriceCalculator(manager, fabricators, materials),
      FJob(job),
      FPackingConstants(ReadPackingConstants(*AppGeneralConstants)) {}

CShippingPriceCalculator::~CShippingPriceCalculator() = default;

// Leaves the costs empty, without a Packing, when there is nothing to ship or price. Material
// delivery skips that test, the method lookup and the packing: its net weight goes straight to
// CalcShippingCost. Callers must therefore expect Packing to be null.
TShippingCosts CShippingPriceCalculator::CalcLegCost(std::int32_t methodId,
                                                     const TShippedObjects& objects,
                                                     const TShippingBox* box,
                                                     const IShippingPlan* plan,
                                                     const TShippingBox* previousBox,
                                                     std::int32_t destinationId,
                                                     std::int32_t sourceId) const {
  TShippingCosts costs;
  CheckShippedObjects(objects);
  const double netWeight = GetShippedObjectsWeight(objects);
  const bool materialDelivery = methodId == kMaterialDeliveryMethod;
  if (!materialDelivery && (!FJob.HasItemsToShip() || methodId == kUnpricedShippingMethod ||
                            std::fabs(netWeight) <= kNoWeight))
    return costs;

  // Without a plan the goods count as worth 0, so charges taken as a percentage of their value
  // have no base.
  const double goodsCost = plan != nullptr ? plan->GetGoodsValue() : 0.0;
  double weight = netWeight;
  bool ocean = false;
  if (!materialDelivery) {
    const TShippingMethodProperties* method =
        GetShippingManager().FindShippingMethodProperties(methodId);
    ZASSERT_TEXT(method != nullptr, "SHMProperties != NULL");
    ocean = method->Type == kOceanShippingType;
    // The net weight has served only for the test above; from here the price follows the weight
    // worked out for this method and box.
    weight = GetShippedWeight(objects, *method, box);
  }
  CalcShippingCost(methodId, box, goodsCost, costs, destinationId, sourceId, objects, weight);
  if (materialDelivery) return costs;

  // Only positive ids are fabricators, so a leg that starts at the hub keeps the home packer's
  // rate.
  bool abroad = false;
  TShippingFabricator fabricator;
  if (sourceId > 0 && GetFabricators().FindShippingFabricator(sourceId, fabricator))
    abroad = fabricator.CountryID != kHomeCountry;
  // A leg end outside the countries table prices its box as at home rather than failing.
  std::int32_t countryId = kHomeCountry;
  if (CGeoDistanceCalculator* geo = GetShippingManager().GetGeoCalculator()) {
    const CGeoLocation source = GetShippingManager().GetPointLocation(sourceId);
    if (TCountryInfo* country = geo->FindCountryByName(source.Country)) countryId = country->ID;
  }
  // Repacking is charged only on the way from the hub to the customer; a leg from the hub to
  // elsewhere is priced as packing at a fabricator.
  const bool atHub = sourceId == kLocationHub && destinationId == kLocationCustomer;
  costs.Packing = CreatePackingCost(objects, abroad, box, atHub, previousBox, countryId, ocean);
  return costs;
}

double CShippingPriceCalculator::GetShippedWeight(const TShippedObjects& objects,
                                                  const TShippingMethodProperties& method,
                                                  const TShippingBox* box) const {
  return GetShippingBox().GetShippedWeight(objects, method.Type == kOceanShippingType, box);
}

// The order matters: the box is settled first, because Calculate receives no box of its own, and
// the finished box then decides whether a new one has to be paid for. The caller owns the result.
std::unique_ptr<TPackingCost> CShippingPriceCalculator::CreatePackingCost(
    const TShippedObjects& objects, bool packerAbroad, const TShippingBox* box, bool atHub,
    const TShippingBox* previousBox, std::int32_t countryId, bool ocean) const {
  std::unique_ptr<TPackingCost> packing;
  if (atHub)
    packing = std::make_unique<TPackingAtZovCost>();
  else
    packing = std::make_unique<TPackingAtFabCost>();
  packing->HourlyRate = GeneralRealConst(packerAbroad ? "IntlPackerHourlyRate"
                                                      : "ZovUSAAdminHourlyRate");
  // A box handed in is copied as it is; otherwise one is made to fit the objects, and the ocean
  // flag has a say in it.
  if (box != nullptr)
    packing->Box = *box;
  else
    GetShippingBox().MakeBox(objects, ocean, packing->Box);
  packing->Calculate(objects, FPackingConstants, FJob.GetPackingType());

  // A box is bought when none came before, when the box made here differs from the previous one,
  // or when a hub shipment uses a corrugated box. Otherwise the old box travels on, and neither
  // box nor bubble wrap is charged. A wooden box passed in together with a previous box is thus
  // not paid for twice.
  const bool buysBox = previousBox == nullptr ||
                       (box == nullptr && *previousBox != packing->Box) ||
                       (atHub && IsCorrugated(packing->Box));
  if (buysBox) {
    packing->BoxCost = GetShippingBox().GetBoxCost(objects, ocean, box, countryId);
    // Wrap volume over its thickness gives the area in square millimetres: 5,000,000 cubic mm of
    // wrap 5 mm thick covers 1,000,000 square mm, which the breakdown shows as 1 sq. m.
    packing->BubbleWrapArea = GetShippingBox().GetBubbleWrapVolume(objects) /
                              GeneralRealConst("BubbleWrapMaterialThickness");
  }
  return packing;
}

// A part may use several processes, and each one can rule flatness out. A sheet piece fails only
// when bent, and a milled one must look flat in all six views, 0 to 5. A part that uses none of
// these processes counts as flat.
bool CShippingPriceCalculator::IsFlatPiece(const IShippedPart& part, const TShippingPiece& piece,
                                           std::int32_t pieceIndex) {
  if (part.UsesProcess(kShippingExtrusionType)) return false;
  if (part.UsesSheetMachine() && piece.Bent) return false;
  if (part.UsesProcess(kShippingVacuumMoldType)) return false;
  if (part.UsesProcess(kShippingMillType))
    for (std::int32_t view = 0; view <= 5; ++view)
      if (!part.IsFlatView(pieceIndex, view)) return false;
  return true;
}

// Appends one object per piece, with the part's quantity as its Count; Weight, Volume and Area
// stay those of a single piece, while PackedVolume covers the whole quantity. The list is not
// cleared, so several parts can be gathered in it.
void CShippingPriceCalculator::AddPartShippedObjects(const IShippedPart& part,
                                                     TShippedObjects& list) {
  const std::int32_t n = part.GetQuantity();
  // A part without a raw material has no density and weighs nothing.
  const double density = part.GetDensity();
  const std::vector<TShippingPiece> pieces = part.GetPieces();
  for (std::int32_t i = 0; i < std::int32_t(pieces.size()); ++i) {
    const TShippingPiece& piece = pieces[std::size_t(i)];
    const TPartProperties& p = piece.Properties;
    TShippedObjectInfo object;
    // The solid's extents; a piece no solid was built for (a bent part until its model is
    // built) ships at its stock's size rather than at none.
    const float* extent = p.MeasuredExtent();
    object.SizeX = extent[0];
    object.SizeY = extent[1];
    object.SizeZ = extent[2];
    object.Volume = p.Volume;
    object.Area = p.SurfaceArea;
    object.Count = n;
    object.MaterialCode = -1;
    // The volume is converted because the density is per cubic inch: 163,870.64 cubic mm is 10
    // cubic inches, and at a density of 0.1 that weighs 1.
    object.Weight = CubicMmToCubicInch(p.Volume) * density;
    // Sizes and weight must be filled in by now, since IsWrappedIndividually judges the object
    // itself. The views of a piece are examined only if that first test passes. The envelope below
    // depends on the answer.
    object.WrapIndividually = IsWrappedIndividually(object) && !IsFlatPiece(part, piece, i);
    const double envelope = GetPieceEnvelope(object.SizeX, object.SizeY, object.SizeZ,
                                             object.Weight, object.WrapIndividually);
    object.Bent = piece.Bent;
    // One region is the outline itself, so a sheet piece with 5 regions has 4 holes.
    const std::int32_t holes = part.UsesSheetMachine() ? piece.RegionCount - 1 : 0;
    object.Name = FormatShippedObjectSize(object.Bent, holes, object.SizeX, object.SizeY,
                                          object.SizeZ);
    // Nesting efficiency is asked for only where it is used; with one piece or a flat one the 1.0
    // passed instead has no effect.
    const bool nests = n > 1 && object.Bent;
    object.PackedVolume = GetPiecesPackedVolume(
        envelope, n, object.Bent, nests ? part.GetNestingEfficiency(i) : 1.0,
        part.UsesProcess(kShippingVacuumMoldType));
    list.push_back(object);
  }
}

// Tool pieces skip the flatness test: each is wrapped and never nested, so the packed volume is
// simply the quantity times one wrapped envelope. A null breakdown is allowed and only leaves out
// the report.
void CShippingPriceCalculator::AddToolShippedObjects(const TElementaryPartsContainer& pieces,
                                                     std::int32_t toolQuantity,
                                                     const AnsiString& toolName,
                                                     TShippedWeight& pair,
                                                     CInfoCollection* breakdown) {
  for (std::int32_t i = 0; i < pieces.Count(); ++i) {
    const TElementaryPart piece = pieces.Get(i);
    TShippedObjectInfo object;
    object.SizeX = piece.SizeX;
    object.SizeY = piece.SizeY;
    object.SizeZ = piece.SizeZ;
    object.Volume = piece.Volume;
    object.Weight = piece.Weight;
    object.Count = toolQuantity;
    object.MaterialCode = -1;
    object.Area = 0.0;
    object.WrapIndividually = true;
    object.Bent = false;
    object.PackedVolume =
        toolQuantity * GetPieceEnvelope(piece.SizeX, piece.SizeY, piece.SizeZ, piece.Weight, true);
    object.Name = "\n" + toolName + (toolQuantity > 1 ? "s" : "");
    pair.ToolingObjects.push_back(object);
  }
  // The last figure is taken from the finished object list, so this has to follow the loop.
  if (breakdown != nullptr)
    breakdown->FillReservedElem(std::to_string(toolQuantity), FormatWeight(pieces.GetTotalWeight()),
                                FormatWeight(GetShippedObjectsWeight(pair.ToolingObjects)));
}

AnsiString CShippingPriceCalculator::FormatShippedObjectSize(bool bent, std::int32_t holes,
                                                            double sizeX, double sizeY,
                                                            double sizeZ) {
  // The third size appears only for bent pieces: a flat piece of 100.4 by 50 by 2 mm with 3 holes
  // reads "(100 x 50, 3 holes)", and a bent one 20 mm high "(100 x 50 x 20, 3 holes)".
  AnsiString text = "(" + WholeMillimetres(sizeX) + " x " + WholeMillimetres(sizeY);
  if (bent) text += " x " + WholeMillimetres(sizeZ);
  if (holes > 0) text += ", " + std::to_string(holes) + " holes";
  return text + ")";
}

double CShippingPriceCalculator::GetPiecesPackedVolume(double envelope, std::int32_t count,
                                                       bool bent, double nestingEfficiency,
                                                       bool vacuumMolded) {
  if (count > 1 && bent) {
    // The first piece takes its full envelope and each further one only the part that does not
    // nest. Five pieces of envelope 10 at efficiency 0.8 need 10 + 4 * 10 * 0.2 = 18. At 0.5 or
    // less a flat half is taken instead, here 25.
    if (nestingEfficiency > 0.5001)
      return envelope + (count - 1) * envelope * (1.0 - nestingEfficiency);
    return count * envelope * 0.5;
  }
  // Reached by flat pieces and by a single bent one. The constant is a percentage: at 40, five
  // pieces of envelope 10 take 20.
  if (vacuumMolded)
    return count * envelope * 0.01 * GeneralRealConst("EfficiencyOfVacMoldPartsPacking");
  return count * envelope;
}

double CShippingPriceCalculator::GetPieceEnvelope(double sizeX, double sizeY, double sizeZ,
                                                  double weight, bool wrapped) {
  // The wrap's thickness depends on the piece's weight, so the weight must be known first; an
  // unwrapped piece gets thickness 0.
  return GetWrappedBoxVolume(wrapped ? GetBubbleWrapThickness(weight) : 0.0, sizeX, sizeY,
                             sizeZ);
}

AnsiString CShippingPriceCalculator::FormatBoxDimensions(const TShippingBox& box) {
  // Boxes are kept in millimetres and shown in inches, so 304.8 appears as 12.
  auto inches = [](double mm) { return FormatNumber(MmToInch(mm), 0, -1); };
  return inches(box.Length) + " x " + inches(box.Width) + " x " + inches(box.Height) + " in";
}

// Writes up to three nested nodes, for box, wrap and packer, and a total over them. Each node
// opened must be closed before the next begins, or the following rows land one level too deep.
// Amounts are filled in just before closing, once they are known.
void CShippingPriceCalculator::WritePackingInfo(const TPackingCost* packing,
                                                CInfoCollection& info,
                                                const TShippedObjects& objects,
                                                const AnsiString& caption,
                                                double packageVolume) const {
  ZASSERT_TEXT(packing != nullptr, "_Cost != NULL");
  auto money = [](double x) { return AnsiString(FormatMoney(x, 2)); };
  info.AddReservedNode(caption);
  info.BeginGrid(4, true, false);

  // A leg that travels on in its earlier box has no box cost, so this node is left out.
  if (packing->BoxCost > 0) {
    info.AddReservedNode(ShippingBoxKindName(packing->Box.Kind));
    info.BeginGrid(4, true, false);
    info.AddRow("", "Box dimensions", FormatBoxDimensions(packing->Box), "", "");
    info.AddRow("", "Box weight", FormatNumber(packing->Box.Weight, 0, -1) + " lbs", "", "");
    const AnsiString cost = money(packing->BoxCost);
    info.AddTotalRow("Total", cost);
    info.FillReservedAmount(cost);
    info.AppendToNodeCaption(cost);
    info.CloseNode();
  }

  const double wrapCost = packing->GetBubbleWrapCost();
  if (wrapCost > 0) {
    const AnsiString price = money(GeneralRealConst("BubbleWrapCostPerSqMeter"));
    // The area is held in square millimetres; 2,500,000 becomes 2.5 sq. m.
    const AnsiString area = FormatNumber(packing->BubbleWrapArea * 1e-6, 0, -1);
    const AnsiString cost = money(wrapCost);
    info.AddReservedNode("Bubble wrap");
    info.BeginGrid(4, true, false);
    info.AddColumnsRow("", "Total", price + "/sq. m", area + " sq.m", cost);
    info.AppendToNodeCaption(area + "sq.m");
    info.AppendToNodeCaption(cost);
    info.FillReservedElem(area, "(const) " + price, cost);
    info.CloseNode();
  }

  info.AddReservedNode("Packer");
  info.BeginGrid(4, true, false);
  packing->WriteInfo(info, objects, FPackingConstants, FJob.GetPackingType());
  if (packing->IsAtHub())
    info.AddRow("", "Package volume", FormatNumber(packageVolume, 0, -1) + " cubic ft", "", "");
  const double hours = packing->GetTotalTime();
  const double rate = packing->HourlyRate;
  // Labour is rounded to cents before it enters the total, so the total agrees with the labour
  // shown: 0.25 hours at 30.25 is 7.5625 and counts as 7.56.
  const double labour = RoundTo(hours * rate, 2);
  info.AddColumnsRow("", "Total", money(rate) + "/hr", FormatDuration(hours), money(labour));
  info.AppendToNodeCaption(FormatDuration(hours));
  info.AppendToNodeCaption(money(labour));
  info.FillReservedElem(FormatNumber(hours, 0, -1), "(const) " + money(rate), money(labour));
  if (packing->IsAtHub()) {
    info.AddStaticText("Note: packing at zov is different from packing at fab.", "", false);
    info.AddMemo(
        "Repacking at Tessaline includes the following steps: unpacking, counting, inspecting, "
        "logging, weighing, repacking parts, processing outgoing order and if box is wood - "
        "pulling and hammering nails. Time to unpack, inspect and repack depends on parts "
        "weight, surface area and wrapping used (each part separately or stack of parts); "
        "counting time depends on parts weight and surface area. For wooden box time to pull "
        "and hammer nails depends on box size. Other parameters are constant values.",
        false);
  }
  info.CloseNode();

  // Box and wrap are added without a condition, since a cost of 0 leaves the sum unchanged.
  const AnsiString total = money(labour + packing->BoxCost + wrapCost);
  info.AddTotalRow("Total", total);
  info.FillReservedAmount(total);
  info.AppendToNodeCaption(total);
  info.CloseNode();
}

// Expects legCount valid leg pointers whose costs are already calculated. With no leg to list, the
// node is still written, with a total of 0.
void CShippingPriceCalculator::WriteMakerPaidShipmentsInfo(const TShippingLegContext& context,
                                                           const IShippingPlan* plan,
                                                           const CShipping* const* legs,
                                                           std::int32_t legCount,
                                                           CInfoCollection* info) {
  ZASSERT_TEXT(info != nullptr, "_Info != NULL");
  info->AddReservedNode("Shipments paid by zov");
  info->BeginGrid(4, true, true);
  double sum = 0.0;
  for (std::int32_t i = 0; i < legCount; ++i) {
    const CShipping& leg = *legs[i];
    // Legs the fabricator pays for appear neither in the rows nor in the sum, the same rule
    // SumFabPointShippingCost applies.
    if (leg.IsPaidByFabricator(context)) continue;
    leg.WriteInfo(context, plan, info, true);
    sum += leg.ShCosts.GetTotal(true, true);
  }
  const AnsiString total = FormatMoney(sum, 2);
  info->AddTotalRow("Total", total);
  info->FillReservedAmount(total);
  info->AppendToNodeCaption(total);
  info->CloseNode();
}

// Returns the cost of the point's legs that the fabricator does not pay, and sorts the same
// amounts into the plan's figures. Parts and other costs are added to what the figures already
// hold, so those must start at 0; the customer and hub costs are overwritten, and the last such
// leg counts.
double CShippingPriceCalculator::SumFabPointShippingCost(const TShippingLegContext& context,
                                                         IShippingFabPoint* point) {
  ZASSERT_TEXT(point != nullptr, "_FabPoint != NULL");
  TPlanShippingFigures& figures = point->GetPlanShippingFigures();
  double sum = 0.0;
  for (std::int32_t i = 0; i < point->GetShippingCount(); ++i) {
    const CShipping& leg = point->GetShipping(i);
    if (leg.IsPaidByFabricator(context)) continue;
    const double t = leg.ShCosts.GetTotal(true, true);
    sum += t;
    if (leg.IsShipToCustomer()) {
      figures.CustomerShippingCost = t;
    } else {
      if (leg.IsPartsShipment())
        figures.PartsShippingCost += t;
      else
        figures.OtherShippingCost += t;
      // The hub cost repeats an amount already booked under parts or other. A parts leg of 40 to
      // the hub and a customer leg of 25 give parts 40, hub 40, customer 25 and a returned sum of
      // 65, so the figures must not simply be added up.
      if (leg.IsShipToHub()) {
        // The unconsolidated cost is set only when the leg carries separate single-shipment costs;
        // otherwise the figure keeps its earlier value.
        figures.HubShippingCost = t;
        if (leg.ShCosts.SingleShipmentCosts)
          figures.UnconsolidatedHubShippingCost =
              leg.ShCosts.SingleShipmentCosts->GetTotal(true, true);
      }
    }
  }
  return sum;
}
