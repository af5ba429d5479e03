// Plain stand-ins a pass reads, without GoogleTest so that the benchmarks share them: a line's
// operations answering a fixed feed, speed and power per tool, and the face's sequence as a
// plain owner (home point, NC origin, tool list, fabricator machine, lathe ratio).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "drawing/group.h"
#include "jobs/fabricator_properties.h"
#include "machines/material_records.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "toolpaths/operation_pass.h"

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

// The face's sequence as a pass reads it.
class PassOwner : public IOperationPassOwner {
public:
  PassOwner() : Machine(nullptr) {
    Machine.SetMachID(7);
    Machine.SetFloatProperty(kToolIdleFeedProperty, 200);
    Machine.SetFloatProperty(kToolZIdleFeedProperty, 50);
    Machine.SetFloatProperty(kToolChangeTimeProperty, 5);
  }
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
