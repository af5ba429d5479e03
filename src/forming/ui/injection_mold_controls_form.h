// The injection molding's property panel: the mill's line page reduced to what a molded part
// needs (heights, near edge, side wall and far edge of a line; no grooves, no boundary notes, no
// line-kind choice), and a specifications page with the repeat count, the copies of the design
// in the mold, which the mold holds.
#pragma once

#include "mill/ui/mill_controls_form.h"

class CInjectionMolding;
class QGroupBox;
class QLabel;
class TCSpinEdit1;

inline constexpr const char* kInjectionRepeatCountNote =
    "The tooling can have one copy of your design or several. By repeating your design in the tool more than once, "
    "the cost of running parts decreases but the cost of the tooling increases.";

class TInjectionMoldControlsForm : public TMillControlsForm {
  Q_OBJECT
public:
  explicit TInjectionMoldControlsForm(QWidget* parent = nullptr);

  // ---- the panel protocol
  void AttachToMachine() override;
  void InitPanels() override;
  void LoadLineParams(CMachineDrawingPrim* line, CMachineParams* params) override { ShowLine(line, params); }
  void SaveLineParams(CMachineDrawingPrim* line, CMachineParams* params) override { ApplyToLine(line, params); }
  void FocusSpecControls() override;
  void LoadSpecs() override { LoadSpecifications(); }
  void StoreSpecs() override { StoreSpecifications(); }
  void ResetSpecsToDefaults() override { ResetSpecifications(); }
  void RefillValueLists() override { AttachToMachine(); }

  // The line's mill parameters and height into the page, the edge controls set up for it, the
  // grooves, boundary notes and line-kind choice hidden.
  void ShowLine(CMachineDrawingPrim* line, CMachineParams* params);
  // The page's parameters and height into the line, and into its linked copies.
  void ApplyToLine(CMachineDrawingPrim* line, CMachineParams* params) { StoreLine(line, params); }
  // The side wall and far edge shown; height, side wall and far edge enabled unless the line is
  // an auxiliary copy (a line brought in from another view).
  void SetupEdgeControls();
  // The mold's repeat count, 1 when it is not positive.
  void LoadSpecifications();
  // The spin edit's count into the mold, held to 1..100.
  void StoreSpecifications();
  // The repeat count has no default to go back to.
  void ResetSpecifications() {}

  // ---- handlers
  void UpCountSEChange() { SpecsChanged = true; }

  CInjectionMolding* Molding() const;

  QWidget* SpecsTS;
  QWidget* InjectionSpecsPanel;
  QGroupBox* RepeatCountGB;
  QLabel* Label_RepeatCount_Note;
  TCSpinEdit1* UpCountSE;

private:
  bool IsAuxiliaryLine() const;
};

// Registers the injection molding's panel class for its life; the panels made through it are
// freed with it. Make it after the QApplication, free it before.
class InjectionMoldUi {
public:
  InjectionMoldUi();

private:
  TControlsFormClasses FClasses;
};
