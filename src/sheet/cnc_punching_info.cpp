#include "sheet/cnc_punching_info.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "drawing/circular.h"
#include "drawing/graphic.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"
#include "foundation/unit_text.h"
#include "pricing/fabrication_price_calculator.h"
#include "sheet/cnc_punch.h"
#include "sheet/cnc_punch_tools.h"
#include "sheet/punch_price_calc.h"

namespace {

// Punch sizes are compared with the single-precision 1e-4.
const double kPunchSizeTolerance = static_cast<double>(1e-4f);
// One inch: the smallest round tool that nibbles an outline's convex curve.
constexpr double kOutlineNibblingToolMm = 25.4;

double Clamp(double c) { return std::max(-1.0, std::min(1.0, c)); }

// Strokes of a tool of the size along the length; none for a tool of no size.
std::int32_t StrokesAlong(double length, double toolSize) {
  if (!(toolSize > 0.0)) return 0;
  return static_cast<std::int32_t>(std::ceil(length / toolSize));
}

std::int32_t HitsFor(double sweep, double step) {
  // A step of nothing would need endless hits; the accuracy above 0 keeps it from happening.
  if (!(step > 1e-12)) return 1;
  return static_cast<std::int32_t>(std::ceil(sweep / step));
}

CMachineDrawingContainer* ContainerOf(CDrawingPrim* primitive, CDrawingPrim* top) {
  if (auto* view = dynamic_cast<CMachineDrawingContainer*>(primitive->GetParent())) return view;
  return dynamic_cast<CMachineDrawingContainer*>(top->GetParent());
}

AnsiString LineKindName(CDrawingPrim* primitive) {
  const AnsiString name = primitive->GetTypeName();
  return name.empty() ? AnsiString("line") : name;
}

}  // namespace

AnsiString GetPunchShapeClassName(std::uint8_t shapeClass) {
  switch (shapeClass) {
    case kPunchShapeUndefined: return "Undefined";
    case kPunchShapeStandard: return "Standard";
    case kPunchShapeCloseToStandard: return "Close to standard";
    case kPunchShapeSpecial: return "Special";
    case kPunchShapeIrregular: return "Irregular";
    default: return AnsiString();
  }
}

std::int32_t NibbleHitsFromCentreSide(double radius, double toolRadius, double accuracy, double sweep) {
  const double a = radius - accuracy;
  const double b = radius - toolRadius;
  // A tool as large as the curve (or a curve inside the accuracy) punches it in one hit.
  if (!(a > 0.0 && b > 0.0)) return 1;
  const double c = Clamp((a * a + b * b - toolRadius * toolRadius) / (2.0 * a * b));
  return HitsFor(sweep, 2.0 * std::acos(c));
}

std::int32_t NibbleHitsAsChords(double radius, double accuracy, double sweep) {
  const double theta = std::acos(Clamp(radius / (radius + accuracy)));
  return HitsFor(sweep, 2.0 * theta);
}

// ---------------------------------------------------------------- the calculator

CCNCPunchPrimitiveInfoCalculator::CCNCPunchPrimitiveInfoCalculator(CCNCPunch& machine,
                                                                   CBasicPunchCalculator* calculator)
    : FMachine(machine), FCalculator(calculator), FTools(machine.RequireToolsLibrary()) {
  if (FCalculator == nullptr) FCalculator = dynamic_cast<CBasicPunchCalculator*>(machine.GetPriceCalculator());
  ZASSERT_TEXT(FCalculator != nullptr, "PriceCalculator != NULL");
  FPressTonnage = machine.GetPressTonnage();
  FAccuracy = machine.GetRoundShapesAccuracy();
}

TCNCPunchPrimitiveInfo CCNCPunchPrimitiveInfoCalculator::Calculate(CDrawingPrim* primitive, bool checkFloorTool,
                                                                   TListT<CDrawingPrim>* outerRegions,
                                                                   bool computeRate) {
  ZASSERT_TEXT(primitive != nullptr, "_Primitive != NULL");
  CDrawingPrim* top = primitive->GetOutermostGroup();
  if (top == nullptr) top = primitive;
  CMachineDrawingContainer* view = ContainerOf(primitive, top);
  ZASSERT_TEXT(view != nullptr, "MDC != NULL");

  TListT<CDrawingPrim> found(false, true);
  if (outerRegions == nullptr) {
    view->GetOuterRegions(&found, false);
    outerRegions = &found;
  }
  TCNCPunchPrimitiveInfo info;
  info.Primitive = primitive;
  info.IsInner = outerRegions->IndexOf(top) == -1;

  CBasicPunchCalculator* calculator = FCalculator;
  const double pressLimit = calculator->GetMaxCutLengthPerStroke(FPressTonnage);

  info.Tool = nullptr;
  info.Hits = 1;
  info.ShapeClass = kPunchShapeUndefined;

  if (dynamic_cast<CGraphic*>(primitive) != nullptr) {
    info.StrokeLength = primitive->GetLength();
    if (dynamic_cast<CCircular*>(primitive) != nullptr) {
      CalculateCurve(info, primitive, pressLimit, checkFloorTool);
    } else if (dynamic_cast<CStraight*>(primitive) != nullptr) {
      CalculateStraight(info, primitive, top);
    } else {
      // Splines and texts have no punching: the expert reports them, a price cannot be made.
      if (checkFloorTool)
        throw EPriceCalculation("A " + LineKindName(primitive) +
                                " line cannot be CNC punched: only straights, arcs and circles can. Please convert it "
                                "into arcs and straights.");
      info.ShapeClass = kPunchShapeIrregular;
      info.Hits = 0;
      info.StrokeLength = 0.0;
      return info;
    }
    if (info.Tool != nullptr) info.StrokeLength = PunchToolLength(*info.Tool);
  } else if (IsRectangle(primitive) && info.IsInner) {
    CalculateRectangularCutout(info, primitive, pressLimit);
  } else {
    info.ShapeClass = kPunchShapeIrregular;
    info.StrokeLength = 0.0;
  }

  if (info.ShapeClass != kPunchShapeIrregular && computeRate) {
    const TPunchingRate rate = calculator->CalcPunchingRate(info.StrokeLength);
    info.StrokesPerMinute = rate.StrokesPerMinute;
    info.Tonnage = rate.Tonnage;
  }
  return info;
}

void CCNCPunchPrimitiveInfoCalculator::CalculateCurve(TCNCPunchPrimitiveInfo& info, CDrawingPrim* curve,
                                                      double pressLimit, bool check) {
  auto* circular = dynamic_cast<CCircular*>(curve);
  auto* arc = dynamic_cast<CArc*>(curve);
  const double R = circular->Radius;
  const double A = FAccuracy;
  TCNCPunchTool* closest = FTools.FindClosestRoundTool(2.0 * R);
  // Only a catalogue without round tools has no closest one: the price file's error.
  if (closest == nullptr) closest = FTools.RequireSmallestRoundTool();

  bool nibble = true;
  const double difference = std::fabs(PunchToolLength(*closest) - 2.0 * R);
  // An arc is an inner arc of its region when it bends into the region's inside.
  const bool innerArc = arc != nullptr && IsInnerArcOfRegion(arc) == 1;
  if (difference <= A + kPunchSizeTolerance) {
    info.ShapeClass = difference > 1e-9 ? kPunchShapeCloseToStandard : kPunchShapeStandard;
    nibble = false;
    info.Tool = closest;
    info.Hits = 1;
    if (PunchToolPerimeter(*closest) > pressLimit) nibble = true;
    if (arc != nullptr && (innerArc == info.IsInner)) nibble = true;
    if (arc == nullptr && !info.IsInner) nibble = true;
  }
  if (!nibble) return;

  const TCNCPunchPrimitiveInfo single = info;
  const double sweep = arc != nullptr ? std::fabs(arc->GetDeltaAngle()) : 2.0 * M_PI;
  TCNCPunchTool* tool = nullptr;
  std::int32_t hits = 1;
  if (info.IsInner && !innerArc) {
    // A hole's circle, or an arc cut from its centre side: round hits inside the curve, no
    // larger than one stroke of the press cuts.
    double reach = R;
    if (2.0 * M_PI * R > pressLimit) reach = pressLimit * 0.15915494309189535;
    tool = FTools.FindFloorRoundTool(2.0 * reach);
    if (tool != nullptr) {
      const double t = PunchToolLength(*tool) / 2.0;
      hits = NibbleHitsFromCentreSide(R, t, A, sweep);
      if (arc == nullptr && hits == 2 && 2.0 * R > 2.0 * t + A) hits = 3;
    }
  } else if (info.IsInner) {
    // An arc bulging into the cut-out: straight strokes along it.
    hits = NibbleHitsAsChords(R, A, sweep);
    tool = FTools.FindFloorRoundTool(R);
  } else if (innerArc) {
    // An outline's arc with the scrap on its centre side.
    tool = FTools.FindFloorRoundTool(2.0 * R);
    if (tool != nullptr) hits = NibbleHitsFromCentreSide(R, PunchToolLength(*tool) / 2.0, A, sweep);
  } else {
    // An outline's circle or convex arc: chords with a tool of at least an inch.
    hits = NibbleHitsAsChords(R, A, sweep);
    tool = FTools.FindCeilRoundTool(kOutlineNibblingToolMm);
  }
  info.ShapeClass = kPunchShapeSpecial;
  if (tool == nullptr) {
    if (check)
      throw EPriceCalculation("No round tool of the CNC punch can nibble the curve of " +
                              FormatLengthInDisplayUnitsDefault(2.0 * R) + " diameter" + ". Please revise the design.");
    // The expert asks without the check and reports the curve itself.
    info.Tool = single.Tool;
    info.Hits = single.Hits;
    return;
  }
  info.Tool = tool;
  info.Hits = hits;
}

void CCNCPunchPrimitiveInfoCalculator::CalculateStraight(TCNCPunchPrimitiveInfo& info, CDrawingPrim* straight,
                                                         CDrawingPrim* region) {
  const double L = straight->GetLength();
  bool convexBoth = true;
  auto* line = dynamic_cast<CGraphic*>(straight);
  for (int end = 0; end < 2; ++end) {
    T2DPoint point{};
    double angle = DBL_MAX;
    if (region != straight && CGraphic::GetDefinedEndPoint(line, end, point)) {
      CGraphic* first = nullptr;
      CGraphic* second = nullptr;
      angle = CornerAngleAtPoint(region, point.x, point.y, first, second);
      if (angle != DBL_MAX && !info.IsInner) angle = 2.0 * M_PI - angle;
    }
    if (!(angle < M_PI)) convexBoth = false;
  }
  info.Tool = convexBoth ? FTools.FindRectToolNotWiderThan(L) : FTools.FindRectToolNearLength(L);
  info.ShapeClass = kPunchShapeSpecial;
  info.Hits = info.Tool != nullptr ? StrokesAlong(L, PunchToolLength(*info.Tool)) : 0;
}

void CCNCPunchPrimitiveInfoCalculator::CalculateRectangularCutout(TCNCPunchPrimitiveInfo& info, CDrawingPrim* group,
                                                                  double pressLimit) {
  double width = 0.0, height = 0.0;
  group->GetSize(width, height);
  const double L = std::max(width, height), W = std::min(width, height);
  info.StrokeLength = 2.0 * (L + W);
  TCNCPunchTool* tool = FTools.FindRectToolInside(W, L);
  if (tool == nullptr) return;  // no tool fits: undefined, one hit
  const double A = FAccuracy;
  const double dl = std::fabs(PunchToolLength(*tool) - L), dw = std::fabs(PunchToolWidth(*tool) - W);
  if (dl <= A + kPunchSizeTolerance && dw <= A + kPunchSizeTolerance && PunchToolPerimeter(*tool) < pressLimit) {
    info.ShapeClass = dl > 1e-9 || dw > 1e-9 ? kPunchShapeCloseToStandard : kPunchShapeStandard;
    info.Tool = tool;
    info.Hits = 1;
    return;
  }
  // A tool whose edge the press cannot cut in one stroke gives way to a square one that it can.
  if (PunchToolPerimeter(*tool) > pressLimit) tool = FTools.FindRectToolInside(pressLimit / 4.0, pressLimit / 4.0);
  info.ShapeClass = kPunchShapeSpecial;
  info.Tool = tool;
  // Without a tool small enough there is nothing to count hits by.
  info.Hits = tool != nullptr ? StrokesAlong(L, PunchToolLength(*tool)) * StrokesAlong(W, PunchToolWidth(*tool)) : 0;
}

void GetCNCPunchPrimitiveInfo(CCNCPunch& machine, CDrawingPrim* primitive, bool checkFloorTool,
                              TCNCPunchPrimitiveInfo& info, TListT<CDrawingPrim>* outerRegions, bool computeRate) {
  CCNCPunchPrimitiveInfoCalculator calculator(machine);
  info = calculator.Calculate(primitive, checkFloorTool, outerRegions, computeRate);
}
