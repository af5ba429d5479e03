// The mill simulator's window: the run control and timing on the left, the tool, rates,
// position, depth gauge and the two section views (A-A along the face's X axis, B-B along its Y
// axis, Z up) on the right, the operation list below. Its panel MillSimulatorPanel is docked by
// the host that shows a simulation (the pricing information window); the operation list goes to
// the mill controls' "Sim TS" page while the simulation is shown.
//
// The segment timer (a single-shot QTimer with a QElapsedTimer beside it) and the 40 ms
// animation timer run on the main thread; each tick stops its timer while it is handled.
#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

#include "geometry/point.h"
#include "mill/ui/cut_tool_pictures.h"
#include "toolpaths/mill_simulator_panel.h"

class CMachineDrawingContainer;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class TPreviewPanel;

// The stock a section view shows: the blank along the section (from Start, Length long), from its
// bottom to the top of the metal standing on it; without a blank known, from the face outline's
// near edge, as long as the outline, from the part's bottom.
struct TSectionStock {
  double Length = 0.0;
  double Bottom = 0.0;
  double Top = 0.0;
  double Start = 0.0;
  // The blank is known: the block is the blank whether the side view is drawn or not.
  bool Blank = false;
};

// One section view: a copy of a side view of the part (turned, placed and mirrored as the face
// wants it) under a translucent block of the machine's colour, and the tool's silhouette. The
// block is the blank when it is known (else the side view's extent, or the stock for an empty
// side view); the passes take its top down (SetStockTop).
class TSimulatorSectionView : public QWidget {
  Q_OBJECT
public:
  explicit TSimulatorSectionView(QWidget* parent = nullptr);
  void Build(CMachineDrawingContainer* source, double angle, bool mirror, double x0, double top, TColorRef colour,
             const TSectionStock& stock);
  // The block's top: where the metal stands now.
  void SetStockTop(double top);
  void SetTool(const TToolProfile* profile);
  void Clear();
  bool HasTool() const { return FHasTool; }
  // The translucent block, in world millimetres (false: none).
  bool GetBlock(double& left, double& bottom, double& right, double& top) const;
  // What is drawn, in world millimetres.
  const std::vector<std::vector<T2DPoint>>& Lines() const { return FLines; }
  const TToolProfile& Tool() const { return FTool; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::vector<std::vector<T2DPoint>> FLines;
  double FMinX = 0, FMinY = 0, FMaxX = 0, FMaxY = 0;
  bool FHasBlock = false;
  TColorRef FColour = 0;
  TToolProfile FTool;
  bool FHasTool = false;
};

// The window's own timers.
class TQtSimulatorTimers : public IMillSimulatorTimers {
public:
  explicit TQtSimulatorTimers(QObject* owner);
  void StartSegmentTimer(int intervalMs) override;
  void StopSegmentTimer() override;
  bool IsSegmentTimerRunning() override;
  double SegmentElapsedMs() override;
  void StartAnimationTimer(int intervalMs) override;
  void StopAnimationTimer() override;
  QTimer* SegmentTimer;
  QTimer* AnimationTimer;
  QElapsedTimer Elapsed;
};

class TMillSimulatorFrom;
// Holds the window's timers before the panel's core is made with them.
class TSimulatorTimersHolder {
protected:
  TSimulatorTimersHolder(IMillSimulatorTimers* given);
  IMillSimulatorTimers& GivenOrOwnTimers() { return FGiven != nullptr ? *FGiven : *FOwn; }
  std::unique_ptr<TQtSimulatorTimers> FOwn;
  IMillSimulatorTimers* FGiven;
};

class TMillSimulatorFrom : public QWidget, private TSimulatorTimersHolder, public CMillSimulatorPanelCore {
  Q_OBJECT
public:
  // Timers given (tests step them by hand) or the window's own.
  explicit TMillSimulatorFrom(IMillSimulatorTimers* timers = nullptr, QWidget* parent = nullptr);
  ~TMillSimulatorFrom() override;

  // ---- IMillSimulatorPanel
  TControlRef GetSimulatorPanel() override { return MillSimulatorPanel; }
  void DockOperationsList(IMachineControlsForm* host) override;

  void DetailsBtnClick();
  void GenerateNTBtnClick();
  // The depth gauge's painting.
  void ZDepthPanelPaint(TPreviewPanel* sender, QPainter& canvas);
  TQtSimulatorTimers* OwnTimers() const { return FOwn.get(); }

  QWidget* MillSimulatorPanel;
  QPushButton *PriorLineBtn, *NextLineBtn, *RunSimulationBtn, *StopBtn, *NextSegmentBtn, *SkipStepBtn, *RestartJobBtn,
      *DetailsBtn, *GenerateNTBtn;
  QCheckBox *ShowToolpathCheck, *AutoClearToolpathCheck, *SkipToolChangesCheck, *DetailedListCheck;
  QGroupBox* AccelerationGroup;
  QButtonGroup* AccelerationButtons;
  QGroupBox* TimingGroup;
  QLabel *LineTime, *JobTime, *LineTimeElapsed, *JobTimeElapsed, *JobTimePercentsLabel;
  QProgressBar* JobTimePropgress;
  QLabel *TotalToolsValue, *TotalToolChangesValue, *ToolChangeTimeValue;
  QLabel *MachineStatus, *MachineIDLabel, *PartMaterialName, *MaxSpindlePower, *LatheMachineUsedLabel, *OperationName;
  QWidget* MillOperationsListPanel;
  QTreeWidget* MillOperationsList;
  QGroupBox* ToolGroup;
  // The tool pictures; FToolImages holds them by the tool texts' picture index (the centering
  // drill's place shows imDrill). Only the shown tool's picture is visible.
  QLabel *imEndMill, *imFaceMill, *imGroovingMill, *imRoundingMillC, *imRoundingMillX, *imAngularMillL90,
      *imAngularMillG90, *imDrill, *imReamer, *imTap;
  const std::array<QLabel*, kToolPictureCount>& ToolImages() const { return FToolImages; }
  QLabel *ToolName, *DiameterValue, *LengthValue, *AngleValue, *OverallLengthValue,
      *ShankDiameterValue, *UpperDiameterValue, *RadiusLabel, *RadiusValue, *ToolMaterialLabel, *ToolMaterialValue,
      *FlutesNumberValue, *ToolMountingValue;
  QPlainTextEdit* ToolSubtypeMemo;
  QLabel *ToolSpeed, *ToolFeed, *SpindlePower, *SpecialConditionLabel;
  QLabel *PositionX, *PositionY, *PositionZ, *DOCValue;
  QLabel *TopZLabel, *BottomZLabel;
  TPreviewPanel* ZDepthPanel;
  QLabel *AASectionLabel, *BBSectionLabel;
  TSimulatorSectionView *AAViewEditor, *BBViewEditor;

protected:
  void Changed() override;
  void RefreshViews() override;
  void BuildSectionViews(int face, CDrawingPrim* outerRegion) override;
  void ClearSectionViews() override;
  void RebuildSectionTools() override;
  void closeEvent(QCloseEvent* event) override;

private:
  void BuildControls();
  void ShowLog();
  void UpdateSectionTools();
  QWidget* FMainArea = nullptr;
  QWidget* FListArea = nullptr;
  int FShownLogEntries = 0;
  bool FShowing = false;
  std::array<QLabel*, kToolPictureCount> FToolImages{};
};

// Start-up: the simulator's window is made on first use; at the end it goes.
void InstallMillSimulatorWindow();
void RemoveMillSimulatorWindow();
