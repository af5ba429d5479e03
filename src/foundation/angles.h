// Angle operations shared by the drawing model, the geometry kernel and the editor.
// Angles are in radians, counter-clockwise from the positive x axis; an arc's range is its
// start angle and its counter-clockwise (non-negative) sweep.
#pragma once

// 2π and 1/2π as the binary formats and the range tests use them.
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kInvTwoPi = 0.15915494309189535;
inline constexpr double kPi = 3.141592653589793;

// Folds an angle into [0, 2π) by whole turns.
double NormalizeAngle(double angle);

// Direction of the vector (dx, dy). A vertical (|dx| < 1e-10) vector gives π/2 when dy > 0 and
// -π/2 otherwise, also for the null vector. The result lies in (-π/2, 3π/2): it is not folded.
void VectorAngle(double dx, double dy, double& angle);
double VectorAngle(double dx, double dy);

// Angle and length of a vector; both 0 when both components are within 1e-10 of zero.
void CartesianToPolar(double dx, double dy, double& angle, double& length);

// The point (px, py) turned about the centre (cx, cy) by turn radians.
void PolarPointAround(double px, double py, double cx, double cy, double& outX, double& outY,
                      double turn);
void PolarPointAroundF(double px, double py, double cx, double cy, float& outX, float& outY,
                       double turn);

// Whether an angle lies in the range from start over sweep. With radius 0 the ends are
// widened by 1e-4 rad; with any other radius a direction outside the range still counts when
// the point at it on a circle of that radius lies within 1e-4 of the arc's nearer end.
// A sweep of 2π or more contains every angle.
bool AngleInRange(double angle, double start, double sweep, double radius);
// The same with the tolerances 1e-9 (angle, radius 0) and 1e-8 (distance).
bool AngleInRangeExact(double angle, double start, double sweep, double radius);

// AngleInRange of the direction from the centre to the point.
bool IsAngleOfPointInArc(double cx, double cy, double radius, double start, double sweep,
                         double px, double py);
bool IsAngleOfPointInArcExact(double cx, double cy, double radius, double start, double sweep,
                              double px, double py);
// Whether the direction from the centre to the point lies strictly inside the arc's sweep, or
// close to an end so that the point at that direction on the arc's circle lies within 1e-8 of
// the arc's end point. A sweep of 2π or more contains every direction.
bool IsPointInArcRange(double cx, double cy, double radius, double start, double sweep,
                       double px, double py);

// The smaller angle between the directions from A to B and from A to C, in [0, π].
double AngleBetweenLines(double ax, double ay, double bx, double by, double cx, double cy);

// Whether the point lies in the axis-parallel box of the two corners (any order), borders
// included.
bool IsPointInBox(double px, double py, double x1, double y1, double x2, double y2);
