// The program entry's work: the services every subsystem installs, the splash, the main window
// with its slots filled by what this build has, and the message loop.
#include "program_start.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/info_rich_text.h"
#include "app/crash_note.h"
#include "app/features_manager.h"
#include "app/feature_services.h"
#include "app/run_manager.h"
#include "app/ui/help_viewer.h"
#include "app/price_file_manager.h"
#include "app/shell_services.h"
#include "app/shell_dialogs.h"
#include "app/settings_set_aside.h"
#include "app/ui/staff_commands.h"
#include "app/ui/main_form.h"
#include "app/ui/shell_dialogs_ui.h"
#include "app/ui/tessaline_application.h"
#include "app/ui/design_preview_renderer.h"
#include "app/ui/editor_preview_renderer.h"
#include "app/ui/splash_form.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/outline_font.h"
#include "drawing/ui/qt_clipboard.h"
#include "drawing/ui/qt_view_timer.h"
#include "editor/editor_control.h"
#include "editor/old_drawing_converter.h"
#include "editor/opengl_failure.h"
#include "editor/primitives_converter.h"
#include "editor/ui/editor_panel.h"
#include "editor/ui/editor_ui.h"
#include "exchange/dxf_import.h"
#include "forming/forming_kinds.h"
#include "forming/vacuum_mold.h"
#include "forming/injection_mold_expert.h"
#include "part3d/bend_collision.h"
#include "part3d/bend_model.h"
#include "part3d/part_solid_builder.h"
#include "exchange/ui/export_commands.h"
#include "forming/tap.h"
#include "forming/ui/tap_controls_form.h"
#include "forming/ui/bender_controls_form.h"
#include "forming/ui/extrusion_controls_form.h"
#include "forming/ui/vac_mold_controls_form.h"
#include "forming/ui/injection_mold_controls_form.h"
#include "exchange/ui/import_dialogs.h"
#include "experts/expert_services.h"
#include "foundation/app_info.h"
#include "foundation/crypt_ini.h"
#include "foundation/exceptions.h"
#include "foundation/heap_settings.h"
#include "foundation/internal_error.h"
#include "foundation/material_tables.h"
#include "foundation/message_dialog.h"
#include "foundation/parent_program.h"
#include "foundation/preferences.h"
#include "foundation/registry_manager.h"
#include "foundation/system_helpers.h"
#include "foundation/user_data.h"
#include "foundation/machine_colors.h"
#include "foundation/ui/foundation_ui.h"
#include "foundation/ui/program_locale.h"
#include "jobs/decorativeness_manager.h"
#include "jobs/design_blocks.h"
#include "jobs/fabricators_manager.h"
#include "jobs/job.h"
#include "jobs/job_calculator.h"
#include "jobs/job_info.h"
#include "jobs/job_plans.h"
#include "jobs/part_shipping.h"
#include "jobs/job_validator.h"
#include "jobs/job_slots.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/part.h"
#include "jobs/plan_run.h"
#include "jobs/ui/choose_mfg_plan_form.h"
#include "jobs/ui/choose_pricing_mode_form.h"
#include "jobs/ui/feature_handlers.h"
#include "jobs/ui/info_form.h"
#include "jobs/ui/price_form.h"
#include "jobs/ui/pricing_info_form.h"
#include "jobs/ui/validation_windows.h"
#include "jobs/vellworks.h"
#include "jobs/works_editor.h"
#include "wizards/batch_modes.h"
#include "jobs/ui/choose_part_material_form.h"
#include "jobs/ui/decorative_group_box.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_companions.h"
#include "machines/costing_texts.h"
#include "machines/cut_order_steps.h"
#include "machines/machine_constants.h"
#include "machines/pseudo_machines.h"
#include "machines/ui/machines_ui.h"
#include "mill/lathe.h"
#include "mill/ui/mill_controls_form.h"
#include "millops/ui/mill_operations_panel_form.h"
#include "mill/cut_tool_library.h"
#include "millops/region_hooks.h"
#include "machines/machine_types.h"
#include "mill/mill_kinds.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "toolpaths/operation_sequence.h"
#include "toolpaths/mill_simulator.h"
#include "toolpaths/ui/mill_simulator_form.h"
#include "toolpaths/operation_sequencer.h"
#include "toolpaths/zone_builders.h"
#include "toolpaths/zone_measure.h"
#include "mill/milling_expert.h"
#include "model3d/design_copy.h"
#include "part3d/profile_regions.h"
#include "part3d/ui/render_viewer_form.h"
#include "part3d/software_opengl.h"
#include "part3d/ui/opengl_error_form.h"
#include "part3d/ui/opengl_self_test.h"
#include "part3d/view_projection.h"
#include "sheet/sheet_kinds.h"
#include "sheet/ui/sheet_machines_ui.h"
#include "ordering/order_file.h"
#include "ordering/order_job_facts.h"
#include "ordering/parent_link.h"
#include "ordering/payment.h"
#include "ordering/program_update.h"
#include "ordering/order_sending.h"
#include "ordering/ui/job_settings_dlg.h"
#include "ordering/ui/order_design_source.h"
#include "ordering/ui/ordering_form.h"
#include "ordering/ui/main_window_jobs.h"
#include "ordering/ui/save_to_pzovo_form.h"
#include "ordering/ui/update_price_file_form.h"
#include "pricing/machine_constants_manager.h"
#include "pricing/named_constants.h"
#include "pricing/pickup_time.h"
#include "pricing/pricing_log.h"
#include "pricing/pricing_modes.h"
#include "regions/updated_region.h"
#include "wizards/ui/folding_box_form.h"
#include "wizards/ui/gears_settings_form.h"

namespace {

// The plan chooser was shown (during a price run): Place Order clears it before it validates the
// job and shows the chooser itself only when the validation did not.
bool PlanChooserShown = false;

// What is read from the price file once the main window's price-file manager has opened it: the
// general constants (also the foundation's real constants), the material tables, the tap drills
// of the cutting tools, every machine's constants on the same store and the fabricators with
// their machines (house prices need the rupee rates of the general constants). Without a valid
// price file the constants take their defaults and there are no tables and no fabricators; a
// damaged table is reported and the program goes on as without a valid price file.
void LoadPriceData(CPriceFileManager& priceFile) {
  TCryptIniFile* store = priceFile.GetValidStore();
  CreateGeneralConstants(store);
  SetRealConstantSource(GeneralRealConst);
  if (store != nullptr) CreateMaterialTables(*store);
  // Threaded holes are drilled for the taps of the price file's cutting tools (without them, at
  // 0.85 of the thread's diameter).
  if (store != nullptr) {
    try {
      SetTapDrillLookup(MakeTapDrillLookup(std::make_shared<CCutToolLibrary>(*store)));
    } catch (const EDataInvalid& e) {
      ShowError(e.Message());
    }
  }
  SetMachineConstantsFactory(MakeMachineConstants);
  try {
    CreateFabricatorsManager(store);
  } catch (const EDataInvalid& e) {
    ShowError(e.Message());
    CreateFabricatorsManager(nullptr);
  }
}

void FreePriceData() {
  FreeFabricatorsManager();
  FreeMaterialTables();
  SetTapDrillLookup(nullptr);
  SetMachineConstantsFactory(nullptr);
  SetRealConstantSource(nullptr);
  FreeGeneralConstants();
}

// The part handling times, read from the handling tables now, before any price run asks.
// Damaged tables are reported; the first question reads them again.
void CreatePickupTimes() {
  try {
    CreateAppPickupTimeInterpolator();
  } catch (const Exception& e) {
    ShowError(e.Message());
  }
}

// The file name of the design the main window shows; empty without a window.
AnsiString OpenDesignFileName() { return MainForm != nullptr ? MainForm->DesignFileName() : AnsiString(); }

// The works object (the job, the part and a machine of every registered kind) on the main
// window's editor, with the hooks through which the drawing model, the preferences and the
// internal-error path reach it. The program offers what a running window offers while it lives.
class TShellVellworks : public IShellWorks {
public:
  explicit TShellVellworks(C2DEditor& editor)
      : FEditorWorks(editor), FOrderDesign([] {
          const AnsiString name = OpenDesignFileName();
          return name != kUntitledDesignName ? name : AnsiString();
        }) {
    // The part measures its pieces for the job's bulk packing.
    TJobSlots jobSlots = GetJobSlots();
    jobSlots.Pieces = MakePartPieces;
    SetJobSlots(std::move(jobSlots));
    // The job validates itself with the job-level and machine experts; the experts examine the
    // works object's job, and the ordering form asks its checks of them.
    InstallJobValidatorSlot();
    // Design files carry the part and job blocks after the drawing section; the job keeps the
    // customer's payment, with the card remembered from the last run.
    InstallDesignFileBlocks();
    // The job keeps its manufacturing plans; the chosen one travels in the design file.
    InstallJobPlansSlot();
    // The plans' hints read the part's pieces as they travel.
    InstallPlanHintSources();
    InstallJobPaymentSlot();
    // The job prices its selected plan, the plans their fabricators and orders.
    InstallOrderPricing();
    TOrderPricingServices pricing = GetOrderPricingServices();
    pricing.DesignFileName = OpenDesignFileName;
    // The customer picks a price/time combination in "Choose price/time combination".
    pricing.ChooseManufacturingPlan = [](CJob& job, bool show, bool autoChoose) {
      if (show) PlanChooserShown = true;
      return ChooseManufacturingPlan(job, show, autoChoose);
    };
    SetOrderPricingServices(std::move(pricing));
    // The job's plans are calculated before it is priced; the job's texts learn the parent
    // program's fabricator-information runs.
    InstallPlanCalculation();
    TCryptIniFile* store = AppPriceFileManager != nullptr ? AppPriceFileManager->GetValidStore() : nullptr;
    // The decorative options of the price file, which the job's block and the General page use.
    InstallDecorativeItemsSlot(store);
    try {
      CreateVellworks(&FEditorWorks, store, AppFabricatorsManager);
    } catch (const EDataInvalid& e) {
      // Shipping tables that cannot be read: on without the price file's data.
      ShowError(e.Message());
      InstallDecorativeItemsSlot(nullptr);
      CreateVellworks(&FEditorWorks, nullptr, AppFabricatorsManager);
    }
    InstallJobValidation(*Vellworks);
    // An analysis lists its warnings and the coordinator's validation log shows in windows.
    InstallValidationWindows();
    // The Price window lists the job's plans and opens the incompatible machines and notices.
    InstallPriceWindowServices();
    // The parent program gets its pricing details file with the fabricator information.
    TJobInfoServices info = GetJobInfoServices();
    info.SaveOrderPricingDetails = [](CJob& job) {
      SaveOrderPricingDetailsForPzovo(job, OpenDesignFileName());
    };
    SetJobInfoServices(std::move(info));
    SetProgramLevel(2);
    // A design of an older version is updated once it has been read in full.
    C2DEditor* shown = &editor;
    SetOldDesignConverter([shown](CCollectionDrawingContainer& design) { COldDrawingConverter update(&design, shown); });
    // After an internal error the open design may be saved where it came from.
    SetDesignSaveHook([] { return MainForm != nullptr && MainForm->SaveDesign(); });
    // Orders and reports carry a copy of the design and its picture.
    SetOrderDesignSource(&FOrderDesign);
    // The order file's job keys read the part's facts and the job overview.
    InstallOrderJobFacts();
  }
  ~TShellVellworks() override {
    RemoveOrderJobFacts();
    SetOrderDesignSource(nullptr);
    SetDesignSaveHook(nullptr);
    SetOldDesignConverter(nullptr);
    SetProgramLevel(1);
    RemovePriceWindowServices();
    SetJobInfoServices(TJobInfoServices());
    RemoveValidationWindows();
    RemoveJobValidation();
    FreeVellworks();
    RemoveJobValidatorSlot();
    RemoveDesignFileBlocks();
    RemovePlanHintSources();
    RemoveJobPlansSlot();
    RemoveJobPaymentSlot();
    RemoveDecorativeItemsSlot();
    SetOrderPricingServices({});
    RemovePlanCalculation();
    RemoveOrderPricing();
  }
  bool IsModified() override { return Vellworks->IsModified(); }
  void SetModified(bool modified) override { Vellworks->SetModified(modified); }
  bool LoadDesign(const AnsiString& fileName) override {
    if (!Vellworks->LoadDesign(fileName)) return false;
    // The file keeps the lines, not how their machines draw them.
    for (std::uint8_t view = 0; view < 6; ++view) RefreshMachineOverlays(view);
    return true;
  }
  bool SaveDesign(const AnsiString& fileName) override { return Vellworks->SaveDesign(fileName); }
  void NewDesign() override {
    Vellworks->GetJob()->Reset();
    FEditorWorks.ClearDesign();
    Vellworks->SetModified(false);
  }
  void RefreshProcesses() override {}
  void AssignMachineColors(const CMachineColorsManager& colors) override {
    if (CMachineColorsManager* table = Vellworks->GetMachineColors()) table->Assign(colors);
  }
  void UpdateMachineControlsForms() override { Vellworks->UpdateMachineControlsForms(); }

  void SelectionStatus(std::uint8_t machineType, CGroup* selection, AnsiString& name,
                       AnsiString& description) override {
    name.clear();
    description.clear();
    CMachineTool* machine = Vellworks->MachineToolByMTT(machineType);
    if (machine == nullptr) return;
    if (auto* fabrication = dynamic_cast<CFabricationMachine*>(machine)) {
      struct TPanels : IStatusPanels {
        AnsiString* Texts[2];
        void SetPanelText(int panel, const AnsiString& text) override {
          if (panel == 0 || panel == 1) *Texts[panel] = text;
        }
      } panels;
      panels.Texts[0] = &name;
      panels.Texts[1] = &description;
      fabrication->ShowStatus(panels, selection);
      return;
    }
    // Comment and export lines are no fabrication: their machine names them and describes the
    // first line.
    name = machine->GetName();
    if (selection != nullptr && selection->GetItemsCount() > 0)
      description = machine->GetLineDescription(selection->GetItem(0));
  }
  bool UpdateUsedMachines() override { return Part() != nullptr && Part()->UpdateUsedMachines(); }
  bool RemoveUnusedMachines() override { return Part() != nullptr && Part()->RemoveUnusedMachines(); }
  bool UsesMachineType(std::uint8_t code) override { return Part() != nullptr && Part()->UsesMachineType(code); }
  bool HasMachineWithFlagCleared() override { return Part() != nullptr && Part()->HasMachineWithFlagCleared(); }
  bool IsValidationOutdated() override { return Part() == nullptr || Part()->IsValidationOutdated(); }
  bool IsPriceOutdated() override { return Part() == nullptr || Part()->IsPriceOutdated(); }
  void SetValidationOutdated(bool outdated) override {
    if (Part() != nullptr) Part()->SetValidationOutdated(outdated);
  }
  void SetPriceOutdated(bool outdated) override {
    if (Part() != nullptr) Part()->SetPriceOutdated(outdated);
  }
  void SetAllOutdated(bool outdated) override {
    if (Part() != nullptr) Part()->SetAllOutdated(outdated);
  }
  CMachineParams* CreateDefaultLineParams(std::uint8_t code) override {
    CMachineTool* machine = Vellworks->MachineToolByMTT(code);
    return machine != nullptr ? machine->CreateDefaultLineParams() : nullptr;
  }
  // Each machine gives its lines of the view their look (colour, dashes); the comment lines
  // are no machine of the part but are drawn as their machine says too.
  void RefreshMachineOverlays(std::uint8_t view) override {
    CPart* part = Part();
    CCollectionDrawingContainer* design = part != nullptr ? part->GetDesign() : nullptr;
    auto* container = design != nullptr ? dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(view)) : nullptr;
    if (container == nullptr) return;
    for (int i = 0; i < part->GetMachinesCount(); ++i)
      if (auto* machine = dynamic_cast<CFabricationMachine*>(part->GetMachine(i))) machine->ApplyLineStyles(container);
    if (container->HasLinesOfMachine(mtComment))
      if (auto* comment = dynamic_cast<CFabricationMachine*>(Vellworks->MachineToolByMTT(mtComment)))
        comment->ApplyLineStyles(container);
  }

private:
  static CPart* Part() { return Vellworks != nullptr && Vellworks->GetJob() != nullptr ? Vellworks->GetJob()->GetPart() : nullptr; }

  CEditorWorks FEditorWorks;
  CWorksOrderDesignSource FOrderDesign;
};

// The cut-order window's marker is the main window's sequence marker.
class TMainWindowSequenceMarker : public ISequenceMarker {
public:
  explicit TMainWindowSequenceMarker(TMainForm& window) : FWindow(window) {}
  void ShowSequenceMarker(double x, double y) override { FWindow.ShowSequenceMarker(T2DPoint{x, y}); }
  void HideSequenceMarker() override { FWindow.HideSequenceMarker(); }

private:
  TMainForm& FWindow;
};

// The slots this build fills; the others stay empty until their subsystems come.
// The ordering wizard sends the window's error and troubleshooting reports for the job.
class TWizardErrorReporter : public IErrorReporter {
public:
  explicit TWizardErrorReporter(CJob& job) : FJob(job) {}
  void SendErrorReport(const AnsiString& subject, const AnsiString& text) override {
    TOrderingForm wizard(FJob);
    wizard.SetupInternalErrorReport(subject, text);
  }
  void RunTroubleshooting(const AnsiString& designFile) override {
    TOrderingForm wizard(FJob);
    wizard.FDesignFile = designFile;
    wizard.SendTroubleshooting();
  }

private:
  CJob& FJob;
};

// The new program version, fetched into the user's folder and started when its signature
// verifies; failures are shown.
void DownloadNewVersion() {
  if (GetProgramUpdateDownloader() == nullptr)
    SetProgramUpdateDownloader(std::make_unique<CSignedProgramUpdateDownloader>(
        UserDataFolder(), GetProgramUpdateUrl(), GetProgramUpdateKeyFile()));
  IProgramUpdateDownloader* downloader = GetProgramUpdateDownloader();
  if (!downloader->DownloadAndRun()) ShowError(downloader->ErrorText);
}

// View | 3D Preview in the features' table.
constexpr std::uint8_t kPreview3DFeature = 26;

// The screenshot of the staff's Ctrl+L lives as long as the process.
AnsiString ScreenshotToRemove;
void RemoveScreenshot() {
  if (!ScreenshotToRemove.empty()) std::remove(ScreenshotToRemove.c_str());
}

TShellSlots ProgramShellSlots() {
  TShellSlots shell;
  // The command line: the parent program's verbs and options, the design to open.
  // The verbs without a shown window run once the hidden main window stands.
  shell.RunManager = []() -> std::unique_ptr<IRunManager> {
    auto manager = std::make_unique<CRunManager>();
    manager->DeferBatch = true;
    return manager;
  };
  // The OpenGL self-test before the splash, until the user has completed it once; its editor
  // takes the toolkit's colours.
  shell.OpenGLSelfTest = [] {
    InstallEditorUi();
    return RunOpenGLSelfTest(nullptr);
  };
  // Help pages in the user's browser, from the help folder of the program's data.
  shell.HelpManager = []() -> std::unique_ptr<IHelpManager> { return MakeDesktopHelpManager(); };
  shell.ErrorReporter = []() -> std::unique_ptr<IErrorReporter> {
    if (Vellworks == nullptr || Vellworks->GetJob() == nullptr) return nullptr;
    return std::make_unique<TWizardErrorReporter>(*Vellworks->GetJob());
  };
  // Job | Settings and the job commands 49 to 53.
  shell.JobSettings = [](std::int8_t page) { return ShowJobSettings(page); };
  shell.LoadPriceData = LoadPriceData;
  shell.FreePriceData = FreePriceData;
  shell.WorksObject = [](C2DEditor& editor) -> std::unique_ptr<IShellWorks> {
    return std::make_unique<TShellVellworks>(editor);
  };
  shell.CreatePickupTimes = CreatePickupTimes;
  // File | Import: DXF drawings, read into a scratch view before the new design is made.
  shell.ChooseImportFile = [](AnsiString& name) { return ChooseDxfImportFile(MainForm, name); };
  shell.ImportDrawing = ImportDxfDrawing;
  // File | Export and the in-house menu's Mill 2D, DiridOZA, Sequence and Clear Export.
  InstallExportCommands(shell);
  // The main window marks the holes that have a tapping circle around them.
  shell.IsTappedHole = IsTappedHoleCircle;
  // A view switched to shows the walls of the neighbouring views' mill regions.
  shell.ProjectOtherViews = [](CCollectionDrawingContainer& design, std::uint8_t view) {
    ProjectOtherViewsIntoView(&design, view);
  };
  // The finisher warns once about the opened design's methods that the price file lacks.
  shell.ShowUnsupportedFinishingMethods = ShowUnsupportedFinishingMethods;
  shell.CopyStoredPayment = [] {
    if (Vellworks != nullptr) ReloadJobPayment(*Vellworks->GetJob());
  };
  shell.FreePickupTimes = DestroyAppPickupTimeInterpolator;
  // The coordinator's windows on the works object's job.
  shell.ShowPricingInfo = [] {
    if (Vellworks == nullptr || Vellworks->GetJob() == nullptr) return;
    TPricingInfoForm form(*Vellworks->GetJob(), MainForm);
    if (!form.PrepareInfo()) return;
    form.setWindowState(form.windowState() | Qt::WindowMaximized);
    form.exec();
  };
  shell.ShowFabInfo = [](C2DEditor& editor, const AnsiString& title) {
    if (Vellworks == nullptr || Vellworks->GetJob() == nullptr) return;
    ShowFabricatorInfo(&editor, *Vellworks->GetJob(), title, 0, 0, nullptr);
  };
  shell.FreePricingLogger = FreePricingLogger;
  // The coordinator menu's pricing modes.
  shell.GetPricingMode = []() -> std::uint8_t { return AppPricingModesManager != nullptr ? GetPricingMode() : 0; };
  shell.SetPricingMode = SetPricingModeAndOutdate;
  shell.ChoosePricingMode = [] { return ChooseManualPricingMode(MainForm); };
  shell.ShowValidationLog = [](std::uint8_t mode) {
    if (Vellworks == nullptr || Vellworks->GetJob() == nullptr) return;
    if (CJobValidator* validator = GetJobValidator(*Vellworks->GetJob())) validator->ShowValidationLog(mode);
  };
  // The coordinator's RFQ menu lists the part's processes as they are priced.
  shell.ProcessesForPricing = [] {
    std::vector<TPricedProcess> listed;
    CPart* part = Vellworks != nullptr && Vellworks->GetJob() != nullptr ? Vellworks->GetJob()->GetPart() : nullptr;
    if (part == nullptr) return listed;
    std::vector<TManufacturingProcess*> processes;
    part->GetProcesses().GetProcessesForPricing(processes);
    for (TManufacturingProcess* process : processes) {
      TPricedProcess entry;
      entry.Name = process->Name;
      if (process->MT != nullptr) entry.MachineID = process->MT->GetMTI();
      listed.push_back(std::move(entry));
    }
    return listed;
  };
  // A newer version is offered after a price-file download; only the download-utility answer
  // acts here: the signed installer is fetched into the user's folder and started.
  shell.OfferNewVersion = [] {
    if (ShowDownloadMethodChoice(false) != 2) return;
    DownloadNewVersion();
  };
  // Coor | Update application... fetches it without asking.
  shell.DownloadNewVersion = DownloadNewVersion;
  // The coordinators' review: the job's summary page, then the 3D preview.
  shell.ReviewJobSettings = [](std::uint8_t page, std::function<void()> onClosed) {
    ShowJobSettingsForReview(page, std::move(onClosed));
  };
  shell.ReviewPreview3D = [] {
    if (FeatureServices().Preview3D && ZOVFeaturesManager != nullptr) RunFeature(kPreview3DFeature);
  };
  return shell;
}

// The windows of later subsystems that the commands open; the suggestion page of the ordering
// wizard and the gear and box wizards are here already.
TFeatureServices ProgramFeatureServices() {
  TFeatureServices services;
  // The print and preferences dialogs of the shell.
  services.Print = []() -> std::uint8_t {
    if (!ShellDialogs().Print) return kFeatureRefused;
    ShellDialogs().Print();
    return kFeatureDone;
  };
  services.Preferences = []() -> std::uint8_t {
    if (!ShellDialogs().Preferences) return kFeatureRefused;
    ShellDialogs().Preferences();
    return kFeatureDone;
  };
  services.Suggestion = []() -> std::uint8_t {
    if (Vellworks == nullptr || Vellworks->GetJob() == nullptr) return kFeatureRefused;
    TOrderingForm wizard(*Vellworks->GetJob());
    wizard.GiveSuggestion();
    return kFeatureDone;
  };
  // Help | Self Test...: the OpenGL self-test again; whatever the user presses, the start-up's
  // record of a completed test stays as it is.
  services.SelfTest = []() -> std::uint8_t {
    RunOpenGLSelfTest(MainForm);
    return kFeatureDone;
  };
  // Tools | Create | Gear: the spur-gear wizard on the editor's view.
  services.CreateGear = []() -> std::uint8_t {
    C2DEditor* editor = ZOVFeaturesManager != nullptr ? ZOVFeaturesManager->Editor : nullptr;
    if (editor == nullptr || editor->GetCurrDrawingContainer() == nullptr) return kFeatureRefused;
    TGearsSettingsForm wizard(MainForm);
    wizard.Execute(*editor);
    return kFeatureDone;
  };
  // View | 3D Preview, Ctrl+R and the 3D tool button: the preview beside the editor, following
  // the design.
  services.Preview3D = [](bool sheetModel) {
    C2DEditor* editor = ZOVFeaturesManager != nullptr ? ZOVFeaturesManager->Editor : nullptr;
    if (editor == nullptr || editor->GetDesign() == nullptr) return;
    ShowPreview3D(MainForm, Vellworks, editor, editor->GetDesign(), sheetModel);
  };
  // Tools | Create | Box: the folding-box wizard on the editor's view (the command then colours
  // every line by its machine).
  services.CreateBox = []() -> std::uint8_t {
    C2DEditor* editor = ZOVFeaturesManager != nullptr ? ZOVFeaturesManager->Editor : nullptr;
    if (editor == nullptr || editor->GetCurrDrawingContainer() == nullptr) return kFeatureRefused;
    ShowFoldingBoxWizard(*editor, -1);
    return kFeatureDone;
  };
  // Job | Model Bends: the side view of the bent part, drawn into the editor's view beside the
  // design (only the bends parallel to the selected line when one straight is selected).
  services.BuildBendModel = [](CStraight* baseLine) -> CGroup* {
    C2DEditor* editor = ZOVFeaturesManager != nullptr ? ZOVFeaturesManager->Editor : nullptr;
    CDrawingContainer* view = editor != nullptr ? editor->GetCurrDrawingContainer() : nullptr;
    if (view == nullptr || Vellworks == nullptr) return nullptr;
    return BuildBendModel(view, Vellworks, view, DBL_MAX, DBL_MAX, baseLine);
  };
  return services;
}

// The windows of later subsystems that the job commands open; each is filled as its subsystem
// comes (an empty one refuses its command).
TJobCommandSlots ProgramJobCommandSlots() {
  TJobCommandSlots commandSlots;
  // The job settings dialog; page 255 is the one it showed last.
  commandSlots.ShowJobSettings = [](CJob&, std::uint8_t page) {
    return ShellSlots().JobSettings &&
           ShellSlots().JobSettings(page == kLastJobSettingsPage ? std::int8_t{-1} : static_cast<std::int8_t>(page));
  };
  // The Material command of the shell's dialogs (the chooser stores the part's values on OK).
  commandSlots.ChooseMaterial = [](CJob&) { return ShellDialogs().MaterialCommand && ShellDialogs().MaterialCommand(); };
  // "Choose price/time combination" for the order, and whether a price run showed it already.
  commandSlots.ChooseManufacturingPlan = [](CJob& job, bool) {
    PlanChooserShown = true;
    return ChooseManufacturingPlan(job, true);
  };
  commandSlots.ClearPlanChooserShown = [] { PlanChooserShown = false; };
  commandSlots.PlanChooserShown = [] { return PlanChooserShown; };
  // Pricing waits while the fabricator information is composed.
  commandSlots.FabInfoComposerRunning = [] { return GetFabInfoComposer() != nullptr; };
  // The coordinator's pricing-mode window, as the Coor menu opens it.
  commandSlots.ChoosePricingMode = [] { return ShellSlots().ChoosePricingMode && ShellSlots().ChoosePricingMode(); };
  // The Price window on the job, over the main window.
  commandSlots.ShowPriceWindow = [](CJob& job) { return ShowPriceWindow(job, MainForm); };
  commandSlots.SetOrderingInProgress = [](CJob& job, bool on) { job.FOrderingInProgress = on ? 1 : 0; };
  return commandSlots;
}

// A batch verb that never shows a window, and no display to show one on.
bool IsWindowlessRunWithoutDisplay(int argc, char** argv) {
  const auto unset = [](const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr || *value == '\0';
  };
  if (!unset("DISPLAY") || !unset("WAYLAND_DISPLAY")) return false;
  std::vector<AnsiString> parameters;
  for (int i = 1; i < argc; ++i) parameters.push_back(argv[i]);
  return IsWindowlessBatchRun(parameters);
}

// The batch verbs on the program's works object, and the parent's fabricator information while
// an order is placed (run mode 6), for as long as the program runs.
class TBatchModes {
public:
  TBatchModes() : FRoutines([] { return Vellworks; }) {
    FPreviousRoutines = SetPzovoBatchRoutines(&FRoutines);
    FPreviousCompose = SetComposeFabInfo([](const TComposeFabInfoRequest& request) {
      if (Vellworks == nullptr) return;
      CInfoLineBuffer view;
      ComposeFabInfo(*Vellworks, request.DesignFile, request.FabricatorId, request.OrderType, view);
      SendTextToPzovo(PzovoWindowHandle, view.GetText());
    });
  }
  ~TBatchModes() {
    SetComposeFabInfo(std::move(FPreviousCompose));
    SetPzovoBatchRoutines(FPreviousRoutines);
  }
  TBatchModes(const TBatchModes&) = delete;
  TBatchModes& operator=(const TBatchModes&) = delete;

private:
  CPzovoBatchRoutines FRoutines;
  IPzovoBatchRoutines* FPreviousRoutines = nullptr;
  TComposeFabInfo FPreviousCompose;
};

std::vector<AnsiString> CommandLineArguments() {
  std::vector<AnsiString> arguments;
  const QStringList all = QApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toStdString());
  return arguments;
}

// The shell's dialogs: print and preferences from the shell, the material chooser from the jobs.
TShellDialogs ProgramShellDialogs() {
  TShellDialogs dialogs = MakeShellDialogs();
  dialogs.ChoosePartMaterial = [](std::int32_t& code, double& thickness, std::uint8_t& grain, double& tolerance) {
    return ChoosePartMaterial(MainForm, code, thickness, grain, tolerance);
  };
  dialogs.MaterialCommand = [] { return RunMaterialCommand(MainForm); };
  return dialogs;
}

}  // namespace

int RunTessaline(int argc, char** argv, const std::function<void()>& onStarted) {
  // Models of thousands of lines are built, measured and dropped again and again: their memory
  // stays with the process for the next build.
  KeepHeapForReuse();
  // A batch verb that shows no window runs without a display too: on the off-screen platform,
  // its messages on standard error instead of boxes nobody could answer.
  const bool windowless = IsWindowlessRunWithoutDisplay(argc, argv);
  if (windowless) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The user's switch to software rendering reaches Mesa before the first OpenGL library call.
  ApplySoftwareOpenGLSetting();
  TTessalineApplication app(argc, argv);
  QApplication::setApplicationName("Tessaline");
  // Numbers are shown and typed the one way the user's environment asks for.
  UseEnvironmentLocale();
  // A memory fault ends the program and leaves a note for the next start.
  try {
    InstallCrashNote(UserDataFile(kCrashNoteFileName));
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
  }
  // The staff's screenshot goes when the process ends, however it ends.
  if (ScreenshotToRemove.empty()) {
    ScreenshotToRemove = ScreenshotPath();
    std::atexit(RemoveScreenshot);
  }
  // The command line: without a run manager it can only name a design.
  const std::vector<AnsiString> arguments = CommandLineArguments();
  SetProgramArguments(arguments);
  const TShellSlots previousSlots = SetShellSlots(ProgramShellSlots());
  AppRunSettings() = TShellRunSettings();
  // A run for the parent order-processing program: the handle the run manager reads selects the
  // channel that texts and messages go back through.
  CPzovoChannel pzovoChannel;  // in use until it goes
  SetPzovoChannel(&pzovoChannel);
  TBatchModes batchModes;
  std::unique_ptr<IRunManager> runManager = ShellSlots().RunManager ? ShellSlots().RunManager() : nullptr;
  if (runManager) {
    int pass = 0;
    {
      // Its messages (a refused run, a bad option) need the message dialog already.
      FoundationUi messages(false);
      if (windowless) SetMessageDialogService(nullptr);
      pass = runManager->ParseCommandLine(arguments, AppRunSettings());
    }
    if (pass == 1) {
      SetPzovoChannel(nullptr);
      SetShellSlots(previousSlots);
      RemoveCrashNote();
      return runManager->ExitCode();
    }
  } else {
    AppRunSettings() = PlainRunSettings(arguments);
    RunFromPzovoSettings.Clear();
    PzovoWindowHandle = 0;
  }
  // The streamed classes of designs, clipboard and undo snapshots, and the machine kinds of
  // lines that are not fabricated (comment and export lines, with the comments' parameters).
  RegisterDrawingClasses();
  RegisterPseudoMachineKinds();
  // The sheet-cutting kinds (the router) and their lines' parameters.
  RegisterSheetMachineKinds();
  // The press brake with its bend lines' parameters, expert and price calculator (its panel
  // class is registered with the machines' panels), and the tapping machine (10) with its
  // expert, price calculator and panel.
  RegisterFormingMachineKinds();
  RegisterTapMachineKind();
  // The extrusion (2): its run (5) with expert and price calculator, its die (4).
  RegisterExtrusionMachineKind();
  // The vacuum molding (7: forming run 11, mold 12) with its line class, and its die cutting (8:
  // run 18, knife 17).
  RegisterVacMoldMachineKinds();
  // Its sheets are fitted with the facts of the works object's part.
  InstallVacMoldPartFacts();
  // The injection molding (20: molding run 16, mold 15) with its line class; no machine list
  // offers it.
  RegisterInjectionMoldingKind();
  // Its run's and mold's experts and price calculators.
  InstallInjectionMoldCompanions();
  // The finisher (3) with the price file's finishing methods, offers and rules, its expert and its
  // price calculator.
  RegisterFinisherKind();
  // The bend and tap notes of the drawing tools, the tapped holes of the beam cutters and the
  // mill and the plans' mating-parts hint ask the press brake and the tapper.
  InstallFormingServices();
  // The mill's settings block: a design that lists the mill opens while the shop has none.
  RegisterMillBlockReader();
  // The experts' error record on operation parameters and the null machines' expert.
  InstallExpertServices();
  // Mill planning's outlines of regions after a tool pass along their bounding regions.
  SetUpdatedRegionBuilder(BuildUpdatedRegionOutline);
  // The job's analysis asks the mill's region questions: the part's outline in a view and the
  // regions below a height.
  InstallMillRegionHooks();
  // Every manufacturing copy of the design is the 3D model's: texts traced into lines, no comment
  // or export lines (the works object adds the part's half of the hooks).
  InstallDesignCopyConverter();
  // The profile regions that views, experts and the mill ask of the other views.
  InstallViewProfileBuilder();
  // The mill's expert, and the mill itself with its price calculator (a run that brought its
  // own mill kind keeps it).
  InstallMillingExpert();
  // Its checks of walls, edges, grooves and heights.
  InstallMillingEdgeChecks();
  // Its checks of boundary lines, holes and the relation between views.
  InstallMillingBoundaryChecks();
  if (!IsMachineKindRegistered(mtMill)) RegisterMillMachineKind();
  // The lathe: known to the registry and the fabricators' records, its lines go to the mill.
  RegisterLatheMachineKind();
  // The mill lines' parameters and their operation sets stream with the design; the zones
  // measure their toolpaths with the toolpath geometry.
  RegisterMillParamsClass();
  InstallMillOperationParams();
  // The mill plans its lines' operations and tools with its operation assigner whenever the
  // machine expert validates a milled part (Analyze, Price).
  InstallMillOperationAssigner();
  // Each view's planning faces the stock and contours the walls; the other steps keep their slots.
  InstallWallPlanningSteps();
  // Its planning steps for holes, pockets, grooves, edges, helper and centering drills.
  InstallMillFeaturePlanners();
  // Per fabricator machine entry: fewer end mills for a short tool changer, and deep cuts in
  // layers the tool and the material allow.
  InstallEntryPlanningSteps();
  const TZoneToolpathMeasurer previousMeasurer = SetZoneToolpathMeasurer(MeasureZoneToolpath);
  // The zones draw their toolpaths (for the operations panel, the simulator and measuring) with
  // the toolpath geometry's builders.
  const TZoneToolpathBuilders previousZoneBuilders = SetZoneToolpathBuilders(ToolpathZoneBuilders());
  // A face's NC program names the open design in its header; the clock is the present time.
  const TNCProgramSources previousNCSources = SetNCProgramSources({OpenDesignFileName, {}});
  // The mill orders, times and holds its part's operations with the sequencer: every mill price
  // shows its machining times and Fab Info its recommended fixtures.
  const TMillSequenceFactory previousSequences = SetMillSequenceFactory(MakeMillOperationSequencer);
  // Every mill made from here on replays its machining with the simulator (the maker's staff
  // reach it from the pricing information window).
  const TMillSimulatorFactory previousSimulators = SetMillSimulatorFactory(CreateMillSimulator);
  // Its window is made on first use.
  InstallMillSimulatorWindow();
  // A mold (vacuum or injection) lends itself to the mill for its simulation and takes its
  // settings back when the simulation ends.
  const TSimulationEndCallback previousSimulationEnd = SetSimulationEndCallback(EndMoldSimulation);
  // The part's facts (volume, weight, centre, area, sizes) come from the solid of its views, or
  // for a bent part from its folded pieces and bend zones.
  CPartSolidBuilder partSolids;
  IPartSolidBuilder* const previousSolids = SetPartSolidBuilder(&partSolids);
  // The bender's checks fold the part to see whether the punch meets a flange.
  IBendGeometry* const previousBendGeometry = SetBendGeometry(&PartBendGeometry());
  // Every run starts in the automatic pricing mode.
  CreateAppPricingModesManager();
  int result = 0;
  {
    // Message dialog, progress window, main-thread dispatcher and the internal-error path.
    FoundationUi foundationUi;
    if (windowless) SetMessageDialogService(nullptr);
    const bool batch = runManager && AppRunSettings().BatchWithHiddenWindow;
    // The views' change notifications run on the event loop.
    InstallQtViewTimers();
    // Drawing items travel through the system clipboard, also to and from other copies.
    InstallQtClipboard();
    // Saving a modified design for the parent asks what to transfer.
    InstallPzovoTransferQuestion();
    // An internal error shows the ordering wizard's report page, which can mail the report
    // (until the main window's error-report slot takes it over).
    // A run without a display writes the report to standard error instead.
    if (!windowless) InstallOrderingErrorReport();
    // A drawing failure of the editor or the preview offers the software rendering; the program
    // then ends with exit code 1.
    const TOpenGLFailureDialog previousFailureDialog =
        SetOpenGLFailureDialog([](const AnsiString&) { ShowOGLErrorForm(); });
    // The price-file manager's update window, also offered when the price file lacks data.
    InstallPriceFileDownload();
    // The OpenGL self-test until the user has completed it once.
    CreateRegistryManager();
    if (!batch && ShellSlots().OpenGLSelfTest && !GlobalRegistryManager->ReadBoolDef("TestOGLPassed", false) &&
        ShellSlots().OpenGLSelfTest())
      GlobalRegistryManager->WriteBool("TestOGLPassed", true);
    // A switch made in the self-test's failure dialog restarts the program before its window.
    const bool restartBeforeWindow = RestartRequested != 0;
    // The picture with its status line stays up while the main window is being built.
    auto splash = std::make_unique<TSplashForm>();
    if (!batch && !restartBeforeWindow) splash->show();
    splash->SetStatus("loading...");
    InitOutlineFonts();
    // The main window's line commands turn arcs, circles and outline texts into splines.
    SetSplineConversion(&EditorSplineConversion());
    // The editor's colours and its off-screen pictures for the design open dialog.
    InstallEditorUi();
    SetDesignPreviewRenderer(MakeEditorPreviewRenderer());
    // The dialogs of Print, Print Preview, Print Setup, Preferences and Material.
    const TShellDialogs previousDialogs = SetShellDialogs(ProgramShellDialogs());
    // The Decorative group's check boxes are Qt widgets.
    InstallDecorativeToolkit();
    // The command handlers of the features manager and the windows they open.
    const TFeatureHandlerSource previousHandlers = InstallFeatureHandlers();
    const TFeatureServices previousServices = SetFeatureServices(ProgramFeatureServices());
    // The machines' property panels and the shared specification controls; they go after the
    // window (and the shop's machines with it).
    MachinesUi machinesUi;
    // The tapping machine's panel.
    TapControlsUi tapControlsUi;
    // The press brake's panel, registered by its class name.
    FormingUi formingUi;
    // The extrusion's panel, registered by its class name.
    ExtrusionUi extrusionUi;
    // The vacuum molding's panel, registered by its class name.
    VacMoldUi vacMoldUi;
    // The injection molding's panel, registered by its class name.
    InjectionMoldUi injectionMoldUi;
    // The mill's "Edge design" panel, the lathe's panel and the mill parameters panel of the
    // line-parameters dock; the mill operations panel that the dock shows beside it.
    MillUi millUi;
    MillOperationsUi millOperationsUi;
    // The CNC punch's, the beam cutters' and the fixed-tool punch's panels; the CNC punch's
    // punching page shows in the line-parameters dock through its operation parameters.
    SheetMachinesUi sheetMachinesUi;
    // The DXF import asks the drawing's units in a dialog.
    DxfImportUi dxfImportUi;
    if (!restartBeforeWindow) {
      // The window and its editor go before the glyph cache.
      TMainForm window;
      TMainWindowSequenceMarker sequenceMarker(window);
      ISequenceMarker* const previousMarker = SetSequenceMarker(&sequenceMarker);
      // The job commands and the Order menu: the dispatcher that menus, keys, expert corrections
      // and workers reach, over the works object's job.
      std::unique_ptr<TMainWindowJobCommands> jobCommands;
      // A new price file ends the run (the design settled first) and starts the program anew.
      const TTerminateHandler previousTerminate =
          SetTerminateApplicationHandler([] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); });
      const TJobCommandSlots previousJobSlots = SetJobCommandSlots(ProgramJobCommandSlots());
      if (Vellworks != nullptr) jobCommands = std::make_unique<TMainWindowJobCommands>(window, *Vellworks);
      window.OnFirstShowDone = [&onStarted] {
        MarkStartupFinished();
        if (onStarted) onStarted();
      };
      splash.reset();
      if (batch) {
        // The batch verb on the hidden window's works object; everything is freed below as
        // after any run.
        result = runManager->RunBatch();
      } else {
        window.show();
        result = QApplication::exec();
      }
      jobCommands.reset();
      SetJobCommandSlots(previousJobSlots);
      SetTerminateApplicationHandler(previousTerminate);
      SetSequenceMarker(previousMarker);
    }
    // New user mode: the settings move once the window has written its last values.
    RunRequestedSettingsMove();
    SetFeatureServices(previousServices);
    SetFeatureHandlerSource(previousHandlers);
    SetShellDialogs(previousDialogs);
    SetDesignPreviewRenderer(nullptr);
    RemoveDecorativeToolkit();
    RemovePriceFileDownload();
    RemoveOrderingErrorReport();
    SetOpenGLFailureDialog(previousFailureDialog);
    RemovePzovoTransferQuestion();
    SetSplineConversion(nullptr);
    RemoveQtClipboard();
    DestroyOutlineFonts();
    FreeRegistryManager();
  }
  if (runManager) runManager->Finish();
  RemoveExpertServices();
  FreeAppPricingModesManager();
  RemoveMillingEdgeChecks();
  RemoveMillingBoundaryChecks();
  RemoveMillingExpert();
  SetZoneToolpathMeasurer(previousMeasurer);
  SetZoneToolpathBuilders(previousZoneBuilders);
  SetNCProgramSources(previousNCSources);
  SetMillSequenceFactory(previousSequences);
  SetMillSimulatorFactory(previousSimulators);
  SetSimulationEndCallback(previousSimulationEnd);
  RemoveMillSimulatorWindow();
  SetPartSolidBuilder(previousSolids);
  SetBendGeometry(previousBendGeometry);
  RemoveWallPlanningSteps();
  RemoveEntryPlanningSteps();
  RemoveMillOperationAssigner();
  RemoveMillOperationParams();
  RemoveFormingServices();
  RemoveInjectionMoldCompanions();
  RemoveVacMoldPartFacts();
  RemoveMillRegionHooks();
  RemoveDesignCopyConverter();
  RemoveViewProfileBuilder();
  SetUpdatedRegionBuilder(nullptr);
  SetPzovoChannel(nullptr);
  SetShellSlots(previousSlots);
  RemoveCrashNote();
  if (RestartRequested != 0) {
    RestartRequested = 0;
    RestartProgram();
  }
  return result;
}
