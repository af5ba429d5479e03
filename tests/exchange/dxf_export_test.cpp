// The DXF R12 export: the bytes of a small drawing against a file written by hand from the
// format's definition; what ezdxf, the independent DXF library, reads of a drawing of every kind
// of line (its version, a clean audit, the layers by machine kind, comment, tapper and bender
// lines only when asked for, the reference square, every view side by side); splines as arcs
// that ezdxf finds within 0.001 mm of the curve; the unit comment the import reads back; the
// drawing imported again agreeing with the design within 0.001 mm by shapely's Hausdorff
// distance, with the same closed regions; and a failed write that leaves no file behind.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "exchange/dxf_export.h"
#include "exchange/dxf_import.h"
#include "exchange/dxf_reader.h"
#include "foundation/units.h"
#include "machines/machine_types.h"
#include "support/dxf_fixtures.h"

namespace {

// Binary mode keeps line ends as they stand in the file, which the byte comparisons rely on. A
// file that can't be opened gives an empty string, so a missing export shows up as a failed
// comparison in the caller.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The status is checked with EXPECT because a gtest ASSERT can't be used in a function that
// returns a value. After a script error the test therefore goes on with whatever was printed, and
// the same output becomes the failure message.
std::string Python(const std::string& script, const std::string& name) {
  int status = 0;
  const std::string out = dxf_test::RunPython(script, status, name);
  EXPECT_EQ(status, 0) << out;
  return out;
}

// The file's entities as ezdxf reads them, one a line: "TYPE LAYER numbers...", after the
// version and the audit's counts.
std::string EzdxfListing(const std::string& path) {
  // The path is spliced into a single-quoted Python string, so it must hold no quote or backslash.
  // Coordinates are printed with four decimals because the tests search the listing as text: 100
  // must be looked for as "100.0000", and a tiny negative number would print as "-0.0000" and not
  // match "0.0000".
  return Python(R"(import ezdxf
doc = ezdxf.readfile(')" + path + R"(')
print('version', doc.dxfversion)
auditor = doc.audit()
print('audit', len(auditor.errors), len(auditor.fixes))
for e in doc.modelspace():
    t = e.dxftype()
    d = e.dxf
    if t == 'LINE':
        print(t, d.layer, '%.4f %.4f %.4f %.4f' % (d.start.x, d.start.y, d.end.x, d.end.y))
    elif t == 'CIRCLE':
        print(t, d.layer, '%.4f %.4f %.4f' % (d.center.x, d.center.y, d.radius))
    elif t == 'ARC':
        print(t, d.layer, '%.4f %.4f %.4f %.4f %.4f' % (d.center.x, d.center.y, d.radius, d.start_angle, d.end_angle))
    elif t == 'TEXT':
        print(t, d.layer, '%.4f %.4f %.4f' % (d.insert.x, d.insert.y, d.height), e.dxf.text)
    elif t == 'POLYLINE':
        print(t, d.layer, len(e), int(e.is_closed))
    else:
        print(t, d.layer)
)",
                "listing.py");
}

// Calling rfind with position 0 tests the start of the line alone, so "LINE MILL" does not count a
// "POLYLINE MILL" row. The end of the prefix is open: "ARC MILL" matches whatever numbers follow,
// and would also match a longer layer name beginning with MILL.
int CountLines(const std::string& listing, const std::string& prefix) {
  int n = 0;
  std::istringstream in(listing);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) ++n;
  return n;
}

// gtest builds a new fixture for each test, so no test sees another's view. The length unit is not
// part of the fixture but shared by the whole process, which is why it is set to millimetres (0)
// both before and after a test.
class DxfExport : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    SetCurrentLengthUnit(0);
  }
  // The tests that loop over the units end with inches set. Without this reset the unit would
  // carry over into later tests of the same program, also those outside this fixture.
  void TearDown() override { SetCurrentLengthUnit(0); }

  // The name is appended as it is, so the scratch folder's name must end in a separator.
  std::string Path(const std::string& name) { return dxf_test::ScratchFolder() + name; }

  // As a member, the view is constructed before SetUp runs, and so before RegisterDrawingClasses
  // is called for this test.
  CMachineDrawingContainer view{nullptr};
};

TEST_F(DxfExport, ALineWritesTheDrawingByteForByte) {
  // The corners (0, 0) and (10, 5) come back twice in the expected bytes: as the extents in the
  // header and as the ends of the LINE entity.
  view.AddStraightForMachine(mtLaserCutter, true, 0, 0, 10, 5);
  const std::string path = Path("one_line.dxf");
  CExportToDXFManager writer(path);
  ASSERT_TRUE(writer.ExportContainer(view, false)) << writer.ErrorText();
  // Written by hand: the unit comment, the header (version, base, extents, metric), the line
  // type, the layers "0" and the laser's, the text style, no blocks, the line.
  const std::string expected = dxf_test::Lines({
      "999", "Tessaline DXF R12 export, units: millimetres",
      "0", "SECTION", "2", "HEADER",
      "9", "$ACADVER", "1", "AC1009",
      "9", "$INSBASE", "10", "0.0", "20", "0.0", "30", "0.0",
      "9", "$EXTMIN", "10", "0", "20", "0", "30", "0.0",
      "9", "$EXTMAX", "10", "10", "20", "5", "30", "0.0",
      "9", "$MEASUREMENT", "70", "1",
      "0", "ENDSEC",
      "0", "SECTION", "2", "TABLES",
      "0", "TABLE", "2", "LTYPE", "70", "1",
      "0", "LTYPE", "2", "CONTINUOUS", "70", "0", "3", "Solid line", "72", "65", "73", "0", "40", "0.0",
      "0", "ENDTAB",
      "0", "TABLE", "2", "LAYER", "70", "2",
      "0", "LAYER", "2", "0", "70", "0", "62", "7", "6", "CONTINUOUS",
      "0", "LAYER", "2", "LASER", "70", "0", "62", "1", "6", "CONTINUOUS",
      "0", "ENDTAB",
      "0", "TABLE", "2", "STYLE", "70", "1",
      "0", "STYLE", "2", "STANDARD", "70", "0", "40", "0.0", "41", "1.0", "50", "0.0", "71", "0", "42", "2.5",
      "3", "txt", "4", "",
      "0", "ENDTAB",
      "0", "ENDSEC",
      "0", "SECTION", "2", "BLOCKS", "0", "ENDSEC",
      "0", "SECTION", "2", "ENTITIES",
      "0", "LINE", "8", "LASER", "10", "0", "20", "0", "30", "0.0", "11", "10", "21", "5", "31", "0.0",
      "0", "ENDSEC",
      "0", "EOF"});
  // The whole file is compared, so a changed group order, layer order or number format fails here
  // even where a DXF reader would accept it. Note the two spellings of numbers: values taken from
  // the drawing are short ("10"), while the fixed ones keep a decimal ("0.0").
  EXPECT_EQ(ReadAll(path), expected);
}

// A design of every kind of line: mill straight, laser arc, mill circle, mill spline, comment
// text, tapper circle, bender straight and an export line.
void FillDesign(CMachineDrawingContainer& view) {
  // Each object has a place or size of its own, so that the listing can be searched for exact
  // numbers. The expectations in the test below repeat these values and must change together with
  // them.
  view.AddStraightForMachine(mtMill, true, 0, 0, 100, 0);
  // Angles go in as radians and come out of ezdxf in degrees: 0 to pi/2 is listed as 0.0000 to
  // 90.0000.
  view.AddArcForMachine(mtLaserCutter, true, 50, 50, 20, 0, M_PI / 2);
  view.AddCircleForMachine(mtMill, true, 30, 30, 5);
  const T2DPoint points[4] = {{0, 10}, {20, 40}, {60, -20}, {90, 15}};
  CSpline* spline = view.AddSpline(true, points);
  // AddSpline and AddText take no machine type, unlike the ...ForMachine calls, so the tool that
  // decides the layer has to be set afterwards.
  spline->SetLineMachineTool(mtMill);
  CText* text = view.AddText(false, false, {10, 70}, 4.0, "PART 7", nullptr, true);
  text->SetLineMachineTool(mtComment);
  view.AddCircleForMachine(mtTap, true, 80, 30, 2);
  view.AddStraightForMachine(mtBending, true, 0, 50, 100, 50);
  view.AddStraightForMachine(mtExport, true, -5, -5, 105, -5);
}

TEST_F(DxfExport, EzdxfReadsEveryKindOfLineOnItsLayerAndTheAskedForKindsOnly) {
  FillDesign(view);
  struct TCase {
    bool Comments, Tapper, Bender;
  } cases[] = {{false, false, false}, {true, false, false}, {false, true, true}, {true, true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Comments << c.Tapper << c.Bender);
    const std::string path = Path("kinds.dxf");
    // A new writer for each case keeps the tapper and bender switches of the previous case from
    // carrying over. Comments are chosen by the argument of ExportContainer instead of a setter.
    CExportToDXFManager writer(path);
    writer.SetExportTapperLines(c.Tapper);
    writer.SetExportBenderLines(c.Bender);
    ASSERT_TRUE(writer.ExportContainer(view, c.Comments));
    const std::string listing = EzdxfListing(path);
    EXPECT_NE(listing.find("version AC1009"), std::string::npos) << listing;
    // Two zeros mean that ezdxf's audit found no errors and also had nothing to repair while
    // loading.
    EXPECT_NE(listing.find("audit 0 0"), std::string::npos) << listing;
    EXPECT_NE(listing.find("LINE MILL 0.0000 0.0000 100.0000 0.0000"), std::string::npos) << listing;
    EXPECT_NE(listing.find("ARC LASER 50.0000 50.0000 20.0000 0.0000 90.0000"), std::string::npos) << listing;
    EXPECT_NE(listing.find("CIRCLE MILL 30.0000 30.0000 5.0000"), std::string::npos) << listing;
    EXPECT_NE(listing.find("LINE EXPORT -5.0000 -5.0000 105.0000 -5.0000"), std::string::npos) << listing;
    // The design's own arc is on LASER, so arcs on MILL can come from nothing but the spline.
    // Their exact number depends on how the curve is divided and is left open.
    EXPECT_GT(CountLines(listing, "ARC MILL"), 2) << "the spline as arcs";
    EXPECT_EQ(CountLines(listing, "TEXT COMMENT"), c.Comments ? 1 : 0) << listing;
    if (c.Comments) {
      EXPECT_NE(listing.find("TEXT COMMENT 10.0000 70.0000 4.0000 PART 7"), std::string::npos);
    }
    EXPECT_EQ(CountLines(listing, "CIRCLE TAPPER"), c.Tapper ? 1 : 0);
    EXPECT_EQ(CountLines(listing, "LINE BENDER"), c.Bender ? 1 : 0);
  }
}

TEST_F(DxfExport, SplinesBecomeArcsThatEzdxfFindsWithinAThousandthOfAMillimetre) {
  // The shapes are an S with a turning point in the middle, a U, and a curve folded over itself.
  // In the last one x runs from -10 out to about 53, back to about -53 and on to 10 while y rises
  // by just 8, which makes two very tight bends for the arcs to follow.
  const T2DPoint shapes[][4] = {{{0, 0}, {30, 60}, {70, -60}, {100, 0}},
                                {{0, 0}, {0, 50}, {50, 50}, {50, 0}},
                                {{-10, 3}, {200, 5}, {-200, 8}, {10, 11}}};
  for (const auto& points : shapes) {
    // The view is shared by the three shapes. Without clearing it, the arcs of an earlier spline
    // would be in the file too and be measured against the wrong curve.
    view.ClearAll();
    CSpline* spline = view.AddSpline(true, points);
    spline->SetLineMachineTool(mtMill);
    const std::string path = Path("spline.dxf");
    CExportToDXFManager writer(path);
    ASSERT_TRUE(writer.ExportContainer(view, false));
    std::ostringstream control;
    // The stream prints six significant digits, enough for these whole numbers. Control points
    // with more digits would be rounded here, and the script would then measure against a slightly
    // different curve. The trailing comma is valid in a Python list.
    for (const T2DPoint& p : points) control << "(" << p.x << "," << p.y << "),";
    // Both ways: every point of the curve lies near an arc, every point of the arcs near the curve.
    const std::string out = Python(R"(import ezdxf, math
from shapely.geometry import LineString, Point
P = [)" + control.str() + R"(]
def bez(t):
    r = 1 - t
    return (r**3*P[0][0] + 3*r*r*t*P[1][0] + 3*r*t*t*P[2][0] + t**3*P[3][0],
            r**3*P[0][1] + 3*r*r*t*P[1][1] + 3*r*t*t*P[2][1] + t**3*P[3][1])
curve = [bez(k / 20000.0) for k in range(20001)]
doc = ezdxf.readfile(')" + path + R"(')
pieces = []
for e in doc.modelspace():
    if e.dxftype() == 'ARC':
        c = e.dxf.center; a0 = math.radians(e.dxf.start_angle); a1 = math.radians(e.dxf.end_angle)
        if a1 < a0: a1 += 2 * math.pi
        pieces.append(('A', c.x, c.y, e.dxf.radius, a0, a1))
    elif e.dxftype() == 'LINE':
        pieces.append(('L', e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y))
def to_piece(q, p):
    if p[0] == 'A':
        _, cx, cy, r, a0, a1 = p
        a = math.atan2(q[1] - cy, q[0] - cx)
        while a < a0: a += 2 * math.pi
        if a <= a1: return abs(math.hypot(q[0] - cx, q[1] - cy) - r)
        e0 = (cx + r * math.cos(a0), cy + r * math.sin(a0)); e1 = (cx + r * math.cos(a1), cy + r * math.sin(a1))
        return min(math.dist(q, e0), math.dist(q, e1))
    _, x0, y0, x1, y1 = p
    dx, dy = x1 - x0, y1 - y0; l2 = dx * dx + dy * dy
    t = 0 if l2 == 0 else max(0, min(1, ((q[0] - x0) * dx + (q[1] - y0) * dy) / l2))
    return math.hypot(q[0] - x0 - t * dx, q[1] - y0 - t * dy)
worst = max(min(to_piece(q, p) for p in pieces) for q in curve[::10])
line = LineString(curve)
back = 0.0
for p in pieces:
    for k in range(21):
        if p[0] == 'A':
            a = p[4] + (p[5] - p[4]) * k / 20.0
            q = (p[1] + p[3] * math.cos(a), p[2] + p[3] * math.sin(a))
        else:
            q = (p[1] + (p[3] - p[1]) * k / 20.0, p[2] + (p[4] - p[2]) * k / 20.0)
        back = max(back, line.distance(Point(q)))
print('%d %.6f %.6f' % (len(pieces), worst, back))
)",
                                   "spline.py");
    const std::vector<double> v = dxf_test::Numbers(out);
    // The three numbers are the count of pieces, the worst distance from curve to pieces, and the
    // worst from pieces to curve. The size is asserted first because the lines below index into
    // the result.
    ASSERT_EQ(v.size(), 3u) << out;
    EXPECT_GT(v[0], 1);
    EXPECT_LE(v[1], 0.001) << out;
    EXPECT_LE(v[2], 0.001) << out;
  }
}

TEST_F(DxfExport, TheUnitCommentNamesTheDisplayUnitAndTheImportReadsIt) {
  // 25.4 mm is exactly one inch, so the same stored line must be written as 25.4 long in one pass
  // and 1 long in the other.
  view.AddStraightForMachine(mtMill, true, 0, 0, 25.4, 0);
  for (const int unit : {0, 1}) {
    SetCurrentLengthUnit(unit);
    const std::string path = Path("units.dxf");
    CExportToDXFManager writer(path);
    ASSERT_TRUE(writer.ExportContainer(view, false));
    const std::string bytes = ReadAll(path);
    EXPECT_EQ(bytes.rfind(unit == 1 ? "999\nTessaline DXF R12 export, units: inches\n"
                                    : "999\nTessaline DXF R12 export, units: millimetres\n",
                          0),
              0u);
    const TDxfDrawing drawing = ReadDxf(bytes);
    // 1 and 4 are the DXF codes for inches and millimetres. The R12 header written here has no
    // $INSUNITS variable, so the inch code has to come from the comment at the top of the file.
    EXPECT_EQ(drawing.Header.InsUnits, unit == 1 ? 1 : 4);
    const std::string listing = EzdxfListing(path);
    EXPECT_NE(listing.find(unit == 1 ? "LINE MILL 0.0000 0.0000 1.0000 0.0000" : "LINE MILL 0.0000 0.0000 25.4000 0.0000"),
              std::string::npos)
        << listing;
  }
}

TEST_F(DxfExport, TheReferenceSquareAndEveryViewSideBySide) {
  struct TCase {
    int Unit;
    double Side;  // in the unit
  } cases[] = {{0, 25.0}, {1, 1.0}};
  CMachineCollectionDrawingContainer design;
  for (int i = 0; i < 6; ++i) design.AddContainer();
  // The position in the collection decides the layer name: container 0 is written on TOP and
  // container 4 on FRONT. With all views exported, these layers replace MILL, although both lines
  // are mill lines.
  auto* top = dynamic_cast<CMachineDrawingContainer*>(design.GetContainer(0));
  auto* front = dynamic_cast<CMachineDrawingContainer*>(design.GetContainer(4));
  ASSERT_NE(top, nullptr);
  ASSERT_NE(front, nullptr);
  top->AddStraightForMachine(mtMill, true, 0, 0, 254, 254);
  // Front is the same 254 mm square extent as Top but lies far from the origin, so the expected
  // position can be reached just by moving the view into place.
  front->AddStraightForMachine(mtMill, true, 1000, 500, 1254, 754);
  for (const TCase& c : cases) {
    SetCurrentLengthUnit(c.Unit);
    const std::string path = Path("views.dxf");
    CExportToDXFManager writer(path);
    writer.SetIncludeReferenceSquare(true);
    writer.SetExportAllViews(true);
    // The writer is given the address of the design, which therefore is declared outside the loop
    // and outlives each writer.
    writer.SetDesign(&design);
    ASSERT_TRUE(writer.ExportContainer(*top, false));
    const std::string listing = EzdxfListing(path);
    const double u = c.Unit == 1 ? 25.4 : 1.0;
    // Top stays where it is; Front follows 10 units to its right, on Top's bottom.
    char line[160];
    std::snprintf(line, sizeof line, "LINE TOP 0.0000 0.0000 %.4f %.4f", 254 / u, 254 / u);
    EXPECT_NE(listing.find(line), std::string::npos) << listing;
    // The gap of 10 is counted in the display unit, not in millimetres. In millimetres Front runs
    // from 254 + 10 = 264 to 518; in inches Top is 10 wide, so Front runs from 20 to 30.
    std::snprintf(line, sizeof line, "LINE FRONT %.4f 0.0000 %.4f %.4f", 254 / u + 10, 2 * 254 / u + 10, 254 / u);
    EXPECT_NE(listing.find(line), std::string::npos) << listing;
    // The square's upper right corner 10 units below and left of the drawing.
    EXPECT_EQ(CountLines(listing, "LINE REFERENCE"), 4);
    // This is the square's lower side, drawn from left to right. In millimetres it goes from (-35,
    // -35) to (-10, -35), in inches from (-11, -11) to (-10, -11).
    std::snprintf(line, sizeof line, "LINE REFERENCE %.4f %.4f %.4f %.4f", -10 - c.Side, -10 - c.Side, -10.0,
                  -10 - c.Side);
    EXPECT_NE(listing.find(line), std::string::npos) << listing;
    EXPECT_NE(listing.find("audit 0 0"), std::string::npos) << listing;
  }
}

TEST_F(DxfExport, ADrawingImportedAgainAgreesWithTheDesign) {
  // A plate with a rounded corner and a slot of splines, and a hole.
  view.AddStraightForMachine(mtMill, true, 0, 0, 80, 0);
  // The last argument is the sweep, not the end angle. From -90 degrees a sweep of 90 leads from
  // (80, 0) to (90, 10), where the neighbouring straights end; an arc ending at 90 degrees would
  // stop at (80, 20) and leave the outline open.
  view.AddArcForMachine(mtMill, true, 80, 10, 10, -M_PI / 2, M_PI / 2);
  view.AddStraightForMachine(mtMill, true, 90, 10, 90, 60);
  view.AddStraightForMachine(mtMill, true, 90, 60, 0, 60);
  view.AddStraightForMachine(mtMill, true, 0, 60, 0, 0);
  // The two splines share their ends (20, 30) and (60, 30) and so enclose the slot. Halfway along
  // they reach y = 41.25 and y = 18.75, well inside the plate.
  const T2DPoint upper[4] = {{20, 30}, {30, 45}, {50, 45}, {60, 30}};
  const T2DPoint lower[4] = {{60, 30}, {50, 15}, {30, 15}, {20, 30}};
  view.AddSpline(true, upper)->SetLineMachineTool(mtMill);
  view.AddSpline(true, lower)->SetLineMachineTool(mtMill);
  view.AddCircleForMachine(mtMill, true, 75, 45, 6);
  const std::string path = Path("roundtrip.dxf");
  {
    // The enclosing block destroys the writer before the import opens the file.
    CExportToDXFManager writer(path);
    ASSERT_TRUE(writer.ExportContainer(view, false));
  }
  CMachineDrawingContainer imported(nullptr);
  CImportFromDXFManager import(path);
  ASSERT_TRUE(import.AskUnits(imported)) << import.ErrorText();

  // Both drawings as dense point chains, one a line: "a|b x y x y ...".
  auto chains = [](CDrawingContainer& v, const char* tag, std::string& out) {
    for (int i = 0; i < v.GetGraphObjCount(); ++i) {
      CGraphic* g = v.GetGraphObj(i);
      std::vector<T2DPoint> pts;
      if (auto* s = dynamic_cast<CStraight*>(g)) {
        pts = {s->GetStartPoint(), s->GetEndPoint()};
      } else if (auto* a = dynamic_cast<CArc*>(g)) {
        for (int k = 0; k <= 720; ++k) {
          const double t = a->StartAngle + a->DeltaAngle * k / 720;
          pts.push_back({a->PositionX + a->Radius * std::cos(t), a->PositionY + a->Radius * std::sin(t)});
        }
      } else if (auto* c = dynamic_cast<CCircle*>(g)) {
        // The last step repeats the first point, so that the chain closes. At a quarter of a
        // degree a step, the chords of the 6 mm hole stray from the circle by about 0.00001 mm,
        // far below the 0.001 mm being tested.
        for (int k = 0; k <= 1440; ++k) {
          const double t = 2 * M_PI * k / 1440;
          pts.push_back({c->PositionX + c->Radius * std::cos(t), c->PositionY + c->Radius * std::sin(t)});
        }
      } else if (auto* sp = dynamic_cast<CSpline*>(g)) {
        for (int k = 0; k <= 2000; ++k) {
          const double t = k / 2000.0;
          // The four weights are the cubic Bernstein polynomials, which add up to 1. At t = 0.5
          // they are 1/8, 3/8, 3/8 and 1/8.
          const double r = 1 - t, w[4] = {r * r * r, 3 * r * r * t, 3 * r * t * t, t * t * t};
          T2DPoint q{0, 0};
          for (int j = 0; j < 4; ++j) {
            q.x += w[j] * sp->GetControlCoord(j, 0);
            q.y += w[j] * sp->GetControlCoord(j, 1);
          }
          pts.push_back(q);
        }
      }
      if (pts.size() < 2) continue;
      out += tag;
      char b[64];
      for (const T2DPoint& p : pts) {
        std::snprintf(b, sizeof b, " %.9f %.9f", p.x, p.y);
        out += b;
      }
      out += "\n";
    }
  };
  std::string data;
  chains(view, "a", data);
  chains(imported, "b", data);
  const std::string input = dxf_test::WriteFile("roundtrip_chains.txt", data);
  // Polygonize needs ends that are exactly equal, so ends within 0.000001 are replaced by the
  // first one seen, across both drawings. Each region of the design is then paired with the
  // imported region nearest to it, and the last number compares all the lines at once, which also
  // covers lines that bound no region. Shapely takes the Hausdorff distance at the vertices, which
  // is why the curves are sampled so densely.
  const std::string out = Python(R"(from shapely.geometry import LineString
from shapely.ops import polygonize, unary_union
sets = {'a': [], 'b': []}
ends = []
def node(p):
    # Ends that meet within a millionth are one node for polygonize.
    for e in ends:
        if abs(e[0] - p[0]) <= 1e-6 and abs(e[1] - p[1]) <= 1e-6:
            return e
    ends.append(p)
    return p
for line in open(')" + input + R"('):
    f = line.split()
    v = [float(x) for x in f[1:]]
    pts = list(zip(v[0::2], v[1::2]))
    pts[0] = node(pts[0])
    pts[-1] = node(pts[-1])
    sets[f[0]].append(LineString(pts))
ra = list(polygonize(unary_union(sets['a'])))
rb = list(polygonize(unary_union(sets['b'])))
worst = 0.0
for p in ra:
    q = min(rb, key=lambda q: p.hausdorff_distance(q))
    worst = max(worst, p.hausdorff_distance(q))
print(len(ra), len(rb), '%.6f' % worst, '%.6f' % unary_union(sets['a']).hausdorff_distance(unary_union(sets['b'])))
)",
                                 "roundtrip.py");
  const std::vector<double> v = dxf_test::Numbers(out);
  ASSERT_EQ(v.size(), 4u) << out;
  EXPECT_GE(v[0], 3) << "the plate, the slot and the hole";
  // Equal counts are needed beside the distances: the pairing starts from the design's regions, so
  // an extra region in the import would not raise the third number.
  EXPECT_EQ(v[0], v[1]) << out;
  EXPECT_LE(v[2], 0.001) << out;
  EXPECT_LE(v[3], 0.001) << out;
}

TEST_F(DxfExport, TheSelectionOnlyAndWithoutASelectionTheWholeView) {
  CStraight* chosen = view.AddStraightForMachine(mtMill, true, 0, 0, 10, 0);
  view.AddStraightForMachine(mtMill, true, 0, 5, 10, 5);
  view.AddCircleForMachine(mtMill, true, 5, 20, 2);
  // The pattern takes in the line break before the group code, so that a "10" ending in 0 is not
  // mistaken for code 0, and the break after the type, so that a longer type name doesn't match.
  auto entities = [](const std::string& bytes, const std::string& type) {
    int n = 0;
    for (std::size_t at = bytes.find("\n0\n" + type + "\n"); at != std::string::npos;
         at = bytes.find("\n0\n" + type + "\n", at + 1))
      ++n;
    return n;
  };
  const std::string path = Path("selection.dxf");
  // The same writer serves both exports to the same path, so the second call must replace the file
  // and keep nothing of the first.
  CExportToDXFManager writer(path);
  ASSERT_TRUE(writer.ExportSelection(view, false));
  EXPECT_EQ(entities(ReadAll(path), "LINE"), 2) << "nothing selected: the view";
  EXPECT_EQ(entities(ReadAll(path), "CIRCLE"), 1);
  view.SelectItem(chosen);
  ASSERT_TRUE(writer.ExportSelection(view, false));
  const std::string bytes = ReadAll(path);
  EXPECT_EQ(entities(bytes, "LINE"), 1);
  EXPECT_EQ(entities(bytes, "CIRCLE"), 0);
  // The counts can't tell the two straights apart. These bytes can: the chosen one has y = 0 at
  // both ends, the other has y = 5.
  EXPECT_NE(bytes.find("0\nLINE\n8\nMILL\n10\n0\n20\n0\n30\n0.0\n11\n10\n21\n0\n"), std::string::npos);
}

TEST_F(DxfExport, AFailedWriteLeavesNoFileAndAnOlderFileAsItWas) {
  view.AddStraightForMachine(mtMill, true, 0, 0, 10, 0);
  // The parent folder doesn't exist, and the export is expected to fail instead of creating it.
  const std::string missing = Path("no_such_folder/drawing.dxf");
  CExportToDXFManager writer(missing);
  EXPECT_FALSE(writer.ExportContainer(view, false));
  EXPECT_FALSE(writer.ErrorText().empty());
  EXPECT_FALSE(std::filesystem::exists(missing));
  // A name taken by a folder: the old folder stays, no temporary file is left beside it.
  const std::string taken = Path("taken.dxf");
  // The target name is a folder with something in it, so a finished file can't be moved over it.
  // This reaches a later stage of failure than the missing folder, where no file can be opened at
  // all.
  std::filesystem::create_directories(taken + "/inside");
  CExportToDXFManager second(taken);
  EXPECT_FALSE(second.ExportContainer(view, false));
  EXPECT_TRUE(std::filesystem::is_directory(taken + "/inside"));
  for (const auto& entry : std::filesystem::directory_iterator(dxf_test::ScratchFolder()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp~"), std::string::npos) << entry.path();
  // The folder is removed so that the name is free again for whatever uses the scratch folder
  // next.
  std::filesystem::remove_all(taken);
}

}  // namespace

// A text with umlauts from another program's drawing (ezdxf's) comes in spelt as German writes
// it without dots, and goes out so again: ezdxf reads "AEpfel" back, not "Apfel".
TEST_F(DxfExport, UmlautsImportedFromADrawingGoOutSpeltWithoutDots) {
  const std::string source = Path("umlauts-in.dxf"), saved = Path("umlauts-out.dxf");
  // The doubled backslashes leave the escapes for Python to decode, so both this source and the
  // script stay plain ASCII. Decoded, the text holds capital A, O and U with dots, a small dotted
  // u and a sharp s.
  Python("import ezdxf\ndoc = ezdxf.new('R2010', units=4)\n"
         "doc.modelspace().add_text('\\u00C4pfel \\u00D6l \\u00DCbung s\\u00FC\\u00DF', dxfattribs={'height': 5})\n"
         "doc.saveas('" + source + "')\n",
         "umlauts.py");
  CImportFromDXFManager import(source);
  ASSERT_TRUE(import.AskUnits(view)) << import.ErrorText();
  CExportToDXFManager writer(saved);
  ASSERT_TRUE(writer.ExportContainer(view, false)) << writer.ErrorText();
  const std::string listing = EzdxfListing(saved);
  EXPECT_EQ(CountLines(listing, "TEXT "), 1) << listing;
  // The leading blank and the closing line break pin down the whole text, as it stands last in its
  // row. The sharp s becomes "ss" and the small dotted u "ue", which gives "suess".
  EXPECT_NE(listing.find(" AEpfel OEl UEbung suess\n"), std::string::npos) << listing;
}
