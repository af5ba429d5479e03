// The packing labour of one shipment leg: the common part of the records of packing at a
// fabricator and of repacking at the maker's hub. Times are hours.
#pragma once

#include <cstdint>
#include <memory>

#include "shipping/shipping_box.h"

enum TPackingType : std::uint8_t { tpPackingAtFab = 0, tpPackingAtZOV = 1 };

class TPackingCost {
 public:
  virtual ~TPackingCost() = default;
  TPackingCost& operator=(const TPackingCost&) = delete;

  virtual double GetTotalTime() const = 0;
  // A copy of the same kind with every field.
  virtual std::unique_ptr<TPackingCost> Clone() const = 0;

  TPackingType GetType() const { return Type; }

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
