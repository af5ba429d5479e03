/*
 * Converts between typed text and numbers for dialogs; a failed parse leaves the caller's value
 * untouched.
 */
#include "app/tool_values.h"

#include <cctype>
#include <charconv>

#include "foundation/number_text.h"

bool ParseWholeNumber(const AnsiString& text, std::int32_t& value) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  if (b < e && text[b] == '+') {
    ++b;
    // from_chars accepts a minus but no plus, so the plus is skipped by hand; without this check
    // "+-5" would read as -5.
    if (b < e && text[b] == '-') return false;
  }
  if (b == e) return false;
  std::int32_t parsed = 0;
  const auto [end, error] = std::from_chars(text.data() + b, text.data() + e, parsed);
  // Rejects overflow and leftovers: "3.5" stops at the dot, short of the end.
  if (error != std::errc() || end != text.data() + e) return false;
  value = parsed;
  return true;
}

AnsiString StoredCountText(double value) { return FormatGeneral(value); }
