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
  // face has its edges the other way round.
  void ExchangeEdges() {
    TMillEdgeParams held = NearEdge();
    NearEdge() = FarEdge();
    FarEdge() = held;
  }
  // The first of the three flag bytes at the end of the near edge record, which marks a region
  // that has an inner region.
  virtual bool GetInnerRegionMark() = 0;
  virtual void SetInnerRegionMark(bool value) = 0;
};

// The mill-type parameters of a line, or null when its parameters are of another kind.
inline IMillLineParams* MillParamsOf(CMachineParams* params) { return dynamic_cast<IMillLineParams*>(params); }
