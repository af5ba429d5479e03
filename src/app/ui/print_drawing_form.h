// The print dialog ("Print Design"): printer, orientation, scaling, copies, margins with a
// drawing of the page, header and footer, the preview and printing. Its print options live in
// one CPrintOption that it owns and saves under "PrintDrawingForm" each time it closes.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

#include "app/print_option.h"

class C2DEditor;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TPrintPreviewForm;
class TQtPrinterDevice;

class TPrintDrawingForm : public QDialog {
  Q_OBJECT
public:
  // printer: the printer to print on (the program's own when null).
  TPrintDrawingForm(QWidget* owner, const AnsiString& fileName, C2DEditor* editor, QPrinter* printer = nullptr);
  ~TPrintDrawingForm() override;

  // The design's name for the next print (each Print command gives the current one).
  void SetFileName(const AnsiString& fileName);
  void UpdateMarginPreview();
  void RefreshPaperAndMarginTexts();
  void PageControl1Change();
  void Preview1Click();
  void PrintButtonClick();
  void PrinterSetupButtonClick();
  void cboxPaperSizeChange();
  void btnDefaultMarginsClick();
  void cbHeaderFileNameClick();
  void OrientationClick(bool portrait);

  CPrintOption& Options() { return *FOptions; }
  bool PrinterAvailable() const { return FPrinterAvailable; }
  AnsiString UnitName() const { return FUnitName; }
  TPrintPreviewForm* Preview() const { return FPreview.get(); }
  QPrinter& Printer() { return *FPrinter; }

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;

private:
  void FormActivate();
  void ChooseDefaultPrinter();
  // The printer's name, or the file it prints to, in the label and its hint.
  void ShowPrinterName();
  void FormClose();
  void ClosePreview();
  void ShowLoadedSettings();
  void WritePaperTexts();
  int LeadingInteger(const QString& text) const;

  std::unique_ptr<CPrintOption> FOptions;
  std::unique_ptr<QPrinter> FOwnPrinter;
  QPrinter* FPrinter = nullptr;
  std::unique_ptr<TQtPrinterDevice> FDevice;
  std::unique_ptr<TPrintPreviewForm> FPreview;
  AnsiString FFileName;
  C2DEditor* FEditor = nullptr;
  bool FPreviewing = false;
  bool FPrinterAvailable = false;
  // The printer prints into the PDF file named after the design (no printer, nothing chosen).
  bool FDefaultPdfFile = false;
  AnsiString FUnitName = "mm";
  bool FEditsLive = false;
  bool FHeaderSync = true;
  bool FFirstActivation = true;
  bool FClosing = false;

public:
  QTabWidget* PageControl1 = nullptr;
  QLabel* LabelPrinterName = nullptr;
  QPushButton* PrinterSetupButton = nullptr;
  QComboBox* cboxPaperSize = nullptr;
  QLineEdit* edPaperWidth = nullptr;
  QLineEdit* edPaperHeight = nullptr;
  QLabel* LabelW = nullptr;
  QLabel* LabelH = nullptr;
  QLabel* LabelWorkingArea = nullptr;
  QRadioButton* rbFitToPage = nullptr;
  QRadioButton* rbActualSize = nullptr;
  QRadioButton* rbPortrait = nullptr;
  QRadioButton* rbLandscape = nullptr;
  QLabel* Image2 = nullptr;
  QLabel* Image3 = nullptr;
  QCheckBox* cbCenterOnPage = nullptr;
  QLineEdit* edNumberCopies = nullptr;
  QSpinBox* UpDownNumCopies = nullptr;
  QCheckBox* cbPrintComment = nullptr;
  QCheckBox* cbPrintGrid = nullptr;
  QCheckBox* cbPrintTiled = nullptr;
  QCheckBox* cbPrintToFile = nullptr;
  QLineEdit* edTileOverlap = nullptr;
  QLineEdit* edOverlapPercent = nullptr;
  QLabel* LabelPaperSize = nullptr;
  QWidget* PanelMargins = nullptr;
  QFrame* ShapeShadow = nullptr;
  QFrame* ShapePage = nullptr;
  QFrame* ShapeMargins = nullptr;
  QLabel* LabelWorkingArea2 = nullptr;
  QLineEdit* edLeftMargin = nullptr;
  QLineEdit* edRightMargin = nullptr;
  QLineEdit* edUpperMargin = nullptr;
  QLineEdit* edLowerMargin = nullptr;
  QLabel* UnitLabels[4] = {};
  QPushButton* btnDefaultMargins = nullptr;
  QCheckBox* cbHeader = nullptr;
  QCheckBox* cbHeaderParts[4] = {};
  QCheckBox* cbFooter = nullptr;
  QCheckBox* cbFooterParts[4] = {};
  QPushButton* PrintButton = nullptr;
  QPushButton* BitBtnCancel = nullptr;
  QPushButton* BitBtnPreview = nullptr;
};

// The PDF file the dialog prints to on a system without printers: beside the design, named after
// it ("Untitled.pdf" in the documents folder, or the home folder, for a design never saved).
QString DefaultPdfFileName(const AnsiString& designName);

// The one print dialog of the run (null until the first Print command and after the main
// window frees it).
extern TPrintDrawingForm* PrintDrawingForm;
