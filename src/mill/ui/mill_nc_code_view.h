// "Mill Machine NC-code view": the maker's staff pick one of the mill's fabricator machines and a
// face of the part, read the face's NC program as the mill's sequencer writes it and save it as a
// text file beside the design. Generating never rebuilds toolpaths and leaves the mill's current
// machine as it was.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/types.h"

class CMill;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// What the view reads of the mill; CMillNCSource answers it from the mill and its sequencer.
class IMillNCSource {
public:
  virtual ~IMillNCSource() = default;
  virtual int GetMachineIdCount() = 0;
  virtual std::int32_t GetMachineIdAt(int index) = 0;
  virtual std::int32_t GetMachineId() = 0;
  virtual void SelectMachineId(std::int32_t machineID) = 0;
  // The face's program for the current machine; null when the face has none.
  virtual std::unique_ptr<std::vector<AnsiString>> GetNCProgram(std::uint8_t face) = 0;
  // The open design's path; empty for a design never saved.
  virtual AnsiString GetDesignFileName() = 0;
};

class CMillNCSource : public IMillNCSource {
public:
  CMillNCSource(CMill& mill, AnsiString designFileName) : FMill(mill), FDesign(std::move(designFileName)) {}
  int GetMachineIdCount() override;
  std::int32_t GetMachineIdAt(int index) override;
  std::int32_t GetMachineId() override;
  void SelectMachineId(std::int32_t machineID) override;
  std::unique_ptr<std::vector<AnsiString>> GetNCProgram(std::uint8_t face) override;
  AnsiString GetDesignFileName() override { return FDesign; }

private:
  CMill& FMill;
  AnsiString FDesign;
};

// The proposed file name: the design's path without its extension, "_FAB", the machine ID text,
// "_" and the face's name, ".nc" ("bracket_FAB12_Top.nc" beside "bracket.zov").
QString ProposedNCFileName(const QString& designPath, const QString& machineText, const QString& faceName);

class TMillNCCodeViewForm : public QDialog {
  Q_OBJECT
public:
  TMillNCCodeViewForm(IMillNCSource& source, QWidget* parent = nullptr);

  // Fills the machine list (the current machine selected) and the faces ("Top" selected).
  void FormShow();
  void GenerateBtnClick();
  void SaveToFileBtnClick();

  // Asks where to save; an empty answer saves nothing. Tests answer it themselves.
  std::function<QString(QWidget* parent, const QString& proposed)> AskSaveFileName;

  QComboBox* MachineIDCombo;
  QComboBox* ViewCombo;
  QPushButton* GenerateBtn;
  QPlainTextEdit* NCCodeMemo;
  QPushButton* SaveToFileBtn;
  QPushButton* OKBtn;

private:
  IMillNCSource& FSource;
  // The machine and the face of the last generated program ("" before the first).
  QString FGeneratedMachine, FGeneratedView;
};

// Save to file with nothing in the view: before any program was generated, and after a face
// without one.
inline constexpr const char* kNothingGeneratedText =
    "There is no NC code to save yet: choose the machine and the view, then press \"Generate NC-code\".";
inline constexpr const char* kNoProgramToSaveFormat =
    "There is no NC code to save: machine %s has no program for the %s view (nothing of the part is milled from it).";

// Shows the view modally over the parent for the mill; an earlier view still open is freed first.
void ShowMillNCCodeView(QWidget* parent, CMill& mill, const AnsiString& designFileName);
