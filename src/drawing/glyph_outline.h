// The outline of one TrueType glyph as the font engine hands it over, and the tracing of its
// contours into straights and cubic splines.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/point.h"

// Contours of on-curve and control points in 26.6 fixed point (units of 1/64 glyph unit).
struct TGlyphOutline {
  struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
  };
  std::vector<Point> Points;
  // Bit 0 set: on the curve. Bit 0 clear: a quadratic control point, or a cubic one when
  // bit 1 is set too (fonts with PostScript outlines).
  std::vector<std::uint8_t> Flags;
  // Index of the last point of each contour, ascending.
  std::vector<std::int16_t> ContourEnds;
  // PostScript outlines run the other way round: their outer contours are counter-clockwise.
  bool ReverseFill = false;

  int ContourCount() const { return static_cast<int>(ContourEnds.size()); }
  // Whether every contour end lies inside the points and the ends ascend.
  bool IsConsistent() const;
  // The signed area of the contour in raw units; below 0 for a clockwise (outer) contour.
  double ContourArea(int contour) const;
  // An outer contour: clockwise (counter-clockwise in outlines with ReverseFill).
  bool IsOuterContour(int contour) const {
    const double area = ContourArea(contour);
    return ReverseFill ? area > 0.0 : area < 0.0;
  }
};

inline constexpr std::uint8_t kOutlineOnCurve = 1;
inline constexpr std::uint8_t kOutlineCubic = 2;

// One traced piece: a straight (P[0] to P[1]) or a cubic spline (P[0] .. P[3]).
struct TOutlineSegment {
  bool Spline = false;
  T2DPoint P[4];
};

// Traces one contour: straights between on-curve points, quadratic arcs raised to cubic
// splines, cubic arcs as they are. A point maps to (x * scale + dx, y * scale). Contours of
// fewer than two points trace nothing; zero-length straights are left out.
void TraceGlyphContour(const TGlyphOutline& outline, int contour, double scale, double dx,
                       std::vector<TOutlineSegment>& out);
