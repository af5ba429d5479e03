// Order sending: one request of the ordering wizard turned into the order file and delivered.
// Direct mode mails it by SMTP from a worker thread while a small status window shows the
// progress; indirect mode never shows the window and copies the file into "Offline_Orders" of
// the user's data folder for the user to mail.
//
// COrderSendingStatus is the window's behaviour; the window itself (ordering/ui, or a plain one
// in tests) is reached through IOrderSendingWindow and only on the main thread. The worker
// touches it only through its synchronous call into the main thread. The window is closed and
// freed only after the worker has been joined.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/adv_thread.h"
#include "foundation/types.h"
#include "ordering/internet_features.h"
#include "ordering/mail_params.h"
#include "ordering/order_file.h"

class CJob;

// What one delivery came to.
enum TPlaceOrderCode : std::uint8_t {
  pocNothing = 0,      // preparation failed, cancelled, refused, or ended in its own exception
  pocMailed = 1,       // the order file was mailed
  pocDirectFailed = 2, // mailing in direct mode failed
  pocSavedForUser = 4, // the file was copied for the user to mail; the text is the copy's path
};
struct TPlaceOrderResult {
  std::uint8_t Code = pocNothing;
  AnsiString Text;
};

// An internal-error report's texts.
struct TZOVErrorInfo {
  AnsiString ErrorType;
  AnsiString ErrorString;
  AnsiString Description;
};

inline constexpr const char* kSendingCaption = "Sending ...";
inline constexpr const char* kPreparingStatus = "Preparing ...";
inline constexpr const char* kEncryptingStatus = "Encrypting ...";
inline constexpr const char* kConnectedSendingStatus = "Connected. Sending ...";
inline constexpr const char* kFinishingStatus = "Finishing...";
inline constexpr const char* kSendErrorStatus = "Error occured. Canceled.";
inline constexpr const char* kSendErrorFormat = "Error: Unable to connect to server to %s.\n\n%s";
inline constexpr const char* kCancelOperationQuestion = "Cancel operation";
inline constexpr const char* kCloseCaption = "&Close";
// The progress is shown again only after this many more bytes.
inline constexpr std::int64_t kProgressStepBytes = 8192;
inline constexpr int kShowTimerInterval = 40;

// "Connected. Sending ... (97 kb)" for a mail of 100,000 bytes, and "Connected. Sending ... (8 of
// 97 kb)" once 8,192 of them went.
AnsiString SendingSizeStatus(std::int32_t messageSize);
AnsiString SendingProgressStatus(std::int64_t count, std::int32_t messageSize);

// The sending window as its behaviour drives it. Main thread only.
class IOrderSendingWindow {
public:
  virtual ~IOrderSendingWindow() = default;
  // Shows the window modally and returns once it has closed. Once shown, the window calls
  // COrderSendingStatus::FormShow.
  virtual void ShowModal() = 0;
  // Closes the window; it asks COrderSendingStatus::FormCloseQuery first, unless forced.
  virtual void CloseWindow() = 0;
  // Runs the call on the main thread after the delay, unless the window has gone by then.
  virtual void Post(int delayMs, std::function<void()> call) = 0;
  virtual void SetCaption(const AnsiString& caption) = 0;
  virtual void SetStatus(const AnsiString& text) = 0;
  virtual void SetProgress(int position) = 0;
  virtual void SetProgressMax(int maximum) = 0;
  virtual void SetCancelCaption(const AnsiString& caption) = 0;
  virtual void SetCancelEnabled(bool enabled) = 0;
  // "Cancel operation" with Yes and No; true for Yes.
  virtual bool AskCancel() = 0;
};

// The main window's design copy and thumbnail for orders (none before it exists).
IOrderDesignSource* SetOrderDesignSource(IOrderDesignSource* source);
IOrderDesignSource* GetOrderDesignSource();

class COrderSendingStatus {
public:
  COrderSendingStatus(CJob& job, IOrderSendingWindow& window);
  // Waits for a worker that still runs.
  ~COrderSendingStatus();
  COrderSendingStatus(const COrderSendingStatus&) = delete;
  COrderSendingStatus& operator=(const COrderSendingStatus&) = delete;

  // Prepares and delivers one request; the window shows in direct mode only. Afterwards a send
  // error is shown. Runs again for a second delivery.
  TPlaceOrderResult Run(const AnsiString& attachmentName, std::uint8_t purpose, bool direct);
  TPlaceOrderResult RunErrorReport(const AnsiString& attachmentName, bool direct, const AnsiString& errorType,
                                   const AnsiString& errorString, const AnsiString& description);

  // The window's events.
  void FormShow();
  void ShowTimerTimer();
  void CancelButtonClick();
  // False while the worker runs (and the user has not cancelled it).
  bool FormCloseQuery() const;
  void UploadThreadTerminated();

  // From either thread: the status line and the progress bar.
  void SetStatusText(const AnsiString& text);
  void SetProgress(int position);

  // The mailing, on the worker.
  bool SendOrderFile();
  // The indirect delivery.
  bool SaveToOfflineOrders();
  void DeleteTempFiles();

  TOrderMailParams FMailParams;
  bool FSendOrderThatNeedNoConfirmation = false;
  AnsiString FDrawingName;  // for the information part
  AnsiString FDesignFile;
  // The server entry the last mailing used.
  TOrderingViaSMTPParams FUsedServer;

  const TPlaceOrderResult& GetResult() const { return FResult; }
  AnsiString GetOrderFilePath() const;
  bool IsWorkerRunning() const;

private:
  class TUploadThread;
  void ShowCloseButton();
  void JoinWorker();
  void StartWorker();

  CJob& FJob;
  IOrderSendingWindow& FWindow;
  std::unique_ptr<COrderFileWriter> FWriter;
  std::unique_ptr<TUploadThread> FUploadThread;
  bool FCancelled = false;
  std::uint32_t FDelivery = 0;  // counts the deliveries, main thread only
  AnsiString FTempDir;
  AnsiString FAttachmentName;
  bool FbDirectUploading = false;
  std::uint8_t FPurpose = 1;
  TZOVErrorInfo FErrorInfo;
  // Written by the worker, read on the main thread after it has been joined.
  bool FErrorOccurred = false;
  AnsiString FErrorText;
  TPlaceOrderResult FResult;
  std::int32_t FMessageSize = 0;
  std::int64_t FLastWorkCount = 0;
};
