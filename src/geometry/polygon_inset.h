// Moving a closed outline inward by a distance.
#pragma once

class CPolygon;

// Moves the outline inward by distance: every corner along its bisector by the mitre length
// (CPolygon::OffsetVerticesInside), repeated and collinear points dropped first, a corner of a
// concave outline that would not stay strictly inside dropped; the properties and bounds are
// refreshed. False, and the polygon unchanged, when it has fewer than three points or no area.
bool InsetPolygon(CPolygon& polygon, double distance);
