#include "drawing/opposite_views.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/graphic.h"
#include "drawing/kernel/polygon_from_items.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "drawing/mill_line_params.h"
#include "drawing/profile_regions.h"
#include "foundation/assertion.h"
#include "foundation/streams.h"
#include "foundation/word_hash.h"
#include "geometry/polygon.h"

namespace {

bool IsDefined(double h, double tolerance) { return std::fabs(h - UndefinedHeight) > tolerance; }

// Keeps a view's modified state and undo switch across generated changes.
class KeepViewState {
public:
  explicit KeepViewState(CDrawingContainer& view, bool suspendUndo)
      : view_(view), wasModified_(view.IsModified()), undoSuspended_(view.UndoSuspended) {
    if (suspendUndo) view_.UndoSuspended = true;
  }
  ~KeepViewState() {
    view_.UndoSuspended = undoSuspended_;
    if (!wasModified_) view_.SetUnmodified();
  }
  KeepViewState(const KeepViewState&) = delete;
  KeepViewState& operator=(const KeepViewState&) = delete;

private:
  CDrawingContainer& view_;
  bool wasModified_;
  bool undoSuspended_;
};

// Records nothing for undo while it lives.
class KeepUndoSwitch {
public:
  explicit KeepUndoSwitch(CDrawingContainer& view) : view_(view), saved_(view.UndoSuspended) {
    view_.UndoSuspended = true;
  }
  ~KeepUndoSwitch() { view_.UndoSuspended = saved_; }
  KeepUndoSwitch(const KeepUndoSwitch&) = delete;
  KeepUndoSwitch& operator=(const KeepUndoSwitch&) = delete;

private:
  CDrawingContainer& view_;
  bool saved_;
};

thread_local int wholeQueryCopies = 0;

// How far inside the outline an item must lie for its copy's nesting to be told without the copy:
// well beyond the float rounding of the polygons and the region map's box margin test.
constexpr double kWellInside = 0.05;

// Reads an item written into the stream (WriteItems) into the view as a copy with new idents, a
// group at the back and a line in front, keeping the modified state and recording nothing for
// undo.
CDrawingPrim* InsertCopyFromStream(CMachineDrawingContainer& view, TMemoryStream& stream) {
  KeepViewState state(view, true);
  stream.Seek(0, soFromBeginning);
  CDrawingPrim* copy = view.InsertObjectsFromStream(&stream);
  if (auto* group = dynamic_cast<CGroup*>(copy)) {
    view.SendToBack(group);
  } else if (copy != nullptr) {
    view.MoveItemToFront(copy);
  }
  return copy;
}

// The lines' settings set aside while an item is written for a query's copy: each line is written
// as a line without settings (the plain parameters a line without any is written with), and gets
// its own back however the writing ends.
class TSettingsAside {
public:
  explicit TSettingsAside(CDrawingPrim* item) {
    const int n = item->GetItemsCount();
    for (int i = 0; i < n; ++i) {
      CDrawingPrim* line = item->GetItem(i);
      if (line == nullptr) continue;
      if (CMachineParams* params = line->ReplaceMachineParams(nullptr, false)) aside_.emplace_back(line, params);
    }
  }
  ~TSettingsAside() {
    for (auto it = aside_.rbegin(); it != aside_.rend(); ++it) it->first->ReplaceMachineParams(it->second, false);
  }
  TSettingsAside(const TSettingsAside&) = delete;
  TSettingsAside& operator=(const TSettingsAside&) = delete;

private:
  std::vector<std::pair<CDrawingPrim*, CMachineParams*>> aside_;
};

// Copies put into a view for the length of one query; removed again however the query ends.
// The through questions of the top and bottom faces ask the copies for their outlines, heights,
// machines, roles and links only, never for their lines' settings: those copies leave the
// settings out (with their operations and zones, the most of a line's record to write, read
// and free again), unless a CWholeQueryCopies scope asks for whole copies.
class TemporaryCopies {
public:
  TemporaryCopies(CMachineDrawingContainer& view, bool withoutSettings)
      : view_(view), state_(view, true), idents_(&view), withoutSettings_(withoutSettings && wholeQueryCopies == 0) {}
  ~TemporaryCopies() {
    for (auto it = copies_.rbegin(); it != copies_.rend(); ++it)
      if (view_.Contains(*it)) view_.DeleteRegionGroup(*it);
  }
  TemporaryCopies(const TemporaryCopies&) = delete;
  TemporaryCopies& operator=(const TemporaryCopies&) = delete;
  CDrawingPrim* Insert(CDrawingPrim* item) {
    CDrawingPrim* copy = nullptr;
    if (withoutSettings_ && item != nullptr) {
      TMemoryStream stream;
      {
        const TSettingsAside aside(item);
        item->WriteItems(&stream, false);
      }
      copy = InsertCopyFromStream(view_, stream);
    } else {
      copy = view_.InsertCopyOfPrim(item);
    }
    if (copy != nullptr) copies_.push_back(copy);
    return copy;
  }
  // A copy of an item already written as Insert writes it without the lines' settings.
  CDrawingPrim* InsertWritten(TMemoryStream& stream) {
    CDrawingPrim* copy = InsertCopyFromStream(view_, stream);
    if (copy != nullptr) copies_.push_back(copy);
    return copy;
  }

private:
  CMachineDrawingContainer& view_;
  KeepViewState state_;
  // The copies are gone before the counters are put back.
  CKeepIdentCounters idents_;
  const bool withoutSettings_;
  std::vector<CDrawingPrim*> copies_;
};

CMachineOperationParams* OperationParamsOf(CDrawingPrim* item) {
  CMachineParams* params = item->GetMachineParams();
  return params != nullptr ? params->GetOperationParams() : nullptr;
}

CMachineOperationParams* OppositeOperationParamsOf(CDrawingPrim* item) {
  IMillLineParams* mill = MillParamsOf(item->GetMachineParams());
  return mill != nullptr ? mill->GetOppositeOperationParams() : nullptr;
}

// Makes a new copy of a source region an imported copy seen from the other face.
void ImportOne(CMachineDrawingContainer& view, CDrawingPrim* source) {
  CDrawingPrim* copy = view.InsertCopyOfPrim(source);
  if (copy == nullptr) return;
  copy->LinkToCopySource(source);
  if (IMillLineParams* mill = MillParamsOf(copy->GetMachineParams())) mill->SwapSides();
  CMachineOperationParams* target = OperationParamsOf(copy);
  CMachineOperationParams* from = OppositeOperationParamsOf(source);
  if (target != nullptr && from != nullptr) target->Assign(from);
  view.MoveItemToFront(copy);
}

bool IsGroupItem(CDrawingPrim* item) { return dynamic_cast<CGroup*>(item) != nullptr; }

CDrawingPrim* ClosedOutermost(CMachineDrawingContainer& v, std::uint8_t m, bool fallBackToFirst) {
  CDrawingPrim* q = v.GetOutermostRegion(m);
  if (q == nullptr && fallBackToFirst) q = v.FindFirstRegion(m);
  if (q != nullptr && !q->IsClosedWP()) q = nullptr;
  return q;
}

}  // namespace

// ---------------------------------------------------------------- the views of a design

std::uint8_t CMachineDrawingContainer::GetViewMachineTool() {
  if (GetViewKind() != vTop && FParent != nullptr) {
    if (CMachineDrawingContainer* top = GetMachineViewOfDesign(*this, vTop); top != nullptr && top != this)
      return top->GetViewMachineTool();
  }
  CMachineWorks* works = GetMachineWorks();
  if (works == nullptr) return mttMill;
  const int n = GetTopLevelItemCount(true);
  for (int i = 0; i < n; ++i) {
    const std::uint8_t mtt = GetTopLevelItem(i)->GetLineMachineTool();
    CLineMachine* machine = works->MachineToolByMTT(mtt);
    if (machine != nullptr && machine->WorksInDepth()) return mtt;
  }
  return mttMill;
}

CMachineDrawingContainer* GetMachineViewOfDesign(CMachineDrawingContainer& view, std::uint8_t kind) {
  if (view.FParent == nullptr || kind >= view.FParent->GetCount()) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(view.FParent->GetContainer(kind));
}

CMachineDrawingContainer* GetOppositeMachineView(CMachineDrawingContainer& view) {
  const std::uint8_t kind = view.GetViewKind();
  if (kind > vBack) return nullptr;
  return GetMachineViewOfDesign(view, ViewOpposite(kind));
}

// ---------------------------------------------------------------- copies

CDrawingPrim* CMachineDrawingContainer::InsertCopyOfPrim(CDrawingPrim* item) {
  if (item == nullptr) return nullptr;
  TMemoryStream stream;
  item->WriteItems(&stream, false);
  return InsertCopyFromStream(*this, stream);
}

void CMachineDrawingContainer::MoveItemToFront(CDrawingPrim* item) {
  if (auto* group = dynamic_cast<CGroup*>(item)) {
    const int at = GroupObjList->IndexOf(group);
    if (at <= 0) return;
    GroupObjList->Delete(at);
    GroupObjList->Insert(0, group);
  } else if (auto* prim = dynamic_cast<CGraphic*>(item)) {
    const int at = GraphObjList->IndexOf(prim);
    if (at <= 0) return;
    GraphObjList->Delete(at);
    GraphObjList->Insert(0, prim);
  }
}

void CMachineDrawingContainer::MoveItemToEnd(CDrawingPrim* item) {
  if (auto* group = dynamic_cast<CGroup*>(item)) {
    const int at = GroupObjList->IndexOf(group);
    if (at < 0 || at == GroupObjList->GetCount() - 1) return;
    GroupObjList->Delete(at);
    GroupObjList->Add(group);
  } else if (auto* prim = dynamic_cast<CGraphic*>(item)) {
    const int at = GraphObjList->IndexOf(prim);
    if (at < 0 || at == GraphObjList->GetCount() - 1) return;
    GraphObjList->Delete(at);
    GraphObjList->Add(prim);
  }
}

bool IsImportedCopy(CDrawingPrim* item) { return item != nullptr && item->CopySourceIdent != -1; }

bool IsLinkedOutlineItem(CDrawingPrim* item) {
  return item != nullptr && item->CopySourceIdent == -1 && item->Linked && item->Auxiliary;
}

namespace {

// Calls f for each region of machine m drawn in the source view itself: not its outline, no
// imported copy, no linked outline and no boundary. The regions are listed first, as the through
// test of a region may put copies into the other view.
template <typename F>
void ForEachOwnRegion(CMachineDrawingContainer& source, std::uint8_t m, CDrawingPrim* outline, F f) {
  std::vector<CDrawingPrim*> regions;
  const int n = source.GetRegionCount(m);
  for (int i = 0; i < n; ++i) regions.push_back(source.GetRegion(m, i));
  for (CDrawingPrim* r : regions) {
    if (r == outline || IsImportedCopy(r) || IsLinkedOutlineItem(r) || r->IsBoundary()) continue;
    f(r);
  }
}

// The common start of an import from another view: that view of the design (nothing for this
// view itself or a missing one), both views' maps dropped, this view's modified state kept for
// the length of the import.
template <typename F>
void ImportFromView(CMachineDrawingContainer& target, std::uint8_t sourceView, F import) {
  CMachineDrawingContainer* source = GetMachineViewOfDesign(target, sourceView);
  if (source == nullptr || source == &target) return;
  KeepViewState state(target, false);
  target.ClearAllMachineRegionMaps();
  source->ClearAllMachineRegionMaps();
  // The through questions of the source's regions read the target view, which the import only
  // adds copies to, each set up before the next question.
  const CSteadyOppositeViews steady;
  // Those of a top or bottom face put their copies into the opposite view only, and the import
  // writes to the target: the source stays as it is throughout, and its maps are compared with
  // its lines once (the copies coming and going elsewhere move the common shape stamp, which
  // would have them compared again at every question).
  const std::uint8_t kind = source->GetViewKind();
  std::optional<CMachineDrawingContainer::TSteadyGeometry> steadySource;
  if (kind == vTop || kind == vBottom) steadySource.emplace(*source);
  import(*source, target.GetViewMachineTool());
}

}  // namespace

void CMachineDrawingContainer::ImportOutlineFromView(std::uint8_t sourceView) {
  ImportFromView(*this, sourceView, [&](CMachineDrawingContainer& source, std::uint8_t m) {
    CDrawingPrim* outline = ClosedOutermost(source, m, true);
    if (sourceView == vTop && outline != nullptr && !outline->Auxiliary) ImportOne(*this, outline);
    ForEachOwnRegion(source, m, outline, [this](CDrawingPrim* r) {
      if (r->CanCutThrough()) ImportOne(*this, r);
    });
  });
}

void CMachineDrawingContainer::ImportInnerRegionsFromView(std::uint8_t sourceView) {
  ImportFromView(*this, sourceView, [this](CMachineDrawingContainer& source, std::uint8_t m) {
    CDrawingPrim* outline = ClosedOutermost(source, m, false);
    ForEachOwnRegion(source, m, outline, [this](CDrawingPrim* r) {
      if (r->CanCutThrough()) return;
      if (CDrawingPrim* copy = InsertCopyOfPrim(r)) copy->LinkToCopySource(r);
    });
  });
}

void CMachineDrawingContainer::ImportOutlineUnlessCopied(std::uint8_t sourceView) {
  if (!HasImportedCopies()) ImportOutlineFromView(sourceView);
}

TWriteBackResult CMachineDrawingContainer::WriteBackImportedCopies(std::uint8_t sourceView) {
  TWriteBackResult result;
  CMachineDrawingContainer* source = GetMachineViewOfDesign(*this, sourceView);
  if (source == nullptr || source == this) return result;
  KeepViewState state(*this, true);
  for (bool deleted = true; deleted;) {
    deleted = false;
    const std::uint8_t m = GetViewMachineTool();
    for (int i = GetRegionCount(m) - 1; i >= 0; --i) {
      CDrawingPrim* copy = GetRegion(m, i);
      if (!IsImportedCopy(copy)) continue;
      const std::int32_t ident = copy->CopySourceIdent;
      const bool group = IsGroupItem(copy);
      // The source is of the copy's own kind: a group copy never writes into a line and back.
      CDrawingPrim* origin = source->FindRegionByIdent(ident);
      if (origin != nullptr && IsGroupItem(origin) != group) origin = nullptr;
      // Groups of old files were numbered from 10001; a copy made before the shift still
      // names the old number. Only group copies with such a number take the shifted ident.
      if (origin == nullptr && group && ident >= kFirstGroupIdent - kOldGroupIdentShift && ident < kFirstGroupIdent) {
        origin = source->FindRegionByIdent(ident + kOldGroupIdentShift);
        if (origin != nullptr && !IsGroupItem(origin)) origin = nullptr;
      }
      if (origin == nullptr) {
        // Its source item is gone: nothing to write into, the copy goes all the same.
        ++result.Orphaned;
      } else {
        IMillLineParams* from = MillParamsOf(copy->GetMachineParams());
        IMillLineParams* to = MillParamsOf(origin->GetMachineParams());
        if (from != nullptr && to != nullptr) to->FarEdge().Set(from->NearEdge());
        CMachineOperationParams* ops = OperationParamsOf(copy);
        CMachineOperationParams* target = OppositeOperationParamsOf(origin);
        if (ops != nullptr && target != nullptr) target->Assign(ops);
        ++result.Written;
      }
      DeleteRegionGroup(copy);
      deleted = true;
      break;
    }
  }
  return result;
}

// ---------------------------------------------------------------- finding copies

CDrawingPrim* CMachineDrawingContainer::GetCopyPrimOrigin(CDrawingPrim* copyPrim) {
  if (copyPrim == nullptr) return nullptr;
  const bool group = IsGroupItem(copyPrim);
  if (!IsImportedCopy(copyPrim)) {
    if (group) return FindGroupByIdent(copyPrim->GetIdent());
    return FindObjByIdent(copyPrim->GetIdent());
  }
  if (!group && dynamic_cast<CGraphic*>(copyPrim) == nullptr)
    AssertionFailed(FormatAssertionText("_cios(CGroup, CopyPrim) || _cios(CGraphic, CopyPrim)", __FILE__, __LINE__));
  if (group) {
    for (CGroup* g : *GroupObjList)
      if (g->CopySourceIdent == copyPrim->CopySourceIdent) return g;
    return nullptr;
  }
  for (CGraphic* p : *GraphObjList)
    if (p->CopySourceIdent == copyPrim->CopySourceIdent) return p;
  return nullptr;
}

CDrawingPrim* CMachineDrawingContainer::FindCopyBySource(std::int32_t ident) {
  if (ident == -1) return nullptr;
  if (ident >= kFirstGroupIdent) {
    for (CGroup* g : *GroupObjList)
      if (g->CopySourceIdent == ident) return g;
    return nullptr;
  }
  for (CGraphic* p : *GraphObjList)
    if (p->CopySourceIdent == ident) return p;
  return nullptr;
}

CDrawingPrim* CMachineDrawingContainer::FindCopyOf(CDrawingPrim* item) {
  return item != nullptr ? FindCopyBySource(item->GetIdent()) : nullptr;
}

CDrawingPrim* CMachineDrawingContainer::FindTopOutlineCounterpart(std::uint8_t mtt) {
  if (mtt == mttUndefined) return nullptr;
  CMachineDrawingContainer* top = GetViewKind() == vTop ? this : GetMachineViewOfDesign(*this, vTop);
  if (top == nullptr) return nullptr;
  CDrawingPrim* outline = top->GetOutermostRegion(mtt);
  if (outline == nullptr) return nullptr;
  UpdateMachineRegionMap(mtt);
  switch (GetViewKind()) {
    case vTop:
      return outline;
    case vBottom:
      return FindCopyBySource(outline->GetIdent());
    default: {
      const int n = GetRegionCount(mtt);
      for (int i = 0; i < n; ++i) {
        CDrawingPrim* r = GetRegion(mtt, i);
        if (IsLinkedOutlineItem(r) && r->LinkView == vTop && r->LinkIdent == outline->GetIdent()) return r;
      }
      return nullptr;
    }
  }
}

CDrawingPrim* CMachineDrawingContainer::GetLinkedOutline(std::uint8_t mtt) {
  CDrawingPrim* outermost = GetOutermostRegion(mtt);
  return IsLinkedOutlineItem(outermost) ? outermost : nullptr;
}

bool CMachineDrawingContainer::HasLinkedOutlineCopy() {
  for (CGraphic* p : *GraphObjList)
    if (IsLinkedOutlineItem(p)) return true;
  return false;
}

bool CMachineDrawingContainer::HasImportedCopies() {
  for (CGraphic* p : *GraphObjList)
    if (IsImportedCopy(p)) return true;
  return false;
}

// ---------------------------------------------------------------- parameters across views

void CMachineDrawingContainer::CopyOperationParamsFromCopy(CMachineDrawingContainer& other) {
  const std::uint8_t m = GetViewMachineTool();
  const int n = other.GetTopLevelItemCount(true);
  for (int i = 0; i < n; ++i) {
    CDrawingPrim* item = other.GetTopLevelItem(i);
    if (IsLinkedOutlineItem(item)) continue;
    CDrawingPrim* z = GetCopyPrimOrigin(item);
    if (z == nullptr) continue;
    CMachineOperationParams* to = OperationParamsOf(z);
    CMachineOperationParams* from = OperationParamsOf(item);
    if (to != nullptr && from != nullptr) to->Assign(from);
    if (z->GetLineMachineTool() == m) {
      CMachineOperationParams* oppTo = OppositeOperationParamsOf(z);
      CMachineOperationParams* oppFrom = OppositeOperationParamsOf(item);
      if (oppTo != nullptr && oppFrom != nullptr) oppTo->Assign(oppFrom);
    }
  }
}

void CMachineDrawingContainer::CopyParamsFromOpposite() {
  CMachineDrawingContainer* opposite = GetOppositeMachineView(*this);
  if (opposite == nullptr) return;
  const int n = GetTopLevelItemCount(true);
  for (int i = 0; i < n; ++i) {
    CDrawingPrim* copy = GetTopLevelItem(i);
    if (!IsImportedCopy(copy)) continue;
    CDrawingPrim* source = opposite->FindRegionByIdent(copy->CopySourceIdent);
    if (source == nullptr) continue;
    CMachineOperationParams* to = OperationParamsOf(copy);
    CMachineOperationParams* from = OppositeOperationParamsOf(source);
    if (to != nullptr && from != nullptr) to->Assign(from);
  }
}

// ---------------------------------------------------------------- removing

namespace {
template <typename Pred>
void DeleteTopLevelWhile(CMachineDrawingContainer& view, Pred pred) {
  for (bool found = true; found;) {
    found = false;
    for (int i = view.GetTopLevelItemCount(true) - 1; i >= 0; --i) {
      CDrawingPrim* item = view.GetTopLevelItem(i);
      if (!pred(item)) continue;
      view.DeleteRegionGroup(item);
      found = true;
      break;
    }
  }
}
}  // namespace

void CMachineDrawingContainer::DeleteLinkedOutlineCopies() {
  KeepViewState state(*this, false);
  DeleteTopLevelWhile(*this, IsLinkedOutlineItem);
}

void CMachineDrawingContainer::DeleteAllCopies() {
  KeepViewState state(*this, true);
  DeleteTopLevelWhile(*this, [](CDrawingPrim* item) { return IsImportedCopy(item) || IsLinkedOutlineItem(item); });
}

void CMachineDrawingContainer::RemoveLinesOfMachine(std::uint8_t mtt) {
  std::vector<CGraphic*> lines;
  for (CGraphic* p : *GraphObjList)
    if (p->GetLineMachineTool() == mtt) lines.push_back(p);
  if (lines.empty()) return;
  for (CGraphic* p : lines) {
    if (auto* group = dynamic_cast<CGroup*>(p->GetGroup())) group->RemoveObj(p);
    DeleteItem(p);
  }
  DeleteEmptyGroups();
}

// ---------------------------------------------------------------- through heights

CDrawingPrim* TOutermostRegions::Outermost(std::uint8_t mtt) {
  TEntry& e = FOutermost[mtt];
  if (!e.Known) e = {true, FView != nullptr ? FView->GetOutermostRegion(mtt) : nullptr};
  return e.Region;
}

CDrawingPrim* TOutermostRegions::OutermostVisible(std::uint8_t mtt) {
  TEntry& e = FVisible[mtt];
  if (!e.Known) e = {true, FView != nullptr ? FView->GetOutermostVisibleRegion(mtt) : nullptr};
  return e.Region;
}

CWholeQueryCopies::CWholeQueryCopies() { ++wholeQueryCopies; }
CWholeQueryCopies::~CWholeQueryCopies() { --wholeQueryCopies; }

bool ComputeThroughHeight(CMachineDrawingContainer& view, CDrawingPrim* item, double& height) {
  return ComputeThroughHeight(view, item, height, nullptr);
}

namespace {

// An item as a query's copy of it is written (its lines without their settings).
void WriteQueryCopy(TMemoryStream& stream, CDrawingPrim* item) {
  const TSettingsAside aside(item);
  item->WriteItems(&stream, false);
}

// Every state of an item of the opposite view that its regions, their nesting and heights, or a
// copy's lookup can read: its record with its settings, and the flags the record leaves out.
void WriteOppositeItem(TMemoryStream& stream, CDrawingPrim* item) {
  item->WriteItems(&stream, true);
  CDrawingPrim* group = item->GetGroup();
  stream.WriteValue<std::int32_t>(group != nullptr ? group->GetIdent() : 0);
  stream.WriteValue<std::uint8_t>(static_cast<std::uint8_t>((item->Auxiliary ? 1 : 0) | (item->Linked ? 2 : 0) |
                                                            (item->Hidden ? 4 : 0) | (item->DrawingTest ? 8 : 0)));
  stream.WriteValue<std::int32_t>(item->LinkIdent);
  stream.WriteValue<std::uint8_t>(item->LinkView);
  stream.WriteValue<double>(item->StoredRelativeHeight);
  stream.WriteValue<std::uint8_t>(item->GetLineMachineTool());
  stream.WriteValue<std::uint8_t>(item->GetRegionRole());
}

// What a through question asks of the opposite view: the copies it puts there and what it asks
// of them. With the opposite view as it stands (WriteOppositeView), the inputs of the opposite
// facts: the same inputs give the same facts. Each copy's length is written before it, so that
// two questions write the same exactly when their copies and what they ask are the same.
void WriteOppositeQuestion(TMemoryStream& stream, CMachineDrawingContainer& opposite, const TMemoryStream& item,
                           const TMemoryStream* outline, std::uint8_t mtt, std::uint8_t kind, bool outermost) {
  stream.WriteValue<std::uint8_t>(kind);
  stream.WriteValue<std::uint8_t>(mtt);
  stream.WriteValue<std::uint8_t>(outermost ? 1 : 0);
  const auto at = reinterpret_cast<std::uintptr_t>(&opposite);
  stream.WriteValue<std::uint64_t>(static_cast<std::uint64_t>(at));
  for (const TMemoryStream* copy : {&item, outline}) {
    const std::int64_t size = copy != nullptr ? static_cast<std::int64_t>(copy->Bytes().size()) : -1;
    stream.WriteValue<std::int64_t>(size);
    if (size > 0) stream.WriteBuffer(copy->Memory(), static_cast<std::int32_t>(size));
  }
}

using TBytes = std::vector<std::uint8_t>;

}  // namespace

// The opposite view as a through question reads it: its own switch, ident counters and item
// counts (Head), and the writings of its groups and lines in order (WriteOppositeItem), each
// held once for equal bytes. Two views write the same bytes exactly when their writings are
// equal: the items' records are read back one after the other, so none is the beginning of
// another, and their number is in the head.
struct TOppositeViewWriting {
  TBytes Head;
  std::vector<std::shared_ptr<const TBytes>> Items;
  bool operator==(const TOppositeViewWriting& other) const { return Head == other.Head && Items == other.Items; }
};

namespace {

std::uint64_t HashOf(const TBytes& bytes) {
  TWordHash h;
  h.AddBytes(bytes.data(), bytes.size());
  return h.Value;
}

std::uint64_t HashOf(const TOppositeViewWriting& writing) {
  TWordHash h;
  h.AddBytes(writing.Head.data(), writing.Head.size());
  for (const std::shared_ptr<const TBytes>& item : writing.Items) h.Add(item.get());
  return h.Value;
}

// Every writing that something keeps, held once: two equal writings are one object, so that a
// kept answer finds the opposite view unchanged by comparing addresses, and a view edited and put
// back again before the next question is found as it was. The hash only finds the candidates; the
// values decide. Never freed: kept writings may be let go of during the program's exit.
template <typename T>
class THeldOnce {
public:
  static THeldOnce& Of() {
    static THeldOnce* held = new THeldOnce;
    return *held;
  }
  std::shared_ptr<const T> Share(T value) {
    const std::uint64_t key = HashOf(value);
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::weak_ptr<const T>>& bucket = byHash_[key];
    for (auto it = bucket.begin(); it != bucket.end();) {
      std::shared_ptr<const T> held = it->lock();
      if (held == nullptr) {
        it = bucket.erase(it);
        continue;
      }
      if (*held == value) return held;
      ++it;
    }
    auto held = std::make_shared<const T>(std::move(value));
    bucket.push_back(held);
    // The writings nobody keeps any more are dropped now and then, not at each share.
    if (++shared_ % 4096 == 0) {
      for (auto entry = byHash_.begin(); entry != byHash_.end();) {
        std::erase_if(entry->second, [](const std::weak_ptr<const T>& w) { return w.expired(); });
        entry = entry->second.empty() ? byHash_.erase(entry) : std::next(entry);
      }
    }
    return held;
  }

private:
  std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::vector<std::weak_ptr<const T>>> byHash_;
  std::uint64_t shared_ = 0;
};

// Whether every kept answer is held to the inputs written whole as one stream as well, and a
// different verdict fails: the check of the writings and of the steady runs, for a run of the
// tests by hand (TESSALINE_CHECK_OPPOSITE_ANSWERS set in the environment).
bool OppositeAnswersChecked() {
  static const bool checked = std::getenv("TESSALINE_CHECK_OPPOSITE_ANSWERS") != nullptr;
  return checked;
}

// Ends the process: a failed check must not be taken for a failure the caller may go on after.
[[noreturn]] void FailCheck(const char* text) {
  std::fprintf(stderr, "%s\n", FormatAssertionText(text, __FILE__, __LINE__).c_str());
  std::fflush(stderr);
  std::abort();
}

TKeptOppositeAnswer& KeptOf(CDrawingPrim* item) {
  if (item->KeptOppositeAnswer == nullptr) item->KeptOppositeAnswer = std::make_unique<TKeptOppositeAnswer>();
  return *item->KeptOppositeAnswer;
}

// The steady run of this thread (CSteadyOppositeViews), 0 outside one; each run has a number
// of its own.
std::atomic<std::uint64_t> lastSteadyRun{0};
thread_local int steadyDepth = 0;
thread_local std::uint64_t steadyRun = 0;

// A view's writing taken in the steady run, with the versions of its item lists then.
struct TSteadyView {
  std::uint64_t Instance = 0;
  std::uint64_t Graphics = 0;
  std::uint64_t Groups = 0;
  std::shared_ptr<const TOppositeViewWriting> Writing;
};
thread_local std::vector<TSteadyView> steadyViews;

void WriteOppositeHead(TMemoryStream& stream, CMachineDrawingContainer& opposite) {
  stream.WriteValue<std::uint8_t>(opposite.UsesStoredHeights() ? 1 : 0);
  stream.WriteValue<std::int32_t>(opposite.NextObjIdent);
  stream.WriteValue<std::int32_t>(opposite.NextGroupIdent);
  stream.WriteValue<std::int32_t>(opposite.GetGroupObjCount());
  stream.WriteValue<std::int32_t>(opposite.GetGraphObjCount());
}

// The item's writing as an item of an opposite view: within a steady run, the one taken first in
// the run. Written again, it keeps the object it had while the bytes are the same.
std::shared_ptr<const TBytes> ItemWriting(CDrawingPrim* item) {
  TKeptOppositeAnswer& kept = KeptOf(item);
  if (steadyRun != 0 && kept.WrittenInRun == steadyRun) return kept.Written;
  TMemoryStream stream;
  WriteOppositeItem(stream, item);
  if (kept.Written == nullptr || *kept.Written != stream.Bytes())
    kept.Written = THeldOnce<TBytes>::Of().Share(stream.TakeBytes());
  kept.WrittenInRun = steadyRun;
  return kept.Written;
}

std::shared_ptr<const TOppositeViewWriting> WriteOppositeView(CMachineDrawingContainer& opposite) {
  TOppositeViewWriting writing;
  TMemoryStream head;
  WriteOppositeHead(head, opposite);
  writing.Head = head.TakeBytes();
  const int groups = opposite.GetGroupObjCount(), lines = opposite.GetGraphObjCount();
  writing.Items.reserve(static_cast<std::size_t>(groups) + static_cast<std::size_t>(lines));
  for (int i = 0; i < groups; ++i) writing.Items.push_back(ItemWriting(opposite.GetGroupObj(i)));
  for (int i = 0; i < lines; ++i) writing.Items.push_back(ItemWriting(opposite.GetGraphObj(i)));
  return THeldOnce<TOppositeViewWriting>::Of().Share(std::move(writing));
}

// The opposite view's writing now. Within a steady run it is taken again only when the view's
// lists have changed since or its head writes otherwise, and then only from the writings of the
// items new in the run.
std::shared_ptr<const TOppositeViewWriting> OppositeViewWriting(CMachineDrawingContainer& opposite) {
  if (steadyRun == 0) return WriteOppositeView(opposite);
  TSteadyView now{opposite.InstanceNumber(), opposite.GraphObjList->Version(), opposite.GroupObjList->Version(), {}};
  auto kept = std::find_if(steadyViews.begin(), steadyViews.end(),
                           [&](const TSteadyView& v) { return v.Instance == now.Instance; });
  if (kept != steadyViews.end() && kept->Graphics == now.Graphics && kept->Groups == now.Groups) {
    TMemoryStream head;
    WriteOppositeHead(head, opposite);
    if (head.Bytes() == kept->Writing->Head) return kept->Writing;
  }
  now.Writing = WriteOppositeView(opposite);
  if (kept != steadyViews.end()) *kept = now;
  else steadyViews.push_back(now);
  return now.Writing;
}

// The opposite view written as one stream, as the check holds the answers to.
void WriteWholeOppositeView(TMemoryStream& stream, CMachineDrawingContainer& opposite) {
  WriteOppositeHead(stream, opposite);
  const int groups = opposite.GetGroupObjCount(), lines = opposite.GetGraphObjCount();
  for (int i = 0; i < groups; ++i) WriteOppositeItem(stream, opposite.GetGroupObj(i));
  for (int i = 0; i < lines; ++i) WriteOppositeItem(stream, opposite.GetGraphObj(i));
}

// The outline polygon an item's copy gets in another view's region map (GetPolygon's settings;
// the step is the plain one a copy starts with). A circle's draws its random start, as the
// copy's would.
std::int8_t BuildCopyPolygon(CPolygon& polygon, CDrawingPrim* item) {
  polygon.LimitSegments = false;
  polygon.Step = 1.0;
  return BuildFromGroup(polygon, item, true);
}

// The exact box of a circle, or of a group of straights and arcs (its members' boxes: a group's
// own box is not refreshed when a member moves). False for any other item.
bool ExactBoxOf(CDrawingPrim* item, double box[4]) {
  if (typeid(*item) == typeid(CCircle)) {
    item->GetBounds(box[0], box[1], box[2], box[3]);
    return true;
  }
  if (dynamic_cast<CGroup*>(item) == nullptr) return false;
  const int n = item->GetItemsCount();
  if (n < 2) return false;
  for (int i = 0; i < n; ++i) {
    CDrawingPrim* member = item->GetItem(i);
    if (member == nullptr || (typeid(*member) != typeid(CStraight) && typeid(*member) != typeid(CArc))) return false;
    double b[4] = {};
    member->GetBounds(b[0], b[1], b[2], b[3]);
    if (i == 0) {
      std::copy(b, b + 4, box);
    } else {
      box[0] = std::min(box[0], b[0]);
      box[1] = std::min(box[1], b[1]);
      box[2] = std::max(box[2], b[2]);
      box[3] = std::max(box[3], b[3]);
    }
  }
  return true;
}

// Whether the box lies inside the convex polygon, every corner at least margin from each side.
// False for a polygon that is not convex.
bool BoxWellInsideConvex(const CPolygon& polygon, const double box[4], double margin) {
  const std::int32_t n = polygon.PointCount;
  if (n < 3) return false;
  double area = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    const T2DCoordDef& a = polygon.Points[i];
    const T2DCoordDef& b = polygon.Points[(i + 1) % n];
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  if (area == 0.0) return false;
  const double sign = area > 0.0 ? 1.0 : -1.0;
  const double corners[4][2] = {{box[0], box[1]}, {box[2], box[1]}, {box[2], box[3]}, {box[0], box[3]}};
  for (std::int32_t i = 0; i < n; ++i) {
    const T2DCoordDef& a = polygon.Points[i];
    const T2DCoordDef& b = polygon.Points[(i + 1) % n];
    const T2DCoordDef& c = polygon.Points[(i + 2) % n];
    const double ex = static_cast<double>(b.x) - a.x, ey = static_cast<double>(b.y) - a.y;
    const double length = std::sqrt(ex * ex + ey * ey);
    if (length == 0.0) return false;
    // Convex: every turn to the same side.
    if (sign * (ex * (static_cast<double>(c.y) - b.y) - ey * (static_cast<double>(c.x) - b.x)) <= 0.0) return false;
    for (const auto& corner : corners) {
      const double across = sign * (ex * (corner[1] - a.y) - ey * (corner[0] - a.x)) / length;
      if (!(across >= margin)) return false;
    }
  }
  return true;
}

// Whether the item's outline, as its copy's, starts at a random place: a circle's does.
bool DrawsRandomStart(CDrawingPrim* item) { return typeid(*item) == typeid(CCircle); }

// The opposite facts of a top face's item when the opposite view holds nothing yet: its copy and
// the outline's would be alone there, and the region map nests the item's copy in the outline's
// (the solid region around it, at the outline's height) when the item lies well inside a convex
// outline of straights. Answered without the copies for such an item only; false leaves the
// answer to the copies. A circle's outline polygon is still built, as its copy's would be, so
// that the random starts of later circles stay the same.
bool FactsBesideEmptyOpposite(CMachineDrawingContainer& opposite, CDrawingPrim* item, CDrawingPrim* outline,
                              std::uint8_t mtt, bool outermost, TOppositeFacts& facts) {
  if (outermost || outline == nullptr || outline == item) return false;
  if (opposite.GetGroupObjCount() != 0 || opposite.GetGraphObjCount() != 0) return false;
  if (item->GetLineMachineTool() != mtt || outline->GetLineMachineTool() != mtt) return false;
  if (item->GetRegionRole() == 3 || outline->GetRegionRole() == 3 || outline->CopySourceIdent != -1) return false;
  if (dynamic_cast<CGroup*>(outline) == nullptr) return false;
  const int members = outline->GetItemsCount();
  if (members < 3) return false;
  for (int i = 0; i < members; ++i) {
    CDrawingPrim* member = outline->GetItem(i);
    if (member == nullptr || typeid(*member) != typeid(CStraight)) return false;
  }
  // The outline's height as its copy reads it: a height of its own, not one over another region.
  CDrawingPrim* first = outline->GetItem(0);
  if (first->HeightMode != 1) return false;
  const bool circle = DrawsRandomStart(item);
  if (circle && !(static_cast<CCircle*>(item)->Radius > 0.0001)) return false;
  // A group's copy is closed as the group is with the plain step; the outline of straights has no step.
  if (!circle && item->ApproximationStep != -1.0) return false;
  double box[4] = {};
  if (!ExactBoxOf(item, box)) return false;
  const CPolygon* around = outline->GetPolygon();
  if (outline->FictPolygon || around == nullptr || !BoxWellInsideConvex(*around, box, kWellInside)) return false;
  if (circle) {
    // The circle draws its start here, as its copy would: the answer is given from here on.
    CPolygon own;
    BuildCopyPolygon(own, item);
  } else {
    item->GetPolygon();
    if (item->FictPolygon) return false;
  }
  facts = TOppositeFacts{};
  facts.Outer = true;
  facts.OuterHeight = first->HeightValue;
  return true;
}

// The opposite facts worked out: the item's copy (and the outline's) put into the opposite view
// unless one is there, asked about, and taken away again. The copies come from the items as
// written for them when given (itemCopy, outlineCopy), else the items are written now.
TOppositeFacts WorkOutOppositeFacts(CMachineDrawingContainer& opposite, CDrawingPrim* item, CDrawingPrim* outline,
                                    std::uint8_t mtt, bool outermost, TMemoryStream* itemCopy = nullptr,
                                    TMemoryStream* outlineCopy = nullptr, bool copiesOnly = true) {
  TOppositeFacts facts;
  if (!copiesOnly && FactsBesideEmptyOpposite(opposite, item, outline, mtt, outermost, facts)) return facts;
  TemporaryCopies copies(opposite, true);
  CDrawingPrim* g = opposite.FindTopLevelItemByCopySource(item->GetIdent());
  if (outline != nullptr && opposite.FindTopLevelItemByCopySource(outline->GetIdent()) == nullptr) {
    if (outlineCopy != nullptr) copies.InsertWritten(*outlineCopy);
    else copies.Insert(outline);
  }
  if (g == nullptr) g = itemCopy != nullptr ? copies.InsertWritten(*itemCopy) : copies.Insert(item);
  if (g == nullptr) AssertionFailed(FormatAssertionText("OppositePrim != NULL", __FILE__, __LINE__));
  CDrawingPrim* os = opposite.GetSolidOuterRegionOf(mtt, g);
  if (os == nullptr) return facts;
  facts.Outer = true;
  facts.OuterHeight = os->GetLineHeight();
  if (!outermost) return facts;
  // The opposite outline is a sweep of the opposite view: asked only when needed.
  CDrawingPrim* oo = opposite.GetOutermostRegion(mtt);
  if (oo != nullptr) {
    facts.Outermost = true;
    facts.OutermostHeight = oo->GetLineHeight();
  }
  return facts;
}

// The opposite facts of the item, worked out once for the inputs they were last worked out from:
// the planning asks every hole and pocket, and a design is planned again and again.
TOppositeFacts OppositeFactsOf(CMachineDrawingContainer& opposite, CDrawingPrim* item, CDrawingPrim* outline,
                               std::uint8_t mtt, std::uint8_t kind, bool outermost) {
  // Whole copies are the reference the kept answers are held to: asked afresh.
  if (wholeQueryCopies != 0) return WorkOutOppositeFacts(opposite, item, outline, mtt, outermost);
  // An answer that needs no copy and draws no circle's start changes nothing: given at once.
  const bool drawsStart = DrawsRandomStart(item);
  TOppositeFacts direct;
  if (!drawsStart && FactsBesideEmptyOpposite(opposite, item, outline, mtt, outermost, direct)) return direct;
  // The copies as the question puts them there are the first of the inputs; a question that
  // must be worked out puts these very bytes there.
  TMemoryStream itemCopy, outlineCopy;
  WriteQueryCopy(itemCopy, item);
  if (outline != nullptr) WriteQueryCopy(outlineCopy, outline);
  TMemoryStream question;
  WriteOppositeQuestion(question, opposite, itemCopy, outline != nullptr ? &outlineCopy : nullptr, mtt, kind,
                        outermost);
  std::shared_ptr<const TOppositeViewWriting> view = OppositeViewWriting(opposite);
  TKeptOppositeAnswer& kept = KeptOf(item);
  // Equal writings of a view are one object: the same address is the same bytes.
  const bool same = kept.OppositeView != nullptr && kept.OppositeView == view && kept.Question == question.Bytes();
  TMemoryStream whole;
  if (OppositeAnswersChecked()) {
    whole.WriteBuffer(question.Memory(), static_cast<std::int32_t>(question.Bytes().size()));
    WriteWholeOppositeView(whole, opposite);
    const bool wholeSame = !kept.CheckedInputs.empty() && kept.CheckedInputs == whole.Bytes();
    if (same != wholeSame) FailCheck("a kept through answer is held to the opposite view otherwise than its bytes say");
  }
  if (same) return kept.Facts;
  // A circle answered without copies still draws its start, as the copy would have: the answer is
  // kept, so that the next ask, which would have found it kept, draws nothing either.
  kept.Facts = WorkOutOppositeFacts(opposite, item, outline, mtt, outermost, &itemCopy,
                                    outline != nullptr ? &outlineCopy : nullptr, !drawsStart);
  kept.Question = question.TakeBytes();
  kept.OppositeView = std::move(view);
  if (OppositeAnswersChecked()) kept.CheckedInputs = whole.TakeBytes();
  return kept.Facts;
}

}  // namespace

CSteadyOppositeViews::CSteadyOppositeViews() {
  if (steadyDepth++ == 0) steadyRun = ++lastSteadyRun;
}

CSteadyOppositeViews::~CSteadyOppositeViews() {
  if (--steadyDepth > 0) return;
  steadyRun = 0;
  steadyViews.clear();
}

bool ComputeThroughHeight(CMachineDrawingContainer& view, CDrawingPrim* item, double& height,
                          TOutermostRegions* outlines) {
  if (item == nullptr || !item->IsClosedWP()) return false;
  const std::uint8_t mtt = item->GetLineMachineTool();
  const std::uint8_t kind = view.GetViewKind();
  CDrawingPrim* p = view.GetSolidOuterRegionOf(mtt, item);
  if (kind == vTop && p == nullptr) return false;
  if (IsImportedCopy(item) && !item->IsSourceNotThrough()) return !(kind == vBottom && p == nullptr);
  if (IsLinkedOutlineItem(item)) return false;
  CMachineDrawingContainer* opposite = GetOppositeMachineView(view);
  if (opposite == nullptr) return false;
  // The copies and linked outlines made for the answer use up no idents of either view.
  const CKeepIdentCounters keepOwn(&view), keepOpposite(opposite);

  auto h = [](CDrawingPrim* x) { return x->GetLineHeight(); };
  auto auxLinked = [](CDrawingPrim* x) { return x->Auxiliary && x->Linked && x->CopySourceIdent == -1; };
  double q = h(item);
  double r = UndefinedHeight;
  // The copies go to the opposite view only: the outermost regions of this one stay as they were.
  TOutermostRegions* own = outlines != nullptr && outlines->View() == &view ? outlines : nullptr;
  if (kind == vTop || kind == vBottom) {
    CDrawingPrim* s = nullptr;
    if (kind == vTop) s = own != nullptr ? own->OutermostVisible(mtt) : view.GetOutermostVisibleRegion(mtt);
    CDrawingPrim* ow = own != nullptr ? own->Outermost(mtt) : view.GetOutermostRegion(mtt);
    const TOppositeFacts o = OppositeFactsOf(*opposite, item, s, mtt, kind, kind == vBottom || ow == nullptr);
    if (kind == vTop) {
      r = h(p);
      q = h(p) - h(item);
      if (o.Outer) {
        if (ow != nullptr) r = o.OuterHeight + r - h(ow);
        else if (o.Outermost) r = o.OuterHeight + r - o.OutermostHeight;
      }
    } else if (o.Outer) {
      const double d = o.Outermost ? o.OutermostHeight : ow != nullptr ? h(ow) : o.OuterHeight;
      r = o.OuterHeight;
      if (IsDefined(h(item), 0.0001)) q = d - h(item);
      if (p != nullptr && !IsImportedCopy(p)) {
        r = h(p) + r - d;
        q = h(p) - h(item);
      }
    }
  } else {
    // The side views' profiles are built around the copies: those copies are whole.
    TemporaryCopies copies(*opposite, false);
    CDrawingPrim* g = opposite->FindTopLevelItemByCopySource(item->GetIdent());
    if (g == nullptr) g = copies.Insert(item);
    if (g == nullptr) AssertionFailed(FormatAssertionText("OppositePrim != NULL", __FILE__, __LINE__));
    switch (kind) {
      case vLeft:
      case vRight:
      case vFront:
      case vBack: {
        const bool builtOwn = !view.HasLinkedOutlineCopy();
        if (builtOwn) BuildViewProfileRegions(view.FParent, kind, false, true, nullptr, false);
        const bool builtOpposite = !opposite->HasLinkedOutlineCopy();
        if (builtOpposite) BuildViewProfileRegions(view.FParent, ViewOpposite(kind), false, true, nullptr, false);
        CDrawingPrim* b = view.GetSolidOuterRegionOf(mtt, item);
        CDrawingPrim* f = view.GetOutermostLinkedRegion(mtt);
        CDrawingPrim* l = view.FindLinkedOuterRegion(mtt, item);
        CDrawingPrim* os2 = opposite->GetSolidOuterRegionOf(mtt, g);
        if (b == nullptr) b = f;
        if (f != nullptr) {
          if (l != nullptr && l != f) {
            r = l->GetLinkedExtent();
            q = h(l) - h(item);
            if (b != nullptr && !auxLinked(b)) {
              r = h(b) + r - h(l);
              q = h(b) - h(item);
            }
            if (os2 != nullptr && !auxLinked(os2))
              r = r + std::trunc(h(os2) - (l->GetLinkedExtent() + h(f) - h(l)));
          } else {
            r = h(f);
            if (IsDefined(h(item), 0.0001)) q = h(f) - h(item);
            if (b != nullptr && !auxLinked(b)) {
              r = h(b);
              q = h(b) - h(item);
            }
            if (os2 != nullptr && !auxLinked(os2)) r = h(os2) + r - h(f);
          }
        }
        if (builtOwn && !item->DrawingTest) view.DeleteLinkedOutlineCopies();
        if (builtOpposite) opposite->DeleteLinkedOutlineCopies();
        break;
      }
      default:
        break;
    }
  }
  if (!IsDefined(r, 0.0001)) return false;
  height = h(item) + q - r;
  return !(r - 0.0001 > q && std::fabs(r) > 1e-10);
}

bool ComputeOppositeThrough(CMachineDrawingContainer& view, CDrawingPrim* item) {
  if (item == nullptr || IsImportedCopy(item)) return false;
  if (!IsGroupItem(item) && typeid(*item) != typeid(CCircle)) return false;
  const std::uint8_t mtt = item->GetLineMachineTool();
  CDrawingPrim* p = view.GetSolidOuterRegionOf(mtt, item);
  const double ph = p != nullptr ? p->GetLineHeight() : UndefinedHeight;
  const double own = item->GetLineHeight();
  if (!IsDefined(ph, 1e-9) || !IsDefined(own, 1e-9)) return false;
  if (std::fabs(own) > 1e-10) return own + 1e-9 < ph;
  CMachineDrawingContainer* opposite = GetOppositeMachineView(view);
  if (opposite == nullptr) return false;
  TemporaryCopies copies(*opposite, true);
  CDrawingPrim* counterpart = opposite->FindCopyOf(item);
  if (counterpart == nullptr) counterpart = copies.Insert(item);
  if (counterpart == nullptr) AssertionFailed(FormatAssertionText("OppositePrim != NULL", __FILE__, __LINE__));
  CDrawingPrim* f = opposite->GetSolidOuterRegionOf(mtt, counterpart);
  if (f == nullptr || IsImportedCopy(f) || IsLinkedOutlineItem(f) || !f->IsRaised()) return false;
  CMachineDrawingContainer* top = GetMachineViewOfDesign(view, vTop);
  return top == nullptr || f != top->GetDesignOutermostRegion();
}

// ---------------------------------------------------------------- prepared copies

int CMachineDrawingContainer::ConvertTextsToLines() {
  std::vector<COutLineTTFText*> outlineTexts;
  std::vector<CText*> strokeTexts;
  for (CGraphic* p : *GraphObjList) {
    if (typeid(*p) == typeid(COutLineTTFText)) outlineTexts.push_back(static_cast<COutLineTTFText*>(p));
    else if (typeid(*p) == typeid(CText)) strokeTexts.push_back(static_cast<CText*>(p));
  }
  if (outlineTexts.empty() && strokeTexts.empty()) return 0;
  KeepUndoSwitch undo(*this);
  std::unique_ptr<TSaveSelectObjects> selection = SaveSelectObjects();
  int converted = 0;
  for (COutLineTTFText* text : outlineTexts) {
    // A text with a glyph that cannot be traced keeps its characters rather than losing them.
    if (ConvertTTFTextToLines(false, text, false, false, true, true) == nullptr) continue;
    DeleteItem(text);
    ++converted;
  }
  for (CText* text : strokeTexts) {
    text->SaveMachineSettings(false, UndefinedHeight);
    ConvertStrokeTextToLines(text);
    DeleteItem(text);
    ++converted;
  }
  // The traced lines were gathered in the selection on the way; the view keeps what was chosen.
  RestoreSelectObjects(selection.get());
  return converted;
}

std::unique_ptr<CMachineDrawingContainer> CMachineDrawingContainer::CreateCopyWithTextsAsLines() {
  std::unique_ptr<CMachineDrawingContainer> copy(dynamic_cast<CMachineDrawingContainer*>(CreateCopy()));
  if (copy != nullptr) copy->ConvertTextsToLines();
  return copy;
}

std::unique_ptr<CMachineDrawingContainer> CMachineDrawingContainer::CreatePreparedCopy() {
  std::unique_ptr<CMachineDrawingContainer> copy = CreateCopyWithTextsAsLines();
  const std::uint8_t kind = GetViewKind();
  if (copy == nullptr || kind > vBack) return copy;
  BuildViewProfileRegions(FParent, kind, false, true, copy.get(), false);
  const std::uint8_t opposite = ViewOpposite(kind);
  copy->ImportOutlineFromView(opposite);
  copy->ImportInnerRegionsFromView(opposite);
  return copy;
}

// ---------------------------------------------------------------- groups built from copies

CGroup* CMachineDrawingContainer::MakeGroupOfCopies(const std::vector<CGraphic*>& lines) {
  if (lines.empty()) return nullptr;
  CGroup* group = NewGroup(true);
  AddGroupObj(group);
  for (CGraphic* line : lines) {
    if (line == nullptr || !Contains(line)) continue;
    line->SaveMachineSettings(false, UndefinedHeight);
    auto* duplicate = dynamic_cast<CGraphic*>(line->Duplicate());
    if (duplicate == nullptr) continue;
    duplicate->RestoreMachineSettings(false);
    group->InsertObj(duplicate, -1);
  }
  return group;
}

CGroup* CMachineDrawingContainer::BuildRegionRemainder(std::uint8_t mtt) {
  CDrawingPrim* marked = FindMarkedRegion(mtt);
  BuildViewProfileRegions(FParent, GetViewKind(), true, true, nullptr, false);
  if (marked == nullptr) return nullptr;
  CDrawingPrim* outline = GetLinkedOutline(mtt);
  if (outline == nullptr) {
    AssertionFailed(FormatAssertionText("Region != NULL", __FILE__, __LINE__));
    return nullptr;
  }
  // The outline was built for this question only: it goes however the question ends.
  struct DropOutline {
    CMachineDrawingContainer& View;
    CDrawingPrim* Outline;
    ~DropOutline() {
      if (View.Contains(Outline)) View.DeleteRegionGroup(Outline);
    }
  } drop{*this, outline};

  std::vector<CGraphic*> outlineLines;
  for (int i = 0, n = outline->GetItemsCount(); i < n; ++i)
    if (auto* line = dynamic_cast<CLine*>(outline->GetItem(i))) outlineLines.push_back(line);
  std::vector<CGraphic*> remainder;
  for (int i = 0, n = marked->GetItemsCount(); i < n; ++i) {
    auto* line = dynamic_cast<CLine*>(marked->GetItem(i));
    if (line == nullptr || std::find(remainder.begin(), remainder.end(), line) != remainder.end()) continue;
    const bool onOutline = std::any_of(outlineLines.begin(), outlineLines.end(),
                                       [line](CGraphic* o) { return PrimitiveLiesOn(line, o); });
    if (!onOutline) remainder.push_back(line);
  }
  CGroup* group = MakeGroupOfCopies(remainder);
  if (group != nullptr) group->SetGroupKind(2);
  return group;
}
