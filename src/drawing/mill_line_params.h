// What the machine layer needs of the parameters of mill-type lines (the mill, the vacuum-mold
// tool and the injection-molding machines): the two edge records and the operations on the
// other face. The mill's parameter class implements it beside CMachineParams.
#pragma once

#include "drawing/machine_params.h"
#include "foundation/thread_spec.h"

class IMillLineParams {
public:
  virtual ~IMillLineParams() = default;
  virtual TMillEdgeParams& NearEdge() = 0;
  virtual TMillEdgeParams& FarEdge() = 0;
  // The operations on the other face; created on first use.
  virtual CMachineOperationParams* GetOppositeOperationParams() = 0;

  // Swaps the near and the far edge record, grooves included: a copy seen from the other
  // face has its edges the other way round. The mill's own parameters keep their records'
  // owners through the swap.
  virtual void SwapSides() {
    TMillEdgeParams held = NearEdge();
    NearEdge() = FarEdge();
    FarEdge() = held;
  }
  // The first of the three flag bytes at the end of the near edge record, which marks a region
  // that has an inner region.
  virtual bool GetInnerRegionMark() = 0;
  virtual void SetInnerRegionMark(bool value) = 0;

  // How the bottom of a hole is made: kHoleBottomDrillShape (the drill's point) or
  // kHoleBottomFlat (the default).
  virtual std::uint8_t GetHoleBottom() = 0;
  virtual void SetHoleBottom(std::uint8_t value) = 0;
  // The marker of a tapped hole: set on the small circle that marks the centre of a hole the
  // tapper threads, cleared on the hole itself.
  virtual bool GetTappedHoleMark() = 0;
  virtual void SetTappedHoleMark(bool value) = 0;
  // The kind of the line's top edge; kTopEdgeStraight unless it is shaped.
  virtual std::uint8_t GetTopEdgeKind() = 0;
  virtual void SetTopEdgeKind(std::uint8_t kind) = 0;
};

inline constexpr std::uint8_t kHoleBottomDrillShape = 0;
inline constexpr std::uint8_t kHoleBottomFlat = 1;
inline constexpr std::uint8_t kTopEdgeStraight = 0;

// The mill-type parameters of a line, or null when its parameters are of another kind.
inline IMillLineParams* MillParamsOf(CMachineParams* params) { return dynamic_cast<IMillLineParams*>(params); }
