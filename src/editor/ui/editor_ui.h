// Start-up of the editor's user interface in the running program.
#pragma once

class C2DEditor;

// System colours resolve through the toolkit's palette.
void InstallEditorUi();
// The settings of the main window's editor: grid, highlighted selection, nudging, cancelling a
// line drawn out of the window, fitting a view shown with nothing of it in sight, the zoom
// limits, a short gesture of 200 ms and pixel radii of 10.
void ApplyMainWindowEditorSettings(C2DEditor& editor);
