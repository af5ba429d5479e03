// The pilot holes the assigner drills where a pocket's roughing starts: at the first cutting
// point of the layer's toolpath, drawn with the toolpath geometry's builders as start-up
// installs them, from the view's highest surface down to the layer's bottom.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "toolpaths/support/roughed_pocket.h"
#include "toolpaths/zone_builders.h"
#include "toolpaths/zone_measure.h"

namespace {

using assigner_test::Tool;
using HelperDrills = assigner_test::RoughedPocketTest;

TEST_F(HelperDrills, APocketLayerIsEnteredThroughAPilotAtItsFirstCuttingPoint) {
  CMillOperationParams* ops = nullptr;
  ASSERT_NO_FATAL_FAILURE(PlanRoughedPocket({Tool(2, 6, "1", "5")}, ops));
  CBaseTreatmentZone* layer = ops->GetZoneAt(0);
  double x = 0, y = 0;
  ASSERT_TRUE(Assigner->GetFirstWorkPoint(layer, x, y));

  ASSERT_TRUE(Assigner->BuildHelperDrills());
  ASSERT_EQ(ops->GetZoneCount(), 2);
  auto* pilot = dynamic_cast<CHelperDrillZone*>(ops->GetZoneAt(0));
  ASSERT_NE(pilot, nullptr) << "the pilot comes before the layer";
  EXPECT_EQ(ops->GetZoneAt(1), layer);
  EXPECT_EQ(pilot->Tool.Code, 2);
  EXPECT_NEAR(pilot->CentreX, x, 1e-9);
  EXPECT_NEAR(pilot->CentreY, y, 1e-9);
  EXPECT_GT(x, 20);
  EXPECT_LT(x, 60);
  // From the view's top (20) down to the layer's bottom (10), the point above.
  EXPECT_NEAR(pilot->ZoneHeight, 10, 1e-9);
  EXPECT_NEAR(pilot->TopZ, 20 + CMillOperationAssigner::CalcDrillTipLength(6, 0), 1e-6);

  // Without a centering drill in the catalogue the pilot goes without a spot drill.
  Assigner->BuildCenteringDrills();
  EXPECT_EQ(ops->GetZoneCount(), 2);
}

}  // namespace
