/*
 * Turns the parameters of one mill line into read-only label texts, hiding the labels and groups
 * that do not apply to it. The constructor builds all controls once; each ShowParams call then
 * stores the parameters and has FillControls rewrite the same controls, so visibility has to be
 * set in both directions. Lengths are converted when the text is made, so a change of display unit
 * or of the parameters appears at the next ShowParams. Nothing is written back to the line.
 */
#include "mill/ui/mill_parameters_panel_form.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

#include "drawing/circular.h"
#include "drawing/drawing_prim.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_prim.h"
#include "foundation/ui/work_area_fit.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "mill/mill_params.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Heights use kUndefinedLineHeight as a marker for "not set"; the comparison allows for rounding
// instead of asking for exact equality.
bool IsDefined(double height) { return std::fabs(height - kUndefinedLineHeight) > 1e-9; }

// Lengths of this panel: millimetres, or inches in inch display.
double InDisplayUnit(double mm) { return CurrentLengthUnit == 1 ? mm / 25.4 : mm; }
const char* UnitText() { return CurrentLengthUnit == 1 ? "\"" : "mm"; }

// For values without a length unit, such as angles: the format must take exactly one double. Text
// beyond 127 characters is cut off, not written past the buffer.
QString Printf(const char* format, double value) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, value);
  return QString::fromLatin1(buffer);
}

// The format must take a double and then a string, in that order, for the converted value and its
// unit. With "Radius: %.2f %s", 12.7 mm gives "Radius: 12.70 mm", or "Radius: 0.50 "" in inch
// display.
QString PrintfLength(const char* format, double mm) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, InDisplayUnit(mm), UnitText());
  return QString::fromLatin1(buffer);
}

// Looks one level into a group: its first item stands for the whole, and an empty group gives
// null. A line that is no group is returned itself.
CDrawingPrim* FirstItem(CDrawingPrim* line) {
  if (auto* group = dynamic_cast<CGroup*>(line); group != nullptr)
    return group->GetItemsCount() > 0 ? group->GetItem(0) : nullptr;
  return line;
}

QLabel* ValueLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

TMillParametersPanelForm::TMillParametersPanelForm(QWidget* owner) : QWidget(owner) {
  setObjectName("MillParametersPanelForm");
  setWindowTitle("MillParametersPanelForm");
  auto* formLayout = new QVBoxLayout(this);
  formLayout->setContentsMargins(0, 0, 0, 0);
  // The groups below are children of this panel and not of the form, so they move with it when it
  // is placed in another window.
  MillParamsPanel = new QWidget(this);
  MillParamsPanel->setObjectName("MillParamsPanel");
  formLayout->addWidget(MillParamsPanel);
  auto* panelLayout = new QVBoxLayout(MillParamsPanel);

  auto* heights = new QGroupBox(" Line Height From ", MillParamsPanel);
  heights->setObjectName("HeightGroup");
  auto* heightsLayout = new QFormLayout(heights);
  HeightValue = ValueLabel("HeightValue", heights);
  OuterHeightValue = ValueLabel("OuterHeightValue", heights);
  SideAngleValue = ValueLabel("SideAngleValue", heights);
  heightsLayout->addRow("Opposite Side:", HeightValue);
  heightsLayout->addRow("Next Outer Line:", OuterHeightValue);
  heightsLayout->addRow("Side Angle:", SideAngleValue);
  panelLayout->addWidget(heights);

  auto* nearEdge = new QGroupBox(" Near Edge ", MillParamsPanel);
  nearEdge->setObjectName("NearEdgeGroup");
  auto* nearLayout = new QVBoxLayout(nearEdge);
  TopEdgeTypeValue = ValueLabel("TopEdgeTypeValue", nearEdge);
  TopEdgeValue1 = ValueLabel("TopEdgeValue1", nearEdge);
  TopEdgeValue2 = ValueLabel("TopEdgeValue2", nearEdge);
  for (QLabel* label : {TopEdgeTypeValue, TopEdgeValue1, TopEdgeValue2}) nearLayout->addWidget(label);
  panelLayout->addWidget(nearEdge);

  // The group's caption doubles the ampersand so that it shows as one.
  auto* farEdge = new QGroupBox(" Far Edge && Bottom ", MillParamsPanel);
  farEdge->setObjectName("FarEdgeGroup");
  auto* farLayout = new QVBoxLayout(farEdge);
  BottomEdgeTypeValue = ValueLabel("BottomEdgeTypeValue", farEdge);
  BottomEdgeValue1 = ValueLabel("BottomEdgeValue1", farEdge);
  HoleBottomValue = ValueLabel("HoleBottomValue", farEdge);
  for (QLabel* label : {BottomEdgeTypeValue, BottomEdgeValue1, HoleBottomValue}) farLayout->addWidget(label);
  panelLayout->addWidget(farEdge);

  GroovesGroup = new QGroupBox(" Grooves ", MillParamsPanel);
  GroovesGroup->setObjectName("GroovesGroup");
  auto* groovesLayout = new QVBoxLayout(GroovesGroup);
  auto* titles = new QHBoxLayout;
  // The titles follow the order of Values[0] to Values[2] in which FillControls prints each
  // groove.
  for (const char* title : {"Top Depth", "Width", "Horizontal Depth"}) titles->addWidget(new QLabel(title, GroovesGroup));
  groovesLayout->addLayout(titles);
  GroovesList = new QListWidget(GroovesGroup);
  GroovesList->setObjectName("GroovesList");
  groovesLayout->addWidget(GroovesList);
  panelLayout->addWidget(GroovesGroup);

  ThreadGroup = new QGroupBox("Thread Parametrs", MillParamsPanel);
  ThreadGroup->setObjectName("ThreadGroup");
  auto* threadLayout = new QFormLayout(ThreadGroup);
  ThreadTypeValue = ValueLabel("ThreadTypeValue", ThreadGroup);
  ThreadDiameterValue = ValueLabel("ThreadDiameterValue", ThreadGroup);
  // Kept as a member, unlike the other captions made by addRow, because FillControls changes its
  // wording with the thread type.
  ThreadPitchLabel = new QLabel("Thread Pitch", ThreadGroup);
  ThreadPitchLabel->setObjectName("ThreadPitchLabel");
  ThreadPitchValue = ValueLabel("ThreadPitchValue", ThreadGroup);
  ThreadLengthValue = ValueLabel("ThreadLengthValue", ThreadGroup);
  ThreadKindLabel = new QLabel("Kind:", ThreadGroup);
  ThreadKindValue = ValueLabel("ThreadKindValue", ThreadGroup);
  threadLayout->addRow("Type:", ThreadTypeValue);
  threadLayout->addRow("Diameter:", ThreadDiameterValue);
  threadLayout->addRow(ThreadPitchLabel, ThreadPitchValue);
  threadLayout->addRow("Length:", ThreadLengthValue);
  threadLayout->addRow(ThreadKindLabel, ThreadKindValue);
  ThreadKindLabel->hide();
  ThreadKindValue->hide();
  panelLayout->addWidget(ThreadGroup);
  panelLayout->addStretch(1);
  FitControlToWorkArea(this);
}

// The pointer is kept after the call, so the parameters must outlive their use here or be replaced
// by another call.
void TMillParametersPanelForm::ShowParams(CMillParams* params) {
  FParams = params;
  FillControls();
}

void TMillParametersPanelForm::FillControls() {
  // All that follows is read through the owner line, so null parameters, a missing line or an
  // owner that is no CDrawingPrim end the fill before a control is touched.
  if (FParams == nullptr || FParams->OwnerLine == nullptr) return;
  auto* line = dynamic_cast<CDrawingPrim*>(FParams->OwnerLine);
  if (line == nullptr) return;
  const TMillEdgeParams& near = FParams->FNearSide;
  const double own = line->GetLineHeight();
  HeightValue->setText(IsDefined(own) ? QString::fromStdString(FormatLengthInDisplayUnitsDefault(own)) : "Undefined");
  // The height of the region directly around the line.
  CMachineViewCallbacks* view = line->GetMachineView();
  // A line outside any machine view, or with no region around it, leaves this null, and the
  // relative height then reads "Undefined".
  CMachineDrawingPrim* outer = view != nullptr ? view->GetOuterRegionOf(line) : nullptr;
  const double outerHeight = outer != nullptr ? outer->GetLineHeight() : kUndefinedLineHeight;
  const bool relativeKnown = outer != nullptr && IsDefined(own) && IsDefined(outerHeight);
  // Negative when the line lies lower than its surroundings: own height 5 inside a region at 20
  // gives -15, a recess, while 20 inside 5 gives +15. The 0.0 used when a height is unknown keeps
  // the recess test below false.
  const double relative = relativeKnown ? own - outerHeight : 0.0;
  OuterHeightValue->setText(relativeKnown ? QString::fromStdString(FormatLengthInDisplayUnitsDefault(relative))
                                          : "Undefined");
  // Angles are stored in radians; a vertical wall of about 1.5708 shows as "90.00 deg".
  SideAngleValue->setText(Printf("%.2f deg", near.SideWallAngle * kDegreesPerRadian));

  // A rounded edge needs one value and a chamfer two. Setting both on each fill removes the angle
  // left from a chamfered line shown before.
  TopEdgeValue1->setVisible(near.NearEdgeShape != kNearEdgeStraight);
  TopEdgeValue2->setVisible(near.NearEdgeShape == kNearEdgeChamfer);
  // NearEdgeSize has two readings: the radius of a rounded edge and the width of a chamfer.
  if (near.NearEdgeShape == kNearEdgeRound) {
    TopEdgeTypeValue->setText("Rounded");
    TopEdgeValue1->setText(PrintfLength("Radius: %.2f %s", near.NearEdgeSize));
  } else if (near.NearEdgeShape == kNearEdgeChamfer) {
    TopEdgeTypeValue->setText("Chamfered");
    TopEdgeValue1->setText(PrintfLength("Width: %.2f %s", near.NearEdgeSize));
    TopEdgeValue2->setText(Printf("Angle: %.2f deg", near.ChamferAngle * kDegreesPerRadian));
  } else {
    TopEdgeTypeValue->setText("Straight");
  }

  const bool roundFar = near.FarEdgeShape == kFarEdgeRound;
  BottomEdgeTypeValue->setText(roundFar ? "Rounded" : "Straight");
  BottomEdgeValue1->setVisible(roundFar);
  // The text is renewed just for a rounded far edge; otherwise the label is hidden, so its old
  // radius is not seen.
  if (roundFar) BottomEdgeValue1->setText(PrintfLength("Radius: %.2f %s", near.FarEdgeRadius));

  // A hole bottom belongs to a round recess that is not cut through: the holes whose bottom the
  // line panel edits.
  const bool recess = relativeKnown && relative < -1e-10;
  // Continuing the example, -15 passes as a recess, but the text appears only if the line is not
  // cut through and its first item is a circle. The cast also accepts classes derived from
  // CCircle.
  const bool hole = recess && !line->IsCutThrough() && dynamic_cast<CCircle*>(FirstItem(line)) != nullptr;
  HoleBottomValue->setVisible(hole);
  // Zero means a taper bottom; any other flag value reads as flat.
  if (hole) HoleBottomValue->setText(QString("Hole bottom is ") + (near.WallFlag == 0 ? "taper" : "flat"));

  GroovesGroup->setVisible(!near.Grooves.empty());
  // Emptied even when the group is hidden, so rows of the previous line do not pile up.
  GroovesList->clear();
  for (const TGrooveParameters& groove : near.Grooves) {
    char buffer[256];
    // Each number is right-aligned in 20 characters to form columns: 2.5 mm prints as 16 spaces
    // and "2.50", followed by the unit. snprintf cuts a row too long for the buffer.
    std::snprintf(buffer, sizeof buffer, "%20.2f %s %20.2f %s %20.2f %s", InDisplayUnit(groove.Values[0]), UnitText(),
                  InDisplayUnit(groove.Values[1]), UnitText(), InDisplayUnit(groove.Values[2]), UnitText());
    GroovesList->addItem(QString::fromLatin1(buffer));
  }

  ThreadGroup->setVisible(near.Threaded);
  // The texts are left alone for a line without a thread, since the whole group is hidden then.
  if (near.Threaded) {
    const TThreadSpec& thread = near.Thread;
    // For this type Pitch is a count of threads per inch, not a length, so it is printed without
    // conversion or unit: 20 shows as "20.00" in either display.
    if (thread.ThreadType == 0) {
      ThreadTypeValue->setText("Unified National");
      ThreadPitchLabel->setText("Threads per Inch");
      ThreadPitchValue->setText(Printf("%.2f", thread.Pitch));
    } else if (thread.ThreadType == 1) {
      ThreadTypeValue->setText("ISO Metric");
      ThreadPitchLabel->setText("Thread Pitch");
      // Here Pitch is a length in millimetres: 1.5 shows as "1.50 mm", or as 0.06 with the inch
      // sign.
      ThreadPitchValue->setText(PrintfLength("%.2f %s", thread.Pitch));
    } else {
      ThreadTypeValue->setText("Undefined");
    }
    ThreadKindValue->setText(thread.LastFlag == 0 ? "Left Hand" : "Right Hand");
    // The length comes from the near side's GetHeight, not from the thread record that supplies
    // the diameter and pitch.
    ThreadLengthValue->setText(PrintfLength("%.2f %s", near.GetHeight()));
    ThreadDiameterValue->setText(PrintfLength("%.2f %s", thread.NominalDiameter));
  }
}
