// The machine colour table: exact names, first registration wins, the stored colours under
// "Machines Colors", and the defaults the machine kinds register.
#include <gtest/gtest.h>

#include "foundation/assertion.h"
#include "foundation/machine_colors.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"
#include "support/private_settings.h"

namespace {

// GoogleTest builds a new fixture object for each test, so the settings folder exists before the
// body runs and lasts until it has finished.
class MachineColorsTest : public ::testing::Test {
protected:
  // Reads and writes of the stored colours go to a private settings folder.
  PrivateSettingsFolder settings_{"colours"};

  // Uses one colour as both current and default, for tests where the difference does not matter.
  static void Add(CMachineColorsManager& colours, const char* name, TColorRef color) {
    colours.AddColor(name, color, color);
  }
};

}  // namespace

TEST_F(MachineColorsTest, NamesAreComparedExactlyAndTheFirstRegistrationStays) {
  CMachineColorsManager colours;
  Add(colours, "Laser Cut", 0x00000080);
  // The current colour comes first and the default second. They differ here so that the checks
  // below can tell which of the two a call returns.
  colours.AddColor("Water Jet", 0x00010203, 0x00BBCC99);
  colours.AddColor("Laser Cut", 0x00FFFFFF, 0x00FFFFFF);  // registered twice: nothing changes
  EXPECT_EQ(colours.GetCount(), 2);
  EXPECT_EQ(colours.IndexOf("Water Jet"), 1);
  EXPECT_EQ(colours.IndexOf("laser cut"), -1);
  EXPECT_FALSE(colours.HasColor("Laser Cut "));
  EXPECT_EQ(colours.GetColor("Laser Cut"), 0x00000080u);
  EXPECT_EQ(colours.GetColor("Water Jet"), 0x00010203u);  // the current colour, not the default
  // The item lists the default before the current colour, the reverse of the argument order of
  // AddColor.
  EXPECT_EQ(colours.GetItem(1), (TMachineColorItem{"Water Jet", 0x00BBCC99, 0x00010203}));

  colours.SetColor("Laser Cut", 0x00111111);
  colours.SetItemColor(1, 0x00222222);
  EXPECT_EQ(colours.GetColor("Laser Cut"), 0x00111111u);
  EXPECT_EQ(colours.GetItem(1).Color, 0x00222222u);
  // Both items go back to their defaults. Water Jet gets 0x00BBCC99, which was never its current
  // colour before.
  colours.ResetToDefaults();
  EXPECT_EQ(colours.GetColor("Laser Cut"), 0x00000080u);
  EXPECT_EQ(colours.GetColor("Water Jet"), 0x00BBCC99u);

  // While this object is in scope, a failed assertion arrives as EAssertionFailed, which the
  // handlers below can catch.
  ScopedThrowingAssertions assertions;
  // The unary plus turns each lambda into a plain function pointer. Without it the two lambdas
  // would have different types and the braced list could not be deduced.
  for (auto bad : {+[](CMachineColorsManager& c) { c.GetColor("Bend"); },
                   +[](CMachineColorsManager& c) { c.SetColor("Bend", 0); }}) {
    try {
      bad(colours);
      FAIL();
    } catch (const EAssertionFailed& e) {
      EXPECT_NE(e.Message().find("iIndex != -1"), AnsiString::npos);
    }
  }
  // Two items are registered, so -1 and 2 are the nearest indexes outside the valid range 0 to 1.
  for (int index : {-1, 2}) {
    try {
      colours.GetItem(index);
      FAIL() << index;
    } catch (const EAssertionFailed& e) {
      EXPECT_NE(e.Message().find("_Index >= 0 && iIndex < FMachineColorItems.size()"), AnsiString::npos);
    }
    EXPECT_THROW(colours.SetItemColor(index, 0), EAssertionFailed) << index;
  }
}

TEST_F(MachineColorsTest, AssignCopiesCurrentAndDefaultColoursInOrder) {
  CMachineColorsManager shop;
  shop.AddColor("Bend", 0x00000001, 0x00008000);
  shop.AddColor("Tapping", 0x00000002, 0x00008080);
  CMachineColorsManager preferences;
  Add(preferences, "Export", 3003);
  preferences.Assign(shop);
  ASSERT_EQ(preferences.GetCount(), 2);  // the old items are gone
  EXPECT_EQ(preferences.GetItem(0), shop.GetItem(0));
  EXPECT_EQ(preferences.GetItem(1), shop.GetItem(1));
  // Assigning a table to itself must not clear the items before they are copied.
  preferences.Assign(preferences);
  EXPECT_EQ(preferences.GetCount(), 2);
  preferences.Clear();
  EXPECT_EQ(preferences.GetCount(), 0);
}

TEST_F(MachineColorsTest, LoadingTakesStoredColoursAndDefaultsForTheOthers) {
  CMachineColorsManager colours;
  colours.AddColor("Bend", 0x00000001, 0x00008000);
  colours.AddColor("Tapping", 0x00000002, 0x00008080);

  // No key yet: every current colour stays as it is.
  colours.LoadFromRegistry();
  EXPECT_EQ(colours.GetColor("Bend"), 0x00000001u);
  EXPECT_EQ(colours.GetColor("Tapping"), 0x00000002u);

  {
    // The block ends the writer's lifetime before the colours are loaded. Only Bend gets a value,
    // so the key exists but has nothing for Tapping.
    CRegistryManager reg(kMachinesColorsKey, true);
    reg.EnsureOpen();
    reg.WriteInteger("Bend", 0x00123456);
  }
  colours.LoadFromRegistry();
  EXPECT_EQ(colours.GetColor("Bend"), 0x00123456u);
  // Once the key exists, a missing value replaces the current colour 0x00000002 with the default;
  // without the key, the first load left it alone.
  EXPECT_EQ(colours.GetColor("Tapping"), 0x00008080u);  // no value of its own: the default

  colours.ResetToDefaults();
  // Bend is stored as 0x00123456 at this point, so saving has to overwrite an existing value as
  // well as add the one for Tapping.
  colours.SaveToRegistry();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kMachinesColorsKey, false));
  EXPECT_EQ(reg.ReadInteger("Bend"), 0x00008000);
  EXPECT_EQ(reg.ReadInteger("Tapping"), 0x00008080);
}

TEST_F(MachineColorsTest, TheSixteenDefaultColours) {
  struct Case {
    const char* Name;
    unsigned Red, Green, Blue;
  } cases[] = {
      {"Punch CNC", 0, 0, 0},           {"Mill 3-Axis CNC", 0, 0, 255},
      {"Punch Fixed Run", 128, 0, 128}, {"Extrude Run", 255, 0, 255},
      {"Bend", 0, 128, 0},              {"Vacuum Mold Run", 0, 255, 255},
      {"Vacuum Mold Die Cut Run", 0, 255, 0}, {"Tapping", 128, 128, 0},
      {"Laser Cut", 128, 0, 0},         {"Water Jet", 153, 204, 187},
      {"Wire EDM", 119, 170, 255},      {"Injection Mold Run", 0, 128, 128},
      {"Router CNC", 187, 187, 51},     {"Export", 187, 11, 0},
      {"Comment to user", 128, 128, 128}, {"Comment to machinist", 192, 192, 192},
  };
  // Ties the table to the constant, so a default added to the code without a row here makes the
  // test fail.
  ASSERT_EQ(std::size(cases), static_cast<std::size_t>(kDefaultMachineColorsCount));
  for (const Case& c : cases) {
    // The start value lies outside the 24-bit colours of the table, so an output left unwritten is
    // noticed, even for Punch CNC, whose colour is 0.
    TColorRef color = 0xFFFFFFFF;
    ASSERT_TRUE(FindDefaultMachineColor(c.Name, color)) << c.Name;
    // Red is the lowest byte and blue the highest of the three: Export is 187 + 256 * 11 + 65536 *
    // 0 = 3003.
    EXPECT_EQ(color, c.Red + 256 * c.Green + 65536 * c.Blue) << c.Name;
  }
  TColorRef exported = 0;
  ASSERT_TRUE(FindDefaultMachineColor("Export", exported));
  EXPECT_EQ(exported, 3003u);
  EXPECT_FALSE(FindDefaultMachineColor("export", exported));
  EXPECT_FALSE(FindDefaultMachineColor("Punch Fixed Tool", exported));
}
