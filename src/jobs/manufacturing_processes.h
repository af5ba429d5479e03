// The part's used manufacturing processes: the part's machines in the order they make the part.
// A process is a machine, or for the finisher one of its finishing methods.
#pragma once

#include <memory>
#include <vector>

#include "machines/machine_tool.h"

class CPart;

class CManufacturingProcessesManager {
public:
  explicit CManufacturingProcessesManager(CPart& part) : FPart(part) {}
  CManufacturingProcessesManager(const CManufacturingProcessesManager&) = delete;
  CManufacturingProcessesManager& operator=(const CManufacturingProcessesManager&) = delete;

  CPart& GetPart() const { return FPart; }

  int GetUsedProcessesCount() const { return static_cast<int>(FUsedMfgProcesses.size()); }
  // An index outside the list is an internal error.
  TManufacturingProcess* GetUsedProcess(int index) const;
  // The machine's first process, inserted at index (-1 appends); a machine without a process
  // is an internal error.
  void AddUsedProcess(CMachineTool* machine, int index);
  // -1 appends; otherwise inserts before the position (0 to count).
  void InsertUsedProcess(std::unique_ptr<TManufacturingProcess> process, int index);
  // Takes the process out of the list and hands it to the caller; later entries move up.
  std::unique_ptr<TManufacturingProcess> RemoveUsedProcess(int index);
  void ClearUsedProcesses() { FUsedMfgProcesses.clear(); }
  // The first used process of the machine; -1 when none.
  int IndexOfUsedProcess(const CMachineTool* machine) const;

private:
  CPart& FPart;
  std::vector<std::unique_ptr<TManufacturingProcess>> FUsedMfgProcesses;
};
