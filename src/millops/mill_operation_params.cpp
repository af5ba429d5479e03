/*
 * Keeps the zones a mill cuts for one drawing line, in one list per machine entry of the mill, and
 * answers what the planner, the mill and the display ask about them. Most access goes through the
 * current entry's list, which is rebuilt empty when the mill's number of entries changes. Whether
 * the line is raised, recessed or drilled is judged from its height against the region around it
 * and, at equal heights, from the zones and the main kind. Copying and reading create their zones
 * through the same factory as planning, and nearly every query has a fallback for a missing mill.
 */
#include "millops/mill_operation_params.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "drawing/drawing_prim.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_services.h"
#include "experts/expert_error.h"
#include "foundation/assertion.h"
#include "foundation/exceptions.h"
#include "machines/fabricator_records.h"
#include "machines/machine_tool.h"
#include "mill/mill.h"
#include "mill/mill_params.h"

namespace {

// Heights closer than this count as equal, and the zones then decide whether the region is
// recessed.
constexpr double kHeightTolerance = 1e-9;
// The least a zone record takes: its kind and its tool code.
constexpr std::int64_t kLeastZoneBytes = 2 * sizeof(std::int32_t);

std::unique_ptr<TTreatmentZoneList> NewZoneList() { return std::make_unique<TTreatmentZoneList>(); }

}  // namespace

// Starts with at least one empty list, even when no mill can be reached yet.
CMillOperationParams::CMillOperationParams(TComponent* owner)
    : CMachineOperationParams(owner), FZoneLists(std::make_unique<TDGListT<TTreatmentZoneList>>()) {
  RebuildZoneLists();
}

namespace {

// One display serves all sets. The pointer is only borrowed: nothing here deletes it, so whoever
// installs a display must withdraw it before destroying it. The atomic guards the pointer itself,
// not the display's lifetime during a call.
std::atomic<IMillOperationsDisplay*> InstalledDisplay{nullptr};

}  // namespace

// Returns the display installed before, so that a caller can put it back; null withdraws the
// current one.
IMillOperationsDisplay* SetMillOperationsDisplay(IMillOperationsDisplay* display) {
  return InstalledDisplay.exchange(display);
}

// Does nothing without a display, so sets can be destroyed in a program that shows none.
void ReleaseMillOperationsDisplay(CMillOperationParams* params) {
  if (IMillOperationsDisplay* display = InstalledDisplay.load()) display->ReleaseDisplay(params);
}

// Without a display the detached toolpaths stay in the vector untouched, and the caller still has
// to deal with them.
void DetachMillOperationsDisplay(std::vector<TDetachedToolpath>& toolpaths) {
  if (IMillOperationsDisplay* display = InstalledDisplay.load()) display->DetachDisplay(toolpaths);
}

// A panel still showing the set must not keep its zones.
CMillOperationParams::~CMillOperationParams() { ReleaseMillOperationsDisplay(this); }

void* CMillOperationParams::GetPropertiesPanel() {
  IMillOperationsDisplay* display = InstalledDisplay.load();
  return display != nullptr ? display->ShowOperations(*this) : nullptr;
}

// The display lets go first, so that it does not hold on to toolpaths that are then deleted.
void CMillOperationParams::ReleaseDisplay() {
  ReleaseMillOperationsDisplay(this);
  DiscardToolpaths();
}

// ---------------------------------------------------------------- the mill and its entries

CMill* CMillOperationParams::GetMill() {
  // Null when there are no machine works or when the first tool type is not a mill. Callers must
  // expect this, as a set can exist without a mill.
  CMachineWorks* works = GetMachineWorks();
  return works != nullptr ? dynamic_cast<CMill*>(works->MachineToolByMTT(0)) : nullptr;
}

int CMillOperationParams::GetMachineEntryCount() {
  CMill* mill = GetMill();
  return mill != nullptr ? mill->GetMachineIdCount() : 0;
}

// The index comes unchecked from the mill; GetCurrentZoneList replaces one outside the lists by 0.
int CMillOperationParams::GetCurrentEntryIndex() {
  CMill* mill = GetMill();
  return mill != nullptr ? mill->GetMachineIndex() : 0;
}

// ---------------------------------------------------------------- lists and zones

void CMillOperationParams::RebuildZoneLists() {
  // All zones of all entries are dropped. At least one list is made, so that zones have a place to
  // go without a mill.
  FZoneLists->Clear();
  const int lists = std::max(1, GetMachineEntryCount());
  for (int i = 0; i < lists; ++i) FZoneLists->Add(NewZoneList().release());
}

// Gives the list of the mill's current entry. If three lists meet a mill with four entries, four
// empty lists replace them, so a list or zone pointer must not be kept across a change of entries.
// A count of 0, as without a mill, leaves the lists and their zones alone.
TTreatmentZoneList* CMillOperationParams::GetCurrentZoneList() {
  const int entries = GetMachineEntryCount();
  if (FZoneLists->GetCount() == 0 || (entries > 0 && entries != FZoneLists->GetCount())) RebuildZoneLists();
  int index = GetCurrentEntryIndex();
  if (index < 0 || index >= FZoneLists->GetCount()) index = 0;
  TTreatmentZoneList* list = FZoneLists->GetItem(index);
  ZASSERT_TEXT(list != nullptr, "ZoneList != NULL");
  return list;
}

// Having no lists at all counts as having no zones, so that merely asking does not build lists.
int CMillOperationParams::GetZoneCount() {
  if (FZoneLists->GetCount() == 0) return 0;
  return GetCurrentZoneList()->GetCount();
}

// An index past the end gives null, so callers may probe for a zone.
CBaseTreatmentZone* CMillOperationParams::GetZoneAt(int index) {
  if (FZoneLists->GetCount() == 0) return nullptr;
  TTreatmentZoneList* list = GetCurrentZoneList();
  if (index >= list->GetCount()) return nullptr;
  return list->GetItem(index);  // a negative index is the list's error
}

// Hands the zone over to the current list and makes this set its parent. An index inside the list
// inserts there; -1 or one past the end appends. In a list of three, index 1 returns 1 and index
// -1 returns 3.
int CMillOperationParams::InsertZone(CBaseTreatmentZone* zone, int index) {
  TTreatmentZoneList* list = GetCurrentZoneList();
  if (list == nullptr) return -1;
  zone->OperationParams = this;
  if (index >= 0 && index < list->GetCount()) {
    list->Insert(index, zone);
    return index;
  }
  list->Add(zone);
  return list->GetCount() - 1;
}

// Finds the first zone of the kind in the current entry's list only; further zones of the same
// kind, such as several grooves, are not seen.
int CMillOperationParams::IndexOfZoneKind(std::uint8_t kind) {
  TTreatmentZoneList* list = GetCurrentZoneList();
  for (int i = 0; i < list->GetCount(); ++i)
    if (list->GetItem(i)->GetOperationKind() == kind) return i;
  return -1;
}

CBaseTreatmentZone* CMillOperationParams::FindZoneByKind(std::uint8_t kind) {
  const int index = IndexOfZoneKind(kind);
  return index >= 0 ? GetCurrentZoneList()->GetItem(index) : nullptr;
}

// Compares by identity, so a copy with equal contents is not found.
int CMillOperationParams::IndexOfZone(const CBaseTreatmentZone* zone) {
  if (FZoneLists->GetCount() == 0) return -1;
  TTreatmentZoneList* list = GetCurrentZoneList();
  for (int i = 0; i < list->GetCount(); ++i)
    if (list->GetItem(i) == zone) return i;
  return -1;
}

bool CMillOperationParams::RemoveZoneAt(int index) {
  if (FZoneLists->GetCount() == 0) return false;
  TTreatmentZoneList* list = GetCurrentZoneList();
  if (index < 0 || index >= list->GetCount()) return false;
  CBaseTreatmentZone* zone = list->GetItem(index);
  // The zone leaves the list before it is deleted, so the list at no time holds a pointer to a
  // dead zone.
  list->Delete(index);
  zone->DeleteToolpath();
  delete zone;
  return true;
}

// A kind that is absent gives index -1, which RemoveZoneAt answers with false.
bool CMillOperationParams::RemoveZoneByKind(std::uint8_t kind) { return RemoveZoneAt(IndexOfZoneKind(kind)); }

bool CMillOperationParams::RemoveZone(CBaseTreatmentZone* zone) { return RemoveZoneAt(IndexOfZone(zone)); }

// Makes a zone of the kind and resets it, but does not put it into a list: the caller owns it
// until InsertZone or a list takes it. An unknown kind gives null. A new kind needs a case here,
// or it can be neither planned, copied nor read back.
CBaseTreatmentZone* CMillOperationParams::CreateZone(std::uint8_t kind) {
  std::unique_ptr<CBaseTreatmentZone> zone;
  switch (kind) {
    case mzPlainSurface: zone = std::make_unique<CPlainSurfaceZone>(this); break;
    case mzVolumeRemoval: zone = std::make_unique<CVolumeRemovalZone>(this); break;
    case mzInnerContour: zone = std::make_unique<CInnerContourZone>(this); break;
    case mzOuterContour: zone = std::make_unique<COuterContourZone>(this); break;
    case mzPartBlankFinish: zone = std::make_unique<CPartBlankFinishZone>(this); break;
    case mzDrill: zone = std::make_unique<CDrillZone>(this); break;
    case mzHelperDrill: zone = std::make_unique<CHelperDrillZone>(this); break;
    case mzGroove: zone = std::make_unique<CGrooveZone>(this); break;
    case mzThread: zone = std::make_unique<CThreadZone>(this); break;
    case mzEdgeEffect: zone = std::make_unique<CEdgeEffectZone>(this); break;
    case mzOuterCorners: zone = std::make_unique<COuterCornersZone>(this); break;
    case mzInnerCorners: zone = std::make_unique<CInnerCornersZone>(this); break;
    case mzCenteringDrill: zone = std::make_unique<CCenteringDrillZone>(this); break;
    default: return nullptr;
  }
  zone->Reset();
  return zone.release();
}

// The order of the kinds is the order of preference: a drill wins over any contour, and an edge
// effect counts only when none of the others is there. A groove or a thread is not considered.
CBaseTreatmentZone* CMillOperationParams::GetPrincipalZone() {
  for (std::uint8_t kind : {mzDrill, mzInnerContour, mzOuterContour, mzVolumeRemoval, mzEdgeEffect})
    if (CBaseTreatmentZone* zone = FindZoneByKind(kind)) return zone;
  return nullptr;
}

// Clears the current entry's zones only. Each path is hidden while it still exists and deleted
// afterwards.
void CMillOperationParams::DiscardToolpaths() {
  if (FZoneLists->GetCount() == 0) return;
  for (CBaseTreatmentZone* zone : *GetCurrentZoneList()) {
    zone->HideToolpath();
    zone->DeleteToolpath();
  }
}

// The counterpart to discarding: the paths are taken out of the zones and appended for the caller,
// who becomes responsible for them. Zones without a path add nothing.
void CMillOperationParams::DetachToolpaths(std::vector<TDetachedToolpath>& toolpaths) {
  if (FZoneLists->GetCount() == 0) return;
  for (CBaseTreatmentZone* zone : *GetCurrentZoneList()) {
    const TDetachedToolpath detached = zone->DetachToolpath();
    if (detached.Toolpath != nullptr) toolpaths.push_back(detached);
  }
}

void CMillOperationParams::ClearZonePasses() {
  if (FZoneLists->GetCount() == 0) return;
  for (CBaseTreatmentZone* zone : *GetCurrentZoneList()) zone->SetPass(nullptr);
}

// The result -1 means either that every zone is sequenced or that there are no zones.
int CMillOperationParams::FirstUnsequencedZone() {
  if (FZoneLists->GetCount() == 0) return -1;
  TTreatmentZoneList* list = GetCurrentZoneList();
  for (int i = 0; i < list->GetCount(); ++i)
    if (!list->GetItem(i)->IsSequenced()) return i;
  return -1;
}

// The first zone must be sequenced whatever its kind. Of the others, only volume removal and the
// two drill kinds count, and only when not finishing. An unsequenced edge zone in second place
// does no harm, while an unsequenced rough drill there makes the answer false. An empty list
// counts as done.
bool CMillOperationParams::AreRequiredZonesSequenced() {
  TTreatmentZoneList* list = GetCurrentZoneList();
  if (list->GetCount() == 0) return true;
  bool result = list->GetItem(0)->IsSequenced();
  for (int i = list->GetCount() - 1; i >= 0 && result; --i) {
    CBaseTreatmentZone* zone = list->GetItem(i);
    if (zone->IsSequenced()) continue;
    const std::uint8_t kind = zone->GetOperationKind();
    if ((kind == mzVolumeRemoval || kind == mzDrill || kind == mzHelperDrill) && !zone->IsFinishing()) result = false;
  }
  return result;
}

// The copy is created with this set as its parent, not the source's, and then takes over the
// source zone's data. The caller owns it.
CBaseTreatmentZone* CMillOperationParams::CopyOfZone(const CBaseTreatmentZone& zone) {
  CBaseTreatmentZone* copy = CreateZone(zone.GetOperationKind());
  if (copy != nullptr) copy->Assign(&zone);
  return copy;
}

// Copies the lists of all entries, not just the current one. The number of lists is the source's;
// if the mill here has another number of entries, the next GetCurrentZoneList replaces them with
// empty ones.
void CMillOperationParams::CopyZoneLists(CMillOperationParams& source) {
  // The error record is this object's own: kept across the reset.
  std::unique_ptr<TExpertErrorRecord> kept = std::move(ExpertError);
  Reset();
  if (kept) ExpertError = std::move(kept);
  // Reset only empties the inner lists, so a new outer list is started to match the source's
  // number.
  FZoneLists = std::make_unique<TDGListT<TTreatmentZoneList>>();
  for (TTreatmentZoneList* list : *source.FZoneLists) {
    auto copy = NewZoneList();
    for (CBaseTreatmentZone* zone : *list)
      if (CBaseTreatmentZone* made = CopyOfZone(*zone)) copy->Add(made);
    FZoneLists->Add(copy.release());
  }
}

void CMillOperationParams::CopyZonesToAllEntries(int entryIndex) {
  TTreatmentZoneList* from = FZoneLists->GetItem(entryIndex);  // an index outside the lists is the list's error
  for (int i = 0; i < FZoneLists->GetCount(); ++i) {
    // The source entry is skipped because clearing it would destroy the zones about to be copied.
    if (i == entryIndex) continue;
    TTreatmentZoneList* list = FZoneLists->GetItem(i);
    list->Clear();
    for (CBaseTreatmentZone* zone : *from)
      if (CBaseTreatmentZone* made = CopyOfZone(*zone)) list->Add(made);
  }
}

// ---------------------------------------------------------------- region classification

CDrawingPrim* CMillOperationParams::RegionLine() {
  // The region is represented by the outermost selectable item around the line, so a line inside a
  // group is judged by the group. If the view finds none, the line stands for itself.
  auto* line = RememberedCast<CDrawingPrim>(GetLine());
  if (line == nullptr) return nullptr;
  auto* view = dynamic_cast<CDrawingContainer*>(line->GetParent());
  CDrawingPrim* outermost = line;
  if (view != nullptr && view->GetOutermostSelectable(outermost) && outermost != nullptr) return outermost;
  return line;
}

CDrawingPrim* CMillOperationParams::EnclosingRegion(CDrawingPrim* line) {
  auto* view = line != nullptr ? dynamic_cast<CMachineDrawingContainer*>(line->GetParent()) : nullptr;
  if (view == nullptr) return nullptr;
  CMill* mill = GetMill();
  // Without a mill, tool type 0 is assumed, the same one GetMill looks up.
  std::vector<std::uint8_t> types = mill != nullptr ? mill->GetMachineToolTypes() : std::vector<std::uint8_t>{0};
  return view->FindEnclosingRegionOfMachines(line, types);
}

// May give null, and may also give this very set when it is itself the far side's, so callers that
// go on to query it must allow for both.
CMillOperationParams* CMillOperationParams::FarSideSet() {
  auto* params = dynamic_cast<CMillParams*>(OwnerParams);
  return params != nullptr ? dynamic_cast<CMillOperationParams*>(params->GetFarSideOperationParams()) : nullptr;
}

// A region with nothing around it is raised. Equal heights count as raised too, so a contour level
// with its surroundings can be both raised and recessed; callers that need one answer must choose
// which to ask first.
bool CMillOperationParams::IsRaisedRegion() {
  CDrawingPrim* line = RegionLine();
  CDrawingPrim* enclosing = EnclosingRegion(line);
  if (enclosing == nullptr) return true;
  return line->GetLineHeight() >= enclosing->GetLineHeight() - kHeightTolerance;
}

// Without zones the main kind alone decides. With zones, a drill zone here must agree with the
// main kind; failing a drill zone, the hole counts as drilled when the far side has an inner
// contour and drilling as its main kind.
bool CMillOperationParams::IsDrilledHole() {
  if (GetZoneCount() == 0) return FMainKind == mzDrill;
  if (FindZoneByKind(mzDrill) != nullptr) return FMainKind == mzDrill;
  CMillOperationParams* far = FarSideSet();
  return far != nullptr && far != this && far->FindZoneByKind(mzInnerContour) != nullptr && far->FMainKind == mzDrill;
}

bool CMillOperationParams::IsRecessedRegion() {
  CDrawingPrim* line = RegionLine();
  CDrawingPrim* enclosing = EnclosingRegion(line);
  if (enclosing == nullptr) return false;
  const double own = line->GetLineHeight(), around = enclosing->GetLineHeight();
  // Heights differ here by more than the tolerance, so this is a plain comparison: a line at 5
  // within 20 is recessed, one at 25 is not.
  if (std::fabs(own - around) > kHeightTolerance) return own <= around + kHeightTolerance;
  if (GetZoneCount() == 0) return FMainKind == mzInnerContour || FMainKind == mzDrill;
  // At equal heights the zones decide. The side that carries the inner contour is asked, and the
  // far side when this one has none.
  CMillOperationParams* p = FindZoneByKind(mzInnerContour) != nullptr ? this : FarSideSet();
  if (p == nullptr) return false;
  return ((p->FindZoneByKind(mzInnerContour) != nullptr || p->FMainKind == mzInnerContour) && p->FMainKind != mzDrill) ||
         p->IsDrilledHole();
}

// The flag alone is enough, so a region cleared together with another one counts even without
// zones of its own.
bool CMillOperationParams::IsInsideRemoved() {
  return FMachined || FindZoneByKind(mzVolumeRemoval) != nullptr || IsDrilledHole();
}

// ---------------------------------------------------------------- what the mill reads

TMillZone CMillOperationParams::GetZone(int index) {
  // An index outside the list is the list's error.
  CBaseTreatmentZone* zone = GetCurrentZoneList()->GetItem(index);
  TMillZone read;
  read.Kind = zone->GetOperationKind();
  read.ToolCode = zone->Tool.Code;
  // The tool code is passed on as it stands, but the diameter reads 0 unless a tool is assigned.
  read.ToolDiameter = zone->HasTool() ? zone->Tool.Diameter : 0.0;
  read.Volume = zone->GetVolume();
  read.ToolStatus = zone->HasTool() ? kMillToolAssigned : kMillNoToolOfSize;
  // The levels are offered as candidates only while the zone has no correction.
  if (zone->NoCorrection == 0)
    for (double* level : *zone->Levels) read.Candidates.push_back(*level);
  return read;
}

// An untouched set, or one marked machined without its own removal or drilling, is judged by the
// line: inside unless it is raised. In the remaining cases IsInsideRemoved answers.
bool CMillOperationParams::IsMachinedInside() {
  if (GetZoneCount() == 0 && FMainKind == kNoZoneKind && !FMachined) {
    CDrawingPrim* line = RegionLine();
    return line != nullptr && !line->IsRaised();
  }
  // An island marked machined with the pocket around it is still cut from its outside.
  if (FMachined && FindZoneByKind(mzVolumeRemoval) == nullptr && !IsDrilledHole()) {
    CDrawingPrim* line = RegionLine();
    return line != nullptr && !line->IsRaised();
  }
  return IsInsideRemoved();
}

AnsiString CMillOperationParams::GetPlannerError() {
  // The record also carries what the experts report on the line; it is the planner's only once
  // the planner has worked on the line.
  if (GetZoneCount() == 0 && FMainKind == kNoZoneKind && !FMachined && FToolView == 255) return AnsiString();
  // A record of another type, or one without an error, reads as an empty text, which callers take
  // as no error.
  auto* error = dynamic_cast<TExpertError*>(ExpertError.get());
  if (error == nullptr || !error->Error) return AnsiString();
  return error->GetSingleLineMessage();
}

// The result is emptied first, so it holds nothing from an earlier call when there is no planner
// error. Idents no longer found in the view are left out.
void CMillOperationParams::GetPlannerErrorPrimitives(std::vector<CDrawingPrim*>& primitives) {
  primitives.clear();
  if (GetPlannerError().empty()) return;
  auto* error = dynamic_cast<TExpertError*>(ExpertError.get());
  auto* line = dynamic_cast<CDrawingPrim*>(GetLine());
  auto* view = line != nullptr ? dynamic_cast<CDrawingContainer*>(line->GetParent()) : nullptr;
  if (error == nullptr || view == nullptr) return;
  // By ident: a record copied back from the plan's manufacturing copy points into that copy.
  for (int i = 0; i < error->GetErrorPrimsCount(); ++i)
    if (CDrawingPrim* named = view->FindItemByIdent(error->GetErrorPrimRecord(i).ItemIdent)) primitives.push_back(named);
}

// Looks at the record alone. Unlike GetPlannerError, it does not ask whether the planner has
// worked on the line, so it can be true while that text is empty.
bool CMillOperationParams::HasPlannerError() {
  auto* error = dynamic_cast<TExpertError*>(ExpertError.get());
  return error != nullptr && error->Error;
}

// ---------------------------------------------------------------- what the zones read of the mill

TRawMaterial* CMillOperationParams::GetJobMaterial() {
  // The machine assigned to the operation takes precedence, and the mill serves as the fallback.
  auto* machine = dynamic_cast<CMachineTool*>(GetOperationMachine());
  if (machine == nullptr) machine = GetMill();
  return machine != nullptr ? machine->GetRawMaterial() : nullptr;
}

// A missing mill reads as 0, so a caller that divides by the constant must check it.
double CMillOperationParams::GetMillConstant(const char* name) {
  CMill* mill = GetMill();
  return mill != nullptr ? mill->GetRealConstant(name) : 0.0;
}

IMachineProperties* CMillOperationParams::GetCurrentFabricatorMachine() {
  CMill* mill = GetMill();
  if (mill == nullptr) return nullptr;
  // A machine bound to the mill wins over the current entry, whose index is checked because it may
  // lie outside the entries.
  if (IMachineProperties* bound = mill->AnyMachineProperties()) return bound;
  const int index = mill->GetMachineIndex();
  return index >= 0 && index < mill->GetMachineIdCount() ? mill->GetMachineEntry(index) : nullptr;
}

// When there is no mill or no tool library the result is false and feed, speed and power keep the
// values the caller gave them.
bool CMillOperationParams::CalcToolSpeedAndFeed(std::int32_t machineID, std::int32_t toolCode,
                                                std::int32_t materialCode, double depthInches, double widthInches,
                                                bool finishing, double& feed, double& speed, double& power) {
  CMill* mill = GetMill();
  CCutToolLibrary* library = mill != nullptr ? mill->GetCutToolLibrary() : nullptr;
  if (library == nullptr) return false;
  return library->CalcSpeedFeedForFabricator(machineID, toolCode, materialCode, depthInches, widthInches, finishing,
                                             feed, speed, &power);
}

// Without a mill the answer is false, the cautious side.
bool CMillOperationParams::IsStockWithinLimits() {
  CMill* mill = GetMill();
  return mill != nullptr && mill->IsStockWithinLimits(-1);
}

TMillBlank CMillOperationParams::GetPartBlank() {
  CMill* mill = GetMill();
  return mill != nullptr ? mill->GetPartBlank() : TMillBlank{};
}

// ---------------------------------------------------------------- the component

void CMillOperationParams::Reset() {
  // Covers every entry, unlike DiscardToolpaths. Toolpaths go before their zones, and the emptied
  // lists themselves stay in place.
  for (TTreatmentZoneList* list : *FZoneLists) {
    for (CBaseTreatmentZone* zone : *list) zone->DeleteToolpath();
    list->Clear();
  }
  if (ExpertError) ExpertError->Clear();
  // These three values together with an empty list are what GetPlannerError takes as a line the
  // planner has not touched.
  FMachined = false;
  FMainKind = kNoZoneKind;
  FToolView = 255;
}

// A null source means reset, and a source of another type is ignored. Assigning a set to itself
// must stop early, since copying starts with a reset that would wipe the source.
void CMillOperationParams::Assign(TComponent* source) {
  if (source == nullptr) {
    Reset();
    return;
  }
  auto* other = dynamic_cast<CMillOperationParams*>(source);
  if (other == nullptr || other == this) return;
  CMachineOperationParams::Assign(source);
  CopyZoneLists(*other);
  // Set after the lists are copied, because the reset inside CopyZoneLists clears all three.
  FMainKind = other->FMainKind;
  FMachined = other->FMachined;
  FToolView = other->FToolView;
}

// Writes the current entry's zones only: their count, then for each its kind followed by its own
// data. ReadData relies on exactly this order, as it needs the kind to create the zone that reads
// the rest.
void CMillOperationParams::WriteData() {
  TTreatmentZoneList* list = GetCurrentZoneList();
  WriteValue<std::int32_t>(list->GetCount());
  for (CBaseTreatmentZone* zone : *list) {
    WriteValue<std::int32_t>(static_cast<std::int8_t>(zone->GetOperationKind()));
    zone->WriteToStream();
  }
}

void CMillOperationParams::ReadData() {
  const auto count = ReadValue<std::int32_t>();
  // A damaged count is caught before any zone is made. Each zone takes at least 8 bytes, so 10
  // zones with 60 bytes left are refused. The product is formed in 64 bits, so a huge count cannot
  // overflow it.
  if (count < 0 || count * kLeastZoneBytes > CurrentStream().Remaining())
    throw EReadError("Damaged mill operations record: " + std::to_string(count) + " zones");
  // The zones are read aside and take the current list's place only when all were read.
  TTreatmentZoneList read;
  for (std::int32_t i = 0; i < count; ++i) {
    const auto kind = ReadValue<std::int32_t>();
    // The range is checked before the kind is narrowed to one byte; otherwise 261 would pass as
    // kind 5.
    CBaseTreatmentZone* zone = kind >= 0 && kind < kNoZoneKind ? CreateZone(static_cast<std::uint8_t>(kind)) : nullptr;
    if (zone == nullptr) throw EReadError("Damaged mill operations record: unknown zone kind " + std::to_string(kind));
    // Added before it reads its data, so that if reading throws, the temporary list still owns the
    // zone and the current zones are untouched.
    read.Add(zone);
    zone->ReadFromStream();
  }
  TTreatmentZoneList* list = GetCurrentZoneList();
  list->Clear();
  for (CBaseTreatmentZone* zone : read) list->Add(zone);
  // The zones now belong to the current list; without this the temporary list would delete them on
  // leaving.
  read.OwnsItems = false;
}

// ---------------------------------------------------------------- start-up

void InstallMillOperationParams() {
  // The class is registered under its name so that it can be created from that name. The maker
  // lets the mill parameters create their operation sets without depending on this class.
  RegisterComponentClass("CMillOperationParams", "CMachineOperationParams",
                         [](TComponent* owner) { return new CMillOperationParams(owner); });
  SetMillOperationParamsMaker([](CMillParams& owner) -> CMachineOperationParams* { return new CMillOperationParams(&owner); });
}

// Withdraws only the maker; the class registration remains.
void RemoveMillOperationParams() { SetMillOperationParamsMaker(nullptr); }
