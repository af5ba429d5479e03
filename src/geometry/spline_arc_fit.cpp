/*
 * Walks a curve in fixed samples and turns each stretch between two cuts into a straight or an
 * arc. FitArcsToCurve alternates two steps: FindCut moves ahead to the sample where the piece
 * ends, then FitPiece samples that stretch again and fits it. Each cut sample starts the next
 * piece, so neighbours share an end as long as pointAt repeats its answers.
 */
#include "geometry/spline_arc_fit.h"

#include <cmath>

#include "foundation/angles.h"
#include "foundation/exceptions.h"
#include "geometry/fit_circle.h"

namespace {

constexpr int kSteps = 100;  // parameter step 0.01

// Dividing, rather than adding up 0.01, makes sample 100 exactly 1.
double ParameterAt(int k) { return static_cast<double>(k) / kSteps; }

T2DPoint TurnedAbout(const T2DPoint& point, const T2DPoint& about, double turn) {
  T2DPoint out;
  PolarPointAround(point.x, point.y, about.x, about.y, out.x, out.y, turn);
  return out;
}

// Advances k from the piece's first sample to where the piece is cut; returns the cut sample.
int FindCut(const TCurvePointAt& pointAt, int k, double maxTurnChange, double maxTurn) {
  T2DPoint c = pointAt(ParameterAt(k));
  double total = 0.0, prevTotal = 0.0, prevDir = 0.0, firstTurn = 0.0;
  bool firstStep = true, haveFirstTurn = false;
  while (k < kSteps) {
    ++k;
    const T2DPoint n = pointAt(ParameterAt(k));
    double dir = 0.0, length = 0.0;
    CartesianToPolar(n.x - c.x, n.y - c.y, dir, length);
    // The first step is compared with itself and counts as no turn; the second sets firstTurn, so
    // the evenness test can first cut at the third.
    if (firstStep) prevDir = dir;
    const double turn = prevDir - dir;
    if (!firstStep && !haveFirstTurn) {
      firstTurn = turn;
      haveFirstTurn = true;
    }
    firstStep = false;
    total += turn;
    // Step turns of 0.1, 0.1 and -0.05 bring the total to 0.1, 0.2, then 0.15, and the shrink
    // cuts. The step that breaks a limit stays in the piece, so k has always advanced and the
    // caller's loop ends.
    const bool cut = std::fabs(total) > maxTurn || std::fabs(total) < std::fabs(prevTotal) - 0.0001 ||
                     (haveFirstTurn && std::fabs(std::fabs(firstTurn) - std::fabs(turn)) > maxTurnChange);
    if (cut) return k;
    c = n;
    prevDir = dir;
    prevTotal = total;
  }
  return k;
}

TArcFitPiece FitPiece(const TCurvePointAt& pointAt, int k0, int k1) {
  TArcFitPiece piece;
  piece.T0 = ParameterAt(k0);
  piece.T1 = ParameterAt(k1);
  piece.Start = pointAt(piece.T0);
  piece.End = pointAt(piece.T1);
  const T2DPoint& s = piece.Start;
  double chordDir = 0.0, chordLength = 0.0;
  CartesianToPolar(piece.End.x - s.x, piece.End.y - s.y, chordDir, chordLength);

  bool measured = false;
  double largest = 0.0, smallest = 0.0;
  for (int j = k0 + 1; j <= k1; ++j) {
    // Turning by -chordDir about the start lays the chord level at height s.y, so turned.y - s.y
    // is the signed distance from it.
    const T2DPoint turned = TurnedAbout(pointAt(ParameterAt(j)), s, -chordDir);
    if (!measured || turned.y > largest) largest = turned.y;
    if (!measured || turned.y < smallest) smallest = turned.y;
    measured = true;
  }
  if (!measured) throw Exception("Debug error: ApproxSplineWithArcs error found");
  // With s.y at 2 and heights from 1.5 to 2.3, 1.5 is taken: 0.5 away against 0.3.
  const double deviation =
      std::fabs(smallest - s.y) > std::fabs(largest - s.y) ? smallest : largest;
  piece.Middle = TurnedAbout(T2DPoint{s.x + chordLength / 2.0, deviation}, s, chordDir);
  if (std::fabs(deviation - s.y) < 0.001) return piece;  // a straight

  const CFit3PCircle circle(s, piece.End, piece.Middle);
  if (!circle.IsDefined()) return piece;
  piece.IsArc = true;
  piece.Centre = circle.GetCentre();
  piece.Radius = circle.GetRadius();
  const double a0 = NormalizeAngle(VectorAngle(s.x - piece.Centre.x, s.y - piece.Centre.y));
  const double a1 = NormalizeAngle(VectorAngle(piece.End.x - piece.Centre.x, piece.End.y - piece.Centre.y));
  const double am = VectorAngle(piece.Middle.x - piece.Centre.x, piece.Middle.y - piece.Centre.y);
  // Arcs run counter-clockwise: from Start to End unless the middle point is not on that
  // range, then from End to Start.
  const double sweep = NormalizeAngle(a1 - a0);
  if (AngleInRange(am, a0, sweep, piece.Radius)) {
    piece.StartAngle = a0;
    piece.Sweep = sweep;
  } else {
    // With Start at angle 2, End at 1 and the middle at 1.5, the counter-clockwise way from Start
    // misses the middle, so the arc is stored from 1 with a sweep of 1.
    piece.StartAngle = a1;
    piece.Sweep = NormalizeAngle(a0 - a1);
    piece.FromEnd = true;
  }
  return piece;
}

}  // namespace

std::vector<TArcFitPiece> FitArcsToCurve(const TCurvePointAt& pointAt, double maxTurnChange,
                                         double maxTurn) {
  std::vector<TArcFitPiece> pieces;
  int k = 0;
  while (k < kSteps) {
    const int cut = FindCut(pointAt, k, maxTurnChange, maxTurn);
    pieces.push_back(FitPiece(pointAt, k, cut));
    k = cut;
  }
  return pieces;
}
