// Brings the whole open design into the editor's view with the machines' colours drawn, for a
// screenshot of what the user sees after a change.
#pragma once

#include "app/ui/main_form.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"

namespace program_test {

inline CEditorPanel& ShowWholeDesign() {
  MainForm->RefreshMachineOverlays();
  MainForm->Editor().ZoomToFitScreen();
  MainForm->Editor().ForcedInvalidate();
  return *MainForm->EditorPanel();
}

}  // namespace program_test
