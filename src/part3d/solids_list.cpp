/*
 * Totals the measures of several solids by walking the list and asking each member, skipping null
 * entries. Volume, area and operation counts are plain sums, the box is the union of the members'
 * boxes, and the centre is weighted by volume. The destructor frees the members.
 */
#include "part3d/solids_list.h"

#include <cfloat>
#include <cmath>
#include <unordered_set>

C3DPrimitiveList::~C3DPrimitiveList() {
  std::unordered_set<C3DPrimitive*> deleted;
  for (C3DPrimitive* solid : *this)
    if (solid != nullptr && deleted.insert(solid).second) delete solid;
  // Emptied here so that the base class destructor finds no pointers to solids already deleted.
  SetCount(0);
}

void C3DPrimitiveList::ApplyTransforms() {
  for (C3DPrimitive* solid : *this) {
    if (solid == nullptr) continue;
    solid->ApplyTransform();
    if (solid->BoundsValid) {
      solid->RefreshFaceBounds();
      solid->UpdateBounds();
    }
  }
}

void C3DPrimitiveList::GetBounds(T3DCoordDef& min, T3DCoordDef& max) const {
  min = max = T3DCoordDef{FLT_MAX, FLT_MAX, FLT_MAX};
  bool first = true;
  for (C3DPrimitive* solid : *this) {
    if (solid == nullptr) continue;
    T3DCoordDef lo, hi;
    solid->GetBounds(lo, hi);
    // A member without faces has no box: it would stretch the part's to FLT_MAX.
    if (lo.x == FLT_MAX) continue;
    // The first real box replaces the FLT_MAX start values; taking the minimum and maximum against
    // them would leave the maximum at FLT_MAX.
    if (first) {
      min = lo, max = hi, first = false;
      continue;
    }
    min.x = std::fmin(min.x, lo.x), min.y = std::fmin(min.y, lo.y), min.z = std::fmin(min.z, lo.z);
    max.x = std::fmax(max.x, hi.x), max.y = std::fmax(max.y, hi.y), max.z = std::fmax(max.z, hi.z);
  }
}

double C3DPrimitiveList::GetBoundingBoxVolume() const {
  T3DCoordDef lo, hi;
  GetBounds(lo, hi);
  // With no box both corners are FLT_MAX, so each difference, and the volume, is 0.
  return (static_cast<double>(hi.x) - lo.x) * (static_cast<double>(hi.y) - lo.y) * (static_cast<double>(hi.z) - lo.z);
}

double C3DPrimitiveList::GetVolume() const {
  double volume = 0.0;
  for (C3DPrimitive* solid : *this)
    if (solid != nullptr) volume += solid->GetVolume();
  return volume;
}

T3DCoordDef C3DPrimitiveList::GetCenterOfMass() const {
  double sum[3] = {0.0, 0.0, 0.0}, total = 0.0;
  for (C3DPrimitive* solid : *this) {
    if (solid == nullptr) continue;
    const double v = solid->GetVolume();
    const T3DCoordDef c = solid->GetCenterOfMass();
    // Volumes 1 and 3 with centres at x = 0 and x = 4 sum to 12; divided by the total of 4 this
    // gives x = 3.
    sum[0] += v * c.x, sum[1] += v * c.y, sum[2] += v * c.z;
    total += v;
  }
  // Guards the division below against a total of nearly zero.
  if (std::fabs(total) <= 1e-10) return T3DCoordDef{};
  return T3DCoordDef{static_cast<float>(sum[0] / total), static_cast<float>(sum[1] / total),
                     static_cast<float>(sum[2] / total)};
}

double C3DPrimitiveList::GetSurfaceArea() const {
  double area = 0.0;
  for (C3DPrimitive* solid : *this)
    if (solid != nullptr) area += solid->GetSurfaceArea();
  return area;
}

std::int32_t C3DPrimitiveList::GetGaveUpOperations() const {
  std::int32_t count = 0;
  for (C3DPrimitive* solid : *this)
    if (solid != nullptr) count += solid->GaveUpOperations;
  return count;
}
