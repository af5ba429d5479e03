/*
 * Puts other owners' widgets on two tab pages and returns them afterwards. ShowLine finds the
 * line's parameters object, asks it and its operation set for a panel each, and hands these to
 * Borrow, which first returns the panel held before through GiveBack. Each loan records the former
 * parent and hidden state, so GiveBack needs nothing else to undo the move. A stack then shows the
 * tabs if either loan holds a panel, and a label otherwise.
 */
#include "app/ui/line_parameters_dock.h"

#include <QLabel>
#include <QLayout>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "drawing/drawing_prim.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/machine_params.h"

namespace {

QWidget* NewPage(const char* name, QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(name);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  return page;
}

// A selected line is mostly a group of its pieces: the first piece carries the parameters.
CMachineParams* ParamsOfLine(CMachineDrawingPrim* line) {
  if (line == nullptr) return nullptr;
  // An empty group, or one whose first item has no parameters, falls through to the parameters of
  // the line itself.
  if (auto* group = dynamic_cast<CGroup*>(line); group != nullptr && group->GetItemsCount() > 0)
    if (CDrawingPrim* first = group->GetItem(0); first != nullptr && first->GetMachineParams() != nullptr)
      return first->GetMachineParams();
  return line->GetMachineParams();
}

}  // namespace

TLineParametersDock::TLineParametersDock(QWidget* parent) : QDockWidget(kLineParametersDockTitle, parent) {
  setObjectName("LineParametersDock");
  FStack = new QStackedWidget(this);
  NoLineLabel = new QLabel(kNoLineParametersText, FStack);
  NoLineLabel->setObjectName("NoLineLabel");
  NoLineLabel->setWordWrap(true);
  NoLineLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  FStack->addWidget(NoLineLabel);
  Pages = new QTabWidget(FStack);
  Pages->setObjectName("LineParametersPages");
  ParametersPage = NewPage("ParametersPage", Pages);
  OperationsPage = NewPage("OperationsPage", Pages);
  Pages->addTab(ParametersPage, "Parameters");
  Pages->addTab(OperationsPage, "Operations");
  FStack->addWidget(Pages);
  setWidget(FStack);
  setMinimumWidth(320);
}

TLineParametersDock::~TLineParametersDock() {
  // The panels leave before the base class deletes its child widgets; one still on a page would be
  // deleted with it.
  GiveBack(FOperations);
  GiveBack(FParameters);
}

void TLineParametersDock::Borrow(TLoan& loan, QWidget* panel, QWidget* page) {
  // A panel already on loan stays put, which spares it a hide, a move and a show on refresh.
  if (loan.Panel == panel && panel != nullptr) return;
  GiveBack(loan);
  if (panel == nullptr) return;
  loan.Panel = panel;
  // Parent and hidden state are read before setParent, which changes both.
  loan.OldParent = panel->parentWidget();
  loan.WasHidden = panel->isHidden();
  panel->setParent(page);
  page->layout()->addWidget(panel);
  panel->show();
}

void TLineParametersDock::GiveBack(TLoan& loan) {
  // Reads null if the panel was destroyed during the loan, and then nothing is left to return.
  QWidget* panel = loan.Panel;
  loan.Panel = nullptr;
  if (panel == nullptr) return;
  // Hidden first: a panel that draws something for what it shows takes it away as it goes.
  panel->hide();
  panel->setParent(loan.OldParent);
  // setParent does not place the panel in the parent's layout, so it is added there separately.
  if (loan.OldParent != nullptr && loan.OldParent->layout() != nullptr) loan.OldParent->layout()->addWidget(panel);
  if (!loan.WasHidden) panel->show();
}

void TLineParametersDock::ShowLine(CMachineDrawingPrim* line, bool refresh) {
  CMachineParams* params = ParamsOfLine(line);
  // The parameters are compared too, since the same line may have come to carry another parameters
  // object.
  if (!refresh && line == FShownLine && params == FShownParams) return;
  FShownLine = line;
  FShownParams = params;
  QWidget* parameters = nullptr;
  QWidget* operations = nullptr;
  if (params != nullptr) {
    parameters = static_cast<QWidget*>(params->GetPropertiesPanel());
    CMachineOperationParams* set = params->GetOperationParams();
    operations = set != nullptr ? static_cast<QWidget*>(set->GetPropertiesPanel()) : nullptr;
  }
  Borrow(FParameters, parameters, ParametersPage);
  Borrow(FOperations, operations, OperationsPage);
  const bool any = FParameters.Panel != nullptr || FOperations.Panel != nullptr;
  Pages->setTabEnabled(0, FParameters.Panel != nullptr);
  Pages->setTabEnabled(1, FOperations.Panel != nullptr);
  // A current page that has its panel stays in front; otherwise page 0 is preferred, and with
  // operations alone page 1 opens.
  if (any && !Pages->isTabEnabled(Pages->currentIndex())) Pages->setCurrentIndex(FParameters.Panel != nullptr ? 0 : 1);
  // A selected line without pages is not "no line": the label says which of the two it is.
  NoLineLabel->setText(line != nullptr ? kNoLinePanelsText : kNoLineParametersText);
  FStack->setCurrentWidget(any ? static_cast<QWidget*>(Pages) : NoLineLabel);
}
