// Comment lines and texts: drawn like any line but never fabricated, ignored by verification
// and pricing, and removed from the working copies analysis works on. A comment is solid or
// dashed and addressed to the customer himself or to the machinist.
#pragma once

#include <cstdint>

#include "drawing/machine_params.h"
#include "machines/null_machine.h"

class CCollectionDrawingContainer;

// The parameters of one comment line.
class CCommentParams : public CMachineParams {
public:
  explicit CCommentParams(TComponent* owner = nullptr) : CMachineParams(owner) {}
  const char* ClassName() const override { return "CCommentParams"; }

  // Copies both fields from another comment's parameters; anything else copies nothing.
  void Assign(TComponent* source) override;
  // Solid again; the addressee stays.
  void SetDefaults() override { LineType = kSolid; }
  // Version 1002, the line type and the addressee (one byte each). Reading takes 1001 (the
  // line type only) and 1002; any other number belongs to what follows and is left unread.
  void WriteData() override;
  void ReadData() override;
  bool IsFlaggedComment() override { return ToMachinist; }

  static constexpr std::uint8_t kSolid = 1;
  static constexpr std::uint8_t kDashed = 2;

  // 1 solid, 2 dashed; other values are drawn and shown as solid but kept.
  std::uint8_t LineType = kSolid;
  bool ToMachinist = false;
};

// Registers CCommentParams with the streamed classes, so that designs holding comment lines
// load; start-up calls it after the drawing classes.
void RegisterCommentParamsClass();

class CCommentMachine : public CNullMachine {
public:
  CCommentMachine(IMachineOwner& owner, std::int32_t mti);

  std::unique_ptr<CMachineParams> CreateLineParams() override;
  // Deletes every comment line of the six views: comments never reach geometry.
  void ProcessDesignCopy(CCollectionDrawingContainer* collection) override;
  // The fabrication machines' style with the line's dash kind and the addressee's colour.
  TDrawAttributes GetLineStyle(CMachineDrawingPrim* line) override;
  // "Comment to machinist" or "User".
  AnsiString GetLineKindText(CMachineDrawingPrim* line) override;

  // Whether one of the six views holds a comment addressed to the machinist (the order then
  // lists "Comment" among its special items).
  static bool HasCommentsToMachinist(CMachineTool& machine, CCollectionDrawingContainer* design);

  // The colour names of the two addressees: the machine's name and " to user" or
  // " to machinist".
  AnsiString UserColorName() { return FName + " to user"; }
  AnsiString MachinistColorName() { return FName + " to machinist"; }
};
