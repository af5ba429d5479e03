/*
 * Answers questions about a leg from its own ids and object lists, together with the job's tables
 * that the context hands in. A point id is a fabricator's number when positive and a fixed place
 * otherwise. The method id picks the path for weights: a material delivery is answered from stored
 * figures, while other legs fetch a method record through RequireMethod and ask the box rules. The
 * last part writes and reads the leg's block, where the order of fields and the version tests of
 * writer and reader have to agree.
 */
#include "shipping/shipment_leg.h"

#include <algorithm>

#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/streams.h"
#include "foundation/system_helpers.h"
#include "shipping/base_shipping_price.h"
#include "shipping/shipping_box.h"
#include "shipping/shipping_fabricators.h"

namespace {

// The name of a country code of the price file's country table, as the places spell it.
AnsiString CountryName(const CShippingManager& manager, std::int32_t countryId) {
  CGeoDistanceCalculator* geo = manager.GetGeoCalculator();
  ZASSERT(geo != nullptr);
  const TCountryInfo* country = geo->FindCountryByID(countryId);
  // An unknown id stops the caller with an exception, so no address is ever printed without its
  // country because of a missing table row.
  if (country == nullptr) throw EUnknownCountry(countryId);
  return TrimBlanks(country->Name);
}

// Entries with a count of 0 are passed over, so a list holding nothing else is treated like an
// empty one.
bool AnyCounted(const TShippedObjects& objects) {
  return std::any_of(objects.begin(), objects.end(),
                     [](const TShippedObjectInfo& o) { return o.Count > 0; });
}

// A whole value from the stream; false (and the value untouched) when the stream ends first.
template <typename T>
bool ReadField(TStream& stream, T& value) {
  // The stream copies raw bytes over this variable, so T has to be a plain number type.
  T read{};
  if (stream.Read(&read, std::int32_t(sizeof read)) != std::int32_t(sizeof read)) return false;
  value = read;
  return true;
}

// Bytes of one stored object: Weight, Count, Area and, from list version 1001, Volume.
constexpr std::int64_t ObjectRecordSize(std::int32_t listVersion) {
  // Comes to 20 bytes in version 1000 and 28 in 1001. A field added to the stored record has to be
  // added here too, or the count check in ReadObjectsList would let through more objects than the
  // stream holds.
  return 8 + 4 + 8 + (listVersion >= 1001 ? 8 : 0);
}

}  // namespace

IShippingPlan::~IShippingPlan() = default;

// ---------------------------------------------------------------- ends and texts

AnsiString CShipping::GetPointName(std::int32_t id) { return MaterialOwnerName(id); }

AnsiString CShipping::GetPointDisplayName(const TShippingLegContext& context, std::int32_t id) {
  // Zero and negative ids are places, so the fabricators are asked about positive ones only.
  if (id > 0) {
    const AnsiString name = context.Fabricators.GetFabricatorName(id);
    if (!name.empty()) return name;
  }
  return GetPointName(id);
}

AnsiString CShipping::GetHubAddress(const CShippingManager& manager) {
  const CGeoLocation& hub = manager.GetHubLocation();
  return "Receiving dock, " + hub.City + ", " + hub.State + ", " + hub.Country;
}

AnsiString CShipping::GetPointAddress(const TShippingLegContext& context, std::int32_t id) {
  // Hub and customer are settled before the lookup, because their ids are not fabricator numbers.
  if (id == kLocationHub) return GetHubAddress(context.Manager);
  if (id == kLocationCustomer) return context.Manager.GetJob().GetShippingAddress().GetAddressLine();
  TShippingFabricator fabricator;
  if (!context.Fabricators.FindShippingFabricator(id, fabricator)) return "-= Unknown =-";
  AnsiString text = fabricator.City;
  // A comma goes in only after some text, so an empty city gives no leading comma and a fabricator
  // with neither city nor state shows the country alone.
  if (!text.empty()) text += ", ";
  text += fabricator.State;
  if (!text.empty()) text += ", ";
  return text + CountryName(context.Manager, fabricator.CountryID);
}

const TShippingMethodProperties& CShipping::RequireMethod(const TShippingLegContext& context,
                                                          const char* failedText) const {
  // A material delivery has no record here, so callers have to deal with that case before they
  // come this way.
  const TShippingMethodProperties* method =
      context.Manager.FindShippingMethodProperties(MethodID);
  ZASSERT_TEXT(method != nullptr, failedText);
  return *method;
}

bool CShipping::IsOcean(const TShippingLegContext& context) const {
  return RequireMethod(context, "SHMProperties != NULL").Type == kOceanShippingType;
}

AnsiString CShipping::GetMethodName(const TShippingLegContext& context) const {
  return RequireMethod(context, "SHMethodProperties != NULL").Name;
}

AnsiString CShipping::GetRouteText() const {
  return "Ship from " + GetPointName(SourceID) + " to " + GetPointName(DestinationID);
}

AnsiString CShipping::GetShortRouteText(const TShippingLegContext& context) const {
  // The source alone decides; the method id is not looked at.
  if (SourceID == kLocationMaterialSupplier)
    return "Ship from " + GetPointDisplayName(context, SourceID);
  return "Ship to " + GetPointDisplayName(context, DestinationID);
}

AnsiString CShipping::GetDescription(const TShippingLegContext& context) const {
  // Settled first: a material delivery has no method record to name.
  if (IsMaterialDelivery()) return "Ship from material supplier";
  if (DestinationID == kLocationCustomer) return "Ship to customer";
  // Only this case needs a method record; the other texts also work for a leg whose method the
  // tables lack.
  if (DestinationID == kLocationHub)
    return "Ship to " + GetPointName(kLocationHub) + " via " + GetMethodName(context);
  return "Ship to " + GetPointDisplayName(context, DestinationID);
}

// ---------------------------------------------------------------- queries

bool CShipping::BelongsToFabricator(std::int32_t fabricatorId) const {
  // A leg between two fabricators belongs to the sender only: from 12 to 7 it is 12's, not 7's.
  // From the material supplier (-3) to 7 it is 7's.
  return fabricatorId == SourceID || (SourceID < 0 && fabricatorId == DestinationID);
}

bool CShipping::IsInternational(const TShippingLegContext& context) const {
  if (IsMaterialDelivery()) return false;
  return context.Manager.GetPointLocation(SourceID).Country !=
         context.Manager.GetPointLocation(DestinationID).Country;
}

bool CShipping::IsPaidByFabricator(const TShippingLegContext& context) const {
  if (MethodID == kMaterialDeliveryMethod) return true;
  // A leg left unpriced, or by a method the shipping tables no longer offer, is no fabricator's
  // to pay: the maker pays what it costs.
  const TShippingMethodProperties* method = context.Manager.FindShippingMethodProperties(MethodID);
  return method != nullptr && method->PaidBy == 1;
}

bool CShipping::HasTooling() const { return AnyCounted(ToolingObjects); }

// Also true when nothing travels at all, since there is no tooling then.
bool CShipping::IsPartsShipment() const { return !HasTooling() || AnyCounted(PartObjects); }

std::int32_t CShipping::GetConsolidationQty() const {
  return ShCosts.IsConsolidated() ? ShCosts.ConsolidationQty : 1;
}

void CShipping::GetShippedObjects(TShippedObjects& target) const {
  target.insert(target.end(), ToolingObjects.begin(), ToolingObjects.end());
  target.insert(target.end(), PartObjects.begin(), PartObjects.end());
}

// ---------------------------------------------------------------- weights

double CShipping::GetNetWeight() const {
  // The method id alone decides here, without the source test of IsMaterialDelivery. ExtraObjects
  // are left out of the sum.
  if (MethodID == kMaterialDeliveryMethod) return MaterialWeight;
  return GetShippedObjectsWeight(ToolingObjects) + GetShippedObjectsWeight(PartObjects);
}

double CShipping::GetGrossWeight(const TShippingLegContext& context) const {
  if (MethodID == kMaterialDeliveryMethod) return ShCosts.RoundedWeight;
  // Has to stay below the return above: for a material delivery IsOcean would run into the
  // assertion in RequireMethod.
  const bool ocean = IsOcean(context);
  TShippedObjects objects;
  GetShippedObjects(objects);
  return context.Box.GetShippedWeight(objects, ocean, nullptr);
}

double CShipping::GetBoxVolume(const TShippingLegContext& context) const {
  if (MethodID == kMaterialDeliveryMethod) return 0.0;
  const bool ocean = IsOcean(context);
  TShippedObjects objects;
  GetShippedObjects(objects);
  return context.Box.GetBoxVolume(objects, ocean);
}

double CShipping::GetWeightRoundingStep(const TShippingLegContext& context,
                                        bool& kilograms) const {
  const TShippingMethodProperties& method = RequireMethod(context, "SHMProperties != NULL");
  double step = CBaseShippingPriceCalculator::GetWeightRoundingStep(method, GetGrossWeight(context));
  const TShipperProperties* shipper =
      context.Manager.FindShipperProperties(method.ShippingCompany);
  // A method whose shipper is missing rates by pounds, as the rate model treats it.
  kilograms = shipper != nullptr && shipper->ShippersWeightUnitsSystem == 1;
  // The step is chosen by the gross weight in pounds and converted last; a step of 1 lb becomes
  // about 0.45 kg.
  if (kilograms) step = LbToShipperUnits(1, step);
  return step;
}

// ---------------------------------------------------------------- design file

void CShipping::WriteObjectsList(const TShippedObjects& list, TStream& stream) {
  // Names, sizes and the wrapping flag are not stored, so objects read back have the defaults for
  // them.
  stream.WriteValue(kShippedObjectsListVersion);
  stream.WriteValue(std::int32_t(list.size()));
  for (const TShippedObjectInfo& o : list) {
    stream.WriteValue(o.Weight);
    stream.WriteValue(o.Count);
    stream.WriteValue(o.Area);
    stream.WriteValue(o.Volume);
  }
}

int CShipping::ReadObjectsList(TShippedObjects& list, TStream& stream) {
  std::int32_t version = 0;
  if (!ReadField(stream, version)) return kLegReadError;
  // No stored file holds another version; reading on would leave the stream inside the list.
  if (version != kShippedObjectsListFirstVersion && version != kShippedObjectsListVersion)
    return kLegReadError;
  std::int32_t count = 0;
  if (!ReadField(stream, count)) return kLegReadError;
  // Checked before any memory is reserved, so a damaged count cannot ask for a huge list. With 100
  // bytes left in version 1001, 100 / 28 gives 3, and a count of 4 is refused.
  if (count < 0 || count > stream.Remaining() / ObjectRecordSize(version)) return kLegReadError;
  list.clear();
  list.reserve(std::size_t(count));
  for (std::int32_t i = 0; i < count; ++i) {
    // A fresh object for each record, so in a version 1000 list Volume keeps its default.
    TShippedObjectInfo o;
    if (!ReadField(stream, o.Weight) || !ReadField(stream, o.Count) || !ReadField(stream, o.Area))
      return kLegReadError;
    if (version >= kShippedObjectsListVersion && !ReadField(stream, o.Volume)) return kLegReadError;
    list.push_back(o);
  }
  return kLegReadOk;
}

void CShipping::SaveToStream(TStream& stream) const {
  // LoadFromStream reads in this same order. A new field needs a higher version and a version test
  // there. ShCosts and ReturnFromFinisher are not part of the block.
  stream.WriteValue(kShippingBlockVersion);
  stream.WriteValue(SourceID);
  stream.WriteValue(DestinationID);
  stream.WriteValue(MethodID);
  stream.WriteValue(Reserved);
  stream.WriteValue(MaterialWeight);
  stream.WriteValue(MaterialCode);
  stream.WriteValue(std::uint8_t(EndsSharedBoxRun ? 1 : 0));
  // Parts come before tooling here, the reverse of GetShippedObjects.
  WriteObjectsList(PartObjects, stream);
  WriteObjectsList(ToolingObjects, stream);
  WriteObjectsList(ExtraObjects, stream);
}

int CShipping::LoadFromStream(TStream& stream) {
  std::int32_t version = 0;
  if (!ReadField(stream, version)) return kLegReadError;
  if (version > kShippingBlockVersion) return kLegReadNewerVersion;
  // Blocks start at 1000; a smaller number is no leg block, and taking it as an empty leg
  // would leave the plan reading on from the middle of something else.
  if (version < kShippingBlockFirstVersion) return kLegReadError;

  if (!ReadField(stream, SourceID) || !ReadField(stream, DestinationID) ||
      !ReadField(stream, MethodID))
    return kLegReadError;
  // Fields an older block lacks keep the value they had before the call, so defaults are certain
  // only in a fresh leg. A version 1002 block sets these two, leaves MaterialCode and
  // EndsSharedBoxRun alone and ends after two lists.
  if (version >= 1002 && (!ReadField(stream, Reserved) || !ReadField(stream, MaterialWeight)))
    return kLegReadError;
  if (version >= 1003 && !ReadField(stream, MaterialCode)) return kLegReadError;
  if (version >= 1004) {
    std::uint8_t ends = 0;
    if (!ReadField(stream, ends)) return kLegReadError;
    EndsSharedBoxRun = ends != 0;
  }
  int result = ReadObjectsList(PartObjects, stream);
  if (result == kLegReadOk) result = ReadObjectsList(ToolingObjects, stream);
  if (result != kLegReadOk) return result;
  if (version == 1000) {
    // The first version stored a third list that no later leg keeps.
    TShippedObjects dropped;
    // Read through although it is thrown away, so that the stream ends up behind the block, where
    // the next reader starts.
    return ReadObjectsList(dropped, stream);
  }
  // Versions 1001 and 1002 hold two lists only; trying for a third would eat into whatever follows
  // the block.
  if (version >= 1003) return ReadObjectsList(ExtraObjects, stream);
  return kLegReadOk;
}
