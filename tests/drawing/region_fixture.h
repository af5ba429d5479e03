// Lines and closed groups for the geometry kernel's tests: items outside any view, a group
// that owns nothing (the fixture keeps every line alive).
#pragma once

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "drawing/group.h"
#include "foundation/angles.h"
#include "support/shapes.h"

class RegionFixture : public Shapes {
public:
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
  // Destroyed before the base's lines, so each group unlinks its members while they still live.
  std::vector<std::unique_ptr<CGroup>> groups_;
};
