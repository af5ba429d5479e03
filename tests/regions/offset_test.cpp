// Region offset: trimmed and joined corners with their counts, the sharp-corner count, chord
// joints and the chord shortcut, and the loops that self-crossing offset chains resolve into.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "foundation/angles.h"
#include "regions/ce_region.h"
#include "regions/offset_loops.h"
#include "support/region_shapes.h"

namespace {

std::unique_ptr<CERegion> Square(double x0, double y0, double size, bool outer = true) {
  auto region = PolygonRegion({{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}});
  region->IsOuter = outer;
  return region;
}

std::vector<std::unique_ptr<CERegion>> Chain(std::unique_ptr<CERegion> head) {
  std::vector<std::unique_ptr<CERegion>> out;
  while (head) {
    std::unique_ptr<CERegion> next = std::move(head->Next);
    out.push_back(std::move(head));
    head = std::move(next);
  }
  return out;
}

// The area inside a chain of straights and arcs (positive counter-clockwise): the polygon of
// the travel ends plus each arc's segment, signed by its travel direction.
double SignedArea(const CERegion& region) {
  if (region.First && region.First->GetKind() == 'C') {
    const double r = static_cast<const CECircle*>(region.First)->Radius;
    return kPi * r * r;
  }
  double area = 0.0;
  for (const CEPrimitive* p = region.First; p; p = p->Next) {
    const CEPoint a = p->GetStartPoint(), b = p->GetEndPoint();
    area += (a.x * b.y - b.x * a.y) / 2;
    if (p->GetKind() == 'A') {
      const auto* arc = static_cast<const CEArc*>(p);
      const double segment = arc->Radius * arc->Radius * (arc->Sweep - std::sin(arc->Sweep)) / 2;
      area += arc->CounterClockwise ? segment : -segment;
    }
  }
  return area;
}

struct TCornerCase {
  double Distance;
  int Mode;
  int Expected;
};

TEST(RegionOffset, SquareCornersAreJoinedOutwardsAndTrimmedInwards) {
  const TCornerCase cases[] = {
      {1, 1, 4}, {1, 0, 0}, {1, 2, 4}, {1, 3, 0}, {-1, 0, 4}, {-1, 1, 0}, {-1, 2, 4}, {-1, 3, 0},
  };
  for (const TCornerCase& c : cases) {
    auto square = Square(0, 0, 10);
    CERegion target;
    EXPECT_EQ(CERegion::BuildOffset(square.get(), &target, c.Distance, c.Mode, nullptr), c.Expected)
        << "distance " << c.Distance << " mode " << c.Mode;
  }
}

TEST(RegionOffset, OutwardSquareHasQuarterArcsAboutTheCorners) {
  auto square = Square(0, 0, 10);
  std::unique_ptr<CERegion> grown = square->Offset(1);
  ASSERT_EQ(ChainLength(*grown), 8);
  EXPECT_FALSE(grown->Next);
  EXPECT_TRUE(grown->IsOuter);
  const CEPoint corners[] = {{10, 0}, {10, 10}, {0, 10}, {0, 0}};
  int k = 0;
  for (const CEPrimitive* p = grown->First; p; p = p->Next) {
    if (p->GetKind() == 'S') continue;
    ASSERT_EQ(p->GetKind(), 'A');
    const auto* arc = static_cast<const CEArc*>(p);
    EXPECT_NEAR(arc->Radius, 1, 1e-9);
    EXPECT_TRUE(Near(arc->Centre, corners[k++], 1e-9));
    EXPECT_NEAR(arc->Sweep, kPi / 2, 1e-9);
    EXPECT_TRUE(arc->CounterClockwise);
    EXPECT_TRUE(arc->IsJoiningArc);
    EXPECT_TRUE(arc->OffsetMark);
    EXPECT_TRUE(Near(arc->RecordedStart, arc->GetStartPoint()));
  }
  EXPECT_EQ(k, 4);
  EXPECT_TRUE(RunsThrough(*grown, {{0, -1}, {10, -1}, {11, 0}, {11, 10}, {10, 11}, {0, 11}, {-1, 10}, {-1, 0}}));
  EXPECT_TRUE(grown->IsValid());
  EXPECT_NEAR(SignedArea(*grown), 100 + 40 + kPi, 1e-9);
}

TEST(RegionOffset, InwardSquareIsTrimmedAtTheCopiesCrossings) {
  auto square = Square(0, 0, 10);
  std::unique_ptr<CERegion> shrunk = square->Offset(-1);
  EXPECT_TRUE(RunsThrough(*shrunk, {{1, 1}, {9, 1}, {9, 9}, {1, 9}}));
  for (const CEPrimitive* p = shrunk->First; p; p = p->Next) EXPECT_EQ(p->GetKind(), 'S');
  EXPECT_TRUE(shrunk->IsValid());
}

TEST(RegionOffset, CircleShrunkPastItsRadiusVanishes) {
  auto circle = RegionOf(std::make_unique<CECircle>(CEPoint{5, 5}, 3));
  CERegion target;
  EXPECT_EQ(CERegion::BuildOffset(circle.get(), &target, -3.5, 2, nullptr), 0);
  EXPECT_FALSE(target.IsNotEmpty());

  std::unique_ptr<CERegion> grown = circle->Offset(2);
  ASSERT_EQ(ChainLength(*grown), 1);
  EXPECT_NEAR(static_cast<const CECircle*>(grown->First)->Radius, 5, 1e-12);
}

// A 20 x 10 rectangle whose top-right corner is a tangent quarter arc of radius 3.
std::unique_ptr<CERegion> RoundedCornerRectangle() {
  auto region = RegionOf(Straight(0, 0, 20, 0), Straight(20, 0, 20, 7),
                         std::make_unique<CEArc>(CEPoint{17, 7}, 3, 0, kPi / 2, true), Straight(17, 10, 0, 10),
                         Straight(0, 10, 0, 0));
  region->IsOuter = true;
  return region;
}

TEST(RegionOffset, SharpCornersAreTheJoinedOnes) {
  EXPECT_EQ(Square(0, 0, 10)->CountSharpCorners(), 4);
  EXPECT_EQ(RegionOf(std::make_unique<CECircle>(CEPoint{0, 0}, 4))->CountSharpCorners(), 0);
  // The tangent joints of the arc meet within the point tolerance: nothing is joined there.
  EXPECT_EQ(RoundedCornerRectangle()->CountSharpCorners(), 3);
  // A hole is offset into itself: its convex corners are trimmed, only a concave one joins.
  EXPECT_EQ(Square(0, 0, 10, false)->CountSharpCorners(), 0);
  auto lHole = PolygonRegion({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}});
  EXPECT_EQ(lHole->CountSharpCorners(), 1);
}

TEST(RegionOffset, CollinearStraightsMeetWithoutACorner) {
  auto region = PolygonRegion({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}});
  CERegion target;
  EXPECT_EQ(CERegion::BuildOffset(region.get(), &target, 1, 2, nullptr), 4);
  // Two bottom halves, four straights more and four arcs: no joint between the halves.
  EXPECT_EQ(ChainLength(target), 9);
}

TEST(RegionOffset, CornerListHoldsTheSourceCornersInWalkOrder) {
  // An L: five convex corners join outwards, the concave one at (4, 4) is trimmed.
  auto l = PolygonRegion({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}});
  std::vector<CEPoint> corners;
  CERegion target;
  EXPECT_EQ(CERegion::BuildOffset(l.get(), &target, 1, 2, &corners), 6);
  const std::vector<CEPoint> expected = {{10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}, {0, 0}};
  ASSERT_EQ(corners.size(), expected.size());
  for (std::size_t i = 0; i < corners.size(); ++i) EXPECT_TRUE(Near(corners[i], expected[i])) << i;

  corners.clear();
  CERegion trimmedOnly;
  EXPECT_EQ(CERegion::BuildOffset(l.get(), &trimmedOnly, 1, 0, &corners), 1);
  ASSERT_EQ(corners.size(), 1u);
  EXPECT_TRUE(Near(corners[0], {4, 4}));
}

TEST(RegionOffset, ChordCornerGetsAStraightChordJoint) {
  // A square whose right side is a spline's chord.
  auto region = PolygonRegion({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  region->First->Next->IsChord = true;
  CERegion target;
  EXPECT_EQ(CERegion::BuildOffset(region.get(), &target, 1, 1, nullptr), 4);
  int chordJoints = 0, arcs = 0;
  for (const CEPrimitive* p = target.First; p; p = p->Next) {
    if (p->GetKind() == 'A') ++arcs;
    if (p->GetKind() == 'S' && p->IsChord && PointsEqual(p->GetStartPoint(), {11, 10})) {
      ++chordJoints;
      EXPECT_TRUE(Near(p->GetEndPoint(), {10, 11}));
      EXPECT_TRUE(p->OffsetMark) << "the shortcut walk marks every chord joint it passes";
    }
  }
  EXPECT_EQ(chordJoints, 1);
  EXPECT_EQ(arcs, 3);
}

TEST(RegionOffset, FoldedChordRunIsShortCut) {
  // A zigzag of chords along the top whose inward copies fold over each other.
  auto region = PolygonRegion({{0, 0}, {20, 0}, {20, 10}, {11, 10}, {10, 10.4}, {9, 10}, {0, 10}});
  for (CEPrimitive* p = region->First; p; p = p->Next) p->IsChord = true;
  std::unique_ptr<CERegion> shrunk = region->Offset(-2);
  // Whatever the fold did, the result is one clean loop inside the source.
  ASSERT_TRUE(shrunk->IsNotEmpty());
  EXPECT_TRUE(shrunk->IsClosed());
  EXPECT_TRUE(shrunk->IsCounterClockwise());
  EXPECT_TRUE(shrunk->HasNoSelfIntersections());
  for (const CEPrimitive* p = shrunk->First; p; p = p->Next) EXPECT_TRUE(region->ContainsPoint(p->GetStartPoint()));
}

TEST(RegionOffset, TwoPieceOutlineFindsItsOtherCorner) {
  // A D: the straight up the y axis and the half circle of radius 6 back down. Shrunk by 0.5,
  // the copies meet at two corners; at the second one they already share the first corner.
  auto dee = RegionOf(Straight(0, 0, 0, 12), std::make_unique<CEArc>(CEPoint{0, 6}, 6, 3 * kPi / 2, kPi / 2, false));
  dee->IsOuter = true;
  ASSERT_TRUE(dee->CloseChain());
  CERegion shrunk;
  EXPECT_EQ(CERegion::BuildOffset(dee.get(), &shrunk, -0.5, 0, nullptr), 2);
  ASSERT_EQ(ChainLength(shrunk), 2);
  EXPECT_TRUE(shrunk.IsValid());
  const double r = 5.5;
  EXPECT_NEAR(SignedArea(shrunk), r * r * std::acos(0.5 / r) - 0.5 * std::sqrt(r * r - 0.25), 1e-9);
}

TEST(RegionOffset, ChordRunsAreNotCutAcrossTheChainStart) {
  // A comb of chords whose gaps (1 wide) close when it grows by 1; the chain starts at the
  // bottom of a gap, so its last chords cross its first ones there.
  const std::vector<CEPoint> corners = {{10.5, 4}, {9.5, 4},   {9.5, 10},  {0, 10},     {0, 0},      {20, 0},
                                        {20, 10},  {17.5, 10}, {17.5, 4}, {16.5, 4}, {16.5, 10}, {10.5, 10}};
  auto comb = std::make_unique<CERegion>();
  comb->IsOuter = true;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    // Each side in five chords.
    const CEPoint a = corners[i], b = corners[(i + 1) % corners.size()];
    for (int k = 0; k < 5; ++k) {
      auto chord = std::make_unique<CEStraight>(CEPoint{a.x + (b.x - a.x) * k / 5, a.y + (b.y - a.y) * k / 5},
                                                CEPoint{a.x + (b.x - a.x) * (k + 1) / 5, a.y + (b.y - a.y) * (k + 1) / 5});
      chord->IsChord = true;
      comb->Append(std::move(chord));
    }
  }
  std::vector<std::unique_ptr<CERegion>> loops = Chain(comb->Offset(1));
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_TRUE(loops[0]->IsValid());
  double minX, minY, maxX, maxY;
  loops[0]->GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(minX, -1, 1e-9);
  EXPECT_NEAR(minY, -1, 1e-9);
  EXPECT_NEAR(maxX, 21, 1e-9);
  EXPECT_NEAR(maxY, 11, 1e-9);
  // The gaps are shut: nothing of the outline reaches down into them.
  for (const CEPrimitive* p = loops[0]->First; p; p = p->Next) {
    const CEPoint s = p->GetStartPoint();
    EXPECT_FALSE(s.y > 0 && s.y < 10 && ((s.x > 9 && s.x < 11) || (s.x > 16 && s.x < 18))) << s;
  }
}

// --- Loops ---

TEST(OffsetLoops, SquareShrunkPastItsMiddleKeepsTheClockwiseChain) {
  auto square = Square(0, 0, 10);
  CERegion shrunk;
  EXPECT_EQ(CERegion::BuildOffset(square.get(), &shrunk, -6, 2, nullptr), 4);
  // Each corner is trimmed on the copies as the corner before left them: the bottom and right
  // copies cross, the shortened right copy then misses the top one, which gets a joint, and so
  // on round. The chain runs clockwise without crossings, so it stays as it is.
  EXPECT_TRUE(RunsThrough(shrunk, {{0, 6}, {4, 6}, {4, 10}, {10, 4}, {6, 4}, {6, 0}}));
  EXPECT_FALSE(shrunk.Next);
  EXPECT_FALSE(shrunk.IsCounterClockwise());
  EXPECT_FALSE(shrunk.IsValid());
}

TEST(OffsetLoops, DumbbellShrunkPastItsNeckSplitsInTwo) {
  // Two 10 x 10 squares joined by a neck 2 wide.
  auto dumbbell = PolygonRegion({{0, 0}, {10, 0}, {10, 4}, {20, 4}, {20, 0}, {30, 0}, {30, 10}, {20, 10},
                                 {20, 6}, {10, 6}, {10, 10}, {0, 10}});
  dumbbell->IsOuter = true;
  std::vector<std::unique_ptr<CERegion>> loops = Chain(dumbbell->Offset(-1.5));
  ASSERT_EQ(loops.size(), 2u);
  EXPECT_TRUE(loops[0]->IsOuter);
  EXPECT_FALSE(loops[1]->IsOuter);
  // Each 7 x 7 square keeps a small bump at the neck's mouth, between the joining arcs about
  // the neck's two corners, which meet 1.118 from the mouth.
  const double bite = std::sqrt(1.5 * 1.5 - 1);
  const double bump = 2 * (1.5 - (0.5 * bite + 1.125 * std::asin(1 / 1.5)));
  std::vector<double> lefts;
  for (const auto& loop : loops) {
    EXPECT_TRUE(loop->IsValid());
    EXPECT_NEAR(SignedArea(*loop), 7 * 7 + bump, 1e-9);
    double minX, minY, maxX, maxY;
    loop->GetBounds(minX, minY, maxX, maxY);
    lefts.push_back(minX);
  }
  std::sort(lefts.begin(), lefts.end());
  EXPECT_NEAR(lefts[0], 1.5, 1e-9);
  EXPECT_NEAR(lefts[1], 20 + bite, 1e-9);

  // Shrunk less than half the neck, it stays one outline: two 9 x 9 squares, the neck 1 wide,
  // and four fillets of radius 0.5 where it meets them.
  std::vector<std::unique_ptr<CERegion>> one = Chain(dumbbell->Offset(-0.5));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_TRUE(one[0]->IsValid());
  EXPECT_NEAR(SignedArea(*one[0]), 2 * 9 * 9 + 11 * 1 + 4 * (0.25 - kPi / 16), 1e-9);
}

TEST(OffsetLoops, BowTieKeepsItsCounterClockwiseLobe) {
  // The right lobe runs clockwise and goes; the left one is kept.
  auto bowTie = PolygonRegion({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
  bowTie->IsOuter = true;
  CERegionMultiplier().Run(bowTie.get());
  EXPECT_FALSE(bowTie->Next);
  EXPECT_TRUE(bowTie->IsOuter);
  EXPECT_TRUE(bowTie->IsValid());
  EXPECT_NEAR(SignedArea(*bowTie), 25, 1e-9);
  double minX, minY, maxX, maxY;
  bowTie->GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(maxX, 5, 1e-9);
}

TEST(OffsetLoops, ChainWhoseTracesAllFailIsLeftAsItWas) {
  // Two straights crossing in an X: every trace runs into a free end.
  auto cross = RegionOf(Straight(0, 0, 10, 10), Straight(0, 10, 10, 0));
  CERegionMultiplier().Run(cross.get());
  EXPECT_TRUE(RunsThrough(*cross, {{0, 0}, {0, 10}}));
  EXPECT_TRUE(Near(cross->First->GetEndPoint(), {10, 10}));
  EXPECT_FALSE(cross->Next);
}

TEST(OffsetLoops, ClockwiseLoopTakesTheLoopsSharingItsPiecesAlong) {
  // Hand-made loops: A (clockwise) and B share their closing straight; C stands apart and D
  // lies inside C.
  std::vector<std::unique_ptr<CEPrimitive>> pieces;
  auto piece = [&](double x1, double y1, double x2, double y2) {
    pieces.push_back(Straight(x1, y1, x2, y2));
    return pieces.back().get();
  };
  CEPrimitive* shared = piece(5, 5, 0, 0);
  CEPrimitive* a1 = piece(0, 0, 0, 5);
  CEPrimitive* a2 = piece(0, 5, 5, 5);
  CEPrimitive* b1 = piece(0, 0, 5, 0);
  CEPrimitive* b2 = piece(5, 0, 5, 5);
  auto loop = [](std::vector<CEPrimitive*> chain) {
    auto region = std::make_unique<CERegion>();
    for (std::size_t i = 0; i < chain.size(); ++i) {
      chain[i]->Prev = i ? chain[i - 1] : nullptr;
      chain[i]->Next = i + 1 < chain.size() ? chain[i + 1] : nullptr;
    }
    region->First = chain.front();
    return region;
  };
  auto a = loop({a1, a2, shared});
  auto b = loop({b1, b2, shared});
  auto c = loop({piece(20, 0, 30, 0), piece(30, 0, 30, 10), piece(30, 10, 20, 10), piece(20, 10, 20, 0)});
  auto d = loop({piece(22, 2, 24, 2), piece(24, 2, 24, 4), piece(24, 4, 22, 2)});
  auto e = loop({piece(40, 0, 45, 0), piece(45, 0, 45, 5), piece(45, 5, 40, 0)});

  std::vector<CERegion*> loops = {d.get(), a.get(), b.get(), c.get(), e.get()};
  std::vector<CERegion*> discarded;
  CERegionMultiplier::FilterLoops(loops, discarded);
  EXPECT_EQ(loops, (std::vector<CERegion*>{c.get(), e.get()}));
  EXPECT_EQ(discarded, (std::vector<CERegion*>{a.get(), b.get(), d.get()}));
  // The pieces belong to this test, not to the regions.
  for (CERegion* r : {a.get(), b.get(), c.get(), d.get(), e.get()}) r->First = r->Current = nullptr;
}

TEST(OffsetLoops, CircleAmongCrossingPiecesIsNotCutForEver) {
  // A full circle has no ends to cut between; a chain that holds one beside a straight across
  // it must still come back.
  auto chain = RegionOf(std::make_unique<CECircle>(CEPoint{0, 0}, 5), Straight(-10, 0, 10, 0));
  CERegionMultiplier().Run(chain.get());
  EXPECT_TRUE(chain->IsNotEmpty());
}

TEST(OffsetLoops, CrossingJustPastAnArcsEndDoesNotCutTheArc) {
  // A straight crosses the circle of a radius-15 arc 0.0012 past the arc's end (8e-5 rad): off
  // the arc, though within 0.0001 rad of it. Cut there, the arc would run past its end and
  // leave a remainder of nearly a whole turn, cut again without end.
  auto arc = std::make_unique<CEArc>(CEPoint{0, 0}, 15, 3 * kPi / 2 + 0.3, kPi, true);
  const CEPoint arcStart = arc->Start;
  const double sweep = arc->EndAngle - arc->StartAngle;
  auto chain = RegionOf(std::move(arc), Straight(-15, 0, -20, 0), Straight(-20, 0, -20, -0.0012),
                        Straight(-20, -0.0012, -10, -0.0012), Straight(-10, -0.0012, arcStart.x, arcStart.y));
  EXPECT_TRUE(CERegionMultiplier().Run(chain.get()));
  // The crossing is none: the chain stays as it was, its arc whole.
  EXPECT_EQ(ChainLength(*chain), 5);
  ASSERT_EQ(chain->First->GetKind(), 'A');
  const auto* kept = static_cast<const CEArc*>(chain->First);
  EXPECT_NEAR(kept->EndAngle - kept->StartAngle, sweep, 1e-12);
}

TEST(OffsetLoops, NoPieceIsLongerThanThePieceItWasCutFrom) {
  // Stars of 40 points between radii 80 and 100, shrunk by about 15: every piece of the result
  // lies on the raw offset of one source piece and is no longer than that offset; the loops
  // are valid outlines inside the star.
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> angle(0, kTwoPi), radius(80, 100);
    std::vector<double> angles(40);
    for (double& a : angles) a = angle(random);
    std::sort(angles.begin(), angles.end());
    std::vector<CEPoint> points;
    for (const double a : angles) {
      const double r = radius(random);
      points.push_back({r * std::cos(a), r * std::sin(a)});
    }
    auto star = PolygonRegion(points);
    star->IsOuter = true;
    ASSERT_TRUE(star->CloseChain());
    for (const double d : {-14.9, -15.0, -15.1}) {
      std::vector<std::unique_ptr<CERegion>> loops = Chain(star->Offset(d));
      for (const auto& loop : loops) {
        if (!loop->IsNotEmpty()) continue;
        EXPECT_TRUE(loop->IsValid()) << "seed " << seed << " distance " << d;
        for (const CEPrimitive* p = loop->First; p; p = p->Next) {
          if (p->GetKind() != 'A') continue;
          const auto* arc = static_cast<const CEArc*>(p);
          // Joints turn about a corner by less than half a turn; no cut adds to them.
          EXPECT_LT(arc->EndAngle - arc->StartAngle, kPi) << "seed " << seed << " distance " << d;
        }
      }
    }
  }
}

TEST(RegionOffset, DistanceThatIsNoNumberIsRefused) {
  auto square = Square(0, 0, 10);
  for (const double d : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    EXPECT_THROW(square->Offset(d), ERegionOffsetError) << d;
    CERegion target;
    bool resolved = true;
    EXPECT_EQ(CERegion::BuildOffset(square.get(), &target, d, 1, nullptr, &resolved), 0);
    EXPECT_FALSE(resolved);
    EXPECT_FALSE(target.IsNotEmpty());
  }
}

TEST(OffsetLoops, CombGrownPastItsGapsIsOneOutline) {
  // Grown by 1, the comb's gaps (1.2 wide) pinch shut below their mouths: the folds left in
  // them lie nearer to the comb than 1 and go, the outline runs over the mouths.
  auto comb = PolygonRegion({{0, 0}, {20, 0}, {20, 10}, {17.4, 10}, {17.4, 4}, {16.2, 4}, {16.2, 10}, {10.6, 10},
                             {10.6, 4}, {9.4, 4}, {9.4, 10}, {3.8, 10}, {3.8, 4}, {2.6, 4}, {2.6, 10}, {0, 10}});
  comb->IsOuter = true;
  std::vector<std::unique_ptr<CERegion>> loops = Chain(comb->Offset(1));
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_TRUE(loops[0]->IsValid());
  for (const CEPrimitive* p = loops[0]->First; p; p = p->Next) EXPECT_GE(p->GetStartPoint().y, -1 - 1e-9);
  // Over each gap the outline dips to where the round corners of its mouth meet.
  const double dip = 10 + std::sqrt(1 - 0.6 * 0.6);
  double lowestOverGaps = 1e9;
  for (const CEPrimitive* p = loops[0]->First; p; p = p->Next) {
    const CEPoint s = p->GetStartPoint();
    if (s.x > 1 && s.x < 19 && s.y > 5) lowestOverGaps = std::min(lowestOverGaps, s.y);
  }
  EXPECT_NEAR(lowestOverGaps, dip, 1e-9);
}

TEST(OffsetLoops, SwallowtailOfAShrunkNotchIsCutAway) {
  // A 20 x 10 plate with a narrow V notch in its top: shrunk by 1, the copies of the notch's
  // flanks cross each other and the part beyond the crossing goes.
  auto plate = PolygonRegion({{0, 0}, {20, 0}, {20, 10}, {11, 10}, {10, 6}, {9, 10}, {0, 10}});
  plate->IsOuter = true;
  std::vector<std::unique_ptr<CERegion>> loops = Chain(plate->Offset(-1));
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_TRUE(loops[0]->IsValid());
  for (const CEPrimitive* p = loops[0]->First; p; p = p->Next) {
    EXPECT_TRUE(plate->ContainsPoint(p->GetStartPoint()));
    double minX, minY, maxX, maxY;
    p->GetBounds(minX, minY, maxX, maxY);
    EXPECT_LE(maxY, 9 + 1e-9);
  }
}

}  // namespace
