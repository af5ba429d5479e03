#include "toolpaths/toolpath_segment.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/machine_params.h"
#include "drawing/straight.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "toolpaths/operation_pass.h"
#include "toolpaths/toolpath_lines.h"

namespace {

constexpr double kSamePoint = 0.0001;
constexpr double kFeedTolerance = 1e-9;
// The feed word of every rapid block, in/min (a controller runs G0 at its own rapid rate; the
// word sets the modal feed).
constexpr double kRapidBlockFeed = 200.0;

// The F word of a feed in in/min: the program runs in millimetres (G21), where F is mm/min.
AnsiString FWord(double feedInchesPerMinute) { return "F" + FormatNCNumber(InchToMm(feedInchesPerMinute), 1); }

bool IsExactly(const CGraphic* line, const std::type_info& type) { return line != nullptr && typeid(*line) == type; }
bool IsArcOrCircle(const CGraphic* line) { return IsExactly(line, typeid(CArc)) || IsExactly(line, typeid(CCircle)); }

// The line's own first or second point, whichever way the tool runs it; a circle's both are its
// rightmost point.
T2DPoint OwnEndPoint(CGraphic* line, int end) {
  T2DPoint p{0.0, 0.0};
  if (IsExactly(line, typeid(CCircle))) {
    GetToolpathPoint(line, end, p.x, p.y);
    return p;
  }
  const int key = CGraphic::EndPointToKeyPoint(line, end);
  if (key < 0 || !line->GetKeyPoint(key, p.x, p.y)) return T2DPoint{0.0, 0.0};
  return p;
}

T2DPoint ArcPointAt(const CArc& arc, double angle) {
  return {arc.PositionX + arc.Radius * std::cos(angle), arc.PositionY + arc.Radius * std::sin(angle)};
}

AnsiString Coordinate(double mm) { return FormatLengthInCurrentUnits(mm, false); }

// The sequence's lathe ratio, through the pass; 1 (no change) without one.
double LatheRatioOf(const COperationPass* pass) {
  return pass != nullptr && pass->Owner != nullptr ? pass->Owner->GetLatheMachineTimeRatio() : 1.0;
}

bool IsTurnedZone(const CBaseTreatmentZone* zone) {
  if (zone == nullptr || zone->OperationParams == nullptr) return false;
  auto* params = dynamic_cast<CMillParams*>(zone->OperationParams->OwnerParams);
  return params != nullptr && params->FTurned;
}

TFacePoint OriginOf(const COperationPass* pass) {
  return pass != nullptr && pass->Owner != nullptr ? pass->Owner->GetOrigin() : TFacePoint{};
}

}  // namespace

AnsiString FormatNCNumber(double value, int decimals) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "0";
  return AnsiString(buffer, end);
}

CToolpathSegment::CToolpathSegment(COperationPass* pass, CGraphic* primitive, CBaseTreatmentZone* zone,
                                   std::uint8_t kind, bool rapid, double zFrom, double zTo, double x, double y,
                                   const TMillToolSpeedAndFeed* record, bool hasTime)
    : Pass(pass),
      SpeedAndFeed(record != nullptr ? *record : TMillToolSpeedAndFeed{}),
      Flags(zone != nullptr ? zone->PassFlags : 0),
      Zone(zone),
      Primitive(primitive),
      ZFrom(zFrom),
      ZTo(zTo),
      X(x),
      Y(y),
      Kind(kind),
      Rapid(rapid),
      HasTime(hasTime) {}

double CToolpathSegment::GetLength() const {
  switch (Kind) {
    case kSegmentXY: return Primitive != nullptr ? Primitive->GetLength() : 0.0;
    case kSegmentZ: return std::fabs(ZFrom - ZTo);
    default: return 0.0;
  }
}

double CToolpathSegment::GetToolChangeTime() const { return HasTime ? SpeedAndFeed.Feed : 0.0; }

double CToolpathSegment::GetFeed() {
  double feed = SpeedAndFeed.Feed;
  if (IsTurnedZone(Zone)) {
    const double ratio = LatheRatioOf(Pass);
    // A turned line runs on the lathe, which takes this share of the mill's time.
    if (std::fabs(ratio - 1.0) > 1e-9 && std::fabs(ratio) > 1e-9) {
      Flags = kPassIncreasedFeed | kPassLatheCut;
      feed *= 1.0 / ratio;
    }
  }
  return feed;
}

double CToolpathSegment::GetDurationMs() {
  if (Kind == kSegmentToolChange) return GetToolChangeTime() * 1000.0;
  const double feed = GetFeed();
  if (!(feed > 0.0)) return 0.0;
  return MmToInch(GetLength()) / feed * 60.0 * 1000.0;
}

AnsiString CToolpathSegment::GetDescription() {
  const AnsiString time = FormatNCNumber(GetDurationMs() * 0.001, 1) + " sec";
  switch (Kind) {
    case kSegmentToolChange: return "Change tool: " + time;
    case kSegmentZ: return "Z: " + Coordinate(ZFrom) + " -> " + Coordinate(ZTo) + ": " + time;
    default: {
      T2DPoint a{0.0, 0.0}, b{0.0, 0.0};
      if (Primitive != nullptr) {
        a = OwnEndPoint(Primitive, 0);
        b = OwnEndPoint(Primitive, 1);
      }
      return AnsiString(IsArcOrCircle(Primitive) ? "ARC: (" : "XY: (") + Coordinate(a.x) + ";" + Coordinate(a.y) +
             ")->(" + Coordinate(b.x) + ";" + Coordinate(b.y) + "): " + time;
    }
  }
}

bool CToolpathSegment::GetTargetPoint(CToolpathSegment* previous, double& x, double& y, bool& reversed) const {
  x = y = 0.0;
  reversed = false;
  if (Primitive == nullptr) return false;
  if (IsExactly(Primitive, typeid(CCircle))) {
    GetToolpathPoint(Primitive, 1, x, y);
    return true;
  }
  if (IsExactly(Primitive, typeid(CArc))) {
    const auto& arc = static_cast<const CArc&>(*Primitive);
    const T2DPoint far = ArcPointAt(arc, arc.StartAngle + arc.DeltaAngle);
    double mx = 0.0, my = 0.0;
    // The builder marks an arc it runs backwards; without the mark the move before tells, when
    // it arrives at the arc's far end. A lift or descent between them carries no line. Two
    // halves of a ring meet at both their ends: a move that starts at the arc's own start runs
    // it forward, wherever the lines' first meeting lies.
    const T2DPoint near = ArcPointAt(arc, arc.StartAngle);
    const bool startsAtNearEnd = std::fabs(X - near.x) <= kSamePoint && std::fabs(Y - near.y) <= kSamePoint;
    const bool metAtFarEnd = !startsAtNearEnd && previous != nullptr && previous->Primitive != nullptr &&
                             previous->Primitive != Primitive &&
                             FindToolpathMeeting(previous->Primitive, Primitive, mx, my) &&
                             std::fabs(mx - far.x) <= kSamePoint && std::fabs(my - far.y) <= kSamePoint;
    if (Primitive->Reversed || metAtFarEnd) {
      reversed = true;
      x = near.x;
      y = near.y;
      return true;
    }
    x = far.x;
    y = far.y;
    return true;
  }
  // A line run backwards ends at its first point.
  const T2DPoint end = OwnEndPoint(Primitive, Primitive->Reversed ? 0 : 1);
  x = end.x;
  y = end.y;
  return true;
}

AnsiString CToolpathSegment::FeedWord(CToolpathSegment* previous) {
  const double feed = GetFeed();
  // The feed in force is the one the block before wrote: a rapid block writes its own.
  const double before = previous == nullptr ? 0.0 : previous->Rapid ? kRapidBlockFeed : previous->GetFeed();
  if (previous == nullptr || std::fabs(before - feed) > kFeedTolerance) return FWord(feed);
  return AnsiString();
}

AnsiString CToolpathSegment::GetNCLine() {
  if (Kind == kSegmentToolChange) return AnsiString();
  CToolpathSegment* previous = Pass != nullptr ? Pass->GetPreviousSegment(this) : nullptr;
  const TFacePoint origin = OriginOf(Pass);
  const auto n2 = [](double v) { return FormatNCNumber(v, 2); };
  AnsiString block;
  if (Kind == kSegmentXY) {
    double tx = X, ty = Y;
    bool reversed = false;
    if (Primitive != nullptr) GetTargetPoint(previous, tx, ty, reversed);
    if (Rapid) {
      // The spindle and the coolant stop when the tool leaves the material.
      if (previous != nullptr && (!previous->Rapid || previous->Kind == kSegmentZ)) block += "M09M05";
      return block + "G0X" + n2(tx - origin.X) + "Y" + n2(ty - origin.Y) + "Z" + n2(ZTo - origin.Z) +
             FWord(kRapidBlockFeed);
    }
    if (previous == nullptr || previous->Rapid || previous->Kind != kSegmentXY ||
        std::fabs(previous->SpeedAndFeed.Speed - SpeedAndFeed.Speed) > kFeedTolerance)
      block += "S" + FormatNCNumber(SpeedAndFeed.Speed, 0) + "M03";
    if (IsArcOrCircle(Primitive)) {
      // G03 turns counter-clockwise: an arc with a positive sweep run forwards, or one with a
      // negative sweep run backwards. A full circle ends where it starts, either way round.
      bool counterClockwise = Primitive->Reversed;
      double sweep = 2.0 * std::numbers::pi;
      if (IsExactly(Primitive, typeid(CArc))) {
        const auto& arc = static_cast<const CArc&>(*Primitive);
        counterClockwise = (arc.DeltaAngle > 0.0) != Primitive->Reversed;
        sweep = std::fabs(arc.DeltaAngle);
      }
      const auto& circular = static_cast<const CCircular&>(*Primitive);
      // A controller finds an R arc's centre from its ends as written: near a half circle the
      // rounding of the ends to hundredths moves it far off the drawn one (tenths of a millimetre
      // at 179 degrees), above a half circle a positive R turns the short way round, and a full
      // circle as one R arc ends where it starts and is refused. So an arc of more than a quarter
      // turn is written as equal pieces of at most a quarter turn, one block each, all in this
      // segment's line; the last piece ends at the target.
      const int pieces = std::max(1, static_cast<int>(std::ceil(sweep / (std::numbers::pi / 2.0) - 1e-9)));
      const double start = std::atan2(Y - circular.PositionY, X - circular.PositionX);
      const double step = (counterClockwise ? sweep : -sweep) / pieces;
      // (As written: printf's rounding of the binary value, read back in any locale.)
      const auto hundredths = [](double v) {
        const AnsiString text = FormatNCNumber(v, 2);
        double written = v;
        std::from_chars(text.data(), text.data() + text.size(), written);
        return written;
      };
      double fromX = X, fromY = Y;
      for (int i = 1; i <= pieces; ++i) {
        double toX = tx, toY = ty;
        if (i < pieces) {
          toX = circular.PositionX + circular.Radius * std::cos(start + step * i);
          toY = circular.PositionY + circular.Radius * std::sin(start + step * i);
        }
        // The radius as written must reach from the start as written to the end as written: a
        // half chord longer than the rounded radius is refused by controllers.
        double radius = circular.Radius;
        const double halfChord = std::hypot(hundredths(toX - origin.X) - hundredths(fromX - origin.X),
                                            hundredths(toY - origin.Y) - hundredths(fromY - origin.Y)) /
                                 2.0;
        if (hundredths(radius) < halfChord - 1e-9) radius = std::ceil(halfChord * 100.0 - 1e-6) / 100.0;
        // A sliver of an arc (what a trimming leaves at an island's edge) whose ends are written
        // alike would read as a whole circle, which a controller refuses: it is a straight to
        // where it ends, its speed and feed written as for the arc.
        const bool sliver = halfChord == 0.0;
        block += AnsiString(sliver ? "G01" : counterClockwise ? "G03" : "G02") + "X" + n2(toX - origin.X) + "Y" +
                 n2(toY - origin.Y);
        if (!sliver) block += "R" + n2(radius);
        if (i == 1) block += FeedWord(previous);
        if (i < pieces) block += "\n";
        fromX = toX;
        fromY = toY;
      }
      return block;
    } else {
      block += "G01X" + n2(tx - origin.X) + "Y" + n2(ty - origin.Y);
    }
    return block + FeedWord(previous);
  }
  if (Rapid)
    return "G0X" + n2(X - origin.X) + "Y" + n2(Y - origin.Y) + "Z" + n2(ZTo - origin.Z) + FWord(kRapidBlockFeed);
  const std::uint8_t kind = Zone != nullptr ? Zone->GetOperationKind() : kNoZoneKind;
  // A tap leaves its thread with the spindle turning backwards.
  const bool upward = previous != nullptr && ZTo - 1e-9 > previous->ZTo;
  block += "S" + FormatNCNumber(SpeedAndFeed.Speed, 0) + (kind == mzThread && upward ? "M04M08" : "M03M08");
  // A plain feed move in every zone, an edge's too: a boring cycle (G86) would want an R plane
  // and retract on its own.
  block += "G01" + FWord(GetFeed()) + "X" + n2(X - origin.X) + "Y" + n2(Y - origin.Y) + "Z" + n2(ZTo - origin.Z);
  return block;
}

AnsiString GetPassAdjustmentText(const CToolpathSegment& segment) {
  static constexpr struct {
    std::int32_t Flag;
    const char* Word;
  } kWords[] = {{kPassReducedDepthOfCut, "DOC- "}, {kPassReducedFeed, "Feed- "},   {kPassIncreasedFeed, "Feed+ "},
                {kPassThinWall, "Thin wall "},     {kPassThinPart, "Thin part "}, {kPassFabricatorAdjustment, "Fab adj. "},
                {kPassLatheCut, "Lathe Cut "}};
  AnsiString text;
  for (const auto& word : kWords)
    if ((segment.Flags & word.Flag) != 0) text += word.Word;
  return text;
}
