// The export commands.
#include "exchange/ui/export_commands.h"

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include "app/design_backup.h"
#include "app/features_manager.h"
#include "app/shell_services.h"
#include "app/ui/contour_form.h"
#include "app/ui/main_form.h"
#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "editor/design_dimensions.h"
#include "editor/editor_control.h"
#include "editor/ui/numeric_coordinates_form.h"
#include "exchange/cam_export.h"
#include "exchange/dxf_export.h"
#include "exchange/ui/export_dialogs.h"
#include "foundation/exceptions.h"
#include "foundation/message_dialog.h"
#include "foundation/registry_manager.h"
#include "jobs/part.h"
#include "jobs/job.h"
#include "jobs/ui/sequence_form.h"
#include "jobs/vellworks.h"
#include "machines/export_machine.h"
#include "machines/machine_types.h"
#include "mill/mill.h"
#include "mill/milling_expert.h"

namespace {

// The hourglass for a block.
class TBusy {
public:
  // Qt stacks override cursors, so every constructor call needs exactly one restore. The
  // destructor gives it even when an exception leaves the block, and copying is forbidden because
  // a copy would pop the stack twice.
  TBusy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusy() { QApplication::restoreOverrideCursor(); }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;
};

CPart* Part() {
  return Vellworks != nullptr && Vellworks->GetJob() != nullptr ? Vellworks->GetJob()->GetPart() : nullptr;
}

AnsiString FolderOf(const AnsiString& fileName) {
  return std::filesystem::path(fileName).parent_path().string();
}

// The dialog's proposal: with a stored folder the bare name there, else the design's path
// without extension.
void ProposeFileName(CExportDialog& dialog, const AnsiString& designFileName, const char* setting, bool folderInName) {
  CRegistryManager settings(kAppSettingsKey, true);
  const AnsiString folder = settings.ReadStringDef(setting, "");
  // With "D:/out" stored and the design at "C:/jobs/panel" once its extension is gone, bare is
  // "panel": the name proposed is "D:/out/panel" with folderInName and "panel" without it.
  // InitialDir is set either way. Before a folder is stored, the proposal is the whole
  // "C:/jobs/panel".
  if (!folder.empty()) {
    dialog.InitialDir = folder;
    const AnsiString bare = std::filesystem::path(DesignNameWithoutExtension(designFileName)).filename().string();
    dialog.FileName = folderInName ? (std::filesystem::path(folder) / bare).string() : bare;
  } else {
    dialog.FileName = DesignNameWithoutExtension(designFileName);
  }
}

// Callers reach this only after a successful write, so a cancelled or failed export leaves the
// earlier folder as the next proposal.
void StoreFolder(const AnsiString& fileName, const char* setting) {
  if (fileName.empty()) return;
  CRegistryManager settings(kAppSettingsKey, true);
  settings.WriteString(setting, FolderOf(fileName));
}

void RecordCommand(std::uint8_t id) {
  if (ZOVFeaturesManager != nullptr) ZOVFeaturesManager->AddLastOperation(id);
}

// Keeps the numeric panel from following the view for a block.
class TNumericTrackingOff {
public:
  // The cast gives null when the editor has no panel or another kind of panel, and then both
  // constructor and destructor do nothing. Otherwise the earlier state is kept in FWas, so a panel
  // whose tracking was already off stays off after the block.
  explicit TNumericTrackingOff(C2DEditor& editor)
      : FPanel(dynamic_cast<TNumericCoordinatesForm*>(editor.NumericPanel)) {
    if (FPanel != nullptr) {
      FWas = FPanel->IsTrackingEnabled();
      FPanel->SetTrackingEnabled(false);
    }
  }
  ~TNumericTrackingOff() {
    if (FPanel != nullptr) FPanel->SetTrackingEnabled(FWas);
  }
  TNumericTrackingOff(const TNumericTrackingOff&) = delete;
  TNumericTrackingOff& operator=(const TNumericTrackingOff&) = delete;

private:
  TNumericCoordinatesForm* FPanel;
  bool FWas = true;
};

// The mill's strict checking for a block, ended however the block ends.
class TStrictMill {
public:
  // A null mill is accepted and makes the guard do nothing. The destructor sets expert mode to
  // false and not to an earlier value, so guards on the same mill must not be nested: the inner
  // one would end the checking for the outer.
  explicit TStrictMill(CMill* mill) : FMill(mill) {
    if (FMill != nullptr) FMill->SetExpertMode(true);
  }
  ~TStrictMill() {
    if (FMill != nullptr) FMill->SetExpertMode(false);
  }
  TStrictMill(const TStrictMill&) = delete;
  TStrictMill& operator=(const TStrictMill&) = delete;

private:
  CMill* FMill;
};

void RefreshWindow(C2DEditor& editor) {
  if (MainForm != nullptr) MainForm->UpdateMachineMenus();
  editor.ForcedInvalidate();
}

}  // namespace

void ExportDrawingToDxf(QWidget* owner, C2DEditor& editor, const AnsiString& designFileName) {
  auto* view = dynamic_cast<CMachineDrawingContainer*>(editor.GetCurrDrawingContainer());
  CCollectionDrawingContainer* design = editor.GetDesign();
  if (view == nullptr || design == nullptr) return;
  CExportDialog dialog(owner);
  ProposeFileName(dialog, designFileName, kDxfExportDirectorySetting, false);
  CPart* part = Part();
  dialog.SetEnableExportAllViews(part != nullptr && part->UsesMill());
  for (const std::uint8_t kind : CExportDialog::kLineKinds) {
    const bool inView = view->HasLinesOfMachine(kind);
    // The whole design's answer has to be set before the current view's, because
    // SetDesignHasMachineInTheCurView reads it when it picks the tooltip.
    dialog.SetDesignHasMachine(kind, design->HasLinesOfMachine(kind));
    dialog.SetDesignHasMachineInTheCurView(kind, inView);
    dialog.SetEnableMachineLinesExport(kind, inView);
  }
  dialog.SetEnableExportSelection(!editor.SelectionIsEmpty());
  if (!dialog.Execute()) {
    editor.ForcedInvalidate();
    return;
  }
  // Both outlive the block below so that a failure is raised after TBusy has given the cursor
  // back.
  bool written = false;
  AnsiString reason;
  {
    TBusy busy;
    RecordCommand(8);
    QApplication::processEvents();
    CExportToDXFManager writer(dialog.FileName);
    const bool selectionOnly = dialog.GetExportSelection() && !editor.SelectionIsEmpty();
    // The notes are written and taken away again: the design is as it was, and not modified.
    const bool wasModified = Vellworks != nullptr && Vellworks->IsModified();
    {
      // The inner block fixes the order: the notes are gone before SetModified puts the earlier
      // flag back. With that call inside the block, removing the notes could mark the design
      // modified again.
      CDesignNotes notes(*design);
      if (dialog.GetShowBendAngles() || dialog.GetShowTapSizes())
        notes.Add(&editor, false, dialog.GetShowTapSizes(), dialog.GetShowBendAngles(), selectionOnly);
      std::vector<CDrawingPrim*> noteItems(notes.Items().begin(), notes.Items().end());
      writer.SetNoteItems(std::move(noteItems));
      writer.SetIncludeReferenceSquare(dialog.GetIncludeReferenceSquare());
      writer.SetExportAllViews(dialog.GetExportAllViews());
      writer.SetDesign(design);
      writer.SetExportTapperLines(dialog.GetExportMachineLines(mtTap));
      writer.SetExportBenderLines(dialog.GetExportMachineLines(mtBending));
      const bool comments = dialog.GetExportMachineLines(mtComment);
      written = selectionOnly ? writer.ExportSelection(*view, comments) : writer.ExportContainer(*view, comments);
      reason = writer.ErrorText();
    }
    if (Vellworks != nullptr) Vellworks->SetModified(wasModified);
  }
  if (!written) throw Exception(AnsiString(kExportFailedText) + (reason.empty() ? "" : "\n" + reason));
  StoreFolder(dialog.FileName, kDxfExportDirectorySetting);
  editor.ForcedInvalidate();
}

void PrepareDesignForMill2D(QWidget*, C2DEditor& editor) {
  auto* view = dynamic_cast<CMachineDrawingContainer*>(editor.GetCurrDrawingContainer());
  if (view == nullptr || view->GetRegionCount(mtMill) == 0) {
    ShowError(kNoMillLinesText);
    return;
  }
  CMill* mill = Vellworks != nullptr ? dynamic_cast<CMill*>(Vellworks->MachineToolByMTT(mtMill)) : nullptr;
  // Holds strict checking until the function returns, so it covers the validation, the path making
  // and the early return below alike.
  TStrictMill strict(mill);
  if (mill != nullptr) {
    auto* expert = dynamic_cast<CMillingExpert*>(mill->GetExpert());
    // A failed validation need not carry an error; then the command ends with no message. Without
    // a mill or a milling expert the check is skipped and the preparation goes on.
    if (expert != nullptr && !expert->ValidateLinesFor2DMilling(*view)) {
      if (expert->HasError()) expert->ShowError();
      return;
    }
  }
  bool prepared = false;
  {
    TBusy busy;
    TNumericTrackingOff tracking(editor);
    // Taken before the step is opened, so that joining everything recorded since this count
    // includes the step itself.
    const int undoCount = view->UndoList->GetCount();
    view->UndoBeginModify(nullptr, nullptr);
    try {
      TContourForm form(nullptr);
      prepared = form.PrepareMill2D(*view);
    } catch (...) {
      // Closes the open undo step before the exception goes on; otherwise later edits would fall
      // into a step that was never ended.
      view->UndoEndModify(true, true);
      throw;
    }
    view->UndoEndModify(true, true);
    // Whatever the paths' making recorded on its own joins the same step.
    view->UndoJoinTransactionsSince(undoCount);
  }
  if (prepared) {
    CPart* part = Part();
    // A part already using the export machine is left as it is, so a second preparation does not
    // add it twice. Vellworks can be used on the next line because Part found the part through it.
    if (part != nullptr && !part->UsesMachineType(mtExport))
      if (CMachineTool* exportMachine = Vellworks->MachineToolByMTT(mtExport)) part->AddMachine(exportMachine, -1, true);
    Vellworks->SetModified(true);
  }
  RefreshWindow(editor);
}

bool ExportToCAM(QWidget* owner, C2DEditor& editor, const AnsiString& designFileName,
                 const std::vector<CDrawingPrim*>* lines) {
  CDrawingContainer* view = editor.GetCurrDrawingContainer();
  if (view == nullptr) return false;
  CExportDialog dialog(owner);
  dialog.setObjectName("ExportIntoCAMDialog");
  dialog.Filter = kCamExportFilter;
  dialog.DefaultExt = "*.cam";
  dialog.ShowDxfOptions(false);
  ProposeFileName(dialog, designFileName, kCamExportDirectorySetting, true);
  dialog.SetEnableExportSelection(!editor.SelectionIsEmpty());
  if (!dialog.Execute()) {
    editor.ForcedInvalidate();
    return false;
  }
  QApplication::processEvents();
  CCAMExportManager writer(dialog.FileName);
  bool written = false;
  if (lines != nullptr) {
    std::vector<CDrawingPrim*> chosen = *lines;
    // The selection box keeps the selected lines only, still in their order.
    if (dialog.GetExportSelection() && !editor.SelectionIsEmpty()) {
      std::unique_ptr<TListT<CGraphic>> selected(editor.GetSelectionGroup()->GetAllGraphics());
      std::set<CDrawingPrim*> in(selected->begin(), selected->end());
      chosen.erase(std::remove_if(chosen.begin(), chosen.end(), [&in](CDrawingPrim* p) { return in.count(p) == 0; }),
                   chosen.end());
    }
    written = writer.ExportPrimitives(chosen);
  } else {
    written = writer.ExportContainer(*view, false);
  }
  if (!written)
    throw Exception(AnsiString(kExportFailedText) + (writer.ErrorText().empty() ? "" : "\n" + writer.ErrorText()));
  StoreFolder(dialog.FileName, kCamExportDirectorySetting);
  editor.ForcedInvalidate();
  return true;
}

void ExportExportLinesToCam(QWidget* owner, C2DEditor& editor, const AnsiString& designFileName) {
  auto* view = dynamic_cast<CMachineDrawingContainer*>(editor.GetCurrDrawingContainer());
  auto* machine =
      Vellworks != nullptr ? dynamic_cast<CExportMachine*>(Vellworks->MachineToolByMTT(mtExport)) : nullptr;
  if (view == nullptr || machine == nullptr) return;
  // Must come before GetOrder is read, or the file would follow an order that still names deleted
  // lines and lacks new ones.
  machine->SyncOrder(view);
  std::vector<CDrawingPrim*> lines;
  // Identifiers that find no line in this view are passed over. The list goes on even when it is
  // empty: its address is not null, so ExportToCAM writes these lines and does not fall back to
  // the whole view.
  for (const std::int32_t ident : machine->GetOrder())
    if (CGraphic* line = view->FindObjByIdent(ident)) lines.push_back(line);
  ExportToCAM(owner, editor, designFileName, &lines);
}

void ShowExportSequence(QWidget* owner, C2DEditor& editor) {
  if (Vellworks == nullptr) return;
  ShowSequenceForm(owner, *Vellworks, dynamic_cast<CMachineDrawingContainer*>(editor.GetCurrDrawingContainer()));
}

void ClearExportLines(C2DEditor& editor) {
  CCollectionDrawingContainer* design = editor.GetDesign();
  if (design == nullptr) return;
  design->ClearMachineFromViews(mtExport);
  if (Vellworks != nullptr) Vellworks->SetModified(true);
  // Export lines may still be present after the clearing; then the part has to keep the machine
  // they belong to, and only the picture is renewed.
  if (design->HasLinesOfMachine(mtExport)) {
    editor.ForcedInvalidate();
    return;
  }
  if (CPart* part = Part()) part->RemoveMachineByType(mtExport);
  RefreshWindow(editor);
}

// The lambdas capture nothing and read MainForm when called, so the slots can be filled before the
// main window exists.
void InstallExportCommands(TShellSlots& shell) {
  shell.ExportDrawing = [](C2DEditor& editor, const AnsiString& name) { ExportDrawingToDxf(MainForm, editor, name); };
  shell.PrepareMill2D = [](C2DEditor& editor) { PrepareDesignForMill2D(MainForm, editor); };
  shell.ExportToCAM = [](C2DEditor& editor, const AnsiString& name) { ExportExportLinesToCam(MainForm, editor, name); };
  shell.ShowExportSequence = [](C2DEditor& editor) { ShowExportSequence(MainForm, editor); };
  shell.ClearExport = [](C2DEditor& editor) { ClearExportLines(editor); };
}
