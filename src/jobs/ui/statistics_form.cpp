/*
 * Computes the part's figures and shows them in a fixed-size modal window. The constructor creates
 * all rows with placeholder values and hides the three size rows; FillStatistics replaces the
 * placeholders and reveals the sizes where they apply. ShowStatistics fills first and then blocks
 * until the window is closed, while FillStatistics can be called without opening anything.
 */
#include "jobs/ui/statistics_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "drawing/machine_services.h"
#include "foundation/progress.h"
#include "foundation/unit_text.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "machines/fabrication_machine.h"
#include "machines/part_facts.h"

namespace {

// The parent given here owns the label, so callers never delete it.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

TStatisticsForm::TStatisticsForm(QWidget* owner) : QDialog(owner) {
  setObjectName("StatisticsForm");
  setWindowTitle("Statistics");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(491, 314);
  auto* top = new QVBoxLayout(this);
  auto* topPanel = new QWidget(this);
  topPanel->setObjectName("TopPanel");
  auto* topLayout = new QVBoxLayout(topPanel);
  StatisticsGB = new QGroupBox(" Part ", topPanel);
  StatisticsGB->setObjectName("StatisticsGB");
  auto* grid = new QGridLayout(StatisticsGB);
  // The value column takes the spare width, which keeps the captions as narrow as their text.
  grid->setColumnStretch(1, 1);
  Label1 = MakeLabel(StatisticsGB, "Label1", "Volume:");
  WeightTipLabel = MakeLabel(StatisticsGB, "WeightTipLabel", "Weight:");
  MaxLengthTipLabel = MakeLabel(StatisticsGB, "MaxLengthTipLabel", "Max length:");
  MaxWidthTipLabel = MakeLabel(StatisticsGB, "MaxWidthTipLabel", "Max width:");
  MaxHeightTipLabel = MakeLabel(StatisticsGB, "MaxHeightTipLabel", "Max height:");
  VolumeValueLabel = MakeLabel(StatisticsGB, "VolumeValueLabel", "0.0");
  WeightValueLabel = MakeLabel(StatisticsGB, "WeightValueLabel", "0.0");
  MaxLengthValueLabel = MakeLabel(StatisticsGB, "MaxLengthValueLabel", "");
  MaxWidthValueLabel = MakeLabel(StatisticsGB, "MaxWidthValueLabel", "");
  MaxHeightValueLabel = MakeLabel(StatisticsGB, "MaxHeightValueLabel", "");
  // Pairs each caption with its value, so the loop below puts both on the same grid row; the order
  // here is the order on screen.
  const std::pair<QLabel*, QLabel*> rows[] = {{Label1, VolumeValueLabel},
                                              {WeightTipLabel, WeightValueLabel},
                                              {MaxLengthTipLabel, MaxLengthValueLabel},
                                              {MaxWidthTipLabel, MaxWidthValueLabel},
                                              {MaxHeightTipLabel, MaxHeightValueLabel}};
  int row = 0;
  for (const auto& [caption, value] : rows) {
    grid->addWidget(caption, row, 0);
    grid->addWidget(value, row, 1);
    ++row;
  }
  // After the loop row is 5, one past the last pair (rows 0 to 4). This empty row takes the spare
  // height and keeps the others together at the top.
  grid->setRowStretch(row, 1);
  // Captions and values are hidden together, as an empty value beside a visible caption would look
  // like a missing result.
  for (QLabel* label : {MaxLengthTipLabel, MaxWidthTipLabel, MaxHeightTipLabel, MaxLengthValueLabel,
                        MaxWidthValueLabel, MaxHeightValueLabel})
    label->setVisible(false);
  topLayout->addWidget(StatisticsGB);
  top->addWidget(topPanel, 1);
  auto* buttonsPanel = new QWidget(this);
  buttonsPanel->setObjectName("ButtonsPanel");
  auto* buttons = new QHBoxLayout(buttonsPanel);
  OkBtn = new QPushButton("OK", buttonsPanel);
  OkBtn->setObjectName("OkBtn");
  OkBtn->setDefault(true);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addStretch(1);
  buttons->addWidget(OkBtn);
  buttons->addStretch(1);
  top->addWidget(buttonsPanel);
}

void TStatisticsForm::FillStatistics(CJob& job) {
  CPart* part = job.GetPart();
  // A missing part also gives a null machine, so the one test below covers both cases.
  CFabricationMachine* main = part != nullptr ? part->GetMainFabricationMachine() : nullptr;
  if (main == nullptr) return;
  TPartProperties properties;
  // The properties are an output: volume and weight are read from them at the end, whether or not
  // the sizes are shown.
  part->ComputeProperties(nullptr, properties, false, true);
  std::int32_t pieces = 0;
  // The call also hands back a piece count, which is not used here; only the yes or no decides
  // about the size rows.
  if (!part->HasSeveralPieces(pieces)) {
    double length = 0.0, width = 0.0, height = 0.0;
    main->GetExtents(length, width, height);
    MaxLengthValueLabel->setText(QString::fromStdString(FormatLengthInDisplayUnitsDefault(length)));
    MaxWidthValueLabel->setText(QString::fromStdString(FormatLengthInDisplayUnitsDefault(width)));
    MaxHeightValueLabel->setText(QString::fromStdString(FormatLengthInDisplayUnitsDefault(height)));
    for (QLabel* label : {MaxLengthTipLabel, MaxWidthTipLabel, MaxHeightTipLabel, MaxLengthValueLabel,
                          MaxWidthValueLabel, MaxHeightValueLabel})
      label->setVisible(true);
  }
  CMachineWorks* works = GetMachineWorks();
  // The works object words the volume when there is one; CVellworks makes the same FormatVolume
  // call as the fallback, so both give the same text. The explicit AnsiString keeps the two
  // branches of one type.
  const AnsiString volume = works != nullptr ? works->VolumeToText(properties.Volume)
                                             : AnsiString(FormatVolume(properties.Volume, true));
  // The tilde marks a computed, approximate figure; the initial "0.0" has none, so a value that
  // was never filled can be told apart.
  VolumeValueLabel->setText(QStringLiteral("~") + QString::fromStdString(volume));
  WeightValueLabel->setText(QStringLiteral("~") + QString::fromStdString(FormatWeight(properties.Weight)));
}

void TStatisticsForm::ShowStatistics(CJob& job) {
  FillStatistics(job);
  // Hidden after the computation and before exec, which returns only when the window closes;
  // hidden later, a progress display still up would stay for all that time.
  if (CPart* part = job.GetPart()) part->GetProgress().Hide();
  exec();
}
