// The turn that gives a shape its smallest axis-parallel bounding box, found by stepping.
#pragma once

#include <functional>

// Reports the width and height of the shape's box after turning it by the angle (radians)
// from where it started.
using TBoxAtAngle = std::function<void(double angle, double& width, double& height)>;

// The step of the search: 0.1 degree.
inline constexpr double kMinimumAreaRotationStep = 0.0017453292519943296;

// Steps the turn by 0.1 degree in the direction in which the box area shrinks, for as long as
// it shrinks, and returns the turn at which the smallest area was met; width and height are
// that box's size. A shape whose first steps both ways do not shrink it answers 0 with its own
// box. The walk never goes past a whole turn.
double MinimumAreaRotationSearch(const TBoxAtAngle& boxAt, double& width, double& height);
