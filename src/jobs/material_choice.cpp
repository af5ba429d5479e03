/*
 * Supplies the data and texts for choosing a part's raw material: which materials suit the used
 * processes, which stocked thicknesses suit the machines, the property cells, the tolerances and
 * the messages. FillMaterials has to come first, since FillThicknesses and CloseCheck look the
 * material up in the rows it leaves. FillThicknesses then fills the second shared list for one
 * material, and CloseCheck judges a thickness row against that list, so it must be called for the
 * same material. The property and tolerance functions read the global material tables instead and
 * do not depend on either list.
 */
#include "jobs/material_choice.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "foundation/crypt_ini.h"
#include "foundation/data_table.h"
#include "foundation/material_tables.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "jobs/job.h"
#include "jobs/machine_facts.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"
#include "jobs/record_binding.h"
#include "jobs/single_fab_record.h"
#include "machines/fabrication_machine.h"
#include "machines/material_records.h"
#include "machines/material_shape.h"
#include "machines/materials_list.h"
#include "machines/shape_chooser.h"

// The order must match kPropertySources, because PropertyText uses one column number for both. The
// names differ in places: Formability is read from the field FormabilityRating, Machinability from
// MachineAppropriate.
const TMaterialColumn kMaterialColumns[kMaterialColumnCount] = {
    {"Name", "Name", "Name"},
    {"Class", "Class", "Material type"},
    {"Cost", "Cost", "Cost index - must see help"},
    {"Usage", "Usage", "Common uses"},
    {"Density", "Density, lb/cu in", "Weight per volume"},
    {"MeltingPoint", "Melting point, F", "Temperature at which material starts to melt"},
    {"TemperatureRange", "Temperature range, F", "Working temperature range"},
    {"Hardness", "Hardness, Brinell/ Rockwell R",
     "Ability to resist dents and scratches as measured by the Brinell method (for metals) and by the Rockwell "
     "method R scale (for plastics)."},
    {"YieldStrength", "Yield strength, ksi", "Maximum stress that can be applied without permanent deformation."},
    {"ShearStrength", "Shear Strength, ksi", "Stress at which the material starts to separate under shear"},
    {"TensileStrength", "Tensile Strength, ksi", "Stress point at which material permanently deforms or breaks"},
    {"CorrosionResistance", "Corrosion Resistance", "Ability to resist attack by chemicals and gases"},
    {"Conductivity", "Conductivity % of Silver", "Ability to carry electric current"},
    {"ThermalConductivity", "Thermal Conductivity, Btu/hr-ft-F", "How well heat transfers through the material"},
    {"ThermalDiffusivity", "Thermal Diffusivity, sq in/min",
     "A material property that describes the rate at which heat diffuses through a body. "},
    {"ModulusOfElasticity", "Modulus Of Elasticity, 10^6 lb/sq in", "Change in size per applied stress"},
    {"CoefficientOfExpansion", "Coefficient Of Expansion, .001 in/in-F",
     "Amount of expansion when temperature changes"},
    {"Formability", "Formability", "Ability to bend and form shapes without heating"},
    {"Ductility", "Ductility", "Ability to bend and form shapes after heating"},
    {"Weldability", "Weldability", "Ability to join using heat (sometimes with an additional material)"},
    {"Heat-treatable", "Heat-treatable", "Ability to harden and strengthen by special high temperature treatment"},
    {"Machinability", "Machinability", "Ability to be cut and shaped with metal cutting tools"},
    {"Impact Strength", "Impact Strength", "Ability to resist breaking when struck with a sudden blow"},
    {"ChemicalResistance", "Chemical resistance", "The ability of material to resist the attack by corrosive chemicals"},
    {"Insulator", "Insulator", "The ability of material to resist conducting electricity"},
};

namespace {

// The raw-materials table's column of each grid column past the name, class and cost; the
// numbers are read as numbers.
struct TPropertySource {
  // Empty for the first three columns, which PropertyText answers from the material itself before
  // it gets to this table.
  const char* Field;
  // Decides whether the field's text is parsed and formatted anew or shown as it stands, and what
  // appears when there is no value.
  bool Number;
};
// PropertyText names columns 9 (ShearStrength) and 12 (Conductivity) by number, so a column
// inserted before them means changing those numbers too.
const TPropertySource kPropertySources[kMaterialColumnCount] = {
    {"", false},                       {"", false},
    {"", false},                       {"Usage", false},
    {"Density", true},                 {"MeltingPoint", false},
    {"TemperatureRange", false},       {"Hardness", true},
    {"YieldStrength", true},           {"ShearStrength", true},
    {"TensileStrength", true},         {"CorrosionResistance", false},
    {"Conductivity", true},            {"ThermalConductivity", true},
    {"ThermalDiffusivity", true},      {"ModulusOfElasticity", true},
    {"CoefficientOfExpansion", true},  {"FormabilityRating", false},
    {"Ductility", false},              {"WeldabilityRating", false},
    {"HeatTreatable", false},          {"MachineAppropriate", false},
    {"ImpactStrength", false},         {"ChemicalResistance", false},
    {"Insulator", false},
};

// Gives six decimals, so 2.5 becomes "2.500000".
AnsiString FormatF(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", value);
  return buf;
}

}  // namespace

CPartMaterialChoice::CPartMaterialChoice(CPart& part) : FPart(part) {}

// Each used process with a machine can veto the material, and the first veto ends the search. A
// part without used processes accepts every material.
bool CPartMaterialChoice::IsCompatible(TRawMaterial* material) const {
  CManufacturingProcessesManager& processes = FPart.GetProcesses();
  CMultipleFabsManager* fabs = FPart.GetJob().GetMultipleFabsManager();
  for (int i = 0; i < processes.GetUsedProcessesCount(); ++i) {
    TManufacturingProcess* process = processes.GetUsedProcess(i);
    CMachineTool* machine = process != nullptr ? process->MT : nullptr;
    if (machine == nullptr) continue;
    if (!machine->IsRawMaterialAppropriate(material)) return false;
    // Without a records manager, the machine's general verdict above is the whole test.
    if (fabs == nullptr) continue;
    std::vector<CSingleFabRecord*> records;
    fabs->GetSFRsForProcess(process, true, records, false);
    // A process without records leaves the verdict as it is.
    if (records.empty()) continue;
    // One record under which the material is available is enough for this process; the remaining
    // records are then not tried.
    bool accepted = false;
    for (CSingleFabRecord* record : records) {
      {
        // The machine is asked while the record is bound. The inner block ends the binding before
        // the next record is bound or the loop is left.
        TRecordBinding binding(record);
        accepted = machine->IsRawMaterialAvailable(material);
      }
      if (accepted) break;
    }
    if (!accepted) return false;
  }
  return true;
}

// Returns the row of the material with this code, or -1. Incompatible materials get a row as well,
// marked as such.
int CPartMaterialChoice::FillMaterials(std::int32_t code) {
  Rows.clear();
  int found = -1;
  CMaterialsList& list = FPart.GetMaterialsList();
  for (std::int32_t i = 0; i < list.GetRawMaterialsCount(); ++i) {
    TRawMaterial* material = list.GetRawMaterial(i);
    if (material == nullptr) continue;
    // The position counts rows, not list entries, because null materials are skipped: in a list of
    // A, null, B the material B is row 1. The first of several equal codes wins.
    if (material->Code == code && found < 0) found = static_cast<int>(Rows.size());
    Rows.push_back({material, IsCompatible(material)});
  }
  return found;
}

// The pointer leads into Rows and is good until FillMaterials runs again.
const TMaterialChoiceRow* CPartMaterialChoice::FindRow(std::int32_t code) const {
  for (const TMaterialChoiceRow& row : Rows)
    if (row.Material->Code == code) return &row;
  return nullptr;
}

void CPartMaterialChoice::FillThicknesses(std::int32_t code) {
  // Cleared before the checks, so an unknown or incompatible material leaves an empty list rather
  // than the thicknesses of the previous one.
  Thicknesses.clear();
  const TMaterialChoiceRow* row = FindRow(code);
  if (row == nullptr || !row->Compatible) return;
  std::vector<double> available;
  row->Material->GetAvailableThicknesses(available);
  for (double t : available) Thicknesses.push_back({t, true});
  // The mill and the moulds shape the part in depth: every stocked thickness will do.
  if (FPart.HasMachineWithFlagCleared() || FPart.GetMainFabricationMachine() == nullptr) return;
  // A single trial shape serves for all the thicknesses; its thickness is overwritten before the
  // machines are asked. If none can be made, every thickness stays suitable.
  std::unique_ptr<TShapedMaterial> shape = FPart.NewMaterialShape(row->Material);
  if (!shape) return;
  for (TThicknessChoice& choice : Thicknesses) {
    shape->Thickness = choice.Thickness;
    for (int m = 0; m < FPart.GetFabricationMachinesCount(); ++m) {
      CFabricationMachine* machine = FPart.GetFabricationMachine(m);
      if (machine == nullptr) continue;
      CShapeChooser* chooser = machine->GetShapeChooser();
      // A machine refuses either by its own test or by a nonzero answer from its shape chooser; a
      // machine without a chooser has just the first.
      if (!machine->IsShapedMaterialAcceptable(shape.get(), true) ||
          (chooser != nullptr && chooser->CheckShapedMaterial(*shape) != 0)) {
        // One refusing machine is enough. The row is marked and not removed, so row numbers keep
        // matching the stocked thicknesses.
        choice.Suitable = false;
        break;
      }
    }
  }
}

bool CPartMaterialChoice::ShapedStockApplies() const { return !FPart.HasMachineWithoutSheetStock(); }

bool CPartMaterialChoice::IsToleranceApplicable(double thickness) const {
  return FPart.GetJob().IsThicknessToleranceApplicable(thickness);
}

AnsiString CPartMaterialChoice::PartSizeText(double x) const {
  double l1 = 0, l2 = 0, t = 0, s = 0;
  CFabricationMachine* main = FPart.GetMainFabricationMachine();
  // Without a main machine the sizes stay 0 and the text is still built.
  if (main != nullptr) {
    CMaterialShape part, stock;
    main->GetPartBlockShape(part);
    main->GetStockShape(stock);
    // The shapes are in inches; from here on the lengths are in millimetres, like x.
    l1 = part.X * 25.4, l2 = part.Y * 25.4, t = part.Z * 25.4, s = stock.Z * 25.4;
  }
  // On a sheet machine the part is as thick as its stock. Equal t and s also keep the note about
  // increasing the thickness from appearing.
  if (FPart.UsesSheetMachine()) t = s = x;
  const bool undefined = std::fabs(t - kUndefinedThickness) <= 1e-9;
  const AnsiString thickness = undefined ? AnsiString("Undefined") : AnsiString(FormatLengthInDisplayUnitsDefault(t));
  AnsiString text = "Part size: " + FormatLengthInDisplayUnitsDefault(l2) + " x " +
                    FormatLengthInDisplayUnitsDefault(l1) + " x " + thickness;
  if (std::fabs(s - t) > 1e-9 && std::fabs(x - kUndefinedThickness) > 1e-9) {
    // The difference s - t is the stock's allowance over the part. With a part of 10, a stock of
    // 12 and x = 15, y is 13 and the note offers 13. With x = 11, y is 9, less than the part, and
    // there is no note.
    const double y = x - (s - t);
    if (x > t + 1e-9 && y > t + 1e-9)
      text += " (note: you can increase " + thickness + " to " + FormatLengthInDisplayUnitsDefault(y) + ")";
  }
  text += "\n";
  // The cast also gives null when there is no main machine, so no separate check is needed.
  if (auto* mill = dynamic_cast<IMillPartFacts*>(main)) {
    if (mill->AreAllSurfacesMachined())
      text += "Note: additional thickness is needed to remove warpage and surface imperfections.\n";
    text += "For milled parts, design the part before selecting a material thickness.\n";
  }
  text += "\nMaterials compatible with your job. If the material or size you want is greyed you may need to use a "
          "different machine.";
  return text;
}

// An empty text means that the choice can be accepted; otherwise the first failed check gives the
// message, material before thickness.
AnsiString CPartMaterialChoice::CloseCheck(const TRawMaterial* material, int thicknessRow) const {
  if (material == nullptr) return "Please select a material type in the left grid.";
  const TMaterialChoiceRow* row = FindRow(material->Code);
  if (row == nullptr || !row->Compatible) return "Please select a material compatible with your design in the grid.";
  if (ShapedStockApplies()) {
    const bool listed = thicknessRow >= 0 && thicknessRow < static_cast<int>(Thicknesses.size());
    const double t = listed ? Thicknesses[static_cast<std::size_t>(thicknessRow)].Thickness : 0.0;
    // A row outside the list was given the thickness 0 above, so this return also keeps the next
    // line from indexing with it.
    if (t == 0) return "Please select raw material size in the right grid.";
    if (!Thicknesses[static_cast<std::size_t>(thicknessRow)].Suitable)
      return "The chosen raw material size is not appropriate.";
  }
  return {};
}

AnsiString CPartMaterialChoice::PropertyText(const TRawMaterial& material, int column) {
  if (column == 0) return material.Name;
  if (column == 1) return material.ClassName;
  if (column == 2) return FormatF(material.GetPricePerKgForThickness(0));
  // Must stand before the lookup in kPropertySources, which has no entry for such a column; the
  // result is an empty text.
  if (column < 0 || column >= kMaterialColumnCount) return {};
  TDataTable* table = RawMaterialsTable;
  const TPropertySource& source = kPropertySources[column];
  // A number not known: shear strength and conductivity say so, the others stay blank.
  const auto unknownNumber = [column] { return column == 9 || column == 12 ? AnsiString(kUnknownPropertyText) : AnsiString(); };
  // SetCurrentCode moves the table to the material's record, which GetField reads below, so it has
  // to succeed first. The table stays on that record afterwards.
  if (table == nullptr || table->GetFieldIndex(source.Field) < 0 || !table->SetCurrentCode(material.Code))
    return source.Number ? unknownNumber() : AnsiString();
  const AnsiString text = table->GetField(source.Field);
  if (!source.Number) return text;
  double value = 0;
  // Zero counts as not known: a shear strength of "0" shows the unknown text, a density of "0" a
  // blank. The negated comparison catches a NaN as well.
  if (!PriceFileTextToFloat(text, value) || !(std::fabs(value) > 1e-10)) return unknownNumber();
  return FormatGeneral(value);
}

// The values keep the table's order, so an index from PreselectTolerance is also the record's
// position. Reading moves the table's current record.
std::vector<double> CPartMaterialChoice::Tolerances() {
  std::vector<double> values;
  TDataTable* table = MaterialTolerancesTable;
  if (table == nullptr) return values;
  table->First();
  const std::int32_t count = table->GetRecordCount();
  for (std::int32_t i = 0; i < count; ++i, table->Next()) values.push_back(table->GetFloatField("Tolerance"));
  return values;
}

// The comparison is exact, so a value that differs in its last bit falls through to the default.
// There is no break, so the last match wins: 0.2 in {0.1, 0.2, 0.2} gives 2.
int CPartMaterialChoice::PreselectTolerance(const std::vector<double>& tolerances, double tolerance) {
  int found = -1;
  for (std::size_t i = 0; i < tolerances.size(); ++i)
    if (tolerances[i] == tolerance) found = static_cast<int>(i);
  if (found >= 0) return found;
  // The second item by default; a shorter list takes what it has.
  if (tolerances.size() >= 2) return 1;
  // A single tolerance gives 0, an empty list -1, which callers must not use as an index.
  return tolerances.empty() ? -1 : 0;
}
