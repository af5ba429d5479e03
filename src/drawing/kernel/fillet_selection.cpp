#include "drawing/kernel/fillet_selection.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/kernel/group_assistant.h"
#include "drawing/kernel/intersections.h"
#include "drawing/kernel/item_index.h"
#include "drawing/kernel/split_primitives.h"
#include "drawing/kernel/tool_trajectory.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "geometry/polygon.h"
#include "geometry/spatial_index.h"

namespace {

// A piece of a cut line survives when both its ends lie this near kept points.
constexpr double kKeepTolerance = 0.01;
constexpr double kMaxBaseStep = 0.05001;
// How far the circle may roll past the far end of a straight.
constexpr double kStraightOverrun = 0.075015;
constexpr double kFinestStep = 1e-12;
// Fillets of neighbouring corners may meet at one tangent point, give or take the walk's rounding.
constexpr double kStretchSlack = 1e-6;
constexpr double kWalkSlack = 1e-9;
// Lines shorter than this are dropped from the filleted result.
constexpr double kShortLine = 0.0005;
// Contours whose smaller side is below this are worked at a larger scale.
constexpr double kSmallContour = 30.0;
constexpr double kWorkingSize = 300.0;

bool IsExactly(const CDrawingPrim* item, const char* className) {
  return item != nullptr && std::string(item->ClassName()) == className;
}

CDrawingContainer* ViewOf(CDrawingPrim* item) {
  if (item == nullptr) return nullptr;
  if (auto* group = dynamic_cast<CGroup*>(item)) return group->GetView();
  return dynamic_cast<CDrawingContainer*>(item->GetParent());
}

// Restores a view flag on every way out.
class FlagRestore {
public:
  FlagRestore(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
  ~FlagRestore() { flag_ = saved_; }
  FlagRestore(const FlagRestore&) = delete;
  FlagRestore& operator=(const FlagRestore&) = delete;

private:
  bool& flag_;
  bool saved_;
};

bool EndPoint(CGraphic* line, int end, T2DPoint& p) { return CGraphic::GetEndPointXY(line, end, p.x, p.y); }

bool HasEndAt(CGraphic* line, const T2DPoint& p) {
  T2DPoint e;
  for (int end = 0; end < 2; ++end)
    if (EndPoint(line, end, e) && PointsCoincide(e.x, e.y, p.x, p.y)) return true;
  return false;
}

struct TDoneCorner {
  CGraphic* First;
  CGraphic* Second;
  T2DPoint Point;
  bool Is(CGraphic* a, CGraphic* b, const T2DPoint& p) const {
    return ((First == a && Second == b) || (First == b && Second == a)) &&
           PointsCoincide(Point.x, Point.y, p.x, p.y);
  }
};

// The circle rolled along a line of the corner, away from the corner point.
class LineWalk {
public:
  // False when the line cannot be walked (another class, or no length).
  bool Start(CGraphic* line, const T2DPoint& p, double radius) {
    p_ = p;
    r_ = radius;
    if (IsExactly(line, "CStraight")) {
      T2DPoint e0, e1;
      EndPoint(line, 0, e0);
      EndPoint(line, 1, e1);
      const double d0 = std::fabs(e0.x - p.x) + std::fabs(e0.y - p.y);
      const double d1 = std::fabs(e1.x - p.x) + std::fabs(e1.y - p.y);
      const T2DPoint f = d1 > d0 ? e1 : e0;
      double length;
      CartesianToPolar(f.x - p.x, f.y - p.y, phi_, length);
      length_ = std::hypot(f.x - p.x, f.y - p.y);
      if (!(length_ > 1e-10)) return false;
      kind_ = kStraight;
      pos_ = 0.0;
      scale_ = 1.0;
      return true;
    }
    if (IsExactly(line, "CArc")) {
      auto* arc = static_cast<CArc*>(line);
      if (!(arc->Radius > 1e-10)) return false;
      cx_ = arc->PositionX;
      cy_ = arc->PositionY;
      arcR_ = arc->Radius;
      start_ = arc->GetStartAngle();
      sweep_ = arc->GetDeltaAngle();
      const bool atStart = PointsCoincide(cx_ + arcR_ * std::cos(start_), cy_ + arcR_ * std::sin(start_), p.x, p.y);
      kind_ = kArc;
      pos_ = atStart ? start_ : start_ + sweep_;
      scale_ = (atStart ? 1.0 : -1.0) / arcR_;
      return true;
    }
    if (IsExactly(line, "CSpline")) {
      spline_ = static_cast<CSpline*>(line);
      const double length = spline_->GetLength();
      if (!(length > 1e-10)) return false;
      const bool atFirst = PointsCoincide(spline_->PositionX + spline_->PX[0], spline_->PositionY + spline_->PY[0], p.x, p.y);
      kind_ = kSpline;
      pos_ = atFirst ? 0.0 : 1.0;
      scale_ = (atFirst ? 1.0 : -1.0) / length;
      return true;
    }
    return false;
  }

  double Position() const { return pos_; }
  void SetPosition(double pos) { pos_ = pos; }
  // Moves by a step given as a length (its sign: away from the corner or back).
  void Advance(double step) { pos_ += step * scale_; }

  bool InRange() const {
    switch (kind_) {
      case kStraight: return pos_ > kWalkSlack && pos_ < length_ + kStraightOverrun - kWalkSlack;
      case kArc: return pos_ >= start_ && pos_ <= start_ + sweep_;
      default: return pos_ >= 0.0 && pos_ <= 1.0;
    }
  }

  // The two centres (the second may not exist) and the foot point at the current position.
  void Probe(T2DPoint& first, T2DPoint& second, bool& hasSecond, T2DPoint& foot) const {
    hasSecond = true;
    switch (kind_) {
      case kStraight: {
        const double c = std::cos(phi_), s = std::sin(phi_);
        foot = {p_.x + pos_ * c, p_.y + pos_ * s};
        first = {foot.x - r_ * s, foot.y + r_ * c};
        second = {foot.x + r_ * s, foot.y - r_ * c};
        break;
      }
      case kArc: {
        const double c = std::cos(pos_), s = std::sin(pos_);
        foot = {cx_ + arcR_ * c, cy_ + arcR_ * s};
        first = {cx_ + (arcR_ + r_) * c, cy_ + (arcR_ + r_) * s};
        second = {cx_ + (arcR_ - r_) * c, cy_ + (arcR_ - r_) * s};
        hasSecond = arcR_ - r_ > 0.001;
        break;
      }
      default: {
        foot = {spline_->PositionX + spline_->GetX(pos_), spline_->PositionY + spline_->GetY(pos_)};
        double dx = spline_->GetDX(pos_), dy = spline_->GetDY(pos_);
        const double d = std::hypot(dx, dy);
        // A cusp has no normal: the circles then sit on the foot point and miss.
        if (d > 1e-12) {
          dx /= d;
          dy /= d;
        } else {
          dx = dy = 0.0;
        }
        first = {foot.x - r_ * dy, foot.y + r_ * dx};
        second = {foot.x + r_ * dy, foot.y - r_ * dx};
        break;
      }
    }
  }

  // The spline parameter of the foot point (0 for other lines).
  double FootParameter() const { return kind_ == kSpline ? pos_ : 0.0; }

private:
  enum { kStraight, kArc, kSpline } kind_ = kStraight;
  T2DPoint p_;
  double r_ = 0.0;
  double pos_ = 0.0;
  double scale_ = 1.0;
  double phi_ = 0.0, length_ = 0.0;
  double cx_ = 0.0, cy_ = 0.0, arcR_ = 0.0, start_ = 0.0, sweep_ = 0.0;
  CSpline* spline_ = nullptr;
};

struct TFoundFillet {
  T2DPoint Centre;
  T2DPoint Foot;
  double FootT = 0.0;
  T2DPoint Contact;
  double ContactT = 0.0;
};

// The scratch circle and its intersection records.
class CircleProbe {
public:
  explicit CircleProbe(double radius) : circle_(nullptr, -1) { circle_.Radius = radius; }

  // The points where a circle of the radius at the centre meets the line (tangent points
  // count, end points kept).
  int Meet(const T2DPoint& centre, CDrawingPrim* line, bool keepEnds = true, bool tangents = true) {
    circle_.PositionX = centre.x;
    circle_.PositionY = centre.y;
    records.clear();
    bool overlap = false;
    return IntersectPrimitives(&circle_, line, records, keepEnds, overlap, tangents, false);
  }

  TIntersectionList records;

private:
  CCircle circle_;
};

double ParameterOn(const TIntersectPoint2DStruct& r, CDrawingPrim* line) {
  return r.Primitive2 == line ? r.Position2 : r.Position1;
}

// Rolls the circle along a from p until it touches b. False when the walk ends first.
bool RollCircle(CGraphic* a, CGraphic* b, const T2DPoint& p, double radius, double baseStep,
                CircleProbe& probe, TFoundFillet& found) {
  LineWalk walk;
  if (!walk.Start(a, p, radius)) return false;
  if (IsZeroSizePrimitive(b)) return false;
  T2DPoint bEnds[2];
  bool bHasEnd[2];
  for (int end = 0; end < 2; ++end) bHasEnd[end] = EndPoint(b, end, bEnds[end]);
  auto atEndOfB = [&]() {
    for (const TIntersectPoint2DStruct& r : probe.records)
      for (int end = 0; end < 2; ++end)
        if (bHasEnd[end] && PointsCoincide(r.X, r.Y, bEnds[end].x, bEnds[end].y)) return true;
    return false;
  };

  double step = baseStep;
  bool outward = true;
  for (;;) {
    const double saved = walk.Position();
    walk.Advance(step);
    if (!walk.InRange()) return false;
    T2DPoint first, second, foot;
    bool hasSecond;
    walk.Probe(first, second, hasSecond, foot);
    // Only true crossings count: the intersection's tangent slack (0.0001) would leave every
    // fillet that far off its lines.
    T2DPoint centre = first;
    bool hit = probe.Meet(first, b, true, false) > 0;
    if (!hit && hasSecond) {
      centre = second;
      hit = probe.Meet(second, b, true, false) > 0;
    }
    if (outward) {
      if (!hit) {
        step = -step;
        outward = false;
      }
      continue;
    }
    if (!hit) continue;
    if (atEndOfB()) return false;
    if (std::fabs(step) <= kFinestStep) {
      found.Centre = centre;
      found.Foot = foot;
      found.FootT = walk.FootParameter();
      // The circle just crosses b; the touching point is where b comes nearest the centre
      // (the reported crossings lie up to half a chord away from it).
      const TIntersectPoint2DStruct& c0 = probe.records[0];
      found.Contact = {c0.X, c0.Y};
      found.ContactT = ParameterOn(c0, b);
      if (IsExactly(b, "CStraight")) {
        auto* s = static_cast<CStraight*>(b);
        const double len2 = s->DeltaX * s->DeltaX + s->DeltaY * s->DeltaY;
        const double k = ((centre.x - s->PositionX) * s->DeltaX + (centre.y - s->PositionY) * s->DeltaY) / len2;
        found.Contact = {s->PositionX + k * s->DeltaX, s->PositionY + k * s->DeltaY};
      } else if (auto* round = dynamic_cast<CCircular*>(b)) {
        const double d = std::hypot(centre.x - round->PositionX, centre.y - round->PositionY);
        if (d > 1e-12)
          found.Contact = {round->PositionX + round->Radius * (centre.x - round->PositionX) / d,
                           round->PositionY + round->Radius * (centre.y - round->PositionY) / d};
      } else if (probe.records.size() >= 2) {
        const TIntersectPoint2DStruct& c1 = probe.records[1];
        if (std::hypot(c1.X - c0.X, c1.Y - c0.Y) <= kKeepTolerance) {
          found.Contact = {(c0.X + c1.X) / 2, (c0.Y + c1.Y) / 2};
          found.ContactT = (ParameterOn(c0, b) + ParameterOn(c1, b)) / 2;
        }
      }
      return true;
    }
    walk.SetPosition(saved);
    step /= 3.0;
  }
}

double CircularRadius(CGraphic* line) {
  auto* circular = dynamic_cast<CCircular*>(line);
  return circular != nullptr ? circular->Radius : 0.0;
}

// Whether a fillet at the circle would spoil an earlier one that shares a round line with it.
bool ClashesWithEarlierFillets(const TUsedArcClass& used, CGraphic* a, CGraphic* b,
                               const T2DPoint& centre, double radius, CircleProbe& probe) {
  // Only the fillets on a or b can clash, in the order they were made.
  std::vector<int> entries;
  if (SpatialIndexingEnabled()) {
    used.EntriesOf(a, b, entries);
  } else {
    entries.resize(static_cast<std::size_t>(used.GetCount()));
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = static_cast<int>(i);
  }
  for (int i : entries) {
    CGraphic* first = used.FirstLines[i];
    CGraphic* second = used.SecondLines[i];
    if (first != a && first != b && second != a && second != b) continue;
    CGraphic* shared = (first == a || first == b) ? first : second;
    if (!(CircularRadius(shared) >= radius + 0.001)) return false;
    CArc* earlier = used.Arcs[i];
    if (std::hypot(earlier->PositionX - centre.x, earlier->PositionY - centre.y) <= 0.01) continue;
    if (probe.Meet(centre, earlier, false, false) > 0) return true;
    if (probe.Meet(centre, shared) > 0) {
      const T2DPoint m{probe.records[0].X, probe.records[0].Y};
      const T2DPoint mirrored{2 * m.x - centre.x, 2 * m.y - centre.y};
      if (probe.Meet(mirrored, earlier, false, false) > 0) return true;
    }
  }
  return false;
}

// The arc of the circle between the two points, over the shorter way.
void ShorterArc(const T2DPoint& centre, const T2DPoint& p1, const T2DPoint& p2, double& start, double& sweep) {
  double a1, a2, length;
  CartesianToPolar(p1.x - centre.x, p1.y - centre.y, a1, length);
  CartesianToPolar(p2.x - centre.x, p2.y - centre.y, a2, length);
  sweep = NormalizeAngle(a2 - a1);
  start = a1;
  if (sweep > kPi) {
    start = a2;
    sweep = NormalizeAngle(a1 - a2);
  }
}

// How far along the line (from the start of a straight or arc, or as the parameter times the
// length of a spline) a point of it lies.
double DistanceAlong(CGraphic* line, const T2DPoint& p, double splineT) {
  if (IsExactly(line, "CStraight")) {
    auto* s = static_cast<CStraight*>(line);
    const double length = std::hypot(s->DeltaX, s->DeltaY);
    if (!(length > 0.0)) return 0.0;
    return ((p.x - s->PositionX) * s->DeltaX + (p.y - s->PositionY) * s->DeltaY) / length;
  }
  if (IsExactly(line, "CArc")) {
    auto* arc = static_cast<CArc*>(line);
    double angle, length;
    CartesianToPolar(p.x - arc->PositionX, p.y - arc->PositionY, angle, length);
    const double sweep = arc->GetDeltaAngle();
    double d = NormalizeAngle(angle - arc->GetStartAngle());
    if (d > sweep + (kTwoPi - sweep) / 2) d -= kTwoPi;  // just before the start
    return d * arc->Radius;
  }
  return splineT * line->GetLength();
}

// The stretch of a corner's line that its fillet takes away: from the corner end to the
// tangent point.
struct TTakenStretch {
  double From, To;
};

TTakenStretch TakenStretch(CGraphic* line, const T2DPoint& corner, const T2DPoint& tangent, double tangentT) {
  double cornerT = 0.0;
  if (auto* spline = dynamic_cast<CSpline*>(line))
    cornerT = PointsCoincide(spline->PositionX + spline->PX[0], spline->PositionY + spline->PY[0], corner.x, corner.y) ? 0.0 : 1.0;
  const double a = DistanceAlong(line, corner, cornerT), b = DistanceAlong(line, tangent, tangentT);
  return {std::min(a, b), std::max(a, b)};
}

bool NearKeepPoint(const std::vector<T2DPoint>& keep, const T2DPoint& p) {
  for (const T2DPoint& k : keep)
    if (std::fabs(k.x - p.x) <= kKeepTolerance && std::fabs(k.y - p.y) <= kKeepTolerance) return true;
  return false;
}

// The kept points in the spatial index, for the many pieces that ask NearKeepPoint.
class CKeptPoints {
public:
  explicit CKeptPoints(const std::vector<T2DPoint>& keep) : keep_(keep) {
    if (SpatialIndexingEnabled()) index_ = std::make_unique<CSpatialIndex>(IndexPoints(keep));
  }
  bool Near(const T2DPoint& p) {
    if (index_ == nullptr) return NearKeepPoint(keep_, p);
    index_->QuerySorted(TIndexBox::Around(p.x, p.y, 2.0 * kKeepTolerance), near_);
    for (int k : near_) {
      const T2DPoint& q = keep_[static_cast<std::size_t>(k)];
      if (std::fabs(q.x - p.x) <= kKeepTolerance && std::fabs(q.y - p.y) <= kKeepTolerance) return true;
    }
    return false;
  }

private:
  const std::vector<T2DPoint>& keep_;
  std::unique_ptr<CSpatialIndex> index_;
  std::vector<int> near_;
};

// The order a selection sort gives: at each place, the first of the longest lines from there
// on is swapped into it (equal lengths may change places, as the swaps move them). A tree of
// the longest length per range finds each in logarithmic time; a length that is not a number
// is never longer than another, and one at the place itself stays there.
void SortLongestFirst(std::vector<TChainStruct>& records, std::vector<double> lengths) {
  const std::size_t n = records.size();
  if (n < 2) return;
  std::size_t size = 1;
  while (size < n) size *= 2;
  // Each node holds the place of its range's first longest length, or n for none.
  std::vector<std::size_t> tree(2 * size, n);
  auto better = [&](std::size_t a, std::size_t b) {
    if (a == n || std::isnan(lengths[a])) return b;
    if (b == n || std::isnan(lengths[b])) return a;
    return lengths[b] > lengths[a] ? b : a;
  };
  for (std::size_t i = 0; i < n; ++i) tree[size + i] = i;
  for (std::size_t k = size - 1; k >= 1; --k) tree[k] = better(tree[2 * k], tree[2 * k + 1]);
  auto refresh = [&](std::size_t i) {
    for (std::size_t k = (size + i) / 2; k >= 1; k /= 2) tree[k] = better(tree[2 * k], tree[2 * k + 1]);
  };
  // The first longest in [from, n).
  auto longestFrom = [&](std::size_t from) {
    std::size_t best = n;
    std::size_t lo = from + size, hi = n - 1 + size;
    std::vector<std::size_t> right;
    while (lo <= hi) {
      if (lo % 2 == 1) best = better(best, tree[lo++]);
      if (hi % 2 == 0) right.push_back(tree[hi--]);
      lo /= 2;
      hi /= 2;
    }
    for (auto it = right.rbegin(); it != right.rend(); ++it) best = better(best, *it);
    return best;
  };
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (std::isnan(lengths[i])) continue;
    const std::size_t best = longestFrom(i);
    if (best == n || best == i || !(lengths[best] > lengths[i])) continue;
    std::swap(records[i], records[best]);
    std::swap(lengths[i], lengths[best]);
    refresh(i);
    refresh(best);
  }
}

// Deletes a line and then every group above it that is left without lines.
void DeleteLineAndEmptyGroups(CDrawingContainer* view, CGraphic* line) {
  auto* parent = dynamic_cast<CGroup*>(line->GetGroup());
  view->DeleteItem(line);
  while (parent != nullptr && !parent->IsSelectionGroup() && parent->GetItemsCount() == 0) {
    auto* above = dynamic_cast<CGroup*>(parent->GetGroup());
    view->DeleteItem(parent);
    parent = above;
  }
}

// Deletes an item with its lines (and the sub-groups they leave empty).
void DeleteWithLines(CDrawingContainer* view, CDrawingPrim* item) {
  if (item == nullptr) return;
  auto* group = dynamic_cast<CGroup*>(item);
  if (group == nullptr) {
    view->DeleteItem(item);
    return;
  }
  std::vector<CDrawingPrim*> lines;
  for (int i = 0; i < group->GetItemsCount(); ++i) lines.push_back(group->GetItem(i));
  for (CDrawingPrim* line : lines) view->DeleteItem(line);
  group->RemoveEmptyGroups();
  if (!group->IsSelectionGroup()) view->DeleteItem(group);
}

void DeleteTrajectories(CDrawingContainer* view, CInstrumentTrajectoryBuilder& builder, CDrawingPrim* keep = nullptr) {
  if (!builder.FTrajectories) return;
  for (CDrawingPrim* t : *builder.FTrajectories)
    if (t != keep) DeleteWithLines(view, t);
  builder.FTrajectories->SetCount(0);
}

void SelectOnly(CDrawingContainer* view, CDrawingPrim* item) {
  view->ClearSelection();
  if (item != nullptr) view->SelectItem(item);
}

}  // namespace

bool FilletCorners(CDrawingPrim* item, double radius, bool recordUndo, bool makeGroup) {
  CDrawingContainer* view = ViewOf(item);
  if (view == nullptr || !(radius > 0.0) || !std::isfinite(radius)) return false;

  // 1. Outline.
  item->GetPolygon();
  const bool closed = !item->FictPolygon;
  if (closed && item->GetArea() < kPi * radius * radius) return false;
  const int total = item->GetItemsCount();
  if (total == 1) return false;

  // 2, 3. Records, longest first; arcs no larger than the fillet come last.
  std::vector<TChainStruct> records;
  std::vector<CGraphic*> smallArcs;
  std::vector<std::int32_t> idents;
  for (int i = 0; i < total; ++i) {
    auto* line = dynamic_cast<CGraphic*>(item->GetItem(i));
    if (line == nullptr) continue;
    if (IsExactly(line, "CArc") && static_cast<CArc*>(line)->Radius <= radius) {
      smallArcs.push_back(line);
      continue;
    }
    TChainStruct record;
    record.Line = line;
    CGraphic::GetEndPointXY(line, 0, record.X, record.Y);
    records.push_back(record);
    idents.push_back(line->GetIdent());
  }
  auto lengthOf = [](CGraphic* line) { return dynamic_cast<CLine*>(line) != nullptr ? line->GetLength() : 0.0; };
  if (SpatialIndexingEnabled()) {
    std::vector<double> lengths;
    lengths.reserve(records.size());
    for (const TChainStruct& record : records) lengths.push_back(lengthOf(record.Line));
    SortLongestFirst(records, std::move(lengths));
  } else {
    for (std::size_t i = 0; i < records.size(); ++i) {
      std::size_t best = i;
      double bestLength = lengthOf(records[i].Line);
      for (std::size_t j = i + 1; j < records.size(); ++j) {
        const double l = lengthOf(records[j].Line);
        if (l > bestLength) {
          best = j;
          bestLength = l;
        }
      }
      if (best != i) std::swap(records[i], records[best]);
    }
  }
  for (auto it = smallArcs.rbegin(); it != smallArcs.rend(); ++it) {
    TChainStruct record;
    record.Line = *it;
    CGraphic::GetEndPointXY(*it, 0, record.X, record.Y);
    records.push_back(record);
    idents.push_back((*it)->GetIdent());
  }

  // 5 to 8. Find the fillets on the lines as they are; nothing in the view changes yet.
  const double baseStep = std::min(radius / 2.0, kMaxBaseStep);
  std::vector<TDoneCorner> done;
  std::vector<T2DPoint> keep;
  struct TFillet {
    TFoundFillet Found;
    CGraphic* A;
    CGraphic* B;
    std::unique_ptr<CArc> Scratch;
    T2DPoint Corner;
    // The stretch of a line (A or B) this fillet takes away.
    TTakenStretch Taken(CGraphic* line) const {
      return line == A ? TakenStretch(A, Corner, Found.Foot, Found.FootT)
                       : TakenStretch(B, Corner, Found.Contact, Found.ContactT);
    }
  };
  TUsedArcClass used;
  CircleProbe probe(radius);
  const std::size_t n = records.size();
  // The records' boxes and their lines' defined ends, for the searches below.
  std::unique_ptr<CSpatialIndex> recordIndex, endIndex;
  // The corners done so far by their two lines.
  std::unordered_map<const CGraphic*, std::vector<std::size_t>> doneAt;
  // The record of each entry of endIndex.
  std::vector<std::size_t> endRecord;
  if (SpatialIndexingEnabled()) {
    std::vector<CGraphic*> lines;
    std::vector<T2DPoint> ends;
    for (std::size_t k = 0; k < n; ++k) {
      lines.push_back(records[k].Line);
      for (int e = 0; e < 2; ++e) {
        // An end that is not defined matches nothing.
        T2DPoint q;
        if (!EndPoint(records[k].Line, e, q)) continue;
        ends.push_back(q);
        endRecord.push_back(k);
      }
    }
    recordIndex = std::make_unique<CSpatialIndex>(IndexItems(lines));
    endIndex = std::make_unique<CSpatialIndex>(IndexPoints(ends));
  }
  std::vector<TFillet> fillets;
  // Two fillets that take overlapping stretches of one line, or a fillet arc that another line
  // of the item crosses, would leave an outline that crosses itself.
  std::unordered_map<CGraphic*, std::vector<std::size_t>> filletsOnLine;
  auto spoilsOutline = [&](const TFillet& fillet) {
    for (CGraphic* line : {fillet.A, fillet.B}) {
      auto on = filletsOnLine.find(line);
      if (on == filletsOnLine.end()) continue;
      for (std::size_t k : on->second) {
        const TTakenStretch mine = fillet.Taken(line), theirs = fillets[k].Taken(line);
        if (std::min(mine.To, theirs.To) - std::max(mine.From, theirs.From) > kStretchSlack) return true;
      }
    }
    // Lines whose boxes lie apart from the arc's cannot cross it (the records' lines do not
    // change while the fillets are found).
    auto crosses = [&](const TChainStruct& record) {
      if (record.Line == fillet.A || record.Line == fillet.B) return false;
      TIntersectionList meetings;
      bool overlap = false;
      return IntersectPrimitives(fillet.Scratch.get(), record.Line, meetings, false, overlap, false, false) > 0;
    };
    if (recordIndex != nullptr) {
      std::vector<int> near;
      recordIndex->QuerySorted(ItemBox(fillet.Scratch.get()).Grown(kPairReach), near);
      for (int k : near)
        if (crosses(records[static_cast<std::size_t>(k)])) return true;
      return false;
    }
    for (const TChainStruct& record : records)
      if (crosses(record)) return true;
    return false;
  };
  std::vector<int> atPoint;
  for (std::size_t i = 0; i < n; ++i) {
    CGraphic* a = records[i].Line;
    for (int end = 0; end < 2; ++end) {
      T2DPoint p;
      if (!EndPoint(a, end, p)) continue;
      CGraphic* b = nullptr;
      bool doneHere = false;
      // Tests the record k places after i; the search ends with the first line at p whose
      // corner with a is not done yet.
      auto test = [&](std::size_t k) {
        CGraphic* other = records[(i + k) % n].Line;
        if (other == a || !HasEndAt(other, p)) return;
        bool isDone = false;
        if (endIndex != nullptr) {
          auto it = doneAt.find(a);
          if (it != doneAt.end())
            for (std::size_t c : it->second) isDone = isDone || done[c].Is(a, other, p);
        } else {
          for (const TDoneCorner& c : done) isDone = isDone || c.Is(a, other, p);
        }
        if (isDone) doneHere = true;
        else b = other;
      };
      if (endIndex != nullptr) {
        // The records with an end near p, in the order the scan meets them (from i + 1 round).
        endIndex->QuerySorted(TIndexBox::Around(p.x, p.y, 2.0 * kCoincideTolerance), atPoint);
        for (int& id : atPoint) id = static_cast<int>((endRecord[static_cast<std::size_t>(id)] + n - i) % n);
        std::sort(atPoint.begin(), atPoint.end());
        atPoint.erase(std::unique(atPoint.begin(), atPoint.end()), atPoint.end());
        for (int k : atPoint)
          if (k >= 1 && b == nullptr) test(static_cast<std::size_t>(k));
      } else {
        for (std::size_t k = 1; k < n && b == nullptr; ++k) test(k);
      }
      if (b == nullptr) {
        if (!doneHere) keep.push_back(p);
        continue;
      }
      doneAt[a].push_back(done.size());
      if (b != a) doneAt[b].push_back(done.size());
      done.push_back({a, b, p});
      records[i].X = p.x;
      records[i].Y = p.y;

      // Two straights along one line have no corner to round: both run on from the point.
      if (IsExactly(a, "CStraight") && IsExactly(b, "CStraight")) {
        auto* sa = static_cast<CStraight*>(a);
        auto* sb = static_cast<CStraight*>(b);
        const double la = std::hypot(sa->DeltaX, sa->DeltaY), lb = std::hypot(sb->DeltaX, sb->DeltaY);
        if (la > 0 && lb > 0 && std::fabs(sa->DeltaX * sb->DeltaY - sa->DeltaY * sb->DeltaX) <= 1e-9 * la * lb) {
          keep.push_back(p);
          continue;
        }
      }
      TFoundFillet found;
      if (!RollCircle(a, b, p, radius, baseStep, probe, found) ||
          ClashesWithEarlierFillets(used, a, b, found.Centre, radius, probe)) {
        keep.push_back(p);
        continue;
      }
      TFillet fillet{found, a, b, std::make_unique<CArc>(nullptr, -1), p};
      double start, sweep;
      ShorterArc(found.Centre, found.Foot, found.Contact, start, sweep);
      fillet.Scratch->PositionX = found.Centre.x;
      fillet.Scratch->PositionY = found.Centre.y;
      fillet.Scratch->Radius = radius;
      fillet.Scratch->SetStartAngle(start);
      fillet.Scratch->SetDeltaAngle(sweep);
      if (spoilsOutline(fillet)) {
        keep.push_back(p);
        continue;
      }
      used.Add(fillet.Scratch.get(), a, b);
      keep.push_back(found.Foot);
      keep.push_back(found.Contact);
      filletsOnLine[a].push_back(fillets.size());
      filletsOnLine[b].push_back(fillets.size());
      fillets.push_back(std::move(fillet));
    }
  }
  // 13. Nothing to round: the view and the user's selection stay as they are.
  if (fillets.empty()) return false;

  // 9 to 12. Change the view, all in one undo step (or none without recordUndo).
  FlagRestore suspend(view->UndoSuspended, view->UndoSuspended || !recordUndo);
  FlagRestore perChange(view->NeedMakeNewTran, false);
  const bool recording = view->RecordingOn();
  const int undoStart = recording ? view->UndoList->GetCount() : 0;
  if (recording) view->StartUndoTransaction();
  try {
    view->ClearSelection();
    std::vector<CGraphic*> result;
    std::vector<TIntersectPoint2DStruct> cuts;
    for (TFillet& f : fillets) {
      const bool viaBuffer = f.A->SaveMachineSettings(false, UndefinedHeight) != nullptr;
      CArc* arc = view->AddArc(f.Found.Centre.x, f.Found.Centre.y, radius, f.Scratch->GetStartAngle(),
                               f.Scratch->GetDeltaAngle());
      if (arc == nullptr) continue;
      if (viaBuffer) arc->RestoreMachineSettings(false);
      view->UndoRecordObjAdded(arc, false);
      result.push_back(arc);
      TIntersectPoint2DStruct onA;
      onA.X = f.Found.Foot.x;
      onA.Y = f.Found.Foot.y;
      onA.Position1 = f.Found.FootT;
      onA.Primitive1 = f.A;
      TIntersectPoint2DStruct onB;
      onB.X = f.Found.Contact.x;
      onB.Y = f.Found.Contact.y;
      onB.Position1 = f.Found.ContactT;
      onB.Primitive1 = f.B;
      cuts.push_back(onA);
      cuts.push_back(onB);
    }

    // 10. Cut the lines at the tangent points and keep the pieces between kept points.
    std::unordered_map<const CDrawingPrim*, std::vector<TIntersectPoint2DStruct>> cutsOf;
    for (const TIntersectPoint2DStruct& c : cuts) cutsOf[c.Primitive1].push_back(c);
    CKeptPoints kept(keep);
    for (const TChainStruct& record : records) {
      CGraphic* line = record.Line;
      auto own = cutsOf.find(line);
      if (own == cutsOf.end()) continue;
      std::vector<TIntersectPoint2DStruct>& mine = own->second;
      if (mine.empty()) continue;
      if (mine.size() == 2 && PointsCoincide(mine[0], mine[1])) {
        DeleteLineAndEmptyGroups(view, line);
        continue;
      }
      std::unique_ptr<TListT<CGraphic>> pieces;
      const int count = SplitPrimitiveAtPoints(line, static_cast<int>(mine.size()), mine.data(), false, pieces, true);
      if (count > 0) {
        DeleteLineAndEmptyGroups(view, line);
        for (int k = pieces->GetCount() - 1; k >= 0; --k) {
          CGraphic* piece = (*pieces)[k];
          T2DPoint e0, e1;
          const bool survives = EndPoint(piece, 0, e0) && EndPoint(piece, 1, e1) && kept.Near(e0) && kept.Near(e1);
          if (!survives) {
            view->DeleteItem(piece);
            continue;
          }
          view->UndoRecordObjAdded(piece, false);
          result.push_back(piece);
        }
      } else if (mine.size() == 1) {
        DeleteLineAndEmptyGroups(view, line);
      }
    }

    // 11. The selection holds the result: the new lines, then the lines left as they were.
    CGroup* selection = view->ftmpGroup.get();
    auto select = [&](CGraphic* line) {
      if (!CGroup::IsInGroup(selection, line, false)) selection->InsertObj(line, -1);
    };
    {
      // The view's lines by ident (the first of an ident, as FindObjByIdent answers).
      std::unordered_map<std::int32_t, CGraphic*> byIdent;
      for (CGraphic* line : *view->GraphObjList) byIdent.emplace(line->GetIdent(), line);
      // The selection's box is worked out once, when all are in.
      CGroupUpdateLock lock(selection);
      for (CGraphic* line : result) select(line);
      for (std::int32_t ident : idents) {
        auto found = byIdent.find(ident);
        if (found != byIdent.end()) select(found->second);
      }
    }
    CGroup* resultGroup = selection;
    if (makeGroup) {
      if (CGroup* group = view->GroupSelection()) {
        view->UndoRecordGroupAdded(group, false);
        resultGroup = group;
      }
    }

    // 12. Tidy the result.
    RemoveShortLines(resultGroup, kShortLine);
    resultGroup->RemovedLines.SetCount(0);
    if (closed) RepairGroupContour(resultGroup, false, kShortLine);
  } catch (...) {
    // Roll the half-made change back before the failure goes on.
    if (recording) {
      view->UndoJoinTransactionsSince(undoStart);
      if (view->UndoList->GetCount() > undoStart) view->Undo();
    }
    throw;
  }
  if (recording) view->UndoJoinTransactionsSince(undoStart);
  return true;
}

namespace {

// The offsets there and back, on the (possibly scaled) contour. result is the new item or
// null; tryOtherSide asks the caller to start again with the outside first.
CDrawingPrim* OffsetThereAndBack(CDrawingContainer* view, CDrawingPrim* target, double r, bool outsideFirst,
                                 bool& tryOtherSide) {
  tryOtherSide = false;
  CDrawingPrim* result = nullptr;
  auto t1 = std::make_unique<CInstrumentTrajectoryBuilder>(target, r, !outsideFirst, kRegionLineSettings, false);
  if (!t1->FTrajectories) t1 = std::make_unique<CInstrumentTrajectoryBuilder>(target, r - 0.01, !outsideFirst,
                                                                              kRegionLineSettings, false);
  const int n1 = t1->FTrajectories ? t1->FTrajectories->GetCount() : 0;
  if (n1 == 1) {
    CInstrumentTrajectoryBuilder t2((*t1->FTrajectories)[0], r, outsideFirst, kRegionLineSettings, false);
    CDrawingPrim* first = t2.FTrajectories && t2.FTrajectories->GetCount() > 0 ? (*t2.FTrajectories)[0] : nullptr;
    if (first != nullptr) {
      first->GetPolygon();
      if (!first->FictPolygon) result = first;
    }
    // Only the first trajectory can be the result: the others never stay in the view.
    DeleteTrajectories(view, t2, result);
  } else if (n1 > 1 && !outsideFirst) {
    DeleteTrajectories(view, *t1);
    tryOtherSide = true;
    return nullptr;
  }
  DeleteTrajectories(view, *t1);
  if (result == nullptr) return nullptr;

  CInstrumentTrajectoryBuilder t3(result, r, outsideFirst, kRegionLineSettings, false);
  if (t3.FTrajectories && t3.FTrajectories->GetCount() == 1) {
    CInstrumentTrajectoryBuilder t4((*t3.FTrajectories)[0], r, !outsideFirst, kRegionLineSettings, false);
    CDrawingPrim* second = t4.FTrajectories && t4.FTrajectories->GetCount() > 0 ? (*t4.FTrajectories)[0] : nullptr;
    if (second != nullptr) {
      DeleteWithLines(view, result);
      result = second;
    }
    DeleteTrajectories(view, t4, second);
  }
  DeleteTrajectories(view, t3);
  return result;
}

}  // namespace

CDrawingPrim* FilletClosedContour(CGroup* group, double radius, bool outsideFirst) {
  CDrawingContainer* view = group != nullptr ? group->GetView() : nullptr;
  if (view == nullptr || !(radius > 0.0) || !std::isfinite(radius)) return nullptr;
  // 1. A closed outline with room for the radius.
  CPolygon* polygon = group->GetPolygon();
  if (polygon == nullptr || group->FictPolygon) return nullptr;
  if (!(group->GetArea() > kPi * radius * radius)) return nullptr;

  // 2. One undo step; the user's selection comes back when nothing is made.
  std::unique_ptr<TSaveSelectObjects> userSelection = view->SaveSelectObjects();
  const bool recording = view->RecordingOn();
  const int undoStart = recording ? view->UndoList->GetCount() : 0;
  view->StartUndoTransaction();
  FlagRestore perChange(view->NeedMakeNewTran, false);
  CGroup* target = group;
  CGroup* madeGroup = nullptr;

  CDrawingPrim* result = nullptr;
  double scale = 1.0, scaleX = 0.0, scaleY = 0.0;
  auto scaleTarget = [&](CDrawingPrim* item, double factor) {
    auto* g = dynamic_cast<CGroup*>(item);
    SelectOnly(view, item);
    if (g != nullptr) g->Scale(0, scaleX, scaleY, factor);
    else view->ftmpGroup->Scale(0, scaleX, scaleY, factor);
    view->UndoRecordScale(0, false, factor, scaleX, scaleY);
  };
  auto finish = [&]() {
    // 6. Back to the drawing's size, then 7. one undo step.
    if (scale != 1.0) {
      CDrawingPrim* back = result != nullptr ? result : target;
      if (back != nullptr) scaleTarget(back, 1.0 / scale);
      scale = 1.0;
    }
    if (recording) view->UndoJoinTransactionsSince(undoStart);
    if (result == nullptr) {
      if (recording && view->UndoList->GetCount() > undoStart) view->Undo();
      // The group made of the selection was never recorded: its lines go back to the
      // selection as they were.
      if (madeGroup != nullptr && view->Contains(madeGroup)) {
        madeGroup->Clear();
        view->DeleteItem(madeGroup);
      }
      view->RestoreSelectObjects(userSelection.get());
    } else {
      SelectOnly(view, result);
    }
  };

  try {
    if (group->IsSelectionGroup()) {
      madeGroup = view->GroupSelection();
      target = madeGroup;
      if (target == nullptr) {
        finish();
        return nullptr;
      }
    }
    // 3. A square of side 2r is a circle.
    if (IsSquare(target)) {
      CPolygon copy(*target->GetPolygon());
      copy.RemoveRedundantPoints();
      if (copy.Points.size() >= 2) {
        const double side = std::hypot(static_cast<double>(copy.Points[1].x) - copy.Points[0].x,
                                       static_cast<double>(copy.Points[1].y) - copy.Points[0].y);
        if (std::fabs(2 * radius - side) < 0.0001) {
          double minX, minY, maxX, maxY;
          target->GetBounds(minX, minY, maxX, maxY);
          const bool viaBuffer = target->SaveMachineSettings(false, UndefinedHeight) != nullptr;
          CCircle* circle = view->AddCircle((minX + maxX) / 2, (minY + maxY) / 2, radius);
          if (circle != nullptr) {
            if (viaBuffer) circle->RestoreMachineSettings(false);
            view->UndoRecordObjAdded(circle, false);
            DeleteWithLines(view, target);
            target = nullptr;
            madeGroup = nullptr;
            result = circle;
          }
          finish();
          return result;
        }
      }
    }

    // 4. Small contours are worked larger.
    double minX, minY, maxX, maxY;
    target->GetBounds(minX, minY, maxX, maxY);
    const double smaller = std::min(maxX - minX, maxY - minY);
    double r = radius;
    if (smaller > 0 && smaller < kSmallContour) {
      scaleX = (minX + maxX) / 2;
      scaleY = (minY + maxY) / 2;
      const double factor = kWorkingSize / smaller;
      scaleTarget(target, factor);
      scale = factor;
      r *= factor;
    }

    // 5. Offsets there and back; the other side first when the first offset falls apart.
    bool tryOtherSide = false;
    result = OffsetThereAndBack(view, target, r, outsideFirst, tryOtherSide);
    if (tryOtherSide) result = OffsetThereAndBack(view, target, r, true, tryOtherSide);
    if (result == target) result = nullptr;
    if (result != nullptr) {
      DeleteWithLines(view, target);
      target = nullptr;
      madeGroup = nullptr;
    }
    finish();
    return result;
  } catch (...) {
    result = nullptr;
    finish();
    throw;
  }
}
