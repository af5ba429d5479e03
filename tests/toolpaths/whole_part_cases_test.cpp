// Whole parts that each showed one kind of fault of the seeded whole-part check, drawn by hand
// in a few lines (support/whole_part_check.h checks each in a child process as it checks the
// seeded parts): each must be planned without a crash and cut soundly, or refused with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "toolpaths/support/whole_part_check.h"

namespace whole_part {
namespace {

struct TCase {
  const char* Name;
  double Size[3];
  std::function<void(TDraw&)> Draw;
  // What the planner must say on the part's line, for a part no tool can make; null for a part it
  // may cut or refuse.
  const char* Refusal = nullptr;
};

// The corners of an L pocket of the whole-part generator: a square of half side a at (x, y), arms
// wa and wb wide, turned by quarter turns; from (x0, y0) on, 1 and 2 end arm A, 4 and 5 arm B,
// 3 is the inner one.
std::vector<T2DPoint> LCorners(double x, double y, double a, double wa, double wb, int turn) {
  const double x0 = x - a, y0 = y - a, x1 = x + a, y1 = y + a;
  std::vector<T2DPoint> p = {{x0, y0}, {x1, y0}, {x1, y0 + wa}, {x0 + wb, y0 + wa}, {x0 + wb, y1}, {x0, y1}};
  for (T2DPoint& q : p)
    for (int t = 0; t < turn; ++t) q = {x - (q.y - y), y + (q.x - x)};
  return p;
}

// The L pocket with one radius at every corner.
void LPocket(TDraw& d, double x, double y, double a, double wa, double wb, int turn, double corner, double floor) {
  d.Polygon(LCorners(x, y, a, wa, wb, turn), corner, floor);
}

// The L pocket with a radius of its own at each corner, in the order of LCorners (0: sharp).
void LPocket(TDraw& d, double x, double y, double a, double wa, double wb, int turn, const std::vector<double>& r,
             double floor) {
  d.RoundedOutline(LCorners(x, y, a, wa, wb, turn), r, floor);
}

// One line of an outline drawn as a drawing gives it: a straight from a point to a point, a
// straight on from where the last line ended, or an arc about a centre from an angle through a
// sweep (degrees, anticlockwise; the outline may run it either way).
struct TStep {
  enum TKind { kLine, kTo, kArc } Kind;
  double V[5];
};
TStep Line(double x0, double y0, double x1, double y1) { return {TStep::kLine, {x0, y0, x1, y1, 0}}; }
TStep To(double x, double y) { return {TStep::kTo, {x, y, 0, 0, 0}}; }
TStep Arc(double cx, double cy, double r, double start, double sweep) {
  return {TStep::kArc, {cx, cy, r, start, sweep}};
}

// The closed outline of the lines, in order, at the height.
CGroup* Outline(TDraw& d, const std::vector<TStep>& steps, double height) {
  std::vector<CGraphic*> lines;
  T2DPoint at{0, 0};
  for (const TStep& s : steps) {
    switch (s.Kind) {
      case TStep::kLine:
        lines.push_back(d.View.AddStraight(true, T2DPoint{s.V[0], s.V[1]}, T2DPoint{s.V[2], s.V[3]}));
        at = {s.V[2], s.V[3]};
        break;
      case TStep::kTo:
        lines.push_back(d.View.AddStraight(true, at, T2DPoint{s.V[0], s.V[1]}));
        at = {s.V[0], s.V[1]};
        break;
      case TStep::kArc: {
        const double a0 = s.V[3] * kPi / 180, a1 = (s.V[3] + s.V[4]) * kPi / 180;
        lines.push_back(d.View.AddArcForMachine(stock_check_test::kMillLine, true, s.V[0], s.V[1], s.V[2], a0, s.V[4] * kPi / 180));
        const T2DPoint p0{s.V[0] + s.V[2] * std::cos(a0), s.V[1] + s.V[2] * std::sin(a0)};
        const T2DPoint p1{s.V[0] + s.V[2] * std::cos(a1), s.V[1] + s.V[2] * std::sin(a1)};
        at = std::hypot(at.x - p0.x, at.y - p0.y) < std::hypot(at.x - p1.x, at.y - p1.y) ? p1 : p0;
        break;
      }
    }
  }
  return d.Group(lines, height);
}

const TCase kCases[] = {
    {"a boss at the centre of a round pocket, lower than the top",
     {60, 60, 25.38},
     [](TDraw& d) {
       d.Rect(0, 0, 60, 60, 25.38);
       d.Circle(30, 30, 15.26, 12.09);
       d.Circle(30, 30, 2.53, 21.07);
     }},
    {"a small round pocket roughed from a drilled hole",
     {60, 60, 11.33},
     [](TDraw& d) {
       d.Rect(0, 0, 60, 60, 11.33);
       d.Circle(30, 30, 4.96, 5.32);
     }},
    {"a groove on the wall of a through round pocket",
     {78, 88, 38.87},
     [](TDraw& d) {
       d.Rect(0, 0, 78, 88, 38.87);
       CCircle* pocket = d.Circle(39, 44, 26.95, 0);
       d.Groove(pocket, 15.78, 3.66, 0.83);
     }},
    {"an outline lowered round a rounded plateau",
     {97.09, 89.5, 11.33},
     [](TDraw& d) {
       d.Polygon({{0, 0}, {97.09, 0}, {97.09, 89.5}, {0, 89.5}}, 4.53, 9.05);
       d.Polygon({{3.65, 3.42}, {87.68, 3.42}, {87.68, 77.52}, {3.65, 77.52}}, 4.55, 11.33);
     }},
    // The step along the plateau's sides is narrower than the roughing mill and its allowance,
    // and wider at the corners than the plateau's finishing mill (the 3.17 mm the parts' other
    // features bring) reaches: the roughing's pass round the plateau clears it from outside.
    {"an outline with rounded corners lowered round a plateau with rounder corners close to it",
     {147.61, 116, 30.92},
     [](TDraw& d) {
       d.Polygon({{0, 0}, {147.61, 0}, {147.61, 116}, {0, 116}}, 7.10, 26.12);
       d.Polygon({{2.69, 2.80}, {133.35, 2.80}, {133.35, 101.86}, {2.69, 101.86}}, 9.98, 30.92);
       d.Circle(43.98, 44.91, 19.14, 14.42);
       d.Circle(43.98, 44.91, 2.50, 16.82);
       CCircle* hole = d.Circle(103.63, 81.94, 7.484 / 2, 0);
       dynamic_cast<CMillParams*>(hole->GetMachineParams())->FNearSide.WallFlag = kHoleBottomFlat;
       d.Polygon({{96.46, 32.24}, {119.58, 32.24}, {119.58, 44.02}, {96.46, 44.02}}, 2.07, 22.06);
     }},
    {"a sharp-cornered outline lowered round a rounded plateau close to it",
     {121.98, 146.52, 13.27},
     [](TDraw& d) {
       d.Rect(0, 0, 121.98, 146.52, 11.65);
       d.Polygon({{2.16, 2.87}, {107.96, 2.87}, {107.96, 143.70}, {2.16, 143.70}}, 5.88, 13.27);
       CCircle* hole = d.Circle(68.85, 59.14, 2.5, 0);
       dynamic_cast<CMillParams*>(hole->GetMachineParams())->FNearSide.WallFlag = kHoleBottomFlat;
       LPocket(d, 41.88, 35.32, 12.07, 8.25, 10.84, 3, 3.16, 11.14);
       d.Circle(29.69, 103.79, 17.35, 8.49);
       d.Polygon({{25.595, 97.62}, {33.685, 97.62}, {33.685, 110.98}, {25.595, 110.98}}, 3.31, 3.75);
     }},
    {"a through hole between drill sizes",
     {60, 60, 11.33},
     [](TDraw& d) {
       d.Rect(0, 0, 60, 60, 11.33);
       d.Circle(30, 30, 9.274 / 2, 0);
     }},
    {"an L pocket with arms a little wider than the smallest end mill",
     {60, 60, 18.44},
     [](TDraw& d) {
       d.Rect(0, 0, 60, 60, 18.44);
       LPocket(d, 30, 30, 7.715, 6.60, 6.86, 2, 2.63, 7.16);
     }},
    {"an L pocket whose arms meet in a spot its ring's tool misses by two hundredths",
     {65.54, 87.10, 18.96},
     [](TDraw& d) {
       d.Rect(0, 0, 65.54, 87.10, 18.96);
       LPocket(d, 37.24, 45.97, 25.62 / 2, 10.94, 11.24, 1, 4.89, 2.89);
     }},
    // The roughing mill's ring runs 3.20 to 3.27 mm from the spot where the arms meet, beyond its
    // 3.175 mm reach of each of the ring's two outer sides and the arc round the inner corner:
    // the spot is a few tenths across, a pin the pocket's depth high.
    {"an L pocket with a corner radius of its own at each corner, its arms meeting in a spot a few tenths across",
     {148.55, 128.38, 25.99},
     [](TDraw& d) {
       d.Rect(0, 0, 148.55, 128.38, 18.60);
       d.Polygon({{15.33, 15.48}, {133.19, 15.48}, {133.19, 113.19}, {15.33, 113.19}}, 6.95, 25.99);
       // The square of side 36.56 about (86.95, 67.04) turned half a turn: arm A, 10.6492 wide,
       // along its top, arm B, 9.5794 wide, down its right side.
       const double x0 = 105.23, y0 = 85.32, x1 = 68.67, y1 = 48.76, wa = 10.6492, wb = 9.5794;
       d.RoundedOutline({{x0, y0}, {x1, y0}, {x1, y0 - wa}, {x0 - wb, y0 - wa}, {x0 - wb, y1}, {x0, y1}},
                        {3.2449, 3.7610, 3.8666, 3.4486, 4.0818, 3.8500}, 22.72);
     }},
    // 0.37 mm wider than the roughing mill, its corners rounded tighter than the mill: the mill's
    // path is a box a tenth of a millimetre across in its middle. The walk round the outline once
    // rolled the mill about the joint of a corner arc and the right side, 1.5 mm deep into the
    // block beside the pocket.
    {"a box pocket hardly wider than the roughing end mill, its corners tighter than the mill",
     {39.81, 36.33, 25.64},
     [](TDraw& d) {
       d.Polygon({{0, 0}, {39.81, 0}, {39.81, 36.33}, {0, 36.33}}, 6.58, 25.64);
       const double x = 22.23, y = 17.31, a = 6.72 / 2, b = 6.8577 / 2;
       d.RoundedOutline({{x - a, y - b}, {x + a, y - b}, {x + a, y + b}, {x - a, y + b}}, {1.9252, 2.9108, 2.9847, 2.2272},
                        24.12);
     }},
    {"L pockets with arms just wider than the roughing end mill, narrower than it and its allowances",
     {65.3, 74.69, 12.48},
     [](TDraw& d) {
       d.Rect(0, 0, 65.3, 74.69, 12.48);
       LPocket(d, 29.20, 51.62, 14.37 / 2, 6.47, 6.47, 3, 2.17, 6.87);
       LPocket(d, 25.37, 19.58, 21.56 / 2, 7.87, 8.44, 0, 3.09, 5.51);
     }},
    {"a flat-bottomed hole as wide as the largest drill",
     {60, 60, 28.73},
     [](TDraw& d) {
       d.Rect(0, 0, 60, 60, 28.73);
       CCircle* hole = d.Circle(30, 30, 12.7 / 2, 21.44);
       dynamic_cast<CMillParams*>(hole->GetMachineParams())->FNearSide.WallFlag = kHoleBottomFlat;
     }},
    {"a groove reaching below the bottom of a through round pocket",
     {84, 80, 19.24},
     [](TDraw& d) {
       d.Rect(0, 0, 84, 80, 19.24);
       CCircle* pocket = d.Circle(42, 40, 15.63, 0);
       d.Groove(pocket, 17.84, 3.84, 4.09);
     }},
    {"a groove on a boss that the disc cannot reach inside its pocket",
     {80, 80, 37.99},
     [](TDraw& d) {
       d.Rect(0, 0, 80, 80, 37.99);
       d.Circle(40, 40, 16.71, 19.98);
       CCircle* boss = d.Circle(40, 40, 5.07, 37.99);
       d.Groove(boss, 3.36, 4.54, 4.48);
     },
     // The grooving mill is 19 mm wide: the ring round the boss is 11.6 mm.
     "to have groove(s)"},
    {"a square island off the centre of a round pocket",
     {89.11, 88.01, 24.16},
     [](TDraw& d) {
       d.Polygon({{0, 0}, {89.11, 0}, {89.11, 88.01}, {0, 88.01}}, 8.98, 24.16);
       d.Circle(54.78, 40.74, 11.73, 12.27);
       d.Rect(54.69 - 3.455, 40.15 - 3.455, 54.69 + 3.455, 40.15 + 3.455, 21.71);
     }},
    {"a groove deeper than its boss's radius",
     {96.54, 79.06, 15.77},
     [](TDraw& d) {
       d.Rect(0, 0, 96.54, 79.06, 15.77);
       d.Polygon({{31.05, 15.31}, {71.2, 15.31}, {71.2, 55.51}, {31.05, 55.51}}, 4.36, 7.88);
       CCircle* boss = d.Circle(43.56, 34.5, 2.16, 15.77);
       d.Groove(boss, 2.66, 4.12, 3.94);
     },
     "into a boss only 4.32 mm across: it would cut the boss through"},
    {"a groove leaving a boss a core thinner than a millimetre",
     {96.54, 79.06, 15.77},
     [](TDraw& d) {
       d.Rect(0, 0, 96.54, 79.06, 15.77);
       d.Polygon({{11.05, 15.31}, {81.2, 15.31}, {81.2, 65.51}, {11.05, 65.51}}, 4.36, 7.88);
       CCircle* boss = d.Circle(46.1, 40.4, 4.0, 15.77);
       d.Groove(boss, 2.66, 4.12, 3.6);
     },
     "it would cut the boss through"},
    // Corner arcs joined by straights of a few hundredths, as imported drawings have them.
    {"an L pocket whose material corner's arc meets a pocket corner's arc through a straight of 0.033 mm",
     {96.9, 67.1, 32.1},
     [](TDraw& d) {
       d.Rect(0, 0, 96.9, 67.1, 32.1);
       Outline(d,
               {Line(44.978898, 34.954692, 44.978898, 46.329874), Arc(42.978898, 46.329874, 2, 0, 90),
                To(32.174259, 48.329874), Arc(32.174259, 46.329874, 2, 90, 90),
                Line(30.174259, 46.329874, 30.174259, 46.297155), Arc(28.174259, 46.297155, 2, -90, 90),
                To(26.910592, 44.297155), Arc(26.910592, 42.297155, 2, 90, 90), To(24.910592, 34.954692),
                Arc(26.910592, 34.954692, 2, 180, 90), To(42.978898, 32.954692),
                Arc(42.978898, 34.954692, 2, -90, 90)},
               20.1);
     }},
    {"an L pocket whose arms end in half circles split by straights of 0.035 and 0.137 mm",
     {38.8, 30.8, 25},
     [](TDraw& d) {
       d.Rect(0, 0, 38.8, 30.8, 25);
       Outline(d,
               {Line(27.740257, 14.129403, 27.740257, 22.771513), Arc(24.240257, 22.771513, 3.5, 0, 90),
                Line(24.240257, 26.271513, 24.204818, 26.271513), Arc(24.204818, 22.771513, 3.5, 90, 90),
                To(20.704818, 17.766564), To(15.821086, 17.766564), Arc(15.821086, 14.266564, 3.5, 90, 90),
                Line(12.321086, 14.266564, 12.321086, 14.129403), Arc(15.821086, 14.129403, 3.5, 180, 90),
                To(24.240257, 10.629403), Arc(24.240257, 14.129403, 3.5, -90, 90)},
               21.82);
     }},
    // Given by its size, its corners and the straights at its arm's end (0.18 and 0.026 mm).
    {"an L pocket whose arms end in half circles split by straights of 0.18 and 0.026 mm",
     {53.4, 65.9, 19.7},
     [](TDraw& d) {
       d.Rect(0, 0, 53.4, 65.9, 19.7);
       // The upper arm 7.026 wide ends at the top in a half circle about (16.06, 48.61) split at
       // (16.06, 52.11); the lower arm 7.18 wide ends on the right in one split by 0.18 mm.
       const double h = 0.026, g = 0.18, x0 = 16.06 - 3.5 - h / 2, x1 = x0 + 7 + h, y0 = 30.0, y1 = y0 + 7 + g;
       Outline(d,
               {Line(x0 + 3.5, y0, 35.0, y0), Arc(35.0, y0 + 3.5, 3.5, -90, 90), Line(38.5, y0 + 3.5, 38.5, y0 + 3.5 + g),
                Arc(35.0, y0 + 3.5 + g, 3.5, 0, 90), To(x1, y1), To(x1, 48.61), Arc(x1 - 3.5, 48.61, 3.5, 0, 90),
                Line(x1 - 3.5, 52.11, x0 + 3.5, 52.11), Arc(x0 + 3.5, 48.61, 3.5, 90, 90), To(x0, y0 + 3.5),
                Arc(x0 + 3.5, y0 + 3.5, 3.5, 180, 90)},
               9.63);
     }},
    // Given by its size and the pocket's corners: the notch of the material at the lower left,
    // its corner rounded by 4 about (59.57, 11.19).
    {"an L pocket with a through hole in its floor, its narrower arm 11.5 wide",
     {112.6, 67.5, 16},
     [](TDraw& d) {
       d.Rect(0, 0, 112.6, 67.5, 16);
       const double x0 = 56.89, y0 = 6.46, x1 = 75.07, y1 = 30.21, nx = 63.57, ny = 15.19, r = 2;
       Outline(d,
               {Line(nx + r, y0, x1 - r, y0), Arc(x1 - r, y0 + r, r, -90, 90), To(x1, y1 - r),
                Arc(x1 - r, y1 - r, r, 0, 90), To(x0 + r, y1), Arc(x0 + r, y1 - r, r, 90, 90), To(x0, ny + r),
                Arc(x0 + r, ny + r, r, 180, 90), To(59.57, ny), Arc(59.57, 11.19, 4, 0, 90), To(nx, y0 + r),
                Arc(nx + r, y0 + r, r, 180, 90)},
               14.05);
       d.Circle(66.03, 15.38, 3.3 / 2, 0);
     }},
    {"an L pocket beside a rounded pocket and two drilled holes, its material corner sharp",
     {102.5, 39.2, 32},
     [](TDraw& d) {
       d.Rect(0, 0, 102.5, 39.2, 32);
       Outline(d,
               {Line(30.823798, 14.306918, 43.673509, 14.306918), Arc(43.673509, 16.306918, 2, -90, 90),
                To(45.673509, 23.448993), Arc(43.673509, 23.448993, 2, 0, 90), To(40.449773, 25.448993),
                To(40.449773, 28.455305), Arc(38.449773, 28.455305, 2, 0, 90), To(30.823798, 30.455305),
                Arc(30.823798, 28.455305, 2, 90, 90), To(28.823798, 16.306918),
                Arc(30.823798, 16.306918, 2, 180, 90)},
               20);
       d.Polygon({{67.530462, 7.330285}, {92.180863, 7.330285}, {92.180863, 34.884062}, {67.530462, 34.884062}}, 4.1,
                 1.66);
       for (const auto& [x, y, floor] : {std::tuple{53.442494, 24.770361, 16.78}, std::tuple{14.964545, 21.083530, 20.72}}) {
         CCircle* hole = d.Circle(x, y, 10.2 / 2, floor);
         dynamic_cast<CMillParams*>(hole->GetMachineParams())->FNearSide.WallFlag = kHoleBottomDrillShape;
       }
     }},
    // The two contour passes of the hole free its core; the grooving disc comes down beside the
    // wall, over where the core stood.
    {"a through hole of 59 mm with a groove in its wall in an 8 mm plate",
     {83.7, 91, 8},
     [](TDraw& d) {
       d.Rect(0, 0, 83.7, 91, 8);
       CCircle* hole = d.Circle(41.85, 45.5, 59.0 / 2, 0);
       d.Groove(hole, 2.27, 3.5, 2);
     }},
    // Arm B, 6.87 mm wide, just holds the roughing mill with its allowances: the first ring is a
    // strip a quarter of a millimetre wide there, ending in two arcs of 0.12 mm about centres
    // 0.024 apart, joined by a straight of two thousandths. The next ring's build once dropped
    // that straight as too short and could not join the arcs again (an arc's end moves along
    // its circle): it made no ring, and arm A's middle, 10.4 by 52 mm, was left to one way
    // through it, which ran out of turns a few hundredths short of a wall.
    {"an L pocket whose first ring ends in its narrow arm in two tiny arcs a hair apart",
     {119.22, 126.86, 22.45},
     [](TDraw& d) {
       d.Rect(0, 0, 119.22, 126.86, 22.45);
       LPocket(d, 57.16, 59.69, 65.32 / 2, 23.3755, 6.8712, 1, {2.8810, 4.5760, 6.1755, 0, 3.4238, 3.4238}, 21.87);
       CCircle* hole = d.Circle(77.72, 50.43, 6.689 / 2, 19.68);
       dynamic_cast<CMillParams*>(hole->GetMachineParams())->FNearSide.WallFlag = kHoleBottomFlat;
     }},
    // The grooves of two round pockets 5.3 mm apart reach into each other between the walls, at
    // heights that overlap: one hollow there, which the larger pocket's disc passes through.
    {"two round pockets whose grooves meet between their walls",
     {109.29, 89.83, 17.10},
     [](TDraw& d) {
       d.Rect(0, 0, 109.29, 89.83, 17.10);
       d.Groove(d.Circle(72.40, 32.37, 13.38, 3.49), 0.93, 3.76, 4.26);
       d.Groove(d.Circle(30.04, 29.04, 23.81, 2.00), 4.14, 3.20, 3.16);
       d.Circle(36.04, 23.04, 6.8 / 2, 0);
     }},
    // Its roughing ring is an L a seventh of a millimetre wide; the line across the ring's box
    // that finishes its middle must lift where it leaves the ring, not run through the wall.
    {"an L pocket whose roughing ring is a thin L, its middle finished by a line across its box",
     {58.18, 131.13, 14.80},
     [](TDraw& d) {
       d.Rect(0, 0, 58.18, 131.13, 14.80);
       LPocket(d, 29.85, 49.08, 20.56 / 2, 6.7440, 8.4255, 3, {3.0348, 3.3563, 3.3563, 0.0, 3.0502, 2.8921}, 3.13);
     }},
    // The pocket is half a millimetre deep and its boss and island stand above the outline: the
    // passes that lower the outline round them leave a ring of metal as high as the boss beside
    // it, above the pocket's rim, where the small mill the island calls for comes down.
    {"a boss and an island standing above the outline in a shallow round pocket",
     {143.91, 107.54, 29.48},
     [](TDraw& d) {
       d.Polygon({{0, 0}, {143.91, 0}, {143.91, 107.54}, {0, 107.54}}, 6.85, 29.48);
       d.Circle(53.54, 49.25, 32.46, 28.97);
       d.Circle(53.54, 49.25, 7.32, 29.77);
       std::vector<T2DPoint> corners;
       for (int c = 0; c < 3; ++c) {
         const double a = (161 + 120 * c) * kPi / 180;
         corners.push_back({46.97 + 1.61 * std::cos(a), 31.21 + 1.61 * std::sin(a)});
       }
       d.RoundedOutline(corners, {0.39, 0.39, 0.39}, 29.85);
     }},
    // Where the arms meet, the roughing mill's ring misses a spot 0.03 by 0.02 mm between its two
    // outer sides and the arc round the inner corner: less than the share of the mill's diameter
    // squared that the leftover search passes over as a sliver, yet a pin of metal as deep as the
    // pocket.
    {"an L pocket whose ring misses a spot 0.03 by 0.02 mm where its arms meet",
     {135.47, 100.45, 21.89},
     [](TDraw& d) {
       d.Polygon({{0, 0}, {135.47, 0}, {135.47, 100.45}, {0, 100.45}}, 5.64, 21.89);
       LPocket(d, 86.94, 37.42, 28.71 / 2, 9.5960, 10.5859, 1, {3.7424, 1.9724, 3.9327, 3.2789, 2.0502, 1.6584}, 19.24);
     }},
};

TEST_F(WholePartCheck, PartsThatShowedAFaultArePlannedSoundlyOrRefused) {
  if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
  // WHOLE_PART_CASE=<words>: only the cases whose names hold them (with WHOLE_PART_DUMP, to keep
  // one case's program).
  const char* only = std::getenv("WHOLE_PART_CASE");
  for (const TCase& c : kCases) {
    if (only != nullptr && std::string(c.Name).find(only) == std::string::npos) continue;
    const TOutcome outcome = CheckOne([&c](TDraw& d, double size[3]) {
      c.Draw(d);
      for (int k = 0; k < 3; ++k) size[k] = c.Size[k];
      return std::vector<std::string>{c.Name};
    });
    std::string text;
    for (const std::string& r : outcome.Refusals) text += "\n  planner: " + r;
    for (const auto& [kind, detail] : outcome.Faults) text += "\n  " + kind + ": " + detail;
    EXPECT_TRUE(outcome.Faults.empty()) << c.Name << text;
    if (c.Refusal != nullptr) {
      EXPECT_TRUE(std::any_of(outcome.Refusals.begin(), outcome.Refusals.end(),
                              [&c](const std::string& r) { return r.find(c.Refusal) != std::string::npos; }))
          << c.Name << ": refused with \"" << c.Refusal << "\"" << text;
    }
  }
}

}  // namespace
}  // namespace whole_part
