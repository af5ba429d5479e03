// The mill simulator: replays the machining of a milled part in the 2D editor, face by face, pass
// by pass and segment by segment, as the operation sequencer (operation_sequencer.h) made them.
// It shows the face being machined with its work origin marked, selects the regions of the
// current pass, builds the pass's toolpath lines, and animates each segment with a green tool
// disc and a growing trace, while its panel (IMillSimulatorPanel, the window in toolpaths/ui)
// shows position, rates, tool and timing and drives the time.
//
// The tool disc, the trace and the origin marker are display-only lines of the face's view: they
// are auxiliary (never saved, no change of the design), not selectable, and they and the pass's
// toolpath lines go when the simulator leaves a pass, a face or the design.
//
// Everything runs on the main thread. Lengths are millimetres in the face's drawing coordinates.
#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/types.h"
#include "machines/machine_simulator.h"

class CBaseTreatmentZone;
class CDrawingPrim;
class CGraphic;
class CGroup;
class CMill;
class CMillOperationSequencer;
class COperationPass;
class COperationSequence;
class CToolpathSegment;
class IMachineControlsForm;
class ISequencerMachine;

// What is unset: a position, a height before the first face.
inline constexpr double kSimulatorUnset = DBL_MAX;

// The images of the simulator's log entries.
enum : int { kLogPassImage = 0, kLogSegmentImage = 1, kLogFaceImage = 2 };

// One line of the simulator's log (the panel's operation list): a pass ("#%d-%s"), a segment (its
// description) or a face change ("Change face to: %s view"). Data is the pass or the segment;
// Face the face index of a face entry.
struct TSimulatorLogEntry {
  int Image = kLogPassImage;
  AnsiString Caption;
  const void* Data = nullptr;
  int Face = -1;
};

// The colours of the simulator's lines (0x00BBGGRR).
inline constexpr TColorRef kSimulatorToolColor = 0x008000;
inline constexpr TColorRef kSimulatorMarkerColor = 0x0000FF;
inline constexpr float kSimulatorToolAlpha = 0.4f;
// A tool change plays this long while "Skip tool changes" is checked.
inline constexpr double kSkippedToolChangeMs = 100.0;

// What the simulator shows through: the panel of the simulator window.
class IMillSimulatorPanel {
public:
  virtual ~IMillSimulatorPanel() = default;
  virtual void BindSimulator(class CMillSimulator* simulator) = 0;
  // The job's totals, material, machine and counts; the views refreshed.
  virtual void InitJobInfo() = 0;
  virtual void ShowPass(COperationPass* pass) = 0;
  // The zone of the current segment (null: none).
  virtual void ShowOperation(CBaseTreatmentZone* zone) = 0;
  // An empty text shows "IDLE".
  virtual void ShowStatus(const AnsiString& text) = 0;
  virtual void ShowPosition(double x, double y, double z, double zoneTop) = 0;
  // The pass adjustment text, the spindle power (hp), the feed (in/min) and speed (rpm).
  virtual void ShowRates(const AnsiString& text, double power, double feed, double speed) = 0;
  virtual void SetFace(int face, CDrawingPrim* outerRegion, double top, double bottom) = 0;
  // The timers stop, the panel goes back into its own window, the section views are emptied.
  virtual void Detach() = 0;
  virtual bool IsShowToolpathChecked() = 0;
  virtual bool IsDetailedListChecked() = 0;
  virtual bool IsSkipToolChangesChecked() = 0;
  // The simulator's log changed.
  virtual void LogChanged() = 0;
  // The docked part of the window, and the operation list moved onto the simulation page of the
  // mill's controls form (null: back into the window).
  virtual TControlRef GetSimulatorPanel() = 0;
  virtual void DockOperationsList(IMachineControlsForm* host) = 0;
};

// The one panel (MillSimulatorFrom): made on first use by the factory the window's subsystem
// installs; the panel tells when it goes. Each setter returns the factory it replaced.
using TMillSimulatorPanelFactory = std::function<IMillSimulatorPanel*()>;
TMillSimulatorPanelFactory SetMillSimulatorPanelFactory(TMillSimulatorPanelFactory factory);
// The panel, made when asked and there is none ("MillSimulatorFrom != NULL" without a factory).
IMillSimulatorPanel* MillSimulatorFrom(bool create);
void ForgetMillSimulatorFrom(IMillSimulatorPanel* panel);

// Told when a simulation ends (the simulator is reset), with the simulator's owner type: the
// mold-tool machines that lend the mill their settings (owner type 7) take them back.
using TSimulationEndCallback = std::function<void(std::uint8_t ownerType)>;
TSimulationEndCallback SetSimulationEndCallback(TSimulationEndCallback callback);

class CMillSimulator : public CMachineSimulator {
public:
  // The mill is read through the sequencer's adapter made here; the second form reads the
  // machine given (not owned), for a sequencer the caller installs.
  explicit CMillSimulator(CMill& mill);
  CMillSimulator(CMachineTool& owner, ISequencerMachine& machine);
  ~CMillSimulator() override;

  // ---- CMachineSimulator
  // The panel's docked part; null without passes.
  TControlRef TakeControlPanel() override;
  TControlRef GetControlPanel() override;
  void ReturnControlPanel() override;
  void Prepare() override;
  void Rewind() override;
  void Stop() override;

  // ---- stepping
  bool RestartJob();
  bool CanGoPriorPass();
  bool PriorPass();
  bool HasNextPass();
  bool NextPass();
  bool NextSegment();
  double GetSegmentDurationMs();
  void AnimateSegment(double t);
  void FinishSegment();
  void RefreshPass();
  void ClearToolpaths();
  double GetPassElapsedTime();
  double GetJobTimeBeforePass();

  // ---- what the panel reads
  CMillOperationSequencer* GetSequencer() const { return Sequencer.get(); }
  COperationPass* GetCurrentPass();
  CToolpathSegment* GetCurrentSegment();
  ISequencerMachine& GetSequencerMachine() { return FMachine; }
  const std::vector<TSimulatorLogEntry>& GetLog() const { return FLog; }
  void ClearLog();
  int GetPassIndex() const { return FPassIndex; }
  int GetSegmentIndex() const { return FSegmentIndex; }
  bool IsAnimating() const { return FAnimating; }
  void SetAnimating(bool value) { FAnimating = value; }
  void SetAutoClearToolpath(bool value) { FAutoClearToolpath = value; }
  double GetTopZ() const { return FTopZ; }
  double GetBottomZ() const { return FBottomZ; }
  // The top of the metal standing on the face before the current pass: the blank's top, above
  // the part's top while the blank stands thicker than the part and no earlier pass faced it
  // off, else the part's top.
  double GetStockTopZ() const { return FStockTopZ; }
  // The blank the face is cut from (its footprint across the view and its bottom); false when
  // the face's sequence does not know it (the part's outline's box and bottom then).
  bool GetStockExtent(double& minX, double& minY, double& maxX, double& maxY, double& bottom);
  CGraphic* GetToolCircle() const { return FToolCircle; }
  CGraphic* GetTracePrim() const { return FTracePrim; }
  CGroup* GetMarkerGroup() const { return FMarkerGroup; }
  // The owner's type as the simulation-end callback gets it (the mold-tool machines set 7, 20).
  std::uint8_t OwnerType = 0;
  // Installs a sequencer made elsewhere (Prepare makes the mill's own).
  void SetSequencer(std::unique_ptr<CMillOperationSequencer> sequencer);

protected:
  // Makes and builds the sequencer of the bound design; tests install one by hand instead.
  virtual std::unique_ptr<CMillOperationSequencer> MakeSequencer();

private:
  IMillSimulatorPanel* Panel(bool create);
  COperationSequence* FaceSequence(int face);
  int PassCount(int face);
  // The first face with passes; 255 when none has.
  std::uint8_t FirstFaceWithPasses();
  CDrawingPrim* FindOuterRegion();
  // The top of the metal standing on the current face before the pass (the face's first pass
  // when null): its blank's while it stands, without a known blank the top of one as thick as
  // the part's stock from the part's bottom (FBottomZ).
  double StockTopBefore(COperationPass* pass);
  void ChangeFace();
  void SelectPass(bool withEntry);
  void ShowPassAfterMove(std::uint8_t oldFace);
  void StartSegment();
  void BuildPassToolpath();
  void ClearFaceToolpaths();
  void ClearCurrentPass();
  void PlaceToolAtSegment();
  void CreateToolCircle();
  void DeleteDisplayItem(CDrawingPrim* item);
  template <class T>
  void DeleteSimulatorItem(T*& item) {
    DeleteDisplayItem(item);
    item = nullptr;
  }
  void MakeSimulatorLine(CGraphic* line, double width, TColorRef colour, float alpha);
  void AddLogEntry(int image, const AnsiString& caption, const void* data, int face = -1);
  void Repaint();

  std::unique_ptr<ISequencerMachine> FOwnMachine;
  ISequencerMachine& FMachine;
  std::unique_ptr<ISequencerMachine> FQuietMachine;
  std::unique_ptr<CMillOperationSequencer> Sequencer;
  int FPassIndex = -1;
  int FSegmentIndex = -1;
  double FOriginX = 0.0, FOriginY = 0.0, FOriginHeight = 0.0;
  CGroup* FMarkerGroup = nullptr;
  CGraphic* FToolCircle = nullptr;
  CGraphic* FCurrentPrim = nullptr;
  CGraphic* FPreviousPrim = nullptr;
  CGraphic* FTracePrim = nullptr;
  bool FReversed = false;
  bool FAnimating = false;
  double FTopZ = kSimulatorUnset;
  double FBottomZ = kSimulatorUnset;
  double FStockTopZ = kSimulatorUnset;
  bool FAutoClearToolpath = true;
  std::vector<TSimulatorLogEntry> FLog;
  // The pass's seconds before each of its segments, kept for the segment list they were summed
  // over: the panel asks at every segment.
  const void* FElapsedSegments = nullptr;
  std::vector<double> FElapsedBefore;
};

// The tool's number in the NC program of the pass's face (the T word): its place in the face's
// tool list counted from 1. Without a face (a pass of no sequence) the catalogue's code.
int ProgramToolNumber(const COperationPass* pass, std::int32_t toolCode);

// The simulator start-up installs as the mill's.
std::unique_ptr<CMachineSimulator> CreateMillSimulator(CMill& mill);
