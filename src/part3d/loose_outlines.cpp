/*
 * Finds outlines that close only when several loose lines are taken together, and makes each a
 * group. Lines are sorted into sets sharing machine, height and start height; within a set, ends
 * that meet get one index, and lines sharing an index are merged into chains. A chain becomes a
 * group only if exactly two line ends meet at each of its points.
 */
#include "part3d/loose_outlines.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "drawing/drawing_container.h"
#include "drawing/graphic.h"
#include "drawing/group.h"
#include "part3d/machine_primitive.h"

namespace {

// Ends closer than this meet.
constexpr double kMeet = 0.0001;

// The ends of the lines, points within kMeet of each other being one.
class CEnds {
public:
  // Returns the index of the first stored point found within kMeet, or stores p as a new one.
  // Stored points never move, so nearness is not passed on: with x at 0, 0.00008 and 0.00016 in
  // that order, the second takes the first's index and the third gets its own.
  std::int32_t Find(const T2DPoint& p) {
    const std::int64_t cx = Cell(p.x), cy = Cell(p.y);
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        const auto it = cells_.find(Key(cx + dx, cy + dy));
        if (it == cells_.end()) continue;
        for (std::int32_t i : it->second)
          if (std::hypot(points_[static_cast<std::size_t>(i)].x - p.x, points_[static_cast<std::size_t>(i)].y - p.y) <= kMeet)
            return i;
      }
    points_.push_back(p);
    const auto index = static_cast<std::int32_t>(points_.size() - 1);
    cells_[Key(cx, cy)].push_back(index);
    return index;
  }
  std::size_t Count() const { return points_.size(); }

private:
  // Cells are four times kMeet wide, so a point that meets p lies in p's cell or one of the eight
  // around it, the nine that Find searches.
  static std::int64_t Cell(double v) { return static_cast<std::int64_t>(std::floor(v / (4 * kMeet))); }
  static std::uint64_t Key(std::int64_t x, std::int64_t y) {
    return static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(y);
  }
  std::vector<T2DPoint> points_;
  std::unordered_map<std::uint64_t, std::vector<std::int32_t>> cells_;
};

}  // namespace

std::int32_t GroupLooseClosedOutlines(CDrawingContainer& view) {
  // The loose open lines by machine, height and start height.
  using TKey = std::tuple<std::uint8_t, double, double>;
  std::map<TKey, std::vector<CGraphic*>> sets;
  CGroup* selection = view.ftmpGroup.get();
  for (int i = 0; i < view.GetGraphObjCount(); ++i) {
    CGraphic* item = view.GetGraphObj(i);
    if (item == nullptr || item->Auxiliary || item->IsClosedWP()) continue;
    CDrawingPrim* parent = item->GetGroup();
    if (parent != nullptr && parent != selection) continue;
    const double height = item->GetLineHeight();
    if (std::fabs(height - UndefinedHeight) <= 1e-9) continue;
    sets[TKey{item->GetLineMachineTool(), height, StartHeightOf(item)}].push_back(item);
  }
  std::int32_t grouped = 0;
  for (auto& [key, lines] : sets) {
    if (lines.size() < 2) continue;
    // Each line joins its two ends; a set of lines whose ends all meet two by two closes.
    CEnds ends;
    std::vector<std::int32_t> first(lines.size()), second(lines.size());
    std::vector<bool> usable(lines.size(), true);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      T2DPoint a, b;
      if (!CGraphic::GetDefinedEndPoint(lines[k], spFIRSTPOINT, a) || !CGraphic::GetDefinedEndPoint(lines[k], spSECONDPOINT, b)) {
        usable[k] = false;
        continue;
      }
      first[k] = ends.Find(a);
      second[k] = ends.Find(b);
      // A line whose ends fall on one point would give that point a degree of 2 by itself, so it
      // is left out.
      if (first[k] == second[k]) usable[k] = false;
    }
    std::vector<std::int32_t> degree(ends.Count(), 0), root(ends.Count());
    std::iota(root.begin(), root.end(), 0);
    auto find = [&](std::int32_t i) {
      while (root[static_cast<std::size_t>(i)] != i) i = root[static_cast<std::size_t>(i)] = root[static_cast<std::size_t>(root[static_cast<std::size_t>(i)])];
      return i;
    };
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (!usable[k]) continue;
      ++degree[static_cast<std::size_t>(first[k])];
      ++degree[static_cast<std::size_t>(second[k])];
      root[static_cast<std::size_t>(find(first[k]))] = find(second[k]);
    }
    // A chain whose every end meets exactly one other line's is a closed outline.
    std::map<std::int32_t, std::vector<CGraphic*>> chains;
    std::map<std::int32_t, bool> closed;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (!usable[k]) continue;
      const std::int32_t c = find(first[k]);
      chains[c].push_back(lines[k]);
      // Four lines around a square give each corner a degree of 2 and pass. A fifth line starting
      // at one corner raises it to 3, so the whole chain, the square included, stays loose.
      const bool ok = degree[static_cast<std::size_t>(first[k])] == 2 && degree[static_cast<std::size_t>(second[k])] == 2;
      const auto [at, added] = closed.emplace(c, ok);
      if (!added) at->second = at->second && ok;
    }
    for (auto& [c, chain] : chains) {
      if (!closed[c] || chain.size() < 2) continue;
      if (view.NewGroupFromItems(chain.data(), static_cast<int>(chain.size())) != nullptr) ++grouped;
    }
  }
  return grouped;
}
