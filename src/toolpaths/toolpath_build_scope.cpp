#include "toolpaths/toolpath_build_scope.h"

#include <algorithm>
#include <unordered_set>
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
// This thread's open passes, innermost last.
thread_local std::vector<CToolpathBuildPass*> OpenPasses;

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
  if (Outermost && !InPass) Idents.emplace(View);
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
    SweepScratch();
    if (Selection != nullptr) View->RestoreSelectObjects(Selection.get());
    if (!WasModified) View->SetUnmodified();
  } catch (...) {
    // Leaving the build already; what could not be swept stays in the view, and the counters
    // stay above it.
  }
  try {
    if (InPass) RestoreIdentsInPass();
  } catch (...) {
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

namespace {

// The items of the index from the ident on that the keep test lets go, each once (an item the
// list holds twice is listed twice by ident too).
template <typename T, typename TKeep>
std::vector<T*> ItemsFrom(const CViewItemIndex& index, std::int32_t ident, const TKeep& keep) {
  std::vector<T*> items;
  index.VisitFrom(ident, [&](CAbstractDrawingPrim* item) {
    if (!keep(item)) items.push_back(static_cast<T*>(item));
  });
  // An index where no two entries share an ident lists no item twice (its entries under one
  // ident are all there is of the item): nothing to look for.
  if (index.EntriesMayStay()) return items;
  std::vector<T*> sorted(items);
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    std::unordered_set<T*> seen;
    std::erase_if(items, [&seen](T* p) { return !seen.insert(p).second; });
  }
  return items;
}

}  // namespace

void CToolpathBuildScope::SweepScratch() {
  // Everything made during the build took an ident from the counters as they stood at its start.
  const auto inResult = [this](CAbstractDrawingPrim* item) { return InResult(static_cast<CDrawingPrim*>(item)); };
  for (CGroup* g : ItemsFrom<CGroup>(View->GroupObjList->GetIndex(), FirstNewGroup, inResult)) View->DeleteItem(g);
  // The groups are gone before the lines are looked up: a group may take lines with it.
  View->DeleteGraphics(ItemsFrom<CGraphic>(View->GraphObjList->GetIndex(), FirstNewObj, inResult));
}

void CToolpathBuildScope::RestoreIdentsInPass() {
  // Everything older, the history too, lies below the counters as the scope found them: the
  // counters go back as far as what the build left allows.
  std::int32_t obj = FirstNewObj, group = FirstNewGroup;
  for (const CViewItemIndex* index : {&View->GraphObjList->GetIndex(), &View->GroupObjList->GetIndex()}) {
    const std::int32_t line = index->HighestIdentIn(0, kMaxPrimitiveIdent);
    if (line >= 0) obj = std::max(obj, line + 1);
    const std::int32_t g = index->HighestIdentIn(kFirstGroupIdent, INT32_MAX);
    if (g >= kFirstGroupIdent) group = std::max(group, g + 1);
  }
  View->NextObjIdent = std::min(View->NextObjIdent, obj);
  View->NextGroupIdent = std::min(View->NextGroupIdent, group);
}

// ---------------------------------------------------------------- CToolpathBuildPass

CToolpathBuildPass::CToolpathBuildPass(CMachineDrawingContainer* view) : View(view) {
  if (view == nullptr) return;
  {
    const std::lock_guard<std::recursive_mutex> lock(view->GetMapLock());
    InOrder = IdentsBelowCounters(*view);
  }
  OpenPasses.push_back(this);
}

CToolpathBuildPass::~CToolpathBuildPass() {
  if (View != nullptr) OpenPasses.erase(std::find(OpenPasses.rbegin(), OpenPasses.rend(), this).base() - 1);
}

bool CToolpathBuildPass::Holds(const CMachineDrawingContainer* view) {
  return std::any_of(OpenPasses.begin(), OpenPasses.end(),
                     [view](const CToolpathBuildPass* pass) { return pass->View == view && pass->InOrder; });
}

std::shared_ptr<void>* CToolpathBuildPass::Kept(const CMachineDrawingContainer* view, const void* tag) {
  for (auto pass = OpenPasses.rbegin(); pass != OpenPasses.rend(); ++pass) {
    if ((*pass)->View != view) continue;
    for (auto& [key, kept] : (*pass)->Store)
      if (key == tag) return &kept;
    return &(*pass)->Store.emplace_back(tag, nullptr).second;
  }
  return nullptr;
}
