#include "toolpaths/volume_toolpath.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/outline_closing.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/kernel/tool_trajectory.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_services.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "geometry/polygon.h"
#include "geometry/polygon_reach.h"
#include "geometry/segment_distance.h"
#include "geometry/spatial_index.h"
#include "millops/exact_lines_key.h"
#include "millops/regions_by_height.h"
#include "toolpaths/toolpath_build_scope.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/toolpath_moves.h"
#include "toolpaths/toolpath_trimming.h"
#include "toolpaths/wall_toolpath.h"

namespace {

// The leftover inside the last ring is finished by a centre line when it is wider than this share
// of the tool's diameter both ways; inside the last circle by a circle of this share of twice the
// uncut radius.
constexpr double kLeftoverShare = 0.8;
// The smallest circle of a round pocket, as a share of the tool's diameter.
constexpr double kSmallestCircleShare = 0.25;

bool IsExactly(CDrawingPrim* item, const std::type_info& type) { return item != nullptr && typeid(*item) == type; }

double Distance(const T2DPoint& a, const T2DPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

[[gnu::noinline]] T2DPoint ToolpathPointOf(CGraphic* move, int index) {
  T2DPoint p{0.0, 0.0};
  GetToolpathPoint(move, index, p.x, p.y);
  return p;
}

inline T2DPoint PointOf(CGraphic* move, int index) {
  // A straight's ends read off its fields as GetToolpathPoint reads them, without the call.
  if (move != nullptr && typeid(*move) == typeid(CStraight) && (index == 0 || index == 1))
    return StraightEnd(static_cast<const CStraight*>(move), index);
  return ToolpathPointOf(move, index);
}

// The one circle an outline is made of (a group of one circle or the circle itself), else null.
CCircle* LoneCircle(CDrawingPrim* outline) {
  if (IsExactly(outline, typeid(CCircle))) return static_cast<CCircle*>(outline);
  if (outline != nullptr && outline->GetItemsCount() == 1 && IsExactly(outline->GetItem(0), typeid(CCircle)))
    return static_cast<CCircle*>(outline->GetItem(0));
  return nullptr;
}

// The one full arc an outline is made of, else null.
CArc* LoneFullArc(CDrawingPrim* outline) {
  CDrawingPrim* item = outline;
  if (item != nullptr && !IsExactly(item, typeid(CArc)) && item->GetItemsCount() == 1) item = item->GetItem(0);
  if (!IsExactly(item, typeid(CArc))) return nullptr;
  auto* arc = static_cast<CArc*>(item);
  return arc->IsWholeTurn() ? arc : nullptr;
}

// The choices a clearing takes from where the tool rests, before its path has moved the tool: the
// move of a loop whose start lies nearest that point (among the candidates, the starts of the
// cutting moves in order) or the angle a circle about a centre is entered at. The rest point
// stays put while copies of a pocket lie elsewhere: a clearing kept for moved copies of its
// pocket is reused only where the copy's rest point takes the same choices.
struct TRestChoice {
  bool Nearest = true;
  std::vector<T2DPoint> Points;  // the candidates, or the circle's centre
  std::size_t Chosen = 0;
  double Angle = 0.0;
};
// The build that records its choices from the rest point, on this thread (null: none does).
struct TRestChoices {
  T2DPoint Rest;
  std::vector<TRestChoice> Choices;
};
thread_local TRestChoices* recordingRestChoices = nullptr;

bool IsRestPoint(const T2DPoint& point) {
  return recordingRestChoices != nullptr && point.x == recordingRestChoices->Rest.x &&
         point.y == recordingRestChoices->Rest.y;
}

// The angle past pi at which a circle about the centre is entered from where the tool stands:
// the tool's side of it; 0 for a tool on the centre's level, on its right, or on the centre.
double EntryAngle(const T2DPoint& centre, const T2DPoint& current) {
  const double dx = centre.x - current.x;
  const double slope = std::fabs(dx) <= 1e-9 ? 0.0 : (centre.y - current.y) / dx;
  double a = std::atan(slope);
  if (!std::isfinite(a) || std::fabs(a) <= 0.0001 || a < 0) a = 0.0;
  // A point that merely equals the rest point is recorded too: taken again from a moved rest
  // point it can only refuse a reuse, never admit one.
  if (IsRestPoint(current)) recordingRestChoices->Choices.push_back({false, {centre}, 0, a});
  return a;
}

CGraphic* Styled(CGraphic* line, double width, TColorRef colour) { return SetToolpathLineStyle(line, width, colour); }

// Two half circles about the centre, entered at pi + a, as cutting moves in travel order.
std::vector<CGraphic*> HalfCircles(CMachineDrawingContainer* view, const T2DPoint& centre, double radius, double a,
                                   double width, TColorRef work) {
  return {Styled(view->AddArc(true, centre, radius, kPi + a, kPi), width, work),
          Styled(view->AddArc(true, centre, radius, kTwoPi + a, kPi), width, work)};
}

// The loop's moves from the cutting move whose start lies nearest the point (the first of equals)
// round to the one before it; the place that move had.
std::size_t RotateNearest(std::vector<CGraphic*>& moves, const T2DPoint& point, TColorRef work) {
  std::size_t chosen = 0;
  // The nearest start so far, compared by Nearer (the order of the distances' hypots); none
  // while no distance has come under DBL_MAX.
  bool found = false;
  T2DPoint best{0.0, 0.0};
  TRestChoice* choice = nullptr;
  if (IsRestPoint(point)) choice = &recordingRestChoices->Choices.emplace_back();
  for (std::size_t i = 0; i < moves.size(); ++i) {
    if (ColourOf(moves[i]) != work) continue;
    const T2DPoint start = PointOf(moves[i], 0);
    if (found ? Nearer(start, best, point) : Distance(start, point) < DBL_MAX) {
      found = true;
      best = start;
      chosen = i;
      if (choice != nullptr) choice->Chosen = choice->Points.size();
    }
    if (choice != nullptr) choice->Points.push_back(start);
  }
  std::rotate(moves.begin(), moves.begin() + static_cast<std::ptrdiff_t>(chosen), moves.end());
  return chosen;
}

// The loop's moves given their ways, rotated to start from the cutting move nearest the point,
// and given their ways again, as OrientMoves would.
void OrientFromNearest(std::vector<CGraphic*>& moves, const T2DPoint& point, TColorRef work, bool rotate) {
  if (moves.empty()) return;
  OrientMoves(moves);
  const std::size_t chosen = rotate ? RotateNearest(moves, point, work) : 0;
  OrientRotatedMoves(moves, (moves.size() - chosen) % moves.size());
}

// The loops of a pocket's boundary, kept for the first ring of its clearing: the same build round
// the same lines at the same offset but for its lines' machine type, so that the ring is drawn
// again from them instead of being built twice (the outline, the longest contour of all).
struct TBoundaryLoops {
  CDrawingPrim* Region = nullptr;
  double Offset = 0.0;
  std::string Lines;  // the region's lines as the boundary's build found them (AppendExactLines)
  TKeptLoops Loops;
  // The outline of the boundary when it is the one loop and closed as the builder left it: the
  // loop drawn again takes it instead of making it once more from the same lines (the longest
  // outline of the clearing).
  std::unique_ptr<CPolygon> Outline;
};
// The boundary loops the clearing built on this thread may take, null for none.
thread_local TBoundaryLoops* boundaryLoops = nullptr;

// Gives a new group the outline of the lines it holds copies of, one for one in the same order
// (closed, as their group's GetPolygon made it): asked for, its own would come out the same.
void TakeOutlineOfSameLines(CGroup* group, const CPolygon& outline) {
  std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
  // As GetPolygon leaves the group when it makes the outline.
  if (group->IsGeometryChanged()) group->MarkChanged();
  group->Polygon = std::make_unique<CPolygon>(outline);
  group->PolygonSerial = NewPolygonSerial();
  // Not copied with the points: an item's outline keeps it when it is made again in place.
  group->Polygon->LimitSegments = false;
  group->FictPolygon = false;
  group->PolygonStale = false;
}

// The ring's loops drawn again from the boundary's, at most once; false when they are not at
// hand for it (another region, offset or lines, or none kept).
bool DrawBoundaryLoops(CMachineDrawingContainer* view, CDrawingPrim* ring, double offset,
                       std::vector<CDrawingPrim*>& loops) {
  TBoundaryLoops* kept = boundaryLoops;
  if (kept == nullptr || kept->Region != ring || kept->Offset != offset || kept->Loops.Loops.empty()) return false;
  // The builder empties the selection group before it groups its loops: drawn again, they are
  // grouped as they were only where it is empty already.
  if (view->ftmpGroup->GetItemsCount() != 0) return false;
  std::string lines;
  if (!AppendExactLines(lines, ring) || lines != kept->Lines) return false;
  kept->Region = nullptr;
  loops = DrawKeptLoops(view, ring, view->NextObjIdent, view->NextGroupIdent, kept->Loops, mttMill);
  if (kept->Outline != nullptr && loops.size() == 1)
    if (auto* group = dynamic_cast<CGroup*>(loops.front())) TakeOutlineOfSameLines(group, *kept->Outline);
  kept->Outline.reset();
  return true;
}

struct TClearing {
  CMachineDrawingContainer* View;
  double D;
  TColorRef Work;
  TColorRef Slew;
  std::vector<CGraphic*> Path;
  T2DPoint Current;
  // Where the tool waits: asked once, before the rings fill the view (the view's regions are
  // found afresh after every change).
  T2DPoint Rest;
  // The rings' groups, whose moves are in the path: each stays whole while the next ring is
  // offset from it, and is dissolved at the end.
  std::vector<CDrawingPrim*> RingGroups;
  // Passes over the spots that a ring's tool leaves and the next ring's does not reach, made
  // after the rings of the loop they lie in, each reached through the air.
  std::vector<std::vector<CGraphic*>> Leftovers;
  // The island passes stay within the first ring, the outline offset by D/2 + S: when asked
  // for (KeepFirstRing), the trajectory builder's loops of that ring are kept as they came
  // (FirstRingKept; the rings go on with copies), so that the outline, the longest contour of
  // all, is offset once.
  bool KeepFirstRing = false;
  bool FirstRingKept = false;
  std::vector<CDrawingPrim*> FirstRing;
  // Whether a leftover pass went into the path: where the next ring's reach leaves a spot is
  // told by polygon operations whose last bits follow the pocket's place, and a moved copy of
  // the pocket may get its passes cut otherwise (TakesTheSameChoices cannot tell).
  bool MadeLeftoverPasses = false;

  // The loops of the first ring (the outline offset by D/2 + S), while the rings are made: a tool
  // whose centre stays within them keeps off the walls.
  std::vector<CDrawingPrim*> FirstLoops;
  // What the links are trimmed with: made once for the first ring's loops known so far.
  std::unique_ptr<CIslandPassTrimmer> FirstLoopsTrimmer;
  std::size_t TrimmerLoops = 0;

  // A link from where the tool stands to the point: cutting when short and within the first
  // ring's loops, slew otherwise (in a pocket that is not convex, an L's inside corner, a short
  // straight between two rings may cross the corner of metal).
  void LinkTo(const T2DPoint& to) {
    if (Path.empty() || Distance(Current, to) <= 1e-9) return;
    if (Distance(Current, to) <= kLongestCuttingLink * D &&
        KeptWithinFirstLoops(Styled(View->AddStraight(true, Current, to), D, Work)))
      return;
    Path.push_back(Styled(View->AddStraight(true, Current, to), D, Slew));
  }
  // Whether the cutting link lies within the first ring's loops; then it goes into the path, else
  // it goes.
  bool KeptWithinFirstLoops(CGraphic* link) {
    if (FirstLoops.empty()) {
      Path.push_back(link);
      return true;
    }
    if (FirstLoopsTrimmer == nullptr || TrimmerLoops != FirstLoops.size()) {
      FirstLoopsTrimmer = std::make_unique<CIslandPassTrimmer>(std::vector<CDrawingPrim*>{}, FirstLoops);
      TrimmerLoops = FirstLoops.size();
    }
    const std::vector<CGraphic*> pieces = FirstLoopsTrimmer->Trim(View, {link}, nullptr, D, Work, Slew);
    if (pieces.size() == 1 && ColourOf(pieces.front()) == Work) {
      Path.push_back(pieces.front());
      return true;
    }
    for (CGraphic* piece : pieces) View->DeleteItem(piece);
    return false;
  }
  // The leftover passes found since the mark, each reached through the air.
  void AppendLeftovers(std::size_t mark) {
    for (std::size_t i = mark; i < Leftovers.size(); ++i) {
      const std::vector<CGraphic*>& moves = Leftovers[i];
      if (moves.empty()) continue;
      MadeLeftoverPasses = true;
      if (!Path.empty() && Distance(Current, PointOf(moves.front(), 0)) > 1e-9)
        Path.push_back(Styled(View->AddStraight(true, Current, PointOf(moves.front(), 0)), D, Slew));
      Path.insert(Path.end(), moves.begin(), moves.end());
      Current = PointOf(moves.back(), 1);
    }
    Leftovers.resize(mark);
  }
  void Append(const std::vector<CGraphic*>& moves) {
    if (moves.empty()) return;
    LinkTo(PointOf(moves.front(), 0));
    Path.insert(Path.end(), moves.begin(), moves.end());
    Current = PointOf(moves.back(), 1);
  }
};

// A piece left uncut smaller than this share of D squared is a sliver of the polygons' rounding,
// not worth a pass. Any larger piece stands the pocket's whole depth high: where an L pocket's
// arms meet, a spot the ring's tool misses by two hundredths is a pin of metal as tall as the
// pocket is deep.
constexpr double kLeftoverArea = 0.00001;

// A smaller piece still holds a pin of metal where a disc a hundredth of a millimetre across fits
// in it (the program's coordinates are written to a hundredth): a piece's area over its perimeter
// is half the radius of the disc that fits in a triangle or any shape round a circle, and far less
// for the long thin slivers of the polygons' rounding. At an L pocket's junction, a spot of 0.03 by
// 0.02 mm, under the share of D squared for the roughing mill, stood as a pin as deep as the
// pocket.
constexpr double kPinHalfRadius = 0.0025;

// Whether the item is a top-level group of the view holding only untransformed straights, arcs
// and circles: the trajectory builder then remakes each line from its geometry and works on
// those, leaving the item as it is.
bool IsPlainLinesGroup(CMachineDrawingContainer* view, CDrawingPrim* item) {
  auto* group = dynamic_cast<CGroup*>(item);
  if (group == nullptr || group->GetView() != view || group->GetGroup() != nullptr || group->GetGroupCount() != 0 ||
      group->GetObjCount() == 0)
    return false;
  for (int i = 0; i < group->GetObjCount(); ++i) {
    CGraphic* line = group->GetObj(i);
    if (!IsExactly(line, typeid(CStraight)) && !IsExactly(line, typeid(CArc)) && !IsExactly(line, typeid(CCircle)))
      return false;
    if (line->Angle != 0.0 || line->ScaleX != 1.0 || line->ScaleY != 1.0) return false;
  }
  return true;
}

// Whether a loop's outline cannot be had (the polygon of its box stands in for it).
bool IsBrokenLoop(CDrawingPrim* loop) {
  std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
  const CPolygon* polygon = loop->GetPolygon();
  return polygon == nullptr || loop->FictPolygon || polygon->PointCount < 3;
}

// The polygons of the loops a trajectory builder makes round the item at the offset.
// The trajectory builder works on a copy of its own, and yet an outward offset of a loop of the
// path may take the loop itself out of the view: anything but a plain group of lines (whose
// lines the builder remakes from their geometry) is given a copy, and whatever is made goes
// when the polygons are had.
// A working copy of the item the builder may take (never make) is given as shared. broken, when
// given, tells whether a loop came out broken (its polygon is then its box).
std::vector<std::unique_ptr<CPolygon>> OffsetPolygons(CMachineDrawingContainer* view, CDrawingPrim* item,
                                                      double offset, bool inside,
                                                      CTrajectoryWorkingCopy* shared = nullptr,
                                                      bool* broken = nullptr) {
  std::vector<std::unique_ptr<CPolygon>> polygons;
  CToolpathBuildScope scope(view);
  const bool plain = IsPlainLinesGroup(view, item);
  CDrawingPrim* copy = plain ? item : BuildContourToolpath(item, 0, true, mttMill);
  if (copy == nullptr) return polygons;
  if (shared != nullptr) shared->MayMake = false;
  CInstrumentTrajectoryBuilder builder(copy, offset, inside, mttMill, false, plain ? shared : nullptr);
  if (builder.FTrajectories == nullptr) return polygons;
  for (CDrawingPrim* loop : *builder.FTrajectories) {
    std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
    if (broken != nullptr && IsBrokenLoop(loop)) *broken = true;
    const CPolygon* polygon = loop->GetPolygon();
    if (polygon != nullptr && polygon->PointCount >= 3) polygons.push_back(std::make_unique<CPolygon>(*polygon));
  }
  return polygons;
}

// A way from a to b across the piece that passes within reach of all its outline: the point of
// the outline (its corners and points along its edges at most an eighth of the reach apart)
// farthest from the way so far, when beyond reach, is put into the stretch nearest to it, and so
// on (at most kMostTurns times). Just a and b when the straight between them reaches every
// corner, which then reaches the whole piece (the reach of a straight is convex).
std::vector<T2DPoint> WayThroughPiece(const CPolygon& piece, const T2DPoint& a, const T2DPoint& b, double reach) {
  constexpr int kMostTurns = 16;
  std::vector<T2DPoint> outline;
  const std::size_t n = piece.Points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const T2DPoint p{piece.Points[i].x, piece.Points[i].y};
    const T2DPoint q{piece.Points[(i + 1) % n].x, piece.Points[(i + 1) % n].y};
    const int steps = std::max(1, static_cast<int>(std::ceil(Distance(p, q) / (reach / 8))));
    for (int k = 0; k < steps; ++k) outline.push_back({p.x + (q.x - p.x) * k / steps, p.y + (q.y - p.y) * k / steps});
  }
  std::vector<T2DPoint> way{a, b};
  for (int turn = 0; turn < kMostTurns; ++turn) {
    double farthest = reach;
    T2DPoint chosen{0.0, 0.0};
    std::size_t stretch = 0;
    for (const T2DPoint& p : outline) {
      double nearest = DBL_MAX;
      std::size_t at = 0;
      for (std::size_t k = 1; k < way.size(); ++k) {
        const double distance = PointSegmentDistance(p, way[k - 1], way[k]);
        if (distance < nearest) nearest = distance, at = k;
      }
      if (nearest > farthest) farthest = nearest, chosen = p, stretch = at;
    }
    if (stretch == 0) break;
    way.insert(way.begin() + static_cast<std::ptrdiff_t>(stretch), chosen);
  }
  return way;
}

// The points along a move: a straight's ends, an arc's or a circle's in chords that stray from
// it by at most a thousandth of a millimetre.
std::vector<T2DPoint> ChordPoints(CGraphic* move) {
  if (IsExactly(move, typeid(CArc)) || IsExactly(move, typeid(CCircle))) {
    const auto* circular = static_cast<CCircular*>(move);
    const double start = IsExactly(move, typeid(CArc)) ? static_cast<CArc*>(move)->StartAngle : 0.0;
    const double sweep = IsExactly(move, typeid(CArc)) ? static_cast<CArc*>(move)->DeltaAngle : kTwoPi;
    return ArcChordPoints(circular->PositionX, circular->PositionY, circular->Radius, start, sweep);
  }
  return {PointOf(move, 0), PointOf(move, 1)};
}

// The pieces less what the tool reaches along the moves of the path (in chords).
void SubtractReachAlong(std::vector<std::unique_ptr<CPolygon>>& pieces, CDrawingPrim* path, double reach) {
  for (CGraphic* move : MovesOf(path)) {
    const std::vector<T2DPoint> points = ChordPoints(move);
    for (std::size_t k = 1; k < points.size() && !pieces.empty(); ++k) {
      CPolygon along = StraightReach(points[k - 1], points[k], reach);
      SubtractReach(pieces, along);
    }
  }
}

// What the ring's tool leaves inside it, told by polygons where the trajectory builder cannot
// offset the ring or gives a broken loop (it gives up on some rings of outlines drawn in many
// short straights): the ring's area less what the tool reaches along each of its moves. Nothing
// for a ring too narrow to hold a spot that its tool misses.
std::vector<std::unique_ptr<CPolygon>> UnreachedInsideRing(TClearing& c, CDrawingPrim* ring) {
  const double d = c.D;
  std::vector<std::unique_ptr<CPolygon>> pieces;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ring->GetBounds(x0, y0, x1, y1);
  if (std::min(x1 - x0, y1 - y0) <= kLeftoverShare * d) return pieces;
  {
    std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
    if (IsBrokenLoop(ring)) return pieces;
    pieces.push_back(std::make_unique<CPolygon>(*ring->GetPolygon()));
  }
  SubtractReachAlong(pieces, ring, d * 0.5);
  return pieces;
}

// A spot of the unreached pieces narrower than this (their area over their perimeter, half the
// width of a long thin piece) is the seam between two tellings of one edge, the builder's arcs
// against the polygons' chords, not metal the tool leaves.
constexpr double kSeamHalfWidth = 0.005;

// The trajectory builder walks each line of the ring in steps of up to half a millimetre and
// steps over a spot that lies beyond the tool's reach of every line for less than that along
// them: where an L pocket's arms meet, the inset's corner between the offsets of the ring's two
// outer sides and the arc round its inner corner, a few tenths across, is lost, and the metal
// under it stands the pocket's whole depth high. What the tool leaves inside the ring, told by
// polygons, less the inset's pieces, is added to them where it is more than a seam between the
// two.
void AddSpotsTheInsetLost(TClearing& c, CDrawingPrim* ring, std::vector<std::unique_ptr<CPolygon>>& pieces) {
  std::vector<std::unique_ptr<CPolygon>> lost = UnreachedInsideRing(c, ring);
  for (const std::unique_ptr<CPolygon>& piece : pieces) {
    if (lost.empty()) return;
    CPolygon found(*piece);
    SubtractReach(lost, found);
  }
  for (std::unique_ptr<CPolygon>& spot : lost) {
    spot->UpdateProperties();
    if (spot->PointCount < 3 || spot->Area < kLeftoverArea * c.D * c.D || spot->Area < kSeamHalfWidth * spot->Perimeter)
      continue;
    pieces.push_back(std::move(spot));
  }
}

// Where a medial line of the pocket branches, the next ring may pull back further than the
// ring's tool reaches: what lies more than D/2 inside the ring (its tool's reach) and more than
// D/2 from every next loop (theirs, with what lies inside them) and from every cutting straight
// of the centre line given (across) is left. Each such piece gets a way across it from end to
// end (WayThroughPiece), kept within the ring.
void FindLeftovers(TClearing& c, CDrawingPrim* ring, const std::vector<CDrawingPrim*>& next,
                   CTrajectoryWorkingCopy* ringCopy, CDrawingPrim* across = nullptr) {
  const double d = c.D;
  if (across == nullptr && next.size() == 1 && RingLeavesNothing(ring, next.front(), d)) return;
  bool insetBroken = false;
  std::vector<std::unique_ptr<CPolygon>> pieces = OffsetPolygons(c.View, ring, d * 0.5, true, ringCopy, &insetBroken);
  // A broken loop stands in by its box, and a pass across the box less the next ring's reach
  // misses spots between its turns: where the ring's own outline can be had, polygons tell.
  if (insetBroken || pieces.empty()) {
    std::vector<std::unique_ptr<CPolygon>> unreached = UnreachedInsideRing(c, ring);
    if (!unreached.empty() || pieces.empty()) pieces = std::move(unreached);
  } else {
    AddSpotsTheInsetLost(c, ring, pieces);
  }
  if (pieces.empty()) return;
  for (CDrawingPrim* loop : next) {
    bool broken = false;
    std::vector<std::unique_ptr<CPolygon>> reaches = OffsetPolygons(c.View, loop, d * 0.5, false, nullptr, &broken);
    // A broken loop of the offset stands in by its box, which took every spot near the loop
    // with it (a spike's middle between a ring's sides, which the next ring does not enter):
    // then the loop's own area and what its tool reaches along it are taken instead.
    if (broken && !IsBrokenLoop(loop)) {
      {
        std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
        CPolygon inside(*loop->GetPolygon());
        SubtractReach(pieces, inside);
      }
      SubtractReachAlong(pieces, loop, d * 0.5);
      continue;
    }
    for (std::unique_ptr<CPolygon>& reach : reaches) SubtractReach(pieces, *reach);
  }
  if (across != nullptr) {
    for (CGraphic* move : MovesOf(across)) {
      if (ColourOf(move) != c.Work || !IsExactly(move, typeid(CStraight))) continue;
      CPolygon reach = StraightReach(PointOf(move, 0), PointOf(move, 1), d * 0.5);
      SubtractReach(pieces, reach);
    }
  }
  for (std::unique_ptr<CPolygon>& piece : pieces) {
    piece->UpdateProperties();
    if (piece->PointCount < 3) continue;
    if (piece->Area < kLeftoverArea * d * d && piece->Area < kPinHalfRadius * piece->Perimeter) continue;
    // The farthest two of the piece's extreme points.
    std::vector<T2DPoint> extremes(4, T2DPoint{piece->Points[0].x, piece->Points[0].y});
    for (const T2DCoordDef& p : piece->Points) {
      if (p.x < extremes[0].x) extremes[0] = {p.x, p.y};
      if (p.x > extremes[1].x) extremes[1] = {p.x, p.y};
      if (p.y < extremes[2].y) extremes[2] = {p.x, p.y};
      if (p.y > extremes[3].y) extremes[3] = {p.x, p.y};
    }
    T2DPoint a = extremes[0], b = extremes[1];
    for (std::size_t i = 0; i < 4; ++i)
      for (std::size_t j = i + 1; j < 4; ++j)
        if (Distance(extremes[i], extremes[j]) > Distance(a, b)) a = extremes[i], b = extremes[j];
    std::vector<CGraphic*> line;
    if (Distance(a, b) > 1e-6) {
      const std::vector<T2DPoint> way = WayThroughPiece(*piece, a, b, d * 0.5);
      for (std::size_t k = 1; k < way.size(); ++k)
        line.push_back(Styled(c.View->AddStraight(true, way[k - 1], way[k]), d, c.Work));
    } else {
      const T2DPoint m{a.x + 1e-3, a.y};
      line.push_back(Styled(c.View->AddStraight(true, a, m), d, c.Work));
    }
    CDrawingPrim* kept = TrimToolpathToBoundaryRing(c.View, GroupMoves(c.View, line), ring, d, c.Work, c.Slew);
    if (kept != nullptr) c.Leftovers.push_back(TakeMoves(c.View, kept));
  }
}

// FindLeftovers that leaves the view and its ident counters as it found them when it finds
// nothing, so that the moves made after it keep theirs whether or not the search ran (a ring
// that provably leaves nothing skips it).
void FindMoreLeftovers(TClearing& c, CDrawingPrim* ring, const std::vector<CDrawingPrim*>& next,
                       CDrawingPrim* across, CTrajectoryWorkingCopy* ringCopy = nullptr) {
  // A band that provably holds no spot both tools miss is not searched (the search would find
  // nothing and leave the view as it was).
  if (across == nullptr && !next.empty() && BandLeavesNothing(ring, next, c.D)) return;
  const std::size_t before = c.Leftovers.size();
  const CKeepIdentCounters idents(c.View);
  CDrawingPrim* found = nullptr;
  {
    CToolpathBuildScope scope(c.View);
    FindLeftovers(c, ring, next, ringCopy, across);
    if (c.Leftovers.size() == before) return;
    // The passes found outlive the scope in a group of their own.
    std::vector<CGraphic*> moves;
    for (std::size_t i = before; i < c.Leftovers.size(); ++i)
      moves.insert(moves.end(), c.Leftovers[i].begin(), c.Leftovers[i].end());
    found = scope.Keep(GroupMoves(c.View, moves));
  }
  if (found != nullptr) TakeMoves(c.View, found);
}


// Keeps the first ring's loops for the island passes (TClearing::FirstRing) and gives the rings
// exact copies of them instead: their lines made again one for one, in a group of their own.
// Left alone when a loop is no group (a lone circle), where the passes make their limits anew.
void KeepFirstRing(TClearing& c, std::vector<CDrawingPrim*>& loops) {
  for (CDrawingPrim* loop : loops)
    if (dynamic_cast<CGroup*>(loop) == nullptr) return;
  std::vector<CDrawingPrim*> copies;
  copies.reserve(loops.size());
  for (CDrawingPrim* loop : loops) {
    CDrawingPrim* copy = BuildContourToolpath(loop, 0, true, mttMill);
    if (copy == nullptr) return;
    copies.push_back(copy);
  }
  c.FirstRing = loops;
  c.FirstRingKept = true;
  loops = std::move(copies);
}

// Concentric rings inside the outline: the first at D/2 + S from it (S < 0: at 0.75 D), each next
// one 0.75 D inside the one before; a ring that splits into several loops clears each loop but
// the last completely before going on inside the last. When no ring fits, the leftover inside the
// last one gets a centre line (or a circle inside a circular ring).
void ClearPocketByRings(TClearing& c, CDrawingPrim* outline, double allowance) {
  CMachineDrawingContainer* view = c.View;
  const double d = c.D;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  outline->GetBounds(minX, minY, maxX, maxY);
  // Every ring lies at least 0.75 D inside the one before: no more than this many fit.
  const int most = static_cast<int>(std::hypot(maxX - minX, maxY - minY) / (kRingStep * d)) + 4;
  // This loop's leftovers are cleared before the path leaves it for another.
  const std::size_t leftoverMark = c.Leftovers.size();
  CDrawingPrim* ring = outline;
  bool ringCircular = false;
  CArc* ringArc = nullptr;
  for (int count = 0; ring != nullptr && count < most; ++count) {
    const double offset = ring == outline && allowance >= 0 ? d * 0.5 + allowance : d * kRingStep;
    std::vector<CDrawingPrim*> loops;
    CArc* full = LoneFullArc(ring);
    // The ring's cleaned working copy serves the next ring's build and the leftover search
    // below, which offsets the ring again.
    CTrajectoryWorkingCopy ringCopy;
    if (full == nullptr || full->Radius > d) {
      // The trajectory builder offsets circles, not full arcs: a circle stands in for the arc.
      CCircle* standIn = full != nullptr ? view->AddCircle(true, T2DPoint{full->PositionX, full->PositionY}, full->Radius)
                                         : nullptr;
      ringCopy.MayMake = standIn == nullptr && ring != outline;
      // The first ring round the pocket's outline was built as its boundary already.
      if (standIn != nullptr || ring != outline || allowance < 0 || !DrawBoundaryLoops(view, ring, offset, loops)) {
        CInstrumentTrajectoryBuilder builder(standIn != nullptr ? standIn : ring, offset, true, mttMill, false,
                                             ringCopy.MayMake ? &ringCopy : nullptr);
        if (builder.FTrajectories != nullptr)
          loops.assign(builder.FTrajectories->begin(), builder.FTrajectories->end());
      }
      ringCopy.MayMake = false;
      if (standIn != nullptr) view->DeleteItem(standIn);
      // A loop the builder gives broken (no outline can be had of it) can be neither offset
      // again nor searched for leftovers, and the middle it encloses stays uncut: the ring is
      // offset a little less, which mostly gives sound loops.
      if (standIn == nullptr && ring != outline && std::any_of(loops.begin(), loops.end(), IsBrokenLoop)) {
        for (const double share : {0.7, 0.65, 0.6}) {
          CInstrumentTrajectoryBuilder again(ring, d * share, true, mttMill, false);
          if (again.FTrajectories == nullptr || again.FTrajectories->GetCount() == 0) continue;
          std::vector<CDrawingPrim*> sound(again.FTrajectories->begin(), again.FTrajectories->end());
          if (std::any_of(sound.begin(), sound.end(), IsBrokenLoop)) continue;
          loops = std::move(sound);
          break;
        }
      }
      if (c.KeepFirstRing && ring == outline && allowance >= 0 && full == nullptr) KeepFirstRing(c, loops);
    }
    if (ring != outline && !loops.empty() && LoneFullArc(ring) == nullptr)
      FindMoreLeftovers(c, ring, loops, nullptr, &ringCopy);
    // A loop cleared on its own (a negative allowance) is a ring as well: its leftovers are
    // looked for too.
    if (ring == outline && allowance < 0 && !loops.empty() && LoneFullArc(ring) == nullptr)
      FindMoreLeftovers(c, ring, loops, nullptr);
    ringCopy.Drop();
    bool last = false;
    bool centreLine = false;
    if (loops.empty()) {
      last = true;
      if (ring != outline && !ringCircular) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ring->GetBounds(x0, y0, x1, y1);
        const double w = x1 - x0, h = y1 - y0;
        if (std::min(w, h) > kLeftoverShare * d) {
          const T2DPoint a = w > h ? T2DPoint{x0, y0 + h / 2} : T2DPoint{x0 + w / 2, y0};
          const T2DPoint b = w > h ? T2DPoint{x1, y0 + h / 2} : T2DPoint{x0 + w / 2, y1};
          std::vector<CGraphic*> line;
          if (Distance(c.Current, a) > 1e-9) line.push_back(Styled(view->AddStraight(true, c.Current, a), d, c.Work));
          line.push_back(Styled(view->AddStraight(true, a, b), d, c.Work));
          // The line spans the ring's box: where the ring is no box, the stretches outside it
          // would cut into the wall, so they lift.
          CDrawingPrim* trimmed = TrimToolpathToBoundaryRing(view, GroupMoves(view, line), ring, d, c.Work, c.Slew);
          if (trimmed != nullptr) {
            loops.push_back(trimmed);
            centreLine = true;
          }
        }
      } else if (ring != outline && ringArc != nullptr) {
        const double r = ringArc->Radius;
        if (r > d * 0.5 + 1e-9) {
          const T2DPoint centre{ringArc->PositionX, ringArc->PositionY};
          const double a = EntryAngle(centre, c.Current);
          // The leftover is the disc the ring's tool did not reach, r - D/2 round the centre: a
          // circle farther out than the tool's radius would leave its middle standing.
          const double radius = std::min((r - d * 0.5) * 2 * kLeftoverShare, d * 0.5 * kLeftoverShare);
          loops.push_back(view->AddArc(true, centre, radius, kPi + a, kTwoPi));
        }
      }
      // The centre line runs along the ring's box, not along the ring: a ring lying aslant, or
      // one too narrow for a line, may hold spots that neither its tool nor the line reaches.
      if ((ring != outline || allowance < 0) && !ringCircular && LoneFullArc(ring) == nullptr)
        FindMoreLeftovers(c, ring, {}, centreLine ? loops.back() : nullptr);
    }
    CDrawingPrim* next = nullptr;
    for (std::size_t k = 0; k < loops.size(); ++k) {
      CDrawingPrim* loop = loops[k];
      bool circular = false;
      if (IsExactly(loop, typeid(CCircle))) {
        auto* circle = static_cast<CCircle*>(loop);
        const T2DPoint centre{circle->PositionX, circle->PositionY};
        loop = view->AddArc(true, centre, circle->Radius, kPi + EntryAngle(centre, c.Current), kTwoPi);
        view->DeleteItem(circle);
        circular = true;
      } else if (LoneFullArc(loop) != nullptr) {
        circular = true;
      }
      if (!centreLine) SetToolpathStyle(loop, d, c.Work);
      std::vector<CGraphic*> moves = MovesOf(loop);
      if (moves.empty()) {
        view->DeleteItem(loop);
        continue;
      }
      OrientFromNearest(moves, c.Current, c.Work, !centreLine && !circular);
      CDrawingPrim* group = loop;
      if (dynamic_cast<CGroup*>(loop) != nullptr) {
        // The ring's group in travel order, so that the next ring is offset from it.
        TakeMoves(view, loop);
        group = GroupMoves(view, moves);
        c.RingGroups.push_back(group);
      }
      if (ring == outline && allowance >= 0 && !centreLine) c.FirstLoops.push_back(group);
      c.Append(moves);
      if (last) continue;
      if (k + 1 < loops.size()) {
        ClearPocketByRings(c, group, -1);
      } else {
        next = group;
        ringCircular = circular;
        ringArc = circular ? static_cast<CArc*>(moves.front()) : nullptr;
      }
    }
    if (last) break;
    ring = next;
  }
  c.AppendLeftovers(leftoverMark);
}

// Circles about the centre of a round pocket of radius R: the first at R - D/2 - S, each next one
// 0.8 D inside (never under D/4), each entered from the one before by a short radial cut; the
// circle at D/3 or less is the last, then a straight to the centre.
void ClearCircularPocket(TClearing& c, const CCircle& pocket, double allowance) {
  const double d = c.D;
  const T2DPoint centre{pocket.PositionX, pocket.PositionY};
  double r = pocket.Radius - d * 0.5 - allowance;
  // The tool does not fit.
  if (r <= 1e-9) return;
  for (bool first = true;; first = false) {
    const double a = EntryAngle(centre, c.Current);
    const T2DPoint entry{centre.x + r * std::cos(kPi + a), centre.y + r * std::sin(kPi + a)};
    if (!first) c.Path.push_back(Styled(c.View->AddStraight(true, c.Current, entry), d, c.Work));
    for (CGraphic* arc : HalfCircles(c.View, centre, r, a, d, c.Work)) c.Path.push_back(arc);
    c.Current = entry;
    if (r <= d / 3 + 1e-9) break;
    r -= d * kCircleStep;
    if (r < d * kSmallestCircleShare - 1e-9) r = d * kSmallestCircleShare;
  }
  c.Path.push_back(Styled(c.View->AddStraight(true, c.Current, centre), d, c.Work));
  c.Current = centre;
}

// One pass round each island contour, trimmed by the other islands and kept within the first
// ring of the outline (within the outline itself when it is open outside), each reached by a
// slew straight.
void AddIslandContourPasses(TClearing& c, CDrawingPrim* outline, const std::vector<CDrawingPrim*>& islands,
                            double allowance, bool openOutside) {
  CMachineDrawingContainer* view = c.View;
  const double d = c.D;
  std::vector<CDrawingPrim*> limits;
  if (openOutside) {
    limits.push_back(BuildContourToolpath(outline, 0, true, mttMill));
  } else if (CCircle* circle = LoneCircle(outline)) {
    const double r = std::max(circle->Radius - d * 0.5 - allowance, d * kSmallestCircleShare);
    limits.push_back(GroupMoves(view, HalfCircles(view, T2DPoint{circle->PositionX, circle->PositionY}, r, 0, d, c.Work)));
  } else {
    if (c.FirstRingKept) {
      limits = c.FirstRing;
    } else {
      CInstrumentTrajectoryBuilder builder(outline, d * 0.5 + allowance, true, mttMill, false);
      if (builder.FTrajectories != nullptr) limits.assign(builder.FTrajectories->begin(), builder.FTrajectories->end());
    }
    if (limits.empty()) limits.push_back(BuildContourToolpath(outline, 0, true, mttMill));
  }
  const CIslandPassTrimmer trimmer(islands, limits);
  for (CDrawingPrim* island : islands) {
    if (island == nullptr) continue;
    const T2DPoint current = c.Path.empty() ? c.Rest : c.Current;
    std::vector<CGraphic*> moves;
    if (CCircle* circle = LoneCircle(island)) {
      const T2DPoint centre{circle->PositionX, circle->PositionY};
      moves = HalfCircles(view, centre, circle->Radius, EntryAngle(centre, current), d, c.Work);
    } else {
      for (CGraphic* member : MovesOf(island)) {
        auto* copy = dynamic_cast<CGraphic*>(member->Duplicate());
        if (copy == nullptr) continue;
        copy->SetLineMachineTool(member->GetLineMachineTool());
        moves.push_back(Styled(copy, d, c.Work));
      }
      OrientFromNearest(moves, current, c.Work, true);
    }
    moves = trimmer.Trim(view, std::move(moves), island, d, c.Work, c.Slew);
    if (moves.empty()) continue;
    c.Current = current;
    if (Distance(current, PointOf(moves.front(), 0)) > 1e-9)
      c.Path.push_back(Styled(view->AddStraight(true, current, PointOf(moves.front(), 0)), d, c.Slew));
    c.Path.insert(c.Path.end(), moves.begin(), moves.end());
    c.Current = PointOf(moves.back(), 1);
  }
  // The limits are scratch: the build's scope sweeps them.
}

// The region's tool-centre boundary (inside a pocket, outside the outermost region), closed
// where it is open; null when it cannot be had. loops, when given, keeps the builder's loops,
// and outline the boundary's outline where it is their one loop and closed as it came.
CDrawingPrim* BuildBoundary(CMachineDrawingContainer* view, CDrawingPrim* start, bool pocket, double offset,
                            TKeptLoops* loops = nullptr, std::unique_ptr<CPolygon>* outline = nullptr) {
  CDrawingPrim* boundary = BuildContourToolpath(start, offset, pocket, mttComment, loops);
  if (boundary == nullptr) return nullptr;
  if (boundary->IsClosedWP()) {
    auto* group = dynamic_cast<CGroup*>(boundary);
    if (outline != nullptr && loops != nullptr && loops->Loops.size() == 1 && !loops->Loops.front().Circle &&
        group != nullptr && group->GetGroupCount() == 0 &&
        static_cast<std::size_t>(group->GetObjCount()) == loops->Loops.front().Lines.size()) {
      std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
      *outline = std::make_unique<CPolygon>(*group->GetPolygon());
    }
    return boundary;
  }
  if (auto* group = dynamic_cast<CGroup*>(boundary)) {
    // An outline that cannot be closed bounds nothing: no boundary.
    if (CloseOpenOutline(group).Closed()) return boundary;
    view->DeleteItem(group);
    return nullptr;
  }
  if (!pocket) return boundary;
  view->DeleteItem(boundary);
  return nullptr;
}

// The moves of a contour styled by where they lie: apart from the region a slew move, else a
// cutting move; the slew runs merged.
std::vector<CGraphic*> StyledContour(CMachineDrawingContainer* view, CDrawingPrim* contour, CDrawingPrim* region,
                                     double width, TColorRef work, TColorRef slew) {
  for (CGraphic* move : MovesOf(contour))
    SetToolpathLineStyle(move, width, PrimitivePositionToRegion(move, region) == rpApart ? slew : work);
  CDrawingPrim* merged = MergeSlewRuns(view, contour, width, slew);
  std::vector<CGraphic*> moves = TakeMoves(view, merged);
  OrientMoves(moves);
  return moves;
}

// ---------------------------------------------------------------- clearings kept for reuse
// A planning run builds the same clearing many times over: a zone is built once for its first
// point and again to be measured, and the layers of a pocket differ only in their depth. What
// ClearPocket makes depends on nothing but the outline's and the islands' lines, the tool, the
// allowance, the colours and where the tool rests, all compared exactly: while a pass of the
// view lasts, a clearing made once is drawn again line for line from what it was.

// One move of a kept clearing: a straight (DeltaX, DeltaY in A, B), an arc (radius, start and
// sweep in A, B, C) or a circle (radius in A).
struct TKeptMove : TKeptLine {
  TColorRef Colour = 0;
  double Width = 0;
};

// A kept clearing: its moves, its group's ident and how far the build moved the ident counters,
// each from the counters as the build found them, so that the view comes out of a clearing
// drawn again exactly as out of one built (a null result: no moves).
struct TKeptClearing {
  std::vector<TKeptMove> Moves;
  std::int32_t GroupIdent = 0;
  std::int32_t UsedObjIdents = 0;
  std::int32_t UsedGroupIdents = 0;
};

// Where a build found the ident counters.
struct TIdentStart {
  std::int32_t Obj = 0;
  std::int32_t Group = 0;
  explicit TIdentStart(const CMachineDrawingContainer* view) : Obj(view->NextObjIdent), Group(view->NextGroupIdent) {}
};

// The tool-centre boundary of a pocket's outline (inside a pocket it is wanted only when nothing
// gets cleared): whether it could be had and how far its build moved the ident counters.
// Cleared tells whether the last build with it got a clearing: only then is it passed over.
struct TKeptBoundary {
  bool Fits = false;
  std::int32_t UsedObjIdents = 0;
  std::int32_t UsedGroupIdents = 0;
  bool Cleared = true;
};

// A clearing kept for the moved copies of its pocket: its moves' places and the points of its
// choices from the rest point less the pocket's reference point (LinesReferencePoint).
// It is drawn again only once confirmed: the next copy that takes the same choices is built and
// matches it to within a tenth of the 1e-9 the reuse is held to.
struct TMovedClearing {
  TKeptClearing Clearing;
  std::vector<TRestChoice> RestChoices;
  bool Confirmed = false;
};
// A pocket's copies lie all over the part, and the rest point sees them from different sides: so
// many clearings of one shape are kept for different choices from it. A shape whose copies do not
// match, or whose clearing needs leftover passes, is refused: every copy is built.
constexpr std::size_t kMostMovedClearings = 4;
struct TMovedClearings {
  std::vector<TMovedClearing> Kept;
  bool Refused = false;
};
constexpr double kConfirmedNear = 1e-10;

// What a pocket's boundary told for its moved copies (the boundary itself, wanted only when
// nothing gets cleared, is built for the copy): taken for a copy once a second copy's own build
// told the same, refused when it did not.
struct TMovedBoundary {
  TKeptBoundary Boundary;
  bool Known = false;
  bool Confirmed = false;
  bool Refused = false;
};

// What a pass keeps: the clearings by their inputs, the pockets' boundaries by the outline's
// lines and the offset, and the clearings by their inputs but for the rest point, the lines
// placed from the outline's reference point (ByShape).
struct TKeptClearings {
  std::unordered_map<std::string, TKeptClearing> ByInputs;
  std::unordered_map<std::string, TKeptBoundary> PocketBoundaries;
  std::unordered_map<std::string, TMovedClearings> ByShape;
  std::unordered_map<std::string, TMovedBoundary> MovedBoundaries;
};

// Whether the rest point, placed from the pocket's reference point, takes the recorded choices
// again, each clearly (the two nearest starts not within a hair of each other, the entry angle of
// a circle well inside the range entered at 0): the copy's own build would take them too.
bool TakesTheSameChoices(const std::vector<TRestChoice>& choices, const T2DPoint& rest) {
  constexpr double kClearly = 1e-7;
  for (const TRestChoice& choice : choices) {
    if (choice.Nearest) {
      if (choice.Points.empty()) continue;
      double best = DBL_MAX, second = DBL_MAX;
      std::size_t chosen = 0;
      for (std::size_t i = 0; i < choice.Points.size(); ++i) {
        const double d = Distance(choice.Points[i], rest);
        if (d < best) {
          second = best;
          best = d;
          chosen = i;
        } else if (d < second) {
          second = d;
        }
      }
      if (chosen != choice.Chosen || (second != DBL_MAX && second - best <= kClearly)) return false;
      continue;
    }
    // Any other angle follows the rest point and is another clearing.
    if (choice.Angle != 0.0) return false;
    const T2DPoint& centre = choice.Points.front();
    const double dx = centre.x - rest.x;
    if (std::fabs(dx) < 1e-9 * 0.5) continue;
    if (std::fabs(dx) <= 1e-9 * 2) return false;
    const double a = std::atan((centre.y - rest.y) / dx);
    if (!(a < -kClearly || std::fabs(a) <= 0.0001 - kClearly)) return false;
  }
  return true;
}

thread_local CMovedClearingCheck* movedClearingCheck = nullptr;

const char kKeptClearingsTag = 0;

// What the pass over the view keeps, null outside a pass.
TKeptClearings* KeptClearings(CMachineDrawingContainer* view) {
  return CToolpathBuildPass::KeptOf<TKeptClearings>(view, &kKeptClearingsTag);
}

// The clearing as kept; false when a move is no plain toolpath line (it is not kept).
bool KeepClearing(CMachineDrawingContainer* view, const TIdentStart& start, CDrawingPrim* result, TKeptClearing& kept) {
  kept.UsedObjIdents = view->NextObjIdent - start.Obj;
  kept.UsedGroupIdents = view->NextGroupIdent - start.Group;
  if (result == nullptr) return true;
  if (dynamic_cast<CGroup*>(result) == nullptr) return false;
  kept.GroupIdent = result->GetIdent() - start.Group;
  for (CGraphic* move : MovesOf(result)) {
    TKeptMove m;
    if (!KeepExactLine(move, start.Obj, m)) return false;
    m.Colour = move->DrawAttributes.Colour;
    m.Width = move->DrawAttributes.Width;
    kept.Moves.push_back(m);
  }
  return !kept.Moves.empty();
}

// A kept move placed from the reference point (its place relative to it).
TKeptMove MovedBy(TKeptMove move, const T2DPoint& reference) {
  move.X += reference.x;
  move.Y += reference.y;
  return move;
}

// The kept clearing drawn again in the view, each move as it was made, under the same idents;
// placed from the reference point when one is given.
CDrawingPrim* DrawKeptClearing(CMachineDrawingContainer* view, const TIdentStart& start, const TKeptClearing& kept,
                               const T2DPoint* reference = nullptr) {
  // Made in the order they were made before (that of their idents), so that they stand in the
  // view's list as they did; grouped in travel order.
  std::vector<CGraphic*> moves(kept.Moves.size(), nullptr);
  for (std::size_t index : InIdentOrder(kept.Moves)) {
    const TKeptMove m = reference != nullptr ? MovedBy(kept.Moves[index], *reference) : kept.Moves[index];
    view->NextObjIdent = start.Obj + m.Ident;
    CGraphic* move = RedrawExactLine(view, m);
    SetToolpathLineStyle(move, m.Width, m.Colour);
    FinishExactLine(move, m);
    moves[index] = move;
  }
  CDrawingPrim* result = nullptr;
  if (!moves.empty()) {
    view->NextGroupIdent = start.Group + kept.GroupIdent;
    result = GroupMoves(view, moves);
  }
  view->NextObjIdent = start.Obj + kept.UsedObjIdents;
  view->NextGroupIdent = start.Group + kept.UsedGroupIdents;
  return result;
}

// The points that place a kept move: a straight's ends, an arc's centre and ends, a circle's
// centre and the end of its radius along x.
std::vector<T2DPoint> PlacesOf(const TKeptMove& m) {
  if (m.Kind == 's') return {{m.X, m.Y}, {m.X + m.A, m.Y + m.B}};
  if (m.Kind == 'c') return {{m.X, m.Y}, {m.X + m.A, m.Y}};
  return {{m.X, m.Y},
          {m.X + m.A * std::cos(m.B), m.Y + m.A * std::sin(m.B)},
          {m.X + m.A * std::cos(m.B + m.C), m.Y + m.A * std::sin(m.B + m.C)}};
}

// How a clearing drawn again for a moved copy of its pocket differs from the copy's own build, in
// words (empty: not at all): the same moves in the same order, of the same kinds, idents,
// colours, widths and directions, under the same group ident and counters, every point that
// places a move within the distance of the build's.
// The largest distance found along x or y is added to the largest one so far.
std::string ClearingDifference(const TKeptClearing& reused, const T2DPoint& reference, const TKeptClearing& built,
                               double near, double& largest) {
  if (reused.Moves.size() != built.Moves.size())
    return std::to_string(reused.Moves.size()) + " moves reused, " + std::to_string(built.Moves.size()) + " built";
  if (reused.GroupIdent != built.GroupIdent || reused.UsedObjIdents != built.UsedObjIdents ||
      reused.UsedGroupIdents != built.UsedGroupIdents)
    return "other idents used";
  for (std::size_t i = 0; i < built.Moves.size(); ++i) {
    const TKeptMove r = MovedBy(reused.Moves[i], reference);
    const TKeptMove& b = built.Moves[i];
    char text[200];
    if (r.Kind != b.Kind || r.Reversed != b.Reversed || r.Colour != b.Colour || r.Width != b.Width ||
        r.Ident != b.Ident) {
      std::snprintf(text, sizeof text, "move %zu: reused '%c' ident %d, built '%c' ident %d at (%.17g, %.17g)", i,
                    r.Kind, static_cast<int>(r.Ident), b.Kind, static_cast<int>(b.Ident), b.X, b.Y);
      return text;
    }
    const std::vector<T2DPoint> placed = PlacesOf(r), own = PlacesOf(b);
    for (std::size_t k = 0; k < own.size(); ++k) {
      const double gap = std::max(std::fabs(placed[k].x - own[k].x), std::fabs(placed[k].y - own[k].y));
      largest = std::max(largest, gap);
      if (gap > near || !std::isfinite(gap)) {
        std::snprintf(text, sizeof text, "move %zu ('%c'): point %zu %.3g from the build's (%.17g, %.17g)", i, b.Kind,
                      k, gap, own[k].x, own[k].y);
        return text;
      }
    }
    if (std::fabs(r.CentreX - b.CentreX) > near || std::fabs(r.CentreY - b.CentreY) > near)
      return "move " + std::to_string(i) + ": another centre offset";
  }
  return {};
}

CDrawingPrim* BuildClearing(CMachineDrawingContainer* view, CDrawingPrim* outline,
                            const std::vector<CDrawingPrim*>& islandContours, double toolDiameter,
                            TColorRef workColour, TColorRef slewColour, double allowance, const T2DPoint& rest,
                            bool openOutside, bool& leftoverPasses) {
  TClearing c{view, toolDiameter, workColour, slewColour, {}, {0.0, 0.0}, rest, {}, {}, false, false, {}, false,
              {}, nullptr, 0};
  c.Current = c.Rest;
  c.KeepFirstRing = !islandContours.empty();
  if (CCircle* circle = LoneCircle(outline)) ClearCircularPocket(c, *circle, allowance);
  else ClearPocketByRings(c, outline, allowance);
  for (CDrawingPrim* group : c.RingGroups) TakeMoves(view, group);

  CDrawingPrim* result = GroupMoves(view, c.Path);
  if (!islandContours.empty()) {
    if (result != nullptr)
      result = TrimToolpathByIslands(view, result, islandContours, toolDiameter, workColour, slewColour);
    c.Path = result != nullptr ? TakeMoves(view, result) : std::vector<CGraphic*>{};
    if (!c.Path.empty()) c.Current = PointOf(c.Path.back(), 1);
    AddIslandContourPasses(c, outline, islandContours, allowance, openOutside);
    result = GroupMoves(view, c.Path);
  }
  leftoverPasses = c.MadeLeftoverPasses;
  return result;
}

}  // namespace

// Whether the ring provably leaves nothing for FindLeftovers to find beside its one next loop,
// told from the two outlines alone. When the next loop encloses a convex area K, a spot p the
// search would find (more than D/2 inside the ring and more than D/2 from K) lies on the ray
// from its nearest point of K through p, and every point of that ray beyond p keeps that point
// of K as its nearest; where the ray leaves the ring, at least D/2 past p, the ring lies at
// least D from K. So a ring whose every point lies well within D of K leaves nothing: as far as
// K is convex, the distance to it is at its largest at a straight's ends, and the outline's
// points tell. The margin covers the outlines' chords and the offsets' own rounding. In doubt
// (a broken loop, a loop that is not convex, a point farther out): false, and the search runs.
bool RingLeavesNothing(CDrawingPrim* ring, CDrawingPrim* next, double d) {
  const double reach = 0.9 * d;
  std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
  // The next loop's outline first: most loops are not convex, and the ring's outline is then
  // never needed.
  if (IsBrokenLoop(next)) return false;
  const CPolygon* inner = next->GetPolygon();
  const std::size_t m = static_cast<std::size_t>(inner->PointCount);
  auto at = [&](const CPolygon* polygon, std::size_t i) {
    return T2DPoint{polygon->Points[i].x, polygon->Points[i].y};
  };
  // Convex: every turn between two edges of some length goes the same way (a turn of a
  // millionth of a radian against it is the points' rounding).
  int sense = 0;
  T2DPoint prev = at(inner, m - 1), cur{};
  std::size_t k = 0;
  for (; k < m; ++k) {
    if (Distance(at(inner, k), prev) > 1e-9) break;
  }
  if (k == m) return false;
  cur = at(inner, k);
  for (std::size_t step = 1; step <= m; ++step) {
    const T2DPoint following = at(inner, (k + step) % m);
    const double ax = cur.x - prev.x, ay = cur.y - prev.y;
    const double bx = following.x - cur.x, by = following.y - cur.y;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (lb <= 1e-9) continue;
    const double turn = (ax * by - ay * bx) / (la * lb);
    if (std::fabs(turn) > 1e-6) {
      const int s = turn > 0 ? 1 : -1;
      if (sense != 0 && s != sense) return false;
      sense = s;
    }
    prev = cur;
    cur = following;
  }
  if (IsBrokenLoop(ring)) return false;
  const CPolygon* outer = ring->GetPolygon();
  // The loop's edges by their boxes: an edge within the reach of a point meets the box of the
  // reach round it.
  std::vector<TIndexBox> boxes(m);
  for (std::size_t i = 0; i < m; ++i) {
    const T2DPoint a = at(inner, i), b = at(inner, (i + 1) % m);
    boxes[i] = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  const CBoxGrid edges(boxes);
  std::vector<int> ids;
  for (std::size_t j = 0; j < static_cast<std::size_t>(outer->PointCount); ++j) {
    const T2DPoint p = at(outer, j);
    edges.QuerySorted(TIndexBox::Around(p.x, p.y, reach), ids);
    const auto near = [&](int i) {
      const auto k = static_cast<std::size_t>(i);
      return PointSegmentDistance(p, at(inner, k), at(inner, (k + 1) % m)) < reach;
    };
    if (std::none_of(ids.begin(), ids.end(), near)) return false;
  }
  return true;
}

namespace {

// The lines of a ring and its next loops for BandLeavesNothing: each loop's moves in chords
// (arcs and circles straying from them by at most kBandChordSag), runs of them in line taken as
// one straight.
constexpr double kBandChordSag = 0.004;
// The loops' points in line to within this are taken as one straight, at most this many at once.
constexpr double kBandStray = 0.005;
constexpr std::size_t kBandLongestRun = 64;

struct TBandLines {
  struct TSegment {
    T2DPoint A, B;
    bool Ring;  // of the ring, else of a next loop
  };
  std::vector<TSegment> Segments;
  // The largest radius of an arc or circle among the lines.
  double LargestRadius = 0.0;
  double MinX = DBL_MAX, MinY = DBL_MAX, MaxX = -DBL_MAX, MaxY = -DBL_MAX;

  // The loop's moves as chords, false when they are not plain straights, arcs and circles
  // (untransformed) running round one closed loop, each from where the one before ended (either
  // way round: the trajectory builder's loops come with their moves as they were made). Each
  // move's chords start exactly where the last ended, and the last ends where the first began,
  // so that a ray crosses the loop an odd number of times from inside: the builder leaves gaps of
  // a few ten-thousandths between some moves (kJoin, well within the margin).
  bool Add(CDrawingPrim* loop, bool ring) {
    const std::vector<CGraphic*> moves = MovesOf(loop);
    if (moves.empty() ||
        (dynamic_cast<CGraphic*>(loop) == nullptr && static_cast<int>(moves.size()) != loop->GetItemsCount()))
      return false;
    constexpr double kJoin = 1e-3;
    const auto joins = [](const T2DPoint& a, const T2DPoint& b) {
      return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) <= kJoin * kJoin;
    };
    std::vector<T2DPoint> chain;
    chain.reserve(moves.size() + 1);
    std::vector<T2DPoint> points;
    for (std::size_t i = 0; i < moves.size(); ++i) {
      CGraphic* move = moves[i];
      // The type asked once: most moves are straights, and each comparison of type names that
      // fails costs a string comparison.
      const std::type_info& type = typeid(*move);
      const bool straight = type == typeid(CStraight);
      const bool arc = !straight && type == typeid(CArc);
      const bool circle = !straight && !arc && type == typeid(CCircle);
      if (!straight && !arc && !circle) return false;
      if (move->Angle != 0.0 || move->ScaleX != 1.0 || move->ScaleY != 1.0) return false;
      if (circle && moves.size() != 1) return false;
      if (straight && !chain.empty()) {
        // A straight after the first adds its far end: the same as below for its two points.
        const auto* line = static_cast<CStraight*>(move);
        T2DPoint near = line->GetStartPoint(), far = line->GetEndPoint();
        if (!std::isfinite(near.x) || !std::isfinite(near.y) || !std::isfinite(far.x) || !std::isfinite(far.y))
          return false;
        // Joined at its near end as drawn, else turned round when its far end joins.
        if (!joins(near, chain.back())) {
          if (!joins(far, chain.back())) return false;
          std::swap(near, far);
        }
        chain.push_back(far);
        continue;
      }
      points.clear();
      if (straight) {
        const auto* line = static_cast<CStraight*>(move);
        points.push_back(line->GetStartPoint());
        points.push_back(line->GetEndPoint());
      } else {
        const auto* circular = static_cast<CCircular*>(move);
        const double r = circular->Radius;
        const double start = arc ? static_cast<CArc*>(move)->StartAngle : 0.0;
        const double sweep = arc ? static_cast<CArc*>(move)->DeltaAngle : kTwoPi;
        if (!(r > 0.0) || !std::isfinite(r) || !std::isfinite(start) || !std::isfinite(sweep)) return false;
        LargestRadius = std::max(LargestRadius, r);
        const double step = r > kBandChordSag ? 2 * std::acos(1 - kBandChordSag / r) : kPi;
        const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / step)));
        if (n > 100000) return false;
        // Each chord's end turned from the last one's by the chord's angle.
        const double turnCos = std::cos(sweep / n), turnSin = std::sin(sweep / n);
        double ux = std::cos(start), uy = std::sin(start);
        for (int k = 0; k <= n; ++k) {
          points.push_back({circular->PositionX + r * ux, circular->PositionY + r * uy});
          const double turned = ux * turnCos - uy * turnSin;
          uy = ux * turnSin + uy * turnCos;
          ux = turned;
        }
        // The chords end where the move does.
        if (arc) {
          points.front() = PointOf(move, 0);
          points.back() = PointOf(move, 1);
        } else {
          points.back() = points.front();
        }
      }
      for (const T2DPoint& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
      if (chain.empty()) {
        // The first move runs either way: towards the end it shares with the second.
        if (moves.size() > 1) {
          const T2DPoint a = PointOf(moves[1], 0), b = PointOf(moves[1], 1);
          if (joins(points.front(), a) || joins(points.front(), b)) std::reverse(points.begin(), points.end());
        }
        chain = points;
        continue;
      }
      if (joins(points.back(), chain.back()) && !joins(points.front(), chain.back()))
        std::reverse(points.begin(), points.end());
      if (!joins(points.front(), chain.back())) return false;
      chain.insert(chain.end(), points.begin() + 1, points.end());
    }
    if (chain.size() < 3 || !joins(chain.back(), chain.front())) return false;
    chain.back() = chain.front();
    // Runs of points that stray at most kBandStray from the straight across them become that
    // straight (an outline drawn in many short straights in line gives rings of as many): what
    // lies between the loop and the straights lies within kBandStray of them. A run from a
    // grows while its next point lies within the wedge of ways from a that pass within
    // kBandStray of every point so far, and no nearer a than any of them (each then lies
    // beside the straight, not beyond its end).
    std::vector<T2DPoint> kept{chain.front()};
    const auto cross = [](double ax, double ay, double bx, double by) { return ax * by - ay * bx; };
    for (std::size_t from = 0; from + 1 < chain.size();) {
      const T2DPoint a = chain[from];
      std::size_t to = from + 1;
      double loX = 0, loY = 0, hiX = 0, hiY = 0, farthest = 0;
      bool wedge = false;
      for (std::size_t j = from + 1; j < chain.size() && j - from <= kBandLongestRun; ++j) {
        const double vx = chain[j].x - a.x, vy = chain[j].y - a.y;
        const double rho = std::sqrt(vx * vx + vy * vy);
        if (j > from + 1) {
          if (rho < farthest) break;
          if (wedge && (cross(loX, loY, vx, vy) < 0 || cross(vx, vy, hiX, hiY) < 0)) break;
        }
        to = j;
        farthest = std::max(farthest, rho);
        // A point this near a lies within kBandStray of any straight from a.
        if (rho <= kBandStray) continue;
        const double sn = kBandStray / rho, cs = std::sqrt(1 - sn * sn);
        const double lowX = vx * cs + vy * sn, lowY = -vx * sn + vy * cs;
        const double highX = vx * cs - vy * sn, highY = vx * sn + vy * cs;
        if (!wedge) {
          loX = lowX, loY = lowY, hiX = highX, hiY = highY, wedge = true;
        } else {
          if (cross(loX, loY, lowX, lowY) > 0) loX = lowX, loY = lowY;
          if (cross(highX, highY, hiX, hiY) > 0) hiX = highX, hiY = highY;
          if (cross(loX, loY, hiX, hiY) < 0) break;
        }
      }
      kept.push_back(chain[to]);
      from = to;
    }
    for (std::size_t k = 1; k < kept.size(); ++k) {
      const T2DPoint a = kept[k - 1], b = kept[k];
      Segments.push_back({a, b, ring});
      MinX = std::min({MinX, a.x, b.x}), MaxX = std::max({MaxX, a.x, b.x});
      MinY = std::min({MinY, a.y, b.y}), MaxY = std::max({MaxY, a.y, b.y});
    }
    return true;
  }
};

// Where the points within reach of the segment meet the height y: false when they do not.
bool ReachAlongRow(const TBandLines::TSegment& s, double y, double reach, double& from, double& to) {
  from = DBL_MAX, to = -DBL_MAX;
  // The discs about the ends.
  for (const T2DPoint& end : {s.A, s.B}) {
    const double dy = y - end.y;
    if (std::fabs(dy) > reach) continue;
    const double half = std::sqrt(reach * reach - dy * dy);
    from = std::min(from, end.x - half), to = std::max(to, end.x + half);
  }
  // The points beside the segment: their foot on it lies between its ends (0 <= t <= 1, t
  // growing with x at dx / L^2) and they lie within reach of its line (the signed distance
  // growing with x at -dy / L).
  const double dx = s.B.x - s.A.x, dy = s.B.y - s.A.y, length2 = dx * dx + dy * dy;
  if (length2 > 0.0) {
    const double length = std::sqrt(length2);
    double lo = -DBL_MAX, hi = DBL_MAX;
    const auto limit = [&](double slope, double at, double low, double high) {
      // low <= slope * x + at <= high
      if (slope == 0.0) {
        if (at < low || at > high) lo = DBL_MAX, hi = -DBL_MAX;
        return;
      }
      double x0 = (low - at) / slope, x1 = (high - at) / slope;
      if (x0 > x1) std::swap(x0, x1);
      lo = std::max(lo, x0), hi = std::min(hi, x1);
    };
    limit(dx / length2, ((-s.A.x) * dx + (y - s.A.y) * dy) / length2, 0.0, 1.0);
    limit(-dy / length, (dx * (y - s.A.y) + dy * s.A.x) / length, -reach, reach);
    if (lo <= hi) from = std::min(from, lo), to = std::max(to, hi);
  }
  return from <= to;
}

}  // namespace

// The search finds what lies inside the ring and outside the next loops, more than D/2 from both,
// through polygons of the trajectory builder's offsets, whose chords stray from the true
// offsets; so the band is held to a reach of D/2 less a margin that covers those chords with
// room to spare (2% of D), and less what the lines' own chords and straights stray. Chords that
// widen what the search finds lie on arcs of D/2 or more (an inset's concave arcs, a reach's
// convex ones), about a millimetre long, and at least 48 to an arc.
// The band is looked at along rows kRowShare D apart: along each, where the lines cross it tells
// the stretches inside the band, each of which must lie within the reach less half a row's
// spacing of some line. A point between rows then lies within the reach too: the row point
// beneath or above it, half a spacing off at most, lies in the band within that reach of a line,
// or else a line passes between the two. A row that falls short is looked at again as two rows
// half as far apart. The islands play no part: the search does not look at them (the rings are
// trimmed at them afterwards).
bool BandLeavesNothing(CDrawingPrim* ring, const std::vector<CDrawingPrim*>& next, double d) {
  constexpr double kRowShare = 0.1;
  if (ring == nullptr || next.empty() || !(d > 0.0)) return false;
  TBandLines lines;
  {
    std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
    for (CDrawingPrim* loop : next)
      if (loop == nullptr || IsBrokenLoop(loop)) return false;
  }
  if (!lines.Add(ring, true)) return false;
  for (CDrawingPrim* loop : next)
    if (!lines.Add(loop, false)) return false;
  const double margin = 0.02 * d + std::min(d * 0.5, 0.25 / d) +
                        (lines.LargestRadius + d * 0.5) * (1 - std::cos(kPi / 48)) + 0.01;
  const double spacing = kRowShare * d;
  const double reach = d * 0.5 - margin - kBandChordSag - 2 * kBandStray;
  if (!(reach > 0.0) || !std::isfinite(lines.MaxX - lines.MinX) || !std::isfinite(lines.MaxY - lines.MinY))
    return false;
  const double rowCount = std::ceil((lines.MaxY - lines.MinY) / spacing) + 1;
  if (rowCount > 1e6) return false;
  const auto rows = static_cast<std::size_t>(rowCount);
  const double firstRow = lines.MinY + spacing * 0.5;
  // Each row's segments: those within reach of it, counted, then filed.
  std::vector<std::size_t> starts(rows + 1, 0);
  std::vector<std::int32_t> filed;
  // The rows from first to before last.
  const auto rowsOf = [&](const TBandLines::TSegment& s, std::size_t& first, std::size_t& last) {
    const double low = std::max(0.0, std::ceil((std::min(s.A.y, s.B.y) - reach - firstRow) / spacing));
    const double high = std::min(rowCount - 1, std::floor((std::max(s.A.y, s.B.y) + reach - firstRow) / spacing));
    if (!(low <= high)) return false;
    first = static_cast<std::size_t>(low);
    last = static_cast<std::size_t>(high) + 1;
    return true;
  };
  for (const TBandLines::TSegment& s : lines.Segments) {
    std::size_t first = 0, last = 0;
    if (!rowsOf(s, first, last)) continue;
    for (std::size_t r = first; r < last; ++r) ++starts[r + 1];
  }
  for (std::size_t r = 1; r <= rows; ++r) starts[r] += starts[r - 1];
  filed.resize(starts[rows]);
  {
    std::vector<std::size_t> fill(starts.begin(), starts.end() - 1);
    for (std::size_t i = 0; i < lines.Segments.size(); ++i) {
      std::size_t first = 0, last = 0;
      if (!rowsOf(lines.Segments[i], first, last)) continue;
      for (std::size_t r = first; r < last; ++r) filed[fill[r]++] = static_cast<std::int32_t>(i);
    }
  }
  struct TCrossing {
    double X;
    bool Ring;
  };
  std::vector<TCrossing> crossings;
  std::vector<std::pair<double, double>> reached;
  // Whether every point of the band along the height y lies within the reach less half of
  // `spread` of a line (the rows' own lines, filed for the reach: those within spread / 2 of
  // their row serve a height that far off). A row whose band is not reached so is looked at
  // again as two rows a quarter of its spread above and below it, down to an eighth of it.
  const std::function<bool(std::size_t, double, double)> rowReached = [&](std::size_t r, double y, double spread) {
    crossings.clear();
    reached.clear();
    const double within = reach - spread * 0.5;
    for (std::size_t k = starts[r]; k < starts[r + 1]; ++k) {
      const TBandLines::TSegment& s = lines.Segments[static_cast<std::size_t>(filed[k])];
      if ((s.A.y > y) != (s.B.y > y))
        crossings.push_back({s.A.x + (y - s.A.y) * (s.B.x - s.A.x) / (s.B.y - s.A.y), s.Ring});
      double from = 0, to = 0;
      if (ReachAlongRow(s, y, within, from, to)) reached.emplace_back(from, to);
    }
    if (crossings.empty()) return true;
    std::sort(crossings.begin(), crossings.end(), [](const TCrossing& p, const TCrossing& q) { return p.X < q.X; });
    std::sort(reached.begin(), reached.end());
    // The band's stretches, from the left: inside the ring (an odd count of its crossings so
    // far) and outside every next loop (an even count of theirs).
    bool inRing = false, inNext = false, all = true;
    std::size_t at = 0;
    double covered = -DBL_MAX;
    for (std::size_t k = 0; k + 1 < crossings.size() && all; ++k) {
      (crossings[k].Ring ? inRing : inNext) = !(crossings[k].Ring ? inRing : inNext);
      if (!inRing || inNext) continue;
      // The stretch must lie within the reached stretches, which are sorted by their starts.
      for (double x = crossings[k].X; x < crossings[k + 1].X && all; x = covered) {
        while (at < reached.size() && reached[at].first <= x) covered = std::max(covered, reached[at++].second);
        all = covered > x;
      }
    }
    if (all) return true;
    if (spread <= spacing / 8) return false;
    return rowReached(r, y - spread * 0.25, spread * 0.5) && rowReached(r, y + spread * 0.25, spread * 0.5);
  };
  for (std::size_t r = 0; r < rows; ++r)
    if (!rowReached(r, firstRow + spacing * static_cast<double>(r), spacing)) return false;
  return true;
}

CDrawingPrim* ClearPocket(CMachineDrawingContainer* view, CDrawingPrim* outline,
                          const std::vector<CDrawingPrim*>& islandContours, double toolDiameter, TColorRef workColour,
                          TColorRef slewColour, double allowance, bool openOutside) {
  if (view == nullptr || outline == nullptr) return nullptr;
  CToolpathBuildScope scope(view);
  T2DPoint rest{0.0, 0.0};
  double restZ = 0;
  GetToolRestPoint(outline->GetLineMachineTool(), view, rest.x, rest.y, restZ);

  // Within a pass of the view the clearing is made once for its inputs.
  std::string key;
  TKeptClearings* kept = KeptClearings(view);
  if (kept != nullptr) {
    for (double value : {toolDiameter, allowance, rest.x, rest.y, openOutside ? 1.0 : 0.0})
      AppendExactValue(key, value);
    AppendExactValue(key, workColour);
    AppendExactValue(key, slewColour);
    bool keyed = AppendExactLines(key, outline);
    for (CDrawingPrim* island : islandContours) keyed = keyed && AppendExactLines(key, island);
    if (!keyed) kept = nullptr;
  }
  // And once for a pocket and its copies moved elsewhere: the same inputs but the rest point, the
  // lines placed from the outline's reference point.
  std::string shapeKey;
  T2DPoint reference{0.0, 0.0};
  const bool fresh = movedClearingCheck != nullptr && movedClearingCheck->Mode == CMovedClearingCheck::kFresh;
  bool moved = kept != nullptr && !fresh && LinesReferencePoint(outline, reference);
  if (moved) {
    for (double value : {toolDiameter, allowance, openOutside ? 1.0 : 0.0}) AppendExactValue(shapeKey, value);
    AppendExactValue(shapeKey, workColour);
    AppendExactValue(shapeKey, slewColour);
    moved = AppendMovedLines(shapeKey, outline, reference);
    for (CDrawingPrim* island : islandContours) moved = moved && AppendMovedLines(shapeKey, island, reference);
  }
  const TIdentStart start(view);
  if (kept != nullptr) {
    const auto found = kept->ByInputs.find(key);
    if (found != kept->ByInputs.end()) {
      CDrawingPrim* result = DrawKeptClearing(view, start, found->second);
      if (result != nullptr) result->NotSelectable = true;
      return scope.Keep(result);
    }
  }
  TMovedClearings* shapes = moved ? &kept->ByShape[shapeKey] : nullptr;
  if (shapes != nullptr && shapes->Refused) shapes = nullptr;
  TMovedClearing* match = nullptr;
  if (shapes != nullptr) {
    const T2DPoint restFromReference{rest.x - reference.x, rest.y - reference.y};
    for (TMovedClearing& shape : shapes->Kept)
      if (TakesTheSameChoices(shape.RestChoices, restFromReference)) {
        match = &shape;
        break;
      }
  }
  if (match != nullptr && match->Confirmed && movedClearingCheck == nullptr) {
    CDrawingPrim* result = DrawKeptClearing(view, start, match->Clearing, &reference);
    if (result != nullptr) result->NotSelectable = true;
    return scope.Keep(result);
  }

  TRestChoices choices{rest, {}};
  CDrawingPrim* result = nullptr;
  bool leftoverPasses = false;
  {
    struct TRecording {
      TRestChoices* Saved = recordingRestChoices;
      ~TRecording() { recordingRestChoices = Saved; }
    } recording;
    recordingRestChoices = shapes != nullptr && match == nullptr ? &choices : nullptr;
    result = BuildClearing(view, outline, islandContours, toolDiameter, workColour, slewColour, allowance, rest,
                           openOutside, leftoverPasses);
  }
  if (result != nullptr) result->NotSelectable = true;
  if (kept == nullptr) return scope.Keep(result);
  TKeptClearing clearing;
  if (!KeepClearing(view, start, result, clearing)) {
    if (shapes != nullptr) shapes->Refused = true;
    return scope.Keep(result);
  }
  if (shapes != nullptr && leftoverPasses) {
    shapes->Refused = true;
  } else if (match != nullptr && !match->Confirmed) {
    double largest = 0.0;
    match->Confirmed = ClearingDifference(match->Clearing, reference, clearing, kConfirmedNear, largest).empty();
    if (!match->Confirmed) shapes->Refused = true;
  } else if (match != nullptr) {
    // Checked: the reuse against this build, which is kept.
    ++movedClearingCheck->Compared;
    const std::string difference =
        ClearingDifference(match->Clearing, reference, clearing, 1e-9, movedClearingCheck->LargestGap);
    if (!difference.empty()) movedClearingCheck->Differences.push_back(difference);
  } else if (shapes != nullptr && shapes->Kept.size() < kMostMovedClearings) {
    TMovedClearing shape{clearing, std::move(choices.Choices), false};
    for (TKeptMove& move : shape.Clearing.Moves) {
      move.X -= reference.x;
      move.Y -= reference.y;
    }
    for (TRestChoice& choice : shape.RestChoices)
      for (T2DPoint& point : choice.Points) point = {point.x - reference.x, point.y - reference.y};
    shapes->Kept.push_back(std::move(shape));
  }
  kept->ByInputs.emplace(std::move(key), std::move(clearing));
  return scope.Keep(result);
}

CMovedClearingCheck::CMovedClearingCheck(TMode mode) : Mode(mode), saved_(movedClearingCheck) {
  movedClearingCheck = this;
}

CMovedClearingCheck::~CMovedClearingCheck() { movedClearingCheck = saved_; }

bool VolumeToolReachesFloor(CMachineDrawingContainer* view, CDrawingPrim* region, double toolDiameter,
                            double allowance, double wallReach) {
  // A piece of floor the tool misses smaller than this is the polygons' rounding along an arc.
  constexpr double kMissedArea = 0.01;
  if (view == nullptr || region == nullptr || !(toolDiameter > 0.0) || !(wallReach > 0.0)) return true;
  CToolpathBuildScope scope(view);
  std::vector<std::unique_ptr<CPolygon>> floor = OffsetPolygons(view, region, wallReach, true);
  if (floor.empty()) return true;
  CInstrumentTrajectoryBuilder centres(region, toolDiameter * 0.5 + std::max(allowance, 0.0), true, mttMill, false);
  if (centres.FTrajectories != nullptr) {
    const std::vector<CDrawingPrim*> loops(centres.FTrajectories->begin(), centres.FTrajectories->end());
    for (CDrawingPrim* loop : loops) {
      // What the tool reaches from within the loop: the loop grown by its radius.
      for (std::unique_ptr<CPolygon>& reach : OffsetPolygons(view, loop, toolDiameter * 0.5, false))
        SubtractReach(floor, *reach);
      if (floor.empty()) break;
    }
  }
  for (std::unique_ptr<CPolygon>& piece : floor) {
    piece->UpdateProperties();
    if (piece->PointCount >= 3 && piece->Area > kMissedArea) return false;
  }
  return true;
}

namespace {
// Whether the last volume toolpath built on this thread was a clearing.
thread_local bool lastVolumeToolpathCleared = false;
}  // namespace

bool LastVolumeToolpathWasClearing() { return lastVolumeToolpathCleared; }

CDrawingPrim* BuildVolumeToolpath(CMachineDrawingContainer* view, CDrawingPrim* region, CDrawingPrim* enclosingRegion,
                                  double allowance, double toolDiameter, double bottomZ, TColorRef workColour,
                                  TColorRef slewColour, bool addApproach, const T2DPoint* fromPoint, bool addRetract) {
  ZASSERT_TEXT(region != nullptr, "Region != NULL");
  lastVolumeToolpathCleared = false;
  if (view == nullptr) return nullptr;
  const double d = toolDiameter, s = allowance;
  const std::uint8_t regionType = region->GetLineMachineTool();
  TRegionTypes types{mttMill};
  if (regionType != mttMill) types.push_back(regionType);
  CToolpathBuildScope scope(view);

  // The view's regions are asked about before the build draws in it: outside a planning run's
  // scratch lines every line drawn makes the view find its regions afresh, and the questions
  // here are answered from one region index, its maps compared with the lines once for all.
  std::optional<CMachineDrawingContainer::TQueryBatch> questions;
  questions.emplace(*view);
  TRegionList raised = CollectRaisedRegionsInside(view, region, false, bottomZ, types);
  // An island that stands inside another island of the list (a boss in a pocket of a raised
  // plateau) lies within that island's contour: the clearing never comes near it, and a pass
  // round it at this depth would cut into the floor around it.
  if (raised.size() > 1) {
    const TRegionList all = raised;
    std::erase_if(raised, [&](CDrawingPrim* island) {
      for (CDrawingPrim* r = view->FindEnclosingRegionOfMachines(island, types); r != nullptr && r != region;
           r = view->FindEnclosingRegionOfMachines(r, types))
        if (std::find(all.begin(), all.end(), r) != all.end()) return true;
      return false;
    });
  }

  // A region that shares its wall with higher regions around it is cleared together with them.
  CDrawingPrim* start = region;
  if (enclosingRegion != nullptr) {
    const TRegionList around = CollectEnclosingRegionsAbove(view, region, false, -1, types);
    if (!around.empty()) {
      // The widening draws in the view.
      questions.reset();
      TListT<CDrawingPrim> bounding(false, true);
      for (CDrawingPrim* r : around) bounding.Add(r);
      if (CGroup* widened = view->BuildUpdatedRegion(region, &bounding, d * 0.5)) {
        widened->SetLineMachineTool(regionType);
        // A widening that cannot be closed bounds nothing: the region is cleared as it is.
        if (widened->IsClosedWP() || CloseOpenOutline(widened).Closed()) start = widened;
      }
    }
  }

  const bool pocket = view->FindEnclosingRegionOfMachines(region, types) != nullptr;
  questions.reset();
  // Inside a pocket the boundary tells first whether the tool fits at all: within a pass that
  // is known after the first build for the same outline, and the boundary itself is built
  // only when nothing gets cleared.
  TKeptClearings* kept = pocket ? KeptClearings(view) : nullptr;
  std::string boundaryKey;
  if (kept != nullptr) {
    AppendExactValue(boundaryKey, d * 0.5 + s);
    if (!AppendExactLines(boundaryKey, start)) kept = nullptr;
  }
  // And for the pocket's copies moved elsewhere, by the lines placed from its reference point.
  std::string movedKey;
  const bool fresh = movedClearingCheck != nullptr && movedClearingCheck->Mode == CMovedClearingCheck::kFresh;
  if (T2DPoint reference; kept != nullptr && !fresh && LinesReferencePoint(start, reference)) {
    AppendExactValue(movedKey, d * 0.5 + s);
    if (!AppendMovedLines(movedKey, start, reference)) movedKey.clear();
  }
  CDrawingPrim* boundary = nullptr;
  TKeptBoundary* known = nullptr;
  if (kept != nullptr)
    if (const auto found = kept->PocketBoundaries.find(boundaryKey); found != kept->PocketBoundaries.end())
      known = &found->second;
  if (known == nullptr && !movedKey.empty() && movedClearingCheck == nullptr)
    if (const auto found = kept->MovedBoundaries.find(movedKey);
        found != kept->MovedBoundaries.end() && found->second.Confirmed && !found->second.Refused) {
      TKeptBoundary told = found->second.Boundary;
      told.Cleared = true;
      known = &kept->PocketBoundaries.emplace(boundaryKey, told).first->second;
    }
  const TIdentStart boundaryAt(view);
  TBoundaryLoops firstRing;
  const bool skipped = known != nullptr && (!known->Fits || known->Cleared);
  if (skipped) {
    // The idents the boundary would have drawn are passed over, as if it had been built.
    view->NextObjIdent += known->UsedObjIdents;
    view->NextGroupIdent += known->UsedGroupIdents;
    if (!known->Fits) return nullptr;
  } else {
    // Inside a pocket the boundary's loops are the clearing's first ring.
    if (pocket && AppendExactLines(firstRing.Lines, start)) {
      boundary = BuildBoundary(view, start, pocket, d * 0.5 + s, &firstRing.Loops, &firstRing.Outline);
      firstRing.Region = start;
      firstRing.Offset = d * 0.5 + s;
    } else {
      boundary = BuildBoundary(view, start, pocket, d * 0.5 + s);
    }
    if (kept != nullptr && known == nullptr) {
      known = &kept->PocketBoundaries
                   .emplace(std::move(boundaryKey),
                            TKeptBoundary{boundary != nullptr, view->NextObjIdent - boundaryAt.Obj,
                                          view->NextGroupIdent - boundaryAt.Group, true})
                   .first->second;
      if (!movedKey.empty()) {
        TMovedBoundary& moved = kept->MovedBoundaries[movedKey];
        const bool same = moved.Boundary.Fits == known->Fits && moved.Boundary.UsedObjIdents == known->UsedObjIdents &&
                          moved.Boundary.UsedGroupIdents == known->UsedGroupIdents;
        if (!moved.Known) {
          moved.Known = true;
          moved.Boundary = *known;
        } else if (!moved.Confirmed) {
          moved.Confirmed = same;
          moved.Refused = !same;
        } else if (movedClearingCheck != nullptr) {
          ++movedClearingCheck->Compared;
          if (!same) movedClearingCheck->Differences.push_back("a moved pocket's boundary told otherwise");
        }
      }
    }
    if (boundary == nullptr) return nullptr;
  }
  CDrawingPrim* outline = pocket ? start : boundary;

  std::vector<CDrawingPrim*> islands;
  const TIdentStart islandsAt(view);
  const auto buildIslands = [&] {
    islands.clear();
    for (CDrawingPrim* island : raised) {
      // The builder names its last loop only among the loops it lists.
      const std::vector<CDrawingPrim*> loops = BuildTrajectoryLoops(view, island, d * 0.5 + s, false);
      islands.insert(islands.end(), loops.begin(), loops.end());
    }
  };
  buildIslands();

  CDrawingPrim* cleared = nullptr;
  {
    struct TOffered {
      TBoundaryLoops* Saved = boundaryLoops;
      ~TOffered() { boundaryLoops = Saved; }
    } offered;
    boundaryLoops = firstRing.Region != nullptr ? &firstRing : nullptr;
    // Round the part's outline the stock is open outside: the passes round what rises inside it
    // run out past the outline where the step between them is narrower than the tool and its
    // allowance (a first ring along the outline keeps the tool's centre inside it, and such a
    // step, or the wider corner between a rounded outline and a plateau's rounder corner, would
    // keep its metal).
    cleared = ClearPocket(view, outline, islands, d, workColour, slewColour, s, !pocket);
  }
  if (cleared != nullptr) {
    lastVolumeToolpathCleared = true;
    // Through the part the rings run from the middle out: cut from the wall inwards, the first
    // ring at the bottom would free all it encloses, and the next ones would run over the loose
    // core.
    if (region->IsCutThrough()) {
      std::vector<CGraphic*> moves = TakeMoves(view, cleared);
      std::reverse(moves.begin(), moves.end());
      OrientMoves(moves);
      cleared = GroupMoves(view, moves);
      if (cleared != nullptr) cleared->NotSelectable = true;
    }
    return scope.Keep(cleared);
  }

  // Nothing to clear between the walls: the boundary (a finishing pass along a pocket's walls)
  // and the passes round the islands are the toolpath.
  if (known != nullptr) known->Cleared = false;
  if (boundary == nullptr) {
    // Passed over above: built now under the idents it would have had then. Its build sweeps
    // whatever was made after those idents, the island contours with it: they are made again
    // under theirs.
    const TIdentStart now(view);
    view->NextObjIdent = boundaryAt.Obj;
    view->NextGroupIdent = boundaryAt.Group;
    boundary = BuildBoundary(view, start, pocket, d * 0.5 + s);
    view->NextObjIdent = islandsAt.Obj;
    view->NextGroupIdent = islandsAt.Group;
    buildIslands();
    view->NextObjIdent = std::max(now.Obj, view->NextObjIdent);
    view->NextGroupIdent = std::max(now.Group, view->NextGroupIdent);
  }
  if (boundary == nullptr) return nullptr;
  std::vector<CGraphic*> path;
  // The islands' passes stay within a copy of the boundary, whose own lines go into the path.
  CDrawingPrim* limit = islands.empty() ? nullptr : BuildContourToolpath(boundary, 0, true, mttMill);
  std::vector<CGraphic*> walls = StyledContour(view, boundary, region, d, workColour, slewColour);
  // The passes along the walls and round the islands keep off each other as the clearing's do:
  // the wall's pass lifts over the islands' contours, an island's pass over the other islands'
  // and outside the walls' boundary.
  if (!islands.empty() && !walls.empty()) {
    CDrawingPrim* trimmed = TrimToolpathByIslands(view, GroupMoves(view, walls), islands, d, workColour, slewColour);
    walls = trimmed != nullptr ? TakeMoves(view, trimmed) : std::vector<CGraphic*>{};
  }
  if (pocket) path = walls;
  const CIslandPassTrimmer trimmer(islands, limit != nullptr ? std::vector<CDrawingPrim*>{limit}
                                                              : std::vector<CDrawingPrim*>{});
  for (CDrawingPrim* island : islands) {
    // A copy of the contour is run: the contours stay whole for the trimming of the others.
    CDrawingPrim* copy = BuildContourToolpath(island, 0, true, mttMill);
    if (copy == nullptr) continue;
    std::vector<CGraphic*> moves = StyledContour(view, copy, region, d, workColour, slewColour);
    moves = trimmer.Trim(view, std::move(moves), island, d, workColour, slewColour);
    if (moves.empty()) continue;
    if (!path.empty())
      path.push_back(SetToolpathLineStyle(view->AddStraight(true, PointOf(path.back(), 1), PointOf(moves.front(), 0)),
                                          d, slewColour));
    path.insert(path.end(), moves.begin(), moves.end());
  }
  CDrawingPrim* result = GroupMoves(view, path);
  if (result != nullptr && addApproach)
    result = AddToolpathApproachAndRetract(regionType, view, result, d, slewColour, fromPoint, addRetract, false);
  if (result != nullptr) result->NotSelectable = true;
  return scope.Keep(result);
}

