// The mill simulator over small hand-made parts whose passes the real sequencer makes: the mill as
// the sequencer reads it, timers on a clock the test moves, the messages recorded, and a fixture
// of six views with a plate and pockets per face; the panel is the test's.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "drawing/collection.h"
#include "foundation/message_dialog.h"
#include "machines/support/plain_shop.h"
#include "millops/mill_operation_params.h"
#include "toolpaths/mill_simulator.h"
#include "toolpaths/mill_simulator_panel.h"
#include "toolpaths/operation_sequencer.h"
#include "toolpaths/support/pass_fixture.h"


// The mill as the sequencer reads it: one machine entry, a tool library of 6 mm end mills.
class SimMachine : public ISequencerMachine {
public:
  SimMachine() : Properties(nullptr) {
    SetPlainMillProperties(Properties, 1000, 500);
    Properties.SetFloatProperty(31, 2.0);
  }
  std::vector<std::uint8_t> GetLineTypes() override { return {kMill}; }
  bool UsesLineType(std::uint8_t type) override { return type == kMill; }
  double GetRealConstant(const char* key) override {
    const std::string k(key);
    if (k == "LatheMachineTimeRatio") return 1;
    return k.rfind("TimeToCreate", 0) == 0 ? 10 : 15;
  }
  bool NeedsClampingSurcharge() override { return false; }
  bool GetToolParams(std::int32_t code, ctCutToolParams& tool) override {
    tool.Code = code;
    tool.Name = "Mill " + std::to_string(code);
    tool.Diameter = 6;
    tool.ToolType = cttEndMill;
    return true;
  }
  std::int32_t GetFabricatorMachineID() override { return Current; }
  IMachineProperties* GetFabricatorMachine() override { return &Properties; }
  IMachineProperties* GetBoundMachineProperties() override { return Bound ? &Properties : nullptr; }
  void GetPartSize(double& x, double& y, double& z) override {
    x = 100;
    y = 80;
    z = 20;
  }
  TMillBlank GetPartBlank() override { return Blank; }
  std::int32_t GetQuantityWithRejects() override { return 1; }
  int GetMachineIdCount() override { return static_cast<int>(Ids.size()); }
  std::int32_t GetMachineIdAt(int index) override { return Ids.at(static_cast<std::size_t>(index)); }
  void SelectMachineId(std::int32_t id) override {
    Selected = id;
    Current = id;
  }
  int GetMachineIndex() override { return 0; }
  std::uint8_t GetLastFace() override { return 5; }
  std::int32_t GetRawMaterialGroup() override { return 0; }
  bool IsProgressVisible() override { return false; }
  void StepProgress(std::int32_t) override {}

  TMachineProperties Properties;
  // Unknown unless a test gives one.
  TMillBlank Blank;
  std::int32_t Selected = -1;
  // The entries' IDs, the current one, and whether a record (machine 7's) is bound.
  std::vector<std::int32_t> Ids{7};
  std::int32_t Current = 7;
  bool Bound = true;
};

// The two timers on a clock the test moves.
class HandTimers : public IMillSimulatorTimers {
public:
  void StartSegmentTimer(int interval) override {
    SegmentRunning = true;
    Interval = interval;
    Started = Now;
    ++SegmentStarts;
  }
  void StopSegmentTimer() override { SegmentRunning = false; }
  bool IsSegmentTimerRunning() override { return SegmentRunning; }
  double SegmentElapsedMs() override { return Now - Started; }
  void StartAnimationTimer(int) override { AnimationRunning = true; }
  void StopAnimationTimer() override { AnimationRunning = false; }

  bool SegmentRunning = false, AnimationRunning = false;
  int Interval = 0, SegmentStarts = 0;
  double Now = 0, Started = 0;
};

class RecordingMessages : public MessageDialogService {
public:
  int ShowMessage(TMessageKind, const AnsiString& text, const TCorrectButtonInfo*, const TCorrectButtonInfo*) override {
    Shown.push_back(text);
    return 0;
  }
  int ShowChoices(const AnsiString& text, const std::vector<AnsiString>&) override {
    Shown.push_back(text);
    return -1;
  }
  bool Confirm(const AnsiString& text) override {
    Shown.push_back(text);
    return true;
  }
  std::vector<AnsiString> Shown;
};

class PlainSimPanel : public CMillSimulatorPanelCore {
public:
  PlainSimPanel() : CMillSimulatorPanelCore(Timers) {}
  TControlRef GetSimulatorPanel() override { return this; }
  void DockOperationsList(IMachineControlsForm*) override {}
  void BuildSectionViews(int face, CDrawingPrim*) override { SectionFaces.push_back(face); }
  HandTimers Timers;
  std::vector<int> SectionFaces;
};

template <class Panel>
class SimulatorTest : public PassTest {
protected:
  SimulatorTest() : mill(owner_, 1, mtMill) {
    for (int i = 0; i < 6; ++i) design.AddContainer();
    // The fixture choice copies the regions, with their operations, through a stream.
    InstallMillOperationParams();
    previousPanels_ = SetMillSimulatorPanelFactory([this] { return &panel; });
    SetMessageDialogService(&messages);
  }
  ~SimulatorTest() override {
    simulator.reset();
    ForgetMillSimulatorFrom(&panel);
    SetMillSimulatorPanelFactory(std::move(previousPanels_));
    SetMessageDialogService(nullptr);
    RemoveMillOperationParams();
  }
  CMachineDrawingContainer* Face(int f) { return dynamic_cast<CMachineDrawingContainer*>(design.GetContainer(f)); }
  // The plate on the face, 100 x 80 and 20 high, and a pocket per tool list with one square
  // toolpath zone per tool, 10 mm deep from 20.
  void Part(int f, std::initializer_list<std::initializer_list<int>> pockets) {
    CMachineDrawingContainer& v = *Face(f);
    CGroup* plate = v.AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{100, 80});
    plate->SetLineMachineTool(kMill);
    plate->SetHeight(1, 20);
    OnLine(plate);
    double x = 5;
    for (const auto& tools : pockets) {
      CGroup* pocket = v.AddRectangle(true, false, T2DPoint{x, 5}, T2DPoint{x + 20, 25});
      pocket->SetLineMachineTool(kMill);
      pocket->SetHeight(1, 10);
      PassOperations& ops = OnLine(pocket);
      for (int tool : tools) {
        auto& zone = Add<HandZone<CVolumeRemovalZone>>(ops, ToolOf(tool, 6, cttEndMill), 20, 10);
        zone.Tool.Name = "Mill " + std::to_string(tool);
        ops.Feeds[tool] = {Feed, 1500, 0.5};
        zone.Lines = {{'S', x + 3, 8, x + 17, 8}, {'A', x + 10, 15, 7, -kPi / 2, kPi}, {'C', x + 10, 15, 4}};
      }
      x += 30;
    }
  }
  void Start() {
    simulator = std::make_unique<CMillSimulator>(mill, machine);
    simulator->Start(&design);
  }
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    for (const TSimulatorLogEntry& e : simulator->GetLog()) lines.push_back(e.Caption);
    return lines;
  }
  // Lines of the design that are the simulation's own (the tool, its trace, the marker).
  int DisplayLines() {
    int n = 0;
    for (int f = 0; f < 6; ++f)
      for (int i = 0; i < Face(f)->GetGraphObjCount(); ++i) n += Face(f)->GetGraphObj(i)->Auxiliary ? 1 : 0;
    return n;
  }
  // Ticks the animation until the segment timer has stopped or the steps run out.
  void PlaySegment() {
    for (int i = 0; i < 100000 && timers().SegmentRunning; ++i) {
      timers().Now += kAnimationTickMs;
      panel.AnimationTimerTimer();
    }
  }

  HandTimers& timers() { return panel.Timers; }
  // The cutting feed of every tool, in/min.
  double Feed = 4;
  PlainOwner owner_;
  PlainFinisher mill;
  CMachineCollectionDrawingContainer design;
  SimMachine machine;
  Panel panel;
  RecordingMessages messages;
  std::unique_ptr<CMillSimulator> simulator;
  TMillSimulatorPanelFactory previousPanels_;
};

