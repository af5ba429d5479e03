// The texts the items show in the numeric-coordinates panel and their descriptions, in the
// user's display units, and the assertion path of the item classes.
#pragma once

#include "foundation/assertion.h"
#include "foundation/types.h"

AnsiString FormatItemLength(double mm);
// Both coordinates as lengths of the display settings (unit, suffix, decimals) joined by the
// caller's separator.
AnsiString FormatItemPoint(double x, double y, const AnsiString& separator);
AnsiString FormatItemAngle(double radians);
AnsiString FormatItemArea(double squareMm);

// A failed rule of use, reported with the given condition text.
#define DRAWING_CHECK_FAILED(text) AssertionFailed(FormatAssertionText(text, __FILE__, __LINE__))
