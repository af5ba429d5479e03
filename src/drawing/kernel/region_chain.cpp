#include "drawing/kernel/region_chain.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "geometry/polygon.h"

namespace {

constexpr double kJoinTolerance = 0.001;

bool Near(const T2DPoint& a, const T2DPoint& b, double tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

// Points along a line from one end to the other, for the orientation of the chain.
void AppendTrace(CGraphic* line, bool forward, std::vector<T2DPoint>& trace) {
  std::vector<T2DPoint> points;
  const T2DPoint e0 = CGraphic::GetEndPoint(line, 0), e1 = CGraphic::GetEndPoint(line, 1);
  points.push_back(e0);
  if (auto* arc = dynamic_cast<CArc*>(line)) {
    // The arc's middle, so that a chain of two arcs still has an area.
    const double mid = arc->StartAngle + arc->DeltaAngle / 2.0;
    points.push_back(T2DPoint{arc->PositionX + arc->Radius * std::cos(mid),
                              arc->PositionY + arc->Radius * std::sin(mid)});
  } else if (auto* spline = dynamic_cast<CSpline*>(line)) {
    const T2DPoint p = spline->GetPoint(0.5);
    points.push_back(T2DPoint{spline->PositionX + p.x, spline->PositionY + p.y});
  }
  points.push_back(e1);
  if (!forward) {
    for (auto it = points.rbegin(); it != points.rend(); ++it) trace.push_back(*it);
  } else {
    trace.insert(trace.end(), points.begin(), points.end());
  }
}

}  // namespace

bool IsGroupRegion(CDrawingPrim* item) { return dynamic_cast<CGroup*>(item) != nullptr; }

bool IsRegionClosed(CDrawingPrim* item) {
  if (item == nullptr) return false;
  item->GetPolygon();
  return !item->FictPolygon;
}

std::vector<CGraphic*> RegionMembers(CDrawingPrim* item) {
  std::vector<CGraphic*> members;
  if (item == nullptr) return members;
  const int count = item->GetItemsCount();
  for (int i = 0; i < count; ++i)
    if (auto* line = dynamic_cast<CGraphic*>(item->GetItem(i))) members.push_back(line);
  return members;
}

bool GetTouchingEnds(CGraphic* a, CGraphic* b, int& endA, int& endB) {
  for (int ea = 0; ea < 2; ++ea) {
    T2DPoint pa;
    if (!CGraphic::GetDefinedEndPoint(a, ea, pa)) continue;
    for (int eb = 0; eb < 2; ++eb) {
      T2DPoint pb;
      if (!CGraphic::GetDefinedEndPoint(b, eb, pb)) continue;
      if (Near(pa, pb, 0.0001)) {
        endA = ea;
        endB = eb;
        return true;
      }
    }
  }
  return false;
}

namespace {

// The chain with, for each member, whether it is walked from its end 0 to its end 1.
struct TRegionChain {
  std::vector<CGraphic*> Lines;
  std::vector<bool> Forward;
};

TRegionChain ChainCounterClockwise(CDrawingPrim* region) {
  TRegionChain chain;
  std::vector<CGraphic*> members = RegionMembers(region);
  if (members.empty()) return chain;
  for (CGraphic* m : members) {
    T2DPoint p;
    if (!CGraphic::GetDefinedEndPoint(m, 0, p) || !CGraphic::GetDefinedEndPoint(m, 1, p)) return chain;
  }
  // Walk from the first member's end 1, each time taking an unused member with an end there.
  std::vector<bool> used(members.size(), false);
  chain.Lines.push_back(members[0]);
  chain.Forward.push_back(true);
  used[0] = true;
  T2DPoint at = CGraphic::GetEndPoint(members[0], 1);
  const T2DPoint start = CGraphic::GetEndPoint(members[0], 0);
  for (std::size_t step = 1; step < members.size(); ++step) {
    bool found = false;
    for (std::size_t i = 0; i < members.size() && !found; ++i) {
      if (used[i]) continue;
      for (int e = 0; e < 2; ++e) {
        if (Near(CGraphic::GetEndPoint(members[i], e), at, kJoinTolerance)) {
          used[i] = true;
          chain.Lines.push_back(members[i]);
          chain.Forward.push_back(e == 0);
          at = CGraphic::GetEndPoint(members[i], 1 - e);
          found = true;
          break;
        }
      }
    }
    if (!found) return TRegionChain{};
  }
  if (!Near(at, start, kJoinTolerance)) return TRegionChain{};

  // Counter-clockwise: the traced outline has a positive signed area.
  std::vector<T2DPoint> trace;
  for (std::size_t i = 0; i < chain.Lines.size(); ++i) AppendTrace(chain.Lines[i], chain.Forward[i], trace);
  double area = 0.0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const T2DPoint& p = trace[i];
    const T2DPoint& q = trace[(i + 1) % trace.size()];
    area += p.x * q.y - q.x * p.y;
  }
  if (area < 0.0) {
    std::reverse(chain.Lines.begin(), chain.Lines.end());
    std::reverse(chain.Forward.begin(), chain.Forward.end());
    chain.Forward.flip();
  }
  return chain;
}

}  // namespace

std::vector<CGraphic*> ChainRegionCounterClockwise(CDrawingPrim* region) {
  return ChainCounterClockwise(region).Lines;
}

std::vector<T2DPoint> GetRegionChainVertices(CDrawingPrim* region) {
  std::vector<T2DPoint> vertices;
  if (!IsRegionClosed(region)) return vertices;
  const TRegionChain chain = ChainCounterClockwise(region);
  // Where each member hands over to the next: the end it is left by.
  for (std::size_t i = 0; i < chain.Lines.size(); ++i)
    vertices.push_back(CGraphic::GetEndPoint(chain.Lines[i], chain.Forward[i] ? 1 : 0));
  return vertices;
}

bool IsSameLine(CGraphic* a, CGraphic* b) {
  if (a == b) return a != nullptr;
  if (a == nullptr || b == nullptr || typeid(*a) != typeid(*b)) return false;
  if (auto* ca = dynamic_cast<CCircular*>(a)) {
    auto* cb = static_cast<CCircular*>(b);
    if (!Near(T2DPoint{ca->PositionX, ca->PositionY}, T2DPoint{cb->PositionX, cb->PositionY}, 0.0001) ||
        std::fabs(ca->Radius - cb->Radius) > 0.0001)
      return false;
    if (typeid(*a) == typeid(CCircle)) return true;
  }
  const T2DPoint a0 = CGraphic::GetEndPoint(a, 0), a1 = CGraphic::GetEndPoint(a, 1);
  const T2DPoint b0 = CGraphic::GetEndPoint(b, 0), b1 = CGraphic::GetEndPoint(b, 1);
  if (Near(a0, b0, 0.0001) && Near(a1, b1, 0.0001)) {
    if (auto* sa = dynamic_cast<CSpline*>(a)) {
      auto* sb = static_cast<CSpline*>(b);
      for (int k = 1; k < 3; ++k) {
        double ax = 0, ay = 0, bx = 0, by = 0;
        sa->GetKeyPoint(k, ax, ay);
        sb->GetKeyPoint(k, bx, by);
        if (!Near(T2DPoint{ax, ay}, T2DPoint{bx, by}, 0.0001)) return false;
      }
    }
    return true;
  }
  return typeid(*a) == typeid(CStraight) && Near(a0, b1, 0.0001) && Near(a1, b0, 0.0001);
}
