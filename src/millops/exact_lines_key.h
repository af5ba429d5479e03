// A key that tells drawing items apart by their lines exactly: two items with the same key have
// the same lines, bit for bit and in the same order (kinds, places, sizes, angles, transforms,
// directions and line types). Work that depends on nothing but an item's lines (an offset, a
// measure), made once, may be reused for every item with the same key.
#pragma once

#include <string>

#include "geometry/point.h"

class CDrawingPrim;

// Appends the item's lines (none for null) to the key; false when a line is of a kind the key
// does not know (a spline, a text), and the item cannot be keyed.
bool AppendExactLines(std::string& key, CDrawingPrim* item);

// The point an item's lines are placed from in a key of lines moved together: the place of its
// first line; false for null or an item without lines.
bool LinesReferencePoint(CDrawingPrim* item, T2DPoint& reference);

// Appends the item's lines as AppendExactLines does, but with their places less the reference
// point: items keyed against their own reference points have the same key only when one is the
// other moved (every line by the same distance, bit for bit after the subtraction), so work that
// moves with the lines (a toolpath inside a pocket) may be reused for a moved copy. False also
// for a turned or scaled line.
bool AppendMovedLines(std::string& key, CDrawingPrim* item, const T2DPoint& reference);

// Appends a value's bytes to the key.
template <typename T>
void AppendExactValue(std::string& key, const T& value) {
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}
