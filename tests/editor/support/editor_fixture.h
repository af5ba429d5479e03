// A headless editor: the editor control on a plain surface of a given size and dpi, with a
// recording painter whose picking passes hit what is drawn inside the view volume, and
// timers fired by hand.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "editor/editor_control.h"
#include "editor/editor_painter.h"
#include "editor/editor_surface.h"
#include "drawing/support/recording_painter.h"

class TRecordingEditorPainter : public TRecordingPainterT<CEditorPainter> {
public:
  using TRecordingPainterT<CEditorPainter>::TRecordingPainterT;

  void SetViewport(int x, int y, int w, int h) override {
    Viewport[0] = x;
    Viewport[1] = y;
    Viewport[2] = w;
    Viewport[3] = h;
  }
  void LoadProjection(const double m[16]) override { std::copy(m, m + 16, Projection.M); }
  void LoadModelView(const double m[16]) override { std::copy(m, m + 16, ModelView.M); }
  void Clear(double r, double g, double b) override {
    ClearColour[0] = r;
    ClearColour[1] = g;
    ClearColour[2] = b;
    ++Clears;
  }
  void BeginPicking(std::size_t) override {
    picking_ = true;
    hitPending_ = false;
    hits_.clear();
  }
  int EndPicking(std::vector<std::uint32_t>& names) override {
    if (hitPending_) hits_.push_back(CurrentName());
    picking_ = false;
    names = hits_;
    return static_cast<int>(hits_.size());
  }
  // The window pixel (y down) of a recorded world point under the loaded matrices.
  void ToPixel(const std::array<double, 2>& p, double& x, double& y) const {
    double wx = 0, wy = 0, wz = 0;
    ProjectPoint(p[0], p[1], 0, ModelView, Projection, Viewport, wx, wy, wz);
    x = wx;
    y = Viewport[3] - wy;
  }

  int Viewport[4] = {0, 0, 0, 0};
  TGLMatrix Projection, ModelView;
  double ClearColour[3] = {0, 0, 0};
  int Clears = 0;

protected:
  void OnEnd(const Shape& s) override {
    if (!picking_) return;
    for (const auto& p : s.Points) {
      double cx = 0, cy = 0, cz = 0;
      int unit[4] = {-1, -1, 2, 2};
      ProjectPoint(p[0], p[1], 0, ModelView, Projection, unit, cx, cy, cz);
      if (cx >= -1 && cx <= 1 && cy >= -1 && cy <= 1) {
        hitPending_ = true;
        return;
      }
    }
  }
  void OnName(std::uint32_t) override {
    if (picking_ && hitPending_) hits_.push_back(CurrentName());
    hitPending_ = false;
  }

private:
  bool picking_ = false;
  bool hitPending_ = false;
  std::vector<std::uint32_t> hits_;
};

class TPlainSurface : public CEditorSurface {
public:
  int GetClientWidth() override { return Width; }
  int GetClientHeight() override { return Height; }
  double GetPixelsPerInch() override { return Dpi; }
  bool IsShowing() override { return Showing; }
  void RequestPaint() override { ++PaintRequests; }
  void PaintNow() override {
    ++ImmediatePaints;
    if (Paint) Paint();
  }
  bool MakeCurrent() override {
    if (!ContextWorks) return false;
    ++Depth;
    return true;
  }
  void DoneCurrent() override {
    if (Depth > 0) --Depth;
  }
  CEditorPainter* GetPainter() override { return painter.get(); }
  void SwapBuffers() override { ++Swaps; }
  void SetCursor(int cursor) override { Cursor = cursor; }
  void ReleaseMouseCapture() override { ++CaptureReleases; }
  void ShowZoomBand(int l, int t, int r, int b) override {
    Band = {l, t, r, b};
    BandShown = true;
  }
  void HideZoomBand() override { BandShown = false; }

  std::unique_ptr<TRecordingEditorPainter> painter;
  int Width = 800, Height = 600;
  double Dpi = 96.0;
  bool Showing = true;
  bool ContextWorks = true;
  int PaintRequests = 0, ImmediatePaints = 0, Swaps = 0, Depth = 0, CaptureReleases = 0;
  int Cursor = 0;
  std::array<int, 4> Band{};
  bool BandShown = false;
  std::function<void()> Paint;
};

// The editor with its inner state open to the tests.
class TTestEditor : public C2DEditor {
public:
  using C2DEditor::C2DEditor;
  using C2DEditor::FCurPixel;
  using C2DEditor::FCurrentEditorMode;
  using C2DEditor::FCurrMouseMoveCommand;
  using C2DEditor::FDownPixel;
  using C2DEditor::FDragStarted;
  using C2DEditor::FGridLists;
  using C2DEditor::FLastSnapPos;
  using C2DEditor::FLaterInvalidateTimer;
  using C2DEditor::FMoveOffsetX;
  using C2DEditor::FPaintPaused;
  using C2DEditor::FPauseRepaintTimer;
  using C2DEditor::FRetryPaintTimer;
  using C2DEditor::FScrollTimer;
  using C2DEditor::FSelectionModifiedTimer;
  using C2DEditor::FSnapEnabled;
  using C2DEditor::FSnapPoint;
  using C2DEditor::FSnapPointFound;
  using C2DEditor::FTemporaryPan;
  using C2DEditor::FTmpPanTimer;
  using C2DEditor::FZoomHistory;
  using C2DEditor::FZoomLimitMessagePending;
  void cpProcessCommand(cpMouseCommandEnum command) override { Commands.push_back(command); }
  std::vector<cpMouseCommandEnum> Commands;
};

class EditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    surface.painter = std::make_unique<TRecordingEditorPainter>(state);
    editor = std::make_unique<TTestEditor>(surface);
    // The surface's painter reads the editor's state.
    surface.painter = std::make_unique<TRecordingEditorPainter>(editor->DrawState());
    surface.Paint = [this] { editor->Paint(); };
  }
  void TearDown() override { editor.reset(); }
  CDrawingContainer& View() { return *editor->GetCurrDrawingContainer(); }
  TRecordingEditorPainter& Painter() { return *surface.painter; }
  // Paints once with a fresh record.
  void PaintAgain() {
    Painter().Forget();
    editor->Paint();
  }
  // A fitted view: zoom 1, no pan, no rotation.
  void TrueSize() {
    editor->SetZoom(1.0);
    editor->SetDeltaX(0.0);
    editor->SetDeltaY(0.0);
    editor->DrawingViewChange();
  }

  TItemDrawState state;
  TPlainSurface surface;
  std::unique_ptr<TTestEditor> editor;
};
