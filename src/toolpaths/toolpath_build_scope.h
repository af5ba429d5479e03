// What every toolpath builder promises the view it draws in: when it returns (or throws), the
// view is as it found it but for the result. The builder's work is not recorded for undo (the
// suspended flag goes back to what it was), the selection group is emptied for the build and
// the user's selection comes back afterwards, every line or group made during the build that is
// not part of the result is deleted, and the ident counters go back as far as the result allows.
// A view that counted as unmodified still does: a toolpath is generated geometry, not an edit.
// The builder holds the view's map lock meanwhile, so that no other thread reads a half-built
// view. Scopes nest: a builder may call another. Every scope sweeps what was made since it began
// (the items whose idents were drawn from the counters after it began, found through the view
// lists' ident order); only the outermost one puts the modified flag and the ident counters back.
//
// A planning run builds thousands of scratch toolpaths one after the other, each in its own
// outermost scope. The view answers its counts and its highest idents without a walk; its undo
// history has no such order. Inside a CToolpathBuildPass of the view an outermost scope leaves
// the history alone: the pass made sure once that every ident in the view and its history lies
// below the counters, which every later line and group keeps so.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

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
  // Deletes the groups, then the lines, made since the scope began that are not in the result.
  void SweepScratch();
  // Inside a pass: the counters as CKeepIdentCounters puts them back, from the view's lists only.
  void RestoreIdentsInPass();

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
  // An outermost scope inside a pass of the view.
  bool InPass = false;
};

// A run of toolpath builds in one view (a planning run, which builds a toolpath for every zone
// it measures), on this thread: the outermost scopes within it leave the undo history alone
// (see above). It takes no lock and changes nothing in the view; when the view's
// idents are not all below its counters at the start, the scopes within it work as outside it.
// The builders may keep what they made for reuse while the pass lasts (the same zone is built
// several times over, and the layers of a pocket alike), each under a tag of its own.
class CToolpathBuildPass {
public:
  explicit CToolpathBuildPass(CMachineDrawingContainer* view);
  ~CToolpathBuildPass();
  CToolpathBuildPass(const CToolpathBuildPass&) = delete;
  CToolpathBuildPass& operator=(const CToolpathBuildPass&) = delete;

  // Whether a pass of this thread that found the view's idents in order holds the view.
  static bool Holds(const CMachineDrawingContainer* view);
  // What the builders keep under the tag while the innermost pass of this thread over the view
  // lasts (empty at first); null outside any such pass.
  static std::shared_ptr<void>* Kept(const CMachineDrawingContainer* view, const void* tag);
  // The builder's store of type T under the tag, made empty when first asked; null outside a pass.
  template <class T>
  static T* KeptOf(const CMachineDrawingContainer* view, const void* tag) {
    std::shared_ptr<void>* slot = Kept(view, tag);
    if (slot == nullptr) return nullptr;
    if (*slot == nullptr) *slot = std::make_shared<T>();
    return static_cast<T*>(slot->get());
  }

private:
  CMachineDrawingContainer* View = nullptr;
  bool InOrder = false;
  std::list<std::pair<const void*, std::shared_ptr<void>>> Store;
};
