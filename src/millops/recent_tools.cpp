// The tools a view's zones use, for the tool holder's choice and the face's tool list of the NC
// program.
#include <algorithm>

#include "drawing/machine_drawing_container.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"

// Lengths are summed per tool code over the regions of the listed types: two zones of lengths 30
// and 20 with the same code give one entry of 50. A type listed twice has its zones counted twice.
// A null view gives an empty list.
TRecentToolsList BuildRecentToolsList(CMachineDrawingContainer* view, const std::vector<std::uint8_t>& types) {
  TRecentToolsList usage;
  if (view == nullptr) return usage;
  for (std::uint8_t type : types) {
    const int count = view->GetRegionCount(type);
    for (int r = 0; r < count; ++r) {
      CMillOperationParams* ops = CMillOperationAssigner::OperationsOf(view->GetRegion(type, r));
      if (ops == nullptr) continue;
      for (int i = 0; i < ops->GetZoneCount(); ++i) {
        CBaseTreatmentZone* zone = ops->GetZoneAt(i);
        if (zone == nullptr || !zone->HasTool()) continue;
        auto it = std::find_if(usage.begin(), usage.end(),
                               [zone](const TRecentTool& tool) { return tool.ToolCode == zone->Tool.Code; });
        if (it != usage.end()) {
          it->PathLength += zone->GetToolpathLength();
        } else {
          // The first zone met with a code sets the entry's mount flag; later zones with that code
          // only add their length.
          usage.push_back({zone->Tool.Code, zone->Tool.MountType == 'P', zone->GetToolpathLength()});
        }
      }
    }
  }
  if (usage.size() > 1) SortRecentTools(usage);
  return usage;
}
