// What becomes of an exception that no command caught and that reached the application's event
// dispatch: price-file failures already dealt with pass silently, running out of memory is a
// plain hint to the user, and everything else is recorded in "Except.txt" (date and time, a
// description of at most 500 characters and a line of 26 "-", each followed by a tab and a line
// feed) before it is shown. The log only ever grows.
#pragma once

#include <ctime>
#include <exception>
#include <functional>

#include "foundation/types.h"

inline constexpr const char* kLowResourcesText = "System resources are low. Try closing some other programs.";
inline constexpr std::size_t kExceptionDescriptionLimit = 500;
inline constexpr const char* kExceptLogSeparator = "--------------------------";

enum class TAppExceptionAction {
  Handled,       // told already: nothing to do
  LowResources,  // the resources hint, nothing logged
  LogAndShow,
};

// An exception the price file's update offer has reported already is handled; std::bad_alloc
// and a text beginning "not enough storage" (any letter case) mean low resources.
TAppExceptionAction ClassifyAppException(const std::exception& e);

// "Exception <class>: <text>", cut to kExceptionDescriptionLimit characters.
AnsiString ExceptionDescription(const std::exception& e);
AnsiString UnknownExceptionDescription();

// The date and time as the entry's first line: the locale's short date, a blank, its time.
AnsiString ExceptLogDateTimeText(std::time_t when);

// Appends the three entries to the exception log; a failure to write is swallowed (the
// exception is shown all the same). False when nothing could be written.
bool LogAppException(const AnsiString& description, std::time_t when);

// The application's exception event: called with every exception that leaves an event handler
// (the running program's QApplication::notify). The main window installs its own and keeps the
// one it replaced.
using TAppExceptionHandler = std::function<void(std::exception_ptr error)>;
TAppExceptionHandler SetAppExceptionHandler(TAppExceptionHandler handler);
// The installed handler, or false when there is none (the caller then lets it pass on).
bool HandleAppException(std::exception_ptr error);
