// Corner geometry of two segments that meet at a point: the tangent arc of a given radius and
// the chamfer cut, on plain coordinates.
#pragma once

// The arc that rounds the corner P of the segments P-A and P-B.
struct TCornerFillet {
  double Tangent = 0.0;            // distance from P to each tangent point
  double T1x = 0.0, T1y = 0.0;     // tangent point on P-A
  double T2x = 0.0, T2y = 0.0;     // tangent point on P-B
  double CentreX = 0.0, CentreY = 0.0;
  double StartAngle = 0.0;         // counter-clockwise arc over the shorter way
  double Sweep = 0.0;
};

// The tangent distance r / tan(theta / 2) of a corner whose angle is theta. Returns false when
// the two segments run along one line (either way) or one of them has no length: such a
// corner has no finite fillet.
bool CornerTangentDistance(double px, double py, double ax, double ay, double bx, double by,
                           double radius, double& tangent);

// The fillet arc of the corner, with the tangent points at the tangent distance from P. False
// for a corner without a finite fillet (see above).
bool ComputeCornerFillet(double px, double py, double ax, double ay, double bx, double by,
                         double radius, TCornerFillet& fillet);

// The arc of the corner whose tangent points T1, T2 are already known: centre on the bisector
// at sqrt(t^2 + r^2) from P, running counter-clockwise over the shorter way between them.
// False when T1 and T2 meet at P's side within 1e-10 (no bisector).
bool FilletArcFromTangentPoints(double px, double py, double t1x, double t1y, double t2x,
                                double t2y, double tangent, double radius, TCornerFillet& fillet);
