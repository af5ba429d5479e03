#include "geometry/solid.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <type_traits>

#include "geometry/spatial_index_3d.h"

namespace {

constexpr double kE = 0.0001;
// Heights closer than this on one vertical are one crossing (an edge or corner shared by faces).
constexpr double kSameHeight = 0.0004;
// How far outside the box a point may lie and still be tested by rays (0.01 less the tolerance).
constexpr double kBoxMargin = 0.01 - kE;

bool IsIdentity(const TTransformMatrix& m) {
  const TTransformMatrix identity;
  for (int i = 0; i < 16; ++i)
    if (std::fabs(m.M[i] - identity.M[i]) > kE) return false;
  return true;
}

// Grows the box (min, max) by a face's bounds; the first face sets it.
void AddFaceToBox(CPolygon& face, T3DCoordDef& min, T3DCoordDef& max, bool& first) {
  T3DCoordDef lo, hi;
  face.Get3DBounds(lo, hi);
  if (first) {
    min = lo, max = hi, first = false;
    return;
  }
  min.x = std::min(min.x, lo.x), min.y = std::min(min.y, lo.y), min.z = std::min(min.z, lo.z);
  max.x = std::max(max.x, hi.x), max.y = std::max(max.y, hi.y), max.z = std::max(max.z, hi.z);
}

// The moves of a solid in one walk over its faces instead of three (a large solid's faces lie
// all over the heap, and each walk reads them from memory again): the pending transformation
// applied to every face (as ApplyTransform), the bounds of every face refreshed (of those that
// have them only, when cachedOnly) and the box measured again when it was valid (as
// UpdateBounds). Each face's part depends on that face alone: the result is the three walks'.
// With list given, it is called with every face after its move (nullptr for empty entries).
template <typename TList = std::nullptr_t>
void MoveFacesAndMeasure(C3DPrimitive& solid, bool cachedOnly, TList list = nullptr) {
  const bool apply = !IsIdentity(solid.PendingTransform);
  const bool measure = solid.BoundsValid;
  T3DCoordDef min{FLT_MAX, FLT_MAX, FLT_MAX}, max = min;
  bool first = true;
  for (CPolygon* face : solid.Faces) {
    if (face != nullptr) {
      if (apply) TTransformMatrix::Multiply(face->Placement, solid.PendingTransform, face->Placement);
      if (!cachedOnly || face->BoundsCached) face->RefreshBounds();
    }
    if constexpr (!std::is_same_v<TList, std::nullptr_t>) list(face);
    if (face == nullptr) continue;
    if (!measure || face->PointCount == 0) continue;
    AddFaceToBox(*face, min, max, first);
  }
  if (apply) TTransformMatrix::SetIdentity(solid.PendingTransform);
  if (measure) solid.BoundsMin = min, solid.BoundsMax = max;
}

}  // namespace

C3DPrimitive::C3DPrimitive() = default;

C3DPrimitive::~C3DPrimitive() = default;

// ------------------------------------------------------------------------------------ caches

void C3DPrimitive::DropCaches() {
  CachedVolume = DBL_MAX;
  CachedCentre = T3DCoordDef{FLT_MAX, 0.0f, 0.0f};
  planIndex_.reset();
}

const CBoxGrid& C3DPrimitive::PlanIndex() {
  if (planIndex_ == nullptr || planIndexCount_ != Faces.GetCount()) {
    planIndex_.reset();
    const std::size_t n = static_cast<std::size_t>(Faces.GetCount());
    std::vector<TIndexBox>& boxes = planBoxes_;
    boxes.clear();
    boxes.reserve(n);
    planLowZ_.clear();
    planLowZ_.reserve(n);
    auto add = [&](const T3DCoordDef& min, const T3DCoordDef& max) {
      boxes.push_back(PlanBoxOf(min, max));
      planLowZ_.push_back(min.z);
    };
    auto addNone = [&] {
      boxes.push_back(kNoPlanBox);
      planLowZ_.push_back(FLT_MAX);
    };
    if (givenBoxes_ != nullptr && givenBoxes_->size() == n) {
      for (const TIndexBox3D& box : *givenBoxes_) {
        if (IsNoFaceBox(box)) {
          addNone();
          continue;
        }
        // The boxes hold the faces' float bounds.
        add(T3DCoordDef{static_cast<float>(box.Min[0]), static_cast<float>(box.Min[1]), static_cast<float>(box.Min[2])},
            T3DCoordDef{static_cast<float>(box.Max[0]), static_cast<float>(box.Max[1]), static_cast<float>(box.Max[2])});
      }
    } else {
      for (CPolygon* face : Faces) {
        if (face == nullptr || face->PointCount == 0) {
          addNone();
          continue;
        }
        T3DCoordDef min, max;
        face->Get3DBounds(min, max);
        add(min, max);
      }
    }
    givenBoxes_ = nullptr;
    planIndex_ = std::make_unique<CBoxGrid>(boxes);
    planIndexCount_ = Faces.GetCount();
  }
  return *planIndex_;
}

bool C3DPrimitive::RayMayMeet(int id, const T3DCoordDef& p) const {
  // As the faces' ray test (inclusive) reads its bounds, in the same arithmetic.
  const TIndexBox& box = planBoxes_[static_cast<std::size_t>(id)];
  const double grow = 0.01 - kE;
  if (!(p.x > box.MinX - grow && p.y > box.MinY - grow && p.x < box.MaxX + grow && p.y < box.MaxY + grow)) return false;
  const float lowZ = planLowZ_[static_cast<std::size_t>(id)];
  if (lowZ == FLT_MAX) return false;
  return lowZ + kE < p.z || std::fabs(static_cast<double>(p.z) - lowZ) <= kE;
}

void C3DPrimitive::FacesUnder(double x, double y, std::vector<int>& ids) {
  if (SpatialIndexingEnabled()) {
    // The faces' own ray test admits points up to the margin outside their boxes.
    PlanIndex().QuerySorted(TIndexBox::Around(x, y, 0.01), ids);
    return;
  }
  ids.resize(static_cast<std::size_t>(Faces.GetCount()));
  std::iota(ids.begin(), ids.end(), 0);
}

// ------------------------------------------------------------------------------------ bounds

void C3DPrimitive::GetBounds(T3DCoordDef& min, T3DCoordDef& max) {
  if (BoundsValid) {
    min = BoundsMin;
    max = BoundsMax;
    return;
  }
  min = max = T3DCoordDef{FLT_MAX, FLT_MAX, FLT_MAX};
  bool first = true;
  for (CPolygon* face : Faces) {
    if (face == nullptr || face->PointCount == 0) continue;
    AddFaceToBox(*face, min, max, first);
  }
}

void C3DPrimitive::UpdateBounds() {
  BoundsValid = false;
  GetBounds(BoundsMin, BoundsMax);
  BoundsValid = true;
  planIndex_.reset();
}

void C3DPrimitive::CacheFaceBounds() {
  for (std::int32_t i = Faces.GetCount() - 1; i >= 0; --i)
    if (Faces[i] != nullptr) Faces[i]->CacheBounds();
  planIndex_.reset();
}

void C3DPrimitive::CacheBoundsAndBox() { CacheBoundsAndBox(nullptr); }

void C3DPrimitive::CacheBoundsAndBox(std::vector<TIndexBox3D>* boxes) {
  // The faces' bounds do not depend on each other: caching each just before it is measured
  // gives what the two walks give.
  BoundsValid = false;
  BoundsMin = BoundsMax = T3DCoordDef{FLT_MAX, FLT_MAX, FLT_MAX};
  bool first = true;
  if (boxes != nullptr) boxes->assign(static_cast<std::size_t>(Faces.GetCount()), kNoFaceBox);
  std::size_t at = 0;
  for (CPolygon* face : Faces) {
    const std::size_t i = at++;
    if (face == nullptr) continue;
    face->CacheBounds();
    if (face->PointCount == 0) continue;
    T3DCoordDef lo, hi;
    face->Get3DBounds(lo, hi);
    if (boxes != nullptr) {
      TIndexBox3D& box = (*boxes)[i];
      box.Min[0] = lo.x, box.Min[1] = lo.y, box.Min[2] = lo.z;
      box.Max[0] = hi.x, box.Max[1] = hi.y, box.Max[2] = hi.z;
    }
    if (first) {
      BoundsMin = lo, BoundsMax = hi, first = false;
      continue;
    }
    BoundsMin.x = std::min(BoundsMin.x, lo.x), BoundsMin.y = std::min(BoundsMin.y, lo.y);
    BoundsMin.z = std::min(BoundsMin.z, lo.z);
    BoundsMax.x = std::max(BoundsMax.x, hi.x), BoundsMax.y = std::max(BoundsMax.y, hi.y);
    BoundsMax.z = std::max(BoundsMax.z, hi.z);
  }
  BoundsValid = true;
  planIndex_.reset();
}

void C3DPrimitive::RefreshFaceBounds() {
  for (CPolygon* face : Faces)
    if (face != nullptr) face->RefreshBounds();
  DropCaches();
}

// ------------------------------------------------------------------------------- inside test

bool C3DPrimitive::ContainsPoint(const T3DCoordDef& p, bool& onSurface, bool surfaceCountsInside, bool careful) {
  if (InsideDepth > 1) return false;
  onSurface = false;
  T3DCoordDef min, max;
  GetBounds(min, max);
  if (min.x == FLT_MAX) return false;
  if (InsideDepth != 1) {
    if (!(p.x > min.x - kBoxMargin && p.y > min.y - kBoxMargin && p.z > min.z - kBoxMargin &&
          p.x < max.x + kBoxMargin && p.y < max.y + kBoxMargin && p.z < max.z + kBoxMargin))
      return false;
  }
  Crossings.clear();
  std::int32_t hits = 0;
  bool duplicate = false;
  // The scratch list of the faces under the point; the test from high above has its own.
  std::vector<int> local;
  std::vector<int>& ids = InsideDepth == 0 ? faceScratch_ : local;
  FacesUnder(p.x, p.y, ids);
  const bool indexed = SpatialIndexingEnabled();
  for (int id : ids) {
    if (indexed && !RayMayMeet(id, p)) continue;
    CPolygon* face = Faces[id];
    if (face == nullptr) continue;
    bool onPlane = false, onBoundary = false;
    float z = FLT_MAX;
    if (!face->IntersectRay(p, onPlane, onBoundary, z, true, careful)) continue;
    if (onPlane) onSurface = true;
    if (careful && z != FLT_MAX) {
      const bool seen = std::any_of(Crossings.begin(), Crossings.end(), [z](const TRayCrossing& c) {
        return std::fabs(static_cast<double>(c.Z) - z) <= kSameHeight;
      });
      if (seen) {
        duplicate = true;
        continue;
      }
    }
    Crossings.push_back(TRayCrossing{z, onBoundary});
    ++hits;
  }
  if (surfaceCountsInside && onSurface && hits % 2 == 0 && hits != 0) return true;
  if (!surfaceCountsInside && onSurface && hits == 1) return false;
  if (careful && hits >= 2) {
    std::sort(Crossings.begin(), Crossings.end(), [](const TRayCrossing& a, const TRayCrossing& b) { return a.Z < b.Z; });
    // A ray along the boundary of neighbouring faces' projections meets each of them: a run of
    // such crossings is one.
    for (std::size_t i = 0; i + 1 < Crossings.size();) {
      if (Crossings[i].OnEdge && Crossings[i + 1].OnEdge)
        Crossings.erase(Crossings.begin() + static_cast<std::ptrdiff_t>(i));
      else
        ++i;
    }
    if (Crossings.size() == 1 && Crossings[0].OnEdge) Crossings.clear();
    hits = static_cast<std::int32_t>(Crossings.size());
  }
  if (duplicate && hits == 1) {
    // Ask the whole vertical line from high above: when that answers inside, the single crossing
    // below the point was the one shared by two faces.
    const std::int32_t depth = InsideDepth;
    struct TRestore {
      std::int32_t& Depth;
      std::int32_t Saved;
      ~TRestore() { Depth = Saved; }
    } restore{InsideDepth, depth};
    ++InsideDepth;
    bool above = false;
    if (ContainsPoint(T3DCoordDef{p.x, p.y, 100000.0f}, above, surfaceCountsInside, careful)) hits = 0;
  }
  return hits % 2 == 1;
}

// ----------------------------------------------------------------------------- volume, centre

C3DPrimitive::TGrid C3DPrimitive::GetSampleGrid() {
  TGrid grid;
  T3DCoordDef min, max;
  GetBounds(min, max);
  if (min.x == FLT_MAX) return grid;
  const double extent[3] = {static_cast<double>(max.x) - min.x, static_cast<double>(max.y) - min.y,
                            static_cast<double>(max.z) - min.z};
  const double cell = std::max({extent[0], extent[1], extent[2]}) / 60.0;
  for (int k = 0; k < 3; ++k) {
    std::int32_t n = cell > 0.0 ? static_cast<std::int32_t>(extent[k] / cell + 0.5) : 0;
    n = std::max(n, 10);
    grid.N[k] = n;
    grid.Step[k] = extent[k] / n;
  }
  return grid;
}

bool C3DPrimitive::Sweep(const std::function<void(double, double, double)>& visit) {
  UpdateBounds();
  T3DCoordDef min, max;
  GetBounds(min, max);
  if (min.x == FLT_MAX) return false;
  for (CPolygon* face : Faces)
    if (face != nullptr) face->RefreshBounds();
  planIndex_.reset();
  const TGrid grid = GetSampleGrid();

  std::vector<int> ids;
  std::vector<double> thresholds;
  for (std::int32_t ix = 0; ix < grid.N[0]; ++ix) {
    const double x = min.x + grid.Step[0] / 2 + ix * grid.Step[0];
    for (std::int32_t iy = 0; iy < grid.N[1]; ++iy) {
      const double y = min.y + grid.Step[1] / 2 + iy * grid.Step[1];
      FacesUnder(x, y, ids);
      // Each face under this vertical, with the height above which the downward ray from a grid
      // point has passed it (touching not counted).
      thresholds.clear();
      const T3DCoordDef top{static_cast<float>(x), static_cast<float>(y), max.z + 1.0f};
      for (int id : ids) {
        CPolygon* face = Faces[id];
        if (face == nullptr || face->PointCount == 0) continue;
        const T3DCoordDef& lo = face->Bounds3D[0];
        const T3DCoordDef& hi = face->Bounds3D[1];
        if (!(lo.x <= top.x && top.x <= hi.x && lo.y <= top.y && top.y <= hi.y)) continue;
        bool onPlane = false, onBoundary = false;
        float h = FLT_MAX;
        if (!face->IntersectRay(top, onPlane, onBoundary, h, false, true)) continue;
        const double passed = std::max(static_cast<double>(lo.z) + kE,
                                       std::min(static_cast<double>(hi.z) + kE, static_cast<double>(h) + kE));
        thresholds.push_back(passed);
      }
      if (thresholds.empty()) continue;
      std::sort(thresholds.begin(), thresholds.end());
      // A vertical through an edge or corner that faces share meets each of them at one height:
      // it passes the surface there once.
      thresholds.erase(std::unique(thresholds.begin(), thresholds.end(),
                                   [](double a, double b) { return b - a <= kSameHeight; }),
                       thresholds.end());
      std::size_t passed = 0;
      for (std::int32_t iz = 0; iz < grid.N[2]; ++iz) {
        const float z = static_cast<float>(min.z + grid.Step[2] / 2 + iz * grid.Step[2]);
        while (passed < thresholds.size() && static_cast<double>(z) > thresholds[passed]) ++passed;
        if (passed % 2 == 1) visit(x, y, z);
      }
    }
  }
  return true;
}

double C3DPrimitive::GetVolume() {
  UpdateBounds();
  if (CachedVolume != DBL_MAX) return CachedVolume;
  const TGrid grid = GetSampleGrid();
  const double cell = grid.Step[0] * grid.Step[1] * grid.Step[2];
  double volume = 0.0;
  if (!Sweep([&](double, double, double) { volume += cell; })) return 0.0;
  CachedVolume = volume;
  return volume;
}

T3DCoordDef C3DPrimitive::GetCenterOfMass() {
  if (CachedCentre.x != FLT_MAX) return CachedCentre;
  double sum[3] = {0.0, 0.0, 0.0};
  std::int64_t count = 0;
  if (!Sweep([&](double x, double y, double z) {
        sum[0] += x, sum[1] += y, sum[2] += z;
        ++count;
      }))
    return T3DCoordDef{};
  CachedCentre = count == 0 ? T3DCoordDef{}
                            : T3DCoordDef{static_cast<float>(sum[0] / count), static_cast<float>(sum[1] / count),
                                          static_cast<float>(sum[2] / count)};
  return CachedCentre;
}

// ------------------------------------------------------------------------------------- areas

namespace {

// A face's area in space: its outline's area in its plane times the area its placement gives a
// unit square there (a grown or shrunk solid's faces are scaled in their planes).
double AreaInSpace(CPolygon& face) {
  if (face.Area == kPolygonPropertyUnset) face.UpdateProperties();
  double n[3];
  TTransformMatrix::PlaneNormal(face.Placement, n);
  return face.Area * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

}  // namespace

double C3DPrimitive::GetSurfaceArea() {
  double area = 0.0;
  for (CPolygon* face : Faces)
    if (face != nullptr) area += AreaInSpace(*face);
  return area;
}

std::unique_ptr<TListT<CPolygon>> C3DPrimitive::GetDrapedFaces() {
  auto draped = std::make_unique<TListT<CPolygon>>(false, true);
  std::vector<int> ids;
  for (std::int32_t i = Faces.GetCount() - 1; i >= 0; --i) {
    CPolygon* face = Faces[i];
    if (face == nullptr || face->PointCount == 0) continue;
    // The middle of the face's box, unless that lies off the face (in a hole, beside an L):
    // the ray from there would tell nothing of what lies under the face.
    T2DCoordDef centre = face->GetBoundsCentre();
    bool touch = false;
    if (!face->ContainsPoint(centre.x, centre.y, touch, false)) PointWellInside(*face, centre);
    const T3DCoordDef p = face->PlacePoint(centre.x, centre.y, face->Reversed ? -0.2 : 0.2);
    FacesUnder(p.x, p.y, ids);
    for (int id : ids) {
      if (id == i || Faces[id] == nullptr) continue;
      bool onPlane = false, onBoundary = false;
      float z = FLT_MAX;
      if (Faces[id]->IntersectRay(p, onPlane, onBoundary, z, false, false)) {
        draped->Add(face);
        break;
      }
    }
  }
  return draped;
}

double C3DPrimitive::GetDrapedArea() {
  const std::unique_ptr<TListT<CPolygon>> draped = GetDrapedFaces();
  double area = 0.0;
  for (CPolygon* face : *draped) area += AreaInSpace(*face);
  return area;
}

// ----------------------------------------------------------------------------- transformation

void C3DPrimitive::ApplyTransform() {
  if (IsIdentity(PendingTransform)) return;
  for (std::int32_t i = Faces.GetCount() - 1; i >= 0; --i)
    if (Faces[i] != nullptr) TTransformMatrix::Multiply(Faces[i]->Placement, PendingTransform, Faces[i]->Placement);
  TTransformMatrix::SetIdentity(PendingTransform);
  // The faces moved: what was measured of them no longer holds.
  DropCaches();
}

void C3DPrimitive::Translate(float dx, float dy, float dz) {
  TTransformMatrix::Translate(PendingTransform, dx, dy, dz);
  // The solid's box is made of the faces' boxes, which follow the move first.
  MoveFacesAndMeasure(*this, true);
  DropCaches();
}

void C3DPrimitive::TranslateListingBoxes(float dx, float dy, float dz, std::vector<TIndexBox3D>& boxes) {
  TTransformMatrix::Translate(PendingTransform, dx, dy, dz);
  boxes.clear();
  boxes.reserve(static_cast<std::size_t>(Faces.GetCount()));
  MoveFacesAndMeasure(*this, true, [&](CPolygon* face) {
    if (face == nullptr || face->PointCount == 0) {
      boxes.push_back(kNoFaceBox);
      return;
    }
    T3DCoordDef lo, hi;
    face->Get3DBounds(lo, hi);
    TIndexBox3D box;
    box.Min[0] = lo.x, box.Min[1] = lo.y, box.Min[2] = lo.z;
    box.Max[0] = hi.x, box.Max[1] = hi.y, box.Max[2] = hi.z;
    boxes.push_back(box);
  });
  DropCaches();
}

void C3DPrimitive::ScaleAbout(float sx, float sy, float sz, float cx, float cy, float cz) {
  TTransformMatrix::Translate(PendingTransform, cx, cy, cz);
  TTransformMatrix::Scale(PendingTransform, sx, sy, sz);
  TTransformMatrix::Translate(PendingTransform, -static_cast<double>(cx), -static_cast<double>(cy),
                              -static_cast<double>(cz));
  MoveFacesAndMeasure(*this, false);
  DropCaches();
}

bool C3DPrimitive::Grow(float d, bool alongX, bool alongY, bool alongZ) {
  if (!BoundsValid) UpdateBounds();
  T3DCoordDef min, max;
  GetBounds(min, max);
  if (min.x == FLT_MAX) return false;
  const bool along[3] = {alongX, alongY, alongZ};
  const float lo[3] = {min.x, min.y, min.z}, hi[3] = {max.x, max.y, max.z};
  float factor[3] = {1.0f, 1.0f, 1.0f};
  for (int k = 0; k < 3; ++k) {
    const float e = hi[k] - lo[k];
    if (along[k] && std::fabs(e) > 0.01f) factor[k] = (e + d) / e;
  }
  // Scaling by one changes nothing: the faces keep their placements and bounds.
  if (factor[0] == 1.0f && factor[1] == 1.0f && factor[2] == 1.0f) return false;
  ScaleAbout(factor[0], factor[1], factor[2], (lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2);
  return true;
}

void C3DPrimitive::FlipFaces() {
  for (CPolygon* face : Faces)
    if (face != nullptr) face->Reversed = !face->Reversed;
}

// ---------------------------------------------------------------------------------- face care

std::int32_t C3DPrimitive::RemoveSliverFaces() {
  std::int32_t removed = 0;
  for (std::int32_t i = Faces.GetCount() - 1; i >= 0; --i) {
    CPolygon* face = Faces[i];
    if (face == nullptr) continue;
    face->UpdateProperties();
    T2DCoordDef min{}, max{};
    face->GetBounds(min, max);
    const double longer = std::max(static_cast<double>(max.x) - min.x, static_cast<double>(max.y) - min.y);
    const double area = std::fabs(face->Area) > kE ? face->Area : 0.00001;
    if (static_cast<float>(longer / area) > 150.0f) {
      Faces.Delete(i);
      delete face;
      ++removed;
    }
  }
  if (removed > 0) DropCaches();
  return removed;
}

void C3DPrimitive::SetFacesDrawReversed(bool flag) {
  for (CPolygon* face : Faces)
    if (face != nullptr) face->DrawReversed = flag;
}

// ---------------------------------------------------------------------------------- face pairs

void C3DPrimitive::ForEachFacePair(C3DPrimitive& other, const std::function<void(std::int32_t, std::int32_t)>& visit) {
  const std::int32_t n = Faces.GetCount(), m = other.Faces.GetCount();
  auto boxOf = [](CPolygon* face) {
    TIndexBox3D box;
    if (face == nullptr || face->PointCount == 0) {
      for (int k = 0; k < 3; ++k) box.Min[k] = box.Max[k] = -FLT_MAX;
      return box;
    }
    T3DCoordDef lo, hi;
    face->Get3DBounds(lo, hi);
    box.Min[0] = lo.x, box.Min[1] = lo.y, box.Min[2] = lo.z;
    box.Max[0] = hi.x, box.Max[1] = hi.y, box.Max[2] = hi.z;
    return box;
  };
  std::vector<int> ids;
  if (!SpatialIndexingEnabled()) {
    for (std::int32_t i = 0; i < n; ++i)
      for (std::int32_t j = 0; j < m; ++j)
        if (Faces[i] != nullptr && other.Faces[j] != nullptr && Faces[i]->Bounds3DOverlap(*other.Faces[j])) visit(i, j);
    return;
  }
  std::vector<TIndexBox3D> boxes;
  boxes.reserve(static_cast<std::size_t>(m));
  for (CPolygon* face : other.Faces) boxes.push_back(boxOf(face));
  const CBoxGrid3D index(boxes);
  for (std::int32_t i = 0; i < n; ++i) {
    CPolygon* face = Faces[i];
    if (face == nullptr || face->PointCount == 0) continue;
    index.QuerySorted(boxOf(face).Grown(2 * kE), ids);
    for (int j : ids)
      if (other.Faces[j] != nullptr && face->Bounds3DOverlap(*other.Faces[j])) visit(i, j);
  }
}

void IntersectSolidFaces(C3DPrimitive& first, C3DPrimitive& second, TSolidFaceIntersections& out) {
  out.OnFirst.assign(static_cast<std::size_t>(first.Faces.GetCount()), {});
  out.OnSecond.assign(static_cast<std::size_t>(second.Faces.GetCount()), {});
  out.PairsTested = 0;
  out.CoplanarPairs = 0;
  std::int32_t lastFace = -1;
  TTransformMatrix inverse;
  std::vector<TIntersectPoint3D> onA, onB;
  first.ForEachFacePair(second, [&](std::int32_t i, std::int32_t j) {
    CPolygon& a = *first.Faces[i];
    if (i != lastFace) {
      TTransformMatrix::Invert(a.Placement, inverse);
      lastFace = i;
    }
    bool coplanar = false, oneSided = false;
    a.Intersect3D(*second.Faces[j], onA, onB, inverse, out.SegmentCounter, out.SegmentCounter, out.PairsTested,
                  coplanar, oneSided, false);
    ++out.PairsTested;
    if (coplanar) ++out.CoplanarPairs;
    auto& toA = out.OnFirst[static_cast<std::size_t>(i)];
    auto& toB = out.OnSecond[static_cast<std::size_t>(j)];
    toA.insert(toA.end(), onA.begin(), onA.end());
    toB.insert(toB.end(), onB.begin(), onB.end());
  });
}
