#include "part3d/profile_regions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "drawing/collection.h"
#include "drawing/collection_operations.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/profile_regions.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"
#include "foundation/streams.h"
#include "foundation/system_helpers.h"
#include "geometry/model_random.h"
#include "geometry/polygon.h"
#include "model3d/design_copy.h"
#include "part3d/rectangle_union.h"

namespace {

bool IsSet(double height) { return std::fabs(height - UndefinedHeight) > 1e-9; }

// One usable region of a source view, projected.
struct TProfileCandidate {
  double Key = 0.0;
  double Depth = 0.0;
  std::uint8_t Kind = 0;  // which of the four source views, in the procedure's order
  std::unique_ptr<CPolygon> Rectangle;
  CDrawingPrim* Item = nullptr;
  bool Recess = false;
  double MinX = 0.0, MinY = 0.0, MaxX = 0.0, MaxY = 0.0;  // the item's box in its own view
  double Height = 0.0;
};

struct TBox {
  double MinX = 0.0, MinY = 0.0, MaxX = 0.0, MaxY = 0.0;
};

TBox BoxOf(CDrawingPrim* item) {
  TBox b;
  item->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
  return b;
}

// The usable closed regions of the view: closed, with a height, not auxiliary, not the boundary.
void CollectCandidates(CMachineDrawingContainer* view, std::uint8_t kind, CDrawingPrim* skipped,
                       std::int32_t skippedIdent, std::vector<TProfileCandidate>& out) {
  if (view == nullptr) return;
  CRegionMapItemList* map = view->GetRegionItemList();
  if (map == nullptr) return;
  for (CRegionMapItem* entry : *map) {
    CDrawingPrim* item = entry->Region;
    if (item == nullptr || item == skipped) continue;
    if (skippedIdent != -1 && item->CopySourceIdent == skippedIdent) continue;
    CPolygon* polygon = item->GetPolygon();
    if (!entry->Closed || polygon == nullptr) continue;
    const double height = item->GetLineHeight();
    if (!IsSet(height) || item->Auxiliary || item->IsBoundary()) continue;
    TProfileCandidate c;
    c.Kind = kind;
    c.Item = item;
    c.Recess = item->GetRegionRole() == 2;
    c.Height = height;
    item->GetBounds(c.MinX, c.MinY, c.MaxX, c.MaxY);
    // A box without width or height still projects as a thin band.
    if (std::fabs(c.MinX - c.MaxX) <= 0.0001) c.MaxX += 0.1;
    if (std::fabs(c.MinY - c.MaxY) <= 0.0001) c.MaxY += 0.1;
    out.push_back(std::move(c));
  }
}

void SetPolygonRectangle(CPolygon& polygon, double x1, double x2, double y1, double y2) {
  polygon.SetPointCount(4);
  polygon.Points[0] = {static_cast<float>(x1), static_cast<float>(y1)};
  polygon.Points[1] = {static_cast<float>(x1), static_cast<float>(y2)};
  polygon.Points[2] = {static_cast<float>(x2), static_cast<float>(y2)};
  polygon.Points[3] = {static_cast<float>(x2), static_cast<float>(y1)};
  polygon.UpdateProperties();
}

void SortProfileCandidates(std::vector<TProfileCandidate>& candidates) {
  std::sort(candidates.begin(), candidates.end(),
            [](const TProfileCandidate& a, const TProfileCandidate& b) { return a.Key < b.Key; });
}

// Among the candidates that share the first key (within 0.0001) the one with the largest area;
// of equals the first.
std::size_t PickLargestNearestCandidate(const std::vector<TProfileCandidate>& candidates) {
  std::size_t best = 0;
  double bestArea = candidates.front().Item->GetArea();
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    if (std::fabs(candidates[i].Key - candidates.front().Key) > 0.0001) break;
    const double area = candidates[i].Item->GetArea();
    if (area > bestArea) {
      best = i;
      bestArea = area;
    }
  }
  return best;
}

void OrderCandidates(std::vector<TProfileCandidate>& candidates) {
  SortProfileCandidates(candidates);
  const std::size_t first = PickLargestNearestCandidate(candidates);
  if (first != 0) std::swap(candidates[0], candidates[first]);
}

// The clip of the segment a -> b by the rectangle: the parameters where it enters and leaves;
// false when it misses it.
bool ClipSegment(const T2DCoordDef& a, const T2DCoordDef& b, double x1, double x2, double y1, double y2,
                 double& t0, double& t1) {
  t0 = 0.0;
  t1 = 1.0;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - x1, x2 - a.x, a.y - y1, y2 - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

// The union of the merged polygon and a rectangle that crosses its outline, walked round directly:
// along the outline while it runs outside the rectangle, along the rectangle from where the
// outline enters it to where it leaves it again. The common case of many small rectangles on a
// large outline then costs time linear in the outline with a small constant each, where the
// general overlay would cost far more. 1: the rectangle changes nothing (it lies apart, inside,
// or around the whole outline); 0: united; -1: anything else (touching within the tolerance,
// corners met, holes before or after), left to the general operations. On 0, newDistinct says
// whether the points the rectangle brings in are distinct (the outline's points it keeps lie
// clear of the rectangle's outline, so they repeat none of them).
int UniteWithRectangleLocally(std::unique_ptr<CPolygon>& merged, const CPolygon& rectangle, CDrawingPrim* item,
                              bool& newDistinct) {
  constexpr double tol = 0.0001;
  const CPolygon& p = *merged;
  const int m = p.PointCount;
  if (m < 3 || static_cast<int>(p.Points.size()) < m || p.Holes.GetCount() > 0 || rectangle.PointCount != 4 ||
      static_cast<int>(rectangle.Points.size()) < 4)
    return -1;
  double x1 = rectangle.Points[0].x, x2 = x1, y1 = rectangle.Points[0].y, y2 = y1;
  for (int i = 1; i < 4; ++i) {
    x1 = std::min<double>(x1, rectangle.Points[i].x), x2 = std::max<double>(x2, rectangle.Points[i].x);
    y1 = std::min<double>(y1, rectangle.Points[i].y), y2 = std::max<double>(y2, rectangle.Points[i].y);
  }
  if (x2 - x1 <= 10 * tol || y2 - y1 <= 10 * tol) return -1;
  // Where each point lies: strictly inside or strictly outside; near the rectangle's outline is
  // left to the general operations. The low bits say which sides of the rectangle grown by the
  // tolerance and a little more a point lies clearly beyond: such a point lies outside, and an
  // edge with both ends beyond the same side misses the rectangle (the clip below would say
  // so), so most of a large outline is passed over at the cost of a few comparisons.
  constexpr double clear = 0.001;
  const double farX1 = x1 - tol - clear, farX2 = x2 + tol + clear, farY1 = y1 - tol - clear, farY2 = y2 + tol + clear;
  constexpr std::uint8_t kInside = 16;
  static thread_local std::vector<std::uint8_t> where;
  where.resize(static_cast<std::size_t>(m));
  int insideCount = 0;
  for (int i = 0; i < m; ++i) {
    const double x = p.Points[static_cast<std::size_t>(i)].x, y = p.Points[static_cast<std::size_t>(i)].y;
    const auto beyond = static_cast<std::uint8_t>(static_cast<int>(x < farX1) | static_cast<int>(x > farX2) << 1 |
                                                  static_cast<int>(y < farY1) << 2 | static_cast<int>(y > farY2) << 3);
    where[static_cast<std::size_t>(i)] = beyond;
    if (beyond != 0) continue;
    const bool in = x > x1 + tol && x < x2 - tol && y > y1 + tol && y < y2 - tol;
    const bool out = x < x1 - tol || x > x2 + tol || y < y1 - tol || y > y2 + tol;
    if (!in && !out) return -1;
    if (in) where[static_cast<std::size_t>(i)] = kInside, ++insideCount;
  }
  if (insideCount == m) return 1;  // the outline lies inside the rectangle: it stays as it is
  auto inside = [&](int i) { return where[static_cast<std::size_t>(i)] == kInside; };

  const double w = x2 - x1, h = y2 - y1, perimeter = 2 * (w + h);
  const double cornerAt[4] = {0.0, w, w + h, 2 * w + h};
  const T2DCoordDef corners[4] = {{static_cast<float>(x1), static_cast<float>(y1)},
                                  {static_cast<float>(x2), static_cast<float>(y1)},
                                  {static_cast<float>(x2), static_cast<float>(y2)},
                                  {static_cast<float>(x1), static_cast<float>(y2)}};
  // Position along the rectangle's outline, counter-clockwise from its lower left corner.
  auto along = [&](double x, double y) {
    const double dBottom = std::fabs(y - y1), dRight = std::fabs(x - x2), dTop = std::fabs(y - y2),
                 dLeft = std::fabs(x - x1);
    const double least = std::min({dBottom, dRight, dTop, dLeft});
    if (least == dBottom) return x - x1;
    if (least == dRight) return w + (y - y1);
    if (least == dTop) return w + h + (x2 - x);
    return 2 * w + h + (y2 - y);
  };
  struct TCrossing {
    double S = 0.0;  // along the rectangle
    double X = 0.0, Y = 0.0;
    int Edge = 0;  // the outline's edge i -> i + 1
    bool Entry = false;
  };
  std::vector<TCrossing> crossings;
  for (int i = 0; i < m; ++i) {
    const int j = i + 1 < m ? i + 1 : 0;
    if ((where[static_cast<std::size_t>(i)] & where[static_cast<std::size_t>(j)] & 15) != 0) continue;
    const T2DCoordDef& a = p.Points[static_cast<std::size_t>(i)];
    const T2DCoordDef& b = p.Points[static_cast<std::size_t>(j)];
    const bool aIn = inside(i), bIn = inside(j);
    if (aIn && bIn) continue;
    double t0 = 0.0, t1 = 1.0;
    if (!ClipSegment(a, b, x1, x2, y1, y2, t0, t1)) {
      // An edge passing within the tolerance of the rectangle is no clean crossing.
      double u0 = 0.0, u1 = 1.0;
      if (ClipSegment(a, b, x1 - tol, x2 + tol, y1 - tol, y2 + tol, u0, u1)) return -1;
      continue;
    }
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (!aIn && !bIn && (t1 - t0) * length <= 10 * tol) return -1;  // grazing a corner
    auto add = [&](double t, bool entry) {
      TCrossing c;
      c.X = a.x + t * (b.x - a.x);
      c.Y = a.y + t * (b.y - a.y);
      c.S = along(c.X, c.Y);
      c.Edge = i;
      c.Entry = entry;
      crossings.push_back(c);
    };
    if (!aIn) add(t0, true);
    if (!bIn) add(t1, false);
  }
  if (crossings.empty()) return 1;  // the rectangle lies inside the outline or apart from it
  // The crossing where each edge enters the rectangle, if it does.
  std::vector<int> entryOf(static_cast<std::size_t>(m), -1);
  for (std::size_t k = 0; k < crossings.size(); ++k)
    if (crossings[k].Entry) entryOf[static_cast<std::size_t>(crossings[k].Edge)] = static_cast<int>(k);
  for (const TCrossing& c : crossings)
    for (double s : cornerAt)
      if (std::fabs(s - c.S) <= 10 * tol || std::fabs(s + perimeter - c.S) <= 10 * tol) return -1;
  auto forward = [perimeter](double from, double to) { return std::fmod(to - from + 2 * perimeter, perimeter); };
  // Which way round the rectangle runs outside the outline after an entry: the midpoint of the
  // way counter-clockwise to the next crossing tells.
  const TCrossing& first = crossings[static_cast<std::size_t>(entryOf[static_cast<std::size_t>(crossings.front().Edge)] >= 0
                                                                  ? entryOf[static_cast<std::size_t>(crossings.front().Edge)]
                                                                  : 0)];
  double nearest = perimeter;
  for (const TCrossing& c : crossings)
    if (&c != &first) nearest = std::min(nearest, forward(first.S, c.S));
  const double mid = std::fmod(first.S + nearest / 2, perimeter);
  auto pointAt = [&](double s) {
    if (s < w) return std::pair<double, double>{x1 + s, y1};
    if (s < w + h) return std::pair<double, double>{x2, y1 + (s - w)};
    if (s < 2 * w + h) return std::pair<double, double>{x2 - (s - w - h), y2};
    return std::pair<double, double>{x1, y2 - (s - 2 * w - h)};
  };
  bool touch = false;
  const std::pair<double, double> q = pointAt(mid);
  bool ccw = !p.ContainsPoint(static_cast<float>(q.first), static_cast<float>(q.second), touch, false);
  if (!first.Entry) ccw = !ccw;

  int start = -1;
  for (int i = 0; i < m && start < 0; ++i)
    if (!inside(i)) start = i;
  std::vector<T2DCoordDef> points;
  std::vector<T2DCoordDef> brought;
  points.reserve(static_cast<std::size_t>(m) + 4 * crossings.size());
  int outsideVisited = 0;
  const int outsideTotal = m - insideCount;
  int i = start;
  for (int guard = 0; guard < 2 * m + 8 * static_cast<int>(crossings.size()) + 8; ++guard) {
    if (!inside(i) && entryOf[static_cast<std::size_t>(i)] < 0) {
      // A run of the outline outside the rectangle, taken at once.
      int j = i + 1;
      while (j < m && j != start && !inside(j) && entryOf[static_cast<std::size_t>(j)] < 0) ++j;
      points.insert(points.end(), p.Points.begin() + i, p.Points.begin() + j);
      outsideVisited += j - i;
      i = j < m ? j : 0;
      if (i == start) break;
      continue;
    }
    if (!inside(i)) {
      points.push_back(p.Points[static_cast<std::size_t>(i)]);
      ++outsideVisited;
    }
    const int e = entryOf[static_cast<std::size_t>(i)];
    if (e < 0) {
      i = (i + 1) % m;
      if (i == start) break;
      continue;
    }
    // Into the rectangle: round it, outside the outline, to the next crossing, an exit.
    const TCrossing& in = crossings[static_cast<std::size_t>(e)];
    points.push_back({static_cast<float>(in.X), static_cast<float>(in.Y)});
    brought.push_back(points.back());
    int next = -1;
    double best = perimeter * 2;
    for (std::size_t k = 0; k < crossings.size(); ++k) {
      if (static_cast<int>(k) == e) continue;
      const double d = ccw ? forward(in.S, crossings[k].S) : forward(crossings[k].S, in.S);
      if (d < best) best = d, next = static_cast<int>(k);
    }
    if (next < 0 || crossings[static_cast<std::size_t>(next)].Entry) return -1;
    std::vector<std::pair<double, int>> passed;
    for (int k = 0; k < 4; ++k) {
      const double d = ccw ? forward(in.S, cornerAt[k]) : forward(cornerAt[k], in.S);
      if (d < best) passed.emplace_back(d, k);
    }
    std::sort(passed.begin(), passed.end());
    for (const auto& pc : passed) points.push_back(corners[pc.second]), brought.push_back(corners[pc.second]);
    const TCrossing& out = crossings[static_cast<std::size_t>(next)];
    points.push_back({static_cast<float>(out.X), static_cast<float>(out.Y)});
    brought.push_back(points.back());
    i = (out.Edge + 1) % m;
    if (i == start) break;
    // The walk leaves the outline's stretch inside the rectangle behind; back at the start it ends.
    if (inside(i)) return -1;
  }
  // Outline left out of the walk lies round a hole of the union: the general operations keep it.
  if (outsideVisited != outsideTotal || i != start) return -1;

  auto united = std::make_unique<CPolygon>();
  united->SetPointCount(static_cast<std::int32_t>(points.size()));
  united->Points = std::move(points);
  united->Reversed = p.Reversed;
  united->UpdateProperties();
  united->SourceItem = item;
  merged = std::move(united);
  // A few points, compared pairwise; many are left unknown.
  newDistinct = brought.size() <= 64;
  for (std::size_t a = 0; newDistinct && a < brought.size(); ++a)
    for (std::size_t b = a + 1; newDistinct && b < brought.size(); ++b)
      if (brought[a].x == brought[b].x && brought[a].y == brought[b].y) newDistinct = false;
  return 0;
}

// Whether the rectangle lies within the outline (a polygon without holes, edges along the axes),
// touching it or not: no point of the outline lies inside the rectangle, no edge runs through its
// inside, and its centre lies inside the outline.
bool RectangleWithin(const CPolygon& p, const CPolygon& rectangle) {
  const int m = p.PointCount;
  if (m < 3 || static_cast<int>(p.Points.size()) < m || p.Holes.GetCount() > 0 || rectangle.PointCount != 4 ||
      static_cast<int>(rectangle.Points.size()) < 4)
    return false;
  double x1 = rectangle.Points[0].x, x2 = x1, y1 = rectangle.Points[0].y, y2 = y1;
  for (int i = 1; i < 4; ++i) {
    x1 = std::min<double>(x1, rectangle.Points[i].x), x2 = std::max<double>(x2, rectangle.Points[i].x);
    y1 = std::min<double>(y1, rectangle.Points[i].y), y2 = std::max<double>(y2, rectangle.Points[i].y);
  }
  if (!(x1 < x2 && y1 < y2)) return false;
  auto strictlyInside = [&](double x, double y) { return x > x1 && x < x2 && y > y1 && y < y2; };
  // The union starts its outline at the leftmost point, and takes out points on a line only
  // after the first: a rectangle reaching the outline's leftmost line or its first edges is left
  // to the union, which may start the outline elsewhere.
  constexpr double apart = 0.001;
  double left = p.Points[0].x;
  for (int i = 0; i < m; ++i) {
    const T2DCoordDef& a = p.Points[static_cast<std::size_t>(i)];
    const T2DCoordDef& b = p.Points[static_cast<std::size_t>(i + 1 < m ? i + 1 : 0)];
    left = std::min<double>(left, a.x);
    if (strictlyInside(a.x, a.y)) return false;
    // Along the axes only: a slanted edge gets points on it taken out by a test of slopes that
    // depends on the points around, and the union may then keep other points than the outline has.
    if (a.x != b.x && a.y != b.y) return false;
    if (i == 0 || i >= m - 2) {
      double u0 = 0.0, u1 = 1.0;
      if (ClipSegment(a, b, x1 - apart, x2 + apart, y1 - apart, y2 + apart, u0, u1)) return false;
    }
    // Both ends on or beyond one side's line: the edge keeps out of the inside.
    if ((a.x <= x1 && b.x <= x1) || (a.x >= x2 && b.x >= x2) || (a.y <= y1 && b.y <= y1) || (a.y >= y2 && b.y >= y2))
      continue;
    // Ends on the outline of a convex area: the stretch between them runs along one side or
    // through the inside, and its middle tells which.
    double t0 = 0.0, t1 = 1.0;
    if (!ClipSegment(a, b, x1, x2, y1, y2, t0, t1)) continue;
    const double t = (t0 + t1) / 2;
    if (strictlyInside(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y))) return false;
  }
  if (x1 <= left + apart) return false;
  bool touch = false;
  const bool inside = p.ContainsPoint(static_cast<float>((x1 + x2) / 2), static_cast<float>((y1 + y2) / 2), touch, false);
  return inside && !touch;
}

// The merged polygon grows by a rectangle that crosses it; one apart or inside adds nothing, and
// a merged polygon inside the rectangle stays as it is.
//
// Many rectangles lie within the merged polygon and only touch its outline, where the general
// union would work through the whole outline to give it back point for point. That is known
// beforehand when the polygon is what the general union made (its outline starts at its leftmost
// point, has no redundant points), runs along the axes only and passes no point twice (no bridged
// hole, no areas meeting in a point): merged.Plain says so, and such a rectangle is passed over.
struct TMergedPolygon {
  std::unique_ptr<CPolygon> Polygon;
  // 1: made by the general union, not yet looked at; 2: made by it and plain; 0: neither.
  std::uint8_t Plain = 0;
  // Whether no point repeats: 0 not known yet, 1 none repeats, 2 some point does.
  std::uint8_t Distinct = 0;
};

bool UniteWhenCrossing(TMergedPolygon& merged, TProfileCandidate& c) {
  std::unique_ptr<CPolygon>& polygon = merged.Polygon;
  bool newDistinct = false;
  const int local = UniteWithRectangleLocally(polygon, *c.Rectangle, c.Item, newDistinct);
  if (local == 0) merged.Plain = 0, merged.Distinct = merged.Distinct == 1 && newDistinct ? 1 : 0;
  if (local >= 0) return local == 0;
  // Meetings in a point or along a side, where the outline and the rectangle run along the axes,
  // are worked out where the rectangle lies, with the general union's answer.
  if (merged.Distinct == 0) merged.Distinct = OutlinePointsDistinct(*polygon) ? 1 : 2;
  std::unique_ptr<CPolygon> alongAxes;
  switch (UniteAlongAxes(*polygon, merged.Distinct == 1, *c.Rectangle, alongAxes)) {
    case TRectangleUnion::Unchanged: return false;
    case TRectangleUnion::United:
      // The general union's outline, its points as distinct as before.
      polygon = std::move(alongAxes);
      polygon->SourceItem = c.Item;
      merged.Plain = 2;
      return true;
    case TRectangleUnion::NotHandled: break;
  }
  if (polygon->GetRelation(*c.Rectangle, nullptr, false, false) != 0) return false;
  if (merged.Plain != 0 && RectangleWithin(*polygon, *c.Rectangle)) {
    if (merged.Plain == 1) merged.Plain = merged.Distinct == 1 ? 2 : 0;
    if (merged.Plain == 2) {
      polygon->SourceItem = c.Item;
      return true;
    }
  }
  std::unique_ptr<CPolygon> united = polygon->Union(*c.Rectangle, 0);
  if (united != nullptr) {
    polygon = std::move(united);
    polygon->SourceItem = c.Item;
    merged.Plain = 1;
    merged.Distinct = 0;
  }
  return true;
}

// A generated group as a build adds it: the polygon's outline, the item it comes from (by its
// ident and view, which is all a link keeps) and its height.
struct TGeneratedPiece {
  std::vector<T2DCoordDef> Points;
  bool Linked = false;
  std::int32_t LinkIdent = -1;
  std::uint8_t LinkView = 0;
  std::uint8_t HeightMode = 0;
  double Height = 0.0;

  bool operator==(const TGeneratedPiece& o) const {
    return Linked == o.Linked && LinkIdent == o.LinkIdent && LinkView == o.LinkView && HeightMode == o.HeightMode &&
           std::memcmp(&Height, &o.Height, sizeof Height) == 0 && Points.size() == o.Points.size() &&
           (Points.empty() || std::memcmp(Points.data(), o.Points.data(), Points.size() * sizeof(T2DCoordDef)) == 0);
  }
};

TGeneratedPiece PieceOf(const CPolygon& polygon, std::uint8_t heightMode, double height) {
  TGeneratedPiece piece;
  const int n = polygon.PointCount;
  if (n >= 2 && static_cast<int>(polygon.Points.size()) >= n)
    piece.Points.assign(polygon.Points.begin(), polygon.Points.begin() + n);
  if (CDrawingPrim* source = polygon.SourceItem) {
    piece.Linked = true;
    piece.LinkIdent = source->GetIdent();
    CMachineViewCallbacks* view = source->GetMachineView();
    piece.LinkView = view != nullptr ? view->GetViewKind() : 0;
  }
  piece.HeightMode = heightMode;
  piece.Height = height;
  return piece;
}

// What one build gave its target, and how it left the generator of pseudo-random numbers.
struct TBuildOutcome {
  bool Generated = false;  // the target was opened for generated groups
  std::vector<TGeneratedPiece> Pieces;
  std::uint32_t StateAfter = 0;
};

CGroup* AddGeneratedGroup(const TGeneratedPiece& piece, CMachineDrawingContainer& view, std::uint8_t mtt,
                          std::uint8_t generatedKind) {
  const std::size_t n = piece.Points.size();
  if (n < 2) return nullptr;
  std::vector<CGraphic*> lines;
  bool valid = true;
  for (std::size_t i = 0; i < n; ++i) {
    const T2DCoordDef& a = piece.Points[i];
    const T2DCoordDef& b = piece.Points[(i + 1) % n];
    CStraight* s = view.AddStraightForMachine(mtt, true, a.x, a.y, b.x, b.y);
    if (s == nullptr) {
      valid = false;
      break;
    }
    lines.push_back(s);
    if (!s->IsValid()) valid = false;
  }
  if (!valid) {
    view.DeleteGraphics(lines);
    return nullptr;
  }
  CGroup* group = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  if (piece.HeightMode == 1 || piece.HeightMode == 2) group->SetHeight(piece.HeightMode, piece.Height);
  if (piece.Linked) {
    group->LinkToOpposite(piece.LinkIdent, piece.LinkView, generatedKind);
  } else {
    group->SetAuxiliary(true);
    group->Linked = true;
    group->SetRegionRole(generatedKind);
  }
  view.SendToBack(group);
  return group;
}

// The target's generating state while generated groups are added: no undo records, the modified
// state kept, and on a failure the groups added so far taken out again.
class TGeneratingScope {
public:
  // With an outcome, what is added is written down in it as well.
  TGeneratingScope(CMachineDrawingContainer& target, TBuildOutcome* outcome)
      : target_(target), undoSuspended_(target.UndoSuspended), wasModified_(target.IsModified()), outcome_(outcome) {
    target_.UndoSuspended = true;
    if (outcome_ != nullptr) outcome_->Generated = true;
  }
  ~TGeneratingScope() {
    if (!committed_)
      for (auto it = added_.rbegin(); it != added_.rend(); ++it)
        if (target_.Contains(*it)) target_.DeleteRegionGroup(*it);
    target_.UndoSuspended = undoSuspended_;
    if (!wasModified_) target_.SetUnmodified();
  }
  TGeneratingScope(const TGeneratingScope&) = delete;
  TGeneratingScope& operator=(const TGeneratingScope&) = delete;

  void Add(const CPolygon& polygon, std::uint8_t mtt, std::uint8_t heightMode, double height) {
    Add(PieceOf(polygon, heightMode, height), mtt);
  }
  void Add(const TGeneratedPiece& piece, std::uint8_t mtt) {
    if (outcome_ != nullptr) outcome_->Pieces.push_back(piece);
    CGroup* g = AddGeneratedGroup(piece, target_, mtt, 2);
    if (g != nullptr) added_.push_back(g);
  }
  void Commit() { committed_ = true; }

private:
  CMachineDrawingContainer& target_;
  bool undoSuspended_;
  bool wasModified_;
  TBuildOutcome* outcome_;
  bool committed_ = false;
  std::vector<CGroup*> added_;
};

void BuildTopOrBottom(CCollectionDrawingContainer& copy, std::uint8_t view, CDrawingPrim* outline,
                      CMachineDrawingContainer& target, std::uint8_t mtt, TBuildOutcome& outcome) {
  const TBox o = BoxOf(outline);
  const double t = outline->GetLineHeight();
  const double reference = view == vTop ? t : 0.0;
  std::vector<TProfileCandidate> candidates;
  const std::uint8_t sources[4] = {vBack, vFront, vLeft, vRight};
  for (std::uint8_t kind = 0; kind < 4; ++kind)
    CollectCandidates(GetMachineView(copy, sources[kind]), kind, nullptr, -1, candidates);
  if (candidates.empty()) return;
  for (TProfileCandidate& c : candidates) c.Key = std::fabs((view == vTop ? c.MaxY : c.MinY) - reference);
  OrderCandidates(candidates);
  for (TProfileCandidate& c : candidates) {
    const double h = c.Height;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    switch (c.Kind) {
      case 0:
        x1 = o.MaxX - c.MaxX, x2 = o.MaxX - c.MinX;
        y1 = c.Recess ? o.MaxY - 0.01 : o.MinY - 0.01;
        y2 = c.Recess ? o.MinY + h + 0.01 : o.MinY + h;
        break;
      case 1:
        x1 = o.MinX + c.MinX, x2 = o.MinX + c.MaxX;
        y1 = c.Recess ? o.MinY - 0.01 : o.MaxY - 0.01;
        y2 = c.Recess ? o.MaxY - h + 0.01 : o.MaxY - h;
        break;
      // A side view's x runs along the part's y (its own y is the height): the Left view from the
      // far side, the Right view from the near one.
      case 2:
        x1 = c.Recess ? o.MaxX - h - 0.01 : o.MaxX - h;
        x2 = c.Recess ? o.MinX + 0.01 : o.MaxX - 0.01;
        y1 = o.MaxY - c.MaxX, y2 = o.MaxY - c.MinX;
        break;
      default:
        x1 = c.Recess ? o.MaxX - 0.01 : o.MinX + 0.01;
        x2 = c.Recess ? o.MinX + h + 0.01 : o.MinX + h;
        y1 = o.MinY + c.MinX, y2 = o.MinY + c.MaxX;
        break;
    }
    c.Rectangle = std::make_unique<CPolygon>();
    c.Rectangle->SourceItem = c.Item;
    SetPolygonRectangle(*c.Rectangle, x1, x2, y1, y2);
  }
  CPolygon* outlinePolygon = outline->GetPolygon();
  if (outlinePolygon == nullptr) return;
  TMergedPolygon merged{std::make_unique<CPolygon>(*outlinePolygon)};
  merged.Polygon->SourceItem = outline;
  TGeneratingScope generating(target, &outcome);
  for (TProfileCandidate& c : candidates) UniteWhenCrossing(merged, c);
  generating.Add(*merged.Polygon, mtt, 0, 0.0);
  generating.Commit();
}

// How a side view lines up the copy's views: Top and Bottom turned towards it, its two flanking
// views in their order.
struct TFlankingViews {
  bool MirrorTopInX = true;  // else in y
  double Angle = 0.0;
  std::uint8_t First = 0, Second = 0;
};

TFlankingViews GetFlankingViews(std::uint8_t view) {
  switch (view) {
    case vLeft: return {false, 0.0, vBack, vFront};
    case vRight: return {true, 0.0, vFront, vBack};
    case vFront: return {true, -std::numbers::pi / 2, vLeft, vRight};
    default: return {true, std::numbers::pi / 2, vRight, vLeft};
  }
}

// Mirrors everything of the view: in x about x = w / 2, in y about the x axis; then turns it
// about the origin.
void MirrorViewContents(CMachineDrawingContainer* view, bool inX, double w, double angle) {
  if (view == nullptr) return;
  view->SelectAllObjects();
  CGroup& all = *view->ftmpGroup;
  if (inX) all.Scale(1, w / 2, 0.0, -1.0);
  else all.Scale(2, 0.0, 0.0, -1.0);
  if (std::fabs(angle) > 1e-10) all.Rotate(0.0, 0.0, angle);
  view->ClearSelection();
  view->ClearAllMachineRegionMaps();
}

void BuildSide(CCollectionDrawingContainer& copy, std::uint8_t view, CDrawingPrim* outline, bool merged,
               CMachineDrawingContainer& target, std::uint8_t mtt, TBuildOutcome& outcome) {
  CMachineDrawingContainer* top = GetMachineView(copy, vTop);
  const double w = top->Xmax - top->Xmin;
  const TFlankingViews f = GetFlankingViews(view);
  MirrorViewContents(top, f.MirrorTopInX, w, f.Angle);
  MirrorViewContents(GetMachineView(copy, vBottom), f.MirrorTopInX, w, f.Angle);
  MirrorViewContents(GetMachineView(copy, f.First), true, w, 0.0);
  MirrorViewContents(GetMachineView(copy, f.Second), true, w, 0.0);

  const TBox o = BoxOf(outline);
  const double t = outline->GetLineHeight();
  std::vector<TProfileCandidate> candidates;
  CollectCandidates(top, 0, nullptr, -1, candidates);
  CollectCandidates(GetMachineView(copy, vBottom), 1, outline, outline->GetIdent(), candidates);
  CollectCandidates(GetMachineView(copy, f.First), 2, nullptr, -1, candidates);
  CollectCandidates(GetMachineView(copy, f.Second), 3, nullptr, -1, candidates);
  if (candidates.empty()) return;
  const double e = std::fabs(o.MaxY - o.MinY);
  for (TProfileCandidate& c : candidates) {
    c.Depth = o.MaxX - c.MinX;
    c.Key = c.Kind <= 1 ? c.MinX - o.MinX : c.MinX;
  }
  OrderCandidates(candidates);
  for (TProfileCandidate& c : candidates) {
    const double h = c.Height;
    double x1 = c.MinY - o.MinY, x2 = c.MaxY - o.MinY, y1 = 0, y2 = 0;
    switch (c.Kind) {
      case 0:
        y1 = c.Recess ? h : (c.Item == outline ? 0.0 : 0.01);
        y2 = c.Recess ? t : h;
        break;
      case 1:
        y1 = c.Recess ? 0.0 : t - 0.01;
        y2 = t - h;
        break;
      case 2:
        x1 = c.Recess ? 0.0 : e - 0.01;
        x2 = c.Recess ? e - h : e - 0.01 - h;
        y1 = c.MinY, y2 = c.MaxY;
        break;
      default:
        x1 = c.Recess ? h : 0.01;
        x2 = c.Recess ? e : h - 0.01;
        y1 = c.MinY, y2 = c.MaxY;
        break;
    }
    c.Rectangle = std::make_unique<CPolygon>();
    c.Rectangle->SourceItem = c.Item;
    SetPolygonRectangle(*c.Rectangle, x1, x2, y1, y2);
  }

  const double fullHeight = o.MaxX - o.MinX;
  TMergedPolygon united{std::make_unique<CPolygon>(*candidates.front().Rectangle)};
  united.Polygon->SourceItem = candidates.front().Item;
  TGeneratingScope generating(target, &outcome);
  if (!merged) generating.Add(*candidates.front().Rectangle, mtt, 1, fullHeight);
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    TProfileCandidate& c = candidates[i];
    // A recess after the first takes nothing from the outline seen from the side.
    if (c.Recess) continue;
    if (united.Polygon->GetRelation(*c.Rectangle, nullptr, false, false) != 0) continue;
    if (!merged) {
      if (std::unique_ptr<TListT<CPolygon>> pieces = c.Rectangle->Subtract(*united.Polygon, 0))
        for (CPolygon* piece : *pieces) {
          piece->SourceItem = c.Item;
          generating.Add(*piece, mtt, 1, c.Depth);
        }
    }
    UniteWhenCrossing(united, c);
  }
  if (merged) generating.Add(*united.Polygon, mtt, 1, fullHeight);
  generating.Commit();
}

// ---------------------------------------------------------------- builds kept
//
// One state of a design has its views' profiles built again and again: each manufacturing copy
// prepares the design's side views and builds its own, and the checks project the views again. A
// build reads nothing but a copy read from the design's writing, and draws from the generator of
// pseudo-random numbers (the circles' start angles). What it gave its target is kept with the
// writing, the design's kind, the view, the merged flag, the machine type and the generator's
// state before, and given again for the same ones, leaving the generator as the build left it. A
// build that drew nothing is given again whatever the generator's state: no value it could have
// drawn steered it. A run with TESSALINE_CHECK_MAP_AGREEMENT set builds every time all the same
// and fails where the kept outcome differs.

struct TBuildKey {
  std::shared_ptr<const std::vector<std::uint8_t>> Writing;
  std::size_t Hash = 0;
  std::type_index Kind = std::type_index(typeid(void));
  std::uint8_t View = 0;
  bool Merged = false;
  std::uint8_t Mtt = 0;
  std::uint32_t StateBefore = 0;
};

struct TKeptBuild {
  TBuildKey Key;
  TBuildOutcome Outcome;
  // Whether the build drew from the generator: else it is given for any state.
  bool Drew() const { return Outcome.StateAfter != Key.StateBefore; }
};

bool SameWriting(const TBuildKey& a, const TBuildKey& b) {
  return a.Hash == b.Hash && (a.Writing == b.Writing || *a.Writing == *b.Writing);
}

class CKeptBuilds {
public:
  std::shared_ptr<const TKeptBuild> Find(const TBuildKey& key) {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      const TKeptBuild& k = **it;
      if (k.Key.View != key.View || k.Key.Merged != key.Merged || k.Key.Mtt != key.Mtt || k.Key.Kind != key.Kind ||
          (k.Drew() && k.Key.StateBefore != key.StateBefore) || !SameWriting(k.Key, key))
        continue;
      std::shared_ptr<const TKeptBuild> found = *it;
      kept_.erase(it);
      kept_.push_back(found);
      return found;
    }
    return nullptr;
  }

  void Keep(TBuildKey key, TBuildOutcome outcome) {
    std::lock_guard<std::mutex> guard(lock_);
    // The builds of one design share its writing.
    for (const auto& k : kept_)
      if (SameWriting(k->Key, key)) {
        key.Writing = k->Key.Writing;
        break;
      }
    if (kept_.size() >= kKept) kept_.erase(kept_.begin());
    kept_.push_back(std::make_shared<const TKeptBuild>(TKeptBuild{std::move(key), std::move(outcome)}));
    while (kept_.size() > 1 && WritingBytes() > kKeptBytes) kept_.erase(kept_.begin());
  }

private:
  std::size_t WritingBytes() const {
    std::vector<const std::vector<std::uint8_t>*> seen;
    std::size_t bytes = 0;
    for (const auto& k : kept_) {
      const std::vector<std::uint8_t>* w = k->Key.Writing.get();
      if (std::find(seen.begin(), seen.end(), w) != seen.end()) continue;
      seen.push_back(w);
      bytes += w->size();
    }
    return bytes;
  }

  // The builds of a few states of the design: one check or pricing asks for a dozen or two, of
  // three or four writings.
  static constexpr std::size_t kKept = 32;
  static constexpr std::size_t kKeptBytes = std::size_t{64} << 20;
  std::mutex lock_;
  std::vector<std::shared_ptr<const TKeptBuild>> kept_;  // the last used last
};

CKeptBuilds& KeptBuilds() {
  static CKeptBuilds* builds = new CKeptBuilds();  // never freed: builds may run while the program exits
  return *builds;
}

void GiveAgain(const TKeptBuild& kept, CMachineDrawingContainer& target, std::uint8_t mtt) {
  if (kept.Outcome.Generated) {
    TGeneratingScope generating(target, nullptr);
    for (const TGeneratedPiece& piece : kept.Outcome.Pieces) generating.Add(piece, mtt);
    generating.Commit();
  }
  if (kept.Drew()) SetSolidRandomState(kept.Outcome.StateAfter);
}

void LogFailedBuild(std::uint8_t view, const std::exception& e) {
  try {
    AppendToExceptionLog("Profile regions of view " + std::to_string(view) + " not built: " + e.what());
  } catch (const std::exception&) {
    // A log that cannot be written must not turn a skipped build into a failure of the caller.
  }
}

}  // namespace

CGroup* AddPolygonAsGeneratedGroup(const CPolygon& polygon, CMachineDrawingContainer& view, std::uint8_t mtt,
                                   std::uint8_t heightMode, double heightValue, std::uint8_t generatedKind) {
  return AddGeneratedGroup(PieceOf(polygon, heightMode, heightValue), view, mtt, generatedKind);
}

void MakeViewProfileRegions(CCollectionDrawingContainer* design, std::uint8_t view, bool merged,
                            CMachineDrawingContainer* target) {
  if (design == nullptr || view > vBack) return;
  // Top and Bottom get only the merged outline.
  if (view <= vBottom && !merged) return;
  if (target == nullptr) target = GetMachineView(*design, view);
  if (target == nullptr) return;
  const std::uint8_t mtt = design->GetDesignMachineTool();
  try {
    // Asked outside every computation that owns a generator, the build draws from one of its own:
    // nothing kept hangs on the thread's generator, and the same design then gives the same
    // profile every time, which is kept.
    std::optional<TModelRandomScope> own;
    if (!InModelRandomScope()) own.emplace();
    TBuildKey key;
    try {
      TMemoryStream stream;
      design->SaveToStream(&stream, false);
      key.Writing = std::make_shared<const std::vector<std::uint8_t>>(stream.TakeBytes());
    } catch (const std::exception&) {
      // No copy, nothing to build from.
      return;
    }
    key.Hash = std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(key.Writing->data()), key.Writing->size()));
    key.Kind = std::type_index(typeid(*design));
    key.View = view;
    key.Merged = merged;
    key.Mtt = mtt;
    key.StateBefore = SolidRandomState();
    const std::shared_ptr<const TKeptBuild> kept = KeptBuilds().Find(key);
    if (kept != nullptr && !CMachineDrawingContainer::MapChecksOn()) {
      GiveAgain(*kept, *target, mtt);
      return;
    }
    TBuildOutcome outcome;
    {
      std::unique_ptr<CCollectionDrawingContainer> copy(design->CopyFromWriting(*key.Writing));
      if (copy != nullptr && copy->GetCount() >= 6) {
        RemoveCommentAndExportLines(copy.get());
        CMachineDrawingContainer* top = GetMachineView(*copy, vTop);
        CDrawingPrim* outline = top != nullptr ? top->GetDesignOutermostRegion() : nullptr;
        // Without the part's outline, or its thickness, there is nothing to project against.
        if (outline != nullptr && IsSet(outline->GetLineHeight())) {
          if (view <= vBottom) BuildTopOrBottom(*copy, view, outline, *target, mtt, outcome);
          else BuildSide(*copy, view, outline, merged, *target, mtt, outcome);
        }
      }
    }
    outcome.StateAfter = SolidRandomState();
    if (kept != nullptr) {
      // The same groups, and the generator moved as the kept build moved it (a build that drew
      // nothing may have been kept under another state).
      const bool drew = outcome.StateAfter != key.StateBefore;
      if (kept->Outcome.Generated != outcome.Generated || !(kept->Outcome.Pieces == outcome.Pieces) ||
          kept->Drew() != drew || (drew && kept->Outcome.StateAfter != outcome.StateAfter))
        AssertionFailed(FormatAssertionText("a kept profile build differs from the build", __FILE__, __LINE__));
    }
    if (kept == nullptr) KeptBuilds().Keep(std::move(key), std::move(outcome));
  } catch (const EAssertionFailed&) {
    throw;
  } catch (const std::exception& e) {
    LogFailedBuild(view, e);
  }
}

void InstallViewProfileBuilder() {
  SetViewProfileBuilder([](CCollectionDrawingContainer* design, std::uint8_t view, bool merged, bool,
                           CDrawingContainer* target, bool) {
    auto* machineTarget = dynamic_cast<CMachineDrawingContainer*>(target);
    // A plain view cannot hold machine lines.
    if (target != nullptr && machineTarget == nullptr) return;
    MakeViewProfileRegions(design, view, merged, machineTarget);
  });
}

void RemoveViewProfileBuilder() { SetViewProfileBuilder(nullptr); }
