// The stepping and reordering behind the cut-order dialog: a current position in the export
// machine's order, a marker at the current line's cut start (or at the cut end of a contour's
// last line before the next contour), and the moves of whole contours forwards or backwards,
// their reversal and a fresh order from the cut-order optimizer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CCEMachineOptimizer;
class CExportMachine;
class CGraphic;
class CMachineDrawingContainer;

// Where the editor shows the cut-order marker: a filled red disc of radius five screen pixels
// at the point while it is shown. The main window fills it; without one the marker is only
// remembered here.
class ISequenceMarker {
public:
  virtual ~ISequenceMarker() = default;
  virtual void ShowSequenceMarker(double x, double y) = 0;
  virtual void HideSequenceMarker() = 0;
};
// The installed marker, or null; installing returns the one before.
ISequenceMarker* GetSequenceMarker();
ISequenceMarker* SetSequenceMarker(ISequenceMarker* marker);

class CCutOrderSteps {
public:
  CCutOrderSteps(CExportMachine& machine, CMachineDrawingContainer& view);
  // Turns the marker off.
  ~CCutOrderSteps();
  CCutOrderSteps(const CCutOrderSteps&) = delete;
  CCutOrderSteps& operator=(const CCutOrderSteps&) = delete;

  // Brings the order in step with the view; with an order, First.
  void Start();
  // Whether the steps have a line to work on: the order is brought in step with the view first
  // when the current line was deleted since, and the position kept inside it.
  bool HasOrder();

  // Each step does nothing while HasOrder is false.
  // Puts the current position on an entry of the order (kept inside it), the marker at the
  // line's cut start.
  void GoTo(int position);
  void First();
  void Last();
  void Next();
  void Prev();
  void DoFirst();
  void DoLast();
  void DoEarlier();
  void DoLater();
  // One undo step of the view; marks the design modified.
  void SwapEnds();
  void AutoSeq();

  int Current() const { return FCurrent; }
  bool ShowingExit() const { return FShowingExit; }
  bool MarkerShown() const { return FMarkerShown; }
  double MarkerX() const { return FMarkerX; }
  double MarkerY() const { return FMarkerY; }
  CGraphic* CurrentLine();
  int OrderCount() const;

  // Two points meet when both coordinate differences are at most this.
  static constexpr double kMeetTolerance = 0.0001;

private:
  CGraphic* LineAt(int position);
  int PositionOf(CGraphic* line) const;
  bool EndPoint(CGraphic* line, int end, double& x, double& y);
  void CutStart(CGraphic* line, double& x, double& y);
  void CutEnd(CGraphic* line, double& x, double& y);
  void MarkAtCutStart();
  void MarkAtCutEnd();
  void ShowMarker(double x, double y);
  CGraphic* FindConnectedLine(CGraphic* line, double x, double y, double& farX, double& farY);
  void FollowStraightChain();
  void BuildGroup();
  bool LeavesGroup(int from, int to);
  void OrientGroup();
  void OrientAllGroups();
  std::vector<std::int32_t> GroupIdents() const;
  void ReverseLine(CGraphic* line);
  void SetCurrentToLine(CGraphic* line);

  CExportMachine& FMachine;
  CMachineDrawingContainer& FView;
  std::unique_ptr<CCEMachineOptimizer> FOptimizer;
  std::vector<int> FVisited;
  std::vector<CGraphic*> FGroup;
  int FCurrent = 0;
  bool FShowingExit = false;
  bool FMarkerShown = false;
  double FMarkerX = 0.0;
  double FMarkerY = 0.0;
};
