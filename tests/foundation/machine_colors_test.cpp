// Looking colours up by machine name in the colour table.
#include <gtest/gtest.h>

#include "foundation/assertion.h"
#include "foundation/machine_colors.h"

TEST(MachineColors, NamesAreComparedExactly) {
  CMachineColorsManager colours;
  colours.AddItem("Laser Cut", 0x00000080);
  colours.AddItem("Water Jet", 0x00BBCC99);
  colours.Items[1].CurrentColor = 0x00010203;
  EXPECT_EQ(colours.IndexOf("Water Jet"), 1);
  EXPECT_EQ(colours.IndexOf("laser cut"), -1);
  EXPECT_FALSE(colours.HasColor("Laser Cut "));
  EXPECT_EQ(colours.GetColor("Laser Cut"), 0x00000080u);
  EXPECT_EQ(colours.GetColor("Water Jet"), 0x00010203u);  // the current colour, not the default

  ScopedThrowingAssertions assertions;
  try {
    colours.GetColor("Bend");
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("iIndex != -1"), AnsiString::npos);
  }
}
