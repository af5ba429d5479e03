// One outline definition as an item solid: a prism over the outline between a bottom and a top
// level chosen by the source item's region role and heights, its walls shaped by the outline's
// edge effect, placed in part space.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "drawing/drawing_prim.h"
#include "geometry/polygon.h"
#include "part3d/machined_part.h"

namespace {

constexpr double kZeroHeight = 1e-10;
constexpr double kZeroBase = 0.0001;
// How far under an item's height the material is looked for when the height lies on a face.
constexpr double kOnFloor = 0.001;

std::uint8_t RoleOf(CDrawingPrim* item) {
  const std::uint8_t role = item != nullptr ? item->GetRegionRole() : 0;
  // The drawing only makes roles 0 to 3; anything else is taken for the automatic one.
  return role <= 3 ? role : 0;
}

// A mirrored placement leaves the faces in left-handed frames: their outlines, seen along their
// normals, run the other way. Each such face gets its local y axis turned over (and its points'
// y with it): the same points in space, in a frame whose x and y axes cross into its normal, as
// every face of an unmirrored solid has.
void RightHandedFrames(C3DPrimitive& t) {
  for (CPolygon* face : t.Faces) {
    if (face == nullptr || TTransformMatrix::Determinant(face->Placement) >= 0.0) continue;
    for (int k = 4; k < 8; ++k) face->Placement.M[k] = -face->Placement.M[k];
    for (std::int32_t i = 0; i < face->PointCount; ++i) face->Points[i].y = -face->Points[i].y;
    face->UpdateProperties();
    face->RefreshBounds();
  }
}

// Re-expresses every face of the item solid in a frame whose origin is the point of its plane
// nearest the part's middle. An open prism's walls start at its far end, thousands of units off:
// in single precision the points the solid operations cut there at the part's faces would lie a
// few ten-thousandths beside them, and the part's surface would not close.
void FrameFacesAtThePart(C3DPrimitive& t, const CMachine3DPrimitive& s) {
  const double cx = (s.OuterBox[0] + s.OuterBox[2]) / 2, cy = (s.OuterBox[1] + s.OuterBox[3]) / 2,
               cz = s.Thickness / 2;
  for (CPolygon* face : t.Faces) {
    if (face == nullptr) continue;
    TTransformMatrix inverse;
    TTransformMatrix::Invert(face->Placement, inverse);
    double x, y, z;
    TTransformMatrix::TransformPoint(inverse, cx, cy, cz, x, y, z);
    TTransformMatrix at = face->Placement;
    TTransformMatrix::TransformPoint(face->Placement, x, y, 0.0, at.M[12], at.M[13], at.M[14]);
    face->Rebase(at);
  }
}

// The points of an outline at which the builder looks for material under it: a point inside it
// first, then the points of a grid over its box that lie well inside it (not within a
// hundredth of its size of its edges, where they could lie in another solid's wall), then points
// a little inside its corners and along its edges: an outline crossing a deeper pocket cut before
// it may stand over material only in a strip along one edge, narrower than the grid's step.
std::vector<T2DCoordDef> MaterialProbesOf(const CPolygon& outline) {
  constexpr int kGrid = 9;
  std::vector<T2DCoordDef> probes;
  T2DCoordDef inner{};
  if (InteriorPointOf(outline, inner)) probes.push_back(inner);
  if (outline.PointCount < 3) return probes;
  T2DCoordDef lo{}, hi{};
  outline.GetBounds(lo, hi);
  const double w = static_cast<double>(hi.x) - lo.x, hgt = static_cast<double>(hi.y) - lo.y;
  const double margin = std::max(0.01 * std::max(w, hgt), 0.01);
  bool touch = false;
  auto wellInside = [&](double x, double y) {
    for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {margin, 0.0}, {-margin, 0.0}, {0.0, margin}, {0.0, -margin}})
      if (!outline.ContainsPoint(static_cast<float>(x + dx), static_cast<float>(y + dy), touch, false) || touch)
        return false;
    return true;
  };
  for (int i = 0; i < kGrid; ++i)
    for (int j = 0; j < kGrid; ++j) {
      const double x = lo.x + w * (i + 0.5) / kGrid, y = lo.y + hgt * (j + 0.5) / kGrid;
      if (wellInside(x, y)) probes.push_back(T2DCoordDef{static_cast<float>(x), static_cast<float>(y)});
    }
  // Beside the rim: a tenth of the outline's narrower side in, between a twentieth of a
  // millimetre and one, on either side of each corner's bisector and of each edge's quarter
  // points, whichever lies inside. At most some 256 of them, spread over the rim.
  const double inset = std::clamp(0.1 * std::min(w, hgt), 0.05, 1.0);
  auto insideNear = [&](double x, double y) {
    return outline.ContainsPoint(static_cast<float>(x), static_cast<float>(y), touch, false) && !touch;
  };
  auto probeBeside = [&](double x, double y, double nx, double ny) {
    const double length = std::hypot(nx, ny);
    if (length <= 1e-12) return;
    nx *= inset / length, ny *= inset / length;
    if (insideNear(x + nx, y + ny))
      probes.push_back(T2DCoordDef{static_cast<float>(x + nx), static_cast<float>(y + ny)});
    else if (insideNear(x - nx, y - ny))
      probes.push_back(T2DCoordDef{static_cast<float>(x - nx), static_cast<float>(y - ny)});
  };
  const std::int32_t n = outline.PointCount;
  const std::int32_t stride = std::max<std::int32_t>(1, n / 64);
  for (std::int32_t i = 0; i < n; i += stride) {
    const T2DCoordDef& p = outline.Points[static_cast<std::size_t>((i + n - 1) % n)];
    const T2DCoordDef& c = outline.Points[static_cast<std::size_t>(i)];
    const T2DCoordDef& q = outline.Points[static_cast<std::size_t>((i + 1) % n)];
    const double ax = static_cast<double>(c.x) - p.x, ay = static_cast<double>(c.y) - p.y;
    const double bx = static_cast<double>(q.x) - c.x, by = static_cast<double>(q.y) - c.y;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (la <= 1e-12 || lb <= 1e-12) continue;
    // The corner's bisector: the sum of the two edges' normals.
    probeBeside(c.x, c.y, -ay / la - by / lb, ax / la + bx / lb);
    for (const double t : {0.25, 0.5, 0.75}) probeBeside(c.x + t * bx, c.y + t * by, -by, bx);
  }
  return probes;
}

}  // namespace

bool InteriorPointOf(const CPolygon& outline, T2DCoordDef& point) {
  const std::int32_t n = outline.PointCount;
  if (n < 3) return false;
  bool touch = false;
  // The centroid of the points' area.
  double a = 0.0, cx = 0.0, cy = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    const T2DCoordDef& p = outline.Points[i];
    const T2DCoordDef& q = outline.Points[(i + 1) % n];
    const double c = static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    a += c;
    cx += (p.x + q.x) * c;
    cy += (p.y + q.y) * c;
  }
  if (std::fabs(a) < 1e-12) return false;
  const T2DCoordDef centroid{static_cast<float>(cx / (3.0 * a)), static_cast<float>(cy / (3.0 * a))};
  if (outline.ContainsPoint(centroid.x, centroid.y, touch, false) && !touch) {
    point = centroid;
    return true;
  }
  // A ring, an L or a U: the widest stretch inside along a horizontal line through the box.
  T2DCoordDef lo{}, hi{};
  outline.GetBounds(lo, hi);
  double bestWidth = 0.0;
  bool found = false;
  for (int k = 1; k < 8; ++k) {
    const double y = lo.y + (hi.y - lo.y) * (k % 2 == 1 ? 0.5 + 0.0625 * (k / 2) : 0.5 - 0.0625 * (k / 2)) + 1e-4;
    std::vector<double> xs;
    for (std::int32_t i = 0; i < n; ++i) {
      const T2DCoordDef& p = outline.Points[i];
      const T2DCoordDef& q = outline.Points[(i + 1) % n];
      if ((p.y <= y) == (q.y <= y)) continue;
      xs.push_back(p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y));
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
      const double width = xs[i + 1] - xs[i];
      if (width <= bestWidth) continue;
      const T2DCoordDef middle{static_cast<float>((xs[i] + xs[i + 1]) / 2), static_cast<float>(y)};
      if (!outline.ContainsPoint(middle.x, middle.y, touch, false)) continue;
      bestWidth = width;
      point = middle;
      found = true;
    }
    if (found) return true;
  }
  return false;
}

std::unique_ptr<CMachine3DPrimitive> BuildDefinitionSolid(CMachine3DPrimitive& s, TPrimitiveDefStruct& d,
                                                          const TTransformMatrix& m1, TTransformMatrix& m2, int v,
                                                          bool& adding) {
  CDrawingPrim* q = d.Source;
  const float openEnd = std::max(4999.0f, s.OpenEnd);
  std::uint8_t role = RoleOf(q);
  if (role == 3) d.Height = 0.0;
  const double h = d.Height;
  const double b = d.BaseHeight;
  float top = 0.0f, bottom = 0.0f;
  adding = true;
  if (std::fabs(h) <= kZeroHeight) {
    top = openEnd;
    bottom = -openEnd;
    adding = false;
  } else {
    if (s.Faces.GetCount() == 0) {
      if (q != nullptr) q->SetRegionRole(1);
      if (v == 0) TTransformMatrix::Translate(m2, 0.0, 0.0, -h);
      role = 1;
    }
    const bool startSet = d.StartHeight != kUnsetStartHeight;
    const double st = d.StartHeight;
    switch (role) {
      case 1:
        top = static_cast<float>(startSet ? std::max(st + h, st) : std::max(h, 0.0));
        bottom = static_cast<float>(startSet ? std::min(st + h, st) : std::min(h, 0.0));
        break;
      case 2:
        adding = false;
        top = openEnd;
        bottom = static_cast<float>(startSet ? std::min(st + h, st) : h);
        break;
      default: {
        // Where there is material already the item cuts a pocket (everything above its height);
        // elsewhere it stands as a boss. The point tested lies inside the outline itself: the
        // middle of its box does not for a ring or an L.
        // Material anywhere under the outline makes it a pocket: where it crosses a deeper pocket
        // cut before it, its middle may well lie over that pocket's floor.
        bool inside = false;
        if (d.Outline != nullptr && s.Faces.GetCount() > 0) {
          auto insideAt = [&](const T2DCoordDef& p, double height, bool& onSurface) {
            float x, y, z;
            TransformPoint3D(d.Opposite ? m2 : m1, p.x, p.y, static_cast<float>(height), x, y, z);
            return s.ContainsPoint(T3DCoordDef{x, y, z}, onSurface, false, true);
          };
          for (const T2DCoordDef& p : MaterialProbesOf(*d.Outline)) {
            bool onSurface = false;
            inside = insideAt(p, h, onSurface);
            // On a floor already cut at this height (two pockets of one depth crossing) the point
            // lies on the surface: the material under it says that this is a pocket too.
            if (!inside && onSurface) inside = insideAt(p, h - kOnFloor, onSurface);
            if (inside) break;
          }
        }
        if (inside) {
          adding = false;
          top = openEnd;
          bottom = static_cast<float>(h);
          d.StartHeight = kUnsetStartHeight;
        } else if (startSet) {
          top = static_cast<float>(st + h);
          bottom = static_cast<float>(st);
        } else {
          top = static_cast<float>(h);
          bottom = 0.0f;
        }
        break;
      }
    }
  }

  // The edge effect at the real step and height.
  CEdgePolygonContainer& edge = *d.EdgeEffect;
  float topInset = 0.0f, bottomInset = 0.0f;
  if (edge.Profile == nullptr) {
    edge.ClearProfile();
  } else {
    const bool startSet = d.StartHeight != kUnsetStartHeight;
    bool built = true;
    if (!startSet && std::fabs(h) <= kZeroBase && std::fabs(b) <= kZeroBase) {
      built = false;
      edge.ClearProfile();
    } else if (!startSet && std::fabs(h) <= kZeroBase) {
      const double offset = (NextSolidRandom() % 100) * 0.001;
      edge.Build(adding, s.Scale, s.GetStepForSize(b), top, b + offset, bottom);
    } else if (!startSet && b > h) {
      edge.Build(adding, s.Scale, s.GetStepForSize(std::fabs(h - b)), static_cast<double>(top) - bottom,
                 std::fabs(h - b), kNoProfileExtension);
    } else if (!startSet && std::fabs(b) <= kZeroBase) {
      edge.Build(adding, s.Scale, s.GetStepForSize(static_cast<double>(top) - bottom), kNoProfileExtension, top, 0.0);
    } else if (!startSet) {
      edge.Build(adding, s.Scale, s.GetStepForSize(h - b), kNoProfileExtension, std::fabs(h - b), b);
    } else {
      edge.Build(adding, s.Scale, s.GetStepForSize(h), kNoProfileExtension, h, kNoProfileExtension);
    }
    const bool fits = built && d.Outline != nullptr && edge.FitsOutline(*d.Outline, adding);
    if (!fits) {
      if (q != nullptr && s.CurrentView >= 0 && s.CurrentView < 6) s.NotRealisticEdges[s.CurrentView].Add(q);
      edge.ClearProfile();
    }
    if (edge.Profile != nullptr) {
      topInset = edge.GetTopInset();
      bottomInset = edge.GetBottomInset();
    }
  }
  const float edgeWidth = edge.GetEdgeWidth();

  // The floor and the top.
  auto lower = std::make_unique<CPolygon>();
  lower->CopyFrom(*d.Outline, false);
  lower->Placement.M[14] = bottom;
  if (!adding) bottomInset -= edgeWidth;
  if (std::fabs(bottomInset) > 0.0001f) {
    lower->OffsetVertices(bottomInset);
    lower->UpdateProperties();
  }
  auto upper = std::make_unique<CPolygon>();
  upper->CopyFrom(*d.Outline, true);
  upper->Placement.M[14] = top;
  if (!adding) topInset -= edgeWidth;
  if (std::fabs(topInset) > 0.0001f) {
    upper->OffsetVertices(topInset);
    upper->UpdateProperties();
  }

  // The walls.
  d.Walls = std::make_unique<CPolygonMesh3D>();
  CPolygonMesh3D& walls = *d.Walls;
  walls.ConeMode = d.DrillPoint && q != nullptr && q->GetLineMachineTool() == mttMill;
  if (walls.ConeMode) walls.ConeCentre = q;
  if (edge.Profile != nullptr) {
    const TTransformMatrix own = d.Outline->Placement;
    d.Outline->Placement = lower->Placement;
    try {
      walls.SweepProfile(*d.Outline, *edge.Profile, edgeWidth, edge.CurveStart, edge.CurveEnd, top - bottom, true,
                         !adding);
    } catch (...) {
      d.Outline->Placement = own;
      throw;
    }
    d.Outline->Placement = own;
  } else {
    walls.ExtrudeWalls(*lower, top - bottom, true);
  }
  lower->Reversed = true;
  upper->Reversed = false;
  for (CPolygon* face : walls.Faces) face->Reversed = false;

  auto t = std::make_unique<CMachine3DPrimitive>();
  NextFaceGroup();
  t->PendingTransform = d.Opposite ? m2 : m1;
  MovePolygonsToPrimitive(walls, *t);
  if (walls.ConeMode) {
    lower.reset();  // the cone closes the drilled floor
    walls.ConeMode = false;
  } else {
    t->Faces.Add(lower.release());
  }
  t->Faces.Add(upper.release());
  t->ApplyTransform();
  RightHandedFrames(*t);
  if (top >= openEnd || bottom <= -openEnd) FrameFacesAtThePart(*t, s);
  t->RefreshFaceBounds();
  t->UpdateBounds();
  if (d.Opposite) t->SetFacesDrawReversed(true);
  return t;
}
