// The window an editor control draws into: its size and screen, its drawing context and its
// repaints. The editor's OpenGL panel implements it; tests use a plain one.
#pragma once

#include <cstdint>

#include "editor/editor_painter.h"
#include "foundation/types.h"

class CEditorSurface {
public:
  virtual ~CEditorSurface() = default;
  // The client area in pixels.
  virtual int GetClientWidth() = 0;
  virtual int GetClientHeight() = 0;
  // The screen's pixels per inch.
  virtual double GetPixelsPerInch() = 0;
  virtual bool IsShowing() = 0;
  // Schedules a paint; PaintNow paints at once.
  virtual void RequestPaint() = 0;
  virtual void PaintNow() = 0;
  // Makes the drawing context current (false when it cannot be), and releases it again.
  virtual bool MakeCurrent() = 0;
  virtual void DoneCurrent() = 0;
  // The painter on the drawing context; valid while the context is current.
  virtual CEditorPainter* GetPainter() = 0;
  // Puts the finished frame on the screen where the toolkit does not do it itself.
  virtual void SwapBuffers() = 0;
  virtual void SetCursor(int cursor) = 0;
  // Mouse input keeps coming to the window while the pointer is outside it, until released.
  virtual void CaptureMouse() = 0;
  virtual void ReleaseMouseCapture() = 0;
  virtual bool HasFocus() = 0;
  virtual void SetFocus() = 0;
  // The longest time between the two clicks of a double click (milliseconds).
  virtual unsigned GetDoubleClickTime() = 0;
  // The zoom rubber band, a rectangle of window pixels drawn over the picture.
  virtual void ShowZoomBand(int left, int top, int right, int bottom) = 0;
  virtual void HideZoomBand() = 0;
  // The outline that follows a drag shown only as a frame: a quadrilateral of window pixels
  // drawn over the picture (dotted), until hidden or replaced.
  virtual void ShowDragFrame(const int x[4], const int y[4]) = 0;
  virtual void HideDragFrame() = 0;
  // The picture on screen moves by (dx, dy) pixels, the strips it uncovers in the background
  // colour (red in the low byte), until the next paint replaces it.
  virtual void ScrollPicture(int dx, int dy, std::int32_t background) = 0;
  // A question with OK and Cancel (Cancel the default, an information icon); true for OK.
  virtual bool ConfirmOkCancel(const AnsiString& caption, const AnsiString& text) = 0;
};
