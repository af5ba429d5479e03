// A wood shipping box: four oak side walls, a plywood top and bottom, nailed together. Its wood
// weighs by the woods' densities and costs at the prices of the country where it is packed; its
// making costs a fixed amount and an amount by its perimeter.
//
// Every operation takes the box's outer length, width and height in millimetres (the longest
// first, the shortest last). Weights are pounds, prices US dollars. The constants are read from
// the price file each time they are needed.
#pragma once

#include <cstdint>

class CMaterialsList;
class TRawMaterial;

class CWoodBoxPriceCalculator {
public:
  // The part's materials list, which holds the plywood (64) and the oak (68). A wood missing
  // from it is an internal error when it is needed.
  explicit CWoodBoxPriceCalculator(CMaterialsList* materials) : FMaterials(materials) {}

  // One nail every "DistanceBtwNails" inches along the twelve edges.
  std::int32_t GetNailsCount(double length, double width, double height) const;
  double GetNailsCost(double length, double width, double height) const;
  // The top and the bottom of the thickness (mm).
  double GetPlywoodWeight(double plywoodThickness, double length, double width,
                          double height) const;
  // Thicker plywood on an ocean leg.
  double GetPlywoodWeightForLeg(bool ocean, double length, double width, double height) const;
  double GetPlywoodCost(bool ocean, std::int32_t countryId, double length, double width,
                        double height) const;
  // The four side walls.
  double GetOakWeight(double length, double width, double height) const;
  double GetOakCost(std::int32_t countryId, double length, double width, double height) const;
  // The base cost and the cost of the perimeter 2L + 2W + 4H.
  double GetManufacturingCost(double length, double width, double height) const;
  double GetMaterialsCost(bool ocean, std::int32_t countryId, double length, double width,
                          double height) const;
  double GetPrice(bool ocean, std::int32_t countryId, double length, double width,
                  double height) const;

private:
  TRawMaterial& Plywood() const;
  TRawMaterial& Oak() const;

  CMaterialsList* FMaterials;
};

// The whole number of items that a length holds at the spacing, counting a part of one as one;
// a quotient within 1e-9 of a whole number is that number, so that an exact multiple of the
// spacing adds nothing whatever the rounding of the millimetre values. 0 for a spacing of 0 or
// below.
std::int32_t CountAlong(double length, double spacing);
