// The shipping price of a manufacturing plan's legs: the carrier cost of each leg with its box,
// bubble wrap and packing labour, the packed volume and size text of the pieces that travel,
// and the shipping figures of a fabricator point.
//
// Units: weights pounds, sizes millimetres, volumes cubic millimetres, money US dollars.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/types.h"
#include "machines/elementary_parts.h"
#include "machines/part_facts.h"
#include "shipping/base_shipping_price.h"
#include "shipping/packing_cost.h"
#include "shipping/shipment_leg.h"

// What the calculator reads of its job. The job (jobs) implements it; tests use plain ones.
class IShippingPriceJob {
public:
  virtual ~IShippingPriceJob();
  // Whether anything of the job travels at all.
  virtual bool HasItemsToShip() const = 0;
  // The job's packing option (TJobPackingType).
  virtual std::uint8_t GetPackingType() const = 0;
};

// Machine-tool types whose process changes how a part's pieces pack.
inline constexpr std::int32_t kShippingMillType = 0;
inline constexpr std::int32_t kShippingExtrusionType = 2;
inline constexpr std::int32_t kShippingVacuumMoldType = 7;

// One separate piece of the part: its computed properties (extents, volume, area), whether its
// first view has bend lines, and the regions of the main machine's type in that view.
struct TShippingPiece {
  TPartProperties Properties;
  bool Bent = false;
  std::int32_t RegionCount = 0;
};

// What the calculator reads of the part whose pieces travel. The job model ("Plans, points and
// persistence") implements it over the part, its 3D model's pieces and the job validation's
// flat-view check; tests use plain ones.
class IShippedPart {
public:
  virtual ~IShippedPart();
  virtual std::int32_t GetQuantity() const = 0;
  // The raw material's density (lb per cubic inch); 0 when the part has none.
  virtual double GetDensity() const = 0;
  virtual bool UsesProcess(std::int32_t machineToolType) const = 0;
  virtual bool UsesSheetMachine() const = 0;
  // The part's separate pieces, one record each.
  virtual std::vector<TShippingPiece> GetPieces() const = 0;
  // Whether the piece's view (0 to 5) is flat for the mill (IsFlatView of job validation).
  virtual bool IsFlatView(std::int32_t piece, std::int32_t view) const = 0;
  // How far copies of the bent piece nest (0 to 1); 1 when no bender can tell.
  virtual double GetNestingEfficiency(std::int32_t piece) const = 0;
};

// The shipping figures a fabricator point sets in its plan (dollars).
struct TPlanShippingFigures {
  double CustomerShippingCost = 0.0;
  double PartsShippingCost = 0.0;
  double OtherShippingCost = 0.0;
  double HubShippingCost = 0.0;
  double UnconsolidatedHubShippingCost = 0.0;
};

// A fabricator point of a plan as shipping sees it: its legs in order and the figures of its
// plan. "Plans, points and persistence" implements it over the plan's points; tests use plain
// ones.
class IShippingFabPoint {
public:
  virtual ~IShippingFabPoint();
  virtual std::int32_t GetShippingCount() const = 0;
  virtual const CShipping& GetShipping(std::int32_t index) const = 0;
  virtual TPlanShippingFigures& GetPlanShippingFigures() = 0;
};

// One calculator serves every leg of every plan of a price run: it reads its packing constants
// once, when it is made, and keeps no other state.
class CShippingPriceCalculator : public CBaseShippingPriceCalculator {
public:
  CShippingPriceCalculator(const CShippingManager& manager, IShippingFabricators& fabricators,
                           CMaterialsList* materials, const IShippingPriceJob& job);
  ~CShippingPriceCalculator() override;

  // The cost of one leg. The box, when given, replaces the box rules; the previous box is the
  // box of the leg before (null on a route's first leg) and decides whether a box is bought.
  // A leg with method -1, or whose objects weigh nothing (unless it is a material delivery),
  // or of a job with nothing to ship, gives the default record without packing.
  TShippingCosts CalcLegCost(std::int32_t methodId, const TShippedObjects& objects,
                             const TShippingBox* box, const IShippingPlan* plan,
                             const TShippingBox* previousBox, std::int32_t destinationId,
                             std::int32_t sourceId) const;
  // The gross weight of the objects with their box and bubble wrap (lb).
  double GetShippedWeight(const TShippedObjects& objects, const TShippingMethodProperties& method,
                          const TShippingBox* box) const;
  // A packing record of the hub or of a fabricator, its times worked out, with the box and
  // bubble wrap when the leg buys them.
  std::unique_ptr<TPackingCost> CreatePackingCost(const TShippedObjects& objects, bool packerAbroad,
                                                  const TShippingBox* box, bool atHub,
                                                  const TShippingBox* previousBox,
                                                  std::int32_t countryId, bool ocean) const;

  const TPackingConstants& GetPackingConstants() const { return FPackingConstants; }

  // One object per piece of the part, counted by the job quantity: weighed by the raw
  // material, wrapped alone when heavy enough and not flat, named by its size, and packed by
  // GetPiecesPackedVolume.
  static void AddPartShippedObjects(const IShippedPart& part, TShippedObjects& list);
  // Whether the piece packs flat: not an extrusion, a bent sheet piece, a vacuum-molded part
  // nor a milled part with a view that is not flat.
  static bool IsFlatPiece(const IShippedPart& part, const TShippingPiece& piece,
                          std::int32_t pieceIndex);
  // One wrapped object per tool piece, counted by the tool quantity and named by a line feed,
  // the tool machine's name and "s" for more than one. With a breakdown, its newest reserved
  // row gets the quantity, the pieces' weight and the tooling's weight.
  static void AddToolShippedObjects(const TElementaryPartsContainer& pieces,
                                    std::int32_t toolQuantity, const AnsiString& toolName,
                                    TShippedWeight& pair, CInfoCollection* breakdown);

  // The packing breakdown of one leg under the caption: its box, its bubble wrap and its
  // packer, and their total. The package volume is in cubic feet.
  void WritePackingInfo(const TPackingCost* packing, CInfoCollection& info,
                        const TShippedObjects& objects, const AnsiString& caption,
                        double packageVolume) const;
  // The box's outer length, width and height in inches: "%s x %s x %s in".
  static AnsiString FormatBoxDimensions(const TShippingBox& box);

  // "(120 x 80)", "(120 x 80 x 35)" for a bent piece, "(120 x 80, 3 holes)"; whole millimetres.
  static AnsiString FormatShippedObjectSize(bool bent, std::int32_t holes, double sizeX,
                                            double sizeY, double sizeZ);
  // The room n pieces of envelope E (mm³) take packed: bent ones nest by the efficiency (more
  // than 0.5001: E + (n - 1)·E·(1 - e), else half the stack), vacuum-molded ones take
  // "EfficiencyOfVacMoldPartsPacking" percent, anything else n·E. A single piece never nests.
  static double GetPiecesPackedVolume(double envelope, std::int32_t count, bool bent,
                                      double nestingEfficiency, bool vacuumMolded);
  // A piece's envelope, grown by twice the bubble wrap of its weight when it is wrapped alone.
  static double GetPieceEnvelope(double sizeX, double sizeY, double sizeZ, double weight,
                                 bool wrapped);

  // The "Shipments paid by zov" node: every leg no fabricator pays, with its own breakdown,
  // and their total.
  static void WriteMakerPaidShipmentsInfo(const TShippingLegContext& context,
                                          const IShippingPlan* plan, const CShipping* const* legs,
                                          std::int32_t legCount, CInfoCollection* info);
  // The shipping of the point's legs that no fabricator pays; sets the plan's figures on the
  // way: the last leg to the customer is its customer cost, the rest add to parts or other
  // shipping, a leg to the hub sets both hub costs.
  static double SumFabPointShippingCost(const TShippingLegContext& context,
                                        IShippingFabPoint* point);

private:
  const IShippingPriceJob& FJob;
  TPackingConstants FPackingConstants;
};
