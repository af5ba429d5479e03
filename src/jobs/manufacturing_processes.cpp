#include "jobs/manufacturing_processes.h"

#include "foundation/assertion.h"

TManufacturingProcess* CManufacturingProcessesManager::GetUsedProcess(int index) const {
  ZASSERT_TEXT(index >= 0 && index < GetUsedProcessesCount(), "_Index >= 0 && _Index < GetUsedProcessesCount()");
  return FUsedMfgProcesses[static_cast<std::size_t>(index)].get();
}

void CManufacturingProcessesManager::AddUsedProcess(CMachineTool* machine, int index) {
  std::vector<std::unique_ptr<TManufacturingProcess>> processes;
  if (machine != nullptr) machine->AddManufacturingProcess(processes);
  ZASSERT_TEXT(!processes.empty() && processes.front() != nullptr, "MfgProcess != NULL");
  InsertUsedProcess(std::move(processes.front()), index);
}

void CManufacturingProcessesManager::InsertUsedProcess(std::unique_ptr<TManufacturingProcess> process, int index) {
  ZASSERT_TEXT(index >= -1 && index <= GetUsedProcessesCount(), "_Index <= UsedProcessesCount");
  if (index == -1)
    FUsedMfgProcesses.push_back(std::move(process));
  else
    FUsedMfgProcesses.insert(FUsedMfgProcesses.begin() + index, std::move(process));
}

std::unique_ptr<TManufacturingProcess> CManufacturingProcessesManager::RemoveUsedProcess(int index) {
  ZASSERT_TEXT(index >= 0, "_Index >= 0");
  ZASSERT_TEXT(index < GetUsedProcessesCount(), "uIndex < FUsedMfgProcesses.size()");
  auto process = std::move(FUsedMfgProcesses[static_cast<std::size_t>(index)]);
  FUsedMfgProcesses.erase(FUsedMfgProcesses.begin() + index);
  return process;
}

int CManufacturingProcessesManager::IndexOfUsedProcess(const CMachineTool* machine) const {
  for (std::size_t i = 0; i < FUsedMfgProcesses.size(); ++i)
    if (FUsedMfgProcesses[i]->MT == machine) return static_cast<int>(i);
  return -1;
}
