#include "toolpaths/toolpath_build_scope.h"

#include <vector>

#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"

namespace {

std::unique_lock<std::recursive_mutex> LockOf(CMachineDrawingContainer* view) {
  if (view == nullptr) return {};
  return std::unique_lock<std::recursive_mutex>(view->GetMapLock());
}

}  // namespace

CToolpathBuildScope::CToolpathBuildScope(CMachineDrawingContainer* view)
    : View(view), Lock(LockOf(view)), Idents(view) {
  if (View == nullptr) return;
  UndoSuspended = View->UndoSuspended;
  View->UndoSuspended = true;
  WasModified = View->IsModified();
  FirstNewObj = View->NextObjIdent;
  FirstNewGroup = View->NextGroupIdent;
  if (!View->ftmpGroup->IsEmpty()) Selection = View->SaveSelectObjects();
  View->ftmpGroup->Clear();
}

CToolpathBuildScope::~CToolpathBuildScope() {
  if (View == nullptr) return;
  try {
    View->ftmpGroup->Clear();
    SweepScratch();
    if (Selection != nullptr) View->RestoreSelectObjects(Selection.get());
    if (!WasModified) View->SetUnmodified();
  } catch (...) {
    // Leaving the build already; what could not be swept stays in the view.
  }
  View->UndoSuspended = UndoSuspended;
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
