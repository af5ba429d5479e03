// The frame around the selection (its outline, handles, arrows and centre marker, and the
// outline of a frame-only drag), the frame toggle, and the end of a scale drag: minimum sizes,
// the undo records of mirrored drags, the exact mirror of converted items, the short-gesture
// veto; putting back a move drag.
#include <gtest/gtest.h>

#include <cstring>

#include "drawing/circular.h"
#include "support/command_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct TScaleRecord {
  double Factor, X, Y;
  int Mode;
};

class Frame : public CommandTest {
protected:
  // The black squares of the handles in the last paint, by their centres.
  std::vector<std::array<double, 2>> HandleCentres() {
    std::vector<std::array<double, 2>> centres;
    for (const auto& s : surface.painter->Shapes)
      if (s.Primitive == TPaintPrimitive::Quads && s.Colour[0] == 0 && s.Colour[1] == 0 && s.Colour[2] == 0 &&
          s.Points.size() == 4 && std::fabs(s.Points[1][0] - s.Points[0][0] - 7.0) < 1e-6)
        centres.push_back({(s.Points[0][0] + s.Points[2][0]) / 2, (s.Points[0][1] + s.Points[2][1]) / 2});
    return centres;
  }
  const TRecordingEditorPainter::Shape* DashedLoop() {
    for (const auto& s : surface.painter->Shapes)
      if (s.Primitive == TPaintPrimitive::LineLoop && s.Dashed) return &s;
    return nullptr;
  }
  void PaintNow() {
    surface.painter->Forget();
    editor->Paint();
  }
  // The values at the end of a scale record: factor, fixed point, mode.
  static TScaleRecord ScaleRecord(UndoStuctType* entry) {
    TScaleRecord r{};
    const std::uint8_t* end = entry->EntrySnapshot->Data + entry->EntrySnapshot->Size;
    std::memcpy(&r.Factor, end - 25, 8);
    std::memcpy(&r.X, end - 17, 8);
    std::memcpy(&r.Y, end - 9, 8);
    r.Mode = end[-1];
    return r;
  }
  // The scale records of the last undo step.
  std::vector<TScaleRecord> LastStepScales() {
    std::vector<TScaleRecord> records;
    TUndoStuctTypeList& list = *View().UndoList;
    int i = list.GetCount() - 1;
    while (i >= 0 && list[i]->EntryKind != ukTransaction) --i;
    for (++i; i < list.GetCount(); ++i)
      if (list[i]->EntryKind == ukScaled) records.push_back(ScaleRecord(list[i]));
    return records;
  }
  // The end of a scale drag as its release finishes it.
  void PostScaled() {
    editor->PostGroupScaled();
    editor->FCurrMouseMoveCommand = mmNone;
  }
  // A scale drag from the handle to the factor: the selection scaled as the drag would have.
  void ScaleBy(int handle, double factor) {
    editor->BeginScaleDrag(handle, false);
    const T2DPoint c = editor->FScaleCentre;
    editor->FScaledCount = Selection().Scale(editor->FScaleMode, c.x, c.y, factor);
    editor->FScaleFactor = factor;
  }
  static void Bounds(CDrawingPrim* item, double b[4]) { item->GetBounds(b[0], b[1], b[2], b[3]); }
};

// ---------------------------------------------------------------- the frame

TEST_F(Frame, TheResizeFrameAndItsHandles) {
  CStraight* line = Line(0, 0, 40, 20);
  PaintNow();
  EXPECT_EQ(DashedLoop(), nullptr) << "no frame without a selection";
  editor->SelectObjects(line, zeNone, false);
  PaintNow();
  // The box grows by 10 pixels; the handles in name order.
  const auto* loop = DashedLoop();
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->Points, (std::vector<std::array<double, 2>>{{-10, -10}, {50, -10}, {50, 30}, {-10, 30}}));
  EXPECT_EQ(HandleCentres(), (std::vector<std::array<double, 2>>{
                                 {20, 30}, {20, -10}, {-10, 10}, {50, 10}, {-10, 30}, {-10, -10}, {50, 30}, {50, -10}}));
  // Node editing shows the lines' own handles instead.
  editor->SetEnableMovingNode(true);
  PaintNow();
  EXPECT_EQ(DashedLoop(), nullptr);
  // Partly selected items get a frame of their own.
  editor->SetEnableMovingNode(false);
  editor->ClearSelection();
  View().AddHighlight(line);
  PaintNow();
  ASSERT_NE(DashedLoop(), nullptr);
  EXPECT_EQ(DashedLoop()->Points[0], (std::array<double, 2>{-10, -10}));
}

TEST_F(Frame, TheRotateFrameHasArrowsAndACentreMarker) {
  CStraight* line = Line(0, 0, 40, 20);
  editor->SelectObjects(line, zeNone, false);
  editor->ChangeTypeRect();
  ASSERT_TRUE(editor->GetRotateFrame());
  PaintNow();
  EXPECT_TRUE(HandleCentres().empty());
  EXPECT_EQ(surface.painter->Polygons.size(), 4u) << "four arrows";
  // The marker: a ring of 7 pixels and a disc of 3.5 about the centre, picked as 999909.
  bool ring = false, disc = false;
  for (const auto& s : surface.painter->Shapes) {
    if (s.Points.empty()) continue;
    const double r = std::hypot(s.Points[0][0] - 20, s.Points[0][1] - 10);
    if (s.Primitive == TPaintPrimitive::LineLoop && !s.Dashed && std::fabs(r - 7) < 1e-6) ring = true;
    if (s.Primitive == TPaintPrimitive::TriangleFan && std::fabs(r - 3.5) < 1e-6) disc = true;
  }
  EXPECT_TRUE(ring && disc);
  EXPECT_EQ(editor->DoSelect(PixelX(20), PixelY(10), 4), kRotationCentreName);
  // A double click on the marker puts the centre back in the middle.
  Selection().SetCentreX(35);
  editor->FPickedIdent = kRotationCentreName;
  editor->DblClick();
  EXPECT_DOUBLE_EQ(Selection().GetCentreX(), 20.0);
}

TEST_F(Frame, DuringARotateDragTheFrameTurnsWithTheSelection) {
  CStraight* line = Line(0, 0, 40, 20);
  editor->SelectObjects(line, zeNone, false);
  editor->FCurrMouseMoveCommand = mmobjRotate;
  const double bounds[4] = {-20, -10, 20, 10};
  std::copy(bounds, bounds + 4, editor->FRotateFrameBounds);
  editor->FRotateStartAngle = 0.25;
  editor->FRotateAngle = 0.25 + kPi / 2;
  PaintNow();
  const auto* loop = DashedLoop();
  ASSERT_NE(loop, nullptr);
  // (-30, -20) about the centre (20, 10), a quarter turn: (40, -20).
  EXPECT_NEAR(loop->Points[0][0], 40, 1e-9);
  EXPECT_NEAR(loop->Points[0][1], -20, 1e-9);
  editor->FCurrMouseMoveCommand = mmNone;
}

TEST_F(Frame, AFrameOnlyDragShowsAnOutlineInsteadOfPictures) {
  CStraight* line = Line(-100, 0, 100, 20);
  editor->DraggingType = dtShowOnlyFrame;
  Press(0, 10);
  editor->Invalidate();
  EXPECT_FALSE(surface.DragFrameShown) << "not before the drag moves";
  const int paints = surface.PaintRequests;
  MoveTo(5, 10);
  MoveTo(10, 13);
  EXPECT_EQ(surface.PaintRequests, paints);
  ASSERT_TRUE(surface.DragFrameShown);
  // The selection's box in pixels, moved by (10, 3).
  EXPECT_EQ(surface.DragFrame[0], (std::array<int, 2>{PixelX(-90), PixelY(3)}));
  EXPECT_EQ(surface.DragFrame[2], (std::array<int, 2>{PixelX(110), PixelY(23)}));
  editor->Now += 500;
  Release(10, 13);
  EXPECT_FALSE(surface.DragFrameShown);
  EXPECT_GT(surface.PaintRequests, paints) << "the moved items are drawn once";
  EXPECT_NEAR(line->GetStartPoint().x, -90, 1e-9);
}

TEST_F(Frame, EscPutsAMoveDragBack) {
  CStraight* line = Line(-100, 0, 100, 0);
  Press(30, 0);
  MoveTo(40, 5);
  MoveTo(60, 8);
  std::uint16_t key = vkEscape;
  editor->KeyDown(key, ssLeft);
  EXPECT_DOUBLE_EQ(line->GetStartPoint().x, -100.0);
  EXPECT_DOUBLE_EQ(line->GetStartPoint().y, 0.0);
  EXPECT_EQ(editor->GetCurrMouseMoveCommand(), mmNone);
  Release(60, 8);
  EXPECT_TRUE(UndoKinds().empty());
  EXPECT_DOUBLE_EQ(line->GetStartPoint().x, -100.0);
}

// ---------------------------------------------------------------- the end of a scale drag

TEST_F(Frame, ACornerDragLeavesNoSideShorterThanAHundredthButAZeroSideAlone) {
  CStraight* line = Line(0, 0, 10, 0);
  editor->SelectObjects(line, zeNone, false);
  ScaleBy(kFirstHandleName + 6, 0.0005);  // top right, about (0, 0)
  PostScaled();
  EXPECT_TRUE(editor->GetGroupScaled());
  double b[4];
  Bounds(line, b);
  EXPECT_NEAR(b[2] - b[0], 0.01, 1e-12);
  EXPECT_DOUBLE_EQ(b[3] - b[1], 0.0);
  const auto records = LastStepScales();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NEAR(records[0].Factor, 0.001, 1e-15);
}

TEST_F(Frame, MirroredCornerDragsAreRecordedAsOneStep) {
  struct Case {
    const char* name;
    bool mirrorX, mirrorY;
    std::vector<std::array<double, 2>> records;  // factor, mode
  } cases[] = {
      {"neither", false, false, {{2, 0}}},
      {"both", true, true, {{-2, 0}}},
      {"x only", true, false, {{2, 0}, {-1, 1}}},
      {"y only", false, true, {{2, 0}, {-1, 2}}},
  };
  for (const Case& c : cases) {
    CStraight* a = Line(0, 0, 10, 0);
    CStraight* b = Line(0, 0, 0, 5);
    editor->ClearSelection();
    editor->AddToSelection(a);
    editor->AddToSelection(b);
    double before[4], after[4];
    Bounds(&Selection(), before);
    ScaleBy(kFirstHandleName + 6, 2.0);  // about (0, 0)
    if (c.mirrorX) {
      Selection().Scale(1, 0, 0, -1);
      editor->FHandleRightOfCentre = !editor->FHandleRightOfCentre;
      editor->FScaleSignX = -1;
    }
    if (c.mirrorY) {
      Selection().Scale(2, 0, 0, -1);
      editor->FHandleAboveCentre = !editor->FHandleAboveCentre;
      editor->FScaleSignY = -1;
    }
    Bounds(&Selection(), after);
    PostScaled();
    const auto records = LastStepScales();
    ASSERT_EQ(records.size(), c.records.size()) << c.name;
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_DOUBLE_EQ(records[i].Factor, c.records[i][0]) << c.name;
      EXPECT_EQ(records[i].Mode, c.records[i][1]) << c.name;
      EXPECT_EQ(records[i].X, 0.0);
      EXPECT_EQ(records[i].Y, 0.0);
    }
    // One undo puts it back, one redo does it again.
    double now[4];
    editor->MakeUndo();
    Bounds(&Selection(), now);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(now[k], before[k], 1e-9) << c.name;
    editor->MakeRedo();
    Bounds(&Selection(), now);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(now[k], after[k], 1e-9) << c.name;
    View().DeleteItem(a);
    View().DeleteItem(b);
  }
}

TEST_F(Frame, OneAxisDragsRecordOnlyWhatChanged) {
  CStraight* line = Line(0, 0, 10, 5);
  editor->SelectObjects(line, zeNone, false);
  // Back to the start size without crossing: nothing.
  ScaleBy(kFirstHandleName + 3, 1.0);
  PostScaled();
  EXPECT_FALSE(editor->GetGroupScaled());
  EXPECT_TRUE(UndoKinds().empty());
  // Across the fixed point and back to the same size: a mirror.
  ScaleBy(kFirstHandleName + 3, -1.0);
  editor->FScaleFactor = 1.0;
  editor->FScaleSign = -1;
  PostScaled();
  EXPECT_TRUE(editor->GetGroupScaled());
  auto records = LastStepScales();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Factor, -1.0);
  EXPECT_EQ(records[0].Mode, 1);
  EXPECT_EQ(records[0].X, 0.0);
  // Squeezed to nothing along y: raised to a hundredth.
  ScaleBy(kFirstHandleName + 0, 0.0001);
  PostScaled();
  double b[4];
  Bounds(line, b);
  EXPECT_NEAR(b[3] - b[1], 0.01, 1e-12);
  records = LastStepScales();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Mode, 2);
}

TEST_F(Frame, AnExactMirrorWithCtrlKeepsArcsWhatTheyWere) {
  CArc* arc = View().AddArc(true, T2DPoint{0, 0}, 20.0, 0.3, 1.0);
  View().UndoRecordObjAdded(arc, true);  // drawn, as the user draws it
  const std::int32_t ident = arc->GetIdent();
  double x0 = 0, y0 = 0;
  arc->GetKeyPoint(1, x0, y0);
  double box[4];
  Bounds(arc, box);
  const double middle = (box[0] + box[2]) / 2;
  editor->SelectObjects(arc, zeNone, false);
  editor->BeginScaleDrag(kFirstHandleName + 3, true);  // about the middle
  editor->FScaleMode = 1;
  ASSERT_TRUE(editor->NeedScalingTmpGroup());
  // The host converted the arc to splines for the one-axis drag, which then mirrored them.
  View().ConvertToSplines(true, arc, false);
  ASSERT_GT(View().UndoList->GetCount(), editor->FUndoCountAtDragStart);
  editor->FScaledCount = Selection().Scale(1, middle, 0, -1.0);
  editor->FScaleFactor = 1.0;
  editor->FScaleSign = -1;
  editor->FPrimitivesConverted = true;
  editor->FMoveShift = ssCtrl;
  editor->PostGroupScaled();
  // The arc itself, mirrored.
  ASSERT_EQ(Selection().GetObjCount(), 1);
  auto* back = dynamic_cast<CArc*>(Selection().GetObj(0));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetIdent(), ident);
  double x = 0, y = 0;
  bool found = false;
  for (int k : {1, 2}) {
    back->GetKeyPoint(k, x, y);
    found = found || (std::fabs(x - (2 * middle - x0)) < 1e-6 && std::fabs(y - y0) < 1e-6);
  }
  EXPECT_TRUE(found) << "the old start mirrored is an end of the arc";
  EXPECT_EQ(editor->GetCurrMouseMoveCommand(), mmobjResize);
  EXPECT_FALSE(editor->FPrimitivesConverted);
  auto records = LastStepScales();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Factor, -1.0);
  editor->FCurrMouseMoveCommand = mmNone;
}

TEST_F(Frame, TheMirrorOfConvertedItemsEndsEvenWhenUndoCannot) {
  CArc* arc = View().AddArc(true, T2DPoint{0, 0}, 20.0, 0.3, 1.0);
  View().UndoRecordObjAdded(arc, true);
  editor->SelectObjects(arc, zeNone, false);
  editor->BeginScaleDrag(kFirstHandleName + 3, true);
  View().ConvertToSplines(true, arc, false);
  editor->FScaledCount = 1;
  editor->FScaleSign = -1;
  editor->FPrimitivesConverted = true;
  editor->FMoveShift = ssCtrl;
  // Typing a text: an undo takes the typed string, never the view's history.
  editor->FCurrentEditorMode = edText;
  editor->PostGroupScaled();
  EXPECT_GT(View().UndoList->GetCount(), editor->FUndoCountAtDragStart);
  editor->FCurrentEditorMode = edSelect;
  editor->FCurrMouseMoveCommand = mmNone;
}

TEST_F(Frame, AShortResizeTheHostRefusesIsTakenBack) {
  CStraight* line = Line(0, 0, 10, 5);
  editor->SelectObjects(line, zeNone, false);
  int asked = 0;
  editor->OnShortResizeTimeEvent = [&](C2DEditor*, bool& accept) {
    ++asked;
    accept = false;
  };
  ScaleBy(kFirstHandleName + 3, 2.0);
  editor->Now += editor->ShortMoveResizeTime;
  PostScaled();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(editor->GetGroupScaled());
  EXPECT_FALSE(editor->FSelectionModifiedTimer->GetEnabled());
  double b[4];
  Bounds(line, b);
  EXPECT_NEAR(b[2] - b[0], 10.0, 1e-9);
  editor->MakeRedo();
  Bounds(line, b);
  EXPECT_NEAR(b[2] - b[0], 20.0, 1e-9);
  // Held longer: not asked, and the host hears of the change 50 ms later.
  ScaleBy(kFirstHandleName + 3, 2.0);
  editor->Now += editor->ShortMoveResizeTime + 1;
  PostScaled();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(editor->FSelectionModifiedTimer->GetEnabled());
}

TEST_F(Frame, WhereTheScaleDragsOfTheHandlesHoldStill) {
  CStraight* line = Line(0, 0, 40, 20);
  editor->SelectObjects(line, zeNone, false);
  struct Case {
    int handle;
    int mode;
    double x, y;          // the fixed point
    double shiftX, shiftY;  // with Shift
  } cases[] = {
      {0, 2, 20, 0, 20, 10},  {1, 2, 20, 20, 20, 10}, {2, 1, 40, 10, 20, 10}, {3, 1, 0, 10, 20, 10},
      {4, 0, 40, 0, 20, 10},  {5, 0, 40, 20, 20, 10}, {6, 0, 0, 0, 20, 10},   {7, 0, 0, 20, 20, 10},
  };
  for (const Case& c : cases) {
    editor->BeginScaleDrag(kFirstHandleName + c.handle, false);
    EXPECT_EQ(editor->FScaleMode, c.mode) << c.handle;
    EXPECT_EQ(editor->FScaleCentre.x, c.x) << c.handle;
    EXPECT_EQ(editor->FScaleCentre.y, c.y) << c.handle;
    editor->BeginScaleDrag(kFirstHandleName + c.handle, true);
    EXPECT_EQ(editor->FScaleCentre.x, c.shiftX) << c.handle;
    EXPECT_EQ(editor->FScaleCentre.y, c.shiftY) << c.handle;
  }
  EXPECT_EQ(editor->FScaleFactor, 1.0);
  EXPECT_EQ(editor->FScaleStartWidth, 40.0);
  EXPECT_EQ(editor->FScaleStartHeight, 20.0);
  ASSERT_TRUE(editor->FSavedSelection);
  EXPECT_EQ(editor->FSavedSelection->Idents, std::vector<std::int32_t>{line->GetIdent()});
  // A selection without width: the corners act as the middles of the top and bottom edges.
  CStraight* vertical = Line(100, 0, 100, 30);
  editor->SelectObjects(vertical, zeNone, false);
  editor->BeginScaleDrag(kFirstHandleName + 7, false);
  EXPECT_EQ(editor->FScaleMode, 2);
  EXPECT_EQ(editor->FPickedIdent, kFirstHandleName + 1);
  EXPECT_EQ(editor->FScaleCentre.y, 30.0);
  editor->FCurrMouseMoveCommand = mmNone;
}

TEST_F(Frame, OnlyOneAxisDragsOfRoundItemsNeedThemConverted) {
  CArc* arc = View().AddArc(true, T2DPoint{0, 0}, 20.0, 0.3, 1.0);
  editor->SelectObjects(arc, zeNone, false);
  editor->FScaleMode = 0;
  EXPECT_FALSE(editor->NeedScalingTmpGroup());
  editor->FScaleMode = 2;
  EXPECT_TRUE(editor->NeedScalingTmpGroup());
  arc->Auxiliary = true;
  EXPECT_FALSE(editor->NeedScalingTmpGroup());
}

}  // namespace
