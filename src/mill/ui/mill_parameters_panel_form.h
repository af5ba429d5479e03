// The read-only text of a mill line's parameters: its heights, side angle, near and far edges,
// hole bottom, grooves and thread. One form serves the whole program; the line-parameters dock of
// the main window borrows its panel MillParamsPanel, which CMillParams::GetPropertiesPanel fills.
#pragma once

#include <QWidget>

class CMillParams;
class QGroupBox;
class QLabel;
class QListWidget;

class TMillParametersPanelForm : public QWidget {
  Q_OBJECT
public:
  explicit TMillParametersPanelForm(QWidget* owner = nullptr);

  // Keeps the parameters (not owned) and fills the controls; nothing is shown of parameters
  // without a line.
  void ShowParams(CMillParams* params);
  CMillParams* Params() const { return FParams; }

  QWidget* MillParamsPanel;
  QLabel* HeightValue;
  QLabel* OuterHeightValue;
  QLabel* SideAngleValue;
  QLabel* TopEdgeTypeValue;
  QLabel* TopEdgeValue1;
  QLabel* TopEdgeValue2;
  QLabel* BottomEdgeTypeValue;
  QLabel* BottomEdgeValue1;
  QLabel* HoleBottomValue;
  QGroupBox* GroovesGroup;
  QListWidget* GroovesList;
  QGroupBox* ThreadGroup;
  QLabel* ThreadTypeValue;
  QLabel* ThreadDiameterValue;
  QLabel* ThreadPitchLabel;
  QLabel* ThreadPitchValue;
  QLabel* ThreadLengthValue;
  QLabel* ThreadKindLabel;
  QLabel* ThreadKindValue;

private:
  void FillControls();

  CMillParams* FParams = nullptr;
};
