// The "3D Preview" window: the part being designed as a lit solid beside the editor, turned by
// the mouse's trackball, the keys or three rotation sliders, zoomed by a slider, drawn filled, as
// a wireframe or half transparent. It polls the design and has a worker build the model again
// whenever the design, the loaded drawing or the part's processes change; the worker's result
// reaches the window on the main thread in one queued call, and the window compiles it into one
// display list in its paint.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <cfloat>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "editor/trackball.h"
#include "foundation/types.h"
#include "geometry/transform_matrix.h"
#include "part3d/preview_model.h"

class C2DEditor;
class CCollectionDrawingContainer;
class COpenGLPanel;
class CVellworks;
class QAction;
class QLabel;
class QMenu;
class QSlider;
class QTimer;
class QToolButton;
class QWidget;
struct TRebuildJob;

inline constexpr const char* kPreviewCaptionSuffix = " 3D Preview ";
inline constexpr const char* kRenderingText = "Rendering...";
inline constexpr const char* kViewModeValue = "View mode";
inline constexpr const char* kShowAxesValue = "Show axes RW";
inline constexpr const char* kBackgroundColourValue = "Backround Color RW";
// The high-contrast colours: orange on blue.
inline constexpr TColorRef kContrastPartColour = 255 | (128 << 8);
inline constexpr TColorRef kContrastBackgroundColour = 255 << 16;
// The smallest the preview beside a design may be: its tool bar whole and a view of the part
// that can be turned with the mouse.
inline constexpr int kPreviewMinimumWidth = 480;
inline constexpr int kPreviewMinimumHeight = 360;

class TRenderViewerForm : public QMainWindow {
  Q_OBJECT

public:
  // step: the approximation step (DBL_MAX, or anything not above 0.0001, lets the builders
  // choose); savedZoom and savedRotation point into the design, which keeps them; shop may be
  // null (the OpenGL self-test). Nothing given is owned.
  TRenderViewerForm(QWidget* owner, double step, float* savedZoom, float* savedRotation, CVellworks* shop,
                    C2DEditor* editor, CCollectionDrawingContainer* design);
  ~TRenderViewerForm() override;

  // While false the window refuses to close.
  bool MayClose = true;
  std::uint8_t BuilderKind = kPreviewMachinedModel;
  bool BendFlag = false;

  void SetViewMode(std::uint8_t mode);
  std::uint8_t GetViewMode() const { return FViewMode; }
  // One step of a slider with wrap-around; the divisor splits the slider's range into steps.
  void StepTrackBar(QSlider* slider, int divisor, bool increase);

  // ---- the rebuild
  bool NeedsRebuild();
  void RememberDesignState();
  void StartRebuild();
  // The worker's result, on the main thread.
  void RebuildFinished(TPreviewModelResult& result);
  bool RebuildRunning() const { return FRebuildRunning; }
  // The poll: Timer1's tick.
  void Timer1Timer();

  // ---- what tests and the self-test read
  const TQuaternion& GetRotation() const { return FRotation; }
  void SetRotation(const TQuaternion& q);
  TColorRef GetBackgroundColour() const { return FBackgroundColour; }
  TColorRef GetPartColour() const { return FPartColour; }
  C3DPrimitiveList* GetModel() const { return FModel.get(); }
  bool ModelReady() const { return FModelReady; }
  double GetCameraDistance() const { return FCameraDistance; }
  QString StatusText(int panel) const;
  COpenGLPanel* Panel() const { return FPanel; }
  QSlider* XSlider() const { return FXSlider; }
  QSlider* YSlider() const { return FYSlider; }
  QSlider* ZSlider() const { return FZSlider; }
  QSlider* ZoomSlider() const { return FScaleTrackBar; }
  QWidget* SlidersPanel() const { return FPanel1; }
  QToolButton* Button(const char* name) const;
  QAction* GridItem() const { return FShowGrid; }
  // Compiles the model's display list at once, outside a paint (the benchmark); false while the
  // panel has no context yet.
  bool CompileDisplayListNow();
  // Counted when a model's display list is compiled (tests).
  int CompiledLists() const { return FCompiledLists; }

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void BuildControls();
  bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void SetupContext();
  void ResizeScene();
  void SquareViewport();
  void RenderScene();
  void BuildDisplayList();
  void AngleTrackBarChange();
  void ResetRotation();
  void SetContrastColours(bool on);
  void ChooseBackgroundColour();
  void ChoosePartColour();
  void StatusPanelPaint(QWidget* panel);
  void PanelMouseDown(QMouseEvent* event);
  void PanelMouseMove(QMouseEvent* event);
  void PanelMouseUp(QMouseEvent* event);
  void ShowHelp();
  void AbandonRebuild();

  // Controls.
  COpenGLPanel* FPanel = nullptr;
  QWidget* FPanel1 = nullptr;
  QSlider* FXSlider = nullptr;
  QSlider* FYSlider = nullptr;
  QSlider* FZSlider = nullptr;
  QSlider* FScaleTrackBar = nullptr;
  QLabel* FStatus0 = nullptr;
  QWidget* FStatus1 = nullptr;
  QString FStatus1Text;
  bool FStatus1Plain = false;
  QTimer* FTimer1 = nullptr;
  QTimer* FTimer2 = nullptr;
  QMenu* FPopup = nullptr;
  QAction* FShowGrid = nullptr;
  QToolButton* FFilled = nullptr;
  QToolButton* FWireframe = nullptr;
  QToolButton* FTransparent = nullptr;
  QToolButton* FAxesButton = nullptr;
  QToolButton* FContrastButton = nullptr;

  // State.
  bool FFirstZoom = true;
  bool FRebuildRunning = false;
  bool FSkipFirstCheck = true;
  double FAspect = 1.0;
  TTransformMatrix FBase;
  double FModelCentre[4] = {0.0, 0.0, 0.0, 1.0};
  bool FSlidersUpdating = false;
  bool FSlidersMoved = false;
  float FMaterial[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  TColorRef FSavedPartColour = 0;
  TColorRef FSavedBackgroundColour = 0;
  bool FProjectionDirty = false;
  std::uint8_t FViewMode = 1;
  double FStep = DBL_MAX;
  bool FProgressShown = true;
  std::unique_ptr<C3DPrimitiveList> FModel;
  std::shared_ptr<TRebuildJob> FJob;
  CCollectionDrawingContainer* FDesign = nullptr;
  C2DEditor* FEditor = nullptr;
  CVellworks* FShop = nullptr;
  TColorRef FPartColour = 0;
  TColorRef FBackgroundColour = 0;
  TColorRef FDialogPartColour = 0;
  std::uint64_t FViewStates[6] = {0, 0, 0, 0, 0, 0};
  std::int32_t FDrawingStamp = -1;
  bool FOrthographic = false;
  bool FModelReady = false;
  bool FListDirty = false;
  double FBounds[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  QPoint FLastMouse;
  bool FDragging = false;
  TQuaternion FRotation;
  TQuaternion FLastIncrement;
  float* FSavedRotation = nullptr;
  float* FSavedZoom = nullptr;
  bool FResetCamera = true;
  double FCameraDistance = 0.0;
  unsigned FListName = 0;
  bool FFlatLayout = true;
  int FCompiledLists = 0;
};

// Where finished rebuilds wait for the main thread. A worker files its job under the inbox's
// lock and wakes the inbox by a call queued by name, so that nothing a worker builds is handed
// over through Qt's event queue, whose ordering a race checker cannot see. Made on the main
// thread before the first worker starts and never freed (a worker may still wake it while the
// program ends).
class TRebuildInbox : public QObject {
  Q_OBJECT

public:
  static TRebuildInbox& Instance();
  void File(std::shared_ptr<TRebuildJob> job);

private:
  Q_INVOKABLE void Drain();
  std::mutex FLock;
  std::vector<std::shared_ptr<TRebuildJob>> FJobs;
};

// The window of a design, opened non-modally (one at a time: a second call brings the open one
// to the front). sheetModel is the first model kind; the poll decides it again for a part.
TRenderViewerForm* ShowPreview3D(QWidget* owner, CVellworks* shop, C2DEditor* editor,
                                 CCollectionDrawingContainer* design, bool sheetModel);
// The window that is open, or null.
TRenderViewerForm* OpenPreview3D();
