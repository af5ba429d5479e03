// The export machine's panel: a description of export lines, nothing to set.
#pragma once

#include "machines/ui/controls_form.h"

class QLabel;
class QTabWidget;

class TExportMachineControlsForm : public TControlsForm {
  Q_OBJECT
public:
  explicit TExportMachineControlsForm(QWidget* parent = nullptr);

  // Lends NullControlsPanel as the line settings.
  void InitPanels() override;
  void FormCreate();

  QTabWidget* PageControl;
  QWidget* TabSheet2;
  QWidget* NullControlsPanel;
  QLabel* Label1;
};

extern const char* const kExportDescriptionText;
