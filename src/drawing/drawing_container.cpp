#include "drawing/drawing_container.h"

#include "drawing/shape_stamp.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_text.h"
#include "drawing/item_painter.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/kernel/text_conversion.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "drawing/view_editor.h"
#include "foundation/angles.h"
#include "foundation/pointer_set.h"

namespace {

std::atomic<std::uint64_t> gNextStateId{1};

// The smallest item record: ident and a few fields; used only to bound counts read from files.
constexpr std::int64_t kMinItemBytes = 8;

// Looks for the first pending undo entry of the item; an "added" one is dropped (an item added and
// removed in one bracket leaves no trace). True when the item had an entry.
bool DropPendingAdded(TUndoStuctTypeList& pending, std::int32_t ident) {
  for (int i = 0; i < pending.GetCount(); ++i) {
    UndoStuctType* e = pending[i];
    if (e->EntryIdent != ident) continue;
    if (e->EntryKind == ukAdded) {
      pending.Delete(i);
      delete e;
    }
    return true;
  }
  return false;
}

}  // namespace

std::uint64_t NewUndoStateId() { return gNextStateId.fetch_add(1); }

// ---------------------------------------------------------------- life cycle

CDrawingContainer::CDrawingContainer(TComponent* owner) : TComponent(owner) {
  PasteCentre = T2DPoint{0.0, 0.0};
  CDrawingContainer::Init(dynamic_cast<CCollectionDrawingContainer*>(owner));
  CDrawingContainer::ResetViewSettings();
}

CDrawingContainer::~CDrawingContainer() {
  SubGroupIdents.clear();
  try {
    ClearAll();
  } catch (...) {
    // A view that is going away cannot report; its items are gone either way.
  }
  // The items are gone (their display lists freed through the editor): the editor forgets the view.
  if (Editor != nullptr) {
    CViewEditor* editor = Editor;
    Editor = nullptr;
    editor->ViewDestroyed(this);
  }
  SuppressDeleteRecording = true;
  if (ftmpGroup) {
    ftmpGroup->Clear();
    ftmpGroup.reset();
  }
  SuppressDeleteRecording = false;
  GraphObjList.reset();
  GroupObjList.reset();
  UndoList.reset();
  RedoList.reset();
  ChangeTimer.reset();
  if (PendingList) PendingList->SetCount(0);
  PendingList.reset();
  HighlightList.SetCount(0);
}

void CDrawingContainer::ReleaseContents() {
  if (!GraphObjList) return;
  ClearAll();
  if (ftmpGroup) ftmpGroup->Clear();
}

void CDrawingContainer::Init(CCollectionDrawingContainer* collection) {
  SubGroupIdents.clear();
  ChangeTimer = CreateViewTimer();
  ChangeTimer->SetEnabled(false);
  ChangeTimer->SetInterval(50);
  ChangeTimer->OnTimer = [this] { DeferredNotify(); };
  CompilingDisplayList = false;
  UndoEnabled = false;
  UndoSuspended = false;
  NeedMakeNewTran = true;
  ColourFlag = true;
  NotifyAllowed = true;
  FParent = collection;
  GraphObjList = std::make_unique<TViewItemList<CGraphic>>();
  GroupObjList = std::make_unique<TViewItemList<CGroup>>();
  UndoList = std::make_unique<TUndoStuctTypeList>(true);
  RedoList = std::make_unique<TUndoStuctTypeList>(true);
  if (PendingList) PendingList->Clear();
  PendingList = std::make_unique<TUndoStuctTypeList>(false);
  SavedUndoCount = SavedObjCount = SavedGroupCount = 0;
  EmptyStateId = NewUndoStateId();
  SavedStateId = EmptyStateId;
  NextGroupIdent = kFirstGroupIdent;
  NextObjIdent = 1;
  Clearing = false;
  SuppressDeleteRecording = false;
  // The old selection group is empty by now (its items were released first).
  ftmpGroup.reset(NewGroup(true));
  ftmpGroup->SetIdent(kSelectionGroupIdent);
  ftmpGroup->OnBeforeInsert = [this](CGroup*) { HighlightList.SetCount(0); };
  ftmpGroup->OnClear = [this](CGroup*) { HighlightList.SetCount(0); };
  OnChange = nullptr;
}

CGroup* CDrawingContainer::NewGroup(bool takeIdent) {
  const std::int32_t ident = takeIdent ? NextGroupIdent++ : -1;
  return new CGroup(ident, false, this);
}

void CDrawingContainer::ResetViewSettings() {
  Xmin = 0.0;
  Xmax = 420.0;
  Ymin = 0.0;
  Ymax = 297.0;
  Zoom = 1000000.0;
  DeltaX = 1000000.0;
  DeltaY = 1000000.0;
  BckColor = -1;
}

// ---------------------------------------------------------------- item callbacks

void CDrawingContainer::ItemCreated(CDrawingPrim* item) {
  // Runs from the primitive's constructor: only the pointer is usable.
  GraphicCreated(static_cast<CGraphic*>(item));
}

void CDrawingContainer::ItemRemoved(CDrawingPrim* item) {
  HighlightList.Remove(static_cast<CGraphic*>(item));
  GraphicDestroyed(static_cast<CGraphic*>(item));
}

void CDrawingContainer::DetachGraphObj(CGraphic* item) {
  if (Clearing || DetachingInBulk) return;
  const int i = GraphObjList->IndexOf(item);
  if (i >= 0) GraphObjList->Delete(i);
  HighlightList.Remove(item);
  if (Editor != nullptr) Editor->Invalidate();
}

void CDrawingContainer::DetachGroupObj(CGroup* group) {
  if (Clearing) return;
  const int i = GroupObjList->IndexOf(group);
  if (i >= 0) GroupObjList->Delete(i);
  if (Editor != nullptr) Editor->Invalidate();
}

bool CDrawingContainer::IsHighlighted(const CGraphic* item) {
  return HighlightList.IndexOf(const_cast<CGraphic*>(item)) >= 0;
}

void CDrawingContainer::ReleaseDisplayList(std::uint32_t list) {
  if (list == 0 || Editor == nullptr) return;
  if (CItemPainter* painter = Editor->BeginGLWork()) {
    painter->DeleteList(list);
    Editor->EndGLWork();
  }
}

void CDrawingContainer::SetEditor(CViewEditor* editor) {
  if (editor == Editor) return;
  if (Editor != nullptr && !CompilingDisplayList) {
    try {
      if (CItemPainter* painter = Editor->BeginGLWork()) {
        struct Release {
          CViewEditor* e;
          ~Release() { e->EndGLWork(); }
        } release{Editor};
        for (int i = 0; i < GraphObjList->GetCount(); ++i) (*GraphObjList)[i]->ReleaseGLResources(painter);
        for (int i = 0; i < GroupObjList->GetCount(); ++i) (*GroupObjList)[i]->ReleaseGLResources(painter);
      }
    } catch (...) {
      // Binding the new editor goes on: the old context's objects die with that context.
    }
  }
  Editor = editor;
}

void CDrawingContainer::BuildDisplayList(std::uint32_t& list, CViewEditor* editor) {
  CViewEditor* bound = Editor;
  CViewEditor* target = editor != nullptr ? editor : bound;
  if (target == nullptr) return;
  CItemPainter* painter = target->BeginGLWork();
  if (painter == nullptr) return;
  // The given editor is bound only while the list is recorded; its items keep their objects.
  Editor = target;
  struct Restore {
    CDrawingContainer* view;
    CViewEditor* bound;
    CViewEditor* target;
    ~Restore() {
      view->Editor = bound;
      target->EndGLWork();
    }
  } restore{this, bound, target};
  if (GraphObjList->GetCount() == 0) {
    if (list != 0) painter->DeleteList(list);
    list = 0;
    return;
  }
  if (list == 0) list = painter->NewListName();
  if (list == 0) return;
  painter->BeginList(list, false);
  TItemDrawState& state = painter->State();
  const double pixelSize = state.PixelSize;
  ColourFlag = false;
  CompilingDisplayList = true;
  struct EndCompile {
    CDrawingContainer* view;
    CItemPainter* painter;
    double pixelSize;
    ~EndCompile() {
      view->ColourFlag = true;
      view->CompilingDisplayList = false;
      painter->State().PixelSize = pixelSize;
      painter->EndList();
    }
  } endCompile{this, painter, pixelSize};
  RecordDisplayList(*painter);
}

void CDrawingContainer::RecordDisplayList(CItemPainter& painter) {
  for (int i = 0; i < GraphObjList->GetCount(); ++i) (*GraphObjList)[i]->Draw(painter, kRenderMode);
}

void CDrawingContainer::UndoRecordItemDestroyed(CGraphic* item) {
  // Reached only when a tracked primitive was deleted without DeleteItem: its concrete part
  // is gone, so no snapshot can be written. An "added" entry of an open bracket still goes.
  if (item == nullptr || !PendingList) return;
  DropPendingAdded(*PendingList, item->GetIdent());
}

int CDrawingContainer::GetFileVersion() { return FParent != nullptr ? FParent->Version : kCurrentFileVersion; }

void CDrawingContainer::DeleteItem(CDrawingPrim* item) {
  if (item == nullptr) return;
  if (IsUndoTracked(item) && item->GetParent() == this && !Clearing) RecordItemDestruction(item);
  SetUndoTracked(item, false);
  delete item;
}

void CDrawingContainer::DeleteGraphics(const std::vector<CGraphic*>& items) {
  if (items.empty()) return;
  if (Clearing) {
    for (CGraphic* p : items) DeleteItem(p);
    return;
  }
  // Each deletion is recorded before anything goes, as one by one would: recording reads only
  // the item itself and the history.
  for (CGraphic* p : items)
    if (p->UndoTracked && p->GetParent() == this) RecordItemDestruction(p);
  const CBulkGroupLeave leave(items);
  const TPointerSet& gone = leave.Members();
  TViewItemList<CGraphic>& list = *GraphObjList;
  // Lines deleted together are mostly the newest (a toolpath's scratch): only the list from the
  // first of them on is closed up, found from the end.
  // Where they stand is noted on the way, so that closing up asks the set no second time.
  std::size_t found = 0;
  std::vector<std::int32_t> at;  // descending
  at.reserve(gone.Size());
  void* const* entries = list.Data();
  for (std::int32_t i = list.GetCount() - 1; i >= 0 && found < gone.Size(); --i)
    if (gone.Contains(entries[i])) {
      ++found;
      at.push_back(i);
    }
  if (found < gone.Size()) {
    // Some were not listed (or are listed twice): every entry from the start is asked.
    list.CloseUp(0, [&gone](CGraphic* p) { return !gone.Contains(p); });
  } else {
    list.DropAt(at);
  }
  {
    FlagGuard bulk(DetachingInBulk, true);
    for (CGraphic* p : items) {
      p->UndoTracked = false;
      // A member of a group that holds its lists and its box (the leave's doing) would only be
      // unlinked by the group: it is unlinked here, without the casts the group's callback needs.
      if (p->InGroup)
        if (CGroup* group = ItemCast<CGroup>(p->Group); group != nullptr && group->ListsHeld && group->UpdateLockCount > 0) {
          p->InGroup = false;
          p->Group = nullptr;
        }
      delete p;
    }
  }
  if (Editor != nullptr) Editor->Invalidate();
}

void CDrawingContainer::RecordItemDestruction(CDrawingPrim* item) {
  if (!RecordingOn()) return;
  auto* group = dynamic_cast<CGroup*>(item);
  if (group != nullptr && group->SimpleList) return;
  if (PendingList->GetCount() > 0) {
    if (DropPendingAdded(*PendingList, item->GetIdent())) return;
    if (group != nullptr) UndoBeginModify(group, nullptr);
    else UndoBeginModify(nullptr, item);
    return;
  }
  // An empty text deleted right after it was added (nothing typed into it) leaves the history as
  // if it had never been: no step that adds it and none that deletes it.
  if (IsEmptyPlainText(item) && UndoList->GetCount() >= 2) {
    UndoStuctType* added = UndoList->Last();
    UndoStuctType* start = (*UndoList)[UndoList->GetCount() - 2];
    if (added->EntryKind == ukAdded && added->EntryIdent == item->GetIdent() && start->EntryKind == ukTransaction) {
      UndoList->Delete(UndoList->GetCount() - 1);
      delete added;
      UndoList->Delete(UndoList->GetCount() - 1);
      delete start;
      return;
    }
  }
  bool newTransaction = NeedMakeNewTran;
  auto* parent = dynamic_cast<CGroup*>(item->GetGroup());
  if (parent != nullptr && !parent->IsSelectionGroup()) {
    UndoRecordGroupLeft(item, parent, newTransaction);
    // Leaving the group and the deletion are one step.
    newTransaction = false;
  }
  if (group != nullptr) UndoRecordGroupDeleted(group, newTransaction);
  else if (auto* graphic = dynamic_cast<CGraphic*>(item)) UndoRecordObjDeleted(graphic, newTransaction);
}

// ---------------------------------------------------------------- lists and idents

CGraphic* CDrawingContainer::GetGraphObj(int index) {
  if (!(index >= 0 && index < GraphObjList->GetCount()))
    DRAWING_CHECK_FAILED("Numb >= 0 && Numb < GraphObjList->Count");
  return (*GraphObjList)[index];
}

CGroup* CDrawingContainer::GetGroupObj(int index) {
  if (!(index >= 0 && index < GroupObjList->GetCount()))
    DRAWING_CHECK_FAILED("Numb >= 0 && Numb < GroupObjList->Count");
  return (*GroupObjList)[index];
}

CGraphic* CDrawingContainer::FindObjByIdent(std::int32_t ident) { return GraphObjList->FindByIdent(ident); }

CGroup* CDrawingContainer::FindGroupByIdent(std::int32_t ident) { return GroupObjList->FindByIdent(ident); }

CGraphic* CDrawingContainer::FindObjByKey(std::int32_t sourceIdent) {
  for (const auto& pair : IdentMap)
    if (pair.first == sourceIdent) return FindObjByIdent(pair.second);
  return nullptr;
}

CGroup* CDrawingContainer::FindGroupByKey(std::int32_t sourceIdent) {
  for (const auto& pair : IdentMap)
    if (pair.first == sourceIdent) return FindGroupByIdent(pair.second);
  return nullptr;
}

CDrawingPrim* CDrawingContainer::FindItemByIdent(std::int32_t ident) {
  if (ident <= kMaxPrimitiveIdent) return FindObjByIdent(ident);
  if (ident == kSelectionGroupIdent) return ftmpGroup.get();
  return FindGroupByIdent(ident);
}

bool CDrawingContainer::Contains(CDrawingPrim* item) {
  return item != nullptr &&
         (item->GetListedBy() == &GraphObjList->GetIndex() || item->GetListedBy() == &GroupObjList->GetIndex());
}

void CDrawingContainer::SelectAllObjects() {
  ftmpGroup->Clear();
  ftmpGroup->BeginUpdate();
  try {
    for (CGraphic* p : *GraphObjList) ftmpGroup->InsertObj(p, -1);
  } catch (...) {
    ftmpGroup->EndUpdate();
    throw;
  }
  ftmpGroup->EndUpdate();
}

void CDrawingContainer::GetDrawingExtent(double& minX, double& minY, double& maxX, double& maxY) {
  minX = minY = maxX = maxY = 0.0;
  bool first = true;
  for (CGraphic* p : *GraphObjList) {
    double a = 0, b = 0, c = 0, d = 0;
    p->GetBounds(a, b, c, d);
    if (first) {
      minX = a, minY = b, maxX = c, maxY = d;
      first = false;
    } else {
      minX = std::min(minX, a), minY = std::min(minY, b);
      maxX = std::max(maxX, c), maxY = std::max(maxY, d);
    }
  }
}

void CDrawingContainer::GetLinesExtentSize(double& width, double& height) {
  width = height = 0.0;
  bool first = true;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (CGraphic* p : *GraphObjList) {
    const std::uint8_t type = p->GetLineMachineTool();
    if (type == mttComment || type == mttExport) continue;
    double a = 0, b = 0, c = 0, d = 0;
    p->GetBounds(a, b, c, d);
    if (first) {
      minX = a, minY = b, maxX = c, maxY = d;
      first = false;
    } else {
      minX = std::min(minX, a), minY = std::min(minY, b);
      maxX = std::max(maxX, c), maxY = std::max(maxY, d);
    }
  }
  if (first) return;
  width = maxX - minX;
  height = maxY - minY;
}

void CDrawingContainer::ClearAll() {
  ClearUndo();
  SuppressDeleteRecording = true;
  Clearing = true;
  try {
    if (ftmpGroup) ftmpGroup->Clear();
    // The links between the items that go are cut before any is deleted: a tree left
    // inconsistent by a refused read (a member listed by two groups) cannot then send a
    // destructor to an item deleted before it.
    std::unordered_set<CDrawingPrim*> groups;
    auto unlinkFrom = [](CDrawingPrim* item, const CDrawingPrim* group) {
      if (item == nullptr || item->Group != group) return;
      item->InGroup = false;
      item->Group = nullptr;
    };
    for (CGroup* g : *GroupObjList) {
      if (g == nullptr) continue;
      groups.insert(g);
      for (CGraphic* p : g->GroupObj) unlinkFrom(p, g);
      for (CGroup* s : g->GroupGr) unlinkFrom(s, g);
      g->GroupObj.SetCount(0);
      g->GroupGr.SetCount(0);
    }
    for (CGraphic* p : *GraphObjList)
      if (p != nullptr && groups.count(p->Group) != 0) unlinkFrom(p, p->Group);
    for (CGroup* g : *GroupObjList)
      if (g != nullptr && groups.count(g->Group) != 0) unlinkFrom(g, g->Group);
    for (int i = 0; i < GroupObjList->GetCount(); ++i) {
      CGroup* g = (*GroupObjList)[i];
      (*GroupObjList).SetItem(i, nullptr);
      if (g == nullptr) continue;
      g->UndoTracked = false;
      delete g;
    }
    for (int i = 0; i < GraphObjList->GetCount(); ++i) {
      CGraphic* p = (*GraphObjList)[i];
      (*GraphObjList).SetItem(i, nullptr);
      if (p == nullptr) continue;
      p->UndoTracked = false;
      delete p;
    }
  } catch (...) {
    SuppressDeleteRecording = Clearing = false;
    GraphObjList->SetCount(0);
    GroupObjList->SetCount(0);
    NextObjIdent = 1;
    NextGroupIdent = kFirstGroupIdent;
    ResetViewSettings();
    throw;
  }
  SuppressDeleteRecording = Clearing = false;
  GraphObjList->SetCount(0);
  GroupObjList->SetCount(0);
  HighlightList.SetCount(0);
  NextObjIdent = 1;
  NextGroupIdent = kFirstGroupIdent;
  ResetViewSettings();
}

void CDrawingContainer::DeleteEmptyGroups() {
  for (int i = GroupObjList->GetCount() - 1; i >= 0; --i) {
    if (i >= GroupObjList->GetCount()) continue;
    CGroup* g = (*GroupObjList)[i];
    // A group whose sub-groups hold no primitive is as empty as they are: asking only for sub-
    // groups would keep it whenever it comes after them in the list, and a loaded view would
    // hold an empty group that the next save and load drops.
    if (g->GetItemsCount() == 0) DeleteItem(g);
  }
}

void CDrawingContainer::DeleteInvalidLines() {
  std::vector<CGraphic*> invalid;
  for (CGraphic* p : *GraphObjList)
    if (!IsTextClass(p) && !p->IsValid()) invalid.push_back(p);
  for (CGraphic* p : invalid) DeleteItem(p);
  DeleteEmptyGroups();
}

void CDrawingContainer::DeleteInvalidItems() {
  std::vector<CGraphic*> invalid;
  for (CGraphic* p : *GraphObjList)
    if (!p->IsValid()) invalid.push_back(p);
  for (CGraphic* p : invalid) DeleteItem(p);
}

// ---------------------------------------------------------------- grouping

CGroup* CDrawingContainer::GroupSelection() {
  if (ftmpGroup->IsEmpty()) return nullptr;
  return ftmpGroup->NestContents();
}

CGroup* CDrawingContainer::NewGroupFromItems(CGraphic* const* items, int count) {
  CGroup* group = NewGroup(true);
  AddGroupObj(group);
  // All in under the group's update lock: its box is worked out once, when the lock opens,
  // instead of once per member, and lines in no group go in together with one notice.
  {
    CGroupUpdateLock lock(group);
    if (count > 0) group->InsertObjs(std::vector<CGraphic*>(items, items + count));
  }
  return group;
}

void CDrawingContainer::UnGroupPersistentGroup(bool selectFirstOnly) {
  if (ftmpGroup->IsEmpty()) return;
  std::vector<CGraphic*> prims(ftmpGroup->GroupObj.begin(), ftmpGroup->GroupObj.end());
  std::vector<CGroup*> groups;
  for (CGroup* g : ftmpGroup->GroupGr)
    if (!g->Linked) groups.push_back(g);
  if (prims.empty() && groups.empty()) return;
  const bool openBracket = PendingList->GetCount() == 0;
  if (openBracket) UndoBeginModify(ftmpGroup.get(), nullptr);
  ftmpGroup->Clear();
  std::vector<CGraphic*> reselect;
  for (CGraphic* p : prims) {
    auto* text = dynamic_cast<COutLineTTFText*>(p);
    if (text == nullptr || text->GetText().empty()) {
      reselect.push_back(p);
    } else if (text->GetText().size() == 1) {
      UngroupSingleCharText(text, reselect);
    } else {
      SplitTextIntoCharacters(text, reselect);
    }
  }
  for (CGroup* g : groups) {
    std::vector<CGraphic*> own(g->GroupObj.begin(), g->GroupObj.end());
    std::vector<CGroup*> subs(g->GroupGr.begin(), g->GroupGr.end());
    for (CGraphic* p : own) {
      p->InGroup = false;
      p->Group = nullptr;
      reselect.push_back(p);
    }
    for (CGroup* s : subs) {
      s->InGroup = false;
      s->Group = nullptr;
      if (auto* first = dynamic_cast<CGraphic*>(s->GetItem(0))) reselect.push_back(first);
    }
    g->GroupObj.SetCount(0);
    g->GroupGr.SetCount(0);
    DeleteItem(g);
  }
  ftmpGroup->Clear();
  if (selectFirstOnly && !reselect.empty()) {
    ftmpGroup->InsertObj(reselect.front(), -1);
  } else {
    for (CGraphic* p : reselect) ftmpGroup->InsertObj(p, -1);
  }
  if (openBracket) UndoEndModify(false, true);
}

// A one-character TrueType text becomes its outline lines, grouped per contour; the lines are
// recorded in the open undo step and the text is deleted.
void CDrawingContainer::UngroupSingleCharText(COutLineTTFText* text, std::vector<CGraphic*>& reselect) {
  const int firstNewItem = GetGraphObjCount();
  const int firstNewGroup = GetGroupObjCount();
  CDrawingPrim* result = ConvertTTFTextToLines(false, text, false, false, true, true);
  if (result == nullptr) {
    reselect.push_back(text);  // no glyph: the text stays as it was
    return;
  }
  const bool undo = RecordingOn();
  for (int i = firstNewGroup; i < GetGroupObjCount(); ++i)
    if (undo) UndoRecordGroupAdded(GetGroupObj(i), false);
  for (int i = firstNewItem; i < GetGraphObjCount(); ++i) {
    CGraphic* line = GetGraphObj(i);
    if (undo) UndoRecordObjAdded(line, false);
    reselect.push_back(line);
  }
  ftmpGroup->Clear();
  DeleteItem(text);
}

// A TrueType text of several characters becomes one text per non-blank character, each where
// that character stood (line by line, as the text converts into lines; the line breaks are no
// characters), with the source's font and machine settings.
void CDrawingContainer::SplitTextIntoCharacters(COutLineTTFText* text, std::vector<CGraphic*>& reselect) {
  text->SaveMachineSettings(false, UndefinedHeight);
  const bool undo = RecordingOn();
  const std::vector<AnsiString> lines = text->GetLines();
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const double baseline = TextLineBaseline(*text, l);
    double advance = 0.0;
    for (char c : lines[l]) {
      if (c != ' ') {
        double x = 0.0, y = 0.0;
        text->TransformPoint(x, y, advance, baseline);
        COutLineTTFText* one = AddTTFText(text->MirroredHorizontally, text->MirroredVertically,
                                          T2DPoint{x, y}, text->Height, text->Angle, AnsiString(1, c),
                                          text->GetFontName(), true);
        one->RestoreMachineSettings(false);
        if (undo) UndoRecordObjAdded(one, false);
        reselect.push_back(one);
      }
      advance += text->GetCharAdvance(c);
    }
  }
  DeleteItem(text);
}

// ---------------------------------------------------------------- selection records

void CDrawingContainer::CheckCount(std::int32_t count, TStream* stream, std::int64_t minBytes) {
  if (count < 0 || static_cast<std::int64_t>(count) * minBytes > stream->Remaining())
    throw EReadError("Damaged design: item count " + std::to_string(count) + " does not fit the data");
}

void CDrawingContainer::ReadObjects(TStream* stream, CGroupsList* groups, bool needRecalcIdents,
                                    TListT<CGraphic>* primitives) {
  if (!(!needRecalcIdents ? (GroupObjList->GetCount() + GraphObjList->GetCount()) == 0 : true))
    DRAWING_CHECK_FAILED("!NeedRecalcIdents ? (GroupObjList->Count + GraphObjList->Count) == 0 : true");
  if (groups != nullptr) groups->SetCount(0);
  if (primitives != nullptr) primitives->SetCount(0);
  const auto p = stream->ReadValue<std::int32_t>();
  const auto g = stream->ReadValue<std::int32_t>();
  CheckCount(p, stream, kMinItemBytes);
  CheckCount(g, stream, kMinItemBytes);
  // The view takes the record's centre only once the whole record is read.
  T2DPoint centre{0.0, 0.0};
  centre.x = ReadFiniteValue(*stream);
  centre.y = ReadFiniteValue(*stream);

  // The items read are new: their writes move no shape stamp (a view that lists them has a new
  // version of its lists, and the groups read link only to each other).
  auto readPrimitive = [&]() {
    const TNewItemsOnly fresh;
    std::unique_ptr<CGraphic> item = ReadComponentAs<CGraphic>(*stream);
    item->SetParent(this);
    item->LoadFromStream(stream);
    return item;
  };

  if (p == 1 && g == 0) {
    std::unique_ptr<CGraphic> item = readPrimitive();
    PasteCentre = centre;
    if (needRecalcIdents || item->GetIdent() < 0 || item->GetIdent() > kMaxPrimitiveIdent) {
      item->SetIdent(NextObjIdent++);
    } else {
      NextObjIdent = item->GetIdent() + 1;
    }
    CGraphic* raw = item.release();
    GraphObjList->Add(raw);
    StartUndoTransaction();
    UndoRecordObjAdded(raw, false);
    if (primitives != nullptr) primitives->Add(raw);
    return;
  }

  if (needRecalcIdents) {
    IdentMap.clear();
    IdentMap.reserve(static_cast<std::size_t>(p) + g);
  }
  std::vector<CGraphic*> readPrims;
  std::vector<CGroup*> readGroups;
  std::int32_t highestObj = 0, highestGroup = 0;
  std::unordered_set<std::int32_t> seen;
  // Renumbers every item read when asked to (remembering old and new); otherwise keeps its ident
  // unless it is out of range or already taken, when it gets one above the highest so far.
  auto assignIdent = [&](CDrawingPrim& item, bool inRange, std::int32_t& next, std::int32_t& highest) {
    const std::int32_t ident = item.GetIdent();
    if (needRecalcIdents) {
      IdentMap.emplace_back(ident, next);
      item.SetIdent(next++);
    } else if (!inRange || !seen.insert(ident).second) {
      item.SetIdent(std::max(next, highest + 1));
      highest = item.GetIdent();
      seen.insert(highest);
    } else {
      highest = std::max(highest, ident);
    }
  };
  const std::int32_t objCounter = NextObjIdent, groupCounter = NextGroupIdent;
  try {
    for (int i = 0; i < p; ++i) {
      std::unique_ptr<CGraphic> item = readPrimitive();
      const std::int32_t ident = item->GetIdent();
      assignIdent(*item, ident >= 0 && ident <= kMaxPrimitiveIdent, NextObjIdent, highestObj);
      CGraphic* raw = item.release();
      GraphObjList->Add(raw);
      readPrims.push_back(raw);
      if (primitives != nullptr) primitives->Add(raw);
    }
    const TNewItemsOnly fresh;
    for (int i = 0; i < g; ++i) {
      std::unique_ptr<CGroup> group = ReadComponentAs<CGroup>(*stream);
      group->SetParent(this);
      group->InGroup = false;
      group->Group = nullptr;
      assignIdent(*group, group->GetIdent() > kSelectionGroupIdent, NextGroupIdent, highestGroup);
      CGroup* raw = group.release();
      GroupObjList->Add(raw);
      readGroups.push_back(raw);
      if (groups != nullptr) groups->Add(raw);
    }
    for (CGroup* group : readGroups) {
      FlagGuard loading(group->BeingLoaded, true);
      FlagGuard remap(group->RemapIdents, needRecalcIdents);
      group->LoadFromStream(stream);
    }
  } catch (...) {
    // A damaged record inserts nothing: what was read of it goes, and the view is as before.
    // The read items link only to each other, so their links are cut before any is deleted.
    for (CGroup* group : readGroups) {
      group->GroupObj.SetCount(0);
      group->GroupGr.SetCount(0);
    }
    for (CDrawingPrim* item : readPrims) {
      item->InGroup = false;
      item->Group = nullptr;
    }
    for (CDrawingPrim* group : readGroups) {
      group->InGroup = false;
      group->Group = nullptr;
    }
    for (CGroup* group : readGroups) delete group;
    for (CGraphic* item : readPrims) delete item;
    if (groups != nullptr) groups->SetCount(0);
    if (primitives != nullptr) primitives->SetCount(0);
    if (needRecalcIdents) IdentMap.clear();
    NextObjIdent = objCounter;
    NextGroupIdent = groupCounter;
    throw;
  }
  PasteCentre = centre;
  StartUndoTransaction();
  for (CGroup* group : readGroups) {
    group->UpdateBounds(false);
    UndoRecordGroupAdded(group, false);
  }
  for (CGraphic* item : readPrims) UndoRecordObjAdded(item, false);
  if (needRecalcIdents) {
    IdentMap.clear();
  } else {
    if (highestObj > 0) NextObjIdent = highestObj + 1;
    if (highestGroup > 0) NextGroupIdent = highestGroup + 1;
  }
  RepairGroupMembership();
  DeleteEmptyGroups();
}

CDrawingPrim* CDrawingContainer::InsertObjectsFromStream(TStream* stream, bool needRecalcIdents, bool forceGroup) {
  CGroupsList groups;
  TListT<CGraphic> prims;
  ReadObjects(stream, &groups, needRecalcIdents, &prims);
  if (prims.GetCount() == 1 && !forceGroup && groups.GetCount() == 0) return prims[0];
  CGroup* wrapper = NewGroup(true);
  AddGroupObj(wrapper);
  {
    // The box is worked out once, when the lock opens, not once per member.
    CGroupUpdateLock lock(wrapper);
    for (CGroup* g : groups)
      if (GroupObjList->IndexOf(g) >= 0) wrapper->InsertGroup(g, -1);
    for (CGraphic* p : prims) wrapper->InsertObj(p, -1);
  }
  return wrapper;
}

void CDrawingContainer::RepairGroupMembership() {
  std::unordered_set<CDrawingPrim*> claimedObjs, claimedGroups;
  for (CGroup* group : *GroupObjList) {
    for (int i = 0; i < group->GroupObj.GetCount();) {
      CGraphic* p = group->GroupObj[i];
      if (claimedObjs.count(p) != 0) {
        // Claimed already, by another group or by an earlier entry of this one.
        group->GroupObj.Delete(i);
      } else if (p->GetGroup() == group) {
        claimedObjs.insert(p);
        ++i;
      } else {
        claimedObjs.insert(p);
        p->InGroup = true;
        p->Group = group;
        ++i;
      }
    }
    for (int i = 0; i < group->GroupGr.GetCount();) {
      CGroup* s = group->GroupGr[i];
      if (claimedGroups.count(s) != 0 || (s->GetGroup() != group && group->IsSameOrBelow(s))) {
        // Claimed already (by another group or an earlier entry of this one), or claiming it
        // would close a loop in the tree.
        group->GroupGr.Delete(i);
      } else if (s->GetGroup() == group) {
        claimedGroups.insert(s);
        ++i;
      } else {
        claimedGroups.insert(s);
        s->InGroup = true;
        s->Group = group;
        ++i;
      }
    }
  }
  // Entries whose member has settled in another group go.
  for (CGroup* group : *GroupObjList) {
    for (int i = group->GroupObj.GetCount() - 1; i >= 0; --i)
      if (group->GroupObj[i]->GetGroup() != group) group->GroupObj.Delete(i);
    for (int i = group->GroupGr.GetCount() - 1; i >= 0; --i)
      if (group->GroupGr[i]->GetGroup() != group) group->GroupGr.Delete(i);
  }
}

void CDrawingContainer::AddGroupObj(CGroup* group) {
  if (group == nullptr) return;
  if (FindGroupByIdent(group->GetIdent()) != nullptr && group->GetIdent() != -1) return;
  GroupObjList->Add(group);
}

// ---------------------------------------------------------------- factory

CStraight* CDrawingContainer::CreateStraight(std::int32_t ident) { return new CStraight(this, ident); }
CSpline* CDrawingContainer::CreateSpline(std::int32_t ident) { return new CSpline(this, ident); }
CCircle* CDrawingContainer::CreateCircle(std::int32_t ident) { return new CCircle(this, ident); }
CArc* CDrawingContainer::CreateArc(std::int32_t ident) { return new CArc(this, ident); }

// A trajectory sets the machine type of each of its thousands of lines in a row: the cast is
// remembered per dynamic type.
void CDrawingContainer::LineMachineToolChanged(CMachineDrawingPrim* item) {
  ItemChanged(RememberedCast<CDrawingPrim>(item), TItemChange::Changed);
}

void CDrawingContainer::FinishItem(CGraphic* item, bool add) {
  item->DrawAttributes.Colour = 0;
  item->UpdateCentre();
  if (add) GraphObjList->Add(item);
}

CStraight* CDrawingContainer::AddStraight(bool add, const T2DPoint& start, const T2DPoint& end) {
  CStraight* s = CreateStraight(add ? NextObjIdent++ : -1);
  // The new line is in no group (a subclass's factory puts none there): its ends move no stamp.
  ZASSERT(!s->InGroup);
  s->PositionX.SetBeforeGrouping(start.x);
  s->PositionY.SetBeforeGrouping(start.y);
  s->DeltaX.SetBeforeGrouping(end.x - start.x);
  s->DeltaY.SetBeforeGrouping(end.y - start.y);
  if (typeid(*s) != typeid(CStraight)) {
    FinishItem(s, add);
    return s;
  }
  // FinishItem for a plain straight, made by the hundred thousand: in no group, its centre is
  // all its UpdateCentre sets.
  s->DrawAttributes.Colour = 0;
  s->CentreOffsetX = s->DeltaX / 2.0;
  s->CentreOffsetY = s->DeltaY / 2.0;
  if (add) GraphObjList->Add(s);
  return s;
}

CCircle* CDrawingContainer::AddCircle(bool add, const T2DPoint& centre, double radius) {
  CCircle* c = CreateCircle(add ? NextObjIdent++ : -1);
  c->PositionX = centre.x;
  c->PositionY = centre.y;
  c->Radius = radius;
  FinishItem(c, add);
  return c;
}

CArc* CDrawingContainer::AddArc(bool add, const T2DPoint& centre, double radius, double start, double sweep) {
  std::unique_ptr<CArc> a(CreateArc(NextObjIdent++));
  a->PositionX = centre.x;
  a->PositionY = centre.y;
  a->Radius = radius;
  a->SetStartAngle(start);
  a->SetDeltaAngle(sweep);
  FinishItem(a.get(), add);
  return a.release();
}

CArc* CDrawingContainer::AddArcByPoints(bool add, const T2DPoint& centre, double radius,
                                        const T2DPoint& endPoint, const T2DPoint& startPoint) {
  double endAngle = ::NormalizeAngle(VectorAngle(endPoint.x - centre.x, endPoint.y - centre.y));
  const double startAngle = ::NormalizeAngle(VectorAngle(startPoint.x - centre.x, startPoint.y - centre.y));
  if (endAngle - startAngle < 0.0) endAngle += 2.0 * M_PI;
  return AddArc(add, centre, radius, startAngle, endAngle - startAngle);
}

CSpline* CDrawingContainer::AddSpline(bool add, const T2DPoint points[4]) {
  CSpline* s = CreateSpline(add ? NextObjIdent++ : -1);
  s->PositionX = points[0].x;
  s->PositionY = points[0].y;
  for (int i = 0; i < 4; ++i) s->SetControlPoint(i, points[i].x - points[0].x, points[i].y - points[0].y);
  FinishItem(s, add);
  return s;
}

CText* CDrawingContainer::AddText(bool mirrorH, bool mirrorV, const T2DPoint& position, double height,
                                  const AnsiString& text, const StrokeFontRec* font, bool add) {
  auto* t = new CText(this, font, add ? NextObjIdent++ : -1);
  t->MirroredHorizontally = mirrorH;
  t->MirroredVertically = mirrorV;
  t->PositionX = position.x;
  t->PositionY = position.y;
  t->Height = height;
  t->SetText(text);  // keeps the first 255 characters
  FinishItem(t, add);
  return t;
}

COutLineTTFText* CDrawingContainer::AddTTFText(bool mirrorH, bool mirrorV, const T2DPoint& position,
                                               double height, double angle, const AnsiString& text,
                                               const AnsiString& fontName, bool add) {
  auto* t = new COutLineTTFText(this, fontName, add ? NextObjIdent++ : -1);
  t->MirroredHorizontally = mirrorH;
  t->MirroredVertically = mirrorV;
  t->PositionX = position.x;
  t->PositionY = position.y;
  t->Height = height;
  t->Angle = NormalizeAngle(angle);
  t->SetText(text);
  FinishItem(t, add);
  return t;
}

CStraight* CDrawingContainer::AddStraight(double x0, double y0, double x1, double y1) {
  return AddStraight(true, T2DPoint{x0, y0}, T2DPoint{x1, y1});
}

CCircle* CDrawingContainer::AddCircle(double cx, double cy, double radius) {
  return AddCircle(true, T2DPoint{cx, cy}, radius);
}

CArc* CDrawingContainer::AddArc(double cx, double cy, double radius, double start, double sweep) {
  return AddArc(true, T2DPoint{cx, cy}, radius, start, sweep);
}

CSpline* CDrawingContainer::AddSpline(const double xs[4], const double ys[4]) {
  const T2DPoint points[4] = {{xs[0], ys[0]}, {xs[1], ys[1]}, {xs[2], ys[2]}, {xs[3], ys[3]}};
  return AddSpline(true, points);
}

CGroup* CDrawingContainer::AddRectangle(bool add, bool undo, const T2DPoint& a, const T2DPoint& b) {
  undo = undo && add;
  const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  const double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  const T2DPoint starts[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  const T2DPoint deltas[4] = {{x1 - x0, 0}, {0, y1 - y0}, {x0 - x1, 0}, {0, y0 - y1}};
  CStraight* sides[4] = {};
  for (int i = 0; i < 4; ++i) {
    sides[i] = CreateStraight(add ? NextObjIdent++ : -1);
    sides[i]->PositionX = starts[i].x;
    sides[i]->PositionY = starts[i].y;
    sides[i]->DeltaX = deltas[i].x;
    sides[i]->DeltaY = deltas[i].y;
    if (undo) UndoRecordObjAdded(sides[i], false);
  }
  CGroup* group = NewGroup(add);
  if (add) AddGroupObj(group);
  if (undo) UndoRecordGroupAdded(group, false);
  for (CStraight* s : sides) {
    s->DrawAttributes.Colour = 0;
    s->UpdateCentre();
    group->InsertObj(s, -1);
    if (add) GraphObjList->Add(s);
    if (undo) UndoRecordGroupMembership(s, false);
  }
  return group;
}

CGroup* CDrawingContainer::AddRotatedRectangle(bool add, bool undo, double width, double height,
                                               const T2DPoint& centre, double angle) {
  CGroup* group = AddRectangle(add, undo, T2DPoint{0, 0}, T2DPoint{width, height});
  group->Move(centre.x - width / 2.0, centre.y - height / 2.0);
  group->Rotate(centre.x, centre.y, angle);
  return group;
}

// ---------------------------------------------------------------- view data record

void CDrawingContainer::WriteItemState(CDrawingPrim* item, TStream* stream) {
  WriteComponent(*stream, *item);
  item->SaveToStream(stream);
}

std::vector<std::pair<std::int32_t, std::int32_t>> CDrawingContainer::RenumberIdents() {
  ClearUndo();
  std::vector<std::pair<std::int32_t, std::int32_t>> map;
  std::int32_t next = 1;
  for (CGraphic* p : *GraphObjList) {
    map.emplace_back(p->GetIdent(), next);
    p->SetIdent(next++);
  }
  NextObjIdent = next;
  std::int32_t nextGroup = kFirstGroupIdent;
  for (CGroup* g : *GroupObjList) {
    map.emplace_back(g->GetIdent(), nextGroup);
    g->SetIdent(nextGroup++);
  }
  NextGroupIdent = nextGroup;
  RenumberMaps.push_back(map);
  ++IdentGeneration;
  return map;
}

void CDrawingContainer::RemapLinksToView(std::uint8_t viewKind,
                                         const std::vector<std::pair<std::int32_t, std::int32_t>>& map,
                                         bool copySources) {
  if (map.empty()) return;
  std::unordered_map<std::int32_t, std::int32_t> lookup(map.begin(), map.end());
  auto remap = [&](CDrawingPrim* item) {
    if (item->LinkIdent != -1 && item->LinkView == viewKind) {
      auto it = lookup.find(item->LinkIdent);
      if (it != lookup.end()) item->LinkIdent = it->second;
    }
    if (copySources && item->CopySourceIdent != -1) {
      auto it = lookup.find(item->CopySourceIdent);
      if (it != lookup.end()) item->CopySourceIdent = it->second;
    }
  };
  for (CGraphic* p : *GraphObjList) remap(p);
  for (CGroup* g : *GroupObjList) remap(g);
}

void CDrawingContainer::SaveViewToStream(TStream* stream, bool renumber) {
  if (Editor != nullptr) Editor->UpdateContainerTmpVar();
  if (renumber && NextObjIdent > kRenumberThreshold) RenumberIdents();
  stream->WriteValue<double>(Xmin);
  stream->WriteValue<double>(Xmax);
  stream->WriteValue<double>(Ymin);
  stream->WriteValue<double>(Ymax);
  stream->WriteValue<double>(Zoom);
  stream->WriteValue<double>(zRotation);
  stream->WriteValue<double>(DeltaX);
  stream->WriteValue<double>(DeltaY);
  stream->WriteValue<std::int32_t>(NextObjIdent);
  stream->WriteValue<std::int32_t>(NextGroupIdent);
  stream->WriteValue<std::int32_t>(BckColor);
  stream->WriteValue<std::int32_t>(CountVisibleObjects());
  for (CGraphic* p : *GraphObjList)
    if (!p->Auxiliary) WriteItemState(p, stream);
  stream->WriteValue<std::int32_t>(CountVisibleGroups());
  for (CGroup* g : *GroupObjList)
    if (!g->Auxiliary) WriteComponent(*stream, *g);
  for (CGroup* g : *GroupObjList)
    if (!g->Auxiliary) g->SaveToStream(stream);
}

void CDrawingContainer::LoadViewFromStream(TStream* stream, CCollectionDrawingContainer* collection) {
  ReleaseContents();
  Init(collection);
  HighlightList.SetCount(0);
  Xmin = ReadFiniteValue(*stream);
  Xmax = ReadFiniteValue(*stream);
  Ymin = ReadFiniteValue(*stream);
  Ymax = ReadFiniteValue(*stream);
  Zoom = ReadFiniteValue(*stream);
  zRotation = ReadFiniteValue(*stream);
  DeltaX = ReadFiniteValue(*stream);
  DeltaY = ReadFiniteValue(*stream);
  NextObjIdent = stream->ReadValue<std::int32_t>();
  NextGroupIdent = stream->ReadValue<std::int32_t>();
  const int version = GetFileVersion();
  if (version < 24 && NextGroupIdent <= kMaxGroupCounter) NextGroupIdent += kOldGroupIdentShift;
  BckColor = stream->ReadValue<std::int32_t>();
  // Counters outside their ranges would hand out idents of the other kind, or overflow.
  if (NextObjIdent < 1 || NextObjIdent > kMaxPrimitiveIdent + 1) NextObjIdent = 1;
  if (NextGroupIdent < kFirstGroupIdent || NextGroupIdent > kMaxGroupCounter) NextGroupIdent = kFirstGroupIdent;
  ReadViewItems(stream);
  RepairGroupMembership();
  DeleteEmptyGroups();
  DeleteInvalidLines();
  SetUnmodified();
}

void CDrawingContainer::ReadViewItems(TStream* stream) {
  const int version = GetFileVersion();
  std::unordered_set<std::int32_t> seen;
  const auto p = stream->ReadValue<std::int32_t>();
  CheckCount(p, stream, kMinItemBytes);
  std::vector<std::pair<std::int32_t, CGraphic*>> renumbered;
  for (int i = 0; i < p; ++i) {
    std::unique_ptr<CGraphic> item = ReadComponentAs<CGraphic>(*stream);
    item->SetParent(this);
    try {
      item->LoadFromStream(stream);
    } catch (const EReadError& e) {
      // The user is told which line of which view the file could not give.
      const int view = FParent != nullptr ? FParent->IndexOfContainer(this) : -1;
      AnsiString where = "line " + std::to_string(item->GetIdent());
      if (view >= 0 && view < 6) where += " of the " + ViewName(static_cast<std::uint8_t>(view)) + " view";
      throw EReadError(e.Message() + " (" + where + ")");
    }
    item->UndoTracked = true;
    const std::int32_t ident = item->GetIdent();
    if (ident < 0 || ident > NextObjIdent || ident > kMaxPrimitiveIdent || seen.count(ident) != 0)
      item->SetIdent(NextObjIdent++);
    // An ident equal to the counter would be handed out again to the next new item.
    if (item->GetIdent() >= NextObjIdent) NextObjIdent = item->GetIdent() + 1;
    seen.insert(item->GetIdent());
    GraphObjList->Add(item.release());
  }
  const auto g = stream->ReadValue<std::int32_t>();
  CheckCount(g, stream, kMinItemBytes);
  std::vector<CGroup*> groups;
  for (int i = 0; i < g; ++i) {
    std::unique_ptr<CGroup> group = ReadComponentAs<CGroup>(*stream);
    group->SetParent(this);
    group->UndoTracked = true;
    group->InGroup = false;
    group->Group = nullptr;
    group->BeingLoaded = true;
    std::int32_t ident = group->GetIdent();
    if (ident < 0 || ident > NextGroupIdent) {
      ident = NextGroupIdent++;
    } else if (version < 24) {
      ident += kOldGroupIdentShift;
    }
    if (ident <= kSelectionGroupIdent || seen.count(ident) != 0) ident = NextGroupIdent++;
    if (ident >= NextGroupIdent) NextGroupIdent = ident + 1;
    group->SetIdent(ident);
    seen.insert(ident);
    groups.push_back(group.get());
    GroupObjList->Add(group.release());
  }
  // The members are found through the lists' ident order.
  try {
    for (CGroup* group : groups) group->LoadFromStream(stream);
  } catch (...) {
    for (CGroup* group : groups) group->BeingLoaded = false;
    throw;
  }
  for (CGroup* group : groups) group->BeingLoaded = false;
}

CDrawingContainer* CDrawingContainer::CreateCopy() {
  std::unique_ptr<CDrawingContainer> copy;
  try {
    TMemoryStream stream;
    SaveViewToStream(&stream, false);
    stream.SetPosition(0);
    copy = std::make_unique<CDrawingContainer>(Owner);
    copy->LoadViewFromStream(&stream, FParent);
  } catch (const std::exception&) {
    return nullptr;
  }
  return copy.release();
}

// ---------------------------------------------------------------- selection and order

std::unique_ptr<TSaveSelectObjects> CDrawingContainer::SaveSelectObjects() {
  auto saved = std::make_unique<TSaveSelectObjects>();
  saved->Generation = IdentGeneration;
  const int n = ftmpGroup->GetItemsCount();
  for (int i = 0; i < n; ++i) saved->Idents.push_back(ftmpGroup->GetItem(i)->GetIdent());
  return saved;
}

void CDrawingContainer::RestoreSelectObjects(const TSaveSelectObjects* saved) {
  if (saved == nullptr) return;
  ftmpGroup->Clear();
  for (std::int32_t ident : saved->Idents) {
    // Idents saved before a renumbering follow it.
    for (std::uint32_t gen = saved->Generation; gen < IdentGeneration && gen < RenumberMaps.size(); ++gen) {
      for (const auto& pair : RenumberMaps[gen])
        if (pair.first == ident) {
          ident = pair.second;
          break;
        }
    }
    if (CGraphic* p = FindObjByIdent(ident)) ftmpGroup->InsertObj(p, -1);
  }
}

void CDrawingContainer::SelectItem(CDrawingPrim* item) {
  if (item == nullptr || item->GetParent() != this) DRAWING_CHECK_FAILED("_Region->Parent == this");
  if (auto* g = dynamic_cast<CGroup*>(item)) ftmpGroup->InsertGroup(g, -1);
  else if (auto* p = dynamic_cast<CGraphic*>(item)) ftmpGroup->InsertObj(p, -1);
}

void CDrawingContainer::ClearSelection() {
  ftmpGroup->Clear();
  HighlightList.SetCount(0);
}

bool CDrawingContainer::GetOutermostSelectable(CDrawingPrim*& item) {
  for (int guard = 0; guard < 1000000; ++guard) {
    if (item == nullptr) return true;
    if (item == ftmpGroup.get()) {
      CDrawingPrim* next = nullptr;
      if (ftmpGroup->GetObjCount() == 1 && ftmpGroup->GetGroupCount() == 0) next = ftmpGroup->GetObj(0);
      else if (ftmpGroup->GetObjCount() == 0 && ftmpGroup->GetGroupCount() == 1) next = ftmpGroup->GetSubGroup(0);
      if (next == nullptr) return false;
      CDrawingPrim* candidate = next;
      if (!GetOutermostSelectable(candidate)) {
        item = ftmpGroup.get();
        return false;
      }
      item = candidate;
      return true;
    }
    CDrawingPrim* parent = item->GetGroup();
    if (parent == nullptr || parent == ftmpGroup.get()) return true;
    item = parent;
  }
  return false;
}

void CDrawingContainer::SendToBack(CGroup* group) {
  if (group == nullptr || group->IsEmpty()) return;
  const int n = group->GetItemsCount();
  for (int i = 0; i < n; ++i) RestackItem(static_cast<CGraphic*>(group->GetItem(i)), false);
}

void CDrawingContainer::BringToFront(CGroup* group) {
  if (group == nullptr || group->IsEmpty()) return;
  const int n = group->GetItemsCount();
  for (int i = 0; i < n; ++i) RestackItem(static_cast<CGraphic*>(group->GetItem(i)), true);
}

void CDrawingContainer::SendItemToBack(CGraphic* item) { RestackItem(item, false); }

void CDrawingContainer::RestackItem(CGraphic* item, bool toFront) {
  const int at = GraphObjList->IndexOf(item);
  if (at < 0) return;  // not a primitive of this view: nothing to restack
  GraphObjList->Delete(at);
  if (toFront) GraphObjList->Add(item);
  else GraphObjList->Insert(0, item);
}

int CDrawingContainer::CountVisibleObjects() { return GraphObjList->GetVisibleCount(); }

int CDrawingContainer::CountVisibleGroups() { return GroupObjList->GetVisibleCount(); }

std::uint64_t CDrawingContainer::GetUndoStateId() {
  return UndoList->GetCount() == 0 ? EmptyStateId : UndoList->Last()->StateId;
}

bool CDrawingContainer::IsModified() {
  return UndoList->GetCount() != SavedUndoCount || CountVisibleObjects() != SavedObjCount ||
         CountVisibleGroups() != SavedGroupCount || GetUndoStateId() != SavedStateId;
}

void CDrawingContainer::SetUnmodified() {
  SavedUndoCount = UndoList->GetCount();
  SavedObjCount = CountVisibleObjects();
  SavedGroupCount = CountVisibleGroups();
  SavedStateId = GetUndoStateId();
}

void CDrawingContainer::DissolveSingleItemGroups() {
  for (int i = GroupObjList->GetCount() - 1; i >= 0; --i) {
    if (i >= GroupObjList->GetCount()) continue;
    CGroup* g = (*GroupObjList)[i];
    if (g->GetItemsCount() != 1) continue;
    CDrawingPrim* only = g->GetItem(0);
    CGroup* parent = g->GetParentGroup();
    // The groups nested in g hold nothing but the path to its one primitive (or nothing at all):
    // they go with g, whichever of them was made first, so that no empty group is left behind.
    std::vector<CGroup*> nested;
    for (int k = 0; k < g->GetNestedGroupCount(); ++k) nested.push_back(g->GetNestedGroup(k));
    g->Clear();
    if (auto* holder = dynamic_cast<CGroup*>(only->GetGroup())) holder->RemoveObj(static_cast<CGraphic*>(only), false);
    if (parent != nullptr) parent->Insert(only, -1);
    for (auto it = nested.rbegin(); it != nested.rend(); ++it) DeleteItem(*it);
    DeleteItem(g);
  }
}

CKeepIdentCounters::CKeepIdentCounters(CDrawingContainer* view) : View(view) {
  if (View == nullptr) return;
  NextObj = View->NextObjIdent;
  NextGroup = View->NextGroupIdent;
}

CKeepIdentCounters::~CKeepIdentCounters() {
  if (View == nullptr || (View->NextObjIdent == NextObj && View->NextGroupIdent == NextGroup)) return;
  // Never below what was handed out before, nor below an ident still in the view or in its
  // undo history (an item there may come back).
  std::int32_t obj = NextObj, group = NextGroup;
  auto keep = [&obj, &group](std::int32_t ident) {
    if (ident >= kFirstGroupIdent) group = std::max(group, ident + 1);
    else if (ident >= 0 && ident <= kMaxPrimitiveIdent) obj = std::max(obj, ident + 1);
  };
  // The highest idents of either range in the view, from the lists' ident order.
  for (const CViewItemIndex* index : {&View->GraphObjList->GetIndex(), &View->GroupObjList->GetIndex()}) {
    const std::int32_t line = index->HighestIdentIn(0, kMaxPrimitiveIdent);
    if (line >= 0) keep(line);
    const std::int32_t group = index->HighestIdentIn(kFirstGroupIdent, INT32_MAX);
    if (group >= kFirstGroupIdent) keep(group);
  }
  for (TUndoStuctTypeList* list : {View->UndoList.get(), View->PendingList.get(), View->RedoList.get()})
    if (list != nullptr)
      for (UndoStuctType* e : *list)
        if (e != nullptr) keep(e->EntryIdent);
  View->NextObjIdent = std::min(View->NextObjIdent, obj);
  View->NextGroupIdent = std::min(View->NextGroupIdent, group);
}

void CDrawingContainer::RememberSubGroups(CGroup* group) {
  SubGroupIdents.clear();
  if (group == nullptr) return;
  const int n = group->GetNestedGroupCount();
  for (int i = 0; i < n; ++i) {
    CGroup* sub = group->GetNestedGroup(i);
    if (sub->GetParentGroup() == group) SubGroupIdents.push_back(sub->GetIdent());
  }
}

void CDrawingContainer::MarkAllChanged() {
  for (int i = GraphObjList->GetCount() - 1; i >= 0; --i) (*GraphObjList)[i]->MarkChanged();
  for (int i = GroupObjList->GetCount() - 1; i >= 0; --i) (*GroupObjList)[i]->MarkChanged();
}

void CDrawingContainer::NotifyChangeNow() {
  ChangeTimer->SetEnabled(false);
  if (NotifyAllowed && OnChange) OnChange(this);
}

void CDrawingContainer::DeferredNotify() {
  ChangeTimer->SetEnabled(false);
  if (NotifyAllowed && OnChange) OnChange(this);
}
