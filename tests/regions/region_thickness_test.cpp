// Region thickness: the narrowest width of rectangles, discs and concave outlines in either
// orientation, concave vertices and their neighbours, the largest inscribed circle with holes,
// regions that cannot be measured, the internal checks, and inscribed circles against
// shapely's polylabel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/fatal_check.h"
#include "drawing/region_fixture.h"
#include "geometry/polygon.h"
#include "regions/region_thickness.h"
#include "regions/voronoi.h"
#include "support/python_checker.h"

namespace {

using ::testing::StartsWith;

constexpr double kPi = 3.141592653589793;

// A closed outline of straights and arcs in outline order: the drawing group that is measured,
// and the same outline finely sampled for shapely.
class Outline {
public:
  Outline(RegionFixture& lines, double x, double y) : lines_(lines), at_{x, y} { dense_.push_back(at_); }

  Outline& Line(double x, double y) {
    members_.push_back(lines_.Straight(at_.x, at_.y, x, y));
    at_ = {x, y};
    dense_.push_back(at_);
    return *this;
  }
  // From the current point about (cx, cy), turning by sweep (negative: clockwise).
  Outline& Arc(double cx, double cy, double sweep) {
    const double r = std::hypot(at_.x - cx, at_.y - cy), a0 = std::atan2(at_.y - cy, at_.x - cx);
    members_.push_back(sweep > 0 ? lines_.Arc(cx, cy, r, a0, sweep) : lines_.Arc(cx, cy, r, a0 + sweep, -sweep));
    const int n = static_cast<int>(std::ceil(std::fabs(sweep) / (2 * kPi) * 180));
    for (int i = 1; i <= n; ++i) dense_.push_back({cx + r * std::cos(a0 + sweep * i / n), cy + r * std::sin(a0 + sweep * i / n)});
    at_ = dense_.back();
    minRadius_ = minRadius_ == 0 ? r : std::min(minRadius_, r);
    return *this;
  }
  CGroup* Group() {
    if (!group_) {
      group_ = std::make_unique<CGroup>(2100000, false, nullptr);
      for (CGraphic* m : members_) group_->InsertObj(m);
    }
    return group_.get();
  }
  // The sampled outline without its closing point.
  std::vector<T2DPoint> Dense() const { return {dense_.begin(), dense_.end() - 1}; }
  double MinRadius() const { return minRadius_; }

private:
  RegionFixture& lines_;
  T2DPoint at_;
  std::vector<CGraphic*> members_;
  std::vector<T2DPoint> dense_;
  double minRadius_ = 0.0;
  std::unique_ptr<CGroup> group_;
};

// A polygon with the given points and pointers to them, for the single steps.
struct PointOutline {
  explicit PointOutline(const std::vector<T2DCoordDef>& points) {
    polygon.SetPointCount(static_cast<std::int32_t>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) polygon.Points[i] = points[i];
    polygon.UpdateProperties();
    for (std::int32_t i = 0; i < polygon.PointCount; ++i) pointers.push_back(&polygon.Points[i]);
  }
  CPolygon polygon;
  std::vector<const T2DCoordDef*> pointers;
};

// A rectangle 4 x 2 has no concave vertex: the widest circle decides. Many vertices of the
// middle line have clearance 1; the place is the first of them in creation order, about the
// centre its clearance was found at.
TEST(RegionThickness, ARectangleMeasuresAtTheFirstWidestVertexMade) {
  RegionFixture f;
  CGroup* rectangle = f.Polygon({{0, 0}, {4, 0}, {4, 2}, {0, 2}});
  T2DCoordDef place{};
  ASSERT_EQ(CalcRegionThickness(rectangle, &place), 2.0);

  CPolygon polygon;
  std::vector<const T2DCoordDef*> points;
  ASSERT_TRUE(ConvertRegionToPolygon(rectangle, points, nullptr, polygon));
  CVoronoiDiagram diagram;
  CVoronoiDiagramCreator creator;
  creator.Build(points, &diagram, 0, 0, 4, 2);
  int widest = 0;
  const TVoronoiVertex* first = nullptr;
  T2DCoordDef firstAt{};
  for (const auto& v : diagram.Vertices) {
    T2DCoordDef at{};
    if (GetVertexClearance(*v, polygon, nullptr, &at) != 1.0) continue;
    ++widest;
    if (!first) {
      first = v;
      firstAt = at;
    }
  }
  EXPECT_GT(widest, 10);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(place.x, firstAt.x);
  EXPECT_EQ(place.y, firstAt.y);
}

TEST(RegionThickness, RectanglesMeasureTheirShortSideOnTheMiddleLine) {
  RegionFixture f;
  struct Case {
    double x0, y0, w, h;
  } cases[] = {{0, 0, 2, 4}, {-7, 12, 30, 5}};
  for (const Case& c : cases) {
    T2DCoordDef place{-1, -1};
    bool measured = false;
    const double width = CalcRegionThickness(
        f.Polygon({{c.x0, c.y0}, {c.x0 + c.w, c.y0}, {c.x0 + c.w, c.y0 + c.h}, {c.x0, c.y0 + c.h}}), &place, &measured);
    const double shortSide = std::min(c.w, c.h);
    EXPECT_TRUE(measured);
    EXPECT_NEAR(width, shortSide, 1e-5) << c.w << " x " << c.h;
    // A vertex of the middle line where the circle touches both long sides.
    if (c.w > c.h) {
      EXPECT_NEAR(place.y, c.y0 + c.h / 2, 1e-5);
      EXPECT_GE(place.x, c.x0 + shortSide / 2 - 1e-5);
      EXPECT_LE(place.x, c.x0 + c.w - shortSide / 2 + 1e-5);
    } else {
      EXPECT_NEAR(place.x, c.x0 + c.w / 2, 1e-5);
      EXPECT_GE(place.y, c.y0 + shortSide / 2 - 1e-5);
      EXPECT_LE(place.y, c.y0 + c.h - shortSide / 2 + 1e-5);
    }
  }
}

// Copies of one shape are measured once, each at its own place; another shape, or a region
// that cannot be measured, is measured on its own.
TEST(RegionThickness, TheMemoMeasuresEachShapeOnceAndMovesItsPlace) {
  RegionFixture f;
  auto l = [&](double x, double y) {
    return f.Polygon({{x, y}, {x + 6, y}, {x + 6, y + 2}, {x + 2, y + 2}, {x + 2, y + 5}, {x, y + 5}});
  };
  CRegionThicknessMemo memo;
  for (CGroup* region : {l(0, 0), l(40, -13), l(0, 0.5), f.Polygon({{0, 0}, {3, 0}, {3, 1}, {0, 1}})}) {
    T2DCoordDef alone{-1, -1}, remembered{-1, -1};
    bool measuredAlone = false, measured = false;
    const double width = CalcRegionThickness(region, &alone, &measuredAlone);
    EXPECT_NEAR(memo.Measure(region, &remembered, &measured), width, 1e-5);
    EXPECT_EQ(measured, measuredAlone);
    EXPECT_NEAR(remembered.x, alone.x, 1e-4);
    EXPECT_NEAR(remembered.y, alone.y, 1e-4);
  }
  T2DCoordDef untouched{-1, -1};
  bool measured = true;
  EXPECT_EQ(memo.Measure(nullptr, &untouched, &measured), FLT_MAX);
  EXPECT_FALSE(measured);
  EXPECT_EQ(untouched.x, -1);
}

TEST(RegionThickness, DiscOfNPointsMeasuresTwiceTheDistanceToItsChords) {
  RegionFixture f;
  for (double r : {1.0, 10.0, 250.0}) {
    // A circle alone, or as the one line of a group.
    CDrawingPrim* disc = r == 10.0 ? static_cast<CDrawingPrim*>(f.Group({f.Circle(3, 4, r)})) : f.Circle(3, 4, r);
    CPolygon polygon;
    std::vector<const T2DCoordDef*> points;
    ASSERT_TRUE(ConvertRegionToPolygon(disc, points, nullptr, polygon));
    const int n = polygon.PointCount;
    EXPECT_GT(n, 90);
    T2DCoordDef place{};
    const double width = CalcRegionThickness(disc, &place);
    EXPECT_NEAR(width, 2 * r * std::cos(kPi / n), 2e-4 * r) << r;
    EXPECT_NEAR(place.x, 3, 1e-4 * r);
    EXPECT_NEAR(place.y, 4, 1e-4 * r);
  }
}

// The L's arms are 3 wide; the concave corner measures to the nearest outline point across.
TEST(RegionThickness, AnLDrawnEitherWayMeasuresOneWidthAtItsConcaveCorner) {
  RegionFixture f;
  T2DCoordDef ccwPlace{}, cwPlace{};
  const double ccw = CalcRegionThickness(f.Polygon({{0, 0}, {10, 0}, {10, 3}, {3, 3}, {3, 10}, {0, 10}}), &ccwPlace);
  const double cw = CalcRegionThickness(f.Polygon({{0, 10}, {3, 10}, {3, 3}, {10, 3}, {10, 0}, {0, 0}}), &cwPlace);
  EXPECT_EQ(ccw, cw);
  EXPECT_EQ(ccwPlace.x, cwPlace.x);
  EXPECT_EQ(ccwPlace.y, cwPlace.y);
  // The outline's points lie 0.4 apart: the nearest one across is 0.2 off the corner's line.
  EXPECT_NEAR(ccw, std::sqrt(9 + 0.04), 1e-5);
  EXPECT_TRUE((std::fabs(ccwPlace.x - 1.5) < 1e-5 && std::fabs(ccwPlace.y - 3.1) < 1e-5) ||
              (std::fabs(ccwPlace.x - 3.1) < 1e-5 && std::fabs(ccwPlace.y - 1.5) < 1e-5))
      << ccwPlace.x << ", " << ccwPlace.y;
}

// The outline (2, 5) (3, 8) (2, 7) (0, 4) (5, 4) (5, 8): the first point is its only concave
// vertex, and its Voronoi cell meets closed only that of its second neighbour.
const std::vector<T2DCoordDef> kNotch = {{2, 5}, {3, 8}, {2, 7}, {0, 4}, {5, 4}, {5, 8}};

TEST(RegionThickness, ConcaveVerticesCarryTheirNeighboursAndNeedSixPoints) {
  PointOutline ccw(kNotch);
  std::vector<T2DCoordDef> reversed(kNotch.rbegin(), kNotch.rend());
  PointOutline cw(reversed);
  PointOutline five({kNotch.begin(), kNotch.end() - 1});
  ASSERT_FALSE(ccw.polygon.Clockwise);
  ASSERT_TRUE(cw.polygon.Clockwise);

  const std::vector<TConcaveVertex> found = FindConcaveVertices(false, ccw.pointers);
  ASSERT_EQ(found.size(), 1u);
  const auto& p = ccw.pointers;
  EXPECT_EQ(found[0].VertexPoint, p[0]);
  EXPECT_EQ(found[0].PrevPoint, p[5]);
  EXPECT_EQ(found[0].BeforePrevPoint, p[4]);
  EXPECT_EQ(found[0].NextPoint, p[1]);
  EXPECT_EQ(found[0].AfterNextPoint, p[2]);

  const std::vector<TConcaveVertex> other = FindConcaveVertices(true, cw.pointers);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].VertexPoint->x, 2);
  EXPECT_EQ(other[0].VertexPoint->y, 5);

  // The same concave turn in an outline of five points is not looked at.
  EXPECT_TRUE(IsConcaveVertex(false, *five.pointers[4], *five.pointers[0], *five.pointers[1]));
  EXPECT_TRUE(FindConcaveVertices(false, five.pointers).empty());
}

TEST(RegionThickness, AConcaveVertexFacingOnlyItsOwnNeighboursGivesNoMeasurement) {
  PointOutline notch(kNotch);
  CVoronoiDiagram diagram;
  CVoronoiDiagramCreator creator;
  creator.Build(notch.pointers, &diagram, 0, 4, 5, 8);
  const std::vector<TConcaveVertex> concave = FindConcaveVertices(false, notch.pointers);
  ASSERT_EQ(concave.size(), 1u);
  double width = 0;
  T2DCoordDef point{-1, -1};
  EXPECT_FALSE(MeasureWidthAtConcaveVertex(notch.polygon, diagram, concave[0], {concave[0].VertexPoint}, width, point));
  EXPECT_EQ(width, FLT_MAX);
  EXPECT_EQ(point.x, -1);
}

// A square of 10 alone, with a hole of 4 and with a hole of 8 in its middle. With a hole, the
// circle sits in a corner, touching two sides and the hole's corner: radius t with
// t = √2 (g - t) for the gap g. The Voronoi vertices inside the hole (up to 4 from its sides)
// are never taken.
TEST(RegionThickness, TheLargestInscribedCircleKeepsOutOfTheHoles) {
  RegionFixture f;
  struct Case {
    double hole;  // 0: none
    double diameter, tolerance;
  } cases[] = {
      {0, 10, 1e-5},
      {4, 2 * 3 * std::sqrt(2) / (1 + std::sqrt(2)), 0.01},
      {8, 2 * std::sqrt(2) / (1 + std::sqrt(2)), 0.03},
  };
  for (const Case& c : cases) {
    CGroup* square = f.Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    std::vector<CDrawingPrim*> holes;
    const double a = 5 - c.hole / 2, b = 5 + c.hole / 2;
    if (c.hole > 0) holes.push_back(f.Polygon({{a, a}, {b, a}, {b, b}, {a, b}}));
    T2DCoordDef centre{-1, -1};
    double diameter = 0;
    ASSERT_TRUE(CalcMaxInscribedDiameter(square, c.hole > 0 ? &holes : nullptr, centre, diameter)) << c.hole;
    EXPECT_NEAR(diameter, c.diameter, c.tolerance) << c.hole;
    if (c.hole == 0) {
      EXPECT_NEAR(centre.x, 5, 1e-5);
      EXPECT_NEAR(centre.y, 5, 1e-5);
    } else {
      // In a corner of the ring, outside the hole.
      EXPECT_TRUE(centre.x < a || centre.x > b || centre.y < a || centre.y > b) << centre.x << ", " << centre.y;
      EXPECT_NEAR(std::min(centre.x, 10 - centre.x), diameter / 2, 1e-4);
    }
  }
}

// An open outline is no region, and a needle 0.0002 wide has no Voronoi vertex off its
// outline: neither is measured, and the place is left alone.
TEST(RegionThickness, RegionsThatCannotBeMeasuredSaySo) {
  RegionFixture f;
  struct Case {
    const char* what;
    CGroup* region;
  } cases[] = {
      {"open", f.Group({f.Straight(0, 0, 1, 0), f.Straight(1, 0, 1, 1), f.Straight(1, 1, 0, 1)})},
      {"crossing", f.Group({f.Straight(0, 0, 1, 1), f.Straight(1, 1, 1, 0), f.Straight(1, 0, 0, 1), f.Straight(0, 1, 0, 0)})},
      {"needle", f.Polygon({{0, 0}, {5, 0.0001}, {10, 0}, {5, -0.0001}})},
  };
  for (const Case& c : cases) {
    T2DCoordDef place{-7, -7};
    bool measured = true;
    EXPECT_EQ(CalcRegionThickness(c.region, &place, &measured), FLT_MAX) << c.what;
    EXPECT_FALSE(measured) << c.what;
    EXPECT_EQ(place.x, -7) << c.what;
    EXPECT_EQ(place.y, -7) << c.what;

    T2DCoordDef centre{-7, -7};
    double diameter = -1;
    EXPECT_FALSE(CalcMaxInscribedDiameter(c.region, nullptr, centre, diameter)) << c.what;
    EXPECT_EQ(diameter, 0) << c.what;
    EXPECT_EQ(centre.x, -7) << c.what;
  }
  // A hole that is no outline spoils the measure too.
  std::vector<CDrawingPrim*> holes{f.Group({f.Straight(3, 3, 4, 3), f.Straight(4, 3, 4, 4)})};
  T2DCoordDef centre{};
  double diameter = -1;
  EXPECT_FALSE(CalcMaxInscribedDiameter(f.Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), &holes, centre, diameter));
}

TEST(RegionThickness, BrokenStructuresAreInternalErrors) {
  const std::string source = "src/regions/region_thickness.cpp";
  PointOutline notch(kNotch);
  CVoronoiDiagram diagram;
  CVoronoiDiagramCreator creator;
  creator.Build(notch.pointers, &diagram, 0, 4, 5, 8);
  const std::vector<TConcaveVertex> concave = FindConcaveVertices(false, notch.pointers);
  struct Case {
    const char* text;
    std::function<void()> operation;
  } cases[] = {
      {"ContourPoints[0] != NULL", [&] { GetVertexClearance(TVoronoiVertex(), notch.polygon, nullptr); }},
      {"Branch != NULL",
       [&] {
         diagram.FindContourPoint(concave[0].VertexPoint)->Branches.push_back(nullptr);
         double width = 0;
         T2DCoordDef point{};
         MeasureWidthAtConcaveVertex(notch.polygon, diagram, concave[0], {}, width, point);
       }},
  };
  for (const Case& c : cases) EXPECT_THAT(FatalText(c.operation), StartsWith(FatalPrefix(c.text, source))) << c.text;
}

// Outlines with and without holes, straight and round: our inscribed circle against
// polylabel's, within the error of the outline's points.
TEST(RegionThicknessAgainstShapely, InscribedCirclesAgreeWithPolylabel) {
  RegionFixture f;
  std::vector<std::unique_ptr<Outline>> outlines;
  auto outline = [&](double x, double y) -> Outline& {
    outlines.push_back(std::make_unique<Outline>(f, x, y));
    return *outlines.back();
  };
  auto circle = [&](double cx, double cy, double r, bool clockwise) -> Outline& {
    Outline& o = outline(cx + r, cy);
    const double half = clockwise ? -kPi : kPi;
    return o.Arc(cx, cy, half).Arc(cx, cy, half);
  };
  auto square = [&](double x0, double y0, double side) -> Outline& {
    return outline(x0, y0).Line(x0 + side, y0).Line(x0 + side, y0 + side).Line(x0, y0 + side).Line(x0, y0);
  };
  struct Case {
    const char* name;
    Outline* outer;
    std::vector<Outline*> holes;
  };
  std::vector<Case> cases;
  cases.push_back({"L", &outline(0, 0).Line(10, 0).Line(10, 3).Line(3, 3).Line(3, 10).Line(0, 10).Line(0, 0), {}});
  cases.push_back({"T", &outline(0, 8).Line(4, 8).Line(4, 0).Line(7, 0).Line(7, 8).Line(11, 8).Line(11, 11).Line(0, 11).Line(0, 8), {}});
  cases.push_back({"slot", &outline(0, -3).Line(20, -3).Arc(20, 0, kPi).Line(0, 3).Arc(0, 0, kPi), {}});
  cases.push_back({"rounded", &outline(2, 0).Line(28, 0).Arc(28, 2, kPi / 2).Line(30, 12).Arc(28, 12, kPi / 2).Line(2, 14).Arc(2, 12, kPi / 2).Line(0, 2).Arc(2, 2, kPi / 2), {}});
  cases.push_back({"plus", &outline(4, 0).Line(6, 0).Line(6, 4).Line(10, 4).Line(10, 6).Line(6, 6).Line(6, 10).Line(4, 10).Line(4, 6).Line(0, 6).Line(0, 4).Line(4, 4).Line(4, 0), {}});
  {
    Outline& star = outline(10, 0);
    for (int i = 1; i <= 10; ++i) {
      const double r = i % 2 ? 4 : 10, a = 2 * kPi * i / 10;
      star.Line(r * std::cos(a), r * std::sin(a));
    }
    cases.push_back({"star", &star, {}});
  }
  cases.push_back({"square_hole4", &square(0, 0, 10), {&square(3, 3, 4)}});
  cases.push_back({"square_hole8", &square(0, 0, 10), {&square(1, 1, 8)}});
  cases.push_back({"plate_round_hole", &outline(0, 0).Line(20, 0).Line(20, 10).Line(0, 10).Line(0, 0), {&circle(6, 5, 3, true)}});
  cases.push_back({"disc_two_holes", &circle(0, 0, 10, false), {&square(-6, -2, 4), &square(1, 1, 3)}});

  std::ostringstream input;
  input.precision(12);
  for (const Case& c : cases) {
    std::vector<CDrawingPrim*> holes;
    for (Outline* h : c.holes) holes.push_back(h->Group());
    T2DCoordDef centre{};
    double diameter = 0;
    ASSERT_TRUE(CalcMaxInscribedDiameter(c.outer->Group(), c.holes.empty() ? nullptr : &holes, centre, diameter))
        << c.name;
    // The largest edge of our outline polygons and the largest sagitta of their arc chords.
    double h = 0, minRadius = 0;
    std::vector<Outline*> all{c.outer};
    all.insert(all.end(), c.holes.begin(), c.holes.end());
    for (Outline* o : all) {
      CPolygon polygon;
      std::vector<const T2DCoordDef*> points;
      ASSERT_TRUE(ConvertRegionToPolygon(o->Group(), points, nullptr, polygon));
      for (std::int32_t i = 0; i < polygon.PointCount; ++i) {
        const T2DCoordDef& a = polygon.Points[i];
        const T2DCoordDef& b = polygon.Points[(i + 1) % polygon.PointCount];
        h = std::max(h, std::hypot(double(a.x) - b.x, double(a.y) - b.y));
      }
      if (o->MinRadius() > 0) minRadius = minRadius == 0 ? o->MinRadius() : std::min(minRadius, o->MinRadius());
    }
    const double sagitta = minRadius > 0 ? minRadius - std::sqrt(std::max(0.0, minRadius * minRadius - h * h / 4)) : 0;
    input << "R " << c.name << ' ' << diameter << ' ' << centre.x << ' ' << centre.y << ' ' << h << ' ' << sagitta << ' '
          << all.size();
    for (Outline* o : all) {
      const std::vector<T2DPoint> ring = o->Dense();
      input << ' ' << ring.size();
      for (const T2DPoint& p : ring) input << ' ' << p.x << ' ' << p.y;
    }
    input << '\n';
  }
  const std::vector<std::string> verdicts = RunPythonChecker("thickness_shapely_check.py", input.str());
  ASSERT_EQ(verdicts.size(), cases.size()) << "the checker did not run";
  for (const std::string& v : verdicts) EXPECT_EQ(v.rfind("OK", 0), 0u) << v;
}

}  // namespace

namespace {

// Shapes drawn anywhere: each call draws the shape moved by (dx, dy).
using TMovedShape = std::function<std::vector<Outline*>(double dx, double dy)>;

// The region thickness of copies of shapes moved far and near, onto large coordinates and onto
// offsets that round the outline's points onto coarse float steps (powers of two), where many
// points share a height or a circle: each copy measures as the shape itself does, but for what
// rounding the moved points to floats changes, and as an independent measure (by the
// definition, with shapely and Qhull) of the very points measured. Before the sweep worked in
// relative doubles, one copy of the 25 mm island of the sample plate measured 46.93.
TEST(RegionThicknessOfMovedCopies, AgreeWithTheShapeAndWithAnIndependentMeasure) {
  RegionFixture f;
  std::vector<std::unique_ptr<Outline>> outlines;
  auto outline = [&](double x, double y) -> Outline& {
    outlines.push_back(std::make_unique<Outline>(f, x, y));
    return *outlines.back();
  };
  auto rounded = [&](double x0, double y0, double x1, double y1, double r) -> Outline& {
    return outline(x0 + r, y0)
        .Line(x1 - r, y0)
        .Arc(x1 - r, y0 + r, kPi / 2)
        .Line(x1, y1 - r)
        .Arc(x1 - r, y1 - r, kPi / 2)
        .Line(x0 + r, y1)
        .Arc(x0 + r, y1 - r, kPi / 2)
        .Line(x0, y0 + r)
        .Arc(x0 + r, y0 + r, kPi / 2);
  };
  struct Shape {
    const char* name;
    bool withHoles;  // measured as the largest inscribed circle clear of the holes
    TMovedShape draw;
  };
  const std::vector<Shape> shapes = {
      {"island", false, [&](double dx, double dy) { return std::vector<Outline*>{&rounded(dx + 25, dy + 25, dx + 50, dy + 50, 4)}; }},
      {"small_pocket", false, [&](double dx, double dy) { return std::vector<Outline*>{&rounded(dx + 10, dy + 175, dx + 40, dy + 197, 5)}; }},
      {"star", false, [&](double dx, double dy) {
         Outline& star = outline(dx + 120, dy + 100);
         for (int i = 1; i <= 12; ++i) {
           const double r = i % 2 ? 12 : 20, a = 2 * kPi * i / 12;
           star.Line(dx + 100 + r * std::cos(a), dy + 100 + r * std::sin(a));
         }
         return std::vector<Outline*>{&star};
       }},
      {"slot", false, [&](double dx, double dy) {
         return std::vector<Outline*>{&outline(dx, dy - 3).Line(dx + 20, dy - 3).Arc(dx + 20, dy, kPi).Line(dx, dy + 3).Arc(dx, dy, kPi)};
       }},
      {"ring_sector", false, [&](double dx, double dy) {
         const double a = 2 * kPi / 3;
         return std::vector<Outline*>{&outline(dx + 20, dy)
                                           .Arc(dx, dy, a)
                                           .Line(dx + 12 * std::cos(a), dy + 12 * std::sin(a))
                                           .Arc(dx, dy, -a)
                                           .Line(dx + 20, dy)};
       }},
      {"filleted_L", false, [&](double dx, double dy) {
         return std::vector<Outline*>{&outline(dx, dy)
                                           .Line(dx + 30, dy)
                                           .Line(dx + 30, dy + 8)
                                           .Line(dx + 14, dy + 8)
                                           .Arc(dx + 14, dy + 14, -kPi / 2)
                                           .Line(dx + 8, dy + 30)
                                           .Line(dx, dy + 30)
                                           .Line(dx, dy)};
       }},
      {"plate_with_holes", true, [&](double dx, double dy) {
         Outline& plate = rounded(dx, dy, dx + 60, dy + 40, 3);
         Outline& round = outline(dx + 21, dy + 20).Arc(dx + 15, dy + 20, -kPi).Arc(dx + 15, dy + 20, -kPi);
         Outline& square = outline(dx + 35, dy + 10).Line(dx + 35, dy + 25).Line(dx + 50, dy + 25).Line(dx + 50, dy + 10).Line(dx + 35, dy + 10);
         return std::vector<Outline*>{&plate, &round, &square};
       }},
  };
  std::vector<std::pair<double, double>> offsets = {
      {220, 520}, {660, 520}, {1000, 1000}, {-1234.5, 876.25}, {4096, -4096}, {2048, 2048}, {-4096, 6144}};
  std::mt19937 rng(1977);
  std::uniform_real_distribution<double> far(-5000, 5000);
  for (int i = 0; i < 8; ++i) offsets.push_back({far(rng), far(rng)});

  auto measure = [](const Shape& shape, const std::vector<Outline*>& rings) {
    if (!shape.withHoles) return CalcRegionThickness(rings[0]->Group());
    std::vector<CDrawingPrim*> holes;
    for (std::size_t i = 1; i < rings.size(); ++i) holes.push_back(rings[i]->Group());
    T2DCoordDef centre{};
    double diameter = 0;
    return CalcMaxInscribedDiameter(rings[0]->Group(), &holes, centre, diameter) ? diameter : FLT_MAX;
  };
  std::ostringstream input;
  input.precision(9);
  int records = 0;
  for (const Shape& shape : shapes) {
    const double own = measure(shape, shape.draw(0, 0));
    ASSERT_LT(own, FLT_MAX) << shape.name;
    for (const auto& [dx, dy] : offsets) {
      const std::vector<Outline*> rings = shape.draw(dx, dy);
      const double moved = measure(shape, rings);
      // The moved points are the shape's rounded to floats of the offset's size: a width may
      // move by a few of their steps.
      const double step = std::ldexp(1.0, std::ilogb(std::max(std::fabs(dx), std::fabs(dy)) + 100) - 23);
      EXPECT_NEAR(moved, own, 1e-6 * own + 4 * step) << shape.name << " moved by " << dx << ", " << dy;
      input << (shape.withHoles ? "D " : "W ") << shape.name << '_' << records << ' ' << moved << ' ' << 1e-6 * moved;
      if (shape.withHoles) input << ' ' << rings.size();
      for (Outline* ring : rings) {
        CPolygon polygon;
        std::vector<const T2DCoordDef*> points;
        ASSERT_TRUE(ConvertRegionToPolygon(ring->Group(), points, nullptr, polygon));
        input << ' ' << polygon.PointCount;
        for (std::int32_t i = 0; i < polygon.PointCount; ++i) input << ' ' << polygon.Points[i].x << ' ' << polygon.Points[i].y;
      }
      input << '\n';
      ++records;
    }
  }
  const std::vector<std::string> verdicts = RunPythonChecker("thickness_moved_check.py", input.str());
  ASSERT_EQ(static_cast<int>(verdicts.size()), records) << "the checker did not run";
  for (const std::string& v : verdicts) EXPECT_EQ(v.rfind("OK", 0), 0u) << v;
}

}  // namespace
