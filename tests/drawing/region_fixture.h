// Lines and closed groups for the geometry kernel's tests: items outside any view, a group
// that owns nothing (the fixture keeps every line alive).
#pragma once

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"

class RegionFixture {
public:
  ~RegionFixture() {
    // Groups first: they unlink their members.
    groups_.clear();
    lines_.clear();
  }

  CStraight* Straight(double x0, double y0, double x1, double y1) {
    auto s = std::make_unique<CStraight>(nullptr, -1);
    s->PositionX = x0;
    s->PositionY = y0;
    s->DeltaX = x1 - x0;
    s->DeltaY = y1 - y0;
    return Keep(std::move(s));
  }
  CArc* Arc(double cx, double cy, double r, double start, double sweep) {
    auto a = std::make_unique<CArc>(nullptr, -1);
    a->PositionX = cx;
    a->PositionY = cy;
    a->Radius = r;
    a->SetStartAngle(start);
    a->SetDeltaAngle(sweep);
    return Keep(std::move(a));
  }
  CCircle* Circle(double cx, double cy, double r) {
    auto c = std::make_unique<CCircle>(nullptr, -1);
    c->PositionX = cx;
    c->PositionY = cy;
    c->Radius = r;
    return Keep(std::move(c));
  }
  // Control points in absolute coordinates.
  CSpline* Spline(std::initializer_list<double> xy) {
    auto s = std::make_unique<CSpline>(nullptr, -1);
    const double* v = xy.begin();
    s->PositionX = v[0];
    s->PositionY = v[1];
    for (int i = 0; i < 4; ++i) s->SetControlPoint(i, v[2 * i] - v[0], v[2 * i + 1] - v[1]);
    return Keep(std::move(s));
  }

  CGroup* Group(std::initializer_list<CGraphic*> members) {
    auto g = std::make_unique<CGroup>(static_cast<std::int32_t>(2000000 + groups_.size()), false, nullptr);
    for (CGraphic* m : members) g->InsertObj(m);
    groups_.push_back(std::move(g));
    return groups_.back().get();
  }
  // A closed polygon of straights through the points, in the given order.
  CGroup* Polygon(std::initializer_list<T2DPoint> points) {
    std::vector<T2DPoint> p(points);
    auto g = std::make_unique<CGroup>(static_cast<std::int32_t>(2000000 + groups_.size()), false, nullptr);
    for (std::size_t i = 0; i < p.size(); ++i) {
      const T2DPoint& a = p[i];
      const T2DPoint& b = p[(i + 1) % p.size()];
      g->InsertObj(Straight(a.x, a.y, b.x, b.y));
    }
    groups_.push_back(std::move(g));
    return groups_.back().get();
  }

private:
  template <typename T>
  T* Keep(std::unique_ptr<T> item) {
    T* raw = item.get();
    lines_.push_back(std::move(item));
    return raw;
  }

  std::vector<std::unique_ptr<CGraphic>> lines_;
  std::vector<std::unique_ptr<CGroup>> groups_;
};
