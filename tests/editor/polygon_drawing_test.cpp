// Polygons drawn through a painter: filled triangles, outlines, thick strokes with mitred
// joins and round ends, and the blending they switch on and restore.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing/support/recording_painter.h"
#include "editor/polygon_drawing.h"
#include "geometry/polygon.h"

namespace {

CPolygon Make(std::vector<T2DCoordDef> pts) {
  CPolygon p;
  p.AllocatePoints(static_cast<std::int32_t>(pts.size()));
  std::copy(pts.begin(), pts.end(), p.Points.begin());
  p.UpdateProperties();
  return p;
}

class PolygonDrawing : public ::testing::Test {
protected:
  PolygonDrawing() : painter(state) {}
  TItemDrawState state;
  TRecordingPainter painter;
};

TEST_F(PolygonDrawing, FilledTrianglesInTheirOwnColourOrTheCurrentOne) {
  CPolygon square = Make({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  DrawPolygonFilled(painter, square, 0x0000FF00, 0.5f);
  ASSERT_EQ(painter.Shapes.size(), 2u);
  for (const auto& s : painter.Shapes) {
    EXPECT_EQ(s.Primitive, TPaintPrimitive::Triangles);
    EXPECT_EQ(s.Points.size(), 3u);
    EXPECT_EQ(s.Colour[1], 1.0);
    EXPECT_EQ(s.Colour[3], 0.5);
    EXPECT_TRUE(s.Blend);
  }
  EXPECT_FALSE(painter.IsBlendEnabled()) << "it was off before";

  painter.Forget();
  painter.SetColour(0.1, 0.2, 0.3, 1);
  painter.SetBlendEnabled(true);
  painter.SetBlendFactors(1, 2);
  DrawPolygonFilled(painter, square, kNoOwnColour, 0.5f);
  EXPECT_EQ(painter.Shapes[0].Colour[0], 0.1);
  std::int32_t s = 0, d = 0;
  painter.GetBlendFactors(s, d);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(d, 2);
}

TEST_F(PolygonDrawing, TranslucentOutlineRestoresTheBlendState) {
  CPolygon tri = Make({{0, 0}, {2, 0}, {1, 2}});
  DrawPolygonOutline(painter, tri, 0x000000FF, 1.0f);
  ASSERT_EQ(painter.Shapes.size(), 1u);
  EXPECT_EQ(painter.Shapes[0].Primitive, TPaintPrimitive::LineLoop);
  EXPECT_EQ(painter.Shapes[0].Points.size(), 4u);
  EXPECT_FALSE(painter.Shapes[0].Blend) << "opaque: blending untouched";

  painter.SetBlendEnabled(true);
  painter.SetBlendFactors(7, 8);
  DrawPolygonOutline(painter, tri, 0x000000FF, 0.3f);
  EXPECT_TRUE(painter.IsBlendEnabled());
  std::int32_t s = 0, d = 0;
  painter.GetBlendFactors(s, d);
  EXPECT_EQ(s, 7);
  EXPECT_EQ(d, 8);
  CPolygon empty;
  painter.Forget();
  DrawPolygonOutline(painter, empty, 0, 1.0f);
  EXPECT_TRUE(painter.Shapes.empty());
}

TEST_F(PolygonDrawing, ThinStrokesAreLineStripsWideOnesQuadStrips) {
  CPolygon line = Make({{0, 0}, {10, 0}, {10, 10}});
  DrawPolygonThickOutline(painter, line, 1.0f, kNoOwnColour, 1.0f, 1.0f, true, false);
  ASSERT_EQ(painter.Shapes.size(), 1u);
  EXPECT_EQ(painter.Shapes[0].Primitive, TPaintPrimitive::LineStrip);
  EXPECT_EQ(painter.Shapes[0].Points.size(), 3u);

  painter.Forget();
  DrawPolygonThickOutline(painter, line, 2.0f, kNoOwnColour, 1.0f, 1.0f, true, true);
  ASSERT_EQ(painter.Shapes.size(), 3u) << "the strip and two round ends";
  const auto& strip = painter.Shapes[0];
  EXPECT_EQ(strip.Primitive, TPaintPrimitive::QuadStrip);
  ASSERT_EQ(strip.Points.size(), 6u) << "a pair per point";
  // At the start the pair stands across the first segment; at the corner it is mitred
  // (sqrt 2 x half the width along the bisector); at the end across the last segment.
  EXPECT_NEAR(strip.Points[0][0], 0, 1e-9);
  EXPECT_NEAR(std::fabs(strip.Points[0][1]), 1, 1e-9);
  EXPECT_NEAR(std::hypot(strip.Points[2][0] - 10, strip.Points[2][1]), std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(std::fabs(strip.Points[4][0] - 10), 1, 1e-9);
  EXPECT_NEAR(strip.Points[4][1], 10, 1e-9);
  for (int i : {1, 2}) EXPECT_EQ(painter.Shapes[static_cast<std::size_t>(i)].Primitive, TPaintPrimitive::TriangleFan);
}

TEST_F(PolygonDrawing, AClosedStrokeEndsWithTheMitredPairOfItsFirstPoint) {
  CPolygon square = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  DrawPolygonThickOutline(painter, square, 2.0f, kNoOwnColour, 1.0f, 1.0f, false, true);
  ASSERT_EQ(painter.Shapes.size(), 1u) << "no round ends on a closed stroke";
  const auto& strip = painter.Shapes[0].Points;
  // The start pair across the first edge, the four corners mitred, the last of them the first
  // corner again, which closes the strip.
  ASSERT_EQ(strip.size(), 10u);
  auto halfPair = [&](std::size_t i, double cx, double cy) {
    EXPECT_NEAR((strip[i][0] + strip[i + 1][0]) / 2, cx, 1e-9);
    EXPECT_NEAR((strip[i][1] + strip[i + 1][1]) / 2, cy, 1e-9);
    return std::hypot(strip[i][0] - cx, strip[i][1] - cy);
  };
  EXPECT_NEAR(halfPair(0, 0, 0), 1.0, 1e-9);
  EXPECT_NEAR(halfPair(2, 10, 0), std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(halfPair(4, 10, 10), std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(halfPair(6, 0, 10), std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(halfPair(8, 0, 0), std::sqrt(2.0), 1e-9);
}

TEST_F(PolygonDrawing, AFailedTriangulationFillsNothingTheFirstTime) {
  CPolygon bow = Make({{0, 0}, {4, 4}, {4, 0}, {0, 4}, {-2, 2}});
  DrawPolygonFilled(painter, bow, 0x00FFFFFF, 1.0f);
  EXPECT_TRUE(painter.Shapes.empty());
  ASSERT_GT(bow.TriangleCount, 0);
  DrawPolygonFilled(painter, bow, 0x00FFFFFF, 1.0f);
  EXPECT_EQ(painter.Shapes.size(), static_cast<std::size_t>(bow.TriangleCount));
}

}  // namespace

namespace {

// A section as the previews show it: black triangles, then a black outline two pixels wide, and
// the painter's line width as it was, also when there is nothing to draw.
TEST_F(PolygonDrawing, ASectionIsBlackTrianglesUnderATwoPixelOutline) {
  CPolygon square = Make({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  VisualizePolygon(painter, square);
  ASSERT_EQ(painter.Shapes.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(painter.Shapes[static_cast<std::size_t>(i)].Primitive, TPaintPrimitive::Triangles);
    EXPECT_EQ(painter.Shapes[static_cast<std::size_t>(i)].Colour[0], 0.0);
  }
  const auto& outline = painter.Shapes[2];
  EXPECT_EQ(outline.Primitive, TPaintPrimitive::LineLoop);
  EXPECT_EQ(outline.Points.size(), 5u) << "four corners and back to the first";
  EXPECT_EQ(outline.LineWidth, 2.0f);
  EXPECT_EQ(outline.Colour[0], 0.0);
  EXPECT_EQ(painter.GetLineWidth(), 1.0f);

  painter.Forget();
  CPolygon empty;
  VisualizePolygon(painter, empty);
  EXPECT_TRUE(painter.Shapes.empty());
  EXPECT_EQ(painter.GetLineWidth(), 1.0f);
}

}  // namespace
