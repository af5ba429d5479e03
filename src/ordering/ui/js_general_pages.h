// The General page of the Job settings (quantity, decorative wishes, part description, machine
// substitution) and the Special page ("How did you find us?": the source of sale, remembered as
// the default of later jobs).
#pragma once

#include <functional>
#include <memory>

#include "ordering/ui/job_settings_page.h"

class CJob;
class QCheckBox;
class TDecorativeGroupBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

inline constexpr const char* kFunctionOfPartDescText =
    "IMPORTANT: This information is required. Your description must be complete and understandable to a "
    "machinist. Do not use abbreviations. Use at least 2 words in each box.";
inline constexpr const char* kAllowMachineSubstitutionText =
    "Allows machinist the option to use a better machine than the one selected. For example, for a job you "
    "specify as Laser Cut, the machinist may choose to use a Milling machine.This option does not effect price. "
    "It is recommended to select this option unless you are doing a prototype or test run in preparation for a "
    "longer run.";

class TJS_GeneralInfo_Panel : public TCustomCommonJS {
  Q_OBJECT
public:
  TJS_GeneralInfo_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog);
  ~TJS_GeneralInfo_Panel() override;

  void LoadJS() override;
  void RefreshJS() override;
  void DiscardJS() override;
  void SaveJS() override;

  QWidget* GeneralInfoPanel = nullptr;
  QGroupBox* QuantityGroup = nullptr;
  QLabel* QuantityLabel = nullptr;
  TDecorativeGroupBox* DecorativeGroup = nullptr;
  QPushButton* ExplainBtn = nullptr;
  QGroupBox* DescriptionGroup = nullptr;
  QLineEdit* FunctionOfPartEdit = nullptr;
  QLineEdit* PartUsedInEdit = nullptr;
  QLabel* FOPDescLabel = nullptr;
  QGroupBox* SubstitutionGroup = nullptr;
  QCheckBox* AllowSubsitutionCB = nullptr;
  QPlainTextEdit* memoGeneralAllowMachine = nullptr;

};

class TJS_Special_Panel : public TCustomCommonJS {
  Q_OBJECT
public:
  TJS_Special_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog);

  void LoadJS() override;
  void SaveJS() override;
  void UpdateSourceDetail();
  // The row of the selected source; -1 while none is chosen.
  int ChosenSource() const;

  QWidget* ShipSpecialPanel = nullptr;
  QListWidget* SOSLB = nullptr;
  QLabel* SOSFirstLabel = nullptr;
  QLineEdit* SOSFirstEdit = nullptr;

private:
  void SOSLBClick();
};

// The detail prompt of a source of sale ("" for the friend); null outside 0 to 8.
const char* SourceOfSaleDetailPrompt(int id);
inline constexpr const char* kSourceOfSaleMessageSetting = "SOSMsg";
