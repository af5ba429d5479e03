// The program entry's work. The application shell replaces this plain main window with its own; until
// then it shows the editor, with the design named on the command line fitted.
#include "program_start.h"

#include <QApplication>
#include <QGridLayout>
#include <QMainWindow>
#include <QTimer>
#include <QToolBar>

#include <memory>

#include "app/appearance_manager.h"
#include "app/features_manager.h"
#include "app/ui/design_preview_renderer.h"
#include "app/ui/editor_preview_renderer.h"
#include "app/ui/splash_form.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/outline_font.h"
#include "drawing/ui/qt_clipboard.h"
#include "drawing/ui/qt_view_timer.h"
#include "editor/old_drawing_converter.h"
#include "editor/primitives_converter.h"
#include "editor/ui/editor_panel.h"
#include "editor/ui/editor_ui.h"
#include "editor/ui/numeric_coordinates_form.h"
#include "editor/ui/rulers.h"
#include "experts/expert_services.h"
#include "foundation/app_info.h"
#include "foundation/crypt_ini.h"
#include "foundation/exceptions.h"
#include "foundation/help_topics.h"
#include "foundation/internal_error.h"
#include "foundation/material_tables.h"
#include "foundation/message_dialog.h"
#include "foundation/parent_program.h"
#include "foundation/preferences.h"
#include "foundation/units.h"
#include "foundation/ui/foundation_ui.h"
#include "foundation/ui/program_locale.h"
#include "jobs/design_blocks.h"
#include "jobs/job_plans.h"
#include "jobs/fabricators_manager.h"
#include "jobs/job_slots.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "jobs/works_editor.h"
#include "machines/machine_constants.h"
#include "machines/pseudo_machines.h"
#include "machines/ui/machines_ui.h"
#include "ordering/parent_link.h"
#include "ordering/payment.h"
#include "ordering/order_sending.h"
#include "ordering/ui/order_design_source.h"
#include "ordering/ui/ordering_form.h"
#include "ordering/ui/save_to_pzovo_form.h"
#include "pricing/machine_constants_manager.h"
#include "pricing/named_constants.h"
#include "pricing/pickup_time.h"
#include "pricing/pricing_log.h"
#include "pricing/pricing_modes.h"
#include "regions/updated_region.h"

namespace {

// The price file beside the program, read-only. It is valid when it opened and carries the
// data version this program needs; otherwise the constants take their defaults.
std::unique_ptr<TCryptIniFile> OpenPriceFile(bool& valid) {
  std::unique_ptr<TCryptIniFile> store;
  valid = OpenCryptIniFile(store, DefaultPriceDataFolder() + "/zov.dat") == 0 &&
          store->ReadInt("General", "CurZovDatVersion", -1) == RequiredZovDatVersion;
  if (store) store->FReadOnly = true;
  return store;
}

// The works object on the main window's editor. Shipping tables that cannot be read are shown
// and the program goes on without the price file's data, as with a price file that is not valid.
void CreateWorksObject(IWorksEditor& editor, TCryptIniFile* validPriceFile) {
  try {
    CreateVellworks(&editor, validPriceFile, AppFabricatorsManager);
  } catch (const EDataInvalid& e) {
    ShowError(e.Message());
    CreateVellworks(&editor, nullptr, AppFabricatorsManager);
  }
}

}  // namespace

int RunTessaline(int argc, char** argv, const std::function<void()>& onStarted) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tessaline");
  // Numbers are shown and typed the one way the user's environment asks for.
  UseEnvironmentLocale();
  // The streamed classes of designs, clipboard and undo snapshots, and the machine kinds of
  // lines that are not fabricated (comment and export lines, with the comments' parameters).
  RegisterDrawingClasses();
  RegisterPseudoMachineKinds();
  // The experts' error record on operation parameters and the null machines' expert.
  InstallExpertServices();
  // Mill planning's outlines of regions after a tool pass along their bounding regions.
  SetUpdatedRegionBuilder(BuildUpdatedRegionOutline);
  // Every run starts in the automatic pricing mode.
  CreateAppPricingModesManager();
  // The general pricing constants, also the foundation's source of real constants.
  bool priceFileValid = false;
  std::unique_ptr<TCryptIniFile> priceFile = OpenPriceFile(priceFileValid);
  CreateGeneralConstants(priceFileValid ? priceFile.get() : nullptr);
  SetRealConstantSource(GeneralRealConst);
  // The material tables the parts' materials lists read (today here, later with the price-file
  // manager); without a valid price file there are none and the lists stay empty.
  if (priceFileValid) CreateMaterialTables(*priceFile);
  // Every machine keeps its own constants on the same store.
  SetMachineConstantsFactory(MakeMachineConstants);
  // A run for the parent order-processing program: its window handle selects the channel that
  // texts and messages go back through (today here, later with the run manager).
  RunFromPzovoSettings.Clear();
  PzovoWindowHandle = 0;
  for (const QString& argument : QApplication::arguments().mid(1)) {
    TPzovoWindowHandle handle = 0;
    if (ParsePzovoWindowHandle(argument.toStdString(), handle)) PzovoWindowHandle = handle;
  }
  CPzovoChannel pzovoChannel;  // in use until it goes
  SetPzovoChannel(&pzovoChannel);
  int result = 0;
  {
    // Message dialog, progress window, main-thread dispatcher and the internal-error path.
    FoundationUi foundationUi;
    // The views' change notifications run on the event loop.
    InstallQtViewTimers();
    // Drawing items travel through the system clipboard, also to and from other copies.
    InstallQtClipboard();
    // Saving a modified design for the parent asks what to transfer.
    InstallPzovoTransferQuestion();
    // An internal error shows the ordering wizard's report page, which can mail the report
    // (until the main window's error-report slot takes it over).
    InstallOrderingErrorReport();
    // The picture with its status line stays up while the main window is being built.
    auto splash = std::make_unique<TSplashForm>();
    splash->show();
    splash->SetStatus("loading...");
    // The fabricators and their machines, read once from the price file (house prices need the
    // rupee rates of the general constants). A damaged table is reported and the program goes on
    // without fabricators, as with a price file that is not valid.
    try {
      CreateFabricatorsManager(priceFileValid ? priceFile.get() : nullptr);
    } catch (const EDataInvalid& e) {
      ShowError(e.Message());
      CreateFabricatorsManager(nullptr);
    }
    // The part handling times, read from the handling tables now, before any price run asks.
    // Damaged tables are reported; the first question reads them again.
    try {
      CreateAppPickupTimeInterpolator();
    } catch (const Exception& e) {
      ShowError(e.Message());
    }
    InitOutlineFonts();
    // The user's preferences as stored (defaults for what is not); the panel's circle mode and
    // the tool dialogs read them.
    GlobalPreferences->Load();
    // The main window's line commands turn arcs, circles and outline texts into splines.
    SetSplineConversion(&EditorSplineConversion());
    // The editor's colours and its off-screen pictures for the design open dialog.
    InstallEditorUi();
    SetDesignPreviewRenderer(MakeEditorPreviewRenderer());
    // The machines' property panels and the shared specification controls; they go after the
    // window (and the shop's machines with it).
    MachinesUi machinesUi;
    {
      // The window and its editor go before the glyph cache.
      QMainWindow window;
      window.setWindowTitle("Tessaline");
      window.resize(1024, 720);
      // The numeric panel; it is deleted before the window, below.
      auto* numeric = new TNumericCoordinatesForm(&window);
      auto* propertyBar = window.addToolBar("Properties");
      propertyBar->setObjectName("PropertyToolBar");
      propertyBar->setMovable(false);
      // The editor with its rulers: the horizontal one above, reaching over the vertical one.
      auto* editorArea = new QWidget(&window);
      editorArea->setObjectName("Panel3");
      auto* grid = new QGridLayout(editorArea);
      grid->setContentsMargins(0, 0, 0, 0);
      grid->setSpacing(0);
      auto* horizontalRuler = new CRulers(editorArea);
      horizontalRuler->setObjectName("HorizontalRuler");
      horizontalRuler->SetRulersOrient(rHor);
      horizontalRuler->setFixedHeight(kRulerThickness);
      auto* verticalRuler = new CRulers(editorArea);
      verticalRuler->setObjectName("VerticalRuler");
      verticalRuler->setFixedWidth(kRulerThickness);
      auto* editor = new CEditorPanel(editorArea);
      grid->addWidget(horizontalRuler, 0, 0, 1, 2);
      grid->addWidget(verticalRuler, 1, 0);
      grid->addWidget(editor, 1, 1);
      window.setCentralWidget(editorArea);
      ApplyMainWindowEditorSettings(editor->Editor());
      for (CRulers* ruler : {verticalRuler, horizontalRuler}) {
        ruler->SetNeedToShowUnits(ShowUnitsSetting);
        ruler->SetMetric(CurrentLengthUnit == 0 ? muMM : muInch);
        ruler->SetBindEditor(editor);
      }
      // The panel follows the selection, what is drawn and typed, undo and redo.
      C2DEditor& editorControl = editor->Editor();
      numeric->SetEditor(&editorControl);
      numeric->SetHostBar(propertyBar);
      numeric->OnHelpRequest = [](QObject*) { ShowHelpTopic(kDrawingHelpFolder, "3 Using numeric values"); };
      editorControl.NumericPanel = numeric;
      editorControl.OnSelectionModification = [numeric](C2DEditor*, bool) { numeric->UpdateFromEditor(); };
      editorControl.OnUndoRedoProc = [numeric](C2DEditor*, bool) { numeric->UpdateFromEditor(); };
      editorControl.OnDrawingChange = [numeric](C2DEditor*) { numeric->UpdateFromEditor(); };
      numeric->UpdateFromEditor();
      // Every change of the design can be undone.
      editor->Editor().GetDesign()->SetUndoEnabled(true);
      // The works object (the job, the part and a machine of every registered kind) on the
      // editor, with the hooks through which the drawing model, the preferences and the
      // internal-error path reach it. The program now offers what a running window offers.
      CEditorWorks worksEditor(editor->Editor());
      // Design files carry the part and job blocks after the drawing section.
      InstallDesignFileBlocks();
      // The job keeps its manufacturing plans; the chosen one travels in the design file.
      InstallJobPlansSlot();
      // The job keeps the customer's payment, with the card remembered from the last run.
      InstallJobPaymentSlot();
      // The part measures its pieces for the job's bulk packing.
      TJobSlots jobSlots = GetJobSlots();
      jobSlots.Pieces = MakePartPieces;
      SetJobSlots(std::move(jobSlots));
      CreateWorksObject(worksEditor, priceFileValid ? priceFile.get() : nullptr);
      ReloadJobPayment(*Vellworks->GetJob());
      SetProgramLevel(2);
      // A design of an older version is updated once it has been read in full.
      SetOldDesignConverter([editor](CCollectionDrawingContainer& design) {
        COldDrawingConverter update(&design, &editor->Editor());
      });
      // What the experts and the commands share about the window, and the command table. The
      // window shows one view at a time and keeps the editor's own settings; the lines have no
      // machine colours to refresh yet, so a recolouring is a repaint.
      C2DEditor& shown = editor->Editor();
      auto* views = dynamic_cast<CMachineCollectionDrawingContainer*>(shown.GetDesign());
      CreateAppearenceManager(
          &shown, views,
          [&shown, views](TViewEnum view) {
            if (views != nullptr) shown.SetNewDrawingContainer(views->GetContainer(view));
          },
          [&shown] { ApplyMainWindowEditorSettings(shown); }, [&shown] { shown.ForcedInvalidate(); });
      CreateFeaturesManager();
      const QStringList arguments = QApplication::arguments();
      const AnsiString designFile = arguments.size() > 1 ? arguments[1].toStdString() : AnsiString();
      const bool opened = !designFile.empty() && Vellworks->LoadDesign(designFile);
      // Orders and reports carry a copy of the design and its picture.
      CWorksOrderDesignSource orderDesign([designFile, opened] { return opened ? designFile : AnsiString(); });
      SetOrderDesignSource(&orderDesign);
      if (opened) {
        ReloadJobPayment(*Vellworks->GetJob());
        window.setWindowTitle("Tessaline - " + arguments[1]);
        // After an internal error the open design may be saved where it came from.
        SetDesignSaveHook([designFile] { return Vellworks != nullptr && Vellworks->SaveDesign(designFile); });
      }
      window.show();
      splash.reset();
      QTimer::singleShot(0, [editor, opened, &onStarted] {
        if (opened) editor->Editor().ZoomToFitScreen();
        MarkStartupFinished();
        if (onStarted) onStarted();
      });
      result = QApplication::exec();
      SetOrderDesignSource(nullptr);
      // The panel goes while the window and its tool bar still stand: it takes its bars back
      // from the tool bar, and the editor no longer tells it anything.
      editorControl.NumericPanel = nullptr;
      editorControl.OnSelectionModification = nullptr;
      editorControl.OnUndoRedoProc = nullptr;
      editorControl.OnDrawingChange = nullptr;
      delete numeric;
      SetDesignSaveHook(nullptr);
      SetOldDesignConverter(nullptr);
      SetProgramLevel(1);
      // Before the editor and the machines' panels it points at.
      FreeVellworks();
      RemoveDesignFileBlocks();
      RemoveJobPaymentSlot();
      DestroyAppearenceManager();
      DestroyFeaturesManager();
    }
    SetDesignPreviewRenderer(nullptr);
    RemoveOrderingErrorReport();
    RemovePzovoTransferQuestion();
    SetSplineConversion(nullptr);
    RemoveQtClipboard();
    DestroyOutlineFonts();
    DestroyAppPickupTimeInterpolator();
    FreeFabricatorsManager();
  }
  FreePricingLogger();
  RemoveExpertServices();
  FreeMaterialTables();
  SetMachineConstantsFactory(nullptr);
  SetRealConstantSource(nullptr);
  FreeGeneralConstants();
  FreeAppPricingModesManager();
  SetUpdatedRegionBuilder(nullptr);
  return result;
}
