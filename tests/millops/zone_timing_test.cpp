// How long a treatment zone takes and why: the working time at the tool's feed (at least a
// second), the tool change by continuation, mount type and tool holder, the slew, plunge and
// working-Z moves at the fabricator machine's idle feeds, the explanations and their cut to the
// buffer, and the zero heights, feeds and idle feeds that show 0 s with their reason.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "experts/expert_error.h"
#include "foundation/data_table.h"
#include "foundation/number_text.h"
#include "jobs/fabricator_properties.h"
#include "machines/material_records.h"
#include "millops/mill_operation_params.h"

namespace {

// Operations whose mill the test gives: its constants, the fabricator machine, the material and
// the library's feed, speed and power; the library's last question is kept.
class TimedOperations : public CMillOperationParams {
public:
  TimedOperations() : Machine(nullptr) {
    Machine.SetMachID(11);
    Machine.SetFloatProperty(38, 400);
    Machine.SetFloatProperty(39, 0);
    Material.Code = 3;
    Material.Name = "Aluminium 6061";
  }
  int GetMachineEntryCount() override { return 1; }
  int GetCurrentEntryIndex() override { return 0; }
  TRawMaterial* GetJobMaterial() override { return HasMaterial ? &Material : nullptr; }
  double GetMillConstant(const char* name) override { return Constants.at(name); }
  IMachineProperties* GetCurrentFabricatorMachine() override { return &Machine; }
  bool CalcToolSpeedAndFeed(std::int32_t machineID, std::int32_t toolCode, std::int32_t materialCode, double depth,
                            double width, bool finishing, double& feed, double& speed, double& power) override {
    Asked = {machineID, toolCode, materialCode, depth, width, finishing};
    feed = Feed;
    speed = Speed;
    power = Power;
    return true;
  }
  struct TQuestion {
    std::int32_t Machine = 0, Tool = 0, Material = 0;
    double Depth = 0, Width = 0;
    bool Finishing = false;
  };
  TMachineProperties Machine;
  TRawMaterial Material;
  bool HasMaterial = true;
  std::map<std::string, double> Constants{{"V1SlewTimeOptFactor", 1.0},
                                          {"OperationToolChangeTime", 10.0},
                                          {"OperationManualToolChangeTime", 60.0}};
  double Feed = 60, Speed = 5000, Power = 1.5;
  TQuestion Asked;
};

ctCutToolParams Tool(std::int32_t code, char mount = 'P') {
  ctCutToolParams tool;
  tool.Code = code;
  tool.Diameter = 6.35;
  tool.MountType = mount;
  return tool;
}

CBaseTreatmentZone* Add(CMillOperationParams& ops, std::uint8_t kind) {
  CBaseTreatmentZone* zone = ops.CreateZone(kind);
  ops.InsertZone(zone, -1);
  return zone;
}

std::string Text(double (CBaseTreatmentZone::*timed)(char*, std::uint16_t), CBaseTreatmentZone& zone,
                 double& seconds, std::uint16_t length = 2048) {
  std::string buffer(length, 'x');
  seconds = (zone.*timed)(buffer.data(), length);
  return buffer.c_str();
}

TEST(ZoneTiming, TheWorkingTimeRunsTheToolpathAtTheToolsFeedForAtLeastASecond) {
  TimedOperations ops;
  CBaseTreatmentZone* zone = Add(ops, mzVolumeRemoval);
  zone->SetTool(Tool(7));
  zone->ZoneHeight = 5.08;
  struct Case {
    double Length, Seconds;
  };
  // 12.7 mm at 60 in/min is half a second: raised to one. 254 mm is 10 s.
  for (const Case& c : {Case{12.7, 1.0}, Case{0.0, 0.0}, Case{254.0, 10.0}}) {
    zone->SetToolpathLength(c.Length);
    EXPECT_NEAR(zone->GetWorkingTime(), c.Seconds, 1e-9) << c.Length;
  }
  // The library was asked in inches, on the machine the mill is bound to.
  EXPECT_EQ(ops.Asked.Machine, 11);
  EXPECT_EQ(ops.Asked.Tool, 7);
  EXPECT_EQ(ops.Asked.Material, 3);
  EXPECT_NEAR(ops.Asked.Depth, 0.2, 1e-12);
  EXPECT_NEAR(ops.Asked.Width, 0.25, 1e-12);
  EXPECT_FALSE(ops.Asked.Finishing);

  double seconds = 0;
  const std::string text = Text(&CBaseTreatmentZone::GetWorkingTimeText, *zone, seconds);
  EXPECT_EQ(seconds, 10.0);
  EXPECT_EQ(text,
            "\nJob material is Aluminium 6061.\n"
            "Tool feed in operation Volume roughing for job material is : 60.000 in/min.\n"
            "Toolpath length in operation Volume roughing is 10.000 in.\n"
            "Time used to perform working passes is: " + FormatDurationHours(10.0 / 3600) + ".\n");
  // Cut to the buffer: length - 1 characters and the terminating zero.
  const std::string cut = Text(&CBaseTreatmentZone::GetWorkingTimeText, *zone, seconds, 10);
  EXPECT_EQ(cut, text.substr(0, 9));

  // A finishing pass asks for the finishing speed and feed.
  zone->SetFinishing(true);
  zone->GetToolFeed();
  EXPECT_TRUE(ops.Asked.Finishing);
  zone->SetFinishing(false);

  // The record answers for the machine as asked, with the spindle power.
  const TMillToolSpeedAndFeed record = zone->GetSpeedAndFeedRecord(42);
  EXPECT_EQ(ops.Asked.Machine, 42);
  EXPECT_EQ(record.Feed, 60.0);
  EXPECT_EQ(record.Speed, 5000.0);
  EXPECT_EQ(record.Power, 1.5);
}

TEST(ZoneTiming, ATimeThatCannotBeToldIsZeroSecondsWithItsReason) {
  struct Case {
    const char* What;
    bool Tool, Material;
    double Height, Feed, IdleFeed;
    const char* Working;  // a piece of the working time's text
    const char* Slew;     // a piece of the slew time's text
    // 0: the lengths are known; 1: no toolpath gave them; 2: none, as the line's plan failed.
    int Toolpath = 0;
  };
  const Case cases[] = {
      {"no tool", false, true, 2, 60, 400, "Tool is not assigned.", "Tool is not assigned."},
      {"no material", true, false, 2, 60, 400, "Job material is not chosen", "Tool feed for job material is not above 0"},
      {"zero height", true, true, 0, 60, 400, "Zone height is 0", "Tool feed for job material is not above 0"},
      {"zero feed", true, true, 2, 0, 400, "Tool feed for job material is not above 0", "Tool feed for job material"},
      {"zero idle feed", true, true, 2, 60, 0, "Time used to perform working passes is", "Tool idle feed"},
      // Unmeasured lengths are a mark, not a length: timed, they gave times below zero.
      {"no toolpath", true, true, 2, 60, 400,
       "The toolpath of operation Inner wall finish could not be built: the working time cannot be calculated.",
       "The toolpath of operation Inner wall finish could not be built: the slew time cannot be calculated.", 1},
      {"plan failed", true, true, 2, 60, 400,
       "The selected line cannot be machined as designed, so operation Inner wall finish has no toolpath: the "
       "working time cannot be calculated.",
       "The selected line cannot be machined as designed, so operation Inner wall finish has no toolpath: the slew "
       "time cannot be calculated.",
       2},
  };
  for (const Case& c : cases) {
    TimedOperations ops;
    ops.HasMaterial = c.Material;
    ops.Feed = c.Feed;
    ops.Machine.SetFloatProperty(38, c.IdleFeed);
    CBaseTreatmentZone* zone = Add(ops, mzInnerContour);
    if (c.Tool) zone->SetTool(Tool(3));
    zone->ZoneHeight = c.Height;
    if (c.Toolpath == 0) {
      zone->SetToolpathLength(25.4);
      zone->SetSlewXYLength(25.4);
      zone->SetSlewZLength(25.4);
      zone->SetWorkZLength(25.4);
    }
    if (c.Toolpath == 2) {
      auto error = std::make_unique<TExpertError>();
      error->Error = true;
      error->FMessage = "Selected line includes an arc with a radius too small to be machined.";
      ops.ExpertError = std::move(error);
    }
    // No length reads below zero, measured or not.
    for (double length : {zone->GetToolpathLength(), zone->GetSlewXYLength(), zone->GetSlewZLength(),
                          zone->GetWorkZLength()})
      EXPECT_GE(length, 0.0) << c.What;
    double working = -1, slew = -1;
    const std::string workingText = Text(&CBaseTreatmentZone::GetWorkingTimeText, *zone, working);
    const std::string slewText = Text(&CBaseTreatmentZone::GetSlewTimeText, *zone, slew);
    // Without an idle feed the cutting itself is still timed.
    const bool cuts = std::string(c.What) == "zero idle feed";
    EXPECT_EQ(working, cuts ? 1.0 : 0.0) << c.What;
    EXPECT_EQ(slew, 0.0) << c.What;
    EXPECT_NE(workingText.find(c.Working), std::string::npos) << c.What << ": " << workingText;
    EXPECT_NE(slewText.find(c.Slew), std::string::npos) << c.What << ": " << slewText;
    // What the operations panel shows.
    EXPECT_EQ(zone->GetPropertyValue(1), cuts ? "1.00 s" : "0.00 s") << c.What;
    EXPECT_EQ(zone->GetPropertyValue(2), "0.00 s") << c.What;
  }
}

TEST(ZoneTiming, AMachineWithoutItsIdleFeedIsThePriceFilesDataError) {
  TimedOperations ops;
  ops.Machine.SetFloatProperty(38, -1);  // the price file marks it missing
  CBaseTreatmentZone* zone = Add(ops, mzDrill);
  zone->SetTool(Tool(3));
  zone->ZoneHeight = 2;
  EXPECT_THROW(zone->GetSlewTime(), EDataInvalid);
}

TEST(ZoneTiming, ToolChangesByContinuationMountAndHolder) {
  TimedOperations ops;
  ops.Constants["V1SlewTimeOptFactor"] = 0.5;
  CBaseTreatmentZone* first = Add(ops, mzVolumeRemoval);
  CBaseTreatmentZone* second = Add(ops, mzInnerContour);
  CBaseTreatmentZone* third = Add(ops, mzDrill);
  first->SetTool(Tool(5, 'P'));
  second->SetTool(Tool(5, 'P'));
  third->SetTool(Tool(8, 'M'));
  double seconds = -1;
  EXPECT_EQ(Text(&CBaseTreatmentZone::GetToolChangeTimeText, *first, seconds),
            "Slew time needed to replace the cutting tool is " + FormatDurationHours(5.0 / 3600) + ".\n");
  EXPECT_EQ(seconds, 5.0);
  EXPECT_EQ(Text(&CBaseTreatmentZone::GetToolChangeTimeText, *second, seconds), "Used tool from previous operation.\n");
  EXPECT_EQ(seconds, 0.0);
  EXPECT_EQ(Text(&CBaseTreatmentZone::GetToolChangeTimeText, *third, seconds),
            "Slew time needed to manually replace the cutting tool is " + FormatDurationHours(30.0 / 3600) + ".\n");
  EXPECT_EQ(seconds, 30.0);
  third->ToolInHolder = 1;
  EXPECT_EQ(third->GetToolChangeTime(), 5.0);
  EXPECT_TRUE(third->IsAutomaticToolChange());
  // A later layer continues whatever the zone before it used.
  third->ToolInHolder = 0;
  third->Layer = 2;
  EXPECT_EQ(Text(&CBaseTreatmentZone::GetToolChangeTimeText, *third, seconds), "Used tool from previous operation.\n");
  EXPECT_EQ(seconds, 0.0);
  // No tool and no continuation: nothing to change, nothing said.
  CBaseTreatmentZone* empty = Add(ops, mzGroove);
  EXPECT_EQ(Text(&CBaseTreatmentZone::GetToolChangeTimeText, *empty, seconds), "");
  EXPECT_EQ(seconds, 0.0);
  EXPECT_FALSE(empty->IsAutomaticToolChange());
}

TEST(ZoneTiming, SlewPlungeAndWorkingZMovesAtTheIdleFeedsAndHalfTheToolFeed) {
  TimedOperations ops;
  ops.Feed = 20;
  CBaseTreatmentZone* zone = Add(ops, mzOuterContour);
  zone->SetTool(Tool(4));
  zone->ZoneHeight = 3;
  zone->SetSlewXYLength(254);
  zone->SetSlewZLength(25.4);
  zone->SetWorkZLength(25.4);
  zone->SetToolpathLength(0);
  double seconds = 0;
  const std::string text = Text(&CBaseTreatmentZone::GetSlewTimeText, *zone, seconds);
  // 10 in at 400, 1 in at 400 (no Z idle feed: the X-Y one), 1 in at 10: 1.5 + 0.15 + 6 s.
  EXPECT_NEAR(seconds, 7.65, 1e-9);
  EXPECT_EQ(text, "Slew X-Y toolpath length is 10.00 in.\nTime needed for slew tool moves is <Slew toolpath length> "
                  "(10.00 in) / <Tool slew rate> (400.00 in/min) = " +
                      FormatDurationHours(1.5 / 3600) +
                      ".\nSlew Z toolpath length is 1.00 in.\nTime needed for slew tool moves is <Slew toolpath "
                      "length> (1.00 in) / <Tool slew rate> (400.00 in/min) = " +
                      FormatDurationHours(0.15 / 3600) +
                      ".\nWorking Z toolpath length is 1.00 in.\nTime needed for working Z tool moves is <Work Z "
                      "toolpath length> (1.00 in) / <Tool Z feed rate> (10.00 in/min) = " +
                      FormatDurationHours(6.0 / 3600) + ".\n");
  // The factor scales all three; a Z idle feed of its own is used.
  ops.Constants["V1SlewTimeOptFactor"] = 0.5;
  ops.Machine.SetFloatProperty(39, 200);
  EXPECT_NEAR(zone->GetSlewTime(), 0.5 * (1.5 + 0.3 + 6), 1e-9);
  EXPECT_EQ(zone->GetToolIdleFeed(), 400.0);
  EXPECT_EQ(zone->GetToolFeed(), 20.0);
}

TEST(ZoneTiming, AThreadTakesNoSlewTime) {
  TimedOperations ops;
  CBaseTreatmentZone* drill = Add(ops, mzDrill);
  drill->ZoneHeight = 9;
  CBaseTreatmentZone* thread = Add(ops, mzThread);
  thread->SetTool(Tool(12));
  EXPECT_EQ(thread->GetSlewTime(), 0.0);
  EXPECT_EQ(thread->GetToolpathLength(), 9.0) << "the tap runs the drilled depth";
}

}  // namespace
