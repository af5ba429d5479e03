#include "geometry/tool_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "foundation/angles.h"
#include "foundation/exceptions.h"

namespace {

using Pieces = std::vector<TToolPathPiece>;

Pieces Polyline(std::initializer_list<double> xy) {
  std::vector<double> v(xy);
  Pieces out;
  const std::size_t n = v.size() / 2;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t k = (i + 1) % n;
    out.push_back(TToolPathPiece::Straight(v[2 * i], v[2 * i + 1], v[2 * k], v[2 * k + 1]));
  }
  return out;
}

std::vector<TToolPathRun> Walk(Pieces pieces, double r, bool side) {
  CToolPathWalker walker(std::move(pieces), r, side);
  walker.BuildSequence();
  walker.Walk();
  return walker.Runs();
}

bool Near(double a, double b, double tol = 1e-6) { return std::fabs(a - b) <= tol; }

TEST(ToolPath, SquareInsideGivesFourStraightsOneFromEachSide) {
  const auto runs = Walk(Polyline({0, 0, 10, 0, 10, 10, 0, 10}), 1.0, true);
  ASSERT_EQ(runs.size(), 1u);
  const TToolPathRun& run = runs[0];
  ASSERT_EQ(run.size(), 4u);
  const double corners[4][2] = {{1, 1}, {9, 1}, {9, 9}, {1, 9}};
  for (int i = 0; i < 4; ++i) {
    const TToolPathPiece& p = run[static_cast<std::size_t>(i)].Piece;
    EXPECT_FALSE(p.IsArc);
    EXPECT_TRUE(Near(p.X0, corners[i][0]) && Near(p.Y0, corners[i][1])) << i << ": " << p.X0 << "," << p.Y0;
    EXPECT_TRUE(Near(p.X1, corners[(i + 1) % 4][0]) && Near(p.Y1, corners[(i + 1) % 4][1]))
        << i << ": " << p.X1 << "," << p.Y1;
    EXPECT_EQ(run[static_cast<std::size_t>(i)].Source, i);
  }
}

TEST(ToolPath, SquareOutsideGivesOffsetSidesAndQuarterArcs) {
  const auto runs = Walk(Polyline({0, 0, 10, 0, 10, 10, 0, 10}), 1.0, false);
  ASSERT_EQ(runs.size(), 1u);
  const TToolPathRun& run = runs[0];
  ASSERT_EQ(run.size(), 8u);
  int straights = 0, arcs = 0;
  for (const TToolPathSegment& s : run) {
    if (s.Piece.IsArc) {
      ++arcs;
      EXPECT_TRUE(Near(s.Piece.R, 1.0));
      EXPECT_TRUE(Near(s.Piece.Sweep, kPi / 2, 1e-6));
      EXPECT_EQ(s.Source, -1);
    } else {
      ++straights;
      EXPECT_TRUE(Near(s.Piece.Length(), 10.0, 1e-6));
    }
  }
  EXPECT_EQ(straights, 4);
  EXPECT_EQ(arcs, 4);
  // The last arc closes the run where it began.
  double x, y;
  run.back().Piece.EndPoint(1, x, y);
  const TToolPathPiece& last = run.back().Piece;
  double x0, y0;
  last.EndPoint(0, x0, y0);
  const bool closesAtStart = (Near(x, 0) && Near(y, -1)) || (Near(x0, 0) && Near(y0, -1));
  EXPECT_TRUE(closesAtStart);
}

}  // namespace
