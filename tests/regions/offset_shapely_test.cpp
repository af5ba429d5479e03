// Offsets and distances of outlines made of straights and arcs, checked against shapely: our
// loops against buffer(d) with round joins (area, Hausdorff distance of the outlines, number
// of parts), and our smallest distance and closest pair against distance and nearest_points.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/angles.h"
#include "regions/region_distance.h"
#include "support/outline_records.h"
#include "support/region_shapes.h"
#include "support/python_checker.h"

namespace {

// An arc whose sweep follows its angles, as the conversion of drawings leaves it.
std::unique_ptr<CEArc> Arc(CEPoint centre, double r, double from, double to, bool ccw = true) {
  auto arc = std::make_unique<CEArc>(centre, r, NormalizeAngle(from), NormalizeAngle(to), ccw);
  // The sweep is read back from the arc's stored angles, not from the parameters, so it follows
  // whatever normalizing and construction made of them.
  arc->Sweep = arc->EndAngle - arc->StartAngle;
  return arc;
}

std::unique_ptr<CEArc> Arc(double cx, double cy, double r, double from, double to, bool ccw = true) {
  return Arc(CEPoint{cx, cy}, r, from, to, ccw);
}

// Every primitive pushed by the builder, closed by CloseChain and moved by (dx, dy).
using TBuilder = std::function<void(CERegion&)>;

// Each call builds a new region, so a caller may change its copy freely. The region is marked as
// an outer outline because a hole is offset into itself, which would turn the meaning of a
// positive distance round. The checks are EXPECT and not ASSERT because a fatal assertion cannot
// be used in a function that returns a value; a shape that fails them is still returned.
std::unique_ptr<CERegion> Build(const TBuilder& build) {
  auto region = std::make_unique<CERegion>();
  build(*region);
  region->IsOuter = true;
  EXPECT_TRUE(region->CloseChain());
  EXPECT_TRUE(region->IsValid());
  return region;
}

void Polygon(CERegion& r, const std::vector<CEPoint>& points) {
  // The modulo joins the last point back to the first, so callers must not repeat the first point
  // at the end.
  for (std::size_t i = 0; i < points.size(); ++i)
    r.Append(std::make_unique<CEStraight>(points[i], points[(i + 1) % points.size()]));
}

// The straight that leaves the first circle and reaches the second tangentially, each circle
// travelled the way its flag says, crossing between them (as a flank joins a tooth's tip to
// the root beside it).
void CrossTangent(const CEPoint& c1, double r1, bool counterClockwise1, const CEPoint& c2, double r2, CEPoint& p1,
                  CEPoint& p2) {
  // The unit normal n of the wanted line points from c1 to p1 and from p2 to c2, so the centres
  // lie r1 + r2 apart along it: cos(spread) = (r1 + r2) / d. For the cogs below, d is about 4.045
  // and the radii add up to 1.8, which gives a spread of about 63.6 degrees. The circles must lie
  // apart, since acos has no result for a ratio above 1.
  const double dx = c2.x - c1.x, dy = c2.y - c1.y, d = std::hypot(dx, dy);
  const double base = std::atan2(dy, dx), spread = std::acos((r1 + r2) / d);
  for (const double sign : {1.0, -1.0}) {
    const CEPoint n{std::cos(base + sign * spread), std::sin(base + sign * spread)};
    p1 = {c1.x + r1 * n.x, c1.y + r1 * n.y};
    p2 = {c2.x - r2 * n.x, c2.y - r2 * n.y};
    // A counter-clockwise traveller at c1 + r1 * n moves along n turned left, a clockwise one
    // along n turned right. The two candidate lines mirror each other about the line of centres,
    // and only one leaves the first circle in that direction. The second circle is then travelled
    // the opposite way round, so one flag settles both.
    const CEPoint travel = counterClockwise1 ? CEPoint{-n.y, n.x} : CEPoint{n.y, -n.x};
    if ((p2.x - p1.x) * travel.x + (p2.y - p1.y) * travel.y > 0) return;
  }
}

// Name goes into the space-separated records and forms the start of the ids there, so it has to be
// a single word and differ from the others.
struct TShape {
  const char* Name;
  TBuilder Make;
};

const std::vector<TShape>& Shapes() {
  static const std::vector<TShape> shapes = {
      {"rectangle", [](CERegion& r) { Polygon(r, {{0, 0}, {20, 0}, {20, 10}, {0, 10}}); }},
      {"ell", [](CERegion& r) { Polygon(r, {{0, 0}, {16, 0}, {16, 6}, {6, 6}, {6, 16}, {0, 16}}); }},
      {"slot",
       [](CERegion& r) {
         r.Append(Straight(0, 0, 20, 0));
         // Counter-clockwise from 3 pi / 2 to pi / 2 passes through angle 0, so the arc bulges to
         // the right, from (20, 0) to (20, 10).
         r.Append(Arc(20, 5, 5, 3 * kPi / 2, kPi / 2));
         r.Append(Straight(20, 10, 0, 10));
         r.Append(Arc(0, 5, 5, kPi / 2, 3 * kPi / 2));
       }},
      {"rounded",
       [](CERegion& r) {
         r.Append(Straight(3, 0, 17, 0));
         r.Append(Arc(17, 3, 3, 3 * kPi / 2, 0));
         r.Append(Straight(20, 3, 20, 9));
         r.Append(Arc(17, 9, 3, 0, kPi / 2));
         r.Append(Straight(17, 12, 3, 12));
         r.Append(Arc(3, 9, 3, kPi / 2, kPi));
         r.Append(Straight(0, 9, 0, 3));
         r.Append(Arc(3, 3, 3, kPi, 3 * kPi / 2));
       }},
      {"dumbbell",
       [](CERegion& r) {
         // The neck is 2 wide, from y = 4 to y = 6, so shrinking by 0.5 leaves one outline and by
         // 1.5 splits it in two.
         Polygon(r, {{0, 0}, {10, 0}, {10, 4}, {20, 4}, {20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 6}, {10, 6},
                     {10, 10}, {0, 10}});
       }},
      {"notch", [](CERegion& r) { Polygon(r, {{0, 0}, {20, 0}, {20, 10}, {11, 10}, {10, 5}, {9, 10}, {0, 10}}); }},
      {"circle", [](CERegion& r) { r.Append(std::make_unique<CECircle>(CEPoint{6, 6}, 6)); }},
      {"dee",
       [](CERegion& r) {
         r.Append(Straight(0, 0, 0, 12));
         // The angles are given in counter-clockwise order even for an arc travelled clockwise:
         // the flag makes the chain enter at pi / 2, which is (0, 12) where the straight ended,
         // and leave at (0, 0).
         r.Append(Arc(0, 6, 6, 3 * kPi / 2, kPi / 2, false));
       }},
      {"star",
       [](CERegion& r) {
         std::vector<CEPoint> points;
         for (int i = 0; i < 24; ++i) {
           // Points stand 15 degrees apart, even ones at radius 10 and odd ones at 5, which gives
           // twelve spikes about (10, 10).
           const double a = kPi * i / 12, radius = i % 2 ? 5 : 10;
           points.push_back({10 + radius * std::cos(a), 10 + radius * std::sin(a)});
         }
         Polygon(r, points);
       }},
      {"comb",
       [](CERegion& r) {
         // The gaps are 1.2 wide, so growing by 1 already closes them. Shrinking by 2.2 uses up
         // the base, which is 4 high, and leaves the two teeth 5.6 wide as separate parts.
         Polygon(r, {{0, 0}, {20, 0}, {20, 10}, {17.4, 10}, {17.4, 4}, {16.2, 4}, {16.2, 10}, {10.6, 10}, {10.6, 4},
                     {9.4, 4}, {9.4, 10}, {3.8, 10}, {3.8, 4}, {2.6, 4}, {2.6, 10}, {0, 10}});
       }},
      {"fine",
       // Twelve straight-flanked teeth, every side cut into ten straights.
       [](CERegion& r) {
         std::vector<CEPoint> corners, points;
         for (int i = 0; i < 12; ++i) {
           const double a = kTwoPi * i / 12, pitch = kTwoPi / 12;
           const double radius[4] = {17, 21, 21, 17};
           // The four corners climb one flank, cross the tip and come down the other flank; the
           // remaining 0.35 of the pitch is the root, spanned by the side to the next tooth's
           // first corner.
           const double angle[4] = {a, a + 0.2 * pitch, a + 0.45 * pitch, a + 0.65 * pitch};
           for (int k = 0; k < 4; ++k)
             corners.push_back({radius[k] * std::cos(angle[k]), radius[k] * std::sin(angle[k])});
         }
         for (std::size_t i = 0; i < corners.size(); ++i) {
           const CEPoint a = corners[i], b = corners[(i + 1) % corners.size()];
           // k stops at 9 because b is added as the first point of the next side; a repeated point
           // would make a straight of no length. The 48 sides become 480 straights.
           for (int k = 0; k < 10; ++k) points.push_back({a.x + (b.x - a.x) * k / 10, a.y + (b.y - a.y) * k / 10});
         }
         Polygon(r, points);
       }},
      {"cogs",
       // Twelve teeth with round tips and round roots, joined by flanks tangent to both.
       [](CERegion& r) {
         const int teeth = 12;
         const double tipR = 1, rootR = 0.8;
         auto tipCentre = [&](int i) {
           const double a = 2 * kPi * i / teeth;
           return CEPoint{12 * std::cos(a), 12 * std::sin(a)};
         };
         // Each root centre sits half a pitch after the tip of the same number, so the walk goes
         // tip i, root i, tip i + 1.
         auto rootCentre = [&](int i) {
           const double a = 2 * kPi * (i + 0.5) / teeth;
           return CEPoint{9 * std::cos(a), 9 * std::sin(a)};
         };
         std::vector<CEPoint> tipIn(teeth), tipOut(teeth), rootIn(teeth), rootOut(teeth);
         // All tangent points are found before any arc is appended, because tipIn[0] is filled
         // only by the last turn of this loop, where i + 1 wraps to 0.
         for (int i = 0; i < teeth; ++i) {
           CrossTangent(tipCentre(i), tipR, true, rootCentre(i), rootR, tipOut[i], rootIn[i]);
           CrossTangent(rootCentre(i), rootR, false, tipCentre((i + 1) % teeth), tipR, rootOut[i],
                        tipIn[(i + 1) % teeth]);
         }
         auto angle = [](const CEPoint& c, const CEPoint& p) { return std::atan2(p.y - c.y, p.x - c.x); };
         for (int i = 0; i < teeth; ++i) {
           r.Append(Arc(tipCentre(i), tipR, angle(tipCentre(i), tipIn[i]), angle(tipCentre(i), tipOut[i])));
           r.Append(std::make_unique<CEStraight>(tipOut[i], rootIn[i]));
           // A root is travelled clockwise, from rootIn to rootOut, so its angles are passed the
           // other way round to keep them in counter-clockwise order.
           r.Append(Arc(rootCentre(i), rootR, angle(rootCentre(i), rootOut[i]), angle(rootCentre(i), rootIn[i]), false));
           r.Append(std::make_unique<CEStraight>(rootOut[i], tipIn[(i + 1) % teeth]));
         }
       }},
  };
  return shapes;
}

// Moves every primitive of the region.
void Translate(CERegion& region, double dx, double dy) {
  for (CEPrimitive* p = region.First; p; p = p->Next) {
    if (p->GetKind() == 'S') {
      auto* s = static_cast<CEStraight*>(p);
      s->Start = {s->Start.x + dx, s->Start.y + dy};
      s->End = {s->End.x + dx, s->End.y + dy};
      // The line equation, like the end points of arcs and circles below, is derived from the
      // coordinates and has to be refreshed after each move.
      s->UpdateLineEquation();
    } else {
      auto* c = static_cast<CECircle*>(p);
      c->Centre = {c->Centre.x + dx, c->Centre.y + dy};
      if (p->GetKind() == 'A')
        static_cast<CEArc*>(p)->UpdateFromAngles();
      else
        c->UpdateEndPoints();
    }
  }
}

TEST(OffsetAgainstShapely, LoopsMatchRoundBuffers) {
  const double distances[] = {2.5, 1, -0.5, -1.5, -2.2, -3.5, -7};
  std::ostringstream input;
  // Seventeen significant digits carry a double through text unchanged, so the checker works on
  // the same coordinates. The ids use their own stream and stay short, such as rectangle_2.5.
  input.precision(17);
  // Counts the B and D lines only, not the outlines written for them, as the checker owes one
  // verdict for each of those.
  int records = 0;
  for (const TShape& shape : Shapes()) {
    auto source = Build(shape.Make);
    WriteOutlineRecord(input, shape.Name, DensifyOutline(*source));
    for (const double d : distances) {
      std::unique_ptr<CERegion> result = source->Offset(d);
      std::ostringstream id;
      id << shape.Name << '_' << d;
      std::vector<std::string> names;
      int k = 0;
      for (CERegion* loop = result.get(); loop; loop = loop->Next.get()) {
        // An outline that vanished may leave its raw chain, which is never a valid region;
        // the callers keep only valid ones.
        if (!loop->IsNotEmpty() || !loop->IsValid()) continue;
        names.push_back(id.str() + "_" + std::to_string(k++));
        WriteOutlineRecord(input, names.back(), DensifyOutline(*loop));
      }
      // The record is written even when no loop was kept: a count of 0 lets the checker hold a
      // vanished outline against shapely's result too.
      input << "B " << id.str() << ' ' << shape.Name << ' ' << d << ' ' << names.size();
      for (const std::string& n : names) input << ' ' << n;
      input << '\n';
      ++records;
    }
  }

  // Distances between shapes set apart (and one inside another).
  const auto& shapes = Shapes();
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    // Starting at i pairs a shape with itself as well, and the step of 3 keeps the number of pairs
    // down: the twelve shapes give 30 pairs.
    for (std::size_t j = i; j < shapes.size(); j += 3) {
      auto a = Build(shapes[i].Make), b = Build(shapes[j].Make);
      // The shift varies with both indices, so the closest points do not keep falling on the same
      // features. For i = 2 and j = 5 it is (34.8, 2.2).
      const double dx = 31.3 + 0.7 * static_cast<double>(j), dy = 3.1 * static_cast<double>(i % 4) - 4;
      Translate(*b, dx, dy);
      const std::string an = std::string("da") + std::to_string(i) + "_" + std::to_string(j);
      const std::string bn = std::string("db") + std::to_string(i) + "_" + std::to_string(j);
      WriteOutlineRecord(input, an, DensifyOutline(*a));
      WriteOutlineRecord(input, bn, DensifyOutline(*b));
      TPointPair pair;
      const double d = CalcMinDistanceBetweenCERegions(a.get(), b.get(), &pair);
      input << "D d" << i << '_' << j << ' ' << an << ' ' << bn << ' ' << d << ' ' << pair.First.x << ' '
            << pair.First.y << ' ' << pair.Second.x << ' ' << pair.Second.y << '\n';
      ++records;
    }
  }
  {
    // This counts on the 20 x 10 rectangle being first in the list. The circle lies inside it and
    // comes closest to the bottom side, 4 - 2.5 = 1.5 away, between (7, 0) and (7, 1.5).
    auto plate = Build(Shapes()[0].Make);
    auto hole = Build([](CERegion& r) { r.Append(std::make_unique<CECircle>(CEPoint{7, 4}, 2.5)); });
    WriteOutlineRecord(input, "plate", DensifyOutline(*plate));
    WriteOutlineRecord(input, "hole", DensifyOutline(*hole));
    TPointPair pair;
    const double d = CalcMinDistanceBetweenCERegions(plate.get(), hole.get(), &pair);
    input << "D hole plate hole " << d << ' ' << pair.First.x << ' ' << pair.First.y << ' ' << pair.Second.x << ' '
          << pair.Second.y << '\n';
    ++records;
  }

  const std::vector<std::string> verdicts = RunPythonChecker("offset_shapely_check.py", input.str());
  // The count is checked first because with no verdicts at all the loop below would pass without
  // testing anything.
  ASSERT_EQ(static_cast<int>(verdicts.size()), records) << "the checker did not run";
  // rfind with position 0 can match only at the start, so this asks whether the verdict begins
  // with OK; otherwise its text becomes the failure message.
  for (const std::string& v : verdicts) EXPECT_EQ(v.rfind("OK", 0), 0u) << v;
}

}  // namespace
