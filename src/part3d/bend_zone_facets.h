// A bend with an inside radius shown as a row of small sharp folds: the bent-sheet builder folds
// each bend line about one line, so the preview spreads a radius bend over an odd number of
// parallel bend lines across the bend zone, each with an equal share of the angle.
#pragma once

#include <vector>

class CDrawingPrim;
class CGraphic;
class CStraight;

// Turns the bend line (of a working copy of the design) into the facet lines of its bend zone:
// the line itself in the middle and as many new lines on each side, max(3, trunc(|angle|·radius/4))
// made odd in all, spaced |angle|·radius/2 / count apart and reaching across the outline the line
// crosses (a group holding one circle counts as that circle). The lines get a zero inside radius
// and the bend angle shared among them. A side whose probe leaves the outline ends early; lines of
// no length, and lines crossing one of the caller's bend lines (taken out of that list too), are
// deleted and their share goes to the others. The new lines stay in the line's view; the result
// lists the lines that remain, the given line first when it does.
std::vector<CStraight*> MakeBendZoneFacetLines(CStraight* line, CDrawingPrim* outline, double angle, double radius,
                                               std::vector<CGraphic*>* bendLines);
