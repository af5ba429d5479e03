// The box of a shipment leg: how much room the leg's objects take with their bubble wrap, how
// large the box must be, whether it is a single-wall or double-wall corrugated box or a wood
// box, and what it weighs and costs. TShippingBox is one chosen box, a plain record copied into
// packing records and compared between consecutive legs.
//
// Units: lengths millimetres, areas square millimetres, volumes cubic millimetres, weights
// pounds, money US dollars.
#pragma once

#include <cstdint>

#include "shipping/shipped_objects.h"

class CMaterialsList;

enum TShippingBoxKind : std::uint8_t {
  sbkSingleWallCorrugated = 0,
  sbkDoubleWallCorrugated = 1,
  sbkWood = 2,
};

// "Single wall corrugated box", "Double wall corrugated box", "Wood box".
const char* ShippingBoxKindName(TShippingBoxKind kind);

struct TShippingBox {
  TShippingBoxKind Kind = sbkSingleWallCorrugated;
  float Length = 0.0f;  // outer, the longest side
  float Width = 0.0f;
  float Height = 0.0f;  // outer, the shortest side
  double SideWallThickness = 0.0;
  double TopAndBottomWallThickness = 0.0;
  double Weight = 0.0;

  // Another box: another kind, or a side that differs by more than 0.0001 mm. The walls and
  // the weight are not compared.
  bool operator!=(const TShippingBox& other) const;
  bool operator==(const TShippingBox& other) const { return !(*this != other); }
};

// The box's three outer sizes in inches, "<length> x <width> x <height> in", numbers as the
// price file writes them (a "." whatever the locale).
AnsiString FormatBoxSizeInInches(const TShippingBox& box);

// Bubble wrap around a piece of the weight (lb): whole layers of "BubbleWrapMaterialThickness"
// for "BubbleWrapThicknessToWeightRatio" mm a pound, at most "MaxBubbleWrapThickness" inches.
double GetBubbleWrapThickness(double weight);
// (2t + a)(2t + b)(2t + c).
double GetWrappedBoxVolume(double t, double a, double b, double c);
// 4a + 4b + 4c.
double GetEdgesLength(double a, double b, double c);
// 2a + 2b.
double GetTwoSidesLength(double a, double b);

// The box rules with the price file's 17 box constants, read when the object is made; read-only
// afterwards, so one object may answer several threads. Every operation on objects works the
// whole chain out again (packed volume, inner size, kind, outer size); nothing is cached.
class CShippingBox {
public:
  // The materials list of the part holds the woods of a wood box (plywood 64 and oak 68); a box
  // without one answers every question but those of a wood box. A packing efficiency of 0 or
  // below is the price file's error (EDataInvalid).
  explicit CShippingBox(CMaterialsList* materials = nullptr);

  // (2t + cube root of V)³.
  static double GetWrappedCubeVolume(double t, double volume);

  // Wrap of the pieces wrapped one by one, and of the others wrapped together as one cube.
  double GetIndividualWrapVolume(const TShippedObjects& objects) const;
  double GetBulkWrapVolume(const TShippedObjects& objects) const;
  // Every object's packed volume and the bulk wrap.
  double GetPackedVolume(const TShippedObjects& objects) const;
  double GetBubbleWrapVolume(const TShippedObjects& objects) const;
  double GetBubbleWrapWeight(const TShippedObjects& objects) const;

  // The inside of the box: the packed volume at the packing efficiency as a cube, stretched to
  // the objects' largest sizes. No side is smaller than the objects' largest size of its rank.
  void GetInnerBoxSize(const TShippedObjects& objects, double& length, double& width,
                       double& height) const;
  // Wood on an ocean leg; else single wall for a light, small, well-proportioned box, double
  // wall for a well-proportioned box up to the double-wall limit and the weight limit, wood
  // otherwise.
  TShippingBoxKind ChooseBoxKind(bool ocean, double length, double width, double height,
                                 double weight) const;
  // Length / height below 7.
  bool IsProportionAcceptable(double length, double height) const;
  // The face area over the edges' length below 3 inches.
  bool IsFaceAcceptable(double length, double width, double height) const;
  // Length below "MaxDimensionOfDoubleWallCorrBox".
  bool IsWithinDoubleWallLimit(double length) const;
  // A box that came out wood re-shaped so that a corrugated box may do: the new kind, and the
  // new size only when it is corrugated. An ocean leg stays wood.
  TShippingBoxKind FitCorrugatedBox(bool ocean, double& length, double& width, double& height,
                                    double weight) const;

  // The outer size: inner size, kind (refitted when wood), walls, minimum sizes.
  void GetBoxSize(const TShippedObjects& objects, bool ocean, double weight, double& length,
                  double& width, double& height) const;
  void GetBoxDimensions(const TShippedObjects& objects, bool ocean, double& length,
                        double& width, double& height) const;
  // The kind chosen again on the outer size, without a refit.
  TShippingBoxKind GetBoxKind(const TShippedObjects& objects, bool ocean) const;
  // The board of a corrugated box: six faces and a width square of flaps.
  static double GetBoxArea(double length, double width, double height);
  // A wood box by its plywood and oak, a corrugated one by its board.
  double GetBoxWeightOfKind(TShippingBoxKind kind, double plywoodThickness, double length,
                            double width, double height) const;
  // A corrugated box weighs at least "MinWeightOfShippingBoxAsPercentOfPartsWeight" of the
  // objects.
  double GetBoxWeight(const TShippedObjects& objects, bool ocean) const;
  // Objects, box (the given one's weight when there is one) and bubble wrap.
  double GetShippedWeight(const TShippedObjects& objects, bool ocean,
                          const TShippingBox* box = nullptr) const;
  double GetBoxVolume(const TShippedObjects& objects, bool ocean) const;
  // The given box, or the box of the objects; wood prices are those of the packing country.
  double GetBoxCost(const TShippedObjects& objects, bool ocean, const TShippingBox* box,
                    std::int32_t countryId) const;
  // A wood box that a corrugated one could not replace for its size or shape.
  bool NeedsWoodBoxForSize(const TShippedObjects& objects, bool ocean) const;
  void MakeBox(const TShippedObjects& objects, bool ocean, TShippingBox& box) const;

  CMaterialsList* GetMaterialsList() const { return FMaterials; }

  // The 17 constants in the price file's order.
  double ShippingBoxPackingEfficiency = 0;  // %
  double WoodWallsThickness = 0;
  double PlywoodWallsThicknessOcean = 0;
  double PlywoodWallsThicknessNonOcean = 0;
  double WallThicknessOfSingleWallCorrugatedBox = 0;
  double WallThicknessOfDoubleWallCorrugatedBox = 0;
  double MinLengthOfShippingBox = 0;  // in
  double MinWidthOfShippingBox = 0;   // in
  double MinHeightOfShippingBox = 0;  // in
  double MaxDimensionOfDoubleWallCorrBox = 0;  // in
  double MaxDimensionOfSingleWallCorrBox = 0;  // in
  double SingleWallShippingBoxWeightPerSqFt = 0;  // lb
  double DoubleWallShippingBoxWeightPerSqFt = 0;  // lb
  double MinWeightOfShippingBoxAsPercentOfPartsWeight = 0;  // %
  double ShippingBoxPriceForArea = 0;  // $ per sq ft
  double ShipBoxMinimalCost = 0;       // $
  double BubbleWrapDensity = 0;        // lb per cubic inch

private:
  void LoadShippingBoxSettings();
  // The kind and outer size the reported answers use.
  TShippingBoxKind ReportedKind(const TShippedObjects& objects, bool ocean, double& length,
                                double& width, double& height) const;
  static double PlywoodThicknessForLeg(bool ocean);

  CMaterialsList* FMaterials;
};
