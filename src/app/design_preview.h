// What the design open dialog's preview needs without a window: which selected names are
// designs, reading one from a file that may be damaged or hostile, and the part of the drawing
// to show.
#pragma once

#include "foundation/types.h"

class CCollectionDrawingContainer;

// The window of a drawing to show, in drawing coordinates.
struct TDrawingWindow {
  double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
  bool operator==(const TDrawingWindow&) const = default;
};

// What the preview shows in place of a picture when the file cannot be read.
AnsiString BadDesignFileText();

// Whether the path names an existing regular file with the extension ".zov" in any case.
bool IsDesignFileName(const AnsiString& path);

// Reads the drawing section of the design file into the design. Any failure (no file, a
// damaged or foreign file, a newer version) returns false and leaves the design empty; nothing
// is shown and nothing thrown.
bool LoadPreviewDesign(const AnsiString& path, CCollectionDrawingContainer& design);

// The extent of the design's first view widened by 1/30 of its width on the left and right and
// 1/30 of its height at the top and bottom. False when the view has no items or its extent is
// all zeros: the caller then shows its own window.
bool PreviewWindowOf(CCollectionDrawingContainer& design, TDrawingWindow& window);

// The window of the empty preview: the crossed box (0, 0)-(100, 100).
inline constexpr TDrawingWindow kEmptyPreviewWindow{0.0, 0.0, 100.0, 100.0};
