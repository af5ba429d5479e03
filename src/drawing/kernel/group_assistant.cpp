#include "drawing/kernel/group_assistant.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/connection_expert.h"
#include "drawing/kernel/first_places.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/kernel/spline_arcs.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/kernel/region_chain.h"
#include "drawing/kernel/view_edits.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "geometry/circle_intersect.h"
#include "geometry/intersect.h"
#include "foundation/angles.h"
#include "foundation/streams.h"
#include "geometry/polygon.h"
#include "geometry/point_cells.h"
#include "geometry/spatial_index.h"

namespace {

double Dist(const T2DPoint& a, const T2DPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Whether two points lie within limit of each other, as Dist(a, b) <= limit tells: the distance is
// never below either difference, and one point twice is no distance.
bool Within(const T2DPoint& a, const T2DPoint& b, double limit) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  if (std::fabs(dx) > limit || std::fabs(dy) > limit) return false;
  if (dx == 0.0 && dy == 0.0) return true;
  return std::hypot(dx, dy) <= limit;
}

// Dist(a, b), the one point twice told without the call.
double DistOrNone(const T2DPoint& a, const T2DPoint& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  if (dx == 0.0 && dy == 0.0) return 0.0;
  return std::hypot(dx, dy);
}

bool Same(const T2DPoint& a, const T2DPoint& b) {
  return std::fabs(a.x - b.x) <= 0.0001 && std::fabs(a.y - b.y) <= 0.0001;
}

T2DPoint End(CGraphic* line, int end) {
  // A plain straight's end read off its fields, as its key points give it (the clean-up reads
  // every end of thousands of lines).
  if (typeid(*line) == typeid(CStraight)) return StraightEnd(static_cast<const CStraight*>(line), end);
  T2DPoint p;
  CGraphic::GetDefinedEndPoint(line, end, p);
  return p;
}

bool IsArc(CGraphic* line) { return ItemCast<CArc>(line) != nullptr; }

// The point where the circles of two arcs cross nearest to near, when it lies within reach of
// it; false where they do not cross (or touch) there, or share a centre.
bool CirclesCrossNear(const CArc& a, const CArc& b, const T2DPoint& near, double reach, T2DPoint& crossing) {
  TIntersectionList points;
  // The clean-up asks no intersection of its own callers: the flag they read stays as it was.
  const bool overlap = IntersectionOverlapFlag;
  IntersectCircles(a.PositionX, a.PositionY, a.Radius, 0.0, kTwoPi, true, b.PositionX, b.PositionY, b.Radius, 0.0,
                   kTwoPi, true, points, true);
  IntersectionOverlapFlag = overlap;
  bool found = false;
  for (const TIntersectPoint2DStruct& point : points) {
    const T2DPoint p{point.X, point.Y};
    if (!found || Dist(p, near) < Dist(crossing, near)) crossing = p;
    found = true;
  }
  return found && Dist(crossing, near) <= reach;
}

// Whether the arc's end (as End and MoveEndPoint take it), moved onto the point of its circle,
// goes at most reach along the circle and leaves the arc at least minLength long, short of a
// whole turn.
bool ArcEndMovesShort(const CArc& arc, int end, const T2DPoint& to, double reach, double minLength) {
  const double r = arc.Radius;
  if (!(r > 0.0)) return false;
  const bool second = (end == 1) != arc.Reversed;
  const double at = arc.GetStartAngle() + (second ? arc.GetDeltaAngle() : 0.0);
  const double turn = std::remainder(std::atan2(to.y - arc.PositionY, to.x - arc.PositionX) - at, kTwoPi);
  if (!(r * std::fabs(turn) <= reach)) return false;
  const double sweep = arc.GetDeltaAngle() + (second ? turn : -turn);
  return sweep < kTwoPi && r * sweep >= minLength;
}

// Points under integer ids in square cells about twice as wide as the boxes asked, the cells
// hashed into slots that list their points, for a repair that asks many small boxes and moves
// points now and then: a move takes the point out of its slot's list and puts it in another.
// Answers what a CSpatialIndex of the same point boxes answers (a point that is not finite meets
// every box, a box that is not finite every point), without the R-tree's building.
class CEndGrid {
public:
  CEndGrid(const std::vector<TIndexBox>& points, double reach) : points_(points) {
    cell_ = std::isfinite(reach) && reach > 0.0 ? 2.0 * reach : 1.0;
    std::size_t slots = 16;
    while (slots < 2 * points_.size()) slots *= 2;
    mask_ = slots - 1;
    head_.assign(slots, -1);
    next_.assign(points_.size(), -1);
    slot_.assign(points_.size(), -1);
    for (std::size_t k = 0; k < points_.size(); ++k) Put(static_cast<int>(k));
  }

  // The point under id is now p.
  void Move(int id, const TIndexBox& p) {
    Take(id);
    points_[static_cast<std::size_t>(id)] = p;
    Put(id);
  }

  // The ids whose points meet the box, ascending and each once.
  void QuerySorted(const TIndexBox& box, std::vector<int>& ids) const {
    ids.clear();
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const bool few = box.IsFinite() && CellOf(box.MinX, x0) && CellOf(box.MinY, y0) && CellOf(box.MaxX, x1) &&
                     CellOf(box.MaxY, y1) && x1 - x0 < 16 && y1 - y0 < 16 &&
                     (x1 - x0 + 1) * (y1 - y0 + 1) <= 16;
    if (!few) {
      // A box that is no place, or one over many cells: every point is looked at.
      for (std::size_t k = 0; k < points_.size(); ++k)
        if (!box.IsFinite() || !points_[k].IsFinite() || points_[k].Meets(box)) ids.push_back(static_cast<int>(k));
      return;
    }
    auto take = [&](int id) {
      const TIndexBox& p = points_[static_cast<std::size_t>(id)];
      if (!p.IsFinite() || p.Meets(box)) ids.push_back(id);
    };
    for (std::int64_t cx = x0; cx <= x1; ++cx)
      for (std::int64_t cy = y0; cy <= y1; ++cy)
        for (int id = head_[SlotOf(cx, cy)]; id >= 0; id = next_[static_cast<std::size_t>(id)]) take(id);
    for (int id : wild_) take(id);
    // Cells that share a slot list their points twice.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  }

private:
  // The cell number of a coordinate; false beyond the range where cell numbers stay exact.
  bool CellOf(double v, std::int64_t& cell) const {
    const double c = std::floor(v / cell_);
    if (!(std::fabs(c) < 1e15)) return false;
    cell = static_cast<std::int64_t>(c);
    return true;
  }

  std::size_t SlotOf(std::int64_t cx, std::int64_t cy) const {
    std::uint64_t h = (static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull) ^ static_cast<std::uint64_t>(cy);
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>((h ^ (h >> 31)) & mask_);
  }

  // Puts the point in its cell's slot, or among the wild ones.
  void Put(int id) {
    const auto k = static_cast<std::size_t>(id);
    const TIndexBox& p = points_[k];
    std::int64_t cx = 0, cy = 0;
    if (p.IsFinite() && p.MinX == p.MaxX && p.MinY == p.MaxY && CellOf(p.MinX, cx) && CellOf(p.MinY, cy)) {
      const std::size_t slot = SlotOf(cx, cy);
      slot_[k] = static_cast<std::int64_t>(slot);
      next_[k] = head_[slot];
      head_[slot] = id;
    } else {
      slot_[k] = -1;
      wild_.push_back(id);
    }
  }

  void Take(int id) {
    const auto k = static_cast<std::size_t>(id);
    if (slot_[k] < 0) {
      wild_.erase(std::find(wild_.begin(), wild_.end(), id));
      return;
    }
    int* link = &head_[static_cast<std::size_t>(slot_[k])];
    while (*link != id) link = &next_[static_cast<std::size_t>(*link)];
    *link = next_[k];
  }

  std::vector<TIndexBox> points_;
  double cell_ = 1.0;
  std::size_t mask_ = 0;
  std::vector<int> head_;             // the first point of each slot, or -1
  std::vector<int> next_;             // the next point in the same slot, or -1
  std::vector<std::int64_t> slot_;    // each point's slot, or -1 for a wild one
  std::vector<int> wild_;             // points outside the cells' range, looked at on every query
};

CGroup* ParentGroupOf(CGraphic* line) { return dynamic_cast<CGroup*>(line->GetGroup()); }


// The near distance of a point pair to c and which of the two is near.
double NearDistance(const T2DPoint& e0, const T2DPoint& e1, const T2DPoint& c, int& nearEnd) {
  const double d0 = Dist(c, e0), d1 = Dist(c, e1);
  nearEnd = d1 <= d0 ? 1 : 0;
  return nearEnd == 1 ? d1 : d0;
}

// The pieces a chain walk still has to place, in their order, with their ends in the kernel's
// spatial index, so that the piece nearest the walk's point is found without a scan of all.
// A piece leaves when it is taken.
class CPiecesLeft {
public:
  explicit CPiecesLeft(const std::vector<CGraphic*>& pieces) : pieces_(pieces), left_(pieces.size()) {
    const std::size_t n = pieces.size();
    ends_.resize(2 * n);
    for (std::size_t i = 0; i < n; ++i)
      for (int e = 0; e < 2; ++e) ends_[2 * i + static_cast<std::size_t>(e)] = End(pieces[i], e);
    taken_.assign(n, 0);
    indexed_ = SpatialIndexingEnabled();
  }

  std::size_t Count() const { return left_; }
  CGraphic* Piece(std::size_t i) const { return pieces_[i]; }
  // The first piece left (its place in the order).
  std::size_t First() {
    while (taken_[first_]) ++first_;
    return first_;
  }
  double NearDistance(std::size_t i, const T2DPoint& c, int& nearEnd) const {
    return ::NearDistance(ends_[2 * i], ends_[2 * i + 1], c, nearEnd);
  }
  // Takes the piece out of the search (the index keeps its ends; they are passed over).
  void Take(std::size_t i) {
    taken_[i] = 1;
    --left_;
  }

  // The first piece left (in order) whose near distance to c is at most limit, or -1.
  int FirstWithin(const T2DPoint& c, double limit, int& nearEnd) {
    if (!indexed_) {
      for (std::size_t i = First(); i < taken_.size(); ++i) {
        if (taken_[i]) continue;
        if (NearDistance(i, c, nearEnd) <= limit) return static_cast<int>(i);
      }
      return -1;
    }
    int found = -1;
    auto consider = [&](int i) {
      int e = 0;
      if (taken_[static_cast<std::size_t>(i)] != 0 || !(NearDistance(static_cast<std::size_t>(i), c, e) <= limit)) return;
      if (found < 0 || i < found) {
        found = i;
        nearEnd = e;
      }
    };
    if (limit <= kCellSide) {
      // Close by: the ends in the cells about the point, each piece measured as the scan would.
      Cells().ForNear(c, limit, [&](int id) { consider(id / 2); });
      return found;
    }
    Candidates(c, limit);
    for (int i : near_) consider(i);
    return found;
  }

  // The first piece left (in order) with the smallest near distance to c below `below`
  // (strictly smaller distances win, as in a scan), or -1 when none lies below it.
  int Nearest(const T2DPoint& c, double below, double& distance, int& nearEnd) {
    int found = -1;
    distance = below;
    auto consider = [&](std::size_t i) {
      int e = 0;
      const double d = NearDistance(i, c, e);
      if (d < distance || (d == distance && found >= 0 && static_cast<int>(i) < found)) {
        distance = d;
        found = static_cast<int>(i);
        nearEnd = e;
      }
    };
    if (!indexed_) {
      for (std::size_t i = First(); i < taken_.size(); ++i)
        if (!taken_[i]) consider(i);
      return found;
    }
    // An end of a piece left nearest by the index bounds the search (a near enough bound
    // needs no such end); every piece at most that far away is then compared as the scan would.
    double reach = below;
    if (!(below <= kNearBound)) {
      const int k = Index().Nearest(c.x, c.y, [this](int id) { return !taken_[static_cast<std::size_t>(id / 2)]; });
      if (k >= 0) {
        int e = 0;
        const double d = NearDistance(static_cast<std::size_t>(k / 2), c, e);
        if (d < reach) reach = d;
      }
    }
    if (!std::isfinite(reach)) {
      // No finite bound: compare every piece left.
      for (std::size_t i = First(); i < taken_.size(); ++i)
        if (!taken_[i]) consider(i);
      return found;
    }
    Candidates(c, reach);
    for (int i : near_) consider(static_cast<std::size_t>(i));
    return found;
  }

private:
  // Below this a bound is small enough to search the box about the point at once.
  static constexpr double kNearBound = 0.01;
  // The side of the cells the ends are also kept in, for the questions at the joining distance.
  static constexpr double kCellSide = 0.008;

  // The pieces left with an end in the box about c that reaches a little beyond limit.
  void Candidates(const T2DPoint& c, double limit) {
    Index().QuerySorted(TIndexBox::Around(c.x, c.y, limit * (1.0 + 1e-9) + 1e-12), near_);
    for (int& k : near_) k /= 2;
    near_.erase(std::unique(near_.begin(), near_.end()), near_.end());
    near_.erase(std::remove_if(near_.begin(), near_.end(), [this](int i) { return taken_[static_cast<std::size_t>(i)] != 0; }),
                near_.end());
  }

  std::vector<CGraphic*> pieces_;
  std::vector<T2DPoint> ends_;
  std::vector<char> taken_;
  std::size_t left_ = 0;
  std::size_t first_ = 0;
  // The ends in the index, made when first asked: pieces stored in chain order are taken
  // one after the other without it.
  const CSpatialIndex& Index() {
    if (index_ == nullptr) {
      std::vector<TIndexBox> boxes(ends_.size());
      for (std::size_t k = 0; k < ends_.size(); ++k) boxes[k] = TIndexBox{ends_[k].x, ends_[k].y, ends_[k].x, ends_[k].y};
      index_ = std::make_unique<CSpatialIndex>(boxes);
    }
    return *index_;
  }

  // The ends in cells, made when first asked at a short distance: cheaper to make and to ask
  // than the index, which the wider questions still use.
  const CPointCells& Cells() {
    if (cells_ == nullptr) {
      cells_ = std::make_unique<CPointCells>(kCellSide);
      cells_->Reserve(ends_.size());
      for (const T2DPoint& end : ends_) cells_->Add(end);
    }
    return *cells_;
  }

  bool indexed_ = false;
  std::unique_ptr<CSpatialIndex> index_;
  std::unique_ptr<CPointCells> cells_;
  std::vector<int> near_;
};

}  // namespace

namespace {

// A run of short lines that follow one another end to end: the points from one end of the run to
// the other (a closed run: once round, the first point not repeated).
struct TShortRun {
  std::vector<T2DPoint> Points;
  bool Closed = false;
};

// The short lines' runs whose removal would take away more of a contour than the snapping and
// the bridging put back: a run that closes on itself (a loop drawn finer than the clean-up keeps,
// the inner rings of a finely drawn round pocket), or one between two longer lines that is longer
// than any gap is bridged. Each comes back as straights no shorter than minLength through the
// run's points; any other short line goes as it always did.
std::vector<TShortRun> RunsTooLongToRemove(CGroup* group, double minLength, double gapTolerance) {
  std::vector<TShortRun> runs;
  std::vector<CGraphic*> shorts;
  std::vector<CGraphic*> others;
  for (int i = 0; i < group->GetItemsCount(); ++i) {
    CDrawingPrim* item = group->GetItem(i);
    auto* line = ItemCast<CLine>(item);
    if (line == nullptr) continue;
    const bool ends = typeid(*item) == typeid(CStraight) || typeid(*item) == typeid(CArc);
    if (line->GetLineLength() < minLength - 1e-9) {
      if (ends) shorts.push_back(static_cast<CGraphic*>(item));
    } else if (ends) {
      others.push_back(static_cast<CGraphic*>(item));
    }
  }
  // Three at least for a loop; a gap wider than the tolerance takes more.
  if (shorts.size() < 3) return runs;
  // Line k's ends under 2k and 2k + 1; an end follows on the one other short line's end that
  // lies where it lies (the chain's tolerance), never where three ends meet.
  constexpr double kMeet = 0.001;
  const std::size_t n = shorts.size();
  CPointCells cells(kMeet * 4);
  cells.Reserve(2 * n);
  std::vector<T2DPoint> ends(2 * n);
  for (std::size_t id = 0; id < 2 * n; ++id) {
    ends[id] = End(shorts[id / 2], static_cast<int>(id % 2));
    cells.Add(ends[id]);
  }
  std::vector<int> partner(2 * n, -1);
  for (std::size_t id = 0; id < 2 * n; ++id) {
    int found = -1, count = 0;
    cells.ForNear(ends[id], kMeet, [&](int other) {
      if (static_cast<std::size_t>(other) / 2 == id / 2 || !(Dist(ends[id], ends[static_cast<std::size_t>(other)]) <= kMeet))
        return;
      found = other;
      ++count;
    });
    if (count == 1) partner[id] = found;
  }
  // Links both ways only.
  for (std::size_t id = 0; id < 2 * n; ++id)
    if (partner[id] >= 0 && partner[static_cast<std::size_t>(partner[id])] != static_cast<int>(id)) partner[id] = -1;
  const double widest = std::fmax(0.04, gapTolerance);
  // The longer lines' ends in cells, read once when a run first asks, so that each run's two
  // ends are looked up there rather than by a pass over every longer line.
  std::unique_ptr<CPointCells> longerEnds;
  // Whether a longer line has an end where the run ends.
  auto longerLineAt = [&](const T2DPoint& p) {
    if (longerEnds == nullptr) {
      longerEnds = std::make_unique<CPointCells>(kMeet * 80);
      longerEnds->Reserve(2 * others.size());
      for (CGraphic* line : others)
        for (int end = 0; end < 2; ++end) longerEnds->Add(End(line, end));
    }
    bool found = false;
    longerEnds->ForNear(p, 0.04, [&](int id) { found = found || Dist(longerEnds->Point(id), p) <= 0.04; });
    return found;
  };
  // The points kept along a run: each next one at least minLength on from the last kept.
  auto thinned = [&](const std::vector<T2DPoint>& points, bool closed) {
    std::vector<T2DPoint> kept{points.front()};
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
      if (Dist(points[i], kept.back()) >= minLength) kept.push_back(points[i]);
    const T2DPoint& last = points.back();
    if (closed) {
      if (Dist(last, kept.back()) >= minLength) kept.push_back(last);
      while (kept.size() > 1 && Dist(kept.back(), kept.front()) < minLength) kept.pop_back();
    } else if (kept.size() > 1 && Dist(last, kept.back()) < minLength) {
      kept.back() = last;
    } else {
      kept.push_back(last);
    }
    return kept;
  };
  std::vector<char> seen(n, 0);
  for (std::size_t start = 0; start < n; ++start) {
    if (seen[start]) continue;
    // Back to the run's first line (or round a loop to this one again).
    std::size_t first = start;
    int entry = 0;  // the end of `first` the run comes in at
    bool closed = false;
    for (;;) {
      const int back = partner[2 * first + static_cast<std::size_t>(entry)];
      if (back < 0) break;
      const std::size_t previous = static_cast<std::size_t>(back) / 2;
      if (previous == start) {
        closed = true;
        break;
      }
      first = previous;
      entry = 1 - back % 2;
    }
    if (closed) {
      first = start;
      entry = 0;
    }
    // Forward from `first`, in at `entry`, out at the other end.
    TShortRun run;
    run.Closed = closed;
    run.Points.push_back(ends[2 * first + static_cast<std::size_t>(entry)]);
    std::size_t line = first;
    int in = entry;
    std::size_t lines = 0;
    for (;;) {
      seen[line] = 1;
      ++lines;
      const std::size_t out = 2 * line + static_cast<std::size_t>(1 - in);
      const int next = partner[out];
      if (next < 0 || (closed && static_cast<std::size_t>(next) / 2 == first)) {
        if (!closed) run.Points.push_back(ends[out]);
        break;
      }
      run.Points.push_back(ends[out]);
      line = static_cast<std::size_t>(next) / 2;
      in = next % 2;
      if (seen[line]) break;  // a loop entered off its start: taken as it stands
    }
    if (lines < 3) continue;
    if (!closed) {
      // Between two longer lines, and longer than any gap is bridged: the bridge would stand for
      // more of the contour than a gap is (round a loop of short lines but a few longer ones, it
      // leaves a sliver).
      double length = 0.0;
      for (std::size_t i = 1; i < run.Points.size(); ++i) length += Dist(run.Points[i - 1], run.Points[i]);
      if (!(length >= widest) || !longerLineAt(run.Points.front()) || !longerLineAt(run.Points.back())) continue;
    }
    run.Points = thinned(run.Points, closed);
    if (run.Points.size() < (closed ? 3u : 2u)) continue;
    runs.push_back(std::move(run));
  }
  return runs;
}

// Puts the runs back into the group as straights through their points.
void AddRunStraights(CGroup* group, CDrawingContainer* view, const std::vector<TShortRun>& runs) {
  const JoinOpenTransaction join(view);
  CGroupUpdateLock lock(group);
  group->SaveMachineSettings(false, UndefinedHeight);
  for (const TShortRun& run : runs) {
    const std::size_t count = run.Closed ? run.Points.size() : run.Points.size() - 1;
    for (std::size_t i = 0; i < count; ++i) {
      CStraight* s = view->AddStraight(true, run.Points[i], run.Points[(i + 1) % run.Points.size()]);
      s->RestoreMachineSettings(false);
      view->UndoRecordObjAdded(s, false);
      group->InsertObj(s, -1);
      view->UndoRecordGroupMembership(s, false);
    }
  }
}

}  // namespace

bool RemoveShortLines(CGroup* group, double minLength) {
  group->RemovedLines.SetCount(0);
  CDrawingContainer* view = group->GetView();
  {
    CGroupUpdateLock lock(group);
    // Gathered first and deleted together: one by one, each would search the group's list for
    // itself, which for a long contour costs more than all the rest of the clean-up.
    std::vector<CGraphic*> shorts;
    for (int i = group->GetItemsCount() - 1; i >= 0; --i) {
      auto* line = ItemCast<CLine>(group->GetItem(i));
      if (line == nullptr || !(line->GetLineLength() < minLength - 1e-9)) continue;
      group->RemovedLines.Add(line);
      shorts.push_back(line);
    }
    if (view != nullptr) {
      view->DeleteGraphics(shorts);
    } else {
      for (CGraphic* line : shorts) delete line;
    }
  }
  return group->GetItemsCount() > 0;
}

// A strict repair puts a run of tiny lines that closes on itself, or runs longer than the gap
// tolerance between longer lines, back as straights of at least 0.04 through its points. An end
// snaps or is bridged only while it is joined to nothing; an arc's end that cannot reach a
// straight's has the straight's come to it, and two arcs' ends that cannot reach each other
// meet where the circles cross.
bool RepairGroupContour(CGroup* group, bool strict, double gapTolerance) {
  // The removed-lines list stays for the caller, which may only compare its entries: the
  // lines themselves are gone.
  const double minLength = strict ? 0.04 : 1e-5;
  CDrawingContainer* groupView = group->GetView();
  const std::vector<TShortRun> runs =
      strict && groupView != nullptr ? RunsTooLongToRemove(group, minLength, gapTolerance) : std::vector<TShortRun>{};
  RemoveShortLines(group, minLength);
  if (!runs.empty()) AddRunStraights(group, groupView, runs);
  // The group's lines but its circles (RegionMembers' graphics, told by casts kept per type).
  std::vector<CGraphic*> lines;
  const int memberCount = group->GetItemsCount();
  lines.reserve(static_cast<std::size_t>(std::max(memberCount, 0)));
  for (int i = 0; i < memberCount; ++i) {
    CDrawingPrim* item = group->GetItem(i);
    auto* line = ItemCast<CGraphic>(item);
    if (line != nullptr && ItemCast<CLine>(item) != nullptr && typeid(*item) != typeid(CCircle)) lines.push_back(line);
  }
  // How many joins each line has (counted up to 2).
  const std::size_t n = lines.size();
  // Where each line stands in lines (its first place). A line listed twice would move under its
  // own test: such a group takes the index's way only, and reads every end from its line.
  CFirstPlaces places(n);
  bool repeated = false;
  for (std::size_t k = 0; k < n; ++k) repeated = !places.Add(lines[k], k) || repeated;
  auto placeOf = [&](CGraphic* line) { return places.Find(line, n); };
  std::vector<int> joins(n, 0);
  auto join = [&](CGraphic* a, CGraphic* b) {
    ++joins[placeOf(a)];
    ++joins[placeOf(b)];
  };
  // Which ends are joined already (line k's ends at 2k and 2k + 1): a gap is bridged only
  // between two free ends. Bridging onto a joined end would pull it off its join, and on a
  // contour of lines shorter than the gap the nearest end is often the near end of the very
  // neighbour the line has just joined at its other end; each such bridge leaves the next line
  // unjoined for its own scan, and the contour folds back on itself line after line.
  std::vector<char> endJoined(2 * n, 0);
  auto markJoinedAt = [&](std::size_t at, int end) {
    if (at != n) endJoined[2 * at + static_cast<std::size_t>(end)] = 1;
  };
  auto isJoinedAt = [&](std::size_t at, int end) {
    return at != n && endJoined[2 * at + static_cast<std::size_t>(end)] != 0;
  };
  auto markJoined = [&](CGraphic* line, int end) { markJoinedAt(placeOf(line), end); };
  // Line k's first place is k itself unless some line is listed twice: the scan below then
  // takes the places of the lines it compares from the table.
  auto placeAt = [&](std::size_t k) { return repeated ? placeOf(lines[k]) : k; };
  // The lines' ends as they stand (line k's under 2k and 2k + 1), read once and again only for a
  // line whose end moves: only the repair moves them meanwhile.
  const bool kept = !repeated;
  std::vector<T2DPoint> ends(kept ? 2 * n : 0);
  auto endOf = [&](std::size_t k, int end) {
    return kept ? ends[2 * k + static_cast<std::size_t>(end)] : End(lines[k], end);
  };
  // The lines' ends in the spatial index, kept up to date as ends move (line k's ends under
  // ids 2k and 2k + 1): a line farther than the snapping distance and the gap tolerance from
  // both ends of the line under repair can neither join it nor close its gap.
  // The grid is made when a line first needs it (see below), from the ends as they are then.
  const bool indexed = SpatialIndexingEnabled();
  std::unique_ptr<CEndGrid> endIndex;
  std::vector<TIndexBox> endBoxes(indexed ? 2 * n : 0);
  // Which end boxes are no place (they meet every box), told when a box is set.
  std::vector<char> wildEnd(indexed ? 2 * n : 0, 0);
  auto pointBox = [](const T2DPoint& p) { return TIndexBox{p.x, p.y, p.x, p.y}; };
  // Whether a point's box is a place (TIndexBox::IsFinite of it, without the call).
  auto pointFinite = [](const T2DPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); };
  // The ends and their boxes in one pass.
  if (kept || indexed) {
    for (std::size_t id = 0; id < 2 * n; ++id) {
      const T2DPoint p = End(lines[id / 2], static_cast<int>(id % 2));
      if (kept) ends[id] = p;
      if (!indexed) continue;
      endBoxes[id] = pointBox(p);
      wildEnd[id] = pointFinite(p) ? 0 : 1;
    }
  }
  auto moveEnd = [&](CGraphic* line, int end, const T2DPoint& p) {
    CGraphic::MoveEndPoint(line, end, p.x, p.y);
    if (!kept && !indexed) return;
    const std::size_t at = placeOf(line);
    if (at == n) return;
    // Moving one end of an arc may move the other: both are taken anew.
    for (std::size_t id = 2 * at; id <= 2 * at + 1; ++id) {
      const T2DPoint q = End(line, static_cast<int>(id % 2));
      if (kept) ends[id] = q;
      if (!indexed) continue;
      endBoxes[id] = pointBox(q);
      wildEnd[id] = pointFinite(q) ? 0 : 1;
      if (endIndex != nullptr) endIndex->Move(static_cast<int>(id), endBoxes[id]);
    }
  };
  // Two arcs' ends left apart, one of them moved along its circle onto the other: both go to
  // where the two circles cross between them, when that lies within the distance of both and
  // leaves each arc no shorter than the short lines the repair removes, and short of a whole turn.
  auto meetWhereCirclesCross = [&](CGraphic* a, int aEnd, CGraphic* b, int bEnd, double within) {
    const CArc* arcA = ItemCast<CArc>(a);
    const CArc* arcB = ItemCast<CArc>(b);
    if (arcA == nullptr || arcB == nullptr) return;
    const T2DPoint p = End(a, aEnd), q = End(b, bEnd);
    if (!(Dist(p, q) > 0.001)) return;
    T2DPoint crossing;
    if (!CirclesCrossNear(*arcA, *arcB, T2DPoint{(p.x + q.x) / 2, (p.y + q.y) / 2}, within, crossing) ||
        !ArcEndMovesShort(*arcA, aEnd, crossing, within, minLength) ||
        !ArcEndMovesShort(*arcB, bEnd, crossing, within, minLength))
      return;
    moveEnd(a, aEnd, crossing);
    moveEnd(b, bEnd, crossing);
  };
  const double reach = std::fmax(0.04, gapTolerance);
  const double boxReach = reach * (1.0 + 1e-9) + 1e-12;
  // The later lines a line's scan may look through one by one, in all, before the grid is made
  // instead: a closed chain's first line meets its last, beyond every window.
  std::size_t linearLeft = kept ? 8 * n + 64 : 0;
  // Lines in chain order meet their partners among the next few: the scan's stop is looked
  // for among these first.
  constexpr std::size_t kChainWindow = 4;
  std::vector<int> near, partners;
  for (std::size_t j = 0; j + 1 < n; ++j) {
    CGraphic* item = lines[j];
    const std::size_t itemAt = placeAt(j);
    const T2DPoint a0 = endOf(j, 0), a1 = endOf(j, 1);
    int m = std::min(joins[itemAt], 2);
    if (m >= 2) continue;
    bool connected0 = false, connected1 = false;
    double best0 = 1e16, best1 = 1e16;
    CGraphic* partner0 = nullptr;
    CGraphic* partner1 = nullptr;
    int partnerEnd0 = 0, partnerEnd1 = 0;
    // Tests the later line k; false when the scan stops.
    auto test = [&](std::size_t k) {
      CGraphic* other = lines[k];
      const std::size_t otherAt = placeAt(k);
      const T2DPoint b0 = endOf(k, 0), b1 = endOf(k, 1);
      const double d00 = DistOrNone(a0, b0), d01 = DistOrNone(a0, b1);
      const double d10 = DistOrNone(a1, b0), d11 = DistOrNone(a1, b1);
      // An end joined already keeps its join: a third end near it (the far side of a sliver
      // thinner than the snapping distance, a line branching off) is neither joined to it nor
      // snapped onto it, which would pull it off the line it meets.
      const bool near0 = !isJoinedAt(itemAt, 0) && (d00 <= 0.04 || d01 <= 0.04);
      const bool near1 = !isJoinedAt(itemAt, 1) && (d10 <= 0.04 || d11 <= 0.04);
      // An arc's end moves only along its circle and may stop short of the other line's end:
      // then that end (a straight's, free until now) comes to the arc's instead. Another arc's
      // end cannot come to it either (two small arcs whose centres lie a hair apart, as the
      // offsets of corner arcs joined by a hair are, once the straight between them has gone as
      // too short): both ends go to where the two circles cross.
      const bool wasFree0 = !isJoinedAt(otherAt, 0), wasFree1 = !isJoinedAt(otherAt, 1);
      auto land = [&](int ownEnd, int otherEnd, const T2DPoint& target) {
        if (!IsArc(item) || !(otherEnd == 0 ? wasFree0 : wasFree1)) return;
        const T2DPoint landed = End(item, ownEnd);
        if (!(Dist(landed, target) > 0.001)) return;
        if (!IsArc(other)) {
          moveEnd(other, otherEnd, landed);
          return;
        }
        meetWhereCirclesCross(item, ownEnd, other, otherEnd, 0.04);
      };
      if (near0 || near1) {
        ++m;
        ++joins[itemAt];
        ++joins[otherAt];
        if (near0 && d00 <= 0.04) {
          connected0 = true;
          markJoinedAt(itemAt, 0);
          markJoinedAt(otherAt, 0);
          if (d00 > 1e-10 && !Same(b0, a1)) {
            moveEnd(item, 0, b0);
            land(0, 0, b0);
          }
        } else if (near0 && d01 <= 0.04) {
          connected0 = true;
          markJoinedAt(itemAt, 0);
          markJoinedAt(otherAt, 1);
          if (d01 > 1e-10 && !Same(b1, a1)) {
            moveEnd(item, 0, b1);
            land(0, 1, b1);
          }
        }
        if (near1 && d10 <= 0.04) {
          connected1 = true;
          markJoinedAt(itemAt, 1);
          markJoinedAt(otherAt, 0);
          if (d10 > 1e-10 && !Same(b0, a0)) {
            moveEnd(item, 1, b0);
            land(1, 0, b0);
          }
        } else if (near1 && d11 <= 0.04) {
          connected1 = true;
          markJoinedAt(itemAt, 1);
          markJoinedAt(otherAt, 1);
          if (d11 > 1e-10 && !Same(b1, a0)) {
            moveEnd(item, 1, b1);
            land(1, 1, b1);
          }
        }
        if (m >= 2) return false;
      }
      // The nearest free end of the line (a joined one is no bridging partner).
      const bool free0 = !isJoinedAt(otherAt, 0), free1 = !isJoinedAt(otherAt, 1);
      const double e0 = free0 ? d00 : HUGE_VAL, e1 = free1 ? d01 : HUGE_VAL;
      if (!connected0 && std::fmin(e0, e1) < best0) {
        best0 = std::fmin(e0, e1);
        partner0 = other;
        partnerEnd0 = e0 <= e1 ? 0 : 1;
      }
      const double f0 = free0 ? d10 : HUGE_VAL, f1 = free1 ? d11 : HUGE_VAL;
      if (!connected1 && std::fmin(f0, f1) < best1) {
        best1 = std::fmin(f0, f1);
        partner1 = other;
        partnerEnd1 = f0 <= f1 ? 0 : 1;
      }
      return true;
    };
    bool scanned = false;
    // The later lines not tested yet.
    std::size_t from = j + 1;
    if (indexed && !repeated) {
      // Whether the index would list line k for either end of this line (what its query keeps).
      const TIndexBox around0 = TIndexBox::Around(a0.x, a0.y, boxReach);
      const TIndexBox around1 = TIndexBox::Around(a1.x, a1.y, boxReach);
      // TIndexBox::IsFinite, written out for the scan.
      auto finite = [](const TIndexBox& box) {
        return std::isfinite(box.MinX) && std::isfinite(box.MinY) && std::isfinite(box.MaxX) &&
               std::isfinite(box.MaxY) && box.MinX <= box.MaxX && box.MinY <= box.MaxY;
      };
      const bool wildAround = !finite(around0) || !finite(around1);
      auto listed = [&](std::size_t k) {
        if (wildAround) return true;
        for (std::size_t id = 2 * k; id <= 2 * k + 1; ++id) {
          const TIndexBox& p = endBoxes[id];
          if (wildEnd[id] != 0 || p.Meets(around0) || p.Meets(around1)) return true;
        }
        return false;
      };
      auto snaps = [&](std::size_t k) {
        const T2DPoint b0 = endOf(k, 0), b1 = endOf(k, 1);
        return Within(a0, b0, 0.04) || Within(a0, b1, 0.04) || Within(a1, b0, 0.04) || Within(a1, b1, 0.04);
      };
      // The partner whose join ends the scan: the joins it needs, met among the next lines.
      // Each test leaves the other lines' ends as they are, so they are told beforehand; the
      // listed lines up to that partner are then tested in order, as the scan of all would.
      std::size_t stop = n;
      int needed = 2 - m;
      for (std::size_t k = j + 1; k < n && k <= j + kChainWindow; ++k)
        if (listed(k) && snaps(k) && --needed == 0) {
          stop = k;
          break;
        }
      if (stop < n) {
        for (std::size_t k = j + 1; k <= stop && !scanned; ++k)
          scanned = listed(k) && !test(k);
        // A near end that is joined already joins nothing more: the scan may go on past the
        // partner told beforehand.
        from = stop + 1;
      }
      if (!scanned && linearLeft >= n - from) {
        // The later lines looked through one by one, as long as that stays cheaper than
        // making the grid: they are what the grid would list, in the same order.
        linearLeft -= n - from;
        for (std::size_t k = from; k < n; ++k)
          if (listed(k) && !test(k)) break;
        scanned = true;
      }
    }
    if (!scanned && indexed) {
      if (endIndex == nullptr) endIndex = std::make_unique<CEndGrid>(endBoxes, boxReach);
      partners.clear();
      for (const T2DPoint& a : {a0, a1}) {
        endIndex->QuerySorted(TIndexBox::Around(a.x, a.y, reach * (1.0 + 1e-9) + 1e-12), near);
        for (int id : near)
          if (static_cast<std::size_t>(id / 2) >= from) partners.push_back(id / 2);
      }
      std::sort(partners.begin(), partners.end());
      partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
      for (int k : partners)
        if (!test(static_cast<std::size_t>(k))) break;
    } else if (!scanned) {
      for (std::size_t k = j + 1; k < n; ++k)
        if (!test(k)) break;
    }
    // A gap wider than the snapping distance but below the tolerance is closed by moving one
    // end onto the other; an arc keeps its ends (its shape would change).
    auto bridge = [&](bool connected, double best, CGraphic* partner, int partnerEnd, int ownEnd,
                      const T2DPoint& own) {
      // An end an earlier line joined is no gap either: a bridge onto it would make three ends meet.
      if (connected || isJoinedAt(itemAt, ownEnd) || partner == nullptr || !(best < gapTolerance)) return;
      join(item, partner);
      markJoined(item, ownEnd);
      markJoined(partner, partnerEnd);
      if (IsArc(partner) && !IsArc(item)) {
        moveEnd(item, ownEnd, End(partner, partnerEnd));
      } else {
        moveEnd(partner, partnerEnd, own);
        // Two arcs: a move no longer than the gap.
        meetWhereCirclesCross(partner, partnerEnd, item, ownEnd, best);
      }
    };
    // Both ends nearest to one end of one line: the end may close one gap only, the nearer one
    // (the other end of this line is then most likely joined to a line before it already).
    const bool oneEnd = !connected0 && !connected1 && partner0 != nullptr && partner0 == partner1 &&
                        partnerEnd0 == partnerEnd1;
    if (!oneEnd || best0 < best1) bridge(connected0, best0, partner0, partnerEnd0, 0, a0);
    if (!oneEnd || !(best0 < best1)) bridge(connected1, best1, partner1, partnerEnd1, 1, a1);
  }

  CDrawingContainer* view = group->GetView();
  if (view != nullptr) {
    const JoinOpenTransaction join(view);
    CGroupUpdateLock lock(group);
    group->SaveMachineSettings(false, UndefinedHeight);
    std::vector<std::pair<CArc*, CStraight*>> replaced;
    for (CGraphic* line : lines) {
      auto* arc = ItemCast<CArc>(line);
      if (arc == nullptr || !(arc->GetLineLength() < arc->Radius * (1.0 / 90.0))) continue;
      CStraight* s = view->AddStraight(true, End(arc, 0), End(arc, 1));
      s->RestoreMachineSettings(false);
      replaced.emplace_back(arc, s);
    }
    for (auto& [arc, s] : replaced) {
      view->UndoRecordObjAdded(s, false);
      if (CGroup* parent = ParentGroupOf(arc)) parent->InsertObj(s, -1);
      view->UndoRecordGroupMembership(s, false);
    }
    // Deleted together: one by one, each would search the view's list and its group's for
    // itself, on a long contour the costliest part of the replacement.
    std::vector<CGraphic*> arcs;
    arcs.reserve(replaced.size());
    for (auto& [arc, s] : replaced) arcs.push_back(arc);
    view->DeleteGraphics(arcs);
  }
  return true;
}

bool ReadOpenChainedContour(CGroup* group, TChainedContour& chain) {
  constexpr double kSnap = 0.04;
  if (group == nullptr || group->GetGroupCount() != 0) return false;
  const int count = group->GetItemsCount();
  if (count < 3 || group->GetObjCount() != count) return false;
  const auto n = static_cast<std::size_t>(count);
  std::vector<char> isArc(n, 0);
  // Read as the clean-up reads them.
  std::vector<T2DPoint>& ends = chain.Ends;
  ends.assign(2 * n, T2DPoint{});
  for (std::size_t k = 0; k < n; ++k) {
    CDrawingPrim* item = group->GetItem(static_cast<int>(k));
    if (item == nullptr) return false;
    const std::type_info& type = typeid(*item);
    const bool straight = type == typeid(CStraight);
    if (!straight && type != typeid(CArc)) return false;
    auto* line = static_cast<CGraphic*>(item);
    if (static_cast<CLine*>(line)->GetLineLength() < kSnap - 1e-9) return false;
    if (!straight) {
      auto* arc = static_cast<CArc*>(line);
      if (arc->GetLineLength() < arc->Radius * (1.0 / 90.0)) return false;
      isArc[k] = 1;
    }
    for (int e = 0; e < 2; ++e) {
      T2DPoint& p = ends[2 * k + static_cast<std::size_t>(e)];
      // A straight's ends read off its fields, as its key points give them.
      if (straight) p = StraightEnd(static_cast<CStraight*>(line), e);
      else if (!CGraphic::GetDefinedEndPoint(line, e, p)) return false;
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    }
  }
  // Neighbours in order seldom stand apart by more than the joint tolerance: when none does,
  // the costlier test below is left out.
  auto apart = [](const T2DPoint& a, const T2DPoint& b) {
    return std::fabs(a.x - b.x) > 0.0011 || std::fabs(a.y - b.y) > 0.0011;
  };
  bool open = false;
  for (std::size_t k = 0; k < n && !open; ++k) {
    const std::size_t next = (k + 1) % n;
    bool joined = false;
    for (int e = 0; e < 2 && !joined; ++e)
      for (int f = 0; f < 2 && !joined; ++f)
        joined = !apart(ends[2 * k + static_cast<std::size_t>(e)], ends[2 * next + static_cast<std::size_t>(f)]);
    open = !joined;
  }
  if (!open) return false;
  auto at = [&](std::size_t k, int e) -> const T2DPoint& { return ends[2 * k + static_cast<std::size_t>(e)]; };
  // Within the snapping distance, as the clean-up's scan tells it (one point needs no hypot).
  auto snaps = [](const T2DPoint& a, const T2DPoint& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    if (std::fabs(dx) > kSnap || std::fabs(dy) > kSnap) return false;
    return (dx == 0.0 && dy == 0.0) || Dist(a, b) <= kSnap;
  };
  // Neighbours meet at one pair of ends only, and each line meets the line before it and the
  // line after it at different ends.
  chain.EndToNext.assign(n, 0);
  chain.NextEnd.assign(n, 0);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t next = (k + 1) % n;
    int meetings = 0;
    for (int e = 0; e < 2; ++e)
      for (int f = 0; f < 2; ++f)
        if (snaps(at(k, e), at(next, f))) {
          ++meetings;
          chain.EndToNext[k] = static_cast<std::uint8_t>(e);
          chain.NextEnd[k] = static_cast<std::uint8_t>(f);
        }
    if (meetings != 1) return false;
  }
  for (std::size_t k = 0; k < n; ++k)
    if (chain.NextEnd[(k + n - 1) % n] == chain.EndToNext[k]) return false;
  // The clean-up's scan from the first line tests it against every other line; from every
  // other line it stops at the next one, which it joins. So only the first line must lie off
  // the lines that are not its neighbours.
  for (std::size_t k = 2; k + 1 < n; ++k)
    for (int e = 0; e < 2; ++e)
      for (int f = 0; f < 2; ++f)
        if (snaps(at(0, e), at(k, f))) return false;
  // The clean-up moves the end of every line but the last onto the next line's, and the first
  // line's other end onto the last line's: never an arc's end, here.
  auto moves = [&](std::size_t k, int end, std::size_t other, int otherEnd) {
    return Dist(at(k, end), at(other, otherEnd)) > 1e-10;
  };
  for (std::size_t k = 0; k + 1 < n; ++k) {
    if (!isArc[k]) continue;
    if (moves(k, chain.EndToNext[k], k + 1, chain.NextEnd[k])) return false;
    if (k == 0 && moves(0, 1 - chain.EndToNext[0], n - 1, chain.EndToNext[n - 1])) return false;
  }
  // The outline's verdict, told by one straight at an open gap: the outline joins two members
  // where their ends lie within 0.001 along both axes, and needs two joins on every member.
  // With nothing of another line near the straight's end at the gap, and one line's end at most
  // near its other end, the straight has one join at most.
  auto near = [](const T2DPoint& a, const T2DPoint& b) {
    return std::fabs(a.x - b.x) <= 0.0011 && std::fabs(a.y - b.y) <= 0.0011;
  };
  auto nearOthers = [&](std::size_t line, const T2DPoint& p) {
    int count = 0;
    for (std::size_t id = 0; id < 2 * n; ++id)
      if (id / 2 != line && near(ends[id], p)) ++count;
    return count;
  };
  // A few gaps are tried; an outline that gives no witness among them is left to its own test.
  int tries = 4;
  for (std::size_t k = 0; k < n && tries > 0; ++k) {
    const std::size_t next = (k + 1) % n;
    if (near(at(k, chain.EndToNext[k]), at(next, chain.NextEnd[k]))) continue;
    --tries;
    for (const auto& [line, end] : {std::pair<std::size_t, int>{k, chain.EndToNext[k]},
                                    std::pair<std::size_t, int>{next, chain.NextEnd[k]}}) {
      if (isArc[line]) continue;
      if (nearOthers(line, at(line, end)) == 0 && nearOthers(line, at(line, 1 - end)) <= 1) return true;
    }
  }
  return false;
}

void RepairChainedContour(CGroup* group, const TChainedContour& chain) {
  const auto n = static_cast<std::size_t>(group->GetItemsCount());
  const std::vector<T2DPoint>& ends = chain.Ends;
  auto line = [group](std::size_t k) { return static_cast<CGraphic*>(group->GetItem(static_cast<int>(k))); };
  group->RemovedLines.SetCount(0);
  // As the clean-up's scan decides it: on the ends as they were, an end within 1e-10 stays.
  auto join = [&](std::size_t k, int end, std::size_t other, int otherEnd) {
    const T2DPoint& target = ends[2 * other + static_cast<std::size_t>(otherEnd)];
    const T2DPoint& own = ends[2 * k + static_cast<std::size_t>(end)];
    if ((own.x != target.x || own.y != target.y) && Dist(own, target) > 1e-10)
      CGraphic::MoveEndPoint(line(k), end, target.x, target.y);
  };
  join(0, chain.EndToNext[0], 1, chain.NextEnd[0]);
  join(0, 1 - chain.EndToNext[0], n - 1, chain.EndToNext[n - 1]);
  for (std::size_t k = 1; k + 1 < n; ++k) join(k, chain.EndToNext[k], k + 1, chain.NextEnd[k]);
  if (CDrawingContainer* view = group->GetView()) {
    const JoinOpenTransaction transaction(view);
    CGroupUpdateLock lock(group);
    group->SaveMachineSettings(false, UndefinedHeight);
  }
}

TListT<CGraphic>* OrderGroupAsChain(CGroup* group, bool anyGap) {
  group->FirstChainEnd = group->SecondChainEnd = T2DPoint{DBL_MAX, DBL_MAX};
  std::vector<CGraphic*> members = RegionMembers(group);
  if (members.empty()) return nullptr;
  auto list = std::make_unique<TListT<CGraphic>>(false, true);
  if (members.size() < 3) {
    for (CGraphic* m : members) list->Add(m);
    if (anyGap) return list.release();
    if (members.size() == 1) {
      group->FirstChainEnd = End(members[0], 0);
      group->SecondChainEnd = End(members[0], 1);
      return list.release();
    }
    T2DPoint e[2][2];
    for (int i = 0; i < 2; ++i)
      for (int k = 0; k < 2; ++k)
        if (!CGraphic::GetDefinedEndPoint(members[static_cast<std::size_t>(i)], k, e[i][k])) return nullptr;
    const int order[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const auto& o : order) {
      if (Same(e[0][o[0]], e[1][o[1]])) {
        group->FirstChainEnd = e[0][1 - o[0]];
        group->SecondChainEnd = e[1][1 - o[1]];
        return list.release();
      }
    }
    return nullptr;
  }
  CGraphic* first = members[0];
  CPiecesLeft w(std::vector<CGraphic*>(members.begin() + 1, members.end()));
  list->Add(first);
  for (int side = 0; side < 2 && w.Count() > 0; ++side) {
    T2DPoint c = End(first, side);
    for (;;) {
      if (w.Count() == 0) break;
      // The first piece with the smallest near distance (the first piece when none is below
      // the largest number); only one at most 0.0005 away is attached, unless any gap goes.
      int bestEnd = 0;
      double bestDistance = DBL_MAX;
      const int nearest = w.Nearest(c, anyGap ? DBL_MAX : 0.0005 * (1.0 + 1e-9), bestDistance, bestEnd);
      const std::size_t best = nearest >= 0 ? static_cast<std::size_t>(nearest) : w.First();
      if (nearest < 0) bestDistance = DBL_MAX;
      if (!(bestDistance == 0.0 || bestDistance <= 0.0005 || anyGap)) break;
      CGraphic* piece = w.Piece(best);
      w.Take(best);
      if (side == 0) {
        if (list->GetCount() == 1) group->SecondChainEnd = End(first, 1);
        list->Add(piece);
      } else {
        list->Insert(0, piece);
      }
      c = End(piece, 1 - bestEnd);
    }
    if (side == 0) group->FirstChainEnd = c;
    else group->SecondChainEnd = c;
  }
  if (w.Count() > 0) return nullptr;
  return list.release();
}

bool ChainRunsAgainstPolygon(const CPolygon& polygon, const T2DPoint& f0, const T2DPoint& f1,
                             const T2DPoint& s0, const T2DPoint& s1) {
  T2DPoint p = f1, q1 = f0, q2 = Dist(f1, s0) <= 0.0005 ? s1 : s0;
  if (Dist(f0, s0) <= 0.0005) {
    p = f0;
    q1 = f1;
    q2 = s1;
  } else if (Dist(f0, s1) <= 0.0005) {
    p = f0;
    q1 = f1;
    q2 = s0;
  }
  const int count = polygon.PointCount;
  if (count <= 0) return false;
  const int k = polygon.FindNearestPoint(static_cast<float>(p.x), static_cast<float>(p.y));
  for (int step = 1; step <= count; ++step) {
    const T2DCoordDef& v = polygon.Points[(k + step) % count];
    const T2DPoint vp{v.x, v.y};
    if (Dist(vp, q1) <= 0.0005) return !polygon.Clockwise;
    if (Dist(vp, q2) <= 0.0005) return polygon.Clockwise;
  }
  return false;
}

TListT<CGraphic>* ChainGroupPrimitives(CDrawingPrim* region, TShareObjectsStructList* joints) {
  CPolygon* polygon = region->GetPolygon();
  if (region->FictPolygon || polygon == nullptr) return nullptr;
  if (joints != nullptr) joints->FreeAll();
  std::vector<CGraphic*> w = RegionMembers(region);
  auto list = std::make_unique<TListT<CGraphic>>(false, true);
  auto addJoint = [&](const T2DPoint& p, CGraphic* a, CGraphic* b, int ea, int eb) {
    if (joints != nullptr)
      joints->Add(new TShareObjectsStruct{p, a, b, static_cast<std::uint8_t>(ea), static_cast<std::uint8_t>(eb)});
  };
  if (w.empty()) return list.release();
  if (w.size() < 3) {
    for (CGraphic* m : w) list->Add(m);
    if (joints != nullptr && w.size() == 2) {
      const T2DPoint a0 = End(w[0], 0), a1 = End(w[0], 1), b0 = End(w[1], 0);
      if (Dist(a0, b0) <= 0.0005) {
        addJoint(a0, w[0], w[1], 0, 0);
        addJoint(a1, w[0], w[1], 1, 1);
      } else if (Same(a1, b0)) {
        addJoint(a1, w[0], w[1], 1, 0);
        addJoint(a0, w[0], w[1], 0, 1);
      } else {
        addJoint(a0, w[0], w[1], 0, 1);
        addJoint(a1, w[0], w[1], 1, 0);
      }
    }
    return list.release();
  }
  CGraphic* first = w.front();
  CPiecesLeft left(std::vector<CGraphic*>(w.begin() + 1, w.end()));
  list->Add(first);
  T2DPoint c = End(first, 0);
  CGraphic* previous = first;
  int previousEnd = 0;
  while (left.Count() > (joints != nullptr ? 0u : 1u)) {
    // The first piece left when it lies within 0.001; else the first piece within 0.001, or
    // failing that the first of the nearest.
    int bestEnd = 0;
    std::size_t bestIndex = left.First();
    const double best = left.NearDistance(bestIndex, c, bestEnd);
    if (best > 0.001) {
      int e = 0;
      int found = left.FirstWithin(c, 0.001, e);
      if (found < 0) {
        double d = 0.0;
        found = left.Nearest(c, best, d, e);
      }
      if (found >= 0) {
        bestIndex = static_cast<std::size_t>(found);
        bestEnd = e;
      }
    }
    CGraphic* piece = left.Piece(bestIndex);
    addJoint(c, previous, piece, previousEnd, bestEnd);
    c = End(piece, 1 - bestEnd);
    list->Add(piece);
    left.Take(bestIndex);
    previous = piece;
    previousEnd = 1 - bestEnd;
  }
  if (joints != nullptr) addJoint(c, previous, first, previousEnd, 1);
  else list->Add(left.Piece(left.First()));

  const bool reverse = ChainRunsAgainstPolygon(*polygon, End((*list)[0], 0), End((*list)[0], 1),
                                               End((*list)[1], 0), End((*list)[1], 1));
  if (reverse) {
    ReverseLineList(*list);
    if (joints != nullptr && joints->GetCount() > 0) {
      joints->Reverse();
      TShareObjectsStruct* head = (*joints)[0];
      joints->Delete(0);
      joints->Add(head);
      for (TShareObjectsStruct* j : *joints) {
        std::swap(j->FirstLine, j->SecondLine);
        std::swap(j->FirstEnd, j->SecondEnd);
      }
    }
  }
  return list.release();
}

// ---- merging continued lines

namespace {

bool SameWithin(const T2DPoint& a, const T2DPoint& b) { return Same(a, b); }

bool IsExactly(CGraphic* line, const std::type_info& type) { return typeid(*line) == type; }

// Three points on one straight: same y, same x, or the same ratio along both axes.
bool Collinear(const T2DPoint& pw, const T2DPoint& pm, const T2DPoint& c) {
  if (std::fabs(pw.y - pm.y) <= 0.0001 && std::fabs(pw.y - c.y) <= 0.0001) return true;
  if (std::fabs(pw.x - pm.x) <= 0.0001 && std::fabs(pw.x - c.x) <= 0.0001) return true;
  const double single = static_cast<double>(0.0001f);
  if (std::fabs(pw.y - pm.y) > single && std::fabs(pw.x - pm.x) > single)
    return std::fabs((c.y - pw.y) / (pm.y - pw.y) - (c.x - pw.x) / (pm.x - pw.x)) <= 0.0001;
  return false;
}

// Replaces the group's splines by arcs that follow them; the arcs join the spline's group.
void ReplaceSplinesByArcs(CGroup* group, CDrawingContainer* view, const TListT<CGraphic>& chain,
                          bool recordUndo) {
  for (CGraphic* member : chain) {
    if (!IsExactly(member, typeid(CSpline))) continue;
    auto* spline = static_cast<CSpline*>(member);
    TListT<CGraphic>* arcs = nullptr;
    ApproxSplineWithArcs(spline, false, arcs, M_PI / 6.0, M_PI / 6.0);
    std::unique_ptr<TListT<CGraphic>> owned(arcs);
    CGroup* parent = ParentGroupOf(spline);
    if (parent == nullptr) parent = group;
    view->DeleteItem(spline);
    if (owned == nullptr) continue;
    for (CGraphic* arc : *owned) {
      parent->InsertObj(arc, -1);
      if (recordUndo) {
        view->UndoRecordObjAdded(arc, false);
        view->UndoRecordGroupMembership(arc, false);
      }
    }
  }
}

}  // namespace

int MergeContinuedPrimitives(CGroup* group, bool recordUndo, bool countOnly) {
  CDrawingContainer* view = group->GetView();
  if (view == nullptr || group->GetItemsCount() <= 1) return 0;
  if (group->GetItemsCount() == 2 && PrimitivesAreEqual(group->GetItem(0), group->GetItem(1))) return 0;
  if (recordUndo && !countOnly) view->StartUndoTransaction();
  {
    std::unique_ptr<TListT<CGraphic>> chain(OrderGroupAsChain(group, false));
    if (chain == nullptr) return 0;
    if (!countOnly) ReplaceSplinesByArcs(group, view, *chain, recordUndo);
  }
  // The selection group of a view is never deleted, however empty it gets.
  auto deletable = [&](CGroup* g) { return g != nullptr && !g->IsSelectionGroup() && g->IsEmpty(); };
  int total = 0;
  bool groupGone = false;
  for (;;) {
    std::unique_ptr<TListT<CGraphic>> chain(OrderGroupAsChain(group, false));
    // A later pass that cannot chain still reports the merges already made.
    if (chain == nullptr) break;
    const int n = chain->GetCount();
    int k = 0;
    bool circleMade = false;
    std::vector<char> merged(static_cast<std::size_t>(n), 0);
    for (int l = 0; n > 1 && l < n; ++l) {
      const int next = (l + 1) % n;
      if (merged[static_cast<std::size_t>(next)] || merged[static_cast<std::size_t>(l)]) continue;
      CGraphic* w = (*chain)[l];
      CGraphic* m = (*chain)[next];
      const T2DPoint w0 = End(w, 0), w1 = End(w, 1), m0 = End(m, 0), m1 = End(m, 1);
      T2DPoint c, pw, pm;
      if (SameWithin(w0, m0)) { c = w0; pw = w1; pm = m1; }
      else if (SameWithin(w0, m1)) { c = w0; pw = w1; pm = m0; }
      else if (SameWithin(w1, m1)) { c = w1; pw = w0; pm = m0; }
      else if (SameWithin(w1, m0)) { c = w1; pw = w0; pm = m1; }
      else continue;
      CGraphic* made = nullptr;
      bool insertMade = true;
      if (IsExactly(w, typeid(CStraight)) && IsExactly(m, typeid(CStraight))) {
        if (!Collinear(pw, pm, c)) continue;
        if (countOnly) {
          ++k;
          continue;
        }
        w->SaveMachineSettings(false, UndefinedHeight);
        made = view->AddStraight(true, pw, pm);
      } else if (IsExactly(w, typeid(CArc)) && IsExactly(m, typeid(CArc))) {
        auto* aw = static_cast<CArc*>(w);
        auto* am = static_cast<CArc*>(m);
        const T2DPoint cw{aw->PositionX, aw->PositionY}, cm{am->PositionX, am->PositionY};
        if (!SameWithin(cw, cm) || std::fabs(aw->Radius - am->Radius) > 0.0001) continue;
        if (countOnly) {
          ++k;
          continue;
        }
        w->SaveMachineSettings(false, UndefinedHeight);
        if (!SameWithin(pw, pm)) {
          CArc* arc = view->AddArcByPoints(true, cw, aw->Radius, pm, pw);
          if (!IsAngleOfPointInArc(cw.x, cw.y, aw->Radius, arc->GetStartAngle(), arc->GetDeltaAngle(), c.x, c.y)) {
            view->DeleteItem(arc);
            arc = view->AddArcByPoints(true, cw, aw->Radius, pw, pm);
          }
          made = arc;
        } else {
          made = view->AddCircle(true, cw, aw->Radius);
          insertMade = false;
          circleMade = true;
        }
      } else {
        continue;
      }
      made->RestoreMachineSettings(false);
      if (recordUndo) view->UndoRecordObjAdded(made, false);
      CGroup* wParent = ParentGroupOf(w);
      CGroup* mParent = ParentGroupOf(m);
      if (insertMade) {
        CGroup* target = wParent != nullptr ? wParent : group;
        target->InsertObj(made, -1);
        if (recordUndo) view->UndoRecordGroupMembership(made, false);
      }
      {
        const JoinOpenTransaction join(view);
        view->DeleteItem(w);
        view->DeleteItem(m);
        if (deletable(wParent)) {
          if (wParent == group) groupGone = true;
          view->DeleteItem(wParent);
        }
        if (mParent != wParent && deletable(mParent)) {
          if (mParent == group) groupGone = true;
          view->DeleteItem(mParent);
        }
      }
      merged[static_cast<std::size_t>(l)] = merged[static_cast<std::size_t>(next)] = 1;
      ++k;
      ++l;
      if (circleMade) break;
    }
    if (k == 0) break;
    total += k;
    if (countOnly || circleMade || groupGone) break;
  }
  return total;
}

int CountMergeablePrimitives(CGroup* group, bool quick) {
  if (group->GetView() == nullptr || group->GetItemsCount() <= 1) return 0;
  if (quick) return MergeContinuedPrimitives(group, false, true);
  CDrawingContainer scratch(nullptr);
  TMemoryStream stream;
  group->WriteItems(&stream, false);
  stream.SetPosition(0);
  scratch.InsertObjectsFromStream(&stream);
  scratch.SelectAllObjects();
  return MergeContinuedPrimitives(scratch.ftmpGroup.get(), false, false);
}

// ---- closing the gaps of a group

TGapClosingResult CloseGroupGaps(CGroup* group) {
  TGapClosingResult result;
  CDrawingContainer* view = group->GetView();
  if (view == nullptr || group->GetItemsCount() == 0) return result;
  struct FreeEnd {
    T2DPoint Point;
    CGraphic* Line;
    bool Taken;
  };
  std::vector<FreeEnd> ends;
  {
    CConnectionExpert expert;
    expert.AnalyzeItem(group);
    COpenedLinesCollection* open = expert.GetOpenedLines();
    for (int i = 0; i < open->GetCount(); ++i) {
      COpenedLine* chain = open->GetItem(i);
      ends.push_back({chain->StartPoint, chain->FirstLine, false});
      ends.push_back({chain->EndPoint, chain->LastLine, false});
    }
  }
  group->SaveMachineSettings(false, UndefinedHeight);
  const bool severalMembers = group->GetItemsCount() > 1;
  auto memberRunsBetween = [&](const T2DPoint& a, const T2DPoint& b) {
    const int n = group->GetItemsCount();
    for (int i = 0; i < n; ++i) {
      auto* line = dynamic_cast<CGraphic*>(group->GetItem(i));
      if (line == nullptr) continue;
      T2DPoint e0, e1;
      if (!CGraphic::GetDefinedEndPoint(line, 0, e0) || !CGraphic::GetDefinedEndPoint(line, 1, e1)) continue;
      if ((Same(e0, a) && Same(e1, b)) || (Same(e0, b) && Same(e1, a))) return true;
    }
    return false;
  };
  for (;;) {
    int bi = -1, bj = -1;
    double best = 0.0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
      if (ends[i].Taken) continue;
      for (std::size_t j = i + 1; j < ends.size(); ++j) {
        if (ends[j].Taken) continue;
        const double d = Dist(ends[i].Point, ends[j].Point);
        if (d == 0.0) continue;
        if (bi >= 0 && d >= best) continue;
        if (severalMembers && memberRunsBetween(ends[i].Point, ends[j].Point)) continue;
        bi = static_cast<int>(i);
        bj = static_cast<int>(j);
        best = d;
      }
    }
    if (bi < 0) break;
    FreeEnd& a = ends[static_cast<std::size_t>(bi)];
    FreeEnd& b = ends[static_cast<std::size_t>(bj)];
    if (std::fabs(a.Point.x - b.Point.x) < 0.005 && std::fabs(a.Point.y - b.Point.y) < 0.005) {
      CGraphic::JoinAtNearestEnds(a.Line, b.Line);
      ++result.Snapped;
    } else {
      CStraight* bridge = view->AddStraight(true, a.Point, b.Point);
      bridge->RestoreMachineSettings(false);
      group->InsertObj(bridge, -1);
      view->UndoRecordObjAdded(bridge, false);
      result.BridgeMidPoints.push_back(
          T2DPoint{a.Point.x + (b.Point.x - a.Point.x) / 2.0, a.Point.y + (b.Point.y - a.Point.y) / 2.0});
      ++result.Bridges;
    }
    a.Taken = b.Taken = true;
  }
  return result;
}
