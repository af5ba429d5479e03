// One shipment leg of a manufacturing plan: where the goods go from and to, by which shipping
// method, what travels (tooling, parts or raw material) and what the carriage costs; its
// texts, weights and queries, its breakdown rows and packing instructions for people, and its
// block in the design file.
//
// Units: weights pounds, sizes millimetres, volumes cubic millimetres (package volumes cubic
// feet), money US dollars.
#pragma once

#include <cstdint>

#include "foundation/types.h"
#include "shipping/packing_cost.h"
#include "shipping/shipped_objects.h"
#include "shipping/shipping_costs.h"
#include "shipping/shipping_manager.h"

class CInfoCollection;
class CShippingBox;
class IShippingFabricators;
class TStream;

// Method id of a material delivery: raw material trucked by the supplier to a fabricator,
// priced from the fabricator's own trucking figures (no method record).
inline constexpr std::int32_t kMaterialDeliveryMethod = -2;
// Method id of a leg that is not priced.
inline constexpr std::int32_t kUnpricedShippingMethod = -1;

// Versions of the leg block and of its objects lists.
inline constexpr std::int32_t kShippingBlockVersion = 1004;
inline constexpr std::int32_t kShippingBlockFirstVersion = 1000;
inline constexpr std::int32_t kShippedObjectsListVersion = 1001;
inline constexpr std::int32_t kShippedObjectsListFirstVersion = 1000;

// Results of reading a block.
inline constexpr int kLegReadOk = 0;
inline constexpr int kLegReadError = 1;
inline constexpr int kLegReadNewerVersion = 3;

// What a leg asks of the plan it belongs to. "Plans, points and persistence" implements it over
// the manufacturing plan; tests use plain ones.
class IShippingPlan {
public:
  virtual ~IShippingPlan();
  // The sum of the prices of the plan's real fabricator points (dollars).
  virtual double GetGoodsValue() const = 0;
};

// What a leg reads of its job: the shipping tables (with the ship-to address and the places of
// the fabricators), the fabricators' names and figures, the box rules (with the part's
// materials list) and the job's packing option. The caller owns everything and keeps it alive
// for the call; a leg keeps no reference.
struct TShippingLegContext {
  const CShippingManager& Manager;
  IShippingFabricators& Fabricators;
  const CShippingBox& Box;
  std::uint8_t PackingType = jptWrappedStacks;
};

class CShipping {
public:
  CShipping() = default;
  // Copies every field, the three lists by value and the costs with their own single-shipment
  // and packing records.
  CShipping(const CShipping&) = default;
  CShipping& operator=(const CShipping&) = default;

  // ---- leg ends and texts
  // -3 "material supplier", -2 "customer", -1 "Tessaline", 0 "unknown", else "Fab <id>".
  static AnsiString GetPointName(std::int32_t id);
  // A fabricator's name for people when it has one, else GetPointName.
  static AnsiString GetPointDisplayName(const TShippingLegContext& context, std::int32_t id);
  // The hub's postal address, the ship-to address as one line, or a fabricator's city, state
  // and country ("-= Unknown =-" for an id without a fabricator).
  static AnsiString GetPointAddress(const TShippingLegContext& context, std::int32_t id);
  // The postal address of the maker's receiving hub, in the hub's city.
  static AnsiString GetHubAddress(const CShippingManager& manager);
  AnsiString GetMethodName(const TShippingLegContext& context) const;
  // "Ship from <source> to <destination>" by point names.
  AnsiString GetRouteText() const;
  // "Ship from <supplier>" for a material delivery, else "Ship to <destination>".
  AnsiString GetShortRouteText(const TShippingLegContext& context) const;
  // The purchase order's line for the leg.
  AnsiString GetDescription(const TShippingLegContext& context) const;

  // ---- queries
  bool IsShipToCustomer() const { return DestinationID == kLocationCustomer; }
  bool IsShipToHub() const { return DestinationID == kLocationHub; }
  bool IsShipFromHub() const { return SourceID == kLocationHub; }
  bool IsMaterialDelivery() const {
    return SourceID == kLocationMaterialSupplier && MethodID == kMaterialDeliveryMethod;
  }
  // The leg starts at the fabricator, or comes to it from a place that is no fabricator.
  bool BelongsToFabricator(std::int32_t fabricatorId) const;
  // The two ends lie in different countries; never for a material delivery.
  bool IsInternational(const TShippingLegContext& context) const;
  // A material delivery, or a method whose PaidBy is 1; never a leg whose method the tables
  // lack (an unpriced leg, a method withdrawn since).
  bool IsPaidByFabricator(const TShippingLegContext& context) const;
  bool HasTooling() const;
  // No tooling travels, or some parts do.
  bool IsPartsShipment() const;
  // ShCosts' quantity when it is consolidated, else 1.
  std::int32_t GetConsolidationQty() const;
  // Appends copies of the tooling, then of the parts.
  void GetShippedObjects(TShippedObjects& target) const;

  // ---- weights and volumes
  // MaterialWeight for a material delivery, else the objects' weight.
  double GetNetWeight() const;
  // The rounded weight for a material delivery, else objects, box and bubble wrap.
  double GetGrossWeight(const TShippingLegContext& context) const;
  double GetRoundedWeight() const { return ShCosts.RoundedWeight; }
  // The box's outer volume (mm³); 0 for a material delivery.
  double GetBoxVolume(const TShippingLegContext& context) const;
  // The method's small-package limit for a package within it, else its rounding step; in
  // kilograms (and kilograms set) when the method's shipper rates by kilograms. Not for a
  // material delivery.
  double GetWeightRoundingStep(const TShippingLegContext& context, bool& kilograms) const;

  // ---- breakdown and packing instructions (shipment_leg_info.cpp)
  // The leg's node in the breakdown: its cost rows, total, route, method and shipping time.
  // The plan may be null (no goods value).
  void WriteInfo(const TShippingLegContext& context, const IShippingPlan* plan,
                 CInfoCollection* info, bool withHeader) const;
  void WriteCostRows(const TShippingLegContext& context, const IShippingPlan* plan,
                     CInfoCollection& info) const;
  void WriteSurchargeRows(const TShippingLegContext& context, const IShippingPlan* plan,
                          CInfoCollection& info) const;
  // How the fabricator wraps and packs what travels; empty when nothing does.
  AnsiString GetPackingInstructions(const TShippingLegContext& context) const;
  // For a group whose pieces number more than 0.
  static AnsiString GetWrappingInstruction(const TShippedObjects& group, bool allParts,
                                           std::uint8_t packingType);
  static AnsiString GetListedPartsInstruction(const TShippedObjects& group,
                                              std::uint8_t packingType);
  static AnsiString GetRemainingPartsInstruction(const TShippedObjects& group,
                                                 std::uint8_t packingType);

  // ---- design file
  // Writes a block of the current version with objects lists of the current version.
  void SaveToStream(TStream& stream) const;
  // kLegReadOk, kLegReadError (a damaged or foreign block; what was read so far is kept) or
  // kLegReadNewerVersion (nothing more is read).
  int LoadFromStream(TStream& stream);
  static void WriteObjectsList(const TShippedObjects& list, TStream& stream);
  // Refuses another list version and a count the stream cannot hold, leaving the list as it
  // was.
  static int ReadObjectsList(TShippedObjects& list, TStream& stream);

  std::int32_t SourceID = 0;
  std::int32_t DestinationID = 0;
  std::int32_t MethodID = 0;
  TShippingCosts ShCosts;
  TShippedObjects ToolingObjects;
  TShippedObjects PartObjects;
  // Kept, copied and stored, never filled.
  TShippedObjects ExtraObjects;
  double Reserved = 0.0;  // copied and stored; nothing sets it
  std::int32_t MaterialCode = -1;
  double MaterialWeight = 0.0;  // lb
  // Brings finished parts from a finisher back to the primary fabricator.
  bool ReturnFromFinisher = false;
  // The last leg of a run of legs priced with one common wood box.
  bool EndsSharedBoxRun = false;

private:
  // The method record of a leg that must have one; its absence is an internal error whose text
  // the callers give.
  const TShippingMethodProperties& RequireMethod(const TShippingLegContext& context,
                                                 const char* failedText) const;
  bool IsOcean(const TShippingLegContext& context) const;
};
