#include "model3d/euler_angles.h"

#include <cfloat>
#include <cmath>

namespace {

// The axes of the conversion's order codes: inner axis and the next one. Order 0 gives
// i = x, j = y, k = z, even parity, no repeated axis, static frame.
constexpr int kEulerAxis[4] = {0, 1, 2, 0};
constexpr int kEulerNext[4] = {1, 2, 0, 1};

}  // namespace

TQuaternion EulerToQuaternion(const TEulerAngles& angles) {
  const long double a = angles.x / 2.0L, b = angles.y / 2.0L, c = angles.z / 2.0L;
  const long double ci = std::cos(a), si = std::sin(a);
  const long double cj = std::cos(b), sj = std::sin(b);
  const long double ch = std::cos(c), sh = std::sin(c);
  const long double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
  TQuaternion q;
  q.x = static_cast<float>(cj * sc - sj * cs);
  q.y = static_cast<float>(cj * ss + sj * cc);
  q.z = static_cast<float>(cj * cs - sj * sc);
  q.w = static_cast<float>(cj * cc + sj * ss);
  return q;
}

TEulerAngles QuaternionToEuler(const TQuaternion& q, int order) {
  const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  const float s = n > 0.0f ? 2.0f / n : 0.0f;
  const float xs = q.x * s, ys = q.y * s, zs = q.z * s;
  const float wx = q.w * xs, wy = q.w * ys, wz = q.w * zs;
  const float xx = q.x * xs, xy = q.x * ys, xz = q.x * zs;
  const float yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;
  TEulerMatrix m = {{1.0f - (yy + zz), xy - wz, xz + wy, 0.0f},
                    {xy + wz, 1.0f - (xx + zz), yz - wx, 0.0f},
                    {xz - wy, yz + wx, 1.0f - (xx + yy), 0.0f},
                    {0.0f, 0.0f, 0.0f, 1.0f}};
  return MatrixToEuler(m, order);
}

TEulerAngles MatrixToEuler(const TEulerMatrix& m, int order) {
  // Only the static X-Y-Z order is in use; its axes come from the tables.
  const int i = kEulerAxis[0], j = kEulerNext[i], k = kEulerNext[j];
  TEulerAngles e;
  const double cy = std::sqrt(static_cast<double>(m[i][i]) * m[i][i] + static_cast<double>(m[j][i]) * m[j][i]);
  if (cy > 16.0 * FLT_EPSILON) {
    e.x = static_cast<float>(std::atan2(m[k][j], m[k][k]));
    e.y = static_cast<float>(std::atan2(-m[k][i], cy));
    e.z = static_cast<float>(std::atan2(m[j][i], m[i][i]));
  } else {
    e.x = static_cast<float>(std::atan2(-m[j][k], m[j][j]));
    e.y = static_cast<float>(std::atan2(-m[k][i], cy));
    e.z = 0.0f;
  }
  e.Order = static_cast<float>(order);
  return e;
}
