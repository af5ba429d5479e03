// The status-bar text of a selected mill line: its height (undefined, "thru", or absolute and
// relative), then its edges: boundary, projections from other views, near edge, side angle,
// grooves and a rounded far edge.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/unit_text.h"
#include "mill/support/milling_lines_fixture.h"

namespace {

using milling_lines::MillingLinesTest;

std::string L(double mm) { return FormatLengthDefault(mm); }

class MillLineTextTest : public MillingLinesTest {};

TEST_F(MillLineTextTest, ALineReadsItsHeightThenItsEdges) {
  Rect({0, 0}, {120, 80}, 10.0);
  const std::string angle = FormatAngleInCurrentUnits(1.4);
  const std::string chamfer = FormatAngleInCurrentUnits(M_PI / 4);
  const struct {
    const char* What;
    double Height;  // of a circle in the plate
    std::function<void(TMillEdgeParams&)> Edge;
    std::string Text;
  } cases[] = {
      {"plain pocket", 6.0, [](TMillEdgeParams&) {}, L(6) + " absolute; " + L(-4) + " relative"},
      {"through hole", 0.0, [](TMillEdgeParams&) {}, "thru"},
      {"rounded top", 6.0, [](TMillEdgeParams& e) { e.NearEdgeShape = kNearEdgeRound; e.NearEdgeSize = 1.5; },
       L(6) + " absolute; " + L(-4) + " relative; " + L(1.5) + " Rnd near; "},
      {"chamfered top", 0.0, [](TMillEdgeParams& e) { e.NearEdgeShape = kNearEdgeChamfer; e.NearEdgeSize = 0.5; },
       "thru; " + L(0.5) + "x" + chamfer + " Chmfr near; "},
      {"slanted wall", 6.0, [](TMillEdgeParams& e) { e.SideWallAngle = 1.4; },
       L(6) + " absolute; " + L(-4) + " relative; Angle: " + angle + "; "},
      {"right angle", 6.0, [](TMillEdgeParams& e) { e.SideWallAngle = M_PI / 2; },
       L(6) + " absolute; " + L(-4) + " relative"},
      {"one groove", 6.0, [](TMillEdgeParams& e) { e.Grooves = {{{1, 1, 1}}}; },
       L(6) + " absolute; " + L(-4) + " relative; 1 groove; "},
      {"three grooves", 6.0, [](TMillEdgeParams& e) { e.Grooves = {{{1, 1, 1}}, {{3, 1, 1}}, {{5, 1, 1}}}; },
       L(6) + " absolute; " + L(-4) + " relative; 3 grooves; "},
      {"rounded bottom", 6.0, [](TMillEdgeParams& e) { e.FarEdgeShape = kFarEdgeRound; e.FarEdgeRadius = 2.0; },
       L(6) + " absolute; " + L(-4) + " relative; " + L(2) + " Rnd far"},
      {"everything", 6.0,
       [](TMillEdgeParams& e) {
         e.NearEdgeShape = kNearEdgeRound; e.NearEdgeSize = 1.0;
         e.SideWallAngle = 1.4;
         e.Grooves = {{{1, 1, 1}}, {{3, 1, 1}}};
         e.FarEdgeShape = kFarEdgeRound; e.FarEdgeRadius = 0.5;
       },
       L(6) + " absolute; " + L(-4) + " relative; " + L(1) + " Rnd near; Angle: " + angle + "; 2 grooves; " + L(0.5) +
           " Rnd far"},
  };
  for (const auto& c : cases) {
    CCircle* line = Circle(Top(), 60, 40, 5.0, c.Height);
    Shape(line, c.Edge);
    EXPECT_EQ(Mill().DescribeLine(line), c.Text) << c.What;
    EXPECT_EQ(Mill().GetLineDescription(line), c.Text) << "the status bar's text: " << c.What;
    Top().DeleteItem(line);
  }
}

// A height typed relative to the region around the line reads as its absolute equal does: a
// pocket is no cut through the part, and a line reaching the plate's floor or below is one.
TEST_F(MillLineTextTest, ARelativeHeightReadsAsItsAbsoluteEqual) {
  Rect({0, 0}, {80, 50}, 20.0);
  const struct {
    double Relative;
    std::string Text;
  } cases[] = {
      {-6.0, L(14) + " absolute; " + L(-6) + " relative"},
      {4.0, L(24) + " absolute; " + L(4) + " relative"},
      {-19.9, L(0.1) + " absolute; " + L(-19.9) + " relative"},
      {-20.0, "thru"},
      {-25.0, "thru"},
  };
  for (const auto& c : cases) {
    for (const std::uint8_t mode : {1, 2}) {
      CGroup* pocket = Rect({10, 10}, {60, 40}, 0.0);
      pocket->SetHeight(mode, mode == 2 ? c.Relative : 20.0 + c.Relative);
      EXPECT_EQ(Mill().DescribeLine(pocket), c.Text) << c.Relative << " typed in mode " << int(mode);
      Top().DeleteRegionGroup(pocket);
    }
  }
  // An island of a pocket typed relative, both ways: raised over the pocket's floor.
  CGroup* pocket = Rect({10, 10}, {60, 40}, 0.0);
  pocket->SetHeight(2, -6.0);
  for (const std::uint8_t mode : {1, 2}) {
    CCircle* island = Circle(Top(), 35, 25, 5.0, 0.0);
    island->SetHeight(mode, mode == 2 ? 4.0 : 18.0);
    EXPECT_EQ(Mill().DescribeLine(island), L(18) + " absolute; " + L(4) + " relative") << int(mode);
    EXPECT_TRUE(island->IsRaised()) << int(mode);
    Top().DeleteItem(island);
  }
}

TEST_F(MillLineTextTest, BoundariesProjectionsAndLinkedCopies) {
  CGroup* plate = Rect({0, 0}, {120, 80}, 10.0);
  // A boundary without a height reads its edge text twice; with one, after the height.
  CGroup* boundary = Rect({10, 10}, {20, 20}, 6.0);
  boundary->SetBoundary(true);
  EXPECT_EQ(Mill().DescribeLine(boundary), L(6) + " absolute; " + L(-4) + " relative; Boundary");
  boundary->SetHeight(1, UndefinedHeight);
  EXPECT_EQ(Mill().DescribeLine(boundary), "Boundary; Boundary");

  // A line the profile builder generated from the Left view.
  CCircle* generated = Circle(Top(), 40, 40, 5.0, 6.0);
  generated->Linked = true;
  generated->Auxiliary = true;
  generated->LinkView = vLeft;
  EXPECT_EQ(Mill().DescribeLineEdges(generated), "Projection of the Left view line.");

  // A copy linked to its source in the opposite view: the near edge, then the projection only.
  CCircle* copy = Circle(Top(), 80, 40, 5.0, 6.0);
  Shape(copy, [](TMillEdgeParams& e) {
    e.NearEdgeShape = kNearEdgeRound; e.NearEdgeSize = 1.0;
    e.SideWallAngle = 1.4;
    e.Grooves = {{{1, 1, 1}}};
    e.FarEdgeShape = kFarEdgeRound; e.FarEdgeRadius = 2.0;
  });
  copy->CopySourceIdent = plate->GetIdent();
  EXPECT_EQ(Mill().DescribeLineEdges(copy), L(1) + " Rnd near;  Projection of the Bottom view line.");

  // A group without members says nothing.
  CGroup* empty = Top().NewGroup(true);
  EXPECT_EQ(Mill().DescribeLine(empty), "");
  Top().DeleteItem(empty);
}

}  // namespace
