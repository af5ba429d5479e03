// The group of a machine view: its machine-data setters pass the value down to every member,
// its getters answer with the first item's data (the selection group with the value common to
// the whole selection), and its record carries the source ident of a copied group.
#pragma once

#include "drawing/group.h"

class CMachineGroup : public CGroup {
public:
  CMachineGroup(std::int32_t ident, CDrawingContainer* view) : CGroup(ident, false, view) {}
  const char* ClassName() const override { return "CMachineGroup"; }

  void SaveToStream(TStream* stream) override;
  int LoadFromStream(TStream* stream) override;

  double GetLineHeight() override;
  std::uint8_t GetLineMachineTool() override;
  void SetLineMachineTool(std::uint8_t type) override;
  CMachineParams* GetMachineParams() override;
  bool IsBoundary() override;
  void SetBoundary(bool value) override;
  std::uint8_t GetGroupKind() override;
  // The first member's role (the group's own when it has none); setting it sets every member's,
  // so that the role travels with the members when the design is written.
  std::uint8_t GetRegionRole() override;
  void SetRegionRole(std::uint8_t role) override;
  void SetGroupKind(std::uint8_t kind) override;
  std::uint8_t GetProfileMode() override;
  void SetProfileMode(std::uint8_t mode) override;
  double GetRelativeHeight() override;
  void SetHeight(std::uint8_t mode, double value) override;
  void GetHeight(std::uint8_t& mode, double& value) override;
  void StoreRelativeHeight() override;
  void StoreReferenceHeight() override;
  void LinkToCopySource(CMachineDrawingPrim* source) override;
  void LinkToOpposite(std::int32_t ident, std::uint8_t viewKind, std::uint8_t role) override;
  TMachineSettingsRecord* SaveMachineSettings(bool second, double height) override;
  void RestoreMachineSettings(bool second) override;
  void ApplyMachineSettings(CMachineViewCallbacks* view, bool second) override;
  void SetHeightAndLimit(double limit, double height) override;
  void SetHeightLimit(double limit) override;

  // Copies the first item's height, machine type and parameters to all other items.
  virtual void UnifyMachineData();

private:
  CDrawingPrim* First() { return GetItem(0); }
  // Applies an operation to the group's own data, then to sub-groups, then to primitives.
  template <typename F>
  void Down(F f);
};
