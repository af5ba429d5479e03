// One SMTP server entry, as the preferences fill it for the internet services.
#pragma once

#include <cstdint>

#include "foundation/types.h"

struct TSMTPParams {
  AnsiString Host;
  std::int32_t Port = 25;
  bool Enabled = false;             // the first flag: the entry is in use
  bool Reserved = false;
  bool NeedAuthentication = false;  // the third flag
  AnsiString Login;
  AnsiString Password;
};

// True when the host, with leading and trailing blanks removed, is not empty.
inline bool IsSMTPHostSet(const TSMTPParams& params) {
  return params.Host.find_first_not_of(" \t\r\n") != AnsiString::npos;
}
