// The gear wizard without its window: the values it keeps under its own settings key, the
// checks with the user's messages, and the gear drawn into a view as one closed group and its
// bore, beside the drawing, selected, one undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/spline.h"
#include "drawing/support/view_fixture.h"
#include "foundation/registry_manager.h"
#include "foundation/units.h"
#include "wizards/gear_wizard.h"

namespace {

class GearWizardView : public DrawingViewTest {
protected:
  void SetUp() override {
    DrawingViewTest::SetUp();
    view->UndoEnabled = true;
  }
  int Transactions() {
    int n = 0;
    for (int i = 0; i < view->UndoList->GetCount(); ++i) n += (*view->UndoList)[i]->EntryKind == ukTransaction ? 1 : 0;
    return n;
  }
  static TGearSettings Gear(double module, int teeth, double bore) {
    TGearSettings s;
    s.Module = module;
    s.Teeth = teeth;
    s.BoreDiameter = bore;
    return s;
  }
};

}  // namespace

TEST(GearWizardSettings, TheLastValuesComeBackAndDamagedOnesGiveTheFirstRunsValues) {
  // A first run: module 2, 20 teeth, 20 degrees, no bore.
  CRegistryManager(kGearWizardKey, true).DeleteKey(kGearWizardKey);
  const TGearSettings first = LoadGearSettings();
  EXPECT_FALSE(first.UseDiametralPitch);
  EXPECT_EQ(first.Module, 2.0);
  EXPECT_EQ(first.Teeth, 20);
  EXPECT_EQ(first.PressureAngleIndex, 1);
  EXPECT_EQ(first.BoreDiameter, 0.0);

  TGearSettings typed;
  typed.UseDiametralPitch = true;
  typed.Module = 1.25;
  typed.DiametralPitch = 12.0;
  typed.Teeth = 33;
  typed.PressureAngleIndex = 2;
  typed.BoreDiameter = 6.35;
  ASSERT_TRUE(SaveGearSettings(typed));
  const TGearSettings back = LoadGearSettings();
  EXPECT_TRUE(back.UseDiametralPitch);
  EXPECT_EQ(back.Module, 1.25);
  EXPECT_EQ(back.DiametralPitch, 12.0);
  EXPECT_EQ(back.Teeth, 33);
  EXPECT_EQ(back.PressureAngleIndex, 2);
  EXPECT_EQ(back.BoreDiameter, 6.35);

  // Values changed by hand: out of range, negative, of another type.
  {
    CRegistryManager key(kGearWizardKey, true);
    key.WriteInteger("Number of Teeth", 3);
    key.WriteFloat("Module", -1.0);
    key.WriteString("Diametral Pitch", "ten");
    key.WriteInteger("Pressure Angle", 7);
    key.WriteFloat("Bore Diameter", -5.0);
  }
  const TGearSettings damaged = LoadGearSettings();
  EXPECT_TRUE(damaged.UseDiametralPitch) << "a sound value stays";
  EXPECT_EQ(damaged.Module, 2.0);
  EXPECT_EQ(damaged.DiametralPitch, 10.0);
  EXPECT_EQ(damaged.Teeth, 20);
  EXPECT_EQ(damaged.PressureAngleIndex, 1);
  EXPECT_EQ(damaged.BoreDiameter, 0.0);
}

TEST(GearWizardSettings, ChecksSayWhyInTheDisplayUnits) {
  const struct {
    int Teeth;
    double Bore;
    int Unit;
    const char* Message;  // empty: a gear
  } cases[] = {
      {20, 0.0, 0, ""},
      {6, 0.0, 0, ""},
      {400, 0.0, 0, ""},
      {5, 0.0, 0, "Please enter a whole number of teeth from 6 to 400."},
      {401, 0.0, 0, "Please enter a whole number of teeth from 6 to 400."},
      // Module 2, 30 teeth: the root is 60 - 5 = 55 mm across.
      {30, 54.9, 0, ""},
      {30, 55.0, 0, "The bore must be smaller than the root diameter (55 mm)."},
      {30, 80.0, 1, "The bore must be smaller than the root diameter (2.17\")."},
  };
  for (const auto& c : cases) {
    SetCurrentLengthUnit(c.Unit);
    TGearSettings s;
    s.Module = 2.0;
    s.Teeth = c.Teeth;
    s.BoreDiameter = c.Bore;
    EXPECT_EQ(CheckGearSettings(s), c.Message) << c.Teeth << " teeth, bore " << c.Bore;
  }
  SetCurrentLengthUnit(0);
  // A diametral pitch counts as 25.4 / P mm: 10 per inch and 20 teeth make a root of 44.45 mm.
  TGearSettings pitch;
  pitch.UseDiametralPitch = true;
  pitch.Module = 100.0;  // not used
  pitch.DiametralPitch = 10.0;
  pitch.Teeth = 20;
  pitch.BoreDiameter = 44.4;
  EXPECT_EQ(CheckGearSettings(pitch), "");
  pitch.BoreDiameter = 44.5;
  EXPECT_NE(CheckGearSettings(pitch), "");
  EXPECT_DOUBLE_EQ(pitch.Gear().Module, 2.54);
  EXPECT_NEAR(pitch.Gear().PressureAngle, 20.0 * M_PI / 180.0, 1e-15);
}

TEST_F(GearWizardView, TheGearIsOneClosedGroupWithItsBoreSelectedAndOneUndoStep) {
  const TAddedGear gear = AddGearToView(*view, Gear(2.0, 60, 20.0));
  ASSERT_NE(gear.Outline, nullptr);
  ASSERT_NE(gear.Bore, nullptr);
  double x = 0, y = 0;
  EXPECT_TRUE(gear.Outline->IsClosed(x, y));
  EXPECT_EQ(gear.Bore->Radius, 10.0);
  // Alone in the view, it stays on the origin.
  EXPECT_NEAR(gear.Bore->PositionX, 0.0, 1e-12);
  EXPECT_NEAR(gear.Bore->PositionY, 0.0, 1e-12);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  gear.Outline->GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(maxX, 62.0, 1e-6) << "the tip of the first tooth on the x axis";
  EXPECT_NEAR(minX, -62.0, 1e-6);
  // Selected: the outline group and the bore.
  EXPECT_EQ(view->ftmpGroup->GetItemsCount(), gear.Outline->GetItemsCount() + 1);
  EXPECT_TRUE(view->ftmpGroup->ContainsGraphic(gear.Bore));
  EXPECT_TRUE(view->ftmpGroup->ContainsGraphic(gear.Outline->GetObj(0)));
  EXPECT_EQ(view->GetGroupObjCount(), 1);
  EXPECT_EQ(gear.Outline->GetItemsCount() + 1, view->GetGraphObjCount());
  EXPECT_GT(CountOf(typeid(CSpline)), 0);

  EXPECT_EQ(Transactions(), 1);
  const int lines = view->GetGraphObjCount();
  view->ClearSelection();
  view->Undo();
  EXPECT_EQ(view->GetGraphObjCount(), 0) << "one undo removes the whole gear";
  EXPECT_EQ(view->GetGroupObjCount(), 0);
  view->Redo();
  EXPECT_EQ(view->GetGroupObjCount(), 1);
  EXPECT_EQ(view->GetGraphObjCount(), lines);
  EXPECT_EQ(CountOf(typeid(CCircle)), 1);
}

TEST_F(GearWizardView, AGearThatWouldCrossTheDrawingIsMovedBesideIt) {
  // A plate whose left side runs through the gear's place.
  Group({S(-5, -20, 100, -20), S(100, -20, 100, 40), S(100, 40, -5, 40), S(-5, 40, -5, -20)});
  const int before = view->GetGraphObjCount();
  const TAddedGear gear = AddGearToView(*view, Gear(1.0, 12, 0.0));
  EXPECT_EQ(gear.Bore, nullptr) << "0 is no bore";
  EXPECT_EQ(view->GetGraphObjCount(), before + gear.Outline->GetItemsCount());
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  gear.Outline->GetBounds(minX, minY, maxX, maxY);
  // Tip diameter 14: 5 beyond the plate's right side, its centre where it was in y.
  EXPECT_NEAR(minX, 105.0, 1e-6);
  EXPECT_NEAR(maxX, 119.0, 1e-6);
  EXPECT_NEAR(minY + maxY, 0.0, 1e-6);
  EXPECT_EQ(view->ftmpGroup->GetItemsCount(), gear.Outline->GetItemsCount()) << "the gear stays selected";
  EXPECT_TRUE(view->ftmpGroup->ContainsGraphic(gear.Outline->GetObj(0)));
  EXPECT_EQ(Transactions(), 1);
}

// A gear of module 2 with 20 teeth has a 44 mm tip circle, and so its box along the axes; the
// smallest box over all turns (what the material dialog gives as the part's size) is the gear
// turned by half a tooth, where the tips meet each side only with their corners: 44 mm times
// the cosine of half a tooth pitch less the tip's half angle, 43.654 mm.
TEST_F(GearWizardView, TwentyTeethOfModuleTwoSpan44mmAndFitASmallerSquareTurned) {
  const TAddedGear gear = AddGearToView(*view, Gear(2.0, 20, 0.0));
  ASSERT_NE(gear.Outline, nullptr);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  gear.Outline->GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(maxX - minX, 44.0, 1e-6);
  EXPECT_NEAR(maxY - minY, 44.0, 1e-6);
  // The tip's half angle from the involute: inv(a) = tan(a) - a at the pressure angle and at
  // the tip circle.
  const double alpha = 20.0 * M_PI / 180.0, base = 40.0 * std::cos(alpha) / 2.0;
  const double atTip = std::acos(base / 22.0);
  const double tipHalf = M_PI / 40.0 + (std::tan(alpha) - alpha) - (std::tan(atTip) - atTip);
  const double turned = 44.0 * std::cos(M_PI / 20.0 - tipHalf);
  EXPECT_NEAR(turned, 43.654, 5e-4);
  double length = 0, width = 0;
  gear.Outline->GetMinimalRectangle(length, width);
  EXPECT_NEAR(length, turned, 1e-3);
  EXPECT_NEAR(width, turned, 1e-3);
}
