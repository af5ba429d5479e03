/*
 * Puts a part's processes into an order in which each one runs after those it depends on.
 * CMachineSequencer empties the part's list into a local vector, taking the first process that
 * nothing left must precede, then puts them back and rebuilds the finisher's method list to match.
 * CShopManager supplies the rules: a table of machine kinds, and finishing-method cases for what
 * the table leaves open. Fill has to run before the rules are asked, because the table starts
 * empty.
 */
#include "machines/machine_sequencer.h"

#include "foundation/assertion.h"
#include "machines/finishing_methods.h"
#include "machines/machine_owner.h"
#include "machines/machine_tool.h"
#include "machines/null_machine.h"

namespace {

bool IsNullMachine(CMachineTool* machine) { return dynamic_cast<CNullMachine*>(machine) != nullptr; }

// The finisher of a shop: its machine of code 3, with its methods.
IFinisherMethods* FinisherOf(IMachineOwner& shop) {
  // Null both when the shop has no machine of the code and when that machine does not offer the
  // finisher's methods.
  return dynamic_cast<IFinisherMethods*>(shop.MachineToolByMTT(mtFinisher));
}

std::int32_t FinishingMethodOf(TManufacturingProcess* process, const char* assertion) {
  ZASSERT_TEXT(process->FinProcessID != nullptr, assertion);
  return process->FinProcessID->ID;
}

}  // namespace

// ---------------------------------------------------------------- CShopManager

CShopManager::CShopManager(IMachineOwner& shop) : Shop(&shop) {}

void CShopManager::Fill() {
  // Resetting the counts is enough to empty the lists, since MustComeAfter reads no further than
  // AfterCount.
  AfterCount.fill(0);
  for (std::uint8_t after : {mtPunch, mtCNCPunch, mtLaserCutter, mtWaterJet, mtWireEDM, mtMill}) AddAfter(mtTap, after);
  for (std::uint8_t after : {mtMill, mtPunch, mtCNCPunch, mtLaserCutter, mtTap, mtWaterJet, mtWireEDM})
    AddAfter(mtBending, after);
  AddAfter(mtVacMoldDieCut, mtVacMold);
  // Finishing against bending is a matter of the finishing method (MustPrecede).
  for (std::uint8_t after : {mtMill, mtPunch, mtLaserCutter, mtCNCPunch, mtTap, mtWaterJet, mtWireEDM})
    AddAfter(mtFinisher, after);
}

void CShopManager::AddAfter(std::uint8_t kind, std::uint8_t afterKind) {
  // The same pair added twice takes two of the 23 places; the answers stay the same.
  ZASSERT_TEXT(kind < kSequencedTypesCount && AfterCount[kind] < kSequencedTypesCount,
               "AfterCount[_MTT] < MTT_COUNT");
  AfterList[kind][static_cast<std::size_t>(AfterCount[kind]++)] = afterKind;
}

// Only direct entries count and no chain is followed: bending comes after the punch because its
// own list names the punch, not because tapping does.
bool CShopManager::MustComeAfter(std::uint8_t kind, std::uint8_t otherKind) {
  // A code outside the table becomes null here and so fails the assertion below before it can
  // index AfterCount.
  CMachineTool* machine = kind < kSequencedTypesCount ? Shop->MachineToolByMTT(kind) : nullptr;
  CMachineTool* other = otherKind < kSequencedTypesCount ? Shop->MachineToolByMTT(otherKind) : nullptr;
  ZASSERT_TEXT(machine != nullptr && other != nullptr, "MT != NULL");
  // Comment and export lines go with everything: they are put last apart from the rules.
  if (IsNullMachine(other) || IsNullMachine(machine)) return true;
  for (std::int32_t i = 0; i < AfterCount[kind]; ++i)
    if (AfterList[kind][static_cast<std::size_t>(i)] == otherKind) return true;
  return false;
}

std::vector<std::uint8_t> CShopManager::GetRelatedMachineTypes(std::uint8_t kind) {
  std::vector<std::uint8_t> related;
  for (int code = 0; code < kSequencedTypesCount; ++code) {
    const auto type = static_cast<std::uint8_t>(code);
    // The null test has to come first, as MustComeAfter asserts on a code without a machine.
    if (Shop->MachineToolByMTT(type) != nullptr && MustComeAfter(kind, type)) related.push_back(type);
  }
  return related;
}

IFinisherMethods& CShopManager::Finisher() {
  IFinisherMethods* finisher = FinisherOf(*Shop);
  ZASSERT_TEXT(finisher != nullptr, "Finisher != NULL");
  return *finisher;
}

// The kind table decides first. Pairs it leaves open get a further look only if the earlier
// candidate is a finish, or if a finish is weighed against bending.
bool CShopManager::MustPrecede(TManufacturingProcess* process, TManufacturingProcess* previousProcess) {
  ZASSERT_TEXT(process != nullptr && process->MT != nullptr, "_MfgProcess != NULL");
  ZASSERT_TEXT(previousProcess != nullptr && previousProcess->MT != nullptr, "_PrevMfgProcess != NULL");
  const std::uint8_t kind = process->MT->GetMTT();
  const std::uint8_t previousKind = previousProcess->MT->GetMTT();
  if (MustComeAfter(kind, previousKind)) return true;

  if (previousKind == mtFinisher) {
    IFinisherMethods& finisher = Finisher();
    const std::int32_t previous = FinishingMethodOf(previousProcess, "PrevFinProcessID != NULL");
    const bool previousEarly = finisher.IsMethodOfType2Or6(previous);
    // An early finish goes before bending unless it is method 92, which waits until the part is
    // bent.
    if (kind == mtBending) return previousEarly && previous != kLastFinishingMethodID;
    if (kind == mtFinisher) {
      const std::int32_t method = FinishingMethodOf(process, "FinProcessID != NULL");
      // Taking 10, 92 and 95 all as early methods, 10 precedes both others and 95 precedes 92
      // despite its larger number, so the order is 10, 95, 92.
      const bool early = finisher.IsMethodOfType2Or6(method);
      // Early finishes (types 2 and 6) first, by identifier with 92 after them all; then the
      // others by identifier.
      if (previousEarly)
        return !early || ((previous < method || method == kLastFinishingMethodID) && previous != kLastFinishingMethodID);
      // Equal identifiers give false in both directions, here and among the early finishes, so two
      // processes of one method never block each other.
      return !early && previous < method;
    }
    return false;
  }

  if (kind == mtFinisher && previousKind == mtBending) {
    IFinisherMethods& finisher = Finisher();
    const std::int32_t method = FinishingMethodOf(process, "FinProcessID != NULL");
    // The exact opposite of the bending case above. One direction holds for any method, so a
    // finish and a bend are always ordered and never wait for each other.
    return !(finisher.IsMethodOfType2Or6(method) && method != kLastFinishingMethodID);
  }
  return false;
}

// ---------------------------------------------------------------- CMachineSequencer

CMachineSequencer::CMachineSequencer(IMachineOwner& part) : Part(&part) {}

void CMachineSequencer::SortProcesses() {
  Part->RemoveUnusedMachines();
  // Codes the shop keeps no process of.
  for (std::uint8_t code : {9, 12, 13}) Part->RemoveMachineByType(code);
  // Both answers are needed after the removals below, which would turn them to false.
  const bool usesComment = Part->UsesMachineType(mtComment);
  const bool usesExport = Part->UsesMachineType(mtExport);
  // A null machine left in the list would have to go both before and after every other process, as
  // MustComeAfter answers true either way, and the loop below would find no first one.
  Part->RemoveMachineByType(mtComment);
  Part->RemoveMachineByType(mtExport);

  CShopManager rules(*Part);
  rules.Fill();
  std::vector<TManufacturingProcess*> ordered;
  while (Part->GetUsedProcessesCount() > 0) {
    const int count = Part->GetUsedProcessesCount();
    int first = -1;
    // The scan restarts at the front for each pick. From bending, tapping, punching it takes
    // punching at index 2, then tapping, then bending.
    for (int j = 0; j < count && first < 0; ++j) {
      bool free = true;
      for (int k = 0; k < count && free; ++k)
        if (k != j && rules.MustPrecede(Part->GetUsedProcess(j), Part->GetUsedProcess(k))) free = false;
      if (free) first = j;
    }
    // Only a cycle in the rules leaves no process that may come first.
    ZASSERT_TEXT(first >= 0, "bFirst");
    // Shrinking the list is what ends the loop. The catalogue still owns the process, so the bare
    // pointer stays good until it is inserted again.
    ordered.push_back(Part->RemoveUsedProcessAt(first));
  }
  for (TManufacturingProcess* process : ordered) Part->InsertUsedProcess(process, -1);

  if (usesComment) Part->AddUsedProcess(Part->MachineToolByMTT(mtComment), -1);
  if (usesExport) Part->AddUsedProcess(Part->MachineToolByMTT(mtExport), -1);
  // Runs last because it reads the methods' order off the finished process list.
  AlignFinisherMethods();
}

void CMachineSequencer::AlignFinisherMethods() {
  CMachineTool* machine = Part->MachineToolByMTT(mtFinisher);
  auto* finisher = dynamic_cast<IFinisherMethods*>(machine);
  // A shop without a finisher has no finishing methods to order.
  if (finisher == nullptr) return;

  // Entries are held by value, so they survive the clearing of the finisher's list.
  std::vector<TFinishingProcessCustomSpecifications> saved;
  const int methodsCount = finisher->GetUsedMethodsCount();
  for (int i = 0; i < methodsCount; ++i) saved.push_back(finisher->GetUsedMethod(i));
  finisher->ClearUsedMethods(false);

  const int count = Part->GetUsedProcessesCount();
  for (int i = 0; i < count; ++i) {
    TManufacturingProcess* process = Part->GetUsedProcess(i);
    if (process->MT != machine) continue;
    const std::int32_t method = FinishingMethodOf(process, "FinProcessID != NULL");
    bool found = false;
    for (const TFinishingProcessCustomSpecifications& entry : saved) {
      if (entry.MethodID != method) continue;
      finisher->AddUsedMethod(entry, false);
      found = true;
    }
    ZASSERT_TEXT(found, "bFound");
  }
  // Catches a saved method that no process uses: with methods 5 and 7 but a process for 7 only,
  // one entry comes back instead of two.
  ZASSERT_TEXT(methodsCount == finisher->GetUsedMethodsCount(), "iFinishingMethodsQty == Finisher->UsedMethodsCount");
}
