// Rotations as three angles and as a unit quaternion: the 3D preview turns its model by a
// quaternion (the trackball's) and shows and takes the same rotation as three slider angles.
// Only the order X-Y-Z in a static frame (order code 0) is used.
#pragma once

#include "editor/trackball.h"

// Radians about x, y and z; Order holds the order code in its integer part.
struct TEulerAngles {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float Order = 0.0f;
};

using TEulerMatrix = float[4][4];

inline constexpr int kEulerOrderXYZStatic = 0;

TQuaternion EulerToQuaternion(const TEulerAngles& angles);
// Through the quaternion's rotation matrix; the zero quaternion gives the identity.
TEulerAngles QuaternionToEuler(const TQuaternion& q, int order);
// Angles in [-pi, pi] (y in [-pi/2, pi/2]); at gimbal lock (y = ±pi/2) z is 0 and the turn
// about x and z together is reported in x.
TEulerAngles MatrixToEuler(const TEulerMatrix& m, int order);
