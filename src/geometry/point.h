// Point records of the geometry kernel: the double-precision point of the drawing items with
// its "no point" marker, and the single-precision point records of polygons and faces.
#pragma once

#include <cmath>

// A point of the drawing model, in drawing units.
struct T2DPoint {
  double x = 0.0;
  double y = 0.0;
};

// Stands for the absence of a point (an end point that a circle does not have, a point not
// found). A value this odd is never met as a real coordinate.
inline constexpr T2DPoint UndefinedPoint{0.010100101, 0.010100101};

// Points within this distance of UndefinedPoint, per coordinate, count as undefined.
inline constexpr double kUndefinedPointTolerance = 0.0001;

// A point is defined when it differs from UndefinedPoint by more than 0.0001 in x or in y.
inline bool IsDefinedPoint(const T2DPoint& p) {
  return std::fabs(p.x - UndefinedPoint.x) > kUndefinedPointTolerance ||
         std::fabs(p.y - UndefinedPoint.y) > kUndefinedPointTolerance;
}

// One point of a polygon outline: two single-precision coordinates (8 bytes, the stream form).
struct T2DCoordDef {
  float x = 0.0f;
  float y = 0.0f;
};
static_assert(sizeof(T2DCoordDef) == 8);

// One point of a placed face or loop.
struct T3DCoordDef {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};
static_assert(sizeof(T3DCoordDef) == 12);
