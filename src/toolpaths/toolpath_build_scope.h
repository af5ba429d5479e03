// What every toolpath builder promises the view it draws in: when it returns (or throws), the
// view is as it found it but for the result. The builder's work is not recorded for undo (the
// suspended flag goes back to what it was), the selection group is emptied for the build and
// the user's selection comes back afterwards, every line or group made during the build that is
// not part of the result is deleted, and the ident counters go back as far as the result allows.
// A view that counted as unmodified still does: a toolpath is generated geometry, not an edit.
// The builder holds the view's map lock meanwhile, so that no other thread reads a half-built
// view. Scopes nest: a builder may call another. Only the outermost scope of a view puts its
// modified flag and ident counters back and sweeps the whole view; a nested one sweeps what was
// made since it began, from the end of the view's lists, so that a pass building a thousand
// zones' toolpaths does not walk the whole view a thousand times (what a nested sweep misses,
// the outermost one takes).
//
// A planning run builds thousands of scratch toolpaths one after the other, each in its own
// outermost scope; walking the whole view for the counters and the sweep of every one of them
// made the run grow with the square of the part. Inside a CToolpathBuildPass of the view an
// outermost scope sweeps from the ends of the lists as a nested one does, and puts the counters
// back from what it kept: the pass made sure once that every ident in the view and its history
// lies below the counters, which every later line and group keeps so. When the lists do not
// look as the build should have left them (anything before the new items moved or went), the
// scope does the whole-view work as always.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "drawing/drawing_container.h"

class CDrawingPrim;
class CMachineDrawingContainer;

class CToolpathBuildScope {
public:
  explicit CToolpathBuildScope(CMachineDrawingContainer* view);
  ~CToolpathBuildScope();
  CToolpathBuildScope(const CToolpathBuildScope&) = delete;
  CToolpathBuildScope& operator=(const CToolpathBuildScope&) = delete;

  // The item that stays, with everything below it; returns it.
  CDrawingPrim* Keep(CDrawingPrim* result) {
    Result = result;
    return result;
  }

private:
  // Whether the item lies in the result (is it, or a member at any depth).
  bool InResult(CDrawingPrim* item) const;
  void SweepScratch();
  // The lines of the whole-view sweep (after its groups).
  void SweepScratchLines();
  // The lines and groups made since the scope began, found from the ends of the view's lists.
  void SweepRecentScratch();
  // The outermost scope's sweep and counters inside a pass, from the ends of the lists; false
  // (with nothing done) when the lists before the new items are not as the scope found them.
  bool SweepRecentAndRestoreIdents();
  // The counters as the outermost scope's CKeepIdentCounters puts them back, walking the view.
  void RestoreIdentsFromView();

  CMachineDrawingContainer* View;
  std::unique_lock<std::recursive_mutex> Lock;
  bool Outermost = true;
  std::optional<CKeepIdentCounters> Idents;
  std::unique_ptr<TSaveSelectObjects> Selection;
  bool UndoSuspended = false;
  bool WasModified = true;
  std::int32_t FirstNewObj = 0;
  std::int32_t FirstNewGroup = 0;
  CDrawingPrim* Result = nullptr;
  // Inside a pass: the lists' lengths and last items when the outermost scope began.
  bool InPass = false;
  int LineCount = 0;
  int GroupCount = 0;
  CGraphic* LastLine = nullptr;
  CGroup* LastGroup = nullptr;
};

// A run of toolpath builds in one view (a planning run, which builds a toolpath for every zone
// it measures), on this thread: the outermost scopes within it leave the whole view alone when
// they can (see above). It takes no lock and changes nothing in the view; when the view's
// idents are not all below its counters at the start, the pass changes nothing either.
class CToolpathBuildPass {
public:
  explicit CToolpathBuildPass(CMachineDrawingContainer* view);
  ~CToolpathBuildPass();
  CToolpathBuildPass(const CToolpathBuildPass&) = delete;
  CToolpathBuildPass& operator=(const CToolpathBuildPass&) = delete;

  // Whether a pass of this thread that found the view's idents in order holds the view.
  static bool Holds(const CMachineDrawingContainer* view);

private:
  CMachineDrawingContainer* View = nullptr;
};
