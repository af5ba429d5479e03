// The window an editor control draws into: its size and screen, its drawing context and its
// repaints. The editor's OpenGL panel implements it; tests use a plain one.
#pragma once

#include "editor/editor_painter.h"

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
  virtual void ReleaseMouseCapture() = 0;
  // The zoom rubber band, a rectangle of window pixels drawn over the picture.
  virtual void ShowZoomBand(int left, int top, int right, int bottom) = 0;
  virtual void HideZoomBand() = 0;
};
