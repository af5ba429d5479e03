// An independent check: shapely classifies lines against closed outlines and nests outlines,
// and our position codes and region maps agree.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/angles.h"
#include "geometry/polygon.h"
#include "support/shapes.h"
#include "support/test_group.h"

namespace {

// A line as shapely sees it: straights by their ends, curves densely sampled (every half
// degree, so quadrant points are exact).
void WriteLine(std::ostream& out, CGraphic* line) {
  // A row is the letter and then x y pairs. A line that is neither straight nor circular would
  // give a row with no points.
  out << "L";
  if (auto* s = dynamic_cast<CStraight*>(line)) {
    out << ' ' << s->GetStartPoint().x << ' ' << s->GetStartPoint().y << ' ' << s->GetEndPoint().x << ' '
        << s->GetEndPoint().y;
  } else if (auto* c = dynamic_cast<CCircular*>(line)) {
    // A full circle has no start or sweep of its own here, so it is sampled from angle 0 through a
    // whole turn.
    auto* arc = dynamic_cast<CArc*>(line);
    const double start = arc ? arc->StartAngle : 0.0, sweep = arc ? arc->DeltaAngle : kTwoPi;
    // Rounded rather than truncated, since a quotient just under a whole number would lose a step.
    // A sweep of kPi / 4 gives 90 steps and a full circle 720.
    const int n = static_cast<int>(std::lround(sweep / (kPi / 360.0)));
    // Both ends are included, so n steps write n + 1 points and a circle's last point falls on its
    // first.
    for (int i = 0; i <= n; ++i) {
      const double a = start + sweep * i / n;
      out << ' ' << c->PositionX + c->Radius * std::cos(a) << ' ' << c->PositionY + c->Radius * std::sin(a);
    }
  }
  out << '\n';
}

// Leaves the row open: the caller writes the line end, and can put fields of its own in front of
// the points.
void WritePolygon(std::ostream& out, const char* tag, CPolygon* p) {
  out << tag;
  for (int i = 0; i < p->PointCount; ++i) out << ' ' << p->Points[i].x << ' ' << p->Points[i].y;
}

// Runs the script on the text and returns what it prints. Failures come back through the same
// string: it is empty if no directory could be made, and starts with "failed: " if the script ends
// with a nonzero status. Either way the caller's first tag check fails.
std::string RunShapely(const std::string& text) {
  char dir[] = "/tmp/tess-shapely-XXXXXX";
  if (mkdtemp(dir) == nullptr) return "";
  const std::string input = std::string(dir) + "/input.txt";
  // The temporary stream is destroyed at the end of this statement, which writes the file out
  // before the command starts.
  std::ofstream(input) << text;
  const std::string command =
      "/usr/bin/python3 " TESS_SOURCE_DIR "/tests/drawing/shapely_positions_check.py " + input;
  std::string answer;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) answer += buffer;
    if (pclose(pipe) != 0) answer = "failed: " + answer;
  }
  std::remove(input.c_str());
  rmdir(dir);
  return answer;
}

}  // namespace

TEST(ShapelyPositions, PositionCodesAgree) {
  Shapes s;
  TestGroup square;
  square.Members = {s.Straight(0, 0, 10, 0), s.Straight(10, 0, 10, 10), s.Straight(10, 10, 0, 10),
                    s.Straight(0, 10, 0, 0)};
  TestGroup ell;  // concave
  ell.Members = {s.Straight(0, 0, 20, 0), s.Straight(20, 0, 20, 10), s.Straight(20, 10, 10, 10),
                 s.Straight(10, 10, 10, 20), s.Straight(10, 20, 0, 20), s.Straight(0, 20, 0, 0)};
  TestGroup rounded;
  rounded.Members = {s.Straight(0, 0, 40, 0), s.Straight(40, 0, 40, 20), s.Arc(30, 20, 10, 0, kPi / 2),
                     s.Straight(30, 30, 0, 30), s.Straight(0, 30, 0, 0)};
  // Each region is paired with lines inside it, outside it, along its border and across it. Some
  // are close calls: the arc of radius 7 about (5, 5) starts outside the square at (12, 5) and
  // ends just inside at about (9.95, 9.95).
  struct Table {
    TestGroup* region;
    std::vector<CGraphic*> lines;
  } tables[] = {
      {&square,
       {s.Straight(2, 2, 8, 3), s.Circle(5, 5, 3), s.Straight(2, 0, 8, 0), s.Straight(5, 10, 15, 10),
        s.Straight(5, 5, 15, 5), s.Straight(-5, 5, 15, 5), s.Circle(10, 10, 2), s.Straight(10, 10, 15, 15),
        s.Circle(12, 5, 2), s.Straight(20, 20, 30, 30), s.Circle(5, 5, 20), s.Arc(5, 5, 7, 0, kPi / 4)}},
      {&ell,
       {s.Straight(5, 15, 15, 15), s.Straight(15, 5, 15, 15), s.Straight(12, 15, 18, 15), s.Straight(-5, 5, 25, 5),
        s.Straight(12, 10, 18, 10), s.Circle(5, 5, 3), s.Circle(10, 10, 3), s.Straight(-5, 15, 25, 15)}},
      {&rounded,
       {s.Straight(35, 25, 45, 35), s.Straight(39, 29, 45, 35), s.Straight(10, 10, 20, 20), s.Circle(20, 15, 5),
        s.Circle(40, 15, 2), s.Straight(-10, 10, 50, 10)}},
  };
  std::ostringstream input;
  input.precision(10);
  for (const Table& t : tables) {
    WritePolygon(input, "R", t.region->GetPolygon());
    input << '\n';
    for (CGraphic* line : t.lines) WriteLine(input, line);
  }
  // Replies carry no line number, so the loops below must visit regions and lines in the order
  // they were written.
  std::istringstream answer(RunShapely(input.str()));
  int row = 0;
  for (const Table& t : tables) {
    for (CGraphic* line : t.lines) {
      std::string tag;
      // The script's -1 marks a case it won't classify, and the check below reports it as a fault
      // in the table instead of a plain mismatch.
      int expected = -2;
      answer >> tag >> expected;
      ASSERT_EQ(tag, "C") << "row " << row;
      EXPECT_NE(expected, -1) << "row " << row << ": not a clean case";
      EXPECT_EQ(PrimitivePositionToRegion(line, t.region), expected) << "row " << row << " (" << line->ClassName() << ")";
      ++row;
    }
  }
}

TEST(ShapelyPositions, NestingAgrees) {
  RegisterDrawingClasses();
  CMachineDrawingContainer view(nullptr);
  // The index in this list is an outline's identity: rows are written in this order and the script
  // names an outer region by its index. Both helpers below append to it, so the order of their
  // calls sets the numbering.
  std::vector<CDrawingPrim*> regions;
  auto rect = [&](double x0, double y0, double x1, double y1) {
    CGroup* g = view.AddRectangle(true, false, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    g->SetLineMachineTool(3);
    regions.push_back(g);
  };
  auto circle = [&](double cx, double cy, double r) { regions.push_back(view.AddCircleForMachine(3, true, cx, cy, r)); };
  rect(0, 0, 200, 100);       // plate
  rect(0, 0, 30, 30);         // touches the plate from inside
  circle(60, 20, 20);         // rests on the bottom edge
  rect(100, 20, 160, 80);     // pocket
  circle(130, 50, 10);        // island in the pocket
  circle(130, 50, 4);         // hole in the island
  rect(160, 20, 190, 50);     // shares an edge with the pocket, inside the plate
  rect(250, 0, 300, 50);      // a second part
  circle(275, 25, 5);
  rect(190, 60, 220, 90);     // sticks out of the plate

  std::ostringstream input;
  input.precision(10);
  for (CDrawingPrim* r : regions) {
    auto* c = dynamic_cast<CCircle*>(r);
    // The number in front of the points depends only on whether the item is a circle.
    input << "N " << (c ? 0.02 : 0.08) << ' ';
    WritePolygon(input, "", r->GetPolygon());
    input << '\n';
  }
  std::istringstream answer(RunShapely(input.str()));
  for (std::size_t i = 0; i < regions.size(); ++i) {
    std::string tag;
    int outer = -2;
    answer >> tag >> outer;
    ASSERT_EQ(tag, "O") << i;
    CDrawingPrim* ours = view.GetOuterRegionOf(regions[i]);
    // A negative reply means that nothing encloses the outline, which we answer with null.
    // Otherwise it is an index into regions: for the island at index 4, a reply of 3 stands for
    // the pocket.
    EXPECT_EQ(ours, outer < 0 ? nullptr : regions[static_cast<std::size_t>(outer)]) << "outline " << i;
  }
}
