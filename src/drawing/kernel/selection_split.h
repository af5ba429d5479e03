// Limits and messages of breaking the selected lines of a view where they cross
// (CDrawingContainer::SplitSelectionAtIntersections).
#pragma once

inline constexpr const char* kTooManyIntersectionsMessage =
    "Debug error: Too many intersection points are found.";
// What the command tells the user when the count comes back 0.
inline constexpr const char* kSelectedLineDoesNotIntersect = "Selected line doesn't intersect other lines.";
inline constexpr const char* kSelectedLinesDoNotIntersect = "Selected lines don't intersect.";
// The most intersection records one call collects.
inline constexpr int kMaxIntersectPoints = 5000;
