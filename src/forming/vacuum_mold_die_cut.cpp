/*
 * Builds the composite that presses formed parts out of their sheet, together with its two halves,
 * the cutting run and the knife. The composite creates both halves; all three carry the same type
 * code, and the halves are told apart by their ids and constant sections. The run borrows its
 * caption and part units from the vacuum mold's run, looked up through the owner at each call, and
 * strips trim lines from prepared copies of the drawing. The tool adds the constants for the knife
 * and its plywood base. The run's expert and both price calculators are supplied as factories.
 */
#include "forming/vacuum_mold_die_cut.h"

#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "forming/vacuum_mold.h"
#include "forming/vacuum_mold_expert.h"
#include "forming/vacuum_mold_price_calc.h"
#include "machines/machine_owner.h"
#include "machines/machine_specification.h"

// ---------------------------------------------------------------- CVacMoldDieCut

CVacMoldDieCut::CVacMoldDieCut(IMachineOwner& owner, std::int32_t mti) : CRunAndToolFabricationMachine(owner, mti) {
  FMTT = mtVacMoldDieCut;
  RegisterColor(FName);
  FHasSpecifications = true;
}

void CVacMoldDieCut::CreateSubMachines() {
  FRunMachine = NewMachine<CVacMoldDieCutRun>(*FOwner, kVacMoldDieCutRunMTI);
  FToolMachine = NewMachine<CVacMoldDieCutTool>(*FOwner, kVacMoldDieCutToolMTI);
}

// Both getters give null while the matching half has not been created or is of another class, so a
// caller has to test the result.
CVacMoldDieCutRun* CVacMoldDieCut::GetRun() const { return dynamic_cast<CVacMoldDieCutRun*>(FRunMachine.get()); }
CVacMoldDieCutTool* CVacMoldDieCut::GetTool() const { return dynamic_cast<CVacMoldDieCutTool*>(FToolMachine.get()); }

// ---------------------------------------------------------------- CVacMoldDieCutRun

CVacMoldDieCutRun::CVacMoldDieCutRun(IMachineOwner& owner, std::int32_t mti) : CSheetMachine(owner, mti) {
  FMTT = mtVacMoldDieCut;
  FConstantsSection = kVacMoldDieCutRunSection;
  MachineOptions.Calculator.PriceSetupJob = false;
  MachineOptions.Calculator.ReuseCachedPrice = false;
  // The lambda captures nothing and works on the machine passed in, so it does not depend on the
  // lifetime of this object.
  FExpertClass = [](CMachineTool& machine) { return std::make_unique<CVacMoldDieCutExpert>(machine); };
  FPriceCalculatorClass = [](CMachineTool& machine) { return std::make_unique<CVacMoldDieCutRunPriceCalc>(machine); };
}

void CVacMoldDieCutRun::GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t) {
  TMachineSpecification line;
  line.Assign("Trim permimeter per CAD file", AnsiString(), 1, AnsiString());
  lines.push_back(line);
}

// Finds the mold afresh on each call rather than keeping a pointer. The result is null when the
// owner has no mold of class CVacMold, and the three caption and unit methods below then fall back
// to the sheet machine's own text.
CRunFabricationMachine* CVacMoldDieCutRun::MoldRun() {
  auto* mold = dynamic_cast<CVacMold*>(FOwner->MachineToolByMTT(mtVacMold));
  return mold != nullptr ? mold->GetRun() : nullptr;
}

AnsiString CVacMoldDieCutRun::GetMachiningCaption() {
  CRunFabricationMachine* run = MoldRun();
  return run != nullptr ? run->GetMachiningCaption() : CSheetMachine::GetMachiningCaption();
}

AnsiString CVacMoldDieCutRun::GetPartUnitText() {
  CRunFabricationMachine* run = MoldRun();
  return run != nullptr ? run->GetPartUnitText() : CSheetMachine::GetPartUnitText();
}

AnsiString CVacMoldDieCutRun::GetPartUnitNote() {
  CRunFabricationMachine* run = MoldRun();
  return run != nullptr ? run->GetPartUnitNote() : CSheetMachine::GetPartUnitNote();
}

void CVacMoldDieCutRun::ProcessRegions(CCollectionDrawingContainer* collection, std::uint8_t) {
  // Only a working copy loses its trim lines: the customer's design must keep them.
  if (collection == nullptr || collection == FOwner->GetDesign()) return;
  // Containers that are not machine drawing views fail the cast and are skipped.
  for (int i = 0; i < collection->GetCount(); ++i)
    if (auto* view = dynamic_cast<CMachineDrawingContainer*>(collection->GetContainer(i)))
      view->RemoveLinesOfMachine(mtVacMoldDieCut);
}

// ---------------------------------------------------------------- CVacMoldDieCutTool

CVacMoldDieCutTool::CVacMoldDieCutTool(IMachineOwner& owner, std::int32_t mti) : CToolFabricationMachine(owner, mti) {
  FMTT = mtVacMoldDieCut;
  FConstantsSection = kVacMoldDieCutToolSection;
  FPriceCalculatorClass = [](CMachineTool& machine) { return std::make_unique<CVacMoldDieCutToolPriceCalc>(machine); };
}

void CVacMoldDieCutTool::InitAppropriateColumn() {
  // The base call comes first so that the column name set here is the one that remains.
  CToolFabricationMachine::InitAppropriateColumn();
  FAppropriateColumn = "VacMoldDieCutToolAppropriate";
}

void CVacMoldDieCutTool::AddConstants() {
  CToolFabricationMachine::AddConstants();
  AddConstant("KnifePerimCost", "Pricing", "Linear cost of steel knife", "$/in", "Linear cost of steel knife for tooling",
              2.0);
  AddConstant("PlywoodHeight", "Specs", "Height of plywood baseplate", "in", "Height of baseplate for mounting a knife",
              1.0);
  AddConstant("BaseplateMargin", "Specs", "Baseplate margin", "in",
              "Distance between part edge and plywood baseplate edge. Used for plywood baseplate dimensions "
              "calculation.",
              1.0);
  AddConstant("ToolPerimTime", "Time", "Tool perim time", "Iron-min",
              "Time needed to machine one inch of contour line, total time for male and female parts where "
              "applicable. (For machinest cost use Monitor Ratio field.)",
              1.93);
  AddConstant("TimeToMachine1SharpAngle", "Time", "Time to machine 1 sharp angle", "Iron-min",
              "Time needed to machine one sharp angle", 1.0);
}
