// The window "Updating pricing file": fetches the price file on a worker thread with the
// download of ordering/price_file_download.h, showing the status and the progress, and tells
// whether the local file was replaced. The dialog "Choose download method" asks how a new
// program version is fetched.
#pragma once

#include <QDialog>

#include <memory>
#include <thread>

#include "foundation/types.h"

class CCADStringGrid;
class CPriceFileDownloader;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
class TTextMarkupPanel;

inline constexpr const char* kManualPriceFilePage = "http://www.tessaline.com/misc/price.htm";
inline constexpr const char* kPriceFileDownloadErrorText = "Error: Unable to connect to server to update price file.\n\n";

class TUpdatePriceFileForm : public QDialog {
  Q_OBJECT
public:
  // The folder holds "zov.dat"; the URL is the setting "Price File URL" unless given.
  explicit TUpdatePriceFileForm(const AnsiString& folder, const AnsiString& url = AnsiString(),
                                QWidget* parent = nullptr);
  ~TUpdatePriceFileForm() override;

  // 0 the server copy equals the local file, 2 the local file was replaced, 1 otherwise.
  int Execute(const AnsiString& reason, bool autoStart);

  void UpdateBtnClick();
  void CancelBtnClick();
  // The pricing-file topic; F1 opens the help's contents.
  void HelpBtnClick();
  bool IsDownloading() const { return FThread.joinable(); }

  CCADStringGrid* InfoGrid = nullptr;
  TTextMarkupPanel* MessagePanel = nullptr;
  QPushButton* UpdateBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QWidget* StatusPanel = nullptr;
  QLabel* StatusLabel = nullptr;
  QProgressBar* ProgressBar = nullptr;

  // The values the grid shows; the price-file manager's by default.
  std::int32_t RequiredVersion = 0;
  std::int32_t CurrentVersion = 0;
  // The price file's own number ("PriceFileVersion"), as About shows it.
  std::int32_t PriceFileNumber = 0;
  TDateTime PriceFileDate = 0;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void WriteMessage(bool hidePressLine);
  void EnableUpdate(bool on);
  void FillInfoGrid();
  void ShowFinished(bool done);
  void DownloadThreadTerminated();
  void JoinThread();

  AnsiString FFolder;
  AnsiString FUrl;
  AnsiString FMessage;
  std::unique_ptr<CPriceFileDownloader> FDownloader;
  std::thread FThread;
  // Calls from an earlier transfer that arrive late are dropped.
  int FGeneration = 0;
  bool FAutoStart = false;
  bool FAutoClose = false;
  bool FDone = false;
  bool FUpdated = false;
};

class TDownloadMethodChoiceForm : public QDialog {
  Q_OBJECT
public:
  explicit TDownloadMethodChoiceForm(QWidget* parent = nullptr);
  // 2 download utility, 1 web page, 0 Cancel (button or Esc), -1 closed without a button.
  int Execute();

  TTextMarkupPanel* MessageTMP = nullptr;
  QWidget* BottomPanel = nullptr;
  QPushButton* BtnDirectDownloading = nullptr;
  QPushButton* BtnIndirectDownloading = nullptr;
  QPushButton* BtnCancel = nullptr;
  QLabel* NoteLabel = nullptr;

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  int FChoice = -1;
};

// Asks how to fetch a new program version; with explain the dialog says why.
int ShowDownloadMethodChoice(bool explain, QWidget* parent = nullptr);

struct TPriceFileUpdateRequest;
// The price-file manager's update window as installed.
int RunPriceFileUpdate(const TPriceFileUpdateRequest& request);

// The hooks the download fills at start-up: the price-file update for missing price data (an
// empty reason; the program restarts on 2 and ends in any case).
void InstallPriceFileDownload();
void RemovePriceFileDownload();
