// The comment machine's panel: whether a comment line is solid or dashed and whom it is shown
// to. The machine chooser borrows its line-settings container.
#pragma once

#include <memory>

#include "machines/ui/controls_form.h"

class CCommentParams;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTabWidget;
class TRadioGroup;

class TCommentMachineControlsForm : public TControlsForm {
  Q_OBJECT
public:
  explicit TCommentMachineControlsForm(QWidget* parent = nullptr);
  ~TCommentMachineControlsForm() override;

  // Makes the panel's parameters, lends NullControlsPanel as the line settings and writes the
  // two descriptions.
  void InitPanels() override;
  // Shows the parameters: "Dashed" for line type 2, "Solid" for every other; the addressee.
  void LoadLineParams(CMachineDrawingPrim* line, CMachineParams* params) override;
  // Copies the panel's parameters into the line's.
  void SaveLineParams(CMachineDrawingPrim* line, CMachineParams* params) override;

  // The handlers of the form and its controls.
  void FormCreate();
  void PassCommentRGClick();
  void CommentsToMyselfRBClick();
  void CommentsToMachinistRBClick();

  // The parameters the controls show and edit.
  const CCommentParams& Params() const { return *FParams; }

  QTabWidget* PageControl;
  QWidget* TabSheet2;
  QWidget* NullControlsPanel;
  QWidget* GroupBoxesPanel;
  QWidget* LineIsPanel;
  TRadioGroup* LineTypeRG;
  QWidget* ShowCommentsPanel;
  QGroupBox* ShowCommentsToGB;
  QWidget* TopPanel;
  QRadioButton* CommentsToMyselfRB;
  QLabel* DescriptionLabel;
  QWidget* Panel1;
  QRadioButton* CommentsToMachinistRB;
  QLabel* MachinistCommentsLabel;

private:
  std::unique_ptr<CCommentParams> FParams;
  // The two addressees lie on different panels; the group keeps them exclusive.
  QButtonGroup* Addressees;
};

// The texts the panel shows.
extern const char* const kCommentDescriptionText;
extern const char* const kMachinistCommentsText;
