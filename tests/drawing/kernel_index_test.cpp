// The drawing kernel's routines that search through the spatial index give exactly what the
// plain scans they replaced give, on random drawings: two views are built alike from one seed,
// one routine runs with the index and once with plain scans, and the views (every line to the
// last bit, every group) and the answers must agree. And the view's index of its primitives
// serves two threads at once.
#include "drawing/kernel/item_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/connection_expert.h"
#include "drawing/kernel/fillet_selection.h"
#include "drawing/kernel/group_assistant.h"
#include "drawing/kernel/instrument_region.h"
#include "drawing/kernel/intersections.h"
#include "drawing/kernel/tool_trajectory.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "geometry/polygon.h"
#include "geometry/spatial_index.h"

namespace {

constexpr double kPi = 3.141592653589793;

// ---------------------------------------------------------------- drawings

// Lines scattered over a square: straights, arcs, circles and splines by turns, snapped to a
// coarse grid so that many meet end to end, touch or overlap.
void ScatterLines(CDrawingContainer& view, std::mt19937& random, int count) {
  const double side = 8.0 * std::sqrt(static_cast<double>(count));
  std::uniform_int_distribution<int> cell(0, static_cast<int>(side / 2));
  std::uniform_real_distribution<double> turn(0.0, 2 * kPi), size(1.0, 6.0);
  auto at = [&]() { return 2.0 * cell(random); };
  for (int i = 0; i < count; ++i) {
    const double x = at(), y = at();
    switch (i % 7) {
      case 0:
      case 1:
      case 2: view.AddStraight(true, T2DPoint{x, y}, T2DPoint{at(), at()}); break;
      case 3:
      case 4: view.AddArc(true, T2DPoint{x, y}, size(random), turn(random), 0.5 + turn(random) / 2); break;
      case 5: view.AddCircle(true, T2DPoint{x, y}, size(random)); break;
      default: {
        const T2DPoint points[4] = {{x, y}, {x + size(random), y - size(random)}, {x - size(random), y + size(random)},
                                    {x + size(random), y + size(random)}};
        view.AddSpline(true, points);
      }
    }
  }
}

// A closed outline of teeth round a circle, each a straight out and an arc back (bulging out
// or in), with random sizes; the lines are made in the view in chain order.
std::vector<CGraphic*> ToothedOutline(CDrawingContainer& view, std::mt19937& random, int teeth, double scale) {
  std::uniform_real_distribution<double> height(0.2, 3.0), sweep(0.1, 1.0), width(1.0, 6.0);
  std::vector<double> widths;
  double total = 0;
  for (int k = 0; k < teeth; ++k) {
    widths.push_back(width(random));
    total += widths.back();
  }
  const double radius = total / (2 * kPi) + 5;
  std::vector<CGraphic*> lines;
  double a0 = 0;
  for (int k = 0; k < teeth; ++k) {
    const double a1 = a0 + widths[static_cast<std::size_t>(k)] / total * 2 * kPi, mid = (a0 + a1) / 2;
    const double h = height(random) * scale, s = sweep(random);
    const T2DPoint p{radius * std::cos(a0), radius * std::sin(a0)};
    const T2DPoint q{(radius + h) * std::cos(mid), (radius + h) * std::sin(mid)};
    const T2DPoint next{radius * std::cos(a1), radius * std::sin(a1)};
    lines.push_back(view.AddStraight(true, p, q));
    const double cx = (q.x + next.x) / 2, cy = (q.y + next.y) / 2, dx = next.x - q.x, dy = next.y - q.y;
    const double chord = std::hypot(dx, dy), rho = chord / (2 * std::sin(s / 2)), toCentre = rho * std::cos(s / 2);
    const double side = k % 2 == 0 ? 1.0 : -1.0;
    const T2DPoint o{cx - side * dy / chord * toCentre, cy + side * dx / chord * toCentre};
    const double start = side > 0 ? std::atan2(q.y - o.y, q.x - o.x) : std::atan2(next.y - o.y, next.x - o.x);
    lines.push_back(view.AddArc(true, o, rho, start, s));
    a0 = a1;
  }
  return lines;
}

// A closed polygon of straights round a ragged star.
std::vector<CGraphic*> RaggedOutline(CDrawingContainer& view, std::mt19937& random, int corners) {
  std::uniform_real_distribution<double> radius(20.0, 40.0);
  std::vector<T2DPoint> points;
  for (int i = 0; i < corners; ++i) {
    const double t = 2 * kPi * i / corners, r = radius(random);
    points.push_back({r * std::cos(t), r * std::sin(t)});
  }
  std::vector<CGraphic*> lines;
  for (int i = 0; i < corners; ++i) lines.push_back(view.AddStraight(true, points[static_cast<std::size_t>(i)],
                                                                     points[static_cast<std::size_t>((i + 1) % corners)]));
  return lines;
}

CGroup* GroupOf(CDrawingContainer& view, std::vector<CGraphic*> lines) {
  return view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
}

// The view written out: every primitive's class and geometry to the last bit, in list order,
// with the place of its group among the view's groups.
std::string Written(CDrawingContainer& view) {
  std::string text;
  char buffer[512];
  for (int i = 0; i < view.GetGraphObjCount(); ++i) {
    CGraphic* p = view.GetGraphObj(i);
    int group = -1;
    for (int g = 0; g < view.GetGroupObjCount(); ++g)
      if (p->GetGroup() == view.GetGroupObj(g)) group = g;
    std::snprintf(buffer, sizeof buffer, "%s g%d %a %a", p->ClassName(), group, p->PositionX.Get(), p->PositionY.Get());
    text += buffer;
    if (auto* s = dynamic_cast<CStraight*>(p)) {
      std::snprintf(buffer, sizeof buffer, " %a %a", s->DeltaX.Get(), s->DeltaY.Get());
      text += buffer;
    } else if (auto* a = dynamic_cast<CArc*>(p)) {
      std::snprintf(buffer, sizeof buffer, " %a %a %a", a->Radius.Get(), a->StartAngle.Get(), a->DeltaAngle.Get());
      text += buffer;
    } else if (auto* c = dynamic_cast<CCircle*>(p)) {
      std::snprintf(buffer, sizeof buffer, " %a", c->Radius.Get());
      text += buffer;
    } else if (auto* sp = dynamic_cast<CSpline*>(p)) {
      for (int k = 0; k < 4; ++k) {
        std::snprintf(buffer, sizeof buffer, " %a %a", sp->PX[k], sp->PY[k]);
        text += buffer;
      }
    }
    text += "\n";
  }
  std::snprintf(buffer, sizeof buffer, "groups %d selection %d\n", view.GetGroupObjCount(), view.ftmpGroup->GetItemsCount());
  return text + buffer;
}

// Two views made alike by `make` from one seed; `act` runs on the first with the index and on
// the second with plain scans, and both its answers (as text) and the views must agree.
void ExpectAlike(const std::function<void(CDrawingContainer&, std::mt19937&)>& make,
                 const std::function<std::string(CDrawingContainer&)>& act, unsigned seed, const char* what) {
  RegisterDrawingClasses();
  CDrawingContainer indexed(nullptr), plain(nullptr);
  std::mt19937 one(seed), two(seed);
  make(indexed, one);
  make(plain, two);
  ASSERT_EQ(Written(indexed), Written(plain)) << "the views must start alike";
  const std::string fast = act(indexed);
  std::string slow;
  {
    CPlainScans scans;
    slow = act(plain);
  }
  EXPECT_EQ(fast, slow) << what << ", seed " << seed;
  EXPECT_EQ(Written(indexed), Written(plain)) << what << ", seed " << seed;
}

std::string Point(double x, double y) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "(%a %a)", x, y);
  return buffer;
}

// ---------------------------------------------------------------- near pairs

// The sweep's pairs are every pair whose boxes meet once the first is grown, in ascending order,
// also where many boxes share a left side, lie left of zero or start at zero of either sign, or
// have left sides closer together than single precision tells apart.
TEST(KernelIndex, NearPairsBySweepFindsThePairsOfAScanInOrder) {
  struct Case {
    const char* name;
    int count;
    double spread;  // boxes' left sides come from this many steps of 0.5
    double size;    // the largest width and height
    double height;  // the boxes' bottoms lie within this of zero
    double jitter;  // each left side moves right by up to this
    double offset;  // and the whole row by this
  };
  const Case cases[] = {{"few boxes", 40, 30, 1.5, 2, 0, 0},
                        {"a long row", 3000, 6000, 1.5, 2, 0, 0},
                        {"several on each left side", 2000, 400, 0.2, 0.5, 0, 0},
                        {"left sides apart by less than a float's step", 3000, 300, 0.3, 0.5, 1e-6, 0},
                        {"far out, where a float's step is more than the reach", 3000, 3000, 0.3, 0.5, 0.7, 3e7}};
  for (const Case& c : cases) {
    std::mt19937 random(static_cast<unsigned>(c.count));
    std::uniform_int_distribution<int> step(0, static_cast<int>(c.spread));
    std::uniform_real_distribution<double> size(0.0, c.size), y(-c.height, c.height), jitter(0.0, c.jitter);
    std::vector<TIndexBox> boxes;
    for (int k = 0; k < c.count; ++k) {
      // Left sides on both sides of zero, -0 among them.
      double x = 0.5 * step(random) - 0.25 * c.spread;
      if (x == 0.0 && k % 2 == 1) x = -0.0;
      if (c.jitter > 0.0) x += jitter(random);
      x += c.offset;
      const double bottom = y(random);
      boxes.push_back(TIndexBox{x, bottom, x + size(random), bottom + size(random)});
    }
    std::vector<std::pair<int, int>> scan;
    for (int i = 0; i < c.count; ++i)
      for (int j = i + 1; j < c.count; ++j)
        if (boxes[static_cast<std::size_t>(i)].Grown(0.25).Meets(boxes[static_cast<std::size_t>(j)]))
          scan.emplace_back(i, j);
    std::vector<std::pair<int, int>> pairs;
    ASSERT_TRUE(NearPairsBySweep(boxes, 0.25, pairs)) << c.name;
    EXPECT_GT(scan.size(), static_cast<std::size_t>(c.count) / 4) << c.name;
    EXPECT_EQ(pairs, scan) << c.name;
  }
}

// The same on shapes whose boxes crowd one x range: a gear's outline (its far side and its
// teeth over the same x), a ring beside a far box (which leaves the ring's boxes a narrow share
// of the whole width), a comb whose teeth reach across most of its height, boxes strewn at
// random with a few very tall or wide ones, boxes repeated exactly, boxes that touch exactly
// once grown, boxes of no height on one line, and a ring far from zero.
TEST(KernelIndex, NearPairsBySweepFindsThePairsOfAScanOnCrowdedShapes) {
  const double reach = 0.25;
  const auto ring = [](int count, int teeth, double radius, double depth, double x0, double y0) {
    std::vector<T2DPoint> points;
    for (int k = 0; k < count; ++k) {
      const double angle = 2.0 * 3.14159265358979 * k / count;
      const double r = radius + ((k * 2 * teeth / count) % 2 == 0 ? depth : 0.0);
      points.push_back(T2DPoint{x0 + r * std::cos(angle), y0 + r * std::sin(angle)});
    }
    std::vector<TIndexBox> boxes;
    for (std::size_t k = 0; k < points.size(); ++k) {
      const T2DPoint a = points[k], b = points[(k + 1) % points.size()];
      boxes.push_back(TIndexBox{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
    }
    return boxes;
  };
  struct Case {
    const char* name;
    std::function<std::vector<TIndexBox>()> make;
  };
  const Case cases[] = {
      {"a gear's outline", [&] { return ring(6000, 150, 60.0, 6.0, 3.0, -2.0); }},
      {"a ring far from zero", [&] { return ring(3000, 40, 20.0, 2.0, 1e6, -3e7); }},
      {"a ring and one box far to its side",
       [&] {
         std::vector<TIndexBox> boxes = ring(3000, 40, 20.0, 2.0, 0.0, 0.0);
         boxes.insert(boxes.begin() + 1000, TIndexBox{5e4, 0.0, 5e4 + 1.0, 1.0});
         return boxes;
       }},
      {"a comb",
       [] {
         std::vector<TIndexBox> boxes;
         for (int k = 0; k < 800; ++k) {
           const double x = 0.4 * k;
           boxes.push_back(TIndexBox{x, 0.0, x + 0.4, 0.0});
           if (k % 4 == 0) boxes.push_back(TIndexBox{x, 0.0, x, 100.0 - 0.05 * k});
         }
         return boxes;
       }},
      {"boxes strewn at random, a few very tall or wide",
       [] {
         std::mt19937 random(7);
         std::uniform_real_distribution<double> at(-50.0, 50.0), size(0.0, 1.0);
         std::vector<TIndexBox> boxes;
         for (int k = 0; k < 4000; ++k) {
           const double x = at(random), y = at(random);
           const double w = k % 97 == 0 ? 60.0 : size(random), h = k % 89 == 0 ? 80.0 : size(random);
           boxes.push_back(TIndexBox{x, y, x + w, y + h});
         }
         return boxes;
       }},
      {"each box three times",
       [] {
         std::vector<TIndexBox> boxes;
         for (int k = 0; k < 900; ++k) {
           const double x = 0.7 * (k / 3), y = (k / 3) % 2 == 0 ? 0.0 : 5.0;
           boxes.push_back(TIndexBox{x, y, x + 0.5, y + 1.0});
         }
         return boxes;
       }},
      {"boxes that touch exactly once grown",
       [] {
         std::vector<TIndexBox> boxes;
         for (int row = 0; row < 40; ++row)
           for (int column = 0; column < 40; ++column) {
             const double x = 1.25 * column, y = 1.25 * row;
             boxes.push_back(TIndexBox{x, y, x + 1.0, y + 1.0});
           }
         return boxes;
       }},
      {"boxes of no height on one line",
       [] {
         std::vector<TIndexBox> boxes;
         for (int k = 0; k < 1000; ++k) boxes.push_back(TIndexBox{0.3 * k, 2.0, 0.3 * k + 0.2, 2.0});
         return boxes;
       }},
  };
  for (const Case& c : cases) {
    const std::vector<TIndexBox> boxes = c.make();
    const int count = static_cast<int>(boxes.size());
    std::vector<std::pair<int, int>> scan;
    for (int i = 0; i < count; ++i) {
      const TIndexBox grown = boxes[static_cast<std::size_t>(i)].Grown(reach);
      for (int j = i + 1; j < count; ++j)
        if (grown.Meets(boxes[static_cast<std::size_t>(j)])) scan.emplace_back(i, j);
    }
    std::vector<std::pair<int, int>> pairs;
    ASSERT_TRUE(NearPairsBySweep(boxes, reach, pairs)) << c.name;
    EXPECT_FALSE(scan.empty()) << c.name;
    EXPECT_EQ(pairs, scan) << c.name;
  }
}

// ---------------------------------------------------------------- intersections and splitting

TEST(KernelIndex, SplittingTheSelectionFindsAndCutsAsThePlainScan) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const int count = 40 + 60 * static_cast<int>(seed);
    auto make = [count](CDrawingContainer& view, std::mt19937& random) {
      ScatterLines(view, random, count);
      view.SelectAllObjects();
    };
    ExpectAlike(make, [](CDrawingContainer& view) { return std::to_string(view.SplitSelectionAtIntersections(true, true)); },
                seed, "counting, several selected");
    ExpectAlike(make, [](CDrawingContainer& view) { return std::to_string(view.SplitSelectionAtIntersections(false, true)); },
                seed, "cutting, several selected");
    // One selected line is cut where it meets the others of the view.
    auto makeOne = [count](CDrawingContainer& view, std::mt19937& random) {
      ScatterLines(view, random, count);
      view.SelectItem(view.GetGraphObj(count / 2));
    };
    ExpectAlike(makeOne, [](CDrawingContainer& view) { return std::to_string(view.SplitSelectionAtIntersections(false, true)); },
                seed, "cutting, one selected");
  }
}

TEST(KernelIndex, AGroupFindsItsMembersCrossingAndTouchingAsThePlainScan) {
  int crossings = 0, touches = 0;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    auto make = [seed](CDrawingContainer& view, std::mt19937& random) {
      std::vector<CGraphic*> lines = seed % 3 == 0 ? RaggedOutline(view, random, 60) : ToothedOutline(view, random, 30, 1.0);
      // A spur from the middle of the first straight towards the centre: an end on a member.
      if (seed % 2 == 0) {
        auto* first = static_cast<CStraight*>(lines[0]);
        const T2DPoint a = first->GetStartPoint(), b = first->GetEndPoint();
        lines.push_back(view.AddStraight(true, T2DPoint{(a.x + b.x) / 2, (a.y + b.y) / 2}, T2DPoint{0, 0}));
      }
      ScatterLines(view, random, 4 + static_cast<int>(seed % 4));
      // A few scattered lines join the outline's group.
      for (int k = 0; k < static_cast<int>(seed % 4); ++k) lines.push_back(view.GetGraphObj(view.GetGraphObjCount() - 1 - k));
      std::shuffle(lines.begin(), lines.end(), random);
      GroupOf(view, lines);
    };
    std::string answer;
    ExpectAlike(make, [&](CDrawingContainer& view) {
      CGroup* group = view.GetGroupObj(0);
      double x = 0, y = 0;
      std::string text;
      const bool crossing = group->FindMemberCrossing(x, y);
      text += crossing ? "crossing " + Point(x, y) : "no crossing";
      x = y = 0;
      const bool touch = group->FindMemberEndTouch(x, y);
      text += touch ? " touch " + Point(x, y) : " no touch";
      answer = text;
      return text;
    }, seed, "member crossing and touch");
    crossings += answer.find("no crossing") == std::string::npos ? 1 : 0;
    touches += answer.find("no touch") == std::string::npos ? 1 : 0;
  }
  EXPECT_GT(crossings, 2);
  EXPECT_GT(touches, 2);
}

TEST(KernelIndex, AGroupsPolygonIsBuiltAsByThePlainScan) {
  int closed = 0, open = 0;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    auto make = [seed](CDrawingContainer& view, std::mt19937& random) {
      std::vector<CGraphic*> lines = seed % 2 == 0 ? ToothedOutline(view, random, 25, 1.0) : RaggedOutline(view, random, 50);
      if (seed % 4 == 3) view.DeleteItem(lines[5]), lines.erase(lines.begin() + 5);  // a gap
      if (seed % 6 == 1) lines.push_back(view.AddStraight(true, T2DPoint{-50, 0}, T2DPoint{50, 1}));  // a crossing
      std::shuffle(lines.begin(), lines.end(), random);
      GroupOf(view, lines);
    };
    std::string answer;
    ExpectAlike(make, [&](CDrawingContainer& view) {
      CGroup* group = view.GetGroupObj(0);
      CPolygon* polygon = group->GetPolygon();
      std::string text = group->FictPolygon ? "fict" : "closed";
      for (const T2DCoordDef& p : polygon->Points) text += Point(p.x, p.y);
      answer = text;
      return text;
    }, seed, "polygon of a group");
    (answer.rfind("fict", 0) == 0 ? open : closed) += 1;
  }
  EXPECT_GT(closed, 3);
  EXPECT_GT(open, 3);
}

// ---------------------------------------------------------------- chaining

// Straights between the points of a small grid, so that ends meet in threes and more, some of
// them grouped. Up to 120 lines share a 7 by 7 grid, where the closed-chain search comes back
// to the same junctions by many ways; beyond, the grid grows with the count, since the plain
// search would try every way on for ever.
void GridLines(CDrawingContainer& view, std::mt19937& random, int count) {
  std::uniform_int_distribution<int> cell(0, count <= 120 ? 6 : 3 + count / 20);
  std::vector<CGraphic*> grouped;
  for (int i = 0; i < count; ++i) {
    const T2DPoint a{10.0 * cell(random), 10.0 * cell(random)};
    T2DPoint b{a.x + 10.0 * (cell(random) % 3 - 1), a.y + 10.0 * (cell(random) % 3 - 1)};
    if (b.x == a.x && b.y == a.y) b.x += 10;
    CStraight* s = view.AddStraight(true, a, b);
    if (i % 5 == 0) grouped.push_back(s);
  }
  if (grouped.size() > 1) GroupOf(view, grouped);
}

TEST(KernelIndex, ChainsOfLinesAreFoundAsByThePlainScan) {
  int withClosed = 0;
  for (unsigned seed = 1; seed <= 10; ++seed) {
    auto make = [seed](CDrawingContainer& view, std::mt19937& random) { GridLines(view, random, 30 + 15 * static_cast<int>(seed)); };
    auto chains = [](CConnectionExpert& expert, CDrawingContainer& view) {
      auto place = [&](CGraphic* line) {
        for (int i = 0; i < view.GetGraphObjCount(); ++i)
          if (view.GetGraphObj(i) == line) return std::to_string(i);
        return std::string("?");
      };
      std::string text;
      for (int c = 0; c < expert.GetClosedLines()->GetCount(); ++c) {
        text += "closed";
        for (CGraphic* line : *expert.GetClosedLines()->GetItem(c)) text += " " + place(line);
        text += "\n";
      }
      for (int c = 0; c < expert.GetOpenedLines()->GetCount(); ++c) {
        COpenedLine* open = expert.GetOpenedLines()->GetItem(c);
        text += "open " + Point(open->StartPoint.x, open->StartPoint.y) + Point(open->EndPoint.x, open->EndPoint.y);
        for (CGraphic* line : open->FItems) text += " " + place(line);
        text += "\n";
      }
      return text;
    };
    ExpectAlike(make, [&](CDrawingContainer& view) {
      CConnectionExpert expert;
      expert.AnalyzeContainer(&view);
      return chains(expert, view);
    }, seed, "chain walk over the view");
    ExpectAlike(make, [&](CDrawingContainer& view) {
      CConnectionExpert expert;
      expert.FindClosedChains(&view);
      withClosed += expert.GetClosedLines()->GetCount() > 0 ? 1 : 0;
      return chains(expert, view);
    }, seed, "closed-chain search");
    ExpectAlike(make, [&](CDrawingContainer& view) {
      CConnectionExpert expert;
      CGroup all(0, true, nullptr);
      for (int i = 0; i < view.GetGraphObjCount(); ++i) all.GroupObj.Add(view.GetGraphObj(i));
      const int ends = expert.FindGroupEnds(&all);
      return std::to_string(ends) + Point(expert.GetStartPoint().x, expert.GetStartPoint().y) +
             Point(expert.GetEndPoint().x, expert.GetEndPoint().y);
    }, seed, "group ends");
  }
  EXPECT_GT(withClosed, 10);  // of 20 searches (each drawing twice)
}

TEST(KernelIndex, AGroupIsChainedAndRepairedAsByThePlainScan) {
  // Seeds above 10 keep the lines nearly in chain order (neighbours swapped now and then) and
  // the teeth low, so that lines lie within the gap tolerance of lines they do not touch: the
  // repair then finds most partners among the next lines before it asks its index.
  for (unsigned seed = 1; seed <= 18; ++seed) {
    auto make = [seed](CDrawingContainer& view, std::mt19937& random) {
      const bool ordered = seed > 10;
      std::vector<CGraphic*> lines = ordered         ? ToothedOutline(view, random, 90, 0.1)
                                     : seed % 2 == 0 ? ToothedOutline(view, random, 30, 1.0)
                                                     : RaggedOutline(view, random, 60);
      // Ends pulled apart by up to 0.3, some within the snapping distance.
      std::uniform_real_distribution<double> pull(-0.15, 0.15);
      for (std::size_t k = 0; k < lines.size(); k += 3)
        if (auto* s = dynamic_cast<CStraight*>(lines[k])) s->SetEndPoint(s->GetEndPoint().x + pull(random), s->GetEndPoint().y + pull(random));
      if (!ordered) {
        std::shuffle(lines.begin(), lines.end(), random);
      } else {
        for (std::size_t k = 0; k + 1 < lines.size(); ++k)
          if (random() % 2 == 0) std::swap(lines[k], lines[k + 1]);
      }
      GroupOf(view, lines);
    };
    auto listed = [](TListT<CGraphic>* list, CGroup* group) {
      std::string text = list == nullptr ? "none" : "";
      if (list != nullptr) {
        for (CGraphic* line : *list) {
          for (int i = 0; i < group->GetItemsCount(); ++i)
            if (group->GetItem(i) == line) text += " " + std::to_string(i);
        }
      }
      delete list;
      return text;
    };
    for (bool anyGap : {false, true}) {
      ExpectAlike(make, [&](CDrawingContainer& view) {
        CGroup* group = view.GetGroupObj(0);
        std::string text = listed(OrderGroupAsChain(group, anyGap), group);
        return text + Point(group->FirstChainEnd.x, group->FirstChainEnd.y) + Point(group->SecondChainEnd.x, group->SecondChainEnd.y);
      }, seed, anyGap ? "chain order, any gap" : "chain order");
    }
    ExpectAlike(make, [&](CDrawingContainer& view) {
      CGroup* group = view.GetGroupObj(0);
      RepairGroupContour(group, seed % 3 == 0, 0.5);
      TShareObjectsStructList joints(true, true);
      std::string text = listed(ChainGroupPrimitives(group, &joints), group);
      for (TShareObjectsStruct* joint : joints)
        text += Point(joint->Point.x, joint->Point.y) + std::to_string(joint->FirstEnd) + std::to_string(joint->SecondEnd);
      return text;
    }, seed, "repair and counter-clockwise chain");
  }
}

// Lines in chain order with a stray line after each one, lying within the gap tolerance of the
// line's start (already joined to the line before it) but touching nothing: the repair tests the
// stray before the next line ends its search and bridges the start to it, as the scan does.
TEST(KernelIndex, StraysBetweenChainedLinesAreBridgedAsByThePlainScan) {
  auto make = [](CDrawingContainer& view, std::mt19937& random) {
    std::uniform_real_distribution<double> off(0.1, 0.3);
    std::vector<CGraphic*> lines;
    const int corners = 12;
    for (int i = 0; i < corners; ++i) {
      const double a = 2 * kPi * i / corners, b = 2 * kPi * (i + 1) / corners;
      const T2DPoint p{20 * std::cos(a), 20 * std::sin(a)}, q{20 * std::cos(b), 20 * std::sin(b)};
      lines.push_back(view.AddStraight(true, p, q));
      const T2DPoint s{p.x + off(random), p.y - off(random)};
      if (i > 0) lines.push_back(view.AddStraight(true, s, T2DPoint{s.x * 0.5, s.y * 0.5}));
    }
    GroupOf(view, lines);
  };
  for (unsigned seed = 1; seed <= 3; ++seed)
    for (bool strict : {false, true})
      ExpectAlike(make, [&](CDrawingContainer& view) {
        RepairGroupContour(view.GetGroupObj(0), strict, 0.5);
        return std::string();
      }, seed, strict ? "strict repair" : "repair");
}

// A closed polygon whose lines are stored two apart in the list (0, 2, 4, ... then 1, 3, ...),
// each end off its neighbour's by up to 0.06 (some snap, some are bridged): most lines find
// their partners beyond the next few, so the repair looks through the later lines one by one
// until that grows dearer than its grid, and asks the grid for the rest. Both ways must join,
// snap and bridge as the scan of all lines does.
TEST(KernelIndex, LinesWhosePartnersLieFarDownTheListAreRepairedAsByThePlainScan) {
  for (int corners : {9, 60, 400}) {
    auto make = [corners](CDrawingContainer& view, std::mt19937& random) {
      std::uniform_real_distribution<double> off(-0.03, 0.03);
      std::vector<T2DPoint> points;
      for (int i = 0; i < corners; ++i) {
        const double a = 2 * kPi * i / corners;
        points.push_back({30 * std::cos(a), 30 * std::sin(a)});
      }
      std::vector<CGraphic*> lines;
      for (int parity : {0, 1}) {
        for (int i = parity; i < corners; i += 2) {
          const T2DPoint p = points[static_cast<std::size_t>(i)];
          const T2DPoint q = points[static_cast<std::size_t>((i + 1) % corners)];
          lines.push_back(view.AddStraight(true, T2DPoint{p.x + off(random), p.y + off(random)},
                                           T2DPoint{q.x + off(random), q.y + off(random)}));
        }
      }
      GroupOf(view, lines);
    };
    for (unsigned seed = 1; seed <= 2; ++seed)
      for (bool strict : {false, true})
        ExpectAlike(make, [&](CDrawingContainer& view) {
          RepairGroupContour(view.GetGroupObj(0), strict, 0.5);
          std::string text;
          for (int i = 0; i < view.GetGroupObj(0)->GetItemsCount(); ++i) {
            auto* line = static_cast<CGraphic*>(view.GetGroupObj(0)->GetItem(i));
            const T2DPoint a = CGraphic::GetEndPoint(line, 0), b = CGraphic::GetEndPoint(line, 1);
            text += Point(a.x, a.y) + Point(b.x, b.y);
          }
          return text;
        }, seed + 10 * static_cast<unsigned>(corners), strict ? "strict repair, far partners" : "repair, far partners");
  }
}

// ---------------------------------------------------------------- tools along contours

TEST(KernelIndex, TrajectoriesOffsetsAndFilletsAreMadeAsByThePlainScans) {
  int built = 0;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    auto make = [seed](CDrawingContainer& view, std::mt19937& random) {
      std::vector<CGraphic*> lines =
          seed % 3 == 0 ? RaggedOutline(view, random, 40) : ToothedOutline(view, random, 16 + 2 * static_cast<int>(seed), 1.0);
      std::shuffle(lines.begin(), lines.end(), random);
      GroupOf(view, lines);
    };
    std::mt19937 sizes(seed);
    std::uniform_real_distribution<double> radius(0.1, 2.0);
    const double r = radius(sizes);
    for (bool inside : {true, false}) {
      ExpectAlike(make, [&](CDrawingContainer& view) {
        CInstrumentTrajectoryBuilder builder(view.GetGroupObj(0), r, inside, kRegionLineSettings, seed % 2 == 0);
        std::string text = builder.FTrajectories ? std::to_string(builder.FTrajectories->GetCount()) : "none";
        built += builder.FTrajectories && builder.FTrajectories->GetCount() > 0 ? 1 : 0;
        if (builder.FTrajectoryPieces)
          for (int k = 0; k < builder.FTrajectoryPieces->GetCount(); ++k)
            text += " " + std::to_string((*builder.FTrajectoryPieces)[k]->GetIdent()) + ":" +
                    std::to_string((*builder.FSourcePieces)[k]->GetIdent());
        return text;
      }, seed, inside ? "trajectory inside" : "trajectory outside");
    }
    for (double distance : {r / 3, -r / 3}) {
      ExpectAlike(make, [&](CDrawingContainer& view) {
        CEquidistantRegion offset(view.GetGroupObj(0), distance);
        std::unique_ptr<TListT<CDrawingPrim>> result(offset.BuildRegion(255));
        return result ? std::to_string(result->GetCount()) : std::string("none");
      }, seed, "equidistant region");
    }
    ExpectAlike(make, [&](CDrawingContainer& view) {
      return std::to_string(FilletCorners(view.GetGroupObj(0), r / 2, false, true));
    }, seed, "fillets");
  }
  EXPECT_GT(built, 16);  // of 32 builds (each drawing twice)
}

// ---------------------------------------------------------------- the view's index

TEST(KernelIndex, TheViewsIndexFollowsItsPrimitivesAndServesTwoThreadsAtOnce) {
  RegisterDrawingClasses();
  CDrawingContainer view(nullptr);
  std::mt19937 random(3);
  ScatterLines(view, random, 400);
  std::shared_ptr<const CViewPrimitiveIndex> first = view.GetPrimitiveIndex();
  EXPECT_EQ(view.GetPrimitiveIndex(), first);  // nothing changed: the same index

  // A line moved far away is found there by the next index, not by the old one.
  auto* moved = dynamic_cast<CStraight*>(view.GetGraphObj(0));
  ASSERT_NE(moved, nullptr);
  moved->PositionX += 10000;
  std::shared_ptr<const CViewPrimitiveIndex> second = view.GetPrimitiveIndex();
  EXPECT_NE(second, first);
  std::vector<int> near;
  second->Index.QuerySorted(ItemBox(moved), near);
  EXPECT_EQ(near, std::vector<int>{0});
  first->Index.QuerySorted(ItemBox(moved), near);
  EXPECT_TRUE(near.empty());

  // Every crossing pair of the view, as the intersection worker and the main thread would ask
  // for them at once: both threads ask for the index (one of them makes it) and read the
  // lines' boxes and geometry.
  auto crossings = [](CDrawingContainer& of) {
    std::shared_ptr<const CViewPrimitiveIndex> index = of.GetPrimitiveIndex();
    std::string text;
    std::vector<int> partners;
    for (std::size_t i = 0; i < index->Items.size(); ++i) {
      index->Index.QueryAfter(static_cast<int>(i), ItemBox(index->Items[i]).Grown(kPairReach), partners);
      for (int j : partners) {
        // Splines keep a length of their own; the worker's pairs are the other lines here.
        if (dynamic_cast<CSpline*>(index->Items[i]) || dynamic_cast<CSpline*>(index->Items[static_cast<std::size_t>(j)]))
          continue;
        TIntersectionList points;
        bool overlap = false;
        IntersectPrimitives(index->Items[i], index->Items[static_cast<std::size_t>(j)], points, false, overlap, false, false);
        for (const TIntersectPoint2DStruct& p : points) text += Point(p.X, p.Y);
      }
    }
    return text;
  };
  // A view whose boxes no one has asked for yet, so that both threads fill the caches.
  CDrawingContainer fresh(nullptr);
  std::mt19937 again(3);
  ScatterLines(fresh, again, 400);
  std::string one, two;
  {
    std::thread worker([&] { one = crossings(fresh); });
    two = crossings(fresh);
    worker.join();
  }
  EXPECT_EQ(one, two);
  EXPECT_EQ(one, crossings(fresh));
  EXPECT_FALSE(one.empty());
  // The same crossings the plain scan of every pair finds.
  std::string plain;
  for (int i = 0; i < fresh.GetGraphObjCount(); ++i) {
    for (int j = i + 1; j < fresh.GetGraphObjCount(); ++j) {
      if (dynamic_cast<CSpline*>(fresh.GetGraphObj(i)) || dynamic_cast<CSpline*>(fresh.GetGraphObj(j))) continue;
      TIntersectionList points;
      bool overlap = false;
      IntersectPrimitives(fresh.GetGraphObj(i), fresh.GetGraphObj(j), points, false, overlap, false, false);
      for (const TIntersectPoint2DStruct& p : points) plain += Point(p.X, p.Y);
    }
  }
  EXPECT_EQ(one, plain);
}

}  // namespace
