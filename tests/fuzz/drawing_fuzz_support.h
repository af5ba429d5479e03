// What the drawing harnesses share: a small realistic design, its bytes, the consistency of a
// view's group tree, and the questions the program asks of every item it has read.
#pragma once

#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/outline_font.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "fuzz_support.h"
#include "geometry/polygon.h"

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

inline void SetupDrawing() {
  Setup();
  static const bool once = [] {
    RegisterDrawingClasses();
    InitOutlineFonts();
    return true;
  }();
  (void)once;
}

// Every kind of item in each of the six views: nested groups, loose items, machine types,
// heights and both kinds of text.
inline void FillDesign(CCollectionDrawingContainer& design) {
  for (int v = 0; v < 6; ++v) {
    CDrawingContainer* view = design.AddContainer();
    const double o = v * 3.0;
    CStraight* a = view->AddStraight(true, T2DPoint{o, 0}, T2DPoint{o + 10, 0});
    CStraight* b = view->AddStraight(true, T2DPoint{o + 10, 0}, T2DPoint{o + 10, 5});
    CArc* arc = view->AddArc(true, T2DPoint{o + 5, 5}, 5.0, 0.0, 3.14159265358979);
    CCircle* hole = view->AddCircle(true, T2DPoint{o + 4, 2}, 1.0);
    const T2DPoint pts[4] = {{o, 20}, {o + 3, 25}, {o + 6, 15}, {o + 9, 20}};
    CSpline* spline = view->AddSpline(true, pts);
    CText* stroke = view->AddText(false, false, T2DPoint{o, 30}, 5.0, "P" + std::to_string(v), &RomanStrokeFont, true);
    COutLineTTFText* ttf = view->AddTTFText(false, false, T2DPoint{o, 40}, 8.0, 0.0, "Ag", "DejaVu Sans", true);
    CGraphic* outline[3] = {a, b, arc};
    CGroup* inner = view->NewGroupFromItems(outline, 3);
    inner->SetLineMachineTool(static_cast<std::uint8_t>(1 + v % 3));
    inner->SetHeight(1, 2.0 + v);
    CGraphic* extras[2] = {hole, spline};
    CGroup* other = view->NewGroupFromItems(extras, 2);
    other->SetLineMachineTool(3);
    CGroup* outer = view->NewGroup(true);
    view->AddGroupObj(outer);
    outer->InsertGroup(inner);
    outer->InsertGroup(other);
    stroke->SetLineMachineTool(2);
    ttf->SetLineMachineTool(2);
  }
  design.PreviewScale = 1.25f;
}

inline Bytes SaveDesign(CCollectionDrawingContainer& design) {
  TMemoryStream out;
  design.SaveToStream(&out, false);
  return out.Bytes();
}

// The bytes of the design a fuzzed input meets open (made once), and that design loaded.
inline const Bytes& OpenDesignBytes() {
  static const Bytes bytes = [] {
    CMachineCollectionDrawingContainer design;
    FillDesign(design);
    return SaveDesign(design);
  }();
  return bytes;
}

inline void LoadOpenDesign(CMachineCollectionDrawingContainer& design) {
  TMemoryStream open(OpenDesignBytes());
  MustWork([&] { design.LoadDesignFromStream(&open); }, "open design");
}

inline Bytes SaveView(CDrawingContainer& view) {
  TMemoryStream out;
  view.SaveViewToStream(&out, false);
  return out.Bytes();
}

// The group tree of a view: every member of a listed group is an item of the view, points back
// to that group and is listed once in the whole view; no group lies below itself.
inline void CheckViewTree(CDrawingContainer& view) {
  std::unordered_set<CDrawingPrim*> items;
  for (CGraphic* p : *view.GraphObjList) {
    FUZZ_CHECK(p != nullptr, "null primitive in the view");
    FUZZ_CHECK(items.insert(p).second, "primitive listed twice in the view");
    FUZZ_CHECK(p->GetParent() == &view, "primitive of another view");
  }
  for (CGroup* g : *view.GroupObjList) {
    FUZZ_CHECK(g != nullptr, "null group in the view");
    FUZZ_CHECK(items.insert(g).second, "group listed twice in the view");
    FUZZ_CHECK(g->GetParent() == &view, "group of another view");
  }
  std::unordered_set<CDrawingPrim*> members;
  for (CGroup* g : *view.GroupObjList) {
    for (CGraphic* p : g->GroupObj) {
      FUZZ_CHECK(items.count(p) != 0, "group member is not an item of the view");
      FUZZ_CHECK(p->GetGroup() == g, "group member points to another group");
      FUZZ_CHECK(members.insert(p).second, "item is a member twice");
    }
    for (CGroup* s : g->GroupGr) {
      FUZZ_CHECK(items.count(s) != 0, "nested group is not a group of the view");
      FUZZ_CHECK(s->GetGroup() == g, "nested group points to another parent");
      FUZZ_CHECK(members.insert(s).second, "group is nested twice");
    }
    int depth = 0;
    for (CDrawingPrim* up = g->GetGroup(); up != nullptr && up != view.ftmpGroup.get(); up = up->GetGroup())
      FUZZ_CHECK(++depth <= view.GetGroupObjCount(), "the group tree has a loop");
  }
}

// The questions the program asks of an item it has read: its extent, its outline and measures,
// its texts.
inline void ExerciseItem(CDrawingPrim& item) {
  MustWork(
      [&] {
        double a = 0, b = 0, c = 0, d = 0;
        item.GetBounds(a, b, c, d);
        if (auto* graphic = dynamic_cast<CGraphic*>(&item)) graphic->IsValid();
        item.GetLength();
        double x = 0, y = 0;
        item.IsClosed(x, y);
        item.GetArea();
        item.GetDescription();
        for (int i = 0; i < 22; ++i) item.GetPropertyText(i, ", ");
        CPolygon* polygon = item.GetPolygon();
        FUZZ_CHECK(polygon != nullptr, "no outline");
        FUZZ_CHECK(polygon->PointCount <= 1000000, "outline of " + std::to_string(polygon->PointCount) + " points");
        item.GetCoarsePolygon();
        item.GetPointPosition(T2DPoint{1.0, 1.0});
        if (item.IsClosedWP()) {
          double length = 0, width = 0;
          item.GetMinimalRectangle(length, width);
        }
      },
      "item queries");
}

inline void ExerciseView(CDrawingContainer& view) {
  CheckViewTree(view);
  for (CGraphic* p : *view.GraphObjList) ExerciseItem(*p);
  for (CGroup* g : *view.GroupObjList) ExerciseItem(*g);
  MustWork(
      [&] {
        double a = 0, b = 0, c = 0, d = 0;
        view.GetDrawingExtent(a, b, c, d);
      },
      "view extent");
}

}  // namespace fuzz
