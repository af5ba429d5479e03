// The milling expert's checks of boundary lines, holes and the relation between views on a plate
// of six views. The light color boundary and the dashed lines come from a stand-in profile builder
// that puts exactly the generated outlines each test names into the view asked for (linked to their
// source line as the real builder links them), so that every case knows what the views project.
#include <gtest/gtest.h>

#include <functional>
#include <locale>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/python_output.h"
#include "drawing/collection.h"
#include "foundation/price_file_fixture.h"
#include "drawing/profile_regions.h"
#include "drawing/straight.h"
#include "mill/support/milling_lines_fixture.h"

using namespace milling_lines;

namespace {

// The expected texts are compared in full, so every blank and line break in them counts, including
// the doubled blank in the tangent-circle text.
constexpr const char* kMultiple =
    "Error: Multiple user boundary lines are not permitted.\nPlease delete one of the user boundary lines or uncheck "
    "Line | Machine | Mill 3-Axis CNC | Boundary.";
constexpr const char* kEdgeSettings =
    "Error: Edge settings are not permitted for the user boundary line.\nPlease set edge settings to the default.";
constexpr const char* kTopOrBottom =
    "Error: User boundary line is not permitted for the Top or Bottom view.\nPlease delete one of the user boundary "
    "lines. Or uncheck Line | Machine | Mill 3-Axis CNC | Boundary.";
constexpr const char* kLeftRight =
    "Error: Only one user boundary line is permitted for the Left and Right views pair.\nPlease delete one of the "
    "user boundary lines in current or in the opposite view. Or uncheck Line | Machine | Mill 3-Axis CNC | Boundary.";
constexpr const char* kFrontBack =
    "Error: Only one user boundary line is permitted for Front and Back views pair.\nPlease delete one of the user "
    "boundary lines in current or in the opposite view. Or uncheck Line | Machine | Mill 3-Axis CNC | Boundary.";
constexpr const char* kTooLarge =
    "Error: User boundary line must not be larger than the light color boundary line.\nPlease change the line so it "
    "will fit within the light color boundary line. Or change the design of the boundary line in the Top view which "
    "will update the light color boundary line in the current view.";
constexpr const char* kNotTangent =
    "Error: User boundary line must be tangent to each of the four sides of the light color boundary line.\nPlease "
    "change design so the boundary line touches the light color boundary line at each side.";
constexpr const char* kCoincides =
    "Error: User boundary line must not coincide with the light color boundary line of the Top view.\nPlease delete "
    "the line.";
constexpr const char* kOutside =
    "Error: Selected line is outside the user boundary line.\nPlease move the line inside the user boundary line.";
constexpr const char* kOutsideOpposite =
    "Error: Selected line is outside the user boundary line of the opposite-side view.\nPlease move the line inside "
    "the red dashed boundary.";
constexpr const char* kTangentCircle =
    "Error: Holes or cutouts tangent to the edge are not permitted.\nPlease move the selected line away from the edge. "
    "Or, if the  selected line is not a hole, change it's height to a positive number in Line | Machine | Mill 3-Axis "
    "CNC | Height | Absolute.";
constexpr const char* kTangentTop =
    "Error: Holes or cutouts tangent to the edge are not permitted.\nPlease move the selected line away from the edge. "
    "Or, if you want to change the shape of your part, unify the selected line with the outermost line in the current "
    "view.";
constexpr const char* kTangentBottom =
    "Error: Holes or cutouts tangent to the edge are not permitted.\nPlease move the selected line away from the edge. "
    "Or, if you want to change the shape of your part, cut the selected line from the current view, paste it into the "
    "opposite view and unify with the outermost line.";
constexpr const char* kTangentBoundary =
    "Error: Holes or cutouts tangent to the edge are not permitted.\nPlease move the selected line away from the edge. "
    "Or, if you want to change the shape of your part, unify the selected line with the user boundary line in the "
    "current view or opposite view.";
constexpr const char* kTangentNoBoundary =
    "Error: Holes or cutouts tangent to the edge are not permitted.\nPlease move the selected line away from the edge. "
    "Or, if you want to change the shape of your part, create user boundary line in the current view.";
constexpr const char* kInsideHoles =
    "Error: Lines are found inside holes or cutouts.\nPlease move the line outside the hole or cutout.";
constexpr const char* kEmptySpace =
    "Error: The indicated line creates a region that intersects empty air space from another view.\nPlease move the "
    "line outside the empty air space. Or, if the line should be there, change the design of another view.";
constexpr const char* kTwoSurfaces =
    "Error: Selected line creates a region that intersects two different surfaces from another view.\nPlease move the "
    "line inside one of the dashed lines.";
constexpr const char* kCrossing =
    "Error: Intersection with lines from other views are not permitted.\nPlease move selected line inside one of the "
    "dashed lines.";
constexpr const char* kProtrusion =
    "Error: Part cannot be milled due to the selected protrusion.\nTo make such a protrusion include it in the "
    "bounding region of the appropriate view and draw a separate milling line in the current view.";
constexpr const char* kTangentRecess =
    "Error: Selected line is tangent to a recess.\nPlease revise the design by drawing non-overlapping contours.";
// This text is a template: the test fills %s through FormatExpertText with the hole's height in
// millimetres before comparing it with the error and with the dialog's question.
constexpr const char* kTooDeep = "Error: Selected hole or cutout depth is too large (%s). Reduce automatically?";

// One outline the stand-in builder projects into a view.
struct TProjection {
  // Corners in drawing order without repeating the first one, because Project closes the outline
  // itself from the last corner back to the first.
  std::vector<T2DPoint> Points;
  // Absolute height: Project hands it on with height mode 1.
  double Height = 0.0;
  // Borrowed pointer to the line the outline comes from. Null stands for an outline whose source
  // cannot be named, and Project then marks it differently.
  CDrawingPrim* Source = nullptr;
};

// Walks round the box from (x0, y0), first along x: Box(0, 0, 80, 20) gives (0,0), (80,0),
// (80,20), (0,20). Neighbouring corners differ in one coordinate, so the outline does not cross
// itself.
std::vector<T2DPoint> Box(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Swaps the profile builder for one that reads the fixture's own fields at each call, so a test
// can change Merged, Pieces, Throw or DropBoundary between two checks and the next projection
// follows. A test first sets the projections, then draws the lines to judge, then runs a check
// through Errors or Messages.
class MillingBoundaryChecksTest : public MillingLinesTest {
public:
  MillingBoundaryChecksTest() {
    InstallMillingBoundaryChecks();
    // The lambda captures this, so it must not stay installed once the fixture is gone. The
    // builder it replaces is kept for the destructor to put back.
    previousBuilder_ = SetViewProfileBuilder([this](CCollectionDrawingContainer* design, std::uint8_t view,
                                                    bool merged, bool, CDrawingContainer* target, bool) {
      // Counted before the possible throw, so a failed projection counts as a call too.
      ++Builds;
      if (Throw) throw std::runtime_error("no profile");
      // With a target the outlines go into that container, otherwise into the design's own view.
      // This is what lets a check work on a copy while the drawn view stays as it is.
      auto* into = dynamic_cast<CMachineDrawingContainer*>(target != nullptr ? target : design->GetContainer(view));
      if (into == nullptr) return;
      // Indexing the map creates an empty list for a view no test has filled, so such a view
      // simply gets no outlines.
      for (const TProjection& p : (merged ? Merged : Pieces)[view]) Project(*into, p);
      if (DropBoundary)
        if (CDrawingPrim* boundary = into->FindMarkedRegion(mtMill)) into->DeleteRegionGroup(boundary);
    });
  }
  // Runs before the captured fields are destroyed, so later tests do not call into a dead fixture.
  ~MillingBoundaryChecksTest() override { SetViewProfileBuilder(std::move(previousBuilder_)); }

  // The generated outline as the real builder makes it: straights of the design's machine grouped,
  // with the height, linked to the source (or only linked and auxiliary without one).
  static void Project(CMachineDrawingContainer& view, const TProjection& p) {
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < p.Points.size(); ++i) {
      const T2DPoint& a = p.Points[i];
      // The modulo joins the last corner to the first: with four points, i = 3 pairs point 3 with
      // point 0.
      const T2DPoint& b = p.Points[(i + 1) % p.Points.size()];
      lines.push_back(view.AddStraightForMachine(mtMill, true, a.x, a.y, b.x, b.y));
    }
    CGroup* group = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    // Mode 1 sets the height as an absolute value, so the outline's depth does not depend on what
    // lies around it in the view.
    group->SetHeight(1, p.Height);
    if (p.Source != nullptr) {
      group->LinkToOppositeItem(p.Source, 2);
    } else {
      group->SetAuxiliary(true);
      // Marked as linked although no opposite item is set, so the outline still counts as
      // generated but leads back to no drawn line. The protrusion test relies on this state.
      group->Linked = true;
    }
    view.SendToBack(group);
  }

  CMachineDrawingContainer& Bottom() { return View(vBottom); }
  CMachineDrawingContainer& Left() { return View(vLeft); }
  CMachineDrawingContainer& Right() { return View(vRight); }

  // The plate of 120 x 80 x 20 in Top, and the light color boundary it gives the Left view (its
  // width of 80 across, its thickness of 20 up) as the one piece it projects there too.
  CGroup* SixViewPlate() {
    CGroup* plate = Plate();
    // Both maps are filled because the builder picks one by its merged flag. The height of 120 is
    // the plate's length, which is how far the left face stands from the far side when seen from
    // the left. The other views stay empty until a test fills them.
    Merged[vLeft] = {{Box(0, 0, 80, 20), 120.0, plate}};
    Pieces[vLeft] = {{Box(0, 0, 80, 20), 120.0, plate}};
    return plate;
  }
  CGroup* Boundary(CMachineDrawingContainer& view, const std::vector<T2DPoint>& points) {
    // The line gets the same height of 120 as the light color boundary of the Left view.
    // SetBoundary is what turns an ordinary outline into a user boundary line.
    CGroup* line = Outline(view, points, 120.0);
    line->SetBoundary(true);
    return line;
  }
  // A boundary touching each of the four sides of the Left view's light color boundary.
  CGroup* Diamond(CMachineDrawingContainer& view) { return Boundary(view, {{40, 0}, {80, 10}, {40, 20}, {0, 10}}); }

  // Keyed by view number. Merged holds what the builder gives when asked for one merged outline,
  // Pieces what it gives for separate ones, and a test must fill the map that its check asks for.
  std::map<std::uint8_t, std::vector<TProjection>> Merged, Pieces;
  // Total calls over the whole test, so a test compares the difference around a check and not the
  // value itself.
  int Builds = 0;
  bool Throw = false;
  // Removes the marked boundary line only from the container just projected into, after the
  // outlines are in place.
  bool DropBoundary = false;

private:
  TViewProfileBuilder previousBuilder_;
};

// Keeps the order of the errors, so a comparison with a list also fixes their order and number.
std::vector<std::string> MessagesOf(const std::vector<TExpertError*>& errors) {
  std::vector<std::string> texts;
  for (TExpertError* error : errors) texts.push_back(error->FMessage);
  return texts;
}

// ---------------------------------------------------------------- user boundary lines

TEST_F(MillingBoundaryChecksTest, TwoBoundaryLinesInAViewAreReportedAgainstTheLastOne) {
  SixViewPlate();
  Diamond(Left());
  // One boundary line alone must pass, which shows that the later error comes from the second line
  // and not from the diamond.
  EXPECT_TRUE(Messages(&CMillingExpert::CheckSingleUserBoundary).empty());
  // This box touches none of the four sides of the light color boundary, yet only the count
  // matters to this check, so a single error is expected.
  CGroup* second = Boundary(Left(), Box(10, 2, 70, 18));
  const std::vector<TExpertError*> errors = Errors(&CMillingExpert::CheckSingleUserBoundary);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage, kMultiple);
  ASSERT_EQ(errors[0]->GetErrorPrimsCount(), 1);
  EXPECT_EQ(errors[0]->GetErrorPrim(0), second);
  EXPECT_EQ(errors[0]->FView, vLeft);
}

// Runs each refusal on the same plate. A case draws its lines, gets at most one error and then
// takes its lines away again, so the cases cannot influence each other.
TEST_F(MillingBoundaryChecksTest, BoundaryLinesAreRefusedWhereTheViewOrTheirShapeDoesNotAllowThem) {
  SixViewPlate();
  // Right sees the same 80 by 20 face as Left, while Front and Back see 120 by 20 from a distance
  // of 80. Without these outlines the boundary lines drawn in those views would have nothing to be
  // measured against.
  Merged[vRight] = Merged[vLeft];
  Merged[vFront] = {{Box(0, 0, 120, 20), 80.0, nullptr}};
  Merged[vBack] = Merged[vFront];
  struct Case {
    const char* Name;
    // A function and not a ready line, because the line may exist only while its own case runs.
    // Lines drawn together here would already break the rule of one boundary per pair of views.
    std::function<std::vector<CDrawingPrim*>()> Draw;
    std::string Message;
    // The view the error must be shown in. For a pair of views this is the one drawn last: Right
    // for Left and Right, Back for Front and Back.
    std::uint8_t View;
  } const cases[] = {
      {"the diamond touching each side in Left", [&] { return std::vector<CDrawingPrim*>{Diamond(Left())}; }, "", 0},
      {"in Top", [&] { return std::vector<CDrawingPrim*>{Boundary(Top(), Box(10, 10, 30, 30))}; }, kTopOrBottom, vTop},
      {"in Bottom", [&] { return std::vector<CDrawingPrim*>{Boundary(Bottom(), Box(10, 10, 30, 30))}; }, kTopOrBottom,
       vBottom},
      {"with a leaning wall",
       [&] {
         CGroup* line = Diamond(Left());
         // The diamond's shape stays valid, so the side wall angle of 80 degrees is the only thing
         // left to refuse.
         Shape(line, [](TMillEdgeParams& edge) { edge.SideWallAngle = Radians(80.0); });
         return std::vector<CDrawingPrim*>{line};
       },
       kEdgeSettings, vLeft},
      {"in Left and in Right", [&] { return std::vector<CDrawingPrim*>{Diamond(Left()), Diamond(Right())}; },
       kLeftRight, vRight},
      {"in Front and in Back",
       [&] {
         // The diamond for a face of 120 by 20: it touches the bottom at (60,0), the right at
         // (120,10), the top at (60,20) and the left at (0,10), so only the rule about the pair
         // can fail.
         const std::vector<T2DPoint> points{{60, 0}, {120, 10}, {60, 20}, {0, 10}};
         return std::vector<CDrawingPrim*>{Boundary(View(vFront), points), Boundary(View(vBack), points)};
       },
       kFrontBack, vBack},
      {"touching three sides", [&] { return std::vector<CDrawingPrim*>{Boundary(Left(), {{40, 0}, {80, 10}, {40, 20}, {10, 10}})}; },
       kNotTangent, vLeft},
      {"as large as the light color boundary",
       [&] { return std::vector<CDrawingPrim*>{Boundary(Left(), Box(0, 0, 80, 20))}; }, kCoincides, vLeft},
      {"larger than the light color boundary",
       [&] { return std::vector<CDrawingPrim*>{Boundary(Left(), Box(-5, -5, 85, 25))}; }, kTooLarge, vLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Drawing has to come before the check, and the returned list is needed afterwards both for
    // the expected item and for the clean-up.
    const std::vector<CDrawingPrim*> drawn = c.Draw();
    const std::vector<TExpertError*> errors = Errors(&CMillingExpert::CheckUserBoundaryRules);
    if (c.Message.empty()) {
      EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(MessagesOf(errors));
    } else {
      ASSERT_EQ(errors.size(), 1u);
      // An ASSERT in this loop ends the whole test, so after a wrong number of errors the
      // remaining cases do not run.
      EXPECT_EQ(errors[0]->FMessage, Text(c.Message.c_str()));
      EXPECT_EQ(errors[0]->FView, c.View);
      ASSERT_EQ(errors[0]->GetErrorPrimsCount(), 1);
      EXPECT_EQ(errors[0]->GetErrorPrim(0), drawn.back()) << "the view's own boundary line";
    }
    // Each item is deleted through its own parent, since a case may have drawn into two views.
    for (CDrawingPrim* item : drawn)
      dynamic_cast<CMachineDrawingContainer*>(item->GetParent())->DeleteRegionGroup(item);
  }
}

TEST_F(MillingBoundaryChecksTest, ABoundaryLineTheWorkingCopyLacksIsNotJudgedAndNothingFails) {
  SixViewPlate();
  // The leftmost corner is at x = 10 and misses the left side at x = 0. The error this gives first
  // proves that the line is judged as long as the copy holds it.
  Boundary(Left(), {{40, 0}, {80, 10}, {40, 20}, {10, 10}});
  ASSERT_EQ(Messages(&CMillingExpert::CheckUserBoundaryRules), std::vector<std::string>{kNotTangent});
  // From here on the builder takes the boundary line out of the copy it fills, and the same faulty
  // line must now bring no message and no failure.
  DropBoundary = true;
  EXPECT_TRUE(Messages(&CMillingExpert::CheckUserBoundaryRules).empty());
  EXPECT_NE(Left().FindMarkedRegion(mtMill), nullptr) << "only the copy lost it";
}

TEST_F(MillingBoundaryChecksTest, ABoundaryTouchingASideSixHundredTimesStillCountsEverySide) {
  SixViewPlate();
  // A comb along the bottom side: its 600 teeth touch it, each a meeting point of its own.
  std::vector<T2DPoint> comb{{0, 10}, {40, 20}, {80, 10}};
  // The teeth stand 78 / 600 = 0.13 apart, each tip 0.065 to the left of its root. The first tip
  // is at x = 78.935 and the last at about 1.065, so they stay clear of the two lower corners of
  // the light color boundary.
  const int teeth = 600;
  for (int i = 0; i < teeth; ++i) {
    const double x = 79.0 - i * (78.0 / teeth);
    comb.push_back({x, 1.0});
    comb.push_back({x - 39.0 / teeth, 0.0});
  }
  // Ends the comb at the left, from where the outline closes up to (0,10). Left, right and top are
  // touched at one corner each and must still be counted beside the 600 touches at the bottom.
  comb.push_back({1.0, 1.0});
  Boundary(Left(), comb);
  EXPECT_TRUE(Messages(&CMillingExpert::CheckUserBoundaryRules).empty());
}

TEST_F(MillingBoundaryChecksTest, EachLineOutsideTheBoundaryIsReportedAlsoInTheOppositeView) {
  SixViewPlate();
  // A point lies inside this diamond when |x - 40| / 40 + |y - 10| / 10 is below 1. The corner
  // (35,8) gives 0.325, while (6,4) gives 1.45 and (72,15) gives 1.3, the nearest corners of the
  // two outside boxes.
  Diamond(Left());
  CGroup* inside = Outline(Left(), Box(35, 8, 45, 12), 125.0);
  CGroup* outsideA = Outline(Left(), Box(2, 1, 6, 4), 125.0);
  CGroup* outsideB = Outline(Left(), Box(72, 15, 78, 19), 125.0);
  (void)inside;
  std::vector<TExpertError*> errors = Errors(&CMillingExpert::CheckInsideUserBoundary);
  ASSERT_EQ(errors.size(), 2u);
  // A set, because the order in which the two lines are reported is not part of what is tested.
  std::set<CDrawingPrim*> reported;
  for (TExpertError* error : errors) {
    EXPECT_EQ(error->FMessage, kOutside);
    EXPECT_EQ(error->FView, vLeft);
    ASSERT_EQ(error->GetErrorPrimsCount(), 1);
    reported.insert(error->GetErrorPrim(0));
  }
  EXPECT_EQ(reported, (std::set<CDrawingPrim*>{outsideA, outsideB}));

  // With the outside lines of the Left view gone, an error in the next run can only come from the
  // opposite view.
  Left().DeleteRegionGroup(outsideA);
  Left().DeleteRegionGroup(outsideB);
  // Right has no boundary line of its own, so its lines are judged by the diamond in Left. The
  // diamond is symmetric about x = 40, so mirroring between the views does not change the answer:
  // the corner (8,14) gives 0.8 + 0.4 = 1.2 either way.
  CGroup* rightInside = Outline(Right(), Box(38, 9, 42, 11), 10.0);
  CGroup* rightOutside = Outline(Right(), Box(2, 14, 8, 19), 10.0);
  (void)rightInside;
  // Taken after both lines are drawn and before the check, so any item the check leaves behind in
  // Right shows up as a difference.
  const int items = Right().GetTopLevelItemCount(true);
  errors = Errors(&CMillingExpert::CheckInsideUserBoundary);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage, kOutsideOpposite);
  EXPECT_EQ(errors[0]->GetErrorPrim(0), rightOutside);
  EXPECT_EQ(errors[0]->FView, vRight) << "shown in the opposite view";
  EXPECT_EQ(Right().GetTopLevelItemCount(true), items) << "no copy of the boundary line is left in the view";
  EXPECT_EQ(Right().FindMarkedRegion(mtMill), nullptr);
  EXPECT_EQ(Expert().GetWorkingView(), &Top()) << "the expert is back on its views";
}

// ---------------------------------------------------------------- holes at the edge

TEST_F(MillingBoundaryChecksTest, HolesTouchingThePartsEdgeGetTheTextOfTheirShapeAndView) {
  SixViewPlate();
  // Height 0 cuts through the plate and makes a hole, whereas the last case at height 15 leaves a
  // floor and must not be reported. The round hole in Top touches the edge because its centre is 5
  // from x = 0 and its radius is 5.
  struct Case {
    const char* Name;
    std::function<CDrawingPrim*()> Draw;
    // Null means that no error is expected.
    const char* Message;
  } const cases[] = {
      {"a round hole in Top", [&] { return Circle(Top(), 5, 40, 5, 0.0); }, kTangentCircle},
      {"a square hole in Top", [&] { return Rect({0, 30}, {10, 50}, 0.0); }, kTangentTop},
      {"a square hole in Bottom", [&] { return Rect(Bottom(), {110, 30}, {120, 50}, 0.0); }, kTangentBottom},
      {"a round hole in Left", [&] { return Circle(Left(), 40, 3, 3, 0.0); }, kTangentCircle},
      {"a square hole in Left", [&] { return Rect(Left(), {0, 5}, {10, 15}, 0.0); }, kTangentNoBoundary},
      {"a hole away from the edge", [&] { return Circle(Top(), 60, 40, 5, 0.0); }, nullptr},
      {"a pocket at the edge", [&] { return Rect({0, 30}, {10, 50}, 15.0); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CDrawingPrim* hole = c.Draw();
    const std::vector<TExpertError*> errors = Errors(&CMillingExpert::CheckHolesTangentToEdge);
    if (c.Message == nullptr) {
      EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(MessagesOf(errors));
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0]->FMessage, c.Message);
      ASSERT_EQ(errors[0]->GetErrorPrimsCount(), 1);
      EXPECT_EQ(errors[0]->GetErrorPrim(0), hole);
    }
    // The hole must go before the next case, or it would be reported again beside the new one.
    dynamic_cast<CMachineDrawingContainer*>(hole->GetParent())->DeleteRegionGroup(hole);
  }
  // With a boundary line in the opposite view the hole may join it; two holes are two errors.
  Diamond(Right());
  // The same hole as in the table, which got the advice to create a boundary line. With the
  // diamond in Right the expected advice is to unify the hole with that line.
  Rect(Left(), {0, 5}, {10, 15}, 0.0);
  Rect(Left(), {70, 5}, {80, 15}, 0.0);
  EXPECT_EQ(Messages(&CMillingExpert::CheckHolesTangentToEdge),
            (std::vector<std::string>{kTangentBoundary, kTangentBoundary}));
}

// ---------------------------------------------------------------- lines inside holes and over empty space

TEST_F(MillingBoundaryChecksTest, ALineInsideATopPocketThatMeetsABottomPocketHangsOverEmptySpace) {
  SixViewPlate();
  Rect({40, 20}, {80, 60}, 15.0);  // 5 deep from the top face
  // The boss stands 2 above the pocket floor at 15, so it is a line inside another line, but one
  // with material under it until a pocket comes from below.
  CGroup* boss = Rect({55, 35}, {65, 45}, 17.0);
  // A Bottom height is measured from the other face, so a pocket of 5 there removes everything up
  // to 20 - 5 = 15, exactly the floor of the Top pocket, and nothing is left between them. At 4 it
  // reaches 16 and they overlap. At 5 + 1e-9 a skin of a billionth remains, which already counts
  // as material, and at 6 a floor of 1 remains.
  struct Case {
    double BottomPocket;  // its height from the bottom face's side
    bool Reported;
  } const cases[] = {{5.0, true}, {4.0, true}, {5.0 + 1e-9, false}, {6.0, false}};
  for (const Case& c : cases) {
    CGroup* below = Rect(Bottom(), {30, 10}, {90, 70}, c.BottomPocket);
    const std::vector<TExpertError*> errors = Errors(&CMillingExpert::CheckLinesInsideInnerLines);
    if (!c.Reported) {
      EXPECT_TRUE(errors.empty()) << c.BottomPocket << ": " << ::testing::PrintToString(MessagesOf(errors));
    } else {
      ASSERT_EQ(errors.size(), 1u) << c.BottomPocket;
      EXPECT_EQ(errors[0]->FMessage, kEmptySpace);
      EXPECT_EQ(errors[0]->GetErrorPrim(0), boss);
      EXPECT_EQ(errors[0]->FView, vTop);
    }
    // Removed so that the next case has only its own pocket from below, while the pocket and the
    // boss in Top stay for all cases.
    Bottom().DeleteRegionGroup(below);
  }
}

TEST_F(MillingBoundaryChecksTest, ALineInsideAThroughHoleIsReportedAsInsideTheHole) {
  SixViewPlate();
  CGroup* hole = Rect({40, 20}, {80, 60}, 0.0);
  // A height of 10 would be solid in a pocket, but the hole around it has height 0 and leaves no
  // floor to stand on.
  CGroup* inner = Rect({55, 35}, {65, 45}, 10.0);
  const std::vector<TExpertError*> errors = Errors(&CMillingExpert::CheckLinesInsideInnerLines);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage, kInsideHoles);
  // The line to move first, then the hole it lies in.
  ASSERT_EQ(errors[0]->GetErrorPrimsCount(), 2);
  EXPECT_EQ(errors[0]->GetErrorPrim(0), inner);
  EXPECT_EQ(errors[0]->GetErrorPrim(1), hole);
}

// A pocket typed as a depth below the plate's face is the pocket its absolute height makes: an
// island in it is no line inside a hole. Cut down to the plate's floor either way, it is a hole.
TEST_F(MillingBoundaryChecksTest, ARelativeHeightJudgesTheLinesInsideAsItsAbsoluteEqualDoes) {
  SixViewPlate();
  // Mode 1 is an absolute height, mode 2 a height relative to the surface around the line. On the
  // plate of 20 a pocket of -6 lies at 14, and an island of 4 in it at 18, so the first four rows
  // describe one shape. A pocket of -20 lies at 0 and is a hole, with its island at 10.
  const struct {
    std::uint8_t PocketMode;
    double Pocket;
    std::uint8_t IslandMode;
    double Island;
    bool InsideAHole;
  } cases[] = {
      {1, 14.0, 1, 18.0, false}, {2, -6.0, 2, 4.0, false}, {2, -6.0, 1, 18.0, false}, {1, 14.0, 2, 4.0, false},
      {1, 0.0, 1, 10.0, true},   {2, -20.0, 2, 10.0, true},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.PocketMode) + ":" + std::to_string(c.Pocket) + " " +
                             std::to_string(c.IslandMode) + ":" + std::to_string(c.Island);
    // Drawn with height 0 first, because the mode and the value under test are set afterwards
    // through SetHeight.
    CGroup* pocket = Rect({40, 20}, {80, 60}, 0.0);
    pocket->SetHeight(c.PocketMode, c.Pocket);
    CGroup* island = Rect({55, 35}, {65, 45}, 0.0);
    island->SetHeight(c.IslandMode, c.Island);
    // Checks the cause apart from the message: both ways of typing the height must agree on
    // whether the pocket goes through.
    EXPECT_EQ(pocket->IsCutThrough(), c.InsideAHole) << what;
    const std::vector<std::string> messages = MessagesOf(Errors(&CMillingExpert::CheckLinesInsideInnerLines));
    if (c.InsideAHole)
      EXPECT_EQ(messages, std::vector<std::string>{kInsideHoles}) << what;
    else
      EXPECT_TRUE(messages.empty()) << what << ": " << ::testing::PrintToString(messages);
    Top().DeleteRegionGroup(island);
    Top().DeleteRegionGroup(pocket);
  }
}

// ---------------------------------------------------------------- dashed lines of other views

TEST_F(MillingBoundaryChecksTest, ASideLineMayCrossOneDashedLineButNotTwo) {
  CGroup* plate = SixViewPlate();
  // The bosses stand 5 above the plate. Seen from the left, bossA covers 10 to 30 across and 20 to
  // 25 up, and its near side at x = 10 lies at a depth of 120 - 10 = 110.
  CGroup* bossA = Rect({10, 10}, {30, 30}, 25.0);
  CGroup* bossB = Rect({10, 50}, {30, 70}, 25.0);
  (void)plate;
  // The line from (20,22) to (60,30) cuts the edges of both pieces, and their depths decide
  // between the two messages. The one from (15,22) to (25,30) only leaves the first piece through
  // its top at 25, and the one from (12,21) to (28,24) stays within it.
  struct Case {
    const char* Name;
    double DepthA, DepthB;
    T2DPoint A, B;
    const char* Message;
  } const cases[] = {
      {"two of one depth", 110.0, 110.0, {20, 22}, {60, 30}, kCrossing},
      {"two of different depths", 110.0, 100.0, {20, 22}, {60, 30}, kTwoSurfaces},
      {"one", 110.0, 100.0, {15, 22}, {25, 30}, nullptr},
      {"none, inside one", 110.0, 100.0, {12, 21}, {28, 24}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Replaced in every round, since the depths differ. The first entry is the plate's own
    // outline, which ends at 20, below all the lines drawn here.
    Pieces[vLeft] = {{Box(0, 0, 80, 20), 120.0, plate},
                     {Box(10, 20, 30, 25), c.DepthA, bossA},
                     {Box(50, 20, 70, 25), c.DepthB, bossB}};
    CGroup* line = Rect(Left(), c.A, c.B, 115.0);
    const std::vector<TExpertError*> errors = Errors(&CMillingExpert::CheckOtherViewIntersections);
    if (c.Message == nullptr) {
      EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(MessagesOf(errors));
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0]->FMessage, c.Message);
      EXPECT_EQ(errors[0]->GetErrorPrim(0), line);
      EXPECT_EQ(errors[0]->FView, vLeft);
    }
    Left().DeleteRegionGroup(line);
  }
  // Top and Bottom are not looked at: nothing is projected for them.
  const int builds = Builds;
  Pieces[vLeft].clear();
  Errors(&CMillingExpert::CheckOtherViewIntersections);
  // Left, Right, Front and Back make the four. A fifth call would mean that Top or Bottom is
  // projected as well.
  EXPECT_EQ(Builds, builds + 4) << "once per side view";
}

TEST_F(MillingBoundaryChecksTest, ProtrusionsAreReportedOnTheLineTheyComeFromAndNeverInBottom) {
  CGroup* plate = SixViewPlate();
  // Left: a line standing 5 out of the left face, inside the outline Top gives the view.
  CGroup* stub = Rect(Left(), {30, 5}, {50, 15}, 125.0);
  std::vector<TExpertError*> errors = Errors(&CMillingExpert::CheckProtrusions);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage, kProtrusion);
  EXPECT_EQ(errors[0]->GetErrorPrim(0), stub);
  EXPECT_EQ(errors[0]->FView, vLeft);
  // A pocket there stands out of nothing.
  stub->SetHeight(1, 110.0);
  EXPECT_TRUE(Messages(&CMillingExpert::CheckProtrusions).empty());
  stub->SetHeight(1, 125.0);
  // An outline whose source is gone tells nothing: the line is not judged.
  Pieces[vLeft] = {{Box(0, 0, 80, 20), 120.0, nullptr}};
  EXPECT_TRUE(Messages(&CMillingExpert::CheckProtrusions).empty());
  Left().DeleteRegionGroup(stub);

  // Top: a projected line reaching past the plate comes from the Front view's line; one on the
  // plate's outline is no protrusion. Top's projection is the merged outline the side views give.
  CGroup* front = Rect(View(vFront), {20, 5}, {40, 15}, 85.0);
  Merged[vTop] = {{Box(0, 0, 120, 80), 20.0, plate}};
  EXPECT_TRUE(Messages(&CMillingExpert::CheckProtrusions).empty());
  // The plate's outline with that tab added, linked to the Front line. The error must therefore
  // follow the link back to the source and name the Front view, not Top where the overhang is
  // seen.
  Merged[vTop] = {{{{0, 0}, {120, 0}, {120, 80}, {40, 80}, {40, 85}, {20, 85}, {20, 80}, {0, 80}}, 20.0, front}};
  errors = Errors(&CMillingExpert::CheckProtrusions);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage, kProtrusion);
  EXPECT_EQ(errors[0]->GetErrorPrim(0), front);
  EXPECT_EQ(errors[0]->FView, vFront) << "shown where the line is drawn";

  // Bottom: the same outline projected there is never asked about.
  Merged[vTop].clear();
  // The Top projection is cleared first, so an error could only come from this one in Bottom.
  Merged[vBottom] = {{{{0, 0}, {120, 0}, {120, 80}, {40, 80}, {40, 85}, {20, 85}, {20, 80}, {0, 80}}, 20.0, front}};
  EXPECT_TRUE(Messages(&CMillingExpert::CheckProtrusions).empty());
}

TEST_F(MillingBoundaryChecksTest, TheViewsHeightSwitchesComeBackAlsoWhenTheProjectionFails) {
  SixViewPlate();
  Rect(Left(), {30, 5}, {50, 15}, 125.0);
  // Alternating values, so that setting all the switches to one value at the end would be noticed
  // as well as not restoring them.
  for (int v = 0; v < 6; ++v) View(v).StoredHeights = v % 2 == 0;
  Throw = true;
  try {
    Errors(&CMillingExpert::CheckOtherViewIntersections);
  } catch (const std::exception&) {
    // The failure may leave the run or end as its internal error: the views are what counts.
  }
  for (int v = 0; v < 6; ++v) EXPECT_EQ(View(v).StoredHeights, v % 2 == 0) << v;
  // The second run goes through a different check with a working builder, so both the failing and
  // the normal way out are covered.
  Throw = false;
  Errors(&CMillingExpert::CheckProtrusions);
  for (int v = 0; v < 6; ++v) EXPECT_EQ(View(v).StoredHeights, v % 2 == 0) << v;
}

// ---------------------------------------------------------------- recesses and depths

TEST_F(MillingBoundaryChecksTest, ARaisedLineTouchingThePocketAroundItIsTangentToARecess) {
  SixViewPlate();
  Rect({40, 20}, {80, 60}, 15.0);
  // Pocket and boss share the wall at x = 40 between y = 30 and y = 40. The boss at 17 is higher
  // than the pocket floor at 15, which makes it the raised line that gets reported.
  CGroup* boss = Rect({40, 30}, {50, 40}, 17.0);
  std::vector<TExpertError*> errors = Errors(&CMillingExpert::CheckTangentToRecess);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage, kTangentRecess);
  EXPECT_EQ(errors[0]->GetErrorPrim(0), boss);
  Top().DeleteRegionGroup(boss);
  // The same boss moved by 5 in x, so that its left wall is at 45 and free of the pocket's wall at
  // 40.
  Rect({45, 30}, {55, 40}, 17.0);
  EXPECT_TRUE(Messages(&CMillingExpert::CheckTangentToRecess).empty());
}

TEST_F(MillingBoundaryChecksTest, AHoleDeeperThanThePartIsCutToTheThroughHeightOnYesAsOneUndoStep) {
  // Switched on before anything is drawn, because the end of the test depends on the Undo of the
  // view.
  Design().SetUndoEnabled(true);
  SixViewPlate();
  // The plate's lower face is at 0, so -2 asks for a hole 2 deeper than the part.
  CCircle* hole = Circle(Top(), 60, 40, 5, -2.0);
  SetUndoTracked(hole, true);
  // The expected height is read from the hole itself before any correction, so the test does not
  // depend on the exact value chosen for a through hole.
  double through = 0.0;
  ASSERT_TRUE(hole->GetThroughHeight(through));
  const std::string question = FormatExpertText(kTooDeep, {Mm(-2.0)});

  // With No the error stays uncorrected, the hole keeps its -2, and the question has been asked
  // exactly once.
  Dialogs.Answer = false;
  std::vector<TExpertError*> errors = Errors(&CMillingExpert::CheckHoleDepths);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage, question);
  EXPECT_EQ(errors[0]->GetErrorPrim(0), hole);
  EXPECT_FALSE(errors[0]->FCorrected);
  EXPECT_EQ(Dialogs.Questions, std::vector<AnsiString>{question});
  EXPECT_DOUBLE_EQ(hole->GetLineHeight(), -2.0);

  Dialogs.Answer = true;
  errors = Errors(&CMillingExpert::CheckHoleDepths);
  // Only the last error is looked at, since the number of errors in a corrected run is not fixed
  // by this test.
  ASSERT_FALSE(errors.empty());
  EXPECT_TRUE(errors.back()->FCorrected) << "the framework validates again";
  std::uint8_t mode = 0;
  double value = 0.0;
  hole->GetHeight(mode, value);
  EXPECT_EQ(mode, 1) << "absolute";
  EXPECT_NEAR(value, through, 1e-9);
  EXPECT_TRUE(Messages(&CMillingExpert::CheckHoleDepths).empty());
  // A single Undo must bring back -2. If the correction were stored as several steps, the hole
  // would stop at a state in between.
  Top().Undo();
  EXPECT_DOUBLE_EQ(hole->GetLineHeight(), -2.0) << "one step takes it back";
}

// ---------------------------------------------------------------- an independent judge

TEST_F(MillingBoundaryChecksTest, ShapelyAgreesOnWhatLiesInsideTheBoundaryAndWhatCrossesADashedLine) {
  // Each case is answered twice: by the expert on lines drawn in Left and by a Python script on
  // the same coordinates. The two lists of answers are then compared by name, so the expected
  // results are not written down here.
  CGroup* plate = SixViewPlate();
  const std::vector<T2DPoint> diamond{{40, 0}, {80, 10}, {40, 20}, {0, 10}};
  Boundary(Left(), diamond);
  // The boxes are chosen around the borders of the answers. The thin shape near the right tip is
  // still inside the diamond, as its corner (79,9.9) gives 0.975 + 0.01 = 0.985, while
  // over_the_edge has the corner (60,8) inside at 0.7 and (60,2) outside at 1.3.
  struct Case {
    const char* Name;
    bool Crossing;  // else containment in the boundary line
    // Line is drawn in the view and judged. Other is what it is judged against, either the
    // boundary line or the dashed outline.
    std::vector<T2DPoint> Line, Other;
  } const cases[] = {
      {"inside", false, Box(35, 8, 45, 12), diamond},
      {"outside", false, Box(2, 1, 6, 4), diamond},
      {"over_the_edge", false, Box(60, 2, 75, 8), diamond},
      {"thin_near_the_tip", false, {{75, 9.5}, {79, 9.9}, {79, 10.1}, {75, 10.5}}, diamond},
      {"in_the_piece", true, Box(12, 21, 28, 24), Box(10, 20, 30, 25)},
      {"over_the_piece", true, Box(20, 22, 40, 30), Box(10, 20, 30, 25)},
      {"apart", true, Box(40, 22, 50, 30), Box(10, 20, 30, 25)},
      {"around_the_piece", true, Box(5, 19, 35, 28), Box(10, 20, 30, 25)},
      {"slanted_through", true, {{5, 21}, {35, 23}, {20, 24.5}}, Box(10, 20, 30, 25)},
  };
  std::ostringstream text;
  // The classic locale keeps the decimal point and leaves out digit grouping, whatever locale the
  // test runs under, so the numbers stay readable for the script.
  text.imbue(std::locale::classic());
  text.precision(12);
  // A polygon is written as its number of points followed by the x and y of each, so two of them
  // can stand on one line without a separator.
  auto write = [&text](const std::vector<T2DPoint>& points) {
    text << ' ' << points.size();
    for (const T2DPoint& p : points) text << ' ' << p.x << ' ' << p.y;
  };
  // 1 means that the relation written to the file holds, crosses or within, and 0 that it does
  // not. This has to match the meaning of the script's numbers.
  std::map<std::string, int> answered;
  for (const Case& c : cases) {
    CGroup* line = Outline(Left(), c.Line, 110.0);
    if (c.Crossing) {
      // The same dashed line twice: a line that crosses it crosses two of one depth.
      Pieces[vLeft] = {{Box(0, 0, 80, 20), 120.0, plate}, {c.Other, 110.0, plate}, {c.Other, 110.0, plate}};
      // A message here means that the line crosses, so an empty list is 0. For containment it is
      // the other way round, as a message means that the line is not within.
      answered[c.Name] = Messages(&CMillingExpert::CheckOtherViewIntersections).empty() ? 0 : 1;
    } else {
      answered[c.Name] = Messages(&CMillingExpert::CheckInsideUserBoundary).empty() ? 1 : 0;
    }
    // Only the judged line goes. The boundary line stays in Left for the following cases.
    Left().DeleteRegionGroup(line);
    text << c.Name << (c.Crossing ? " crosses" : " within");
    write(c.Line);
    write(c.Other);
    text << '\n';
  }
  // Lives to the end of the test, so the folder is there while the script reads the file.
  price_test::TempFolder dir;
  const std::string file = dir.File("fixtures.txt");
  price_test::WriteFile(file, text.str());
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(TESS_SOURCE_DIR "/tests/mill/boundary_checks_shapely.py", file, answer), 0) << answer;
  std::istringstream lines(answer);
  lines.imbue(std::locale::classic());
  std::string name;
  int judged = 0, compared = 0;
  // Reads pairs of name and number and ends at the first that does not fit, so output that breaks
  // off does not fail here but at the count below.
  while (lines >> name >> judged) {
    // Checked before the lookup, because indexing the map with an unknown name would add it with
    // the answer 0.
    ASSERT_EQ(answered.count(name), 1u) << answer;
    EXPECT_EQ(answered[name], judged) << name;
    ++compared;
  }
  // Without this count a script that prints nothing would pass, as no comparison would have been
  // made.
  EXPECT_EQ(compared, static_cast<int>(std::size(cases))) << answer;
}

}  // namespace
