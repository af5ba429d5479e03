/*
 * Takes one request from preparation to delivery, either mailed by a worker thread or saved in the
 * offline orders folder. Run resets the state; offline it calls ShowTimerTimer directly, while in
 * direct mode FormShow posts that step under the modal window. The worker mails the joined file,
 * then has the main thread run UploadThreadTerminated, which joins it, deletes the working files
 * and closes the window. FResult, FErrorOccurred and FErrorText carry the outcome back to Run,
 * which reads them after joining the worker.
 */
#include "ordering/order_sending.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "foundation/assertion.h"
#include "foundation/exceptions.h"
#include "foundation/message_dialog.h"
#include "foundation/system_helpers.h"
#include "foundation/user_data.h"
#include "jobs/job.h"
#include "ordering/order_purpose.h"

namespace {

IOrderDesignSource* orderDesignSource = nullptr;

AnsiString Format(const char* format, const AnsiString& a, const AnsiString& b) {
  // The first call only measures; the added one makes room for the terminating zero.
  std::vector<char> text(std::snprintf(nullptr, 0, format, a.c_str(), b.c_str()) + 1);
  std::snprintf(text.data(), text.size(), format, a.c_str(), b.c_str());
  return text.data();
}

bool ReadFileBytes(const AnsiString& path, AnsiString& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  // An empty file sets the fail bit of s, not of in, so it still answers true, with no bytes.
  s << in.rdbuf();
  bytes = s.str();
  return !in.bad();
}

}  // namespace

AnsiString SendingSizeStatus(std::int32_t messageSize) {
  char text[128];
  // Whole kilobytes, rounded down: 2560 bytes show as "2 kb", 1023 as "0 kb".
  std::snprintf(text, sizeof text, "%s (%d kb)", kConnectedSendingStatus, static_cast<int>(messageSize / 1024));
  return text;
}

AnsiString SendingProgressStatus(std::int64_t count, std::int32_t messageSize) {
  char text[128];
  std::snprintf(text, sizeof text, "%s (%d of %d kb)", kConnectedSendingStatus, static_cast<int>(count / 1024),
                static_cast<int>(messageSize / 1024));
  return text;
}

IOrderDesignSource* SetOrderDesignSource(IOrderDesignSource* source) {
  IOrderDesignSource* previous = orderDesignSource;
  orderDesignSource = source;
  return previous;
}

IOrderDesignSource* GetOrderDesignSource() { return orderDesignSource; }

// The worker: mails the file, sets the result unless the user cancelled, and asks the window
// (on the main thread) to run the end handler.
class COrderSendingStatus::TUploadThread : public TAdvThread {
public:
  explicit TUploadThread(COrderSendingStatus& owner) : TAdvThread(true), owner_(owner) {
    SetPriority(TThreadPriority::tpTimeCritical);
  }
  ~TUploadThread() override {
    // The wait belongs in this destructor: Execute uses owner_, which is gone once the destructor
    // has ended.
    Terminate();
    WaitFor();
  }

protected:
  void Execute() override {
    try {
      const bool sent = owner_.SendOrderFile();
      // A cancelled delivery keeps the default code that Run put into FResult.
      if (!Terminated()) owner_.FResult.Code = sent ? pocMailed : pocDirectFailed;
    } catch (...) {
      // An exception of its own leaves the code as it was.
    }
    // The end handler belongs to this delivery: a later one (after a cancel) ignores it.
    COrderSendingStatus& owner = owner_;
    const std::uint32_t delivery = owner.FDelivery;
    Synchronize([&owner, delivery] {
      // Only posted, not run inside Synchronize: the end handler joins this thread, which would
      // still be waiting for the handler to return. The lambda holds the owner and the number, not
      // the thread object, because that object is destroyed by the join. A handler of delivery 3
      // that runs during delivery 4 finds the numbers different and does nothing.
      owner.FWindow.Post(0, [&owner, delivery] {
        if (owner.FDelivery == delivery) owner.UploadThreadTerminated();
      });
    });
  }

private:
  COrderSendingStatus& owner_;
};

COrderSendingStatus::COrderSendingStatus(CJob& job, IOrderSendingWindow& window) : FJob(job), FWindow(window) {}

// Waits without asking the worker to stop, so the members it uses outlive it.
COrderSendingStatus::~COrderSendingStatus() { JoinWorker(); }

bool COrderSendingStatus::IsWorkerRunning() const { return FUploadThread != nullptr && !FUploadThread->Finished(); }

void COrderSendingStatus::JoinWorker() {
  // Run, the end handler and the destructor may each come here for the same worker; whoever comes
  // after the first finds null and returns.
  if (FUploadThread == nullptr) return;
  FUploadThread->WaitFor();
  FUploadThread.reset();
}

AnsiString COrderSendingStatus::GetOrderFilePath() const {
  return FWriter != nullptr ? FWriter->GetOrderFilePath() : AnsiString();
}

TPlaceOrderResult COrderSendingStatus::Run(const AnsiString& attachmentName, std::uint8_t purpose, bool direct) {
  ++FDelivery;
  FAttachmentName = attachmentName;
  FPurpose = purpose;
  FbDirectUploading = direct;
  FResult = TPlaceOrderResult();
  FErrorOccurred = false;
  FErrorText.clear();
  FCancelled = false;
  FWindow.SetCaption(kSendingCaption);
  FWindow.SetCancelCaption("Cancel");
  FWindow.SetCancelEnabled(true);
  if (direct) {
    // Nothing in this branch starts the preparation; it relies on FormShow being run while the
    // window is up.
    FWindow.ShowModal();
    // A cancelled worker ends at its next look at the mark; it is joined before anything goes.
    if (FUploadThread != nullptr) FUploadThread->Terminate();
    JoinWorker();
  } else {
    ShowTimerTimer();
    // The offline copy is finished or has failed by now, so the working files go in either case.
    DeleteTempFiles();
  }
  // Shown only after the join, when the worker can no longer change the text. Failures in
  // preparing or saving offline don't set this mark and so aren't reported twice.
  if (FErrorOccurred) ShowError(FErrorText);
  return FResult;
}

TPlaceOrderResult COrderSendingStatus::RunErrorReport(const AnsiString& attachmentName, bool direct,
                                                      const AnsiString& errorType, const AnsiString& errorString,
                                                      const AnsiString& description) {
  // Stored before Run, which leaves FErrorInfo alone; purpose 6 makes ShowTimerTimer take the
  // description from here instead of the mail body.
  FErrorInfo = {errorType, errorString, description};
  return Run(attachmentName, 6, direct);
}

void COrderSendingStatus::FormShow() {
  FWindow.Post(kShowTimerInterval, [this] { ShowTimerTimer(); });
}

void COrderSendingStatus::ShowTimerTimer() {
  TOrderRequest request;
  request.Purpose = FPurpose;
  request.DrawingName = FDrawingName;
  request.DesignFile = FDesignFile;
  request.EmailAddress = FMailParams.From.Address;
  request.ProblemDescription = FPurpose == 6 ? FErrorInfo.Description : FMailParams.Body;
  request.ErrorType = FErrorInfo.ErrorType;
  request.ErrorString = FErrorInfo.ErrorString;
  request.IncludeDrawing = FMailParams.IncludeDrawing();
  request.IncludeThumbnail = FMailParams.IncludeThumbnail();
  request.SendOrderThatNeedNoConfirmation = FSendOrderThatNeedNoConfirmation;
  // Kept as a member because the worker asks it for the file's path and the later cleanup goes
  // through it.
  FWriter = std::make_unique<COrderFileWriter>(FJob, request);
  FWriter->OnStatusText = [this](const AnsiString& text) { SetStatusText(text); };

  SetStatusText(kPreparingStatus);
  if (!FWriter->WriteOrderInfoFile()) {
    // No worker exists yet, so FormCloseQuery lets the window close; the result keeps its default
    // code.
    ShowCloseButton();
    return;
  }
  FTempDir = FWriter->GetTempDir();
  SetStatusText(kEncryptingStatus);
  IOrderDesignSource* source = orderDesignSource;
  ZASSERT_TEXT(source != nullptr, "OrderDesignSource != NULL");
  if (!FWriter->EncryptOrderParts(*source)) {
    ShowCloseButton();
    return;
  }
  const bool bRes = FWriter->JoinOrderFile();
  // The cleanup precedes the assertion, which may not return when joining failed.
  if (!bRes) DeleteTempFiles();
  ZASSERT_TEXT(bRes, "bRes");

  FErrorOccurred = false;
  if (!FbDirectUploading) {
    SaveToOfflineOrders();
    return;
  }
  // No dial-up: the connection is tried by the mailing itself.
  StartWorker();
}

void COrderSendingStatus::StartWorker() {
  // The pointer is stored before the start because SendOrderFile reads it to find the cancel mark.
  FUploadThread = std::make_unique<TUploadThread>(*this);
  FUploadThread->Start();
}

bool COrderSendingStatus::SaveToOfflineOrders() {
  try {
    const AnsiString folder = UserDataSubfolder(kOfflineOrdersFolderName);
    const AnsiString target = JoinPathSafely(folder, FAttachmentName);
    AnsiString bytes;
    if (!ReadFileBytes(GetOrderFilePath(), bytes)) throw Exception("Cannot read the order file.");
    // Written beside the target and renamed once complete, so a failed write leaves no partial
    // file under the final name.
    const AnsiString part = target + ".part";
    {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      // Flushing first brings out write errors still hidden in the buffer, so the test below sees
      // them.
      out.flush();
      if (!out) {
        DeleteFileIfExists(part);
        throw Exception("Cannot write \"" + target + "\".");
      }
    }
    if (std::rename(part.c_str(), target.c_str()) != 0) {
      DeleteFileIfExists(part);
      throw Exception("Cannot write \"" + target + "\".");
    }
    // The result is set only after the rename; on a failure it stays as Run left it.
    FResult.Code = pocSavedForUser;
    FResult.Text = target;
    return true;
  } catch (const Exception& e) {
    ShowError(AnsiString(kCannotPrepareOrderFile) + "\n\n" + e.Message());
    return false;
  }
}

void COrderSendingStatus::DeleteTempFiles() {
  if (FWriter != nullptr) FWriter->DeleteTempFiles();
}

void COrderSendingStatus::ShowCloseButton() {
  RunOnMainThread([this] { FWindow.SetCancelCaption(kCloseCaption); });
}

void COrderSendingStatus::SetStatusText(const AnsiString& text) {
  RunOnMainThread([this, text] { FWindow.SetStatus(text); });
}

void COrderSendingStatus::SetProgress(int position) {
  RunOnMainThread([this, position] { FWindow.SetProgress(position); });
}

// Runs on the worker thread, so window updates go through the main-thread helpers. Errors are
// stored for Run to show.
bool COrderSendingStatus::SendOrderFile() {
  ZASSERT_TEXT(FbDirectUploading, "FbDirectUploading");
  TUploadThread* worker = FUploadThread.get();
  auto terminated = [worker] { return worker != nullptr && worker->Terminated(); };
  try {
    SetProgress(10);
    CZOVInternetFeaturesManager manager;
    AnsiString bytes;
    if (!ReadFileBytes(GetOrderFilePath(), bytes)) throw Exception("Cannot read the order file.");
    const AnsiString message =
        CZOVInternetFeaturesManager::ComposeMessage(FMailParams, {{FAttachmentName, bytes}}, std::time(nullptr));
    // The size is that of the whole composed message, not the attachment alone, and is needed
    // before the Connected callback runs.
    FMessageSize = GetMessageSize(message);

    TSmtpCallbacks callbacks;
    callbacks.Status = [this](const AnsiString& text) { SetStatusText(text); };
    callbacks.Cancelled = terminated;
    // These run inside the mail library's callbacks: they never throw; a cancel is seen by the
    // library through `Cancelled`.
    callbacks.Connected = [this, terminated] {
      if (terminated()) return;
      SetStatusText(kConnectedSendingStatus);
      SetProgress(50);
      SetStatusText(SendingSizeStatus(FMessageSize));
      SetProgress(0);
      // The transfer begins.
      FLastWorkCount = 0;
      const int maximum = FMessageSize;
      // From here the bar counts bytes up to the message size; the earlier 10 and 50 were mere
      // stages.
      RunOnMainThread([this, maximum] { FWindow.SetProgressMax(maximum); });
    };
    callbacks.Work = [this](std::int64_t count) {
      // The count is a running total. Updates wait until a full step has been added since the last
      // one shown, which spares the main thread a call for each small block.
      if (count - FLastWorkCount < kProgressStepBytes) return;
      FLastWorkCount = count;
      SetStatusText(SendingProgressStatus(count, FMessageSize));
      SetProgress(static_cast<int>(count));
    };
    manager.SendMail(message, FMailParams, FUsedServer, callbacks);
    SetStatusText(kFinishingStatus);
    return true;
  } catch (const Exception& e) {
    // A cancel is told from a failure by its text alone, so this constant must match what the
    // mailing throws on a cancel.
    if (e.Message() != kSendCancelText) {
      SetStatusText(kSendErrorStatus);
      FErrorOccurred = true;
      FErrorText = Format(kSendErrorFormat, OrderPurposeToText(FPurpose), e.Message());
      ShowCloseButton();
    }
    return false;
  }
}

void COrderSendingStatus::UploadThreadTerminated() {
  // Joined first, so that the worker is done with the order file before it is deleted.
  JoinWorker();
  DeleteTempFiles();
  FWindow.CloseWindow();
}

// A running worker keeps the window open unless the user has cancelled; a finished one doesn't,
// even before it is joined.
bool COrderSendingStatus::FormCloseQuery() const { return FCancelled || !IsWorkerRunning(); }

void COrderSendingStatus::CancelButtonClick() {
  FWindow.SetCancelEnabled(false);
  // The same button serves as Close after a failed preparation, when there is no worker and
  // nothing to ask.
  if (FUploadThread != nullptr && !FCancelled) {
    if (FWindow.AskCancel()) {
      // The worker stops at its next look at the mark; the window closes at once and the
      // worker is joined before the window goes.
      FUploadThread->Terminate();
      // Must be set before CloseWindow, as FormCloseQuery would otherwise refuse while the worker
      // is still stopping.
      FCancelled = true;
      DeleteTempFiles();
    }
  }
  FWindow.CloseWindow();
}
