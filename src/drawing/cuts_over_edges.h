// Closed regions that no region encloses are outlines of the part, unless they reach over the
// edge of a larger one: a hole drawn over a plate's edge or corner is a notch cut out of it.
#pragma once

#include <vector>

class CDrawingPrim;

// For regions that nothing encloses: which of them are cuts over the edge of a larger one (their
// outlines cross; of two alike the first is the part's).
std::vector<bool> CutsOverAnEdge(const std::vector<CDrawingPrim*>& unenclosed);
