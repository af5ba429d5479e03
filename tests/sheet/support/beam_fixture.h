// The beam cutters on a plain shop: a price-file store holding the speeds tables the test writes,
// the laser and the water jet made as the shop makes them, their fabricator machines with the
// slew speed, tolerance, edge finish and pierce and turn times, and a part material and thickness.
// The laser's lines are drawn with the sheet fixture's helpers.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drawing/bend_tap_services.h"
#include "experts/expert_checks.h"
#include "foundation/crypt_ini.h"
#include "foundation/price_file_fixture.h"
#include "foundation/units.h"
#include "sheet/beam_cutter.h"
#include "sheet/beam_cutter_expert.h"
#include "sheet/laser_water_jet.h"
#include "support/runnable_expert.h"
#include "support/sheet_fixture.h"

// A speeds table as the price file writes it: the named columns, then one row per entry.
inline std::string SpeedsTableText(const std::string& name, const std::vector<std::string>& speedColumns,
                                   const std::vector<std::string>& rows) {
  std::string text = "[" + name + "]\nStructure=" + name + "Count;Names;MachineID;MaterialGroup;RawMaterialID;MaxZ;MinCutWidth;CutWidthFactor";
  for (const std::string& column : speedColumns) text += ";" + column;
  text += "\n" + name + "Count=" + std::to_string(rows.size()) + "\nMaxIdent=" + std::to_string(rows.size()) +
          "\nMaxCode=" + std::to_string(rows.size()) + "\n";
  for (std::size_t i = 0; i < rows.size(); ++i)
    text += std::to_string(i + 1) + "=" + std::to_string(i + 1) + ";row " + std::to_string(i + 1) + ";" + rows[i] + "\n";
  return text + "\n";
}

using RunnableBeamExpert = CRunnableExpert<CBeamCutterExpert>;

// The kinds with the runnable expert.
class TestLaser : public CLaserCutter {
public:
  TestLaser(IMachineOwner& owner, std::int32_t mti) : CLaserCutter(owner, mti) {
    FExpertClass = [](CMachineTool& machine) { return std::make_unique<RunnableBeamExpert>(machine); };
  }
  double StoredCutWidth() const { return FCutWidth; }
};
class TestWaterJet : public CWaterJet {
public:
  TestWaterJet(IMachineOwner& owner, std::int32_t mti) : CWaterJet(owner, mti) {
    FExpertClass = [](CMachineTool& machine) { return std::make_unique<RunnableBeamExpert>(machine); };
  }
};

// A tapper that taps the circles it is given.
class PlainTapper : public ITapCircleQuery {
public:
  CMachineDrawingPrim* GetTapCircle(CMachineDrawingPrim* hole) override {
    for (CMachineDrawingPrim* tapped : Tapped)
      if (tapped == hole) return hole;
    return nullptr;
  }
  std::vector<CMachineDrawingPrim*> Tapped;
};

class ScopedTapper {
public:
  explicit ScopedTapper(ITapCircleQuery* query) : previous_(SetTapCircleQuery(query)) {}
  ~ScopedTapper() { SetTapCircleQuery(previous_); }
  ScopedTapper(const ScopedTapper&) = delete;
  ScopedTapper& operator=(const ScopedTapper&) = delete;

private:
  ITapCircleQuery* previous_;
};

// The machine bound to a record of the fabricator machine while the object lives.
class PricingBinding {
public:
  PricingBinding(CMachineTool& machine, IMachineProperties* properties) : machine_(machine), record(properties, &machine) {
    machine.SetSFR(&record);
  }
  ~PricingBinding() { machine_.SetSFR(nullptr); }
  PricingBinding(const PricingBinding&) = delete;
  PricingBinding& operator=(const PricingBinding&) = delete;

private:
  CMachineTool& machine_;

public:
  PlainSingleFabRecord record;
};

// Metres per minute as a fabricator machine's slew speed (inches per minute).
inline double SlewIpm(double metresPerMinute) { return metresPerMinute * 1000.0 / 25.4; }

class BeamTest : public SheetTest {
protected:
  BeamTest() {
    owner.PriceStore = &store;
    material.Code = 3;
    material.GroupCode = 3;
    material.Name = "Cast acrylic";
    material.Density = 0.043;
    owner.RawMaterial = &material;
    owner.Shaped.FRawMaterial = &material;
    owner.Shaped.RawMaterialCode = 3;
    owner.Shaped.ShapeKind = 2;
    SetThickness(2.0);
  }
  ~BeamTest() override { store.DiscardChanges(); }

  void SetThickness(double mm) {
    owner.Thickness = mm;
    owner.Shaped.Thickness = mm;
    job.Part.Thickness = mm;
  }
  // The store's text, then the kinds made anew on it.
  void UseTables(const std::string& text) {
    store.SetText(text);
    MakeMachines();
  }
  void MakeMachines() {
    laser = NewMachine<TestLaser>(owner, 8);
    laserConstants = Constants.back();
    water = NewMachine<TestWaterJet>(owner, 25);
    waterConstants = Constants.back();
    owner.Shop[mtLaserCutter] = laser.get();
    owner.Shop[mtWaterJet] = water.get();
    works.Machines[mtLaserCutter] = laser.get();
    works.Machines[mtWaterJet] = water.get();
  }
  // A fabricator laser (type ID 8) or water jet (25) with its slew (m/min) and the given
  // further properties.
  PlainRecord& AddFabricatorMachine(std::int32_t mti, std::int32_t id, double slewMetresPerMinute,
                                    std::map<int, double> more = {}) {
    more[38] = SlewIpm(slewMetresPerMinute);
    if (more.count(11) == 0) more[11] = 0.1;
    if (more.count(34) == 0) more[34] = 125;
    return owner.Fabricators.Add(mti, id, more);
  }
  RunnableBeamExpert& ExpertOf(CBeamCutter& machine) {
    auto* expert = dynamic_cast<RunnableBeamExpert*>(machine.GetExpert());
    expert->UseDesign();
    return *expert;
  }

  price_test::TempFolder dir;
  TCryptIniFile store{dir.File("zov.dat"), false, price_test::SampleKeys()};
  TRawMaterial material;
  std::unique_ptr<TestLaser> laser;
  std::unique_ptr<TestWaterJet> water;
  PlainConstants* laserConstants = nullptr;
  PlainConstants* waterConstants = nullptr;
};
