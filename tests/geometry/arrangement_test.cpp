// The arrangement of closed loops: faces told which loops hold them, whether the loops cross,
// nest, float apart, share an edge or end on one another's edge; the edges between faces; the
// loops that hold a loop. And the arrangement built for speed against the plain first version
// (support/arrangement_reference.h) on seeded random drawings: the same faces, edges, loops,
// node numbers and cycles, to the last bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geometry/arrangement.h"
#include "support/arrangement_reference.h"

namespace {

std::vector<T2DCoordDef> Box(float x0, float y0, float x1, float y1, bool clockwise = false) {
  std::vector<T2DCoordDef> p = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  if (clockwise) std::reverse(p.begin(), p.end());
  return p;
}

// The area of the faces each set of loops holds (by the sets' names), summed over the
// arrangement's cycles; the outside (held by none) left out.
std::map<std::string, double> AreasBySet(const CLoopArrangement& a) {
  std::map<std::string, double> areas;
  for (const CLoopArrangement::TFace& f : a.Faces()) {
    std::string name;
    for (std::int32_t l : f.Loops) name += static_cast<char>('A' + l);
    if (!name.empty()) areas[name] += f.Area;
  }
  for (auto it = areas.begin(); it != areas.end();)
    it = std::fabs(it->second) < 1e-9 ? areas.erase(it) : std::next(it);
  return areas;
}

// The length of the edges that part a face inside the loop from one outside it.
double RimOf(const CLoopArrangement& a, std::int32_t loop) {
  double rim = 0.0;
  for (const CLoopArrangement::TEdge& e : a.Edges()) {
    auto holds = [&](std::int32_t face) {
      const auto& loops = a.Faces()[static_cast<std::size_t>(face)].Loops;
      return std::find(loops.begin(), loops.end(), loop) != loops.end();
    };
    if (holds(e.Left) != holds(e.Right)) rim += e.Length;
  }
  return rim;
}

TEST(LoopArrangement, FacesKnowTheLoopsThatHoldThem) {
  struct TCase {
    const char* Name;
    std::vector<std::vector<T2DCoordDef>> Loops;
    std::map<std::string, double> Areas;
    std::vector<std::vector<std::int32_t>> Around;
  };
  const std::vector<TCase> cases = {
      {"two squares crossing", {Box(0, 0, 4, 4), Box(2, 2, 6, 6, true)}, {{"A", 12}, {"B", 12}, {"AB", 4}}, {{}, {}}},
      {"two squares floating inside a third",
       {Box(0, 0, 10, 10), Box(2, 2, 4, 4), Box(6, 6, 8, 8, true)},
       {{"A", 92}, {"AB", 4}, {"AC", 4}},
       {{}, {0}, {0}}},
      {"stepped pockets sharing an edge",
       {Box(0, 0, 10, 10), Box(2, 2, 5, 8), Box(5, 2, 8, 8)},
       {{"A", 64}, {"AB", 18}, {"AC", 18}},
       {{}, {0}, {0}}},
      {"a notch over the edge", {Box(0, 0, 10, 10), Box(4, -2, 6, 3)}, {{"A", 94}, {"AB", 6}, {"B", 4}}, {{}, {}}},
      {"a notch drawn to the edge", {Box(0, 0, 10, 10), Box(4, 0, 6, 3)}, {{"A", 94}, {"AB", 6}}, {{}, {0}}},
      {"an island in a pocket touching its corner",
       {Box(0, 0, 10, 10), Box(2, 2, 8, 8), Box(2, 2, 4, 4)},
       {{"A", 64}, {"AB", 32}, {"ABC", 4}},
       {{}, {0}, {0, 1}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CLoopArrangement a;
    for (const auto& loop : c.Loops) a.AddLoop(loop);
    a.Build();
    const auto areas = AreasBySet(a);
    ASSERT_EQ(areas.size(), c.Areas.size());
    for (const auto& [set, area] : c.Areas) {
      ASSERT_TRUE(areas.count(set)) << set;
      EXPECT_NEAR(areas.at(set), area, 1e-6) << set;
    }
    for (std::size_t l = 0; l < c.Loops.size(); ++l) {
      EXPECT_EQ(a.Around(static_cast<std::int32_t>(l)), c.Around[l]) << l;
      double perimeter = 0.0;
      const auto& loop = c.Loops[l];
      for (std::size_t k = 0; k < loop.size(); ++k)
        perimeter += std::hypot(loop[(k + 1) % loop.size()].x - loop[k].x, loop[(k + 1) % loop.size()].y - loop[k].y);
      EXPECT_NEAR(RimOf(a, static_cast<std::int32_t>(l)), perimeter, 1e-6) << l;
    }
  }
}

// Seeded random drawings for the comparison with the reference.
using TLoop = std::vector<T2DCoordDef>;
using TRandom = std::mt19937;

double Uniform(TRandom& random, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); }
int UniformInt(TRandom& random, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }

TLoop Turned(TLoop loop, bool clockwise) {
  if (clockwise) std::reverse(loop.begin(), loop.end());
  return loop;
}

// A circle cut into n straights, starting at the angle phase.
TLoop Circle(double cx, double cy, double r, int n, bool clockwise = false, double phase = 0.0) {
  TLoop loop;
  for (int i = 0; i < n; ++i) {
    const double a = phase + 2 * std::numbers::pi * i / n;
    loop.push_back({static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a))});
  }
  return Turned(std::move(loop), clockwise);
}

// A rectangle with its corners rounded by r (each quarter in perCorner straights) and its sides
// cut into pieces no longer than step, as an outline is cut for measuring.
TLoop RoundedRect(double x0, double y0, double x1, double y1, double r, int perCorner, double step, bool clockwise = false) {
  TLoop loop;
  const double cx[4] = {x1 - r, x1 - r, x0 + r, x0 + r}, cy[4] = {y0 + r, y1 - r, y1 - r, y0 + r};
  for (int c = 0; c < 4; ++c) {
    const double a0 = (c - 1) * std::numbers::pi / 2;
    for (int i = 0; i <= perCorner; ++i) {
      const double a = a0 + std::numbers::pi / 2 * i / perCorner;
      loop.push_back({static_cast<float>(cx[c] + r * std::cos(a)), static_cast<float>(cy[c] + r * std::sin(a))});
    }
    // The side to the next corner.
    const double ax = cx[c] + r * std::cos(a0 + std::numbers::pi / 2), ay = cy[c] + r * std::sin(a0 + std::numbers::pi / 2);
    const double bx = cx[(c + 1) % 4] + r * std::cos(a0 + std::numbers::pi / 2);
    const double by = cy[(c + 1) % 4] + r * std::sin(a0 + std::numbers::pi / 2);
    const int pieces = std::max(1, static_cast<int>(std::hypot(bx - ax, by - ay) / step));
    for (int i = 1; i < pieces; ++i)
      loop.push_back({static_cast<float>(ax + (bx - ax) * i / pieces), static_cast<float>(ay + (by - ay) * i / pieces)});
  }
  return Turned(std::move(loop), clockwise);
}

// The loop with every point moved by up to amount each way.
TLoop Jittered(TLoop loop, double amount, TRandom& random) {
  for (T2DCoordDef& p : loop) {
    p.x = static_cast<float>(p.x + Uniform(random, -amount, amount));
    p.y = static_cast<float>(p.y + Uniform(random, -amount, amount));
  }
  return loop;
}

constexpr double kTolerance = 0.0001;

// A block with rounded pockets and drilled holes on a grid; some pockets hold an island or a
// second pocket, some holes are drawn twice within the tolerance, some pockets overlap their
// neighbour or stand a hairline from it.
std::vector<TLoop> PocketBlock(TRandom& random) {
  std::vector<TLoop> loops;
  const int columns = 12, rows = 10;
  loops.push_back(RoundedRect(0, 0, columns * 12 + 4, rows * 9 + 4, 3, 16, 2.0));
  for (int k = 0; k < columns * rows; ++k) {
    const double x = 4 + (k % columns) * 12, y = 4 + (k / columns) * 9;
    switch (UniformInt(random, 0, 7)) {
      case 0:
        loops.push_back(Circle(x + 4, y + 2.5, 1.5, UniformInt(random, 12, 200), random() % 2 == 0));
        break;
      case 1:  // a hole drawn twice, the second a little off
        loops.push_back(Circle(x + 4, y + 2.5, 1.5, 64));
        loops.push_back(Jittered(Circle(x + 4, y + 2.5, 1.5, 64), 0.4 * kTolerance, random));
        break;
      case 2:  // a pocket with an island, or with a deeper pocket touching its corner
        loops.push_back(RoundedRect(x, y, x + 8, y + 5, 1.5, 24, 0.1));
        if (random() % 2 == 0) loops.push_back(Circle(x + 4, y + 2.5, 1, 48, true));
        else loops.push_back(RoundedRect(x, y, x + 4, y + 3, 0, 1, 0.1));
        break;
      case 3:  // a pocket reaching into the next cell's: overlapping, or a hairline short of it
        loops.push_back(RoundedRect(x, y, x + 12 + Uniform(random, -6, 2) * kTolerance, y + 5, 1.5, 8, 0.2));
        break;
      case 4:  // a notch over the block's edge or drawn to it
        if (k % columns == 0) {
          loops.push_back(RoundedRect(random() % 2 == 0 ? -2 : 0, y, x + 3, y + 4, 0, 1, 0.25));
          break;
        }
        [[fallthrough]];
      case 5:  // stepped pockets sharing an edge
        loops.push_back(RoundedRect(x, y, x + 4, y + 5, 0, 1, 0.1));
        loops.push_back(RoundedRect(x + 4, y, x + 8, y + 5, 0, 1, 0.1, true));
        break;
      case 6:  // a circle touching a pocket's side from outside, another crossing it
        loops.push_back(RoundedRect(x, y, x + 6, y + 5, 1, 6, 0.3));
        loops.push_back(Circle(x + 7.5, y + 2.5, 1.5, 90, false, std::numbers::pi));
        loops.push_back(Circle(x + 3, y + 5, 1, 33));
        break;
      default:
        break;
    }
  }
  return loops;
}

// Loops of all sizes thrown on one another: circles and rounded rectangles crossing, nested,
// some of very many points, some smaller than the tolerance, some with repeated points.
std::vector<TLoop> Crowd(TRandom& random) {
  std::vector<TLoop> loops;
  for (int i = 0; i < 160; ++i) {
    const double cx = Uniform(random, 0, 60), cy = Uniform(random, 0, 60);
    const double size = std::exp(Uniform(random, std::log(0.5), std::log(20.0)));
    const bool clockwise = random() % 3 == 0;
    TLoop loop;
    switch (UniformInt(random, 0, 10)) {
      case 10:  // a square turned at random, of four long straights across much of the field
        loop = Circle(cx, cy, 30 * Uniform(random, 0.5, 1), 4, clockwise, Uniform(random, 0, 1));
        break;
      case 0:
        loop = Circle(cx, cy, size, UniformInt(random, 2000, 6000), clockwise, Uniform(random, 0, 1));
        break;
      case 1:
        loop = Circle(cx, cy, 0.3 * kTolerance, 5);
        break;
      case 2:  // repeated points, and a spike out and back
        loop = Circle(cx, cy, size, 40, clockwise);
        loop.insert(loop.begin() + 5, loop[5]);
        loop.insert(loop.begin() + 10, {loop[9].x + 1.0f, loop[9].y});
        loop.insert(loop.begin() + 11, loop[9]);
        break;
      case 3:
      case 4:
      case 5:
        loop = RoundedRect(cx, cy, cx + size, cy + size * Uniform(random, 0.3, 1.5), size * Uniform(random, 0, 0.2),
                           UniformInt(random, 1, 30), size / UniformInt(random, 1, 50), clockwise);
        break;
      default:
        loop = Circle(cx, cy, size, UniformInt(random, 8, 300), clockwise, Uniform(random, 0, 1));
        break;
    }
    loops.push_back(std::move(loop));
    // Now and then the same loop again a few tolerances aside, or within the tolerance.
    if (random() % 8 == 0) {
      const double shift = random() % 2 == 0 ? 3 * kTolerance : 0.5 * kTolerance;
      TLoop copy = loops.back();
      for (T2DCoordDef& p : copy) p.x = static_cast<float>(p.x + shift);
      loops.push_back(std::move(copy));
    }
  }
  return loops;
}

// Loops on a coarse lattice: many shared and overlapping collinear edges, corners on edges,
// nodes where many edges meet at equal angles.
std::vector<TLoop> Lattice(TRandom& random) {
  std::vector<TLoop> loops;
  for (int i = 0; i < 150; ++i) {
    const int x0 = UniformInt(random, 0, 20), y0 = UniformInt(random, 0, 20);
    const int w = UniformInt(random, 1, 6), h = UniformInt(random, 1, 6);
    if (random() % 4 == 0) {
      loops.push_back({{static_cast<float>(x0), static_cast<float>(y0)},
                       {static_cast<float>(x0 + w), static_cast<float>(y0)},
                       {static_cast<float>(x0), static_cast<float>(y0 + h)}});
      continue;
    }
    loops.push_back(RoundedRect(x0, y0, x0 + w, y0 + h, 0, 1, UniformInt(random, 1, 3) * 0.5, random() % 2 == 0));
  }
  // Pins whose tips touch the lattice's edges, several at one point a fraction of the tolerance
  // apart: an edge cut at one place by ends that are not quite one point.
  for (int i = 0; i < 80; ++i) {
    const double x = UniformInt(random, 2, 7), y = UniformInt(random, 2, 7);
    const double off[] = {-0.4, -0.1, 0.2, 0.45};
    const double tx = x + off[UniformInt(random, 0, 3)] * kTolerance, ty = y + off[UniformInt(random, 0, 3)] * kTolerance;
    const double sx = UniformInt(random, 0, 1) == 0 ? -1 : 1, sy = UniformInt(random, 0, 1) == 0 ? -1 : 1;
    loops.push_back({{static_cast<float>(tx), static_cast<float>(ty)},
                     {static_cast<float>(tx + 0.3 * sx), static_cast<float>(ty + 0.7 * sy)},
                     {static_cast<float>(tx - 0.2 * sx), static_cast<float>(ty + 0.6 * sy)}});
  }
  return loops;
}

// Triangles whose first edges run through one point, crossing there at odd places along one
// another (the lines pass through it exactly, the crossings come out a little apart), some along
// one another.
std::vector<TLoop> Spokes(TRandom& random) {
  std::vector<TLoop> loops;
  const float cx = 10.0f, cy = 10.0f;
  for (int i = 0; i < 60; ++i) {
    int dx = UniformInt(random, -4, 4), dy = UniformInt(random, -4, 4);
    if (dx == 0 && dy == 0) dx = 1;
    const int a = UniformInt(random, 1, 5), b = UniformInt(random, 1, 5), w = UniformInt(random, 1, 3);
    const float ax = cx - static_cast<float>(a * dx) * 0.5f, ay = cy - static_cast<float>(a * dy) * 0.5f;
    const float bx = cx + static_cast<float>(b * dx) * 0.5f, by = cy + static_cast<float>(b * dy) * 0.5f;
    loops.push_back(Turned({{ax, ay}, {bx, by}, {bx - static_cast<float>(w * dy) * 0.25f, by + static_cast<float>(w * dx) * 0.25f}},
                           random() % 2 == 0));
  }
  return loops;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(LoopArrangement, MatchesTheReferenceToTheBit) {
  struct TScene {
    const char* Name;
    std::vector<TLoop> (*Make)(TRandom&);
    unsigned Seeds;
  };
  const TScene scenes[] = {
      {"pocket block", PocketBlock, 3}, {"crowd", Crowd, 3}, {"lattice", Lattice, 4}, {"spokes", Spokes, 6}};
  for (const TScene& scene : scenes)
    for (unsigned seed = 1; seed <= scene.Seeds; ++seed) {
      SCOPED_TRACE(std::string(scene.Name) + " seed " + std::to_string(seed));
      TRandom random(seed);
      const std::vector<TLoop> loops = scene.Make(random);
      CLoopArrangement fast;
      arrangement_reference::CLoopArrangement plain;
      for (const TLoop& loop : loops) ASSERT_EQ(fast.AddLoop(loop), plain.AddLoop(loop));
      fast.Build();
      plain.Build();
      // The drawing is no trivial one: loops cut one another into many faces.
      EXPECT_GT(plain.Faces().size(), loops.size());
      ASSERT_EQ(fast.Faces().size(), plain.Faces().size());
      for (std::size_t f = 0; f < plain.Faces().size(); ++f) {
        const auto& a = fast.Faces()[f];
        const auto& b = plain.Faces()[f];
        ASSERT_TRUE(SameBits(a.Area, b.Area) && SameBits(a.Mx, b.Mx) && SameBits(a.My, b.My)) << "face " << f;
        ASSERT_EQ(a.Loops, b.Loops) << "face " << f;
      }
      ASSERT_EQ(fast.Edges().size(), plain.Edges().size());
      for (std::size_t e = 0; e < plain.Edges().size(); ++e) {
        const auto& a = fast.Edges()[e];
        const auto& b = plain.Edges()[e];
        ASSERT_TRUE(SameBits(a.Length, b.Length) && a.Left == b.Left && a.Right == b.Right) << "edge " << e;
      }
      for (std::size_t l = 0; l < loops.size(); ++l)
        ASSERT_EQ(fast.Around(static_cast<std::int32_t>(l)), plain.Around(static_cast<std::int32_t>(l))) << "loop " << l;
    }
}

// The node finder numbers points as the reference does: clusters of points within the tolerance,
// points on and about the cells' sides, equally near nodes.
TEST(ArrangementNodes, NumberAsTheReference) {
  TRandom random(7);
  for (const double tolerance : {kTolerance, 0.25, 1e-9}) {
    SCOPED_TRACE(tolerance);
    CArrangementNodes fast(tolerance);
    arrangement_reference::CArrangementNodes plain(tolerance);
    const double cell = 4 * tolerance;
    for (int i = 0; i < 60000; ++i) {
      double x, y;
      switch (i % 4) {
        case 0:  // anywhere in a small field
          x = Uniform(random, -50, 50) * cell, y = Uniform(random, -50, 50) * cell;
          break;
        case 1:  // near a cell's corner
          x = UniformInt(random, -20, 20) * cell + Uniform(random, -1.5, 1.5) * tolerance;
          y = UniformInt(random, -20, 20) * cell + Uniform(random, -1.5, 1.5) * tolerance;
          break;
        case 2:  // near a node made before, within the tolerance or just beyond it
          if (!plain.X.empty()) {
            const auto k = static_cast<std::size_t>(UniformInt(random, 0, static_cast<int>(plain.X.size()) - 1));
            const double a = Uniform(random, 0, 2 * std::numbers::pi), d = Uniform(random, 0.5, 1.2) * tolerance;
            x = plain.X[k] + d * std::cos(a), y = plain.Y[k] + d * std::sin(a);
            break;
          }
          [[fallthrough]];
        default:  // on a lattice of half tolerances: many equally near nodes
          x = UniformInt(random, -40, 40) * tolerance / 2, y = UniformInt(random, -40, 40) * tolerance / 2;
          break;
      }
      ASSERT_EQ(fast.Find(x, y), plain.Find(x, y)) << "point " << i;
    }
    ASSERT_EQ(fast.X, plain.X);
    ASSERT_EQ(fast.Y, plain.Y);
  }
}

// The cycles traced on random graphs over a small lattice (many edges leaving a node at one
// angle, nodes of one edge, nodes of none) are the reference's: their nodes in order, their sums.
TEST(ArrangementCycles, TraceAsTheReference) {
  TRandom random(11);
  for (int graph = 0; graph < 40; ++graph) {
    SCOPED_TRACE(graph);
    const int side = UniformInt(random, 2, 12);
    std::vector<double> x, y;
    for (int i = 0; i < side * side; ++i) x.push_back(i % side * 0.5), y.push_back(i / side * 0.5);
    std::vector<std::pair<std::int32_t, std::int32_t>> edges;
    const int count = UniformInt(random, 1, 4 * side * side);
    for (int e = 0; e < count; ++e) {
      const std::int32_t a = UniformInt(random, 0, side * side - 1), b = UniformInt(random, 0, side * side - 1);
      if (a != b) edges.emplace_back(a, b);
    }
    std::vector<TArrangementCycle> fast;
    std::vector<arrangement_reference::TArrangementCycle> plain;
    std::vector<std::int32_t> fastOf, plainOf;
    TraceArrangementCycles(x, y, edges, fast, fastOf);
    arrangement_reference::TraceArrangementCycles(x, y, edges, plain, plainOf);
    ASSERT_EQ(fastOf, plainOf);
    ASSERT_EQ(fast.size(), plain.size());
    for (std::size_t c = 0; c < plain.size(); ++c) {
      ASSERT_EQ(fast[c].Nodes, plain[c].Nodes) << "cycle " << c;
      ASSERT_TRUE(SameBits(fast[c].Area, plain[c].Area) && SameBits(fast[c].Mx, plain[c].Mx) &&
                  SameBits(fast[c].My, plain[c].My))
          << "cycle " << c;
    }
  }
}

}  // namespace
