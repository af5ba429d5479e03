#include "toolpaths/toolpath_trimming.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <utility>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/kernel/intersections.h"
#include "drawing/kernel/item_index.h"
#include "drawing/kernel/split_primitives.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "geometry/polygon.h"
#include "geometry/polygon_relations.h"
#include "geometry/segment_distance.h"
#include "geometry/spatial_index.h"
#include "toolpaths/toolpath_build_scope.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/toolpath_moves.h"

namespace {

// A point this close to a round contour lies on it.
constexpr double kOnEdge = 1e-6;
// Moves whose ends lie this close meet.
constexpr double kMovesMeet = 1e-6;

enum class TSide { Outside, Edge, Inside };

[[gnu::noinline]] T2DPoint ToolpathPointOf(CGraphic* move, int index) {
  T2DPoint p{DBL_MAX, DBL_MAX};
  if (!GetToolpathPoint(move, index, p.x, p.y)) p = T2DPoint{DBL_MAX, DBL_MAX};
  return p;
}

inline T2DPoint PointOf(CGraphic* move, int index) {
  // Most moves are straights: their ends read off their fields as GetToolpathPoint reads them,
  // without the call (every move's ends are read a few times over).
  if (move != nullptr && typeid(*move) == typeid(CStraight) && (index == 0 || index == 1)) {
    const T2DPoint end = StraightEnd(static_cast<const CStraight*>(move), index);
    return IsDefinedPoint(end) ? end : T2DPoint{DBL_MAX, DBL_MAX};
  }
  return ToolpathPointOf(move, index);
}

double Distance(const T2DPoint& a, const T2DPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// TIndexBox's own Grown, Around and IsFinite, written here inline: every move of a path asks them
// a few times over, and each call costs more than the sums.
inline TIndexBox GrownBox(const TIndexBox& b, double margin) {
  return TIndexBox{b.MinX - margin, b.MinY - margin, b.MaxX + margin, b.MaxY + margin};
}
inline TIndexBox BoxAround(const T2DPoint& p, double margin) {
  return TIndexBox{p.x - margin, p.y - margin, p.x + margin, p.y + margin};
}
// ItemBox of a move: a straight's box read off its fields as its GetBounds reads it, without the
// call.
inline TIndexBox MoveBox(CGraphic* move) {
  if (typeid(*move) != typeid(CStraight)) return ItemBox(move);
  TIndexBox box;
  static_cast<const CStraight*>(move)->Box(box.MinX, box.MinY, box.MaxX, box.MaxY);
  return box;
}
inline bool FiniteBox(const TIndexBox& b) {
  return std::isfinite(b.MinX) && std::isfinite(b.MinY) && std::isfinite(b.MaxX) && std::isfinite(b.MaxY) &&
         b.MinX <= b.MaxX && b.MinY <= b.MaxY;
}

// The point halfway along a move (a circle: any point of it will do).
T2DPoint MidPoint(CGraphic* move) {
  // Straights first: a type compared and not matched costs a comparison of names.
  const std::type_info& type = typeid(*move);
  if (type == typeid(CStraight)) {
    // PointOf's reading of a straight's ends, the type being known.
    const auto* straight = static_cast<const CStraight*>(move);
    T2DPoint a = StraightEnd(straight, 0), b = StraightEnd(straight, 1);
    if (!IsDefinedPoint(a)) a = T2DPoint{DBL_MAX, DBL_MAX};
    if (!IsDefinedPoint(b)) b = T2DPoint{DBL_MAX, DBL_MAX};
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
  }
  if (type == typeid(CArc)) {
    const auto* arc = static_cast<CArc*>(move);
    const double a = arc->StartAngle + arc->DeltaAngle / 2;
    return {arc->PositionX + arc->Radius * std::cos(a), arc->PositionY + arc->Radius * std::sin(a)};
  }
  if (type == typeid(CCircle)) {
    const auto* circle = static_cast<CCircle*>(move);
    return {circle->PositionX - circle->Radius, circle->PositionY};
  }
  const T2DPoint a = PointOf(move, 0), b = PointOf(move, 1);
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// How far the point lies from the line (a straight, arc or circle).
double DistanceToLine(const T2DPoint& p, CGraphic* line) {
  if (typeid(*line) == typeid(CArc) || typeid(*line) == typeid(CCircle)) {
    const auto* circular = static_cast<CCircular*>(line);
    const T2DPoint c{circular->PositionX, circular->PositionY};
    const double r = circular->Radius;
    if (typeid(*line) == typeid(CCircle)) return std::fabs(Distance(p, c) - r);
    const auto* arc = static_cast<CArc*>(line);
    const double sweep = arc->DeltaAngle;
    if (WithinSweep(arc, std::atan2(p.y - c.y, p.x - c.x))) return std::fabs(Distance(p, c) - r);
    const T2DPoint a{c.x + r * std::cos(arc->StartAngle), c.y + r * std::sin(arc->StartAngle)};
    const T2DPoint b{c.x + r * std::cos(arc->StartAngle + sweep), c.y + r * std::sin(arc->StartAngle + sweep)};
    return std::min(Distance(p, a), Distance(p, b));
  }
  return PointSegmentDistance(p, PointOf(line, 0), PointOf(line, 1));
}

// How many times the ray from the point along the direction crosses the line.
int RayCrossings(const T2DPoint& p, const T2DPoint& u, CGraphic* line) {
  if (typeid(*line) == typeid(CArc) || typeid(*line) == typeid(CCircle)) {
    const auto* circular = static_cast<CCircular*>(line);
    const double r = circular->Radius;
    const double fx = p.x - circular->PositionX, fy = p.y - circular->PositionY;
    // |f + t u|^2 = r^2 with |u| = 1.
    const double b = fx * u.x + fy * u.y, c = fx * fx + fy * fy - r * r;
    const double disc = b * b - c;
    if (disc <= 0) return 0;
    int count = 0;
    for (const double t : {-b - std::sqrt(disc), -b + std::sqrt(disc)}) {
      if (t <= 0) continue;
      if (typeid(*line) == typeid(CCircle)) {
        ++count;
        continue;
      }
      if (WithinSweep(static_cast<CArc*>(line), std::atan2(fy + t * u.y, fx + t * u.x))) ++count;
    }
    return count;
  }
  const T2DPoint a = PointOf(line, 0), b = PointOf(line, 1);
  // p + t u = a + s (b - a), t > 0, s in [0, 1).
  const double ex = b.x - a.x, ey = b.y - a.y;
  const double det = ex * u.y - ey * u.x;
  if (det == 0) return 0;
  const double wx = p.x - a.x, wy = p.y - a.y;
  const double s = (wx * u.y - wy * u.x) / det;
  const double t = (wx * ey - wy * ex) / det;
  return t > 0 && s >= 0 && s < 1 ? 1 : 0;
}

// A contour made ready for many questions: its lines in a spatial index, and a round contour
// (one circle or full arc) answered exactly.
struct TContour {
  CDrawingPrim* Item = nullptr;
  std::vector<CGraphic*> Lines;
  CSpatialIndex Index;
  TIndexBox Box;
  bool BoxFinite = false;
  bool Round = false;
  T2DPoint Centre{0.0, 0.0};
  double Radius = 0.0;
  const CPolygon* Polygon = nullptr;
  // The polygon's chords cut across curved lines by up to this: a point nearer the lines than
  // this is told by the lines themselves (0: the polygon is exact but for rounding).
  double Band = 0.0;
  // The box of a contour's one line (a round island's circle), when finite: asked instead of an
  // index of one box.
  bool LoneLine = false;
  TIndexBox LoneLineBox;

  explicit TContour(CDrawingPrim* item)
      : Item(item), Lines(MovesOf(item)), Index(IndexItems(Lines)), Box(ItemBox(item)), BoxFinite(FiniteBox(Box)) {
    if (Lines.size() == 1) {
      LoneLineBox = ItemBox(Lines.front());
      LoneLine = LoneLineBox.IsFinite();
      CGraphic* line = Lines.front();
      if (typeid(*line) == typeid(CCircle) ||
          (typeid(*line) == typeid(CArc) && static_cast<CArc*>(line)->IsWholeTurn())) {
        const auto* circular = static_cast<CCircular*>(line);
        Round = true;
        Centre = {circular->PositionX, circular->PositionY};
        Radius = circular->Radius;
        return;
      }
    }
    std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
    Polygon = item->GetPolygon();
    if (Polygon != nullptr) Polygon->GetPrepared();
    bool curved = false, known = true;
    for (CGraphic* line : Lines) {
      if (typeid(*line) == typeid(CArc) || typeid(*line) == typeid(CCircle)) curved = true;
      else if (typeid(*line) != typeid(CStraight)) known = false;
    }
    // A circle's polygon has chords of the step (at least 16 to a turn): they come within a
    // twentieth of the step of it.
    if (curved && known && Polygon != nullptr) Band = 0.1 * Polygon->Step;
  }

  TSide SideOf(const T2DPoint& p) const {
    if (Round) {
      const double d = Distance(p, Centre) - Radius;
      if (std::fabs(d) <= kOnEdge) return TSide::Edge;
      return d < 0 ? TSide::Inside : TSide::Outside;
    }
    if (Polygon == nullptr || Polygon->PointCount < 3) return TSide::Outside;
    if (Band > 0.0) {
      std::vector<int> near;
      Index.QuerySorted(BoxAround(p, Band), near);
      double nearest = DBL_MAX;
      for (int id : near) nearest = std::min(nearest, DistanceToLine(p, Lines[static_cast<std::size_t>(id)]));
      if (nearest <= kOnEdge) return TSide::Edge;
      if (nearest < Band) return CrossedOddly(p) ? TSide::Inside : TSide::Outside;
    }
    bool touch = false;
    const CPreparedPolygon& prepared = Polygon->GetPrepared();
    const auto x = static_cast<float>(p.x), y = static_cast<float>(p.y);
    if (!prepared.ContainsPoint(x, y, touch, true)) return TSide::Outside;
    return prepared.ContainsPoint(x, y, touch, false) ? TSide::Inside : TSide::Edge;
  }

  // Whether a ray from the point crosses the lines an odd number of times. Its slope is one no
  // drawing's lines are likely to share, so that it meets no line's end nor runs along one.
  bool CrossedOddly(const T2DPoint& p) const {
    const T2DPoint u{std::cos(0.0031), std::sin(0.0031)};
    const double length = (Box.MaxX - Box.MinX) + (Box.MaxY - Box.MinY) + 1.0;
    const TIndexBox ray{p.x, std::min(p.y, p.y + u.y * length), p.x + u.x * length, std::max(p.y, p.y + u.y * length)};
    std::vector<int> met;
    Index.QuerySorted(ray, met);
    int crossings = 0;
    for (int id : met) crossings += RayCrossings(p, u, Lines[static_cast<std::size_t>(id)]);
    return crossings % 2 == 1;
  }

  // Whether the move is a straight that stays well clear of a round contour's circle, all of it
  // farther out or all of it farther in (a disc holds the straight between two points within
  // it): the intersection would find nothing, not even a touch, whose tolerances are a tenth of
  // the margin. Left to the intersection otherwise. The pair's test leaves the overlap flag
  // cleared once their boxes meet, and so does this answer. side: where it lies when clear.
  bool StraightClearOfRound(CGraphic* move, TSide& side) const {
    constexpr double kClear = 1e-3;
    if (!Round || typeid(*move) != typeid(CStraight)) return false;
    const auto* straight = static_cast<const CStraight*>(move);
    const T2DPoint a = straight->GetStartPoint(), b = straight->GetEndPoint();
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return false;
    const bool outside = PointSegmentDistance(Centre, a, b) > Radius + kClear;
    const bool clear = outside || std::max(Distance(a, Centre), Distance(b, Centre)) < Radius - kClear;
    if (clear && BoundingBoxesTouch(move, Lines.front())) IntersectionOverlapFlag = false;
    if (clear) side = outside ? TSide::Outside : TSide::Inside;
    return clear;
  }

  // The points where the move meets the contour's lines; around: the move's box grown by
  // kPairReach, aroundFinite whether it is finite. Outside when the move lies more than kPairReach
  // from a round contour's box, or is a straight well clear of its circle outside; Inside when it
  // is a straight well inside it: every point of a straight then lies on that side, as SideOf
  // tells. Edge when that is not known.
  TSide Crossings(CGraphic* move, const TIndexBox& around, bool aroundFinite, TIntersectionList& records) const {
    if (LoneLine && aroundFinite) {
      bool overlap = false;
      if (!LoneLineBox.Meets(around)) return Round && BoxFinite && !Box.Meets(around) ? TSide::Outside : TSide::Edge;
      TSide side = TSide::Edge;
      if (!StraightClearOfRound(move, side))
        IntersectPrimitives(move, Lines.front(), records, true, overlap, true, false);
      return side;
    }
    std::vector<int> near;
    Index.QuerySorted(around, near);
    for (int id : near) {
      bool overlap = false;
      IntersectPrimitives(move, Lines[static_cast<std::size_t>(id)], records, true, overlap, true, false);
    }
    return TSide::Edge;
  }
};

// Boxes filed in a grid of square cells about as wide as the widest box, for the contours of
// islands: a path asks which lie near each of its moves, mostly a few of them, and a cell or
// two answers that for a fraction of an R-tree walk. The same answer as CSpatialIndex::QuerySorted
// for a finite question; not usable (Usable false) when a box is not finite.
class TBoxCells {
public:
  explicit TBoxCells(const std::vector<TIndexBox>& boxes) : Boxes(boxes) {
    if (boxes.empty()) return;
    double side = 0.0;
    MinX = MinY = DBL_MAX;
    MaxX = MaxY = -DBL_MAX;
    for (const TIndexBox& b : boxes) {
      // Far boxes would make cell numbers inexact.
      if (!b.IsFinite() || std::fabs(b.MinX) > 1e12 || std::fabs(b.MaxX) > 1e12 || std::fabs(b.MinY) > 1e12 ||
          std::fabs(b.MaxY) > 1e12)
        return;
      side = std::max({side, b.MaxX - b.MinX, b.MaxY - b.MinY});
      MinX = std::min(MinX, b.MinX), MinY = std::min(MinY, b.MinY);
      MaxX = std::max(MaxX, b.MaxX), MaxY = std::max(MaxY, b.MaxY);
    }
    // No more cells than a few per box, however small the boxes.
    const double width = MaxX - MinX, height = MaxY - MinY;
    const double most = 8.0 * static_cast<double>(boxes.size()) + 64;
    Cell = std::max({side, 1e-9, std::sqrt(width * height / most)});
    while ((width / Cell + 1) * (height / Cell + 1) > most) Cell *= 2;
    Columns = static_cast<int>(width / Cell) + 1;
    Rows = static_cast<int>(height / Cell) + 1;
    Starts.assign(static_cast<std::size_t>(Columns) * static_cast<std::size_t>(Rows) + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<int> fill(Starts.begin(), Starts.end() - 1);
      for (std::size_t id = 0; id < boxes.size(); ++id) {
        const TIndexBox& b = boxes[id];
        for (int row = RowOf(b.MinY); row <= RowOf(b.MaxY); ++row)
          for (int column = ColumnOf(b.MinX); column <= ColumnOf(b.MaxX); ++column) {
            const std::size_t cell = static_cast<std::size_t>(row) * static_cast<std::size_t>(Columns) +
                                     static_cast<std::size_t>(column);
            if (pass == 0) ++Starts[cell + 1];
            else Ids[static_cast<std::size_t>(fill[cell]++)] = static_cast<int>(id);
          }
      }
      if (pass == 0) {
        for (std::size_t k = 1; k < Starts.size(); ++k) Starts[k] += Starts[k - 1];
        Ids.resize(static_cast<std::size_t>(Starts.back()));
      }
    }
    Usable = true;
  }

  bool Usable = false;

  // The ids whose boxes meet the box (touching counts), ascending and each once. The box must be
  // finite.
  void QuerySorted(const TIndexBox& box, std::vector<int>& ids) const {
    ids.clear();
    // Every box lies within the extent: one that meets the question meets it within the extent.
    if (box.MaxX < MinX || box.MinX > MaxX || box.MaxY < MinY || box.MinY > MaxY) return;
    const int column0 = ColumnOf(std::max(box.MinX, MinX)), column1 = ColumnOf(std::min(box.MaxX, MaxX));
    const int row0 = RowOf(std::max(box.MinY, MinY)), row1 = RowOf(std::min(box.MaxY, MaxY));
    for (int row = row0; row <= row1; ++row)
      for (int column = column0; column <= column1; ++column) {
        const std::size_t cell =
            static_cast<std::size_t>(row) * static_cast<std::size_t>(Columns) + static_cast<std::size_t>(column);
        for (int k = Starts[cell]; k < Starts[cell + 1]; ++k) {
          const int id = Ids[static_cast<std::size_t>(k)];
          if (Boxes[static_cast<std::size_t>(id)].Meets(box)) ids.push_back(id);
        }
      }
    // A box over several cells is met in each of them.
    if (row0 != row1 || column0 != column1) {
      std::sort(ids.begin(), ids.end());
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }
  }

private:
  // A coordinate's cell along an axis: never decreasing with it, so that two boxes that meet
  // share a cell.
  int ColumnOf(double x) const { return std::min(Columns - 1, static_cast<int>((x - MinX) / Cell)); }
  int RowOf(double y) const { return std::min(Rows - 1, static_cast<int>((y - MinY) / Cell)); }

  const std::vector<TIndexBox>& Boxes;
  double MinX = 0.0, MinY = 0.0, MaxX = 0.0, MaxY = 0.0, Cell = 1.0;
  int Columns = 0, Rows = 0;
  std::vector<int> Starts;
  std::vector<int> Ids;
};

bool IsClosedContour(CDrawingPrim* item) {
  if (item == nullptr || item->GetItemsCount() == 0) return false;
  const std::vector<CGraphic*> lines = MovesOf(item);
  if (lines.size() == 1 && typeid(*lines.front()) == typeid(CCircle)) return true;
  return item->IsClosedWP();
}

void Flip(CGraphic* move) {
  move->Reversed = !move->Reversed;
  move->MarkChanged();
}

}  // namespace

// Where the pieces of a trimmed path lie: over an island (islands) or within a boundary.
class CContourTrimmer {
public:
  CContourTrimmer(const std::vector<CDrawingPrim*>& contours, bool islands) : Islands(islands) {
    for (CDrawingPrim* c : contours)
      if (IsClosedContour(c)) Contours.push_back(std::make_unique<TContour>(c));
    Boxes.reserve(Contours.size());
    for (const auto& c : Contours) Boxes.push_back(c->Box);
    Index = CSpatialIndex(Boxes);
    Cells = std::make_unique<TBoxCells>(Boxes);
  }

  bool Empty() const { return Contours.empty(); }

  // Whether a piece (or a whole move) is to be a slew move. near: the contours near the move the
  // piece lies on (Near, reaching farther than kPairReach), among which lie all those asked about
  // here; null: the index is asked.
  bool SlewAt(CGraphic* piece, const std::vector<int>* near = nullptr) const {
    const T2DPoint mid = MidPoint(piece);
    std::vector<int>& ids = Around;
    ContoursAround(mid, near, ids);
    bool within = false;
    for (int id : ids)
      if (id != Skip && Contours[static_cast<std::size_t>(id)]->SideOf(mid) != TSide::Outside) {
        within = true;
        break;
      }
    if (Islands) return within;
    if (within) return false;
    // Outside every boundary: it cuts only when an end lies inside one (a piece that crosses it
    // once, not split there).
    for (int end = 0; end < 2; ++end) {
      const T2DPoint p = PointOf(piece, end);
      ContoursAround(p, near, ids);
      for (int id : ids)
        if (id != Skip && Contours[static_cast<std::size_t>(id)]->SideOf(p) == TSide::Inside) return false;
    }
    return true;
  }

  // Where a straight that meets no contour's lines lies, as far as Crossings tells: outside every
  // contour near it, or well inside one of them (-1: none known). The default knows nothing (a
  // move whose crossings were found).
  struct TStraightSides {
    bool AllOutside = false;
    int Inside = -1;
  };

  // SlewAt for a move of an islands' path that meets none of the islands near it (near, found
  // farther out than 2 kPairReach), told by where Crossings found it lying when it can be: a
  // straight outside every island near it has its middle outside them all; one well inside an
  // island that SlewAt asks about its middle has its middle inside that one.
  bool SlewStraight(CGraphic* move, const std::vector<int>& near, const TStraightSides& sides) const {
    if (typeid(*move) == typeid(CStraight)) {
      if (sides.AllOutside) return false;
      if (sides.Inside >= 0) {
        const TContour& contour = *Contours[static_cast<std::size_t>(sides.Inside)];
        const TIndexBox around = BoxAround(MidPoint(move), kPairReach);
        // Asked about when ContoursAround gives it.
        if (FiniteBox(around) && (!contour.BoxFinite || contour.Box.Meets(around))) return true;
      }
    }
    return SlewAt(move, &near);
  }

  // The contours whose boxes meet the box kPairReach about the point, ascending (Skip among them):
  // picked from near (see SlewAt) when given, else asked of the index.
  void ContoursAround(const T2DPoint& p, const std::vector<int>* near, std::vector<int>& ids) const {
    const TIndexBox around = BoxAround(p, kPairReach);
    if (near == nullptr || !FiniteBox(around)) {
      QuerySorted(around, ids);
      return;
    }
    ids.clear();
    for (int id : *near) {
      const TContour& contour = *Contours[static_cast<std::size_t>(id)];
      // The index gives a box that is not finite to every question.
      if (!contour.BoxFinite || contour.Box.Meets(around)) ids.push_back(id);
    }
  }

  // The contours whose boxes come within reach of the move.
  std::vector<int> Near(CGraphic* move, double reach) const {
    // Found in a list kept for the purpose: the answer is made once, at its size.
    NearInto(move, reach, Found);
    return Found;
  }
  // The same into the caller's list, which a caller asking for every move keeps.
  void NearInto(CGraphic* move, double reach, std::vector<int>& ids) const {
    QuerySorted(ItemBox(move).Grown(reach), ids);
    std::erase(ids, Skip);
  }

  // The contours near a path's moves in turn: the moves follow one another, so the contours
  // whose boxes meet a box around the last move and as far again on every side (Ids, ascending)
  // hold those near every next move within it, picked out by their boxes.
  struct TNearby {
    bool Known = false;
    TIndexBox Box;
    std::vector<int> Ids;
  };
  // NearInto for the next move of a path, whose box (ItemBox) is given.
  void NearInto(const TIndexBox& moveBox, double reach, std::vector<int>& ids, TNearby& nearby) const {
    const TIndexBox box = GrownBox(moveBox, reach);
    if (!Cells->Usable || !FiniteBox(box)) {
      QuerySorted(box, ids);
      std::erase(ids, Skip);
      return;
    }
    if (!nearby.Known || !(box.MinX >= nearby.Box.MinX && box.MinY >= nearby.Box.MinY && box.MaxX <= nearby.Box.MaxX &&
                           box.MaxY <= nearby.Box.MaxY)) {
      nearby.Box = GrownBox(box, reach);
      nearby.Known = FiniteBox(nearby.Box);
      if (!nearby.Known) {
        QuerySorted(box, ids);
        std::erase(ids, Skip);
        return;
      }
      Cells->QuerySorted(nearby.Box, nearby.Ids);
    }
    ids.clear();
    for (int id : nearby.Ids)
      if (id != Skip && Boxes[static_cast<std::size_t>(id)].Meets(box)) ids.push_back(id);
  }

  // The move cut at every crossing with the contours, pieces in travel order; empty when it
  // crosses nothing or every piece would be of the same kind as the others.
  // near: the contours found within reach of the move (Near).
  // moveBox: the move's ItemBox.
  std::vector<CGraphic*> Split(CMachineDrawingContainer* view, CGraphic* move, const TIndexBox& moveBox,
                               const std::vector<int>& near, double reach, double width, TColorRef work,
                               TColorRef slew, bool& lastIsSlew, int* uniformKind = nullptr,
                               std::vector<CGraphic*>* gone = nullptr) const {
    // The kind all pieces share when the move is left whole (-1: not known, 0 cut, 1 slew).
    if (uniformKind != nullptr) *uniformKind = -1;
    TIntersectionList records;
    FindCrossings(move, moveBox, near, records);
    if (records.empty()) return {};
    return SplitAt(view, move, near, reach, width, work, slew, lastIsSlew, records, uniformKind, gone);
  }

  // The move's crossings with the contours near it, appended to records, and where it lies when
  // it meets none of them (Crossings).
  TStraightSides FindCrossings(CGraphic* move, const TIndexBox& moveBox, const std::vector<int>& near,
                               TIntersectionList& records) const {
    const TIndexBox around = GrownBox(moveBox, kPairReach);
    const bool aroundFinite = FiniteBox(around);
    TStraightSides found{true, -1};
    for (int id : near) {
      const TSide side = Contours[static_cast<std::size_t>(id)]->Crossings(move, around, aroundFinite, records);
      if (side != TSide::Outside) found.AllOutside = false;
      if (side == TSide::Inside && found.Inside < 0) found.Inside = id;
    }
    return found;
  }

  // Split of a move at its crossings (records, not empty), uniformKind set by the caller.
  std::vector<CGraphic*> SplitAt(CMachineDrawingContainer* view, CGraphic* move, const std::vector<int>& near,
                                 double reach, double width, TColorRef work, TColorRef slew, bool& lastIsSlew,
                                 const TIntersectionList& records, int* uniformKind,
                                 std::vector<CGraphic*>* gone) const {
    // Pieces not wanted go with the caller's next deletion, or at once.
    const auto drop = [&](const std::vector<CGraphic*>& unwanted) {
      if (gone != nullptr) gone->insert(gone->end(), unwanted.begin(), unwanted.end());
      else DeleteMoves(view, unwanted);
    };
    // The pieces lie within the move: the contours near it hold every one near a piece, when they
    // were looked for farther out than a piece's own question reaches.
    const std::vector<int>* nearPieces = reach > 2 * kPairReach ? &near : nullptr;
    std::unique_ptr<TListT<CGraphic>> list;
    // The split takes the crossings in order along the move whatever order they come in (a sort
    // by distance from where the tool enters would run backwards on a move run backwards, and
    // out of order on an arc beyond a half turn).
    SplitPrimitiveAtPoints(move, static_cast<int>(records.size()), records.data(), false, list, true);
    std::vector<CGraphic*> pieces;
    if (list != nullptr) pieces.assign(list->begin(), list->end());
    if (pieces.size() < 2) {
      if (uniformKind != nullptr && pieces.size() == 1) *uniformKind = SlewAt(pieces.front(), nearPieces) ? 1 : 0;
      drop(pieces);
      return {};
    }
    // In travel order from where the tool enters the move.
    const T2DPoint entry = PointOf(move, 0);
    const auto nearEnd = [&](CGraphic* p) { return std::min(Distance(PointOf(p, 0), entry), Distance(PointOf(p, 1), entry)); };
    if (nearEnd(pieces.back()) < nearEnd(pieces.front())) std::reverse(pieces.begin(), pieces.end());
    T2DPoint current = entry;
    bool anySlew = false, anyWork = false;
    for (CGraphic* piece : pieces) {
      piece->Reversed = false;
      if (Nearer(PointOf(piece, 1), PointOf(piece, 0), current)) Flip(piece);
      current = PointOf(piece, 1);
      const bool slewPiece = SlewAt(piece, nearPieces);
      (slewPiece ? anySlew : anyWork) = true;
      SetToolpathLineStyle(piece, width, slewPiece ? slew : work);
      lastIsSlew = slewPiece;
    }
    if (!(anySlew && anyWork)) {
      if (uniformKind != nullptr) *uniformKind = anySlew ? 1 : 0;
      drop(pieces);
      return {};
    }
    return pieces;
  }

  // Every cutting move trimmed; moves untouched stay as they are.
  std::vector<CGraphic*> Trim(CMachineDrawingContainer* view, const std::vector<CGraphic*>& moves, double width,
                              TColorRef work, TColorRef slew) const {
    std::vector<CGraphic*> out;
    out.reserve(moves.size());
    std::vector<CGraphic*> gone;
    std::vector<int> near;
    TNearby nearby;
    // The crossings of each move in turn, in one list.
    TIntersectionList records;
    for (CGraphic* move : moves) {
      if (ColourOf(move) == slew || Contours.empty()) {
        out.push_back(move);
        continue;
      }
      const TIndexBox moveBox = MoveBox(move);
      NearInto(moveBox, width * 0.5, near, nearby);
      if (near.empty() && Islands) {
        out.push_back(move);
        continue;
      }
      bool lastIsSlew = false;
      int kind = -1;
      records.clear();
      const TStraightSides found = FindCrossings(move, moveBox, near, records);
      std::vector<CGraphic*> pieces;
      if (!records.empty())
        pieces = SplitAt(view, move, near, width * 0.5, width, work, slew, lastIsSlew, records, &kind, &gone);
      if (pieces.empty()) {
        // Met only where it touches, a move is judged by its pieces (its middle may be the touch).
        const bool nearOnes = width * 0.5 > 2 * kPairReach;
        const bool slewMove =
            kind < 0 ? (Islands && nearOnes ? SlewStraight(move, near, records.empty() ? found : TStraightSides{})
                                            : SlewAt(move, nearOnes ? &near : nullptr))
                     : kind == 1;
        SetToolpathLineStyle(move, width, slewMove ? slew : work);
        out.push_back(move);
        continue;
      }
      out.insert(out.end(), pieces.begin(), pieces.end());
      gone.push_back(move);
    }
    DeleteMoves(view, gone);
    return out;
  }

  // The place of a contour, -1 when it is not among them (an open one).
  int IndexOf(CDrawingPrim* item) const {
    for (std::size_t i = 0; i < Contours.size(); ++i)
      if (Contours[i]->Item == item) return static_cast<int>(i);
    return -1;
  }

  // A contour left out of every question (-1: none).
  mutable int Skip = -1;

private:
  // The contours whose boxes meet the box, ascending.
  void QuerySorted(const TIndexBox& box, std::vector<int>& ids) const {
    if (Cells->Usable && FiniteBox(box)) Cells->QuerySorted(box, ids);
    else Index.QuerySorted(box, ids);
  }

  bool Islands;
  std::vector<std::unique_ptr<TContour>> Contours;
  std::vector<TIndexBox> Boxes;
  CSpatialIndex Index;
  // Over Boxes, which stay where they are.
  std::unique_ptr<TBoxCells> Cells;
  // Lists kept for the questions of every move: Near's answer before it is copied out, and the
  // contours about a point for SlewAt.
  mutable std::vector<int> Found;
  mutable std::vector<int> Around;
};

namespace {

// Each run of two or more moves that do not cut becomes one slew straight from where the run
// starts to where it ends; a run at the end of the path goes. Nothing is left when a lone slew
// move would be.
std::vector<CGraphic*> JoinSlewRunMoves(CMachineDrawingContainer* view, const std::vector<CGraphic*>& moves,
                                        double width, TColorRef work, TColorRef slew) {
  std::vector<CGraphic*> out;
  std::vector<CGraphic*> gone;
  out.reserve(moves.size());
  for (std::size_t i = 0; i < moves.size();) {
    if (ColourOf(moves[i]) == work) {
      out.push_back(moves[i++]);
      continue;
    }
    std::size_t j = i;
    while (j + 1 < moves.size() && ColourOf(moves[j + 1]) != work) ++j;
    if (j == i) {
      out.push_back(moves[i++]);
      continue;
    }
    gone.insert(gone.end(), moves.begin() + static_cast<std::ptrdiff_t>(i),
                moves.begin() + static_cast<std::ptrdiff_t>(j) + 1);
    if (j + 1 < moves.size()) {
      CStraight* line = view->AddStraight(true, PointOf(moves[i], 0), PointOf(moves[j], 1));
      out.push_back(SetToolpathLineStyle(line, width, slew));
    }
    i = j + 1;
  }
  if (out.size() == 1 && ColourOf(out.front()) != work) {
    gone.push_back(out.front());
    out.clear();
  }
  DeleteMoves(view, gone);
  return out;
}

// The same as the view's new group, null for nothing.
CDrawingPrim* JoinSlewRuns(CMachineDrawingContainer* view, const std::vector<CGraphic*>& moves, double width,
                           TColorRef work, TColorRef slew) {
  return GroupMoves(view, JoinSlewRunMoves(view, moves, width, work, slew));
}

CDrawingPrim* TrimWith(CMachineDrawingContainer* view, CDrawingPrim* toolpath, const CContourTrimmer& trimmer,
                       double width, TColorRef work, TColorRef slew, bool mergeAfter) {
  if (view == nullptr || toolpath == nullptr) return nullptr;
  CToolpathBuildScope scope(view);
  std::vector<CGraphic*> moves = TakeMoves(view, toolpath);
  OrientMoves(moves);
  moves = trimmer.Trim(view, moves, width, work, slew);
  CDrawingPrim* result = JoinSlewRuns(view, moves, width, work, slew);
  if (mergeAfter && result != nullptr) result = MergeSlewRuns(view, result, width, slew);
  return scope.Keep(result);
}

CDrawingPrim* Trim(CMachineDrawingContainer* view, CDrawingPrim* toolpath, const std::vector<CDrawingPrim*>& contours,
                   bool islands, double width, TColorRef work, TColorRef slew, bool mergeAfter) {
  if (view == nullptr || toolpath == nullptr) return nullptr;
  const CContourTrimmer trimmer(contours, islands);
  return TrimWith(view, toolpath, trimmer, width, work, slew, mergeAfter);
}

std::vector<CGraphic*> SplitOne(CMachineDrawingContainer* view, CGraphic* move, CDrawingPrim* contour, bool islands,
                                double width, TColorRef work, TColorRef slew, bool& lastIsSlew) {
  lastIsSlew = false;
  if (view == nullptr || move == nullptr) return {};
  const CContourTrimmer trimmer({contour}, islands);
  if (trimmer.Empty()) return {};
  return trimmer.Split(view, move, ItemBox(move), trimmer.Near(move, kPairReach), kPairReach, width, work, slew,
                       lastIsSlew);
}

}  // namespace

namespace {

// Whether the first move, from p0 to p1, turns: its end nearer the second move's ends is where
// it leaves. A move whose end already meets the second move keeps its way: the two halves of a
// ring meet at both their ends, and turned, the first would run the ring backwards into the
// second (which then ran back over it) and leave the tool on the wrong side of the pocket.
bool FirstMoveTurns(const std::vector<CGraphic*>& moves, const T2DPoint& p0, const T2DPoint& p1) {
  if (moves.size() < 2) return false;
  const T2DPoint q0 = PointOf(moves[1], 0), q1 = PointOf(moves[1], 1);
  const double d0 = std::min(Distance(p0, q0), Distance(p0, q1));
  const double d1 = std::min(Distance(p1, q0), Distance(p1, q1));
  return d1 > kMovesMeet && d0 < d1;
}

}  // namespace

void OrientMoves(const std::vector<CGraphic*>& moves) {
  T2DPoint current{0.0, 0.0};
  for (std::size_t i = 0; i < moves.size(); ++i) {
    CGraphic* move = moves[i];
    T2DPoint p0 = PointOf(move, 0), p1 = PointOf(move, 1);
    bool flip = false;
    if (i == 0) {
      flip = FirstMoveTurns(moves, p0, p1);
    } else {
      flip = Nearer(p1, p0, current);
    }
    // A turned move's ends are its old ones exchanged (the flag only swaps which end is read).
    if (flip) {
      Flip(move);
      std::swap(p0, p1);
    }
    current = p1;
  }
}

void OrientRotatedMoves(const std::vector<CGraphic*>& moves, std::size_t oldFirst) {
  // A move after the first that follows the same move as before, which kept its way, is judged
  // against the same point as before: having entered it at the end nearer that point, it keeps
  // its way (Nearer never holds both ways). Only the first move, the old first one and each one
  // after a move turned are asked again.
  bool turnedLast = false;
  T2DPoint current{0.0, 0.0};
  for (std::size_t i = 0; i < moves.size(); ++i) {
    CGraphic* move = moves[i];
    if (i != 0 && i != oldFirst && !turnedLast) continue;
    T2DPoint p0 = PointOf(move, 0), p1 = PointOf(move, 1);
    bool flip = false;
    if (i == 0) {
      flip = FirstMoveTurns(moves, p0, p1);
    } else {
      // The move before was asked just now, or kept its way: its end is where the tool stands.
      if (!turnedLast) current = PointOf(moves[i - 1], 1);
      flip = Nearer(p1, p0, current);
    }
    if (flip) {
      Flip(move);
      std::swap(p0, p1);
    }
    current = p1;
    turnedLast = flip;
  }
}

CDrawingPrim* TrimToolpathByIslands(CMachineDrawingContainer* view, CDrawingPrim* toolpath,
                                    const std::vector<CDrawingPrim*>& islands, double toolDiameter,
                                    TColorRef workColour, TColorRef slewColour) {
  return Trim(view, toolpath, islands, true, toolDiameter, workColour, slewColour, true);
}

CDrawingPrim* TrimToolpathByIsland(CMachineDrawingContainer* view, CDrawingPrim* toolpath, CDrawingPrim* island,
                                   double toolDiameter, TColorRef workColour, TColorRef slewColour) {
  return Trim(view, toolpath, {island}, true, toolDiameter, workColour, slewColour, false);
}

std::vector<CGraphic*> SplitMoveAtIsland(CMachineDrawingContainer* view, CGraphic* move, CDrawingPrim* island,
                                         double toolDiameter, TColorRef workColour, TColorRef slewColour,
                                         bool& lastIsSlew) {
  return SplitOne(view, move, island, true, toolDiameter, workColour, slewColour, lastIsSlew);
}

CDrawingPrim* TrimToolpathToBoundary(CMachineDrawingContainer* view, CDrawingPrim* toolpath,
                                     const std::vector<CDrawingPrim*>& boundaries, double toolDiameter,
                                     TColorRef workColour, TColorRef slewColour) {
  std::vector<CDrawingPrim*> rings;
  for (CDrawingPrim* b : boundaries)
    if (b != nullptr && b->GetItemsCount() > 0) rings.push_back(b);
  // Without a boundary there is nothing to stay within: the path stays as it is.
  if (rings.empty()) {
    if (view == nullptr || toolpath == nullptr) return toolpath;
    return MergeSlewRuns(view, toolpath, toolDiameter, slewColour);
  }
  return Trim(view, toolpath, rings, false, toolDiameter, workColour, slewColour, true);
}

CDrawingPrim* TrimToolpathToBoundaryRing(CMachineDrawingContainer* view, CDrawingPrim* toolpath,
                                         CDrawingPrim* boundary, double toolDiameter, TColorRef workColour,
                                         TColorRef slewColour) {
  // A ring that does not close encloses nothing: no stretch of the path can be told to lie
  // within it, and kept whole the path would cut wherever it runs. Nothing is left.
  if (view != nullptr && toolpath != nullptr && !IsClosedContour(boundary)) {
    CToolpathBuildScope scope(view);
    DeleteMoves(view, TakeMoves(view, toolpath));
    return nullptr;
  }
  return Trim(view, toolpath, {boundary}, false, toolDiameter, workColour, slewColour, false);
}

std::vector<CGraphic*> SplitMoveAtBoundary(CMachineDrawingContainer* view, CGraphic* move, CDrawingPrim* boundary,
                                           double toolDiameter, TColorRef workColour, TColorRef slewColour,
                                           bool& lastIsSlew) {
  return SplitOne(view, move, boundary, false, toolDiameter, workColour, slewColour, lastIsSlew);
}

CIslandPassTrimmer::CIslandPassTrimmer(const std::vector<CDrawingPrim*>& islands,
                                       const std::vector<CDrawingPrim*>& limits)
    : Islands(std::make_unique<CContourTrimmer>(islands, true)) {
  std::vector<CDrawingPrim*> rings;
  for (CDrawingPrim* l : limits)
    if (l != nullptr && l->GetItemsCount() > 0) rings.push_back(l);
  if (!rings.empty()) Limits = std::make_unique<CContourTrimmer>(rings, false);
}

CIslandPassTrimmer::~CIslandPassTrimmer() = default;

std::vector<CGraphic*> CIslandPassTrimmer::Trim(CMachineDrawingContainer* view, std::vector<CGraphic*> moves,
                                               CDrawingPrim* ownIsland, double width, TColorRef work,
                                               TColorRef slew) const {
  OrientMoves(moves);
  Islands->Skip = Islands->IndexOf(ownIsland);
  moves = JoinSlewRunMoves(view, Islands->Trim(view, moves, width, work, slew), width, work, slew);
  Islands->Skip = -1;
  if (!moves.empty() && Limits != nullptr)
    moves = JoinSlewRunMoves(view, Limits->Trim(view, moves, width, work, slew), width, work, slew);
  return moves;
}
