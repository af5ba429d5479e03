// Runs an operation that should fail an internal check and returns the assertion text, or the
// empty text when the operation returned.
#pragma once

#include <string>

#include "foundation/assertion.h"

template <typename Operation>
std::string FatalText(Operation operation) {
  ScopedThrowingAssertions throwing;
  try {
    operation();
  } catch (const EAssertionFailed& e) {
    return e.what();
  }
  return std::string();
}

// The start of the text of a failed check in a source file of the project.
inline std::string FatalPrefix(const std::string& condition, const std::string& source) {
  return "Assertion failed: " + condition + ", file " + source + ", line ";
}
