/*
 * Collects the processes the shop's machines offer into two owning catalogues, one of the machines
 * as used and one of the machines as priced, and keeps the part's ordered choice as bare pointers
 * into the first. BuildProcessLists has to run before the lookups can find anything, and running
 * it again replaces the process objects. Pricing walks the used list and trades each run-and-tool
 * machine for its two halves, found in the second catalogue. The turned and milled analysis needs
 * neither catalogue: it reads the mill lines of the part's design and writes its verdict per line
 * into their turned flags.
 */
#include "jobs/manufacturing_processes.h"

#include <cfloat>
#include <cmath>
#include <mutex>
#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_prim.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/assertion.h"
#include "geometry/polygon.h"
#include "jobs/job.h"
#include "jobs/machine_facts.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/fabrication_machine.h"
#include "machines/finishing_methods.h"
#include "machines/null_machine.h"

namespace {

// Applied to x and y separately, so the accepted area is a square: a centre 0.00009 off in both
// axes passes although it lies about 0.00013 away.
constexpr double kConcentricTolerance = 0.0001;

// Null means an ordinary machine; the pricing code branches on that.
CRunAndToolFabricationMachine* AsComposite(CMachineTool* machine) {
  return dynamic_cast<CRunAndToolFabricationMachine*>(machine);
}

// The turned flag of a line's own parameters; null when they are no mill parameters.
ITurnedLineParams* TurnedFlagOf(CMachineParams* params) { return dynamic_cast<ITurnedLineParams*>(params); }

}  // namespace

// The machines are compared before the machine itself is asked, so AreProcessesEqual gets two
// processes of its own machine. A process without a machine equals nothing, not even itself.
bool SameManufacturingProcess(TManufacturingProcess* first, TManufacturingProcess* second) {
  if (first == nullptr || second == nullptr || first->MT != second->MT || first->MT == nullptr) return false;
  return first->MT->AreProcessesEqual(first, second);
}

T2DPoint GetRegionCenter(CDrawingPrim* line) {
  {
    // The outline may be rebuilt by another thread's question at the same time.
    std::lock_guard lock(ItemOutlineLock());
    if (CPolygon* polygon = line->GetPolygon()) {
      const T2DCoordDef centroid = polygon->GetCentroid();
      // FLT_MAX in either coordinate means the polygon has no centroid; the bounds are used then,
      // as they are when there is no polygon.
      if (centroid.x != FLT_MAX && centroid.y != FLT_MAX) return T2DPoint{centroid.x, centroid.y};
    }
  }
  // The lock is already released here. Bounds of 1 to 5 in x and 2 to 4 in y give the centre (3,
  // 3).
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  line->GetBounds(minX, minY, maxX, maxY);
  return T2DPoint{(minX + maxX) / 2.0, (minY + maxY) / 2.0};
}

bool IsCircleCentredAt(CDrawingPrim* line, const T2DPoint& point) {
  // A line of two items fails even when both are circles, because a single full circle is what can
  // be turned.
  if (line == nullptr || line->GetItemsCount() != 1) return false;
  auto* circle = dynamic_cast<CCircle*>(line->GetItem(0));
  if (circle == nullptr) return false;
  double radius = 0;
  T2DPoint centre;
  if (!circle->GetCircle(radius, centre)) return false;
  return std::fabs(centre.x - point.x) <= kConcentricTolerance && std::fabs(centre.y - point.y) <= kConcentricTolerance;
}

// ---------------------------------------------------------------- the catalogues

void CManufacturingProcessesManager::FillCatalogue(const std::vector<CMachineTool*>& machines,
                                                   std::vector<std::unique_ptr<TManufacturingProcess>>& list) {
  // Clearing destroys the processes the list owned, so pointers into it die here.
  // BuildProcessLists therefore fills a local list for the catalogue that the used list points
  // into.
  list.clear();
  for (CMachineTool* machine : machines) {
    // A fresh list per machine keeps the entries of earlier machines out of the callee's reach.
    // One machine may add several processes, which stay together in the catalogue.
    std::vector<std::unique_ptr<TManufacturingProcess>> offered;
    machine->AddManufacturingProcess(offered);
    for (auto& process : offered) list.push_back(std::move(process));
  }
}

void CManufacturingProcessesManager::BuildProcessLists() {
  CVellworks& shop = FPart.GetJob().GetShop();
  std::vector<CMachineTool*> machines;
  for (int i = 0; i < shop.MachineToolsCount(); ++i) machines.push_back(shop.MachineTools(i));
  std::vector<std::unique_ptr<TManufacturingProcess>> catalogue;
  FillCatalogue(machines, catalogue);

  // A used entry moves to its equal in the new catalogue before the old one goes.
  std::vector<TManufacturingProcess*> used;
  // The outer loop runs over the used list, so its order and its repeats survive. Machine and
  // finishing method are compared by address: an entry whose machine object was replaced finds no
  // equal and drops out.
  for (TManufacturingProcess* old : FUsedMfgProcesses)
    for (const auto& process : catalogue)
      if (process->MT == old->MT && process->FinProcessID == old->FinProcessID) {
        used.push_back(process.get());
        break;
      }
  FUsedMfgProcesses = std::move(used);
  // The old processes are destroyed by this assignment, so a pointer that a caller kept from the
  // old catalogue must not be used afterwards.
  FMfgProcesses = std::move(catalogue);

  machines.clear();
  for (int i = 0; i < shop.MTIMachinesCount(); ++i) machines.push_back(shop.MTIMachines(i));
  // Filled in place, since the used list does not point into this catalogue.
  FillCatalogue(machines, FDizuProcesses);
}

TManufacturingProcess* CManufacturingProcessesManager::GetMfgProcess(int index) const {
  ZASSERT_TEXT(index >= 0 && index < GetMfgProcessesCount(), "_Index >= 0 && _Index < GetMfgProcessesCount()");
  return FMfgProcesses[static_cast<std::size_t>(index)].get();
}

// For a machine with several processes, such as the finisher, this gives the first one;
// FindFinishingProcess tells them apart by method.
TManufacturingProcess* CManufacturingProcessesManager::FindMachineProcess(const CMachineTool* machine) const {
  for (const auto& process : FMfgProcesses)
    if (process->MT == machine) return process.get();
  return nullptr;
}

TManufacturingProcess* CManufacturingProcessesManager::FindFinishingProcess(std::int32_t methodID) const {
  CMachineTool* finisher = FPart.GetJob().GetShop().MachineToolByMTT(mtFinisher);
  ZASSERT_TEXT(finisher != nullptr, "Finisher != NULL");
  for (const auto& process : FMfgProcesses) {
    // The machine is checked first because a finishing method is demanded of the finisher's
    // processes alone.
    if (process->MT != finisher) continue;
    ZASSERT_TEXT(process->FinProcessID != nullptr, "FinProcessID != NULL");
    if (process->FinProcessID->ID == methodID) return process.get();
  }
  return nullptr;
}

TManufacturingProcess* CManufacturingProcessesManager::GetDizuProcess(int index) const {
  ZASSERT_TEXT(index >= 0 && index < GetDizuProcessesCount(), "_Index >= 0 && _Index < GetDizuProcessesCount()");
  return FDizuProcesses[static_cast<std::size_t>(index)].get();
}

TManufacturingProcess* CManufacturingProcessesManager::FindDizuProcess(const CMachineTool* machine) const {
  for (const auto& process : FDizuProcesses)
    if (process->MT == machine) return process.get();
  return nullptr;
}

TManufacturingProcess* CManufacturingProcessesManager::FindProcessByMachineType(std::int32_t mti) const {
  for (const auto& process : FDizuProcesses)
    if (process->MT != nullptr && process->MT->GetMTI() == mti) return process.get();
  return nullptr;
}

// ---------------------------------------------------------------- the used processes

TManufacturingProcess* CManufacturingProcessesManager::GetUsedProcess(int index) const {
  ZASSERT_TEXT(index >= 0 && index < GetUsedProcessesCount(), "_Index >= 0 && _Index < GetUsedProcessesCount()");
  return FUsedMfgProcesses[static_cast<std::size_t>(index)];
}

void CManufacturingProcessesManager::AddUsedProcess(CMachineTool* machine, int index) {
  // The lookup merely compares the pointer, so it may run before the machine is checked for null.
  TManufacturingProcess* process = FindMachineProcess(machine);
  ZASSERT_TEXT(machine != nullptr && process != nullptr, "MfgProcess != NULL");
  InsertUsedProcess(process, index);
}

bool CManufacturingProcessesManager::AddFinishingProcess(std::int32_t methodID) {
  TManufacturingProcess* process = FindFinishingProcess(methodID);
  // A method the finisher does not offer has no process to use: the list takes no empty entry.
  if (process == nullptr) return false;
  InsertUsedProcess(process, -1);
  return true;
}

// With two entries, index 1 puts the process between them and index 2 does the same as -1. Repeats
// are not refused, and ownership stays with the catalogue.
void CManufacturingProcessesManager::InsertUsedProcess(TManufacturingProcess* process, int index) {
  ZASSERT_TEXT(process != nullptr, "_MfgProcess != NULL");
  ZASSERT_TEXT(index >= -1 && index <= GetUsedProcessesCount(), "_Index <= UsedProcessesCount");
  if (index == -1)
    FUsedMfgProcesses.push_back(process);
  else
    FUsedMfgProcesses.insert(FUsedMfgProcesses.begin() + index, process);
}

// The returned pointer stays good until BuildProcessLists runs again.
TManufacturingProcess* CManufacturingProcessesManager::RemoveUsedProcess(int index) {
  ZASSERT_TEXT(index >= 0, "_Index >= 0");
  ZASSERT_TEXT(index < GetUsedProcessesCount(), "uIndex < FUsedMfgProcesses.size()");
  TManufacturingProcess* process = FUsedMfgProcesses[static_cast<std::size_t>(index)];
  FUsedMfgProcesses.erase(FUsedMfgProcesses.begin() + index);
  return process;
}

int CManufacturingProcessesManager::IndexOfUsedProcess(const CMachineTool* machine) const {
  for (std::size_t i = 0; i < FUsedMfgProcesses.size(); ++i)
    if (FUsedMfgProcesses[i]->MT == machine) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------- pricing

void CManufacturingProcessesManager::GetProcessesForPricing(std::vector<TManufacturingProcess*>& list) const {
  list.clear();
  // Every tool is made before any part is run.
  for (TManufacturingProcess* used : FUsedMfgProcesses) {
    CRunAndToolFabricationMachine* composite = AsComposite(used->MT);
    if (composite == nullptr) continue;
    // The used entry comes from the first catalogue, its halves from the second. A used list of
    // machine A, a run-and-tool machine with run R and tool T, and a comment line gives T, A, R.
    TManufacturingProcess* tool = FindDizuProcess(composite->ToolMachine());
    ZASSERT_TEXT(tool != nullptr && tool->IsDefined(), "ToolMfgProcess->IsDefined()");
    list.push_back(tool);
  }
  for (TManufacturingProcess* used : FUsedMfgProcesses) {
    // Comment and export lines are not made by anybody.
    if (dynamic_cast<CNullMachine*>(used->MT) != nullptr) continue;
    if (CRunAndToolFabricationMachine* composite = AsComposite(used->MT)) {
      TManufacturingProcess* run = FindDizuProcess(composite->RunMachine());
      ZASSERT_TEXT(run != nullptr, "RunMfgProcess != NULL");
      ZASSERT_TEXT(run->IsDefined(), "RunMfgProcess->IsDefined()");
      list.push_back(run);
    } else {
      list.push_back(used);
    }
  }
}

// The pricing list is built anew for each question. A used run-and-tool process stands in it as
// its halves, so it is those that are found.
bool CManufacturingProcessesManager::IsProcessForPricing(TManufacturingProcess* process) const {
  std::vector<TManufacturingProcess*> list;
  GetProcessesForPricing(list);
  for (TManufacturingProcess* priced : list)
    if (SameManufacturingProcess(process, priced)) return true;
  return false;
}

// ---------------------------------------------------------------- turned and milled

void CManufacturingProcessesManager::AnalyzeTurnedAndMilled(bool& milled, bool& turned) {
  milled = false;
  turned = false;
  CMachineTool* mill = FPart.GetJob().GetShop().GetMillMachine();
  std::vector<std::uint8_t> outlineTypes;
  // If the mill does not offer these facts, the list of outline types stays empty and the search
  // for the outline runs with that.
  if (auto* facts = dynamic_cast<IMillPartFacts*>(mill)) facts->GetOutlineLineTypes(outlineTypes);
  CCollectionDrawingContainer* design = FPart.GetDesign();
  if (design == nullptr) return;

  bool round = false;
  bool turnedFound = false;
  bool milledFound = false;
  // Views 0 and 1 are the faces where turning is possible, the rest up to 5 are sides. View 0 must
  // come first, because it decides whether the part is round for view 1 as well.
  for (int v = 0; v < 6 && v < design->GetCount(); ++v) {
    auto* view = dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(v));
    if (view == nullptr) continue;
    int turnedCount = 0;
    int milledCount = 0;
    const int count = view->GetRegionCount(mtMill);

    // Unlike on the two faces, copied and hidden lines are not filtered out here.
    if (v >= 2) {
      // Nothing is turned from the side: every mill line there is milled.
      for (int i = 0; i < count; ++i)
        if (ITurnedLineParams* flag = TurnedFlagOf(view->GetRegion(mtMill, i)->GetMachineParams())) {
          flag->SetTurned(false);
          ++milledCount;
          milledFound = true;
        }
      continue;
    }

    CDrawingPrim* outline = FindPartOuterRegion(*view, outlineTypes);
    // The exact type is asked for, so a class derived from CCircle does not make the part round,
    // though IsCircleCentredAt would accept it. The null check must precede typeid, which throws
    // on a null item.
    if (v == 0)
      round = outline != nullptr && outline->GetItemsCount() == 1 && outline->GetItem(0) != nullptr &&
              typeid(*outline->GetItem(0)) == typeid(CCircle);
    // Without an outline nothing in the view is concentric with it.
    const bool hasCentre = outline != nullptr;
    const T2DPoint centre = hasCentre ? GetRegionCenter(outline) : T2DPoint();

    bool outlineTurned = false;
    for (int i = 0; i < count; ++i) {
      CDrawingPrim* line = view->GetRegion(mtMill, i);
      // An ident of -1 marks a line that is no copy. Copies other than the outline are neither
      // counted nor flagged.
      if (line->CopySourceIdent != -1) {
        // The copy of the other face's outline is turned when the line it copies is.
        if (line == outline) {
          ITurnedLineParams* flag = TurnedFlagOf(line->GetLinkedMachineParams());
          if (flag != nullptr && flag->IsTurned()) {
            outlineTurned = true;
            ++turnedCount;
          }
        }
        continue;
      }
      // An auxiliary line is skipped when it is linked too; an unlinked one is still classified.
      // Skipped lines keep the flag they had.
      if ((line->Auxiliary && line->Linked) || line->Hidden) continue;
      ITurnedLineParams* flag = TurnedFlagOf(line->GetMachineParams());
      if (flag == nullptr) continue;
      if (round && hasCentre && IsCircleCentredAt(line, centre)) {
        flag->SetTurned(true);
        ++turnedCount;
        if (line == outline) outlineTurned = true;
      } else {
        flag->SetTurned(false);
        ++milledCount;
      }
    }
    // A round outline among other mill lines with nothing else concentric is a milled part.
    if (milledCount > 1 && turnedCount == 1 && outlineTurned) {
      // A round outline with two pockets counts 1 turned and 2 milled, and becomes 0 and 3. With a
      // single pocket the counts 1 and 1 stand, and the part is both turned and milled.
      ++milledCount;
      turnedCount = 0;
      for (int i = 0; i < count; ++i)
        if (ITurnedLineParams* flag = TurnedFlagOf(view->GetRegion(mtMill, i)->GetMachineParams()))
          flag->SetTurned(false);
    }
    if (turnedCount > 0) turnedFound = true;
    if (milledCount > 0) milledFound = true;
  }
  // Roundness is tested again because a copied outline is counted as turned without looking at it.
  // Both results may be true together.
  turned = round && turnedFound;
  milled = milledFound;
}
