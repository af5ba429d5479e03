/*
 * Holds one machining zone of a mill operation: its tool, heights, toolpath and measured lengths,
 * with the property texts made from them. Lengths are measured on demand: a negative length counts
 * as unmeasured, and its getter calls MeasureToolpathLengths, which uses an existing toolpath,
 * moves kept for the run, or a scratch toolpath it builds and deletes. BuildInFrame swaps a line
 * with splines for a spline-free copy during the build and then puts the line back. The installed
 * measurer and builders are shared by all threads under locks, while kept moves belong to one
 * thread. Sequencing questions are answered from neighbouring zones and the lines around this one.
 */
#include "millops/treatment_zone.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <typeinfo>
#include <vector>

#include "drawing/drawing_prim.h"
#include "drawing/group.h"
#include "drawing/kernel/spline_arcs.h"
#include "drawing/spline.h"
#include "foundation/angles.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/mill_line_params.h"
#include "foundation/unit_text.h"
#include "drawing/machine_services.h"
#include "millops/mill_operation_params.h"
#include "millops/run_scoped.h"
#include "millops/zone_toolpath_builders.h"

namespace {

// Guards the object returned by Measurer(), which does no locking itself, so callers take this
// lock first. Both are function-local statics, created on first use, so they work even when called
// during another file's static initialisation.
std::mutex& MeasurerLock() {
  static std::mutex lock;
  return lock;
}
TZoneToolpathMeasurer& Measurer() {
  static TZoneToolpathMeasurer measurer;
  return measurer;
}

// Diameters closer than this are one level to AddLevel: 6.00005 is a repeat of 6, while 6.0002 is
// a new level.
constexpr double kLevelTolerance = 0.0001;
constexpr std::uint8_t kNoToolType = 9;

struct TPropertyText {
  const char* Name;
  std::uint8_t Category;
  const char* Description;
};
// The base's properties; descriptions that name the machine are completed where they are asked.
constexpr TPropertyText kBaseProperties[kBaseZonePropertyCount] = {
    {"Volume", kZoneTimingCategory, "Total amount of removed material."},
    {"Operating time", kZoneTimingCategory, nullptr},
    {"Slew time", kZoneTimingCategory, nullptr},
    {"Top Z", kZoneMiscCategory, "Zone top Z depth."},
    {"Zone Height", kZoneMiscCategory, "Zone vertical height."},
    {"Bottom Z", kZoneMiscCategory, "Zone bottom Z depth."},
    {"Toolpath length", kZoneTimingCategory, "Length of tool operating path."},
    {"Slew X-Y toolpath length", kZoneTimingCategory, "Length of tool X-Y slew path."},
    {"Slew Z toolpath length", kZoneTimingCategory, "Length of tool Z slew path."},
    {"Work Z toolpath length", kZoneTimingCategory, "Length of tool Z slew path in working feed."},
    {"Zone Perimeter", kZoneMiscCategory, "Line perimeter applied to machining."},
    {"Finishing zone", kZoneMiscCategory, "Indicates if this zone uses finishing tool speed&feed"},
    {"Radial cutting width", kZoneMiscCategory, "Material layer thickness removed in tool radial direction"},
};

AnsiString Seconds(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

}  // namespace

namespace {
using TKeptZoneMovesMap = std::unordered_map<std::string, TKeptZoneMoves>;
// Null means that no moves are being kept, and KeptMovesOfRun then returns null. Being
// thread_local, the map is reached without a lock.
thread_local TKeptZoneMovesMap* runZoneMoves = nullptr;
}  // namespace

std::shared_ptr<void> KeepZoneMovesForRun() { return KeepForRun(runZoneMoves); }

// Hands back the measurer it replaces, so a caller can install it again later.
// MeasureToolpathLengths works on its own copy, so an exchange does not disturb a measurement
// under way.
TZoneToolpathMeasurer SetZoneToolpathMeasurer(TZoneToolpathMeasurer measurer) {
  const std::lock_guard<std::mutex> hold(MeasurerLock());
  TZoneToolpathMeasurer previous = std::move(Measurer());
  Measurer() = std::move(measurer);
  return previous;
}

// ---------------------------------------------------------------- CBaseTreatmentZone

CBaseTreatmentZone::CBaseTreatmentZone(CMillOperationParams* owner)
    : OperationParams(owner), Levels(std::make_unique<TDGListT<double>>()) {
  EnclosingTypes.push_back(0);
  // Named with its class because the derived part of the object does not exist yet. Reset clears
  // Levels, so the list must already have been made in the initialiser list.
  CBaseTreatmentZone::Reset();
}

CBaseTreatmentZone::~CBaseTreatmentZone() = default;

void CBaseTreatmentZone::ClearTool() {
  Tool.Code = kNoMillTool;
  Tool.Name.clear();
  Tool.CutsZ = false;
  Tool.CutsXY = false;
  Tool.Length = 0.0;
  Tool.Diameter = 0.0;
  Tool.Angle = 0.0;
  Tool.AddDimension = 0.0;
  Tool.OrderSurcharge = 0.0;
  Tool.QuantityOfEdges = 0;
  Tool.ToolSubType = 0;
  Tool.MountType = 'P';
  Tool.FluteMaterialCode = -1;
  Tool.ToolType = kNoToolType;
}

void CBaseTreatmentZone::Reset() {
  ClearTool();
  ToolInHolder = 0;
  Layer = 0;
  LayerCount = 0;
  PassFlags = 0;
  MaxToolDiameter = kNotLimited;
  // In these points kNotLimited stands for "no known position"; GetPreviousEndPoint refuses such a
  // point.
  StartPoint[0] = StartPoint[1] = kNotLimited;
  EndPoint[0] = EndPoint[1] = kNotLimited;
  TopZ = 0.0;
  ZoneHeight = 0.0;
  ZonePerimeter = 0.0;
  OutlineOffset = 0.0;
  // Zero would pass for a measured length. This marker makes the getters measure again after a
  // reset.
  ToolpathLength = SlewXYLength = SlewZLength = WorkZLength = kLengthNotMeasured;
  NoCorrection = 1;
  CorrectionText.clear();
  Levels->Clear();
  Pass = nullptr;
  MissedMovesKey.clear();
  MissedMovesLine = nullptr;
  DeleteToolpath();
}

// The text begins with a space so that it can follow a name directly: layer 2 of 5 with the
// comment "rest" gives " (Layer 2 of 5) (rest)". Layer 0 means no layer, and a LayerCount of 0
// drops the "of" part.
AnsiString CBaseTreatmentZone::GetLayerText() const {
  AnsiString text;
  if (Layer != 0) {
    char buffer[64];
    if (LayerCount != 0) std::snprintf(buffer, sizeof buffer, " (Layer %d of %d)", Layer, LayerCount);
    else std::snprintf(buffer, sizeof buffer, " (Layer %d)", Layer);
    text = buffer;
  }
  if (!Comment.empty()) text += " (" + Comment + ")";
  return text;
}

AnsiString CBaseTreatmentZone::GetName() const { return "None" + GetLayerText(); }

double CBaseTreatmentZone::GetRadialCuttingWidth() const { return HasTool() ? Tool.Diameter : 0.0; }

// Returns false and leaves the list alone when the diameter is already there within the tolerance,
// so true means a new level was added.
bool CBaseTreatmentZone::AddLevel(double diameter) {
  for (std::int32_t i = 0; i < Levels->GetCount(); ++i)
    if (std::fabs(*Levels->GetItem(i) - diameter) < kLevelTolerance) return false;
  Levels->Add(new double(diameter));
  return true;
}

// ---------------------------------------------------------------- properties

AnsiString CBaseTreatmentZone::MachineName() const {
  CLineMachine* machine = OperationParams != nullptr ? OperationParams->GetOperationMachine() : nullptr;
  return machine != nullptr ? machine->GetDisplayName() : AnsiString("Mill");
}

AnsiString CBaseTreatmentZone::GetPropertyName(int index) const {
  return index >= 0 && index < kBaseZonePropertyCount ? AnsiString(kBaseProperties[index].Name) : AnsiString();
}

std::uint8_t CBaseTreatmentZone::GetPropertyCategory(int index) const {
  if (index < 0 || index >= kBaseZonePropertyCount) return kZoneNoCategory;
  return kBaseProperties[index].Category;
}

AnsiString CBaseTreatmentZone::GetPropertyDescription(int index) const {
  // Rows 1 and 2 of the table have a null description, so they must be answered before the table
  // is read.
  if (index == 1) return "Operating time required on " + MachineName() + ".";
  if (index == 2) return "Slew time required on " + MachineName() + " to reposition or change tool.";
  return index >= 0 && index < kBaseZonePropertyCount ? AnsiString(kBaseProperties[index].Description)
                                                      : AnsiString();
}

// The case numbers are the row numbers of kBaseProperties. A row inserted there shifts the cases
// here and the two special indices in GetPropertyDescription. The method is not const because
// asking for a length may start a measurement. An unknown index gives an empty text.
AnsiString CBaseTreatmentZone::GetPropertyValue(int index) {
  switch (index) {
    case 0: return FormatVolumeSnappedTrimmed(GetVolume(), true);
    case 1: return Seconds(GetWorkingTime());
    case 2: return Seconds(GetSlewTime());
    case 3: return FormatLengthSnappedTrimmed(TopZ, true);
    case 4: return FormatLengthSnappedTrimmed(GetHeight(), true);
    // Z grows upwards and the height is counted down from the top: a top at -2 with height 5 gives
    // a bottom at -7.
    case 5: return FormatLengthSnappedTrimmed(TopZ - GetHeight(), true);
    case 6: return FormatLengthSnappedTrimmed(GetToolpathLength(), true);
    case 7: return FormatLengthSnappedTrimmed(GetSlewXYLength(), true);
    case 8: return FormatLengthSnappedTrimmed(GetSlewZLength(), true);
    case 9: return FormatLengthSnappedTrimmed(GetWorkZLength(), true);
    case 10: return FormatLengthSnappedTrimmed(ZonePerimeter, true);
    case 11: return IsFinishing() ? "TRUE" : "FALSE";
    case 12: return FormatLengthSnappedTrimmed(GetRadialCuttingWidth(), true);
    default: return AnsiString();
  }
}

// ---------------------------------------------------------------- toolpath and lengths

CDrawingPrim* CBaseTreatmentZone::GetGroup() const {
  // While a toolpath is being built, the spline-free copy takes the line's place for everyone who
  // asks here. RestoreGroupAfterToolpath relies on this switching back once ApproximatedGroup is
  // null.
  if (ApproximatedGroup != nullptr) return ApproximatedGroup;
  return OperationParams != nullptr ? dynamic_cast<CDrawingPrim*>(OperationParams->GetLine()) : nullptr;
}

namespace {

// Compares the exact type, so an object of a class derived from CSpline does not count, as it
// would with dynamic_cast.
bool IsExactlySpline(CDrawingPrim* item) { return item != nullptr && typeid(*item) == typeid(CSpline); }

// The view's undo recording suspended and its modified state kept while a zone works on it.
class CQuietView {
public:
  explicit CQuietView(CDrawingContainer* view)
      : View(view), Suspended(view->UndoSuspended), Modified(view->IsModified()) {
    View->UndoSuspended = true;
  }
  ~CQuietView() {
    // Puts back the value found at the start, not false, so one such object can live inside
    // another. A view that was already modified stays modified.
    View->UndoSuspended = Suspended;
    if (!Modified) View->SetUnmodified();
  }
  // A copy would restore the view a second time, possibly after other code had changed the flags.
  CQuietView(const CQuietView&) = delete;
  CQuietView& operator=(const CQuietView&) = delete;

private:
  CDrawingContainer* View;
  bool Suspended, Modified;
};

}  // namespace

CDrawingPrim* CBaseTreatmentZone::CopyGroupWithoutSplines(CDrawingPrim* line) {
  // The line's parent must be a drawing container, as the copy is made and its spline members are
  // deleted through it; otherwise there is no copy and the result is null.
  auto* view = line != nullptr ? dynamic_cast<CDrawingContainer*>(line->GetParent()) : nullptr;
  if (view == nullptr) return nullptr;
  TListT<CGraphic>* list = nullptr;
  ApproximateSplinesToList(line, list, false, kPi / 6, kPi / 6);
  // Frees the list object on every way out, including the return after a failed duplicate.
  const std::unique_ptr<TListT<CGraphic>> pieces(list);
  auto* group = dynamic_cast<CGroup*>(line);
  if (group == nullptr) {
    // A single spline: its pieces make the copy.
    std::vector<CGraphic*> members(pieces->begin(), pieces->end());
    CGroup* made = view->NewGroupFromItems(members.data(), static_cast<int>(members.size()));
    // A group made from loose pieces does not come from Duplicate, so the line's machine tool is
    // handed over here.
    if (made != nullptr) made->SetLineMachineTool(line->GetLineMachineTool());
    return made;
  }
  auto* copy = dynamic_cast<CGroup*>(group->Duplicate());
  if (copy == nullptr) return nullptr;
  // Counts down because removing a member moves the later ones forward. With splines at 1 and 2,
  // going up would remove 1, move the second spline into its place and step past it.
  for (int i = copy->GetObjCount() - 1; i >= 0; --i) {
    CGraphic* member = copy->GetObj(i);
    if (!IsExactlySpline(member)) continue;
    // Taken out of the group before it is deleted, so the group is not left listing a deleted
    // member.
    copy->RemoveObj(member, false);
    view->DeleteItem(member);
  }
  for (CGraphic* piece : *pieces) copy->InsertObj(piece);
  return copy;
}

void CBaseTreatmentZone::PrepareGroupForToolpath(CMachineDrawingContainer* container) {
  // A copy left from an earlier call is removed first; otherwise its pointer would be overwritten
  // below and the copy would stay in the view.
  if (ApproximatedGroup != nullptr) RestoreGroupAfterToolpath();
  CDrawingPrim* line = OperationParams != nullptr ? dynamic_cast<CDrawingPrim*>(OperationParams->GetLine()) : nullptr;
  if (line == nullptr || container == nullptr) return;
  container->GetOutermostSelectable(line);
  bool splines = false;
  for (int i = 0; i < line->GetItemsCount() && !splines; ++i) splines = IsExactlySpline(line->GetItem(i));
  // Without splines no copy is made: ApproximatedGroup stays null and GetGroup gives the line
  // itself.
  if (!splines) return;
  const CQuietView quiet(container);
  ApproximatedGroup = CopyGroupWithoutSplines(line);
  if (ApproximatedGroup == nullptr) return;
  // The copy is the line's region while the toolpath is built, even for a toolpath built only
  // to be measured.
  container->AdmitScratchItem(ApproximatedGroup);
  // The original steps aside for the copy; RestoreGroupAfterToolpath sets both flags back to
  // false.
  line->SetHidden(true);
  line->NotSelectable = true;
}

void CBaseTreatmentZone::RestoreGroupAfterToolpath() {
  if (ApproximatedGroup == nullptr) return;
  CDrawingPrim* copy = ApproximatedGroup;
  // Cleared before anything else for two reasons: GetGroup then returns the original line, and a
  // second call, even after an exception below, finds nothing left to do.
  ApproximatedGroup = nullptr;
  CDrawingPrim* line = GetGroup();
  auto* view = dynamic_cast<CMachineDrawingContainer*>(copy->GetParent());
  if (line != nullptr && view != nullptr) view->GetOutermostSelectable(line);
  if (line != nullptr) {
    line->SetHidden(false);
    line->NotSelectable = false;
  }
  if (view == nullptr) return;
  const CQuietView quiet(view);
  view->DeleteRegionGroup(copy);
}

void CBaseTreatmentZone::ShowToolpath() {
  if (Toolpath == nullptr) return;
  Toolpath->SetHidden(false);
  for (int i = 0; i < Toolpath->GetItemsCount(); ++i) Toolpath->GetItem(i)->SetHidden(false);
}

void CBaseTreatmentZone::HideToolpath() {
  if (Toolpath == nullptr) return;
  Toolpath->SetHidden(true);
  for (int i = 0; i < Toolpath->GetItemsCount(); ++i) Toolpath->GetItem(i)->SetHidden(true);
}

// The base has no geometry of its own: it removes the old toolpath and returns the pointer that
// DeleteToolpath has just set to null.
CGroup* CBaseTreatmentZone::BuildToolpath(CMachineDrawingContainer*) {
  DeleteToolpath();
  return Toolpath;
}

// The common frame of a build: the old toolpath goes first, then the callback draws for a line
// free of splines. The result is null after a planner error, without a tool, container or line, or
// when the callback returns null. The zone keeps the returned group and deletes it in
// DeleteToolpath.
CGroup* CBaseTreatmentZone::BuildInFrame(CMachineDrawingContainer* container,
                                         const std::function<CGroup*(CDrawingPrim* line)>& build) {
  DeleteToolpath();
  if (OperationParams != nullptr && OperationParams->HasPlannerError()) return nullptr;
  if (!HasTool() || container == nullptr) return Toolpath;
  PrepareGroupForToolpath(container);
  // The line comes back as it was however the build ends.
  struct TRestore {
    CBaseTreatmentZone* Zone;
    ~TRestore() {
      // A destructor is noexcept by default, so an exception leaving it would end the program,
      // even when the build itself had succeeded.
      try {
        Zone->RestoreGroupAfterToolpath();
      } catch (...) {
        // Leaving the build already; a copy that could not go stays hidden in the view.
      }
    }
  } restore{this};
  // Asked for after the preparation, so this is the copy if one was made.
  CDrawingPrim* line = GetGroup();
  if (line == nullptr) return nullptr;
  container->GetOutermostSelectable(line);
  ToolpathContainer = container;
  Toolpath = build(line);
  // Toolpath and container are kept as a pair, because deleting a toolpath needs the container it
  // lies in.
  if (Toolpath == nullptr) ToolpathContainer = nullptr;
  return Toolpath;
}

// Takes the first and last point from the drawn toolpath. Without a toolpath, or when the
// installed builder finds no ends, all four coordinates become unknown, so no later zone starts
// from a stale position.
void CBaseTreatmentZone::TakeToolpathEndPoints() {
  const TZoneToolpathBuilders builders = ZoneToolpathBuilders();
  T2DPoint first{kNotLimited, kNotLimited}, last{kNotLimited, kNotLimited};
  if (Toolpath == nullptr || !builders.EndPoints || !builders.EndPoints(Toolpath, first, last, GetWorkColor())) {
    StartPoint[0] = StartPoint[1] = EndPoint[0] = EndPoint[1] = kNotLimited;
    return;
  }
  StartPoint[0] = first.x;
  StartPoint[1] = first.y;
  EndPoint[0] = last.x;
  EndPoint[1] = last.y;
}

void CBaseTreatmentZone::SetEndPointsAt(double x, double y) {
  StartPoint[0] = EndPoint[0] = x;
  StartPoint[1] = EndPoint[1] = y;
}

CDrawingPrim* CBaseTreatmentZone::BoundingRegion(CMachineDrawingContainer* container, CDrawingPrim* line) const {
  if (container == nullptr || line == nullptr) return nullptr;
  CDrawingPrim* enclosing = container->FindEnclosingRegionOfMachines(line, EnclosingTypes);
  if (enclosing == nullptr) return nullptr;
  // Only a line that lies lower than the region around it is widened by it; a user boundary
  // is the part's own outline.
  if (!(line->GetLineHeight() < enclosing->GetLineHeight()) || line->IsBoundary()) return nullptr;
  return enclosing;
}

// The result points into the line's mill parameters and is not owned by the caller; it is null
// when the zone has no operation or the line has no mill parameters.
TMillEdgeParams* CBaseTreatmentZone::NearSide() const {
  // The line's mill parameters own the operations the zone belongs to.
  IMillLineParams* mill = OperationParams != nullptr ? MillParamsOf(OperationParams->OwnerParams) : nullptr;
  return mill != nullptr ? &mill->NearEdge() : nullptr;
}

void DeleteDetachedToolpath(const TDetachedToolpath& detached) {
  if (detached.Toolpath == nullptr || detached.Container == nullptr) return;
  // A toolpath is generated geometry: taking it away is no edit of the design.
  CMachineDrawingContainer* view = detached.Container;
  const bool suspended = view->UndoSuspended;
  const bool modified = view->IsModified();
  view->UndoSuspended = true;
  view->DeleteRegionGroup(detached.Toolpath);
  view->UndoSuspended = suspended;
  if (!modified) view->SetUnmodified();
}

// Hands the toolpath to the caller, who now has to delete it, for instance through
// DeleteDetachedToolpath. The zone forgets it at once, so a later DeleteToolpath does nothing.
TDetachedToolpath CBaseTreatmentZone::DetachToolpath() {
  const TDetachedToolpath detached{ToolpathContainer, Toolpath};
  Toolpath = nullptr;
  ToolpathContainer = nullptr;
  return detached;
}

void CBaseTreatmentZone::DeleteToolpath() { DeleteDetachedToolpath(DetachToolpath()); }

// Kept moves may replace a drawn toolpath only if MeasureMoves matches the installed measurer. So
// the measurer must be the very plain function that the builders name as MovesMeasurer. For a
// lambda or another callable, target() gives null and nothing is kept or reused.
std::unordered_map<std::string, TKeptZoneMoves>* CBaseTreatmentZone::KeptMovesOfRun(
    const TZoneToolpathBuilders& builders) {
  if (runZoneMoves == nullptr || !builders.Moves || builders.MeasureMoves == nullptr ||
      builders.MovesMeasurer == nullptr)
    return nullptr;
  using TMeasureFunction = TZoneToolpathLengths (*)(CDrawingPrim*, TColorRef, TColorRef, double, double, double);
  const std::lock_guard<std::mutex> hold(MeasurerLock());
  const TMeasureFunction* installed = Measurer().target<TMeasureFunction>();
  return installed != nullptr && *installed == builders.MovesMeasurer ? runZoneMoves : nullptr;
}

void CBaseTreatmentZone::KeepToolpathMoves(const std::string& key, const TZoneToolpathBuilders& builders) {
  TKeptZoneMovesMap* kept = KeptMovesOfRun(builders);
  if (kept == nullptr || key.empty() || Toolpath == nullptr) return;
  // The builders draw a clearing again line for line as it was built, so the first toolpath for
  // the key (built afresh, often for its first work point) has the moves of every one after it.
  const auto [place, added] = kept->try_emplace(key);
  // The first toolpath stored under a key stays; later ones do not overwrite it.
  if (!added) return;
  TKeptZoneMoves& moves = place->second;
  moves.Moves = builders.Moves(Toolpath);
  moves.HasItems = Toolpath->GetItemsCount() > 0;
  // Stored so that MeasureFromMoves can tell, without a drawn toolpath, whether the first move is
  // a cut.
  if (moves.HasItems) moves.FirstItemColour = Toolpath->GetItem(0)->DrawAttributes.Colour;
  // The ends TakeToolpathEndPoints takes from the toolpath.
  T2DPoint first{kNotLimited, kNotLimited}, last{kNotLimited, kNotLimited};
  moves.HasEnds = builders.EndPoints && builders.EndPoints(Toolpath, first, last, GetWorkColor());
  moves.First = first;
  moves.Last = last;
}

// Gives the zone its end points and lengths as if its toolpath had been drawn and measured.
// Colours and heights come from this zone, not from the one that built the moves, so the Z lengths
// follow this zone's own depth.
void CBaseTreatmentZone::MeasureFromMoves(const TKeptZoneMoves& kept, CMachineDrawingContainer* view,
                                          const TZoneToolpathBuilders& builders) {
  if (kept.HasEnds) {
    StartPoint[0] = kept.First.x;
    StartPoint[1] = kept.First.y;
    EndPoint[0] = kept.Last.x;
    EndPoint[1] = kept.Last.y;
  } else {
    StartPoint[0] = StartPoint[1] = EndPoint[0] = EndPoint[1] = kNotLimited;
  }
  const double safe = view->GetMaxLineHeight(0, true);
  KeepMeasuredLengths(builders.MeasureMoves(kept.Moves, GetWorkColor(), GetSlewColor(), GetBottomZ(), GetDescentTopZ(), safe),
                      kept.HasItems && kept.FirstItemColour == GetWorkColor());
}

// Returns true when the lengths were taken from kept moves. On a miss it notes the key and the
// line and returns false; the build that follows can fetch the key with TakeMissedMovesKey and
// store its moves. An empty key is never looked up.
bool CBaseTreatmentZone::MeasureMovesKeptUnder(
    const TZoneToolpathBuilders& builders,
    const std::function<std::string(CMachineDrawingContainer* view, CDrawingPrim* line)>& movesKey) {
  TKeptZoneMovesMap* kept = KeptMovesOfRun(builders);
  if (kept == nullptr || !HasTool()) return false;
  CDrawingPrim* line = GetGroup();
  auto* view = line != nullptr ? dynamic_cast<CMachineDrawingContainer*>(line->GetParent()) : nullptr;
  if (view == nullptr) return false;
  view->GetOutermostSelectable(line);
  std::string key = movesKey(view, line);
  const auto found = key.empty() ? kept->end() : kept->find(key);
  if (found == kept->end()) {
    // The toolpath is built next for the same line and zone: its build keeps its moves under it.
    MissedMovesKey = std::move(key);
    MissedMovesLine = line;
    return false;
  }
  MeasureFromMoves(found->second, view, builders);
  return true;
}

// The key is given out once, and only for the line it was noted for. It is forgotten in either
// case, so it cannot later label the toolpath of another line. The clear() is needed because a
// moved-from string has no guaranteed content.
std::string CBaseTreatmentZone::TakeMissedMovesKey(CDrawingPrim* line) {
  std::string missed = std::move(MissedMovesKey);
  const bool forLine = line == MissedMovesLine;
  MissedMovesKey.clear();
  MissedMovesLine = nullptr;
  return forLine ? missed : std::string();
}

void CBaseTreatmentZone::KeepMeasuredLengths(TZoneToolpathLengths lengths, bool startsCutting) {
  // A toolpath that starts cutting goes on down from where the zone before it ended.
  const int index = OperationParams != nullptr ? OperationParams->IndexOfZone(this) : -1;
  // The first zone (index 0) has no predecessor, and -1 means the zone is not in the list. If the
  // zone before ended at -3 and this one cuts at -5, WorkZ grows by 2.
  if (index > 0 && startsCutting) {
    CBaseTreatmentZone* previous = OperationParams->GetZoneAt(index - 1);
    if (previous != nullptr) lengths.WorkZ += std::fabs(previous->GetBottomZ() - GetBottomZ());
  }
  // Fills in what is still unmeasured and leaves known lengths as they are. A negative measurement
  // is stored as 0, since otherwise it would count as unmeasured again.
  auto keep = [](double& stored, double measured) {
    if (stored < 0.0) stored = std::max(measured, 0.0);
  };
  keep(ToolpathLength, lengths.Work);
  keep(SlewXYLength, lengths.SlewXY);
  keep(SlewZLength, lengths.SlewZ);
  keep(WorkZLength, lengths.WorkZ);
}

// The highest top among the line's zones, passing over helper drills: tops at 0 and -2 with
// another zone, a helper drill, at 5 give 0. This zone's own top counts whatever its kind.
double CBaseTreatmentZone::GetLineTopZ() const {
  double top = TopZ;
  if (OperationParams != nullptr)
    for (int i = 0; i < OperationParams->GetZoneCount(); ++i)
      if (CBaseTreatmentZone* other = OperationParams->GetZoneAt(i);
          other != nullptr && other->GetOperationKind() != mzHelperDrill)
        top = std::max(top, other->TopZ);
  return top;
}

double CBaseTreatmentZone::MeasureToolpathLengths() {
  bool built = false;
  const bool plannerError = OperationParams != nullptr && OperationParams->HasPlannerError();
  // The cheapest source comes first: an existing toolpath is measured below, then kept moves are
  // tried, and a build comes last. After a planner error neither of the latter two is attempted.
  if (Toolpath == nullptr && !plannerError && MeasureKeptMoves()) return ToolpathLength;
  // A toolpath built only to be measured is scratch: the view's regions stay as they are.
  std::optional<CMachineDrawingContainer::TScratchLines> scratch;
  if (Toolpath == nullptr && !plannerError) {
    CDrawingPrim* line = GetGroup();
    auto* view = line != nullptr ? dynamic_cast<CMachineDrawingContainer*>(line->GetParent()) : nullptr;
    if (view != nullptr) {
      scratch.emplace(*view);
      BuildToolpath(view);
      built = Toolpath != nullptr;
    }
  }
  TZoneToolpathMeasurer measure;
  {
    const std::lock_guard<std::mutex> hold(MeasurerLock());
    // Copied under the lock but called after its release, so a slow measurement holds up no other
    // thread, and a measurer that itself comes to this lock does not block itself.
    measure = Measurer();
  }
  // Without a toolpath or a measurer the lengths stay negative. The getters then return 0 and try
  // again at the next request.
  if (Toolpath != nullptr && ToolpathContainer != nullptr && measure) {
    const double safe = ToolpathContainer->GetMaxLineHeight(0, true);
    KeepMeasuredLengths(measure(Toolpath, GetWorkColor(), GetSlewColor(), GetBottomZ(), GetDescentTopZ(), safe),
                        Toolpath->GetItemsCount() > 0 && Toolpath->GetItem(0)->DrawAttributes.Colour == GetWorkColor());
  }
  // Removes just the toolpath built here; one that existed before the call stays.
  if (built) DeleteToolpath();
  return ToolpathLength;
}

double CBaseTreatmentZone::GetToolpathLength() {
  if (ToolpathLength < 0.0) MeasureToolpathLengths();
  return std::max(ToolpathLength, 0.0);
}
double CBaseTreatmentZone::GetSlewXYLength() {
  if (SlewXYLength < 0.0) MeasureToolpathLengths();
  return std::max(SlewXYLength, 0.0);
}
double CBaseTreatmentZone::GetSlewZLength() {
  if (SlewZLength < 0.0) MeasureToolpathLengths();
  return std::max(SlewZLength, 0.0);
}
double CBaseTreatmentZone::GetWorkZLength() {
  if (WorkZLength < 0.0) MeasureToolpathLengths();
  return std::max(WorkZLength, 0.0);
}
// Tells a true zero from a length that could not be measured, which the getters both report as 0.
bool CBaseTreatmentZone::HasMeasuredLengths() {
  if (ToolpathLength < 0.0 || SlewXYLength < 0.0 || SlewZLength < 0.0 || WorkZLength < 0.0) MeasureToolpathLengths();
  return ToolpathLength >= 0.0 && SlewXYLength >= 0.0 && SlewZLength >= 0.0 && WorkZLength >= 0.0;
}

// ---------------------------------------------------------------- sequencing

bool CBaseTreatmentZone::UsesPreviousTool() {
  // A layer after the first continues with the same tool, so the zone before is not looked at.
  if (Layer > 1) return true;
  const int index = OperationParams != nullptr ? OperationParams->IndexOfZone(this) : -1;
  if (index < 1 || !HasTool()) return false;
  CBaseTreatmentZone* previous = OperationParams->GetZoneAt(index - 1);
  return previous != nullptr && previous->Tool.Code == Tool.Code;
}

// Answers two separate questions. The retract flag concerns the zone after this one: it turns
// false when that zone goes on with the same tool. The return value and the point concern the zone
// before. The flag is therefore valid even when the method returns false and leaves the point
// untouched.
bool CBaseTreatmentZone::GetPreviousEndPoint(bool& retract, T2DPoint& point) {
  retract = true;
  if (OperationParams == nullptr) return false;
  const int index = OperationParams->IndexOfZone(this);
  if (CBaseTreatmentZone* next = OperationParams->GetZoneAt(index + 1); index >= 0 && next != nullptr && next->UsesPreviousTool())
    retract = false;
  if (index < 1 || !UsesPreviousTool()) return false;
  CBaseTreatmentZone* previous = OperationParams->GetZoneAt(index - 1);
  if (previous == nullptr || previous->EndPoint[0] == kNotLimited || previous->EndPoint[1] == kNotLimited) return false;
  point = T2DPoint{previous->EndPoint[0], previous->EndPoint[1]};
  return true;
}

// Decides whether this zone may be machined next, in two stages: first the earlier zones of its
// own list, then the lines that enclose its line. Without operation parameters there is nothing to
// wait for.
bool CBaseTreatmentZone::IsReadyToMachine() {
  const std::uint8_t kind = GetOperationKind();
  if (OperationParams == nullptr) return true;
  const int index = OperationParams->IndexOfZone(this);
  // A pilot comes before its own line's cuts; it waits only for the lines around its line (below).
  // The zones before it, nearest first, until one decides.
  for (int i = kind == mzHelperDrill ? -1 : index - 1; i >= 0; --i) {
    CBaseTreatmentZone* before = OperationParams->GetZoneAt(i);
    // A zone already sequenced ends the walk with no objection; those further back are not
    // examined.
    if (before->IsSequenced()) break;
    if (before->IsFinishing()) continue;
    const std::uint8_t k = before->GetOperationKind();
    // An unsequenced inner contour holds back just the finishing of an inner contour; other zones
    // pass it by. The next test does the same for outer contours.
    if (k == mzInnerContour && !(kind == mzInnerContour && IsFinishing())) continue;
    if (k == mzOuterContour && !(kind == mzOuterContour && IsFinishing())) continue;
    if (k == mzPlainSurface || k == mzPartBlankFinish || k == mzGroove || k == mzThread || k == mzEdgeEffect ||
        k == mzOuterCorners || k == mzInnerCorners)
      continue;
    // What remains is an unsequenced zone that is neither finishing nor of a kind passed over
    // above, so this zone has to wait for it.
    return false;
  }
  // The lines around this one: their roughing above this list's lowest bottom comes first.
  double lowest = GetBottomZ();
  for (int i = 0; i < OperationParams->GetZoneCount(); ++i)
    lowest = std::min(lowest, OperationParams->GetZoneAt(i)->GetBottomZ());
  CDrawingPrim* current = GetGroup();
  auto* view = current != nullptr ? dynamic_cast<CMachineDrawingContainer*>(current->GetParent()) : nullptr;
  if (view == nullptr) return true;
  view->GetOutermostSelectable(current);
  // Climbs outwards one enclosing region at a time, since a line two levels out can still have
  // metal above this one.
  while (current != nullptr) {
    CDrawingPrim* enclosing = view->FindEnclosingRegionOfMachines(current, EnclosingTypes);
    if (enclosing == nullptr) break;
    CMachineParams* params = enclosing->GetMachineParams();
    auto* operations = params != nullptr && MillParamsOf(params) != nullptr
                           ? dynamic_cast<CMillOperationParams*>(params->GetOperationParams())
                           : nullptr;
    if (operations != nullptr && operations->GetZoneCount() > 0) {
      // Starts below any real height, so the first zone sets it.
      double highest = -kNotLimited;
      for (int i = 0; i < operations->GetZoneCount(); ++i) highest = std::max(highest, operations->GetZoneAt(i)->TopZ);
      // A pilot that starts above all that metal drills through it whenever it comes; one that
      // starts lower (a wall's, a hole's in a pocket's floor) comes once the pocket is cleared.
      const bool pilotAbove = kind == mzHelperDrill && TopZ >= highest - 1e-9;
      // With the surrounding zones' top at 0 and this list's lowest bottom at -10, this zone waits
      // until the surrounding line's required zones are sequenced. If that top lies at or below
      // the lowest bottom, the line is no obstacle.
      if (!pilotAbove && highest > lowest && !operations->AreRequiredZonesSequenced()) return false;
    }
    current = enclosing;
  }
  return true;
}

// ---------------------------------------------------------------- copies and records

void CBaseTreatmentZone::Assign(const CBaseTreatmentZone* other) {
  // Copies the values but keeps this zone's own OperationParams; a null source means a reset. The
  // toolpath is not copied: this zone's old one is deleted at the end. The measured lengths do
  // come across, so the copy need not measure again.
  if (other == nullptr) {
    Reset();
    return;
  }
  SetTool(other->Tool);
  Layer = other->Layer;
  LayerCount = other->LayerCount;
  Comment = other->Comment;
  TopZ = other->TopZ;
  MaxToolDiameter = other->MaxToolDiameter;
  ZoneHeight = other->ZoneHeight;
  ZonePerimeter = other->ZonePerimeter;
  OutlineOffset = other->OutlineOffset;
  ToolpathLength = other->ToolpathLength;
  SlewXYLength = other->SlewXYLength;
  SlewZLength = other->SlewZLength;
  WorkZLength = other->WorkZLength;
  ToolInHolder = other->ToolInHolder;
  StartPoint[0] = other->StartPoint[0];
  StartPoint[1] = other->StartPoint[1];
  EndPoint[0] = other->EndPoint[0];
  EndPoint[1] = other->EndPoint[1];
  PassFlags = other->PassFlags;
  NoCorrection = other->NoCorrection;
  CorrectionText = other->CorrectionText;
  Pass = other->Pass;
  Levels->Clear();
  // The list holds pointers, so each level gets its own new double and the two zones share none.
  for (std::int32_t i = 0; i < other->Levels->GetCount(); ++i) Levels->Add(new double(*other->Levels->GetItem(i)));
  DeleteToolpath();
}

// Put and Take go through OperationParams without testing it, so callers check for null first.
// Their bodies are in this file, so other files can use them just for the types instantiated
// below; another type needs its own lines there.
template <typename T>
void CBaseTreatmentZone::Put(const T& value) {
  OperationParams->WriteValue<T>(value);
}

template <typename T>
T CBaseTreatmentZone::Take() {
  return OperationParams->ReadValue<T>();
}

// The kinds' records are made of these.
template void CBaseTreatmentZone::Put<double>(const double&);
template void CBaseTreatmentZone::Put<std::int32_t>(const std::int32_t&);
template void CBaseTreatmentZone::Put<std::uint8_t>(const std::uint8_t&);
template double CBaseTreatmentZone::Take<double>();
template std::int32_t CBaseTreatmentZone::Take<std::int32_t>();
template std::uint8_t CBaseTreatmentZone::Take<std::uint8_t>();

// The base record is the tool code alone, and nothing at all without operation parameters.
// ReadFromStream must take the same values in the same order.
void CBaseTreatmentZone::WriteToStream() {
  if (OperationParams != nullptr) Put<std::int32_t>(Tool.Code);
}

void CBaseTreatmentZone::ReadFromStream() {
  // Everything is reset first, so after reading, the tool has its code while its other fields hold
  // the cleared values.
  Reset();
  if (OperationParams != nullptr) Tool.Code = Take<std::int32_t>();
}

// ---------------------------------------------------------------- the installed builders

namespace {

// The builders have a lock of their own, apart from the measurer's, so exchanging one does not
// wait for the other.
std::mutex& BuildersLock() {
  static std::mutex lock;
  return lock;
}
TZoneToolpathBuilders& Builders() {
  static TZoneToolpathBuilders builders;
  return builders;
}

}  // namespace

TZoneToolpathBuilders SetZoneToolpathBuilders(TZoneToolpathBuilders builders) {
  const std::lock_guard<std::mutex> hold(BuildersLock());
  TZoneToolpathBuilders previous = std::move(Builders());
  Builders() = std::move(builders);
  return previous;
}

// Returns a copy, so a caller works with one consistent set of builders even if another is
// installed meanwhile.
TZoneToolpathBuilders ZoneToolpathBuilders() {
  const std::lock_guard<std::mutex> hold(BuildersLock());
  return Builders();
}
