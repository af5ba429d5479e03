// The outline of a spur gear with standard teeth: involute flanks from the base circle (or the
// root circle when it lies higher) to the tip, a radial straight below a base circle that lies
// above the root, tip and root arcs between the flanks. The flanks are cubic Bezier pieces that
// stay within a tolerance of the true involute. Centred on the origin, the first tooth on the
// positive x axis; the pieces follow one another counter-clockwise, each ending where the next
// begins. Lengths in millimetres, angles in radians.
#pragma once

#include <vector>

#include "geometry/point.h"

inline constexpr double kMillimetresPerInch = 25.4;
// The teeth a gear may have: fewer would leave pointed teeth, more are not cut as one piece.
inline constexpr int kFewestGearTeeth = 6;
inline constexpr int kMostGearTeeth = 400;
// How far a flank piece may stray from the involute.
inline constexpr double kGearFlankTolerance = 0.0002;

// A gear's standard data.
struct TGearData {
  double Module = 2.0;  // millimetres of pitch diameter per tooth
  int Teeth = 20;
  double PressureAngle = 0.0;  // radians
};

// The diametral pitch (teeth per inch of pitch diameter) as a module.
double ModuleFromDiametralPitch(double pitch);

// The circles of the gear, as diameters.
struct TGearCircles {
  double Pitch = 0.0;  // m z
  double Tip = 0.0;    // d + 2m
  double Root = 0.0;   // d - 2.5m
  double Base = 0.0;   // d cos(alpha)
};
TGearCircles GearCircles(const TGearData& gear);

// The involute function tan(phi) - phi.
double Involute(double phi);

// One piece of the outline.
struct TGearPiece {
  enum TKind { Flank, Radial, TipArc, RootArc };
  TKind Kind = Flank;
  // Flank: the four control points of the cubic Bezier curve; Radial: the two end points in
  // Points[0] and Points[1].
  T2DPoint Points[4] = {};
  // Arcs: about the origin, from StartAngle counter-clockwise by Sweep.
  double Radius = 0.0;
  double StartAngle = 0.0;
  double Sweep = 0.0;
};

// The closed outline. The data must be valid (CheckGearData of gear_wizard.h): a module above
// 0, teeth within the range, a pressure angle between 0 and 45 degrees.
std::vector<TGearPiece> GearOutline(const TGearData& gear, double tolerance = kGearFlankTolerance);

// The half angle of a tooth seen from the centre at radius r (base circle or above): half the
// tooth's thickness on that circle over r.
double ToothHalfAngle(const TGearData& gear, double r);
