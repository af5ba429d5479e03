/*
 * Measures drawing items against lines and boxes, and turns or moves groups within their view. The
 * measuring functions work on the outline polygon, on turned copies of coordinates or on crossing
 * records, and leave the item as it is. The two functions that move a group clear share a guard
 * object, which makes the group the view's selection, tests that selection against the remaining
 * primitives and gives the old selection back at the end.
 */
#include "drawing/kernel/placement.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/intersections.h"
#include "drawing/kernel/line_region.h"
#include "drawing/kernel/region_chain.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "geometry/bezier.h"
#include "geometry/min_area_rotation.h"
#include "geometry/polygon.h"
#include "geometry/transform_matrix.h"

namespace {

// Starts inside out, so the first point added sets all four limits and Empty() holds until then.
struct Box {
  double MinX = DBL_MAX, MinY = DBL_MAX, MaxX = -DBL_MAX, MaxY = -DBL_MAX;
  void Add(double x, double y) {
    MinX = std::min(MinX, x);
    MinY = std::min(MinY, y);
    MaxX = std::max(MaxX, x);
    MaxY = std::max(MaxY, y);
  }
  bool Empty() const { return MinX > MaxX; }
};

// Adds a line turned by angle about (cx, cy) to the box, with its exact extent.
void AddTurnedLine(CGraphic* line, double angle, double cx, double cy, Box& box) {
  const double c = std::cos(angle), s = std::sin(angle);
  auto turn = [&](double x, double y) {
    return T2DPoint{cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c};
  };
  // The exact type is compared, so a class derived from the circle, arc or spline falls through to
  // the later branches.
  const std::type_info& type = typeid(*line);
  if (type == typeid(CCircle) || type == typeid(CArc)) {
    auto* circular = static_cast<CCircular*>(line);
    const T2DPoint centre = turn(circular->PositionX, circular->PositionY);
    const double r = circular->Radius;
    double start = 0.0, sweep = kTwoPi;
    if (type == typeid(CArc)) {
      start = static_cast<CArc*>(line)->StartAngle + angle;
      sweep = static_cast<CArc*>(line)->DeltaAngle;
      box.Add(centre.x + r * std::cos(start), centre.y + r * std::sin(start));
      box.Add(centre.x + r * std::cos(start + sweep), centre.y + r * std::sin(start + sweep));
    }
    // An arc reaches its extremes at its ends or where it passes 0, 90, 180 or 270 degrees. For
    // radius 10 from 0 over 180 degrees, the ends give x from -10 to 10 and the 90 degree point
    // adds the height of 10.
    for (int q = 0; q < 4; ++q) {
      const double a = q * kPi / 2;
      if (sweep >= kTwoPi || AngleInRangeExact(a, start, sweep, 0.0))
        box.Add(centre.x + r * std::cos(a), centre.y + r * std::sin(a));
    }
    return;
  }
  if (type == typeid(CSpline)) {
    auto* spline = static_cast<CSpline*>(line);
    TBezierCurve curve;
    // Turning the control points turns the whole Bezier curve, so the bounds taken afterwards are
    // those of the turned curve and not of a turned box.
    for (int i = 0; i < 4; ++i) curve.P[i] = turn(spline->PositionX + spline->PX[i], spline->PositionY + spline->PY[i]);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    BezierBounds(curve, minX, minY, maxX, maxY);
    box.Add(minX, minY);
    box.Add(maxX, maxY);
    return;
  }
  T2DPoint a, b;
  if (dynamic_cast<CStraight*>(line) != nullptr && CGraphic::GetDefinedEndPoint(line, 0, a) &&
      CGraphic::GetDefinedEndPoint(line, 1, b)) {
    const T2DPoint ta = turn(a.x, a.y), tb = turn(b.x, b.y);
    box.Add(ta.x, ta.y);
    box.Add(tb.x, tb.y);
    return;
  }
  // Any other line (a text): the corners of its box.
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  line->GetBounds(minX, minY, maxX, maxY);
  // The result encloses the turned line but can be larger than its true extent, since the corners
  // of the box need not lie on the line.
  for (const T2DPoint& p : {T2DPoint{minX, minY}, T2DPoint{maxX, minY}, T2DPoint{maxX, maxY}, T2DPoint{minX, maxY}}) {
    const T2DPoint t = turn(p.x, p.y);
    box.Add(t.x, t.y);
  }
}

}  // namespace

bool FarthestPolygonPointFromLine(CDrawingPrim* item, double x0, double y0, double x1, double y1,
                                  float& distance, bool nearer, float foot[2], float point[2]) {
  CPolygon* polygon = item->GetPolygon();
  if (polygon->PointCount < 1) return false;
  const double theta = VectorAngle(x1 - x0, y1 - y0);
  // The line onto the y axis: a point's x is then its signed distance, positive on the right.
  TTransformMatrix toLine, fromLine;
  TTransformMatrix::Rotate(toLine, NormalizeAngle(kPi / 2 - theta), 0);
  TTransformMatrix::Translate(toLine, -x0, -y0, 0.0);
  TTransformMatrix::Invert(toLine, fromLine);

  auto along = [&](int i, double& x, double& y) {
    double z = 0.0;
    TTransformMatrix::TransformPoint(toLine, polygon->Points[i].x, polygon->Points[i].y, 0.0, x, y, z);
  };
  // Point 0 seeds both sides whatever its sign; the first point really lying on a side replaces a
  // seed of the wrong sign. With x values 4, -1 and 7, pos ends at 7 and neg at -1, so nearer
  // picks the point at distance 1 and otherwise the one at 7.
  double x = 0, y = 0;
  along(0, x, y);
  double pos = x, neg = x, posY = y, negY = y;
  int posIndex = 0, negIndex = 0;
  for (int i = polygon->PointCount - 1; i >= 1; --i) {
    along(i, x, y);
    if (x >= 0) {
      if (pos < 0 || x > pos) {
        pos = x;
        posY = y;
        posIndex = i;
      }
    } else if (neg > 0 || x < neg) {
      neg = x;
      negY = y;
      negIndex = i;
    }
  }
  // A seed still on the wrong side, or on the line, means that no point lies strictly on that
  // side. The output arguments are left untouched.
  if (neg >= 0 || pos <= 0) return false;

  // At equal distances both comparisons fail and the left side is taken.
  const bool choosePos = nearer ? std::fabs(pos) < std::fabs(neg) : std::fabs(pos) > std::fabs(neg);
  const double chosen = choosePos ? pos : neg;
  const double chosenY = choosePos ? posY : negY;
  const int index = choosePos ? posIndex : negIndex;
  distance = static_cast<float>(std::fabs(chosen));
  point[0] = polygon->Points[index].x;
  point[1] = polygon->Points[index].y;
  float z = 0.0f;
  // In the line's frame the foot has x 0 and the point's own y. It lies on the infinite line, so
  // it may fall beyond the two given points.
  TransformPoint3D(fromLine, 0.0, chosenY, 0.0, foot[0], foot[1], z);
  return true;
}

int ArcTangentSegmentCount(CArc* arc, double d) {
  return ArcTangentSegmentCount(arc->Radius, arc->DeltaAngle, d);
}

int CircleTangentSegmentCount(CCircle* circle, double d) {
  return CircleTangentSegmentCount(circle->Radius, d);
}

double MinimumAreaRotation(CDrawingPrim* item, double& width, double& height) {
  // These values remain when the item has no members to measure, and the angle returned is then 0.
  width = height = DBL_MAX;
  const std::vector<CGraphic*> lines = RegionMembers(item);
  Box start;
  for (CGraphic* line : lines) AddTurnedLine(line, 0.0, 0.0, 0.0, start);
  if (start.Empty()) return 0.0;
  // The pivot does not affect the size of a turned box. Each trial turns the original coordinates
  // by its full angle, so rounding does not build up from step to step.
  const double cx = (start.MinX + start.MaxX) / 2.0, cy = (start.MinY + start.MaxY) / 2.0;
  return MinimumAreaRotationSearch(
      [&](double angle, double& w, double& h) {
        Box box;
        for (CGraphic* line : lines) AddTurnedLine(line, angle, cx, cy, box);
        w = box.MaxX - box.MinX;
        h = box.MaxY - box.MinY;
      },
      width, height);
}

// Both record lists are sorted by the same rule, so before and after follow ascending x or y, not
// the direction in which the straight was drawn. With crossings at x 0, 10, 20, 30, 40 and 50 and
// a straight spanning 20 to 30, two crossings lie on either side and both counts become 1.
bool CountOuterCrossings(CStraight* straight, CDrawingPrim* region, int& before, int& after) {
  before = after = 0;
  TIntersectionList own, extended;
  const int a = IntersectLineWithRegion(straight, region, own, false, false, false, true, false);
  if (a <= 1) return false;
  // Extending without inPlace works on a scratch straight, so the caller's straight keeps its
  // ends.
  const int b = IntersectLineWithRegion(straight, region, extended, true, false, false, false, false);
  // The extension found no further crossings, so both counts stay 0.
  if (a >= b) return true;
  int first = -1;
  for (int i = 0; i < b && first < 0; ++i)
    if (PointsCoincide(extended[i], own.front())) first = i;
  if (first < 0) return true;  // the spans do not line up: nothing to count
  before = first;
  for (int k = first; k < b; ++k) {
    if (PointsCoincide(extended[k], own.back())) {
      after = b - k - 1;
      break;
    }
  }
  // Integer division drops an unpaired crossing: 3 become 1.
  before /= 2;
  after /= 2;
  return true;
}

bool RotateSelectionGroup(CGroup* group, double angle) {
  CDrawingContainer* view = group != nullptr ? group->GetView() : nullptr;
  if (view == nullptr || !group->IsSelectionGroup()) return true;
  // The centre is read once, before the turn, so that the rotation and its undo record use the
  // same point.
  const double cx = group->GetCentreX(), cy = group->GetCentreY();
  group->Rotate(cx, cy, angle);
  view->UndoRecordRotate(true, angle, cx, cy);
  view->DrawingChanged();
  return true;
}

namespace {

// Puts the group alone into its view's selection for the lifetime of the object and restores
// the selection the view had, also when the work in between fails.
class GroupAsSelection {
public:
  explicit GroupAsSelection(CGroup* group) {
    CDrawingContainer* CurrContainer = group != nullptr ? group->GetView() : nullptr;
    ZASSERT(CurrContainer);
    view_ = CurrContainer;
    // The selection must be saved before it is cleared below. A group that is itself the view's
    // selection group is left as it stands, as clearing would empty it.
    saved_ = view_->SaveSelectObjects();
    selection_ = view_->ftmpGroup.get();
    if (group != selection_) {
      view_->ClearSelection();
      view_->SelectItem(group);
    }
  }
  ~GroupAsSelection() {
    view_->ClearSelection();
    view_->RestoreSelectObjects(saved_.get());
  }
  GroupAsSelection(const GroupAsSelection&) = delete;
  GroupAsSelection& operator=(const GroupAsSelection&) = delete;

  CDrawingContainer* View() const { return view_; }
  CGroup* Selection() const { return selection_; }

  // Whether a member of the selection meets a primitive of the view outside it.
  bool CrossesOthers() const {
    // Only crossings count: a group lying wholly inside another outline without meeting it is
    // reported as free.
    const std::vector<CGraphic*> members = RegionMembers(selection_);
    TIntersectionList records;
    for (int i = 0; i < view_->GetGraphObjCount(); ++i) {
      CGraphic* other = view_->GetGraphObj(i);
      // The group's own lines are still among the view's primitives and would otherwise be tested
      // against themselves.
      if (selection_->ContainsGraphic(other)) continue;
      for (CGraphic* member : members) {
        records.clear();
        bool overlap = false;
        if (IntersectPrimitives(other, member, records, true, overlap, false, false) > 0) return true;
      }
    }
    return false;
  }

  // The largest x of the primitives outside the selection (-DBL_MAX when there are none).
  double OthersMaxX() const {
    double maxX = -DBL_MAX;
    for (int i = 0; i < view_->GetGraphObjCount(); ++i) {
      CGraphic* other = view_->GetGraphObj(i);
      if (selection_->ContainsGraphic(other)) continue;
      double a = 0, b = 0, c = 0, d = 0;
      other->GetBounds(a, b, c, d);
      maxX = std::max(maxX, c);
    }
    return maxX;
  }

private:
  CDrawingContainer* view_ = nullptr;
  CGroup* selection_ = nullptr;
  std::unique_ptr<TSaveSelectObjects> saved_;
};

}  // namespace

void MoveGroupBesideOthers(CGroup* group) {
  GroupAsSelection selection(group);
  if (!selection.CrossesOthers()) return;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  selection.Selection()->GetBounds(minX, minY, maxX, maxY);
  // If the others reach x 100 and the group's box starts at 40, it moves by 65 and starts at 105.
  // A crossing was found above, so at least one other primitive exists and the largest x is a real
  // one.
  selection.Selection()->Move(selection.OthersMaxX() - minX + 5.0, 0.0);
}

// Stops at the first position without a crossing, which can be a gap between other items and not
// the far side of them. A group that is free already stays put and gives true. If it takes 25 to
// get clear, a step of 10 moves it 30. The step test also turns away NaN and infinity.
bool StepGroupUntilFree(CGroup* group, double step) {
  GroupAsSelection selection(group);
  // A step that does not move the group right would never free it.
  if (!(step > 0.0) || !std::isfinite(step)) return false;
  while (selection.CrossesOthers()) selection.Selection()->Move(step, 0.0);
  return true;
}
