/*
 * Turns drag positions into quaternions, chains them and writes them out as a 4x4 matrix.
 * TrackballQuaternion lifts both window points onto the ball, takes the axis from their cross
 * product and the angle from their distance. ComposeRotations then adds that turn to the
 * accumulated one, and QuaternionToMatrix converts the result. The one piece of shared state is
 * the atomic count of compositions.
 */
#include "editor/trackball.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Shared by every trackball of the process; renormalising more or less often only changes
// rounding.
std::atomic<int> compositions{0};

}  // namespace

void VZero(TTrackballVector& v) { v = TTrackballVector{}; }
void VSet(TTrackballVector& v, float x, float y, float z) { v = TTrackballVector{x, y, z}; }
void VSub(const TTrackballVector& a, const TTrackballVector& b, TTrackballVector& out) {
  out = TTrackballVector{a.x - b.x, a.y - b.y, a.z - b.z};
}
void VCopy(const TTrackballVector& from, TTrackballVector& to) { to = from; }
// The result is built completely before it is assigned, so out may be one of the inputs.
void VCross(const TTrackballVector& a, const TTrackballVector& b, TTrackballVector& out) {
  out = TTrackballVector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float VLength(const TTrackballVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
void VScale(TTrackballVector& v, float factor) {
  v.x *= factor;
  v.y *= factor;
  v.z *= factor;
}
void VNormal(TTrackballVector& v) {
  const float length = VLength(v);
  // A null axis stays null: the rotation about it is none.
  if (length > 0.0f) VScale(v, 1.0f / length);
}
float VDot(const TTrackballVector& a, const TTrackballVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
void VAdd(const TTrackballVector& a, const TTrackballVector& b, TTrackballVector& out) {
  out = TTrackballVector{a.x + b.x, a.y + b.y, a.z + b.z};
}

// With radius 0.8 the two surfaces meet at d = 0.566, where both give 0.566; at d = 0.8 the sheet
// gives 0.32 / 0.8 = 0.4. The height therefore has no jump, and a point outside the ball still
// gets one.
float ProjectOnTrackball(float radius, float x, float y) {
  const float d = std::sqrt(x * x + y * y);
  if (d < radius * 0.70710678f) return std::sqrt(radius * radius - d * d);
  const float t = radius * 0.70710678f;
  return t * t / d;
}

void AxisAngleToQuaternion(TTrackballVector axis, float angle, TQuaternion& q) {
  VNormal(axis);
  VScale(axis, std::sin(angle / 2.0f));
  q = TQuaternion{axis.x, axis.y, axis.z, std::cos(angle / 2.0f)};
}

void TrackballQuaternion(TQuaternion& q, float x1, float y1, float x2, float y2) {
  if (x1 == x2 && y1 == y2) {
    q = TQuaternion{};
    return;
  }
  TTrackballVector p1, p2, axis, d;
  VSet(p1, x1, y1, ProjectOnTrackball(kTrackballRadius, x1, y1));
  VSet(p2, x2, y2, ProjectOnTrackball(kTrackballRadius, x2, y2));
  // With the matrix rows as laid out below, p2 x p1 turns p2 towards p1; a reader that takes the
  // matrix by columns, as OpenGL does, sees the transpose and turns p1 towards p2.
  VCross(p2, p1, axis);
  VSub(p1, p2, d);
  // Points on the sheet can lie further apart than the diameter: (-1, 0) to (1, 0) gives 2 / 1.6 =
  // 1.25. Without the clamp asin would return NaN; with it the drag is a half turn.
  const float t = std::clamp(VLength(d) / (2.0f * kTrackballRadius), -1.0f, 1.0f);
  AxisAngleToQuaternion(axis, 2.0f * std::asin(t), q);
}

void ComposeRotations(const TQuaternion& q1, const TQuaternion& q2, TQuaternion& dest) {
  const TTrackballVector v1{q1.x, q1.y, q1.z}, v2{q2.x, q2.y, q2.z};
  TTrackballVector t1 = v1, t2 = v2, t3, sum;
  VScale(t1, q2.w);
  VScale(t2, q1.w);
  VCross(v2, v1, t3);
  VAdd(t1, t2, sum);
  VAdd(t3, sum, sum);
  const float w = q1.w * q2.w - VDot(v1, v2);
  dest = TQuaternion{sum.x, sum.y, sum.z, w};
  if (compositions.fetch_add(1) + 1 > 97) {
    compositions = 0;
    RenormalizeQuaternion(dest);
  }
}

void RenormalizeQuaternion(TQuaternion& q) {
  const float m = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  q.x /= m;
  q.y /= m;
  q.z /= m;
  q.w /= m;
}

// Gives a pure rotation only for a unit quaternion.
void QuaternionToMatrix(TTrackballMatrix& m, const TQuaternion& q) {
  m[0][0] = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
  m[0][1] = 2.0f * (q.x * q.y - q.z * q.w);
  m[0][2] = 2.0f * (q.z * q.x + q.y * q.w);
  m[0][3] = 0.0f;
  m[1][0] = 2.0f * (q.x * q.y + q.z * q.w);
  m[1][1] = 1.0f - 2.0f * (q.z * q.z + q.x * q.x);
  m[1][2] = 2.0f * (q.y * q.z - q.x * q.w);
  m[1][3] = 0.0f;
  m[2][0] = 2.0f * (q.z * q.x - q.y * q.w);
  m[2][1] = 2.0f * (q.y * q.z + q.x * q.w);
  m[2][2] = 1.0f - 2.0f * (q.y * q.y + q.x * q.x);
  m[2][3] = 0.0f;
  m[3][0] = 0.0f;
  m[3][1] = 0.0f;
  m[3][2] = 0.0f;
  m[3][3] = 1.0f;
}

int ComposedRotationCount() { return compositions; }
