// The virtual trackball: heights on the ball, drags into rotations, composition with its
// periodic renormalisation, and the rotation matrix.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/trackball.h"

namespace {

TEST(Trackball, HeightsOnTheBallAndItsSheet) {
  EXPECT_FLOAT_EQ(ProjectOnTrackball(0.8f, 0.0f, 0.0f), 0.8f);
  // Beyond 0.8 / sqrt(2) the hyperbolic sheet: (0.8 x 0.7071)^2 / 1.
  EXPECT_NEAR(ProjectOnTrackball(0.8f, 1.0f, 0.0f), 0.32f, 1e-6);
  EXPECT_NEAR(ProjectOnTrackball(0.8f, 0.3f, 0.4f), std::sqrt(0.64f - 0.25f), 1e-6);
}

TEST(Trackball, DragsBecomeRotations) {
  TQuaternion q{1, 2, 3, 4};
  TrackballQuaternion(q, 0.2f, 0.1f, 0.2f, 0.1f);
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_EQ(q.w, 1.0f);
  // A drag to the right turns about +y (the axis P2 x P1 points down, the turn is the other
  // way round): a unit quaternion of half the arc.
  TrackballQuaternion(q, 0.0f, 0.0f, 0.1f, 0.0f);
  EXPECT_NEAR(q.x, 0.0f, 1e-7);
  EXPECT_NEAR(q.z, 0.0f, 1e-7);
  EXPECT_LT(q.y, 0.0f);
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6);
  const float p1z = 0.8f, p2z = ProjectOnTrackball(0.8f, 0.1f, 0.0f);
  const float chord = std::sqrt(0.01f + (p1z - p2z) * (p1z - p2z));
  EXPECT_NEAR(std::acos(q.w) * 2, 2 * std::asin(chord / 1.6f), 1e-5);
}

TEST(Trackball, CompositionAndRenormalisation) {
  TQuaternion q;
  AxisAngleToQuaternion({0, 0, 2}, 0.5f, q);
  TQuaternion out;
  ComposeRotations(TQuaternion{}, q, out);
  EXPECT_FLOAT_EQ(out.z, q.z);
  EXPECT_FLOAT_EQ(out.w, q.w);
  // Two quarter turns about z make a half turn.
  TQuaternion quarter, half;
  AxisAngleToQuaternion({0, 0, 1}, static_cast<float>(M_PI / 2), quarter);
  ComposeRotations(quarter, quarter, half);
  EXPECT_NEAR(half.z, 1.0f, 1e-6);
  EXPECT_NEAR(half.w, 0.0f, 1e-6);

  // A slightly long quaternion stays long until the 98th composition renormalises it.
  while (ComposedRotationCount() != 0) ComposeRotations(TQuaternion{}, TQuaternion{}, out);
  TQuaternion drift{0, 0, 0, 1.001f};
  for (int i = 1; i <= 97; ++i) {
    ComposeRotations(TQuaternion{}, drift, out);
    EXPECT_FLOAT_EQ(out.w, 1.001f) << i;
  }
  ComposeRotations(TQuaternion{}, drift, out);
  EXPECT_FLOAT_EQ(out.w, 1.001f / (1.001f * 1.001f));
  EXPECT_EQ(ComposedRotationCount(), 0);
}

TEST(Trackball, RotationMatrix) {
  TQuaternion q;
  AxisAngleToQuaternion({0, 0, 1}, static_cast<float>(M_PI / 2), q);
  TTrackballMatrix m;
  QuaternionToMatrix(m, q);
  // Row by row: x turns into y.
  EXPECT_NEAR(m[0][0], 0.0f, 1e-6);
  EXPECT_NEAR(m[0][1], -1.0f, 1e-6);
  EXPECT_NEAR(m[1][0], 1.0f, 1e-6);
  EXPECT_NEAR(m[2][2], 1.0f, 1e-6);
  EXPECT_EQ(m[3][3], 1.0f);
  EXPECT_EQ(m[0][3], 0.0f);
}

}  // namespace
