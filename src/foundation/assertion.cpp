#include "foundation/assertion.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
std::mutex& HandlerMutex() {
  static std::mutex m;
  return m;
}
TAssertionHandler& Handler() {
  static TAssertionHandler h;
  return h;
}
AnsiString& LastText() {
  static AnsiString s;
  return s;
}

// Sources are compiled with paths relative to the project (the build maps "../" away).
AnsiString RelativeSourcePath(const char* file) { return file ? file : ""; }
}  // namespace

AnsiString FormatAssertionText(const char* condition, const char* file, int line) {
  return "Assertion failed: " + AnsiString(condition ? condition : "") + ", file " +
         RelativeSourcePath(file) + ", line " + std::to_string(line);
}

TAssertionHandler SetAssertionHandler(TAssertionHandler handler) {
  std::lock_guard<std::mutex> lock(HandlerMutex());
  TAssertionHandler old = std::move(Handler());
  Handler() = std::move(handler);
  return old;
}

AnsiString LastAssertionText() {
  std::lock_guard<std::mutex> lock(HandlerMutex());
  return LastText();
}

void AssertionFailed(const AnsiString& text) {
  TAssertionHandler handler;
  {
    std::lock_guard<std::mutex> lock(HandlerMutex());
    LastText() = text;
    handler = Handler();
  }
  if (handler) handler(text);  // may throw (tests) or end the process (the application)
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  // A fatal error never looks like success to whoever started us.
  std::_Exit(3);
}

ScopedThrowingAssertions::ScopedThrowingAssertions()
    : previous_(SetAssertionHandler([](const AnsiString& text) { throw EAssertionFailed(text); })) {}

ScopedThrowingAssertions::~ScopedThrowingAssertions() { SetAssertionHandler(std::move(previous_)); }
