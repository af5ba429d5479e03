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
  RegisterControlsFormClass(kCommentPanelClass,
                            [this] { return Adopt(NewControlsForm<TCommentMachineControlsForm>()); });
  RegisterControlsFormClass(kExportPanelClass, [this] { return Adopt(NewControlsForm<TExportMachineControlsForm>()); });
}

MachinesUi::~MachinesUi() {
  UnregisterControlsFormClass(kCommentPanelClass);
  UnregisterControlsFormClass(kExportPanelClass);
  if (GetCommonSpecControls() == CommonControlsForm.get()) SetCommonSpecControls(nullptr);
  for (QPointer<TControlsForm>& panel : PanelsMade) delete panel.data();
  PanelsMade.clear();
}

TControlsForm* MachinesUi::Adopt(TControlsForm* panel) {
  PanelsMade.emplace_back(panel);
  return panel;
}
