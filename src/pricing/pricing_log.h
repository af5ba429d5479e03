// The pricing log: a diagnostic text file beside the program into which the price calculations
// write their key figures. It is built switched off and the program has no way to switch it on,
// so the log calls cost nothing; the switch is the one place that enables them.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class CPricingLogger {
public:
  CPricingLogger() = default;
  CPricingLogger(const CPricingLogger&) = delete;
  CPricingLogger& operator=(const CPricingLogger&) = delete;

  bool IsEnabled() const { return FEnabled; }
  void SetEnabled(bool enabled) { FEnabled = enabled; }
  const AnsiString& GetFileName() const { return FFileName; }
  void SetFileName(const AnsiString& fileName) { FFileName = fileName; }
  // The folder of the log: the program's own folder unless set (empty) otherwise.
  void SetFolder(const AnsiString& folder) { FFolder = folder; }
  // The file's path in the log's folder.
  AnsiString GetFullPath(const AnsiString& fileName) const;
  // While switched on: deletes the log file when it exists.
  void DeleteLogFile();
  // While switched on: appends the text, a tab and a line feed. A file that cannot be opened
  // or written is skipped silently: the log must never stop a price calculation.
  void Write(const AnsiString& text);

private:
  bool FEnabled = false;
  AnsiString FFileName = "Pricing.log";
  AnsiString FFolder;
};

// The one logger, made on first use. After FreePricingLogger there is none, and none is made
// again: log calls made during shut-down do nothing.
CPricingLogger* GetPricingLogger();
void LogPricing(const AnsiString& text);
// Starts a fresh log named after the quantity ("Pricing5.log"): deletes that file.
void StartPricingLog(std::int32_t quantity);
void FreePricingLogger();

// Money as the log writes it: "$" and two decimals with "." whatever the user's locale, as in
// every file the program writes.
AnsiString PricingLogMoney(double dollars);
