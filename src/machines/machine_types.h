// The machine-tool type codes that tag every machine line and machine object, the one table
// that ties each code to its price-file machine-type ID (MTI), and the registry through which
// the machine kinds of later subsystems make themselves known.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/types.h"

enum TMachineToolTypes : std::uint8_t {
  mtMill = 0,
  mtPunch = 1,
  mtExtrusion = 2,
  mtFinisher = 3,
  mtLaserCutter = 5,
  mtBending = 6,
  mtVacMold = 7,
  mtVacMoldDieCut = 8,
  mtTap = 10,
  mtComment = 14,
  mtExport = 15,
  mtCNCPunch = 16,
  mtLathe = 17,
  mtWaterJet = 18,
  mtWireEDM = 19,
  mtInjectionMolding = 20,
  mtRouterCNC = 21,
  mtUndefined = 255,
};

// Codes 0 to 22 are the ones a shop walks when it builds its machines.
inline constexpr std::uint8_t kLastMachineToolType = 22;

// One row of the table. A composite (run-and-tool) machine carries the IDs of its halves; the
// composite itself is created with its run half's ID. Pseudo machines have no ID (-1).
struct TMachineTypeInfo {
  TMachineToolTypes Code;
  const char* CodeName;   // "mtMill"
  const char* ClassName;  // the machine kind, "CMill"
  std::int32_t MTI;
  std::int32_t RunMTI;   // -1 unless composite
  std::int32_t ToolMTI;  // -1 unless composite

  bool IsComposite() const { return RunMTI != -1; }
};

// The 17 rows in code order.
const std::vector<TMachineTypeInfo>& MachineTypeTable();
// The row of a code; null for the unused codes (4, 9, 11, 12, 13, 22, 255 ...).
const TMachineTypeInfo* FindMachineType(std::uint8_t code);
// The row whose machine or one of whose halves carries the ID; null when none does.
const TMachineTypeInfo* FindMachineTypeByMTI(std::int32_t mti);

class CMachineTool;
class IMachineOwner;

// Makes the machine of one kind for a shop, given the table's ID (the run half's for a
// composite, -1 for a pseudo machine). Kinds return what NewMachine<>() made.
using TMachineKindFactory =
    std::function<std::unique_ptr<CMachineTool>(IMachineOwner& owner, std::int32_t mti)>;

// A kind registers once, at start-up, for a code of the table; registering again replaces
// the kind (tests install plain ones). A code outside the table is refused (false).
bool RegisterMachineKind(std::uint8_t code, TMachineKindFactory factory);
void UnregisterMachineKind(std::uint8_t code);
bool IsMachineKindRegistered(std::uint8_t code);

// The machine of a code for a shop, made by its registered kind with the table's ID; null
// when the code has no row or no kind has registered for it.
std::unique_ptr<CMachineTool> CreateMachineOfType(std::uint8_t code, IMachineOwner& owner);
