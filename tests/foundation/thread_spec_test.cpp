/*
 * Checks how mill edge parameters report themselves plain, reset, copy and compare, and how a tap
 * drill diameter is found for a thread. Plainness compares the side wall angle rounded, not
 * exactly. Copying treats the thread data and the height apart from the edge shape, and comparing
 * leaves both out. The tap drill test swaps a lookup shared by the program, so it puts the
 * previous one back.
 */
#include "foundation/thread_spec.h"

#include <gtest/gtest.h>

TEST(MillEdgeParams, PlainAndReset) {
  TMillEdgeParams e;
  EXPECT_TRUE(e.IsPlain());
  e.SideWallAngle = 1.574;  // still 1.57 to two places
  EXPECT_TRUE(e.IsPlain());
  e.SideWallAngle = 1.58;
  EXPECT_FALSE(e.IsPlain());
  e.ChamferAngle = 0.3;
  e.NearEdgeShape = kNearEdgeChamfer;
  e.Grooves.push_back({{1, 2, 3}});
  e.Height = 12;
  e.Reset();
  EXPECT_TRUE(e.IsPlain());
  // The chamfer angle and the height outlive a reset, so being plain does not depend on either.
  EXPECT_DOUBLE_EQ(e.ChamferAngle, 0.3);
  EXPECT_DOUBLE_EQ(e.Height, 12);
  EXPECT_EQ(e.WallFlag, 0);
}

TEST(MillEdgeParams, SetCopiesTheThreadOnlyWhenThreaded) {
  struct Owner : IMillEdgeOwner {
    bool GetLineHeight(double& h) const override {
      h = 7.5;
      return true;
    }
  } owner;
  TMillEdgeParams target;
  target.Threaded = true;
  target.Thread.NominalDiameter = 6;
  target.Height = 3;

  TMillEdgeParams plain;
  plain.NearEdgeShape = kNearEdgeRound;
  plain.NearEdgeSize = 1;
  plain.Grooves.push_back({{0.5, 1, 2}});
  target.Set(plain);
  EXPECT_FALSE(target.Threaded);
  // A source without a thread clears the flag but leaves the old thread data and height in place:
  // 6 and 3 stay.
  EXPECT_DOUBLE_EQ(target.Thread.NominalDiameter, 6);
  EXPECT_DOUBLE_EQ(target.Height, 3);
  EXPECT_EQ(target.Grooves, plain.Grooves);

  TMillEdgeParams threaded;
  threaded.Threaded = true;
  threaded.Thread.NominalDiameter = 10;
  threaded.Thread.Pitch = 1.5;
  threaded.Owner = &owner;
  threaded.HeightLinked = true;
  target.Set(threaded);
  EXPECT_DOUBLE_EQ(target.Thread.NominalDiameter, 10);
  EXPECT_DOUBLE_EQ(target.Height, 7.5);  // resolved through the source's owner
  EXPECT_TRUE(target.HeightLinked);
}

TEST(MillEdgeParams, EqualsIgnoresHeightAndThread) {
  TMillEdgeParams a;
  a.Height = 4;
  a.Thread.Pitch = 2;
  TMillEdgeParams b;
  EXPECT_TRUE(a.Equals(b.NearEdgeShape, b.NearEdgeSize, b.ChamferAngle, b.FarEdgeShape,
                       b.FarEdgeRadius, b.SideWallAngle, b.Grooves, b.WallFlag));
  std::vector<TGrooveParameters> grooves{{{1, 2, 3}}};
  EXPECT_FALSE(a.Equals(b.NearEdgeShape, b.NearEdgeSize, b.ChamferAngle, b.FarEdgeShape,
                        b.FarEdgeRadius, b.SideWallAngle, grooves, b.WallFlag));
}

TEST(TapDrill, LibraryOrEightyFivePercent) {
  TThreadSpec m10;
  m10.NominalDiameter = 10;
  m10.Pitch = 1.5;
  EXPECT_DOUBLE_EQ(GetTapDrillDiameter(m10), 8.5);
  auto previous = SetTapDrillLookup([](const TThreadSpec& t, double& drill) {
    if (std::abs(t.NominalDiameter - 10) >= 0.01 || std::abs(t.Pitch - 1.5) > 0.0001) return false;
    drill = 8.4;
    return true;
  });
  EXPECT_DOUBLE_EQ(GetTapDrillDiameter(m10), 8.4);
  // The lookup declines this pitch, so the result falls back to 0.85 * 10 = 8.5, whatever the
  // pitch.
  m10.Pitch = 1.25;
  EXPECT_DOUBLE_EQ(GetTapDrillDiameter(m10), 8.5);
  SetTapDrillLookup(previous);
}
