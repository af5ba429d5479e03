/*
 * Plays a milling job back on the drawing: a sequencer supplies passes for faces 0 to 5, a pass is
 * made of segments, and a disc with a growing trace follows the segments while a log and a shared
 * panel keep up. FView, FPassIndex and FSegmentIndex hold the position, and the current pass and
 * segment are looked up from them at each use. Prepare has to build the sequencer before Rewind,
 * which finds the first face with passes and enters it through ChangeFace, SelectPass and
 * StartSegment. Stepping on runs from NextSegment to NextPass at the end of a pass, and to
 * ChangeFace at the end of a face. Stop clears the display while the sequencer still exists and
 * then drops it.
 */
#include "toolpaths/mill_simulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "foundation/common.h"
#include "foundation/cursor_stack.h"
#include "foundation/units.h"
#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "machines/machine_tool.h"
#include "machines/machine_types.h"
#include "mill/mill.h"
#include "millops/part_outline.h"
#include "millops/treatment_zone.h"
#include "toolpaths/operation_sequencer.h"
#include "toolpaths/toolpath_build_scope.h"

namespace {

// Built on the first call, so a factory can be set even while other files' static objects are
// still being constructed.
TMillSimulatorPanelFactory& PanelFactory() {
  static TMillSimulatorPanelFactory factory;
  return factory;
}
// Returns a reference to the pointer itself, so that callers can register or clear the panel.
// Nothing here deletes the panel.
IMillSimulatorPanel*& ThePanel() {
  static IMillSimulatorPanel* panel = nullptr;
  return panel;
}
TSimulationEndCallback& EndCallback() {
  static TSimulationEndCallback callback;
  return callback;
}

// Half an inch each way from the origin.
const double kMarkerHalfLength = InchToMm(0.5);

// The format must take an int and then a string, in that order: "#%d-%s" with 3 and "Drill" gives
// "#3-Drill". Longer results are cut to 511 characters.
AnsiString Printf(const char* format, int value, const AnsiString& text) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, value, text.c_str());
  return buffer;
}

// A group is asked for its view, any other item for its parent. The result is null when that is
// not a machine drawing container.
CMachineDrawingContainer* ViewOf(CDrawingPrim* item) {
  if (auto* group = dynamic_cast<CGroup*>(item)) return dynamic_cast<CMachineDrawingContainer*>(group->GetView());
  return dynamic_cast<CMachineDrawingContainer*>(item->GetParent());
}

// Unlike dynamic_cast this rejects derived types. The null test has to come first, since typeid on
// a dereferenced null pointer throws.
bool IsExactly(CGraphic* item, const std::type_info& type) { return item != nullptr && typeid(*item) == type; }

// The mill as the simulator's sequencer reads it: the mill's own answers, but the build steps no
// progress window (the simulation is no pricing run, and a window stepped outside one would stay
// on screen).
class TQuietSequencerMachine : public ISequencerMachine {
public:
  // Holds a reference, so the wrapped machine must outlive this object.
  explicit TQuietSequencerMachine(ISequencerMachine& machine) : M(machine) {}
  std::vector<std::uint8_t> GetLineTypes() override { return M.GetLineTypes(); }
  bool UsesLineType(std::uint8_t type) override { return M.UsesLineType(type); }
  double GetRealConstant(const char* key) override { return M.GetRealConstant(key); }
  bool NeedsClampingSurcharge() override { return M.NeedsClampingSurcharge(); }
  bool GetToolParams(std::int32_t code, ctCutToolParams& tool) override { return M.GetToolParams(code, tool); }
  std::int32_t GetFabricatorMachineID() override { return M.GetFabricatorMachineID(); }
  IMachineProperties* GetFabricatorMachine() override { return M.GetFabricatorMachine(); }
  IMachineProperties* GetBoundMachineProperties() override { return M.GetBoundMachineProperties(); }
  void GetPartSize(double& x, double& y, double& z) override { M.GetPartSize(x, y, z); }
  TMillBlank GetPartBlank() override { return M.GetPartBlank(); }
  std::int32_t GetQuantityWithRejects() override { return M.GetQuantityWithRejects(); }
  int GetMachineIdCount() override { return M.GetMachineIdCount(); }
  std::int32_t GetMachineIdAt(int index) override { return M.GetMachineIdAt(index); }
  void SelectMachineId(std::int32_t machineID) override { M.SelectMachineId(machineID); }
  int GetMachineIndex() override { return M.GetMachineIndex(); }
  std::uint8_t GetLastFace() override { return M.GetLastFace(); }
  std::int32_t GetRawMaterialGroup() override { return M.GetRawMaterialGroup(); }
  bool IsProgressVisible() override { return false; }
  void StepProgress(std::int32_t) override {}

private:
  ISequencerMachine& M;
};

}  // namespace

// Hands back the former factory so that a caller can restore it later. A panel that already exists
// stays, because the factory is consulted only when there is none.
TMillSimulatorPanelFactory SetMillSimulatorPanelFactory(TMillSimulatorPanelFactory factory) {
  TMillSimulatorPanelFactory previous = std::move(PanelFactory());
  PanelFactory() = std::move(factory);
  return previous;
}

// With create false a null result is normal and means that no panel has been made yet. With create
// true a missing factory, or one that returns null, trips the assertion.
IMillSimulatorPanel* MillSimulatorFrom(bool create) {
  if (ThePanel() == nullptr && create) {
    if (PanelFactory()) ThePanel() = PanelFactory()();
    ZASSERT_TEXT(ThePanel() != nullptr, "MillSimulatorFrom != NULL");
  }
  return ThePanel();
}

// A panel that goes away must call this, or the stored pointer would dangle. The comparison keeps
// a panel that is not the registered one from clearing another's entry.
void ForgetMillSimulatorFrom(IMillSimulatorPanel* panel) {
  if (ThePanel() == panel) ThePanel() = nullptr;
}

TSimulationEndCallback SetSimulationEndCallback(TSimulationEndCallback callback) {
  TSimulationEndCallback previous = std::move(EndCallback());
  EndCallback() = std::move(callback);
  return previous;
}

// ---------------------------------------------------------------- life

CMillSimulator::CMillSimulator(CMill& mill)
    : CMachineSimulator(mill), FOwnMachine(std::make_unique<CMillSequencerMachine>(mill)), FMachine(*FOwnMachine) {
  // Starts as the mill's own type. StockTopBefore compares the two later: a different value means
  // that the mill is working on something lent to it, whose thickness the part does not tell.
  OwnerType = static_cast<std::uint8_t>(mill.GetMTT());
}

// Borrows the machine instead of creating one, so the caller must keep it alive as long as the
// simulator.
CMillSimulator::CMillSimulator(CMachineTool& owner, ISequencerMachine& machine)
    : CMachineSimulator(owner), FMachine(machine) {
  OwnerType = static_cast<std::uint8_t>(owner.GetMTT());
}

// The panel can outlive the simulator it is bound to, so the binding is cut here. The lookup does
// not create a panel merely to unbind it.
CMillSimulator::~CMillSimulator() {
  if (IMillSimulatorPanel* panel = MillSimulatorFrom(false)) panel->BindSimulator(nullptr);
}

// The quiet wrapper is made once and kept as a member, because the sequencer receives it by
// reference and goes on living after this method returns.
std::unique_ptr<CMillOperationSequencer> CMillSimulator::MakeSequencer() {
  if (FQuietMachine == nullptr) FQuietMachine = std::make_unique<TQuietSequencerMachine>(FMachine);
  auto sequencer = std::make_unique<CMillOperationSequencer>(FCollection, *FQuietMachine);
  sequencer->Build();
  return sequencer;
}

// Only the sequencer changes. The face, pass and segment indices still describe the old one until
// Rewind sets them again.
void CMillSimulator::SetSequencer(std::unique_ptr<CMillOperationSequencer> sequencer) {
  Sequencer = std::move(sequencer);
}

// Asking with create true also binds the panel to this simulator, even if the panel already
// existed. With create false the present binding is left as it is.
IMillSimulatorPanel* CMillSimulator::Panel(bool create) {
  IMillSimulatorPanel* panel = MillSimulatorFrom(create);
  if (panel != nullptr && create) panel->BindSimulator(this);
  return panel;
}

void CMillSimulator::Prepare() {
  ZASSERT_TEXT(FCollection != nullptr, "FContainerCollection != NULL");
  // Read before the build, which changes the current machine; read afterwards it would give the
  // last entry instead.
  const std::int32_t current = FMachine.GetFabricatorMachineID();
  Sequencer = MakeSequencer();
  ZASSERT_TEXT(Sequencer != nullptr, "Sequencer != NULL");
  // The build walks every machine entry and leaves the last one current. The simulation replays
  // the bound one (the plan's, where the caller looks at a plan), else the one that was current:
  // never merely the last in the list.
  if (IMachineProperties* bound = FMachine.GetBoundMachineProperties())
    FMachine.SelectMachineId(bound->GetMachID());
  else if (FMachine.GetMachineIdCount() > 0)
    FMachine.SelectMachineId(current);
}

// When no face has passes, FView becomes 255 and the pass index -1; ChangeFace then returns before
// it touches a container.
void CMillSimulator::Rewind() {
  FView = FirstFaceWithPasses();
  FPassIndex = FView == 255 ? -1 : 0;
  FSegmentIndex = 0;
  // Creates and binds the panel before ChangeFace, because the steps from there on look it up
  // without creating it and would otherwise show nothing.
  Panel(true);
  ClearLog();
  ChangeFace();
}

// A null result means that there is nothing to simulate: no sequencer, or one without passes.
// Prepare must therefore have run before the panel is taken.
TControlRef CMillSimulator::TakeControlPanel() {
  if (Sequencer == nullptr || Sequencer->GetTotalPassCount() <= 0) return nullptr;
  IMillSimulatorPanel* panel = Panel(true);
  panel->InitJobInfo();
  panel->DockOperationsList(FMachineTool->GetControlsForm());
  ClearLog();
  return panel->GetSimulatorPanel();
}

TControlRef CMillSimulator::GetControlPanel() {
  IMillSimulatorPanel* panel = MillSimulatorFrom(false);
  return panel != nullptr ? panel->GetSimulatorPanel() : nullptr;
}

// Undoes the docking of TakeControlPanel; the panel itself stays registered for the next run.
void CMillSimulator::ReturnControlPanel() {
  if (IMillSimulatorPanel* panel = MillSimulatorFrom(false)) panel->DockOperationsList(nullptr);
  ClearLog();
}

void CMillSimulator::Stop() {
  IMillSimulatorPanel* panel = MillSimulatorFrom(false);
  if (panel != nullptr) panel->Detach();
  // Both clearing calls reach the passes through the sequencer, so they must run before it is
  // reset. The other way round they would find no pass, and the toolpath lines would stay in the
  // drawing.
  ClearCurrentPass();
  ClearFaceToolpaths();
  DeleteSimulatorItem(FMarkerGroup);
  if (FEditor != nullptr && FMachineContainer != nullptr) Repaint();
  Sequencer.reset();
  FPassIndex = FSegmentIndex = -1;
  FTopZ = FBottomZ = FStockTopZ = kSimulatorUnset;
  // The callback gets the owner type of the run that is ending, so it has to run before OwnerType
  // is put back to the mill's own.
  if (EndCallback()) EndCallback()(OwnerType);
  // A mold lent to the mill has been handed back: the next simulation is the mill's own part
  // unless a mold names itself again.
  if (FMachineTool != nullptr) OwnerType = static_cast<std::uint8_t>(FMachineTool->GetMTT());
  CMachineSimulator::Stop();
}

// ---------------------------------------------------------------- faces and passes

COperationSequence* CMillSimulator::FaceSequence(int face) {
  // The range test also covers the face value 255, so callers may pass FView unchecked and need
  // only test the result for null.
  return Sequencer != nullptr && face >= 0 && face <= 5 ? Sequencer->GetFaceSequence(face) : nullptr;
}

int CMillSimulator::PassCount(int face) {
  COperationSequence* sequence = FaceSequence(face);
  return sequence != nullptr ? sequence->GetPassCount() : 0;
}

// Searches in ascending order: with passes on faces 2 and 4 it returns 2. The value 255 stands for
// no face at all and fails the range checks elsewhere.
std::uint8_t CMillSimulator::FirstFaceWithPasses() {
  for (int f = 0; f <= 5; ++f)
    if (PassCount(f) > 0) return static_cast<std::uint8_t>(f);
  return 255;
}

COperationPass* CMillSimulator::GetCurrentPass() {
  COperationSequence* sequence = FaceSequence(FView);
  return sequence != nullptr ? sequence->GetPass(FPassIndex) : nullptr;
}

// Null before the first segment, after Stop (index -1) and past the last segment, so callers test
// the result instead of the index.
CToolpathSegment* CMillSimulator::GetCurrentSegment() {
  COperationPass* pass = GetCurrentPass();
  if (pass == nullptr || FSegmentIndex < 0 || FSegmentIndex >= pass->GetSegmentCount()) return nullptr;
  return pass->GetSegment(FSegmentIndex);
}

CDrawingPrim* CMillSimulator::FindOuterRegion() {
  return FMachineContainer != nullptr ? FindPartOuterRegion(FMachineContainer, FMachine.GetLineTypes()) : nullptr;
}

// With a known blank the sequence gives the height, taking the first pass when none is passed in.
// Otherwise it comes from the sheet: part top 0, part bottom -18 and thickness 20 give max(0, 2) =
// 2, so 2 of stock stand above the part. The result is not below the part's top in either case.
double CMillSimulator::StockTopBefore(COperationPass* pass) {
  COperationSequence* sequence = FaceSequence(FView);
  if (sequence != nullptr && sequence->Blank.Known) {
    if (pass == nullptr) pass = sequence->GetPass(0);
    const double top = pass != nullptr ? sequence->GetStockTop(*pass) : sequence->Blank.Top;
    return std::max(FTopZ, top);
  }
  // The part's material thickness is the blank the mill's own part is cut from; a mold lent to
  // the mill (another owner type) is cut from a block the part's sheet thickness does not
  // tell. The blank lies flat: only the Top and Bottom faces look down its thickness.
  if (FMachineTool == nullptr || OwnerType != static_cast<std::uint8_t>(FMachineTool->GetMTT()) ||
      (FView != vTop && FView != vBottom))
    return FTopZ;
  const double thickness = FMachineTool->GetOwner().GetPartThickness();
  return std::max(FTopZ, FBottomZ + thickness);
}

// The return value tells where the figures come from: true for a known blank, false for the part's
// own outline and bottom. Without an outline the box is all zeros.
bool CMillSimulator::GetStockExtent(double& minX, double& minY, double& maxX, double& maxY, double& bottom) {
  COperationSequence* sequence = FaceSequence(FView);
  if (sequence != nullptr && sequence->Blank.Known) {
    minX = sequence->Blank.MinX;
    minY = sequence->Blank.MinY;
    maxX = sequence->Blank.MaxX;
    maxY = sequence->Blank.MaxY;
    bottom = sequence->Blank.Bottom;
    return true;
  }
  minX = minY = maxX = maxY = 0.0;
  if (CDrawingPrim* outline = FindOuterRegion()) outline->GetBounds(minX, minY, maxX, maxY);
  bottom = FBottomZ;
  return false;
}

// Enters the face already stored in FView. The toolpaths of the face being left must be cleared
// beforehand, as ShowPassAfterMove does, because FMachineContainer is replaced here.
void CMillSimulator::ChangeFace() {
  THourglassScope hourglass;
  if (FEditor != nullptr)
    if (CDrawingContainer* shown = FEditor->GetCurrDrawingContainer()) shown->ClearSelection();
  if (FView > 5) return;
  SetStatusText(ViewName(FView) + " view");
  DeleteSimulatorItem(FMarkerGroup);
  FMachineContainer = FCollection != nullptr ? dynamic_cast<CMachineDrawingContainer*>(FCollection->GetContainer(FView))
                                             : nullptr;
  ZASSERT_TEXT(FMachineContainer != nullptr, "FCurrContainer != NULL");
  if (FEditor != nullptr) FEditor->SetNewDrawingContainer(FMachineContainer);
  FMachineContainer->ClearSelection();

  const COperationSequence* sequence = FaceSequence(FView);
  FOriginX = sequence->Origin.X;
  FOriginY = sequence->Origin.Y;
  FOriginHeight = sequence->Origin.Z;
  {
    // The marker is display only, so it is drawn in the same kind of scope that DeleteDisplayItem
    // uses to take such lines away.
    CToolpathBuildScope scope(FMachineContainer);
    CGraphic* lines[2] = {
        FMachineContainer->AddStraightForMachine(mtComment, true, FOriginX, FOriginY - kMarkerHalfLength, FOriginX,
                                                 FOriginY + kMarkerHalfLength),
        FMachineContainer->AddStraightForMachine(mtComment, true, FOriginX - kMarkerHalfLength, FOriginY,
                                                 FOriginX + kMarkerHalfLength, FOriginY)};
    for (CGraphic* line : lines) {
      // Shown only while the face is simulated: never saved, never picked.
      line->DrawAttributes.Colour = kSimulatorMarkerColor;
      line->SetAuxiliary(true);
      line->NotSelectable = true;
    }
    FMarkerGroup = FMachineContainer->NewGroupFromItems(lines, 2);
    FMarkerGroup->SetAuxiliary(true);
    scope.Keep(FMarkerGroup);
  }
  if (FEditor != nullptr) FEditor->ZoomToFitScreen();

  // Starting from 0 keeps the top from falling below zero. Line heights 0 and 5 with full heights
  // 12 and 20 give top 5 and bottom 5 - 20 = -15.
  FTopZ = 0.0;
  double height = 0.0;
  for (std::uint8_t type : FMachine.GetLineTypes()) {
    FTopZ = std::max(FTopZ, FMachineContainer->GetMaxLineHeight(type, true));
    height = std::max(height, FMachineContainer->GetFullHeight(type));
  }
  // Keeps the bottom at or below zero: with top 5 and full height 3, the height is raised to 5 and
  // the bottom becomes 0 instead of 2.
  if (height < FTopZ) height = FTopZ;
  FBottomZ = FTopZ - height;
  // Has to follow the two assignments above, since StockTopBefore reads both FTopZ and FBottomZ.
  FStockTopZ = StockTopBefore(GetCurrentPass());

  if (IMillSimulatorPanel* panel = Panel(false)) panel->SetFace(FView, FindOuterRegion(), FTopZ, FBottomZ);

  // Coming back to a face drops what was logged since it was last entered.
  for (std::size_t i = FLog.size(); i-- > 0;)
    if (FLog[i].Image == kLogFaceImage && FLog[i].Face == FView) {
      // With the log "face 0, pass, face 2, pass", coming back to face 0 drops all four entries.
      // The panel hears of it through the AddLogEntry call below, which logs the face anew.
      FLog.erase(FLog.begin() + static_cast<std::ptrdiff_t>(i), FLog.end());
      break;
    }
  AddLogEntry(kLogFaceImage, "Change face to: " + ViewName(FView) + " view", nullptr, FView);
  SelectPass(true);
}

// Marks the regions the pass works on and, if the panel asks for toolpaths, builds them and starts
// the current segment. FSegmentIndex is not reset here: callers moving to another pass set it to
// 0, while RefreshPass keeps it to resume in place.
void CMillSimulator::SelectPass(bool withEntry) {
  ZASSERT_TEXT(FMachineContainer != nullptr, "FCurrContainer != NULL");
  THourglassScope hourglass;
  FMachineContainer->ClearSelection();
  COperationPass* pass = GetCurrentPass();
  if (pass != nullptr)
    for (int i = 0; i < pass->GetOperationCount(); ++i)
      if (COperationRef* ref = pass->GetOperationRef(i); ref != nullptr && ref->Region != nullptr)
        FMachineContainer->SelectItem(ref->Region);
  // The passes take the blank down: after the one that faces it only the part stands.
  if (FTopZ != kSimulatorUnset) FStockTopZ = StockTopBefore(pass);
  IMillSimulatorPanel* panel = Panel(false);
  if (panel != nullptr) panel->ShowPass(pass);
  if (panel != nullptr && panel->IsShowToolpathChecked() && pass != nullptr) {
    // Comes before StartSegment, which takes the segment's drawn line from the toolpath.
    BuildPassToolpath();
    if (withEntry) {
      // A pass without a tool is shown as such rather than stopping the simulation.
      const AnsiString name = pass->ToolCode >= 0 ? pass->Tool.Name : AnsiString("NONE");
      // Numbered as the NC program numbers the tool (its T word), as the panel's tool is.
      const int number = pass->ToolCode >= 0 ? ProgramToolNumber(pass, pass->ToolCode) : pass->ToolCode;
      AddLogEntry(kLogPassImage, Printf("#%d-%s", number, name), pass);
    }
    StartSegment();
  }
  Repaint();
}

void CMillSimulator::BuildPassToolpath() {
  COperationPass* pass = GetCurrentPass();
  if (pass == nullptr) return;
  // The loop below stops one short of the segment just left. At index 3 it shows segments 0 and 1,
  // and StartSegment shows segment 2.
  pass->BuildToolpath(FMachineContainer);
  // Built again part way through the pass (Go Step after Stop, the toolpath shown again): what
  // the tool has cut so far shows at once, as it did before; the segment just left shows as the
  // current one starts.
  for (int i = 0; i + 1 < FSegmentIndex && i < pass->GetSegmentCount(); ++i)
    if (CGraphic* line = pass->GetSegment(i)->Primitive) line->SetHidden(false);
}

void CMillSimulator::StartSegment() {
  CToolpathSegment* segment = GetCurrentSegment();
  if (segment == nullptr) return;
  IMillSimulatorPanel* panel = Panel(false);
  // The unset value tells the panel that the segment belongs to no zone.
  const double zoneTop = segment->Zone != nullptr ? segment->Zone->TopZ : kSimulatorUnset;
  if (panel != nullptr) {
    panel->ShowOperation(segment->Zone);
    panel->ShowPosition(segment->X, segment->Y, segment->ZFrom, zoneTop);
    panel->ShowRates(GetPassAdjustmentText(*segment), segment->SpeedAndFeed.Power, segment->GetFeed(),
                     segment->SpeedAndFeed.Speed);
  }
  // Must be set before CreateToolCircle, which reads it. If the new segment has the same line as
  // the one before, there is no separate previous line to remember.
  FCurrentPrim = segment->Primitive;
  if (FPreviousPrim == FCurrentPrim) FPreviousPrim = nullptr;
  if (panel != nullptr && panel->IsDetailedListChecked())
    AddLogEntry(kLogSegmentImage, segment->GetDescription(), segment);
  if (FSegmentIndex > 0) {
    // Toolpath lines are built hidden; a segment's line shows once the tool has left it.
    if (CToolpathSegment* previous = GetCurrentPass()->GetSegment(FSegmentIndex - 1); previous->Primitive != nullptr)
      previous->Primitive->SetHidden(false);
    Repaint();
  }
  // The disc is made only while animating; plain stepping gets along with the lines that are
  // revealed above.
  if (FAnimating) CreateToolCircle();
}

void CMillSimulator::CreateToolCircle() {
  CToolpathSegment* segment = GetCurrentSegment();
  COperationPass* pass = GetCurrentPass();
  if (segment == nullptr || pass == nullptr || FMachineContainer == nullptr) return;
  FReversed = false;
  if (FCurrentPrim != nullptr) {
    double x = 0.0, y = 0.0;
    // The point in x and y is not used here. What counts is FReversed, which tells AnimateSegment
    // to run an arc from its end back to its start; the first segment has no predecessor to judge
    // by.
    CToolpathSegment* previous = FSegmentIndex > 0 ? pass->GetSegment(FSegmentIndex - 1) : nullptr;
    segment->GetTargetPoint(previous, x, y, FReversed);
  }
  // The old trace has to go, or AnimateSegment would stretch it instead of starting a new one for
  // this segment.
  DeleteSimulatorItem(FTracePrim);
  DeleteSimulatorItem(FToolCircle);
  // The disc is as wide as the tool cuts at the zone's top (the tool's own diameter for a
  // straight-sided tool).
  double diameter = pass->Tool.Diameter;
  // The depth runs from the zone's top down to the segment's starting Z: top 0 and ZFrom -5 give
  // 5. Without a zone, or above its top, it is 0.
  const double zoneTop = segment->Zone != nullptr ? segment->Zone->TopZ : segment->ZFrom;
  pass->Tool.GetCutHalfWidthAtDepth(&diameter, std::max(0.0, zoneTop - segment->ZFrom));
  // Written as a negation so that a NaN width falls back to the tool's diameter as well.
  if (!(diameter > 0.0)) diameter = pass->Tool.Diameter;
  {
    CToolpathBuildScope scope(FMachineContainer);
    CCircle* circle = FMachineContainer->AddCircleForMachine(mtComment, true, segment->X, segment->Y, diameter / 2.0);
    MakeSimulatorLine(circle, 0.0, kSimulatorToolColor, kSimulatorToolAlpha);
    circle->FillAttributes.FillMode = 1;
    circle->FillAttributes.FillColour = kSimulatorToolColor;
    circle->FillAttributes.FillAlpha = kSimulatorToolAlpha;
    FToolCircle = circle;
    scope.Keep(circle);
  }
  PlaceToolAtSegment();
  Repaint();
}

// A segment without a line, such as a pure Z move may be, leaves the disc where it was created.
void CMillSimulator::PlaceToolAtSegment() {
  CToolpathSegment* segment = GetCurrentSegment();
  if (FToolCircle == nullptr || segment == nullptr || FCurrentPrim == nullptr) return;
  FToolCircle->PositionX = segment->X;
  FToolCircle->PositionY = segment->Y;
  FToolCircle->MarkChanged();
}

// Gives the trace and the disc the same flags as the face marker, so that they are neither saved
// nor picked. They show at once, unlike toolpath lines, which start hidden.
void CMillSimulator::MakeSimulatorLine(CGraphic* line, double width, TColorRef colour, float alpha) {
  line->SetLineMachineTool(mtComment);
  line->SetAuxiliary(true);
  line->NotSelectable = true;
  line->SetHidden(false);
  line->Styled = true;
  line->DrawAttributes.ThinLine = 0;
  line->DrawAttributes.Width = width;
  line->DrawAttributes.Colour = colour;
  line->DrawAttributes.Alpha = alpha;
}

// The view is taken from the item and not from FMachineContainer, so an item on another face can
// be removed too. An item without a machine view is left alone.
void CMillSimulator::DeleteDisplayItem(CDrawingPrim* item) {
  if (item == nullptr) return;
  if (CMachineDrawingContainer* view = ViewOf(item)) {
    // Display-only lines: taking them away is no edit of the design.
    CToolpathBuildScope scope(view);
    view->DeleteRegionGroup(item);
  }
}

// ---------------------------------------------------------------- animation

void CMillSimulator::AnimateSegment(double t) {
  CToolpathSegment* segment = GetCurrentSegment();
  if (segment == nullptr) return;
  IMillSimulatorPanel* panel = Panel(false);
  const double zoneTop = segment->Zone != nullptr ? segment->Zone->TopZ : kSimulatorUnset;
  // t is the fraction of the segment already done; the clamp makes a late tick land exactly on the
  // end.
  t = std::clamp(t, 0.0, 1.0);
  if (segment->Kind == kSegmentZ || segment->Kind == kSegmentToolChange) {
    // ZFrom 5, ZTo -3 and t 0.25 give 5 + 0.25 * -8 = 3. A tool change stays at its starting
    // height.
    const double z =
        segment->Kind == kSegmentZ ? segment->ZFrom + t * (segment->ZTo - segment->ZFrom) : segment->ZFrom;
    const char* status = segment->Kind == kSegmentToolChange ? "TOOL CHANGING"
                         : segment->Rapid                    ? "TOOL POSITIONING"
                                                             : "Z-CUTTING";
    if (panel != nullptr) {
      panel->ShowPosition(segment->X, segment->Y, z, zoneTop);
      panel->ShowStatus(status);
    }
    if (FToolCircle != nullptr) {
      FToolCircle->PositionX = segment->X;
      FToolCircle->PositionY = segment->Y;
      FToolCircle->MarkChanged();
      Repaint();
    }
    return;
  }
  if (FCurrentPrim == nullptr) return;
  if (panel != nullptr) panel->ShowStatus(segment->Rapid ? "TOOL POSITIONING" : "X-Y CUTTING");
  if (FToolCircle == nullptr) return;

  CGraphic* prim = FCurrentPrim;
  // Starts at the disc's present place, so a line type that none of the branches below handles
  // leaves the disc standing.
  T2DPoint p{FToolCircle->PositionX, FToolCircle->PositionY};
  CToolpathBuildScope scope(FMachineContainer);
  CGraphic* made = nullptr;
  if (IsExactly(prim, typeid(CStraight))) {
    const T2DPoint s = CGraphic::GetEndPoint(prim, 0), e = CGraphic::GetEndPoint(prim, 1);
    p = {s.x + t * (e.x - s.x), s.y + t * (e.y - s.y)};
    // The first tick creates the trace and later ones move its far end: on a line from (0, 0) to
    // (10, 0), t 0.3 puts it at (3, 0).
    if (auto* trace = dynamic_cast<CStraight*>(FTracePrim)) {
      CGraphic::MoveEndPoint(trace, 1, p.x, p.y);
    } else {
      made = FMachineContainer->AddStraightForMachine(mtComment, true, s.x, s.y, p.x, p.y);
    }
  } else if (auto* circle = dynamic_cast<CCircle*>(prim)) {
    // A full circle runs from angle 0 in growing angle, so it begins and ends at (X + R, Y), the
    // point where FinishSegment puts the disc. At t 0.25 the disc is at (X, Y + R).
    const double a = 2.0 * kPi * t;
    p = {circle->PositionX + circle->Radius * std::cos(a), circle->PositionY + circle->Radius * std::sin(a)};
    if (auto* trace = dynamic_cast<CArc*>(FTracePrim)) {
      trace->SetDeltaAngle(a);
      trace->MarkChanged();
    } else {
      made = FMachineContainer->AddArcForMachine(mtComment, true, circle->PositionX, circle->PositionY, circle->Radius,
                                                 0.0, a);
    }
  } else if (auto* arc = dynamic_cast<CArc*>(prim)) {
    const double s = arc->GetStartAngle(), w = arc->GetDeltaAngle();
    // A reversed arc is walked from its end. With start 0, sweep pi/2 and t 0.5 the tool is at
    // pi/4, and the trace covers pi/4 to pi/2. The trace keeps the arc's own sense, so its start
    // angle has to move along with the tool.
    const double a = FReversed ? s + w - t * w : s + t * w;
    p = {arc->PositionX + arc->Radius * std::cos(a), arc->PositionY + arc->Radius * std::sin(a)};
    const double start = FReversed ? s + w - t * w : s;
    if (auto* trace = dynamic_cast<CArc*>(FTracePrim)) {
      if (FReversed) trace->SetStartAngle(start);
      trace->SetDeltaAngle(t * w);
      trace->MarkChanged();
    } else {
      made = FMachineContainer->AddArcForMachine(mtComment, true, arc->PositionX, arc->PositionY, arc->Radius, start,
                                                 t * w);
    }
  }
  if (made != nullptr) {
    // Takes over the look of the toolpath line, which is still hidden while the tool runs along
    // it.
    MakeSimulatorLine(made, prim->DrawAttributes.Width, prim->DrawAttributes.Colour, prim->DrawAttributes.Alpha);
    FTracePrim = made;
  }
  scope.Keep(FTracePrim);
  FToolCircle->PositionX = p.x;
  FToolCircle->PositionY = p.y;
  FToolCircle->MarkChanged();
  if (panel != nullptr) panel->ShowPosition(p.x, p.y, segment->ZFrom, zoneTop);
  Repaint();
}

// Puts the disc on the segment's end without stretching the trace. A segment without a line leaves
// the disc where it is.
void CMillSimulator::FinishSegment() {
  CToolpathSegment* segment = GetCurrentSegment();
  if (FToolCircle != nullptr && FCurrentPrim != nullptr && segment != nullptr) {
    // The line's own position serves for types that neither branch below handles.
    double x = FCurrentPrim->PositionX, y = FCurrentPrim->PositionY;
    if (auto* circle = dynamic_cast<CCircle*>(FCurrentPrim)) {
      x = circle->PositionX + circle->Radius;
      y = circle->PositionY;
    } else if (IsExactly(FCurrentPrim, typeid(CStraight)) || IsExactly(FCurrentPrim, typeid(CArc))) {
      // Where the move really ends: an arc run backwards ends at its start.
      bool reversed = false;
      COperationPass* pass = GetCurrentPass();
      segment->GetTargetPoint(FSegmentIndex > 0 ? pass->GetSegment(FSegmentIndex - 1) : nullptr, x, y, reversed);
    }
    FToolCircle->PositionX = x;
    FToolCircle->PositionY = y;
    FToolCircle->MarkChanged();
  }
  Repaint();
}

// ---------------------------------------------------------------- stepping

bool CMillSimulator::NextSegment() {
  if (FSegmentIndex < 0) return false;
  COperationPass* pass = GetCurrentPass();
  // On the last segment the step goes over to the next pass: with 4 segments that happens at index
  // 3. False then means that the whole job is done.
  if (pass == nullptr || FSegmentIndex >= pass->GetSegmentCount() - 1) return NextPass();
  // Saved before StartSegment overwrites FCurrentPrim with the new segment's line.
  FPreviousPrim = FCurrentPrim;
  ++FSegmentIndex;
  StartSegment();
  return true;
}

// Faces are worked in ascending order, so what remains is the rest of this face and then the faces
// with higher numbers.
bool CMillSimulator::HasNextPass() {
  if (FView > 5) return false;
  if (FPassIndex + 1 < PassCount(FView)) return true;
  for (int f = FView + 1; f <= 5; ++f)
    if (PassCount(f) > 0) return true;
  return false;
}

bool CMillSimulator::NextPass() {
  if (!HasNextPass() || FView == 255 || FPassIndex < 0) return false;
  // Acts on the pass that the indices name, so it must run before they move.
  ClearCurrentPass();
  const std::uint8_t oldFace = FView;
  ++FPassIndex;
  FSegmentIndex = 0;
  bool moved = true;
  // With 2 passes on face 0 and 1 on face 3, leaving pass 1 of face 0 skips the empty faces 1 and
  // 2 and lands on pass 0 of face 3.
  if (FPassIndex >= PassCount(FView)) {
    moved = false;
    for (int f = FView + 1; f <= 5; ++f)
      if (PassCount(f) > 0) {
        FView = static_cast<std::uint8_t>(f);
        FPassIndex = 0;
        moved = true;
        break;
      }
    if (!moved) FPassIndex = PassCount(FView) - 1;
  }
  ShowPassAfterMove(oldFace);
  return moved;
}

// After a move to another pass: leaving a face takes that face's toolpaths away and enters the
// new one; on the same face the new pass is selected.
void CMillSimulator::ShowPassAfterMove(std::uint8_t oldFace) {
  if (FView == oldFace) {
    SelectPass(true);
    return;
  }
  // ClearFaceToolpaths works on the face in FView, and FMachineContainer still shows the old one,
  // so FView is put back for that call and then set to the new face again.
  const std::uint8_t newFace = FView;
  FView = oldFace;
  ClearFaceToolpaths();
  FView = newFace;
  ChangeFace();
}

bool CMillSimulator::CanGoPriorPass() {
  if (FView == 255) return false;
  return !(FView == 0 && FPassIndex == 0);
}

bool CMillSimulator::PriorPass() {
  if (FView == 255) return false;
  ClearCurrentPass();
  const std::uint8_t oldFace = FView;
  if (!(FView == 0 && FPassIndex == 0)) {
    --FPassIndex;
    FSegmentIndex = 0;
    if (FPassIndex < 0) {
      // Stays in force when no earlier face has passes: the same pass is then shown again from its
      // first segment.
      FPassIndex = 0;
      for (int f = FView - 1; f >= 0; --f)
        if (PassCount(f) > 0) {
          FView = static_cast<std::uint8_t>(f);
          FPassIndex = PassCount(f) - 1;
          break;
        }
    }
  }
  // The log goes back to before the entry of the pass now current.
  const void* current = GetCurrentPass();
  // With the log "face 0, pass A, pass B", going back to A gives 1: the face entry stays, and
  // SelectPass logs A anew. If the pass has no entry, the value stays 0 and the log is emptied.
  std::size_t keep = 0;
  for (std::size_t i = FLog.size(); i-- > 0;)
    if (FLog[i].Data == current && FLog[i].Image == kLogPassImage) {
      keep = i;
      break;
    }
  FLog.erase(FLog.begin() + static_cast<std::ptrdiff_t>(keep), FLog.end());
  if (IMillSimulatorPanel* panel = Panel(false)) panel->LogChanged();
  ShowPassAfterMove(oldFace);
  return true;
}

bool CMillSimulator::RestartJob() {
  if (FView == 255 || FPassIndex < 0) return false;
  // Must come before the indices change, since it clears the toolpaths of the face and pass they
  // name.
  ClearFaceToolpaths();
  FAnimating = false;
  const std::uint8_t oldFace = FView;
  FView = FirstFaceWithPasses();
  FPassIndex = 0;
  FSegmentIndex = 0;
  ClearLog();
  // On the same face only the pass is selected again, without a face or pass entry in the log just
  // cleared.
  if (FView != oldFace) ChangeFace();
  SelectPass(false);
  return true;
}

// Keeps the segment index, so the rebuilt toolpath shows again what the tool has already cut.
void CMillSimulator::RefreshPass() {
  ClearCurrentPass();
  if (FMachineContainer != nullptr) SelectPass(true);
}

void CMillSimulator::ClearCurrentPass() {
  COperationPass* pass = GetCurrentPass();
  if (pass != nullptr && FAutoClearToolpath) pass->ClearToolpath();
  if (IMillSimulatorPanel* panel = Panel(false)) panel->ShowStatus(AnsiString());
  DeleteSimulatorItem(FToolCircle);
  // These point at toolpath lines that the clearing above may have removed, so they must not
  // survive it. With FAutoClearToolpath off the lines stay, and just the disc and the trace go.
  FPreviousPrim = FCurrentPrim = nullptr;
  DeleteSimulatorItem(FTracePrim);
  FReversed = false;
}

void CMillSimulator::ClearFaceToolpaths() {
  if (FView > 5 || FMachineContainer == nullptr) return;
  ClearCurrentPass();
  ClearToolpaths();
}

void CMillSimulator::ClearToolpaths() {
  if (COperationSequence* sequence = FaceSequence(FView); sequence != nullptr && FMachineContainer != nullptr)
    sequence->ClearToolpaths();
}

// ---------------------------------------------------------------- times

double CMillSimulator::GetSegmentDurationMs() {
  CToolpathSegment* segment = GetCurrentSegment();
  if (segment == nullptr) return 0.0;
  IMillSimulatorPanel* panel = Panel(false);
  if (segment->Kind == kSegmentToolChange && panel != nullptr && panel->IsSkipToolChangesChecked())
    return kSkippedToolChangeMs;
  return segment->GetDurationMs();
}

double CMillSimulator::GetPassElapsedTime() {
  COperationPass* pass = GetCurrentPass();
  if (pass == nullptr || pass->Segments == nullptr || FSegmentIndex <= 0) return 0.0;
  const int count = pass->GetSegmentCount();
  // FElapsedBefore[i] is the time in seconds before segment i: durations of 500, 1500 and 2000 ms
  // give 0, 0.5, 2 and 4, so index 2 reads 2. It is kept between calls and rebuilt when the
  // segment list or its length changes.
  if (FElapsedSegments != pass->Segments.get() || static_cast<int>(FElapsedBefore.size()) != count + 1) {
    FElapsedSegments = pass->Segments.get();
    FElapsedBefore.assign(1, 0.0);
    for (int i = 0; i < count; ++i) FElapsedBefore.push_back(FElapsedBefore.back() + pass->GetSegment(i)->GetDurationMs() / 1000.0);
  }
  return FElapsedBefore[static_cast<std::size_t>(std::min(FSegmentIndex, count))];
}

double CMillSimulator::GetJobTimeBeforePass() {
  double seconds = 0.0;
  if (FView > 5) return seconds;
  for (int f = 0; f <= FView; ++f) {
    COperationSequence* sequence = FaceSequence(f);
    if (sequence == nullptr) continue;
    // Earlier faces count in full, the current one up to but not including the current pass. On
    // face 2 at pass 1 that is everything on faces 0 and 1 plus the first pass of face 2.
    const int passes = f < FView ? sequence->GetPassCount() : std::min(FPassIndex, sequence->GetPassCount());
    for (int p = 0; p < passes; ++p) seconds += sequence->GetPass(p)->GetTime(kPassTotalTime);
  }
  return seconds;
}

// ---------------------------------------------------------------- the log

void CMillSimulator::ClearLog() {
  FLog.clear();
  if (IMillSimulatorPanel* panel = Panel(false)) panel->LogChanged();
}

// The log does not own data. PriorPass compares the pointer with the current pass to find that
// pass's entry.
void CMillSimulator::AddLogEntry(int image, const AnsiString& caption, const void* data, int face) {
  FLog.push_back({image, caption, data, face});
  if (IMillSimulatorPanel* panel = Panel(false)) panel->LogChanged();
}

void CMillSimulator::Repaint() {
  if (FEditor != nullptr) FEditor->Invalidate();
}

// Counts from 1: the first tool in the owner's list is number 1. Without a pass or owner there is
// no list to count in, and the tool code comes back unchanged.
int ProgramToolNumber(const COperationPass* pass, std::int32_t toolCode) {
  if (pass == nullptr || pass->Owner == nullptr) return toolCode;
  return pass->Owner->IndexOfTool(toolCode) + 1;
}

std::unique_ptr<CMachineSimulator> CreateMillSimulator(CMill& mill) { return std::make_unique<CMillSimulator>(mill); }
