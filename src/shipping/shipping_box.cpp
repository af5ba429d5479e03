/*
 * Turns a list of shipped objects into a box with a size, kind, weight and cost. The packed volume
 * gives an inner size, ChooseBoxKind picks a kind from it, FitCorrugatedBox tries to reshape a
 * wood result, and GetBoxSize adds the walls and applies the minimum sizes. ReportedKind then
 * chooses the kind once more on that outer size, and weight, MakeBox and, when no box is given,
 * cost all start from its answer. The constructor loads the constants these steps share; limits
 * held in inches are converted where they are used.
 */
#include "shipping/shipping_box.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "foundation/crypt_ini.h"
#include "foundation/data_table.h"
#include "foundation/exceptions.h"
#include "foundation/units.h"
#include "machines/material_shape.h"
#include "pricing/named_constants.h"
#include "shipping/wood_box_price.h"

const char* ShippingBoxKindName(TShippingBoxKind kind) {
  switch (kind) {
    case sbkSingleWallCorrugated:
      return "Single wall corrugated box";
    case sbkDoubleWallCorrugated:
      return "Double wall corrugated box";
    case sbkWood:
      return "Wood box";
  }
  return "";
}

bool TShippingBox::operator!=(const TShippingBox& other) const {
  constexpr float kTolerance = 0.0001f;
  // From 1024 mm up, neighbouring floats lie more than 0.0001 apart, so there any difference at
  // all makes another box.
  return Kind != other.Kind || std::fabs(Length - other.Length) > kTolerance ||
         std::fabs(Width - other.Width) > kTolerance ||
         std::fabs(Height - other.Height) > kTolerance;
}

double GetBubbleWrapThickness(double weight) {
  // Written as a negated condition so that NaN is refused along with infinities and negative
  // weights; zero passes.
  if (!(std::isfinite(weight) && weight >= 0))
    throw Exception("A weight of " + PriceFileFloatToStr(weight) + " lb cannot be wrapped in bubble wrap.");
  double t = weight * NonNegativeGeneralConst("BubbleWrapThicknessToWeightRatio");
  const double layer = NonNegativeGeneralConst("BubbleWrapMaterialThickness");
  // Whole layers; a price file without a layer thickness leaves the thickness as it is.
  if (layer > 1e-10) t = std::ceil(t / layer) * layer;
  // The cap comes after the rounding, so a capped thickness need not be a whole number of layers.
  // With 0.5 mm a pound and 3 mm layers, 10 lb needs 5 mm, which rounds up to 6 mm.
  return std::min(t, InchToMm(NonNegativeGeneralConst("MaxBubbleWrapThickness")));
}

double GetWrappedBoxVolume(double t, double a, double b, double c) {
  return (2 * t + a) * (2 * t + b) * (2 * t + c);
}

double GetEdgesLength(double a, double b, double c) { return 4 * a + 4 * b + 4 * c; }

double GetTwoSidesLength(double a, double b) { return 2 * a + 2 * b; }

CShippingBox::CShippingBox(CMaterialsList* materials) : FMaterials(materials) {
  LoadShippingBoxSettings();
}

void CShippingBox::LoadShippingBoxSettings() {
  // Zero gets through this read, so the check that ends the method is what keeps GetInnerBoxSize
  // from dividing by zero.
  ShippingBoxPackingEfficiency = NonNegativeGeneralConst("ShippingBoxPackingEfficiency");
  WoodWallsThickness = NonNegativeGeneralConst("WoodWallsThickness");
  PlywoodWallsThicknessOcean = NonNegativeGeneralConst("PlywoodWallsThicknessOcean");
  PlywoodWallsThicknessNonOcean = NonNegativeGeneralConst("PlywoodWallsThicknessNonOcean");
  WallThicknessOfSingleWallCorrugatedBox = NonNegativeGeneralConst("WallThicknessOfSingleWallCorrugatedBox");
  WallThicknessOfDoubleWallCorrugatedBox = NonNegativeGeneralConst("WallThicknessOfDoubleWallCorrugatedBox");
  MinLengthOfShippingBox = NonNegativeGeneralConst("MinLengthOfShippingBox");
  MinWidthOfShippingBox = NonNegativeGeneralConst("MinWidthOfShippingBox");
  MinHeightOfShippingBox = NonNegativeGeneralConst("MinHeightOfShippingBox");
  MaxDimensionOfDoubleWallCorrBox = NonNegativeGeneralConst("MaxDimensionOfDoubleWallCorrBox");
  MaxDimensionOfSingleWallCorrBox = NonNegativeGeneralConst("MaxDimensionOfSingleWallCorrBox");
  SingleWallShippingBoxWeightPerSqFt = NonNegativeGeneralConst("SingleWallShippingBoxWeightPerSqFt");
  DoubleWallShippingBoxWeightPerSqFt = NonNegativeGeneralConst("DoubleWallShippingBoxWeightPerSqFt");
  MinWeightOfShippingBoxAsPercentOfPartsWeight =
      NonNegativeGeneralConst("MinWeightOfShippingBoxAsPercentOfPartsWeight");
  ShippingBoxPriceForArea = NonNegativeGeneralConst("ShippingBoxPriceForArea");
  ShipBoxMinimalCost = NonNegativeGeneralConst("ShipBoxMinimalCost");
  BubbleWrapDensity = NonNegativeGeneralConst("BubbleWrapDensity");
  // The box volume is the packed volume divided by the efficiency.
  if (!(ShippingBoxPackingEfficiency > 0.0))
    RaiseDataInvalid(
        "Your pricing file is out of date: the shipping box packing efficiency "
        "(ShippingBoxPackingEfficiency) must be above 0. Please choose Order | Update Price File.");
}

double CShippingBox::GetWrappedCubeVolume(double t, double volume) {
  const double side = 2 * t + std::cbrt(volume);
  return side * side * side;
}

// Counts the wrap alone by taking the piece's own bounding box off again. A 10 mm cube in 1 mm of
// wrap adds 12 x 12 x 12 - 1000 = 728 cubic mm, times Count.
double CShippingBox::GetIndividualWrapVolume(const TShippedObjects& objects) const {
  double volume = 0.0;
  for (const TShippedObjectInfo& o : objects) {
    if (!o.WrapIndividually) continue;
    const double t = GetBubbleWrapThickness(o.Weight);
    volume += o.Count * (GetWrappedBoxVolume(t, o.SizeX, o.SizeY, o.SizeZ) -
                         o.SizeX * o.SizeY * o.SizeZ);
  }
  return volume;
}

// One thickness serves the whole bundle, taken from the summed weight of the pieces not wrapped
// individually. When there are none, weight, volume and thickness are 0 and so is the result.
double CShippingBox::GetBulkWrapVolume(const TShippedObjects& objects) const {
  double weight = 0.0;
  double volume = 0.0;
  for (const TShippedObjectInfo& o : objects) {
    if (o.WrapIndividually) continue;
    weight += o.Count * o.Weight;
    volume += o.PackedVolume;
  }
  return GetWrappedCubeVolume(GetBubbleWrapThickness(weight), volume) - volume;
}

// The wrap from GetIndividualWrapVolume counts towards the bubble wrap weight but is not added
// here, and so not to the box size derived from this sum.
double CShippingBox::GetPackedVolume(const TShippedObjects& objects) const {
  double volume = 0.0;
  for (const TShippedObjectInfo& o : objects) volume += o.PackedVolume;
  return volume + GetBulkWrapVolume(objects);
}

double CShippingBox::GetBubbleWrapVolume(const TShippedObjects& objects) const {
  return GetBulkWrapVolume(objects) + GetIndividualWrapVolume(objects);
}

double CShippingBox::GetBubbleWrapWeight(const TShippedObjects& objects) const {
  return CubicMmToCubicInch(GetBubbleWrapVolume(objects)) * BubbleWrapDensity;
}

void CShippingBox::GetInnerBoxSize(const TShippedObjects& objects, double& length,
                                   double& width, double& height) const {
  // The efficiency is a percentage: at 80, a packed volume of 800 needs a box of 1000.
  const double d = GetPackedVolume(objects) / (ShippingBoxPackingEfficiency * 0.01);
  const double e = std::cbrt(d);
  double largest[3] = {0.0, 0.0, 0.0};
  for (const TShippedObjectInfo& o : objects) {
    CMaterialShape sizes(o.SizeX, o.SizeY, o.SizeZ, 1);
    // Sorting lets the maxima be taken rank by rank, whatever order an object's sizes come in. The
    // steps below count on X being the largest and Z the smallest.
    sizes.Sort();
    largest[0] = std::max(largest[0], sizes.X);
    largest[1] = std::max(largest[1], sizes.Y);
    largest[2] = std::max(largest[2], sizes.Z);
  }
  double side[3] = {e, e, e};
  int listed = 0;
  for (int k = 0; k < 3; ++k) {
    // A side grows only when a piece is longer than the cube's edge. With ranks in falling order
    // the stretched sides come first, so the branches below need only their count.
    if (largest[k] > e) {
      side[k] = largest[k];
      ++listed;
    }
  }
  if (listed == 1) {
    // Example: a volume of 1000 has an edge of 10, and a 40 mm piece leaves sqrt(1000 / 40) = 5
    // for each short side. If the second largest size is 8, the width becomes 8 and the height
    // 1000 / 40 / 8 = 3.125.
    side[1] = side[2] = std::sqrt(d / side[0]);
    // The volume spread over the two short sides may leave them narrower than a piece: the
    // box then takes the piece's width and keeps the volume in its height.
    if (side[1] < largest[1]) {
      side[1] = largest[1];
      side[2] = d / side[0] / side[1];
    }
  } else if (listed == 2) {
    side[2] = d / side[0] / side[1];
  }
  // The height left over from the volume can still be less than the largest third size, so it is
  // raised to it; the box then exceeds the volume asked for.
  side[2] = std::max(side[2], largest[2]);
  length = side[0];
  width = side[1];
  height = side[2];
}

bool CShippingBox::IsProportionAcceptable(double length, double height) const {
  // A height of 0 fails too: the quotient is infinite, or NaN for 0 / 0, and neither is below 7.
  return length / height < 7;
}

bool CShippingBox::IsFaceAcceptable(double length, double width, double height) const {
  // The quotient grows with size: a 24 inch cube gives 576 / 288 = 2 and passes, a 36 inch cube
  // gives 1296 / 432 = 3 and fails.
  return SqMmToSqInch(length * width) / MmToInch(GetEdgesLength(length, width, height)) < 3;
}

bool CShippingBox::IsWithinDoubleWallLimit(double length) const {
  return length < InchToMm(MaxDimensionOfDoubleWallCorrBox);
}

TShippingBoxKind CShippingBox::ChooseBoxKind(bool ocean, double length, double width,
                                             double height, double weight) const {
  if (ocean) return sbkWood;
  const double girth = MmToInch(length + width + height);
  // The limit is 60 lb until the three sides add up to 85 inches, then rises by 2 lb an inch: a
  // sum of 100 allows 2 x 100 - 110 = 90 lb.
  const double weightLimit = std::max(2 * girth - 110, 60.0);
  const bool a = IsProportionAcceptable(length, height) && weight < weightLimit;
  const bool b = IsFaceAcceptable(length, width, height) && a && IsWithinDoubleWallLimit(length);
  const bool c = weight < 2.0 && length < InchToMm(MaxDimensionOfSingleWallCorrBox) && b;
  // c includes b, so the single wall has to be tested first or it would never be chosen.
  if (c) return sbkSingleWallCorrugated;
  if (b) return sbkDoubleWallCorrugated;
  return sbkWood;
}

TShippingBoxKind CShippingBox::FitCorrugatedBox(bool ocean, double& length, double& width,
                                                double& height, double weight) const {
  if (ocean) return sbkWood;
  // Works on copies so that the caller's size is left alone when the result is still wood.
  double l = length, w = width, h = height;
  if (!IsProportionAcceptable(l, h)) {
    // The extra millimetre brings the ratio just under 7: a length of 700 gives a height of 101
    // and a ratio of 6.93. The width is raised if needed so that it is not less than the height.
    h = l / 7 + 1;
    w = std::max(w, h);
  }
  if (!IsFaceAcceptable(l, w, h)) {
    const double li = MmToInch(l), wi = MmToInch(w);
    double c = 0.75 * li * wi - li - wi + 1 / 25.4;
    if (wi + 0.0001 < c) c = wi;
    h = InchToMm(c);
  }
  // The new shape may still fail, for instance on the weight or length limit, so the tests run
  // again in full. Ocean legs have already returned, hence the false.
  const TShippingBoxKind kind = ChooseBoxKind(false, l, w, h, weight);
  if (kind == sbkWood) return sbkWood;
  length = l;
  width = w;
  height = h;
  return kind;
}

void CShippingBox::GetBoxSize(const TShippedObjects& objects, bool ocean, double weight,
                              double& length, double& width, double& height) const {
  GetInnerBoxSize(objects, length, width, height);
  TShippingBoxKind kind = ChooseBoxKind(ocean, length, width, height, weight);
  if (kind == sbkWood) kind = FitCorrugatedBox(ocean, length, width, height, weight);
  switch (kind) {
    case sbkSingleWallCorrugated:
      length += 2 * WallThicknessOfSingleWallCorrugatedBox;
      width += 2 * WallThicknessOfSingleWallCorrugatedBox;
      height += 2 * WallThicknessOfSingleWallCorrugatedBox;
      break;
    case sbkDoubleWallCorrugated:
      length += 2 * WallThicknessOfDoubleWallCorrugatedBox;
      width += 2 * WallThicknessOfDoubleWallCorrugatedBox;
      height += 2 * WallThicknessOfDoubleWallCorrugatedBox;
      break;
    case sbkWood:
      length += 2 * WoodWallsThickness;
      width += 2 * WoodWallsThickness;
      // The plywood is the top and bottom of a wood box, so only the height depends on whether the
      // leg is by ocean.
      height += 2 * (ocean ? PlywoodWallsThicknessOcean : PlywoodWallsThicknessNonOcean);
      break;
  }
  length = std::max(length, InchToMm(MinLengthOfShippingBox));
  width = std::max(width, InchToMm(MinWidthOfShippingBox));
  height = std::max(height, InchToMm(MinHeightOfShippingBox));
}

void CShippingBox::GetBoxDimensions(const TShippedObjects& objects, bool ocean, double& length,
                                    double& width, double& height) const {
  GetBoxSize(objects, ocean, GetShippedObjectsWeight(objects), length, width, height);
}

TShippingBoxKind CShippingBox::ReportedKind(const TShippedObjects& objects, bool ocean,
                                            double& length, double& width,
                                            double& height) const {
  const double weight = GetShippedObjectsWeight(objects);
  GetBoxSize(objects, ocean, weight, length, width, height);
  // Walls and minimums can push the outer size over a limit the inner size met. With a 40 inch
  // (1016 mm) limit, an inner length of 1010 and 4 mm walls give 1018, and the answer becomes wood
  // without the size being worked out again.
  return ChooseBoxKind(ocean, length, width, height, weight);
}

TShippingBoxKind CShippingBox::GetBoxKind(const TShippedObjects& objects, bool ocean) const {
  double l = 0, w = 0, h = 0;
  return ReportedKind(objects, ocean, l, w, h);
}

double CShippingBox::GetBoxArea(double length, double width, double height) {
  return width * width + 2 * (length * width + length * height + width * height);
}

double CShippingBox::PlywoodThicknessForLeg(bool ocean) {
  return GeneralRealConst(ocean ? "PlywoodWallsThicknessOcean" : "PlywoodWallsThicknessNonOcean");
}

double CShippingBox::GetBoxWeightOfKind(TShippingBoxKind kind, double plywoodThickness,
                                        double length, double width, double height) const {
  if (kind == sbkWood) {
    const CWoodBoxPriceCalculator wood(FMaterials);
    return wood.GetPlywoodWeight(plywoodThickness, length, width, height) +
           wood.GetOakWeight(length, width, height);
  }
  const double squareFeet = SqInchToSqFoot(SqMmToSqInch(GetBoxArea(length, width, height)));
  return squareFeet * (kind == sbkSingleWallCorrugated ? SingleWallShippingBoxWeightPerSqFt
                                                       : DoubleWallShippingBoxWeightPerSqFt);
}

double CShippingBox::GetBoxWeight(const TShippedObjects& objects, bool ocean) const {
  double l = 0, w = 0, h = 0;
  const TShippingBoxKind kind = ReportedKind(objects, ocean, l, w, h);
  const double weight = GetBoxWeightOfKind(kind, PlywoodThicknessForLeg(ocean), l, w, h);
  if (kind == sbkWood) return weight;
  // At 5 percent, 200 lb of objects make the box count as 10 lb even if its board weighs 6.
  return std::max(weight, MinWeightOfShippingBoxAsPercentOfPartsWeight * 0.01 *
                              GetShippedObjectsWeight(objects));
}

double CShippingBox::GetShippedWeight(const TShippedObjects& objects, bool ocean,
                                      const TShippingBox* box) const {
  const double boxWeight = box ? box->Weight : GetBoxWeight(objects, ocean);
  return GetShippedObjectsWeight(objects) + boxWeight + GetBubbleWrapWeight(objects);
}

double CShippingBox::GetBoxVolume(const TShippedObjects& objects, bool ocean) const {
  double l = 0, w = 0, h = 0;
  GetBoxDimensions(objects, ocean, l, w, h);
  return l * w * h;
}

double CShippingBox::GetBoxCost(const TShippedObjects& objects, bool ocean,
                                const TShippingBox* box, std::int32_t countryId) const {
  double l = 0, w = 0, h = 0;
  TShippingBoxKind kind;
  if (box) {
    kind = box->Kind;
    l = box->Length;
    w = box->Width;
    h = box->Height;
  } else {
    kind = ReportedKind(objects, ocean, l, w, h);
  }
  if (kind == sbkWood) return CWoodBoxPriceCalculator(FMaterials).GetPrice(ocean, countryId, l, w, h);
  // The minimal cost is added to the price of the board, not used as a floor: 30 sq ft at 2
  // dollars with a minimal cost of 5 comes to 65.
  return SqInchToSqFoot(SqMmToSqInch(GetBoxArea(l, w, h))) * ShippingBoxPriceForArea +
         ShipBoxMinimalCost;
}

bool CShippingBox::NeedsWoodBoxForSize(const TShippedObjects& objects, bool ocean) const {
  double l = 0, w = 0, h = 0;
  if (ReportedKind(objects, ocean, l, w, h) != sbkWood) return false;
  // A box that is wood for its weight alone gives false. On an ocean leg the kind is wood
  // regardless, and these tests alone decide.
  return !IsProportionAcceptable(l, h) || !IsFaceAcceptable(l, w, h) ||
         !IsWithinDoubleWallLimit(l);
}

void CShippingBox::MakeBox(const TShippedObjects& objects, bool ocean, TShippingBox& box) const {
  double l = 0, w = 0, h = 0;
  box.Kind = ReportedKind(objects, ocean, l, w, h);
  box.Length = static_cast<float>(l);
  box.Width = static_cast<float>(w);
  box.Height = static_cast<float>(h);
  switch (box.Kind) {
    case sbkSingleWallCorrugated:
      box.SideWallThickness = box.TopAndBottomWallThickness = WallThicknessOfSingleWallCorrugatedBox;
      break;
    case sbkDoubleWallCorrugated:
      box.SideWallThickness = box.TopAndBottomWallThickness = WallThicknessOfDoubleWallCorrugatedBox;
      break;
    case sbkWood:
      box.SideWallThickness = WoodWallsThickness;
      box.TopAndBottomWallThickness =
          ocean ? PlywoodWallsThicknessOcean : PlywoodWallsThicknessNonOcean;
      break;
  }
  // GetBoxWeight works the size out again in doubles, so the weight does not depend on the
  // rounding of the stored sides.
  box.Weight = GetBoxWeight(objects, ocean);
}

namespace {

// The size as its shortest decimal, so that a side stored as 3.175f reads as 0.125 inch and not
// with the single's rounding noise.
double SideAsWritten(float mm) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, mm);
  // from_chars leaves value alone when it fails, so it starts out as the plain conversion of the
  // float.
  double value = mm;
  std::from_chars(text, written.ptr, value);
  return value;
}

AnsiString Inches(float mm) {
  constexpr double kMmPerInch = 25.4;
  return PriceFileFloatToStr(SideAsWritten(mm) / kMmPerInch);
}

}  // namespace

AnsiString FormatBoxSizeInInches(const TShippingBox& box) {
  return Inches(box.Length) + " x " + Inches(box.Width) + " x " + Inches(box.Height) + " in";
}
