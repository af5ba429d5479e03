// Job | Model Bends: a side view of the bent part drawn beside the design, for each region of
// the Top view and each direction of its bend lines the outline of the sheet's cross-section as
// the press brake would fold it (comment lines), with a dashed leader to the bend line it was
// drawn for. The model is approximate: bends become sharp corners of the sheet's middle line,
// each flat run lengthened by the bend's tangent length and shortened by half its arc.
#pragma once

#include <cfloat>

class CDrawingContainer;
class CGroup;
class CStraight;
class CVellworks;

// A direction in [0, 2 pi) folded onto [0, pi), so that a line and its reverse compare equal.
double FoldAngleToHalfTurn(double angle);

// Draws the models of the design of `view` into `target`, from (originX, originY) (DBL_MAX: 30
// below the drawing's lower left corner). With a line, only the region holding it and the bend
// lines parallel to it; without, every region and every direction of its bend lines. Answers
// the outline group of the last model drawn, or null when none could be built (no bend lines, a
// design without a thickness, bend lines of several directions in a region drawn for one line).
CGroup* BuildBendModel(CDrawingContainer* view, CVellworks* shop, CDrawingContainer* target, double originX = DBL_MAX,
                       double originY = DBL_MAX, CStraight* line = nullptr);
