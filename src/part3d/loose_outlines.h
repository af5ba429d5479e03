// Closed outlines drawn as loose lines: a pocket's outline whose lines were cut apart where
// another outline crosses it (Tools | Intersect takes such lines out of their groups) still
// means that pocket.
#pragma once

#include <cstdint>

class CDrawingContainer;

// Groups the view's loose open lines that close into outlines: of each machine, height and start
// height, the lines whose ends meet two by two (within 0.0001) in a closed chain become one group,
// which reads as if it had been drawn as one outline. Lines whose ends branch are left loose. The
// number of groups made.
std::int32_t GroupLooseClosedOutlines(CDrawingContainer& view);
