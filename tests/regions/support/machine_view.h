// A machine view for the analyzer's tests: closed outlines of straights and arcs, circles and
// splines drawn as region items of one machine.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "geometry/point.h"

inline constexpr std::uint8_t kLaser = 3;

class MachineView {
public:
  MachineView() { RegisterDrawingClasses(); }

  // An outline drawn member by member from a start point.
  class Outline {
  public:
    Outline(MachineView& owner, double x, double y, std::uint8_t machine)
        : owner_(owner), at_{x, y}, machine_(machine) {}
    Outline& Line(double x, double y) {
      lines_.push_back(owner_.view.AddStraightForMachine(machine_, true, at_.x, at_.y, x, y));
      at_ = {x, y};
      return *this;
    }
    // From the current point about (cx, cy), turning by sweep (negative: clockwise).
    Outline& Arc(double cx, double cy, double sweep) {
      const double r = std::hypot(at_.x - cx, at_.y - cy), a0 = std::atan2(at_.y - cy, at_.x - cx);
      const double start = sweep > 0 ? a0 : a0 + sweep;
      lines_.push_back(owner_.view.AddArcForMachine(machine_, true, cx, cy, r, Fold(start), std::fabs(sweep)));
      at_ = {cx + r * std::cos(a0 + sweep), cy + r * std::sin(a0 + sweep)};
      return *this;
    }
    // A spline from the current point through two control points to (x, y).
    Outline& Spline(double x1, double y1, double x2, double y2, double x, double y) {
      const T2DPoint points[4] = {at_, {x1, y1}, {x2, y2}, {x, y}};
      CSpline* spline = owner_.view.AddSpline(true, points);
      spline->SetLineMachineTool(machine_);
      lines_.push_back(spline);
      at_ = {x, y};
      return *this;
    }
    CGroup* Group() {
      CGroup* group = owner_.view.NewGroupFromItems(lines_.data(), static_cast<int>(lines_.size()));
      group->SetLineMachineTool(machine_);
      return group;
    }

  private:
    static double Fold(double a) {
      constexpr double turn = 6.283185307179586;
      while (a < 0) a += turn;
      while (a >= turn) a -= turn;
      return a;
    }
    MachineView& owner_;
    T2DPoint at_;
    std::uint8_t machine_;
    std::vector<CGraphic*> lines_;
  };

  Outline Draw(double x, double y, std::uint8_t machine = kLaser) { return Outline(*this, x, y, machine); }

  // A closed polygon of straights through the points, in the given order.
  CGroup* Polygon(const std::vector<T2DPoint>& points, std::uint8_t machine = kLaser) {
    Outline outline(*this, points[0].x, points[0].y, machine);
    for (std::size_t i = 1; i < points.size(); ++i) outline.Line(points[i].x, points[i].y);
    outline.Line(points[0].x, points[0].y);
    return outline.Group();
  }
  CGroup* Rectangle(double x0, double y0, double x1, double y1, std::uint8_t machine = kLaser) {
    return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, machine);
  }
  CCircle* Circle(double cx, double cy, double r, std::uint8_t machine = kLaser) {
    return view.AddCircleForMachine(machine, true, cx, cy, r);
  }

  CMachineDrawingContainer view{nullptr};
};
