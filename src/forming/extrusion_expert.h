// The extrusion's expert: on top of the common machine checks, that a length is given and lies
// within the fabricator machine's limits (properties 7 and 10), that the cross-section's area
// suits the material at that machine, and, in an analysis, radii, walls and gaps too small for
// the material and walls too thick for it to cool. The three material limits come from the
// part's raw material ("Ex_ThinFactor", "Ex_FatFactor", "Ex_MinFilletRadius", inches).
#pragma once

#include "experts/common_expert.h"
#include "geometry/point.h"

class CExtrusionRun;

inline constexpr const char* kExtrusionAreaTooSmall =
    "The cross section area of your design may be too small for the specified material. Minimum area is %s.\n"
    "Consider revising your design or material selection.";
inline constexpr const char* kExtrusionAreaTooLarge =
    "The cross section area of your design may be too large (%s) for the specified material. Maximum area is "
    "%s.\nConsider revising your design or material selection.";
inline constexpr const char* kExtrusionLengthNotGiven =
    "Error: Part length was not specified.\nPlease set correct length for extrusion _UsingSpecsDlg_";
inline constexpr const char* kExtrusionCircleRadius =
    "Your design includes circle having a radius (%s) that may be too small.\nConsider enlarging radius to at "
    "least %s.";
inline constexpr const char* kExtrusionArcRadius =
    "Your design includes arc having a radius (%s) that may be too small.\nConsider enlarging radius to at least "
    "%s.";
inline constexpr const char* kExtrusionTooNarrow =
    "Your design includes regions that may be too narrow or too close for the material specified.\nConsider "
    "increasing distance between regions or region width to at least %s.";
inline constexpr const char* kExtrusionTooThick =
    "Your design includes regions that may be too thick for the chosen material to cool properly.\nConsider "
    "revising the design so that a circle of diameter %s can not fit in the design cross-section.";
inline constexpr const char* kExtrusionTooLong =
    "Error: Part is too long (%s) to be extruded.\nPlease limit length to %s _UsingSpecsDlg_";
inline constexpr const char* kExtrusionTooShort =
    "Error: Part is too short (%s) to be extruded.\nPlease increase length to %s _UsingSpecsDlg_";
// The Settings command the length errors offer.
inline constexpr std::uint8_t kSettingsCommand = 49;

class CExtrusionExpert : public CExpert {
public:
  explicit CExtrusionExpert(CMachineTool& machine);

  // ---- overrides of the framework
  // The common checks, then the extrusion's own.
  void RegisterDesignChecks() override;
  // The dimensional tolerance must be set (when the machine has specifications).
  void RegisterSpecificationChecks() override;
  // The common preparation, then the material's limits when the part has a material.
  void Prepare() override;
  // The common boundary check; when it passed, the length limits.
  bool CheckBoundaryDimensions() override;
  void GetGeneralToleranceName(AnsiString& text) override { text = "dimensional tolerance"; }

  // ---- the checks, in their order of registration
  bool CheckCrossSectionArea();
  bool CheckLengthGiven();
  bool CheckRadii();
  bool CheckNarrowRegions();
  bool CheckTooThickToCool();

  CExtrusionRun& GetRun() const { return *FRun; }
  double GetMinWall() const { return FMinWall; }
  double GetCoolingLimit() const { return FCoolingLimit; }
  double GetMinRadius() const { return FMinRadius; }
  // Where the last distance or circle test left its point.
  const T2DPoint& GetErrorPoint() const { return FErrorPoint; }

private:
  CExtrusionRun* FRun;
  T2DPoint FErrorPoint{0.0, 0.0};
  double FMinWall = -0.1;       // mm
  double FCoolingLimit = 1.0;   // mm
  double FMinRadius = 0.0;      // mm
};
