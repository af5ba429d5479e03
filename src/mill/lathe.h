// The lathe as the shop knows it: a machine kind that the registry, the fabricators' machine
// records and the capability lists name, but that takes no lines. A turned part is designed and
// priced through the mill (concentric circles in the Top and Bottom views make a turning job);
// the lathe's property panel only says so, and refuses every line.
#pragma once

#include <vector>

#include "machines/fabrication_machine.h"

// The class name under which the UI registers the lathe's property panel.
inline constexpr const char* kLatheControlsFormClass = "TLatheControlsForm";

class CLathe : public CRunFabricationMachine {
public:
  CLathe(IMachineOwner& owner, std::int32_t mti);

  // No material column: every material is judged by the mill that turns the part.
  void InitAppropriateColumn() override;
  // The fabrication machine's default limits are not read.
  void Prepare() override {}
  IMachinePriceCalculator* GetPriceCalculator() override { return nullptr; }
  // The base list, then the 13 capability fields of the mills and lathes.
  void GetTechFields(std::vector<TTechFieldDef>& fields) override;
  bool IsShapedMaterialAcceptable(TShapedMaterial*, bool) override { return true; }
};

// Registers the lathe (type code 17, machine-type ID 24) with the machine kinds (start-up).
void RegisterLatheMachineKind();
