// The preferences dialog ("Preferences"): units, grid, nudge, snap angle, circles, colours of
// the workspace, the selection and each machine's lines, the mill's chamfer, the proxy and the
// price-file method, the ordering method with its SMTP settings, convenience features and
// autosave. Every change applies at once; Cancel restores every option and machine colour.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "foundation/preferences.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QtOptionControls;
class TCSpinEdit1;
class TColorSwatch;

class TPropertiesForm : public QDialog {
  Q_OBJECT
public:
  explicit TPropertiesForm(QWidget* owner);
  ~TPropertiesForm() override;

  // Shows the dialog modally; Cancel puts the preferences back as they were.
  int Execute();
  void ApplyToPreferences();
  void ApplyIfShowing();
  void RefreshLengthTexts();
  void RefreshSnapAngleText();
  void UpdateGridModeControls();
  void UpdateBoundedGridControls();
  AnsiString GetGridStepText(bool points) const;
  double ReadGridStep() const;
  double ParseLengthInDialogUnit(const QString& text, double fallback) const;
  double ParseAngleInDialogUnit(const QString& text, double fallback) const;
  // Fills the proxy edits from the http_proxy setting of the environment ("host:port", a
  // scheme, a login and a path around them are left out); nothing changes without a port.
  void ImportHttpProxySettingsButtonClick();
  void UnitClick(QObject* sender);
  void GridStepEditExit(QLineEdit* edit);
  void LengthEditExit(QLineEdit* edit, double& working);
  void SnapRotAngleEditExit();
  void ResetToDefaultColorsBtnClick();
  void MachineColorChangeClick();
  void ResetToDefaultLineColorsClick();
  void OkButtonClick();

  // The colour dialog (replaced by tests): true with the chosen colour.
  std::function<bool(TColorRef& colour)> ChooseColour;
  // The SMTP settings dialog behind "Advanced" (replaced by tests).
  std::function<bool()> ShowSmtpSettings;

  // Working values (mm, radians, colours).
  double FGridStep = 0, FGridHeight = 0, FGridWidth = 0, FNudge = 0, FChamfer = 0, FSnapAngle = 0;
  TColorRef FPaperColor = 0, FSelectionColor = 0;

  QTabWidget* PreferencesPC = nullptr;
  QCheckBox* AutosaveCheckBox = nullptr;
  QLineEdit* AutosaveIntervalEdit = nullptr;
  QLabel* AutosaveLabel = nullptr;
  QCheckBox* ReadLastDrawingCheckBox = nullptr;
  QCheckBox* SoftwareOGLCB = nullptr;
  QRadioButton* InchesRadioButton = nullptr;
  QRadioButton* MillimetersRadioButton = nullptr;
  QRadioButton* DegRadioButton = nullptr;
  QRadioButton* RadiansRadioButton = nullptr;
  TCSpinEdit1* SignificantDigitsSpinEdit = nullptr;
  QCheckBox* ShowUnitsCheckBox = nullptr;
  QRadioButton* GridBySpacingRG = nullptr;
  QRadioButton* GridByFrequencyRG = nullptr;
  QLineEdit* GridStepEdit = nullptr;
  QLineEdit* GridStepEdit2 = nullptr;
  QCheckBox* ShowGridCB = nullptr;
  QCheckBox* BoundedGridCB = nullptr;
  QGroupBox* gbPreferencesSubGrid = nullptr;
  QLineEdit* GridHeightEdit = nullptr;
  QLineEdit* GridWidthEdit = nullptr;
  QLineEdit* NudgeEdit = nullptr;
  QLineEdit* SnapRotAngleEdit = nullptr;
  QRadioButton* CircleRadius = nullptr;
  QRadioButton* CircleDiameter = nullptr;
  QCheckBox* ConvertArcToSplinesCB = nullptr;
  TColorSwatch* PaperColorDigit = nullptr;
  TColorSwatch* SelectionColorPaintBox = nullptr;
  QListWidget* MachineListBox = nullptr;
  TColorSwatch* FabMachineColorPaintBox = nullptr;
  QLineEdit* DefaultChamferEdit = nullptr;
  QRadioButton* DirectPriceFileUpdatingRB = nullptr;
  QRadioButton* InDirectPriceFileUpdatingRB = nullptr;
  QGroupBox* ProxyServerGB = nullptr;
  QLineEdit* HTTPProxyEdit = nullptr;
  QLineEdit* HTTPProxyPortEdit = nullptr;
  QRadioButton* DirectRadioButton = nullptr;
  QRadioButton* IndirectRadioButton = nullptr;
  QPushButton* SMTPAdvancedBtn = nullptr;
  QCheckBox* FileMenuTBCB = nullptr;
  QCheckBox* EditMenuTBCB = nullptr;
  QCheckBox* LargeToolTipsCB = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  bool Showing() const;
  void RepaintSwatches();
  void HelpBtnClick();
  TColorRef SelectedMachineColour(bool& found) const;

  std::unique_ptr<CPreferences> FBackup;
  std::unique_ptr<QtOptionControls> FControls;
  bool FExecuting = false;
  bool FPlaced = false;
};

// The Preferences command's dialog: made, shown and freed; true when it ended with OK.
bool RunPreferencesDialog(QWidget* owner);

// The SMTP settings ("Outgoing SMTP server") on the preferences; the password stays scrambled
// where it is stored. True when it ended with OK and wrote them back.
bool ShowSmtpSettingsDialog(CPreferences& preferences, QWidget* owner);
