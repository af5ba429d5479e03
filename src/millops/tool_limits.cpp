// How large a tool the geometry of a view allows: the narrowest place of the region a zone cuts,
// the gaps between the region and its neighbours less the slope of their walls, and whether a
// chosen tool, shaped as it is at depth, clears the islands and the higher walls around it.
//
// Every distance works on both regions converted into the analysis geometry (within a planning
// run, each region once), so the rules never measure what cannot matter: the candidates are visited by the distance of their boxes, nearest first,
// through a spatial index, and measuring stops once a box lies farther than any value that could
// still change the answer (a box never lies farther than its outline). The answers and the
// pending error records are those of a walk over every candidate in list order: the walk is then
// replayed over the measured candidates, and a candidate left out could neither have become the
// limit nor have left the last record.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>

#include "drawing/circular.h"
#include "drawing/drawing_prim.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/kernel/item_index.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/machine_drawing_container.h"
#include "geometry/spatial_index.h"
#include "mill/mill_params.h"
#include "millops/exact_lines_key.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/run_scoped.h"
#include "millops/treatment_zone.h"
#include "millops/view_region_index.h"
#include "drawing/mill_line_params.h"
#include "regions/region_analyzer.h"
#include "regions/region_thickness.h"

namespace {

constexpr double kEps = 1e-9;
constexpr double kHalfPi = 1.5707963267948966;
// A candidate whose distance was not measured.
constexpr double kNotMeasured = -1.0;

// The region analysis answers the single-precision maximum when nothing limits.
double Unlimited(double value) { return value >= static_cast<double>(FLT_MAX) ? DBL_MAX : value; }

// The distances measured in the planning run on this thread, by both regions' lines: a distance
// between regions depends on nothing but their lines (null: no run keeps them).
using TRegionDistances = std::unordered_map<std::string, double>;
thread_local TRegionDistances* runDistances = nullptr;
// And those the last run measured.
TLastRunAnswers<TRegionDistances>& LastRunDistances() {
  static auto* last = new TLastRunAnswers<TRegionDistances>;
  return *last;
}

// The regions the run converted for its distances, by their lines: a region is measured against
// several neighbours, and its conversion, which depends on its lines alone as the distances do,
// is made once (null: no run keeps them).
using TConvertedRegions = std::unordered_map<std::string, std::unique_ptr<CERegion>>;
thread_local TConvertedRegions* runConverted = nullptr;

CERegion* ConvertedInRun(CDrawingPrim* region, std::string key) {
  std::unique_ptr<CERegion>& converted = (*runConverted)[std::move(key)];
  if (converted == nullptr) converted = C2DAnalyzer::ConvertForDistance(region);
  return converted.get();
}

double DistanceBetween(CDrawingPrim* a, CDrawingPrim* b) {
  std::string ofA, ofB;
  TRegionDistances* kept = runDistances;
  if (kept != nullptr && (!AppendExactLines(ofA, a) || !AppendExactLines(ofB, b))) kept = nullptr;
  // The pair's key: both regions' lines, the first's first.
  std::string key = kept != nullptr ? ofA + ofB : std::string();
  return AnswerOnceForRun(kept, LastRunDistances(), std::move(key), [&] {
    if (kept == nullptr || runConverted == nullptr || a == nullptr || b == nullptr) {
      C2DAnalyzer analyzer;
      return std::fabs(static_cast<double>(analyzer.GetMinDistanceBetweenRegions(a, b, nullptr)));
    }
    // As GetMinDistanceBetweenRegions measures, on the run's conversions.
    CERegion* first = ConvertedInRun(a, std::move(ofA));
    CERegion* second = ConvertedInRun(b, std::move(ofB));
    return std::fabs(static_cast<double>(static_cast<float>(CalcMinDistanceBetweenCERegions(first, second, nullptr))));
  });
}

// The smallest corner and contouring diameters measured in the planning run on this thread, by
// what alone they depend on: the side or whether the region is its view's first, and the lines
// (null: no run keeps them); and those the last run measured.
thread_local TRegionDistances* runCorners = nullptr;
TLastRunAnswers<TRegionDistances>& LastRunCorners() {
  static auto* last = new TLastRunAnswers<TRegionDistances>;
  return *last;
}

CVerticalZone* WallZone(CMillOperationParams* ops, std::uint8_t kind) {
  return ops != nullptr ? dynamic_cast<CVerticalZone*>(ops->FindZoneByKind(kind)) : nullptr;
}

// The angular thickness of the region's inner contour zone, 0 without one or below 0.
double InnerSlope(CMillOperationParams* ops) {
  CVerticalZone* inner = WallZone(ops, mzInnerContour);
  return inner != nullptr ? std::max(0.0, inner->GetAngularThickness()) : 0.0;
}

// Room for rounding on a reach that bounds a room asked.
constexpr double kReachMargin = 1e-6;

// The largest half width the tool reaches at any depth: its reach grows with the depth down to
// the cutting length and stays the same below it. Just above the length a rounded profile still
// lies a little short of its limit, hence the room in proportion.
double LargestCutHalfWidth(const ctCutToolParams& tool) {
  const double length = tool.Length;
  double largest = std::max(tool.GetCutHalfWidthAtDepth(nullptr, 0.0), tool.GetCutHalfWidthAtDepth(nullptr, length));
  if (length > 0) largest = std::max(largest, tool.GetCutHalfWidthAtDepth(nullptr, std::nextafter(length, 0.0)));
  return largest + 1e-6 * (std::fabs(length) + std::fabs(largest));
}

// Measures the distances from the region to the eligible candidates, nearest box first, while
// their boxes lie within the limit; measured(i, d) answers the new limit. Entries left out keep
// kNotMeasured. With plain scans on, every eligible candidate is measured in list order.
// The boxes of a list's regions under their positions as ids.
CSpatialIndex IndexRegions(const TRegionList& list) {
  std::vector<TIndexBox> boxes;
  boxes.reserve(list.size());
  for (CDrawingPrim* item : list) boxes.push_back(ItemBox(item));
  return CSpatialIndex(boxes);
}

// index: the list's boxes (IndexRegions), when the caller keeps one for several regions.
template <typename Measured>
std::vector<double> MeasureNear(CDrawingPrim* region, const TRegionList& list, const std::vector<char>& eligible,
                                double limit, Measured measured, const CSpatialIndex* index = nullptr) {
  std::vector<double> d(list.size(), kNotMeasured);
  if (!SpatialIndexingEnabled()) {
    for (std::size_t i = 0; i < list.size(); ++i)
      if (eligible[i] != 0) {
        d[i] = DistanceBetween(region, list[i]);
        measured(static_cast<int>(i), d[i]);
      }
    return d;
  }
  CSpatialIndex own;
  if (index == nullptr) {
    own = IndexRegions(list);
    index = &own;
  }
  index->VisitByDistance(ItemBox(region), [&](int id, double boxDistance) {
    if (boxDistance > limit) return false;
    const auto i = static_cast<std::size_t>(id);
    if (eligible[i] == 0 || d[i] != kNotMeasured) return true;
    d[i] = DistanceBetween(region, list[i]);
    limit = measured(id, d[i]);
    return true;
  });
  return d;
}

}  // namespace

// ---------------------------------------------------------------- region collection

TRegionList CMillOperationAssigner::GetRaisedIslands(CDrawingPrim* region, bool inclusive, double height) {
  return FContainer != nullptr ? CollectRaisedIslands(FContainer, region, inclusive, height, FMillLineTypes)
                               : TRegionList{};
}

TRegionList CMillOperationAssigner::GetRegionsRisingAbove(CDrawingPrim* region, bool inclusive, double height) {
  return FContainer != nullptr ? CollectRegionsRisingAbove(FContainer, region, inclusive, height, FMillLineTypes)
                               : TRegionList{};
}

TRegionList CMillOperationAssigner::GetEnclosingRegionsAbove(CDrawingPrim* region, bool inclusive, double height) {
  return FContainer != nullptr ? CollectEnclosingRegionsAbove(FContainer, region, inclusive, height, FMillLineTypes)
                               : TRegionList{};
}

// ---------------------------------------------------------------- helpers of the rules

namespace {

// What a rule asks of the view's region maps, under one query batch: the maps are compared with
// the geometry once for the whole rule instead of once per question.
struct TRuleContext {
  TRuleContext(CMachineDrawingContainer* view, const std::vector<std::uint8_t>& types)
      : View(view), Types(types),
        Batch(view != nullptr ? std::make_unique<CMachineDrawingContainer::TQueryBatch>(*view) : nullptr) {}
  CMachineDrawingContainer* View;
  const std::vector<std::uint8_t>& Types;
  std::unique_ptr<CMachineDrawingContainer::TQueryBatch> Batch;
  std::unordered_map<CDrawingPrim*, CDrawingPrim*> Enclosing;

  CDrawingPrim* EnclosingOf(CDrawingPrim* region) {
    if (View == nullptr || region == nullptr) return nullptr;
    auto it = Enclosing.find(region);
    if (it != Enclosing.end()) return it->second;
    CDrawingPrim* outer = View->FindEnclosingRegionOfMachines(region, Types);
    Enclosing.emplace(region, outer);
    return outer;
  }
  // One of the two is the direct enclosing mill region of the other.
  bool NestedPair(CDrawingPrim* a, CDrawingPrim* b) { return EnclosingOf(a) == b || EnclosingOf(b) == a; }
};

}  // namespace

// ---------------------------------------------------------------- the distance rules

double CMillOperationAssigner::GetRegionToolLimit(const TRegionList& regions, CDrawingPrim* region,
                                                  double* thicknessOut, TDGListT<double>* distances,
                                                  double threshold, bool useSideAngles, bool useThickness) {
  double result = DBL_MAX;
  if (region == nullptr) return result;
  TRuleContext rules(FContainer, FMillLineTypes);
  CMillOperationParams* own = OperationsOf(region);
  const auto record = [&](std::uint8_t kind, CDrawingPrim* second, double actual, double required, bool slope) {
    FOperationError.Region = region;
    FOperationError.SecondRegion = second;
    FOperationError.ActualValue = actual;
    FOperationError.RequiredValue = required;
    FOperationError.SideAngleInvolved = slope ? 1 : 0;
    FOperationError.Kind = kind;
  };

  // The region's own wall slope, when it stands up with only an outer wall.
  double v = 0.0;
  if (useSideAngles && own != nullptr && own->FindZoneByKind(mzInnerContour) == nullptr)
    if (CVerticalZone* outer = WallZone(own, mzOuterContour)) v = std::fabs(outer->GetAngularThickness());

  if (useThickness) {
    double t = Unlimited(RegionThickness(region));
    if (thicknessOut != nullptr) *thicknessOut = t;
    if (useSideAngles) {
      if (2 * v - kEps > t) {
        record(2, nullptr, t - 2 * v, 2 * v, true);
        return 0.0;
      }
      if (t != DBL_MAX) t -= 2 * v;
    }
    AddUniqueValue(distances, t);
    if (result - kEps > t) {
      result = t * 0.99;
      if (threshold - kEps > t) record(2, nullptr, t, DBL_MAX, v > 0);
    }
  }

  // Which candidates count, and their slopes.
  const std::size_t n = regions.size();
  std::vector<char> eligible(n, 0);
  std::vector<double> slope(n, 0.0);
  double largestSlope = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    CDrawingPrim* r = regions[i];
    if (r == nullptr) continue;
    CDrawingPrim* outer = rules.EnclosingOf(r);
    if (outer != nullptr && outer == FPartOuterRegion) continue;
    CMillOperationParams* theirs = OperationsOf(r);
    if (own != nullptr && theirs != nullptr && rules.NestedPair(region, r) &&
        ((own->IsRecessedRegion() && theirs->IsRecessedRegion()) || (own->IsRaisedRegion() && theirs->IsRaisedRegion())))
      continue;
    eligible[i] = 1;
    slope[i] = useSideAngles ? v + InnerSlope(theirs) : 0.0;
    largestSlope = std::max(largestSlope, slope[i]);
  }

  // A list of every distance needs them all; otherwise only those that may lower the result
  // or fall short of a slope.
  double reached = result;
  const double everything = DBL_MAX;
  const std::vector<double> d =
      MeasureNear(region, regions, eligible, distances != nullptr ? everything : reached + largestSlope + kEps,
                  [&](int i, double measured) {
                    if (distances != nullptr) return everything;
                    const double left = measured - slope[static_cast<std::size_t>(i)];
                    if (left > 0 && left < reached) reached = left;
                    return reached + largestSlope + kEps;
                  });

  for (std::size_t i = 0; i < n; ++i) {
    if (eligible[i] == 0 || d[i] == kNotMeasured) continue;
    double dist = d[i];
    if (dist == 0.0) continue;
    const double f = slope[i];
    if (useSideAngles) {
      if (f - kEps > dist) {
        record(4, regions[i], dist - f, f, true);
        return 0.0;
      }
      dist -= f;
    }
    AddUniqueValue(distances, dist);
    if (result - kEps > dist) {
      result = dist;
      if (threshold - kEps > dist) record(4, regions[i], dist, DBL_MAX, f > 0);
    }
  }
  return result;
}

namespace {

// The wall allowances of a pair for the neighbour rule: the first's inner wall slope against the
// second's outer wall, or the second's inner wall slope against the first's outer wall.
double PairSlope(CMillOperationParams* a, CMillOperationParams* b) {
  double u = 0.0, w = 0.0;
  if (a != nullptr && b != nullptr) {
    if (a->FindZoneByKind(mzInnerContour) != nullptr && b->FindZoneByKind(mzOuterContour) != nullptr)
      u = InnerSlope(a);
    else if (a->FindZoneByKind(mzOuterContour) != nullptr && b->FindZoneByKind(mzInnerContour) != nullptr)
      w = InnerSlope(b);
  }
  return u + w;
}

}  // namespace

double CMillOperationAssigner::GetNeighbourToolLimit(CDrawingPrim* region, const TRegionList& regions) {
  double result = DBL_MAX;
  if (region == nullptr) return result;
  TRuleContext rules(FContainer, FMillLineTypes);
  CMillOperationParams* own = OperationsOf(region);
  const std::size_t n = regions.size();
  std::vector<char> eligible(n, 0);
  std::vector<double> allowance(n, 0.0);
  double largest = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    CDrawingPrim* r = regions[i];
    if (r == nullptr) continue;
    CMillOperationParams* theirs = OperationsOf(r);
    if (own != nullptr && theirs != nullptr && rules.NestedPair(region, r) &&
        (own->IsRecessedRegion() == theirs->IsRecessedRegion() || own->IsRaisedRegion() == theirs->IsRaisedRegion()))
      continue;
    eligible[i] = 1;
    allowance[i] = PairSlope(own, theirs);
    largest = std::max(largest, allowance[i]);
  }
  double reached = result;
  const std::vector<double> d = MeasureNear(region, regions, eligible, DBL_MAX, [&](int, double measured) {
    reached = std::min(reached, measured);
    return std::max(reached, largest) + kEps;
  });
  for (std::size_t i = 0; i < n; ++i) {
    if (eligible[i] == 0 || d[i] == kNotMeasured) continue;
    const double p = allowance[i];
    if (p > 0 && d[i] < p - kEps) {
      FOperationError = {region, regions[i], 1, d[i], p, 4};
      return 0.0;
    }
    if (result - kEps > d[i]) {
      result = d[i];
      FOperationError = {region, regions[i], static_cast<std::uint8_t>(p > 0 ? 1 : 0), d[i], DBL_MAX, 4};
    }
  }
  return result;
}

// ---------------------------------------------------------------- the rules over the rising regions

// The view's regions whose inner wall can slope outward (a side angle above a right angle, as the
// wall's zone reads it from the line's mill parameters), for the index they were read from: a
// run changes no line's parameters, and a new index (the view changed) reads them again.
struct CMillOperationAssigner::TSlopingWalls {
  std::shared_ptr<const CViewRegionIndex> Index;
  TRegionList Regions;
};

double CMillOperationAssigner::LargestInnerSlopeOfView() {
  std::shared_ptr<const CViewRegionIndex> index =
      FContainer != nullptr ? CViewRegionIndex::Of(*FContainer, FMillLineTypes) : nullptr;
  if (index == nullptr) return DBL_MAX;
  if (FSlopingWalls == nullptr || FSlopingWalls->Index != index) {
    auto walls = std::make_shared<TSlopingWalls>();
    walls->Index = index;
    for (CDrawingPrim* r : index->Regions()) {
      CMillOperationParams* ops = OperationsOf(r);
      IMillLineParams* mill = ops != nullptr ? MillParamsOf(ops->OwnerParams) : nullptr;
      if (mill != nullptr && mill->NearEdge().SideWallAngle > kHalfPi) walls->Regions.push_back(r);
    }
    FSlopingWalls = std::move(walls);
  }
  double largest = 0.0;
  for (CDrawingPrim* r : FSlopingWalls->Regions) largest = std::max(largest, InnerSlope(OperationsOf(r)));
  return largest;
}

namespace {
// A rising region measured, at its place in the rising list.
struct TMeasuredRising {
  int Place = 0;
  CDrawingPrim* Region = nullptr;
  double Distance = 0.0;
  double Slope = 0.0;
};
void SortByPlace(std::vector<TMeasuredRising>& measured) {
  std::sort(measured.begin(), measured.end(),
            [](const TMeasuredRising& a, const TMeasuredRising& b) { return a.Place < b.Place; });
}
}  // namespace

// As GetRegionToolLimit over the list: the candidates are met nearest box first and measured while
// their boxes lie within the limit, which takes the largest slope of the view in place of the
// list's (a larger limit only measures more), and the walk is replayed in the list's order.
double CMillOperationAssigner::GetRisingRegionToolLimit(CDrawingPrim* region, bool inclusive, double height,
                                                        double threshold) {
  double result = DBL_MAX;
  if (region == nullptr) return result;
  TRuleContext rules(FContainer, FMillLineTypes);
  CMillOperationParams* own = OperationsOf(region);
  double v = 0.0;
  if (own != nullptr && own->FindZoneByKind(mzInnerContour) == nullptr)
    if (CVerticalZone* outer = WallZone(own, mzOuterContour)) v = std::fabs(outer->GetAngularThickness());
  const double largestSlope = v + LargestInnerSlopeOfView();

  std::vector<TMeasuredRising> measured;
  double reached = result;
  double limit = reached + largestSlope + kEps;
  const bool visited = largestSlope < DBL_MAX &&
      VisitRegionsRisingAboveNearest(FContainer, region, inclusive, height, FMillLineTypes,
                                     [&](CDrawingPrim* r, int place, double boxDistance) {
                                       if (boxDistance > limit) return false;
                                       CDrawingPrim* outer = rules.EnclosingOf(r);
                                       if (outer != nullptr && outer == FPartOuterRegion) return true;
                                       CMillOperationParams* theirs = OperationsOf(r);
                                       if (own != nullptr && theirs != nullptr && rules.NestedPair(region, r) &&
                                           ((own->IsRecessedRegion() && theirs->IsRecessedRegion()) ||
                                            (own->IsRaisedRegion() && theirs->IsRaisedRegion())))
                                         return true;
                                       const double slope = v + InnerSlope(theirs);
                                       const double d = DistanceBetween(region, r);
                                       measured.push_back({place, r, d, slope});
                                       const double left = d - slope;
                                       if (left > 0 && left < reached) reached = left;
                                       limit = reached + largestSlope + kEps;
                                       return true;
                                     });
  if (!visited)
    return GetRegionToolLimit(GetRegionsRisingAbove(region, inclusive, height), region, nullptr, nullptr, threshold,
                              true, false);

  const auto record = [&](CDrawingPrim* second, double actual, double required, bool slope) {
    FOperationError.Region = region;
    FOperationError.SecondRegion = second;
    FOperationError.ActualValue = actual;
    FOperationError.RequiredValue = required;
    FOperationError.SideAngleInvolved = slope ? 1 : 0;
    FOperationError.Kind = 4;
  };
  SortByPlace(measured);
  for (const TMeasuredRising& m : measured) {
    double dist = m.Distance;
    if (dist == 0.0) continue;
    const double f = m.Slope;
    if (f - kEps > dist) {
      record(m.Region, dist - f, f, true);
      return 0.0;
    }
    dist -= f;
    if (result - kEps > dist) {
      result = dist;
      if (threshold - kEps > dist) record(m.Region, dist, DBL_MAX, f > 0);
    }
  }
  return result;
}

// As GetNeighbourToolLimit over the list, the same way.
double CMillOperationAssigner::GetRisingNeighbourToolLimit(CDrawingPrim* region, bool inclusive, double height) {
  double result = DBL_MAX;
  if (region == nullptr) return result;
  TRuleContext rules(FContainer, FMillLineTypes);
  CMillOperationParams* own = OperationsOf(region);
  // A pair's allowance is the inner slope of one of the two.
  const double largest = std::max(InnerSlope(own), LargestInnerSlopeOfView());

  std::vector<TMeasuredRising> measured;
  double reached = result;
  double limit = DBL_MAX;
  const bool visited = largest < DBL_MAX &&
      VisitRegionsRisingAboveNearest(FContainer, region, inclusive, height, FMillLineTypes,
                                     [&](CDrawingPrim* r, int place, double boxDistance) {
                                       if (boxDistance > limit) return false;
                                       CMillOperationParams* theirs = OperationsOf(r);
                                       if (own != nullptr && theirs != nullptr && rules.NestedPair(region, r) &&
                                           (own->IsRecessedRegion() == theirs->IsRecessedRegion() ||
                                            own->IsRaisedRegion() == theirs->IsRaisedRegion()))
                                         return true;
                                       const double d = DistanceBetween(region, r);
                                       measured.push_back({place, r, d, PairSlope(own, theirs)});
                                       reached = std::min(reached, d);
                                       limit = std::max(reached, largest) + kEps;
                                       return true;
                                     });
  if (!visited) return GetNeighbourToolLimit(region, GetRegionsRisingAbove(region, inclusive, height));

  SortByPlace(measured);
  for (const TMeasuredRising& m : measured) {
    const double p = m.Slope;
    if (p > 0 && m.Distance < p - kEps) {
      FOperationError = {region, m.Region, 1, m.Distance, p, 4};
      return 0.0;
    }
    if (result - kEps > m.Distance) {
      result = m.Distance;
      FOperationError = {region, m.Region, static_cast<std::uint8_t>(p > 0 ? 1 : 0), m.Distance, DBL_MAX, 4};
    }
  }
  return result;
}

double CMillOperationAssigner::GetGroupToolLimit(const TRegionList& regions, CDrawingPrim* region,
                                                 CDrawingPrim* boundingRegion) {
  double result = DBL_MAX;
  TRuleContext rules(FContainer, FMillLineTypes);
  const std::size_t n = regions.size();
  std::vector<CMillOperationParams*> ops(n, nullptr);
  double steepestInner = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    ops[i] = OperationsOf(regions[i]);
    steepestInner = std::max(steepestInner, InnerSlope(ops[i]));
  }
  // Each pair is measured once, from the one earlier in the list: a distance taken the other way
  // may differ in its last digits, and which way is taken must not hang on where the regions lie
  // in memory.
  std::unordered_map<std::size_t, double> measuredPairs;
  const auto distance = [&](std::size_t a, std::size_t b) {
    const std::size_t first = std::min(a, b), second = std::max(a, b);
    double& d = measuredPairs.try_emplace(first * n + second, kNotMeasured).first->second;
    if (d == kNotMeasured) d = DistanceBetween(regions[first], regions[second]);
    return d;
  };
  // One index of the list serves every region of it.
  const bool indexed = SpatialIndexingEnabled();
  const CSpatialIndex index = indexed ? IndexRegions(regions) : CSpatialIndex();
  for (std::size_t s = 0; s < n; ++s) {
    CDrawingPrim* S = regions[s];
    if (S == nullptr) continue;
    CMillOperationParams* own = ops[s];
    // No pair of S asks more room than its own inner slope and the steepest inner slope.
    const double largest = InnerSlope(own) + steepestInner;
    double reached = result;
    std::vector<std::pair<std::size_t, double>> near;
    const auto consider = [&](std::size_t k) {
      CDrawingPrim* K = regions[k];
      if (k == s || K == nullptr || K == S) return;
      CMillOperationParams* theirs = ops[k];
      if (own != nullptr && theirs != nullptr && rules.NestedPair(S, K) &&
          (own->IsRecessedRegion() == theirs->IsRecessedRegion() || own->IsRaisedRegion() == theirs->IsRaisedRegion()))
        return;
      const double d = distance(s, k);
      near.emplace_back(k, d);
      reached = std::min(reached, d);
    };
    if (!indexed) {
      for (std::size_t k = 0; k < n; ++k) consider(k);
    } else {
      index.VisitByDistance(ItemBox(S), [&](int id, double boxDistance) {
        if (boxDistance > std::max(reached, largest) + kEps) return false;
        consider(static_cast<std::size_t>(id));
        return true;
      });
      std::sort(near.begin(), near.end());
    }
    for (const auto& [k, d] : near) {
      const double p = PairSlope(own, ops[k]);
      if (p > 0 && d < p - kEps) {
        FOperationError = {S, regions[k], 1, d, p, 4};
        return 0.0;
      }
      if (result - kEps > d) {
        result = d;
        FOperationError = {S, regions[k], static_cast<std::uint8_t>(p > 0 ? 1 : 0), d, DBL_MAX, 4};
      }
    }
  }
  if (boundingRegion != nullptr) {
    // Taken as the number it is, also when nothing limits the width.
    const double t = RegionThickness(boundingRegion);
    if (2 * result + kEps < t) result = (result + t) / 2;
  }
  if (region != nullptr) {
    const TOperationErrorInfo remembered = FOperationError;
    const double own = GetRegionToolLimit(regions, region, nullptr, nullptr, DBL_MAX, true, true);
    if (result - kEps > own)
      result = own;
    else
      FOperationError = remembered;
  }
  return result;
}

// ---------------------------------------------------------------- the clearance check

double CMillOperationAssigner::GetUndercutOffset(CDrawingPrim* region) {
  if (region == nullptr || region->GetLineMachineTool() != 0) return 0.0;
  auto* params = dynamic_cast<CMillParams*>(region->GetMachineParams());
  if (params == nullptr) return 0.0;
  const double angle = params->FNearSide.SideWallAngle;
  if (!(angle > kHalfPi)) return 0.0;
  CMillOperationParams* ops = OperationsOf(region);
  CBaseTreatmentZone* principal = ops != nullptr ? ops->GetPrincipalZone() : nullptr;
  if (principal == nullptr) return 0.0;
  return std::fabs(principal->GetHeight() * std::tan(angle - kHalfPi));
}

double CMillOperationAssigner::GetOutlineOffset(CDrawingPrim*) const { return 0.0; }

bool CMillOperationAssigner::CircleFitsInRegion(CDrawingPrim* region, double x, double y, double radius) {
  if (FContainer == nullptr || region == nullptr) return false;
  // The probe is made outside the view's lists: the view, its undo history and its idents stay
  // as they were, and nothing else ever refers to it; its coming and going leaves the view's
  // region maps as they are.
  const CMachineDrawingContainer::TScratchLines scratch(*FContainer);
  std::unique_ptr<CCircle> circle(FContainer->AddCircleForMachine(mttKeepDefault, false, x, y, radius));
  if (circle == nullptr) return false;
  const bool inside = IsRegionInsideRegion(circle.get(), region);
  // Never in the view's list: its going needs no search of the list, which would cost a walk
  // over every line of the view for each probe.
  struct TUnlisted {
    CMachineDrawingContainer& View;
    bool Saved = View.DetachingInBulk;
    ~TUnlisted() { View.DetachingInBulk = Saved; }
  } unlisted{*FContainer};
  FContainer->DetachingInBulk = true;
  circle.reset();
  return inside;
}

bool CMillOperationAssigner::CheckToolClearance(CDrawingPrim* region, const ctCutToolParams& tool, double radialOffset,
                                                double& maxDiameter, double bottomZ) {
  const double entry = maxDiameter;
  const auto settle = [&] {
    // No conflict, or one that did not lower the limit: the next search asks a fifth less.
    if (!(maxDiameter < entry - kEps)) maxDiameter = 0.8 * entry;
  };
  CMillOperationParams* own = OperationsOf(region);
  if (region == nullptr || own == nullptr || FContainer == nullptr) {
    settle();
    return true;
  }
  // A copy from the opposite view is a recess or a boss as its far side is.
  CMillOperationParams* asked = own;
  if (region->CopySourceIdent != -1)
    if (auto* params = dynamic_cast<CMillParams*>(region->GetMachineParams()))
      if (auto* far = dynamic_cast<CMillOperationParams*>(params->GetFarSideOperationParams())) asked = far;
  const double D = tool.Diameter;
  double inner = 0.0, outer = 0.0;
  if (asked->IsRecessedRegion())
    inner = D;
  else if (asked->IsRaisedRegion())
    outer = D;
  TRuleContext rules(FContainer, FMillLineTypes);

  struct TConflict {
    CDrawingPrim* With = nullptr;
    double Distance = 0.0;
    double Need = 0.0;
  };
  // The first candidate of the list (in list order) that the tool cannot clear; need(i) is the
  // room candidate i asks, skip(i, d) passes over a measured one.
  const auto firstConflict = [&](const TRegionList& list, const std::vector<char>& eligible,
                                 const std::vector<double>& need, const auto& skip) -> TConflict {
    double largest = -DBL_MAX;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (eligible[i] != 0) largest = std::max(largest, need[i]);
    if (largest == -DBL_MAX) return {};
    const double limit = largest + kEps;
    const std::vector<double> d = MeasureNear(region, list, eligible, limit, [&](int, double) { return limit; });
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (eligible[i] == 0 || d[i] == kNotMeasured || skip(i, d[i])) continue;
      if (d[i] - kEps <= need[i]) return {list[i], d[i], need[i]};
    }
    return {};
  };

  // The islands standing inside the region above the bottom.
  TConflict conflict;
  {
    const TRegionList islands = CollectRaisedIslands(FContainer, region, false, bottomZ, FMillLineTypes);
    std::vector<char> eligible(islands.size(), 0);
    std::vector<double> need(islands.size(), 0.0);
    for (std::size_t i = 0; i < islands.size(); ++i) {
      CDrawingPrim* island = islands[i];
      CDrawingPrim* base = rules.EnclosingOf(island);
      if (base != nullptr && !(base->GetLineHeight() < island->GetLineHeight() - kEps)) continue;
      const double top = island->GetLineHeight();
      need[i] = radialOffset + inner + tool.GetCutHalfWidthAtDepth(nullptr, std::fabs(top - bottomZ)) -
                GetUndercutOffset(island);
      eligible[i] = 1;
    }
    conflict = firstConflict(islands, eligible, need, [&](std::size_t i, double d) {
      // An island that shares a stretch of wall with the region is part of it.
      return d <= kEps && IsRegionPartlyInContact(region, islands[i]);
    });
  }
  // The regions rising above the region's own level.
  if (conflict.With == nullptr) {
    // No region farther than the largest room asked can conflict: only those near are asked.
    const double reach = outer + LargestCutHalfWidth(tool) - radialOffset + kReachMargin;
    const TRegionList rising = CollectRegionsRisingAboveNear(FContainer, region, false, -1, FMillLineTypes, reach);
    std::vector<char> eligible(rising.size(), 0);
    std::vector<double> need(rising.size(), 0.0);
    for (std::size_t i = 0; i < rising.size(); ++i) {
      CDrawingPrim* g = rising[i];
      CDrawingPrim* base = rules.EnclosingOf(g);
      if (base == nullptr) continue;
      double top = g->GetLineHeight();
      if (!(top > base->GetLineHeight() + kEps)) top = base->GetLineHeight();
      need[i] = outer + tool.GetCutHalfWidthAtDepth(nullptr, std::fabs(top - bottomZ)) - radialOffset -
                GetUndercutOffset(g);
      eligible[i] = 1;
    }
    conflict = firstConflict(rising, eligible, need, [](std::size_t, double d) { return d <= kEps; });
  }

  if (conflict.With == nullptr) {
    settle();
    return true;
  }
  const double candidate = D - (conflict.Need - conflict.Distance) * 1.01;
  if (std::fabs(candidate - entry) >= 0.1 * entry) {
    maxDiameter = candidate;
  } else if (entry >= static_cast<double>(FLT_MAX) / 10) {
    // The unlimited diameter stays unlimited: ten times it has no single-precision value.
    maxDiameter = DBL_MAX;
  } else {
    maxDiameter = static_cast<double>(static_cast<float>(10 * entry));
  }
  if (conflict.Distance <= 0 || maxDiameter < 0) maxDiameter = 0.0;
  FOperationError = {region, conflict.With, 0, conflict.Distance, conflict.Need * 1.01, 4};
  settle();
  return false;
}

std::shared_ptr<void> CMillOperationAssigner::KeepRegionDistances() {
  struct TKept {
    std::shared_ptr<void> Distances, Corners, Converted;
  };
  return std::make_shared<TKept>(TKept{KeepForRunAndNext(runDistances, LastRunDistances()),
                                       KeepForRunAndNext(runCorners, LastRunCorners()), KeepForRun(runConverted)});
}

double CMillOperationAssigner::MinContouringDiameterOf(CDrawingPrim* region) {
  const auto measure = [region] {
    C2DAnalyzer analyzer;
    return static_cast<double>(analyzer.GetMinContouringDiameter(region, true));
  };
  TRegionDistances* kept = runCorners;
  if (kept == nullptr || region == nullptr) return measure();
  // The analysis takes the view's first region of the machine for the part's outside.
  auto* view = dynamic_cast<CMachineDrawingContainer*>(region->GetParent());
  const bool first = view != nullptr && view->FindFirstRegion(region->GetLineMachineTool()) == region;
  std::string key = first ? "contouring outside" : "contouring";
  if (!AppendExactLines(key, region)) return measure();
  return AnswerOnceForRun(kept, LastRunCorners(), std::move(key), measure);
}

double CMillOperationAssigner::SmallestCornerOf(CDrawingPrim* outline, int side) {
  std::string key;
  TRegionDistances* kept = runCorners;
  AppendExactValue(key, side);
  if (kept != nullptr && !AppendExactLines(key, outline)) kept = nullptr;
  return AnswerOnceForRun(kept, LastRunCorners(), std::move(key),
                          [outline, side] { return SmallestCornerDiameter(outline, side); });
}
