// The sheet expert on the router: the checks it registers after the common ones and in which
// modes, its texts, the circle and arc sizes, the narrow places (one report for all of them, at
// their narrowest points, compared with shapely's erosion), the distances between regions (the
// first pair too close only, at the middle of its closest points, compared with shapely's
// distance), partial cuts left out of all but the sizes, the heights it has the machine give
// before its checks, and the two checks the punch and beam-cutter experts register.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>

#include "common/python_output.h"
#include "foundation/display_settings_guard.h"
#include "foundation/unit_text.h"
#include "support/sheet_expert_fixture.h"

namespace {

using Modes = TExpertModes;

class SheetExpertChecks : public SheetExpertTest {
protected:
  SheetExpertChecks() { owner.Thickness = 2.0; }  // thin limits 3 mm without material

  // A closed "D": an arc of radius r about (cx, cy) over the upper half and its chord.
  CGroup* HalfDisc(double cx, double cy, double r, int kind = kThroughCut) {
    CGraphic* arc = Top()->AddArcForMachine(kRouterLine, true, cx, cy, r, 0.0, std::numbers::pi);
    CGraphic* chord = Top()->AddStraightForMachine(kRouterLine, true, cx - r, cy, cx + r, cy);
    SetUndoTracked(arc, true);
    SetUndoTracked(chord, true);
    CGraphic* lines[] = {arc, chord};
    CGroup* group = Top()->NewGroupFromItems(lines, 2);
    SetUndoTracked(group, true);
    group->SetLineMachineTool(kRouterLine);
    SetKind(group, kind);
    return group;
  }
  // A new empty design; the thicknesses kept for the old regions go with it, as a validation of
  // a changed design forgets them.
  void NewDesign() {
    FreshDesign();
    Expert().GetChecksCache().Clear();
  }
  static std::string Text(const TExpertError* error) { return error->FMessage; }
  // The texts, taken before another run of the check frees its errors.
  static std::vector<std::string> Texts(const std::vector<TExpertError*>& errors) {
    std::vector<std::string> texts;
    for (const TExpertError* error : errors) texts.push_back(error->FMessage);
    return texts;
  }
  static std::string Mm(double mm) { return FormatLengthInDisplayUnitsDefault(mm); }

  DisplaySettingsGuard display;
};

// What shapely answers for the records, by id.
std::map<std::string, std::vector<double>> AskShapely(const std::string& records) {
  std::map<std::string, std::vector<double>> answers;
  const std::string input = std::string(std::getenv("TEST_TMPDIR") ? std::getenv("TEST_TMPDIR") : "/tmp/") +
                            "sheet_expert_shapely_" + std::to_string(::getpid()) + ".txt";
  std::ofstream(input) << records;
  std::string output;
  const int status = RunPythonForOutput(TESS_SOURCE_DIR "/tests/sheet/sheet_expert_shapely.py", input, output);
  std::remove(input.c_str());
  EXPECT_EQ(status, 0) << output;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string id;
    words >> id;
    double value = 0.0;
    while (words >> value) answers[id].push_back(value);
  }
  return answers;
}

std::string PolygonRecord(const std::vector<T2DPoint>& points) {
  std::ostringstream out;
  out.precision(17);
  out << "P";
  for (const T2DPoint& p : points) out << ' ' << p.x << ' ' << p.y;
  return out.str();
}

// ---------------------------------------------------------------- registration and texts

TEST_F(SheetExpertChecks, TheSheetChecksFollowTheCommonOnesInTheirModesAndClasses) {
  struct Case {
    bool NarrowErrors, DistanceErrors;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    MakeRouter(c.NarrowErrors, c.DistanceErrors);
    RunnableSheetExpert& expert = Expert();
    const auto registered = expert.DesignRegistrations();
    ASSERT_GE(registered.size(), 4u);
    // The last four design-level checks, in order.
    const auto* sheet = &registered[registered.size() - 4];
    EXPECT_TRUE(sheet[0].Method == CheckMethod(static_cast<CSheetExpert*>(&expert), &CSheetExpert::CheckCircleAndArcSizes));
    EXPECT_TRUE(sheet[0].Modes == AnalyzeModes);
    EXPECT_EQ(sheet[0].Class, ecWarning);
    EXPECT_TRUE(sheet[1].Method == CheckMethod(static_cast<CSheetExpert*>(&expert), &CSheetExpert::CheckNarrowRegions));
    EXPECT_TRUE(sheet[1].Modes == (c.NarrowErrors ? NormalAndPriceModes : AnalyzeModes)) << c.NarrowErrors;
    EXPECT_EQ(sheet[1].Class, c.NarrowErrors ? ecError : ecWarning);
    EXPECT_TRUE(sheet[2].Method ==
                CheckMethod(static_cast<CSheetExpert*>(&expert), &CSheetExpert::CheckDistanceBetweenRegions));
    EXPECT_TRUE(sheet[2].Modes == (c.DistanceErrors ? NormalAndPriceModes : AnalyzeModes)) << c.DistanceErrors;
    EXPECT_EQ(sheet[2].Class, c.DistanceErrors ? ecError : ecWarning);
    EXPECT_TRUE(sheet[3].Method == CheckMethod(static_cast<CExpert*>(&expert), &CExpert::CheckLinesAboveAccuracy));
    EXPECT_TRUE(sheet[3].Modes == AnalyzeModes);
    // The router registers neither the sharp corners nor the several-designs notice.
    for (const auto& r : registered) {
      EXPECT_FALSE(r.Method == CheckMethod(static_cast<CSheetExpert*>(&expert), &CSheetExpert::CheckSharpCorners));
      EXPECT_FALSE(r.Method == CheckMethod(static_cast<CSheetExpert*>(&expert), &CSheetExpert::AdviseSeveralDesigns));
    }
  }
}

TEST_F(SheetExpertChecks, TheTextsAreTheSystemsOwnForErrorsAndForAdvice) {
  struct Case {
    bool Errors;
    const char* Narrow;
    const char* Distance;
  };
  const Case cases[] = {
      {true,
       "Error: Selected line(s) are too narrow in one or more places. It is recommended to revise the design so that "
       "the narrow region is at least %s wide or reduce the material thickness using Job | Material.",
       "Given chosen material type and thickness, distance between selected lines (%s) is too small.\nConsider "
       "revising your design so that the minimum distance between these lines will be %s."},
      {false,
       "Selected line(s) may be too narrow in one or more places.\nConsider revising the design so that the narrow "
       "place is at least %s wide or reducing the material thickness using Job | Material.",
       "Distance between selected lines (%s) may be too small.\nConsider revising the design so the minimum distance "
       "is %s for chosen material and material thickness."},
  };
  for (const Case& c : cases) {
    MakeRouter(c.Errors, c.Errors);
    AnsiString narrow, distance, circle, arc;
    Expert().GetNarrowRegionMessage(narrow);
    Expert().GetLineDistanceMessage(distance);
    Expert().GetSmallCircleMessage(circle);
    Expert().GetSmallArcMessage(arc);
    EXPECT_EQ(narrow, c.Narrow);
    EXPECT_EQ(distance, c.Distance);
    EXPECT_EQ(circle, "Selected circle may be too small (diameter is %s).\nConsider enlarging diameter to at least %s.");
    EXPECT_EQ(arc, "Selected arc may be too small (radius is %s) .\nConsider enlarging radius to at least %s.");
  }
}

// ---------------------------------------------------------------- circles and arcs

TEST_F(SheetExpertChecks, CirclesAndArcsOutsideTheRadiiAreReportedOneByOneSmallFirst) {
  limits->SetMinRadius(2.0);
  limits->SetMaxRadius(20.0);
  Rectangle(0, 0, 200, 100);
  CCircle* atLimit = Circle(10, 10, 2.0 - 1e-9);     // within the tolerance: not small
  CCircle* small = Circle(30, 10, 2.0 - 1e-6);       // a little below: small
  CCircle* largeCircle = Circle(100, 50, 20.5);
  CGroup* smallArc = HalfDisc(60, 10, 1.5, kPartialDepthCut);  // the cut kind plays no part
  CGroup* largeArc = HalfDisc(160, 40, 25.0);
  Circle(60, 80, 5.0);  // in between
  (void)atLimit;
  const auto errors = Expert().Run(&CSheetExpert::CheckCircleAndArcSizes, memAnalyze);
  ASSERT_EQ(errors.size(), 4u);
  const std::string circleSmall =
      "Selected circle may be too small (diameter is " + Mm(2 * (2.0 - 1e-6)) + ").\nConsider enlarging diameter to at least " + Mm(4.0) + ".";
  EXPECT_EQ(Text(errors[0]), circleSmall);
  EXPECT_EQ(Lines(*errors[0]), std::vector<CDrawingPrim*>{small});
  EXPECT_EQ(Text(errors[1]), "Selected arc may be too small (radius is " + Mm(1.5) + ") .\nConsider enlarging radius to at least " + Mm(2.0) + ".");
  EXPECT_EQ(Lines(*errors[1]), std::vector<CDrawingPrim*>{smallArc->GetItem(0)});
  EXPECT_EQ(Text(errors[2]), "Selected circle may be too large (diameter is " + Mm(41.0) + ").\nConsider limiting diameter to " + Mm(40.0) + ".");
  EXPECT_EQ(Lines(*errors[2]), std::vector<CDrawingPrim*>{largeCircle});
  EXPECT_EQ(Text(errors[3]), "Selected arc may be too large (radius is " + Mm(25.0) + ").\nConsider limiting radius to " + Mm(20.0) + ".");
  EXPECT_EQ(Lines(*errors[3]), std::vector<CDrawingPrim*>{largeArc->GetItem(0)});
  // In millimetres, the texts read as a user reads them.
  EXPECT_EQ(Mm(40.0), "40.00 mm");

  // Without a largest radius there is no upper limit; without either, no check.
  limits->SetMaxRadius(0.0);
  EXPECT_EQ(Expert().Run(&CSheetExpert::CheckCircleAndArcSizes, memAnalyze).size(), 2u);
  limits->SetMinRadius(0.0);
  bool passed = false;
  EXPECT_TRUE(Expert().Run(&CSheetExpert::CheckCircleAndArcSizes, memAnalyze, &passed).empty());
  EXPECT_TRUE(passed);
  // It is advice: a normal validation does not run it.
  limits->SetMinRadius(2.0);
  EXPECT_TRUE(Expert().Run(&CSheetExpert::CheckCircleAndArcSizes, memNormal).empty());
}

// ---------------------------------------------------------------- narrow places

TEST_F(SheetExpertChecks, NarrowRegionsMakeOneReportWithEachRegionAtItsNarrowestPlace) {
  Rectangle(0, 0, 200, 100);
  CGroup* slot1 = Rectangle(20, 20, 60, 21);    // 1 mm wide
  CGroup* slot2 = Rectangle(20, 60, 22, 90);    // 2 mm wide
  Rectangle(100, 20, 110, 30);                   // 10 mm: wide enough
  Circle(150, 50, 0.5);                          // a single circle has no narrow place
  Rectangle(120, 60, 160, 60.5, kPartialDepthCut);  // a partial cut is not examined
  Rectangle(120, 70, 160, 70.5, kZeroDepthCut);
  Rectangle(120, 80, 160, 80.5, kSecondFractionCut);
  const auto errors = Expert().Run(&CSheetExpert::CheckNarrowRegions, memAnalyze);
  ASSERT_EQ(errors.size(), 1u);
  const TExpertError& error = *errors[0];
  EXPECT_EQ(Lines(error), (std::vector<CDrawingPrim*>{slot1, slot2}));
  ASSERT_EQ(error.GetErrorPointsCount(), 2);
  // Each narrowest place lies on its slot.
  const T2DPoint p1 = error.GetErrorPoint(0), p2 = error.GetErrorPoint(1);
  EXPECT_TRUE(p1.x >= 20 - 1e-3 && p1.x <= 60 + 1e-3 && p1.y >= 20 - 1e-3 && p1.y <= 21 + 1e-3) << p1.x << " " << p1.y;
  EXPECT_TRUE(p2.x >= 20 - 1e-3 && p2.x <= 22 + 1e-3 && p2.y >= 60 - 1e-3 && p2.y <= 90 + 1e-3) << p2.x << " " << p2.y;
  EXPECT_EQ(Text(&error),
            "Selected line(s) may be too narrow in one or more places.\nConsider revising the design so that the "
            "narrow place is at least " + Mm(3.0) + " wide or reducing the material thickness using Job | Material.");

  // The thicknesses are kept: a second run finds the same places without measuring again.
  const auto again = Expert().Run(&CSheetExpert::CheckNarrowRegions, memAnalyze);
  ASSERT_EQ(again.size(), 1u);
  ASSERT_EQ(again[0]->GetErrorPointsCount(), 2);
  EXPECT_NEAR(again[0]->GetErrorPoint(0).x, p1.x, 1e-6);
  EXPECT_NEAR(again[0]->GetErrorPoint(1).y, p2.y, 1e-6);
}

TEST_F(SheetExpertChecks, TheWidthAskedForIsTheLimitTheNarrowRegionsFailed) {
  struct Case {
    const char* Name;
    double Bound, Inner;
    bool NarrowOutline, NarrowHole;
    double Asked;  // 0: nothing reported
  };
  const Case cases[] = {
      {"only the outline", 6.0, 1.5, true, false, 6.0},
      {"only a hole", 1.5, 4.0, false, true, 4.0},
      {"both: the inner limit", 6.0, 4.0, true, true, 4.0},
      {"neither", 1.0, 1.0, false, false, 0.0},
      {"limits off", 0.0, 0.0, true, true, 0.0},
  };
  // An outline 5 mm wide around a slot 2 mm wide.
  Rectangle(0, 0, 100, 5);
  Rectangle(10, 1.5, 60, 3.5);
  for (const Case& c : cases) {
    limits->BoundLimit = c.Bound;
    limits->InnerLimit = c.Inner;
    const auto errors = Expert().Run(&CSheetExpert::CheckNarrowRegions, memAnalyze);
    if (c.Asked == 0.0) {
      EXPECT_TRUE(errors.empty()) << c.Name;
      continue;
    }
    ASSERT_EQ(errors.size(), 1u) << c.Name;
    EXPECT_EQ(errors[0]->GetErrorPrimsCount(), int(c.NarrowOutline) + int(c.NarrowHole)) << c.Name;
    EXPECT_NE(Text(errors[0]).find("at least " + Mm(c.Asked) + " wide"), std::string::npos) << c.Name << "\n"
                                                                                           << Text(errors[0]);
  }
}

TEST_F(SheetExpertChecks, NarrownessIsAnErrorOrAdviceAsTheMachineSays) {
  for (const bool errorsSwitch : {false, true}) {
    MakeRouter(errorsSwitch, false);
    NewDesign();
    Rectangle(0, 0, 100, 50);
    Rectangle(10, 10, 60, 11);
    const auto normal = Texts(Expert().Run(&CSheetExpert::CheckNarrowRegions, memNormal));
    const auto analysis = Texts(Expert().Run(&CSheetExpert::CheckNarrowRegions, memAnalyze));
    if (errorsSwitch) {
      ASSERT_EQ(normal.size(), 1u);
      EXPECT_EQ(normal[0].rfind("Error: Selected line(s) are too narrow", 0), 0u) << normal[0];
      EXPECT_TRUE(analysis.empty());
    } else {
      EXPECT_TRUE(normal.empty());  // a narrow design prices normally
      ASSERT_EQ(analysis.size(), 1u);
      EXPECT_EQ(analysis[0].rfind("Selected line(s) may be too narrow", 0), 0u) << analysis[0];
    }
  }
}

// Where the expert finds a narrow place, shapely's erosion by half the limit leaves nothing.
TEST_F(SheetExpertChecks, NarrowPlacesAreWhereShapelysErosionLeavesNothing) {
  struct Case {
    const char* Id;
    std::vector<T2DPoint> Points;
  };
  const std::vector<Case> cases = {
      {"strip-2.9", {{0, 0}, {40, 0}, {40, 2.9}, {0, 2.9}}},
      {"strip-3.1", {{0, 0}, {40, 0}, {40, 3.1}, {0, 3.1}}},
      {"tilted-2.5", {{0, 0}, {30, 30}, {28.2322, 31.7678}, {-1.7678, 1.7678}}},
      {"tilted-3.5", {{0, 0}, {30, 30}, {27.5251, 32.4749}, {-2.4749, 2.4749}}},
      {"triangle-small", {{0, 0}, {8, 0}, {4, 3}}},
      {"triangle-large", {{0, 0}, {16, 0}, {8, 6}}},
      {"hexagon-2.8", {{1.4, 0}, {0.7, 1.2124}, {-0.7, 1.2124}, {-1.4, 0}, {-0.7, -1.2124}, {0.7, -1.2124}}},
      {"hexagon-4", {{2, 0}, {1, 1.7321}, {-1, 1.7321}, {-2, 0}, {-1, -1.7321}, {1, -1.7321}}},
      {"thin-L", {{0, 0}, {20, 0}, {20, 2}, {2, 2}, {2, 20}, {0, 20}}},
      {"thick-L", {{0, 0}, {20, 0}, {20, 5}, {5, 5}, {5, 20}, {0, 20}}},
  };
  const double width = 3.0;
  limits->BoundLimit = width;
  limits->InnerLimit = width;
  std::string records;
  for (const Case& c : cases) records += "N " + std::string(c.Id) + " 3 " + PolygonRecord(c.Points) + "\n";
  const auto shapely = AskShapely(records);
  for (const Case& c : cases) {
    NewDesign();
    // Each shape is a hole of a plate far larger than itself.
    Rectangle(-100, -100, 100, 100);
    std::vector<T2DPoint> moved;
    for (const T2DPoint& p : c.Points) moved.push_back({p.x + 10, p.y + 10});
    CGroup* hole = Polygon(moved);
    const auto errors = Expert().Run(&CSheetExpert::CheckNarrowRegions, memAnalyze);
    const bool reported = !errors.empty() && errors[0]->GetErrorPrimsCount() == 1 && errors[0]->GetErrorPrim(0) == hole;
    ASSERT_EQ(shapely.count(c.Id), 1u) << c.Id;
    EXPECT_EQ(reported, shapely.at(c.Id).at(0) == 1.0) << c.Id;
  }
}

// ---------------------------------------------------------------- distances

TEST_F(SheetExpertChecks, TheFirstPairTooCloseIsReportedAtTheMiddleOfItsClosestPoints) {
  limits->InnerDistance = 4.0;
  Rectangle(0, 0, 200, 100);
  CCircle* a = Circle(30, 50, 10);
  CCircle* b = Circle(52.5, 50, 10);       // 2.5 mm from a
  Circle(100, 50, 10);
  Circle(121, 50, 10);                     // a second pair 1 mm apart: not reported in the same run
  Circle(100, 72.5, 10, kPartialDepthCut); // a partial cut 2.5 mm from the third circle
  const auto errors = Expert().Run(&CSheetExpert::CheckDistanceBetweenRegions, memAnalyze);
  ASSERT_EQ(errors.size(), 1u);
  const TExpertError& error = *errors[0];
  EXPECT_EQ(Lines(error), (std::vector<CDrawingPrim*>{a, b}));
  const auto shapely = AskShapely("D ab C 30 50 10 ; C 52.5 50 10\n");
  ASSERT_EQ(shapely.at("ab").size(), 5u);
  const auto& s = shapely.at("ab");
  ASSERT_EQ(error.GetErrorPointsCount(), 1);
  EXPECT_NEAR(error.GetErrorPoint(0).x, (s[1] + s[3]) / 2, 1e-3);
  EXPECT_NEAR(error.GetErrorPoint(0).y, (s[2] + s[4]) / 2, 1e-3);
  EXPECT_NEAR(s[0], 2.5, 1e-3);
  EXPECT_EQ(Text(&error), "Distance between selected lines (" + FormatLengthDistinctFrom(2.5, 4.0) +
                              ") may be too small.\nConsider revising the design so the minimum distance is " + Mm(4.0) +
                              " for chosen material and material thickness.");

  // A partial cut is not measured against anything.
  NewDesign();
  Rectangle(0, 0, 200, 100);
  Circle(30, 50, 10);
  Circle(52.5, 50, 10, kPartialDepthCut);
  Rectangle(5, 5, 10, 10, kZeroDepthCut);
  Rectangle(11, 5, 15, 10, kSecondFractionCut);
  EXPECT_TRUE(Expert().Run(&CSheetExpert::CheckDistanceBetweenRegions, memAnalyze).empty());
}

TEST_F(SheetExpertChecks, DistancesAgreeWithShapelysAndOnlyThoseBelowTheLimitAreReported) {
  struct Case {
    const char* Id;
    std::vector<T2DPoint> First, Second;
  };
  const std::vector<Case> cases = {
      {"apart-3.9", {{10, 10}, {30, 10}, {30, 30}, {10, 30}}, {{33.9, 10}, {50, 10}, {50, 30}, {33.9, 30}}},
      {"apart-4.1", {{10, 10}, {30, 10}, {30, 30}, {10, 30}}, {{34.1, 10}, {50, 10}, {50, 30}, {34.1, 30}}},
      {"corner-to-corner", {{10, 10}, {30, 10}, {30, 30}, {10, 30}}, {{32, 32}, {50, 32}, {50, 50}, {32, 50}}},
      {"corner-to-corner-far", {{10, 10}, {30, 10}, {30, 30}, {10, 30}}, {{33, 33}, {50, 33}, {50, 50}, {33, 50}}},
      {"triangle-to-edge", {{10, 10}, {30, 10}, {20, 25}}, {{10, 28}, {40, 28}, {40, 40}, {10, 40}}},
      {"crossing", {{10, 10}, {30, 10}, {30, 30}, {10, 30}}, {{25, 25}, {45, 25}, {45, 45}, {25, 45}}},
  };
  const double limit = 4.0;
  limits->InnerDistance = limit;
  std::string records;
  for (const Case& c : cases)
    records += "D " + std::string(c.Id) + " " + PolygonRecord(c.First) + " ; " + PolygonRecord(c.Second) + "\n";
  const auto shapely = AskShapely(records);
  for (const Case& c : cases) {
    NewDesign();
    Rectangle(0, 0, 100, 100);
    CGroup* first = Polygon(c.First);
    CGroup* second = Polygon(c.Second);
    const auto errors = Expert().Run(&CSheetExpert::CheckDistanceBetweenRegions, memAnalyze);
    ASSERT_EQ(shapely.at(c.Id).size(), 5u) << c.Id;
    const double d = shapely.at(c.Id)[0];
    ASSERT_EQ(errors.size(), d < limit ? 1u : 0u) << c.Id << " " << d;
    if (errors.empty()) continue;
    EXPECT_EQ(Lines(*errors[0]), (std::vector<CDrawingPrim*>{first, second})) << c.Id;
    EXPECT_NE(Text(errors[0]).find("(" + FormatLengthDistinctFrom(d, limit) + ")"), std::string::npos)
        << c.Id << "\n" << Text(errors[0]);
  }
}

TEST_F(SheetExpertChecks, AnOutlineIsMeasuredOnlyAgainstWhatItEnclosesDirectlyWithTheBoundaryDistance) {
  struct Case {
    const char* Name;
    bool HoleFirst;  // the hole drawn (and so listed) before the outline
    double Boundary, Inner;
    bool Reported;
  };
  const Case cases[] = {
      {"boundary too close", false, 3.0, 0.0, true},
      {"boundary too close, hole listed first", true, 3.0, 0.0, true},
      {"inner distance not used for the outline", false, 0.0, 3.0, false},
      {"inner distance not used, hole listed first", true, 0.0, 3.0, false},
      {"boundary met", false, 1.5, 0.0, false},
  };
  for (const Case& c : cases) {
    NewDesign();
    limits->BoundaryDistance = c.Boundary;
    limits->InnerDistance = c.Inner;
    // A hole 2 mm inside the first plate's edge; a second plate 2 mm beside the first, and a
    // hole 2 mm from the second plate's edge but inside the first plate.
    CGroup* hole = nullptr;
    CGroup* plate = nullptr;
    if (c.HoleFirst) hole = Rectangle(2, 10, 20, 20);
    plate = Rectangle(0, 0, 100, 50);
    if (!c.HoleFirst) hole = Rectangle(2, 10, 20, 20);
    const auto errors = Expert().Run(&CSheetExpert::CheckDistanceBetweenRegions, memAnalyze);
    ASSERT_EQ(errors.size(), c.Reported ? 1u : 0u) << c.Name;
    if (!c.Reported) continue;
    const auto lines = Lines(*errors[0]);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), hole), lines.end()) << c.Name;
    EXPECT_NE(std::find(lines.begin(), lines.end(), plate), lines.end()) << c.Name;
    EXPECT_NEAR(errors[0]->GetErrorPoint(0).x, 1.0, 1e-6) << c.Name;
  }

  // The outline of a second piece is not measured against the hole of the first, whichever
  // comes first.
  for (const bool holeFirst : {false, true}) {
    NewDesign();
    limits->BoundaryDistance = 3.0;
    limits->InnerDistance = 3.0;
    if (holeFirst) Rectangle(80, 10, 98, 20);
    Rectangle(0, 0, 100, 50);
    Rectangle(100.5, 0, 150, 50);
    if (!holeFirst) Rectangle(80, 10, 98, 20);
    // The hole lies 2 mm from its own plate's edge (boundary 3: reported) and 2.5 mm from the
    // other plate (not compared, though nearer than the inner distance).
    const auto errors = Expert().Run(&CSheetExpert::CheckDistanceBetweenRegions, memAnalyze);
    ASSERT_EQ(errors.size(), 1u) << holeFirst;
    EXPECT_NEAR(errors[0]->GetErrorPoint(0).x, 99.0, 1e-6) << holeFirst;
    limits->BoundaryDistance = 1.0;  // the own plate's edge is far enough now
    EXPECT_TRUE(Expert().Run(&CSheetExpert::CheckDistanceBetweenRegions, memAnalyze).empty()) << holeFirst;
  }
}

TEST_F(SheetExpertChecks, TooCloseIsAnErrorWhenTheMachineSaysSo) {
  MakeRouter(false, true);
  limits->InnerDistance = 4.0;
  Rectangle(0, 0, 200, 100);
  Circle(30, 50, 10);
  Circle(52, 50, 10);
  const auto errors = Expert().Run(&CSheetExpert::CheckDistanceBetweenRegions, memPrice);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(Text(errors[0]), "Given chosen material type and thickness, distance between selected lines (" +
                                 FormatLengthDistinctFrom(2.0, 4.0) +
                                 ") is too small.\nConsider revising your design so that the minimum distance between "
                                 "these lines will be " + Mm(4.0) + ".");
  EXPECT_TRUE(Expert().Run(&CSheetExpert::CheckDistanceBetweenRegions, memAnalyze).empty());
}

// ---------------------------------------------------------------- partial cuts and heights

TEST_F(SheetExpertChecks, OnlyThroughCutsTakePartInTheInheritedLineChecks) {
  const std::pair<int, bool> cases[] = {
      {kThroughCut, true}, {kPartialDepthCut, false}, {kSecondFractionCut, false}, {kZeroDepthCut, false}};
  Rectangle(0, 0, 100, 100);
  for (const auto& [kind, accepted] : cases) {
    CGroup* region = Rectangle(10, 10, 20, 20, kind);
    RunnableSheetExpert& expert = Expert();
    expert.Run(&CSheetExpert::CheckCircleAndArcSizes, memAnalyze);  // a run binds the drawing
    EXPECT_EQ(expert.AcceptsItem(region), accepted) << kind;
  }
}

TEST_F(SheetExpertChecks, ARunLetsTheMachineSetTheHeightsFirst) {
  CGroup* outline = Rectangle(0, 0, 100, 100);
  CGroup* hole = Rectangle(10, 10, 20, 20);
  outline->SetHeight(0, 0.0);
  hole->SetHeight(0, 0.0);
  Expert().Run(&CSheetExpert::CheckNarrowRegions, memAnalyze);
  std::uint8_t mode = 0;
  double value = 0.0;
  outline->GetHeight(mode, value);
  EXPECT_EQ(mode, 1);
  EXPECT_DOUBLE_EQ(value, 2.0);
  hole->GetHeight(mode, value);
  EXPECT_EQ(mode, 1);
  EXPECT_DOUBLE_EQ(value, -1.0);
}

// ---------------------------------------------------------------- the checks the kinds register

TEST_F(SheetExpertChecks, TheFirstSharpCornerOnTheMaterialSideIsReportedAtTheCorner) {
  Rectangle(0, 0, 100, 100);
  Rectangle(10, 10, 20, 20);                 // right angles: not sharp
  CGroup* wedge = Polygon({{40, 40}, {60, 40}, {40, 45}});  // about 14 degrees at (60, 40)
  Polygon({{70, 70}, {90, 70}, {70, 75}});   // a second sharp hole: not reported in the same run
  const auto errors = Expert().Run(&CSheetExpert::CheckSharpCorners, memNormal);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(Lines(*errors[0]), std::vector<CDrawingPrim*>{wedge});
  EXPECT_EQ(Text(errors[0]),
            "Error: Selected corner is sharp (< 90 degrees) and cannot be machined.\nConsider changing your design or "
            "using Laser Cut instead. To change the design please Ungroup the line and use Tools | Corner... to round "
            "the corner.");
  ASSERT_EQ(errors[0]->GetErrorPointsCount(), 1);
  // The corner is one of the wedge's sharp ones: the 14 degree one or the right angle is not.
  const T2DPoint at = errors[0]->GetErrorPoint(0);
  EXPECT_TRUE((std::fabs(at.x - 60) < 1e-6 && std::fabs(at.y - 40) < 1e-6) ||
              (std::fabs(at.x - 40) < 1e-6 && std::fabs(at.y - 45) < 1e-6))
      << at.x << " " << at.y;
}

TEST_F(SheetExpertChecks, ADesignOfOnePieceIsToldAboutSeveralDesignsOnOneSheet) {
  Rectangle(0, 0, 100, 100);
  Rectangle(10, 10, 20, 20);
  const auto one = Expert().Run(&CSheetExpert::AdviseSeveralDesigns, memAnalyze);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(Text(one[0]),
            "You can have more than one design on the same screen for this machine - combining different parts this "
            "way is substantially more economical than placing separate orders.");
  EXPECT_EQ(one[0]->GetErrorPrimsCount(), 0);
  Rectangle(150, 0, 200, 50);
  EXPECT_TRUE(Expert().Run(&CSheetExpert::AdviseSeveralDesigns, memAnalyze).empty());
}

}  // namespace
