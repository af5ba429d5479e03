// The operations panel's tool pictures: which picture a catalogue tool shows, and a panel with
// no operations shown has none of them on and its timers at rest.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>

#include "mill/cut_tool.h"
#include "millops/ui/mill_operations_panel_form.h"

namespace {

// Each row builds a fresh tool and compares one index, so a failure names its type and subtype.
// Type alone settles most rows; the drill and the centering drill share place 5. The rounding mill
// divides by subtype, 'C' to 3 and 'V' to 9. The two angular rows differ in both subtype and
// angle.
TEST(OperationsPanelPicturesTest, EachToolKindHasItsPlaceAndTheSubtypeOrAngleChoosesBetweenTwo) {
  const struct {
    std::uint8_t Type;
    char SubType;
    double Angle;
    int Place;
  } cases[] = {
      {cttEndMill, 'D', 90, 0},       {cttFaceMill, ' ', 90, 1},       {cttGroovingMill, ' ', 90, 2},
      {cttRoundingMill, 'C', 90, 3},  {cttRoundingMill, 'V', 90, 9},   {cttAngularMill, 'C', 45, 4},
      {cttAngularMill, 'G', 120, 10}, {cttDrill, ' ', 118, 5},         {cttReamer, ' ', 90, 6},
      {cttTap, 'M', 90, 7},           {cttCenteringDrill, ' ', 90, 5},
  };
  for (const auto& c : cases) {
    ctCutToolParams tool;
    tool.Code = 1;
    tool.ToolType = c.Type;
    tool.ToolSubType = c.SubType;
    tool.Angle = c.Angle;
    EXPECT_EQ(ToolPictureIndex(tool), c.Place) << int(c.Type) << c.SubType;
  }
  // -1 is no position in an array, so code that looks a picture up by this result has to test for
  // it first.
  EXPECT_EQ(ToolPictureIndex(ctCutToolParams{}), -1) << "the empty record of an unknown code";
}

TEST(OperationsPanelPicturesTest, TenPicturesWithTheirHintsAllHiddenBeforeAnOperationIsShown) {
  TMillOperationsPanelForm form;
  int pictures = 0;
  for (std::size_t i = 0; i < form.ToolPictures().size(); ++i) {
    QLabel* picture = form.ToolPictures()[i];
    // One comparison checks both directions: the slot at kNoToolPicture must be null and every
    // other slot must be filled.
    EXPECT_EQ(picture == nullptr, static_cast<int>(i) == kNoToolPicture) << i;
    if (picture == nullptr) continue;
    ++pictures;
    // isVisibleTo ignores that the form itself was never shown; isVisible would be false here for
    // any child.
    EXPECT_FALSE(picture->isVisibleTo(&form)) << i;
    EXPECT_FALSE(picture->pixmap().isNull()) << i;
  }
  EXPECT_EQ(pictures, 10);
  EXPECT_EQ(form.imGroovingMill->toolTip(), "Creates gooves in side walls");
  EXPECT_EQ(form.imAngularMillG90->toolTip(), "Creates angular walls and often used to chamfer holes");
  EXPECT_FALSE(form.ToolpathTimer->isActive());
  EXPECT_FALSE(form.ToolMoveTimer->isActive());
}

}  // namespace
