// What the drawing items ask of the machine objects and of the works object. The works object
// of the machine framework implements these and installs itself at start-up; until then
// (and in tests that install nothing) there is no works object and lines keep type 255.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class CMachineParams;
class CMachineDrawingPrim;

// Machine-tool type codes with a meaning of their own in the drawing model.
inline constexpr std::uint8_t mttMill = 0;
// The laser cutter's lines group only with the same kind of cut.
inline constexpr std::uint8_t mttLaserCutter = 5;
inline constexpr std::uint8_t mttBender = 6;
inline constexpr std::uint8_t mttTapper = 10;
inline constexpr std::uint8_t mttComment = 14;
inline constexpr std::uint8_t mttExport = 15;
// The CNC punch's lines carry parameters of its own kind, which older designs lack.
inline constexpr std::uint8_t mttCNCPunch = 16;
// Besides the mill, the injection-molded part uses the other views.
inline constexpr std::uint8_t mttInjectionMolding = 20;
inline constexpr std::uint8_t mttKeepDefault = 253;
inline constexpr std::uint8_t mttAllMachines = 254;
inline constexpr std::uint8_t mttUndefined = 255;

// Number of machine-tool types: codes 0 to 22 tag lines, and each has a machine list and a
// region map in a machine view.
inline constexpr int kMachineToolTypeCount = 23;
// Whether a line may carry the type (and a design file hold it): a machine-tool code or 255.
inline constexpr bool IsLineMachineType(std::uint8_t type) {
  return type < kMachineToolTypeCount || type == mttUndefined;
}

// One machine object as a line sees it.
class CLineMachine {
public:
  virtual ~CLineMachine() = default;
  virtual AnsiString GetDisplayName() = 0;
  // A new default parameter object for this machine's lines, without an owner component.
  virtual CMachineParams* CreateDefaultLineParams() = 0;
  // Whether this is a fabrication machine (the extra description and colour apply).
  virtual bool IsFabricationMachine() = 0;
  virtual TColorRef GetColor() = 0;
  // The extra description of a line that a fabrication machine appends (may be empty).
  virtual AnsiString GetLineDescription(CMachineDrawingPrim* line) = 0;
  // For a run-and-tool machine its tool machine; null for the others.
  virtual CLineMachine* GetToolMachine() = 0;
  // Whether the machine shapes the part in depth (a fabrication machine that is not a
  // flat-sheet machine: the mill, the molding tools); those set a view's machine.
  virtual bool WorksInDepth() { return false; }
};

// The works object as the drawing model sees it.
class CMachineWorks {
public:
  virtual ~CMachineWorks() = default;
  // The machine-tool type that new lines take.
  virtual std::uint8_t GetCurrentMachineType() = 0;
  virtual int GetMachineCount() = 0;
  // The machine object of a type (created on first use); null when there is none.
  virtual CLineMachine* MachineToolByMTT(std::uint8_t type) = 0;
  // A volume in the current measuring units with the unit's name.
  virtual AnsiString VolumeToText(double cubicMm) = 0;
};

// The installed works object, or null.
CMachineWorks* GetMachineWorks();
void SetMachineWorks(CMachineWorks* works);
