// Moving a closed outline inward by a distance.
#pragma once

class CPolygon;

// Moves every point of the outline inward by distance (a mitred offset, the mitre limited to
// four times the distance), drops repeated points first and refreshes the properties and
// bounds. False, and the polygon unchanged, when it has fewer than three points or no area.
bool InsetPolygon(CPolygon& polygon, double distance);
