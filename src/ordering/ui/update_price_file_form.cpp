/*
 * Runs a modal window that fetches the price file on a worker thread, a small dialog for choosing
 * a download method, and the hooks that open the update window when the price data is unusable.
 * Execute resets the state and blocks in exec; UpdateBtnClick starts the thread, whose reports are
 * queued to the window's thread and end with DownloadThreadTerminated. A joinable FThread is what
 * counts as downloading, so the thread must be joined before the window can close or start again.
 * FGeneration ties each queued report to its transfer, and a cancel raises it so that late ones
 * are dropped. Execute's result comes from FDone and FUpdated.
 */
#include "ordering/ui/update_price_file_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>

#include "app/price_file_manager.h"
#include "app/shell_services.h"
#include "app/ui/text_markup_panel.h"
#include "foundation/app_info.h"
#include "foundation/data_table.h"
#include "foundation/help_topics.h"
#include "foundation/message_dialog.h"
#include "foundation/registry_manager.h"
#include "foundation/system_helpers.h"
#include "foundation/ui/string_grid.h"
#include "foundation/ui/window_placement.h"
#include "ordering/price_file_download.h"

namespace {

constexpr const char* kNoReasonText = "This program requires a price file to run.";
// Begins with a space because Execute appends it directly to the reason.
constexpr const char* kInternetText = " To get the file your computer must be connected to the Internet.";

QString FromDateTime(TDateTime value) {
  // TDateTime counts days from 30 December 1899.
  const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
  // Adding 0.5 before the cast, which cuts off the fraction, rounds to the nearest millisecond:
  // 1.25 days is 108000000 ms, six in the morning of 31 December 1899.
  const QDateTime when = base.addMSecs(static_cast<qint64>(value * 86400000.0 + 0.5));
  const QLocale locale;
  return locale.toString(when.date(), QLocale::ShortFormat) + " " + locale.toString(when.time(), QLocale::LongFormat);
}

}  // namespace

// An empty url means the configured one. The grid is not filled here but in Execute, so a caller
// can still replace the public version fields after construction.
TUpdatePriceFileForm::TUpdatePriceFileForm(const AnsiString& folder, const AnsiString& url, QWidget* parent)
    : QDialog(parent), FFolder(folder), FUrl(url.empty() ? GetPriceFileUrl() : url) {
  setObjectName("UpdatePriceFileForm");
  setWindowTitle("Updating pricing file");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  InfoGrid = new CCADStringGrid(this);
  InfoGrid->setObjectName("InfoGrid");
  InfoGrid->SetColCount(2);
  InfoGrid->SetFixedRows(0);
  InfoGrid->SetFixedCols(0);
  InfoGrid->setFixedHeight(90);
  layout->addWidget(InfoGrid);
  MessagePanel = new TTextMarkupPanel(this);
  MessagePanel->setObjectName("TextMarkupPanel");
  MessagePanel->setMinimumHeight(110);
  layout->addWidget(MessagePanel, 1);
  auto* buttons = new QHBoxLayout;
  UpdateBtn = new QPushButton("&Update", this);
  CancelBtn = new QPushButton("Cancel", this);
  HelpBtn = new QPushButton("&Help", this);
  buttons->addStretch();
  for (QPushButton* b : {UpdateBtn, CancelBtn, HelpBtn}) {
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // one of them.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
  layout->addLayout(buttons);
  StatusPanel = new QWidget(this);
  auto* status = new QVBoxLayout(StatusPanel);
  status->setContentsMargins(0, 0, 0, 0);
  StatusLabel = new QLabel(StatusPanel);
  ProgressBar = new QProgressBar(StatusPanel);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  status->addWidget(StatusLabel);
  status->addWidget(ProgressBar);
  layout->addWidget(StatusPanel);
  StatusPanel->hide();
  setFixedSize(480, 360);
  connect(UpdateBtn, &QPushButton::clicked, this, [this] { UpdateBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  // Without a manager the numbers stay 0, and FillInfoGrid leaves out the rows that depend on
  // them.
  if (AppPriceFileManager != nullptr) {
    RequiredVersion = AppPriceFileManager->GetRequiredVersion();
    CurrentVersion = AppPriceFileManager->GetCurrentVersion();
    PriceFileNumber = AppPriceFileManager->GetPriceFileVersion();
    PriceFileDate = AppPriceFileManager->GetPriceFileDate();
  }
  RestoreFormPlacement(kDlgPositionsKey, this, true);
}

// The worker uses the downloader and this window, so it has to end before the members go;
// destroying a std::thread that is still joinable would also terminate the program. Stop comes
// first to keep the join from waiting for the whole transfer.
TUpdatePriceFileForm::~TUpdatePriceFileForm() {
  if (FDownloader) FDownloader->Stop();
  JoinThread();
  SaveFormPlacement(kDlgPositionsKey, this);
}

// After the join the thread is no longer joinable, and this is what turns IsDownloading false. A
// worker that has finished but was not joined still counts as downloading.
void TUpdatePriceFileForm::JoinThread() {
  if (FThread.joinable()) FThread.join();
}

int TUpdatePriceFileForm::Execute(const AnsiString& reason, bool autoStart) {
  // Read by showEvent, so it must be set before exec shows the window.
  FAutoStart = autoStart;
  FAutoClose = true;
  FDone = false;
  FUpdated = false;
  StatusLabel->clear();
  // WriteMessage prints FMessage, so it is put together before the first call that rewrites the
  // panel.
  FMessage = (reason.empty() ? AnsiString(kNoReasonText) : reason) + kInternetText;
  EnableUpdate(true);
  // EnableUpdate(true) has just written the text with the line about the Update button; this
  // second pass takes that line out when the download starts by itself.
  WriteMessage(autoStart);
  FillInfoGrid();
  exec();
  // However the window went (Close, Esc, a finished download), its help goes with it.
  CloseAllHelp();
  // FDone is set only from a transfer that ran to its end, so closing the window early, a cancel
  // or a failure that leaves Done false gives 1.
  if (!FDone) return 1;
  return FUpdated ? 2 : 0;
}

void TUpdatePriceFileForm::WriteMessage(bool hidePressLine) {
  MessagePanel->ClearText();
  MessagePanel->Write(FMessage + "\n");
  MessagePanel->Write("\n");
  // A blank line takes the place of the hint, so the link below it does not move when the hint
  // goes.
  MessagePanel->Write(hidePressLine ? "\n"
                                    : "Press the \"Update\" button to retrieve, via the Internet, the file.\n");
  MessagePanel->Write("Click ");
  MessagePanel->WriteURL("here", kManualPriceFilePage);
  MessagePanel->Write(" to download the price file manually.");
}

// Switches the window between idle and downloading. The second button closes the window in the
// first state and stops the transfer in the second, and its text follows.
void TUpdatePriceFileForm::EnableUpdate(bool on) {
  UpdateBtn->setEnabled(on);
  CancelBtn->setText(on ? "Close" : "Cancel");
  WriteMessage(!on);
}

void TUpdatePriceFileForm::FillInfoGrid() {
  std::vector<std::pair<AnsiString, AnsiString>> rows;
  // The file's number is the one About and the ordering wizard show; the versions are those of
  // its data, which the program checks, and are named so, lest they read as the file's number.
  if (CurrentVersion != 0 && PriceFileNumber != 0)
    rows.emplace_back("Price file number", std::to_string(PriceFileNumber));
  // A version of 0 stands for unknown and gets no row.
  if (RequiredVersion != 0) rows.emplace_back("Required data version", std::to_string(RequiredVersion));
  if (CurrentVersion != 0) {
    rows.emplace_back("Data version", std::to_string(CurrentVersion));
    rows.emplace_back("Date", FromDateTime(PriceFileDate).toStdString());
  }
  // Trailing slashes are dropped but a lone one stays: "/data/prices//" shows as "/data/prices",
  // while "/" remains "/".
  AnsiString location = FFolder;
  while (location.size() > 1 && location.back() == '/') location.pop_back();
  rows.emplace_back("Location", location);
  InfoGrid->SetRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    InfoGrid->SetCell(0, r, rows[r].first);
    InfoGrid->SetCell(1, r, rows[r].second);
  }
  // Every row shows without a scroll bar, and every label whole.
  const int count = static_cast<int>(rows.size());
  // Five rows of 24 pixels with a frame of 1, for example, need 5 * 24 + 2 = 122; fewer rows keep
  // the minimum of 90.
  InfoGrid->setFixedHeight(std::max(90, count * InfoGrid->GetDefaultRowHeight() + 2 * InfoGrid->frameWidth()));
  int labels = 100;
  for (const auto& row : rows)
    labels = std::max(labels, InfoGrid->fontMetrics().horizontalAdvance(QString::fromStdString(row.first)) + 8);
  // The value column takes the rest of the grid inside its frame, so the grid must have its
  // laid-out width already: before the window first shows, its layout has not placed it yet.
  if (layout() != nullptr) layout()->activate();
  InfoGrid->SetColWidth(0, labels);
  // A grid 440 wide with a frame of 1 and labels of 130 leaves 440 - 2 - 130 - 1 = 307 for the
  // values.
  InfoGrid->SetColWidth(1, std::max(50, InfoGrid->width() - 2 * InfoGrid->frameWidth() - labels - 1));
}

void TUpdatePriceFileForm::UpdateBtnClick() {
  // Assigning to a joinable std::thread terminates the program, and the running worker still uses
  // the current downloader, so a second start has to stop here.
  if (IsDownloading()) return;
  StatusPanel->show();
  EnableUpdate(false);
  FDone = false;
  FUpdated = false;
  // The number is copied into each report of this transfer and compared when the report is
  // delivered.
  const int generation = ++FGeneration;
  FDownloader = std::make_unique<CPriceFileDownloader>(FFolder, FUrl);
  // Everything the worker reports is applied on the window's thread, unless a later transfer
  // or a cancel has come in between.
  auto post = [this, generation](std::function<void()> call) {
    QMetaObject::invokeMethod(
        this,
        [this, generation, call = std::move(call)] {
          // The comparison runs on the window's thread, where FGeneration is also changed, so the
          // counter needs no lock.
          if (generation == FGeneration) call();
        },
        Qt::QueuedConnection);
  };
  FDownloader->Callbacks.Status = [this, post](const AnsiString& text) {
    // The text is copied on the worker's side, because the reference need not outlive the callback
    // while the queued call runs later.
    const QString s = QString::fromStdString(text);
    post([this, s] { StatusLabel->setText(s); });
  };
  FDownloader->Callbacks.StatusPanelVisible = [this, post](bool on) { post([this, on] { StatusPanel->setVisible(on); }); };
  FDownloader->Callbacks.ProgressMax = [this, post](std::int64_t max) {
    post([this, max] {
      // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1.
      ProgressBar->setRange(0, static_cast<int>(std::max<std::int64_t>(max, 1)));
      ProgressBar->setValue(0);
    });
  };
  FDownloader->Callbacks.Progress = [this, post](std::int64_t n) {
    // QProgressBar ignores a value above its maximum, so a count that runs past the announced size
    // is held at the full bar.
    post([this, n] { ProgressBar->setValue(static_cast<int>(std::min<std::int64_t>(n, ProgressBar->maximum()))); });
  };
  FDownloader->Callbacks.Finished = [this, post](bool done) {
    post([this, done] {
      CancelBtn->setText("Cancel");
      ShowFinished(done);
    });
  };
  // The thread borrows the pointer and FDownloader keeps ownership, so FDownloader may be replaced
  // or destroyed only after the join.
  CPriceFileDownloader* downloader = FDownloader.get();
  FThread = std::thread([this, downloader, post] {
    downloader->Run();
    // Posted after Run has returned, so it is delivered behind the reports that Run posted from
    // this thread.
    post([this] { DownloadThreadTerminated(); });
  });
}

// After an unsuccessful end the Update button stays visible for another try.
void TUpdatePriceFileForm::ShowFinished(bool done) {
  if (!done) return;
  UpdateBtn->hide();
  CancelBtn->setText("Done");
  if (CancelBtn->isEnabled()) CancelBtn->setFocus();
}

void TUpdatePriceFileForm::DownloadThreadTerminated() {
  // Once joined, the worker can no longer change the results read below, and CancelBtnClick takes
  // its closing branch.
  JoinThread();
  FDone = FDownloader->Done;
  FUpdated = FDownloader->Updated;
  const bool error = FDownloader->ErrorFlag;
  if (error) {
    ShowError(kPriceFileDownloadErrorText + FDownloader->ErrorText + "\n\nClick here (" + kManualPriceFilePage +
              ") to update the price file manually.\nChoose \"Edit | Preferences | Pricing | Price file update method | "
              "Indirect\" to switch to updating price file from web page using your web browser.");
  }
  CancelBtn->setEnabled(true);
  EnableUpdate(true);
  // The zero timer lets this handler return before the window closes. After an error, or without a
  // completed transfer, the window stays open.
  if (FAutoClose && !error && FDone) QTimer::singleShot(0, this, [this] { CancelBtnClick(); });
}

// Closes the window when nothing is running, and otherwise stops the transfer and returns the
// window to its idle state, still open.
void TUpdatePriceFileForm::CancelBtnClick() {
  CancelBtn->setEnabled(false);
  if (!IsDownloading() || FDone) {
    CancelBtn->setEnabled(true);
    accept();
    return;
  }
  // The transfer ends at its next callback; its results are dropped.
  FDownloader->Stop();
  // This also drops a DownloadThreadTerminated already in the queue, so the join and the resetting
  // of the state have to be done here.
  ++FGeneration;
  JoinThread();
  std::error_code ec;
  // Removed only after the join, when the worker can no longer write to it. The error_code form
  // keeps a missing file from throwing.
  std::filesystem::remove(FDownloader->FileIn(kTempPriceFileName), ec);
  FDone = false;
  FUpdated = false;
  StatusLabel->clear();
  ProgressBar->setValue(0);
  // ShowFinished may have hidden the button if the cancel came between its call and
  // DownloadThreadTerminated.
  UpdateBtn->show();
  EnableUpdate(true);
  CancelBtn->setEnabled(true);
}

void TUpdatePriceFileForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The start is left to the event loop, after the show event has been handled. A further show
  // event during a transfer has no effect, since UpdateBtnClick returns at once.
  if (FAutoStart) QTimer::singleShot(0, this, [this] { UpdateBtnClick(); });
}

void TUpdatePriceFileForm::closeEvent(QCloseEvent* event) {
  // Closing would end exec with the worker still running, so the user has to cancel first.
  if (IsDownloading()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TUpdatePriceFileForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // QDialog would reject the dialog on Esc without asking closeEvent's guard. Here the first Esc
    // stops a running transfer and the next one closes the window.
    if (CancelBtn->isEnabled()) CancelBtnClick();
    return;
  }
  if (event->key() == Qt::Key_F1) {
    ShowHelpContents();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TUpdatePriceFileForm::HelpBtnClick() { ShowHelpTopic(kHelpCreatingPartsChapter, "14 Pricing file"); }

// ------------------------------------------------------------------ download method choice

TDownloadMethodChoiceForm::TDownloadMethodChoiceForm(QWidget* parent) : QDialog(parent) {
  setObjectName("DownloadMethodChoiceForm");
  setWindowTitle("Choose download method");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  MessageTMP = new TTextMarkupPanel(this);
  MessageTMP->setObjectName("MessageTMP");
  MessageTMP->setContentsMargins(10, 10, 10, 10);
  MessageTMP->setMinimumHeight(60);
  layout->addWidget(MessageTMP, 1);
  BottomPanel = new QWidget(this);
  auto* bottom = new QVBoxLayout(BottomPanel);
  BtnDirectDownloading = new QPushButton("Download using download utiilty", BottomPanel);
  BtnIndirectDownloading = new QPushButton("Download directly from web page", BottomPanel);
  BtnCancel = new QPushButton("Cancel", BottomPanel);
  NoteLabel = new QLabel(
      "It is recommended to use the first button. Use the second button if the first does not work (due to a "
      "firewall etc.).",
      BottomPanel);
  NoteLabel->setWordWrap(true);
  // The numbers are the results Execute returns.
  const std::pair<QPushButton*, int> tagged[] = {{BtnDirectDownloading, 2}, {BtnIndirectDownloading, 1}, {BtnCancel, 0}};
  for (auto [button, tag] : tagged) {
    button->setAutoDefault(false);
    bottom->addWidget(button);
    // The init-capture gives the lambda its own copy of the tag; a structured binding cannot be
    // captured by plain name before C++20.
    connect(button, &QPushButton::clicked, this, [this, tag = tag] {
      FChoice = tag;
      done(tag);
    });
  }
  bottom->addWidget(NoteLabel);
  layout->addWidget(BottomPanel);
  setFixedWidth(360);
}

int TDownloadMethodChoiceForm::Execute() {
  // The dialog's own result is 0 both for Cancel and for closing by the title bar, so the choice
  // is kept apart and -1 remains when no button was pressed.
  FChoice = -1;
  exec();
  return FChoice;
}

void TDownloadMethodChoiceForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Goes through the button so that FChoice becomes 0; QDialog's handling of Esc would leave it
    // at -1.
    BtnCancel->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

int ShowDownloadMethodChoice(bool explain, QWidget* parent) {
  TDownloadMethodChoiceForm form(parent);
  if (explain) {
    form.MessageTMP->Write("To use this feature, please download the new version.");
  } else {
    form.MessageTMP->hide();
    form.adjustSize();
    // The outer layout has no margins, so with the message hidden the button panel's height is the
    // whole height.
    form.setFixedHeight(form.BottomPanel->sizeHint().height());
  }
  return form.Execute();
}

// ------------------------------------------------------------------ start-up hooks

namespace {

AnsiString PriceFileFolder() {
  const AnsiString file = AppPriceFileManager != nullptr ? AppPriceFileManager->GetFileName() : AnsiString();
  return std::filesystem::path(file).parent_path().string();
}

}  // namespace

int RunPriceFileUpdate(const TPriceFileUpdateRequest& request) {
  TUpdatePriceFileForm form(request.Folder, AnsiString(), QApplication::activeWindow());
  // These replace what the constructor took from the manager, while PriceFileNumber keeps the
  // manager's value. They must be set before Execute, which fills the grid.
  form.RequiredVersion = request.RequiredVersion;
  form.CurrentVersion = request.CurrentVersion;
  form.PriceFileDate = request.PriceFileDate;
  return form.Execute(request.Reason, request.AutoStart);
}

void InstallPriceFileDownload() {
  SetPriceFileUpdateDialog(RunPriceFileUpdate);
  SetPriceFileInfo(&AppPriceFileInfo());
  SetDataInvalidHandler([](const AnsiString&) {
    int result = 1;
    if (AppPriceFileManager != nullptr) {
      result = AppPriceFileManager->RunUpdateDialog(AnsiString());
    } else {
      TPriceFileUpdateRequest request;
      request.Folder = PriceFileFolder();
      result = RunPriceFileUpdate(request);
    }
    // Only a replaced file gives a new start other data to read; after 0 or 1 the program just
    // ends.
    if (result == 2) RestartProgram();
    // The price data the program runs on is unusable: it ends, never with success.
    std::_Exit(1);
  });
}

// Clears the same three hooks that InstallPriceFileDownload sets; a hook added there needs its
// counterpart here.
void RemovePriceFileDownload() {
  SetPriceFileInfo(nullptr);
  SetDataInvalidHandler(nullptr);
  SetPriceFileUpdateDialog(nullptr);
}
