// The price calculator of the wire EDM. The wire is not priced by machine time: the fabricator's
// table gives a cost per metre of cut and a cost for every start of an inner region, both by the
// thickness of the stack being cut, and several parts may be stacked and cut together. The
// calculator searches the stack size that makes the job cheapest (no taller than the machine cuts
// the material nor than "MaxStackHeight"), keeps it, and files the cost as its own component 261
// "Cutting cost". Its run time is 0 and no handling is priced; the sheet behaviour (elementary
// parts, scrap, priced regions) is the beam cutter's.
//
// It explains itself as the node "Cutting cost" of the price breakdown (rows per stack size and
// the total), as its run-time account under the machining row (the interpolation of both rates
// from the table's nodes) and, while the machine asks for its details, as lines of the
// fabricator information.
#pragma once

#include <cstdint>

#include "pricing/cost_components.h"
#include "sheet/beam_cutter_price_calc.h"
#include "sheet/wire_edm.h"

// What one stack size costs and how (lengths in mm and metres, money in dollars).
struct TWireEDMStackCost {
  std::int32_t Quantity = 0;      // Q, the parts to make
  std::int32_t PerStack = 1;      // n
  std::int32_t FullStacks = 0;    // F = Q div n
  std::int32_t Remainder = 0;     // R = Q mod n
  std::int32_t InnerRegions = 0;  // N
  double PartThickness = 0.0;     // t
  double Metres = 0.0;            // Lm, the cut of one part
  double Rate = 0.0;              // per metre at t x n
  double Start = 0.0;             // per inner region at t x n
  double RemainderRate = 0.0;     // per metre at t x R
  double RemainderStart = 0.0;    // per inner region at t x R
  TMfgCost Cost;                  // for Q parts; its total is the whole cutting cost
};

class CWireEDMPriceCalc : public CBeamCutterPriceCalc {
public:
  explicit CWireEDMPriceCalc(CMachineTool& machine);

  // 0 hours; while explaining, the interpolation of both rates at the chosen stack's thickness.
  double CalcPartRunTime(TRunTimeExtra& extra) override;
  bool HasRunTimeBreakdown() override { return true; }
  // No pickup and move of a wire EDM part, neither per part nor in the run.
  TPickupCounts GetPickups(const TElementaryPart& part) override;
  TPickupCounts GetRunPickups(const TElementaryPart& part) override;
  // By mode: 4 nothing, 1 deletes component 261, any other computes and files it.
  void AfterRun() override;

  // The cost of cutting the quantity in stacks of n parts (n >= 1); explained into the breakdown
  // and the fabricator information when asked.
  TWireEDMStackCost CalcStackCost(std::int32_t partsPerStack, bool explain);
  // The cheapest stack size from 1 up (a tie keeps the smaller); it becomes the chosen one and is
  // explained while the breakdown or the fabricator information is written.
  TWireEDMStackCost FindOptimalStack();
  // The same choice, explained nowhere.
  TWireEDMStackCost ChooseStack();
  // "<c> parts <x> thick" for single parts, "<c> stacks <x> thick of <n> parts" for stacks.
  static AnsiString DescribeStack(std::int32_t count, std::int32_t partsPerStack, double thickness);
  // The cutting lines of the fabricator information being composed (the calculation bound anew
  // when no calculation is running).
  void WriteCuttingToFabInfo();

  // The stack size of the last cost calculation; 0 before any.
  std::int32_t GetOptimalQtyOfPartsInStack() const { return FOptimalQtyOfPartsInStack; }

private:
  CWireEDM& WireEDM() const { return *FWireEDM; }
  // The rows of the breakdown and the fabricator-information lines of a stack cost.
  void ExplainStackCost(const TWireEDMStackCost& cost);

  CWireEDM* FWireEDM;
  std::int32_t FOptimalQtyOfPartsInStack = 0;
};
