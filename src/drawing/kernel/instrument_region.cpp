#include "drawing/kernel/instrument_region.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/kernel/fillets.h"
#include "drawing/kernel/intersections.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/kernel/item_index.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/spline.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"

namespace {

constexpr std::uint8_t kKeepMachineType = 255;

double Normalized(double a) {
  const double twoPi = 2.0 * M_PI;
  a = std::fmod(a, twoPi);
  if (a < 0.0) a += twoPi;
  if (a >= twoPi) a -= twoPi;
  return a;
}

T2DPoint Along(const T2DPoint& p, double angle, double length) {
  return T2DPoint{p.x + length * std::cos(angle), p.y + length * std::sin(angle)};
}

bool IsStraight(CGraphic* line) { return typeid(*line) == typeid(CStraight); }
CArc* AsArc(CGraphic* line) { return ItemCast<CArc>(line); }

T2DPoint EndAt(CGraphic* line, int end) { return CGraphic::GetEndPoint(line, end); }

bool SamePoint(const T2DPoint& a, const T2DPoint& b) {
  return std::fabs(a.x - b.x) <= 0.0001 && std::fabs(a.y - b.y) <= 0.0001;
}

// The meeting point of the infinite lines through two straights; false when they are parallel.
bool InfiniteLinesMeet(CStraight* a, CStraight* b, T2DPoint& point) {
  const T2DPoint p = a->GetStartPoint(), r = a->GetEndPoint(), q = b->GetStartPoint(), s = b->GetEndPoint();
  const double dx1 = r.x - p.x, dy1 = r.y - p.y, dx2 = s.x - q.x, dy2 = s.y - q.y;
  const double det = dx1 * dy2 - dy1 * dx2;
  const double scale = std::hypot(dx1, dy1) * std::hypot(dx2, dy2);
  if (scale == 0.0 || std::fabs(det) <= 1e-12 * scale) return false;
  const double t = ((q.x - p.x) * dy2 - (q.y - p.y) * dx2) / det;
  point = T2DPoint{p.x + t * dx1, p.y + t * dy1};
  return true;
}

// A straight outside any view from start to end, with the very numbers a view's new straight gets.
void PlaceProbe(CStraight& probe, const T2DPoint& start, const T2DPoint& end) {
  probe.PositionX = start.x;
  probe.PositionY = start.y;
  probe.DeltaX = end.x - start.x;
  probe.DeltaY = end.y - start.y;
}

double LineLength(CGraphic* line) {
  auto* l = ItemCast<CLine>(line);
  return l != nullptr ? l->GetLineLength() : 0.0;
}

}  // namespace

// ---- the tool strip along a chain of straights

TListT<CDrawingPrim>* BuildInstrumentRegionForContour(CGroup* group, double a, double b, std::uint8_t c,
                                                      int /*unused*/) {
  CDrawingContainer* view = group->GetView();
  if (view == nullptr) AssertionFailed(FormatAssertionText("Container != NULL", __FILE__, __LINE__));
  auto result = std::make_unique<TListT<CDrawingPrim>>(false, true);
  std::vector<CStraight*> path;
  for (int i = 0; i < group->GetItemsCount(); ++i) {
    auto* line = ItemCast<CGraphic>(group->GetItem(i));
    if (line == nullptr || !IsStraight(line)) return result.release();
    path.push_back(static_cast<CStraight*>(line));
  }
  if (path.empty()) return result.release();

  std::vector<CGraphic*> made;
  auto add = [&](CGraphic* line) {
    made.push_back(line);
    return line;
  };
  std::vector<CStraight*> left, right;
  for (CStraight* s : path) {
    const double theta = s->GetDirection();
    for (int side = 0; side < 2; ++side) {
      const double normal = side == 0 ? theta + M_PI / 2.0 : theta - M_PI / 2.0;
      CStraight* offset = view->AddStraight(true, Along(s->GetStartPoint(), normal, a), Along(s->GetEndPoint(), normal, a));
      add(offset);
      (side == 0 ? left : right).push_back(offset);
    }
  }
  const std::size_t n = path.size();
  for (std::size_t k = 0; k + 1 < n; ++k) {
    for (auto* sides : {&left, &right}) {
      T2DPoint x;
      if (!InfiniteLinesMeet((*sides)[k], (*sides)[k + 1], x)) continue;
      (*sides)[k]->SetEndPoint(x.x, x.y);
      (*sides)[k + 1]->SetStartPoint(x.x, x.y);
    }
  }
  std::vector<CArc*> leftArcs, rightArcs;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const double turn = Normalized(left[k]->GetDirection() + M_PI - left[k + 1]->GetDirection());
    const double leftRadius = turn <= M_PI ? b : 2.0 * a + b;
    const double rightRadius = 2.0 * M_PI - turn <= M_PI ? b : 2.0 * a + b;
    // A fillet that would use up a whole side line is left out: that line still carries the
    // outline (and the end cap hangs on it), so the corner stays sharp.
    if (leftRadius > 1e-10 && FilletLeavesBothStraights(left[k], left[k + 1], leftRadius))
      if (CArc* arc = MakeFilletArc(view, left[k], left[k + 1], leftRadius)) leftArcs.push_back(static_cast<CArc*>(add(arc)));
    if (rightRadius > 1e-10 && FilletLeavesBothStraights(right[k], right[k + 1], rightRadius))
      if (CArc* arc = MakeFilletArc(view, right[k], right[k + 1], rightRadius)) rightArcs.push_back(static_cast<CArc*>(add(arc)));
  }

  const int undoMark = view->UndoList->GetCount();
  view->StartUndoTransaction();
  view->ClearSelection();
  auto takeIn = [&](CGraphic* line) {
    view->UndoRecordObjAdded(line, false);
    view->ftmpGroup->InsertObj(line, -1);
    view->UndoRecordGroupMembership(line, false);
  };
  {
    // The selection's box is worked out once, when all are in.
    CGroupUpdateLock lock(view->ftmpGroup.get());
    for (std::size_t k = 0; k < n; ++k) {
      takeIn(left[k]);
      takeIn(right[k]);
    }
    takeIn(add(view->AddStraight(true, left.front()->GetStartPoint(), right.front()->GetStartPoint())));
    takeIn(add(view->AddStraight(true, left.back()->GetEndPoint(), right.back()->GetEndPoint())));
    for (CArc* arc : leftArcs) takeIn(arc);
    for (CArc* arc : rightArcs) takeIn(arc);
  }

  CGroup* strip = view->GroupSelection();
  if (strip == nullptr) {
    // Nothing of a failed build may stay: its lines go, and so does its undo record, which
    // would otherwise bring them back.
    view->ClearSelection();
    const bool suspended = view->UndoSuspended;
    view->UndoSuspended = true;
    for (auto it = made.rbegin(); it != made.rend(); ++it) view->DeleteItem(*it);
    view->UndoSuspended = suspended;
    while (view->UndoList->GetCount() > undoMark) {
      UndoStuctType* entry = (*view->UndoList)[view->UndoList->GetCount() - 1];
      view->UndoList->Delete(view->UndoList->GetCount() - 1);
      if (view->UndoList->OwnsItems) delete entry;
    }
    return result.release();
  }
  if (c != kKeepMachineType) strip->SetLineMachineTool(c);
  result->Add(strip);
  view->UndoRecordGroupAdded(strip, false);
  return result.release();
}

// ---- the shortening intersection

bool FindShorteningIntersection(CGraphic* a, CGraphic* b, T2DPoint& point, int ea, int eb) {
  CGraphic* measured = a;
  int end = ea;
  if (AsArc(a) != nullptr && IsStraight(b)) {
    measured = b;
    end = eb;
  }
  TIntersectionList points;
  bool overlap = false;
  IntersectPrimitives(a, b, points, true, overlap, false, false);
  if (points.empty()) return false;
  const T2DPoint original = EndAt(measured, end);
  double best = LineLength(measured);
  bool found = false;
  for (const TIntersectPoint2DStruct& p : points) {
    CGraphic::MoveEndPoint(measured, end, p.X, p.Y);
    const double length = LineLength(measured);
    if (length < best) {
      best = length;
      point = T2DPoint{p.X, p.Y};
      found = true;
    }
    CGraphic::MoveEndPoint(measured, end, original.x, original.y);
  }
  return found;
}

namespace {

// FindMemberCrossing || FindMemberEndTouch of the group, in one scan of its near pairs.
bool MembersCrossOrTouch(CGroup* group) {
  std::vector<CDrawingPrim*> members;
  members.reserve(static_cast<std::size_t>(group->GetItemsCount()));
  for (int i = 0; i < group->GetItemsCount(); ++i) members.push_back(group->GetItem(i));
  double x = 0.0, y = 0.0;
  for (CDrawingPrim* m : members)
    if (m->FindSelfIntersection(x, y) || m->IsEndOnItself(x, y)) return true;
  bool found = false;
  TIntersectionList meetings;
  ForEachNearPair(members, kPairReach, [&](std::size_t i, std::size_t j) {
    // The pair's meetings with tangent points, as the end-touch test reads them: an end of one
    // on the other's inside answers at once. The crossing test reads the meetings without
    // tangent points, which are the same records or, where a tangent point was left out, the
    // shared ends alone: it can find a crossing only where these records show one, and only
    // then is it asked.
    meetings.clear();
    bool overlap = false;
    IntersectPrimitives(members[i], members[j], meetings, true, overlap, true, true);
    bool crossing = false;
    for (const TIntersectPoint2DStruct& m : meetings) {
      if (m.AtEnd1 != m.AtEnd2) {
        found = true;
        return false;
      }
      crossing = crossing || (!m.AtEnd1 && !m.AtEnd2);
    }
    T2DPoint common;
    found = (crossing && CDrawingContainer::FindFirstCrossing(members[i], members[j], x, y)) ||
            PrimitivesOverlap(members[i], members[j], common);
    return !found;
  });
  return found;
}

}  // namespace

// ---- the equidistant region

CEquidistantRegion::CEquidistantRegion(CGroup* group, double distance) : Group(group), Distance(distance) {
  view_ = group->GetView();
  if (group->GetItemsCount() > 2 && group->IsClosedWP()) {
    Joints = new TShareObjectsStructList(true, true);
    chain_.reset(ChainGroupPrimitives(group, Joints));
    if (chain_ == nullptr || Joints->GetCount() != chain_->GetCount()) {
      delete Joints;
      Joints = nullptr;
      chain_.reset();
    }
    double width = 0.0, height = 0.0;
    group->GetSize(width, height);
    ExtensionLength = 3.0 * std::fmax(width, height);
  }
}

CEquidistantRegion::~CEquidistantRegion() { delete Joints; }

void CEquidistantRegion::Forget(CGraphic* line) {
  for (CGraphic*& m : made_)
    if (m == line) m = nullptr;
  for (CGraphic*& o : OffsetLines)
    if (o == line) o = nullptr;
}

TListT<CDrawingPrim>* CEquidistantRegion::BuildRegion(std::uint8_t c) {
  if (Distance == 0.0 || view_ == nullptr) return nullptr;
  view_->ClearSelection();
  const int members = Group->GetItemsCount();
  CGroup* region = nullptr;
  bool ok = true;
  if (members > 1) {
    if (Joints == nullptr) return nullptr;
    for (int i = 0; i < members; ++i) {
      CDrawingPrim* m = Group->GetItem(i);
      if (typeid(*m) == typeid(CCircle) || typeid(*m) == typeid(CSpline)) return nullptr;
    }
    ok = ComputeOffsetPoints();
    if (ok) {
      CreateOffsetLines();
      JoinOffsetLines();
      // The selection's box is worked out once, when all are in.
      CGroupUpdateLock lock(view_->ftmpGroup.get());
      for (CGraphic* line : OffsetLines)
        if (line != nullptr) view_->ftmpGroup->InsertObj(line, -1);
    }
  } else if (members == 1) {
    CDrawingPrim* only = Group->GetItem(0);
    if (typeid(*only) != typeid(CCircle)) return nullptr;
    auto* circle = static_cast<CCircle*>(only);
    if (!(circle->Radius + Distance > 0.0)) return nullptr;
    CCircle* offset = view_->AddCircle(true, T2DPoint{circle->PositionX, circle->PositionY}, circle->Radius + Distance);
    made_.push_back(offset);
    view_->ftmpGroup->InsertObj(offset, -1);
  } else {
    return nullptr;
  }
  if (ok) region = view_->GroupSelection();
  double x = 0.0, y = 0.0;
  // An outline that crosses, touches or runs along itself is no region: offset inwards, the
  // two sides of a neck narrower than twice the distance meet or pass each other.
  if (region == nullptr || !region->IsClosed(x, y) || MembersCrossOrTouch(region)) {
    // A region that cannot be offset leaves the view as it found it.
    view_->ClearSelection();
    if (region != nullptr) view_->DeleteItem(region);
    for (CGraphic* line : made_)
      if (line != nullptr) view_->DeleteItem(line);
    made_.clear();
    OffsetLines.clear();
    OffsetSources.clear();
    return nullptr;
  }
  if (c != kKeepMachineType) region->SetLineMachineTool(c);
  auto* result = new TListT<CDrawingPrim>(false, true);
  result->Add(region);
  return result;
}

bool CEquidistantRegion::ComputeOffsetPoints() {
  OffsetPoints.clear();
  for (TShareObjectsStruct* joint : *Joints) {
    const T2DPoint v = joint->Point;
    double alpha, beta0;
    if (CArc* arc = AsArc(joint->FirstLine)) {
      alpha = joint->FirstEnd == 1 ? arc->GetStartAngle() + arc->GetDeltaAngle() + M_PI / 2.0
                                   : arc->GetStartAngle() - M_PI / 2.0;
    } else {
      const T2DPoint o = EndAt(joint->FirstLine, 1 - joint->FirstEnd);
      alpha = std::atan2(v.y - o.y, v.x - o.x);
    }
    if (CArc* arc = AsArc(joint->SecondLine)) {
      beta0 = joint->SecondEnd != 0 ? arc->GetStartAngle() + arc->GetDeltaAngle() - M_PI / 2.0
                                    : arc->GetStartAngle() + M_PI / 2.0;
    } else {
      const T2DPoint o = EndAt(joint->SecondLine, 1 - joint->SecondEnd);
      beta0 = std::atan2(o.y - v.y, o.x - v.x);
    }
    const double gamma = Normalized(alpha + M_PI - beta0);
    const double half = std::sin(gamma / 2.0);
    // A contour that turns back on itself would need an offset point at infinity.
    if (!(half > 1e-9)) return false;
    double beta = beta0 + gamma / 2.0;
    if (Distance >= 0.0) beta = Normalized(beta + M_PI);
    OffsetPoints.push_back(Along(v, beta, std::fabs(Distance) / half));
  }
  return !OffsetPoints.empty();
}

void CEquidistantRegion::CreateOffsetLines() {
  const std::size_t n = OffsetPoints.size();
  // A side collapses when the lines from its ends to their offset points cross. Those two are
  // only asked, never shown: they stay out of the view (adding and deleting them cost more than
  // the question), but each still takes the ident it took as a line of the view, so that the
  // lines made after them are numbered as ever.
  CStraight toA(nullptr, -1), toB(nullptr, -1);
  for (std::size_t k = 0; k < n; ++k) {
    TShareObjectsStruct* joint = (*Joints)[static_cast<int>(k)];
    CGraphic* s = joint->SecondLine;
    const T2DPoint p = EndAt(s, joint->SecondEnd), q = EndAt(s, 1 - joint->SecondEnd);
    const T2DPoint a = OffsetPoints[k], b = OffsetPoints[(k + 1) % n];
    PlaceProbe(toA, p, a);
    PlaceProbe(toB, q, b);
    view_->NextObjIdent += 2;
    T2DPoint x;
    if (FindShorteningIntersection(&toA, &toB, x, 1, 0)) continue;
    CGraphic* line = nullptr;
    if (IsStraight(s)) {
      line = view_->AddStraight(true, a, b);
    } else if (CArc* arc = AsArc(s)) {
      double radius = arc->Radius;
      const int side = ArcSide(arc);
      if (side == 0) radius += Distance;
      else if (side == 1) radius -= Distance;
      if (radius > 0.01)
        line = view_->AddArc(true, T2DPoint{arc->PositionX, arc->PositionY}, radius, arc->GetStartAngle(), arc->GetDeltaAngle());
    }
    if (line == nullptr) continue;
    if (!line->IsValid()) {
      view_->DeleteItem(line);
      continue;
    }
    made_.push_back(line);
    OffsetLines.push_back(line);
    OffsetSources.push_back(joint);
  }
}

int CEquidistantRegion::ArcSide(CArc* arc) {
  // The group does not change while the offset is built: its arcs are sorted once.
  if (arcSides_ == nullptr) arcSides_ = std::make_unique<CRegionArcSides>(Group, chain_.get());
  return arcSides_->Side(arc, true);
}

CGraphic* CEquidistantRegion::TangentStraight(CGraphic* line, TShareObjectsStruct* joint, bool isPrev) {
  CArc* arc = AsArc(line);
  auto* source = ItemCast<CArc>(joint->SecondLine);
  if (arc == nullptr || source == nullptr) return nullptr;
  const int side = ArcSide(source);
  if (side == 2) return nullptr;  // no tangent direction for an arc of unknown side
  const bool convex = side == 0;
  const double start = arc->GetStartAngle(), end = start + arc->GetDeltaAngle();
  T2DPoint from;
  double direction;
  if (isPrev == convex) {
    from = EndAt(arc, 1);
    direction = end + M_PI / 2.0;
  } else {
    from = EndAt(arc, 0);
    direction = start - M_PI / 2.0;
  }
  CStraight* tangent = view_->AddStraight(true, from, Along(from, direction, ExtensionLength));
  made_.push_back(tangent);
  return tangent;
}

bool CEquidistantRegion::JoinPair(CGraphic* prev, CGraphic* cur, int r, int s) {
  if (IsStraight(prev)) {
    auto* st = static_cast<CStraight*>(prev);
    const T2DPoint e = Along(st->GetEndPoint(), st->GetDirection(), ExtensionLength);
    st->SetEndPoint(e.x, e.y);
  }
  if (IsStraight(cur)) {
    auto* st = static_cast<CStraight*>(cur);
    const T2DPoint e = Along(st->GetStartPoint(), st->GetDirection() + M_PI, ExtensionLength);
    st->SetStartPoint(e.x, e.y);
  }
  T2DPoint x;
  if (!FindShorteningIntersection(prev, cur, x, r, s)) return false;
  CGraphic::MoveEndPoint(prev, r, x.x, x.y);
  CGraphic::MoveEndPoint(cur, s, x.x, x.y);
  return true;
}

void CEquidistantRegion::JoinOffsetLines() {
  const std::size_t n = OffsetSources.size();
  for (std::size_t i = 0; i < n && n > 1; ++i) {
    const std::size_t pi = i == 0 ? n - 1 : i - 1;
    CGraphic* prev = OffsetLines[pi];
    CGraphic* cur = OffsetLines[i];
    if (prev == nullptr || cur == nullptr) continue;
    TShareObjectsStruct* jp = OffsetSources[pi];
    TShareObjectsStruct* jc = OffsetSources[i];
    const int r = IsStraight(prev) ? spSECONDPOINT : 1 - jp->SecondEnd;
    const int s = IsStraight(cur) ? spFIRSTPOINT : jc->SecondEnd;
    if (SamePoint(EndAt(prev, r), EndAt(cur, s))) continue;
    if (JoinPair(prev, cur, r, s)) continue;
    if (AsArc(prev) == nullptr && AsArc(cur) == nullptr) continue;
    CGraphic* tp = AsArc(prev) != nullptr ? TangentStraight(prev, jp, true) : nullptr;
    CGraphic* tc = AsArc(cur) != nullptr ? TangentStraight(cur, jc, false) : nullptr;
    if ((AsArc(prev) != nullptr && tp == nullptr) || (AsArc(cur) != nullptr && tc == nullptr)) {
      for (CGraphic* t : {tp, tc})
        if (t != nullptr) {
          Forget(t);
          view_->DeleteItem(t);
        }
      continue;  // the joint stays open
    }
    CGraphic* p2 = tp != nullptr ? tp : prev;
    CGraphic* c2 = tc != nullptr ? tc : cur;
    const int r2 = tp != nullptr ? spSECONDPOINT : r;
    const int s2 = tc != nullptr ? spSECONDPOINT : s;
    T2DPoint x;
    if (!FindShorteningIntersection(p2, c2, x, r2, s2)) {
      for (CGraphic* t : {tp, tc})
        if (t != nullptr) {
          Forget(t);
          view_->DeleteItem(t);
        }
      continue;
    }
    CGraphic::MoveEndPoint(p2, r2, x.x, x.y);
    CGraphic::MoveEndPoint(c2, s2, x.x, x.y);
    bool again = false;
    for (CGraphic* t : {tp, tc}) {
      if (t == nullptr) continue;
      if (t->IsValid()) {
        OffsetLines.push_back(t);
      } else {
        Forget(t);
        view_->DeleteItem(t);
        again = true;
      }
    }
    if (!again) continue;
    // A tangent too short to keep: its arc takes its place again and the pair is joined anew.
    CGraphic* p3 = (tp != nullptr && std::find(OffsetLines.begin(), OffsetLines.end(), tp) != OffsetLines.end()) ? tp : prev;
    CGraphic* c3 = (tc != nullptr && std::find(OffsetLines.begin(), OffsetLines.end(), tc) != OffsetLines.end()) ? tc : cur;
    const int r3 = p3 == tp ? spSECONDPOINT : r;
    const int s3 = c3 == tc ? spSECONDPOINT : s;
    if (AsArc(p3) != nullptr) {
      const T2DPoint target = EndAt(c3, s3);
      CGraphic::MoveEndPoint(p3, r3, target.x, target.y);
    } else if (AsArc(c3) != nullptr) {
      const T2DPoint target = EndAt(p3, r3);
      CGraphic::MoveEndPoint(c3, s3, target.x, target.y);
    }
    if (p3 == prev && IsStraight(prev)) {
      auto* st = static_cast<CStraight*>(prev);
      const T2DPoint e = Along(st->GetEndPoint(), st->GetDirection(), ExtensionLength);
      st->SetEndPoint(e.x, e.y);
    }
    if (c3 == cur && IsStraight(cur)) {
      auto* st = static_cast<CStraight*>(cur);
      const T2DPoint e = Along(st->GetStartPoint(), st->GetDirection() + M_PI, ExtensionLength);
      st->SetStartPoint(e.x, e.y);
    }
    if (FindShorteningIntersection(p3, c3, x, r3, s3)) {
      CGraphic::MoveEndPoint(p3, r3, x.x, x.y);
      CGraphic::MoveEndPoint(c3, s3, x.x, x.y);
    }
  }
  for (CGraphic*& line : OffsetLines) {
    if (line == nullptr || line->IsValid()) continue;
    CGraphic* gone = line;
    Forget(gone);
    view_->DeleteItem(gone);
  }
}
