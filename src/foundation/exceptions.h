// The program's exception family: every failure the user may see carries its text.
#pragma once

#include <stdexcept>
#include <string>

#include "foundation/types.h"

// The base of all exceptions that carry a user-facing text.
class Exception : public std::runtime_error {
public:
  explicit Exception(const AnsiString& message) : std::runtime_error(message) {}
  AnsiString Message() const { return what(); }
};

// Thrown by an operation that has already told the user; handlers show nothing for it.
inline constexpr const char* kSilentExceptionText = "Silent Exception";
class ESilentException : public Exception {
public:
  ESilentException() : Exception(kSilentExceptionText) {}
};

inline bool IsSilentException(const std::exception& e) {
  return AnsiString(e.what()) == kSilentExceptionText;
}

// Stream failures: reading past the end, a length field that the stream cannot hold.
class EStreamError : public Exception {
public:
  using Exception::Exception;
};
class EReadError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// A text that cannot be converted to a number.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};
