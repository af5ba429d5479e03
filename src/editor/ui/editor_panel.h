// The editor control on screen: the OpenGL panel that the editor draws into, its window
// events, the zoom band over the picture, the editor's cursors, and pictures of the view
// rendered into a framebuffer object (a bitmap, or JPEG bytes by libjpeg).
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editor/editor_control.h"
#include "editor/editor_surface.h"
#include "editor/ui/opengl_panel.h"

class CGLPainter;
class QRubberBand;
class TDragFrameOverlay;

// The quality of JPEG pictures when none between 1 and 100 is asked for.
inline constexpr int kDefaultJpegQuality = 90;

class QPainter;

class CEditorPanel : public COpenGLPanel, public CEditorSurface {
  Q_OBJECT

public:
  explicit CEditorPanel(QWidget* parent = nullptr);
  ~CEditorPanel() override;

  C2DEditor& Editor() { return *editor_; }

  // Drawn over the editor's picture after each paint on screen, with a painter in the widget's
  // logical pixels (the host's marks: the open-line marker, tapped holes). Empty: nothing.
  void SetOverlay(std::function<void(QPainter&)> overlay) { overlay_ = std::move(overlay); }

  // A picture of width x height pixels of the world rectangle spanned by (x1, y1) and (x2, y2)
  // of the current view, fitted as the zoom to a region fits it, or with x1 == DBL_MAX of the
  // whole drawing; without the grid and without selection marks. The editor's view, selection
  // and zoom history are as before. Throws with the drawing system's failure.
  QImage RenderToBitmap(int width, int height, double x1, double y1, double x2, double y2);
  // The same picture as JPEG bytes; a quality outside 1..100 keeps the default.
  std::vector<std::uint8_t> RenderToJpeg(int width, int height, double x1, double y1, double x2, double y2,
                                         int quality);

  // ---- CEditorSurface
  int GetClientWidth() override;
  int GetClientHeight() override;
  double GetPixelsPerInch() override;
  bool IsShowing() override;
  void RequestPaint() override;
  void PaintNow() override;
  bool MakeCurrent() override;
  void DoneCurrent() override;
  CEditorPainter* GetPainter() override;
  void SwapBuffers() override {}
  void SetCursor(int cursor) override;
  void CaptureMouse() override;
  void ReleaseMouseCapture() override;
  bool HasFocus() override { return hasFocus(); }
  void SetFocus() override { setFocus(Qt::MouseFocusReason); }
  unsigned GetDoubleClickTime() override;
  void ShowZoomBand(int left, int top, int right, int bottom) override;
  void HideZoomBand() override;
  void ShowDragFrame(const int x[4], const int y[4]) override;
  void HideDragFrame() override;
  void ScrollPicture(int dx, int dy, std::int32_t background) override;
  bool ConfirmOkCancel(const AnsiString& caption, const AnsiString& text) override;

  // The mouse and key state of the toolkit's events in the editor's terms.
  static TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
  // The editor's key code of a toolkit key (0 for keys the editor does not know).
  static std::uint16_t KeyCodeOf(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

protected:
  void paintGL() override;
  void resizeGL(int w, int h) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  // Tab stays with the editor.
  bool focusNextPrevChild(bool next) override;
  void ContextLost() override;

private:
  // The event's position in device pixels, as the editor counts.
  QPoint DevicePixel(const QPointF& position) const;
  // Keeps the picture on screen (once per frozen spell), for the paints that come meanwhile.
  void KeepPicture();

  std::unique_ptr<CGLPainter> painter_;
  QRubberBand* zoomBand_ = nullptr;
  TDragFrameOverlay* dragFrame_ = nullptr;
  // The picture when the editor froze it, shown (moved by a pan) until the editor paints again.
  QImage frozenPicture_;
  std::function<void(QPainter&)> overlay_;
  QPoint scrollOffset_;
  QColor scrollBackground_;
  bool inPaint_ = false;
  int offscreenDepth_ = 0;
  int currentDepth_ = 0;
  // Declared last: the editor goes first, while the panel it draws into still stands.
  std::unique_ptr<C2DEditor> editor_;
};

// The JPEG bytes of a picture; a quality outside 1..100 keeps kDefaultJpegQuality.
std::vector<std::uint8_t> EncodeJpeg(const QImage& image, int quality);
