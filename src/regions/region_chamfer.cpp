#include "regions/region_chamfer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/connection_expert.h"
#include "drawing/kernel/group_assistant.h"
#include "drawing/kernel/intersections.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/kernel/polygon_from_items.h"
#include "drawing/kernel/region_chain.h"
#include "drawing/kernel/split_primitives.h"
#include "drawing/kernel/view_edits.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/machine_params.h"
#include "drawing/shape_stamp.h"
#include "drawing/straight.h"
#include "foundation/streams.h"
#include "geometry/circle_intersect.h"
#include "geometry/polygon.h"

namespace {

CDrawingContainer* ViewOf(CDrawingPrim* item) {
  if (auto* group = dynamic_cast<CGroup*>(item)) return group->GetView();
  return dynamic_cast<CDrawingContainer*>(item->GetParent());
}


// A straight's end read off its fields (the same sums as its key point), other lines' through
// their key points.
[[gnu::always_inline]] inline T2DPoint EndOf(CGraphic* line, int end) {
  // A plain straight (nearly every line) is told by its exact class, without the cast.
  if (typeid(*line) == typeid(CStraight) || ItemCast<CStraight>(line) != nullptr)
    return StraightEnd(static_cast<CStraight*>(line), end);
  return CGraphic::GetEndPoint(line, end);
}

// The lines of the chain as the chamfer reads them, once for all its passes: 20,000 lines'
// objects lie scattered over megabytes, their numbers here side by side. A line's ends (as EndOf
// reads them), a straight's delta and whether it is a plain one in TStraightChainRead (the
// chain's outline is built from it), the rest here: a straight's position (its box, its ends and
// its direction are sums of position and delta) and the line's group.
struct TLineRest {
  double X = 0.0, Y = 0.0;
  CDrawingPrim* Group = nullptr;  // GetGroup()
  bool Straight = false;          // a CStraight or a class of its
};

[[gnu::always_inline]] inline void ReadChainLine(CGraphic* line, std::vector<TStraightChainRead>& reads,
                                                std::vector<TLineRest>& rests) {
  TStraightChainRead& read = reads.emplace_back();
  TLineRest& rest = rests.emplace_back();
  read.Plain = typeid(*line) == typeid(CStraight);
  rest.Straight = read.Plain || ItemCast<CStraight>(line) != nullptr;
  rest.Group = line->GetGroup();
  if (!rest.Straight) {
    read.Start = CGraphic::GetEndPoint(line, 0);
    read.End = CGraphic::GetEndPoint(line, 1);
    return;
  }
  const auto* straight = static_cast<const CStraight*>(line);
  read.Start = StraightEnd(straight, 0);
  read.End = StraightEnd(straight, 1);
  read.DeltaX = straight->DeltaX;
  read.DeltaY = straight->DeltaY;
  rest.X = straight->PositionX;
  rest.Y = straight->PositionY;
}

// Line k of the chain as read: Reads and Rests hold the lines in member order (or the chain's
// where the chain was not walked), Order[k] is chain line k's place there.
struct TChainReads {
  const std::vector<TStraightChainRead>& Reads;
  const std::vector<TLineRest>& Rests;
  const std::vector<std::uint32_t>& Order;
  const TStraightChainRead& Read(std::size_t k) const { return Reads[Order[k]]; }
  const TLineRest& Rest(std::size_t k) const { return Rests[Order[k]]; }
  T2DPoint End(std::size_t k, int end) const { return end == 0 ? Read(k).Start : Read(k).End; }
};

double Distance(const T2DPoint& a, const T2DPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The passes that must read the lines' objects (hundreds of bytes each, apart in memory) ask for
// the object of the line this many ahead, so that its fields are on their way when it is read.
constexpr std::size_t kFetchAhead = 6;

void FetchLine(const CGraphic* line) {
  const char* bytes = reinterpret_cast<const char*>(line);
  // Unrolled: a handful of instructions for each line instead of a loop's.
#pragma GCC unroll 8
  for (std::size_t at = 0; at < sizeof(CStraight); at += 64) __builtin_prefetch(bytes + at);
}

bool Within(const T2DPoint& a, const T2DPoint& b) {
  return std::fabs(a.x - b.x) <= 0.0001 && std::fabs(a.y - b.y) <= 0.0001;
}

bool SamePoint(const T2DPoint& a, const T2DPoint& b) { return a.x == b.x && a.y == b.y; }

// Which of a line's ends e0, e1 lies nearer p, measured as Distance measures (the second end on a
// tie: d1 <= d0), and how near. Lines of a chain mostly share their ends exactly: an end that is
// p itself lies at distance 0, and the other end is measured only when it is needed.
double NearerEnd(const T2DPoint& e0, const T2DPoint& e1, const T2DPoint& p, int& nearEnd) {
  if (SamePoint(e1, p)) {
    nearEnd = 1;
    return 0.0;
  }
  if (SamePoint(e0, p)) {
    nearEnd = 0;
    return 0.0;  // e1 is not p: it lies farther
  }
  const double d0 = Distance(p, e0), d1 = Distance(p, e1);
  nearEnd = d1 <= d0 ? 1 : 0;
  return nearEnd == 1 ? d1 : d0;
}

// Entry i is where chain line i meets line i - 1; entry 0 is, for a closed chain, where the
// last line meets the first, for an open one the free start of the first line. False when the
// lines do not follow one another end to end (within 0.001) all the way round, or along.
bool CornerPoints(const TChainReads& chain, std::size_t n, bool closed, std::vector<T2DPoint>& corners) {
  constexpr double kMeet = 0.001;
  corners.assign(n, T2DPoint{});
  // Which ends of the first two lines meet: the nearest pair.
  int meet0 = 0, meet1 = 0;
  double best = -1.0;
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b) {
      const double d = Distance(chain.End(0, a), chain.End(1, b));
      if (best < 0.0 || d < best) {
        best = d;
        meet0 = a;
        meet1 = b;
      }
    }
  if (best > kMeet) return false;
  corners[0] = chain.End(0, 1 - meet0);
  corners[1] = chain.End(1, meet1);
  T2DPoint far = chain.End(1, 1 - meet1);
  for (std::size_t i = 2; i < n; ++i) {
    // The end of line i nearer the far end of line i - 1 is the one that meets it.
    const T2DPoint e0 = chain.Read(i).Start, e1 = chain.Read(i).End;
    bool firstMeets = true;
    if (SamePoint(e0, far)) {
      firstMeets = true;  // at distance 0, never farther than e1
    } else if (SamePoint(e1, far)) {
      firstMeets = false;  // e0 is not far: it lies farther
    } else {
      const double d0 = Distance(e0, far), d1 = Distance(e1, far);
      firstMeets = d0 <= d1;
      if (std::min(d0, d1) > kMeet) return false;
    }
    corners[i] = firstMeets ? e0 : e1;
    far = firstMeets ? e1 : e0;
  }
  return !closed || Distance(far, corners[0]) <= kMeet;
}

// Where a corner is cut: its points on the previous line and on its own line.
struct TCornerCut {
  bool Made = false;
  TIntersectPoint2DStruct OnPrevious, OnCurrent;
};

// The chamfer's working arrays, made for each chamfer and freed after it. Kept by the thread
// instead, they cost more than they saved: freeing blocks this large is what raises the heap's
// threshold for giving memory back to the system, and without it the memory of lines freed
// later went back to the system, to come again as fresh pages (some 600 page faults for each
// chamfer of 20,000 corners and the teardown of its view, where there were none).
struct TChamferStore {
  std::vector<CGraphic*> Members, Chain, Chamfers, Kept, Doomed, Leaving;
  std::vector<T2DPoint> Corners, Chamfered;
  std::vector<std::uint32_t> Head, Next, Order;
  std::vector<std::uint64_t> Occupied;
  std::vector<char> Taken, Failed;
  std::vector<TCornerCut> Cuts;
  std::vector<TStraightChainRead> Reads;
  std::vector<TLineRest> Rests;
};

// The lines of a closed region in the order ChainGroupPrimitives(region, nullptr) gives them,
// walked over a hash of the lines' ends instead of its search structures: each step takes the
// first line left (in member order) with an end within 0.001 of the walk's point, and the last
// line left closes the chain; store.Order receives the lines' positions among the members, and
// store.Reads and store.Rests the members as read. The direction is the polygon's to tell
// (OrientChain). False when the walk meets what only the kernel's routine answers (fewer than
// three lines, an end far out or no number, a gap wider than 0.001): the caller asks that
// routine. A guess takes any line left within 0.001 at each step, not the first: it is that walk
// when every joint of the lines' ends is a step of it and no other line meets the first one's
// start (the caller's outline test makes sure).
bool WalkClosedRegion(CDrawingPrim* region, bool guess, std::vector<CGraphic*>& chain, TChamferStore& store) {
  std::vector<CGraphic*>& members = store.Members;
  auto* group = dynamic_cast<CGroup*>(region);
  if (group != nullptr && group->GetGroupCount() == 0) members.assign(group->GroupObj.begin(), group->GroupObj.end());
  else members = RegionMembers(region);
  const std::size_t n = members.size();
  if (n < 3) return false;

  // Cells sixteen times as wide as the reach, hashed by their column and row: the reach about a
  // point mostly lies in one cell, which holds few ends of lines of a millimetre or more. A slot
  // (about one per end) lists the ends of every cell that falls in it, and each is measured
  // exactly.
  constexpr double kReach = 0.001, kCell = 0.016, kFarthest = 1e12;
  std::vector<TStraightChainRead>& reads = store.Reads;
  reads.clear();
  reads.reserve(n);
  store.Rests.clear();
  store.Rests.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kFetchAhead < n) FetchLine(members[i + kFetchAhead]);
    ReadChainLine(members[i], reads, store.Rests);
    for (const T2DPoint& p : {reads[i].Start, reads[i].End})
      if (!(std::fabs(p.x) < kFarthest && std::fabs(p.y) < kFarthest)) return false;
  }
  // End id of line i: 2i its start, 2i + 1 its end.
  const auto endOf = [&reads](std::size_t id) -> const T2DPoint& {
    return (id & 1) != 0 ? reads[id / 2].End : reads[id / 2].Start;
  };
  std::size_t slots = 16;
  while (slots < 2 * n) slots *= 2;
  const auto slotOf = [slots](std::int64_t column, std::int64_t row) {
    const std::uint64_t h = static_cast<std::uint64_t>(column) * 0x9E3779B97F4A7C15ull ^
                            static_cast<std::uint64_t>(row) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<std::size_t>((h ^ (h >> 29)) & (slots - 1));
  };
  // The ends lie within 1e12 of the origin, the cells within 1e15: the whole part of the
  // quotient, one less for a negative one with a fraction, is its floor.
  const auto cellOf = [](double v) {
    const double q = v / kCell;
    const auto whole = static_cast<std::int64_t>(q);
    return static_cast<double>(whole) > q ? whole - 1 : whole;
  };
  constexpr std::uint32_t kNone = UINT32_MAX;
  std::vector<std::uint32_t>& head = store.Head;
  std::vector<std::uint32_t>& next = store.Next;
  // Made when the walk first needs it: lines that follow one another in member order (most
  // outlines as they were drawn) never ask it.
  bool hashed = false;
  const auto hashEnds = [&]() {
    head.assign(slots, kNone);
    next.assign(2 * n, kNone);
    for (std::size_t id = 2 * n; id-- > 0;) {
      const T2DPoint& p = endOf(id);
      const std::size_t slot = slotOf(cellOf(p.x), cellOf(p.y));
      next[id] = head[slot];
      head[slot] = static_cast<std::uint32_t>(id);
    }
    hashed = true;
  };
  std::vector<char>& taken = store.Taken;
  taken.assign(n, 0);
  const auto nearDistance = [&reads](std::size_t i, const T2DPoint& c, int& nearEnd) {
    return NearerEnd(reads[i].Start, reads[i].End, c, nearEnd);
  };
  // Whether both ends lie farther than the reach along x or y: then no distance of theirs is
  // within it.
  const auto bothBeyond = [&reads](std::size_t i, const T2DPoint& c) {
    const auto beyond = [&c](const T2DPoint& e) {
      return std::fabs(e.x - c.x) > kReach || std::fabs(e.y - c.y) > kReach;
    };
    return beyond(reads[i].Start) && beyond(reads[i].End);
  };
  // The first line left with an end within the reach of c, or n.
  const auto firstWithin = [&](const T2DPoint& c, int& nearEnd) {
    if (!hashed) hashEnds();
    std::size_t found = n;
    // A little beyond the reach, so that rounding in the bounds never hides a cell.
    constexpr double kBound = 1.1 * kReach;
    const std::int64_t c0 = cellOf(c.x - kBound), c1 = cellOf(c.x + kBound);
    const std::int64_t r0 = cellOf(c.y - kBound), r1 = cellOf(c.y + kBound);
    for (std::int64_t column = c0; column <= c1; ++column)
      for (std::int64_t row = r0; row <= r1; ++row)
        for (std::uint32_t id = head[slotOf(column, row)]; id != kNone; id = next[id]) {
          const std::size_t i = id / 2;
          int e = 0;
          if (i >= found || taken[i] != 0 || bothBeyond(i, c) || !(nearDistance(i, c, e) <= kReach)) continue;
          found = i;
          nearEnd = e;
        }
    return found;
  };

  std::vector<std::uint32_t>& order = store.Order;
  order.clear();
  order.reserve(n);
  chain.clear();
  chain.reserve(n);
  chain.push_back(members[0]);
  order.push_back(0);
  taken[0] = 1;
  std::size_t left = n - 1, firstLeft = 1;
  T2DPoint c = reads[0].Start;
  bool forward = true;
  while (left > 1) {
    while (taken[firstLeft] != 0) ++firstLeft;
    int bestEnd = 0;
    const auto within = [&](std::size_t i) {
      return i < n && taken[i] == 0 && !bothBeyond(i, c) && nearDistance(i, c, bestEnd) <= kReach;
    };
    // A guess tries the lines beside the last one in member order first, the way the walk went
    // last time before the other (an outline drawn the other way round, or begun in its middle).
    const std::size_t last = order.back(), ahead = forward ? last + 1 : last - 1, behind = forward ? last - 1 : last + 1;
    std::size_t best = n;
    if (guess && within(ahead)) best = ahead;
    else if (guess && within(behind)) best = behind;
    else if (guess && last == 0 && within(n - 1)) best = n - 1;
    else if (within(firstLeft)) best = firstLeft;
    else best = firstWithin(c, bestEnd);
    if (best == n) return false;
    forward = best > last;
    chain.push_back(members[best]);
    order.push_back(static_cast<std::uint32_t>(best));
    c = bestEnd == 1 ? reads[best].Start : reads[best].End;
    taken[best] = 1;
    --left;
  }
  while (taken[firstLeft] != 0) ++firstLeft;
  chain.push_back(members[firstLeft]);
  order.push_back(static_cast<std::uint32_t>(firstLeft));
  // The first step alone had two lines left that may meet the first line's start: a guess
  // that took one of them does not tell which of the two comes first.
  int unused = 0;
  return !guess || bothBeyond(firstLeft, reads[0].Start) || nearDistance(firstLeft, reads[0].Start, unused) > kReach;
}

// Turns a walked chain (and its lines' places among the members, order) the way
// ChainGroupPrimitives turns it, by the region's polygon.
void OrientChain(const CPolygon& polygon, const std::vector<TStraightChainRead>& reads, std::vector<CGraphic*>& chain,
                 std::vector<std::uint32_t>& order) {
  const TStraightChainRead &first = reads[order[0]], &second = reads[order[1]];
  if (!ChainRunsAgainstPolygon(polygon, first.Start, first.End, second.Start, second.End)) return;
  std::reverse(chain.begin(), chain.end());
  std::reverse(order.begin(), order.end());
}

// Whether the item's polygon would be built afresh when asked for, as drawing items' outlines
// are (no target segment count), after the check GetPolygon makes first: whether the item's
// geometry changed since it was last stored.
bool OutlineUnbuilt(CDrawingPrim* item) {
  const std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
  if (item->IsGeometryChanged()) item->MarkChanged();
  return item->Polygon == nullptr || (item->PolygonStale && item->Polygon->SegmentTarget <= 0);
}

// Whether a straight that keeps one piece of itself may be cut back in place and read then as
// that piece would: a piece takes the line's settings (its machine, parameters, height and
// drawing attributes) and a new line's values in all the rest, so the line must hold those
// already. `fresh` is a straight as made.
bool ShortensAsPiece(const CStraight& line, const CStraight& fresh) {
  const TFillAttributes& fill = line.FillAttributes;
  return !line.Reversed && line.MachineParams != nullptr && !line.Hidden && !line.NotSelectable && !line.Styled &&
         !line.Auxiliary && !line.Linked && line.Tag == nullptr && fill.FillMode == fresh.FillAttributes.FillMode &&
         fill.FillColour == fresh.FillAttributes.FillColour && fill.FillAlpha == fresh.FillAttributes.FillAlpha &&
         line.Angle == fresh.Angle && line.ScaleX == fresh.ScaleX && line.ScaleY == fresh.ScaleY &&
         line.DirectionReversed == fresh.DirectionReversed && line.DrawingTest == fresh.DrawingTest &&
         line.HeightLimit == fresh.HeightLimit && line.ProfileMode == fresh.ProfileMode &&
         line.HeightGuard == fresh.HeightGuard && line.CopySourceIdent == fresh.CopySourceIdent &&
         line.LinkIdent == fresh.LinkIdent && line.LinkView == fresh.LinkView && line.RegionRole == fresh.RegionRole &&
         line.Boundary == fresh.Boundary && line.GroupKind == fresh.GroupKind &&
         line.StoredRelativeHeight == fresh.StoredRelativeHeight &&
         line.StoredReferenceHeight == fresh.StoredReferenceHeight && line.BuildKind == fresh.BuildKind;
}

// What ResetCaches does to a line, but for the move of the shape stamp: a locked write of memory
// all threads share, which waits for every write before it (the line's, cold in the cache). The
// caller moves the stamp once for a run of lines so reset, before anything may ask a group of
// their shapes again.
void ResetCachesStampLater(CStraight& line) {
  line.PreciseHitTest = true;
  line.FictPolygon = false;
  line.Changed = true;
  line.PolygonStale = true;
  line.CoarsePolygonStale = true;
  line.ApproximationStep = -1.0;
  line.TakeSerial();
}

// Cuts the straight back to the piece from..to in place, as one modification of the view's undo
// history: its ends, centre and caches as a straight made there has them. Only its ends are
// recorded where nothing else of it changes (the result's settings it takes at the end are its
// own already); otherwise the whole line. With stampLater, the caller moves the shape stamp for
// it (ResetCachesStampLater).
void ShortenInPlace(CDrawingContainer& view, CStraight* line, const T2DPoint& from, const T2DPoint& to,
                    bool endsOnly, bool stampLater) {
  if (endsOnly) view.UndoRecordStraightEnds(line);
  else view.UndoRecordModified(line, false);
  // Written without moving the shape stamp for each value (a locked write of memory all threads
  // share, four for each of thousands of lines): ResetCaches moves it right after, once for all
  // four, before any group can ask the line again.
  line->PositionX.SetBeforeGrouping(from.x);
  line->PositionY.SetBeforeGrouping(from.y);
  line->DeltaX.SetBeforeGrouping(to.x - from.x);
  line->DeltaY.SetBeforeGrouping(to.y - from.y);
  if (stampLater) ResetCachesStampLater(*line);
  else line->ResetCaches();
  // Its centre as the straight's own update sets it. The group it is in would be measured again
  // were the line its only member: the line leaves it right after, and an empty group goes.
  line->CentreOffsetX = line->DeltaX / 2.0;
  line->CentreOffsetY = line->DeltaY / 2.0;
  // A highlight belongs to the line as it was (a made piece has none).
  if (view.HasHighlights()) view.HighlightList.Remove(line);
}

// Whether a line holds the settings of the record already, so that applying them changes
// nothing: the same machine, height and drawing attributes, and parameters that save to the
// record's bytes. paramsBytes is scratch room.
bool HoldsSettings(CStraight& line, const TMachineSettingsRecord& settings, TMemoryStream& paramsBytes) {
  const TDrawAttributes &own = line.DrawAttributes, &set = settings.DrawAttributes;
  if (line.HeightMode != settings.HeightMode || !(line.HeightValue == settings.Height) ||
      line.MachineType != settings.MachineType || own.LineStyle != set.LineStyle || own.Colour != set.Colour ||
      !(own.Width == set.Width) || !(own.Alpha == set.Alpha) || own.RoundCaps != set.RoundCaps ||
      own.ThinLine != set.ThinLine)
    return false;
  if (settings.Params.Bytes().empty()) return true;  // the line keeps its own parameters then
  if (line.MachineParams == nullptr || settings.ParamsClass != line.MachineParams->ClassName()) return false;
  paramsBytes.Clear();
  line.MachineParams->SaveToStream(&paramsBytes);
  return paramsBytes.Bytes() == settings.Params.Bytes();
}

// Takes a line out of its group, recorded. While the group holds its lists and its box (the
// lines leave in bulk), the line is only unlinked, as the group would do without the cast.
void Detach(CDrawingContainer* view, CGroup* parent, CGraphic* line) {
  if (view->RecordingOn()) view->UndoRecordGroupLeft(line, parent, false);
  if (parent->HoldsMembers()) parent->ReleaseHeld(line);
  else parent->RemoveObj(line, false);
}

// The box of lines taken in the order a group lists them, folded as the group folds its
// members' boxes when it measures itself (CGroup::UpdateBounds): a number that is no number
// stays in the fold only as the first. So a second fold taken after a first gives the fold of
// both lists, unless the second begins with such a number: that is told, and the group then
// measures itself.
struct TMembersBox {
  std::size_t Count = 0;
  bool Unsplittable = false;
  double MinX = 0.0, MinY = 0.0, MaxX = 0.0, MaxY = 0.0;

  void Take(double a, double b, double c, double d) {
    if (Count++ == 0) {
      MinX = a, MinY = b, MaxX = c, MaxY = d;
      return;
    }
    MinX = std::min(MinX, a), MinY = std::min(MinY, b);
    MaxX = std::max(MaxX, c), MaxY = std::max(MaxY, d);
  }
  // The box of a straight of that position and delta, the sums as CStraight::Box makes them.
  [[gnu::always_inline]] void TakeStraight(double x, double y, double dx, double dy) {
    const double x1 = x + dx, y1 = y + dy;
    Take(std::min(x, x1), std::min(y, y1), std::max(x, x1), std::max(y, y1));
  }
  // A line's box as the group reads it.
  void Take(CGraphic* line) {
    double a = 0, b = 0, c = 0, d = 0;
    if (typeid(*line) == typeid(CStraight)) static_cast<const CStraight*>(line)->Box(a, b, c, d);
    else line->GetBounds(a, b, c, d);
    Take(a, b, c, d);
  }
  void Then(const TMembersBox& later) {
    if (later.Count == 0) return;
    const std::size_t count = Count;
    Unsplittable = Unsplittable || later.Unsplittable || std::isnan(later.MinX) || std::isnan(later.MinY) ||
                   std::isnan(later.MaxX) || std::isnan(later.MaxY);
    Take(later.MinX, later.MinY, later.MaxX, later.MaxY);
    Count = count + later.Count;
  }
};

// Ends the group's update with its box measured already over its members (box), instead of
// reading every line again: the lines of a chamfer lie scattered in memory, and were read just
// before.
void EndUpdateMeasured(CGroup& group, const TMembersBox& box) {
  group.EndUpdateMeasured(box.Count, !box.Unsplittable, box.MinX, box.MinY, box.MaxX, box.MaxY);
}

// CutsOverlap for a line of any other kind than a straight: its pieces at the two cuts, in
// order along the line, tell which comes first.
[[gnu::noinline]] bool CutsOverlapOnPieces(CGraphic* line, bool fromEnd0, const T2DPoint& corner,
                                           const TIntersectPoint2DStruct& near, const TIntersectPoint2DStruct& far) {
  const T2DPoint a{near.X, near.Y}, b{far.X, far.Y};
  TIntersectPoint2DStruct cuts[2] = {near, far};
  for (TIntersectPoint2DStruct& c : cuts) {
    c.Primitive1 = nullptr;
    c.AtEnd1 = false;
    c.Primitive2 = line;
    c.AtEnd2 = false;
  }
  std::unique_ptr<TListT<CGraphic>> pieces;
  if (SplitPrimitiveAtPoints(line, 2, cuts, false, pieces, false) < 2 || pieces == nullptr) return false;
  // The piece that starts at the corner ends at the first cut met.
  CGraphic* first = fromEnd0 ? pieces->GetItem(0) : pieces->GetItem(pieces->GetCount() - 1);
  const T2DPoint f0 = EndOf(first, 0), f1 = EndOf(first, 1);
  const T2DPoint firstCut = Distance(f0, corner) <= Distance(f1, corner) ? f1 : f0;
  return Within(firstCut, b) && !Within(firstCut, a);
}

// Whether, along the line from its end at `corner`, the cut `far` (made from the line's other
// corner) comes before the cut `near` (made from this one) by more than the point tolerance: the
// two stubs would overlap and the chamfers cross. read is the line as read, straight whether it
// is a straight of any class.
[[gnu::always_inline]] inline bool CutsOverlap(CGraphic* line, const TStraightChainRead& read, bool straight,
                                               const T2DPoint& corner, const TIntersectPoint2DStruct& near,
                                               const TIntersectPoint2DStruct& far) {
  const T2DPoint a{near.X, near.Y}, b{far.X, far.Y};
  if (Within(a, b)) return false;  // the chamfers meet
  const T2DPoint e0 = read.Start, e1 = read.End;
  // The corner is mostly one of the ends itself (at distance 0, never farther than the other).
  const bool fromEnd0 = SamePoint(e0, corner)   ? true
                        : SamePoint(e1, corner) ? false
                                                : Distance(e0, corner) <= Distance(e1, corner);
  if (!straight) return CutsOverlapOnPieces(line, fromEnd0, corner, near, far);
  const T2DPoint from = fromEnd0 ? e0 : e1, to = fromEnd0 ? e1 : e0;
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double ta = (a.x - from.x) * dx + (a.y - from.y) * dy, tb = (b.x - from.x) * dx + (b.y - from.y) * dy;
  return tb < ta;
}

// A plain straight as ProbeLine reads it, read once for the two corners that probe it: its box,
// its ends, the direction its circle test takes (none for a straight of no length), and the
// numbers of that test that depend on the line alone.
struct TProbedStraight {
  CStraight* Line = nullptr;
  double MinX = 0.0, MinY = 0.0, MaxX = 0.0, MaxY = 0.0;
  T2DPoint Start, End;
  bool Directed = false;
  double Dx = 0.0, Dy = 0.0;
  // The square of the direction's length, and twice that (the roots' divisor).
  double A = 0.0, TwoA = 0.0;
  // The range a point found must lie in: the ends' least and greatest, grown by the point
  // tolerance.
  double OnMinX = 0.0, OnMinY = 0.0, OnMaxX = 0.0, OnMaxY = 0.0;
};

// The point tolerance of a circle's points on a segment, outside the strict mode.
constexpr double kOnSegment = 0.0001;

// Its box, start and end as CStraight's GetBounds, GetStartPoint and GetEndPoint give them, the
// same sums on its position and delta as read.
// Kept out of the probe's loop: its call of hypot would have the loop's numbers saved around it.
[[gnu::noinline]] void ReadProbedStraight(CStraight* line, const TStraightChainRead& read, const TLineRest& rest,
                                          TProbedStraight& p) {
  p.Line = line;
  const double x1 = rest.X + read.DeltaX, y1 = rest.Y + read.DeltaY;
  p.MinX = std::min(rest.X, x1);
  p.MinY = std::min(rest.Y, y1);
  p.MaxX = std::max(rest.X, x1);
  p.MaxY = std::max(rest.Y, y1);
  p.Start = T2DPoint{rest.X, rest.Y};
  p.End = T2DPoint{x1, y1};
  p.Directed = circle_sums::SegmentDirection(p.Start.x, p.Start.y, p.End.x, p.End.y, p.Dx, p.Dy);
  if (!p.Directed) return;
  p.A = p.Dx * p.Dx + p.Dy * p.Dy;
  p.TwoA = 2 * p.A;
  if (std::isnan(p.Start.x) || std::isnan(p.End.x) || std::isnan(p.Start.y) || std::isnan(p.End.y)) [[unlikely]] {
    p.OnMinX = circle_sums::Smaller(p.Start.x, p.End.x) - kOnSegment;
    p.OnMaxX = circle_sums::Larger(p.Start.x, p.End.x) + kOnSegment;
    p.OnMinY = circle_sums::Smaller(p.Start.y, p.End.y) - kOnSegment;
    p.OnMaxY = circle_sums::Larger(p.Start.y, p.End.y) + kOnSegment;
    return;
  }
  // Between numbers the smaller and the larger are the box's.
  p.OnMinX = p.MinX - kOnSegment;
  p.OnMaxX = p.MaxX + kOnSegment;
  p.OnMinY = p.MinY - kOnSegment;
  p.OnMaxY = p.MaxY + kOnSegment;
}

// The general routine's answer where the quick test of a straight leaves it open: the points in
// found, how many there are, and the first of them.
[[gnu::noinline]] int ProbeStraightGenerally(const T2DPoint& corner, double radius, const TProbedStraight& line,
                                             TIntersectionList& found, TIntersectPoint2DStruct& first) {
  // A circle has no ends: no point it meets is an end of both.
  IntersectSegmentWithCircular(line.Start.x, line.Start.y, line.End.x, line.End.y, corner.x, corner.y, radius, true,
                               0.0, 0.0, found, nullptr, line.Line, false);
  if (!found.empty()) first = found[0];
  return static_cast<int>(found.size());
}

// ProbeLine for a plain straight read before: the same tests on the same numbers, in the same
// order (BoxesTouch's, then CrossDirectedSegmentWithCircle's, the general routine where that
// leaves the answer to it), written out here so that what depends on the line alone is worked
// out once for its two corners. How many points the circle meets the line at, and the first of
// them; found is the general routine's room.
[[gnu::always_inline]] inline int ProbeStraight(const T2DPoint& corner, double radius, const TProbedStraight& line,
                                                TIntersectionList& found, TIntersectPoint2DStruct& first) {
  found.clear();
  const double minXa = corner.x - radius, minYa = corner.y - radius;
  const double maxXa = corner.x + radius, maxYa = corner.y + radius;
  if (line.MaxX + kBoxMargin < minXa || line.MinX - kBoxMargin > maxXa || line.MaxY + kBoxMargin < minYa ||
      line.MinY - kBoxMargin > maxYa)
    return 0;
  IntersectionOverlapFlag = false;
  if (!line.Directed) return 0;
  const double x1 = line.Start.x, y1 = line.Start.y, x2 = line.End.x, y2 = line.End.y;
  const double dx = line.Dx, dy = line.Dy;
  if (StrictCircleRangeFlag) [[unlikely]] {
    if (!CrossDirectedSegmentWithCircle(x1, y1, x2, y2, dx, dy, corner.x, corner.y, radius, found, nullptr,
                                        line.Line))
      return ProbeStraightGenerally(corner, radius, line, found, first);
    if (!found.empty()) first = found[0];
    return static_cast<int>(found.size());
  }
  // circle_sums::SegmentCircleRoots.
  const double fx = x1 - corner.x, fy = y1 - corner.y;
  const double a = line.A;
  const double b = 2 * (fx * dx + fy * dy);
  const double cc = fx * fx + fy * fy - radius * radius;
  const double disc = b * b - 4 * a * cc;
  if (disc < -3.001) return 0;
  if (a == 0 && b == 0) return 0;
  // Where the line touches the circle or nearly (the roots one), the general routine decides.
  if (disc < 0 || a == 0) return ProbeStraightGenerally(corner, radius, line, found, first);
  const double root = std::sqrt(disc);
  const double t1 = (-b + root) / line.TwoA, t2 = (-b - root) / line.TwoA;
  if (std::fabs(t1 - t2) <= 1e-6) return ProbeStraightGenerally(corner, radius, line, found, first);
  // circle_sums::AppendOnSegment.
  int count = 0;
  const auto add = [&](double px, double py) __attribute__((always_inline)) {
    if (!(line.OnMinX <= px && px <= line.OnMaxX && line.OnMinY <= py && py <= line.OnMaxY)) return;
    if (count++ > 0) return;  // only the first is read
    first = TIntersectPoint2DStruct{};
    first.X = px;
    first.Y = py;
    first.Primitive2 = line.Line;
    first.AtEnd2 = PointsCoincide(px, py, x1, y1) || PointsCoincide(px, py, x2, y2);
  };
  add(x1 + dx * t1, y1 + dy * t1);
  if (std::fabs(t1 - t2) > 0.0001) add(x1 + dx * t2, y1 + dy * t2);
  return count;
}

// Where the circle of the radius about the corner meets the line, as IntersectPrimitives finds
// it for a circle item there (no end-to-end touches kept), with the circle named in no record.
// Plain straights are met directly instead (ProbeStraight).
void ProbeLine(const T2DPoint& corner, double radius, CGraphic* line, TIntersectionList& found) {
  found.clear();
  CCircle probe(nullptr, -1);
  probe.PositionX = corner.x;
  probe.PositionY = corner.y;
  probe.Radius = radius;
  bool overlap = false;
  IntersectPrimitives(&probe, line, found, false, overlap, false, false);
  for (TIntersectPoint2DStruct& cut : found) {
    cut.Primitive1 = nullptr;  // the probe is gone by the time the lines are cut
    cut.AtEnd1 = false;
  }
}


}  // namespace

bool ChamferRegionCorners(CDrawingPrim* group, double distance, int* failedCorners) {
  if (failedCorners != nullptr) *failedCorners = 0;
  // Below the point tolerance every cut would count as a corner point and take its line along;
  // a distance that is no finite number cuts nowhere.
  if (group == nullptr || !(distance > 0.0001) || !std::isfinite(distance)) return false;
  CDrawingContainer* view = ViewOf(group);
  if (view == nullptr) return false;

  TChamferStore store;
  std::vector<CGraphic*>& chain = store.Chain;
  // A region of straights whose outline is yet to be made is walked first: the walk tells the
  // outline's polygon how its lines follow one another, which spares the polygon's own search
  // for them. Where that cannot tell, the region makes its polygon as ever.
  CPolygon outline;
  const CPolygon* polygon = nullptr;
  bool walked = false;
  if (ItemCast<CGraphic>(group) == nullptr && OutlineUnbuilt(group)) {
    // A guessed walk is the true one where the outline's joints are its steps and no more.
    if (WalkClosedRegion(group, true, chain, store) &&
        store.Members.size() == static_cast<std::size_t>(group->GetItemsCount()) &&
        BuildStraightChain(outline, store.Members, store.Reads, store.Order)) {
      // As the build would leave it; the item's own polygon is made when it is asked for.
      const std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
      group->FictPolygon = false;
      polygon = &outline;
      walked = true;
    }
  }
  if (polygon == nullptr) polygon = group->GetPolygon();
  const bool open = group->FictPolygon;
  bool closedChain = false;
  if (!open && polygon != nullptr && (walked || WalkClosedRegion(group, false, chain, store))) {
    OrientChain(*polygon, store.Reads, chain, store.Order);
    closedChain = true;
  }
  if (!closedChain) {
    std::unique_ptr<TListT<CGraphic>> chained(open ? ChainOpenGroupPrimitives(group)
                                                   : ChainGroupPrimitives(group, nullptr));
    if (chained == nullptr) return false;
    if (open && chained->GetCount() != group->GetItemsCount()) return false;
    chain.assign(chained->begin(), chained->end());
    store.Reads.clear();
    store.Reads.reserve(chain.size());
    store.Rests.clear();
    store.Rests.reserve(chain.size());
    store.Order.resize(chain.size());
    for (std::size_t k = 0; k < chain.size(); ++k) {
      ReadChainLine(chain[k], store.Reads, store.Rests);
      store.Order[k] = static_cast<std::uint32_t>(k);
    }
  }
  const std::size_t n = chain.size();
  const TChainReads lines{store.Reads, store.Rests, store.Order};
  std::vector<T2DPoint>& corners = store.Corners;
  if (n < 2 || !CornerPoints(lines, n, !open, corners)) return false;

  // Where each corner is cut, found before anything changes: cuts[i] are the points of corner
  // i on the previous line and on line i. The probe never joins the view.
  std::vector<TCornerCut>& cuts = store.Cuts;
  // Made as the corners are probed, not filled in a pass of their own first (megabytes for
  // thousands of corners).
  cuts.clear();
  cuts.reserve(n);
  if (open) cuts.emplace_back();
  std::vector<char>& failed = store.Failed;
  failed.assign(n, 0);
  if (open) failed[0] = 1;
  int failures = 0;
  // Room for the general routines' points.
  TIntersectionList found;
  // Each plain straight is read once for its two corners: as corner i's own line, and then as
  // the previous line of corner i + 1.
  TProbedStraight probed[2];
  TProbedStraight *previous = &probed[0], *current = &probed[1];
  // How many points the circle about the corner meets line k at, and the first of them.
  const auto probe = [&](const T2DPoint& corner, std::size_t k, TProbedStraight& read,
                          TIntersectPoint2DStruct& first) __attribute__((always_inline)) {
    CGraphic* line = chain[k];
    if (!lines.Read(k).Plain) {
      ProbeLine(corner, distance, line, found);
      if (!found.empty()) first = found[0];
      return static_cast<int>(found.size());
    }
    if (read.Line != line) ReadProbedStraight(static_cast<CStraight*>(line), lines.Read(k), lines.Rest(k), read);
    return ProbeStraight(corner, distance, read, found, first);
  };
  for (std::size_t i = open ? 1 : 0; i < n; ++i) {
    TCornerCut& cut = cuts.emplace_back();
    const int onPrevious = probe(corners[i], i == 0 ? n - 1 : i - 1, *previous, cut.OnPrevious);
    const int onCurrent = probe(corners[i], i, *current, cut.OnCurrent);
    std::swap(previous, current);
    // One point on each line; two on one of them would make a chamfer along that line.
    if (onPrevious != 1 || onCurrent != 1) {
      cut = TCornerCut{};
      failed[i] = 1;
      ++failures;
      continue;
    }
    cut.Made = true;
  }
  // Chamfers whose cuts overlap on a line would cross each other: the outline would cross
  // itself. The distance is too large for these lines; nothing changes.
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t next = i + 1 < n ? i + 1 : 0;
    if (open && next == 0) break;
    if (cuts[i].Made && cuts[next].Made &&
        CutsOverlap(chain[i], lines.Read(i), lines.Rest(i).Straight, corners[i], cuts[i].OnCurrent,
                    cuts[next].OnPrevious))
      return false;
  }

  // The lines' settings go to the result; the cutting below passes every cut line's own
  // settings through the same record, so a copy is put back before they are applied.
  TMachineSettingsRecord remembered;
  TMachineSettingsRecord* record = group->SaveMachineSettings(false, UndefinedHeight);
  if (record != nullptr) remembered = *record;
  // The groups the lines leave, each with how many lines of the chain it holds: the ones left
  // empty go with the old outline.
  std::vector<CGroup*> formerGroups;
  std::vector<std::size_t> formerCounts;
  std::unordered_map<CGroup*, std::size_t> formerIndex;
  CDrawingPrim* lastParent = nullptr;  // lines mostly come group by group
  std::size_t lastIndex = 0;
  for (std::size_t k = 0; k < n; ++k) {
    CDrawingPrim* parentItem = lines.Rest(k).Group;
    if (parentItem == nullptr) continue;
    if (parentItem != lastParent) {
      auto* parent = ItemCast<CGroup>(parentItem);
      if (parent == nullptr || parent->IsSelectionGroup()) continue;
      lastParent = parentItem;
      const auto [at, added] = formerIndex.try_emplace(parent, formerGroups.size());
      if (added) {
        formerGroups.push_back(parent);
        formerCounts.push_back(0);
      }
      lastIndex = at->second;
    }
    ++formerCounts[lastIndex];
  }

  view->StartUndoTransaction();
  const JoinOpenTransaction oneStep(view);

  std::vector<CGraphic*>& chamfers = store.Chamfers;
  chamfers.reserve(n);
  view->ReserveNewItems(n);
  // The result's box, measured while its lines are at hand: the kept lines' and the chamfers'.
  TMembersBox keptBox, chamfersBox;
  for (std::size_t i = 0; i < n; ++i) {
    if (!cuts[i].Made) continue;
    CStraight* chamfer = view->AddStraight(true, T2DPoint{cuts[i].OnPrevious.X, cuts[i].OnPrevious.Y},
                                           T2DPoint{cuts[i].OnCurrent.X, cuts[i].OnCurrent.Y});
    // Asked here first: tens of thousands of calls that record nothing while undo is off.
    if (view->RecordingOn()) view->UndoRecordObjAdded(chamfer, false);
    chamfers.push_back(chamfer);
    // Its position and delta as AddStraight wrote them.
    const double x = cuts[i].OnPrevious.X, y = cuts[i].OnPrevious.Y;
    chamfersBox.TakeStraight(x, y, cuts[i].OnCurrent.X - x, cuts[i].OnCurrent.Y - y);
  }
  // The cuts on line i: from the corner at its start and from the corner at its end, in the
  // order the corners are taken (so for the last line of a closed chain, its end first).
  const auto cutsOf = [&](std::size_t i, TIntersectPoint2DStruct own[2]) {
    int count = 0;
    if (i + 1 < n) {
      if (cuts[i].Made) own[count++] = cuts[i].OnCurrent;
      if (cuts[i + 1].Made) own[count++] = cuts[i + 1].OnPrevious;
    } else {
      if (cuts[0].Made) own[count++] = cuts[0].OnPrevious;
      if (cuts[i].Made) own[count++] = cuts[i].OnCurrent;
    }
    return count;
  };

  // The corners that were chamfered, for finding the stubs: a piece with an end there. They
  // are hashed by cells of their x and y four times as wide as the reach the bounds below ask
  // about, so that a point asks one cell, now and then two or four, and Within decides among
  // the corners there. Cells are told by their column and row, measured in a hash of about one
  // slot per corner. A corner or point too far out for the cells is asked of every corner.
  constexpr double kCornerCell = 0.0008, kCornerFarthest = 1e12;
  constexpr std::uint32_t kNoCorner = UINT32_MAX;
  std::vector<T2DPoint>& chamfered = store.Chamfered;
  chamfered.reserve(n);
  bool cornersHashed = true;
  for (std::size_t k = 0; k < n; ++k) {
    if (failed[k]) continue;
    chamfered.push_back(corners[k]);
    cornersHashed = cornersHashed && std::fabs(corners[k].x) < kCornerFarthest && std::fabs(corners[k].y) < kCornerFarthest;
  }
  std::size_t cornerSlots = 16;
  while (cornerSlots < chamfered.size()) cornerSlots *= 2;
  // A cell's hash: its low bits tell its slot; more of its low bits, and bits of its high half,
  // its two bits in the map of occupied cells below.
  const auto cornerHash = [](std::int64_t column, std::int64_t row) {
    const std::uint64_t h = static_cast<std::uint64_t>(column) * 0x9E3779B97F4A7C15ull ^
                            static_cast<std::uint64_t>(row) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<std::size_t>(h ^ (h >> 29));
  };
  // The floor of the quotient (values within 1e12, cells within 1e16): whatever its rounding,
  // it never falls as v grows, which is all the bounds below need.
  const auto cornerCell = [](double v) {
    const double q = v * (1.0 / kCornerCell);
    const auto whole = static_cast<std::int64_t>(q);
    return static_cast<double>(whole) > q ? whole - 1 : whole;
  };
  std::vector<std::uint32_t>& cornerHead = store.Head;
  std::vector<std::uint32_t>& cornerNext = store.Next;
  // Sixteen bits for each slot, two set for every cell that holds a corner (one from the low half
  // of its hash, one from the high): both bits of a cell asked about are seldom set unless it
  // holds a corner, and the map (two bytes a corner) stays in the cache where the slots and the
  // corners, asked at random, would not.
  std::vector<std::uint64_t>& occupied = store.Occupied;
  const std::size_t occupiedBits = 16 * cornerSlots;
  const auto marked = [&occupied](std::size_t bit) {
    return (occupied[bit / 64] & (std::uint64_t{1} << (bit % 64))) != 0;
  };
  if (cornersHashed) {
    cornerHead.assign(cornerSlots, kNoCorner);
    cornerNext.assign(chamfered.size(), kNoCorner);
    occupied.assign(occupiedBits / 64, 0);
    for (std::size_t k = chamfered.size(); k-- > 0;) {
      const std::size_t hash = cornerHash(cornerCell(chamfered[k].x), cornerCell(chamfered[k].y));
      const std::size_t slot = hash & (cornerSlots - 1);
      for (const std::size_t bit : {hash & (occupiedBits - 1), (hash >> 32) & (occupiedBits - 1)})
        occupied[bit / 64] |= std::uint64_t{1} << (bit % 64);
      cornerNext[k] = cornerHead[slot];
      cornerHead[slot] = static_cast<std::uint32_t>(k);
    }
  }
  auto atChamferedCorner = [&](const T2DPoint& p) __attribute__((always_inline)) {
    if (!cornersHashed || !(std::fabs(p.x) < kCornerFarthest && std::fabs(p.y) < kCornerFarthest)) {
      for (const T2DPoint& c : chamfered)
        if (Within(p, c)) return true;
      return false;
    }
    // A little beyond the tolerance where the bounds' rounding is far below it (points within
    // 1e6), twice the tolerance farther out; Within decides. The narrower bounds mostly fall in
    // one cell along each axis.
    const double reach = std::fabs(p.x) < 1e6 && std::fabs(p.y) < 1e6 ? 0.00011 : 0.0002;
    const std::int64_t c0 = cornerCell(p.x - reach), c1 = cornerCell(p.x + reach);
    const std::int64_t r0 = cornerCell(p.y - reach), r1 = cornerCell(p.y + reach);
    for (std::int64_t column = c0; column <= c1; ++column)
      for (std::int64_t row = r0; row <= r1; ++row) {
        const std::size_t hash = cornerHash(column, row);
        // A bit of the two clear: no corner in the cell.
        if (!marked(hash & (occupiedBits - 1)) || !marked((hash >> 32) & (occupiedBits - 1))) continue;
        for (std::uint32_t k = cornerHead[hash & (cornerSlots - 1)]; k != kNoCorner; k = cornerNext[k])
          if (Within(p, chamfered[k])) return true;
      }
    return false;
  };

  // The old groups measure their boxes once, when all their lines are cut and gone, not again
  // for every line that leaves them.
  for (CGroup* former : formerGroups) former->BeginUpdate();
  std::vector<CGraphic*>& kept = store.Kept;
  std::vector<CGraphic*>& doomed = store.Doomed;
  // A piece with an end at a chamfered corner is a stub. A straight is cut straight into the
  // pieces that stay: its stubs are never made (they take their idents all the same).
  // The line's own chamfered corners are asked first: most stubs end there.
  const T2DPoint* ownCorners[2] = {nullptr, nullptr};
  const auto atOwnCorner = [&](const T2DPoint& p) {
    return (ownCorners[0] != nullptr && Within(p, *ownCorners[0])) ||
           (ownCorners[1] != nullptr && Within(p, *ownCorners[1]));
  };
  const auto isPiece = [&](const T2DPoint& a, const T2DPoint& b) __attribute__((always_inline)) {
    return !atOwnCorner(a) && !atOwnCorner(b) && !atChamferedCorner(a) && !atChamferedCorner(b);
  };
  const std::function<bool(const T2DPoint&, const T2DPoint&)> notStub = isPiece;
  kept.reserve(2 * n);
  doomed.reserve(n);
  const CStraight fresh(nullptr, -1);
  TMemoryStream paramsBytes;
  // A line's cuts and its pieces' ends; only what each line fills is read (made here once, not
  // cleared again for every line).
  TIntersectPoint2DStruct own[2];
  T2DPoint ends[3][2];
  // Whether lines were cut back since the shape stamp last moved (ShortenInPlace).
  bool stampPending = false;
  const auto moveStamp = [&stampPending]() {
    if (stampPending) MoveShapeStamp();
    stampPending = false;
  };
  // The lines kept so far that are measured (each just after it is cut, or made): a straight cut
  // back in place is measured from its new ends, the rest as the group would read them.
  std::size_t keptMeasured = 0;
  const auto measureKept = [&]() {
    for (; keptMeasured < kept.size(); ++keptMeasured) keptBox.Take(kept[keptMeasured]);
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (keptMeasured < kept.size()) measureKept();
    if (i + kFetchAhead < n) FetchLine(chain[i + kFetchAhead]);
    CGraphic* line = chain[i];
    const int count = cutsOf(i, own);
    if (count == 0) {
      kept.push_back(line);
      continue;
    }
    const std::size_t next = i + 1 < n ? i + 1 : 0;
    ownCorners[0] = failed[i] ? nullptr : &corners[i];
    ownCorners[1] = (open && next == 0) || failed[next] ? nullptr : &corners[next];
    for (int k = 0; k < count; ++k) own[k].Primitive2 = line;
    // The line's own class, read off the object fetched already (the chain's reads lie far back).
    if (typeid(*line) == typeid(CStraight)) {
      auto* straight = static_cast<CStraight*>(line);
      // A straight that keeps one piece of itself is cut back to it in place; one that keeps
      // none goes. Only a line cut into more pieces that stay is split as other lines are.
      if (straight->GetParent() == static_cast<CDrawingViewCallbacks*>(view) && ShortensAsPiece(*straight, fresh)) {
        const int pieces = StraightPieceEnds(straight, count, own, &ends);
        int keptPieces = 0, keptPiece = 0;
        for (int k = 0; k < std::min(pieces, 3); ++k) {
          // The ends as the made piece reads them: its start, and its start plus its delta.
          const T2DPoint from = ends[k][0], to = ends[k][1];
          const T2DPoint start{from.x + 0.0, from.y + 0.0}, end{from.x + (to.x - from.x), from.y + (to.y - from.y)};
          if (isPiece(start, end)) {
            ++keptPieces;
            keptPiece = k;
          }
        }
        if (pieces == 0 || (pieces <= 3 && keptPieces <= 1)) {
          if (pieces > 0 && keptPieces == 1) {
            const bool endsOnly = !view->RecordingOn() || record == nullptr ||
                                  HoldsSettings(*straight, remembered, paramsBytes);
            const T2DPoint from = ends[keptPiece][0], to = ends[keptPiece][1];
            // Without an undo history nothing here asks a group of the lines' shapes: the
            // stamp moves once for a run of lines cut back, before the next line cut otherwise.
            const bool stampLater = !view->RecordingOn();
            ShortenInPlace(*view, straight, from, to, endsOnly, stampLater);
            stampPending = stampPending || stampLater;
            kept.push_back(line);
            keptBox.TakeStraight(from.x, from.y, to.x - from.x, to.y - from.y);
            ++keptMeasured;
            continue;
          }
          (pieces > 0 && keptPieces == 0 ? doomed : kept).push_back(line);
          continue;
        }
      }
      moveStamp();
      const int made = SplitStraightKeeping(*view, straight, count, own, true, notStub, kept);
      if (made >= 0) {
        (made > 0 ? doomed : kept).push_back(line);
        continue;
      }
    }
    moveStamp();
    std::unique_ptr<TListT<CGraphic>> pieces;
    SplitPrimitiveAtPoints(line, count, own, true, pieces, true);
    if (pieces == nullptr || pieces->GetCount() == 0) {
      kept.push_back(line);
      continue;
    }
    doomed.push_back(line);
    for (CGraphic* piece : *pieces) {
      if (notStub(EndOf(piece, 0), EndOf(piece, 1))) kept.push_back(piece);
      else doomed.push_back(piece);
    }
  }
  measureKept();
  moveStamp();
  // Every line of the chain leaves its old group, kept or not: each group's lines leave it from
  // its last member to its first, so that undo, which puts them back in the opposite order,
  // gives the group its members in their old order.
  {
    std::vector<CGraphic*>& leaving = store.Leaving;
    std::unordered_set<CGraphic*> inChain;
    bool allLeave = true;  // every group loses every line of its own
    for (std::size_t k = 0; k < formerGroups.size(); ++k) {
      TListT<CGraphic>& members = formerGroups[k]->GroupObj;
      // A group of the chain's lines alone (a region's) loses all of them.
      const bool all = formerCounts[k] == static_cast<std::size_t>(members.GetCount());
      allLeave = allLeave && all;
      if (!all && inChain.empty()) inChain.insert(chain.begin(), chain.end());
      for (int i = members.GetCount(); i-- > 0;)
        if (all || inChain.count(members[i]) != 0) leaving.push_back(members[i]);
      formerCounts[k] = leaving.size();  // where the group's lines end in the list
    }
    // Groups that lose all their lines empty their lists at once, without a set of the lines
    // to tell the ones that leave.
    const CBulkGroupLeave leave = allLeave ? CBulkGroupLeave(formerGroups) : CBulkGroupLeave(leaving);
    std::size_t from = 0;
    for (std::size_t k = 0; k < formerGroups.size(); ++k) {
      CGroup* parent = formerGroups[k];
      // Nothing to record and the group's lists held: each line is only unlinked, as Detach
      // would unlink it (neither changes while the lines leave).
      const bool unlinkOnly = !view->RecordingOn() && parent->HoldsMembers();
      for (; from < formerCounts[k]; ++from) {
        // The field the line's leaving writes, fetched for writing a few lines ahead.
        if (from + kFetchAhead < leaving.size()) __builtin_prefetch(&leaving[from + kFetchAhead]->Group, 1);
        if (unlinkOnly) parent->ReleaseHeld(leaving[from]);
        else Detach(view, parent, leaving[from]);
      }
    }
  }
  view->DeleteGraphics(doomed);
  for (CGroup* former : formerGroups) former->EndUpdate();
  for (CGroup* former : formerGroups) {
    for (CGroup* g = former; g != nullptr && view->GroupObjList->IndexOf(g) >= 0 && g->IsEmpty();) {
      CGroup* parent = g->GetParentGroup();
      view->DeleteItem(g);
      g = parent != nullptr && !parent->IsSelectionGroup() ? parent : nullptr;
    }
  }
  view->ftmpGroup->Clear();
  view->ftmpGroup->BeginUpdate();
  for (std::vector<CGraphic*>* list : {&kept, &chamfers}) {
    view->ftmpGroup->InsertObjs(*list);
    // Without an undo history nothing is recorded, and recording stays off meanwhile.
    if (!view->RecordingOn()) continue;
    for (CGraphic* line : *list)
      if (view->RecordingOn()) view->UndoRecordGroupMembership(line, false);
  }
  keptBox.Then(chamfersBox);
  EndUpdateMeasured(*view->ftmpGroup, keptBox);
  if (CGroup* result = view->GroupSelection()) {
    view->UndoRecordGroupAdded(result, false);
    if (record != nullptr) {
      *record = remembered;
      result->RestoreMachineSettings(false);
    }
  }
  view->NotifyChangeNow();
  if (failedCorners != nullptr) *failedCorners = failures;
  return !chamfers.empty() || !kept.empty();
}
