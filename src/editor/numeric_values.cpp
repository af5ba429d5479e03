/*
 * Reads typed lengths and angles in the units currently set, reduces angles by whole turns, and
 * splits a point's text into its coordinates.
 */
#include "editor/numeric_values.h"

#include <cmath>

#include "foundation/angles.h"
#include "foundation/typed_values.h"
#include "foundation/units.h"

bool ParseLengthInCurrentUnits(const AnsiString& text, double& mm) {
  return ParseLengthText(text, mm, CurrentLengthUnit);
}

bool ParseAngleInCurrentUnits(const AnsiString& text, double& radians) {
  return ParseAngleText(text, radians, CurrentAngleUnit);
}

double BringIntoOneTurn(double angle) {
  const double turns = std::trunc(angle / kTwoPi);
  if (angle >= kTwoPi) return angle - turns * kTwoPi;
  // Truncation goes towards zero, so a negative angle needs one turn more: -90 degrees gives turns
  // = 0 and becomes 270.
  if (angle < 0.0) return angle - (turns - 1.0) * kTwoPi;
  return angle;
}

void SplitPointText(const AnsiString& text, const AnsiString& separator, AnsiString& x, AnsiString& y) {
  // Splits at the first separator only; without one, everything goes to x.
  const std::size_t at = separator.empty() ? AnsiString::npos : text.find(separator);
  if (at == AnsiString::npos) {
    x = text;
    y.clear();
    return;
  }
  x = text.substr(0, at);
  y = text.substr(at + separator.size());
}
