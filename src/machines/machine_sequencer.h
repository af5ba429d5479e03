// The order in which a part's processes are made. CShopManager holds which machine kinds must
// run after which (a part is tapped, bent and finished after it is cut out; a vacuum-molded
// part is die-cut after molding) and the full rule between two processes, which also orders the
// finishing methods among themselves and against bending. CMachineSequencer puts the part's
// used processes into an order that obeys the rule and the finisher's used methods with them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "machines/machine_types.h"

class IFinisherMethods;
class IMachineOwner;
struct TManufacturingProcess;

// The type codes the tables cover (0 to 22).
inline constexpr int kSequencedTypesCount = kLastMachineToolType + 1;

// The finishing method that goes after every other finish.
inline constexpr std::int32_t kLastFinishingMethodID = 92;

class CShopManager {
public:
  // The shop through which the machines of the codes are found.
  explicit CShopManager(IMachineOwner& shop);

  // Empties the lists and enters the precedence table; refilling gives the same table.
  void Fill();
  // Appends afterKind to the kinds that kind must follow; a full list is an internal error.
  void AddAfter(std::uint8_t kind, std::uint8_t afterKind);
  // Whether kind must run after otherKind: always when either machine is a null machine
  // (comment and export lines), else when otherKind is in kind's list. Both codes must have a
  // machine in the shop.
  bool MustComeAfter(std::uint8_t kind, std::uint8_t otherKind);
  // The codes, ascending, that have a machine in the shop and that kind must follow.
  std::vector<std::uint8_t> GetRelatedMachineTypes(std::uint8_t kind);
  // Whether previousProcess has to run before process.
  bool MustPrecede(TManufacturingProcess* process, TManufacturingProcess* previousProcess);

  const std::array<std::int32_t, kSequencedTypesCount>& GetAfterCount() const { return AfterCount; }
  const std::array<std::array<std::uint8_t, kSequencedTypesCount>, kSequencedTypesCount>& GetAfterList() const {
    return AfterList;
  }

private:
  // The shop's finisher with its methods; a shop without one is an internal error.
  IFinisherMethods& Finisher();

  IMachineOwner* Shop;
  std::array<std::int32_t, kSequencedTypesCount> AfterCount{};
  std::array<std::array<std::uint8_t, kSequencedTypesCount>, kSequencedTypesCount> AfterList{};
};

// Made on the stack of a call, run once and dropped; it keeps nothing between calls.
class CMachineSequencer {
public:
  // The part (its owner) whose processes are ordered.
  explicit CMachineSequencer(IMachineOwner& part);

  // Drops the processes without lines and those of kinds 9, 12 and 13, orders the rest by the
  // full rule (each pass takes the first process no other one must precede, so unrelated
  // processes keep their order), puts comment and then export lines last and aligns the
  // finisher's methods.
  void SortProcesses();
  // Orders the finisher's used methods as its processes now stand.
  void AlignFinisherMethods();

private:
  IMachineOwner* Part;
};
