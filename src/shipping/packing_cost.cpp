/*
 * Works out the hours of labour needed to pack the objects of one shipment leg, and lists the same
 * hours as rows of a breakdown. ReadPackingConstants fills a plain struct in the price file's own
 * units; Calculate, base part first, turns it into stored hours, GetTotalTime adds them up and
 * WriteInfo prints them. The box has to be set before Calculate, and Calculate has to run before
 * the other two. The per-object methods serve both passes: with a null collection they just return
 * a time, with a real one they also write a row.
 */
#include "shipping/packing_cost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/number_text.h"
#include "foundation/units.h"
#include "pricing/info_collection.h"
#include "pricing/named_constants.h"
#include "pricing/pickup_time.h"
#include "shipping/wood_box_price.h"

namespace {

constexpr double kSetValue = 1e-10;  // a time above it is worth a row

AnsiString Duration(double hours) { return FormatDuration(hours); }

// The row of one object's share: the pieces, the operation, the time and the time of one piece.
void AddObjectRow(CInfoCollection* info, const TShippedObjectInfo& object, const char* caption,
                  std::int32_t pieces, double time, double pieceTime) {
  // A null collection marks the calculating pass: the caller still returns its time, and no row is
  // written.
  if (!info) return;
  // The time of one piece comes before the time of the whole share, the reverse of the parameter
  // order.
  info->AddRow(FormatNumber(pieces, 0, -1), caption, Duration(pieceTime), Duration(time), "");
  const double squareInches = SqMmToSqInch(object.Area);
  char hint[160];
  std::snprintf(hint, sizeof hint, "Weight: %s lbs, Area: %s sq in",
                FormatNumber(object.Weight, 0, -1).c_str(), FormatNumber(squareInches, 0, -1).c_str());
  info->SetRowHint(hint);
}

// A time that does not depend on the objects: "(const) " and the time, when there is one.
void AddConstantTimeRow(CInfoCollection& info, const char* caption, double hours) {
  if (std::fabs(hours) > kSetValue) info.AddRow("", caption, "", "(const) " + Duration(hours), "");
}

void AddNailsRow(CInfoCollection& info, const char* caption, std::int32_t nails,
                 double hoursPerNail) {
  const double hours = nails * hoursPerNail;
  if (std::fabs(hours) > kSetValue)
    info.AddRow(FormatNumber(nails, 0, -1), caption, Duration(hoursPerNail), Duration(hours), "");
}

// The coefficient and caption of one per-object operation by the object's kind.
struct TObjectRule {
  double Coefficient;
  const char* Caption;
};

// Chooses twice: bent or flat, then wrapped or not. The wrapped test looks at the object as well
// as the job, so in a job of wrapped stacks an object with WrapIndividually set still takes a
// wrapped rule.
TObjectRule PickRule(const TShippedObjectInfo& object, std::uint8_t packingType,
                     const TObjectRule& bentWrapped, const TObjectRule& bentOther,
                     const TObjectRule& flatWrapped, const TObjectRule& flatOther) {
  const bool wrapped = IsPackedIndividually(object, packingType);
  if (object.Bent) return wrapped ? bentWrapped : bentOther;
  return wrapped ? flatWrapped : flatOther;
}

// n pieces at h x the coefficient each.
TPackingObjectTime PieceTimes(const TShippedObjectInfo& object, const TObjectRule& rule,
                              std::int32_t pieces, CInfoCollection* info) {
  // The pieces may be fewer than object.Count, as for inspection. With a unit of 0.02 h, a
  // coefficient of 1.5 and 40 pieces, one piece takes 0.03 h and the share 1.2 h.
  const double pieceTime = PackingHandlingUnit(object) * rule.Coefficient;
  const double time = pieces * pieceTime;
  AddObjectRow(info, object, rule.Caption, pieces, time, pieceTime);
  return {time, pieces};
}

}  // namespace

// Copies the values unconverted, so the struct holds a mix of seconds, minutes and inches. The
// Calculate methods convert them; converting here as well would apply the factor twice.
TPackingConstants ReadPackingConstants(const CDizuConstantsManager& m) {
  TPackingConstants c;
  c.UnpackRepackCoefForIndividuallyWrappedAndBentObjects =
      m.GetRealConst("UnpackRepackCoefForIndividuallyWrappedAndBentObjects");
  c.UnwrapInspectRewrapCoefForIndividuallyWrappedAndBentObjects =
      m.GetRealConst("UnwrapInspectRewrapCoefForIndividuallyWrappedAndBentObjects");
  c.PackCoefForIndividuallyWrappedAndBentObjects =
      m.GetRealConst("PackCoefForIndividuallyWrappedAndBentObjects");
  c.UnpackRepackCoefForBulkPackedAndBentObjects =
      m.GetRealConst("UnpackRepackCoefForBulkPackedAndBentObjects");
  c.UnwrapInspectRewrapCoefForBulkPackedAndBentObjects =
      m.GetRealConst("UnwrapInspectRewrapCoefForBulkPackedAndBentObjects");
  c.PackCoefForBulkPackedAndBentObjects = m.GetRealConst("PackCoefForBulkPackedAndBentObjects");
  c.UnpackRepackCoefForIndividuallyWrappedAndUnbentObjects =
      m.GetRealConst("UnpackRepackCoefForIndividuallyWrappedAndUnbentObjects");
  c.UnwrapInspectRewrapCoefForIndividuallyWrappedAndUnbentObjects =
      m.GetRealConst("UnwrapInspectRewrapCoefForIndividuallyWrappedAndUnbentObjects");
  c.PackCoefForIndividuallyWrappedAndUnbentObjects =
      m.GetRealConst("PackCoefForIndividuallyWrappedAndUnbentObjects");
  c.UnpackRepackCoefForBulkPackedAndUnbentObjects =
      m.GetRealConst("UnpackRepackCoefForBulkPackedAndUnbentObjects");
  c.UnwrapInspectRewrapCoefForBulkPackedAndUnbentObjects =
      m.GetRealConst("UnwrapInspectRewrapCoefForBulkPackedAndUnbentObjects");
  c.PackCoefForBulkPackedAndUnbentObjects = m.GetRealConst("PackCoefForBulkPackedAndUnbentObjects");
  c.TimeToCount1ObjectCoef = m.GetRealConst("TimeToCount1ObjectCoef");
  c.DisplayForInspectionTime = m.GetRealConst("DisplayForInspectionTime");
  c.LogTime = m.GetRealConst("LogTime");
  c.WeighBoxTime = m.GetRealConst("WeighBoxTime");
  c.PackingOverheadTimeForWoodBox = m.GetRealConst("PackingOverheadTimeForWoodBox");
  c.DistanceBtwNails = m.GetRealConst("DistanceBtwNails");
  c.TimeToPullAndHammer1Nail = m.GetRealConst("TimeToPullAndHammer1Nail");
  c.TimeToHammer1Nail = m.GetRealConst("TimeToHammer1Nail");
  c.PackingOverheadTimeForCorruBox = m.GetRealConst("PackingOverheadTimeForCorruBox");
  c.MinPartsQtyInspectedAtZov = m.GetIntConst("MinPartsQtyInspectedAtZov");
  c.BaseOfLogarithmUsedForCalcOfPartsQtyInspectedAtZov =
      m.GetRealConst("BaseOfLogarithmUsedForCalcOfPartsQtyInspectedAtZov");
  return c;
}

double PackingHandlingUnit(const TShippedObjectInfo& object) {
  return HalfHandlingHours(object.Weight, SqMmToSqInch(object.Area));
}

bool IsPackedIndividually(const TShippedObjectInfo& object, std::uint8_t packingType) {
  return packingType == jptWrappedIndividually || object.WrapIndividually;
}

std::int32_t InspectedPiecesCount(std::int32_t count, const TPackingConstants& constants) {
  if (count <= constants.MinPartsQtyInspectedAtZov) return count;
  // Changes the base by dividing natural logarithms. With base 2, 100 pieces give about 6.64, and
  // 100 / 6.64 rounds up to 16 inspected. A base of 1 divides by zero, one between 0 and 1 makes
  // the result negative and a negative one gives NaN; the test below turns each of these into a
  // full inspection.
  const double logarithm =
      std::log(double(count)) / std::log(constants.BaseOfLogarithmUsedForCalcOfPartsQtyInspectedAtZov);
  // A base the rule cannot use (1 or below) inspects every piece rather than none, and no
  // rule inspects more pieces than there are.
  if (!(std::isfinite(logarithm) && logarithm > 0.0)) return count;
  // The cap matters when the count is below the base and the logarithm is under 1: 5 pieces with
  // base 10 give 0.699, and 5 / 0.699 rounds up to 8, more than the 5 there are.
  return std::min(count, CountAlong(count, logarithm));
}

// ---------------------------------------------------------------- the common part

void TPackingCost::Calculate(const TShippedObjects& objects, const TPackingConstants& constants,
                             std::uint8_t /*packingType*/) {
  // Just zeroed here; the overrides add each object's Count after calling this method. An override
  // that skipped the call would keep the pieces of an earlier run.
  PieceCount = 0;
  CountTime = 0.0;
  for (const TShippedObjectInfo& o : objects)
    CountTime += PackingHandlingUnit(o) * constants.TimeToCount1ObjectCoef * o.Count;
  WeighBoxTime = constants.WeighBoxTime / 3600;
  if (Box.Kind == sbkWood) {
    OverheadTime = constants.PackingOverheadTimeForWoodBox / 60;
    NailCount = CountAlong(GetTwoSidesLength(Box.Length, Box.Width),
                           InchToMm(constants.DistanceBtwNails));
  } else {
    OverheadTime = constants.PackingOverheadTimeForCorruBox / 60;
    // Set explicitly so that a record once calculated for a wood box does not keep its nails when
    // recalculated for another kind.
    NailCount = 0;
  }
}

// Reads the price from the general constants at the time of the call, not from TPackingConstants.
// The factor 1e-6 turns square millimetres into square metres: 2,500,000 mm² at 0.80 a square
// metre costs 2.00.
double TPackingCost::GetBubbleWrapCost() const {
  return GeneralRealConst("BubbleWrapCostPerSqMeter") * BubbleWrapArea * 1e-6;
}

void TPackingCost::AddCountObjectsRow(CInfoCollection& info) const {
  if (std::fabs(CountTime) > kSetValue) info.AddRow("", "Count objects", "", Duration(CountTime), "");
}

void TPackingCost::AddWeighBoxRow(CInfoCollection& info) const {
  AddConstantTimeRow(info, "Weigh box", WeighBoxTime);
}

// With a handling unit of 0.05 h and a coefficient of 2, one piece takes 0.2 x 0.05 x 2 = 0.02 h
// and 50 pieces take 1 h. The object's WrapIndividually flag has no effect here.
TPackingObjectTime TPackingCost::CalcBulkPieceTime(const TShippedObjectInfo& object,
                                                   const TPackingConstants& constants,
                                                   CInfoCollection* info) const {
  const bool atHub = IsAtHub();
  const double coefficient = atHub ? constants.UnpackRepackCoefForBulkPackedAndUnbentObjects
                                   : constants.PackCoefForBulkPackedAndUnbentObjects;
  const double pieceTime = 0.2 * PackingHandlingUnit(object) * coefficient;
  const double time = pieceTime * object.Count;
  AddObjectRow(info, object, atHub ? "Unpack Repack pieces in bulk" : "Pack pieces in bulk",
               object.Count, time, pieceTime);
  return {time, object.Count};
}

// ---------------------------------------------------------------- at a fabricator

TPackingObjectTime TPackingAtFabCost::CalcPackTime(const TShippedObjectInfo& object,
                                                   const TPackingConstants& c,
                                                   std::uint8_t packingType,
                                                   CInfoCollection* info) const {
  // Bulk has to leave before PickRule, which does not apply the 0.2 factor and would choose a
  // wrapped coefficient for an object with WrapIndividually set.
  if (packingType == jptBulk) return CalcBulkPieceTime(object, c, info);
  const TObjectRule rule = PickRule(
      object, packingType,
      {c.PackCoefForIndividuallyWrappedAndBentObjects, "Pack individually wrapped bent piece"},
      {c.PackCoefForBulkPackedAndBentObjects, "Pack stacked bent pieces"},
      {c.PackCoefForIndividuallyWrappedAndUnbentObjects, "Pack individually wrapped piece"},
      {c.PackCoefForBulkPackedAndUnbentObjects, "Pack stacked pieces"});
  return PieceTimes(object, rule, object.Count, info);
}

void TPackingAtFabCost::Calculate(const TShippedObjects& objects,
                                  const TPackingConstants& constants, std::uint8_t packingType) {
  // Has to come first: it zeroes PieceCount, which the loop below adds to, and sets the nail count
  // that GetTotalTime multiplies.
  TPackingCost::Calculate(objects, constants, packingType);
  PackTime = 0.0;
  for (const TShippedObjectInfo& o : objects) {
    PieceCount += o.Count;
    PackTime += CalcPackTime(o, constants, packingType, nullptr).Time;
  }
  HammerNailTime = Box.Kind == sbkWood ? constants.TimeToHammer1Nail / 60 : 0.0;
}

// Labour hours alone: the hourly rate and the costs of box and bubble wrap play no part.
double TPackingAtFabCost::GetTotalTime() const {
  return CountTime + WeighBoxTime + OverheadTime + PackTime + NailCount * HammerNailTime;
}

// The object rows are computed afresh from the arguments, while the other rows print stored
// fields. Pass the same objects, constants and packing type as to Calculate, or the rows will not
// add up to GetTotalTime.
void TPackingAtFabCost::WriteInfo(CInfoCollection& info, const TShippedObjects& objects,
                                  const TPackingConstants& constants,
                                  std::uint8_t packingType) const {
  AddCountObjectsRow(info);
  for (const TShippedObjectInfo& o : objects) CalcPackTime(o, constants, packingType, &info);
  AddConstantTimeRow(info, "Pack overhead", OverheadTime);
  AddWeighBoxRow(info);
  AddNailsRow(info, "Hammer 1 nail", NailCount, HammerNailTime);
}

std::unique_ptr<TPackingCost> TPackingAtFabCost::Clone() const {
  return std::make_unique<TPackingAtFabCost>(*this);
}

// ---------------------------------------------------------------- at the hub

TPackingObjectTime TPackingAtZovCost::CalcUnpackRepackTime(const TShippedObjectInfo& object,
                                                           const TPackingConstants& c,
                                                           std::uint8_t packingType,
                                                           CInfoCollection* info) const {
  if (packingType == jptBulk) return CalcBulkPieceTime(object, c, info);
  const TObjectRule rule = PickRule(
      object, packingType,
      {c.UnpackRepackCoefForIndividuallyWrappedAndBentObjects,
       "Unpack Repack individually wrapped bent piece"},
      {c.UnpackRepackCoefForBulkPackedAndBentObjects, "Unpack Repack stacked bent pieces"},
      {c.UnpackRepackCoefForIndividuallyWrappedAndUnbentObjects,
       "Unpack Repack individually wrapped piece"},
      {c.UnpackRepackCoefForBulkPackedAndUnbentObjects, "Unpack Repack stacked pieces"});
  return PieceTimes(object, rule, object.Count, info);
}

// Has no separate path for bulk: that option changes the captions, while the time comes from the
// ordinary coefficients without the 0.2 factor. An object with WrapIndividually set is timed and
// captioned as wrapped even in a bulk job.
TPackingObjectTime TPackingAtZovCost::CalcUnwrapInspectRewrapTime(const TShippedObjectInfo& object,
                                                                  const TPackingConstants& c,
                                                                  std::uint8_t packingType,
                                                                  CInfoCollection* info) const {
  const bool bulk = packingType == jptBulk;
  const TObjectRule rule = PickRule(
      object, packingType,
      {c.UnwrapInspectRewrapCoefForIndividuallyWrappedAndBentObjects,
       "Unwrap Inspect Rewrap individually wrapped bent piece"},
      {c.UnwrapInspectRewrapCoefForBulkPackedAndBentObjects,
       bulk ? "Unwrap Inspect Rewrap bent pieces packed in bulk"
            : "Unwrap Inspect Rewrap stacked bent pieces"},
      {c.UnwrapInspectRewrapCoefForIndividuallyWrappedAndUnbentObjects,
       "Unwrap Inspect Rewrap individually wrapped piece"},
      {c.UnwrapInspectRewrapCoefForBulkPackedAndUnbentObjects,
       bulk ? "Unwrap Inspect Rewrap pieces packed in bulk" : "Unwrap Inspect Rewrap stacked pieces"});
  // Passing the inspected count makes both the time and the pieces cell of the row refer to that
  // sample rather than to object.Count.
  return PieceTimes(object, rule, InspectedPiecesCount(object.Count, c), info);
}

void TPackingAtZovCost::Calculate(const TShippedObjects& objects,
                                  const TPackingConstants& constants, std::uint8_t packingType) {
  TPackingCost::Calculate(objects, constants, packingType);
  UnpackRepackTime = 0.0;
  UnwrapInspectRewrapTime = 0.0;
  InspectedCount = 0;
  for (const TShippedObjectInfo& o : objects) {
    PieceCount += o.Count;
    const TPackingObjectTime inspect = CalcUnwrapInspectRewrapTime(o, constants, packingType, nullptr);
    UnpackRepackTime += CalcUnpackRepackTime(o, constants, packingType, nullptr).Time;
    UnwrapInspectRewrapTime += inspect.Time;
    // The sample is rounded up per object, so splitting a lot raises the total: with base 2 and a
    // minimum below 100, two objects of 100 pieces give 16 + 16 = 32, while one of 200 gives 27.
    InspectedCount += inspect.Pieces;
  }
  // Seconds, while the log time on the next line is in minutes: 90 s become 0.025 h and 3 min
  // become 0.05 h.
  DisplayTime = constants.DisplayForInspectionTime / 3600;
  LogTime = constants.LogTime / 60;
  PullAndHammerNailTime = Box.Kind == sbkWood ? constants.TimeToPullAndHammer1Nail / 60 : 0.0;
}

// Display and log time enter once, however many objects there are; the nail time is held per nail
// and is multiplied out here.
double TPackingAtZovCost::GetTotalTime() const {
  return CountTime + WeighBoxTime + OverheadTime + UnpackRepackTime + UnwrapInspectRewrapTime +
         DisplayTime + LogTime + NailCount * PullAndHammerNailTime;
}

void TPackingAtZovCost::WriteInfo(CInfoCollection& info, const TShippedObjects& objects,
                                  const TPackingConstants& constants,
                                  std::uint8_t packingType) const {
  // Two passes over the objects keep the repacking rows together, followed by the inspection rows.
  for (const TShippedObjectInfo& o : objects) CalcUnpackRepackTime(o, constants, packingType, &info);
  for (const TShippedObjectInfo& o : objects)
    CalcUnwrapInspectRewrapTime(o, constants, packingType, &info);
  AddConstantTimeRow(info, "Unpack Inspect Repack overhead", OverheadTime);
  AddCountObjectsRow(info);
  AddConstantTimeRow(info, "Display objects for inspection", DisplayTime);
  AddConstantTimeRow(info, "Log", LogTime);
  AddWeighBoxRow(info);
  AddNailsRow(info, "Pull and hammer 1 nail", NailCount, PullAndHammerNailTime);
}

std::unique_ptr<TPackingCost> TPackingAtZovCost::Clone() const {
  return std::make_unique<TPackingAtZovCost>(*this);
}
