// A fresh drawing view for each test, with the drawing classes registered, and short ways to
// draw straights and groups in it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <vector>

#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/straight.h"

class DrawingViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    view = std::make_unique<CDrawingContainer>(nullptr);
  }
  CStraight* S(double x0, double y0, double x1, double y1) {
    return view->AddStraight(true, T2DPoint{x0, y0}, T2DPoint{x1, y1});
  }
  CGroup* Group(const std::vector<CGraphic*>& lines) {
    return view->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  }
  // How many items of the view are of exactly this class.
  int CountOf(const std::type_info& type) {
    int n = 0;
    for (int i = 0; i < view->GetGraphObjCount(); ++i)
      if (typeid(*view->GetGraphObj(i)) == type) ++n;
    return n;
  }
  std::unique_ptr<CDrawingContainer> view;
};
