// The material chooser ("Choose Part Material") of the Material command: the raw materials of
// the price file with their properties, greyed when the part's processes cannot use them; the
// stocked thicknesses of the chosen one, bold when they suit the part and grey when not; grain,
// tolerance and the request of a special material.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>
#include <vector>

#include "jobs/material_choice.h"

class CJob;
class CPart;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

class TChoosePartMaterialForm : public QDialog {
  Q_OBJECT
public:
  TChoosePartMaterialForm(QWidget* owner, CJob& job);
  ~TChoosePartMaterialForm() override;

  // The part's material, thickness (mm), grain (0 horizontal) and tolerance (%); written back
  // only when the dialog ends with OK.
  bool Execute(std::int32_t& materialCode, double& thickness, std::uint8_t& grainVertical, double& tolerance);

  // The material of a grid row (null for the empty row) and the thickness of a thickness row.
  TRawMaterial* GetRawMaterialOfRow(int row) const;
  double GetThicknessOfRow(int row) const;
  std::int32_t GetSelectedMaterialCode() const;
  void RawMaterialRowChanged(int row, bool refill);
  void ShapedMaterialsSelectCell(int row);
  void SuggestBtnClick();

  CPartMaterialChoice& Choice() { return FChoice; }

  QTableWidget* RawMaterialsSG = nullptr;
  QTableWidget* ShapedMaterialsSG = nullptr;
  QWidget* ShapedMatPanel = nullptr;
  QLabel* PartSizeInfoPanel = nullptr;
  QLabel* RawMaterialName = nullptr;
  QLabel* lbSpringTemper = nullptr;
  QLabel* SpecMaterialPanel = nullptr;
  QLabel* ToleranceLabel = nullptr;
  QComboBox* ToleranceCombo = nullptr;
  QPushButton* SuggestBtn = nullptr;
  QGroupBox* MaterialGrainGB = nullptr;
  QRadioButton* HorizontallyRB = nullptr;
  QRadioButton* VerticallyRB = nullptr;
  QPushButton* OKBtn = nullptr;

protected:
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void FillRawMaterialsGrid(std::int32_t code);
  void FillThicknessGrid(std::int32_t code, double thickness);
  void FillToleranceCombo(double tolerance);
  void ShowSpecialMaterial(bool show);
  int SelectedThicknessIndex() const;

  CJob& FJob;
  CPart& FPart;
  CPartMaterialChoice FChoice;
  std::vector<double> FTolerances;
  double FInputThickness = 0;
  std::int32_t FShownCode = -1;
  bool FFilling = false;
};

// The dialog on the program's job with the values given; false without a job or on Cancel.
bool ChoosePartMaterial(QWidget* owner, std::int32_t& materialCode, double& thickness, std::uint8_t& grainVertical,
                        double& tolerance);

// The Material command on the job of the program: the dialog with the part's values, stored
// back into the part on OK. False when there is no job or the dialog was cancelled.
bool RunMaterialCommand(QWidget* owner);
