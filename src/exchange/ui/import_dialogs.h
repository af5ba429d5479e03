// The dialogs of File | Import: the file dialog for DXF drawings (CImportDialog) and the units
// question (TDxfUnitsForm: the drawing's units, the gaps to close, whether texts come along),
// which the import asks through IDxfUnitsQuestion once it is installed at start-up.
#pragma once

#include <QDialog>

#include "app/ui/adv_file_dialogs.h"
#include "exchange/dxf_import.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

inline constexpr const char* kImportDialogFilter = "DXF (AutoCAD R12/LT12)|*.dxf";

class CImportDialog : public CAdvOpenDialog {
  Q_OBJECT
public:
  explicit CImportDialog(QWidget* owner = nullptr);
};

class TDxfUnitsForm : public QDialog {
  Q_OBJECT
public:
  TDxfUnitsForm(QWidget* owner, const TDxfFileUnits& units, const TDxfImportChoice& choice);
  ~TDxfUnitsForm() override;

  // The choice as the dialog shows it: a gap text that does not read as a length keeps the
  // gap the dialog started with.
  TDxfImportChoice Choice() const;

  QRadioButton* MillimetresButton = nullptr;
  QRadioButton* InchesButton = nullptr;
  QLabel* FileUnitsLabel = nullptr;
  QLineEdit* GapEdit = nullptr;
  QCheckBox* ImportTextsBox = nullptr;

private:
  TDxfImportChoice FStart;
  AnsiString FShownGap;
};

// Shows the units question over the active window.
class TQtDxfUnitsQuestion : public IDxfUnitsQuestion {
public:
  bool Ask(const TDxfFileUnits& units, TDxfImportChoice& choice) override;
};

// The import dialog over the owner; true with the chosen file.
bool ChooseDxfImportFile(QWidget* owner, AnsiString& fileName);

// Installs the units question for the life of the object.
class DxfImportUi {
public:
  DxfImportUi();
  ~DxfImportUi();
  DxfImportUi(const DxfImportUi&) = delete;
  DxfImportUi& operator=(const DxfImportUi&) = delete;

private:
  TQtDxfUnitsQuestion FQuestion;
  IDxfUnitsQuestion* FPrevious = nullptr;
};
