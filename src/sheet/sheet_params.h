// The parameters every line of a sheet-cutting machine carries: how deep it cuts. A through cut,
// a partial cut to a fraction of the thickness, a line that does not cut into the sheet, or a
// through cut with a second fraction and a repeat count. The region processing of the sheet
// machines turns the cut kind into heights, the sheet expert checks through cuts only, the price
// calculators price only through cuts as regions, and partial cuts are drawn lighter.
#pragma once

#include <cstdint>

#include "drawing/machine_params.h"
#include "drawing/sheet_line_params.h"
#include "foundation/types.h"

class CSheetParams : public CMachineParams, public ISheetLineParams {
public:
  explicit CSheetParams(TComponent* owner = nullptr);
  const char* ClassName() const override { return "CSheetParams"; }

  // ---- the streamed parameter object
  // Copies the five fields from other sheet parameters; anything else copies nothing.
  void Assign(TComponent* source) override;
  // Version 1000, the depth fraction, the second fraction, the depth value, the unset flag (one
  // byte) and the repeat count.
  void WriteData() override;
  // Takes 1000 and 1001; a block without a version word (three doubles) leaves the flag and the
  // repeat count alone. A block cut short keeps the fields it did not reach.
  void ReadData() override;
  void SetDefaults() override;
  // Code 101: the owning line's machine name and the line's cut-kind text.
  AnsiString GetPropertyText(int index) override;

  // ---- the cut kind
  int GetCutKind() override;
  bool HasSecondFraction() const { return FSecondFraction > 0.0 && FSecondFraction < 1.0; }

  virtual bool IsUnset() { return FIsUnset; }
  virtual std::int16_t GetLineCode() { return -1; }
  // The defaults of a through cut; the parameters count as set unless the flag is given.
  virtual void SetThroughCut(bool flag);
  virtual void SetZeroDepth(double value);
  virtual void SetDepth(double value, double fraction);
  // A through cut with a second fraction; the repeat count is at least 1.
  virtual void SetSecondFraction(double count, double fraction);
  // The screen colour (red + 256 green + 65536 blue) of a line with these parameters: partial
  // cuts are drawn lighter the shallower they are; every other kind keeps the colour.
  virtual std::uint32_t AdjustLineColor(std::uint32_t colour);

  double GetDepthFraction() const { return FDepthFraction; }
  double GetSecondFraction() const { return FSecondFraction; }
  double GetRepeatCount() const { return FRepeatCount; }
  double GetDepthValue() const { return FDepthValue; }

protected:
  double FDepthFraction = 1.0;
  double FSecondFraction = 1.0;
  double FRepeatCount = 5.0;
  double FDepthValue = 0.0;
  bool FIsUnset = true;
};

// Registers CSheetParams with the streamed classes, so that designs holding sheet lines load.
void RegisterSheetParamsClass();
