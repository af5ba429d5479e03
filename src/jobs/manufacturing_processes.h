// The part's manufacturing processes: the catalogue of the processes the shop's machines offer
// (a process is a machine, or for the finisher one of its finishing methods), the same for the
// priced machines (a run-and-tool machine by its run and its tool half), and the ordered list
// of the processes the part uses, which points into the catalogue. From the used list comes the
// list of processes that are priced. Beside them sits the analysis that tells the mill whether
// the part is turned on a lathe and whether it needs milling.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/point.h"
#include "machines/machine_tool.h"

class CDrawingPrim;
class CPart;

// Whether two processes are the same one: the same machine, and that machine says so (the
// finisher compares the finishing methods).
bool SameManufacturingProcess(TManufacturingProcess* first, TManufacturingProcess* second);

// The centre the turned analysis measures a mill line against: the centroid of its polygon
// approximation, else the centre of its bounds.
T2DPoint GetRegionCenter(CDrawingPrim* line);
// Whether the line is one circle whose centre lies within 0.0001 of the point in x and in y.
bool IsCircleCentredAt(CDrawingPrim* line, const T2DPoint& point);

class CManufacturingProcessesManager {
public:
  explicit CManufacturingProcessesManager(CPart& part) : FPart(part) {}
  CManufacturingProcessesManager(const CManufacturingProcessesManager&) = delete;
  CManufacturingProcessesManager& operator=(const CManufacturingProcessesManager&) = delete;

  CPart& GetPart() const { return FPart; }

  // Makes both catalogues anew from the shop's machines, in the shop's order. The works object
  // runs it once its machines exist. A used process that has no equal in the new catalogue
  // (the same machine and finishing method) leaves the used list, so that no entry outlives
  // the process it points at.
  void BuildProcessLists();

  // ---- the catalogue of the shop's machines (a run-and-tool machine counted as itself)
  int GetMfgProcessesCount() const { return static_cast<int>(FMfgProcesses.size()); }
  TManufacturingProcess* GetMfgProcess(int index) const;
  // The machine's first process; null when it has none.
  TManufacturingProcess* FindMachineProcess(const CMachineTool* machine) const;
  // The finisher's process of a finishing method; null when no process has that method. A shop
  // without finisher, or a finisher process without method, is an internal error.
  TManufacturingProcess* FindFinishingProcess(std::int32_t methodID) const;

  // ---- the catalogue of the priced machines (a run-and-tool machine by its run, then its tool half)
  int GetDizuProcessesCount() const { return static_cast<int>(FDizuProcesses.size()); }
  // An index outside the list is an internal error.
  TManufacturingProcess* GetDizuProcess(int index) const;
  TManufacturingProcess* FindDizuProcess(const CMachineTool* machine) const;
  // The first priced process whose machine was made for the price file's machine-type ID
  // (1 the mill); null when none.
  TManufacturingProcess* FindProcessByMachineType(std::int32_t mti) const;

  // ---- the processes the part uses, in order
  int GetUsedProcessesCount() const { return static_cast<int>(FUsedMfgProcesses.size()); }
  // An index outside the list is an internal error.
  TManufacturingProcess* GetUsedProcess(int index) const;
  // The machine's first process, inserted at index (-1 appends); a machine without a process
  // is an internal error.
  void AddUsedProcess(CMachineTool* machine, int index);
  // Appends the finisher's process of the method; false, and nothing added, when the finisher
  // has no process of that method.
  bool AddFinishingProcess(std::int32_t methodID);
  // -1 appends; otherwise inserts before the position (0 to count). The process belongs to the
  // catalogue.
  void InsertUsedProcess(TManufacturingProcess* process, int index);
  // Takes the process out of the list (it stays in the catalogue); later entries move up.
  TManufacturingProcess* RemoveUsedProcess(int index);
  void ClearUsedProcesses() { FUsedMfgProcesses.clear(); }
  // The first used process of the machine; -1 when none.
  int IndexOfUsedProcess(const CMachineTool* machine) const;

  // ---- pricing
  // The processes that are priced (emptied first): the tool halves of the used run-and-tool
  // machines first, then every used process but the comment and export lines, a run-and-tool
  // machine by its run half. Nothing is dropped as a repeat.
  void GetProcessesForPricing(std::vector<TManufacturingProcess*>& list) const;
  bool IsProcessForPricing(TManufacturingProcess* process) const;

  // ---- the mill's classification
  // Whether the part is turned (its Top outline is one circle and the mill lines concentric
  // with it are turned) and whether it needs milling; sets and clears the mill lines' turned
  // flags on the way. A shop without mill is an internal error.
  void AnalyzeTurnedAndMilled(bool& milled, bool& turned);

private:
  // The machines' processes, in order, into the list (emptied first).
  static void FillCatalogue(const std::vector<CMachineTool*>& machines,
                            std::vector<std::unique_ptr<TManufacturingProcess>>& list);

  CPart& FPart;
  std::vector<std::unique_ptr<TManufacturingProcess>> FMfgProcesses;
  std::vector<std::unique_ptr<TManufacturingProcess>> FDizuProcesses;
  std::vector<TManufacturingProcess*> FUsedMfgProcesses;  // into FMfgProcesses
};
