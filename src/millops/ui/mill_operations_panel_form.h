// The operations planned for the selected mill line: a tree with one node per treatment zone of
// the line's current zone list (each with its "Timing", "Tooling" and "Misc" nodes), the selected
// operation's description, its properties, the line's and the operation's times, the operation's
// tool, a "Detailed Timing..." button and a "Show toolpath" check box that draws the operation's
// toolpath in the line's view. One form serves the whole program: CMillOperationParams hands out
// its OperationsPanel through the operations display the form installs.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <vector>

#include "mill/ui/cut_tool_pictures.h"
#include "millops/mill_operation_params.h"

class CBaseTreatmentZone;
class CCADStringGrid;
class CCutToolLibrary;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
struct ctCutToolParams;

// The data of the category nodes under an operation's node.
inline constexpr int kTimingNodeData = 1;
inline constexpr int kToolingNodeData = 2;
inline constexpr int kMiscNodeData = 4;

class TMillOperationsPanelForm : public QWidget, public IMillOperationsDisplay {
  Q_OBJECT
public:
  explicit TMillOperationsPanelForm(QWidget* owner = nullptr);
  ~TMillOperationsPanelForm() override;

  // ---- IMillOperationsDisplay
  void* ShowOperations(CMillOperationParams& params) override;
  void ReleaseDisplay(CMillOperationParams* params) override;
  void DetachDisplay(std::vector<TDetachedToolpath>& toolpaths) override;

  void RebuildTree();
  void ShowSelectedOperation();
  void UpdateToolpathDisplay();

  // ---- handlers
  void OperationsTreeClick() { ShowSelectedOperation(); }
  void PropertyGridSelectCell(int column, int row);
  void TimingBtnClick();
  void ToolpathVisibleCheckClick();

  CMillOperationParams* Params() const { return FParams; }

  QWidget* OperationsPanel;
  QLabel* NoOperationsLabel;
  QGroupBox* OperationsGroup;
  QTreeWidget* OperationsTree;
  QPlainTextEdit* OperationsHelpMemo;
  CCADStringGrid* PropertyGrid;
  QPlainTextEdit* ParametersHelpMemo;
  QGroupBox* TimingGroup;
  QLabel* LineWorkTimeLabel;
  QLabel* LineSlewTimeLabel;
  QLabel* OperationWorkTimeLabel;
  QLabel* OperationSlewTimeLabel;
  QPushButton* TimingBtn;
  QGroupBox* ToolGroup;
  QLabel* ToolNameLabel;
  QLabel* ToolDiameterLabel;
  QLabel* ToolLengthLabel;
  QLabel* ToolAngleLabel;
  QLabel* ToolAddDimensionLabel;
  QLabel* ToolOverallLengthLabel;
  QLabel* ToolShankLabel;
  QLabel* ToolUpperLabel;
  QLabel* ToolSpeedLabel;
  QLabel* ToolFeedLabel;
  QLabel* ToolMaterialLabel;
  QLabel* ToolFlutesLabel;
  QLabel* imEndMill;
  QLabel* imFaceMill;
  QLabel* imGroovingMill;
  QLabel* imRoundingMillC;
  QLabel* imRoundingMillX;
  QLabel* imAngularMillL90;
  QLabel* imAngularMillG90;
  QLabel* imDrill;
  QLabel* imReamer;
  QLabel* imTap;
  QCheckBox* ToolpathVisibleCheck;
  // Timers of the toolpath display, on the main thread; stopped while a toolpath is shown.
  QTimer* ToolpathTimer;
  QTimer* ToolMoveTimer;

  // The ten tool pictures in their places (kNoToolPicture is empty).
  const std::array<QLabel*, kToolPictureCount>& ToolPictures() const { return FToolPictures; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The properties of the selected node's category (all of them on the operation's own node).
  void FillPropertyGrid(QTreeWidgetItem* node);
  void FillTimingLabels();
  void FillToolLabels();
  // Deletes the toolpath drawn and forgets the set: the set is going.
  void Forget();

  CMillOperationParams* FParams = nullptr;  // not owned
  bool FUpdating = false;
  std::vector<int> FRowProperties;
  CBaseTreatmentZone* FCurrentZone = nullptr;
  bool FToolpathShown = false;
  std::array<QLabel*, kToolPictureCount> FToolPictures{};
};

// Installs the operations panel (made on first use, freed with this object) as the operations
// display of mill planning for the life of the object.
class MillOperationsUi : public IMillOperationsDisplay {
public:
  MillOperationsUi();
  ~MillOperationsUi() override;
  MillOperationsUi(const MillOperationsUi&) = delete;
  MillOperationsUi& operator=(const MillOperationsUi&) = delete;

  void* ShowOperations(CMillOperationParams& params) override;
  void ReleaseDisplay(CMillOperationParams* params) override;
  void DetachDisplay(std::vector<TDetachedToolpath>& toolpaths) override;
  // The panel, or null before the first set was shown.
  TMillOperationsPanelForm* Panel() const { return FPanel; }

private:
  QPointer<TMillOperationsPanelForm> FPanel;
  IMillOperationsDisplay* FPrevious = nullptr;
};
