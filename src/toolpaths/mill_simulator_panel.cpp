/*
 * Turns the mill simulator's callbacks into display texts and control states, and turns button
 * clicks and timer ticks into simulator steps. A segment plays in a loop: StartSegmentTimers asks
 * the simulator for its duration and starts both timers, the animation ticks pass the elapsed
 * fraction on, and SegmentTimerTimer finishes the segment and starts the next while Running is
 * set. The callbacks write into Texts, States and the F fields, then call the Changed and
 * RefreshViews hooks, through which a derived window redraws. A simulator must be bound before the
 * job, the face or a run is set up, and SetFace must come before ShowPass and ShowPosition, which
 * read the part's and the blank's top from it.
 */
#include "toolpaths/mill_simulator_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "foundation/message_dialog.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/fabricator_records.h"
#include "machines/machine_tool.h"
#include "machines/material_records.h"
#include "mill/mill.h"
#include "millops/treatment_zone.h"
#include "toolpaths/operation_sequencer.h"
#include "toolpaths/toolpath_segment.h"

namespace {

// The fabricator machine's maximal spindle power, horsepower.
constexpr int kMaxSpindlePowerProperty = 31;

// The format must take exactly one double; text beyond 127 characters is cut off.
AnsiString Printf(const char* format, double value) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}
AnsiString PrintfInt(const char* format, int value) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}
// A feed (in/min) in the unit the user works in: inches per minute, or millimetres per minute in
// a design measured in millimetres, where the positions beside it are millimetres too.
AnsiString FeedText(double inchesPerMinute) {
  // The feed arrives in inches per minute whatever the unit, so 10 in/min reads "10 IPM" or "254
  // mm/min".
  return CurrentLengthUnit == 1 ? Printf("%.0f IPM", inchesPerMinute) : Printf("%.0f mm/min", InchToMm(inchesPerMinute));
}
// An exact comparison is enough, because the unset value is assigned as a constant and not
// computed.
bool IsSet(double value) { return value != kSimulatorUnset; }
AnsiString LengthText(double mm) { return FormatLengthSnappedTrimmed(mm, true); }
// The formatter takes hours, while the times in this panel are kept in seconds.
AnsiString DurationText(double seconds) { return FormatDurationHours(seconds / 3600.0); }
// A length, or "NONE" when it is not above 0.
AnsiString SizeText(double mm) { return mm > 0.0 ? LengthText(mm) : AnsiString("NONE"); }

}  // namespace

// Items from 1 up double the speed each time: item 3 gives 2^2 = 4. Items past 5 stay at 16, and 0
// or below plays at half speed.
double SimulatorTimeScale(int item) {
  if (item <= 0) return 0.5;
  return std::pow(2.0, std::min(item, 5) - 1);
}

// A 1000 ms segment at scale 4 runs for 250 ms. A result of 10 ms or less becomes 20 ms, so even a
// segment of no duration gets a running timer; the fraction of a millisecond is dropped.
int SegmentTimerInterval(double durationMs, double scale) {
  double interval = durationMs / scale;
  if (interval <= kTimerStepMs) interval = 2.0 * kTimerStepMs;
  return static_cast<int>(interval);
}

// The limits belong to the lower band: a load of exactly 0.7 still gets the highlight colour and
// exactly 0.9 the dark red.
TColorRef SpindleLoadColour(double load) {
  if (load <= 0.7) return kLoadHighlight;
  if (load <= 0.9) return kLoadDarkRed;
  return kLoadRed;
}

// ShowPosition passes the top of the standing metal as partTop. With a zone top of 20, metal up to
// 25 and z at 15 the depth is 20 - 15 = 5; with z at 30 it is 0. The 1e-9 keeps a z that lies on
// the top, give or take rounding, from counting as above it.
double DepthOfCut(double zoneTop, double partTop, double z) {
  const double reference = std::min(zoneTop, partTop);
  return partTop + 1e-9 >= z ? std::fabs(reference - z) : 0.0;
}

TSectionViews SectionViewsOfFace(int face) {
  // The row is the face index; each row holds the A-A view and angle, then the B-B view and angle.
  // A face outside 0 to 5 gets the row of face 0.
  static const TSectionViews kTable[6] = {
      {4, 0.0, 3, 0.0},           {5, kPi, 2, kPi},           {1, kPi / 2.0, 4, -kPi / 2.0},
      {0, -kPi / 2.0, 5, kPi / 2.0}, {1, kPi, 3, kPi / 2.0}, {0, 0.0, 2, -kPi / 2.0},
  };
  return face >= 0 && face < 6 ? kTable[face] : kTable[0];
}

bool IsMirroredSectionView(std::uint8_t view) { return view == 1 || view == 2 || view == 5; }

// Without a tool, or with a negative code, the defaults come back with Visible false and
// programNumber is not read, so ShowTool may pass -1 for it.
TSimulatorToolTexts MakeSimulatorToolTexts(const ctCutToolParams* tool, bool automaticChange, int programNumber) {
  TSimulatorToolTexts t;
  if (tool == nullptr || tool->Code < 0) return t;
  t.Visible = true;
  // The tool type doubles as the picture index up to the centering drill. The two special pictures
  // are chosen afterwards because they replace the one of the type.
  t.Picture = tool->ToolType <= cttCenteringDrill ? tool->ToolType : -1;
  if (tool->ToolType == cttRoundingMill && tool->ToolSubType == 'V') t.Picture = 9;
  if (tool->ToolType == cttAngularMill && tool->Angle > 90.0) t.Picture = 10;
  char name[512];
  std::snprintf(name, sizeof name, "(#%d) %s ", programNumber, tool->Name.c_str());
  t.Name = name;
  // An automatic tool change overrides the record's own mount type, which is looked at only
  // without it.
  if (automaticChange) t.Mounting = "Premounted";
  else if (tool->MountType == 'M') t.Mounting = "Manually mount";
  else if (tool->MountType == 'P') t.Mounting = "Originally premounted";
  else t.Mounting = "Special order";
  t.Diameter = SizeText(tool->Diameter);
  t.UpperDiameter = SizeText(tool->UpperToolDiameter);
  t.ShankDiameter = SizeText(tool->ShankDiameter);
  t.Length = SizeText(tool->Length);
  t.OverallLength = SizeText(tool->OverallLength);
  t.Angle = Printf("%.2f deg.", tool->Angle);
  struct TRow {
    const char* Label;
    const char* Hint;
  };
  // Indexed by tool type, so the rows must stay in the order of the type constants up to the
  // centering drill. A null label means that the type has no such row.
  static const TRow kRows[] = {
      {"Edge round rad(R):", "Bottom rounding radius"},
      {nullptr, nullptr},
      {"Max. groove depth(R):", "Maximal grooving depth of tool"},
      {"Round rad(R):", "Radius of rounding mill tool"},
      {"Edge round rad(R):", "Bottom rounding radius if Angular End Mill tool"},
      {"Drill angle(a)", "Drill bottom edge angle"},
      {nullptr, nullptr},
      {"Tap pitch:", "Threads per inch of tap tool"},
      {nullptr, nullptr},
  };
  // Taps are handled apart from the table because their AddDimension has two meanings: a length
  // for 'M', which is shown in the user's unit, and a count per inch for 'U', which must not be
  // converted. Another subtype leaves the row hidden.
  if (tool->ToolType == cttTap) {
    if (tool->ToolSubType == 'M') {
      t.RadiusRowVisible = true;
      t.RadiusLabel = "Thread pitch";
      t.RadiusHint = "Thread pitch (distance between two adjacent threads)";
      t.RadiusValue = LengthText(tool->AddDimension);
    } else if (tool->ToolSubType == 'U') {
      t.RadiusRowVisible = true;
      t.RadiusLabel = "Threads per inch";
      t.RadiusHint = "Threads per inch";
      t.RadiusValue = Printf("%.2f", tool->AddDimension);
    }
  } else if (tool->ToolType <= cttCenteringDrill && kRows[tool->ToolType].Label != nullptr &&
             std::fabs(tool->AddDimension) > 1e-9) {
    // Reached only for a type with a label and a dimension that is not zero. The type is compared
    // with the last row before kRows is read, which keeps the index from running past the table's
    // end.
    t.RadiusRowVisible = true;
    t.RadiusLabel = kRows[tool->ToolType].Label;
    t.RadiusHint = kRows[tool->ToolType].Hint;
    t.RadiusValue = LengthText(tool->AddDimension);
  }
  const char s = tool->ToolSubType;
  switch (tool->ToolType) {
    case cttEndMill: t.Subtype = s == 'D' ? "Rounded mill" : ""; break;
    case cttFaceMill: t.Subtype = s == 'F' ? "Finishing mill" : s == 'R' ? "Rough mill" : ""; break;
    case cttRoundingMill: t.Subtype = s == 'C' ? "Concave mill" : s == 'V' ? "Convex mill" : ""; break;
    case cttAngularMill: t.Subtype = s == 'C' ? "Chamfering mill" : s == 'T' ? "Tapered mill" : ""; break;
    case cttTap:
      t.Subtype = s == 'M'   ? "Thread type is 'ISO Metric'"
                  : s == 'U' ? "Thread type is 'Unified National'"
                             : "";
      break;
    default: break;
  }
  static const char* const kMaterials[] = {"", "HSS", "Ceramics", "Cemented Carbide"};
  // The code is checked against the table's range first; code 0 and codes outside the range give
  // an empty text.
  t.Material = tool->FluteMaterialCode >= 0 && tool->FluteMaterialCode <= 3 ? kMaterials[tool->FluteMaterialCode] : "";
  t.Flutes = PrintfInt("%d", tool->QuantityOfEdges);
  return t;
}

// The points run round each outline without repeating the first one, so whoever draws it has to
// close it. The cutting part goes from the tool diameter at z to the upper diameter at z + Length,
// which makes a tapered tool a trapezium; the shank goes on from there to z + OverallLength.
TToolProfile MakeToolProfile(const ctCutToolParams& tool, double p, double z) {
  const double d = tool.Diameter / 2.0, u = tool.UpperToolDiameter / 2.0, s = tool.ShankDiameter / 2.0;
  const double l = tool.Length, o = tool.OverallLength;
  TToolProfile profile;
  profile.Cutting.push_back({p - d, z});
  if (tool.ToolType == cttDrill || tool.ToolType == cttCenteringDrill) {
    // The angle is measured from the horizontal, so the point lies tan(angle) times the radius
    // below z: a 10 mm drill at 30 degrees reaches about 2.89 mm down. Values at or beyond 0 and
    // 90 degrees are replaced, since the tangent grows without bound towards 90.
    const double angle = tool.AddDimension > 1e-9 && tool.AddDimension < 89.999999999 ? tool.AddDimension : 30.0;
    profile.Cutting.push_back({p, z - std::tan(angle * kPi / 180.0) * d});
  }
  profile.Cutting.push_back({p + d, z});
  profile.Cutting.push_back({p + u, z + l});
  profile.Cutting.push_back({p - u, z + l});
  profile.Shank = {{p - s, z + l}, {p + s, z + l}, {p + s, z + o}, {p - s, z + o}};
  return profile;
}

// ---------------------------------------------------------------- the panel

CMillSimulatorPanelCore::CMillSimulatorPanelCore(IMillSimulatorTimers& timers) : FTimers(timers) {
  // A negative code stands for "no tool" throughout the panel.
  FTool.Code = -1;
}

// The global panel pointer is withdrawn here so that MillSimulatorFrom does not hand out a
// destroyed panel.
CMillSimulatorPanelCore::~CMillSimulatorPanelCore() { ForgetMillSimulatorFrom(this); }

// Starts a job's display afresh: the log is emptied, the totals are taken from the sequencer, and
// what was kept of the former pass, zone, tool and position is dropped before the views are
// refreshed. It also works without a sequencer, a material or a fabricator machine, each of which
// has its own fallback.
void CMillSimulatorPanelCore::InitJobInfo() {
  ZASSERT_TEXT(Simulator != nullptr, "Simulator != NULL");
  Simulator->ClearLog();
  CMillOperationSequencer* sequencer = Simulator->GetSequencer();
  const TMillSequenceTiming timing = sequencer != nullptr ? sequencer->CalculateTiming() : TMillSequenceTiming{};
  FJobTotalTime = timing.Total;
  Texts.JobTime = DurationText(FJobTotalTime);
  Texts.ToolChangeTime = DurationText(timing.ToolChange);

  CMachineTool* owner = Simulator->GetMachineTool();
  TRawMaterial* material = owner != nullptr ? owner->GetRawMaterial() : nullptr;
  Texts.Material = material != nullptr ? material->Name : AnsiString("UNKNOWN");

  FPass = nullptr;
  FZone = nullptr;
  FTool.Code = -1;
  FPosX = FPosY = FPosZ = FZoneTopZ = kSimulatorUnset;
  FJobTimeBeforePass = FPassElapsed = 0.0;

  ISequencerMachine& machine = Simulator->GetSequencerMachine();
  IMachineProperties* fabricatorMachine = machine.GetFabricatorMachine();
  // Stays 0 without a fabricator machine; ShowRates tests for that before dividing by it.
  FMaxSpindlePowerHp =
      fabricatorMachine != nullptr ? fabricatorMachine->GetFloatProperty(kMaxSpindlePowerProperty, true) : 0.0;
  Texts.MaxSpindlePower = Printf("%.0fW", HorsepowerToWatt(FMaxSpindlePowerHp));
  Texts.MachineIDVisible = fabricatorMachine != nullptr;
  if (fabricatorMachine != nullptr) Texts.MachineID = PrintfInt("Machine ID: %d", fabricatorMachine->GetMachID());
  auto* mill = dynamic_cast<CMill*>(owner);
  Texts.LatheVisible = mill != nullptr && mill->IsTurned();

  // Every pass is one tool change; a pass without a tool still counts as one, its tool does not.
  std::set<std::int32_t> tools;
  // Passes are counted over all six faces, while the set keeps each tool code once: three passes
  // with tools 5, 5 and none give "1 pcs." and "3 times".
  int passes = 0;
  if (sequencer != nullptr)
    for (int f = 0; f <= 5; ++f)
      if (COperationSequence* sequence = sequencer->GetFaceSequence(f))
        for (int p = 0; p < sequence->GetPassCount(); ++p) {
          ++passes;
          if (sequence->GetPass(p)->ToolCode >= 0) tools.insert(sequence->GetPass(p)->ToolCode);
        }
  Texts.TotalTools = PrintfInt("%d pcs.", static_cast<int>(tools.size()));
  Texts.ToolChanges = PrintfInt("%d times", passes);
  RefreshViews();
  Changed();
}

void CMillSimulatorPanelCore::ShowPass(COperationPass* pass) {
  FPass = pass;
  // The passes take the blank down: the gauge's band ends where the metal stands now (its scale
  // stays the face's).
  if (Simulator != nullptr && Simulator->GetStockTopZ() != kSimulatorUnset) {
    // The band does not sink below the part's top, even when the simulator reports a lower one.
    FStockTopZ = std::max(Simulator->GetStockTopZ(), FPartTopZ);
    Texts.GaugeTop = LengthText(FStockTopZ);
  }
  double t = pass != nullptr ? pass->GetTime(kPassTotalTime) : 0.0;
  // Written as a negated comparison so that a NaN time becomes 0 as well as a negative one.
  if (!(t >= 0.0)) t = 0.0;
  ZASSERT_TEXT(Simulator != nullptr, "Simulator != NULL");
  // The job's elapsed time is this base plus the time within the pass, so both must be set before
  // ShowElapsed writes the texts.
  FJobTimeBeforePass = Simulator->GetJobTimeBeforePass();
  FPassElapsed = 0.0;
  ShowElapsed(0.0);
  Texts.LineTime = DurationText(t);
  FZone = nullptr;
  // FZone is cleared first because ShowTool reads the automatic tool change from it.
  ShowTool(nullptr);
  FPosX = FPosY = kSimulatorUnset;
  UpdateControls();
  RefreshViews();
}

void CMillSimulatorPanelCore::ShowOperation(CBaseTreatmentZone* zone) {
  // Must be set before ShowTool, which asks the zone about the automatic tool change; the tool's
  // program number comes from FPass, so ShowPass has to come earlier still.
  FZone = zone;
  if (zone != nullptr) {
    Texts.OperationName = zone->GetName();
    ShowTool(&zone->Tool);
  } else {
    Texts.OperationName = "NONE";
    ShowTool(nullptr);
  }
  FPosX = FPosY = kSimulatorUnset;
  // Takes up the seconds of the pass that lie before the new current segment, so the elapsed texts
  // jump to the segment's start.
  if (Simulator != nullptr) FPassElapsed = Simulator->GetPassElapsedTime();
  ShowElapsed(0.0);
  UpdateControls();
  RefreshViews();
}

// Keeps its own copy of the tool record for the views, then makes the texts and has the
// silhouettes in the sections built again.
void CMillSimulatorPanelCore::ShowTool(const ctCutToolParams* tool) {
  if (tool == nullptr || tool->Code < 0) FTool.Code = -1;
  else FTool = *tool;
  Texts.Tool = MakeSimulatorToolTexts(tool, FZone != nullptr && FZone->IsAutomaticToolChange(),
                                      tool != nullptr ? ProgramToolNumber(FPass, tool->Code) : -1);
  RebuildSectionTools();
}

void CMillSimulatorPanelCore::ShowStatus(const AnsiString& text) {
  Texts.Status = text.empty() ? AnsiString("IDLE") : text;
  Changed();
}

void CMillSimulatorPanelCore::ShowPosition(double x, double y, double z, double zoneTop) {
  FPosX = x;
  FPosY = y;
  FPosZ = z;
  FZoneTopZ = zoneTop;
  Texts.PositionX = IsSet(x) ? LengthText(x) : AnsiString();
  Texts.PositionY = IsSet(y) ? LengthText(y) : AnsiString();
  Texts.PositionZ = IsSet(z) ? LengthText(z) : AnsiString();
  // The depth needs both heights; when either is unset the text is empty instead of showing a
  // depth of 0.
  Texts.DOC = IsSet(zoneTop) && IsSet(z) ? LengthText(DepthOfCut(zoneTop, FStockTopZ, z)) : AnsiString();
  RefreshViews();
  Changed();
}

void CMillSimulatorPanelCore::ShowRates(const AnsiString& text, double power, double feed, double speed) {
  Texts.Speed = Printf("%.0f RPM", speed);
  Texts.Feed = FeedText(feed);
  Texts.Power = Printf("%.0f W", HorsepowerToWatt(power));
  // Both powers are in horsepower here, only the text is in watts: 3 hp on a 4 hp machine is a
  // load of 0.75 and gives dark red. With an unknown maximum the load counts as 0.
  Texts.PowerColour = SpindleLoadColour(FMaxSpindlePowerHp > 0.0 ? power / FMaxSpindlePowerHp : 0.0);
  Texts.SpecialCondition = text;
  Changed();
}

void CMillSimulatorPanelCore::SetFace(int face, CDrawingPrim* outerRegion, double top, double bottom) {
  FPartTopZ = top;
  FPartBottomZ = bottom;
  ZASSERT_TEXT(Simulator != nullptr, "Simulator != NULL");
  // A blank thicker than the part stands above the part's top; the gauge shows the whole blank.
  const double stockTop = Simulator->GetStockTopZ();
  // For a part from 0 to 20 under a blank reaching 25, the band ends at 25 and the gauge's range
  // runs from -50.8 to 75.8.
  FStockTopZ = stockTop != kSimulatorUnset && stockTop > top ? stockTop : top;
  FRangeTopZ = FStockTopZ + kZRangeMargin;
  FRangeBottomZ = bottom - kZRangeMargin;
  Texts.TopZ = LengthText(FRangeTopZ);
  Texts.BottomZ = LengthText(FRangeBottomZ);
  Texts.GaugeTop = LengthText(FStockTopZ);
  Texts.GaugeBottom = LengthText(FPartBottomZ);
  FPass = nullptr;
  FZone = nullptr;
  FTool.Code = -1;
  FZoneTopZ = FPosX = FPosY = kSimulatorUnset;
  // The height starts at the part's top while x and y stay unset until the first ShowPosition.
  FPosZ = FPartTopZ;
  FFace = face;
  if (Simulator->GetCollection() != nullptr && face >= 0 && face <= 5) BuildSectionViews(face, outerRegion);
  UpdateControls();
  RefreshViews();
}

void CMillSimulatorPanelCore::Detach() {
  // The timers stop first so that no later tick drives a simulator that is letting go of the
  // panel.
  StopTimers();
  Running = false;
  Texts.RunCaption = "Go All";
  ZASSERT_TEXT(Simulator != nullptr, "Simulator != NULL");
  Simulator->SetAnimating(false);
  // Set directly and not through SetShowToolpath, which would make the simulator refresh its pass
  // during the detaching.
  ShowToolpath = false;
  ClearSectionViews();
  Changed();
}

// ---------------------------------------------------------------- times

void CMillSimulatorPanelCore::ShowElapsed(double seconds) {
  // The argument is the time played within the current segment; FPassElapsed holds the pass's
  // segments before it. With 100 s before the pass, 20 s in it and 5 s played, the job stands at
  // 125 s, which is 25.00% of a 500 s job.
  const double pass = FPassElapsed + seconds;
  Texts.LineTimeElapsed = DurationText(pass);
  const double job = FJobTimeBeforePass + pass;
  Texts.JobTimeElapsed = DurationText(job);
  if (FJobTotalTime > 0.0) {
    const double percent = std::min(100.0, job / FJobTotalTime * 100.0);
    Texts.Percent = Printf("%.2f%%", percent);
    // Rounded up, so the bar shows 1 as soon as any time has been played; the cap above keeps it
    // at 100 or less.
    Texts.Progress = static_cast<int>(std::ceil(percent));
  } else {
    Texts.Percent = "0%";
    Texts.Progress = 0;
  }
  Changed();
}

void CMillSimulatorPanelCore::UpdateControls() {
  // Running stays true while a run is paused, so Stop and Skip Segment remain available then.
  const bool s = ShowToolpath, r = Running;
  States.NextSegmentEnabled = s && !r;
  States.StopEnabled = s && r;
  States.SkipStepVisible = s && r;
  States.ShowToolpathVisible = !r;
  States.ScaleEnabled = States.AutoClearEnabled = s;
  States.DetailsEnabled = FZone != nullptr;
  if (Simulator != nullptr) {
    States.PriorEnabled = Simulator->CanGoPriorPass();
    States.NextEnabled = Simulator->HasNextPass();
  }
  Changed();
}

void CMillSimulatorPanelCore::StopTimers() {
  FTimers.StopSegmentTimer();
  FTimers.StopAnimationTimer();
}

void CMillSimulatorPanelCore::StartSegmentTimers() {
  StopTimers();
  ZASSERT_TEXT(Simulator != nullptr, "Simulator != NULL");
  FPassElapsed = Simulator->GetPassElapsedTime();
  ShowElapsed(0.0);
  Simulator->SetAnimating(true);
  // Kept as a field because AnimationTimerTimer divides the elapsed time by it and a resumed run
  // starts the timer with it again.
  SegmentInterval = SegmentTimerInterval(Simulator->GetSegmentDurationMs(), GetTimeScale());
  FTimers.StartSegmentTimer(SegmentInterval);
  FTimers.StartAnimationTimer(kAnimationTickMs);
  UpdateControls();
}

void CMillSimulatorPanelCore::AnimationTimerTimer() {
  // A tick that arrives after the segment timer has stopped ends the animation without touching
  // the simulator.
  if (!FTimers.IsSegmentTimerRunning()) {
    FTimers.StopAnimationTimer();
    return;
  }
  // No tick overlaps the one being handled.
  FTimers.StopAnimationTimer();
  const double elapsed = FTimers.SegmentElapsedMs();
  const double f = SegmentInterval > 0 ? elapsed / SegmentInterval : 1.0;
  // When the time is up, the tick ends the segment itself; SegmentTimerTimer stops both timers
  // first, so the segment is not finished a second time by its own timer.
  if (f >= 1.0) {
    SegmentTimerTimer();
    return;
  }
  ZASSERT_TEXT(Simulator != nullptr, "Simulator != NULL");
  Simulator->AnimateSegment(f);
  // Real time is scaled back to machining time: 500 ms played at scale 4 count as 2 s.
  ShowElapsed(GetTimeScale() * elapsed / 1000.0);
  FTimers.StartAnimationTimer(kAnimationTickMs);
}

void CMillSimulatorPanelCore::SegmentTimerTimer() {
  StopTimers();
  ZASSERT_TEXT(Simulator != nullptr, "Simulator != NULL");
  Simulator->FinishSegment();
  // NextSegment returns false when there is nothing left to play. In a single step Running is
  // false, so the simulator moves on to the next segment and waits there.
  if (Simulator->NextSegment()) {
    if (Running) StartSegmentTimers();
  } else {
    // The last segment played whole.
    FPassElapsed = Simulator->GetPassElapsedTime();
    // GetPassElapsedTime leaves out the current segment, so its own time is added: 40 s before it
    // and a duration of 1500 ms give 41.5 s.
    if (CToolpathSegment* last = Simulator->GetCurrentSegment()) FPassElapsed += last->GetDurationMs() / 1000.0;
    ShowElapsed(0.0);
    // The run is marked as ended and the controls are updated before the message appears.
    Running = false;
    Texts.RunCaption = "Go All";
    Simulator->SetAnimating(false);
    UpdateControls();
    ShowInformation("Job simulation completed.");
  }
  UpdateControls();
}

// ---------------------------------------------------------------- controls

void CMillSimulatorPanelCore::RunSimulationBtnClick() {
  ZASSERT_TEXT(Simulator != nullptr, "Simulator != NULL");
  if (!Running) {
    Running = true;
    SetShowToolpath(true);
    Texts.RunCaption = "Pause";
    StartSegmentTimers();
    UpdateControls();
    return;
  }
  // Paused and resumed with the same button: the segment starts its time again.
  if (FTimers.IsSegmentTimerRunning()) {
    // Running is left true, which is how the next click is told apart from a new start and resumes
    // instead.
    StopTimers();
    Texts.RunCaption = "Go All";
  } else {
    FTimers.StartSegmentTimer(SegmentInterval);
    FTimers.StartAnimationTimer(kAnimationTickMs);
    Texts.RunCaption = "Pause";
  }
  UpdateControls();
}

void CMillSimulatorPanelCore::NextSegmentBtnClick() {
  ZASSERT_TEXT(Simulator != nullptr, "Simulator != NULL");
  // With Running false, SegmentTimerTimer does not start another segment after this one.
  Running = false;
  Texts.RunCaption = "Go All";
  SetShowToolpath(true);
  UpdateControls();
  if (!Simulator->IsAnimating()) {
    // The flag is set before the refresh so that the pass is refreshed with animation already on.
    Simulator->SetAnimating(true);
    Simulator->RefreshPass();
  }
  StartSegmentTimers();
}

void CMillSimulatorPanelCore::StopBtnClick() {
  ZASSERT_TEXT(Simulator != nullptr, "Simulator != NULL");
  StopTimers();
  Simulator->SetAnimating(false);
  // The segment is left without FinishSegment, and the simulator stands on the next one, from
  // which a new run starts.
  Simulator->NextSegment();
  Running = false;
  Texts.RunCaption = "Go All";
  UpdateControls();
}

void CMillSimulatorPanelCore::SkipStepBtnClick() {
  ZASSERT_TEXT(Simulator != nullptr, "Simulator != NULL");
  Simulator->NextSegment();
  UpdateControls();
  // StartSegmentTimers stops the timers of the skipped segment before it times the new one.
  if (Running) StartSegmentTimers();
}

void CMillSimulatorPanelCore::RestartJobBtnClick() {
  ZASSERT_TEXT(Simulator != nullptr, "Simulator != NULL");
  // A tick left running would apply the old segment's elapsed time to the restarted job.
  StopTimers();
  Simulator->SetAnimating(false);
  Simulator->RestartJob();
  Running = false;
  Texts.RunCaption = "Go All";
  UpdateControls();
}

void CMillSimulatorPanelCore::PriorLineBtnClick() {
  ZASSERT_TEXT(Simulator != nullptr, "Simulator != NULL");
  Simulator->PriorPass();
  UpdateControls();
  // The new pass has another current segment, so a run in progress needs its interval and elapsed
  // time worked out again.
  if (Running) StartSegmentTimers();
}

void CMillSimulatorPanelCore::NextLineBtnClick() {
  ZASSERT_TEXT(Simulator != nullptr, "Simulator != NULL");
  Simulator->NextPass();
  UpdateControls();
  if (Running) StartSegmentTimers();
}

void CMillSimulatorPanelCore::AutoClearToolpathCheckClick(bool checked) {
  AutoClearToolpath = checked;
  if (Simulator != nullptr) Simulator->SetAutoClearToolpath(checked);
}

void CMillSimulatorPanelCore::SetShowToolpath(bool checked) {
  // Without a change nothing is refreshed, so the run buttons can call this each time without the
  // pass being rebuilt.
  if (checked == ShowToolpath) return;
  // Stored before the refresh, so that IsShowToolpathChecked already answers with the new state
  // during it.
  ShowToolpath = checked;
  if (Simulator != nullptr) Simulator->RefreshPass();
  UpdateControls();
}

void CMillSimulatorPanelCore::SetTimeScaleItem(int item) {
  // The segment being played keeps its interval; the next StartSegmentTimers works with the new
  // scale.
  ScaleItem = std::clamp(item, 0, 5);
  Changed();
}
