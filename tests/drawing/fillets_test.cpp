// Chamfers and fillets of two straights in a view: trimming, deletion of used-up straights,
// the new line, and the refusals.
#include "drawing/kernel/fillets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/recording_dialogs.h"
#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "foundation/message_dialog.h"

namespace {

// Fixture for the corner tests. gtest builds a new one for each test, so every test starts with
// its own view and an empty message record.
class CornerTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    dialogs.Answer = false;  // any question is answered No
    // The service keeps a pointer to a member of this fixture, so TearDown must take it back
    // before the fixture is destroyed.
    SetMessageDialogService(&dialogs);
  }
  void TearDown() override { SetMessageDialogService(nullptr); }

  CStraight* Line(double x0, double y0, double x1, double y1) {
    return view.AddStraight(true, T2DPoint{x0, y0}, T2DPoint{x1, y1});
  }
  // Finds the item by address alone and does not read through the pointer.
  bool InView(CGraphic* item) {
    for (int i = 0; i < view.GetGraphObjCount(); ++i)
      if (view.GetGraphObj(i) == item) return true;
    return false;
  }
  // Compares the ends in their stored order, so a straight whose ends were swapped fails even
  // though it covers the same points.
  static void ExpectEnds(CStraight* s, double x0, double y0, double x1, double y1) {
    double a, b, c, d;
    GetPrimEndPoints(s, a, b, c, d);
    EXPECT_NEAR(a, x0, 1e-9);
    EXPECT_NEAR(b, y0, 1e-9);
    EXPECT_NEAR(c, x1, 1e-9);
    EXPECT_NEAR(d, y1, 1e-9);
  }

  // Holds the straights and arcs the tests point to; the tests never delete them themselves.
  CMachineDrawingContainer view{nullptr};
  RecordingDialogs dialogs;
  ScopedThrowingAssertions assertions;
};

TEST_F(CornerTest, FilletOfARightAngleTrimsBothStraights) {
  CStraight* a = Line(0, 0, 10, 0);
  CStraight* b = Line(0, 0, 0, 10);
  CArc* arc = MakeFilletArc(&view, a, b, 2.0);
  ASSERT_NE(arc, nullptr);
  // In a right angle the trim equals the radius: 2 / tan(45°) = 2, so each straight now begins 2
  // from the corner.
  ExpectEnds(a, 2, 0, 10, 0);
  ExpectEnds(b, 0, 2, 0, 10);
  EXPECT_NEAR(arc->PositionX, 2.0, 1e-9);
  EXPECT_NEAR(arc->PositionY, 2.0, 1e-9);
  EXPECT_NEAR(arc->Radius, 2.0, 1e-12);
  // Seen from the centre (2,2), angle pi is the point (0,2) on b; a quarter turn on from there
  // ends at (2,0) on a.
  EXPECT_NEAR(arc->GetStartAngle(), kPi, 1e-9);
  EXPECT_NEAR(arc->GetDeltaAngle(), kPi / 2, 1e-9);
  EXPECT_TRUE(InView(arc));
}

TEST_F(CornerTest, FilletAsLongAsTheStraightsUsesThemUp) {
  CStraight* a = Line(0, 0, 10, 0);
  CStraight* b = Line(0, 0, 0, 10);
  // Radius 10 trims exactly the full length of both straights. They are removed from the view, so
  // a and b must not be used after this call.
  CArc* arc = MakeFilletArc(&view, a, b, 10.0);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(view.GetGraphObjCount(), 1);  // only the arc is left
  EXPECT_NEAR(arc->PositionX, 10.0, 1e-9);
  EXPECT_NEAR(arc->PositionY, 10.0, 1e-9);
}

TEST_F(CornerTest, FilletRefusalsLeaveTheStraightsAlone) {
  struct Case {
    const char* what;
    double x0, y0, x1, y1;  // second straight; the first is (0,0)-(10,0)
    double radius;
  };
  // Radius 10.1 is just past the limit of 10 that the test above still accepts.
  const Case cases[] = {
      {"longer than the straights", 0, 0, 0, 10, 10.1},
      {"no common end", 0, 1, 0, 10, 1.0},
      {"continuing in one line", 0, 0, -10, 0, 1.0},
      {"running back along it", 0, 0, 5, 0, 1.0},
  };
  for (const Case& c : cases) {
    CStraight* a = Line(0, 0, 10, 0);
    CStraight* b = Line(c.x0, c.y0, c.x1, c.y1);
    // Counted after both straights are added, because those of earlier cases stay in the view.
    const int before = view.GetGraphObjCount();
    EXPECT_EQ(MakeFilletArc(&view, a, b, c.radius), nullptr) << c.what;
    EXPECT_EQ(view.GetGraphObjCount(), before) << c.what;
    ExpectEnds(a, 0, 0, 10, 0);
    ExpectEnds(b, c.x0, c.y0, c.x1, c.y1);
  }
}

// Counts the requests for an arc and passes them on to the view, which it only refers to and which
// must outlive it.
class ArcEditor : public CFilletArcEditor {
public:
  explicit ArcEditor(CDrawingContainer& view) : view_(view) {}
  CArc* AddArc(double cx, double cy, double r, double start, double sweep) override {
    ++Calls;
    return view_.AddArc(cx, cy, r, start, sweep);
  }
  int Calls = 0;

private:
  CDrawingContainer& view_;
};

TEST_F(CornerTest, EditorFilletGoesThroughTheEditorAndRefusesAStraightContinuation) {
  ArcEditor editor(view);
  CStraight* a = Line(0, 0, 10, 0);
  CStraight* b = Line(0, 0, 0, 10);
  CArc* arc = MakeFilletArcInEditor(&editor, a, b, 2.0);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(editor.Calls, 1);
  EXPECT_NEAR(arc->GetStartAngle(), kPi, 1e-9);

  CStraight* c = Line(20, 0, 30, 0);
  CStraight* d = Line(30, 0, 40, 0);
  EXPECT_EQ(MakeFilletArcInEditor(&editor, c, d, 2.0), nullptr);
  // Still 1: the refusal comes before the editor is asked for an arc.
  EXPECT_EQ(editor.Calls, 1);
}

TEST_F(CornerTest, ChamferJoinsPointsAtTheDistances) {
  CStraight* a = Line(0, 0, 10, 0);
  CStraight* b = Line(0, 0, 0, 10);
  // A second distance of -1 stands for "same as the first", so both ends lie 3 from the corner.
  CStraight* chamfer = MakeChamferStraight(&view, a, b, 3.0, -1.0);
  ASSERT_NE(chamfer, nullptr);
  ExpectEnds(chamfer, 3, 0, 0, 3);
  ExpectEnds(a, 3, 0, 10, 0);
  ExpectEnds(b, 0, 3, 0, 10);

  CStraight* c = Line(0, 20, 10, 20);
  CStraight* d = Line(0, 20, 0, 30);
  // Read before the call, since a distance of 10 uses up the whole of c and the pointer is no
  // longer valid afterwards.
  const std::int32_t usedUp = c->GetIdent();
  chamfer = MakeChamferStraight(&view, c, d, 10.0, 4.0);
  ASSERT_NE(chamfer, nullptr);
  ExpectEnds(chamfer, 10, 20, 0, 24);
  EXPECT_EQ(view.FindObjByIdent(usedUp), nullptr);  // used up and deleted
  EXPECT_TRUE(InView(d));
}

TEST_F(CornerTest, ChamferCarriesTheFirstStraightsMachineType) {
  CStraight* a = Line(0, 0, 10, 0);
  CStraight* b = Line(0, 0, 0, 10);
  // Only the first straight is given this type, b is left as created.
  a->SetLineMachineTool(mttMill);
  CStraight* chamfer = MakeChamferStraight(&view, a, b, 2.0);
  ASSERT_NE(chamfer, nullptr);
  EXPECT_EQ(chamfer->GetLineMachineTool(), mttMill);
}

TEST_F(CornerTest, ChamferDistancesThatAreNotPositiveAreTold) {
  // Only a second distance of exactly -1 means "same as the first". So 0 with -1 is refused for
  // the zero, 3 with -2 for the -2, and -1 is no valid first distance.
  const double distances[][2] = {{0.0, -1.0}, {3.0, -2.0}, {-1.0, -1.0}};
  for (const auto& d : distances) {
    CStraight* a = Line(0, 0, 10, 0);
    CStraight* b = Line(0, 0, 0, 10);
    dialogs.Messages.clear();
    EXPECT_EQ(MakeChamferStraight(&view, a, b, d[0], d[1]), nullptr);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].first, mkError);
    EXPECT_EQ(dialogs.Messages[0].second,
              "Cannot perform chamfer operation with negative or zero chamfer distance. ");
  }
  // Longer than the straight: refused without a word.
  dialogs.Messages.clear();
  // Here 11 exceeds the length of 10, and the null result is the caller's only sign of the
  // refusal.
  EXPECT_EQ(MakeChamferStraight(&view, Line(0, 0, 10, 0), Line(0, 0, 0, 10), 11.0), nullptr);
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(CornerTest, TrimmingKeepsTheFarEndWhicheverWayTheStraightRuns) {
  CStraight* a = Line(0, 0, 10, 0);
  CStraight* b = Line(10, 0, 0, 0);
  double px = 0, py = 0, qx = 0, qy = 0;
  // Trimming at the common corner keeps the far end.
  EXPECT_TRUE(TrimStraightAtEnd(a, 0, 0, 4.0, px, py));
  // The 4.0 is the length kept, measured from the far end: 10 - 4 = 6.
  EXPECT_NEAR(px, 6.0, 1e-12);
  EXPECT_TRUE(TrimStraightAtEnd(b, 0, 0, 4.0, qx, qy));
  EXPECT_NEAR(qx, 6.0, 1e-12);
  // b runs towards the corner, so its second end moves from 0 to 6 while its start and direction
  // stay.
  ExpectEnds(b, 10, 0, 6, 0);
  double x1 = 1, y1 = 2, x2 = 3, y2 = 4;
  SwapPoints(x1, y1, x2, y2);
  // The values are only moved, never calculated, so exact comparison is right.
  EXPECT_EQ(x1, 3);
  EXPECT_EQ(y2, 2);
}

}  // namespace
