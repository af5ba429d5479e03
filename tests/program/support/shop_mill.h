// The running program's mill, and the tolerances its sample fabricators offer, so that a milled
// design's specifications pass.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "mill/mill.h"

namespace program_test {

inline CMill* ShopMill() { return dynamic_cast<CMill*>(Vellworks->MachineToolByMTT(mtMill)); }

inline void TakeOfferedTolerances(CMill& mill) {
  std::vector<double> tolerances;
  mill.GetDistinctPropertyValues(11, tolerances);
  ASSERT_FALSE(tolerances.empty());
  mill.FAccuracy = tolerances.back();
  tolerances.clear();
  mill.GetDistinctPropertyValues(12, tolerances);
  ASSERT_FALSE(tolerances.empty());
  mill.FFaceChangeAccuracy = tolerances.back();
}

}  // namespace program_test
