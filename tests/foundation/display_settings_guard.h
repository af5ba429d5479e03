#pragma once
// Test helpers: put the display settings and the process locale back after a test.

#include <clocale>
#include <locale>
#include <string>

#include "foundation/units.h"

class DisplaySettingsGuard {
public:
  DisplaySettingsGuard()
      : length_(CurrentLengthUnit), angle_(CurrentAngleUnit), show_(ShowUnitsSetting), digits_(AppSignificantDigits) {}
  ~DisplaySettingsGuard() {
    CurrentLengthUnit = length_;
    CurrentAngleUnit = angle_;
    ShowUnitsSetting = show_;
    AppSignificantDigits = digits_;
  }

private:
  std::uint8_t length_, angle_;
  bool show_;
  std::int32_t digits_;
};

// Switches the C++ global locale and the C locale for the life of the object.
class ScopedProcessLocale {
public:
  // The C locale is taken first: making a named C++ locale global switches the C locale too.
  explicit ScopedProcessLocale(const char* name)
      : oldC_(std::setlocale(LC_ALL, nullptr)), oldCpp_(std::locale::global(std::locale(name))) {
    std::setlocale(LC_ALL, name);
  }
  ~ScopedProcessLocale() {
    std::locale::global(oldCpp_);
    std::setlocale(LC_ALL, oldC_.c_str());
  }

private:
  std::string oldC_;
  std::locale oldCpp_;
};

// The locales every locale-sensitive test runs in: the plain one and one with "," as decimal separator.
inline const char* const kTestLocales[] = {"C", "de_DE.UTF-8"};

// The expected text in a locale that swaps the separators ("1,234.50" -> "1.234,50").
inline std::string SwapSeparators(std::string text) {
  for (char& c : text) c = c == '.' ? ',' : c == ',' ? '.' : c;
  return text;
}
