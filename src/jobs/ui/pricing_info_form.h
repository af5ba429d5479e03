// The pricing information window ("Pricing Info"): the cost breakdown of the job's chosen plan,
// priced once more with the breakdown switched on, as a tree of entries on the left and the
// selected entry's grids and other elements on the right, with copying to the clipboard and
// printing. The breakdown belongs to the job and outlives the window; a later preparation
// reuses it while neither the design nor the chosen plan changed.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>

#include "foundation/types.h"

class CEditorPanel;
class CInfoCollection;
class CMachineSimulator;
class IStatusTextControl;
struct TInfoShortCutProp;
class CInfoGridView;
class CJob;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPrinter;
class QScrollArea;
class QSplitter;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TInfoNode;

inline constexpr const char* kPricingInfoCaption = "Pricing Info";
// The width of the tree side, kept in the application settings.
inline constexpr const char* kInfoContentWidthValue = "Int Info Content Width";
// Neither side of the window is narrower than this.
inline constexpr int kInfoMinSideWidth = 50;

class TPricingInfoForm : public QDialog {
  Q_OBJECT
public:
  explicit TPricingInfoForm(CJob& job, QWidget* owner = nullptr);
  ~TPricingInfoForm() override;

  // Has the user choose a plan and makes its breakdown when the design or the plan changed
  // since the last one; false when no plan was chosen.
  bool PrepareInfo();
  // The breakdown in use (the job's), null before preparing.
  CInfoCollection* Collection() const { return FCollection; }

  void OneLevelUpBtnClick();
  void PrintBtnClick();
  void CopyToClipboardBtnClick();
  void CopyAllToClipboardBtnClick();
  // The left width a splitter move may leave: at least 50, and 50 short of the client width.
  int Splitter1CanResize(int proposedLeftWidth) const;
  // Refills the tree from the breakdown; the breakdown carries no simulation, so the simulation
  // viewer stays hidden.
  void CollectionChanged();

  // The left side's first width in a window of that width: the stored width, or half the
  // window when none is stored, it exceeds the window or it cannot be read; at least 50.
  static int InitialContentWidth(int windowWidth);

  // A link of an entry: "RunSimulator" replays the machining of the machine type in the tag.
  void RunShortCut(const TInfoShortCutProp& link);
  // The machine's simulator bound to the part's manufacturing copy in the simulation viewer, its
  // page on the right; false when the machine has nothing to simulate.
  bool RunSimulator(std::uint8_t machineType);
  // The simulation ends: the simulator is reset, its page goes back, the viewer hides.
  void StopSimulator();
  CMachineSimulator* Simulator() const { return FSimulator; }
  CEditorPanel* SimulationViewer() const { return FSimulationViewer; }
  QWidget* SimulatorPage() const { return FSimulatorPage; }

  // The entry shown on the right; null when none.
  TInfoNode* SelectedNode() const;
  void SelectNode(const TInfoNode* node);
  // The tree item of a node; null when the tree does not hold it.
  QTreeWidgetItem* ItemOf(const TInfoNode* node) const;
  // The grid views of the selected entry, in order.
  QList<CInfoGridView*> GridViews() const;
  QPrinter& Printer() { return *FPrinter; }

  QWidget* LeftPanel = nullptr;
  QWidget* TreeViewPanel = nullptr;
  QTreeWidget* TreeView = nullptr;
  QFrame* SimulationViewerPanel = nullptr;
  QLabel* SimulationInfoPanel = nullptr;
  QSplitter* Splitter1 = nullptr;
  QWidget* RightPanel = nullptr;
  QFrame* ToolbarPanel = nullptr;
  QLabel* CaptionPanel = nullptr;
  QToolButton* OneLevelUpBtn = nullptr;
  QToolButton* PrintBtn = nullptr;
  QToolButton* CopyToClipboardBtn = nullptr;
  QToolButton* CopyAllToClipboardBtn = nullptr;
  QWidget* ValuesPanel = nullptr;
  QScrollArea* GridsSB = nullptr;
  QScrollArea* OtherControlsSB = nullptr;
  QFrame* TooltipPanel = nullptr;
  QPlainTextEdit* TooltipMemo = nullptr;
  QStatusBar* StatusBar = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildControls();
  void FillTree();
  // The selected entry's grids and other elements on the right.
  void ShowSelectedNode();
  void ClearRight();
  // The node the grid row explains, selected in the tree.
  void FollowGridRow(CInfoGridView* grid, int row);
  void ShowRowHint(CInfoGridView* grid, int row);
  bool HandleKey(QObject* receiver, QKeyEvent* event);
  // FormClose: the widgets go (the breakdown keeps its records), the place and the left width
  // are kept, the help windows close.
  void FormClose();

  CJob& FJob;
  CInfoCollection* FCollection = nullptr;
  std::unique_ptr<QPrinter> FPrinter;
  QWidget* FGridsBox = nullptr;
  QVBoxLayout* FGridsLayout = nullptr;
  QWidget* FOthersBox = nullptr;
  QVBoxLayout* FOthersLayout = nullptr;
  bool FShown = false;
  bool FClosed = false;
  CMachineSimulator* FSimulator = nullptr;  // the machine's, not owned
  CEditorPanel* FSimulationViewer = nullptr;
  QWidget* FSimulatorPage = nullptr;
  std::unique_ptr<IStatusTextControl> FSimulationStatus;
};
