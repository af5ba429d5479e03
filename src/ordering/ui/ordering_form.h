// The ordering wizard: every request to the maker leaves the program through it. It places an
// order (purpose 1), sends a troubleshooting message (2) or a suggestion (4), or reports an
// internal error (6): it builds the mail, shows its screens, collects the user's address and
// text, hands the request to the sending window and tells the outcome.
#pragma once

#include <QDialog>
#include <functional>

#include "ordering/mail_params.h"
#include "ordering/order_sending.h"

class CCADStringGrid;
class CJob;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QWidget;
class TTextMarkupPanel;

class TOrderingForm;
// A screen's test before the wizard may leave it.
using TScreenValidation = bool (TOrderingForm::*)();

struct TMailParamsControls {
  static constexpr int kMaxScreens = 5;
  struct TScreen {
    int Page = 0;
    TScreenValidation Validate = nullptr;
  };
  TScreen Screens[kMaxScreens];
  int ScreensQty = 0;
  QLineEdit* FromEmailEdit = nullptr;
  QLineEdit* RecipientEmailEdit = nullptr;
  QPlainTextEdit* MessageMemo = nullptr;
  QWidget* FocusControl = nullptr;
  AnsiString MemoRegistryValue;
  // More than kMaxScreens is an internal error.
  void AddScreen(int page, TScreenValidation validate = nullptr);
};

// The maker's download host, for the price-file pages.
inline constexpr const char* kMakerDownloadHost = "download.tessaline.com";

class TOrderingForm : public QDialog {
  Q_OBJECT
public:
  explicit TOrderingForm(CJob& job, QWidget* owner = nullptr);
  // Saves the placement.
  ~TOrderingForm() override;

  // The entry operations; each returns once the wizard has closed.
  TPlaceOrderResult PlaceOrder(const AnsiString& designFile);
  bool SendTroubleshooting();
  bool GiveSuggestion();
  bool SetupInternalErrorReport(const AnsiString& errorType, const AnsiString& errorText);

  // The current design's path, for the information part (troubleshooting and error reports).
  AnsiString FDesignFile;
  // Runs once the wizard shows, instead of waiting for the user (tests drive it from here).
  std::function<void(TOrderingForm&)> OnShown;

  // Screens and buttons.
  void ShowCurrentScreen();
  void UpdateButtons();
  void NextButtonClick();
  int CurrentPage() const;
  const TPlaceOrderResult& Result() const { return FResult; }
  const TOrderMailParams& MailParams() const { return FMailParams; }

  QStackedWidget* Notebook1;
  QWidget* ButtonsPanel;
  QPushButton* NextButton;
  QPushButton* CancelButton;
  QPushButton* HelpBtn;
  // Page 0.
  QWidget* pnTop;
  CCADStringGrid* PropertyGrid;
  QLabel* Label14;
  QLabel* Label16;
  QCheckBox* ChecklistCB;
  QCheckBox* IgnoreWarningsCB;
  QLabel* LabelYouArePreparing;
  // Page 5.
  QWidget* ZOVProblemPanel;
  QWidget* PanelTechComment;
  QLabel* FeedbackCommentsLabel;
  QWidget* PanelTechControls;
  QLabel* EmailFromLabel;
  QLineEdit* TSS_EMailAddressEdit;
  QLabel* EMailToLabel;
  QLineEdit* TSS_RecipientEMailEdit;
  QLabel* LabelProblemDescription;
  QPlainTextEdit* ProblemDescriptionMemo;
  QWidget* PanelIncludeDesign;
  QCheckBox* IncludeDesignCB;
  QWidget* PanelLinkToWeb;
  QLabel* TechFAQLabel;
  QLabel* SuggestionWebLabel;
  // Page 7.
  QLabel* LabelLocalPriceFileVersion;
  QLabel* LabelShortcutPriceFileVersionOnWeb;
  QLabel* LabelShortcutDownloadNewPriceFile;
  QCheckBox* CBSamePriceFileVersions;
  // Page 8.
  TTextMarkupPanel* InfoTMP;

protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void BuildPages();
  TPlaceOrderResult Run(std::uint8_t purpose);
  void StoreControls();
  void LoadMemoText();
  void Send();
  void UpdateIgnoreWarnings();
  void FillOrderSummary();
  void ShowResultMessage();
  bool IsDesignIncluded() const;
  bool ValidateEmailScreen();
  bool IsLastScreen() const;
  void WriteManualInstructions();
  static bool DirectSmtp();
  static bool DirectPriceFileUpdating();

  CJob& FJob;
  TOrderMailParams FMailParams;
  TMailParamsControls FMailParamsControls;
  int FCurrentlyActiveScreen = 0;
  std::uint8_t FPurpose = 1;
  AnsiString FFileName;
  AnsiString FErrorType, FErrorString, FErrorDescription;
  TPlaceOrderResult FResult;
  bool FSendOrderThatNeedNoConfirmation = false;
  bool FDirect = true;          // the preference when the run began
  bool FFellBack = false;       // a direct send failed and the file was made for mailing by hand
  bool FPrepared = false;       // the request of an indirect run is prepared
  bool FPreparingTextFilled = false;
  bool FShownOnce = false;
};

// The wizard while it runs.
extern TOrderingForm* OrderingForm;

// The running program's internal-error report: the wizard's error report page for the works
// object's job (the hook installed before, when there is no job). Install after the foundation's
// user interface; remove before it goes.
void InstallOrderingErrorReport();
void RemoveOrderingErrorReport();
