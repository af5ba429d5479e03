// Values the editor's tool dialogs read and show.
#pragma once

#include <cstdint>

#include "foundation/types.h"

// A whole number as typed: blanks around it, an optional sign and decimal digits, within 32
// bits. "3.5", "x" and "" are not.
bool ParseWholeNumber(const AnsiString& text, std::int32_t& value);
// A remembered count shown again (a whole number without decimals).
AnsiString StoredCountText(double value);
