// The pseudo machine of lines that are not fabricated (comment and export lines): a machine
// like any other in the design, but with no price, no stock requirement and an expert that
// allows everything.
#pragma once

#include "machines/fabrication_machine.h"

// The experts install the expert that allows everything; null machines made before that, or
// without experts (tests), have no expert.
TExpertFactory SetAllAllowingExpertFactory(TExpertFactory factory);
// The factory installed now (empty before the experts install theirs).
TExpertFactory AllAllowingExpertFactory();

class CNullMachine : public CRunFabricationMachine {
public:
  CNullMachine(IMachineOwner& owner, std::int32_t mti);

  // Every material is appropriate.
  void InitAppropriateColumn() override;
  // No accuracy values, no state to reset.
  void Prepare() override {}
  IMachinePriceCalculator* GetPriceCalculator() override { return nullptr; }
  bool IsShapedMaterialAcceptable(TShapedMaterial*, bool) override { return true; }
  bool WorksInDepth() override { return false; }
};
