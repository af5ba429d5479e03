// The Job settings pages besides Finishing, General and Special: Sequence, Summary, Packing,
// Specifications, Address, Tooling, Payment and Order Options. Each is a page of the common base
// and is shown, applied and hidden only through the base's operations.
#pragma once

#include "shipping/geo_location.h"

#include <cstdint>
#include <vector>

#include "ordering/ui/job_settings_page.h"

class CCADStringGrid;
class CMachineTool;
class IMachineControlsForm;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TCSpinEdit1;
class CToolFabricationMachine;
class TRadioGroup;

// Node 1: the order of the part's processes; the move buttons swap neighbours.
class TJS_Sequence_Panel : public TCustomCommonJS {
  Q_OBJECT
public:
  TJS_Sequence_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog);
  void LoadJS() override;
  void SaveJS() override;
  // Swaps the selected entry with its neighbour (-1 up, +1 down).
  void MoveSelected(int step);

  QWidget* SequencePanel = nullptr;
  QListWidget* SequenceLB = nullptr;
  QPushButton* UpBtn = nullptr;
  QPushButton* DownBtn = nullptr;

private:
  void FillList();
  std::vector<AnsiString> FNames;  // of the processes at load, by position
};

// Node 10: a read-only summary of the job's specification lines.
class TJS_Summary_Panel : public TCustomCommonJS {
  Q_OBJECT
public:
  TJS_Summary_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog);
  void LoadJS() override;
  // The other pages apply what they change when left: each showing reads the job anew.
  void RefreshJS() override;

  QWidget* SummaryPanel = nullptr;
  CCADStringGrid* SummaryGrid = nullptr;
};

// Node 8: how the parts are packed.
class TJS_Packing_Panel : public TCustomCommonJS {
  Q_OBJECT
public:
  TJS_Packing_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog);
  void LoadJS() override;
  void SaveJS() override;

  QWidget* PackingPanel = nullptr;
  TRadioGroup* PackingRG = nullptr;
};

inline constexpr std::uint8_t kNoSpecsMachineType = 255;
inline constexpr const char* kSpecsMachineTypeNotSetText =
    "TJS_Specs_Panel:: SetMachineToolType() must be called before  ShowJS()";

// Nodes 100 + type: a machine's specification controls, borrowed from its controls form while
// the page is shown and given back when it is left.
class TJS_Specs_Panel : public TCustomCommonJS {
  Q_OBJECT
public:
  TJS_Specs_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog);
  ~TJS_Specs_Panel() override;

  void SetMachineToolType(std::uint8_t type) { FMachineType = type; }
  std::uint8_t GetMachineToolType() const { return FMachineType; }
  bool CanHideJS() override;
  void HideJS() override;
  void ShowJS(QWidget* parent) override;
  void LoadJS() override;
  void SaveJS() override;
  // Gives the borrowed controls back and lets the next showing load again.
  void ReleaseMachineSpecs();
  // Whether the borrowed specification controls were edited.
  bool SpecsModified();
  // Resets the machine's specifications; false without a borrowed form.
  bool ResetSpecsToDefault();
  bool HasMachineSpecs() const { return FBorrowed != nullptr; }

  QWidget* SpecsPanel = nullptr;
  QLabel* SpecsCaption = nullptr;
  QWidget* SpecsArea = nullptr;

private:
  std::uint8_t FMachineType = kNoSpecsMachineType;
  IMachineControlsForm* FForm = nullptr;
  QWidget* FBorrowed = nullptr;
  QWidget* FBorrowedParent = nullptr;
};

// Node 5: the ship-to address.
class TJS_Address_Panel : public TCustomCommonJS {
  Q_OBJECT
public:
  TJS_Address_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog);
  void LoadJS() override;
  void SaveJS() override;

  // The edits' texts as an address.
  TShippingAddress GetEditedAddress() const;
  void ShowAddress(const TShippingAddress& address);

  QWidget* AddressPanel = nullptr;
  // The countries of the price file (U.S.A. first); what is typed completes to one of them.
  QComboBox* CountryCombo = nullptr;
  // In the order of the address fields: country (the combo's edit), state, city, first and
  // last name, business name, e-mail, phone, the two address lines, ZIP code.
  std::vector<QLineEdit*> Edits;
  // The address as the default of the next job ("Wizard Data"), and back from it.
  QPushButton* SaveDefaultButton = nullptr;
  QPushButton* LoadDefaultButton = nullptr;
};

// One run-and-tool machine of the part on the Tooling page.
struct TToolSettings {
  AnsiString Caption;
  std::uint8_t MachineType = 0;
};

// Nodes 1000 + type: the tool settings of a run-and-tool machine, loaded at every showing: where
// the tool comes from, its material and quantity when it is made, its identification and
// adjustment when a prior job's tool is reused, and where it goes after the job; below them the
// machine's own tool controls, if it has any.
class TJS_Tooling_Panel : public TCustomCommonJS {
  Q_OBJECT
public:
  TJS_Tooling_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog);
  ~TJS_Tooling_Panel() override;
  void BuildToolSettings();
  const std::vector<TToolSettings>& ToolSettings() const { return FToolSettings; }
  void SetMachineToolType(std::uint8_t type) { FMachineType = type; }
  bool CanHideJS() override { return true; }
  void HideJS() override;
  void LoadJS() override;
  void SaveJS() override;
  // The tool machine of the machine shown; null when none is shown or it makes no tool.
  CToolFabricationMachine* ShownTool() const;

  QWidget* ToolingPanel = nullptr;
  QLabel* ToolingCaption = nullptr;
  QWidget* ToolSettingsPanel = nullptr;
  TRadioGroup* OriginRG = nullptr;
  QComboBox* ToolMaterialCombo = nullptr;
  QLabel* NoToolMaterialLabel = nullptr;
  TCSpinEdit1* ToolQuantitySE = nullptr;
  QLineEdit* ToolIDEdit = nullptr;
  QCheckBox* AdjustToolingCB = nullptr;
  TRadioGroup* StorageRG = nullptr;
  QWidget* ToolingArea = nullptr;

private:
  void GiveBack();
  // The made tool's controls or the reused tool's, by the origin chosen.
  void EnableByOrigin();
  std::vector<TToolSettings> FToolSettings;
  std::uint8_t FMachineType = kNoSpecsMachineType;
  QWidget* FBorrowed = nullptr;
  QWidget* FBorrowedParent = nullptr;
};

// Node 6: the payment of this run; stored and remembered when applied, except for the parent
// program.
class TJS_Payment_Panel : public TCustomCommonJS {
  Q_OBJECT
public:
  TJS_Payment_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog);
  void LoadJS() override;
  void SaveJS() override;

  QWidget* PaymentPanel = nullptr;
  TRadioGroup* MethodRG = nullptr;
  QComboBox* CardTypeCombo = nullptr;
  QLineEdit* HolderEdit = nullptr;
  QLineEdit* NumberEdit = nullptr;
  QComboBox* ExpMonthCombo = nullptr;
  QComboBox* ExpYearCombo = nullptr;
  QLineEdit* PONumberEdit = nullptr;
  QLineEdit* CheckNoEdit = nullptr;
  QCheckBox* RememberCB = nullptr;
};

// Node 9: the order options.
class TJS_Order_Panel : public TCustomCommonJS {
  Q_OBJECT
public:
  TJS_Order_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog);
  void LoadJS() override;
  void SaveJS() override;
  // Refuses an original order number that is no decimal number while the type needs one.
  bool CanHideJS() override;

  QWidget* OrderPanel = nullptr;
  TRadioGroup* OrderTypeRG = nullptr;
  QLineEdit* OriginalOrderEdit = nullptr;
  QLineEdit* MachineIDsEdit = nullptr;
  QCheckBox* RecommendedCB = nullptr;
  QPlainTextEdit* ChangesSummaryMemo = nullptr;
};
inline constexpr const char* kInvalidOriginalOrderText = "\"%s\" is not a valid order number.";
