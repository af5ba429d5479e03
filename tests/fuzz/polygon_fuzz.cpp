// Polygon records (a point count, float points, the reversed byte and the placement matrix),
// as the editor's arrow symbol and saved faces are read. A refused record leaves the polygon as
// it was; an accepted one answers the polygon's questions.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/streams.h"
#include "fuzz_support.h"
#include "geometry/hull.h"
#include "geometry/polygon.h"
#include "geometry/polygon_inset.h"
#include "geometry/polygon_relations.h"

namespace {

// Expects an empty polygon: the third argument counts up from 0, so the corners run (0,0),
// (size,0), (size,size), (0,size).
void MakeSquare(CPolygon& p, float size) {
  p.InsertPoint(0, 0, 0);
  p.InsertPoint(size, 0, 1);
  p.InsertPoint(size, size, 2);
  p.InsertPoint(0, size, 3);
}

// Coordinates and placement are compared as bytes, not as numbers, so a NaN taken from a record
// equals its own copy, while 0 and -0 differ. The counts are compared first, which keeps the loop
// inside both point arrays.
bool SamePoints(const CPolygon& a, const CPolygon& b) {
  if (a.PointCount != b.PointCount || a.Reversed != b.Reversed) return false;
  if (std::memcmp(&a.Placement, &b.Placement, sizeof a.Placement) != 0) return false;
  for (int i = 0; i < a.PointCount; ++i)
    if (std::memcmp(&a.Points[i], &b.Points[i], sizeof(T2DCoordDef)) != 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CPolygon polygon;
  MakeSquare(polygon, 3.0f);
  // Taken before the read, which works on the polygon in place; starting from four points makes a
  // refused read that emptied or partly filled it show up.
  const CPolygon before(polygon);
  TMemoryStream in(std::vector<std::uint8_t>(data, data + size));
  if (!fuzz::ReadsOrRefuses([&] { polygon.LoadFromStream(in); }, "polygon record")) {
    FUZZ_CHECK(SamePoints(polygon, before), "a refused polygon record changed the polygon");
    return 0;
  }
  CPolygon square;
  MakeSquare(square, 10.0f);
  square.UpdateProperties();
  // Most answers are dropped, as the input's true geometry is unknown; what counts is that the
  // calls finish.
  fuzz::MustWork(
      [&] {
        polygon.UpdateProperties();
        polygon.GetCentroid();
        polygon.RefreshBounds();
        T2DCoordDef lo{}, hi{};
        polygon.GetBounds(lo, hi);
        bool touch = false;
        polygon.ContainsPoint(0.5f, 0.5f, touch, true);
        polygon.IsSelfIntersecting();
        polygon.LiesOnOneSideOfLine(0, 0, 1, 1);
        // An accepted record may hold no points, and then there is no nearest one to ask for.
        if (polygon.PointCount > 0) polygon.FindNearestPoint(1.0f, 2.0f);
        std::vector<TPolygonCrossing> crossings;
        // Asked both ways round, once collecting the crossings and once with no list to fill.
        square.GetRelation(polygon, &crossings, false, true);
        polygon.GetRelation(square, nullptr, false, false);
        CConvexHull hull(polygon);
        hull.GetMinimalRectangle();
        // The copy is compared before it is thinned out, and the polygon keeps its count as the
        // upper limit for the check after.
        CPolygon copy(polygon);
        FUZZ_CHECK(SamePoints(copy, polygon), "a copy differs from its polygon");
        copy.RemoveRedundantPoints();
        FUZZ_CHECK(copy.PointCount <= polygon.PointCount, "removing points added some");
        InsetPolygon(copy, 0.5);
      },
      "polygon queries");
  return 0;
}
