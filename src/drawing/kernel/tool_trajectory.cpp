#include "drawing/kernel/tool_trajectory.h"

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <utility>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/first_places.h"
#include "drawing/kernel/group_assistant.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/kernel/polygon_from_items.h"
#include "drawing/kernel/spline_arcs.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_group.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "geometry/point_cells.h"
#include "geometry/polygon.h"
#include "geometry/spatial_index.h"
#include "geometry/tool_path.h"

namespace {

constexpr double kMinToolRadius = 0.0001;
constexpr double kMaxToolRadius = 1000.0;

bool IsExactly(CDrawingPrim* item, const char* className) {
  return item != nullptr && std::strcmp(item->ClassName(), className) == 0;
}

// Switches the view's undo recording off for work that leaves nothing behind.
class UnrecordedWork {
public:
  explicit UnrecordedWork(CDrawingContainer* view) : view_(view), saved_(view->UndoSuspended) {
    view_->UndoSuspended = true;
  }
  ~UnrecordedWork() { view_->UndoSuspended = saved_; }
  UnrecordedWork(const UnrecordedWork&) = delete;
  UnrecordedWork& operator=(const UnrecordedWork&) = delete;

private:
  CDrawingContainer* view_;
  bool saved_;
};

// The build's one undo transaction. Unless the build is kept, everything recorded in it is
// played back and dropped when the build ends, so that a refused or failed build leaves
// neither a change nor an undo entry behind.
class BuildTransaction {
public:
  explicit BuildTransaction(CDrawingContainer* view) : view_(view), recording_(view->RecordingOn()) {
    if (!recording_) return;
    start_ = view_->UndoList->GetCount();
    view_->StartUndoTransaction();
  }
  ~BuildTransaction() {
    if (!recording_ || Kept) return;
    try {
      TUndoStuctTypeList& list = *view_->UndoList;
      if (list.GetCount() > start_ + 1) {
        TUndoStuctTypeList discarded(true);
        view_->ReplayUndoTransaction(&list, &discarded);
      }
      while (list.GetCount() > start_) {
        UndoStuctType* entry = list[list.GetCount() - 1];
        list.Delete(list.GetCount() - 1);
        if (list.OwnsItems) delete entry;
      }
    } catch (...) {
      // Leaving the build already; the view keeps what the playback could not take back.
    }
  }
  BuildTransaction(const BuildTransaction&) = delete;
  BuildTransaction& operator=(const BuildTransaction&) = delete;

  bool Kept = false;

private:
  CDrawingContainer* view_;
  bool recording_;
  int start_ = 0;
};

// Deletes a working duplicate of a region; the copy was never recorded, and neither is its
// deletion.
void DeleteDuplicate(CDrawingContainer* view, CDrawingPrim* duplicate) {
  if (duplicate == nullptr) return;
  UnrecordedWork quiet(view);
  if (auto* machine = dynamic_cast<CMachineDrawingContainer*>(view)) {
    machine->DeleteRegionGroup(duplicate);
  } else {
    if (auto* group = dynamic_cast<CGroup*>(duplicate)) group->DeleteContents(true);
    view->DeleteItem(duplicate);
  }
}

// Deletes the working duplicate of the region however the build ends.
class DuplicateGuard {
public:
  DuplicateGuard(CDrawingContainer* view, CDrawingPrim* duplicate) : view_(view), duplicate_(duplicate) {}
  ~DuplicateGuard() { DeleteDuplicate(view_, duplicate_); }
  DuplicateGuard(const DuplicateGuard&) = delete;
  DuplicateGuard& operator=(const DuplicateGuard&) = delete;

private:
  CDrawingContainer* view_;
  CDrawingPrim* duplicate_;
};

CDrawingContainer* ViewOf(CDrawingPrim* item) {
  if (auto* group = dynamic_cast<CGroup*>(item)) return group->GetView();
  return dynamic_cast<CDrawingContainer*>(item->GetParent());
}

TToolPathPiece PieceOf(CGraphic* line) {
  if (auto* arc = ItemCast<CArc>(line))
    return TToolPathPiece::Arc(arc->PositionX, arc->PositionY, arc->Radius, arc->GetStartAngle(),
                               arc->GetDeltaAngle());
  if (typeid(*line) == typeid(CStraight)) {
    // Its ends read off its fields, as its key points give them.
    const auto* straight = static_cast<const CStraight*>(line);
    const T2DPoint a = StraightEnd(straight, spFIRSTPOINT), b = StraightEnd(straight, spSECONDPOINT);
    return TToolPathPiece::Straight(a.x, a.y, b.x, b.y);
  }
  double x0, y0, x1, y1;
  GetPrimEndPoints(line, x0, y0, x1, y1);
  return TToolPathPiece::Straight(x0, y0, x1, y1);
}

// Whether some straight of a run ends off the next straight's start (the last one's next: the
// first) by more than an outline's joints allow: only then are the run's lines worth reading as
// an open chain. Most runs close at every joint; the arcs' ends, which cost their trigonometry,
// are not looked at.
bool LeavesGap(const TToolPathRun& run) {
  if (run.size() < 3) return false;
  const TToolPathPiece* last = &run.back().Piece;
  for (const TToolPathSegment& segment : run) {
    const TToolPathPiece& p = segment.Piece;
    if (!p.IsArc && !last->IsArc && (std::fabs(p.X0 - last->X1) > 0.0011 || std::fabs(p.Y0 - last->Y1) > 0.0011))
      return true;
    last = &p;
  }
  return false;
}

// The clean-up drops lines shorter than 0.04 and snaps ends nearer than that: a run whose box is
// not three such lengths across (the centre's loop in a pocket whose corners are a hair wider than
// the tool) it would rebuild from snaps alone, leaving arcs that turn the long way round and ends
// apart. Such a run is kept as the walk made it, its ends joined by straights where the walk left
// them apart: its arcs lie on the offsets of the contour's arcs, which in so small a loop are
// the whole room the tool has, and a straight between two of their points stays within it.
// False for a run of any other size (bridged is then left alone).
bool BridgeTinyRun(const TToolPathRun& run, TToolPathRun& bridged) {
  constexpr double kTinyRun = 0.12;
  constexpr double kJoint = 0.0011;
  if (run.size() < 3) return false;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  const auto take = [&](double x, double y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  };
  for (const TToolPathSegment& segment : run) {
    const TToolPathPiece& p = segment.Piece;
    if (p.IsArc) {
      take(p.Cx - p.R, p.Cy - p.R);
      take(p.Cx + p.R, p.Cy + p.R);
    } else {
      take(p.X0, p.Y0);
      take(p.X1, p.Y1);
    }
  }
  if (x1 - x0 >= kTinyRun || y1 - y0 >= kTinyRun) return false;
  const auto endOf = [](const TToolPathSegment& segment, bool last) {
    T2DPoint e{0.0, 0.0};
    segment.Piece.EndPoint(last != segment.Backward ? 1 : 0, e.x, e.y);
    return e;
  };
  bridged.clear();
  T2DPoint previous = endOf(run.back(), true);
  for (const TToolPathSegment& segment : run) {
    const T2DPoint start = endOf(segment, false);
    if (std::fabs(start.x - previous.x) > kJoint || std::fabs(start.y - previous.y) > kJoint) {
      TToolPathSegment link;
      link.Piece = TToolPathPiece::Straight(previous.x, previous.y, start.x, start.y);
      bridged.push_back(link);
    }
    bridged.push_back(segment);
    previous = endOf(segment, true);
  }
  return true;
}

// Orders pieces end to end (ends within 0.001 meet); false when they do not form one chain.
// With the pieces before it placed, each next piece is the first unused one when an end of it
// meets the far end of the last (the first piece may face the other way).
bool ChainPieces(std::vector<TToolPathPiece>& pieces, std::vector<CGraphic*>& sources) {
  const std::size_t n = pieces.size();
  // Pieces stored end to end already (as most outlines are, some of them turned) are what the
  // search below would make of them: told first, without the search's tables.
  {
    bool inOrder = true;
    double ex, ey;
    pieces[0].EndPoint(1, ex, ey);
    for (std::size_t i = 1; i < n && inOrder; ++i) {
      double x0, y0, x1, y1;
      pieces[i].EndPoint(0, x0, y0);
      pieces[i].EndPoint(1, x1, y1);
      if (std::fabs(x0 - ex) <= 0.001 && std::fabs(y0 - ey) <= 0.001) {
        ex = x1;
        ey = y1;
      } else if (std::fabs(x1 - ex) <= 0.001 && std::fabs(y1 - ey) <= 0.001) {
        ex = x0;
        ey = y0;
      } else {
        inOrder = false;
      }
    }
    if (inOrder) return true;
  }
  // End e of piece i at 2i + e.
  std::vector<T2DPoint> ends(2 * n);
  for (std::size_t i = 0; i < n; ++i)
    for (int e = 0; e < 2; ++e) {
      T2DPoint& p = ends[2 * i + static_cast<std::size_t>(e)];
      pieces[i].EndPoint(e, p.x, p.y);
    }
  std::vector<char> used(n, 0);
  std::vector<std::size_t> order{0};
  order.reserve(n);
  used[0] = 1;
  // The lowest piece not placed yet: when an end of it meets, no other piece can come first
  // (the run of pieces stored end to end before the first out of order is placed by it alone).
  std::size_t lowest = 1;
  // The pieces' ends in cells, made when some piece is out of order.
  std::unique_ptr<CPointCells> cells;
  double ex = ends[1].x, ey = ends[1].y, sx = ends[0].x, sy = ends[0].y;
  bool headTried = false;
  // The end of piece i that meets (ex, ey), or -1.
  auto meets = [&](std::size_t i) {
    for (int e = 0; e < 2; ++e) {
      const T2DPoint& p = ends[2 * i + static_cast<std::size_t>(e)];
      if (std::fabs(p.x - ex) <= 0.001 && std::fabs(p.y - ey) <= 0.001) return e;
    }
    return -1;
  };
  while (order.size() < n) {
    while (lowest < n && used[lowest] != 0) ++lowest;
    // The first piece left with an end that meets, and its far end.
    std::size_t found = n;
    int end = lowest < n ? meets(lowest) : -1;
    if (end >= 0) {
      found = lowest;
    } else if (SpatialIndexingEnabled()) {
      if (cells == nullptr) {
        cells = std::make_unique<CPointCells>(0.004);
        cells->Reserve(2 * n);
        for (const T2DPoint& p : ends) cells->Add(p);
      }
      cells->ForNear(T2DPoint{ex, ey}, 0.001, [&](int id) {
        const auto i = static_cast<std::size_t>(id / 2);
        if (i >= found || used[i] != 0) return;
        const int e = meets(i);
        if (e < 0) return;
        found = i;
        end = e;
      });
    } else {
      for (std::size_t i = lowest + 1; i < n && found == n; ++i) {
        if (used[i] != 0) continue;
        end = meets(i);
        if (end >= 0) found = i;
      }
    }
    if (found == n) {
      // The first piece may face the other way.
      if (headTried || order.size() != 1) return false;
      headTried = true;
      std::swap(ex, sx);
      std::swap(ey, sy);
      continue;
    }
    ex = ends[2 * found + static_cast<std::size_t>(1 - end)].x;
    ey = ends[2 * found + static_cast<std::size_t>(1 - end)].y;
    used[found] = 1;
    order.push_back(found);
  }
  bool inOrder = true;
  for (std::size_t k = 0; k < n && inOrder; ++k) inOrder = order[k] == k;
  if (inOrder) return true;
  std::vector<TToolPathPiece> chained;
  std::vector<CGraphic*> chainedSources;
  chained.reserve(n);
  chainedSources.reserve(n);
  for (std::size_t i : order) {
    chained.push_back(pieces[i]);
    chainedSources.push_back(sources[i]);
  }
  pieces.swap(chained);
  sources.swap(chainedSources);
  return true;
}

// A working copy of a group of plain lines, each line made again from its geometry: the build
// needs only their shapes (the settings it gives the copy itself), and a copy through the
// group's stream costs many times more. Null for anything else (nested groups, splines, texts,
// lines with a transformation pending), which the stream copies. exact tells whether every line
// came out with the very numbers of its original (a straight's end is remade from its start and
// length, which may round).
CDrawingPrim* DuplicateLines(CDrawingContainer* view, CDrawingPrim* region, bool& exact) {
  exact = false;
  auto* group = dynamic_cast<CGroup*>(region);
  if (group == nullptr || group->GetGroupCount() != 0 || group->GetObjCount() == 0) return nullptr;
  // Each line's class, told once by its name (thousands of casts would cost more than the copies).
  enum : std::uint8_t { kStraight, kArc, kCircle };
  std::vector<std::uint8_t> kinds(static_cast<std::size_t>(group->GetObjCount()));
  for (int i = 0; i < group->GetObjCount(); ++i) {
    CGraphic* p = group->GetObj(i);
    if (p == nullptr) return nullptr;
    const char* name = p->ClassName();
    std::uint8_t& kind = kinds[static_cast<std::size_t>(i)];
    if (std::strcmp(name, "CStraight") == 0) kind = kStraight;
    else if (std::strcmp(name, "CArc") == 0) kind = kArc;
    else if (std::strcmp(name, "CCircle") == 0) kind = kCircle;
    else return nullptr;
    if (p->Angle != 0.0 || p->ScaleX != 1.0 || p->ScaleY != 1.0) return nullptr;
  }
  std::vector<CGraphic*> copies;
  copies.reserve(static_cast<std::size_t>(group->GetObjCount()));
  bool same = true;
  for (int i = 0; i < group->GetObjCount(); ++i) {
    CGraphic* p = group->GetObj(i);
    const std::uint8_t kind = kinds[static_cast<std::size_t>(i)];
    CGraphic* copy = nullptr;
    if (kind == kArc) {
      auto* arc = static_cast<CArc*>(p);
      auto* made = view->AddArc(true, T2DPoint{arc->PositionX, arc->PositionY}, arc->Radius, arc->StartAngle,
                                arc->DeltaAngle);
      same = same && made->StartAngle == arc->StartAngle && made->DeltaAngle == arc->DeltaAngle;
      copy = made;
    } else if (kind == kCircle) {
      auto* circle = static_cast<CCircle*>(p);
      copy = view->AddCircle(true, T2DPoint{circle->PositionX, circle->PositionY}, circle->Radius);
    } else {
      auto* straight = static_cast<CStraight*>(p);
      auto* made = view->AddStraight(true, T2DPoint{straight->PositionX, straight->PositionY},
                                     T2DPoint{straight->PositionX + straight->DeltaX, straight->PositionY + straight->DeltaY});
      same = same && made->DeltaX == straight->DeltaX && made->DeltaY == straight->DeltaY;
      copy = made;
    }
    copy->Reversed = p->Reversed;
    copy->DirectionReversed = p->DirectionReversed;
    same = same && copy->PositionX == p->PositionX && copy->PositionY == p->PositionY && copy->Angle == p->Angle &&
           copy->ScaleX == p->ScaleX && copy->ScaleY == p->ScaleY;
    if (kind != kStraight) same = same && static_cast<CCircular*>(copy)->Radius == static_cast<CCircular*>(p)->Radius;
    copies.push_back(copy);
  }
  CGroup* copyGroup = view->NewGroupFromItems(copies.data(), static_cast<int>(copies.size()));
  exact = same && copyGroup != nullptr && copyGroup->ApproximationStep == group->ApproximationStep;
  return copyGroup;
}

// Whether a polygon was made with the settings a new group's polygon gets.
bool IsFreshPolygon(const CPolygon* polygon) {
  static const CPolygon kFresh;
  return polygon != nullptr && !polygon->LimitSegments && polygon->MinSegments == kFresh.MinSegments &&
         polygon->SegmentTarget == kFresh.SegmentTarget;
}

// A group's lines as the tests below read them: each line's ends (as the clean-up reads them).
// False unless the group holds three or more untransformed straights and arcs of their exact
// classes, none shorter than the clean-up's 0.04, no needle-thin arc, whose working copy
// (DuplicateLines) comes out exact.
bool ReadPlainRing(CGroup* group, std::vector<std::array<T2DPoint, 2>>& ends) {
  if (group == nullptr || group->GetGroupCount() != 0 || group->ApproximationStep != -1.0) return false;
  const int n = group->GetObjCount();
  if (n < 3 || group->GetItemsCount() != n) return false;
  constexpr double kSnap = 0.04;
  ends.resize(static_cast<std::size_t>(n));
  // The lines read off the group's list, as GetObj reads them; GetItem, which reads them off it
  // too in the group classes that keep CGroup's, is asked in the others.
  const std::type_info& groupType = typeid(*group);
  const bool listedItems = groupType == typeid(CGroup) || groupType == typeid(CMachineGroup);
  CGraphic* const* lines = group->GroupObj.begin();
  for (int i = 0; i < n; ++i) {
    CGraphic* p = lines[i];
    if (p == nullptr || (!listedItems && group->GetItem(i) != p)) return false;
    if (p->Angle != 0.0 || p->ScaleX != 1.0 || p->ScaleY != 1.0) return false;
    // The exact classes only (a class of their own derived from them is left to the copy).
    const std::type_info& type = typeid(*p);
    const bool straight = type == typeid(CStraight);
    if (straight) {
      const auto* line = static_cast<CStraight*>(p);
      // The copy's end is remade from the start and the length: it must give the same length.
      if ((line->PositionX + line->DeltaX) - line->PositionX != line->DeltaX ||
          (line->PositionY + line->DeltaY) - line->PositionY != line->DeltaY)
        return false;
    } else if (type == typeid(CArc)) {
      auto* arc = static_cast<CArc*>(p);
      if (::NormalizeAngle(arc->StartAngle) != arc->StartAngle) return false;
      if (arc->GetLineLength() < arc->Radius * (1.0 / 90.0)) return false;
    } else {
      return false;
    }
    if (static_cast<CLine*>(p)->GetLineLength() < kSnap - 1e-9) return false;
    for (int e = 0; e < 2; ++e) {
      T2DPoint& end = ends[static_cast<std::size_t>(i)][static_cast<std::size_t>(e)];
      // A straight's ends read off its fields, as its key points give them.
      if (straight) {
        end = StraightEnd(static_cast<CStraight*>(p), e);
        if (!IsDefinedPoint(end)) return false;
      } else if (!CGraphic::GetDefinedEndPoint(p, e, end)) {
        return false;
      }
    }
  }
  return true;
}

// The joints a settled ring (below) may have: far below anything the clean-up or an outline
// tells apart.
constexpr double kNearJoint = 1e-6;

// Whether lines read by ReadPlainRing are stored end to end: each pair of neighbours (the last
// and the first too) sharing one end, their ends within kNearJoint of each other, and lying
// farther than the clean-up's 0.04 apart at their other pairs of ends; the first line's ends
// farther than that from every other line's but its neighbours'. tight: whether the ends of
// every joint lie within 1e-10 of each other.
bool StoredEndToEnd(const std::vector<std::array<T2DPoint, 2>>& ends, bool& tight) {
  constexpr double kSnap = 0.04;
  constexpr double kTight = 1e-10;
  bool wide = false;
  // How two ends lie: within kNearJoint of each other (a joint; wide set where it is wider than
  // kTight), farther than the snap apart, or between (or not to be told: not a number). The
  // hypot, rounded faithfully, is never below the larger difference, nor above 0.99 times a
  // bound that both differences keep within 0.7 times: the differences tell most pairs of ends
  // without it.
  enum TLie { kJoint, kBetween, kApart };
  auto lie = [&wide](const T2DPoint& a, const T2DPoint& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    const double ax = std::fabs(dx), ay = std::fabs(dy);
    if (ax > 2.0 * kSnap || ay > 2.0 * kSnap) return kApart;
    if ((ax > kSnap && ay == ay) || (ay > kSnap && ax == ax)) return kApart;
    if (ax <= 0.7 * kNearJoint && ay <= 0.7 * kNearJoint) {
      if (ax > kTight || ay > kTight) wide = true;
      else if (!(ax <= 0.7 * kTight && ay <= 0.7 * kTight) && std::hypot(dx, dy) > kTight) wide = true;
      return kJoint;
    }
    const double d = std::hypot(dx, dy);
    if (d <= kNearJoint) {
      if (d > kTight) wide = true;
      return kJoint;
    }
    return d > kSnap ? kApart : kBetween;
  };
  // Lines a and b share one end and lie farther than the snap apart at every other pair of ends.
  auto neighbours = [&](const std::array<T2DPoint, 2>& a, const std::array<T2DPoint, 2>& b) {
    int shared = 0;
    for (int e = 0; e < 2; ++e) {
      for (int f = 0; f < 2; ++f) {
        const TLie l = lie(a[static_cast<std::size_t>(e)], b[static_cast<std::size_t>(f)]);
        if (l == kJoint) ++shared;
        else if (l == kBetween) return false;
      }
    }
    return shared == 1;
  };
  // Lines a and b farther than the snap apart at every pair of ends.
  auto apart = [&](std::size_t a, std::size_t b) {
    for (const T2DPoint& p : ends[a])
      for (const T2DPoint& q : ends[b])
        if (lie(p, q) != kApart) return false;
    return true;
  };
  const std::size_t count = ends.size();
  for (std::size_t i = 0; i + 1 < count; ++i)
    if (!neighbours(ends[i], ends[i + 1])) return false;
  if (!neighbours(ends[count - 1], ends[0])) return false;
  for (std::size_t k = 2; k + 1 < count; ++k)
    if (!apart(0, k)) return false;
  tight = !wide;
  return true;
}

// A region's lines read once for the build's tests: their ends as ReadPlainRing reads them,
// stored end to end, Tight where every joint is 1e-10 wide at most.
struct TRingLines {
  std::vector<std::array<T2DPoint, 2>> Ends;
  bool Tight = false;
};

bool ReadRing(CDrawingPrim* region, TRingLines& ring) {
  return ReadPlainRing(dynamic_cast<CGroup*>(region), ring.Ends) &&
         StoredEndToEnd(ring.Ends, ring.Tight);
}

// Whether a working copy of the group (DuplicateLines) would come out exact and the clean-up
// (RepairGroupContour(copy, true, 0.5)) would leave it as it is, so that the build may read the
// group's own lines instead of copying, cleaning and deleting thousands of them. Told from the
// lines alone, for the common case: three or more untransformed straights and arcs stored end to
// end (each pair of neighbours, the last and the first too, sharing an end within 1e-10), none
// shorter than the clean-up's 0.04, no needle-thin arc, no line end within 0.04 of another but
// the shared ones. Then the clean-up removes nothing, its scan joins each line to the next one
// before any other (the first line to its two neighbours, nothing else near its ends) and moves
// no end, and bridges nothing. Anything else is left to the copy.
bool CleanAsItIs(CDrawingPrim* region) {
  // Lines stored end to end whose joints are 1e-10 wide at most: the same pairs of ends lie
  // within 1e-10 and farther than the snap apart as the test at 1e-10 tells.
  TRingLines ring;
  return ReadRing(region, ring) && ring.Tight;
}

// std::fmax as the library answers it, without the call: the larger of two numbers (the second
// of two equal ones), a number before one that is not.
double Larger(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a > b ? a : b;
}

// A ring of lines stored end to end whose clean-up would do nothing but pull the ends of some
// joints together: the lines as the clean-up leaves them, told without a copy.
struct TSettledRing {
  // The lines' pieces, as PieceOf reads the cleaned copy's, in the region's order.
  std::vector<TToolPathPiece> Pieces;
  // How far the outline's area after the clean-up may lie from the area before it.
  double Slack = 0.0;
};

// Reads the ring as RepairGroupContour(copy, true, 0.5) would leave an exact working copy of it,
// where that clean-up only moves line ends at joints: lines as CleanAsItIs asks, but for shared
// ends up to kNearJoint apart, each line meeting its two neighbours at its two different ends.
// The clean-up's scan then joins each line to the next before any other (the first line to the
// second, then to the last): at a joint whose ends lie more than 1e-10 apart, it moves the
// earlier line's end onto the later line's (the first line's, onto the last line's), reading the
// ends as they were before the line's own scan. The ends move with the sums CStraight's and
// CArc's SetKeyPoint move them with; an arc's end lands within the joint of the straight's,
// which then stays. Nothing is bridged after. lines is the region's, read by ReadRing.
bool SettleRing(CDrawingPrim* region, const TRingLines& lines, TSettledRing& ring) {
  auto* group = static_cast<CGroup*>(region);
  const std::vector<std::array<T2DPoint, 2>>& ends = lines.Ends;
  // The group's lines, one for each entry of ends, read off its list as GetObj reads them.
  CGraphic* const* members = group->GroupObj.begin();
  // Which lines are straights (the others: arcs, as ReadPlainRing lets through).
  std::vector<char> straights(ends.size());
  for (std::size_t i = 0; i < ends.size(); ++i) straights[i] = typeid(*members[i]) == typeid(CStraight) ? 1 : 0;
  const std::size_t n = ends.size();
  // Which end of line i meets line i + 1 (the last line's: the first), and which end of line
  // i + 1 it meets (times 2, added): the one pair of their ends within the joint (the others lie
  // farther than the snap apart).
  std::vector<int> meets(n, -1);
  for (std::size_t i = 0; i < n; ++i)
    for (int e = 0; e < 2; ++e)
      for (int f = 0; f < 2; ++f) {
        const T2DPoint &p = ends[i][static_cast<std::size_t>(e)], &q = ends[(i + 1) % n][static_cast<std::size_t>(f)];
        if (std::fabs(p.x - q.x) <= kNearJoint && std::fabs(p.y - q.y) <= kNearJoint) meets[i] = e + 2 * f;
      }
  // Each line meets its neighbours at two different ends (ends[i][toNext[i]] meets line i + 1).
  for (std::size_t i = 0; i < n; ++i) {
    if (meets[i] < 0) return false;
    const int toNext = meets[i] % 2, fromPrevious = meets[(i + n - 1) % n] / 2;
    if (toNext == fromPrevious) return false;
  }
  // A line's fields, moved as the clean-up moves them (CStraight::SetKeyPoint's and
  // CArc::SetKeyPoint's sums).
  struct TFields {
    double Px = 0.0, Py = 0.0, Dx = 0.0, Dy = 0.0, R = 0.0, Start = 0.0, Sweep = 0.0;
    bool Reversed = false, Moved = false;
  };
  std::vector<TFields> fields(n);
  double reach = 0.0, perimeter = 0.0, longest = 0.0, widest = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    CGraphic* p = members[i];
    const double length = static_cast<CLine*>(p)->GetLineLength();
    perimeter += length;
    longest = Larger(longest, length);
    for (const T2DPoint& e : ends[i]) widest = Larger(widest, Larger(std::fabs(e.x), std::fabs(e.y)));
    TFields& f = fields[i];
    f.Reversed = p->Reversed;
    if (straights[i] != 0) {
      const auto* line = static_cast<const CStraight*>(p);
      f.Px = line->PositionX;
      f.Py = line->PositionY;
      f.Dx = line->DeltaX;
      f.Dy = line->DeltaY;
    } else {
      const auto* arc = static_cast<const CArc*>(p);
      f.Px = arc->PositionX;
      f.Py = arc->PositionY;
      f.R = arc->Radius;
      f.Start = arc->GetStartAngle();
      f.Sweep = arc->GetDeltaAngle();
      // The copy could not be made of an arc its sweep refuses.
      if (!(f.Sweep >= 0.0 && f.Sweep <= kTwoPi)) return false;
    }
  }
  // Line i's end (0 or 1) onto target, where the clean-up would move it.
  auto pull = [&](std::size_t i, int end, const T2DPoint& target) {
    const T2DPoint& own = ends[i][static_cast<std::size_t>(end)];
    const T2DPoint& other = ends[i][static_cast<std::size_t>(1 - end)];
    const double dx = own.x - target.x, dy = own.y - target.y;
    const double d = dx == 0.0 && dy == 0.0 ? 0.0 : std::hypot(dx, dy);
    if (!(d > 1e-10)) return;
    if (std::fabs(target.x - other.x) <= 0.0001 && std::fabs(target.y - other.y) <= 0.0001) return;
    reach = Larger(reach, d);
    TFields& f = fields[i];
    f.Moved = true;
    const bool second = (end == 1) != f.Reversed;
    if (straights[i] != 0) {
      if (second) {
        f.Dx = target.x - f.Px;
        f.Dy = target.y - f.Py;
      } else {
        const double endX = f.Px + f.Dx, endY = f.Py + f.Dy;
        f.Px = target.x;
        f.Py = target.y;
        f.Dx = endX - target.x;
        f.Dy = endY - target.y;
      }
      return;
    }
    double t = 0.0, length = 0.0;
    CartesianToPolar(target.x - f.Px, target.y - f.Py, t, length);
    if (second) {
      f.Sweep = ::NormalizeAngle(t - f.Start);
    } else {
      f.Sweep = ::NormalizeAngle(f.Sweep - t + f.Start);
      f.Start = ::NormalizeAngle(t);
    }
  };
  for (std::size_t i = 0; i + 1 < n; ++i) {
    pull(i, meets[i] % 2, ends[i + 1][static_cast<std::size_t>(meets[i] / 2)]);
    if (i == 0) pull(0, meets[n - 1] / 2, ends[n - 1][static_cast<std::size_t>(meets[n - 1] % 2)]);
  }
  ring.Pieces.clear();
  ring.Pieces.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TFields& f = fields[i];
    if (straights[i] == 0) {
      ring.Pieces.push_back(TToolPathPiece::Arc(f.Px, f.Py, f.R, f.Start, f.Sweep));
      if (!f.Moved) continue;
      // A moved arc's ends stay where they were but for the pull (its sweep may not turn over
      // the full circle); the clean-up then has no straight come to it either.
      for (int e = 0; e < 2; ++e) {
        double x = 0.0, y = 0.0;
        ring.Pieces.back().EndPoint(f.Reversed ? 1 - e : e, x, y);
        const T2DPoint& was = ends[i][static_cast<std::size_t>(e)];
        if (!(std::fabs(x - was.x) <= 1e-5 && std::fabs(y - was.y) <= 1e-5)) return false;
      }
      continue;
    }
    // StraightEnd of the moved fields.
    const T2DPoint a{f.Px + (f.Reversed ? f.Dx : 0.0), f.Py + (f.Reversed ? f.Dy : 0.0)};
    const T2DPoint b{f.Px + (f.Reversed ? 0.0 : f.Dx), f.Py + (f.Reversed ? 0.0 : f.Dy)};
    ring.Pieces.push_back(TToolPathPiece::Straight(a.x, a.y, b.x, b.y));
  }
  // An outline's points move with the ends, by reach and a float's rounding at most, and a
  // point the outline drops as redundant (a slope off by 1e-4 at most) may be dropped on one
  // side and not the other; the sums round too.
  const double shift = reach + widest * 1.2e-7 + 1e-12;
  ring.Slack = 4.0 * shift * perimeter + static_cast<double>(n) * shift * shift + 1e-3 * perimeter * longest +
               1e-9 * static_cast<double>(n) * (widest * widest + 1.0);
  return true;
}

// The area of the outline an exact working copy of the region would have before its clean-up,
// where it comes out true: the region's own where that is made as the copy's would be, else one
// built on a scratch polygon as OutlineCloses(copy, &area) builds it. Nothing otherwise.
std::optional<double> CopyOutlineArea(CDrawingPrim* region) {
  std::lock_guard<std::recursive_mutex> lock(ItemOutlineLock());
  CPolygon* own = region->Polygon.get();
  if (own != nullptr && !region->PolygonStale && !region->IsGeometryChanged() && IsFreshPolygon(own) &&
      own->Step == (region->ApproximationStep == -1.0 ? 1.0 : region->ApproximationStep)) {
    if (region->FictPolygon) return std::nullopt;
    own->UpdateProperties();
    return own->Area;
  }
  thread_local CPolygon scratch;
  // A new copy has no polygon: its outline takes a new one's settings.
  scratch.LimitSegments = false;
  scratch.SegmentTarget = 0;
  scratch.MinSegments = 0;
  scratch.Step = region->ApproximationStep == -1.0 ? 1.0 : region->ApproximationStep;
  if (BuildFromGroup(scratch, region, true) != 0) return std::nullopt;
  scratch.UpdateProperties();
  return scratch.Area;
}

// The area of the outline of region's working copy after its clean-up, made and deleted here;
// the view's idents are left as they were, as when the build takes a copy made before.
double CleanedCopyArea(CDrawingContainer* view, CDrawingPrim* region) {
  const std::int32_t objIdent = view->NextObjIdent, groupIdent = view->NextGroupIdent;
  double area = 0.0;
  {
    UnrecordedWork quiet(view);
    bool exact = false;
    CDrawingPrim* copy = DuplicateLines(view, region, exact);
    if (copy == nullptr) copy = region->Duplicate();
    DuplicateGuard guard(view, copy);
    copy->RestoreMachineSettings(false);
    if (auto* group = dynamic_cast<CGroup*>(copy)) RepairGroupContour(group, true, 0.5);
    std::lock_guard<std::recursive_mutex> lock(ItemOutlineLock());
    CPolygon* polygon = copy->GetPolygon();
    polygon->UpdateProperties();
    area = polygon->Area;
  }
  view->NextObjIdent = objIdent;
  view->NextGroupIdent = groupIdent;
  return area;
}

// Whether the item's outline polygon comes out true (not the box that stands for an outline
// that is open or crosses itself), without making the item's polygon where it is not made yet:
// the outline is built on a scratch polygon instead and the item's own is left for whoever asks
// for it. The verdict rests on how the lines meet alone, so that one chord per line serves it;
// with area given, the scratch polygon is made as the item's would be, points and all, and
// area is its area (unless the item's polygon was made already: then area is left alone). The
// change test runs first, as asking for the polygon runs it. A "no" makes the item's polygon,
// as asking for it would have.
bool OutlineCloses(CDrawingPrim* item, std::optional<double>* area = nullptr) {
  std::lock_guard<std::recursive_mutex> lock(ItemOutlineLock());
  if (item->IsGeometryChanged()) item->MarkChanged();
  const bool made = item->Polygon != nullptr && !item->PolygonStale;
  // A lone member may be a circle, whose outline takes a random start: only the item's own
  // build may draw it.
  if (!made && ItemCast<CGraphic>(item) == nullptr && item->GetItemsCount() >= 2) {
    thread_local CPolygon scratch;
    if (area != nullptr) {
      // The settings the item's polygon is built with (a new one's unless it has one).
      const CPolygon* own = item->Polygon.get();
      scratch.LimitSegments = own != nullptr && own->LimitSegments;
      scratch.SegmentTarget = own != nullptr ? own->SegmentTarget : 0;
      scratch.MinSegments = own != nullptr ? own->MinSegments : 0;
      scratch.Step = item->ApproximationStep == -1.0 ? 1.0 : item->ApproximationStep;
    } else {
      scratch.SegmentTarget = 1;
    }
    if (BuildFromGroup(scratch, item, true) == 0) {
      if (area != nullptr) {
        scratch.UpdateProperties();
        *area = scratch.Area;
      }
      return true;
    }
  }
  item->GetPolygon();
  return !item->FictPolygon;
}

// What OutlineCloses(copy, &area) tells of an exact working copy of the region, read off the
// region's own polygon where that is made already, fresh, with the settings the copy's outline
// would be built with: the same lines give the same outline. False, nothing told, where the
// region's polygon cannot serve; the region is left as it is then. The copy's change test runs
// before its polygon is looked at, as there.
bool ExactCopyOutlineCloses(CDrawingPrim* region, CDrawingPrim* copy, bool& closes, std::optional<double>& area) {
  std::lock_guard<std::recursive_mutex> lock(ItemOutlineLock());
  CPolygon* own = region->Polygon.get();
  if (own == nullptr || region->PolygonStale) return false;
  if (copy->IsGeometryChanged()) copy->MarkChanged();
  const bool made = copy->Polygon != nullptr && !copy->PolygonStale;
  if (made || ItemCast<CGraphic>(copy) != nullptr || copy->GetItemsCount() < 2) return false;
  if (region->IsGeometryChanged() || !IsFreshPolygon(own) ||
      own->Step != (copy->ApproximationStep == -1.0 ? 1.0 : copy->ApproximationStep))
    return false;
  closes = !region->FictPolygon;
  if (closes) {
    own->UpdateProperties();
    area = own->Area;
  }
  return true;
}

}  // namespace

CInstrumentTrajectoryBuilder::CInstrumentTrajectoryBuilder(CDrawingPrim* region, double toolRadius,
                                                           bool side, std::uint8_t machineTool,
                                                           bool useRegion)
    : CInstrumentTrajectoryBuilder(region, toolRadius, side, machineTool, useRegion, nullptr) {}

CInstrumentTrajectoryBuilder::CInstrumentTrajectoryBuilder(CDrawingPrim* region, double toolRadius, bool side,
                                                           std::uint8_t machineTool, bool useRegion,
                                                           CTrajectoryWorkingCopy* shared)
    : FToolRadius(std::fabs(toolRadius)), FSide(side), FMachineToolType(machineTool) {
  FTrajectories = std::make_unique<TListT<CDrawingPrim>>(false, true);
  Build(region, toolRadius, useRegion, shared);
}

void CTrajectoryWorkingCopy::Drop() {
  CDrawingPrim* copy = Copy;
  Copy = nullptr;
  Region = nullptr;
  Cleaned = VerdictKnown = Settled = false;
  Own.clear();
  SettledPieces.clear();
  if (copy != nullptr && View != nullptr) DeleteDuplicate(View, copy);
}

CInstrumentTrajectoryBuilder::~CInstrumentTrajectoryBuilder() = default;

void CInstrumentTrajectoryBuilder::ApplyLineSettings(CGraphic* line) {
  if (FMachineToolType == kRegionLineSettings) line->RestoreMachineSettings(false);
  else line->SetLineMachineTool(FMachineToolType);
}

void CInstrumentTrajectoryBuilder::Record(CGraphic* line) {
  ApplyLineSettings(line);
  FContainer->UndoRecordObjAdded(line, false);
}

void CInstrumentTrajectoryBuilder::Build(CDrawingPrim* region, double toolRadius, bool useRegion,
                                         CTrajectoryWorkingCopy* shared) {
  FContainer = region != nullptr ? ViewOf(region) : nullptr;
  if (toolRadius < kMinToolRadius || toolRadius > kMaxToolRadius || FContainer == nullptr) {
    FTrajectories.reset();
    return;
  }
  BuildTransaction transaction(FContainer);
  CDrawingPrim* working = region;
  // Whether the working copy is the region line for line, number for number.
  bool exactCopy = false;
  std::unique_ptr<DuplicateGuard> guard;
  // Whether the build reads the region's own lines, its copy being the same lines cleaned as
  // they are; the region's polygon then serves as the copy's would.
  bool asIs = false;
  // The region's lines, read once for the tests below.
  TRingLines regionLines;
  bool ringRead = false;
  if (!useRegion) {
    region->SaveMachineSettings(false, UndefinedHeight);
    ringRead = ReadRing(region, regionLines);
    asIs = ringRead && regionLines.Tight && IsFreshPolygon(region->GetPolygon());
  }
  // Whether the build reads the region's lines as the clean-up would leave its copy, making
  // none: the pieces so read, and the area of the outline as the build's area test takes it.
  bool settled = false;
  std::vector<TToolPathPiece> settledPieces;
  double settledArea = 0.0;
  const double toolArea = kPi * FToolRadius * FToolRadius;
  if (!useRegion && !asIs && shared != nullptr && shared->Settled && shared->Region == region &&
      shared->View == FContainer) {
    // Settled by the build that was given the shared copy first: as taking its copy, nothing is
    // made. Where the area before the clean-up leaves the area test in doubt, the cleaned
    // copy's is had.
    settled = true;
    settledPieces = shared->SettledPieces;
    settledArea = !FSide || shared->SettledArea - shared->SettledSlack > toolArea ? shared->SettledArea
                                                                                  : CleanedCopyArea(FContainer, region);
  } else if (!useRegion && !asIs && FSide && (shared == nullptr || shared->Copy == nullptr)) {
    // Inside, the cleaned copy's polygon serves the area test alone, which the outline before the
    // clean-up settles where its area clears the tool by more than the clean-up can change it.
    TSettledRing ring;
    std::optional<double> area;
    if (ringRead && SettleRing(region, regionLines, ring)) area = CopyOutlineArea(region);
    if (area && *area - ring.Slack > toolArea) {
      settled = true;
      settledArea = *area;
      // The copy's lines and group would have taken their idents.
      FContainer->NextObjIdent += static_cast<std::int32_t>(ring.Pieces.size());
      FContainer->NextGroupIdent += 1;
      if (shared != nullptr && shared->MayMake && !shared->Settled) {
        shared->View = FContainer;
        shared->Region = region;
        shared->Settled = shared->Cleaned = shared->VerdictKnown = shared->Walkable = true;
        shared->SettledPieces = ring.Pieces;
        shared->SettledArea = *area;
        shared->SettledSlack = ring.Slack;
      }
      settledPieces = std::move(ring.Pieces);
    }
  }
  // The shared copy this build takes as the clean-up left it (reused), or makes (share).
  const bool reused = !useRegion && !asIs && !settled && shared != nullptr && shared->Copy != nullptr &&
                      shared->Region == region && shared->View == FContainer && shared->Cleaned && shared->VerdictKnown;
  CTrajectoryWorkingCopy* share = nullptr;
  if (reused) {
    working = shared->Copy;
    exactCopy = shared->Exact;
  } else if (!useRegion && !asIs && !settled) {
    {
      UnrecordedWork quiet(FContainer);
      working = DuplicateLines(FContainer, region, exactCopy);
      if (working == nullptr) working = region->Duplicate();
    }
    if (working == nullptr) {
      FTrajectories.reset();
      return;
    }
    if (shared != nullptr && shared->MayMake && shared->Copy == nullptr) {
      share = shared;
      share->View = FContainer;
      share->Region = region;
      share->Copy = working;
      share->Exact = exactCopy;
    } else {
      guard = std::make_unique<DuplicateGuard>(FContainer, working);
    }
    working->RestoreMachineSettings(false);
  }
  // Kept only when something was built; the duplicate goes first (guard is destroyed before
  // the transaction).
  struct KeepWhenBuilt {
    BuildTransaction& transaction;
    CInstrumentTrajectoryBuilder& builder;
    ~KeepWhenBuilt() {
      transaction.Kept = builder.FTrajectories != nullptr && builder.FTrajectories->GetCount() > 0;
    }
  } keepWhenBuilt{transaction, *this};
  FSourcePieces = std::make_unique<TListT<CGraphic>>(false, true);
  FTrajectoryPieces = std::make_unique<TListT<CGraphic>>(false, true);
  FInnerArcList = std::make_unique<TListT<CArc>>(false, true);
  FOuterArcList = std::make_unique<TListT<CArc>>(false, true);
  if (FMachineToolType == kRegionLineSettings) region->SaveMachineSettings(false, UndefinedHeight);

  // The duplicate's lines are deleted at the end; the source list names the caller's lines
  // instead, which the duplicate copies one for one.
  std::vector<std::pair<CDrawingPrim*, CDrawingPrim*>> ownMembers;
  if (reused) {
    ownMembers = shared->Own;
  } else if (working != region && working->GetItemsCount() == region->GetItemsCount()) {
    for (int i = 0; i < working->GetItemsCount(); ++i) {
      CDrawingPrim* copy = working->GetItem(i);
      CDrawingPrim* own = region->GetItem(i);
      if (copy != nullptr && own != nullptr && std::strcmp(copy->ClassName(), own->ClassName()) == 0)
        ownMembers.emplace_back(copy, own);
    }
  }
  if (share != nullptr) share->Own = ownMembers;
  CFirstPlaces ownAt(ownMembers.size());
  for (std::size_t k = 0; k < ownMembers.size(); ++k) ownAt.Add(ownMembers[k].first, k);
  auto sourceOf = [&](CDrawingPrim* member) -> CGraphic* {
    const std::size_t k = ownAt.Find(member, ownMembers.size());
    return static_cast<CGraphic*>(k < ownMembers.size() ? ownMembers[k].second : member);
  };

  const bool fullArc = working->GetItemsCount() == 1 && IsExactly(working->GetItem(0), "CArc") &&
                       std::fabs(static_cast<CArc*>(working->GetItem(0))->GetDeltaAngle() - kTwoPi) <= 0.0001;
  // Whether the contour can be walked at all, told by its polygon before the clean-up. Working
  // outside on an exact copy, the region's own polygon (often made already, as the view's
  // region maps make it) is the copy's: it is asked instead of making the same one again. Inside,
  // the copy's polygon serves the area test below as well.
  CPolygon* polygon = nullptr;
  bool fictPolygon = false;
  bool asked = false;
  if ((exactCopy && !FSide) || asIs) {
    CPolygon* own = region->GetPolygon();
    if (IsFreshPolygon(own)) {
      polygon = own;
      fictPolygon = region->FictPolygon;
      asked = true;
    }
  }
  bool walkable = true;
  // The area of the working region's outline, made for the verdict while its polygon is not.
  std::optional<double> outlineArea;
  if (settled) {
    // Told when it was settled.
    walkable = true;
  } else if (!asked && reused) {
    // The copy's polygon as it was before the clean-up, told when the copy was made.
    walkable = shared->Walkable;
  } else if (!asked && !FSide) {
    // Outside, nothing but the verdict is wanted of the polygon.
    walkable = OutlineCloses(working);
    if (share != nullptr) {
      share->VerdictKnown = true;
      share->Walkable = walkable;
    }
  } else if (!asked) {
    // Inside, the area test below wants the outline's area as well; an exact copy's is the
    // region's when that is made.
    if (!exactCopy || !ExactCopyOutlineCloses(region, working, walkable, outlineArea))
      walkable = OutlineCloses(working, &outlineArea);
    if (share != nullptr) {
      share->VerdictKnown = true;
      share->Walkable = walkable;
    }
  } else {
    walkable = polygon != nullptr && !fictPolygon;
  }
  if (!fullArc && !walkable) return;
  if (auto* group = dynamic_cast<CGroup*>(working); group != nullptr && !asIs && !reused && !settled) {
    // The clean-up of a working copy is not recorded; that of the caller's own region is part
    // of the build's undo step.
    if (working != region) {
      UnrecordedWork quiet(FContainer);
      RepairGroupContour(group, true, 0.5);
    } else if (CleanAsItIs(region)) {
      // The clean-up would change nothing but the list of the lines it removed, which it
      // empties; its scans, and the undo bracket that would record nothing, are left out.
      group->RemovedLines.SetCount(0);
    } else if (FContainer->RecordingOn()) {
      FContainer->UndoBeginModify(group, nullptr);
      RepairGroupContour(group, true, 0.5);
      FContainer->UndoEndModify(false, false);
    } else {
      RepairGroupContour(group, true, 0.5);
    }
    if (share != nullptr) share->Cleaned = true;
  }

  const double r = FToolRadius;
  const int members = working->GetItemsCount();
  const bool lone = members == 1;
  CDrawingPrim* first = members > 0 ? working->GetItem(0) : nullptr;
  if (FSide && !(lone && dynamic_cast<CCircular*>(first) != nullptr)) {
    double area = 0.0;
    if (settled) {
      area = settledArea;
    } else if (asIs) {
      // The region's own polygon, which other builds may be reading too.
      std::lock_guard<std::recursive_mutex> lock(ItemOutlineLock());
      polygon->UpdateProperties();
      area = polygon->Area;
    } else {
      std::lock_guard<std::recursive_mutex> lock(ItemOutlineLock());
      // The outline made for the verdict is the polygon asking for it would make now, while
      // the lines stay as they were then (the test that would make it again) and it has not
      // been made meanwhile.
      if (outlineArea && !working->IsGeometryChanged() && (working->Polygon == nullptr || working->PolygonStale)) {
        area = *outlineArea;
      } else {
        polygon = working->GetPolygon();
        polygon->UpdateProperties();
        area = polygon->Area;
      }
    }
    if (area <= kPi * r * r) {
      FTrajectories.reset();
      return;
    }
  }
  if (lone) {
    auto* circular = dynamic_cast<CCircular*>(first);
    if (circular == nullptr) return;
    const double radius = FSide ? circular->Radius - r : circular->Radius + r;
    if (FSide && radius <= 0.001) {
      FLastTrajectory = nullptr;
      return;
    }
    CCircle* circle = FContainer->AddCircle(circular->PositionX, circular->PositionY, radius);
    Record(circle);
    FLastTrajectory = circle;
    FTrajectories->Add(circle);
    return;
  }

  // Pieces of the contour, each with the line of the region it follows.
  std::vector<TToolPathPiece> pieces;
  std::vector<CGraphic*> sources;
  if (settled) {
    pieces = std::move(settledPieces);
    sources.reserve(pieces.size());
    for (int i = 0; i < members; ++i) sources.push_back(static_cast<CGraphic*>(working->GetItem(i)));
  }
  for (int i = 0; i < members && !settled; ++i) {
    CDrawingPrim* member = working->GetItem(i);
    if (IsExactly(member, "CStraight") || IsExactly(member, "CArc")) {
      pieces.push_back(PieceOf(static_cast<CGraphic*>(member)));
      sources.push_back(sourceOf(member));
    } else if (IsExactly(member, "CSpline")) {
      TListT<CGraphic>* approximation = nullptr;
      ApproxSplineWithArcs(static_cast<CSpline*>(member), false, approximation, kPi / 6, kPi / 6);
      std::unique_ptr<TListT<CGraphic>> owned(approximation);
      for (CGraphic* piece : *owned) {
        pieces.push_back(PieceOf(piece));
        sources.push_back(sourceOf(member));
        // Only the geometry was wanted; the piece leaves the view at once, unrecorded.
        if (auto* view = dynamic_cast<CDrawingContainer*>(piece->GetParent())) {
          UnrecordedWork quiet(view);
          view->DeleteItem(piece);
        } else {
          delete piece;
        }
      }
    } else {
      return;
    }
  }
  if (pieces.empty()) throw "TVoidList - index overflow";
  // Two pieces would leave the walk no vertex to roll round in between: halve the longer.
  if (pieces.size() == 2) {
    const std::size_t k = pieces[0].Length() > pieces[1].Length() ? 0 : 1;
    const TToolPathPiece p = pieces[k];
    TToolPathPiece a, b;
    if (p.IsArc) {
      a = TToolPathPiece::Arc(p.Cx, p.Cy, p.R, p.Start, p.Sweep / 2);
      b = TToolPathPiece::Arc(p.Cx, p.Cy, p.R, p.Start + p.Sweep / 2, p.Sweep / 2);
    } else {
      const double mx = (p.X0 + p.X1) / 2, my = (p.Y0 + p.Y1) / 2;
      a = TToolPathPiece::Straight(p.X0, p.Y0, mx, my);
      b = TToolPathPiece::Straight(mx, my, p.X1, p.Y1);
    }
    pieces[k] = a;
    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(k) + 1, b);
    sources.insert(sources.begin() + static_cast<std::ptrdiff_t>(k) + 1, sources[k]);
  }
  if (!ChainPieces(pieces, sources)) return;

  CToolPathWalker walker(pieces, r, FSide);
  walker.BuildSequence();
  for (int index : walker.InnerArcs())
    if (auto* arc = dynamic_cast<CArc*>(sources[static_cast<std::size_t>(index)])) FInnerArcList->Add(arc);
  for (int index : walker.OuterArcs())
    if (auto* arc = dynamic_cast<CArc*>(sources[static_cast<std::size_t>(index)])) FOuterArcList->Add(arc);
  walker.WalkKeepingClear();

  FContainer->ftmpGroup->Clear();
  TToolPathRun bridged;
  for (const TToolPathRun& walked : walker.Runs()) {
    const bool tiny = BridgeTinyRun(walked, bridged);
    const TToolPathRun& run = tiny ? bridged : walked;
    std::vector<CGraphic*> lines;
    const int runFirstPiece = FTrajectoryPieces->GetCount();
    for (const TToolPathSegment& segment : run) {
      const TToolPathPiece& p = segment.Piece;
      CGraphic* line = p.IsArc ? static_cast<CGraphic*>(FContainer->AddArc(p.Cx, p.Cy, p.R, p.Start, p.Sweep))
                               : FContainer->AddStraight(p.X0, p.Y0, p.X1, p.Y1);
      Record(line);
      lines.push_back(line);
      if (segment.Source >= 0) {
        FSourcePieces->Add(sources[static_cast<std::size_t>(segment.Source)]);
        FTrajectoryPieces->Add(line);
      }
    }
    if (lines.empty()) continue;
    CGroup* group = FContainer->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    if (group == nullptr) continue;
    // Its polygon is made, not only its verdict: callers go on to use the run as a region (a
    // pocket's next ring is built round it), which asks for the same polygon again. But a run
    // whose lines follow one another with gaps too wide for its outline and narrow enough for
    // the clean-up has no polygon to make: the clean-up only joins the ends, deleting nothing,
    // and the run's polygon is made when it is asked for.
    TChainedContour chain;
    if (SpatialIndexingEnabled() && LeavesGap(run) && ReadOpenChainedContour(group, chain)) {
      RepairChainedContour(group, chain);
    } else if (group->GetPolygon(); group->FictPolygon && !tiny) {
      RepairGroupContour(group, true, 0.5);
      // No piece may name a line the clean-up deleted: the short ones it lists, and the
      // needle-thin arcs it replaced by straights.
      // The group's lines at every depth, gathered once: a run of thousands of pieces would
      // otherwise scan the group once per piece.
      std::unordered_set<const CGraphic*> kept;
      std::vector<CGroup*> pending{group};
      while (!pending.empty()) {
        CGroup* g = pending.back();
        pending.pop_back();
        for (int i = 0; i < g->GetObjCount(); ++i) kept.insert(g->GetObj(i));
        for (int i = 0; i < g->GetGroupCount(); ++i) pending.push_back(g->GetSubGroup(i));
      }
      for (CGraphic* removed : group->RemovedLines) kept.erase(removed);
      // The run's pieces that stay, moved up over those that go, in one pass.
      int to = runFirstPiece;
      for (int i = runFirstPiece; i < FTrajectoryPieces->GetCount(); ++i) {
        CGraphic* piece = (*FTrajectoryPieces)[i];
        if (kept.count(piece) == 0) continue;
        FTrajectoryPieces->SetItem(to, piece);
        FSourcePieces->SetItem(to, (*FSourcePieces)[i]);
        ++to;
      }
      FTrajectoryPieces->SetCount(to);
      FSourcePieces->SetCount(to);
    }
    FContainer->UndoRecordGroupAdded(group, false);
    FTrajectories->Add(group);
    if (FFirstTrajectory == nullptr) FFirstTrajectory = group;
    FLastTrajectory = group;
  }
}
