// Drawings written by ezdxf, the independent DXF library, in every version it writes from R12
// to R2018, and what the import makes of them checked by independent means: shapely measures
// the outlines of a bulged slot and a filleted rectangle, ezdxf's own flattening of splines and
// ellipses is the curve our pieces must follow within 0.001 mm, ezdxf expands a block insertion
// for the circle's place, and a square with a small gap closes while one with a wide gap stays
// open.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/dxf_builder.h"
#include "exchange/dxf_reader.h"
#include "exchange/gap_closing.h"
#include "support/dxf_fixtures.h"

namespace {

const char* const kVersions[] = {"R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"};

TImportedDrawing Import(const std::string& file, double gap) {
  TImportedDrawing drawing = BuildDxfDrawing(ReadDxfFile(file), TDxfBuildOptions());
  CloseGaps(drawing.Shapes, gap);
  return drawing;
}

std::int64_t OpenEnds(std::vector<TImportShape> shapes) { return CloseGaps(shapes, 0.0).OpenEndsLeft; }

// Runs the script; fails the test (and returns nothing) when python3 reports an error.
std::string Python(const std::string& script, const std::string& name) {
  int status = 0;
  const std::string out = dxf_test::RunPython(script, status, name);
  EXPECT_EQ(status, 0) << out;
  return status == 0 ? out : std::string();
}

T2DPoint BezierPoint(const TImportShape& s, double t) {
  const double r = 1.0 - t;
  return T2DPoint{r * r * r * s.P[0].x + 3 * r * r * t * s.P[1].x + 3 * r * t * t * s.P[2].x + t * t * t * s.P[3].x,
                  r * r * r * s.P[0].y + 3 * r * r * t * s.P[1].y + 3 * r * t * t * s.P[2].y + t * t * t * s.P[3].y};
}

T2DPoint ShapePoint(const TImportShape& s, double t) {
  switch (s.Kind) {
    case TImportShapeKind::Straight: return T2DPoint{s.P[0].x + (s.P[1].x - s.P[0].x) * t, s.P[0].y + (s.P[1].y - s.P[0].y) * t};
    case TImportShapeKind::Bezier: return BezierPoint(s, t);
    case TImportShapeKind::Arc:
    case TImportShapeKind::Circle: {
      const double a = s.Kind == TImportShapeKind::Circle ? 2 * M_PI * t : s.Start + s.Sweep * t;
      return T2DPoint{s.P[0].x + s.Radius * std::cos(a), s.P[0].y + s.Radius * std::sin(a)};
    }
    default: return s.P[0];
  }
}

// The shape as points close enough to measure areas with (arcs in steps of at most 0.1 degree).
std::vector<T2DPoint> Flatten(const TImportShape& s) {
  int steps = 1;
  if (s.Kind == TImportShapeKind::Bezier) steps = 256;
  if (s.Kind == TImportShapeKind::Arc) steps = std::max(1, static_cast<int>(std::ceil(s.Sweep / (M_PI / 1800))));
  if (s.Kind == TImportShapeKind::Circle) steps = 3600;
  std::vector<T2DPoint> points;
  for (int k = 0; k <= steps; ++k) points.push_back(ShapePoint(s, static_cast<double>(k) / steps));
  return points;
}

// The distance of the point from the shape: the nearest of samples, refined by halving.
double DistanceToShape(const TImportShape& s, const T2DPoint& q) {
  constexpr int kSamples = 64;
  int best = 0;
  double d = 1e300;
  for (int k = 0; k <= kSamples; ++k) {
    const T2DPoint p = ShapePoint(s, static_cast<double>(k) / kSamples);
    const double dk = std::hypot(p.x - q.x, p.y - q.y);
    if (dk < d) d = dk, best = k;
  }
  double t = static_cast<double>(best) / kSamples, step = 1.0 / kSamples;
  for (int it = 0; it < 50; ++it) {
    for (double c : {t - step, t + step}) {
      if (c < 0.0 || c > 1.0) continue;
      const T2DPoint p = ShapePoint(s, c);
      const double dc = std::hypot(p.x - q.x, p.y - q.y);
      if (dc < d) d = dc, t = c;
    }
    step /= 2.0;
  }
  return d;
}

double DistanceToSegment(const T2DPoint& q, const T2DPoint& a, const T2DPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  const double t = l2 > 0.0 ? std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
  return std::hypot(a.x + t * dx - q.x, a.y + t * dy - q.y);
}

TEST(DxfEzdxfCheck, ShapelyMeasuresTheSlotAndTheFilletedRectangleInEveryVersion) {
  // A 40 x 10 slot with round ends from a polyline with bulges (LWPOLYLINE, POLYLINE in R12),
  // and a 60 x 30 rectangle with corners of radius 5 from lines and arcs, 100 mm above it.
  const std::string folder = dxf_test::ScratchFolder();
  std::string script = "import ezdxf\n";
  for (const char* version : kVersions) {
    script += std::string("doc = ezdxf.new('") + version + "', units=4)\nmsp = doc.modelspace()\n";
    script += "pts = [(0, 0, 0), (40, 0, 1), (40, 10, 0), (0, 10, 1)]\n";
    if (std::string(version) == "R12")
      script += "e = msp.add_polyline2d([(p[0], p[1]) for p in pts], close=True)\n"
                "for v, p in zip(e.vertices, pts): v.dxf.bulge = p[2]\n";
    else
      script += "msp.add_lwpolyline(pts, format='xyb', close=True)\n";
    script +=
        "for a, b in [((5, 100), (55, 100)), ((60, 105), (60, 125)), ((55, 130), (5, 130)), ((0, 125), (0, 105))]:\n"
        "    msp.add_line(a, b)\n"
        "for c, s in [((55, 105), 270), ((55, 125), 0), ((5, 125), 90), ((5, 105), 180)]:\n"
        "    msp.add_arc(c, 5, s, s + 90)\n";
    script += "doc.saveas('" + folder + "outline-" + version + ".dxf')\n";
  }
  Python(script, "write-outlines.py");

  // Our outlines, flattened, one line string a line of the file; shapely joins them into
  // polygons and prints each one's area and centre.
  std::string check = "from shapely.geometry import LineString\nfrom shapely.ops import polygonize, unary_union\n";
  for (const char* version : kVersions) {
    SCOPED_TRACE(version);
    const TImportedDrawing drawing = Import(folder + "outline-" + version + ".dxf", 0.05);
    EXPECT_EQ(OpenEnds(drawing.Shapes), 0);
    std::ofstream out(folder + "outline-" + version + ".txt");
    out.precision(6);
    out << std::fixed;
    for (const TImportShape& s : drawing.Shapes) {
      for (const T2DPoint& p : Flatten(s)) out << p.x << ' ' << p.y << ' ';
      out << '\n';
    }
    check += std::string("lines = []\nfor row in open('") + folder + "outline-" + version +
             ".txt'):\n    v = [float(x) for x in row.split()]\n"
             "    lines.append(LineString(list(zip(v[0::2], v[1::2]))))\n"
             "for p in sorted(polygonize(unary_union(lines)), key=lambda p: p.centroid.y):\n"
             "    print(p.area, p.centroid.x, p.centroid.y)\nprint('end')\n";
  }
  const std::string out = Python(check, "measure-outlines.py");
  std::istringstream rows(out);
  const double slot = 400 + M_PI * 25, rectangle = 60 * 30 - (4 - M_PI) * 25;
  for (const char* version : kVersions) {
    SCOPED_TRACE(version);
    std::vector<std::vector<double>> polygons;
    std::string row;
    while (std::getline(rows, row) && row != "end") polygons.push_back(dxf_test::Numbers(row));
    // Exactly the two outlines: both closed, nothing else enclosed.
    ASSERT_EQ(polygons.size(), 2u) << out;
    EXPECT_NEAR(polygons[0][0], slot, slot * 1e-4);
    EXPECT_NEAR(polygons[0][1], 20, 1e-6);
    EXPECT_NEAR(polygons[1][0], rectangle, rectangle * 1e-4);
    EXPECT_NEAR(polygons[1][2], 115, 1e-6);
  }
}

TEST(DxfEzdxfCheck, SplinesAndEllipsesFollowEzdxfsFlatteningWithinAThousandthOfAMillimetre) {
  struct TCurve {
    const char* Name;
    const char* Python;  // adds the entity to msp
  };
  const TCurve curves[] = {
      {"cubic", "msp.add_open_spline([(0, 0), (10, 20), (30, -10), (50, 15), (60, 0), (80, 5)], degree=3)"},
      {"quadratic", "msp.add_open_spline([(0, 0), (10, 20), (30, -10), (50, 15)], degree=2)"},
      {"quintic", "msp.add_open_spline([(0, 0), (10, 20), (30, -10), (50, 15), (60, 0), (80, 5), (90, -20)], degree=5)"},
      {"rational", "msp.add_rational_spline([(0, 0), (20, 20), (40, 0), (60, -30), (80, 0)], [1, 0.5, 3, 0.7, 1], degree=2)"},
      {"rational-cubic", "msp.add_rational_spline([(0, 0), (20, 30), (40, -10), (70, 10)], [1, 2, 0.5, 1], degree=3)"},
      {"closed", "from ezdxf.math import closed_uniform_bspline\n"
                 "s = msp.add_spline()\n"
                 "s.apply_construction_tool(closed_uniform_bspline([(0, 0), (30, 0), (30, 30), (0, 30), (-10, 15)], order=4))"},
      {"arc", "from ezdxf.math import rational_bspline_from_arc\n"
              "s = msp.add_spline()\ns.apply_construction_tool(rational_bspline_from_arc((3, 4), 25, 20, 250))"},
      {"fit-points", "msp.add_spline([(0, 0), (10, 5), (20, -3), (30, 4), (45, 0)])"},
      {"fit-tangents", "s = msp.add_spline([(0, 0), (10, 5), (20, -3), (30, 4)])\n"
                       "s.dxf.start_tangent = (1, 1, 0)\ns.dxf.end_tangent = (1, -2, 0)"},
      {"ellipse", "msp.add_ellipse((5, 5), major_axis=(30, 0), ratio=0.5)"},
      {"ellipse-arc", "msp.add_ellipse((5, 5), major_axis=(10, 4), ratio=0.3, start_param=0.5, end_param=4)"},
      {"ellipse-across-zero", "msp.add_ellipse((-20, 7), major_axis=(-3, 25), ratio=0.2, start_param=5, end_param=1)"},
  };
  const std::string folder = dxf_test::ScratchFolder();
  std::string script = "import ezdxf\n";
  for (const char* version : {"R2000", "R2018"})
    for (const TCurve& c : curves) {
      const std::string base = folder + "curve-" + version + "-" + c.Name;
      script += std::string("doc = ezdxf.new('") + version + "', units=4)\nmsp = doc.modelspace()\n" + c.Python +
                "\ndoc.saveas('" + base + ".dxf')\n" + "with open('" + base +
                ".txt', 'w') as f:\n    for v in msp[0].flattening(0.00001):\n        f.write('%.12f %.12f\\n' % (v.x, v.y))\n";
    }
  Python(script, "write-curves.py");

  for (const char* version : {"R2000", "R2018"})
    for (const TCurve& c : curves) {
      SCOPED_TRACE(std::string(version) + " " + c.Name);
      const std::string base = folder + "curve-" + version + "-" + c.Name;
      const TImportedDrawing drawing = Import(base + ".dxf", 0.0);
      ASSERT_FALSE(drawing.Shapes.empty());
      std::ifstream in(base + ".txt");
      std::vector<T2DPoint> reference;
      double x = 0, y = 0;
      while (in >> x >> y) reference.push_back(T2DPoint{x, y});
      ASSERT_GT(reference.size(), 20u);
      // ezdxf's points lie on the curve: every one near our pieces ...
      double worst = 0.0;
      for (const T2DPoint& q : reference) {
        double d = 1e300;
        for (const TImportShape& s : drawing.Shapes) d = std::min(d, DistanceToShape(s, q));
        worst = std::max(worst, d);
      }
      EXPECT_LE(worst, 0.001);
      // ... and our pieces near ezdxf's polyline (which strays from the curve by 0.00001).
      worst = 0.0;
      for (const TImportShape& s : drawing.Shapes)
        for (int k = 0; k <= 40; ++k) {
          const T2DPoint q = ShapePoint(s, k / 40.0);
          double d = 1e300;
          for (std::size_t i = 1; i < reference.size(); ++i) d = std::min(d, DistanceToSegment(q, reference[i - 1], reference[i]));
          worst = std::max(worst, d);
        }
      EXPECT_LE(worst, 0.001 + 0.00001);
    }
}

TEST(DxfEzdxfCheck, ABlocksCircleLandsWhereEzdxfExpandsIt) {
  const std::string folder = dxf_test::ScratchFolder();
  const std::string out = Python(
      "import ezdxf\n"
      "doc = ezdxf.new('R2010', units=4)\nmsp = doc.modelspace()\n"
      "b = doc.blocks.new('WHEEL', base_point=(1, -2))\nb.add_circle((3, 4), 5)\nb.add_line((3, 4), (9, 4))\n"
      "ins = msp.add_blockref('WHEEL', (100, 50), dxfattribs={'xscale': 2, 'yscale': 2, 'rotation': 30})\n"
      "doc.saveas('" + folder + "block.dxf')\n"
      "c, l = list(ins.virtual_entities())\n"
      "print('%.12f %.12f %.12f' % (c.dxf.center.x, c.dxf.center.y, c.dxf.radius))\n"
      "print('%.12f %.12f %.12f %.12f' % (l.dxf.start.x, l.dxf.start.y, l.dxf.end.x, l.dxf.end.y))\n",
      "write-block.py");
  const std::vector<double> expected = dxf_test::Numbers(out);
  ASSERT_EQ(expected.size(), 7u) << out;
  const TImportedDrawing drawing = Import(folder + "block.dxf", 0.05);
  ASSERT_EQ(drawing.Shapes.size(), 2u);
  const TImportShape& circle = drawing.Shapes[0];
  ASSERT_EQ(circle.Kind, TImportShapeKind::Circle);
  EXPECT_NEAR(circle.P[0].x, expected[0], 1e-9);
  EXPECT_NEAR(circle.P[0].y, expected[1], 1e-9);
  EXPECT_NEAR(circle.Radius, 10, 1e-12);
  EXPECT_NEAR(expected[2], 10, 1e-12);
  const TImportShape& line = drawing.Shapes[1];
  ASSERT_EQ(line.Kind, TImportShapeKind::Straight);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(k % 2 == 0 ? line.P[k / 2].x : line.P[k / 2].y, expected[3 + k], 1e-9) << k;
  // The insertion is a group of its own.
  ASSERT_EQ(drawing.Groups.size(), 1u);
  EXPECT_EQ(circle.Group, 0);
  EXPECT_EQ(line.Group, 0);
}

TEST(DxfEzdxfCheck, ASmallGapClosesAndAWideOneStaysOpen) {
  const std::string folder = dxf_test::ScratchFolder();
  std::string script = "import ezdxf\n";
  for (const char* gap : {"0.01", "0.2"})
    script += std::string("doc = ezdxf.new('R2013', units=4)\nmsp = doc.modelspace()\n") +
              "msp.add_line((0, 0), (10, 0))\nmsp.add_line((10, 0), (10, 10))\nmsp.add_line((10, 10), (0, 10))\n" +
              "msp.add_line((0, 10), (0, " + gap + "))\n" + "doc.saveas('" + folder + "gap-" + gap + ".dxf')\n";
  Python(script, "write-gaps.py");
  struct TCase {
    const char* Gap;
    std::int64_t Closed;
    std::int64_t Open;
  };
  for (const TCase& c : {TCase{"0.01", 1, 0}, TCase{"0.2", 0, 2}}) {
    SCOPED_TRACE(c.Gap);
    TImportedDrawing drawing = BuildDxfDrawing(ReadDxfFile(folder + "gap-" + c.Gap + ".dxf"), TDxfBuildOptions());
    const TGapClosing closing = CloseGaps(drawing.Shapes, 0.05);
    EXPECT_EQ(closing.GapsClosed, c.Closed);
    EXPECT_EQ(closing.OpenEndsLeft, c.Open);
    EXPECT_EQ(OpenEnds(drawing.Shapes), c.Open);
  }
}

}  // namespace

// Texts with umlauts, as ezdxf writes them in a UTF-8 file (R2010) and in a code page 1252 one
// (R12): the stroke font has no dotted letters, so they come in spelt as German writes them
// without the dots.
TEST(DxfEzdxfCheck, UmlautsOfEzdxfsTextsComeInSpeltWithoutDots) {
  const std::string folder = dxf_test::ScratchFolder();
  for (const char* version : {"R2010", "R12"}) {
    SCOPED_TRACE(version);
    const std::string file = folder + "umlauts-" + version + ".dxf";
    Python(std::string("import ezdxf\n"
                       "doc = ezdxf.new('") +
               version +
               "')\nmsp = doc.modelspace()\n"
               "msp.add_text('\\u00C4pfel \\u00D6l \\u00DCbung', dxfattribs={'height': 5, 'insert': (0, 0)})\n"
               "msp.add_text('s\\u00FC\\u00DFe K\\u00E4se sch\\u00F6n', dxfattribs={'height': 5, 'insert': (0, 10)})\n"
               "doc.saveas('" + file + "')\n",
           "write-umlauts.py");
    const TImportedDrawing drawing = Import(file, 0.05);
    std::vector<std::string> texts;
    for (const TImportText& text : drawing.Texts) texts.push_back(text.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"AEpfel OEl UEbung", "suesse Kaese schoen"}));
  }
}
