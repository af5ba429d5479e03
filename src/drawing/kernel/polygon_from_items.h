// Outline polygons of drawing items: a closed item (circle, closed spline, text box) or a
// group of lines whose ends meet becomes the points of a CPolygon, curves approximated by
// chords. Every operation answers a result code:
//   0 built; 1 nothing to build; 2 a spline member crosses itself; 3 a text or circle among
//   several members; 4 the members do not form one closed chain; 5 a text without area or an
//   error during the build; 7 the chain walk lost its way (points cleared); 8 nothing left
//   after dropping degenerate members, or a circle too small.
#pragma once

#include <cstdint>

class CPolygon;
class CDrawingPrim;
class CCircle;
class CSpline;

std::int8_t BuildFromGroup(CPolygon& polygon, CDrawingPrim* item, bool removeRedundant);
std::int8_t BuildFromCircle(CPolygon& polygon, CCircle* circle);
std::int8_t BuildFromClosedSpline(CPolygon& polygon, CSpline* spline);
