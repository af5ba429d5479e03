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
  // The lines and groups made since the scope began, found from the ends of the view's lists.
  void SweepRecentScratch();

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
};
