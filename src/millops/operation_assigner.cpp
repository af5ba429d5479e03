/*
 * Plans how the lines of a part are milled, view by view and then machine entry by machine entry,
 * and leaves the result as treatment zones in the lines' operation sets. The base assigner works
 * on the manufacturing drawing and copies the results to the design when it is destroyed. Assign
 * drives the run: it resets the sets, lets PlanView run the installed planning steps per view,
 * copies the zones to the mill's entries, then re-chooses tools and layers the zones for each
 * entry. The helpers share the selected view, so SelectView comes before work on regions. A
 * planning step that is not installed becomes an error on the regions that need it.
 */
#include "millops/operation_assigner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_prim.h"
#include "drawing/group.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/opposite_views.h"
#include "foundation/angles.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/common.h"
#include "foundation/crypt_ini.h"
#include "foundation/cursor_stack.h"
#include "foundation/data_table.h"
#include "foundation/main_thread_dispatcher.h"
#include "foundation/progress.h"
#include "foundation/units.h"
#include "jobs/fabricator_properties.h"
#include "jobs/job.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/material_records.h"
#include "machines/material_shape.h"
#include "mill/cut_tool_library.h"
#include "mill/mill.h"
#include "mill/mill_params.h"
#include "millops/exact_lines_key.h"
#include "millops/mill_operation_params.h"
#include "millops/part_outline.h"
#include "millops/run_scoped.h"
#include "millops/treatment_zone.h"
#include "millops/zone_toolpath_builders.h"
#include "regions/region_thickness.h"

namespace {

// Heights and listed values that differ by less than this count as equal.
constexpr double kTolerance = 1e-9;

// A static inside the function is made on first use, so steps can be installed while other static
// objects are still being set up.
std::mutex& StepsLock() {
  static std::mutex lock;
  return lock;
}
// Touched only with StepsLock held; the functions below that read or replace the steps take the
// lock first.
TMillPlanningSteps& InstalledSteps() {
  static TMillPlanningSteps steps;
  return steps;
}

// Null for a null machine, for an owner that is no CVellworks and for one without a job, so
// callers may pass on whatever machine they have.
CPart* PartOf(CMachineTool* machine) {
  auto* works = machine != nullptr ? dynamic_cast<CVellworks*>(&machine->GetOwner()) : nullptr;
  return works != nullptr && works->GetJob() != nullptr ? works->GetJob()->GetPart() : nullptr;
}

// A round hole: the region is one circle (or a group of one circle) that does not stand up.
bool IsRoundHole(CDrawingPrim* region) {
  // The circle may sit inside a group, but whether it stands up is asked of the region itself, not
  // of the circle. A null region ends as false, since the cast fails before IsRaised is reached.
  CDrawingPrim* item = region;
  if (auto* group = dynamic_cast<CGroup*>(region); group != nullptr) {
    if (group->GetObjCount() != 1) return false;
    item = group->GetObj(0);
  }
  return dynamic_cast<CCircle*>(item) != nullptr && !region->IsRaised();
}

// The answer points into the region's own parameters, so it is valid only as long as they are.
// Null for a region without mill parameters.
TMillEdgeParams* NearSideOf(CDrawingPrim* region) {
  auto* params = region != nullptr ? dynamic_cast<CMillParams*>(region->GetMachineParams()) : nullptr;
  return params != nullptr ? &params->FNearSide : nullptr;
}

}  // namespace

// The swap leaves the steps installed before in the parameter, which is then returned: a caller
// can keep them and install them again later.
TMillPlanningSteps SetMillPlanningSteps(TMillPlanningSteps steps) {
  const std::lock_guard<std::mutex> guard(StepsLock());
  std::swap(InstalledSteps(), steps);
  return steps;
}

// The answer is a copy taken under the lock, so a caller's steps stay the same when others are
// installed meanwhile.
TMillPlanningSteps GetMillPlanningSteps() {
  const std::lock_guard<std::mutex> guard(StepsLock());
  return InstalledSteps();
}

// The step's name must read on from "needs": "stock facing" gives "Milling of the selected line
// needs stock facing, which ...".
AnsiString UnbuiltStepError(const char* step) {
  return AnsiString("Error: Milling of the selected line needs ") + step +
         ", which this version of Tessaline cannot plan yet.\nThe part cannot be priced for milling. ";
}

// ---------------------------------------------------------------- the base

COperationAssigner::COperationAssigner(CMachineTool* owner, CCollectionDrawingContainer* collection)
    : FMachineTool(owner), FContainerCollection(collection) {
  // A part's manufacturing drawing takes the place of the collection passed in, and only then is
  // the design remembered. Without a part the caller's collection stays and the constructor sets
  // no design, so there is nowhere to copy results to.
  if (CPart* part = PartOf(owner); part != nullptr) {
    FContainerCollection = part->GetManufacturingDrawing();
    FDesign = owner->GetOwner().GetDesign();
  }
  // Side views without a mill outline get their profile regions, so every view has one.
  if (FContainerCollection != nullptr) FContainerCollection->BuildMissingSideProfiles();
}

// The results reach the design only here, at the end of the assigner's life, so the design must
// not be read for them earlier. The derived parts are already gone at this point, which is why the
// copy may use members of the base alone.
COperationAssigner::~COperationAssigner() {
  // A failed copy must not escape a destructor; the next run plans again.
  try {
    CopyResultsBack();
  } catch (...) {
  }
}

void COperationAssigner::CopyResultsBack() {
  // When the planning ran on the design itself, its lines already hold the results and there is
  // nothing to copy.
  if (FDesign == nullptr || FContainerCollection == nullptr || FDesign == FContainerCollection) return;
  // The call waits for the main thread to finish, as the lambda uses this object and the
  // destructor must not go on before it is done.
  GetMainThreadDispatcher().RunAndWait([this] {
    // The operations panel may show a zone of a design line and its toolpath: the panel lets
    // go of the zone before the line's sets are replaced. The toolpath stays in the view until
    // the copy is done, as the copy's lines map onto the design's own, the toolpath's too.
    std::vector<TDetachedToolpath> toolpaths;
    DetachMillOperationsDisplay(toolpaths);
    FDesign->CopyMachineParamsFrom(*FContainerCollection);
    for (const TDetachedToolpath& toolpath : toolpaths) DeleteDetachedToolpath(toolpath);
  });
}

// ---------------------------------------------------------------- construction

CMillOperationAssigner::CMillOperationAssigner(CMachineTool& owner) : COperationAssigner(&owner) {
  // The mill is the owner itself or, for another kind of machine, the mill of the same owner.
  // Lines are planned under the owner's type; when that is 0, the type the mill assigns is used.
  FMTT = static_cast<std::uint8_t>(owner.GetMTT());
  FMill = dynamic_cast<CMill*>(&owner);
  if (FMill == nullptr) FMill = dynamic_cast<CMill*>(owner.GetOwner().MachineToolByMTT(mtMill));
  if (FMTT == 0 && FMill != nullptr) FMTT = FMill->GetAssignMachineType();
  FMachineTool = FMill != nullptr ? static_cast<CMachineTool*>(FMill) : &owner;
  // Type 0 is listed first and the run's own type is added only when it differs, so that a run of
  // type 0 does not visit its regions twice.
  FMillLineTypes = {0};
  if (FMTT != 0) FMillLineTypes.push_back(FMTT);
  // Code -1 marks an operation without a default tool; LoadDefaultTools overwrites the slots for
  // which the price file names one.
  for (ctCutToolParams& tool : FDefaultTools) {
    tool = ctCutToolParams{};
    tool.Code = -1;
  }
  // Splines of the manufacturing copy's lines are replaced by arcs and straights by the mill's
  // assign operation before the assigner is made (CCollectionDrawingContainer::ConvertSplinesToArcs).
  if (FMill != nullptr && FMill->GetCutToolLibrary() != nullptr) {
    // The library must be set before LoadDefaultTools, which returns at once without it.
    FToolLibrary = FMill->GetCutToolLibrary();
    LoadToolLists(*FToolLibrary);
    auto* works = dynamic_cast<CVellworks*>(&owner.GetOwner());
    LoadDefaultTools(works != nullptr ? works->GetPriceFile() : nullptr);
  }
}

// Plans from a library and a collection alone, with no machine behind it. The library is kept by
// address, so it must outlive the assigner. With no owner the base keeps the collection given
// here.
CMillOperationAssigner::CMillOperationAssigner(const CCutToolLibrary& tools, TCryptIniFile* priceFile,
                                               CCollectionDrawingContainer* collection, std::uint8_t lineType)
    : COperationAssigner(nullptr, collection) {
  FMTT = lineType;
  FMillLineTypes = {0};
  if (FMTT != 0) FMillLineTypes.push_back(FMTT);
  for (ctCutToolParams& tool : FDefaultTools) {
    tool = ctCutToolParams{};
    tool.Code = -1;
  }
  FToolLibrary = &tools;
  LoadToolLists(tools);
  LoadDefaultTools(priceFile);
}

CMillOperationAssigner::~CMillOperationAssigner() = default;

// Sorts the library's tools into one list per tool type. The lists are emptied first, so loading
// again replaces the tools instead of doubling them.
void CMillOperationAssigner::LoadToolLists(const CCutToolLibrary& tools) {
  for (auto& list : FToolLists) list.clear();
  const std::int32_t count = tools.GetToolCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t code = tools.GetToolCode(i);
    if (code < 0) continue;
    ctCutToolParams tool = tools.GetToolParams(code);
    // The type is the index of the list below, so a type past the last list has to be dropped
    // here. End mills under kSmallestEndMill are dropped too and can never be chosen from the
    // lists.
    if (tool.Code < 0 || tool.ToolType >= kToolListCount) continue;
    if (tool.ToolType == cttEndMill && tool.Diameter < kSmallestEndMill) continue;
    FToolLists[tool.ToolType].push_back(tool);
  }
  // Tools of 10 x 50, 10 x 30 and 6 x 40 (diameter x length) end up as 10 x 30, 10 x 50, 6 x 40.
  // The sort is stable, so tools equal in both keep the library's order.
  for (auto& list : FToolLists)
    std::stable_sort(list.begin(), list.end(), [](const ctCutToolParams& a, const ctCutToolParams& b) {
      return CompareToolsLongestLast(a, b) < 0;
    });
  // The front drill is the widest only because the lists have just been sorted by falling
  // diameter; this line must stay after the sort.
  FMaxDrillDiameter = FToolLists[cttDrill].empty() ? 0.0 : FToolLists[cttDrill].front().Diameter;
  FFluteMaterialOrder = {1, 3, 2, 0, 4};
}

// Table codes start at 1 and the slots at 0, so code 1 fills slot 0. An operation without a row
// keeps the -1 the constructor gave it. Without a price file, a library or the table's section
// nothing changes.
void CMillOperationAssigner::LoadDefaultTools(TCryptIniFile* priceFile) {
  if (priceFile == nullptr || FToolLibrary == nullptr || !priceFile->SectionExists(kMillOperationsTimeTable)) return;
  TDataTable table(priceFile, kMillOperationsTimeTable);
  table.Open();
  for (int i = 0; i < kMillOperationCodeCount; ++i) {
    if (!table.SetCurrentCode(i + 1)) continue;
    const std::int32_t code = table.GetIntField("defaulttoolcode");
    if (code < 0) {
      FDefaultTools[i].Code = -1;
      continue;
    }
    // An unknown code tells the user the price file is out of date and gives the empty record.
    FDefaultTools[i] = FToolLibrary->GetToolParams(code);
  }
}

// ---------------------------------------------------------------- small operations

CMillOperationParams* CMillOperationAssigner::OperationsOf(CDrawingPrim* line) {
  // This is the line's own set, not the far-side one. Null for a null line or one whose parameters
  // are not a mill's, so a region can be passed in unchecked.
  auto* params = line != nullptr ? RememberedCast<CMillParams>(line->GetMachineParams()) : nullptr;
  return params != nullptr ? RememberedCast<CMillOperationParams>(params->GetOperationParams())
                            : nullptr;
}

CMachineDrawingContainer* CMillOperationAssigner::View(std::uint8_t view) {
  // An index past the last view gives null rather than an index error, which lets loops run over
  // the mill's faces even when the drawing has fewer views.
  if (FContainerCollection == nullptr || view >= FContainerCollection->GetCount()) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(FContainerCollection->GetContainer(view));
}

// Sets the index, the view and its opposite together; the region helpers read them. Either view
// may be null afterwards, and PlannedRegions then answers an empty list.
void CMillOperationAssigner::SelectView(std::uint8_t view) {
  FViewIndex = static_cast<std::int8_t>(view);
  FContainer = View(view);
  FOppositeContainer = View(GetOppositeView(view));
}

// Empties both the line's own set and its far-side set, for type 0 and the run's type. A missing
// view still clears the error.
void CMillOperationAssigner::ResetRegionOperations() {
  if (FContainer != nullptr) {
    for (std::uint8_t type : FMillLineTypes) {
      const int count = FContainer->GetRegionCount(type);
      for (int i = 0; i < count; ++i) {
        CDrawingPrim* region = FContainer->GetRegion(type, i);
        auto* params = region != nullptr ? dynamic_cast<CMillParams*>(region->GetMachineParams()) : nullptr;
        if (params == nullptr) continue;
        if (auto* own = dynamic_cast<CMillOperationParams*>(params->GetOperationParams())) own->Reset();
        if (auto* far = dynamic_cast<CMillOperationParams*>(params->GetFarSideOperationParams())) far->Reset();
      }
    }
  }
  FOperationError.Reset();
}

// Codes 21, 22 and 23 are the exceptions; 20 and 24 are regular. Without a raw material the code
// is 0, so the answer is true.
bool CMillOperationAssigner::IsRegularMaterial() {
  const std::int32_t code = RawMaterialCode();
  return code < 21 || code > 23;
}

namespace {
// A CopySourceIdent other than -1 marks a copy. An auxiliary line counts only as such a copy: with
// a thread on its near side it counts, with neither thread nor edge shape it does not. Hidden
// lines and lines without a defined height never count.
bool IsCountedRegion(CDrawingPrim* region) {
  if (region == nullptr) return false;
  const bool linked = region->CopySourceIdent != -1;
  if (region->Auxiliary && !linked) return false;
  if (region->Hidden) return false;
  if (std::fabs(region->GetLineHeight() - UndefinedHeight) < kTolerance) return false;
  if (!linked) return true;
  // A copy from the opposite view is machined here only for its edges or its thread.
  TMillEdgeParams* near = NearSideOf(region);
  return near != nullptr && (near->NearEdgeShape != 0 || near->FarEdgeShape != 0 || near->Threaded);
}
}  // namespace

// Looks at regions of the run's type alone, unlike PlannedRegions(false), which adds type 0. A
// count of 0 leaves the view unplanned unless the mill machines all surfaces.
int CMillOperationAssigner::CountMachinedRegions(CMachineDrawingContainer* view) {
  if (view == nullptr) return 0;
  int count = 0;
  const int n = view->GetRegionCount(FMTT);
  for (int i = 0; i < n; ++i)
    if (IsCountedRegion(view->GetRegion(FMTT, i))) ++count;
  return count;
}

// Builds the zone's toolpath just to read where its work starts, then deletes it again, found or
// not. On false, x and y keep the caller's values.
bool CMillOperationAssigner::GetFirstWorkPoint(CBaseTreatmentZone* zone, double& x, double& y) {
  if (zone == nullptr || FContainer == nullptr) return false;
  // The toolpath is only looked at: the view's regions stay as they are meanwhile.
  const CMachineDrawingContainer::TScratchLines scratch(*FContainer);
  CGroup* path = zone->BuildToolpath(FContainer);
  const TZoneToolpathBuilders builders = ZoneToolpathBuilders();
  T2DPoint first{kNotLimited, kNotLimited}, last{kNotLimited, kNotLimited};
  const bool found = path != nullptr && builders.EndPoints && builders.EndPoints(path, first, last, zone->GetWorkColor());
  // The end points were copied out of the path, so they stay valid after this line; the path
  // itself does not.
  zone->DeleteToolpath();
  if (found) {
    x = first.x;
    y = first.y;
  }
  return found;
}

CDrawingPrim* CMillOperationAssigner::FindViewOuterRegion() {
  return FContainer != nullptr ? FindPartOuterRegion(FContainer, FMillLineTypes) : nullptr;
}

// Counts over all faces, so zones with codes 5, 7, 5 and -1 give 2. It moves FContainer without
// the view index or the opposite view, so a caller has to call SelectView before working on a view
// again.
int CMillOperationAssigner::CountDistinctTools() {
  std::vector<std::int32_t> codes;
  const std::uint8_t last = LastFaceIndex();
  for (std::uint8_t v = 0; v <= last; ++v) {
    FContainer = View(v);
    if (FContainer == nullptr) continue;
    for (CDrawingPrim* region : PlannedRegions(false)) {
      CMillOperationParams* ops = OperationsOf(region);
      for (int i = 0; i < ops->GetZoneCount(); ++i) {
        // No null check is needed, as PlannedRegions answers only regions that have a set.
        const std::int32_t code = ops->GetZoneAt(i)->Tool.Code;
        if (code > 0 && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
      }
    }
  }
  return static_cast<int>(codes.size());
}

std::uint8_t CMillOperationAssigner::FluteMaterialFromProperty(std::int32_t value) {
  // The range is checked before the narrowing cast: 257 gives 0 here, where a cast alone would
  // turn it into 1.
  return value >= 1 && value <= 3 ? static_cast<std::uint8_t>(value) : 0;
}

// Refuses zero as well as repeats: with 2.5 in the list, both 2.5 and 0 answer false and 3 is
// added. The list holds pointers, hence the new double.
bool CMillOperationAssigner::AddUniqueValue(TDGListT<double>* list, double value) {
  if (list == nullptr || std::fabs(value) < kTolerance) return false;
  for (double* item : *list)
    if (std::fabs(*item - value) < kTolerance) return false;
  list->Add(new double(value));
  return true;
}

// Diameter decides first, largest in front; length only breaks ties. For 10 x 30 against 10 x 50
// this answers -1, while CompareToolsLongestFirst answers 1. The order of LoadToolLists rests on
// it.
int CMillOperationAssigner::CompareToolsLongestLast(const ctCutToolParams& a, const ctCutToolParams& b) {
  if (a.Diameter > b.Diameter) return -1;
  if (a.Diameter < b.Diameter) return 1;
  if (a.Length < b.Length) return -1;
  if (a.Length > b.Length) return 1;
  return 0;
}

int CMillOperationAssigner::CompareToolsLongestFirst(const ctCutToolParams& a, const ctCutToolParams& b) {
  if (a.Diameter > b.Diameter) return -1;
  if (a.Diameter < b.Diameter) return 1;
  if (a.Length > b.Length) return -1;
  if (a.Length < b.Length) return 1;
  return 0;
}

// Compares each line of one region with each line of the other and stops at the first overlap.
// Groups are opened one level deep, and an empty group touches nothing.
bool CMillOperationAssigner::IsRegionPartlyInContact(CDrawingPrim* a, CDrawingPrim* b) {
  if (a == nullptr || b == nullptr) return false;
  const auto members = [](CDrawingPrim* item) {
    std::vector<CDrawingPrim*> list;
    if (auto* group = dynamic_cast<CGroup*>(item)) {
      for (int i = 0; i < group->GetObjCount(); ++i)
        if (auto* member = dynamic_cast<CDrawingPrim*>(group->GetObj(i))) list.push_back(member);
    } else {
      list.push_back(item);
    }
    return list;
  };
  const std::vector<CDrawingPrim*> ofA = members(a);
  for (CDrawingPrim* member : members(b))
    for (CDrawingPrim* other : ofA)
      if (PrimitivesOverlapTest(member, other)) return true;
  return false;
}

// Each region answered has an operation set, which callers rely on when they use OperationsOf
// without a check. Hidden and auxiliary regions are not filtered out here; that is the job of
// IsCountedRegion.
std::vector<CDrawingPrim*> CMillOperationAssigner::PlannedRegions(bool onlyRunType) {
  std::vector<CDrawingPrim*> regions;
  if (FContainer == nullptr) return regions;
  const std::vector<std::uint8_t> types = onlyRunType ? std::vector<std::uint8_t>{FMTT} : FMillLineTypes;
  for (std::uint8_t type : types) {
    const int count = FContainer->GetRegionCount(type);
    for (int i = 0; i < count; ++i) {
      CDrawingPrim* region = FContainer->GetRegion(type, i);
      if (OperationsOf(region) != nullptr) regions.push_back(region);
    }
  }
  return regions;
}

// ---------------------------------------------------------------- what the run reads

int CMillOperationAssigner::MillEntryCount() { return FMill != nullptr ? FMill->GetMachineIdCount() : 0; }
// This and SelectMillEntry use the mill unchecked, so they may be called only when MillEntryCount
// is above 0.
std::int32_t CMillOperationAssigner::MillEntryId(int index) { return FMill->GetMachineIdAt(index); }
void CMillOperationAssigner::SelectMillEntry(std::int32_t machineID) { FMill->SelectMachineId(machineID); }
std::int32_t CMillOperationAssigner::CurrentMillEntryId() { return FMill != nullptr ? FMill->GetMachineId() : -1; }
int CMillOperationAssigner::CurrentMillEntryIndex() { return FMill != nullptr ? FMill->GetMachineIndex() : 0; }

// The list is cleared first, so each early return leaves it empty. A part that is found also
// proves that the mill is there, since PartOf answers null for a null machine.
void CMillOperationAssigner::ListAbleMachines(std::vector<IMachineProperties*>& machines) {
  machines.clear();
  CPart* part = PartOf(FMill);
  if (part == nullptr) return;
  TManufacturingProcess* process = part->GetProcesses().FindProcessByMachineType(FMill->GetMTI());
  CMultipleFabsManager* manager = part->GetJob().GetMultipleFabsManager();
  if (process == nullptr || manager == nullptr) return;
  std::vector<TMachineProperties*> list;
  manager->GetMachinePropertiesForProcess(process, list);
  machines.assign(list.begin(), list.end());
}

bool CMillOperationAssigner::IsPartMilled() { return FMill != nullptr && FMill->IsMilled(); }
bool CMillOperationAssigner::IsPartTurned() { return FMill != nullptr && FMill->IsTurned(); }
bool CMillOperationAssigner::MillsAllSurfaces() { return FMill != nullptr && FMill->GetMachineAllSurfaces(); }
bool CMillOperationAssigner::MachinesPreCutSurfaces() { return FMill != nullptr && FMill->GetMachinePreCutSurfaces(); }

// Sizes are in inches and in the order Z, Y, X: a blank of X 254, Y 127 and Z 25.4 mm gives 1, 5,
// 10. Without a mill the array is left untouched.
bool CMillOperationAssigner::GetStockSizes(double sizes[3]) {
  if (FMill == nullptr) return false;
  // The blank the price charges for: the part is faced and contoured out of it.
  const TMillBlank blank = FMill->GetPartBlank();
  sizes[0] = MmToInch(blank.Z);
  sizes[1] = MmToInch(blank.Y);
  sizes[2] = MmToInch(blank.X);
  return true;
}

// The index is inclusive, which is why the loops over views run to <= last. Without a mill it is
// 0, so the first view is still visited.
std::uint8_t CMillOperationAssigner::LastFaceIndex() { return FMill != nullptr ? FMill->GetLastFace() : 0; }
bool CMillOperationAssigner::HasRawMaterial() { return FMachineTool != nullptr && FMachineTool->GetRawMaterial() != nullptr; }

// A hardness of 200 stands in when there is no raw material, so figures can be worked out without
// one; PlanView refuses to plan in that case.
double CMillOperationAssigner::RawMaterialHardness() {
  TRawMaterial* material = FMachineTool != nullptr ? FMachineTool->GetRawMaterial() : nullptr;
  return material != nullptr ? material->Hardness : 200.0;
}

std::int32_t CMillOperationAssigner::RawMaterialCode() {
  TRawMaterial* material = FMachineTool != nullptr ? FMachineTool->GetRawMaterial() : nullptr;
  return material != nullptr ? material->Code : 0;
}

double CMillOperationAssigner::MillConstant(const char* name) {
  return FMachineTool != nullptr ? FMachineTool->GetRealConstant(name) : 0.0;
}

void CMillOperationAssigner::BuildOperationSequence() {
  if (FMill != nullptr && FContainerCollection != nullptr) FMill->BuildOperationSequence(*FContainerCollection);
}

// May be null; ShowCaption and StepProgress then do nothing, so planning code can call them
// freely.
CProgressManager* CMillOperationAssigner::Progress() {
  return FMachineTool != nullptr ? FMachineTool->GetOwner().GetPartProgress() : nullptr;
}

bool CMillOperationAssigner::InDebugMode() { return DebugMode.load(); }

void CMillOperationAssigner::ShowCaption(const AnsiString& caption) {
  if (CProgressManager* progress = Progress()) progress->Show(caption);
}

void CMillOperationAssigner::StepProgress(int amount) {
  if (CProgressManager* progress = Progress()) progress->StepBy(amount);
}

// ---------------------------------------------------------------- the run

namespace {
// The hourglass is the main thread's: a run on the plan-calculation worker asks it there.
class TMainThreadHourglass {
public:
  TMainThreadHourglass() { GetMainThreadDispatcher().RunAndWait([] { PushHourglass(); }); }
  ~TMainThreadHourglass() {
    try {
      GetMainThreadDispatcher().RunAndWait([] { PopCursor(); });
    } catch (...) {
      // The cursor stays as it is; nothing else depends on it.
    }
  }
};

// The format must hold exactly one %s. The first call only measures: "%s view..." with "Top" gives
// 11 characters, and the buffer takes 12 for the closing zero. A failed or empty result is an
// empty string.
AnsiString Format1(const char* format, const AnsiString& value) {
  const int size = std::snprintf(nullptr, 0, format, value.c_str());
  if (size <= 0) return AnsiString();
  std::vector<char> text(static_cast<std::size_t>(size) + 1);
  std::snprintf(text.data(), text.size(), format, value.c_str());
  return AnsiString(text.data(), static_cast<std::size_t>(size));
}
}  // namespace

// Works in two passes. The first plans the zones of each view on the mill's current entry and
// copies them to the other entries; the second selects each entry in turn and fits tools and
// layers to its machine. A flag other than 0 leaves out the final check of each view.
void CMillOperationAssigner::Assign(std::int32_t flag) {
  FErrorReported = false;
  // Without entries the run ends before anything is reset, so the regions keep the operations they
  // had.
  if (MillEntryCount() == 0) return;
  const std::uint8_t last = LastFaceIndex();
  // Planning adds and deletes lines but moves none of the design's: the views' maps are
  // compared with their lines once, not before every one of the planners' questions. The
  // sequence built at the end is left out.
  std::vector<std::unique_ptr<CMachineDrawingContainer::TSteadyGeometry>> steady;
  const int views = FContainerCollection != nullptr ? FContainerCollection->GetCount() : 0;
  // The planning builds a toolpath for every zone it measures, in a run of builds per view.
  std::vector<std::shared_ptr<void>> passes;
  const TZoneToolpathBuilders builders = ZoneToolpathBuilders();
  // The regions' thicknesses and opposite-face through tests are worked out once for the run.
  struct TForgetThicknesses {
    CMillOperationAssigner& Assigner;
    ~TForgetThicknesses() {
      Assigner.KeepThicknessesOfRun();
      Assigner.FThicknesses.reset();
    }
  } forgetThicknesses{*this};
  FThicknesses = std::make_shared<TThicknesses>();
  const std::shared_ptr<void> distances = KeepRegionDistances();
  // The error reports ask, for line after line, whether any region rises above it.
  const std::shared_ptr<void> tops = KeepRegionTops();
  // The layers of a pocket clear it with the moves drawn for its first work point or its first
  // layer: they are measured from them while the views' passes last.
  std::shared_ptr<void> zoneMoves = KeepZoneMovesForRun();
  for (int v = 0; v < views; ++v)
    if (CMachineDrawingContainer* view = View(static_cast<std::uint8_t>(v))) {
      steady.push_back(std::make_unique<CMachineDrawingContainer::TSteadyGeometry>(*view));
      if (builders.Pass) passes.push_back(builders.Pass(view));
    }
  // All faces are reset before the first one is planned, so that planning a view does not meet
  // zones an earlier run left in a view whose turn comes later.
  for (std::uint8_t v = 0; v <= last; ++v) {
    SelectView(v);
    ResetRegionOperations();
  }

  TMainThreadHourglass hourglass;
  CProgressManager* progress = Progress();
  const bool wasVisible = progress != nullptr && progress->IsVisible();
  // Hides the progress window only if it was hidden when the run began; a window the caller had
  // opened stays open.
  struct THideAgain {
    CProgressManager* Progress;
    bool WasVisible;
    ~THideAgain() {
      if (Progress != nullptr && !WasVisible && Progress->IsVisible()) Progress->Hide();
    }
  } hideAgain{progress, wasVisible};
  ShowCaption(Format1(kAssigningCaptionFormat, ViewName(vTop)));

  // Inches become millimetres here: a constant of 3 gives 76.2.
  FChuckLength = MillConstant("ChuckLength") * 25.4;
  FMaxChuckDiameter = MillConstant("MaxChuckDiameter") * 25.4;
  ZASSERT_TEXT(FContainerCollection != nullptr, "FContainerCollection != NULL");
  // Turns false when a view cannot be planned. The remaining views are then skipped, and so are
  // layering, holder marking and the operation sequence.
  bool ok = true;

  for (std::uint8_t v = 0; v <= last && ok; ++v) {
    SelectView(v);
    // The height belongs to the selected view, so it has to be worked out again after each
    // SelectView, in the second pass too.
    FMaxLineHeight = FContainer != nullptr ? FContainer->GetMaxLineHeight(FMTT, true) : 0.0;
    bool planned = false;
    {
      // Planning a view writes the settings of its own regions only: the opposite view its
      // through questions read stays as it is.
      const CSteadyOppositeViews steadyOpposite;
      planned = PlanView(ok, flag);
    }
    if (!planned) {
      StepProgress(8);
      continue;
    }
    // Planning fills the list of the current entry alone. The other entries need their own copies,
    // as each one's tools are chosen anew below and must not change another's.
    const int entry = CurrentMillEntryIndex();
    for (CDrawingPrim* region : PlannedRegions(true)) OperationsOf(region)->CopyZonesToAllEntries(entry);
  }

  std::vector<IMachineProperties*> able;
  ListAbleMachines(able);
  // Counted once, from the zones as planned, before any entry has chosen its tools anew.
  const int tools = CountDistinctTools();
  const TMillPlanningSteps steps = Steps();
  const int entries = MillEntryCount();
  for (int k = 0; k < entries; ++k) {
    const std::int32_t id = MillEntryId(k);
    SelectMillEntry(id);
    // Cleared first, so an entry without a matching record does not go on with the machine of the
    // entry before it.
    FMachineProperties = nullptr;
    for (IMachineProperties* machine : able)
      if (machine != nullptr && machine->GetMachID() == CurrentMillEntryId()) {
        FMachineProperties = machine;
        break;
      }
    // An entry without its fabricator record has nothing to plan for: its properties would be
    // read from nowhere.
    if (FMachineProperties == nullptr) continue;
    const std::int32_t atc = FMachineProperties->GetIntProperty(61, true);
    RechooseToolsForEntry();
    if (IsPartMilled()) {
      // A value that settles the matter spares reading the next. With property 61 at 1, property
      // 62 at 10 and 12 distinct tools, 10 < 12 consolidates; with property 62 at 12 it is
      // property 46 that decides, above 30.
      bool consolidate = atc == 0;
      if (!consolidate) consolidate = FMachineProperties->GetIntProperty(62, true) < tools;
      if (!consolidate) consolidate = FMachineProperties->GetFloatProperty(46, true) > 30.0;
      if (consolidate) RunEntryStep(steps.ConsolidateTools, "tool consolidation for the machine's tool changer");
    }
    for (std::uint8_t v = 0; v <= last && ok; ++v) {
      SelectView(v);
      FMaxLineHeight = FContainer != nullptr ? FContainer->GetMaxLineHeight(FMTT, true) : 0.0;
      if (CountMachinedRegions(FContainer) > 0 || MillsAllSurfaces()) {
        // The layers and their reports are set on this view's zones only.
        const CSteadyOppositeViews steadyOpposite;
        FPartOuterRegion = FindViewOuterRegion();
        // Layering comes after tool choice and consolidation, because a change of tool afterwards
        // would leave layers made for another tool.
        if (steps.LayerZones) {
          steps.LayerZones(*this);
        } else {
          for (CDrawingPrim* region : PlannedRegions(false))
            if (OperationsOf(region)->GetZoneCount() > 0)
              SetZoneError(OperationsOf(region), UnbuiltStepError("depth-of-cut layering"), nullptr, region);
        }
        // The zones have their last tools and layers: one that cannot cut is refused here.
        ReportVolumeZonesWithoutCuts();
        StepProgress(1);
      }
    }
    // Marking reads the final tools of the entry still selected, so it belongs inside this loop
    // and after the layering.
    if (ok && !FErrorReported) MarkToolsInHolder();
  }
  // The mill is left on its first entry, whichever was current when the run began.
  if (entries > 0) SelectMillEntry(MillEntryId(0));
  FViewIndex = 0;
  // These are let go by hand, ahead of the sequence, which must run without them. The kept moves
  // go first, as they hold only while the views' passes last.
  zoneMoves.reset();
  passes.clear();
  steady.clear();
  if (ok && !FErrorReported) BuildOperationSequence();
}

// ByLines is keyed by the outline's content and can outlive the run. OppositeThrough is keyed by
// address, which means nothing once a line is deleted, so it is not handed to the next run.
struct CMillOperationAssigner::TThicknesses {
  std::unordered_map<std::string, double> ByLines;
  std::unordered_map<CDrawingPrim*, bool> OppositeThrough;
};

namespace {
// The thicknesses the last planning run measured, by their outlines' lines.
TLastRunAnswers<std::unordered_map<std::string, double>>& LastRunThicknesses() {
  // Made once and never deleted, so it is still there for whatever runs while the program closes.
  static auto* last = new TLastRunAnswers<std::unordered_map<std::string, double>>;
  return *last;
}
}  // namespace

void CMillOperationAssigner::KeepThicknessesOfRun() {
  if (FThicknesses != nullptr) LastRunThicknesses().Replace(FThicknesses->ByLines);
}

// Within a run each line is asked once and later questions get the first answer. Outside a run
// there is nothing to keep answers in, so the line is asked each time.
bool CMillOperationAssigner::IsOppositeThroughInRun(CDrawingPrim* line) {
  if (line == nullptr) return false;
  if (FThicknesses == nullptr) return line->IsOppositeThrough();
  const auto found = FThicknesses->OppositeThrough.find(line);
  if (found != FThicknesses->OppositeThrough.end()) return found->second;
  const bool through = line->IsOppositeThrough();
  FThicknesses->OppositeThrough.emplace(line, through);
  return through;
}

double CMillOperationAssigner::RegionThickness(CDrawingPrim* region) {
  // The view's outline rules go with the view: the last run's answers are kept beyond its views,
  // and a view made later at a freed view's address must not find them, so they are filed under
  // the view's own number (a region outside a machine view is measured each time).
  auto* view = region != nullptr ? dynamic_cast<CMachineDrawingContainer*>(region->GetParent()) : nullptr;
  if (FThicknesses == nullptr || view == nullptr) return CalcRegionThickness(region);
  std::string key;
  AppendExactValue(key, view->InstanceNumber());
  // An outline that cannot be written as an exact key cannot be told from others, so it is
  // measured directly and not kept.
  if (!AppendExactLines(key, region)) return CalcRegionThickness(region);
  return AnswerOnceForRun(&FThicknesses->ByLines, LastRunThicknesses(), std::move(key),
                          [region] { return CalcRegionThickness(region); });
}

// An installed step is called once per entry, not once per view, and has to go through the views
// itself. Without one, the regions that hold zones get the error. Either way the selected view may
// have changed afterwards.
void CMillOperationAssigner::RunEntryStep(const TMillPlanningSteps::TStep& step, const char* name) {
  if (step) {
    step(*this);
    return;
  }
  const std::uint8_t last = LastFaceIndex();
  for (std::uint8_t v = 0; v <= last; ++v) {
    SelectView(v);
    for (CDrawingPrim* region : PlannedRegions(false))
      if (OperationsOf(region)->GetZoneCount() > 0) SetZoneError(OperationsOf(region), UnbuiltStepError(name), nullptr, region);
  }
}

void CMillOperationAssigner::MarkToolsInHolder() {
  const double capacity = MillConstant("ToolHolderCapacity");
  const std::uint8_t last = LastFaceIndex();
  for (std::uint8_t v = 0; v <= last; ++v) {
    SelectView(v);
    // Only this view's zones are marked: the opposite view stays as it is.
    const CSteadyOppositeViews steadyOpposite;
    // The order of this list decides: the first tools up to the capacity count as held. With a
    // capacity of 20 and 25 tools in use, the last 5 are not in the holder.
    const std::vector<TRecentTool> usage = ListViewToolUsage(v);
    const std::size_t held =
        std::min(usage.size(), capacity > 0 ? static_cast<std::size_t>(capacity) : std::size_t{0});
    for (CDrawingPrim* region : PlannedRegions(true)) {
      CMillOperationParams* ops = OperationsOf(region);
      for (int i = 0; i < ops->GetZoneCount(); ++i) {
        CBaseTreatmentZone* zone = ops->GetZoneAt(i);
        // A zone without a tool keeps whatever mark it had.
        if (zone->Tool.Code < 0) continue;
        bool inHolder = false;
        for (std::size_t j = 0; j < held && !inHolder; ++j) inHolder = usage[j].ToolCode == zone->Tool.Code;
        zone->ToolInHolder = inHolder ? 1 : 0;
      }
    }
  }
}

// The test in needs serves only a step that is not installed; an installed one picks its own
// regions and its answer is passed on.
bool CMillOperationAssigner::RunStep(const TMillPlanningSteps::TStep& step, const char* name,
                                     const std::function<bool(CDrawingPrim*, CMillOperationParams&)>& needs) {
  if (step) return step(*this);
  // Not built yet: every region that needs the step says so, so the part never passes.
  for (CDrawingPrim* region : PlannedRegions(false)) {
    if (!IsCountedRegion(region)) continue;
    CMillOperationParams* ops = OperationsOf(region);
    if (needs(region, *ops)) SetZoneError(ops, UnbuiltStepError(name), nullptr, region);
  }
  // True although errors were set, so that the steps after it still run and report what they lack.
  return true;
}

// The answer and ok say different things: the answer is whether the view was planned, ok whether
// the run may go on. Nothing to mill gives false and leaves ok alone; a missing material gives
// false and clears ok; a failed step gives true with ok cleared.
bool CMillOperationAssigner::PlanView(bool& ok, std::int32_t flag) {
  FOperationError.Reset();
  if (CountMachinedRegions(FContainer) == 0 && !MillsAllSurfaces()) return false;
  ok = true;
  FPartOuterRegion = FindViewOuterRegion();
  if (!HasRawMaterial()) {
    // The error is attached to the part's outer region. Without such a region there is nowhere to
    // put it, but the run still stops.
    if (CMillOperationParams* ops = OperationsOf(FPartOuterRegion))
      SetZoneError(ops, kNoMaterialPlanError, nullptr, FPartOuterRegion);
    ok = false;
    return false;
  }
  // The first view is left out because Assign has already shown its caption.
  if (FViewIndex > 0) ShowCaption(Format1("%s view...", ViewName(static_cast<std::uint8_t>(FViewIndex))));

  const TMillPlanningSteps steps = Steps();
  // These tests tell which regions need a step that is not installed. The part's outer region is
  // kept out of the hole and pocket tests, so it is reported for facing and not for clearing.
  const auto outline = [this](CDrawingPrim* region, CMillOperationParams&) { return region == FPartOuterRegion; };
  const auto hole = [this](CDrawingPrim* region, CMillOperationParams&) {
    return region != FPartOuterRegion && IsRoundHole(region);
  };
  const auto wall = [](CDrawingPrim*, CMillOperationParams&) { return true; };
  const auto pocket = [this](CDrawingPrim* region, CMillOperationParams&) {
    return region != FPartOuterRegion && !IsRoundHole(region) && (region->IsRecess() || region->IsRaised());
  };
  const auto groove = [](CDrawingPrim* region, CMillOperationParams&) {
    TMillEdgeParams* near = NearSideOf(region);
    return near != nullptr && !near->Grooves.empty();
  };
  const auto edge = [](CDrawingPrim* region, CMillOperationParams&) {
    TMillEdgeParams* near = NearSideOf(region);
    return near != nullptr && (near->NearEdgeShape != 0 || near->FarEdgeShape != 0);
  };
  struct TRow {
    // A reference into the local copy of the steps, so the rows must not outlive it.
    const TMillPlanningSteps::TStep& Step;
    const char* Name;
    std::function<bool(CDrawingPrim*, CMillOperationParams&)> Needs;
  };
  const TRow rows[] = {
      {steps.PlanStockFacing, "stock facing", outline},
      {steps.BuildDrillZones, "drilling", hole},
      {steps.BuildContourZones, "wall contouring", wall},
      {steps.BuildVolumeRemovalZones, "pocket and boss clearing", pocket},
      {steps.BuildGrooveZones, "grooving", groove},
      {steps.BuildEdgeEffectZones, "edge chamfering and rounding", edge},
      {steps.BuildHelperDrills, "helper drilling", pocket},
      {steps.BuildCenteringDrills, "centering drilling", hole},
  };
  for (const TRow& row : rows) {
    // After a failure the later steps are skipped, but the progress still moves on by one for each
    // row.
    if (ok) ok = RunStep(row.Step, row.Name, row.Needs) && ok;
    StepProgress(1);
  }
  if (flag == 0) ok = ok && FinalCheck();
  StepProgress(1);
  return true;
}

// Works on the list of the mill's current entry, so the entry must be selected first. Each zone
// gets a fresh search with the limits of the tool it had.
bool CMillOperationAssigner::RechooseToolsForEntry() {
  const std::uint8_t last = LastFaceIndex();
  for (std::uint8_t v = 0; v <= last; ++v) {
    SelectView(v);
    for (CDrawingPrim* region : PlannedRegions(false)) {
      CMillOperationParams* ops = OperationsOf(region);
      for (int i = 0; i < ops->GetZoneCount(); ++i) {
        CBaseTreatmentZone* zone = ops->GetZoneAt(i);
        if (!zone->HasTool()) continue;
        const std::uint8_t type = zone->Tool.ToolType;
        // Zones with other tool types keep the tool they were planned with.
        if (type != cttEndMill && type != cttAngularMill && type != cttDrill) continue;
        // The copy has to be taken before ClearTool: it supplies the search's limits and is what
        // the zone gets back if the search fails.
        const ctCutToolParams kept = zone->Tool;
        const TZoneErrorMark mark = MarkZoneError(ops);
        // The zone is asked afresh: a zone that keeps its tool is never re-equipped.
        zone->ClearTool();
        // The search takes its subtypes as a string, so the single character gets a closing zero.
        // The tool's angle is in degrees and is passed in radians: 90 becomes about 1.571.
        const char subtypes[2] = {kept.ToolSubType, '\0'};
        if (!ChooseTool(zone, type, -1.0, -1.0, subtypes, kept.Angle * kPi / 180.0, kept.AddDimension, 0,
                        kept.CutsZ ? 1 : 0, kept.CutsXY ? 1 : 0, zone->ZoneHeight, zone->MaxToolDiameter)) {
          // The machine's preferences found nothing better: the zone keeps its tool, and only
          // what this search reported is taken back.
          ClearZoneError(ops, mark);
          zone->SetTool(kept);
        }
      }
    }
  }
  return true;
}

std::vector<TRecentTool> CMillOperationAssigner::ListViewToolUsage(std::uint8_t view) {
  return BuildRecentToolsList(View(view), {mtMill});
}

// ---------------------------------------------------------------- start-up

namespace {
// Holds one factory, the one that was in place before the installation, so installing and removing
// must go in pairs.
TOperationAssignerFactory& PreviousFactory() {
  static TOperationAssignerFactory previous;
  return previous;
}
}  // namespace

void InstallMillOperationAssigner() {
  PreviousFactory() = SetMillOperationAssignerFactory([](CMachineTool& owner) -> std::unique_ptr<IOperationAssigner> {
    return std::make_unique<CMillOperationAssigner>(owner);
  });
}

// Puts back the factory found at installation rather than leaving none.
void RemoveMillOperationAssigner() { SetMillOperationAssignerFactory(std::move(PreviousFactory())); }
