// How a price step ends its node in a cost breakdown.
#pragma once

#include "pricing/info_collection.h"

// The step's total row, the amount on the node's caption and in the place its parent reserved
// for it, then the node closed.
inline void CloseStepWithTotal(CInfoCollection& info, const AnsiString& total) {
  info.AddTotalRow("Total", total);
  info.AppendToNodeCaption(total);
  info.FillReservedAmount(total);
  info.CloseNode();
}
