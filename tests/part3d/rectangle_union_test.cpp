// The union of an outline and a rectangle along the axes worked out where the rectangle lies:
// point for point what the general union gives (after the relation test the profile regions
// ask first), in the corner and side meetings it takes, over a table of such meetings and over
// outlines grown from many rectangles on a coarse grid.
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/polygon.h"
#include "part3d/rectangle_union.h"

namespace {

// A rectangle as the profile regions make one (clockwise from the lower left corner).
std::unique_ptr<CPolygon> Rectangle(double x1, double x2, double y1, double y2) {
  auto r = std::make_unique<CPolygon>();
  r->SetPointCount(4);
  r->Points[0] = {static_cast<float>(x1), static_cast<float>(y1)};
  r->Points[1] = {static_cast<float>(x1), static_cast<float>(y2)};
  r->Points[2] = {static_cast<float>(x2), static_cast<float>(y2)};
  r->Points[3] = {static_cast<float>(x2), static_cast<float>(y1)};
  r->UpdateProperties();
  return r;
}

std::unique_ptr<CPolygon> Outline(const std::vector<T2DCoordDef>& points) {
  auto p = std::make_unique<CPolygon>();
  p->SetPointCount(static_cast<std::int32_t>(points.size()));
  std::copy(points.begin(), points.end(), p->Points.begin());
  p->UpdateProperties();
  return p;
}

std::unique_ptr<CPolygon> Turned(const CPolygon& p) {
  std::vector<T2DCoordDef> points(p.Points.rbegin(), p.Points.rend());
  auto q = Outline(points);
  q->Reversed = !p.Reversed;
  return q;
}

// What the profile regions did before: the relation, then the general union.
std::unique_ptr<CPolygon> Reference(const CPolygon& outline, const CPolygon& rectangle) {
  CPolygon a, b;
  a.CopyFrom(outline, false);
  b.CopyFrom(rectangle, false);
  if (a.GetRelation(b, nullptr, false, false) != 0) return nullptr;
  return a.Union(b, 0);
}

std::string Text(const CPolygon& p) {
  std::ostringstream out;
  out.precision(9);
  for (const T2DCoordDef& q : p.Points) out << '(' << q.x << ' ' << q.y << ')';
  return out.str();
}

// The fast answer, where it is given, equals the reference exactly; true when it was given.
bool CheckAgainstReference(const CPolygon& outline, const CPolygon& rectangle, const std::string& where) {
  CPolygon asked;
  asked.CopyFrom(outline, false);
  std::unique_ptr<CPolygon> fast;
  const TRectangleUnion answer = UniteAlongAxes(asked, OutlinePointsDistinct(outline), rectangle, fast);
  if (answer == TRectangleUnion::NotHandled) return false;
  const std::unique_ptr<CPolygon> reference = Reference(outline, rectangle);
  if (answer == TRectangleUnion::Unchanged) {
    EXPECT_EQ(reference, nullptr) << where << ": the general union changes " << Text(outline) << " by "
                                  << Text(rectangle) << " to " << Text(*reference);
    return true;
  }
  EXPECT_NE(fast, nullptr) << where;
  if (reference == nullptr || fast == nullptr) {
    ADD_FAILURE() << where << ": no general union of " << Text(outline) << " and " << Text(rectangle);
    return true;
  }
  EXPECT_EQ(Text(*fast), Text(*reference)) << where << ": " << Text(outline) << " with " << Text(rectangle);
  EXPECT_EQ(fast->PointCount, reference->PointCount) << where;
  EXPECT_EQ(fast->Clockwise, reference->Clockwise) << where;
  EXPECT_EQ(fast->Reversed, reference->Reversed) << where;
  EXPECT_EQ(fast->Concave, reference->Concave) << where;
  EXPECT_DOUBLE_EQ(fast->Area, reference->Area) << where;
  return true;
}

// A stepped outline: 0..10 wide, 0..4 high, with a notch 4..6 down to 2 from the top.
std::vector<T2DCoordDef> Notched() { return {{0, 0}, {0, 4}, {4, 4}, {4, 2}, {6, 2}, {6, 4}, {10, 4}, {10, 0}}; }

struct TCase {
  const char* Name;
  double X1, X2, Y1, Y2;
  TRectangleUnion Expected;
};

TEST(RectangleUnion, CornerAndSideMeetingsGiveTheGeneralUnionPointForPoint) {
  const TCase cases[] = {
      // A side on the outline's edge, from outside: the two become one.
      {"on the top edge, outside", 2, 3, 4, 6, TRectangleUnion::United},
      {"on the right edge, outside", 10, 12, 1, 3, TRectangleUnion::United},
      {"over the whole right edge", 10, 12, 0, 4, TRectangleUnion::United},
      // A side along the outline's edge, from inside, crossing it elsewhere.
      {"bottom along the bottom edge, through the top", 1, 2, 0, 6, TRectangleUnion::United},
      {"left along the left edge, through the right", 0, 12, 1, 3, TRectangleUnion::United},
      // A corner on the outline.
      {"lower left corner on the top edge", 2, 3, 4, 5, TRectangleUnion::United},
      {"corner on the outline's corner, crossing", 8, 12, 3, 6, TRectangleUnion::United},
      {"corners on the notch's corners", 4, 6, 2, 5, TRectangleUnion::United},
      {"filling the notch exactly", 4, 6, 2, 4, TRectangleUnion::United},
      {"in the notch, on its floor", 4.5, 5.5, 2, 3, TRectangleUnion::United},
      {"notch wall through its corner", 3, 4, 1, 5, TRectangleUnion::United},
      // An outline's corner on the rectangle's side, and edges through its corners.
      {"outline corner on the left side", 10, 12, -1, 5, TRectangleUnion::United},
      {"edges through both lower corners", -1, 11, -1, 1, TRectangleUnion::United},
      // Within the outline, touching it: the outline as the union gives it.
      {"within, on the bottom edge", 1, 3, 0, 1, TRectangleUnion::United},
      {"within, in the corner", 0, 1, 0, 1, TRectangleUnion::United},
      // Not meeting: the outline stays.
      {"apart", 20, 22, 1, 3, TRectangleUnion::Unchanged},
      {"inside, clear of the outline", 1, 2, 1, 2, TRectangleUnion::Unchanged},
      {"round the whole outline", -2, 12, -2, 6, TRectangleUnion::Unchanged},
  };
  const std::unique_ptr<CPolygon> clockwise = Outline(Notched());
  const std::unique_ptr<CPolygon> counterClockwise = Turned(*clockwise);
  for (const TCase& c : cases)
    for (const CPolygon* outline : {clockwise.get(), counterClockwise.get()}) {
      const std::string where = std::string(c.Name) + (outline->Clockwise ? ", clockwise" : ", counter-clockwise");
      const std::unique_ptr<CPolygon> r = Rectangle(c.X1, c.X2, c.Y1, c.Y2);
      CPolygon asked;
      asked.CopyFrom(*outline, false);
      std::unique_ptr<CPolygon> united;
      EXPECT_EQ(UniteAlongAxes(asked, true, *r, united), c.Expected) << where;
      EXPECT_TRUE(CheckAgainstReference(*outline, *r, where)) << where;
    }
}

TEST(RectangleUnion, UnclearMeetingsAreLeftToTheGeneralUnion) {
  const std::unique_ptr<CPolygon> outline = Outline(Notched());
  const TCase cases[] = {
      // Within the tolerance of a side without lying on it.
      {"top side just off the outline's bottom", 1, 2, -1, 0.00005, TRectangleUnion::NotHandled},
      {"left side 0.001 from the right edge", 9.999, 12, 1, 3, TRectangleUnion::NotHandled},
      // Meeting only in a point: the union links the two in one loop through it twice.
      {"corner to corner", 10, 12, 4, 6, TRectangleUnion::NotHandled},
      // Closing the notch over its floor leaves a hole.
      {"over the whole top edge", 0, 10, 4, 5, TRectangleUnion::NotHandled},
      {"along the top edge beyond both ends", -1, 11, 4, 5, TRectangleUnion::NotHandled},
      {"over the notch, sides on its walls", 4, 6, 3, 5, TRectangleUnion::NotHandled},
      {"lid over the notch", 3, 7, 3, 5, TRectangleUnion::NotHandled},
  };
  for (const TCase& c : cases) {
    const std::unique_ptr<CPolygon> r = Rectangle(c.X1, c.X2, c.Y1, c.Y2);
    CPolygon asked;
    asked.CopyFrom(*outline, false);
    std::unique_ptr<CPolygon> united;
    const TRectangleUnion answer = UniteAlongAxes(asked, true, *r, united);
    EXPECT_EQ(answer, c.Expected) << c.Name;
  }
  // An outline whose points repeat (a hole bridged in) is not taken, nor one the caller does
  // not know to be distinct.
  const std::unique_ptr<CPolygon> bridged =
      Outline({{0, 0}, {0, 4}, {10, 4}, {10, 2}, {8, 2}, {8, 1}, {6, 1}, {6, 3}, {8, 3}, {8, 2}, {10, 2}, {10, 0}});
  EXPECT_FALSE(OutlinePointsDistinct(*bridged));
  std::unique_ptr<CPolygon> bridgedUnion;
  EXPECT_EQ(UniteAlongAxes(*bridged, false, *Rectangle(2, 3, 3, 6), bridgedUnion), TRectangleUnion::NotHandled);
  EXPECT_TRUE(OutlinePointsDistinct(*outline));
  EXPECT_EQ(UniteAlongAxes(*outline, false, *Rectangle(2, 3, 3, 6), bridgedUnion), TRectangleUnion::NotHandled);
  // A slanted edge is never taken.
  const std::unique_ptr<CPolygon> slanted = Outline({{0, 0}, {0, 4}, {10, 5}, {10, 0}});
  std::unique_ptr<CPolygon> united;
  EXPECT_EQ(UniteAlongAxes(*slanted, true, *Rectangle(2, 3, 0, 6), united), TRectangleUnion::NotHandled);
}

// Outlines grown as the profile regions grow them, from rectangles on a grid of halves with
// sides often on the outline's and bands 0.01 off: every step the fast answer gives equals the
// general union's, and the outline goes on from the general union's.
TEST(RectangleUnion, OutlinesGrownFromManyRectanglesAgreeWithTheGeneralUnion) {
  std::mt19937 random(94);
  int handled = 0, united = 0;
  for (int design = 0; design < 300; ++design) {
    std::uniform_int_distribution<int> grid(0, 40);
    std::uniform_int_distribution<int> size(1, 12);
    std::uniform_int_distribution<int> offset(0, 5);
    auto coordinate = [&](int g) {
      // Mostly on the grid; now and then 0.01 off it, as the projected bands are.
      const int o = offset(random);
      return g * 0.5 + (o == 0 ? 0.01 : o == 1 ? -0.01 : 0.0);
    };
    std::unique_ptr<CPolygon> outline = Rectangle(5, 15, 2, 8);
    if (design % 2 == 1) outline = Turned(*outline);
    for (int step = 0; step < 60 && outline != nullptr; ++step) {
      const int gx = grid(random), gy = grid(random);
      const std::unique_ptr<CPolygon> r =
          Rectangle(coordinate(gx), coordinate(gx + size(random)), coordinate(gy), coordinate(gy + size(random)));
      const std::string where = "design " + std::to_string(design) + " step " + std::to_string(step);
      if (CheckAgainstReference(*outline, *r, where)) ++handled;
      if (::testing::Test::HasFailure()) return;
      std::unique_ptr<CPolygon> next = Reference(*outline, *r);
      if (next != nullptr) {
        ++united;
        outline = std::move(next);
      }
    }
  }
  // The comparison must have had something to compare.
  EXPECT_GT(handled, 3000);
  EXPECT_GT(united, 3000);
}

}  // namespace
