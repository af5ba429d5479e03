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

// A multi-line text as ezdxf reads it: "M" one of model space (a column of R2000 stands after
// the text it belongs to), "B" one the block insertion makes; its insertion point, height,
// rotation in degrees and attachment, and its lines without formatting.
struct TEzdxfMText {
  bool InBlock = false;
  double X = 0, Y = 0, Height = 0, Rotation = 0;
  int Attachment = 0;
  std::vector<std::string> Lines;
};

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<TEzdxfMText> EzdxfMTexts(const std::string& listing) {
  std::vector<TEzdxfMText> texts;
  std::istringstream in(listing);
  std::string row;
  while (std::getline(in, row)) {
    if (row.empty() || (row[0] != 'M' && row[0] != 'B')) continue;
    const std::size_t bar = row.find('|');
    const std::vector<double> v = dxf_test::Numbers(row.substr(1, bar - 1));
    if (v.size() != 6) continue;
    TEzdxfMText t;
    t.InBlock = row[0] == 'B';
    t.X = v[0], t.Y = v[1], t.Height = v[2], t.Rotation = v[3];
    t.Attachment = static_cast<int>(v[4]);
    std::string rest = bar == std::string::npos ? std::string() : row.substr(bar + 1);
    for (std::size_t from = 0; t.Lines.size() < static_cast<std::size_t>(v[5]);) {
      const std::size_t to = rest.find('|', from);
      t.Lines.push_back(rest.substr(from, to - from));
      if (to == std::string::npos) break;
      from = to + 1;
    }
    texts.push_back(t);
  }
  return texts;
}

// The difference of two angles in radians, folded into -pi..pi.
double AngleApart(double a, double b) { return std::remainder(a - b, 2 * M_PI); }

// Multi-line texts written by ezdxf in R2000 (columns as texts of their own) and R2018 (columns
// in the text's embedded object, after its own groups), turned by a rotation or a direction,
// with and without columns, in model space and in a block inserted scaled and turned: each
// text's insertion point, height, rotation and attachment are ezdxf's, its words come in
// unchanged, and its lines stand where its attachment puts them (top left: the first line one
// height below the insertion point; bottom left: the last line on it).
//
// The column texts take their direction from a text direction: with a rotation only, ezdxf
// writes R2018's embedded object with the direction along x and then reads that direction as
// the text's, where the text's own rotation (and ezdxf's R2000 file of it) says otherwise.
TEST(DxfEzdxfCheck, MultiLineTextsStandAsEzdxfReadsThemWithAndWithoutColumns) {
  const std::string folder = dxf_test::ScratchFolder();
  const std::string out = Python(
      "import ezdxf, math\n"
      "def show(kind, m):\n"
      "    lines = [l.strip() for l in m.plain_text(split=True, fast=False)]\n"
      "    lines = [l for l in lines if l]\n"
      "    print(kind, '%.12f %.12f %.12f %.12f %d %d' % (m.dxf.insert.x, m.dxf.insert.y, m.dxf.char_height,\n"
      "          m.get_rotation(), m.dxf.attachment_point, len(lines)), '|' + '|'.join(lines))\n"
      "    if m.has_columns:\n"
      "        for c in m.columns.linked_columns: show(kind, c)\n"
      "d15 = (math.cos(math.radians(15)), math.sin(math.radians(15)), 0)\n"
      "for version in ('R2000', 'R2018'):\n"
      "    doc = ezdxf.new(version, units=4)\n"
      "    msp = doc.modelspace()\n"
      "    msp.add_mtext('Plain words\\\\Pon two lines', dxfattribs={'insert': (-60, 40), 'char_height': 3,\n"
      "                  'attachment_point': 1})\n"
      "    msp.add_mtext('Turned thirty', dxfattribs={'insert': (-40, 20), 'char_height': 4, 'rotation': 30,\n"
      "                  'attachment_point': 5})\n"
      "    msp.add_mtext('Upwards\\\\Pto the left', dxfattribs={'insert': (10, -30), 'char_height': 3,\n"
      "                  'text_direction': (0, 1, 0), 'attachment_point': 9})\n"
      "    msp.add_mtext_dynamic_manual_height_columns('Words that flow on', 30, 5, [20, 0],\n"
      "        dxfattribs={'insert': (100, 50), 'char_height': 2.5, 'attachment_point': 7})\n"
      "    msp.add_mtext_static_columns(['Left column\\\\Psecond line', 'Right column'], 40, 5, 30,\n"
      "        dxfattribs={'insert': (-200, 300), 'char_height': 5, 'text_direction': (1, 1, 0), 'attachment_point': 1})\n"
      "    msp.add_mtext_dynamic_auto_height_columns('Auto flowing words', 25, 4, 15, 2,\n"
      "        dxfattribs={'insert': (300, -100), 'char_height': 2, 'text_direction': (1, -1, 0), 'attachment_point': 7})\n"
      "    b = doc.blocks.new('LABEL', base_point=(1, -2))\n"
      "    b.add_mtext_static_columns(['Block left', 'Block right'], 30, 5, 20,\n"
      "        dxfattribs={'insert': (3, 4), 'char_height': 2, 'text_direction': d15, 'attachment_point': 7})\n"
      "    msp.add_blockref('LABEL', (500, 200), dxfattribs={'xscale': 2, 'yscale': 2, 'rotation': 30})\n"
      "    doc.saveas('" + folder + "mtext-' + version + '.dxf')\n"
      "    doc = ezdxf.readfile('" + folder + "mtext-' + version + '.dxf')\n"
      "    print(version)\n"
      "    for e in doc.modelspace():\n"
      "        if e.dxftype() == 'MTEXT': show('M', e)\n"
      "        else:\n"
      "            for v in e.virtual_entities():\n"
      "                if v.dxftype() == 'MTEXT': show('B', v)\n",
      "write-mtexts.py");
  const std::size_t r2018 = out.find("R2018\n");
  ASSERT_NE(r2018, std::string::npos) << out;
  for (const char* version : {"R2000", "R2018"}) {
    SCOPED_TRACE(version);
    const bool columnsEmbedded = std::string(version) == "R2018";
    const std::vector<TEzdxfMText> expected =
        EzdxfMTexts(columnsEmbedded ? out.substr(r2018) : out.substr(0, r2018));
    // R2000: the columns of the static texts and of the flowing ones stand as texts of their own.
    ASSERT_EQ(expected.size(), columnsEmbedded ? 7u : 11u) << out;

    // What the reader keeps of the texts of model space.
    const TDxfDrawing read = ReadDxfFile(folder + "mtext-" + version + ".dxf");
    std::vector<const TDxfEntity*> records;
    for (const TDxfEntity& e : read.ModelSpace)
      if (e.Kind == TDxfKind::MText) records.push_back(&e);
    std::size_t next = 0;
    for (const TEzdxfMText& t : expected) {
      if (t.InBlock) continue;
      SCOPED_TRACE(t.Lines.empty() ? "(an empty column)" : t.Lines[0]);
      ASSERT_LT(next, records.size());
      const TDxfEntity& e = *records[next++];
      const TDxfText& x = read.Texts[static_cast<std::size_t>(e.Data)];
      EXPECT_NEAR(e.P0.x, t.X, 1e-9);
      EXPECT_NEAR(e.P0.y, t.Y, 1e-9);
      EXPECT_NEAR(x.Height, t.Height, 1e-12);
      const double rotation = x.HasDirection ? std::atan2(e.P1.y, e.P1.x) : x.Rotation * M_PI / 180;
      EXPECT_NEAR(AngleApart(rotation, t.Rotation * M_PI / 180), 0, 1e-12);
      EXPECT_EQ(x.Attachment, t.Attachment);
    }
    EXPECT_EQ(next, records.size());

    // What the import makes of them, the block's among them.
    const TImportedDrawing drawing = Import(folder + "mtext-" + version + ".dxf", 0.05);
    std::size_t line = 0;
    for (const TEzdxfMText& t : expected) {
      SCOPED_TRACE(t.Lines.empty() ? "(an empty column)" : t.Lines[0]);
      ASSERT_LE(line + t.Lines.size(), drawing.Texts.size());
      const double angle = t.Rotation * M_PI / 180;
      const T2DPoint up{-std::sin(angle), std::cos(angle)};
      for (std::size_t k = 0; k < t.Lines.size(); ++k) {
        const TImportText& text = drawing.Texts[line + k];
        EXPECT_EQ(Trim(text.Text), t.Lines[k]);
        EXPECT_NEAR(text.Height, t.Height, 1e-9);
        EXPECT_NEAR(AngleApart(text.Angle, angle), 0, 1e-12);
        EXPECT_FALSE(text.MirroredHorizontally);
      }
      if (!t.Lines.empty() && t.Attachment == 1) {
        const T2DPoint& first = drawing.Texts[line].Position;
        EXPECT_NEAR(first.x, t.X - t.Height * up.x, 1e-9);
        EXPECT_NEAR(first.y, t.Y - t.Height * up.y, 1e-9);
      }
      if (!t.Lines.empty() && t.Attachment == 7) {
        const T2DPoint& last = drawing.Texts[line + t.Lines.size() - 1].Position;
        EXPECT_NEAR(last.x, t.X, 1e-9);
        EXPECT_NEAR(last.y, t.Y, 1e-9);
      }
      line += t.Lines.size();
    }
    EXPECT_EQ(line, drawing.Texts.size());
  }
}

// Three texts in columns of a drawing in inches (R2018), all within 254 m of the origin: the
// columns' widths of 5,000 inches are no texts' heights, and the drawing comes in whole with its
// texts 10 inches tall where they stand.
TEST(DxfEzdxfCheck, ColumnTextsOfADrawingInInchesComeInAtTheirOwnHeights) {
  const std::string folder = dxf_test::ScratchFolder();
  const std::string file = folder + "columns-inches.dxf";
  Python("import ezdxf\n"
         "doc = ezdxf.new('R2018', units=1)\nmsp = doc.modelspace()\n"
         "for x, y in ((10000, 0), (0, 10000), (-6000, -8000)):\n"
         "    msp.add_mtext_static_columns(['One\\\\PTwo\\\\PThree', 'Four\\\\PFive\\\\PSix', 'Seven\\\\PEight'],\n"
         "        5000, 100, 200, dxfattribs={'insert': (x, y), 'char_height': 10, 'attachment_point': 1})\n"
         "doc.saveas('" + file + "')\n",
         "write-column-inches.py");
  TDxfBuildOptions inches;
  inches.Scale = 25.4;
  const TImportedDrawing drawing = BuildDxfDrawing(ReadDxfFile(file), inches);
  ASSERT_EQ(drawing.Texts.size(), 24u);
  const T2DPoint corners[] = {{254000, 0}, {0, 254000}, {-152400, -203200}};
  for (std::size_t i = 0; i < drawing.Texts.size(); ++i) {
    const TImportText& text = drawing.Texts[i];
    EXPECT_NEAR(text.Height, 254, 1e-9) << i;
    EXPECT_NEAR(text.Angle, 0, 1e-12) << i;
    // The lines hang from the top left corner, one below the other.
    const T2DPoint& corner = corners[i / 8];
    EXPECT_NEAR(text.Position.x, corner.x, 1e-6) << i;
    EXPECT_NEAR(text.Position.y, corner.y - 254 - static_cast<double>(i % 8) * 254 * 5 / 3, 1e-6) << i;
  }
  EXPECT_EQ(drawing.Texts[0].Text, "One");
  EXPECT_EQ(drawing.Texts[23].Text, "Eight");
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
