// The Finishing page of the Job settings: the finishing methods some fabricator offers, listed
// by type then name, the incompatible ones in grey; the chosen methods with their sides, the
// powder-coat colour and the round-corner radius, stored in the finisher when the page applies.
#pragma once

#include <cstdint>
#include <vector>

#include "machines/finishing_methods.h"
#include "ordering/ui/job_settings_page.h"

class CCADStringGrid;
class CMachineTool;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;

inline constexpr const char* kNoFinishingMethodsNoMaterialText =
    "No %s methods are available because you haven't selected a material (Job | Material).";
inline constexpr const char* kNoFinishingMethodsForMaterialText =
    "No finishing methods are available for the material you selected (%s).";
inline constexpr const char* kMethodNotSupportedText = "Warning: %s is not currently supported.";
inline constexpr const char* kMethodNotCompatibleText =
    "Warning: Selected finishing method (%s) is not compatible with the material you selected.";
inline constexpr const char* kInvalidRoundCornerRadiusText = "\"%s\" is not a valid round corner radius.";
// Where the stock powder-coat colours are listed.
inline constexpr const char* kPowderCoatColorsPage = "https://www.tessaline.com/powder-coat-colors";

struct CFinishingMethodObject {
  AnsiString Key;  // the row's type text immediately followed by its name text
  std::int32_t MethodID = 0;
  bool Compatible = true;
};

class TJS_Finishing_Panel : public TCustomCommonJS {
  Q_OBJECT
public:
  TJS_Finishing_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog);

  // The finisher machine (type 3), handed over by the dialog; may be null.
  void SetFinisher(CMachineTool* finisher) { FFinisher = finisher; }

  void LoadJS() override;
  void SaveJS() override;
  // Refuses an unparsable round-corner radius while the round-corner method is chosen.
  bool CanHideJS() override;

  void BuildMethodsGrid();
  void UpdateMethodControls();
  void UpdateSummaryMemo();
  // The object of a grid row by its type and name texts (case ignored); null when none.
  CFinishingMethodObject* RowMethodObject(int row);
  int UsedMethodIndex(std::int32_t methodID) const;
  void UnselectMethod(std::int32_t methodID);

  // The grid's double click, the side boxes' click, as the user gives them.
  void FinishingPropSGDblClick();
  void BrushCheckBoxClick(QCheckBox* sender);

  const std::vector<TFinishingProcessCustomSpecifications>& ChosenMethods() const { return FChosenMethods; }
  bool HasMethods() const { return FHasMethods; }

  QWidget* FinishingPanel = nullptr;
  QWidget* StripPanel = nullptr;
  QWidget* MethodsPanel = nullptr;
  QLabel* IncompatibleLabel = nullptr;
  CCADStringGrid* FinishingPropSG = nullptr;
  QPlainTextEdit* FinishingSGTooltipsMemo = nullptr;
  QSplitter* MethodsSplitter = nullptr;
  QWidget* BottomPanel = nullptr;
  QPlainTextEdit* SummaryMemo = nullptr;
  QWidget* BrushControlsPanel = nullptr;
  QCheckBox* TopCheckBox = nullptr;
  QCheckBox* BottomCheckBox = nullptr;
  QWidget* PowderCoatControlsPanel = nullptr;
  QComboBox* ColorNumberCombo = nullptr;
  QLabel* Label49 = nullptr;
  QWidget* RoundCornerControlsPanel = nullptr;
  QLineEdit* RoundCornerRadiusEdit = nullptr;
  QLabel* NoFinishingMethodsLabel = nullptr;

private:
  IFinisherMethods* Methods() const;
  IFinisherChoices* Choices() const;
  AnsiString MethodCaption(std::int32_t methodID) const;
  void ShowPanel(QWidget* panel, bool show);

  std::vector<TFinishingProcessCustomSpecifications> FChosenMethods;
  std::vector<CFinishingMethodObject> FMethodObjects;
  bool FGridBuilt = false;
  bool FHasMethods = false;
  CMachineTool* FFinisher = nullptr;
};
