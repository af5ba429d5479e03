// The program's main window and its life as a user meets it: the hooks the start-up fills, the
// window's menus, mode buttons and status panels, the crash marker and the recovery of the
// autosave copy, the save question on closing, the start choice, the welcome, exceptions that
// reach the event loop, and the troubleshooting report without a way to send it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinterInfo>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <locale>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_exception.h"
#include "app/appearance_manager.h"
#include "app/feature_services.h"
#include "app/shell_dialogs.h"
#include "app/features_manager.h"
#include "app/instance_slot.h"
#include "app/price_file_manager.h"
#include "app/shell_services.h"
#include "app/ui/print_drawing_form.h"
#include "drawing/bend_tap_services.h"
#include "exchange/dxf_import.h"
#include "forming/finisher.h"
#include "forming/finisher_expert.h"
#include "forming/finisher_price_calc.h"
#include "forming/tap.h"
#include "forming/extrusion.h"
#include "drawing/bend_tap_services.h"
#include "forming/bend_geometry.h"
#include "machines/machine_companions.h"
#include "forming/bender.h"
#include "jobs/plan_hints.h"
#include "app/ui/info_messages_form.h"
#include "app/ui/about_form.h"
#include "app/ui/main_form.h"
#include "jobs/job_validator.h"
#include "app/ui/tooltips_manager.h"
#include "foundation/ui/spin_edit.h"
#include "experts/expert_error.h"
#include "jobs/design_blocks.h"
#include "jobs/job.h"
#include "jobs/order_price_calculator.h"
#include "ordering/order_job_facts.h"
#include "ordering/ui/main_window_jobs.h"
#include "ordering/ui/update_price_file_form.h"
#include "foundation/ui/string_grid.h"
#include "jobs/ui/price_form.h"
#include "drawing/collection.h"
#include "drawing/collection_operations.h"
#include "drawing/profile_regions.h"
#include "drawing/stroke_font.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/outline_font.h"
#include "editor/editor_control.h"
#include "editor/numeric_values.h"
#include "editor/ui/editor_panel.h"
#include "editor/ui/rulers.h"
#include "foundation/angles.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/help_topics.h"
#include "foundation/machine_colors.h"
#include "foundation/ui/drag_drop.h"
#include "foundation/preferences.h"
#include "foundation/recent_files.h"
#include "foundation/units.h"
#include "foundation/registry_manager.h"
#include "foundation/system_helpers.h"
#include "foundation/thread_spec.h"
#include "foundation/user_data.h"
#include "jobs/job_validator.h"
#include "jobs/machine_assignment.h"
#include "jobs/machine_facts.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/cut_order_steps.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_tool.h"
#include "machines/machine_types.h"
#include "mill/mill_params.h"
#include "mill/mill_services.h"
#include "mill/milling_expert.h"
#include "millops/mill_operation_params.h"
#include "foundation/unit_text.h"
#include "drawing/group.h"
#include "drawing/circular.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "ordering/support/pzovo_test_parent.h"
#include "program/support/batch_designs.h"
#include "program/support/ordered_part.h"
#include "program/support/panel_click.h"
#include "program/support/run_program.h"
#include "program_start.h"
#include "drawing/component_stream.h"
#include "part3d/bend_collision.h"
#include "part3d/part_solid_builder.h"
#include "sheet/cnc_punch.h"
#include "sheet/sheet_machine.h"
#include "toolpaths/mill_simulator.h"

using program_test::ClickAt;
using program_test::OneStartIsEnough;
using program_test::PlainStart;
using program_test::RunProgram;

namespace {

// How long a window, a key or a timer may take on a loaded machine.
constexpr int kWaitMs = 60000;


void WriteSetting(const char* name, bool value) {
  CRegistryManager settings(kAppSettingsKey, true);
  settings.WriteBool(name, value);
}

void WriteSetting(const char* name, const AnsiString& value) {
  CRegistryManager settings(kAppSettingsKey, true);
  settings.WriteString(name, value);
}

bool ReadSetting(const char* name, bool def) {
  CRegistryManager settings(kAppSettingsKey, true);
  return settings.ReadBoolDef(name, def);
}

// Answers every modal window that shows with the step, for the life of the object; keeps their
// texts (labels, text fields, the About box's facts). A window shown again is answered again.
class ModalAnswers : public QObject {
public:
  explicit ModalAnswers(std::function<void(QWidget*)> step) : step_(std::move(step)) {
    qApp->installEventFilter(this);
  }
  ~ModalAnswers() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && window != nullptr && window->isWindow() &&
        window->windowModality() != Qt::NonModal) {
      QPointer<QWidget> shown = window;
      QTimer::singleShot(0, this, [this, shown] {
        if (shown == nullptr || !shown->isVisible()) return;
        AnsiString text;
        for (QLabel* label : shown->findChildren<QLabel*>())
          if (label->isVisible()) text += label->text().toStdString() + "\n";
        for (QTextEdit* edit : shown->findChildren<QTextEdit*>()) text += edit->toPlainText().toStdString() + "\n";
        if (qobject_cast<TAboutForm*>(shown) != nullptr) text += "About: " + TAboutForm::BuildFactsText() + "\n";
        Texts.push_back(text);
        step_(shown);
      });
    }
    return false;
  }
  std::vector<AnsiString> Texts;

private:
  std::function<void(QWidget*)> step_;
};

void CloseModal(QWidget* modal) {
  QTimer::singleShot(0, modal, [modal] { modal->close(); });
}

std::string Folder(const char* name) {
  // The process id keeps two runs of the suite on one machine apart.
  const std::string folder =
      std::filesystem::temp_directory_path().string() + "/tess-shell-" + std::to_string(::getpid()) + "-" + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// A design of one straight of the length.
void WriteDesign(const std::string& path, double length, bool locked = false) {
  RegisterDrawingClasses();
  CMachineCollectionDrawingContainer design;
  for (int i = 0; i < 6; ++i) design.AddContainer();
  design.GetContainer(0)->AddStraight(0, 0, length, 0);
  design.Locked = locked;
  ASSERT_TRUE(design.SaveToFile(path));
}

double FirstLineLength() {
  CDrawingContainer* top = Vellworks->GetDesign()->GetContainer(0);
  if (top->GetGraphObjCount() != 1) return -1;
  double x0, y0, x1, y1;
  top->GetGraphObj(0)->GetBounds(x0, y0, x1, y1);
  return x1 - x0;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An object whose events fail with the text.
class Failing : public QObject {
public:
  explicit Failing(std::string text) : text_(std::move(text)) {}
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error(text_);
    return QObject::event(e);
  }

private:
  std::string text_;
};


}  // namespace

TEST(Shell, EveryHookThatCanBeFilledIsInstalledForTheRun) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([] {
    const TShellSlots& shell = ShellSlots();
    // What this build has.
    EXPECT_TRUE(static_cast<bool>(shell.LoadPriceData));
    EXPECT_TRUE(static_cast<bool>(shell.FreePriceData));
    EXPECT_TRUE(static_cast<bool>(shell.WorksObject));
    EXPECT_TRUE(static_cast<bool>(shell.CreatePickupTimes));
    EXPECT_TRUE(static_cast<bool>(shell.FreePickupTimes));
    EXPECT_TRUE(static_cast<bool>(shell.FreePricingLogger));
    EXPECT_TRUE(static_cast<bool>(shell.CopyStoredPayment));
    // File | Import: the DXF dialog, the import and its units question.
    EXPECT_TRUE(static_cast<bool>(shell.ChooseImportFile));
    EXPECT_TRUE(static_cast<bool>(shell.ImportDrawing));
    // File | Export and the in-house menu.
    EXPECT_TRUE(static_cast<bool>(shell.ExportDrawing));
    EXPECT_TRUE(static_cast<bool>(shell.PrepareMill2D));
    EXPECT_TRUE(static_cast<bool>(shell.ExportToCAM));
    EXPECT_TRUE(static_cast<bool>(shell.ShowExportSequence));
    EXPECT_TRUE(static_cast<bool>(shell.ClearExport));
    EXPECT_NE(GetDxfUnitsQuestion(), nullptr);
    // The error and troubleshooting reports go through the ordering wizard for the job.
    ASSERT_TRUE(static_cast<bool>(shell.ErrorReporter));
    EXPECT_NE(shell.ErrorReporter(), nullptr);
    // The command line and help.
    EXPECT_TRUE(static_cast<bool>(shell.RunManager));
    ASSERT_TRUE(static_cast<bool>(shell.HelpManager));
    ASSERT_NE(AppHelpManager, nullptr);
    EXPECT_EQ(GetHelpTopics(), AppHelpManager);
    // The job's windows and commands: settings, pricing modes, logs and information windows,
    // the job commands' slots, the validation's windows and the order pricing's plan chooser.
    for (bool filled : {static_cast<bool>(shell.JobSettings), static_cast<bool>(shell.ShowPricingInfo),
                        static_cast<bool>(shell.ShowFabInfo), static_cast<bool>(shell.GetPricingMode),
                        static_cast<bool>(shell.SetPricingMode), static_cast<bool>(shell.ChoosePricingMode),
                        static_cast<bool>(shell.ShowValidationLog), static_cast<bool>(shell.ProcessesForPricing)})
      EXPECT_TRUE(filled);
    // The coordinators' review and Update application.
    EXPECT_TRUE(static_cast<bool>(shell.ReviewJobSettings));
    EXPECT_TRUE(static_cast<bool>(shell.ReviewPreview3D));
    EXPECT_TRUE(static_cast<bool>(shell.DownloadNewVersion));
    // The cut-order window moves the main window's sequence marker.
    EXPECT_NE(GetSequenceMarker(), nullptr);
    const TJobCommandSlots& commands = GetJobCommandSlots();
    for (bool filled :
         {static_cast<bool>(commands.ShowJobSettings), static_cast<bool>(commands.ChooseMaterial),
          static_cast<bool>(commands.ChoosePricingMode), static_cast<bool>(commands.ShowPriceWindow),
          static_cast<bool>(commands.ChooseManufacturingPlan), static_cast<bool>(commands.ClearPlanChooserShown),
          static_cast<bool>(commands.PlanChooserShown), static_cast<bool>(commands.FabInfoComposerRunning),
          static_cast<bool>(commands.SetOrderingInProgress)})
      EXPECT_TRUE(filled);
    const TValidationServices& validation = GetValidationServices();
    for (bool filled : {static_cast<bool>(validation.AddFabricatorProgressSteps),
                        static_cast<bool>(validation.ShowJobWarnings), static_cast<bool>(validation.ShowLines),
                        static_cast<bool>(validation.SendErrorReport)})
      EXPECT_TRUE(filled);
    EXPECT_TRUE(static_cast<bool>(GetOrderPricingServices().ChooseManufacturingPlan));
    EXPECT_NE(dynamic_cast<CJobOrderFacts*>(GetOrderJobFacts()), nullptr);
    // Threaded holes are drilled for the sample price file's taps: M6x1 on its 5 mm drill.
    EXPECT_DOUBLE_EQ(GetTapDrillDiameter(TThreadSpec{1, 6.0, 1.0, 1}), 5.0);
    EXPECT_DOUBLE_EQ(GetTapDrillDiameter(TThreadSpec{1, 6.0, 0.8, 1}), 0.85 * 6.0);
    // The OpenGL self-test before the splash; what comes with later subsystems: the version
    // check, the internet features and the survey.
    EXPECT_TRUE(static_cast<bool>(shell.OpenGLSelfTest));
    EXPECT_FALSE(static_cast<bool>(shell.CheckDownloadedVersion));
    EXPECT_FALSE(static_cast<bool>(shell.InternetFeatures));
    // The managers the window made.
    ASSERT_NE(MainForm, nullptr);
    EXPECT_NE(MainForm->Works(), nullptr);
    EXPECT_NE(Vellworks, nullptr);
    ASSERT_NE(AppPriceFileManager, nullptr);
    EXPECT_TRUE(AppPriceFileManager->IsPriceFileValid());
    EXPECT_NE(OpenedFilesManager, nullptr);
    EXPECT_NE(TooltipsManager, nullptr);
    EXPECT_NE(ZOVAppearenceManager, nullptr);
    EXPECT_NE(ZOVFeaturesManager, nullptr);
    EXPECT_NE(GlobalRegistryManager, nullptr);
    EXPECT_EQ(ApplicationMode, 2);
    // The window's own commands and the command handlers in the command table; the windows of
    // later subsystems wait for them, but for the ordering wizard's suggestion page, the gear
    // and box wizards and the shell's print and preferences dialogs.
    const TFeatureServices& services = FeatureServices();
    EXPECT_TRUE(static_cast<bool>(services.Suggestion));
    EXPECT_TRUE(static_cast<bool>(services.CreateGear));
    EXPECT_TRUE(static_cast<bool>(services.CreateBox));
    EXPECT_TRUE(static_cast<bool>(services.Print));
    EXPECT_TRUE(static_cast<bool>(services.Preferences));
    const TShellDialogs& dialogs = ShellDialogs();
    for (bool filled : {static_cast<bool>(dialogs.Print), static_cast<bool>(dialogs.PrintPreview),
                        static_cast<bool>(dialogs.PrintSetup), static_cast<bool>(dialogs.Preferences),
                        static_cast<bool>(dialogs.MaterialCommand), static_cast<bool>(dialogs.ChoosePartMaterial),
                        static_cast<bool>(dialogs.FreeDialogs)})
      EXPECT_TRUE(filled);
    EXPECT_TRUE(static_cast<bool>(services.SelfTest));
    EXPECT_TRUE(static_cast<bool>(services.Preview3D));
    EXPECT_TRUE(static_cast<bool>(services.BuildBendModel));
    for (std::uint8_t id :
         {6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 35, 37, 38, 42, 45, 48, 65}) {
      TAppFeature feature;
      ASSERT_TRUE(ZOVFeaturesManager->FindFeature(id, feature)) << int(id);
      EXPECT_TRUE(static_cast<bool>(feature.RunFunction)) << int(id);
    }
    // Exceptions of the event loop go to the window, the log to the user's data folder.
    TAppExceptionHandler handler = SetAppExceptionHandler(nullptr);
    EXPECT_TRUE(static_cast<bool>(handler));
    SetAppExceptionHandler(handler);
    EXPECT_EQ(ExceptionLogPath(), UserDataFile("Except.txt"));
    for (const char* folder : {"Orders", "Offline_Orders"})
      EXPECT_TRUE(std::filesystem::is_directory(UserDataFolder() + folder)) << folder;
    // The job's questions of the mill's regions: the part's outline and the regions below a height.
    TPartOuterRegionFinder finder = SetPartOuterRegionFinder(nullptr);
    EXPECT_TRUE(static_cast<bool>(finder));
    SetPartOuterRegionFinder(std::move(finder));
    TRegionsBelowHeightCollector collector = SetRegionsBelowHeightCollector(nullptr);
    EXPECT_TRUE(static_cast<bool>(collector));
    SetRegionsBelowHeightCollector(std::move(collector));
    // The 3D geometry: the manufacturing copy is the 3D model's (texts traced into lines, no
    // comment or export lines) beside the part's preprocessing test, the views' profile regions
    // from the other views, and the projection of the other views at a view switch.
    {
      const TManufacturingHooks& hooks = GetManufacturingHooks();
      ASSERT_TRUE(static_cast<bool>(hooks.Convert));
      EXPECT_TRUE(static_cast<bool>(hooks.PartNeedsPreprocessing));
      CMachineCollectionDrawingContainer sample;
      for (int i = 0; i < 6; ++i) sample.AddContainer();
      CDrawingContainer* top = sample.GetContainer(0);
      CText* text = top->AddText(false, false, T2DPoint{0, 0}, 5, "T", &RomanStrokeFont, true);
      text->SetLineMachineTool(mttMill);
      top->AddStraight(true, T2DPoint{0, 10}, T2DPoint{20, 10})->SetLineMachineTool(mttComment);
      std::unique_ptr<CCollectionDrawingContainer> copy(hooks.Convert(sample, 0, false));
      ASSERT_NE(copy, nullptr);
      CDrawingContainer* copied = copy->GetContainer(0);
      ASSERT_GT(copied->GetGraphObjCount(), 0);
      for (int i = 0; i < copied->GetGraphObjCount(); ++i) {
        EXPECT_EQ(dynamic_cast<CText*>(copied->GetGraphObj(i)), nullptr);
        EXPECT_NE(copied->GetGraphObj(i)->GetLineMachineTool(), mttComment);
      }
      TViewProfileBuilder builder = SetViewProfileBuilder(nullptr);
      EXPECT_TRUE(static_cast<bool>(builder));
      SetViewProfileBuilder(std::move(builder));
      EXPECT_TRUE(static_cast<bool>(ShellSlots().ProjectOtherViews));
    }
    // The sheet kinds: the router, the laser and the water jet, made by the works object, and
    // the streamed classes of the sheet and beam-cutter lines' parameters.
    EXPECT_TRUE(IsMachineKindRegistered(mtRouterCNC));
    EXPECT_TRUE(IsComponentClassRegistered("CSheetParams"));
    EXPECT_TRUE(IsComponentClassRegistered("CLCMParams"));
    EXPECT_NE(dynamic_cast<CSheetMachine*>(Vellworks->MachineToolByMTT(mtRouterCNC)), nullptr);
    for (std::uint8_t beam : {mtLaserCutter, mtWaterJet}) {
      EXPECT_TRUE(IsMachineKindRegistered(beam));
      CMachineTool* machine = Vellworks->MachineToolByMTT(beam);
      ASSERT_NE(dynamic_cast<CSheetMachine*>(machine), nullptr);
      EXPECT_EQ(machine->GetMTI(), beam == mtLaserCutter ? 8 : 25);
    }
    // The wire EDM, a beam cutter of its own.
    EXPECT_TRUE(IsMachineKindRegistered(mtWireEDM));
    ASSERT_NE(dynamic_cast<CSheetMachine*>(Vellworks->MachineToolByMTT(mtWireEDM)), nullptr);
    EXPECT_EQ(Vellworks->MachineToolByMTT(mtWireEDM)->GetMTI(), 26);
    // The CNC punch, with its catalogue from the price file, and its lines' parameter classes.
    EXPECT_TRUE(IsMachineKindRegistered(mtCNCPunch));
    EXPECT_TRUE(IsComponentClassRegistered("CCNCPunchParams"));
    EXPECT_TRUE(IsComponentClassRegistered("CCNCPunchOperationParams"));
    auto* turret = dynamic_cast<CCNCPunch*>(Vellworks->MachineToolByMTT(mtCNCPunch));
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(turret->GetMTI(), 23);
    EXPECT_EQ(turret->GetColor(), 0u);
    ASSERT_NE(turret->GetToolsLibrary(), nullptr);
    EXPECT_GT(turret->GetToolsLibrary()->GetCount(), 0);
    // The press brake with its bend lines' parameters and its panel class, the bend notes'
    // services and the plans' mating-parts question. The part geometry folds bent parts for
    // the punch check and answers the bend-line questions.
    EXPECT_TRUE(IsMachineKindRegistered(mtBending));
    EXPECT_EQ(Vellworks->MachineToolByMTT(mtBending)->GetMTI(), 10);
    EXPECT_TRUE(static_cast<bool>(ControlsFormClass(kBenderControlsFormClass)()));
    EXPECT_EQ(GetBendGeometry(), &PartBendGeometry());
    // The part's solid: the machined half (the solid of the views) and the bent half (the
    // folded pieces).
    EXPECT_NE(dynamic_cast<CPartSolidBuilder*>(GetPartSolidBuilder()), nullptr);
    EXPECT_TRUE(IsComponentClassRegistered("CBenderParams"));
    ASSERT_NE(GetBendTapServices(), nullptr);
    EXPECT_DOUBLE_EQ(GetBendTapServices()->GetBenderInsideRadius(), kDefaultBendRadius);
    EXPECT_TRUE(static_cast<bool>(GetPlanHintSources().Bender));
    // The tapping kind with its panel, its lines' parameters, the tapped-hole query of the beam
    // cutters and the mill, and the main window's marks of tapped holes.
    EXPECT_TRUE(IsMachineKindRegistered(mtTap));
    EXPECT_TRUE(IsComponentClassRegistered("CTapParams"));
    CMachineTool* tapper = Vellworks->MachineToolByMTT(mtTap);
    ASSERT_NE(dynamic_cast<CTap*>(tapper), nullptr);
    EXPECT_EQ(tapper->GetMTI(), 19);
    EXPECT_NE(dynamic_cast<CTap*>(tapper)->GetCutToolLibrary(), nullptr);
    EXPECT_NE(tapper->GetControlsForm(), nullptr);
    EXPECT_NE(GetTapCircleQuery(), nullptr);
    EXPECT_TRUE(static_cast<bool>(ShellSlots().IsTappedHole));
    // The extrusion: the composite of its run (5) and die (4), with its panel.
    EXPECT_TRUE(IsMachineKindRegistered(mtExtrusion));
    auto* extrusion = dynamic_cast<CExtrusion*>(Vellworks->MachineToolByMTT(mtExtrusion));
    ASSERT_NE(extrusion, nullptr);
    EXPECT_EQ(extrusion->RunMachine()->GetMTI(), 5);
    EXPECT_EQ(extrusion->ToolMachine()->GetMTI(), 4);
    EXPECT_NE(extrusion->GetControlsForm(), nullptr);
    // The finisher, MTI 6, with its expert and price calculator, the sample's finishing methods and
    // offers, and the warning about an opened design's methods that the price file lacks.
    EXPECT_TRUE(IsMachineKindRegistered(mtFinisher));
    auto* finisher = dynamic_cast<CFinisher*>(Vellworks->MachineToolByMTT(mtFinisher));
    ASSERT_NE(finisher, nullptr);
    EXPECT_EQ(finisher->GetMTI(), 6);
    EXPECT_NE(dynamic_cast<CFinisherExpert*>(finisher->GetExpert()), nullptr);
    EXPECT_NE(dynamic_cast<CFinisherPriceCalculator*>(finisher->GetPriceCalculator()), nullptr);
    EXPECT_GT(finisher->GetAvailableProcessesCount(), 0);
    EXPECT_GT(finisher->GetPricingRecordsCount(), 0);
    EXPECT_NE(finisher->GetCompatibilityManager(), nullptr);
    EXPECT_TRUE(static_cast<bool>(ShellSlots().ShowUnsupportedFinishingMethods));
    // The mill's settings block is read past while the shop has no mill kind; its expert is given,
    // and the mill itself, MTI 1, with its price calculator.
    EXPECT_TRUE(HasMachineBlockSkipper(mtMill));
    EXPECT_TRUE(static_cast<bool>(MillExpertFactory()));
    {
      // Its checks of walls, edges, grooves and heights fill their slots.
      const TMillingCheckFamilies families = SetMillingCheckFamilies({});
      SetMillingCheckFamilies(families);
      for (const TMillingCheckFamilies::TCheck* slot : {&families.SideEdgeAngles, &families.NearEdges, &families.FarEdges,
                                                        &families.Grooves, &families.HeightsDifferFromOuter,
                                                        &families.RecessWallAngles})
        EXPECT_TRUE(static_cast<bool>(*slot));
    }
    EXPECT_TRUE(IsMachineKindRegistered(mtMill));
    ASSERT_NE(Vellworks->MachineToolByMTT(mtMill), nullptr);
    EXPECT_EQ(Vellworks->MachineToolByMTT(mtMill)->GetMTI(), 1);
    EXPECT_NE(Vellworks->MachineToolByMTT(mtMill)->GetPriceCalculator(), nullptr);
    // Mill lines carry the mill's parameters with operation sets of mill planning, both streamed;
    // the zones measure their toolpaths.
    {
      auto* shopMill = dynamic_cast<CFabricationMachine*>(Vellworks->MachineToolByMTT(mtMill));
      ASSERT_NE(shopMill, nullptr);
      auto lineParams = std::make_unique<CMillParams>();
      CMillParams* millParams = lineParams.get();
      EXPECT_NE(dynamic_cast<CMillOperationParams*>(millParams->GetOperationParams()), nullptr);
      EXPECT_NE(dynamic_cast<CMillOperationParams*>(millParams->GetFarSideOperationParams()), nullptr);
      EXPECT_TRUE(IsComponentClassRegistered("CMillParams"));
      EXPECT_TRUE(IsComponentClassRegistered("CMillOperationParams"));
      const TZoneToolpathMeasurer measurer = SetZoneToolpathMeasurer(nullptr);
      EXPECT_TRUE(static_cast<bool>(measurer));
      SetZoneToolpathMeasurer(measurer);
    }
    // The mill sequences, simulates, and hands a vacuum mold's settings back when its simulation
    // ends.
    {
      const TMillSequenceFactory sequences = SetMillSequenceFactory(nullptr);
      EXPECT_TRUE(static_cast<bool>(sequences));
      SetMillSequenceFactory(sequences);
      const TMillSimulatorFactory simulators = SetMillSimulatorFactory(nullptr);
      EXPECT_TRUE(static_cast<bool>(simulators));
      SetMillSimulatorFactory(simulators);
      const TSimulationEndCallback ends = SetSimulationEndCallback(nullptr);
      EXPECT_TRUE(static_cast<bool>(ends));
      SetSimulationEndCallback(ends);
      EXPECT_TRUE(IsMachineKindRegistered(mtVacMold));
      EXPECT_TRUE(IsMachineKindRegistered(mtVacMoldDieCut));
    }
    // New lines take the machine the preferences name, the CNC punch by default, not the mill
    // that the works object starts with.
    EXPECT_EQ(Vellworks->CurrentMachineType, mtCNCPunch);
  });
  TPartOuterRegionFinder after = SetPartOuterRegionFinder(nullptr);
  EXPECT_FALSE(static_cast<bool>(after)) << "the run takes its hooks away again";
  EXPECT_FALSE(static_cast<bool>(MillExpertFactory()));
  {
    const TSimulationEndCallback ends = SetSimulationEndCallback(nullptr);
    EXPECT_FALSE(static_cast<bool>(ends)) << "the simulation end goes with the run";
  }
  {
    const TMillingCheckFamilies families = SetMillingCheckFamilies({});
    SetMillingCheckFamilies(families);
    EXPECT_FALSE(static_cast<bool>(families.SideEdgeAngles)) << "the milling checks go with the run";
  }
  EXPECT_EQ(MainForm, nullptr);
  EXPECT_EQ(AppPriceFileManager, nullptr);
  EXPECT_EQ(OpenedFilesManager, nullptr);
  EXPECT_EQ(TooltipsManager, nullptr);
  EXPECT_EQ(ZOVFeaturesManager, nullptr);
  EXPECT_FALSE(static_cast<bool>(ShellSlots().WorksObject));
  EXPECT_FALSE(static_cast<bool>(FeatureServices().Suggestion));
  EXPECT_EQ(GetSequenceMarker(), nullptr);
  EXPECT_EQ(GetOrderJobFacts(), nullptr);
  EXPECT_DOUBLE_EQ(GetTapDrillDiameter(TThreadSpec{1, 6.0, 1.0, 1}), 0.85 * 6.0);
  EXPECT_FALSE(HandleAppException(std::make_exception_ptr(std::runtime_error("after"))));
}

TEST(Shell, TheWindowShowsItsMenusModeButtonsAndStatusPanels) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([] {
    ASSERT_NE(MainForm, nullptr);
    EXPECT_EQ(MainForm->ShownCaption(), "Tessaline - Untitled");
    EXPECT_TRUE(ReadSetting("RUN", false)) << "true while the program runs";
    // The shortcut texts after the captions of the items the window has.
    struct Item {
      const char* Name;
      const char* Text;
    };
    const Item items[] = {{"UndoMI", "&Undo\t\tCtrl+Z"},        {"RedoMI", "&Redo\t\tCtrl+Shift+Z"},
                          {"SelectAllMI", "Select &All\tCtrl+A"}, {"ZoomPreviousMI", "&Out\t\t\t-"},
                          {"PreferencesMI", "Pr&eferences...\tF2"}, {"GroupMI", "&Group\t\tCtrl+G"},
                          {"Prior1", "Prior\t\tShift+TAB"},      {"Next1", "&Next\t\tTAB"}};
    for (const Item& item : items) {
      QAction* action = MainForm->FindAction(item.Name);
      ASSERT_NE(action, nullptr) << item.Name;
      EXPECT_EQ(action->text().toStdString(), item.Text);
    }
    // The mode buttons set the editor's mode, and follow it.
    C2DEditor& editor = MainForm->Editor();
    MainForm->FindAction("LineButton")->trigger();
    EXPECT_EQ(editor.GetCurrentEditorMode(), edStraight);
    editor.SetCurrentEditorMode(edCircle);
    EXPECT_TRUE(MainForm->FindAction("CircleButton")->isChecked());
    MainForm->FindAction("DirectSelectButton")->trigger();
    EXPECT_EQ(editor.GetCurrentEditorMode(), edSelect);
    // Status panels of 14, 45, 14, 7 and 20 % of the window.
    MainForm->resize(1000, 700);
    QApplication::processEvents();
    const int shares[] = {14, 45, 14, 7, 20};
    for (int i = 0; i < kStatusPanelCount; ++i)
      EXPECT_EQ(MainForm->Status()->PanelWidth(i), shares[i] * MainForm->width() / 100) << i;
    // A hint takes the message panel and gives the status text back.
    MainForm->activateWindow();
    QApplication::setActiveWindow(MainForm);
    MainForm->Status()->SetPanelText(kStatusMessagePanel, "1 line selected");
    MainForm->StatusTextWritten();
    MainForm->AppHint("Draw a line");
    EXPECT_EQ(MainForm->Status()->PanelText(kStatusMessagePanel), "Draw a line");
    MainForm->AppHint("");
    EXPECT_EQ(MainForm->Status()->PanelText(kStatusMessagePanel), "1 line selected");
    // About through the command table; the checklist from the Job menu.
    ModalAnswers answers(CloseModal);
    EXPECT_EQ(RunFeature(65), kFeatureDone);
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_NE(answers.Texts[0].find("Price file number: "), AnsiString::npos) << answers.Texts[0];
    MainForm->FindAction("ChecklistItem")->trigger();
    EXPECT_EQ(answers.Texts.size(), 2u) << "the checklist came and went";
    // Job | Settings opens the Job settings.
    QString settingsTitle;
    {
      ModalAnswers settings([&settingsTitle](QWidget* modal) { settingsTitle = modal->windowTitle(); });
      MainForm->FindAction("Settings1")->trigger();
    }
    EXPECT_EQ(settingsTitle, "Job settings");
  });
  EXPECT_FALSE(ReadSetting("RUN", true)) << "false after an orderly end";
}

TEST(Shell, TheMenusOpenThePrintPreferencesAndMaterialDialogs) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([] {
    ASSERT_NE(MainForm, nullptr);
    const struct {
      const char* Item;
      const char* Caption;
    } cases[] = {{"PrintMI", "Print Design"}, {"PreferencesMI", "Preferences"}, {"Material1", "Choose Part Material"}};
    for (const auto& c : cases) {
      QString seen;
      QTimer::singleShot(0, [&seen] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
          seen = dialog->windowTitle();
          dialog->reject();
        }
      });
      MainForm->FindAction(c.Item)->trigger();
      EXPECT_EQ(seen.toStdString(), c.Caption);
    }
  });
}

// About and the Update Price File window name the sample price file by one number, the one the
// ordering wizard asks to compare with the web page.
TEST(Shell, AboutAndUpdatePriceFileShowOnePriceFileNumber) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([] {
    ASSERT_NE(MainForm, nullptr);
    ASSERT_NE(AppPriceFileManager, nullptr);
    const std::string number = std::to_string(AppPriceFileManager->GetPriceFileVersion());
    AnsiString about;
    std::vector<std::pair<AnsiString, AnsiString>> rows;
    {
      ModalAnswers answers([&](QWidget* modal) {
        if (auto* form = qobject_cast<TUpdatePriceFileForm*>(modal))
          for (int r = 0; r < form->InfoGrid->GetRowCount(); ++r)
            rows.emplace_back(form->InfoGrid->GetCell(0, r), form->InfoGrid->GetCell(1, r));
        CloseModal(modal);
      });
      EXPECT_EQ(RunFeature(65), kFeatureDone);
      // The window Order | Update Price File opens, on the price file the program runs on; it is
      // never asked to download (a preference may start that at once), and would ask here only.
      TUpdatePriceFileForm update("/tmp", "http://127.0.0.1:9/zov.dat", MainForm);
      update.Execute(AnsiString(), false);
      ASSERT_EQ(answers.Texts.size(), 2u);
      about = answers.Texts[0];
    }
    EXPECT_NE(about.find("Price file number: " + number + "\n"), AnsiString::npos) << about;
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::pair<AnsiString, AnsiString>("Price file number", number)));
    for (const auto& row : rows) EXPECT_NE(row.first, "Current version") << "the data version is named as such";
  });
}

// Print on a system without printers names the PDF file it prints into, with no Device Setup;
// the first print writes it.
TEST(Shell, PrintWithoutPrintersPrintsIntoAPdfAtOnce) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this system lists printers";
  PlainStart();
  RunProgram([] {
    ASSERT_NE(MainForm, nullptr);
    C2DEditor& editor = MainForm->Editor();
    editor.GetCurrDrawingContainer()->UndoRecordObjAdded(editor.AddLine(0, 0, 100, 0), true);
    const QString pdf = DefaultPdfFileName("Untitled");
    QFile::remove(pdf);
    QString shown;
    QTimer::singleShot(0, [&shown] {
      if (auto* dialog = qobject_cast<TPrintDrawingForm*>(QApplication::activeModalWidget())) {
        shown = dialog->LabelPrinterName->text();
        dialog->PrintButton->click();
      }
    });
    MainForm->FindAction("PrintMI")->trigger();
    EXPECT_EQ(shown, pdf);
    EXPECT_TRUE(QFileInfo(pdf).size() > 0) << pdf.toStdString();
    QFile::remove(pdf);
    MainForm->Works()->SetModified(false);
  });
}

TEST(Shell, TheCoordinatorMenuSetsThePricingModeAndTheValidationHasItsWindows) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([] {
    ASSERT_NE(MainForm, nullptr);
    QMenu* coor = MainForm->FindMenu("CoordMenuItem");
    ASSERT_NE(coor, nullptr);
    EXPECT_FALSE(coor->menuAction()->isVisible()) << "customers do not see it";
    QAction* automatic = MainForm->FindAction("AutomaticPricingModeMI");
    QAction* pzovo = MainForm->FindAction("PzovoPricingModeMI");
    QAction* manual = MainForm->FindAction("ManualPricingModeMI");
    ASSERT_TRUE(automatic != nullptr && pzovo != nullptr && manual != nullptr);
    EXPECT_EQ(manual->text(), "Manual Pricing Mode...");
    EXPECT_TRUE(automatic->isChecked());
    // The manual mode's window: Cancel keeps the mode, OK takes the manual one.
    bool ok = false;
    ModalAnswers answers([&ok](QWidget* shown) {
      if (auto* button = shown->findChild<QPushButton*>(ok ? "OkBtn" : "CancelBtn")) button->click();
      else shown->close();
    });
    manual->trigger();
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_EQ(ShellSlots().GetPricingMode(), 0);
    EXPECT_TRUE(automatic->isChecked());
    EXPECT_FALSE(manual->isChecked());
    ok = true;
    manual->trigger();
    EXPECT_EQ(ShellSlots().GetPricingMode(), 2);
    EXPECT_TRUE(manual->isChecked());
    EXPECT_FALSE(automatic->isChecked());
    pzovo->trigger();
    EXPECT_EQ(ShellSlots().GetPricingMode(), 1);
    EXPECT_TRUE(pzovo->isChecked());
    automatic->trigger();
    EXPECT_EQ(ShellSlots().GetPricingMode(), 0);
    // The analysis's warnings and the validation log open windows.
    EXPECT_TRUE(static_cast<bool>(GetValidationServices().ShowJobWarnings));
    EXPECT_TRUE(static_cast<bool>(GetValidationServices().ShowLines));
    const std::size_t before = answers.Texts.size();
    MainForm->FindAction("ValidationLogPriceMI")->trigger();
    ASSERT_GT(answers.Texts.size(), before);
    EXPECT_NE(answers.Texts.back().find("Total time: 00:00:0"), AnsiString::npos) << answers.Texts.back();
  });
  EXPECT_FALSE(static_cast<bool>(GetValidationServices().ShowJobWarnings));
}

TEST(Shell, ThePriceWindowRunsOnTheJobOfTheOpenDesign) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("price");
  const std::string named = folder + "/bracket.zov";
  WriteDesign(named, 25);
  RunProgram(
      [] {
        ASSERT_NE(Vellworks, nullptr);
        CJob& job = *Vellworks->GetJob();
        // A line without a machine: the plan run's one plan is its error, shown at once.
        int notices = 0;
        ModalAnswers answers([&](QWidget* shown) {
          auto* price = qobject_cast<TAnalyzeAndPriceForm*>(shown);
          if (price == nullptr) {
            ++notices;
            shown->close();
            return;
          }
          EXPECT_EQ(price->windowTitle(), "Price");
          ASSERT_EQ(price->PriceOptionsLV->topLevelItemCount(), 1);
          EXPECT_EQ(price->PriceOptionsLV->topLevelItem(0)->text(0), " - ");
          EXPECT_TRUE(price->SummaryMemo->isVisible());
          EXPECT_FALSE(price->PricingPanel->isVisible());
          EXPECT_FALSE(price->PanelCostReduction->isVisible());
          // The customer types another quantity; two seconds later the plans are run again.
          price->PartQuantityEdit->setFocus();
          price->PartQuantityEdit->selectAll();
          QTest::keyClicks(price->PartQuantityEdit, "7");
          EXPECT_TRUE(price->DelayTimer->isActive());
          EXPECT_TRUE(QTest::qWaitFor([&] { return !price->DelayTimer->isActive(); }, 5000));
          EXPECT_TRUE(price->PriceOptionsLV->isEnabled());
          EXPECT_EQ(price->PriceOptionsLV->topLevelItemCount(), 1);
          QTest::mouseClick(price->OkBtn, Qt::LeftButton);
        });
        // Job | Price, as the customer chooses it.
        QAction* price = MainForm->FindAction("AnalyzeMI");
        ASSERT_NE(price, nullptr);
        price->trigger();
        EXPECT_EQ(notices, 2);
        ASSERT_GE(answers.Texts.size(), 2u);
        EXPECT_NE(answers.Texts[0].find("No fabrication machines are used in your design."), AnsiString::npos)
            << answers.Texts[0];
        EXPECT_EQ(job.GetQuantity(), 7);
        EXPECT_EQ(job.GetSelectedMfgPlanIndex(), -1);
      },
      {named});
  std::filesystem::remove_all(folder);
}

TEST(Shell, ACrashedRunIsRecoveredAndCancelAtTheSaveQuestionKeepsTheWindow) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("recovery");
  const std::string bracket = folder + "/bracket.zov";
  WriteDesign(bracket, 40);
  // A run that ended without its orderly end left the marker and its copy.
  WriteSetting("RUN", true);
  WriteSetting("Last edited file", AnsiString(bracket));
  WriteDesign(UserDataFile("autosave"), 70);
  RunProgram([&] {
    ASSERT_NE(MainForm, nullptr);
    EXPECT_EQ(MainForm->ShownCaption().toStdString(), "Tessaline - " + bracket + "*, restored");
    EXPECT_DOUBLE_EQ(FirstLineLength(), 70);
    EXPECT_TRUE(MainForm->Works()->IsModified()) << "a restored design is not saved";
    EXPECT_TRUE(std::filesystem::exists(UserDataFile("autosave"))) << "the copy stays until it is saved";
    // Closing asks; Cancel keeps the window, yet its placement and the text height are stored.
    MainForm->move(30, 40);
    GetOutlineTTFCache()->SetDefaultTextHeight(7.5);
    ModalAnswers answers([](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_FALSE(MainForm->close());
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_NE(answers.Texts[0].find("The design has been modified. Save it?"), AnsiString::npos);
    EXPECT_TRUE(MainForm->isVisible());
    CRegistryManager placement(kDlgPositionsKey + AnsiString("\\MainForm"), false);
    EXPECT_TRUE(placement.FOpened);
    EXPECT_TRUE(placement.ValueExists("Form normal left pos"));
    EXPECT_DOUBLE_EQ(CRegistryManager(kAppSettingsKey, false).ReadFloatDef("Text height", 0), 7.5);
  });
  EXPECT_FALSE(ReadSetting("RUN", true));
  EXPECT_FALSE(std::filesystem::exists(UserDataFile("autosave"))) << "an orderly end deletes the copy";
  std::filesystem::remove_all(folder);
}

TEST(Shell, TheCommandLineWinsThenTheLastEditedDesignOpensWhenWanted) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("start-choice");
  const std::string named = folder + "/named.zov";
  WriteDesign(named, 25);
  WriteSetting("RUN", true);
  WriteDesign(UserDataFile("autosave"), 70);
  RunProgram(
      [&] {
        EXPECT_EQ(MainForm->ShownCaption().toStdString(), "Tessaline - " + named);
        EXPECT_DOUBLE_EQ(FirstLineLength(), 25);
        EXPECT_FALSE(MainForm->IsRestored());
      },
      {named});
  // The design named is now the most recent one.
  WriteSetting("ReadLastEditedStarting", true);
  RunProgram([&] {
    EXPECT_EQ(MainForm->ShownCaption().toStdString(), "Tessaline - " + named);
    EXPECT_DOUBLE_EQ(FirstLineLength(), 25);
  });
  WriteSetting("ReadLastEditedStarting", false);
  RunProgram([] {
    EXPECT_EQ(MainForm->ShownCaption(), "Tessaline - Untitled");
    EXPECT_EQ(FirstLineLength(), -1);
  });
  std::filesystem::remove_all(folder);
}

TEST(Shell, TheWelcomeTickedStaysAwayNextTime) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  CRegistryManager(kAppSettingsKey, true).DeleteValue("ShowMessageAtStartUp");
  // The welcome comes before the program counts as started: a watcher answers it as it comes.
  std::atomic<bool> answered{false}, stop{false};
  std::thread watcher([&] {
    while (!stop && !answered) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      QCoreApplication* app = QCoreApplication::instance();
      if (app == nullptr) continue;
      QMetaObject::invokeMethod(
          app,
          [&] {
            auto* welcome = qobject_cast<TInfoMessagesForm*>(QApplication::activeModalWidget());
            if (welcome == nullptr || answered) return;
            EXPECT_EQ(welcome->windowTitle(), "Welcome!");
            EXPECT_TRUE(welcome->QuickStartLabel->isVisible());
            welcome->DoNotShowCB->setChecked(true);
            answered = true;
            welcome->OkBtn->click();
          },
          Qt::QueuedConnection);
    }
  });
  RunProgram([&] {
    EXPECT_TRUE(answered) << "the welcome was shown first";
    stop = true;
    watcher.join();
  });
  if (watcher.joinable()) {
    stop = true;
    watcher.join();
  }
  EXPECT_FALSE(ReadSetting("ShowMessageAtStartUp", true));
  // The next start goes straight to the window.
  RunProgram([] { EXPECT_EQ(QApplication::activeModalWidget(), nullptr); });
}

TEST(Shell, ExceptionsOfTheEventLoopAreLoggedOrShownAsLowResources) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  std::filesystem::remove(UserDataFile("Except.txt"));
  RunProgram([] {
    ModalAnswers answers(CloseModal);
    Failing boom("Cannot read the part");
    Failing low("Not enough storage is available to process this command.");
    QEvent first(QEvent::User), second(QEvent::User);
    QCoreApplication::sendEvent(&boom, &first);
    QCoreApplication::sendEvent(&low, &second);
    ASSERT_EQ(answers.Texts.size(), 2u);
    EXPECT_NE(answers.Texts[0].find("Cannot read the part"), AnsiString::npos) << answers.Texts[0];
    EXPECT_NE(answers.Texts[1].find(kLowResourcesText), AnsiString::npos) << answers.Texts[1];
  });
  const std::string log = ReadAll(UserDataFile("Except.txt"));
  std::size_t entries = 0;
  for (std::size_t at = log.find("\t\n"); at != std::string::npos; at = log.find("\t\n", at + 2)) ++entries;
  EXPECT_EQ(entries, 3u) << log;
  EXPECT_NE(log.find("\t\nException std::runtime_error: Cannot read the part\t\n" + std::string(26, '-') + "\t\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("storage"), std::string::npos) << "the resources hint is not logged";
}

TEST(Shell, TroubleshootingWithoutAWayToSendSaysSoAndLeavesNoCopy) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([] {
    TShellSlots withoutReporter = ShellSlots();
    withoutReporter.ErrorReporter = nullptr;
    const TShellSlots before = SetShellSlots(withoutReporter);
    ModalAnswers answers(CloseModal);
    MainForm->FindAction("TroubleshootingMI")->trigger();
    SetShellSlots(before);
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_NE(answers.Texts[0].find("The troubleshooting report was not sent."), AnsiString::npos)
        << answers.Texts[0];
    EXPECT_FALSE(std::filesystem::exists(UserDataFile("TmpDrawing.zov")));
    EXPECT_EQ(MainForm->ShownCaption(), "Tessaline - Untitled");
    EXPECT_EQ(MainForm->DesignFileName(), "Untitled");
  });
}

TEST(Shell, TroubleshootingOpensTheOrderingWizardWithTheDesignAndLeavesNoCopy) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([] {
    QStringList titles;
    bool copyWhileOpen = false;
    ModalAnswers answers([&](QWidget* modal) {
      titles << modal->windowTitle();
      copyWhileOpen = copyWhileOpen || std::filesystem::exists(UserDataFile("TmpDrawing.zov"));
      CloseModal(modal);
    });
    MainForm->FindAction("TroubleshootingMI")->trigger();
    ASSERT_FALSE(titles.isEmpty());
    EXPECT_EQ(titles.front(), "Troubleshooting");
    EXPECT_TRUE(copyWhileOpen) << "the wizard sends the design saved beside it";
    EXPECT_FALSE(std::filesystem::exists(UserDataFile("TmpDrawing.zov")));
  });
}

TEST(Shell, SavesKeepOneBackupAndTheAutosaveCopyFollowsTheDesignsLife) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  // A dot in the folder's name never moves the backup.
  const std::string folder = Folder("files.v2");
  const std::string part = folder + "/part.zov";
  WriteDesign(part, 40);
  const std::string autosave = UserDataFile("autosave");
  RunProgram([&] {
    ASSERT_TRUE(MainForm->OpenDesignFile(part));
    EXPECT_TRUE(MainForm->AutosaveTimerObject()->isActive()) << "\"Autosave\" is on by default";
    EXPECT_EQ(MainForm->AutosaveTimerObject()->interval(), 10 * 60 * 1000);
    const std::string first = ReadAll(part);
    ASSERT_TRUE(MainForm->SaveDesign());
    EXPECT_EQ(ReadAll(folder + "/part.bak"), first);
    const std::string second = ReadAll(part);
    ASSERT_TRUE(MainForm->SaveDesign());
    EXPECT_EQ(ReadAll(folder + "/part.bak"), second) << "one level: the file before the last save";

    // A tick writes the copy and changes nothing the user sees.
    const QString caption = MainForm->windowTitle();
    MainForm->Works()->SetModified(true);
    MainForm->AutosaveTimerTimer();
    EXPECT_TRUE(std::filesystem::exists(autosave));
    EXPECT_TRUE(MainForm->Works()->IsModified());
    EXPECT_EQ(MainForm->windowTitle(), caption);
    MainForm->Works()->SetModified(false);
    MainForm->AutosaveTimerTimer();
    EXPECT_FALSE(MainForm->Works()->IsModified()) << "a tick on an unchanged design keeps it unchanged";

    // A failed open keeps the design and the copy.
    ModalAnswers answers([](QWidget* modal) { CloseModal(modal); });
    EXPECT_FALSE(MainForm->OpenDesignFile(folder + "/missing.zov"));
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_NE(answers.Texts[0].find("Error: Design does not exist."), AnsiString::npos);
    EXPECT_TRUE(std::filesystem::exists(autosave));

    // An ordinary save removes the copy.
    ASSERT_TRUE(MainForm->SaveDesign());
    EXPECT_FALSE(std::filesystem::exists(autosave));

    // "Autosave" off stops the timer at once.
    GlobalPreferences->SetBoolOption("Autosave", false);
    MainForm->ApplyPreferences();
    EXPECT_FALSE(MainForm->AutosaveTimerObject()->isActive());
    GlobalPreferences->SetBoolOption("Autosave", true);
    MainForm->ApplyPreferences();
    EXPECT_TRUE(MainForm->AutosaveTimerObject()->isActive());
  });
  std::filesystem::remove_all(folder);
}

TEST(Shell, AFailedSaveKeepsTheFileItsBackupAndTheName) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("failed-save");
  const std::string part = folder + "/part.zov";
  WriteDesign(part, 40);
  RunProgram([&] {
    ASSERT_TRUE(MainForm->OpenDesignFile(part));
    ASSERT_TRUE(MainForm->SaveDesign());
    const std::string file = ReadAll(part), backup = ReadAll(folder + "/part.bak");
    const QString caption = MainForm->windowTitle();
    // The save's temporary file cannot be made (a folder stands in its way; root ignores modes).
    std::filesystem::create_directory(part + ".tmp~");
    ModalAnswers answers([](QWidget* modal) { CloseModal(modal); });
    MainForm->Works()->SetModified(true);
    EXPECT_FALSE(MainForm->SaveDesign());
    EXPECT_EQ(answers.Texts.size(), 1u) << "a failed save is always reported";
    EXPECT_EQ(ReadAll(part), file);
    EXPECT_EQ(ReadAll(folder + "/part.bak"), backup);
    EXPECT_EQ(MainForm->windowTitle(), caption);
    EXPECT_EQ(MainForm->DesignFileName(), part);
    EXPECT_TRUE(MainForm->Works()->IsModified());
  });
  std::filesystem::remove_all(folder);
}

// A file cut inside its job block is refused and changes nothing of the open design: not its
// lines, quantity, e-mail, name or modified mark; a later save writes the open design.
TEST(Shell, ADamagedDesignLeavesTheOpenOneAndItsNameAsTheyWere) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("damaged-open");
  const std::string part = folder + "/part.zov";
  const std::string other = folder + "/other.zov";
  WriteDesign(part, 40);
  WriteDesign(other, 90);
  RunProgram([&] {
    // The other design, saved whole with quantity 250, then cut inside its job block.
    ASSERT_TRUE(MainForm->OpenDesignFile(other));
    Vellworks->GetJob()->SetQuantity(250);
    ASSERT_TRUE(MainForm->SaveDesign());
    const std::string whole = ReadAll(other);
    std::size_t customer = 0;
    for (int i = 0; i < kCustomerInfoCount; ++i) customer += Vellworks->GetJob()->GetCustomerInfo(i).size() + 2;
    std::ofstream(other, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() - customer - 12);

    ASSERT_TRUE(MainForm->OpenDesignFile(part));
    Vellworks->GetJob()->SetQuantity(40);
    Vellworks->GetJob()->SetCustomerInfo(ciEmail, "open@example.com");
    ASSERT_TRUE(MainForm->Works()->IsModified());
    const QString caption = MainForm->windowTitle();
    ModalAnswers answers([](QWidget* modal) { CloseModal(modal); });
    EXPECT_FALSE(MainForm->LoadDesign(other, false));
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_NE(answers.Texts[0].find("Error loading design."), AnsiString::npos) << answers.Texts[0];
    EXPECT_EQ(MainForm->DesignFileName(), part);
    EXPECT_EQ(MainForm->windowTitle(), caption);
    EXPECT_TRUE(MainForm->Works()->IsModified());
    EXPECT_EQ(Vellworks->GetJob()->GetQuantity(), 40);
    EXPECT_EQ(Vellworks->GetJob()->GetCustomerInfo(ciEmail), "open@example.com");
    EXPECT_DOUBLE_EQ(FirstLineLength(), 40.0);

    ASSERT_TRUE(MainForm->SaveDesign());
    ASSERT_TRUE(MainForm->LoadDesign(part, false));
    EXPECT_EQ(Vellworks->GetJob()->GetQuantity(), 40);
    EXPECT_EQ(Vellworks->GetJob()->GetCustomerInfo(ciEmail), "open@example.com");
    EXPECT_DOUBLE_EQ(FirstLineLength(), 40.0);
  });
  std::filesystem::remove_all(folder);
}

TEST(Shell, PreferencesReachTheEditorEveryViewAndTheRulers) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    CRulers* ruler = MainForm->findChild<CRulers*>("HorizontalRuler");
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(ruler->GetUnitString(), "\"") << "inches by default";
    const std::uint8_t unitBefore = CurrentLengthUnit;
    {
      CRegistryManager settings(kAppSettingsKey, true);
      const TColorRef green = 0x0000C000;  // 0x00BBGGRR
      settings.WriteBinaryData("Paper Color", &green, 4);
    }
    GlobalPreferences->Load();
    MainForm->ApplyPreferences();
    EXPECT_EQ(CurrentLengthUnit, unitBefore) << "a new paper colour leaves the units alone";
    EXPECT_EQ(MainForm->Editor().GetBckColor(), 0x0000C000);
    CCollectionDrawingContainer* design = MainForm->Editor().GetDesign();
    ASSERT_EQ(design->GetCount(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(design->GetContainer(i)->BckColor, 0x0000C000) << "view " << i;
    // The picture shows the paper away from the grid's lines.
    const QImage picture = MainForm->EditorPanel()->grabFramebuffer();
    ASSERT_FALSE(picture.isNull());
    int green = 0;
    for (int y = 0; y < picture.height(); y += 7)
      for (int x = 0; x < picture.width(); x += 7)
        if (picture.pixelColor(x, y) == QColor(0, 0xC0, 0)) ++green;
    EXPECT_GT(green, (picture.width() / 7) * (picture.height() / 7) / 2);

    // Inches to millimetres.
    {
      CRegistryManager settings(kAppSettingsKey, true);
      settings.WriteInteger("Metric Length System", 0);
    }
    GlobalPreferences->Load();
    MainForm->ApplyPreferences();
    EXPECT_EQ(ruler->GetUnitString(), "mm");
    EXPECT_FALSE(ruler->ShowsInches());
    EXPECT_EQ(MainForm->Editor().CurrLinearMetric, muMM);
    EXPECT_TRUE(MainForm->FindAction("MillimetersPI")->isChecked());
    EXPECT_FALSE(MainForm->FindAction("InchesPI")->isChecked());
    // The rulers' popup items switch the unit and move the check mark.
    MainForm->FindAction("InchesPI")->trigger();
    EXPECT_EQ(ruler->GetUnitString(), "\"");
    EXPECT_TRUE(MainForm->FindAction("InchesPI")->isChecked());
    EXPECT_FALSE(MainForm->FindAction("MillimetersPI")->isChecked());
    MainForm->FindAction("MillimetersPI")->trigger();
    EXPECT_EQ(ruler->GetUnitString(), "mm");
    EXPECT_TRUE(MainForm->FindAction("MillimetersPI")->isChecked());
    // A stored number of significant digits beyond what the formatters show is held to 5.
    {
      CRegistryManager settings(kAppSettingsKey, true);
      settings.WriteInteger("Significant digits", 8);
    }
    GlobalPreferences->Load();
    MainForm->ApplyPreferences();
    EXPECT_EQ(AppSignificantDigits, 5);
    // Plain hints follow "Show large tooltips" off.
    GlobalPreferences->SetBoolOption("Show large tooltips", false);
    MainForm->ApplyPreferences();
    ASSERT_NE(TooltipsManager, nullptr);
    EXPECT_TRUE(TooltipsManager->ShortHints);
    GlobalPreferences->SetBoolOption("Show large tooltips", true);
    CRegistryManager settings(kAppSettingsKey, true);
    settings.DeleteValue("Paper Color");
    settings.DeleteValue("Metric Length System");
    settings.DeleteValue("Significant digits");
    GlobalPreferences->Load();
    MainForm->ApplyPreferences();
  });
}

TEST(Shell, PreferencesSetTheSheetTheSmoothingAndTheNudge) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    C2DEditor& editor = MainForm->Editor();
    CCollectionDrawingContainer* design = editor.GetDesign();
    ASSERT_EQ(design->GetCount(), 6);
    struct Case {
      const char* what;
      double width, height, nudgeX, nudgeY;
      bool smooth;
      double expectWidth, expectHeight;
    };
    // Lengths in millimetres; an empty sheet from an edited settings file keeps the last one.
    const Case cases[] = {
        {"the defaults: 10 x 15 in, smoothed, 0.1 in", 254.0, 381.0, 2.54, 2.54, true, 254.0, 381.0},
        {"a wide sheet, plain lines, unequal steps", 1200.5, 300.0, 1.0, 0.5, false, 1200.5, 300.0},
        {"an empty sheet", 0.0, -5.0, 2.0, 3.0, true, 1200.5, 300.0},
    };
    for (const Case& c : cases) {
      {
        CRegistryManager settings(kAppSettingsKey, true);
        settings.WriteFloat("Grid Width", c.width);
        settings.WriteFloat("Grid Height", c.height);
        settings.WriteFloat("Horizontal Nudge", c.nudgeX);
        settings.WriteFloat("Vertical Nudge", c.nudgeY);
        settings.WriteBool("Smooth lines", c.smooth);
      }
      GlobalPreferences->Load();
      MainForm->ApplyPreferences();
      EXPECT_DOUBLE_EQ(editor.GetXmax(), c.expectWidth) << c.what;
      EXPECT_DOUBLE_EQ(editor.GetYmax(), c.expectHeight) << c.what;
      for (int i = 0; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(design->GetContainer(i)->Xmax, c.expectWidth) << c.what << ", view " << i;
        EXPECT_DOUBLE_EQ(design->GetContainer(i)->Ymax, c.expectHeight) << c.what << ", view " << i;
      }
      EXPECT_EQ(editor.Antialiasing, c.smooth) << c.what;
      EXPECT_DOUBLE_EQ(editor.GetXNudgeStep(), c.nudgeX) << c.what;
      EXPECT_DOUBLE_EQ(editor.GetYNudgeStep(), c.nudgeY) << c.what;
      EXPECT_FLOAT_EQ(editor.GetDefaultLineWidth(), 1.0f) << c.what;
    }
    // The machine colours reach the works object's table, which draws the machine lines; an
    // empty table in the preferences (not yet filled by their dialog) leaves it alone.
    CMachineColorsManager& colors = GlobalPreferences->MachineColors();
    CMachineColorsManager* shop = Vellworks->GetMachineColors();
    ASSERT_NE(shop, nullptr);
    const CMachineColorsManager saved = colors, shopBefore = *shop;
    colors.Clear();
    shop->AddColor("Comment to user", 0x00ABCDEF, 0x00ABCDEF);
    const TColorRef kept = shop->GetColor("Comment to user");
    const int keptCount = shop->GetCount();
    MainForm->ApplyPreferences();
    EXPECT_EQ(shop->GetCount(), keptCount) << "kept while the preferences have no table";
    EXPECT_EQ(shop->GetColor("Comment to user"), kept);
    colors.AddColor("Comment to user", 0x00123456, 0x00ABCDEF);
    colors.AddColor("Export", 0x00000080, 0x00000080);
    MainForm->ApplyPreferences();
    EXPECT_EQ(shop->GetCount(), 2);
    EXPECT_EQ(shop->GetColor("Comment to user"), 0x00123456u);
    EXPECT_EQ(shop->GetColor("Export"), 0x00000080u);
    colors.Assign(saved);
    shop->Assign(shopBefore);
    // A design opened later gets the sheet too.
    MainForm->NewDesign();
    EXPECT_DOUBLE_EQ(MainForm->Editor().GetDesign()->GetContainer(3)->Xmax, 1200.5);
    CRegistryManager settings(kAppSettingsKey, true);
    for (const char* name : {"Grid Width", "Grid Height", "Horizontal Nudge", "Vertical Nudge", "Smooth lines"})
      settings.DeleteValue(name);
    GlobalPreferences->Load();
    MainForm->ApplyPreferences();
  });
}

// The killed run of the next test: it edits, waits for a tick and dies without its orderly end.
TEST(Shell, KilledRunHelper) {
  if (std::getenv("TESS_KILLED_RUN") == nullptr) GTEST_SKIP() << "run by the next test only";
  TMainForm::AutosaveIntervalOverride = std::chrono::milliseconds(50);
  RunProgram([&] {
    ASSERT_TRUE(MainForm->OpenDesignFile(std::getenv("TESS_KILLED_RUN")));
    Vellworks->GetDesign()->GetContainer(0)->AddStraight(0, 10, 90, 10);
    MainForm->Works()->SetModified(true);
    MainForm->ApplyPreferences();
    (void)QTest::qWaitFor([] { return std::filesystem::exists(UserDataFile("autosave")); }, kWaitMs);
    ::raise(SIGKILL);
  });
}

TEST(Shell, AKilledRunComesBackRestoredAndModified) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("killed");
  const std::string part = folder + "/part.zov";
  WriteDesign(part, 40);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("TESS_KILLED_RUN", part.c_str(), 1);
    // An earlier test may have left this process in a folder since removed.
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    char self[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=Shell.KilledRunHelper";
    char* argv[] = {self, filter, nullptr};
    ::execv(self, argv);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  ASSERT_TRUE(std::filesystem::exists(UserDataFile("autosave")));
  RunProgram([&] {
    EXPECT_EQ(MainForm->ShownCaption().toStdString(), "Tessaline - " + part + "*, restored");
    EXPECT_TRUE(MainForm->Works()->IsModified());
    EXPECT_EQ(Vellworks->GetDesign()->GetContainer(0)->GetGraphObjCount(), 2);
  });
  std::filesystem::remove_all(folder);
}

TEST(Shell, SavingUntitledAsksForANameWithTheAutosaveTimerStopped) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    ASSERT_EQ(MainForm->DesignFileName(), "Untitled");
    ASSERT_TRUE(MainForm->AutosaveTimerObject()->isActive());
    bool asked = false, tickingWhileAsked = true;
    ModalAnswers answers([&](QWidget* modal) {
      asked = qobject_cast<QFileDialog*>(modal) != nullptr;
      tickingWhileAsked = MainForm->AutosaveTimerObject()->isActive();
      static_cast<QDialog*>(modal)->reject();
    });
    MainForm->Works()->SetModified(true);
    EXPECT_FALSE(MainForm->SaveDesign());
    EXPECT_TRUE(asked) << "Save on \"Untitled\" is Save As";
    EXPECT_FALSE(tickingWhileAsked);
    EXPECT_TRUE(MainForm->AutosaveTimerObject()->isActive()) << "running again after Cancel";
    // Still unsaved: the caption keeps the modified mark.
    EXPECT_EQ(MainForm->ShownCaption(), "Tessaline - Untitled*");
    EXPECT_TRUE(MainForm->Works()->IsModified());
  });
}

TEST(Shell, AFailingAutosaveIsReportedOnceAndTheTimerGoesOn) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string blocker = UserDataFile("autosave") + ".tmp~";
  RunProgram([&] {
    // The copy's temporary file cannot be made.
    std::filesystem::create_directory(blocker);
    ModalAnswers answers([](QWidget* modal) { CloseModal(modal); });
    for (int tick = 0; tick < 3; ++tick) MainForm->AutosaveTimerTimer();
    (void)QTest::qWaitFor([&] { return !answers.Texts.empty(); }, kWaitMs);
    EXPECT_EQ(answers.Texts.size(), 1u);
    EXPECT_TRUE(MainForm->AutosaveTimerObject()->isActive());
    std::filesystem::remove(blocker);
    MainForm->AutosaveTimerTimer();
    EXPECT_TRUE(std::filesystem::exists(UserDataFile("autosave")));
    // Once a copy was written, the next failure is said again.
    std::filesystem::remove(UserDataFile("autosave"));
    std::filesystem::create_directory(blocker);
    MainForm->AutosaveTimerTimer();
    (void)QTest::qWaitFor([&] { return answers.Texts.size() >= 2; }, kWaitMs);
    EXPECT_EQ(answers.Texts.size(), 2u);
    std::filesystem::remove(blocker);
  });
  std::filesystem::remove(blocker);
}

TEST(Shell, ASecondCopyLeavesTheFirstCopysAutosaveAndMarkerAlone) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("second-copy");
  const std::string part = folder + "/part.zov";
  WriteDesign(part, 40);
  // The first copy runs (it holds slot 0) and has written its marker and a copy.
  CInstanceSlot first(UserDataFile("Slot"));
  ASSERT_EQ(first.Index(), 0);
  WriteSetting("RUN", true);
  WriteSetting("Last edited file", AnsiString(part));
  WriteDesign(UserDataFile("autosave"), 70);
  const std::string firstCopy = ReadAll(UserDataFile("autosave"));
  RunProgram([&] {
    EXPECT_EQ(MainForm->ShownCaption(), "Tessaline - Untitled") << "another copy's work is not recovered";
    EXPECT_EQ(MainForm->GetAutosaveFileName(), UserDataFile("autosave1"));
    MainForm->AutosaveTimerTimer();
    EXPECT_TRUE(std::filesystem::exists(UserDataFile("autosave1")));
    MainForm->NewDesign();
  });
  EXPECT_EQ(ReadAll(UserDataFile("autosave")), firstCopy);
  EXPECT_TRUE(ReadSetting("RUN", false));
  EXPECT_FALSE(std::filesystem::exists(UserDataFile("autosave1"))) << "its own copy goes at its orderly end";
  WriteSetting("RUN", false);
  std::filesystem::remove(UserDataFile("autosave"));
  std::filesystem::remove_all(folder);
}

TEST(Shell, WithAutosaveOffALeftOverCopyIsStillRecovered) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("autosave-off");
  const std::string part = folder + "/part.zov";
  WriteDesign(part, 40);
  WriteSetting("Autosave", false);
  WriteSetting("RUN", true);
  WriteSetting("Last edited file", AnsiString(part));
  WriteDesign(UserDataFile("autosave"), 70);
  RunProgram([&] {
    EXPECT_FALSE(MainForm->AutosaveTimerObject()->isActive()) << "no tick";
    EXPECT_EQ(MainForm->ShownCaption().toStdString(), "Tessaline - " + part + "*, restored");
    EXPECT_DOUBLE_EQ(FirstLineLength(), 70);
  });
  EXPECT_FALSE(std::filesystem::exists(UserDataFile("autosave")));
  CRegistryManager(kAppSettingsKey, true).DeleteValue("Autosave");
  GlobalPreferences->Load();
  std::filesystem::remove_all(folder);
}

TEST(Shell, ADropOpensOnlyTheFirstExistingZovFile) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("drop");
  WriteDesign(folder + "/first.ZOV", 30);
  WriteDesign(folder + "/second.zov", 60);
  {
    std::ofstream note(folder + "/note.txt");
    note << "not a design";
  }
  RunProgram([&] {
    auto* drop = MainForm->findChild<TDragDrop*>();
    ASSERT_NE(drop, nullptr);
    ASSERT_TRUE(drop->onfilesdropped);
    const QString f = QString::fromStdString(folder);
    drop->onfilesdropped(4, {f + "/note.txt", f + "/missing.zov", f + "/first.ZOV", f + "/second.zov"});
    EXPECT_EQ(MainForm->DesignFileName(), folder + "/first.ZOV");
    EXPECT_DOUBLE_EQ(FirstLineLength(), 30);
  });
  std::filesystem::remove_all(folder);
}

TEST(Shell, TheSixViewsMirrorThoseSeenFromBehindAndTheZoomAndSnapCommandsWork) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([] {
    C2DEditor& editor = MainForm->Editor();
    CCollectionDrawingContainer* design = editor.GetDesign();
    ASSERT_EQ(design->GetCount(), 6);
    CRulers* ruler = MainForm->findChild<CRulers*>("HorizontalRuler");
    ASSERT_NE(ruler, nullptr);
    // The menu's order, separators included, and Top checked at start.
    QMenu* menu = MainForm->FindMenu("ViewMenu");
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> order;
    bool seen = false;
    for (QAction* a : menu->actions()) {
      seen = seen || a->objectName() == "TopViewItem";
      if (seen) order.push_back(a->isSeparator() ? "-" : a->text().section('\t', 0, 0).toStdString());
    }
    // The line-parameters dock's toggle follows the views.
    EXPECT_EQ(order, (std::vector<std::string>{"&Top", "&Bottom", "-", "&Front", "&Back", "-", "&Left", "&Right", "-",
                                               "Line &Parameters"}));
    EXPECT_TRUE(MainForm->FindAction("TopViewItem")->isChecked());
    EXPECT_EQ(MainForm->CurrentView(), vTop);

    // A 100 x 50 outline on Top, selected.
    CDrawingContainer* top = design->GetContainer(vTop);
    top->AddStraight(0, 0, 100, 0);
    top->AddStraight(100, 0, 100, 50);
    top->AddStraight(100, 50, 0, 50);
    top->AddStraight(0, 50, 0, 0);
    editor.SelectAll();
    ASSERT_FALSE(editor.SelectionIsEmpty());

    // Every view: bound, checked, mirrored exactly when seen from behind, fitted on first show.
    struct Case {
      const char* Item;
      TViewEnum View;
      bool Mirrored;
    };
    const Case cases[] = {{"BottomViewItem", vBottom, true}, {"FrontViewItem", vFront, false},
                          {"BackViewItem", vBack, true},     {"LeftViewItem", vLeft, true},
                          {"RightViewItem", vRight, false},  {"TopViewItem", vTop, false}};
    for (const Case& c : cases) {
      MainForm->FindAction(c.Item)->trigger();
      EXPECT_EQ(MainForm->CurrentView(), c.View) << c.Item;
      EXPECT_EQ(editor.GetCurrDrawingContainer(), design->GetContainer(c.View)) << c.Item;
      EXPECT_TRUE(MainForm->FindAction(c.Item)->isChecked()) << c.Item;
      EXPECT_EQ(editor.GetMirrorX(), c.Mirrored) << c.Item;
      EXPECT_EQ(ruler->IsMirrored(), c.Mirrored) << c.Item;
      EXPECT_NE(editor.GetZoom(), kZoomNotFitted) << c.Item;
    }
    EXPECT_TRUE(editor.SelectionIsEmpty()) << "leaving Top cleared its selection";

    // An empty Bottom opens on Top's outline mirrored about the work area's width.
    MainForm->FindAction("BottomViewItem")->trigger();
    const double width = editor.GetXmax() - editor.GetXmin();
    double cx = 0, cy = 0;
    editor.retcurrentXY(MainForm->EditorPanel()->width() / 2, MainForm->EditorPanel()->height() / 2, cx, cy);
    EXPECT_NEAR(cx, width - 50, 5.0);
    EXPECT_NEAR(cy, 25, 5.0);
    // Front keeps the zoom it was left with; Left, though empty, does not zoom to Right.
    MainForm->FindAction("FrontViewItem")->trigger();
    editor.SetZoom(2.5);
    MainForm->FindAction("LeftViewItem")->trigger();
    const double leftZoom = editor.GetZoom();
    MainForm->FindAction("FrontViewItem")->trigger();
    EXPECT_DOUBLE_EQ(editor.GetZoom(), 2.5);
    MainForm->FindAction("LeftViewItem")->trigger();
    EXPECT_DOUBLE_EQ(editor.GetZoom(), leftZoom);

    // Other subsystems bring a view forward; a value beyond the six does nothing.
    ASSERT_NE(ZOVAppearenceManager, nullptr);
    ZOVAppearenceManager->ShowView(vRight);
    EXPECT_EQ(MainForm->CurrentView(), vRight);
    EXPECT_TRUE(MainForm->FindAction("RightViewItem")->isChecked());
    MainForm->ShowViewByIndex(static_cast<TViewEnum>(6));
    EXPECT_EQ(MainForm->CurrentView(), vRight);

    // The views holding a line are bold as the menu opens.
    design->GetContainer(vFront)->AddStraight(0, 0, 10, 0);
    MainForm->UpdateViewItemCounts();
    const char* items[] = {"TopViewItem", "BottomViewItem", "LeftViewItem", "RightViewItem", "FrontViewItem",
                           "BackViewItem"};
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(MainForm->FindAction(items[i])->font().bold(), i == vTop || i == vFront) << items[i];
    MainForm->ShowViewByIndex(vTop);
    // Actual size fits then sets zoom 1; the rulers' popup zooms in and out by 0.75 and to the
    // selection.
    MainForm->FindAction("ZoomActualSizeMI")->trigger();
    EXPECT_DOUBLE_EQ(editor.GetZoom(), 1.0);
    // So does the key 1, except while a text is typed.
    editor.SetZoom(3);
    QTest::keyClick(MainForm->EditorPanel(), Qt::Key_1);
    EXPECT_DOUBLE_EQ(editor.GetZoom(), 1.0);
    editor.SetZoom(3);
    QTest::keyClick(MainForm->EditorPanel(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(editor.GetZoom(), 3.0) << "Ctrl+1 is no zoom key";
    editor.SetCurrentEditorMode(edText);
    QTest::keyClick(MainForm->EditorPanel(), Qt::Key_1);
    EXPECT_DOUBLE_EQ(editor.GetZoom(), 3.0) << "a digit of the text";
    editor.SetCurrentEditorMode(edSelect);
    editor.SetZoom(1);
    // The wheel zooms by 0.9 keeping the point under the mouse, on a plain and a mirrored view.
    for (TViewEnum v : {vTop, vBottom}) {
      MainForm->ShowViewByIndex(v);
      editor.SetZoom(1);
      CEditorPanel* panel = MainForm->EditorPanel();
      const QPoint at(panel->width() / 3, panel->height() / 4);
      double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      editor.retcurrentXY(at.x(), at.y(), x0, y0);
      QWheelEvent wheel(QPointF(at), QPointF(panel->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(panel, &wheel);
      EXPECT_NEAR(editor.GetZoom(), 1.0 / 0.9, 1e-9) << ViewName(v);
      editor.retcurrentXY(at.x(), at.y(), x1, y1);
      EXPECT_NEAR(x1, x0, 0.01) << ViewName(v);
      EXPECT_NEAR(y1, y0, 0.01) << ViewName(v);
    }
    MainForm->ShowViewByIndex(vTop);
    editor.SetZoom(1);
    MainForm->FindAction("In1")->trigger();
    EXPECT_NEAR(editor.GetZoom(), 1.0 / 0.75, 1e-9);
    MainForm->FindAction("Out1")->trigger();
    EXPECT_NEAR(editor.GetZoom(), 1.0, 1e-9);
    editor.SelectAll();
    MainForm->FindAction("ToSelection1")->trigger();
    // A left click on a ruler opens its menu.
    QMenu* rulerMenu = MainForm->findChild<QMenu*>("RulerPopupMenu");
    ASSERT_NE(rulerMenu, nullptr);
    QTest::mouseClick(ruler, Qt::LeftButton, Qt::NoModifier, QPoint(40, 5));
    EXPECT_TRUE(rulerMenu->isVisible());
    rulerMenu->close();
    EXPECT_NE(editor.GetZoom(), 1.0) << "the 100 x 50 outline fills the window";
    top->ClearAll();
    design->GetContainer(vFront)->ClearAll();
    // The snap buttons start from the preferences and write them back.
    // The editor popup's "Snap to Grid" and "Snap to Lines" show and switch the same states.
    QAction* grid = MainForm->FindAction("SnapButton");
    QAction* objects = MainForm->FindAction("SnapObjButton");
    QAction* gridItem = MainForm->FindAction("SnapToGridPI");
    QAction* objectsItem = MainForm->FindAction("SnapToObjectsPI");
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(objects, nullptr);
    ASSERT_NE(gridItem, nullptr);
    ASSERT_NE(objectsItem, nullptr);
    const auto shownAlike = [&](const char* step) {
      EXPECT_EQ(gridItem->isChecked(), grid->isChecked()) << step;
      EXPECT_EQ(objectsItem->isChecked(), objects->isChecked()) << step;
    };
    EXPECT_FALSE(grid->isChecked());
    EXPECT_TRUE(objects->isChecked());
    shownAlike("at start");
    EXPECT_EQ(editor.GetSnapOptions() & 0x0F, 0x0E);
    grid->trigger();
    EXPECT_EQ(editor.GetSnapOptions() & 0x0F, 0x0F);
    EXPECT_TRUE(GlobalPreferences->GetBoolOption("Snap to grid"));
    shownAlike("grid button");
    objects->trigger();
    EXPECT_EQ(editor.GetSnapOptions() & 0x0F, 0x01);
    EXPECT_FALSE(GlobalPreferences->GetBoolOption("Snap to objects"));
    shownAlike("objects button");
    objectsItem->trigger();
    EXPECT_TRUE(objects->isChecked());
    EXPECT_TRUE(GlobalPreferences->GetBoolOption("Snap to objects"));
    shownAlike("popup item");
    gridItem->trigger();
    EXPECT_FALSE(grid->isChecked());
    shownAlike("grid item");
    GlobalPreferences->SetBoolOption("Snap to grid", false);
    GlobalPreferences->SetBoolOption("Snap to objects", true);
    MainForm->UpdateSnapControls();
    EXPECT_FALSE(grid->isChecked());
    shownAlike("from the preferences");
    EXPECT_EQ(editor.GetSnapOptions() & 0x0F, 0x0E);
  });
}

// ---------------------------------------------------------------- the command line, help, statistics

namespace {

// The program started as a separate process with the arguments; every message window it shows
// with one of the titles, in turn, is answered with Return as a user would (xdotool). The exit
// code, or -1 when it did not end in time.
int RunProgramProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& answers,
                      int* answered = nullptr) {
  std::vector<std::string> texts = {"./tessaline"};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  // A loaded machine may take long to start the program and to show its windows: every wait has
  // a deadline of two minutes, and ends as soon as what it waits for is there.
  using Clock = std::chrono::steady_clock;
  constexpr auto kDeadline = std::chrono::minutes(2);
  int done = 0;
  for (const std::string& title : answers) {
    const std::string find = "xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -1";
    for (const auto until = Clock::now() + kDeadline; Clock::now() < until;) {
      std::string window;
      if (std::FILE* out = ::popen(find.c_str(), "r")) {
        char line[64] = {0};
        if (std::fgets(line, sizeof line, out) != nullptr) window = line;
        ::pclose(out);
      }
      while (!window.empty() && (window.back() == '\n' || window.back() == ' ')) window.pop_back();
      if (!window.empty()) {
        // --sync: the key goes once the window has the keyboard.
        const std::string answer = "xdotool windowfocus --sync " + window + " key Return 2>/dev/null";
        if (std::system(answer.c_str()) == 0) ++done;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (answered != nullptr) *answered = done;
  int status = 0;
  for (const auto until = Clock::now() + kDeadline; Clock::now() < until;) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

}  // namespace

TEST(Shell, TheCommandLinesBatchVerbsOptionsAndParentRunsEndWithTheirExitCodes) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  // The program and the test's paths are relative to the build folder (a run before may have
  // moved to the folder of its last design).
  std::filesystem::current_path(std::filesystem::canonical("/proc/self/exe").parent_path().parent_path());
  int answered = 0;
  // A batch verb on a design that is not there: the error (a box, with a display), a failing exit.
  EXPECT_EQ(RunProgramProcess({"generatefabinfo", "design.zov", "FAB:12", "OT:1"}, {"Error"}, &answered), 3);
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(RunProgramProcess({"RemoveUserCommentLinesFromDrawing", "design.zov"}, {"Error"}, &answered), 3);
  EXPECT_EQ(answered, 1);
  // A value that is no number is a clear error.
  EXPECT_EQ(RunProgramProcess({"part.zov", "FAB:x"}, {"Error"}, &answered), 2);
  EXPECT_EQ(answered, 1);

  // A run for the parent: the order id goes back to it, then the run is refused, and ends well.
  const TPzovoWindowHandle handle = 0x4A000000u | (static_cast<TPzovoWindowHandle>(::getpid()) & 0xFFFFFF);
  TestParent parent(handle, kPzovoSharedMemoryName, "answer");
  ASSERT_TRUE(parent.Ready());
  char option[32];
  std::snprintf(option, sizeof option, "/H=0X%08X", handle);
  EXPECT_EQ(RunProgramProcess({"generatefabinfo", "design.zov", "FAB:12", "OT:1", "ORDERID:4711", option},
                              {"Information"}, &answered),
            0);
  EXPECT_EQ(answered, 1);
  const std::string line = parent.NextLine();
  EXPECT_EQ(line, "MSG 0x600 0x401 0 1");
  EXPECT_EQ(parent.Text(1), "ID of order which data is about to transfer: 4711");
}

TEST(Shell, HelpOpensItsPagesInTheBrowserAndStatisticsShowsThePart) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  // A browser that only notes what it is asked to open.
  const std::string folder = Folder("help");
  const std::string log = folder + "/opened.txt";
  {
    std::ofstream stub(folder + "/xdg-open");
    stub << "#!/bin/sh\necho \"$1\" >> '" << log << "'\n";
  }
  std::filesystem::permissions(folder + "/xdg-open", std::filesystem::perms::owner_all);
  const char* oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath != nullptr ? oldPath : "";
  ::setenv("PATH", (folder + ":" + savedPath).c_str(), 1);
  const auto opened = [&log](std::size_t count) {
    std::vector<std::string> lines;
    (void)QTest::qWaitFor([&] {
      lines.clear();
      std::ifstream in(log);
      for (std::string l; std::getline(in, l);) lines.push_back(l);
      return lines.size() >= count;
    }, kWaitMs);
    return lines;
  };
  RunProgram([&] {
    const std::string help = std::filesystem::canonical(ProgramDataFolder() + "/help").string();
    const auto url = [&help](const std::string& page) {
      return QUrl::fromLocalFile(QString::fromStdString(help + "/" + page)).toEncoded().toStdString();
    };
    MainForm->findChild<QAction*>("N10")->trigger();  // Help | Contents, F1
    MainForm->findChild<QAction*>("QuickStart1")->trigger();
    ShowHelpTopic("", "05 Machines/2 Fabrication/09 Mill 3-Axis CNC/01 Mill 3-Axis CNC");
    // A machine name that names no kind is its own topic; a topic never leaves the folder.
    ShowMachineHelpTopic(*Vellworks, "Plasma Cutter");
    ShowHelpTopic("", "../../price/zov");
    // Each page goes to a browser of its own, so they may note their pages in any order.
    std::vector<std::string> lines = opened(4);
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected = {url("index.htm"), url("03 Creating parts/01 Introduction.htm"),
                                         url("05 Machines/2 Fabrication/09 Mill 3-Axis CNC/01 Mill 3-Axis CNC.htm"),
                                         url("Plasma Cutter.htm")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(std::filesystem::exists(help + "/05 Machines/2 Fabrication/09 Mill 3-Axis CNC/01 Mill 3-Axis CNC.htm"));

    // Tools | Statistics: no main machine in an empty design, so nothing but "0.0".
    ModalAnswers close([](QWidget* w) { CloseModal(w); });
    MainForm->findChild<QAction*>("Statistics1")->trigger();
    ASSERT_EQ(close.Texts.size(), 1u);
    EXPECT_NE(close.Texts[0].find("Volume:\n"), AnsiString::npos) << close.Texts[0];
    EXPECT_NE(close.Texts[0].find("0.0\n"), AnsiString::npos);
    EXPECT_EQ(close.Texts[0].find("Max length:"), AnsiString::npos);
  });
  ::setenv("PATH", savedPath.c_str(), 1);
  std::filesystem::remove_all(folder);
}

TEST(Shell, TheCentreOfGravityIsForDesignsOfOnePiece) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([] {
    C2DEditor& editor = MainForm->Editor();
    CDrawingContainer* top = editor.GetCurrDrawingContainer();
    top->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{20, 20});
    top->AddRectangle(true, false, T2DPoint{50, 0}, T2DPoint{70, 20});
    ModalAnswers close([](QWidget* w) { CloseModal(w); });
    EXPECT_EQ(RunFeature(45), 4);
    ASSERT_EQ(close.Texts.size(), 1u);
    EXPECT_NE(close.Texts[0].find("This function is supported only for single part designs."), AnsiString::npos)
        << close.Texts[0];
    top->ClearAll();
    top->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{20, 20});
    EXPECT_EQ(RunFeature(45), 2);
    EXPECT_EQ(top->GetGraphObjCount(), 6);
  });
}

TEST(Shell, TheCoordinatorsItemsOpenTheInformationWindows) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([] {
    ASSERT_NE(MainForm, nullptr);
    for (const char* name : {"PricingInfoItem", "FabInfoMI", "ValidationLogPriceMI", "ValidationLog3DMI",
                             "ValidationLogAnalyzeMI"})
      EXPECT_NE(MainForm->FindAction(name), nullptr) << name;
    const TShellSlots& shell = ShellSlots();
    EXPECT_TRUE(static_cast<bool>(shell.ShowPricingInfo));
    EXPECT_TRUE(static_cast<bool>(shell.ShowFabInfo));
    EXPECT_TRUE(static_cast<bool>(shell.ShowValidationLog));
    EXPECT_TRUE(static_cast<bool>(GetValidationServices().ShowLines));
    // The validation log of the empty design comes in the information window.
    std::vector<AnsiString> captions;
    ModalAnswers answers([&captions](QWidget* modal) {
      captions.push_back(modal->windowTitle().toStdString());
      CloseModal(modal);
    });
    MainForm->FindAction("ValidationLogPriceMI")->trigger();
    bool logShown = false;
    for (std::size_t i = 0; i < answers.Texts.size(); ++i)
      if (captions[i] == "Validation log" && answers.Texts[i].find("Total time: ") != AnsiString::npos) logShown = true;
    EXPECT_TRUE(logShown);
  });
  EXPECT_FALSE(static_cast<bool>(GetValidationServices().ShowLines));
}

// ---------------------------------------------------------------- the window's answers to its editor

namespace {

// Clicks the button of the modal window whose caption (without its accelerator) is the text.
void ClickButton(QWidget* modal, const QString& caption) {
  for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
    if (button->text().remove('&') == caption) {
      button->click();
      return;
    }
  modal->close();
}

// The window pixel (logical) of a world point of the editor's view.
QPoint At(double x, double y) {
  int px = 0, py = 0;
  MainForm->Editor().retcurrentWinXY(x, y, px, py);
  const qreal ratio = MainForm->EditorPanel()->devicePixelRatioF();
  return QPoint(static_cast<int>(px / ratio), MainForm->EditorPanel()->height() - static_cast<int>(py / ratio));
}

// A square of four straights, 100 x 50 from the origin; open by the gap at its last corner.
std::vector<CGraphic*> Square(CDrawingContainer* view, double gap = 0) {
  return {view->AddStraight(0, 0, 100, 0), view->AddStraight(100, 0, 100, 50), view->AddStraight(100, 50, 0, 50),
          view->AddStraight(0, 50, 0, gap)};
}

// Starts the program plainly with the square drawn in the Top view, then runs the checks on the
// editor, its panel and that view.
void RunOnSquare(const std::function<void(C2DEditor&, CEditorPanel*, CDrawingContainer*)>& checks) {
  PlainStart();
  RunProgram([&] {
    C2DEditor& editor = MainForm->Editor();
    CDrawingContainer* top = editor.GetDesign()->GetContainer(vTop);
    Square(top);
    checks(editor, MainForm->EditorPanel(), top);
  });
}

bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90; }

int CountPixels(const QImage& image, const QRect& area, bool (*test)(QRgb)) {
  int count = 0;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) count += test(image.pixel(x, y)) ? 1 : 0;
  return count;
}

// Runs xdotool, then lets Qt's events run until what the input must do is done; whether it was
// within the deadline.
bool RunXdotool(const QString& arguments, const std::function<bool()>& done) {
  QProcess xdotool;
  xdotool.setWorkingDirectory("/");
  xdotool.start("sh", {"-c", "xdotool " + arguments});
  xdotool.waitForFinished(kWaitMs);
  return QTest::qWaitFor(done, kWaitMs);
}

}  // namespace

TEST(Shell, TheStatusBarTheCommandsAndTheGroupingRulesFollowTheSelection) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([] {
    C2DEditor& editor = MainForm->Editor();
    TMainStatusBar* status = MainForm->Status();
    CDrawingContainer* top = editor.GetDesign()->GetContainer(vTop);
    MainForm->UpdateSelectionStatus(false);
    EXPECT_EQ(status->PanelText(2), "0 lines");
    EXPECT_EQ(status->PanelText(3), "Top");
    std::vector<CGraphic*> lines;
    for (int i = 0; i < 12; ++i) lines.push_back(top->AddStraight(0, i * 10, 50, i * 10));
    MainForm->UpdateSelectionStatus(false);
    EXPECT_EQ(status->PanelText(2), "12 lines");

    // One line: the count, copy but no group; a comment line names its machine, no assertion.
    editor.SelectObjects(lines[0], zeNone, false);
    EXPECT_EQ(status->PanelText(2), "1 line selected");
    EXPECT_FALSE(MainForm->FindAction("GroupMI")->isEnabled());
    EXPECT_TRUE(MainForm->FindAction("CopyMI")->isEnabled());
    lines[1]->SetLineMachineTool(mttComment);
    lines[2]->SetLineMachineTool(mttExport);
    CMachineTool* comment = Vellworks->MachineToolByMTT(mttComment);
    ASSERT_NE(comment, nullptr);
    editor.SelectObjects(lines[1], zeNone, false);
    EXPECT_EQ(status->PanelText(0), comment->GetName());
    // Two machines: panels 0 and 1 cleared.
    editor.AddToSelection(lines[2]);
    EXPECT_EQ(status->PanelText(2), "2 lines selected");
    EXPECT_EQ(status->PanelText(0), "");
    EXPECT_EQ(status->PanelText(1), "");
    EXPECT_TRUE(MainForm->FindAction("GroupMI")->isEnabled());

    // Grouping lines of two machines asks first: No leaves them apart, Yes gives the second the
    // first's machine and groups them.
    {
      ModalAnswers no([](QWidget* w) { ClickButton(w, "No"); });
      EXPECT_EQ(editor.CreatePersistentGroup(), nullptr);
      ASSERT_EQ(no.Texts.size(), 1u);
      EXPECT_NE(no.Texts[0].find("Multiple machines applied to one line are not permitted."), AnsiString::npos);
      EXPECT_EQ(lines[2]->GetLineMachineTool(), mttExport);
    }
    {
      ModalAnswers yes([](QWidget* w) { ClickButton(w, "Yes"); });
      EXPECT_NE(editor.CreatePersistentGroup(), nullptr);
      EXPECT_EQ(yes.Texts.size(), 1u);
      EXPECT_EQ(lines[2]->GetLineMachineTool(), mttComment);
    }
    // One item is refused without a word.
    {
      ModalAnswers none(CloseModal);
      editor.SelectObjects(lines[5], zeNone, false);
      EXPECT_EQ(editor.CreatePersistentGroup(), nullptr);
      EXPECT_TRUE(none.Texts.empty());
    }

    // Ctrl+click on one line of a closed contour takes the contour; a plain click the line.
    editor.ClearSelection();
    top->ClearAll();
    const std::vector<CGraphic*> square = Square(top);
    editor.ZoomToFitScreen();
    QApplication::processEvents();
    CEditorPanel* panel = MainForm->EditorPanel();
    QTest::mouseClick(panel, Qt::LeftButton, Qt::ControlModifier, At(50, 0));
    EXPECT_EQ(editor.GetSelectionGroup()->GetObjCount(), 4);
    editor.ClearSelection();
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, At(50, 0));
    EXPECT_EQ(editor.GetSelectionGroup()->GetObjCount(), 1);

    // Right clicks: a selected line opens the line popup, empty paper the editor's, a handle none.
    QTest::mouseClick(panel, Qt::RightButton, Qt::NoModifier, At(50, 0));
    EXPECT_TRUE(MainForm->LinePopup()->isVisible());
    EXPECT_FALSE(MainForm->EditorPopup()->isVisible());
    MainForm->LinePopup()->close();
    QTest::mouseClick(panel, Qt::RightButton, Qt::NoModifier, At(50, 25));
    EXPECT_TRUE(MainForm->EditorPopup()->isVisible());
    MainForm->EditorPopup()->close();
    editor.SelectAll();
    editor.Invalidate();
    QApplication::processEvents();
    QPoint handle(-1, -1);
    const QPoint corner = At(100, 50);
    for (int dy = -15; dy <= 15 && handle.x() < 0; ++dy)
      for (int dx = -15; dx <= 15 && handle.x() < 0; ++dx) {
        const QPoint p = corner + QPoint(dx, dy);
        if (editor.DoSelect(p.x(), p.y(), 1) >= 999900) handle = p;
      }
    ASSERT_GE(handle.x(), 0) << "a frame handle near the corner";
    QTest::mouseClick(panel, Qt::RightButton, Qt::NoModifier, handle);
    EXPECT_FALSE(MainForm->LinePopup()->isVisible());
    EXPECT_FALSE(MainForm->EditorPopup()->isVisible());
    QTest::mouseRelease(panel, Qt::LeftButton);

    // A drawn straight ends selected in select mode.
    editor.ClearSelection();
    top->ClearAll();
    MainForm->FindAction("LineButton")->trigger();
    ClickAt(panel, QPoint(100, 100));
    ClickAt(panel, QPoint(300, 100));
    EXPECT_EQ(editor.GetCurrentEditorMode(), edSelect);
    EXPECT_EQ(editor.GetSelectionGroup()->GetObjCount(), 1);
    EXPECT_EQ(status->PanelText(2), "1 line selected");
    // The window leaves a rectangle's sides as the editor made them: one selected group (the
    // editor itself then returns to select mode).
    MainForm->FindAction("RectButton")->trigger();
    ClickAt(panel, QPoint(100, 200));
    ClickAt(panel, QPoint(300, 300));
    EXPECT_EQ(top->GetGraphObjCount(), 5);
    EXPECT_EQ(editor.GetSelectionGroup()->GetGroupCount(), 1);
    EXPECT_EQ(editor.GetSelectionGroup()->GetObjCount(), 0);
    MainForm->SetSelectMode();
    top->ClearAll();
  });
}

TEST(Shell, ModesKeysAndUnitsFollowTheirButtons) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnSquare([](C2DEditor& editor, CEditorPanel* panel, CDrawingContainer*) {
    editor.SelectAll();
    // A drawing button clears the selection; pressed again it gives select mode.
    MainForm->FindAction("LineButton")->trigger();
    EXPECT_EQ(editor.GetCurrentEditorMode(), edStraight);
    EXPECT_TRUE(editor.SelectionIsEmpty());
    MainForm->FindAction("LineButton")->trigger();
    EXPECT_EQ(editor.GetCurrentEditorMode(), edSelect);
    EXPECT_TRUE(MainForm->FindAction("DirectSelectButton")->isChecked());

    // The space bar: select from circle mode, then the mode circle mode was chosen from, then
    // select and that mode by turns; circle mode chosen from select mode leaves select mode.
    MainForm->FindAction("LineButton")->trigger();
    MainForm->FindAction("CircleButton")->trigger();
    const EditorModeEnum expected[] = {edSelect, edStraight, edSelect, edStraight};
    for (EditorModeEnum mode : expected) {
      QTest::keyClick(panel, Qt::Key_Space);
      EXPECT_EQ(editor.GetCurrentEditorMode(), mode);
    }
    EXPECT_TRUE(MainForm->FindAction("LineButton")->isChecked());
    MainForm->SetSelectMode();
    MainForm->FindAction("CircleButton")->trigger();
    QTest::keyClick(panel, Qt::Key_Space);
    QTest::keyClick(panel, Qt::Key_Space);
    EXPECT_EQ(editor.GetCurrentEditorMode(), edSelect);
    EXPECT_TRUE(MainForm->FindAction("DirectSelectButton")->isChecked());
    // Typing a text: the space is the text's.
    MainForm->activateWindow();
    QApplication::setActiveWindow(MainForm);
    MainForm->FindAction("TextButton")->trigger();
    panel->setFocus();
    QApplication::processEvents();
    if (panel->hasFocus()) {
      QTest::keyClick(panel, Qt::Key_Space);
      EXPECT_EQ(editor.GetCurrentEditorMode(), edText);
    }
    MainForm->SetSelectMode();
    // "To Region" twice: on, then off again.
    MainForm->FindAction("ZoomToRectangleMI")->trigger();
    EXPECT_EQ(editor.GetCurrentEditorMode(), edZoom);
    EXPECT_TRUE(MainForm->FindAction("ZoomSelectionButton")->isChecked());
    MainForm->FindAction("ZoomToRectangleMI")->trigger();
    EXPECT_EQ(editor.GetCurrentEditorMode(), edSelect);
    EXPECT_FALSE(MainForm->FindAction("ZoomSelectionButton")->isChecked());
    // Keypad + and - zoom by 0.75, "=" fits.
    editor.SetZoom(1);
    QTest::keyClick(panel, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_NEAR(editor.GetZoom(), 1 / 0.75, 1e-9);
    QTest::keyClick(panel, Qt::Key_Minus);
    EXPECT_NEAR(editor.GetZoom(), 1, 1e-9);

    // The unit button toggles the unit and makes the part's states outdated; the ruler's items
    // only set the unit.
    CPart* part = Vellworks->GetJob()->GetPart();
    part->SetValidationOutdated(false);
    part->SetPriceOutdated(false);
    const int unit = CurrentLengthUnit;
    MainForm->FindAction(unit == 0 ? "InchesPI" : "MillimetersPI")->trigger();
    EXPECT_NE(CurrentLengthUnit, unit);
    EXPECT_FALSE(part->IsPriceOutdated());
    EXPECT_FALSE(part->IsValidationOutdated());
    MainForm->FindAction("MetrSystemChangeBtn")->trigger();
    EXPECT_EQ(CurrentLengthUnit, unit);
    EXPECT_TRUE(part->IsPriceOutdated());
    EXPECT_TRUE(part->IsValidationOutdated());
    // A switch of views keeps what was validated and priced.
    part->SetValidationOutdated(false);
    part->SetPriceOutdated(false);
    MainForm->ShowViewByIndex(vFront);
    MainForm->ShowViewByIndex(vTop);
    EXPECT_FALSE(part->IsPriceOutdated());
    EXPECT_FALSE(part->IsValidationOutdated());

    // The keys through the X server: the space bar, "1" and the wheel.
    MainForm->activateWindow();
    const QString window = QString::number(MainForm->winId());
    EXPECT_TRUE(RunXdotool("windowfocus --sync " + window,
                           [] { return QGuiApplication::focusWindow() == MainForm->windowHandle(); }));
    panel->setFocus();
    QApplication::processEvents();
    MainForm->FindAction("ArcButton")->trigger();
    MainForm->FindAction("SplineButton")->trigger();
    RunXdotool("key space", [&] { return editor.GetCurrentEditorMode() == edSelect; });
    EXPECT_EQ(editor.GetCurrentEditorMode(), edSelect);
    RunXdotool("key space", [&] { return editor.GetCurrentEditorMode() == edArc; });
    EXPECT_EQ(editor.GetCurrentEditorMode(), edArc);
    MainForm->SetSelectMode();
    editor.SetZoom(3);
    RunXdotool("key 1", [&] { return editor.GetZoom() == 1.0; });
    EXPECT_DOUBLE_EQ(editor.GetZoom(), 1.0);
    const QPoint centre = panel->mapTo(MainForm, panel->rect().center());
    RunXdotool(QString("mousemove --window %1 %2 %3 click 4").arg(window).arg(centre.x()).arg(centre.y()),
               [&] { return editor.GetZoom() != 1.0; });
    EXPECT_NEAR(editor.GetZoom(), 1 / 0.9, 1e-9);
    // The keys the hints announce: Ctrl+N starts a new design.
    QSignalSpy newDesign(MainForm->FindAction("NewMI"), &QAction::triggered);
    ModalAnswers dontSave([](QWidget* w) { ClickButton(w, "No"); });
    MainForm->Works()->SetModified(false);
    RunXdotool("key ctrl+n", [&] { return newDesign.count() >= 1; });
    EXPECT_EQ(newDesign.count(), 1);
    const struct {
      const char* Item;
      const char* Key;
    } keys[] = {{"NewMI", "Ctrl+N"}, {"OpenMI", "Ctrl+O"}, {"SaveMI", "Ctrl+S"}, {"PrintMI", "Ctrl+P"},
                {"N3DPreviewMI", "Ctrl+R"}};
    for (const auto& k : keys)
      EXPECT_EQ(MainForm->FindAction(k.Item)->shortcut(), QKeySequence(k.Key)) << k.Item;
  });
}

// A click with the Text tool makes the new text, selects it and leaves the typing to the
// numeric panel's text box (docked in the tool bar); what is typed there is the text's.
TEST(Shell, AClickWithTheTextToolLeavesTheTypingToTheTextBox) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([] {
    C2DEditor& editor = MainForm->Editor();
    CDrawingContainer* top = editor.GetDesign()->GetContainer(vTop);
    CEditorPanel* panel = MainForm->EditorPanel();
    MainForm->FindAction("TextButton")->trigger();
    ClickAt(panel, QPoint(panel->width() / 2, panel->height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(editor.GetCurrentEditorMode(), edSelect);
    auto* box = MainForm->findChild<QLineEdit*>("TextEdit");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(MainForm->focusWidget(), box);
    QTest::keyClicks(box, "A1");
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(top->GetGraphObjCount(), 1);
    auto* text = dynamic_cast<CAbstractText*>(top->GetGraphObj(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "A1");
    top->ClearAll();
  });
}

// The commands that cut or add lines (Intersect, Contour) change the selection behind the
// editor's back: the status bar's count and the numeric panel follow them.
TEST(Shell, TheStatusAndTheNumericPanelFollowTheCommandsThatCutAndAddLines) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([] {
    C2DEditor& editor = MainForm->Editor();
    TMainStatusBar* status = MainForm->Status();
    CDrawingContainer* top = editor.GetDesign()->GetContainer(vTop);
    const auto countText = [&] {
      CGroup* selection = editor.GetSelectionGroup();
      const int n = selection->GetObjCount() + selection->GetGroupCount();
      if (n == 0) return std::to_string(top->GetGraphObjCount()) + " lines";
      return std::to_string(n) + (n == 1 ? " line selected" : " lines selected");
    };
    top->AddStraight(0, 0, 100, 50);
    top->AddStraight(0, 50, 100, 0);
    editor.SelectAll();
    EXPECT_EQ(status->PanelText(2), "2 lines selected");
    MainForm->FindAction("IntersectMI")->trigger();
    ASSERT_EQ(top->GetGraphObjCount(), 4) << "two lines cut in four";
    EXPECT_EQ(status->PanelText(2), countText());
    CGroup* selection = editor.GetSelectionGroup();
    if (selection->GetObjCount() == 1 && selection->GetGroupCount() == 0) {
      T2DPoint start;
      ASSERT_TRUE(CGraphic::GetDefinedEndPoint(selection->GetObj(0), spFIRSTPOINT, start));
      auto* box = MainForm->findChild<QLineEdit*>("StartStraightEditX");
      ASSERT_NE(box, nullptr);
      double shown = std::nan("");
      ParseLengthInCurrentUnits(box->text().toStdString(), shown);
      EXPECT_NEAR(shown, start.x, 0.03) << "the panel shows the piece now selected";
    }
    top->ClearAll();

    CDrawingPrim* circle = top->AddCircle(0, 0, 20);
    editor.SelectObjects(circle, zeNone, false);
    EXPECT_EQ(status->PanelText(2), "1 line selected");
    {
      ModalAnswers contour([](QWidget* w) {
        if (auto* edit = w->findChild<QLineEdit*>("ContourDistanceEdit"))
          edit->setText(QString::fromStdString(FormatLengthInDisplayUnitsDefault(5)));
        ClickButton(w, "OK");
      });
      MainForm->FindAction("ContourItem")->trigger();
      ASSERT_EQ(contour.Texts.size(), 1u);
    }
    ASSERT_GT(top->GetGraphObjCount(), 1) << "the contour was added";
    EXPECT_EQ(status->PanelText(2), countText());
    top->ClearAll();
  });
}

// Tools | Lock Design, which the locked design's messages point to, locks and unlocks; a design
// saved locked opens with the item checked.
TEST(Shell, ToolsLockDesignLocksAndUnlocksTheDesign) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("locked");
  const std::string part = folder + "/locked.zov";
  WriteDesign(part, 40, true);
  RunProgram([&] {
    QAction* lock = MainForm->FindAction("LockDrawingMI");
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(MainForm->FindMenu("ToolsMenu")->actions().contains(lock));
    C2DEditor& editor = MainForm->Editor();
    EXPECT_FALSE(lock->isChecked());
    lock->trigger();
    EXPECT_TRUE(editor.GetReadOnlySilent());
    EXPECT_TRUE(lock->isChecked());
    lock->trigger();
    EXPECT_FALSE(editor.GetReadOnlySilent());
    EXPECT_FALSE(lock->isChecked());
    ASSERT_TRUE(MainForm->OpenDesignFile(part));
    EXPECT_TRUE(editor.GetReadOnlySilent());
    EXPECT_TRUE(lock->isChecked()) << "the design came locked";
    lock->trigger();
    EXPECT_FALSE(editor.GetReadOnlySilent());
  });
  std::filesystem::remove_all(folder);
}

// Opening a design shows its Top view, whatever view was shown before: not mirrored, its menu
// item checked, and the status bar tells the view and its lines at once.
TEST(Shell, AnOpenedDesignShowsItsTopView) {
  PlainStart();
  const std::string folder = Folder("top-after-open");
  const std::string part = folder + "/part.zov";
  WriteDesign(part, 40);
  RunProgram([&] {
    C2DEditor& editor = MainForm->Editor();
    MainForm->ShowViewByIndex(vBottom);
    ASSERT_TRUE(editor.GetMirrorX());
    ASSERT_TRUE(MainForm->OpenDesignFile(part));
    EXPECT_FALSE(editor.GetMirrorX()) << "Top is not seen from behind";
    EXPECT_EQ(editor.GetCurrDrawingContainer(), editor.GetDesign()->GetContainer(vTop));
    EXPECT_TRUE(MainForm->FindAction("TopViewItem")->isChecked());
    EXPECT_FALSE(MainForm->FindAction("BottomViewItem")->isChecked());
    EXPECT_EQ(MainForm->Status()->PanelText(3), "Top");
    EXPECT_EQ(MainForm->Status()->PanelText(2), "1 line");
  });
  std::filesystem::remove_all(folder);
}

TEST(Shell, LineCommandsCheckTheDrawingTheSelectionAndTheLock) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([] {
    C2DEditor& editor = MainForm->Editor();
    CDrawingContainer* top = editor.GetDesign()->GetContainer(vTop);
    {
      ModalAnswers answers(CloseModal);
      MainForm->FindAction("BringFor1")->trigger();
      ASSERT_EQ(answers.Texts.size(), 1u);
      EXPECT_NE(answers.Texts[0].find("Please draw design."), AnsiString::npos) << answers.Texts[0];
      const std::vector<CGraphic*> square = Square(top);
      MainForm->FindAction("BringFor1")->trigger();
      ASSERT_EQ(answers.Texts.size(), 2u);
      EXPECT_NE(answers.Texts[1].find("Please select at least one line to perform this operation."), AnsiString::npos);
    }
    // A locked design asks; Cancel changes nothing, OK moves the line and locks again.
    CGraphic* first = top->GetGraphObj(0);
    editor.SelectObjects(first, zeNone, false);
    editor.SetReadOnly(true);
    {
      ModalAnswers cancel([](QWidget* w) { ClickButton(w, "Cancel"); });
      MainForm->FindAction("BringFor1")->trigger();
      ASSERT_EQ(cancel.Texts.size(), 1u);
      EXPECT_NE(cancel.Texts[0].find("This drawing is currently locked. Please confirm that you want to make this change."),
                AnsiString::npos);
      EXPECT_EQ(top->GetGraphObj(0), first);
    }
    {
      ModalAnswers ok([](QWidget* w) { ClickButton(w, "OK"); });
      MainForm->FindAction("BringFor1")->trigger();
      EXPECT_EQ(top->GetGraphObj(top->GetGraphObjCount() - 1), first) << "drawn last";
      EXPECT_TRUE(editor.GetReadOnlySilent()) << "locked again";
    }
    // Converting to splines on a locked design says and does nothing.
    {
      ModalAnswers none(CloseModal);
      MainForm->FindAction("ConvertToSplinesPI")->trigger();
      EXPECT_TRUE(none.Texts.empty());
    }
    editor.SetReadOnly(false);

    // Rotating by a typed angle: within the range one undo step, the angle kept; beyond it nothing.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    first->GetBounds(x0, y0, x1, y1);
    GlobalPreferences->SetRealOption("Line rotate angle", 1.0, true);
    const auto rotateBy = [](double angle) {
      ModalAnswers type([angle](QWidget* w) {
        if (auto* edit = w->findChild<QLineEdit*>("AngleEdit"))
          edit->setText(QString::fromStdString(FormatAngleInCurrentUnits(angle)));
        ClickButton(w, "OK");
      });
      MainForm->FindAction("LineRotateMI")->trigger();
    };
    rotateBy(100001.0);
    EXPECT_DOUBLE_EQ(GlobalPreferences->GetRealOption("Line rotate angle"), 1.0);
    double a0 = 0, b0 = 0, a1 = 0, b1 = 0;
    first->GetBounds(a0, b0, a1, b1);
    EXPECT_DOUBLE_EQ(b1 - b0, y1 - y0) << "not turned";
    rotateBy(99999.5);
    EXPECT_NEAR(GlobalPreferences->GetRealOption("Line rotate angle"), 99999.5, 1e-3);
    first->GetBounds(a0, b0, a1, b1);
    EXPECT_GT(b1 - b0, 1.0) << "the horizontal line turned";
    editor.MakeUndo();
    first->GetBounds(a0, b0, a1, b1);
    EXPECT_NEAR(b1 - b0, y1 - y0, 1e-6) << "one undo step";
    top->ClearAll();
  });
}

// The Line menu's own commands change the selected line in place; the numeric panel then shows
// where the line is, not where it was.
TEST(Shell, TheNumericPanelFollowsTheLineCommandsThatMoveTheSelection) {
  PlainStart();
  RunProgram([] {
    C2DEditor& editor = MainForm->Editor();
    CDrawingContainer* top = editor.GetDesign()->GetContainer(vTop);
    CGraphic* line = top->AddStraight(1.3, 2.7, 101.3, 2.7);
    editor.SelectObjects(line, zeNone, false);
    const auto shown = [](const char* box) {
      QLineEdit* edit = MainForm->findChild<QLineEdit*>(box);
      double mm = std::nan("");
      if (edit != nullptr) ParseLengthInCurrentUnits(edit->text().toStdString(), mm);
      return mm;
    };
    // The panel follows the selection through its own timer: it shows the line's ends once it
    // has caught up.
    const auto showsLine = [&] {
      T2DPoint start, end;
      if (!CGraphic::GetDefinedEndPoint(line, spFIRSTPOINT, start) || !CGraphic::GetDefinedEndPoint(line, spSECONDPOINT, end))
        return false;
      return std::fabs(shown("StartStraightEditX") - start.x) <= 0.03 && std::fabs(shown("StartStraightEditY") - start.y) <= 0.03 &&
             std::fabs(shown("EndStraightEditX") - end.x) <= 0.03 && std::fabs(shown("EndStraightEditY") - end.y) <= 0.03;
    };
    const auto expectShown = [&](const char* step) {
      (void)QTest::qWaitFor(showsLine, kWaitMs);
      T2DPoint start, end;
      ASSERT_TRUE(CGraphic::GetDefinedEndPoint(line, spFIRSTPOINT, start));
      ASSERT_TRUE(CGraphic::GetDefinedEndPoint(line, spSECONDPOINT, end));
      // The boxes show three decimals of the display unit.
      const double near = 0.03;
      EXPECT_NEAR(shown("StartStraightEditX"), start.x, near) << step;
      EXPECT_NEAR(shown("StartStraightEditY"), start.y, near) << step;
      EXPECT_NEAR(shown("EndStraightEditX"), end.x, near) << step;
      EXPECT_NEAR(shown("EndStraightEditY"), end.y, near) << step;
    };
    expectShown("selected");
    {
      ModalAnswers type([](QWidget* w) {
        if (auto* edit = w->findChild<QLineEdit*>("AngleEdit"))
          edit->setText(QString::fromStdString(FormatAngleInCurrentUnits(kPi / 2)));
        ClickButton(w, "OK");
      });
      MainForm->FindAction("LineRotateMI")->trigger();
    }
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    line->GetBounds(x0, y0, x1, y1);
    ASSERT_GT(y1 - y0, 99.0) << "the line stands upright";
    expectShown("turned");
    MainForm->FindAction("Movepointstogrid1")->trigger();
    T2DPoint start;
    ASSERT_TRUE(CGraphic::GetDefinedEndPoint(line, spFIRSTPOINT, start));
    ASSERT_GT(std::fabs(start.x - 51.3), 0.01) << "the ends went onto the grid";
    expectShown("on the grid");
    top->ClearAll();
  });
}

// File | Revert is there while a named design has changes; it goes back to the saved file or,
// on ".BAK", to the backup, which then is the design file.
TEST(Shell, RevertGoesBackToTheSavedDesignOrItsBackup) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("revert");
  const std::string part = folder + "/part.zov";
  WriteDesign(part, 40);
  RunProgram([&] {
    QAction* revert = MainForm->FindAction("RevertMI");
    ASSERT_NE(revert, nullptr);
    ASSERT_NE(MainForm->FindMenu("FileMenu"), nullptr);
    EXPECT_TRUE(MainForm->FindMenu("FileMenu")->actions().contains(revert));
    EXPECT_FALSE(revert->isEnabled()) << "nothing to go back to for Untitled";
    ASSERT_TRUE(MainForm->OpenDesignFile(part));
    const auto lines = [] { return Vellworks->GetDesign()->GetContainer(vTop)->GetGraphObjCount(); };
    Vellworks->GetDesign()->GetContainer(vTop)->AddStraight(0, 10, 40, 10);
    MainForm->Works()->SetModified(true);
    MainForm->UpdateRevertCommand();
    EXPECT_TRUE(revert->isEnabled());
    ASSERT_TRUE(MainForm->SaveDesign());
    EXPECT_FALSE(revert->isEnabled()) << "a saved design has nothing to go back to";
    const std::string saved = ReadAll(part);
    Vellworks->GetDesign()->GetContainer(vTop)->AddStraight(0, 20, 40, 20);
    MainForm->Works()->SetModified(true);
    MainForm->UpdateRevertCommand();
    EXPECT_TRUE(revert->isEnabled());
    {
      ModalAnswers zov([](QWidget* w) { ClickButton(w, ".ZOV"); });
      revert->trigger();
      ASSERT_EQ(zov.Texts.size(), 1u) << "the dialog and no save question";
      EXPECT_NE(zov.Texts[0].find("To which file would you like to revert ..."), AnsiString::npos) << zov.Texts[0];
    }
    EXPECT_EQ(lines(), 2) << "the saved file again";
    EXPECT_FALSE(MainForm->Works()->IsModified());
    EXPECT_FALSE(revert->isEnabled());
    const auto change = [&] {
      Vellworks->GetDesign()->GetContainer(vTop)->AddStraight(0, 20, 40, 20);
      MainForm->Works()->SetModified(true);
      MainForm->UpdateRevertCommand();
    };
    change();
    {
      ModalAnswers bak([](QWidget* w) { ClickButton(w, ".BAK"); });
      revert->trigger();
      ASSERT_EQ(bak.Texts.size(), 1u);
    }
    EXPECT_EQ(lines(), 1) << "the backup is the design now";
    EXPECT_NE(ReadAll(part), saved);
    EXPECT_FALSE(std::filesystem::exists(folder + "/part.bak"));
    EXPECT_EQ(MainForm->DesignFileName(), part);
    {
      ModalAnswers cancel([](QWidget* w) { ClickButton(w, "Cancel"); });
      change();
      revert->trigger();
    }
    EXPECT_EQ(lines(), 2) << "Cancel keeps the changes";
  });
  std::filesystem::remove_all(folder);
}

TEST(Shell, TheOppositeViewTheOpenLineMarkerAndTheHintsShowOnScreen) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnSquare([](C2DEditor& editor, CEditorPanel* panel, CDrawingContainer* top) {
    // The square is milled: the mill works the part from every side.
    for (int i = 0; i < top->GetGraphObjCount(); ++i) top->GetGraphObj(i)->SetLineMachineTool(mtMill);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    // Bottom, empty, shows Top's outline red and dashed where it lies seen from below.
    MainForm->ShowViewByIndex(vBottom);
    EXPECT_NE(MainForm->OppositeViewList(), 0u);
    QImage shot = panel->grabFramebuffer();
    EXPECT_GT(CountPixels(shot, shot.rect(), IsRed), 100);
    int bestRow = 0, bestCount = 0;
    for (int y = 0; y < shot.height(); ++y) {
      const int count = CountPixels(shot, QRect(0, y, shot.width(), 1), IsRed);
      if (count > bestCount) bestCount = count, bestRow = y;
    }
    int runs = 0;
    bool inRun = false;
    for (int x = 0; x < shot.width(); ++x) {
      const bool red = IsRed(shot.pixel(x, bestRow));
      runs += red && !inRun ? 1 : 0;
      inRun = red;
    }
    EXPECT_GE(runs, 4) << "dashes along the long edge";
    // Front, whose Back is empty, shows nothing red.
    MainForm->ShowViewByIndex(vFront);
    shot = panel->grabFramebuffer();
    EXPECT_EQ(CountPixels(shot, shot.rect(), IsRed), 0);
    MainForm->ShowViewByIndex(vTop);
    top->ClearAll();

    // A group whose ends nearly meet is marked; the pointer over the mark makes it hot.
    const std::vector<CGraphic*> open = Square(top, 0.5);
    editor.SelectAll();
    ASSERT_NE(editor.CreatePersistentGroup(), nullptr);
    editor.ZoomToFitScreen();
    editor.ForcedInvalidate();
    QApplication::processEvents();
    MainForm->UpdateOpenLineMarker();
    ASSERT_TRUE(MainForm->OpenLineMarkerShown());
    const qreal ratio = panel->devicePixelRatioF();
    const QPoint marker = MainForm->OpenLineMarkerCentre() / ratio;
    QMouseEvent move(QEvent::MouseMove, QPointF(marker), panel->mapToGlobal(QPointF(marker)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
    EXPECT_TRUE(MainForm->OpenLineMarkerHot());
    // A closed group is not marked.
    top->ClearAll();
    Square(top);
    editor.SelectAll();
    ASSERT_NE(editor.CreatePersistentGroup(), nullptr);
    MainForm->UpdateOpenLineMarker();
    EXPECT_FALSE(MainForm->OpenLineMarkerShown());
    top->ClearAll();

    // The hints: the first line only without large tooltips, the whole text with them.
    const bool large = GlobalPreferences->GetBoolOption("Show large tooltips");
    GlobalPreferences->SetBoolOption("Show large tooltips", false);
    MainForm->ApplyPreferences();
    EXPECT_EQ(MainForm->FindAction("GroupBtn")->toolTip().toStdString(), "Group (Ctrl + G)");
    GlobalPreferences->SetBoolOption("Show large tooltips", true);
    MainForm->ApplyPreferences();
    EXPECT_EQ(MainForm->FindAction("GroupBtn")->toolTip().toStdString(),
              "Group (Ctrl + G)\nCombine selected lines into one group to allow selection in one click. Hold the "
              "SHIFT key while selecting multiple lines, then click this button. To select a series of connected "
              "lines in one step - hold CTRL while clicking on one of the lines.");
    // The file tool bar is off the strip and still carries its hints.
    EXPECT_EQ(MainForm->FindAction("NewBtn")->toolTip().toStdString(), "New (Ctrl + N)\nCreate new design.");
    // The numeric panel's bars may stand apart from the window while another one is shown.
    QWidget* radius = nullptr;
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == "RadiusCircleEdit") radius = w;
    ASSERT_NE(radius, nullptr);
    EXPECT_EQ(radius->toolTip().toStdString(),
              "Radius\nDistance from the center to the edge of the circle. To change, enter a value and press the "
              "Enter key.");
    GlobalPreferences->SetBoolOption("Show large tooltips", large);
    MainForm->ApplyPreferences();
  });
}

TEST(Shell, TheSequenceMarkerIsARedDiscOfFivePixelsAtItsDesignPoint) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnSquare([](C2DEditor& editor, CEditorPanel* panel, CDrawingContainer*) {
    ISequenceMarker* marker = GetSequenceMarker();
    ASSERT_NE(marker, nullptr);
    const qreal ratio = panel->devicePixelRatioF();
    // The same design point at two zooms and on a view seen from behind: the disc stays five
    // pixels across its radius, centred where the point is shown.
    struct Case {
      TViewEnum View;
      double Zoom;
    };
    for (const Case c : {Case{vTop, 1.0}, Case{vTop, 4.0}, Case{vBack, 2.0}}) {
      MainForm->ShowViewByIndex(c.View);
      editor.SetZoom(c.Zoom);
      // A point a third of the way into the window.
      double x = 0, y = 0;
      editor.retcurrentXY(panel->width() / 3, panel->height() / 3, x, y);
      marker->ShowSequenceMarker(x, y);
      EXPECT_TRUE(MainForm->SequenceMarkerShown());
      EXPECT_NEAR(MainForm->SequenceMarker().x, x, 1e-9);
      QApplication::processEvents();
      const QImage shot = panel->grabFramebuffer();
      const QPoint at = At(x, y) * ratio;
      const int inside = CountPixels(shot, QRect(at - QPoint(4, 4), QSize(9, 9)), IsRed);
      const int near = CountPixels(shot, QRect(at - QPoint(7, 7), QSize(15, 15)), IsRed);
      EXPECT_GE(inside, 60) << ViewName(c.View) << " at zoom " << c.Zoom;
      EXPECT_LE(near, 120) << ViewName(c.View) << " at zoom " << c.Zoom;
      EXPECT_EQ(CountPixels(shot, shot.rect(), IsRed), near) << "nothing red elsewhere";
      marker->HideSequenceMarker();
      EXPECT_FALSE(MainForm->SequenceMarkerShown());
      QApplication::processEvents();
      const QImage hidden = panel->grabFramebuffer();
      EXPECT_EQ(CountPixels(hidden, hidden.rect(), IsRed), 0) << ViewName(c.View);
    }
    MainForm->ShowViewByIndex(vTop);
  });
}

namespace {

// The mill as a plain kind of the shop: its own code, working on every view as the mill does.
// The mill's subsystem brings the real kind; this build registers none.
class PlainMill : public CRunFabricationMachine {
public:
  PlainMill(IMachineOwner& owner, std::int32_t mti) : CRunFabricationMachine(owner, mti) {
    FMTT = mtMill;
    FAllowedInAllViews = true;
    FFlatPart = false;
    FMultiViewWork = true;
  }
};

// Registers the plain mill for its life.
class MillKind {
public:
  MillKind() {
    RegisterMachineKind(mtMill, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      return NewMachine<PlainMill>(owner, mti);
    });
  }
  ~MillKind() { UnregisterMachineKind(mtMill); }
};

// The RFQ submenu's items: caption and tag.
std::vector<std::pair<std::string, int>> RFQItems() {
  std::vector<std::pair<std::string, int>> items;
  if (QMenu* rfq = MainForm->FindMenu("RFQMI"))
    for (QAction* item : rfq->actions()) items.emplace_back(item->text().toStdString(), item->data().toInt());
  return items;
}

}  // namespace

TEST(Shell, TheRFQMenuListsThePartsProcessesAfterEachRefresh) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  MillKind mill;
  PlainStart();
  RunProgram([] {
    // Its place in the coordinators' menu: after the fabricator information and the review,
    // before the logs.
    QMenu* coor = MainForm->FindMenu("CoordMenuItem");
    ASSERT_NE(coor, nullptr);
    std::vector<std::string> order;
    for (QAction* item : coor->actions())
      if (order.size() < 5) order.push_back(item->text().toStdString());
    EXPECT_EQ(order, (std::vector<std::string>{"Info...", "&Fab Info...", "Review...\tCtrl+K", "RFQ...",
                                               "Validation log"}));
    ASSERT_NE(MainForm->FindMenu("RFQMI"), nullptr);
    using Items = std::vector<std::pair<std::string, int>>;

    // A part without processes offers "All" only; a refresh does not add to what was there.
    MainForm->UpdateMachineMenus();
    MainForm->UpdateMachineMenus();
    EXPECT_EQ(RFQItems(), (Items{{"All", -2}}));
    // A mill line: the mill's process, tagged with its machine-type ID; comment lines are
    // nobody's process.
    CDrawingContainer* top = MainForm->Editor().GetDesign()->GetContainer(vTop);
    top->AddStraight(0, 0, 50, 0)->SetLineMachineTool(mttMill);
    top->AddStraight(0, 10, 50, 10)->SetLineMachineTool(mttComment);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    MainForm->UpdateMachineMenus();
    CMachineTool* machine = Vellworks->MachineToolByMTT(mtMill);
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(RFQItems(), (Items{{"All", -2}, {machine->GetName(), FindMachineType(mtMill)->MTI}}));
    // A click asks for nothing and changes nothing.
    MainForm->Works()->SetModified(false);
    for (QAction* item : MainForm->FindMenu("RFQMI")->actions()) item->trigger();
    EXPECT_FALSE(MainForm->Works()->IsModified());

    // Without the slot the menu holds "All" only; a process without machine is an internal error.
    const TShellSlots program = ShellSlots();
    TShellSlots without = program;
    without.ProcessesForPricing = nullptr;
    SetShellSlots(without);
    MainForm->UpdateMachineMenus();
    EXPECT_EQ(RFQItems(), (Items{{"All", -2}}));
    without.ProcessesForPricing = [] { return std::vector<TPricedProcess>{{"Orphan", std::nullopt}}; };
    SetShellSlots(without);
    {
      ScopedThrowingAssertions throwing;
      try {
        MainForm->UpdateMachineMenus();
        ADD_FAILURE() << "no assertion";
      } catch (const EAssertionFailed& e) {
        EXPECT_NE(e.Message().find("MT != NULL"), AnsiString::npos) << e.Message();
      }
    }
    SetShellSlots(program);
    top->ClearAll();
    MainForm->Works()->RemoveUnusedMachines();
    MainForm->UpdateMachineMenus();
  });
}

TEST(Shell, AnalyzingAMilledDesignAsksTheMillsRegionQuestions) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  MillKind mill;
  PlainStart();
  RunProgram([] {
    // A milled plate 5 high with two square pockets 0.05 apart, and one well away.
    auto* top = dynamic_cast<CMachineDrawingContainer*>(MainForm->Editor().GetDesign()->GetContainer(vTop));
    ASSERT_NE(top, nullptr);
    const auto milled = [top](T2DPoint a, T2DPoint b, double height) {
      CGroup* g = top->AddRectangle(true, false, a, b);
      g->SetLineMachineTool(mttMill);
      g->SetHeight(1, height);
      return g;
    };
    CGroup* plate = milled({-10, -10}, {40, 10}, 5);
    CGroup* first = milled({0, 0}, {1, 1}, 0);
    CGroup* second = milled({1.05, 0}, {2.05, 1}, 0);
    milled({20, 0}, {21, 1}, 0);
    // An aluminium plate for a customer in Springfield, Illinois: the job checks the material and
    // the address before the holes.
    CJob& job = *Vellworks->GetJob();
    program_test::GiveJobCustomerAndMaterial(job, 5.0);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    EXPECT_EQ(FindPartOuterRegion(*top, {mttMill}), plate);
    std::vector<CDrawingPrim*> below;
    CollectRegionsBelowHeight(*top, first, {mttMill}, 5, below);
    EXPECT_EQ(below.size(), 2u);

    // Job | Analyze (F8): the pair of pockets is reported once, with both.
    QAction* analyze = MainForm->FindAction("Analyze1");
    ASSERT_NE(analyze, nullptr);
    EXPECT_EQ(analyze->shortcut(), QKeySequence(Qt::Key_F8));
    std::vector<std::string> titles;
    ModalAnswers answers([&titles](QWidget* shown) {
      titles.push_back(shown->windowTitle().toStdString());
      CloseModal(shown);
    });
    analyze->trigger();
    const CExpertErrorsManager* errors = Vellworks->GetJob()->FLastErrors;
    ASSERT_NE(errors, nullptr);
    int reports = 0;
    for (int i = 0; i < errors->GetCount(); ++i) {
      const TExpertError* error = errors->GetItem(i);
      if (error->FMessage.find("Some holes are too close to each other.") == AnsiString::npos) continue;
      ++reports;
      EXPECT_EQ(error->GetErrorPrimsCount(), 2);
    }
    EXPECT_EQ(reports, 1);
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Warnings"), titles.end());
    (void)second;
  });
}

TEST(Shell, DeletingTheLastMillLineOnAnotherViewSwitchesToTop) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  MillKind mill;
  PlainStart();
  RunProgram([] {
    C2DEditor& editor = MainForm->Editor();
    CCollectionDrawingContainer* design = editor.GetDesign();
    QAction* topItem = MainForm->FindAction("TopViewItem");
    QAction* frontItem = MainForm->FindAction("FrontViewItem");
    ASSERT_TRUE(topItem != nullptr && frontItem != nullptr);
    EXPECT_FALSE(frontItem->isVisible()) << "no mill, no views";
    // Two mill lines on Front bring the views.
    CDrawingContainer* front = design->GetContainer(vFront);
    CGraphic* first = front->AddStraight(0, 0, 40, 0);
    CGraphic* second = front->AddStraight(0, 20, 40, 20);
    first->SetLineMachineTool(mttMill);
    second->SetLineMachineTool(mttMill);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    MainForm->UpdateMachineMenus();
    for (const char* name : {"TopViewItem", "BottomViewItem", "FrontViewItem", "BackViewItem", "LeftViewItem",
                             "RightViewItem"})
      EXPECT_TRUE(MainForm->FindAction(name)->isVisible()) << name;
    frontItem->trigger();
    ASSERT_EQ(MainForm->CurrentView(), vFront);

    ModalAnswers answers(CloseModal);
    // With another mill line left nothing is said and Front stays.
    editor.SelectObjects(first, zeNone, false);
    MainForm->FindAction("DeleteMI")->trigger();
    EXPECT_EQ(front->GetGraphObjCount(), 1);
    EXPECT_TRUE(answers.Texts.empty());
    EXPECT_EQ(MainForm->CurrentView(), vFront);
    EXPECT_TRUE(frontItem->isChecked());
    EXPECT_TRUE(frontItem->isVisible());
    // The last one: the part no longer uses the mill, the warning, and Top.
    editor.SelectObjects(second, zeNone, false);
    MainForm->FindAction("DeleteMI")->trigger();
    EXPECT_EQ(front->GetGraphObjCount(), 0);
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_NE(answers.Texts[0].find("Switching to Top view"), AnsiString::npos) << answers.Texts[0];
    EXPECT_EQ(MainForm->CurrentView(), vTop);
    EXPECT_EQ(editor.GetCurrDrawingContainer(), design->GetContainer(vTop));
    EXPECT_TRUE(topItem->isChecked());
    EXPECT_FALSE(frontItem->isChecked());
    EXPECT_FALSE(topItem->isVisible());
    EXPECT_EQ(RFQItems(), (std::vector<std::pair<std::string, int>>{{"All", -2}}));
  });
}

namespace {

// A DXF drawing in millimetres of the given number of 1 mm straights, far out at (5000, 3000).
std::string WriteDxfOfStraights(const std::string& path, int count) {
  std::ofstream out(path, std::ios::binary);
  // Files always use "." and no grouping, whatever the locale the program runs in.
  out.imbue(std::locale::classic());
  out << "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < count; ++i)
    out << "0\nLINE\n8\n0\n10\n" << 5000 + 2 * (i % 50) << "\n20\n" << 3000 + 2 * (i / 50) << "\n11\n"
        << 5001 + 2 * (i % 50) << "\n21\n" << 3000 + 2 * (i / 50) << "\n";
  out << "0\nHATCH\n0\nENDSEC\n0\nEOF\n";
  return path;
}

// Answers the units question with OK (or Cancel) and closes the messages; keeps what they said.
class ImportAnswers : public ModalAnswers {
public:
  explicit ImportAnswers(bool cancelUnits = false)
      : ModalAnswers([this, cancelUnits](QWidget* modal) {
          if (modal->objectName() == "DxfUnitsForm") {
            ++UnitsAsked;
            auto* inches = modal->findChild<QAbstractButton*>("InchesButton");
            InchesPreselected = inches != nullptr && inches->isChecked();
            modal->findChild<QAbstractButton*>(cancelUnits ? "CancelBtn" : "OKBtn")->click();
            return;
          }
          if (qobject_cast<QFileDialog*>(modal) != nullptr) {
            ++FileDialogs;
            auto* dialog = static_cast<QFileDialog*>(modal);
            if (Choose.empty()) {
              dialog->reject();
              return;
            }
            dialog->selectFile(QString::fromStdString(Choose));
            static_cast<QDialog*>(dialog)->accept();
            return;
          }
          CloseModal(modal);
        }) {}
  int UnitsAsked = 0;
  bool InchesPreselected = false;
  int FileDialogs = 0;
  std::string Choose;
};

bool Says(const std::vector<AnsiString>& texts, const std::string& what) {
  for (const AnsiString& t : texts)
    if (t.find(what) != AnsiString::npos) return true;
  return false;
}

}  // namespace

TEST(Shell, FileImportMakesAModifiedUntitledDesignOfTheDrawingFittedWithItsReport) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = Folder("dxf-import");
  const std::string five = WriteDxfOfStraights(folder + "/five hundred.dxf", 500);
  const std::string more = WriteDxfOfStraights(folder + "/five hundred and one.DXF", 501);
  WriteDesign(folder + "/open.zov", 40);
  RunProgram([&] {
    MainForm->Works()->SetModified(false);
    ASSERT_TRUE(MainForm->OpenDesignFile(folder + "/open.zov"));
    QAction* import = MainForm->FindAction("ImportMI");
    ASSERT_NE(import, nullptr);
    {
      // The menu: the dialog's file, the units asked (millimetres, from the header), the report,
      // no warning at 500 primitives.
      ImportAnswers answers;
      answers.Choose = five;
      const std::size_t before = ZOVFeaturesManager->GetLastOperations().size();
      import->trigger();
      EXPECT_EQ(answers.FileDialogs, 1);
      EXPECT_EQ(answers.UnitsAsked, 1);
      EXPECT_FALSE(answers.InchesPreselected);
      ASSERT_GT(ZOVFeaturesManager->GetLastOperations().size(), before);
      EXPECT_EQ(ZOVFeaturesManager->GetLastOperations().back(), 7);
      EXPECT_TRUE(Says(answers.Texts, "Imported: 500 items\nSkipped: 1 HATCH\nGaps closed: 0\nOpen ends left: "))
          << (answers.Texts.empty() ? "" : answers.Texts.back());
      EXPECT_FALSE(Says(answers.Texts, "too many line segments"));
    }
    EXPECT_TRUE(MainForm->Works()->IsModified());
    EXPECT_EQ(MainForm->ShownCaption(), "Tessaline - Untitled*");
    CDrawingContainer* top = Vellworks->GetDesign()->GetContainer(vTop);
    EXPECT_EQ(top->GetGraphObjCount(), 500);
    EXPECT_EQ(MainForm->Editor().GetCurrDrawingContainer(), top);
    // Fitted: the drawing far out is what the editor shows.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const bool shown = QTest::qWaitFor(
        [&] {
          MainForm->Editor().GetVisibleRect(x0, y0, x1, y1);
          return x0 <= 5000 && x1 >= 5099 && y0 <= 3000 && y1 >= 3018;
        },
        kWaitMs);
    EXPECT_TRUE(shown) << x0 << " " << y0 << " " << x1 << " " << y1;
    EXPECT_LT(x1 - x0, 1000) << "fitted to the drawing, not the work area";

    // A dropped .dxf takes no file dialog; 501 primitives bring the warning.
    MainForm->Works()->SetModified(false);
    auto* drop = MainForm->findChild<TDragDrop*>();
    ASSERT_NE(drop, nullptr);
    {
      ImportAnswers answers;
      const QString f = QString::fromStdString(folder);
      drop->onfilesdropped(3, {f + "/missing.dxf", QString::fromStdString(more), QString::fromStdString(five)});
      EXPECT_EQ(answers.FileDialogs, 0);
      EXPECT_EQ(answers.UnitsAsked, 1);
      EXPECT_TRUE(Says(answers.Texts, "Imported: 501 items")) << (answers.Texts.empty() ? "" : answers.Texts[0]);
      EXPECT_TRUE(Says(answers.Texts,
                       "The original file has too many line segments and will result in slowness. It is recommended "
                       "to remove and redraw lines composed of small segments."));
    }
    EXPECT_EQ(top->GetGraphObjCount(), 501);
    EXPECT_TRUE(MainForm->Works()->IsModified());

    // What leaves the open design, its name and its modified flag as they were: a cancelled
    // dialog, a cancelled units question, a missing file, a refused file.
    MainForm->Works()->SetModified(false);
    ASSERT_TRUE(MainForm->OpenDesignFile(folder + "/open.zov"));
    const std::string refused = folder + "/refused.dxf";
    {
      std::ofstream out(refused, std::ios::binary);
      out << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1e400\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n0\nEOF\n";
    }
    auto unchanged = [&](const char* what) {
      EXPECT_EQ(MainForm->DesignFileName(), folder + "/open.zov") << what;
      EXPECT_FALSE(MainForm->Works()->IsModified()) << what;
      EXPECT_DOUBLE_EQ(FirstLineLength(), 40) << what;
    };
    {
      ImportAnswers answers;
      import->trigger();
      EXPECT_EQ(answers.FileDialogs, 1);
      EXPECT_EQ(answers.UnitsAsked, 0);
      unchanged("dialog cancelled");
    }
    {
      ImportAnswers answers(true);
      MainForm->ImportDrawing(five);
      EXPECT_EQ(answers.UnitsAsked, 1);
      EXPECT_FALSE(Says(answers.Texts, "Imported"));
      unchanged("units cancelled");
    }
    {
      ImportAnswers answers;
      MainForm->ImportDrawing(folder + "/gone.dxf");
      ASSERT_EQ(answers.Texts.size(), 1u);
      EXPECT_NE(answers.Texts[0].find("File " + folder + "/gone.dxf does not exist.\nPlease specify proper file name."),
                AnsiString::npos)
          << answers.Texts[0];
      unchanged("missing file");
    }
    {
      ImportAnswers answers;
      std::string message;
      try {
        MainForm->ImportDrawing(refused);
      } catch (const Exception& e) {
        message = e.Message();
      }
      EXPECT_EQ(message.rfind("Error: Cannot import selected DXF file.\n", 0), 0u) << message;
      EXPECT_NE(message.find("File line: "), std::string::npos) << message;
      EXPECT_EQ(answers.UnitsAsked, 0) << "refused before its units are asked";
      unchanged("refused file");
    }
  });
  std::filesystem::remove_all(folder);
}

// Every pair of machine kinds on the lines of the batch designs' plate: the outline and the hole
// of one kind, the bend line across and the thread's circle round the hole of the other, as a
// design file or an import may bring them. Job | Analyze (F8) and Job | Price (F9) end in their
// messages or prices; no design a file can hold stops the program with an internal error.
TEST(Shell, EveryPairOfMachineKindsIsAnalyzedAndPricedWithoutAnInternalError) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  PlainStart();
  RunProgram([] {
    auto* top = dynamic_cast<CMachineDrawingContainer*>(MainForm->Editor().GetDesign()->GetContainer(vTop));
    ASSERT_NE(top, nullptr);
    CJob& job = *Vellworks->GetJob();
    // The kinds a line can carry: every machine of the shop but the finisher, which finishes
    // the part and has no lines.
    std::vector<std::uint8_t> kinds;
    for (std::uint8_t code = 0; code <= kLastMachineToolType; ++code)
      if (code != mtFinisher && Vellworks->MachineToolByMTT(code) != nullptr) kinds.push_back(code);
    ASSERT_GE(kinds.size(), 15u);

    std::vector<std::string> failures;
    std::string current;
    const TAssertionHandler previous = SetAssertionHandler([&](const AnsiString& text) {
      failures.push_back(current + ": " + text);
      throw EAssertionFailed(text);
    });
    ModalAnswers closing([](QWidget* shown) { CloseModal(shown); });
    QAction* analyze = MainForm->FindAction("Analyze1");
    QAction* price = MainForm->FindAction("AnalyzeMI");
    ASSERT_NE(analyze, nullptr);
    ASSERT_NE(price, nullptr);
    const auto run = [&](QAction* command) {
      job.GetPart()->SetAllOutdated(true);
      try {
        command->trigger();
      } catch (const std::exception& e) {
        // The internal error is noted already; anything else a command lets out is a fault too.
        if (dynamic_cast<const EAssertionFailed*>(&e) == nullptr) failures.push_back(current + ": " + e.what());
      }
    };
    // Each kind alone before a material is chosen, then every pair once with one; which of the
    // two draws the outline alternates, so that each kind takes both parts.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> pairs;
    for (std::uint8_t kind : kinds) pairs.emplace_back(kind, kind);
    for (std::size_t i = 0; i < kinds.size(); ++i)
      for (std::size_t j = i + 1; j < kinds.size(); ++j) {
        if (pairs.size() % 2 == 0) pairs.emplace_back(kinds[i], kinds[j]);
        else pairs.emplace_back(kinds[j], kinds[i]);
      }
    for (const auto& [outer, inner] : pairs) {
      if (outer != inner && job.GetPart()->GetRawMaterial() == nullptr)
        program_test::GiveJobCustomerAndMaterial(job, 1.5, 1);
      current = std::to_string(outer) + " with " + std::to_string(inner);
      top->ClearAll();
      MainForm->Works()->RemoveUnusedMachines();
      CGroup* plate = top->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{120, 80});
      plate->SetLineMachineTool(outer);
      top->AddCircleForMachine(outer, true, program_test::kTappedHoleX, program_test::kTappedHoleY,
                               program_test::kM6Drill / 2);
      top->AddStraightForMachine(inner, true, 0, 40, 120, 40);
      top->AddCircleForMachine(inner, true, program_test::kTappedHoleX, program_test::kTappedHoleY,
                               program_test::kM6Nominal / 2);
      MainForm->Works()->UpdateUsedMachines();
      run(analyze);
      run(price);
    }
    SetAssertionHandler(previous);
    EXPECT_TRUE(failures.empty()) << failures.size() << " internal errors:\n" << ::testing::PrintToString(failures);
    top->ClearAll();
    MainForm->Works()->RemoveUnusedMachines();
  });
}
