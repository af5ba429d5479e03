// The "Job settings" dialog: everything about the job that is not drawn, page by page. A tree
// on the left lists the pages, the right side shows one; a page is written into the job when
// the user leaves it for another node, and the current page when the user presses OK.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

#include "ordering/ui/job_settings_page.h"

class CJob;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TJS_Address_Panel;
class TJS_Finishing_Panel;
class TJS_GeneralInfo_Panel;
class TJS_Order_Panel;
class TJS_Packing_Panel;
class TJS_Payment_Panel;
class TJS_Sequence_Panel;
class TJS_Special_Panel;
class TJS_Specs_Panel;
class TJS_Summary_Panel;
class TJS_Tooling_Panel;

// Node ids of the tree: the pages 0 to 10, specifications 100 + type, tooling 1000 + type.
enum TJobSettingsNode : int {
  jsnNone = -1,
  jsnGeneral = 0,
  jsnSequence = 1,
  jsnSpecs = 2,
  jsnFinishing = 3,
  jsnTooling = 4,
  jsnAddress = 5,
  jsnPayment = 6,
  jsnSpecial = 7,
  jsnPacking = 8,
  jsnOrder = 9,
  jsnSummary = 10,
  jsnSpecsBase = 100,
  jsnToolingBase = 1000,
};

inline constexpr const char* kLastJobSettingsTreeNodeSetting = "LastJobSettingsTreeNode";
inline constexpr const char* kJobSettingSplitterPositionSetting = "JobSettingSplitterPosition";
inline constexpr const char* kChangesAlreadySavedNote = "Note: Changes made to other sections have already been saved.";

class TJobSettingsDlg : public QDialog {
  Q_OBJECT
public:
  explicit TJobSettingsDlg(QWidget* owner = nullptr);
  ~TJobSettingsDlg() override;

  // Shows the dialog for the job on a page (-1: the page last used). Modal: whether OK closed
  // it. Modeless (FModeless set before): shows it and returns true; it frees itself on close.
  bool Execute(CJob& job, std::int8_t pageId);

  // The selected node's id, -1 when none.
  int SelectedNodeId() const;
  // Selects the last node of the id as a click would; false when the tree has none.
  bool SelectNode(int nodeId);
  // The node ids of the tree, top to bottom.
  std::vector<int> NodeIds() const;
  TCustomCommonJS* GetCurrentPage() const { return FCurrentPage; }
  // The page of a node id (the Tooling page for 1000 and above, the Specifications page for
  // 100 to 999); null for an id without one.
  TCustomCommonJS* PageOfNode(int nodeId) const;
  const TCustomCommonJS::CChildren& Children() const { return FChildren; }
  TJobSettingsContext& Context() { return FContext; }

  TJS_GeneralInfo_Panel* GeneralPage() const { return FGeneral; }
  TJS_Special_Panel* SpecialPage() const { return FSpecial; }
  TJS_Finishing_Panel* FinishingPage() const { return FFinishing; }
  TJS_Address_Panel* AddressPage() const { return FAddress; }
  TJS_Specs_Panel* SpecsPage() const { return FSpecs; }
  TJS_Tooling_Panel* ToolingPage() const { return FTooling; }

  bool FModeless = false;
  // Runs whenever the dialog closes (the coordinators' review ends with it).
  std::function<void()> OnClose;

  QWidget* TreePanel = nullptr;
  QTreeWidget* TreeView = nullptr;
  QSplitter* Splitter1 = nullptr;
  QWidget* ButtonsPanel = nullptr;
  QPushButton* ResetSpecsToDefaultBtn = nullptr;
  QWidget* pnMainPanel = nullptr;
  QWidget* pnOkCancel = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

public:
  void done(int result) override;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void BuildTree();
  void SelectPage(int pageId);
  void TreeViewCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  bool CanLeave(int nodeId);
  void ApplyPageOfNode(int nodeId);
  void TreeViewChange(QTreeWidgetItem* node);
  void HelpBtnClick();
  void ResetSpecsToDefaultBtnClick();
  bool CanLeaveCurrentPage();

  TCustomCommonJS* FCurrentPage = nullptr;
  TCustomCommonJS::CChildren FChildren;
  TJobSettingsContext FContext;
  TJS_GeneralInfo_Panel* FGeneral = nullptr;
  TJS_Sequence_Panel* FSequence = nullptr;
  TJS_Summary_Panel* FSummary = nullptr;
  TJS_Packing_Panel* FPacking = nullptr;
  TJS_Specs_Panel* FSpecs = nullptr;
  TJS_Address_Panel* FAddress = nullptr;
  TJS_Tooling_Panel* FTooling = nullptr;
  TJS_Special_Panel* FSpecial = nullptr;
  TJS_Finishing_Panel* FFinishing = nullptr;
  TJS_Payment_Panel* FPayment = nullptr;
  TJS_Order_Panel* FOrder = nullptr;
  bool FReverting = false;
  bool FPlacementRestored = false;
};

// The Job settings command: asks the price-file manager whether the feature may run, opens the
// dialog on the page for the works object's job and returns whether OK closed it (false when
// an exception escaped, which is reported). Commands 49 to 53 open pages -1, 0, 5, 7 and 9.
bool ShowJobSettings(std::int8_t pageId);
// The dialog as the coordinators' review shows it: on the page, without waiting and without an
// owner; it frees itself when closed and then calls onClosed. False when it could not open.
bool ShowJobSettingsForReview(std::uint8_t page, std::function<void()> onClosed);
