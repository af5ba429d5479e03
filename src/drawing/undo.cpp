// The undo history of a view: recording, modification brackets and replay.
#include <cstring>

#include "drawing/drawing_container.h"
#include "drawing/drawing_text.h"
#include "drawing/straight.h"

namespace {

// Markers and selection-wide entries belong to no single item and pass -1 as ident.
std::unique_ptr<UndoStuctType> MakeEntry(std::uint8_t kind, std::int32_t ident) {
  auto e = std::make_unique<UndoStuctType>();
  e->EntryKind = kind;
  e->EntryIdent = ident;
  return e;
}

// Switching off and on again starts the interval from zero, so a run of quick recordings keeps
// pushing the timer's next firing back.
void RestartTimer(TViewTimer& timer) {
  timer.SetEnabled(false);
  timer.SetEnabled(true);
}

// Six doubles, 48 bytes. The ukStraightEnds case of the replay reads them back by position, so the
// order here and the indices v[0] to v[5] there must change together.
void WriteStraightEnds(const CStraight& line, TStream& s) {
  for (const double v : {line.PositionX.Get(), line.PositionY.Get(), line.DeltaX.Get(), line.DeltaY.Get(),
                         line.CentreOffsetX, line.CentreOffsetY})
    s.WriteValue<double>(v);
}

bool SameBytes(TStream& a, TMemoryStream& b) {
  // Snapshots of different length are different states (a shorter record is never the same
  // item as a longer one).
  if (a.GetSize() != b.GetSize()) return false;
  // Only a CTinyMemoryStream can be compared; another stream type counts as different, which makes
  // UndoEndModify keep the entry. The size test comes before memcmp so that two empty snapshots
  // are equal without their buffers being read.
  const auto* tiny = dynamic_cast<CTinyMemoryStream*>(&a);
  if (tiny != nullptr) return b.GetSize() == 0 || std::memcmp(tiny->Data, b.Memory(), tiny->Size) == 0;
  return false;
}

}  // namespace

// Takes ownership of the entry. Transaction and join markers change nothing in the drawing, so
// they carry the current state id; every other entry stands for a new state and gets a fresh id.
void CDrawingContainer::AppendToUndoList(UndoStuctType* entry) {
  if (entry->EntryKind == ukTransaction || entry->EntryKind == ukJoin) entry->StateId = GetUndoStateId();
  else entry->StateId = NewUndoStateId();
  UndoList->Add(entry);
}

void CDrawingContainer::StartUndoTransaction() {
  if (!RecordingOn()) return;
  RedoList->RemoveDuplicates();
  RedoList->Clear();
  AppendToUndoList(MakeEntry(ukTransaction, -1).release());
}

// Cuts the history back to its first count entries after a command failed. With count 5 and 6
// entries there is only one entry to drop, normally the start marker, and it is deleted without an
// undo. With 8 entries the command has recorded changes, so Undo reverts them first and the loop
// deletes whatever is still above 5. A negative count or a shorter list changes nothing.
void CDrawingContainer::RollBackUndoTo(int count) {
  if (count < 0 || UndoList->GetCount() <= count) return;
  if (UndoList->GetCount() > count + 1) {
    Undo();
    // What the failed command did is not to be done again.
    RedoList->RemoveDuplicates();
    RedoList->Clear();
  }
  while (UndoList->GetCount() > count) {
    UndoStuctType* last = UndoList->Last();
    UndoList->Remove(last);
    delete last;
  }
}

void CDrawingContainer::AddUndoEntryForObj(CGraphic* item, TUndoStuctTypeList* list, std::uint8_t kind) {
  AddUndoEntryForItem(item, list, kind);
}

void CDrawingContainer::AddUndoEntryForGroup(CGroup* group, TUndoStuctTypeList* list, std::uint8_t kind) {
  AddUndoEntryForItem(group, list, kind);
}

// Builds the entry for one item and hands it to the list. Modified, deleted and pending entries
// copy the item's full state as it is now, so the call has to come before the change or the
// deletion. An added entry needs only the ident, because undoing it means deleting the item. A
// null item or another kind adds nothing.
void CDrawingContainer::AddUndoEntryForItem(CDrawingPrim* item, TUndoStuctTypeList* list, std::uint8_t kind) {
  if (item == nullptr) return;
  std::unique_ptr<UndoStuctType> e;
  switch (kind) {
    case ukModified:
    case ukDeleted:
    case ukPending:
      if (kind == ukModified) SetUndoTracked(item, true);
      e = MakeEntry(kind, item->GetIdent());
      e->EntrySnapshot = std::make_unique<CTinyMemoryStream>();
      WriteItemState(item, e->EntrySnapshot.get());
      RestartTimer(*ChangeTimer);
      break;
    case ukAdded:
      e = MakeEntry(kind, item->GetIdent());
      SetUndoTracked(item, true);
      RestartTimer(*ChangeTimer);
      break;
    case ukLeftGroup: {
      CDrawingPrim* parent = item->GetGroup();
      // Being in the selection group is not membership worth recording, so such an item gets no
      // entry, just like one without a group.
      if (parent == nullptr || parent->GetIdent() == kSelectionGroupIdent) return;
      e = MakeEntry(kind, item->GetIdent());
      e->EntrySnapshot = std::make_unique<CTinyMemoryStream>();
      e->EntrySnapshot->WriteValue<std::int32_t>(parent->GetIdent());
      break;
    }
    default:
      return;
  }
  // Only the undo list hands out state ids at this point. Pending entries get theirs when
  // UndoEndModify moves them over, inverse entries at the end of the replay pass.
  if (list == UndoList.get()) AppendToUndoList(e.release());
  else list->Add(e.release());
}

// Looks only at the first n entries, those present before the current UndoBeginModify call added
// its own. An item that already has a snapshot keeps the older one, which holds the state before
// the outermost change.
bool CDrawingContainer::IsPendingSnapshot(std::int32_t ident, int n) {
  for (int i = 0; i < n && i < PendingList->GetCount(); ++i)
    if ((*PendingList)[i]->EntryIdent == ident) return true;
  return false;
}

// While a modification bracket has pending entries, the addition goes to the pending list and
// starts no transaction; UndoEndModify later moves it into the undo list in its place among the
// others.
void CDrawingContainer::UndoRecordObjAdded(CGraphic* item, bool newTransaction) {
  if (!RecordingOn() || item == nullptr) return;
  RedoList->Clear();
  const bool pending = PendingList->GetCount() > 0;
  if (!pending && newTransaction) StartUndoTransaction();
  AddUndoEntryForObj(item, pending ? PendingList.get() : UndoList.get(), ukAdded);
}

void CDrawingContainer::UndoRecordGroupAdded(CGroup* group, bool newTransaction) {
  if (!RecordingOn() || group == nullptr) return;
  RedoList->Clear();
  const bool pending = PendingList->GetCount() > 0;
  if (!pending && newTransaction) StartUndoTransaction();
  AddUndoEntryForGroup(group, pending ? PendingList.get() : UndoList.get(), ukAdded);
}

void CDrawingContainer::UndoRecordItemAdded(CDrawingPrim* item) {
  if (auto* g = dynamic_cast<CGroup*>(item)) UndoRecordGroupAdded(g, false);
  else if (auto* p = dynamic_cast<CGraphic*>(item)) UndoRecordObjAdded(p, false);
}

// Has to run before the item is changed, since the snapshot is taken here. Inside an open bracket
// the entry waits in the pending list and is dropped at the end if the item's state turns out the
// same.
void CDrawingContainer::UndoRecordModified(CDrawingPrim* item, bool newTransaction) {
  if (!RecordingOn() || item == nullptr) return;
  RedoList->Clear();
  const bool pending = PendingList->GetCount() > 0;
  if (!pending && newTransaction) StartUndoTransaction();
  AddUndoEntryForItem(item, pending ? PendingList.get() : UndoList.get(), ukModified);
}

// A small record for dragging line ends: six numbers instead of the full item state. It starts no
// transaction, so the entry belongs to the one begun last, and it must be made before the ends
// move.
void CDrawingContainer::UndoRecordStraightEnds(CStraight* line) {
  if (!RecordingOn() || line == nullptr) return;
  if (PendingList->GetCount() > 0) {
    // UndoEndModify throws away pending entries of the kind ukStraightEnds, so within a bracket
    // the full state is recorded instead.
    UndoRecordModified(line, false);
    return;
  }
  RedoList->Clear();
  SetUndoTracked(line, true);
  auto e = MakeEntry(ukStraightEnds, line->GetIdent());
  e->EntrySnapshot = std::make_unique<CTinyMemoryStream>();
  WriteStraightEnds(*line, *e->EntrySnapshot);
  AppendToUndoList(e.release());
  RestartTimer(*ChangeTimer);
}

// Must run while the item still exists, because its state is copied. Nothing is recorded during a
// bracket: UndoEndModify notices that the ident is gone and turns the pending snapshot into a
// deletion.
void CDrawingContainer::UndoRecordObjDeleted(CGraphic* item, bool newTransaction) {
  if (!RecordingOn() || SuppressDeleteRecording || PendingList->GetCount() > 0 || item == nullptr) return;
  RedoList->Clear();
  if (newTransaction) StartUndoTransaction();
  AddUndoEntryForObj(item, UndoList.get(), ukDeleted);
}

void CDrawingContainer::UndoRecordGroupDeleted(CGroup* group, bool newTransaction) {
  if (!RecordingOn() || SuppressDeleteRecording || PendingList->GetCount() > 0 || group == nullptr) return;
  RedoList->Clear();
  if (newTransaction) StartUndoTransaction();
  AddUndoEntryForGroup(group, UndoList.get(), ukDeleted);
}

// Stores the selection group followed by the numbers of the transform, not the state of the items;
// the replay applies the opposite transform to the same selection. The numbers have to stay at the
// end of the stream, since the replay steps back from there to overwrite them. An empty selection
// or an open bracket records nothing.
void CDrawingContainer::RecordSelectionTransform(std::uint8_t kind, bool newTransaction,
                                                 const std::function<void(TStream&)>& writeValues) {
  if (!RecordingOn() || PendingList->GetCount() > 0 || ftmpGroup->IsEmpty()) return;
  if (newTransaction) StartUndoTransaction();
  RedoList->Clear();
  auto e = MakeEntry(kind, -1);
  e->EntrySnapshot = std::make_unique<CTinyMemoryStream>();
  ftmpGroup->SaveToStream(e->EntrySnapshot.get());
  writeValues(*e->EntrySnapshot);
  AppendToUndoList(e.release());
  NotifyChangeNow();
}

void CDrawingContainer::UndoRecordMove(bool newTransaction, double dx, double dy) {
  RecordSelectionTransform(ukMoved, newTransaction, [&](TStream& s) {
    s.WriteValue<double>(dx);
    s.WriteValue<double>(dy);
  });
}

void CDrawingContainer::UndoRecordRotate(bool newTransaction, double angle, double cx, double cy) {
  RecordSelectionTransform(ukRotated, newTransaction, [&](TStream& s) {
    s.WriteValue<double>(angle);
    s.WriteValue<double>(cx);
    s.WriteValue<double>(cy);
  });
}

// The values take 25 bytes, three doubles and the mode byte; the replay seeks back by exactly that
// much, so a field added here changes the offset there.
void CDrawingContainer::UndoRecordScale(std::uint8_t mode, bool newTransaction, double factor, double cx,
                                        double cy) {
  RecordSelectionTransform(ukScaled, newTransaction, [&](TStream& s) {
    s.WriteValue<double>(factor);
    s.WriteValue<double>(cx);
    s.WriteValue<double>(cy);
    s.WriteValue<std::uint8_t>(mode);
  });
}

// The entry names no group: the replay takes the item out of whichever group holds it at that
// time. A null item fails both casts and is ignored.
void CDrawingContainer::UndoRecordGroupMembership(CDrawingPrim* item, bool newTransaction) {
  if (!RecordingOn() || PendingList->GetCount() > 0) return;
  if (dynamic_cast<CGraphic*>(item) == nullptr && dynamic_cast<CGroup*>(item) == nullptr) return;
  if (newTransaction) StartUndoTransaction();
  RedoList->Clear();
  AppendToUndoList(MakeEntry(ukJoinedGroup, item->GetIdent()).release());
  RestartTimer(*ChangeTimer);
}

// The group is passed in, so the entry can be made after the item has left it. Unlike the
// ukLeftGroup case of AddUndoEntryForItem, this accepts the selection group too.
void CDrawingContainer::UndoRecordGroupLeft(CDrawingPrim* item, CGroup* group, bool newTransaction) {
  if (!RecordingOn() || PendingList->GetCount() > 0 || group == nullptr) return;
  if (dynamic_cast<CGraphic*>(item) == nullptr && dynamic_cast<CGroup*>(item) == nullptr) return;
  if (newTransaction) StartUndoTransaction();
  RedoList->Clear();
  auto e = MakeEntry(ukLeftGroup, item->GetIdent());
  e->EntrySnapshot = std::make_unique<CTinyMemoryStream>();
  e->EntrySnapshot->WriteValue<std::int32_t>(group->GetIdent());
  AppendToUndoList(e.release());
  RestartTimer(*ChangeTimer);
}

// The marker has to be appended after one transaction and before the start of the next. When the
// replay finishes the later transaction and finds the marker on top, it goes on with the earlier
// one.
void CDrawingContainer::UndoJoinWithPrevious() {
  if (!RecordingOn()) return;
  AppendToUndoList(MakeEntry(ukJoin, -1).release());
}

// Makes one undo step of the transactions recorded from position on. With position 0, the list T A
// T B T C becomes T A J T B J T C. The loop runs backwards so that an insertion does not shift the
// indices still to be visited, and it stops at position + 2 so that the first transaction is not
// tied to what came before it.
void CDrawingContainer::UndoJoinTransactionsSince(int position) {
  for (int i = UndoList->GetCount() - 1; i >= position + 2; --i) {
    if (i < 1) break;
    if ((*UndoList)[i]->EntryKind == ukTransaction && (*UndoList)[i - 1]->EntryKind != ukJoin) {
      auto e = MakeEntry(ukJoin, -1);
      // The marker sits between two states and takes the id of the entry below it, as it would
      // have if appended at that time.
      e->StateId = (*UndoList)[i - 1]->StateId;
      UndoList->Insert(i, e.release());
    }
  }
}

// Opens a modification bracket by copying the present state of the items that may change. With
// both arguments null that is every group and primitive of the view; otherwise it is the item, the
// group, or both, with sub-groups reached by recursion. Calling it again for something already
// pending keeps the first snapshot.
void CDrawingContainer::UndoBeginModify(CGroup* group, CDrawingPrim* item) {
  NotifyAllowed = false;
  if (!RecordingOn()) return;
  const int n = PendingList->GetCount();
  if (group == nullptr && item == nullptr) {
    for (CGroup* g : *GroupObjList)
      if (!IsPendingSnapshot(g->GetIdent(), n)) AddUndoEntryForGroup(g, PendingList.get(), ukPending);
    for (CGraphic* p : *GraphObjList)
      if (!IsPendingSnapshot(p->GetIdent(), n)) AddUndoEntryForObj(p, PendingList.get(), ukPending);
    return;
  }
  if (item != nullptr && !IsPendingSnapshot(item->GetIdent(), n))
    AddUndoEntryForItem(item, PendingList.get(), ukPending);
  if (group != nullptr && !group->IsEmpty() && !IsPendingSnapshot(group->GetIdent(), n)) {
    AddUndoEntryForGroup(group, PendingList.get(), ukPending);
    for (CGroup* sub : group->GroupGr) UndoBeginModify(sub, nullptr);
    // Members are added without a check of their own; a repeated call for the same group already
    // ends at the test of the group's ident above.
    for (CGraphic* p : group->GroupObj) AddUndoEntryForObj(p, PendingList.get(), ukPending);
  }
}

// Closes the bracket by comparing each pending snapshot with the item as it is now. Changed items
// become ukModified, vanished ones ukDeleted, both with the old snapshot, and unchanged ones are
// dropped unless force is set. Additions made meanwhile move over as they are.
void CDrawingContainer::UndoEndModify(bool force, bool newTransaction) {
  if (!RecordingOn() || PendingList->GetCount() == 0) return;
  int next = 0;
  try {
    UndoStuctType* start = nullptr;
    if (newTransaction) {
      // The marker goes in before it is known whether anything changed, because it must lie below
      // its entries; it is taken out again if none follows.
      start = MakeEntry(ukTransaction, -1).release();
      AppendToUndoList(start);
    }
    int moved = 0;
    for (; next < PendingList->GetCount(); ++next) {
      UndoStuctType* e = (*PendingList)[next];
      (*PendingList).SetItem(next, nullptr);
      if (e->EntryKind == ukAdded) {
        AppendToUndoList(e);
        ++moved;
        continue;
      }
      if (e->EntryKind != ukPending && e->EntryKind != ukModified && e->EntryKind != ukDeleted) {
        delete e;
        continue;
      }
      CDrawingPrim* item = FindItemByIdent(e->EntryIdent);
      // The item was deleted during the bracket, and its snapshot from the start is what an undo
      // needs to rebuild it.
      if (item == nullptr) {
        e->EntryKind = ukDeleted;
        AppendToUndoList(e);
        ++moved;
        continue;
      }
      TMemoryStream now;
      WriteItemState(item, &now);
      if (!force && e->EntrySnapshot && SameBytes(*e->EntrySnapshot, now)) {
        delete e;
        continue;
      }
      e->EntryKind = ukModified;
      AppendToUndoList(e);
      SetUndoTracked(item, true);
      ++moved;
    }
    if (moved > 0) {
      RedoList->Clear();
    } else if (start != nullptr) {
      const int i = UndoList->IndexOf(start);
      if (i >= 0) UndoList->Delete(i);
      delete start;
    }
  } catch (...) {
    // Slots up to and including the current one are already null, so only entries not yet taken
    // are deleted here.
    for (int i = next; i < PendingList->GetCount(); ++i) delete (*PendingList)[i];
    PendingList->SetCount(0);
    NotifyAllowed = true;
    NotifyChangeNow();
    throw;
  }
  PendingList->SetCount(0);
  NotifyAllowed = true;
  NotifyChangeNow();
}

void CDrawingContainer::ClearUndo() {
  if (!UndoList) return;
  // A view whose drawing matched its saved state still does after the history goes.
  const bool wasUnmodified = GetUndoStateId() == SavedStateId;
  UndoList->Clear();
  if (PendingList) {
    for (UndoStuctType* e : *PendingList) delete e;
    PendingList->SetCount(0);
  }
  RedoList->Clear();
  SavedUndoCount = 0;
  // A drawing that was modified keeps its old SavedStateId, which the new id does not match, so
  // losing the history does not make it look saved.
  EmptyStateId = NewUndoStateId();
  if (wasUnmodified) SavedStateId = EmptyStateId;
}

// ---------------------------------------------------------------- replay

namespace {

// A snapshot to be loaded into an existing item once the whole transaction has been walked. The
// stream already stands behind its component part, at the record; the item is not owned.
struct ReloadItem {
  std::unique_ptr<CTinyMemoryStream> Snapshot;
  CDrawingPrim* Item = nullptr;
};

}  // namespace

// Takes the last transaction off source, reverses it and puts its inverse on target, so the same
// code serves undo and redo. Entries are walked from newest to oldest. State reloads, regrouping
// and deletions are only collected during the walk and carried out after it, so that each inverse
// entry sees the item as it was before them.
void CDrawingContainer::ReplayUndoTransaction(TUndoStuctTypeList* source, TUndoStuctTypeList* target) {
  if (!RecordingOn() || source->GetCount() == 0) return;
  NotifyAllowed = false;
  std::unique_ptr<TSaveSelectObjects> selection = SaveSelectObjects();
  // Entries for moves, rotations and scalings load their own selection into this group, so the
  // user's selection is set aside and brought back by finish.
  ftmpGroup->Clear();
  std::vector<CDrawingPrim*> reselect;

  auto finish = [&] {
    NotifyAllowed = true;
    NotifyChangeNow();
    RestoreSelectObjects(selection.get());
    // Items that come back in place of selected items the step took away (a conversion, a
    // division) are selected again, as they were before the step.
    bool selectedItemGone = false;
    for (std::int32_t ident : selection->Idents) selectedItemGone = selectedItemGone || FindObjByIdent(ident) == nullptr;
    if (ftmpGroup->IsEmpty() || selectedItemGone) {
      for (CDrawingPrim* item : reselect) {
        // With joined transactions, an item brought back in one pass may be gone after a later
        // one.
        if (!Contains(item)) continue;
        if (auto* g = dynamic_cast<CGroup*>(item)) ftmpGroup->InsertGroup(g, -1);
        else if (auto* p = dynamic_cast<CGraphic*>(item)) ftmpGroup->InsertObj(p, -1);
      }
    }
  };

  try {
    for (;;) {
      TUndoStuctTypeList inverse(true);
      std::vector<ReloadItem> reloadPrims, reloadGroups;
      std::vector<std::pair<CGroup*, CDrawingPrim*>> rejoin;
      std::vector<CDrawingPrim*> toDelete;
      // Read before the entries go and given to the whole inverse. If T, A and B carry ids 1, 2
      // and 3, the inverse carries 3, and so does the transaction once it is replayed back: the
      // drawing returns to state 3 under its old id.
      const std::uint64_t stateId = source->Last()->StateId;

      for (int i = source->GetCount() - 1;; --i) {
        // The bottom was reached without a start marker; the inverse gets one all the same, since
        // the code below expects it as its last entry.
        if (i < 0) {
          inverse.Add(MakeEntry(ukTransaction, -1).release());
          break;
        }
        UndoStuctType* e = (*source)[i];
        if (e->EntryKind == ukTransaction) {
          // Adjacent markers are empty transactions. They collapse into one, so that a step does
          // not end without changing anything.
          while (i > 0 && (*source)[i - 1]->EntryKind == ukTransaction) {
            source->Delete(i);
            delete e;
            --i;
            e = (*source)[i];
          }
          inverse.Add(MakeEntry(ukTransaction, -1).release());
          source->Delete(i);
          delete e;
          break;
        }
        std::unique_ptr<UndoStuctType> entry(e);
        source->Delete(i);
        const std::int32_t ident = entry->EntryIdent;
        switch (entry->EntryKind) {
          case ukModified: {
            CDrawingPrim* item = FindItemByIdent(ident);
            if (item != nullptr && entry->EntrySnapshot) {
              AddUndoEntryForItem(item, &inverse, ukModified);
              entry->EntrySnapshot->SetPosition(0);
              // Skip the component stream: the record follows it.
              ReadComponent(*entry->EntrySnapshot);
              ReloadItem r{std::move(entry->EntrySnapshot), item};
              if (ident < 999901) reloadPrims.push_back(std::move(r));
              else reloadGroups.push_back(std::move(r));
            }
            break;
          }
          case ukAdded: {
            if (ident == kSelectionGroupIdent) break;
            CDrawingPrim* item = ident > kMaxPrimitiveIdent ? static_cast<CDrawingPrim*>(FindGroupByIdent(ident))
                                                            : static_cast<CDrawingPrim*>(FindObjByIdent(ident));
            if (item == nullptr) break;
            // The inverse is itself replayed backwards: the deletion comes first and rebuilds the
            // item, then the group entry can find it by ident and put it back. Swapping these two
            // lines would lose the membership.
            AddUndoEntryForItem(item, &inverse, ukLeftGroup);
            AddUndoEntryForItem(item, &inverse, ukDeleted);
            // Untracked, so that the deletion after the walk is not recorded as a new command.
            SetUndoTracked(item, false);
            toDelete.push_back(item);
            std::erase(reselect, item);
            break;
          }
          case ukDeleted: {
            if (!entry->EntrySnapshot) break;
            entry->EntrySnapshot->SetPosition(0);
            if (ident > kMaxPrimitiveIdent) {
              std::unique_ptr<CGroup> group = ReadComponentAs<CGroup>(*entry->EntrySnapshot);
              group->SetParent(this);
              group->UndoTracked = true;
              // The group joins the view without members or parent. Its record is loaded after the
              // walk, when the primitives of this transaction are back.
              group->GroupObj.SetCount(0);
              group->GroupGr.SetCount(0);
              group->InGroup = false;
              group->Group = nullptr;
              CGroup* raw = group.release();
              GroupObjList->Add(raw);
              reloadGroups.push_back(ReloadItem{std::move(entry->EntrySnapshot), raw});
              reselect.push_back(raw);
              // This can be done before the record is loaded, because an added entry keeps only
              // the ident.
              AddUndoEntryForGroup(raw, &inverse, ukAdded);
            } else {
              std::unique_ptr<CGraphic> item = ReadComponentAs<CGraphic>(*entry->EntrySnapshot);
              item->SetParent(this);
              item->UndoTracked = true;
              item->LoadFromStream(entry->EntrySnapshot.get());
              CGraphic* raw = item.release();
              GraphObjList->Add(raw);
              reselect.push_back(raw);
              AddUndoEntryForObj(raw, &inverse, ukAdded);
            }
            break;
          }
          case ukMoved:
          case ukRotated:
          case ukScaled: {
            if (!entry->EntrySnapshot) break;
            TStream& s = *entry->EntrySnapshot;
            s.SetPosition(0);
            ftmpGroup->Clear();
            ftmpGroup->LoadFromStream(&s);
            if (entry->EntryKind == ukMoved) {
              const double dx = s.ReadValue<double>(), dy = s.ReadValue<double>();
              ftmpGroup->Move(-dx, -dy);
              // The stream is reused for the inverse with its numbers overwritten in place. A move
              // by (3, 4) is undone as (-3, -4), and those values are stored; replaying them
              // negates them again.
              s.Seek(-16, soFromCurrent);
              s.WriteValue<double>(-dx);
              s.WriteValue<double>(-dy);
            } else if (entry->EntryKind == ukRotated) {
              const double a = s.ReadValue<double>(), cx = s.ReadValue<double>(), cy = s.ReadValue<double>();
              ftmpGroup->Rotate(cx, cy, -a);
              // Back over angle and centre, but only the angle is rewritten, as the centre is the
              // same in both directions.
              s.Seek(-24, soFromCurrent);
              s.WriteValue<double>(-a);
            } else {
              const double k = s.ReadValue<double>(), cx = s.ReadValue<double>(), cy = s.ReadValue<double>();
              const auto mode = s.ReadValue<std::uint8_t>();
              ftmpGroup->Scale(mode, cx, cy, 1.0 / k);
              ftmpGroup->UpdateCentre();
              // Three doubles and the mode byte. Only the factor changes: 2 becomes 0.5, and the
              // next replay turns that into 2 again.
              s.Seek(-25, soFromCurrent);
              s.WriteValue<double>(1.0 / k);
            }
            auto inv = MakeEntry(entry->EntryKind, -1);
            inv->EntrySnapshot = std::move(entry->EntrySnapshot);
            inverse.Add(inv.release());
            break;
          }
          case ukStraightEnds: {
            auto* line = dynamic_cast<CStraight*>(FindObjByIdent(ident));
            if (line == nullptr || !entry->EntrySnapshot) break;
            TStream& s = *entry->EntrySnapshot;
            s.SetPosition(0);
            double v[6];
            for (double& value : v) value = s.ReadValue<double>();
            // The inverse keeps the ends as they are now.
            s.SetPosition(0);
            WriteStraightEnds(*line, s);
            line->PositionX = v[0];
            line->PositionY = v[1];
            line->DeltaX = v[2];
            line->DeltaY = v[3];
            line->CentreOffsetX = v[4];
            line->CentreOffsetY = v[5];
            line->ResetCaches();
            SetUndoTracked(line, true);
            auto inv = MakeEntry(ukStraightEnds, ident);
            inv->EntrySnapshot = std::move(entry->EntrySnapshot);
            inverse.Add(inv.release());
            break;
          }
          case ukJoinedGroup: {
            CDrawingPrim* item = ident > kMaxPrimitiveIdent ? static_cast<CDrawingPrim*>(FindGroupByIdent(ident))
                                                            : static_cast<CDrawingPrim*>(FindObjByIdent(ident));
            auto* parent = item != nullptr ? dynamic_cast<CGroup*>(item->GetGroup()) : nullptr;
            if (parent == nullptr) break;
            // Made before the removal, since it reads the item's current parent.
            AddUndoEntryForItem(item, &inverse, ukLeftGroup);
            if (auto* g = dynamic_cast<CGroup*>(item)) parent->RemoveGroup(g);
            else parent->RemoveObj(static_cast<CGraphic*>(item), false);
            break;
          }
          case ukLeftGroup: {
            CDrawingPrim* item = ident > kMaxPrimitiveIdent ? static_cast<CDrawingPrim*>(FindGroupByIdent(ident))
                                                            : static_cast<CDrawingPrim*>(FindObjByIdent(ident));
            if (item == nullptr || !entry->EntrySnapshot) break;
            inverse.Add(MakeEntry(ukJoinedGroup, ident).release());
            entry->EntrySnapshot->SetPosition(0);
            const auto parentIdent = entry->EntrySnapshot->ReadValue<std::int32_t>();
            CGroup* parent = FindGroupByIdent(parentIdent);
            // The lookup by ident may not yield the selection group, so primitives that left it
            // are sent back to it directly.
            if (parent == nullptr && parentIdent == kSelectionGroupIdent && ident <= kMaxPrimitiveIdent)
              parent = ftmpGroup.get();
            if (parent != nullptr) rejoin.emplace_back(parent, item);
            break;
          }
          default:
            break;
        }
      }

      // The walk went from newest to oldest, so when an item was recorded twice in a transaction,
      // its oldest snapshot is loaded last and wins. Group membership is kept across the load
      // because it has entries of its own.
      for (ReloadItem& r : reloadPrims) {
        CDrawingPrim* item = r.Item;
        const bool inGroup = item->InGroup;
        CDrawingPrim* parent = item->Group;
        item->LoadFromStream(r.Snapshot.get());
        item->InGroup = inGroup;
        item->Group = parent;
        SetUndoTracked(item, true);
      }
      for (ReloadItem& r : reloadGroups) {
        auto* group = static_cast<CGroup*>(r.Item);
        if (group->GetGroup() == nullptr && !group->IsEmpty()) group->Clear();
        group->LoadFromStream(r.Snapshot.get());
        group->UndoTracked = true;
      }
      for (auto& [parent, item] : rejoin)
        if (auto* p = dynamic_cast<CGraphic*>(item)) parent->InsertObj(p, -1);
      for (auto& [parent, item] : rejoin)
        if (auto* g = dynamic_cast<CGroup*>(item)) parent->InsertGroup(g, -1);
      // Groups go last, so a primitive that still belongs to one of them is deleted while its
      // group exists.
      std::vector<CDrawingPrim*> deleteGroups;
      for (CDrawingPrim* item : toDelete) {
        if (dynamic_cast<CGroup*>(item) != nullptr) deleteGroups.push_back(item);
        else DeleteItem(item);
      }
      for (CDrawingPrim* item : deleteGroups) DeleteItem(item);

      // The inverse transaction: its start first, then its entries in the order made.
      const int n = inverse.GetCount();
      // The walk adds the marker last, but it must lie lowest in target: for source T A B the
      // inverse is B' A' T, and target receives T B' A'.
      UndoStuctType* start = inverse[n - 1];
      start->StateId = stateId;
      target->Add(start);
      for (int i = 0; i < n - 1; ++i) {
        inverse[i]->StateId = stateId;
        target->Add(inverse[i]);
      }
      // The entries belong to target now; the list is emptied so that it does not take them along
      // when it goes out of scope.
      inverse.SetCount(0);

      // The marker moves over between the two inverses: T A J T B on source becomes T B' J T A' on
      // target, so the way back is a single step as well.
      if (source->GetCount() >= 2 && source->Last()->EntryKind == ukJoin) {
        UndoStuctType* join = source->Last();
        source->Delete(source->GetCount() - 1);
        join->StateId = stateId;
        target->Add(join);
        continue;
      }
      break;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}
