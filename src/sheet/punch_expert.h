// The experts of the punch presses. CBasicPunchExpert holds what every press shares: the sheet
// thickness limits of the fabricator's press (its properties 7 and 10), the check that the part
// has a thickness at all, and the advice wording of a short distance between lines. The
// fixed-tool punch's expert adds the specification checks and the thickness check to the sheet
// checks; the CNC punch's expert builds on the same base.
#pragma once

#include "sheet/sheet_expert.h"

class CBasicPunchExpert : public CSheetExpert {
public:
  using CSheetExpert::CSheetExpert;

  // The common boundary check; when it passes, the sheet must lie within the press's
  // thickness limits.
  bool CheckBoundaryDimensions() override;
  // Always the advice wording, whatever the machine says of distances.
  void GetLineDistanceMessage(AnsiString& text) override;

  // The part has a sheet thickness, and it is the chosen stock's.
  bool CheckPartThicknessSpecified();
};

class CPunchFixedExpert : public CBasicPunchExpert {
public:
  using CBasicPunchExpert::CBasicPunchExpert;

  // The specifications are set and the fabricators can hold them.
  void RegisterSpecificationChecks() override;
  // The sheet checks, then the part thickness.
  void RegisterDesignChecks() override;
  void GetInnerLinesMessage(AnsiString& text) override;
};
