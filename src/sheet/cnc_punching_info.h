// How the CNC turret punch makes one line or one region: with a single stroke of a standard tool,
// by nibbling a curve with overlapping round strokes, or by shaving an edge with a rectangular
// tool; which catalogue tool it uses, how many hits it takes and, on request, the press's rate
// for the stroke. The price calculator counts hits and tools from these records, the expert
// finds lines no tool punches, and the property panel lists them per region.
//
// Lengths are millimetres; tool sizes are compared as the catalogue rounds them.
#pragma once

#include <cstdint>

#include "foundation/lists.h"
#include "foundation/types.h"

class CBasicPunchCalculator;
class CCNCPunch;
class CCNCPunchToolsLibrary;
class CDrawingPrim;
struct TCNCPunchTool;

// The shape classes: how standard the shape is for the catalogue.
inline constexpr std::uint8_t kPunchShapeUndefined = 0;
inline constexpr std::uint8_t kPunchShapeStandard = 1;
inline constexpr std::uint8_t kPunchShapeCloseToStandard = 2;
inline constexpr std::uint8_t kPunchShapeSpecial = 3;
inline constexpr std::uint8_t kPunchShapeIrregular = 4;

struct TCNCPunchPrimitiveInfo {
  CDrawingPrim* Primitive = nullptr;
  std::uint8_t ShapeClass = kPunchShapeUndefined;
  // The primitive's top-level group is not one of the view's outer regions (a hole or cutout).
  bool IsInner = false;
  TCNCPunchTool* Tool = nullptr;
  std::int32_t Hits = 0;
  double StrokeLength = 0.0;  // mm, what the rate is computed for
  // The press's rate for the stroke; 0 unless the rate was asked for.
  std::int32_t StrokesPerMinute = 0;
  double Tonnage = 0.0;
};

// "Undefined", "Standard", "Close to standard", "Special", "Irregular"; empty for another value.
AnsiString GetPunchShapeClassName(std::uint8_t shapeClass);

// Hits of a round tool of radius t nibbling a curve of radius R and sweep S (radians) from its
// centre side, leaving no crest deeper than the accuracy A: the angle between two hits follows
// from the law of cosines in the triangle of the curve's centre, a hit's centre and the crest.
std::int32_t NibbleHitsFromCentreSide(double radius, double toolRadius, double accuracy, double sweep);
// Straight strokes tangent to the curve whose ends stay within the accuracy of it: the hits of
// a curve nibbled from its outside.
std::int32_t NibbleHitsAsChords(double radius, double accuracy, double sweep);

class CCNCPunchPrimitiveInfoCalculator {
public:
  // Reads the press tonnage (the bound fabricator machine's, else the largest) and the accuracy
  // of nibbling; a catalogue-less machine or an accuracy not above 0 is the price file's error.
  // The press limit and the rate come from the calculator given, else the machine's own.
  explicit CCNCPunchPrimitiveInfoCalculator(CCNCPunch& machine, CBasicPunchCalculator* calculator = nullptr);

  // With checkFloorTool, a curve no catalogue tool can nibble and a line that is neither a
  // straight, an arc nor a circle are the record's price error (EPriceCalculation); without it
  // they come back without a tool. The outer regions are the view's, found when not given.
  TCNCPunchPrimitiveInfo Calculate(CDrawingPrim* primitive, bool checkFloorTool, TListT<CDrawingPrim>* outerRegions,
                                   bool computeRate);

  double GetPressTonnage() const { return FPressTonnage; }
  double GetAccuracy() const { return FAccuracy; }

private:
  void CalculateCurve(TCNCPunchPrimitiveInfo& info, CDrawingPrim* curve, double pressLimit, bool check);
  void CalculateStraight(TCNCPunchPrimitiveInfo& info, CDrawingPrim* straight, CDrawingPrim* region);
  void CalculateRectangularCutout(TCNCPunchPrimitiveInfo& info, CDrawingPrim* group, double pressLimit);

  CCNCPunch& FMachine;
  CBasicPunchCalculator* FCalculator;
  CCNCPunchToolsLibrary& FTools;
  double FPressTonnage = 0.0;
  double FAccuracy = 0.0;
};

// A calculator for the machine, one calculation, its record into info.
void GetCNCPunchPrimitiveInfo(CCNCPunch& machine, CDrawingPrim* primitive, bool checkFloorTool,
                              TCNCPunchPrimitiveInfo& info, TListT<CDrawingPrim>* outerRegions, bool computeRate);
