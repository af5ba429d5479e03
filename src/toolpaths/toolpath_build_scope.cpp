#include "toolpaths/toolpath_build_scope.h"

#include <algorithm>
#include <vector>

#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"

namespace {

std::unique_lock<std::recursive_mutex> LockOf(CMachineDrawingContainer* view) {
  if (view == nullptr) return {};
  return std::unique_lock<std::recursive_mutex>(view->GetMapLock());
}

// The views this thread builds in now, once per open scope.
thread_local std::vector<CMachineDrawingContainer*> OpenViews;
// The views of this thread's open passes whose idents were found in order, once per pass.
thread_local std::vector<const CMachineDrawingContainer*> PassViews;

// Which counter an ident is drawn from, as CKeepIdentCounters sorts them.
bool IsGroupIdent(std::int32_t ident) { return ident >= kFirstGroupIdent; }
bool IsLineIdent(std::int32_t ident) { return ident >= 0 && ident <= kMaxPrimitiveIdent; }

// Whether every ident in the view and its history lies below the counter it is drawn from.
bool IdentsBelowCounters(CMachineDrawingContainer& view) {
  const auto below = [&view](std::int32_t ident) {
    if (IsGroupIdent(ident)) return ident < view.NextGroupIdent;
    if (IsLineIdent(ident)) return ident < view.NextObjIdent;
    return true;
  };
  for (CGraphic* p : *view.GraphObjList)
    if (!below(p->GetIdent())) return false;
  for (CGroup* g : *view.GroupObjList)
    if (!below(g->GetIdent())) return false;
  for (TUndoStuctTypeList* list : {view.UndoList.get(), view.PendingList.get(), view.RedoList.get()})
    if (list != nullptr)
      for (UndoStuctType* e : *list)
        if (e != nullptr && !below(e->EntryIdent)) return false;
  return true;
}

}  // namespace

CToolpathBuildScope::CToolpathBuildScope(CMachineDrawingContainer* view) : View(view), Lock(LockOf(view)) {
  if (View == nullptr) return;
  Outermost = std::find(OpenViews.begin(), OpenViews.end(), View) == OpenViews.end();
  OpenViews.push_back(View);
  InPass = Outermost && CToolpathBuildPass::Holds(View);
  if (InPass) {
    LineCount = View->GraphObjList->GetCount();
    GroupCount = View->GroupObjList->GetCount();
    LastLine = LineCount > 0 ? (*View->GraphObjList)[LineCount - 1] : nullptr;
    LastGroup = GroupCount > 0 ? (*View->GroupObjList)[GroupCount - 1] : nullptr;
  } else if (Outermost) {
    Idents.emplace(View);
  }
  UndoSuspended = View->UndoSuspended;
  View->UndoSuspended = true;
  if (Outermost) WasModified = View->IsModified();
  FirstNewObj = View->NextObjIdent;
  FirstNewGroup = View->NextGroupIdent;
  if (!View->ftmpGroup->IsEmpty()) Selection = View->SaveSelectObjects();
  View->ftmpGroup->Clear();
}

CToolpathBuildScope::~CToolpathBuildScope() {
  if (View == nullptr) return;
  try {
    View->ftmpGroup->Clear();
    if (InPass) {
      if (!SweepRecentAndRestoreIdents()) {
        SweepScratch();
        RestoreIdentsFromView();
      }
    } else if (Outermost) {
      SweepScratch();
    } else {
      SweepRecentScratch();
    }
    if (Selection != nullptr) View->RestoreSelectObjects(Selection.get());
    if (!WasModified) View->SetUnmodified();
  } catch (...) {
    // Leaving the build already; what could not be swept stays in the view, and the counters
    // stay above it.
    if (InPass) {
      try {
        RestoreIdentsFromView();
      } catch (...) {
      }
    }
  }
  View->UndoSuspended = UndoSuspended;
  OpenViews.erase(std::find(OpenViews.rbegin(), OpenViews.rend(), View).base() - 1);
  // The counters go back once the sweep is done (the optional's own destructor would come too
  // late only in order, not in effect; being explicit keeps the order readable).
  Idents.reset();
}

bool CToolpathBuildScope::InResult(CDrawingPrim* item) const {
  for (CDrawingPrim* p = item; p != nullptr; p = p->GetGroup())
    if (p == Result) return true;
  return false;
}

void CToolpathBuildScope::SweepScratch() {
  // Everything made during the build took an ident from the counters as they stood at its start.
  std::vector<CGroup*> groups;
  for (CGroup* g : *View->GroupObjList)
    if (g->GetIdent() >= FirstNewGroup && !InResult(g)) groups.push_back(g);
  for (CGroup* g : groups) View->DeleteItem(g);
  SweepScratchLines();
}

void CToolpathBuildScope::SweepScratchLines() {
  std::vector<CGraphic*> lines;
  for (CGraphic* p : *View->GraphObjList)
    if (p->GetIdent() >= FirstNewObj && !InResult(p)) lines.push_back(p);
  View->DeleteGraphics(lines);
}

void CToolpathBuildScope::SweepRecentScratch() {
  // What the build made stands at the ends of the lists, behind everything older.
  std::vector<CGroup*> groups;
  for (int i = View->GroupObjList->GetCount() - 1; i >= 0; --i) {
    CGroup* g = (*View->GroupObjList)[i];
    if (g->GetIdent() < FirstNewGroup) break;
    if (!InResult(g)) groups.push_back(g);
  }
  for (CGroup* g : groups) View->DeleteItem(g);
  std::vector<CGraphic*> lines;
  for (int i = View->GraphObjList->GetCount() - 1; i >= 0; --i) {
    CGraphic* p = (*View->GraphObjList)[i];
    if (p->GetIdent() < FirstNewObj) break;
    if (!InResult(p)) lines.push_back(p);
  }
  View->DeleteGraphics(lines);
}

bool CToolpathBuildScope::SweepRecentAndRestoreIdents() {
  // What the build made stands at the ends of the lists; everything before it must be as the
  // scope found it, or something new may hide among the old items.
  TListT<CGraphic>& lines = *View->GraphObjList;
  TListT<CGroup>& groups = *View->GroupObjList;
  int oldLines = lines.GetCount();
  while (oldLines > 0 && lines[oldLines - 1]->GetIdent() >= FirstNewObj) --oldLines;
  int oldGroups = groups.GetCount();
  while (oldGroups > 0 && groups[oldGroups - 1]->GetIdent() >= FirstNewGroup) --oldGroups;
  if (oldLines != LineCount || (LineCount > 0 && lines[LineCount - 1] != LastLine)) return false;
  if (oldGroups != GroupCount || (GroupCount > 0 && groups[GroupCount - 1] != LastGroup)) return false;

  // The same items as the whole-view sweep, in the same order: groups first, then lines.
  std::int32_t obj = FirstNewObj, group = FirstNewGroup;
  const auto keep = [&obj, &group](std::int32_t ident) {
    if (IsGroupIdent(ident)) group = std::max(group, ident + 1);
    else if (IsLineIdent(ident)) obj = std::max(obj, ident + 1);
  };
  std::vector<CGroup*> scratchGroups;
  for (int i = GroupCount; i < groups.GetCount(); ++i)
    if (!InResult(groups[i])) scratchGroups.push_back(groups[i]);
  for (CGroup* g : scratchGroups) View->DeleteItem(g);
  if (lines.GetCount() < LineCount || (LineCount > 0 && lines[LineCount - 1] != LastLine)) {
    // The groups took older lines with them: the lines are swept as the whole-view sweep would.
    SweepScratchLines();
    RestoreIdentsFromView();
    return true;
  }
  std::vector<CGraphic*> scratchLines;
  for (int i = LineCount; i < lines.GetCount(); ++i) {
    if (lines[i]->GetIdent() < FirstNewObj) continue;
    if (InResult(lines[i])) keep(lines[i]->GetIdent());
    else scratchLines.push_back(lines[i]);
  }
  View->DeleteGraphics(scratchLines);
  for (int i = GroupCount; i < groups.GetCount(); ++i) keep(groups[i]->GetIdent());
  // Everything older lies below the counters as the scope found them, the history too: the
  // counters go back as far as what the build left allows.
  View->NextObjIdent = std::min(View->NextObjIdent, obj);
  View->NextGroupIdent = std::min(View->NextGroupIdent, group);
  return true;
}

void CToolpathBuildScope::RestoreIdentsFromView() {
  // CKeepIdentCounters with the counters as the scope found them.
  const std::int32_t obj = View->NextObjIdent, group = View->NextGroupIdent;
  View->NextObjIdent = FirstNewObj;
  View->NextGroupIdent = FirstNewGroup;
  std::optional<CKeepIdentCounters> idents(View);
  View->NextObjIdent = obj;
  View->NextGroupIdent = group;
  idents.reset();
}

// ---------------------------------------------------------------- CToolpathBuildPass

CToolpathBuildPass::CToolpathBuildPass(CMachineDrawingContainer* view) {
  if (view == nullptr) return;
  const std::lock_guard<std::recursive_mutex> lock(view->GetMapLock());
  if (!IdentsBelowCounters(*view)) return;
  View = view;
  PassViews.push_back(View);
}

CToolpathBuildPass::~CToolpathBuildPass() {
  if (View != nullptr) PassViews.erase(std::find(PassViews.rbegin(), PassViews.rend(), View).base() - 1);
}

bool CToolpathBuildPass::Holds(const CMachineDrawingContainer* view) {
  return std::find(PassViews.begin(), PassViews.end(), view) != PassViews.end();
}
