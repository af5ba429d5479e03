// Breaking the selected lines of a view where they cross: one selected item is cut where it
// meets the other items of the view, several are cut where they meet each other. TrueType
// texts take part as their outline lines.
#pragma once

class CDrawingContainer;

inline constexpr const char* kTooManyIntersectionsMessage =
    "Debug error: Too many intersection points are found.";
// What the command tells the user when the count comes back 0.
inline constexpr const char* kSelectedLineDoesNotIntersect = "Selected line doesn't intersect other lines.";
inline constexpr const char* kSelectedLinesDoNotIntersect = "Selected lines don't intersect.";
// The most intersection records one call collects.
inline constexpr int kMaxIntersectPoints = 5000;

// Cuts the selection's primitives at their intersections as one undo step; the selection then
// holds the first piece. Returns how many intersection records were found (0 when nothing
// intersects). countOnly leaves the view unchanged; quiet suppresses the too-many message of the
// several-items search.
int SplitSelectionAtIntersections(CDrawingContainer* view, bool countOnly, bool quiet);
