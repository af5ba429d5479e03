// What the mill simulator's window does without its widgets: the run control (Go All, Pause, Go
// Step, Stop, Skip Segment, Restart Job, Prior and Next Pass), the time scale, the segment and
// animation timers' handlers, the job's totals, elapsed times and progress, and the texts of the
// rates, the position and the tool. The window (toolpaths/ui/mill_simulator_form.h) shows these
// texts and states and gives the timers; tests give plain timers and step time by hand.
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "geometry/point.h"
#include "mill/cut_tool.h"
#include "toolpaths/mill_simulator.h"

// The two timers of the window: the segment timer runs for one segment's scaled time, the
// animation timer ticks every 40 ms; both call back on the main thread.
class IMillSimulatorTimers {
public:
  virtual ~IMillSimulatorTimers() = default;
  // Starts counting the segment's time from 0.
  virtual void StartSegmentTimer(int intervalMs) = 0;
  virtual void StopSegmentTimer() = 0;
  virtual bool IsSegmentTimerRunning() = 0;
  // Milliseconds since the segment timer started.
  virtual double SegmentElapsedMs() = 0;
  virtual void StartAnimationTimer(int intervalMs) = 0;
  virtual void StopAnimationTimer() = 0;
};

// The animation's tick, and the shortest segment interval: twice the old threaded timer's step.
inline constexpr int kAnimationTickMs = 40;
inline constexpr double kTimerStepMs = 10.0;
// The depth gauge shows two inches above the part and below it.
inline constexpr double kZRangeMargin = 50.8;
// The load colours of the spindle power (0x00BBGGRR); "highlight" is the system's colour.
inline constexpr TColorRef kLoadDarkRed = 0x000080;
inline constexpr TColorRef kLoadRed = 0x0000FF;
inline constexpr TColorRef kLoadHighlight = 0xFFFFFFFF;

// The time scale of an item of "Time scale": 0.5, 1, 2, 4, 8, 16.
double SimulatorTimeScale(int item);
// The segment timer's interval for a segment's duration at the scale: at least 20 ms.
int SegmentTimerInterval(double durationMs, double scale);
// The colour of the spindle load (power over the machine's maximal power).
TColorRef SpindleLoadColour(double load);
// The depth of cut at z: 0 above the top of the metal standing (the part's, or the blank's while
// it stands higher), else down from the lower of the zone's top and that.
double DepthOfCut(double zoneTop, double partTop, double z);
// The section views of a machined face: the view and the angle (radians) of A-A and of B-B.
struct TSectionViews {
  std::uint8_t AAView;
  double AAAngle;
  std::uint8_t BBView;
  double BBAngle;
};
TSectionViews SectionViewsOfFace(int face);
// Bottom, Left and Back are mirrored in x in the section views.
bool IsMirroredSectionView(std::uint8_t view);

// The tool's silhouette in a section view with its tip at height z and its axis at p: the
// cutting part (a drill's point at its angle, 30 degrees when the record gives none) and the
// shank, each a closed outline.
struct TToolProfile {
  std::vector<T2DPoint> Cutting;
  std::vector<T2DPoint> Shank;
};
TToolProfile MakeToolProfile(const ctCutToolParams& tool, double p, double z);

// The texts of the tool group for a tool record (or none). The name's number is the tool's
// number in the face's NC program (its T word), which is what the operator loads.
struct TSimulatorToolTexts {
  bool Visible = false;
  // Index into the 11 pictures (0 end mill ... 8 centering drill, 9 convex rounding mill, 10
  // angular mill over 90 degrees); -1 none.
  int Picture = -1;
  AnsiString Name, Mounting, Diameter, UpperDiameter, ShankDiameter, Length, OverallLength, Angle;
  bool RadiusRowVisible = false;
  AnsiString RadiusLabel, RadiusHint, RadiusValue;
  AnsiString Subtype, Material, Flutes;
};
TSimulatorToolTexts MakeSimulatorToolTexts(const ctCutToolParams* tool, bool automaticChange, int programNumber);

class CMillSimulatorPanelCore : public IMillSimulatorPanel {
public:
  explicit CMillSimulatorPanelCore(IMillSimulatorTimers& timers);
  ~CMillSimulatorPanelCore() override;

  // ---- IMillSimulatorPanel
  void BindSimulator(CMillSimulator* simulator) override { Simulator = simulator; }
  void InitJobInfo() override;
  void ShowPass(COperationPass* pass) override;
  void ShowOperation(CBaseTreatmentZone* zone) override;
  void ShowStatus(const AnsiString& text) override;
  void ShowPosition(double x, double y, double z, double zoneTop) override;
  void ShowRates(const AnsiString& text, double power, double feed, double speed) override;
  void SetFace(int face, CDrawingPrim* outerRegion, double top, double bottom) override;
  void Detach() override;
  bool IsShowToolpathChecked() override { return ShowToolpath; }
  bool IsDetailedListChecked() override { return DetailedList; }
  bool IsSkipToolChangesChecked() override { return SkipToolChanges; }
  void LogChanged() override { Changed(); }

  // ---- the controls' handlers
  void RunSimulationBtnClick();
  void NextSegmentBtnClick();
  void StopBtnClick();
  void SkipStepBtnClick();
  void RestartJobBtnClick();
  void PriorLineBtnClick();
  void NextLineBtnClick();
  void AutoClearToolpathCheckClick(bool checked);
  // Checking or unchecking the box from code acts as a click when its state changes.
  void SetShowToolpath(bool checked);
  void SetTimeScaleItem(int item);
  void SetSkipToolChanges(bool checked) { SkipToolChanges = checked; }
  void SetDetailedList(bool checked) { DetailedList = checked; }

  // ---- the timers' handlers
  void SegmentTimerTimer();
  void AnimationTimerTimer();

  double GetTimeScale() const { return SimulatorTimeScale(ScaleItem); }
  void ShowElapsed(double seconds);
  void UpdateControls();

  CMillSimulator* Simulator = nullptr;
  bool Running = false;
  bool ShowToolpath = false;
  bool AutoClearToolpath = true;
  bool SkipToolChanges = false;
  bool DetailedList = false;
  int ScaleItem = 1;
  int SegmentInterval = 0;

  // The texts and states the window shows.
  struct TTexts {
    AnsiString RunCaption = "Go All";
    AnsiString LineTime = "00.00 min", JobTime = "00.00 min", LineTimeElapsed = "00.00 min",
               JobTimeElapsed = "00.00 min";
    AnsiString Percent = "0.00%";
    int Progress = 0;
    AnsiString TotalTools = "0 pcs", ToolChanges = "0 times", ToolChangeTime = "00:00 min";
    AnsiString Status = "IDLE";
    AnsiString MachineID = "Machine ID: UNKNOWN";
    bool MachineIDVisible = false;
    AnsiString Material = "NONE";
    AnsiString MaxSpindlePower;
    bool LatheVisible = false;
    AnsiString OperationName = "NO OPERATION SELECTED";
    AnsiString Speed, Feed, Power, SpecialCondition;
    TColorRef PowerColour = kLoadHighlight;
    AnsiString PositionX, PositionY, PositionZ, DOC;
    AnsiString TopZ, BottomZ;
    // What the depth gauge writes at its band's top (the blank's) and bottom.
    AnsiString GaugeTop, GaugeBottom;
    TSimulatorToolTexts Tool;
  } Texts;
  struct TStates {
    bool NextSegmentEnabled = false, StopEnabled = false, SkipStepVisible = false, ShowToolpathVisible = true;
    bool ScaleEnabled = false, AutoClearEnabled = false, DetailsEnabled = false;
    bool PriorEnabled = false, NextEnabled = false;
  } States;

  // What the views draw from.
  COperationPass* FPass = nullptr;
  CBaseTreatmentZone* FZone = nullptr;
  ctCutToolParams FTool;
  double FPosX = kSimulatorUnset, FPosY = kSimulatorUnset, FPosZ = kSimulatorUnset, FZoneTopZ = kSimulatorUnset;
  double FPartTopZ = 0.0, FPartBottomZ = 0.0, FRangeTopZ = 0.0, FRangeBottomZ = 0.0;
  // The top of the metal standing (the blank's until a pass faced it off, the part's when the
  // blank is no thicker): the depth gauge's band and the section views' block reach up to it, and
  // the depth of cut counts from it.
  double FStockTopZ = 0.0;
  int FFace = -1;
  double FPassElapsed = 0.0, FJobTimeBeforePass = 0.0, FJobTotalTime = 0.0;
  double FMaxSpindlePowerHp = 0.0;

protected:
  // The window shows the texts and states again.
  virtual void Changed() {}
  // The depth gauge and the section views' tools.
  virtual void RefreshViews() {}
  // The section views of the face (the window's editors); Detach empties them.
  virtual void BuildSectionViews(int, CDrawingPrim*) {}
  virtual void ClearSectionViews() {}
  // The tool's silhouettes in the section views, made again.
  virtual void RebuildSectionTools() {}
  virtual void ShowDetails(CBaseTreatmentZone*) {}

private:
  void StartSegmentTimers();
  void StopTimers();
  void ShowTool(const ctCutToolParams* tool);
  IMillSimulatorTimers& FTimers;
};
