/*
 * Turns the milling parameters of an outline's item into the cross-section of its wall: a closed
 * polygon with two far corners at the smallest x and the shaped curve between them. Build draws,
 * scales, extends and if need be mirrors that polygon, while AnalyseProfile records where the
 * curve and the far corners lie in its point list. The width and inset getters and FitsOutline
 * read those indices, so they follow a Build. A null Profile stands for a plain wall, and the
 * getters then give 0.
 */
#include "part3d/edge_polygons.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "drawing/circular.h"
#include "drawing/drawing_prim.h"
#include "foundation/thread_spec.h"
#include "mill/mill_params.h"

namespace {

// Points whose x differs by no more than this count as lying on one vertical edge.
constexpr float kSameX = 0.0001f;

// A group is represented by its first member, a single item by itself; parameters of another class
// give null through the cast.
CMillParams* MillParamsOf(CDrawingPrim* item) {
  if (item == nullptr) return nullptr;
  CDrawingPrim* first = item->GetItem(0);
  if (first == nullptr) first = item;
  return dynamic_cast<CMillParams*>(first->GetMachineParams());
}

// Adding n before the second remainder keeps negative indices in range: Wrap(-1, 6) is 5.
std::int32_t Wrap(std::int32_t i, std::int32_t n) { return ((i % n) + n) % n; }

// The quadrilateral between the outline's edge and the grown outline's edge.
bool QuadCrossesItself(const T2DCoordDef& a, const T2DCoordDef& b, const T2DCoordDef& c, const T2DCoordDef& d) {
  CPolygon quad;
  quad.SetPointCount(4);
  quad.Points[0] = a;
  quad.Points[1] = b;
  quad.Points[2] = c;
  quad.Points[3] = d;
  return quad.IsSelfIntersecting();
}

}  // namespace

// The profile is drawn in units divided by the scale a and enlarged afterwards: with d = 10 and a
// = 2 it is drawn 5 high. c and e are the levels its top and bottom are extended to, or
// kNoProfileExtension. A height of 0.01 or less, missing parameters or a failed drawing leave
// Profile null.
void CEdgePolygonContainer::Build(bool keepOrientation, double a, double step, double c, double d, double e) {
  Profile.reset();
  if (!(d > 0.01)) return;
  CMillParams* params = MillParamsOf(SourceItem);
  if (params == nullptr) return;
  if (!(a > 0.0)) a = 1.0;
  Height = d;
  auto profile = std::make_unique<CPolygon>();
  PointedFloor = params->FNearSide.WallFlag == 0;
  bool plainWallCheck = true;
  T2DCoordDef minCorner{}, maxCorner{};
  try {
    if (!params->BuildEdgeProfile(*profile, minCorner, maxCorner, step / a, d / a, false, true, 1.0)) profile.reset();
  } catch (...) {
    profile.reset();  // a profile that cannot be drawn leaves a plain wall
  }

  CDrawingPrim* first = SourceItem->GetItem(0);
  auto* circle = dynamic_cast<CCircle*>(first != nullptr ? first : SourceItem);
  if (profile != nullptr && ThreadsShown && params->FNearSide.Threaded && circle != nullptr) {
    // A probe gets no notch, and skipping the plain-wall check keeps its profile even if it is a
    // mere rectangle.
    if (step == kProbeProfileStep) {
      plainWallCheck = false;
    } else if (d / a > 3.0) {
      // The thread shows as one V notch near the top of the wall. With a = 1 and d = 11, t is 8
      // and the notch spans 7 to 9; a radius of 3 over a drill radius of 2.5 makes it 0.5 deep.
      const double t = 0.9090909090909091 * d / a - 2.0 / a;
      const double r = GetTapDrillDiameter(params->FNearSide.Thread) * 0.5 * a;
      const double R = circle->Radius;
      const double depth = std::min(R - r, R / 3.0) / a;
      // GetMaxX reads the member, so the profile is lent to it for this one call.
      Profile = std::move(profile);
      const float x0 = GetMaxX();
      profile = std::move(Profile);
      CPolygon notch;
      const float lo = static_cast<float>(t - 1.0 / a), hi = static_cast<float>(t + 1.0 / a);
      notch.InsertPoint(x0 + 40.0f, lo, notch.PointCount);
      notch.InsertPoint(x0 + 0.1f, lo, notch.PointCount);
      notch.InsertPoint(static_cast<float>(x0 - depth), static_cast<float>(t), notch.PointCount);
      notch.InsertPoint(x0 + 0.1f, hi, notch.PointCount);
      notch.InsertPoint(x0 + 40.0f, hi, notch.PointCount);
      notch.UpdateProperties();
      const std::int8_t relation = profile->GetRelation(notch, nullptr, false, false);
      std::unique_ptr<TListT<CPolygon>> pieces = profile->Subtract(notch, relation);
      if (pieces != nullptr && pieces->GetCount() == 1) {
        // The difference may start anywhere: the profile's own order is put back (far corner at
        // the top first, clockwise), which the extensions below rely on.
        CPolygon* piece = pieces->GetItem(0);
        std::vector<T2DCoordDef> points(piece->Points.begin(), piece->Points.begin() + piece->PointCount);
        piece->UpdateProperties();
        if (!piece->Clockwise) std::reverse(points.begin(), points.end());
        float minX = FLT_MAX;
        for (const T2DCoordDef& p : points) minX = std::min(minX, p.x);
        std::size_t start = 0;
        bool found = false;
        for (std::size_t i = 0; i < points.size(); ++i) {
          if (std::fabs(points[i].x - minX) > kSameX) continue;
          if (!found || points[i].y > points[start].y) start = i;
          found = true;
        }
        std::rotate(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(start), points.end());
        profile->SetPointCount(static_cast<std::int32_t>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i) profile->Points[i] = points[i];
        profile->UpdateProperties();
      }
    }
  }
  if (profile != nullptr) {
    try {
      profile->Scale(static_cast<float>(a), 0.0f, 0.0f);
      profile->UpdateProperties();
    } catch (...) {
      profile.reset();  // as a profile that could not be drawn
    }
  }
  if (profile == nullptr) return;
  Profile = std::move(profile);
  if (plainWallCheck && AnalyseProfile()) {
    Profile.reset();
    return;
  }
  // Needed for the probe, where the condition above stops before the indices are set.
  AnalyseProfile();
  CPolygon& p = *Profile;
  if (e != kNoProfileExtension && std::fabs(e) > 0.0001) {
    const std::int32_t n = p.PointCount;
    const std::int32_t before = n;
    // A positive e lifts the whole curve and runs a straight wall from its lower end down to 0; a
    // negative one leaves the curve and continues the wall down to e. With e = 5 a lower end at
    // (10, 0) moves to (10, 5) and a new point (10, 0) follows it.
    if (e > 0) {
      for (std::int32_t i = 0; i < n; ++i) p.Points[i].y += static_cast<float>(e);
      p.Points[n - 1].y = 0.0f;
      p.InsertPoint(p.Points[n - 2].x, 0.0f, n - 1);
    } else {
      p.Points[n - 1].y = static_cast<float>(e);
      p.InsertPoint(p.Points[n - 2].x, static_cast<float>(e), n - 1);
    }
    const std::int32_t inserted = p.PointCount;
    p.RemoveRedundantPoints();
    // One point more before the last far corner shifts the end indices by one; if the cleanup
    // removed points, they must be searched again.
    if (p.PointCount == inserted && inserted > before) {
      ++SecondFarCorner;
      ++CurveEnd;
    } else {
      AnalyseProfile();
    }
  }
  if (c != kNoProfileExtension && p.PointCount > 1) {
    const std::int32_t before = p.PointCount;
    // Relies on point 0 being the upper far corner. CurveStart keeps its index and now names the
    // new top point.
    p.Points[0].y = static_cast<float>(c);
    p.InsertPoint(p.Points[1].x, static_cast<float>(c), 1);
    if (p.PointCount > before) {
      ++SecondFarCorner;
      ++CurveEnd;
    }
  }
  p.UpdateProperties();
  // Mirrors the curve about its largest x, leaving the far corners: with v = 10, an x of 8 becomes
  // 12. The edge width is unchanged.
  if (!keepOrientation) {
    const float v = GetMaxX();
    for (std::int32_t i = CurveStart; i <= CurveEnd && i < p.PointCount; ++i) p.Points[i].x = 2.0f * v - p.Points[i].x;
    p.UpdateProperties();
  }
}

// Finds the far edge from the first point of smallest x, its partner being the next point or else
// the previous one. With 6 points and the far corners at 0 and 5, the curve runs from 1 to 4. True
// means a plain wall: at most four points and a vertical edge at the largest x. The indices are
// set in that case too.
bool CEdgePolygonContainer::AnalyseProfile() {
  if (Profile == nullptr || Profile->PointCount < 3) return false;
  const CPolygon& p = *Profile;
  const std::int32_t n = p.PointCount;
  std::int32_t a = 0;
  for (std::int32_t i = 1; i < n; ++i)
    if (p.Points[i].x < p.Points[a].x) a = i;
  if (std::fabs(p.Points[Wrap(a + 1, n)].x - p.Points[a].x) <= kSameX) {
    CurveStart = static_cast<std::uint16_t>(Wrap(a + 2, n));
    CurveEnd = static_cast<std::uint16_t>(Wrap(a - 1, n));
    FarCorner = static_cast<std::uint16_t>(a);
    SecondFarCorner = static_cast<std::uint16_t>(Wrap(a + 1, n));
  } else {
    CurveStart = static_cast<std::uint16_t>(Wrap(a + 1, n));
    CurveEnd = static_cast<std::uint16_t>(Wrap(a - 2, n));
    FarCorner = static_cast<std::uint16_t>(a);
    SecondFarCorner = static_cast<std::uint16_t>(Wrap(a - 1, n));
  }
  if (n > 4) return false;
  std::int32_t b = 0;
  for (std::int32_t i = 1; i < n; ++i)
    if (p.Points[i].x > p.Points[b].x) b = i;
  return std::fabs(p.Points[Wrap(b + 1, n)].x - p.Points[b].x) <= kSameX ||
         std::fabs(p.Points[Wrap(b - 1, n)].x - p.Points[b].x) <= kSameX;
}

float CEdgePolygonContainer::GetMaxX() const {
  if (Profile == nullptr || Profile->PointCount == 0) return 0.0f;
  float m = -FLT_MAX;
  for (std::int32_t i = 0; i < Profile->PointCount; ++i) m = std::max(m, Profile->Points[i].x);
  return m;
}

float CEdgePolygonContainer::GetInnerMinX() const {
  if (Profile == nullptr) return 0.0f;
  float m = FLT_MAX;
  for (std::int32_t i = 0; i < Profile->PointCount; ++i) {
    // The far corners hold the smallest x and would make the edge width the whole depth of the
    // profile.
    if (i == FarCorner || i == SecondFarCorner) continue;
    m = std::min(m, Profile->Points[i].x);
  }
  return m;
}

float CEdgePolygonContainer::GetEdgeWidth() const {
  if (Profile == nullptr) return 0.0f;
  return GetMaxX() - GetInnerMinX();
}

// Distance of the curve's higher end from the largest x, by which the caller offsets the top face
// to meet the wall.
float CEdgePolygonContainer::GetTopInset() const {
  if (Profile == nullptr || Profile->PointCount == 0) return 0.0f;
  const std::int32_t n = Profile->PointCount;
  const T2DCoordDef& s = Profile->Points[std::min<std::int32_t>(CurveStart, n - 1)];
  const T2DCoordDef& e = Profile->Points[std::min<std::int32_t>(CurveEnd, n - 1)];
  return GetMaxX() - (s.y > e.y ? s.x : e.x);
}

float CEdgePolygonContainer::GetBottomInset() const {
  if (Profile == nullptr || Profile->PointCount == 0) return 0.0f;
  const std::int32_t n = Profile->PointCount;
  const T2DCoordDef& s = Profile->Points[std::min<std::int32_t>(CurveStart, n - 1)];
  const T2DCoordDef& e = Profile->Points[std::min<std::int32_t>(CurveEnd, n - 1)];
  return GetMaxX() - (s.y < e.y ? s.x : e.x);
}

bool CEdgePolygonContainer::FitsOutline(const CPolygon& outline, bool outward) const {
  if (Profile == nullptr || outline.PointCount < 3) return false;
  const float w = GetEdgeWidth();
  CPolygon grown;
  grown.CopyFrom(outline, false);
  grown.UpdateProperties();
  grown.OffsetVertices(outward ? -w : w);
  grown.UpdateProperties();
  if (grown.IsSelfIntersecting()) return false;
  const std::int32_t n = std::min(outline.PointCount, grown.PointCount);
  // Catches edges that turn round when offset, which the test above can miss: a 3 by 10 rectangle
  // moved in by 2 becomes a simple 1 by 6 one, but its short edges have reversed and their
  // quadrilaterals cross.
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t j = (i + 1) % n;
    if (QuadCrossesItself(outline.Points[i], outline.Points[j], grown.Points[j], grown.Points[i])) return false;
  }
  return grown.GetRelation(outline, nullptr, false, false) != 0;
}
