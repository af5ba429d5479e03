// What the program entry and the main window ask of the parts of the program above the shell
// (the works object, what is read from the price file, the pricing services) and of the managers
// that come with later subsystems (the run manager, help, payment, the internet features, the
// error report, the OpenGL self-test, the downloaded-version check, the first-close survey).
// Each is a slot filled at start-up; the main window makes and frees what the slots make in its
// own fixed order and skips an empty slot: the program then simply has no such manager. Tests
// fill plain ones.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/help_topics.h"
#include "foundation/types.h"

class C2DEditor;
class CCollectionDrawingContainer;
class CDrawingContainer;
class CDrawingPrim;
class CGroup;
class CMachineParams;
class CMachineColorsManager;
class CPriceFileManager;

// ---------------------------------------------------------------- the command line

// What the command line asks of this run besides what the parent program asks
// (RunFromPzovoSettings, foundation/parent_program.h).
struct TShellRunSettings {
  bool DesignFileGiven = false;
  AnsiString DesignFileName;
  // The parent order-processing program handed us its window ("/H=0X...").
  bool ParentWindowGiven = false;
  // The command line without the program's path.
  std::vector<AnsiString> Parameters;
  // The run's batch verb waits for the main window, which is made but never shown; the run
  // ends once the verb has run (IRunManager::RunBatch).
  bool BatchWithHiddenWindow = false;
};

// Reads the command line, runs the batch modes that need no window and cleans up after a run.
class IRunManager {
public:
  virtual ~IRunManager() = default;
  // 1 when the program must end at once (a batch mode ran, or the run was refused); the
  // settings are filled either way.
  virtual int ParseCommandLine(const std::vector<AnsiString>& arguments, TShellRunSettings& settings) = 0;
  // The program's exit code when ParseCommandLine answered 1.
  virtual int ExitCode() const { return 0; }
  // Removes the program's temporary files and ends the run's own state.
  virtual void Finish() = 0;
  // The batch verb left for the hidden main window (BatchWithHiddenWindow); the program's exit
  // code.
  virtual int RunBatch() { return 0; }
};

// Without a run manager the command line can only name a design to open: the first argument,
// unless it is one of the parent program's options ("/H=", "FAB:", "OT:", "ORDERID:",
// "FABINFONEED:").
TShellRunSettings PlainRunSettings(const std::vector<AnsiString>& arguments);

// The settings of this run (the entry fills them before the main window is made).
TShellRunSettings& AppRunSettings();

// ---------------------------------------------------------------- help

// The chapters of the help that the shell opens topics in.
inline constexpr const char* kHelpCreatingPartsChapter = "03 Creating parts/";
inline constexpr const char* kHelpDrawingChapter = kDrawingHelpFolder;
inline constexpr const char* kHelpAppendixChapter = "12 Appendix/";

// The help as the shell drives it: topics and the table of contents (ShowHelpTopic,
// ShowHelpContents, CloseAllHelp of help_topics.h, which the window installs it for) and the index.
class IHelpManager : public IHelpTopics {
public:
  // The help lies in the folder (the program's data folder; when it does).
  virtual void SetHelpFolder(const AnsiString& folder) = 0;
  virtual void ShowIndex() = 0;
};

// The program's help manager (the main window's; null without one). The functions below do
// nothing without one.
extern IHelpManager* AppHelpManager;
void ShowHelpIndex();

// ---------------------------------------------------------------- reports to the maker

inline constexpr const char* kAccessViolationSubject = "Access Violation Error";

// The ordering wizard's report pages: an error report mailed to the maker and the
// troubleshooting report with a copy of the design.
class IErrorReporter {
public:
  virtual ~IErrorReporter() = default;
  virtual void SendErrorReport(const AnsiString& subject, const AnsiString& text) = 0;
  // The troubleshooting report with the design saved in the file; throws on failure.
  virtual void RunTroubleshooting(const AnsiString& designFile) = 0;
};

// ---------------------------------------------------------------- managers only made and freed

// The internet features (connections, proxy, mail servers).
class IInternetFeaturesManager {
public:
  virtual ~IInternetFeaturesManager() = default;
};

// ---------------------------------------------------------------- the works object

// The works object as the main window drives it.
class IShellWorks {
public:
  virtual ~IShellWorks() = default;
  virtual bool IsModified() = 0;
  virtual void SetModified(bool modified) = 0;
  // Reads a whole design file (failures are shown); true when read.
  virtual bool LoadDesign(const AnsiString& fileName) = 0;
  // Writes the design to the file (failures are shown); true when saved.
  virtual bool SaveDesign(const AnsiString& fileName) = 0;
  // A new, empty job for a new design.
  virtual void NewDesign() = 0;
  // The part's machines and processes brought in line with the design's lines.
  virtual void RefreshProcesses() = 0;
  // The colours the design's machine lines are drawn in, as the preferences hold them.
  virtual void AssignMachineColors(const CMachineColorsManager& colors) = 0;
  // Every machine's property panel (made when it has none yet) refills its unit-dependent lists.
  virtual void UpdateMachineControlsForms() = 0;

  // ---- the machine layer as the window's answers to the editor need it; the defaults are
  // those of a design without machines.
  // Panels 0 (the machine's name) and 1 (the selected line's description) for a selection
  // whose lines all carry the machine-tool type.
  virtual void SelectionStatus(std::uint8_t /*machineType*/, CGroup* /*selection*/, AnsiString& name,
                               AnsiString& description) {
    name.clear();
    description.clear();
  }
  // The part's used machines brought in line with the lines; true when that changed them.
  virtual bool UpdateUsedMachines() { return false; }
  // Machines without lines leave the part; true when one did.
  virtual bool RemoveUnusedMachines() { return false; }
  virtual bool UsesMachineType(std::uint8_t /*code*/) { return false; }
  // A machine of the part works on several views (the mill, injection moulding).
  virtual bool HasMachineWithFlagCleared() { return false; }
  virtual bool IsValidationOutdated() { return true; }
  virtual bool IsPriceOutdated() { return true; }
  virtual void SetValidationOutdated(bool /*outdated*/) {}
  virtual void SetPriceOutdated(bool /*outdated*/) {}
  // Every drawing state of the part (validation, price, ...).
  virtual void SetAllOutdated(bool /*outdated*/) {}
  // The part's machines prepare what they draw over the view.
  virtual void RefreshMachineOverlays(std::uint8_t /*view*/) {}
  // Default line parameters of the machine of the code (owned by the caller), or null.
  virtual CMachineParams* CreateDefaultLineParams(std::uint8_t /*code*/) { return nullptr; }
};

// ---------------------------------------------------------------- the part's processes

// A manufacturing process of the part as the coordinator's RFQ menu lists it: its name and the
// price-file machine-type ID of its machine (none for a process without machine, which is an
// internal error of the process lists).
struct TPricedProcess {
  AnsiString Name;
  std::optional<std::int32_t> MachineID;
};

// ---------------------------------------------------------------- drawing import

// What File | Import made of a drawing file.
struct TDrawingImport {
  enum TOutcome : std::uint8_t { Imported, Cancelled, Refused };
  TOutcome Outcome = Refused;
  // Refused: why, with the line of the file.
  AnsiString Reason;
  // Imported: what was imported and what was left out, for the user.
  AnsiString Report;
};

// ---------------------------------------------------------------- the slots

struct TShellSlots {
  // ---- the program entry
  std::function<std::unique_ptr<IRunManager>()> RunManager;
  // The OpenGL self-test wizard; true when the user completed it.
  std::function<bool()> OpenGLSelfTest;

  // ---- the main window's constructor, in this order
  // 0 close the application, 1 download the newer version again, 2 run this one.
  std::function<std::uint8_t()> CheckDownloadedVersion;
  // Offers the newer version (answer 1 above) once the price-file manager exists.
  std::function<void()> OfferNewVersion;
  // What is read from the price file once it is open (constants, tables, fabricators; the
  // store is null when the price file is not valid), and freed again before it closes.
  std::function<void(CPriceFileManager& priceFile)> LoadPriceData;
  std::function<void()> FreePriceData;
  // The works object on the main window's editor, which shows the window's design.
  std::function<std::unique_ptr<IShellWorks>(C2DEditor& editor)> WorksObject;
  std::function<void()> CreatePickupTimes;
  std::function<void()> FreePickupTimes;
  // Copies the payment the user stored into the job.
  std::function<void()> CopyStoredPayment;
  std::function<std::unique_ptr<IHelpManager>()> HelpManager;
  std::function<std::unique_ptr<IInternetFeaturesManager>()> InternetFeatures;

  // ---- the coordinator's information windows (they lie above the shell)
  // The cost breakdown of the job's chosen plan.
  std::function<void()> ShowPricingInfo;
  // The fabricator information of the job for the editor's drawing, titled with the design.
  std::function<void(C2DEditor& editor, const AnsiString& title)> ShowFabInfo;

  // ---- the coordinator's pricing modes (the manager and its window lie above the shell)
  // The current mode: 0 automatic, 1 the stored plan, 2 manual, 3 set by the program.
  std::function<std::uint8_t()> GetPricingMode;
  // Sets mode 0 or 1 and marks the part's prices outdated.
  std::function<void(std::uint8_t mode)> SetPricingMode;
  // The manual mode's window; true when the coordinator chose (the prices are then outdated).
  std::function<bool()> ChoosePricingMode;
  // The job validator's log of a validation in the mode (1 price, 2 3D, 3 analyze), in a window.
  std::function<void(std::uint8_t mode)> ShowValidationLog;
  // The part's manufacturing processes expanded for pricing, in their order (the RFQ menu lists
  // them); empty without a part.
  std::function<std::vector<TPricedProcess>()> ProcessesForPricing;

  // ---- the coordinators' review and the program update
  // The Job settings dialog on the page, shown without waiting; it frees itself when closed and
  // then calls onClosed, however it was closed.
  std::function<void(std::uint8_t page, std::function<void()> onClosed)> ReviewJobSettings;
  // The 3D preview of the window's design, shown without waiting.
  std::function<void()> ReviewPreview3D;
  // Coor | Update application...: fetches the new program version and starts it when its
  // signature verifies (failures are shown).
  std::function<void()> DownloadNewVersion;

  // ---- at need and at the end
  // The Job settings dialog on a page (-1 the page last used); whether OK closed it.
  std::function<bool(std::int8_t page)> JobSettings;
  std::function<std::unique_ptr<IErrorReporter>()> ErrorReporter;
  std::function<void()> FirstCloseSurvey;
  std::function<void()> FreePricingLogger;

  // ---- File | Import (the drawing exchange)
  // The import dialog: true with the chosen file, false when cancelled.
  std::function<bool(AnsiString& fileName)> ChooseImportFile;
  // Reads the file (asking its units) whole before anything of the open design changes; only
  // then does newDesign start the new design, whose view it returns, and the drawing moves in.
  std::function<TDrawingImport(const AnsiString& fileName, const std::function<CDrawingContainer&()>& newDesign)>
      ImportDrawing;

  // ---- File | Export and the in-house fabrication menu (the drawing exchange), each on the
  // window's editor: the DXF export of the view, every view or the selection; Mill 2D; the CAM
  // export of the export lines in their cutting order; the cutting-order window; Clear Export.
  std::function<void(C2DEditor& editor, const AnsiString& designFileName)> ExportDrawing;
  std::function<void(C2DEditor& editor)> PrepareMill2D;
  std::function<void(C2DEditor& editor, const AnsiString& designFileName)> ExportToCAM;
  std::function<void(C2DEditor& editor)> ShowExportSequence;
  std::function<void(C2DEditor& editor)> ClearExport;

  // ---- what the window's views and overlays need of subsystems that come later
  // The outlines of the other views projected into the view (the projection of views).
  std::function<void(CCollectionDrawingContainer& design, std::uint8_t view)> ProjectOtherViews;
  // Whether the circle is a tapped hole (its parameters ask for a tap); the tapper fills it.
  std::function<bool(CDrawingPrim* circle)> IsTappedHole;
  // After a design file has been opened: the finisher's warning about finishing methods of the
  // design that the price file lacks.
  std::function<void()> ShowUnsupportedFinishingMethods;
};

// Returns the slots it replaces.
TShellSlots SetShellSlots(TShellSlots replacement);
const TShellSlots& ShellSlots();
