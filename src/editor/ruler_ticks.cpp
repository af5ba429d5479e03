#include "editor/ruler_ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/number_text.h"

namespace {

// A tick loop ends after this many steps whatever the values say.
constexpr int kMaxSteps = 100000;

}  // namespace

double RulerStep(double minValue, double maxValue, int length) {
  const double range = maxValue - minValue;
  if (length <= 0 || !(range > 0.0) || !std::isfinite(range)) return 0.0;
  // Rulers shorter than one label spacing still show one step.
  const int n = std::max(1, length / kRulerLabelSpacing);
  const double raw = range / n;
  // The leading digit of the raw step at 16 significant digits, and its power of ten: the digit
  // becomes 1, 2, 4 or 5, the rest zeros. Reading the exponent apart keeps large and tiny
  // steps right, where a digit walk over an exponent text would change the exponent's digits.
  char text[40];
  std::snprintf(text, sizeof text, "%.15e", raw);
  const int digit = text[0] - '0';
  const int exponent = std::atoi(std::strchr(text, 'e') + 1);
  int lead = digit;
  if (digit == 3 || digit == 6 || digit == 7) lead = 5;
  if (digit == 1 || digit == 8 || digit == 9) lead = 1;
  std::snprintf(text, sizeof text, "%de%d", lead, exponent);
  double step = std::strtod(text, nullptr);
  if (range / step > 1.5 * n) step *= 10.0;
  if (range / step < 2.0 / 3.0 * n) step /= 2.0;
  return step;
}

TRulerLayout LayoutRulerTicks(double minValue, double maxValue, int length) {
  TRulerLayout layout;
  layout.Step = RulerStep(minValue, maxValue, length);
  const double s = layout.Step;
  if (s <= 0.0 || maxValue == 0.0) return layout;
  const double range = maxValue - minValue;
  double t = RoundTo(minValue - std::fmod(minValue, s) - s, 6);
  for (int steps = 0; t <= maxValue && steps < kMaxSteps; ++steps) {
    for (int j = 0; j < 10; ++j) {
      TRulerTick tick;
      tick.Value = t + j * s / 10.0;
      tick.Pixel = static_cast<int>(std::trunc((tick.Value - minValue) * length / range));
      tick.Major = j == 0;
      tick.Length = j == 0 ? kRulerMajorTick : (j == 5 ? kRulerHalfTick : kRulerMinorTick);
      layout.Ticks.push_back(tick);
    }
    const double next = RoundTo(t + s, 6);
    if (std::fabs(next - t) <= 1e-9) break;
    t = next;
  }
  return layout;
}

std::string RulerLabel(double value) {
  if (value == 0.0 || !std::isfinite(value)) return "0";
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 5);
  std::string text(buf, res.ptr);
  const std::size_t point = text.find('.');
  if (point != std::string::npos) text[point] = CurrentNumberSeparators().decimal;
  return text;
}
