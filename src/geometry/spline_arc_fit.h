// Cutting a curve given by its points at parameters 0..1 into pieces that turn little and
// evenly, and fitting each piece with a straight or a circular arc.
#pragma once

#include <functional>
#include <vector>

#include "geometry/point.h"

// One piece in curve order: it runs from Start (curve parameter T0) to End (T1).
struct TArcFitPiece {
  bool IsArc = false;
  T2DPoint Start;
  T2DPoint End;
  double T0 = 0.0;
  double T1 = 0.0;
  // An arc: centre, radius and its counter-clockwise range. FromEnd tells that the
  // counter-clockwise range runs from End to Start (the piece turns clockwise).
  T2DPoint Centre;
  double Radius = 0.0;
  double StartAngle = 0.0;
  double Sweep = 0.0;
  bool FromEnd = false;
  // The point of greatest deviation that the arc was fitted through.
  T2DPoint Middle;
};

using TCurvePointAt = std::function<T2DPoint(double t)>;

// The curve is sampled at parameter steps of 0.01. A piece is cut when its accumulated turn
// exceeds maxTurn, when the accumulated turn shrinks again (more than 0.0001: an inflection), or
// when one step's turn differs from the piece's first measured turn by more than maxTurnChange.
// The step directions are not unwrapped: where they pass -pi/2 the turn jumps by a whole turn
// and the piece is cut there. A piece whose points stay within 0.001 of its chord is a straight;
// any other the arc through its ends and the point on the chord's bisector at its greatest
// deviation. The last piece ends at parameter 1 exactly.
// Throws Exception("Debug error: ApproxSplineWithArcs error found") when a piece has no point
// to measure its deviation (which the fixed steps rule out).
std::vector<TArcFitPiece> FitArcsToCurve(const TCurvePointAt& pointAt, double maxTurnChange,
                                         double maxTurn);
