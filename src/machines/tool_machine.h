// The tool half of a composite machine: the machine that makes the custom tooling the run half
// uses, with the tooling order of the job (origin, storage, quantity, material, identification).
#pragma once

#include <cstdint>

#include "machines/fabrication_machine.h"

enum TToolOrigin : std::uint8_t {
  toManufacture = 0,
  toReuse = 1,
  toSuppliedByCustomer = 2,
  toEND = 3,
};

// The text of the "Origin" line and the text after "Tooling is" (empty for toManufacture).
AnsiString ToolOriginText(std::uint8_t origin);
AnsiString ToolOriginToolingText(std::uint8_t origin);
// 0 "Keep at Tessaline", 1 "Send to the customer".
AnsiString ToolStorageText(std::uint8_t storage);

class CToolFabricationMachine : public CFabricationMachine {
public:
  CToolFabricationMachine(IMachineOwner& owner, std::int32_t mti);

  // The tool's raw material from the part's materials; null without one.
  TRawMaterial* GetRawMaterial() override;
  // Not valid unless the tool is to be made.
  TMachineInvolvingParams GetInvolvingParams() override;
  // The number of tools.
  std::int32_t GetQuantity() override;
  void SetQuantity(std::int32_t quantity) override;
  // Resets the tool's identity, material, origin and storage; quantity and adjust flag stay.
  void Prepare() override;
  void SaveToStream(TStream& stream) override;
  bool LoadFromStream(TStream& stream) override;
  void CorrectInvolvingParams() override;
  bool IsFirstMachine() override { return true; }
  void GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) override;
  // Only for tools to be made: the number of tools.
  void WriteSpecLines(CInfoRE& richText) override;
  std::int32_t GetMaterialCode() override { return FToolMaterialCode; }
  // The part is not told.
  void SetMaterialCode(std::int32_t code) override { FToolMaterialCode = code; }
  CMachineTool* GetPreviousMachine() override { return nullptr; }
  CMachineTool* GetNextMachine() override { return nullptr; }

  // The tool-settings container of the composite's property panel; null without either.
  TControlRef GetToolControlsPanel();

  std::uint8_t GetToolOrigin() const { return FToolOrigin; }
  void SetToolOrigin(std::uint8_t origin) { FToolOrigin = origin; }

  std::int32_t FToolQuantity = 1;
  AnsiString FToolID;
  std::uint8_t FToolStorage = 0;
  std::int32_t FToolMaterialCode = -1;
  bool FAdjustTooling = false;

protected:
  std::uint8_t FToolOrigin = toManufacture;
};
