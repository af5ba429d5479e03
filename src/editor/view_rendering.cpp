// The view transform, one paint of the editor, the order in which it draws the view, the grid,
// the snap mark, the text overlays and the conversions between window pixels and world points.
#include <algorithm>
#include <cmath>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "editor/editor_control.h"
#include "foundation/adv_thread.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
// Depth at which window points are converted.
constexpr double kPickDepth = 0.95;
// A bounded grid of more points than this is drawn point by point over the visible part only,
// instead of being recorded whole.
constexpr double kMaxRecordedGridPoints = 1.0e6;

bool BoxesOverlap(double aMinX, double aMinY, double aMaxX, double aMaxY, double bMinX, double bMinY, double bMaxX,
                  double bMaxY) {
  // The comparisons include equality, so boxes that only touch overlap, and the flat box of a
  // horizontal or vertical line is not lost.
  return aMinX <= bMaxX && aMaxX >= bMinX && aMinY <= bMaxY && aMaxY >= bMinY;
}

bool IsSelectedItem(CGraphic* item) {
  CDrawingPrim* root = CGraphic::GetRootGroupOf(item);
  // Selection is membership: an item counts as selected when its outermost group carries the
  // selection group's ident.
  return root != nullptr && root->GetIdent() == kSelectionGroupIdent;
}

// The grey points of a grid between the limits, in steps from the first.
void EmitGridPoints(CItemPainter& painter, double x0, double x1, double y0, double y1, double step) {
  painter.Begin(TPaintPrimitive::Points);
  // Each position is computed from its index rather than by adding steps, so rounding errors do
  // not build up. The small tolerance keeps a last point that lies on the limit: 0 to 10 in steps
  // of 2.5 gives five points. The step must be above zero, or the loops would not reach their
  // limit.
  for (long i = 0;; ++i) {
    const double x = x0 + static_cast<double>(i) * step;
    if (x > x1 + step * 1e-9) break;
    for (long j = 0;; ++j) {
      const double y = y0 + static_cast<double>(j) * step;
      if (y > y1 + step * 1e-9) break;
      painter.Vertex(x, y);
    }
  }
  painter.End();
}

}  // namespace

int C2DEditor::GetClientWidth() { return FOffscreen ? FOffscreenWidth : FSurface.GetClientWidth(); }
int C2DEditor::GetClientHeight() { return FOffscreen ? FOffscreenHeight : FSurface.GetClientHeight(); }

void C2DEditor::GetVisibleRect(double& minX, double& minY, double& maxX, double& maxY) const {
  minX = FVisibleXmin;
  minY = FVisibleYmin;
  maxX = FVisibleXmax;
  maxY = FVisibleYmax;
}

// Sets the projection window in screen millimetres with its origin at the bottom left: 800 pixels
// at 4 per millimetre give a right edge of 200. Zoom and pan play no part here; they belong to the
// model matrix.
void C2DEditor::InitOrthos() {
  FOrthoLeft = 0.0;
  FOrthoBottom = 0.0;
  FOrthoRight = GetClientWidth() / FPixelsPerMM;
  FOrthoTop = GetClientHeight() / FPixelsPerMM;
}

// Recomputes both matrices and everything derived from them: viewport, pixel size and visible
// rectangle. With picking set, the projection is narrowed to w x h pixels around (x, y), y counted
// from the top; otherwise these four arguments are unused.
void C2DEditor::PrepareModelMatrix(bool picking, int x, int y, int w, int h) {
  const int cw = GetClientWidth(), ch = GetClientHeight();
  // A window this small keeps the matrices and the visible rectangle of the last usable size.
  if (cw < 3 || ch < 3) return;
  // The mutex is recursive because Paint and DrawingViewChange call this while already holding it.
  std::lock_guard<std::recursive_mutex> lock(FRenderLock);
  FViewport[0] = 0;
  FViewport[1] = 0;
  FViewport[2] = cw;
  FViewport[3] = ch;
  TGLMatrix projection;
  // The pick restriction has to go in before the orthographic projection: it works on clip
  // coordinates, so it must act last on a point.
  if (picking) projection.PickMatrix(x, ch - y, w, h, FViewport);
  InitOrthos();
  projection.Ortho2D(FOrthoLeft, FOrthoRight, FOrthoBottom, FOrthoTop);
  FProjMatrix = projection;

  // A world point p shows at centre + Zoom x (R(p) + Delta) screen millimetres.
  TGLMatrix model;
  // Read upwards for the order in which a point is treated: rotate, shift, zoom, move to the
  // window's centre. With zoom 2, FDeltaX -50 and a window 200 mm wide, an unrotated x of 60 shows
  // at 100 + 2 x 10 = 120 mm.
  model.Translate((FOrthoLeft + FOrthoRight) / 2.0, (FOrthoBottom + FOrthoTop) / 2.0, 0.0);
  // The sign change comes after the shift, so the picture is mirrored about the middle of the
  // window and not about the world's origin.
  model.Scale(FMirrorX ? -FZoom : FZoom, FZoom, 1.0);
  model.Translate(FDeltaX, FDeltaY, 0.0);
  if (std::fabs(FzRotation) > 0.0001) model.RotateZ(FzRotation * kDegreesPerRadian);
  FModelMatrix = model;

  // The painter is touched only while drawing work is open; at depth 0 the function is pure
  // arithmetic, which DrawingViewChange relies on.
  if (FGLWorkDepth > 0) {
    if (CEditorPainter* painter = FSurface.GetPainter()) {
      painter->SetViewport(0, 0, cw, ch);
      painter->LoadProjection(FProjMatrix.M);
      // A pick draws nothing: the picture on screen stays.
      const std::uint32_t c = static_cast<std::uint32_t>(FBckColor);
      // The background colour holds red in its lowest byte: 0xFF8000 clears with red 0, green
      // 128/255 and blue 1.
      if (!picking) painter->Clear((c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
      painter->LoadModelView(FModelMatrix.M);
    }
  }

  double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
  // World length of one pixel, measured along 100 pixels; the distance formula makes it
  // independent of rotation. At 4 pixels per millimetre and zoom 2, 100 pixels cover 12.5 units,
  // so the size is 0.125. A pick's magnified projection would falsify it, so picking keeps the
  // earlier value.
  if (!picking && UnProjectPoint(0, 0, kPickDepth, FModelMatrix, FProjMatrix, FViewport, x0, y0, z0) &&
      UnProjectPoint(100, 0, kPickDepth, FModelMatrix, FProjMatrix, FViewport, x1, y1, z1))
    FDrawState.PixelSize = std::hypot(x1 - x0, y1 - y0) / 100.0;
  // Unprojects the top left and bottom right corners; a mirrored view swaps left and right, hence
  // min and max. During a pick the same corners bound the pick square, so RenderObject then skips
  // items outside it, and the rectangle stays narrowed until the next normal call.
  if (UnProjectPoint(0, ch, kPickDepth, FModelMatrix, FProjMatrix, FViewport, x0, y0, z0) &&
      UnProjectPoint(cw, 0, kPickDepth, FModelMatrix, FProjMatrix, FViewport, x1, y1, z1)) {
    FVisibleXmin = std::min(x0, x1);
    FVisibleXmax = std::max(x0, x1);
    FVisibleYmin = std::min(y0, y1);
    FVisibleYmax = std::max(y0, y1);
  }
}

void C2DEditor::Paint() {
  const int cw = GetClientWidth(), ch = GetClientHeight();
  if (cw <= 2 || ch <= 2) return;
  std::unique_lock<std::recursive_mutex> lock(FRenderLock, std::try_to_lock);
  if (!lock.owns_lock()) {
    // Another thread is picking or setting up the view: this frame comes a moment later.
    FRetryPaintTimer->SetEnabled(true);
    return;
  }
  if (FPaintPaused) return;  // the pause timer paints when the pan rests
  FPainting = true;
  // Clears the flag on every way out of the function from here on.
  struct EndPainting {
    bool& flag;
    ~EndPainting() { flag = false; }
  } endPainting{FPainting};
  // The fit must be settled before any matrix is built, as the zoom still holds its marker value.
  if (FZoom == kZoomNotFitted) ZoomToFitScreen();

  CEditorPainter* painter = nullptr;
  if (FSurface.MakeCurrent()) {
    // A depth above zero is what makes PrepareModelMatrix load its matrices into the painter.
    ++FGLWorkDepth;
    painter = FSurface.GetPainter();
  }
  if (painter != nullptr) {
    // Done once, at the first paint with a painter on screen: an empty drawing shows the default
    // region, and one with nothing in view is fitted. A count of -1, meaning it could not be
    // taken, does not trigger the fit.
    if (FFirstPaintFitCheck && !FOffscreen) {
      FFirstPaintFitCheck = false;
      if (FCurrDrawingContainer != nullptr) {
        if (FCurrDrawingContainer->GetGraphObjCount() == 0) {
          ShowZoomRegion(FXmin, FYmin, FXmax, FYmax);
        } else {
          PrepareModelMatrix(false, 0, 0, 0, 0);
          if (GetCountVisibleObjectOnTheWindow(false) == 0) ZoomToFitScreen();
        }
      }
    }
    painter->PushMatrix();
    // Sets the view up again, since the check above may have changed the zoom. From here the order
    // is the layering: handler, grid, objects, snap mark, second handler.
    PrepareModelMatrix(false, 0, 0, 0, 0);
    if (OnBeforeOpenGLRenderScene) OnBeforeOpenGLRenderScene(this);
    painter->SetLineWidth(1.0f);
    if (!FOffscreen) DrawGrid();
    painter->SetLineWidth(FDefaultLineWidth);
    RenderObject(kRenderMode, romSelectedOnTop);
    painter->SetLineWidth(1.0f);
    // The snap mark while drawing, and while dragging in select mode; never in a picture.
    const bool dragKind = FCurrMouseMoveCommand == mmobjMove || FCurrMouseMoveCommand == mmobjResize ||
                          FCurrMouseMoveCommand == mmobjRotate || FCurrMouseMoveCommand == mmCentreMove ||
                          FCurrMouseMoveCommand == mmNodeMove;
    const bool snapMode = IsInDrawMode() || (FCurrentEditorMode == edSelect && FDragStarted && dragKind);
    if (!FOffscreen && FSnapEnabled && FSnapPointFound && FLastSnapPos.x != DBL_MAX && FCurrentEditorMode != edZoom &&
        FCurrentEditorMode != edPan && snapMode)
      DrawSnapRect(FSnapPoint.x, FSnapPoint.y, 10);
    if (OnOpenGLRenderScene) OnOpenGLRenderScene(this);
    painter->PopMatrix();
    FSurface.SwapBuffers();
    if (FZoomRectVisible && !FOffscreen) {
      FZoomRectFirstDrawing = true;
      DrawZoomRect();
    }
    --FGLWorkDepth;
    FSurface.DoneCurrent();
  }
  FRepaintPending = false;
  // Released before the canvas drawing and the OnPaint handler, so that neither runs while this
  // function holds the render lock.
  lock.unlock();
  DrawAtWindowsCanvas();
  if (OnPaint) OnPaint(this);
}

void C2DEditor::RenderObject(unsigned renderMode, TRenderObjectMode mode) {
  CEditorPainter* painter = FSurface.GetPainter();
  if (painter == nullptr || FCurrDrawingContainer == nullptr) return;
  const bool select = renderMode == kSelectMode;
  const double px = FDrawState.PixelSize;
  // Half of a 7 pixel square, in world units.
  const double margin = 7.0 * px * 0.5;
  if (Antialiasing) {
    painter->SetAlphaBlending();
    painter->SetBlendEnabled(true);
    painter->SetLineSmoothEnabled(true);
  }
  // Selected items held back by romSelectedOnTop, drawn after the others in their own container
  // order. With romAll the list stays empty and container order alone counts.
  std::vector<CGraphic*> later;
  CDrawingContainer& view = *FCurrDrawingContainer;
  for (int i = 0; i < view.GetGraphObjCount(); ++i) {
    CGraphic* item = view.GetGraphObj(i);
    // In a picture nothing counts as selected.
    const bool selected = FDrawState.SelectionMarks && IsSelectedItem(item);
    if ((mode == romSelectedOnly && !selected) || (mode == romUnselectedOnly && selected)) continue;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    item->GetBounds(minX, minY, maxX, maxY);
    bool visible = BoxesOverlap(minX, minY, maxX, maxY, FVisibleXmin, FVisibleYmin, FVisibleXmax, FVisibleYmax);
    if (!visible) {
      if (auto* spline = dynamic_cast<CSpline*>(item)) {
        // Its inner control points stay visible with their handles.
        for (int k = 1; k <= 2 && !visible; ++k) {
          const double cx = spline->GetControlCoord(k, 0), cy = spline->GetControlCoord(k, 1);
          visible = BoxesOverlap(cx - margin, cy - margin, cx + margin, cy + margin, FVisibleXmin, FVisibleYmin,
                                 FVisibleXmax, FVisibleYmax);
        }
      }
    }
    if (!visible) continue;
    if (mode == romSelectedOnTop && selected) {
      later.push_back(item);
      continue;
    }
    // In select mode the item's ident becomes the name reported for a hit, so it must be loaded
    // before the item draws.
    if (select) painter->LoadName(static_cast<std::uint32_t>(item->GetIdent()));
    item->Draw(*painter, renderMode);
  }
  for (CGraphic* item : later) {
    if (select) painter->LoadName(static_cast<std::uint32_t>(item->GetIdent()));
    item->Draw(*painter, renderMode);
  }
  // Group fills come after all items and do not depend on mode. A fill hit in select mode is
  // reported under the ident of the group's first member.
  for (int i = 0; i < view.GetGroupObjCount(); ++i) {
    CGroup* group = view.GetGroupObj(i);
    if (group->FillAttributes.FillMode != 1 || group->GetItemsCount() == 0) continue;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    group->GetBounds(minX, minY, maxX, maxY);
    if (!BoxesOverlap(minX, minY, maxX, maxY, FVisibleXmin, FVisibleYmin, FVisibleXmax, FVisibleYmax)) continue;
    if (select) painter->LoadName(static_cast<std::uint32_t>(group->GetItem(0)->GetIdent()));
    group->DrawFill(*painter, renderMode);
  }
  if (Antialiasing) {
    painter->SetBlendEnabled(false);
    painter->SetLineSmoothEnabled(false);
  }

  // The objects being drawn, dashed; never named.
  if (select) painter->LoadName(~0u);
  painter->SetStipple(true);
  if (FDistCalcLine) FDistCalcLine->Draw(*painter, kRenderMode);
  switch (FCurrentEditorMode) {
    case edStraight:
      if (FNewStraight) FNewStraight->Draw(*painter, kRenderMode);
      break;
    case edCircle:
      if (FNewCircle) FNewCircle->Draw(*painter, kRenderMode);
      break;
    case edArc:
      if (FNewCircle) FNewCircle->Draw(*painter, kRenderMode);
      if (FNewArc) FNewArc->Draw(*painter, kRenderMode);
      break;
    case edText:
      if (FNewText != nullptr) {
        painter->SetStipple(false);
        FNewText->Draw(*painter, kRenderMode);
        if (FCaretVisible) {
          double minX = 0, minY = 0, maxX = 0, maxY = 0;
          FNewText->GetBounds(minX, minY, maxX, maxY);
          // The caret is one world unit wide and stands at the end of the text. In a mirrored view
          // world x runs leftwards on screen, so that end is the minX side.
          const double x = FMirrorX ? minX - 1.0 : maxX;
          painter->Begin(TPaintPrimitive::Quads);
          painter->Vertex(x, minY);
          painter->Vertex(x + 1.0, minY);
          painter->Vertex(x + 1.0, maxY);
          painter->Vertex(x, maxY);
          painter->End();
        }
      }
      break;
    case edSpline:
      if (FNewSpline) FNewSpline->Draw(*painter, kRenderMode);
      break;
    case edRectangle:
      if (FNewRect[0])
        for (auto& side : FNewRect)
          if (side) side->Draw(*painter, kRenderMode);
      break;
    default: break;
  }
  painter->SetStipple(false);
  if (FDrawState.SelectionMarks) BuildActRect(renderMode);
}

void C2DEditor::DrawGrid() {
  if (!FShowGrid) return;
  CEditorPainter* painter = FSurface.GetPainter();
  if (painter == nullptr) return;
  const double px = FDrawState.PixelSize;
  const double step = FGridStep;
  // Whole pixels between two grid points: step 5 at pixel size 0.125 gives 40 and small points,
  // anything from 41 up gets larger ones.
  const double pixels = std::trunc(step / px);
  // Written as a negation so that a NaN from 0 / 0 also ends here.
  if (!(pixels >= 1.0)) return;
  const std::uint8_t pointSize = pixels <= 40.0 ? 1 : 2;
  // Points must lie more than three pixels apart; a denser grid is not drawn at all.
  if (!(step / 3.0 > px)) return;
  painter->SetColour(127.0 / 255.0, 127.0 / 255.0, 127.0 / 255.0, 1.0);
  painter->SetPointSize(pointSize);
  if (FFullGrid) {
    // Starting at a multiple of the step keeps the points fixed in the world while the view is
    // panned. Truncation goes towards zero: with step 5 a left edge of 7.3 starts at 5, one of
    // -7.3 at -5, which is the first point in view.
    EmitGridPoints(*painter, std::trunc(FVisibleXmin / step) * step, FVisibleXmax, std::trunc(FVisibleYmin / step) * step,
                   FVisibleYmax, step);
    return;
  }
  // Counted in doubles, so a huge grid cannot overflow: 2000 x 1000 units at step 1 make 2001 x
  // 1001 points, above the limit.
  const double columns = (FXmax - FXmin) / step + 1.0, rows = (FYmax - FYmin) / step + 1.0;
  if (columns * rows > kMaxRecordedGridPoints) {
    // Too many points to record: the part of the bounded grid in view, drawn afresh.
    const double x0 = FXmin + std::max(0.0, std::floor((FVisibleXmin - FXmin) / step)) * step;
    const double y0 = FYmin + std::max(0.0, std::floor((FVisibleYmin - FYmin) / step)) * step;
    EmitGridPoints(*painter, x0, std::min(FXmax, FVisibleXmax), y0, std::min(FYmax, FVisibleYmax), step);
    return;
  }
  // 255 means no list chosen yet; real point sizes are 1 or 2.
  const bool changed = FGridListPointSize == 255 || step != FGridListStep || pointSize != FGridListPointSize ||
                       FBoundsChanged || FGridList == 0;
  if (!changed) {
    painter->CallList(FGridList);
    return;
  }
  FGridListStep = step;
  FGridListPointSize = pointSize;
  FBoundsChanged = false;
  // Looks for a list recorded earlier with the same step, point size and bounds, so switching back
  // to a previous grid costs no new recording.
  for (const TGridList& entry : FGridLists) {
    if (std::fabs(entry.Step - step) <= 0.0001 && entry.PointSize == pointSize && std::fabs(entry.Xmin - FXmin) <= 0.0001 &&
        std::fabs(entry.Xmax - FXmax) <= 0.0001 && std::fabs(entry.Ymin - FYmin) <= 0.0001 &&
        std::fabs(entry.Ymax - FYmax) <= 0.0001) {
      FGridList = entry.List;
      painter->CallList(FGridList);
      return;
    }
  }
  // A full cache is emptied as a whole. FGridList may name a deleted list for a moment, but both
  // paths below replace it.
  if (static_cast<int>(FGridLists.size()) >= kGridListCacheSize) {
    for (const TGridList& entry : FGridLists) painter->DeleteList(entry.List);
    FGridLists.clear();
  }
  const std::uint32_t list = painter->NewListName();
  if (list == 0) {
    // Zero marks the list as missing, so the next paint tries to record again while this one draws
    // directly.
    FGridList = 0;
    EmitGridPoints(*painter, FXmin, FXmax, FYmin, FYmax, step);
    return;
  }
  painter->BeginList(list, true);
  EmitGridPoints(*painter, FXmin, FXmax, FYmin, FYmax, step);
  painter->EndList();
  FGridLists.push_back(TGridList{list, step, pointSize, FXmin, FXmax, FYmin, FYmax});
  FGridList = list;
}

void C2DEditor::ClearGridCache() {
  // Only forgets the names; no DeleteList is called, so no painter is needed. The 0 and 255 make
  // DrawGrid choose or record a list anew.
  FGridLists.clear();
  FGridList = 0;
  FGridListPointSize = 255;
}

void C2DEditor::DrawSnapRect(double x, double y, int size) {
  CEditorPainter* painter = FSurface.GetPainter();
  if (painter == nullptr) return;
  // Size is in pixels, so the mark looks equally large at every zoom: 10 pixels at 0.125 give half
  // a side of 0.625 units. Snap kind 0 gets an additional cross.
  const double half = size * FDrawState.PixelSize / 2.0;
  painter->SetColour(0.0, 0.0, 1.0, 1.0);
  painter->Begin(TPaintPrimitive::LineLoop);
  painter->Vertex(x - half, y - half);
  painter->Vertex(x + half, y - half);
  painter->Vertex(x + half, y + half);
  painter->Vertex(x - half, y + half);
  painter->End();
  if (FSnapPointKind == 0) {
    painter->SetColour(0.0, 0.0, 0.0, 1.0);
    painter->Begin(TPaintPrimitive::Lines);
    painter->Vertex(x - half, y);
    painter->Vertex(x + half, y);
    painter->Vertex(x, y - half);
    painter->Vertex(x, y + half);
    painter->End();
  }
}

void C2DEditor::drawbp(double x, double y, int size) {
  CEditorPainter* painter = FSurface.GetPainter();
  if (painter == nullptr) return;
  // Size is in pixels here too; the square is filled with whatever colour the caller has set.
  const double half = size * FDrawState.PixelSize / 2.0;
  painter->Begin(TPaintPrimitive::Quads);
  painter->Vertex(x - half, y - half);
  painter->Vertex(x + half, y - half);
  painter->Vertex(x + half, y + half);
  painter->Vertex(x - half, y + half);
  painter->End();
}

namespace {

// Draws one string with a text object that is reused from call to call. It is attached to the view
// only for the duration of the call, and every attribute used here is set anew.
template <class Text>
void DrawOverlay(Text& text, CItemPainter* painter, CDrawingContainer* view, float x, float y, float height,
                 const AnsiString& string, TColorRef colour, double width, TTextAlignment align) {
  if (painter == nullptr) return;
  text.SetParent(view);
  struct Unbind {
    Text& text;
    // The overlay never outlives a view's binding.
    ~Unbind() { text.SetParent(nullptr); }
  } unbind{text};
  text.Height = height;
  text.SetText(string);
  text.DrawAttributes.Colour = colour;
  text.PositionY = y;
  text.PositionX = x;
  // A width of -1 means no field to align in. Height and string are set before this because the
  // text is measured: at x 10, width 100 and a text 40 wide, right alignment starts at 70 and
  // centring at 40.
  if (width != -1.0 && align != taLeftJustify) {
    const double textWidth = text.GetTextWidth();
    text.PositionX = align == taRightJustify ? x + width - textWidth : x + (width - textWidth) / 2.0;
  }
  text.Draw(*painter, kRenderMode);
}

}  // namespace

void C2DEditor::DrawTextA(float x, float y, float height, const AnsiString& text, TColorRef colour, double width,
                          TTextAlignment align) {
  DrawOverlay(*FOverlayText, FSurface.GetPainter(), FCurrDrawingContainer, x, y, height, text, colour, width, align);
}

void C2DEditor::DrawTextTTF(float x, float y, float height, const AnsiString& text, TColorRef colour, double width,
                            TTextAlignment align) {
  // The overlay's string changes from call to call: its glyphs are drawn afresh.
  FOverlayTTFText->ContentChanged = true;
  DrawOverlay(*FOverlayTTFText, FSurface.GetPainter(), FCurrDrawingContainer, x, y, height, text, colour, width, align);
}

void C2DEditor::DrawZoomRect() {
  // The drag may run in any direction, so the corners are sorted before the band is shown.
  const int left = std::min(FDownPixel.x, FCurPixel.x), right = std::max(FDownPixel.x, FCurPixel.x);
  const int top = std::min(FDownPixel.y, FCurPixel.y), bottom = std::max(FDownPixel.y, FCurPixel.y);
  FZoomRectFrom = TPixel{left, top};
  FZoomRectTo = TPixel{right, bottom};
  FZoomRectFirstDrawing = false;
  FSurface.ShowZoomBand(left, top, right, bottom);
}

void C2DEditor::retcurrentXY(int x, int y, double& wx, double& wy) {
  double z = 0.0;
  // Client y counts from the top, the projection's from the bottom. When the point cannot be
  // converted the result is (0, 0), which callers cannot tell from a real origin.
  if (!UnProjectPoint(x, GetClientHeight() - y, kPickDepth, FModelMatrix, FProjMatrix, FViewport, wx, wy, z)) {
    wx = 0.0;
    wy = 0.0;
  }
}

void C2DEditor::retcurrentWinXY(double wx, double wy, int& x, int& y) {
  double winX = 0, winY = 0, winZ = 0;
  if (!ProjectPoint(wx, wy, kPickDepth, FModelMatrix, FProjMatrix, FViewport, winX, winY, winZ)) {
    x = 0;
    y = 0;
    return;
  }
  // Adding a half before the cast rounds non-negative coordinates to the nearest pixel: 12.7
  // becomes 13. The y returned here still counts from the bottom; WorldToClientPixel turns it
  // over.
  x = static_cast<int>(winX + 0.5);
  y = static_cast<int>(winY + 0.5);
}

void C2DEditor::WorldToClientPixel(double wx, double wy, int& x, int& y) {
  retcurrentWinXY(wx, wy, x, y);
  y = GetClientHeight() - y;
}

void C2DEditor::RetWindowMinMax(double& minX, double& minY, double& maxX, double& maxY) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Taken from the current matrices at each call, unlike GetVisibleRect, which returns the stored
  // rectangle.
  retcurrentXY(0, 0, x0, y0);
  retcurrentXY(GetClientWidth(), GetClientHeight(), x1, y1);
  minX = std::min(x0, x1);
  maxX = std::max(x0, x1);
  minY = std::min(y0, y1);
  maxY = std::max(y0, y1);
}

void C2DEditor::DrawingViewChange() {
  // Does nothing off the main thread, for a hidden surface that is not offscreen, or while updates
  // are held.
  if (!IsMainThread() || (!FSurface.IsShowing() && !FOffscreen) || FUpdateCount > 0) return;
  {
    std::unique_lock<std::recursive_mutex> lock(FRenderLock, std::try_to_lock);
    // The matrices are the editor's own: nothing of the drawing context is needed for them.
    if (lock.owns_lock()) {
      const int depth = FGLWorkDepth;
      // Depth 0 keeps PrepareModelMatrix away from the painter; the old depth is put back because
      // this may run inside open drawing work.
      FGLWorkDepth = 0;
      PrepareModelMatrix(false, 0, 0, 0, 0);
      FGLWorkDepth = depth;
    }
  }
  // Called outside the lock's scope, and also when the lock was busy; the matrices are then those
  // of the last preparation.
  if (FOnDrawingViewChanged) FOnDrawingViewChanged(this);
}

// Counts by a picking pass over the whole window with every object drawn in select mode. The
// result is -1 when the lock, the container or the drawing work is not to be had, so callers must
// keep that apart from 0.
int C2DEditor::GetCountVisibleObjectOnTheWindow(bool withoutEditorMarks) {
  std::unique_lock<std::recursive_mutex> lock(FRenderLock, std::try_to_lock);
  if (!lock.owns_lock() || FCurrDrawingContainer == nullptr) return -1;
  CItemPainter* work = BeginGLWork();
  if (work == nullptr) return -1;
  CEditorPainter* painter = FSurface.GetPainter();
  std::vector<std::uint32_t> names;
  // Four words per hit: the name count, two depths and the name.
  painter->BeginPicking((static_cast<std::size_t>(FCurrDrawingContainer->GetGraphObjCount()) + 100) * 4);
  PrepareModelMatrix(false, 0, 0, 0, 0);
  RenderObject(kSelectMode, romAll);
  int hits = painter->EndPicking(names);
  EndGLWork();
  // A negative result from the painter is reported as nothing visible.
  if (hits < 0) return 0;
  // Names above 999899 are taken off as editor marks: hits named 12 and 999900 leave a count of 1.
  if (withoutEditorMarks)
    for (std::uint32_t name : names)
      if (name > 999899 && name != ~0u) --hits;
  return hits;
}
