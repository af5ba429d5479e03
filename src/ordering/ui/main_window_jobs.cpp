/*
 * Carries out the main window's job commands, from choosing a line's machine to pricing the
 * design, mailing an order and updating the price file. Menu items and tool buttons are bound to
 * TMainWindowJobs; most go through its dispatcher, which calls back the bodies set in the
 * constructor, while ordering and updating are called directly. The bodies reach the design
 * through the IJobCommandWindow interface and open several dialogs through one shared set of
 * slots; a command that needs an empty dialog slot returns false, so the slots have to be filled
 * first. TMainWindowJobCommands joins window, commands and menus and registers the dispatcher for
 * its own lifetime.
 */
#include "ordering/ui/main_window_jobs.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <cstdio>
#include <exception>
#include <filesystem>

#include "app/features_manager.h"
#include "app/price_file_manager.h"
#include "app/shell_services.h"
#include "app/ui/main_form.h"
#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "editor/design_dimensions.h"
#include "editor/editor_control.h"
#include "foundation/dates.h"
#include "foundation/exceptions.h"
#include "foundation/message_dialog.h"
#include "foundation/preferences.h"
#include "foundation/registry_manager.h"
#include "foundation/system_helpers.h"
#include "foundation/cursor_stack.h"
#include "foundation/user_data.h"
#include "jobs/job.h"
#include "jobs/job_validator.h"
#include "jobs/part.h"
#include "jobs/ui/choose_machine_form.h"
#include "jobs/vellworks.h"
#include "millops/mill_operation_params.h"
#include "ordering/order_sending.h"
#include "ordering/payment.h"
#include "ordering/ui/ordering_form.h"

namespace {

// The one set of slots, built at the first call, so it can be filled from any start-up code
// whatever the order of initialisation.
TJobCommandSlots& Slots() {
  static TJobCommandSlots jobSlots;
  return jobSlots;
}

// Without a features manager the use goes unrecorded and the command carries on.
void RecordFeature(std::uint8_t id) {
  if (ZOVFeaturesManager != nullptr) ZOVFeaturesManager->AddLastOperation(id);
}

// Shows what an exception says unless it has told the user already.
void ShowFailure(const std::exception& e) {
  if (!IsSilentException(e)) ShowError(e.what());
}

// DecodeDate fills signed integers, while the chrono month and day take unsigned ones, hence the
// casts.
TCalendarDate CalendarDate(TDateTime date) {
  std::int32_t year = 0, month = 0, day = 0;
  DecodeDate(date, year, month, day);
  return TCalendarDate{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                       std::chrono::day(static_cast<unsigned>(day))};
}

}  // namespace

// Hands back the set that was in force, so that a caller can install its own for a while and put
// the old one back. The command bodies hold a reference to the shared set while their dialogs run,
// so it should not be exchanged in the middle of a command.
TJobCommandSlots SetJobCommandSlots(TJobCommandSlots jobSlots) {
  TJobCommandSlots previous = std::move(Slots());
  Slots() = std::move(jobSlots);
  return previous;
}

const TJobCommandSlots& GetJobCommandSlots() { return Slots(); }

// Month comes first, padded to two digits: plate.zov ordered on day 7 of month 3 gives "plate
// order 03-07-" followed by the year and ".zov". The stem drops just the last extension, so
// a.b.zov keeps "a.b". Two orders of the same design on one day get the same path.
AnsiString OrderCopyFileName(const AnsiString& folder, const AnsiString& designFile, TDateTime date) {
  std::int32_t year = 0, month = 0, day = 0;
  DecodeDate(date, year, month, day);
  char dated[32];
  std::snprintf(dated, sizeof dated, "%02d-%02d-%04d", month, day, year);
  const AnsiString bare = std::filesystem::path(designFile).stem().string();
  return (std::filesystem::path(folder) / (bare + " order " + dated + ".zov")).string();
}

// ---------------------------------------------------------------- the bodies

TMainWindowJobs::TMainWindowJobs(IJobCommandWindow& window, CVellworks& works)
    : Today([] { return ::Today(); }), FWindow(window), FWorks(works) {
  // The bodies capture this object's address, so it must stay where it is as long as the
  // dispatcher it owns can call them.
  TJobCommandBodies bodies;
  bodies.ChooseMachine = [this] { return ChooseMachine(); };
  bodies.ChooseMaterial = [this] { return ChooseMaterial(); };
  bodies.ShowJobSettings = [this](std::uint8_t page) { return ShowJobSettings(page); };
  bodies.ChoosePricingMode = [this] { return ChoosePricingMode(); };
  bodies.AnalyzeDesign = [this] { return AnalyzeDesign(); };
  bodies.PriceDesign = [this] { return PriceDesign(); };
  bodies.AddDimensions = [this] { return AddDimensions(); };
  // Reports success even when the shell offers no information window, unlike the commands that
  // depend on a job slot.
  bodies.ShowCoordinatorInfo = [] {
    if (ShellSlots().ShowPricingInfo) ShellSlots().ShowPricingInfo();
    return true;
  };
  FDispatcher = std::make_unique<CJobCommandDispatcher>(std::move(bodies));
  FDispatcher->Repaint = [this] { FWindow.Editor().ForcedInvalidate(); };
  // A replaceable member, so another chooser can stand in for the form. The form is built for each
  // call and gone when the choice is made.
  MachineChooser = [this](CGroup* selection) {
    TChooseMachineToolForm chooser(QApplication::activeWindow(), FWorks);
    return chooser.ChooseMachine(selection);
  };
}

TMainWindowJobs::~TMainWindowJobs() = default;

// The works must hold a job whenever a command runs. It is fetched anew at each call rather than
// kept, so a command sees the job that is current then.
CJob& TMainWindowJobs::Job() { return *FWorks.GetJob(); }

// Returns whether the chooser changed anything. The refusals before the undo step leave the design
// untouched; from UndoBeginModify on, each way out, the exception included, passes through
// UndoEndModify.
bool TMainWindowJobs::ChooseMachine() {
  if (!FWindow.IsMachineCommandEnabled()) return false;
  C2DEditor& editor = FWindow.Editor();
  CDrawingContainer* view = editor.GetCurrDrawingContainer();
  CGroup* selection = editor.GetSelectionGroup();
  // Tested before the selection, so that with an empty drawing the user is told to draw rather
  // than to select a line.
  if (view == nullptr || view->GetGraphObjCount() == 0) {
    ShowWarning(kDrawDesignText);
    return false;
  }
  if (selection == nullptr || selection->GetItemsCount() == 0) {
    ShowWarning(kSelectLineText);
    return false;
  }
  // The first selected item decides for the whole selection.
  if (selection->GetItem(0)->Auxiliary) {
    ShowWarning(kGeneratedLineText);
    return false;
  }
  view->UndoBeginModify(selection, nullptr);
  // Counted after the begin call and compared after the end call: a larger count means the choice
  // was recorded as an undoable edit. With 4 before and 5 after, a read-only design gets its
  // warning; with 4 and 4 nothing needs asking.
  const int undoCount = view->UndoList->GetCount();
  bool changed = false;
  try {
    // With no chooser set, this stays false and the step closes without a change.
    changed = MachineChooser && MachineChooser(selection);
  } catch (...) {
    // The undo step is closed before the exception goes on; left open, it would take in whatever
    // is edited next.
    view->UndoEndModify(false, true);
    throw;
  }
  if (changed) {
    FWindow.RefreshMachineLines();
    FWindow.RefreshViewItems();
  }
  view->UndoEndModify(false, true);
  if (editor.GetReadOnlySilent() && view->UndoList->GetCount() > undoCount) {
    if (editor.ShowReadOnlyWarningMessageWithChageStateCapability())
      editor.SetReadOnly(true);
    else
      editor.MakeUndo();
  }
  // Runs whether or not something changed, and checks the count again before item 0 is taken.
  if (selection->GetItemsCount() > 0) {
    FWindow.ReportSelectedObject(selection->GetItem(0));
    selection->UpdateBounds(false);
  }
  return changed;
}

// The works are marked modified just when the dialog reports a choice; cancelling leaves them as
// they were.
bool TMainWindowJobs::ChooseMaterial() {
  const TJobCommandSlots& jobSlots = Slots();
  if (!jobSlots.ChooseMaterial) return false;
  const bool chosen = jobSlots.ChooseMaterial(Job());
  if (chosen) {
    FWorks.SetModified(true);
    FWindow.RefreshViewItems();
  }
  return chosen;
}

// The page number goes to the dialog unchanged, and the dialog's own answer is returned.
bool TMainWindowJobs::ShowJobSettings(std::uint8_t page) {
  const TJobCommandSlots& jobSlots = Slots();
  return jobSlots.ShowJobSettings && jobSlots.ShowJobSettings(Job(), page);
}

// Results worked out under the former mode no longer hold, so the part is marked outdated before
// the menu's check mark follows the new mode.
bool TMainWindowJobs::ChoosePricingMode() {
  const TJobCommandSlots& jobSlots = Slots();
  if (!jobSlots.ChoosePricingMode || !jobSlots.ChoosePricingMode()) return false;
  Job().GetPart()->SetAllOutdated(true);
  FWindow.CheckPricingModeItem();
  return true;
}

// A job without a validator counts as not analyzed.
bool TMainWindowJobs::AnalyzeDesign() {
  CJobValidator* validator = GetJobValidator(Job());
  return validator != nullptr && validator->Analyze();
}

// The refusals come in order: no price file, the composer at work, a job whose status forbids
// pricing. Just the last explains itself here, with the status's reason. The window is not touched
// until these are passed.
bool TMainWindowJobs::PriceDesign() {
  if (!FDispatcher->AskPriceFile(kPriceFileForFeature)) return false;
  const TJobCommandSlots& jobSlots = Slots();
  // The composer prices the job for the parent program itself; a price asked meanwhile is
  // refused rather than the end of the program.
  if (jobSlots.FabInfoComposerRunning && jobSlots.FabInfoComposerRunning()) return false;
  CJob& job = Job();
  const TPriceNonCalcInfo status = job.GetPriceCalculationStatus();
  if (!status.Allowed) {
    ShowInformation(status.Reason);
    return false;
  }
  C2DEditor& editor = FWindow.Editor();
  // The price button is off while the price window is open, so it cannot start a second pricing. A
  // std::exception is caught below and turned into a false result, so that the rulers and the
  // button come back after a failure too.
  FWindow.SetPriceButtonEnabled(false);
  editor.ClearSelection();
  FWindow.SetRulersActive(false);
  bool result = false;
  try {
    result = jobSlots.ShowPriceWindow && jobSlots.ShowPriceWindow(job);
    job.GetPart()->GetProgress().Hide();
  } catch (const std::exception& e) {
    ShowFailure(e);
    result = false;
  }
  FWindow.SetRulersActive(true);
  FWindow.RefreshMachineLines();
  editor.ForcedInvalidate();
  FWindow.SetPriceButtonEnabled(true);
  return result;
}

// Runs as the dispatcher's body for the command; Dimension adds the notes after it.
bool TMainWindowJobs::AddDimensions() {
  const bool added = AddSimpleDimensions(FWindow.Editor());
  if (added) FWindow.RefreshMachineLines();
  return added;
}

// ---------------------------------------------------------------- the window's commands

void TMainWindowJobs::Dimension() {
  // A refused command (the lock kept, no price file) adds nothing at all.
  if (!FDispatcher->Run(kJobCommandAddDimensions, AnsiString())) return;
  C2DEditor& editor = FWindow.Editor();
  // The hourglass lives inside the try block, so it is already gone when the handler repaints and
  // passes the exception on.
  try {
    const THourglassScope hourglass;
    if (CCollectionDrawingContainer* design = editor.GetDesign()) {
      CDesignNotes notes(*design);
      notes.Add(&editor, true, true, true, false);
      notes.KeepAsComments();
    }
  } catch (...) {
    editor.ForcedInvalidate();
    throw;
  }
  FWindow.RefreshMachineLines();
  editor.ForcedInvalidate();
}

// The steps have many early returns; keeping them in a method of their own lets each of those
// returns still end in a hidden progress display and a repaint.
void TMainWindowJobs::PlaceOrder() {
  PlaceOrderSteps();
  Job().GetPart()->GetProgress().Hide();
  FWindow.Editor().ForcedInvalidate();
}

// True when the order was mailed and its copy saved. The design is saved first and the price file
// brought up to date before payment, validation and plan are checked, as the later steps build on
// the earlier ones. The feature is recorded at the start, so attempts that are broken off count as
// well.
bool TMainWindowJobs::PlaceOrderSteps() {
  RecordFeature(kPlaceOrderFeature);
  if (!FWindow.SaveDesign()) {
    ShowInformation(kSaveBeforeOrderText);
    return false;
  }
  if (!FDispatcher->AskPriceFile(kPriceFileForOrdering)) return false;
  // Without preferences the update is asked for, the same as with the option on.
  const bool updateFirst =
      GlobalPreferences == nullptr || GlobalPreferences->GetBoolOption(kDirectPriceFileUpdatingOption);
  // An answer of 1 stops the order, and a missing manager is treated the same way. With the option
  // off, the update window is not opened at all.
  if (updateFirst && (AppPriceFileManager == nullptr || AppPriceFileManager->RunUpdateDialog(AnsiString()) == 1)) {
    // The update window has said what went wrong, if anything did; that the order stopped there,
    // and how to order all the same, is said here.
    ShowInformation(kOrderNeedsPriceFileUpdateText);
    return false;
  }
  CJob& job = Job();
  CPaymentManager* payment = GetJobPaymentManager(job);
  if (payment == nullptr) {
    ShowError(kPaymentMissing);
    return false;
  }
  if (!CheckPaymentForOrdering(*payment, CalendarDate(Today()))) return false;
  const TJobCommandSlots& jobSlots = Slots();
  // Cleared before validation, so that the question below tells of a plan chooser shown since this
  // point. If validation has already shown it, the user is not asked for a plan twice.
  if (jobSlots.ClearPlanChooserShown) jobSlots.ClearPlanChooserShown();
  // A job that may not be priced skips this validation and can still be ordered.
  if (job.IsPriceCalculationAllowed() && !job.ValidateForPricing(true)) return false;
  // An unset PlanChooserShown slot counts as not shown, so a plan must then be chosen; refusing
  // one, or having no chooser, ends the order.
  if (!(jobSlots.PlanChooserShown && jobSlots.PlanChooserShown()))
    if (!jobSlots.ChooseManufacturingPlan || !jobSlots.ChooseManufacturingPlan(job, true)) return false;

  const AnsiString designFile = FWindow.DesignFileName();
  FWindow.SetRulersActive(false);
  try {
    // Declared outside the inner block so that it outlives the wizard, which is destroyed before
    // the rulers return and the copy is saved.
    TPlaceOrderResult result;
    {
      TOrderingForm wizard(job, QApplication::activeWindow());
      // Lets a caller reach the wizard after it is built and before it runs.
      if (OnWizard) OnWizard(wizard);
      result = wizard.PlaceOrder(designFile);
    }
    FWindow.SetRulersActive(true);
    // Any code other than pocMailed means no copy is written, though the rulers are already back.
    if (result.Code != pocMailed) return false;
    // The copy of what was ordered, beside the user's other data; the design keeps its name,
    // caption and modified state.
    if (jobSlots.SetOrderingInProgress) jobSlots.SetOrderingInProgress(job, true);
    const AnsiString copy = OrderCopyFileName(UserDataSubfolder(kOrdersFolderName), designFile, Today());
    const bool saved = FWindow.SaveDesignTo(true, copy);
    if (jobSlots.SetOrderingInProgress) jobSlots.SetOrderingInProgress(job, false);
    // Can be false although the order was mailed, when just the copy could not be saved.
    return saved;
  } catch (const std::exception& e) {
    // The exception may come from the wizard or from saving the copy, so both the rulers and the
    // in-progress mark are reset without asking how far things got.
    FWindow.SetRulersActive(true);
    if (jobSlots.SetOrderingInProgress) jobSlots.SetOrderingInProgress(job, false);
    // The order may or may not have gone: the user is told what failed.
    ShowFailure(e);
    return false;
  }
}

// The update is recorded and run only when the question about saving the design was not cancelled;
// the repaint follows in either case.
void TMainWindowJobs::UpdatePriceFile() {
  if (FWindow.QuerySaveDesign()) {
    RecordFeature(kUpdatePriceFileFeature);
    // A missing manager gives 1, which leads to no restart.
    const int answer = AppPriceFileManager != nullptr ? AppPriceFileManager->RunUpdateDialog(AnsiString()) : 1;
    if (answer == 2) {
      // The program starts again on the new price file; the user has already said what becomes
      // of the design, so the end asks no more. Otherwise a design kept unsaved stays modified.
      if (CCollectionDrawingContainer* design = FWindow.Editor().GetDesign()) design->SetUnmodified();
      FWorks.SetModified(false);
      TerminateAndRestart();
    }
  }
  FWindow.Editor().ForcedInvalidate();
}

// ---------------------------------------------------------------- the main window

C2DEditor& TMainFormJobWindow::Editor() { return FForm.Editor(); }

// A window without the menu item counts as enabled, so a missing item does not block the command.
bool TMainFormJobWindow::IsMachineCommandEnabled() {
  QAction* item = FForm.FindAction("LineMachineMI");
  return item == nullptr || item->isEnabled();
}

void TMainFormJobWindow::RefreshMachineLines() {
  FForm.RefreshMachineOverlays();
  FForm.Editor().ForcedInvalidate();
}

void TMainFormJobWindow::RefreshViewItems() { FForm.UpdateViewItemCounts(); }

// The object itself is not used: the editor's selection handler is called and finds the selection
// through the editor.
void TMainFormJobWindow::ReportSelectedObject(CDrawingPrim*) {
  C2DEditor& editor = FForm.Editor();
  if (editor.OnSelectionModification) editor.OnSelectionModification(&editor, false);
}

void TMainFormJobWindow::SetRulersActive(bool active) { FForm.SetRulersActive(active); }

void TMainFormJobWindow::CheckPricingModeItem() { FForm.ShowPricingModeCheck(); }

// Looks up the button that InstallJobCommandControls names; a window without it is left alone.
void TMainFormJobWindow::SetPriceButtonEnabled(bool enabled) {
  if (QAction* button = FForm.FindAction("AnalyzeAndPriceBtn")) button->setEnabled(enabled);
}

AnsiString TMainFormJobWindow::DesignFileName() { return FForm.DesignFileName(); }
bool TMainFormJobWindow::SaveDesign() { return FForm.SaveDesign(); }
bool TMainFormJobWindow::SaveDesignTo(bool autosave, const AnsiString& path) {
  return FForm.SaveDesignTo(autosave, path);
}
bool TMainFormJobWindow::QuerySaveDesign() { return FForm.QuerySaveDesign(); }

namespace {

// The window's item of the name (or of the other name it may have there), whose own stand-in
// command gives way to the job command, or a new one at the end of the menu; with its key's text
// after the caption.
QAction* FindOrAddItem(TMainForm& form, QMenu* menu, const char* name, const char* otherName, const QString& caption) {
  QAction* item = form.FindAction(name);
  if (item == nullptr && otherName != nullptr) item = form.FindAction(otherName);
  // Drops every receiver of the signal, so that one click does not run both the former command and
  // the one bound next.
  if (item != nullptr) QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
  const bool made = item == nullptr;
  if (made) {
    item = menu->addAction(caption);
    item->setObjectName(name);
  }
  // Qt shows what follows a tab in a menu text as the shortcut column, so a found item that
  // already has a tab is left as it is. The table is searched by the main name even when the item
  // was found under its other one: one found as Material1 gets the text listed for
  // Selectmaterial1.
  if (made || !item->text().contains('\t'))
    for (std::size_t i = 0; i < kMenuShortcutTextCount; ++i)
      if (QString(kMenuShortcutTexts[i].Item) == name) item->setText(item->text() + kMenuShortcutTexts[i].Text);
  return item;
}

// An existing menu stays where it is. A new one belongs to the menu bar and goes before the named
// menu, or to the end when that is missing.
QMenu* FindOrAddMenu(TMainForm& form, const char* name, const QString& caption, const char* before) {
  if (QMenu* menu = form.FindMenu(name)) return menu;
  auto* menu = new QMenu(caption, form.menuBar());
  menu->setObjectName(name);
  QMenu* next = before != nullptr ? form.FindMenu(before) : nullptr;
  if (next != nullptr)
    form.menuBar()->insertMenu(next->menuAction(), menu);
  else
    form.menuBar()->addMenu(menu);
  return menu;
}

// Analyze and Price: the operations panel releases its zone and toolpath first, the
// line-parameters dock shows the new plan afterwards.
void RunPlanningCommand(TMainWindowJobs& jobs, TMainForm& form, std::uint8_t code) {
  ReleaseMillOperationsDisplay(nullptr);
  // The result is not looked at: the dock is refreshed after a refused or failed run too, since
  // its display was released beforehand.
  jobs.Run(code);
  form.RefreshLineParameters(true);
}

// The action's checked flag is dropped and the callable is copied into the connection. With the
// form as context, the connection ends when the form is destroyed.
void Bind(QAction* item, QObject* context, std::function<void()> run) {
  QObject::connect(item, &QAction::triggered, context, [run] { run(); });
}

}  // namespace

void InstallJobCommandControls(TMainForm& form, TMainWindowJobs& jobs) {
  // The order of these calls sets the order on the bar: Job goes before Help, Tools before Job,
  // Order before Help. When the three are new, that reads Tools, Job, Order, Help.
  QMenu* job = FindOrAddMenu(form, "JobMenu", "&Job", "HelpMenu");
  QMenu* line = form.FindMenu("LineMenu");
  QMenu* tools = FindOrAddMenu(form, "ToolsMenu", "&Tools", "JobMenu");
  QMenu* order = FindOrAddMenu(form, "OrderMenu", "&Order", "HelpMenu");
  // The bound commands keep this raw pointer and a reference to the form, so both must live as
  // long as an item can be triggered.
  TMainWindowJobs* j = &jobs;
  struct TItem {
    QMenu* Menu;
    const char* Name;
    const char* OtherName;
    const char* Caption;
    QKeySequence Key;
    std::function<void()> Run;
  };
  // The names mislead here: Analyze1 analyzes, while AnalyzeMI prices. Menu and caption matter
  // just for items that have to be made, and the machine item falls back to the Job menu when
  // there is no Line menu.
  const TItem items[] = {
      {line != nullptr ? line : job, "LineMachineMI", nullptr, "&Machine...", QKeySequence(Qt::Key_F5),
       [j] { j->Run(kJobCommandChooseMachine); }},
      {job, "Selectmaterial1", "Material1", "&Material...", QKeySequence(Qt::CTRL | Qt::Key_M),
       [j] { j->Run(kJobCommandChooseMaterial); }},
      {job, "Settings1", nullptr, "&Settings...", QKeySequence(Qt::CTRL | Qt::Key_J),
       [j] { j->Run(kJobCommandLastSettingsPage); }},
      // Both plan the lines' operations anew: the line-parameters dock lets the plan shown go
      // (its toolpath out of the design before the design is copied for planning) and shows
      // the new plan.
      {job, "Analyze1", nullptr, "&Analyze", QKeySequence(Qt::Key_F8),
       [j, &form] { RunPlanningCommand(*j, form, kJobCommandAnalyze); }},
      {job, "AnalyzeMI", nullptr, "&Price", QKeySequence(Qt::Key_F9),
       [j, &form] { RunPlanningCommand(*j, form, kJobCommandPrice); }},
      {tools, "AddDimesionMenuItem", nullptr, "Dimension", QKeySequence(), [j] { j->Dimension(); }},
      {order, "OrderMI", nullptr, "&Place Order...", QKeySequence(), [j] { j->PlaceOrder(); }},
      {order, "UpdatePricingFileItem", nullptr, "&Update Price File", QKeySequence(), [j] { j->UpdatePriceFile(); }},
  };
  for (const TItem& item : items) {
    QAction* action = FindOrAddItem(form, item.Menu, item.Name, item.OtherName, item.Caption);
    // An empty key leaves an existing item's shortcut as it was.
    if (!item.Key.isEmpty()) {
      // The window's keys, wherever the focus is inside it.
      action->setShortcut(item.Key);
      action->setShortcutContext(Qt::WindowShortcut);
    }
    Bind(action, &form, item.Run);
  }
  // Dimensioning is the maker's tool: hidden unless the settings say whether it shows.
  if (QAction* dimension = form.FindAction("AddDimesionMenuItem"))
    dimension->setVisible(CRegistryManager(kAppSettingsKey, true).ReadBoolDef(kDimensioningVisibleSetting, false));
  // The coordinators' information item (the pricing information window) heads their menu; the
  // line popup's machine item, where the window has one, chooses the machine.
  if (QMenu* coor = form.FindMenu("CoordMenuItem")) {
    QAction* info = form.FindAction("PricingInfoItem");
    if (info == nullptr) {
      info = new QAction("Info...", coor);
      info->setObjectName("PricingInfoItem");
      // Inserting before a null action appends, which covers an empty menu.
      coor->insertAction(coor->actions().isEmpty() ? nullptr : coor->actions().first(), info);
    }
    QObject::disconnect(info, &QAction::triggered, nullptr, nullptr);
    Bind(info, &form, [j] { j->Run(kJobCommandCoordinatorInfo); });
  }
  if (QAction* lineInfo = form.FindAction("LineInfoItem")) {
    QObject::disconnect(lineInfo, &QAction::triggered, nullptr, nullptr);
    Bind(lineInfo, &form, [j] { j->Run(kJobCommandChooseMachine); });
  }
  // The tool buttons run the same commands as their menu items.
  QToolBar* bar = form.findChild<QToolBar*>("AdvancedToolBar");
  if (bar == nullptr) {
    bar = form.addToolBar("Advanced");
    bar->setObjectName("AdvancedToolBar");
  }
  const struct {
    const char* Name;
    const char* Caption;
    const char* Hint;
    std::uint8_t Code;
  } buttons[] = {
      {"MachineLineBtn", "Machine", "Line machine (F5)", kJobCommandChooseMachine},
      {"AnalyzeAndPriceBtn", "Price", "Price (F9)", kJobCommandPrice},
  };
  // A button that is already there keeps its caption and hint and just gets the command bound.
  for (const auto& b : buttons) {
    QAction* button = form.FindAction(b.Name);
    if (button == nullptr) {
      button = bar->addAction(b.Caption);
      button->setObjectName(b.Name);
      button->setStatusTip(b.Hint);
    }
    // Copied by value because the table of buttons is local and gone by the time a button is
    // clicked.
    const std::uint8_t code = b.Code;
    Bind(button, &form, [j, code, &form] {
      if (code == kJobCommandPrice) RunPlanningCommand(*j, form, code);
      else j->Run(code);
    });
  }
}

// FJobs works through a reference to FWindow, so FWindow has to be initialised first and destroyed
// last.
TMainWindowJobCommands::TMainWindowJobCommands(TMainForm& form, CVellworks& works)
    : FWindow(form), FJobs(FWindow, works) {
  // The former dispatcher is kept for the destructor to put back.
  FPrevious = SetJobCommandDispatcher(&FJobs.Dispatcher());
  InstallJobCommandControls(form, FJobs);
}

// Puts back whatever was registered before, so objects of this type that overlap must be destroyed
// in the reverse order of their making.
TMainWindowJobCommands::~TMainWindowJobCommands() { SetJobCommandDispatcher(FPrevious); }
