// The virtual trackball: a mouse drag turned into a rotation, the accumulated rotation kept as
// a unit quaternion and handed to the graphics library as a matrix. Window positions are
// normalised by the caller: x' = (2 X - width) / width, y' = (height - 2 Y) / height.
#pragma once

struct TTrackballVector {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// (x, y, z) is the axis scaled by sin(angle / 2), w is cos(angle / 2); (0, 0, 0, 1) is no turn.
struct TQuaternion {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

// 4x4 floats, row by row.
using TTrackballMatrix = float[4][4];

inline constexpr float kTrackballRadius = 0.8f;

// The height of (x, y) on the trackball: the sphere near the centre, a hyperbolic sheet
// beyond r / sqrt(2).
float ProjectOnTrackball(float radius, float x, float y);
// The rotation that carries the point under (x1, y1) to the point under (x2, y2).
void TrackballQuaternion(TQuaternion& q, float x1, float y1, float x2, float y2);
void AxisAngleToQuaternion(TTrackballVector axis, float angle, TQuaternion& q);
// q1 followed by q2 (dest may be q2). Every 98th composition in the process also renormalises
// the result, which removes rounding drift.
void ComposeRotations(const TQuaternion& q1, const TQuaternion& q2, TQuaternion& dest);
// Divides each component by the squared length.
void RenormalizeQuaternion(TQuaternion& q);
void QuaternionToMatrix(TTrackballMatrix& m, const TQuaternion& q);
// The compositions counted since the last renormalisation (0 to 97).
int ComposedRotationCount();

// Vector operations.
void VZero(TTrackballVector& v);
void VSet(TTrackballVector& v, float x, float y, float z);
void VSub(const TTrackballVector& a, const TTrackballVector& b, TTrackballVector& out);  // a - b
void VCopy(const TTrackballVector& from, TTrackballVector& to);
void VCross(const TTrackballVector& a, const TTrackballVector& b, TTrackballVector& out);
float VLength(const TTrackballVector& v);
void VScale(TTrackballVector& v, float factor);
void VNormal(TTrackballVector& v);
float VDot(const TTrackballVector& a, const TTrackballVector& b);
void VAdd(const TTrackballVector& a, const TTrackballVector& b, TTrackballVector& out);
