#include "sheet/sheet_params.h"

#include <cmath>

#include "drawing/machine_drawing_prim.h"
#include "drawing/machine_services.h"
#include "foundation/exceptions.h"
#include "sheet/sheet_machine.h"

namespace {

constexpr std::int32_t kSheetParamsVersion = 1000;
constexpr std::int32_t kSheetParamsLaterVersion = 1001;
constexpr int kMachineNameCode = 101;

// One channel of a partial cut's colour: the half way to 250, stretched by the shallowness.
std::uint32_t LightenChannel(std::uint32_t c, double fraction) {
  const auto half = static_cast<std::int64_t>(std::trunc((250.0 - static_cast<double>(c)) / 2.0));
  const double step = std::trunc(static_cast<double>(((half % 256) + 256) % 256) / fraction);
  // A fraction read from a damaged file may make the step endless: the channel then stays.
  if (!std::isfinite(step)) return c;
  double channel = std::fmod(static_cast<double>(c) + step, 256.0);
  if (channel < 0) channel += 256.0;
  return static_cast<std::uint32_t>(channel);
}

}  // namespace

CSheetParams::CSheetParams(TComponent* owner) : CMachineParams(owner) { SetDefaults(); }

void CSheetParams::SetDefaults() {
  FDepthFraction = 1.0;
  FSecondFraction = 1.0;
  FRepeatCount = 5.0;
  FDepthValue = 0.0;
  FIsUnset = true;
}

void CSheetParams::Assign(TComponent* source) {
  auto* other = dynamic_cast<CSheetParams*>(source);
  if (other == nullptr || other == this) return;
  FDepthFraction = other->FDepthFraction;
  FSecondFraction = other->FSecondFraction;
  FRepeatCount = other->FRepeatCount;
  FDepthValue = other->FDepthValue;
  FIsUnset = other->FIsUnset;
}

void CSheetParams::WriteData() {
  WriteValue<std::int32_t>(kSheetParamsVersion);
  WriteValue<double>(FDepthFraction);
  WriteValue<double>(FSecondFraction);
  // The depth value comes before the flag and the repeat count.
  WriteValue<double>(FDepthValue);
  WriteValue<std::uint8_t>(FIsUnset ? 1 : 0);
  WriteValue<double>(FRepeatCount);
}

void CSheetParams::ReadData() {
  const std::int64_t start = GetPosition();
  bool oldLayout = false;
  try {
    const auto version = ReadValue<std::int32_t>();
    // The oldest blocks have no version word: the four bytes are the first double's.
    oldLayout = version != kSheetParamsVersion && version != kSheetParamsLaterVersion;
  } catch (const EReadError&) {
    // Not even a version word is left: nothing of the block can be read, every field stays.
    SetPosition(start);
    return;
  }
  if (oldLayout) SetPosition(start);
  try {
    FDepthFraction = ReadValue<double>();
    FSecondFraction = ReadValue<double>();
    FDepthValue = ReadValue<double>();
    if (oldLayout) return;
    FIsUnset = ReadValue<std::uint8_t>() != 0;
    FRepeatCount = ReadValue<double>();
  } catch (const EReadError&) {
    // A block cut short ends here; the fields it did not reach keep their values.
  }
}

AnsiString CSheetParams::GetPropertyText(int index) {
  if (index != kMachineNameCode || OwnerLine == nullptr) return AnsiString();
  CMachineWorks* works = GetMachineWorks();
  CLineMachine* machine = works != nullptr ? works->MachineToolByMTT(OwnerLine->GetLineMachineTool()) : nullptr;
  const AnsiString name = machine != nullptr ? machine->GetDisplayName() : AnsiString();
  return name + " " + GetSheetCutKindText(OwnerLine, PartialCutDepthShown(works));
}

int CSheetParams::GetCutKind() {
  if (FDepthFraction == 0.0) return kZeroDepthCut;
  if (FDepthFraction < 1.0) return kPartialDepthCut;
  if (FDepthFraction >= 1.0 && HasSecondFraction()) return kSecondFractionCut;
  return kThroughCut;
}

void CSheetParams::SetThroughCut(bool flag) {
  FDepthFraction = 1.0;
  FSecondFraction = 1.0;
  FRepeatCount = 0.0;
  FDepthValue = 0.0;
  FIsUnset = !flag;
}

void CSheetParams::SetZeroDepth(double value) {
  FDepthFraction = 0.0;
  FSecondFraction = 1.0;
  FDepthValue = value;
  FRepeatCount = 0.0;
  FIsUnset = false;
}

void CSheetParams::SetDepth(double value, double fraction) {
  FDepthFraction = fraction;
  FDepthValue = value;
  FSecondFraction = 1.0;
  FRepeatCount = 0.0;
  FIsUnset = false;
}

void CSheetParams::SetSecondFraction(double count, double fraction) {
  FDepthFraction = 1.0;
  FDepthValue = 0.0;
  FSecondFraction = fraction;
  FRepeatCount = count >= 1.0 ? count : 1.0;
  FIsUnset = false;
}

std::uint32_t CSheetParams::AdjustLineColor(std::uint32_t colour) {
  if (GetCutKind() != kPartialDepthCut) return colour;
  std::uint32_t result = colour & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t channel = (colour >> shift) & 0xFFu;
    result |= LightenChannel(channel, FDepthFraction) << shift;
  }
  return result;
}

void RegisterSheetParamsClass() {
  RegisterComponentClass("CSheetParams", "CMachineParams", [](TComponent* owner) { return new CSheetParams(owner); });
}
