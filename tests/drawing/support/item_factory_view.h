// A view that makes the items it is asked for and keeps them alive for the test.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/circular.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/view_callbacks.h"

// The Add methods build an item with this view as its parent, hand it to Keep and return a plain
// pointer that stays good as long as Items holds the item. The notifications do nothing; a test
// that wants them overrides them.
class ItemFactoryView : public CDrawingViewCallbacks {
public:
  // Destroys the items while the view's own members still exist. Members of a derived view are
  // already gone by then.
  ~ItemFactoryView() override { Items.clear(); }
  void ItemCreated(CDrawingPrim*) override {}
  void ItemRemoved(CDrawingPrim*) override {}
  void MachineTypeChanged(CMachineDrawingPrim*) override {}
  void DetachGraphObj(CGraphic*) override {}
  void UndoRecordItemDestroyed(CGraphic*) override {}
  TColorRef GetDefaultItemColour() override { return 0; }
  std::int32_t TakeSerialNumber() override { return serial_++; }
  int GetFileVersion() override { return kCurrentFileVersion; }
  CStraight* AddStraight(double x0, double y0, double x1, double y1) override {
    auto* s = Keep(std::make_unique<CStraight>(this, ident_++));
    s->PositionX = x0;
    s->PositionY = y0;
    s->DeltaX = x1 - x0;
    s->DeltaY = y1 - y0;
    return s;
  }
  CCircle* AddCircle(double cx, double cy, double r) override {
    auto* c = Keep(std::make_unique<CCircle>(this, ident_++));
    c->PositionX = cx;
    c->PositionY = cy;
    c->Radius = r;
    return c;
  }
  CArc* AddArc(double cx, double cy, double r, double start, double sweep) override {
    auto* a = Keep(std::make_unique<CArc>(this, ident_++));
    a->PositionX = cx;
    a->PositionY = cy;
    a->Radius = r;
    a->SetStartAngle(start);
    a->SetDeltaAngle(sweep);
    return a;
  }
  CSpline* AddSpline(const double xs[4], const double ys[4]) override {
    auto* s = Keep(std::make_unique<CSpline>(this, ident_++));
    s->PositionX = xs[0];
    s->PositionY = ys[0];
    // The first point becomes the position and the control points are stored relative to it, so
    // control point 0 is (0, 0).
    for (int i = 0; i < 4; ++i) s->SetControlPoint(i, xs[i] - xs[0], ys[i] - ys[0]);
    return s;
  }

  std::vector<std::unique_ptr<CGraphic>> Items;

private:
  template <typename T>
  T* Keep(std::unique_ptr<T> item) {
    // The pointer is taken first because the move leaves item empty.
    T* p = item.get();
    Items.push_back(std::move(item));
    return p;
  }
  std::int32_t serial_ = 1;
  std::int32_t ident_ = 1;
};
