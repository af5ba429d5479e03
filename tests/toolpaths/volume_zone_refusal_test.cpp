// A volume roughing zone whose toolpath holds no cutting move is refused on its line by the
// assigner, never left to become a pass that changes the tool and cuts nothing; a zone that cuts
// is left alone.
#include <gtest/gtest.h>

#include <string>

#include "toolpaths/support/roughed_pocket.h"
#include "toolpaths/zone_builders.h"

namespace {

using VolumeZoneRefusal = assigner_test::RoughedPocketTest;

TEST_F(VolumeZoneRefusal, AZoneWhoseToolpathCutsNothingIsAnErrorOnItsLine) {
  CMillOperationParams* ops = nullptr;
  ASSERT_NO_FATAL_FAILURE(PlanRoughedPocket({}, ops));

  // The real builders clear the pocket: nothing to report.
  Assigner->ReportVolumeZonesWithoutCuts();
  EXPECT_EQ(std::string(ops->GetPlannerError()), "");
  EXPECT_FALSE(Assigner->FErrorReported);

  // A builder that finds no room for the tool (as the clearing of a ring narrower than it).
  TZoneToolpathBuilders builders = ToolpathZoneBuilders();
  builders.Volume = [](CMachineDrawingContainer*, CDrawingPrim*, CDrawingPrim*, double, double, double, TColorRef,
                       TColorRef, bool, const T2DPoint*, bool, double) -> CGroup* { return nullptr; };
  SetZoneToolpathBuilders(builders);
  Assigner->ReportVolumeZonesWithoutCuts();
  const std::string error = ops->GetPlannerError().c_str();
  EXPECT_NE(error.find("Selected line is too narrow to be machined. Material removal is impossible."),
            std::string::npos)
      << error;
  EXPECT_NE(error.find("finds no room to cut"), std::string::npos) << error;
  EXPECT_TRUE(Assigner->FErrorReported) << "the run builds no sequence";
}

}  // namespace
