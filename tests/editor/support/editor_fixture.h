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

// Lets tests run the editor without a window and then read back what it drew, asked for or
// scrolled. The fixture builds a surface, gives it a painter and hands it to the editor; a paint
// then runs from the surface's callback through the editor into the painter, which keeps the
// matrices, viewport and shapes. In a picking pass the painter projects each finished shape with
// the loaded matrices, so these must be loaded before anything is drawn. A hit stays pending until
// the name changes or the pass ends.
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
  void BeginPicking(std::size_t bufferWords) override {
    picking_ = true;
    // A pass starts from nothing, so a hit left over from an earlier pass can't be credited to the
    // first name of this one.
    hitPending_ = false;
    hits_.clear();
    BufferWords = bufferWords;
    ++Picks;
    if (OnPick) OnPick();
  }
  // As the graphics library: four words per hit; a buffer too small gives a negative count.
  int EndPicking(std::vector<std::uint32_t>& names) override {
    // No further name change follows the last name, so its pending hit is stored here; without
    // this the item drawn last could never be picked.
    if (hitPending_) hits_.push_back(CurrentName());
    picking_ = false;
    names = hits_;
    // With 8 words two hits fit and the count is 2; a third hit needs 12 and gives -1. The names
    // are handed over in both cases.
    if (hits_.size() * 4 > BufferWords) return -1;
    return static_cast<int>(hits_.size());
  }
  // The window pixel (y down) of a recorded world point under the loaded matrices.
  void ToPixel(const std::array<double, 2>& p, double& x, double& y) const {
    double wx = 0, wy = 0, wz = 0;
    ProjectPoint(p[0], p[1], 0, ModelView, Projection, Viewport, wx, wy, wz);
    x = wx;
    // Projected y grows upwards while mouse pixels grow downwards: in a viewport 600 high, a
    // projected y of 150 becomes pixel 450.
    y = Viewport[3] - wy;
  }

  int Viewport[4] = {0, 0, 0, 0};
  TGLMatrix Projection, ModelView;
  double ClearColour[3] = {0, 0, 0};
  int Clears = 0;
  std::size_t BufferWords = 0;
  int Picks = 0;
  // Called as every picking pass begins.
  std::function<void()> OnPick;

protected:
  // A shape is hit when one of its points or one of its edges lies in the view volume.
  void OnEnd(const Shape& s) override {
    if (!picking_) return;
    std::vector<std::array<double, 2>> clip;
    for (const auto& p : s.Points) {
      double cx = 0, cy = 0, cz = 0;
      // With origin -1 and size 2 the window coordinates equal the clip coordinates, so the view
      // volume is the square -1..1 whatever the real viewport is.
      int unit[4] = {-1, -1, 2, 2};
      ProjectPoint(p[0], p[1], 0, ModelView, Projection, unit, cx, cy, cz);
      if (cx >= -1 && cx <= 1 && cy >= -1 && cy <= 1) {
        hitPending_ = true;
        return;
      }
      clip.push_back({cx, cy});
    }
    auto crosses = [](const std::array<double, 2>& a, const std::array<double, 2>& b) {
      // Liang-Barsky against the square -1..1.
      double t0 = 0.0, t1 = 1.0;
      const double dx = b[0] - a[0], dy = b[1] - a[1];
      // Each pair p, q stands for one side of the square: left, right, bottom, top. From (-2, 0)
      // to (2, 0) the left side gives t = -1 / -4 = 0.25 and the right one 3 / 4 = 0.75, so the
      // part between them is inside.
      const double p[4] = {-dx, dx, -dy, dy}, q[4] = {a[0] + 1, 1 - a[0], a[1] + 1, 1 - a[1]};
      for (int i = 0; i < 4; ++i) {
        // A segment parallel to this side has no crossing parameter; it is either wholly outside
        // the side or not limited by it. The test also keeps the division below from dividing by
        // zero.
        if (p[i] == 0) {
          if (q[i] < 0) return false;
          continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        // Strictly greater, so a segment that only touches a corner, where t0 equals t1, still
        // counts as a hit.
        if (t0 > t1) return false;
      }
      return true;
    };
    const std::size_t n = clip.size();
    // A filled shape that covers the whole volume: the volume's centre lies inside it.
    auto covers = [&](std::initializer_list<std::size_t> corners) {
      bool inside = false;
      std::vector<std::array<double, 2>> poly;
      for (std::size_t k : corners) poly.push_back(clip[k]);
      // Even-odd test: each edge that crosses the x axis to the right of the origin flips the
      // answer. A square with corners at ±3 has one such edge, so it covers the volume although no
      // corner or edge of it lies inside.
      for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i][1] > 0) != (poly[j][1] > 0) &&
            0 < (poly[j][0] - poly[i][0]) * (0 - poly[i][1]) / (poly[j][1] - poly[i][1]) + poly[i][0])
          inside = !inside;
      return inside;
    };
    if (s.Primitive == TPaintPrimitive::Quads)
      for (std::size_t i = 0; i + 3 < n; i += 4)
        if (covers({i, i + 1, i + 2, i + 3})) hitPending_ = true;
    if (s.Primitive == TPaintPrimitive::TriangleFan)
      for (std::size_t i = 1; i + 1 < n; ++i)
        if (covers({0, i, i + 1})) hitPending_ = true;
    // Separate segments take their points in pairs; joining point 1 to point 2 would report hits
    // in the gap between two lines.
    if (s.Primitive == TPaintPrimitive::Lines) {
      for (std::size_t i = 0; i + 1 < n; i += 2)
        if (crosses(clip[i], clip[i + 1])) hitPending_ = true;
    } else if (s.Primitive != TPaintPrimitive::Points) {
      for (std::size_t i = 0; i + 1 < n; ++i)
        if (crosses(clip[i], clip[i + 1])) hitPending_ = true;
      // The edge from the last point back to the first belongs to closed shapes only. With two
      // points it would repeat the edge already tested.
      if (n > 2 && s.Primitive != TPaintPrimitive::LineStrip && crosses(clip[n - 1], clip[0])) hitPending_ = true;
    }
  }
  void OnName(std::uint32_t) override {
    // The hit goes to the name CurrentName() gives, not to the one passed in, because the shapes
    // were drawn before this change.
    if (picking_ && hitPending_) hits_.push_back(CurrentName());
    hitPending_ = false;
  }

private:
  bool picking_ = false;
  // A flag rather than a count: several hit shapes drawn under one name give one entry.
  bool hitPending_ = false;
  std::vector<std::uint32_t> hits_;
};

// Answers the editor from public fields a test can set beforehand, and keeps its requests in
// counters and flags to check afterwards.
class TPlainSurface : public CEditorSurface {
public:
  int GetClientWidth() override { return Width; }
  int GetClientHeight() override { return Height; }
  double GetPixelsPerInch() override { return Dpi; }
  bool IsShowing() override { return Showing; }
  void RequestPaint() override { ++PaintRequests; }
  void PaintNow() override {
    // Counted even while no paint callback is set, as during the editor's construction.
    ++ImmediatePaints;
    if (Paint) Paint();
  }
  bool MakeCurrent() override {
    if (!ContextWorks) return false;
    // Counts the nested uses of the context. A refused request leaves it unchanged, so the caller
    // must not match it with DoneCurrent.
    ++Depth;
    return true;
  }
  void DoneCurrent() override {
    if (Depth > 0) --Depth;
  }
  CEditorPainter* GetPainter() override { return painter.get(); }
  void SwapBuffers() override { ++Swaps; }
  void SetCursor(int cursor) override { Cursor = cursor; }
  void CaptureMouse() override {
    ++Captures;
    Captured = true;
  }
  void ReleaseMouseCapture() override {
    ++CaptureReleases;
    Captured = false;
  }
  bool HasFocus() override { return Focused; }
  void SetFocus() override { Focused = true; }
  unsigned GetDoubleClickTime() override { return DoubleClickTime; }
  void ShowZoomBand(int l, int t, int r, int b) override {
    Band = {l, t, r, b};
    BandShown = true;
  }
  // The rectangle itself is kept, so a test can still read the last band after it has gone.
  void HideZoomBand() override { BandShown = false; }
  void ShowDragFrame(const int x[4], const int y[4]) override {
    for (int i = 0; i < 4; ++i) DragFrame[i] = {x[i], y[i]};
    DragFrameShown = true;
  }
  void HideDragFrame() override { DragFrameShown = false; }
  void ScrollPicture(int dx, int dy, std::int32_t background) override {
    // Every scroll step is kept in order, but only the latest background colour.
    Scrolls.push_back({dx, dy});
    ScrollBackground = background;
  }
  bool ConfirmOkCancel(const AnsiString& caption, const AnsiString& text) override {
    Questions.push_back(caption + ": " + text);
    return AnswerOk;
  }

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
  int Captures = 0;
  bool Captured = false;
  bool Focused = false;
  unsigned DoubleClickTime = 500;
  std::array<std::array<int, 2>, 4> DragFrame{};
  bool DragFrameShown = false;
  std::vector<std::array<int, 2>> Scrolls;
  std::int32_t ScrollBackground = 0;
  // The lock question: what was asked, and the answer given (OK unless told otherwise).
  std::vector<AnsiString> Questions;
  bool AnswerOk = true;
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
  // Records the command without passing it to the base class, so a test sees which command was
  // chosen and its normal handling doesn't run.
  void cpProcessCommand(cpMouseCommandEnum command) override { Commands.push_back(command); }
  std::vector<cpMouseCommandEnum> Commands;
};

// Owns the surface and the editor of one test. Derived fixtures that override SetUp must call this
// one first, since View() and Painter() need what it creates.
class EditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The editor's draw state doesn't exist yet, so this first painter reads the fixture's own
    // state; it gives the surface a painter while the editor is constructed. Pointers to it end
    // with the replacement below.
    surface.painter = std::make_unique<TRecordingEditorPainter>(state);
    editor = std::make_unique<TTestEditor>(surface);
    // The surface's painter reads the editor's state.
    surface.painter = std::make_unique<TRecordingEditorPainter>(editor->DrawState());
    surface.Paint = [this] { editor->Paint(); };
  }
  // The editor goes before the members of derived fixtures are destroyed, while the surface it was
  // given still exists.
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
    // Called after all three setters, so the view change works from the complete new values.
    editor->DrawingViewChange();
  }

  // The order matters: members are destroyed from the last to the first, so the state and the
  // surface outlive the editor.
  TItemDrawState state;
  TPlainSurface surface;
  std::unique_ptr<TTestEditor> editor;
};
