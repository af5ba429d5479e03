// The spur-gear wizard without its window: the values it remembers under a settings key of its
// own, their checks with the user's messages, and the gear drawn into a view as one undo step.
#pragma once

#include <string>

#include "wizards/gear_geometry.h"

class CCircle;
class CDrawingContainer;
class CGroup;

inline constexpr const char* kGearWizardKey = "\\Software\\Quenby Works\\Tessaline\\Gear Wizard";
inline constexpr const char* kGearTeethError = "Please enter a whole number of teeth from 6 to 400.";
inline constexpr const char* kGearBoreError = "The bore must be smaller than the root diameter (%s).";
// The pressure angles offered, in degrees; 20 is the one of a first run.
inline constexpr double kGearPressureAngles[] = {14.5, 20.0, 25.0};
inline constexpr int kDefaultPressureAngleIndex = 1;

// What the user typed last time, in internal units (the bore in millimetres).
struct TGearSettings {
  bool UseDiametralPitch = false;
  double Module = 2.0;
  double DiametralPitch = 10.0;  // teeth per inch
  std::int32_t Teeth = 20;
  std::int32_t PressureAngleIndex = kDefaultPressureAngleIndex;
  double BoreDiameter = 0.0;  // 0: no bore

  // The gear of these values (the module from the pitch when the pitch is used).
  TGearData Gear() const;
};

// Whether a typed module or diametral pitch can make a gear: a finite number above 0.
bool IsValidGearSize(double value);

// The remembered values; a value missing, damaged or out of its range gives the first run's.
TGearSettings LoadGearSettings();
// False when the settings could not be written.
bool SaveGearSettings(const TGearSettings& settings);

// Empty when the values make a gear, else the message that says why not (the root diameter in
// the display units).
std::string CheckGearSettings(const TGearSettings& settings);

// The gear drawn into the view: one closed group of the outline and, with a bore, its circle,
// centred on the origin and then moved clear of the rest of the drawing, as one undo step; the
// view's selection holds both afterwards. The settings must pass CheckGearSettings.
struct TAddedGear {
  CGroup* Outline = nullptr;
  CCircle* Bore = nullptr;
};
TAddedGear AddGearToView(CDrawingContainer& view, const TGearSettings& settings);
