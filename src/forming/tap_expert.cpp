/*
 * Checks the tapping circles of a design against the tap catalogue, the holes they sit on and the
 * depth available, and repairs some of the problems when the user agrees. The four checks read the
 * regions of FWorkingView through TappingRegions, stop at the first region that fails and answer
 * from HasError. The repairs run inside CorrectOnMainThread and edit FDesignView instead, so they
 * first translate the checked line with DesignItemOf. A check reports and shows its error before
 * it asks the question, and calls FinishCorrection after the repair. CTap supplies the tap choice
 * and the hole search, so the checks share its tolerances.
 */
#include "forming/tap_expert.h"

#include <cmath>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/kernel/view_edits.h"
#include "drawing/machine_drawing_container.h"
#include "experts/expert_checks.h"
#include "experts/expert_error.h"
#include "foundation/assertion.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/machine_owner.h"
#include "forming/tap.h"
#include "mill/cut_tool.h"

namespace {

constexpr const char* kTapNotSupported =
    "Error: The values of Type, Diameter, or Pitch is not supported.\nPlease revise settings "
    "_UsingLineInfoParticularMachineDlg_";
constexpr const char* kTapLineNotRound =
    "Error: The selected tapping line is not round.\nPlease create a round tapping line.";
// The %s takes the drill diameter of the chosen tap, not the thread's nominal diameter.
constexpr const char* kNoHole =
    "Error: There is no appropriate hole for tapping.\nPlease create a hole using the Punch, Mill or Laser Cut "
    "machines. Center of the hole should be the same as the center of the tapped hole and hole diameter should be "
    "%s.";
constexpr const char* kAskCorrectHole = "Error: The selected tap line has no appropriate hole. Correct automatically?";
constexpr const char* kNoHoleRemoveTap =
    "Error: There is no appropriate hole for tapping.\nPlease remove tapping line.";
constexpr const char* kAskRemoveTap = "There is no appropriate hole for tapping.\nRemove tapping line?";
constexpr const char* kExternalThread =
    "Error: External threading is not permitted.\nPlease remove thread _UsingLineInfoParticularMachineDlg_.";
constexpr const char* kAskRemoveThread =
    "Threading of protrusions is not permitted for the selected line.\nRemove thread?";
// The first %s is the length found, the second the limit it has to keep; the other depth messages
// with two places use the same order.
constexpr const char* kDepthTooLarge =
    "Error: Selected internal thread depth value (%s) is too large.\nPlease reduce to %s "
    "_UsingLineInfoParticularMachineDlg_.";
constexpr const char* kLengthNotPositive =
    "Error: Internal thread length must be greater than 0.0.\nPlease specify a non-zero value.";
constexpr const char* kDepthTooSmall =
    "Error: Selected internal thread depth value (%s) is too small.\nPlease increase to %s "
    "_UsingLineInfoParticularMachineDlg_";
constexpr const char* kHoleNotDeep = "Error: Hole is not deep (%s) enough for tapping.\nPlease make hole deeper or use a finer pitch.";
constexpr const char* kHoleTooDeep = "Error: Hole is too deep (%s) for tapping.\nPlease reduce depth to %s.";

constexpr double kMmPerInch = 25.4;

// A region may be a bare line or a group, and the geometry is read from its first member. An empty
// group gives null, which the circle casts in the callers treat like a line that is not round. One
// level is unwrapped: a group inside a group comes back as a group.
CDrawingPrim* FirstMember(CDrawingPrim* item) {
  if (item == nullptr) return nullptr;
  if (auto* group = dynamic_cast<CGroup*>(item)) return group->GetItemsCount() > 0 ? group->GetItem(0) : nullptr;
  return item;
}

AnsiString Length(double mm) { return FormatLengthInDisplayUnitsDefault(mm); }

// Threads per inch of a thread: a metric pitch is millimetres per thread.
double ThreadsPerInch(const TThreadSpec& thread) {
  // A metric pitch of 1 mm gives 25.4 threads per inch; for other thread types Pitch already holds
  // the count, such as 20 for 1/4-20. A metric pitch of zero or less gives 0 instead of a division
  // by zero, so callers must test the result before dividing by it.
  if (thread.ThreadType == kThreadMetric) return thread.Pitch > 0.0 ? kMmPerInch / thread.Pitch : 0.0;
  return thread.Pitch;
}

}  // namespace

CTapExpert::CTapExpert(CMachineTool& machine) : CExpert(machine), FTap(dynamic_cast<CTap*>(&machine)) {
  ZASSERT_TEXT(FTap != nullptr, "Tap != NULL");
}

void CTapExpert::RegisterDesignChecks() {
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CTapExpert::CheckTapAvailable), ecError, 0, true);
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CTapExpert::CheckHolePresent), ecError, 0, true);
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CTapExpert::CheckMillThreadDepth), ecError, 0, true);
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CTapExpert::CheckThreadLength), ecError, 0, true);
}

// Without a working view the list is empty, so the checks find nothing to report.
std::vector<CDrawingPrim*> CTapExpert::TappingRegions() {
  std::vector<CDrawingPrim*> regions;
  if (FWorkingView == nullptr) return regions;
  const int count = FWorkingView->GetRegionCount(mtTap);
  for (int i = 0; i < count; ++i)
    if (CDrawingPrim* region = FWorkingView->GetRegion(mtTap, i)) regions.push_back(region);
  return regions;
}

bool CTapExpert::CheckTapAvailable() {
  for (CDrawingPrim* region : TappingRegions()) {
    // Lines that are not round are passed over here because CheckHolePresent reports them.
    if (dynamic_cast<CCircle*>(FirstMember(region)) == nullptr) continue;
    ctCutToolParams tool;
    if (!Tap().ChooseTap(TapParamsOf(region), CircleDiameter(FirstMember(region)), tool)) {
      ReportError(kTapNotSupported, region);
      break;
    }
  }
  return !HasError();
}

bool CTapExpert::CheckHolePresent() {
  for (CDrawingPrim* region : TappingRegions()) {
    CDrawingPrim* circle = FirstMember(region);
    if (dynamic_cast<CCircle*>(circle) == nullptr) {
      ReportError(kTapLineNotRound, region);
      break;
    }
    // A fitting hole has the tap's drill diameter and lies on the same centre. Below this point
    // the region has failed, and the three cases differ in the repair offered: no hole inside gets
    // a new one, a linked copy loses its tapping line, an ordinary hole is moved and resized.
    if (Tap().FindHoleForTap(region) != nullptr) continue;
    CDrawingPrim* inside = Tap().FindHoleInsideTap(region);
    const double required = Tap().GetRequiredHoleDiameter(TapParamsOf(region), CircleDiameter(circle));
    const AnsiString noHole = FormatExpertText(kNoHole, {Length(required)});
    if (inside == nullptr) {
      ReportError(noHole, circle);
      GetExpertError()->Show(false);
      if (AskUser(kAskCorrectHole) == kAnswerYes) {
        bool made = false;
        // The result is read on the next line, so the lambda must have finished when
        // CorrectOnMainThread returns. CreateHole can refuse, and then the correction is not
        // marked as finished.
        CorrectOnMainThread([&] { made = CreateHole(region, required); });
        if (made) FinishCorrection(true);
      }
    } else if (inside->CopySourceIdent != -1) {
      ReportError(kNoHoleRemoveTap, circle);
      GetExpertError()->Show(false);
      if (AskUser(kAskRemoveTap) == kAnswerYes) {
        CorrectOnMainThread([&] { RemoveTapLine(region); });
        FinishCorrection(true);
      } else {
        SetCorrectionDeclined();
      }
    } else {
      ReportError(noHole, circle);
      GetExpertError()->Show(false);
      if (AskUser(kAskCorrectHole) == kAnswerYes) {
        CorrectOnMainThread([&] { FixHole(region, inside, required); });
        // The hole now fits its tap: the same message is not reported again, so that the
        // corrected design passes the next run of the check.
        FinishCorrection(true);
      }
    }
    break;
  }
  return !HasError();
}

// Compares the thread with the height of its milled hole, and therefore passes parts without mill
// lines. Regions without a fitting hole are left to CheckHolePresent.
bool CTapExpert::CheckMillThreadDepth() {
  if (!Tap().PartUsesMill()) return !HasError();
  for (CDrawingPrim* region : TappingRegions()) {
    CDrawingPrim* circle = FirstMember(region);
    if (dynamic_cast<CCircle*>(circle) == nullptr) continue;
    CDrawingPrim* hole = Tap().FindHoleForTap(region);
    if (hole == nullptr) continue;
    const double relative = hole->GetRelativeHeight();
    CTapParams* params = TapParamsOf(region);
    const double length = params != nullptr ? params->GetThreadLength() : 0.0;
    // A positive relative height means that the circle stands up as a protrusion, so the thread
    // would be external. The small margin keeps rounding noise around zero from counting as one.
    if (relative > 1e-10) {
      ReportError(kExternalThread, circle);
      GetExpertError()->Show(false);
      if (AskUser(kAskRemoveThread) == kAnswerYes) {
        CorrectOnMainThread([&] { RemoveTapLine(region); });
        FinishCorrection(true);
      } else {
        SetCorrectionDeclined();
      }
      break;
    }
    // Holes have a negative relative height, hence the absolute value. At -5 mm a thread of 5 mm
    // passes and one of 6 mm is reported with 5 mm as the limit.
    if (length > std::fabs(relative) + 0.0001) {
      ReportError(FormatExpertText(kDepthTooLarge, {Length(length), Length(std::fabs(relative))}), region);
      break;
    }
    // Written as a negation so that a length that is not a number fails too. Missing parameters
    // arrive here as length 0.
    if (!(length > 0.0)) {
      CAbstractExpert::ReportError(kLengthNotPositive);
      break;
    }
  }
  return !HasError();
}

// Requires at least one full turn of thread and no more length than the chosen tap's Length.
bool CTapExpert::CheckThreadLength() {
  const bool milled = Tap().PartUsesMill();
  for (CDrawingPrim* region : TappingRegions()) {
    CDrawingPrim* circle = FirstMember(region);
    if (dynamic_cast<CCircle*>(circle) == nullptr) continue;
    CTapParams* params = TapParamsOf(region);
    ctCutToolParams tool;
    // When no tap matches, the working length is 0 and tool.Length is not read.
    const double working = Tap().ChooseTap(params, CircleDiameter(circle), tool) ? tool.Length : 0.0;
    const TThreadSpec thread = params != nullptr ? params->Thread : TThreadSpec();
    const double length = params != nullptr ? params->GetThreadLength() : 0.0;
    const double tpi = ThreadsPerInch(thread);
    // Length in inches times threads per inch. An M6x1 thread 0.5 mm long has 0.5 turns and fails;
    // a 1/4-20 thread of 1.27 mm has exactly 1. The limit of 0.9999 absorbs the rounding of the
    // conversion.
    const double turns = length / kMmPerInch * tpi;
    if (turns < 0.9999) {
      const double pitch = tpi > 0.0 ? kMmPerInch / tpi : 0.0;
      CDrawingPrim* hole = milled ? Tap().FindHoleForTap(region) : nullptr;
      // Decides what the user is told to change. If a milled hole has room for one pitch, the
      // thread length is at fault: 0.5 mm of M6x1 in a hole 3 mm deep should grow to 1 mm.
      // Otherwise the hole itself is called too shallow.
      if (hole != nullptr && hole->GetDepthBelowOuter() >= pitch - 0.0001)
        ReportError(FormatExpertText(kDepthTooSmall, {FormatLengthInDisplayUnits(length, 3),
                                                      FormatLengthInDisplayUnits(pitch, 3)}),
                    region);
      else
        ReportError(FormatExpertText(kHoleNotDeep, {Length(length)}), region);
      break;
    }
    if (length > working + 0.0001) {
      if (milled)
        ReportError(FormatExpertText(kDepthTooLarge, {Length(length), Length(working)}), region);
      else
        ReportError(FormatExpertText(kHoleTooDeep, {Length(length), Length(working)}), region);
      break;
    }
  }
  return !HasError();
}

// ---------------------------------------------------------------- corrections

bool CTapExpert::CreateHole(CDrawingPrim* tapLine, double diameter) {
  auto* tap = dynamic_cast<CCircle*>(DesignItemOf(FirstMember(tapLine)));
  CMachineDrawingContainer* view = FDesignView;
  CFabricationMachine* main = Tap().GetMainFabricationMachine();
  // This exit and the one for a missing outline come before StartUndoTransaction, so they leave no
  // undo step behind.
  if (tap == nullptr || view == nullptr || main == nullptr) return false;
  // The new hole takes the settings of the main machine's outline (its cut, its height mode).
  const auto mainType = static_cast<std::uint8_t>(main->GetMTT());
  CDrawingPrim* outline = nullptr;
  // The outline is taken from the design's container 0, even when the hole is drawn in another
  // view.
  if (FDesign != nullptr)
    if (auto* top = dynamic_cast<CMachineDrawingContainer*>(FDesign->GetContainer(0)))
      outline = top->GetOutermostRegion(mainType);
  if (outline == nullptr) return false;
  CDrawingPrim* templateLine = FirstMember(outline);
  view->StartUndoTransaction();
  CCircle* hole = view->AddCircleForMachine(mainType, true, tap->PositionX, tap->PositionY, diameter / 2.0);
  if (hole == nullptr) return false;
  // Copied only when both lines have parameters; otherwise the hole keeps those it was created
  // with.
  if (templateLine != nullptr && hole->GetMachineParams() != nullptr && templateLine->GetMachineParams() != nullptr)
    hole->GetMachineParams()->Assign(templateLine->GetMachineParams());
  hole->UpdateCentre();
  view->UndoRecordObjAdded(hole, false);
  // If the view has a ftmpGroup, the hole joins it. The membership is recorded after the addition,
  // and only if the insertion succeeded, so that the undo step matches what happened.
  if (view->ftmpGroup != nullptr && view->ftmpGroup->InsertObj(hole, -1)) view->UndoRecordGroupMembership(hole, false);
  FMachineTool->GetOwner().MarkDesignModified();
  return true;
}

void CTapExpert::RemoveTapLine(CDrawingPrim* tapLine) {
  // Translates the whole region, not its first member, so a grouped tapping line is deleted as a
  // group.
  CDrawingPrim* item = DesignItemOf(tapLine);
  CMachineDrawingContainer* view = FDesignView;
  if (item == nullptr || view == nullptr) return;
  view->StartUndoTransaction();
  DeleteIntoOpenStep(*view, item);
  FMachineTool->GetOwner().MarkDesignModified();
}

void CTapExpert::FixHole(CDrawingPrim* tapLine, CDrawingPrim* hole, double diameter) {
  auto* tap = dynamic_cast<CCircle*>(DesignItemOf(FirstMember(tapLine)));
  auto* circle = dynamic_cast<CCircle*>(DesignItemOf(hole));
  if (tap == nullptr || circle == nullptr) return;
  {
    // Must stay alive while the circle changes; the inner block ends it before the design is
    // marked as modified.
    const ScopedLineModification step(circle);
    circle->PositionX = tap->PositionX;
    circle->PositionY = tap->PositionY;
    // Takes the drill diameter and halves it: 5 mm gives a radius of 2.5. Together with the copied
    // centre this is what FindHoleForTap looks for.
    circle->Radius = diameter / 2.0;
    circle->UpdateCentre();
    circle->MarkChanged();
  }
  FMachineTool->GetOwner().MarkDesignModified();
}
