// What the items emit when they draw, recorded without a display: dashes, colours, wide
// bands, selection handles and their pick names, arc segmentation, TrueType display lists and
// the view's own display list.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/item_painter.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_services.h"
#include "drawing/outline_font.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "drawing/view_editor.h"
#include "foundation/angles.h"
#include "support/recording_painter.h"
#include "support/view_fixture.h"

namespace {

// An editor as a view sees it: a recording painter with its context always current.
class TRecordingEditor : public CViewEditor {
public:
  // The painter is bound to state, so state has to be declared before it. Tests change
  // state.PixelSize and the other settings between draws, and the painter works from the new
  // values.
  TRecordingEditor() : painter(state) {}
  void Invalidate() override { ++invalidations; }
  void UpdateContainerTmpVar() override { ++settingsStored; }
  void BeginUpdate() override {}
  void EndUpdate() override {}
  // glWork is the number of begun but unfinished pieces of GL work. It is raised before the
  // context is looked at, so each BeginGLWork needs its EndGLWork even when it returned null, and
  // the tests expect 0 once the view is done.
  CItemPainter* BeginGLWork() override {
    ++glWork;
    return contextWorks ? &painter : nullptr;
  }
  void EndGLWork() override { --glWork; }
  void ViewDestroyed(CDrawingContainer*) override { ++viewsDestroyed; }

  TItemDrawState state;
  TRecordingPainter painter;
  bool contextWorks = true;
  int invalidations = 0, settingsStored = 0, glWork = 0, viewsDestroyed = 0;
};

// Tests hand this painter straight to an item's Draw and read back what was recorded, so the
// settings that matter are those in this fixture's state.
class ItemDrawing : public DrawingViewTest {
protected:
  ItemDrawing() : painter(state) {}
  void Select(CDrawingPrim* item) { view->SelectItem(item); }
  CGroup* Selection() { return view->ftmpGroup.get(); }

  TItemDrawState state;
  TRecordingPainter painter;
};

// Counts recorded shapes drawn with stippling on, not single dashes; one dashed line counts once.
int CountDashed(const TRecordingPainter& p) {
  int n = 0;
  for (const auto& s : p.Shapes) n += s.Dashed ? 1 : 0;
  return n;
}

TEST_F(ItemDrawing, DashesOnlyOnLinesLongerThanTwelvePixels) {
  struct Case {
    const char* what;
    double pixelSize;
    bool dashed;
  };
  // A straight of length 10, a circle of radius 1 (6.28 long), an arc of radius 2 over pi/2 (3.14).
  CStraight* s = S(0, 0, 10, 0);
  CCircle* c = view->AddCircle(true, T2DPoint{50, 50}, 1.0);
  CArc* a = view->AddArc(true, T2DPoint{80, 0}, 2.0, 0.0, kPi / 2);
  for (CGraphic* item : std::initializer_list<CGraphic*>{s, c, a}) item->DrawAttributes.LineStyle = 2;
  const double lengths[3] = {10.0, kTwoPi, kPi};
  int k = 0;
  for (CGraphic* item : std::initializer_list<CGraphic*>{s, c, a}) {
    // On-screen length is the length divided by the pixel size, so length / 12 makes it exactly 12
    // pixels and length / 12.1 makes it 12.1. For the straight of 10 that is a pixel size of about
    // 0.833 against 0.826: the limit itself still draws solid.
    for (const Case& t : {Case{"12 px and less", lengths[k] / 12.0, false}, Case{"above 12 px", lengths[k] / 12.1, true}}) {
      SCOPED_TRACE(std::string(item->GetTypeName()) + " " + t.what);
      painter.Forget();
      state.PixelSize = t.pixelSize;
      item->Draw(painter, kRenderMode);
      ASSERT_FALSE(painter.Shapes.empty());
      EXPECT_EQ(CountDashed(painter) > 0, t.dashed);
      if (t.dashed) {
        EXPECT_EQ(painter.StipplePattern, kDashPattern);
      }
    }
    ++k;
  }
  // Dashes end with the body; a solid line is never dashed.
  s->DrawAttributes.LineStyle = 1;
  painter.Forget();
  // At this size the straight is 1000 pixels long, so only its style can keep it solid.
  state.PixelSize = 0.01;
  s->Draw(painter, kRenderMode);
  EXPECT_EQ(CountDashed(painter), 0);
  EXPECT_EQ(painter.MatrixDepth(), 1u);
}

TEST_F(ItemDrawing, HiddenOrUnstyledLinesDrawNothing) {
  CCircle* c = view->AddCircle(true, T2DPoint{0, 0}, 5.0);
  c->FillAttributes.FillMode = 1;
  c->Hidden = true;
  // The painter is not cleared between the three draws, so the two checks at the end cover all of
  // them: a hidden circle, one with line style 0 whose fill is switched on, and one with a radius
  // of practically zero.
  c->Draw(painter, kRenderMode);
  c->Hidden = false;
  c->DrawAttributes.LineStyle = 0;
  c->Draw(painter, kRenderMode);
  CCircle* tiny = view->AddCircle(true, T2DPoint{0, 0}, 1e-11);
  tiny->Draw(painter, kRenderMode);
  EXPECT_TRUE(painter.Shapes.empty());
  EXPECT_TRUE(painter.Polygons.empty());
}

TEST_F(ItemDrawing, OwnColourHighlightAndTheViewsColourSwitch) {
  CStraight* s = S(0, 0, 10, 0);
  s->DrawAttributes.Colour = 0x00336699;  // red 0x99, green 0x66, blue 0x33
  s->Draw(painter, kRenderMode);
  ASSERT_EQ(painter.Shapes.size(), 1u);
  EXPECT_NEAR(painter.Shapes[0].Colour[0], 0x99 / 255.0, 1e-12);
  EXPECT_NEAR(painter.Shapes[0].Colour[2], 0x33 / 255.0, 1e-12);

  // Selected and highlighted by the editor's setting.
  Select(s);
  // The highlight colour replaces the item's own. It is packed with red in the lowest byte, so
  // 0x000000FF is pure red: 1 in the first component and 0 in the second.
  state.HighlightSelection = true;
  state.HighlightColour = 0x000000FF;
  painter.Forget();
  s->Draw(painter, kRenderMode);
  EXPECT_EQ(painter.Shapes[0].Colour[0], 1.0);
  EXPECT_EQ(painter.Shapes[0].Colour[1], 0.0);

  // While a view's display list is compiled the caller's colour applies.
  view->ColourFlag = false;
  // Forget drops the recorded shapes but keeps the current colour, so the 0.25 set here is what
  // the straight is drawn with. The item is still selected and highlighting is still on, yet
  // neither the highlight nor the handles appear while ColourFlag is false.
  painter.SetColour(0.25, 0.5, 0.75, 1);
  painter.Forget();
  s->Draw(painter, kRenderMode);
  EXPECT_EQ(painter.Shapes[0].Colour[0], 0.25);
  EXPECT_TRUE(painter.HandleSquares().empty());
}

TEST_F(ItemDrawing, WhiteHandleSquaresOfSevenThirdsPixelsOnSelectedLines) {
  state.PixelSize = 0.5;
  CStraight* s = S(0, 0, 10, 0);
  s->Draw(painter, kRenderMode);
  EXPECT_TRUE(painter.HandleSquares().empty()) << "not selected";

  Select(s);
  // An unusual width set beforehand, so that the check at the end can tell a restored width from a
  // default one.
  painter.SetLineWidth(1.5f);
  painter.Forget();
  s->Draw(painter, kRenderMode);
  const auto squares = painter.HandleSquares();
  ASSERT_EQ(squares.size(), 3u);
  const double centres[3] = {0, 5, 10};
  for (int i = 0; i < 3; ++i) {
    // Half a side is 7/3 pixels whatever the zoom: at 0.5 units per pixel that is about 1.167
    // units.
    EXPECT_NEAR(TRecordingPainter::HalfSide(*squares[i]), 7.0 / 3.0 * 0.5, 1e-12);
    // Corners 0 and 2 are diagonal, so their mean is the centre: the start, middle and end of the
    // straight.
    EXPECT_NEAR((squares[i]->Points[0][0] + squares[i]->Points[2][0]) / 2, centres[i], 1e-12);
  }
  // Each square has its black outline of 2 pixels; the line width comes back.
  int outlines = 0;
  for (const auto& sh : painter.Shapes)
    if (sh.Primitive == TPaintPrimitive::LineLoop && sh.LineWidth == 2.0f && sh.Colour[0] == 0) ++outlines;
  EXPECT_EQ(outlines, 3);
  EXPECT_EQ(painter.GetLineWidth(), 1.5f);

  // A line selected as part of a group shows no handles (the group's frame does), unless the
  // editor edits nodes; a highlighted view shows none at all.
  CStraight* t = S(0, 10, 10, 10);
  CStraight* u = S(0, 20, 10, 20);
  view->ClearSelection();
  // Only the group is selected here; t and u are reached through it, which is what turns their own
  // handles off.
  Select(Group({t, u}));
  painter.Forget();
  t->Draw(painter, kRenderMode);
  EXPECT_TRUE(painter.HandleSquares().empty());
  state.NodeEditing = true;
  painter.Forget();
  t->Draw(painter, kRenderMode);
  EXPECT_EQ(painter.HandleSquares().size(), 2u) << "ends only: inner handles are off";
  // The highlight is on u, but it is t that loses its handles: one highlighted item switches them
  // off for the whole view.
  view->AddHighlight(u);
  painter.Forget();
  t->Draw(painter, kRenderMode);
  EXPECT_TRUE(painter.HandleSquares().empty());
}

TEST_F(ItemDrawing, KeyPointNamesOnlyWhilePickingInNodeEditing) {
  CStraight* s = S(0, 0, 10, 0);
  CCircle* c = view->AddCircle(true, T2DPoint{30, 0}, 4.0);
  // A half turn gives six key points: the centre, the two ends and the three quadrant points. A
  // quadrant point gets its own name even where it coincides with an end.
  CArc* a = view->AddArc(true, T2DPoint{60, 0}, 4.0, 0.0, kPi);  // quadrant points 0, pi/2 and pi lie on it
  CSpline* sp = view->AddSpline(true, std::array<T2DPoint, 4>{T2DPoint{0, 40}, {3, 45}, {6, 45}, {9, 40}}.data());
  for (CDrawingPrim* item : std::initializer_list<CDrawingPrim*>{s, c, a, sp}) Select(item);
  struct Case {
    CGraphic* item;
    std::vector<std::uint32_t> names;  // node editing with inner handles
  };
  // A name is 999950 plus the number of the key point. For a straight 0 is the start, 1 the middle
  // and 2 the end; a circle has its centre and four quadrant points.
  const std::vector<Case> cases = {
      {s, {999950, 999951, 999952}},
      {c, {999950, 999951, 999952, 999953, 999954}},
      {a, {999950, 999951, 999952, 999953, 999954}},  // centre, ends, quadrants 0 and pi/2
      {sp, {999950, 999951, 999952, 999953}},
  };
  // Each item is drawn three times: picking without node editing, painting with it, and picking
  // with it. Only the last may load names, so both conditions are needed. All items stay selected
  // throughout.
  for (const Case& t : cases) {
    SCOPED_TRACE(t.item->GetTypeName());
    state.NodeEditing = false;
    state.InnerHandles = true;
    painter.Forget();
    t.item->Draw(painter, kSelectMode);
    EXPECT_TRUE(painter.Names.empty());
    state.NodeEditing = true;
    painter.Forget();
    t.item->Draw(painter, kRenderMode);
    EXPECT_TRUE(painter.Names.empty()) << "painting loads no names";
    painter.Forget();
    t.item->Draw(painter, kSelectMode);
    // Sorted in a copy, because the test fixes which names are loaded, not the order in which the
    // handles are drawn.
    std::vector<std::uint32_t> names = painter.Names;
    std::sort(names.begin(), names.end());
    if (t.item == a) {
      // The arc's quadrant point pi carries 999955 (key point 5).
      EXPECT_EQ(names, (std::vector<std::uint32_t>{999950, 999951, 999952, 999953, 999954, 999955}));
    } else {
      EXPECT_EQ(names, t.names);
    }
  }
  // Without inner handles node editing keeps only the ends: a circle shows none.
  state.InnerHandles = false;
  painter.Forget();
  // The straight loses its middle, 999951, which is an inner handle. All of the circle's key
  // points are inner ones, so nothing is left of it to pick.
  s->Draw(painter, kSelectMode);
  EXPECT_EQ(painter.Names, (std::vector<std::uint32_t>{999950, 999952}));
  painter.Forget();
  c->Draw(painter, kSelectMode);
  EXPECT_TRUE(painter.Names.empty());
  EXPECT_TRUE(painter.HandleSquares().empty());
}

TEST_F(ItemDrawing, WideStyledLinesAreBandsWithRoundCaps) {
  state.PixelSize = 0.1;
  CStraight* s = S(0, 0, 10, 0);
  s->Styled = true;
  // 2 units at 0.1 per pixel is 20 pixels, far above the limit for a band. The band reaches half
  // the width to each side of the axis, hence y = 1 at its first point.
  s->DrawAttributes.Width = 2.0;
  s->DrawAttributes.Alpha = 0.5f;
  s->Draw(painter, kRenderMode);
  // The band comes first and its round caps follow as fans, one for each end.
  ASSERT_GE(painter.Shapes.size(), 3u);
  const auto& band = painter.Shapes[0];
  EXPECT_EQ(band.Primitive, TPaintPrimitive::QuadStrip);
  EXPECT_NEAR(band.Points[2][0], 10.0, 1e-12);
  EXPECT_NEAR(band.Points[0][1], 1.0, 1e-12);
  EXPECT_TRUE(band.Blend) << "a translucent styled line blends";
  EXPECT_EQ(band.Colour[3], 0.5);
  EXPECT_EQ(painter.Shapes[1].Primitive, TPaintPrimitive::TriangleFan);
  EXPECT_FALSE(painter.IsBlendEnabled()) << "blending was off before and is off again";

  // Thinner than 1.3 pixels: one plain line.
  painter.Forget();
  // The same width of 2 is now a single pixel, below the limit of 1.3, so the band and the caps
  // give way to one line.
  state.PixelSize = 2.0;
  s->Draw(painter, kRenderMode);
  ASSERT_EQ(painter.Shapes.size(), 1u);
  EXPECT_EQ(painter.Shapes[0].Primitive, TPaintPrimitive::Lines);

  // A line that is neither styled nor thin takes its width in whole pixels.
  CStraight* wide = S(0, 5, 10, 5);
  wide->DrawAttributes.ThinLine = 0;
  // Here the width is read as pixels and rounded, not scaled by the zoom: 2.6 gives 3, whereas
  // dividing by the pixel size of 2 would give 1.3 and so 1.
  wide->DrawAttributes.Width = 2.6;
  painter.Forget();
  wide->Draw(painter, kRenderMode);
  EXPECT_EQ(painter.Shapes[0].LineWidth, 3.0f);
  EXPECT_EQ(painter.GetLineWidth(), 1.0f);
}

TEST_F(ItemDrawing, CircleFillAndWideRing) {
  state.PixelSize = 0.01;
  CCircle* c = view->AddCircle(true, T2DPoint{0, 0}, 5.0);
  c->FillAttributes.FillMode = 1;
  c->FillAttributes.FillColour = 0x0000FF00;
  c->FillAttributes.FillAlpha = 0.25f;
  c->Draw(painter, kRenderMode);
  ASSERT_EQ(painter.Polygons.size(), 1u);
  EXPECT_TRUE(painter.Polygons[0].Fill);
  EXPECT_EQ(painter.Polygons[0].Colour, 0x0000FF00u);
  EXPECT_EQ(painter.Polygons[0].Alpha, 0.25f);

  // With the fill off, the one polygon still recorded can only be the wide outline, 100 pixels
  // across at this zoom. It carries kNoOwnColour, not the fill colour that is still stored in the
  // item.
  c->FillAttributes.FillMode = 0;
  c->Styled = true;
  c->DrawAttributes.Width = 1.0;
  painter.Forget();
  c->Draw(painter, kRenderMode);
  ASSERT_EQ(painter.Polygons.size(), 1u) << "the ring";
  EXPECT_EQ(painter.Polygons[0].Colour, kNoOwnColour);
  // With this setting off, the same wide circle is drawn as a plain line loop and no polygon is
  // made.
  state.WideLinesAsPolygons = false;
  painter.Forget();
  c->Draw(painter, kRenderMode);
  EXPECT_TRUE(painter.Polygons.empty());
  EXPECT_EQ(painter.Shapes[0].Primitive, TPaintPrimitive::LineLoop);
}

TEST(ArcSegments, TenPixelsPerSegmentBetweenTwelveAndNineHundred) {
  TItemDrawState state;
  TRecordingPainter painter(state);
  struct Case {
    double radiusInPixels;
    int segments;
  };
  // 2 pi r / 10 pixels per turn: 12 at most 12, 900 at most 900.
  for (const Case& c : {Case{1, 12}, Case{10, 12}, Case{100, 62}, Case{1000, 628}, Case{10000, 900}}) {
    SCOPED_TRACE(c.radiusInPixels);
    painter.Forget();
    const double pixel = 0.5;
    // The radius is passed in drawing units, so the wanted pixel radius is multiplied by the pixel
    // size: 100 pixels at 0.5 is a radius of 50.
    DrawCircleGL(painter, 3, 4, c.radiusInPixels * pixel, false, pixel);
    ASSERT_EQ(painter.Shapes.size(), 1u);
    const auto& loop = painter.Shapes[0];
    EXPECT_EQ(loop.Primitive, TPaintPrimitive::LineLoop);
    // The vertices from angle 0 up to 2 pi; the last may repeat the first.
    const int n = static_cast<int>(loop.Points.size());
    // A last vertex at angle 0 (or 2π, which atan2 also gives as about 0) repeats the first, so n
    // vertices make n - 1 segments. Otherwise the loop closes itself with one more segment and
    // there are n. The centre (3, 4) is taken off first.
    const double last = std::atan2(loop.Points[n - 1][1] - 4, loop.Points[n - 1][0] - 3);
    const int segments = std::fabs(last) < 1e-9 ? n - 1 : n;
    // One segment of leeway allows for the rounding of 62.8 and the like.
    EXPECT_NEAR(segments, c.segments, 1);
    EXPECT_NEAR(loop.Points[0][0], 3 + c.radiusInPixels * pixel, 1e-9);
    EXPECT_EQ(painter.MatrixDepth(), 1u);
  }
  // An arc shorter than one step has its start and its end only; a filled arc is a fan.
  painter.Forget();
  // A radius of 20 pixels gets the minimum of 12 segments per turn, a step of about 0.52 radians.
  // The sweep of 0.001 is far shorter, so only the angles 0.3 and 0.301 are drawn.
  DrawArcGL(painter, 0, 0, 10, 0.3, 0.001, true, 0.5);
  ASSERT_EQ(painter.Shapes.size(), 1u);
  EXPECT_EQ(painter.Shapes[0].Primitive, TPaintPrimitive::TriangleFan);
  ASSERT_EQ(painter.Shapes[0].Points.size(), 2u);
  EXPECT_NEAR(painter.Shapes[0].Points[1][0], 10 * std::cos(0.301), 1e-12);
}

TEST_F(ItemDrawing, SplineSegmentsAndTangentHandles) {
  CSpline* sp = view->AddSpline(true, std::array<T2DPoint, 4>{T2DPoint{0, 0}, {30, 60}, {60, 60}, {90, 0}}.data());
  const double length = sp->GetLineLength();
  // The curve becomes 1000 pixels long; at 10 pixels per segment that is 100 segments and
  // therefore 101 points.
  state.PixelSize = length / 1000.0;  // 100 segments
  sp->Draw(painter, kRenderMode);
  ASSERT_EQ(painter.Shapes.size(), 1u);
  EXPECT_EQ(painter.Shapes[0].Points.size(), 101u);
  // The whole curve now fits in one pixel, and the minimum of 3 segments gives 4 points.
  state.PixelSize = length;  // too short for 3: still 3
  painter.Forget();
  sp->Draw(painter, kRenderMode);
  EXPECT_EQ(painter.Shapes[0].Points.size(), 4u);

  Select(sp);
  painter.Forget();
  sp->Draw(painter, kRenderMode);
  ASSERT_GE(painter.Shapes.size(), 2u);
  // Shape 0 is the curve itself; the black dashed tangent lines come right after it. Each of the
  // four control points gets a handle.
  const auto& tangents = painter.Shapes[1];
  EXPECT_EQ(tangents.Primitive, TPaintPrimitive::Lines);
  EXPECT_TRUE(tangents.Dashed);
  EXPECT_EQ(tangents.Colour[0], 0.0);
  EXPECT_EQ(painter.HandleSquares().size(), 4u);
}

TEST_F(ItemDrawing, GroupsDrawMembersLastFirstAndTheirFill) {
  CStraight* a = S(0, 0, 10, 0);
  CStraight* b = S(10, 0, 10, 10);
  CStraight* c = S(10, 10, 0, 0);
  CGroup* g = Group({a, b, c});
  // In select mode each member loads its own identifier as its name, so the recorded names show
  // the drawing order directly.
  g->DrawMembers(painter, kSelectMode);
  EXPECT_EQ(painter.Names, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(c->GetIdent()),
                                                        static_cast<std::uint32_t>(b->GetIdent()),
                                                        static_cast<std::uint32_t>(a->GetIdent())}));
  // The lines form a closed triangle, but without a fill mode nothing is painted. Once a fill is
  // set, the polygon has 3 points: the corners without a repeated first one.
  g->DrawFill(painter, kRenderMode);
  EXPECT_TRUE(painter.Polygons.empty());
  TFillAttributes fill;
  fill.FillMode = 1;
  fill.FillColour = 0x00FF0000;
  g->SetFillAttributes(fill);
  g->DrawFill(painter, kRenderMode);
  ASSERT_EQ(painter.Polygons.size(), 1u);
  EXPECT_EQ(painter.Polygons[0].PointCount, 3u);
  EXPECT_EQ(painter.Polygons[0].Colour, 0x00FF0000u);
}

TEST_F(ItemDrawing, StrokeTextTurnsWithItsHandle) {
  CText* t = view->AddText(false, false, T2DPoint{10, 20}, 10.0, "A", nullptr, true);
  t->Angle = kPi / 2;
  Select(t);
  state.PixelSize = 0.1;
  t->Draw(painter, kRenderMode);
  // The capital A of the Roman font starts its first stroke at (40.5952, 100) font units:
  // turned a quarter, that is 10 mm up and 4.06 mm to the left of the position.
  ASSERT_GE(painter.Shapes.size(), 3u);
  // A height of 10 for 100 font units is 0.1 per unit, so the stroke starts at (4.05952, 10)
  // before turning. A quarter turn takes (x, y) to (-y, x), giving (-10, 4.05952), and the
  // position (10, 20) is added to that: (0, 24.05952).
  EXPECT_NEAR(painter.Shapes[0].Points[0][0], 10 - 10.0, 1e-4);
  EXPECT_NEAR(painter.Shapes[0].Points[0][1], 20 + 4.05952, 1e-4);
  const auto squares = painter.HandleSquares();
  ASSERT_EQ(squares.size(), 1u);
  EXPECT_NEAR(TRecordingPainter::HalfSide(*squares[0]), 7.0 / 3.0 * 0.1, 1e-9);
}

class TrueTypeDrawing : public ItemDrawing {
protected:
  void SetUp() override {
    ItemDrawing::SetUp();
    // The outline fonts are initialised before the text is created. If the text or its font is
    // missing, the assertions fail during set-up and the test bodies do not run, so they can use
    // the pointer without checking it.
    InitOutlineFonts();
    text = view->AddTTFText(false, false, T2DPoint{0, 0}, 10.0, 0.0, "Ab", "DejaVu Sans", true);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->GetTTFont(), nullptr);
  }
  // Not owned here: the text is removed through the view, and the pointer must not be used after
  // that.
  COutLineTTFText* text = nullptr;
};

TEST_F(TrueTypeDrawing, ListReusedAtZoomTwoRebuiltAtFour) {
  state.PixelSize = 0.1;
  text->Draw(painter, kRenderMode);
  ASSERT_EQ(painter.ListsBuilt.size(), 1u);
  EXPECT_TRUE(painter.ListExecuted[0]) << "built and drawn at once";
  const std::uint32_t list = painter.ListsBuilt[0];
  // The glyphs were traced at their on-screen size: the pixel size in glyph units.
  EXPECT_NEAR(painter.Shapes[0].PixelSize, 0.1 / (10.0 / 300.0), 1e-9);
  EXPECT_EQ(state.PixelSize, 0.1);

  // Zoom is meant relative to the size the list was built at, 0.1: pixel sizes of 0.05 and 0.2
  // still call the stored list, while 0.025 below compiles it again under the same number.
  for (double zoom : {2.0, 0.5}) {
    painter.Forget();
    state.PixelSize = 0.1 / zoom;
    text->Draw(painter, kRenderMode);
    EXPECT_TRUE(painter.ListsBuilt.empty()) << zoom;
    EXPECT_EQ(painter.ListsCalled, (std::vector<std::uint32_t>{list}));
  }
  painter.Forget();
  state.PixelSize = 0.1 / 4.0;
  text->Draw(painter, kRenderMode);
  EXPECT_EQ(painter.ListsBuilt, (std::vector<std::uint32_t>{list})) << "the same list, rebuilt";

  // Picking reuses the list at any zoom; a changed text rebuilds it.
  painter.Forget();
  state.PixelSize = 10.0;
  // The pixel size is now 400 times the one the list was last built for, yet picking calls it as
  // it stands.
  text->Draw(painter, kSelectMode);
  EXPECT_TRUE(painter.ListsBuilt.empty());
  text->ContentChanged = true;
  painter.Forget();
  text->Draw(painter, kRenderMode);
  EXPECT_EQ(painter.ListsBuilt.size(), 1u);
}

TEST_F(TrueTypeDrawing, ListsFollowTheViewsEditor) {
  TRecordingEditor first, second;
  // A display list exists only in the context it was made in, so the editor that was bound when
  // the text was drawn also has to be the one that frees it.
  view->SetEditor(&first);
  text->Draw(first.painter, kRenderMode);
  const std::uint32_t list = text->DisplayList;
  ASSERT_NE(list, 0u);
  // Binding another editor frees the list in the first one's context.
  view->SetEditor(&second);
  EXPECT_EQ(first.painter.ListsDeleted, (std::vector<std::uint32_t>{list}));
  // Zero means that the text has no list, which makes the next draw build a new one in the second
  // editor's context.
  EXPECT_EQ(text->DisplayList, 0u);
  EXPECT_EQ(first.glWork, 0);
  text->Draw(second.painter, kRenderMode);
  // Copied before the deletion, since the text can no longer be asked for it afterwards.
  const std::uint32_t again = text->DisplayList;
  // A text that goes away frees its list through the view's editor.
  view->DeleteItem(text);
  EXPECT_EQ(second.painter.ListsDeleted, (std::vector<std::uint32_t>{again}));
  // The editors are locals of this test and go away before the fixture's view does, so the view
  // has to let go of them here.
  view->SetEditor(nullptr);
}

TEST_F(TrueTypeDrawing, TheViewsListHoldsTheGlyphsThemselves) {
  TRecordingEditor editor;
  std::uint32_t list = 0;
  // The straight is given a red of its own so that a zero red component in the recorded shapes
  // proves that item colours were ignored.
  S(0, 0, 5, 5)->DrawAttributes.Colour = 0x000000FF;
  // The list number is passed by reference: 0 asks for a new list, and the number made comes back
  // in the same variable.
  view->BuildDisplayList(list, &editor);
  ASSERT_NE(list, 0u);
  EXPECT_EQ(editor.painter.ListsBuilt, (std::vector<std::uint32_t>{list}));
  // The list is only compiled, not drawn at the same time, unlike the text's own list in the test
  // above.
  EXPECT_FALSE(editor.painter.ListExecuted[0]);
  EXPECT_EQ(text->DisplayList, 0u) << "no list of the text's own inside the view's";
  for (const auto& s : editor.painter.Shapes) {
    EXPECT_EQ(s.List, list);
    EXPECT_EQ(s.Colour[0], 0.0) << "the caller's colour, not the items'";
  }
  // These flags change how items draw, so they must be back at their normal values once the list
  // is done; otherwise later painting would lose the items' own colours.
  EXPECT_TRUE(view->ColourFlag);
  EXPECT_FALSE(view->CompilingDisplayList);
  EXPECT_EQ(view->GetEditor(), nullptr) << "the given editor was bound only meanwhile";
  EXPECT_EQ(editor.glWork, 0);

  // An empty view frees the list.
  view->ClearAll();
  view->BuildDisplayList(list, &editor);
  EXPECT_EQ(list, 0u);
  EXPECT_FALSE(editor.painter.ListsDeleted.empty());
}

TEST(MachineViewList, OwnMachineLinesAtAFineFixedResolution) {
  RegisterDrawingClasses();
  CMachineCollectionDrawingContainer design;
  design.AddContainer();
  auto* top = dynamic_cast<CMachineDrawingContainer*>(design.GetContainer(0));
  ASSERT_NE(top, nullptr);
  CStraight* mill = top->AddStraight(true, T2DPoint{0, 0}, T2DPoint{1, 0});
  // The tool decides what goes into the list: this straight has the view's own machine tool and is
  // kept, while the one marked mttComment is left out.
  mill->SetLineMachineTool(top->GetViewMachineTool());
  CStraight* other = top->AddStraight(true, T2DPoint{0, 5}, T2DPoint{1, 5});
  other->SetLineMachineTool(mttComment);
  mill->DrawAttributes.LineStyle = 2;  // 1 mm is 400 pixels at 0.0025: dashed
  TRecordingEditor editor;
  // At the editor's own pixel size the straight would be a single pixel long and solid. Finding it
  // dashed shows that the fixed 0.0025 was used for the decision, and the editor's two settings
  // must be unchanged afterwards.
  editor.state.PixelSize = 1.0;
  editor.state.WideLinesAsPolygons = true;
  std::uint32_t list = 0;
  top->BuildDisplayList(list, &editor);
  ASSERT_EQ(editor.painter.Shapes.size(), 1u) << "only the view's own machine";
  EXPECT_EQ(editor.painter.Shapes[0].PixelSize, 0.0025);
  EXPECT_TRUE(editor.painter.Shapes[0].Dashed);
  EXPECT_EQ(editor.state.PixelSize, 1.0);
  EXPECT_TRUE(editor.state.WideLinesAsPolygons);
}

TEST(HandleSquare, WhiteFillBlackOutlineTwoPixels) {
  TItemDrawState state;
  TRecordingPainter painter(state);
  painter.SetLineWidth(3.0f);
  // The last argument is half the side, in drawing units: around (5, 6) a value of 2 gives the
  // corners (3, 4) and (7, 8).
  DrawHandleSquare(painter, 5, 6, 2);
  ASSERT_EQ(painter.Shapes.size(), 2u);
  EXPECT_EQ(painter.Shapes[0].Primitive, TPaintPrimitive::Quads);
  EXPECT_EQ(painter.Shapes[0].Points[0], (std::array<double, 2>{3, 4}));
  EXPECT_EQ(painter.Shapes[0].Points[2], (std::array<double, 2>{7, 8}));
  EXPECT_EQ(painter.Shapes[1].Primitive, TPaintPrimitive::LineLoop);
  EXPECT_EQ(painter.Shapes[1].LineWidth, 2.0f);
  EXPECT_EQ(painter.Shapes[1].Colour[0], 0.0);
  // The outline sets its own width of 2, so the 3 chosen beforehand must come back, along with the
  // matrix stack at its starting depth.
  EXPECT_EQ(painter.GetLineWidth(), 3.0f);
  EXPECT_EQ(painter.MatrixDepth(), 1u);
}

TEST(ViewEditor, TheViewKeepsItsEditorInformed) {
  RegisterDrawingClasses();
  TRecordingEditor editor;
  {
    // The view lives in an inner block so that it is destroyed while the editor still exists; only
    // then can its last notice be counted below. The editor has to outlive every view bound to it.
    CDrawingContainer view(nullptr);
    view.SetEditor(&editor);
    CStraight* s = view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{1, 1});
    view.DeleteItem(s);
    EXPECT_GE(editor.invalidations, 1) << "a removed item repaints the editor";
    TMemoryStream stream;
    view.SaveViewToStream(&stream, false);
    // Exactly one, because saving once asks the editor once for its settings.
    EXPECT_EQ(editor.settingsStored, 1) << "the editor's view settings go into the record";
  }
  EXPECT_EQ(editor.viewsDestroyed, 1);
}

}  // namespace
