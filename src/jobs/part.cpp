/*
 * Holds one part of a job together: the machines that make it, its material, its design with the
 * copies made for manufacturing and validation, and the marks telling which results are outdated.
 * The setters for those marks cascade, so that outdating validation also outdates the price, the
 * job's plans and the cached record prices. Machine queries walk the list of used processes, in
 * which one machine may stand several times. The manufacturing and validation copies are made on
 * first request and kept, and the shop's machines must let go of them before they are freed.
 */
#include "jobs/part.h"

#include <algorithm>
#include <cmath>

#include "drawing/collection.h"
#include "foundation/assertion.h"
#include "foundation/material_tables.h"
#include "jobs/job.h"
#include "jobs/machine_facts.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/vellworks.h"
#include "jobs/works_editor.h"
#include "machines/material_records.h"
#include "machines/materials_list.h"
#include "machines/null_machine.h"
#include "machines/tool_machine.h"
#include "shipping/geo_distance.h"

namespace {

// The null machine is a placeholder that stands in the list like a real one, so queries about real
// machines have to filter it out by type.
bool IsNullMachine(const CMachineTool* machine) { return dynamic_cast<const CNullMachine*>(machine) != nullptr; }

CRunAndToolFabricationMachine* AsComposite(CMachineTool* machine) {
  return dynamic_cast<CRunAndToolFabricationMachine*>(machine);
}

CFabricationMachine* AsFabrication(CMachineTool* machine) { return dynamic_cast<CFabricationMachine*>(machine); }

}  // namespace

// ---------------------------------------------------------------- construction

CPart::CPart(CJob& job) : FJob(job), FEditor(job.GetShop().GetEditor()) {
  FProgress = std::make_unique<CProgressManager>(0);
  FProcesses = std::make_unique<CManufacturingProcessesManager>(*this);
  FMaterialsList = std::make_unique<CMaterialsList>(this, &job.GetCountryRegions(),
                                                    job.GetShop().GetFabricatorsManager());
  FShapedMaterial = std::make_unique<TShapedMaterial>(FMaterialsList.get());
  // Without an editor there is no design and no state manager, and the methods below test for
  // both.
  if (FEditor != nullptr) {
    FDesign = FEditor->GetDesign();
    FDrawingStates = std::make_unique<CDrawingStatesManager>(FDesign);
  }
  // The pieces come last because their maker is handed this part and may use the members built
  // above.
  if (const auto& pieces = GetJobSlots().Pieces) FPieces = pieces(*this);
}

// Members go in an explicit order. The copies are released while the job's shop can still be
// reached, and the shaped material goes before the materials list whose pointer it was given.
CPart::~CPart() {
  FPieces.reset();
  FreeManufacturingDrawings();
  FProgress.reset();
  FProcesses.reset();
  FDrawingStates.reset();
  FShapedMaterial.reset();
  FMaterialsList.reset();
}

// Clearing the machines before the copies are freed is harmless, as FreeManufacturingDrawings
// tells every machine of the shop and not just those of the part.
void CPart::Reset() {
  FMachineMaterialCode = -1;
  FTolerance = kNewDesignTolerance;
  ClearMachines();
  // Copies of the design that was there would otherwise outlive it.
  FreeManufacturingDrawings();
  if (FEditor != nullptr) FEditor->ClearDesign();
  MarkState(psValidation, true);
  MarkState(psPrice, true);
  MarkState(psPriceInfo, true);
}

// ---------------------------------------------------------------- drawing states

bool CPart::IsStateChanged(TPartStateSlot slot) {
  // With no state manager everything reads as outdated, so results are computed again rather than
  // trusted, and MarkState does nothing.
  return FDrawingStates == nullptr || FDrawingStates->IsChanged(slot);
}

void CPart::MarkState(TPartStateSlot slot, bool outdated) {
  if (FDrawingStates != nullptr) FDrawingStates->SetChanged(slot, outdated);
}

void CPart::InvalidateJobPlans() {
  if (IJobPlans* plans = FJob.GetPlans()) plans->InvalidatePlans();
}

bool CPart::IsValidationOutdated() { return IsStateChanged(psValidation); }
bool CPart::IsPriceOutdated() { return IsStateChanged(psPrice); }
bool CPart::IsPriceInfoOutdated() { return IsStateChanged(psPriceInfo); }
bool CPart::IsOrderCalcOutdated() { return IsStateChanged(psOrderCalc); }
bool CPart::ArePlansOutdated() { return IsStateChanged(psPlans); }
bool CPart::IsValidationOrPriceOutdated() { return IsValidationOutdated() || IsPriceOutdated(); }

// Outdating the validation outdates the price as well, but marking it current leaves the price
// marks alone: a validated part still has to be priced.
void CPart::SetValidationOutdated(bool outdated) {
  MarkState(psValidation, outdated);
  if (outdated) SetPriceOutdated(true);
}

// Marking the price current touches the two price slots only. Marking it outdated also drops the
// plans and the records' cached prices, which were derived from it.
void CPart::SetPriceOutdated(bool outdated) {
  MarkState(psPrice, outdated);
  MarkState(psPriceInfo, outdated);
  if (!outdated) return;
  // An outdated price calls for more than the order calculation, so the mark for that smaller step
  // is withdrawn.
  MarkState(psOrderCalc, false);
  InvalidateJobPlans();
  // Every record's cached price goes with it (the job makes its records before its part).
  if (CMultipleFabsManager* records = FJob.GetMultipleFabsManager()) records->ClearSFRsPriced();
}

// A milder form of SetPriceOutdated(true): the records lose their cached prices, but the order
// calculation mark stays and the job's plans are not invalidated.
void CPart::MarkPriceForRecalculation() {
  MarkState(psPrice, true);
  MarkState(psPriceInfo, true);
  if (CMultipleFabsManager* records = FJob.GetMultipleFabsManager()) records->ClearSFRsPriced();
}

// Outdates what is built on top of the price, namely the price information and the plans, while
// psPrice and the records' cached prices stay valid.
void CPart::SetOrderCalcOutdated(bool outdated) {
  MarkState(psOrderCalc, outdated);
  if (!outdated) return;
  MarkState(psPriceInfo, true);
  MarkState(psPlans, true);
  InvalidateJobPlans();
}

// Plans that are current imply a current order calculation, so its mark is cleared with theirs;
// outdating the plans does not set it.
void CPart::SetPlansOutdated(bool outdated) {
  MarkState(psPlans, outdated);
  if (!outdated) MarkState(psOrderCalc, false);
}

void CPart::SetAllOutdated(bool outdated) {
  // This must precede SetAllChanged: when outdating it clears psOrderCalc, and in the reverse
  // order that one slot would end up cleared.
  SetPriceOutdated(outdated);
  if (FDrawingStates != nullptr) FDrawingStates->SetAllChanged(outdated);
  // The copies' measures are kept beside the slots: they go with the part's own facts.
  if (outdated) {
    // The measures have a lock of their own, held here just for the clearing.
    std::lock_guard<std::mutex> guard(FMeasuresLock);
    FMeasures.clear();
  }
}

// ---------------------------------------------------------------- machines

CMachineTool* CPart::GetMachine(int index) const {
  ZASSERT_TEXT(index >= 0 && index < GetMachinesCount(), "i >= 0 && i < MachinesCount");
  return FProcesses->GetUsedProcess(index)->MT;
}

namespace {

// A tool to be made that has no material yet takes the first one the price file marks as fit for
// it, so that a new design is priced without a visit to its tooling page, which shows the choice
// and changes it. A design opened without one gets it the same way, as its machines join the
// part; a chosen material, or a tool reused from a prior job, is left as it is.
void ChooseDefaultToolMaterial(CMachineTool* machine, CMaterialsList& materials) {
  // Both casts must succeed: a machine that is no composite, or whose tool machine is of another
  // kind, has no tool material to choose.
  auto* composite = dynamic_cast<CRunAndToolFabricationMachine*>(machine);
  auto* tool = composite != nullptr ? dynamic_cast<CToolFabricationMachine*>(composite->ToolMachine()) : nullptr;
  if (tool == nullptr || tool->GetToolOrigin() != toManufacture || tool->GetMaterialCode() != -1) return;
  // The order of the raw materials list decides, as the first fit wins. If none fits, the code
  // stays -1.
  for (std::int32_t i = 0; i < materials.GetRawMaterialsCount(); ++i) {
    TRawMaterial* material = materials.GetRawMaterial(i);
    if (material != nullptr && tool->IsRawMaterialAppropriate(material)) {
      tool->SetMaterialCode(material->Code);
      return;
    }
  }
}

}  // namespace

// The process is entered before the machine is told, so OnAddedToPart already finds it in the
// part. With notify false, both that call and the default tool material are skipped.
void CPart::AddMachine(CMachineTool* machine, int index, bool notify) {
  FProcesses->AddUsedProcess(machine, index);
  if (!notify) return;
  machine->OnAddedToPart();
  ChooseDefaultToolMaterial(machine, GetMaterialsList());
}

void CPart::RemoveMachine(int index) {
  ZASSERT_TEXT(index >= 0 && index < GetMachinesCount(), "_Index >= 0 && _Index < MachinesCount");
  FProcesses->RemoveUsedProcess(index);
}

int CPart::IndexOfMachine(const CMachineTool* machine) const { return FProcesses->IndexOfUsedProcess(machine); }

// Takes out only the first process of the machine; a type the shop does not have, or the part does
// not use, is ignored.
void CPart::RemoveMachineByType(std::uint8_t code) {
  CMachineTool* machine = FJob.GetShop().MachineToolByMTT(code);
  if (machine == nullptr) return;
  const int index = IndexOfMachine(machine);
  if (index >= 0) RemoveMachine(index);
}

void CPart::RemoveFinishers() {
  // Runs backwards because a removal shifts the later indexes down, which would make a forward
  // loop skip the next process.
  for (int i = GetMachinesCount() - 1; i >= 0; --i)
    if (GetMachine(i)->GetMTT() == mtFinisher) RemoveMachine(i);
}

bool CPart::RemoveUnusedMachines() {
  // Unused machines are collected first and removed afterwards, so the scan is not disturbed by
  // shifting indexes. The search in the list keeps a machine with several processes from being
  // entered twice.
  std::vector<CMachineTool*> unused;
  for (int i = 0; i < GetMachinesCount(); ++i) {
    CMachineTool* machine = GetMachine(i);
    if (!machine->HasLines() && std::find(unused.begin(), unused.end(), machine) == unused.end())
      unused.push_back(machine);
  }
  // Every process of an unused machine goes: the finisher has one per finishing method.
  for (CMachineTool* machine : unused)
    for (int index = IndexOfMachine(machine); index >= 0; index = IndexOfMachine(machine)) RemoveMachine(index);
  return !unused.empty();
}

bool CPart::UpdateUsedMachines() {
  bool result = RemoveUnusedMachines();
  CVellworks& shop = FJob.GetShop();
  for (int i = 0; i < shop.MachineToolsCount(); ++i) {
    CMachineTool* machine = shop.MachineTools(i);
    if (machine->HasLines()) result = machine->AddToPart();
  }
  return result;
}

int CPart::GetFabricationMachinesCount() const {
  int count = 0;
  for (int i = 0; i < GetMachinesCount(); ++i)
    if (AsFabrication(GetMachine(i)) != nullptr) ++count;
  return count;
}

// Index counts fabrication machines only: it goes down at each one met, and the one that finds it
// at 0 is returned. In a list of a fabrication machine, another kind and a second fabrication
// machine, index 1 yields the third entry. Past the end the result is null.
CFabricationMachine* CPart::GetFabricationMachine(int index) const {
  for (int i = 0; i < GetMachinesCount(); ++i)
    if (CFabricationMachine* machine = AsFabrication(GetMachine(i)))
      if (index-- == 0) return machine;
  return nullptr;
}

int CPart::GetRunAndToolMachinesCount() const {
  int count = 0;
  for (int i = 0; i < GetMachinesCount(); ++i)
    if (AsComposite(GetMachine(i)) != nullptr) ++count;
  return count;
}

// Counts composites in the same way, but returns the tool machine inside the composite and not the
// composite itself.
CFabricationMachine* CPart::GetRunAndToolMachine(int index) const {
  for (int i = 0; i < GetMachinesCount(); ++i)
    if (CRunAndToolFabricationMachine* machine = AsComposite(GetMachine(i)))
      if (index-- == 0) return machine->ToolMachine();
  return nullptr;
}

int CPart::GetVisibleMachinesCount() const {
  int count = 0;
  for (int i = 0; i < GetMachinesCount(); ++i)
    if (GetMachine(i)->VisibleInUI) ++count;
  return count;
}

CMachineTool* CPart::GetVisibleMachine(int index) const {
  for (int i = 0; i < GetMachinesCount(); ++i) {
    CMachineTool* machine = GetMachine(i);
    // The order of the two conditions matters: a hidden machine must not use up a step of the
    // index.
    if (machine->VisibleInUI && index-- == 0) return machine;
  }
  return nullptr;
}

// A composite counts twice, once for its tool and once for its run.
int CPart::GetPricedMachinesCount() const { return GetRunAndToolMachinesCount() + GetMachinesCount(); }

// Tools come first, then the part's machines in list order, with a composite replaced by its run
// machine. For a mill followed by one composite there are three: index 0 is the composite's tool,
// 1 the mill, 2 the composite's run machine.
CMachineTool* CPart::GetPricedMachine(int index) const {
  const int toolCount = GetRunAndToolMachinesCount();
  ZASSERT_TEXT(index >= 0 && index < toolCount + GetMachinesCount(), "i >= 0 && i < TMCount + RMCount");
  if (index < toolCount) return GetRunAndToolMachine(index);
  CMachineTool* machine = GetMachine(index - toolCount);
  if (CRunAndToolFabricationMachine* composite = AsComposite(machine)) return composite->RunMachine();
  return machine;
}

// The first fabrication machine that is neither a null machine nor flagged as not main, so the
// order of the list matters. The result can be null, and FillShapedMaterial has a fallback for
// that.
CFabricationMachine* CPart::GetMainFabricationMachine() const {
  for (int i = 0; i < GetMachinesCount(); ++i) {
    CMachineTool* machine = GetMachine(i);
    if (IsNullMachine(machine) || machine->FNotMainMachine) continue;
    if (CFabricationMachine* fabrication = AsFabrication(machine)) return fabrication;
  }
  return nullptr;
}

bool CPart::UsesMachineType(std::uint8_t code) const { return GetMachineOfType(code) != nullptr; }

CMachineTool* CPart::GetMachineOfType(std::uint8_t code) const {
  for (int i = 0; i < GetMachinesCount(); ++i)
    if (GetMachine(i)->GetMTT() == code) return GetMachine(i);
  return nullptr;
}

// Compares the MTI, not the MTT that GetMachineOfType uses, and looks at the tool and run machines
// inside composites too.
bool CPart::UsesPricedMachineMTI(std::int32_t mti) const {
  for (int i = 0; i < GetPricedMachinesCount(); ++i)
    if (GetPricedMachine(i)->GetMTI() == mti) return true;
  return false;
}

bool CPart::UsesPricedMachineLike(const CMachineTool* machine) const { return UsesPricedMachineMTI(machine->GetMTI()); }

bool CPart::UsesSheetMachine() const {
  for (int i = 0; i < GetPricedMachinesCount(); ++i)
    if (GetPricedMachine(i)->IsSheetMachine()) return true;
  return false;
}

bool CPart::HasRealMachines() const {
  for (int i = 0; i < GetMachinesCount(); ++i)
    if (!IsNullMachine(GetMachine(i))) return true;
  return false;
}

bool CPart::IsMachineTypeDrawn(std::uint8_t code) {
  CMachineTool* machine = FJob.GetShop().MachineToolByMTT(code);
  return machine != nullptr && machine->HasLines();
}

// The flag meant is FFlatPart: one fabrication machine without it is enough for the manufacturing
// copy to get its profile regions prepared.
bool CPart::HasMachineWithFlagCleared() {
  for (int i = 0; i < GetFabricationMachinesCount(); ++i)
    if (!GetFabricationMachine(i)->FFlatPart) return true;
  return false;
}

bool CPart::HasMachineNeedingPreparedCopy() const {
  for (int i = 0; i < GetFabricationMachinesCount(); ++i)
    if (GetFabricationMachine(i)->FMultiViewWork) return true;
  return false;
}

bool CPart::HasMachineWithoutSheetStock() const {
  // The kinds that take no standard stock thickness (extrusion, injection molding) are the ones
  // that do not work from sheet stock.
  for (int i = 0; i < GetMachinesCount(); ++i)
    if (!GetMachine(i)->FCheckStandardThickness) return true;
  return false;
}

// Regions are processed for each fabrication machine before bend lines are gathered. Passing null
// for bendLines skips the second step. The bender is taken from the shop, so it need not be among
// the part's machines, but the shop must have one.
bool CPart::ProcessRegionsForMachines(CCollectionDrawingContainer* drawing, std::vector<CDrawingPrim*>* bendLines,
                                      std::uint8_t mode) {
  for (int i = 0; i < GetFabricationMachinesCount(); ++i) GetFabricationMachine(i)->ProcessRegions(drawing, mode);
  if (bendLines != nullptr) {
    CMachineTool* bender = FJob.GetShop().MachineToolByMTT(mtBending);
    ZASSERT_TEXT(bender != nullptr, "Bender != NULL");
    if (auto* lines = dynamic_cast<IBendLineSource*>(bender); lines != nullptr && drawing != nullptr)
      lines->GetBendLines(*bendLines, drawing->GetContainer(0));
  }
  return true;
}

// There is no early exit, because each machine must get its turn to assign; the result tells
// whether at least one did.
bool CPart::RunOperationAssigners() {
  bool result = false;
  for (int i = 0; i < GetFabricationMachinesCount(); ++i) {
    CFabricationMachine* machine = GetFabricationMachine(i);
    if (machine->AssignOperations(machine->GetMTT())) result = true;
  }
  return result;
}

// Pair with ThawStockSizes over an unchanged machine list: both walk the current list, so a
// machine removed in between would not get its EndExtentsCache.
void CPart::FreezeStockSizes() {
  for (int i = 0; i < GetFabricationMachinesCount(); ++i) GetFabricationMachine(i)->BeginExtentsCache();
}

void CPart::ThawStockSizes() {
  for (int i = 0; i < GetFabricationMachinesCount(); ++i) GetFabricationMachine(i)->EndExtentsCache();
}

// Starts from a reset counter, lets the machines, the priced machines and the distance calculator
// add their steps, and only then reads the total, which goes to the plans and to the progress
// maximum.
void CPart::CountValidationSteps(std::uint8_t mode) {
  CProgressManager& progress = *FProgress;
  progress.Reset();
  progress.ShowEnabled = true;
  progress.UpdateEnabled = true;
  for (int i = 0; i < GetMachinesCount(); ++i) GetMachine(i)->AddProgressSteps(progress);
  for (int i = 0; i < GetPricedMachinesCount(); ++i) GetPricedMachine(i)->AddValidationProgress(progress, mode);
  CGeoDistanceCalculator::AddProgressSteps(progress);
  const std::int32_t total = progress.GetTotal();
  if (IJobPlans* plans = FJob.GetPlans()) plans->SetProgressStepCount(total);
  progress.AddToMax(total);
}

// ---------------------------------------------------------------- material

TRawMaterial* CPart::GetRawMaterial() {
  if (FRawMaterialCode == -1) return nullptr;
  return FMaterialsList->FindRawMaterial(FRawMaterialCode);
}

// Code -1 means no material; it is stored without telling the machines, while any other code is
// announced to each of them.
void CPart::SetMachineMaterialCode(std::int32_t code) {
  FMachineMaterialCode = code;
  if (code == -1) return;
  for (int i = 0; i < GetMachinesCount(); ++i) GetMachine(i)->MaterialChanged();
}

// The record is refilled on every call and stays owned by the part, so a pointer kept from an
// earlier call shows the newer values. NewMaterialShape gives an independent record.
TShapedMaterial* CPart::GetShapedMaterial() {
  RefreshShapedMaterial();
  return FShapedMaterial.get();
}

// The caller owns the record. It gets no stock price lookup, so it keeps the unpriced price per
// kilogram.
std::unique_ptr<TShapedMaterial> CPart::NewMaterialShape(TRawMaterial* rawMaterial) {
  auto record = std::make_unique<TShapedMaterial>();
  FillShapedMaterial(*record, rawMaterial);
  return record;
}

void CPart::FillShapedMaterial(TShapedMaterial& record, TRawMaterial* rawMaterial) {
  // A null argument means the part's own material, which must then be set and found in the list,
  // or the assertion fails.
  TRawMaterial* material = rawMaterial != nullptr ? rawMaterial : GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "TestRawMaterial != NULL");
  record.RawMaterialCode = material->Code;
  record.FRawMaterial = material;
  record.ShapeInfo = nullptr;
  // A preliminary kind: a turned mill part overrides it with 5 below. A part without machines gets
  // 2.
  record.ShapeKind = HasMachineWithoutSheetStock() ? 4 : 2;
  if (CFabricationMachine* main = GetMainFabricationMachine()) {
    CMaterialShape shape;
    main->GetStockShape(shape);
    // Stock sizes come in inches and the record holds millimetres: 12 inches become 304.8.
    record.Width = shape.X * 25.4;
    record.Length = shape.Y * 25.4;
    if (main->GetMTT() == mtMill) {
      auto* mill = dynamic_cast<IMillPartFacts*>(main);
      if (mill != nullptr && mill->IsTurned()) record.ShapeKind = 5;
    }
  } else {
    record.Width = kDefaultStockSizeInch * 25.4;
    record.Length = kDefaultStockSizeInch * 25.4;
  }
  record.Thickness = FThickness;
  record.CustomPricePerKg = kUnpricedStockPricePerKg;
}

void CPart::RefreshShapedMaterial() {
  TShapedMaterial& record = *FShapedMaterial;
  FillShapedMaterial(record, nullptr);
  // The lookup needs the material code, so the record is filled first. Filling also puts back the
  // unpriced price, which therefore stands when no stock entry matches the thickness.
  if (TShapeInfo* stock = FMaterialsList->FindShapeInfo(record.RawMaterialCode, FThickness)) {
    record.CustomPricePerKg = stock->Price;
    record.HasCustomPrice = 1;
    record.PriceSource = mpsStockSize;
  } else {
    record.HasCustomPrice = 0;
  }
}

// Looks for the row whose tolerance equals the part's within 1e-9, since floating-point values may
// differ in the last digits. No table or no match gives no discount. The scan moves the table's
// current record and leaves it on the row found.
double CPart::GetToleranceCostDiscount() const {
  if (MaterialTolerancesTable == nullptr) return 0.0;
  TDataTable& table = *MaterialTolerancesTable;
  table.First();
  for (std::int32_t i = 0; i < table.GetRecordCount(); ++i) {
    if (std::fabs(table.GetFloatField("Tolerance") - FTolerance) <= 1e-9) return table.GetFloatField("CostDiscount");
    table.Next();
  }
  return 0.0;
}

// ---------------------------------------------------------------- the design and its copies

CDrawingContainer* CPart::GetFirstDesignView() const { return FDesign != nullptr ? FDesign->GetContainer(0) : nullptr; }

// Returns a fresh copy owned by the caller, or null without a design. Machine parameters are
// copied before the profile regions are prepared, and invalid lines and single-item groups are
// cleaned out last, whether or not regions were prepared.
std::unique_ptr<CCollectionDrawingContainer> CPart::MakeManufacturingDrawing() {
  if (FDesign == nullptr) return nullptr;
  std::unique_ptr<CCollectionDrawingContainer> copy(FDesign->CreateManufacturingCopy(0, true));
  if (copy == nullptr) return nullptr;
  if (HasMachineWithFlagCleared() || HasMachineNeedingPreparedCopy()) {
    copy->CopyMachineParamsFrom(*FDesign);
    copy->PrepareProfileRegions();
  }
  copy->DeleteInvalidLines();
  copy->DissolveSingleItemGroups();
  return copy;
}

// Made on first request and then reused, so a later change of the design does not show in it until
// the copy is freed and made again. Callers must not delete it.
CCollectionDrawingContainer* CPart::GetManufacturingDrawing() {
  if (FManufacturingDrawing == nullptr) FManufacturingDrawing = MakeManufacturingDrawing();
  return FManufacturingDrawing.get();
}

// A separate copy built the same way, so work on the validation drawing leaves the manufacturing
// drawing untouched.
CCollectionDrawingContainer* CPart::GetValidationDrawing() {
  if (FValidationDrawing == nullptr) FValidationDrawing = MakeManufacturingDrawing();
  return FValidationDrawing.get();
}

CDrawingContainer* CPart::GetFirstManufacturingView() {
  CCollectionDrawingContainer* drawing = GetManufacturingDrawing();
  return drawing != nullptr ? drawing->GetContainer(0) : nullptr;
}

void CPart::FreeManufacturingDrawings() {
  // The machines let go of what they keep of the copies first (the mill's operation sequence
  // and a simulator bound to the copy point into its lines), also those the part no longer uses.
  CVellworks& shop = FJob.GetShop();
  // Both copies are announced to the machines before either is destroyed. Pointers obtained from
  // the getters above dangle after this method.
  for (const auto* copy : {FValidationDrawing.get(), FManufacturingDrawing.get()}) {
    if (copy == nullptr) continue;
    for (int i = 0; i < shop.MachineToolsCount(); ++i) shop.MachineTools(i)->ForgetDesignCopy(*copy);
  }
  FValidationDrawing.reset();
  FManufacturingDrawing.reset();
}
