/*
 * Pairs a fixed table of machine types with a mutable registry of factories keyed by the same
 * codes. Registration checks the code against the table, and creation looks up the row first, then
 * the factory, and passes the row's MTI to it. The table is constant and read without a lock,
 * while access to the registry goes through one mutex.
 */
#include "machines/machine_types.h"

#include <map>
#include <mutex>

#include "machines/machine_tool.h"

namespace {

// No ID occurs in two rows, so a search by ID can stop at its first match; a new row must keep
// this.
const std::vector<TMachineTypeInfo> kTable = {
    {mtMill, "mtMill", "CMill", 1, -1, -1},
    {mtPunch, "mtPunch", "CPunch", 3, 3, 2},
    {mtExtrusion, "mtExtrusion", "CExtrusion", 5, 5, 4},
    {mtFinisher, "mtFinisher", "CFinisher", 6, -1, -1},
    {mtLaserCutter, "mtLaserCutter", "CLaserCutter", 8, -1, -1},
    {mtBending, "mtBending", "CBender", 10, -1, -1},
    {mtVacMold, "mtVacMold", "CVacMold", 11, 11, 12},
    {mtVacMoldDieCut, "mtVacMoldDieCut", "CVacMoldDieCut", 18, 18, 17},
    {mtTap, "mtTap", "CTap", 19, -1, -1},
    {mtComment, "mtComment", "CCommentMachine", -1, -1, -1},
    {mtExport, "mtExport", "CExportMachine", -1, -1, -1},
    {mtCNCPunch, "mtCNCPunch", "CCNCPunch", 23, -1, -1},
    {mtLathe, "mtLathe", "CLathe", 24, -1, -1},
    {mtWaterJet, "mtWaterJet", "CWaterJet", 25, -1, -1},
    {mtWireEDM, "mtWireEDM", "CWireEDM", 26, -1, -1},
    {mtInjectionMolding, "mtInjectionMolding", "CInjectionMolding", 16, 16, 15},
    {mtRouterCNC, "mtRouterCNC", "CRouterCNC", 27, -1, -1},
};

std::mutex kindsMutex;
// Callers hold kindsMutex for as long as they use the returned reference.
std::map<std::uint8_t, TMachineKindFactory>& Kinds() {
  static std::map<std::uint8_t, TMachineKindFactory> kinds;
  return kinds;
}

}  // namespace

const std::vector<TMachineTypeInfo>& MachineTypeTable() { return kTable; }

const TMachineTypeInfo* FindMachineType(std::uint8_t code) {
  for (const TMachineTypeInfo& row : kTable)
    if (row.Code == code) return &row;
  return nullptr;
}

const TMachineTypeInfo* FindMachineTypeByMTI(std::int32_t mti) {
  // Absent IDs are stored as -1, so without this test -1 would match the mill row through its
  // RunMTI. A tool ID such as 2 finds the punch row.
  if (mti < 0) return nullptr;
  for (const TMachineTypeInfo& row : kTable)
    if (row.MTI == mti || row.RunMTI == mti || row.ToolMTI == mti) return &row;
  return nullptr;
}

bool RegisterMachineKind(std::uint8_t code, TMachineKindFactory factory) {
  // An empty factory would throw when called, so it is refused here.
  if (FindMachineType(code) == nullptr || !factory) return false;
  std::lock_guard<std::mutex> lock(kindsMutex);
  Kinds()[code] = std::move(factory);
  return true;
}

void UnregisterMachineKind(std::uint8_t code) {
  std::lock_guard<std::mutex> lock(kindsMutex);
  Kinds().erase(code);
}

bool IsMachineKindRegistered(std::uint8_t code) {
  std::lock_guard<std::mutex> lock(kindsMutex);
  return Kinds().count(code) != 0;
}

std::unique_ptr<CMachineTool> CreateMachineOfType(std::uint8_t code, IMachineOwner& owner) {
  const TMachineTypeInfo* row = FindMachineType(code);
  if (row == nullptr) return nullptr;
  TMachineKindFactory factory;
  {
    std::lock_guard<std::mutex> lock(kindsMutex);
    auto it = Kinds().find(code);
    if (it == Kinds().end()) return nullptr;
    // Copied so that the factory runs after the lock is released: one that used the registry would
    // otherwise lock the non-recursive mutex twice.
    factory = it->second;
  }
  return factory(owner, row->MTI);
}
