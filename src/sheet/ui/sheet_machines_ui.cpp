/*
 * Files three panel types in FClasses, each under its own class-name constant, the key by which it
 * is later found.
 */
#include "sheet/ui/sheet_machines_ui.h"

#include "sheet/ui/beam_cutter_controls_form.h"
#include "sheet/ui/cnc_punch_controls_form.h"
#include "sheet/ui/punch_run_tool_controls_form.h"

SheetMachinesUi::SheetMachinesUi() {
  FClasses.Add<TCNCPunchControlsForm>(kCNCPunchControlsFormClass);
  FClasses.Add<TBeamCutterControlsForm>(kBeamCutterControlsFormClass);
  FClasses.Add<TPunchRunToolControlsForm>(kPunchRunToolControlsFormClass);
}
