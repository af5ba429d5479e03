// The specification controls several machine kinds share: one form, made at start-up, whose
// sheet-curvature panel travels into the specifications panel of whichever machine shows it.
#pragma once

#include <QWidget>

#include "machines/costing_texts.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QTabWidget;

class TCommonControlsForm : public QWidget, public ICommonSpecControls {
  Q_OBJECT
public:
  explicit TCommonControlsForm(QWidget* parent = nullptr);

  // The value text of the sheet-curvature line, and the panel its specification line carries.
  void SetSheetCurvatureValue(const AnsiString& text) override;
  TControlRef GetSheetCurvaturePanel() override { return PanelSheetCurvature; }

  QTabWidget* PageControl1;
  QWidget* SpecsPage;
  QWidget* SpecsPanel;
  QWidget* PanelSheetCurvature;
  QGroupBox* GBSheetCurvature;
  QLabel* LabelSheetCurvatureValue;
  QPlainTextEdit* MemoSheetCurvatureToolTip;
};
