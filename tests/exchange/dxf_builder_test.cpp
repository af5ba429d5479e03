// What hand-written DXF drawings become: bulges as arcs, object coordinates with the extrusion
// (0, 0, -1) mirrored, units, block insertions as groups, splines, ellipses and texts; and the
// drawings refused (a block inserting itself, nesting too deep, too many items, too far out,
// falling knots).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "drawing/stroke_font.h"
#include "exchange/dxf_builder.h"
#include "exchange/dxf_texts.h"
#include "support/dxf_fixtures.h"

using dxf_test::Entities;
using dxf_test::Lines;

namespace {

// Runs the whole path from file text to drawing: ReadDxf parses, BuildDxfDrawing converts with the
// given scale. Nothing is caught here, so an EDxfError from either step reaches the test.
TImportedDrawing Build(const std::string& file, double scale = 1.0, bool texts = true) {
  TDxfBuildOptions options;
  options.Scale = scale;
  options.ImportTexts = texts;
  return BuildDxfDrawing(ReadDxf(file), options);
}

// Seventeen significant digits bring a double back unchanged when it is read again, which the
// checks at 1e-9 and 1e-12 rely on. The longest result takes about 24 characters, well inside the
// buffer.
std::string Num(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

// A BLOCKS section of the blocks' texts (each from "0 BLOCK" to its entities).
std::string Blocks(const std::vector<std::string>& blocks) {
  // Each block gets its ENDBLK here, so a text passed in must not end with one of its own.
  std::string text = Lines({"0", "SECTION", "2", "BLOCKS"});
  for (const std::string& b : blocks) text += b + Lines({"0", "ENDBLK"});
  return text + Lines({"0", "ENDSEC"});
}

// The base point is (0, 0), so a point of the block lands at the insertion point plus its own
// scaled and turned coordinates, with no further offset.
std::string Block(const std::string& name, const std::string& entities) {
  return Lines({"0", "BLOCK", "2", name, "70", "0", "10", "0", "20", "0"}) + entities;
}

std::string LineEntity(double x0, double y0, double x1, double y1) {
  return Lines({"0", "LINE", "10", Num(x0), "20", Num(y0), "11", Num(x1), "21", Num(y1)});
}

// One scale goes to both x (41) and y (42), so circles stay circles; tests that stretch or mirror
// write their INSERT by hand. Rotation is in degrees. The spacings, 10 between columns and 20
// between rows, are written even for a single copy, where they have no effect.
std::string InsertEntity(const std::string& block, double x, double y, double scale = 1.0, double rotation = 0.0,
                         int columns = 1, int rows = 1) {
  return Lines({"0", "INSERT", "2", block, "10", Num(x), "20", Num(y), "41", Num(scale), "42", Num(scale), "50",
                Num(rotation), "70", std::to_string(columns), "71", std::to_string(rows), "44", "10", "45", "20"});
}

void ExpectPoint(const T2DPoint& p, double x, double y, double tolerance = 1e-9) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
}

// Bernstein form of a cubic, with t from 0 at P[0] to 1 at P[3]. All four points of the shape must
// be set, so it is for Bezier shapes only.
T2DPoint BezierPoint(const TImportShape& s, double t) {
  const double r = 1.0 - t;
  return T2DPoint{r * r * r * s.P[0].x + 3 * r * r * t * s.P[1].x + 3 * r * t * t * s.P[2].x + t * t * t * s.P[3].x,
                  r * r * r * s.P[0].y + 3 * r * r * t * s.P[1].y + 3 * r * t * t * s.P[2].y + t * t * t * s.P[3].y};
}

// A point of a B-spline by de Boor's algorithm, as the textbook writes it (weights optional).
T2DPoint DeBoor(int p, const std::vector<double>& U, const std::vector<T2DPoint>& P, const std::vector<double>& W, double u) {
  const int n = static_cast<int>(P.size()) - 1;
  // Finds the knot span that holds u, stopping at n so that the end of the domain still falls in
  // the last span. With the knots 0 0 0 0 1 2 3 3 3 3 (p = 3, n = 5), u = 1.5 gives k = 4 and u =
  // 3 gives k = 5.
  int k = p;
  while (k < n && U[static_cast<std::size_t>(k + 1)] <= u) ++k;
  std::vector<double> x(static_cast<std::size_t>(p + 1)), y(x), w(x);
  // Loads the p + 1 control points that act on span k, multiplied by their weights. The blending
  // below then works alike for plain and rational curves, and the division at the end undoes the
  // weights.
  for (int j = 0; j <= p; ++j) {
    const double wj = W.empty() ? 1.0 : W[static_cast<std::size_t>(j + k - p)];
    x[static_cast<std::size_t>(j)] = P[static_cast<std::size_t>(j + k - p)].x * wj;
    y[static_cast<std::size_t>(j)] = P[static_cast<std::size_t>(j + k - p)].y * wj;
    w[static_cast<std::size_t>(j)] = wj;
  }
  // Within a round j falls, because entry i is made from entry i - 1 of the round before; rising j
  // would read values already overwritten.
  for (int r = 1; r <= p; ++r)
    for (int j = p; j >= r; --j) {
      // The denominator spans at least U[k] to U[k + 1], so it is above zero as long as the knots
      // never fall and span k is not empty.
      const double a = (u - U[static_cast<std::size_t>(j + k - p)]) /
                       (U[static_cast<std::size_t>(j + 1 + k - r)] - U[static_cast<std::size_t>(j + k - p)]);
      const std::size_t i = static_cast<std::size_t>(j);
      x[i] = (1 - a) * x[i - 1] + a * x[i];
      y[i] = (1 - a) * y[i - 1] + a * y[i];
      w[i] = (1 - a) * w[i - 1] + a * w[i];
    }
  const std::size_t last = static_cast<std::size_t>(p);
  // Without weights w stays 1 and the division changes nothing.
  return T2DPoint{x[last] / w[last], y[last] / w[last]};
}

// The largest distance of the Bezier pieces (sampled) from the curve (sampled densely, the
// nearest sample refined by halving the step around it).
double Deviation(const std::vector<TImportShape>& shapes, const std::function<T2DPoint(double)>& curve, double t0, double t1) {
  constexpr int kDense = 4000;
  std::vector<T2DPoint> dense;
  for (int i = 0; i <= kDense; ++i) dense.push_back(curve(t0 + (t1 - t0) * i / kDense));
  double worst = 0.0;
  for (const TImportShape& s : shapes)
    for (int k = 0; k <= 20; ++k) {
      const T2DPoint q = s.Kind == TImportShapeKind::Bezier ? BezierPoint(s, k / 20.0)
                                                           : T2DPoint{s.P[0].x + (s.P[1].x - s.P[0].x) * k / 20.0,
                                                                      s.P[0].y + (s.P[1].y - s.P[0].y) * k / 20.0};
      // A scan over all the samples finds the right stretch of the curve even where it passes near
      // itself; the halving below then only has to search locally.
      int best = 0;
      for (int i = 1; i <= kDense; ++i)
        if (std::hypot(dense[i].x - q.x, dense[i].y - q.y) < std::hypot(dense[best].x - q.x, dense[best].y - q.y)) best = i;
      // The search starts from the nearest sample with a step of one sample spacing.
      double t = t0 + (t1 - t0) * best / kDense, step = (t1 - t0) / kDense;
      double d = std::hypot(dense[best].x - q.x, dense[best].y - q.y);
      // Each round tries one step to either side of the t it began with, keeps what is nearer and
      // halves the step. After 60 rounds the step is negligible, so the sample spacing no longer
      // shows in the result.
      for (int it = 0; it < 60; ++it) {
        for (double c : {t - step, t + step}) {
          // Parameters outside the range are passed over: the curve need not be defined there, and
          // a spline evaluated beyond its knots would give a false distance.
          if (c < t0 || c > t1) continue;
          const T2DPoint p = curve(c);
          const double dc = std::hypot(p.x - q.x, p.y - q.y);
          if (dc < d) d = dc, t = c;
        }
        step /= 2.0;
      }
      worst = std::max(worst, d);
    }
  return worst;
}

// A bulge is the tangent of a quarter of the arc's angle and belongs to the segment that leaves
// its vertex: 1 gives 4 * atan(1) = pi, a half circle, and a positive sign turns
// counter-clockwise.
TEST(DxfBuilder, BulgesBecomeArcsAndTheClosedFlagClosesThePolyline) {
  // A slot 20 long and 10 wide: two straights and two half circles.
  const TImportedDrawing d = Build(Entities(Lines({"0", "LWPOLYLINE", "90", "4", "70", "1", "10", "0", "20", "0", "10",
                                                   "20", "20", "0", "42", "1", "10", "20", "20", "10", "10", "0", "20",
                                                   "10", "42", "1"})));
  ASSERT_EQ(d.Shapes.size(), 4u);
  EXPECT_EQ(d.Shapes[0].Kind, TImportShapeKind::Straight);
  const TImportShape& right = d.Shapes[1];
  ASSERT_EQ(right.Kind, TImportShapeKind::Arc);
  // The chord from (20, 0) to (20, 10) is the diameter, so the centre is its middle and the radius
  // 5. The start (20, 0) lies straight below the centre, hence the angle 1.5 pi.
  ExpectPoint(right.P[0], 20, 5);
  EXPECT_NEAR(right.Radius, 5, 1e-12);
  EXPECT_NEAR(right.Start, 1.5 * M_PI, 1e-12);
  EXPECT_NEAR(right.Sweep, M_PI, 1e-12);
  EXPECT_EQ(d.Shapes[2].Kind, TImportShapeKind::Straight);
  ExpectPoint(d.Shapes[2].P[0], 20, 10);
  // The closing segment carries the last vertex's bulge.
  const TImportShape& left = d.Shapes[3];
  ASSERT_EQ(left.Kind, TImportShapeKind::Arc);
  ExpectPoint(left.P[0], 0, 5);
  // The closing segment runs from (0, 10) to (0, 0), so the arc starts straight above its centre
  // (0, 5).
  EXPECT_NEAR(left.Start, 0.5 * M_PI, 1e-12);
  EXPECT_NEAR(left.Sweep, M_PI, 1e-12);
  // A clockwise bulge (negative) of a quarter turn: the arc runs counter-clockwise from the end.
  const TImportedDrawing cw = Build(Entities(Lines({"0", "LWPOLYLINE", "90", "2", "10", "10", "20", "0", "42",
                                                    Num(-std::tan(M_PI / 8)), "10", "0", "20", "10"})));
  ASSERT_EQ(cw.Shapes.size(), 1u);
  // Bulge -tan(pi / 8) is a quarter turn clockwise from (10, 0) to (0, 10). Circles of radius 10
  // through both points have their centres at (0, 0) or (10, 10); the clockwise turn picks (10,
  // 10). Without the closed flag two vertices give one segment.
  ExpectPoint(cw.Shapes[0].P[0], 10, 10);
  ExpectPoint(ArcStartPoint(cw.Shapes[0]), 0, 10);
  ExpectPoint(ArcEndPoint(cw.Shapes[0]), 10, 0);
}

TEST(DxfBuilder, TheExtrusionDownwardsMirrorsAndZIsDropped) {
  const TImportedDrawing d = Build(Entities(
      Lines({"0", "CIRCLE", "10", "10", "20", "5", "30", "3", "40", "2", "210", "0", "220", "0", "230", "-1",
             "0", "ARC", "10", "10", "20", "0", "40", "5", "50", "0", "51", "90", "210", "0", "220", "0", "230", "-1",
             "0", "LINE", "10", "1", "20", "2", "30", "50", "11", "3", "21", "4", "31", "-7",
             "0", "LWPOLYLINE", "90", "2", "38", "4", "210", "0", "220", "0", "230", "-1", "10", "0", "20", "0", "42",
             "1", "10", "10", "20", "0"})));
  ASSERT_EQ(d.Shapes.size(), 4u);
  EXPECT_EQ(d.Shapes[0].Kind, TImportShapeKind::Circle);
  // With the extrusion (0, 0, -1) the object's x axis points to -x in the plan while y stays, so
  // the centre (10, 5) becomes (-10, 5). The elevation 3 is dropped.
  ExpectPoint(d.Shapes[0].P[0], -10, 5);
  const TImportShape& arc = d.Shapes[1];
  ASSERT_EQ(arc.Kind, TImportShapeKind::Arc);
  // The quarter from (15, 0) to (10, 5) seen from below: from (-10, 5) on to (-15, 0).
  ExpectPoint(ArcStartPoint(arc), -10, 5);
  ExpectPoint(ArcEndPoint(arc), -15, 0);
  // Mirroring reverses the direction of turn, so start and end change places and the sweep stays
  // positive.
  EXPECT_NEAR(arc.Sweep, M_PI / 2, 1e-12);
  // The LINE carries no extrusion, so its points stay as written apart from the heights 50 and -7.
  ExpectPoint(d.Shapes[2].P[0], 1, 2);
  ExpectPoint(d.Shapes[2].P[1], 3, 4);
  // The half circle bulging to the right of (0,0)->(10,0) in object coordinates lies above the
  // mirrored chord from (0,0) to (-10,0).
  const TImportShape& half = d.Shapes[3];
  ExpectPoint(half.P[0], -5, 0);
  // The point halfway along the sweep shows which side of the chord the arc lies on, which centre
  // and radius cannot tell. In object coordinates bulge 1 runs from (0, 0) to (10, 0) through (5,
  // -5); negating x gives (-5, -5).
  const T2DPoint top{half.P[0].x + 5 * std::cos(half.Start + half.Sweep / 2), half.P[0].y + 5 * std::sin(half.Start + half.Sweep / 2)};
  ExpectPoint(top, -5, -5);
}

// The blocks are inserted as "bolt", "BOLT" and "Bolt", so names must match whatever their case.
TEST(DxfBuilder, InsertionsBecomeGroupsScaledTurnedRepeatedAndNested) {
  const std::string blocks =
      Blocks({Block("BOLT", Lines({"0", "CIRCLE", "10", "0", "20", "0", "40", "5"}) + LineEntity(0, 0, 10, 0)),
              Block("PAIR", InsertEntity("bolt", 0, 0) + InsertEntity("BOLT", 30, 0) + LineEntity(0, -10, 30, -10))});
  {
    const TImportedDrawing d = Build(blocks + Entities(InsertEntity("Bolt", 100, 50, 2, 30)));
    ASSERT_EQ(d.Shapes.size(), 2u);
    ASSERT_EQ(d.Groups.size(), 1u);
    EXPECT_EQ(d.Shapes[0].Group, 0);
    EXPECT_EQ(d.Shapes[0].Kind, TImportShapeKind::Circle);
    ExpectPoint(d.Shapes[0].P[0], 100, 50);
    EXPECT_NEAR(d.Shapes[0].Radius, 10, 1e-12);
    // The line's end (10, 0) is scaled to (20, 0), then turned by 30 degrees, then moved by (100,
    // 50), landing near (117.32, 60).
    ExpectPoint(d.Shapes[1].P[1], 100 + 20 * std::cos(M_PI / 6), 50 + 20 * std::sin(M_PI / 6));
  }
  {
    // Three columns 10 apart by two rows 20 apart: six groups, each of its own place.
    const TImportedDrawing d = Build(blocks + Entities(InsertEntity("BOLT", 0, 0, 1, 0, 3, 2)));
    ASSERT_EQ(d.Groups.size(), 6u);
    ASSERT_EQ(d.Shapes.size(), 12u);
    // Each copy makes a circle and a line, so shape 10 is the circle of the sixth copy: third
    // column and second row, at (2 * 10, 1 * 20).
    ExpectPoint(d.Shapes[10].P[0], 20, 20);
    EXPECT_EQ(d.Shapes[10].Group, 5);
  }
  {
    // The pair's group holds the line and the two bolts' groups.
    const TImportedDrawing d = Build(blocks + Entities(InsertEntity("PAIR", 0, 0)));
    ASSERT_EQ(d.Groups.size(), 3u);
    // The pair's own group comes before the groups inside it, so a parent's index is lower than
    // its children's; -1 marks a group at the top.
    EXPECT_EQ(d.Groups[0].Parent, -1);
    EXPECT_EQ(d.Groups[1].Parent, 0);
    EXPECT_EQ(d.Groups[2].Parent, 0);
    ASSERT_EQ(d.Shapes.size(), 5u);
    // Shapes follow the order of the block's entities: circle and line of the first bolt (0, 1),
    // the same of the second (2, 3), then the pair's own line (4), which belongs to the outer
    // group directly.
    EXPECT_EQ(d.Shapes[4].Group, 0);
    ExpectPoint(d.Shapes[2].P[0], 30, 0);
  }
  {
    // Mirrored in x: the arc keeps its points, turned round.
    const std::string arc = Blocks({Block("ARC", Lines({"0", "ARC", "10", "0", "20", "0", "40", "5", "50", "0", "51", "90"}))});
    const TImportedDrawing d = Build(arc + Entities(Lines({"0", "INSERT", "2", "ARC", "10", "0", "20", "0", "41", "-1"})));
    ASSERT_EQ(d.Shapes.size(), 1u);
    // The quarter from (5, 0) to (0, 5) is mirrored to run from (-5, 0) to (0, 5), which is
    // clockwise. Arcs are held counter-clockwise, so it now starts at (0, 5).
    ExpectPoint(ArcStartPoint(d.Shapes[0]), 0, 5);
    ExpectPoint(ArcEndPoint(d.Shapes[0]), -5, 0);
  }
}

TEST(DxfBuilder, AStretchedCircleBecomesAnEllipseWithinTheTolerance) {
  const std::string blocks = Blocks({Block("C", Lines({"0", "CIRCLE", "10", "0", "20", "0", "40", "10"}))});
  const TImportedDrawing d =
      Build(blocks + Entities(Lines({"0", "INSERT", "2", "C", "10", "0", "20", "0", "41", "3", "42", "1"})));
  // Also keeps the deviation below from passing on an empty list, for which it would be 0.
  ASSERT_GE(d.Shapes.size(), 4u);
  for (const TImportShape& s : d.Shapes) EXPECT_EQ(s.Kind, TImportShapeKind::Bezier);
  // The circle of radius 10 is stretched by 3 in x only, giving half axes 30 and 10.
  EXPECT_LT(Deviation(d.Shapes, [](double t) { return T2DPoint{30 * std::cos(t), 10 * std::sin(t)}; }, 0, 2 * M_PI), 0.001);
}

TEST(DxfBuilder, SplinesAreExactCubicsUpToDegreeThreeElseWithinTheTolerance) {
  struct TCase {
    const char* Name;
    int Degree;
    // There must be points + degree + 1 knots: the three cubics have 6 + 3 + 1 = 10.
    std::vector<double> Knots;
    std::vector<T2DPoint> Points;
    // Empty for a curve without weights; otherwise one per control point.
    std::vector<double> Weights;
    double Tolerance;  // 0: exact
  } cases[] = {
      {"one cubic", 3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0}, {10, 20}, {30, 20}, {40, 0}}, {}, 0},
      {"three cubics", 3, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, {{0, 0}, {10, 20}, {30, 20}, {40, 0}, {60, -10}, {80, 5}}, {}, 0},
      {"a closed periodic cubic", 3, {-3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}}, {}, 0},
      {"quadratics", 2, {0, 0, 0, 0.5, 1, 1, 1}, {{0, 0}, {10, 30}, {20, 0}, {40, 10}}, {}, 0},
      {"a rational quarter of a circle", 2, {0, 0, 0, 1, 1, 1}, {{100, 0}, {100, 100}, {0, 100}}, {1, M_SQRT1_2, 1}, 0.001},
      {"degree five", 5, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}, {{0, 0}, {10, 40}, {30, -40}, {50, 40}, {70, -40}, {80, 0}}, {}, 0.001},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The flags are a sum of bits: 8 for planar, plus 4 for rational when weights follow, making
    // 12.
    std::string entity = Lines({"0", "SPLINE", "70", c.Weights.empty() ? "8" : "12", "71", std::to_string(c.Degree)});
    for (double k : c.Knots) entity += Lines({"40", Num(k)});
    for (double w : c.Weights) entity += Lines({"41", Num(w)});
    for (const T2DPoint& p : c.Points) entity += Lines({"10", Num(p.x), "20", Num(p.y), "30", "0"});
    const TImportedDrawing d = Build(Entities(entity));
    ASSERT_FALSE(d.Shapes.empty());
    const int p = c.Degree;
    // The curve is defined from knot p to the knot whose index is the number of points. For the
    // periodic case these are knots 3 and 7, so it runs from 0 to 4 and the knots outside only
    // shape the ends.
    const double u0 = c.Knots[static_cast<std::size_t>(p)], u1 = c.Knots[c.Points.size()];
    auto curve = [&](double u) { return DeBoor(p, c.Knots, c.Points, c.Weights, u); };
    if (c.Tolerance == 0.0) {
      // Each piece lies on the curve at every parameter of its span (knot spans in order).
      std::vector<double> breaks;
      // Repeated knots bound empty spans and make no piece, so only distinct knots inside the
      // domain count: the three cubics give 0, 1, 2, 3 and thus three pieces.
      for (double k : c.Knots)
        if (k >= u0 && k <= u1 && (breaks.empty() || k > breaks.back())) breaks.push_back(k);
      ASSERT_EQ(d.Shapes.size(), breaks.size() - 1);
      for (std::size_t i = 0; i < d.Shapes.size(); ++i)
        for (int k = 0; k <= 10; ++k) {
          const double t = k / 10.0;
          // The same share of the span is compared on both sides, not the nearest point, so a
          // piece with the right outline but another speed along it would fail. Quadratics pass
          // too, since raising them to cubics keeps the parameter.
          const T2DPoint expected = curve(breaks[i] + t * (breaks[i + 1] - breaks[i]));
          const T2DPoint got = BezierPoint(d.Shapes[i], t);
          EXPECT_NEAR(got.x, expected.x, 1e-9);
          EXPECT_NEAR(got.y, expected.y, 1e-9);
        }
    } else {
      // A polynomial cubic can match neither a circle's arc nor degree five in general, so here
      // only the distance to the curve counts.
      EXPECT_LT(Deviation(d.Shapes, curve, u0, u1), c.Tolerance);
    }
  }
  // Degree one: straights.
  const TImportedDrawing lines = Build(Entities(Lines({"0", "SPLINE", "71", "1", "40", "0", "40", "0", "40", "1", "40",
                                                       "2", "40", "2", "10", "0", "20", "0", "10", "5", "20", "5", "10",
                                                       "10", "20", "0"})));
  // A spline of degree one is its control polygon: three points give two straights, joined at (5,
  // 5).
  ASSERT_EQ(lines.Shapes.size(), 2u);
  EXPECT_EQ(lines.Shapes[0].Kind, TImportShapeKind::Straight);
  ExpectPoint(lines.Shapes[1].P[1], 10, 0);
}

TEST(DxfBuilder, EllipsesAreSplinesWithinTheTolerance) {
  // Half an ellipse 50 by 25 turned by 30 degrees, and a full one seen from below.
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  // Codes 11 and 21 give the end of the major axis relative to the centre, 40 the ratio of minor
  // to major, and 41 and 42 the parameter range in radians, which is not the angle seen from the
  // centre.
  const TImportedDrawing half = Build(Entities(Lines({"0", "ELLIPSE", "10", "5", "20", "5", "11", Num(50 * c), "21",
                                                      Num(50 * s), "40", "0.5", "41", "0", "42", Num(M_PI)})));
  EXPECT_LT(Deviation(half.Shapes,
                      [&](double t) {
                        // The minor axis is the major one turned by 90 degrees and multiplied by
                        // 0.5, which is (-25 * s, 25 * c).
                        return T2DPoint{5 + 50 * c * std::cos(t) - 25 * s * std::sin(t), 5 + 50 * s * std::cos(t) + 25 * c * std::sin(t)};
                      },
                      0, M_PI),
            0.001);
  // The pieces follow the ellipse in order, so the outer ends of the first and last are its points
  // at parameters 0 and pi.
  ExpectPoint(half.Shapes.front().P[0], 5 + 50 * c, 5 + 50 * s);
  ExpectPoint(half.Shapes.back().P[3], 5 - 50 * c, 5 - 50 * s);
  // Centre and major axis are in world coordinates and are not mirrored; the extrusion decides the
  // side of the minor axis. (0, 0, -1) crossed with (0, 40, 0), times 0.25, is (10, 0), where the
  // quarter ends. Seen from above it would end at (-10, 0).
  const TImportedDrawing below = Build(Entities(Lines({"0", "ELLIPSE", "10", "0", "20", "0", "11", "0", "21", "40", "40",
                                                       "0.25", "41", "0", "42", Num(M_PI / 2), "230", "-1"})));
  // From the end of the major axis on, the minor axis points to +x when seen from below.
  ExpectPoint(below.Shapes.back().P[3], 10, 0);
}

TEST(DxfBuilder, TextsBecomeStrokeTextsOrAreLeftOut) {
  // The font table has to be ready before text is measured, as the width of "Centre" is further
  // down.
  InitStrokeFontTable();
  const std::string file =
      Entities(Lines({"0", "TEXT", "10", "1", "20", "2", "40", "3.5", "1", "%%d60 \\U+00B1 %%p", "50", "90",
                      "0", "TEXT", "10", "0", "20", "0", "11", "50", "21", "10", "40", "2", "1", "Centre", "72", "1",
                      "0", "MTEXT", "10", "0", "20", "10", "40", "2", "71", "1", "1", "{\\fArial|b1;Line} one\\PLine two",
                      "0", "TEXT", "10", "0", "20", "0", "40", "5", "1", "Below", "230", "-1"}));
  const TImportedDrawing d = Build(file);
  // Four entities make five texts, because the MTEXT gives one for each of its lines.
  ASSERT_EQ(d.Texts.size(), 5u);
  // The stroke font has no degree or plus-minus sign: they are spelled out.
  EXPECT_EQ(d.Texts[0].Text, "deg60 +/- +/-");
  // Counts texts, not letters: three signs were replaced, but all in the first text.
  EXPECT_EQ(d.TextsReplaced, 1);
  ExpectPoint(d.Texts[0].Position, 1, 2);
  EXPECT_NEAR(d.Texts[0].Angle, M_PI / 2, 1e-12);
  EXPECT_NEAR(d.Texts[0].Height, 3.5, 1e-12);
  EXPECT_FALSE(d.Texts[0].MirroredHorizontally);
  // Centred on its second point.
  ExpectPoint(d.Texts[1].Position, 50 - GetStrokeStringWidth(&RomanStrokeFont, 2, "Centre") / 2, 10);
  // The two lines of the multi-line text hang from the top left corner, as one group.
  EXPECT_EQ(d.Texts[2].Text, "Line one");
  EXPECT_EQ(d.Texts[3].Text, "Line two");
  // The corner is at y = 10 and the letters are 2 high, so the first baseline is at 8. The next is
  // 5/3 of the height lower, at about 4.67.
  ExpectPoint(d.Texts[2].Position, 0, 8);
  ExpectPoint(d.Texts[3].Position, 0, 8 - 2 * 5.0 / 3.0);
  ASSERT_EQ(d.Groups.size(), 1u);
  // A text also has an entry in Shapes. As this file holds nothing but texts, the indices of
  // Shapes and Texts agree.
  EXPECT_EQ(d.Shapes[2].Group, 0);
  EXPECT_EQ(d.Shapes[3].Group, 0);
  // Seen from below, the text reads mirrored, running to -x from where it starts.
  EXPECT_TRUE(d.Texts[4].MirroredHorizontally);
  // Comparing the cosine accepts 0 as well as a full turn. The mirroring is held in the flag, not
  // as an angle of 180 degrees.
  EXPECT_NEAR(std::cos(d.Texts[4].Angle), 1, 1e-12);

  const TImportedDrawing without = Build(file, 1.0, false);
  EXPECT_TRUE(without.Shapes.empty());
  // Left-out texts are counted by entity, so the two-line MTEXT counts once: 4 here against 5
  // texts above.
  EXPECT_EQ(without.TextsLeftOut, 4);
}

// Drawings of R2018 and later append an embedded object to a multi-line text (its column setup)
// and to an attribute, after their own groups: it repeats codes 10, 11, 40, 71 and others with
// meanings of its own. The text stays where, as tall and as attached as its own groups say, and
// the entity after it is read as usual.
TEST(DxfBuilder, AnEmbeddedObjectLeavesTheTextAsItsOwnGroupsSayIt) {
  const std::string file =
      dxf_test::Header(4, "AC1032") +
      Entities(Lines({"0", "MTEXT", "5", "2F", "100", "AcDbEntity", "8", "0", "100", "AcDbMText",
                      "10", "100", "20", "50", "30", "0", "40", "2.5", "41", "30", "71", "7", "72", "5",
                      "1", "Words as written",
                      "101", "Embedded Object", "70", "1", "10", "1", "20", "0", "30", "0", "11", "100", "21", "50",
                      "31", "0", "40", "30", "41", "0", "42", "65", "43", "20", "71", "2", "72", "2", "44", "30",
                      "45", "5", "73", "0", "74", "0", "46", "20", "46", "0",
                      "1001", "ACAD", "1000", "ACAD_MTEXT_TEXT_BORDERS_BEGIN", "1070", "80", "1000",
                      "ACAD_MTEXT_TEXT_BORDERS_END",
                      "0", "ATTRIB", "100", "AcDbText", "10", "20", "20", "10", "30", "0", "40", "3", "1", "Part 7",
                      "100", "AcDbAttribute", "2", "NAME", "70", "0", "280", "0",
                      "101", "Embedded Object", "10", "0", "20", "0", "11", "1", "21", "1", "40", "9", "41", "50",
                      "71", "5", "72", "1", "1", "Part 7\\Pbolted",
                      "0", "LINE", "10", "0", "20", "0", "11", "10", "21", "0"}));
  // The reader's result is checked before anything is built, so a failure shows which of the two
  // steps took a value from the embedded object.
  const TDxfDrawing read = ReadDxf(file);
  ASSERT_EQ(read.ModelSpace.size(), 3u);
  const TDxfEntity& mtext = read.ModelSpace[0];
  ASSERT_EQ(mtext.Kind, TDxfKind::MText);
  EXPECT_EQ(mtext.P0.x, 100.0);
  EXPECT_EQ(mtext.P0.y, 50.0);
  // For text entities Data is the index of the words and their settings in the drawing's Texts.
  const TDxfText& words = read.Texts[static_cast<std::size_t>(mtext.Data)];
  EXPECT_EQ(words.Height, 2.5);
  EXPECT_EQ(words.Attachment, 7);
  // The embedded object's 11 and 21 hold (100, 50). Taken as the MTEXT's direction, they would
  // turn the text by about 27 degrees.
  EXPECT_FALSE(words.HasDirection);
  EXPECT_EQ(words.Raw, "Words as written");
  const TDxfEntity& attrib = read.ModelSpace[1];
  ASSERT_EQ(attrib.Kind, TDxfKind::Attrib);
  const TDxfText& part = read.Texts[static_cast<std::size_t>(attrib.Data)];
  // The embedded object has a code 1 of its own, "Part 7\Pbolted", along with height 9, alignment
  // 1 and a second point; none of them may replace what the attribute said before it.
  EXPECT_EQ(part.Raw, "Part 7");
  EXPECT_EQ(part.Height, 3.0);
  EXPECT_EQ(part.HAlign, 0);
  EXPECT_FALSE(part.HasSecondPoint);
  // Skipping the embedded object must end at the next code 0, or this line would be lost.
  EXPECT_EQ(read.ModelSpace[2].Kind, TDxfKind::Line);

  // Attached at its bottom left, the one line stands on the insertion point.
  const TImportedDrawing d = Build(file);
  ASSERT_EQ(d.Texts.size(), 2u);
  EXPECT_EQ(d.Texts[0].Text, "Words as written");
  // Attachment 7 puts the baseline at the insertion point itself, while the embedded object's 2
  // would hang the text below it and centre it.
  ExpectPoint(d.Texts[0].Position, 100, 50);
  EXPECT_NEAR(d.Texts[0].Height, 2.5, 1e-12);
  EXPECT_NEAR(d.Texts[0].Angle, 0, 1e-12);
  EXPECT_EQ(d.Texts[1].Text, "Part 7");
  ExpectPoint(d.Texts[1].Position, 20, 10);
  EXPECT_NEAR(d.Texts[1].Height, 3, 1e-12);
  EXPECT_NEAR(d.Texts[1].Angle, 0, 1e-12);
  ASSERT_EQ(d.Shapes.size(), 3u);
  EXPECT_EQ(d.Shapes[2].Kind, TImportShapeKind::Straight);
}

TEST(DxfBuilder, ScalesByTheUnitsAndCountsWhatItLeavesOut) {
  const std::string blocks = Blocks({Block("H", Lines({"0", "HATCH", "0", "POINT", "10", "1", "20", "1"}))});
  const TImportedDrawing d =
      Build(blocks + Entities(LineEntity(0, 0, 1, 2) + Lines({"0", "HATCH", "0", "DIMENSION", "0", "HATCH"}) +
                              InsertEntity("H", 0, 0, 1, 0, 2) + InsertEntity("MISSING", 0, 0)),
            25.4);
  ASSERT_EQ(d.Shapes.size(), 1u);
  ExpectPoint(d.Shapes[0].P[1], 25.4, 50.8);
  // Each entity of the file that model space reaches counts once, however often it is inserted.
  EXPECT_EQ(d.Skipped, (std::map<std::string, std::int64_t>{{"HATCH", 3}, {"DIMENSION", 1}, {"POINT", 1}, {"INSERT", 1}}));
}

// What has no length in the plan is no item to make: each such entity the drawing reaches is
// named once among the skipped, and nothing else is.
TEST(DxfBuilder, EntitiesOfNoLengthAreLeftOutAndCounted) {
  // The block is inserted twice below, yet its line may count only once.
  const std::string blocks = Blocks({Block("Z", LineEntity(5, 5, 5, 5))});
  const TImportedDrawing d = Build(
      blocks + Entities(LineEntity(1, 1, 1, 1) + Lines({"0", "LINE", "10", "2", "20", "2", "30", "0", "11", "2", "21", "2",
                                                        "31", "7"}) +
                        LineEntity(0, 0, 1e-6, 0) + Lines({"0", "CIRCLE", "10", "0", "20", "0", "40", "0"}) +
                        Lines({"0", "ARC", "10", "0", "20", "0", "40", "0", "50", "0", "51", "90"}) +
                        Lines({"0", "ARC", "10", "0", "20", "0", "40", "3", "50", "30", "51", "30"}) +
                        Lines({"0", "ARC", "10", "0", "20", "0", "40", "3", "50", "30", "51", "60"}) +
                        InsertEntity("Z", 0, 0) + InsertEntity("Z", 10, 0)));
  // The three lines are the one at (1, 1), the one that rises from (2, 2, 0) to (2, 2, 7) and so
  // is a point in the plan, and the one in the block. The arcs are one of radius 0 and one from 30
  // to 30 degrees, which counts as empty and not as a full circle.
  EXPECT_EQ(d.Skipped, (std::map<std::string, std::int64_t>{
                           {"zero-length LINE", 3}, {"zero-length CIRCLE", 1}, {"zero-length ARC", 2}}));
  // The short line and the quarter arc are made.
  ASSERT_EQ(d.Shapes.size(), 2u);
  // A length of 1e-6 is still a length, so only true zeros are left out and not merely short
  // lines.
  EXPECT_EQ(d.Shapes[0].Kind, TImportShapeKind::Straight);
  EXPECT_EQ(d.Shapes[1].Kind, TImportShapeKind::Arc);
}

TEST(DxfBuilder, RefusesWhatTheDrawingCannotBe) {
  // A chain of blocks, each inserting the next: L1 inserts L2 ... the last holds a line.
  auto chain = [](int levels) {
    std::vector<std::string> blocks;
    for (int i = 1; i <= levels; ++i)
      blocks.push_back(Block("L" + std::to_string(i), i < levels ? InsertEntity("L" + std::to_string(i + 1), 1, 0)
                                                                 : LineEntity(0, 0, 1, 0) + LineEntity(0, 1, 1, 1)));
    return Blocks(blocks) + Entities(InsertEntity("L1", 0, 0));
  };
  // With 1000 lines in a block, 1000 columns reach exactly 1,000,000 items, which is accepted, and
  // 1001 give 1,001,000. The columns are 10 apart, so the copies stay far inside the size limit
  // and only the count can refuse them.
  std::string thousand;
  for (int i = 0; i < 1000; ++i) thousand += LineEntity(i, 0, i, 1);
  // Four points of degree one need 4 + 1 + 1 = 6 knots, and six are given, so the fall from 2 to 1
  // is the one thing to refuse.
  const std::string knots = Entities(Lines({"0", "SPLINE", "71", "1", "40", "0", "40", "0", "40", "2", "40", "1", "40",
                                            "3", "40", "3", "10", "0", "20", "0", "10", "1", "20", "1", "10", "2", "20",
                                            "0", "10", "3", "20", "3"}));
  // The size limit holds for each coordinate by itself: (1e6, -1e6) passes though it is farther
  // than 1e6 from the origin. It counts the full extent, so a circle at 999990 of radius 20
  // reaches 1,000,010 and is refused.
  struct TCase {
    const char* Name;
    std::string File;
    // The limit is checked in millimetres after scaling: 40000 inches pass as a bare number but
    // make 1,016,000 mm.
    double Scale;
    const char* Reason;  // null: accepted
  } cases[] = {
      {"a block inserting itself", Blocks({Block("SELF", InsertEntity("SELF", 1, 1))}) + Entities(InsertEntity("SELF", 0, 0)),
       1.0, "The block \"SELF\" inserts itself."},
      {"two blocks inserting each other",
       Blocks({Block("A", InsertEntity("B", 0, 0)), Block("B", InsertEntity("A", 0, 0))}) + Entities(InsertEntity("A", 0, 0)),
       1.0, "inserts itself."},
      {"sixteen levels of blocks", chain(16), 1.0, nullptr},
      {"seventeen levels of blocks", chain(17), 1.0, "The blocks are nested deeper than 16 levels."},
      {"a million lines", Blocks({Block("K", thousand)}) + Entities(InsertEntity("K", 0, 0, 1, 0, 1000, 1)), 1.0, nullptr},
      {"a million and a thousand lines", Blocks({Block("K", thousand)}) + Entities(InsertEntity("K", 0, 0, 1, 0, 1001, 1)),
       1.0, "The drawing holds more than 1,000,000 items."},
      {"a line to 1,000,000 mm", Entities(LineEntity(0, 0, 1e6, -1e6)), 1.0, nullptr},
      {"a line beyond 1,000,000 mm", Entities(LineEntity(0, 0, 1e6 + 0.01, 0)), 1.0,
       "The drawing reaches beyond 1,000,000 mm."},
      {"inches beyond 1,000,000 mm", Entities(LineEntity(0, 0, 40000, 0)), 25.4, "The drawing reaches beyond 1,000,000 mm."},
      {"a circle reaching beyond", Entities(Lines({"0", "CIRCLE", "10", "999990", "20", "0", "40", "20"})), 1.0,
       "The drawing reaches beyond 1,000,000 mm."},
      {"falling knots", knots, 1.0, "The spline's knots fall."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Reason == nullptr) {
      EXPECT_NO_THROW(Build(c.File, c.Scale));
      continue;
    }
    try {
      Build(c.File, c.Scale);
      // Reached only when nothing was thrown, which is a failure for a case with a reason.
      ADD_FAILURE() << "built";
    } catch (const EDxfError& e) {
      // A part of the message is enough, so the two blocks inserting each other need not fix which
      // of them is named.
      EXPECT_NE(e.Reason().find(c.Reason), std::string::npos) << e.Reason();
    }
  }
}

TEST(DxfTexts, DecodesControlCodesEscapesAndFormatting) {
  struct TCase {
    const char* Raw;
    // Tells how bytes above 127 are read: as UTF-8 if true, otherwise by the Windows code page
    // 1252, where 0x80 is the euro sign. A byte that is no valid UTF-8, such as a lone 0xB0, is
    // still read as a single-byte letter.
    bool Utf8;
    // Expected in UTF-8 whatever the input. \U+ takes exactly four hex digits, so the C after 00B0
    // stays a letter; %%u is dropped, %%% gives one percent sign, and a %% with nothing after it
    // stays.
    const char* Text;
  } texts[] = {
      {"%%d", false, "\u00B0"},
      {"20%%p0.1", false, "20\u00B10.1"},
      {"%%c12", false, "\u00D812"},
      {"%%uUnder%%u 100%%% and 100%", false, "Under 100% and 100%"},
      {"%%176", false, "\u00B0"},
      {"\\U+00B0C", false, "\u00B0C"},
      {"\\M+18140x", false, "x"},
      {"caf\xE9 \x80", false, "caf\u00E9 \u20AC"},
      {"caf\xC3\xA9", true, "caf\u00E9"},
      {"\xB0", true, "\u00B0"},
      {"ends in %%", false, "ends in %%"},
  };
  for (const TCase& c : texts) {
    SCOPED_TRACE(c.Raw);
    EXPECT_EQ(DecodeDxfText(c.Raw, c.Utf8), c.Text);
  }
  struct TMCase {
    const char* Raw;
    // Both \P and ^J start a new line. Formatting codes vanish up to their semicolon, while a
    // stacked fraction keeps its parts with a slash, so 1 followed by \S1^2; reads 11/2.
    std::vector<std::string> Lines;
  } mtexts[] = {
      {"{\\fArial|b1|i0|c0|p34;Bold} text", {"Bold text"}},
      {"A\\PB\\Pc", {"A", "B", "c"}},
      {"1\\S1^2;\" and \\S3/4;", {"11/2\" and 3/4"}},
      {"\\H2.5x;\\C1;\\W0.8;\\Q15;\\T1.1;\\A1;\\pxi-3;Big", {"Big"}},
      {"a\\\\b \\{c\\} \\Lunder\\l\\Oover\\o", {"a\\b {c} underover"}},
      {"x\\~y %%d \\U+2300", {"x y \u00B0 \u2300"}},
      {"one^Jtwo", {"one", "two"}},
  };
  for (const TMCase& c : mtexts) {
    SCOPED_TRACE(c.Raw);
    EXPECT_EQ(DecodeDxfMText(c.Raw, true), c.Lines);
  }
}

// The stroke font draws ASCII only: a text beyond it keeps its words in plain letters.
TEST(DxfTexts, LettersTheStrokeFontLacksAreWrittenPlainly) {
  struct TCase {
    const char* Text;
    // A letter without a plain spelling becomes one question mark, counted by character and not by
    // byte: the three Cyrillic letters take six bytes and give three marks. A UTF-8 sequence cut
    // short gives one as well.
    const char* Letters;
    bool Replaced;
  } cases[] = {
      {"HELLO 123", "HELLO 123", false},
      {"\u00C4\u00D6\u00DC \u00DF \u20AC", "AEOEUE ss EUR", true},
      // The umlauts as German writes them without dots; other marks simply go.
      {"\u00C4pfel \u00D6l \u00DCbung, K\u00E4se sch\u00F6n gr\u00FCn", "AEpfel OEl UEbung, Kaese schoen gruen", true},
      {"\u00C5 \u00C0 \u00D8 \u00D5 \u00DB \u00E5 \u00F8", "A A O O U a o", true},
      {"Stra\u00DFe, caf\u00E9, \u00C6sop, \u00F8l, na\u00EFve", "Strasse, cafe, AEsop, ol, naive", true},
      {"30\u00B0 \u00B10.1 \u00D76 \u2300 8", "30deg +/-0.1 x6 DIA 8", true},
      {"\u043C\u0438\u0440 \u6C34", "??? ?", true},
      {"broken \xC3", "broken ?", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // Starts as the opposite of what is expected, so the test fails if the function leaves the
    // flag unset, also when nothing was replaced.
    bool replaced = !c.Replaced;
    EXPECT_EQ(StrokeFontLetters(c.Text, replaced), c.Letters);
    EXPECT_EQ(replaced, c.Replaced);
  }
}

}  // namespace
