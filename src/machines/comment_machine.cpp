/*
 * Gives comment lines their stored parameters, their drawing style and their removal from analysis
 * copies. The parameter object travels with the line: the machine creates it, streaming restores
 * it by its registered class name, and the style and kind text read it back through one checked
 * cast. The constructor sets FName before registering colours, because both colour names are built
 * from it.
 */
#include "machines/comment_machine.h"

#include "drawing/collection.h"
#include "foundation/machine_colors.h"
#include "machines/machine_companions.h"
#include "machines/machine_owner.h"

namespace {

constexpr std::int32_t kLineTypeOnlyVersion = 1001;
constexpr std::int32_t kCommentParamsVersion = 1002;

// Yields null for a null line and also for parameters of another class, so callers need to test
// one result only.
CCommentParams* CommentParamsOf(CMachineDrawingPrim* line) {
  return line != nullptr ? dynamic_cast<CCommentParams*>(line->GetMachineParams()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- CCommentParams

void CCommentParams::Assign(TComponent* source) {
  auto* other = dynamic_cast<CCommentParams*>(source);
  if (other == nullptr) return;
  LineType = other->LineType;
  ToMachinist = other->ToMachinist;
}

// The order of the fields must match ReadData: four bytes of version, then one byte each for line
// type and addressee, six in all.
void CCommentParams::WriteData() {
  WriteValue<std::int32_t>(kCommentParamsVersion);
  WriteValue<std::uint8_t>(LineType);
  WriteValue<std::uint8_t>(ToMachinist ? 1 : 0);
}

// A record of version 1001 carries no addressee, so ToMachinist keeps whatever the object held
// before the read.
void CCommentParams::ReadData() {
  const auto version = ReadValue<std::int32_t>();
  if (version == kLineTypeOnlyVersion || version == kCommentParamsVersion) {
    LineType = ReadValue<std::uint8_t>();
    if (version == kCommentParamsVersion) ToMachinist = ReadValue<std::uint8_t>() != 0;
    return;
  }
  // The oldest layout has no data of its own: the four bytes belong to the next reader.
  SetPosition(GetPosition() - 4);
}

void RegisterCommentParamsClass() {
  RegisterComponentClass("CCommentParams", "CMachineParams",
                         [](TComponent* owner) { return new CCommentParams(owner); });
}

// ---------------------------------------------------------------- CCommentMachine

CCommentMachine::CCommentMachine(IMachineOwner& owner, std::int32_t mti) : CNullMachine(owner, mti) {
  FMTT = mtComment;
  FAllowedInAllViews = true;
  FName = "Comment";
  FControlsFormClass = ControlsFormClass("TCommentMachineControlsForm");
  RegisterColor(UserColorName());
  RegisterColor(MachinistColorName());
}

std::unique_ptr<CMachineParams> CCommentMachine::CreateLineParams() { return std::make_unique<CCommentParams>(); }

void CCommentMachine::ProcessDesignCopy(CCollectionDrawingContainer* collection) {
  if (collection != nullptr) collection->ClearMachineFromViews(mtComment);
}

TDrawAttributes CCommentMachine::GetLineStyle(CMachineDrawingPrim* line) {
  TDrawAttributes style = CFabricationMachine::GetLineStyle(line);
  bool toMachinist = false;
  if (CCommentParams* params = CommentParamsOf(line)) {
    // Only a dashed comment is drawn dashed; any other stored value draws solid.
    style.LineStyle = params->LineType == CCommentParams::kDashed ? CCommentParams::kDashed : CCommentParams::kSolid;
    toMachinist = params->ToMachinist;
  }
  const AnsiString colorName = toMachinist ? MachinistColorName() : UserColorName();
  CMachineColorsManager* colours = FOwner->GetMachineColors();
  // Without a colour manager, or when the name is not registered there, the line gets colour 0.
  style.Colour = colours != nullptr && colours->HasColor(colorName) ? colours->GetColor(colorName) : 0;
  return style;
}

AnsiString CCommentMachine::GetLineKindText(CMachineDrawingPrim* line) {
  CCommentParams* params = CommentParamsOf(line);
  return params != nullptr && params->ToMachinist ? "Comment to machinist" : "User";
}

// A null design gives false before the machine is looked at, and a machine of another type gives
// false before the views are searched.
bool CCommentMachine::HasCommentsToMachinist(CMachineTool& machine, CCollectionDrawingContainer* design) {
  // The views know their comment items (type 14) and ask their parameters' addressee.
  return design != nullptr && machine.GetMTT() == mtComment && design->HasFlaggedCommentItem();
}
