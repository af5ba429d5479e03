// Straight chamfers at the corners of a chain of lines: every corner of a closed region, every
// inner corner of an open chain. The two lines that meet at a corner are cut back to the points
// at the chamfer distance from it, the stubs go, and a straight joins the new ends. The whole
// change is one undo step of the view, and the result is left selected as a new group with
// the line settings of the lines it came from. The editor's Corner command calls it.
#pragma once

class CDrawingPrim;

// What the Corner command shows when the chamfer answers false; %s is the distance.
inline constexpr const char* kChamferTooLargeMessage = "Chamfer distance too large (%s) for selected lines.";

// Chamfers the corners of the group (the selected region, or the view's selection group
// holding a chain of lines) at the distance in mm along each line from the corner. A corner
// whose circle of that radius does not cross each of its two lines once (a line shorter than
// the distance, for one) stays sharp; failedCorners, when given, receives how many did (the
// free ends of an open chain are no corners). True when lines remain; false, with the view
// and its undo history untouched, when the lines do not make one chain of two or more lines
// or the distance is not above 0.0001.
bool ChamferRegionCorners(CDrawingPrim* group, double distance, int* failedCorners = nullptr);
