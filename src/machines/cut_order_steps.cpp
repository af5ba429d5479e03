/*
 * Walks a position and a marker through the cutting order of an export view, and rearranges that
 * order by whole connected contours. The export machine keeps the order as line idents; FCurrent
 * is an index into it, and lines are looked up in the view at each use. Start syncs the order, and
 * the stepping and editing calls pass HasOrder before touching a line. Moves and swaps remember
 * the current line, rebuild FGroup around it, change the order and then find the line's new
 * position. FGroup and FVisited are scratch lists that later calls overwrite.
 */
#include "machines/cut_order_steps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "drawing/circular.h"
#include "drawing/kernel/cut_order.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/straight.h"
#include "foundation/cursor_stack.h"
#include "machines/export_machine.h"
#include "machines/machine_owner.h"
#include "machines/machine_types.h"

namespace {

// One marker serves all step objects and is not owned here; SetSequenceMarker returns the earlier
// one so that a caller can put it back.
ISequenceMarker* InstalledMarker = nullptr;

// The tolerance applies to each axis separately, limit included, so points may lie slightly
// further apart on the diagonal.
bool Meet(double x0, double y0, double x1, double y1) {
  return std::fabs(x0 - x1) <= CCutOrderSteps::kMeetTolerance && std::fabs(y0 - y1) <= CCutOrderSteps::kMeetTolerance;
}

// Exactly a straight, not a class built on it.
bool IsPlainStraight(CGraphic* line) {
  return line != nullptr && std::strcmp(line->ClassName(), "CStraight") == 0;
}

bool IsCircle(CGraphic* line) { return dynamic_cast<CCircle*>(line) != nullptr; }

}  // namespace

ISequenceMarker* GetSequenceMarker() { return InstalledMarker; }

ISequenceMarker* SetSequenceMarker(ISequenceMarker* marker) {
  ISequenceMarker* before = InstalledMarker;
  InstalledMarker = marker;
  return before;
}

CCutOrderSteps::CCutOrderSteps(CExportMachine& machine, CMachineDrawingContainer& view)
    : FMachine(machine), FView(view), FOptimizer(std::make_unique<CCEMachineOptimizer>()) {}

// Hides the marker only if this object has asked for it to be shown.
CCutOrderSteps::~CCutOrderSteps() {
  if (FMarkerShown && InstalledMarker != nullptr) InstalledMarker->HideSequenceMarker();
}

void CCutOrderSteps::Start() {
  FMachine.SyncOrder(&FView);
  FCurrent = 0;
  if (OrderCount() > 0) First();
}

int CCutOrderSteps::OrderCount() const { return static_cast<int>(FMachine.GetOrder().size()); }

// A true result means that FCurrent names an existing line, which is why callers use CurrentLine
// without a null test.
bool CCutOrderSteps::HasOrder() {
  // A line deleted while the dialog is open leaves an entry that names nothing: the order is
  // brought in step again rather than stepping onto a missing line.
  if (OrderCount() > 0 && FCurrent >= 0 && FCurrent < OrderCount() && LineAt(FCurrent) != nullptr) return true;
  FMachine.SyncOrder(&FView);
  if (OrderCount() == 0) {
    FCurrent = 0;
    return false;
  }
  // If five entries remain and FCurrent was 7, it becomes 4. The exit state belonged to the
  // earlier position and is dropped with it.
  FCurrent = std::clamp(FCurrent, 0, OrderCount() - 1);
  FShowingExit = false;
  return LineAt(FCurrent) != nullptr;
}

CGraphic* CCutOrderSteps::LineAt(int position) {
  const std::vector<std::int32_t>& order = FMachine.GetOrder();
  if (position < 0 || position >= static_cast<int>(order.size())) return nullptr;
  return FView.FindLineByIdent(order[static_cast<std::size_t>(position)]);
}

CGraphic* CCutOrderSteps::CurrentLine() { return LineAt(FCurrent); }

int CCutOrderSteps::PositionOf(CGraphic* line) const { return line == nullptr ? -1 : FMachine.IndexOfLine(line->GetIdent()); }

// The coordinates are zeroed first because several callers ignore the result and would otherwise
// risk reading uninitialised values.
bool CCutOrderSteps::EndPoint(CGraphic* line, int end, double& x, double& y) {
  x = y = 0.0;
  return GetPrimEndPointForSequence(line, end, x, y);
}

// End 0 is the cutting start unless DirectionReversed is set; a reversed line is cut from end 1 to
// end 0.
void CCutOrderSteps::CutStart(CGraphic* line, double& x, double& y) {
  EndPoint(line, line->DirectionReversed ? 1 : 0, x, y);
}

void CCutOrderSteps::CutEnd(CGraphic* line, double& x, double& y) {
  EndPoint(line, line->DirectionReversed ? 0 : 1, x, y);
}

// The position is stored even when no marker is installed, because FollowStraightChain takes its
// walking direction from it.
void CCutOrderSteps::ShowMarker(double x, double y) {
  FMarkerX = x;
  FMarkerY = y;
  FMarkerShown = true;
  if (InstalledMarker != nullptr) InstalledMarker->ShowSequenceMarker(x, y);
}

void CCutOrderSteps::MarkAtCutStart() {
  double x, y;
  CutStart(CurrentLine(), x, y);
  ShowMarker(x, y);
}

void CCutOrderSteps::MarkAtCutEnd() {
  double x, y;
  CutEnd(CurrentLine(), x, y);
  ShowMarker(x, y);
}

// Returns the first other export line with an end at the given point, and through farX and farY
// its opposite end, where a walk continues. For a line from (0,0) to (10,0) met at (10,0), the far
// end is (0,0). When nothing meets the point, farX and farY stay as they were.
CGraphic* CCutOrderSteps::FindConnectedLine(CGraphic* line, double x, double y, double& farX, double& farY) {
  // One pass over the view's items in their order (asking the view for the n-th export line
  // would walk the list again for every line).
  const int count = FView.GetGraphObjCount();
  for (int i = 0; i < count; ++i) {
    CGraphic* other = FView.GetGraphObj(i);
    if (other == line || other->GetLineMachineTool() != mtExport) continue;
    double x0, y0, x1, y1;
    if (!EndPoint(other, 0, x0, y0) || !EndPoint(other, 1, x1, y1)) continue;
    if (Meet(x0, y0, x, y)) {
      farX = x1;
      farY = y1;
      return other;
    }
    if (Meet(x1, y1, x, y)) {
      farX = x0;
      farY = y0;
      return other;
    }
  }
  return nullptr;
}

// Collects the order positions of the plain straights chained to the current one. The walk leaves
// through end 0, or through end 1 if the marker already stands on end 0. The current line itself
// is not included, and sorting puts the highest position at the back for Next and Prev.
void CCutOrderSteps::FollowStraightChain() {
  FVisited.clear();
  CGraphic* current = CurrentLine();
  if (!IsPlainStraight(current)) return;
  double x, y;
  EndPoint(current, 0, x, y);
  if (FMarkerShown && Meet(FMarkerX, FMarkerY, x, y)) EndPoint(current, 1, x, y);
  // Each search passes over the line the walk came from.
  for (CGraphic* from = current;;) {
    double farX = 0.0, farY = 0.0;
    CGraphic* next = FindConnectedLine(from, x, y, farX, farY);
    // The walk stops at an open end, at a line that is not a plain straight, or back at the
    // current line of a closed outline; the search in FVisited below stops other loops.
    if (next == nullptr || next == current || !IsPlainStraight(next)) break;
    const int position = PositionOf(next);
    if (std::find(FVisited.begin(), FVisited.end(), position) != FVisited.end()) break;
    FVisited.push_back(position);
    from = next;
    x = farX;
    y = farY;
  }
  std::sort(FVisited.begin(), FVisited.end());
}

// Gathers the contour around the current line by walking out through end 0, inserting at the
// front, then through end 1, appending. In a chain A, B, C with B current and A at its end 0, A is
// found first, then B is added, then C. Groups of two or more end up sorted by order position, so
// the front is cut earliest and the back latest.
void CCutOrderSteps::BuildGroup() {
  FGroup.clear();
  CGraphic* current = CurrentLine();
  if (current == nullptr) return;
  if (IsCircle(current)) {
    FGroup.push_back(current);
    return;
  }
  double x, y, farX, farY;
  EndPoint(current, 0, x, y);
  for (CGraphic *from = current, *found; (found = FindConnectedLine(from, x, y, farX, farY)) != nullptr; from = found) {
    if (std::find(FGroup.begin(), FGroup.end(), found) != FGroup.end()) break;
    FGroup.insert(FGroup.begin(), found);
    x = farX;
    y = farY;
  }
  // On a closed contour the first walk comes round and has already added the current line; adding
  // it again would duplicate it.
  if (std::find(FGroup.begin(), FGroup.end(), current) == FGroup.end()) FGroup.push_back(current);
  EndPoint(current, 1, x, y);
  for (CGraphic *from = current, *found; (found = FindConnectedLine(from, x, y, farX, farY)) != nullptr; from = found) {
    if (std::find(FGroup.begin(), FGroup.end(), found) != FGroup.end()) break;
    FGroup.push_back(found);
    x = farX;
    y = farY;
  }
  // Lines of the contour that are not in the order (another machine's since) go to the end.
  if (FGroup.size() >= 2)
    std::stable_sort(FGroup.begin(), FGroup.end(), [this](CGraphic* a, CGraphic* b) {
      // A line missing from the order has position -1, which becomes the largest unsigned value
      // and so sorts last.
      return static_cast<unsigned>(PositionOf(a)) < static_cast<unsigned>(PositionOf(b));
    });
}

// BuildGroup works from FCurrent, so the position is borrowed and put back; FGroup is left holding
// the contour of from. A circle answers false, which lets Next move straight on without an exit
// stop.
bool CCutOrderSteps::LeavesGroup(int from, int to) {
  const int saved = FCurrent;
  FCurrent = from;
  bool leaves = false;
  if (!IsCircle(CurrentLine())) {
    BuildGroup();
    CGraphic* target = LineAt(to);
    leaves = std::find(FGroup.begin(), FGroup.end(), target) == FGroup.end();
  }
  FCurrent = saved;
  return leaves;
}

std::vector<std::int32_t> CCutOrderSteps::GroupIdents() const {
  std::vector<std::int32_t> idents;
  for (CGraphic* line : FGroup) idents.push_back(line->GetIdent());
  return idents;
}

// A line that is no longer in the order leaves FCurrent unchanged.
void CCutOrderSteps::SetCurrentToLine(CGraphic* line) {
  const int position = PositionOf(line);
  if (position >= 0) FCurrent = position;
}

void CCutOrderSteps::GoTo(int position) {
  if (!HasOrder()) return;
  FCurrent = std::clamp(position, 0, OrderCount() - 1);
  FShowingExit = false;
  MarkAtCutStart();
}

void CCutOrderSteps::First() {
  if (!HasOrder()) return;
  FCurrent = 0;
  MarkAtCutStart();
}

void CCutOrderSteps::Last() {
  if (!HasOrder()) return;
  FCurrent = OrderCount() - 1;
  MarkAtCutEnd();
}

// Leaving a contour takes two calls. With a curved contour at positions 0 to 3 and a circle at 4,
// Next from 3 stays at 3 and marks the cut end; the following Next moves to 4 and marks its start.
// After the last entry it wraps to 0.
void CCutOrderSteps::Next() {
  if (!HasOrder()) return;
  int old = FCurrent;
  if (!FShowingExit) {
    FollowStraightChain();
    // The maximum prevents a step backwards when the chained straights all lie earlier in the
    // order.
    if (!FVisited.empty()) FCurrent = std::max(FVisited.back(), old);
  }
  old = FCurrent;
  FCurrent = old == OrderCount() - 1 ? 0 : old + 1;
  if (!FShowingExit && LeavesGroup(old, FCurrent)) {
    FCurrent = old;
    FShowingExit = true;
  } else {
    FShowingExit = false;
  }
  if (FShowingExit) MarkAtCutEnd();
  else MarkAtCutStart();
}

// Steps back one place, wrapping from 0 to the last entry, then jumps to the highest position of
// the chain found from there, if any.
void CCutOrderSteps::Prev() {
  if (!HasOrder()) return;
  FCurrent = FCurrent == 0 ? OrderCount() - 1 : FCurrent - 1;
  FollowStraightChain();
  if (!FVisited.empty()) FCurrent = FVisited.back();
  MarkAtCutStart();
}

void CCutOrderSteps::DoFirst() {
  if (!HasOrder()) return;
  CGraphic* remembered = CurrentLine();
  BuildGroup();
  // Each move puts a line in front of those moved before, so the contour is taken from its back:
  // moving C, B, A leaves A, B, C at the head.
  for (auto it = FGroup.rbegin(); it != FGroup.rend(); ++it) FMachine.MoveLineToFirst((*it)->GetIdent());
  SetCurrentToLine(remembered);
}

void CCutOrderSteps::DoLast() {
  if (!HasOrder()) return;
  CGraphic* remembered = CurrentLine();
  BuildGroup();
  for (CGraphic* line : FGroup) FMachine.MoveLineToLast(line->GetIdent());
  SetCurrentToLine(remembered);
}

void CCutOrderSteps::DoEarlier() {
  if (!HasOrder()) return;
  CGraphic* remembered = CurrentLine();
  BuildGroup();
  // Contour and idents are copied because the BuildGroup call for the neighbour overwrites FGroup.
  const std::vector<CGraphic*> contour = FGroup;
  const std::vector<std::int32_t> moved = GroupIdents();
  // A contour whose first line is at position 0 gives -1 and nothing moves; one starting at 5
  // takes the contour that holds position 4 as its neighbour.
  const int before = PositionOf(contour.front()) - 1;
  if (before >= 0) {
    FCurrent = before;
    BuildGroup();
    FMachine.PlaceLinesAt(GroupIdents(), moved);
  }
  SetCurrentToLine(remembered);
}

void CCutOrderSteps::DoLater() {
  if (!HasOrder()) return;
  CGraphic* remembered = CurrentLine();
  BuildGroup();
  const std::vector<std::int32_t> moved = GroupIdents();
  const int after = PositionOf(FGroup.back()) + 1;
  // A last line missing from the order has position -1 and gives 0 here, which the lower bound
  // excludes; a contour ending the order gives OrderCount and also stays.
  if (after > 0 && after < OrderCount()) {
    FCurrent = after;
    BuildGroup();
    FMachine.PlaceLinesAt(moved, GroupIdents());
  }
  SetCurrentToLine(remembered);
}

void CCutOrderSteps::ReverseLine(CGraphic* line) { line->Reverse(); }

// Running a contour backwards takes both steps: every line is reversed, and the group's idents are
// passed on to have their places in the order reversed.
void CCutOrderSteps::SwapEnds() {
  if (!HasOrder()) return;
  CGraphic* remembered = CurrentLine();
  BuildGroup();
  // Read once so that beginning and ending the undo step follow the same answer; the snapshots
  // have to be taken before the first line is reversed.
  const bool recording = FView.RecordingOn();
  if (recording)
    for (CGraphic* line : FGroup) FView.UndoBeginModify(nullptr, line);
  for (CGraphic* line : FGroup) ReverseLine(line);
  if (recording) FView.UndoEndModify(true, true);
  FMachine.ReverseLinePositions(GroupIdents());
  FMachine.GetOwner().MarkDesignModified();
  SetCurrentToLine(remembered);
}

// FGroup must hold at least two lines, since the first two are read without a check.
void CCutOrderSteps::OrientGroup() {
  auto meets = [this](CGraphic* a, CGraphic* b) {
    double ax, ay, bx, by;
    CutEnd(a, ax, ay);
    CutStart(b, bx, by);
    return Meet(ax, ay, bx, by);
  };
  if (!meets(FGroup[0], FGroup[1])) ReverseLine(FGroup[0]);
  for (std::size_t i = 0; i + 1 < FGroup.size(); ++i)
    if (!meets(FGroup[i], FGroup[i + 1])) ReverseLine(FGroup[i + 1]);
}

// Lines of a handled contour go into the list, so later positions of the same contour are skipped.
// FCurrent is moved along the way and has to be set again by the caller.
void CCutOrderSteps::OrientAllGroups() {
  std::vector<CGraphic*> oriented;
  for (int position = 0; position < OrderCount(); ++position) {
    FCurrent = position;
    BuildGroup();
    if (FGroup.empty() || std::find(oriented.begin(), oriented.end(), FGroup.front()) != oriented.end()) continue;
    if (FGroup.size() >= 2) OrientGroup();
    oriented.insert(oriented.end(), FGroup.begin(), FGroup.end());
  }
}

void CCutOrderSteps::AutoSeq() {
  if (!HasOrder()) return;
  THourglassScope hourglass;
  const bool recording = FView.RecordingOn();
  // Every item is snapshotted: the optimizer reorders the view's list and reverses lines.
  if (recording) FView.UndoBeginModify(nullptr, nullptr);
  try {
    FOptimizer->ResetPosition();
    FOptimizer->Optimize(&FView, mtExport);
    // The order must be rebuilt after optimizing and before orienting, because OrientAllGroups
    // steps through the machine's order, not through the view's list.
    FMachine.RebuildOrder(&FView);
    OrientAllGroups();
  } catch (...) {
    // The undo step is closed before the exception travels on, so that a failed optimization does
    // not leave it open.
    if (recording) FView.UndoEndModify(true, true);
    throw;
  }
  if (recording) FView.UndoEndModify(true, true);
  FMachine.GetOwner().MarkDesignModified();
  FShowingExit = false;
  First();
}
