// Internal consistency checks. A failed check is fatal: the text
// "Assertion failed: <condition>, file <source path>, line <n>" goes to the installed handler,
// which reports it and ends (or restarts) the program. It never returns to the failing code.
#pragma once

#include <functional>
#include <string>

#include "foundation/types.h"

// Formats the assertion text from the condition, the source path (made relative to the
// project) and the line number.
AnsiString FormatAssertionText(const char* condition, const char* file, int line);

// The fatal handler. Calls the installed handler; when that returns (it should not), the
// process ends with a non-zero exit code.
[[noreturn]] void AssertionFailed(const AnsiString& text);

// The handler that AssertionFailed hands the text to. The default writes the text to standard
// error and ends the process with exit code 3. The application installs the report path;
// tests install one that throws EAssertionFailed so that they can observe a failed check.
using TAssertionHandler = std::function<void(const AnsiString& text)>;
TAssertionHandler SetAssertionHandler(TAssertionHandler handler);

// The last assertion text seen by this process (for the exception log).
AnsiString LastAssertionText();

// What a throwing test handler throws.
#include "foundation/exceptions.h"
class EAssertionFailed : public Exception {
public:
  using Exception::Exception;
};

// Installs, for the lifetime of the object, a handler that throws EAssertionFailed.
class ScopedThrowingAssertions {
public:
  ScopedThrowingAssertions();
  ~ScopedThrowingAssertions();
  ScopedThrowingAssertions(const ScopedThrowingAssertions&) = delete;
  ScopedThrowingAssertions& operator=(const ScopedThrowingAssertions&) = delete;

private:
  TAssertionHandler previous_;
};

#define ZASSERT(cond)                                                         \
  do {                                                                        \
    if (!(cond)) AssertionFailed(FormatAssertionText(#cond, __FILE__, __LINE__)); \
  } while (0)

// An assertion whose reported text is given, for checks that name the expression as the
// program has always reported it.
#define ZASSERT_TEXT(cond, text)                                                 \
  do {                                                                           \
    if (!(cond)) AssertionFailed(FormatAssertionText(text, __FILE__, __LINE__)); \
  } while (0)
