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

}  // namespace

CToolpathBuildScope::CToolpathBuildScope(CMachineDrawingContainer* view) : View(view), Lock(LockOf(view)) {
  if (View == nullptr) return;
  Outermost = std::find(OpenViews.begin(), OpenViews.end(), View) == OpenViews.end();
  OpenViews.push_back(View);
  if (Outermost) Idents.emplace(View);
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
    if (Outermost) SweepScratch();
    else SweepRecentScratch();
    if (Selection != nullptr) View->RestoreSelectObjects(Selection.get());
    if (!WasModified) View->SetUnmodified();
  } catch (...) {
    // Leaving the build already; what could not be swept stays in the view.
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
