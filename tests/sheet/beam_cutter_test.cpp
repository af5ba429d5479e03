// The beam cutters' cutting data: the speed interpolated between the thickness columns of the
// speeds table (checked against numpy.interp), clamped to the fastest slew; per machine or not;
// the cut width and the smallest radius; the materials a beam cuts; a damaged table as the price
// file's error; the laser's stock margins; the stock chooser; and the kinds as the start-up
// registers them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "common/python_output.h"
#include "drawing/component_stream.h"
#include "foundation/data_table.h"
#include "machines/machine_properties.h"
#include "machines/material_shape.h"
#include "sheet/beam_cutter_price_calc.h"
#include "support/beam_fixture.h"

namespace {

// The middle heading is in mixed case on purpose: columns must be found whatever their case, and
// the name kept as the table writes it.
const std::vector<std::string> kColumns136{"CUTSPEEDAT_1MM", "CutSpeedAt_3mm", "CUTSPEEDAT_6MM"};

class BeamCutterTest : public BeamTest {};

TEST_F(BeamCutterTest, TheSpeedIsInterpolatedBetweenTheThicknessColumnsAndClampedAsNumpyDoes) {
  AddFabricatorMachine(8, 12, 60.0);
  UseTables(SpeedsTableText("CNCLaserSpeedTable", kColumns136, {"12;3;0;10;0.2;0.05;10;4;2"}));
  ASSERT_EQ(laser->GetSpeedColumns().size(), 3u);
  EXPECT_EQ(laser->GetSpeedColumns()[1].Thickness, 3);
  EXPECT_EQ(laser->GetSpeedColumns()[1].Name, "CutSpeedAt_3mm");

  // Covers both sides of the range, the three nodes themselves and a point inside each interval.
  // At 4.5 mm, for example, the speed is halfway between 4 and 2, so 3.
  const std::vector<double> thicknesses{0.5, 1.0, 2.0, 3.0, 4.5, 6.0, 8.0};
  // The stream writes six significant digits by default. The speeds here, 10, 7, 4, 3 and 2,
  // survive that exactly, which the 1e-9 comparison below needs. A new thickness with a longer
  // result would need more precision.
  std::ostringstream ours;
  for (double t : thicknesses)
    ours << laser->GetCuttingSpeed(3, 3, false, nullptr, "Cast acrylic", t) << "\n";
  EXPECT_NEAR(laser->GetCuttingSpeed(3, 3, false, nullptr, "", 2.0), 7.0, 1e-12);
  EXPECT_NEAR(laser->GetCuttingSpeed(3, 3, false, nullptr, "", 0.5), 10.0, 1e-12);
  EXPECT_NEAR(laser->GetCuttingSpeed(3, 3, false, nullptr, "", 8.0), 2.0, 1e-12);

  // numpy's own interpolation over the same nodes.
  const std::string script = dir.File("interp.py");
  // The unnamed stream is destroyed at the end of the statement, so the script is closed and
  // complete before Python runs it. Its nodes and speeds repeat the table row above and must
  // change with it.
  std::ofstream(script) << "import sys, numpy\n"
                           "xs = [float(v) for v in sys.argv[1].split(',')]\n"
                           "for v in numpy.interp(xs, [1, 3, 6], [10, 4, 2]): print(repr(float(v)))\n";
  std::string theirs;
  std::string list;
  for (double t : thicknesses) list += (list.empty() ? "" : ",") + std::to_string(t);
  // The list travels as one comma-separated argument. A failed run ends the test here, before
  // empty output could be compared.
  ASSERT_EQ(RunPythonForOutput(script, list, theirs), 0);
  std::istringstream a(ours.str()), b(theirs);
  // Both outputs hold one number per line in the order of thicknesses, so values are paired by
  // position.
  for (double t : thicknesses) {
    double mine = 0, numpy = 0;
    a >> mine;
    b >> numpy;
    EXPECT_NEAR(mine, numpy, 1e-9) << "at " << t << " mm";
  }
}

TEST_F(BeamCutterTest, TheSpeedIsHeldToTheFastestSlewAndTakenPerMachineOrFromTheFirstRow) {
  AddFabricatorMachine(8, 12, 5.0);
  UseTables(SpeedsTableText("CNCLaserSpeedTable", kColumns136, {"12;3;0;10;0.2;0.05;10;4;2"}));
  // The table gives 10 m/min here but the only machine slews at 5, so 5 is the result. The 4 m/min
  // at 3 mm lies below that limit and passes unchanged.
  EXPECT_NEAR(laser->GetCuttingSpeed(3, 3, false, nullptr, "", 0.5), 5.0, 1e-9);
  EXPECT_NEAR(laser->GetCuttingSpeed(3, 3, false, nullptr, "", 3.0), 4.0, 1e-9);
  // A material without a row: no speed.
  EXPECT_EQ(laser->GetCuttingSpeed(9, 9, false, nullptr, "", 3.0), 0.0);

  // Two machines with speeds 3 and 4 for the material, none bound.
  owner.Fabricators.ByMTI.clear();
  // The old machine with its slew of 5 is gone, and 60 m/min is far above both speeds, so the
  // limit plays no part in what follows.
  AddFabricatorMachine(8, 12, 60.0);
  AddFabricatorMachine(8, 21, 60.0);
  UseTables(SpeedsTableText("CNCLaserSpeedTable", kColumns136,
                            {"12;3;0;10;0.2;0.05;3;3;3", "21;3;0;10;0.2;0.05;4;4;4"}));
  // With the flag set the second machine's 4 is found. Without it, the next line gets the 3 of the
  // table's first row.
  EXPECT_NEAR(laser->GetCuttingSpeed(3, 3, true, nullptr, "", 2.0), 4.0, 1e-12);
  EXPECT_NEAR(laser->GetCuttingSpeed(3, 3, false, nullptr, "", 2.0), 3.0, 1e-12);
  // A row of the raw material's code matches as well as one of its group.
  UseTables(SpeedsTableText("CNCLaserSpeedTable", kColumns136, {"21;0;3;10;0.2;0.05;6;6;6"}));
  // The row has 0 as its group and 3 as its material code. Group 7 matches nothing, so the code
  // alone finds it.
  EXPECT_NEAR(laser->GetCuttingSpeed(7, 3, true, nullptr, "", 2.0), 6.0, 1e-12);

  // The explanation names the nodes and the speed found.
  AnsiString report;
  laser->GetCuttingSpeed(7, 3, true, &report, "Cast acrylic", 2.0);
  EXPECT_NE(report.find("Cutting speeds for this material (Cast acrylic):\r\n"), AnsiString::npos) << report;
  // All three nodes hold 6, so this text shows that a node is reported with its speed but not
  // which one.
  EXPECT_NE(report.find("thickness = 6.00 m/min, "), AnsiString::npos) << report;
  EXPECT_NE(report.find("Cutting speed for actual material thickness:   "), AnsiString::npos) << report;
}

TEST_F(BeamCutterTest, TheCutWidthGrowsWithTheThicknessAndNeverFallsBelowTheBeam) {
  AddFabricatorMachine(8, 12, 60.0);
  UseTables(SpeedsTableText("CNCLaserSpeedTable", kColumns136, {"12;3;0;10;0.2;0.05;10;4;2"}));
  SetThickness(2.0);
  // The constant is in inches, so 0.25 mm is divided by 25.4.
  laserConstants->Defaults["BeamDiameter"] = 0.25 / 25.4;
  // The table gives 2 x 0.05 + 0.2 = 0.3 mm, wider than the 0.25 mm beam. With a 0.5 mm beam the
  // beam becomes the floor.
  EXPECT_NEAR(laser->GetCutWidth(), 0.3, 1e-12);
  EXPECT_NEAR(laser->GetMinRadius(), 1.0, 1e-12);  // the larger of t / 2 and 0.65 x width
  laserConstants->Defaults["BeamDiameter"] = 0.5 / 25.4;
  EXPECT_NEAR(laser->GetCutWidth(), 0.5, 1e-12);
  SetThickness(0.5);
  // At 0.5 mm thickness half the thickness is 0.25, less than 0.65 x 0.5 = 0.325, so the width now
  // decides the radius.
  EXPECT_NEAR(laser->GetMinRadius(), 0.65 * 0.5, 1e-12);
  EXPECT_NEAR(laser->GetBoundingRegionThinLimit(), 2 * 0.65 * 0.5, 1e-12);
  // Tolerance 0.1 mm (property 11) on top of the width.
  EXPECT_NEAR(laser->GetMinInnerRegionDistance(), 0.6, 1e-12);
  // 1.5 times the width is 0.75 and twice the radius 0.65. The larger plus the 0.1 mm tolerance
  // gives 0.85.
  EXPECT_NEAR(laser->GetInnerRegionThinLimit(), std::max(0.5 * 1.5, 2 * 0.325) + 0.1, 1e-12);

  // No material: 0.06 inch, and the stored width is cleared when the material goes.
  owner.RawMaterial = nullptr;
  EXPECT_NEAR(laser->GetCutWidth(), 1.524, 1e-12);
  // Without this reset a width worked out for the old material could still be stored when a new
  // one arrives.
  laser->MaterialChanged();
  EXPECT_EQ(laser->StoredCutWidth(), 0.0);
}

TEST_F(BeamCutterTest, AMachineWithoutARowTakesTheStartingCutWidthNotTheMachineBeforeIt) {
  AddFabricatorMachine(8, 12, 60.0);
  AddFabricatorMachine(8, 21, 60.0);
  AddFabricatorMachine(8, 43, 60.0);
  // Machine 21, the one without a row, stands between two that have one. Its result can then be
  // told from a value carried over from 12 or borrowed from 43.
  UseTables(SpeedsTableText("CNCLaserSpeedTable", kColumns136,
                            {"12;3;0;10;1.0;0.5;10;4;2", "43;3;0;10;0.1;0.01;10;4;2"}));
  SetThickness(2.0);
  // 12: 2 x 0.5 + 1 = 2; 21 has no row: 2 x 0.07 + 0.3 = 0.44, not 12's 2 again; 43: 0.12.
  AnsiString report;
  // No machine is bound here, and 12's width comes back, the widest of the three.
  EXPECT_NEAR(laser->ComputeCutWidth(&report), 2.0, 1e-12);
  EXPECT_NE(report.find("Cutting width for actual material of actual thickness:\r\n 'Cast acrylic' @ "), AnsiString::npos)
      << report;
  // Index 1 is the second record added, machine 21.
  PlainRecord* second = owner.Fabricators.ByMTI[8][1].get();
  PricingBinding bind(*laser, second);
  EXPECT_NEAR(laser->GetCutWidth(), 0.44, 1e-12);
}

TEST_F(BeamCutterTest, ABeamCutsTheMaterialsItsTableNamesButNoneNamedLeadOrTin) {
  AddFabricatorMachine(8, 12, 60.0);
  UseTables(SpeedsTableText("CNCLaserSpeedTable", kColumns136, {"12;3;0;10;0.2;0.05;10;4;2"}));
  struct Case {
    const char* Name;
    std::int32_t Group;
    bool Cut;
  } cases[] = {
      {"Cast acrylic", 3, true},     {"Cast acrylic", 4, false},  {"Lead sheet", 3, false},
      {"Sheet, Tin", 3, false},      {"Tinted acrylic", 3, true}, {"Leaded glass", 3, true},
      {"Unleaded lead-free", 3, true},
  };
  for (const Case& c : cases) {
    TRawMaterial m;
    // No row carries code 50, so a match can come only through the group.
    m.Code = 50;
    m.GroupCode = c.Group;
    m.Name = c.Name;
    EXPECT_EQ(laser->IsRawMaterialAppropriate(&m), c.Cut) << c.Name;
  }
  // The bound machine's own rows decide where it is bound.
  TRawMaterial acrylic = material;
  // The table has no row for code 99. While this record is bound the acrylic is unavailable, and
  // it is available again once the inner scope ends the binding.
  PlainRecord other(99, {{38, SlewIpm(60)}});
  {
    PricingBinding bind(*laser, &other);
    EXPECT_FALSE(laser->IsRawMaterialAvailable(&acrylic));
  }
  EXPECT_TRUE(laser->IsRawMaterialAvailable(&acrylic));
}

TEST_F(BeamCutterTest, AnUnusableSpeedsTableIsThePriceFilesErrorWhenTheSpeedsAreAsked) {
  AddFabricatorMachine(8, 12, 60.0);
  std::vector<std::string> fifteen;
  // Fifteen well-formed headings, each with a speed in the row, so that their number is the only
  // thing wrong.
  for (int i = 1; i <= 15; ++i) fifteen.push_back("CUTSPEEDAT_" + std::to_string(i) + "MM");
  std::string fifteenValues = "12;3;0;10;0.2;0.05";
  for (int i = 1; i <= 15; ++i) fifteenValues += ";1";
  struct Case {
    const char* Name;
    std::string Table;
    const char* Text;
  } cases[] = {
      {"one column", SpeedsTableText("CNCLaserSpeedTable", {"CUTSPEEDAT_1MM"}, {"12;3;0;10;0.2;0.05;10"}), "has 1 cutting-speed"},
      {"fifteen columns", SpeedsTableText("CNCLaserSpeedTable", fifteen, {fifteenValues}), "has 15 cutting-speed"},
      {"no MM", SpeedsTableText("CNCLaserSpeedTable", {"CUTSPEEDAT_1MM", "CUTSPEEDAT_3"}, {"12;3;0;10;0.2;0.05;10;4"}),
       "\"CUTSPEEDAT_3\""},
  };
  for (const Case& c : cases) {
    // Loading a damaged table must not throw, since the machines are made at this point. The error
    // waits until a speed is asked for.
    UseTables(c.Table);  // the kinds are made all the same
    ASSERT_NE(laser, nullptr) << c.Name;
    try {
      laser->GetCuttingSpeed(3, 3, false, nullptr, "", 2.0);
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const EDataInvalid& e) {
      // The message has to name the cause, either the number of columns found or the heading that
      // cannot be read.
      EXPECT_NE(AnsiString(e.what()).find(c.Text), AnsiString::npos) << c.Name << ": " << e.what();
    }
  }
  // The water jet's table is not in this price file: it cuts nothing, and that is no error.
  EXPECT_EQ(water->GetCuttingSpeed(3, 3, false, nullptr, "", 2.0), 0.0);
}

TEST_F(BeamCutterTest, TheLaserAddsItsCornerLoopToTheStockAndTheWaterJetNothing) {
  AddFabricatorMachine(8, 12, 60.0);
  AddFabricatorMachine(25, 23, 30.0);
  // A cut width of 0.01 inch at any thickness.
  UseTables(SpeedsTableText("CNCLaserSpeedTable", kColumns136, {"12;3;0;10;0.254;0;10;4;2"}) +
            SpeedsTableText("WaterjetSpeedsTable", kColumns136, {"23;3;0;100;0.254;0;3;2;1"}));
  // In inches, like the stock sizes checked below.
  laserConstants->Defaults["AngleLoopExpand"] = 0.05;
  Rectangle(0, 0, 4 * 25.4, 2 * 25.4, kThroughCut, mtLaserCutter);
  CMaterialShape stock;
  laser->GetStockShape(stock);
  // 4 inches, a cut width of 0.01 on each side and the 0.05 loop allowance give 4.07. The other
  // side goes from 2 to 2.07 in the same way.
  EXPECT_NEAR(stock.X, 4.07, 1e-6);
  EXPECT_NEAR(stock.Y, 2.07, 1e-6);
  Rectangle(0, 0, 4 * 25.4, 2 * 25.4, kThroughCut, mtWaterJet);
  // The same shape object is filled again and must be overwritten, not enlarged: 4.02 is less than
  // the laser's 4.07. The laser's rectangle is still in the drawing and does not count for the
  // jet.
  water->GetStockShape(stock);
  EXPECT_NEAR(stock.X, 4.02, 1e-6);
  EXPECT_NEAR(stock.Y, 2.02, 1e-6);
}

TEST_F(BeamCutterTest, TheChooserTakesASheetThatHoldsAPartAtACuttableThickness) {
  AddFabricatorMachine(8, 12, 60.0);
  UseTables(SpeedsTableText("CNCLaserSpeedTable", kColumns136, {"12;3;0;10;0.2;0.05;10;4;2"}));
  // The part is 10 x 5 inches and the first stock 5 x 10, so it fits only when turned. That stock
  // has exactly the part's size, so no margin is asked for, while 9.9 inches is already too short.
  Rectangle(0, 0, 10 * 25.4, 5 * 25.4, kThroughCut, mtLaserCutter);
  CShapeChooser* chooser = laser->GetShapeChooser();
  ASSERT_NE(dynamic_cast<CBeamCutterShapeChooser*>(chooser), nullptr);
  struct Case {
    const char* Name;
    double WidthInch, LengthInch, Thickness;
    std::uint8_t Kind;
    std::uint8_t Expected;
  } cases[] = {
      {"turned either way", 5, 10, 3, 2, kStockAcceptable},
      {"a whole sheet", 48, 96, 3, 1, kStockAcceptable},
      {"too short", 5, 9.9, 3, 2, kStockNotAcceptable},
      {"thicker than MaxZ", 5, 10, 12, 2, kStockNotAcceptable},
      {"a bar is no sheet", 5, 10, 3, 3, kStockNotAcceptable},
  };
  for (const Case& c : cases) {
    // Each case starts from a copy of the owner's stock, so its material is one the table speeds
    // and only the size, thickness or kind can cause a refusal.
    TShapedMaterial stock = owner.Shaped;
    stock.Width = c.WidthInch * 25.4;
    stock.Length = c.LengthInch * 25.4;
    stock.Thickness = c.Thickness;
    stock.ShapeKind = c.Kind;
    EXPECT_EQ(chooser->CheckShapedMaterial(stock), c.Expected) << c.Name;
  }
  // A material the table does not speed is refused as stock too.
  TRawMaterial wood;
  wood.Code = 4;
  wood.GroupCode = 4;
  TShapedMaterial plank = owner.Shaped;
  plank.FRawMaterial = &wood;
  // 200 x 300 mm would hold the 254 x 127 mm part when turned, so the refusal does not come from
  // the size.
  plank.Width = 200;
  plank.Length = 300;
  EXPECT_EQ(chooser->CheckShapedMaterial(plank), kStockNotAcceptable);
}

TEST_F(BeamCutterTest, TheStartUpRegistersTheLaserAndTheWaterJetWithTheirLinesParameters) {
  // Both kinds are removed first, so the machines made below can come only from
  // RegisterSheetMachineKinds and not from an earlier registration.
  UnregisterMachineKind(mtLaserCutter);
  UnregisterMachineKind(mtWaterJet);
  RegisterSheetMachineKinds();
  EXPECT_TRUE(IsComponentClassRegistered("CLCMParams"));
  struct Case {
    TMachineToolTypes Code;
    std::int32_t MTI;
    const char* Name;
    const char* Section;
    const char* Substitutes;
    const char* Process;
    // Red is in the lowest byte, then green, then blue. 128u is a dark red, and the water jet's
    // value is red 153, green 204, blue 187.
    TColorRef Colour;
  } cases[] = {
      {mtLaserCutter, 8, "Laser Cut", "LASER_TABLE", "Wire EDM, CNC Punch, Water Jet, Punch Fixed", "Laser cutting",
       128u},
      {mtWaterJet, 25, "Water Jet", "WATERJET_TABLE", "Wire EDM", "Water Jet", 153u | 204u << 8 | 187u << 16},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CMachineTool> made = CreateMachineOfType(c.Code, owner);
    auto* machine = dynamic_cast<CBeamCutter*>(made.get());
    // Asserted rather than expected, because the lines below use the pointer.
    ASSERT_NE(machine, nullptr) << c.Name;
    EXPECT_EQ(machine->GetMTT(), c.Code);
    EXPECT_EQ(machine->GetMTI(), c.MTI);
    EXPECT_EQ(machine->GetName(), c.Name);
    EXPECT_EQ(machine->FConstantsSection, c.Section);
    EXPECT_EQ(machine->GetSubstituteMachinesText(), c.Substitutes);
    EXPECT_EQ(machine->GetProcessName(), c.Process);
    EXPECT_TRUE(machine->VisibleInUI);
    EXPECT_EQ(owner.Colours.GetColor(c.Name), c.Colour) << c.Name;
    EXPECT_NE(dynamic_cast<CBeamCutterExpert*>(machine->GetExpert()), nullptr);
    EXPECT_NE(dynamic_cast<CBeamCutterPriceCalc*>(machine->GetPriceCalculator()), nullptr);
    EXPECT_NE(dynamic_cast<CBeamCutterShapeChooser*>(machine->GetShapeChooser()), nullptr);
    // Line parameters come from the machine, so a new line on either kind must get the beam
    // cutters' own class.
    std::unique_ptr<CMachineParams> params = machine->CreateLineParams();
    EXPECT_NE(dynamic_cast<CLCMParams*>(params.get()), nullptr);
    // The constants the kinds read are registered, "RegionEntryLength" among them.
    EXPECT_EQ(Constants.back()->Defaults.count("RegionEntryLength"), 1u);
    EXPECT_EQ(Constants.back()->Defaults.count("BeamDiameter"), 1u);
    // Only the laser registers the corner loop constant, in keeping with the stock test, where the
    // water jet adds no loop. Constants.back() is taken to belong to the machine just made, so
    // nothing else may add a set in between.
    EXPECT_EQ(Constants.back()->Defaults.count("AngleLoopExpand"), c.Code == mtLaserCutter ? 1u : 0u);
    std::vector<TTechFieldDef> fields;
    machine->GetTechFields(fields);
    // This guards the index below: size() is unsigned, and subtracting 2 from a smaller size would
    // wrap to a huge number.
    ASSERT_GE(fields.size(), 2u);
    // The pierce and turn times must be the last two fields, in this order, whatever fields come
    // before them.
    EXPECT_EQ(fields[fields.size() - 2].Caption, "Piercing time, sec");
    EXPECT_EQ(fields.back().Caption, "Cutting turn time, sec");
  }
}

}  // namespace
