/*
 * Installs one shared controls form and registers two panel classes by name, leaving each panel to
 * be made on request.
 */
#include "machines/ui/machines_ui.h"

#include "machines/costing_texts.h"
#include "machines/ui/comment_controls_form.h"
#include "machines/ui/common_controls_form.h"
#include "machines/ui/export_controls_form.h"

namespace {

const char* const kCommentPanelClass = "TCommentMachineControlsForm";
const char* const kExportPanelClass = "TExportMachineControlsForm";

}  // namespace

MachinesUi::MachinesUi() : CommonControlsForm(std::make_unique<TCommonControlsForm>()) {
  SetCommonSpecControls(CommonControlsForm.get());
  FClasses.Add<TCommentMachineControlsForm>(kCommentPanelClass);
  FClasses.Add<TExportMachineControlsForm>(kExportPanelClass);
}

MachinesUi::~MachinesUi() {
  // Runs before the form is freed, and leaves controls installed by someone else in place.
  if (GetCommonSpecControls() == CommonControlsForm.get()) SetCommonSpecControls(nullptr);
}
