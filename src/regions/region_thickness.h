// How thin a closed region is: the width at its narrowest place, and the largest circle that
// fits inside an outline and clear of its holes. Both work on the outline polygon of the
// region's drawing item (about a hundred points, at least five per line) and on the Voronoi
// diagram of its points (voronoi.h), in mm.
//
// Each call makes and frees its own polygons and diagram; nothing is shared, so calls may run
// on several threads at once.
#pragma once

#include <cfloat>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "geometry/point.h"

class CDrawingPrim;
class CPolygon;
class CVoronoiDiagram;
struct TVoronoiVertex;

// The narrowest width of a closed region: a group of lines, or a single closed circle or
// spline. At every concave vertex of the outline, the shortest chord to a point across the
// region (one whose Voronoi branch with the vertex crosses the chord, or another concave
// vertex), whose crossing with that branch lies inside; without any, twice the radius of the
// largest inscribed circle. place receives where the width was found.
// A region that is no closed outline, or where no width is found, is not measured: FLT_MAX
// comes back, measured is cleared and place is left alone. Callers test measured (or FLT_MAX)
// before they compare the width with a limit.
double CalcRegionThickness(CDrawingPrim* region, T2DCoordDef* place = nullptr, bool* measured = nullptr);

// The thickness of many regions where several have the same shape in different places (a
// pattern of holes): each shape is measured once and its narrowest place moved to each copy.
// Shapes are the same when their outline points, taken from the first, agree within 0.00001 mm
// in the same order; the widths of such copies differ by less than that.
class CRegionThicknessMemo {
public:
  // As CalcRegionThickness.
  double Measure(CDrawingPrim* region, T2DCoordDef* place = nullptr, bool* measured = nullptr);

private:
  struct TShape {
    double Thickness;
    bool Measured;
    T2DCoordDef Place;  // from the outline's first point
  };
  std::unordered_map<std::string, TShape> Shapes;
};

// The largest circle inside the outer region that keeps clear of the holes (none: holes null).
// False when an outline cannot be made or no circle is found: diameter is then 0 and centre is
// left alone.
bool CalcMaxInscribedDiameter(CDrawingPrim* outer, const std::vector<CDrawingPrim*>* holes, T2DCoordDef& centre,
                              double& diameter);

// ----- The steps, each usable on its own -----

// Hole polygons of an inscribed-circle search.
using TPolygonList = std::vector<std::unique_ptr<CPolygon>>;

// A concave vertex of the outline with its two neighbours on each side (cyclic), all pointers
// into the same point array.
struct TConcaveVertex {
  const T2DCoordDef* BeforePrevPoint = nullptr;
  const T2DCoordDef* PrevPoint = nullptr;
  const T2DCoordDef* VertexPoint = nullptr;
  const T2DCoordDef* NextPoint = nullptr;
  const T2DCoordDef* AfterNextPoint = nullptr;
};

// Builds the region's outline polygon with the thickness's approximation (divisor 100, at
// least 5 segments per line) and appends a pointer to each of its points to points. clockwise
// (when given) receives the outline's orientation. False when the item is no closed outline
// of at least three points.
bool ConvertRegionToPolygon(CDrawingPrim* region, std::vector<const T2DCoordDef*>& points, bool* clockwise,
                            CPolygon& polygon);
// Whether the turn prev -> vertex -> next bends against the outline's orientation (by more
// than 0.001 in the cross product).
bool IsConcaveVertex(bool clockwise, const T2DCoordDef& prev, const T2DCoordDef& vertex, const T2DCoordDef& next);
// The concave vertices in point order; none for an outline of fewer than 6 points.
std::vector<TConcaveVertex> FindConcaveVertices(bool clockwise, const std::vector<const T2DCoordDef*>& points);
// The width at one concave vertex (see CalcRegionThickness). concavePoints holds the vertex
// points of all concave vertices. True when some branch faced a point across the region;
// width may still be FLT_MAX when no crossing lay inside. Chords of `below` or longer are
// passed over (a caller that already has a narrower width saves the point tests).
bool MeasureWidthAtConcaveVertex(const CPolygon& polygon, CVoronoiDiagram& diagram, const TConcaveVertex& vertex,
                                 const std::unordered_set<const T2DCoordDef*>& concavePoints, double& width,
                                 T2DCoordDef& point, double below = FLT_MAX);
// The radius of the largest empty circle about a Voronoi vertex (its centre in double): the
// distance to its first site, or less where an outline edge at one of its sites passes nearer
// (the foot of the perpendicular on the edge). A vertex that took in the events of points
// cocircular but for rounding gives the largest of the clearances about their centres; at
// receives the centre it was found about.
double GetVertexClearance(const TVoronoiVertex& vertex, const CPolygon& outer, const TPolygonList* holes,
                          T2DCoordDef* at = nullptr);
// Inside the outer outline and in no hole; a point on any outline is not inside.
bool IsInsideRegionPolygons(const T2DCoordDef& point, const CPolygon& outer, const TPolygonList* holes);
// The Voronoi vertex inside the region with the largest clearance (the first made, among
// equals), and the centre of that clearance. False, with radius 0 and centre untouched, when
// none lies inside.
bool FindMaxInscribedCircle(const CPolygon& outer, const TPolygonList* holes, const CVoronoiDiagram& diagram,
                            double& radius, T2DCoordDef& centre);
