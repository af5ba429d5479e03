#include "pricing/pricing_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>

#include "foundation/number_text.h"
#include "foundation/system_helpers.h"

AnsiString CPricingLogger::GetFullPath(const AnsiString& fileName) const {
  AnsiString folder = FFolder.empty() ? GetExecutableFolder() : FFolder;
  AppendTrailingPathDelimiter(folder);
  return folder + fileName;
}

void CPricingLogger::DeleteLogFile() {
  if (!FEnabled) return;
  DeleteFileIfExists(GetFullPath(FFileName));
}

void CPricingLogger::Write(const AnsiString& text) {
  if (!FEnabled) return;
  try {
    const AnsiString line = text + "\t\n";
    const AnsiString path = GetFullPath(FFileName);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;  // no log this time; pricing goes on
    std::size_t done = 0;
    while (done < line.size()) {
      const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // a full disk loses the rest of the line, nothing more
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  } catch (...) {
    // Out of memory for one log line: the line is lost, pricing goes on.
  }
}

namespace {

// The logger and whether shut-down has freed it. Writers run on the price-calculation thread
// or on the main thread; the lock keeps a late log call from meeting a logger being freed.
struct LoggerState {
  std::mutex Lock;
  std::unique_ptr<CPricingLogger> Logger;
  bool Freed = false;
};

LoggerState& State() {
  static LoggerState state;
  return state;
}

CPricingLogger* LoggerLocked(LoggerState& state) {
  if (!state.Logger && !state.Freed) state.Logger = std::make_unique<CPricingLogger>();
  return state.Logger.get();
}

}  // namespace

CPricingLogger* GetPricingLogger() {
  LoggerState& state = State();
  std::lock_guard<std::mutex> lock(state.Lock);
  return LoggerLocked(state);
}

void LogPricing(const AnsiString& text) {
  LoggerState& state = State();
  std::lock_guard<std::mutex> lock(state.Lock);
  if (CPricingLogger* logger = LoggerLocked(state)) logger->Write(text);
}

void StartPricingLog(std::int32_t quantity) {
  LoggerState& state = State();
  std::lock_guard<std::mutex> lock(state.Lock);
  if (CPricingLogger* logger = LoggerLocked(state)) {
    logger->SetFileName("Pricing" + std::to_string(quantity) + ".log");
    logger->DeleteLogFile();
  }
}

void FreePricingLogger() {
  LoggerState& state = State();
  std::lock_guard<std::mutex> lock(state.Lock);
  state.Logger.reset();
  state.Freed = true;
}

AnsiString PricingLogMoney(double dollars) {
  // The money text carries no thousands separators, so its one separator is the decimal one.
  AnsiString text = FormatMoney(dollars, 2);
  const char decimal = CurrentNumberSeparators().decimal;
  if (decimal != '.') std::replace(text.begin(), text.end(), decimal, '.');
  return text;
}
