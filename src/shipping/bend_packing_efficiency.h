// How far copies of a bent sheet part stack into one another: from the flat design's bend
// lines, the nesting step of each further copy along the part's X or Y extent, and from it the
// nesting efficiency 1 - step / extent (0 to 1). Lengths millimetres, angles radians.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "regions/ce_primitives.h"
#include "regions/ce_region.h"

// One bend line: its line and its signed bend angle (the sign is the bend direction).
struct TBendLine {
  CEStraight Line;
  double Angle = 0.0;
};

using TBendLinesGroup = std::vector<TBendLine*>;

// One separate part of a design: its bend lines and its outline (null: none known, so that no
// pair of bends is dropped for leaving it).
struct TBendLinesOf1Part {
  std::vector<std::unique_ptr<TBendLine>> Lines;
  std::unique_ptr<CERegion> Region;
};

// What the calculator reads of the part being priced. The forming machines implement it over
// the part's design and bender (the bend lines with their signed angles, each outer region
// with the bend lines inside it); tests install plain ones. Until a bender is installed the
// pricing code makes no calculator and bent parts pack flat.
class IBendPackingPart {
public:
  virtual ~IBendPackingPart();
  // Every separate part of the design with the bend lines that lie inside it, in region order.
  virtual void CollectBendLines(std::vector<TBendLinesOf1Part>& parts) const = 0;
  // The sheet thickness of the part's main fabrication machine.
  virtual double GetSheetThickness() const = 0;
  // The X and Y extents of the bounding box of the part's 3D model.
  virtual double GetExtentX() const = 0;
  virtual double GetExtentY() const = 0;
};

class CDrawingPrim;
class CMachineDrawingContainer;

// The separate parts of a view for IBendPackingPart::CollectBendLines: every outer region of
// the view, converted with its own machine-tool type, with the bend lines that are one plain
// straight lying inside it and their signed angles (from the bender's settings of the line).
void CollectViewBendLines(CMachineDrawingContainer& view,
                          const std::vector<CDrawingPrim*>& bendLines,
                          const std::function<double(CDrawingPrim*)>& bendAngle,
                          std::vector<TBendLinesOf1Part>& parts);

// Marks a way of nesting that is not possible (the largest single-precision value).
inline constexpr double kNoNesting = 3.4028234663852886e38;

class CBendPackingEfficiencyCalculator {
public:
  // The step and the extent it is measured against: 0 the Y extent, 1 the X extent.
  using TStep = std::pair<double, std::uint8_t>;

  explicit CBendPackingEfficiencyCalculator(const IBendPackingPart& part);
  ~CBendPackingEfficiencyCalculator();
  CBendPackingEfficiencyCalculator(const CBendPackingEfficiencyCalculator&) = delete;
  CBendPackingEfficiencyCalculator& operator=(const CBendPackingEfficiencyCalculator&) = delete;

  // The smallest efficiency over the design's parts; 1 when no part has a bend line.
  double Calculate();
  void Clear();

  const std::vector<TBendLinesOf1Part>& GetParts() const { return FParts; }

  // The step of one fold of the opening angle x: t below pi/2, else t / tan(x/2).
  double GetFoldStep(double x) const;
  // The step of two folds of opening angles x and y; kNoNesting when they add up to pi or
  // less. 0 when a tangent is zero (a flat "fold" adds no step).
  double GetPairStep(double x, double y) const;
  TStep GetSingleLineStep(const TBendLine& line) const;
  // Whether another bend of the current part keeps the two lines from nesting as a pair: one
  // of its ends lies strictly inside the chain S1, C3, S2 (the two lines and the shorter of
  // the connectors that do not cross), by the signs of the three lines' equations at the point
  // against those of the opposite side of the chain, with 0.0001 of tolerance.
  bool IsPairBlocked(const TBendLine& i, const TBendLine& j) const;
  // Makes the part the one evaluated by the queries above.
  void SetCurrentPart(TBendLinesOf1Part* part);
  double GetPartEfficiency();
  TStep GetGroupStep(const TBendLinesGroup& group) const;

private:
  void GroupBendLines();
  bool CanJoinGroup(const TBendLine& line, const TBendLinesGroup& group) const;
  bool IsLineBetween(const TBendLine& a, const TBendLine& b) const;
  bool CrossesAnyConnector(const CEStraight& line, const CEStraight& a, const CEStraight& b) const;
  bool ConnectorsLeaveRegion(const TBendLine& a, const TBendLine& b) const;
  void AccumulatePairSteps(const TBendLine& i, const TBendLine& j, TStep& k1, TStep& k0) const;
  static bool LinesMeetOnSegment(const CEStraight& s1, const CEStraight& s2, CEPoint& point);
  double GetSheetThickness() const { return FPart.GetSheetThickness(); }

  const IBendPackingPart& FPart;
  std::vector<TBendLinesOf1Part> FParts;
  // The part being evaluated: its lines (pointing into FParts), its groups and its outline.
  TBendLinesGroup FCurrentLines;
  std::vector<TBendLinesGroup> FGroups;
  CERegion* FCurrentRegion = nullptr;
};
