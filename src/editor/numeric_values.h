// Lengths and angles the user types into the numeric-coordinates panel and the tool dialogs, in
// the display units; the panel's point texts.
#pragma once

#include "foundation/types.h"

// The separator with which the panel asks items for their points, split into an X and a Y box.
inline constexpr const char* kNumericPointSeparator = "|";

// A number or an expression in the display length unit, optionally marked with a unit; the
// value in millimetres. False (value untouched, nothing shown) for a text that does not parse.
bool ParseLengthInCurrentUnits(const AnsiString& text, double& mm);
// The same in the display angle unit; the value in radians.
bool ParseAngleInCurrentUnits(const AnsiString& text, double& radians);

// An angle brought into 0..2pi by whole turns: a value of 2pi or more loses the whole turns it
// holds, a negative value gains one turn more than the whole turns it lacks (-90 degrees
// becomes 270), other values stay.
double BringIntoOneTurn(double angle);

// A point text split at the first separator: x before it, y after it (empty without one).
void SplitPointText(const AnsiString& text, const AnsiString& separator, AnsiString& x, AnsiString& y);
