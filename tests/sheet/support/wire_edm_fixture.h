// The wire EDM on a plain shop: the beam cutters' fixture with a speeds table of the wire's
// columns (speeds, cost per metre, cost to start a region, smallest hole, by thickness) that the
// test writes, the wire EDM made as the shop makes it, its fabricator machines (type ID 26) and a
// part of tool steel.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sheet/wire_edm.h"
#include "support/beam_fixture.h"

using RunnableWireExpert = CRunnableExpert<CWireEDMExpert>;

// The kind with the runnable expert.
class TestWireEDM : public CWireEDM {
public:
  TestWireEDM(IMachineOwner& owner, std::int32_t mti) : CWireEDM(owner, mti) {
    FExpertClass = [](CMachineTool& machine) { return std::make_unique<RunnableWireExpert>(machine); };
  }
  double StoredCutWidth() const { return FCutWidth; }
};

// The wire's columns: two speeds, three costs per metre, two costs to start a region and two
// smallest holes.
inline const std::vector<std::string> kWireColumns{
    "CUTSPEEDAT_1MM",          "CUTSPEEDAT_50MM",         "COSTOFMAT_1MM",      "CostOfMat_10mm",
    "COSTOFMAT_50MM",          "COSTTOSTARTREGIONAT_1MM", "COSTTOSTARTREGIONAT_50MM",
    "MINHOLEDIAMAT_1MM",       "MINHOLEDIAMAT_5MM"};

// A row of the wire's table: machine, material group, raw material, MaxZ (mm), then the values
// of kWireColumns.
inline std::string WireRow(std::int32_t machine, std::int32_t group, std::int32_t raw, double maxZ,
                           const std::vector<double>& values) {
  std::string row = std::to_string(machine) + ";" + std::to_string(group) + ";" + std::to_string(raw) + ";" +
                    std::to_string(maxZ) + ";0;0";
  for (double v : values) row += ";" + std::to_string(v);
  return row;
}

class WireEDMTest : public BeamTest {
protected:
  WireEDMTest() {
    material.Code = 91;
    material.GroupCode = 6;
    material.Name = "Tool steel D2";
    material.Density = 0.278;
    owner.Shaped.RawMaterialCode = 91;
    SetThickness(2.0);
  }

  // A fabricator wire EDM (type ID 26) with a slew of 1.5 m/min, a tolerance of 0.005 mm, a
  // finish of 32 microinches and the given further properties.
  PlainRecord& AddWireMachine(std::int32_t id, std::map<int, double> more = {}) {
    if (more.count(38) == 0) more[38] = SlewIpm(1.5);
    if (more.count(11) == 0) more[11] = 0.005;
    if (more.count(34) == 0) more[34] = 32;
    return owner.Fabricators.Add(26, id, more);
  }
  // The table of the rows written, then the wire EDM made anew on it (after the beam cutters).
  void UseWireRows(const std::vector<std::string>& rows, const std::vector<std::string>& columns = kWireColumns) {
    UseTables(SpeedsTableText("WireEdmSpeedTable", columns, rows));
    wire = NewMachine<TestWireEDM>(owner, 26);
    wireConstants = Constants.back();
    owner.Shop[mtWireEDM] = wire.get();
    works.Machines[mtWireEDM] = wire.get();
  }
  RunnableWireExpert& WireExpert() {
    auto* expert = dynamic_cast<RunnableWireExpert*>(wire->GetExpert());
    expert->UseDesign();
    return *expert;
  }

  std::unique_ptr<TestWireEDM> wire;
  PlainConstants* wireConstants = nullptr;
};
