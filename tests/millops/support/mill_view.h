// A machine view for the mill's geometry tests: regions of a machine-tool type at a height, and
// what a builder must leave of the view besides its result.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"

inline constexpr std::uint8_t kMill = 0;
inline constexpr std::uint8_t kVacMold = 7;
inline constexpr std::uint8_t kLaser = 5;

class MillViewTest : public ::testing::Test {
protected:
  MillViewTest() {
    RegisterDrawingClasses();
    view.UndoEnabled = true;
  }

  // A rectangle region of the type at the height (mm, absolute).
  CGroup* Rect(double x0, double y0, double x1, double y1, double height, std::uint8_t type = kMill) {
    CGroup* g = view.AddRectangle(true, false, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    g->SetLineMachineTool(type);
    g->SetHeight(1, height);
    return g;
  }
  CCircle* Circle(double cx, double cy, double r, double height, std::uint8_t type = kMill) {
    CCircle* c = view.AddCircleForMachine(type, true, cx, cy, r);
    c->SetHeight(1, height);
    return c;
  }
  // A closed polygon region through the points, in order.
  CGroup* Polygon(std::initializer_list<T2DPoint> points, double height, std::uint8_t type = kMill) {
    const std::vector<T2DPoint> p(points);
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < p.size(); ++i) lines.push_back(view.AddStraight(true, p[i], p[(i + 1) % p.size()]));
    CGroup* g = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    g->SetLineMachineTool(type);
    g->SetHeight(1, height);
    return g;
  }
  // A closed region of the given lines.
  CGroup* Region(const std::vector<CGraphic*>& lines, double height, std::uint8_t type = kMill) {
    CGroup* g = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    g->SetLineMachineTool(type);
    g->SetHeight(1, height);
    return g;
  }

  // The view apart from an item (and its members): what a builder must give back as it found it.
  struct TViewState {
    int Lines = 0;
    int Groups = 0;
    bool UndoSuspended = false;
    int UndoEntries = 0;
    std::vector<std::int32_t> Selection;
    bool operator==(const TViewState&) const = default;
  };
  TViewState StateApartFrom(CDrawingPrim* result) {
    TViewState s;
    const auto inResult = [result](CDrawingPrim* item) {
      for (CDrawingPrim* p = item; p != nullptr; p = p->GetGroup())
        if (p == result) return true;
      return false;
    };
    for (int i = 0; i < view.GetGraphObjCount(); ++i) s.Lines += inResult(view.GetGraphObj(i)) ? 0 : 1;
    for (int i = 0; i < view.GetGroupObjCount(); ++i) s.Groups += inResult(view.GetGroupObj(i)) ? 0 : 1;
    s.UndoSuspended = view.UndoSuspended;
    s.UndoEntries = view.UndoList->GetCount();
    for (int i = 0; i < view.ftmpGroup->GetItemsCount(); ++i) s.Selection.push_back(view.ftmpGroup->GetItem(i)->GetIdent());
    return s;
  }

  // The moves of a toolpath in order.
  static std::vector<CGraphic*> Moves(CDrawingPrim* toolpath) {
    std::vector<CGraphic*> moves;
    if (toolpath == nullptr) return moves;
    for (int i = 0; i < toolpath->GetItemsCount(); ++i)
      if (auto* line = dynamic_cast<CGraphic*>(toolpath->GetItem(i))) moves.push_back(line);
    return moves;
  }
  static int CountColour(CDrawingPrim* toolpath, TColorRef colour) {
    int n = 0;
    for (CGraphic* m : Moves(toolpath)) n += m->DrawAttributes.Colour == colour ? 1 : 0;
    return n;
  }

  CMachineDrawingContainer view{nullptr};
};

// Two points within a millionth of a millimetre.
#define EXPECT_POINT_NEAR(a, b)                                  \
  do {                                                           \
    const T2DPoint pa_ = (a), pb_ = (b);                         \
    EXPECT_LE(std::hypot(pa_.x - pb_.x, pa_.y - pb_.y), 1e-6)    \
        << "(" << pa_.x << ", " << pa_.y << ") against (" << pb_.x << ", " << pb_.y << ")"; \
  } while (0)

inline bool operator==(const T2DPoint& a, const T2DPoint& b) { return a.x == b.x && a.y == b.y; }
inline std::ostream& operator<<(std::ostream& out, const T2DPoint& p) { return out << "(" << p.x << ", " << p.y << ")"; }
