/*
 * Downloads the price file into a temporary file and puts it in place of the local one only after
 * its size and content have passed. Run starts with the method that last worked and turns to the
 * other after a failure, while RunMethod repeats an attempt whose size did not match. Method 0
 * decides on the headers of a single GET, method 1 asks with HEAD first, and both end in Swap.
 * During a transfer libcurl calls TransferInfo and WritePiece with a Transfer record, through
 * which they reach the stop request, the size limit and the progress callback. The result is the
 * returned outcome together with Done, Updated, ErrorFlag and ErrorText.
 */
#include "ordering/price_file_download.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "foundation/crypt_ini.h"
#include "foundation/registry_manager.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDownloadingStatus = "Status: Downloading price file...";
constexpr const char* kDisconnectingStatus = "Status: Disconnecting...";

// Owns an easy handle and its header list. libcurl does not copy the list, so it has to live as
// long as the transfer; a copy of this struct would free both twice, so pass it by reference. The
// handle is null when libcurl could not create one.
struct CurlHandle {
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  ~CurlHandle() {
    if (headers != nullptr) curl_slist_free_all(headers);
    if (curl != nullptr) curl_easy_cleanup(curl);
  }
};

struct FileCloser {
  void operator()(std::FILE* f) const { if (f != nullptr) std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The local file's last-write time (0 when missing) and size (-1 when missing).
void LocalFileState(const AnsiString& path, std::time_t& date, std::int64_t& size) {
  std::error_code ec;
  // Set before any test, so that each early return already gives the answer for a missing file. If
  // only one of the later queries fails, only its value stays at the missing mark.
  date = 0;
  size = -1;
  const auto status = fs::status(path, ec);
  // A folder or other special entry under this name counts as missing too.
  if (ec || !fs::is_regular_file(status)) return;
  const auto written = fs::last_write_time(path, ec);
  if (!ec) {
    date = std::chrono::system_clock::to_time_t(
        fs::file_time_type::clock::to_sys(written));
  }
  const auto bytes = fs::file_size(path, ec);
  if (!ec) size = static_cast<std::int64_t>(bytes);
}

std::int64_t FileSizeOr(const AnsiString& path, std::int64_t missing) {
  std::error_code ec;
  const auto bytes = fs::file_size(path, ec);
  return ec ? missing : static_cast<std::int64_t>(bytes);
}

AnsiString HostOf(const AnsiString& url) {
  AnsiString host;
  // The result stays empty when the address cannot be parsed, which AttemptPieces reports as an
  // invalid address. The host text belongs to libcurl and is freed with curl_free once copied;
  // curl_url_cleanup accepts null.
  CURLU* u = curl_url();
  if (u != nullptr && curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* part = nullptr;
    if (curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK && part != nullptr) {
      host = part;
      curl_free(part);
    }
  }
  curl_url_cleanup(u);
  return host;
}

// The settings both methods share: the URL, no signals, certificates checked, proxies from the
// environment (libcurl's own http_proxy/https_proxy), no caches between us and the server.
void CommonOptions(CurlHandle& h, const AnsiString& url, char* errorBuffer) {
  curl_easy_setopt(h.curl, CURLOPT_URL, url.c_str());
  // An address in the settings with another scheme, such as file or ftp, makes the transfer fail.
  curl_easy_setopt(h.curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts, which do not mix well with threads.
  curl_easy_setopt(h.curl, CURLOPT_NOSIGNAL, 1L);
  // libcurl writes here during the transfer, so the buffer must hold CURL_ERROR_SIZE bytes and
  // outlive the handle's use.
  curl_easy_setopt(h.curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(h.curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 demands that the certificate names the host; the option before it only checks who
  // issued it.
  curl_easy_setopt(h.curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Without this request libcurl reports no file time, and FileTimeOf would give 0.
  curl_easy_setopt(h.curl, CURLOPT_FILETIME, 1L);
  curl_easy_setopt(h.curl, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(h.curl, CURLOPT_USERAGENT, "Tessaline");
  h.headers = curl_slist_append(h.headers, "Accept: text/html, */*");
  h.headers = curl_slist_append(h.headers, "Pragma: no-cache");
  h.headers = curl_slist_append(h.headers, "Cache-Control: no-cache");
  curl_easy_setopt(h.curl, CURLOPT_HTTPHEADER, h.headers);
}

AnsiString CurlErrorText(CURLcode code, const char* errorBuffer) {
  // The buffer stays empty when libcurl has no detail to give; the general text for the code then
  // stands in.
  return errorBuffer[0] != '\0' ? AnsiString(errorBuffer) : AnsiString(curl_easy_strerror(code));
}

std::time_t FileTimeOf(CURL* curl) {
  curl_off_t t = -1;
  // An unknown date becomes 0, which Swap takes as a sign to leave the new file's time alone.
  if (curl_easy_getinfo(curl, CURLINFO_FILETIME_T, &t) != CURLE_OK || t < 0) return 0;
  return static_cast<std::time_t>(t);
}

std::int64_t ContentLengthOf(CURL* curl) {
  curl_off_t length = -1;
  // libcurl itself reports -1 for an unknown length, so callers have one value to test for both
  // cases.
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) return -1;
  return length;
}

// The steady clock is not moved by changes of the system time, which TransferError relies on when
// it compares the duration with a limit.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long ResponseCodeOf(CURL* curl) {
  // Stays 0 when no answer arrived; AttemptPieces tests for that.
  long code = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

// What a GET transfer carries into its callbacks.
struct Transfer {
  // The owner and the curl handle are borrowed; only the file is owned.
  CPriceFileDownloader* owner = nullptr;
  CURL* curl = nullptr;
  AnsiString tempPath;
  FilePtr file;
  std::int64_t received = 0;
  // With the starting value of 0 WritePiece would refuse the first byte, so a GET has to set this
  // limit before it runs.
  std::int64_t maxBytes = 0;
  bool writeFailed = false;
  // The body went past the size limit, or the answer announced more.
  bool tooLarge = false;
  // Tells a refusal on the headers from a failed write, since libcurl reports both as the same
  // write error.
  bool announcedTooLarge = false;
  // Method 0 decides on the headers before the first piece is kept.
  bool decideOnHeaders = false;
  bool decided = false;
  std::function<bool()> decide;  // false ends the transfer without keeping anything
};

int TransferInfo(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(data);
  // A non-zero result makes libcurl abort. It calls this even while no data arrives, so a stop
  // also takes effect during connecting or a stall.
  return t->owner->StopRequested() ? 1 : 0;
}

size_t WritePiece(char* bytes, size_t size, size_t count, void* data) {
  auto* t = static_cast<Transfer*>(data);
  // libcurl ends the transfer when the returned count differs from n. Each refusal below therefore
  // returns 0, and the flags or the verdict tell the caller why.
  const size_t n = size * count;
  if (t->owner->StopRequested()) return 0;
  // The headers are complete once the first body piece arrives, so status, length and date can be
  // asked for here. The mark is set before the call, so the decision is made once per transfer.
  if (t->decideOnHeaders && !t->decided) {
    t->decided = true;
    if (!t->decide()) return 0;
  }
  // Whatever the server announced, nothing past the limit is kept.
  if (t->received + static_cast<std::int64_t>(n) > t->maxBytes) {
    // The piece is dropped whole: with 1000 bytes allowed and 900 received, a piece of 200 adds
    // nothing.
    t->tooLarge = true;
    return 0;
  }
  // For method 0 the file is opened at the first accepted piece, so a transfer refused on its
  // headers leaves none behind. AttemptHead has opened it already.
  if (!t->file) {
    t->file.reset(std::fopen(t->tempPath.c_str(), "wb"));
    if (!t->file) {
      t->writeFailed = true;
      return 0;
    }
  }
  if (std::fwrite(bytes, 1, n, t->file.get()) != n) {
    t->writeFailed = true;
    return 0;
  }
  t->received += static_cast<std::int64_t>(n);
  if (t->owner->Callbacks.Progress) t->owner->Callbacks.Progress(t->received);
  return n;
}

AnsiString AttemptSuffix(int attempt) {
  // The first attempt gets no suffix; the third gets " (Attempt #3)".
  return attempt <= 1 ? AnsiString() : " (Attempt #" + std::to_string(attempt) + ")";
}

AnsiString SecondsText(long seconds) {
  // Whole minutes are told as minutes, anything else in seconds: 60 gives "1 minute", 120 "2
  // minutes" and 90 "90 seconds".
  if (seconds % 60 == 0) return std::to_string(seconds / 60) + (seconds == 60 ? " minute" : " minutes");
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

AnsiString SizeText(std::int64_t bytes) {
  // Only an exact multiple is shown in MB, so the text never rounds a limit: 1048576 gives "1 MB",
  // 1048577 gives "1048577 bytes".
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MB";
  return std::to_string(bytes) + " bytes";
}

// A whole positive number of the settings, or the default.
std::int32_t PositiveSetting(CRegistryManager& registry, const char* name, std::int32_t defaultValue) {
  // Zero or a negative number means the default, not "no limit". Errors are caught for each value,
  // so one unreadable setting does not cost the other.
  try {
    const std::int32_t value = registry.ReadIntegerDef(name, defaultValue);
    return value > 0 ? value : defaultValue;
  } catch (const std::exception&) {
    return defaultValue;
  }
}

}  // namespace

AnsiString GetPriceFileUrl() {
  try {
    CRegistryManager registry(kAppSettingsKey, false);
    if (registry.FOpened) {
      // An empty setting counts like a missing one, and so does a registry error: both lead to the
      // built-in address.
      const AnsiString url = registry.ReadStringDef(kPriceFileUrlSetting, "");
      if (!url.empty()) return url;
    }
  } catch (const std::exception&) {
  }
  return kDefaultPriceFileUrl;
}

int ReadLastDownloadMethod() {
  try {
    CRegistryManager registry(kAppSettingsKey, false);
    // Only a stored 0 selects method 0. A missing, unreadable or different value gives method 1.
    if (registry.FOpened && registry.ReadIntegerDef(kLastDownloadMethodSetting, 1) == 0) return 0;
  } catch (const std::exception&) {
  }
  return 1;
}

TDownloadLimits ReadDownloadLimits() {
  TDownloadLimits limits;
  try {
    CRegistryManager registry(kAppSettingsKey, false);
    if (!registry.FOpened) return limits;
    // Capped so that the products stay far inside their types.
    limits.MaxBytes = std::int64_t(std::min(PositiveSetting(registry, kDownloadSizeLimitSetting, kDefaultDownloadSizeLimitMB),
                                            1024 * 1024)) * 1024 * 1024;
    // The setting is in minutes and the limit in seconds, with one day as the most: 2000 minutes
    // become 1440 * 60 = 86400 seconds.
    limits.TotalSeconds = std::min(PositiveSetting(registry, kDownloadTimeLimitSetting, kDefaultDownloadTimeLimitMinutes),
                                   24 * 60) * 60L;
  } catch (const std::exception&) {
    // Unreadable settings keep the defaults.
  }
  return limits;
}

AnsiString PriceFileRefusal(const AnsiString& path) {
  try {
    TCryptIniFile store(path, false, GetPriceKeyFiles());
    store.FReadOnly = true;
    // An empty text means the file is accepted. A missing version reads as 0 and is refused like a
    // version that is not positive.
    if (store.ReadInt("General", "CurZovDatVersion", 0) > 0) return AnsiString();
  } catch (const Exception& e) {
    // The missing signature is recognised by its message, so the text thrown and this constant
    // must stay the same. Every other failure gives the general refusal.
    if (e.Message() == kPriceFileNotSignedText) return kPriceFileNotSignedText;
  } catch (const std::exception&) {
  }
  return kNotAPriceFileText;
}

bool IsPriceFileCurrent(std::time_t localDate, std::int64_t localSize, std::time_t lastModified,
                        std::int64_t contentLength) {
  // Different sizes settle the matter whatever the dates say. The test for a negative local size
  // is needed because a missing file and an unknown length are both -1 and would compare equal.
  if (localSize < 0 || localSize != contentLength) return false;
  // The distance counts in both directions, so a local file newer than the server's can be out of
  // date as well. Twelve hours apart give 0.5.
  const double days = std::fabs(static_cast<double>(localDate) - static_cast<double>(lastModified)) / 86400.0;
  return days < kPriceFileDateTolerance;
}

CPriceFileDownloader::CPriceFileDownloader(const AnsiString& folder, const AnsiString& url)
    : Check(PriceFileRefusal), Limits(ReadDownloadLimits()), FFolder(folder), FUrl(url), FHost(HostOf(url)) {
  // An empty folder stays empty, because a lone slash would name the root.
  if (!FFolder.empty() && FFolder.back() != '/') FFolder += '/';
}

void CPriceFileDownloader::SetStatus(const AnsiString& text) {
  if (Callbacks.Status) Callbacks.Status(text);
}

AnsiString CPriceFileDownloader::ConnectingStatus() const { return "Status: Connecting to " + FHost + "..."; }

int CPriceFileDownloader::Run() {
  int method = ReadLastDownloadMethod();
  int outcome = doStopped;
  // Each method gets at most one turn. Only doFailed leads to the second; doStopped ends the loop
  // even when FStop is not set.
  for (int pass = 0; pass < 2; ++pass) {
    // Cleared for each pass, so that an error of the first method does not remain when the second
    // succeeds.
    ErrorFlag = false;
    outcome = RunMethod(method);
    if (outcome == doDone) {
      try {
        CRegistryManager registry(kAppSettingsKey, false);
        // Written only after success, so the next run starts with a method that worked. Failing to
        // store it does not change the outcome.
        if (registry.FOpened) registry.WriteInteger(kLastDownloadMethodSetting, method);
      } catch (const std::exception&) {
      }
      break;
    }
    // A stop never hands over to the other method.
    if (outcome != doFailed || FStop) break;
    method = method == 0 ? 1 : 0;
  }
  return outcome;
}

int CPriceFileDownloader::RunMethod(int method) {
  std::time_t localDate = 0;
  std::int64_t localSize = -1;
  // Method 0 compares inside the transfer callback and so needs the local state beforehand. Method
  // 1 reads it after its HEAD.
  if (method == 0) LocalFileState(FileIn(kPriceFileName), localDate, localSize);
  if (method != 0) {
    SetStatus(ConnectingStatus());
    if (Callbacks.StatusPanelVisible) Callbacks.StatusPanelVisible(true);
  }
  int outcome = doStopped;
  for (int attempt = 1;; ++attempt) {
    const AnsiString suffix = AttemptSuffix(attempt);
    outcome = method == 0 ? AttemptPieces(suffix, localDate, localSize) : AttemptHead(suffix);
    // A stop overrides what the attempt reported, so the error caused by the aborted transfer is
    // not shown as a failure.
    if (FStop) {
      Done = false;
      Updated = false;
      ErrorFlag = false;
      outcome = doStopped;
    }
    std::error_code ec;
    // After any other outcome a partial or refused temporary file is removed; the error code
    // absorbs the case where there is none.
    if (outcome != doDone) fs::remove(FileIn(kTempPriceFileName), ec);
    if (!FStop) SetStatus("");
    // Called once per attempt, not once per run: a size mismatch reports false here before the
    // next attempt begins.
    if (Callbacks.Finished) Callbacks.Finished(Done);
    if (ErrorFlag) {
      while (!ErrorText.empty() && std::isspace(static_cast<unsigned char>(ErrorText.back()))) ErrorText.pop_back();
    }
    if (outcome == doSizeMismatch) {
      // The limit includes the first attempt. The last mismatch becomes doFailed, which lets Run
      // hand over to the other method.
      if (attempt >= kMaxDownloadAttempts) {
        outcome = doFailed;
        if (!ErrorFlag) {
          ErrorFlag = true;
          ErrorText = "The price file did not arrive whole.";
        }
        break;
      }
      continue;
    }
    break;
  }
  return outcome;
}

int CPriceFileDownloader::Swap(std::int64_t contentLength, std::time_t lastModified) {
  const AnsiString temp = FileIn(kTempPriceFileName);
  // Tested before the content, so that a file cut short leads to another attempt and not to a
  // refusal by Check.
  if (FileSizeOr(temp, -1) != contentLength) return doSizeMismatch;
  // With no check installed every file is refused, not accepted.
  const AnsiString refusal = Check ? Check(temp) : AnsiString(kNotAPriceFileText);
  if (!refusal.empty()) {
    ErrorFlag = true;
    ErrorText = refusal;
    return doFailed;
  }
  const AnsiString current = FileIn(kPriceFileName);
  const AnsiString old = FileIn(kOldPriceFileName);
  std::error_code ec;
  // The former file stays as "zov.~dat"; the new one replaces "zov.dat" by one rename, so a
  // reader sees either file whole.
  if (fs::exists(current, ec)) {
    // Errors of the backup are not looked at, so a failed copy does not stop the update. Copying
    // instead of moving keeps the current file in place until the rename.
    fs::remove(old, ec);
    fs::copy_file(current, old, fs::copy_options::overwrite_existing, ec);
  }
  // An existing target is overwritten, and ec now holds the result of the rename alone, replacing
  // any error from the backup steps.
  fs::rename(temp, current, ec);
  if (ec) {
    ErrorFlag = true;
    ErrorText = "The price file could not be replaced: " + ec.message();
    return doFailed;
  }
  if (lastModified > 0) {
    // The new file takes the server's date, which IsPriceFileCurrent compares next time. If
    // setting it fails, the update still counts as done.
    const auto when = fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(lastModified));
    fs::last_write_time(current, when, ec);
  }
  Done = true;
  Updated = true;
  return doDone;
}

void CPriceFileDownloader::Bound(void* handle) const {
  CURL* curl = static_cast<CURL*>(handle);
  // This limit covers the whole request, connecting included. HEAD and GET are bounded separately,
  // so each gets the full time.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, Limits.TotalSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, Limits.LowSpeedBytes);
  // The transfer ends when its speed stays below LowSpeedBytes per second for this many seconds.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, Limits.LowSpeedSeconds);
}

bool CPriceFileDownloader::RefuseAnnounced(std::int64_t contentLength) {
  // A length equal to the limit passes, and so does the unknown length -1; WritePiece then counts
  // the bytes that really arrive.
  if (contentLength <= Limits.MaxBytes) return false;
  ErrorFlag = true;
  ErrorText = "The server announced a price file of " + std::to_string(contentLength) + " bytes, more than the " +
              SizeText(Limits.MaxBytes) + " allowed.";
  return true;
}

AnsiString CPriceFileDownloader::TransferError(int code, const char* errorBuffer, double seconds, bool tooLarge) const {
  // Asked first, because libcurl knows this case only as a failed write and its own text would
  // mislead.
  if (tooLarge) return "The price file was larger than the " + SizeText(Limits.MaxBytes) + " allowed; the transfer was stopped.";
  // Half a second of margin covers a measured time just short of the limit: with 600 seconds
  // allowed, a timeout after 599.6 seconds is told as the total limit.
  if (code == CURLE_OPERATION_TIMEDOUT) {
    // Both limits end with the same code; the time the transfer ran tells them apart.
    if (seconds + 0.5 >= static_cast<double>(Limits.TotalSeconds))
      return "The price file did not arrive within " + SecondsText(Limits.TotalSeconds) + "; the transfer was stopped.";
    return "The transfer was slower than " + std::to_string(Limits.LowSpeedBytes / 1024) + " kB/s for " +
           SecondsText(Limits.LowSpeedSeconds) + "; it was stopped.";
  }
  return CurlErrorText(static_cast<CURLcode>(code), errorBuffer);
}

// Method 1: HEAD for the server file's date and size, then GET into the temporary file.
int CPriceFileDownloader::AttemptHead(const AnsiString& suffix) {
  Done = false;
  Updated = false;
  SetStatus(ConnectingStatus() + suffix);
  // Declared before both handles, so it is destroyed after them. HEAD and GET share it.
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  CurlHandle head;
  if (head.curl == nullptr) {
    ErrorFlag = true;
    ErrorText = "Out of memory.";
    return doFailed;
  }
  CommonOptions(head, FUrl, errorBuffer);
  Bound(head.curl);
  curl_easy_setopt(head.curl, CURLOPT_NOBODY, 1L);
  // Turns a status of 400 or above into an error, so that the length of an error page is not taken
  // for that of the price file.
  curl_easy_setopt(head.curl, CURLOPT_FAILONERROR, 1L);
  // A HEAD has no body, so this record serves only to carry the owner to the stop test.
  Transfer info;
  info.owner = this;
  curl_easy_setopt(head.curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(head.curl, CURLOPT_XFERINFOFUNCTION, TransferInfo);
  curl_easy_setopt(head.curl, CURLOPT_XFERINFODATA, &info);
  auto started = std::chrono::steady_clock::now();
  CURLcode code = curl_easy_perform(head.curl);
  if (code != CURLE_OK) {
    ErrorFlag = true;
    ErrorText = TransferError(code, errorBuffer, SecondsSince(started), false);
    return doFailed;
  }
  const std::time_t lastModified = FileTimeOf(head.curl);
  const std::int64_t contentLength = ContentLengthOf(head.curl);
  if (RefuseAnnounced(contentLength)) return doFailed;
  std::time_t localDate = 0;
  std::int64_t localSize = -1;
  LocalFileState(FileIn(kPriceFileName), localDate, localSize);
  if (Callbacks.ProgressMax) Callbacks.ProgressMax(contentLength);
  if (IsPriceFileCurrent(localDate, localSize, lastModified, contentLength)) {
    // Done without Updated tells the caller that the local file was already current.
    Done = true;
    Updated = false;
    return doDone;
  }
  SetStatus(kDownloadingStatus + suffix);
  CurlHandle get;
  // Emptied so that a text left by the HEAD cannot appear as the error of the GET.
  errorBuffer[0] = '\0';
  CommonOptions(get, FUrl, errorBuffer);
  Bound(get.curl);
  curl_easy_setopt(get.curl, CURLOPT_FAILONERROR, 1L);
  Transfer t;
  t.owner = this;
  t.curl = get.curl;
  t.tempPath = FileIn(kTempPriceFileName);
  t.maxBytes = Limits.MaxBytes;
  // The GET's own answer may announce more than the HEAD did.
  t.decideOnHeaders = true;
  // The lambda refers to t itself, so t must stay where it is until the transfer has ended.
  t.decide = [&t, this]() {
    t.announcedTooLarge = ContentLengthOf(t.curl) > Limits.MaxBytes;
    return !t.announcedTooLarge;
  };
  // Created fresh even when no byte arrives.
  t.file.reset(std::fopen(t.tempPath.c_str(), "wb"));
  if (!t.file) {
    ErrorFlag = true;
    ErrorText = "Cannot create file \"" + t.tempPath + "\".";
    return doFailed;
  }
  if (Callbacks.Progress) Callbacks.Progress(0);
  curl_easy_setopt(get.curl, CURLOPT_WRITEFUNCTION, WritePiece);
  curl_easy_setopt(get.curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(get.curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(get.curl, CURLOPT_XFERINFOFUNCTION, TransferInfo);
  curl_easy_setopt(get.curl, CURLOPT_XFERINFODATA, &t);
  started = std::chrono::steady_clock::now();
  code = curl_easy_perform(get.curl);
  // Closing writes out the buffered bytes; without it Swap could measure a file that is still too
  // short.
  t.file.reset();
  // Asked before the code, since a stop also ends the transfer with an error.
  if (FStop) return doStopped;
  // The refusal reached libcurl as a write error, so it is told apart before the code is judged.
  // The message uses the length announced by the GET.
  if (t.announcedTooLarge && RefuseAnnounced(ContentLengthOf(get.curl))) return doFailed;
  if (code != CURLE_OK) {
    ErrorFlag = true;
    ErrorText = t.writeFailed ? "Cannot write file \"" + t.tempPath + "\"."
                              : TransferError(code, errorBuffer, SecondsSince(started), t.tooLarge);
    return doFailed;
  }
  // The size to match is the one from the HEAD. If the file on the server changed in between, the
  // sizes differ and another attempt asks again.
  const int outcome = Swap(contentLength, lastModified);
  SetStatus(kDisconnectingStatus);
  return outcome;
}

// Method 0: one GET whose headers decide; its body read in pieces of 1024 bytes, a short body
// being a size mismatch to try again.
int CPriceFileDownloader::AttemptPieces(const AnsiString& suffix, std::time_t localDate, std::int64_t localSize) {
  Done = false;
  Updated = false;
  if (Callbacks.Progress) Callbacks.Progress(0);
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  CurlHandle h;
  if (h.curl == nullptr || FHost.empty()) {
    ErrorFlag = true;
    ErrorText = "Invalid price file address \"" + FUrl + "\".";
    return doFailed;
  }
  SetStatus(ConnectingStatus());
  if (Callbacks.StatusPanelVisible) Callbacks.StatusPanelVisible(true);
  CommonOptions(h, FUrl, errorBuffer);
  Bound(h.curl);
  // libcurl treats this size as a request, so WritePiece must accept pieces of any length.
  curl_easy_setopt(h.curl, CURLOPT_BUFFERSIZE, kDownloadPieceSize);

  // Set inside the callback and read after the transfer, because a refusal reaches libcurl only as
  // a bare write error.
  enum class Verdict { Download, Current, NoLength, BadStatus, TooLarge } verdict = Verdict::Download;
  std::time_t lastModified = 0;
  std::int64_t contentLength = -1;
  Transfer t;
  t.owner = this;
  t.curl = h.curl;
  t.tempPath = FileIn(kTempPriceFileName);
  t.maxBytes = Limits.MaxBytes;
  t.decideOnHeaders = true;
  t.decide = [&]() {
    const long status = ResponseCodeOf(h.curl);
    lastModified = FileTimeOf(h.curl);
    contentLength = ContentLengthOf(h.curl);
    // CURLOPT_FAILONERROR is not set for this request, so the body of an error page also reaches
    // WritePiece, and the status has to be tested here.
    if (status < 200 || status > 299) {
      verdict = Verdict::BadStatus;
      return false;
    }
    // Without an announced length Swap could not tell a whole file from one cut short.
    if (contentLength < 0) {
      verdict = Verdict::NoLength;
      return false;
    }
    if (contentLength > Limits.MaxBytes) {
      verdict = Verdict::TooLarge;
      return false;
    }
    if (Callbacks.ProgressMax) Callbacks.ProgressMax(contentLength);
    if (IsPriceFileCurrent(localDate, localSize, lastModified, contentLength)) {
      verdict = Verdict::Current;
      return false;
    }
    SetStatus(kDownloadingStatus + suffix);
    return true;
  };
  // An old temporary file must not pass for this transfer's.
  std::error_code ec;
  fs::remove(t.tempPath, ec);
  curl_easy_setopt(h.curl, CURLOPT_WRITEFUNCTION, WritePiece);
  curl_easy_setopt(h.curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h.curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h.curl, CURLOPT_XFERINFOFUNCTION, TransferInfo);
  curl_easy_setopt(h.curl, CURLOPT_XFERINFODATA, &t);
  const auto started = std::chrono::steady_clock::now();
  const CURLcode code = curl_easy_perform(h.curl);
  // Closes the file, so that all bytes are on disk before its size is taken.
  t.file.reset();
  if (FStop) return doStopped;
  // An answer without a body is decided here.
  if (!t.decided && (code == CURLE_OK || code == CURLE_PARTIAL_FILE) && ResponseCodeOf(h.curl) > 0) {
    // libcurl does not call WritePiece for an empty body, so the verdict is still open. The
    // returned bool is not needed, as the verdict carries the result.
    t.decided = true;
    t.decide();
  }
  // Still undecided means that no usable answer came, for example after a failed name lookup or
  // connection.
  if (!t.decided) {
    ErrorFlag = true;
    ErrorText = TransferError(code, errorBuffer, SecondsSince(started), false);
    return doFailed;
  }
  // Judged before the transfer code, because a refusal by the callback makes that code an error
  // even when the local file is current.
  switch (verdict) {
    case Verdict::BadStatus: {
      ErrorFlag = true;
      ErrorText = "HTTP/1.1 " + std::to_string(ResponseCodeOf(h.curl));
      return doFailed;
    }
    case Verdict::TooLarge:
      RefuseAnnounced(contentLength);
      return doFailed;
    case Verdict::NoLength:
      // Ends the run without an error text, and Run does not turn to the other method.
      return doStopped;
    case Verdict::Current:
      Done = true;
      return doDone;
    case Verdict::Download:
      break;
  }
  // Asked before the transfer code, whose general text would not name the file.
  if (t.writeFailed) {
    ErrorFlag = true;
    ErrorText = "Cannot write file \"" + t.tempPath + "\".";
    return doFailed;
  }
  // A connection that ends early is an incomplete read: the sizes decide.
  if (t.tooLarge || (code != CURLE_OK && code != CURLE_PARTIAL_FILE)) {
    ErrorFlag = true;
    ErrorText = TransferError(code, errorBuffer, SecondsSince(started), t.tooLarge);
    return doFailed;
  }
  // No piece means no file: a file of length 0 never passes.
  if (!fs::exists(t.tempPath, ec)) return doSizeMismatch;
  // A connection lost after 600 of 1000 announced bytes gives doSizeMismatch here, and RunMethod
  // starts the next attempt.
  const int outcome = Swap(contentLength, lastModified);
  SetStatus(kDisconnectingStatus);
  return outcome;
}
