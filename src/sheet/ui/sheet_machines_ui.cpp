#include "sheet/ui/sheet_machines_ui.h"

#include <QPointer>

#include <vector>

#include "sheet/ui/beam_cutter_controls_form.h"
#include "sheet/ui/cnc_punch_controls_form.h"
#include "sheet/ui/punch_run_tool_controls_form.h"

namespace {

std::vector<QPointer<TControlsForm>>& SheetPanels() {
  static std::vector<QPointer<TControlsForm>> panels;
  return panels;
}

template <class T>
void Register(const char* className) {
  RegisterControlsFormClass(className, [] {
    TControlsForm* panel = NewControlsForm<T>();
    SheetPanels().emplace_back(panel);
    return panel;
  });
}

}  // namespace

SheetMachinesUi::SheetMachinesUi() {
  Register<TCNCPunchControlsForm>(kCNCPunchControlsFormClass);
  Register<TBeamCutterControlsForm>(kBeamCutterControlsFormClass);
  Register<TPunchRunToolControlsForm>(kPunchRunToolControlsFormClass);
}

SheetMachinesUi::~SheetMachinesUi() {
  UnregisterControlsFormClass(kCNCPunchControlsFormClass);
  UnregisterControlsFormClass(kBeamCutterControlsFormClass);
  UnregisterControlsFormClass(kPunchRunToolControlsFormClass);
  for (QPointer<TControlsForm>& panel : SheetPanels()) delete panel.data();
  SheetPanels().clear();
}
