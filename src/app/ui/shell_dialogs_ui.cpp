#include "app/ui/shell_dialogs_ui.h"

#include <memory>

#include "app/appearance_manager.h"
#include "app/ui/main_form.h"
#include "app/ui/print_drawing_form.h"
#include "app/ui/properties_form.h"

namespace {

std::unique_ptr<TPrintDrawingForm> gPrintForm;

// The design's name as the main window last gave it.
AnsiString CurrentDesignTitle() {
  return ZOVAppearenceManager != nullptr ? ZOVAppearenceManager->DesignTitle : AnsiString();
}

// The one print dialog of the run, made by the first command that needs it.
TPrintDrawingForm* PrintForm() {
  if (MainForm == nullptr) return nullptr;
  if (!gPrintForm) gPrintForm = std::make_unique<TPrintDrawingForm>(MainForm, CurrentDesignTitle(), &MainForm->Editor());
  // Every command prints the design now open, not the one of the first command.
  gPrintForm->SetFileName(CurrentDesignTitle());
  return gPrintForm.get();
}

}  // namespace

TShellDialogs MakeShellDialogs() {
  TShellDialogs dialogs;
  dialogs.Print = [] {
    if (TPrintDrawingForm* form = PrintForm()) form->exec();
  };
  dialogs.PrintPreview = [] {
    if (TPrintDrawingForm* form = PrintForm()) form->Preview1Click();
  };
  dialogs.PrintSetup = [] {
    if (TPrintDrawingForm* form = PrintForm()) form->PrinterSetupButtonClick();
  };
  dialogs.Preferences = [] { return RunPreferencesDialog(MainForm); };
  dialogs.FreeDialogs = [] { gPrintForm.reset(); };
  return dialogs;
}
