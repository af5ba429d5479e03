/*
 * Bridges the gaps in a group's outline with new straights, or leaves the group without them. The
 * members' end points are gathered, those meeting no end of another member stay as free ends, and
 * these are paired greedily by distance. The group's own closed test has the last word, because
 * joined pairs need not form a single loop; on failure the bridges are taken out again.
 */
#include "drawing/kernel/outline_closing.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/straight.h"
#include "geometry/intersect.h"

namespace {

struct TEnd {
  T2DPoint Point;
  CGraphic* Line;
};

}  // namespace

TCloseResult CloseOpenOutline(CGroup* group) {
  TCloseResult result;
  if (group == nullptr || group->IsClosedWP()) return result;
  auto* view = dynamic_cast<CDrawingContainer*>(group->GetView());
  if (view == nullptr) return result;
  std::vector<TEnd> ends;
  for (int i = 0; i < group->GetItemsCount(); ++i) {
    auto* line = dynamic_cast<CGraphic*>(group->GetItem(i));
    if (line == nullptr) continue;
    T2DPoint a, b;
    if (!CGraphic::GetDefinedEndPoint(line, 0, a) || !CGraphic::GetDefinedEndPoint(line, 1, b)) continue;
    // A closed line (a circle) has no free end.
    if (PointsCoincide(a.x, a.y, b.x, b.y)) continue;
    ends.push_back({a, line});
    ends.push_back({b, line});
  }
  std::vector<TEnd> free;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    bool met = false;
    for (std::size_t j = 0; j < ends.size() && !met; ++j)
      met = j != i && ends[j].Line != ends[i].Line &&
            PointsCoincide(ends[i].Point.x, ends[i].Point.y, ends[j].Point.x, ends[j].Point.y);
    if (!met) free.push_back(ends[i]);
  }
  // Pairing would leave one of an odd number over, so this returns before the view gains a line.
  if (free.empty() || free.size() % 2 != 0) return result;
  std::vector<CGraphic*> added;
  std::vector<bool> used(free.size(), false);
  for (std::size_t pairs = 0; pairs < free.size() / 2; ++pairs) {
    // The nearest two free ends, of different lines unless a lone line is left.
    std::size_t bi = free.size(), bj = free.size();
    double best = DBL_MAX;
    for (std::size_t i = 0; i < free.size(); ++i) {
      if (used[i]) continue;
      for (std::size_t j = i + 1; j < free.size(); ++j) {
        // With two free ends in all, a lone line may be closed on itself. With more, joining a
        // line to itself would cut it off from the others, so such a pair is passed over.
        if (used[j] || (free[i].Line == free[j].Line && free.size() > 2)) continue;
        const double d = std::hypot(free[i].Point.x - free[j].Point.x, free[i].Point.y - free[j].Point.y);
        if (d < best) {
          best = d;
          bi = i;
          bj = j;
        }
      }
    }
    if (bi == free.size()) break;
    used[bi] = used[bj] = true;
    CStraight* bridge = view->AddStraight(true, free[bi].Point, free[bj].Point);
    bridge->SetLineMachineTool(group->GetLineMachineTool());
    group->InsertObj(bridge, -1);
    added.push_back(bridge);
  }
  if (!group->IsClosedWP()) {
    for (CGraphic* line : added) {
      group->RemoveObj(line, false);
      view->DeleteItem(line);
    }
    return result;
  }
  // Each bridge uses up two free ends, so three bridges count as 6 joined ends and 3 lines.
  result.JoinedEnds = static_cast<int>(added.size()) * 2;
  result.AddedLines = static_cast<int>(added.size());
  return result;
}
