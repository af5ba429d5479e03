// The CNC turret punch on the plain shop of the sheet tests: a price-file store holding the tool
// table the test writes, the punch made as the shop makes it (code 16, machine-type ID 23), a
// turret fabricator machine with its press, hit time and punchable sizes, aluminium of 30 ksi
// shear strength 2 mm thick, and helpers that draw the punch's outlines, holes and arcs.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/crypt_ini.h"
#include "foundation/price_file_fixture.h"
#include "foundation/units.h"
#include "sheet/cnc_punch.h"
#include "sheet/cnc_punch_expert.h"
#include "support/beam_fixture.h"
#include "support/runnable_expert.h"
#include "support/sheet_fixture.h"

inline constexpr std::uint8_t kCNCPunchLine = mtCNCPunch;
inline constexpr std::int32_t kCNCPunchMTI = 23;

// A tool table as the price file writes it: one "type;X;Y" per row (inches).
inline std::string PunchToolsTableText(const std::vector<std::string>& rows) {
  std::string text = "[CNCPunchToolsTable]\nStructure=CNCPunchToolsTableCount;Names;Type;X;Y\nCNCPunchToolsTableCount=" +
                     std::to_string(rows.size()) + "\nMaxIdent=" + std::to_string(rows.size()) +
                     "\nMaxCode=" + std::to_string(rows.size()) + "\n";
  for (std::size_t i = 0; i < rows.size(); ++i)
    text += std::to_string(i + 1) + "=" + std::to_string(i + 1) + ";tool " + std::to_string(i + 1) + ";" + rows[i] + "\n";
  return text + "\n";
}

using RunnableCNCPunchExpert = CRunnableExpert<CCNCPunchExpert>;

// The punch with the runnable expert.
class TestCNCPunch : public CCNCPunch {
public:
  TestCNCPunch(IMachineOwner& owner, std::int32_t mti) : CCNCPunch(owner, mti) {
    FExpertClass = [](CMachineTool& machine) { return std::make_unique<RunnableCNCPunchExpert>(machine); };
  }
};

class CNCPunchTest : public SheetTest {
protected:
  CNCPunchTest() {
    owner.PriceStore = &store;
    aluminium.Code = 1;
    aluminium.GroupCode = 1;
    aluminium.Class = 1;
    aluminium.Name = "Aluminium 6061-T6";
    aluminium.Density = 0.0975;
    aluminium.ShearStrength = 30.0;
    owner.RawMaterial = &aluminium;
    owner.Shaped.FRawMaterial = &aluminium;
    owner.Shaped.RawMaterialCode = 1;
    owner.Shaped.ShapeKind = 2;
    SetThickness(2.0);
    works.Current = kCNCPunchLine;
  }
  ~CNCPunchTest() override { store.DiscardChanges(); }

  void SetThickness(double mm) {
    owner.Thickness = mm;
    owner.Shaped.Thickness = mm;
    job.Part.Thickness = mm;
  }
  // The turret of fabricator machine 22: 20 tons, 0.5 s a hit, metals only, 0.8 mm radius and
  // 1.6 mm straight at the least; the further properties override.
  PlainRecord& AddTurret(std::int32_t id = 22, std::map<int, double> more = {}) {
    std::map<int, double> properties{{7, 0.5}, {10, 6.35}, {11, 0.1}, {17, 30}, {19, 85},
                                     {21, 8},  {31, 20},   {36, 0.5}, {48, 0},  {49, 0.8},
                                     {50, 1.6}};
    for (const auto& [k, v] : more) properties[k] = v;
    return owner.Fabricators.Add(kCNCPunchMTI, id, properties);
  }
  // The store's tool table, then the punch made anew on it.
  void UseTools(const std::vector<std::string>& rows) {
    store.SetText(PunchToolsTableText(rows));
    MakePunch();
  }
  void MakePunch() {
    punch = NewMachine<TestCNCPunch>(owner, kCNCPunchMTI);
    punchConstants = Constants.back();
    owner.Shop[mtCNCPunch] = punch.get();
    works.Machines[mtCNCPunch] = punch.get();
  }
  RunnableCNCPunchExpert& Expert() {
    auto* expert = dynamic_cast<RunnableCNCPunchExpert*>(punch->GetExpert());
    expert->UseDesign();
    return *expert;
  }

  CGroup* Plate(double width, double height) { return Rectangle(0, 0, width, height, kThroughCut, kCNCPunchLine); }
  CCircle* Hole(double x, double y, double r) { return Circle(x, y, r, kThroughCut, kCNCPunchLine); }
  CGroup* Cutout(double x0, double y0, double x1, double y1) {
    return Rectangle(x0, y0, x1, y1, kThroughCut, kCNCPunchLine);
  }

  price_test::TempFolder dir;
  TCryptIniFile store{dir.File("zov.dat"), false, price_test::SampleKeys()};
  TRawMaterial aluminium;
  std::unique_ptr<TestCNCPunch> punch;
  PlainConstants* punchConstants = nullptr;
};
