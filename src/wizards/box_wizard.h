// The folding-box wizard without its window: a box's outside length, width and height and the
// sheet thickness become one flat pattern in the Top view that the laser cuts and the press brake
// folds. A base between four bend lines of +90 degrees, a flange on each side, the corners cut
// out with reliefs the press brake and the laser accept. The flat sizes follow the fold of the
// part's bent model (the sheet turns about the inside face of each bend), so that the folded
// part measures the box's outside sizes.
#pragma once

#include <string>

class CDrawingContainer;
class CGroup;
class CMachineDrawingContainer;
class CStraight;
class CVellworks;

inline constexpr const char* kBoxWizardKey = "\\Software\\Quenby Works\\Tessaline\\Box Wizard";
inline constexpr const char* kBoxHeightError = "The height must be at least %s for this sheet.";
inline constexpr const char* kBoxTooSmallError = "The box is too small for this sheet thickness and bend radius.";
inline constexpr const char* kBoxSizeError = "Please enter a length, width, height and thickness above 0.";
// The thickness of a first run when neither the part nor the job knows one, mm.
inline constexpr double kDefaultBoxThickness = 1.5;

// What the user typed, in millimetres: outside sizes of the folded box, the sheet thickness and
// the bends' inside radius.
struct TBoxSettings {
  double Length = 100.0;
  double Width = 60.0;
  double Height = 30.0;
  double Thickness = kDefaultBoxThickness;
  double BendRadius = 1.5;
};

// The remembered sizes (length, width, height; the thickness and radius come from the design);
// a value missing, damaged or not above 0 gives the first run's.
TBoxSettings LoadBoxSettings();
// False when the settings could not be written.
bool SaveBoxSettings(const TBoxSettings& settings);

// The laser's limits the corners must keep, the smallest over the laser's fabricator machines.
struct TBoxLaserLimits {
  double MinRadius = 0.0;
  double MinInnerRegionDistance = 0.0;
  double MinBoundaryDistance = 0.0;
  double InnerRegionThinLimit = 0.0;
};
// The press brake's distances, per millimetre of sheet thickness.
struct TBoxBenderLimits {
  double MinDistanceToEdgeCoef = 3.0;
  double PerpendicularBendsCoef = 2.0;  // between perpendicular bend lines
  double ParallelBendsCoef = 5.0;       // between parallel bend lines
};

// The limits of the shop's laser and press brake (the laser asked once per fabricator record of
// its own; without records, as it answers unbound).
TBoxLaserLimits ReadBoxLaserLimits(CVellworks& shop);
TBoxBenderLimits ReadBoxBenderLimits(CVellworks& shop);

// The flat pattern of a box, with the base's lower left corner at the origin (the flanges reach
// below 0 and beyond the base).
struct TBoxPattern {
  double BaseLength = 0.0;  // between the bend lines along x
  double BaseWidth = 0.0;   // between the bend lines along y
  double Flange = 0.0;      // from a bend line to the flange's outer edge
  double Relief = 0.0;      // how far each corner cut-out reaches into the base
  double Rounding = 0.0;    // radius of the cut-out's inner corner, 0 for a sharp one
};
TBoxPattern BoxPattern(const TBoxSettings& settings, const TBoxLaserLimits& laser, const TBoxBenderLimits& bender);

// The smallest outside height this sheet allows: the thickness and the shortest flange the press
// brake bends and the laser cuts.
double LeastBoxHeight(const TBoxSettings& settings, const TBoxLaserLimits& laser, const TBoxBenderLimits& bender);

// Empty when the values make a box, else the message that says why not (lengths in the display
// units).
std::string CheckBoxSettings(const TBoxSettings& settings, const TBoxLaserLimits& laser,
                             const TBoxBenderLimits& bender);

// The pattern drawn into the view as one undo step: one closed laser outline and four bend lines
// of +90 degrees (the right one first, so that the fold keeps the base flat), each bend line then
// put onto the outline's edges by the bender's correction without asking; moved beside the rest of
// the drawing and selected. Answers the outline.
struct TAddedBox {
  CGroup* Outline = nullptr;
  CStraight* BendLines[4] = {nullptr, nullptr, nullptr, nullptr};
};
TAddedBox AddBoxToView(CMachineDrawingContainer& view, const TBoxPattern& pattern);

// The whole wizard's work on OK: the pattern in the view, the part's machines brought up to date
// (the laser and the press brake), the press brake's inside radius, and the job's box thickness
// and the part's thickness, both the box's.
// The settings must pass CheckBoxSettings with the limits.
TAddedBox CreateFoldingBox(CVellworks& shop, CMachineDrawingContainer& view, const TBoxSettings& settings,
                           const TBoxLaserLimits& laser, const TBoxBenderLimits& bender);
