// The analyzer's questions about a machine's regions: whether a circle fits in the material,
// the sharp corners, distances between regions and from a segment, and the extreme horizontal
// edges.
#include "regions/region_analyzer.h"

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "drawing/drawing_prim.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/machine_drawing_container.h"
#include "geometry/distances.h"
#include "geometry/polygon.h"
#include "regions/ce_crossings.h"
#include "regions/primitive_grid.h"
#include "regions/region_thickness.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kEdgeTolerance = 1e-9;

// A region's box, for the quick test that two regions are apart.
TGridBox RegionBox(const CERegion* region) {
  TGridBox box;
  region->GetBounds(box.MinX, box.MinY, box.MaxX, box.MaxY);
  return box;
}

// Boxes farther apart than any crossing or containment test can bridge.
bool BoxesApart(const TGridBox& a, const TGridBox& b) {
  constexpr double margin = 0.001;
  return a.MaxX + margin < b.MinX || b.MaxX + margin < a.MinX || a.MaxY + margin < b.MinY || b.MaxY + margin < a.MinY;
}

}  // namespace

// The regions of one machine for a circle test, each converted (exact, splines as chords) and
// grown by half the diameter at most once, when first needed, however many pieces and pairs
// ask for them; and per piece, what each grown region is to the piece.
struct C2DAnalyzer::TGrownRegions {
  TGrownRegions(CMachineDrawingContainer* container, std::uint8_t machineType, double diameter)
      : Container(container), MachineType(machineType), Growth(std::fabs(diameter) * 0.5) {
    const int n = container != nullptr ? container->GetRegionCount(machineType) : 0;
    First = container != nullptr ? container->FindFirstRegion(machineType) : nullptr;
    Converted.resize(static_cast<std::size_t>(n));
    Grown.resize(static_cast<std::size_t>(n));
    Boxes.resize(static_cast<std::size_t>(n));
  }

  int Count() const { return static_cast<int>(Converted.size()); }

  CERegion* Region(int i) {
    std::unique_ptr<CERegion>& region = Converted[static_cast<std::size_t>(i)];
    if (!region) region = Convert(Container->GetRegion(MachineType, i), First, kExactMode, false);
    return region.get();
  }

  // The region grown; for the outer region the piece under test stands in.
  CERegion* GrownOrPiece(int i) {
    CERegion* region = Region(i);
    if (region->IsOuter) return Piece;
    std::unique_ptr<CERegion>& grown = Grown[static_cast<std::size_t>(i)];
    if (!grown) {
      grown = region->Offset(Growth);
      Boxes[static_cast<std::size_t>(i)] = RegionBox(grown.get());
    }
    return grown.get();
  }
  const TGridBox& GrownBox(int i) {
    return Region(i)->IsOuter ? PieceBox : (GrownOrPiece(i), Boxes[static_cast<std::size_t>(i)]);
  }

  // A new piece to test: what the grown regions are to it is found afresh.
  void SetPiece(CERegion* piece) {
    Piece = piece;
    PieceBox = RegionBox(piece);
    Covers.assign(Converted.size(), kUnknown);
    Meets.assign(Converted.size(), kUnknown);
  }
  // Whether grown region i covers the whole piece.
  bool CoversPiece(int i) {
    char& known = Covers[static_cast<std::size_t>(i)];
    if (known == kUnknown) {
      CERegion* grown = GrownOrPiece(i);
      known = grown != Piece && !BoxesApart(GrownBox(i), PieceBox) && grown->ContainsRegion(Piece) ? kYes : kNo;
    }
    return known == kYes;
  }
  // Whether grown region i lies inside the piece or crosses its outline.
  bool MeetsPiece(int i) {
    char& known = Meets[static_cast<std::size_t>(i)];
    if (known == kUnknown) {
      CERegion* grown = GrownOrPiece(i);
      known = !BoxesApart(GrownBox(i), PieceBox) && (Piece->ContainsRegion(grown) || CERegion::IntersectRegion(grown, Piece))
                  ? kYes
                  : kNo;
    }
    return known == kYes;
  }

  static constexpr char kUnknown = 0, kYes = 1, kNo = 2;
  CMachineDrawingContainer* Container;
  std::uint8_t MachineType;
  double Growth;
  CDrawingPrim* First = nullptr;
  std::vector<std::unique_ptr<CERegion>> Converted;
  std::vector<std::unique_ptr<CERegion>> Grown;
  std::vector<TGridBox> Boxes;
  CERegion* Piece = nullptr;
  TGridBox PieceBox;
  std::vector<char> Covers;
  std::vector<char> Meets;
};

bool C2DAnalyzer::NoCircleFitsInRegion(double diameter, CMachineDrawingContainer* container,
                                       std::uint8_t machineType) {
  if (container == nullptr) return false;
  CDrawingPrim* first = container->FindFirstRegion(machineType);
  const int n = container->GetRegionCount(machineType);
  if (first == nullptr) return false;

  const std::unique_ptr<CERegion> outer = Convert(first, first, kExactMode, true);
  // An offset whose crossings cannot be resolved leaves the region to be judged by its width
  // and its area below, as one whose shrunk outline is no region.
  std::unique_ptr<CERegion> shrunk;
  try {
    shrunk = outer->Offset(-std::fabs(diameter) * 0.5);
  } catch (const ERegionOffsetError&) {
    shrunk.reset();
  }
  if (shrunk && (n != 1 || shrunk->IsValid())) {
    try {
      TGrownRegions regions(container, machineType, diameter);
      bool result = true;
      for (CERegion* piece = shrunk.get(); piece != nullptr && result; piece = piece->Next.get())
        if (piece->IsValid()) result = TestOffsetPiece(diameter, piece, regions);
      return result;
    } catch (const ERegionOffsetError&) {
      // A hole that cannot be grown: the outer region is judged alone below.
    }
  }

  // A single region whose shrunk outline is no region: judged by its width and its area.
  T2DCoordDef place{};
  bool measured = false;
  double width = CalcRegionThickness(first, &place, &measured);
  float cornerPlace[2] = {0.0f, 0.0f};
  const double corner = SmallestCornerDiameter(first, 1, cornerPlace);
  if (corner != DBL_MAX && corner != 0.0 && corner < width) {
    width = corner;
    place = {cornerPlace[0], cornerPlace[1]};
    measured = true;
  }
  // A region whose width could not be measured is judged by its area alone.
  if (measured) {
    Location = {place.x, place.y};
    if (!(2 * diameter > width)) return false;
  }
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  first->GetBounds(minX, minY, maxX, maxY);
  const double area = first->GetArea();
  const double box = (maxX - minX) * (maxY - minY);
  return area <= kPi * diameter * diameter || area <= box * 0.5;
}

bool C2DAnalyzer::TestOffsetPiece(double diameter, CERegion* piece, CMachineDrawingContainer* container,
                                  std::uint8_t machineType) {
  TGrownRegions regions(container, machineType, diameter);
  return TestOffsetPiece(diameter, piece, regions);
}

bool C2DAnalyzer::TestOffsetPiece(double /*diameter*/, CERegion* piece, TGrownRegions& regions) {
  regions.SetPiece(piece);
  const int n = regions.Count();
  bool covered = false, undecided = true;
  for (int i = 0; i < n && undecided; ++i) {
    RegionIndexA = i;
    CERegion* a = regions.Region(i);
    CERegion* grownA = regions.GrownOrPiece(i);
    if (a->First != nullptr && grownA->First != nullptr) Location = grownA->First->GetStartPoint();
    bool pairFound = false;
    for (int j = 0; j < n && undecided; ++j) {
      RegionIndexB = j;
      if (i == j) continue;
      CERegion* b = regions.Region(j);
      // A grown hole over the whole piece leaves no centre free: that is final.
      if ((!b->IsOuter && regions.CoversPiece(j)) || (b->IsOuter && regions.CoversPiece(i))) {
        covered = true;
        undecided = false;
        break;
      }
      // Two grown regions apart neither hold nor cross each other.
      if (BoxesApart(regions.GrownBox(i), regions.GrownBox(j))) continue;
      CERegion* grownB = regions.GrownOrPiece(j);
      if (grownA->ContainsRegion(grownB) || grownB->ContainsRegion(grownA)) continue;
      if (!regions.MeetsPiece(i) || !regions.MeetsPiece(j)) continue;
      if (!CERegion::IntersectRegion(grownA, grownB)) continue;
      pairFound = true;
      // Where the two grown outlines cross inside the piece, a circle touches both regions; it
      // fits unless a third grown hole covers that centre.
      const CEPointSet crossings = CrossingPoints();
      for (unsigned k = 0; k < crossings.Count(); ++k) {
        const CEPoint p = crossings.GetAt(k).Point;
        if (!piece->ContainsPoint(p)) {
          covered = true;
        } else {
          covered = false;
          Location = p;
          const TGridBox at{p.x, p.y, p.x, p.y};
          for (int l = 0; l < n && !covered; ++l) {
            if (l == i || l == j) continue;
            CERegion* hole = regions.Region(l);
            if (hole->IsOuter || BoxesApart(regions.GrownBox(l), at)) continue;
            covered = regions.GrownOrPiece(l)->ContainsPoint(p) || hole->ContainsPoint(p);
          }
        }
        undecided = covered;
        if (!covered) break;
      }
    }
    if (undecided && !pairFound) {
      covered = false;
      undecided = false;
    }
  }
  LocationFound = !covered;
  return covered;
}

int C2DAnalyzer::CountSharpCorners(CMachineDrawingContainer* container, std::uint8_t machineType) {
  if (container == nullptr) return 0;
  CDrawingPrim* first = container->FindFirstRegion(machineType);
  int sum = 0;
  for (int i = 0, n = container->GetRegionCount(machineType); i < n; ++i)
    sum += Convert(container->GetRegion(machineType, i), first, kExactMode, true)->CountSharpCorners();
  return sum;
}

float C2DAnalyzer::GetMinDistanceBetweenRegions(CDrawingPrim* a, CDrawingPrim* b, TPointPair* pair) {
  if (a == nullptr || b == nullptr) return static_cast<float>(kNoDistance);
  const std::unique_ptr<CERegion> first = ConvertForDistance(a);
  const std::unique_ptr<CERegion> second = ConvertForDistance(b);
  return static_cast<float>(CalcMinDistanceBetweenCERegions(first.get(), second.get(), pair));
}

std::unique_ptr<CERegion> C2DAnalyzer::ConvertForDistance(CDrawingPrim* item) {
  // Whether a region is its machine's outer one plays no part in a distance: not looked up.
  return Convert(item, nullptr, kExactMode, true);
}

float C2DAnalyzer::GetMinDistanceLineToRegion(CDrawingPrim* group, double x1, double y1, double x2, double y2,
                                              TPointPair* nearest) {
  if (group == nullptr) return FLT_MAX;
  const TSegmentRecord segment{x1, y1, x2, y2};
  // The item's own polygon: no other thread may rebuild it while it is read.
  std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
  const CPolygon* polygon = group->GetPolygon();
  const int n = polygon->PointCount;
  // First a bound that the nearest edge cannot exceed: the distance from the segment to the
  // nearest vertex. Only edges whose boxes come within it are then measured exactly, as every
  // edge was before, in the same order; the others cannot be nearer.
  const double sx = x2 - x1, sy = y2 - y1, s2 = sx * sx + sy * sy;
  const double inverse = s2 > 0 ? 1.0 / s2 : 0.0;
  double nearest2 = DBL_MAX;
  for (int k = 0; k < n; ++k) {
    const T2DCoordDef& v = polygon->Points[static_cast<std::size_t>(k)];
    const double t = std::clamp(((v.x - x1) * sx + (v.y - y1) * sy) * inverse, 0.0, 1.0);
    const double ex = v.x - (x1 + t * sx), ey = v.y - (y1 + t * sy);
    nearest2 = std::min(nearest2, ex * ex + ey * ey);
  }
  double bound = n > 0 ? std::sqrt(nearest2) : FLT_MAX;
  // Room for the single precision the edges are measured in.
  bound += 1e-6 * (1.0 + bound);
  const double minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
  double result = FLT_MAX;
  for (int k = n - 1; k >= 0; --k) {
    const T2DCoordDef& from = polygon->Points[static_cast<std::size_t>(k)];
    const T2DCoordDef& to = polygon->Points[static_cast<std::size_t>(k > 0 ? k - 1 : n - 1)];
    const double gapX = std::max({0.0, std::min<double>(from.x, to.x) - maxX, minX - std::max<double>(from.x, to.x)});
    const double gapY = std::max({0.0, std::min<double>(from.y, to.y) - maxY, minY - std::max<double>(from.y, to.y)});
    if (gapX > bound || gapY > bound || gapX * gapX + gapY * gapY > bound * bound) continue;
    const TSegmentRecord edge{from.x, from.y, to.x, to.y};
    TPointPair points;
    const double d = CalcMinDistanceStraightStraight(segment, edge, nearest != nullptr ? &points : nullptr);
    if (result - 1e-9 > d) {
      result = d;
      if (nearest != nullptr) *nearest = points;
    }
  }
  return static_cast<float>(result);
}

bool C2DAnalyzer::ExtremeHorizontalEdgeHasLength(CDrawingPrim* group, bool top, double length) {
  if (group == nullptr) return false;
  const std::unique_ptr<CERegion> region = Convert(group, FirstRegionOf(group), kExactMode, true);
  region->MergeCollinearStraights(0);
  double found = 0.0;
  // Both searches start beyond every edge: a part lying below y = -1 has a top edge too.
  double level = top ? -DBL_MAX : DBL_MAX;
  for (const CEPrimitive* p = region->First; p != nullptr; p = p->Next) {
    if (p->GetKind() == 'C') return false;
    if (p->GetKind() != 'S') continue;
    const CEPoint start = p->GetStartPoint(), end = p->GetEndPoint();
    if (std::fabs(end.y - start.y) > kEdgeTolerance) continue;
    if (top ? start.y > level + kEdgeTolerance : start.y < level - kEdgeTolerance) {
      found = static_cast<const CEStraight*>(p)->GetLength();
      level = start.y;
    }
  }
  return std::fabs(found - length) <= kEdgeTolerance;
}

int C2DAnalyzer::SolveQuadratic(double a, double b, double c, double roots[2]) {
  return ::SolveQuadratic(a, b, c, roots);
}
