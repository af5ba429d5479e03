// Shared by the fuzzing harnesses. A harness feeds one input to a reader as an attacker would
// and checks what a hostile file must never do: crash, hang, exhaust memory, trip an internal
// check, throw anything but our own exceptions, or change data when the read is refused. A
// failed expectation aborts, so that libFuzzer keeps the input as a crash and the plain replay
// of the saved inputs fails.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "foundation/assertion.h"
#include "foundation/exceptions.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

[[noreturn]] inline void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "FUZZ FAILURE: %s: %s\n", what, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

#define FUZZ_CHECK(cond, detail)                        \
  do {                                                  \
    if (!(cond)) ::fuzz::Fail("expected " #cond, (detail)); \
  } while (0)

// Internal checks throw instead of ending the process, so that a failed one is reported with
// its text; settings go to a private folder, never the user's.
void Setup();

// Runs a reader. Our exceptions are the reader's refusal (false); a failed internal check, a
// list error, running out of memory or a foreign exception is a fault of the reader.
template <typename F>
bool ReadsOrRefuses(F&& read, const char* what) {
  try {
    read();
    return true;
  } catch (const EAssertionFailed& e) {
    Fail(what, std::string("internal check failed: ") + e.what());
  } catch (const Exception&) {
    return false;
  } catch (const std::bad_alloc&) {
    Fail(what, "out of memory");
  } catch (const std::exception& e) {
    Fail(what, std::string("foreign exception: ") + e.what());
  } catch (const char* text) {
    Fail(what, std::string("list error: ") + text);
  } catch (...) {
    Fail(what, "unknown exception");
  }
}

// A valid step after a successful read (a save, a copy, a query): any exception is a fault,
// since what was accepted must also stand being used.
template <typename F>
void MustWork(F&& step, const char* what) {
  if (!ReadsOrRefuses(step, what)) Fail(what, "refused what was accepted");
}

}  // namespace fuzz
