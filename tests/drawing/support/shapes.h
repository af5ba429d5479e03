// Lines made for the tests and kept alive by one owner.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "drawing/circular.h"
#include "drawing/spline.h"
#include "drawing/straight.h"

// Makes drawing lines that belong to no view and holds them until the object is destroyed. Each
// factory method fills in a new line and passes it through Keep, which stores the owner and
// returns a plain pointer. That pointer must not be deleted, nor used after its Shapes is gone.
class Shapes {
public:
  CStraight* Straight(double x0, double y0, double x1, double y1) {
    auto s = std::make_unique<CStraight>(nullptr, -1);
    s->PositionX = x0;
    s->PositionY = y0;
    s->SetEndPoint(x1, y1);
    return Keep(std::move(s));
  }
  CCircle* Circle(double cx, double cy, double r) {
    auto c = std::make_unique<CCircle>(nullptr, -1);
    c->PositionX = cx;
    c->PositionY = cy;
    c->Radius = r;
    return Keep(std::move(c));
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
  // Control points in view coordinates; the position is the first point.
  CSpline* Spline(std::initializer_list<double> xy) {
    auto s = std::make_unique<CSpline>(nullptr, -1);
    auto it = xy.begin();
    // Takes x and y four times, so the list must hold at least eight numbers.
    for (int i = 0; i < 4; ++i) {
      const double x = *it++;
      const double y = *it++;
      if (i == 0) {
        s->PositionX = x;
        s->PositionY = y;
      }
      // Points are stored relative to the position: a first point (5, 5) and a second (6, 7)
      // become (0, 0) and (1, 2).
      s->SetControlPoint(i, x - s->PositionX, y - s->PositionY);
    }
    return Keep(std::move(s));
  }

private:
  template <typename T>
  T* Keep(std::unique_ptr<T> item) {
    T* raw = item.get();
    // The move empties item, which is why the raw pointer is read beforehand.
    owned_.push_back(std::move(item));
    return raw;
  }
  std::vector<std::unique_ptr<CGraphic>> owned_;
};
