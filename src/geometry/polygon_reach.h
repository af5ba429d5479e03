// What a round tool reaches along straights, as polygons, and the pieces of a region it leaves:
// the checks of a tool-centre path that count on neither the path's own builder nor its arcs.
#pragma once

#include <memory>
#include <vector>

#include "geometry/point.h"
#include "geometry/polygon.h"

// What the tool reaches along a straight from a to b: the points within reach of it, as a polygon
// inside that region (its round ends in endChords chords each), counter-clockwise.
CPolygon StraightReach(const T2DPoint& a, const T2DPoint& b, double reach, int endChords = 32);

// The pieces less what the tool reaches from the reach polygon (a reach taking a piece whole
// takes it away).
void SubtractReach(std::vector<std::unique_ptr<CPolygon>>& pieces, CPolygon& reach);

// The points of an arc about (cx, cy) of radius r from the angle start through sweep, its ends
// included, in chords that stray from it by at most a thousandth of a millimetre.
std::vector<T2DPoint> ArcChordPoints(double cx, double cy, double r, double start, double sweep);
