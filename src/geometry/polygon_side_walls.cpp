// The wall polygons of an extruded outline from the chains of intersection points that other
// faces leave on its walls: each closed loop traced on one wall (a wall is the sweep of one
// straight edge of the outline along its normal) becomes a polygon in that wall's plane, with
// the chains lying wholly inside it as holes.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "foundation/angles.h"
#include "geometry/intersect3d.h"
#include "geometry/polygon.h"

namespace {

constexpr double kJoint = 0.01;
// The outline chain's segment ids lie apart from the ids of the intersections.
constexpr std::int32_t kOutlineSegmentBase = 30000;

using TChain = TIntersectPoint3DStruct;

bool NearXY(const TMappedPoint3D& a, const TMappedPoint3D& b) {
  return std::fabs(static_cast<double>(a.x) - b.x) <= kJoint && std::fabs(static_cast<double>(a.y) - b.y) <= kJoint;
}

void RemovePoint(TChain& chain, std::int32_t k) {
  std::copy(chain.Points + k + 1, chain.Points + chain.Count, chain.Points + k);
  --chain.Count;
}

bool OneSource(const TChain& chain) {
  for (std::int32_t k = 1; k < chain.Count; ++k)
    if (chain.Points[k].SourceId != chain.Points[0].SourceId) return false;
  return true;
}

// Whether the point ends its run towards the front (the point after it belongs elsewhere) or
// towards the back.
bool EndsTowardsFront(const TChain& c, std::int32_t k) {
  if (k == c.Count - 1) return true;
  const TIntersectPoint3D& p = c.Points[k];
  const TIntersectPoint3D& q = c.Points[k + 1];
  return q.SourceId != p.SourceId || (q.SegmentId != p.SegmentId && !IntersectPointsMeet(p, q, kJoint));
}

bool EndsTowardsBack(const TChain& c, std::int32_t k) {
  if (k == 0) return true;
  const TIntersectPoint3D& p = c.Points[k];
  const TIntersectPoint3D& q = c.Points[k - 1];
  return q.SourceId != p.SourceId || (q.SegmentId != p.SegmentId && !IntersectPointsMeet(p, q, kJoint));
}

struct TStart {
  std::int32_t Chain = -1, Index = -1;
  bool Forward = true;
  float Height = -FLT_MAX;
};

// The highest place where a loop may begin: a change of wall along a chain, else a break in its
// segments, else its first point.
TStart FindStart(TListT<TChain>& chains) {
  TStart best;
  auto offer = [&](std::int32_t c, std::int32_t k, bool forward, float height) {
    if (best.Chain < 0 || height > best.Height) best = TStart{c, k, forward, height};
  };
  for (std::int32_t c = 0; c < chains.GetCount(); ++c) {
    const TChain& chain = *chains[c];
    if (chain.Count == 0) continue;
    bool found = false;
    for (int pass = 0; pass < 2 && !found; ++pass) {
      for (std::int32_t k = 0; k < chain.Count; ++k) {
        const std::int32_t j = (k + chain.Count - 1) % chain.Count;
        const TIntersectPoint3D& p = chain.Points[k];
        const TIntersectPoint3D& q = chain.Points[j];
        const bool change = pass == 0 ? p.SourceId != q.SourceId : p.SegmentId != q.SegmentId && !IntersectPointsMeet(p, q, kJoint);
        if (!change) continue;
        found = true;
        // The higher of the two, the predecessor on a tie.
        if (p.u > q.u)
          offer(c, k, true, p.u);
        else
          offer(c, j, false, q.u);
      }
    }
    if (!found) offer(c, 0, true, chain.Points[0].u);
  }
  return best;
}

}  // namespace

std::unique_ptr<TListT<CPolygon>> CPolygon::BuildSideWalls(const TTransformMatrix& inverse,
                                                           TListT<TIntersectPoint3DStruct>& chains,
                                                           bool addOutline) {
  auto result = std::make_unique<TListT<CPolygon>>(true, true);
  const std::int32_t n = CheckedCount();
  // Without chains there is no wall to close, outline or not.
  if (n < 2 || chains.GetCount() == 0) return result;

  if (addOutline) {
    auto outline = std::make_unique<TChain>();
    outline->Count = 2 * n;
    outline->Points = new TIntersectPoint3D[static_cast<std::size_t>(2 * n)];
    for (std::int32_t i = 0; i < n; ++i) {
      const T3DCoordDef w = GetPoint3D(i);
      for (int half = 0; half < 2; ++half) {
        TIntersectPoint3D& p = outline->Points[2 * i + half];
        p.x = w.x;
        p.y = w.y;
        p.z = w.z;
        p.Polygon = this;
        p.Edge = i;
        p.SourceId = half == 0 ? (i + n - 1) % n + 1 : i + 1;
        p.SegmentId = p.SourceId + kOutlineSegmentBase;
      }
    }
    const TChain* first = chains[0];
    const bool below = first->Count > 0 && MapIntersectPoint(inverse, first->Points[0]).z < 0.0f;
    if (below)
      chains.Insert(0, outline.release());
    else
      chains.Add(outline.release());
  }

  // Chains on one wall only are hole candidates; they leave the list.
  TListT<TChain> holes(true, true);
  for (std::int32_t c = chains.GetCount() - 1; c >= 0; --c) {
    TChain* chain = chains[c];
    if (chain->Count == 0 || !OneSource(*chain)) continue;
    chains.Delete(c);
    holes.Insert(0, chain);
  }
  for (TChain* chain : chains)
    for (std::int32_t k = 0; k < chain->Count; ++k) chain->Points[k].u = MapIntersectPoint(inverse, chain->Points[k]).z;

  std::vector<TMappedPoint3D> loop;
  for (;;) {
    const TStart start = FindStart(chains);
    if (start.Chain < 0) break;
    TChain* chain = chains[start.Chain];
    TIntersectPoint3D current = chain->Points[start.Index];
    RemovePoint(*chain, start.Index);
    std::int32_t at = start.Index;  // where the next point forward now lies
    bool forward = start.Forward;
    const std::int32_t source = current.SourceId;
    loop.clear();
    loop.push_back(MapIntersectPoint(inverse, current));
    const TMappedPoint3D origin = loop.front();
    bool closed = false;
    for (;;) {
      // A chain closes on itself: the walk goes round past its ends.
      const std::int32_t next =
          chain->Count == 0 ? -1 : (forward ? at % chain->Count : (at - 1 + chain->Count) % chain->Count);
      if (next >= 0) {
        const TIntersectPoint3D& p = chain->Points[next];
        const bool joint = p.SegmentId != current.SegmentId && IntersectPointsMeet(p, current, kJoint);
        if (p.SourceId == source && (p.SegmentId == current.SegmentId || joint)) {
          current = p;
          RemovePoint(*chain, next);
          at = next;
          if (!joint) loop.push_back(MapIntersectPoint(inverse, current));
          continue;
        }
      }
      // A jump to the end of another run on this wall above or below the current point.
      const TMappedPoint3D here = MapIntersectPoint(inverse, current);
      const bool atOrigin = NearXY(here, origin);
      std::int32_t bestChain = -1, bestIndex = -1;
      bool bestForward = true;
      float bestHeight = 0.0f;
      for (std::int32_t c = 0; c < chains.GetCount(); ++c) {
        const TChain& other = *chains[c];
        for (std::int32_t k = 0; k < other.Count; ++k) {
          const TIntersectPoint3D& p = other.Points[k];
          if (p.SourceId != source) continue;
          const bool front = EndsTowardsFront(other, k), back = EndsTowardsBack(other, k);
          if (!front && !back) continue;
          const TMappedPoint3D l = MapIntersectPoint(inverse, p);
          if (!NearXY(l, here)) continue;
          const bool better = atOrigin ? l.z > here.z && (bestChain < 0 || l.z < bestHeight)
                                       : l.z < here.z && (bestChain < 0 || l.z > bestHeight);
          if (!better) continue;
          bestChain = c;
          bestIndex = k;
          bestForward = back;  // away from its end
          bestHeight = l.z;
        }
      }
      if (bestChain < 0) {
        closed = atOrigin;
        break;
      }
      chain = chains[bestChain];
      current = chain->Points[bestIndex];
      RemovePoint(*chain, bestIndex);
      at = bestIndex;
      forward = bestForward;
      loop.push_back(MapIntersectPoint(inverse, current));
    }
    if (!closed || loop.size() < 3) continue;

    // The wall's frame: at the loop's highest point, x along the wall's edge, y up the wall.
    std::size_t top = 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < loop.size(); ++i) {
      if (loop[i].z > loop[top].z) top = i;
      sum += loop[i].z;
    }
    const std::int32_t k = ((source % n) + n) % n;
    const std::int32_t before = ((source - 1) % n + n) % n;
    const T2DCoordDef& a = Points[static_cast<std::size_t>(Clockwise ? k : before)];
    const T2DCoordDef& b = Points[static_cast<std::size_t>(Clockwise ? before : k)];
    TTransformMatrix frame = Placement;
    TTransformMatrix::Translate(frame, loop[top].x, loop[top].y, loop[top].z);
    TTransformMatrix::Rotate(frame, NormalizeAngle(VectorAngle(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y)), 0);
    TTransformMatrix::Rotate(frame, std::numbers::pi / 2, 2);
    TTransformMatrix frameInverse, toFrame;
    TTransformMatrix::Invert(frame, frameInverse);
    TTransformMatrix::Multiply(Placement, frameInverse, toFrame);

    auto wall = std::make_unique<CPolygon>();
    wall->Placement = frame;
    wall->SetPointCount(static_cast<std::int32_t>(loop.size()));
    for (std::size_t i = 0; i < loop.size(); ++i) {
      float x, y, z;
      TransformPoint3D(toFrame, loop[i].x, loop[i].y, loop[i].z, x, y, z);
      wall->Points[i] = T2DCoordDef{x, y};
    }
    wall->UpdateProperties();
    wall->Reversed = sum / static_cast<double>(loop.size()) >= 0.0;

    for (std::int32_t h = 0; h < holes.GetCount();) {
      TChain* hole = holes[h];
      float x, y, z;
      TransformPoint3D(frameInverse, hole->Points[0].x, hole->Points[0].y, hole->Points[0].z, x, y, z);
      bool touch = false;
      if (hole->Points[0].SourceId != source || !wall->ContainsPoint(x, y, touch, false)) {
        ++h;
        continue;
      }
      CPolygon outline;
      const TIntersectPoint3D* taken = nullptr;
      for (std::int32_t i = 0; i < hole->Count; ++i) {
        const TIntersectPoint3D& p = hole->Points[i];
        if (taken != nullptr && IntersectPointsMeet(p, *taken, kJoint)) continue;
        TransformPoint3D(frameInverse, p.x, p.y, p.z, x, y, z);
        outline.Points.push_back(T2DCoordDef{x, y});
        taken = &p;
      }
      // A closed chain ends where it began: the repeated first point would be a zero-length edge.
      if (outline.Points.size() > 1 && taken != nullptr && IntersectPointsMeet(*taken, hole->Points[0], kJoint)) outline.Points.pop_back();
      outline.PointCount = static_cast<std::int32_t>(outline.Points.size());
      outline.UpdateProperties();
      wall->AddHole(outline);
      holes.Delete(h);
      delete hole;
    }
    if (wall->Holes.GetCount() > 0) {
      wall->MergeHoles();
      // The holes take their share of the wall's area (the solid's surface sums it).
      wall->UpdateProperties();
    }
    result->Add(wall.release());
  }
  return result;
}
