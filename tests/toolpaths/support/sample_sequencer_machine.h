// The mill as the sequencer reads it for the sample milled design (tests/millops/support/
// sample_milled_design.h), without GoogleTest so that the benchmarks share it: the fabricator
// machine entries given, the mill's constants from the price file, the catalogue's tools, a plain
// fabricator mill's idle feeds and working area, no progress window.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/crypt_ini.h"
#include "mill/cut_tool_library.h"
#include "millops/support/sample_milled_design.h"
#include "toolpaths/operation_sequencer.h"
#include "toolpaths/support/pass_doubles.h"

class SampleSequencerMachine : public ISequencerMachine {
public:
  SampleSequencerMachine(TCryptIniFile& store, const CCutToolLibrary& tools, std::vector<std::int32_t> ids)
      : Store(store), Tools(tools), Properties(nullptr), Ids(std::move(ids)) {
    SetPlainMillProperties(Properties, 40 * 25.4, 40 * 25.4);
    Properties.SetMachID(Ids.front());
  }
  std::vector<std::uint8_t> GetLineTypes() override { return {0}; }
  bool UsesLineType(std::uint8_t type) override { return type == 0; }
  double GetRealConstant(const char* key) override { return Store.ReadReal("Mill", key, 0.0); }
  bool NeedsClampingSurcharge() override { return false; }
  bool GetToolParams(std::int32_t code, ctCutToolParams& tool) override {
    tool = Tools.GetToolParams(code);
    return true;
  }
  std::int32_t GetFabricatorMachineID() override { return Ids[static_cast<std::size_t>(Index)]; }
  IMachineProperties* GetFabricatorMachine() override { return &Properties; }
  IMachineProperties* GetBoundMachineProperties() override { return &Properties; }
  void GetPartSize(double& x, double& y, double& z) override {
    x = sample_design::kTileWidth;
    y = sample_design::kTileLength;
    z = sample_design::kPlateHeight;
  }
  TMillBlank GetPartBlank() override { return Blank; }
  std::int32_t GetQuantityWithRejects() override { return 10; }
  int GetMachineIdCount() override { return static_cast<int>(Ids.size()); }
  std::int32_t GetMachineIdAt(int index) override { return Ids.at(static_cast<std::size_t>(index)); }
  void SelectMachineId(std::int32_t id) override {
    Index = 0;
    for (std::size_t i = 0; i < Ids.size(); ++i)
      if (Ids[i] == id) Index = static_cast<int>(i);
    Properties.SetMachID(Ids[static_cast<std::size_t>(Index)]);
  }
  int GetMachineIndex() override { return Index; }
  std::uint8_t GetLastFace() override { return 0; }
  std::int32_t GetRawMaterialGroup() override { return 0; }
  bool IsProgressVisible() override { return false; }
  void StepProgress(std::int32_t) override {}

  TCryptIniFile& Store;
  const CCutToolLibrary& Tools;
  TMachineProperties Properties;
  std::vector<std::int32_t> Ids;
  int Index = 0;
  // The part's blank (unknown unless the test gives one).
  TMillBlank Blank;
};
