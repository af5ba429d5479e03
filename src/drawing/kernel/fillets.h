// Corners of two straights: a chamfer straight or a tangent fillet arc replaces the corner
// where the two meet. The straights are trimmed in place (a straight used up entirely is
// deleted) and the new line is added to the view.
#pragma once

class CDrawingViewCallbacks;
class CStraight;
class CArc;

// The chamfer message shown for a distance that is not positive.
inline constexpr const char* kChamferDistanceError =
    "Cannot perform chamfer operation with negative or zero chamfer distance. ";

// Exchanges two points held by the caller.
void SwapPoints(double& x1, double& y1, double& x2, double& y2);

// Shortens (or lengthens) the straight to newLength, keeping the end that is not (x, y): when
// (x, y) coincides with the stored start the start moves, otherwise the end does. out is the
// new position of the moved end. A straight left 1e-10 long or shorter is deleted (it leaves
// its view); the function then returns false, and the out point is still valid.
bool TrimStraightAtEnd(CStraight* straight, double x, double y, double newLength, double& outX,
                       double& outY);

// Cuts the corner of the two straights by a straight from d1 along the first to d2 along the
// second (d2 = -1: the same as d1). The chamfer takes the first straight's machine settings.
// Returns null (nothing changed) when a distance is not positive (after telling the user),
// longer than its straight, or the straights share no end.
CStraight* MakeChamferStraight(CDrawingViewCallbacks* view, CStraight* first, CStraight* second,
                               double d1, double d2 = -1.0);

// Rounds the corner of the two straights with a tangent arc of the radius, made by the view's
// factory. Null (nothing changed) when the straights share no end, run along one line, or
// either is shorter than the tangent distance.
CArc* MakeFilletArc(CDrawingViewCallbacks* view, CStraight* first, CStraight* second,
                    double radius);

// Whether MakeFilletArc would round the corner and leave a piece of both straights (it deletes
// a straight that the fillet uses up entirely).
bool FilletLeavesBothStraights(CStraight* first, CStraight* second, double radius);

// What the fillet asks of an editor that draws into its own view: a new arc that the editor
// announces and repaints.
class CFilletArcEditor {
public:
  virtual ~CFilletArcEditor() = default;
  virtual CArc* AddArc(double cx, double cy, double radius, double start, double sweep) = 0;
};

// The same fillet, with the arc added through the editor.
CArc* MakeFilletArcInEditor(CFilletArcEditor* editor, CStraight* first, CStraight* second,
                            double radius);
