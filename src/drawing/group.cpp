/*
 * Keeps drawing groups as a tree: a group lists its lines in GroupObj and its sub-groups in
 * GroupGr, and each linked member points back through InGroup and Group. Simple lists hold lines
 * without linking them. List entry and link have to change together, unless ListsHeld leaves the
 * entries to whoever set it. Joining and leaving lead to UpdateBounds, which folds the members'
 * boxes and climbs to the parents; BeginUpdate and EndUpdate hold that back during bulk work.
 * Closedness, area and crossings rest on GetPolygon, which has to run before FictPolygon is read.
 */
#include "drawing/group.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/drawing_text.h"
#include "drawing/shape_stamp.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/kernel/group_assistant.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/kernel/item_index.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "foundation/angles.h"
#include "foundation/unit_text.h"
#include "geometry/polygon.h"

namespace {

// Pairs BeginUpdate with EndUpdate over a scope, so that an exception on the way out cannot leave
// the lock count raised. A raised count would stop this group and all groups below it from
// measuring.
class UpdateBracket {
public:
  explicit UpdateBracket(CGroup& group) : group_(group) { group_.BeginUpdate(); }
  // Destructors are noexcept by default, so an exception from the measuring would end the program
  // if it got out of here.
  ~UpdateBracket() {
    try {
      group_.EndUpdate();
    } catch (...) {
      // Leaving by an exception already: the bounds stay as they were.
    }
  }
  // A copy would call EndUpdate a second time for a single BeginUpdate.
  UpdateBracket(const UpdateBracket&) = delete;
  UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
  CGroup& group_;
};

constexpr double kTwoPi = 2.0 * std::numbers::pi;

double FoldAngle(double a) {
  if (a >= kTwoPi) a -= std::trunc(a / kTwoPi) * kTwoPi;
  else if (a < 0.0) a -= (std::trunc(a / kTwoPi) - 1.0) * kTwoPi;
  // An exact negative turn ends here too: -2pi has two turns added, gives 2pi and becomes 0.
  if (a >= kTwoPi) a = 0.0;  // -tiny folds to 2pi in floating point
  return a;
}

}  // namespace

// A null group is accepted and makes the lock do nothing, so callers need no test of their own.
CGroupUpdateLock::CGroupUpdateLock(CGroup* group) : group_(group) {
  if (group_ != nullptr) group_->BeginUpdate();
}

CGroupUpdateLock::~CGroupUpdateLock() {
  if (group_ == nullptr) return;
  try {
    group_->EndUpdate();
  } catch (...) {
    // Leaving by an exception already: the bounds stay as they were.
  }
}

// Goes by the name the item reports, so a class derived from one of these that reports a name of
// its own does not count as text.
bool IsTextClass(const CDrawingPrim* item) {
  if (item == nullptr) return false;
  const char* name = item->ClassName();
  return std::strcmp(name, "CAbstractText") == 0 || std::strcmp(name, "COutLineTTFText") == 0 ||
         std::strcmp(name, "CText") == 0;
}

// The name test comes first and answers null and all other items before the cast is tried.
bool IsEmptyPlainText(CDrawingPrim* item) {
  if (!IsTextClass(item)) return false;
  auto* text = dynamic_cast<CAbstractText*>(item);
  return text != nullptr && text->GetText().empty();
}

// The flag is read through CGraphic or CGroup. An item that is neither counts as untracked, and
// SetUndoTracked leaves it alone.
bool IsUndoTracked(CDrawingPrim* item) {
  if (auto* g = ItemCast<CGraphic>(item)) return g->UndoTracked;
  if (auto* g = ItemCast<CGroup>(item)) return g->UndoTracked;
  return false;
}

void SetUndoTracked(CDrawingPrim* item, bool value) {
  if (auto* g = ItemCast<CGraphic>(item)) g->UndoTracked = value;
  else if (auto* gr = ItemCast<CGroup>(item)) gr->UndoTracked = value;
}

// ---------------------------------------------------------------- life cycle

CGroup::CGroup(std::int32_t ident, bool simpleList, CDrawingContainer* view)
    : CDrawingPrim(view), SimpleList(simpleList) {
  Ident = ident;
  if (view != nullptr) view->GroupCreated(this);
}

CGroup::~CGroup() {
  CDrawingContainer* view = GetView();
  if (!SimpleList && UndoTracked && view != nullptr) {
    // The view records deletions before destruction (DeleteItem); a group deleted directly
    // can only drop an "added" entry of an open bracket.
    if (view->PendingList && view->PendingList->GetCount() > 0) {
      for (int i = 0; i < view->PendingList->GetCount(); ++i) {
        UndoStuctType* e = (*view->PendingList)[i];
        if (e->EntryIdent != Ident) continue;
        if (e->EntryKind == ukAdded) {
          view->PendingList->Delete(i);
          delete e;
        }
        // The search ends at the first entry with this ident, whatever its kind; one that is not
        // ukAdded stays in the list. Leaving the loop here also means the index is not used again
        // after Delete.
        break;
      }
    }
  }
  // Members outlive the group and only lose their link. A simple list never set links, so clearing
  // them here would cut its lines off from the groups that really hold them.
  if (!SimpleList) {
    for (CGraphic* p : GroupObj) LinkToParent(p, nullptr);
    for (CGroup* g : GroupGr) LinkToParent(g, nullptr);
  }
  GroupObj.SetCount(0);
  GroupGr.SetCount(0);
  if (!SimpleList) {
    if (CGroup* parent = GetParentGroup()) parent->RemoveGroup(this);
    if (view != nullptr && !IsSelectionGroup()) view->DetachGroupObj(this);
    if (view != nullptr) view->GroupDestroyed(this);
  }
}

CDrawingContainer* CGroup::GetView() const {
  // Asked at every member that joins: the views' own classes answer by their exact type,
  // without the general cast.
  if (fParent == nullptr) return nullptr;
  // The static casts below are valid only because the exact type has just been compared.
  const std::type_info& type = typeid(*fParent);
  if (type == typeid(CMachineDrawingContainer)) return static_cast<CMachineDrawingContainer*>(fParent);
  if (type == typeid(CDrawingContainer)) return static_cast<CDrawingContainer*>(fParent);
  // Other classes derived from the container are still found here; a parent that is not a
  // container gives null.
  return dynamic_cast<CDrawingContainer*>(fParent);
}

// Both parts of the link count: with InGroup false the answer is null even if Group still holds a
// pointer.
CGroup* CGroup::GetParentGroup() const { return InGroup ? dynamic_cast<CGroup*>(Group) : nullptr; }

// Sets the member's side of the link only. The entry in GroupObj or GroupGr is for the caller to
// add or drop, and the two must agree once the caller is done.
void CGroup::LinkToParent(CDrawingPrim* item, CGroup* parent) {
  // A member joining may answer "changed" where the ones before did not; one leaving changes
  // what the view's region maps were made of (which items are regions, what a group holds).
  MoveShapeStamp();
  item->InGroup = parent != nullptr;
  item->Group = parent;
}

// A view deletes the item itself, so that the deletion is recorded before the item goes; without a
// view the group deletes it directly. Callers must not use the pointer afterwards.
void CGroup::DestroyMember(CDrawingPrim* item) {
  if (CDrawingContainer* view = GetView()) view->DeleteItem(item);
  else delete item;
}

void CGroup::NotifyChanged() {
  if (CDrawingContainer* view = GetView()) view->GroupChanged(this);
}

// An ident of 0 is left out of the stream, so reading such a stream leaves the ident as it was.
void CGroup::WriteProperties(TWriter& writer) {
  if (Ident != 0) writer.WriteIntegerProperty("GroupIdent", Ident);
}

void CGroup::ReadProperty(TReader& reader, const AnsiString& name) {
  if (name == "GroupIdent") SetIdent(reader.ReadInteger());
  else TComponent::ReadProperty(reader, name);
}

// ---------------------------------------------------------------- membership

bool CGroup::Insert(CDrawingPrim* item, int insertIndex) {
  if (auto* g = dynamic_cast<CGroup*>(item)) return InsertGroup(g, insertIndex);
  if (auto* p = dynamic_cast<CGraphic*>(item)) return InsertObj(p, insertIndex);
  return false;
}

// Climbs from this group towards the root, so the cost is the depth of the tree. The climb ends
// only because the links form no loop, which InsertGroup and ReadMembers use this very test to
// ensure. A null ancestor gives false.
bool CGroup::IsSameOrBelow(const CGroup* ancestor) const {
  for (const CGroup* g = this; g != nullptr; g = g->GetParentGroup())
    if (g == ancestor) return true;
  return false;
}

// A group without a parent is its own root.
CGroup* CGroup::GetRootGroup(CGroup* group) {
  if (group == nullptr) return nullptr;
  while (CGroup* parent = group->GetParentGroup()) group = parent;
  return group;
}

// A free line joins directly. A line that is already in a group stays there, and its root group
// joins instead, with insertIndex ignored: for a line in A, where A is in B, inserting the line
// adds B to GroupGr. Returns false when nothing joined.
bool CGroup::InsertObj(CGraphic* item, int insertIndex) {
  if (fParent != nullptr && item->fParent != fParent)
    DRAWING_CHECK_FAILED("item->Parent == this->Parent || this->Parent == NULL");
  if (insertIndex != -1 && insertIndex > GroupObj.GetCount())
    DRAWING_CHECK_FAILED("InsertIndex != -1 ? InsertIndex <= GroupObj->Count : true");
  // Runs before the refusals below, so the hook is also called for a line that is then turned
  // away.
  if (OnBeforeInsert) OnBeforeInsert(this);
  // A simple list just notes the line: no link is set, insertIndex is not used, and neither box
  // nor centre is worked out.
  if (SimpleList) {
    MoveShapeStamp();
    GroupObj.Add(item);
    return true;
  }
  if (IsSelectionGroup() && item->NotSelectable) return false;
  CGroup* root = nullptr;
  if (CGroup* parent = dynamic_cast<CGroup*>(item->GetGroup())) {
    root = GetRootGroup(parent);
    // In both cases the line is already somewhere in this tree, and adding its root here would
    // make a group hold itself.
    if (root == this || root == GetRootGroup(this)) return false;
    GroupGr.Add(root);
    LinkToParent(root, this);
  } else {
    if (insertIndex == -1) GroupObj.Add(item);
    else GroupObj.Insert(insertIndex, item);
    LinkToParent(item, this);
  }
  // While a record is read the centre stays as the record gave it. Otherwise DBL_MAX marks the
  // centre as unset, and GetCentreX and GetCentreY work it out from the box when asked.
  if (!Reading) {
    const int objs = GroupObj.GetCount();
    const int groups = GroupGr.GetCount();
    // A sole member and its group share one centre, so the group takes over the member's. With a
    // second member that centre means nothing any more and is unset.
    if (objs == 1 && groups == 0) {
      CGraphic* only = GroupObj[0];
      SetCentreX(only->PositionX + only->CentreOffsetX);
      SetCentreY(only->PositionY + only->CentreOffsetY);
    } else if (objs == 0 && groups == 1 && root != nullptr) {
      CentreX = root->CentreX;
      CentreY = root->CentreY;
    } else {
      CentreX = DBL_MAX;
      CentreY = DBL_MAX;
    }
  }
  UpdateBounds(true);
  NotifyChanged();
  return true;
}

void CGroup::InsertObjs(const std::vector<CGraphic*>& items) {
  // Together only where each insertion would take InsertObj's plain way and leave the box to
  // the lock: a line in a group brings its outermost group along, and a simple list or a
  // group being read takes lines its own way.
  bool together = !SimpleList && !Reading && HasLockedAncestorOrSelf();
  for (std::size_t k = 0; together && k < items.size(); ++k)
    together = items[k]->GetGroup() == nullptr && (fParent == nullptr || items[k]->fParent == fParent);
  if (!together) {
    for (CGraphic* item : items) InsertObj(item, -1);
    return;
  }
  // The hook clears what is shown as picked, once for the lot as for each line.
  if (OnBeforeInsert && !items.empty()) OnBeforeInsert(this);
  const bool selection = IsSelectionGroup();
  bool inserted = false;
  std::size_t k = 0;
  // The first line into an empty group sets the centre from itself, as InsertObj does.
  for (; k < items.size() && GroupObj.GetCount() == 0; ++k) {
    CGraphic* item = items[k];
    if (selection && item->NotSelectable) continue;
    GroupObj.Add(item);
    LinkToParent(item, this);
    inserted = true;
    // With sub-groups present the line is not the sole member, so its centre is not the group's.
    if (GroupGr.GetCount() == 0) {
      SetCentreX(item->PositionX + item->CentreOffsetX);
      SetCentreY(item->PositionY + item->CentreOffsetY);
    } else {
      CentreX = DBL_MAX;
      CentreY = DBL_MAX;
    }
  }
  // The rest go into room made in the list at once, and their joining moves the shape stamp
  // once for them all (each move is a locked write shared by every thread).
  if (k < items.size()) {
    const std::int32_t before = GroupObj.GetCount();
    const std::int64_t room = static_cast<std::int64_t>(before) + static_cast<std::int64_t>(items.size() - k);
    if (room > INT32_MAX) throw kListIndexOverflow;
    // Room is made for every remaining line and cut back after the loop to those really taken.
    // With 3 lines present, 5 to come and 2 of them not selectable, the list grows to 8 and ends
    // at 6.
    GroupObj.SetCount(static_cast<std::int32_t>(room));
    CGraphic** slots = GroupObj.begin();
    std::int32_t count = before;
    for (; k < items.size(); ++k) {
      CGraphic* item = items[k];
      if (selection && item->NotSelectable) continue;
      slots[count++] = item;
      item->InGroup = true;
      item->Group = this;
    }
    GroupObj.SetCount(count);
    // If a selection refused all the remaining lines, stamp and centre stay untouched and the view
    // is not told on their account.
    if (count > before) {
      MoveShapeStamp();
      CentreX = DBL_MAX;
      CentreY = DBL_MAX;
      inserted = true;
    }
  }
  // The view's notice of a changed group only clears what it derived from the drawing: once
  // for the lot does what once per line did.
  if (inserted) NotifyChanged();
}

bool CGroup::InsertGroup(CGroup* group, int insertIndex) {
  if (group == nullptr || group == this || group == GetParentGroup()) return false;
  if (OnBeforeInsert) OnBeforeInsert(this);
  // A simple list holds lines only, so a group is refused.
  if (SimpleList) return false;
  if (group->fParent != fParent) DRAWING_CHECK_FAILED("item->Parent == this->Parent");
  CDrawingContainer* view = GetView();
  if (view != nullptr && group->GetParentGroup() == view->ftmpGroup.get() && !IsSelectionGroup())
    view->ftmpGroup->RemoveGroup(group);
  // As with a grouped line in InsertObj, a group that has a parent brings its outermost group
  // along. If both lie in the same tree, the group keeps its parent and the next test refuses it.
  if (group->GetParentGroup() != nullptr) {
    auto* outer = dynamic_cast<CGroup*>(group->GetOutermostGroup());
    auto* mine = dynamic_cast<CGroup*>(GetOutermostGroup());
    if (mine == nullptr) mine = this;
    if (outer != nullptr && outer != mine) group = outer;
  }
  if (group->GetParentGroup() != nullptr) return false;
  // A group above this one would close a loop in the tree.
  if (IsSameOrBelow(group)) return false;
  if (insertIndex == -1) {
    GroupGr.Add(group);
  } else {
    if (insertIndex > GroupGr.GetCount()) DRAWING_CHECK_FAILED("InsertIndex <= GroupGr->Count");
    GroupGr.Insert(insertIndex, group);
  }
  LinkToParent(group, this);
  UpdateBounds(true);
  NotifyChanged();
  return true;
}

bool CGroup::Remove(CDrawingPrim* item, bool deleteEmptyTexts) {
  if (auto* g = dynamic_cast<CGroup*>(item)) return RemoveGroup(g);
  if (auto* p = dynamic_cast<CGraphic*>(item)) return RemoveObj(p, deleteEmptyTexts);
  return false;
}

// A direct line leaves alone. For a line deeper down, the whole direct sub-group that leads to it
// leaves: if the line is in A and A is in this group, A goes and the line stays in A. A line
// outside the tree gives false.
bool CGroup::RemoveObj(CGraphic* item, bool deleteEmptyTexts) {
  CGroup* parent = dynamic_cast<CGroup*>(item->GetGroup());
  if (parent == this) {
    if (deleteEmptyTexts && IsSelectionGroup() && IsEmptyPlainText(item)) {
      // Its destructor leaves the group through RemoveObj(item) itself.
      DestroyMember(item);
      return true;
    }
    LinkToParent(item, nullptr);
    // While ListsHeld is set only the link is cut. The entry stays until the holder of the flag
    // clears the list, which keeps walks over it valid and spares a search for each line.
    if (!ListsHeld) {
      const int i = GroupObj.IndexOf(item);
      if (i >= 0) GroupObj.Delete(i);
    }
  } else if (parent == nullptr) {
    return false;
  } else {
    CGroup* child = GetChildTowards(parent);
    if (child == nullptr) return false;
    LinkToParent(child, nullptr);
    if (!ListsHeld) {
      const int i = GroupGr.IndexOf(child);
      if (i >= 0) GroupGr.Delete(i);
    }
  }
  UpdateBounds(true);
  return true;
}

// During the destructor of a base class the object no longer counts as a CGraphic, so the cast
// gives null and the second branch does the work.
void CGroup::RemoveObj(CDrawingPrim* item) {
  if (auto* p = dynamic_cast<CGraphic*>(item)) {
    RemoveObj(p, false);
  } else if (item != nullptr && item->GetGroup() == this) {
    // A primitive whose own part is already gone: drop the entry by identity.
    LinkToParent(item, nullptr);
    if (!ListsHeld) {
      const int i = GroupObj.IndexOf(item);
      if (i >= 0) GroupObj.Delete(i);
    }
    UpdateBounds(true);
  }
}

// Slides the kept entries to the front in their old order and cuts the list once: a, b, c, d with
// b gone becomes a, c, d. One pass serves however many leave. Links are not touched.
void CGroup::DropMembers(const TPointerSet& gone) {
  int kept = 0;
  for (int i = 0; i < GroupObj.GetCount(); ++i)
    if (!gone.Contains(GroupObj[i])) GroupObj.SetItem(kept++, GroupObj[i]);
  GroupObj.SetCount(kept);
}

// Takes out direct sub-groups only; one deeper in the tree gives false. The box is left as it
// stands, unlike in RemoveObj, so a caller that needs it current has to measure.
bool CGroup::RemoveGroup(CGroup* group) {
  if (group == nullptr || group->GetParentGroup() != this) return false;
  if (!ListsHeld) {
    const int i = GroupGr.IndexOf(group);
    if (i < 0) return false;
    GroupGr.Delete(i);
  }
  LinkToParent(group, nullptr);
  return true;
}

bool CGroup::HasOnlyMember(CDrawingPrim* item) {
  return GroupGr.GetCount() == 0 && GroupObj.GetCount() == 1 && GroupObj[0] == item;
}

// Sets the group's own lock aside for one measure and then restores it, so that the box is current
// even inside a bracket. A lock on a group above still prevents the measure, and the centre is
// then taken from the box as it stands.
void CGroup::RecalculateBoundsAndCentre() {
  const int lock = UpdateLockCount;
  UpdateLockCount = 0;
  UpdateBounds(false);
  UpdateLockCount = lock;
  UpdateCentre();
}

void CGroup::Clear() {
  if (OnClear) OnClear(this);
  if (!IsSelectionGroup()) {
    // No member is deleted here: the lines leave without a copy of the list.
    for (CGraphic* p : GroupObj) LinkToParent(p, nullptr);
    GroupObj.SetCount(0);
    for (CGroup* g : GroupGr) LinkToParent(g, nullptr);
    GroupGr.SetCount(0);
    return;
  }
  // A selection deletes its empty texts as it lets them go, so the walk runs over a copy. The list
  // is emptied and each link cut before the deletion, and a text's destructor then finds no group
  // to leave.
  TListT<CGraphic> objs;
  GroupObj.AppendTo(objs);
  GroupObj.SetCount(0);
  for (CGraphic* p : objs) {
    LinkToParent(p, nullptr);
    if (IsSelectionGroup() && IsEmptyPlainText(p)) DestroyMember(p);
  }
  for (CGroup* g : GroupGr) LinkToParent(g, nullptr);
  GroupGr.SetCount(0);
}

// Dissolves the tree at every depth: the lines survive without a group and the sub-groups are
// destroyed. Each sub-group is emptied and unlinked first, so its destruction finds nothing left
// to release.
void CGroup::UngroupAll() {
  for (CGraphic* p : GroupObj) LinkToParent(p, nullptr);
  GroupObj.SetCount(0);
  CGroupsList subs;
  GroupGr.AppendTo(subs);
  GroupGr.SetCount(0);
  for (CGroup* g : subs) {
    LinkToParent(g, nullptr);
    g->UngroupAll();
    DestroyMember(g);
  }
}

// A direct member marked Linked is only released, not deleted, unless all is set.
void CGroup::DeleteContents(bool all) {
  {
    // Guards end in reverse order: ListsHeld is restored first, then EndUpdate measures. Both
    // lists are empty by then, so measuring cannot touch a deleted member. The scope closes before
    // NotifyChanged, so the view hears of the group in its final state.
    UpdateBracket bracket(*this);
    FlagGuard held(ListsHeld, true);
    TListT<CGraphic> objs;
    GroupObj.AppendTo(objs);
    std::vector<CGraphic*> doomed;
    doomed.reserve(static_cast<std::size_t>(objs.GetCount()));
    for (CGraphic* p : objs) {
      if (all || !p->Linked) doomed.push_back(p);
      else LinkToParent(p, nullptr);
    }
    // A view deletes them at once (the group's lists are held meanwhile).
    if (CDrawingContainer* view = GetView()) view->DeleteGraphics(doomed);
    else
      for (CGraphic* p : doomed) DestroyMember(p);
    GroupObj.SetCount(0);
    CGroupsList subs;
    GroupGr.AppendTo(subs);
    for (CGroup* g : subs) {
      if (all || !g->Linked) {
        g->DeleteContents(false);
        DestroyMember(g);
      } else {
        LinkToParent(g, nullptr);
      }
    }
    GroupGr.SetCount(0);
  }
  NotifyChanged();
}

void CGroup::RemoveEmptyGroups() {
  {
    UpdateBracket bracket(*this);
    // Goes backwards because a destroyed sub-group takes its entry out of GroupGr and moves up
    // those behind it. The index is tested again in case more than one entry has gone.
    for (int i = GroupGr.GetCount() - 1; i >= 0; --i) {
      if (i >= GroupGr.GetCount()) continue;
      CGroup* g = GroupGr[i];
      g->RemoveEmptyGroups();
      if (g->GetItemsCount() == 0) DestroyMember(g);
    }
  }
  NotifyChanged();
}

// Pushes the whole contents one level down into a new group and returns it: members a, b and G
// become a single member N that holds a, b and G. Needs a view, which creates and lists the new
// group.
CGroup* CGroup::NestContents() {
  CDrawingContainer* view = GetView();
  ZASSERT(view != nullptr);
  CGroup* nested = view->NewGroup(true);
  view->AddGroupObj(nested);
  // The members join the new group together: the shape stamp moves once for them all (each
  // move is a locked write shared by every thread), as LinkToParent moves it for each.
  MoveShapeStamp();
  for (CGraphic* p : GroupObj) {
    p->InGroup = true;
    p->Group = nested;
  }
  for (CGroup* g : GroupGr) {
    g->InGroup = true;
    g->Group = nested;
  }
  nested->GroupObj = std::move(GroupObj);
  nested->GroupGr = std::move(GroupGr);
  // The lists were moved from, so they are set to fresh empty ones instead of relying on what the
  // move left in them.
  GroupObj = TListT<CGraphic>();
  GroupGr = CGroupsList();
  // The nested group holds exactly what this one held, so box and centre are copied and nothing
  // needs measuring; this group's own box stays right as well.
  nested->MinX = MinX;
  nested->MaxX = MaxX;
  nested->MinY = MinY;
  nested->MaxY = MaxY;
  nested->CentreX = CentreX;
  nested->CentreY = CentreY;
  LinkToParent(nested, this);
  GroupGr.Add(nested);
  return nested;
}

// ---------------------------------------------------------------- enumeration

int CGroup::GetItemsCount() {
  // Counts lines at every depth and walks the tree on each call. Sub-groups themselves add
  // nothing, so a group made only of empty groups counts 0.
  int n = GroupObj.GetCount();
  for (CGroup* g : GroupGr) n += g->GetItemsCount();
  return n;
}

// Numbers the lines of the whole tree, own lines first and then sub-group by sub-group. With 3 own
// lines and sub-groups of 2 and 4, index 6 becomes 3, then 1, and gives the second line of the
// second sub-group. An index out of range gives null.
CDrawingPrim* CGroup::GetItem(int index) {
  if (index < 0) return nullptr;
  // Within the count already: read off the list without its checked read (the polygon builder
  // asks for every line of a group this way).
  if (index < GroupObj.GetCount()) return GroupObj.begin()[index];
  index -= GroupObj.GetCount();
  for (CGroup* g : GroupGr) {
    const int n = g->GetItemsCount();
    if (index < n) return g->GetItem(index);
    index -= n;
  }
  return nullptr;
}

int CGroup::GetNestedGroupCount() {
  int n = GroupGr.GetCount();
  for (CGroup* g : GroupGr) n += g->GetNestedGroupCount();
  return n;
}

// The direct sub-groups come first, then the contents of each. With A holding C and D, and B
// holding E, the order is A, B, C, D, E.
CGroup* CGroup::GetNestedGroup(int index) {
  if (index < 0) return nullptr;
  if (index < GroupGr.GetCount()) return GroupGr[index];
  index -= GroupGr.GetCount();
  for (CGroup* g : GroupGr) {
    const int n = g->GetNestedGroupCount();
    if (index < n) return g->GetNestedGroup(index);
    index -= n;
  }
  return nullptr;
}

// Appends in the same order as GetItem and does not clear the list first; CollectPrimitives does
// that for its callers.
void CGroup::AddGraphicsTo(TListT<CGraphic>* list) {
  for (CGraphic* p : GroupObj) list->Add(p);
  for (CGroup* g : GroupGr) g->AddGraphicsTo(list);
}

void CGroup::CollectPrimitives(TListT<CDrawingPrim>* list) {
  if (list == nullptr) DRAWING_CHECK_FAILED("_List != NULL");
  list->SetCount(0);
  TListT<CGraphic> all;
  AddGraphicsTo(&all);
  for (CGraphic* p : all) list->Add(p);
}

// The caller owns the returned list but not the lines in it. The same goes for GetAllSubGroups.
TListT<CGraphic>* CGroup::GetAllGraphics() {
  auto* list = new TListT<CGraphic>();
  AddGraphicsTo(list);
  return list;
}

CGroupsList* CGroup::GetAllSubGroups() {
  auto* list = new CGroupsList();
  const int n = GetNestedGroupCount();
  for (int i = 0; i < n; ++i) list->Add(GetNestedGroup(i));
  return list;
}

bool CGroup::ContainsGraphic(CGraphic* item) {
  if (GroupObj.IndexOf(item) >= 0) return true;
  for (CGroup* g : GroupGr)
    if (g->ContainsGraphic(item)) return true;
  return false;
}

// Follows the links upwards, whereas ContainsGraphic searches the lists downwards. A simple list
// sets no links, so its lines are found only by ContainsGraphic. An item is not in itself.
bool CGroup::IsInGroup(CGroup* group, CDrawingPrim* item, bool directOnly) {
  if (item == nullptr || group == nullptr) return false;
  if (directOnly) return item->GetGroup() == group;
  for (CDrawingPrim* g = item->GetGroup(); g != nullptr; g = g->GetGroup())
    if (g == group) return true;
  return false;
}

// Gives the direct sub-group on the way to the descendant: if this group holds A and A holds B,
// then B gives A, and so does A itself. This group or one outside the tree gives null.
CGroup* CGroup::GetChildTowards(CGroup* descendant) {
  for (CGroup* g = descendant; g != nullptr; g = g->GetParentGroup())
    if (g->GetParentGroup() == this) return g;
  return nullptr;
}

// An item without a group answers with its own box.
void CGroup::GetRootBounds(CDrawingPrim* item, double& minX, double& minY, double& maxX, double& maxY) {
  while (item->GetGroup() != nullptr) item = item->GetGroup();
  item->GetBounds(minX, minY, maxX, maxY);
}

// ---------------------------------------------------------------- bounds and centre

bool CGroup::HasLockedAncestorOrSelf() const {
  // A group below a locked one may skip its measure, because the locked group's EndUpdate sets
  // DeepUpdate and measures its sub-groups too.
  for (const CGroup* g = this; g != nullptr; g = g->GetParentGroup())
    if (g->UpdateLockCount > 0) return true;
  return false;
}

// Does nothing while the group is loaded or it or a group above is locked. Sub-groups count with
// the box they have stored, unless DeepUpdate asks them to measure first. With propagateUp the
// parents follow, since their boxes are built from this one.
void CGroup::UpdateBounds(bool propagateUp) {
  if (BeingLoaded) return;
  if (HasLockedAncestorOrSelf()) return;
  if (IsEmpty()) {
    MinX = MaxX = MinY = MaxY = 0.0;
    CentreX = CentreY = DBL_MAX;
    return;
  }
  // The first box replaces the old limits instead of being folded into them, or the box could
  // never shrink. Boxes (1,1)-(2,2) and (3,0)-(4,1) give (1,0)-(4,2).
  bool have = false;
  const auto take = [&](double a, double b, double c, double d) {
    if (!have) {
      MinX = a, MinY = b, MaxX = c, MaxY = d;
      have = true;
    } else {
      MinX = std::min(MinX, a), MinY = std::min(MinY, b);
      MaxX = std::max(MaxX, c), MaxY = std::max(MaxY, d);
    }
  };
  for (CGraphic* p : GroupObj) {
    double a = 0, b = 0, c = 0, d = 0;
    // A straight's box without the virtual call: a group's box is measured over tens of
    // thousands of straights.
    if (typeid(*p) == typeid(CStraight)) static_cast<const CStraight*>(p)->Box(a, b, c, d);
    else p->GetBounds(a, b, c, d);
    take(a, b, c, d);
  }
  for (CGroup* g : GroupGr) {
    // A sub-group without lines has a box of zeros, which would stretch this box to the origin.
    if (g->GetItemsCount() <= 0) continue;
    if (DeepUpdate) {
      // The flag is handed down for the length of the call, so that deeper levels measure too. The
      // sub-group must not propagate upwards, as this group is in the middle of its own measure.
      FlagGuard deep(g->DeepUpdate, true);
      g->UpdateBounds(false);
    }
    if (!have) {
      MinX = g->MinX, MinY = g->MinY, MaxX = g->MaxX, MaxY = g->MaxY;
      have = true;
    } else {
      MinX = std::min(MinX, g->MinX), MinY = std::min(MinY, g->MinY);
      MaxX = std::max(MaxX, g->MaxX), MaxY = std::max(MaxY, g->MaxY);
    }
  }
  if (!have) MinX = MaxX = MinY = MaxY = 0.0;
  if (propagateUp) {
    if (CGroup* parent = GetParentGroup()) parent->UpdateBounds(true);
  }
}

void CGroup::GetBounds(double& minX, double& minY, double& maxX, double& maxY) {
  minX = MinX;
  minY = MinY;
  maxX = MaxX;
  maxY = MaxY;
}

// Once worked out from the box, the centre is kept: later changes to the box do not move it until
// it is set again or reset to DBL_MAX. GetCentreY does the same.
double CGroup::GetCentreX() {
  if (CentreX == DBL_MAX) CentreX = (MinX + MaxX) / 2.0;
  return CentreX;
}

double CGroup::GetCentreY() {
  if (CentreY == DBL_MAX) CentreY = (MinY + MaxY) / 2.0;
  return CentreY;
}

// A sole member carries the centre as well. A line stores it relative to its position, so x = 12
// with PositionX = 10 gives an offset of 2; a sole sub-group passes it on to its own sole member.
void CGroup::SetCentreX(double x) {
  if (GroupObj.GetCount() == 1 && GroupGr.GetCount() == 0) GroupObj[0]->CentreOffsetX = x - GroupObj[0]->PositionX;
  else if (GroupObj.GetCount() == 0 && GroupGr.GetCount() == 1) GroupGr[0]->SetCentreX(x);
  CentreX = x;
}

void CGroup::SetCentreY(double y) {
  if (GroupObj.GetCount() == 1 && GroupGr.GetCount() == 0) GroupObj[0]->CentreOffsetY = y - GroupObj[0]->PositionY;
  else if (GroupObj.GetCount() == 0 && GroupGr.GetCount() == 1) GroupGr[0]->SetCentreY(y);
  CentreY = y;
}

// Takes the middle of the box whatever centre was set before, and gives it to a sole member too.
void CGroup::UpdateCentre() {
  CentreX = (MinX + MaxX) / 2.0;
  CentreY = (MinY + MaxY) / 2.0;
  if (GroupObj.GetCount() == 1 && GroupGr.GetCount() == 0) {
    CGraphic* p = GroupObj[0];
    double lx = 0, ly = 0;
    p->WorldToLocal(lx, ly, CentreX, CentreY);
    p->CentreOffsetX = lx;
    p->CentreOffsetY = ly;
  } else if (GroupObj.GetCount() == 0 && GroupGr.GetCount() == 1) {
    GroupGr[0]->CentreX = CentreX;
    GroupGr[0]->CentreY = CentreY;
  }
}

// Of nested brackets only the last one measures, and a surplus call cannot push the count below 0.
// Sub-groups that changed under the lock skipped their measure, so DeepUpdate makes them catch up.
void CGroup::EndUpdate() {
  --UpdateLockCount;
  if (UpdateLockCount <= 0) {
    UpdateLockCount = 0;
    FlagGuard deep(DeepUpdate, true);
    UpdateBounds(true);
  }
}

// Ends the lock with a box the caller has already worked out over its lines, which saves a walk
// over them. It is taken only if the count matches the whole list and neither sub-groups, a parent
// nor an outer lock has a say; otherwise the ordinary EndUpdate measures.
void CGroup::EndUpdateMeasured(std::size_t count, bool foldExact, double minX, double minY, double maxX,
                               double maxY) {
  // Only the outermost lock of a loose group of lines alone measures itself over just its lines.
  if (UpdateLockCount != 1 || BeingLoaded || !foldExact || count == 0 || GroupGr.GetCount() != 0 ||
      static_cast<std::size_t>(GroupObj.GetCount()) != count || GetParentGroup() != nullptr) {
    EndUpdate();
    return;
  }
  UpdateLockCount = 0;
  MinX = minX;
  MinY = minY;
  MaxX = maxX;
  MaxY = maxY;
}

// ---------------------------------------------------------------- streams

void CGroup::SaveToStream(TStream* stream) {
  // The order is two counts, MinX, MaxX, MinY, MaxY, the centre and then the idents, and
  // ReadMembers depends on it. Members are stored by ident only, so they must already be in the
  // view when the group is read.
  stream->WriteValue<std::int32_t>(GroupObj.GetCount());
  stream->WriteValue<std::int32_t>(GroupGr.GetCount());
  stream->WriteValue<double>(MinX);
  stream->WriteValue<double>(MaxX);
  stream->WriteValue<double>(MinY);
  stream->WriteValue<double>(MaxY);
  stream->WriteValue<double>(CentreX);
  stream->WriteValue<double>(CentreY);
  for (CGraphic* p : GroupObj) stream->WriteValue<std::int32_t>(p->GetIdent());
  for (CGroup* g : GroupGr) stream->WriteValue<std::int32_t>(g->GetIdent());
}

int CGroup::LoadFromStream(TStream* stream) {
  CDrawingContainer* view = GetView();
  TObjLookup findObj;
  TGroupLookup findGroup;
  if (view != nullptr) {
    // With RemapIdents the numbers in the record are looked up as keys instead of as the idents in
    // use in the view.
    if (RemapIdents) {
      findObj = [view](std::int32_t id) { return view->FindObjByKey(id); };
      findGroup = [view](std::int32_t id) { return view->FindGroupByKey(id); };
    } else {
      findObj = [view](std::int32_t id) { return view->FindObjByIdent(id); };
      findGroup = [view](std::int32_t id) { return view->FindGroupByIdent(id); };
    }
  } else {
    // Without a view no ident can be resolved: the record is still read to its end, but the group
    // is left without members.
    findObj = [](std::int32_t) -> CGraphic* { return nullptr; };
    findGroup = [](std::int32_t) -> CGroup* { return nullptr; };
  }
  // The parent link survives the member read; the bases' reset below would drop it.
  const bool inGroup = InGroup;
  CDrawingPrim* parent = Group;
  ReadMembers(stream, findObj, findGroup);
  const int result = CAbstractDrawingPrim::LoadFromStream(stream);
  ResetCaches();
  InGroup = inGroup;
  Group = parent;
  return result;
}

void CGroup::ReadMembers(TStream* stream, const TObjLookup& findObj, const TGroupLookup& findGroup) {
  const auto n = stream->ReadValue<std::int32_t>();
  const auto m = stream->ReadValue<std::int32_t>();
  // Each ident takes 4 bytes and the six doubles 48, so 3 lines and 1 group need at least 64
  // bytes. The sum is made in 64 bits because two large counts would overflow 32. Testing here,
  // before any member is released, leaves the group as it was when the counts are damaged.
  if (n < 0 || m < 0 || (static_cast<std::int64_t>(n) + m) * 4 + 48 > stream->Remaining())
    throw EReadError("Damaged group record");
  MinX = ReadFiniteValue(*stream);
  MaxX = ReadFiniteValue(*stream);
  MinY = ReadFiniteValue(*stream);
  MaxY = ReadFiniteValue(*stream);
  CentreX = ReadFiniteValue(*stream);
  CentreY = ReadFiniteValue(*stream);
  // Holds measuring back until all members are in. At its end the box is measured over the members
  // really found, replacing the one from the record, unless loading or a lock above prevents it.
  UpdateBracket bracket(*this);
  RemovedLines.SetCount(0);
  // Only links that still point here are cut; a member that another group has taken over keeps its
  // new link.
  for (CGraphic* p : GroupObj)
    if (p->GetGroup() == this) LinkToParent(p, nullptr);
  for (CGroup* g : GroupGr)
    if (g->GetGroup() == this) LinkToParent(g, nullptr);
  GroupObj.SetCount(0);
  GroupGr.SetCount(0);
  // Makes InsertObj leave the centre just read alone.
  FlagGuard reading(Reading, true);
  for (int i = 0; i < n; ++i) {
    // An ident the lookup does not know is passed over, so the group may come back with fewer
    // members than its record lists.
    const auto ident = stream->ReadValue<std::int32_t>();
    if (CGraphic* p = findObj(ident)) InsertObj(p, -1);
  }
  CDrawingContainer* view = GetView();
  const int version = view != nullptr ? view->GetFileVersion() : kCurrentFileVersion;
  for (int i = 0; i < m; ++i) {
    auto ident = stream->ReadValue<std::int32_t>();
    // Records from before file version 24 hold these group idents without the shift, so it is
    // added before the lookup.
    if (version < 24 && ident <= kMaxGroupCounter) ident += kOldGroupIdentShift;
    CGroup* g = findGroup(ident);
    if (g == nullptr) continue;
    // A group that holds itself or one of the groups above it would make every walk of the
    // tree endless.
    if (IsSameOrBelow(g)) throw EReadError("Damaged design: a group contains itself");
    // A damaged record may name a sub-group twice or one that another group holds: a group is
    // listed once and only by the group its link points to, or deleting either would leave
    // the other holding a freed group.
    CGroup* holder = g->GetParentGroup();
    if (holder == this) continue;
    if (holder != nullptr) {
      const int at = holder->GroupGr.IndexOf(g);
      if (at >= 0) holder->GroupGr.Delete(at);
    }
    GroupGr.Add(g);
    LinkToParent(g, this);
  }
}

// Flattens the tree into two lists, all lines and all groups of every depth, and writes the counts
// after auxiliary ones are filtered out, so that they match what follows.
void CGroup::WriteItems(TStream* stream, bool withAuxiliary) {
  const int items = GetItemsCount();
  const int groups = GetNestedGroupCount();
  std::vector<CDrawingPrim*> prims;
  std::vector<CGroup*> subs;
  for (int i = 0; i < items; ++i) {
    CDrawingPrim* p = GetItem(i);
    if (withAuxiliary || !p->Auxiliary) prims.push_back(p);
  }
  for (int i = 0; i < groups; ++i) {
    CGroup* g = GetNestedGroup(i);
    if (withAuxiliary || !g->Auxiliary) subs.push_back(g);
  }
  stream->WriteValue<std::int32_t>(static_cast<std::int32_t>(prims.size()));
  stream->WriteValue<std::int32_t>(static_cast<std::int32_t>(subs.size()));
  // The centre as GetCentreX and GetCentreY give it, without fixing an undefined one: copying a
  // group (for the clipboard, or a query's copy in another view) leaves the group as it was.
  stream->WriteValue<double>(CentreX == DBL_MAX ? (MinX + MaxX) / 2.0 : CentreX);
  stream->WriteValue<double>(CentreY == DBL_MAX ? (MinY + MaxY) / 2.0 : CentreY);
  for (CDrawingPrim* p : prims) {
    WriteComponent(*stream, *p);
    p->SaveToStream(stream);
  }
  // All groups are written as components before any group's record, because a record names its
  // sub-groups by ident and may name one that comes later in the list.
  for (CGroup* g : subs) WriteComponent(*stream, *g);
  for (CGroup* g : subs) g->SaveToStream(stream);
}

// Copies by writing the contents to memory and letting the view read them back as new objects.
// Auxiliary members are left out, and a view is required.
CDrawingPrim* CGroup::Duplicate() {
  CDrawingContainer* view = GetView();
  if (view == nullptr) DRAWING_CHECK_FAILED("fParent != NULL");
  TMemoryStream stream;
  WriteItems(&stream, false);
  // Writing left the position at the end, where the view would find nothing to read.
  stream.SetPosition(0);
  return view->InsertObjectsFromStream(&stream, true, false);
}

// ---------------------------------------------------------------- change detection

void CGroup::StoreGeometry() {
  // The counts are stored beside the geometry because the members that remain cannot tell that
  // another one has joined or left.
  CDrawingPrim::StoreGeometry();
  StoredItemCount = GetItemsCount();
  StoredNestedGroupCount = GetNestedGroupCount();
  for (CGraphic* p : GroupObj) p->StoreGeometry();
  for (CGroup* g : GroupGr) g->StoreGeometry();
}

bool CGroup::IsGeometryChanged() {
  if (Changed || StoredItemCount != GetItemsCount() || StoredNestedGroupCount != GetNestedGroupCount())
    return true;
  // The own lines answered "unchanged" at the stamp read before they were asked: while it
  // stays, none of them can answer otherwise. Read first, so that a write while they are asked
  // leaves a stamp that differs.
  const std::uint64_t stamp = ShapeStamp();
  if (stamp != UnchangedLinesStamp) {
    bool followStamp = true;
    for (CGraphic* p : GroupObj) {
      if (p->IsGeometryChanged()) return true;
      followStamp = followStamp && p->ChangeTestFollowsShapeStamp();
    }
    // The stamp is kept only if every own line's answer follows it; otherwise 0 makes the next
    // call ask the lines again. Sub-groups are asked on each call and keep a stamp of their own.
    UnchangedLinesStamp = followStamp ? stamp : 0;
  }
  for (CGroup* g : GroupGr)
    if (g->IsGeometryChanged()) return true;
  return false;
}

void CGroup::MarkChanged() {
  // Held for the members too, which then take it again as its holder instead of each locking
  // it afresh (a region of 20,000 lines).
  std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
  CDrawingPrim::MarkChanged();
  StoredItemCount = GetItemsCount();
  StoredNestedGroupCount = GetNestedGroupCount();
  for (CGraphic* p : GroupObj) {
    // A straight's mark made here as CDrawingPrim::MarkChanged makes it, without taking the
    // lock once more for each line (a locked call each, where the mark itself is a few writes);
    // its geometry was stored with the group's just above.
    if (typeid(*p) == typeid(CStraight)) {
      p->PolygonStale = true;
      p->CoarsePolygonStale = true;
    } else {
      p->MarkChanged();
    }
  }
  for (CGroup* g : GroupGr) g->MarkChanged();
}

// ---------------------------------------------------------------- transforms

int CGroup::Move(double dx, double dy) {
  int count = 0;
  bool skipped = false;
  for (CGraphic* p : GroupObj) {
    if (p->Linked) {
      skipped = true;
      continue;
    }
    p->PositionX += dx;
    p->PositionY += dy;
    ++count;
  }
  for (CGroup* g : GroupGr) {
    if (g->Linked) {
      skipped = true;
      continue;
    }
    count += g->Move(dx, dy);
  }
  // If a direct member stayed behind, the box no longer moves as a whole and has to be measured;
  // otherwise shifting it is enough.
  if (skipped) {
    UpdateBounds(true);
  } else {
    // The centre is read before the box is shifted, since an unset one comes from the box. With a
    // box from 0 to 10 and dx = 5 it becomes 5 + 5 = 10, the middle of 5 to 15; shifting the box
    // first would give 15.
    const double cx = GetCentreX() + dx;
    const double cy = GetCentreY() + dy;
    SetCentreX(cx);
    SetCentreY(cy);
    MinX += dx;
    MaxX += dx;
    MinY += dy;
    MaxY += dy;
  }
  NotifyChanged();
  return count;
}

int CGroup::Rotate(double cx, double cy, double angle) { return RotateWithin(cx, cy, angle, nullptr); }

// Inside a larger transform a sub-group measures only itself, because its caller measures once
// after all its sub-groups are done. The measure goes up from here only when the parent is not
// that caller. A null caller marks the group the transform was started on.
void CGroup::UpdateBoundsWithin(CGroup* caller) {
  if (caller == nullptr) {
    UpdateBounds(true);
    return;
  }
  UpdateBounds(false);
  if (!MeasuresBounds()) return;
  CGroup* parent = GetParentGroup();
  if (parent != nullptr && parent != caller) parent->UpdateBounds(true);
}

// Turns each position about (cx, cy) and adds the angle to the line's own rotation. A position of
// (3,1) turned a quarter about (1,1) has x = 2, y = 0 and lands on (1,3). Linked members stay
// where they are and are not counted.
int CGroup::RotateWithin(double cx, double cy, double angle, CGroup* caller) {
  const double a = FoldAngle(angle);
  const double c = std::cos(a), s = std::sin(a);
  int count = 0;
  for (CGraphic* p : GroupObj) {
    if (p->Linked) continue;
    const double x = p->PositionX - cx, y = p->PositionY - cy;
    p->PositionX = cx + x * c - y * s;
    p->PositionY = cy + x * s + y * c;
    p->NormalizeAngle(p->Angle + a);
    p->ApplyTransform();
    ++count;
  }
  for (CGroup* g : GroupGr) {
    if (g->Linked) continue;
    count += g->RotateWithin(cx, cy, a, this);
  }
  UpdateBoundsWithin(caller);
  NotifyChanged();
  return count;
}

int CGroup::Scale(std::uint8_t mode, double x0, double y0, double k) { return ScaleWithin(mode, x0, y0, k, nullptr); }

// Mode 0 scales both axes, 1 only X and 2 only Y; lines skip any other mode, so the count stays 0.
// Positions move away from the fixed point: 4 scaled by 3 about 2 gives 8.
int CGroup::ScaleWithin(std::uint8_t mode, double x0, double y0, double k, CGroup* caller) {
  int count = 0;
  for (CGraphic* p : GroupObj) {
    if (p->Linked) continue;
    const bool keepsShape = typeid(*p) == typeid(CArc) || std::strcmp(p->ClassName(), "COutLineTTFText") == 0;
    if (mode == 0) {
      p->PositionX = x0 + (p->PositionX - x0) * k;
      p->PositionY = y0 + (p->PositionY - y0) * k;
      p->ScaleX *= k;
      p->ScaleY = p->ScaleX;
    } else if (mode == 1) {
      p->PositionX = x0 + (p->PositionX - x0) * k;
      // These shapes move along the other axis too, by the size of k without its sign. A mirroring
      // with k = -1 therefore flips X and leaves Y in place.
      if (keepsShape) p->PositionY = y0 + (p->PositionY - y0) * std::fabs(k);
      p->ScaleX *= k;
    } else if (mode == 2) {
      p->PositionY = y0 + (p->PositionY - y0) * k;
      if (keepsShape) p->PositionX = x0 + (p->PositionX - x0) * std::fabs(k);
      p->ScaleY *= k;
    } else {
      continue;
    }
    p->ApplyTransform();
    ++count;
  }
  bool measuredBySubGroup = false;
  for (CGroup* g : GroupGr) {
    if (g->Linked) continue;
    const int moved = g->ScaleWithin(mode, x0, y0, k, this);
    count += moved;
    // A sub-group's own measure (through UpdateBounds) went on to this group's.
    if (moved != 0 && g->MeasuresBounds()) measuredBySubGroup = true;
  }
  // Nothing moved, so centre and box stay as they are and the view is not told.
  if (count == 0) return 0;
  // An unset centre is the middle of the box as the sub-groups' measures left it.
  if (measuredBySubGroup) UpdateBounds(false);
  if (mode == 0 || mode == 1) SetCentreX(x0 + (GetCentreX() - x0) * k);
  if (mode == 0 || mode == 2) SetCentreY(y0 + (GetCentreY() - y0) * k);
  UpdateBoundsWithin(caller);
  NotifyChanged();
  return count;
}

void CGroup::Reverse() {
  if (GetNestedGroupCount() > 1 && GroupGr.GetCount() > 0) {
    CGroup* first = GroupGr[0];
    RemoveGroup(first);
    InsertGroup(first, -1);
    first->Reverse();
  }
  if (GroupObj.GetCount() >= 2) {
    CGraphic* first = GroupObj[0];
    RemoveObj(first, false);
    InsertObj(first, -1);
  }
}

// ---------------------------------------------------------------- outline and measures

bool CGroup::GetOpenEnds(T2DPoint& first, T2DPoint& second) {
  // Without the connection expert the polygon builder decides: members that make one closed
  // polygon are closed; the ends of an open chain are then unknown.
  GetPolygon();
  // GetPolygon has just brought FictPolygon up to date; when it is false the members close and the
  // two points are left unwritten.
  if (!FictPolygon) return true;
  first = UndefinedPoint;
  second = UndefinedPoint;
  return false;
}

// The coordinates are written only for an open group, and then hold the undefined point, as
// GetOpenEnds knows no real ends.
bool CGroup::IsClosed(double& x, double& y) {
  T2DPoint a = UndefinedPoint, b = UndefinedPoint;
  const bool closed = GetOpenEnds(a, b);
  if (!closed) {
    x = a.x;
    y = a.y;
  }
  return closed;
}

// Members that form one closed polygon are answered with false at once; the costlier search over
// pairs runs only for the rest. IsEndOnItself works the same way.
bool CGroup::FindSelfIntersection(double& x, double& y) {
  GetPolygon();
  return FictPolygon && FindMemberCrossing(x, y);
}

bool CGroup::IsEndOnItself(double& x, double& y) {
  GetPolygon();
  return FictPolygon && FindMemberEndTouch(x, y);
}

namespace {

// The pair searches read members by index over and over, and GetItem would walk the tree each
// time, so the members are laid out flat once.
std::vector<CDrawingPrim*> MembersOf(CGroup& group) {
  std::vector<CDrawingPrim*> members;
  const int n = group.GetItemsCount();
  members.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) members.push_back(group.GetItem(i));
  return members;
}

}  // namespace

// Pairs whose boxes lie farther apart neither meet nor share a stretch: both tests find nothing.
bool CGroup::FindMemberCrossing(double& x, double& y) {
  const std::vector<CDrawingPrim*> members = MembersOf(*this);
  for (CDrawingPrim* m : members)
    if (m->FindSelfIntersection(x, y)) return true;
  // The callback returns false to end the walk at the first hit, so that x and y keep that point
  // and later pairs do not overwrite it.
  bool found = false;
  ForEachNearPair(members, kPairReach, [&](std::size_t i, std::size_t j) {
    found = CDrawingContainer::FindFirstCrossing(members[i], members[j], x, y);
    return !found;
  });
  return found;
}

bool CGroup::FindMemberEndTouch(double& x, double& y) {
  const std::vector<CDrawingPrim*> members = MembersOf(*this);
  for (CDrawingPrim* m : members)
    if (m->IsEndOnItself(x, y)) return true;
  bool found = false;
  ForEachNearPair(members, kPairReach, [&](std::size_t i, std::size_t j) {
    if (CDrawingContainer::FindFirstEndTouch(members[i], members[j], x, y)) {
      found = true;
    } else {
      // Lines that share a stretch need not touch at an end as the test above sees it, so an
      // overlap also counts and gives a point of the common stretch.
      T2DPoint common;
      if (PrimitivesOverlap(members[i], members[j], common)) {
        x = common.x;
        y = common.y;
        found = true;
      }
    }
    return !found;
  });
  return found;
}

// A lone circle is worked out from its radius without building a polygon: radius 2 gives about
// 12.57. Members that do not form a closed polygon have area 0. UpdateProperties has to run before
// Area is read.
double CGroup::GetArea() {
  if (GetItemsCount() == 1) {
    CDrawingPrim* only = GetItem(0);
    if (typeid(*only) == typeid(CCircle)) {
      const double r = static_cast<CCircle*>(only)->Radius;
      return std::numbers::pi * r * r;
    }
  }
  CPolygon* polygon = GetPolygon();
  if (FictPolygon) return 0.0;
  polygon->UpdateProperties();
  return polygon->Area;
}

// Members that are not a CLine add nothing to the length.
double CGroup::GetLength() {
  double total = 0.0;
  const int n = GetItemsCount();
  for (int i = 0; i < n; ++i)
    if (auto* line = dynamic_cast<CLine*>(GetItem(i))) total += line->GetLineLength();
  return total;
}

// Only a sole direct line is asked; a circle inside a sub-group is left to the general answer.
bool CGroup::GetCircle(double& radius, T2DPoint& centre) {
  if (GroupGr.GetCount() == 0 && GroupObj.GetCount() == 1) {
    if (auto* circle = dynamic_cast<CCircle*>(GroupObj[0])) return circle->GetCircle(radius, centre);
  }
  return CDrawingPrim::GetCircle(radius, centre);
}

bool CGroup::IsPointOn(double x, double y) {
  // The box, widened by 0.0001 on each side, turns most far points away before the lines are
  // asked. Because the whole test is negated, NaN coordinates are turned away as well.
  if (!(std::min(MinX, MaxX) < x + 0.0001 && std::max(MinX, MaxX) > x - 0.0001 &&
        std::min(MinY, MaxY) < y + 0.0001 && std::max(MinY, MaxY) > y - 0.0001))
    return false;
  for (int i = GetItemsCount() - 1; i >= 0; --i)
    if (GetItem(i)->IsPointOn(x, y)) return true;
  return false;
}

bool CGroup::HasRoundMember() {
  const int n = GetItemsCount();
  for (int i = 0; i < n; ++i) {
    CDrawingPrim* p = GetItem(i);
    // Auxiliary lines are passed over, so a group whose only arcs are auxiliary does not count as
    // round.
    if (p->Auxiliary) continue;
    if (typeid(*p) == typeid(CArc) || typeid(*p) == typeid(CCircle) ||
        std::strcmp(p->ClassName(), "COutLineTTFText") == 0)
      return true;
  }
  return false;
}

// ---------------------------------------------------------------- attributes and texts

void CGroup::SetAuxiliary(bool value) {
  // Passes the value on to the present members only; lines inserted later keep their own.
  // SetHidden works alike.
  Auxiliary = value;
  for (int i = GroupObj.GetCount() - 1; i >= 0; --i) GroupObj[i]->SetAuxiliary(value);
  for (int i = GroupGr.GetCount() - 1; i >= 0; --i) GroupGr[i]->SetAuxiliary(value);
}

void CGroup::SetHidden(bool value) {
  Hidden = value;
  for (int i = GroupObj.GetCount() - 1; i >= 0; --i) GroupObj[i]->SetHidden(value);
  for (int i = GroupGr.GetCount() - 1; i >= 0; --i) GroupGr[i]->SetHidden(value);
}

TDrawAttributes* CGroup::GetDrawAttributes() {
  // The first line answers for the whole group, so callers must make sure that the group has one.
  if (GetItemsCount() == 0) DRAWING_CHECK_FAILED("TotalObj");
  return GetItem(0)->GetDrawAttributes();
}

void CGroup::SetDrawAttributes(const TDrawAttributes& attributes) {
  const int n = GetItemsCount();
  for (int i = 0; i < n; ++i) GetItem(i)->SetDrawAttributes(attributes);
}

void CGroup::SetFillAttributes(const TFillAttributes& attributes) {
  // The group keeps the fill for itself as well, whereas SetDrawAttributes only hands its values
  // to the lines.
  FillAttributes = attributes;
  const int n = GetItemsCount();
  for (int i = 0; i < n; ++i) GetItem(i)->SetFillAttributes(attributes);
}

bool CGroup::IsStyled() {
  // An empty group has no style of its own.
  return GetItemsCount() > 0 && GetItem(0)->IsStyled();
}

std::int32_t CGroup::GetSerial() { return GetItemsCount() == 0 ? 0 : GetItem(0)->GetSerial(); }

AnsiString CGroup::GetDescription() {
  if (IsRectangle(this)) {
    double width = 0.0, height = 0.0;
    GetSize(width, height);
    return "Rect " + FormatLengthInDisplayUnitsDefault(width) + " x " + FormatLengthInDisplayUnitsDefault(height);
  }
  return "Group of " + std::to_string(GetItemsCount()) + " prims";
}

// Gives one vertex for each line of a closed contour: the line's end 1, or its end 0 if that lies
// within 0.0001 of the next line's end 0. A line from (0,0) to (1,0) followed by one that starts
// at (1,0) gives (1,0). An open group gives an empty list.
std::vector<T2DPoint> CGroup::GetContourVertices() {
  std::vector<T2DPoint> vertices;
  GetPolygon();
  if (FictPolygon) return vertices;
  const int n = GetItemsCount();
  // ChainGroupPrimitives hands over a new list, which the pointer frees on every way out.
  std::unique_ptr<TListT<CGraphic>> chain(ChainGroupPrimitives(this, nullptr));
  if (!chain || n == 0) return vertices;
  std::vector<T2DPoint> ends(2 * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // A chain shorter than the group fails here with the list's index error.
    CGraphic* member = chain->GetItem(i);
    CGraphic::GetDefinedEndPoint(member, 0, ends[2 * i]);
    CGraphic::GetDefinedEndPoint(member, 1, ends[2 * i + 1]);
  }
  vertices.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const T2DPoint& a = ends[2 * i];
    // The index wraps so that the last line is compared with the first: with 4 lines and i = 3, 8
    // modulo 8 is 0.
    const T2DPoint& next = ends[(2 * i + 2) % (2 * n)];
    const bool shared = std::fabs(a.x - next.x) <= 0.0001 && std::fabs(a.y - next.y) <= 0.0001;
    vertices.push_back(shared ? a : ends[2 * i + 1]);
  }
  return vertices;
}

TNumericBar CGroup::GetNumericBar(TNumericBarAnswer& answer) {
  // A selection of exactly one member shows that member's own bar, as if it had been asked
  // directly. An empty selection leaves the answer unfilled.
  if (IsSelectionGroup()) {
    const int primitives = GetObjCount(), groups = GetGroupCount();
    if (primitives == 1 && groups == 0) return GetObj(0)->GetNumericBar(answer);
    if (primitives == 0 && groups == 1) return GetSubGroup(0)->GetNumericBar(answer);
    if (primitives == 0 && groups == 0) return TNumericBar::Abstract;
  }
  answer.Primitive = GetItemsCount() > 0 ? GetItem(0) : nullptr;
  answer.Enabled = true;
  answer.Answered = true;
  return TNumericBar::Group;
}

AnsiString CGroup::GetPropertyText(int index, const AnsiString& arg) {
  switch (index) {
    case 4: return FormatItemLength(GetBoundsWidth());
    // GetArea gives 0 for an open group, so closedness is tested first to show that there is no
    // area instead of an area of zero.
    case 8: return IsClosedWP() ? FormatItemArea(GetArea()) : AnsiString("Undefined");
    case 10: return FormatItemPoint(MinX, MinY, arg);
    case 15: return IsClosedWP() ? "Closed" : "Open";
    case 16: return FormatItemLength(GetLength());
    case 18: return FormatItemLength(GetBoundsHeight());
    case 20: return std::to_string(GetItemsCount());
    default: return CDrawingPrim::GetPropertyText(index, ", ");
  }
}

// Prepares many lines to leave at once. Their groups are locked and their lists held, so each
// leaving line only cuts its link, and the destructor then drops all entries in one pass instead
// of searching the list for every line.
CBulkGroupLeave::CBulkGroupLeave(const std::vector<CGraphic*>& members) {
  Leaving.Reserve(members.size());
  std::unordered_set<CGroup*> seen;
  // Members mostly come group by group: the group just seen is not looked up (nor cast) again.
  CDrawingPrim* last = nullptr;
  for (CGraphic* member : members) {
    Leaving.Insert(member);
    CDrawingPrim* parent = member->GetGroup();
    if (parent == nullptr || parent == last) continue;
    last = parent;
    auto* group = ItemCast<CGroup>(parent);
    // Each group may be entered only once. A second entry would remember ListsHeld as already
    // true, and the destructor would leave the group held for good.
    if (group == nullptr || !seen.insert(group).second) continue;
    group->BeginUpdate();
    // The earlier value is remembered because an outer user such as DeleteContents may already
    // hold the lists and still needs them held afterwards.
    Groups.emplace_back(group, group->ListsHeld);
    group->ListsHeld = true;
  }
}

// For groups that lose all their lines: nothing is looked up, as the destructor empties GroupObj
// outright. Sub-groups stay listed.
CBulkGroupLeave::CBulkGroupLeave(const std::vector<CGroup*>& emptied) : WholeLists(true) {
  std::unordered_set<CGroup*> seen;
  for (CGroup* group : emptied) {
    if (group == nullptr || !seen.insert(group).second) continue;
    group->BeginUpdate();
    Groups.emplace_back(group, group->ListsHeld);
    group->ListsHeld = true;
  }
}

CBulkGroupLeave::~CBulkGroupLeave() {
  for (auto& [group, held] : Groups) {
    // The entries must go before EndUpdate, which measures every line still listed and would
    // otherwise reach lines that are already deleted.
    if (WholeLists) group->GroupObj.SetCount(0);
    else group->DropMembers(Leaving);
    group->ListsHeld = held;
    group->EndUpdate();
  }
}
