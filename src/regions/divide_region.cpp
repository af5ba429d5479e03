#include "regions/divide_region.h"

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <unordered_set>
#include <typeinfo>
#include <utility>

#include "drawing/circular.h"
#include "drawing/graphic.h"
#include "drawing/group.h"
#include "drawing/kernel/group_assistant.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/kernel/line_region.h"
#include "drawing/kernel/split_primitives.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "foundation/exceptions.h"
#include "foundation/pointer_set.h"
#include "foundation/thread_store.h"

namespace {

// Two points are one when they lie at most this far apart.
constexpr double kCoincideDistance = 0.001;
// A piece lies on the line when the middle of its box is this close to the line.
constexpr double kOnLineDistance = 1e-9;
// Smaller turns are not made.
constexpr double kTurnThreshold = 0.0001;
// Neighbouring crossings whose heights differ by less count as one for the walks.
constexpr double kSameHeight = 0.001;

enum : std::uint8_t { kLeftSide = 0, kRightSide = 1, kSideOpen = 255 };

// An item of the view (a closed top-level item, later a line of it) with the outermost region
// it lies in; items of one region share it.
struct TRegionItemRecord {
  CDrawingPrim* OuterRegion = nullptr;
  CDrawingPrim* Item = nullptr;
  // The piece's place in the division's end index (-1 until it joins).
  int Slot = -1;
};
using TRecordList = std::vector<TRegionItemRecord>;

// The side of a piece that touches a crossing, once two pieces there are compared.
struct TObjPosRecord {
  CDrawingPrim* Obj = nullptr;
  std::uint8_t Pos = kSideOpen;
};

using TChain = std::unique_ptr<TListT<CGraphic>>;

bool EndPoint(CDrawingPrim* item, int end, T2DPoint& point) {
  auto* line = ItemCast<CGraphic>(item);
  return line != nullptr && CGraphic::GetEndPointXY(line, end, point.x, point.y);
}

bool Coincide(const T2DPoint& a, const T2DPoint& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy <= kCoincideDistance * kCoincideDistance;
}

T2DPoint PointOf(const TIntersectPoint2DStruct& crossing) { return T2DPoint{crossing.X, crossing.Y}; }

// The end points of the index in square cells. The cell numbers' low bits, interleaved, place
// a cell in the table, so that neighbouring cells share or neighbour table entries (their high
// bits, mixed, only shift a block of cells as a whole): the index is made and asked along
// outlines, whose next question then mostly falls where the last one was.
class TEndCells {
public:
  explicit TEndCells(double cell, double reach)
      : inverse_(1.0 / cell), reach_(reach), ownMargin_(Margin(T2DPoint{0.0, 0.0}, reach) * inverse_ * (1.0 + 1e-6) + 1e-9) {}

  void Clear() {
    points_.clear();
    next_.clear();
    own_.clear();
    std::fill(head_.begin(), head_.end(), -1);
  }
  void Reserve(std::size_t points) {
    points_.reserve(points);
    next_.reserve(points);
    own_.reserve(points);
    Rehash(points);
  }
  // Adds the point and gives its id (0, 1, 2, ... as added). A point that is no finite number
  // keeps its id but is never met.
  int Add(const T2DPoint& p) {
    const auto id = static_cast<int>(points_.size());
    points_.push_back(p);
    next_.push_back(-1);
    own_.push_back(kNoOwnSlot);
    if (points_.size() > head_.size()) Rehash(2 * points_.size());
    else Link(id);
    return id;
  }
  const T2DPoint& Point(int id) const { return points_[static_cast<std::size_t>(id)]; }

  // ForNear about a point of the table at the table's reach: the cells are those of a question
  // about the point, worked out when it was added.
  template <typename F>
  void ForNearPoint(int id, F&& f) const {
    const std::uint32_t own = own_[static_cast<std::size_t>(id)];
    if (own == kNoOwnSlot) {
      ForNear(Point(id), reach_, f);
      return;
    }
    for (std::int32_t at = head_[own]; at >= 0; at = next_[static_cast<std::size_t>(at)]) f(static_cast<int>(at));
  }

  // Calls f(id) once for every point whose x and y both lie within reach of the point's, and
  // for some others farther away (the caller measures).
  template <typename F>
  void ForNear(const T2DPoint& p, double reach, F&& f) const {
    if (head_.empty() || !std::isfinite(p.x) || !std::isfinite(p.y)) return;
    // A little wider, also by the rounding of the coordinates, so that rounding in the bounds
    // never hides a cell.
    const double r = Margin(p, reach);
    const std::int64_t x0 = CellOf(p.x - r), x1 = CellOf(p.x + r);
    const std::int64_t y0 = CellOf(p.y - r), y1 = CellOf(p.y + r);
    if (x0 == x1 && y0 == y1) {
      for (std::int32_t id = head_[Slot(x0, y0)]; id >= 0; id = next_[static_cast<std::size_t>(id)]) f(static_cast<int>(id));
      return;
    }
    // The table entries of those cells, each walked once though cells share it.
    std::array<std::uint32_t, 4> few{};
    std::vector<std::uint32_t> many;
    std::size_t count = 0;
    const bool wide = (x1 - x0 + 1) * (y1 - y0 + 1) > static_cast<std::int64_t>(few.size());
    for (std::int64_t cx = x0; cx <= x1; ++cx)
      for (std::int64_t cy = y0; cy <= y1; ++cy) {
        const std::uint32_t slot = Slot(cx, cy);
        if (wide) {
          many.push_back(slot);
        } else if (std::find(few.begin(), few.begin() + static_cast<std::ptrdiff_t>(count), slot) ==
                   few.begin() + static_cast<std::ptrdiff_t>(count)) {
          few[count++] = slot;
        }
      }
    if (wide) {
      std::sort(many.begin(), many.end());
      many.erase(std::unique(many.begin(), many.end()), many.end());
    }
    const std::uint32_t* slots = wide ? many.data() : few.data();
    const std::size_t n = wide ? many.size() : count;
    for (std::size_t i = 0; i < n; ++i)
      for (std::int32_t id = head_[slots[i]]; id >= 0; id = next_[static_cast<std::size_t>(id)]) f(static_cast<int>(id));
  }

private:
  std::int64_t CellOf(double v) const {
    // Clamped so that a far point's cell stays a number; a product rounds monotonically, as
    // the bounds above need.
    return Floor(std::clamp(v * inverse_, -4e18, 4e18));
  }
  // The floor by truncation, a step down for negative fractions.
  static std::int64_t Floor(double t) {
    const auto cell = static_cast<std::int64_t>(t);
    return t < static_cast<double>(cell) ? cell - 1 : cell;
  }
  // The bits of a number below 2^16 spread to the even bits, a byte at a time from a table.
  static std::uint64_t Spread(std::uint64_t v) {
    static constexpr std::array<std::uint16_t, 256> kBytes = [] {
      std::array<std::uint16_t, 256> bytes{};
      for (unsigned b = 0; b < 256; ++b)
        for (unsigned bit = 0; bit < 8; ++bit) bytes[b] = static_cast<std::uint16_t>(bytes[b] | ((b >> bit) & 1u) << (2 * bit));
      return bytes;
    }();
    return kBytes[v & 0xFF] | std::uint64_t{kBytes[(v >> 8) & 0xFF]} << 16;
  }
  std::uint32_t Slot(std::int64_t cx, std::int64_t cy) const {
    const auto ux = static_cast<std::uint64_t>(cx), uy = static_cast<std::uint64_t>(cy);
    // The low bits are fewer than 16 each (a table of fewer than 2^32 slots).
    const std::uint64_t low = Spread(ux & lowX_) | Spread(uy & lowY_) << 1;
    std::uint64_t high = (ux >> bitsX_) * 0x9E3779B97F4A7C15ull ^ (uy >> bitsY_) * 0xC2B2AE3D27D4EB4Full;
    high ^= high >> 29;
    return static_cast<std::uint32_t>((low ^ high) & mask_);
  }
  // The margin of a question about the point (see ForNear).
  static double Margin(const T2DPoint& p, double reach) {
    return reach * (1.0 + 1e-9) + 1e-12 + (std::fabs(p.x) + std::fabs(p.y)) * 1e-15;
  }
  void Link(int id) {
    const T2DPoint& p = points_[static_cast<std::size_t>(id)];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    const double tx = std::clamp(p.x * inverse_, -4e18, 4e18), ty = std::clamp(p.y * inverse_, -4e18, 4e18);
    const std::int64_t cx = Floor(tx), cy = Floor(ty);
    const std::uint32_t slot = Slot(cx, cy);
    // The point's own cell holds every point within the table's reach of it when the point
    // lies farther than the reach from the cell's sides, measured in cells with room for the
    // rounding of the products (far more than it can be); else a question asks its cells.
    const double margin = ownMargin_ + (std::fabs(tx) + std::fabs(ty)) * 1e-12;
    const double fx = tx - static_cast<double>(cx), fy = ty - static_cast<double>(cy);
    const bool one = fx > margin && fx < 1.0 - margin && fy > margin && fy < 1.0 - margin;
    own_[static_cast<std::size_t>(id)] = one ? slot : kNoOwnSlot;
    std::int32_t& head = head_[slot];
    next_[static_cast<std::size_t>(id)] = head;
    head = id;
  }
  void Rehash(std::size_t points) {
    std::size_t slots = 16;
    int bits = 4;
    while (slots < points) {
      slots *= 2;
      ++bits;
    }
    if (slots <= head_.size()) return;
    head_.assign(slots, -1);
    mask_ = slots - 1;
    bitsX_ = (bits + 1) / 2;
    bitsY_ = bits / 2;
    lowX_ = (std::uint64_t{1} << bitsX_) - 1;
    lowY_ = (std::uint64_t{1} << bitsY_) - 1;
    for (std::size_t id = 0; id < points_.size(); ++id) Link(static_cast<int>(id));
  }

  static constexpr std::uint32_t kNoOwnSlot = 0xFFFFFFFFu;

  double inverse_;
  double reach_;
  // The reach with its margin, in cells and widened a little (see Link).
  double ownMargin_;
  std::vector<T2DPoint> points_;
  std::vector<std::int32_t> next_;
  // A point's table entry when a question about it asks that one cell, else kNoOwnSlot.
  std::vector<std::uint32_t> own_;
  std::vector<std::int32_t> head_;
  std::uint64_t mask_ = 0, lowX_ = 0, lowY_ = 0;
  int bitsX_ = 0, bitsY_ = 0;
};

// The ends of the division's pieces, each read once, in cells sixteen times the point
// tolerance wide, so that making it and asking it grow with the pieces. One index serves the whole
// division: pieces join it as they are made and keep their slot (their ends are points 2 slot
// and 2 slot + 1 of the cells). A lookup asks among the pieces of one set (the walks' pieces,
// one region's candidates, the shared pieces on the line) and gives the one not yet taken that
// comes first in that set's order, as a scan of the set's list would find it. The pieces' ends
// must not change while it is used.
class TEndIndex {
public:
  static constexpr int kNoSet = -1;

  // Forgets every piece, keeping the room.
  void Clear() {
    pieces_.clear();
    states_.clear();
    ends_.Clear();
  }

  void Reserve(std::size_t pieces) {
    pieces_.reserve(pieces);
    states_.reserve(pieces);
    ends_.Reserve(2 * pieces);
  }

  // Adds a piece (in no set yet) and gives its slot.
  int Add(CDrawingPrim* piece) {
    const int slot = static_cast<int>(pieces_.size());
    pieces_.push_back(piece);
    std::array<T2DPoint, 2> ends;
    if (typeid(*piece) == typeid(CStraight)) {
      // A straight's ends are its key points 0 and 2, placed as GetKeyPoint places them, read
      // together.
      auto* s = static_cast<CStraight*>(piece);
      const double x = s->PositionX, y = s->PositionY;
      const T2DPoint start{x + 0.0, y + 0.0}, finish{x + s->DeltaX, y + s->DeltaY};
      ends = s->Reversed ? std::array<T2DPoint, 2>{finish, start} : std::array<T2DPoint, 2>{start, finish};
      for (T2DPoint& p : ends)
        if (!IsDefinedPoint(p)) p = T2DPoint{NAN, NAN};
    } else {
      for (int end = 0; end < 2; ++end)
        // An end that cannot be read meets no point.
        if (!EndPoint(piece, end, ends[static_cast<std::size_t>(end)])) ends[static_cast<std::size_t>(end)] = T2DPoint{NAN, NAN};
    }
    for (const T2DPoint& p : ends) ends_.Add(p);
    states_.push_back(TState{});
    return slot;
  }

  CDrawingPrim* Piece(int slot) const { return pieces_[static_cast<std::size_t>(slot)]; }
  const T2DPoint& End(int slot, int end) const { return ends_.Point(2 * slot + end); }
  // Puts the piece in a set at a rank (its place in the set's order), not taken.
  void Assign(int slot, int set, long rank) { states_[static_cast<std::size_t>(slot)] = TState{set, 0, rank}; }
  long Rank(int slot) const { return states_[static_cast<std::size_t>(slot)].Rank; }
  bool Taken(int slot) const { return states_[static_cast<std::size_t>(slot)].Taken != 0; }
  void Take(int slot) { states_[static_cast<std::size_t>(slot)].Taken = 1; }
  // The end of the piece on the point (0 before 1), -1 for none.
  int EndOn(int slot, const T2DPoint& point) const {
    if (Coincide(End(slot, 0), point)) return 0;
    if (Coincide(End(slot, 1), point)) return 1;
    return -1;
  }
  // Calls f(slot, end) for every end lying on the point (both ends of a piece may).
  template <typename F>
  void ForEndsOn(const T2DPoint& point, F&& f) const {
    ends_.ForNear(point, kCoincideDistance, [&](int id) {
      if (Coincide(ends_.Point(id), point)) f(id / 2, id % 2);
    });
  }
  // The piece of the set not taken with an end on the given end of a piece that comes first
  // in the set's order, and that end; -1 for none.
  int FindAt(int slot, int atEnd, int set, int& end) const {
    const int id = 2 * slot + atEnd;
    const T2DPoint& point = ends_.Point(id);
    int best = -1;
    long bestRank = 0;
    ends_.ForNearPoint(id, [&](int other) {
      if (!Coincide(ends_.Point(other), point)) return;
      const TState& state = states_[static_cast<std::size_t>(other / 2)];
      if (state.Set != set || state.Taken != 0) return;
      if (best < 0 || state.Rank < bestRank) {
        best = other / 2;
        bestRank = state.Rank;
      }
    });
    if (best >= 0) end = EndOn(best, point);
    return best;
  }

private:
  // A piece's set, whether it is taken and its rank, side by side: a lookup reads all three.
  struct TState {
    std::int32_t Set = kNoSet;
    std::int32_t Taken = 0;
    long Rank = 0;
  };

  std::vector<CDrawingPrim*> pieces_;
  TEndCells ends_{16.0 * kCoincideDistance, kCoincideDistance};
  std::vector<TState> states_;
};

double BoxMiddleX(CDrawingPrim* item) {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  item->GetBounds(minX, minY, maxX, maxY);
  return (minX + maxX) / 2.0;
}

// Whether the dividing line runs through the item's inside between any two of its crossings
// with it (sorted along the line): the middle of some stretch between neighbours lies inside.
// Stretches shorter than the point tolerance lie on the outline at a vertex.
bool PassesInside(CDrawingPrim* item, const TIntersectPoint2DStruct* crossings, int n) {
  for (int i = 0; i + 1 < n; ++i) {
    const T2DPoint a = PointOf(crossings[i]), b = PointOf(crossings[i + 1]);
    if (Coincide(a, b)) continue;
    // The item was found closed before the view turned; turning keeps it so, so its outline
    // need not be made again in the turned frame.
    if (PointPositionInClosedItem(item, T2DPoint{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0}) == ppInside) return true;
  }
  return false;
}

// The crossings of the line (from a to b) with the gaps the item's outline closes at its joints
// (ends apart by less than the chain's joining distance, which the outline's repair bridges),
// where no crossing of the lines themselves lies already, appended to the item's n crossings at
// the end of the list, and the item's crossings sorted along the line again; the number added.
// A crossing in a gap lies at the end of the line whose end is nearer: that line is not cut.
int AddGapCrossings(CStraight& line, const T2DPoint& a, const T2DPoint& b, CDrawingPrim* item, TIntersectionList& crossings,
                    int n) {
  TShareObjectsStructList joints;
  std::unique_ptr<TListT<CGraphic>> chain(ChainGroupPrimitives(item, &joints));
  if (!chain) return 0;
  const std::size_t first = crossings.size() - static_cast<std::size_t>(n);
  int added = 0;
  for (const TShareObjectsStruct* joint : joints) {
    T2DPoint p, q;
    if (!EndPoint(joint->FirstLine, joint->FirstEnd, p) || !EndPoint(joint->SecondLine, joint->SecondEnd, q)) continue;
    if (p.x == q.x && p.y == q.y) continue;
    // The gap p-q against the line a-b: both must be crossed, ends included.
    const double ux = b.x - a.x, uy = b.y - a.y, vx = q.x - p.x, vy = q.y - p.y;
    const double det = ux * vy - uy * vx;
    if (det == 0.0) continue;
    const double t = ((p.x - a.x) * vy - (p.y - a.y) * vx) / det;
    const double u = ((p.x - a.x) * uy - (p.y - a.y) * ux) / det;
    if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) continue;
    const T2DPoint at{a.x + t * ux, a.y + t * uy};
    bool known = false;
    for (std::size_t i = first; i < crossings.size() && !known; ++i) known = Coincide(PointOf(crossings[i]), at);
    if (known) continue;
    const bool nearFirst = u <= 0.5;
    AddIntersection(crossings, at.x, at.y, &line, nearFirst ? joint->FirstLine : joint->SecondLine, false, true);
    ++added;
  }
  if (added > 0) {
    // Along the upright line: by height, as the crossings of the lines come.
    std::stable_sort(crossings.begin() + static_cast<std::ptrdiff_t>(first), crossings.end(),
                     [](const TIntersectPoint2DStruct& l, const TIntersectPoint2DStruct& r) { return l.Y < r.Y; });
  }
  return added;
}

void CollectSubGroups(CGroup* group, std::vector<CGroup*>& out) {
  for (CGroup* sub : group->GroupGr) {
    out.push_back(sub);
    CollectSubGroups(sub, out);
  }
}

// Brings the turn into [0, 2pi) as the division always has.
double FoldTurn(double turn) {
  if (turn >= kTwoPi) turn -= std::trunc(turn / kTwoPi) * kTwoPi;
  if (turn < 0.0) turn -= (std::trunc(turn / kTwoPi) - 1.0) * kTwoPi;
  return turn;
}

// What turning a line changes (its position, its pending turn and scale, and the shape data of
// its class), taken before the turn and given back exactly. A division takes one per line of the
// view, so it is kept small: a spline's points, the most shape data, go to a list of their own.
class TLineGeometry {
public:
  TLineGeometry(CGraphic* line, std::vector<double>& splinePoints)
      : line_(line), x_(line->PositionX), y_(line->PositionY), angle_(line->Angle),
        centreX_(line->CentreOffsetX), centreY_(line->CentreOffsetY), scaleX_(line->ScaleX),
        scaleY_(line->ScaleY) {
    if (auto* s = ItemCast<CStraight>(line)) {
      kind_ = kStraight;
      values_[0] = s->DeltaX;
      values_[1] = s->DeltaY;
    } else if (auto* arc = ItemCast<CArc>(line)) {
      kind_ = kArc;
      values_[0] = arc->Radius;
      values_[1] = arc->StartAngle;
      values_[2] = arc->DeltaAngle;
    } else if (auto* c = ItemCast<CCircular>(line)) {
      kind_ = ItemCast<CCircle>(line) != nullptr ? kCircle : kCircular;
      values_[0] = c->Radius;
    } else if (auto* spline = ItemCast<CSpline>(line)) {
      kind_ = kSpline;
      splineAt_ = static_cast<std::uint32_t>(splinePoints.size());
      splinePoints.insert(splinePoints.end(), std::begin(spline->PX), std::end(spline->PX));
      splinePoints.insert(splinePoints.end(), std::begin(spline->PY), std::end(spline->PY));
    } else if (auto* text = ItemCast<CAbstractText>(line)) {
      kind_ = kText;
      values_[0] = text->Height;
      values_[1] = text->MirroredHorizontally ? 1.0 : 0.0;
      values_[2] = text->MirroredVertically ? 1.0 : 0.0;
    }
  }

  CGraphic* Line() const { return line_; }

  void GiveBack(const std::vector<double>& splinePoints) const {
    CGraphic* line = line_;
    line->PositionX = x_;
    line->PositionY = y_;
    line->Angle = angle_;
    line->CentreOffsetX = centreX_;
    line->CentreOffsetY = centreY_;
    line->ScaleX = scaleX_;
    line->ScaleY = scaleY_;
    // The class was found when the geometry was taken; the line is the same one still.
    switch (kind_) {
      case kStraight: {
        auto* s = static_cast<CStraight*>(line);
        s->DeltaX = values_[0];
        s->DeltaY = values_[1];
        break;
      }
      case kArc: {
        auto* arc = static_cast<CArc*>(line);
        arc->Radius = values_[0];
        arc->StartAngle = values_[1];
        arc->DeltaAngle = values_[2];
        break;
      }
      case kCircle:
      case kCircular:
        static_cast<CCircular*>(line)->Radius = values_[0];
        if (kind_ == kCircle) static_cast<CCircle*>(line)->OutlineStale = true;
        break;
      case kSpline: {
        auto* spline = static_cast<CSpline*>(line);
        const auto at = splinePoints.begin() + static_cast<std::ptrdiff_t>(splineAt_);
        std::copy(at, at + MAXSPLINEPOINTS, std::begin(spline->PX));
        std::copy(at + MAXSPLINEPOINTS, at + 2 * MAXSPLINEPOINTS, std::begin(spline->PY));
        spline->LengthStale = true;
        break;
      }
      case kText: {
        auto* text = static_cast<CAbstractText*>(line);
        text->Height = values_[0];
        text->MirroredHorizontally = values_[1] != 0.0;
        text->MirroredVertically = values_[2] != 0.0;
        break;
      }
      default:
        break;
    }
    // The cached transform is taken again only for changes above 1e-9: force it.
    line->ForgetTransform();
    line->MarkChanged();
  }

private:
  enum : std::uint8_t { kOther, kStraight, kArc, kCircle, kCircular, kSpline, kText };

  CGraphic* line_;
  double x_, y_, angle_, centreX_, centreY_, scaleX_, scaleY_;
  std::array<double, 3> values_{};
  std::uint32_t splineAt_ = 0;
  std::uint8_t kind_ = kOther;
};

// What it takes to put the view back: the selection, the ident counter and the remembered line
// settings (cutting passes the settings through them); once the view is turned, the geometry of
// every line and the box of every group from before the turn; the lines added and the items
// freed since.
class TViewKeeper {
public:
  // The geometry goes to lines, and the sets are worked in: all three must be empty.
  TViewKeeper(CMachineDrawingContainer& view, std::vector<TLineGeometry>& lines, TPointerSet& known,
              TPointerSet& freed)
      : view_(view), selection_(view.SaveSelectObjects()), nextIdent_(view.NextObjIdent), lines_(lines),
        known_(known), freed_(freed) {
    const TMachineSettingsRecord& settings = view.MachineSettings[0];
    settingsMode_ = settings.HeightMode;
    settingsHeight_ = settings.Height;
    settingsType_ = settings.MachineType;
    settingsAttributes_ = settings.DrawAttributes;
    settingsParams_ = settings.Params.Bytes();
  }

  // The lines' geometry is taken line by line in the view's order (KeepLine), by the pass that
  // turns them, which reads them anyway; the groups' boxes here.
  void KeepGeometry() {
    lines_.reserve(static_cast<std::size_t>(view_.GetGraphObjCount()));
    for (int i = 0; i < view_.GetGroupObjCount(); ++i) {
      CGroup* g = view_.GetGroupObj(i);
      groups_.push_back(GroupBox{g, g->MinX, g->MinY, g->MaxX, g->MaxY, g->CentreX, g->CentreY});
    }
  }

  void KeepLine(CGraphic* line) { lines_.emplace_back(line, splinePoints_); }

  // A line made since the geometry was kept (a piece of a cut line, a new straight).
  void NoteAdded(CGraphic* line) { added_.push_back(line); }
  const std::vector<CGraphic*>& Added() const { return added_; }
  // Whether the line was in the view when its geometry was kept and is still there (it gets
  // that geometry back). A line made since may sit where a freed one was.
  bool Kept(CGraphic* line) {
    // The set of the kept lines is only made for this question, which the usual turn back
    // does not ask.
    if (known_.Size() == 0 && !lines_.empty()) {
      known_.Reserve(lines_.size());
      for (const TLineGeometry& kept : lines_) known_.Insert(kept.Line());
    }
    return known_.Contains(line) && !freed_.Contains(line);
  }
  void NoteFreed(CDrawingPrim* item) {
    if (item == nullptr || freed_.Contains(item)) return;
    freed_.Insert(item);
    if (ItemCast<CGraphic>(item) != nullptr) ++freedLines_;
  }
  // Whether the lines of the view are the kept ones that were not freed and the given number of
  // others, as the counts tell (every freed line was a kept one).
  bool ViewHoldsKeptAnd(std::size_t others) const {
    return static_cast<std::size_t>(view_.GetGraphObjCount()) + freedLines_ == lines_.size() + others;
  }
  // From here on items are freed: the view can no longer be put back.
  void Commit() { committed_ = true; }
  bool Committed() const { return committed_; }

  // Every line and group from before the turn that still exists gets its geometry back; what
  // the division gave it since (its group, its height) stays. Other groups measure themselves
  // anew.
  void PutBackGeometry() {
    {
      // Each line marks its outline stale under the outlines' lock: taken once here, each
      // line's taking it again costs no more than a count.
      const std::lock_guard<std::recursive_mutex> outlines(ItemOutlineLock());
      for (const TLineGeometry& kept : lines_)
        if (!freed_.Contains(kept.Line())) kept.GiveBack(splinePoints_);
    }
    std::unordered_set<CGroup*> restored;
    for (const GroupBox& box : groups_) {
      if (freed_.Contains(box.Group)) continue;
      box.Group->MinX = box.MinX;
      box.Group->MinY = box.MinY;
      box.Group->MaxX = box.MaxX;
      box.Group->MaxY = box.MaxY;
      box.Group->CentreX = box.CentreX;
      box.Group->CentreY = box.CentreY;
      restored.insert(box.Group);
    }
    for (int i = 0; i < view_.GetGroupObjCount(); ++i) {
      CGroup* g = view_.GetGroupObj(i);
      if (restored.count(g) == 0) g->UpdateBounds(false);
    }
  }

  void RestoreSettings() {
    TMachineSettingsRecord& settings = view_.MachineSettings[0];
    settings.HeightMode = settingsMode_;
    settings.Height = settingsHeight_;
    settings.MachineType = settingsType_;
    settings.DrawAttributes = settingsAttributes_;
    settings.Params.Clear();
    if (!settingsParams_.empty())
      settings.Params.Write(settingsParams_.data(), static_cast<std::int32_t>(settingsParams_.size()));
    settings.Params.SetPosition(0);
  }

  void RestoreSelection() { view_.RestoreSelectObjects(selection_.get()); }

  // Before the commit: the lines added go, the idents they took are handed out again, and the
  // lines and groups get their state from before the turn.
  void Rollback() {
    for (auto it = added_.rbegin(); it != added_.rend(); ++it) view_.DeleteItem(*it);
    added_.clear();
    view_.NextObjIdent = nextIdent_;
    PutBackGeometry();
    RestoreSelection();
    RestoreSettings();
  }

private:
  struct GroupBox {
    CGroup* Group;
    double MinX, MinY, MaxX, MaxY, CentreX, CentreY;
  };

  CMachineDrawingContainer& view_;
  std::unique_ptr<TSaveSelectObjects> selection_;
  std::int32_t nextIdent_;
  std::uint8_t settingsMode_;
  double settingsHeight_;
  std::uint8_t settingsType_;
  TDrawAttributes settingsAttributes_;
  std::vector<std::uint8_t> settingsParams_;
  std::vector<TLineGeometry>& lines_;
  std::vector<double> splinePoints_;
  TPointerSet& known_;
  std::vector<GroupBox> groups_;
  std::vector<CGraphic*> added_;
  // Compared with, never dereferenced.
  TPointerSet& freed_;
  std::size_t freedLines_ = 0;
  bool committed_ = false;
};

// The big working arrays of a division, kept by the thread from one division to the next: a
// region of thousands of lines needs arrays of megabytes, and fresh ones come as new pages
// each time.
struct TDivisionStore {
  TPointerSet Known, Freed;
  TEndIndex Ends;
  TRecordList Pieces, Scratch, Added, Right, Left;
  bool InUse = false;

  void Released() {
    Known.Clear();
    Freed.Clear();
    Ends.Clear();
    for (TRecordList* list : {&Pieces, &Scratch, &Added, &Right, &Left}) list->clear();
  }
};

// One division: the constructor's work, step by step, on the result object.
class TDivision {
public:
  TDivision(CDivideRegion& result, CMachineDrawingContainer& view, CStraight& line, double height)
      : r_(result), view_(view), line_(line), height_(height) {}

  void Run();

private:
  void CollectRecords();
  void FindCrossings();
  void DropMiddleOfThree();
  void Divide();
  void DissolveGroups();
  void CutPieces();
  void IndexPieces();
  void EnsureChains();
  void RebuildChain(CDrawingPrim* cut, const std::vector<CGraphic*>& parts);
  void DecideSides();
  void DecidePair(TObjPosRecord& f, TObjPosRecord& s, int crossing);
  void Walk();
  std::uint8_t SideOfRecord(CDrawingPrim* piece) const;
  void SortAlongLine();
  void SortRemaining();
  void MergeCoinciding();
  void LayNewLines();
  void Assemble(TRecordList& list, TListT<CGroup>& out);
  void FreeReplaced();
  void EraseCrossing(int index);
  bool OnLine(double middleX) const { return std::fabs(middleX - x0_) <= kOnLineDistance; }
  void TurnBack();
  bool TurnAddedBack();
  // keep: the keeper takes every line's geometry on the way (the first turn only).
  template <typename Filter>
  void TurnLines(double angle, Filter wanted, bool keep = false);

  CDivideRegion& r_;
  CMachineDrawingContainer& view_;
  CStraight& line_;
  double height_;
  double x0_ = 0.0, y0_ = 0.0;
  double turn_ = 0.0;
  bool turned_ = false;
  const TThreadStoreLease<TDivisionStore> store_;
  // The lines' geometry from before the turn (the keeper's).
  std::vector<TLineGeometry> lines_;
  std::unique_ptr<TViewKeeper> keeper_;

  TRecordList records_;
  TRecordList& pieces_ = store_->Pieces;
  // The outlines of the crossed groups in chain order, with every cut piece replaced by its
  // parts. Only a pair of pieces on one side of the line asks for them, so they are made on
  // that first question: from the groups, then the cuts in the order they were made (nothing
  // they read changes between the cutting and the question).
  std::vector<TChain> chains_;
  bool chainsMade_ = false;
  std::vector<std::pair<CDrawingPrim*, std::vector<CGraphic*>>> cutParts_;
  std::vector<CGroup*> dissolved_;
  std::vector<CDrawingPrim*> cut_;
  std::vector<TObjPosRecord> positions_;
  int distinct_ = 0;
  TRecordList& right_ = store_->Right;
  TRecordList& left_ = store_->Left;
  TRecordList pending_;
  TRecordList shared_;
  // The ends of every piece, from the cutting on: the walks, the sides and the assembly ask it.
  TEndIndex& ends_ = store_->Ends;
  // The sets the end index is asked by.
  static constexpr int kWalkSet = 0, kSharedSet = 1, kFirstRegionSet = 2;
  int nextSet_ = kFirstRegionSet;
};

void TDivision::Run() {
  ZASSERT_TEXT(line_.GetParent() == static_cast<CDrawingViewCallbacks*>(&view_), "Line->Parent == View");
  CollectRecords();
  if (records_.empty()) return;

  T2DPoint start, end;
  line_.GetKeyPoint(0, start.x, start.y);
  line_.GetKeyPoint(2, end.x, end.y);
  x0_ = start.x;
  y0_ = start.y;
  turn_ = FoldTurn(kPi / 2.0 - VectorAngle(end.x - start.x, end.y - start.y));
  turned_ = std::fabs(turn_) > kTurnThreshold;

  keeper_ = std::make_unique<TViewKeeper>(view_, lines_, store_->Known, store_->Freed);
  if (turned_) {
    keeper_->KeepGeometry();
    TurnLines(turn_, [](CGraphic*) { return true; }, true);
    r_.TurnAngle = turn_;
  }

  bool divided = false;
  try {
    FindCrossings();
    if (r_.CrossingCount == 3) DropMiddleOfThree();
    if (r_.CrossingCount > 0) {
      Divide();
      divided = true;
    }
  } catch (...) {
    if (!keeper_->Committed()) {
      keeper_->Rollback();
    } else {
      // Items are gone already: the view keeps what was done, turned back, without a history
      // that no longer matches it.
      TurnBack();
      view_.ClearSelection();
      keeper_->RestoreSettings();
      view_.ClearUndo();
    }
    throw;
  }

  TurnBack();
  if (divided) {
    view_.ClearSelection();
    keeper_->RestoreSettings();
    view_.ClearUndo();
  } else if (turned_) {
    // Nothing was cut: the view is as it was, the user's selection included.
    keeper_->RestoreSelection();
  }
}

// Turns what selecting every line of the view and turning the selection would turn, without
// the selection: every top-level group as a whole (skipping linked ones), every line of no
// group that could be selected; of these, only the lines the filter accepts (a group is turned
// whole only when every line is asked for). The view is told once.
template <typename Filter>
void TDivision::TurnLines(double angle, Filter wanted, bool keep) {
  CGroup* selection = view_.ftmpGroup.get();
  // The lines go through a plain list turned as a group turns its lines, with the same sums.
  CGroup loose(-1, true, nullptr);
  std::vector<CGroup*> roots;
  std::unordered_set<CGroup*> seen;
  const bool all = wanted(nullptr);
  // The lines of a group mostly follow each other in the view's list: the group of the line
  // before has been seen already.
  CGroup* last = nullptr;
  for (int i = 0; i < view_.GetGraphObjCount(); ++i) {
    CGraphic* line = view_.GetGraphObj(i);
    // Every line's, before any is turned (they are turned below, after this pass).
    if (keep) keeper_->KeepLine(line);
    if (line->NotSelectable) continue;
    auto* group = ItemCast<CGroup>(line->GetGroup());
    if (group == selection) group = nullptr;
    if (group == nullptr) {
      if (wanted(line)) loose.InsertObj(line);
      continue;
    }
    if (group == last) continue;
    last = group;
    // The outermost group below the selection.
    for (CGroup* up = group->GetParentGroup(); up != nullptr && up != selection; up = up->GetParentGroup()) group = up;
    if (!seen.insert(group).second || group->Linked) continue;
    if (all) {
      roots.push_back(group);
      continue;
    }
    // Only some lines: those of the group's tree that no linked group holds.
    std::vector<std::pair<CGroup*, bool>> stack{{group, false}};
    while (!stack.empty()) {
      auto [g, linked] = stack.back();
      stack.pop_back();
      linked = linked || g->Linked;
      if (linked) continue;
      for (CGraphic* member : g->GroupObj)
        if (wanted(member)) loose.InsertObj(member);
      for (CGroup* sub : g->GroupGr) stack.emplace_back(sub, false);
    }
  }
  for (CGroup* root : roots) root->Rotate(x0_, y0_, angle);
  loose.Rotate(x0_, y0_, angle);
  view_.DrawingChanged();
}

void TDivision::TurnBack() {
  if (!turned_) return;
  // Every line from before gets its own state again, so that turning there and back leaves no
  // trace on it; only the lines made since turn back.
  view_.ftmpGroup->Clear();
  if (!TurnAddedBack()) TurnLines(-turn_, [&](CGraphic* line) { return line != nullptr && !keeper_->Kept(line); });
  keeper_->PutBackGeometry();
}

bool TDivision::TurnAddedBack() {
  // The lines TurnLines would take, found from the few lines made since rather than by asking
  // every line of the view: a loose one that can be selected; a grouped one whose groups up to
  // the outermost are none of them linked, when that outermost group is reached through a line
  // of the view that can be selected. False, with nothing turned, when the view holds lines
  // that are neither kept nor noted as made.
  CGroup* selection = view_.ftmpGroup.get();
  std::vector<CGraphic*> made;
  TPointerSet seen;
  seen.Reserve(keeper_->Added().size());
  for (CGraphic* line : keeper_->Added()) {
    if (seen.Contains(line) || !view_.Contains(line)) continue;
    seen.Insert(line);
    made.push_back(line);
  }
  if (!keeper_->ViewHoldsKeptAnd(made.size())) return false;

  CGroup loose(-1, true, nullptr);
  std::vector<std::pair<CGroup*, bool>> reached;
  auto isReached = [&](CGroup* root) {
    for (const auto& [group, yes] : reached)
      if (group == root) return yes;
    bool yes = false;
    std::vector<CGroup*> stack{root};
    while (!yes && !stack.empty()) {
      CGroup* g = stack.back();
      stack.pop_back();
      for (CGraphic* member : g->GroupObj) {
        if (member->NotSelectable || !view_.Contains(member)) continue;
        auto* own = ItemCast<CGroup>(member->GetGroup());
        if (own == selection) own = nullptr;
        CGroup* top = own;
        for (CGroup* up = own; up != nullptr && up != selection; up = up->GetParentGroup()) top = up;
        if (top == root) {
          yes = true;
          break;
        }
      }
      for (CGroup* sub : g->GroupGr) stack.push_back(sub);
    }
    reached.emplace_back(root, yes);
    return yes;
  };
  for (CGraphic* line : made) {
    auto* group = ItemCast<CGroup>(line->GetGroup());
    if (group == selection) group = nullptr;
    if (group == nullptr) {
      if (!line->NotSelectable) loose.InsertObj(line);
      continue;
    }
    bool linked = false;
    CGroup* root = group;
    for (CGroup* g = group; g != nullptr && g != selection; g = g->GetParentGroup()) {
      linked = linked || g->Linked;
      root = g;
    }
    if (!linked && isReached(root)) loose.InsertObj(line);
  }
  loose.Rotate(x0_, y0_, -turn_);
  view_.DrawingChanged();
  return true;
}

void TDivision::CollectRecords() {
  CGroup* selection = view_.ftmpGroup.get();
  std::vector<CDrawingPrim*> closed;
  auto consider = [&](CDrawingPrim* item) {
    CDrawingPrim* parent = item->GetGroup();
    if (parent != nullptr && parent != selection) return;
    item->GetPolygon();
    if (!item->FictPolygon) closed.push_back(item);
  };
  for (int i = 0; i < view_.GetGroupObjCount(); ++i) consider(view_.GetGroupObj(i));
  for (int i = 0; i < view_.GetGraphObjCount(); ++i) consider(view_.GetGraphObj(i));
  for (CDrawingPrim* item : closed) {
    CDrawingPrim* outermost = item;
    if (!view_.GetOutermostSelectable(outermost) || outermost == nullptr) outermost = item;
    // The region map would name the outermost closed region holding the item, or none. A view
    // whose one closed top-level item is this one has no other region to hold it: the map, which
    // would copy every outline and read every line of the view, is not built for that answer.
    CDrawingPrim* root = closed.size() == 1 && outermost == item ? item : view_.GetRootRegionOfAny(outermost);
    records_.push_back(TRegionItemRecord{root != nullptr ? root : item, item});
  }
}

void TDivision::FindCrossings() {
  TRecordList crossed;
  for (const TRegionItemRecord& record : records_) {
    int n = IntersectLineWithRegion(&line_, record.Item, r_.Crossings, false, true, false, true, true);
    // An odd count: the line may pass through a gap of the outline, which counts as closed
    // (the chain joins ends that near); it is crossed there as the closed outline would be.
    if (n % 2 == 1) {
      T2DPoint a, b;
      line_.GetKeyPoint(0, a.x, a.y);
      line_.GetKeyPoint(2, b.x, b.y);
      n += AddGapCrossings(line_, a, b, record.Item, r_.Crossings, n);
    }
    // A single crossing only touches the item; so does a line that runs along its outline and
    // never through its inside (then no stretch between two crossings lies inside).
    if (n < 2 || !PassesInside(record.Item, r_.Crossings.data() + (r_.Crossings.size() - static_cast<std::size_t>(n)), n)) {
      r_.Crossings.resize(r_.Crossings.size() - static_cast<std::size_t>(n));
      continue;
    }
    r_.CrossingRegions.insert(r_.CrossingRegions.end(), static_cast<std::size_t>(n), record.OuterRegion);
    crossed.push_back(record);
  }
  records_ = std::move(crossed);
  r_.CrossingCount = static_cast<int>(r_.Crossings.size());
}

void TDivision::EraseCrossing(int index) {
  r_.Crossings.erase(r_.Crossings.begin() + index);
  r_.CrossingRegions.erase(r_.CrossingRegions.begin() + index);
  r_.CrossingCount = static_cast<int>(r_.Crossings.size());
}

void TDivision::DropMiddleOfThree() {
  // Of three crossings only those at the ends of the dividing line stay.
  for (int i = 0; i < r_.CrossingCount;) {
    const TIntersectPoint2DStruct& c = r_.Crossings[i];
    const bool middle = (c.Primitive1 == &line_ && !c.AtEnd1) || (c.Primitive2 == &line_ && !c.AtEnd2);
    if (middle) EraseCrossing(i);
    else ++i;
  }
}

void TDivision::Divide() {
  // The pieces, new lines and groups made here tell the view's lists and maps once, when the
  // division is done (nothing asks them meanwhile), not at every step.
  const CMachineDrawingContainer::TScratchLines oneNotice(view_);
  DissolveGroups();
  CutPieces();
  IndexPieces();
  distinct_ = r_.CrossingCount;
  for (int i = 0; i + 1 < r_.CrossingCount; ++i)
    if (std::fabs(r_.Crossings[i].Y - r_.Crossings[i + 1].Y) < kSameHeight) --distinct_;
  DecideSides();
  Walk();
  // Every failure lies behind: what the division replaces goes now.
  FreeReplaced();
  positions_.clear();
  if (r_.CrossingCount > 2) SortAlongLine();
  SortRemaining();
  MergeCoinciding();
  LayNewLines();
  shared_ = std::move(pending_);
  pending_.clear();
  for (std::size_t j = 0; j < shared_.size(); ++j) ends_.Assign(shared_[j].Slot, kSharedSet, static_cast<long>(j));
  Assemble(right_, r_.RightRegions);
  Assemble(left_, r_.LeftRegions);
  chains_.clear();
  cutParts_.clear();
}

void TDivision::DissolveGroups() {
  // The groups of the crossed regions are taken apart once nothing can fail any more; until
  // then their members stand in for them.
  for (const TRegionItemRecord& record : records_) {
    auto* group = ItemCast<CGroup>(record.Item);
    if (group == nullptr) {
      pieces_.push_back(record);
      continue;
    }
    const int n = group->GetItemsCount();
    for (int i = 0; i < n; ++i) pieces_.push_back(TRegionItemRecord{record.OuterRegion, group->GetItem(i)});
    dissolved_.push_back(group);
  }
}

void TDivision::CutPieces() {
  TRecordList& kept = store_->Scratch;
  TRecordList& added = store_->Added;
  kept.clear();
  added.clear();
  // A line is cut only at the crossings found on it away from its ends: the others are not
  // asked (of a region of thousands of lines the line crosses a few).
  std::vector<const CDrawingPrim*> crossed;
  for (const TIntersectPoint2DStruct& c : r_.Crossings) {
    if (!c.AtEnd1) crossed.push_back(c.Primitive1);
    if (!c.AtEnd2) crossed.push_back(c.Primitive2);
  }
  std::sort(crossed.begin(), crossed.end());
  for (const TRegionItemRecord& piece : pieces_) {
    if (!std::binary_search(crossed.begin(), crossed.end(), static_cast<const CDrawingPrim*>(piece.Item))) {
      kept.push_back(piece);
      continue;
    }
    std::unique_ptr<TListT<CGraphic>> parts;
    const int n = SplitPrimitiveAtPoints(piece.Item, r_.CrossingCount, r_.Crossings.data(), false, parts, true);
    if (n <= 0 || !parts) {
      kept.push_back(piece);
      continue;
    }
    for (CGraphic* part : *parts) keeper_->NoteAdded(part);
    r_.SplitIdents.push_back(piece.Item->GetIdent());
    cutParts_.emplace_back(piece.Item, std::vector<CGraphic*>(parts->begin(), parts->end()));
    // The cut line stays in the view until the commit, so that a failure can put it back.
    cut_.push_back(piece.Item);
    for (CGraphic* part : *parts) added.push_back(TRegionItemRecord{piece.OuterRegion, part});
  }
  kept.insert(kept.end(), added.begin(), added.end());
  pieces_.swap(kept);
}

void TDivision::EnsureChains() {
  if (chainsMade_) return;
  chainsMade_ = true;
  for (CGroup* group : dissolved_)
    if (TChain chain{ChainGroupPrimitives(group, nullptr)}) chains_.push_back(std::move(chain));
  for (const auto& [cut, parts] : cutParts_) RebuildChain(cut, parts);
}

void TDivision::RebuildChain(CDrawingPrim* cut, const std::vector<CGraphic*>& parts) {
  for (TChain& chain : chains_) {
    if (!chain || chain->IndexOf(cut) < 0) continue;
    // A scratch list of the chain's other members and the new pieces.
    CGroup scratch(-1, true, nullptr);
    for (CGraphic* member : *chain)
      if (member != cut) scratch.InsertObj(member);
    for (CGraphic* part : parts) scratch.InsertObj(part);
    // A chain that no longer closes is no chain.
    chain.reset(ChainGroupPrimitives(&scratch, nullptr));
    return;
  }
}

void TDivision::IndexPieces() {
  // Every piece is in the walks' set, in the order of the list.
  ends_.Reserve(pieces_.size() + 2 * static_cast<std::size_t>(r_.CrossingCount));
  for (std::size_t j = 0; j < pieces_.size(); ++j) {
    pieces_[j].Slot = ends_.Add(pieces_[j].Item);
    ends_.Assign(pieces_[j].Slot, kWalkSet, static_cast<long>(j));
  }
}

void TDivision::DecideSides() {
  std::vector<std::pair<long, int>> touching;
  for (int i = 0; i < r_.CrossingCount; ++i) {
    const T2DPoint crossing = PointOf(r_.Crossings[i]);
    // The pieces with an end on the crossing, in the list's order: the first two are compared.
    touching.clear();
    ends_.ForEndsOn(crossing, [&](int slot, int) { touching.emplace_back(ends_.Rank(slot), slot); });
    std::sort(touching.begin(), touching.end());
    touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
    if (touching.empty()) continue;
    positions_.push_back(TObjPosRecord{ends_.Piece(touching[0].second)});
    if (touching.size() < 2) continue;
    const std::size_t first = positions_.size() - 1;
    positions_.push_back(TObjPosRecord{ends_.Piece(touching[1].second)});
    DecidePair(positions_[first], positions_.back(), i);
  }
}

void TDivision::DecidePair(TObjPosRecord& f, TObjPosRecord& s, int crossing) {
  const double mf = BoxMiddleX(f.Obj), ms = BoxMiddleX(s.Obj);
  const bool fRight = mf > x0_, sRight = ms > x0_;
  if (OnLine(mf)) {
    s.Pos = sRight ? kRightSide : kLeftSide;
    f.Pos = sRight ? kLeftSide : kRightSide;
  } else if (OnLine(ms)) {
    f.Pos = fRight ? kRightSide : kLeftSide;
    s.Pos = fRight ? kLeftSide : kRightSide;
  } else if (fRight != sRight) {
    f.Pos = fRight ? kRightSide : kLeftSide;
    s.Pos = sRight ? kRightSide : kLeftSide;
  } else {
    // Both on one side: their order along the outline they belong to tells.
    EnsureChains();
    int a = -1, b = -1;
    for (const TChain& chain : chains_) {
      if (!chain) continue;
      if (a < 0) a = chain->IndexOf(f.Obj);
      if (b < 0) b = chain->IndexOf(s.Obj);
      if (a >= 0 && b >= 0) break;
    }
    if (a < 0 || b < 0) throw Exception(kDivideRegionErrorText);
    // The pair meets across the chain's wrap-around.
    if (a == 0 && b != 1) {
      a = 1;
      b = 0;
    } else if (b == 0 && a != 1) {
      a = 0;
      b = 1;
    }
    bool firstRight = b < a;
    if (crossing % 2 != 0) firstRight = !firstRight;
    f.Pos = firstRight ? kRightSide : kLeftSide;
    s.Pos = firstRight ? kLeftSide : kRightSide;
  }
}

std::uint8_t TDivision::SideOfRecord(CDrawingPrim* piece) const {
  for (const TObjPosRecord& p : positions_)
    if (p.Obj == piece) return p.Pos;
  return kSideOpen;
}

void TDivision::Walk() {
  // Which end of each piece lies on a crossing (-1: neither), end 0 before end 1. The crossings
  // do not change while the walks run, so this is found once.
  std::vector<int> startEnds(pieces_.size(), -1);
  for (const TIntersectPoint2DStruct& c : r_.Crossings)
    ends_.ForEndsOn(PointOf(c), [&](int slot, int end) {
      int& start = startEnds[static_cast<std::size_t>(ends_.Rank(slot))];
      if (end == 0 || start < 0) start = end;
    });
  // The crossings by height (they lie along the line), for the question whether a walk has
  // reached one: a halving search, then the few of about that height.
  std::vector<T2DPoint> crossings;
  crossings.reserve(r_.Crossings.size());
  for (const TIntersectPoint2DStruct& c : r_.Crossings)
    if (std::isfinite(c.X) && std::isfinite(c.Y)) crossings.push_back(PointOf(c));
  std::sort(crossings.begin(), crossings.end(), [](const T2DPoint& a, const T2DPoint& b) { return a.y < b.y; });
  auto atCrossing = [&](const T2DPoint& point) {
    // Half as much again as the tolerance, so that rounding in the bound hides none.
    constexpr double kReach = 1.5 * kCoincideDistance;
    auto it = std::lower_bound(crossings.begin(), crossings.end(), point.y - kReach,
                               [](const T2DPoint& c, double y) { return c.y < y; });
    for (; it != crossings.end() && it->y <= point.y + kReach; ++it)
      if (Coincide(point, *it)) return true;
    return false;
  };
  auto takePiece = [&](std::size_t j) {
    ends_.Take(pieces_[j].Slot);
    return pieces_[j];
  };

  std::size_t firstFree = 0;
  for (int walks = distinct_; walks > 0; --walks) {
    // The start: the first piece with an end on a crossing.
    std::size_t at = firstFree;
    while (at < pieces_.size() && (ends_.Taken(pieces_[at].Slot) || startEnds[at] < 0)) ++at;
    if (at == pieces_.size()) throw Exception(kDividingFaultText);
    firstFree = at;
    const int startEnd = startEnds[at];
    TRegionItemRecord piece = takePiece(at);

    const std::size_t pendingFrom = pending_.size();
    std::uint8_t side = SideOfRecord(piece.Item);
    if (side == kSideOpen) {
      const double middle = BoxMiddleX(piece.Item);
      if (!OnLine(middle)) side = middle > x0_ ? kRightSide : kLeftSide;
    }
    auto place = [&](const TRegionItemRecord& p) {
      if (side == kSideOpen) pending_.push_back(p);
      else (side == kRightSide ? right_ : left_).push_back(p);
    };
    place(piece);
    // The walk stands on this end of this piece.
    int atSlot = piece.Slot, atEnd = 1 - startEnd;
    T2DPoint current = ends_.End(atSlot, atEnd);

    while (!atCrossing(current)) {
      int end = -1;
      const int next = ends_.FindAt(atSlot, atEnd, kWalkSet, end);
      if (next < 0) throw Exception(kDividingFaultText);
      piece = takePiece(static_cast<std::size_t>(ends_.Rank(next)));
      if (side == kSideOpen) {
        const double middle = BoxMiddleX(piece.Item);
        if (!OnLine(middle)) {
          // The first piece off the line decides for the pieces on it before it.
          side = middle > x0_ ? kRightSide : kLeftSide;
          TRecordList& list = side == kRightSide ? right_ : left_;
          list.insert(list.end(), pending_.begin() + static_cast<std::ptrdiff_t>(pendingFrom), pending_.end());
          pending_.resize(pendingFrom);
        }
      }
      place(piece);
      atSlot = piece.Slot;
      atEnd = 1 - end;
      current = ends_.End(atSlot, atEnd);
    }
  }
  TRecordList& left = store_->Scratch;
  left.clear();
  for (const TRegionItemRecord& p : pieces_)
    if (!ends_.Taken(p.Slot)) left.push_back(p);
  pieces_.swap(left);
}

void TDivision::FreeReplaced() {
  keeper_->Commit();
  for (CGroup* group : dissolved_) {
    std::vector<CGroup*> subs;
    CollectSubGroups(group, subs);
    for (CGroup* sub : subs) keeper_->NoteFreed(sub);
    keeper_->NoteFreed(group);
    group->UngroupAll();
    view_.DeleteItem(group);
  }
  dissolved_.clear();
  for (CDrawingPrim* line : cut_) {
    keeper_->NoteFreed(line);
    view_.DeleteItem(line);
  }
  cut_.clear();
}

void TDivision::SortAlongLine() {
  double minX = r_.Crossings[0].X, maxX = minX, minY = r_.Crossings[0].Y, maxY = minY;
  for (const TIntersectPoint2DStruct& c : r_.Crossings) {
    minX = std::min(minX, c.X);
    maxX = std::max(maxX, c.X);
    minY = std::min(minY, c.Y);
    maxY = std::max(maxY, c.Y);
  }
  const bool byY = maxY - minY >= maxX - minX;
  for (TIntersectPoint2DStruct& c : r_.Crossings) c.Position1 = byY ? c.Y : c.X;
  CDivideRegion::SortCrossings(r_.Crossings.data(), r_.CrossingRegions.data(), 0, r_.CrossingCount - 1);
}

void TDivision::SortRemaining() {
  for (const TRegionItemRecord& piece : pieces_) {
    const double middle = BoxMiddleX(piece.Item);
    if (OnLine(middle)) pending_.push_back(piece);
    else (middle > x0_ ? right_ : left_).push_back(piece);
  }
  pieces_.clear();
}

void TDivision::MergeCoinciding() {
  // Of a run of coinciding crossings the last stays.
  for (int i = 0; i + 1 < r_.CrossingCount;) {
    if (Coincide(PointOf(r_.Crossings[i]), PointOf(r_.Crossings[i + 1]))) EraseCrossing(i);
    else ++i;
  }
}

void TDivision::LayNewLines() {
  const std::uint8_t machine = line_.GetLineMachineTool();
  for (int j = 0; 2 * j + 1 < r_.CrossingCount; ++j) {
    const TIntersectPoint2DStruct& a = r_.Crossings[2 * j];
    const TIntersectPoint2DStruct& b = r_.Crossings[2 * j + 1];
    CDrawingPrim* region = r_.CrossingRegions[2 * j];
    CStraight* right = view_.AddStraightForMachine(machine, true, a.X, a.Y, b.X, b.Y);
    CStraight* left = view_.AddStraightForMachine(machine, true, a.X, a.Y, b.X, b.Y);
    keeper_->NoteAdded(right);
    keeper_->NoteAdded(left);
    r_.NewLineIdents.push_back(right->GetIdent());
    r_.NewLineIdents.push_back(left->GetIdent());
    right_.push_back(TRegionItemRecord{region, right, ends_.Add(right)});
    left_.push_back(TRegionItemRecord{region, left, ends_.Add(left)});
  }
}

void TDivision::Assemble(TRecordList& list, TListT<CGroup>& out) {
  CGroup* selection = view_.ftmpGroup.get();
  // A line that joins the selection's own lines takes the height at once, while it is at hand
  // (the group made of them gives its lines the height).
  auto select = [&](CDrawingPrim* piece) {
    auto* line = ItemCast<CGraphic>(piece);
    if (line != nullptr && selection->InsertObj(line, -1) && line->GetGroup() == selection) line->SetHeight(1, height_);
  };
  // The pieces on the line (shared_) serve both sides' calls: the ones taken leave it after.
  while (!list.empty()) {
    CDrawingPrim* region = list.front().OuterRegion;
    std::vector<int> candidates;
    TRecordList others;
    const int set = nextSet_++;
    for (const TRegionItemRecord& record : list) {
      if (record.OuterRegion == region) {
        ends_.Assign(record.Slot, set, static_cast<long>(candidates.size()));
        candidates.push_back(record.Slot);
      } else {
        others.push_back(record);
      }
    }
    list = std::move(others);

    for (std::size_t firstFree = 0;; ++firstFree) {
      while (firstFree < candidates.size() && ends_.Taken(candidates[firstFree])) ++firstFree;
      if (firstFree == candidates.size()) break;
      selection->Clear();
      // Its box is taken once the chain is in, not again for every line that joins it.
      selection->BeginUpdate();
      const int first = candidates[firstFree];
      ends_.Take(first);
      select(ends_.Piece(first));
      const T2DPoint s = ends_.End(first, 0);
      // The chain ends at this end of this piece.
      int eSlot = first, eEnd = 1;
      T2DPoint e = ends_.End(eSlot, eEnd);
      if (std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(e.x) && std::isfinite(e.y)) {
        while (!Coincide(s, e)) {
          int end = -1;
          int next = ends_.FindAt(eSlot, eEnd, set, end);
          // A piece on the line serves one side only: a line belongs to one group.
          if (next < 0) next = ends_.FindAt(eSlot, eEnd, kSharedSet, end);
          if (next < 0) break;  // the chain stays open
          ends_.Take(next);
          select(ends_.Piece(next));
          eSlot = next;
          eEnd = 1 - end;
          e = ends_.End(eSlot, eEnd);
        }
      }
      if (turned_ && selection->GroupGr.GetCount() == 0) {
        // The box in the turned frame would not last: the group made of these lines measures
        // itself again once they are turned back, from its own lines.
        selection->UpdateLockCount = std::max(0, selection->UpdateLockCount - 1);
      } else {
        selection->EndUpdate();
      }
      CGroup* group = view_.GroupSelection();
      if (group == nullptr) continue;
      // Lines that came in with a group of theirs take the height here.
      if (group->GroupGr.GetCount() > 0) {
        const int n = group->GetItemsCount();
        for (int i = 0; i < n; ++i) group->GetItem(i)->SetHeight(1, height_);
      }
      out.Add(group);
    }
  }
  TRecordList left;
  for (const TRegionItemRecord& p : shared_)
    if (!ends_.Taken(p.Slot)) left.push_back(p);
  shared_ = std::move(left);
}

}  // namespace

void CDivideRegion::SortCrossings(TIntersectPoint2DStruct* crossings, CDrawingPrim** regions, int low, int high) {
  while (low < high) {
    int i = low, j = high;
    const double pivot = crossings[(low + high) / 2].Position1;
    while (i <= j) {
      while (crossings[i].Position1 < pivot) ++i;
      while (crossings[j].Position1 > pivot) --j;
      if (i <= j) {
        std::swap(crossings[i], crossings[j]);
        std::swap(regions[i], regions[j]);
        ++i;
        --j;
      }
    }
    // The smaller side by recursion, the larger by the loop: the depth stays logarithmic.
    if (j - low < high - i) {
      SortCrossings(crossings, regions, low, j);
      low = i;
    } else {
      SortCrossings(crossings, regions, i, high);
      high = j;
    }
  }
}

CDivideRegion::CDivideRegion(CMachineDrawingContainer* view, CStraight* line, double height) {
  ZASSERT_TEXT(view != nullptr && line != nullptr, "View != NULL && Line != NULL");
  TDivision(*this, *view, *line, height).Run();
}

CDivideRegion::~CDivideRegion() = default;
