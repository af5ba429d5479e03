/*
 * Turns a command id into the function that runs it: FeatureHandler makes the choice, and
 * InstallFeatureHandlers hands that lookup to the features manager. The handlers keep no state of
 * their own; they fetch the editor, view, selection and job afresh through the small accessors at
 * the top, which give null when a link is absent. A typical handler checks the selection, asks the
 * user for values, lets the view or editor change the drawing, then recolours or repaints. The
 * returned code tells refusal from completion, and a cancelled dialog counts as completed.
 * Commands that belong to a feature service end in a notice while that service is unset.
 */
#include "jobs/ui/feature_handlers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/appearance_manager.h"
#include "app/feature_services.h"
#include "app/price_file_manager.h"
#include "app/ui/contour_form.h"
#include "app/ui/divide_form.h"
#include "app/ui/fillet_form.h"
#include "app/ui/object_properties_form.h"
#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/fillet_selection.h"
#include "drawing/kernel/selection_split.h"
#include "drawing/kernel/tool_trajectory.h"
#include "drawing/kernel/view_edits.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_params.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "editor/editor_control.h"
#include "editor/tangent_command.h"
#include "experts/common_expert.h"
#include "experts/expert_error.h"
#include "foundation/assertion.h"
#include "foundation/common.h"
#include "foundation/exceptions.h"
#include "foundation/message_dialog.h"
#include "foundation/preferences.h"
#include "foundation/registry_manager.h"
#include "foundation/unit_text.h"
#include "geometry/polygon.h"
#include "jobs/job.h"
#include "jobs/job_validator.h"
#include "jobs/part.h"
#include "jobs/ui/statistics_form.h"
#include "jobs/vellworks.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_types.h"
#include "regions/region_chamfer.h"

namespace {

constexpr std::uint8_t kCommentType = 14;
constexpr std::uint8_t kExportType = 15;
// Has a second use in SelectLikeLines, where it also marks a selection of mixed types; Properties
// turns it into 0 before it looks up a machine.
constexpr std::uint8_t kNoMachineType = 255;
// Keys under which Corner reads its two starting values and writes back the one that was used, so
// a fillet radius and a chamfer distance are remembered separately.
constexpr const char* kFilletRadiusOption = "Fillet Radius";
constexpr const char* kChamferDistanceOption = "ChamferDistance2D";
// Registry value that, when present and true, makes View3D skip its check of the job.
constexpr const char* kDoNotCheckShowingPossibility = "DoNotCheckShowingPossibility";

// Gives null until the features manager exists. The accessors below build on this one, so a
// non-null view or selection implies a non-null editor; handlers that have tested either one use
// Editor() without a further test.
C2DEditor* Editor() { return ZOVFeaturesManager != nullptr ? ZOVFeaturesManager->Editor : nullptr; }
CDrawingContainer* CurrentView() {
  C2DEditor* editor = Editor();
  return editor != nullptr ? editor->GetCurrDrawingContainer() : nullptr;
}
// Null both when there is no current view and when the view is of another class, since
// dynamic_cast passes null through.
CMachineDrawingContainer* CurrentMachineView() { return dynamic_cast<CMachineDrawingContainer*>(CurrentView()); }
CGroup* Selection() {
  C2DEditor* editor = Editor();
  return editor != nullptr ? editor->GetSelectionGroup() : nullptr;
}
// A missing selection counts as 0, so a single comparison covers "no editor" and "nothing
// selected".
int SelectedCount() {
  CGroup* selection = Selection();
  return selection != nullptr ? selection->GetItemsCount() : 0;
}
CPart* Part() {
  CJob* job = Vellworks != nullptr ? Vellworks->GetJob() : nullptr;
  return job != nullptr ? job->GetPart() : nullptr;
}
// Does nothing while there is no appearance manager, so handlers call it without a test.
void Recolour() {
  if (ZOVAppearenceManager != nullptr) ZOVAppearenceManager->SetAllPrimitivesColor();
}
void Repaint() {
  if (C2DEditor* editor = Editor()) editor->ForcedInvalidate();
}
// A message of an expert may be the silent one: the user has been told already.
void ShowUnlessSilent(void (*show)(const AnsiString&), const AnsiString& text) {
  if (text != kSilentExceptionText) show(text);
}
// Gives ShowUnlessSilent a plain function with exactly the signature its pointer parameter asks
// for.
void ShowErrorText(const AnsiString& text) { ShowError(text); }

// While a command changes several lines, the window leaves the machine menus alone.
class TOperationInProgress {
public:
  // The flag is a plain bool, not a counter: were two of these guards nested, the end of the inner
  // one would clear the flag while the outer command is still working.
  TOperationInProgress() {
    if (ZOVAppearenceManager != nullptr) ZOVAppearenceManager->OperationInProgress = true;
  }
  // Runs on early returns and exceptions too, so a failed command does not leave the flag set.
  ~TOperationInProgress() {
    if (ZOVAppearenceManager != nullptr) ZOVAppearenceManager->OperationInProgress = false;
  }
  TOperationInProgress(const TOperationInProgress&) = delete;
  TOperationInProgress& operator=(const TOperationInProgress&) = delete;
};

// ---------------------------------------------------------------- delete and select

std::uint8_t DeleteSelection() {
  C2DEditor* editor = Editor();
  CDrawingContainer* view = CurrentView();
  if (editor == nullptr || view == nullptr) return kFeatureRefused;
  // The deletion is one undo step, closed also when the deletion fails; a failed deletion is
  // a refusal, not a success.
  bool failed = false;
  {
    // The step is declared before the join, so the join ends first and the step closes last. The
    // exception is caught inside both, which lets them end in the ordinary way before the view is
    // repainted.
    ScopedModification step(view, editor->GetSelectionGroup());
    JoinOpenTransaction join(view);
    try {
      editor->DeleteActiveGroup();
    } catch (const std::exception&) {
      failed = true;  // what was deleted before the failure stays deleted, as one undo step
    }
  }
  Repaint();
  // A refusal here does not mean that nothing changed: the flag only records that the deletion
  // threw part of the way.
  return failed ? kFeatureRefused : kFeatureDone;
}

// No view and an empty view get the same warning, because there is nothing to select in either
// case.
std::uint8_t SelectAll() {
  CDrawingContainer* view = CurrentView();
  if (view == nullptr || view->GetGraphObjCount() == 0) {
    ShowWarning(kEmptyDesignMessage);
    return kFeatureRefused;
  }
  Editor()->SelectAll();
  return kFeatureDone;
}

// An item without machine parameters counts as not flagged, so it matches other unflagged comment
// lines in SelectLikeLines.
bool ToMachinist(CDrawingPrim* item) {
  CMachineParams* params = item->GetMachineParams();
  return params != nullptr && params->IsFlaggedComment();
}

std::uint8_t SelectLikeLines() {
  CGroup* selection = Selection();
  CDrawingContainer* view = CurrentView();
  if (selection == nullptr || view == nullptr) return kFeatureRefused;
  const int n = selection->GetItemsCount();
  // Folds the selected types into one. Types 3, 3, 5 give 3, 3, 255, and from then on the value
  // stays 255, because a differing type can only set it to 255 again. The scan below then picks
  // the lines whose own type is 255. An empty selection also leaves 255 and has the same effect.
  std::uint8_t type = kNoMachineType;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t t = selection->GetItem(i)->GetLineMachineTool();
    if (i == 0) type = t;
    else if (t != type) type = kNoMachineType;
  }
  // The addressee of comment lines: that of the first selected line.
  const bool addressee = n > 0 && ToMachinist(selection->GetItem(0));
  TListT<CDrawingPrim> like(false, true);
  for (int i = 0; i < view->GetGraphObjCount(); ++i) {
    CGraphic* line = view->GetGraphObj(i);
    if (line->GetLineMachineTool() != type) continue;
    // The addressee matters for comment lines only; for other types the machine type alone
    // decides.
    if (type == kCommentType && ToMachinist(line) != addressee) continue;
    like.Add(line);
  }
  Editor()->SelectObjects(&like, zeNone, false);
  return kFeatureDone;
}

// ---------------------------------------------------------------- intersect and divide

std::uint8_t Intersect() {
  C2DEditor* editor = Editor();
  CDrawingContainer* view = CurrentView();
  CGroup* selection = Selection();
  if (editor == nullptr || view == nullptr || selection == nullptr) return kFeatureRefused;
  // Auxiliary items leave the selection before it is counted and cut. The loop runs from the end
  // because removing an item shifts those after it; a forward loop would skip the neighbour of
  // each removed item.
  for (int i = selection->GetItemsCount() - 1; i >= 0; --i) {
    CDrawingPrim* item = selection->GetItem(i);
    if (item != nullptr && item->Auxiliary) selection->Remove(item);
  }
  if (editor->GetReadOnlySilent()) return kFeatureRefused;
  const int n = selection->GetItemsCount();
  // Which message fits is decided on the selection before it is cut.
  bool oneOutermostGroup = false;
  // Decides between the singular and the plural warning. It stays true only when every selected
  // line lies under the same outermost group, which the user sees as one object.
  if (selection->GetNestedGroupCount() == 1 && n > 0) {
    const CDrawingPrim* root = nullptr;
    oneOutermostGroup = true;
    for (int i = 0; i < n && oneOutermostGroup; ++i) {
      // Climbs from the line's own group to the one directly below the selection. For a line in A,
      // with A inside B and B directly in the selection, it goes from A to B and stops. A null
      // result, or the selection itself, means a loose line, which ends the search.
      const CDrawingPrim* group = selection->GetItem(i)->Group;
      while (group != nullptr && group->Group != nullptr && group->Group != selection) group = group->Group;
      if (group == nullptr || group == selection || (root != nullptr && group != root)) oneOutermostGroup = false;
      root = group;
    }
  }
  // The count of splits decides the outcome: above zero the view is recoloured, otherwise only a
  // warning follows. Both are reported as done, since the command ran.
  if (view->SplitSelectionAtIntersections(false, false) > 0) {
    Recolour();
    return kFeatureDone;
  }
  ShowWarning(n == 1 || oneOutermostGroup ? kSelectedLineDoesNotIntersect : kSelectedLinesDoNotIntersect);
  return kFeatureDone;
}

// Needs exactly one selected item. The item stays null for any other count, and both casts below
// give null for it, so an empty and a multiple selection end in the same "only one line" warning.
std::uint8_t Divide() {
  CGroup* selection = Selection();
  CDrawingContainer* view = CurrentView();
  if (selection == nullptr || view == nullptr) return kFeatureRefused;
  const int n = selection->GetItemsCount();
  CDrawingPrim* item = n == 1 ? selection->GetItem(0) : nullptr;
  // Tested before the line cast so that a text gets its own message instead of the general one.
  if (item != nullptr && dynamic_cast<CAbstractText*>(item) != nullptr) {
    ShowWarning(kTextCannotBeDividedMessage);
    return kFeatureRefused;
  }
  auto* line = dynamic_cast<CGraphic*>(item);
  if (line == nullptr) {
    ShowWarning(kSelectOnlyOneLineMessage);
    return kFeatureRefused;
  }
  TDivideForm dialog;
  std::int32_t pieces = 0;
  if (!dialog.Execute(pieces)) return kFeatureDone;
  // Has to come before the length test, which divides by the number of pieces; past this point it
  // is at least 2.
  if (pieces <= 1) {
    ShowWarning(FormatMessageText(kDivideCountError, std::to_string(pieces)));
    return kFeatureRefused;
  }
  // Two limits share one message. A line of length 1 can be cut into 100 pieces, as 0.01 is not
  // below the minimum, but not into 101, as 1/101 is about 0.0099. However long the line is, 496
  // pieces are refused.
  if (pieces > kMaxDividePieces || line->GetLength() / pieces < kMinDividePieceLength) {
    ShowWarning(kDivideTooSmallMessage);
    return kFeatureRefused;
  }
  std::unique_ptr<TListT<CGraphic>> parts = view->DivideIntoEqualParts(line, pieces, false, true, true);
  C2DEditor* editor = Editor();
  editor->ClearSelection();
  // Only the first piece ends up selected. The result may be null or empty, so both are tested
  // before the first element is read.
  if (parts && parts->GetCount() > 0) editor->SelectObjects((*parts)[0], zeNone, false);
  Repaint();
  return kFeatureDone;
}

// ---------------------------------------------------------------- corner

std::uint8_t Corner() {
  TFilletForm dialog;
  bool round = true;
  const double value = dialog.Execute(round, GlobalPreferences->GetRealOption(kFilletRadiusOption),
                                      GlobalPreferences->GetRealOption(kChamferDistanceOption));
  // Cancel is tested before the value, so whatever number the dialog returns in that case raises
  // no error message.
  if (dialog.result() != QDialog::Accepted) return kFeatureDone;
  if (value <= 0) {
    ShowError(kZeroFilletRadiusMessage);
    return kFeatureValueRefused;
  }
  // Only the value of the chosen mode is stored, and this happens before the selection is checked:
  // the entry is remembered even when the command then stops for want of a second line.
  GlobalPreferences->SetRealOption(round ? kFilletRadiusOption : kChamferDistanceOption, value, false);
  GlobalPreferences->Save();
  CGroup* selection = Selection();
  CDrawingContainer* view = CurrentView();
  // A null selection counts as 0 and leaves here, so the lines below may use the pointer without a
  // test.
  if (SelectedCount() <= 1 || view == nullptr) {
    ShowWarning("Please select at least two lines to perform this operation.");
    return kFeatureDone;
  }
  // The first selected line alone chooses the machine, and with it the expert that judges the
  // whole selection.
  CMachineTool* machine =
      Vellworks != nullptr ? Vellworks->MachineToolByMTT(selection->GetItem(0)->GetLineMachineTool()) : nullptr;
  // Stays null when there is no machine or its expert is not a CExpert; the check is then skipped
  // and the corners are made straight away.
  CExpert* expert = nullptr;
  if (machine != nullptr) {
    machine->Set2DMode(true);
    expert = dynamic_cast<CExpert*>(machine->GetExpert());
  }
  // Takes the machine out of 2D mode at each return below and on an exception, so the mode set
  // above does not outlast the command. A null machine is allowed.
  struct TModeOff {
    CMachineTool* Machine;
    ~TModeOff() {
      if (Machine != nullptr) Machine->Set2DMode(false);
    }
  } modeOff{machine};
  // Starts beyond the 1e30 limit tested below, so an expert that refuses the selection without
  // naming a place adds no error point at DBL_MAX.
  T2DPoint point{DBL_MAX, DBL_MAX};
  AnsiString message;
  // True means the expert objects. The point is added and the view repainted before the message
  // appears, so the user can see the marked place while reading it.
  if (expert != nullptr && expert->CheckFilletSelection(selection, point, message)) {
    if (std::fabs(point.x) <= 1e30 && std::fabs(point.y) <= 1e30 && ZOVAppearenceManager != nullptr)
      ZOVAppearenceManager->AddErrorPoint(point.x, point.y);
    Repaint();
    ShowUnlessSilent(ShowErrorText, message);
    Recolour();
    return kFeatureDone;
  }
  bool done = false;
  {
    TOperationInProgress busy;
    view->StartUndoTransaction();
    // Read before either branch works on the lines, because the corner-by-corner retry passes it
    // on after the selection may have changed.
    const bool nested = selection->GetNestedGroupCount() > 0;
    // Only a selection of exactly one group with no loose lines is tried as a whole outline, and
    // only if that group is closed; everything else goes corner by corner.
    CGroup* outline = selection->GetObjCount() == 0 && selection->GetGroupCount() == 1 ? selection->GetSubGroup(0)
                                                                                       : nullptr;
    if (outline != nullptr && outline->IsClosedWP()) {
      // Taken before the outline is touched, because a failed attempt has to give the same
      // selection back to the second try.
      std::unique_ptr<TSaveSelectObjects> saved = view->SaveSelectObjects();
      if (round) {
        CDrawingPrim* filleted = FilletClosedContour(outline, value, false);
        // The filleted contour comes back as a result and joins the selection here; null means the
        // fillet failed. The chamfer reports only success or failure.
        if (filleted != nullptr) selection->Insert(filleted);
        done = filleted != nullptr;
      } else {
        done = ChamferRegionCorners(outline, value);
      }
      if (!done) {
        // The selection is restored before the second try, which then asks for it again through
        // Selection() rather than relying on the pointer fetched earlier.
        view->RestoreSelectObjects(saved.get());
        // A chamfer that fails on the outline is tried corner by corner, still as a chamfer.
        done = round ? FilletCorners(Selection(), value, true, nested) : ChamferRegionCorners(Selection(), value);
      }
    } else {
      done = round ? FilletCorners(selection, value, true, nested) : ChamferRegionCorners(selection, value);
    }
    // Reached with false only after the corner-by-corner way has failed too, so a failed outline
    // attempt alone shows no message.
    if (!done)
      ShowError(FormatMessageText(round ? kFilletTooLargeMessage : kChamferTooLargeMessage,
                                  FormatLengthInDisplayUnitsDefault(value)));
  }
  Recolour();
  return kFeatureDone;
}

// ---------------------------------------------------------------- tangent and contour

std::uint8_t Tangent() {
  // Exactly two items are needed, each a circle or an arc. The count is tested first, so items 0
  // and 1 are read only when both exist.
  CGroup* selection = Selection();
  const auto circular = [](CDrawingPrim* item) {
    return dynamic_cast<CCircle*>(item) != nullptr || dynamic_cast<CArc*>(item) != nullptr;
  };
  if (selection == nullptr || selection->GetItemsCount() != 2 || !circular(selection->GetItem(0)) ||
      !circular(selection->GetItem(1))) {
    ShowWarning(kTangentSelectionMessage);
    return kFeatureRefused;
  }
  {
    TOperationInProgress busy;
    // Every tangent whose points lie on the two lines.
    MakeTangentLines(Editor(), 2);
  }
  // Runs after the block above, when the operation flag has been cleared again.
  Recolour();
  return kFeatureDone;
}

std::uint8_t Contour() {
  TContourForm dialog;
  dialog.LoadSettings();
  double distance = 0.0;
  bool inside = false;
  if (!dialog.Execute(distance, inside)) return kFeatureDone;
  CGroup* selection = Selection();
  CDrawingContainer* view = CurrentView();
  // The selection is tested only after the dialog, so an empty one is refused without a message
  // once the user has entered a distance.
  if (selection == nullptr || view == nullptr || selection->GetItemsCount() == 0) return kFeatureRefused;
  // Carries the outcome out of the block, so that the message appears only after the step is
  // closed and the operation flag cleared.
  bool tooLarge = false;
  {
    ScopedModification step(view, selection);
    TOperationInProgress busy;
    auto* circle = dynamic_cast<CCircle*>(selection->GetItem(0));
    // An inner contour must leave some radius. For a circle of radius 5, a distance of 4.9 passes
    // (4.9001 is below 5), while 4.99995 is refused (5.00005 is not). Outer contours skip this
    // test.
    if (inside && circle != nullptr && distance + 0.0001 >= circle->Radius) {
      tooLarge = true;
    } else {
      // A single group without loose lines is followed as a whole; in any other selection the
      // contour is built from the first item only.
      CDrawingPrim* region = selection->GetNestedGroupCount() == 1 && selection->GetObjCount() == 0
                                 ? static_cast<CDrawingPrim*>(selection->GetSubGroup(0))
                                 : selection->GetItem(0);
      try {
        CInstrumentTrajectoryBuilder builder(region, distance, inside, kRegionLineSettings, true);
        // No first trajectory and a null or empty list means that nothing fits at this distance.
        // After an exception the flag stays false, so the user sees that error alone and the
        // command counts as done.
        tooLarge = builder.FFirstTrajectory == nullptr && (!builder.FTrajectories || builder.FTrajectories->GetCount() == 0);
      } catch (const Exception& e) {
        // Lines that do not chain: the view is as it was; the user is told why.
        ShowError(e.Message());
      }
    }
  }
  Recolour();
  if (tooLarge) {
    ShowError(FormatMessageText(kContourTooLargeMessage, FormatLengthInDisplayUnitsDefault(distance)));
    return kFeatureRefused;
  }
  return kFeatureDone;
}

// ---------------------------------------------------------------- properties, prior and next

std::uint8_t Properties() {
  // Accepts one loose line or one group on its own. A group counts as one object here, however
  // many lines it holds.
  CGroup* selection = Selection();
  CDrawingPrim* item = nullptr;
  if (selection != nullptr) {
    if (selection->GetObjCount() == 1 && selection->GetGroupCount() == 0) item = selection->GetObj(0);
    else if (selection->GetObjCount() == 0 && selection->GetGroupCount() == 1) item = selection->GetSubGroup(0);
  }
  if (item == nullptr) {
    ShowWarning(kSelectOnlyOneLineMessage);
    return kFeatureRefused;
  }
  std::uint8_t type = item->GetLineMachineTool();
  if (type == kNoMachineType) type = 0;
  // Null when there is no works object, no machine of this type, or a machine of another class;
  // the common codes below cover all three.
  auto* machine = Vellworks != nullptr ? dynamic_cast<CFabricationMachine*>(Vellworks->MachineToolByMTT(type)) : nullptr;
  const TPrimitiveCodes* codes = nullptr;
  // Fills codes through the reference. It starts as null, so a machine that sets nothing also
  // falls through to the common codes.
  if (machine != nullptr) machine->GetPrimitiveCodes(item, codes);
  // A line of a machine kind the shop does not hold still shows what every line has.
  if (codes == nullptr) codes = CFabricationMachine::CommonPrimitiveCodes(item);
  if (codes != nullptr) {
    TObjectPropertiesForm dialog;
    dialog.ShowProperties(item, *codes);
  }
  Repaint();
  return kFeatureDone;
}

// The single selected line, or the single selected group without loose lines; -1 otherwise.
int SelectedItemIndex(CMachineDrawingContainer& view, int count) {
  CGroup* selection = Selection();
  CDrawingPrim* item = nullptr;
  if (selection != nullptr) {
    if (selection->GetObjCount() == 1 && selection->GetGroupCount() == 0) item = selection->GetObj(0);
    else if (selection->GetObjCount() == 0 && selection->GetGroupCount() == 1) item = selection->GetSubGroup(0);
  }
  // Also -1 when the item is not among the view's top-level items, for example a line inside a
  // group. StepLine then starts from an end of the list, as it does with no selection.
  if (item == nullptr) return -1;
  for (int i = 0; i < count; ++i)
    if (view.GetTopLevelItem(i) == item) return i;
  return -1;
}

// Moves the selection by step through the top-level items, +1 for the next and -1 for the prior,
// and goes round at both ends.
std::uint8_t StepLine(int step) {
  CMachineDrawingContainer* view = CurrentMachineView();
  if (view == nullptr) return kFeatureRefused;
  const int count = view->GetTopLevelItemCount(true);
  // Refuses an empty view and one that holds comment lines only. An empty one must stop here
  // because wrap divides by the count.
  if (count == 0 || view->GetRegionCount(kCommentType) == count) return kFeatureRefused;
  int index = SelectedItemIndex(*view, count);
  // The remainder of a negative number is negative in C++, hence the added count. With 3 items,
  // stepping back from 0 gives (-1 % 3 + 3) % 3 = 2, the last item.
  const auto wrap = [count](int i) { return (i % count + count) % count; };
  // Without a usable selection the walk begins at the first item going forward and at the last
  // going back; otherwise it begins one step from the selected item.
  index = index < 0 ? (step > 0 ? 0 : count - 1) : wrap(index + step);
  // Comment lines are passed over; there is a line of another kind, so the walk ends.
  for (int walked = 0; walked < count; ++walked, index = wrap(index + step)) {
    CDrawingPrim* item = view->GetTopLevelItem(index);
    if (item == nullptr) return kFeatureDone;
    if (item->GetLineMachineTool() != kCommentType) {
      Editor()->SelectObjects(item, zeNone, false);
      return kFeatureDone;
    }
  }
  return kFeatureDone;
}

// ---------------------------------------------------------------- statistics, gravity, bends, 3D

std::uint8_t Statistics() {
  CJob* job = Vellworks != nullptr ? Vellworks->GetJob() : nullptr;
  if (job == nullptr) return kFeatureRefused;
  TStatisticsForm form;
  form.ShowStatistics(*job);
  return kFeatureDone;
}

std::uint8_t CentreOfGravity() {
  CPart* part = Part();
  // Only a part with two or more pieces is refused; without a part the command goes on with the
  // view alone.
  if (part != nullptr && part->GetPiecesCount() >= 2) {
    ShowWarning(kSinglePartOnlyMessage);
    return kFeatureRefused;
  }
  CMachineDrawingContainer* view = CurrentMachineView();
  if (view == nullptr) return kFeatureRefused;
  double cx = 0.0, cy = 0.0;
  // No usable material area: nothing is drawn and no message is shown.
  if (!ComputeMaterialCentre(*view, cx, cy)) return kFeatureDone;
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  view->GetDrawingExtent(minX, minY, maxX, maxY);
  const double d = kGravityCrossShare * std::max(maxX - minX, maxY - minY);
  CStraight* vertical = view->AddStraightForMachine(kCommentType, true, cx, cy - d, cx, cy + d);
  view->UndoRecordObjAdded(vertical, true);
  CStraight* horizontal = view->AddStraightForMachine(kCommentType, true, cx - d, cy, cx + d, cy);
  view->UndoRecordObjAdded(horizontal, false);
  C2DEditor* editor = Editor();
  // The two lines become the selection first, because CreatePersistentGroup takes no list of its
  // own.
  TListT<CDrawingPrim> cross(false, true);
  cross.Add(vertical);
  cross.Add(horizontal);
  editor->SelectObjects(&cross, zeNone, false);
  // If no group results, the two lines stay in the drawing ungrouped and no group is recorded.
  if (CGroup* group = editor->CreatePersistentGroup()) view->UndoRecordGroupAdded(group, false);
  editor->ZoomToFitScreen();
  Recolour();
  return kFeatureDone;
}

// A command whose window comes with a part of the program this copy does not have yet: the
// user learns so rather than seeing nothing happen.
std::uint8_t NotInThisVersion(const char* command) {
  ShowInformation(FormatMessageText(kNotInThisVersionMessage, command));
  return kFeatureRefused;
}

std::uint8_t ModelBends() {
  const TFeatureServices& services = FeatureServices();
  // Tested before the note, so the user does not read about a model that cannot then be made.
  if (!services.BuildBendModel) return NotInThisVersion("Model Bends");
  ShowInformation(kBendModelNote);
  CGroup* selection = Selection();
  // Set only when the selection is exactly one straight line; in all other cases the service
  // receives null and has to do without a base.
  CStraight* base = nullptr;
  if (selection != nullptr && selection->GetItemsCount() == 1) base = dynamic_cast<CStraight*>(selection->GetItem(0));
  CGroup* model = services.BuildBendModel(base);
  if (model == nullptr) {
    ShowWarning(kBendModelFailedMessage);
    return kFeatureRefused;
  }
  Recolour();
  C2DEditor* editor = Editor();
  editor->ClearSelection();
  editor->SelectObjects(model, zeNone, false);
  editor->ZoomToFitScreen();
  return kFeatureDone;
}

std::uint8_t View3D() {
  const TFeatureServices& services = FeatureServices();
  if (!services.Preview3D) return NotInThisVersion("3D Preview");
  CJob* job = Vellworks != nullptr ? Vellworks->GetJob() : nullptr;
  CPart* part = Part();
  if (job == nullptr || part == nullptr) return kFeatureRefused;
  bool skipCheck = false;
  {
    CRegistryManager settings(kAppSettingsKey, false);
    skipCheck = settings.FOpened && settings.ValueExists(kDoNotCheckShowingPossibility) &&
                settings.ReadBoolDef(kDoNotCheckShowingPossibility, false);
  }
  // The job is checked only while a valid price file is loaded; without one the preview opens
  // unchecked.
  if (!skipCheck && AppPriceFileManager != nullptr && AppPriceFileManager->IsPriceFileValid() &&
      !CheckJob3DCanBeShown(*job)) {
    // The preview does not open: the notice says why, and the error's lines are shown.
    if (CJobValidator* validator = GetJobValidator(*job)) validator->GetErrors().ShowFirstError(true);
    return kFeatureDone;
  }
  C2DEditor* editor = Editor();
  editor->BeginUpdate();
  // Pairs EndUpdate with the BeginUpdate above even if the preview throws. It holds the editor
  // pointer itself, so the same editor is released if the current view changes meanwhile.
  struct TEnd {
    C2DEditor* Editor;
    ~TEnd() { Editor->EndUpdate(); }
  } end{editor};
  // True when the part uses the bender, or when it has neither a machine with the flag cleared nor
  // a tap.
  const bool sheet = part->UsesBender() || (!part->HasMachineWithFlagCleared() && !part->UsesMachineType(mtTap));
  services.Preview3D(sheet);
  // Fetched only after the preview has run, so it is the view current at that moment and not the
  // one from before.
  CMachineDrawingContainer* current = CurrentMachineView();
  ZASSERT_TEXT(current != nullptr, "CurContainer != NULL");
  const std::uint8_t kind = current->GetViewKind();
  // Flips the lowest bit of the kind to name the view the outline comes from: 2 reads from 3, 3
  // from 2, and 1 from 0. Kind 0 itself imports nothing.
  if (kind != 0 && kind != kViewKindNotSet) current->ImportOutlineFromView(static_cast<std::uint8_t>(kind ^ 1));
  return kFeatureDone;
}

// A later subsystem's window: refused until it is there.
TFeatureRunFunction FromService(std::function<std::uint8_t()> TFeatureServices::*slot, const char* command,
                                bool repaint) {
  // Captures the slot, not the function in it, so the service is looked up at each run. One that
  // is set after the handler was made is found, and one that is cleared again leads to the notice.
  return [slot, command, repaint]() -> std::uint8_t {
    const std::function<std::uint8_t()>& run = FeatureServices().*slot;
    if (!run) return NotInThisVersion(command);
    const std::uint8_t result = run();
    if (repaint) Repaint();
    return result;
  };
}

std::uint8_t Preferences() {
  const TFeatureServices& services = FeatureServices();
  if (!services.Preferences) return NotInThisVersion("Preferences");
  const std::uint8_t result = services.Preferences();
  // Applied whatever the service returned, and before the repaint so that the new look is drawn.
  if (ZOVAppearenceManager != nullptr) ZOVAppearenceManager->ApplyPreferences();
  Repaint();
  return result;
}

std::uint8_t Group() {
  C2DEditor* editor = Editor();
  CDrawingContainer* view = CurrentView();
  if (editor == nullptr || view == nullptr) return kFeatureRefused;
  CGroup* group = editor->CreatePersistentGroup();
  // Without a new group there is nothing to undo, so the command is refused before a record is
  // made.
  if (group == nullptr) return kFeatureRefused;
  view->UndoRecordGroupAdded(group, true);
  return kFeatureDone;
}

std::uint8_t Ungroup() {
  C2DEditor* editor = Editor();
  if (editor == nullptr) return kFeatureRefused;
  editor->UnGroupPersistentGroup(true);
  return kFeatureDone;
}

}  // namespace

// Adds up area times centroid over the counted regions, positive for material and negative for
// holes, then divides by the net area. A 10 by 10 plate centred at (5, 5) with a 2 by 2 hole
// centred at (8, 5) gives x = (500 - 32) / 96 = 4.875 and y = (500 - 20) / 96 = 5. On false, x and
// y are left as they were.
bool ComputeMaterialCentre(CMachineDrawingContainer& view, double& x, double& y) {
  CRegionMapItemList* regions = view.GetRegionItemList();
  if (regions == nullptr) return false;
  // Finds the entry of an enclosing region, because Outer points to the region itself and not to
  // its entry in the list.
  std::unordered_map<const CDrawingPrim*, const CRegionMapItem*> byRegion;
  for (int i = 0; i < regions->GetCount(); ++i) byRegion[(*regions)[i]->Region] = (*regions)[i];
  // One test serves both the sum and the depth, so a region that is left out does not turn the
  // material inside it into a hole either.
  const auto counted = [](const CRegionMapItem* entry) {
    return entry->Closed && entry->Polygon && entry->MachineType != kCommentType && entry->MachineType != kExportType;
  };
  double sx = 0.0, sy = 0.0, s = 0.0;
  for (int i = 0; i < regions->GetCount(); ++i) {
    const CRegionMapItem* entry = (*regions)[i];
    if (!counted(entry)) continue;
    // Material and holes alternate with the depth of nesting among the counted regions.
    int depth = 0;
    // Climbs through the enclosing regions to the outermost. Those not counted are passed through
    // without adding depth: a hole inside a comment frame inside a plate has depth 1 and is
    // subtracted. An outer region that is not in the list ends the climb.
    for (const CDrawingPrim* outer = entry->Outer; outer != nullptr;) {
      auto it = byRegion.find(outer);
      if (it == byRegion.end()) break;
      if (counted(it->second)) ++depth;
      outer = it->second->Outer;
    }
    CPolygon& polygon = *entry->Polygon;
    // Called before Area and the centroid are read, so that both follow the polygon's present
    // points.
    polygon.UpdateProperties();
    // The absolute value drops the effect of the drawing direction; the sign comes from the depth
    // alone.
    const double area = std::fabs(polygon.Area);
    const T2DCoordDef centroid = polygon.GetCentroid();
    if (area <= 0.0 || centroid.x == FLT_MAX) continue;
    const double sign = depth % 2 == 0 ? 1.0 : -1.0;
    sx += sign * centroid.x * area;
    sy += sign * centroid.y * area;
    s += sign * area;
  }
  // Keeps the division below away from a net area near zero, as with no counted regions at all.
  if (std::fabs(s) <= 0.0001) return false;
  x = sx / s;
  y = sy / s;
  return true;
}

// The ids are the features manager's command numbers, so a case must keep its number. An id not
// listed gives an empty function, which a caller has to test for before running it.
TFeatureRunFunction FeatureHandler(std::uint8_t id) {
  switch (id) {
    case 6: return FromService(&TFeatureServices::Print, "Print", true);
    case 15: return DeleteSelection;
    case 16: return SelectAll;
    case 17: return SelectLikeLines;
    case 18: return Preferences;
    case 19: return Group;
    case 20: return Ungroup;
    case 21: return Intersect;
    case 22: return Divide;
    case 23: return Corner;
    case 24: return Tangent;
    case 25: return Contour;
    case 26: return View3D;
    case 35: return Properties;
    case 37: return [] { return StepLine(-1); };
    case 38: return [] { return StepLine(1); };
    case 42: return Statistics;
    case 43: return FromService(&TFeatureServices::CreateGear, "Gear", true);
    // Asks for no repaint from FromService, because a finished box is recoloured here instead; a
    // refused one leaves the view alone.
    case 44: return [] {
      const std::uint8_t result = FromService(&TFeatureServices::CreateBox, "Box", false)();
      if (result == kFeatureDone) Recolour();
      return result;
    };
    case 45: return CentreOfGravity;
    case 57: return ModelBends;
    case 63: return FromService(&TFeatureServices::SelfTest, "Self Test", false);
    case 64: return FromService(&TFeatureServices::Suggestion, "Suggestions", true);
    default: return {};
  }
}

// Whoever installs the handlers can keep the returned source and set it again later to undo the
// installation.
TFeatureHandlerSource InstallFeatureHandlers() { return SetFeatureHandlerSource(FeatureHandler); }
