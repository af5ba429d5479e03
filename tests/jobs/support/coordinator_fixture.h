// Fabricators and machines for the coordinator's windows: lasers (machine-type ID 8) at two
// active fabricators with machine IDs that contain each other (12 and 112), a mill at the
// first, and anodizing offered by both and by an inactive fabricator (whose machines the price
// file leaves out). The part uses the laser unless a test says more.
#pragma once

#include "jobs/support/records_fixture.h"

namespace works_test {

class CoordinatorRecordsTest : public RecordsTest {
protected:
  CoordinatorRecordsTest() {
    Offers = {{101, 31}, {102, 31}, {103, 31}};
    LoadFabricators(fab_test::PriceText()
                        .Fabricator(101, 3)
                        .Fabricator(102, 1)
                        .Fabricator(103, 4)
                        .Machine(5, 8, 101, {{3, "5"}})
                        .Machine(9, 8, 103, {{3, "5"}})
                        .Machine(12, 8, 101, {{3, "5"}})
                        .Machine(112, 8, 103, {{3, "5"}})
                        .Machine(7, 1, 101, {{3, "5"}}),
                    "[Fabricators]\nStructure=FabricatorsCount;Names;ID\n"
                    "1=1;Lakeshore Precision;101\n"
                    "2=2;Gone Tooling;102\n"
                    "3=3;Deccan Engineering;103\n");
    UseMachines({mtLaserCutter});
  }
  // The anodizing process, used by the part after the laser.
  TManufacturingProcess* UseAnodizing() {
    EXPECT_TRUE(Part().GetProcesses().AddFinishingProcess(31));
    std::vector<TManufacturingProcess*> processes;
    Part().GetProcesses().GetProcessesForPricing(processes);
    return processes.back();
  }
  TManufacturingProcess* LaserProcess() {
    std::vector<TManufacturingProcess*> processes;
    Part().GetProcesses().GetProcessesForPricing(processes);
    for (TManufacturingProcess* process : processes)
      if (process->MT == &Laser()) return process;
    ADD_FAILURE() << "the part prices no laser";
    return nullptr;
  }
  CSingleFabRecord* Record(const AnsiString& text) {
    CSingleFabRecord* record = Records().FindSFRByMachineText(text);
    EXPECT_NE(record, nullptr) << text;
    return record;
  }
};

}  // namespace works_test
