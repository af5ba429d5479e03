/*
 * Holds the tooling order of a tool machine and carries it between the design stream, the validity
 * check and the specification lines. The origin steers these: only toManufacture passes
 * GetInvolvingParams, puts a material in the specifications and writes a quantity through
 * WriteSpecLines, and CorrectInvolvingParams sets the origin back to that value. SaveToStream and
 * LoadFromStream must keep the same field order, after the base class's own data.
 */
#include "machines/tool_machine.h"

#include "app/info_rich_text.h"
#include "foundation/assertion.h"
#include "foundation/streams.h"
#include "machines/machine_owner.h"
#include "machines/material_records.h"
#include "machines/settings_stream.h"

namespace {

// SaveToStream writes this number ahead of the fields. A new layout needs a higher number here and
// the same upper bound in LoadFromStream, which otherwise takes the block for the oldest layout.
constexpr std::int32_t kToolSettingsVersion = 1004;

// A stored origin or storage outside 0..1 is read as 0 (a stored 2 was made 1 first).
std::uint8_t ReadableChoice(std::uint8_t value) { return value <= 1 ? value : 0; }

}  // namespace

AnsiString ToolOriginText(std::uint8_t origin) {
  switch (origin) {
    case toManufacture: return "To be manufactured";
    case toReuse: return "Reuse from prior job";
    case toSuppliedByCustomer: return "Supplied by customer";
    default: return AnsiString();
  }
}

AnsiString ToolOriginToolingText(std::uint8_t origin) {
  switch (origin) {
    case toReuse: return "already created on a prior job";
    case toSuppliedByCustomer: return "supplied by customer";
    default: return AnsiString();
  }
}

AnsiString ToolStorageText(std::uint8_t storage) {
  return storage == 0 ? "Keep at Tessaline" : storage == 1 ? "Send to the customer" : AnsiString();
}

CToolFabricationMachine::CToolFabricationMachine(IMachineOwner& owner, std::int32_t mti)
    : CFabricationMachine(owner, mti) {
  FPriceStockSawing = false;
}

TRawMaterial* CToolFabricationMachine::GetRawMaterial() {
  // Prepare leaves -1 for a tool without a material, so the owner is not asked to look it up.
  if (FToolMaterialCode == -1) return nullptr;
  return FOwner->FindRawMaterial(FToolMaterialCode);
}

TMachineInvolvingParams CToolFabricationMachine::GetInvolvingParams() {
  TMachineInvolvingParams params = CFabricationMachine::GetInvolvingParams();
  // An error the base class has already found is kept; the origin is checked only when there is
  // none.
  if (params.Ok && FToolOrigin != toManufacture) {
    params.Ok = false;
    params.ErrorText = "Tool is not manufactured";
    params.CorrectionText = "Set tool origin to manufacture";
  }
  return params;
}

std::int32_t CToolFabricationMachine::GetQuantity() { return FToolQuantity; }
void CToolFabricationMachine::SetQuantity(std::int32_t quantity) { FToolQuantity = quantity; }

void CToolFabricationMachine::Prepare() {
  FToolID.clear();
  FToolMaterialCode = -1;
  FToolOrigin = toManufacture;
  FToolStorage = 0;
}

void CToolFabricationMachine::SaveToStream(TStream& stream) {
  CFabricationMachine::SaveToStream(stream);
  stream.WriteValue<std::int32_t>(kToolSettingsVersion);
  stream.WriteValue<std::uint8_t>(FToolOrigin);
  stream.WriteValue<std::uint8_t>(FToolStorage);
  WriteStringToStream(FToolID, stream);
  stream.WriteValue<std::int32_t>(FToolMaterialCode);
  stream.WriteValue<std::int32_t>(FToolQuantity);
  stream.WriteValue<std::uint8_t>(FAdjustTooling ? 1 : 0);
}

bool CToolFabricationMachine::LoadFromStream(TStream& stream) {
  // True reports a block cut short, so nothing more is read once the base class has met the end of
  // the stream.
  if (CFabricationMachine::LoadFromStream(stream)) return true;
  std::int32_t version = 0;
  if (!TryReadValue(stream, version)) return true;
  // A number outside 1001 to 1004 is not a version but the first four bytes of the fields
  // themselves. The stream steps back over them, and version -1 then fails each later version
  // test: no extra integer, no quantity and no adjust flag are read.
  if (version < 1001 || version > 1004) {
    // The oldest layout starts with the origin byte.
    stream.Seek(-4, soFromCurrent);
    version = -1;
  }
  // The lambda lets a short read stop at once and still reach the range checks after it. Fields
  // read before the cut keep their stored values, and the others stay as they were.
  const bool complete = [&] {
    std::uint8_t origin = FToolOrigin;
    if (!TryReadValue(stream, origin)) return false;
    // An origin of 2 loads as 1, so "supplied by customer" comes back as a reused tool. Without
    // this step ReadableChoice would turn the 2 into 0, a tool to be manufactured.
    FToolOrigin = origin == toSuppliedByCustomer ? std::uint8_t{toReuse} : origin;
    if (!TryReadValue(stream, FToolStorage)) return false;
    if (!TryReadString(stream, FToolID)) return false;
    if (!TryReadValue(stream, FToolMaterialCode)) return false;
    // Version 1001 has one more integer after the material code. It is read and dropped, so that
    // whatever follows in the stream starts at the right byte.
    if (version == 1001) {
      std::int32_t unused = 0;
      if (!TryReadValue(stream, unused)) return false;
    }
    // Version 1002 ends with the material code, 1003 adds the quantity and 1004 the adjust flag.
    // An older block leaves the later fields at their current values.
    if (version >= 1003 && !TryReadValue(stream, FToolQuantity)) return false;
    if (version >= 1004) {
      std::uint8_t adjust = 0;
      if (!TryReadValue(stream, adjust)) return false;
      FAdjustTooling = adjust != 0;
    }
    return true;
  }();
  // Done for a block cut short too, as a bad origin or storage may have been read before the end;
  // a stored 7 becomes 0.
  FToolOrigin = ReadableChoice(FToolOrigin);
  FToolStorage = ReadableChoice(FToolStorage);
  return !complete;
}

void CToolFabricationMachine::CorrectInvolvingParams() {
  CFabricationMachine::CorrectInvolvingParams();
  // Returning here keeps an unchanged design from being marked as modified.
  if (FToolOrigin == toManufacture) return;
  FToolOrigin = toManufacture;
  FOwner->MarkDesignModified();
}

void CToolFabricationMachine::GetSpecifications(std::vector<TMachineSpecification>& lines,
                                                std::uint8_t purpose) {
  // In the calls below kind 0 goes with a name and a value, and kind 1 with a whole sentence that
  // has no value.
  auto add = [&lines](const AnsiString& name, const AnsiString& value, std::uint8_t kind, std::int32_t flag) {
    TMachineSpecification line;
    line.Assign(name, value, kind, AnsiString());
    line.Flag = flag;
    lines.push_back(line);
  };

  if (purpose == spFabricatorInfo || purpose == spSpecsPanel || purpose == spPlanExport) {
    if (FToolOrigin == toSuppliedByCustomer || FToolOrigin == toReuse)
      add("Tooling is", ToolOriginToolingText(FToolOrigin), 0, 1);
  } else if (purpose == spPricingInfo) {
    // SetToolOrigin takes any byte, and ToolOriginText would answer an unknown one with an empty
    // text.
    ZASSERT_TEXT(FToolOrigin < toEND, "FToolOrigin < toEND");
    add("Origin", ToolOriginText(FToolOrigin), 0, 0);
  }

  if (FToolOrigin == toManufacture) {
    // Both material lines are left out when no code is set or the owner finds no material for it.
    if (TRawMaterial* material = GetRawMaterial()) {
      add("Material", material->Name, 0, 1);
      if (purpose == spPricingInfo) add("Material Group", material->GetGroupName(), 0, 0);
    }
  }

  add("Quantity of tools to be made", std::to_string(GetTotalQuantity()), 0, 1);

  if (purpose == spFabricatorInfo || purpose == spSpecsPanel) {
    if (FToolStorage == 0) add("After job keep tooling in storage", AnsiString(), 1, 0);
    if (FToolStorage == 1) add("Send tooling to the customer after completing the job", AnsiString(), 1, 0);
  } else if (purpose == spPricingInfo) {
    add("Storage", ToolStorageText(FToolStorage), 0, 0);
  }

  // The order number is not known yet; the fabricator information puts it in later.
  if (purpose == spFabricatorInfo)
    add("Mark tool \"" + FOwner->GetJobTitle() + " Job %ORDERID%\"", AnsiString(), 1, 0);
}

void CToolFabricationMachine::WriteSpecLines(CInfoRE& richText) {
  if (FToolOrigin != toManufacture) return;
  richText.AddLine("Quantity of tools to be made: " + std::to_string(GetTotalQuantity()));
}

TControlRef CToolFabricationMachine::GetToolControlsPanel() {
  if (FCompositeMachine == nullptr) return nullptr;
  IMachineControlsForm* form = FCompositeMachine->GetControlsForm();
  return form != nullptr ? form->GetToolMachineControlsPanel() : nullptr;
}
