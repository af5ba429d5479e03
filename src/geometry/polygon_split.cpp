// Cutting a face along the segments where another solid or polygon meets it. Pieces bounded by
// the face's outline are walked first: along the outline forward from a kept vertex, into a
// segment wherever one leaves the outline, along the chain of segments to where it comes back.
// Closed loops of segments inside the face come second: each is a hole in a kept face, a piece of
// its own, or cut out of a piece found before.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <numbers>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/angles.h"
#include "geometry/arrangement.h"
#include "geometry/intersect3d.h"
#include "geometry/polygon.h"
#include "geometry/polygon_relations.h"
#include "geometry/solid.h"
#include "geometry/spatial_index.h"

namespace {

constexpr double kE = 0.0001;
constexpr double kTwoPi = 2 * std::numbers::pi;

double Distance(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

double DistanceTo(const TIntersectPoint3D& r, double x, double y) { return Distance(r.u, r.v, x, y); }

bool SamePlace(const TIntersectPoint3D& a, const TIntersectPoint3D& b) { return DistanceTo(a, b.u, b.v) <= kE; }

double Fold(double angle) {
  angle = std::fmod(angle, kTwoPi);
  return angle < 0.0 ? angle + kTwoPi : angle;
}

// The records of one split and what finds them quickly: the records on each edge, the other end
// of each segment, the records near a place. A record taken stays where it is, marked; the order
// of the records is the order every search keeps, as scans of the records left would.
class CSplitRecords {
public:
  explicit CSplitRecords(const std::vector<TIntersectPoint3D>& records)
      : r_(records), used_(records.size(), 0), partner_(records.size(), -1), left_(records.size()) {
    const auto n = static_cast<std::int32_t>(records.size());
    for (std::int32_t i = 0; i < n; ++i) {
      if (i + 1 < n && r_[i + 1].SegmentId == r_[i].SegmentId) partner_[i] = i + 1;
      else if (i > 0 && r_[i - 1].SegmentId == r_[i].SegmentId) partner_[i] = i - 1;
      if (r_[i].Edge != -1) {
        onEdge_[r_[i].Edge].push_back(i);
        edged_.push_back(i);
      }
      cells_[Key(Cell(r_[i].u), Cell(r_[i].v))].push_back(i);
    }
  }
  const TIntersectPoint3D& operator[](std::int32_t i) const { return r_[static_cast<std::size_t>(i)]; }
  bool Valid(std::int32_t i) const { return i >= 0 && i < static_cast<std::int32_t>(r_.size()) && !used_[i]; }
  std::size_t Left() const { return left_; }
  void Take(std::int32_t i) {
    if (!Valid(i)) return;
    used_[static_cast<std::size_t>(i)] = 1;
    --left_;
  }
  // The other end of the record's segment while it is left, else -1.
  std::int32_t Partner(std::int32_t i) const {
    const std::int32_t p = partner_[static_cast<std::size_t>(i)];
    return p >= 0 && !used_[static_cast<std::size_t>(p)] ? p : -1;
  }
  // The records on edge e, in order (taken ones among them).
  const std::vector<std::int32_t>& OnEdge(std::int32_t e) const {
    static const std::vector<std::int32_t> none;
    const auto it = onEdge_.find(e);
    return it != onEdge_.end() ? it->second : none;
  }
  // The first record left that lies on an edge; -1 when none.
  std::int32_t FirstOnAnEdge() {
    while (edgedAt_ < edged_.size() && used_[static_cast<std::size_t>(edged_[edgedAt_])]) ++edgedAt_;
    return edgedAt_ < edged_.size() ? edged_[edgedAt_] : -1;
  }
  // The first record left at the place (within kE), else the nearest one left; -1 when none.
  std::int32_t Joint(double u, double v) const {
    std::int32_t joint = -1;
    const std::int64_t cu = Cell(u), cv = Cell(v);
    for (std::int64_t du = -1; du <= 1; ++du)
      for (std::int64_t dv = -1; dv <= 1; ++dv) {
        const auto it = cells_.find(Key(cu + du, cv + dv));
        if (it == cells_.end()) continue;
        for (std::int32_t k : it->second)
          if (!used_[static_cast<std::size_t>(k)] && DistanceTo(r_[static_cast<std::size_t>(k)], u, v) <= kE &&
              (joint < 0 || k < joint))
            joint = k;
      }
    if (joint >= 0) return joint;
    double nearest = DBL_MAX;
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(r_.size()); ++k) {
      if (used_[static_cast<std::size_t>(k)]) continue;
      const double d = DistanceTo(r_[static_cast<std::size_t>(k)], u, v);
      if (d < nearest) nearest = d, joint = k;
    }
    return joint;
  }
  // The first record left; -1 when none.
  std::int32_t First() const {
    for (std::size_t k = 0; k < r_.size(); ++k)
      if (!used_[k]) return static_cast<std::int32_t>(k);
    return -1;
  }
  // The records left, in order.
  std::vector<TIntersectPoint3D> Unused() const {
    std::vector<TIntersectPoint3D> left;
    for (std::size_t k = 0; k < r_.size(); ++k)
      if (!used_[k]) left.push_back(r_[k]);
    return left;
  }

private:
  static std::int64_t Cell(double v) { return static_cast<std::int64_t>(std::floor(v / (4 * kE))); }
  static std::uint64_t Key(std::int64_t x, std::int64_t y) {
    return static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(y);
  }
  const std::vector<TIntersectPoint3D>& r_;
  std::vector<std::uint8_t> used_;
  std::vector<std::int32_t> partner_;
  std::size_t left_;
  std::unordered_map<std::int32_t, std::vector<std::int32_t>> onEdge_;
  std::vector<std::int32_t> edged_;
  std::size_t edgedAt_ = 0;
  std::unordered_map<std::uint64_t, std::vector<std::int32_t>> cells_;
};

}  // namespace

// Decides which vertices of the face are kept.
class CVertexClassifier {
public:
  CVertexClassifier(const CPolygon& face, CPolygon* b, C3DPrimitive* solid, bool invert, bool keepOutside,
                    const TTransformMatrix& m, const std::function<bool(std::int32_t)>* rule = nullptr)
      : face_(face), b_(b), solid_(solid), invert_(invert), keepOutside_(keepOutside), rule_(rule) {
    TTransformMatrix::Multiply(face.Placement, m, toB_);
  }

  bool Retained(std::int32_t i) const {
    if (rule_ != nullptr) return (*rule_)(i);
    const T2DCoordDef& p = face_.Points[i];
    if (solid_ != nullptr) {
      bool onSurface = false;
      bool inside = solid_->ContainsPoint(face_.GetPoint3D(i), onSurface, true, true);
      // A corner on the other solid's surface (a wall standing on a floor in the plane of the
      // other's floor) tells nothing by itself: the piece it starts is told by a point just
      // inside that piece, along the start of the edge ahead.
      if (onSurface) {
        T2DCoordDef ahead{};
        if (PointAhead(i, ahead)) inside = solid_->ContainsPoint(face_.PlacePoint2D(ahead), onSurface, true, true);
      }
      return (inside != keepOutside_) != invert_;
    }
    if (b_ != nullptr) {
      float x, y, z;
      TransformPoint3D(toB_, p.x, p.y, 0.0, x, y, z);
      bool touch = false;
      return !b_->ContainsPoint(x, y, touch, false);
    }
    return true;  // nothing to cut against: the whole face stays
  }

private:
  // A point a thousandth along the edge from corner i and as far into the face.
  bool PointAhead(std::int32_t i, T2DCoordDef& point) const {
    const std::int32_t n = face_.PointCount;
    if (n < 3) return false;
    double area = 0.0;
    for (std::int32_t k = 0; k < n; ++k) {
      const T2DCoordDef& a = face_.Points[k];
      const T2DCoordDef& b = face_.Points[(k + 1) % n];
      area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    const T2DCoordDef& v = face_.Points[i];
    const T2DCoordDef& w = face_.Points[(i + 1) % n];
    const double dx = static_cast<double>(w.x) - v.x, dy = static_cast<double>(w.y) - v.y;
    const double length = std::hypot(dx, dy);
    if (length <= 0.0 || area == 0.0) return false;
    const double tx = dx / length, ty = dy / length, step = std::min(1e-3, length / 4);
    const double nx = area < 0.0 ? ty : -ty, ny = area < 0.0 ? -tx : tx;  // into the face
    point = T2DCoordDef{static_cast<float>(v.x + step * (tx + nx)), static_cast<float>(v.y + step * (ty + ny))};
    return true;
  }

  const CPolygon& face_;
  CPolygon* b_;
  C3DPrimitive* solid_;
  bool invert_;
  bool keepOutside_;
  const std::function<bool(std::int32_t)>* rule_;
  TTransformMatrix toB_;
};

namespace {

void TakeFaceAttributes(CPolygon& piece, const CPolygon& face) {
  piece.Reversed = face.Reversed;
  piece.Placement = face.Placement;
  piece.FaceId = face.FaceId;
  piece.DrawReversed = face.DrawReversed;
}

// Whether no two of the loops cross or nest (their boxes apart, or their outlines found apart).
bool LoopsApart(const std::vector<std::unique_ptr<CPolygon>>& loops) {
  std::vector<TIndexBox> boxes;
  for (const auto& loop : loops) {
    T2DCoordDef lo, hi;
    loop->GetBounds(lo, hi);
    boxes.push_back(TIndexBox{lo.x, lo.y, hi.x, hi.y}.Grown(kE));
  }
  const CSpatialIndex index(boxes);
  std::vector<int> near;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    index.QueryAfter(static_cast<int>(i), boxes[i], near);
    for (int j : near)
      if (loops[i]->GetRelation(*loops[static_cast<std::size_t>(j)], nullptr, false, false) != prApart) return false;
  }
  return true;
}

// Whether a record qualifies on the current edge: from a vertex every record does; from a record
// at (px, py) only those between it and the edge's far end.
bool AheadOnEdge(const TIntersectPoint3D& r, bool fromVertex, double px, double py, const T2DCoordDef& next) {
  if (fromVertex) return true;
  const double dx = next.x - px, dy = next.y - py;
  const double t = std::fabs(dx) <= std::fabs(dy) ? r.v : r.u;
  const double a = std::fabs(dx) <= std::fabs(dy) ? py : px;
  const double b = std::fabs(dx) <= std::fabs(dy) ? next.y : next.x;
  return t >= std::min(a, b) - kE && t <= std::max(a, b) + kE;
}

}  // namespace

namespace {

// One step of the walk: the next place after current (a vertex of the face when atVertex, else a
// record), -1 when back at the start record, -2 when the loop cannot close. onSegment switches
// between walking the outline and walking along chains of segments.
std::int32_t SplitWalkStep(const CPolygon& face, std::int32_t current, bool& onSegment, CSplitRecords& records,
                           bool& atVertex, bool startedAtRecord, const TIntersectPoint3D& start) {
  const std::int32_t n = face.PointCount;
  if (!onSegment) {
    // Along the outline, forward.
    double px, py;
    std::int32_t i;
    if (!atVertex) {
      if (!records.Valid(current)) return -2;
      px = records[current].u, py = records[current].v;
      i = records[current].Edge;
      records.Take(current);
      if (i < 0 || i >= n) return -2;
    } else {
      px = face.Points[current].x, py = face.Points[current].y;
      i = current;
    }
    const std::int32_t next = (i + 1) % n;
    std::int32_t best = -1;
    double bestDistance = 0.0;
    for (const std::int32_t r : records.OnEdge(i)) {
      if (!records.Valid(r)) continue;
      const TIntersectPoint3D& candidate = records[r];
      if (!AheadOnEdge(candidate, atVertex, px, py, face.Points[next])) continue;
      const double d = DistanceTo(candidate, px, py);
      if (best < 0) {
        best = r, bestDistance = d;
      } else if (std::fabs(d - bestDistance) <= kE) {
        // Two segments leave the outline at one point: take the one that turns off first.
        const std::int32_t bestEnd = std::max(records.Partner(best), std::int32_t{0});
        const std::int32_t candidateEnd = std::max(records.Partner(r), std::int32_t{0});
        const double alpha = VectorAngle(px - candidate.u, py - candidate.v);
        const double beta1 = VectorAngle(px - records[bestEnd].u, py - records[bestEnd].v);
        const double beta2 = VectorAngle(px - records[candidateEnd].u, py - records[candidateEnd].v);
        if (Fold(alpha - beta2) < Fold(alpha - beta1)) best = r, bestDistance = d;
      } else if (d < bestDistance) {
        best = r, bestDistance = d;
      }
    }
    if (best < 0 && startedAtRecord && start.Edge == i && AheadOnEdge(start, atVertex, px, py, face.Points[next]) &&
        DistanceTo(start, px, py) > kE)
      return -1;
    if (best < 0) {
      atVertex = true;
      return next;
    }
    atVertex = false;
    onSegment = true;
    return best;
  }

  // Along a chain of segments.
  if (!records.Valid(current)) return -2;
  const TIntersectPoint3D r = records[current];
  const std::int32_t partner = records.Partner(current);
  records.Take(current);
  auto closesOn = [&](const TIntersectPoint3D& last) {
    return startedAtRecord && (last.SegmentId == start.SegmentId || SamePlace(last, start)) ? -1 : -2;
  };
  if (records.Left() == 0) return closesOn(r);
  std::int32_t next = -1;
  if (startedAtRecord && r.SegmentId == start.SegmentId) return -1;
  if (r.Edge != -1) {
    next = partner;
  } else {
    // The joint: the record where the next segment of the chain begins.
    const std::int32_t joint = records.Joint(r.u, r.v);
    if (records.Left() == 1) return closesOn(records[records.First()]);
    if (joint < 0) return -2;
    if (records[joint].Edge != -1) {
      next = joint;
    } else {
      const std::int32_t segment = records[joint].SegmentId;
      next = records.Partner(joint);
      records.Take(joint);
      if (startedAtRecord && segment == start.SegmentId) return -1;
    }
  }
  if (!records.Valid(next)) return -2;
  atVertex = false;
  if (records[next].Edge != -1) onSegment = false;
  return next;
}

}  // namespace

std::unique_ptr<TListT<CPolygon>> CPolygon::SplitByIntersection(CPolygon* b, C3DPrimitive* solid, bool invert,
                                                                const TTransformMatrix& m,
                                                                std::vector<TIntersectPoint3D>& records,
                                                                bool keepOutside, std::int32_t* droppedLoops) {
  SplitSolid = solid;
  return Split(CVertexClassifier(*this, b, solid, invert, keepOutside, m), records, droppedLoops);
}

std::unique_ptr<TListT<CPolygon>> CPolygon::SplitByIntersection(const std::function<bool(std::int32_t)>& retained,
                                                                std::vector<TIntersectPoint3D>& records,
                                                                std::int32_t* droppedLoops) {
  SplitSolid = nullptr;
  const TTransformMatrix identity;
  return Split(CVertexClassifier(*this, nullptr, nullptr, false, true, identity, &retained), records, droppedLoops);
}

std::unique_ptr<TListT<CPolygon>> CPolygon::Split(const CVertexClassifier& classifier,
                                                  std::vector<TIntersectPoint3D>& records,
                                                  std::int32_t* droppedLoops) {
  InteriorLoops = false;
  const std::int32_t nA = PointCount;
  if (nA == 0 || static_cast<std::int32_t>(Points.size()) < nA) return nullptr;
  auto result = std::make_unique<TListT<CPolygon>>(true, true);
  auto countDropped = [&] {
    if (droppedLoops != nullptr) ++*droppedLoops;
  };

  bool interior = std::none_of(records.begin(), records.end(), [](const TIntersectPoint3D& r) { return r.Edge != -1; });
  if (!interior) {
    // Phase 1: pieces bounded by the outline.
    const std::size_t capacity = 2 * (static_cast<std::size_t>(nA) + records.size());
    std::vector<bool> visited(static_cast<std::size_t>(nA), false);
    std::int32_t scan = 0, fallback = -1;
    CSplitRecords indexed(records);
    while (indexed.Left() > 0) {
      std::int32_t startVertex = -1;
      while (scan < nA && startVertex < 0) {
        const std::int32_t k = scan;
        if (visited[k]) {
          ++scan;
          continue;
        }
        if (!classifier.Retained(k)) {
          visited[k] = true;
          ++scan;
          continue;
        }
        // A vertex at the near end of a short edge whose far end goes is a poor start: the
        // segment leaving between them may be missed.
        if (k != nA - 1 && nA > 6 &&
            Distance(Points[k].x, Points[k].y, Points[k + 1].x, Points[k + 1].y) < 0.4 && !classifier.Retained(k + 1)) {
          visited[k] = visited[k + 1] = true;
          fallback = k;
          scan = k + 2;
          continue;
        }
        visited[k] = true;
        scan = k + 1;
        startVertex = k;
      }
      if (startVertex < 0 && fallback >= 0) {
        startVertex = fallback;
        fallback = -1;
      }
      TIntersectPoint3D start;
      std::int32_t current = startVertex;
      const bool startedAtRecord = startVertex < 0;
      if (startedAtRecord) {
        if (indexed.Left() < 3) break;
        const std::int32_t onEdge = indexed.FirstOnAnEdge();
        if (onEdge < 0) {
          if (indexed.Left() < 4) break;
          interior = true;  // the rest are loops inside the face
          break;
        }
        const std::int32_t e = indexed[onEdge].Edge;
        double nearest = DBL_MAX;
        for (const std::int32_t r : indexed.OnEdge(e)) {
          if (!indexed.Valid(r)) continue;
          const double d = DistanceTo(indexed[r], Points[e].x, Points[e].y);
          if (d < nearest) nearest = d, current = r;
        }
        start = indexed[current];
      }
      auto piece = std::make_unique<CPolygon>();
      std::vector<T2DCoordDef> loop;
      const T2DCoordDef first = startedAtRecord ? T2DCoordDef{start.u, start.v} : Points[startVertex];
      loop.push_back(first);
      bool onSegment = false, atVertex = !startedAtRecord, closed = false;
      while (loop.size() + 1 < capacity) {
        const std::int32_t next = SplitWalkStep(*this, current, onSegment, indexed, atVertex, startedAtRecord, start);
        if (next == -1) {
          closed = true;
          break;
        }
        if (next < 0) break;
        T2DCoordDef place;
        if (atVertex) {
          visited[next] = true;
          place = Points[next];
        } else {
          place = T2DCoordDef{indexed[next].u, indexed[next].v};
        }
        if (Distance(place.x, place.y, first.x, first.y) <= kE &&
            (!atVertex || startedAtRecord || next == startVertex)) {
          if (!atVertex) indexed.Take(next);
          closed = true;
          break;
        }
        loop.push_back(place);
        current = next;
      }
      if (!closed || loop.size() < 2) {
        countDropped();
        continue;
      }
      piece->SetPointCount(static_cast<std::int32_t>(loop.size()));
      std::copy(loop.begin(), loop.end(), piece->Points.begin());
      piece->RemoveRedundantPoints();
      piece->Concave = true;
      piece->Clockwise = Clockwise;
      TakeFaceAttributes(*piece, *this);
      result->Add(piece.release());
    }
    // What the walk left: the loops inside the face, or nothing it could use.
    records = indexed.Unused();
  }

  if (interior) {
    // Phase 2: closed loops of segments inside the face, traced first, then taken in order.
    InteriorLoops = true;
    std::vector<std::unique_ptr<CPolygon>> loops;
    // The records found by their segment and by where they lie, so that tracing many loops does
    // not scan every record at each step; the answers are those of scans in the records' order.
    const std::size_t n = records.size();
    std::vector<bool> used(n, false);
    std::size_t left = n;
    std::unordered_map<std::int32_t, std::vector<std::size_t>> bySegment;
    for (std::size_t i = 0; i < n; ++i) bySegment[records[i].SegmentId].push_back(i);
    constexpr double kReach = 0.1;  // a joint this near when none coincides
    auto cellOf = [](double v) { return static_cast<std::int64_t>(std::floor(v / kReach)); };
    auto cellKey = [](std::int64_t x, std::int64_t y) {
      return static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(y);
    };
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> byCell;
    for (std::size_t i = 0; i < n; ++i) byCell[cellKey(cellOf(records[i].u), cellOf(records[i].v))].push_back(i);
    std::vector<std::size_t> byU(n);
    for (std::size_t i = 0; i < n; ++i) byU[i] = i;
    std::stable_sort(byU.begin(), byU.end(), [&](std::size_t a, std::size_t b) { return records[a].u > records[b].u; });
    std::size_t nextStart = 0;
    auto take = [&](std::size_t i) {
      used[i] = true;
      --left;
    };
    while (left >= 2) {
      while (used[byU[nextStart]]) ++nextStart;
      const std::size_t from = byU[nextStart];
      std::vector<T2DCoordDef> loop{T2DCoordDef{records[from].u, records[from].v}};
      std::int32_t segment = records[from].SegmentId;
      take(from);
      bool closed = false;
      for (;;) {
        std::size_t end = n;
        for (std::size_t k : bySegment[segment])
          if (!used[k]) {
            end = k;
            break;
          }
        if (end == n) break;
        if (left == 1) {
          closed = Distance(records[end].u, records[end].v, loop[0].x, loop[0].y) <= kE;
          take(end);
          break;
        }
        const T2DCoordDef p{records[end].u, records[end].v};
        take(end);
        // Back at the loop's first point: the loop is whole, and a record near it belongs to
        // another loop.
        if (Distance(p.x, p.y, loop[0].x, loop[0].y) <= kE) {
          closed = true;
          break;
        }
        loop.push_back(p);
        // The joint: the first record (in order) at the point, else the nearest within reach.
        std::size_t joint = n, coinciding = n;
        double nearest = kReach;
        const std::int64_t cx = cellOf(p.x), cy = cellOf(p.y);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
          for (std::int64_t dy = -1; dy <= 1; ++dy) {
            const auto it = byCell.find(cellKey(cx + dx, cy + dy));
            if (it == byCell.end()) continue;
            for (std::size_t k : it->second) {
              if (used[k]) continue;
              const double d = DistanceTo(records[k], p.x, p.y);
              if (d <= kE && k < coinciding) coinciding = k;
              if (d < nearest || (d == nearest && joint != n && k < joint)) nearest = d, joint = k;
            }
          }
        if (coinciding != n) joint = coinciding;
        if (joint == n) break;
        segment = records[joint].SegmentId;
        take(joint);
      }
      if (!closed) countDropped();
      auto piece = std::make_unique<CPolygon>();
      piece->SetPointCount(static_cast<std::int32_t>(loop.size()));
      std::copy(loop.begin(), loop.end(), piece->Points.begin());
      piece->RemoveRedundantPoints();
      piece->UpdateProperties();
      if (piece->PointCount < 3) continue;
      TakeFaceAttributes(*piece, *this);
      loops.push_back(std::move(piece));
    }
    // What no loop took stays with the caller.
    std::vector<TIntersectPoint3D> unused;
    for (std::size_t i = 0; i < n; ++i)
      if (!used[i]) unused.push_back(records[i]);
    records.swap(unused);

    // Many loops apart from one another punched through a kept face (a face of a block with many
    // holes cut at once) are its holes, bridged in all together: one pass over them, not one
    // copy of the face for each.
    if (result->GetCount() == 0 && loops.size() > 1 && LoopsApart(loops) && classifier.Retained(0)) {
      auto holed = std::make_unique<CPolygon>();
      holed->CopyFrom(*this, false);
      for (const auto& loop : loops) holed->AddHole(*loop);
      // (No points are weeded out after: a bridge landing a few ten-thousandths beside a corner
      // would take the corner with it.)
      if (holed->MergeHoles() == 0) {
        holed->UpdateProperties();
        holed->Concave = true;
        TakeFaceAttributes(*holed, *this);
        result->Add(holed.release());
        loops.clear();
      }
    }
    for (std::unique_ptr<CPolygon>& piece : loops) {
      if (result->GetCount() == 0) {
        if (classifier.Retained(0)) {
          // The loop is a hole punched through the kept face.
          std::unique_ptr<TListT<CPolygon>> holed = Subtract(*piece, prOtherInside);
          if (holed != nullptr && holed->GetCount() > 0) {
            CPolygon* kept = holed->GetItem(0);
            holed->Delete(0);
            kept->RemoveRedundantPoints();
            kept->UpdateProperties();
            kept->Concave = true;
            TakeFaceAttributes(*kept, *this);
            result->Add(kept);
          } else {
            countDropped();
          }
        } else {
          result->Add(piece.release());
        }
        continue;
      }
      bool cut = false;
      for (std::int32_t q = 0; q < result->GetCount() && !cut; ++q) {
        CPolygon* existing = result->GetItem(q);
        if (existing->Area < 0.0) existing->UpdateProperties();
        const std::int8_t relation = existing->GetRelation(*piece, nullptr, false, false);
        if (relation != prCrossing && relation != prOtherInside) continue;
        std::unique_ptr<TListT<CPolygon>> difference = existing->Subtract(*piece, relation);
        if (difference == nullptr || difference->GetCount() == 0) break;
        CPolygon* replacement = difference->GetItem(0);
        difference->Delete(0);
        TakeFaceAttributes(*replacement, *this);
        replacement->UpdateProperties();
        result->SetItem(q, replacement);
        delete existing;
        cut = true;
      }
      if (!cut) result->Add(piece.release());
    }
  }

  if (result->GetCount() == 0) return nullptr;
  return result;
}

// ------------------------------------------------------------------------------ all pieces

namespace {

// Takes out the spikes of a traced loop (a segment walked out to a free end and back).
void RemoveSpikes(std::vector<std::int32_t>& loop) {
  for (bool changed = true; changed && loop.size() >= 3;) {
    changed = false;
    const std::size_t n = loop.size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t before = (i + n - 1) % n, after = (i + 1) % n;
      if (loop[before] != loop[after]) continue;
      // The tip and one of the two equal neighbours go.
      const std::size_t first = std::min(i, after), second = std::max(i, after);
      loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(second));
      loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(first));
      changed = true;
      break;
    }
  }
  if (loop.size() < 3) loop.clear();
}

}  // namespace

std::unique_ptr<TListT<CPolygon>> CPolygon::SplitIntoPieces(std::vector<TIntersectPoint3D>& records) const {
  const std::int32_t n = PointCount;
  if (n < 3 || static_cast<std::int32_t>(Points.size()) < n) {
    records.clear();
    return nullptr;
  }
  CArrangementNodes nodes(kE);
  std::vector<std::int32_t> corner(static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) corner[static_cast<std::size_t>(k)] = nodes.Find(Points[k].x, Points[k].y);
  // The segments, by their end nodes.
  std::vector<std::pair<std::int32_t, std::int32_t>> segments;
  std::vector<std::int32_t> recordNodes;
  for (std::size_t i = 0; i + 1 < records.size();) {
    if (records[i].SegmentId != records[i + 1].SegmentId) {
      ++i;
      continue;
    }
    const std::int32_t a = nodes.Find(records[i].u, records[i].v), b = nodes.Find(records[i + 1].u, records[i + 1].v);
    if (a != b) segments.emplace_back(a, b);
    recordNodes.push_back(a);
    recordNodes.push_back(b);
    i += 2;
  }
  records.clear();
  if (segments.empty()) return nullptr;
  // The outline's edges, cut at every record's node that lies on them (an edge and the bridge
  // edge running back along it are cut alike).
  std::vector<std::vector<std::pair<double, std::int32_t>>> onEdge(static_cast<std::size_t>(n));
  std::sort(recordNodes.begin(), recordNodes.end());
  recordNodes.erase(std::unique(recordNodes.begin(), recordNodes.end()), recordNodes.end());
  for (std::int32_t k = 0; k < n; ++k) {
    const T2DCoordDef& p = Points[k];
    const T2DCoordDef& q = Points[(k + 1) % n];
    const double dx = static_cast<double>(q.x) - p.x, dy = static_cast<double>(q.y) - p.y, length2 = dx * dx + dy * dy;
    if (length2 <= 0.0) continue;
    const double x0 = std::min(p.x, q.x) - kE, x1 = std::max(p.x, q.x) + kE, y0 = std::min(p.y, q.y) - kE,
                 y1 = std::max(p.y, q.y) + kE;
    for (std::int32_t node : recordNodes) {
      const double x = nodes.X[node], y = nodes.Y[node];
      if (x < x0 || x > x1 || y < y0 || y > y1) continue;
      if (node == corner[static_cast<std::size_t>(k)] || node == corner[static_cast<std::size_t>((k + 1) % n)]) continue;
      const double t = ((x - p.x) * dx + (y - p.y) * dy) / length2;
      if (t <= 0.0 || t >= 1.0) continue;
      if (Distance(p.x + t * dx, p.y + t * dy, x, y) <= kE) onEdge[static_cast<std::size_t>(k)].emplace_back(t, node);
    }
  }
  // The undirected edges of the arrangement, each once.
  std::unordered_set<std::uint64_t> seen;
  std::vector<std::pair<std::int32_t, std::int32_t>> edges;
  auto addEdge = [&](std::int32_t a, std::int32_t b) {
    if (a == b) return;
    const std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::min(a, b))) << 32 |
                              static_cast<std::uint32_t>(std::max(a, b));
    if (seen.insert(key).second) edges.emplace_back(a, b);
  };
  for (std::int32_t k = 0; k < n; ++k) {
    auto& cuts = onEdge[static_cast<std::size_t>(k)];
    std::sort(cuts.begin(), cuts.end());
    std::int32_t previous = corner[static_cast<std::size_t>(k)];
    for (const auto& [t, node] : cuts) {
      addEdge(previous, node);
      previous = node;
    }
    addEdge(previous, corner[static_cast<std::size_t>((k + 1) % n)]);
  }
  // A segment is cut where another's end lies on it (a T of two cuts).
  for (const auto& [a, b] : segments) {
    const double ax = nodes.X[a], ay = nodes.Y[a], dx = nodes.X[b] - ax, dy = nodes.Y[b] - ay;
    const double length2 = dx * dx + dy * dy;
    const double x0 = std::min(ax, ax + dx) - kE, x1 = std::max(ax, ax + dx) + kE, y0 = std::min(ay, ay + dy) - kE,
                 y1 = std::max(ay, ay + dy) + kE;
    std::vector<std::pair<double, std::int32_t>> cuts;
    for (std::int32_t node : recordNodes) {
      if (node == a || node == b) continue;
      const double x = nodes.X[node], y = nodes.Y[node];
      if (x < x0 || x > x1 || y < y0 || y > y1) continue;
      const double t = ((x - ax) * dx + (y - ay) * dy) / length2;
      if (t <= 0.0 || t >= 1.0) continue;
      if (Distance(ax + t * dx, ay + t * dy, x, y) <= kE) cuts.emplace_back(t, node);
    }
    std::sort(cuts.begin(), cuts.end());
    std::int32_t previous = a;
    for (const auto& [t, node] : cuts) {
      addEdge(previous, node);
      previous = node;
    }
    addEdge(previous, b);
  }
  // The faces of the arrangement, each with its inside on its left: the pieces run
  // counter-clockwise, the outline's outside and the rims of what floats inside it clockwise.
  std::vector<TArrangementCycle> cycles;
  std::vector<std::int32_t> cycleOf;
  TraceArrangementCycles(nodes.X, nodes.Y, edges, cycles, cycleOf);
  struct TLoop {
    std::vector<std::int32_t> Nodes;
    double Area = 0.0;
  };
  std::vector<TLoop> pieces, holes;
  for (TArrangementCycle& cycle : cycles) {
    TLoop loop;
    loop.Nodes = std::move(cycle.Nodes);
    RemoveSpikes(loop.Nodes);
    if (loop.Nodes.empty()) continue;
    for (std::size_t i = 0; i < loop.Nodes.size(); ++i) {
      const std::int32_t a = loop.Nodes[i], b = loop.Nodes[(i + 1) % loop.Nodes.size()];
      loop.Area += 0.5 * (nodes.X[a] * nodes.Y[b] - nodes.X[b] * nodes.Y[a]);
    }
    if (std::fabs(loop.Area) <= 1e-12) continue;
    (loop.Area > 0.0 ? pieces : holes).push_back(std::move(loop));
  }
  // The loop round everything is the outline's outside; the others are the rims of what floats
  // inside a piece.
  if (!holes.empty()) {
    const auto outside = std::min_element(holes.begin(), holes.end(), [](const TLoop& a, const TLoop& b) { return a.Area < b.Area; });
    holes.erase(outside);
  }
  if (pieces.size() <= 1 && holes.empty()) return nullptr;
  const bool reversed = SignedLoopArea(std::vector<T2DCoordDef>(Points.begin(), Points.begin() + n)) < 0.0;
  auto polygonOf = [&](const TLoop& loop, bool turn) {
    auto polygon = std::make_unique<CPolygon>();
    polygon->SetPointCount(static_cast<std::int32_t>(loop.Nodes.size()));
    for (std::size_t i = 0; i < loop.Nodes.size(); ++i) {
      const std::int32_t node = loop.Nodes[turn ? loop.Nodes.size() - 1 - i : i];
      polygon->Points[i] = T2DCoordDef{static_cast<float>(nodes.X[node]), static_cast<float>(nodes.Y[node])};
    }
    polygon->RemoveRedundantPoints();
    polygon->UpdateProperties();
    return polygon;
  };
  std::vector<std::unique_ptr<CPolygon>> result;
  for (const TLoop& loop : pieces) result.push_back(polygonOf(loop, reversed));
  // A floating rim is cut out of the smallest piece that holds it.
  for (const TLoop& loop : holes) {
    std::unique_ptr<CPolygon> hole = polygonOf(loop, !reversed);
    if (hole->PointCount < 3) continue;
    std::size_t around = result.size();
    double smallest = DBL_MAX;
    for (std::size_t i = 0; i < result.size(); ++i) {
      CPolygon& piece = *result[i];
      if (piece.PointCount < 3 || std::fabs(piece.Area) >= smallest || std::fabs(piece.Area) <= std::fabs(hole->Area)) continue;
      bool touch = false;
      if (piece.ContainsPoint(hole->Points[0].x, hole->Points[0].y, touch, false)) around = i, smallest = std::fabs(piece.Area);
    }
    if (around == result.size()) continue;
    std::unique_ptr<TListT<CPolygon>> holed = result[around]->Subtract(*hole, prOtherInside);
    if (holed == nullptr || holed->GetCount() == 0) continue;
    result[around].reset(holed->GetItem(0));
    holed->Delete(0);
    result[around]->RemoveRedundantPoints();
    result[around]->UpdateProperties();
  }
  auto list = std::make_unique<TListT<CPolygon>>(true, true);
  for (auto& piece : result) {
    if (piece->PointCount < 3) continue;
    piece->Concave = true;
    piece->Clockwise = Clockwise;
    TakeFaceAttributes(*piece, *this);
    list->Add(piece.release());
  }
  if (list->GetCount() == 0) return nullptr;
  return list;
}
