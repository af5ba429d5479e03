// The export commands of the main window: File | Export (the DXF drawing of the current view,
// every view or the selection) and the in-house fabrication menu's Mill 2D (the design prepared
// for a 2D cutter), DiridOZA (the export lines written as CAM text in their cutting order),
// Sequence (the cutting-order window) and Clear Export. The start-up puts them into the shell's
// slots; the main window calls them with its editor and design file name.
#pragma once

#include <vector>

#include "foundation/types.h"

class C2DEditor;
class CDrawingPrim;
class QWidget;
struct TShellSlots;

inline constexpr const char* kDxfExportDirectorySetting = "DXF export directory";
inline constexpr const char* kCamExportDirectorySetting = "Cam export directory";
inline constexpr const char* kNoMillLinesText = "Error: No lines for Mill 3-Axis CNC in the design.";

// File | Export. A failed write raises kExportFailedText (the file is left as it was).
void ExportDrawingToDxf(QWidget* owner, C2DEditor& editor, const AnsiString& designFileName);
// Mill 2D: the mill's 2D check on the current view, then the contour dialog's cutter paths as
// one undo step, and the export machine joins the part.
void PrepareDesignForMill2D(QWidget* owner, C2DEditor& editor);
// The CAM export of the lines in their order, or of the current view without comment lines
// when lines is null; false when cancelled.
bool ExportToCAM(QWidget* owner, C2DEditor& editor, const AnsiString& designFileName,
                 const std::vector<CDrawingPrim*>* lines);
// DiridOZA: the export machine's cutting order brought in step with the current view (deleted
// lines dropped, new export lines appended in view order), then written with ExportToCAM; with
// the selection box ticked only the selected export lines.
void ExportExportLinesToCam(QWidget* owner, C2DEditor& editor, const AnsiString& designFileName);
// Sequence: the cutting-order window, or the error when the view has no export line.
void ShowExportSequence(QWidget* owner, C2DEditor& editor);
// Clear Export: the export lines leave all six views, then the export machine leaves the part.
void ClearExportLines(C2DEditor& editor);

// Fills the slots of File | Export and the in-house menu (the owner of the dialogs is the main
// window).
void InstallExportCommands(TShellSlots& shell);
