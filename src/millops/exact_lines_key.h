// A key that tells drawing items apart by their lines exactly: two items with the same key have
// the same lines, bit for bit and in the same order (kinds, places, sizes, angles, transforms,
// directions and line types). Work that depends on nothing but an item's lines (an offset, a
// measure), made once, may be reused for every item with the same key.
#pragma once

#include <string>

class CDrawingPrim;

// Appends the item's lines (none for null) to the key; false when a line is of a kind the key
// does not know (a spline, a text), and the item cannot be keyed.
bool AppendExactLines(std::string& key, CDrawingPrim* item);

// Appends a value's bytes to the key.
template <typename T>
void AppendExactValue(std::string& key, const T& value) {
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}
