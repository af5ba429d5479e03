// Drawing with the mouse: straights, circles, arcs, texts, splines and rectangles from their
// first press to the press that adds them (or the right press that cancels them), the 15-degree
// lock, the measuring straight, degenerate objects, and a rectangle started on another's corner.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing/circular.h"
#include "drawing/spline.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "foundation/angles.h"
#include "support/command_fixture.h"

namespace {

constexpr double kDegree = kPi / 180.0;

// Fixture that follows a drawing from press to press. The editor holds the unfinished object in
// members such as FNewStraight, FNewCircle or FNewArc, outside the view. Finishing one shows in
// created, cancelling in cancels and discarding in thrownAway. Tests choose the mode first and
// then send points in millimetres.
class Drawing : public CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    editor->Draws = true;
    editor->OnObjectCreate = [this](C2DEditor*, CDrawingPrim* item) { created.push_back(item); };
    editor->OnObjectCancel = [this](C2DEditor*) { ++cancels; };
    // Calls with later false are counted as thrown-away objects. A line of no length gives one
    // such call and a rectangle without width none, so the two can be told apart.
    editor->OnSelectionModification = [this](C2DEditor*, bool later) {
      if (!later) ++thrownAway;
    };
  }
  // The view's lines of a class.
  template <class Line>
  std::vector<Line*> All() {
    std::vector<Line*> lines;
    for (int i = 0; i < View().GetGraphObjCount(); ++i)
      if (auto* line = dynamic_cast<Line*>(View().GetGraphObj(i))) lines.push_back(line);
    return lines;
  }
  // Everything of a drawing under way is gone: no capture, no auto-scroll, no pushed cursor.
  void ExpectIdle(int cursorDepth) {
    EXPECT_FALSE(editor->PresentDrawingObject());
    EXPECT_FALSE(surface.Captured);
    EXPECT_FALSE(editor->FScrollTimer->GetEnabled());
    EXPECT_EQ(CursorsManager().Depth(), cursorDepth);
  }

  std::vector<CDrawingPrim*> created;
  int cancels = 0;
  int thrownAway = 0;
};

// ---------------------------------------------------------------- straights and splines

TEST_F(Drawing, AStraightFollowsThePointerAndItsSecondPressAddsItAsOneStep) {
  const int depth = CursorsManager().Depth();
  editor->SetCurrentEditorMode(edStraight);
  Click(-20, 10);
  ASSERT_TRUE(editor->FNewStraight);
  EXPECT_TRUE(surface.Captured) << "the line follows the pointer outside the window";
  EXPECT_TRUE(editor->FScrollTimer->GetEnabled());
  EXPECT_EQ(CursorsManager().Depth(), depth + 1);
  EXPECT_EQ(GetScreenCursorService().GetCursor(), crCross);
  MoveTo(30, 40);
  EXPECT_NEAR(editor->FNewStraight->GetEndPoint().x, 30.0, 1e-9);
  EXPECT_EQ(View().GetGraphObjCount(), 0) << "not in the view while it is drawn";
  Click(30, 40);
  ASSERT_EQ(All<CStraight>().size(), 1u);
  CStraight* line = All<CStraight>()[0];
  EXPECT_NEAR(line->GetStartPoint().x, -20.0, 1e-9);
  EXPECT_NEAR(line->GetStartPoint().y, 10.0, 1e-9);
  EXPECT_NEAR(line->GetEndPoint().y, 40.0, 1e-9);
  // The ident is 1 or more once the line is in the view; a line built outside it, as in the Ctrl
  // test, can carry -1.
  EXPECT_GE(line->GetIdent(), 1);
  EXPECT_EQ(created, std::vector<CDrawingPrim*>{line});
  EXPECT_EQ(UndoKinds(), (std::vector<int>{ukTransaction, ukAdded}));
  ExpectIdle(depth);
  editor->MakeUndo();
  EXPECT_EQ(View().GetGraphObjCount(), 0);
}

TEST_F(Drawing, LinesOfNoLengthAreThrownAwayWithoutAnAnnouncement) {
  editor->SetCurrentEditorMode(edStraight);
  Click(10, 10);
  Click(10, 10);
  EXPECT_EQ(View().GetGraphObjCount(), 0);
  EXPECT_TRUE(created.empty());
  EXPECT_EQ(thrownAway, 1);
  ExpectIdle(0);

  // A straight or spline of 0.0001 or less is no line either; at 0.00004 mm per pixel two
  // pixels are 0.00008, four are 0.00016.
  editor->CheckMinMaxZoom = false;
  // At 96 dots per inch and 1/25.4 inch per millimetre, zoom 1 is about 3.78 pixels per
  // millimetre. 25000 pixels per millimetre, the inverse of 0.00004, therefore needs a zoom of
  // about 6614.6.
  editor->SetZoom(25000.0 / (96.0 * 0.039370078740157482516));
  editor->DrawingViewChange();
  for (EditorModeEnum mode : {edStraight, edSpline}) {
    editor->SetCurrentEditorMode(mode);
    for (int pixels : {2, 4}) {
      // Mouse events are sent in pixels here, since Click and MoveTo take drawing coordinates and
      // this test is about distances of a few pixels.
      editor->MouseDown(mbLeft, ssLeft, 400, 300);
      editor->MouseUp(mbLeft, 0, 400, 300);
      editor->MouseMove(0, 400 + pixels, 300);
      editor->MouseDown(mbLeft, ssLeft, 400 + pixels, 300);
      editor->MouseUp(mbLeft, 0, 400 + pixels, 300);
    }
  }
  ASSERT_EQ(created.size(), 2u) << "only the lines of four pixels";
  EXPECT_NEAR(static_cast<CGraphic*>(created[0])->GetLength(), 0.00016, 1e-6);
  EXPECT_NE(dynamic_cast<CSpline*>(created[1]), nullptr);
}

TEST_F(Drawing, ASplineIsDrawnAsAStraightStretchInBezierForm) {
  editor->SetCurrentEditorMode(edSpline);
  Click(0, 0);
  MoveTo(30, -15);
  Click(30, -15);
  ASSERT_EQ(All<CSpline>().size(), 1u);
  CSpline* spline = All<CSpline>()[0];
  // A straight stretch in Bezier form has its inner control points at the thirds: (0, 0), (10,
  // -5), (20, -10), (30, -15).
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(spline->PX[i], 10.0 * i, 1e-9) << i;
    EXPECT_NEAR(spline->PY[i], -5.0 * i, 1e-9) << i;
  }
  EXPECT_EQ(UndoKinds(), (std::vector<int>{ukTransaction, ukAdded}));
}

TEST_F(Drawing, CtrlTurnsALineToTheNearestFifteenDegrees) {
  // Angles go to the nearest multiple of 15, halves upwards: 52 / 15 is 3.47, so 45; 52.5 / 15 is
  // 3.5, so 60. 352.6 goes to 360, which is 0, and -97.6 is the same as 262.4, which goes down to
  // 255.
  struct Case {
    double degrees, want;
  } cases[] = {{52.0, 45.0}, {52.5, 60.0}, {7.4, 0.0}, {187.0, 180.0}, {352.6, 0.0}, {-97.6, 255.0}};
  editor->SetCurrentEditorMode(edStraight);
  // The line and its start are set by hand, so that ConstrainDrawDirection can be called without
  // mouse events. A start off the origin shows that the angle is measured from FDownPoint.
  editor->FNewStraight = std::make_unique<CStraight>(nullptr, -1);
  editor->FDownPoint = T2DPoint{5, 5};
  for (const Case& c : cases) {
    const double a = c.degrees * kDegree;
    editor->FCurPoint = T2DPoint{5 + 100 * std::cos(a), 5 + 100 * std::sin(a)};
    ASSERT_TRUE(editor->ConstrainDrawDirection());
    const double dx = editor->FCurPoint.x - 5, dy = editor->FCurPoint.y - 5;
    // Length of the pointer's vector projected onto the locked direction: for 52 degrees it is 100
    // times the cosine of 7 degrees, about 99.25. The line gets a little shorter instead of
    // keeping the pointer's distance.
    const double along = 100 * std::cos(a - c.want * kDegree);
    // The pointer's foot on the line in the locked direction.
    EXPECT_NEAR(dx, along * std::cos(c.want * kDegree), 1e-9) << c.degrees;
    EXPECT_NEAR(dy, along * std::sin(c.want * kDegree), 1e-9) << c.degrees;
  }
  // Has to be empty again, or the first click below would meet a line already under way.
  editor->FNewStraight.reset();

  // With the mouse: 52 degrees from the start ends on the 45-degree line.
  Click(0, 0);
  MoveTo(100, 128, ssCtrl);
  Press(100, 128, mbLeft, ssCtrl);
  ASSERT_EQ(All<CStraight>().size(), 1u);
  // (100, 128) lies at 52 degrees; its foot on the 45-degree line has both coordinates at (100 +
  // 128) / 2 = 114.
  EXPECT_NEAR(All<CStraight>()[0]->GetEndPoint().x, 114.0, 1e-9);
  EXPECT_NEAR(All<CStraight>()[0]->GetEndPoint().y, 114.0, 1e-9);
}

TEST_F(Drawing, AMeasuringStraightStaysOutOfTheDrawingAlsoOnALockedDesign) {
  editor->DrawLineForDistCalc = true;
  editor->SetReadOnly(true);
  editor->SetCurrentEditorMode(edStraight);
  Click(0, 0);
  MoveTo(30, 40);
  Click(30, 40);
  // The finished line stays with the editor and does not enter the view, so a read-only design is
  // no obstacle to measuring.
  ASSERT_NE(editor->GetDistCalcLine(), nullptr);
  EXPECT_NEAR(const_cast<CStraight*>(editor->GetDistCalcLine())->GetLength(), 50.0, 1e-9);
  EXPECT_EQ(View().GetGraphObjCount(), 0);
  EXPECT_TRUE(created.empty());
  EXPECT_TRUE(messages.Shown.empty()) << "no lock warning";
  EXPECT_FALSE(surface.Captured);
  Press(100, 100);
  EXPECT_EQ(editor->GetDistCalcLine(), nullptr) << "the next press takes it away";
  editor->SetCurrentEditorMode(edSelect);
}

// ---------------------------------------------------------------- circles and arcs

TEST_F(Drawing, ACircleClickAtItsCentreIsIgnored) {
  editor->SetCurrentEditorMode(edCircle);
  Click(10, 10);
  Click(10, 10);
  ASSERT_TRUE(editor->FNewCircle) << "still being drawn";
  // The ignored click is not counted, so the next one still acts as the second and sets the
  // radius: from (10, 10) to (40, 50) is 50.
  EXPECT_EQ(editor->FClickCount, 1);
  EXPECT_TRUE(created.empty());
  MoveTo(40, 50);
  Click(40, 50);
  ASSERT_EQ(All<CCircle>().size(), 1u);
  EXPECT_NEAR(All<CCircle>()[0]->Radius, 50.0, 1e-9);
  EXPECT_NEAR(All<CCircle>()[0]->PositionX, 10.0, 1e-9);
  ExpectIdle(0);
}

TEST_F(Drawing, AnArcTakesThreeClicksCounterclockwise) {
  // The sweep runs counterclockwise from the start direction at 0. An end just below the x axis,
  // at (50, -2), lies at about -2.3 degrees and so gives nearly a full turn, 357.7 degrees, not a
  // small clockwise arc.
  struct Case {
    double endX, endY, sweep;
  } cases[] = {{0, 50, kPi / 2}, {-50, 0, kPi}, {50, -2, kTwoPi - std::atan2(2.0, 50.0)}};
  editor->SetCurrentEditorMode(edArc);
  for (const Case& c : cases) {
    Click(0, 0);
    MoveTo(50, 0);
    Click(50, 0);
    ASSERT_TRUE(editor->FNewArc);
    EXPECT_FALSE(editor->FNewCircle) << "the construction circle became the arc";
    MoveTo(c.endX, c.endY);
    Click(c.endX, c.endY);
    ASSERT_FALSE(editor->FNewArc);
    auto* arc = dynamic_cast<CArc*>(created.back());
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(arc->Radius, 50.0, 1e-9);
    EXPECT_NEAR(arc->StartAngle, 0.0, 1e-12);
    EXPECT_NEAR(arc->DeltaAngle, c.sweep, 1e-9) << c.endX << "," << c.endY;
  }
  EXPECT_EQ(All<CArc>().size(), 3u);
  // A press at the centre or back on the start direction does nothing.
  Click(0, 0);
  Click(0, 0);
  EXPECT_TRUE(editor->FNewCircle);
  MoveTo(30, 0);
  Click(30, 0);
  // This third click makes no sweep from the start direction, so the arc is not finished and the
  // count stays at 3.
  Click(30, 0);
  EXPECT_TRUE(editor->FNewArc);
  EXPECT_EQ(All<CArc>().size(), 3u);
}

// ---------------------------------------------------------------- texts

TEST_F(Drawing, EveryTextClickAddsAnEmptyTextFivePercentOfTheViewHigh) {
  editor->SetCurrentEditorMode(edText);
  // Kind 0 makes a plain CText; the next test leaves the kind as it is and gets an outline text.
  editor->SetNewTextKind(0);
  Click(10, 20);
  Click(-50, 0);
  const std::vector<CText*> texts = All<CText>();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->GetText(), "");
  EXPECT_DOUBLE_EQ(texts[0]->Height, 30.0) << "5 % of 600 visible millimetres";
  EXPECT_NEAR(texts[0]->PositionX, 10.0, 1e-9);
  EXPECT_NEAR(texts[0]->PositionY, 20.0, 1e-9);
  EXPECT_EQ(created.size(), 2u);
  EXPECT_EQ(UndoKinds(), (std::vector<int>{ukTransaction, ukAdded, ukTransaction, ukAdded}));
  EXPECT_FALSE(surface.Captured) << "a text captures nothing";

  // The second text, selected and left without a string, goes with its step: no step that adds
  // an invisible text and none that takes it away again.
  Selection().InsertObj(texts[1], -1);
  // Leaving the selection is what sets off the clean-up: the empty text goes, and its two undo
  // entries go with it, so four entries become two.
  Selection().Clear();
  EXPECT_EQ(All<CText>().size(), 1u);
  EXPECT_EQ(UndoKinds(), (std::vector<int>{ukTransaction, ukAdded}));
  // A text that was typed into is an ordinary line of the drawing.
  texts[0]->SetText("A");
  Selection().InsertObj(texts[0], -1);
  Selection().Clear();
  EXPECT_EQ(All<CText>().size(), 1u);
}

TEST_F(Drawing, TheTextKindChoosesAnOutlineTextInTheFaceGiven) {
  editor->SetCurrentEditorMode(edText);
  editor->TTFFaceName = "Liberation Sans";
  Click(0, 0);
  ASSERT_EQ(All<COutLineTTFText>().size(), 1u);
  EXPECT_EQ(All<COutLineTTFText>()[0]->GetFontName(), "Liberation Sans");
}

// ---------------------------------------------------------------- rectangles

TEST_F(Drawing, ARectangleDrawnAnyWayIsOneSelectedGroupThatOneUndoRemoves) {
  struct Case {
    double cx, cy;
  } cases[] = {{40, 30}, {-20, -15}, {-20, 30}};
  for (const Case& c : cases) {
    // The undo at the end of the loop takes the lines of the previous case out of the view, so
    // their pointers are dropped here and the count of 4 below is for this case alone.
    created.clear();
    editor->SetCurrentEditorMode(edRectangle);
    Click(10, 10);
    MoveTo(c.cx, c.cy);
    Click(c.cx, c.cy);
    ASSERT_EQ(View().GetGraphObjCount(), 4);
    // Up the left side, along the top, down the right side, along the bottom (for a pointer to
    // the upper right), whatever the direction.
    auto* s0 = static_cast<CStraight*>(View().GetGraphObj(0));
    auto* s1 = static_cast<CStraight*>(View().GetGraphObj(1));
    auto* s2 = static_cast<CStraight*>(View().GetGraphObj(2));
    auto* s3 = static_cast<CStraight*>(View().GetGraphObj(3));
    EXPECT_NEAR(s0->GetStartPoint().x, 10.0, 1e-9);
    EXPECT_NEAR(s0->GetEndPoint().x, 10.0, 1e-9);
    EXPECT_NEAR(s0->GetEndPoint().y, c.cy, 1e-9);
    EXPECT_NEAR(s1->GetStartPoint().y, c.cy, 1e-9);
    EXPECT_NEAR(s1->GetEndPoint().y, c.cy, 1e-9);
    EXPECT_NEAR(s2->GetStartPoint().x, c.cx, 1e-9);
    EXPECT_NEAR(s2->GetEndPoint().x, c.cx, 1e-9);
    EXPECT_NEAR(s3->GetStartPoint().y, 10.0, 1e-9);
    EXPECT_NEAR(s3->GetEndPoint().x, c.cx, 1e-9);
    EXPECT_EQ(created.size(), 4u);
    EXPECT_EQ(editor->GetCurrentEditorMode(), edSelect);
    // The selection holds the group as one member and no loose lines; the four sides are counted
    // inside the subgroup.
    ASSERT_EQ(Selection().GetGroupCount(), 1);
    EXPECT_EQ(Selection().GetObjCount(), 0);
    EXPECT_EQ(Selection().GetSubGroup(0)->GetItemsCount(), 4);
    EXPECT_EQ(View().GetGroupObjCount(), 1);
    ExpectIdle(0);
    editor->MakeUndo();
    EXPECT_EQ(View().GetGraphObjCount(), 0);
    EXPECT_EQ(View().GetGroupObjCount(), 0);
  }
}

TEST_F(Drawing, ARectangleWithoutWidthIsThrownAwaySilently) {
  editor->SetCurrentEditorMode(edRectangle);
  Click(10, 10);
  MoveTo(10, 40);
  Click(10, 40);
  EXPECT_EQ(View().GetGraphObjCount(), 0);
  EXPECT_TRUE(created.empty());
  // Unlike a straight of no length, this is not reported through OnSelectionModification, and
  // rectangle mode stays on for another try.
  EXPECT_EQ(thrownAway, 0);
  EXPECT_EQ(editor->GetCurrentEditorMode(), edRectangle);
  ExpectIdle(0);
}

TEST_F(Drawing, ARectangleFromACornerTakesTheOtherOnesWidth) {
  editor->AddRect(0, 0, 40, 20, false);
  editor->SetSnapOptions(kSnapToObjects);
  editor->SetCurrentEditorMode(edRectangle);
  Click(41, 21);  // snapped onto the corner (40, 20)
  EXPECT_TRUE(editor->FRectFromCorner);
  // The anchor is the corner opposite the one clicked: (40, 20) was hit, so (0, 0) is remembered,
  // and a pointer at x 6 is later pulled to its x.
  EXPECT_NEAR(editor->FRectAnchor.x, 0.0, 1e-9);
  EXPECT_NEAR(editor->FRectAnchor.y, 0.0, 1e-9);
  MoveTo(6, -30);
  EXPECT_EQ(editor->FCurPoint.x, 0.0) << "pulled onto the other corner's x";
  EXPECT_NEAR(editor->FCurPoint.y, -30.0, 1e-9);
  EXPECT_FALSE(editor->FSnapPointFound) << "an alignment shows no mark";
  Click(6, -30);
  double x0, y0, x1, y1;
  // A finished rectangle is left selected, so these bounds are its own: from the snapped corner
  // (40, 20) to (0, -30), and not to the pointer's x of 6.
  Selection().GetBounds(x0, y0, x1, y1);
  EXPECT_NEAR(x0, 0.0, 1e-9);
  EXPECT_NEAR(x1, 40.0, 1e-9);
  EXPECT_NEAR(y0, -30.0, 1e-9);
  EXPECT_NEAR(y1, 20.0, 1e-9);
}

// ---------------------------------------------------------------- cancelling

TEST_F(Drawing, TheRightButtonAndEscCancelWhatIsBeingDrawn) {
  struct Case {
    EditorModeEnum mode;
    // An arc is cancelled in both of its stages: after one press the construction circle is under
    // way, after two the arc itself.
    int presses;
  } cases[] = {{edStraight, 1}, {edCircle, 1}, {edArc, 1}, {edArc, 2}, {edSpline, 1}, {edRectangle, 1}};
  for (bool esc : {false, true}) {
    for (const Case& c : cases) {
      editor->SetCurrentEditorMode(c.mode);
      cancels = 0;
      Click(0, 0);
      MoveTo(20, 20);
      if (c.presses == 2) Click(20, 20);
      ASSERT_TRUE(editor->PresentDrawingObject()) << int(c.mode);
      if (esc) {
        std::uint16_t key = vkEscape;
        editor->KeyDown(key, 0);
      } else {
        Press(20, 20, mbRight);
        Release(20, 20, mbRight);
      }
      EXPECT_EQ(cancels, 1) << int(c.mode) << " esc " << esc;
      ExpectIdle(0);
      EXPECT_EQ(editor->FDownButton, esc ? mbLeft : mbRight) << "Esc leaves the recorded button";
    }
  }
  EXPECT_EQ(View().GetGraphObjCount(), 0);
  EXPECT_TRUE(created.empty());
}

}  // namespace
