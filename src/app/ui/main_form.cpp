#include "app/ui/line_parameters_dock.h"
#include "app/ui/main_form.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QMouseEvent>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <tuple>

#include "app/appearance_manager.h"
#include "app/shell_dialogs.h"
#include "app/crash_note.h"
#include "app/design_backup.h"
#include "app/instance_slot.h"
#include "app/job_commands.h"
#include "app/run_manager.h"
#include "app/features_manager.h"
#include "app/price_file_manager.h"
#include "app/start_design.h"
#include "app/start_lock.h"
#include "app/ui/about_form.h"
#include "app/ui/adv_file_dialogs.h"
#include "app/ui/check_list_form.h"
#include "app/ui/info_messages_form.h"
#include "app/ui/open_zov_dialog.h"
#include "app/ui/revert_form.h"
#include "app/ui/staff_commands.h"
#include "app/ui/tooltips_manager.h"
#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/outline_font.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "editor/ui/editor_ui.h"
#include "editor/ui/numeric_coordinates_form.h"
#include "editor/ui/rulers.h"
#include "foundation/worker_wait.h"
#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/cursor_stack.h"
#include "foundation/exceptions.h"
#include "foundation/help_topics.h"
#include "foundation/message_dialog.h"
#include "foundation/preferences.h"
#include "foundation/recent_files.h"
#include "foundation/registry_manager.h"
#include "foundation/system_helpers.h"
#include "foundation/ui/drag_drop.h"
#include "foundation/ui/recent_files_menu.h"
#include "foundation/ui/screen_cursor.h"
#include "foundation/ui/window_placement.h"
#include "foundation/units.h"
#include "foundation/user_data.h"

TMainForm* MainForm = nullptr;
std::chrono::milliseconds TMainForm::AutosaveIntervalOverride{0};

const TShortcutText kMenuShortcutTexts[] = {
    {"UndoMI", "\t\tCtrl+Z"},          {"RedoMI", "\t\tCtrl+Shift+Z"},   {"CutMI", "\t\tCtrl+X"},
    {"CopyMI", "\t\tCtrl+C"},          {"PasteMI", "\t\tCtrl+V"},        {"DeleteMI", "\t\tDel"},
    {"SelectAllMI", "\tCtrl+A"},       {"ZoomPreviousMI", "\t\t\t-"},    {"ZoomInsMI", "\t\t\t+"},
    {"ZoomToFitScreenMI", "\t\t="},    {"ZoomActualSizeMI", "\t\t1"},    {"PreferencesMI", "\tF2"},
    {"GroupMI", "\t\tCtrl+G"},         {"UngroupMI", "\tCtrl+U"},        {"IntersectMI", "\tCtrl+I"},
    {"Fillet1", "\tCtrl+F"},           {"LineMachineMI", "\tF5"},        {"Prior1", "\t\tShift+TAB"},
    {"Next1", "\t\tTAB"},              {"BringFor1", "\tCtrl+PgUp"},     {"BackIP1", "\tCtrl+PgDn"},
    {"Analyze1", "\tF8"},              {"AnalyzeMI", "\t\tF9"},          {"Selectmaterial1", "\tCtrl+M"},
    {"Settings1", "\tCtrl+J"},
};
const std::size_t kMenuShortcutTextCount = sizeof kMenuShortcutTexts / sizeof kMenuShortcutTexts[0];

namespace {

constexpr std::uint8_t kAboutFeature = 65;
constexpr const char* kDesignFileExtension = "zov";
constexpr const char* kTextHeightOption = "Text height";

QString Q(const AnsiString& text) { return QString::fromStdString(text); }
AnsiString A(const QString& text) { return text.toStdString(); }

bool FileExists(const AnsiString& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The slot of this running copy; its autosave file and "RUN" marker are its own.
const CInstanceSlot* CopySlot = nullptr;

AnsiString AutosavePath() {
  return UserDataFile(CopySlot != nullptr ? CopySlot->Name(kAutosaveFileName) : AnsiString(kAutosaveFileName));
}

AnsiString RunMarkerName() {
  return CopySlot != nullptr ? CopySlot->Name(kRunMarkerName) : AnsiString(kRunMarkerName);
}

// Where the design dialogs open: the folder of the design used last, else the user's documents
// folder (the home folder when there is none), never the program's own folder, which holds no
// designs and may not be the user's to write.
QString DesignDialogFolder() {
  if (OpenedFilesManager != nullptr) {
    const QString last = Q(OpenedFilesManager->GetLastFolder());
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  }
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return QDir::homePath();
}

// The program's settings key, open for the window's life.
CRegistryManager& Settings() {
  if (GlobalRegistryManager == nullptr) CreateRegistryManager();
  return *GlobalRegistryManager;
}

// The hourglass for the duration of a block.
class TBusyCursor {
public:
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// The editor commands the main window carries out itself through the command table (with the
// selection check, the lock question and the history), unless the command handlers' subsystem
// brings its own.
TFeatureRunFunction WindowFeature(std::uint8_t id) {
  const auto onEditor = [](std::function<void(C2DEditor&)> run) -> TFeatureRunFunction {
    return [run] {
      if (MainForm == nullptr) return kFeatureRefused;
      run(MainForm->Editor());
      return kFeatureDone;
    };
  };
  switch (id) {
    case 10: return onEditor([](C2DEditor& e) { e.MakeUndo(); });
    case 11: return onEditor([](C2DEditor& e) { e.MakeRedo(); });
    case 12: return onEditor([](C2DEditor& e) { e.CutSelToClipboard(); });
    case 13: return onEditor([](C2DEditor& e) { e.CopySelToClipboard(); });
    case 14: return onEditor([](C2DEditor& e) { e.PasteFromClipboard(); });
    case 15: return onEditor([](C2DEditor& e) { e.DeleteActiveGroup(); });
    case 16: return onEditor([](C2DEditor& e) { e.SelectAll(); });
    // The Material command's dialog; without one the command refuses.
    case 48:
      return [] {
        if (!ShellDialogs().MaterialCommand) return kFeatureRefused;
        ShellDialogs().MaterialCommand();
        return kFeatureDone;
      };
    case kAboutFeature:
      return [] {
        if (MainForm != nullptr) MainForm->ShowAbout();
        return kFeatureDone;
      };
    default: return {};
  }
}

}  // namespace

// ---------------------------------------------------------------- the status bar

QColor StatusIconColor(std::uint8_t icon) {
  static const QColor kColors[] = {Qt::darkBlue, Qt::darkGreen, Qt::darkRed, Qt::darkMagenta,
                                   Qt::darkCyan, Qt::darkYellow, Qt::black, Qt::gray};
  return kColors[icon % (sizeof kColors / sizeof kColors[0])];
}

TMainStatusBar::TMainStatusBar(QWidget* parent) : QWidget(parent) {
  setObjectName("StatusBar");
  FIcons.fill(kNoStatusIcon);
  setMinimumHeight(kIconSize + 6);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TMainStatusBar::SetPanelText(int panel, const AnsiString& text) {
  if (panel < 0 || panel >= kStatusPanelCount || FTexts[panel] == text) return;
  FTexts[panel] = text;
  update();
}

AnsiString TMainStatusBar::PanelText(int panel) const {
  return panel >= 0 && panel < kStatusPanelCount ? FTexts[panel] : AnsiString();
}

void TMainStatusBar::SetIcons(const TStatusIcons& icons) {
  FIcons = icons;
  update();
}

void TMainStatusBar::AdjustPanels(int windowWidth) {
  for (int i = 0; i < kStatusPanelCount; ++i) FWidths[i] = StatusPanelWidth(i, windowWidth);
  update();
}

int TMainStatusBar::PanelWidth(int panel) const {
  return panel >= 0 && panel < kStatusPanelCount ? FWidths[panel] : 0;
}

QRect TMainStatusBar::PanelRect(int panel) const {
  int left = 0;
  for (int i = 0; i < panel; ++i) left += FWidths[i];
  return QRect(left, 0, FWidths[panel], height());
}

std::vector<int> TMainStatusBar::IconPositions() const {
  std::vector<int> positions;
  bool iconsFollow = false;
  const AnsiString& text = FTexts[kStatusMessagePanel];
  StatusTextWithoutIconMarker(text, iconsFollow);
  if (!iconsFollow) return positions;
  // After the full text, marker included, as the panel has always measured it.
  int x = PanelRect(kStatusMessagePanel).left() + 3 + fontMetrics().horizontalAdvance(Q(text));
  for (std::size_t i = 0; i < StatusIconsInOrder(FIcons).size(); ++i) {
    positions.push_back(x);
    x += kIconSize + 2;
  }
  return positions;
}

void TMainStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int baseline = (height() + fontMetrics().ascent() - fontMetrics().descent()) / 2;
  for (int i = 0; i < kStatusPanelCount; ++i) {
    const QRect r = PanelRect(i);
    if (i + 1 < kStatusPanelCount) {
      painter.setPen(palette().color(QPalette::Mid));
      painter.drawLine(r.right(), 2, r.right(), height() - 3);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setClipRect(r.adjusted(0, 0, -2, 0));
    if (i != kStatusMessagePanel) {
      painter.drawText(r.left() + 3, baseline, Q(FTexts[i]));
      painter.setClipping(false);
      continue;
    }
    bool iconsFollow = false;
    const AnsiString shown = StatusTextWithoutIconMarker(FTexts[i], iconsFollow);
    painter.drawText(r.left() + 1, baseline, Q(shown));
    const std::vector<std::uint8_t> icons = StatusIconsInOrder(FIcons);
    const std::vector<int> positions = IconPositions();
    for (std::size_t k = 0; k < positions.size() && k < icons.size(); ++k)
      painter.fillRect(QRect(positions[k], (height() - kIconSize) / 2, kIconSize, kIconSize),
                       StatusIconColor(icons[k]));
    painter.setClipping(false);
  }
}

// ---------------------------------------------------------------- the window

TMainForm::TMainForm(QWidget* owner) : QMainWindow(owner) {
  setObjectName("MainForm");
  setWindowTitle("Tessaline");
  setMinimumSize(160, 24);
  // Validation and plan calculations run on the main thread under the hourglass.
  SetWorkerThreadsEnabled(false);
  // The user's preferences as stored (defaults for what is not), read once for the run: the
  // numeric panel's circle mode and the tool dialogs read them while the window is built.
  GlobalPreferences->Load();
  GlobalPreferences->ApplyDisplaySettings();
  FPreferences = std::make_unique<CPreferences>();
  try {
    FSlot = std::make_unique<CInstanceSlot>(UserDataFile("Slot"));
    CopySlot = FSlot.get();
  } catch (const std::exception&) {
    // without a data folder there is no autosave copy to keep apart
  }
  AutosaveTimer = new QTimer(this);
  AutosaveTimer->setObjectName("AutosaveTimer");
  connect(AutosaveTimer, &QTimer::timeout, this, [this] { AutosaveTimerTimer(); });
  BuildMenus();
  BuildToolBars();
  // The numeric panel's bar, then the editor with its rulers: the horizontal one above,
  // reaching over the vertical one.
  PropertyToolBar = addToolBar("Properties");
  PropertyToolBar->setObjectName("PropertyToolBar");
  PropertyToolBar->setMovable(false);
  auto* editorArea = new QWidget(this);
  editorArea->setObjectName("Panel3");
  auto* grid = new QGridLayout(editorArea);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  HorizontalRuler = new CRulers(editorArea);
  HorizontalRuler->setObjectName("HorizontalRuler");
  HorizontalRuler->SetRulersOrient(rHor);
  HorizontalRuler->setFixedHeight(kRulerThickness);
  VerticalRuler = new CRulers(editorArea);
  VerticalRuler->setObjectName("VerticalRuler");
  VerticalRuler->setFixedWidth(kRulerThickness);
  Panel = new CEditorPanel(editorArea);
  Panel->setObjectName("Editor");
  grid->addWidget(HorizontalRuler, 0, 0, 1, 2);
  grid->addWidget(VerticalRuler, 1, 0);
  grid->addWidget(Panel, 1, 1);
  setCentralWidget(editorArea);
  BuildRulerPopupMenu();
  BuildStatusBar();
  MainForm = this;

  const TShellSlots& shell = ShellSlots();
  // A newer downloaded version may have to run instead of this one.
  std::uint8_t downloaded = 2;
  if (shell.CheckDownloadedVersion) downloaded = shell.CheckDownloadedVersion();
  if (downloaded == 0) {
    FTerminating = true;
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return;
  }
  FStatusIconsReset();
  try {
    // One copy at a time builds its window; the lock goes with this block (or with the process).
    CStartLock startLock(UserDataFile(kStartLockFileName), kStartLockTimeoutMs);
    // The numeric panel, given to the editor; it follows the selection, what is drawn and typed,
    // undo and redo.
    Numeric = new TNumericCoordinatesForm(this);
    C2DEditor& editorControl = Editor();
    Numeric->SetEditor(&editorControl);
    Numeric->SetHostBar(PropertyToolBar);
    Numeric->OnHelpRequest = [](QObject*) { ShowHelpTopic(kDrawingHelpFolder, "3 Using numeric values"); };
    // A typed value not taken says why where the user looks for the line's description.
    Numeric->OnRefusal = [this](const AnsiString& why) {
      StatusPanels->SetPanelText(kStatusMessagePanel, why);
      StatusTextWritten();
    };
    editorControl.NumericPanel = Numeric;
    TNumericCoordinatesForm* numeric = Numeric;
    editorControl.OnSelectionModification = [numeric](C2DEditor*, bool) { numeric->UpdateFromEditor(); };
    editorControl.OnUndoRedoProc = [numeric](C2DEditor*, bool) { numeric->UpdateFromEditor(); };
    editorControl.OnDrawingChange = [numeric](C2DEditor*) { numeric->UpdateFromEditor(); };
    // Hints run into the message panel; exceptions that reach the event loop come here.
    FPreviousExceptionHandler = SetAppExceptionHandler([this](std::exception_ptr e) { AppException(e); });
    FExceptionHandlerInstalled = true;
    SetExceptionLogFolder(UserDataFolder());
    // The dated copies of orders and the orders kept for sending later.
    UserDataSubfolder(kOrdersFolderName);
    UserDataSubfolder(kOfflineOrdersFolderName);

    CreateAppPriceFileManager();
    if (shell.LoadPriceData) {
      shell.LoadPriceData(*AppPriceFileManager);
      FPriceDataLoaded = true;
    }
    if (downloaded == 1 && shell.OfferNewVersion) shell.OfferNewVersion();
    if (shell.WorksObject) FWorks = shell.WorksObject(Editor());
    CreateOpenedFilesManager(true);
    FRecentFilesMade = true;
    if (shell.CreatePickupTimes) {
      shell.CreatePickupTimes();
      FPickupTimesMade = true;
    }
    if (shell.CopyStoredPayment) shell.CopyStoredPayment();
    if (shell.HelpManager) FHelp = shell.HelpManager();
    if (FHelp) {
      FHelp->SetHelpFolder(ProgramDataFolder());
      AppHelpManager = FHelp.get();
      FPreviousHelpTopics = SetHelpTopics(FHelp.get());
    }
    // The preferences were read before the works object existed: new lines take the machine
    // they name now (the CNC punch unless the user last chose another in Line | Machine).
    GlobalPreferences->SetDefaultMachine(GlobalPreferences->FDefaultMachine);
    DebugMode = false;
    ApplicationMode = 2;
    if (shell.InternetFeatures) FInternet = shell.InternetFeatures();
    // New texts take the height the user last worked with.
    if (COutLineTTFCache* fonts = GetOutlineTTFCache())
      fonts->SetDefaultTextHeight(GlobalPreferences->GetRealOption(kTextHeightOption));
    if (OpenedFilesManager != nullptr && !OpenedFilesManager->GetLastFile().empty())
      OpenedFilesManager->SetCurrentDirToLastFolder();
    if (FWorks) FWorks->RefreshProcesses();
    if (!AppRunSettings().DesignFileGiven) SetDesignFileName(kUntitledDesignName);
    CreateTooltipsManager();
    FTooltipsMade = true;
    ApplyPreferences();
    if (FWorks) FWorks->SetModified(false);
    // What the experts and the commands share about the window, then the command table.
    auto* views = dynamic_cast<CMachineCollectionDrawingContainer*>(Editor().GetDesign());
    C2DEditor* editor = &Editor();
    CreateAppearenceManager(
        editor, views,
        [this](TViewEnum view) { ShowViewByIndex(view); },
        [this] { ApplyPreferences(); },
        [editor] { editor->ForcedInvalidate(); });
    FAppearanceMade = true;
    if (ZOVAppearenceManager != nullptr) ZOVAppearenceManager->DesignTitle = FDesignFileName;
    TFeatureHandlerSource previous = SetFeatureHandlerSource({});
    SetFeatureHandlerSource([previous](std::uint8_t id) {
      TFeatureRunFunction run = previous ? previous(id) : TFeatureRunFunction();
      return run ? run : WindowFeature(id);
    });
    FPreviousFeatureSource = previous;
    CreateFeaturesManager();
    FFeaturesMade = true;
  } catch (...) {
    FreeManagers();
    MainForm = nullptr;
    throw;
  }
  BuildPopupMenus();
  HookEditorEvents();
  UpdateSnapControls();
  Panel->installEventFilter(this);
  // FormCreate: the shortcut texts, the recent files in File | Reopen, the placement.
  AppendShortcutTexts();
  if (OpenedFilesManager != nullptr && FindAction("ReopenMI") != nullptr) {
    ReopenMenu = std::make_unique<QtRecentFilesMenu>(FindAction("ReopenMI"));
    OpenedFilesManager->RegisterMenuControl(ReopenMenu.get(),
                                            [this](const AnsiString& name) { OpenDesignFile(name); });
  }
  resize(1024, 720);
  setWindowState(Qt::WindowMaximized);
  RestoreFormPlacement(kDlgPositionsKey, this, false);
  // The staff's keys and Coor items; Debug mode starts off, as the flag above.
  Staff = new TStaffCommands(*this);
  DragDrop = new TDragDrop(this);
  DragDrop->onfilesdropped = [this](int, const QStringList& files) {
    for (const QString& file : files) {
      const AnsiString name = A(file);
      if (!FileExists(name)) continue;
      if (UpperCaseAscii(A(QFileInfo(file).suffix())) == "ZOV") {
        RecordFeature(2);
        OpenDesignFile(name);
        return;
      }
      if (UpperCaseAscii(A(QFileInfo(file).suffix())) == "DXF") {
        ImportDrawing(name);
        return;
      }
    }
  };
}

void TMainForm::FStatusIconsReset() {
  TStatusIcons none;
  none.fill(kNoStatusIcon);
  SetStatusIcons(none);
}

TMainForm::~TMainForm() {
  // The borrowed panels go back while the design whose lines they show still exists.
  if (LineParametersDock != nullptr) LineParametersDock->ShowLine(nullptr);
  if (Panel != nullptr) Panel->removeEventFilter(this);
  for (CRulers* ruler : {VerticalRuler, HorizontalRuler})
    if (ruler != nullptr) ruler->removeEventFilter(this);
  if (!FTerminating) {
    try {
      GlobalPreferences->Save();
    } catch (const std::exception&) {
      // preferences that cannot be stored keep their old values
    }
    WriteRunMarker(false);
    DeleteAutosaveFile();
  }
  FreeManagers();
  if (MainForm == this) MainForm = nullptr;
  if (CopySlot == FSlot.get()) CopySlot = nullptr;
}

void TMainForm::FreeManagers() {
  // The panel goes while the window and its tool bar still stand: it takes its bars back from
  // the tool bar, and the editor no longer tells it anything.
  if (Numeric != nullptr) {
    C2DEditor& editorControl = Editor();
    editorControl.NumericPanel = nullptr;
    UnhookEditorEvents();
    delete Numeric;
    Numeric = nullptr;
  }
  // The print dialog kept for the run goes while the editor it prints still stands.
  if (ShellDialogs().FreeDialogs) ShellDialogs().FreeDialogs();
  if (FWorks) FWorks.reset();
  if (FRecentFilesMade) {
    FreeOpenedFilesManager();
    FRecentFilesMade = false;
  }
  // After the manager that shows the list in it.
  ReopenMenu.reset();
  FreeRegistryManager();
  if (FTooltipsMade) {
    DestroyTooltipsManager();
    FTooltipsMade = false;
  }
  if (FAppearanceMade) {
    DestroyAppearenceManager();
    FAppearanceMade = false;
  }
  if (FFeaturesMade) {
    DestroyFeaturesManager();
    SetFeatureHandlerSource(FPreviousFeatureSource);
    FFeaturesMade = false;
  }
  const TShellSlots& shell = ShellSlots();
  if (shell.FreePricingLogger) shell.FreePricingLogger();
  if (FHelp) {
    SetHelpTopics(FPreviousHelpTopics);
    AppHelpManager = nullptr;
    FHelp.reset();
  }
  if (FPickupTimesMade) {
    if (shell.FreePickupTimes) shell.FreePickupTimes();
    FPickupTimesMade = false;
  }
  if (FPriceDataLoaded) {
    if (shell.FreePriceData) shell.FreePriceData();
    FPriceDataLoaded = false;
  }
  FreeAppPriceFileManager();
  FInternet.reset();
  if (FExceptionHandlerInstalled) {
    SetAppExceptionHandler(FPreviousExceptionHandler);
    FExceptionHandlerInstalled = false;
  }
}

C2DEditor& TMainForm::Editor() const { return Panel->Editor(); }

QAction* TMainForm::FindAction(const QString& name) const { return findChild<QAction*>(name); }
QMenu* TMainForm::FindMenu(const QString& name) const { return findChild<QMenu*>(name); }

// ---------------------------------------------------------------- menus and tool bars

QAction* TMainForm::AddItem(QMenu* menu, const char* name, const QString& caption, std::function<void()> run,
                            const QString& hint) {
  QAction* item = menu->addAction(caption);
  item->setObjectName(name);
  if (!hint.isEmpty()) item->setStatusTip(hint);
  connect(item, &QAction::triggered, this, [run] { run(); });
  return item;
}

void TMainForm::ForwardItem(QMenu* menu, const char* name, const QString& caption, std::uint8_t feature) {
  AddItem(menu, name, caption, [feature] {
    if (ZOVFeaturesManager != nullptr) RunFeature(feature);
  });
}

void TMainForm::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("FileMenu");
  AddItem(file, "NewMI", "&New", [this] {
    SetEditorMode(edSelect);
    if (QuerySaveDesign()) {
      RecordFeature(1);
      NewDesign();
      Settings().WriteString(kLastEditedFileName, FDesignFileName);
      FRestored = false;
      UpdateCaption();
    }
    Editor().ForcedInvalidate();
    DeleteAutosaveFile();
  }, "Start a new design");
  AddItem(file, "OpenMI", "&Open...", [this] {
    COpenZovDialog dialog(this);
    dialog.setNameFilter("Zov drawings (*.zov)");
    dialog.setDirectory(DesignDialogFolder());
    if (!dialog.Execute() || dialog.selectedFiles().isEmpty()) return;
    RecordFeature(2);
    const AnsiString name = A(dialog.selectedFiles().first());
    if (OpenDesignFile(name)) Settings().WriteString("Open directory", A(QFileInfo(Q(name)).absolutePath()));
    Editor().ForcedInvalidate();
  }, "Open a design");
  QAction* reopen = file->addAction("&Reopen");
  reopen->setObjectName("ReopenMI");
  AddItem(file, "SaveMI", "&Save", [this] { SaveDesign(); }, "Save the design");
  AddItem(file, "SaveAsMI", "Save &As...", [this] { SaveDesignAs(); }, "Save the design under another name");
  // Enabled while a named design has unsaved changes (UpdateRevertCommand).
  AddItem(file, "RevertMI", "Rever&t...", [this] { RevertDesign(); }, "Go back to the saved design or its backup")
      ->setEnabled(false);
  file->addSeparator();
  AddItem(file, "ImportMI", "&Import...", [this] { ImportDrawing(); }, "Import a DXF drawing as a new design");
  AddItem(file, "ExportToDXFFormat1", "&Export...", [this] {
    if (ShellSlots().ExportDrawing) ShellSlots().ExportDrawing(Editor(), FDesignFileName);
  }, "Export the view as a DXF drawing");
  file->addSeparator();
  ForwardItem(file, "PrintMI", "&Print...", 6);
  AddItem(file, "PrintPreviewMI", "Print Pre&view...", [] {
    if (ShellDialogs().PrintPreview) ShellDialogs().PrintPreview();
  }, "Preview the printed design");
  AddItem(file, "PrintSetupMI", "Print Set&up...", [] {
    if (ShellDialogs().PrintSetup) ShellDialogs().PrintSetup();
  }, "Choose and set up the printer");
  file->addSeparator();
  AddItem(file, "Exit1", "E&xit", [this] { close(); }, "Close Tessaline");

  QMenu* edit = menuBar()->addMenu("&Edit");
  edit->setObjectName("EditMenu");
  ForwardItem(edit, "UndoMI", "&Undo", 10);
  ForwardItem(edit, "RedoMI", "&Redo", 11);
  edit->addSeparator();
  ForwardItem(edit, "CutMI", "Cu&t", 12);
  ForwardItem(edit, "CopyMI", "&Copy", 13);
  ForwardItem(edit, "PasteMI", "&Paste", 14);
  ForwardItem(edit, "DeleteMI", "&Delete", 15);
  edit->addSeparator();
  ForwardItem(edit, "SelectAllMI", "Select &All", 16);
  ForwardItem(edit, "SelectSimilarMachines1", "Select &Like Lines", 17);
  ForwardItem(edit, "Prior1", "Prior", 37);
  ForwardItem(edit, "Next1", "&Next", 38);
  edit->addSeparator();
  ForwardItem(edit, "PreferencesMI", "Pr&eferences...", 18);

  QMenu* view = menuBar()->addMenu("&View");
  view->setObjectName("ViewMenu");
  AddItem(view, "ZoomPreviousMI", "&Out", [this] { Editor().ZoomOut(0.75); });
  AddItem(view, "ZoomInsMI", "In", [this] { Editor().ZoomIn(0.75); });
  AddItem(view, "ZoomToFitScreenMI", "Zoom to &Fit", [this] { Editor().ZoomToFitScreen(); });
  AddItem(view, "ZoomActualSizeMI", "&Actual Size", [this] { ZoomActualSize(); });
  AddItem(view, "ZoomToObjectItem", "To &Selection", [this] { Editor().ZoomToSelection(); });
  AddItem(view, "ZoomToRectangleMI", "To &Region", [this] {
    ZoomSelectionButton->setChecked(true);
    ZoomSelectionButtonClick();
  });
  view->addSeparator();
  ForwardItem(view, "N3DPreviewMI", "3&D Preview", 26);
  view->addSeparator();
  {
    // Radio items of one group, in menu order, with the command ids the history records.
    struct TViewItemDef {
      TViewEnum View;
      const char* Name;
      const char* Caption;
    };
    static constexpr TViewItemDef kViewItemDefs[] = {
        {vTop, "TopViewItem", "&Top"},       {vBottom, "BottomViewItem", "&Bottom"},
        {vFront, "FrontViewItem", "&Front"}, {vBack, "BackViewItem", "&Back"},
        {vLeft, "LeftViewItem", "&Left"},    {vRight, "RightViewItem", "&Right"},
    };
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    int index = 0;
    for (const TViewItemDef& def : kViewItemDefs) {
      if (index == 2 || index == 4) view->addSeparator()->setObjectName(index == 2 ? "N19" : "N20");
      const TViewEnum v = def.View;
      QAction* item = AddItem(view, def.Name, def.Caption, [this, v] { ViewItemClick(v); });
      item->setCheckable(true);
      item->setChecked(v == vTop);
      group->addAction(item);
      ViewItems[v] = item;
      ++index;
    }
  }
  connect(view, &QMenu::aboutToShow, this, [this] { UpdateViewItemCounts(); });
  // The selected line's parameters and planned operations in a dock, hidden until asked for.
  view->addSeparator();
  LineParametersDock = new TLineParametersDock(this);
  addDockWidget(Qt::RightDockWidgetArea, LineParametersDock);
  LineParametersDock->hide();
  QAction* lineParameters = LineParametersDock->toggleViewAction();
  lineParameters->setObjectName("LineParametersMI");
  lineParameters->setText("Line &Parameters");
  view->addAction(lineParameters);
  connect(LineParametersDock, &QDockWidget::visibilityChanged, this, [this] { RefreshLineParameters(); });

  QMenu* line = menuBar()->addMenu("&Line");
  line->setObjectName("LineMenu");
  AddItem(line, "BringFor1", "Move To &Front", [this] { MoveSelectionInOrder(true); });
  AddItem(line, "BackIP1", "Move To &Back", [this] { MoveSelectionInOrder(false); });
  AddItem(line, "Movepointstogrid1", "Move Selection to Grid", [this] { MoveSelectionToGrid(); });
  AddItem(line, "LineRotateMI", "&Rotate numerically...", [this] { RotateSelectionNumerically(); });
  QAction* rotateMode = AddItem(line, "RotateModeMI", "Rotation by dragging", [this] { RotateModePIClick(); });
  rotateMode->setCheckable(true);
  line->addSeparator();
  ForwardItem(line, "Divide1", "&Divide...", 22);
  ForwardItem(line, "Tangents1", "&Tangents", 24);
  ForwardItem(line, "ContourItem", "&Contour...", 25);
  ForwardItem(line, "PropertiesMI", "&Properties...", 35);

  QMenu* tools = menuBar()->addMenu("&Tools");
  tools->setObjectName("ToolsMenu");
  ForwardItem(tools, "GroupMI", "&Group", 19);
  ForwardItem(tools, "UngroupMI", "&Ungroup", 20);
  ForwardItem(tools, "IntersectMI", "&Intersect", 21);
  ForwardItem(tools, "Fillet1", "&Corner...", 23);
  tools->addSeparator();
  ForwardItem(tools, "Statistics1", "Statistics...", 42);
  ForwardItem(tools, "CenterofGravity1", "Center of Gravity", 45);
  // Qt has already turned the check over: the new mark is the lock wanted. The editor's notice
  // then sets the mark from the lock it really has.
  QAction* lock = AddItem(tools, "LockDrawingMI", "Lock Design", [this] {
    if (QAction* item = FindAction("LockDrawingMI")) Editor().SetReadOnly(item->isChecked());
  });
  lock->setCheckable(true);
  QMenu* create = tools->addMenu("C&reate");
  create->setObjectName("CreateMenu");
  ForwardItem(create, "Gear1", "Gear", 43);
  ForwardItem(create, "FoldingBox1", "Box", 44);

  QMenu* job = menuBar()->addMenu("&Job");
  job->setObjectName("JobMenu");
  AddItem(job, "ChecklistItem", "&Checklist...", [this] {
    TCheckListForm checklist(this);
    checklist.exec();
    Editor().ForcedInvalidate();
  });
  ForwardItem(job, "Material1", "&Material...", 48);
  ForwardItem(job, "Modelbends1", "Model Bends", 57);
  AddItem(job, "Settings1", "&Settings...", [this] {
    if (ShellSlots().JobSettings) ShellSlots().JobSettings(-1);
    Editor().ForcedInvalidate();
  });

  // The maker's coordinators' menu: kept hidden from customers.
  QMenu* coor = menuBar()->addMenu("&Coor");
  coor->setObjectName("CoordMenuItem");
  coor->menuAction()->setVisible(false);
  connect(coor, &QMenu::aboutToShow, this, [this] { ShowPricingModeCheck(); });
  QMenu* validationLog = coor->addMenu("Validation log");
  validationLog->setObjectName("ValidationLogMI");
  for (const auto& [name, caption, mode] : {std::tuple{"ValidationLogPriceMI", "Price...", 1},
                                            std::tuple{"ValidationLog3DMI", "3D...", 2},
                                            std::tuple{"ValidationLogAnalyzeMI", "Analyze...", 3}})
    AddItem(validationLog, name, caption, [m = static_cast<std::uint8_t>(mode)] {
      if (ShellSlots().ShowValidationLog) ShellSlots().ShowValidationLog(m);
    });
  auto modeItem = [this, coor](const char* name, const char* caption, std::uint8_t mode) {
    QAction* item = AddItem(coor, name, caption, [this, mode] {
      const TShellSlots& shell = ShellSlots();
      if (mode == 2) {
        if (!shell.ChoosePricingMode || !shell.ChoosePricingMode()) {
          ShowPricingModeCheck();
          return;
        }
      } else if (shell.SetPricingMode) {
        shell.SetPricingMode(mode);
      }
      ShowPricingModeCheck();
      // The prices of the new mode are the Price command's to make.
      if (FWorks) FWorks->SetAllOutdated(true);
      CallJobCommand(kJobCommandPrice, AnsiString());
    });
    item->setCheckable(true);
    PricingModeItems[mode] = item;
  };
  modeItem("AutomaticPricingModeMI", "Automatic Pricing Mode", 0);
  modeItem("PzovoPricingModeMI", "Pzovo Pricing Mode", 1);
  modeItem("ManualPricingModeMI", "Manual Pricing Mode...", 2);

  BuildCoordinatorInfoItems();

  // The in-house fabrication menu: kept hidden, its actions serve the maker's staff.
  QMenu* ihf = menuBar()->addMenu("&IHF");
  ihf->setObjectName("IHFMenuItem");
  ihf->menuAction()->setVisible(false);
  const auto ihfItem = [this, ihf](const char* name, const char* caption,
                                   std::function<void(const TShellSlots&)> run) {
    AddItem(ihf, name, caption, [this, run] {
      run(ShellSlots());
      UpdateMachineMenus();
      Editor().ForcedInvalidate();
    });
  };
  ihfItem("Mill2DItem", "Mill 2D...", [this](const TShellSlots& shell) {
    if (shell.PrepareMill2D) shell.PrepareMill2D(Editor());
  });
  ihfItem("DiridOZAItem", "DiridOZA...", [this](const TShellSlots& shell) {
    if (shell.ExportToCAM) shell.ExportToCAM(Editor(), FDesignFileName);
  });
  ihfItem("Sequence1", "Sequence...", [this](const TShellSlots& shell) {
    if (shell.ShowExportSequence) shell.ShowExportSequence(Editor());
  });
  ihfItem("ClearExport1", "Clear Export", [this](const TShellSlots& shell) {
    if (shell.ClearExport) shell.ClearExport(Editor());
  });

  QMenu* help = menuBar()->addMenu("&Help");
  help->setObjectName("HelpMenu");
  QAction* contents = AddItem(help, "N10", "&Contents", [] { ShowHelpContents(); });
  contents->setShortcut(Qt::Key_F1);
  AddItem(help, "Index1", "&Index", [] {
    CloseAllHelp();
    ShowHelpIndex();
  });
  AddItem(help, "QuickStart1", "&Quick Start", [] { ShowHelpTopic(kHelpCreatingPartsChapter, "01 Introduction"); });
  help->addSeparator();
  AddItem(help, "TroubleshootingMI", "&Troubleshooting...", [this] {
    SendTroubleshootingReport();
    Editor().ForcedInvalidate();
  });
  ForwardItem(help, "Selftest1", "Self Test...", 63);
  ForwardItem(help, "SuggestionsMI", "&Suggestions...", 64);
  help->addSeparator();
  AddItem(help, "WebSiteMI", "&Web Site", [] { ShellOpen(kMakerHomePage); });
  AddItem(help, "CheckforUpdates1", "Check for &Updates", [] { ShellOpen(kMakerUpdatesPage); });
  QMenu* links = help->addMenu("&Links");
  links->setObjectName("Links");
  AddItem(links, "CircuvanePCBfabricator1", QString(kPcbServiceHomePage) + " - PCB fabricator",
          [] { ShellOpen(kPcbServiceHomePage); });
  help->addSeparator();
  ForwardItem(help, "About1", "&About...", kAboutFeature);
}

void TMainForm::BuildCoordinatorInfoItems() {
  // The first items of the coordinators' menu.
  QMenu* coor = FindMenu("CoordMenuItem");
  if (coor == nullptr) return;
  QAction* first = coor->actions().value(0);
  auto add = [this, coor, first](const char* name, const QString& caption, std::function<void()> run) {
    QAction* item = AddItem(coor, name, caption, std::move(run));
    coor->removeAction(item);
    coor->insertAction(first, item);
    return item;
  };
  add("PricingInfoItem", "Info...", [] {
    if (ShellSlots().ShowPricingInfo) ShellSlots().ShowPricingInfo();
  });
  add("FabInfoMI", "&Fab Info...", [this] {
    if (AppPriceFileManager != nullptr && !AppPriceFileManager->CheckPriceFileForFeature(1)) return;
    ShowFabInfo();
  });
  // Requests for quotation, one per process of the part; the machine menus' refresh fills it.
  auto* rfq = new QMenu("RFQ...", coor);
  rfq->setObjectName("RFQMI");
  coor->insertMenu(first, rfq);
}

void TMainForm::RFQCommand(std::int32_t) {}

void TMainForm::ShowFabInfo() {
  if (ShellSlots().ShowFabInfo) ShellSlots().ShowFabInfo(Editor(), FDesignFileName);
  Editor().ForcedInvalidate();
}

void TMainForm::ShowPricingModeCheck() {
  const std::uint8_t mode = ShellSlots().GetPricingMode ? ShellSlots().GetPricingMode() : 0;
  for (std::uint8_t i = 0; i < 3; ++i)
    if (PricingModeItems[i] != nullptr) PricingModeItems[i]->setChecked(i == mode);
}

void TMainForm::AppendShortcutTexts() {
  // The keys the tool bar hints announce.
  const struct {
    const char* Item;
    QKeySequence Key;
  } keys[] = {{"NewMI", QKeySequence(Qt::CTRL | Qt::Key_N)},
              {"OpenMI", QKeySequence(Qt::CTRL | Qt::Key_O)},
              {"SaveMI", QKeySequence(Qt::CTRL | Qt::Key_S)},
              {"PrintMI", QKeySequence(Qt::CTRL | Qt::Key_P)},
              {"N3DPreviewMI", QKeySequence(Qt::CTRL | Qt::Key_R)}};
  for (const auto& k : keys)
    if (QAction* item = FindAction(k.Item)) {
      item->setShortcut(k.Key);
      item->setShortcutContext(Qt::WindowShortcut);
    }
  for (std::size_t i = 0; i < kMenuShortcutTextCount; ++i)
    if (QAction* item = FindAction(kMenuShortcutTexts[i].Item))
      item->setText(item->text() + kMenuShortcutTexts[i].Text);
}

void TMainForm::BuildToolBars() {
  auto feature = [](std::uint8_t id) {
    return [id] {
      if (ZOVFeaturesManager != nullptr) RunFeature(id);
    };
  };
  // The upper strip: the file and edit bars only when the preferences show them.
  FileMenuToolBar = new QToolBar("File", this);
  FileMenuToolBar->setObjectName("FileMenuToolBar");
  ToolButton(FileMenuToolBar, "NewBtn", "New", [this] { FindAction("NewMI")->trigger(); });
  ToolButton(FileMenuToolBar, "OpenBtn", "Open", [this] { FindAction("OpenMI")->trigger(); });
  ToolButton(FileMenuToolBar, "SaveBtn", "Save", [this] { SaveDesign(); });
  ToolButton(FileMenuToolBar, "PrintBtn", "Print", feature(6));
  EditMenuToolBar = new QToolBar("Edit", this);
  EditMenuToolBar->setObjectName("EditMenuToolBar");
  ToolButton(EditMenuToolBar, "CutBtn", "Cut", feature(12));
  ToolButton(EditMenuToolBar, "CopyBtn", "Copy", feature(13));
  ToolButton(EditMenuToolBar, "PasteBtn", "Paste", feature(14));
  ToolButton(EditMenuToolBar, "DelBtn", "Delete", feature(15));
  ToolButton(EditMenuToolBar, "UndoBtn", "Undo", feature(10));
  ToolButton(EditMenuToolBar, "RedoBtn", "Redo", feature(11));
  AdvancedToolBar = new QToolBar("Advanced", this);
  AdvancedToolBar->setObjectName("AdvancedToolBar");
  ToolButton(AdvancedToolBar, "PreferencesBtn", "Preferences", feature(18));
  ToolButton(AdvancedToolBar, "ZoomToFitScreenBtn", "Zoom to fit", [this] { Editor().ZoomToFitScreen(); });
  ToolButton(AdvancedToolBar, "ZoomActualSizeBtn", "Actual size", [this] { ZoomActualSize(); });
  ZoomSelectionButton = ToolButton(AdvancedToolBar, "ZoomSelectionButton", "Zoom", [this] { ZoomSelectionButtonClick(); });
  ZoomSelectionButton->setCheckable(true);
  ToolButton(AdvancedToolBar, "GroupBtn", "Group", feature(19));
  ToolButton(AdvancedToolBar, "UnGroupBtn", "Ungroup", feature(20));
  ToolButton(AdvancedToolBar, "IntersectBtn", "Intersect", feature(21));
  ToolButton(AdvancedToolBar, "PreviewNew3DBtn", "3D", feature(26));
  ToolButton(AdvancedToolBar, "MetrSystemChangeBtn", "in/mm", [this] { MetrSystemChangeBtnClick(); });
  addToolBar(AdvancedToolBar);

  // The mode buttons: one group in which every button but Select may be up.
  ModeToolBar = new QToolBar("Expert", this);
  ModeToolBar->setObjectName("MainLeftToolBar");
  addToolBar(Qt::LeftToolBarArea, ModeToolBar);
  ModeButtons = new QActionGroup(this);
  ModeButtons->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  struct TModeButton {
    const char* Name;
    const char* Caption;
    EditorModeEnum Mode;
    bool NodeEditing;
  };
  static const TModeButton kButtons[] = {
      {"DirectSelectButton", "Select", edSelect, false}, {"LineButton", "Line", edStraight, false},
      {"ArcButton", "Arc", edArc, false},                {"SplineButton", "Spline", edSpline, false},
      {"CircleButton", "Circle", edCircle, false},       {"RectButton", "Rectangle", edRectangle, false},
      {"TextButton", "Text", edText, false},             {"PanButton", "Scroll", edPan, false},
      {"NodeEditBtn", "Line Edit", edSelect, true},
  };
  for (const TModeButton& b : kButtons) {
    QAction* button = ModeToolBar->addAction(b.Caption);
    button->setObjectName(b.Name);
    button->setCheckable(true);
    button->setData(static_cast<int>(b.Mode));
    ModeButtons->addAction(button);
    const EditorModeEnum mode = b.Mode;
    const bool nodeEditing = b.NodeEditing;
    connect(button, &QAction::triggered, this, [this, button, mode, nodeEditing] { ModeButtonClick(button, mode, nodeEditing); });
  }
  // The snap switches: each sets its bits of the editor's snap options and its preference.
  ModeToolBar->addSeparator();
  SnapButton = ModeToolBar->addAction("Snap to grid");
  SnapButton->setObjectName("SnapButton");
  SnapButton->setCheckable(true);
  connect(SnapButton, &QAction::triggered, this, [this] { SnapButtonClick(); });
  SnapObjButton = ModeToolBar->addAction("Snap to objects");
  SnapObjButton->setObjectName("SnapObjButton");
  SnapObjButton->setCheckable(true);
  connect(SnapObjButton, &QAction::triggered, this, [this] { SnapObjButtonClick(); });
  ToolButton(ModeToolBar, "HelpBtn", "Help", [this] { ShowHelpTopic(kDrawingHelpFolder, "1 Introduction"); });
}

QAction* TMainForm::ToolButton(QToolBar* bar, const char* name, const QString& caption, std::function<void()> run) {
  QAction* button = bar->addAction(caption);
  button->setObjectName(name);
  connect(button, &QAction::triggered, this, [run] { run(); });
  return button;
}

namespace {
constexpr std::uint8_t kSnapGridBits = 0x01;
// The three kinds of snapping to objects, switched together.
constexpr std::uint8_t kSnapObjectBits = 0x0E;
constexpr const char* kSnapToGridOption = "Snap to grid";
constexpr const char* kSnapToObjectsOption = "Snap to objects";

void SetSnapBits(C2DEditor& editor, std::uint8_t bits, bool on) {
  const std::uint8_t options = editor.GetSnapOptions();
  editor.SetSnapOptions(on ? options | bits : options & ~bits);
}
}  // namespace

void TMainForm::SnapButtonClick() {
  const bool on = SnapButton->isChecked();
  SetSnapBits(Editor(), kSnapGridBits, on);
  GlobalPreferences->SetBoolOption(kSnapToGridOption, on);
  // The editor popup's item shows the switch as the button does.
  if (QAction* item = FindAction("SnapToGridPI")) item->setChecked(on);
}

void TMainForm::SnapObjButtonClick() {
  const bool on = SnapObjButton->isChecked();
  SetSnapBits(Editor(), kSnapObjectBits, on);
  GlobalPreferences->SetBoolOption(kSnapToObjectsOption, on);
  if (QAction* item = FindAction("SnapToObjectsPI")) item->setChecked(on);
}

void TMainForm::UpdateSnapControls() {
  if (GlobalPreferences == nullptr) return;
  SnapObjButton->setChecked(GlobalPreferences->GetBoolOption(kSnapToObjectsOption));
  SnapButton->setChecked(GlobalPreferences->GetBoolOption(kSnapToGridOption));
  if (QAction* item = FindAction("SnapToObjectsPI")) item->setChecked(SnapObjButton->isChecked());
  if (QAction* item = FindAction("SnapToGridPI")) item->setChecked(SnapButton->isChecked());
  // The editor snaps as the buttons show.
  SetSnapBits(Editor(), kSnapObjectBits, SnapObjButton->isChecked());
  SetSnapBits(Editor(), kSnapGridBits, SnapButton->isChecked());
}

void TMainForm::BuildStatusBar() {
  StatusPanels = new TMainStatusBar(this);
  statusBar()->setSizeGripEnabled(false);
  statusBar()->addWidget(StatusPanels, 1);
}

// ---------------------------------------------------------------- status bar and hints

void TMainForm::SetStatusIcons(const TStatusIcons& icons) {
  if (StatusPanels != nullptr) StatusPanels->SetIcons(icons);
}

void TMainForm::AdjustStatusPanels() {
  if (StatusPanels != nullptr) StatusPanels->AdjustPanels(width());
}

void TMainForm::AppHint(const AnsiString& hint) {
  if (QApplication::activeWindow() != this) return;
  AnsiString shown;
  if (HintRouter.OnHint(hint, StatusPanels->PanelText(kStatusMessagePanel), shown))
    StatusPanels->SetPanelText(kStatusMessagePanel, shown);
}

bool TMainForm::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    AppHint(A(static_cast<QStatusTipEvent*>(event)->tip()));
    return true;
  }
  // Back from a dialog (job settings, machines) that may have changed the design.
  if (event->type() == QEvent::WindowActivate) ScheduleModifiedMark();
  return QMainWindow::event(event);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  AdjustStatusPanels();
}

// ---------------------------------------------------------------- life cycle

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (DragDrop != nullptr) DragDrop->setactive(true);
  if (FFirstShowPending && !FTerminating) {
    FFirstShowPending = false;
    // After the window is on screen: the start design and the messages need it shown.
    QTimer::singleShot(0, this, [this] { FirstShow(); });
  }
}

void TMainForm::hideEvent(QHideEvent* event) {
  if (DragDrop != nullptr) DragDrop->setactive(false);
  QMainWindow::hideEvent(event);
}

void TMainForm::FirstShow() {
  {
    TBusyCursor busy;
    ZoomToFit();
    SetMainWindowToolTips();
    UpdateAllCommands();
    AdjustStatusPanels();
    ChooseStartDesign();
    EnableUndoEverywhere();
    ShowPricingModeCheck();
    WriteRunMarker(true);
  }
  KeepKeyboardAfterMenus();
  // The keys of the editor (Ctrl+Z, F2, the arrows) work from the start, without a click.
  Panel->setFocus(Qt::OtherFocusReason);
  OfferCrashReport();
  ShowStartUpMessages();
  RunPricingHistoryReport(AppRunSettings());
  if (OnFirstShowDone) OnFirstShowDone();
}

void TMainForm::KeepKeyboardAfterMenus() {
  // Esc in a menu of the menu bar leaves the bar holding the keyboard (its title lit, waiting
  // for the arrow keys), so the editor's keys went nowhere until a click. The bar lets the
  // keyboard go back to where it was, the editor when nothing had it.
  for (QAction* title : menuBar()->actions()) {
    QMenu* menu = title->menu();
    if (menu == nullptr || menu->property("KeepsKeyboard").toBool()) continue;
    menu->setProperty("KeepsKeyboard", true);
    connect(menu, &QMenu::aboutToHide, this, [this] {
      QTimer::singleShot(0, this, [this] {
        if (menuBar()->hasFocus()) {
          QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
          QApplication::sendEvent(menuBar(), &escape);
        }
        QWidget* focus = QApplication::focusWidget();
        if (isActiveWindow() && (focus == nullptr || focus == menuBar() || focus == this)) Panel->setFocus();
      });
    });
  }
}

void TMainForm::ChooseStartDesign() {
  const TShellRunSettings& run = AppRunSettings();
  TStartFacts facts;
  facts.DesignFileGiven = run.DesignFileGiven;
  facts.RunMarker = ReadRunMarker();
  facts.AutosaveExists = FileExists(AutosavePath());
  facts.ReadLastEdited = GlobalPreferences->GetBoolOption("ReadLastEditedStarting");
  if (OpenedFilesManager != nullptr) {
    facts.MostRecentFile = OpenedFilesManager->GetLastFile();
    facts.MostRecentExists = OpenedFilesManager->LastFileExists();
  }
  switch (::ChooseStartDesign(facts)) {
    case TStartDesign::CommandLine: OpenDesignFile(run.DesignFileName); break;
    case TStartDesign::Autosave: OpenDesignFile(AutosavePath()); break;
    case TStartDesign::LastEdited: OpenDesignFile(facts.MostRecentFile); break;
    case TStartDesign::Untitled: ZoomToFit(); break;
  }
}

void TMainForm::ShowStartUpMessages() {
  if (!Settings().ReadBoolDef(kShowStartMessageName, true)) return;
  TInfoMessagesForm welcome(this);
  const bool again = welcome.ShowStartUpMessage();
  Settings().WriteBool(kShowStartMessageName, again);
}

void TMainForm::OfferCrashReport() {
  const AnsiString notePath = UserDataFile(kCrashNoteFileName);
  AnsiString note;
  if (!ReadCrashNote(notePath, note)) return;
  const TShellSlots& shell = ShellSlots();
  if (!shell.ErrorReporter) return;  // kept until a build that can send it
  try {
    std::unique_ptr<IErrorReporter> reporter = shell.ErrorReporter();
    if (!reporter) return;  // kept for a start that can send it
    std::remove(notePath.c_str());
    reporter->SendErrorReport(kAccessViolationSubject, note);
    FCrashReportSent = true;
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

void TMainForm::ZoomToFit() { Editor().ZoomToFitScreen(); }

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // The wheel over the editor comes here before the panel sees it.
  if (watched == Panel && event->type() == QEvent::Wheel) {
    wheelEvent(static_cast<QWheelEvent*>(event));
    return true;
  }
  if ((watched == HorizontalRuler || watched == VerticalRuler) && event->type() == QEvent::MouseButtonRelease) {
    auto* release = static_cast<QMouseEvent*>(event);
    auto* ruler = static_cast<CRulers*>(watched);
    if (release->button() == Qt::LeftButton && ruler->rect().contains(release->position().toPoint()))
      RulerPopupMenu->popup(release->globalPosition().toPoint());
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::wheelEvent(QWheelEvent* event) {
  event->accept();
  if (!isEnabled()) return;
  // The rulers repaint once, after the step.
  for (CRulers* ruler : {VerticalRuler, HorizontalRuler}) ruler->BeginUpdate();
  try {
    C2DEditor& editor = Editor();
    const QPoint at = Panel->mapFromGlobal(event->globalPosition().toPoint());
    const bool inside = Panel->rect().contains(at);
    const qreal ratio = Panel->devicePixelRatioF();
    const int px = static_cast<int>(at.x() * ratio), py = static_cast<int>(at.y() * ratio);
    double x0 = 0, y0 = 0;
    if (inside) editor.retcurrentXY(px, py, x0, y0);
    if (event->angleDelta().y() > 0)
      editor.ZoomIn(0.9);
    else
      editor.ZoomOut(0.9);
    // The point under the mouse stays put.
    if (inside) {
      double x1 = 0, y1 = 0;
      editor.retcurrentXY(px, py, x1, y1);
      editor.SetDeltaX(editor.GetDeltaX() - (x0 - x1));
      editor.SetDeltaY(editor.GetDeltaY() - (y0 - y1));
    }
    editor.Invalidate();
  } catch (...) {
    for (CRulers* ruler : {VerticalRuler, HorizontalRuler}) ruler->EndUpdate();
    throw;
  }
  for (CRulers* ruler : {VerticalRuler, HorizontalRuler}) ruler->EndUpdate();
}

void TMainForm::ZoomActualSize() {
  // Fitted first so that actual size opens centred on the drawing; one repaint for both.
  C2DEditor& editor = Editor();
  editor.BeginUpdate();
  try {
    editor.ZoomToFitScreen();
    editor.SetZoom(1);
  } catch (...) {
    editor.EndUpdate();
    throw;
  }
  editor.EndUpdate();
}

void TMainForm::ApplyPreferences() {
  const THourglassScope hourglass;
  C2DEditor& editor = Editor();
  const CPreferences& prefs = *GlobalPreferences;
  // The editor repaints once, when all its settings are in, also when one of them fails.
  struct TEditorUpdate {
    C2DEditor& Editor;
    explicit TEditorUpdate(C2DEditor& e) : Editor(e) { Editor.BeginUpdate(); }
    ~TEditorUpdate() { Editor.EndUpdate(); }
  };
  std::optional<TEditorUpdate> editorUpdate(std::in_place, editor);
  ApplyMainWindowEditorSettings(editor);
  editor.SetShowGrid(prefs.GetBoolOption("Show Grid"));
  editor.SetFullGrid(!prefs.GetBoolOption("Bounded Grid"));
  editor.SetGridStep(prefs.GetRealOption("Grid Step"));
  // An edited settings file may hold an empty sheet; the editor then keeps its own.
  const double sheetWidth = prefs.GetRealOption("Grid Width"), sheetHeight = prefs.GetRealOption("Grid Height");
  if (sheetWidth > editor.GetXmin() && std::isfinite(sheetWidth)) editor.SetXmax(sheetWidth);
  if (sheetHeight > editor.GetYmin() && std::isfinite(sheetHeight)) editor.SetYmax(sheetHeight);
  const TColorRef paper = prefs.GetColorOption("Paper Color");
  editor.SetBckColor(static_cast<std::int32_t>(paper));
  editor.SetHighlightColour(prefs.GetColorOption("Selection Color"));
  editor.RotationStep = prefs.GetRealOption("Rotate snap angle");
  // Every view keeps the paper colour and the sheet, so a view switched to later shows them too.
  if (CCollectionDrawingContainer* design = editor.GetDesign())
    for (int i = 0; i < design->GetCount(); ++i) {
      CDrawingContainer* view = design->GetContainer(i);
      view->BckColor = static_cast<std::int32_t>(paper);
      view->Xmax = editor.GetXmax();
      view->Ymax = editor.GetYmax();
    }
  // The preferences' table is empty until the preferences dialog has filled it; copying it then
  // would leave the machine lines without their colours.
  if (FWorks && GlobalPreferences->MachineColors().GetCount() > 0) {
    FWorks->AssignMachineColors(GlobalPreferences->MachineColors());
    editor.Invalidate();  // the machine lines in their new colours
  }
  const auto displayUnits = [] {
    return std::make_tuple(CurrentLengthUnit.load(), CurrentAngleUnit.load(), ShowUnitsSetting.load(),
                           AppSignificantDigits.load());
  };
  const auto unitsBefore = displayUnits();
  prefs.ApplyDisplaySettings();
  // The machines' panels show lengths in the display unit: they refill their lists when it
  // changed (and only with a price file, whose tables the lists come from).
  if (displayUnits() != unitsBefore && FWorks && AppPriceFileManager != nullptr &&
      AppPriceFileManager->IsPriceFileValid())
    FWorks->UpdateMachineControlsForms();
  // The window's read-outs hold at most five significant digits; a larger stored value (an
  // edited settings file) is held there rather than refused.
  if (AppSignificantDigits > 5) SetAppSignificantDigits(5);
  editor.CurrLinearMetric = CurrentLengthUnit == 0 ? muMM : muInch;
  editor.CurrAngularMetric = CurrentAngleUnit == 0 ? muGr : muRad;
  editor.SetDefaultLineWidth(1.0f);
  editor.Antialiasing = prefs.GetBoolOption("Smooth lines");
  editor.SetXNudgeStep(prefs.GetRealOption("Horizontal Nudge"));
  editor.SetYNudgeStep(prefs.GetRealOption("Vertical Nudge"));
  editorUpdate.reset();
  // A locked design only draws measuring lines.
  editor.DrawLineForDistCalc = editor.GetReadOnlySilent();
  for (CRulers* ruler : {VerticalRuler, HorizontalRuler}) {
    ruler->BeginUpdate();
    ruler->SetNeedToShowUnits(ShowUnitsSetting);
    ruler->SetUnitStrng(CurrentLengthUnit == 0 ? "mm" : "\"");
    ruler->SetMetric(CurrentLengthUnit == 0 ? muMM : muInch);
    ruler->SetBindEditor(Panel);
    ruler->EndUpdate();
  }
  if (InchesPI != nullptr) {
    InchesPI->setChecked(CurrentLengthUnit != 0);
    MillimetersPI->setChecked(CurrentLengthUnit == 0);
  }
  if (Numeric != nullptr) Numeric->UpdateFromEditor();
  const std::int32_t minutes = std::max<std::int32_t>(1, GlobalPreferences->GetIntOption("Autosave interval"));
  if (AutosaveIntervalOverride.count() > 0)
    AutosaveTimer->setInterval(AutosaveIntervalOverride);
  else
    AutosaveTimer->setInterval(std::chrono::minutes(minutes));
  ApplyAutosaveSwitch(GlobalPreferences->GetBoolOption("Autosave"));
  UpdateCaption();
  if (TooltipsManager != nullptr) TooltipsManager->ApplyTipsMode(prefs.GetBoolOption("Show large tooltips"));
  ArrangeToolbars();
  // The window's own copy: what the preferences were when last applied.
  if (FPreferences) FPreferences->Assign(prefs);
}

void TMainForm::BuildRulerPopupMenu() {
  RulerPopupMenu = new QMenu(this);
  RulerPopupMenu->setObjectName("RulerPopupMenu");
  // Each sets the unit of lengths and applies the preferences again, which checks its item.
  auto setUnit = [this](std::uint8_t unit) {
    GlobalPreferences->SetCharOption("Metric Length System", unit, true);
    ApplyPreferences();
    Editor().Invalidate();
  };
  InchesPI = AddItem(RulerPopupMenu, "InchesPI", "Inches", [setUnit] { setUnit(1); });
  MillimetersPI = AddItem(RulerPopupMenu, "MillimetersPI", "Millimeters", [setUnit] { setUnit(0); });
  InchesPI->setCheckable(true);
  MillimetersPI->setCheckable(true);
  // The zoom items that were shown without doing anything now zoom as the View menu does.
  RulerPopupMenu->addSeparator();
  AddItem(RulerPopupMenu, "In1", "In", [this] { Editor().ZoomIn(0.75); });
  AddItem(RulerPopupMenu, "Out1", "Out", [this] { Editor().ZoomOut(0.75); });
  AddItem(RulerPopupMenu, "ToSelection1", "To Selection", [this] { Editor().ZoomToSelection(); });
  for (CRulers* ruler : {VerticalRuler, HorizontalRuler}) {
    // A left click on a ruler opens the menu too.
    ruler->installEventFilter(this);
    ruler->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ruler, &QWidget::customContextMenuRequested, this,
            [this, ruler](const QPoint& at) { RulerPopupMenu->popup(ruler->mapToGlobal(at)); });
  }
}

void TMainForm::ApplyAutosaveSwitch(bool on) {
  if (!on)
    AutosaveTimer->stop();
  else if (!AutosaveTimer->isActive())
    AutosaveTimer->start();
}

void TMainForm::SetRulersActive(bool active) {
  for (CRulers* ruler : {VerticalRuler, HorizontalRuler}) {
    ruler->SetActive(active);
    ruler->update();
  }
}

bool TMainForm::ReadRunMarker() {
  try {
    return Settings().ReadBoolDef(RunMarkerName(), false);
  } catch (const std::exception&) {
    // an unreadable marker counts as an orderly end: nothing to recover
    return false;
  }
}

void TMainForm::WriteRunMarker(bool running) {
  try {
    Settings().WriteBool(RunMarkerName(), running);
  } catch (const std::exception&) {
    // without settings there is no recovery either way
  }
}

void TMainForm::EnableUndoEverywhere() {
  if (CCollectionDrawingContainer* design = Editor().GetDesign()) design->SetUndoEnabled(true);
}

// ---------------------------------------------------------------- the six views

namespace {
// The command ids the history of the last commands records for the view items.
std::uint8_t ViewItemFeature(TViewEnum view) {
  switch (view) {
    case vTop: return 27;
    case vBottom: return 28;
    case vFront: return 29;
    case vBack: return 30;
    case vLeft: return 31;
    case vRight: return 32;
    default: return 0;
  }
}
}  // namespace

void TMainForm::ShowViewByIndex(TViewEnum view) {
  if (view > vBack) return;
  ViewItemClick(view);
}

void TMainForm::ViewItemClick(TViewEnum view) {
  RecordFeature(ViewItemFeature(view));
  const THourglassScope hourglass;
  FCurrentView = view;
  // The other side's drawing, drawn red and dashed behind this one.
  CompileOppositeView(view);
  SwitchToView(view);
  if (ViewItems[view] != nullptr) ViewItems[view]->setChecked(true);
  // An empty Top or Bottom opens on the other side's drawing as it is seen from this side.
  if (view != vTop && view != vBottom) return;
  C2DEditor& editor = Editor();
  CCollectionDrawingContainer* design = editor.GetDesign();
  CDrawingContainer* shown = editor.GetCurrDrawingContainer();
  if (design == nullptr || shown == nullptr || shown->GetGraphObjCount() > 0) return;
  CDrawingContainer* opposite = design->GetOppositeContainer(shown);
  if (opposite == nullptr || opposite->GetGraphObjCount() == 0) return;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  opposite->GetDrawingExtent(minX, minY, maxX, maxY);
  const double width = editor.GetXmax() - editor.GetXmin();
  editor.ShowZoomRegion(width - minX, minY, width - maxX, maxY);
}

void TMainForm::SwitchToView(TViewEnum view) {
  C2DEditor& editor = Editor();
  CCollectionDrawingContainer* design = editor.GetDesign();
  if (design == nullptr || view >= design->GetCount()) return;
  FCurrentView = view;
  CDrawingContainer* leaving = editor.GetCurrDrawingContainer();
  if (leaving != nullptr) editor.ClearSelection();
  // Bottom, Left and Back are seen from behind: x runs the other way.
  const bool mirrored = view == vBottom || view == vLeft || view == vBack;
  editor.SetMirrorX(mirrored);
  if (HorizontalRuler != nullptr) {
    HorizontalRuler->SetMirrored(mirrored);
    HorizontalRuler->update();
  }
  // The part's states as they were: a switch of views changes nothing that was validated or
  // priced.
  const bool validationOutdated = !FWorks || FWorks->IsValidationOutdated();
  const bool priceOutdated = !FWorks || FWorks->IsPriceOutdated();
  const bool severalViews = FWorks && FWorks->HasMachineWithFlagCleared();
  if (leaving != nullptr && FWorks) {
    if (severalViews) design->LinkOppositeViews();
    design->ResetRegionParams();
    design->SyncOutlinesOfOppositeViews();
  }
  editor.SetNewDrawingContainer(design->GetContainer(view));
  if (FWorks) {
    if (severalViews) {
      design->RefreshLinkedOutlines();
      design->RemoveLinkedCopies();
      design->SetUseStoredHeights(true);
      if (auto* shown = dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(view))) {
        CDrawingContainer* opposite = design->GetOppositeContainer(shown);
        const int oppositeIndex = design->GetViewIndex(opposite);
        if (oppositeIndex >= 0) shown->ImportOutlineFromView(static_cast<std::uint8_t>(oppositeIndex));
      }
      if (ShellSlots().ProjectOtherViews) ShellSlots().ProjectOtherViews(*design, static_cast<std::uint8_t>(view));
      RefreshMachineOverlays();
      design->SetUseStoredHeights(false);
    }
    if (!validationOutdated) FWorks->SetValidationOutdated(false);
    if (!priceOutdated) FWorks->SetPriceOutdated(false);
    UpdateSelectionStatus(false);
  }
  if (editor.GetZoom() == kZoomNotFitted) editor.ZoomToFitScreen();
  UpdateEditCommands();
  editor.ForcedInvalidate();
}

void TMainForm::UpdateViewItemCounts() {
  CCollectionDrawingContainer* design = Editor().GetDesign();
  for (int i = 0; i < 6; ++i) {
    CDrawingContainer* view = design != nullptr && i < design->GetCount() ? design->GetContainer(i) : nullptr;
    FViewItemCounts[i] = view != nullptr ? view->CountVisibleObjects() : 0;
    if (ViewItems[i] == nullptr) continue;
    QFont font = ViewItems[i]->font();
    font.setBold(FViewItemCounts[i] > 0);
    ViewItems[i]->setFont(font);
  }
}

void TMainForm::RecordFeature(std::uint8_t id) {
  if (ZOVFeaturesManager != nullptr) ZOVFeaturesManager->AddLastOperation(id);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  CloseAllHelp();
  if (QuerySaveDesign())
    event->accept();
  else
    event->ignore();
  // Whatever the answer: the placement and the text height are kept, the survey asked.
  SaveFormPlacement(kDlgPositionsKey, this);
  if (COutLineTTFCache* fonts = GetOutlineTTFCache()) {
    try {
      GlobalPreferences->SetRealOption(kTextHeightOption, fonts->GetDefaultTextHeight(), true);
    } catch (const std::exception&) {
      // a height that cannot be kept is only the user's next default
    }
  }
  const TShellSlots& shell = ShellSlots();
  if (shell.FirstCloseSurvey) shell.FirstCloseSurvey();
}

// ---------------------------------------------------------------- design files

void TMainForm::SetDesignFileName(const AnsiString& name) {
  FDesignFileName = name;
  // "[*]" is where the window shows its modified mark.
  setWindowTitle(Q(kMainCaptionPrefix + name) + "[*]");
  if (ZOVAppearenceManager != nullptr) ZOVAppearenceManager->DesignTitle = name;
  ScheduleModifiedMark();
}

void TMainForm::UpdateCaption() {
  setWindowTitle(Q(kMainCaptionPrefix + FDesignFileName) + "[*]" + (FRestored ? kRestoredCaptionSuffix : ""));
  ScheduleModifiedMark();
}

QString TMainForm::ShownCaption() {
  RefreshModifiedMark();
  QString shown = windowTitle();
  shown.replace("[*]", isWindowModified() ? "*" : "");
  return shown;
}

void TMainForm::RefreshModifiedMark() {
  FModifiedMarkPending = false;
  setWindowModified(FWorks && FWorks->IsModified());
}

void TMainForm::ScheduleModifiedMark() {
  // Once for a burst of changes, after them: asking the design is a walk over its lines.
  if (FModifiedMarkPending) return;
  FModifiedMarkPending = true;
  QTimer::singleShot(0, this, [this] { RefreshModifiedMark(); });
}

void TMainForm::NewDesign() {
  FLoadingDesign = true;
  try {
    if (FWorks) FWorks->NewDesign();
  } catch (...) {
    FLoadingDesign = false;
    throw;
  }
  FLoadingDesign = false;
  // A new design's lines start with the machine the preferences name, whatever the design before
  // drew last.
  if (GlobalPreferences != nullptr) GlobalPreferences->SetDefaultMachine(GlobalPreferences->FDefaultMachine);
  SetDesignFileName(kUntitledDesignName);
  SwitchToView(vTop);
  if (ViewItems[vTop] != nullptr) ViewItems[vTop]->setChecked(true);
  ZoomToFit();
  if (ZOVAppearenceManager != nullptr) ZOVAppearenceManager->ClearErrorPoints();
  ApplyPreferences();
  if (OpenedFilesManager != nullptr) OpenedFilesManager->ClearCurrentFile();
  EnableUndoEverywhere();
  FViewsState = TViewsState::Unknown;
  UpdateAllCommands();
}

bool TMainForm::OpenDesignFile(const AnsiString& fileName) {
  const bool loaded = LoadDesign(fileName, true);
  // A failed open keeps the copy: it may be the only one of the last work. A recovered copy
  // stays until the next tick, save, New or orderly end.
  if (loaded && fileName != AutosavePath()) DeleteAutosaveFile();
  return loaded;
}

bool TMainForm::LoadDesign(const AnsiString& fileName, bool askToSave) {
  if (askToSave && !QuerySaveDesign()) return false;
  if (!FileExists(fileName)) {
    ShowError(kDesignMissingText);
    return false;
  }
  bool loaded = false;
  {
    TBusyCursor busy;
    SetRulersActive(false);
    FLoadingDesign = true;
    try {
      loaded = FWorks && FWorks->LoadDesign(fileName);
    } catch (...) {
      FLoadingDesign = false;
      SetRulersActive(true);
      throw;
    }
    FLoadingDesign = false;
    FViewsState = TViewsState::Unknown;
    SetRulersActive(true);
  }
  if (loaded) {
    EnableUndoEverywhere();
    if (fileName != AutosavePath()) {
      SetDesignFileName(fileName);
      if (OpenedFilesManager != nullptr) {
        OpenedFilesManager->AddFile(fileName);
        OpenedFilesManager->Save();
      }
      Settings().WriteString(kLastEditedFileName, fileName);
      FRestored = false;
    } else {
      // The restored design keeps the name of the file it came from.
      SetDesignFileName(Settings().ReadStringDef(kLastEditedFileName, kUntitledDesignName));
      FRestored = true;
    }
    ApplyPreferences();
    ZoomToFit();
    UpdateAllCommands();
    // The loaded design shows its Top view, checked and not mirrored, whatever view was shown.
    ViewItemClick(vTop);
    if (FWorks) FWorks->SetModified(FRestored);
    UpdateRevertCommand();
    ScheduleModifiedMark();
  }
  // A file that could not be read changed nothing: the open design keeps its name, its
  // modified mark, its error points and the payment the user entered for it.
  if (!loaded) return false;
  if (ZOVAppearenceManager != nullptr) ZOVAppearenceManager->ClearErrorPoints();
  if (ShellSlots().CopyStoredPayment) ShellSlots().CopyStoredPayment();
  if (ShellSlots().ShowUnsupportedFinishingMethods) ShellSlots().ShowUnsupportedFinishingMethods();
  return true;
}

bool TMainForm::QuerySaveDesign() {
  Editor().UpdateContainerTmpVar();
  if (!FWorks || !FWorks->IsModified()) return true;
  QMessageBox question(QMessageBox::Question, "Confirmation", kSaveDesignPromptText,
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
  question.setObjectName("SaveDesignQuestion");
  question.setDefaultButton(QMessageBox::Yes);
  switch (question.exec()) {
    case QMessageBox::Yes: return SaveDesign();
    case QMessageBox::No: return true;
    default: return false;
  }
}

bool TMainForm::SaveDesign() {
  if (FDesignFileName != kUntitledDesignName) return SaveDesignTo(false, AnsiString());
  return SaveDesignAs();
}

bool TMainForm::SaveDesignAs() {
  CSaveZOVDialog dialog(this);
  dialog.setNameFilter("Zov drawings (*.zov)");
  // The dialog adds the extension to a name typed without one.
  dialog.DefaultExt = kDesignFileExtension;
  dialog.setDirectory(DesignDialogFolder());
  if (FDesignFileName != kUntitledDesignName) dialog.selectFile(Q(FDesignFileName));
  // No tick while the dialog is open; the timer runs again whatever the answer.
  const bool timerWasOn = AutosaveTimer->isActive();
  AutosaveTimer->stop();
  const bool chosen = dialog.Execute() && !dialog.selectedFiles().isEmpty();
  if (timerWasOn) AutosaveTimer->start();
  if (!chosen) return false;
  AnsiString chosenName = A(dialog.selectedFiles().first());
  // The dialog adds the extension only to a name without any; "plate.v2" gets it here, and a
  // file of the longer name is not replaced unasked.
  if (UpperCaseAscii(A(QFileInfo(Q(chosenName)).suffix())) != UpperCaseAscii(kDesignFileExtension)) {
    chosenName += AnsiString(".") + kDesignFileExtension;
    if (FileExists(chosenName)) {
      QMessageBox question(QMessageBox::Warning, "Save As",
                           Q(chosenName) + " already exists.\nDo you want to replace it?",
                           QMessageBox::Yes | QMessageBox::No, this);
      question.setDefaultButton(QMessageBox::No);
      if (question.exec() != QMessageBox::Yes) return false;
    }
  }
  const AnsiString previousName = FDesignFileName;
  SetDesignFileName(chosenName);
  if (SaveDesignTo(false, AnsiString())) return true;
  // A failed save keeps the name the design had.
  SetDesignFileName(previousName);
  UpdateCaption();
  return false;
}

void TMainForm::RevertDesign() {
  TRevertForm dialog(this);
  // The dialog already put the backup in the design's place when that was chosen.
  if (dialog.Execute(DesignNameWithoutExtension(FDesignFileName))) LoadDesign(FDesignFileName, false);
  UpdateRevertCommand();
  Editor().ForcedInvalidate();
}

void TMainForm::ImportDrawing(const AnsiString& presetFileName) {
  const TShellSlots& shell = ShellSlots();
  if (!shell.ImportDrawing) return;
  AnsiString name = presetFileName;
  if (name.empty() && !(shell.ChooseImportFile && shell.ChooseImportFile(name))) return;
  if (!QuerySaveDesign()) return;
  RecordFeature(7);
  if (!FileExists(name)) {
    ShowError(FormatMessageText(kImportFileMissingText, name));
    return;
  }
  QApplication::processEvents();
  // The drawing is read whole (and its units chosen) before the new design replaces the open one.
  const TDrawingImport imported = shell.ImportDrawing(name, [this]() -> CDrawingContainer& {
    NewDesign();
    return *Editor().GetCurrDrawingContainer();
  });
  if (imported.Outcome == TDrawingImport::Cancelled) return;
  if (imported.Outcome == TDrawingImport::Refused)
    throw Exception(AnsiString(kImportFailedText) + (imported.Reason.empty() ? "" : "\n" + imported.Reason));
  C2DEditor& editor = Editor();
  if (FWorks) FWorks->SetModified(true);
  if (editor.OnSelectionModification) editor.OnSelectionModification(&editor, true);
  // The lines came in behind the editor: the status bar counts them (the report above only
  // refreshes what a conversion changes, and the new design's empty view was counted last).
  UpdateSelectionStatus(false);
  ZoomToFit();
  ShowInformation(imported.Report);
  CDrawingContainer* view = editor.GetCurrDrawingContainer();
  if (view != nullptr && view->GetGraphObjCount() > kImportedLinesWarningCount) ShowWarning(kImportedTooManyLinesText);
  editor.ForcedInvalidate();
}

bool TMainForm::SaveDesignTo(bool autosave, const AnsiString& path) {
  if (!FWorks) return false;
  TBusyCursor busy;
  try {
    RecordFeature(3);
    const bool wasModified = FWorks->IsModified();
    const AnsiString target = path.empty() ? FDesignFileName : path;
    std::unique_ptr<TDesignBackup> backup;
    if (!autosave) backup = std::make_unique<TDesignBackup>(target);
    const bool saved = FWorks->SaveDesign(target);
    if (autosave) {
      // An autosave copy is no saving of the design.
      FWorks->SetModified(wasModified);
      if (saved) FRestored = false;
      return saved;
    }
    if (!saved) return false;  // the file, its backup, the name and the caption stay
    backup->Commit();
    FRestored = false;
    UpdateCaption();
    RestartAutosaveTimer();
    {
      if (OpenedFilesManager != nullptr) {
        OpenedFilesManager->AddFile(FDesignFileName);
        OpenedFilesManager->Save();
      }
      Settings().WriteString(kLastEditedFileName, FDesignFileName);
      DeleteAutosaveFile();
    }
    // Saved, the design has nothing to go back to: Revert waits for the next change.
    UpdateRevertCommand();
    return saved;
  } catch (const std::exception& e) {
    ShowError(e.what());
    return false;
  }
}

AnsiString TMainForm::GetAutosaveFileName() const { return AutosavePath(); }

void TMainForm::RestartAutosaveTimer() {
  if (!AutosaveTimer->isActive()) return;
  AutosaveTimer->stop();
  AutosaveTimer->start();
}

namespace {

// Holds back the messages of a tick after one that failed: a copy that cannot be written (a full
// disk) is said once, not every few minutes until the program ends.
class TQuietMessages : public MessageDialogService {
public:
  TQuietMessages() : FPrevious(GetMessageDialogService()) { SetMessageDialogService(this); }
  ~TQuietMessages() override { SetMessageDialogService(&FPrevious); }
  int ShowMessage(TMessageKind, const AnsiString&, const TCorrectButtonInfo*, const TCorrectButtonInfo*) override {
    return crNone;
  }
  int ShowChoices(const AnsiString& text, const std::vector<AnsiString>& captions) override {
    return FPrevious.ShowChoices(text, captions);
  }
  bool Confirm(const AnsiString& text) override { return FPrevious.Confirm(text); }

private:
  MessageDialogService& FPrevious;
};

}  // namespace

void TMainForm::AutosaveTimerTimer() {
  if (!FWorks) return;
  std::optional<TQuietMessages> quiet;
  if (FAutosaveFailed) quiet.emplace();
  FAutosaveFailed = !SaveDesignTo(true, GetAutosaveFileName());
  ScheduleModifiedMark();
}

void TMainForm::DeleteAutosaveFile() {
  try {
    const AnsiString path = AutosavePath();
    if (FileExists(path)) std::remove(path.c_str());
  } catch (const std::exception&) {
    // without a data folder there is no autosave copy
  }
}

// ---------------------------------------------------------------- help and reports

void TMainForm::SendTroubleshootingReport() {
  const TShellSlots& shell = ShellSlots();
  AnsiString path;
  try {
    path = UserDataFile(kTroubleshootingDesignFileName);
    if (!SaveDesignTo(true, path)) throw Exception("The design could not be saved for the report.");
    std::unique_ptr<IErrorReporter> reporter = shell.ErrorReporter ? shell.ErrorReporter() : nullptr;
    if (!reporter) throw Exception("Troubleshooting reports cannot be sent from this copy of Tessaline.");
    reporter->RunTroubleshooting(path);
  } catch (const std::exception& e) {
    // The user learns that no report went out.
    ShowError(AnsiString("The troubleshooting report was not sent.\n\n") + e.what());
  }
  // The copy of the design never stays behind.
  if (!path.empty()) std::remove(path.c_str());
}

void TMainForm::ShowAbout() {
  TAboutForm about(this);
  about.exec();
}

void TMainForm::AppException(std::exception_ptr error) {
  if (FPreviousExceptionHandler) FPreviousExceptionHandler(error);
  TAppExceptionAction action = TAppExceptionAction::LogAndShow;
  AnsiString description, text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    action = ClassifyAppException(e);
    description = ExceptionDescription(e);
    text = e.what();
  } catch (...) {
    description = UnknownExceptionDescription();
    text = description;
  }
  if (action == TAppExceptionAction::Handled) return;
  if (action == TAppExceptionAction::LowResources) {
    ShowError(kLowResourcesText);
    return;
  }
  LogAppException(description, std::time(nullptr));
  ShowError(text);
}
