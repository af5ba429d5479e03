// Normals per vertex for smooth shading: the points that faces of one curved surface (one
// FaceId) share are collected, and faces that meet there under a small angle get the average of
// their normals at that point, so a faceted curve shades smoothly while real edges stay sharp.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "geometry/solid.h"
#include "geometry/spatial_index_3d.h"

namespace {

// Both boxes of a pair are grown by this, so faces whose boxes lie less than 0.2 apart on every
// axis are compared.
constexpr double kSameBoxMargin = 0.1;
constexpr double kSamePoint = 0.01;
constexpr double kInPlane = 0.0001;
// Points that more faces share than this are left with their faces' own normals.
constexpr std::int32_t kMostUses = 10;
// Faces this much smaller than the part's largest side are small: they join under a wider angle.
constexpr double kSmallFace = 625.0;

// Works out the area on first need. Anything under 0.0001 counts as 0.001, so the divisions by it
// in SmoothVertexNormals never meet zero.
double AreaOf(CPolygon& face) {
  if (face.Area == kPolygonPropertyUnset) face.UpdateProperties();
  return face.Area < 0.0001 ? 0.001 : face.Area;
}

// Clears the face's marks (and with normals its vertex normals), sized to its points: a face
// whose points changed since its arrays were made gets them anew.
void ResetMarks(CPolygon& face, bool normals) {
  face.ResetVertexNormalFlags();
  // resize writes 0 only into elements it adds, so clearing the old marks depends on the reset
  // before it.
  face.VertexHasNormal.resize(static_cast<std::size_t>(face.PointCount), 0);
  if (!normals) return;
  face.ResetVertexNormals();
  face.VertexNormals.resize(3 * static_cast<std::size_t>(face.PointCount), 0.0f);
}

}  // namespace

// Gathers one entry per distinct point, made by the first face in list order that has a vertex
// there, with a use for each later face that meets it. VertexHasNormal serves here as an "already
// collected" mark, so the marks left behind say nothing about normals until SmoothVertexNormals
// resets them. The caller owns the list.
std::unique_ptr<TSharePolygonsPoint3DList> C3DPrimitive::CollectSharedPoints() {
  UpdateBounds();
  auto list = std::make_unique<TSharePolygonsPoint3DList>();
  const std::int32_t n = Faces.GetCount();
  for (CPolygon* face : Faces)
    if (face != nullptr) ResetMarks(*face, false);
  // The faces' boxes in a 3D index; a face looks only at later faces of its FaceId whose boxes
  // come within twice the margin.
  std::vector<TIndexBox3D> boxes(static_cast<std::size_t>(n));
  std::vector<T3DCoordDef> lo(static_cast<std::size_t>(n)), hi(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    CPolygon* face = Faces[i];
    if (face == nullptr || face->PointCount == 0) {
      // Null and empty faces still get a box, so that positions in the index stay equal to
      // positions in Faces.
      for (int k = 0; k < 3; ++k) boxes[i].Min[k] = boxes[i].Max[k] = -FLT_MAX;
      continue;
    }
    face->Get3DBounds(lo[i], hi[i]);
    boxes[i].Min[0] = lo[i].x, boxes[i].Min[1] = lo[i].y, boxes[i].Min[2] = lo[i].z;
    boxes[i].Max[0] = hi[i].x, boxes[i].Max[1] = hi[i].y, boxes[i].Max[2] = hi[i].z;
  }
  const CBoxGrid3D index(boxes);
  std::vector<int> near;
  std::vector<TTransformMatrix> inverses(static_cast<std::size_t>(n));
  std::vector<bool> inverted(static_cast<std::size_t>(n), false);
  for (std::int32_t i = 0; i + 1 < n; ++i) {
    CPolygon* f = Faces[i];
    if (f == nullptr || f->PointCount == 0) continue;
    index.QuerySorted(boxes[i].Grown(2 * kSameBoxMargin), near);
    std::vector<CPolygon*> later;
    std::vector<std::int32_t> laterIndex;
    for (int j : near) {
      if (j <= i) continue;
      CPolygon* g = Faces[j];
      if (g == nullptr || g->PointCount == 0 || g->FaceId != f->FaceId) continue;
      const float* a0 = &lo[i].x;
      const float* a1 = &hi[i].x;
      const float* b0 = &lo[j].x;
      const float* b1 = &hi[j].x;
      bool overlap = true;
      for (int k = 0; k < 3 && overlap; ++k)
        overlap = a0[k] - kSameBoxMargin < b1[k] + kSameBoxMargin && a1[k] + kSameBoxMargin > b0[k] - kSameBoxMargin;
      if (!overlap) continue;
      later.push_back(g);
      laterIndex.push_back(j);
    }
    // A use stores its point index in 16 bits, so points from 32767 on are not collected.
    const std::int32_t points = std::min<std::int32_t>(f->PointCount, std::numeric_limits<std::int16_t>::max());
    for (std::int32_t k = 0; k < points; ++k) {
      // A mark found here was set by an earlier face that already took this vertex into its own
      // shared point.
      if (f->VertexHasNormal[k] != 0) continue;
      f->VertexHasNormal[k] = 1;
      auto* shared = new TSharePolygonsPoint3DClass;
      const T3DCoordDef p = f->GetPoint3D(k);
      shared->x = p.x, shared->y = p.y, shared->z = p.z;
      shared->Uses.Add(new TPolygonWithPointIndex{f, static_cast<std::int16_t>(k)});
      for (std::size_t q = 0; q < later.size(); ++q) {
        CPolygon* g = later[q];
        std::int32_t match = -1;
        const std::int32_t gPoints = std::min<std::int32_t>(g->PointCount, std::numeric_limits<std::int16_t>::max());
        for (std::int32_t m = 0; m < gPoints && match < 0; ++m) {
          // The first free vertex within reach is taken, not the nearest, and each vertex belongs
          // to one shared point at most.
          if (g->VertexHasNormal[m] != 0) continue;
          const T3DCoordDef r = g->GetPoint3D(m);
          const double dx = static_cast<double>(r.x) - p.x, dy = static_cast<double>(r.y) - p.y,
                       dz = static_cast<double>(r.z) - p.z;
          if (std::sqrt(dx * dx + dy * dy + dz * dz) < kSamePoint) match = m;
        }
        if (match >= 0) {
          g->VertexHasNormal[match] = 1;
          shared->Uses.Add(new TPolygonWithPointIndex{g, static_cast<std::int16_t>(match)});
          continue;
        }
        // The later face has no free vertex here, but the point may still lie on its area or edge,
        // as where a long edge meets two short ones. The inverse placement is made only when first
        // needed and kept for the face's other points.
        const std::int32_t j = laterIndex[q];
        if (!inverted[j]) {
          TTransformMatrix::Invert(g->Placement, inverses[j]);
          inverted[j] = true;
        }
        double local[4] = {p.x, p.y, p.z, 1.0};
        TTransformMatrix::TransformVector(inverses[j], local);
        bool touch = false;
        // Index -1 marks a face without a vertex of its own here: its normal counts in the
        // average, but nothing is written back to it.
        if (std::fabs(local[2]) <= kInPlane &&
            g->ContainsPoint(static_cast<float>(local[0]), static_cast<float>(local[1]), touch, true))
          shared->Uses.Add(new TPolygonWithPointIndex{g, -1});
      }
      list->Add(shared);
    }
  }
  return list;
}

// Expects points from CollectSharedPoints on the same, unchanged faces. The list comes back with
// the Uses of every handled point freed, so smoothing again needs a fresh collection. With a null
// list the faces are only reset.
TSharePolygonsPoint3DList* C3DPrimitive::SmoothVertexNormals(double angleDegrees, TSharePolygonsPoint3DList* points) {
  const double a = angleDegrees * std::numbers::pi / 180.0;
  // For 30 degrees the limits are 15 for faces of unlike size, 30 for similar ones and 45 for two
  // small ones.
  const double narrow = a * 0.5, wide = a * 1.5;
  T3DCoordDef lo, hi;
  GetBounds(lo, hi);
  double reference = 0.0;
  if (lo.x != FLT_MAX) {
    const double ex = static_cast<double>(hi.x) - lo.x, ey = static_cast<double>(hi.y) - lo.y,
                 ez = static_cast<double>(hi.z) - lo.z;
    // A 100 x 50 x 10 part gives 5000, so faces under 8 in area are small. Without bounds it stays
    // 0 and no face is small.
    reference = std::max({ex * ey, ex * ez, ey * ez});
  }
  for (CPolygon* face : Faces) {
    if (face == nullptr) continue;
    // Has to come after collecting, whose marks it wipes; the normals are refreshed before any
    // angle or sum reads them.
    ResetMarks(*face, true);
    face->UpdateNormal();
  }
  if (points == nullptr) return points;
  std::vector<TPolygonWithPointIndex*> left, cluster;
  for (TSharePolygonsPoint3DClass* shared : *points) {
    // Nine uses are still smoothed, ten are not; a skipped point keeps its uses.
    if (shared == nullptr || shared->Uses.GetCount() >= kMostUses) continue;
    // Only pointers are copied: Uses still owns the objects, so it is freed after the last
    // cluster.
    left.assign(shared->Uses.begin(), shared->Uses.end());
    while (!left.empty()) {
      cluster.assign(1, left.front());
      left.erase(left.begin());
      // The cluster grows while it is walked, so faces join through their neighbours: with a limit
      // of 30, similar faces at 0, 20 and 40 degrees all end up together.
      for (std::size_t s = 0; s < cluster.size() && !left.empty(); ++s) {
        CPolygon& seed = *cluster[s]->Polygon;
        for (std::size_t w = 0; w < left.size();) {
          CPolygon& other = *left[w]->Polygon;
          bool join = false;
          if (other.FaceId == seed.FaceId) {
            const double angle = AngleBetweenPolygonNormals(seed, other);
            const double areaS = AreaOf(seed), areaW = AreaOf(other);
            // With a reference of 5000, areas 4 and 5 (ratios 1250 and 1000) use the wide limit,
            // 100 and 150 the plain angle, 100 and 300 the narrow one.
            if (reference / areaS > kSmallFace && reference / areaW > kSmallFace && angle <= wide)
              join = true;
            else if (std::max(areaS, areaW) < 2 * std::min(areaS, areaW))
              join = angle <= a;
            else
              join = angle <= narrow;
          }
          if (join) {
            cluster.push_back(left[w]);
            // Erasing moves the next use into place w, so w advances only when nothing joined.
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(w));
          } else {
            ++w;
          }
        }
      }
      // A face left alone gets no vertex normal and its mark stays 0.
      if (cluster.size() < 2) continue;
      double sum[3] = {0.0, 0.0, 0.0};
      // Unit weight for each face, whatever its area.
      for (const TPolygonWithPointIndex* use : cluster)
        for (int k = 0; k < 3; ++k) sum[k] += use->Polygon->Normal[k];
      const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
      // Normals that cancel out give no direction, so these vertices stay unmarked.
      if (length <= 0.0) continue;
      for (const TPolygonWithPointIndex* use : cluster) {
        CPolygon& face = *use->Polygon;
        if (use->Index < 0 || use->Index >= face.PointCount) continue;
        // Three floats per vertex: vertex 4 fills places 12 to 14.
        for (int k = 0; k < 3; ++k) face.VertexNormals[3 * use->Index + k] = static_cast<float>(sum[k] / length);
        face.VertexHasNormal[use->Index] = 1;
      }
    }
    // The clusters' uses are spent.
    shared->Uses.FreeAll();
  }
  return points;
}
