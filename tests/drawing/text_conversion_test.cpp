// Turning texts into lines and lines into splines: glyph contours traced from quadratic and
// cubic outlines, stroke texts as straights, and the spline pieces of straights, circles and
// arcs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "drawing/circular.h"
#include "drawing/glyph_outline.h"
#include "drawing/kernel/text_conversion.h"
#include "drawing/outline_font.h"
#include "drawing/spline.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "support/item_factory_view.h"

namespace {

using FactoryView = ItemFactoryView;

// Straights and splines alike are read through GetPrimEndPoints, so contour checks need not know
// the kind of line.
T2DPoint Start(CGraphic* line) {
  double x0, y0, x1, y1;
  GetPrimEndPoints(line, x0, y0, x1, y1);
  return {x0, y0};
}

T2DPoint End(CGraphic* line) {
  double x0, y0, x1, y1;
  GetPrimEndPoints(line, x0, y0, x1, y1);
  return {x1, y1};
}

void ExpectPoint(const T2DPoint& p, double x, double y, double tolerance = 1e-9) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
}

// Each line must end where the next one starts, and the modulo pairs the last line with the first.
// A contour of a single line must therefore end at its own start.
void ExpectClosedContours(const TTextConversion& result) {
  for (const auto& character : result.Characters)
    for (const auto& contour : character) {
      ASSERT_FALSE(contour.Lines.empty());
      for (std::size_t i = 0; i < contour.Lines.size(); ++i) {
        const T2DPoint end = End(contour.Lines[i]);
        const T2DPoint next = Start(contour.Lines[(i + 1) % contour.Lines.size()]);
        ExpectPoint(end, next.x, next.y, 1e-9);
      }
    }
}

int CountOuter(const std::vector<TTextConversion::Contour>& contours) {
  int n = 0;
  for (const auto& c : contours) n += c.Outer ? 1 : 0;
  return n;
}

}  // namespace

TEST(PrimitiveToSplines, AStraightBecomesOneSpline) {
  FactoryView view;
  CStraight* straight = view.AddStraight(0, 0, 4, 0);
  const std::vector<CSpline*> splines = ConvertPrimitiveToSplines(view, straight);
  ASSERT_EQ(splines.size(), 1u);
  // The inner control points sit a quarter of the length in from each end: 1 and 3 on a straight
  // from 0 to 4.
  const double xs[4] = {0, 1, 3, 4};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(splines[0]->GetControlCoord(i, 0), xs[i]);
    EXPECT_DOUBLE_EQ(splines[0]->GetControlCoord(i, 1), 0.0);
  }
}

TEST(PrimitiveToSplines, ACircleBecomesFourClockwiseQuarters) {
  FactoryView view;
  CCircle circle(&view, 1);
  circle.Radius = 10;
  const std::vector<CSpline*> splines = ConvertPrimitiveToSplines(view, &circle);
  ASSERT_EQ(splines.size(), 4u);
  // 90 to 0, 180 to 90, 270 to 180, 360 to 270 degrees.
  const double ends[4][4] = {{0, 10, 10, 0}, {-10, 0, 0, 10}, {0, -10, -10, 0}, {10, 0, 0, -10}};
  // A row of ends holds the start x and y, then the end x and y. Row 1 runs from (-10, 0) at 180
  // degrees to (0, 10) at 90.
  for (int k = 0; k < 4; ++k) {
    ExpectPoint({splines[k]->GetControlCoord(0, 0), splines[k]->GetControlCoord(0, 1)}, ends[k][0], ends[k][1]);
    ExpectPoint({splines[k]->GetControlCoord(3, 0), splines[k]->GetControlCoord(3, 1)}, ends[k][2], ends[k][3]);
    // The piece keeps close to the circle.
    const T2DPoint mid = splines[k]->GetPoint(0.5);
    // GetPoint gives coordinates relative to the spline's position, so the position is added
    // before measuring the distance from the centre.
    EXPECT_NEAR(std::hypot(mid.x + splines[k]->PositionX, mid.y + splines[k]->PositionY), 10.0, 0.01);
  }
}

TEST(PrimitiveToSplines, ArcsBecomeQuartersCutAtTheSweep) {
  struct Case {
    double start, sweep;
    std::size_t pieces;
    double lastFrom;  // degrees where the last piece starts
  };
  // Pieces cover at most 90 degrees each and run clockwise, though they are listed from the arc's
  // start onwards. A sweep of 100 from 0 gives 90 to 0 and then 100 to 90, so the last piece
  // starts at 100, the start plus the sweep.
  const Case cases[] = {{0, 90, 1, 90}, {0, 100, 2, 100}, {30, 180, 2, 210}, {0, 270, 3, 270}, {10, 45, 1, 55}};
  for (const Case& c : cases) {
    const double a0 = c.start * M_PI / 180, w = c.sweep * M_PI / 180;
    const std::vector<TBezierCurve> pieces = ArcToSplinePieces(1, 2, 5, a0, w);
    // Must stop the test on a wrong count, since front and back need a list that is not empty.
    ASSERT_EQ(pieces.size(), c.pieces) << c.sweep;
    // The first piece ends at the arc's start; the last begins at its end.
    ExpectPoint(pieces.front().P[3], 1 + 5 * std::cos(a0), 2 + 5 * std::sin(a0), 1e-9);
    const double from = c.lastFrom * M_PI / 180;
    ExpectPoint(pieces.back().P[0], 1 + 5 * std::cos(from), 2 + 5 * std::sin(from), 1e-9);
  }
  FactoryView view;
  CStraight straight(&view, 1);
  CText text(&view, nullptr, 2);
  // A text is no line to convert here: the result is an empty list, not an error.
  EXPECT_TRUE(ConvertPrimitiveToSplines(view, &text).empty());
}

TEST(GlyphTracing, OutlineForms) {
  // Builds an outline with one contour, whose end is the index of its last point. Flag 1 marks a
  // point on the curve, 0 a quadratic control and 2 a cubic control.
  auto outline = [](std::vector<TGlyphOutline::Point> points, std::vector<std::uint8_t> flags) {
    TGlyphOutline o;
    o.Points = std::move(points);
    o.Flags = std::move(flags);
    o.ContourEnds = {static_cast<std::int16_t>(o.Points.size() - 1)};
    return o;
  };
  std::vector<TOutlineSegment> out;
  // On, control, on: a quadratic arc raised to a cubic spline, then the closing straight.
  TraceGlyphContour(outline({{0, 0}, {64, 128}, {128, 0}}, {1, 0, 1}), 0, 1.0 / 64, 0, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0].Spline);
  // Raising the degree puts each cubic control two thirds of the way from an end point to the
  // quadratic control. With ends (0, 0) and (2, 0) and control (1, 2) this gives (2/3, 4/3) and
  // (4/3, 4/3).
  ExpectPoint(out[0].P[1], 2.0 / 3, 4.0 / 3);
  ExpectPoint(out[0].P[2], 2 - 2.0 / 3, 4.0 / 3);
  ExpectPoint(out[0].P[3], 2, 0);
  EXPECT_FALSE(out[1].Spline);
  ExpectPoint(out[1].P[1], 0, 0);

  // Two controls in a row imply the on-curve point midway; a contour may start off the curve.
  out.clear();
  TraceGlyphContour(outline({{0, 64}, {0, 0}, {64, 0}, {64, 64}}, {0, 1, 0, 0}), 0, 1.0 / 64, 10, out);
  // Both the first and the last point are controls, so the contour starts midway between (0, 1)
  // and (1, 1), at (0.5, 1), moved right by 10. The third curve returns there, and no closing
  // straight is added.
  ASSERT_EQ(out.size(), 3u);
  ExpectPoint(out[0].P[0], 10.5, 1);
  ExpectPoint(out[0].P[3], 10, 0);
  ExpectPoint(out[1].P[3], 11, 0.5);
  ExpectPoint(out[2].P[3], 10.5, 1);
  // Starting off the curve with an on-curve last point starts there.
  out.clear();
  TraceGlyphContour(outline({{0, 64}, {64, 64}, {64, 0}, {0, 0}}, {0, 1, 1, 1}), 0, 1.0 / 64, 0, out);
  ASSERT_EQ(out.size(), 3u);
  ExpectPoint(out[0].P[0], 0, 0);
  EXPECT_TRUE(out[0].Spline);
  ExpectPoint(out[0].P[3], 1, 1);
  // The last point already served as the start, so the final straight ends on it and no extra
  // closing line follows.
  ExpectPoint(out[2].P[1], 0, 0);

  // A cubic pair stays as it is.
  out.clear();
  TraceGlyphContour(outline({{0, 0}, {0, 64}, {64, 64}, {64, 0}}, {1, 2, 2, 1}), 0, 1.0 / 64, 0, out);
  // The cubic curve and the straight from (1, 0) back to (0, 0).
  ASSERT_EQ(out.size(), 2u);
  ExpectPoint(out[0].P[1], 0, 1);
  ExpectPoint(out[0].P[2], 1, 1);

  // A lone point traces nothing; a bad contour index neither.
  out.clear();
  TraceGlyphContour(outline({{5, 5}}, {1}), 0, 1, 0, out);
  // The outline has a single contour, number 0, so index 3 is out of range.
  TraceGlyphContour(outline({{5, 5}, {6, 6}}, {1, 1}), 3, 1, 0, out);
  EXPECT_TRUE(out.empty());
}

TEST(StrokeTextToLines, StraightsAlongThePenStrokes) {
  FactoryView view;
  CText text(&view, nullptr, 1);
  text.PositionX = 1;
  text.PositionY = 2;
  text.Height = 10;
  // The literal is split because a hex escape would otherwise take the following A as another
  // digit.
  text.SetText("A\xe9" "A");
  std::vector<CGraphic*> made;
  ConvertStrokeTextToLines(view, text, &made);
  ASSERT_EQ(made.size(), 6u);  // three strokes of two points per A; the high code is skipped
  // From point 1 back to point 0 of the stroke (40.5952, 100)-(2.5, 0).
  ExpectPoint(Start(made[0]), 1.25, 2, 1e-5);
  // At height 10 a glyph unit is 0.1, so x is 1 + 40.5952 * 0.1 and y is 2 + 100 * 0.1.
  ExpectPoint(End(made[0]), 5.05952, 12, 1e-5);
  // The same stroke of the second A, moved right by 8.04905. The skipped code takes an index
  // neither in the list nor between the two letters.
  ExpectPoint(Start(made[3]), 1.25 + 8.04905, 2, 1e-5);

  // Turned and mirrored texts map their strokes like the text's own point mapping.
  CText turned(&view, &MonoRomanStrokeFont, 2);
  turned.PositionX = -3;
  turned.Height = 7;
  turned.Angle = 0.7;
  turned.MirroredHorizontally = true;
  turned.MirroredVertically = true;
  turned.SetText("Zo");
  made.clear();
  ConvertStrokeTextToLines(view, turned, &made);
  // A stroke of n points makes n - 1 straights.
  std::size_t expected = 0;
  for (char c : std::string("Zo"))
    for (int s = 0; s < MonoRomanStrokeFont.Glyphs[static_cast<int>(c)].StrokeCount; ++s)
      expected += MonoRomanStrokeFont.Glyphs[static_cast<int>(c)].Strokes[s].PointCount - 1;
  ASSERT_EQ(made.size(), expected);
  const StrokePoint& p = MonoRomanStrokeFont.Glyphs['o'].Strokes[0].Points[0];
  double x = 0, y = 0;
  // The o follows the Z, so its points are first moved by 104.762 glyph units; 0.07 is the height
  // of 7 over 100 units. TransformPoint then applies the turn, the mirroring and the position.
  turned.TransformPoint(x, y, (104.762 + p.x) * 0.07, p.y * 0.07);
  // Counting back from the end finds the first line of the o, provided that glyph has a single
  // stroke.
  const std::size_t firstO = expected - (MonoRomanStrokeFont.Glyphs['o'].Strokes[0].PointCount - 1);
  // The lines run from point 1 back to point 0, so point 0 is an end and not a start.
  ExpectPoint(End(made[firstO]), x, y, 1e-5);
}

TEST(TrueTypeTextToLines, QuadraticGlyphsBecomeClosedContours) {
  InitOutlineFonts();
  FactoryView view;
  COutLineTTFText text(&view, "DejaVu Sans", 1);
  text.Height = 10;
  text.PositionX = 5;
  text.Angle = 0.3;
  text.SetText("AB");
  TTextConversion all;
  // The false asks for all contours; true, used further down, keeps only the outer ones.
  ASSERT_TRUE(ConvertTTFTextToLines(view, text, false, all));
  ASSERT_EQ(all.Characters.size(), 2u);
  EXPECT_EQ(all.Characters[0].size(), 2u);  // A: outline and counter
  EXPECT_EQ(all.Characters[1].size(), 3u);  // B: outline and two counters
  EXPECT_EQ(CountOuter(all.Characters[0]), 1);
  EXPECT_EQ(CountOuter(all.Characters[1]), 1);
  ExpectClosedContours(all);
  bool hasSpline = false;
  for (const auto& contour : all.Characters[1])
    for (CGraphic* line : contour.Lines) hasSpline |= dynamic_cast<CSpline*>(line) != nullptr;
  EXPECT_TRUE(hasSpline);
  // Every line lies in the text's box.
  double x0, y0, x1, y1;
  text.GetBounds(x0, y0, x1, y1);
  for (const auto& character : all.Characters)
    for (const auto& contour : character)
      for (CGraphic* line : contour.Lines) {
        // Checking starts is enough for the end points as well: in a closed contour every end is
        // the start of another line.
        const T2DPoint p = Start(line);
        EXPECT_GE(p.x, x0 - 1e-6);
        EXPECT_LE(p.x, x1 + 1e-6);
        EXPECT_GE(p.y, y0 - 1e-6);
        EXPECT_LE(p.y, y1 + 1e-6);
      }

  TTextConversion outer;
  text.SetText("OA");
  ASSERT_TRUE(ConvertTTFTextToLines(view, text, true, outer));
  // The counters of both letters are left out, leaving one contour each.
  EXPECT_EQ(outer.Characters[0].size(), 1u);
  EXPECT_EQ(outer.Characters[1].size(), 1u);
}

TEST(TrueTypeTextToLines, BlanksAdvanceLongTextsConvertAndMissingGlyphsStop) {
  InitOutlineFonts();
  FactoryView view;
  COutLineTTFText text(&view, "DejaVu Sans", 1);
  text.Height = 10;
  text.SetText("I I");
  TTextConversion spaced;
  ASSERT_TRUE(ConvertTTFTextToLines(view, text, false, spaced));
  // A blank keeps its own entry, so indexes into Characters still match the positions in the text.
  ASSERT_EQ(spaced.Characters.size(), 3u);
  EXPECT_TRUE(spaced.Characters[1].empty());  // the blank makes no lines
  text.SetText("II");
  TTextConversion close;
  ASSERT_TRUE(ConvertTTFTextToLines(view, text, false, close));
  const double shift = Start(spaced.Characters[2][0].Lines[0]).x - Start(close.Characters[1][0].Lines[0]).x;
  EXPECT_NEAR(shift, text.GetCharAdvance(' '), text.Height / 300);
  EXPECT_GT(shift, 0.0);

  text.SetText(std::string(200, 'x'));
  TTextConversion longText;
  ASSERT_TRUE(ConvertTTFTextToLines(view, text, false, longText));
  EXPECT_EQ(longText.Characters.size(), 200u);

  text.SetText("x\xe9x");
  TTextConversion stopped;
  // Conversion stops at the high code and reports failure, so the x after it is never reached.
  EXPECT_FALSE(ConvertTTFTextToLines(view, text, false, stopped));
  EXPECT_EQ(stopped.Characters.size(), 1u);  // the first character's lines stay
}

TEST(TrueTypeTextToLines, CubicOutlinesOfPostScriptFonts) {
  // A writable array, because mkdtemp replaces the X characters in place with the name it made.
  char folder[] = "/tmp/tess-cubic-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/cubic.otf";
  const std::string command = "/usr/bin/python3 " + std::string(TESS_SOURCE_DIR) + "/tests/drawing/make_cubic_font.py " + path;
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The font is registered under its family name before any text asks for it; the next check shows
  // that the name leads to this very file.
  ASSERT_TRUE(AddApplicationFontFile(path));
  ASSERT_EQ(GetFontFilePath("Tess Cubic Test"), path);
  InitOutlineFonts();
  {
    // The inner block destroys the text and its view before the folder with the font file is
    // removed.
    FactoryView view;
    COutLineTTFText text(&view, "Tess Cubic Test", 1);
    // Without this check a different font could be measured, and the numbers below would mean
    // nothing.
    ASSERT_EQ(text.GetFontName(), "Tess Cubic Test");
    text.Height = 300;  // one font unit is then 0.4 mm (400 pixels to an em of 1000)
    text.SetText("O");
    TTextConversion all;
    ASSERT_TRUE(ConvertTTFTextToLines(view, text, false, all));
    ASSERT_EQ(all.Characters[0].size(), 2u);
    ExpectClosedContours(all);
    const auto& ring = all.Characters[0][0];
    EXPECT_TRUE(ring.Outer);  // counter-clockwise outer contours in PostScript outlines
    EXPECT_FALSE(all.Characters[0][1].Outer);
    ASSERT_EQ(ring.Lines.size(), 4u);
    auto* first = dynamic_cast<CSpline*>(ring.Lines[0]);
    ASSERT_NE(first, nullptr);
    // Font units of the first quarter, counter-clockwise from the right (700, 350) to the top
    // (350, 700). Scaled by 0.4, the first point is (280, 140) and the last (140, 280).
    const double expected[4][2] = {{700, 350}, {700, 545}, {545, 700}, {350, 700}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(first->GetControlCoord(i, 0), expected[i][0] * 0.4, 1e-3);
      EXPECT_NEAR(first->GetControlCoord(i, 1), expected[i][1] * 0.4, 1e-3);
    }
    TTextConversion outer;
    ASSERT_TRUE(ConvertTTFTextToLines(view, text, true, outer));
    // Only the ring is left once the inner contour is dropped.
    EXPECT_EQ(outer.Characters[0].size(), 1u);
  }
  std::filesystem::remove_all(folder);
}
