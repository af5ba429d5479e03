// Plain stand-ins a pass reads, without GoogleTest so that the benchmarks share them: a line's
// operations answering a fixed feed, speed and power per tool, and the face's sequence as a
// plain owner (home point, NC origin, tool list, fabricator machine, lathe ratio).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "drawing/group.h"
#include "jobs/fabricator_properties.h"
#include "machines/material_records.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "toolpaths/operation_pass.h"
#include "toolpaths/operation_sequence.h"

// Feed (in/min), speed (rpm) and power (hp) of a tool.
struct TPassToolFeed {
  double Feed = 4.0;
  double Speed = 1500.0;
  double Power = 0.5;
};

class PassOperations : public CMillOperationParams {
public:
  explicit PassOperations(TComponent* owner) : CMillOperationParams(owner) { Material.Code = 1; }
  int GetMachineEntryCount() override { return 1; }
  int GetCurrentEntryIndex() override { return 0; }
  TRawMaterial* GetJobMaterial() override { return &Material; }
  bool CalcToolSpeedAndFeed(std::int32_t, std::int32_t toolCode, std::int32_t, double, double, bool, double& feed,
                            double& speed, double& power) override {
    const TPassToolFeed f = Feeds.count(toolCode) != 0 ? Feeds[toolCode] : TPassToolFeed{};
    feed = f.Feed;
    speed = f.Speed;
    power = f.Power;
    return true;
  }
  TRawMaterial Material;
  std::map<std::int32_t, TPassToolFeed> Feeds;
};

// A fabricator mill, ID 7: idle feeds 200 and 50 in/min, 5 s a tool change, and a working area
// of the width and depth in millimetres (the price file gives it in inches), none when 0.
inline void SetPlainMillProperties(TMachineProperties& machine, double areaX = 0.0, double areaY = 0.0) {
  machine.SetMachID(7);
  machine.SetFloatProperty(kToolIdleFeedProperty, 200);
  machine.SetFloatProperty(kToolZIdleFeedProperty, 50);
  machine.SetFloatProperty(kToolChangeTimeProperty, 5);
  if (areaX > 0.0) machine.SetFloatProperty(kWorkingAreaProperty1, areaX / 25.4);
  if (areaY > 0.0) machine.SetFloatProperty(kWorkingAreaProperty2, areaY / 25.4);
}

// The fixture constants of the sample price file, by name.
inline std::map<std::string, double> SampleFixtureConstants() {
  std::map<std::string, double> constants;
  const double create[] = {10, 20, 30, 45, 480, 0}, fix[] = {30, 90, 90, 60, 240, 15};
  for (int c = 0; c < 6; ++c) {
    constants["TimeToCreateFixture" + std::to_string(c)] = create[c];
    constants["TimeToFixInFixture" + std::to_string(c)] = fix[c];
  }
  constants["TimeToSetupFixture"] = 15;
  constants["LatheMachineTimeRatio"] = 1;
  return constants;
}

// The face's sequence as a pass reads it.
class PassOwner : public IOperationPassOwner {
public:
  PassOwner() : Machine(nullptr) { SetPlainMillProperties(Machine); }
  TFacePoint GetHomePoint() override { return Home; }
  TFacePoint GetOrigin() override { return Origin; }
  std::int32_t IndexOfTool(std::int32_t code) override {
    for (std::size_t i = 0; i < Tools.size(); ++i)
      if (Tools[i] == code) return static_cast<std::int32_t>(i);
    return -1;
  }
  std::int32_t GetFabricatorMachineID() override { return Machine.GetMachID(); }
  IMachineProperties* GetFabricatorMachine() override { return HasMachine ? &Machine : nullptr; }
  double GetLatheMachineTimeRatio() override { return LatheRatio; }

  TFacePoint Home{-25.4, -25.4, 35.4};
  TFacePoint Origin{0.0, 0.0, 10.0};
  std::vector<std::int32_t> Tools;
  TMachineProperties Machine;
  bool HasMachine = true;
  double LatheRatio = 1.0;
};

inline ctCutToolParams PassToolOf(std::int32_t code, double diameter, std::uint8_t type) {
  ctCutToolParams tool;
  tool.Code = code;
  tool.Diameter = diameter;
  tool.ToolType = type;
  tool.Angle = 90;
  return tool;
}

// Mill parameters with plain operations on the line; a region's parameters are its first
// line's, as the region answers them.
inline PassOperations& PassOperationsOn(CDrawingPrim* line) {
  auto* params = new CMillParams;
  CDrawingPrim* holder = dynamic_cast<CGroup*>(line) != nullptr ? line->GetItem(0) : line;
  holder->ReplaceMachineParams(params, true);
  params->OwnerLine = dynamic_cast<CMachineDrawingPrim*>(line);
  auto* ops = new PassOperations(params);
  params->OperationParams = ops;
  return *ops;
}
