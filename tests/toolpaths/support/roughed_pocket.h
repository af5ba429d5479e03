// The assigner with the toolpath builders start-up installs, planning the roughing of one pocket:
// 40 x 40 mm and 10 deep in a block of 100 x 100 standing 20 high, under a 6 mm roughing mill.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "millops/support/assigner_fixture.h"
#include "toolpaths/zone_builders.h"

namespace assigner_test {

class RoughedPocketTest : public AssignerTest {
protected:
  RoughedPocketTest() { previousBuilders_ = SetZoneToolpathBuilders(ToolpathZoneBuilders()); }
  ~RoughedPocketTest() override { SetZoneToolpathBuilders(std::move(previousBuilders_)); }

  // The roughing mill (code 1) and the other tools loaded, the block and its pocket drawn and the
  // pocket's volume zones built: one, with a tool. The pocket's operations in ops.
  void PlanRoughedPocket(const std::vector<ToolRow>& others, CMillOperationParams*& ops) {
    ToolRow roughing = Tool(1, 6);
    roughing.SubType = "R";
    std::vector<ToolRow> tools{roughing};
    tools.insert(tools.end(), others.begin(), others.end());
    Load(tools);
    Block(0, 0, 100, 100, 20);
    CGroup* pocket = Block(20, 20, 60, 60, 10);
    Assigner->FPartOuterRegion = Assigner->FindViewOuterRegion();
    Assigner->FMaxLineHeight = Top()->GetMaxLineHeight(kMill, true);
    ASSERT_TRUE(Assigner->BuildVolumeRemovalZones());
    ops = Ops(pocket);
    ASSERT_EQ(ops->GetZoneCount(), 1);
    ASSERT_TRUE(ops->GetZoneAt(0)->HasTool());
  }

private:
  TZoneToolpathBuilders previousBuilders_;
};

}  // namespace assigner_test
