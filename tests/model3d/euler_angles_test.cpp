// The preview's rotation as three angles and as a quaternion, in both directions, with the
// gimbal-lock branch, and against scipy's rotations.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <numbers>
#include <sstream>
#include <unistd.h>

#include "common/python_output.h"
#include "model3d/euler_angles.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

TEulerAngles Angles(float x, float y, float z) {
  TEulerAngles e;
  e.x = x, e.y = y, e.z = z;
  return e;
}

}  // namespace

TEST(EulerAngles, IdentityBothWaysAndTheZeroQuaternion) {
  const TQuaternion q = EulerToQuaternion(Angles(0, 0, 0));
  EXPECT_FLOAT_EQ(q.x, 0.0f);
  EXPECT_FLOAT_EQ(q.y, 0.0f);
  EXPECT_FLOAT_EQ(q.z, 0.0f);
  EXPECT_FLOAT_EQ(q.w, 1.0f);
  // A quaternion of all zeros has no length to normalise by and describes no rotation. It is
  // expected to read as no turn, with the same angles as the identity and no NaN.
  for (const TQuaternion& r : {TQuaternion{0, 0, 0, 1}, TQuaternion{0, 0, 0, 0}}) {
    const TEulerAngles e = QuaternionToEuler(r, kEulerOrderXYZStatic);
    EXPECT_FLOAT_EQ(e.x, 0.0f);
    EXPECT_FLOAT_EQ(e.y, 0.0f);
    EXPECT_FLOAT_EQ(e.z, 0.0f);
    EXPECT_FLOAT_EQ(e.Order, 0.0f);
  }
}

TEST(EulerAngles, AQuarterTurnAboutYTakesTheGimbalBranchWithZeroZ) {
  // A quarter turn about y after 0.4 about x and 0.3 about z: the turns about x and z
  // cannot be told apart, and all of it is reported about x.
  const TQuaternion q = EulerToQuaternion(Angles(0.4f, kPi / 2, 0.3f));
  // With y at 90 degrees the x and z axes line up, so only the difference of their angles
  // survives: 0.4 - 0.3 = 0.1. The exact comparison of z with 0 holds the gimbal branch to setting
  // it outright.
  const TEulerAngles e = QuaternionToEuler(q, kEulerOrderXYZStatic);
  EXPECT_EQ(e.z, 0.0f);
  EXPECT_NEAR(e.y, kPi / 2, 1e-3);
  EXPECT_NEAR(e.x, 0.4f - 0.3f, 2e-3);
  const TEulerAngles plain = QuaternionToEuler(EulerToQuaternion(Angles(0, kPi / 2, 0)), kEulerOrderXYZStatic);
  EXPECT_EQ(plain.z, 0.0f);
  EXPECT_NEAR(plain.x, 0.0f, 1e-3);
}

TEST(EulerAngles, AnglesRoundTripWithinFloatPrecision) {
  // The y angles stay inside ±pi/2 and the others inside ±pi. Outside these ranges the same
  // rotation has another set of angles, and the numbers put in would not be the ones that come
  // back.
  const TEulerAngles cases[] = {Angles(0.1f, 0.2f, 0.3f), Angles(-2.5f, 1.2f, 3.0f), Angles(3.1f, -1.4f, -0.7f)};
  for (const TEulerAngles& c : cases) {
    const TEulerAngles back = QuaternionToEuler(EulerToQuaternion(c), kEulerOrderXYZStatic);
    EXPECT_NEAR(back.x, c.x, 2e-5) << c.x << " " << c.y << " " << c.z;
    EXPECT_NEAR(back.y, c.y, 2e-5);
    EXPECT_NEAR(back.z, c.z, 2e-5);
  }
}

TEST(EulerAngles, QuaternionsAgreeWithScipyUpToTheSign) {
  const std::string input = std::filesystem::temp_directory_path().string() + "/euler-" +
                            std::to_string(::getpid()) + ".txt";
  std::vector<TEulerAngles> cases;
  // These are 4 x 4 x 3 = 48 cases. 1.5707964 is a quarter turn about y, which needs no special
  // care here because quaternions are compared, not angles.
  for (float x : {0.0f, 0.1f, -1.3f, 2.9f})
    for (float y : {0.0f, 0.2f, 1.5707964f, -0.9f})
      for (float z : {0.0f, 0.3f, -2.2f}) cases.push_back(Angles(x, y, z));
  {
    // The inner block closes the stream, so the whole file is on disk before python opens it.
    std::ofstream file(input);
    file.imbue(std::locale::classic());
    // Nine significant digits are enough to tell any two floats apart, so scipy starts from the
    // same angles.
    file.precision(9);
    for (const TEulerAngles& c : cases) file << c.x << " " << c.y << " " << c.z << "\n";
  }
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(std::string(TESS_SOURCE_DIR) + "/tests/model3d/euler_angles_check.py", input, answer), 0)
      << answer;
  std::filesystem::remove(input);
  std::istringstream lines(answer);
  lines.imbue(std::locale::classic());
  // The script's answers are matched to the cases by order alone, four numbers to a case.
  for (const TEulerAngles& c : cases) {
    double q[4];
    ASSERT_TRUE(lines >> q[0] >> q[1] >> q[2] >> q[3]);
    const TQuaternion ours = EulerToQuaternion(c);
    // q and -q are the same rotation, so scipy's answer is flipped when it points the other way.
    // If ours is (0, 0, 0, 1) and scipy gives (0, 0, 0, -1), the dot product is -1 and the sign
    // turns -1 into 1.
    const double sign = (ours.x * q[0] + ours.y * q[1] + ours.z * q[2] + ours.w * q[3]) < 0 ? -1.0 : 1.0;
    EXPECT_NEAR(ours.x, sign * q[0], 1e-6) << c.x << " " << c.y << " " << c.z;
    EXPECT_NEAR(ours.y, sign * q[1], 1e-6);
    EXPECT_NEAR(ours.z, sign * q[2], 1e-6);
    EXPECT_NEAR(ours.w, sign * q[3], 1e-6);
  }
}
