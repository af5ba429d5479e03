// Straight lines tangent to two circles or arcs: which common tangents are drawn for each kind
// of the Tangents command, and the tangent points of a circle or arc seen from a point.
#pragma once

#include <vector>

#include "geometry/point.h"

class CCircular;
class CDrawingPrim;

// Kinds of the Tangents command.
inline constexpr char tkCrossing = 0;  // the two crossing (internal) tangents
inline constexpr char tkOuter = 1;     // the two outer tangents
inline constexpr char tkOnLines = 2;   // every tangent whose points lie on the two lines

// One tangent line, from its point on the larger member to its point on the other.
struct TTangentSegment {
  T2DPoint OnLarger;
  T2DPoint OnSmaller;
};

// The text shown when no tangent line can be made.
inline constexpr const char* kNoTangentLinesText =
    "It is impossible to make lines tangent to the selected lines.";

// Whether the item is exactly a circle or an arc (the members the command accepts).
bool IsTangentMember(CDrawingPrim* item);

// The larger of two circulars: the first when its radius exceeds the second's by more than
// 0.0001, else the second.
CCircular* LargerTangentMember(CCircular* first, CCircular* second);

// The tangent lines of the kind between the two members, in the order they are drawn. False
// (and no line) when the centres coincide within 0.0001 per coordinate.
bool TangentLinesOfCirculars(CCircular* first, CCircular* second, char kind,
                             std::vector<TTangentSegment>& lines);

// The tangent points of a circle or arc item seen from (px, py); the count found.
int TangentPointsFromPoint(CCircular* item, double px, double py, T2DPoint& first,
                           T2DPoint& second);
