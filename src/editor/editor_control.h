// The 2D editor control: one view of a design shown through the graphics library, with its
// view transform, zoom and pan, grid, painting, off-screen rendering and the binding of a view
// container; picking and selecting, the mouse and key commands and the editing commands. The
// window it draws into is a seam (CEditorSurface): the OpenGL panel in editor/ui in the
// program, a plain surface in tests. Everything here runs on the main thread.
//
// Coordinates are world units (millimetres of the design, y up) unless called pixels; pixels
// are window client coordinates (y down) unless said otherwise.
#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "drawing/item_painter.h"
#include "drawing/view_editor.h"
#include "drawing/view_timer.h"
#include "editor/editor_surface.h"
#include "editor/editor_types.h"
#include "editor/view_matrix.h"
#include "foundation/lists.h"
#include "foundation/text_alignment.h"
#include "foundation/types.h"

class CCollectionDrawingContainer;
class CDrawingContainer;
class CDrawingPrim;
class CGraphic;
class CGroup;
class CStraight;
class CCircle;
class CArc;
class CSpline;
class CAbstractText;
class CNumericPanel;
class CText;
class COutLineTTFText;
class TStream;
struct StrokeFontRec;
struct TSaveSelectObjects;
struct TIntersectPointCache;
class TIntersectPointRebuildThread;

// The zoom marking a view that was never fitted; exempt from the limits and the history.
inline constexpr double kZoomNotFitted = 1000000.0;
inline constexpr double kMaxZoom = 10000.0;
inline constexpr double kMinZoom = 0.0001;
inline constexpr int kZoomHistorySize = 199;
inline constexpr int kGridListCacheSize = 30;
inline constexpr const char* kMaxZoomMessage = "Maximum magnification achieved.";
inline constexpr const char* kMinZoomMessage = "Minimum magnification achieved.";
inline constexpr const char* kPixelRangeMessage = "Value must be from 1 to 200.";
// The value of BckColor with every bit set, which paints white.
inline constexpr std::int32_t kDefaultBackground = -1;

class C2DEditor : public CViewEditor {
public:
  using TNotify = std::function<void(C2DEditor* sender)>;
  using TSelectionModified = std::function<void(C2DEditor* sender, bool primitivesWereConverted)>;
  using TFlagNotify = std::function<void(C2DEditor* sender, bool& value)>;
  using TObjectNotify = std::function<void(C2DEditor* sender, CDrawingPrim* currentObject)>;
  using TMouseNotify = std::function<void(C2DEditor* sender, TMouseButton button, TShiftState shift, int x, int y)>;
  using TMouseMoveNotify = std::function<void(C2DEditor* sender, TShiftState shift, int x, int y)>;
  using TPointerNotify = std::function<void(C2DEditor* sender, int x, int y)>;
  using TKeyNotify = std::function<void(C2DEditor* sender, std::uint16_t& key, TShiftState shift)>;
  using TKeyPressNotify = std::function<void(C2DEditor* sender, char& key)>;
  using TAngleNotify = std::function<void(C2DEditor* sender, double relAngle)>;
  using TScaleNotify = std::function<void(C2DEditor* sender, double scaleKoef, TScaleDirectionEnum direction)>;
  using TScaleBeginNotify = std::function<void(C2DEditor* sender, TScaleDirectionEnum direction)>;
  using TPermission = std::function<bool(C2DEditor* sender)>;

  // The editor binds the first view of a design collection of its own.
  explicit C2DEditor(CEditorSurface& surface);
  ~C2DEditor() override;
  C2DEditor(const C2DEditor&) = delete;
  C2DEditor& operator=(const C2DEditor&) = delete;

  // ---------------------------------------------------------------- properties
  bool GetShowGrid() const { return FShowGrid; }
  void SetShowGrid(bool value);
  double GetGridStep() const { return FGridStep; }
  // Only a positive value different from the current one is taken.
  void SetGridStep(double value);
  bool GetFullGrid() const { return FFullGrid; }
  void SetFullGrid(bool value);
  // The drawing window; a value that would make it empty or inverted throws "Xmin >= Xmax" or
  // "Ymin >= Ymax" and keeps the old one.
  double GetXmin() const { return FXmin; }
  double GetXmax() const { return FXmax; }
  double GetYmin() const { return FYmin; }
  double GetYmax() const { return FYmax; }
  void SetXmin(double value);
  void SetXmax(double value);
  void SetYmin(double value);
  void SetYmax(double value);
  // Screen millimetres per world unit; 1 shows the drawing at true size.
  double GetZoom() const { return FZoom; }
  void SetZoom(double value) { SetFZoom(value); }
  // Rotation of the view about the world origin (radians) and the pan (world units).
  double GetzRotation() const { return FzRotation; }
  void SetzRotation(double value);
  double GetDeltaX() const { return FDeltaX; }
  double GetDeltaY() const { return FDeltaY; }
  void SetDeltaX(double value);
  void SetDeltaY(double value);
  bool GetHighlightSelection() const { return FDrawState.HighlightSelection; }
  void SetHighlightSelection(bool value) { FDrawState.HighlightSelection = value; }
  TColorRef GetHighlightColour() const { return FDrawState.HighlightColour; }
  void SetHighlightColour(TColorRef value);
  std::int32_t GetBckColor() const { return FBckColor; }
  // A different value is stored as its RGB (a system colour becomes its present RGB).
  void SetBckColor(std::int32_t value);
  int GetSnapRectWidth() const { return FSnapRectWidth; }
  // Values outside 1..200 throw "Value must be from 1 to 200." and keep the old one.
  void SetSnapRectWidth(int value);
  int GetMaxKeyPointSelectDist() const { return FMaxKeyPointSelectDist; }
  void SetMaxKeyPointSelectDist(int value);
  bool GetEnableMovingNode() const { return FDrawState.NodeEditing; }
  void SetEnableMovingNode(bool value);
  TAngularMetricType CurrAngularMetric = muGr;
  TLinearMetricType CurrLinearMetric = muMM;
  TDraggingType DraggingType = dtShowContents;
  bool EnableNudgeMove = false;
  double GetXNudgeStep() const { return FXNudgeStep; }
  double GetYNudgeStep() const { return FYNudgeStep; }
  void SetXNudgeStep(double value);
  void SetYNudgeStep(double value);
  MouseMoveCommandEnum GetCurrMouseMoveCommand() const { return FCurrMouseMoveCommand; }
  unsigned ShortMoveResizeTime = 100;
  bool AutoCancelDrawingLine = false;
  bool GetIgnoreMouseCommand() const { return FIgnoreMouseCommand; }
  void SetIgnoreMouseCommand(bool value) { FIgnoreMouseCommand = value; }
  // A view bound while this is set is fitted on its first paint when nothing of it is visible.
  bool SetAutoZoomOnFirstRender = false;
  bool CheckMinMaxZoom = true;
  bool AutoPanEnabled = false;
  // The design's lock, kept in the design collection. Reading it raises OnReadOnlyNotifyEvent
  // while the design is locked; setting it raises OnSetReadOnlyNotifyEvent.
  bool GetReadOnly();
  void SetReadOnly(bool value);
  bool GetReadOnlySilent() const { return FReadOnly; }
  bool DrawLineForDistCalc = false;
  // The line width of primitives; a change by more than 0.0001 repaints.
  void SetDefaultLineWidth(float value);
  float GetDefaultLineWidth() const { return FDefaultLineWidth; }
  // Primitives drawn with blending and smoothed lines.
  bool Antialiasing = false;
  // The views seen from the other side show x negated.
  bool GetMirrorX() const { return FMirrorX; }
  void SetMirrorX(bool value);
  // The angle step of snapped rotations (radians).
  double RotationStep = 0.2617993877991494;
  // The wide styled circles drawn as filled rings, and inner handles while node editing.
  TItemDrawState& DrawState() { return FDrawState; }

  // ---------------------------------------------------------------- events
  TNotify OnDrawingChange;
  TNotify OnLoadDrawing;
  TNotify OnPaint;
  TNotify OnBeforeOpenGLRenderScene;
  // The panel's own drawing hook, after the items and marks and before the frame is shown.
  TNotify OnOpenGLRenderScene;
  TSelectionModified OnSelectionModification;
  TNotify OnKillFocus;
  TNotify OnSetFocus;
  TNotify OnChangeUndoRedoListEvent;
  TNotify OnReadOnlyNotifyEvent;
  TNotify OnSetReadOnlyNotifyEvent;
  TNotify OnEditorModeChanged;
  // Unpublished, chained by the rulers: the view transform may have changed.
  TNotify FOnDrawingViewChanged;
  // Unpublished, chained by the rulers: first thing in every mouse move, with the pixel.
  TPointerNotify FOnEditorMouseMove;

  TObjectNotify OnObjectCreate;
  TNotify OnObjectCancel;
  // The single selected primitive, or null for several items or none.
  TObjectNotify OnObjectSelect;
  TObjectNotify OnObjectDblClick;
  TObjectNotify OnObjectDeleting;
  TNotify AfterDelete;
  TAngleNotify OnRotateGroup;
  TScaleNotify OnScaleGroup;
  TScaleBeginNotify OnScaleBegin;
  TSelectionModified OnScaleEnd;
  TNotify OnNeedConverObjectProc;
  TSelectionModified OnUndoRedoProc;
  TNotify OnCopyToClipboardEvent;
  TNotify OnPasteFromClipboardEvent;
  TNotify OnPartGroupSelect;
  TFlagNotify OnBeforeCreatePersistentGroup;
  TFlagNotify OnShortMoveTimeEvent;
  TFlagNotify OnShortResizeTimeEvent;
  // Asked before a copy or cut; false refuses it.
  TPermission OnPermitCopyToClipboard;
  // The host's own mouse and key handlers; they run before the editor's commands. A key
  // handler that sets the key to 0 leaves nothing for the editor.
  TMouseNotify OnMouseDown;
  TMouseMoveNotify OnMouseMove;
  TMouseNotify OnMouseUp;
  TNotify OnDblClick;
  TKeyNotify OnKeyDown;
  TKeyNotify OnKeyUp;
  TKeyPressNotify OnKeyPress;

  // ---------------------------------------------------------------- view binding
  CDrawingContainer* GetCurrDrawingContainer() const { return FCurrDrawingContainer; }
  CGroup* GetSelectionGroup() const { return FSelectionGroup; }
  // The design of the bound view; null for a free-standing view.
  CCollectionDrawingContainer* GetDesign() const;
  // Binds another view: false for the view already bound and for a view another editor shows.
  // The old view keeps this editor's zoom, pan, rotation, window and colour; the new view's are
  // loaded.
  bool SetNewDrawingContainer(CDrawingContainer* view);
  // The view's settings into the view (and the lock into its design), and back.
  void UpdateContainerTmpVar() override;
  void UpdateEditorTmpVar();
  // The editor's own design, created with it; a design bound from elsewhere stays its owner's.
  CCollectionDrawingContainer* GetOwnDesign() const { return FOwnDesign.get(); }

  // ---------------------------------------------------------------- loading and saving
  // Loads a design file into the bound view's design and shows its Top view; false (and the
  // editor as it was) when the file cannot be read.
  bool LoadDrawing(const AnsiString& fileName, bool showErrors);
  // Reads a design's drawing section and shows its Top view; a section that cannot be read
  // leaves the design and the view shown as they were (false).
  bool LoadFromStream(TStream* stream);
  bool SaveDrawing(const AnsiString& fileName);
  void DrawingLoad();
  // Changes whenever a drawing is loaded: a viewer of the design (the 3D preview) tells a new
  // drawing from edits of the old one.
  std::int32_t GetDrawingStamp() const { return FDrawingStamp; }

  // ---------------------------------------------------------------- invalidation
  void Invalidate() override;
  void ForcedInvalidate();
  // Repaints once, the given time after the last such request.
  void LaterInvalidate(int milliseconds);
  void BeginUpdate() override { ++FUpdateCount; }
  void EndUpdate() override;
  int GetUpdateCount() const { return FUpdateCount; }
  virtual void InvalidateSelectionBounds() { Invalidate(); }
  virtual void InvalidateSinglePrimitive(CGraphic*) { Invalidate(); }
  bool IsRepaintPending() const { return FRepaintPending; }
  // A pan is moving the picture: the view is drawn again once the pointer rests.
  bool IsPaintPaused() const { return FPaintPaused; }
  // The picture on screen must stay as it is: a pan moves it, or a frame-only drag draws its
  // outline over it. The window shows its last picture meanwhile, whatever asks it to paint.
  bool IsPictureFrozen() const {
    return FPaintPaused || (DraggingType == dtShowOnlyFrame && FFrameDragBegun && FDragStarted);
  }

  // ---------------------------------------------------------------- the surface's events
  void Resize();
  void FocusIn();
  // A button still down gets its release first (at the last pointer position); an object being
  // drawn is cancelled.
  void FocusOut();
  // The first primitive in list order, not skip (nor grouped with skipGrouped), with an end
  // point within 0.0001 of (x, y) in both coordinates; farEnd receives its other end.
  CGraphic* FindJoinedPrimitive(CGraphic* skip, double x, double y, T2DPoint& farEnd, bool skipGrouped);

  // ---------------------------------------------------------------- view transform (view_rendering.cpp)
  void InitOrthos();
  virtual void PrepareModelMatrix(bool picking, int x, int y, int w, int h);
  // One paint: the grid, the items, the objects being drawn, the snap mark.
  void Paint();
  virtual void RenderObject(unsigned renderMode, TRenderObjectMode mode);
  virtual void DrawGrid();
  virtual void DrawAtWindowsCanvas() {}
  void DrawSnapRect(double x, double y, int size);
  void drawbp(double x, double y, int size);
  // Text overlays in world coordinates; callers have the drawing context current.
  void DrawTextA(float x, float y, float height, const AnsiString& text, TColorRef colour, double width,
                 TTextAlignment align);
  void DrawTextTTF(float x, float y, float height, const AnsiString& text, TColorRef colour, double width,
                   TTextAlignment align);
  void DrawZoomRect();
  // The world point under a window pixel, and the window pixel (y from the bottom) of a world point.
  void retcurrentXY(int x, int y, double& wx, double& wy);
  void retcurrentWinXY(double wx, double wy, int& x, int& y);
  // The pixel of a world point counted from the client area's top left, as mouse events and
  // painters count (the GL window counts y from the bottom).
  void WorldToClientPixel(double wx, double wy, int& x, int& y);
  void RetWindowMinMax(double& minX, double& minY, double& maxX, double& maxY);
  void DrawingViewChange();
  // The number of things drawn inside the window; -1 while the view is busy.
  int GetCountVisibleObjectOnTheWindow(bool withoutEditorMarks);

  double GetPixelSize() const { return FDrawState.PixelSize; }
  double GetPixelsPerMM() const { return FPixelsPerMM; }
  void GetVisibleRect(double& minX, double& minY, double& maxX, double& maxY) const;
  const TGLMatrix& GetModelMatrix() const { return FModelMatrix; }
  const TGLMatrix& GetProjMatrix() const { return FProjMatrix; }
  int GetClientWidth();
  int GetClientHeight();

  // ---------------------------------------------------------------- zoom (zoom.cpp)
  void SetFZoom(double value);
  void ZoomIn(double factor);
  void ZoomOut(double factor);
  bool ShowZoomRegion(double x1, double y1, double x2, double y2);
  bool ZoomToFitScreen();
  bool ZoomToSelection();
  bool ZoomToDrawingExtend();
  bool ShowMaxZoomToPoint(T2DPoint point);
  void ApplyZoom(const TZoom& zoom);
  bool ShowZoomPrevious(bool zoomOutIfNone);
  int GetZoomHistoryCount() const { return FZoomHistoryCount; }
  void ScrollTimerEvent();
  void TmpPanTimerTimerEvent();

  // ---------------------------------------------------------------- off-screen (offscreen.cpp)
  // Paints the world rectangle spanned by (x1, y1) and (x2, y2), fitted as ShowZoomRegion fits
  // it, or with x1 == DBL_MAX the whole drawing, into the current off-screen target of the
  // given size: no grid, no selection marks, no snap mark and no zoom band. The view, the
  // selection, the zoom history and a waiting limit message are as before afterwards, also
  // when painting throws.
  void PaintOffscreen(int width, int height, double x1, double y1, double x2, double y2);
  bool IsOffscreen() const { return FOffscreen; }

  // ---------------------------------------------------------------- mode and drags
  EditorModeEnum GetCurrentEditorMode() const { return FCurrentEditorMode; }
  bool IsInDrawMode() const { return IsDrawMode(FCurrentEditorMode); }
  // Deletes every object under construction (not the text being typed).
  void CancelDrawObject();
  // Whether a straight, rectangle, circle, arc or spline is being drawn.
  bool PresentDrawingObject() const;
  // The editor mode with its cursor; leaving a draw mode cancels what is being drawn. A value
  // outside the modes only raises OnEditorModeChanged.
  void SetCurrentEditorMode(EditorModeEnum mode);
  // Whether the snap search runs at a pointer move.
  bool SnapIsRequired() const;

  // ---------------------------------------------------------------- drawing (draw_modes.cpp)
  // What a click of the text mode adds: 0 a stroke-font text in the stroke font, 1 an outline
  // text in TTFFaceName (the default face when that is empty).
  std::uint8_t GetNewTextKind() const { return FNewTextKind; }
  void SetNewTextKind(std::uint8_t kind) { FNewTextKind = kind == 0 ? 0 : 1; }
  const StrokeFontRec* GetNewTextFont() const { return FNewTextFont; }
  void SetNewTextFont(const StrokeFontRec* font);
  // The straight drawn for measuring (DrawLineForDistCalc), shown until the next press; null
  // when there is none. It is no line of the view.
  const CStraight* GetDistCalcLine() const { return FDistCalcLine.get(); }

  // ---------------------------------------------------------------- snapping (snapping.cpp)
  // Which kinds of point the pointer is pulled onto (SnapBit of TSnapKind); snapping is on while
  // any kind is.
  std::uint8_t GetSnapOptions() const { return FSnapOptions; }
  void SetSnapOptions(std::uint8_t options);
  // The grid point nearest to (x, y): each coordinate rounded to a multiple of the grid step,
  // halfway going away from zero.
  void RetNearSnapPointOnGrid(double x, double y, double& gx, double& gy) const;
  // "Move Selection to Grid": a rectangle moves whole, lines have their ends rounded, groups move
  // their lower-left corner onto the grid; one undo step. Nothing on a locked design.
  void SnapObjectsToGrid();
  // The selection's lines were changed in place (moved, turned, snapped): OnSelectionModification
  // follows shortly, once for a burst of changes, so the status and the numeric panel show them.
  void SelectionModifiedLater();
  // The snap search at a window pixel: the world point the pointer is to take, both coordinates
  // DBL_MAX when nothing is near. Writes the snap mark's point and kind.
  void retnearestsnappoint(int x, int y, double& sx, double& sy);
  // Among the primitives of the group (all of the view's with null) the one whose nearest key
  // point lies nearest to (x, y); index and prim stay as they were when there is none.
  void RetNearestSnapPointAndIsObject(CGroup* group, double x, double y, int& index, CGraphic*& prim);

  // ---------------------------------------------------------------- crossings (intersect_cache.cpp)
  // Asks for the crossings of the bound view's lines to be gathered again when the drawing
  // changed (by its undo state) or the cache was marked stale; a worker does it. A running
  // rebuild is stopped and joined first. excludeSelection leaves the selected lines out.
  void ReBuildIntersectPointCache(bool excludeSelection);
  int GetFCurrentIntersectPointCacheSize();
  // A copy of the points gathered so far.
  std::vector<T2DPoint> GetIntersectPoints();
  bool IntersectPointRebuildRunning() const;
  // Waits until a running rebuild has gathered every point.
  void WaitForIntersectPointRebuild();

  // ---------------------------------------------------------------- mouse (mouse_commands.cpp)
  // Pixels are device pixels of the surface (y down).
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void MouseMove(TShiftState shift, int x, int y);
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  void DblClick();
  // The mouse-command state machine: select, zoom and pan here, the draw modes in
  // DrawModeCommand, the handle drags in the HandleDrag operations.
  virtual void cpProcessCommand(cpMouseCommandEnum command);

  // ---------------------------------------------------------------- keys (keyboard.cpp)
  void KeyDown(std::uint16_t& key, TShiftState shift);
  void KeyUp(std::uint16_t& key, TShiftState shift);
  // Types into the text being written in the text mode.
  void KeyPress(char& key);

  // ---------------------------------------------------------------- selection (selection.cpp)
  // Picks at the window pixel with a square of size pixels: a handle or key point name, a
  // primitive's ident, or -1. -1 also when another thread holds the render lock.
  virtual int DoSelect(int x, int y, int size);
  CGraphic* GetPickedObject() const { return FPickedObject; }
  // The name the last pick of a press in select mode found: an item's ident, a handle, or -1.
  int GetPickedIdent() const { return FPickedIdent; }
  // Adds every item whose box (its outermost group's box when grouped) lies inside the rectangle.
  void SelectRegionFull(double x1, double y1, double x2, double y2, bool clearFirst);
  // Adds every item inside or crossing the rectangle's border; with returnOnly the selection
  // stays and the caller gets the items (otherwise null).
  std::unique_ptr<TListT<CGraphic>> SelectRegionCrossing(double x1, double y1, double x2, double y2, bool clearFirst,
                                                         bool returnOnly);
  // Replace the selection (a group as a sub-group), optionally binding the items' view first.
  void SelectObjects(TListT<CDrawingPrim>* items, TZoomEnum zoom, bool switchView);
  void SelectObjects(CDrawingPrim* item, TZoomEnum zoom, bool switchView);
  void AddToSelection(CDrawingPrim* item);
  void SelectAll();
  void ClearSelection();
  // Adds the chain of lines joined end to end with the start line.
  void SelectJoinedObjects(CGraphic* start);
  bool SelectionIsEmpty() const;

  // ---------------------------------------------------------------- frame (frame_handles.cpp)
  // The frame and handles around the selection (pick names in the select mode).
  virtual void BuildActRect(unsigned renderMode);
  // The outline that follows a frame-only drag.
  virtual void ShowFrameAroundSelection();
  bool GetRotateFrame() const { return FRotateFrame; }
  void ChangeTypeRect();
  void ChangeTypeRectTimerEvent();
  // Whether a one-axis scale drag must have arcs, circles or outline texts converted first.
  bool NeedScalingTmpGroup();
  // Finishes a scale drag: minimum size, undo records, the short-gesture veto.
  void PostGroupScaled();
  bool GetGroupScaled() const { return FGroupScaled; }
  // Puts back a move drag in progress.
  void CancelMoveGroup();
  // The world step of the pointer since the previous move, once a drag has begun.
  double RetCurrentDeltaX() const;
  double RetCurrentDeltaY() const;

  // ---------------------------------------------------------------- editing (editing.cpp)
  void MakeUndo();
  void MakeRedo();
  // The next undo entry of the view begins a new transaction (or joins the open one).
  void SetNeedMakeNewTran(bool value);
  // False when refused or when nothing reached the clipboard.
  bool CopySelToClipboard();
  void CutSelToClipboard();
  void PasteFromClipboard();
  void DeleteActiveGroup();
  CGroup* CreatePersistentGroup();
  void UnGroupPersistentGroup(bool value);
  void ClearDrawing();
  void ClearAllDrawingInCollection();
  CStraight* AddLine(double x1, double y1, double x2, double y2);
  CArc* AddArc(double cx, double cy, double r, double startAngle, double sweepAngle);
  CArc* AddArc(double cx, double cy, double r, double x1, double y1, double x2, double y2);
  CCircle* AddCircle(double cx, double cy, double r);
  CSpline* AddSpline(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3);
  CGroup* AddRect(double x1, double y1, double x2, double y2, bool recordUndo);
  CGroup* AddRect(const T2DPoint& p1, const T2DPoint& p2, bool recordUndo);
  CText* AddText(double x, double y, double height, const AnsiString& text, const StrokeFontRec& font);
  COutLineTTFText* AddTTFText(double x, double y, double height, double angle, const AnsiString& text);
  void AddGraphicObject(CGraphic* item);
  CGraphic* CreateCopyOfObject(CGraphic* item);
  AnsiString TTFFaceName;
  // The kind of the texts the text mode makes: 0 stroke texts, 1 TrueType outline texts.
  std::uint8_t NewTextKind = 1;
  // The numeric-coordinates panel that follows what is drawn, typed and dragged; none by
  // default (the main window gives its panel).
  CNumericPanel* NumericPanel = nullptr;
  // The lock question: true when the design is not locked, or unlocked by the user's OK.
  bool ShowReadOnlyWarningMessageWithChageStateCapability();
  // Runs a change of the design behind the lock question: nothing on Cancel; on OK the change
  // runs and the design is locked again afterwards, also when it throws. False when refused.
  bool RunUnlocked(const std::function<void()>& change);
  void GetTextMirroring(bool& horizontal, bool& vertical) override;

  // ---------------------------------------------------------------- CViewEditor
  CEditorSurface& GetSurface() { return FSurface; }
  // Frees everything the editor and the bound view keep in the drawing context (grid lists,
  // glyph lists), before that context goes away or after pictures made in a context of their own.
  void ReleaseGLObjects();
  CItemPainter* BeginGLWork() override;
  void EndGLWork() override;
  void ViewDestroyed(CDrawingContainer* view) override;

  // The render lock: matrix set-up, painting and picking. A thread other than its holder
  // finds it taken and skips its work.
  std::recursive_mutex& RenderLock() { return FRenderLock; }

protected:
  // ---- the parts of the state machine that drawing and handle drags fill in
  // A mouse command in a draw mode (edStraight .. edRectangle).
  virtual void DrawModeCommand(cpMouseCommandEnum command);
  // The press point of a draw-mode press that continues nothing: the snapped point, or the
  // world point under the pixel.
  virtual T2DPoint DrawModeDownPoint(int x, int y);
  // The snap search at a pointer pixel (the snap mark follows it); false when nothing is near.
  virtual bool FindSnapPoint(int x, int y, T2DPoint& point);
  // The direction lock of lines being drawn with Ctrl; false when it does not apply.
  virtual bool ConstrainDrawDirection();
  // The point whose x or y a Ctrl drag holds (a node drag holds its key point's start).
  virtual T2DPoint AxisLockOrigin() const;
  // A press on a frame handle or a key point of an unlocked design: a scale, rotate, centre or
  // node drag begins.
  virtual void BeginHandleDrag(int pickName);
  // The moves and the release of a scale, rotate, centre or node drag.
  virtual void HandleDragMove();
  virtual void HandleDragEnd();
  // The start of a scale drag from a resize handle: the mode and fixed point of the handle
  // (about the middle with aboutCentre), the start box and signs, the saved selection.
  void BeginScaleDrag(int handle, bool aboutCentre);
  // The end of a scale drag, at its release or, when that was lost, at the next press.
  void EndScaleDrag(bool releaseLost);
  // Milliseconds of a steady clock.
  virtual unsigned TickCount() const;

  // ---- drawing with the mouse (draw_modes.cpp)
  void StraightCommand(cpMouseCommandEnum command);
  void CircleCommand(cpMouseCommandEnum command);
  void ArcCommand(cpMouseCommandEnum command);
  void TextCommand(cpMouseCommandEnum command);
  void SplineCommand(cpMouseCommandEnum command);
  void RectangleCommand(cpMouseCommandEnum command);
  // The first press of an object: auto-scroll, capture, the drawing cursor, fresh crossings.
  void StartDrawing();
  // The end of a drawing: no auto-scroll, no capture, the cursor as before the drawing.
  void FinishDrawing();
  // An object drawn becomes a line of the view with an undo step of its own.
  void AddDrawnObject(CGraphic* item);
  // A right press (or Esc) cancels what is being drawn.
  void CancelDrawingByButton();
  // A press on a corner of a rectangle starts the new one from the opposite corner's lines.
  void CheckRectangleFromCorner(const T2DPoint& press);

  // ---- snapping (snapping.cpp)
  void SnapToGridAlongDrag(const T2DPoint& pointer, double& sx, double& sy);
  void SnapPairsPass(const T2DPoint& pointer, double r, double best, double& sx, double& sy);
  void SnapPointerPass(const T2DPoint& pointer, double r, double& sx, double& sy);
  void SnapTangentPass(const T2DPoint& pointer, double r, double& sx, double& sy);
  void SnapIntersectionPass(const T2DPoint& pointer, double r, double& sx, double& sy);
  // The fixed end of the straight a tangent is drawn from, when one is being drawn or dragged.
  bool TangentFromPoint(T2DPoint& from);

  // ---- crossings (intersect_cache.cpp)
  void SetFCurrentIntersectPointCacheSize(int size);
  // Stops a running rebuild and waits for it.
  void StopIntersectPointRebuild();

  // ---- handle drags (handle_drags.cpp, node_editing.cpp)
  void ScaleDragStep();
  // Asks the host to convert what cannot be scaled along one axis, once per drag.
  void ScaleConversionCheck();
  void BeginRotateDrag();
  void RotateDragStep();
  void EndRotateDrag();
  void CentreDragStep();
  void BeginNodeDrag();
  void NodeDragStep();
  void EndNodeDrag();

  void SelectModeCommand(cpMouseCommandEnum command);
  void ZoomModeCommand(cpMouseCommandEnum command);
  void PanModeCommand(cpMouseCommandEnum command);
  void SelectModeDown();
  void SelectModeUp();
  void EndMoveDrag();
  // A drag whose release never came is finished as its release would have finished it.
  bool FinishLostDrag();
  // Whether the item lies in the selection (the selection group is its parent or above it).
  bool InSelection(CDrawingPrim* item) const;
  // The lock as the commands read it (raising the lock notification when locked).
  bool LockedNow() { return GetReadOnly(); }
  void SetScreenCursor(int cursor);
  void RestoreModeCursor();
  // Runs the deletion of the selection as one undo step.
  void DeleteSelectionAsOneStep();
  // The text being typed changed: rebuilt, new glyphs for an outline text.
  void TypedTextChanged();
  // Shows a waiting zoom-limit message.
  void ShowPendingZoomMessage();
  void StoreViewIn(CDrawingContainer* view);
  void LoadViewFrom(CDrawingContainer* view);
  void BindView(CDrawingContainer* view);
  void ClearGridCache();
  void RecordZoomHistory();

  CEditorSurface& FSurface;
  TItemDrawState FDrawState;

  // Binding
  std::unique_ptr<CCollectionDrawingContainer> FOwnDesign;
  std::int32_t FDrawingStamp = 0;
  CDrawingContainer* FCurrDrawingContainer = nullptr;
  CGroup* FSelectionGroup = nullptr;

  // Mode and drag
  EditorModeEnum FCurrentEditorMode = edSelect;
  MouseMoveCommandEnum FCurrMouseMoveCommand = mmNone;
  std::unique_ptr<CStraight> FNewStraight;
  std::unique_ptr<CStraight> FNewRect[4];
  std::unique_ptr<CCircle> FNewCircle;
  std::unique_ptr<CArc> FNewArc;
  std::unique_ptr<CSpline> FNewSpline;
  CAbstractText* FNewText = nullptr;  // a text of the view being typed
  std::unique_ptr<CStraight> FDistCalcLine;
  int FClickCount = 0;
  // Arc drawing: the pointer's angle about the centre, then the sweep.
  double FDrawAngle = 0.0;
  // The rectangle being drawn started on a corner of another one: its lines pull the pointer.
  T2DPoint FRectAnchor;
  std::uint8_t FNewTextKind = 1;
  const StrokeFontRec* FNewTextFont = nullptr;
  // The screen cursor of a drawing is on the cursor stack (pushed once, popped once).
  bool FDrawCursorPushed = false;
  bool FCaretVisible = false;
  bool FIgnoreMouseCommand = false;
  bool FNodeEditingAtModeSet = false;
  AnsiString FTextRedoBuffer;

  // Mouse and snap state (filled by the mouse input)
  struct TPixel {
    int x = 0, y = 0;
    bool operator==(const TPixel&) const = default;
  };
  TPixel FDownPixel, FCurPixel, FPrevPixel, FUpPixel;
  T2DPoint FCurPoint, FDownPoint, FPrevPoint, FUpPoint;
  TMouseButton FDownButton = mbLeft, FUpButton = mbLeft;
  TShiftState FDownShift = 0, FMoveShift = 0, FUpShift = 0;
  // 0 after a press, 1 after a release, 2 before the first press.
  std::uint8_t FButtonPhase = 2;
  bool FButtonReleased = false;
  unsigned FDownTick = 0, FUpTick = 0, FPressDuration = 0;
  int FDragAccumX = 0, FDragAccumY = 0;
  bool FDblClickSeen = false;
  int FPickedIdent = -1;
  CGraphic* FPickedObject = nullptr;
  bool FDownOnKeyPoint = false;
  int FScaledCount = 0;
  unsigned FDragStartTick = 0;
  bool FIntersectCacheStale = true;
  bool FRectFromCorner = false;
  // The cursor a right press in zoom mode replaced.
  int FZoomCursorBefore = crEditorDefault;
  // The frame-only drag is under way: repaints wait for its end.
  bool FFrameDragBegun = false;

  // Selection frame and group transforms
  bool FRotateFrame = false;
  bool FFrameTogglePending = false;
  std::uint8_t FScaleMode = 0;  // 0 both axes, 1 x only, 2 y only
  double FScaleFactor = 1.0;
  T2DPoint FScaleCentre;
  double FScaleStartWidth = 0.0, FScaleStartHeight = 0.0;
  int FScaleSign = 1, FScaleSignX = 1, FScaleSignY = 1;
  bool FHandleRightOfCentre = false, FHandleAboveCentre = false;
  bool FStartHandleRightOfCentre = false, FStartHandleAboveCentre = false;
  bool FPrimitivesConverted = false;
  std::unique_ptr<TSaveSelectObjects> FSavedSelection;
  int FUndoCountAtDragStart = 0;
  bool FGroupScaled = false;
  double FRotateStartAngle = DBL_MAX, FRotateAngle = DBL_MAX;
  double FRotateFrameBounds[4] = {0.0, 0.0, 0.0, 0.0};
  double FRotatePointerAngle = 0.0, FRotateTotalAngle = 0.0;
  // The distance from the fixed point that stands for the selection's present size.
  double FScaleReference = 0.0;
  // How far the press lay outside the selection's box (positive beyond its maximum edge).
  double FScaleGrabOffsetX = 0.0, FScaleGrabOffsetY = 0.0;
  // Corner drags: from the fixed point to the grabbed corner at the start.
  double FScaleDiagonal[4] = {0.0, 0.0, 0.0, 0.0};
  bool FScaleGrabPositive = false;
  int FScaleCrossed = 1, FScaleCrossedX = 1, FScaleCrossedY = 1;
  bool FScaleBeginPending = false;
  bool FConversionPending = false;

  // Node drags: the line whose key point is dragged, and the line of its group joined there.
  CGraphic* FNodePrim = nullptr;
  int FNodeIndex = 0;
  T2DPoint FNodeStart;
  CGraphic* FNodeNeighbour = nullptr;
  int FNodeNeighbourIndex = 0;
  bool FNodePrimIsArc = false, FNodeNeighbourIsArc = false;
  bool FNodeBracketOpen = false;

  // The crossings of the view's lines and the worker that gathers them.
  std::unique_ptr<TIntersectPointCache> FIntersectCache;
  std::unique_ptr<TIntersectPointRebuildThread> FIntersectRebuildThread;
  // The undo state and view the cache was last asked for (0: never, or a design was loaded).
  std::uint64_t FIntersectCacheState = 0;
  CDrawingContainer* FIntersectCacheView = nullptr;
  bool FSnapEnabled = false;
  std::uint8_t FSnapOptions = 0;
  // The line or group that gave the last key-point, group-centre or tangent snap (not owned).
  CDrawingPrim* FSnapPrimitive = nullptr;
  // A move drag snapping to the grid aligns an edge of the selection's box: the pixel it measures
  // the pointer's direction from, the edges it aligns, whether it chose them yet, its last result.
  TPixel FGridDragAnchor;
  bool FGridDragLeadRight = false, FGridDragLeadBottom = false, FGridDragFresh = false;
  T2DPoint FGridDragLast;
  bool FSnapPointFound = false;
  T2DPoint FSnapPoint;
  std::uint8_t FSnapPointKind = 0;
  T2DPoint FLastSnapPos{DBL_MAX, DBL_MAX};
  bool FDragStarted = false;
  double FMoveOffsetX = 0.0, FMoveOffsetY = 0.0;
  bool FTemporaryPan = false;

  // Update bracket
  int FUpdateCount = 0;

  // View settings
  double FXmin = 0.0, FXmax = 420.0, FYmin = 0.0, FYmax = 297.0;
  std::int32_t FBckColor = kDefaultBackground;
  double FZoom = kZoomNotFitted;
  double FzRotation = 0.0;
  double FDeltaX = kZoomNotFitted, FDeltaY = kZoomNotFitted;
  bool FReadOnly = false;

  // Derived view state
  double FPixelsPerMM = 96.0 * 0.039370078740157482516;
  double FOrthoLeft = 0.0, FOrthoRight = 1.0, FOrthoBottom = 0.0, FOrthoTop = 1.0;
  TGLMatrix FModelMatrix, FProjMatrix;
  int FViewport[4] = {0, 0, 0, 0};
  double FVisibleXmin = 0.0, FVisibleYmin = 0.0, FVisibleXmax = 0.0, FVisibleYmax = 0.0;
  bool FMirrorX = false;
  bool FMirrorY = false;

  // Zoom history: entries 1..199 of {DeltaX, DeltaY, Zoom}.
  struct THistoryEntry {
    double DeltaX = 0.0, DeltaY = 0.0, Zoom = 0.0;
  };
  THistoryEntry FZoomHistory[kZoomHistorySize + 1];
  int FZoomHistoryCount = 0;
  bool FZoomLimitMessagePending = false;
  AnsiString FZoomLimitMessage;

  // Grid
  bool FShowGrid = false;
  bool FFullGrid = false;
  double FGridStep = 10.0;
  bool FBoundsChanged = false;
  struct TGridList {
    std::uint32_t List = 0;
    double Step = 0.0;
    std::uint8_t PointSize = 0;
    double Xmin = 0.0, Xmax = 0.0, Ymin = 0.0, Ymax = 0.0;
  };
  std::vector<TGridList> FGridLists;
  std::uint32_t FGridList = 0;
  double FGridListStep = 0.0;
  std::uint8_t FGridListPointSize = 255;  // 255: nothing built yet

  // Rendering
  float FDefaultLineWidth = 1.0f;
  bool FRepaintPending = false;
  bool FPaintPaused = false;
  bool FZoomRectVisible = false;
  bool FZoomRectFirstDrawing = true;
  TPixel FZoomRectFrom, FZoomRectTo;
  bool FFirstPaintFitCheck = false;
  std::unique_ptr<CText> FOverlayText;
  std::unique_ptr<COutLineTTFText> FOverlayTTFText;
  int FSnapRectWidth = 10;
  int FMaxKeyPointSelectDist = 10;
  double FXNudgeStep = 1.0, FYNudgeStep = 1.0;

  // Off-screen state: the target's size replaces the client size.
  bool FOffscreen = false;
  int FOffscreenWidth = 0, FOffscreenHeight = 0;
  // The context the painter works in is current (a paint or GL work).
  int FGLWorkDepth = 0;
  // A paint is running: messages wait for the next command instead of opening inside it.
  bool FPainting = false;

  std::recursive_mutex FRenderLock;

  // Timers
  std::unique_ptr<TViewTimer> FLaterInvalidateTimer;
  std::unique_ptr<TViewTimer> FSelectionModifiedTimer;
  std::unique_ptr<TViewTimer> FScrollTimer;
  std::unique_ptr<TViewTimer> FTmpPanTimer;
  std::unique_ptr<TViewTimer> FChangeTypeRectTimer;
  std::unique_ptr<TViewTimer> FCursorTimer;
  std::unique_ptr<TViewTimer> FPauseRepaintTimer;
  // A paint skipped because another thread held the render lock is tried again.
  std::unique_ptr<TViewTimer> FRetryPaintTimer;
};

// The RGB of a colour value: system colours (high byte 0x80) become their present RGB, other
// values keep their low three bytes.
std::int32_t ResolveColourToRGB(std::int32_t colour);
// Installs how system colours are resolved (the toolkit's palette); null restores the fixed one.
void SetSystemColourResolver(std::function<std::int32_t(int index)> resolver);
