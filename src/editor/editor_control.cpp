// The editor control: construction, properties, the bound view and its settings, invalidation,
// loading and saving through the editor.
#include "editor/editor_control.h"

#include <cmath>
#include <stdexcept>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/outline_font.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "editor/editor_resources.h"
#include "editor/intersect_cache.h"
#include "foundation/adv_thread.h"
#include "foundation/cursor_stack.h"
#include "foundation/exceptions.h"

namespace {

// The classic system colours by index (COLORREF, red in the low byte), for designs that stored
// a system colour; the program installs the toolkit's palette instead.
std::int32_t FixedSystemColour(int index) {
  switch (index) {
    case 5: return 0x00FFFFFF;   // window
    case 8: return 0x00000000;   // window text
    case 15: return 0x00F0F0F0;  // button face
    case 16: return 0x00A0A0A0;  // button shadow
    case 13: return 0x00D77800;  // highlight
    case 14: return 0x00FFFFFF;  // highlight text
    case 6: return 0x00646464;   // window frame
    case 1: return 0x00000000;   // desktop
    default: return 0x00000000;
  }
}

std::function<std::int32_t(int)>& SystemColourResolver() {
  static std::function<std::int32_t(int)> resolver;
  return resolver;
}

}  // namespace

std::int32_t ResolveColourToRGB(std::int32_t colour) {
  if (colour < 0) {
    const int index = colour & 0xFF;
    const auto& resolver = SystemColourResolver();
    return (resolver ? resolver(index) : FixedSystemColour(index)) & 0x00FFFFFF;
  }
  return colour & 0x00FFFFFF;
}

void SetSystemColourResolver(std::function<std::int32_t(int index)> resolver) {
  SystemColourResolver() = std::move(resolver);
}

// ---------------------------------------------------------------- construction

C2DEditor::C2DEditor(CEditorSurface& surface) : FSurface(surface) {
  InitEditorResources();
  FIntersectCache = std::make_unique<TIntersectPointCache>();
  FNewTextFont = &RomanStrokeFont;
  auto timer = [this](std::uint32_t interval, std::function<void()> handler) {
    std::unique_ptr<TViewTimer> t = CreateViewTimer();
    t->SetEnabled(false);
    t->SetInterval(interval);
    t->OnTimer = std::move(handler);
    return t;
  };
  FLaterInvalidateTimer = timer(100, [this] {
    FLaterInvalidateTimer->SetEnabled(false);
    Invalidate();
  });
  FSelectionModifiedTimer = timer(50, [this] {
    FSelectionModifiedTimer->SetEnabled(false);
    if (OnSelectionModification) OnSelectionModification(this, true);
  });
  FScrollTimer = timer(100, [this] { ScrollTimerEvent(); });
  FTmpPanTimer = timer(300, [this] { TmpPanTimerTimerEvent(); });
  FCursorTimer = timer(300, [this] {
    if (FCurrentEditorMode == edText && FNewText != nullptr) {
      FCaretVisible = !FCaretVisible;
      InvalidateSelectionBounds();
    } else {
      FCursorTimer->SetEnabled(false);
    }
  });
  FPauseRepaintTimer = timer(75, [this] {
    FPauseRepaintTimer->SetEnabled(false);
    FPaintPaused = false;
    FSurface.PaintNow();
  });
  FRetryPaintTimer = timer(20, [this] {
    FRetryPaintTimer->SetEnabled(false);
    Invalidate();
  });
  FChangeTypeRectTimer = timer(100, [this] { ChangeTypeRectTimerEvent(); });

  // A design of its own, six views, the first one shown.
  FOwnDesign = std::make_unique<CMachineCollectionDrawingContainer>();
  for (int i = 0; i < 6; ++i) FOwnDesign->AddContainer();
  SetNewDrawingContainer(FOwnDesign->GetContainer(0));

  // The overlay texts belong to no view; each draw binds them to the view it draws in.
  FOverlayText = std::make_unique<CText>(nullptr, nullptr, -1);
  FOverlayTTFText = std::make_unique<COutLineTTFText>(nullptr, GetDefaultTTFontName(), -1);

  FPixelsPerMM = FSurface.GetPixelsPerInch() * 0.039370078740157482516;
  FCurrentEditorMode = edSelect;
  SetCurrentEditorMode(edSelect);
  FZoomHistoryCount = 0;
  FCurrMouseMoveCommand = mmNone;
  FBckColor = kDefaultBackground;
  FGridStep = 10.0;
  InitOrthos();
}

C2DEditor::~C2DEditor() {
  // The worker writes into the editor's cache: it ends first.
  StopIntersectPointRebuild();
  // A drawing under way gives back the screen cursor it took.
  if (FDrawCursorPushed && CursorsManager().Depth() > 0) PopCursor();
  FLaterInvalidateTimer.reset();
  FSelectionModifiedTimer.reset();
  FScrollTimer.reset();
  FTmpPanTimer.reset();
  FCursorTimer.reset();
  FPauseRepaintTimer.reset();
  FRetryPaintTimer.reset();
  FChangeTypeRectTimer.reset();
  // The editor's own objects in the drawing system: the grid lists and the overlay's glyphs.
  if (CItemPainter* painter = BeginGLWork()) {
    for (const TGridList& entry : FGridLists) painter->DeleteList(entry.List);
    if (FOverlayTTFText) FOverlayTTFText->ReleaseGLResources(painter);
    EndGLWork();
  }
  FGridLists.clear();
  FOverlayTTFText.reset();
  FOverlayText.reset();
  FNewStraight.reset();
  for (auto& side : FNewRect) side.reset();
  FNewCircle.reset();
  FNewArc.reset();
  FNewSpline.reset();
  FDistCalcLine.reset();
  // A view of another design only forgets the editor: that design has its own owner.
  if (FCurrDrawingContainer != nullptr && FCurrDrawingContainer->FParent != FOwnDesign.get()) {
    FCurrDrawingContainer->OnChange = nullptr;
    FCurrDrawingContainer->SetEditor(nullptr);
    FCurrDrawingContainer = nullptr;
  }
  FOwnDesign.reset();
}

// ---------------------------------------------------------------- properties

void C2DEditor::SetShowGrid(bool value) {
  if (value == FShowGrid) return;
  FShowGrid = value;
  Invalidate();
}

void C2DEditor::SetGridStep(double value) {
  if (!(value > 0.0) || value == FGridStep || !std::isfinite(value)) return;
  FGridStep = value;
  Invalidate();
}

void C2DEditor::SetFullGrid(bool value) {
  if (value == FFullGrid) return;
  FFullGrid = value;
  Invalidate();
}

void C2DEditor::SetXmin(double value) {
  if (value == FXmin) return;
  if (!(value < FXmax)) throw Exception("Xmin >= Xmax");
  FXmin = value;
  FBoundsChanged = true;
  Invalidate();
}

void C2DEditor::SetXmax(double value) {
  if (value == FXmax) return;
  if (!(value > FXmin)) throw Exception("Xmin >= Xmax");
  FXmax = value;
  FBoundsChanged = true;
  Invalidate();
}

void C2DEditor::SetYmin(double value) {
  if (value == FYmin) return;
  if (!(value < FYmax)) throw Exception("Ymin >= Ymax");
  FYmin = value;
  FBoundsChanged = true;
  Invalidate();
}

void C2DEditor::SetYmax(double value) {
  if (value == FYmax) return;
  if (!(value > FYmin)) throw Exception("Ymin >= Ymax");
  FYmax = value;
  FBoundsChanged = true;
  Invalidate();
}

void C2DEditor::SetzRotation(double value) {
  if (value == FzRotation || !std::isfinite(value)) return;
  FzRotation = value;
  Invalidate();
  DrawingViewChange();
}

void C2DEditor::SetDeltaX(double value) {
  if (value == FDeltaX || !std::isfinite(value)) return;
  FDeltaX = value;
  Invalidate();
  DrawingViewChange();
}

void C2DEditor::SetDeltaY(double value) {
  if (value == FDeltaY || !std::isfinite(value)) return;
  FDeltaY = value;
  Invalidate();
  DrawingViewChange();
}

void C2DEditor::SetHighlightColour(TColorRef value) {
  if (value == FDrawState.HighlightColour) return;
  FDrawState.HighlightColour = value;
  Invalidate();
}

void C2DEditor::SetBckColor(std::int32_t value) {
  if (value == FBckColor) return;
  // The value with every bit set is the default white, not a system colour.
  FBckColor = value == kDefaultBackground ? value : ResolveColourToRGB(value);
  Invalidate();
}

void C2DEditor::SetSnapRectWidth(int value) {
  if (value < 1 || value > 200) throw Exception(kPixelRangeMessage);
  FSnapRectWidth = value;
}

void C2DEditor::SetMaxKeyPointSelectDist(int value) {
  if (value < 1 || value > 200) throw Exception(kPixelRangeMessage);
  FMaxKeyPointSelectDist = value;
}

void C2DEditor::SetEnableMovingNode(bool value) {
  if (value == FDrawState.NodeEditing) return;
  FDrawState.NodeEditing = value;
  Invalidate();
}

void C2DEditor::SetXNudgeStep(double value) {
  if (value > 0.0 && std::isfinite(value)) FXNudgeStep = value;
}

void C2DEditor::SetYNudgeStep(double value) {
  if (value > 0.0 && std::isfinite(value)) FYNudgeStep = value;
}

void C2DEditor::SetDefaultLineWidth(float value) {
  if (std::fabs(value - FDefaultLineWidth) <= 0.0001f) return;
  FDefaultLineWidth = value;
  Invalidate();
}

void C2DEditor::SetMirrorX(bool value) {
  if (value == FMirrorX) return;
  FMirrorX = value;
  Invalidate();
  DrawingViewChange();
}

bool C2DEditor::GetReadOnly() {
  if (FReadOnly && OnReadOnlyNotifyEvent) OnReadOnlyNotifyEvent(this);
  return FReadOnly;
}

void C2DEditor::SetReadOnly(bool value) {
  if (CCollectionDrawingContainer* design = GetDesign()) design->Locked = value;
  FReadOnly = value;
  if (OnSetReadOnlyNotifyEvent) OnSetReadOnlyNotifyEvent(this);
}

// ---------------------------------------------------------------- view binding

CCollectionDrawingContainer* C2DEditor::GetDesign() const {
  return FCurrDrawingContainer != nullptr ? FCurrDrawingContainer->FParent : nullptr;
}

void C2DEditor::StoreViewIn(CDrawingContainer* view) {
  view->Xmin = FXmin;
  view->Xmax = FXmax;
  view->Ymin = FYmin;
  view->Ymax = FYmax;
  view->BckColor = FBckColor;
  view->Zoom = FZoom;
  view->zRotation = FzRotation;
  view->DeltaX = FDeltaX;
  view->DeltaY = FDeltaY;
}

void C2DEditor::LoadViewFrom(CDrawingContainer* view) {
  // A damaged view record may hold an empty or inverted window: the editor keeps a usable one.
  if (view->Xmin < view->Xmax) {
    FXmin = view->Xmin;
    FXmax = view->Xmax;
  }
  if (view->Ymin < view->Ymax) {
    FYmin = view->Ymin;
    FYmax = view->Ymax;
  }
  FBckColor = view->BckColor;
  FZoom = std::isfinite(view->Zoom) && view->Zoom > 0.0 ? view->Zoom : kZoomNotFitted;
  FzRotation = std::isfinite(view->zRotation) ? view->zRotation : 0.0;
  FDeltaX = std::isfinite(view->DeltaX) ? view->DeltaX : kZoomNotFitted;
  FDeltaY = std::isfinite(view->DeltaY) ? view->DeltaY : kZoomNotFitted;
  FBoundsChanged = true;
}

void C2DEditor::UpdateContainerTmpVar() {
  // Copies of views made on worker threads do not take the editor's state.
  if (FCurrDrawingContainer == nullptr || !IsMainThread()) return;
  StoreViewIn(FCurrDrawingContainer);
  if (CCollectionDrawingContainer* design = GetDesign()) design->Locked = FReadOnly;
}

void C2DEditor::UpdateEditorTmpVar() {
  if (FCurrDrawingContainer == nullptr) return;
  LoadViewFrom(FCurrDrawingContainer);
  if (CCollectionDrawingContainer* design = GetDesign()) SetReadOnly(design->Locked);
  Invalidate();
  DrawingViewChange();
}

void C2DEditor::BindView(CDrawingContainer* view) {
  view->OnChange = [this](CDrawingContainer*) {
    if (OnChangeUndoRedoListEvent) OnChangeUndoRedoListEvent(this);
  };
  view->SetEditor(this);
  FCurrDrawingContainer = view;
  FSelectionGroup = view->ftmpGroup.get();
}

bool C2DEditor::SetNewDrawingContainer(CDrawingContainer* view) {
  if (view == nullptr || view == FCurrDrawingContainer) return false;
  if (view->GetEditor() != nullptr && view->GetEditor() != this) return false;
  // What is being drawn belongs to the view it was started in.
  CancelDrawObject();
  FFirstPaintFitCheck = SetAutoZoomOnFirstRender;
  if (FCurrDrawingContainer != nullptr) {
    UpdateContainerTmpVar();
    FCurrDrawingContainer->OnChange = nullptr;
    FCurrDrawingContainer->SetEditor(nullptr);
  }
  BindView(view);
  LoadViewFrom(view);
  DrawingViewChange();
  Invalidate();
  if (CCollectionDrawingContainer* design = GetDesign()) SetReadOnly(design->Locked);
  return true;
}

void C2DEditor::ViewDestroyed(CDrawingContainer* view) {
  if (view != FCurrDrawingContainer) return;
  // What is being drawn was made by the view's factory and goes with it.
  CancelDrawObject();
  FCurrDrawingContainer = nullptr;
  FSelectionGroup = nullptr;
  FNewText = nullptr;
  FSnapPrimitive = nullptr;
  FNodePrim = FNodeNeighbour = nullptr;
  FIntersectCacheView = nullptr;
}

// ---------------------------------------------------------------- loading and saving

bool C2DEditor::LoadDrawing(const AnsiString& fileName, bool showErrors) {
  CCollectionDrawingContainer* design = GetDesign();
  if (design == nullptr) design = FOwnDesign.get();
  bool loaded = false;
  try {
    loaded = design->LoadFromFile(fileName, showErrors);
  } catch (const std::exception&) {
    loaded = false;  // the design reports its own errors; a failed load changes nothing here
  }
  if (!loaded) return false;
  // The old view is gone, or a free-standing one: it is dropped without its settings.
  if (FCurrDrawingContainer != nullptr) {
    FCurrDrawingContainer->OnChange = nullptr;
    FCurrDrawingContainer->SetEditor(nullptr);
    FCurrDrawingContainer = nullptr;
    FSelectionGroup = nullptr;
  }
  if (design->GetCount() == 0) design->AddContainer();
  SetNewDrawingContainer(design->GetContainer(0));
  // The crossings of the loaded drawing are gathered afresh.
  FIntersectCacheStale = true;
  FIntersectCacheState = 0;
  if (OnDrawingChange) OnDrawingChange(this);
  DrawingLoad();
  Invalidate();
  return true;
}

bool C2DEditor::LoadFromStream(TStream* stream) {
  CCollectionDrawingContainer* design = GetDesign();
  if (design == nullptr) design = FOwnDesign.get();
  bool loaded = false;
  try {
    loaded = design->LoadFromStream(stream) == 0;
  } catch (const std::exception&) {
    loaded = false;  // the design reads the section whole or not at all
  }
  // A failed read left the design as it was: the view shown stays, nothing is announced.
  if (!loaded) return false;
  if (FCurrDrawingContainer != nullptr) {
    FCurrDrawingContainer->OnChange = nullptr;
    FCurrDrawingContainer->SetEditor(nullptr);
    FCurrDrawingContainer = nullptr;
    FSelectionGroup = nullptr;
  }
  if (design->GetCount() == 0) design->AddContainer();
  SetNewDrawingContainer(design->GetContainer(0));
  // The crossings of the loaded drawing are gathered afresh.
  FIntersectCacheStale = true;
  FIntersectCacheState = 0;
  if (OnDrawingChange) OnDrawingChange(this);
  DrawingLoad();
  Invalidate();
  return true;
}

bool C2DEditor::SaveDrawing(const AnsiString& fileName) {
  UpdateContainerTmpVar();
  CCollectionDrawingContainer* design = GetDesign();
  return design != nullptr && design->SaveToFile(fileName);
}

void C2DEditor::DrawingLoad() {
  ++FDrawingStamp;
  if (OnLoadDrawing) OnLoadDrawing(this);
}

// ---------------------------------------------------------------- invalidation

void C2DEditor::Invalidate() {
  if (FUpdateCount > 0) return;
  ForcedInvalidate();
}

void C2DEditor::ForcedInvalidate() {
  // While a frame-only drag moves, only its outline follows; the picture waits for its end.
  const bool frameOnlyDrag = DraggingType == dtShowOnlyFrame && FFrameDragBegun && FDragStarted;
  if (!frameOnlyDrag) {
    FRepaintPending = true;
    FZoomRectFirstDrawing = true;
    FSurface.RequestPaint();
  }
  if (DraggingType == dtShowOnlyFrame) ShowFrameAroundSelection();
}

void C2DEditor::LaterInvalidate(int milliseconds) {
  FLaterInvalidateTimer->SetEnabled(false);
  FLaterInvalidateTimer->SetInterval(static_cast<std::uint32_t>(std::max(milliseconds, 0)));
  FLaterInvalidateTimer->SetEnabled(true);
}

void C2DEditor::EndUpdate() {
  --FUpdateCount;
  if (FUpdateCount <= 0) {
    FUpdateCount = 0;
    Invalidate();
    DrawingViewChange();
  }
}

void C2DEditor::SelectionModifiedLater() {
  FSelectionModifiedTimer->SetEnabled(false);
  FSelectionModifiedTimer->SetEnabled(true);
}

// ---------------------------------------------------------------- the surface's events

void C2DEditor::Resize() { DrawingViewChange(); }

void C2DEditor::FocusIn() {
  FScrollTimer->SetEnabled(false);
  if (OnSetFocus) OnSetFocus(this);
}

void C2DEditor::FocusOut() {
  // The release of a button still down would never come: it is delivered here, where the
  // pointer was last seen.
  if (FButtonPhase == 0) {
    TShiftState shift = FMoveShift;
    shift &= static_cast<TShiftState>(~(ssLeft | ssRight | ssMiddle));
    MouseUp(FDownButton, shift, FCurPixel.x, FCurPixel.y);
  }
  FScrollTimer->SetEnabled(false);
  if (IsInDrawMode()) CancelDrawObject();
  if (OnKillFocus) OnKillFocus(this);
}

void C2DEditor::GetTextMirroring(bool& horizontal, bool& vertical) {
  horizontal = FMirrorX;
  vertical = FMirrorY;
}

CGraphic* C2DEditor::FindJoinedPrimitive(CGraphic* skip, double x, double y, T2DPoint& farEnd, bool skipGrouped) {
  if (FCurrDrawingContainer == nullptr) return nullptr;
  auto near = [x, y](const T2DPoint& p) { return std::fabs(p.x - x) <= 0.0001 && std::fabs(p.y - y) <= 0.0001; };
  for (int i = 0; i < FCurrDrawingContainer->GetGraphObjCount(); ++i) {
    CGraphic* item = FCurrDrawingContainer->GetGraphObj(i);
    if (item == skip || !item->IsLine()) continue;
    if (skipGrouped && item->InGroup) continue;
    T2DPoint first, second;
    if (!CGraphic::GetDefinedEndPoint(item, spFIRSTPOINT, first) || !CGraphic::GetDefinedEndPoint(item, spSECONDPOINT, second))
      continue;
    if (near(first)) {
      farEnd = second;
      return item;
    }
    if (near(second)) {
      farEnd = first;
      return item;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- mode and drags

void C2DEditor::CancelDrawObject() {
  if (FNewSpline) {
    FNewSpline.reset();
    if (OnSelectionModification) OnSelectionModification(this, false);
  }
  for (auto& side : FNewRect) side.reset();
  if (FNewStraight) {
    FNewStraight.reset();
    if (OnSelectionModification) OnSelectionModification(this, false);
  }
  FNewCircle.reset();
  FNewArc.reset();
}

bool C2DEditor::PresentDrawingObject() const {
  return FNewStraight || FNewRect[0] || FNewCircle || FNewArc || FNewSpline;
}

// ---------------------------------------------------------------- CViewEditor

void C2DEditor::ReleaseGLObjects() {
  CItemPainter* painter = BeginGLWork();
  // Without a current context the names are only forgotten: they died with their context.
  for (const TGridList& entry : FGridLists)
    if (painter != nullptr) painter->DeleteList(entry.List);
  ClearGridCache();
  if (FOverlayTTFText) FOverlayTTFText->ReleaseGLResources(painter);
  if (FCurrDrawingContainer != nullptr) {
    for (int i = 0; i < FCurrDrawingContainer->GetGraphObjCount(); ++i)
      FCurrDrawingContainer->GetGraphObj(i)->ReleaseGLResources(painter);
    for (int i = 0; i < FCurrDrawingContainer->GetGroupObjCount(); ++i)
      FCurrDrawingContainer->GetGroupObj(i)->ReleaseGLResources(painter);
  }
  if (painter != nullptr) EndGLWork();
}

CItemPainter* C2DEditor::BeginGLWork() {
  if (!FSurface.MakeCurrent()) return nullptr;
  ++FGLWorkDepth;
  return FSurface.GetPainter();
}

void C2DEditor::EndGLWork() {
  if (FGLWorkDepth > 0) --FGLWorkDepth;
  FSurface.DoneCurrent();
}
