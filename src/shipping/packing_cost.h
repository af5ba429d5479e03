// The packing labour of one shipment leg: packing at a fabricator, or, at the maker's hub before
// the leg to the customer, unpacking, unwrapping and inspecting some of the pieces, and packing
// everything again. Times are hours, weights pounds, areas square millimetres.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/types.h"
#include "shipping/shipped_objects.h"
#include "shipping/shipping_box.h"

class CDizuConstantsManager;
class CInfoCollection;

// The job's packing option: 0 wrapped stacks, 1 each part wrapped on its own, 2 in bulk; any
// other value counts as wrapped stacks.
enum TJobPackingType : std::uint8_t {
  jptWrappedStacks = 0,
  jptWrappedIndividually = 1,
  jptBulk = 2,
};

// The packing constants of the price file, read once by whoever prices the legs.
struct TPackingConstants {
  double UnpackRepackCoefForIndividuallyWrappedAndBentObjects = 0;
  double UnwrapInspectRewrapCoefForIndividuallyWrappedAndBentObjects = 0;
  double PackCoefForIndividuallyWrappedAndBentObjects = 0;
  double UnpackRepackCoefForBulkPackedAndBentObjects = 0;
  double UnwrapInspectRewrapCoefForBulkPackedAndBentObjects = 0;
  double PackCoefForBulkPackedAndBentObjects = 0;
  double UnpackRepackCoefForIndividuallyWrappedAndUnbentObjects = 0;
  double UnwrapInspectRewrapCoefForIndividuallyWrappedAndUnbentObjects = 0;
  double PackCoefForIndividuallyWrappedAndUnbentObjects = 0;
  // Also every object packed in bulk, at the hub.
  double UnpackRepackCoefForBulkPackedAndUnbentObjects = 0;
  double UnwrapInspectRewrapCoefForBulkPackedAndUnbentObjects = 0;
  // Also every object packed in bulk, at a fabricator.
  double PackCoefForBulkPackedAndUnbentObjects = 0;
  double TimeToCount1ObjectCoef = 0;
  double DisplayForInspectionTime = 0;  // s, once a leg
  double LogTime = 0;                   // min, once a leg
  double WeighBoxTime = 0;              // s, once a leg
  double PackingOverheadTimeForWoodBox = 0;   // min
  double DistanceBtwNails = 0;                // in
  double TimeToPullAndHammer1Nail = 0;        // min, at the hub
  double TimeToHammer1Nail = 0;               // min, at a fabricator
  double PackingOverheadTimeForCorruBox = 0;  // min
  std::int32_t MinPartsQtyInspectedAtZov = 0;
  double BaseOfLogarithmUsedForCalcOfPartsQtyInspectedAtZov = 0;
};

// The 23 constants from the manager (the general one), in the order above.
TPackingConstants ReadPackingConstants(const CDizuConstantsManager& constants);

enum TPackingType : std::uint8_t { tpPackingAtFab = 0, tpPackingAtZOV = 1 };

// One object's share of the labour: its time and the pieces it counts (the inspected ones for
// unwrapping and inspecting, else all of them).
struct TPackingObjectTime {
  double Time = 0.0;
  std::int32_t Pieces = 0;
};

class TPackingCost {
public:
  virtual ~TPackingCost() = default;
  TPackingCost& operator=(const TPackingCost&) = delete;

  virtual double GetTotalTime() const = 0;
  // Writes the record's rows into the current grid of the breakdown, per object first.
  virtual void WriteInfo(CInfoCollection& info, const TShippedObjects& objects,
                         const TPackingConstants& constants, std::uint8_t packingType) const = 0;
  // Works out the times of the leg's objects in the box set before; writes no rows. The kinds
  // call the base first.
  virtual void Calculate(const TShippedObjects& objects, const TPackingConstants& constants,
                         std::uint8_t packingType);
  // A copy of the same kind with every field.
  virtual std::unique_ptr<TPackingCost> Clone() const = 0;

  TPackingType GetType() const { return Type; }
  bool IsAtHub() const { return Type == tpPackingAtZOV; }

  // "BubbleWrapCostPerSqMeter" for the wrap used.
  double GetBubbleWrapCost() const;
  // The two rows every record writes.
  void AddCountObjectsRow(CInfoCollection& info) const;
  void AddWeighBoxRow(CInfoCollection& info) const;
  // An object of a job packed in bulk: 0.2 of the handling unit with the flat bulk coefficient
  // of the hub or of a fabricator, bent or not. With a breakdown its row goes there.
  TPackingObjectTime CalcBulkPieceTime(const TShippedObjectInfo& object,
                                       const TPackingConstants& constants,
                                       CInfoCollection* info) const;

  double HourlyRate = 0.0;  // $/h of the packer
  std::int32_t PieceCount = 0;
  double CountTime = 0.0;
  double WeighBoxTime = 0.0;
  double OverheadTime = 0.0;
  std::int32_t NailCount = 0;   // of a wood box
  double BoxCost = 0.0;         // dollars
  double BubbleWrapArea = 0.0;  // mm²
  TShippingBox Box;

protected:
  explicit TPackingCost(TPackingType type) : Type(type) {}
  // For the kinds' Clone.
  TPackingCost(const TPackingCost&) = default;

private:
  TPackingType Type;
};

// Handling one piece of the object for packing: half its handling hours by its weight and
// surface (sq in).
double PackingHandlingUnit(const TShippedObjectInfo& object);
// Whether the object is handled as individually wrapped in a job of the packing type.
bool IsPackedIndividually(const TShippedObjectInfo& object, std::uint8_t packingType);
// The pieces of n that the hub inspects: all up to the minimum, else n over the logarithm of n
// to the constants' base, rounded up.
std::int32_t InspectedPiecesCount(std::int32_t count, const TPackingConstants& constants);

// Packing at a fabricator.
class TPackingAtFabCost : public TPackingCost {
public:
  TPackingAtFabCost() : TPackingCost(tpPackingAtFab) {}

  double GetTotalTime() const override;
  void WriteInfo(CInfoCollection& info, const TShippedObjects& objects,
                 const TPackingConstants& constants, std::uint8_t packingType) const override;
  void Calculate(const TShippedObjects& objects, const TPackingConstants& constants,
                 std::uint8_t packingType) override;
  std::unique_ptr<TPackingCost> Clone() const override;

  TPackingObjectTime CalcPackTime(const TShippedObjectInfo& object,
                                  const TPackingConstants& constants, std::uint8_t packingType,
                                  CInfoCollection* info) const;

  double PackTime = 0.0;
  double HammerNailTime = 0.0;  // per nail
};

// Repacking at the maker's hub before the leg to the customer.
class TPackingAtZovCost : public TPackingCost {
public:
  TPackingAtZovCost() : TPackingCost(tpPackingAtZOV) {}

  double GetTotalTime() const override;
  void WriteInfo(CInfoCollection& info, const TShippedObjects& objects,
                 const TPackingConstants& constants, std::uint8_t packingType) const override;
  void Calculate(const TShippedObjects& objects, const TPackingConstants& constants,
                 std::uint8_t packingType) override;
  std::unique_ptr<TPackingCost> Clone() const override;

  TPackingObjectTime CalcUnpackRepackTime(const TShippedObjectInfo& object,
                                          const TPackingConstants& constants,
                                          std::uint8_t packingType, CInfoCollection* info) const;
  // The time counts the inspected pieces only.
  TPackingObjectTime CalcUnwrapInspectRewrapTime(const TShippedObjectInfo& object,
                                                 const TPackingConstants& constants,
                                                 std::uint8_t packingType,
                                                 CInfoCollection* info) const;

  double UnpackRepackTime = 0.0;
  double UnwrapInspectRewrapTime = 0.0;
  std::int32_t InspectedCount = 0;
  double DisplayTime = 0.0;
  double LogTime = 0.0;
  double PullAndHammerNailTime = 0.0;  // per nail
};
