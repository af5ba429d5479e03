// Laser plates customers drew whose solids came out wrong, each drawn with the coordinates it was
// reported with and checked as the seeded designs are (tests/program/support/customer_design_run.h):
// the facts' solid and the preview's closed, facing out and not crossing itself at the exporter's
// weld, and their volume and area within 0.2 % of shapely's figure from the drawing.
#include <gtest/gtest.h>

#include <vector>

#include "program/support/customer_design_run.h"

namespace {

using customer_designs::Circle;
using customer_designs::Polygon;
using customer_designs::Rect;
using customer_designs::Slot;
using customer_designs::TDesign;
using customer_designs::TKind;

// A few thousandths off the row, as typed or imported coordinates lie: 0.001 to 0.004 by the
// hole's place in the grid.
double OffTheRow(int i, int j) { return 0.001 * (1 + (i * 7 + j * 3) % 4); }

TDesign Plate(std::uint64_t number, const char* family, double thickness) {
  TDesign d;
  d.Seed = number;
  d.Kind = TKind::Plate;
  d.Family = family;
  d.Thickness = thickness;
  return d;
}

// A chamfered 65 x 65 x 12 plate with a 4 x 4 grid of 8 mm holes 8.8 apart, their centres a few
// thousandths off their rows, beside five other cuts: its solid came out 3 % heavy.
TDesign ChamferedPlateWithAGrid() {
  TDesign d = Plate(1, "plate: chamfered, a grid of holes off their rows", 12);
  d.Outlines.push_back(Polygon({{0, 0}, {50.5, 0}, {65, 14.5}, {65, 65}, {14.5, 65}, {0, 50.5}}, 0, "plate"));
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) d.Outlines.push_back(Circle(10.5 + 8.8 * i, 19 + 8.8 * j + OffTheRow(i, j), 4, 0, "grid hole"));
  d.Outlines.push_back(Circle(43.5, 24.5, 1, 0, "hole"));
  d.Outlines.push_back(Circle(25, 6.75, 6.25, 0, "hole"));
  d.Outlines.push_back(Circle(45, 33.5, 2.25, 0, "hole"));
  d.Outlines.push_back(Circle(27, 59, 1.25, 0, "hole"));
  d.Outlines.push_back(Rect(50.75, 13, 61.25, 21, 0, "rectangle"));
  return d;
}

// A 305 x 110 x 6 plate with holes near its edges and a row of holes along y = 75.5: the facts
// were right, but its top and bottom faces could not be triangulated.
TDesign PlateWithHolesNearTheEdgesAndARow() {
  TDesign d = Plate(2, "plate: holes near the edges, a row on one line", 6);
  d.Outlines.push_back(Rect(0, 0, 305, 110, 0, "plate"));
  d.Outlines.push_back(Rect(9.25, 0.7, 24.75, 10.7, 0, "rectangle near the edge"));
  d.Outlines.push_back(Circle(131.5, 2.65, 2.25, 0, "hole near the edge"));
  d.Outlines.push_back(Slot({300, 52.025}, {300, 65.975}, 3.5, 0, "slot near the edge"));
  d.Outlines.push_back(Slot({287.31, 1.4}, {289.69, 4.096}, 1, 0, "slot near the edge"));
  for (const double x : {34.5, 88.0, 104.0, 162.0}) {
    const double right = x == 34.5 ? 48.5 : x == 88.0 ? 96.5 : x == 104.0 ? 128.0 : 172.0;
    d.Outlines.push_back(Rect(x, 69, right, 82, 0, "rectangle in the row"));
  }
  for (const double x : {61.5, 76.0, 145.5, 183.0}) d.Outlines.push_back(Circle(x, 75.5, 6.5, 0, "hole in the row"));
  d.Outlines.push_back(Circle(151.5, 10.65, 9.75, 0, "hole"));
  d.Outlines.push_back(Circle(138.801, 23.265, 7.75, 0, "hole"));
  d.Outlines.push_back(Circle(284, 36, 7.5, 0, "hole"));
  d.Outlines.push_back(Circle(231, 57, 5.25, 0, "hole"));
  d.Outlines.push_back(Rect(230, 24.75, 234, 28.25, 0, "rectangle"));
  return d;
}

// A 130 x 50 x 1.5 plate with a 12 x 8 grid of 2 mm holes 3.1 apart, centres a few thousandths
// off their rows, and seven more holes along y = 22: its solid was left open along the rows.
TDesign PerforatedThinPlate() {
  TDesign d = Plate(3, "plate: a perforation grid off its rows, a row on one line", 1.5);
  d.Outlines.push_back(Rect(0, 0, 130, 50, 0, "plate"));
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 12; ++i)
      d.Outlines.push_back(Circle(62 + 3.1 * i, 5 + 3.1 * j + OffTheRow(i, j), 1, 0, "perforation"));
  // The seven on the grid's pitch to its left, on the line exactly.
  for (int k = 0; k < 7; ++k) d.Outlines.push_back(Circle(40.3 + 3.1 * k, 22, 1, 0, "hole in the row"));
  return d;
}

// A 245 x 250 x 12 plate with a 10 x 8 grid of 11.5 mm holes, centres a few thousandths off their
// rows: its solid crossed itself.
TDesign ThickPlateWithAGrid() {
  TDesign d = Plate(4, "plate: a grid of large holes", 12);
  d.Outlines.push_back(Rect(0, 0, 245, 250, 0, "plate"));
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 10; ++i)
      d.Outlines.push_back(Circle(23 + 22 * i, 27 + 28 * j + OffTheRow(i, j), 5.75, 0, "grid hole"));
  return d;
}

// A notched 145 x 60 x 20 plate: a hole 0.05 from its top edge that meets a hole over the edge
// and, by 0.006 mm, one of two crossing holes. The two crossing holes were no notch and no hole
// of what the notch left: the facts took out nothing for them (5.9 % too heavy).
TDesign NotchedPlateWithHolesMeetingByAHair() {
  TDesign d = Plate(5, "plate: holes near and over the edge", 20);
  d.Outlines.push_back(Polygon({{0, 0}, {40.5, 0}, {40.5, 15.5}, {64, 15.5}, {64, 0}, {145, 0}, {145, 60}, {0, 60}}, 0,
                               "notched plate"));
  d.Outlines.push_back(Circle(33.5688253, 51.2, 8.75, 0, "hole near the edge"));
  d.Outlines.push_back(Circle(26.45816082, 28.91302174, 10.25, 0, "hole"));
  d.Outlines.push_back(Circle(134.7, 46.43763111, 10, 0, "hole near the edge"));
  d.Outlines.push_back(Circle(28.43313686, 33.433293, 9.75, 0, "hole"));
  d.Outlines.push_back(Circle(107.2151075, 42.5923464, 10, 0, "hole"));
  d.Outlines.push_back(Circle(27.47211386, 60.63905062, 4.75, 0, "hole over the edge"));
  d.Outlines.push_back(Circle(142.7790067, 58.53495892, 4.5, 0, "hole over a corner"));
  return d;
}

}  // namespace

TEST(CustomerPlateSolids, PlatesGivenByTheirCoordinates) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  program_test::RunProgram([] {
    customer_check::CheckDesignList("GivenPlates", "plates given by their coordinates",
                                    {ChamferedPlateWithAGrid(), PlateWithHolesNearTheEdgesAndARow(),
                                     PerforatedThinPlate(), ThickPlateWithAGrid(),
                                     NotchedPlateWithHolesMeetingByAHair()});
  });
}
