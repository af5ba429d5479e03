// The price-file download: fetches "zov.dat" over HTTP(S) into the program's folder through
// "temp_zov.dat", keeps the former file as "zov.~dat", and swaps the new one in only when it
// arrived whole and opens as a price file. Two methods, both on libcurl: 0 reads the GET in
// pieces of 1024 bytes and judges the file by its answer's headers, 1 asks with HEAD first and
// then fetches with GET. The method that last worked is kept in "LastPriceFileDownloadingMethod"
// and tried first; the other one is tried when it fails.
//
// Safe form: the default address is https and an https URL's certificate is always checked;
// redirects are not followed. The new file replaces the old one only after it carries a valid
// signature of the maker's price-signing key and opens as a price file with the price keys; the
// swap renames the new file over "zov.dat" in one step (a failed rename is an error). Every
// transfer is bounded: a Content-Length above the size limit is refused before any byte is read
// and a body stops at the limit whatever was announced; a transfer longer than the time limit
// or slower than 1 kB/s for 60 s ends with its reason. A stop ends the transfer cooperatively
// through libcurl's transfer callback and never lets the other method run.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>

#include "foundation/types.h"

// Settings of "App Settings".
inline constexpr const char* kPriceFileUrlSetting = "Price File URL";
inline constexpr const char* kDefaultPriceFileUrl = "https://www.tessaline.com/ftp/tessaline/zov.dat";
inline constexpr const char* kLastDownloadMethodSetting = "LastPriceFileDownloadingMethod";
// The bounds of a transfer: its size in megabytes and its whole time in minutes.
inline constexpr const char* kDownloadSizeLimitSetting = "Download Size Limit MB";
inline constexpr const char* kDownloadTimeLimitSetting = "Download Time Limit Minutes";
inline constexpr std::int32_t kDefaultDownloadSizeLimitMB = 64;
inline constexpr std::int32_t kDefaultDownloadTimeLimitMinutes = 10;

struct TDownloadLimits {
  std::int64_t MaxBytes = std::int64_t(kDefaultDownloadSizeLimitMB) * 1024 * 1024;
  long TotalSeconds = kDefaultDownloadTimeLimitMinutes * 60L;
  // A transfer slower than this many bytes a second for this many seconds has stalled.
  long LowSpeedBytes = 1024;
  long LowSpeedSeconds = 60;
};
// The limits from the settings; a missing, unreadable or non-positive value takes its default.
TDownloadLimits ReadDownloadLimits();

inline constexpr const char* kPriceFileName = "zov.dat";
inline constexpr const char* kTempPriceFileName = "temp_zov.dat";
inline constexpr const char* kOldPriceFileName = "zov.~dat";

// Outcome of one transfer pass.
enum TDownloadOutcome : int {
  doDone = 0,      // the local file is current or was replaced
  doStopped = 1,   // stop requested, or nothing to act on
  doFailed = 2,
  doSizeMismatch = 3,  // try again
};

// A file time further than this from the server's Last-Modified (in days) makes the file stale.
inline constexpr double kPriceFileDateTolerance = 0.001999999;
inline constexpr int kMaxDownloadAttempts = 10;
// Method 0 reads its body in pieces of at most this many bytes.
inline constexpr long kDownloadPieceSize = 1024;

// What the download reports while it runs; each may be empty. They run on the download's thread.
struct TPriceDownloadCallbacks {
  std::function<void(const AnsiString&)> Status;
  std::function<void(bool)> StatusPanelVisible;
  // The expected size (Content-Length) at the start of a transfer; then the bytes so far.
  std::function<void(std::int64_t)> ProgressMax;
  std::function<void(std::int64_t)> Progress;
  // A pass ended; done tells whether the local file is usable.
  std::function<void(bool)> Finished;
};

// The price-file URL: the setting "Price File URL", this default when missing or empty.
AnsiString GetPriceFileUrl();
// The remembered method: 0 or 1; anything else, missing or unreadable counts as 1.
int ReadLastDownloadMethod();

// Why the file is not taken as the price file: empty when it carries the maker's signature, opens
// with the price keys and states its data version; otherwise the text the user is shown.
AnsiString PriceFileRefusal(const AnsiString& path);
inline constexpr const char* kNotAPriceFileText = "The downloaded file is not a price file.";

class CPriceFileDownloader {
public:
  // The folder holds "zov.dat" (with or without its trailing slash).
  CPriceFileDownloader(const AnsiString& folder, const AnsiString& url);

  // Both methods as the thread runs them: the remembered one first, the other when it fails;
  // the one that succeeds is remembered. Returns the last pass's outcome.
  int Run();
  // One pass of one method, with its up to ten attempts on a size mismatch.
  int RunMethod(int method);

  // Asks the running transfer to stop; safe from any thread.
  void Stop() { FStop = true; }
  bool StopRequested() const { return FStop; }

  bool Done = false;
  bool Updated = false;
  bool ErrorFlag = false;
  AnsiString ErrorText;
  TPriceDownloadCallbacks Callbacks;
  // Checks a downloaded file before it is swapped in: the reason it is refused, empty when it is
  // taken; PriceFileRefusal by default.
  std::function<AnsiString(const AnsiString&)> Check;
  // The bounds of every transfer; from the settings when made.
  TDownloadLimits Limits;

  AnsiString FileIn(const char* name) const { return FFolder + name; }

private:
  int AttemptHead(const AnsiString& suffix);
  int AttemptPieces(const AnsiString& suffix, std::time_t localDate, std::int64_t localSize);
  int Swap(std::int64_t contentLength, std::time_t lastModified);
  // The bounds on one transfer's handle.
  void Bound(void* curl) const;
  // An announced length above the size limit: the error set, true.
  bool RefuseAnnounced(std::int64_t contentLength);
  // The error text of a transfer that failed with the code after the seconds it ran.
  AnsiString TransferError(int code, const char* errorBuffer, double seconds, bool tooLarge) const;
  void SetStatus(const AnsiString& text);
  AnsiString ConnectingStatus() const;

  AnsiString FFolder;
  AnsiString FUrl;
  AnsiString FHost;
  std::atomic<bool> FStop{false};
};

// The up-to-date test: the local file exists, its size equals the server's and its time lies
// within the tolerance of the server's Last-Modified.
bool IsPriceFileCurrent(std::time_t localDate, std::int64_t localSize, std::time_t lastModified,
                        std::int64_t contentLength);
