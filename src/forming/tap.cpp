/*
 * Adds threads to round holes that another machine makes. A tapping line is a circle enclosing its
 * hole, with the thread kept in CTapParams; ChooseTap turns that thread and the circle's diameter
 * into a catalogue tool, on which the line texts, the drill size and the list of needed taps rest.
 * Holes and tapping lines find each other by nesting, or by matching centre and drill diameter.
 * The free functions reach the machine through CurrentTap and do without it when there is none.
 * Stock and part shapes come from the part's main machine, and ProcessRegions changes only working
 * copies.
 */
#include "forming/tap.h"

#include "forming/tap_expert.h"
#include "forming/tap_price_calc.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <typeinfo>
#include <vector>

#include "app/info_rich_text.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/component_stream.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/machine_services.h"
#include "foundation/assertion.h"
#include "foundation/common.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/machine_owner.h"
#include "machines/null_machine.h"
#include "mill/cut_tool_library.h"

namespace {

constexpr std::int32_t kTapParamsOldest = 1001;
// The layouts differ in ReadData: 1001 has an extra number before the pitch, 1002 lacks it, and
// 1003 adds the full-thread flag and the length at the end. A change to WriteData needs a new
// version here.
constexpr std::int32_t kTapParamsVersion = 1003;
constexpr int kViewCount = 6;

// The machines whose round holes can be tapped.
bool MakesTapHoles(std::uint8_t type) {
  return type == mtPunch || type == mtCNCPunch || type == mtLaserCutter || type == mtMill;
}

// Looks one level into a group, and an empty group gives null. A line that is no group stands for
// itself.
CDrawingPrim* FirstMember(CDrawingPrim* item) {
  if (item == nullptr) return nullptr;
  if (auto* group = dynamic_cast<CGroup*>(item)) return group->GetItemsCount() > 0 ? group->GetItem(0) : nullptr;
  return item;
}

CCircle* ExactCircle(CDrawingPrim* item) {
  // The exact type is compared, so classes derived from CCircle are refused, which a dynamic_cast
  // would let through.
  if (item == nullptr || typeid(*item) != typeid(CCircle)) return nullptr;
  return static_cast<CCircle*>(item);
}

// Gives null for a view the collection does not have, so callers can loop over all six indexes.
CMachineDrawingContainer* ViewAt(CCollectionDrawingContainer* collection, int index) {
  if (collection == nullptr || index >= collection->GetCount()) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(collection->GetContainer(index));
}

// The regions are gathered before anyone works on them, because ProcessRegions deletes them or
// changes their type, which would upset a walk by index. A null view gives an empty list.
std::vector<CDrawingPrim*> TappingRegions(CMachineDrawingContainer* view) {
  std::vector<CDrawingPrim*> regions;
  if (view == nullptr) return regions;
  const int count = view->GetRegionCount(mtTap);
  for (int i = 0; i < count; ++i)
    if (CDrawingPrim* region = view->GetRegion(mtTap, i)) regions.push_back(region);
  return regions;
}

AnsiString Printf(const char* format, const AnsiString& a, const AnsiString& b = AnsiString()) {
  char buffer[512];
  // Text beyond 511 characters is cut off, and an unused second argument is ignored.
  std::snprintf(buffer, sizeof buffer, format, a.c_str(), b.c_str());
  return buffer;
}

}  // namespace

// ---------------------------------------------------------------- thread settings

CTapParams::CTapParams(TComponent* owner) : CMachineParams(owner) {}

void CTapParams::Assign(TComponent* source) {
  auto* other = dynamic_cast<CTapParams*>(source);
  if (other == nullptr || other == this) return;
  Specified = other->Specified;
  Thread = other->Thread;
  FullThread = other->FullThread;
  // Takes the length worked out by the source, not its stored field: a full thread through 6 mm of
  // material arrives as 6, which still holds when the copy has no owner line to work it out from.
  ThreadLength = other->GetThreadLength();
}

void CTapParams::WriteData() {
  WriteValue<std::int32_t>(kTapParamsVersion);
  WriteValue<std::uint8_t>(Specified);
  WriteValue<std::uint8_t>(Thread.ThreadType);
  WriteValue<std::uint8_t>(Thread.LastFlag);
  WriteValue<double>(Thread.NominalDiameter);
  WriteValue<double>(Thread.Pitch);
  WriteValue<std::uint8_t>(FullThread);
  // Like Assign, this stores the length as worked out now, so a full thread's length can be read
  // back without its hole.
  WriteValue<double>(GetThreadLength());
}

void CTapParams::ReadData() {
  const std::int64_t start = GetPosition();
  try {
    std::int32_t version = ReadValue<std::int32_t>();
    // A stream without a version begins with the fields of the oldest layout.
    if (version < kTapParamsOldest || version > kTapParamsVersion) {
      SetPosition(start);
      version = kTapParamsOldest;
    }
    Specified = ReadValue<std::uint8_t>();
    // The thread's fields are gathered in locals and stored only once the pitch has been read, so
    // a block that ends early leaves the old thread whole instead of half replaced.
    const std::uint8_t type = ReadValue<std::uint8_t>();
    const std::uint8_t hand = ReadValue<std::uint8_t>();
    const double nominal = ReadValue<double>();
    if (version == kTapParamsOldest) (void)ReadValue<double>();  // a field no longer used
    const double pitch = ReadValue<double>();
    Thread.ThreadType = type;
    Thread.NominalDiameter = nominal;
    Thread.Pitch = pitch;
    Thread.LastFlag = hand;
    // Older layouts leave the full-thread flag and the length as they were.
    if (version == kTapParamsVersion) {
      FullThread = ReadValue<std::uint8_t>();
      ThreadLength = ReadValue<double>();
    }
  } catch (const EReadError&) {
    // A block cut short keeps what it did not reach.
  }
}

// A thread that is not full has its stored length. A full one runs through the material thickness
// or, on a part that uses the mill, to the depth of the milled hole inside the tapping circle. The
// stored length also serves when the machine, the circle or the hole cannot be found.
double CTapParams::GetThreadLength() {
  if (FullThread == 0) return ThreadLength;
  CTap* tap = CurrentTap();
  if (tap == nullptr) return ThreadLength;
  if (!tap->PartUsesMill()) return tap->GetMaterialThickness();
  auto* owner = dynamic_cast<CDrawingPrim*>(OwnerLine);
  if (ExactCircle(owner) == nullptr) return ThreadLength;
  CDrawingPrim* hole = tap->FindHoleInsideTap(owner);
  // FindHoleInsideTap hands back the line itself when it is no tapping line, hence the comparison
  // with the owner.
  if (hole != nullptr && hole != owner && hole->GetLineMachineTool() == mtMill) return hole->GetDepthBelowOuter();
  return ThreadLength;
}

void RegisterTapParamsClass() {
  RegisterComponentClass("CTapParams", "CMachineParams", [](TComponent* owner) { return new CTapParams(owner); });
}

// Settings on the line itself win over those of its first member; null means that neither has any.
CTapParams* TapParamsOf(CDrawingPrim* item) {
  if (item == nullptr) return nullptr;
  if (auto* params = dynamic_cast<CTapParams*>(item->GetMachineParams())) return params;
  CDrawingPrim* first = FirstMember(item);
  return first != nullptr ? dynamic_cast<CTapParams*>(first->GetMachineParams()) : nullptr;
}

AnsiString TapDesignation(const ctCutToolParams& tool) {
  CTapInfo tap;
  // A tool that yields no thread data is named by its catalogue designation.
  if (!tool.FillTapInfo(tap)) return tool.Designation;
  return tap.GetDesignation();
}

double CircleDiameter(CDrawingPrim* line) {
  auto* circle = dynamic_cast<CCircle*>(line);
  // Zero stands for a line that is not a circle.
  return circle != nullptr ? 2.0 * circle->Radius : 0.0;
}

CTap* CurrentTap() {
  CMachineWorks* works = GetMachineWorks();
  return works != nullptr ? dynamic_cast<CTap*>(works->MachineToolByMTT(mttTapper)) : nullptr;
}

AnsiString TapDescription(CMachineDrawingPrim* line) {
  CTap* tap = CurrentTap();
  return tap != nullptr ? tap->GetTapNote(line) : AnsiString();
}

bool CanTap(CMachineDrawingPrim* line, bool allowLinkedCopies) {
  return CTap::IsHoleForTapping(dynamic_cast<CDrawingPrim*>(line), allowLinkedCopies);
}

void FillThread(CMachineDrawingPrim* tapLine, const TMillEdgeParams& edge) {
  auto* line = dynamic_cast<CDrawingPrim*>(tapLine);
  if (line == nullptr) return;
  CTapParams* params = TapParamsOf(line);
  if (params == nullptr) {
    params = new CTapParams();
    line->ReplaceMachineParams(params, true);
  }
  // GetThreadLength finds the hole through the owner line, so it must be set for a full thread to
  // follow the hole's depth.
  params->OwnerLine = line;
  params->Specified = 1;
  params->Thread = edge.Thread;
  params->ThreadLength = edge.Height;
  // A linked height becomes a full thread, whose length is then worked out on demand; the height
  // stored above remains as the fallback.
  params->FullThread = edge.HeightLinked ? 1 : 0;
}

bool IsTappedHoleCircle(CDrawingPrim* circle) {
  // GetTapCircle returns a tapping line as its own circle, so tapping lines are turned away first.
  if (circle == nullptr || circle->GetLineMachineTool() == mtTap) return false;
  CTap* tap = CurrentTap();
  return tap != nullptr && tap->GetTapCircle(circle) != nullptr;
}

bool GetTappedHoleDrill(CDrawingPrim* hole, double* drillDiameter) {
  if (hole == nullptr || hole->GetLineMachineTool() == mtTap) return false;
  CTap* tap = CurrentTap();
  CDrawingPrim* tapLine = tap != nullptr ? tap->GetTapCircle(hole) : nullptr;
  if (tapLine == nullptr) return false;
  // With a null pointer the question is only whether the hole is tapped, and the catalogue is not
  // asked. The same hole can therefore give true here and false below when no tap matches; the
  // caller's value is then left untouched.
  if (drillDiameter == nullptr) return true;
  // The tap follows the tapping line's thread and nominal size; the hole is drilled at its drill.
  ctCutToolParams tool;
  if (!tap->ChooseTap(TapParamsOf(tapLine), CircleDiameter(FirstMember(tapLine)), tool)) return false;
  *drillDiameter = tool.AddDimension2;
  return true;
}

// ---------------------------------------------------------------- the machine

CTap::CTap(IMachineOwner& owner, std::int32_t mti) : CRunFabricationMachine(owner, mti) {
  FMTT = mtTap;
  FConstantsSection = "Tap";
  // GetMainFabricationMachine skips machines with this flag. Without it the tapping machine could
  // find itself there, and the shape methods below would call themselves without end.
  FNotMainMachine = true;
  FAllowedInAllViews = true;
  FHasSpecifications = false;
  // Threading needs no drawing, programming or planning of its own: the holes are the
  // hole-making machine's, and so is their review.
  MachineOptions.Calculator.PriceSetupJob = false;
  RegisterColor(FName);
  FExpertClass = [](CMachineTool& machine) -> std::unique_ptr<IMachineExpert> {
    return std::make_unique<CTapExpert>(machine);
  };
  FPriceCalculatorClass = [](CMachineTool& machine) -> std::unique_ptr<IMachinePriceCalculator> {
    return std::make_unique<CTapPriceCalculator>(machine);
  };
  FControlsFormClass = ControlsFormClass(kTapControlsFormClass);
  // The catalogue exists only with the price file; without it no tap matches.
  if (FPriceFileLoaded)
    if (TCryptIniFile* store = owner.GetPriceStore()) FCutToolLibrary = std::make_shared<CCutToolLibrary>(*store);
}

CTap::~CTap() = default;

void CTap::InitAppropriateColumn() {
  CRunFabricationMachine::InitAppropriateColumn();
  FAppropriateColumn = "MachineAppropriate";
}

void CTap::AddConstants() {
  CRunFabricationMachine::AddConstants();
  AddConstant("TimePerFaceChangeForFirstPart", "Time", "Time per face change for first part", "Mach-min",
              "Time to change mounting to setup to Thread another face of the current workpiece for the first part", 2.0);
  AddConstant("TimePerFaceChangeForSubsequentParts", "Time", "Time per face change for subsequent parts", "Mach-min",
              "Time to flip and clamp a part to a new face after the first part.", 1.0);
  AddConstant("OperationManualToolChangeTime", "Time", "Time to manually change tap", "Iron-sec",
              "Average idle time needed to manually insert a new tap.", 120.0);
  AddConstant("TimeToMachineMinimalDepthHole", "Time", "Time to machine min depth hole", "Iron-sec",
              "Time to thread hole with minimal depth.", 3.0);
  // One second per thread corresponds to 60 RPM; at 120 RPM it would be 0.5.
  AddConstant("TimeToMachine1Thread", "Time", "Time to machine 1 thread", "Iron-sec", "Time to machine 1 thread (60/RPM)",
              1.0);
}

void CTap::WriteFabInstructions(CInfoRE& richText) {
  CRunFabricationMachine::WriteFabInstructions(richText);
  WriteNeededTaps(richText);
}

void CTap::WriteSpecLines(CInfoRE& richText) {
  CRunFabricationMachine::WriteSpecLines(richText);
  WriteNeededTaps(richText);
}

std::unique_ptr<CMachineParams> CTap::CreateLineParams() { return std::make_unique<CTapParams>(); }

ITapControls* CTap::GetTapControls() {
  // Controls set directly on the machine take precedence over the form; null is a possible answer,
  // and AssignToLine allows for it.
  if (FTapControls != nullptr) return FTapControls;
  return dynamic_cast<ITapControls*>(GetControlsForm());
}

// Three cases: a tapping line gets the current settings, a hole already tapped has its existing
// tapping line updated, and any other circle gets a new tapping circle. The result is false in
// each case, so it does not tell whether the drawing changed.
bool CTap::AssignToLine(CMachineDrawingPrim* machineLine) {
  auto* line = dynamic_cast<CDrawingPrim*>(machineLine);
  if (line == nullptr) return false;
  ITapControls* controls = GetTapControls();
  if (controls != nullptr && controls->IsSelectionDisabled()) return false;
  // Existing parameters are reused, so without controls a line keeps its thread and a new one gets
  // the defaults.
  const auto apply = [controls](CDrawingPrim* tapLine) {
    CTapParams* params = TapParamsOf(tapLine);
    if (params == nullptr) {
      params = new CTapParams();
      tapLine->ReplaceMachineParams(params, true);
    }
    params->OwnerLine = tapLine;
    if (controls != nullptr) controls->ApplyToLine(tapLine, params);
  };
  if (line->GetLineMachineTool() == mtTap) {
    apply(line);
    return false;
  }
  // Checked before a circle is added, so that using the tool twice on a hole does not stack a
  // second tapping circle on it.
  if (CDrawingPrim* existing = GetTapCircle(line)) {
    apply(existing);
    return false;
  }
  auto* hole = dynamic_cast<CCircle*>(line);
  CMachineDrawingContainer* view = ViewOfLine(line);
  if (hole == nullptr || view == nullptr) return false;
  // The new circle starts with the hole's centre and radius, and the settings are applied to it
  // afterwards.
  CCircle* made = view->AddCircleForMachine(mttTapper, true, hole->PositionX, hole->PositionY, hole->Radius);
  if (made == nullptr) return false;
  made->UpdateCentre();
  apply(made);
  // Undo is told of the circle once it has its settings. Joining the temporary group is a separate
  // record, made only when the insertion succeeds.
  view->UndoRecordObjAdded(made, false);
  if (view->ftmpGroup != nullptr && view->ftmpGroup->InsertObj(made, -1)) view->UndoRecordGroupMembership(made, false);
  return false;
}

void CTap::ProcessRegions(CCollectionDrawingContainer* collection, std::uint8_t mode) {
  // Only a working copy is ever changed: the design itself keeps its tapping lines.
  if (collection == nullptr || collection == FOwner->GetDesign()) return;
  CFabricationMachine* main = GetMainFabricationMachine();
  const std::uint8_t mainType = main != nullptr ? static_cast<std::uint8_t>(main->GetMTT()) : std::uint8_t{mtUndefined};
  // For these main machines the tapping lines are deleted from the copy. For others they are
  // reshaped below, and only in mode 1.
  const bool removes = mainType == mtMill || mainType == mtVacMold || mainType == mtInjectionMolding;
  if (!removes && (mode != 1 || main == nullptr)) return;
  const double thickness = GetMaterialThickness();
  for (int v = 0; v < kViewCount; ++v) {
    CMachineDrawingContainer* view = ViewAt(collection, v);
    for (CDrawingPrim* region : TappingRegions(view)) {
      if (removes) {
        view->DeleteRegionGroup(region);
        continue;
      }
      // The hole must be looked up before the region changes type below, because FindHoleInsideTap
      // returns any line that is not a tapping line unchanged.
      CDrawingPrim* hole = FindHoleInsideTap(region);
      const double tapRadius = CircleDiameter(FirstMember(region)) / 2.0;
      region->SetLineMachineTool(mainType);
      region->SetHeight(1, -1.0);
      region->BuildKind = 2;
      auto* circle = dynamic_cast<CCircle*>(hole);
      // A region without a round hole inside keeps only the changes made above.
      if (circle == nullptr || hole == region) continue;
      // The hole shrinks to an eighth of the tapping circle's radius: a radius of 4 leaves 0.5.
      circle->Radius = 0.125 * tapRadius;
      circle->MarkChanged();
      circle->SetHeight(1, thickness);
      circle->BuildKind = 1;
      const double h = circle->GetLineHeight();
      // The height is split into seven eighths and one eighth: a height of 8 gives 7 and 1.
      circle->SetHeightAndLimit(h - h * 0.125, h * 0.125);
    }
  }
}

bool CTap::IsShapedMaterialAcceptable(TShapedMaterial* material, bool) {
  ZASSERT_TEXT(material != nullptr, "_ShapedMaterial != NULL");
  return true;
}

void CTap::CalcStockShape(CMaterialShape& shape) {
  // Tapping removes no stock of its own, so this and the two shape methods below answer with the
  // main machine's shape and use the base class only when there is none.
  if (CFabricationMachine* main = GetMainFabricationMachine()) return main->CalcStockShape(shape);
  CRunFabricationMachine::CalcStockShape(shape);
}

void CTap::GetPartBlockShape(CMaterialShape& shape) {
  if (CFabricationMachine* main = GetMainFabricationMachine()) return main->GetPartBlockShape(shape);
  CRunFabricationMachine::GetPartBlockShape(shape);
}

void CTap::GetPartFlatShape(CMaterialShape& shape) {
  if (CFabricationMachine* main = GetMainFabricationMachine()) return main->GetPartFlatShape(shape);
  CRunFabricationMachine::GetPartFlatShape(shape);
}

bool CTap::ChooseTapOfLine(CDrawingPrim* line, ctCutToolParams& tool) {
  // The settings may sit on the line or its first member, but the diameter is taken from the first
  // member.
  return ChooseTap(TapParamsOf(line), CircleDiameter(FirstMember(line)), tool);
}

AnsiString CTap::GetLineKindText(CMachineDrawingPrim* machineLine) {
  auto* line = dynamic_cast<CDrawingPrim*>(machineLine);
  if (line == nullptr || line->GetItemsCount() == 0) return AnsiString();
  ctCutToolParams tool;
  if (!ChooseTapOfLine(line, tool)) return AnsiString();
  AnsiString text = TapDesignation(tool) + " thru";
  CTapParams* params = TapParamsOf(line);
  // A flag of 0 means left-handed. Right-handed threads, and lines without settings, get no remark
  // here.
  if (params != nullptr && params->Thread.LastFlag == 0) text += " Left Hand";
  return text;
}

AnsiString CTap::GetTapNote(CMachineDrawingPrim* machineLine) {
  auto* line = dynamic_cast<CDrawingPrim*>(machineLine);
  ctCutToolParams tool;
  if (line == nullptr || !ChooseTapOfLine(line, tool)) return AnsiString();
  CTapParams* params = TapParamsOf(line);
  const bool left = params != nullptr && params->Thread.LastFlag == 0;
  // Uses the catalogue designation as it is, where GetLineKindText builds one from the thread
  // data, so the two texts may name the same tap differently.
  return tool.Designation + " thru " + (left ? " LH" : " RH");
}

// ---------------------------------------------------------------- taps and holes

bool CTap::ChooseTap(CTapParams* params, double holeDiameter, ctCutToolParams& tool) {
  tool = ctCutToolParams();
  // Code -1 marks "no tap", so a caller that ignores the result does not see an earlier tool.
  tool.Code = -1;
  if (FCutToolLibrary == nullptr) return false;
  bool found = false;
  if (params != nullptr) {
    found = FCutToolLibrary->FindTapTool(tool, holeDiameter, params->Thread.ThreadType, params->Thread.Pitch);
  } else {
    // Without settings any thread type of that diameter will do.
    for (std::uint8_t type = kThreadUnified; type <= kThreadTaperPipe && !found; ++type)
      found = FCutToolLibrary->FindTapTool(tool, holeDiameter, type);
  }
  if (!found) {
    // Cleared again, since the failed search was given the tool to fill.
    tool = ctCutToolParams();
    tool.Code = -1;
    return false;
  }
  return tool.Code != -1;
}

double CTap::GetRequiredHoleDiameter(CTapParams* params, double holeDiameter) {
  ctCutToolParams tool;
  // Zero means no tap matches, and FindMatchingHole then finds no hole of ordinary size.
  return ChooseTap(params, holeDiameter, tool) ? tool.AddDimension2 : 0.0;
}

CMachineDrawingContainer* CTap::ViewOfLine(CDrawingPrim* line) {
  // A line whose parent is not a view gives null, and the searches built on this find nothing for
  // it.
  return line != nullptr ? dynamic_cast<CMachineDrawingContainer*>(line->GetParent()) : nullptr;
}

CDrawingPrim* CTap::GetTapCircle(CDrawingPrim* hole) {
  if (hole == nullptr) return nullptr;
  if (hole->GetLineMachineTool() == mtTap) return hole;
  CMachineDrawingContainer* view = ViewOfLine(hole);
  if (view == nullptr) return nullptr;
  CDrawingPrim* current = hole;
  // Walks outward from the hole. Comment and export regions are passed through, and the first
  // region of another type decides: a hole in a comment frame inside a tapping circle is tapped,
  // while one directly inside a cut outline is not. The tapping region must also begin with a
  // circle.
  while (CDrawingPrim* outer = view->GetOuterRegionOfAny(current)) {
    const std::uint8_t type = outer->GetLineMachineTool();
    if (type == mtComment || type == mtExport) {
      current = outer;
      continue;
    }
    return type == mtTap && dynamic_cast<CCircle*>(FirstMember(outer)) != nullptr ? outer : nullptr;
  }
  return nullptr;
}

bool CTap::IsHoleForTapping(CDrawingPrim* line, bool allowLinkedCopies) {
  if (line == nullptr || !MakesTapHoles(line->GetLineMachineTool())) return false;
  // Auxiliary lines do not count as holes, except copies linked to a source when the caller allows
  // them.
  if (line->Auxiliary && (!allowLinkedCopies || line->CopySourceIdent == -1)) return false;
  if (ExactCircle(line) == nullptr) return false;
  // A circle in height mode 1 passes at height 0 or below and is refused above it; the tiny margin
  // absorbs rounding.
  if (line->HeightMode == 1 && line->HeightValue > 1e-10) return false;
  CMachineDrawingContainer* view = ViewOfLine(line);
  // The outermost region of its machine type is the part's outline, not a hole in it. A line
  // without a view skips this test.
  if (view != nullptr && view->GetOutermostRegion(line->GetLineMachineTool()) == line) return false;
  return !line->IsBoundary();
}

CDrawingPrim* CTap::FindHoleInsideTap(CDrawingPrim* tapLine) {
  // A line of another type counts as its own hole, so callers must compare the result with what
  // they passed in.
  if (tapLine == nullptr || tapLine->GetLineMachineTool() != mtTap) return tapLine;
  CMachineDrawingContainer* view = ViewOfLine(tapLine);
  if (view == nullptr) return nullptr;
  // The list is handed over to the caller and freed here; the regions in it stay with the view.
  std::unique_ptr<TListT<CDrawingPrim>> inner(view->GetInnerRegionsOfAny(tapLine));
  if (inner == nullptr) return nullptr;
  for (int i = 0; i < inner->GetCount(); ++i) {
    CDrawingPrim* first = FirstMember((*inner)[i]);
    if (IsHoleForTapping(first, true)) return first;
  }
  return nullptr;
}

CDrawingPrim* CTap::FindMatchingHole(CDrawingPrim* tapLine, bool allowLinkedCopies) {
  CCircle* tap = dynamic_cast<CCircle*>(FirstMember(tapLine));
  CMachineDrawingContainer* view = ViewOfLine(tapLine);
  if (tap == nullptr || view == nullptr) return nullptr;
  // The hole must have the drill's diameter, not the thread's.
  const double required = GetRequiredHoleDiameter(TapParamsOf(tapLine), 2.0 * tap->Radius);
  std::unique_ptr<TListT<CDrawingPrim>> items(view->GetTopLevelItems(true));
  if (items == nullptr) return nullptr;
  for (int i = 0; i < items->GetCount(); ++i) {
    CDrawingPrim* first = FirstMember((*items)[i]);
    if (!IsHoleForTapping(first, allowLinkedCopies)) continue;
    // The cast holds because IsHoleForTapping accepts nothing but plain circles.
    auto* hole = static_cast<CCircle*>(first);
    // Diameter and both centre coordinates may each differ by 0.0001. For a drill of 5.0 a radius
    // of 2.5 matches, while 2.6 gives 5.2 and is refused.
    if (std::fabs(2.0 * hole->Radius - required) <= 0.0001 && std::fabs(hole->PositionX - tap->PositionX) <= 0.0001 &&
        std::fabs(hole->PositionY - tap->PositionY) <= 0.0001)
      return hole;
  }
  return nullptr;
}

CDrawingPrim* CTap::FindHoleForTap(CDrawingPrim* tapLine) {
  if (tapLine == nullptr || tapLine->GetLineMachineTool() != mtTap) return tapLine;
  // Original holes are preferred; linked copies are searched only when none of those matches.
  if (CDrawingPrim* hole = FindMatchingHole(tapLine, false)) return hole;
  return FindMatchingHole(tapLine, true);
}

CFabricationMachine* CTap::GetMainFabricationMachine() {
  for (int i = 0; i < FOwner->GetPartMachinesCount(); ++i) {
    CMachineTool* machine = FOwner->GetPartMachine(i);
    // The first fabrication machine in the owner's order that passes this test is the main one.
    if (machine == nullptr || machine->FNotMainMachine || dynamic_cast<CNullMachine*>(machine) != nullptr) continue;
    if (auto* fabrication = dynamic_cast<CFabricationMachine*>(machine)) return fabrication;
  }
  return nullptr;
}

double CTap::GetMaterialThickness() { return FOwner->GetPartThickness(); }

bool CTap::PartUsesMill() { return FOwner->UsesMachineType(mtMill); }

// ---------------------------------------------------------------- the taps the fabricator needs

void CTap::CollectNeededTaps(TNeededTaps& taps) {
  CCollectionDrawingContainer* design = FOwner->GetDesign();
  for (int v = 0; v < kViewCount; ++v)
    for (CDrawingPrim* region : TappingRegions(ViewAt(design, v))) {
      ctCutToolParams tool;
      // Entries are keyed by the catalogue code, and a line without a matching tap adds none.
      // CountTappingRegions still counts it, so the number of threaded holes can include holes for
      // which no tap is listed.
      if (ChooseTapOfLine(region, tool)) taps.emplace(tool.Code, tool);
    }
}

int CTap::CountNonMetricTaps(const TNeededTaps& taps) {
  int count = 0;
  for (const auto& [code, tool] : taps)
    if (tool.ToolSubType == 'U' || tool.ToolSubType == 'T') ++count;
  return count;
}

int CTap::CountTappingRegions() {
  CCollectionDrawingContainer* design = FOwner->GetDesign();
  int count = 0;
  for (int v = 0; v < kViewCount; ++v)
    if (CMachineDrawingContainer* view = ViewAt(design, v)) count += view->GetRegionCount(mtTap);
  return count;
}

void CTap::WriteNeededTaps(CInfoRE& richText) {
  TNeededTaps taps;
  CollectNeededTaps(taps);
  richText.AddLine("Qty of threaded holes: " + std::to_string(CountTappingRegions()));
  // Without any matching tap this line is left out, but the hole count above and the closing
  // instruction are still written.
  if (!taps.empty()) {
    const int count = static_cast<int>(taps.size());
    AnsiString line = std::to_string(count) + " " + MakePluralNoun(count, "tap") + " needed: ";
    const int nonMetric = CountNonMetricTaps(taps);
    if (nonMetric > 0)
      line += "(including " + std::to_string(nonMetric) + " non-metric " + MakePluralNoun(nonMetric, "tap") +
              " - order now to avoid delay if not on hand)";
    richText.AddLine(line);
  }
  // The indents are kept because the same text goes on after this list, and they are put back once
  // it is written.
  const std::int32_t firstIndent = richText.GetFirstIndent();
  const std::int32_t leftIndent = richText.GetLeftIndent();
  richText.SetFirstIndent(60);
  richText.SetLeftIndent(20);
  richText.SetNumbering(true);
  const int decimals = CurrentSignificantDigits();
  for (const auto& [code, tool] : taps) {
    const bool inches = tool.ToolSubType == 'U' || tool.ToolSubType == 'T';
    const int unit = inches ? 1 : 0;
    AnsiString line = tool.Name + "; " + (tool.ToolSubType == 'T' ? "Minor diameter at small end of tap" : "Diameter") +
                      ": " + FormatLengthInUnit(tool.Diameter, unit, true, decimals) +
                      "; Working Length: " + FormatLengthInUnit(tool.Length, unit, true, decimals) +
                      "; Overall Length: " + FormatLengthInUnit(tool.OverallLength, unit, true, decimals) + "; ";
    // AddDimension holds the pitch for metric taps and the threads per inch for the inch ones, so
    // a value of 20 reads "20.00" there. Other subtypes get no thread text.
    if (tool.ToolSubType == 'M') {
      line += Printf("Thread pitch: %s. ", FormatLengthSnappedTrimmed(tool.AddDimension, true));
    } else if (inches) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "Threads per inch: %.2f. ", tool.AddDimension);
      line += buffer;
    }
    richText.AddLine(line);
  }
  richText.SetNumbering(false);
  richText.SetFirstIndent(firstIndent);
  richText.SetLeftIndent(leftIndent);
  richText.AddLine("Tapped holes must be cleaned of chips.");
}

AnsiString CTap::GetNeededTapsText() {
  TNeededTaps taps;
  CollectNeededTaps(taps);
  AnsiString text;
  for (const auto& [code, tool] : taps) {
    // The separator goes in front of each name but the first, so the list has no trailing comma
    // and is empty when no tap matches.
    if (!text.empty()) text += ", ";
    text += TapDesignation(tool);
  }
  return text;
}
