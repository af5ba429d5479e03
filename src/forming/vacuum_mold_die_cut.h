// The die cutting of vacuum-molded parts: a formed part leaves the forming machine embedded in
// its sheet, and a steel-rule knife bent along the customer's trim line, mounted in a plywood
// base, presses it out. One composite machine (type code 8) of the die-cutting run (ID 18, a
// sheet machine) and the knife (ID 17, "VMDCTool"). The trim line also sets the size of the
// vacuum mold; it takes no part in the processed drawing the other machines see.
#pragma once

#include "machines/tool_machine.h"
#include "sheet/sheet_machine.h"

inline constexpr const char* kVacMoldDieCutRunSection = "VMDCRun";
inline constexpr const char* kVacMoldDieCutToolSection = "VMDCTool";
inline constexpr std::int32_t kVacMoldDieCutRunMTI = 18;
inline constexpr std::int32_t kVacMoldDieCutToolMTI = 17;

class CVacMoldDieCutRun;
class CVacMoldDieCutTool;

class CVacMoldDieCut : public CRunAndToolFabricationMachine {
public:
  CVacMoldDieCut(IMachineOwner& owner, std::int32_t mti);

  AnsiString GetProcessName() override { return "Vacuum mold die cutting"; }
  AnsiString GetProcessParticiple() override { return "die cut"; }

  CVacMoldDieCutRun* GetRun() const;
  CVacMoldDieCutTool* GetTool() const;

protected:
  void CreateSubMachines() override;
};

class CVacMoldDieCutRun : public CSheetMachine {
public:
  CVacMoldDieCutRun(IMachineOwner& owner, std::int32_t mti);

  AnsiString GetProcessName() override { return "Vacuum mold die cutting run"; }
  // The single line "Trim permimeter per CAD file".
  void GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) override;
  // Counted as the vacuum-molding run counts: in sets of parts when the mold holds several.
  AnsiString GetMachiningCaption() override;
  AnsiString GetPartUnitText() override;
  AnsiString GetPartUnitNote() override;
  // Takes the trim lines out of every view of a prepared copy; the design itself keeps them.
  void ProcessRegions(CCollectionDrawingContainer* collection, std::uint8_t mode) override;

private:
  CRunFabricationMachine* MoldRun();
};

class CVacMoldDieCutTool : public CToolFabricationMachine {
public:
  CVacMoldDieCutTool(IMachineOwner& owner, std::int32_t mti);

  AnsiString GetProcessName() override { return "Vacuum mold die cutting tool"; }
  void InitAppropriateColumn() override;
  void AddConstants() override;
  AnsiString GetPlanningCaption() override { return "Drawing, Planning"; }
  AnsiString GetMonitoringCaption() override { return "Assembling"; }
  AnsiString GetMachiningCaption() override { return "Assembling"; }
};
