// Union, subtraction and intersection of solids: nested, apart and crossing operands, the
// perturbed retries of coplanar faces, the give-up, empty operands, the loop tracing, one model
// per seed on any thread, and the results checked by admesh (closed shell, volume) and by CGAL's
// corefinement (volume).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>

#include "geometry/model_random.h"
#include "geometry/solid.h"
#include "solid_mesh_export.h"
#include "solid_shapes.h"

namespace {

// The n-th perturbation (from 1) a build seeded with the seed draws.
float NthJitter(std::uint32_t seed, int n) {
  const TModelRandomScope random(seed);
  float jitter = 0;
  for (int i = 0; i < n; ++i) jitter = SolidJitterAmount();
  return jitter;
}

using namespace solid_shapes;
using solid_mesh_export::ExactVolume;

enum class Op { Union, Subtraction, Intersection };

bool Combine(C3DPrimitive& a, std::unique_ptr<C3DPrimitive> b, Op op) {
  switch (op) {
    case Op::Union:
      return a.Unite(std::move(b));
    case Op::Subtraction:
      return a.Subtract(std::move(b));
    case Op::Intersection:
      return a.Intersect(std::move(b));
  }
  return false;
}

const char* NameOf(Op op) {
  return op == Op::Union ? "union" : op == Op::Subtraction ? "difference" : "intersection";
}

int ReversedFaces(const C3DPrimitive& s) {
  int n = 0;
  for (CPolygon* f : s.Faces) n += f->Reversed ? 1 : 0;
  return n;
}

std::unique_ptr<C3DPrimitive> Prism(const std::vector<T2DPoint>& base, double z0, double z1) {
  auto solid = std::make_unique<C3DPrimitive>();
  AddPrism(*solid, base, z0, z1);
  solid->CacheFaceBounds();
  solid->UpdateBounds();
  return solid;
}

// ------------------------------------------------------------------ operands that do not cross

TEST(SolidBooleans, OperandsApartNestedOrEmpty) {
  struct Case {
    const char* Name;
    Op Operation;
    double B[6];     // B's box; an empty B when the box has no extent
    bool EmptyA;
    int Faces;       // faces of A afterwards
    int Reversed;    // of them inside out
    double Volume;   // exact, from the faces
  };
  const Case cases[] = {
      {"apart cubes unite", Op::Union, {3, 0, 0, 4, 1, 1}, false, 12, 0, 2.0},
      {"inner cube unites into A", Op::Union, {0.3, 0.3, 0.3, 0.6, 0.6, 0.6}, false, 6, 0, 1.0},
      {"A inside B unites into B", Op::Union, {-1, -1, -1, 2, 2, 2}, false, 6, 0, 27.0},
      {"inner cube subtracted leaves a cavity", Op::Subtraction, {0.25, 0.25, 0.25, 0.75, 0.75, 0.75}, false, 12, 6,
       1.0 - 0.125},
      {"apart B subtracted leaves A", Op::Subtraction, {3, 0, 0, 4, 1, 1}, false, 6, 0, 1.0},
      {"enclosing B subtracted leaves nothing", Op::Subtraction, {-1, -1, -1, 2, 2, 2}, false, 0, 0, 0.0},
      {"enclosing B intersected leaves A", Op::Intersection, {-1, -1, -1, 2, 2, 2}, false, 6, 0, 1.0},
      {"inner B intersected leaves B", Op::Intersection, {0.3, 0.3, 0.3, 0.6, 0.6, 0.6}, false, 6, 0, 0.027},
      {"apart B intersected leaves nothing", Op::Intersection, {3, 0, 0, 4, 1, 1}, false, 0, 0, 0.0},
      // An operand without faces takes the road of solids apart.
      {"empty B unites", Op::Union, {0, 0, 0, 0, 0, 0}, false, 6, 0, 1.0},
      {"empty B subtracted", Op::Subtraction, {0, 0, 0, 0, 0, 0}, false, 6, 0, 1.0},
      {"empty B intersected", Op::Intersection, {0, 0, 0, 0, 0, 0}, false, 0, 0, 0.0},
      {"empty A unites", Op::Union, {3, 0, 0, 4, 1, 1}, true, 6, 0, 1.0},
      {"empty A subtracted from", Op::Subtraction, {3, 0, 0, 4, 1, 1}, true, 0, 0, 0.0},
      {"empty A intersected", Op::Intersection, {3, 0, 0, 4, 1, 1}, true, 0, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TModelRandomScope random(kSolidModelSeed);
    auto a = c.EmptyA ? std::make_unique<C3DPrimitive>() : Box(0, 0, 0, 1, 1, 1);
    auto b = c.B[3] > c.B[0] ? Box(c.B[0], c.B[1], c.B[2], c.B[3], c.B[4], c.B[5]) : std::make_unique<C3DPrimitive>();
    EXPECT_TRUE(Combine(*a, std::move(b), c.Operation));
    EXPECT_EQ(a->Faces.GetCount(), c.Faces);
    EXPECT_EQ(ReversedFaces(*a), c.Reversed);
    EXPECT_NEAR(ExactVolume(*a), c.Volume, 1e-4);
    EXPECT_EQ(a->GaveUpOperations, 0);
    EXPECT_EQ(a->OtherSolid, nullptr);
  }
  // The cavity's volume as the part's facts read it: only the material between the shells.
  auto a = Box(0, 0, 0, 1, 1, 1);
  ASSERT_TRUE(a->Subtract(Box(0.25, 0.25, 0.25, 0.75, 0.75, 0.75)));
  EXPECT_NEAR(a->GetVolume(), 0.875, 0.01);
}

// The operations hand what their face passes read of the faces to the inside test: once the
// operation is over, a moved result must be asked where its faces now are, whether the operation
// split faces or not.
TEST(SolidBooleans, InsideTestsAfterAnOperationFollowTheMovedFaces) {
  struct Case {
    const char* Name;
    Op Operation;
    double B[6];
    T3DCoordDef Inside;  // a point inside the result before it moves 20 along x
  };
  const Case cases[] = {
      // Within the pair margin but apart: A is never asked about B's points (they lie beyond
      // its box), and only the move asks it anything.
      {"near subtraction", Op::Subtraction, {10.05, 0, 0, 20, 10, 10}, {1, 1, 1}},
      {"nested union", Op::Union, {4, 4, 4, 6, 6, 6}, {1, 1, 1}},
      {"nested subtraction", Op::Subtraction, {4, 4, 4, 6, 6, 6}, {1, 1, 1}},
      {"nested intersection", Op::Intersection, {4, 4, 4, 6, 6, 6}, {5, 5, 5}},
      {"crossing union", Op::Union, {5, 5, 5, 15, 15, 15}, {1, 1, 1}},
      {"crossing subtraction", Op::Subtraction, {5, 5, 5, 15, 15, 15}, {1, 1, 1}},
      {"crossing intersection", Op::Intersection, {5, 5, 5, 15, 15, 15}, {7, 7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TModelRandomScope random(kSolidModelSeed);
    auto a = Box(0, 0, 0, 10, 10, 10);
    ASSERT_TRUE(Combine(*a, Box(c.B[0], c.B[1], c.B[2], c.B[3], c.B[4], c.B[5]), c.Operation));
    // Not asked before the move: the first question would settle the index where it stands.
    a->Translate(20, 0, 0);
    bool onSurface = false;
    EXPECT_TRUE(a->ContainsPoint(T3DCoordDef{c.Inside.x + 20, c.Inside.y, c.Inside.z}, onSurface, false, true));
    EXPECT_FALSE(a->ContainsPoint(T3DCoordDef{c.Inside.x + 20, c.Inside.y, c.Inside.z + 20}, onSurface, false, true));
    EXPECT_FALSE(a->ContainsPoint(c.Inside, onSurface, false, true));
  }
}

// --------------------------------------------------------------------------- crossing operands

TEST(SolidBooleans, CrossingBoxesGiveTheExactVolumes) {
  // Grow flags clear: B is never perturbed, so the volumes are exact.
  const struct {
    Op Operation;
    double Volume;
  } cases[] = {{Op::Union, 1000 + 1000 - 125}, {Op::Subtraction, 1000 - 125}, {Op::Intersection, 125}};
  for (const auto& c : cases) {
    SCOPED_TRACE(NameOf(c.Operation));
    auto a = Box(0, 0, 0, 10, 10, 10);
    ASSERT_TRUE(Combine(*a, Box(5, 5, 5, 15, 15, 15), c.Operation));
    EXPECT_NEAR(ExactVolume(*a), c.Volume, 1e-3);
    EXPECT_NEAR(a->GetVolume(), c.Volume, c.Volume * 0.01);
    EXPECT_EQ(a->GaveUpOperations, 0);
    EXPECT_EQ(a->LastOperationPasses, 1);
  }
}

// A hole punched through a box: the top and bottom faces each get the hole bridged in, and the
// area they report is what is left of them (the surface the part's facts sum).
TEST(SolidBooleans, AFacePunchedThroughReportsTheAreaLeftOfIt) {
  const int sides = 24;
  const double r = 2.5, h = 4;
  const double disc = 0.5 * sides * r * r * std::sin(2 * std::numbers::pi / sides);
  const double rim = 2 * sides * r * std::sin(std::numbers::pi / sides);
  auto a = Box(0, 0, 0, 10, 10, h);
  ASSERT_TRUE(a->Subtract(FacetedCylinder(5, 5, r, -1, 6, 3 * sides, 0.05)));
  EXPECT_NEAR(ExactVolume(*a), 100 * h - disc * h, 1e-3);
  EXPECT_NEAR(a->GetSurfaceArea(), 2 * (100 + 20 * h) - 2 * disc + rim * h, 1e-3);
  // Only the faces over material: the top (with its hole), not the bore's walls.
  EXPECT_NEAR(a->GetDrapedArea(), 100 - disc, 1e-3);
}

TEST(SolidBooleans, PocketFlushWithTheTopOpensThroughIt) {
  for (std::uint32_t seed : {kSolidModelSeed, 7u, 12345u}) {
    SCOPED_TRACE(seed);
    const float g = NthJitter(seed, 1);
    EXPECT_GE(g, 0.08888f);
    EXPECT_LE(g, 0.12218f);
    const TModelRandomScope random(seed);
    auto a = Box(0, 0, 0, 10, 10, 10);
    a->GrowAlong[0] = a->GrowAlong[1] = a->GrowAlong[2] = true;
    ASSERT_TRUE(a->Subtract(Box(3, 3, 6, 7, 7, 10)));
    // B was stretched by g up through the top it ends in, before the first pass, anchored at its
    // floor: its walls and floor stay where they were drawn.
    EXPECT_NEAR(ExactVolume(*a), 1000 - 4 * 4 * 4, 1e-3);
    // The pocket opens: no face of A lies over the pocket's middle at the top.
    for (CPolygon* f : a->Faces) {
      T3DCoordDef lo, hi;
      f->Get3DBounds(lo, hi);
      if (hi.z > 9.99f && lo.z > 9.99f) {
        bool touch = false;
        const T3DCoordDef centre{5, 5, 10};
        TTransformMatrix inverse;
        TTransformMatrix::Invert(f->Placement, inverse);
        float x, y, z;
        TransformPoint3D(inverse, centre.x, centre.y, centre.z, x, y, z);
        EXPECT_FALSE(f->ContainsPoint(x, y, touch, true));
      }
    }
  }
}

TEST(SolidBooleans, CoplanarFacesAreResolvedWhereTheyLieElseRetriedPerturbed) {
  // A top shared by a union: the faces in that plane are cut along each other's edges and the
  // part where they overlap is kept once; B is not moved, with grow flags or without.
  for (const bool grow : {true, false}) {
    SCOPED_TRACE(grow ? "grow flags" : "no grow flags");
    const TModelRandomScope random(kSolidModelSeed);
    auto a = Box(0, 0, 0, 10, 10, 10);
    a->GrowAlong[0] = a->GrowAlong[1] = a->GrowAlong[2] = grow;
    ASSERT_TRUE(a->Unite(Box(5, 2, 2, 15, 8, 10)));
    EXPECT_EQ(a->LastOperationPasses, 1);
    EXPECT_GE(a->LastCoplanarPairs, 1);
    EXPECT_EQ(a->GaveUpOperations, 0);
    EXPECT_NEAR(ExactVolume(*a), 1000 + 5 * 6 * 8, 1e-3);
    T3DCoordDef lo, hi;
    a->GetBounds(lo, hi);
    EXPECT_NEAR(hi.x, 15, 1e-4);
    EXPECT_NEAR(hi.z, 10, 1e-4);
  }
  // Boxes side by side sharing a whole face meet nowhere else: nothing cuts the faces in that
  // plane, and B is perturbed as before. Without grow flags nothing changes until the shift after
  // the fifth pass: the sixth pass finds B moved by (dx, dy, -dz) (the view is the top's), drawn
  // dz, dy, dx, apart from A.
  {
    // Four growths that changed nothing, then dz, dy and dx.
    const float dx = NthJitter(kSolidModelSeed, 7);
    const TModelRandomScope random(kSolidModelSeed);
    auto a = Box(0, 0, 0, 10, 10, 10);
    ASSERT_TRUE(a->Unite(Box(10, 0, 0, 20, 10, 10)));
    EXPECT_EQ(a->LastOperationPasses, 6);
    T3DCoordDef lo, hi;
    a->GetBounds(lo, hi);
    EXPECT_NEAR(hi.x, 20 + dx, 1e-4);
    EXPECT_NEAR(ExactVolume(*a), 2000, 1e-2);
  }
  // Asked for one pass, the same union gives up after it: A keeps its faces (a builder then
  // makes its operands' union otherwise).
  {
    const TModelRandomScope random(kSolidModelSeed);
    auto a = Box(0, 0, 0, 10, 10, 10);
    a->PassLimit = 1;
    EXPECT_FALSE(a->Unite(Box(10, 0, 0, 20, 10, 10)));
    EXPECT_EQ(a->LastOperationPasses, 1);
    EXPECT_EQ(a->GaveUpOperations, 1);
    EXPECT_EQ(a->Faces.GetCount(), 6);
    EXPECT_NEAR(ExactVolume(*a), 1000, 1e-3);
  }
  // An open shell never traces into closed loops: eight passes fail, A keeps its faces, B is
  // deleted, and the operation says so.
  {
    auto a = Box(0, 0, 0, 10, 10, 10);
    delete a->Faces[1];
    a->Faces.Delete(1);  // the lid is missing
    a->UpdateBounds();
    std::vector<const CPolygon*> before(a->Faces.begin(), a->Faces.end());
    EXPECT_FALSE(a->Intersect(Box(5, 5, 5, 15, 15, 15)));
    EXPECT_EQ(a->LastOperationPasses, 8);
    EXPECT_EQ(a->GaveUpOperations, 1);
    ASSERT_EQ(a->Faces.GetCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a->Faces[i], before[i]);
    EXPECT_EQ(a->Loops->GetCount(), 0);  // the failed passes' loops are gone
  }
}

// Every directed edge of the exporter's welded mesh without one running back along it: none for a
// closed shell.
int OpenMeshEdges(C3DPrimitive& solid) {
  const solid_mesh_export::TMesh mesh = solid_mesh_export::ToMesh(solid);
  std::map<std::pair<std::int32_t, std::int32_t>, int> net;
  for (const auto& t : mesh.Triangles)
    for (int e = 0; e < 3; ++e) ++net[{t[e], t[(e + 1) % 3]}];
  int open = 0;
  for (const auto& [edge, n] : net) {
    const auto back = net.find({edge.second, edge.first});
    open += std::abs(n - (back != net.end() ? back->second : 0));
  }
  return open;
}

// A block whose top has a corner a hair (0.00056) beside the corner of its long, low wall: the
// wall's diagonal from that corner runs within the weld of the hair corner at a grazing angle. The
// exporter splits the wall's triangles only where the corner lies on their edges, and the mesh
// stays closed (the pocket wall of a block with three crossing pockets once came out so).
TEST(SolidBooleans, ACornerAHairBesideAWallsCornerLeavesTheExportedMeshClosed) {
  const double x0 = 30, x1 = 37.5749626159668, y0 = 20.104982376098633, y1 = 38.68332290649414;
  const double hair = 20.105545043945312, mid = 33.6, b = 14.4, t = 15.91;
  for (int turn = 0; turn < 6; ++turn)
  for (const bool wallHasHair : {false, true}) {
    SCOPED_TRACE(std::string(wallHasHair ? "the wall has the corner too" : "only the top has the corner") +
                 ", the wall's outline from its corner " + std::to_string(turn));
    C3DPrimitive solid;
    solid.Faces.Add(FaceThrough({{x0, y0, t}, {x1, y0, t}, {x1, hair, t}, {x1, mid, t}, {x1, y1, t}, {x0, y1, t}}).release());
    solid.Faces.Add(FaceThrough({{x0, y0, b}, {x0, y1, b}, {x1, y1, b}, {x1, y0, b}}).release());
    std::vector<V3> wall = {{x1, y0, b}, {x1, y1, b}, {x1, y1, t}, {x1, mid, t}};
    if (wallHasHair) wall.push_back({x1, hair, t});
    wall.push_back({x1, y0, t});
    std::rotate(wall.begin(), wall.begin() + turn % static_cast<int>(wall.size()), wall.end());
    solid.Faces.Add(FaceThrough(wall).release());
    solid.Faces.Add(FaceThrough({{x0, y1, b}, {x0, y0, b}, {x0, y0, t}, {x0, y1, t}}).release());
    solid.Faces.Add(FaceThrough({{x0, y0, b}, {x1, y0, b}, {x1, y0, t}, {x0, y0, t}}).release());
    solid.Faces.Add(FaceThrough({{x1, y1, b}, {x0, y1, b}, {x0, y1, t}, {x1, y1, t}}).release());
    solid.CacheFaceBounds();
    solid.UpdateBounds();
    EXPECT_EQ(OpenMeshEdges(solid), 0);
    EXPECT_NEAR(ExactVolume(solid), (x1 - x0) * (y1 - y0) * (t - b), 1e-3);
  }
}

// Pockets that share planes with what was cut before or with the block's walls are cut in their
// first pass, where they are drawn, and leave the block closed: the block's face whose hole's
// bridge meets a chamfer (the measure of how closed the faces are takes the chamfer's edge piece
// by piece), a second pocket beside a first with its walls in line and its floor at the first's
// height or another, a pocket beside a through cut, a pocket whose side runs along a notch's
// bottom and on into the block (the block's top is met along part of its rim).
TEST(SolidBooleans, PocketsInLineWithWhatWasCutBeforeAreCutInTheirFirstPass) {
  struct TCase {
    const char* Name;
    std::vector<T2DPoint> Block;
    double Height;
    struct TCut {
      double X0, Y0, X1, Y1, Floor;
    };
    std::vector<TCut> Cuts;
  };
  const std::vector<T2DPoint> chamfered = {{0, 0}, {236, 0}, {250, 14}, {250, 100}, {14, 100}, {0, 86}};
  const std::vector<T2DPoint> square = {{0, 0}, {120, 0}, {120, 60}, {0, 60}};
  const std::vector<TCase> cases = {
      {"a pocket whose rim's bridge ends on a chamfer", chamfered, 7.91, {{212, 7.5, 237.5, 30.5, 2.4}}},
      {"stepped pockets, one floor", square, 9.91, {{95.69, 7.002, 101.19, 27.733, 4.4}, {76.69, 7.002, 95.69, 27.733, 4.4}}},
      {"stepped pockets, the second deeper", square, 9.91, {{95.5, 7, 101, 27.5, 6.4}, {76.5, 7, 95.5, 27.5, 3.9}}},
      {"stepped pockets, the second shallower", square, 9.91, {{95.5, 7, 101, 27.5, 3.9}, {76.5, 7, 95.5, 27.5, 6.4}}},
      {"a pocket beside a through cut", square, 9.91, {{40, 10, 60, 30, -20}, {60, 10, 70, 30, 5.5}}},
      {"a pocket running on past both ends of a notch's bottom", square, 9.91, {{50, 0, 70, 20, -20}, {40, 20, 80, 30, 5}}},
      {"a pocket running on past one end of a notch's bottom", square, 9.91, {{50, 0, 70, 20, -20}, {50, 20, 80, 30, 5}}},
      {"a notch cut through a pocket's side", square, 9.91, {{40, 20, 80, 30, 5}, {50, 0, 70, 20, -20}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TModelRandomScope random(kSolidModelSeed);
    auto a = Prism(c.Block, 0, c.Height);
    a->GrowAlong[0] = a->GrowAlong[1] = true;
    double volume = ExactVolume(*a);
    for (const TCase::TCut& k : c.Cuts) {
      EXPECT_TRUE(a->Subtract(Prism({{k.X0, k.Y0}, {k.X1, k.Y0}, {k.X1, k.Y1}, {k.X0, k.Y1}}, k.Floor, 4999)));
      EXPECT_EQ(a->LastOperationPasses, 1);
      volume -= (k.X1 - k.X0) * (k.Y1 - k.Y0) * (c.Height - std::max(k.Floor, 0.0));
    }
    EXPECT_EQ(a->GaveUpOperations, 0);
    EXPECT_NEAR(ExactVolume(*a), volume, 1e-3);
    EXPECT_EQ(OpenMeshEdges(*a), 0);
  }
}

TEST(SolidBooleans, TracingClosedLoopsAndItsFailures) {
  // A triangle of three segments (ids 1..3) whose joints coincide; the edge flags mark two
  // points on face edges.
  auto records = [](double shortSide) {
    const float p[3][3] = {{0, 0, 0}, {1, 0, 0}, {static_cast<float>(shortSide), 0, 1}};
    std::vector<TIntersectPoint3D> r;
    for (int s = 0; s < 3; ++s) {
      for (int end = 0; end < 2; ++end) {
        TIntersectPoint3D q;
        const float* at = p[(s + end) % 3];
        q.x = at[0], q.y = at[1], q.z = at[2];
        q.SegmentId = s + 1;
        r.push_back(q);
      }
    }
    return r;
  };
  C3DPrimitive solid;
  EXPECT_TRUE(solid.TraceIntersectionLoops(records(0.5)));
  ASSERT_EQ(solid.Loops->GetCount(), 1);
  EXPECT_EQ(solid.Loops->GetItem(0)->GetCount(), 3);
  EXPECT_EQ(solid.LoopMark, 0);

  // A segment of 0.015 fails an early pass once; later passes accept it.
  // (0,0,0) -> (1,0,0) -> (1,0,0.015) and back.
  std::vector<TIntersectPoint3D> shortLoop;
  const float q[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0.015f}};
  for (int s = 0; s < 3; ++s)
    for (int end = 0; end < 2; ++end) {
      TIntersectPoint3D r;
      const float* at = q[(s + end) % 3];
      r.x = at[0], r.y = at[1], r.z = at[2];
      r.SegmentId = 10 + s;
      shortLoop.push_back(r);
    }
  solid.EarlyPass = true;
  EXPECT_FALSE(solid.TraceIntersectionLoops(shortLoop));
  EXPECT_TRUE(solid.ShortSegments);
  solid.DiscardPassLoops();
  EXPECT_EQ(solid.Loops->GetCount(), 1);
  solid.EarlyPass = false;
  EXPECT_TRUE(solid.TraceIntersectionLoops(shortLoop));
  EXPECT_EQ(solid.Loops->GetCount(), 2);

  // A missing partner, and an odd count of points on face edges.
  std::vector<TIntersectPoint3D> open = records(0.5);
  open.pop_back();
  EXPECT_FALSE(solid.TraceIntersectionLoops(open));
  solid.DiscardPassLoops();
  std::vector<TIntersectPoint3D> odd = records(0.5);
  odd[0].Edge = 2;
  EXPECT_FALSE(solid.TraceIntersectionLoops(odd));
  solid.DiscardPassLoops();
  EXPECT_EQ(solid.Loops->GetCount(), 2);
}

// ------------------------------------------------------------------------- one seed, one model

std::string ModelText(C3DPrimitive& solid) {
  std::ostringstream text;
  for (CPolygon* f : solid.Faces) {
    text << f->Reversed << ':';
    for (std::int32_t i = 0; i < f->PointCount; ++i) {
      const T3DCoordDef p = f->GetPoint3D(i);
      text << p.x << ',' << p.y << ',' << p.z << ';';
    }
    text << '\n';
  }
  return text.str();
}

std::string BuildModel() {
  const TModelRandomScope random(kSolidModelSeed);
  auto a = Box(0, 0, 0, 10, 10, 10);
  a->GrowAlong[0] = a->GrowAlong[1] = a->GrowAlong[2] = true;
  a->Subtract(Box(3, 3, 6, 7, 7, 10));
  a->Unite(Box(5, 2, 2, 15, 8, 10));
  a->Subtract(FacetedCylinder(12, 5, 2, -1, 11, 48));
  return ModelText(*a);
}

TEST(SolidBooleans, OneSeedOneModelOnAnyThread) {
  const std::string here = BuildModel();
  EXPECT_FALSE(here.empty());
  EXPECT_EQ(BuildModel(), here);
  // Another thread draws between the calls of this one; each builds the same model.
  std::string first, second;
  std::thread t1([&] { first = BuildModel(); });
  std::thread t2([&] { second = BuildModel(); });
  t1.join();
  t2.join();
  EXPECT_EQ(first, here);
  EXPECT_EQ(second, here);
}

// ------------------------------------------------------------------------ outside checkers

std::string Scratch(const std::string& name) {
  const char* dir = std::getenv("TEST_TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp/") + name;
}

std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    pclose(p);
  }
  return out;
}

// The number after the label in admesh's report (the first column, the original mesh).
double AdmeshValue(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label);
  if (at == std::string::npos) return -1.0;
  const std::size_t colon = report.find(':', at);
  return std::atof(report.c_str() + colon + 1);
}

struct CrossingCase {
  const char* Name;
  std::function<std::unique_ptr<C3DPrimitive>()> A, B;
  // The sampled volume comes within 1 % (thin steps between grown walls it does not resolve).
  bool Sampled = true;
};

std::vector<CrossingCase> CrossingCases() {
  return {
      {"boxes", [] { return Box(0, 0, 0, 10, 10, 10); }, [] { return Box(5, 5, 5, 15, 15, 15); }},
      {"hexagonal prism and pentagonal prism", [] { return Prism(RegularPolygon(0, 0, 5, 6, 0.1), 0, 6); },
       [] { return Prism(RegularPolygon(3, 1, 4, 5, 0.3), 2, 9); }},
      {"cylinder through a box", [] { return Box(0, 0, 0, 10, 10, 4); },
       [] { return FacetedCylinder(5, 5, 2.5, -1, 6, 72, 0.05); }},
      // Its sliver beyond the box's side, half a unit wide, falls between the sampling grid's
      // cells now that the union keeps the cylinder as drawn (CGAL checks its exact volume).
      {"cylinder across a box edge", [] { return Box(0, 0, 0, 10, 10, 4); },
       [] { return FacetedCylinder(9.5, 4, 2, 1, 6, 48, 0.05); }, false},
      // Faces in one plane, resolved where they lie.
      {"boxes sharing their top plane", [] { return Box(0, 0, 0, 10, 10, 10); },
       [] { return Box(5, 2, 2, 15, 8, 10); }},
      {"cube in a box's corner", [] { return Box(0, 0, 0, 10, 10, 10); }, [] { return Box(5, 5, 5, 10, 10, 10); }},
      {"grooves of one depth crossing",
       [] {
         auto a = Box(0, 0, 0, 20, 20, 10);
         a->Subtract(Box(-1, 6, 6, 12, 14, 16));
         return a;
       },
       [] { return Box(6, -1, 6, 14, 21, 16); }, false},
  };
}

TEST(SolidBooleansAgainstAdmesh, ResultsAreClosedWithTheirVolume) {
  for (const CrossingCase& c : CrossingCases()) {
    for (Op op : {Op::Union, Op::Subtraction, Op::Intersection}) {
      SCOPED_TRACE(std::string(c.Name) + " " + NameOf(op));
      const TModelRandomScope random(kSolidModelSeed);
      auto a = c.A();
      a->GrowAlong[0] = a->GrowAlong[1] = a->GrowAlong[2] = true;
      ASSERT_TRUE(Combine(*a, c.B(), op));
      const double ours = ExactVolume(*a);
      ASSERT_GT(ours, 0.0);
      const std::string path = Scratch(std::string("admesh-") + NameOf(op) + ".stl");
      solid_mesh_export::WriteBinaryStl(solid_mesh_export::ToMesh(*a), path);
      const std::string report = RunCommand("admesh '" + path + "' 2>&1");
      ASSERT_NE(report.find("Number of facets"), std::string::npos) << report;
      EXPECT_EQ(AdmeshValue(report, "Total disconnected facets"), 0.0) << report;
      EXPECT_EQ(AdmeshValue(report, "Number of parts"), 1.0) << report;
      EXPECT_NEAR(AdmeshValue(report, "Volume"), ours, ours * 0.01) << report;
      if (c.Sampled) {
        EXPECT_NEAR(a->GetVolume(), ours, ours * 0.01);
      }
    }
  }
}

TEST(SolidBooleansAgainstCgal, ExactVolumeAsCorefinementWithoutGrowth) {
  const std::string checker = std::string(TESS_BINARY_DIR) + "/cgal_solid_boolean";
  ASSERT_EQ(access(checker.c_str(), X_OK), 0) << "the CGAL checker was not built";
  for (const CrossingCase& c : CrossingCases()) {
    for (Op op : {Op::Union, Op::Subtraction, Op::Intersection}) {
      SCOPED_TRACE(std::string(c.Name) + " " + NameOf(op));
      const TModelRandomScope random(kSolidModelSeed);
      auto a = c.A();
      auto b = c.B();
      const std::string pathA = Scratch("cgal-a.off"), pathB = Scratch("cgal-b.off");
      solid_mesh_export::WriteOff(solid_mesh_export::ToMesh(*a), pathA);
      solid_mesh_export::WriteOff(solid_mesh_export::ToMesh(*b), pathB);
      ASSERT_TRUE(Combine(*a, std::move(b), op));
      ASSERT_LE(a->LastOperationPasses, 5);  // not shifted
      const std::string answer = RunCommand(checker + " " + NameOf(op) + " '" + pathA + "' '" + pathB + "' 2>&1");
      const double theirs = std::atof(answer.c_str());
      ASSERT_GT(theirs, 0.0) << answer;
      EXPECT_NEAR(ExactVolume(*a), theirs, theirs * 1e-4);
    }
  }
}

}  // namespace
