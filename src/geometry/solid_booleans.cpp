// Union, subtraction and intersection of two polyhedral solids on their boundary faces: every
// face pair that meets is intersected, the faces crossed by the other solid's surface are split
// along the segments, the other faces are classified by one inside test each, and the pieces and
// faces the operation calls for are kept. Coplanar and touching face pairs are not resolved
// exactly: the second operand is perturbed a little and the pass runs again.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "foundation/thread_store.h"
#include "geometry/solid.h"
#include "geometry/spatial_index.h"
#include "geometry/spatial_index_3d.h"

namespace {

constexpr double kE = 0.0001;
// Solids and faces whose boxes come within twice this of each other are intersected.
constexpr double kPairMargin = 0.1;
constexpr int kMostPasses = 8;
// Records closer than this are one joint of a traced loop.
constexpr double kJoint = 0.001;
// How much longer the open edges of a pass's result may be than those of its operands: the
// rounding of the welded corners, a little more in a result of many edges (a gap or a crack
// leaves the whole length of the faces beside it open, far more).
constexpr double kOpenSlack = 0.001;
constexpr double kOpenShare = 1e-6;

double Distance3(const TIntersectPoint3D& a, const TIntersectPoint3D& b) {
  const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y,
               dz = static_cast<double>(a.z) - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double Distance3(const T3DCoordDef& a, const T3DCoordDef& b) {
  const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y,
               dz = static_cast<double>(a.z) - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TIndexBox3D BoxOf(const T3DCoordDef& lo, const T3DCoordDef& hi) {
  TIndexBox3D box;
  box.Min[0] = lo.x, box.Min[1] = lo.y, box.Min[2] = lo.z;
  box.Max[0] = hi.x, box.Max[1] = hi.y, box.Max[2] = hi.z;
  return box;
}

// Whether the two boxes, each grown by the margin, overlap (strictly) on every axis.
bool BoxesMeet(const T3DCoordDef& aLo, const T3DCoordDef& aHi, const T3DCoordDef& bLo, const T3DCoordDef& bHi) {
  const float* a0 = &aLo.x;
  const float* a1 = &aHi.x;
  const float* b0 = &bLo.x;
  const float* b1 = &bHi.x;
  for (int k = 0; k < 3; ++k)
    if (!(a0[k] - kPairMargin < b1[k] + kPairMargin && a1[k] + kPairMargin > b0[k] - kPairMargin)) return false;
  return true;
}

// The same for boxes taken into an index (doubles holding the faces' float bounds).
bool BoxesMeet(const TIndexBox3D& a, const TIndexBox3D& b) {
  for (int k = 0; k < 3; ++k)
    if (!(a.Min[k] - kPairMargin < b.Max[k] + kPairMargin && a.Max[k] + kPairMargin > b.Min[k] - kPairMargin)) return false;
  return true;
}

// How much wider than the margins a face asks the index of the other solid's faces after the
// other moved: the moved bounds are rounded to floats afresh (besides a share of the distance
// from the origin).
constexpr double kShiftSlack = 0.001;

// The records of one pass grouped by their face, the groups in the order their faces first
// appear; records without a face are dropped.
std::vector<std::vector<TIntersectPoint3D>> GroupByFace(const std::vector<TIntersectPoint3D>& records) {
  std::vector<std::vector<TIntersectPoint3D>> groups;
  std::unordered_map<const CPolygon*, std::size_t> groupOf;
  for (const TIntersectPoint3D& r : records) {
    if (r.Polygon == nullptr) continue;
    const auto [it, added] = groupOf.emplace(r.Polygon, groups.size());
    if (added) groups.emplace_back();
    groups[it->second].push_back(r);
  }
  return groups;
}

bool SameLocal(const TIntersectPoint3D& a, const TIntersectPoint3D& b) {
  return std::fabs(static_cast<double>(a.u) - b.u) <= kE && std::fabs(static_cast<double>(a.v) - b.v) <= kE;
}

// Removes every later pair of records (read two by two) that repeats an earlier segment, in the
// same or the crossed order. A large group finds the earlier segments near each end through
// cells of the tolerance instead of comparing every pair.
void RemoveRepeatedSegments(std::vector<TIntersectPoint3D>& group) {
  auto same = [](const TIntersectPoint3D* a, const TIntersectPoint3D* b) {
    return (SameLocal(a[0], b[0]) && SameLocal(a[1], b[1])) || (SameLocal(a[0], b[1]) && SameLocal(a[1], b[0]));
  };
  if (group.size() < 64) {
    for (std::size_t i = 0; i + 1 < group.size(); i += 2) {
      for (std::size_t j = i + 2; j + 1 < group.size();) {
        if (same(&group[i], &group[j]))
          group.erase(group.begin() + static_cast<std::ptrdiff_t>(j), group.begin() + static_cast<std::ptrdiff_t>(j + 2));
        else
          j += 2;
      }
    }
    return;
  }
  constexpr double cell = 4 * kE;
  auto key = [](const TIntersectPoint3D& r, std::int64_t dx, std::int64_t dy) {
    const auto x = static_cast<std::int64_t>(std::floor(r.u / cell)) + dx, y = static_cast<std::int64_t>(std::floor(r.v / cell)) + dy;
    return static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(y);
  };
  std::vector<TIntersectPoint3D> kept;
  kept.reserve(group.size());
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> at;  // cell -> kept pairs with an end in it
  std::size_t i = 0;
  for (; i + 1 < group.size(); i += 2) {
    bool repeated = false;
    for (std::int64_t dx = -1; dx <= 1 && !repeated; ++dx)
      for (std::int64_t dy = -1; dy <= 1 && !repeated; ++dy) {
        const auto it = at.find(key(group[i], dx, dy));
        if (it == at.end()) continue;
        for (std::size_t k : it->second)
          if (same(&kept[k], &group[i])) {
            repeated = true;
            break;
          }
      }
    if (repeated) continue;
    const std::size_t k = kept.size();
    kept.push_back(group[i]);
    kept.push_back(group[i + 1]);
    at[key(group[i], 0, 0)].push_back(k);
    if (key(group[i + 1], 0, 0) != key(group[i], 0, 0)) at[key(group[i + 1], 0, 0)].push_back(k);
  }
  for (; i < group.size(); ++i) kept.push_back(group[i]);
  group.swap(kept);
}

// Takes out of the segments (pairs of records of one segment) what runs along the face's own
// edges: a face touched along its rim by the other solid (a wall meeting a floor in its plane, a
// wall ending in line with another, a floor running on along a notch's bottom) is not cut there,
// and such a stretch would only stop the face from being cut along the rest. A segment is cut at
// the corners of the face that lie on it; a piece along an edge goes. A face of many points asks
// an index of its edges.
void RemoveSegmentsAlongEdges(const CPolygon& face, std::vector<TIntersectPoint3D>& group) {
  const std::int32_t n = face.PointCount;
  if (n < 2) return;
  auto near = [&](double u, double v, std::int32_t k) {
    const T2DCoordDef& p = face.Points[static_cast<std::size_t>(k)];
    const T2DCoordDef& q = face.Points[static_cast<std::size_t>((k + 1) % n)];
    const double dx = static_cast<double>(q.x) - p.x, dy = static_cast<double>(q.y) - p.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0.0 ? ((u - p.x) * dx + (v - p.y) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = p.x + t * dx - u, ey = p.y + t * dy - v;
    return ex * ex + ey * ey <= kE * kE;
  };
  std::unique_ptr<CSpatialIndex> index;
  if (static_cast<double>(n) * static_cast<double>(group.size()) > 65536.0) {
    std::vector<TIndexBox> boxes(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n; ++k) {
      const T2DCoordDef& p = face.Points[static_cast<std::size_t>(k)];
      const T2DCoordDef& q = face.Points[static_cast<std::size_t>((k + 1) % n)];
      boxes[static_cast<std::size_t>(k)] = TIndexBox{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)}.Grown(2 * kE);
    }
    index = std::make_unique<CSpatialIndex>(boxes);
  }
  std::vector<int> edges;
  // The edges whose boxes come near the segment's.
  auto edgesNear = [&](double u0, double v0, double u1, double v1) {
    edges.clear();
    if (index == nullptr) {
      for (std::int32_t k = 0; k < n; ++k) edges.push_back(k);
      return;
    }
    index->Query(TIndexBox{std::min(u0, u1), std::min(v0, v1), std::max(u0, u1), std::max(v0, v1)}, edges);
    std::sort(edges.begin(), edges.end());
  };
  auto alongAnEdge = [&](double u0, double v0, double u1, double v1) {
    for (int k : edges)
      if (near(u0, v0, k) && near(u1, v1, k)) return true;
    return false;
  };
  std::int32_t nextId = 0;
  for (const TIntersectPoint3D& r : group) nextId = std::max(nextId, r.SegmentId);
  std::vector<TIntersectPoint3D> kept;
  kept.reserve(group.size());
  std::vector<std::pair<double, std::int32_t>> cuts;
  for (std::size_t i = 0; i < group.size();) {
    if (i + 1 >= group.size() || group[i].SegmentId != group[i + 1].SegmentId) {
      kept.push_back(group[i]);
      ++i;
      continue;
    }
    const TIntersectPoint3D& a = group[i];
    const TIntersectPoint3D& b = group[i + 1];
    i += 2;
    edgesNear(a.u, a.v, b.u, b.v);
    if (alongAnEdge(a.u, a.v, b.u, b.v)) continue;
    // The corners of the face strictly inside the segment.
    const double du = static_cast<double>(b.u) - a.u, dv = static_cast<double>(b.v) - a.v;
    const double length2 = du * du + dv * dv;
    cuts.clear();
    if (length2 > 0.0) {
      for (int k : edges) {
        const T2DCoordDef& c = face.Points[static_cast<std::size_t>(k)];
        const double t = ((c.x - a.u) * du + (c.y - a.v) * dv) / length2;
        if (t * t * length2 <= kE * kE || (1 - t) * (1 - t) * length2 <= kE * kE || t <= 0.0 || t >= 1.0) continue;
        const double ex = a.u + t * du - c.x, ey = a.v + t * dv - c.y;
        if (ex * ex + ey * ey <= kE * kE) cuts.emplace_back(t, k);
      }
    }
    if (cuts.empty()) {
      kept.insert(kept.end(), {a, b});
      continue;
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end(),
                           [](const auto& x, const auto& y) { return x.second == y.second; }),
               cuts.end());
    // The pieces between the corners; those along an edge go.
    TIntersectPoint3D from = a;
    auto corner = [&](std::int32_t k) {
      TIntersectPoint3D c = a;
      c.u = face.Points[static_cast<std::size_t>(k)].x, c.v = face.Points[static_cast<std::size_t>(k)].y;
      const T3DCoordDef w = face.GetPoint3D(k);
      c.x = w.x, c.y = w.y, c.z = w.z;
      c.Edge = k;
      return c;
    };
    auto piece = [&](TIntersectPoint3D p, TIntersectPoint3D q) {
      if (alongAnEdge(p.u, p.v, q.u, q.v)) return;
      p.SegmentId = q.SegmentId = ++nextId;
      kept.insert(kept.end(), {p, q});
    };
    for (const auto& [t, k] : cuts) {
      const TIntersectPoint3D to = corner(k);
      piece(from, to);
      from = to;
    }
    piece(from, b);
  }
  group.swap(kept);
}

// The point of a face that stands for it in the inside test: the centre of its 2D box (moved by
// (shift, shift) in its plane) when that lies inside the outline, else its second point.
T3DCoordDef TestPointOf(const CPolygon& face, float shift) {
  T2DCoordDef centre = face.GetBoundsCentre();
  centre.x += shift, centre.y += shift;
  bool touch = false;
  if (face.ContainsPoint(centre.x, centre.y, touch, false))
    return shift == 0.0f ? face.GetBoundsCentre3D() : face.PlacePoint2D(centre);
  return face.GetPoint3D(face.PointCount > 1 ? 1 : 0);
}

// The unit normal of a placed face on its outer side: its plane's, turned for a reversed face.
void OutwardNormalOf(const CPolygon& face, double n[3]) {
  TTransformMatrix::PlaneNormal(face.Placement, n);
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  const double sign = face.Reversed ? -1.0 : 1.0;
  for (int k = 0; k < 3; ++k) n[k] = length > 0.0 ? sign * n[k] / length : 0.0;
}

// Where a face (or a piece of one) lies on a face of the other solid in its plane: 1 when this
// face is the one kept there, 0 when it goes, -1 when the point lies on none of them. Of two
// overlapping faces in one plane the first operand's is kept when both solids' material lies on
// the same side (their outer sides agree), and neither when it lies on opposite sides; the
// second operand's always goes. The other face is re-expressed in this face's placement, so
// that the two are compared in one plane.
int CoplanarVerdict(const CPolygon& face, const T2DCoordDef& inner, const std::vector<CPolygon*>& partners,
                    bool first) {
  for (CPolygon* partner : partners) {
    if (partner == nullptr || partner->PointCount < 3) continue;
    CPolygon onto(*partner);
    onto.Rebase(face.Placement);
    bool touch = false;
    if (!onto.ContainsPoint(inner.x, inner.y, touch, false)) continue;
    if (!first) return 0;
    double n[3], m[3];
    OutwardNormalOf(face, n);
    OutwardNormalOf(*partner, m);
    return n[0] * m[0] + n[1] * m[1] + n[2] * m[2] > 0.0 ? 1 : 0;
  }
  return -1;
}

// Whether the face lies wholly on one side of the other's plane, no corner nearer to it than
// a hundredth of a unit's tenth: the two cannot touch.
bool Apart(const CPolygon& face, const CPolygon& other) {
  if (face.PointCount < 3 || other.PointCount < 3) return false;
  constexpr double kNear = 0.001;
  double n[3];
  TTransformMatrix::PlaneNormal(other.Placement, n);
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (length <= 0.0) return false;
  const T3DCoordDef o = other.GetPoint3D(0);
  bool below = false, above = false;
  for (std::int32_t i = 0; i < face.PointCount; ++i) {
    const T3DCoordDef p = face.GetPoint3D(i);
    const double d = ((static_cast<double>(p.x) - o.x) * n[0] + (static_cast<double>(p.y) - o.y) * n[1] +
                      (static_cast<double>(p.z) - o.z) * n[2]) / length;
    if (std::fabs(d) <= kNear) return false;
    (d < 0.0 ? below : above) = true;
    if (below && above) return false;
  }
  return true;
}

// Every piece of a face that lies in one plane with faces of the other solid, cut along its
// records: all the pieces on both sides of every cut, to be judged one by one.
std::vector<CPolygon*> AllPiecesInPlane(CPolygon& face, std::vector<TIntersectPoint3D>& records) {
  std::vector<CPolygon*> pieces;
  std::unique_ptr<TListT<CPolygon>> list = face.SplitIntoPieces(records);
  if (list == nullptr) return pieces;
  for (CPolygon* piece : *list) pieces.push_back(piece);
  list->SetCount(0);
  return pieces;
}

// Whether the faces close round a volume, as far as their areas tell: the outward area vectors
// of a closed surface add up to nothing.
bool Encloses(const std::vector<CPolygon*>& faces) {
  double sum[3] = {0.0, 0.0, 0.0}, total = 0.0;
  for (const CPolygon* face : faces) {
    if (face == nullptr || face->PointCount < 3) continue;
    double area[3] = {0.0, 0.0, 0.0};
    const T3DCoordDef p0 = face->GetPoint3D(0);
    T3DCoordDef previous = face->GetPoint3D(1);
    for (std::int32_t i = 2; i < face->PointCount; ++i) {
      const T3DCoordDef p = face->GetPoint3D(i);
      const double ux = static_cast<double>(previous.x) - p0.x, uy = static_cast<double>(previous.y) - p0.y,
                   uz = static_cast<double>(previous.z) - p0.z;
      const double vx = static_cast<double>(p.x) - p0.x, vy = static_cast<double>(p.y) - p0.y,
                   vz = static_cast<double>(p.z) - p0.z;
      area[0] += (uy * vz - uz * vy) / 2, area[1] += (uz * vx - ux * vz) / 2, area[2] += (ux * vy - uy * vx) / 2;
      previous = p;
    }
    // Turned to the face's outer side: the placed outline may run either way round.
    double n[3];
    OutwardNormalOf(*face, n);
    const double size = std::sqrt(area[0] * area[0] + area[1] * area[1] + area[2] * area[2]);
    const double sign = area[0] * n[0] + area[1] * n[1] + area[2] * n[2] < 0.0 ? -1.0 : 1.0;
    for (int k = 0; k < 3; ++k) sum[k] += sign * area[k];
    total += size;
  }
  // A face left out or kept twice leaves its whole area; the single-precision points leave about
  // a ten-millionth of each face's.
  const double open = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
  return open <= 1e-5 * total + 1e-9;
}

// How far apart two corners may lie and still be one for an exporter, which welds the faces'
// corners at this distance.
constexpr double kWeld = 0.0001;

// The length of the faces' edges that no other edge runs back along, once their corners are
// welded at kWeld: nothing for a closed surface, the rim of every gap or crack otherwise (a
// face left out, a corner a few ten-thousandths beside its neighbour's). An edge that runs back
// along several shorter ones (a corner of one face lying on an edge of another) is matched piece
// by piece. Faces without area count for nothing. total: the length of all their edges. With a
// box (its two corners) given, only the edges that come within the pair margin of it count (as
// they are left open once matched with all the edges that may run along them).
double OpenEdgeLength(const std::vector<CPolygon*>& faces, double& total, const T3DCoordDef* within = nullptr) {
  total = 0.0;
  struct TCorner {
    double X, Y, Z;
  };
  std::vector<TCorner> corners;
  std::unordered_map<std::uint64_t, std::vector<std::int32_t>> cells;
  constexpr double cell = 4 * kWeld;
  auto cellKey = [](std::int64_t x, std::int64_t y, std::int64_t z) {
    return (static_cast<std::uint64_t>(x) * 73856093u) ^ (static_cast<std::uint64_t>(y) * 19349663u) ^
           (static_cast<std::uint64_t>(z) * 83492791u);
  };
  auto weld = [&](const T3DCoordDef& p) -> std::int32_t {
    const std::int64_t kx = static_cast<std::int64_t>(std::floor(p.x / cell)),
                       ky = static_cast<std::int64_t>(std::floor(p.y / cell)),
                       kz = static_cast<std::int64_t>(std::floor(p.z / cell));
    // A neighbouring cell can hold a corner within the weld only where p lies that near its side.
    auto reach = [&](double v, std::int64_t k, std::int64_t d) {
      return d == 0 || (d < 0 ? v - static_cast<double>(k) * cell <= kWeld
                              : static_cast<double>(k + 1) * cell - v <= kWeld);
    };
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy)
        for (std::int64_t dz = -1; dz <= 1; ++dz) {
          if (!reach(p.x, kx, dx) || !reach(p.y, ky, dy) || !reach(p.z, kz, dz)) continue;
          const auto it = cells.find(cellKey(kx + dx, ky + dy, kz + dz));
          if (it == cells.end()) continue;
          for (std::int32_t i : it->second) {
            const TCorner& c = corners[static_cast<std::size_t>(i)];
            const double ex = c.X - p.x, ey = c.Y - p.y, ez = c.Z - p.z;
            if (ex * ex + ey * ey + ez * ez <= kWeld * kWeld) return i;
          }
        }
    corners.push_back({p.x, p.y, p.z});
    const auto index = static_cast<std::int32_t>(corners.size() - 1);
    cells[cellKey(kx, ky, kz)].push_back(index);
    return index;
  };
  // Whether an edge's box comes within the pair margin of a box (always, without one).
  auto meets = [](const T3DCoordDef& p, const T3DCoordDef& q, const T3DCoordDef* box) {
    if (box == nullptr) return true;
    return BoxesMeet(T3DCoordDef{std::min(p.x, q.x), std::min(p.y, q.y), std::min(p.z, q.z)},
                     T3DCoordDef{std::max(p.x, q.x), std::max(p.y, q.y), std::max(p.z, q.z)}, box[0], box[1]);
  };
  // The edges that count are those near the region asked about; but such an edge may be met by
  // several shorter ones of other faces, some of them farther off: every edge within the box of
  // the edges near the region takes part in the matching (a piece lies within the box of the edge
  // it runs along).
  T3DCoordDef reach[2] = {{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
  const T3DCoordDef* matched = nullptr;
  if (within != nullptr) {
    for (const CPolygon* face : faces) {
      if (face == nullptr || face->PointCount < 3) continue;
      T3DCoordDef previous = face->GetPoint3D(face->PointCount - 1);
      for (std::int32_t i = 0; i < face->PointCount; ++i) {
        const T3DCoordDef p = face->GetPoint3D(i);
        if (meets(previous, p, within)) {
          reach[0] = {std::min({reach[0].x, p.x, previous.x}), std::min({reach[0].y, p.y, previous.y}),
                      std::min({reach[0].z, p.z, previous.z})};
          reach[1] = {std::max({reach[1].x, p.x, previous.x}), std::max({reach[1].y, p.y, previous.y}),
                      std::max({reach[1].z, p.z, previous.z})};
        }
        previous = p;
      }
    }
    if (reach[0].x == FLT_MAX) return 0.0;
    matched = reach;
  }
  // Directed edges by their welded ends; an edge and one running back along it cancel.
  std::unordered_map<std::uint64_t, std::int32_t> net;
  auto edgeKey = [](std::int32_t a, std::int32_t b) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32 | static_cast<std::uint32_t>(b);
  };
  auto add = [&](std::int32_t a, std::int32_t b, std::int32_t n) {
    if (a == b) return;
    const auto back = net.find(edgeKey(b, a));
    if (back != net.end() && back->second > 0) {
      const std::int32_t m = std::min(n, back->second);
      back->second -= m;
      n -= m;
      if (back->second == 0) net.erase(back);
    }
    if (n > 0) net[edgeKey(a, b)] += n;
  };
  std::vector<T3DCoordDef> placed;
  for (const CPolygon* face : faces) {
    if (face == nullptr || face->PointCount < 3) continue;
    placed.clear();
    for (std::int32_t i = 0; i < face->PointCount; ++i) placed.push_back(face->GetPoint3D(i));
    // The edges run the way the face's outer side sees them turn.
    double n[3];
    OutwardNormalOf(*face, n);
    double area[3] = {0.0, 0.0, 0.0};
    const T3DCoordDef& o = placed[0];
    for (std::size_t i = 1; i + 1 < placed.size(); ++i) {
      const T3DCoordDef& p = placed[i];
      const T3DCoordDef& q = placed[i + 1];
      const double ux = static_cast<double>(p.x) - o.x, uy = static_cast<double>(p.y) - o.y,
                   uz = static_cast<double>(p.z) - o.z, vx = static_cast<double>(q.x) - o.x,
                   vy = static_cast<double>(q.y) - o.y, vz = static_cast<double>(q.z) - o.z;
      area[0] += uy * vz - uz * vy, area[1] += uz * vx - ux * vz, area[2] += ux * vy - uy * vx;
    }
    const double facing = area[0] * n[0] + area[1] * n[1] + area[2] * n[2];
    if (facing == 0.0) continue;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      const T3DCoordDef& p = placed[i];
      const T3DCoordDef& q = placed[(i + 1) % placed.size()];
      if (!meets(p, q, matched)) continue;
      const std::int32_t a = weld(p), b = weld(q);
      if (meets(p, q, within))
        total += std::sqrt((static_cast<double>(q.x) - p.x) * (static_cast<double>(q.x) - p.x) +
                           (static_cast<double>(q.y) - p.y) * (static_cast<double>(q.y) - p.y) +
                           (static_cast<double>(q.z) - p.z) * (static_cast<double>(q.z) - p.z));
      if (facing > 0.0)
        add(a, b, 1);
      else
        add(b, a, 1);
    }
  }
  if (net.empty()) return 0.0;
  // The edges left: split each at the corners of the others that lie on it, and match again.
  struct TEdge {
    std::int32_t A, B, N;
  };
  std::vector<TEdge> left;
  std::vector<std::int32_t> ends;
  for (const auto& [key, n] : net) {
    const auto a = static_cast<std::int32_t>(key >> 32), b = static_cast<std::int32_t>(key & 0xffffffffu);
    left.push_back({a, b, n});
    ends.push_back(a);
    ends.push_back(b);
  }
  // One order whatever order the map holds them in.
  std::sort(left.begin(), left.end(), [](const TEdge& p, const TEdge& q) { return p.A != q.A ? p.A < q.A : p.B < q.B; });
  std::sort(ends.begin(), ends.end(), [&](std::int32_t p, std::int32_t q) {
    const double xp = corners[static_cast<std::size_t>(p)].X, xq = corners[static_cast<std::size_t>(q)].X;
    return xp != xq ? xp < xq : p < q;
  });
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  net.clear();
  std::vector<std::pair<double, std::int32_t>> on;
  for (const TEdge& e : left) {
    const TCorner& a = corners[static_cast<std::size_t>(e.A)];
    const TCorner& b = corners[static_cast<std::size_t>(e.B)];
    const double dx = b.X - a.X, dy = b.Y - a.Y, dz = b.Z - a.Z, length2 = dx * dx + dy * dy + dz * dz;
    on.clear();
    const double x0 = std::min(a.X, b.X) - kWeld, x1 = std::max(a.X, b.X) + kWeld;
    auto from = std::lower_bound(ends.begin(), ends.end(), x0,
                                 [&](std::int32_t i, double x) { return corners[static_cast<std::size_t>(i)].X < x; });
    for (auto it = from; it != ends.end() && corners[static_cast<std::size_t>(*it)].X <= x1; ++it) {
      if (*it == e.A || *it == e.B || length2 <= 0.0) continue;
      const TCorner& c = corners[static_cast<std::size_t>(*it)];
      const double t = ((c.X - a.X) * dx + (c.Y - a.Y) * dy + (c.Z - a.Z) * dz) / length2;
      if (t <= 0.0 || t >= 1.0) continue;
      const double px = a.X + t * dx - c.X, py = a.Y + t * dy - c.Y, pz = a.Z + t * dz - c.Z;
      if (px * px + py * py + pz * pz <= kWeld * kWeld) on.emplace_back(t, *it);
    }
    std::sort(on.begin(), on.end());
    std::int32_t previous = e.A;
    for (const auto& [t, c] : on) {
      add(previous, c, e.N);
      previous = c;
    }
    add(previous, e.B, e.N);
  }
  double open = 0.0;
  for (const auto& [key, n] : net) {
    const TCorner& a = corners[static_cast<std::size_t>(key >> 32)];
    const TCorner& b = corners[static_cast<std::size_t>(key & 0xffffffffu)];
    if (within != nullptr &&
        !meets(T3DCoordDef{static_cast<float>(a.X), static_cast<float>(a.Y), static_cast<float>(a.Z)},
               T3DCoordDef{static_cast<float>(b.X), static_cast<float>(b.Y), static_cast<float>(b.Z)}, within))
      continue;
    open += n * std::sqrt((b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y) + (b.Z - a.Z) * (b.Z - a.Z));
  }
  return open;
}


// Where a cut ends in the plane of one of the solid's outer faces (its box's side), it is
// stretched out through that face by g, anchored at its other end, so that it opens through the
// face instead of lying in it; its walls stay where they were drawn, and an end that reaches out
// of the solid already, or lies inside it, stays too. True when the cut moved.
bool GrowOpenings(C3DPrimitive& a, C3DPrimitive& cut, float g) {
  constexpr float kInPlane = 0.001f;
  T3DCoordDef aLo, aHi, lo, hi;
  a.GetBounds(aLo, aHi);
  cut.GetBounds(lo, hi);
  if (aLo.x == FLT_MAX || lo.x == FLT_MAX) return false;
  const float al[3] = {aLo.x, aLo.y, aLo.z}, ah[3] = {aHi.x, aHi.y, aHi.z};
  const float bl[3] = {lo.x, lo.y, lo.z}, bh[3] = {hi.x, hi.y, hi.z};
  float factor[3] = {1.0f, 1.0f, 1.0f}, centre[3] = {0.0f, 0.0f, 0.0f};
  bool any = false;
  for (int k = 0; k < 3; ++k) {
    const float e = bh[k] - bl[k];
    if (e <= 0.01f) continue;
    const bool atLow = std::fabs(bl[k] - al[k]) <= kInPlane, atHigh = std::fabs(bh[k] - ah[k]) <= kInPlane;
    if (atLow && atHigh) {
      factor[k] = (e + 2 * g) / e, centre[k] = (bl[k] + bh[k]) / 2;
    } else if (atHigh) {
      factor[k] = (e + g) / e, centre[k] = bl[k];
    } else if (atLow) {
      factor[k] = (e + g) / e, centre[k] = bh[k];
    } else {
      continue;
    }
    any = true;
  }
  if (!any) return false;
  cut.ScaleAbout(factor[0], factor[1], factor[2], centre[0], centre[1], centre[2]);
  return true;
}

// A key that orders points seen from above along a Z-shaped curve through the box: points near
// each other mostly get keys near each other.
std::uint32_t ZOrder(const T3DCoordDef& p, const T3DCoordDef& lo, const T3DCoordDef& hi) {
  auto cell = [](double v, double a, double b) -> std::uint64_t {
    if (!(b > a)) return 0;
    const double t = std::clamp((v - a) / (b - a), 0.0, 1.0);
    return static_cast<std::uint64_t>(t * 65535.0);
  };
  // The bits of x at the even places, those of y at the odd ones.
  auto spread = [](std::uint64_t v) {
    v = (v | v << 8) & 0x00FF00FFu;
    v = (v | v << 4) & 0x0F0F0F0Fu;
    v = (v | v << 2) & 0x33333333u;
    return (v | v << 1) & 0x55555555u;
  };
  return static_cast<std::uint32_t>(spread(cell(p.x, lo.x, hi.x)) | spread(cell(p.y, lo.y, hi.y)) << 1);
}

// A test point's key and the face it stands for.
struct TAsk {
  std::uint32_t Key = 0;
  std::uint32_t Face = 0;
};

// Sorts by key, equal keys in the order given, in three passes of 11 bits through the room
// given (linear where a comparison sort takes n log n).
void SortAsks(std::vector<TAsk>& asks, std::vector<TAsk>& room) {
  room.resize(asks.size());
  std::uint32_t counts[2048];
  for (int shift = 0; shift < 32; shift += 11) {
    std::fill(std::begin(counts), std::end(counts), 0u);
    for (const TAsk& a : asks) ++counts[(a.Key >> shift) & 2047u];
    std::uint32_t start = 0;
    for (std::uint32_t& c : counts) {
      const std::uint32_t n = c;
      c = start;
      start += n;
    }
    for (const TAsk& a : asks) room[counts[(a.Key >> shift) & 2047u]++] = a;
    asks.swap(room);
  }
}

// The second point of a solid's first face in world space; false for a solid without faces.
bool FirstFacePoint(const C3DPrimitive& solid, T3DCoordDef& p) {
  if (solid.Faces.GetCount() == 0) return false;
  const CPolygon* face = solid.Faces[0];
  if (face == nullptr || face->PointCount == 0) return false;
  p = face->GetPoint3D(face->PointCount > 1 ? 1 : 0);
  return true;
}

void DeleteFaces(TListT<CPolygon>& list) {
  for (CPolygon* face : list) delete face;
  list.SetCount(0);
}

// Cells of kJoint for the nearest-record search of the loop tracing.
struct TCellKey {
  std::int64_t X, Y, Z;
  bool operator==(const TCellKey&) const = default;
};
struct TCellHash {
  std::size_t operator()(const TCellKey& k) const {
    return static_cast<std::size_t>(k.X * 73856093) ^ static_cast<std::size_t>(k.Y * 19349663) ^
           static_cast<std::size_t>(k.Z * 83492791);
  }
};
TCellKey CellOf(const TIntersectPoint3D& r) {
  return TCellKey{static_cast<std::int64_t>(std::floor(r.x / kJoint)), static_cast<std::int64_t>(std::floor(r.y / kJoint)),
                  static_cast<std::int64_t>(std::floor(r.z / kJoint))};
}

// The working arrays of the classification of faces, kept by the thread between operations
// (and shared by the two solids of one): at 10^5 faces fresh ones come from the system as new
// pages each time.
struct TClassifyStore {
  std::vector<CPolygon*> Working, Keep, Discard;
  std::vector<T3DCoordDef> Points;
  std::vector<TAsk> Asked, AskRoom;
  std::vector<std::uint8_t> Insides;
  bool InUse = false;
  // What the arrays pointed at belongs to the solids: only their room stays.
  void Released() { Working.clear(), Keep.clear(), Discard.clear(); }
};

using CClassifyStoreLease = TThreadStoreLease<TClassifyStore>;

}  // namespace

// ------------------------------------------------------------------------------ face pass

void C3DPrimitive::IntersectFaces(std::vector<TIntersectPoint3D>& onA, std::vector<TIntersectPoint3D>& onB, bool force,
                                  bool stopAtTouch) {
  onA.clear();
  onB.clear();
  IntersectionFailed = false;
  TouchCount = 0;
  coplanarPairs_.clear();
  // Outside an operation nothing tells when the other solid moves: its index is not kept.
  struct TForget {
    C3DPrimitive& Solid;
    ~TForget() {
      if (!Solid.keepPairIndex_) Solid.ForgetPairIndex();
    }
  } forget{*this};
  if (OtherSolid == nullptr) return;
  C3DPrimitive& b = *OtherSolid;
  // Within an operation both solids' faces have their bounds (B's moves refresh them) and the
  // walks would only read every face again.
  if (!keepPairIndex_) {
    CacheFaceBounds();
    b.CacheFaceBounds();
  }
  T3DCoordDef aLo, aHi, bLo, bHi;
  GetBounds(aLo, aHi);
  b.GetBounds(bLo, bHi);
  if (aLo.x == FLT_MAX || bLo.x == FLT_MAX || !BoxesMeet(aLo, aHi, bLo, bHi)) return;

  // The faces of B in a 3D index of their boxes; a face of A asks for those within twice the
  // margin and then applies the strict test. The boxes of both solids' faces are taken into flat
  // arrays once per operation (A does not move within one; B's follow its moves), so that a pass
  // reads the faces themselves only where boxes meet: at 10^5 faces most lie far from the other
  // solid's surface, and each face read is a line or two from anywhere in the heap.
  if (pairIndex_ == nullptr || pairIndexOf_ != &b) {
    pairIndex_.reset();
    pairGridBoxes_.clear();
    pairShift_[0] = pairShift_[1] = pairShift_[2] = 0.0;
    if (pairBoxesOf_ != &b) ListFaceBoxes(b, pairBoxes_);
    pairBoxesOf_ = &b;
    pairIndex_ = std::make_unique<CBoxGrid3D>(pairBoxes_);
    pairOccupancy_ = CBoxOccupancy3D(pairBoxes_);
    pairIndexOf_ = &b;
  }
  // A's boxes: within an operation once, outside one afresh each call (nothing tells when A's
  // faces change).
  if (!keepPairIndex_ || ownBoxes_.size() != static_cast<std::size_t>(Faces.GetCount()))
    ListFaceBoxes(*this, ownBoxes_);
  const CBoxGrid3D& index = *pairIndex_;
  // The index was made before B's last moves (translations only): its boxes lie where B's faces
  // were. A face of A asks it where B's faces it may meet were, a little wider for the rounding
  // of the moved bounds; the strict test reads where they are.
  const bool shifted = !pairGridBoxes_.empty();
  const TIndexBox3D otherBox = BoxOf(bLo, bHi);
  std::int32_t segmentsA = 0, segmentsB = 0;
  std::vector<int> ids;
  std::vector<TIntersectPoint3D> pairA, pairB;
  TTransformMatrix inverse;
  for (std::int32_t i = 0; i < Faces.GetCount(); ++i) {
    const TIndexBox3D& own = ownBoxes_[static_cast<std::size_t>(i)];
    // B's box holds all its faces' boxes: a face that does not come near it meets none of them
    // (and need not ask the index).
    if (IsNoFaceBox(own) || !BoxesMeet(own, otherBox)) continue;
    TIndexBox3D asked = own.Grown(2 * kPairMargin);
    if (shifted) {
      double reach = 0.0;
      for (int k = 0; k < 3; ++k) {
        asked.Min[k] -= pairShift_[k], asked.Max[k] -= pairShift_[k];
        reach = std::max({reach, std::fabs(asked.Min[k]), std::fabs(asked.Max[k])});
      }
      asked = asked.Grown(kShiftSlack + reach * 1e-5);
    }
    if (!pairOccupancy_.MayMeet(asked)) continue;
    index.QuerySorted(asked, ids);
    CPolygon* a = nullptr;
    bool inverted = false;
    for (int j : ids) {
      if (!BoxesMeet(own, pairBoxes_[static_cast<std::size_t>(j)])) continue;
      if (a == nullptr) a = Faces[i];
      CPolygon* face = b.Faces[j];
      if (!inverted) {
        TTransformMatrix::Invert(a->Placement, inverse);
        inverted = true;
      }
      bool coplanar = false, oneSided = false;
      a->Intersect3D(*face, pairA, pairB, inverse, segmentsA, segmentsB, i, coplanar, oneSided, force);
      // Faces that only came near each other within the pair margin, one wholly off the
      // other's plane, do not touch: nothing of the pair is lost, and the pass need not fail.
      if (oneSided && !Apart(*a, *face) && !Apart(*face, *a)) {
        ++TouchCount;
        if (stopAtTouch) return;
      }
      if (coplanar) {
        if (noteCoplanar_) {
          coplanarPairs_.emplace_back(a, face);
          continue;
        }
        IntersectionFailed = true;
        return;
      }
      onA.insert(onA.end(), pairA.begin(), pairA.end());
      onB.insert(onB.end(), pairB.begin(), pairB.end());
    }
  }
}

void C3DPrimitive::ListFaceBoxes(C3DPrimitive& solid, std::vector<TIndexBox3D>& boxes) {
  const std::int32_t m = solid.Faces.GetCount();
  boxes.assign(static_cast<std::size_t>(m), kNoFaceBox);
  for (std::int32_t j = 0; j < m; ++j) {
    CPolygon* face = solid.Faces[j];
    if (face == nullptr || face->PointCount == 0) continue;
    T3DCoordDef lo, hi;
    face->Get3DBounds(lo, hi);
    boxes[static_cast<std::size_t>(j)] = BoxOf(lo, hi);
  }
}

void C3DPrimitive::MoveOther(float dx, float dy, float dz) {
  C3DPrimitive& b = *OtherSolid;
  if (pairIndex_ == nullptr || pairIndexOf_ != &b) {
    b.Translate(dx, dy, dz);
    ForgetPairIndex();  // the boxes listed before the move are stale
    return;
  }
  // The index keeps the boxes it was made on; the current ones come from the move's own walk.
  if (pairGridBoxes_.empty()) pairGridBoxes_.swap(pairBoxes_);
  b.TranslateListingBoxes(dx, dy, dz, pairBoxes_);
  pairShift_[0] += dx, pairShift_[1] += dy, pairShift_[2] += dz;
}

void C3DPrimitive::ForgetPairIndex() {
  pairIndex_.reset();
  pairIndexOf_ = nullptr;
  pairGridBoxes_.clear();
  pairBoxesOf_ = nullptr;
}

// ------------------------------------------------------------------------------- loop tracing

bool C3DPrimitive::TraceIntersectionLoops(const std::vector<TIntersectPoint3D>& records) {
  if (Loops == nullptr) Loops = std::make_unique<TListT<TListT<T3DCoordDef>>>(true, true);
  LoopMark = Loops->GetCount();
  if (records.empty()) return true;
  ShortSegments = false;
  const std::size_t n = records.size();
  std::vector<bool> used(n, false);
  std::size_t firstLeft = 0, left = n;
  // The records of each segment id, and of each joint cell, ascending.
  std::unordered_map<std::int32_t, std::vector<std::size_t>> bySegment;
  std::unordered_map<TCellKey, std::vector<std::size_t>, TCellHash> byCell;
  for (std::size_t i = 0; i < n; ++i) {
    bySegment[records[i].SegmentId].push_back(i);
    byCell[CellOf(records[i])].push_back(i);
  }
  auto take = [&](std::size_t i) {
    used[i] = true;
    --left;
    while (firstLeft < n && used[firstLeft]) ++firstLeft;
  };
  // The remaining record nearest to r within kJoint (the lowest index among equal distances).
  auto nearestJoint = [&](const TIntersectPoint3D& r) -> std::ptrdiff_t {
    const TCellKey c = CellOf(r);
    std::ptrdiff_t best = -1;
    double bestDistance = kJoint;
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy)
        for (std::int64_t dz = -1; dz <= 1; ++dz) {
          const auto it = byCell.find(TCellKey{c.X + dx, c.Y + dy, c.Z + dz});
          if (it == byCell.end()) continue;
          for (std::size_t k : it->second) {
            if (used[k]) continue;
            const double d = Distance3(records[k], r);
            if (d < bestDistance || (d == bestDistance && best >= 0 && static_cast<std::ptrdiff_t>(k) < best) ||
                (d <= kJoint && best < 0)) {
              best = static_cast<std::ptrdiff_t>(k);
              bestDistance = d;
            }
          }
        }
    return best;
  };

  while (left > 0) {
    std::size_t current = firstLeft;
    const TIntersectPoint3D start = records[current];
    take(current);
    auto* loop = new TListT<T3DCoordDef>(true, true);
    Loops->Add(loop);
    loop->Add(new T3DCoordDef{start.x, start.y, start.z});
    std::int32_t edgePoints = 0, steps = 1;
    T3DCoordDef edgePoint[2]{};
    auto countEdge = [&](const TIntersectPoint3D& r) {
      if (r.Edge == -1) return;
      if (edgePoints < 2) edgePoint[edgePoints] = T3DCoordDef{r.x, r.y, r.z};
      ++edgePoints;
    };
    countEdge(start);
    for (;;) {
      std::ptrdiff_t partner = -1;
      for (std::size_t k : bySegment[records[current].SegmentId])
        if (!used[k]) {
          partner = static_cast<std::ptrdiff_t>(k);
          break;
        }
      if (partner < 0) return false;
      if (EarlyPass && !ShortSegments && Distance3(records[current], records[partner]) < 0.02) {
        ShortSegments = true;
        return false;
      }
      current = static_cast<std::size_t>(partner);
      take(current);
      ++steps;
      countEdge(records[current]);
      const std::ptrdiff_t joint = nearestJoint(records[current]);
      if (joint >= 0) {
        current = static_cast<std::size_t>(joint);
        take(current);
        ++steps;
        const TIntersectPoint3D& r = records[current];
        loop->Add(new T3DCoordDef{r.x, r.y, r.z});
        countEdge(r);
        continue;
      }
      const TIntersectPoint3D& end = records[current];
      const bool closed = steps >= 3 && std::fabs(end.x - start.x) <= kJoint && std::fabs(end.y - start.y) <= kJoint &&
                          std::fabs(end.z - start.z) <= kJoint;
      if (!closed) return false;
      break;
    }
    if (edgePoints % 2 == 1) return false;
    if (edgePoints == 2 && Distance3(edgePoint[0], edgePoint[1]) < kJoint) return false;
    const std::int32_t k = loop->GetCount();
    if (EarlyPass && !ShortSegments && k >= 7) {
      auto length = [&](std::int32_t i) { return Distance3(*loop->GetItem(i), *loop->GetItem(i + 1)); };
      std::int32_t zigzags = 0;
      for (std::int32_t i = 0; i <= k - 5; ++i) {
        const double d1 = length(i), d2 = length(i + 1), d3 = length(i + 2);
        if (std::max(d1, d2) > 2 * std::min(d1, d2) && std::max(d1, d3) < 1.2 * std::min(d1, d3)) ++zigzags;
        if (zigzags > 4) {
          ShortSegments = true;
          return false;
        }
      }
    }
  }
  return true;
}

void C3DPrimitive::DiscardPassLoops() {
  if (Loops == nullptr) return;
  for (std::int32_t i = Loops->GetCount() - 1; i >= LoopMark && i >= 0; --i) {
    delete Loops->GetItem(i);
    Loops->Delete(i);
  }
  LoopMark = Loops->GetCount();
}

// ------------------------------------------------------------------------------- operations

bool C3DPrimitive::Unite(std::unique_ptr<C3DPrimitive> b) { return Combine(std::move(b), TOperation::Union); }

bool C3DPrimitive::Subtract(std::unique_ptr<C3DPrimitive> b) { return Combine(std::move(b), TOperation::Subtraction); }

bool C3DPrimitive::Intersect(std::unique_ptr<C3DPrimitive> b) { return Combine(std::move(b), TOperation::Intersection); }

bool C3DPrimitive::Combine(std::unique_ptr<C3DPrimitive> owned, TOperation operation) {
  if (owned == nullptr) owned = std::make_unique<C3DPrimitive>();
  C3DPrimitive& b = *owned;
  if (Loops == nullptr) Loops = std::make_unique<TListT<TListT<T3DCoordDef>>>(true, true);
  OtherSolid = &b;
  ForgetPairIndex();
  keepPairIndex_ = true;
  // Whatever way the operation ends, A does not keep pointing at B.
  struct TRelease {
    C3DPrimitive& Solid;
    ~TRelease() {
      Solid.OtherSolid = nullptr;
      Solid.noteCoplanar_ = false;
      Solid.coplanarPairs_.clear();
      Solid.keepPairIndex_ = false;
      Solid.ForgetPairIndex();
      Solid.givenBoxes_ = nullptr;
      Solid.ownBoxes_.clear();
    }
  } release{*this};
  // One walk over each solid's faces caches their bounds, measures its box and lists the faces'
  // boxes for the face passes.
  CacheBoundsAndBox(&ownBoxes_);
  b.CacheBoundsAndBox(&pairBoxes_);
  pairBoxesOf_ = &b;
  if (operation == TOperation::Subtraction) {
    b.FlipFaces();
    // Out past the face's reach in the face passes, where the faces of the two would meet as a
    // one-sided pair and fail the early passes.
    if (GrowOpenings(*this, b, static_cast<float>(2.5 * kPairMargin) + SolidJitterAmount())) pairBoxesOf_ = nullptr;
  }
  const bool force = operation != TOperation::Union;
  std::vector<TIntersectPoint3D> onA, onB;
  bool done = false;
  noteCoplanar_ = true;
  LastCoplanarPairs = 0;
  // A pass depends only on the two solids and whether it is early;
  // when B did not move since a failed pass that asked the same, it would find the same records
  // and fail again, so it is not run (the jitter draws go on as before: one seed, one model).
  bool repeatKnown = false;  // the last pass failed and B has not moved since
  bool lastEarly = false, lastTraced = true;
  const std::int32_t mostPasses = std::clamp(PassLimit, 1, kMostPasses);
  for (std::int32_t pass = 1; pass <= mostPasses && !done; ++pass) {
    LastOperationPasses = pass;
    // The union traces nothing: a failed pass must not take the loops of earlier operations.
    if (operation == TOperation::Union) LoopMark = Loops->GetCount();
    // A one-sided pair fails the first three passes unless it comes with faces in one plane,
    // which are resolved as they lie: every pass runs through to find them.
    const bool early = pass <= 2;
    bool failed = true;
    const bool failsAgain =
        repeatKnown && (IntersectionFailed || (TouchCount > 0 && pass <= 3 && coplanarPairs_.empty()) ||
                        (!coplanarPairs_.empty() && onA.empty() && onB.empty()) ||
                        (operation == TOperation::Intersection && !lastTraced && early == lastEarly));
    if (!failsAgain) {
      IntersectFaces(onA, onB, force);
      // Faces in one plane are cut along the edges of the other's faces that touch that plane:
      // the union, which otherwise takes nothing from a one-sided pair, asks again for them.
      if (!coplanarPairs_.empty() && !force) IntersectFaces(onA, onB, true);
      const bool coplanar = !coplanarPairs_.empty();
      EarlyPass = early;
      bool traced = true;
      if (operation != TOperation::Union) traced = TraceIntersectionLoops(onA);
      // Faces in one plane that meet the other solid nowhere else are left to the perturbation.
      const bool unresolved = coplanar && onA.empty() && onB.empty();
      failed = IntersectionFailed || unresolved || (operation == TOperation::Intersection && !traced) ||
               (TouchCount > 0 && pass <= 3 && !coplanar);
      lastEarly = early, lastTraced = traced;
    } else {
      EarlyPass = early;
    }
    repeatKnown = failed;
    if (!failed) {
      // The face passes hold both solids' faces' boxes; their plan indexes take them from there.
      // Neither solid's faces change before both are classified.
      givenBoxes_ = &ownBoxes_;
      if (pairIndex_ != nullptr && pairIndexOf_ == &b) b.givenBoxes_ = &pairBoxes_;
      LastCoplanarPairs = static_cast<std::int32_t>(coplanarPairs_.size());
      bool evaluated = true;
      if (onA.empty() && onB.empty())
        EvaluateWithoutRecords(b, operation);
      else
        evaluated = EvaluateRecords(b, operation, onA, onB);
      if (evaluated) {
        done = true;
        break;
      }
      // The faces in one plane could not be cut cleanly where they lie: from here on they fail
      // the pass, and B is perturbed as for any other failed pass.
      givenBoxes_ = nullptr;
      b.givenBoxes_ = nullptr;
      noteCoplanar_ = false;
      LastCoplanarPairs = 0;
      repeatKnown = false;
    }
    DiscardPassLoops();
    if (pass == mostPasses) break;
    if (pass >= 5) {
      float dz = SolidJitterAmount();
      float dy = SolidJitterAmount();
      float dx = SolidJitterAmount();
      if (operation == TOperation::Union) {
        if (JitterView == 0) dz = -dz;
        if (JitterView == 4) dy = -dy;
        if (JitterView == 3) dx = -dx;
      }
      MoveOther(dx, dy, dz);
      repeatKnown = false;
    }
    const float g = SolidJitterAmount();
    if (b.Grow(operation == TOperation::Union ? -g : g, GrowAlong[0], GrowAlong[1], GrowAlong[2])) {
      ForgetPairIndex();
      repeatKnown = false;
    }
  }
  if (!done) ++GaveUpOperations;
  OtherSolid = nullptr;
  keepPairIndex_ = false;
  ForgetPairIndex();
  owned.reset();
  // The faces kept whole still have their bounds (B's moves refreshed its own); the pieces get
  // theirs. What was measured of the solid goes.
  DropCaches();
  CacheBoundsAndBox();
  return done;
}

void C3DPrimitive::EvaluateWithoutRecords(C3DPrimitive& b, TOperation operation) {
  // A solid without faces lies neither inside the other nor around it: each operation then
  // gives what it gives for solids apart, which is right for an empty operand too.
  const bool surfaceInside = operation == TOperation::Union;
  bool onSurface = false;
  T3DCoordDef pa, pb;
  bool aInB = false, bInA = false;
  if (FirstFacePoint(*this, pa) && FirstFacePoint(b, pb)) {
    aInB = b.ContainsPoint(pa, onSurface, surfaceInside, true);
    bInA = !aInB && ContainsPoint(pb, onSurface, surfaceInside, true);
  }
  switch (operation) {
    case TOperation::Union:
      if (aInB) {
        DeleteFaces(Faces);
        b.Faces.AppendTo(Faces);
        b.Faces.SetCount(0);
      } else if (bInA) {
        DeleteFaces(b.Faces);
      } else {
        b.Faces.AppendTo(Faces);
        b.Faces.SetCount(0);
      }
      break;
    case TOperation::Subtraction:
      if (aInB) {
        DeleteFaces(Faces);
        DeleteFaces(b.Faces);
      } else if (bInA) {
        b.Faces.AppendTo(Faces);  // the inside-out faces bound a cavity
        b.Faces.SetCount(0);
      } else {
        DeleteFaces(b.Faces);
      }
      break;
    case TOperation::Intersection:
      if (aInB) {
        DeleteFaces(b.Faces);
      } else if (bInA) {
        DeleteFaces(Faces);
        b.Faces.AppendTo(Faces);
        b.Faces.SetCount(0);
      } else {
        DeleteFaces(Faces);
        DeleteFaces(b.Faces);
      }
      break;
  }
}

bool C3DPrimitive::EvaluateRecords(C3DPrimitive& b, TOperation operation, std::vector<TIntersectPoint3D>& onA,
                                   std::vector<TIntersectPoint3D>& onB) {
  const bool subtraction = operation == TOperation::Subtraction;
  const bool intersection = operation == TOperation::Intersection;
  const CClassifyStoreLease store;
  std::vector<CPolygon*>& keep = store->Keep;
  std::vector<CPolygon*>& discard = store->Discard;  // deleted once no list holds them
  keep.clear(), discard.clear();
  const TTransformMatrix identity;
  // The faces of A near B, the only ones a pass can change: how closed they are with B's before
  // the pass is what the result near B is held to (the faces further off stay as they are, and
  // the edges they share with the near ones are open in both measures alike).
  std::unordered_set<const CPolygon*> afar;
  double openBefore = 0.0;
  T3DCoordDef region[2];
  {
    T3DCoordDef& bLo = region[0];
    T3DCoordDef& bHi = region[1];
    b.GetBounds(bLo, bHi);
    // Where B reaches out of A (an open prism's far end, thousands of units off, whose corners
    // single precision cannot weld) nothing of A changes: the edges there would only give the
    // measure before a slack as long as that end's rim.
    T3DCoordDef aLo, aHi;
    GetBounds(aLo, aHi);
    bLo = {std::max(bLo.x, aLo.x), std::max(bLo.y, aLo.y), std::max(bLo.z, aLo.z)};
    bHi = {std::min(bHi.x, aHi.x), std::min(bHi.y, aHi.y), std::min(bHi.z, aHi.z)};
    std::vector<CPolygon*> near;
    for (CPolygon* face : Faces) {
      if (face == nullptr) continue;
      T3DCoordDef lo, hi;
      face->Get3DBounds(lo, hi);
      if (face->PointCount > 0 && BoxesMeet(lo, hi, bLo, bHi))
        near.push_back(face);
      else
        afar.insert(face);
    }
    double edges = 0.0;
    openBefore = OpenEdgeLength(near, edges, region);
    std::vector<CPolygon*> other(b.Faces.begin(), b.Faces.end());
    openBefore += OpenEdgeLength(other, edges, region);
  }
  // The faces of each solid that lie in one plane with faces of the other.
  std::unordered_map<const CPolygon*, std::vector<CPolygon*>> partnersOfA, partnersOfB;
  for (const auto& [fa, fb] : coplanarPairs_) {
    partnersOfA[fa].push_back(fb);
    partnersOfB[fb].push_back(fa);
  }

  // Splits the faces of one solid that records lie on; the others stay in the working list,
  // which is then classified from its last face to its first.
  auto process = [&](C3DPrimitive& own, C3DPrimitive& other, std::vector<TIntersectPoint3D>& records, bool first) {
    const auto& partners = first ? partnersOfA : partnersOfB;
    const float shift = first && subtraction ? 0.05f : 0.0f;
    const bool surfaceInside = first || !subtraction;
    const bool keepInside = first ? intersection : operation != TOperation::Union;
    // A face (or piece) in one plane with faces of the other solid is judged by a point well
    // inside it: where it overlaps one of them by their facing, elsewhere by which side of the
    // other solid it lies on. True when it is kept.
    auto keptInPlane = [&](const CPolygon& face, const std::vector<CPolygon*>& with) {
      T2DCoordDef inner{};
      if (!PointWellInside(face, inner)) return false;
      const int verdict = CoplanarVerdict(face, inner, with, first);
      if (verdict >= 0) return verdict == 1;
      bool onSurface = false;
      return other.ContainsPoint(face.PlacePoint2D(inner), onSurface, surfaceInside, true) == keepInside;
    };
    std::vector<CPolygon*>& working = store->Working;
    working.clear();
    for (CPolygon* face : own.Faces) working.push_back(face);
    std::vector<std::vector<TIntersectPoint3D>> groups = GroupByFace(records);
    // Where the faces that records lie on stand in the working list (a few among many).
    std::unordered_map<const CPolygon*, std::size_t> slot;
    for (const auto& group : groups) slot.emplace(group.front().Polygon, SIZE_MAX);
    for (std::size_t i = 0; i < working.size(); ++i) {
      const auto at = slot.find(working[i]);
      if (at != slot.end() && at->second == SIZE_MAX) at->second = i;
    }
    const bool keepOutside = first ? !intersection : operation == TOperation::Union;
    for (std::vector<TIntersectPoint3D>& group : groups) {
      CPolygon* face = group.front().Polygon;
      const auto at = slot.find(face);
      if (at == slot.end() || at->second == SIZE_MAX || working[at->second] == nullptr) continue;
      if (first && operation != TOperation::Union) RemoveRepeatedSegments(group);
      RemoveSegmentsAlongEdges(*face, group);
      if (group.empty()) continue;
      if (const auto inPlane = partners.find(face); inPlane != partners.end()) {
        std::vector<CPolygon*> pieces = AllPiecesInPlane(*face, group);
        if (pieces.empty()) continue;
        working[at->second] = nullptr;
        discard.push_back(face);
        for (CPolygon* piece : pieces) (keptInPlane(*piece, inPlane->second) ? keep : discard).push_back(piece);
        continue;
      }
      std::unique_ptr<TListT<CPolygon>> pieces =
          face->SplitByIntersection(nullptr, &other, false, identity, group, keepOutside);
      if (pieces == nullptr) continue;
      if (first && (subtraction || intersection) && face->InteriorLoops && pieces->GetCount() > 1) {
        for (std::int32_t k = pieces->GetCount() - 1; k >= 1; --k) {
          delete pieces->GetItem(k);
          pieces->Delete(k);
        }
      }
      working[at->second] = nullptr;
      discard.push_back(face);
      for (CPolygon* piece : *pieces) keep.push_back(piece);
      pieces->SetCount(0);
    }
    // The inside tests are asked in an order that visits the other solid's faces place by place
    // (the test points in Z-order seen from above), which keeps a large solid's faces in the
    // caches; each answer depends on its point alone.
    // Faces without points are marked here, so that sorting the faces into kept and discarded
    // below need not read every face again.
    constexpr std::uint8_t kOutside = 0, kInside = 1, kEmpty = 2, kKept = 3, kGone = 4;
    // Only the points of the faces asked about are read.
    std::vector<T3DCoordDef>& points = store->Points;
    points.resize(working.size());
    std::vector<TAsk>& asked = store->Asked;
    asked.clear();
    std::vector<std::uint8_t>& insides = store->Insides;
    insides.assign(working.size(), kOutside);
    T3DCoordDef lo, hi;
    other.GetBounds(lo, hi);
    for (std::size_t i = 0; i < working.size(); ++i) {
      const CPolygon* face = working[i];
      if (face == nullptr) continue;
      if (face->PointCount == 0) {
        insides[i] = kEmpty;
        continue;
      }
      if (const auto inPlane = partners.find(face); inPlane != partners.end()) {
        insides[i] = keptInPlane(*face, inPlane->second) ? kKept : kGone;
        continue;
      }
      points[i] = TestPointOf(*face, shift);
      asked.push_back(TAsk{ZOrder(points[i], lo, hi), static_cast<std::uint32_t>(i)});
    }
    SortAsks(asked, store->AskRoom);
    for (const TAsk& ask : asked) {
      const std::size_t i = ask.Face;
      bool onSurface = false;
      insides[i] = other.ContainsPoint(points[i], onSurface, surfaceInside, true) ? kInside : kOutside;
    }
    for (std::size_t i = working.size(); i-- > 0;) {
      CPolygon* face = working[i];
      if (face == nullptr) continue;
      if (insides[i] == kEmpty || insides[i] == kGone) {
        discard.push_back(face);
        continue;
      }
      if (insides[i] == kKept) {
        keep.push_back(face);
        continue;
      }
      const bool inside = insides[i] == kInside;
      if (inside == keepInside)
        keep.push_back(face);
      else
        discard.push_back(face);
    }
  };
  process(*this, b, onA, true);
  process(b, *this, onB, false);
  givenBoxes_ = nullptr;
  b.givenBoxes_ = nullptr;

  // Faces in one plane were cut along edges that only touch their plane: should a cut have gone
  // astray, the kept faces would leave a gap or cover a place twice, and their areas, taken as
  // vectors, would no longer add up to nothing as those of a closed surface do. The operation
  // then lets the pieces go and leaves both solids as they were.
  // A pass must leave the surface as closed as the two operands were: a piece left out or a
  // corner cut a few ten-thousandths beside its neighbour's opens it where an exporter welds
  // the corners. The pass then fails like one that met faces it could not cut.
  std::vector<CPolygon*> keptNear;
  for (CPolygon* face : keep)
    if (afar.count(face) == 0) keptNear.push_back(face);
  double edges = 0.0;
  const double open = OpenEdgeLength(keptNear, edges, region);
  if ((!coplanarPairs_.empty() && !Encloses(keep)) || open > openBefore + kOpenSlack + kOpenShare * edges) {
    std::unordered_set<const CPolygon*> own;
    for (CPolygon* face : Faces) own.insert(face);
    for (CPolygon* face : b.Faces) own.insert(face);
    for (std::vector<CPolygon*>* list : {&keep, &discard})
      for (CPolygon* face : *list)
        if (own.count(face) == 0) delete face;
    keep.clear(), discard.clear();
    return false;
  }

  // Assemble: both lists let go of their faces; what is kept comes back to A in order, the
  // rest is deleted with the discard list.
  Faces.SetCount(0);
  b.Faces.SetCount(0);
  for (CPolygon* face : keep) Faces.Add(face);
  for (CPolygon* face : discard) delete face;
  return true;
}
