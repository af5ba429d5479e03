// "Edge design", the mill's property panel. Its "Line Info" page edits one mill line: the height
// (absolute from the mill table or relative to the region around the line), the boundary flag,
// the near edge (straight, round, chamfer), the side wall's angle and grooves, and the far edge or
// the bottom of a blind hole. Its "Specifications" page edits the mill's part-wide settings
// (tolerances, surface finish, machining of raw-stock and sawed surfaces, manual milling). A
// third page holds the panel the mill simulator docks its operation list into.
//
// The panel edits a private copy of the line's mill parameters: loading a line copies them in,
// storing copies them back. Heights are the line's own and are written to it on storing.
#pragma once

#include <QPointer>

#include <memory>
#include <vector>

#include "machines/ui/controls_form.h"
#include "mill/ui/mill_parameters_panel_form.h"

class CDrawingPrim;
class CMill;
class CMillParams;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TRadioGroup;

inline constexpr const char* kRemoveAllGroovesText = "Remove all grooves?";
inline constexpr const char* kHeightTooLargeText =
    "Error: You specified a height that is too large (%s) for this machine.\nPlease reduce to %s.";
inline constexpr const char* kUndefinedHeightText = "Undefined";
inline constexpr const char* kFarOffsetTip =
    "The selected angle will offset the position of the far edge. The near edge will match the line position in the "
    "drawing.";
inline constexpr const char* kNearOffsetTip =
    "The selected angle will offset the position of the near edge. The far edge will match the line position in the "
    "drawing.";

class TMillControlsForm : public TControlsForm {
  Q_OBJECT
public:
  explicit TMillControlsForm(QWidget* parent = nullptr);
  ~TMillControlsForm() override;

  // ---- the panel protocol
  void AttachToMachine() override;
  void InitPanels() override;
  void LoadLineParams(CMachineDrawingPrim* line, CMachineParams* params) override { LoadLine(line, params); }
  void SaveLineParams(CMachineDrawingPrim* line, CMachineParams* params) override { StoreLine(line, params); }
  bool LineParamsInvalid() override { return CheckLine(); }
  void FocusLineControls() override { FocusFirstControl(); }
  void FocusSpecControls() override { FocusSpecifications(); }
  void LoadSpecs() override { LoadSpecifications(); }
  void StoreSpecs() override { StoreSpecifications(); }
  void ResetSpecsToDefaults() override { DefaultSpecifications(); }
  void RefillValueLists() override { FillChoiceLists(); }

  void LoadLine(CMachineDrawingPrim* line, CMachineParams* params);
  void StoreLine(CMachineDrawingPrim* line, CMachineParams* params);
  // True when the line's settings were refused (the user was told why).
  bool CheckLine();
  void FocusFirstControl();
  void FocusSpecifications();
  void LoadSpecifications();
  // Also when a tolerance the material no longer offers is shown as its nearest offer.
  bool SpecsModified() override;
  void StoreSpecifications();
  void DefaultSpecifications();
  void FillChoiceLists();

  // ---- handlers
  void AbsoluteHeightEdited();
  void RelativeHeightEdited();
  void AbsoluteHeightExit();
  void RelativeHeightExit();
  void ThruBtnClick();
  void ExplainBtnClick();
  void TopEdgeRBClick();
  void TopEdgeRadiusChange();
  void ChamferAngleChange();
  void ChamferDistanceChange();
  void AngleCBChange();
  void BottomEdgeRBClick();
  void BottomEdgeRadiusChange();
  void BlindHoleRGClick();
  void GroovesCBClick();
  void GroovesParametersBtnClick();
  void BoundaryCBClick();

  // The working copy and the state the rules read.
  CMillParams& Params() const { return *FParams; }
  CDrawingPrim* Line() const { return FLine; }
  double OuterHeight() const { return FOuterHeight; }
  std::uint8_t HeightMode() const { return FHeightMode; }
  double HeightValue() const { return FHeightValue; }
  bool HasOuterRegion() const { return FHasOuterRegion; }
  double MaxDrillDiameter() const { return FMaxDrillDiameter; }
  void SetMaxDrillDiameter(double mm) { FMaxDrillDiameter = mm; }
  // The hole bottom a new height gives the line: the drill's point for a circle no wider than the
  // largest drill, flat otherwise.
  std::uint8_t DefaultHoleBottom() const;

  QTabWidget* PageControl;
  QWidget* LineInfoTS;
  QWidget* LineInfoControlsPanel;
  QGroupBox* LineIsGroup;
  QCheckBox* BoundaryCB;
  QGroupBox* HeightGroup;
  QWidget* HeightPanel;
  QLineEdit* HeightFromMilltableEdit;
  QWidget* FromNextOuterPanel;
  QLineEdit* HeightFromOuterRegionEdit;
  QLabel* FromOppositeSidePointingImage;
  QLabel* FromNextOuterLinePointingImage;
  QLabel* RelAndAbsDiagram;
  QLabel* AbsDiagram;
  QPushButton* ExplainBtn;
  QPushButton* ThruBtn;
  QGroupBox* BoundaryNotesPanel;
  QPlainTextEdit* BoundaryNotesMemo;
  QGroupBox* TipPanel;
  QGroupBox* NearEdgeGroup;
  QRadioButton* TopEdgeStraightRB;
  QRadioButton* TopEdgeRoundedRB;
  QRadioButton* TopEdgeChamferRB;
  QLabel* TopEdgeRadiusLabel;
  QComboBox* TopEdgeRadiusCB;
  QLabel* ChamferAngleLabel;
  QComboBox* ChamferAngleCB;
  QLabel* ChamferDistanceLabel;
  QLineEdit* ChamferDistanceEdit;
  QGroupBox* SideWallGroup;
  QComboBox* AngleCB;
  QLabel* AngleTipLabel;
  QLabel* EdgeImage1;
  QLabel* EdgeImage2;
  QLabel* EdgeImage3;
  QCheckBox* GroovesCB;
  QPushButton* GroovesParametersBtn;
  QGroupBox* FarEdgeGroup;
  QWidget* FarEdgeTopPanel;
  QRadioButton* BottomEdgeStraightRB;
  QRadioButton* BottomEdgeRoundedRB;
  QLabel* BottomEdgeRadiusLabel;
  QComboBox* BottomEdgeRadiusCB;
  QWidget* FarEdgeBottomPanel;
  TRadioGroup* BlindHoleRG;
  QLabel* DrillShapeHoleBtmImage;
  QLabel* FlatHoleBtmImage;

  QWidget* SpecificationsTS;
  QWidget* SpecificationsSB;
  QComboBox* AccuracyForOneViewCombo;
  QComboBox* AccuracyForRemountCombo;
  QComboBox* SurfaceUniformityCombo;
  QLabel* UniformityUnitsLabel;
  QGroupBox* MachineAllSurfacesPanel;
  QLabel* MachineAllSurfacesLabel;
  QCheckBox* MachineAllSurfacesCB;
  QGroupBox* PreCutPanel;
  QCheckBox* MachinePreCutSurfaces;
  QGroupBox* LathePanel;
  QCheckBox* AllowManualMillCB;

  QWidget* TabSheetProbaTS;
  QWidget* TopLeftPanel;

private:
  CMill* Mill() const;
  void RefreshPage();
  void SelectSideAngle();
  void ApplySideAngleRule();
  void ApplyFarEdgeRule();
  void ShowNearEdgeControls();
  void ShowFarEdgeControls();
  void ShowHoleBottomPicture();
  bool IsAuxiliary() const;
  bool IsCircleLine(double* diameter = nullptr) const;
  // The text parsed as a length in the display unit; 0 when it does not read.
  static double ReadLength(const QLineEdit* edit);
  static QString LengthText(double mm);
  void SetEditText(QLineEdit* edit, const QString& text);

  std::unique_ptr<CMillParams> FParams;
  CDrawingPrim* FLine = nullptr;
  bool FHasInnerRegion = false;
  double FOuterHeight;
  std::uint8_t FHeightMode = 1;
  double FHeightValue = 0.0;
  bool FHasOuterRegion = false;
  std::vector<double> FNearRadii;
  std::vector<double> FFarRadii;
  double FMaxDrillDiameter = 0.0;
  std::vector<double> FOneFaceTolerances;
  std::vector<double> FRemountTolerances;
  // A tolerance of the mill no longer offered was shown as its nearest offer: OK stores that.
  bool FTolerancesMoved = false;
  std::vector<double> FFinishes;  // microns, behind the finish combo's items
  bool FRefreshing = false;
};

// "Null Machine Controls": the lathe's panel only explains that turned parts go to the mill, and
// refuses every line so that the machine dialog stays open.
class TLatheControlsForm : public TControlsForm {
  Q_OBJECT
public:
  explicit TLatheControlsForm(QWidget* parent = nullptr);
  void InitPanels() override;
  bool LineParamsInvalid() override { return true; }

  QTabWidget* PageControl = nullptr;
  QWidget* LatheControlsPanel = nullptr;
  QPlainTextEdit* memoLatheMachine = nullptr;
};

// Registers the mill's and the lathe's panel classes and installs the mill parameters panel for
// the life of the object; the panels made meanwhile are freed with it. Make it after the
// QApplication, free it before.
class MillUi {
public:
  MillUi();
  ~MillUi();
  MillUi(const MillUi&) = delete;
  MillUi& operator=(const MillUi&) = delete;

  TMillParametersPanelForm* ParametersPanel() const { return FParametersPanel; }

private:
  TControlsFormClasses FClasses;
  QPointer<TMillParametersPanelForm> FParametersPanel;
};
