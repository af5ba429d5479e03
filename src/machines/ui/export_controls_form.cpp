/*
 * Makes a one-page panel that only displays a fixed description. The constructor builds the page
 * and label, and InitPanels later offers their container as the line settings. Loading and saving
 * keep the base's empty versions, so line parameters pass through unchanged.
 */
#include "machines/ui/export_controls_form.h"

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/ui/work_area_fit.h"

const char* const kExportDescriptionText =
    "Use this selection to prepare lines and text for export to machine controller software. These lines are "
    "normally created automatically by the Prepare and Sequence commands.";

TExportMachineControlsForm::TExportMachineControlsForm(QWidget* parent) : TControlsForm(parent) {
  setObjectName("ExportMachineControlsForm");
  setWindowTitle("Null Machine Controls");
  resize(629, 582);

  QVBoxLayout* sheetLayout = AddLineMachinePage(PageControl, TabSheet2);

  NullControlsPanel = new QWidget(TabSheet2);
  NullControlsPanel->setObjectName("NullControlsPanel");
  sheetLayout->addWidget(NullControlsPanel);
  auto* nullLayout = new QVBoxLayout(NullControlsPanel);
  nullLayout->setContentsMargins(10, 10, 10, 10);

  Label1 = new QLabel(kExportDescriptionText, NullControlsPanel);
  Label1->setObjectName("Label1");
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  nullLayout->addWidget(Label1);
  nullLayout->addStretch(1);
  FormCreate();
}

void TExportMachineControlsForm::InitPanels() {
  // The base clears all three containers, so it must run before the assignment; the tool and
  // specification containers stay null.
  TControlsForm::InitPanels();
  RunMachineControlsPanel = NullControlsPanel;
}

void TExportMachineControlsForm::FormCreate() { FitControlToWorkArea(this); }
