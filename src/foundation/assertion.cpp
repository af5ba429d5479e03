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

// Sources are compiled with paths relative to the project (the build maps "../" away). A build
// folder elsewhere leaves absolute paths, or relative ones that climb out of it
// ("../../checkout/src/x.cpp" when ccache makes them relative): those are cut back to the
// project's own top folders, so that the report never carries the builder's folder layout.
AnsiString RelativeSourcePath(const char* file) {
  AnsiString path = file ? file : "";
  if (path.empty() || (path[0] != '/' && path.compare(0, 3, "../") != 0)) return path;
  std::size_t best = AnsiString::npos;
  for (const char* top : {"/src/", "/tests/", "/bench/"}) {
    const std::size_t p = path.rfind(top);
    if (p != AnsiString::npos && (best == AnsiString::npos || p > best)) best = p;
  }
  return best == AnsiString::npos ? path : path.substr(best + 1);
}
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
