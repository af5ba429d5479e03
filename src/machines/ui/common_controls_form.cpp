/*
 * Builds a one-page tab widget around a fixed-height group box that shows a value above a
 * read-only note. The constructor makes the whole widget tree, each level parented to the one
 * above, and leaves the value label empty. Text reaches that label only through
 * SetSheetCurvatureValue, while the panel enclosing the group box is the part handed out for other
 * forms to host.
 */
#include "machines/ui/common_controls_form.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

TCommonControlsForm::TCommonControlsForm(QWidget* parent) : QWidget(parent) {
  setObjectName("CommonControlsForm");
  setWindowTitle("Set Line type");

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  auto* formLayout = new QVBoxLayout(this);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->addWidget(PageControl1);

  SpecsPage = new QWidget(PageControl1);
  SpecsPage->setObjectName("SpecsPage");
  PageControl1->addTab(SpecsPage, "Specifications");
  auto* pageLayout = new QVBoxLayout(SpecsPage);
  pageLayout->setContentsMargins(0, 0, 0, 0);

  SpecsPanel = new QWidget(SpecsPage);
  SpecsPanel->setObjectName("SpecsPanel");
  pageLayout->addWidget(SpecsPanel);
  auto* specsLayout = new QVBoxLayout(SpecsPanel);
  specsLayout->setContentsMargins(0, 0, 0, 0);

  PanelSheetCurvature = new QWidget(SpecsPanel);
  PanelSheetCurvature->setObjectName("PanelSheetCurvature");
  // The height is set on the panel itself, so it goes along when the panel moves into another
  // layout.
  PanelSheetCurvature->setFixedHeight(65);
  specsLayout->addWidget(PanelSheetCurvature);
  // The stretch takes the spare height and keeps the panel at the top of the page.
  specsLayout->addStretch(1);
  auto* panelLayout = new QVBoxLayout(PanelSheetCurvature);
  panelLayout->setContentsMargins(0, 0, 0, 0);

  GBSheetCurvature = new QGroupBox(" Sheet curvature ", PanelSheetCurvature);
  GBSheetCurvature->setObjectName("GBSheetCurvature");
  panelLayout->addWidget(GBSheetCurvature);
  auto* boxLayout = new QVBoxLayout(GBSheetCurvature);
  boxLayout->setContentsMargins(8, 2, 8, 2);
  boxLayout->setSpacing(0);

  LabelSheetCurvatureValue = new QLabel(GBSheetCurvature);
  LabelSheetCurvatureValue->setObjectName("LabelSheetCurvatureValue");
  // The highlight colour comes from the label's own palette, so the value stands out under
  // whatever colours the style uses.
  QPalette palette = LabelSheetCurvatureValue->palette();
  palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
  LabelSheetCurvatureValue->setPalette(palette);
  QFont small = LabelSheetCurvatureValue->font();
  // Only sizes above one point are reduced, 9 to 8 for example, because a font's point size must
  // stay positive.
  small.setPointSizeF(small.pointSizeF() > 1 ? small.pointSizeF() - 1 : small.pointSizeF());
  LabelSheetCurvatureValue->setFont(small);
  boxLayout->addWidget(LabelSheetCurvatureValue);

  MemoSheetCurvatureToolTip = new QPlainTextEdit(GBSheetCurvature);
  MemoSheetCurvatureToolTip->setObjectName("MemoSheetCurvatureToolTip");
  MemoSheetCurvatureToolTip->setReadOnly(true);
  MemoSheetCurvatureToolTip->setFrameShape(QFrame::NoFrame);
  MemoSheetCurvatureToolTip->setPlainText("Maximum curvature of sheet as radius of the corresponding arc. ");
  // The memo reads as a note on the group's own background.
  MemoSheetCurvatureToolTip->viewport()->setAutoFillBackground(false);
  MemoSheetCurvatureToolTip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  boxLayout->addWidget(MemoSheetCurvatureToolTip);
}

void TCommonControlsForm::SetSheetCurvatureValue(const AnsiString& text) {
  LabelSheetCurvatureValue->setText(QString::fromStdString(text));
}
