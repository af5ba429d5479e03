#include "geometry/tool_path.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>
#include <algorithm>
#include <cstdlib>

#include "foundation/angles.h"
#include "foundation/exceptions.h"
#include "geometry/spatial_index.h"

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

// The walk as the trajectory builder takes it: checked, and made from polygons where it went wrong.
std::vector<TToolPathRun> WalkKeepingClear(Pieces pieces, double r, bool side) {
  CToolPathWalker walker(std::move(pieces), r, side);
  walker.BuildSequence();
  walker.WalkKeepingClear();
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

TEST(ToolPath, ClockwiseChainKeepsEachSideWhereItBelongs) {
  // The same square chained the other way round: side 1 must still stay inside.
  const auto inside = Walk(Polyline({0, 0, 0, 10, 10, 10, 10, 0}), 1.0, true);
  ASSERT_EQ(inside.size(), 1u);
  for (const TToolPathSegment& s : inside[0]) {
    EXPECT_FALSE(s.Piece.IsArc);
    for (int e = 0; e < 2; ++e) {
      double x, y;
      s.Piece.EndPoint(e, x, y);
      EXPECT_TRUE(Near(x, 1) || Near(x, 9)) << x;
      EXPECT_TRUE(Near(y, 1) || Near(y, 9)) << y;
    }
  }
  const auto outside = Walk(Polyline({0, 0, 0, 10, 10, 10, 10, 0}), 1.0, false);
  ASSERT_EQ(outside.size(), 1u);
  EXPECT_EQ(outside[0].size(), 8u);
}

TEST(ToolPath, ChainThatDoesNotMeetIsAnInaccuracy) {
  Pieces pieces = Polyline({0, 0, 10, 0, 10, 10, 0, 10});
  pieces[2] = TToolPathPiece::Straight(10, 10.5, 0, 10);
  CToolPathWalker walker(pieces, 1.0, true);
  try {
    walker.BuildSequence();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Debug error: Algorithm inaccuracy");
  }
}

TEST(ToolPath, ChainedPiecesMeetWithinTheChainGap) {
  // A 10 x 10 square whose right side starts off the bottom's end by (gx, gy): within 0.01 the
  // pieces chain, beyond it the chain is an inaccuracy (reversing the bottom does not help). The
  // gaps lie a hair either side of 0.01, where the squares of the distance leave the answer to
  // the distance itself, and along either axis and slanted.
  struct TGap {
    double Gx, Gy;
  };
  const double s = 0.01 / std::sqrt(2.0);
  const TGap gaps[] = {
      {0.01, 0.0},           {0.01 * (1 - 1e-7), 0.0}, {0.01 * (1 + 1e-7), 0.0}, {0.0, -0.01 * (1 + 1e-12)},
      {0.0, 0.01 * (1 - 1e-12)}, {s, s},            {s * (1 + 1e-9), s},      {s * (1 - 1e-9), -s},
      {0.005, 0.0},          {0.0195, 0.0},           {0.03, 0.0},
  };
  for (const TGap& g : gaps) {
    SCOPED_TRACE(testing::Message() << "gap " << g.Gx << ", " << g.Gy);
    const Pieces pieces = {TToolPathPiece::Straight(0, 0, 10, 0), TToolPathPiece::Straight(10 + g.Gx, g.Gy, 10, 10),
                           TToolPathPiece::Straight(10, 10, 0, 10), TToolPathPiece::Straight(0, 10, 0, 0)};
    const bool chains = std::hypot(10.0 - (10 + g.Gx), 0.0 - g.Gy) <= 0.01;
    CToolPathWalker walker(pieces, 1.0, true);
    bool threw = false;
    try {
      walker.BuildSequence();
    } catch (const Exception&) {
      threw = true;
    }
    EXPECT_EQ(threw, !chains);
  }
  // A piece shorter than the gap, given the wrong way round, both of its ends within reach of
  // the last end: the nearer one chains, and the chain goes on from the other.
  const Pieces shortPiece = {TToolPathPiece::Straight(0, 0, 10, 0), TToolPathPiece::Straight(10, 0.005, 10.001, 0),
                             TToolPathPiece::Straight(10, 0.005, 10, 10), TToolPathPiece::Straight(10, 10, 0, 10),
                             TToolPathPiece::Straight(0, 10, 0, 0)};
  CToolPathWalker walker(shortPiece, 1.0, true);
  EXPECT_NO_THROW(walker.BuildSequence());
  EXPECT_NEAR(walker.Area(), 100.0, 0.01);
}

TEST(ToolPath, TheInsideTestCountsPointsNearTheOutlineAsInside) {
  // A contour's inside test counts points within 0.0001 of its outline as inside: a hair either
  // side of that distance beside each side of a box, off its corners, beside a slanted side and
  // beside an arc (whose outline is its points every 2 degrees, here at its ends on the axes).
  // The corners lie exactly in floats, near enough to the origin for the rounding to stay far
  // below the hairs.
  const double x0 = 16, y0 = -8;
  const Pieces box = {TToolPathPiece::Straight(x0, y0, x0 + 40, y0),
                      TToolPathPiece::Straight(x0 + 40, y0, x0 + 40, y0 + 10),
                      TToolPathPiece::Straight(x0 + 40, y0 + 10, x0 + 20, y0 + 20),
                      TToolPathPiece::Arc(x0 + 10, y0 + 20, 10, 0, kPi),
                      TToolPathPiece::Straight(x0, y0 + 20, x0, y0)};
  CToolPathWalker walker(box, 1.0, true);
  walker.BuildSequence();
  struct TPlace {
    const char* Name;
    double X, Y;  // a point of the outline
    double Ux, Uy;  // the unit direction away from it, out of the contour
  };
  const double h = 1 / std::sqrt(2.0);
  const TPlace places[] = {
      {"below the bottom", x0 + 17, y0, 0, -1},
      {"right of the right side", x0 + 40, y0 + 3, 1, 0},
      {"left of the left side", x0, y0 + 12, -1, 0},
      {"off the bottom right corner", x0 + 40, y0, h, -h},
      {"off the bottom left corner", x0, y0, -h, -h},
      {"beyond the slanted side", x0 + 30, y0 + 15, 1 / std::sqrt(5.0), 2 / std::sqrt(5.0)},
      {"left of the arc's end", x0, y0 + 20, -1, 0},
  };
  for (const TPlace& place : places) {
    SCOPED_TRACE(place.Name);
    for (const double d : {0.0, 0.5e-4, 1e-4 * (1 - 2e-6), 1e-4 * (1 + 2e-6), 1.5e-4, 1e-3}) {
      const double x = place.X + d * place.Ux, y = place.Y + d * place.Uy;
      EXPECT_EQ(walker.ContainsPoint(x, y), d <= 1e-4) << "at " << d;
      // Inside, a point is inside however near.
      EXPECT_TRUE(walker.ContainsPoint(place.X - d * place.Ux, place.Y - d * place.Uy)) << "inside at " << d;
    }
  }
}

TEST(ToolPath, ContactsBeyondTheStoreAreDropped) {
  // A comb of 120 teeth, all crossing one tool circle at once.
  Pieces pieces;
  const int teeth = 120;
  const double w = 0.05;
  double x = 0;
  pieces.push_back(TToolPathPiece::Straight(teeth * 2 * w, -5, 0, -5));
  pieces.push_back(TToolPathPiece::Straight(0, -5, 0, 0));
  for (int i = 0; i < teeth; ++i) {
    pieces.push_back(TToolPathPiece::Straight(x, 0, x, 3));
    pieces.push_back(TToolPathPiece::Straight(x, 3, x + w, 3));
    pieces.push_back(TToolPathPiece::Straight(x + w, 3, x + w, 0));
    pieces.push_back(TToolPathPiece::Straight(x + w, 0, x + 2 * w, 0));
    x += 2 * w;
  }
  pieces.push_back(TToolPathPiece::Straight(x, 0, x, -5));
  CToolPathWalker walker(pieces, 100.0, true);
  walker.BuildSequence();
  EXPECT_EQ(walker.CountContactsAt(x / 2, 1.5 - 100.0 + 0.7, 0, true), CToolPathWalker::kMaxContacts);
}

// A 20 x 10 rectangle whose bottom edge bends at (10, 0) by `turn` radians (to the left,
// outwards, when positive).
Pieces BentRectangle(double turn) {
  const double x = 10 + 10 * std::cos(turn), y = 10 * std::sin(turn);
  return Polyline({0, 0, 10, 0, x, y, x, 10, 0, 10});
}

// A 20 x 10 rectangle with a half-disc notch of the given radius cut into its top edge.
Pieces NotchedRectangle(double radius) {
  return {TToolPathPiece::Straight(0, 0, 20, 0), TToolPathPiece::Straight(20, 0, 20, 10),
          TToolPathPiece::Straight(20, 10, 10 + radius, 10), TToolPathPiece::Arc(10, 10, radius, kPi, kPi),
          TToolPathPiece::Straight(10 - radius, 10, 0, 10), TToolPathPiece::Straight(0, 10, 0, 0)};
}

TEST(ToolPath, ArcContactsJustInsideAndOutsideTheArcsRange) {
  // A slice of a circle of radius 1e5 from 0.3 to 0.5 rad, closed by two straights through a
  // point beyond the centre; the longer (from there through the centre to the arc's start) is
  // sequence item 0, whose own contacts are not counted. A tool of radius 0.01 crosses the arc's circle twice, about
  // 1e-7 rad either side of its centre's direction: both crossings lie on the arc or neither,
  // however close to the arc's start (the closest still well away from the start point and
  // from the tool's own straight).
  const double bigR = 1e5, start = 0.3, sweep = 0.2, r = 0.01;
  const double sx = bigR * std::cos(start), sy = bigR * std::sin(start);
  const double ex = bigR * std::cos(start + sweep), ey = bigR * std::sin(start + sweep);
  const Pieces pieces{TToolPathPiece::Arc(0, 0, bigR, start, sweep), TToolPathPiece::Straight(ex, ey, -sx / 2, -sy / 2),
                      TToolPathPiece::Straight(-sx / 2, -sy / 2, sx, sy)};
  CToolPathWalker walker(pieces, r, false);
  walker.BuildSequence();
  for (const double offset : {-1e-3, -5e-5, -5e-7, 5e-7, 5e-5, 1e-3}) {
    const double angle = start + offset, d = bigR + r / 2;
    const int expected = offset > 0 ? 2 : 0;
    EXPECT_EQ(walker.CountContactsAt(d * std::cos(angle), d * std::sin(angle), 0, false), expected) << offset;
  }
}

TEST(ToolPath, NearlyStraightJointsArePassedWithoutACornerArc) {
  // The tool rolls round the bend only on the side where the bend turns away from it.
  struct Case {
    double turn;
    bool side;
    bool arc;
  };
  const Case cases[] = {{0.015, false, false}, {0.019, false, false}, {0.021, false, true}, {0.03, false, true},
                        {-0.015, true, false}, {-0.019, true, false}, {-0.021, true, true}, {-0.03, true, true}};
  for (const Case& c : cases) {
    const auto runs = Walk(BentRectangle(c.turn), 1.0, c.side);
    ASSERT_EQ(runs.size(), 1u) << c.turn;
    int bendArcs = 0;
    for (const TToolPathSegment& s : runs[0]) {
      if (!s.Piece.IsArc || !Near(s.Piece.Cx, 10) || !Near(s.Piece.Cy, 0)) continue;
      ++bendArcs;
      EXPECT_EQ(s.Source, -1) << c.turn;
      EXPECT_TRUE(Near(s.Piece.R, 1.0)) << c.turn;
      EXPECT_NEAR(s.Piece.Sweep, std::fabs(c.turn), 1e-6) << c.turn;
    }
    EXPECT_EQ(bendArcs, c.arc ? 1 : 0) << c.turn << " side " << c.side;
    // Both pieces of the bend are still followed.
    int alongBend = 0;
    for (const TToolPathSegment& s : runs[0]) alongBend += s.Source == 0 || s.Source == 1;
    EXPECT_EQ(alongBend, 2) << c.turn;
  }
}

TEST(ToolPath, OutsideAConcaveArcTighterThanTheToolTheToolBridgesIt) {
  // Radius 0.99: the tool cannot enter the notch; it rolls round the notch's two corners
  // and the rolls meet above its centre. Radius 1.1: it follows the notch at radius 0.1.
  struct Case {
    double radius;
    std::vector<double> arcRadii;  // the run's arcs in walking order from the top edge on
    bool notchFollowed;
  };
  const Case cases[] = {{0.99, {1.0, 1.0}, false}, {1.1, {1.0, 0.1, 1.0}, true}};
  for (const Case& c : cases) {
    CToolPathWalker walker(NotchedRectangle(c.radius), 1.0, false);
    walker.BuildSequence();
    ASSERT_EQ(walker.InnerArcs(), std::vector<int>{3});
    walker.Walk();
    ASSERT_EQ(walker.Runs().size(), 1u) << c.radius;
    const TToolPathRun& run = walker.Runs()[0];
    std::size_t top = run.size();
    for (std::size_t i = 0; i < run.size(); ++i)
      if (run[i].Source == 2) top = i;
    ASSERT_LT(top, run.size()) << c.radius;
    std::vector<double> radii;
    bool followed = false;
    std::size_t i = top + 1;
    for (; i < run.size() && run[i].Piece.IsArc; ++i) {
      radii.push_back(run[i].Piece.R);
      EXPECT_TRUE(Near(run[i].Piece.Cy, 10)) << c.radius;
      followed = followed || run[i].Source == 3;
    }
    ASSERT_EQ(radii.size(), c.arcRadii.size()) << c.radius;
    for (std::size_t k = 0; k < radii.size(); ++k) EXPECT_TRUE(Near(radii[k], c.arcRadii[k])) << c.radius;
    EXPECT_EQ(followed, c.notchFollowed) << c.radius;
    ASSERT_LT(i, run.size());
    EXPECT_EQ(run[i].Source, 4) << c.radius;
    if (!c.notchFollowed) {
      // The two rolls meet on the notch's axis, where a circle of radius 1 rests on both corners
      // (to within the 0.0001 at which a meeting counts as the notch arc's end point).
      double x, y, nx, ny;
      run[top + 1].Piece.EndPoint(1, x, y);
      run[top + 2].Piece.EndPoint(0, nx, ny);
      EXPECT_NEAR(x, 10.0, 1e-4);
      EXPECT_NEAR(y, 10.0 + std::sqrt(1.0 - 0.99 * 0.99), 1e-4);
      EXPECT_NEAR(nx, x, 1e-4);
      EXPECT_NEAR(ny, y, 1e-4);
    }
  }
}

TEST(ToolPath, ARunStartedAtTheEndOfALineClosesAlongIt) {
  // A pocket narrowing to a spike at the origin, its sides 1 / 9.75 off the x axis either way,
  // with a box behind it. The lower side is split 9.95 from the tip: that straight is the
  // longest, the walk's first item, and a tool of radius 1 comes free along it only 9.75 from
  // the tip, between the walk's last two steps on it, so the run starts at the straight's end.
  // Walking the upper side back towards the tip, the tool meets the first straight where it
  // came free: the run must go on along it to where it began. It stopped there, 0.2 short,
  // and the kernel's clean-up joined the run's first line to the start of its last.
  const double c = 9.75 / std::hypot(9.75, 1.0), s = 1.0 / std::hypot(9.75, 1.0);
  const double x = 12 * c;
  const auto runs = Walk(Polyline({0, 0, 9.95 * c, -9.95 * s, x, -12 * s, x, -4, x + 6, -4, x + 6, 4, x, 4, x, 12 * s,
                                   6 * c, 6 * s}),
                         1.0, true);
  ASSERT_EQ(runs.size(), 1u);
  const TToolPathRun& run = runs[0];
  // Every piece's end meets an end of another piece.
  std::vector<std::pair<double, double>> ends;
  for (const TToolPathSegment& segment : run)
    for (int e = 0; e < 2; ++e) {
      double ex, ey;
      segment.Piece.EndPoint(e, ex, ey);
      ends.emplace_back(ex, ey);
    }
  for (std::size_t i = 0; i < ends.size(); ++i) {
    bool met = false;
    for (std::size_t j = 0; j < ends.size() && !met; ++j)
      met = j / 2 != i / 2 && Near(ends[i].first, ends[j].first, 1e-9) && Near(ends[i].second, ends[j].second, 1e-9);
    EXPECT_TRUE(met) << "piece " << i / 2 << " end " << i % 2 << " at " << ends[i].first << ", " << ends[i].second;
  }
  // The first straight is followed from where the tool comes free to its end, and the run
  // begins there.
  EXPECT_EQ(run.front().Source, 0);
  double along = 0;
  for (const TToolPathSegment& segment : run)
    if (segment.Source == 0) along += segment.Piece.Length();
  EXPECT_NEAR(along, 0.2, 1e-6);
}

// A box about (x, y), a wide and b high either way, its corners rounded by r[0..3] from the lower
// left on, counter-clockwise; no straight where two arcs meet.
Pieces RoundedBox(double x, double y, double a, double b, const std::array<double, 4>& r) {
  const double cx[4] = {x - a + r[0], x + a - r[1], x + a - r[2], x - a + r[3]};
  const double cy[4] = {y - b + r[0], y - b + r[1], y + b - r[2], y + b - r[3]};
  const double start[4] = {kPi, 1.5 * kPi, 0, 0.5 * kPi};
  Pieces p;
  for (std::size_t k = 0; k < 4; ++k) {
    p.push_back(TToolPathPiece::Arc(cx[k], cy[k], r[k], start[k], kPi / 2));
    const std::size_t n = (k + 1) % 4;
    const double ex = cx[k] + r[k] * std::cos(start[k] + kPi / 2), ey = cy[k] + r[k] * std::sin(start[k] + kPi / 2);
    const double sx = cx[n] + r[n] * std::cos(start[n]), sy = cy[n] + r[n] * std::sin(start[n]);
    if (std::hypot(sx - ex, sy - ey) > 1e-9) p.push_back(TToolPathPiece::Straight(ex, ey, sx, sy));
  }
  return p;
}

// ---------------------------------------------------------------- against shapely

struct ShapeCase {
  const char* name;
  Pieces pieces;
  double r;
  bool side;
};

void AppendPoints(const TToolPathPiece& p, bool reversed, std::vector<double>& out) {
  const int n = p.IsArc ? std::max(2, static_cast<int>(std::ceil(p.Sweep / (kPi / 720))))
                         : std::max(1, static_cast<int>(std::ceil(p.Length() / 0.05)));
  for (int k = 0; k < n; ++k) {
    const double t = static_cast<double>(k) / n;
    if (p.IsArc) {
      const double a = reversed ? p.Start + p.Sweep * (1 - t) : p.Start + p.Sweep * t;
      out.push_back(p.Cx + p.R * std::cos(a));
      out.push_back(p.Cy + p.R * std::sin(a));
    } else {
      out.push_back(reversed ? p.X1 + t * (p.X0 - p.X1) : p.X0 + t * (p.X1 - p.X0));
      out.push_back(reversed ? p.Y1 + t * (p.Y0 - p.Y1) : p.Y0 + t * (p.Y1 - p.Y0));
    }
  }
}

// The points of a chain of pieces walked end to end, each turned to continue the last.
std::vector<double> ChainPoints(const std::vector<TToolPathPiece>& pieces) {
  std::vector<double> out;
  double px = 0, py = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const TToolPathPiece& p = pieces[i];
    double x0, y0, x1, y1;
    p.EndPoint(0, x0, y0);
    p.EndPoint(1, x1, y1);
    bool reversed = false;
    if (i == 0) {
      double nx0, ny0, nx1, ny1;
      if (pieces.size() > 1) {
        pieces[1].EndPoint(0, nx0, ny0);
        pieces[1].EndPoint(1, nx1, ny1);
        reversed = std::min(std::hypot(x0 - nx0, y0 - ny0), std::hypot(x0 - nx1, y0 - ny1)) <
                   std::min(std::hypot(x1 - nx0, y1 - ny0), std::hypot(x1 - nx1, y1 - ny1));
      }
    } else {
      reversed = std::hypot(x1 - px, y1 - py) < std::hypot(x0 - px, y0 - py);
    }
    AppendPoints(p, reversed, out);
    px = reversed ? x0 : x1;
    py = reversed ? y0 : y1;
  }
  out.push_back(out[0]);
  out.push_back(out[1]);
  return out;
}

TEST(ToolPath, PathsMatchShapelyOffsets) {
  const double pi = kPi;
  std::vector<ShapeCase> cases;
  const Pieces lshape = Polyline({0, 0, 20, 0, 20, 8, 8, 8, 8, 20, 0, 20});
  Pieces stadium{TToolPathPiece::Straight(0, 0, 10, 0), TToolPathPiece::Arc(10, 5, 5, -pi / 2, pi),
                 TToolPathPiece::Straight(10, 10, 0, 10), TToolPathPiece::Arc(0, 5, 5, pi / 2, pi)};
  Pieces notch{TToolPathPiece::Straight(0, 0, 20, 0), TToolPathPiece::Straight(20, 0, 20, 10),
               TToolPathPiece::Straight(20, 10, 14, 10), TToolPathPiece::Arc(10, 10, 4, pi, pi),
               TToolPathPiece::Straight(6, 10, 0, 10), TToolPathPiece::Straight(0, 10, 0, 0)};
  const Pieces triangle = Polyline({0, 0, 30, 0, 12, 17});
  cases.push_back({"l_inside", lshape, 1.5, true});
  cases.push_back({"l_outside", lshape, 1.5, false});
  cases.push_back({"stadium_inside", stadium, 1.0, true});
  cases.push_back({"stadium_outside", stadium, 1.0, false});
  cases.push_back({"notch_inside", notch, 1.0, true});
  cases.push_back({"notch_outside", notch, 1.0, false});
  cases.push_back({"triangle_inside", triangle, 2.0, true});
  cases.push_back({"triangle_outside", triangle, 2.0, false});
  cases.push_back({"bend_0.015_outside", BentRectangle(0.015), 1.0, false});
  cases.push_back({"bend_-0.015_inside", BentRectangle(-0.015), 1.0, true});
  cases.push_back({"tight_notch_outside", NotchedRectangle(0.99), 1.0, false});
  cases.push_back({"wide_notch_outside", NotchedRectangle(1.1), 1.0, false});
  // Corner arcs joined by a hair of 0.033: a pocket's corner and the material's rounded corner;
  // and a slot's end, a half circle split by a hair of 0.035.
  const double d = pi / 180, h = 0.033, g = 0.035;
  const Pieces hairCorner{TToolPathPiece::Straight(20, 2, 20, 10),        TToolPathPiece::Arc(18, 10, 2, 0, 90 * d),
                          TToolPathPiece::Straight(18, 12, 8, 12),        TToolPathPiece::Arc(8, 10, 2, 90 * d, 90 * d),
                          TToolPathPiece::Straight(6, 10, 6, 10 - h),     TToolPathPiece::Arc(4, 10 - h, 2, -90 * d, 90 * d),
                          TToolPathPiece::Straight(4, 8 - h, 2, 8 - h),   TToolPathPiece::Arc(2, 6 - h, 2, 90 * d, 90 * d),
                          TToolPathPiece::Straight(0, 6 - h, 0, 2),       TToolPathPiece::Arc(2, 2, 2, pi, 90 * d),
                          TToolPathPiece::Straight(2, 0, 18, 0),          TToolPathPiece::Arc(18, 2, 2, -90 * d, 90 * d)};
  const Pieces splitEnd{TToolPathPiece::Straight(0, 0, 20, 0), TToolPathPiece::Arc(20, 3.5, 3.5, -90 * d, 90 * d),
                        TToolPathPiece::Straight(23.5, 3.5, 23.5, 3.5 + g), TToolPathPiece::Arc(20, 3.5 + g, 3.5, 0, 90 * d),
                        TToolPathPiece::Straight(20, 7 + g, 0, 7 + g), TToolPathPiece::Straight(0, 7 + g, 0, 0)};
  cases.push_back({"hair_corner_inside", hairCorner, 1.5875, true});
  cases.push_back({"split_end_inside", splitEnd, 3.302, true});
  cases.push_back({"split_end_outside", splitEnd, 1.5875, false});
  // A pocket hardly wider than the roughing mill and its allowance, its corners rounded tighter
  // than the mill: the path is a small box in its middle.
  cases.push_back({"box_hardly_wider_than_the_tool_inside",
                   RoundedBox(22.23, 17.31, 3.36, 6.8577 / 2, {1.9252, 2.9108, 2.9847, 2.2272}), 3.302, true});

  char dirTemplate[] = "/tmp/tool_path_XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  const std::string in = dir + "/cases.txt", out = dir + "/answers.txt";
  {
    std::ofstream f(in);
    f.precision(12);
    for (const ShapeCase& c : cases) {
      const auto runs = WalkKeepingClear(c.pieces, c.r, c.side);
      ASSERT_EQ(runs.size(), 1u) << c.name;
      std::vector<TToolPathPiece> path;
      for (const TToolPathSegment& s : runs[0]) path.push_back(s.Piece);
      f << "case " << c.name << " " << c.r << " " << (c.side ? 1 : 0) << "\ncontour";
      for (double v : ChainPoints(c.pieces)) f << " " << v;
      f << "\npath";
      for (double v : ChainPoints(path)) f << " " << v;
      f << "\n";
    }
  }
  const std::string script = std::string(TESS_SOURCE_DIR) + "/tests/geometry/tool_path_shapely.py";
  const std::string cmd = "/usr/bin/python3 '" + script + "' '" + in + "' > '" + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream answers(out);
  std::string name;
  double distance = 0;
  int seen = 0;
  while (answers >> name >> distance) {
    ++seen;
    // The walk places contacts to 1e-11; what remains is the chord error of the densified
    // outlines on both sides.
    EXPECT_LT(distance, 0.005) << name;
  }
  EXPECT_EQ(seen, static_cast<int>(cases.size()));
  if (::testing::Test::HasFailure()) return;
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(dir.c_str());
}

// A gear of `teeth` straight-flanked teeth round a root circle of radius `root`, each of its four
// sides cut into `cuts` straights in line, counter-clockwise.
Pieces CutGear(int teeth, double root, double height, int cuts) {
  std::vector<double> corners;
  for (int i = 0; i < teeth; ++i) {
    const double a = kTwoPi * i / teeth, pitch = kTwoPi / teeth;
    const double radius[4] = {root, root + height, root + height, root};
    const double angle[4] = {a, a + 0.2 * pitch, a + 0.5 * pitch, a + 0.7 * pitch};
    for (int k = 0; k < 4; ++k) {
      corners.push_back(radius[k] * std::cos(angle[k]));
      corners.push_back(radius[k] * std::sin(angle[k]));
    }
  }
  Pieces out;
  const std::size_t n = corners.size() / 2;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t k = (i + 1) % n;
    const double ax = corners[2 * i], ay = corners[2 * i + 1], bx = corners[2 * k], by = corners[2 * k + 1];
    for (int c = 0; c < cuts; ++c)
      out.push_back(TToolPathPiece::Straight(ax + (bx - ax) * c / cuts, ay + (by - ay) * c / cuts,
                                             ax + (bx - ax) * (c + 1) / cuts, ay + (by - ay) * (c + 1) / cuts));
  }
  return out;
}

// A 20-long slot of the given width, each long wall cut into 200 straights in line, closed by
// plain ends; counter-clockwise.
Pieces CutSlot(double width) {
  Pieces out;
  const int cuts = 200;
  for (int c = 0; c < cuts; ++c) out.push_back(TToolPathPiece::Straight(20.0 * c / cuts, 0, 20.0 * (c + 1) / cuts, 0));
  out.push_back(TToolPathPiece::Straight(20, 0, 20, width));
  for (int c = 0; c < cuts; ++c)
    out.push_back(TToolPathPiece::Straight(20.0 - 20.0 * c / cuts, width, 20.0 - 20.0 * (c + 1) / cuts, width));
  out.push_back(TToolPathPiece::Straight(0, width, 0, 0));
  return out;
}

TEST(ToolPath, TheIndexedWalkIsThePlainScansWalk) {
  // The indexed walk answers most refined steps from the stretch of positions no piece can reach
  // (a straight only within the touch tolerance across it), takes the free ones in a row, and
  // passes over end touches and meetings off its own straight from their quick looks. Tools
  // that come up to flanks at shallow and steep angles, gaps narrower and wider than the tool,
  // straights cut in line: every run must be the plain scans' to the last bit.
  struct TCase {
    const char* Name;
    Pieces Contour;
    double Radius;
    bool Inside;
    // Whether the walk goes wrong: in a slot within a hair of the tool's width it rolls the tool
    // round a corner of the slot, through its end.
    bool GoesWrong = false;
  };
  const TCase cases[] = {
      {"gear outside, gaps narrower than the tool", CutGear(12, 12.0, 3.0, 5), 1.0, false},
      {"gear outside, wide gaps", CutGear(12, 12.0, 3.0, 5), 0.3, false},
      {"gear inside", CutGear(12, 12.0, 3.0, 3), 0.7, true},
      {"shallow teeth outside", CutGear(30, 20.0, 0.4, 4), 2.5, false},
      {"shallow teeth inside", CutGear(30, 20.0, 0.4, 4), 1.2, true},
      {"bend 0.015 outside", BentRectangle(0.015), 1.0, false},
      {"notch outside", NotchedRectangle(1.1), 1.0, false},
      // Finely cut: hundreds of pieces near the tool, most runs of them passed over from a list
      // made for some steps ahead.
      {"finely cut gear inside", CutGear(12, 20.0, 3.0, 60), 1.5, true},
      {"finely cut gear outside", CutGear(12, 20.0, 3.0, 60), 2.0, false},
      // Gaps narrower than the tool, finely cut: the start search goes through every straight of
      // a gap, the tool crossing the other flank at one straight after another.
      {"finely cut gear outside, gaps narrower than the tool", CutGear(12, 12.0, 3.0, 40), 1.0, false},
      {"finely cut gear inside, teeth narrower than the tool", CutGear(12, 12.0, 3.0, 40), 1.6, true},
      // A slot whose finely cut walls lie as far apart as the tool is wide, and a hair more or
      // less: the tool walking along one wall touches, all but touches or crosses the other
      // along its whole length, where the candidates kept along its path and the stretches'
      // looks at the straights beside their line are at their bounds.
      {"slot as wide as the tool", CutSlot(2.0), 1.0, true, true},
      {"slot a hair wider than the tool", CutSlot(2.0 + 1e-9), 1.0, true, true},
      {"slot a hair narrower than the tool", CutSlot(2.0 - 1e-9), 1.0, true, true},
      {"slot wider than the tool by the touch tolerance", CutSlot(2.0 + 2.5e-9), 1.0, true, true},
  };
  auto same = [](const TToolPathPiece& a, const TToolPathPiece& b) {
    return a.IsArc == b.IsArc && a.X0 == b.X0 && a.Y0 == b.Y0 && a.X1 == b.X1 && a.Y1 == b.Y1 && a.Cx == b.Cx &&
           a.Cy == b.Cy && a.R == b.R && a.Start == b.Start && a.Sweep == b.Sweep;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto indexed = Walk(c.Contour, c.Radius, c.Inside);
    std::vector<TToolPathRun> plain;
    {
      CPlainScans scans;
      plain = Walk(c.Contour, c.Radius, c.Inside);
    }
    ASSERT_FALSE(indexed.empty());
    ASSERT_EQ(indexed.size(), plain.size());
    for (std::size_t r = 0; r < indexed.size(); ++r) {
      ASSERT_EQ(indexed[r].size(), plain[r].size()) << "run " << r;
      for (std::size_t k = 0; k < indexed[r].size(); ++k) {
        EXPECT_TRUE(same(indexed[r][k].Piece, plain[r][k].Piece)) << "run " << r << " piece " << k;
        EXPECT_EQ(indexed[r][k].Source, plain[r][k].Source) << "run " << r << " piece " << k;
      }
    }
    // The check of the runs leaves a sound walk as it is, to the last bit; a walk gone wrong in
    // such a slot is made from polygons, which find no room for the tool there.
    const auto checked = WalkKeepingClear(c.Contour, c.Radius, c.Inside);
    if (c.GoesWrong) {
      EXPECT_TRUE(checked.empty());
      continue;
    }
    ASSERT_EQ(checked.size(), indexed.size());
    for (std::size_t r = 0; r < indexed.size(); ++r) {
      ASSERT_EQ(checked[r].size(), indexed[r].size()) << "run " << r;
      for (std::size_t k = 0; k < indexed[r].size(); ++k)
        EXPECT_TRUE(same(checked[r][k].Piece, indexed[r][k].Piece)) << "run " << r << " piece " << k;
    }
  }
}

TEST(ToolPath, TouchesBesideAStraightsEndAndBesideTheOwnStraight) {
  // A 40 x 10 box walked from its bottom (item 0; then the right side, the top, the left side).
  // A tool of radius 1 below the bottom, its centre at (40 - foot, -(1 - gap)): it touches the
  // bottom's line at the foot, or crosses it at two points sqrt(2 gap) either side. A meeting
  // within 0.0001 of the bottom's end (40, 0) on both axes is an end, passed over unless ends
  // are kept; one within 0.005 of the tool's own straight, where the tool meets that, is passed
  // over too. The right side meets the tool, if at all, at its end (40, 0).
  const Pieces box = Polyline({0, 0, 40, 0, 40, 10, 0, 10});
  CToolPathWalker walker(box, 1.0, false);
  walker.BuildSequence();
  const int bottom = 0, right = 1, top = 2;
  ASSERT_EQ(walker.CountContactsAt(20.0, -1.0, top, false), 1);
  ASSERT_EQ(walker.CountContactsAt(20.0, -1.0, bottom, false), 0);
  struct TTouch {
    double Foot, Gap;
    int Own, Contacts;  // the tool's own item, and its contacts with ends passed over
  };
  const TTouch touches[] = {
      {2e-5, 0.0, top, 0},       // a touch at an end
      {4e-5, 0.0, top, 0},       // the same, the foot 4e-5 from the end
      {6e-5, 0.0, top, 0},       // still an end, 6e-5 from it
      {9e-5, 1e-12, top, 0},     // within a hair of touching: one touch at the foot, an end
      {2e-5, 2e-11, top, 0},     // the same
      {2e-5, 5e-9, top, 1},      // crossing 1e-4 either side: 1.2e-4 from the end, no end
      {1.2e-4, 0.0, top, 1},     // a touch 1.2e-4 from the end: no end
      {1e-3, 0.0, top, 1},       //
      {-2e-4, 0.0, top, 0},      // the foot beyond the end: no meeting
      {2e-5, -2e-9, top, 0},     // clear of the line by more than the touch tolerance
      {1e-3, 1e-6, top, 1},      // crossing 1.4e-3 from the foot, 2.4e-3 from the end
      {1e-3, 1e-6, right, 0},    // the same crossing, within 0.005 of the own straight's end
      {1e-3, 0.0, right, 1},     // a touch 1e-3 from the end, the own straight not met
  };
  for (const TTouch& t : touches) {
    SCOPED_TRACE(testing::Message() << "foot " << t.Foot << " gap " << t.Gap << " own " << t.Own);
    const double x = 40.0 - t.Foot, y = -(1.0 - t.Gap);
    EXPECT_EQ(walker.CountContactsAt(x, y, t.Own, false), t.Contacts);
  }
  // With ends kept the touch at the end counts.
  EXPECT_GE(walker.CountContactsAt(40.0 - 2e-5, -1.0, top, true), 1);
}

TEST(ToolPath, TheIndexedTestCountsWhatThePlainScanCountsAtTheBoundsOfMeeting) {
  // A 20 x 10 box, its bottom cut into 200 straights in line, its right side into 45 either
  // side of a half-disc notch of radius 0.5 about (20, 5), its top into 95 either side of one
  // about (10, 10), the notches reaching into the box; a tool of radius 1. The indexed test
  // passes over pieces from looks made for many places at once (the candidates along the
  // tool's path, each with the span of its place along that path where the piece may pass; a
  // straight whose ends both lie well within the tool) and from bounds with margins; each place
  // below lies where a piece only just meets the tool or only just misses it: beside the end
  // of a straight, a straight in line with the tool's centre ending just within or beyond its
  // circle, an arc's circle touching the tool's from outside (across the path and ahead along
  // it) and from within. Shifted by hairs about the touch tolerance, with ends kept and passed
  // over, the indexed test must count every contact the plain scan counts.
  Pieces box;
  for (int c = 0; c < 200; ++c) box.push_back(TToolPathPiece::Straight(0.1 * c, 0, 0.1 * (c + 1), 0));
  for (int c = 0; c < 45; ++c) box.push_back(TToolPathPiece::Straight(20, 0.1 * c, 20, 0.1 * (c + 1)));
  box.push_back(TToolPathPiece::Arc(20, 5, 0.5, kPi / 2, kPi));
  for (int c = 0; c < 45; ++c) box.push_back(TToolPathPiece::Straight(20, 5.5 + 0.1 * c, 20, 5.5 + 0.1 * (c + 1)));
  for (int c = 0; c < 95; ++c) box.push_back(TToolPathPiece::Straight(20 - 0.1 * c, 10, 20 - 0.1 * (c + 1), 10));
  box.push_back(TToolPathPiece::Arc(10, 10, 0.5, kPi, kPi));
  for (int c = 0; c < 95; ++c) box.push_back(TToolPathPiece::Straight(9.5 - 0.1 * c, 10, 9.5 - 0.1 * (c + 1), 10));
  box.push_back(TToolPathPiece::Straight(0, 10, 0, 0));
  // The sequence starts at the longest piece, the left side, far from every place below.
  const int own = 0;
  CToolPathWalker indexed(box, 1.0, true), plain(box, 1.0, true);
  indexed.BuildSequence();
  plain.BuildSequence();
  struct TPlace {
    const char* Name;
    double X, Y;
    int Contacts;  // unshifted, ends kept
  };
  const TPlace places[] = {
      {"below the bottom's end, touching its line", 20.0, -1.0, 2},
      {"in the corner, touching both walls at joints", 19.0, 1.0, 4},
      {"on the bottom's line, its circle through a joint", 4.0, 0.0, 4},
      {"below the notch, touching the arc from outside", 10.0, 8.5, 1},
      {"above the notch's centre, the arc touching from within", 10.0, 10.5, 3},
      {"before the side notch, touching the arc ahead", 18.5, 5.0, 1},
  };
  const double hairs[] = {-3e-9, -1e-9, -5e-10, 0.0, 5e-10, 1e-9, 3e-9};
  int compared = 0;
  for (const TPlace& place : places) {
    SCOPED_TRACE(place.Name);
    EXPECT_EQ(indexed.CountContactsAt(place.X, place.Y, own, true), place.Contacts);
    for (double dx : hairs) {
      for (double dy : hairs) {
        for (bool keepEnds : {false, true}) {
          const double x = place.X + dx, y = place.Y + dy;
          int expected = 0;
          {
            CPlainScans scans;
            expected = plain.CountContactsAt(x, y, own, keepEnds);
          }
          EXPECT_EQ(indexed.CountContactsAt(x, y, own, keepEnds), expected)
              << "shift " << dx << ", " << dy << (keepEnds ? " ends kept" : "");
          ++compared;
        }
      }
    }
  }
  EXPECT_EQ(compared, 6 * 7 * 7 * 2);
}

TEST(ToolPath, TheWalkersCoarseGridAnswersAsTheIndex) {
  // The walker files its pieces' reach in cells as wide as its widest queries: cells far wider
  // than the boxes (up to one cell for all), a width that is no number, and queries from a
  // point up to the whole ring must answer as the index does.
  std::vector<TIndexBox> boxes;
  const int n = 2000;
  for (int i = 0; i < n; ++i) {
    const double a0 = kTwoPi * i / n, a1 = kTwoPi * (i + 1) / n;
    const double r0 = 60 + 3 * std::sin(25 * a0), r1 = 60 + 3 * std::sin(25 * a1);
    const double x0 = r0 * std::cos(a0), y0 = r0 * std::sin(a0), x1 = r1 * std::cos(a1), y1 = r1 * std::sin(a1);
    boxes.push_back(TIndexBox{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)}.Grown(0.001));
  }
  boxes.push_back({-70, -1, 70, 1});  // a long box across the ring
  const CSpatialIndex index(boxes);
  for (double leastCell : {0.0, 1.0, 6.0, 40.0, 1e6, -5.0, std::nan("")}) {
    const CBoxGrid grid(boxes, leastCell);
    std::vector<int> fromGrid, fromIndex;
    for (int q = 0; q < 400; ++q) {
      const double a = kTwoPi * q / 400, r = 50 + (q % 7) * 3.0, reach = (q % 5) * (q % 3 == 0 ? 0.5 : 4.0);
      const TIndexBox query = TIndexBox::Around(r * std::cos(a), r * std::sin(a), reach);
      grid.QuerySorted(query, fromGrid);
      index.QuerySorted(query, fromIndex);
      ASSERT_EQ(fromGrid, fromIndex) << "cell " << leastCell << " query " << q;
    }
    grid.QuerySorted({-100, -100, 100, 100}, fromGrid);
    EXPECT_EQ(fromGrid.size(), boxes.size()) << "cell " << leastCell;
  }
}

// How far the point lies from the nearest piece of the contour.
double DistanceToContour(double x, double y, const Pieces& contour) {
  double nearest = 1e300;
  for (const TToolPathPiece& p : contour) {
    double d = 0;
    if (!p.IsArc) {
      const double dx = p.X1 - p.X0, dy = p.Y1 - p.Y0;
      const double t = std::clamp(((x - p.X0) * dx + (y - p.Y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      d = std::hypot(x - p.X0 - t * dx, y - p.Y0 - t * dy);
    } else {
      const double a = std::atan2(y - p.Cy, x - p.Cx);
      const double into = std::remainder(a - p.Start - p.Sweep / 2, kTwoPi);
      double x0, y0, x1, y1;
      p.EndPoint(0, x0, y0);
      p.EndPoint(1, x1, y1);
      d = std::fabs(into) <= p.Sweep / 2 ? std::fabs(std::hypot(x - p.Cx, y - p.Cy) - p.R)
                                         : std::min(std::hypot(x - x0, y - y0), std::hypot(x - x1, y - y1));
    }
    nearest = std::min(nearest, d);
  }
  return nearest;
}

TEST(ToolPath, PocketsHardlyWiderThanTheToolGiveAPathOffTheirWalls) {
  // Boxes a hair to a millimetre wider than the tool, their corners rounded tighter than it: the
  // tool's path must keep the tool off every wall (no point nearer a piece than its radius, but
  // for a thousandth) and run round the box of centres that keep it so (the corner arcs,
  // tighter than the tool, take nothing of it). The first is a pocket of a customer's part, for
  // which the walk once rolled the tool about the joint of an arc and a straight, three
  // millimetres into the wall.
  struct TBoxCase {
    double X, Y, A, B, R;
    std::array<double, 4> Corners;
  };
  std::vector<TBoxCase> cases{{22.23, 17.31, 3.36, 6.8577 / 2, 3.302, {1.9252, 2.9108, 2.9847, 2.2272}}};
  std::mt19937 random(20261218);
  const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  for (int i = 0; i < 300; ++i) {
    const double r = uniform(0.8, 6.5);
    const double a = r + (i % 3 == 0 ? uniform(0.002, 0.05) : uniform(0.002, 1.0));
    const double b = r + (i % 4 == 0 ? uniform(0.002, 0.05) : uniform(0.002, 2.0));
    TBoxCase c{uniform(-50, 50), uniform(-50, 50), a, b, r, {}};
    for (double& corner : c.Corners) corner = uniform(0.3, 0.99) * std::min({r, a, b});
    cases.push_back(c);
  }
  int walked = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TBoxCase& c = cases[i];
    char text[200];
    std::snprintf(text, sizeof text, "box %zu about (%.6f, %.6f), %.6f by %.6f either way, tool %.6f, corners %.6f %.6f %.6f %.6f", i,
                  c.X, c.Y, c.A, c.B, c.R, c.Corners[0], c.Corners[1], c.Corners[2], c.Corners[3]);
    SCOPED_TRACE(text);
    const Pieces contour = RoundedBox(c.X, c.Y, c.A, c.B, c.Corners);
    const auto runs = WalkKeepingClear(contour, c.R, true);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const TToolPathRun& run : runs)
      for (const TToolPathSegment& s : run) {
        const int n = std::max(2, static_cast<int>(std::ceil(s.Piece.Length() / 0.01)));
        for (int k = 0; k <= n; ++k) {
          double x, y;
          if (s.Piece.IsArc) {
            const double t = s.Piece.Start + s.Piece.Sweep * k / n;
            x = s.Piece.Cx + s.Piece.R * std::cos(t), y = s.Piece.Cy + s.Piece.R * std::sin(t);
          } else {
            x = s.Piece.X0 + (s.Piece.X1 - s.Piece.X0) * k / n, y = s.Piece.Y0 + (s.Piece.Y1 - s.Piece.Y0) * k / n;
          }
          ASSERT_GE(DistanceToContour(x, y, contour), c.R - 0.001) << "(" << x << ", " << y << ")";
          ASSERT_TRUE(std::fabs(x - c.X) < c.A && std::fabs(y - c.Y) < c.B) << "(" << x << ", " << y << ")";
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
      }
    // A walk may find no room where there is a few hundredths of it (the tool is then not
    // taken for the pocket); where it finds some, the path runs round that box, unless a side of
    // the box is shorter than a path's shortest piece.
    if (runs.empty() || c.A - c.R < 0.005 || c.B - c.R < 0.005) continue;
    ASSERT_EQ(runs.size(), 1u);
    ++walked;
    EXPECT_NEAR(x0, c.X - c.A + c.R, 0.002);
    EXPECT_NEAR(x1, c.X + c.A - c.R, 0.002);
    EXPECT_NEAR(y0, c.Y - c.B + c.R, 0.002);
    EXPECT_NEAR(y1, c.Y + c.B - c.R, 0.002);
  }
  EXPECT_GT(walked, 150);
}


TEST(ToolPath, AnArmsEndOfTwoCornerArcsAHairApartGivesOneUnbrokenRun) {
  // The contour of a customer's L pocket as the trajectory builder hands it to the walker: the
  // end of its 6.74 mm arm is two corner arcs of 3.3563 mm whose straight of 0.031 mm between
  // them has been welded into the first. The walk once jumped 0.024 mm between two of the tiny
  // arcs it made there, and the run, cleaned up, came out open: the line across the pocket's
  // middle then counted nothing as outside the ring and ran through the wall.
  const Pieces contour{
      TToolPathPiece::Arc(22.604800, 56.325200, 3.034800, 1.570796, 1.570796),
      TToolPathPiece::Straight(19.570000, 56.325200, 19.570000, 42.156300),
      TToolPathPiece::Arc(22.926300, 42.156300, 3.356300, 3.141593, 1.580152),
      TToolPathPiece::Arc(22.957700, 42.156300, 3.356300, 4.712389, 1.570796),
      TToolPathPiece::Straight(26.314000, 42.156300, 26.314000, 50.934500),
      TToolPathPiece::Straight(26.314000, 50.934500, 37.079800, 50.934500),
      TToolPathPiece::Arc(37.079800, 53.984700, 3.050200, 4.712389, 1.570796),
      TToolPathPiece::Straight(40.130000, 53.984700, 40.130000, 56.467900),
      TToolPathPiece::Arc(37.237900, 56.467900, 2.892100, 0.000000, 1.570796),
      TToolPathPiece::Straight(37.237900, 59.360000, 22.604800, 59.360000)};
  const double r = 3.302;
  const auto runs = WalkKeepingClear(contour, r, true);
  ASSERT_EQ(runs.size(), 1u);
  const TToolPathRun& run = runs.front();
  ASSERT_GE(run.size(), 4u);
  const auto end = [](const TToolPathSegment& s, bool last, double& x, double& y) {
    s.Piece.EndPoint(s.Backward == last ? 0 : 1, x, y);
  };
  double lowest = 1e300;
  for (std::size_t k = 0; k < run.size(); ++k) {
    double ex, ey, sx, sy;
    end(run[k], true, ex, ey);
    end(run[(k + 1) % run.size()], false, sx, sy);
    EXPECT_LE(std::hypot(ex - sx, ey - sy), 0.02) << "after piece " << k << " at (" << ex << ", " << ey << ")";
    const TToolPathPiece& p = run[k].Piece;
    for (int i = 0; i <= 100; ++i) {
      double x, y;
      if (p.IsArc) {
        const double t = p.Start + p.Sweep * i / 100;
        x = p.Cx + p.R * std::cos(t), y = p.Cy + p.R * std::sin(t);
      } else {
        x = p.X0 + (p.X1 - p.X0) * i / 100, y = p.Y0 + (p.Y1 - p.Y0) * i / 100;
      }
      EXPECT_GE(DistanceToContour(x, y, contour), r - 0.001) << "(" << x << ", " << y << ")";
      lowest = std::min(lowest, y);
    }
  }
  // It still reaches down into the arm's end: the centres there lie 0.054 mm above its bottom
  // arcs' lowest points, so within a few hundredths of 38.80 + r.
  EXPECT_NEAR(lowest, 38.80 + r, 0.01);
}

}  // namespace
