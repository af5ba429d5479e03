// Construction operations on straight segments: the shortest straight joining two segments,
// the straights joining their end points, the perpendicular from a point, and the real roots
// of a quadratic.
//
// The region analysis wraps these for its own straights (CEStraight): it converts each
// segment to TSegment2D (ShortestConnector and ShortestEndConnector pass their coordinates
// through single precision, so the wrapper rounds them to float first), calls the routine,
// and writes the result into a CEStraight with kind 'S' and an updated line equation. Its
// point-on-primitive test is IsPointOnSegment.
#pragma once

#include <array>

#include "geometry/point.h"

// A straight segment from Start to End.
struct TSegment2D {
  T2DPoint Start;
  T2DPoint End;

  double Length() const;
  // The line A x + B y + C = 0 through the ends, not normalised: A = y2 - y1,
  // B = -(x2 - x1), C = y1 x2 - y2 x1.
  double A() const { return End.y - Start.y; }
  double B() const { return -(End.x - Start.x); }
  double C() const { return Start.y * End.x - End.y * Start.x; }
};

// The region straights' point test: the residual |A x + B y + C| of the unnormalised line is
// below 0.0001, and the point lies within the ends' box (0.0001 margin; only x is tested for
// a horizontal segment, only y for a vertical one).
bool IsPointOnSegment(const TSegment2D& s, double px, double py);

// The shortest of the four end-to-end straights, in the order s.start-t.start,
// s.start-t.end, s.end-t.start, s.end-t.end (each from the point of s); the first of equal
// length wins.
TSegment2D ShortestEndConnector(const TSegment2D& s, const TSegment2D& t);

// The shortest straight from a point of s to a point of t: the perpendiculars from t's ends
// onto s and from s's ends onto t (where the foot lies on the segment), and the shortest end
// connector; the first of equal length wins. Segments that cross give the zero-length straight
// at the crossing.
TSegment2D ShortestConnector(const TSegment2D& s, const TSegment2D& t);

// The four straights s.start-t.start, s.end-t.end, s.start-t.end, s.end-t.start.
std::array<TSegment2D, 4> EndPointConnectors(const TSegment2D& s, const TSegment2D& t);

// The perpendicular to the segment's line through (px, py). Without halfLength: from its foot on
// the line to the point. With it: from d on one side of the point to d on the other.
// Horizontal and vertical segments (within 0.0001) are handled apart.
TSegment2D PerpendicularFromPoint(const TSegment2D& s, const double* halfLength, double px,
                                  double py);

// The real roots of a x^2 + b x + c = 0 into roots[0], roots[1]; returns how many (0, 1, 2).
// A discriminant within 1e-9 of 0 counts as 0; one root is written to both entries; with two,
// (-b + sqrt D) / 2a comes first. |a| <= 1e-10 is solved as linear.
int SolveQuadratic(double a, double b, double c, double roots[2]);
