// The wall profile of a milled outline: when a probe keeps it, when a real build drops a plain
// wall, the thread relief's notch, the insets at the top and bottom, the extensions of its ends,
// and whether it fits along an outline.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/thread_spec.h"
#include "part3d/edge_polygons.h"
#include "support/machined_design.h"

namespace {

using namespace machined_design;

// The tap library answers 8.5 for every thread while the object lives.
class TapDrill {
public:
  explicit TapDrill(double diameter) {
    previous_ = SetTapDrillLookup([diameter](const TThreadSpec&, double& drill) {
      drill = diameter;
      return true;
    });
  }
  ~TapDrill() { SetTapDrillLookup(std::move(previous_)); }

private:
  TTapDrillLookup previous_;
};

struct Threaded {
  Design D;
  CCircle* Hole = nullptr;
  CEdgePolygonContainer Edge;
  Threaded() {
    Hole = D.Circle(Top, 0, 0, 5, 10);
    Design::Params(Hole)->FNearSide.Threaded = true;
    Edge.SourceItem = Hole;
  }
};

TEST(EdgeProfile, AThreadedCircleKeepsItsPlainProfileInAProbeOnly) {
  Threaded t;
  t.Edge.Build(true, 1.0, kProbeProfileStep, kNoProfileExtension, kProbeProfileHeight, kNoProfileExtension);
  ASSERT_NE(t.Edge.Profile, nullptr);
  EXPECT_EQ(t.Edge.Profile->PointCount, 4);
  // Without threads shown (or at any other step but with a wall too low to notch) it goes.
  t.Edge.Build(true, 1.0, 1.0, kNoProfileExtension, 3.0, kNoProfileExtension);
  EXPECT_EQ(t.Edge.Profile, nullptr);
  t.Edge.ThreadsShown = false;
  t.Edge.Build(true, 1.0, kProbeProfileStep, kNoProfileExtension, kProbeProfileHeight, kNoProfileExtension);
  EXPECT_EQ(t.Edge.Profile, nullptr);
}

TEST(EdgeProfile, TheThreadNotchFromThreeTimesTheScale) {
  TapDrill drill(8.5);
  struct Case {
    double Height;
    bool Notched;
  };
  for (const Case& c : {Case{3.0, false}, Case{3.01, true}, Case{10.0, true}}) {
    SCOPED_TRACE(c.Height);
    Threaded t;
    t.Edge.Build(true, 1.0, 1.0, kNoProfileExtension, c.Height, kNoProfileExtension);
    ASSERT_EQ(t.Edge.Profile != nullptr, c.Notched);
    if (!c.Notched) continue;
    // Radius 5, tap drill 8.5: the notch reaches min(5 - 4.25, 5 / 3) = 0.75 into the wall, at
    // 10/11 of the height less 2.
    EXPECT_NEAR(t.Edge.GetEdgeWidth(), 0.75, 1e-4);
    const CPolygon& p = *t.Edge.Profile;
    int tip = -1;
    for (int i = 0; i < p.PointCount; ++i)
      if (i != t.Edge.FarCorner && i != t.Edge.SecondFarCorner && (tip < 0 || p.Points[i].x < p.Points[tip].x)) tip = i;
    ASSERT_GE(tip, 0);
    EXPECT_NEAR(p.Points[tip].y, 0.9090909090909091 * c.Height - 2.0, 1e-4);
  }
}

TEST(EdgeProfile, InsetsOfAChamferedTopEdge) {
  Design d;
  CGroup* boss = d.Rect(Top, 0, 0, 20, 20, 5);
  CMillParams* params = Design::Params(boss);
  params->FNearSide.NearEdgeShape = kNearEdgeChamfer;
  params->FNearSide.NearEdgeSize = 1.0;
  CEdgePolygonContainer edge;
  edge.SourceItem = boss;
  edge.Build(true, 1.0, 1.0, kNoProfileExtension, 5.0, kNoProfileExtension);
  ASSERT_NE(edge.Profile, nullptr);
  EXPECT_NEAR(edge.GetTopInset(), 1.0, 1e-4);
  EXPECT_NEAR(edge.GetBottomInset(), 0.0, 1e-4);
  EXPECT_NEAR(edge.GetEdgeWidth(), 1.0, 1e-4);
  // Seen from the pocket's side the curve is mirrored about the wall: the top widens instead.
  edge.Build(false, 1.0, 1.0, kNoProfileExtension, 5.0, kNoProfileExtension);
  ASSERT_NE(edge.Profile, nullptr);
  EXPECT_NEAR(edge.GetTopInset(), 0.0, 1e-4);
  EXPECT_NEAR(edge.GetBottomInset(), 1.0, 1e-4);
  // The profile's height, then extended at the top to 12 and at the bottom by 3.
  edge.Build(true, 1.0, 1.0, 12.0, 5.0, 3.0);
  ASSERT_NE(edge.Profile, nullptr);
  T2DCoordDef lo{}, hi{};
  edge.Profile->GetBounds(lo, hi);
  EXPECT_NEAR(lo.y, 0.0, 1e-4);
  EXPECT_NEAR(hi.y, 12.0, 1e-4);
  const CPolygon& p = *edge.Profile;
  EXPECT_NEAR(p.Points[edge.CurveEnd].y, 0.0, 1e-4);
  EXPECT_NEAR(p.Points[edge.CurveStart].y, 12.0, 1e-4);
  EXPECT_NEAR(edge.GetTopInset(), 1.0, 1e-4);
}

TEST(EdgeProfile, PlainWallsAndLinesWithoutMillParameters) {
  Design d;
  CGroup* plain = d.Rect(Top, 0, 0, 20, 20, 5);
  CEdgePolygonContainer edge;
  edge.SourceItem = plain;
  edge.Build(true, 1.0, kProbeProfileStep, kNoProfileExtension, kProbeProfileHeight, kNoProfileExtension);
  EXPECT_EQ(edge.Profile, nullptr);
  // A wall of 0.01 or less has no profile, whatever its edges.
  Design::Params(plain)->FNearSide.NearEdgeShape = kNearEdgeRound;
  Design::Params(plain)->FNearSide.NearEdgeSize = 1.0;
  edge.Build(true, 1.0, 1.0, kNoProfileExtension, 0.01, kNoProfileExtension);
  EXPECT_EQ(edge.Profile, nullptr);
  edge.Build(true, 1.0, 1.0, kNoProfileExtension, 5, kNoProfileExtension);
  EXPECT_NE(edge.Profile, nullptr);
  // Without mill parameters nothing is built.
  for (int i = 0; i < plain->GetItemsCount(); ++i) plain->GetItem(i)->ReplaceMachineParams(new CMachineParams(nullptr), true);
  edge.Build(true, 1.0, 1.0, kNoProfileExtension, 5, kNoProfileExtension);
  EXPECT_EQ(edge.Profile, nullptr);
}

TEST(EdgeProfile, FitsOnlyWhereTheGrownOutlineStaysSimple) {
  Design d;
  CGroup* boss = d.Rect(Top, 0, 0, 20, 20, 5);
  Design::Params(boss)->FNearSide.NearEdgeShape = kNearEdgeRound;
  Design::Params(boss)->FNearSide.NearEdgeSize = 2.0;
  CEdgePolygonContainer edge;
  edge.SourceItem = boss;
  edge.Build(true, 1.0, 1.0, kNoProfileExtension, 5, kNoProfileExtension);
  ASSERT_NE(edge.Profile, nullptr);
  CPolygon square, sliver;
  for (auto [x, y] : {std::pair{0.f, 0.f}, {20.f, 0.f}, {20.f, 20.f}, {0.f, 20.f}}) square.InsertPoint(x, y, square.PointCount);
  for (auto [x, y] : {std::pair{0.f, 0.f}, {20.f, 0.f}, {20.f, 1.f}, {0.f, 1.f}}) sliver.InsertPoint(x, y, sliver.PointCount);
  square.UpdateProperties();
  sliver.UpdateProperties();
  EXPECT_TRUE(edge.FitsOutline(square, false));
  EXPECT_TRUE(edge.FitsOutline(sliver, true));
  EXPECT_FALSE(edge.FitsOutline(sliver, false));  // a 2 mm rounding inside a 1 mm strip
  edge.ClearProfile();
  EXPECT_FALSE(edge.FitsOutline(square, false));
}

}  // namespace
