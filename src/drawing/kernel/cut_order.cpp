/*
 * Puts the lines of one machine-tool type into cutting order by moving them, one after another, to
 * the end of the view's primitive list. Optimize sets the outer contour aside, lets a
 * CConnectionExpert sort the other lines into open and closed chains, and keeps taking the chain
 * nearest to the current position until none is left. That position, CurrentX and CurrentY, links
 * the steps: emitting a chain leaves it where the tool comes out, and the next choice is measured
 * from there. View must be set before a chain is emitted, which Optimize does at its start.
 */
#include "drawing/kernel/cut_order.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/kernel/connection_expert.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"

namespace {

bool IsClass(CGraphic* line, const char* name) { return std::string(line->ClassName()) == name; }

// The part's outer contour: the one closed region of the type that holds every other closed
// region of it. Open lines (a lead-in sticking out of the contour) have no say.
CDrawingPrim* OuterContour(CMachineDrawingContainer& view, std::uint8_t type) {
  CDrawingPrim* result = nullptr;
  const int n = view.GetRegionCount(type);
  for (int i = 0; i < n; ++i) {
    CDrawingPrim* top = view.GetRegion(type, i);
    if (!top->IsClosedWP()) continue;
    // The climb is limited to n + 1 steps, so regions that name each other as outer cannot keep it
    // running forever.
    for (int guard = 0; guard <= n; ++guard) {
      CDrawingPrim* outer = view.GetOuterRegionOfMachine(type, top);
      if (outer == nullptr) break;
      top = outer;
    }
    // Closed regions that climb to different outermost ones, such as two contours side by side,
    // give nullptr, and then no contour is held back for last.
    if (result == nullptr) result = top;
    else if (result != top) return nullptr;
  }
  return result;
}

}  // namespace

CCEMachineOptimizer::CCEMachineOptimizer() { ResetPosition(); }

CCEMachineOptimizer::~CCEMachineOptimizer() = default;

void CCEMachineOptimizer::ResetPosition() {
  CurrentX = 0.0;
  CurrentY = 0.0;
}

// Calling this for each line in cutting order leaves those lines in that order at the tail, behind
// the lines not moved. A line that is not in the list raises a string literal, not a
// std::exception.
void CDrawingContainer::MoveToEnd(CGraphic* line) {
  TViewItemList<CGraphic>& list = *GraphObjList;
  const int index = list.IndexOf(line);
  if (index < 0) throw "TVoidList - index overflow";
  if (index == list.GetCount() - 1) return;
  list.Delete(index);
  list.Add(line);
}

double CCEMachineOptimizer::DistanceToNearerEnd(CGraphic* line) {
  double x0, y0, x1, y1;
  GetPrimEndPoints(line, x0, y0, x1, y1);
  return std::fmin(std::hypot(x0 - CurrentX, y0 - CurrentY), std::hypot(x1 - CurrentX, y1 - CurrentY));
}

// point is both input and output: the tool position on entry, the exit end on return. When nothing
// qualifies, index is -1 and point and keyPoint keep their values.
void CCEMachineOptimizer::FindNearestEntry(TListT<CGraphic>& work, T2DPoint& point,
                                           std::int32_t& keyPoint, int& index) {
  double best = DBL_MAX;
  int chosen = -1;
  std::int32_t chosenKey = 0;
  T2DPoint exit = point;
  // A later entry at (almost) the same distance wins, so ties go to the last candidate.
  auto consider = [&](int i, T2DPoint entry, std::int32_t key, T2DPoint leave) {
    const double d = std::hypot(point.x - entry.x, point.y - entry.y);
    if (!(d <= best + 0.0001)) return;
    // best follows the winner even when it is slightly farther. Distances 5.0, 5.00008 and 5.00016
    // each win in turn, since each is within 0.0001 of the one before.
    best = d;
    chosen = i;
    chosenKey = key;
    exit = leave;
  };
  for (int i = 0; i < work.GetCount(); ++i) {
    CGraphic* line = work[i];
    T2DPoint s, f;
    if (IsClass(line, "CStraight")) {
      auto* straight = static_cast<CStraight*>(line);
      s = straight->GetStartPoint();
      f = straight->GetEndPoint();
    } else if (IsClass(line, "CArc")) {
      s = CGraphic::GetEndPoint(line, 0);
      f = CGraphic::GetEndPoint(line, 1);
    } else if (IsClass(line, "CSpline")) {
      auto* spline = static_cast<CSpline*>(line);
      double x, y;
      spline->GetKeyPoint(0, x, y);
      s = {x, y};
      spline->GetKeyPoint(3, x, y);
      f = {x, y};
    } else if (IsClass(line, "CCircle")) {
      const T2DPoint c{line->PositionX, line->PositionY};
      // A circle is entered and left at its centre with key 0, so it is never reversed.
      consider(i, c, 0, c);
      continue;
    } else {
      continue;
    }
    // Entering at one end means leaving at the other. From (0, 0), a line from (3, 4) to (4, 3)
    // has both ends at distance 5; the second wins, giving key 1 and exit (3, 4).
    consider(i, s, 0, f);
    consider(i, f, 1, s);
  }
  index = chosen;
  if (chosen >= 0) {
    keyPoint = chosenKey;
    point = exit;
  }
}

// Empties work into entries, choosing the nearest end again after each line. A list of one line or
// none is left untouched and adds no entries.
void CCEMachineOptimizer::OrderClosedChain(TListT<CGraphic>& work, CPrimsWithKeyPointsList& entries) {
  if (work.GetCount() <= 1) return;
  T2DPoint point{CurrentX, CurrentY};
  while (work.GetCount() > 0) {
    std::int32_t key = 0;
    int index = -1;
    FindNearestEntry(work, point, key, index);
    if (index < 0) break;  // nothing left that can be entered
    CGraphic* line = work[index];
    line->DirectionReversed = false;
    if (key == 1) line->Reverse();
    entries.Add(new TPrimitiveWithKeyPoint{line, key});
    // The entry still points to this line, so work must be a list that does not own its lines.
    work.Delete(index);
  }
  CurrentX = point.x;
  CurrentY = point.y;
}

// Only the order of the lines is set here; their direction flags stay as they are.
void CCEMachineOptimizer::EmitOpenChain(COpenedLine* chain, int end) {
  const int n = chain->GetCount();
  if (end == 1) {
    for (int i = 0; i < n; ++i) View->MoveToEnd(chain->GetItem(i));
    CurrentX = chain->EndPoint.x;
    CurrentY = chain->EndPoint.y;
  } else {
    for (int i = n - 1; i >= 0; --i) View->MoveToEnd(chain->GetItem(i));
    CurrentX = chain->StartPoint.x;
    CurrentY = chain->StartPoint.y;
  }
}

void CCEMachineOptimizer::Optimize(CDrawingContainer* view, std::uint8_t machineToolType) {
  ResetPosition();
  View = view;
  // The outer contour is cut last, as the region the view knows it to be: chaining it with the
  // other lines would let a line touching it (a lead-in at a corner) open it up and bring it
  // forward, and a contour of one line (a circle) would never be moved at all.
  std::vector<CGraphic*> outerLines;
  auto* machineView = dynamic_cast<CMachineDrawingContainer*>(view);
  CDrawingPrim* region = machineView != nullptr ? OuterContour(*machineView, machineToolType) : nullptr;
  if (region != nullptr) {
    ZASSERT_TEXT(region->GetItemsCount() > 0, "OuterLine->TotalObj > 0");
    for (int i = 0; i < region->GetItemsCount(); ++i)
      if (auto* line = dynamic_cast<CGraphic*>(region->GetItem(i))) outerLines.push_back(line);
  }
  auto expert = std::make_unique<CConnectionExpert>(machineToolType);
  expert->AnalyzeContainerWithout(view, outerLines);
  CClosedLinesCollection* closed = expert->GetClosedLines();
  COpenedLinesCollection* open = expert->GetOpenedLines();

  auto runClosed = [&]() {
    OrderClosedChain(WorkList, Entries);
    for (TPrimitiveWithKeyPoint* entry : Entries) View->MoveToEnd(entry->Primitive);
  };
  // WorkList and Entries are members that outlive a chain, so both are emptied first; otherwise
  // the previous chain's entries would be moved again.
  auto loadClosed = [&](TListT<CGraphic>* chain) {
    WorkList.SetCount(0);
    Entries.FreeAll();
    chain->AppendTo(WorkList);
  };

  while (true) {
    double best = DBL_MAX;
    int openChoice = -1, openEnd = 1, closedChoice = -1;
    bool any = false;
    for (int c = 0; c < open->GetCount(); ++c) {
      COpenedLine* chain = open->GetItem(c);
      const double dStart = std::hypot(chain->StartPoint.x - CurrentX, chain->StartPoint.y - CurrentY);
      const double dEnd = std::hypot(chain->EndPoint.x - CurrentX, chain->EndPoint.y - CurrentY);
      // The first chain is taken whatever its distance, so the walk cannot stop while an open
      // chain remains. After that only a strictly smaller distance wins, so ties keep the earlier
      // chain, and an open one before a closed one.
      if (!any || dStart < best) {
        best = dStart;
        openChoice = c;
        openEnd = 1;
        any = true;
      }
      if (dEnd < best) {
        best = dEnd;
        openChoice = c;
        openEnd = 2;
      }
    }
    for (int c = 0; c < closed->GetCount(); ++c) {
      TListT<CGraphic>* chain = closed->GetItem(c);
      for (int k = 0; k < chain->GetCount(); ++k) {
        // This only picks the chain; OrderClosedChain then finds the entry line and end itself.
        const double d = DistanceToNearerEnd((*chain)[k]);
        if (d < best || (!any && k == 0)) {
          best = d;
          closedChoice = c;
          openChoice = -1;
          any = true;
        }
      }
    }
    if (!any) break;
    if (closedChoice >= 0) {
      TListT<CGraphic>* chain = closed->GetItem(closedChoice);
      loadClosed(chain);  // before Remove, which frees the chain list (not its lines)
      const int index = closed->Remove(chain);
      ZASSERT_TEXT(index != -1, "Index != -1");
      runClosed();
    } else {
      EmitOpenChain(open->GetItem(openChoice), openEnd);
      // Each pass removes one chain from its list, which is what ends the loop.
      open->Delete(openChoice);
    }
  }
  if (!outerLines.empty()) {
    WorkList.SetCount(0);
    Entries.FreeAll();
    for (CGraphic* line : outerLines) WorkList.Add(line);
    // runClosed would move nothing here, because OrderClosedChain makes no entries for a single
    // line.
    if (outerLines.size() == 1) View->MoveToEnd(outerLines.front());
    else runClosed();
  }
}
