/*
 * Lets the user pick a machine for the selected lines and gives it to them. CMachineChoice::Build
 * fills FNames with the names that may be offered for one line; the index queries read that list
 * and the stored line, so Build has to run first. AssignMachineToSelection works inside one undo
 * step: it sorts the selection, converts texts between stroke and outline form where needed, sets
 * the machine line by line, and then brings the part's machines and the default for new lines into
 * step. ShowMachineHelpTopic finds the help page for a machine name.
 */
#include "jobs/machine_assignment.h"

#include <algorithm>
#include <cstring>

#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/text_objects.h"
#include "editor/text_converter.h"
#include "foundation/assertion.h"
#include "foundation/cursor_stack.h"
#include "foundation/help_topics.h"
#include "foundation/preferences.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_types.h"

namespace {

// One undo step of a view around the assignment, closed also when it fails.
class TAssignStep {
public:
  // view_ doubles as the sign that a step is open: without a view, or with recording off, it ends
  // up null and the destructor closes nothing.
  TAssignStep(CDrawingContainer* view, CGroup* selection) : view_(view) {
    if (view_ != nullptr && view_->RecordingOn()) view_->UndoBeginModify(selection, nullptr);
    else view_ = nullptr;
  }
  ~TAssignStep() {
    if (view_ == nullptr) return;
    // An exception that leaves a destructor ends the program, and this one also runs while a
    // failure of the assignment is on its way out.
    try {
      view_->UndoEndModify(false, true);
    } catch (const std::exception&) {
      // The assignment's own failure, when there is one, is the one reported.
    }
  }
  TAssignStep(const TAssignStep&) = delete;
  TAssignStep& operator=(const TAssignStep&) = delete;

private:
  CDrawingContainer* view_;
};

}  // namespace

void CMachineChoice::Build(CMachineDrawingPrim* line) {
  FLine = line;
  FNames.clear();
  std::vector<AnsiString> offered;
  FWorks.GetAvailableMachineNames(offered, line);
  for (const AnsiString& name : offered) {
    const int type = FWorks.MachineTypeByName(name);
    // A name without a type gives a null machine, which passes both tests below and stays listed.
    // The program level must be above FMinAccessLevel: a machine with 2 is left out at level 2 and
    // offered at level 3.
    CMachineTool* machine = type >= 0 ? FWorks.MachineToolByMTT(static_cast<std::uint8_t>(type)) : nullptr;
    // A machine the program's level does not let the user assign is never offered.
    if (machine != nullptr && machine->FMinAccessLevel >= GetProgramLevel()) continue;
    // Nor one that cannot make the line (the press brake a circle), unless the line has it
    // already: the list then shows where the line stands.
    auto* fabrication = dynamic_cast<CFabricationMachine*>(machine);
    if (fabrication != nullptr && line != nullptr && type != line->GetLineMachineTool() && !fabrication->AcceptsLine(line))
      continue;
    FNames.push_back(name);
  }
}

// Keeps the order and length of FNames, so a position in the shown list is a valid index for
// TypeAt.
std::vector<AnsiString> CMachineChoice::ListedNames() const {
  std::vector<AnsiString> listed;
  for (const AnsiString& name : FNames) listed.push_back(ListedMachineName(name));
  return listed;
}

std::uint8_t CMachineChoice::TypeAt(int index) const {
  if (index < 0 || index >= static_cast<int>(FNames.size())) return kNoMachineChosen;
  const AnsiString& name = FNames[static_cast<std::size_t>(index)];
  // The works object resolves the name first; a name it does not know is compared with the display
  // names of its machines, which is the form IndexOfType searches for.
  int type = FWorks.MachineTypeByName(name);
  if (type < 0)
    for (int i = 0; i < FWorks.MachineToolsCount() && type < 0; ++i)
      if (FWorks.MachineTools(i)->GetDisplayName() == name) type = FWorks.MachineTools(i)->GetMTT();
  return type < 0 ? kNoMachineChosen : static_cast<std::uint8_t>(type);
}

int CMachineChoice::IndexOfType(std::uint8_t type) const {
  CMachineTool* machine = FWorks.MachineToolByMTT(type);
  if (machine == nullptr) return -1;
  auto it = std::find(FNames.begin(), FNames.end(), machine->GetDisplayName());
  return it == FNames.end() ? -1 : static_cast<int>(it - FNames.begin());
}

// Finds the entry to preselect. When the line's own machine is not listed, the view restriction is
// tested before the program level, so only the first reason that applies is reported. The view
// reason goes with entry 0, the level reason with the comment machine, and -1 means no entry.
int CMachineChoice::InitialIndex(AnsiString& error) const {
  error.clear();
  if (FLine == nullptr) return -1;
  const std::uint8_t type = FLine->GetLineMachineTool();
  const int index = IndexOfType(type);
  if (index >= 0) return index;
  CMachineTool* machine = FWorks.MachineToolByMTT(type);
  auto* fabrication = dynamic_cast<CFabricationMachine*>(machine);
  if (fabrication != nullptr && !fabrication->FAllowedInAllViews) {
    error = kMachineNotForViewText;
    return FNames.empty() ? -1 : 0;
  }
  if (machine != nullptr && machine->FMinAccessLevel >= GetProgramLevel()) {
    error = kMachineNotForModeText;
    return IndexOfType(mtComment);
  }
  return -1;
}

// For a line in a group other than the selection, that group's Auxiliary flag decides and the
// line's own is not looked at; a line directly in the selection, or in no group, answers with its
// own flag.
bool IsGeneratedByOtherView(CMachineDrawingPrim* line, CGroup* selection) {
  if (line == nullptr) return false;
  auto* item = dynamic_cast<CDrawingPrim*>(line);
  auto* group = item != nullptr ? dynamic_cast<CGroup*>(item->GetGroup()) : nullptr;
  if (group != nullptr && group != selection) return group->Auxiliary;
  return line->Auxiliary;
}

bool IsMachineOfNewLines(std::uint8_t type) { return type != mtBending && type != mtTap; }

bool AssignMachineToSelection(CVellworks& works, CGroup* selection, std::uint8_t type) {
  ZASSERT_TEXT(selection != nullptr, "REGION_IS_GROUP( _DrawingPrim )");
  auto* machine = dynamic_cast<CFabricationMachine*>(works.MachineToolByMTT(type));
  // Nothing undefined is ever assigned.
  if (machine == nullptr || type == kNoMachineChosen) return false;
  THourglassScope hourglass;
  works.SetModified(true);

  // Collected before anything is converted, so the loops below do not depend on what the selection
  // holds meanwhile.
  std::vector<CMachineDrawingPrim*> items;
  for (int i = 0; i < selection->GetItemsCount(); ++i)
    if (auto* item = dynamic_cast<CMachineDrawingPrim*>(selection->GetItem(i))) items.push_back(item);
  if (items.empty()) return false;
  auto* view = dynamic_cast<CDrawingContainer*>(items.front()->GetParent());
  // Opened before the first conversion and closed on leaving the method, so text conversions and
  // machine changes are undone together.
  TAssignStep step(view, selection);

  std::vector<CAbstractText*> toStroke, toOutline;
  std::vector<CMachineDrawingPrim*> changes;
  for (CMachineDrawingPrim* item : items) {
    if (!machine->AcceptsLine(item)) continue;
    const std::uint8_t old = item->GetLineMachineTool();
    // Comment texts are stroke texts and machined ones outline texts, so only a change across that
    // border converts. An outline text going from mill to comment lands in toStroke, a CText going
    // from comment to mill in toOutline, and a CText staying a comment in changes.
    if (type == mtComment && old != mtComment && std::strcmp(item->ClassName(), "COutLineTTFText") == 0)
      toStroke.push_back(static_cast<CAbstractText*>(item));
    else if (type != mtComment && old == mtComment && dynamic_cast<CText*>(item) != nullptr)
      toOutline.push_back(static_cast<CAbstractText*>(item));
    else
      changes.push_back(item);
  }
  // The new text takes the old one's place in changes; a conversion that returns null drops that
  // text from the assignment.
  for (CAbstractText* text : toStroke)
    if (CText* made = ConvertTextToStrokeText(text)) changes.push_back(made);
  for (CAbstractText* text : toOutline)
    if (COutLineTTFText* made = ConvertTextToOutlineText(text)) changes.push_back(made);

  // Emptied once here and refilled in the loop, so that the view's ftmpGroup ends up with the
  // lines that received the machine.
  if (!changes.empty() && view != nullptr) view->ftmpGroup->Clear();
  CPart* part = works.GetJob() != nullptr ? works.GetJob()->GetPart() : nullptr;
  for (CMachineDrawingPrim* line : changes) {
    // A kind that assigns itself (the tapper puts a tapping circle around a hole) leaves the
    // line as it is.
    if (!machine->AssignToLine(line)) continue;
    // Read before the new type overwrites it, because the part may have to give up the old
    // machine. That test must follow the change: of two bend lines turned into mill lines, the
    // first still leaves a bend line drawn, and only the second lets the bender go.
    const std::uint8_t old = line->GetLineMachineTool();
    line->SetLineMachineTool(type);
    machine->ApplyLineParams(line);
    if (auto* lineView = dynamic_cast<CDrawingContainer*>(line->GetParent())) lineView->ftmpGroup->Insert(static_cast<CDrawingPrim*>(line));
    if (part != nullptr && old != type && !part->IsMachineTypeDrawn(old)) part->RemoveMachineByType(old);
  }
  // Done after the loop and whether or not a line changed its type, so a kind that assigns itself
  // is also added to the part.
  if (part != nullptr && !part->UsesMachineType(type)) part->AddMachine(machine, -1, true);
  // The press brake's folds and the tapper's holes go onto an outline another machine makes: the
  // lines drawn next keep the machine they had.
  if (IsMachineOfNewLines(type)) {
    if (GlobalPreferences != nullptr) GlobalPreferences->SetDefaultMachine(type);
    else works.SetCurrentMachineType(type);
  }
  return true;
}

void ShowMachineHelpTopic(CVellworks& works, const AnsiString& name) {
  struct TTopic {
    std::uint8_t Type;
    const char* Path;
  };
  static const TTopic kTopics[] = {
      {mtMill, "05 Machines/2 Fabrication/09 Mill 3-Axis CNC/01 Mill 3-Axis CNC"},
      {mtBending, "05 Machines/2 Fabrication/05 Bend"},
      {mtPunch, "05 Machines/2 Fabrication/11 Punch Fixed"},
      {mtExtrusion, "05 Machines/2 Fabrication/06 Extrude"},
      {mtFinisher, "05 Machines/3 Finishing/2 Finish"},
      {mtLaserCutter, "05 Machines/2 Fabrication/07 Laser Cut"},
      {mtVacMold, "05 Machines/2 Fabrication/13 Vacuum Mold"},
      {mtVacMoldDieCut, "05 Machines/2 Fabrication/14 Vacuum Mold Die Cutter"},
      {mtTap, "05 Machines/2 Fabrication/12 Tapping"},
      {mtCNCPunch, "05 Machines/2 Fabrication/10 Punch CNC"},
      {mtComment, "09 Miscellaneous/03 Comment lines"},
      {mtLathe, "05 Machines/2 Fabrication/08 Lathe"},
      {mtWaterJet, "05 Machines/2 Fabrication/15 Water Jet"},
      {mtWireEDM, "05 Machines/2 Fabrication/16 Wire EDM"},
      {mtInjectionMolding, "05 Machines/2 Fabrication/17 Injection Mold"},
  };
  for (const TTopic& topic : kTopics) {
    // The comparison uses the machine's GetName, not its display name. A name that matches no
    // entry is passed on below as the topic itself.
    CMachineTool* machine = works.MachineToolByMTT(topic.Type);
    if (machine != nullptr && machine->GetName() == name) {
      ShowHelpTopic("", topic.Path);
      return;
    }
  }
  ShowHelpTopic("", name);
}
