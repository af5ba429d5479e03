/*
 * Lets a group of lines and subgroups be asked and set as if it were one machine item. Setters as
 * a rule keep the value in the group's own field and hand it down to the members, while many
 * getters answer from the first member, so the two can differ. A selection group instead compares
 * its members' machine types and heights, and reports undefined or zero when they disagree.
 * Copying, linking and restoring settings walk the members in their own ways, because each line
 * has its own ident, height and parameters.
 */
#include "drawing/machine_group.h"

#include <cmath>
#include <typeinfo>

#include "drawing/drawing_container.h"
#include "drawing/drawing_text.h"
#include "drawing/straight.h"

// Reaches direct members only, subgroups before lines. The calls made through it are virtual, so a
// subgroup answers with its own version and can pass the value further down.
template <typename F>
void CMachineGroup::Down(F f) {
  for (CGroup* g : GroupGr) f(static_cast<CMachineDrawingPrim*>(g));
  for (CGraphic* p : GroupObj) f(static_cast<CMachineDrawingPrim*>(p));
}

void CMachineGroup::SaveToStream(TStream* stream) {
  CGroup::SaveToStream(stream);
  // Comes after all that CGroup writes, so LoadFromStream has to finish the CGroup part before
  // reading it.
  stream->WriteValue<std::int32_t>(CopySourceIdent);
}

int CMachineGroup::LoadFromStream(TStream* stream) {
  const int result = CGroup::LoadFromStream(stream);
  CDrawingContainer* view = GetView();
  const int version = view != nullptr ? view->GetFileVersion() : kCurrentFileVersion;
  // These versions hold no ident for a group; reading one would swallow four bytes of what
  // follows.
  if (version >= 10 && version <= 19) {
    CopySourceIdent = -1;
  } else {
    CopySourceIdent = stream->ReadValue<std::int32_t>();
    // The same range as for single lines, 10001 to 999998, is shifted.
    if (version < 24 && CopySourceIdent > 10000 && CopySourceIdent < 999999) CopySourceIdent += kOldGroupIdentShift;
  }
  return result;
}

double CMachineGroup::GetLineHeight() { return GetItemsCount() == 0 ? UndefinedHeight : First()->GetLineHeight(); }

std::uint8_t CMachineGroup::GetLineMachineTool() {
  // An ordinary group is taken to be of one machine, so its first member speaks for it; only a
  // selection is compared member by member.
  if (!IsSelectionGroup()) return GetItemsCount() == 0 ? mttUndefined : First()->GetLineMachineTool();
  std::uint8_t result = mttUndefined;
  // Lines are compared first and set the type that subgroups must match. Two mttMill lines and one
  // mttComment line give mttUndefined, as does a first line without a type.
  if (GroupObj.GetCount() > 0) {
    result = GroupObj[0]->GetLineMachineTool();
    if (result == mttUndefined) return mttUndefined;
    for (int i = 1; i < GroupObj.GetCount(); ++i)
      if (GroupObj[i]->GetLineMachineTool() != result) return mttUndefined;
  }
  int from = 0;
  if (GroupGr.GetCount() > 0 && result == mttUndefined) {
    result = GroupGr[0]->GetLineMachineTool();
    // The first subgroup supplied the type itself, so comparing starts with the second.
    from = 1;
  }
  if (result != mttUndefined)
    for (int i = from; i < GroupGr.GetCount(); ++i)
      if (GroupGr[i]->GetLineMachineTool() != result) return mttUndefined;
  return result;
}

void CMachineGroup::SetLineMachineTool(std::uint8_t type) {
  // The undefined type is refused, so setting back the answer of a mixed selection does not change
  // its members.
  if (type == mttUndefined || !IsLineMachineType(type)) return;
  CMachineWorks* works = GetMachineWorks();
  if (MachineType != type && works != nullptr && works->GetMachineCount() > 0) {
    CLineMachine* machine = works->MachineToolByMTT(type);
    CMachineParams* params = machine != nullptr ? machine->CreateDefaultLineParams() : nullptr;
    if (params != nullptr) ReplaceMachineParams(params, true);
  }
  MachineType = type;
  // Done even when the group's own type is already equal, since its field may not match the
  // members. The view is told once they have all changed.
  Down([type](CMachineDrawingPrim* m) { m->SetLineMachineTool(type); });
  if (CDrawingContainer* view = GetView()) view->LineMachineToolChanged(this);
}

CMachineParams* CMachineGroup::GetMachineParams() {
  // These are the first member's, not the object SetLineMachineTool installs in the group itself.
  return GetItemsCount() == 0 ? nullptr : First()->GetMachineParams();
}

// The group must not be empty: there is no member to ask, and the group's own field is not used as
// a substitute.
bool CMachineGroup::IsBoundary() {
  if (GetItemsCount() == 0) DRAWING_CHECK_FAILED("TotalObj > 0");
  return First()->IsBoundary();
}

void CMachineGroup::SetBoundary(bool value) {
  Boundary = value;
  Down([value](CMachineDrawingPrim* m) { m->SetBoundary(value); });
}

std::uint8_t CMachineGroup::GetGroupKind() {
  if (GetItemsCount() == 0) DRAWING_CHECK_FAILED("TotalObj > 0");
  return First()->GetGroupKind();
}

void CMachineGroup::SetGroupKind(std::uint8_t kind) {
  GroupKind = kind;
  Down([kind](CMachineDrawingPrim* m) { m->SetGroupKind(kind); });
}

std::uint8_t CMachineGroup::GetRegionRole() {
  return IsSelectionGroup() || GetItemsCount() == 0 ? RegionRole : First()->GetRegionRole();
}

void CMachineGroup::SetRegionRole(std::uint8_t role) {
  RegionRole = role;
  // Members of a selection keep their own roles; GetRegionRole answers from the group's field in
  // that case.
  if (!IsSelectionGroup()) Down([role](CMachineDrawingPrim* m) { m->SetRegionRole(role); });
}

std::uint8_t CMachineGroup::GetProfileMode() { return GetItemsCount() == 0 ? 0 : First()->GetProfileMode(); }

void CMachineGroup::SetProfileMode(std::uint8_t mode) {
  ProfileMode = mode;
  Down([mode](CMachineDrawingPrim* m) { m->SetProfileMode(mode); });
}

double CMachineGroup::GetRelativeHeight() { return GetItemsCount() == 0 ? 0.0 : First()->GetRelativeHeight(); }

void CMachineGroup::SetHeight(std::uint8_t mode, double value) {
  HeightMode = mode;
  HeightValue = value;
  // A relative height is passed on as typed, and each line counts it from its own region: -5 gives
  // 15 inside a region at 20 and 25 inside one at 30.
  Down([mode, value](CMachineDrawingPrim* m) { m->SetHeight(mode, value); });
}

void CMachineGroup::GetHeight(std::uint8_t& mode, double& value) {
  if (!IsSelectionGroup()) {
    if (GetItemsCount() == 0) {
      mode = 0;
      value = 0.0;
    } else {
      First()->GetHeight(mode, value);
    }
    return;
  }
  // Mode 0 with value zero is the answer for differing members, set first so that the early
  // returns below leave it in place.
  mode = 0;
  value = 0.0;
  bool haveRef = false;
  std::uint8_t refMode = 0;
  double refValue = 0.0;
  auto differs = [&](CMachineDrawingPrim* m) {
    std::uint8_t md = 0;
    double v = 0.0;
    m->GetHeight(md, v);
    // The mode must match exactly and the value within 1e-9: 5 and 5.1 differ, 5 and 5.0000000001
    // do not.
    return md != refMode || std::fabs(v - refValue) > 1e-9;
  };
  if (GroupObj.GetCount() > 0) {
    GroupObj[0]->GetHeight(refMode, refValue);
    haveRef = true;
    // Mode 255 on the first line is handed back at once, without comparing the others.
    if (refMode == 255) {
      mode = refMode;
      value = refValue;
      return;
    }
    for (int i = 1; i < GroupObj.GetCount(); ++i)
      if (differs(GroupObj[i])) return;
  }
  int from = 0;
  if (GroupGr.GetCount() > 0 && !haveRef) {
    GroupGr[0]->GetHeight(refMode, refValue);
    haveRef = true;
    from = 1;
  }
  if (haveRef && refMode != 255)
    for (int i = from; i < GroupGr.GetCount(); ++i)
      if (differs(GroupGr[i])) return;
  if (haveRef) {
    mode = refMode;
    value = refValue;
  }
}

void CMachineGroup::StoreRelativeHeight() {
  // The group keeps its first member's value, while each member stores one worked out for itself.
  StoredRelativeHeight = GetRelativeHeight();
  Down([](CMachineDrawingPrim* m) { m->StoreRelativeHeight(); });
}

void CMachineGroup::StoreReferenceHeight() {
  // The base version looks up the region around the group as a whole; the members then store the
  // references of their own regions.
  CMachineDrawingPrim::StoreReferenceHeight();
  Down([](CMachineDrawingPrim* m) { m->StoreReferenceHeight(); });
}

void CMachineGroup::LinkToCopySource(CMachineDrawingPrim* source) {
  CopySourceIdent = source->GetIdent();
  Auxiliary = true;
  Linked = true;
  try {
    SetRegionRole(1);
  } catch (...) {
    // A copy whose role cannot be set stays a plain linked copy.
  }
  auto* src = dynamic_cast<CGroup*>(source);
  // A source that is no group leaves only the group itself linked.
  if (src == nullptr) return;
  // Members are paired by position up to the shorter list, so the copy must hold them in the
  // source's order, or lines would link to the wrong idents.
  for (int i = 0; i < GroupGr.GetCount() && i < src->GroupGr.GetCount(); ++i)
    GroupGr[i]->LinkToCopySource(src->GroupGr[i]);
  for (int j = 0; j < GroupObj.GetCount() && j < src->GroupObj.GetCount(); ++j)
    GroupObj[j]->LinkToCopySource(src->GroupObj[j]);
}

void CMachineGroup::LinkToOpposite(std::int32_t ident, std::uint8_t viewKind, std::uint8_t role) {
  Auxiliary = true;
  Linked = true;
  SetRegionRole(role);
  LinkView = viewKind;
  LinkIdent = ident;
  // All members get the same ident, since the group stands for one item of the other view;
  // LinkToCopySource pairs them one by one instead.
  Down([ident, viewKind, role](CMachineDrawingPrim* m) { m->LinkToOpposite(ident, viewKind, role); });
}

TMachineSettingsRecord* CMachineGroup::SaveMachineSettings(bool second, double) {
  if (GetItemsCount() == 0) return nullptr;
  // The height argument is ignored: UndefinedHeight makes the first member record its own mode and
  // value.
  return First()->SaveMachineSettings(second, UndefinedHeight);
}

void CMachineGroup::RestoreMachineSettings(bool second) {
  // A plain straight takes its view's record as its own RestoreMachineSettings would; the
  // record is looked up once for each run of lines of one view (a chamfer's result holds tens
  // of thousands of straights). Lines of other classes restore their own way.
  bool asked = false;
  CDrawingViewCallbacks* parent = nullptr;
  TMachineSettingsRecord* record = nullptr;
  CGraphic* const* members = GroupObj.begin();
  const std::size_t count = static_cast<std::size_t>(GroupObj.GetCount());
  for (std::size_t k = 0; k < count; ++k) {
    // Tens of thousands of lines scattered in memory: the class and the settings of the line
    // some way ahead are asked for meanwhile.
    constexpr std::size_t kAhead = 8;
    // Keeps the look-ahead inside the array: with 10 lines, k = 1 is the last to fetch one, at
    // index 9.
    if (k + kAhead < count) {
      const CGraphic* ahead = members[k + kAhead];
      __builtin_prefetch(ahead);
      __builtin_prefetch(&ahead->HeightValue, 1);
      __builtin_prefetch(&ahead->DrawAttributes, 1);
    }
    CGraphic* p = members[k];
    // An exact class test, because a class derived from CStraight may restore in its own way and
    // has to go through the virtual call.
    if (typeid(*p) != typeid(CStraight)) {
      p->RestoreMachineSettings(second);
      continue;
    }
    if (!asked || p->GetParent() != parent) {
      asked = true;
      parent = p->GetParent();
      CMachineViewCallbacks* view = p->GetMachineView();
      record = view != nullptr ? view->GetLineSettingsRecord(second) : nullptr;
    }
    // Without a record the line keeps its settings.
    if (record == nullptr) continue;
    if (record->Params.GetSize() > 0) {
      p->ApplySettingsRecord(*record);
      continue;
    }
    // A record without parameters, applied as ApplySettingsRecord applies it, with the calls a
    // plain straight makes there (none of its classes has its own) made directly: its height,
    // its machine where that changes, its drawing attributes.
    p->CMachineDrawingPrim::SetHeight(record->HeightMode, record->Height);
    if (record->MachineType != p->MachineType) p->CMachineDrawingPrim::SetLineMachineTool(record->MachineType);
    p->DrawAttributes = record->DrawAttributes;
  }
}

void CMachineGroup::ApplyMachineSettings(CMachineViewCallbacks* view, bool second) {
  // Only the first direct line takes the settings; without one nothing happens.
  if (GroupObj.GetCount() > 0) GroupObj[0]->ApplyMachineSettings(view, second);
}

void CMachineGroup::SetHeightAndLimit(double limit, double height) {
  HeightLimit = limit;
  HeightMode = 1;
  HeightValue = height;
  // Each member sets its own limit and absolute height, so a relative mode it had is lost.
  Down([limit, height](CMachineDrawingPrim* m) { m->SetHeightAndLimit(limit, height); });
}

void CMachineGroup::SetHeightLimit(double limit) {
  HeightLimit = limit;
  Down([limit](CMachineDrawingPrim* m) { m->SetHeightLimit(limit); });
}

void CMachineGroup::UnifyMachineData() {
  const int n = GetItemsCount();
  // With fewer than two members there is nothing to bring into line.
  if (n < 2) return;
  CDrawingPrim* first = First();
  std::uint8_t mode = 0;
  double value = 0.0;
  first->GetHeight(mode, value);
  for (int i = 1; i < n; ++i) {
    CDrawingPrim* item = GetItem(i);
    item->SetHeight(mode, value);
    // The type has to match before the parameters are assigned, because changing it installs
    // defaults that would overwrite them. The values go into the item's own object, since each
    // line deletes its parameters and a shared pointer would be freed twice.
    if (item->GetLineMachineTool() != first->GetLineMachineTool())
      item->SetLineMachineTool(first->GetLineMachineTool());
    if (item->GetMachineParams() != nullptr && first->GetMachineParams() != nullptr)
      item->GetMachineParams()->Assign(first->GetMachineParams());
  }
}
