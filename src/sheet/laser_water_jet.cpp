/*
 * Sets up two beam cutters that differ mainly in data. Each constructor lets the shared base run
 * first, then sets its own identity and price-file names, and both install the same expert and
 * price calculator factories.
 */
#include "sheet/laser_water_jet.h"

#include <memory>

#include "machines/material_shape.h"
#include "sheet/beam_cutter_expert.h"
#include "sheet/beam_cutter_price_calc.h"

namespace {

// Nothing is built here: each stored factory makes a new object for the machine it is called with,
// and its caller owns the result.
void UseBeamCutterCompanions(TExpertFactory& expert, TPriceCalculatorFactory& calculator) {
  expert = [](CMachineTool& machine) { return std::make_unique<CBeamCutterExpert>(machine); };
  calculator = [](CMachineTool& machine) { return std::make_unique<CBeamCutterPriceCalc>(machine); };
}

}  // namespace

CLaserCutter::CLaserCutter(IMachineOwner& owner, std::int32_t mti) : CBeamCutter(owner, mti) {
  FMTT = mtLaserCutter;
  FName = "Laser Cut";
  FConstantsSection = "LASER_TABLE";
  FAlternativeMachines = "Wire EDM, CNC Punch, Water Jet, Punch Fixed";
  UseBeamCutterCompanions(FExpertClass, FPriceCalculatorClass);
  // Must follow the assignment of FName, because the colour is registered under that name.
  RegisterColor(FName);
}

void CLaserCutter::InitAppropriateColumn() { FAppropriateColumn = "LaserCutAppropriate"; }

void CLaserCutter::AddConstants() {
  CBeamCutter::AddConstants();
  AddConstant("AngleLoopExpand", "Specs", "Sharp corner loop length", "in",
              "The extra distance to cut near outside sharp corners. Use zero for pulse capable lasers.", 0.0);
}

void CLaserCutter::AdjustStockShape(CMaterialShape& result, const CMaterialShape& shape) {
  result = shape;
  const double loop = GetRealConstant("AngleLoopExpand");
  // A loop of 0.25 enlarges both plan sizes by 0.25; the third size gets 0 and keeps the copied
  // value.
  result.Enlarge(loop, loop, 0.0);
}

CWaterJet::CWaterJet(IMachineOwner& owner, std::int32_t mti) : CBeamCutter(owner, mti) {
  FMTT = mtWaterJet;
  FName = "Water Jet";
  FConstantsSection = "WATERJET_TABLE";
  FAlternativeMachines = "Wire EDM";
  UseBeamCutterCompanions(FExpertClass, FPriceCalculatorClass);
  RegisterColor(FName);
}

void CWaterJet::InitAppropriateColumn() { FAppropriateColumn = "WaterJetAppropriate"; }
