// The Contour dialog: the distance from the selected lines to a new contour and its side. Set
// up for Mill 2D it asks a cutter diameter instead and prepares the view for 2D milling
// (app/mill2d_preparation.h).
#pragma once

#include "app/ui/tool_dialog.h"

class CMachineDrawingContainer;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

inline constexpr const char* kContourDistanceError =
    "Error: You have specified zero or negative contour distance.\nPlease enter a positive value.";

class TContourForm : public TToolDialog {
  Q_OBJECT
public:
  explicit TContourForm(QWidget* owner = nullptr);

  // The box and the side from the preferences "New contour offset" and "New contour direction".
  void LoadSettings();
  // On OK: the distance (millimetres) and the side, both remembered in the preferences.
  bool Execute(double& distance, bool& inside);
  // Asks a cutter diameter ("Mill prepare cutter diameter") without the side choice.
  void SetUpForMill2D();
  // Asks the diameter and, on OK, remembers it and replaces the view's export lines by the
  // cutter's paths in cutting order. False when cancelled (nothing changed).
  bool PrepareMill2D(CMachineDrawingContainer& view);

  // OK takes only a positive distance; anything else (zero, negative, not a length) shows the
  // error and keeps the dialog open with the text selected.
  void OKBtnClick();
  // Leaving the box shows what was typed in its plain form ("2*3" becomes "6.000 mm").
  void ContourDistanceEditExit();
  int PlacementIndex() const;
  void SetPlacementIndex(int index);

  QGroupBox* DistanceGB = nullptr;
  QLabel* DistanceLabel = nullptr;
  QLineEdit* ContourDistanceEdit = nullptr;
  QGroupBox* PlacementRG = nullptr;
  QRadioButton* InsideRB = nullptr;
  QRadioButton* OutsideRB = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The typed distance in millimetres; false when the box holds no length.
  bool TypedDistance(double& mm) const;
  QButtonGroup* FPlacement = nullptr;
};
