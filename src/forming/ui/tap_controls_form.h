// The tapping machine's panel in the line-machine dialog: the user selects a round hole (or an
// existing tapping circle), picks a thread from the grid of the catalogue's taps of one thread
// type (Inch, Metric, Taper) and, for milled parts, a thread length. Applying puts the thread
// on the tapping circle and snaps the circle to the tap's nominal diameter and the hole to its
// drill diameter, both on the tapping circle's centre.
#pragma once

#include <QPointer>

#include <cstdint>
#include <memory>
#include <vector>

#include "forming/tap.h"
#include "machines/ui/controls_form.h"
#include "mill/cut_tool.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class TDataTableGrid;
class CCutToolLibrary;

inline constexpr const char* kUndefinedTapRow = "--= Undefined =--";
inline constexpr const char* kSelectRoundHoleText = "For this machine please select a round hole.";
inline constexpr const char* kTapNotSpecifiedText =
    "Tapping parameters are not specified.\nPlease select appropriate settings.";
inline constexpr const char* kAssignMasterThreadText =
    "Please, assign thread to original hole line at the %s view\nusing Line | Machine | Tapping.";
inline constexpr const char* kReduceMasterThreadText =
    "Please, reduce thread length of original hole at the %s view\nusing Line | Machine | Tapping.";

class TTapControlsForm : public TControlsForm, public ITapControls {
  Q_OBJECT
public:
  explicit TTapControlsForm(QWidget* parent = nullptr);
  ~TTapControlsForm() override;

  // ---- the machine's side
  void AttachToMachine() override;
  void InitPanels() override;
  void LoadLineParams(CMachineDrawingPrim* line, CMachineParams* params) override { ShowLine(line, params); }
  void SaveLineParams(CMachineDrawingPrim* line, CMachineParams* params) override {
    ApplyToLine(line, dynamic_cast<CTapParams*>(params));
  }
  bool LineParamsInvalid() override { return CheckInput(); }
  bool IsSelectionDisabled() override { return FDisabled; }

  // ---- the panel's operations
  void ShowLine(CMachineDrawingPrim* line, CMachineParams* params);
  void ApplyToLine(CMachineDrawingPrim* tapCircle, CTapParams* params) override;
  // True when the input is not acceptable (the user was told why).
  bool CheckInput();
  void Refresh();
  void FormCreate();
  void ThreadTypeRGClick();
  void FullthreadCBClick();
  void ThreadLengthEditExit();

  bool GetSelectedTap(CTapInfo& tap);
  double GetMaxThreadDepth();
  bool IsLinkedCopy();
  CTapParams* GetMasterParams();
  // 0 inch, 1 metric, 2 taper, as the radio buttons say.
  std::uint8_t GetThreadType() const;
  const CTapParams& GetWorkingParams() const { return *FTapParams; }
  CDrawingPrim* GetHoleLine() const { return FHoleLine; }

  // ---- controls
  QWidget* ControlsPanel;
  QLabel* WarningLabel;
  QWidget* TapPanel;
  QWidget* GridPanel;
  QPlainTextEdit* ShapedMaterialsTooltipMemo;
  TDataTableGrid* ThreadSG;
  QWidget* Panel1;
  QRadioButton* InchRadioBtn;
  QRadioButton* MetricRadioBtn;
  QRadioButton* TaperRadioBtn;
  QWidget* LabelsPanel;
  QLabel* TapApproachDirectionLabel;
  QLabel* ThreadTypeNoteLabel;
  QLabel* TaperedLengthLabel;
  QLabel* TaperedDirectionLabel;
  QWidget* ThreadLengthPanel;
  QGroupBox* LengthGroupBox;
  QCheckBox* FullthreadCB;
  QLineEdit* ThreadLengthEdit;

private:
  // The catalogue's taps of each thread type, sorted by diameter and pitch.
  void BuildTapLists();
  void RefreshGrid();
  void RefreshLengthEdit();
  double ReadLengthEdit();
  int LengthUnit() const;
  void CheckThreadTypeButton(std::uint8_t type);
  CDrawingPrim* GetMasterHole();
  // The master check of a linked copy: the warning text when it fails, empty when it passes.
  AnsiString CheckMaster();
  // The thread-length panel for a part with mill lines.
  void PrepareLengthPanel(bool hasTapCircle);

  std::unique_ptr<CCutToolLibrary> FLibrary;
  std::vector<CTapInfo> FTapLists[3];
  bool FUndefinedRow = true;
  std::unique_ptr<CTapParams> FTapParams;
  CDrawingPrim* FHoleLine = nullptr;
  bool FDisabled = false;
};

// Registers the panel class with the machines for the life of the object, and frees the panels
// made meanwhile.
class TapControlsUi {
public:
  TapControlsUi();

private:
  TControlsFormClasses FClasses;
};
