/*
 * Narrows the mill's property panel to the settings of a molded line and adds a page for the
 * repeat count. ShowLine loads a line through the mill's LoadLine and then adapts the edge
 * controls to it; the way back is the mill's own StoreLine. The count is read from the molding's
 * run but written to its tool, and both directions do nothing when the owner is not an injection
 * molding.
 */
#include "forming/ui/injection_mold_controls_form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "drawing/drawing_prim.h"
#include "forming/injection_mold.h"
#include "forming/ui/vac_mold_controls_form.h"
#include "foundation/ui/spin_edit.h"
#include "foundation/ui/work_area_fit.h"
#include "machines/machine_companions.h"

TInjectionMoldControlsForm::TInjectionMoldControlsForm(QWidget* parent) : TMillControlsForm(parent) {
  setObjectName("InjectionMoldControlsForm");

  // The page goes into the tab control the mill panel has already made. SpecsTS is filled in by
  // this call, and FocusSpecControls needs it to bring the page to the front.
  InjectionSpecsPanel = AddPanelPage(PageControl, "Repeat Count", "SpecsTS", "InjectionSpecsPanel", SpecsTS);
  auto* specs = new QVBoxLayout(InjectionSpecsPanel);

  RepeatCountGB = new QGroupBox(" Repeat Count ", InjectionSpecsPanel);
  RepeatCountGB->setObjectName("RepeatCountGB");
  auto* repeat = new QHBoxLayout(RepeatCountGB);
  Label_RepeatCount_Note = new QLabel(kInjectionRepeatCountNote, RepeatCountGB);
  Label_RepeatCount_Note->setObjectName("Label_RepeatCount_Note");
  Label_RepeatCount_Note->setWordWrap(true);
  UpCountSE = NewRepeatCountSpinEdit(RepeatCountGB);
  repeat->addWidget(Label_RepeatCount_Note, 1);
  repeat->addWidget(UpCountSE);
  specs->addWidget(RepeatCountGB);
  specs->addStretch(1);

  connect(UpCountSE, &TCSpinEdit1::OnChange, this, [this] { UpCountSEChange(); });
  FitControlToWorkArea(this);
}

void TInjectionMoldControlsForm::InitPanels() {
  // The mill's choices are made first, so that the two assignments below have the last word.
  TMillControlsForm::InitPanels();
  RunMachineControlsPanel = LineInfoControlsPanel;
  SpecificationsPanel = InjectionSpecsPanel;
}

CInjectionMolding* TInjectionMoldControlsForm::Molding() const { return dynamic_cast<CInjectionMolding*>(FOwnerMachine); }

void TInjectionMoldControlsForm::AttachToMachine() { FillMillChoiceListsOfMold(*this); }

bool TInjectionMoldControlsForm::IsAuxiliaryLine() const {
  // Either a source ident other than -1 or the pair Linked and Auxiliary marks the line; Linked
  // alone is not enough. With no line the answer is false, so the edge groups stay enabled.
  CDrawingPrim* line = Line();
  return line != nullptr && (line->CopySourceIdent != -1 || (line->Linked && line->Auxiliary));
}

void TInjectionMoldControlsForm::ShowLine(CMachineDrawingPrim* line, CMachineParams* params) {
  LoadLine(line, params);
  // Has to follow LoadLine, since it asks Line() about the line now on the page.
  SetupEdgeControls();
  // Repeated after each load, so that nothing the mill's loading did to these controls can bring
  // them back.
  for (QWidget* hidden : {static_cast<QWidget*>(GroovesCB), static_cast<QWidget*>(GroovesParametersBtn),
                          static_cast<QWidget*>(BoundaryNotesPanel), static_cast<QWidget*>(LineIsGroup)}) {
    hidden->setVisible(false);
    hidden->setEnabled(false);
  }
}

void TInjectionMoldControlsForm::SetupEdgeControls() {
  SideWallGroup->setVisible(true);
  FarEdgeGroup->setVisible(true);
  // Enabled for auxiliary lines too: unlike the three groups below, the near edge stays editable
  // there.
  NearEdgeGroup->setEnabled(true);
  const bool own = !IsAuxiliaryLine();
  for (QWidget* group : {static_cast<QWidget*>(HeightGroup), static_cast<QWidget*>(SideWallGroup),
                         static_cast<QWidget*>(FarEdgeGroup)})
    group->setEnabled(own);
}

void TInjectionMoldControlsForm::FocusSpecControls() {
  if (PageControl != nullptr) PageControl->setCurrentWidget(SpecsTS);
  UpCountSE->setFocus();
}

void TInjectionMoldControlsForm::LoadSpecifications() {
  CInjectionMolding* molding = Molding();
  if (molding == nullptr) return;
  const std::int32_t count = molding->GetRun()->GetRepeatCount();
  // The change signal is held back while the value is set, so that loading does not count as an
  // edit by the user. SpecsChanged is cleared last for the same reason.
  UpCountSE->SetSkipChange(true);
  UpCountSE->SetValue(count > 0 ? count : 1);
  UpCountSE->SetSkipChange(false);
  SpecsChanged = false;
}

// The limits are 1 and 100, so a typed 250 is stored as 100 and a 0 as 1.
void TInjectionMoldControlsForm::StoreSpecifications() {
  CInjectionMolding* molding = Molding();
  if (molding == nullptr) return;
  // A typed count beyond the spin edit's range is held to it.
  molding->GetTool()->FRepeatCount = std::clamp(UpCountSE->GetValue(), kMinRepeatCount, kMaxRepeatCount);
}

InjectionMoldUi::InjectionMoldUi() { FClasses.Add<TInjectionMoldControlsForm>(kInjectionMoldControlsFormClass); }
