#pragma once
// Lengths, angles and roughness typed by the user, read back into internal units.
//
// A length may be typed in the display unit or marked: "25mm", "1/2"", "10mm+1"", "2*3". Numbers
// marked with mm or the inch mark carry that unit; every other additive term of the expression (a
// number, a product such as 2*3, a function call) is in the display unit. A mixed fraction such as
// 2 1/2" reads as two and a half. Angles work the same with "deg" and "rad". The text is rewritten
// into an expression in millimetres (radians) and evaluated with "." as decimal separator, whatever
// the locale; the typed text itself may use the separators of the user's locale.
//
// The parsers return false and leave the value alone for anything that is not a finite number or a
// valid expression; they show no message.

#include <string>

// unit: 0 millimetres, 1 inches (callers pass CurrentLengthUnit, a few pass 0).
bool ParseLengthText(const std::string& text, double& valueMm, int unit);
// angleUnit: 0 degrees, 1 radians.
bool ParseAngleText(const std::string& text, double& valueRadians, int angleUnit);
// A plain number, optionally followed by "microns" or "microinches". Without a unit word the number
// is in microinches when lengths are shown in inches (then snapped to the nearest micron grade).
bool ParseRoughnessText(const std::string& text, double& valueMicrons);

// Removes the locale's thousands separators where they group a number ("1.234,5" in a German
// locale, "1,234.5" in an English one: the first group of one to three digits, not a lone 0,
// then groups of exactly three); a "," decimal separator becomes ".". A "." that groups nothing
// is the decimal point in every locale ("20.5" is 20.5, never 205); a "," that groups nothing in
// a locale whose decimal point is "." stays, and the text then does not parse.
void NormaliseNumberSeparators(std::string& text);
// The typed text rewritten into an expression in millimetres (radians) for the evaluator.
std::string RewriteLengthExpression(const std::string& text, int unit);
std::string RewriteAngleExpression(const std::string& text, int angleUnit);
