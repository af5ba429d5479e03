#include "drawing/kernel/line_region.h"

#include <cmath>
#include <memory>
#include <utility>

#include "drawing/drawing_container.h"
#include "drawing/kernel/intersections.h"
#include "drawing/kernel/region_chain.h"
#include "drawing/kernel/view_edits.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"
#include "geometry/polygon.h"

#define FAIL_CHECK(text) AssertionFailed(FormatAssertionText(text, __FILE__, __LINE__))

namespace {

T2DPoint StartOf(CStraight* line) {
  T2DPoint p;
  line->GetKeyPoint(0, p.x, p.y);
  return p;
}

T2DPoint EndOf(CStraight* line) {
  T2DPoint p;
  line->GetKeyPoint(2, p.x, p.y);
  return p;
}

void SetEnds(CStraight* line, const T2DPoint& start, const T2DPoint& end) {
  line->SetKeyPoint(0, 0, start.x, start.y);
  line->SetKeyPoint(2, 0, end.x, end.y);
}

T2DPoint PointOf(const TIntersectPoint2DStruct& r) { return T2DPoint{r.X, r.Y}; }

double Distance(const T2DPoint& a, const T2DPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

void Erase(TIntersectionList& records, std::size_t i) {
  records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
}

void SortRecords(TIntersectionList& records) {
  if (records.size() > 1) SortIntersectionsAlongExtent(records.data(), static_cast<int>(records.size()));
}

void IntersectWithMembers(CStraight* line, CDrawingPrim* region, TIntersectionList& records,
                          bool keepEnds, bool tangents) {
  const int count = region->GetItemsCount();
  for (int i = 0; i < count; ++i) {
    bool overlap = false;
    IntersectPrimitives(line, region->GetItem(i), records, keepEnds, overlap, tangents, true);
  }
}

// The points where the infinite line through the straight meets the region's box grown by 1,
// the sides taken left, top, right, bottom; at most two distinct points.
int CrossBox(const T2DPoint& s, const T2DPoint& e, CDrawingPrim* region, T2DPoint points[2]) {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  region->GetBounds(minX, minY, maxX, maxY);
  minX -= 1.0;
  minY -= 1.0;
  maxX += 1.0;
  maxY += 1.0;
  const T2DPoint sides[4][2] = {{{minX, minY}, {minX, maxY}},
                                {{minX, maxY}, {maxX, maxY}},
                                {{maxX, maxY}, {maxX, minY}},
                                {{maxX, minY}, {minX, minY}}};
  const double dx = e.x - s.x, dy = e.y - s.y;
  int kept = 0;
  for (const auto& side : sides) {
    const double sx = side[1].x - side[0].x, sy = side[1].y - side[0].y;
    const double denominator = sx * dy - sy * dx;
    if (std::fabs(denominator) < 1e-12) continue;  // parallel to this side
    const double u = ((s.x - side[0].x) * dy - (s.y - side[0].y) * dx) / denominator;
    const T2DPoint p{side[0].x + u * sx, side[0].y + u * sy};
    const bool onSide = p.x >= std::min(side[0].x, side[1].x) - 0.0001 &&
                        p.x <= std::max(side[0].x, side[1].x) + 0.0001 &&
                        p.y >= std::min(side[0].y, side[1].y) - 0.0001 &&
                        p.y <= std::max(side[0].y, side[1].y) + 0.0001;
    if (!onSide) continue;
    if (kept == 1 && PointsCoincide(p.x, p.y, points[0].x, points[0].y)) continue;
    points[kept++] = p;
    if (kept == 2) break;
  }
  return kept;
}

// The index of the record nearest to the point (the first of equal ones).
int NearestRecord(const TIntersectionList& records, const T2DPoint& point) {
  int best = 0;
  for (std::size_t i = 1; i < records.size(); ++i)
    if (Distance(PointOf(records[i]), point) < Distance(PointOf(records[best]), point)) best = static_cast<int>(i);
  return best;
}

bool MidpointInside(CDrawingPrim* region, const TIntersectPoint2DStruct& a, const TIntersectPoint2DStruct& b) {
  bool touch = false;
  return region->GetPolygon()->ContainsPoint(static_cast<float>((a.X + b.X) / 2.0),
                                             static_cast<float>((a.Y + b.Y) / 2.0), touch, true);
}

// Moves whichever end of the line lies nearer to `from` onto `to`.
void MoveNearerEnd(CStraight* line, const T2DPoint& from, const T2DPoint& to) {
  const T2DPoint s = StartOf(line), e = EndOf(line);
  if (Distance(s, from) <= Distance(e, from)) line->SetKeyPoint(0, 0, to.x, to.y);
  else line->SetKeyPoint(2, 0, to.x, to.y);
}

// The extend mode on the working line; returns with the records of the last intersection.
void ExtendAcrossRegion(CStraight* working, CDrawingPrim* region, const T2DPoint& s0,
                        const T2DPoint& e0, const T2DPoint box[2], TIntersectionList& records,
                        bool tangents, bool trimToNearest) {
  // Keep the line's sense: it runs from the box point behind its start.
  const double dx = e0.x - s0.x, dy = e0.y - s0.y;
  auto along = [&](const T2DPoint& p) { return (p.x - s0.x) * dx + (p.y - s0.y) * dy; };
  if (along(box[0]) <= along(box[1])) SetEnds(working, box[0], box[1]);
  else SetEnds(working, box[1], box[0]);

  IntersectWithMembers(working, region, records, true, tangents);
  if (records.size() < 2) {
    SetEnds(working, s0, e0);  // nothing to run between: the line keeps its ends
    return;
  }
  SortRecords(records);
  if (records.size() > 2) {
    for (std::size_t i = 0; i + 1 < records.size();) {
      if (Distance(PointOf(records[i]), PointOf(records[i + 1])) < 0.0001) Erase(records, i);
      else ++i;
    }
  }
  if (records.size() > 2) {
    // A stretch between two crossings along which the line runs on a straight edge.
    const std::vector<CGraphic*> members = RegionMembers(region);
    for (std::size_t i = 0; i + 1 < records.size();) {
      const T2DPoint p = PointOf(records[i]), q = PointOf(records[i + 1]);
      bool alongEdge = false;
      for (CGraphic* member : members) {
        if (dynamic_cast<CStraight*>(member) == nullptr) continue;
        T2DPoint a, b;
        if (!CGraphic::GetDefinedEndPoint(member, 0, a) || !CGraphic::GetDefinedEndPoint(member, 1, b)) continue;
        const bool aOnPair = PointsCoincide(a.x, a.y, p.x, p.y) || PointsCoincide(a.x, a.y, q.x, q.y);
        const bool bOnPair = PointsCoincide(b.x, b.y, p.x, p.y) || PointsCoincide(b.x, b.y, q.x, q.y);
        if (aOnPair && bOnPair) alongEdge = true;
      }
      if (alongEdge) Erase(records, i);
      else ++i;
    }
  }

  const int count = static_cast<int>(records.size());
  if (!trimToNearest) {
    // From the first crossing to the last in their sorted order (along x, or along y for a
    // steep line), whichever way the line was drawn.
    SetEnds(working, PointOf(records.front()), PointOf(records.back()));
    return;
  }

  int a = NearestRecord(records, s0);
  int b = NearestRecord(records, e0);
  if (a == b) {
    if (count == 2) {
      a = 0;
      b = 1;
    } else if (a % 2 == 1) {
      b = a - 1;
    } else if (a + 1 < count) {
      b = a + 1;
    } else {
      // The last of an odd number of crossings has no partner: the line keeps its ends.
      SetEnds(working, s0, e0);
      return;
    }
  }
  SetEnds(working, PointOf(records[a]), PointOf(records[b]));
  records.clear();
  IntersectWithMembers(working, region, records, false, tangents);
  if (records.size() > 2) {
    SortRecords(records);
    const std::size_t n = records.size();
    // Where the outer stretch of the trimmed line lies outside the region, it is cut back to
    // the crossing before it.
    if (!MidpointInside(region, records[0], records[1]))
      MoveNearerEnd(working, PointOf(records[0]), PointOf(records[1]));
    if (!MidpointInside(region, records[n - 2], records[n - 1]))
      MoveNearerEnd(working, PointOf(records[n - 1]), PointOf(records[n - 2]));
  }
}

int BoundingBoxSign(CDrawingPrim* item, double x) {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  item->GetBounds(minX, minY, maxX, maxY);
  const double d = (minX + maxX) / 2.0 - x;
  return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

void Deduplicate(TIntersectionList& records, CStraight* line, const T2DPoint& start) {
  const bool vertical = std::fabs(line->DeltaX) <= 0.0001;
  for (std::size_t i = 0; i + 1 < records.size();) {
    TIntersectPoint2DStruct& r = records[i];
    const TIntersectPoint2DStruct& next = records[i + 1];
    if (!PointsCoincide(r, next)) {
      ++i;
      continue;
    }
    if (!vertical || r.AtEnd1 || r.Primitive2 == nullptr || next.Primitive2 == nullptr) {
      Erase(records, i);
      continue;
    }
    // A vertical line through a vertex: it crosses the outline there when the two members lie
    // on both sides of it, and only touches the vertex otherwise.
    const int product = BoundingBoxSign(r.Primitive2, start.x) * BoundingBoxSign(next.Primitive2, start.x);
    if (product == -1) {
      Erase(records, i);
    } else {
      Erase(records, i + 1);
      Erase(records, i);
    }
  }
}

}  // namespace

void SortIntersectionsByCoordinate(TIntersectPoint2DStruct* records, int first, int last, bool byY) {
  auto key = [byY](const TIntersectPoint2DStruct& r) { return byY ? r.Y : r.X; };
  while (first < last) {
    int i = first, j = last;
    const double pivot = key(records[(first + last) / 2]);
    while (i <= j) {
      while (key(records[i]) < pivot) ++i;
      while (key(records[j]) > pivot) --j;
      if (i <= j) {
        std::swap(records[i], records[j]);
        ++i;
        --j;
      }
    }
    // Recurse into the smaller side, loop over the larger.
    if (j - first < last - i) {
      SortIntersectionsByCoordinate(records, first, j, byY);
      first = i;
    } else {
      SortIntersectionsByCoordinate(records, i, last, byY);
      last = j;
    }
  }
}

void SortIntersectionsAlongExtent(TIntersectPoint2DStruct* records, int n) {
  if (n < 2) return;
  double minX = records[0].X, maxX = minX, minY = records[0].Y, maxY = minY;
  for (int i = 1; i < n; ++i) {
    minX = std::min(minX, records[i].X);
    maxX = std::max(maxX, records[i].X);
    minY = std::min(minY, records[i].Y);
    maxY = std::max(maxY, records[i].Y);
  }
  SortIntersectionsByCoordinate(records, 0, n - 1, maxY - minY >= maxX - minX);
}

int IntersectLineWithRegion(CDrawingPrim* testLine, CDrawingPrim* testRegion,
                            TIntersectionList& results, bool extend, bool dedupe, bool tangents,
                            bool trimToNearest, bool inPlace) {
  auto* line = dynamic_cast<CStraight*>(testLine);
  if (line == nullptr)
    FAIL_CHECK("TestLine != 0 && ( classident_or_successor( __classid(CStraight), ((TComponent*)TestLine)->ClassType() ) )");
  if (testRegion == nullptr)
    FAIL_CHECK("TestRegion && ( classident_or_successor( __classid(CDrawingPrim), ((TComponent*)TestRegion)->ClassType() ) )");

  const T2DPoint s0 = StartOf(line), e0 = EndOf(line);
  TIntersectionList records;

  if (!extend) {
    const ScopedIntersectionFlag tolerant(TolerantIntersectionFlag, true);
    IntersectWithMembers(line, testRegion, records, true, tangents);
  } else {
    T2DPoint box[2];
    if (CrossBox(s0, e0, testRegion, box) == 2) {
      std::unique_ptr<CStraight> scratch;
      CStraight* working = line;
      if (!inPlace) {
        scratch = std::make_unique<CStraight>(nullptr, -1);
        SetEnds(scratch.get(), s0, e0);
        working = scratch.get();
      }
      {
        const ScopedLineModification modification(inPlace ? line : nullptr);
        ExtendAcrossRegion(working, testRegion, s0, e0, box, records, tangents, trimToNearest);
      }
      // The scratch line goes with this call: its records speak of the test line.
      if (scratch)
        for (auto& r : records)
          if (r.Primitive1 == scratch.get()) r.Primitive1 = line;
    }
  }

  SortRecords(records);
  if (dedupe) Deduplicate(records, line, s0);
  results.insert(results.end(), records.begin(), records.end());
  return static_cast<int>(records.size());
}

int IntersectLineWithViewRegions(CDrawingPrim* testLine, TIntersectionList& results, bool dedupe,
                                 bool tangents) {
  auto* view = dynamic_cast<CDrawingContainer*>(testLine != nullptr ? testLine->GetParent() : nullptr);
  if (view == nullptr) return 0;
  int total = 0;
  auto cross = [&](CDrawingPrim* item) {
    if (item == testLine || !IsRegionClosed(item)) return;
    total += IntersectLineWithRegion(testLine, item, results, false, dedupe, tangents, true, true);
  };
  for (int i = 0; i < view->GetGraphObjCount(); ++i) cross(view->GetGraphObj(i));
  for (int i = 0; i < view->GetGroupObjCount(); ++i) cross(view->GetGroupObj(i));
  return total;
}
