// The sample milled design planned in the running program by the steps start-up installs: Job |
// Analyze (F8) plans every line without an error, cuts the deep pockets and walls in equal layers
// with a thin finishing layer under each pocket roughing, and marks the tools the tool holder
// keeps; Job | Price (F9) plans it again on the plan-calculation worker, prices it and brings the
// same layers back into the design.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/ui/error_form.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "machines/material_records.h"
#include "mill/mill.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"
#include "program/support/sample_milled_job.h"

using namespace program_test;

namespace {

// What the plan of the Top view holds, read from the design's lines.
struct TSamplePlan {
  std::vector<std::string> Errors;
  int Zones = 0;
  int Layered = 0;                 // zones that are one layer of several
  std::vector<double> Finishing;   // heights of the pockets' finishing layers
  std::set<int> Tools, Held, NotHeld;
  bool LayersEqual = true;         // the layers of each split zone are equally deep
};

TSamplePlan ReadPlan() {
  TSamplePlan plan;
  CMachineDrawingContainer* top = TopView();
  for (int i = 0; top != nullptr && i < top->GetRegionCount(mtMill); ++i) {
    CMillOperationParams* ops = CMillOperationAssigner::OperationsOf(top->GetRegion(mtMill, i));
    if (ops == nullptr) continue;
    if (!ops->GetPlannerError().empty()) plan.Errors.push_back(ops->GetPlannerError());
    std::map<std::string, double> firstLayer;
    for (int z = 0; z < ops->GetZoneCount(); ++z) {
      CBaseTreatmentZone* zone = ops->GetZoneAt(z);
      ++plan.Zones;
      if (zone->LayerCount > 1) {
        ++plan.Layered;
        const std::string text = zone->GetName();
        EXPECT_NE(text.find(" (Layer " + std::to_string(zone->Layer) + " of " + std::to_string(zone->LayerCount) + ")"),
                  std::string::npos)
            << text;
        // The last layer may be shallower only for a groove; the others split equally.
        const std::string group = std::to_string(zone->GetOperationKind()) + "/" + std::to_string(zone->Tool.Code);
        if (zone->Layer == 1) firstLayer[group] = zone->ZoneHeight;
        else if (zone->GetOperationKind() != mzGroove && firstLayer.count(group) != 0 &&
                 std::fabs(firstLayer[group] - zone->ZoneHeight) > 1e-6)
          plan.LayersEqual = false;
      }
      if (zone->GetOperationKind() == mzVolumeRemoval && zone->IsFinishing()) plan.Finishing.push_back(zone->ZoneHeight);
      if (!zone->HasTool()) continue;
      plan.Tools.insert(zone->Tool.Code);
      (zone->ToolInHolder != 0 ? plan.Held : plan.NotHeld).insert(zone->Tool.Code);
    }
  }
  return plan;
}

void ExpectALayeredPlanWithItsToolsHeld(const TSamplePlan& plan, double allowance, double holderPlaces) {
  EXPECT_TRUE(plan.Errors.empty()) << ::testing::PrintToString(plan.Errors);
  EXPECT_GT(plan.Zones, 100);
  EXPECT_GT(plan.Layered, 0) << "the deep walls and pockets are cut in layers";
  EXPECT_TRUE(plan.LayersEqual);
  // The two large pockets and the eighteen small ones each end in their finishing layer.
  EXPECT_GE(plan.Finishing.size(), 20u);
  for (double height : plan.Finishing) EXPECT_NEAR(height, allowance, 1e-9);
  // The holder keeps the plan's tools up to its places; the sample plan uses fewer tools.
  ASSERT_LE(static_cast<double>(plan.Tools.size()), holderPlaces);
  EXPECT_EQ(plan.Held, plan.Tools);
  EXPECT_TRUE(plan.NotHeld.empty()) << ::testing::PrintToString(plan.NotHeld);
}

}  // namespace

TEST(MillSamplePlanInTheProgram, AnalyzeAndPriceLayerTheSampleAndHoldItsTools) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    const TMillPlanningSteps installed = GetMillPlanningSteps();
    ASSERT_TRUE(installed.ConsolidateTools && installed.LayerZones)
        << "start-up installs the consolidation and layering of each fabricator machine";
    ASSERT_EQ(OpenSampleMilledJob(), "");
    CMill* mill = ShopMill();
    ASSERT_NE(mill, nullptr);
    TRawMaterial* material = mill->GetRawMaterial();
    ASSERT_NE(material, nullptr);
    // The finishing allowance follows the material's hardness: 0.005 in below Brinell 120.
    const double allowance = (material->Hardness >= 120 ? 0.012 : 0.005) * 25.4;
    const double places = mill->GetRealConstant("ToolHolderCapacity");

    const std::vector<std::string> notices = AnalyzeNotices();
    for (const std::string& notice : notices) EXPECT_EQ(notice.find("Error"), std::string::npos) << notice;
    {
      SCOPED_TRACE("Analyze");
      ExpectALayeredPlanWithItsToolsHeld(ReadPlan(), allowance, places);
    }

    // Price plans again on the worker and copies the plan back into the design's lines.
    CMachineDrawingContainer* top = TopView();
    for (int i = 0; i < top->GetRegionCount(mtMill); ++i)
      if (CMillOperationParams* ops = CMillOperationAssigner::OperationsOf(top->GetRegion(mtMill, i))) ops->Reset();
    ASSERT_EQ(ReadPlan().Zones, 0);
    Vellworks->GetJob()->GetPart()->SetAllOutdated(true);
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 120000);
    EXPECT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    {
      SCOPED_TRACE("Price");
      ExpectALayeredPlanWithItsToolsHeld(ReadPlan(), allowance, places);
    }
  });
}
