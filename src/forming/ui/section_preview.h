// The bend preview's editor on screen without OpenGL: a plain widget that is the surface of its
// own C2DEditor (the section is built there from lines, fillets and a group) and paints the
// polygon it is given through a painter over QPainter, fitted to the widget. A panel's line
// settings are lent to the host dialogs; an OpenGL widget among them would make Qt recreate the
// host's window while it runs modally.
#pragma once

#include <QWidget>

#include <memory>

#include "editor/editor_surface.h"

class C2DEditor;
class CPolygon;

class TSectionPreview : public QWidget, public CEditorSurface {
  Q_OBJECT
public:
  explicit TSectionPreview(QWidget* parent = nullptr);
  ~TSectionPreview() override;

  C2DEditor& Editor() { return *FEditor; }
  // The polygon drawn (not owned; null draws nothing) and the world rectangle shown.
  void SetPolygon(CPolygon* polygon) { FPolygon = polygon; }
  void SetWorldRect(double x0, double y0, double x1, double y1);
  // Background, red in the low byte.
  void SetBackground(std::int32_t colour);

  // ---- CEditorSurface
  int GetClientWidth() override { return width(); }
  int GetClientHeight() override { return height(); }
  double GetPixelsPerInch() override { return logicalDpiX(); }
  bool IsShowing() override { return isVisible(); }
  void RequestPaint() override { update(); }
  void PaintNow() override { repaint(); }
  bool MakeCurrent() override { return false; }
  void DoneCurrent() override {}
  CEditorPainter* GetPainter() override { return nullptr; }
  void SwapBuffers() override {}
  void SetCursor(int) override {}
  void CaptureMouse() override {}
  void ReleaseMouseCapture() override {}
  bool HasFocus() override { return hasFocus(); }
  void SetFocus() override { setFocus(); }
  unsigned GetDoubleClickTime() override { return 400; }
  void ShowZoomBand(int, int, int, int) override {}
  void HideZoomBand() override {}
  void ShowDragFrame(const int[4], const int[4]) override {}
  void HideDragFrame() override {}
  void ScrollPicture(int, int, std::int32_t) override {}
  bool ConfirmOkCancel(const AnsiString&, const AnsiString&) override { return false; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::unique_ptr<C2DEditor> FEditor;
  CPolygon* FPolygon = nullptr;
  double FX0 = 0, FY0 = 0, FX1 = 1, FY1 = 1;
  std::int32_t FBackground = 0xF0F0F0;
};
