/*
 * Measures how closely copies of a bent part nest. Calculate collects the parts and makes them
 * current one at a time; the pair and group queries read the lines and outline that SetCurrentPart
 * left behind, so it must run before them. Within a part, lines whose angles share a sign are
 * grouped, each group yields the smaller of two candidate steps, and the largest group step
 * decides the part. The worst part decides the result. kNoNesting travels through as an ordinary
 * huge step until GetPartEfficiency turns it into 0.
 */
#include "shipping/bend_packing_efficiency.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <typeinfo>

#include "drawing/group.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "regions/region_analyzer.h"
#include "regions/ce_crossings.h"

IBendPackingPart::~IBendPackingPart() = default;

namespace {

// Also bounds the line-equation values in IsPairBlocked, not just angles in radians.
constexpr double kAngleTolerance = 0.0001;
constexpr double kPointTolerance = 0.001;
// Below this a fold is folded beyond a right angle and steps the sheet thickness.
constexpr double kRightAngle = kPi / 2 - kAngleTolerance;

// Gives 0 for a zero angle, so flat lines group only with other flat lines.
int Sign(double x) { return (x > 0) - (x < 0); }

// Compares each axis on its own, so the accepted area is a square, not a circle.
bool Near(const CEPoint& a, const CEPoint& b) {
  return std::fabs(a.x - b.x) <= kPointTolerance && std::fabs(a.y - b.y) <= kPointTolerance;
}

// The angle at p towards q and r.
double AngleAt(const CEPoint& p, const CEPoint& q, const CEPoint& r) {
  return AngleBetweenLines(p.x, p.y, q.x, q.y, r.x, r.y);
}

CEStraight Straight(const CEPoint& a, const CEPoint& b) {
  CEStraight s(a, b);
  s.UpdateLineEquation();
  return s;
}

// The connectors of a and b: C0 start-start, C1 end-end, C2 start-end, C3 end-start.
std::array<CEStraight, 4> Connectors(const CEStraight& a, const CEStraight& b) {
  return {Straight(a.Start, b.Start), Straight(a.End, b.End), Straight(a.Start, b.End),
          Straight(a.End, b.Start)};
}

void ReverseLine(CEStraight& s) {
  s.Reverse();
  s.UpdateLineEquation();
}

// Positive on one side of the line, negative on the other and zero on it. It reads A, B and C, so
// a change of an end point must be followed by UpdateLineEquation.
double LineValue(const CEStraight& s, const CEPoint& p) { return s.A * p.x + s.B * p.y + s.C; }

}  // namespace

void CollectViewBendLines(CMachineDrawingContainer& view,
                          const std::vector<CDrawingPrim*>& bendLines,
                          const std::function<double(CDrawingPrim*)>& bendAngle,
                          std::vector<TBendLinesOf1Part>& parts) {
  TListT<CDrawingPrim> outer(false, true);
  view.GetOuterRegions(&outer, false);
  for (int r = 0; r < outer.GetCount(); ++r) {
    CDrawingPrim* region = outer[r];
    TBendLinesOf1Part part;
    part.Region = std::make_unique<CERegion>();
    C2DAnalyzer::ConvertRegion(region, part.Region.get(), &view, region->GetLineMachineTool(), 2,
                               false);
    part.Region->IsOuter = true;
    for (CDrawingPrim* bend : bendLines) {
      CDrawingPrim* member = bend;
      if (auto* group = dynamic_cast<CGroup*>(bend)) {
        // A group of exactly one item stands for that item; larger or empty groups are passed
        // over.
        if (group->GetItemsCount() != 1) continue;
        member = group->GetItem(0);
      }
      // Only a plain straight: a polyline or curve is no bend the nesting can measure.
      if (member == nullptr || typeid(*member) != typeid(CStraight)) continue;
      auto* straight = static_cast<CStraight*>(member);
      if (!IsLineInsideRegion(region, straight)) continue;
      auto line = std::make_unique<TBendLine>();
      line->Line = CEStraight(straight->GetStartPoint(), straight->GetEndPoint());
      line->Line.UpdateLineEquation();
      // The angle is asked for with the caller's own entry, which is the group when the straight
      // was wrapped in one.
      line->Angle = bendAngle(bend);
      part.Lines.push_back(std::move(line));
    }
    // A region without bends is added too; Calculate skips it.
    parts.push_back(std::move(part));
  }
}

CBendPackingEfficiencyCalculator::CBendPackingEfficiencyCalculator(const IBendPackingPart& part)
    : FPart(part) {}

CBendPackingEfficiencyCalculator::~CBendPackingEfficiencyCalculator() { Clear(); }

void CBendPackingEfficiencyCalculator::Clear() {
  // The pointers into FParts go before the lines they point to are destroyed.
  FGroups.clear();
  FCurrentLines.clear();
  FCurrentRegion = nullptr;
  FParts.clear();
}

// Null leaves no lines and no outline, in which case no pair is blocked or dropped.
void CBendPackingEfficiencyCalculator::SetCurrentPart(TBendLinesOf1Part* part) {
  FCurrentLines.clear();
  FCurrentRegion = nullptr;
  if (part == nullptr) return;
  for (const auto& line : part->Lines) FCurrentLines.push_back(line.get());
  FCurrentRegion = part->Region.get();
}

double CBendPackingEfficiencyCalculator::Calculate() {
  Clear();
  FPart.CollectBendLines(FParts);
  double efficiency = 1.0;
  for (TBendLinesOf1Part& part : FParts) {
    if (part.Lines.empty()) continue;
    SetCurrentPart(&part);
    efficiency = std::min(efficiency, GetPartEfficiency());
  }
  // FParts stays filled for GetParts, but later queries no longer see the last part.
  SetCurrentPart(nullptr);
  return efficiency;
}

// The largest step over the groups counts, together with the extent that step belongs to. A step
// of 4 along an extent of 200 gives (200 - 4) / 200 = 0.98.
double CBendPackingEfficiencyCalculator::GetPartEfficiency() {
  TStep step{0.0, 0};
  if (FCurrentLines.size() == 1) {
    step = GetSingleLineStep(*FCurrentLines.front());
  } else if (FCurrentLines.size() >= 2) {
    GroupBendLines();
    for (const TBendLinesGroup& group : FGroups) {
      const TStep groupStep = GetGroupStep(group);
      if (groupStep.first > step.first) step = groupStep;
      // Nothing exceeds kNoNesting, so the remaining groups cannot change the result.
      if (groupStep.first == kNoNesting) break;
    }
    FGroups.clear();
  }
  if (step.first == kNoNesting) return 0.0;
  // A zero step comes from flat pairs or from groups whose pairs were all dropped for leaving the
  // outline.
  if (!(step.first > 0.0)) return 1.0;
  const double extent = step.second == 1 ? FPart.GetExtentX() : FPart.GetExtentY();
  const double efficiency = (extent - step.first) / extent;
  // A step beyond the extent (or a part without extent) nests nothing.
  if (!(efficiency >= 0.0)) return 0.0;
  return efficiency;
}

// The search goes on after a match, so one line can belong to several groups. Only a line that no
// group accepts starts a new one, which makes the grouping depend on the order of the lines.
void CBendPackingEfficiencyCalculator::GroupBendLines() {
  FGroups.clear();
  for (TBendLine* line : FCurrentLines) {
    bool joined = false;
    for (TBendLinesGroup& group : FGroups) {
      if (!CanJoinGroup(*line, group)) continue;
      group.push_back(line);
      joined = true;
    }
    if (!joined) FGroups.push_back({line});
  }
}

bool CBendPackingEfficiencyCalculator::CanJoinGroup(const TBendLine& line,
                                                    const TBendLinesGroup& group) const {
  for (const TBendLine* member : group)
    if (Sign(line.Angle) != Sign(member->Angle) || IsLineBetween(line, *member)) return false;
  return true;
}

bool CBendPackingEfficiencyCalculator::IsLineBetween(const TBendLine& a,
                                                     const TBendLine& b) const {
  for (const TBendLine* other : FCurrentLines) {
    // The two lines touch their own connectors at the ends, so testing them could report a
    // crossing that separates nothing.
    if (other == &a || other == &b) continue;
    if (CrossesAnyConnector(other->Line, a.Line, b.Line)) return true;
  }
  return false;
}

bool CBendPackingEfficiencyCalculator::CrossesAnyConnector(const CEStraight& line,
                                                           const CEStraight& a,
                                                           const CEStraight& b) const {
  for (const CEStraight& connector : Connectors(a, b))
    if (CEPrimitive::Intersects(&line, &connector)) return true;
  return false;
}

// Two ways of nesting compete: k1 from the layout of the lines in the flat, measured against X,
// and k0 from the bend angles, measured against Y. Each keeps its worst pair, and the smaller of
// the two wins, a tie going to k0. If k1 is 1.15 and k0 is kNoNesting, the answer is 1.15 against
// X. Lengths are compared here, not efficiencies.
CBendPackingEfficiencyCalculator::TStep CBendPackingEfficiencyCalculator::GetGroupStep(
    const TBendLinesGroup& group) const {
  if (group.empty()) return {0.0, 0};
  if (group.size() == 1) return GetSingleLineStep(*group.front());
  TStep k1{0.0, 1};
  TStep k0{0.0, 0};
  for (std::size_t i = 0; i < group.size(); ++i)
    for (std::size_t j = i + 1; j < group.size(); ++j)
      if (!ConnectorsLeaveRegion(*group[i], *group[j]))
        AccumulatePairSteps(*group[i], *group[j], k1, k0);
  return k1.first >= k0.first ? k0 : k1;
}

bool CBendPackingEfficiencyCalculator::ConnectorsLeaveRegion(const TBendLine& a,
                                                             const TBendLine& b) const {
  if (FCurrentRegion == nullptr) return false;
  for (const CEStraight& connector : Connectors(a.Line, b.Line)) {
    // The crossings land in a shared set, so those of the previous connector are removed first.
    CrossingPoints().Clear();
    CERegion::IntersectPrimitive(FCurrentRegion, &connector);
    const CEPointSet& crossings = CrossingPoints();
    for (unsigned k = 0; k < crossings.Count(); ++k) {
      const CEPoint p = crossings.GetAt(k).Point;
      // A bend line can end on the outline itself, so a crossing at a connector's own end does not
      // count as leaving.
      if (!Near(p, connector.Start) && !Near(p, connector.End)) return true;
    }
  }
  return false;
}

// The point need lie on only one of the two segments; the other line may have to be extended to
// reach it.
bool CBendPackingEfficiencyCalculator::LinesMeetOnSegment(const CEStraight& s1,
                                                          const CEStraight& s2, CEPoint& point) {
  TCrossPoint crossing;
  if (!SolveLineLine(s1, s2, crossing)) return false;
  point = crossing.Point;
  return s1.IsPointOn(point) || s2.IsPointOn(point);
}

void CBendPackingEfficiencyCalculator::AccumulatePairSteps(const TBendLine& i,
                                                           const TBendLine& j, TStep& k1,
                                                           TStep& k0) const {
  // kNoNesting is the largest step there is, so a later pair could not raise it.
  if (k1.first != kNoNesting) {
    double candidate = 0.0;
    CEStraight s1 = i.Line;
    CEStraight s2 = j.Line;
    CEPoint p;
    if (IsPairBlocked(i, j)) {
      candidate = kNoNesting;
    } else if (LinesMeetOnSegment(s1, s2, p)) {
      // Both lines are made to start at the meeting point, so that the angle there is taken
      // towards their far ends.
      for (CEStraight* s : {&s1, &s2}) {
        if (Near(s->End, p)) s->Reverse();
        s->Start = p;
        s->UpdateLineEquation();
      }
      double angle = AngleAt(p, s1.End, s2.End);
      // An acute angle is replaced by its supplement, so that GetFoldStep takes its tangent
      // branch: 60 degrees becomes 120, and t / tan(60 degrees) gives 0.577t.
      if (angle < kRightAngle) angle = kPi - angle;
      candidate = GetFoldStep(angle);
    } else {
      auto c = Connectors(s1, s2);
      // Crossing start-start and end-end connectors mean the lines run in opposite directions;
      // turning one makes the four ends a plain quadrilateral.
      if (CEPrimitive::Intersects(&c[0], &c[1])) {
        ReverseLine(s2);
        c = Connectors(s1, s2);
      }
      // x and y are the inner angles at the two ends of the shorter connector. Parallel lines
      // square to it give 90 + 90 degrees, which GetPairStep answers with kNoNesting.
      double x, y;
      if (c[1].GetLength() > c[0].GetLength()) {
        x = AngleAt(s2.Start, s1.Start, s2.End);
        y = AngleAt(s1.Start, s1.End, s2.Start);
      } else {
        x = AngleAt(s2.End, s1.End, s2.Start);
        y = AngleAt(s1.End, s1.Start, s2.End);
      }
      candidate = GetPairStep(x, y);
    }
    if (candidate > k1.first) k1.first = candidate;
  }
  if (k0.first != kNoNesting) {
    // The opening angle is pi minus the bend: two bends of 60 degrees open to 120 each and give
    // 2t, while two of 90 degrees add up to pi and cannot nest this way.
    const double candidate = GetPairStep(kPi - std::fabs(j.Angle), kPi - std::fabs(i.Angle));
    if (candidate > k0.first) k0.first = candidate;
  }
}

bool CBendPackingEfficiencyCalculator::IsPairBlocked(const TBendLine& i,
                                                     const TBendLine& j) const {
  CEStraight s1 = i.Line;
  CEStraight s2 = j.Line;
  s1.UpdateLineEquation();
  s2.UpdateLineEquation();
  auto c = Connectors(s1, s2);
  if (CEPrimitive::Intersects(&c[2], &c[3])) {
    ReverseLine(s2);
    c = Connectors(s1, s2);
  }
  // Reversing both lines swaps C2 and C3, which leaves C3 as the shorter one.
  if (c[2].GetLength() < c[3].GetLength()) {
    ReverseLine(s1);
    ReverseLine(s2);
    c = Connectors(s1, s2);
  }
  // The chain S1, C3, S2 closed by C2 encloses the room the pair nests in. Each side's inner
  // sign is that of the chain's points off it: S2's middle for S1, S1's middle for S2, the
  // middle of C2 for C3.
  const CEStraight& c3 = c[3];
  auto middle = [](const CEStraight& s) {
    return CEPoint{(s.Start.x + s.End.x) / 2, (s.Start.y + s.End.y) / 2};
  };
  // The sides point at the lines as they stand after the reversals, so nothing below may turn or
  // move them.
  const std::array<std::pair<const CEStraight*, CEPoint>, 3> sides = {
      std::make_pair(&s1, middle(s2)), std::make_pair(&c3, middle(c[2])),
      std::make_pair(&s2, middle(s1))};
  std::array<int, 3> inner{};
  for (std::size_t k = 0; k < sides.size(); ++k) {
    const double v = LineValue(*sides[k].first, sides[k].second);
    // A degenerate chain (the lines on one line) has no room between them.
    if (std::fabs(v) <= kAngleTolerance) return false;
    inner[k] = Sign(v);
  }
  // Only S1, C3 and S2 bound the area, so it is open towards C2. A point on a side, or within the
  // tolerance of it, is not inside.
  auto strictlyInside = [&](const CEPoint& p) {
    for (std::size_t k = 0; k < sides.size(); ++k)
      if (LineValue(*sides[k].first, p) * inner[k] <= kAngleTolerance) return false;
    return true;
  };
  for (const TBendLine* other : FCurrentLines) {
    if (other == &i || other == &j) continue;
    if (strictlyInside(other->Line.Start) || strictlyInside(other->Line.End)) return true;
  }
  return false;
}

// At a right angle both branches agree, since tan(45 degrees) is 1. A flat sheet, opening angle
// pi, has a huge tangent and so a step of practically 0; kNoNesting is left for angles near 2 pi.
double CBendPackingEfficiencyCalculator::GetFoldStep(double x) const {
  const double t = GetSheetThickness();
  if (x < kRightAngle) return t;
  const double tangent = std::tan(x / 2);
  if (std::fabs(tangent) > 1e-10) return t / tangent;
  return kNoNesting;
}

double CBendPackingEfficiencyCalculator::GetPairStep(double x, double y) const {
  const double t = GetSheetThickness();
  if (x + y <= kPi + kAngleTolerance) return kNoNesting;
  // A right angle is taken out first because its tangent is unbounded. Openings of 120 and 90
  // degrees give 2t * 1.732 = 3.46t.
  if (std::fabs(y - kPi / 2) <= kAngleTolerance) return std::fabs(2 * t * std::tan(x));
  if (std::fabs(x - kPi / 2) <= kAngleTolerance) return std::fabs(2 * t * std::tan(y));
  // 2t whenever both tangents are non-zero; a zero tangent would make 0 / 0, and a fold that
  // is no fold adds no step.
  const double product = std::tan(x) * std::tan(y);
  if (std::fabs(product) <= 1e-10) return 0.0;
  return std::fabs(-2 * t * product) / std::fabs(product);
}

CBendPackingEfficiencyCalculator::TStep CBendPackingEfficiencyCalculator::GetSingleLineStep(
    const TBendLine& line) const {
  // A bend of 60 degrees opens to 120 and steps 0.577t; a bend of 135 opens to 45 and steps the
  // full t.
  return {GetFoldStep(kPi - std::fabs(line.Angle)), 0};
}
