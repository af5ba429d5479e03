// "Statistics": the approximate volume and weight of the designed part and, for a part of one
// piece, its largest length, width and height in the display unit.
#pragma once

#include <QDialog>

class CJob;
class QGroupBox;
class QLabel;
class QPushButton;

class TStatisticsForm : public QDialog {
  Q_OBJECT
public:
  explicit TStatisticsForm(QWidget* owner = nullptr);

  // Fills the values from the job's part (without a main fabrication machine the values stay
  // "0.0" and the sizes hidden), then shows the window modally.
  void ShowStatistics(CJob& job);
  // The filling alone.
  void FillStatistics(CJob& job);

  QGroupBox* StatisticsGB = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* WeightTipLabel = nullptr;
  QLabel* MaxLengthTipLabel = nullptr;
  QLabel* MaxWidthTipLabel = nullptr;
  QLabel* MaxHeightTipLabel = nullptr;
  QLabel* MaxLengthValueLabel = nullptr;
  QLabel* MaxWidthValueLabel = nullptr;
  QLabel* MaxHeightValueLabel = nullptr;
  QLabel* WeightValueLabel = nullptr;
  QLabel* VolumeValueLabel = nullptr;
  QPushButton* OkBtn = nullptr;
};
