#include "regions/region_thickness.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>

#include "drawing/drawing_prim.h"
#include "drawing/kernel/polygon_from_items.h"
#include "foundation/assertion.h"
#include "geometry/distances.h"
#include "geometry/intersect.h"
#include "geometry/polygon.h"
#include "geometry/polygon_relations.h"
#include "regions/voronoi.h"

namespace {

constexpr std::int32_t kApproximationDivisor = 100;
constexpr std::int32_t kMinSegmentsPerLine = 5;
constexpr double kConcavity = 0.001;
constexpr std::int8_t pcpAllOk = 0;  // the outline conversion's "built"

double Distance(const T2DCoordDef& a, const T2DCoordDef& b) {
  const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// From a centre in double: rounded to floats, a centre a few thousand mm out moves by a few
// ten-thousandths, and the clearance with it.
double Distance(double x, double y, const T2DCoordDef& b) {
  const double dx = x - b.x, dy = y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// The centres of a vertex: its own, then those of the events merged into it.
template <class F>
void ForEachCentre(const TVoronoiVertex& vertex, F&& f) {
  f(vertex.CentreX, vertex.CentreY);
  for (const auto& [x, y] : vertex.MergedCentres) f(x, y);
}

// The index of the point in the polygon's array when it is one of its elements.
bool IndexInPolygon(const CPolygon& polygon, const T2DCoordDef* point, std::int32_t& index) {
  if (polygon.PointCount <= 0) return false;
  const T2DCoordDef* first = polygon.Points.data();
  const std::less<const T2DCoordDef*> before;
  if (before(point, first) || !before(point, first + polygon.PointCount)) return false;
  index = static_cast<std::int32_t>(point - first);
  return true;
}

}  // namespace

bool ConvertRegionToPolygon(CDrawingPrim* region, std::vector<const T2DCoordDef*>& points, bool* clockwise,
                            CPolygon& polygon) {
  polygon.SegmentTarget = kApproximationDivisor;
  polygon.MinSegments = kMinSegmentsPerLine;
  // An open or crossing outline cannot be measured; the caller reports it as such.
  if (BuildFromGroup(polygon, region, true) != pcpAllOk || polygon.PointCount < 3) return false;
  if (clockwise) *clockwise = polygon.Clockwise;
  points.reserve(points.size() + static_cast<std::size_t>(polygon.PointCount));
  for (std::int32_t i = 0; i < polygon.PointCount; ++i) points.push_back(&polygon.Points[i]);
  return true;
}

bool IsConcaveVertex(bool clockwise, const T2DCoordDef& prev, const T2DCoordDef& vertex, const T2DCoordDef& next) {
  const double d = (static_cast<double>(next.x) - prev.x) * (static_cast<double>(vertex.y) - prev.y) -
                   (static_cast<double>(next.y) - prev.y) * (static_cast<double>(vertex.x) - prev.x);
  return clockwise ? d < -kConcavity : d > kConcavity;
}

std::vector<TConcaveVertex> FindConcaveVertices(bool clockwise, const std::vector<const T2DCoordDef*>& points) {
  std::vector<TConcaveVertex> result;
  const std::size_t n = points.size();
  if (n < 6) return result;
  auto at = [&](std::size_t i, int step) { return points[(i + n + step) % n]; };
  for (std::size_t i = 0; i < n; ++i) {
    if (!IsConcaveVertex(clockwise, *at(i, -1), *points[i], *at(i, 1))) continue;
    result.push_back(TConcaveVertex{at(i, -2), at(i, -1), points[i], at(i, 1), at(i, 2)});
  }
  return result;
}

bool IsInsideRegionPolygons(const T2DCoordDef& point, const CPolygon& outer, const TPolygonList* holes) {
  // The outlines are asked about many points (the concave vertices' crossings, the Voronoi
  // vertices): their prepared forms are kept with them.
  bool touch = false;
  if (!outer.GetPrepared().ContainsPoint(point.x, point.y, touch, false)) return false;
  if (holes) {
    for (const auto& hole : *holes)
      if (hole->GetPrepared().ContainsPoint(point.x, point.y, touch, true)) return false;
  }
  return true;
}

namespace {

// The inside test of IsInsideRegionPolygons for a search that asks about a few points only: the
// outlines are gone over once per point until more than a handful were asked, and prepared after
// that (or when they already are). The answers are the prepared form's.
constexpr int kPlainInsideTests = 8;

bool IsInsideForFewPoints(const T2DCoordDef& point, const CPolygon& outer, const TPolygonList* holes, int& asked) {
  if (++asked > kPlainInsideTests) return IsInsideRegionPolygons(point, outer, holes);
  bool touch = false;
  auto contains = [&](const CPolygon& polygon, bool boundaryInside) {
    return polygon.HasPrepared() ? polygon.GetPrepared().ContainsPoint(point.x, point.y, touch, boundaryInside)
                                 : polygon.ContainsPoint(point.x, point.y, touch, boundaryInside);
  };
  if (!contains(outer, false)) return false;
  if (holes) {
    for (const auto& hole : *holes)
      if (contains(*hole, true)) return false;
  }
  return true;
}

}  // namespace

bool MeasureWidthAtConcaveVertex(const CPolygon& polygon, CVoronoiDiagram& diagram, const TConcaveVertex& vertex,
                                 const std::unordered_set<const T2DCoordDef*>& concavePoints, double& width,
                                 T2DCoordDef& point, double below) {
  TContourPoint* site = diagram.FindContourPoint(vertex.VertexPoint);
  diagram.BuildSiteBranches(site);
  width = FLT_MAX;
  bool found = false;
  const T2DCoordDef& s = *site->Coord;
  for (TVoronoiBranch* Branch : site->Branches) {
    ZASSERT_TEXT(Branch != nullptr, "Branch != NULL");
    const TContourPoint* other = Branch->ContourPoints[0] == site ? Branch->ContourPoints[1] : Branch->ContourPoints[0];
    if (!Branch->Vertices[1]) continue;  // open
    const T2DCoordDef* o = other->Coord;
    // A neighbour repeated in the outline shares its site with the first point at its place.
    auto is = [o](const T2DCoordDef* p) { return o == p || (o->x == p->x && o->y == p->y); };
    if (is(vertex.PrevPoint) || is(vertex.NextPoint) || is(vertex.BeforePrevPoint) || is(vertex.AfterNextPoint))
      continue;
    const TVoronoiVertex& v0 = *Branch->Vertices[0];
    const TVoronoiVertex& v1 = *Branch->Vertices[1];
    const float edge[4] = {v0.x, v0.y, v1.x, v1.y};
    const float chord[4] = {s.x, s.y, o->x, o->y};
    bool flags[4] = {};
    T2DCoordDef crossing{FLT_MAX, FLT_MAX};
    const bool crosses = SegmentsIntersectionDet(flags, edge, chord, crossing.x, crossing.y);
    const bool otherConcave = concavePoints.count(o) > 0;
    if (!crosses && !otherConcave) continue;
    found = true;
    const double d = Distance(s, *o);
    if (d < width && d < below && IsInsideRegionPolygons(crossing, polygon, nullptr)) {
      width = d;
      point = crossing;
    }
  }
  return found;
}

namespace {

// GetVertexClearance for a search that only wants clearances of `floor` or more: a centre nearer
// than that to the first site, or an edge nearer than that, ends its centre's measure (a
// clearance below floor comes back as some value below floor, or -1).
double VertexClearanceFrom(const TVoronoiVertex& vertex, const CPolygon& outer, const TPolygonList* holes,
                           T2DCoordDef* at, double floor) {
  ZASSERT_TEXT(!vertex.ContourPoints.empty() && vertex.ContourPoints[0] != nullptr, "ContourPoints[0] != NULL");
  // The edges at the vertex's sites, found once for all its centres (in a list the thread keeps).
  thread_local std::vector<TSegment2D> edges;
  edges.clear();
  for (const TContourPoint* site : vertex.ContourPoints) {
    const CPolygon* owner = nullptr;
    std::int32_t index = 0;
    if (IndexInPolygon(outer, site->Coord, index)) {
      owner = &outer;
    } else if (holes) {
      for (const auto& hole : *holes) {
        if (IndexInPolygon(*hole, site->Coord, index)) {
          owner = hole.get();
          break;
        }
      }
    }
    if (!owner) continue;
    const std::int32_t n = owner->PointCount;
    const T2DCoordDef& p = owner->Points[index];
    for (const T2DCoordDef* q : {&owner->Points[(index + n - 1) % n], &owner->Points[(index + 1) % n]})
      edges.push_back(TSegment2D{{p.x, p.y}, {q->x, q->y}});
  }
  double best = -1.0;
  ForEachCentre(vertex, [&](double x, double y) {
    double m = Distance(x, y, *vertex.ContourPoints[0]->Coord);
    for (std::size_t e = 0; e < edges.size() && !(m < floor); ++e) {
      const TSegment2D& edge = edges[e];
      const TSegment2D perpendicular = PerpendicularFromPoint(edge, nullptr, x, y);
      if (IsPointOnSegment(edge, perpendicular.Start.x, perpendicular.Start.y)) m = std::min(m, perpendicular.Length());
    }
    if (m > best) {
      best = m;
      if (at) *at = T2DCoordDef{static_cast<float>(x), static_cast<float>(y)};
    }
  });
  return best;
}

}  // namespace

double GetVertexClearance(const TVoronoiVertex& vertex, const CPolygon& outer, const TPolygonList* holes,
                          T2DCoordDef* at) {
  return VertexClearanceFrom(vertex, outer, holes, at, -DBL_MAX);
}

bool FindMaxInscribedCircle(const CPolygon& outer, const TPolygonList* holes, const CVoronoiDiagram& diagram,
                            double& radius, T2DCoordDef& centre) {
  radius = 0.0;
  // The vertex with the largest clearance that lies inside, the first made among equals. A
  // clearance never exceeds the distance to the vertex's first site, so candidates are taken
  // by that bound from the largest down, and the search ends once the bound falls below the
  // best clearance found: few clearances and point tests are worked out.
  const std::size_t n = diagram.Vertices.size();
  std::vector<std::pair<double, std::size_t>> bounds;
  bounds.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TVoronoiVertex& vertex = *diagram.Vertices[i];
    ZASSERT_TEXT(!vertex.ContourPoints.empty() && vertex.ContourPoints[0] != nullptr, "ContourPoints[0] != NULL");
    double bound = 0.0;
    ForEachCentre(vertex, [&](double x, double y) { bound = std::max(bound, Distance(x, y, *vertex.ContourPoints[0]->Coord)); });
    bounds.emplace_back(bound, i);
  }
  std::sort(bounds.begin(), bounds.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  double best = 0.0;
  std::size_t bestIndex = n;
  T2DCoordDef bestAt{};
  int asked = 0;
  for (const auto& [bound, i] : bounds) {
    if (bound < best) break;
    T2DCoordDef at{};
    // A clearance below the best is passed over, so it need not be measured to the end.
    const double clearance = VertexClearanceFrom(*diagram.Vertices[i], outer, holes, &at, best);
    if (clearance <= 0.0 || clearance < best || (clearance == best && i > bestIndex)) continue;
    if (!IsInsideForFewPoints(at, outer, holes, asked)) continue;
    best = clearance;
    bestIndex = i;
    bestAt = at;
  }
  if (bestIndex == n) return false;
  radius = best;
  centre = bestAt;
  return true;
}

namespace {

// A diagram and its creator kept by the thread: measuring outline after outline reuses their
// objects and lists. A measurement begun while another runs on the thread gets its own pair.
class CVoronoiWorkspace {
public:
  CVoronoiWorkspace() {
    if (!Shared().Busy) {
      Pair = &Shared();
      Pair->Busy = true;
    } else {
      Own = std::make_unique<TPair>();
      Pair = Own.get();
    }
  }
  ~CVoronoiWorkspace() {
    // The sites point into the caller's polygon, which is about to go.
    Pair->Creator.Clear();
    if (!Own) Pair->Busy = false;
  }
  CVoronoiWorkspace(const CVoronoiWorkspace&) = delete;
  CVoronoiWorkspace& operator=(const CVoronoiWorkspace&) = delete;
  CVoronoiDiagram& Diagram() { return Pair->Diagram; }
  CVoronoiDiagramCreator& Creator() { return Pair->Creator; }

private:
  struct TPair {
    // The creator goes first when the pair goes: it empties the diagram.
    CVoronoiDiagram Diagram;
    CVoronoiDiagramCreator Creator;
    bool Busy = false;
  };
  static TPair& Shared() {
    thread_local TPair pair;
    return pair;
  }
  TPair* Pair = nullptr;
  std::unique_ptr<TPair> Own;
};

// The width of the region's outline polygon, already made from it (points into it).
double PolygonThickness(CDrawingPrim* region, const CPolygon& polygon, const std::vector<const T2DCoordDef*>& points,
                        bool clockwise, T2DCoordDef* place, bool* measured) {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  region->GetBounds(minX, minY, maxX, maxY);
  CVoronoiWorkspace workspace;
  CVoronoiDiagram& diagram = workspace.Diagram();
  workspace.Creator().Build(points, &diagram, minX, minY, maxX, maxY);

  const std::vector<TConcaveVertex> concave = FindConcaveVertices(clockwise, points);
  std::unordered_set<const T2DCoordDef*> concavePoints;
  // By their sites' points: a concave vertex repeated in the outline is found under its site.
  for (const TConcaveVertex& v : concave) concavePoints.insert(diagram.FindContourPoint(v.VertexPoint)->Coord);
  double best = FLT_MAX;
  T2DCoordDef at{FLT_MAX, FLT_MAX};
  for (const TConcaveVertex& v : concave) {
    double width = FLT_MAX;
    T2DCoordDef point{FLT_MAX, FLT_MAX};
    if (MeasureWidthAtConcaveVertex(polygon, diagram, v, concavePoints, width, point, best) && width < best) {
      best = width;
      at = point;
    }
  }
  if (best == FLT_MAX) {
    double radius = 0.0;
    if (!FindMaxInscribedCircle(polygon, nullptr, diagram, radius, at)) return FLT_MAX;
    best = 2.0 * radius;
  }
  if (place) *place = at;
  if (measured) *measured = true;
  return best;
}

// The shape of an outline wherever it lies: its points from the first, in steps of 0.00001 mm.
std::string ShapeKey(const CPolygon& polygon) {
  std::string key;
  key.reserve(static_cast<std::size_t>(polygon.PointCount) * 2 * sizeof(std::int64_t));
  const T2DCoordDef& first = polygon.Points[0];
  for (std::int32_t i = 1; i < polygon.PointCount; ++i) {
    const T2DCoordDef& p = polygon.Points[static_cast<std::size_t>(i)];
    for (const double d : {static_cast<double>(p.x) - first.x, static_cast<double>(p.y) - first.y}) {
      const std::int64_t step = std::llround(d * 1e5);
      key.append(reinterpret_cast<const char*>(&step), sizeof step);
    }
  }
  return key;
}

}  // namespace

double CalcRegionThickness(CDrawingPrim* region, T2DCoordDef* place, bool* measured) {
  if (measured) *measured = false;
  CPolygon polygon;
  std::vector<const T2DCoordDef*> points;
  bool clockwise = false;
  if (!region || !ConvertRegionToPolygon(region, points, &clockwise, polygon)) return FLT_MAX;
  return PolygonThickness(region, polygon, points, clockwise, place, measured);
}

double CRegionThicknessMemo::Measure(CDrawingPrim* region, T2DCoordDef* place, bool* measured) {
  if (measured) *measured = false;
  CPolygon polygon;
  std::vector<const T2DCoordDef*> points;
  bool clockwise = false;
  if (!region || !ConvertRegionToPolygon(region, points, &clockwise, polygon)) return FLT_MAX;
  const T2DCoordDef origin = polygon.Points[0];
  std::string key = ShapeKey(polygon);
  auto found = Shapes.find(key);
  if (found == Shapes.end()) {
    TShape shape{FLT_MAX, false, {FLT_MAX, FLT_MAX}};
    T2DCoordDef at{FLT_MAX, FLT_MAX};
    shape.Thickness = PolygonThickness(region, polygon, points, clockwise, &at, &shape.Measured);
    if (shape.Measured) shape.Place = T2DCoordDef{at.x - origin.x, at.y - origin.y};
    found = Shapes.emplace(std::move(key), shape).first;
  }
  const TShape& shape = found->second;
  if (!shape.Measured) return FLT_MAX;
  if (place) *place = T2DCoordDef{shape.Place.x + origin.x, shape.Place.y + origin.y};
  if (measured) *measured = true;
  return shape.Thickness;
}

bool CalcMaxInscribedDiameter(CDrawingPrim* outer, const std::vector<CDrawingPrim*>* holes, T2DCoordDef& centre,
                              double& diameter) {
  diameter = 0.0;
  if (!outer) return false;
  CPolygon outline;
  std::vector<const T2DCoordDef*> points;
  if (!ConvertRegionToPolygon(outer, points, nullptr, outline)) return false;
  TPolygonList holePolygons;
  if (holes) {
    for (CDrawingPrim* hole : *holes) {
      auto polygon = std::make_unique<CPolygon>();
      if (!hole || !ConvertRegionToPolygon(hole, points, nullptr, *polygon)) return false;
      holePolygons.push_back(std::move(polygon));
    }
  }
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  outer->GetBounds(minX, minY, maxX, maxY);
  CVoronoiWorkspace workspace;
  workspace.Creator().Build(points, &workspace.Diagram(), minX, minY, maxX, maxY);
  double radius = 0.0;
  if (!FindMaxInscribedCircle(outline, holes ? &holePolygons : nullptr, workspace.Diagram(), radius, centre)) return false;
  diameter = 2.0 * radius;
  return true;
}
