// Opposite views and linked copies: how a machine view brings the outline and the through
// holes of another view over as imported copies, writes what was set on them back to their
// source items, finds and removes copies, and works out through heights with the opposite view.
// The view pairs are Top/Bottom, Left/Right and Front/Back. The operations themselves are members
// of CMachineDrawingContainer (defined in opposite_views.cpp); here are the helpers around them.
#pragma once

#include <array>
#include <cstdint>

#include "drawing/machine_drawing_container.h"

// The design's view of the given kind as a machine view (null when it is not one).
CMachineDrawingContainer* GetMachineViewOfDesign(CMachineDrawingContainer& view, std::uint8_t kind);
CMachineDrawingContainer* GetOppositeMachineView(CMachineDrawingContainer& view);

// What a write-back did: copies written into their source items, and copies whose source item
// is gone (those are removed without writing).
struct TWriteBackResult {
  int Written = 0;
  int Orphaned = 0;
};

// The outermost regions of one view (none without a view), looked up per machine at the first
// ask and then kept. Only for one pass that moves, adds and removes no line of the view and
// changes no copy flag there: the view is not told when those flags change, so nothing may
// keep these past the pass.
class TOutermostRegions {
public:
  explicit TOutermostRegions(CMachineDrawingContainer* view) : FView(view) {}
  CMachineDrawingContainer* View() const { return FView; }
  CDrawingPrim* Outermost(std::uint8_t mtt);
  CDrawingPrim* OutermostVisible(std::uint8_t mtt);

private:
  struct TEntry {
    bool Known = false;
    CDrawingPrim* Region = nullptr;
  };
  CMachineDrawingContainer* FView;
  std::array<TEntry, 256> FOutermost{}, FVisible{};
};

bool IsImportedCopy(CDrawingPrim* item);
bool IsLinkedOutlineItem(CDrawingPrim* item);

// The height at which a closed item cuts fully through the part, worked out with the opposite
// view, and the opposite-view through test. Both leave the opposite view exactly as they found
// it: the copies they put there are removed and its modified state is restored, also when the
// work fails.
bool ComputeThroughHeight(CMachineDrawingContainer& view, CDrawingPrim* item, double& height);
// The same, with the outermost regions of the view looked up once for a whole pass (ignored
// unless they are of this view).
bool ComputeThroughHeight(CMachineDrawingContainer& view, CDrawingPrim* item, double& height,
                          TOutermostRegions* outlines);
bool ComputeOppositeThrough(CMachineDrawingContainer& view, CDrawingPrim* item);

// A run of through questions of top and bottom faces in which no item of the views they look at
// is written, but by the questions themselves (which leave the views as they found them): items
// may be added, removed and reordered, and an item added may be set up before the next question,
// but an item the run has read keeps every setting, height, flag, link and place while one lasts
// on this thread. Each item of an opposite view is then written out for the kept answers once in
// the run, and the view only when its lists change, rather than all of it for every question.
// The holder promises it: with TESSALINE_CHECK_OPPOSITE_ANSWERS in the environment every kept
// answer is held to the whole view written out as well, and a different verdict fails.
class CSteadyOppositeViews {
public:
  CSteadyOppositeViews();
  ~CSteadyOppositeViews();
  CSteadyOppositeViews(const CSteadyOppositeViews&) = delete;
  CSteadyOppositeViews& operator=(const CSteadyOppositeViews&) = delete;
};

// The copies these put into the opposite view of a top or bottom face carry their lines without
// the lines' settings (parameters, operations, zones), which no answer reads. While one of these
// lives on this thread, every copy is whole, as an item is copied into another view otherwise:
// the reference the tests hold the answers to.
class CWholeQueryCopies {
public:
  CWholeQueryCopies();
  ~CWholeQueryCopies();
  CWholeQueryCopies(const CWholeQueryCopies&) = delete;
  CWholeQueryCopies& operator=(const CWholeQueryCopies&) = delete;
};
