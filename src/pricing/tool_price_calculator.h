// The price calculator of a tool made for the order (a tool machine, the tool half of a
// run-and-tool machine): the tool's raw material by weight at the fabricator country's price,
// and run time that grows with the tool's perimeter. A tool the customer supplies, or one that
// is reused, is not priced at all. The tool kinds supply the tool's pieces.
#pragma once

#include <functional>

#include "pricing/fabrication_price_calculator.h"

class CToolFabricationMachine;

class CToolFabricationPriceCalculator : public CFabricationPriceCalculator {
public:
  explicit CToolFabricationPriceCalculator(CMachineTool& machine);

  // The base run time and the perimeter's share.
  double CalcPartRunTime(TRunTimeExtra& extra) override;
  bool HasRunTimeBreakdown() override { return true; }
  // Tools earn no recycling credit.
  void CalcRecycleCredit(TMfgCost& cost) override;
  void CalcMaterial(TMfgCost& cost) override;
  void CalcMaterialCost(TMfgCost& cost) override;
  double GetToolWeight() override;
  // Only a tool to be made is priced.
  void Calculate() override;
  double GetUncutMaterialWeight() override;

  // Millimetres of outline of the tool's regions in the Top view.
  virtual double GetToolPerimeter();
  // Square millimetres: the pieces' plan sizes.
  virtual double GetToolFootprintArea();
  // Pounds: the pieces' weights; with show the volume and weight texts join the breakdown.
  virtual double CalcToolWeight(bool show);
  // Pounds of raw material for one tool.
  virtual double GetToolMaterialWeight(bool show);
  // Cubic millimetres.
  virtual double GetToolVolume(bool show);

  // Minutes of run time per inch of tool perimeter.
  double ToolPerimTime = 0.0;

protected:
  // Runs the tool's cost calculation once for the purchase order being composed: the
  // calculation writes its lines while `FWritingFabInfo` is set, on every exit cleared again.
  void WriteToolCostToFabInfo(const std::function<void()>& calculate);

  CToolFabricationMachine& FToolMachine;
  bool FWritingFabInfo = false;
};
