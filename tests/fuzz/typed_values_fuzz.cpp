// Texts typed by the user (or pasted from anywhere) into length, angle and roughness fields,
// under both units. A parser answers true with a finite number or false leaving the value
// alone; it never throws, hangs or reads out of bounds.
#include <cmath>
#include <string>

#include "foundation/typed_values.h"
#include "foundation/units.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  constexpr double kUntouched = -12345.5;
  for (int unit = 0; unit < 2; ++unit) {
    double value = kUntouched;
    bool ok = false;
    fuzz::MustWork([&] { ok = ParseLengthText(text, value, unit); }, "length");
    FUZZ_CHECK(ok ? std::isfinite(value) : value == kUntouched, "length value " + std::to_string(value));
    value = kUntouched;
    fuzz::MustWork([&] { ok = ParseAngleText(text, value, unit); }, "angle");
    FUZZ_CHECK(ok ? std::isfinite(value) : value == kUntouched, "angle value " + std::to_string(value));
  }
  // Roughness without a unit word follows the length unit shown.
  for (int unit = 0; unit < 2; ++unit) {
    SetCurrentLengthUnit(unit);
    double value = kUntouched;
    bool ok = false;
    fuzz::MustWork([&] { ok = ParseRoughnessText(text, value); }, "roughness");
    FUZZ_CHECK(ok ? std::isfinite(value) : value == kUntouched, "roughness value " + std::to_string(value));
  }
  SetCurrentLengthUnit(0);
  return 0;
}
